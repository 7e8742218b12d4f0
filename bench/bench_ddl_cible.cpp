/*
** bench/bench_ddl_cible.cpp  --  forward engineering of a generated schema on SQL Server or Oracle, from an open model to the file
**
**     python3 ../shared/bench/genschema.py 2000 /tmp/schema2000
**     build/bench/bench_ddl_cible /tmp/schema2000/schema.json [runs, 3] [output] [target id, 115]
**
** Target 115 is SQL Server 2019, 88 Oracle 11g (any installed target id works).
** Runs inside the program (its resources, meta-model and shell), builds the
** generator's schema in the work database as File > New and the SQL Server
** target's installation leave it (tables, columns on the target's domains
** with their lengths, primary keys, foreign keys with their connectors),
** then times ddl_generer_fichier: the driver opened, the template file
** parsed, the script written through a temporary file and swapped in.
** Prints the model build time, each run's time and the median, the
** script's size and the peak resident memory of the process.
*/
#include "bench/chargeur_schema.h"
#include "bench/programme_bench.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/erreur.h"
#include "repository/api/bd.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;
// Measures script generation on a model built in memory from a JSON schema. main does its work in
// a callback run inside the program: it creates an empty model, installs the target, collects the
// target's domains by name, and lets construire add tables, keys and connectors. Only then do the
// timed runs start, repeated on the same model and output file. The `modele` record carries the
// base and the main handles between these steps, so its project, schema and domains must be filled
// before construire is called.
double depuis(horloge::time_point t) { return std::chrono::duration<double>(horloge::now() - t).count(); }
/* Processor time of the process, in seconds: comparable on a busy machine. */
double processeur()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Throws on an unknown name, so that a spelling mistake stops the bench with the name in the
// message instead of passing a null attribute on.
const meta_attr* attr(const char* c, const char* a)
{
    const meta_attr* x = bd_pmattr_from_nom_tf(qor_ctx(), c, a, bd_tool_filter(qor_ctx()));
    if (!x) throw std::runtime_error(std::string("no attribute ") + c + "." + a);
    return x;
}

// The open base, the handles the steps share and the target's domains by name. Its methods each
// make one change, and the callers open and close the group of changes around them.
struct modele {
    bd_base* b;
    ii projet{}, schema{}, sgbd{}, user{};
    std::map<std::string, ii> domaines;

    ii creer(const char* c, const ii* parent)
    {
        ii o{};
        bdut_add_hier(b, &o, bd_pmcomp_from_nom_tf(qor_ctx(), c, bd_tool_filter(qor_ctx())), parent);
        return o;
    }
    void lier(const ii& o, const char* c, const char* a, const ii& cible)
    {
        bd_valeur v = bd_valeur_lien(attr(c, a), &cible);
        bdut_modifier(b, &o, attr(c, a), &v);
    }
    // The text is converted to the attribute's own type, which is why the type is set before
    // from_str is called.
    void texte(const ii& o, const char* c, const char* a, const std::string& t)
    {
        const meta_attr* m = attr(c, a);
        bd_valeur v{};
        v.type = m->pmtype;
        from_str(b->ctx, bd_val(&v), m->pmtype, t.c_str());
        bdut_modifier(b, &o, m, &v);
    }
    void entier(const ii& o, const char* c, const char* a, uint32_t n)
    {
        const meta_attr* m = attr(c, a);
        bd_valeur v{};
        v.type = m->pmtype;
        // Copies no more than the attribute holds; a longer one keeps zeros from v{} in the rest.
        // On a little-endian machine 300 goes into a two-byte attribute as the bytes 44 and 1.
        std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, m->pmtype->longueur));
        bdut_modifier(b, &o, m, &v);
    }
    void nommer(const ii& o, const char* c, const std::string& nom)
    {
        texte(o, c, "nom", nom);
        texte(o, c, "nom_code", nom);
    }
};

/* The generator's types as SQL Server's data types: (type, length, decimals). */
struct type_srv {
    // -1 means that the source type gave no such number; construire then leaves the attribute
    // unwritten.
    std::string nom;
    int32_t longueur = -1, decimales = -1;
};
// Splits the type at its parenthesis and translates the name alone: "numeric(12,2)" gives length
// 12 and decimals 2, with the name "numeric" for target 115 and "NUMBER" for another.
type_srv traduire(const std::string& t, int32_t cible)
{
    type_srv r;
    size_t p = t.find('(');
    std::string base = t.substr(0, p);
    if (p != std::string::npos) {
        // atoi stops at the comma or the closing parenthesis, so the text needs no cutting.
        r.longueur = std::atoi(t.c_str() + p + 1);
        size_t v = t.find(',', p);
        if (v != std::string::npos) r.decimales = std::atoi(t.c_str() + v + 1);
    }
    static const std::map<std::string, std::string> noms = {{"integer", "int"}, {"timestamp", "datetime2"}};
    static const std::map<std::string, std::string> oracle = {{"integer", "NUMBER"}, {"varchar", "VARCHAR2"}, {"numeric", "NUMBER"},
                                                              {"date", "DATE"}, {"timestamp", "TIMESTAMP"}, {"char", "CHAR"},
                                                              {"text", "CLOB"}};
    // Any target other than 115 gets the Oracle names; a name missing from the chosen table passes
    // unchanged.
    const std::map<std::string, std::string>& table = cible == 115 ? noms : oracle;
    auto it = table.find(base);
    r.nom = it == table.end() ? base : it->second;
    // The source type "integer" has no length of its own, so NUMBER is given 10 digits here.
    if (cible != 115 && base == "integer") r.longueur = 10;
    return r;
}

// Makes the whole schema in one group of changes, opened here and closed at the end. Tables,
// columns and primary keys come first and foreign keys in a second pass, since a foreign key may
// point to a table that stands later in the list.
void construire(modele& m, const schema_json& s, int32_t cible)
{
    // Handles by name, the only way back from the names in the JSON keys to the objects created.
    std::map<std::string, ii> tables;
    std::map<std::string, std::map<std::string, ii>> colonnes;
    std::map<std::string, ii> cles;
    bd_log_debut_nommer(m.b, "load");
    m.user = m.creer("user", &m.projet);
    m.lier(m.user, "user", "le_projet", m.projet);
    m.nommer(m.user, "user", "OWNER");
    for (const schema_table& t : s.tables) {
        ii table = m.creer("table", &m.schema);
        m.lier(table, "table", "le_repres_velq", m.schema);
        m.lier(table, "table", "le_user", m.user);
        m.nommer(table, "table", t.nom);
        tables[t.nom] = table;
        uint32_t sequence = 0;
        for (const schema_colonne& c : t.colonnes) {
            type_srv ts = traduire(c.type, cible);
            ii col = m.creer("colonne", &m.schema);
            m.lier(col, "colonne", "le_repres_velq", m.schema);
            m.lier(col, "colonne", "le_table", table);
            m.nommer(col, "colonne", c.nom);
            // Sequences go 10, 20, 30 in the order of the source, and key members are numbered the
            // same way.
            m.entier(col, "colonne", "sequence", sequence += 10);
            m.entier(col, "colonne", "null_poss", c.nullable ? 1 : 0);
            auto d = m.domaines.find(ts.nom);
            // A type without a domain of the same name leaves the column without domain; its
            // length and decimals are written all the same.
            if (d != m.domaines.end()) m.lier(col, "colonne", "le_domaine", d->second);
            if (ts.longueur >= 0) m.entier(col, "colonne", "longueur", uint32_t(ts.longueur));
            if (ts.decimales >= 0) m.entier(col, "colonne", "nb_decimale", uint32_t(ts.decimales));
            colonnes[t.nom][c.nom] = col;
        }
        auto cle = [&](const std::string& nom, uint32_t categorie, uint32_t no, const std::vector<std::string>& cols) {
            ii k = m.creer("combinaison", &m.schema);
            m.lier(k, "combinaison", "le_repres_velq", m.schema);
            m.lier(k, "combinaison", "le_table", table);
            m.nommer(k, "combinaison", nom);
            m.entier(k, "combinaison", "categorie", categorie);
            m.entier(k, "combinaison", "no_cle", no);
            uint32_t seq = 0;
            for (const std::string& c : cols) {
                ii mb = m.creer("comb_coln", &m.schema);
                m.lier(mb, "comb_coln", "le_repres_velq", m.schema);
                m.lier(mb, "comb_coln", "le_combinaison", k);
                // The column must have been created above: operator[] answers an unknown name with
                // an empty handle, not with an error.
                m.lier(mb, "comb_coln", "le_colonne", colonnes[t.nom][c]);
                m.entier(mb, "comb_coln", "sequence", seq += 10);
            }
            return k;
        };
        // A table without primary key gets no entry in `cles`, which is what the foreign-key pass
        // tests.
        if (!t.cle_primaire.empty()) cles[t.nom] = cle("pk_" + t.nom, 0, 0, t.cle_primaire);
        (void)cle;
    }
    /* Foreign keys once every table has its primary key. */
    uint32_t no = 0;
    for (const schema_table& t : s.tables) {
        // Foreign keys are numbered from 1 within each table, while `no` runs over the whole
        // schema and names the connectors.
        uint32_t n = 0;
        for (const schema_cle_etrangere& fk : t.cles_etrangeres) {
            auto parent = cles.find(fk.reference);
            // A reference to a table that is unknown or has no primary key is skipped before
            // anything is created, so it uses up no number.
            if (parent == cles.end()) continue;
            ii table = tables[t.nom];
            ii k = m.creer("combinaison", &m.schema);
            m.lier(k, "combinaison", "le_repres_velq", m.schema);
            m.lier(k, "combinaison", "le_table", table);
            m.nommer(k, "combinaison", fk.nom);
            // Category 1 makes it a foreign key; the primary keys above have category 0.
            m.entier(k, "combinaison", "categorie", 1);
            m.entier(k, "combinaison", "no_cle", ++n);
            uint32_t seq = 0;
            for (const std::string& c : fk.colonnes) {
                ii mb = m.creer("comb_coln", &m.schema);
                m.lier(mb, "comb_coln", "le_repres_velq", m.schema);
                m.lier(mb, "comb_coln", "le_combinaison", k);
                m.lier(mb, "comb_coln", "le_colonne", colonnes[t.nom][c]);
                m.entier(mb, "comb_coln", "sequence", seq += 10);
            }
            ii conn = m.creer("connecteur", &m.schema);
            m.lier(conn, "connecteur", "le_repres_velq", m.schema);
            m.texte(conn, "connecteur", "nom", "c" + std::to_string(++no));
            ii fille = m.creer("direction", &m.schema), mere = m.creer("direction", &m.schema);
            // The two directions mirror each other, with the tables exchanged. The third connector
            // is named c3 and its directions d3+, from the referencing table, and d3-, from the
            // referenced one.
            for (auto [d, de, vers, signe] : {std::tuple{fille, table, tables[fk.reference], "+"},
                                               std::tuple{mere, tables[fk.reference], table, "-"}}) {
                m.lier(d, "direction", "le_repres_velq", m.schema);
                m.lier(d, "direction", "le_connecteur", conn);
                m.lier(d, "direction", "le_table", de);
                m.lier(d, "direction", "le_table_etran", vers);
                m.texte(d, "direction", "nom", "d" + std::to_string(no) + signe);
            }
            // Each direction names the other as its source, so both must exist before either link
            // is set.
            m.lier(fille, "direction", "le_direction_src", mere);
            m.lier(mere, "direction", "le_direction_src", fille);
            // The foreign key is tied to the direction that leaves its own table, and then to the
            // primary key it refers to.
            m.lier(k, "combinaison", "le_direction", fille);
            m.lier(k, "combinaison", "le_combinaison_cv", parent->second);
        }
    }
    try {
        // The error frame stands inside the try block, so that an error raised while the group is
        // closed is caught here; its details are printed before the exception goes on to the
        // caller.
        erreur_cadre cadre(qor_ctx());
        bd_log_fin2(m.b, 0);
    } catch (const erreur_qor&) {
        bdut_print_errors(m.b);
        throw;
    }
}

// On Linux the figure is in kilobytes. It is a high-water mark that never falls, so the value read
// after the runs also covers the building of the model.
long memoire_max_ko()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s schema.json [runs] [output]\n", argv[0]);
        return 2;
    }
    std::string json = argv[1];
    // At least one run: a count that is zero, negative or not a number becomes 1, so the median
    // has an element to read.
    int essais = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string sortie = argc > 3 ? argv[3] : (std::filesystem::temp_directory_path() / "bench_ddl_cible.sql").string();
    int32_t cible = argc > 4 ? std::atoi(argv[4]) : 115;
    int statut = bench_dans_le_programme("bench_ddl_cible", [&] {
        cibles_dossier_poser(QOR_BIN_DIR_PARENT);
        schema_json s = schema_lire(json);
        // The clock starts after the JSON is read, so the build time covers the new model, the
        // target and the load, but not the parsing.
        auto t0 = horloge::now();
        if (!modele_nouveau(nullptr, 1)) throw std::runtime_error("File > New failed");
        modele m{data_base_courante(qor_ctx()), {}, {}, {}, {}, {}};
        // The new project is taken to be the last one in the base, hence the count less one.
        bd_get_ii_projet(m.b, bd_get_nb_projet(m.b) - 1, &m.projet);
        bdut_join(m.b, &m.projet, attr("projet", "les_repres_velq"), &m.schema);
        // Fills m.sgbd, which both the link below and the listing of domains need.
        if (!cible_installer(cible, &m.projet, &m.sgbd, 1, 1, 0, 0, 0, 0)) throw std::runtime_error("target not installed");
        // This group is closed before construire opens its own.
        bd_log_debut_nommer(m.b, "target");
        m.lier(m.schema, "repres_velq", "le_sgbd", m.sgbd);
        bd_log_fin2(m.b, 0);
        ii_enum e;
        ii d{};
        // The enumeration is given the address of `d` and puts the current domain there at each
        // step, so the map has to store a copy.
        ii_enum_debut(m.b, &e, 0, &m.sgbd, attr("sgbd", "les_domaine"), &d);
        while (ii_enum_suivant(&e)) {
            bd_valeur v{};
            bdut_consulter(m.b, &d, attr("domaine", "nom"), &v);
            char t[256] = "";
            // The name is turned into text before the value is given up on the next line.
            to_str(m.b->ctx, t, v.type, bd_val(&v));
            bd_mem_incr_decr(m.b->ctx, &v, 0);
            m.domaines[t] = d;
        }
        ii_enum_fin(&e);
        construire(m, s, cible);
        double t_modele = depuis(t0);
        // Read before the runs, while the peak still belongs to the model build alone.
        long avant = memoire_max_ko();
        std::printf("tables %zu, columns %zu\n", s.tables.size(), s.nb_colonnes());
        std::printf("model built in %.3f s (peak %ld MB)\n", t_modele, avant / 1024);
        /* Said before the runs, so that a profiler can be started on them alone. */
        std::fflush(stdout);
        std::vector<double> temps, cpu;
        for (int i = 0; i < essais; ++i) {
            // Both clocks surround the same call; processor time leaves out the waiting that
            // elapsed time includes.
            double c0 = processeur();
            t0 = horloge::now();
            // A failed run ends the bench with an exception, so no time is recorded for it.
            if (ddl_generer_fichier(m.b, &m.schema, sortie.c_str()) != 0) throw std::runtime_error("generation failed");
            temps.push_back(depuis(t0));
            cpu.push_back(processeur() - c0);
        }
        // Sorted as a copy, because temps[i] and cpu[i] must still belong to the same run when
        // they are printed together.
        std::vector<double> tri = temps;
        std::sort(tri.begin(), tri.end());
        for (size_t i = 0; i < temps.size(); ++i) std::printf("forward engineering: %.3f s (processor %.3f s)\n", temps[i], cpu[i]);
        std::vector<double> tri_cpu = cpu;
        std::sort(tri_cpu.begin(), tri_cpu.end());
        std::printf("median processor time %.3f s\n", tri_cpu[tri_cpu.size() / 2]);
        // With 3 runs the index is 1, the middle one; with 4 it is 2, the higher of the two middle
        // times. The runs share one output path, so the size is that of the last script.
        std::printf("median %.3f s, %ju bytes written to %s\n", tri[tri.size() / 2],
                    std::uintmax_t(std::filesystem::file_size(sortie)), sortie.c_str());
        std::printf("peak resident memory: %ld MB\n", memoire_max_ko() / 1024);
    });
    return statut;
}

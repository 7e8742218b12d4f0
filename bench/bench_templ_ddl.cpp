/*
** bench/bench_templ_ddl.cpp  --  the DDL template run over a generated schema
**
**     python3 ../shared/bench/genschema.py 2000 /tmp/schema2000
**     build/bench/bench_templ_ddl /tmp/schema2000/schema.json [template] [output]
**
** Builds the schema of the generator's neutral JSON (read by
** chargeur_schema.h) in a repository database, with what a DDL needs beyond
** that loader's model: coded names, data types through domains, primary keys;
** binds the qor_repi vocabulary, parses the DDL template (by default
** tests/fixtures/templates/ddl.tpl) and runs its "ddl" declaration over the
** schema into a file.  Reports the time of each step, the output's size and
** the blocks the vocabulary, the template and the run did not give back
** (none expected).
*/
#include "bench/chargeur_schema.h"
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic_lib.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "repository/api/bd.h"
#include "bench/depot_bench.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"
#include "repository/store/meta_lier.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;

double depuis(horloge::time_point t)
{
    return std::chrono::duration<double>(horloge::now() - t).count();
}

/* ---- the model in the repository ---- */

struct modele {
    bd_base* base;
    contexte_module* ctx;

    const meta_attr* attr(const char* c, const char* a) const
    {
        return bd_pmattr_from_nom_tf(ctx, bd_pmcomp_from_nom_tf(ctx, c, 3), a, 3);
    }
    ii creer(const char* c, const ii* parent)
    {
        ii o{};
        bdut_add_hier(base, &o, bd_pmcomp_from_nom_tf(ctx, c, 3), parent);
        return o;
    }
    void lier(const ii& o, const char* c, const char* a, const ii& cible)
    {
        bd_valeur v = bd_valeur_lien(attr(c, a), &cible);
        bdut_modifier(base, &o, attr(c, a), &v);
    }
    void texte(const ii& o, const char* c, const char* a, const std::string& t)
    {
        const meta_attr* m = attr(c, a);
        bd_valeur v{};
        v.type = m->pmtype;
        from_str(ctx, bd_val(&v), m->pmtype, t.c_str());
        bdut_modifier(base, &o, m, &v);
    }
    void nommer(const ii& o, const char* c, const std::string& nom)
    {
        texte(o, c, "nom", nom);
        texte(o, c, "nom_code", nom);
    }
};

/* Builds the schema; answers the schema occurrence.  The model stays in the
** named transaction opened for it, never ended, which the run reads: the
** meta-model asks of a key member a derivation direction that a schema
** built from a catalogue has not, so the end-of-transaction validation would
** refuse the keys. */
ii construire(modele& m, const schema_json& s, size_t* nb_colonnes)
{
    bd_log_debut_nommer(m.base, "model");
    ii projet = m.creer("projet", nullptr);
    m.texte(projet, "projet", "nom", "BENCH");
    ii user = m.creer("user", &projet);
    m.nommer(user, "user", "OWNER");
    ii schema = m.creer("repres_velq", &projet);
    m.nommer(schema, "repres_velq", "SCHEMA");
    std::map<std::string, ii> domaines;
    for (const schema_table& t : s.tables) {
        ii table = m.creer("table", &schema);
        m.lier(table, "table", "le_user", user);
        m.nommer(table, "table", t.nom);
        uint32_t sequence = 0;
        std::map<std::string, ii> par_nom;
        for (const schema_colonne& c : t.colonnes) {
            auto [it, nouveau] = domaines.try_emplace(c.type);
            if (nouveau) {
                ii tb = m.creer("type_base", &projet);
                m.nommer(tb, "type_base", c.type);
                it->second = m.creer("domaine", &projet);
                m.nommer(it->second, "domaine", "d_" + c.type);
                m.lier(it->second, "domaine", "le_type_base", tb);
            }
            ii col = m.creer("colonne", &schema);
            m.lier(col, "colonne", "le_table", table);
            m.lier(col, "colonne", "le_domaine", it->second);
            m.nommer(col, "colonne", c.nom);
            m.texte(col, "colonne", "sequence", std::to_string(++sequence));
            m.texte(col, "colonne", "null_poss", c.nullable ? "1" : "0");
            par_nom[c.nom] = col;
            ++*nb_colonnes;
        }
        ii cle = m.creer("combinaison", &schema);
        m.lier(cle, "combinaison", "le_table", table);
        m.nommer(cle, "combinaison", "pk_" + t.nom);
        m.texte(cle, "combinaison", "categorie", "0");
        m.texte(cle, "combinaison", "no_cle", "0");
        uint32_t s = 0;
        for (const std::string& n : t.cle_primaire) {
            ii membre = m.creer("comb_coln", &schema);
            m.lier(membre, "comb_coln", "le_combinaison", cle);
            m.lier(membre, "comb_coln", "le_colonne", par_nom[n]);
            m.texte(membre, "comb_coln", "sequence", std::to_string(++s));
        }
    }
    return schema;
}

/* ---- the template's callbacks: one condition, est_primaire ---- */

int32_t condition_resoudre(contexte_module*, const char* nom, void*)
{
    return std::strcmp(nom, "est_primaire") == 0 ? 0 : -1;
}

int32_t condition_evaluer(int32_t, bd_base* db, ii* occ, void*)
{
    auto mot = [&](const char* a) {
        bd_valeur v{};
        if (bdut_consulter(db, occ, bd_find_pmattr_uniq_tf(db->ctx, a, BD_FILTRE_TOUS), &v) & BD_VAL_NUL) return -1;
        uint16_t n;
        std::memcpy(&n, bd_val(&v), sizeof n);
        return int(n);
    };
    return mot("categorie") == 0 && mot("no_cle") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s schema.json [template] [output]\n", argv[0]);
        return 2;
    }
    std::string modele_tpl = argc > 2 ? argv[2] : std::string(QOR_SOURCE_DIR) + "/tests/fixtures/templates/ddl.tpl";
    std::filesystem::path sortie = argc > 3 ? argv[3] : std::filesystem::temp_directory_path() / "bench_templ_ddl.sql";
    contexte_module* ctx = edc_init(argc, argv);
    try {
        erreur_cadre cadre(ctx);
        bd_base* courante = nullptr;
        bd_base* base = depot_ouvrir(ctx, &courante);

        auto t0 = horloge::now();
        schema_json json = schema_lire(argv[1]);
        modele m{base, ctx};
        size_t nb_colonnes = 0;
        ii schema = construire(m, json, &nb_colonnes);
        double t_charge = depuis(t0);

        std::vector<void*> metas(nb_meta_filtre(ctx, 3, bd_meta_classe_de(ctx, MC_attr)));
        size_t blocs = mm_nb_blocs();
        bd_meta_map(ctx, MC_attr, 3, metas.data());
        void* lib = fic_load_library(ctx, "qor_repi.dll");
        using entree_t = int32_t (*)(contexte_module*, repi*, void* const*, const void*, void*, int32_t);
        auto entree = reinterpret_cast<entree_t>(fic_get_proc_address(ctx, lib, "zoq_repi_init2"));
        repi r{};
        if (!entree || !entree(ctx, &r, metas.data(), nullptr, nullptr, 2)) throw std::runtime_error("qor_repi refused");

        t0 = horloge::now();
        std::ifstream f(modele_tpl, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        std::string source = ss.str();
        es_flux flux{};
        es_ouvrir_memoire(ctx, &flux, source.data(), source.size());
        templ_contexte templ{};
        static const templ_rappels rappels{nullptr, condition_resoudre, condition_evaluer};
        int bon = templ_init(ctx, &templ, &rappels, &r, &flux, nullptr);
        es_abandonner(ctx, &flux);
        if (!bon) throw std::runtime_error("the template did not parse: " + modele_tpl);
        double t_analyse = depuis(t0);

        t0 = horloge::now();
        es_flux out{};
        if (es_ouvrir2(ctx, nullptr, &out, ES_FICHIER, ES_F_FICHIER, sortie.c_str(), nullptr))
            throw std::runtime_error("cannot write " + sortie.string());
        templ_exec(&templ, &out, "ddl", base, &schema, 0, nullptr, 0);
        es_fermer2(ctx, &out);
        double t_exec = depuis(t0);
        uintmax_t octets = std::filesystem::file_size(sortie);

        std::printf("tables %zu, columns %zu\n", json.tables.size(), nb_colonnes);
        std::printf("model built in %.3f s; template parsed in %.4f s\n", t_charge, t_analyse);
        std::printf("ddl run: %.3f s, %ju bytes written to %s (%.1f MB/s, %.1f us per table)\n", t_exec, octets,
                    sortie.c_str(), t_exec > 0 ? double(octets) / t_exec / 1e6 : 0.0,
                    json.tables.empty() ? 0.0 : t_exec * 1e6 / double(json.tables.size()));
        templ_exit(&templ);
        repi_exit(ctx, &r);
        std::printf("blocks not given back by the template engine: %zu\n", mm_nb_blocs() - blocs);
        fic_unload_library(ctx, lib);
        bd_exit(ctx);
    } catch (const erreur_qor& e) {
        std::fprintf(stderr, "bench_templ_ddl: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_templ_ddl: %s\n", e.what());
        return 1;
    }
    edc_exit(ctx);
    return 0;
}

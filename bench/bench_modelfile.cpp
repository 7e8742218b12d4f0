/*
** bench/bench_modelfile.cpp  --  model files of large models: save and open through the program's services
**
** For each generated schema.json (bench/chargeur_schema.h), a child process
** runs the program (qor_executer, headless), makes a model as File > New
** does, adds the schema's tables and columns, then times what File > Save
** and File > Open cost: modele_sauver_fic (sections, selection, image,
** temporary file and swap) and modele_charger (checks, framing, image,
** chunk registration) of a fresh work database.  Beside them it times the
** parts that are not the file's own (the selection, the image written to
** and read from a plain file, a new database), so that the framing's share
** (checks, sections, swap) of each is printed.  The parent reports the
** child's peak resident memory, and at the end how each figure grows per
** tenfold of the model.  Each load is checked: tables and columns
** come back.  Every figure is the shortest of the runs: other work on the
** machine only makes a run longer.  The framing is timed by itself: the
** sections written and read around an image, and the swap (sync and
** rename) of a file of that size.
**
**   python3 genschema.py 200 /tmp/s200; ... 2000 /tmp/s2000; ... 20000 /tmp/s20000
**   bench_modelfile /tmp/s200/schema.json /tmp/s2000/schema.json /tmp/s20000/schema.json [runs, 3]
*/
#include "chargeur_schema.h"
#include "programme_bench.h"

#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"

#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using horloge = std::chrono::steady_clock;
double ms_depuis(horloge::time_point t) { return std::chrono::duration<double, std::milli>(horloge::now() - t).count(); }

struct modele_bench {
    bd_base* base = nullptr;
    ii projet{}, schema{};
    size_t tables = 0, colonnes = 0;
};

/* File > New, then the schema's tables and columns, in one transaction. */
modele_bench construire(const schema_json& s)
{
    using namespace chargeur_detail;
    modele_bench m;
    if (!modele_nouveau(nullptr, 1)) throw std::runtime_error("File > New failed");
    m.base = data_base_courante(qor_ctx());
    bd_get_ii_projet(m.base, bd_get_nb_projet(m.base) - 1, &m.projet);
    bd_get_ii_modele(m.base, &m.projet, 0, &m.schema);
    bd_log_debut_nommer(m.base, "load");
    ii user = ajouter(m.base, "user");
    lier(m.base, user, "user", "le_projet", m.projet);
    nommer(m.base, user, "user", "OWNER");
    for (const schema_table& t : s.tables) {
        ii table = ajouter(m.base, "table");
        lier(m.base, table, "table", "le_repres_velq", m.schema);
        lier(m.base, table, "table", "le_user", user);
        nommer(m.base, table, "table", t.nom);
        uint32_t sequence = 0;
        for (const schema_colonne& c : t.colonnes) {
            ii col = ajouter(m.base, "colonne");
            lier(m.base, col, "colonne", "le_repres_velq", m.schema);
            lier(m.base, col, "colonne", "le_table", table);
            nommer(m.base, col, "colonne", c.nom);
            mot(m.base, col, "colonne", "sequence", 10 * ++sequence);
            mot(m.base, col, "colonne", "null_poss", c.nullable ? 1 : 0);
            ++m.colonnes;
        }
        ++m.tables;
    }
    bd_log_fin2(m.base, 0);
    bd_log_reset(m.base);
    return m;
}

void compter(bd_base* base, const ii& schema, size_t* tables, size_t* colonnes)
{
    ii t{};
    ii_enum e;
    const meta_attr* les_table = mf::attr("repres_velq", "les_table");
    const meta_attr* les_colonne = mf::attr("table", "les_colonne");
    *tables = *colonnes = 0;
    ii_enum_debut(base, &e, 0, &schema, les_table, &t);
    while (ii_enum_suivant(&e)) {
        ++*tables;
        uint32_t n = 0;
        bdut_nb_voisins(base, &t, les_colonne, &n);
        *colonnes += n;
    }
    ii_enum_fin(&e);
}

/* The shortest of `runs` timings of f (ms): noise from other work on the machine only lengthens. */
template <class F>
double minimum(int runs, F f)
{
    double m = 1e300;
    for (int k = 0; k < runs; ++k) {
        auto t0 = horloge::now();
        f();
        m = std::min(m, ms_depuis(t0));
    }
    return m;
}

void version_ecrivain(fichier* f, void* rec) { version_rec_ecrire(f, static_cast<const version_rec*>(rec)); }
int jusqu_a_la_fin(fichier* f, void*, int64_t fin)
{
    fic_set_curseur(qor_ctx(), f, fin, FIC_DEBUT);
    return 1;
}

/* The file's own part of a save: its sections around an image, without the image. */
void cadre_ecrire(const char* nom)
{
    fichier* f = fic_ouvrir_nom(qor_ctx(), nom, FIC_CREER);
    version_rec rec{};
    version_rec_init(&rec, versions_modele[0]);
    section_ecrire(f, "VERSION", &version_ecrivain, &rec);
    section_ecrire(f, "CVT", &cvt_ecrire, nullptr);
    section_ecrire(f, "APPL", &appl_ecrire, nullptr);
    section_ecrire(f, "DB", nullptr, nullptr);
    fic_fermer(qor_ctx(), f);
}

/* The file's own part of an open: every section and check around the image. */
void cadre_lire(const char* nom)
{
    contexte_module* ctx = qor_ctx();
    fichier* f = fic_ouvrir_nom(ctx, nom, FIC_LIRE);
    version_rec fic{}, trouvee{};
    appl_donnees d{nullptr, nullptr};
    char delim[DELIM_MAX + 1];
    if (!section_lire(f, "VERSION", &version_rec_lire, &fic) ||
        !version_verifier(&fic, versions_modele, 0, nullptr, &trouvee, 1) || !section_lire(f, "CVT", &cvt_lire, nullptr) ||
        !section_lire(f, "APPL", &appl_lire, &d) || !section_lire(f, "DB", &jusqu_a_la_fin, nullptr))
        throw std::runtime_error("the framing did not read");
    section_lire(f, "DELIM", &delim_lire, delim);
    if (fic_set_curseur(ctx, f, 0, FIC_COURANT) != fic_get_taille(ctx, f)) throw std::runtime_error("bytes after the end");
    fic_fermer(ctx, f);
}

/* The swap of a finished file of that size over the old one: sync and rename. */
double swap_mesurer(int runs, const std::string& octets)
{
    contexte_module* ctx = qor_ctx();
    hmem cible = fic_ref_creer(ctx, "bench_swap.qor");
    double m = 1e300;
    for (int k = 0; k < runs; ++k) {
        hmem tmp = fic_nom_unique(ctx, cible);
        fichier* f = fic_ouvrir(ctx, tmp, FIC_CREER);
        fic_ecrire(ctx, f, octets.data(), octets.size());
        fic_fermer(ctx, f);
        auto t0 = horloge::now();
        fic_swap(ctx, tmp, cible);
        m = std::min(m, ms_depuis(t0));
        mm_decr_refc(ctx, tmp);
    }
    fic_detruire(ctx, cible);
    mm_decr_refc(ctx, cible);
    return m;
}

struct mesures {
    double sauver = 0, selection = 0, image_ecrite = 0, sections_ecrites = 0, swap = 0;
    double ouvrir = 0, image_lue = 0, base_neuve = 0, sections_lues = 0;
};

void mesurer(const modele_bench& m, int runs, int64_t* taille, mesures* r)
{
    contexte_module* ctx = qor_ctx();
    modele_fic_contexte c{};
    modele_fic_contexte_init(&c, &m.projet, &m.schema);
    r->sauver = minimum(runs, [&] {
        data_base_switch(m.base);
        if (!modele_sauver_fic("bench.qor", versions_modele[0], &appl_ecrire, nullptr, &c))
            throw std::runtime_error("the save failed");
    });
    r->selection = minimum(runs, [&] {
        bd_selection sel{};
        bd_select_begin(m.base, &sel);
        modele_selection_defaut(&sel, &c);
        bd_select_end(&sel);
    });
    bd_selection sel{};
    bd_select_begin(m.base, &sel);
    modele_selection_defaut(&sel, &c);
    r->image_ecrite = minimum(runs, [&] {
        fichier* f = fic_ouvrir_nom(ctx, "bench.img", FIC_CREER);
        bd_sauver(m.base, f, 0, 0, &sel, nullptr);
        fic_fermer(ctx, f);
        bd_select_end(&sel);
        bd_select_begin(m.base, &sel);
        modele_selection_defaut(&sel, &c);
    });
    bd_select_end(&sel);
    r->sections_ecrites = minimum(runs, [&] { cadre_ecrire("bench_cadre.qor"); });
    std::remove("bench_cadre.qor");
    struct stat st{};
    stat("bench.qor", &st);
    *taille = st.st_size;
    std::string octets(size_t(st.st_size), '\0');
    if (FILE* f = std::fopen("bench.qor", "rb")) {
        if (std::fread(octets.data(), 1, octets.size(), f) != octets.size()) throw std::runtime_error("bench.qor");
        std::fclose(f);
    }
    r->swap = swap_mesurer(runs, octets);

    /* The saved model stays open; the loads go to databases of their own. */
    r->ouvrir = minimum(runs, [&] {
        modele_fic_contexte l{};
        bd_base* b = modele_charger("bench.qor", nullptr, BASE_NOUVELLE, versions_modele, 0, &appl_lire, nullptr, &l);
        if (!b) throw std::runtime_error("the load failed");
        size_t tables = 0, colonnes = 0;
        compter(b, l.modele, &tables, &colonnes);
        if (tables != m.tables || colonnes != m.colonnes) throw std::runtime_error("the load lost tables or columns");
        data_base_liberer(b);
    });
    r->base_neuve = minimum(runs, [&] { data_base_liberer(data_base_creer(ctx, modeleur_meta(), 0, nullptr)); });
    r->image_lue = 1e300;
    for (int k = 0; k < runs; ++k) {
        bd_base* n = data_base_creer(ctx, modeleur_meta(), 0, nullptr);
        fichier* f = fic_ouvrir_nom(ctx, "bench.img", FIC_LIRE);
        auto t0 = horloge::now();
        bd_charger(n, f, nullptr, nullptr, nullptr);
        r->image_lue = std::min(r->image_lue, ms_depuis(t0));
        fic_fermer(ctx, f);
        data_base_liberer(n);
    }
    r->sections_lues = minimum(runs, [&] { cadre_lire("bench.qor"); });
}

/* What a child hands its parent for the growth per tenfold. */
struct resume {
    double tables = 0, sauver = 0, ouvrir = 0, taille = 0, memoire = 0;
};

/* One size, in the child: the program runs, builds, measures and prints;
** its figures also go to `tube` for the summary. */
int enfant(const char* chemin, int runs, int tube)
{
    int statut = 1;
    demarrage_observateur_poser([&](const char* etape) {
        if (std::strcmp(etape, "fen_boucle") != 0) return;
        try {
            auto t0 = horloge::now();
            schema_json s = schema_lire(chemin);
            modele_bench m = construire(s);
            double construit = ms_depuis(t0);
            int64_t taille = 0;
            mesures r;
            mesurer(m, runs, &taille, &r);
            std::printf("%zu tables, %zu columns (built in %.0f ms); file %.2f MB\n", m.tables, m.colonnes, construit,
                        double(taille) / 1e6);
            std::printf("  save %8.1f ms: selection %.1f, image %.1f; framing: sections %.2f, swap %.1f = %.1f%% of the save\n",
                        r.sauver, r.selection, r.image_ecrite, r.sections_ecrites, r.swap,
                        100.0 * (r.sections_ecrites + r.swap) / r.sauver);
            std::printf("  open %8.1f ms: new database %.1f, image %.1f; framing and checks %.2f = %.1f%% of the open\n",
                        r.ouvrir, r.base_neuve, r.image_lue, r.sections_lues, 100.0 * r.sections_lues / r.ouvrir);
            resume z{double(m.tables), r.sauver, r.ouvrir, double(taille), 0};
            if (write(tube, &z, sizeof z) != ssize_t(sizeof z)) throw std::runtime_error("the summary pipe");
            statut = 0;
        } catch (const erreur_qor& e) {
            std::fprintf(stderr, "error %d: %s\n", e.code, e.what());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        std::fflush(stdout);
    });
    char nom[] = "qor";
    char* argv[] = {nom, nullptr};
    qor_executer(1, argv);
    return statut;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s schema.json... [runs]\n", argv[0]);
        return 2;
    }
    int runs = 3;
    int nb = argc - 1;
    if (const char* d = argv[argc - 1]; std::strspn(d, "0123456789") == std::strlen(d)) {
        runs = std::max(1, std::atoi(d));
        --nb;
    }
    setenv("QOR_GUI", "headless", 1);
    int echecs = 0;
    std::vector<resume> tailles;
    for (int i = 1; i <= nb; ++i) {
        resume z{};
        bench_enfant_fin fin = bench_en_enfant([&](int tube) { return enfant(argv[i], runs, tube); }, &z);
        if (!fin.reussi) ++echecs;
        std::printf("  peak resident memory %ld MB\n", fin.pic_ko / 1024);
        z.memoire = double(fin.pic_ko) / 1024;
        if (fin.lu) tailles.push_back(z);
    }
    /* How each figure grows when the model is ten times larger (1 would be
    ** constant, 10 linear). */
    for (size_t i = 1; i < tailles.size(); ++i) {
        const resume &a = tailles[i - 1], &b = tailles[i];
        double dizaines = std::log10(b.tables / a.tables);
        if (dizaines <= 0) continue;
        auto facteur = [&](double x, double y) { return x > 0 ? std::pow(y / x, 1 / dizaines) : 0.0; };
        std::printf("%.0f -> %.0f tables, growth per tenfold: save x%.1f, open x%.1f, file x%.1f, peak memory x%.1f\n",
                    a.tables, b.tables, facteur(a.sauver, b.sauver), facteur(a.ouvrir, b.ouvrir),
                    facteur(a.taille, b.taille), facteur(a.memoire, b.memoire));
    }
    std::remove("bench.qor");
    std::remove("bench.img");
    return echecs ? 1 : 0;
}

/*
** bench/bench_diagramme.cpp  --  a diagram of a large model: build, open, fit and scroll its window
**
** For each generated schema.json (bench/chargeur_schema.h), a child process
** runs the program (qor_executer, headless), makes a model as File > New
** does with the schema's tables and columns, then times:
**   build   one transaction adding a hidden diagram with a box for every
**           table, placed on a grid, then one adding a connector for every
**           foreign key (the connector, its two directions, its line; their
**           triggers add each line's two connectivity boxes and three
**           labels); the sheet is sized in pages to hold the grid.  The
**           connectors' part is shown apart, with the count of their
**           graphic objects;
**   open    showing it: est_montre set in a transaction, the window made;
**   fit     the Fit command (each zoom is an undoable transaction);
**   scroll  100 scroll steps at full size, ten down then ten up, each a
**           transaction of its own that the window follows;
**   paint   a full repaint of the window at the fit reduction (every box
**           and line drawn, headless), then at full size;
**   hit     1,000 hit tests at box centres and between boxes;
**   select  Select All (one transaction), then moving everything by one
**           grid step (the move message to every selected object);
**   size    every table box measured from the diagram's presentation and
**           its new rectangle written (the Fit of all boxes, one transaction);
**   items   1,000 item hit tests inside boxes (the engine's cell hit);
**   rename  one column renamed: the transaction and the end-of-transaction
**           refresh that re-measures and repaints its table's box;
**   lines   1,000 hit tests 40 % along connector lines, and the box
**           with the most lines moved in one transaction (every line end
**           on it follows and its texts are laid out again).
** Table boxes draw their presentation; connectors are still drawn by the
** stand-in, as lines.
** Memory: the peak after the model and after the diagram, and the resident
** memory before and after the diagram (what the diagram itself takes).
** The parent reports the child's peak resident memory, and at the end how
** each figure grows per tenfold of tables.  Each stage runs once: the build
** and the open change the model.
**
**   python3 genschema.py 200 /tmp/s200; ... 2000 /tmp/s2000; ... 20000 /tmp/s20000
**   bench_diagramme /tmp/s200/schema.json /tmp/s2000/schema.json /tmp/s20000/schema.json
*/
#include "chargeur_schema.h"
#include "programme_bench.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/boite.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"

#include "platform/base/es.h"
#include "platform/base/mm.h"
#include "platform/base/gui/fen.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using horloge = std::chrono::steady_clock;
double ms_depuis(horloge::time_point t) { return std::chrono::duration<double, std::milli>(horloge::now() - t).count(); }

/* Boxes of 40 x 30 mm, 15 mm apart, in a square-ish grid. */
constexpr int32_t BOITE_L = 4000, BOITE_H = 3000, PAS_X = 5500, PAS_Y = 4500;
constexpr point PAGE{21590, 27940};

long memoire_pic_ko()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

/* Resident memory now: what the diagram adds shows here, where the peak may still be the model's build. */
long memoire_residente_ko()
{
    long pages = 0, residentes = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &residentes) != 2) residentes = 0;
        std::fclose(f);
    }
    return residentes * (sysconf(_SC_PAGESIZE) / 1024);
}

/* Ends the transaction; a model the repository refuses says why before the error goes on. */
void terminer(bd_base* base)
{
    try {
        bd_log_fin2(base, 0);
    } catch (const erreur_qor&) {
        es_flux flux{};
        es_ouvrir2(qor_ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr);
        afficher_erreurs(base, &flux, nullptr);
        std::fprintf(stderr, "%s\n", es_get_texte(&flux).c_str());
        es_abandonner(qor_ctx(), &flux);
        throw;
    }
}

struct modele_bench {
    bd_base* base = nullptr;
    ii projet{}, schema{}, user{};
    std::unordered_map<std::string, ii> tables;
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
    m.user = ajouter(m.base, "user");
    lier(m.base, m.user, "user", "le_projet", m.projet);
    nommer(m.base, m.user, "user", "OWNER");
    for (const schema_table& t : s.tables) {
        ii table = ajouter(m.base, "table");
        lier(m.base, table, "table", "le_repres_velq", m.schema);
        lier(m.base, table, "table", "le_user", m.user);
        nommer(m.base, table, "table", t.nom);
        uint32_t sequence = 0;
        for (const schema_colonne& c : t.colonnes) {
            ii col = ajouter(m.base, "colonne");
            lier(m.base, col, "colonne", "le_repres_velq", m.schema);
            lier(m.base, col, "colonne", "le_table", table);
            nommer(m.base, col, "colonne", c.nom);
            mot(m.base, col, "colonne", "sequence", 10 * ++sequence);
        }
        m.tables[t.nom] = table;
    }
    bd_log_fin2(m.base, 0);
    bd_log_reset(m.base);
    return m;
}

void point_poser(bd_base* b, const ii& o, const char* c, const char* a, point p)
{
    bd_valeur v{};
    v.type = chargeur_detail::attribut(b, c, a)->pmtype;
    val_point x{p.x, p.y};
    std::memcpy(bd_val(&v), &x, sizeof x);
    bdut_modifier(b, &o, chargeur_detail::attribut(b, c, a), &v);
}

void rect_poser(bd_base* b, const ii& o, const char* c, const char* a, rect r)
{
    bd_valeur v{};
    v.type = chargeur_detail::attribut(b, c, a)->pmtype;
    val_rect x{r.x1, r.y1, r.x2, r.y2};
    std::memcpy(bd_val(&v), &x, sizeof x);
    bdut_modifier(b, &o, chargeur_detail::attribut(b, c, a), &v);
}

/* The graphic representation of `role` in the diagram, over `surf`. */
ii representer(const modele_bench& m, const ii& diagramme, const ii& role, uint32_t numero, const rect& surf)
{
    using namespace chargeur_detail;
    bd_base* b = m.base;
    ii r = ajouter(b, "rep_graphique");
    mot(b, r, "rep_graphique", "numero", numero);
    lier(b, r, "rep_graphique", "le_diagramme", diagramme);
    lier(b, r, "rep_graphique", "le_repres_velq", m.schema);
    lier(b, r, "rep_graphique", "le_role", role);
    mot(b, r, "rep_graphique", "type_role", ii_to_pmcomp(b, role.objet)->numero);
    rect_poser(b, r, "rep_graphique", "surf", surf);
    return r;
}

struct diagramme_bench {
    ii diagramme{};
    size_t boites = 0, connecteurs = 0;
    std::vector<ii> rg_tables, lignes;
    double ms_connecteurs = 0;
};

/* The hidden diagram, a box per table on a grid and a line per foreign key, in one transaction. */
diagramme_bench diagramme_construire(const modele_bench& m, const schema_json& s)
{
    using namespace chargeur_detail;
    bd_base* b = m.base;
    diagramme_bench r;
    const int32_t colonnes = std::max(1, int32_t(std::ceil(std::sqrt(double(s.tables.size())))));
    const int32_t lignes = std::max<int32_t>(1, int32_t((s.tables.size() + size_t(colonnes) - 1) / size_t(colonnes)));
    bd_log_debut_nommer(b, "diagram");
    r.diagramme = ajouter(b, "diagramme");
    lier(b, r.diagramme, "diagramme", "le_repres_velq", m.schema);
    mot(b, r.diagramme, "diagramme", "est_montre", 0);
    point_poser(b, r.diagramme, "diagramme", "page", PAGE);
    point_poser(b, r.diagramme, "diagramme", "nb_page",
                point{int32_t((int64_t(colonnes) * PAS_X + PAGE.x - 1) / PAGE.x),
                      int32_t((int64_t(lignes) * PAS_Y + PAGE.y - 1) / PAGE.y)});
    uint32_t numero = 0;
    std::unordered_map<std::string, std::pair<ii, rect>> boites;
    for (size_t i = 0; i < s.tables.size(); ++i) {
        const ii& table = m.tables.at(s.tables[i].nom);
        const int32_t x = 750 + int32_t(i % size_t(colonnes)) * PAS_X, y = -750 - int32_t(i / size_t(colonnes)) * PAS_Y;
        rect surf{x, y - BOITE_H, x + BOITE_L, y};
        ii rg = ajouter(b, "rg_table");
        lier(b, rg, "rg_table", "le_repres_velq", m.schema);
        lier(b, rg, "rg_table", "le_table", table);
        representer(m, r.diagramme, rg, ++numero, surf);
        r.rg_tables.push_back(rg);
        boites[s.tables[i].nom] = {rg, surf};
        ++r.boites;
    }
    terminer(b);
    const auto t_connecteurs = std::chrono::steady_clock::now();
    bd_log_debut_nommer(b, "connectors");
    for (const schema_table& t : s.tables)
        for (const schema_cle_etrangere& fk : t.cles_etrangeres) {
            auto de = boites.find(t.nom), vers = boites.find(fk.reference);
            if (de == boites.end() || vers == boites.end()) continue;
            const ii &enfant = m.tables.at(t.nom), &parent = m.tables.at(fk.reference);
            ii conn = ajouter(b, "connecteur");
            lier(b, conn, "connecteur", "le_repres_velq", m.schema);
            nommer(b, conn, "connecteur", "R" + std::to_string(r.connecteurs + 1));
            ii aller = ajouter(b, "direction"), retour = ajouter(b, "direction");
            const ii* bouts[2][2] = {{&enfant, &parent}, {&parent, &enfant}};
            int k = 0;
            for (const ii& d : {aller, retour}) {
                lier(b, d, "direction", "le_repres_velq", m.schema);
                nommer(b, d, "direction", "R" + std::to_string(r.connecteurs + 1) + (k ? "B" : "A"));
                lier(b, d, "direction", "le_connecteur", conn);
                lier(b, d, "direction", "le_table", *bouts[k][0]);
                lier(b, d, "direction", "le_table_etran", *bouts[k][1]);
                ++k;
            }
            lier(b, aller, "direction", "le_direction_src", retour);
            lier(b, retour, "direction", "le_direction_src", aller);
            ii ligne = ajouter(b, "rg_connecteur");
            lier(b, ligne, "rg_connecteur", "le_repres_velq", m.schema);
            lier(b, ligne, "rg_connecteur", "le_connecteur", conn);
            lier(b, ligne, "rg_connecteur", "le_choix_b1", de->second.first);
            lier(b, ligne, "rg_connecteur", "le_choix_b2", vers->second.first);
            const rect &a = de->second.second, &c = vers->second.second;
            rect surf{std::min(a.x1, c.x1), std::min(a.y1, c.y1), std::max(a.x2, c.x2), std::max(a.y2, c.y2)};
            representer(m, r.diagramme, ligne, ++numero, surf);
            r.lignes.push_back(ligne);
            ++r.connecteurs;
        }
    terminer(b);
    r.ms_connecteurs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_connecteurs).count();
    return r;
}

struct resume {
    double tables = 0, construire = 0, ouvrir = 0, ajuster = 0, defiler = 0, memoire = 0, peindre = 0, toucher = 0,
           tout = 0, deplacer = 0, mesurer = 0, items = 0, renommer = 0, peindre_pleine = 0, connecteurs = 0,
           toucher_lignes = 0, boite_lignes = 0;
};

/* The graphic objects of the diagram by concept: lines, connectivity boxes, labels. */
struct comptes_connecteurs {
    size_t lignes = 0, boites = 0, libelles = 0;
};
comptes_connecteurs connecteurs_compter(bd_base* b, const ii& diagramme)
{
    comptes_connecteurs c;
    const meta_attr* role = chargeur_detail::attribut(b, "rep_graphique", "le_role");
    ii g{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &diagramme, chargeur_detail::attribut(b, "diagramme", "les_rep_graphique"), &g);
    while (ii_enum_suivant(&e)) {
        ii r{};
        const meta_comp* x = bdut_join(b, &g, role, &r) && !ii_est_nul(&r) ? ii_to_pmcomp(b, r.objet) : nullptr;
        const char* n = x && x->nom ? x->nom : "";
        if (std::strcmp(n, "rg_connecteur") == 0) ++c.lignes;
        if (std::strcmp(n, "rg_conn") == 0) ++c.boites;
        if (std::strcmp(n, "rg_libelle") == 0) ++c.libelles;
    }
    ii_enum_fin(&e);
    return c;
}

/* The table box with the most line ends on it, and their count. */
std::pair<ii, size_t> boite_la_plus_reliee(bd_base* b, const std::vector<ii>& boites)
{
    std::pair<ii, size_t> r{};
    for (const ii& x : boites) {
        uint32_t n1 = 0, n2 = 0;
        bdut_nb_voisins(b, &x, chargeur_detail::attribut(b, "rg_table", "les_rg_connecteur_b1"), &n1);
        bdut_nb_voisins(b, &x, chargeur_detail::attribut(b, "rg_table", "les_rg_connecteur_b2"), &n2);
        if (n1 + n2 > r.second) r = {x, size_t(n1) + n2};
    }
    return r;
}

/* Processor time of this thread: on a machine shared with other work, wall time overstates. */
double ms_processeur()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/* One full paint of the window, now; its processor time in *cpu. */
double peindre_tout(fen_repres* f, double* cpu = nullptr)
{
    const double c0 = ms_processeur();
    auto t0 = horloge::now();
    fen_invalide(f->fenetre);
    fen_peindre(f->fenetre);
    const double ms = ms_depuis(t0);
    if (cpu) *cpu = ms_processeur() - c0;
    return ms;
}

int enfant(const char* chemin, int tube)
{
    int statut = 1;
    demarrage_observateur_poser([&](const char* etape) {
        if (std::strcmp(etape, "fen_boucle") != 0) return;
        try {
            schema_json s = schema_lire(chemin);
            modele_bench m = construire(s);
            const long memoire_modele = memoire_pic_ko(), residente_avant = memoire_residente_ko();
            bd_base* b = m.base;

            auto t0 = horloge::now();
            diagramme_bench d = diagramme_construire(m, s);
            const double t_construire = ms_depuis(t0);
            const long memoire_construit = memoire_pic_ko(), residente_apres = memoire_residente_ko();

            t0 = horloge::now();
            {
                bd_log_debut_nommer(b, "Show");
                chargeur_detail::mot(b, d.diagramme, "diagramme", "est_montre", 1);
                terminer(b);
            }
            fen_repres_garde garde(fen_repres_get(&d.diagramme));
            fen_repres* f = garde.get();
            if (f && !f->fenetre) schema_fen_creer(f);
            const double t_ouvrir = ms_depuis(t0);
            if (!f || !f->fenetre) throw std::runtime_error("the diagram has no window");

            t0 = horloge::now();
            zoom_commande(f, 33);
            const double t_ajuster = ms_depuis(t0);
            if (!f->zoom_ajuste) throw std::runtime_error("Fit left the diagram off its fit reduction");
            const point ajuste = f->zoom;

            zoom_commande(f, 30);
            rect avant{};
            g_get_rect(fen_get_port(f->fenetre), &avant);
            t0 = horloge::now();
            for (int i = 0; i < 100; ++i) {
                fen_evt e;
                e.w[0] = EV_DEFILER;
                e.w[1] = 2;
                e.w[2] = (i / 10) % 2 ? 0 : 1;
                fm_send(f->fenetre, &e);
            }
            const double t_defiler = ms_depuis(t0);
            rect apres{};
            g_get_rect(fen_get_port(f->fenetre), &apres);
            if (apres != avant) throw std::runtime_error("100 steps, ten down then ten up, did not come back");

            /* Every box measured from the presentation, in one transaction. */
            t0 = horloge::now();
            {
                bd_log_debut_nommer(b, "Fit");
                for (const ii& rg : d.rg_tables) boite_contenu_dessiner(f, &rg, BOITE_TAILLE, nullptr, nullptr, nullptr);
                terminer(b);
            }
            const double t_mesurer = ms_depuis(t0);
            const long memoire_mesure = memoire_pic_ko();
            /* Item hits at each box's middle, where its column rows lie. */
            size_t items = 0;
            t0 = horloge::now();
            for (int i = 0; i < 1000; ++i) {
                const ii& rg = d.rg_tables[(size_t(i) * 7919) % d.rg_tables.size()];
                rect r{};
                if (!boite_rect_lire(b, &rg, &r)) continue;
                point pt{(r.x1 + r.x2) / 2, r.y2 - (r.y2 - r.y1) * (1 + i % 3) / 4};
                boite_item item;
                items += size_t(boite_contenu_dessiner(f, &rg, BOITE_TOUCHER, &pt, nullptr, &item));
            }
            const double t_items = ms_depuis(t0);
            /* One column renamed: its box is measured again when the transaction ends. */
            t0 = horloge::now();
            {
                const ii& table = m.tables.at(s.tables[s.tables.size() / 2].nom);
                ii col{};
                if (bdut_join(b, &table, chargeur_detail::attribut(b, "table", "les_colonne"), &col)) {
                    bd_log_debut_nommer(b, "Rename");
                    chargeur_detail::nommer(b, col, "colonne", "A_MUCH_LONGER_COLUMN_NAME_THAN_BEFORE");
                    terminer(b);
                }
            }
            const double t_renommer = ms_depuis(t0);

            const long memoire_avant_graphiques = memoire_pic_ko();
            zoom_commande(f, 33);
            const double t_premiere = peindre_tout(f);   /* it also measures the drawing time the bands use */
            double c_peindre = 0, c_peindre_pleine = 0;
            const double t_peindre = peindre_tout(f, &c_peindre);
            /* QOR_BENCH_PEINTURES=n paints n more times at fit, for a profiler to see the paint alone. */
            double c_encore = 0;
            long nb_encore = 0;
            if (const char* n = std::getenv("QOR_BENCH_PEINTURES"))
                for (long i = std::strtol(n, nullptr, 10); i > 0; --i, ++nb_encore) {
                    double c = 0;
                    peindre_tout(f, &c);
                    c_encore += c;
                }
            if (nb_encore)
                std::printf("  %ld more paints at fit: %.1f ms of processor time each\n", nb_encore, c_encore / double(nb_encore));
            zoom_commande(f, 30);
            const double t_peindre_pleine = peindre_tout(f, &c_peindre_pleine);
            const int32_t colonnes = std::max(1, int32_t(std::ceil(std::sqrt(double(s.tables.size())))));
            size_t touches = 0;
            t0 = horloge::now();
            for (int i = 0; i < 1000; ++i) {
                const size_t k = (size_t(i) * 7919) % s.tables.size();
                const int32_t x = 750 + int32_t(k % size_t(colonnes)) * PAS_X, y = -750 - int32_t(k / size_t(colonnes)) * PAS_Y;
                /* Even draws hit a box's middle, odd ones the gap to its right. */
                const point pt = i % 2 ? point{x + BOITE_L + 700, y - 400} : point{x + BOITE_L / 2, y - BOITE_H / 2};
                ii o{};
                touches += size_t(fen_objet_au_point(f, pt, &o));
            }
            const double t_toucher = ms_depuis(t0);
            t0 = horloge::now();
            fen_evt tout;
            tout.w[0] = EV_COMMANDE;
            tout.w[1] = 778;
            fm_send(f->fenetre, &tout);
            const double t_tout = ms_depuis(t0);
            t0 = horloge::now();
            {
                msg_deplacer m{MSG_DEPLACER, nullptr, 1000, -1000, {}};
                objets_deplacer(f, &m, nullptr, nullptr);
            }
            const double t_deplacer = ms_depuis(t0);
            const long memoire_graphiques = memoire_pic_ko();

            /* Connectors: their objects, hits on their lines, the box with the most lines moved. */
            const comptes_connecteurs cc = connecteurs_compter(b, d.diagramme);
            const meta_attr* a_points = chargeur_detail::attribut(b, "rg_connecteur", "les_points");
            size_t sur_ligne = 0;
            t0 = horloge::now();
            for (int i = 0; i < 1000 && !d.lignes.empty(); ++i) {
                const ii& l = d.lignes[(size_t(i) * 7919) % d.lignes.size()];
                int32_t nb = 0;
                hmem h = points_lire(b, &l, a_points, &nb);
                if (!h) continue;
                const auto* p = static_cast<const point*>(mm_ptr(qor_ctx(), h));
                /* 40 % along: clear of the connector's label on the middle and of the texts at the ends. */
                const point milieu{int32_t(p[0].x + (int64_t(p[nb - 1].x) - p[0].x) * 2 / 5),
                                   int32_t(p[0].y + (int64_t(p[nb - 1].y) - p[0].y) * 2 / 5)};
                mm_decr_refc(qor_ctx(), h);
                ii o{}, role{};
                if (fen_objet_au_point(f, milieu, &o) &&
                    bdut_join(b, &o, chargeur_detail::attribut(b, "rep_graphique", "le_role"), &role) &&
                    ii_to_pmcomp(b, role.objet)->numero == 22000)
                    ++sur_ligne;
            }
            const double t_toucher_lignes = ms_depuis(t0);
            const auto [boite_reliee, nb_lignes_boite] = boite_la_plus_reliee(b, d.rg_tables);
            t0 = horloge::now();
            if (nb_lignes_boite) {
                ii g{};
                rect r{};
                if (bdut_join(b, &boite_reliee, chargeur_detail::attribut(b, "rg_table", "le_rep_graphique"), &g) &&
                    boite_rect_lire(b, &boite_reliee, &r)) {
                    bd_log_debut_nommer(b, "Move");
                    rect_poser(b, g, "rep_graphique", "surf", rect{r.x1 + 700, r.y1 - 700, r.x2 + 700, r.y2 - 700});
                    terminer(b);
                }
            }
            const double t_boite_lignes = ms_depuis(t0);
            const long memoire_connecteurs = memoire_pic_ko();

            std::printf("%zu tables: %zu boxes, %zu connectors on %d x %d pages, fit %d/%d\n", s.tables.size(), d.boites,
                        d.connecteurs, f->nb_pages.x, f->nb_pages.y, ajuste.x, ajuste.y);
            std::printf("  build %9.1f ms   open %8.1f ms   fit %7.2f ms   scroll 100 steps %8.1f ms (%.2f ms a step)\n",
                        t_construire, t_ouvrir, t_ajuster, t_defiler, t_defiler / 100);
            std::printf("  peak memory: model %ld MB, with the diagram %ld MB; resident: %ld MB before the diagram, "
                        "%ld MB after (+%ld MB)\n",
                        memoire_modele / 1024, memoire_construit / 1024, residente_avant / 1024, residente_apres / 1024,
                        (residente_apres - residente_avant) / 1024);
            std::printf("  paint at fit %8.1f ms (processor %.1f ms; first paint %.1f ms), at full size %8.1f ms "
                        "(processor %.1f ms)   1,000 hit tests %8.1f ms (%zu hits)\n",
                        t_peindre, c_peindre, t_premiere, t_peindre_pleine, c_peindre_pleine, t_toucher, touches);
            std::printf("  Select All %8.1f ms   move everything %8.1f ms   peak memory %ld MB before, %ld MB after\n",
                        t_tout, t_deplacer, memoire_avant_graphiques / 1024, memoire_graphiques / 1024);
            std::printf("  size all boxes %8.1f ms (%.3f ms a box, peak memory %ld MB)   1,000 item hits %8.1f ms (%zu hits)   "
                        "rename one column and refresh %7.2f ms\n",
                        t_mesurer, t_mesurer / double(std::max<size_t>(1, d.boites)), memoire_mesure / 1024, t_items, items,
                        t_renommer);
            std::printf("  connectors %8.1f ms of the build: %zu connectors, %zu lines, %zu connectivity boxes, %zu labels "
                        "(%.1f graphic objects a connector)\n",
                        d.ms_connecteurs, d.connecteurs, cc.lignes, cc.boites, cc.libelles,
                        double(cc.lignes + cc.boites + cc.libelles) / double(std::max<size_t>(1, d.connecteurs)));
            std::printf("  1,000 hit tests along lines %8.1f ms (%zu on a line)   move the box with the most lines "
                        "(%zu) %7.2f ms   peak memory %ld MB\n",
                        t_toucher_lignes, sur_ligne, nb_lignes_boite, t_boite_lignes, memoire_connecteurs / 1024);
            resume z{double(s.tables.size()), t_construire, t_ouvrir, t_ajuster, t_defiler, 0, t_peindre, t_toucher, t_tout,
                     t_deplacer, t_mesurer, t_items, t_renommer, t_peindre_pleine, d.ms_connecteurs, t_toucher_lignes,
                     t_boite_lignes};
            if (write(tube, &z, sizeof z) != ssize_t(sizeof z)) throw std::runtime_error("the summary pipe");
            statut = 0;
        } catch (const erreur_qor& e) {
            std::fprintf(stderr, "error %d: %s\n", e.code, e.what());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        std::fflush(stdout);
        std::fflush(stderr);
        /* The figures are out: the program's own shutdown is not what is measured. */
        _exit(statut);
    });
    char nom[] = "qor";
    char* argv[] = {nom, nullptr};
    qor_executer(1, argv);
    return statut;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s schema.json...\n", argv[0]);
        return 2;
    }
    setenv("QOR_GUI", "headless", 1);
    int echecs = 0;
    std::vector<resume> tailles;
    for (int i = 1; i < argc; ++i) {
        resume z{};
        bench_enfant_fin fin = bench_en_enfant([&](int tube) { return enfant(argv[i], tube); }, &z);
        if (!fin.reussi) ++echecs;
        std::printf("  peak resident memory of the run %ld MB\n", fin.pic_ko / 1024);
        z.memoire = double(fin.pic_ko) / 1024;
        if (fin.lu) tailles.push_back(z);
    }
    /* Growth when the model is ten times larger (1 constant, 10 linear). */
    for (size_t i = 1; i < tailles.size(); ++i) {
        const resume &a = tailles[i - 1], &b = tailles[i];
        double dizaines = std::log10(b.tables / a.tables);
        if (dizaines <= 0) continue;
        auto facteur = [&](double x, double y) { return x > 0 ? std::pow(y / x, 1 / dizaines) : 0.0; };
        std::printf("%.0f -> %.0f tables, growth per tenfold: build x%.1f, open x%.1f, fit x%.1f, scroll x%.1f, "
                    "paint x%.1f, paint at full size x%.1f, hit x%.1f, select x%.1f, move x%.1f, size boxes x%.1f, "
                    "item hits x%.1f, rename x%.1f, connectors x%.1f, line hits x%.1f, box with lines x%.1f, "
                    "peak memory x%.1f\n",
                    a.tables, b.tables, facteur(a.construire, b.construire), facteur(a.ouvrir, b.ouvrir),
                    facteur(a.ajuster, b.ajuster), facteur(a.defiler, b.defiler), facteur(a.peindre, b.peindre),
                    facteur(a.peindre_pleine, b.peindre_pleine), facteur(a.toucher, b.toucher), facteur(a.tout, b.tout),
                    facteur(a.deplacer, b.deplacer), facteur(a.mesurer, b.mesurer), facteur(a.items, b.items),
                    facteur(a.renommer, b.renommer), facteur(a.connecteurs, b.connecteurs),
                    facteur(a.toucher_lignes, b.toucher_lignes), facteur(a.boite_lignes, b.boite_lignes),
                    facteur(a.memoire, b.memoire));
    }
    return echecs ? 1 : 0;
}

/*
** modeller/relational/connectors/branche.cpp  --  the branch line: class handler, defaults, following the boxes
**
** A connector shows in a diagram as one branch line from the symbol of one
** end to the symbol of the other; the first point is the centre of the end
** of the direction with `extremite` 0.  Its texts are objects of their
** own, laid out around the line whenever the line or an end moves.  Typical
** load: a few thousand lines in a large diagram, a box with dozens.
**
** Interface (connecteurs.h):  zoq_obj_rg_connecteur, branche_contexte_lire, branche_creer,
**     branche_creer_auto, branche_extremite_placer, branche_redresser
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/shell.h"

#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

#include <cstring>

namespace {

const meta_attr* ab(const char* nom) { return cn::a("rg_connecteur", nom); }
const meta_attr* ag(const char* nom) { return cn::a("rep_graphique", nom); }

/* Line style to the polyline handler's flags.  The ends are handles too:
** code 8 lets them go only onto another box of the same table. */
int32_t genre_ligne(uint32_t style) { return style == 1 ? LIGNE_DROITE : style == 2 ? LIGNE_COURBE : 0; }

/* A handle dragged: an inner point moves freely; an end moves only onto a
** duplicate box of its table, else the drag is refused with a beep. */
void poignee_glisser(bd_base* base, const ii* b, msg_test_poignee* m)
{
    const std::vector<point> avant = cn::points(base, b, ab("les_points"));
    if (avant.size() < 2) return;
    hmem bloc = points_creer(avant.data(), int32_t(avant.size()));
    int32_t nb = 0;
    hmem h = ligne_poignee_glisser(bloc, int32_t(avant.size()), genre_ligne(cn::entier(base, b, ab("categorie"))), m, &nb);
    mm_decr_refc(qor_ctx(), bloc);
    if (!h) return;
    std::vector<point> pts;
    if (nb > 0) {
        const auto* p = static_cast<const point*>(mm_ptr(qor_ctx(), h));
        pts.assign(p, p + nb);
    }
    mm_decr_refc(qor_ctx(), h);
    if (pts.size() < 2) return;
    const bool premier = m->poignee <= 0, dernier = m->poignee >= int32_t(avant.size()) - 1;
    if (!premier && !dernier) {
        dg::transaction(base, "move point", [&] { cn::points_poser(base, b, ab("les_points"), pts); });
        return;
    }
    const meta_attr* bout = ab(premier ? "le_choix_b1" : "le_choix_b2");
    ii actuel{}, g{}, role{}, t1{}, t2{};
    fen_repres* f = m->fen;
    const point ici = premier ? pts.front() : pts.back();
    const bool ok = f && cn::lien(base, b, bout, &actuel) && cn::numero_concept(base, &actuel) == TYPE_RG_TABLE &&
                    fen_objet_au_point(f, ici, &g) && cn::lien(base, &g, ag("le_role"), &role) &&
                    cn::numero_concept(base, &role) == TYPE_RG_TABLE && !cn::meme(role, actuel) &&
                    cn::lien(base, &actuel, cn::a("rg_table", "le_table"), &t1) &&
                    cn::lien(base, &role, cn::a("rg_table", "le_table"), &t2) && cn::meme(t1, t2);
    if (!ok) {
        sys_beep();
        return;
    }
    dg::transaction(base, "move end", [&] {
        cn::points_poser(base, b, ab("les_points"), pts);
        cpt::ecrire_lien(base, b, bout, &role);
    });
}

bool symbole_rect(bd_base* base, const ii* branche, int fin, ii* symbole, rect* r)
{
    return cn::lien(base, branche, ab(fin ? "le_choix_b2" : "le_choix_b1"), symbole) && boite_rectangle_lire(base, symbole, r);
}

/* The loop of a line from a symbol to itself: out of its right side and back. */
std::vector<point> boucle(const rect& r, uint32_t style)
{
    const point c = cn::centre(r);
    const int32_t x = borne32(int64_t(r.x2) + 1000);
    if (style == 1) return {c, point{x, r.y2}, point{x, c.y}, point{x, r.y1}, c};
    return {c, point{x, r.y2}, point{x, r.y1}, c};
}

void defauts(bd_base* base, const ii* b)
{
    ii s1{}, s2{};
    rect r1{}, r2{};
    const bool ok1 = symbole_rect(base, b, 0, &s1, &r1), ok2 = symbole_rect(base, b, 1, &s2, &r2);
    cpt::ecrire_si_nul(base, b, ab("categorie"), 0);
    if (cpt::est_nul(base, b, ab("les_points")) && ok1 && ok2) {
        const std::vector<point> pts = cn::meme(s1, s2) ? boucle(r1, 0) : std::vector<point>{cn::centre(r1), cn::centre(r2)};
        cn::points_poser(base, b, ab("les_points"), pts);
        ligne_rect_maj(base, b, ab("les_points"), ab("le_rep_graphique"), ag("surf"));
    }
    branche_contexte c{};
    branche_contexte_lire(base, b, &c);
    ii x{};
    if (ii_est_nul(&c.id[BC_BOITE_1]) && !ii_est_nul(&c.id[BC_DIR_1])) conn_boite_creer(&x, 0, &c.id[BC_DIR_1], b);
    if (ii_est_nul(&c.id[BC_BOITE_2]) && !ii_est_nul(&c.id[BC_DIR_2])) conn_boite_creer(&x, 1, &c.id[BC_DIR_2], b);
    if (ii_est_nul(&c.id[BC_LIB_1]) && !ii_est_nul(&c.id[BC_DIR_1])) libelle_creer(&x, LIBELLE_DIRECTION, &c.id[BC_DIR_1], b);
    if (ii_est_nul(&c.id[BC_LIB_CONN]) && !ii_est_nul(&c.id[BC_CONNECTEUR])) libelle_creer(&x, LIBELLE_CONNECTEUR, &c.id[BC_CONNECTEUR], b);
    if (ii_est_nul(&c.id[BC_LIB_2]) && !ii_est_nul(&c.id[BC_DIR_2]))
        libelle_creer(&x, LIBELLE_DIRECTION_EXTREMITE, &c.id[BC_DIR_2], b);
    /* One layout of every text, labels included, now that all exist: the texts' own creation
    ** triggers leave a new line to this (five layouts a line otherwise, a third of a large build). */
    branche_connecteur_dessiner(b, nullptr, 0x1F | 0x40);
}

void trig_defauts(trig_appel* t)
{
    if (cn::existe(t->base, t->occurrence)) defauts(t->base, t->occurrence);
}

void trig_points(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* b = t->occurrence;
    if (!cn::existe(base, b)) return;
    if (t->attribut == ab("categorie")) {
        bool nul = false;
        cpt::entier_ancien(base, b, ab("categorie"), &nul);
        if (!nul && cn::entier(base, b, ab("categorie")) == 1) {
            std::vector<point> pts = cn::points(base, b, ab("les_points"));
            if (pts.size() >= 2 && pts.size() < size_t(POINTS_MAX)) {
                pts.push_back(pts.back());
                ii d{};
                cn::diagramme_de(base, b, &d);
                fen_repres* f = cn::fen_de_diagramme(base, &d);
                const point marge = f ? f->marge : point{100, 100};
                const int32_t nb = points_inserer(pts.data(), int32_t(pts.size()) - 1, &marge, LIGNE_DROITE);
                pts.resize(size_t(std::max<int32_t>(2, nb)));
                cn::points_poser(base, b, ab("les_points"), pts);
            }
        }
        return;
    }
    /* Whoever wrote the points, no bend stands outside the drawing (the ends stay on their
    ** symbols); then, for a change, bends follow two symbols moved together and a right-angled
    ** line keeps its legs on a moved end. */
    if (t->statut == BD_STATUT_MODIFIE) {
        ii s1{}, s2{};
        const bool a1 = cn::lien(base, b, ab("le_choix_b1"), &s1), a2 = cn::lien(base, b, ab("le_choix_b2"), &s2);
        ligne_points_translater(t, ab("les_points"), genre_ligne(cn::entier(base, b, ab("categorie"))), 1, a1 ? &s1 : nullptr,
                                a2 ? &s2 : nullptr, 1);
    } else {
        ligne_points_borner(base, b, ab("les_points"));
    }
    ligne_rect_maj(base, b, ab("les_points"), ab("le_rep_graphique"), ag("surf"));
    if (t->statut == BD_STATUT_MODIFIE) branche_connecteur_dessiner(b, nullptr, 31);
}

/* A symbol moved or changed size: the ends of the lines on it follow. */
void trig_symbole(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* g = t->occurrence;
    if (!cn::existe(base, g)) return;
    ii role{};
    if (!cn::lien(base, g, ag("le_role"), &role)) return;
    const uint32_t n = cn::numero_concept(base, &role);
    if (n != TYPE_RG_TABLE && n != TYPE_RG_CHOIX) return;
    const char* comp = n == TYPE_RG_TABLE ? "rg_table" : "rg_choix";
    rect r{};
    if (!cn::surf_lire(base, g, &r)) return;
    for (int fin = 0; fin < 2; ++fin)
        for (const ii& b : cn::membres(base, &role, cn::a(comp, fin ? "les_rg_connecteur_b2" : "les_rg_connecteur_b1")))
            if (!branche_extremite_placer(base, &b, fin, r)) branche_connecteur_dessiner(&b, nullptr, fin ? 8 : 2);
}

void trig_repeindre(trig_appel* t)
{
    bd_base* base = t->base;
    if (!cn::existe(base, t->occurrence)) return;
    if (cn::numero_concept(base, t->occurrence) == TYPE_RG_CONNECTEUR) {
        ii g{};
        if (cn::graphique(base, t->occurrence, &g)) cn::repeindre(base, &g, 500);
        return;
    }
    ii role{};
    if (!cn::lien(base, t->occurrence, ag("le_role"), &role)) return;
    const uint32_t n = cn::numero_concept(base, &role);
    if (n != TYPE_RG_TABLE && n != TYPE_RG_CHOIX) return;
    const char* comp = n == TYPE_RG_TABLE ? "rg_table" : "rg_choix";
    for (int fin = 0; fin < 2; ++fin)
        for (const ii& b : cn::membres(base, &role, cn::a(comp, fin ? "les_rg_connecteur_b2" : "les_rg_connecteur_b1"))) {
            ii g{};
            if (cn::graphique(base, &b, &g)) cn::repeindre(base, &g, 500);
        }
}

/* The table box that a choice symbol, deleted in this transaction, had its choice line on. */
bool boite_du_symbole_disparu(bd_base* base, const ii* symbole, ii* boite, rect* r)
{
    ii ligne{};
    if (cn::existe(base, symbole) || cn::numero_concept(base, symbole) != TYPE_RG_CHOIX) return false;
    if (!cpt::lien_ancien(base, symbole, cn::a("rg_choix", "le_rg_lign_choix"), &ligne)) return false;
    const meta_attr* vers = cn::a("rg_lign_choix", "le_rg_table");
    const bool a_boite = cn::existe(base, &ligne) ? cn::lien(base, &ligne, vers, boite) : cpt::lien_ancien(base, &ligne, vers, boite);
    return a_boite && cn::existe(base, boite) && boite_rectangle_lire(base, boite, r);
}

/* An end moved to another symbol: the end point goes to its centre (a loop when it now joins a symbol to itself). */
void trig_rattacher(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* b = t->occurrence;
    if (!cn::existe(base, b)) return;
    const int fin = t->attribut == ab("le_choix_b2") ? 1 : 0;
    ii nouveau{}, autre{};
    rect r{};
    if (!symbole_rect(base, b, fin, &nouveau, &r)) return;
    cn::lien(base, b, ab(fin ? "le_choix_b1" : "le_choix_b2"), &autre);
    const uint32_t style = cn::entier(base, b, ab("categorie"));
    std::vector<point> pts = cn::points(base, b, ab("les_points"));
    if (cn::meme(autre, nouveau) && pts.size() < size_t(style == 1 ? 5 : 4)) {
        cn::points_poser(base, b, ab("les_points"), boucle(r, style));
        return;
    }
    branche_extremite_placer(base, b, fin, r);
}

/* A branch line went with the choice symbol at one of its ends: while its
** connector lives, it is made again on the box the symbol's choice line
** reached, so the connector keeps showing in that diagram. */
void trig_detruite(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* b = t->occurrence;
    ii connecteur{};
    if (!cpt::lien_ancien(base, b, ab("le_connecteur"), &connecteur) || !cn::existe(base, &connecteur)) return;
    ii boites[2]{};
    rect rects[2]{};
    bool refaire[2] = {false, false};
    for (int fin = 0; fin < 2; ++fin) {
        ii symbole{};
        if (!cpt::lien_ancien(base, b, ab(fin ? "le_choix_b2" : "le_choix_b1"), &symbole)) continue;
        if (cn::existe(base, &symbole) || cn::numero_concept(base, &symbole) != TYPE_RG_CHOIX) continue;
        /* A vanished symbol whose box is gone too: the line stays deleted. */
        if (!boite_du_symbole_disparu(base, &symbole, &boites[fin], &rects[fin])) return;
        refaire[fin] = true;
    }
    if (!refaire[0] && !refaire[1]) return;
    ii g_ancien{}, nouvelle{}, g{};
    cpt::lien_ancien(base, b, ab("le_rep_graphique"), &g_ancien);
    occ_copier_du_journal(base, &nouvelle, b);
    /* The old graphic occurrence goes with the old line even when it is still there now. */
    if (!ii_est_nul(&g_ancien)) occ_copier_du_journal(base, &g, &g_ancien);
    if (!ii_est_nul(&g)) {
        cpt::ecrire_lien(base, &nouvelle, ab("le_rep_graphique"), &g);
        cpt::ecrire_lien(base, &g, ag("le_role"), &nouvelle);
    }
    /* The texts of the old line stay the line's: they keep their places and the repository's keys. */
    std::vector<ii> textes;
    for (const ii& d : cn::membres(base, &connecteur, cn::a("connecteur", "les_direction"))) {
        for (const ii& x : cn::membres(base, &d, cn::a("direction", "les_rg_conn"))) textes.push_back(x);
        for (const ii& x : cn::membres(base, &d, cn::a("direction", "les_rg_libelle"))) textes.push_back(x);
    }
    for (const ii& x : cn::membres(base, &connecteur, cn::a("connecteur", "les_rg_libelle"))) textes.push_back(x);
    for (const ii& x : textes) {
        const meta_attr* sur = cn::a(cn::numero_concept(base, &x) == TYPE_RG_CONN ? "rg_conn" : "rg_libelle", "le_choix_rg");
        ii l{};
        if (!cn::lien(base, &x, sur, &l) && !cpt::lien_ancien(base, &x, sur, &l)) continue;
        if (l.objet == b->objet) cpt::ecrire_lien(base, &x, sur, &nouvelle);
    }
    for (int fin = 0; fin < 2; ++fin) {
        if (!refaire[fin]) continue;
        cpt::ecrire_lien(base, &nouvelle, ab(fin ? "le_choix_b2" : "le_choix_b1"), &boites[fin]);
        branche_extremite_placer(base, &nouvelle, fin, rects[fin]);
    }
}

void graphiques_ombrer(bd_base* base, const ii* b, bool ombrer, fen_repres* f)
{
    branche_contexte c{};
    branche_contexte_lire(base, b, &c);
    for (int i = BC_GRAPHIQUE; i <= BC_G_BOITE_2; ++i) {
        const ii& g = c.id[i];
        if (ii_est_nul(&g)) continue;
        if (ombrer) {
            cpt::ecrire_entier(base, &g, ag("est_cache"), 1);
            cpt::ecrire_entier(base, &g, ag("est_select"), 0);
        } else if (!f || objet_est_affiche(base, &g, f)) {
            cpt::ecrire_entier(base, &g, ag("est_cache"), 0);
        }
    }
}

/* A label's part of its line laid out again (a label renamed, refitted or moved by the user). */
void libelle_placer(fen_repres* f, const ii* ligne, int partie, int choix)
{
    if (choix) symbole_choix_libelle_placer(ligne, f, partie);
    else if (!branche_nouvelle(cn::base(), ligne)) branche_connecteur_dessiner(ligne, f, partie & ~0x01);
}

}  // namespace

/* Value types that name another occurrence (a link to one, a role, a choice of concepts). */
enum : uint32_t { TYPE_LIEN = 7, TYPE_ROLE = 20, TYPE_LIEN_CHOIX = 23 };

void occ_copier_du_journal(bd_base* base, ii* nouveau, const ii* ancien)
{
    const meta_comp* comp = ii_to_pmcomp(base, ancien->objet);
    bdut_add(base, nouveau, comp);
    for (const meta_attr* a : comp->ppmattr) {
        /* The modeller's own attributes; keys are the new occurrence's, and links to many are kept by their other side. */
        if (!(a->tool_filter & 0x3) || (a->sequence & 0x01) || a == comp->pmcle) continue;
        if (a->pmdir && a->pmdir->card_max != 1) continue;
        /* The value before the transaction when it changed in it (the deletion empties it), else the value now. */
        bd_valeur v{}, vieux{};
        bd_log_consulter_pii(base, ancien, a, &v);
        const bool change = (v.flags & BD_VAL_CHANGE) != 0;
        /* The value before keeps the reference the read handed it; the rest is dropped. */
        if (change) {
            bd_new_from_old(base->ctx, &vieux, &v);
            bd_mem_incr_decr(base->ctx, &v, 0);
        } else {
            bd_log_liberer(base->ctx, &v);
            bdut_consulter(base, ancien, a, &vieux);
        }
        bool garder = !(vieux.flags & BD_VAL_NUL) && vieux.type;
        const uint32_t genre = a->pmtype ? a->pmtype->define : 0;
        if (garder && (genre == TYPE_LIEN || genre == TYPE_ROLE || genre == TYPE_LIEN_CHOIX)) {
            db_objet o{};
            std::memcpy(&o, bd_val(&vieux), sizeof o);
            const ii x = dg::ii_de(o);
            garder = o && bd_pii_existe(base, &x) == 1;
        }
        if (garder) bdut_modifier(base, nouveau, a, &vieux);
        else bd_mem_incr_decr(base->ctx, &vieux, 0);
    }
}

bool branche_nouvelle(bd_base* base, const ii* branche)
{
    return bd_log_get_statut_avant_trig(base, branche) == BD_STATUT_CREE;
}

void branche_contexte_lire(bd_base* base, const ii* branche, branche_contexte* c)
{
    for (ii& x : c->id) x = ii{II_NUL, bd_type_ii(), 0, 0};
    c->id[BC_BRANCHE] = *branche;
    cn::lien(base, branche, ab("le_connecteur"), &c->id[BC_CONNECTEUR]);
    cn::graphique(base, branche, &c->id[BC_GRAPHIQUE]);
    ii d1{}, d2{};
    cn::directions_lire(base, &c->id[BC_CONNECTEUR], &d1, &d2);
    c->id[BC_DIR_1] = d1;
    c->id[BC_DIR_2] = d2;
    for (const ii& x : cn::membres(base, branche, ab("les_rg_conn"))) {
        const uint32_t cat = cn::entier(base, &x, cn::a("rg_conn", "categorie"));
        if (cat == 0 && ii_est_nul(&c->id[BC_BOITE_1])) c->id[BC_BOITE_1] = x;
        if (cat == 1 && ii_est_nul(&c->id[BC_BOITE_2])) c->id[BC_BOITE_2] = x;
    }
    /* A label takes the slot of the object it names when its stored category does not fit
    ** that object, as its text does; else the slot it has would be laid out as another's.
    ** Such a category is read by the object's kind alone: a direction's label is then the
    ** one of the end its direction is. */
    for (const ii& x : cn::membres(base, branche, ab("les_rg_libelle"))) {
        const uint32_t stockee = cn::entier(base, &x, cn::a("rg_libelle", "categorie"));
        ii objet{};
        int cat = libelle_cible_lire(base, &x, &objet, nullptr);
        if (uint32_t(cat) != stockee && cat == LIBELLE_DIRECTION && dg::meme(objet, c->id[BC_DIR_2]))
            cat = LIBELLE_DIRECTION_EXTREMITE;
        const int slot = cat == LIBELLE_DIRECTION ? BC_LIB_1 : cat == LIBELLE_CONNECTEUR ? BC_LIB_CONN
                       : cat == LIBELLE_DIRECTION_EXTREMITE ? BC_LIB_2 : -1;
        if (slot >= 0 && ii_est_nul(&c->id[slot])) c->id[slot] = x;
    }
    for (int i = BC_BOITE_1; i <= BC_BOITE_2; ++i) cn::graphique(base, &c->id[i], &c->id[i + 6]);
}

void branche_creer(bd_base* base, const ii* premier, const ii* dernier, const ii* representation, const ii* diagramme,
                   const point* pts, int32_t nb, uint32_t style, ii* branche, ii* graphique, const ii* connecteur)
{
    bdut_add(base, branche, cn::c("rg_connecteur"));
    const rect r = pts && nb > 0 ? points_rect(pts, nb) : rect{};
    cn::graphique_creer(base, representation, diagramme, branche, TYPE_RG_CONNECTEUR, r, graphique);
    cpt::ecrire_lien(base, branche, ab("le_repres_velq"), representation);
    if (pts && nb >= 2) cn::points_poser(base, branche, ab("les_points"), std::vector<point>(pts, pts + nb));
    cpt::ecrire_entier(base, branche, ab("categorie"), style);
    cpt::ecrire_lien(base, branche, ab("le_choix_b1"), premier);
    cpt::ecrire_lien(base, branche, ab("le_choix_b2"), dernier);
    cpt::ecrire_lien(base, branche, ab("le_connecteur"), connecteur);
}

void branche_creer_auto(ii* sortie, const ii* connecteur, const ii* diagramme)
{
    bd_base* base = cn::base();
    ii d[2]{};
    cn::directions_lire(base, connecteur, &d[0], &d[1]);
    if (ii_est_nul(&d[0]) || ii_est_nul(&d[1])) return;
    for (const ii& x : d)
        if (cpt::est_nul(base, &x, cn::a("direction", "extremite"))) direction_defauts(base, &x);
    std::vector<std::pair<ii, rect>> symboles[2];
    for (int i = 0; i < 2; ++i) {
        ii choix{}, table{};
        if (cn::lien(base, &d[i], cn::a("direction", "le_choix"), &choix)) {
            auto lire = [&] {
                for (const ii& s : cn::membres(base, &choix, cn::a("choix", "les_rg_choix"))) {
                    ii dd{};
                    rect r{};
                    if (cn::diagramme_de(base, &s, &dd) && cn::meme(dd, *diagramme) && boite_rectangle_lire(base, &s, &r))
                        symboles[i].emplace_back(s, r);
                }
            };
            lire();
            if (symboles[i].empty()) {
                choix_symbole_placer(base, &choix, diagramme);
                lire();
            }
        } else if (cn::lien(base, &d[i], cn::a("direction", "le_table"), &table)) {
            ii boite{};
            cn::boite_trouver(base, &table, diagramme, nullptr, &boite, true);
            for (const ii& s : cn::membres(base, &table, cn::a("table", "les_rg_table"))) {
                ii dd{};
                rect r{};
                if (cn::diagramme_de(base, &s, &dd) && cn::meme(dd, *diagramme) && boite_rectangle_lire(base, &s, &r))
                    symboles[i].emplace_back(s, r);
            }
        }
        if (symboles[i].empty()) return;
    }
    double meilleur = -1;
    size_t a = 0, b = 0;
    for (size_t i = 0; i < symboles[0].size(); ++i)
        for (size_t j = 0; j < symboles[1].size(); ++j) {
            const point p = cn::centre(symboles[0][i].second), q = cn::centre(symboles[1][j].second);
            const double dx = double(p.x) - q.x, dy = double(p.y) - q.y, d2 = dx * dx + dy * dy;
            if (meilleur < 0 || d2 < meilleur) meilleur = d2, a = i, b = j;
        }
    ii representation{}, branche{}, g{};
    dg::lire_lien(base, diagramme, cn::a("diagramme", "le_repres_velq"), &representation);
    branche_creer(base, &symboles[0][a].first, &symboles[1][b].first, &representation, diagramme, nullptr, 0, 0, &branche, &g,
                  connecteur);
    if (cn::vrai(base, &d[0], cn::a("direction", "est_non_cle"))) cpt::ecrire_entier(base, &g, ag("est_pointille"), 1);
    ii g1{}, g2{};
    cn::graphique(base, &symboles[0][a].first, &g1);
    cn::graphique(base, &symboles[1][b].first, &g2);
    if (cn::vrai(base, &g1, ag("est_cache")) || cn::vrai(base, &g2, ag("est_cache"))) {
        defauts(base, &branche);
        graphiques_ombrer(base, &branche, true, nullptr);
    }
    if (sortie) *sortie = branche;
}

int branche_extremite_placer(bd_base* base, const ii* branche, int fin, const rect& r)
{
    std::vector<point> pts = cn::points(base, branche, ab("les_points"));
    if (pts.size() < 2) return 0;
    point& p = fin ? pts.back() : pts.front();
    const point c = cn::centre(r);
    if (p == c) return 0;
    p = c;
    cn::points_poser(base, branche, ab("les_points"), pts);
    return 1;
}

void branche_redresser(bd_base* base, const ii* branche)
{
    std::vector<point> pts = cn::points(base, branche, ab("les_points"));
    const uint32_t style = cn::entier(base, branche, ab("categorie"));
    ii s1{}, s2{};
    cn::lien(base, branche, ab("le_choix_b1"), &s1);
    cn::lien(base, branche, ab("le_choix_b2"), &s2);
    const bool boucle_ = cn::meme(s1, s2);
    const size_t garder = boucle_ ? (style == 1 ? 5 : 4) : (style == 1 ? 3 : 2);
    if (pts.size() <= garder) return;
    /* The surplus goes from the second point on (the third for a loop): the ends stay. */
    const size_t debut = boucle_ ? 2 : 1;
    pts.erase(pts.begin() + long(debut), pts.begin() + long(debut + pts.size() - garder));
    dg::transaction(base, nullptr, [&] { cn::points_poser(base, branche, ab("les_points"), pts); });
}

int zoq_obj_rg_connecteur(const ii* occ, intptr_t* message)
{
    bd_base* base = cn::base();
    switch (message[0]) {
    case 1:
        cpt::trig_enregistrer(0xA081, &trig_defauts, {"rg_connecteur"});
        cpt::trig_enregistrer(0xA082, &trig_detruite, {"rg_connecteur"});
        cpt::trig_enregistrer(0x5088, &trig_rattacher, {}, {"rg_connecteur.le_choix_b1", "rg_connecteur.le_choix_b2"});
        cpt::trig_enregistrer(0x5288, &trig_points, {}, {"rg_connecteur.les_points", "rg_connecteur.categorie"});
        cpt::trig_enregistrer(0x5288, &trig_symbole, {}, {"rep_graphique.surf"});
        cpt::trig_enregistrer(0x5008, &trig_repeindre, {},
                              {"rg_connecteur.les_points", "rg_connecteur.categorie", "rep_graphique.surf"});
        connecteurs_triggers_boites();
        libelle_placement_installer(&libelle_placer);
        return 1;
    case 2:
    case 32:
        return 1;
    case 9:
    case 10: {
        ii c{};
        if (occ && cn::lien(base, occ, ab("le_connecteur"), &c)) zoq_obj_connecteur(&c, message);
        return 1;
    }
    case 13: {
        ii c{};
        if (occ && cn::lien(base, occ, ab("le_connecteur"), &c)) zoq_obj_connecteur(&c, message);
        return 1;
    }
    case MSG_INVALIDER: {
        auto* m = reinterpret_cast<msg_invalider*>(message);
        if (m->r)
            *m->r = rect{borne32(int64_t(m->r->x1) - 500), borne32(int64_t(m->r->y1) - 500),
                         borne32(int64_t(m->r->x2) + 500), borne32(int64_t(m->r->y2) + 500)};
        return 1;
    }
    case MSG_REDRESSER:
        if (occ) branche_redresser(base, occ);
        return 1;
    case MSG_AJUSTER:
    case 100:
        if (occ) branche_connecteur_dessiner(occ, nullptr, 63);
        return 1;
    case 22:
        if (occ) branche_connecteur_dessiner(occ, nullptr, 95);
        return 1;
    case MSG_CACHER:
        if (occ) graphiques_ombrer(base, occ, true, nullptr);
        return 1;
    case 106: {
        auto* m = reinterpret_cast<msg_ajuster*>(message);
        if (occ) graphiques_ombrer(base, occ, false, m->fen);
        return 1;
    }
    case MSG_DETRUIRE: {
        ii c{};
        if (!occ || !cn::lien(base, occ, ab("le_connecteur"), &c)) return 1;
        if (cn::membres(base, &c, cn::a("connecteur", "les_rg_connecteur")).size() > 1) return 1;
        for (const ii& d : cn::membres(base, &c, cn::a("connecteur", "les_direction")))
            if (cn::existe(base, &d)) bdut_detruire(base, &d);
        if (cn::existe(base, &c)) bdut_detruire(base, &c);
        return 0;
    }
    case 102: {
        auto* m = reinterpret_cast<msg_ajuster*>(message);
        if (!occ) return 1;
        branche_contexte c{};
        branche_contexte_lire(base, occ, &c);
        for (int i = BC_G_BOITE_1; i <= BC_G_BOITE_2; ++i) {
            const ii& g = c.id[i];
            if (ii_est_nul(&g) || (m->fen && !objet_est_affiche(base, &g, m->fen))) continue;
            cpt::ecrire_entier(base, &g, ag("est_select"), 1);
            cpt::ecrire_entier(base, &g, ag("est_cache"), 0);
        }
        return 1;
    }
    case MSG_POIGNEE:
        if (occ) poignee_glisser(base, occ, reinterpret_cast<msg_test_poignee*>(message));
        return 1;
    default: {
        if (!occ) return 0;
        const uint32_t style = cn::entier(base, occ, ab("categorie"));
        const int r = ligne_msg_proc(occ, ab("les_points"), genre_ligne(style), message);
        if (message[0] == MSG_DESSIN) branche_bouts_dessiner(occ, message);
        return r;
    }
    }
}

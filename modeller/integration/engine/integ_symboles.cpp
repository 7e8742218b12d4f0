/*
** modeller/integration/engine/integ_symboles.cpp  --  the symbols of what an integration creates
**
** A table created from the source appears on the destination's first
** diagram where it stood in the source: its symbol's graphic occurrence
** (position, size, colours) is copied there, a new box is made for the
** destination table, and the two boxes are linked by derivation as the
** tables are.  Only a diagram that existed before the run, and whose
** "add symbols" option is not switched off, receives symbols: a schema
** without diagram stays without one.
**
** A choice created from the source gets its symbol and its line to its
** table's box there too; a connector created from the source gets its
** line once the final pass has made every symbol it ends on.  Each end is
** attached to the destination's symbol of the end's table (or choice), the
** end points move to those symbols' centres, and a right-angled line is
** squared again, since the destination's boxes need not stand where the
** source's did.
**
** Interface (integ_int.h):  symboles_copier
** Calls:  repository/api (occurrences and values), modeller/behaviour (guarded writes),
**         modeller/diagram/graphics (points), modeller/relational/connectors (symbols and lines)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>

namespace itg {

namespace {

cpt::ref_comp REP_GRAPHIQUE{"rep_graphique"}, RG_TABLE{"rg_table"}, CHOIX{"choix"}, RG_CHOIX{"rg_choix"},
    RG_LIGN_CHOIX{"rg_lign_choix"}, CONNECTEUR{"connecteur"}, RG_CONNECTEUR{"rg_connecteur"};
/* The choices' row of the concept table. */
constexpr uint32_t LIGNE_CHOIX = 28;

/* Alive in the destination: deleted occurrences stay known until the commit. */
bool vivant(db_objet o)
{
    if (!o) return false;
    ii x = occ(o);
    return bd_pii_existe(E().base_d, &x) && bd_log_get_statut(E().base_d, &x) != BD_STATUT_DETRUIT;
}

const meta_attr* a_rg(const char* nom) { return attr_si(RG_TABLE(), nom); }
const meta_attr* a_graphique(const char* nom) { return attr_si(REP_GRAPHIQUE(), nom); }

/* The plain values of a graphic occurrence (its rectangle, colours and
** marks) copied onto a new one: links, keys and the number are not. */
void valeurs_graphiques_copier(const ii& gs, const ii& gd)
{
    etat& e = E();
    const meta_comp* c = REP_GRAPHIQUE();
    for (const meta_attr* a : c->ppmattr) {
        if (!a || est_lien(a) || a == c->pmcle || a->pmconn_cle || a->pmcoll_dir_type || a->pmcomposante) continue;
        /* What the box looks like and where it is; its role and number are the new box's own. */
        bool montre = !std::strncmp(a->nom, "coul", 4) || !std::strcmp(a->nom, "surf") ||
                      !std::strcmp(a->nom, "est_cache") || !std::strcmp(a->nom, "est_evidence") ||
                      !std::strcmp(a->nom, "est_pointille") || !std::strcmp(a->nom, "type_role");
        if (!montre) continue;
        valeur v(e.base_s, gs, a);
        if (v.nul()) continue;
        bd_valeur w = v.v;
        v.v.type = nullptr;
        cpt::ecrire(e.base_d, &gd, a, &w);
    }
}

/* Writes the derivation link between two boxes, from side A's to side B's. */
void boites_lier(const ii& rs, const ii& rd)
{
    etat& e = E();
    const ii& ra = a_est_source() ? rs : rd;
    const ii& rb = a_est_source() ? rd : rs;
    if (!f(INTEG_F_ARBRES)) {
        if (const meta_attr* su = a_rg("le_rg_table_su")) cpt::ecrire_lien(e.base_a, &ra, su, &rb);
        return;
    }
    const meta_attr* ts = a_rg("ts_super");
    if (!ts || !ts->pmtype) return;
    uint64_t t = bd_get_ts(e.base_b, &rb);
    bd_valeur v{};
    v.type = ts->pmtype;
    std::memcpy(bd_val(&v), &t, std::min<size_t>(sizeof t, v.type->longueur));
    bdut_modifier(e.base_a, &ra, ts, &v);
}

/* A destination box already derived from (or the source of) a source box. */
bool boite_derivee(const ii& rs, const ii& rd)
{
    etat& e = E();
    if (!f(INTEG_F_ARBRES)) {
        const meta_attr* su = a_rg("le_rg_table_su");
        return su && (suivre(e.base_d, rd, su).objet == rs.objet || suivre(e.base_s, rs, su).objet == rd.objet);
    }
    const meta_attr* ts = a_rg("ts_super");
    auto ts_de = [&](bd_base* base, const ii& o) {
        valeur x(base, o, ts);
        uint64_t t = 0;
        if (!x.nul()) std::memcpy(&t, bd_val(&x.v), std::min<size_t>(sizeof t, x.v.type->longueur));
        return t;
    };
    const ii& ra = a_est_source() ? rs : rd;
    const ii& rb = a_est_source() ? rd : rs;
    return ts && ts_de(e.base_a, ra) == bd_get_ts(e.base_b, &rb);
}

void table_symboles_copier(db_objet source, db_objet destination)
{
    etat& e = E();
    const meta_attr* boites = attr_si(m().table, "les_rg_table");
    const meta_attr* no = a_rg("no_duplicata");
    std::vector<ii> bs = membres(e.base_s, occ(source), boites), bd = membres(e.base_d, occ(destination), boites);
    if (bs.empty()) return;
    /* The source's first box: the one with the smallest duplicate number. */
    ii rs = *std::min_element(bs.begin(), bs.end(), [&](const ii& x, const ii& y) {
        return entier(e.base_s, x, no) < entier(e.base_s, y, no);
    });
    for (const ii& rd : bd)
        if ((bs.size() == 1 && bd.size() == 1) || boite_derivee(rs, rd)) return;
    ii gs = suivre(e.base_s, rs, a_rg("le_rep_graphique"));
    if (ii_est_nul(&gs)) return;
    ii gd{}, rd{};
    bdut_add(e.base_d, &gd, REP_GRAPHIQUE());
    valeurs_graphiques_copier(gs, gd);
    lier(e.base_d, gd, a_graphique("le_repres_velq"), e.schema_d);
    lier(e.base_d, gd, a_graphique("le_diagramme"), e.diagramme_d);
    bdut_add(e.base_d, &rd, RG_TABLE());
    lier(e.base_d, rd, a_rg("le_repres_velq"), e.schema_d);
    lier(e.base_d, rd, a_rg("le_table"), occ(destination));
    lier(e.base_d, rd, a_rg("le_rep_graphique"), gd);
    boites_lier(rs, rd);
}

/* The destination's symbol of a table on the destination diagram: the one derived from
** the source's box when there is one, else the first by duplicate number. */
ii boite_destination(const ii& boite_s, db_objet table_d)
{
    etat& e = E();
    const meta_attr* no = a_rg("no_duplicata");
    ii choisie{};
    uint32_t plus_petit = 0;
    for (const ii& rd : membres(e.base_d, occ(table_d), attr_si(m().table, "les_rg_table"))) {
        ii gd = suivre(e.base_d, rd, a_rg("le_rep_graphique"));
        if (ii_est_nul(&gd) || suivre(e.base_d, gd, a_graphique("le_diagramme")).objet != e.diagramme_d.objet) continue;
        if (!ii_est_nul(&boite_s) && boite_derivee(boite_s, rd)) return rd;
        const uint32_t n = entier(e.base_d, rd, no);
        if (ii_est_nul(&choisie) || n < plus_petit) choisie = rd, plus_petit = n;
    }
    return choisie;
}

/* The destination symbol of a choice on the destination diagram (null when none). */
ii choix_symbole_destination(db_objet choix_d)
{
    etat& e = E();
    for (const ii& sd : membres(e.base_d, occ(choix_d), attr_si(CHOIX(), "les_rg_choix"))) {
        ii gd = suivre(e.base_d, sd, attr_si(RG_CHOIX(), "le_rep_graphique"));
        if (!ii_est_nul(&gd) && suivre(e.base_d, gd, a_graphique("le_diagramme")).objet == e.diagramme_d.objet) return sd;
    }
    return ii{};
}

std::vector<point> points_de(bd_base* base, const ii& o, const meta_attr* a)
{
    std::vector<point> v;
    int32_t nb = 0;
    hmem h = points_lire(base, &o, a, &nb);
    if (!h) return v;
    const auto* p = static_cast<const point*>(mm_ptr(qor_ctx(), h));
    if (nb > 0) v.assign(p, p + nb);
    mm_decr_refc(qor_ctx(), h);
    return v;
}

void points_poser(bd_base* base, const ii& o, const meta_attr* a, const std::vector<point>& pts)
{
    bd_valeur v{};
    v.type = a->pmtype;
    hmem h = points_creer(pts.data(), int32_t(pts.size()));
    std::memcpy(bd_val(&v), &h, sizeof h);
    bdut_modifier(base, &o, a, &v);
}

point centre_de(const rect& r)
{
    return point{int32_t((int64_t(r.x1) + r.x2) / 2), int32_t((int64_t(r.y1) + r.y2) / 2)};
}

/* The source symbol's look (colours, marks) copied onto the new one's graphic occurrence;
** `avec_place` also its rectangle (a line's follows from its points). */
void apparence_copier(const ii& symbole_s, const meta_attr* lien_s, const ii& symbole_d, const meta_attr* lien_d,
                      bool avec_place)
{
    etat& e = E();
    ii gs = suivre(e.base_s, symbole_s, lien_s), gd = suivre(e.base_d, symbole_d, lien_d);
    if (ii_est_nul(&gs) || ii_est_nul(&gd)) return;
    const meta_attr* surf = a_graphique("surf");
    valeur r(e.base_d, gd, surf);
    valeurs_graphiques_copier(gs, gd);
    if (avec_place || r.nul()) return;
    bd_valeur w = r.v;
    r.v.type = nullptr;
    cpt::ecrire(e.base_d, &gd, surf, &w);
}

/* A choice created from the source: its symbol where the source's stood and its line to its
** table's box, the line's end on that box's centre. */
ii choix_symboles_copier(db_objet source, db_objet destination)
{
    etat& e = E();
    const meta_comp *cc = CHOIX(), *rc = RG_CHOIX(), *lc = RG_LIGN_CHOIX();
    if (!cc || !rc || !lc) return ii{};
    ii deja = choix_symbole_destination(destination);
    if (!ii_est_nul(&deja)) return deja;
    std::vector<ii> ss = membres(e.base_s, occ(source), attr_si(cc, "les_rg_choix"));
    if (ss.empty()) return ii{};
    const ii& ss0 = ss.front();
    rect r{};
    if (!boite_rectangle_lire(e.base_s, &ss0, &r)) return ii{};
    const point c = centre_de(r);
    ii sd{}, choix_d = occ(destination);
    choix_symbole_creer(e.base_d, &choix_d, entier(e.base_d, choix_d, attr_si(cc, "est_spec")) != 0, &e.schema_d,
                        &e.diagramme_d, &c, &sd);
    apparence_copier(ss0, attr_si(rc, "le_rep_graphique"), sd, attr_si(rc, "le_rep_graphique"), true);

    ii ls = suivre(e.base_s, ss0, attr_si(rc, "le_rg_lign_choix"));
    if (ii_est_nul(&ls)) return sd;
    /* The line goes to the box of the destination's table, the counterpart of the source line's. */
    ii boite_s = suivre(e.base_s, ls, attr_si(lc, "le_rg_table"));
    ii table_s = ii_est_nul(&boite_s) ? ii{} : suivre(e.base_s, boite_s, a_rg("le_table"));
    db_objet table_d = ii_est_nul(&table_s) ? db_objet{} : correspondant_get(INTEG_TABLE, table_s.objet);
    if (!table_d) table_d = suivre(e.base_d, occ(destination), attr_si(cc, "le_table")).objet;
    ii boite_d = table_d ? boite_destination(boite_s, table_d) : ii{};
    rect rb{};
    std::vector<point> pts = points_de(e.base_s, ls, attr_si(lc, "les_points"));
    if (ii_est_nul(&boite_d) || !boite_rectangle_lire(e.base_d, &boite_d, &rb) || pts.size() < 2) return sd;
    pts.back() = centre_de(rb);
    ii ld{};
    ligne_choix_creer(e.base_d, &ld, &sd, &boite_d, pts.data(), int32_t(pts.size()), entier(e.base_s, ls, attr_si(lc, "categorie")));
    apparence_copier(ls, attr_si(lc, "le_rep_graphique"), ld, attr_si(lc, "le_rep_graphique"), false);
    return sd;
}

/* The destination symbol a source connector line's end is attached to: the box of the
** counterpart of its table, or the symbol of the counterpart of its choice (copied first). */
ii extremite_destination(const ii& symbole_s)
{
    etat& e = E();
    const meta_comp* genre = ii_to_pmcomp(e.base_s, symbole_s.objet);
    if (genre == RG_TABLE()) {
        ii table_s = suivre(e.base_s, symbole_s, a_rg("le_table"));
        db_objet table_d = ii_est_nul(&table_s) ? db_objet{} : correspondant_get(INTEG_TABLE, table_s.objet);
        return table_d && vivant(table_d) ? boite_destination(symbole_s, table_d) : ii{};
    }
    if (genre == RG_CHOIX()) {
        ii choix_s = suivre(e.base_s, symbole_s, attr_si(genre, "le_choix"));
        db_objet choix_d = ii_est_nul(&choix_s) ? db_objet{} : correspondant_get(LIGNE_CHOIX, choix_s.objet);
        return choix_d && vivant(choix_d) ? choix_symboles_copier(choix_s.objet, choix_d) : ii{};
    }
    return ii{};
}

void connecteur_symboles_copier(db_objet source, db_objet destination)
{
    etat& e = E();
    const meta_comp* bc = RG_CONNECTEUR();
    const meta_attr *lignes = attr_si(CONNECTEUR(), "les_rg_connecteur"),
                    *rep = attr_si(bc, "le_rep_graphique"), *les_points = attr_si(bc, "les_points");
    if (!bc || !lignes || !les_points) return;
    for (const ii& ld : membres(e.base_d, occ(destination), lignes)) {
        ii gd = suivre(e.base_d, ld, rep);
        if (!ii_est_nul(&gd) && suivre(e.base_d, gd, a_graphique("le_diagramme")).objet == e.diagramme_d.objet) return;
    }
    std::vector<ii> ls = membres(e.base_s, occ(source), lignes);
    if (ls.empty()) return;
    const ii& l = ls.front();
    ii bouts[2]{};
    rect r[2]{};
    for (int i = 0; i < 2; ++i) {
        ii symbole_s = suivre(e.base_s, l, attr_si(bc, i ? "le_choix_b2" : "le_choix_b1"));
        if (ii_est_nul(&symbole_s)) return;
        bouts[i] = extremite_destination(symbole_s);
        if (ii_est_nul(&bouts[i]) || !boite_rectangle_lire(e.base_d, &bouts[i], &r[i])) return;
    }
    std::vector<point> pts = points_de(e.base_s, l, les_points);
    if (pts.size() < 2) pts.resize(2);
    pts.front() = centre_de(r[0]);
    pts.back() = centre_de(r[1]);
    const uint32_t categorie = entier(e.base_s, l, attr_si(bc, "categorie"));
    if (categorie == 1 && pts.size() < size_t(POINTS_MAX)) {
        /* Squared again around the ends' new places; room for the one point it may add. */
        pts.push_back(pts.back());
        const point marge{100, 100};
        const int32_t nb = points_inserer(pts.data(), int32_t(pts.size()) - 1, &marge, LIGNE_DROITE);
        pts.resize(size_t(std::max<int32_t>(2, nb)));
    }
    ii ld{}, gd{}, connecteur_d = occ(destination);
    branche_creer(e.base_d, &bouts[0], &bouts[1], &e.schema_d, &e.diagramme_d, pts.data(), int32_t(pts.size()), categorie,
                  &ld, &gd, &connecteur_d);
    apparence_copier(l, rep, ld, rep, false);
    if (points_de(e.base_d, ld, les_points).size() < 2) points_poser(e.base_d, ld, les_points, pts);
}

}  // namespace

void symboles_copier(uint32_t l, db_objet source, db_objet destination)
{
    etat& e = E();
    if (ii_est_nul(&e.diagramme_d) || !source || !destination || !REP_GRAPHIQUE() || !RG_TABLE()) return;
    if (l == INTEG_TABLE) table_symboles_copier(source, destination);
    else if (l == LIGNE_CHOIX) choix_symboles_copier(source, destination);
    else if (l == INTEG_CONNECTEUR) connecteur_symboles_copier(source, destination);
}

}  // namespace itg

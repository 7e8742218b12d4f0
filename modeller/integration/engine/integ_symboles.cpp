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
** Interface (integ_int.h):  symboles_copier
** Calls:  repository/api (occurrences and values), modeller/behaviour (guarded writes)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"

#include <algorithm>
#include <cstring>

namespace itg {

namespace {

cpt::ref_comp REP_GRAPHIQUE{"rep_graphique"}, RG_TABLE{"rg_table"};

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
                      !std::strcmp(a->nom, "est_pointille");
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

}  // namespace

void symboles_copier(uint32_t l, db_objet source, db_objet destination)
{
    etat& e = E();
    if (ii_est_nul(&e.diagramme_d) || !source || !destination || !REP_GRAPHIQUE() || !RG_TABLE()) return;
    if (l == INTEG_TABLE) table_symboles_copier(source, destination);
}

}  // namespace itg

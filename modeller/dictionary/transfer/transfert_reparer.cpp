/*
** modeller/dictionary/transfer/transfert_reparer.cpp  --  the repair after an import
**
** Nothing in a data file keeps its links consistent with the relational
** rules: a key member may point into another table, a connector may lose a
** direction.  Before the import's transaction ends, each rule is checked
** over the schema that received the occurrences and what breaks it is
** unlinked or deleted, under a heading of the Transfer Log that says why;
** then the derivations are repaired, copied columns take their source's
** definition again and the transaction ends.  A direction taken out of its
** connector is left so that its own defaults, as the transaction ends, make
** it whole again (an opposite that names it back, a connector): one left
** naming another pair's direction would have the transaction refused, and
** the whole file with it.  Each check walks the schema's tables once: a
** schema of a few hundred tables takes a few thousand reads.
**
** Interface (transfert.h):  transfert_import_reparer, liens_combinaison_reparer
** Calls:  repository (enumerations, reads, writes, transactions), modeller/tools/derivation,
**         modeller/tools/structures (structures_import_convertir)
*/
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/dictionary/transfer/transfert_int.h"

#include "modeller/shell/messages.h"
#include "modeller/tools/derivation/derivation.h"
#include "modeller/tools/structures/structures.h"
#include "platform/base/es.h"

#include <cstring>
#include <utility>

using namespace trf;

namespace {

bool nul(const ii& o) { return ii_est_nul(&o) != 0; }

/* Headings of list 21410. */
enum : uint32_t {
    R_LIGNE = 0, R_CC_TABLE = 1, R_CC_DIRECTION = 2, R_CC_REDIRECTION = 3, R_CD_TABLE = 4, R_ACTION = 5,
    R_DIR_CHOIX = 6, R_COMB_DIR = 7, R_COMB_CHOIX = 8, R_COMB_FN = 9, R_COMB_CATEGORIE = 10,
    R_CONN_SANS_DIR = 11, R_CONN_TROP = 12, R_CONN_EXTREMITES = 13, R_CONN_SYMBOLES = 14, R_FUSION = 15,
    R_FUSION_LIGNE = 16,
};

struct reparation {
    bd_base* base;
    es_flux* journal;
    bool rapporte = false;

    const meta_attr* attr(const char* comp, const char* nom) const
    {
        const meta_comp* c = bd_pmcomp_from_nom_tf(ctx(), comp, BD_FILTRE_TOUS);
        return c ? bd_pmattr_from_nom_tf(ctx(), c, nom, BD_FILTRE_TOUS) : nullptr;
    }
    std::vector<ii> membres(const ii& o, const char* comp, const char* lien) const
    {
        std::vector<ii> v;
        const meta_attr* a = attr(comp, lien);
        if (!a || ii_est_nul(&o)) return v;
        ii x{};
        ii_enum e;
        ii_enum_debut(base, &e, 0, &o, a, &x);
        while (ii_enum_suivant(&e)) v.push_back(x);
        ii_enum_fin(&e);
        return v;
    }
    ii suivre(const ii& o, const char* comp, const char* lien) const
    {
        ii x{};
        const meta_attr* a = attr(comp, lien);
        if (a && !ii_est_nul(&o)) bdut_join(base, &o, a, &x);
        return x;
    }
    int64_t entier(const ii& o, const char* comp, const char* nom) const
    {
        const meta_attr* a = attr(comp, nom);
        if (!a) return -1;
        bd_valeur v{};
        bdut_consulter(base, &o, a, &v);
        int64_t n = -1;
        if (!(v.flags & BD_VAL_NUL) && v.type) {
            uint32_t x = 0;
            std::memcpy(&x, bd_val(&v), std::min<size_t>(sizeof x, v.type->longueur));
            if (v.type->longueur == 2) x &= 0xFFFF;
            n = x;
        }
        bd_mem_incr_decr(ctx(), &v, 0);
        return n;
    }
    void lier(const ii& o, const char* comp, const char* lien, const ii& cible) const
    {
        const meta_attr* a = attr(comp, lien);
        if (!a) return;
        bd_valeur v = bd_valeur_lien(a, ii_est_nul(&cible) ? nullptr : &cible);
        bdut_modifier(base, &o, a, &v);
    }
    void delier(const ii& o, const char* comp, const char* lien) const { lier(o, comp, lien, ii{}); }
    static bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }
    static bool differe(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet != b.objet; }
    /* Both absent, or the same occurrence. */
    static bool pareil(const ii& a, const ii& b)
    {
        return ii_est_nul(&a) || ii_est_nul(&b) ? ii_est_nul(&a) == ii_est_nul(&b) : a.objet == b.objet;
    }
    uint32_t numero_comp(const char* nom) const
    {
        const meta_comp* c = bd_pmcomp_from_nom_tf(ctx(), nom, BD_FILTRE_TOUS);
        return c ? c->numero : 0;
    }

    std::string nom(const ii& o, size_t max = TRANSFERT_TEXTE_MAX) const
    {
        char t[TRANSFERT_TEXTE_MAX + 1] = "";
        bdut_pmcoll_to_str(base, &o, nullptr, t, std::min(sizeof t, max + 1));
        return t;
    }
    /* One reported occurrence, its check's heading first. */
    void noter(bool* titre, uint32_t entete, const ii& o)
    {
        rapporte = true;
        if (!journal) return;
        if (!*titre) {
            *titre = true;
            es_ecrire_fmt(ctx(), journal, "$n");
            es_ecrire_fmt(ctx(), journal, liste_texte(LISTE_REPARATION, entete).c_str());
        }
        es_ecrire_fmt(ctx(), journal, liste_texte(LISTE_REPARATION, R_LIGNE).c_str(), nom(o).c_str());
    }
};

void combinaisons_categories(reparation& r, const std::vector<ii>& tables)
{
    bool titre = false;
    for (const ii& t : tables)
        for (const ii& b : r.membres(t, "table", "les_combinaison")) {
            const int64_t cat = r.entier(b, "combinaison", "categorie");
            const bool dir = !nul(r.suivre(b, "combinaison", "le_direction"));
            const bool col = !nul(r.suivre(b, "combinaison", "le_colonne"));
            const bool choix = !nul(r.suivre(b, "combinaison", "le_choix"));
            const bool liens_dir = !r.membres(b, "combinaison", "les_comb_dir").empty();
            bool faux = false;
            switch (cat) {
            case 0:
            case 3: faux = dir || col || choix; break;
            case 1:
            case 6:
            case 7:
                faux = liens_dir || !dir || col || choix;
                if (!faux && cat != 6) {
                    ii d = r.suivre(b, "combinaison", "le_direction");
                    faux = r.entier(d, "direction", "est_enfant") <= 0;
                }
                break;
            case 4: faux = liens_dir || !choix || col || dir; break;
            case 5: faux = liens_dir || !col || dir || choix; break;
            default: break;
            }
            if (!faux) continue;
            r.noter(&titre, R_COMB_CATEGORIE, b);
            occurrence_detruire(r.base, &b);
        }
}

/* The nine checks of links that leave their table, in their order.  Each
** goes over every table before the next begins: a heading is written once,
** so what a check finds must all come under it. */
void tables_verifier(reparation& r, const std::vector<ii>& tables)
{
    auto table_de = [&](const ii& o, const char* comp) { return r.suivre(o, comp, "le_table"); };
    /* A deletion may take others of the same walk with it. */
    auto existe = [&](const ii& o) { return bd_pii_existe(r.base, &o) != 0; };
    bool titre = false;
    for (const ii& t : tables)
        for (const ii& c : r.membres(t, "table", "les_colonne"))
            for (const ii& l : r.membres(c, "colonne", "les_comb_coln")) {
                if (!existe(l)) continue;
                ii b = r.suivre(l, "comb_coln", "le_combinaison");
                if (r.entier(b, "combinaison", "categorie") != 5 && reparation::differe(table_de(b, "combinaison"), t)) {
                    r.noter(&titre, R_CC_TABLE, l);
                    occurrence_detruire(r.base, &l);
                }
            }
    titre = false;
    for (const ii& t : tables)
        for (const ii& d : r.membres(t, "table", "les_direction"))
            for (const ii& k : r.membres(d, "direction", "les_comb_dir")) {
                if (!existe(k)) continue;
                ii b = r.suivre(k, "comb_dir", "le_combinaison");
                if (reparation::differe(table_de(b, "combinaison"), t)) {
                    r.noter(&titre, R_CD_TABLE, k);
                    occurrence_detruire(r.base, &k);
                }
            }
    titre = false;
    for (const ii& t : tables)
        for (const ii& c : r.membres(t, "table", "les_colonne"))
            for (const ii& a : r.membres(c, "colonne", "les_action_col")) {
                if (!existe(a)) continue;
                ii action = r.suivre(a, "action_col", "le_action");
                if (reparation::differe(table_de(action, "action"), t)) {
                    r.noter(&titre, R_ACTION, a);
                    occurrence_detruire(r.base, &a);
                }
            }
    titre = false;
    for (const ii& t : tables)
        for (const ii& d : r.membres(t, "table", "les_direction")) {
            ii choix = r.suivre(d, "direction", "le_choix");
            if (reparation::differe(table_de(choix, "choix"), t)) {
                r.noter(&titre, R_DIR_CHOIX, d);
                r.delier(d, "direction", "le_choix");
            }
        }
    titre = false;
    for (const ii& t : tables)
        for (const ii& b : r.membres(t, "table", "les_combinaison")) {
            if (!existe(b)) continue;
            ii d = r.suivre(b, "combinaison", "le_direction");
            if (reparation::differe(table_de(d, "direction"), t)) {
                r.noter(&titre, R_COMB_DIR, b);
                occurrence_detruire(r.base, &b);
            }
        }
    titre = false;
    for (const ii& t : tables)
        for (const ii& b : r.membres(t, "table", "les_combinaison")) {
            ii choix = r.suivre(b, "combinaison", "le_choix");
            if (reparation::differe(table_de(choix, "choix"), t)) {
                r.noter(&titre, R_COMB_CHOIX, b);
                r.delier(b, "combinaison", "le_choix");
            }
        }
    titre = false;
    for (const ii& t : tables)
        for (const ii& b : r.membres(t, "table", "les_combinaison")) {
            if (!existe(b) || r.entier(b, "combinaison", "categorie") != 5) continue;
            ii col = r.suivre(b, "combinaison", "le_colonne");
            if (reparation::differe(table_de(col, "colonne"), t)) {
                r.noter(&titre, R_COMB_FN, b);
                occurrence_detruire(r.base, &b);
            }
        }
    titre = false;
    for (const ii& t : tables)
        for (const ii& c : r.membres(t, "table", "les_colonne"))
            for (const ii& l : r.membres(c, "colonne", "les_comb_coln")) {
                if (!existe(l)) continue;
                ii b = r.suivre(l, "comb_coln", "le_combinaison");
                if (r.entier(b, "combinaison", "categorie") != 5) continue;
                ii colb = r.suivre(b, "combinaison", "le_colonne");
                ii dir = r.suivre(l, "comb_coln", "le_direction_dv");
                if (ii_est_nul(&dir) && reparation::differe(table_de(colb, "colonne"), t)) {
                    r.noter(&titre, R_CC_DIRECTION, l);
                    occurrence_detruire(r.base, &l);
                }
            }
    titre = false;
    for (const ii& t : tables)
        for (const ii& c : r.membres(t, "table", "les_colonne"))
            for (const ii& l : r.membres(c, "colonne", "les_comb_coln")) {
                ii red = r.suivre(l, "comb_coln", "le_colonne_red");
                if (reparation::differe(table_de(red, "colonne"), t)) {
                    r.noter(&titre, R_CC_REDIRECTION, l);
                    r.delier(l, "comb_coln", "le_colonne_red");
                }
            }
}

/* A direction and its source name each other.  One whose source does not
** name it back (or is in `prises`, kept by another pair) takes instead the
** direction that names it, of which the engine allows one, or none: the
** direction's defaults then give it an opposite and a connector of its own
** as the transaction ends.  Left with a source that leads elsewhere, it
** would break that pair and the whole import with it.  true when changed. */
bool source_reprendre(reparation& r, const ii& d, std::initializer_list<ii> prises)
{
    auto prise = [&](const ii& x) {
        for (const ii& p : prises)
            if (reparation::meme(p, x)) return true;
        return reparation::meme(x, d);
    };
    const ii source = r.suivre(d, "direction", "le_direction_src");
    if (!nul(source) && !prise(source) && reparation::meme(r.suivre(source, "direction", "le_direction_src"), d))
        return false;
    ii autre = r.suivre(d, "direction", "le_direction_dst");
    if (prise(autre)) autre = ii{};
    if (reparation::pareil(source, autre)) return false;
    r.lier(d, "direction", "le_direction_src", autre);
    return true;
}

void extremite_effacer(const reparation& r, const ii& d)
{
    if (const meta_attr* a = r.attr("direction", "extremite")) {
        bd_valeur v{BD_VAL_NUL, a->pmtype, {}};
        bdut_modifier(r.base, &d, a, &v);
    }
}

/* A direction of a connector whose source is not the connector's other
** direction: it takes the direction that names it, or none, and then its
** extremity is cleared so that its defaults, as the transaction ends, give
** it an opposite.  false when its source was the other already. */
bool apparier(reparation& r, const ii& d, const ii& autre)
{
    if (reparation::meme(r.suivre(d, "direction", "le_direction_src"), autre)) return false;
    r.delier(d, "direction", "le_direction_src");
    source_reprendre(r, d, {});
    if (nul(r.suivre(d, "direction", "le_direction_src"))) extremite_effacer(r, d);
    return true;
}

void connecteurs_verifier(reparation& r, const ii& schema)
{
    bool t11 = false, t12 = false, t13 = false;
    for (const ii& c : r.membres(schema, "repres_velq", "les_connecteur")) {
        std::vector<ii> dirs = r.membres(c, "connecteur", "les_direction");
        if (dirs.empty()) {
            r.noter(&t11, R_CONN_SANS_DIR, c);
            occurrence_detruire(r.base, &c);
            continue;
        }
        if (dirs.size() > 2) {
            /* The directions past the first two leave the connector: each pair of
            ** them gets a connector of its own, one whose pair is elsewhere joins it. */
            r.noter(&t12, R_CONN_TROP, c);
            for (size_t i = 2; i < dirs.size(); ++i) {
                r.delier(dirs[i], "direction", "le_connecteur");
                extremite_effacer(r, dirs[i]);
                source_reprendre(r, dirs[i], {dirs[0], dirs[1]});
            }
        }
        const ii d1 = dirs[0];
        const ii d2 = dirs.size() > 1 ? dirs[1] : ii{};
        bool change = false;
        const int64_t e1 = r.entier(d1, "direction", "extremite");
        const int64_t e2 = ii_est_nul(&d2) ? -1 : r.entier(d2, "direction", "extremite");
        if (e1 >= 0 && e1 == e2) {
            extremite_effacer(r, d1);
            extremite_effacer(r, d2);
            change = true;
        }
        bool d1_delie = false;
        if (apparier(r, d1, d2)) {
            if (!ii_est_nul(&d2)) r.delier(d1, "direction", "le_connecteur"), d1_delie = true;
            change = true;
        }
        if (!ii_est_nul(&d2) && apparier(r, d2, d1)) {
            if (!d1_delie) r.delier(d2, "direction", "le_connecteur");
            change = true;
        }
        if (change) r.noter(&t13, R_CONN_EXTREMITES, c);
    }
}

/* The table and the choice an end symbol of a line stands for: a table box its table and no
** choice, a choice symbol its choice and that choice's table. */
std::pair<ii, ii> symbole_designe(const reparation& r, const ii& symbole, uint32_t boite)
{
    if (nul(symbole)) return {};
    const meta_comp* c = ii_to_pmcomp(r.base, symbole.objet);
    if (c && c->numero == boite) return {r.suivre(symbole, "rg_table", "le_table"), ii{}};
    const ii choix = r.suivre(symbole, "rg_choix", "le_choix");
    return {r.suivre(choix, "choix", "le_table"), choix};
}

/* A line of a diagram must join the symbols of its connector's two directions; one that does not
** is dropped, and drawn again from the connector when the diagram is next arranged. */
void lignes_verifier(reparation& r, const ii& schema)
{
    bool titre = false;
    const uint32_t ligne = r.numero_comp("rg_connecteur"), boite = r.numero_comp("rg_table");
    if (!ligne) return;
    for (const ii& diagramme : r.membres(schema, "repres_velq", "les_diagramme"))
        for (const ii& g : r.membres(diagramme, "diagramme", "les_rep_graphique")) {
            if (!bd_pii_existe(r.base, &g) || r.entier(g, "rep_graphique", "type_role") != int64_t(ligne)) continue;
            const ii l = r.suivre(g, "rep_graphique", "le_role");
            if (nul(l)) continue;
            const ii c = r.suivre(l, "rg_connecteur", "le_connecteur");
            const std::vector<ii> dirs = r.membres(c, "connecteur", "les_direction");
            bool faux = dirs.size() != 2;
            if (!faux) {
                /* The first direction goes with the first end, unless the second direction says it is end 0. */
                const int64_t e2 = r.entier(dirs[1], "direction", "extremite");
                const bool croise = e2 >= 0 && e2 != 1;
                for (int bout = 0; bout < 2 && !faux; ++bout) {
                    const ii& d = dirs[size_t(croise ? 1 - bout : bout)];
                    const auto [table, choix] =
                        symbole_designe(r, r.suivre(l, "rg_connecteur", bout ? "le_choix_b2" : "le_choix_b1"), boite);
                    faux = !reparation::pareil(r.suivre(d, "direction", "le_table"), table) ||
                           !reparation::pareil(r.suivre(d, "direction", "le_choix"), choix);
                }
            }
            if (!faux) continue;
            r.noter(&titre, R_CONN_SYMBOLES, nul(c) ? l : c);
            occurrence_detruire(r.base, &l);
            if (bd_pii_existe(r.base, &g)) occurrence_detruire(r.base, &g);
        }
}

/* Gives `cible` the value of `a` that `source` has; true when it changed. */
bool valeur_reporter(const reparation& r, const ii& source, const ii& cible, const meta_attr* a)
{
    if (genre(a) == K_CONN_1) {
        const ii x = r.suivre(source, "colonne", a->nom), y = r.suivre(cible, "colonne", a->nom);
        if (reparation::pareil(x, y)) return false;
        bd_valeur v = bd_valeur_lien(a, nul(x) ? nullptr : &x);
        bdut_modifier(r.base, &cible, a, &v);
        return true;
    }
    bd_valeur v{}, w{};
    bdut_consulter(r.base, &source, a, &v);
    bdut_consulter(r.base, &cible, a, &w);
    if (!v.type) v.type = a->pmtype;
    if (!w.type) w.type = a->pmtype;
    const bool egal = bd_compare(ctx(), &v, &w) == 0;
    bd_mem_incr_decr(ctx(), &w, 0);
    if (egal) {
        bd_mem_incr_decr(ctx(), &v, 0);
        return false;
    }
    bdut_modifier(r.base, &cible, a, &v);
    return true;
}

/* Columns reached from a copy source's members take their source column's definition: a file may
** carry them with a domain or a length their source no longer has.  A copy of a copy follows the
** copy once that one is right, and the schema may keep the copy's table after its own copy's:
** the walk goes again while it changes something (at most once per copy, as no chain of copies is
** longer than that, a cycle included). */
void definitions_propager(reparation& r, const std::vector<ii>& tables)
{
    const meta_attr* attrs[] = {r.attr("colonne", "le_item_commun"), r.attr("colonne", "le_domaine"),
                                r.attr("colonne", "longueur"), r.attr("colonne", "nb_decimale")};
    std::vector<std::pair<ii, ii>> copies;   /* source column, copy */
    for (const ii& t : tables)
        for (const ii& b : r.membres(t, "table", "les_combinaison")) {
            if (r.entier(b, "combinaison", "categorie") != 6) continue;
            for (const ii& l : r.membres(b, "combinaison", "les_comb_coln")) {
                const ii source = r.suivre(l, "comb_coln", "le_colonne");
                if (nul(source)) continue;
                for (const ii& l2 : r.membres(l, "comb_coln", "les_comb_coln_cv")) {
                    const ii cible = r.suivre(l2, "comb_coln", "le_colonne");
                    if (!nul(cible) && cible.objet != source.objet) copies.emplace_back(source, cible);
                }
            }
        }
    for (size_t passe = 0, change = 1; change && passe <= copies.size(); ++passe) {
        change = 0;
        for (const auto& [source, cible] : copies)
            for (const meta_attr* a : attrs)
                if (a && valeur_reporter(r, source, cible, a)) change = 1;
    }
}

}  // namespace

int liens_combinaison_reparer(bd_base* base, es_flux* journal, const ii* schema_racine)
{
    reparation r{base, journal};
    bool titre = false;
    int fusion = 0;
    std::vector<ii> categories = r.membres(*schema_racine, "repres_velq", "les_categ_action");
    for (const ii& c : categories) {
        const int64_t predefinie = r.entier(c, "categ_action", "categorie");
        if (predefinie < 0 || !bd_pii_existe(base, &c) || bd_log_get_statut(base, &c) != BD_STATUT_CREE) continue;
        ii autre{};
        for (const ii& x : categories) {
            if (x.objet == c.objet || !bd_pii_existe(base, &x) || r.entier(x, "categ_action", "categorie") != predefinie)
                continue;
            autre = x;
            if (bd_log_get_statut(base, &x) != BD_STATUT_CREE) break;
        }
        if (ii_est_nul(&autre)) continue;
        r.rapporte = true;
        if (journal) {
            if (!titre) {
                titre = true;
                es_ecrire_fmt(ctx(), journal, "$n");
                es_ecrire_fmt(ctx(), journal, liste_texte(LISTE_REPARATION, R_FUSION).c_str());
            }
            es_ecrire_fmt(ctx(), journal, liste_texte(LISTE_REPARATION, R_FUSION_LIGNE).c_str(), r.nom(c, 120).c_str(),
                          r.nom(autre, 120).c_str());
        }
        const meta_attr* lien = r.attr("action", "le_categ_action");
        for (const ii& a : r.membres(c, "categ_action", "les_action")) {
            bd_valeur v = bd_valeur_lien(lien, &autre);
            bdut_modifier(base, &a, lien, &v);
        }
        occurrence_detruire(base, &c);
        fusion = 1;
    }
    return fusion;
}

int transfert_import_reparer(bd_base* base, const ii* projet, const ii* schema, es_flux* journal)
{
    reparation r{base, journal};
    if (const meta_attr* montre = r.attr("diagramme", "est_montre"))
        for (const ii& d : r.membres(*schema, "repres_velq", "les_diagramme")) {
            bd_valeur v{0, montre->pmtype, {}};
            const uint32_t vrai = 1;
            std::memcpy(bd_val(&v), &vrai, std::min<size_t>(sizeof vrai, montre->pmtype->longueur));
            bdut_modifier(base, &d, montre, &v);
        }
    const std::vector<ii> tables = r.membres(*schema, "repres_velq", "les_table");
    combinaisons_categories(r, tables);
    tables_verifier(r, tables);
    connecteurs_verifier(r, *schema);
    lignes_verifier(r, *schema);
    ii racine = *schema;
    for (ii su = r.suivre(racine, "repres_velq", "le_repres_velq_su"); !ii_est_nul(&su);
         su = r.suivre(racine, "repres_velq", "le_repres_velq_su"))
        racine = su;
    if (liens_combinaison_reparer(base, journal, &racine)) r.rapporte = true;
    derivation_import_reparer(schema);
    definitions_propager(r, tables);
    derivation_propagation_set(0);
    /* Compositions of data structures that older files keep as flat rows. */
    uint32_t statut[2] = {0, 0};
    structures_import_convertir(statut, projet);
    if (statut[1]) {
        derivation_propagation_set(1);
        return 1;
    }
    try {
        erreur_cadre cadre(ctx());
        bd_log_fin2(base, 0);
    } catch (const erreur_qor&) {
        derivation_propagation_set(1);
        throw;
    }
    derivation_propagation_set(1);
    return r.rapporte ? 2 : 3;
}

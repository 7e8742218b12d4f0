/*
** modeller/targethost/catalogue/valeurs_unifiees.cpp  --  the values a domain imposes on the columns that use it
**
** A domain whose `valeur_unif` is set decides the length, decimals, default,
** picture and case sensitivity of its columns: whatever changes on such a
** column, it takes the domain's values back.  Each value is written only
** when it differs, since this runs as an update trigger and a write of an
** equal value would fire it again.  It fires for the creation and for each
** watched attribute of every column an import makes: names are resolved
** once per meta-model, a column's further events in the same trigger pass
** find nothing new, and the domain is looked at before anything else.  An
** import's thousands of columns share a few dozen domains, so whether a
** domain imposes its values is read once a trigger pass: no trigger writes
** that flag, only the user's own change or an import does, before the passes.
**
** A change of the domain itself (its values, or its say) goes the other
** way: every object it types that has a length takes them at once; such an
** object (a common item) changed takes its domain's length back.  A
** characteristic does both only when its component is of one of the
** tool's own categories.
**
** Interface (cible_hote.h):  valeurs_unifiees_propager, domaine_unif_trig, occ_attributs_lire,
**     occ_attributs_ecrire, occ_attributs_liberer
*/
#include "modeller/targethost/cible_hote.h"
#include "modeller/behaviour/comportement.h"
#include "modeller/relational/relationnel.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "repository/store/meta_image.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

cpt::ref_comp COLONNE{"colonne"}, DOMAINE{"domaine"}, CARACT{"caract"};
passe_derniere g_derniere;
cpt::ref_attr C_DERIV_CPY{"colonne", "est_deriv_cpy"}, C_DOMAINE{"colonne", "le_domaine"},
    D_UNIFORME{"domaine", "valeur_unif"};
/* Domain attribute, column attribute. */
const cpt::ref_attr PAIRES[][2] = {
    {{"domaine", "longueur"}, {"colonne", "longueur"}},
    {{"domaine", "nb_decimale"}, {"colonne", "nb_decimale"}},
    {{"domaine", "s_val_defaut"}, {"colonne", "val_defaut"}},
    {{"domaine", "gabarit"}, {"colonne", "gabarit"}},
    {{"domaine", "s_case_senstv"}, {"colonne", "case_senstv"}},
};

bool vrai(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    bool r = !(v.flags & BD_VAL_NUL) && shell::entier_de(v) != 0;
    bd_mem_incr_decr(base->ctx, &v, 0);
    return r;
}

/* Whether each domain met in the current trigger pass imposes its values. */
cpt::memo_passe<bool> g_uniformes;

bool uniforme(bd_base* base, const ii* domaine)
{
    return g_uniformes.obtenir(base, passe_numero(), domaine->objet,
                               [&] { return vrai(base, domaine, D_UNIFORME()); });
}

/* The columns this transaction's passes found with no domain, or one that
** imposes nothing: a later change of any other watched attribute finds the
** same, since only the domain's say reaches them.  A change of the domain
** link runs the rule whole, and whether a domain imposes its values stays
** as the passes found it (see above); the passes run only after the hook
** that numbers the transaction.  One bit per handle: every event of an
** import's tens of thousands of columns asks, and a hashed set of them
** cost a node each and a cache miss at nearly every question. */
struct colonnes_notees {
    uint64_t transaction = 0;
    const bd_base* base = nullptr;
    std::vector<uint64_t> bits;
    bool vide = true;

    /* Null when passes are not counted (`t` 0); emptied when the transaction
    ** or the database changes. */
    colonnes_notees* de(const bd_base* b, uint64_t t)
    {
        if (t == 0) return nullptr;
        if (transaction != t || base != b) {
            if (!vide) std::fill(bits.begin(), bits.end(), 0);
            vide = true;
            transaction = t;
            base = b;
        }
        return this;
    }
    bool contient(db_objet o) const
    {
        const size_t i = o >> 6;
        return i < bits.size() && (bits[i] >> (o & 63) & 1) != 0;
    }
    void noter(db_objet o)
    {
        const size_t i = o >> 6;
        if (i >= bits.size()) bits.resize(i + 1 + i / 2);
        bits[i] |= uint64_t(1) << (o & 63);
        vide = false;
    }
    void oublier(db_objet o)
    {
        if (const size_t i = o >> 6; i < bits.size()) bits[i] &= ~(uint64_t(1) << (o & 63));
    }
};
colonnes_notees g_sans_valeurs;

/* The domain's attribute `de` into the column's `vers`, when they differ. */
void copier(bd_base* base, const ii* domaine, const meta_attr* de, const ii* colonne, const meta_attr* vers)
{
    bd_valeur v{}, avant{};
    bdut_consulter(base, domaine, de, &v);
    v.type = vers->pmtype;
    bdut_consulter(base, colonne, vers, &avant);
    bool egal = bd_compare(base->ctx, &avant, &v) == 0;
    bd_mem_incr_decr(base->ctx, &avant, 0);
    if (!egal) bdut_modifier(base, colonne, vers, &v);
    else bd_mem_incr_decr(base->ctx, &v, 0);
}

/* Whether the column is a member of a combination of category 1 (a foreign key). */
bool cle_etrangere(bd_base* base, const ii* colonne)
{
    contexte_module* ctx = base->ctx;
    const uint32_t filtre = bd_tool_filter(ctx);
    const meta_attr* membres = bd_pmattr_from_nom_tf(ctx, COLONNE(), "les_comb_coln", filtre);
    const meta_attr* comb =
        bd_pmattr_from_nom_tf(ctx, bd_pmcomp_from_nom_tf(ctx, "comb_coln", filtre), "le_combinaison", filtre);
    const meta_attr* categorie =
        bd_pmattr_from_nom_tf(ctx, bd_pmcomp_from_nom_tf(ctx, "combinaison", filtre), "categorie", filtre);
    if (!membres || !comb || !categorie) return false;
    std::vector<ii> liens;
    {
        ii_enum e;
        ii x{};
        ii_enum_debut(base, &e, 0, colonne, membres, &x);
        while (ii_enum_suivant(&e)) liens.push_back(x);
        ii_enum_fin(&e);
    }
    for (const ii& l : liens) {
        ii k{};
        if (!bdut_join(base, &l, comb, &k) || ii_est_nul(&k)) continue;
        bd_valeur v{};
        bdut_consulter(base, &k, categorie, &v);
        bool un = !(v.flags & BD_VAL_NUL) && shell::entier_de(v) == 1;
        bd_mem_incr_decr(ctx, &v, 0);
        if (un) return true;
    }
    return false;
}

}  // namespace

void valeurs_unifiees_propager(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* col = t->occurrence;
    if (ii_est_nul(col)) return;
    /* The column the rule last ran for in this pass: every test below would
    ** end the call too, and its further events come one after another. */
    if (passe_deja_vu(g_derniere, base, col->objet)) return;
    auto* sans_valeurs = g_sans_valeurs.de(base, transaction_numero());
    if (sans_valeurs && t->attribut && t->attribut != C_DOMAINE() && sans_valeurs->contient(col->objet)) return;
    /* Noted only now: a column passed over above may come again for its domain link. */
    passe_deja_traite(&g_derniere, base, col->objet);
    /* The walk gives the occurrence's concept with the event: no lookup. */
    const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(base, col->objet);
    if (c != COLONNE()) return;
    if (sans_valeurs) sans_valeurs->oublier(col->objet);
    if (!evenement_existe(t)) return;
    ii domaine{};
    if (!bdut_join(base, col, C_DOMAINE(), &domaine) || ii_est_nul(&domaine) || !uniforme(base, &domaine)) {
        if (sans_valeurs) sans_valeurs->noter(col->objet);
        return;
    }
    if (vrai(base, col, C_DERIV_CPY())) return;
    for (const auto& p : PAIRES) copier(base, &domaine, p[0](), col, p[1]());
}

void domaine_unif_trig(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* dom = t->occurrence;
    if (ii_est_nul(dom) || !cpt::existe(base, dom)) return;
    const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(base, dom->objet);
    contexte_module* ctx = base->ctx;
    const uint32_t filtre = bd_tool_filter(ctx);
    if (c && c != DOMAINE() && c != COLONNE()) {
        if (c == CARACT() && !caract_categorie_propre(base, dom)) return;
        /* Another object with a length, changed: its domain's length and decimals back. */
        const meta_attr* lien = bd_pmattr_from_nom_tf(ctx, c, "le_domaine", filtre);
        const meta_attr* longueur = bd_pmattr_from_nom_tf(ctx, c, "longueur", filtre);
        ii d{};
        if (!lien || !longueur || !bdut_join(base, dom, lien, &d) || ii_est_nul(&d) || !vrai(base, &d, D_UNIFORME()))
            return;
        copier(base, &d, PAIRES[0][0](), dom, longueur);
        if (const meta_attr* decimales = bd_pmattr_from_nom_tf(ctx, c, "nb_decimale", filtre))
            copier(base, &d, PAIRES[1][0](), dom, decimales);
        return;
    }
    if (c != DOMAINE() || !vrai(base, dom, D_UNIFORME())) return;
    const meta_attr* caracts = bd_pmattr_from_nom_tf(ctx, c, "les_caract", filtre);
    const meta_attr* c_longueur = bd_pmattr_from_nom_tf(ctx, CARACT(), "longueur", filtre);
    const meta_attr* c_decimales = bd_pmattr_from_nom_tf(ctx, CARACT(), "nb_decimale", filtre);
    if (caracts && c_longueur && c_decimales) {
        std::vector<ii> objets;
        {
            ii_enum e;
            ii x{};
            ii_enum_debut(base, &e, 0, dom, caracts, &x);
            while (ii_enum_suivant(&e)) objets.push_back(x);
            ii_enum_fin(&e);
        }
        for (const ii& o : objets) {
            if (!caract_categorie_propre(base, &o)) continue;
            copier(base, dom, PAIRES[0][0](), &o, c_longueur);
            copier(base, dom, PAIRES[1][0](), &o, c_decimales);
        }
    }
    /* Every object the domain types that has a length: columns take the
    ** column's values too, the others their length and decimals. */
    for (const meta_attr* a : c->ppmattr) {
        if (!a->pmdir || a->pmdir->card_max == 1 || !a->nom) continue;
        if (bd_pmattr_from_nom_tf(ctx, c, a->nom, filtre) != a) continue;
        const meta_comp* vers = a->pmdir->pmcomp_dest;
        if (!vers || vers == c || vers == CARACT()) continue;
        const meta_attr* longueur = bd_pmattr_from_nom_tf(ctx, vers, "longueur", filtre);
        if (!longueur) continue;
        const meta_attr* decimales = bd_pmattr_from_nom_tf(ctx, vers, "nb_decimale", filtre);
        std::vector<ii> objets;
        {
            ii_enum e;
            ii x{};
            ii_enum_debut(base, &e, 0, dom, a, &x);
            while (ii_enum_suivant(&e)) objets.push_back(x);
            ii_enum_fin(&e);
        }
        for (const ii& o : objets) {
            if (vers == COLONNE()) {
                if (vrai(base, &o, C_DERIV_CPY())) continue;
                for (const auto& p : PAIRES) copier(base, dom, p[0](), &o, p[1]());
                continue;
            }
            copier(base, dom, PAIRES[0][0](), &o, longueur);
            if (decimales) copier(base, dom, PAIRES[1][0](), &o, decimales);
        }
    }
}

void occ_attributs_lire(bd_base* base, const ii* domaine, domaine_caracteristiques* r)
{
    *r = domaine_caracteristiques{};
    const char* const noms[] = {"longueur", "nb_decimale", "s_val_defaut", "gabarit", "s_identite", "s_case_senstv",
                                "s_null_poss"};
    bd_valeur* valeurs[] = {&r->longueur,  &r->nb_decimale,   &r->s_val_defaut, &r->gabarit,
                            &r->s_identite, &r->s_case_senstv, &r->s_null_poss};
    contexte_module* ctx = base->ctx;
    for (size_t i = 0; i < std::size(noms); ++i) {
        valeurs[i]->flags = BD_VAL_NUL;
        if (const meta_attr* a = bd_pmattr_from_nom_tf(ctx, DOMAINE(), noms[i], bd_tool_filter(ctx)))
            bdut_consulter(base, domaine, a, valeurs[i]);
    }
}

void occ_attributs_liberer(bd_base* base, domaine_caracteristiques* r)
{
    for (bd_valeur* v : {&r->longueur, &r->nb_decimale, &r->s_val_defaut, &r->gabarit, &r->s_identite,
                         &r->s_case_senstv, &r->s_null_poss})
        bd_mem_incr_decr(base->ctx, v, 0);
    *r = domaine_caracteristiques{};
}

void occ_attributs_ecrire(bd_base* base, const ii* objet, const domaine_caracteristiques* r)
{
    contexte_module* ctx = base->ctx;
    const uint32_t filtre = bd_tool_filter(ctx);
    const meta_comp* c = ii_to_pmcomp(base, objet->objet);
    if (!c) return;
    /* The record's value into the object's attribute of that name, when it has one and it differs. */
    auto ecrire = [&](const char* nom, const bd_valeur& source) {
        const meta_attr* a = bd_pmattr_from_nom_tf(ctx, c, nom, filtre);
        if (!a) return;
        bd_valeur v = source, avant{};
        bd_mem_incr_decr(ctx, &v, 1);
        v.type = a->pmtype;
        bdut_consulter(base, objet, a, &avant);
        bool egal = bd_compare(ctx, &avant, &v) == 0;
        bd_mem_incr_decr(ctx, &avant, 0);
        if (!egal) bdut_modifier(base, objet, a, &v);
        else bd_mem_incr_decr(ctx, &v, 0);
    };
    if (c == COLONNE()) {
        ecrire("val_defaut", r->s_val_defaut);
        ecrire("gabarit", r->gabarit);
        bd_valeur identite = r->s_identite;
        /* A column of a foreign key never becomes an identity column: its domain's flag is written as 0. */
        if (!(identite.flags & BD_VAL_NUL) && shell::entier_de(identite) != 0 && cle_etrangere(base, objet)) {
            identite = bd_valeur{};
            identite.type = r->s_identite.type;
        }
        ecrire("identite", identite);
        ecrire("case_senstv", r->s_case_senstv);
        ecrire("null_poss", r->s_null_poss);
    }
    ecrire("longueur", r->longueur);
    ecrire("nb_decimale", r->nb_decimale);
}

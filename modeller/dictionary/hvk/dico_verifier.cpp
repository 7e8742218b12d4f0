/*
** modeller/dictionary/hvk/dico_verifier.cpp  --  Common Item Verification (23108) and its checks
**
** Before a model goes to the dictionary the user may have the system look
** for items that should refer to a common item and do not: data elements of
** the project's data structures, characteristics of components that are not
** the product family's own, the schema's columns.  The choice of checks is
** kept for the rest of the program's run (columns only, at first).  Each
** check stops at its first finding and asks whether to go on anyway.
**
** Interface (dico.h):  items_communs_verif_dlg, items_communs_verifier, verif_options_lire, verif_options_oublier,
**                      verif_options_poser
** Calls:  repository/api, platform/base/gui
*/
#include "modeller/dictionary/hvk/dico_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str_fmt.h"

#include <cstring>

using namespace hvk;

namespace {

/* Items of dialog 23108. */
enum : int32_t { I_OK = 1, I_ANNULER = 2, I_ELEMENTS = 4, I_CARACTS = 5, I_COLONNES = 6 };
constexpr uint32_t CATEGORIE_ELEMENT = 1;
/* The entry of a concept's name list that says whether its name takes an "e". */
constexpr uint32_t ENTREE_FEMININ = 7;

struct verif_options {
    bool fait = false;
    uint32_t elements = 0, caracteristiques = 0, colonnes = 1;
};
verif_options g_options;

struct dialogue_rec {
    int annule = 1;
};

/* The concept whose schema-level occurrences should name a common item, and
** the schema's collection of it: the first of this modeller's concepts that
** links to `item_commun` and that a schema holds. */
struct concept_schema {
    const meta_comp* c = nullptr;
    const meta_attr* lien = nullptr;
    const meta_attr* collection = nullptr;
};

concept_schema concept_de_schema()
{
    concept_schema r;
    const meta_comp* item = shell::comp_si("item_commun");
    const meta_comp* schema = shell::comp_si("repres_velq");
    if (!item || !schema) return r;
    const meta_comp* partage = comp("projet");
    for (void* p : meta_composantes) {
        const auto* c = static_cast<const meta_comp*>(p);
        if (!c || !c->nom || !c->outil || std::strcmp(c->nom, "sqld_col") == 0) continue;
        if (partage->outil && std::strcmp(c->outil, partage->outil) == 0) continue;
        const meta_attr* lien = nullptr;
        for (const meta_attr* a : c->ppmattr)
            if (a && a->pmdir && a->pmdir->pmcomp_dest == item) lien = a;
        if (!lien) continue;
        for (const meta_attr* a : schema->ppmattr)
            if (a && a->pmdir && a->pmdir->pmcomp_dest == c && a->pmdir->card_max != 1) {
                r = {c, lien, a};
                return r;
            }
    }
    return r;
}

void options_assurer()
{
    if (!g_options.fait) g_options = verif_options{true, 0, 0, 1};
}

}  // namespace

void verif_options_oublier() { g_options = verif_options{}; }

namespace {

int verif_proc(fenetre dlg, fen_evt* e)
{
    auto* d = reinterpret_cast<dialogue_rec*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER: {
        options_assurer();
        dlg_set_porte(dlg, I_ELEMENTS, int(g_options.elements));
        dlg_set_porte(dlg, I_CARACTS, int(g_options.caracteristiques));
        const concept_schema cs = concept_de_schema();
        if (cs.c) {
            dlg_set_porte(dlg, I_COLONNES, int(g_options.colonnes));
            char t[256] = "";
            dlg_get_libelle(dlg, I_COLONNES, t, sizeof t);
            dlg_set_libelle(dlg, I_COLONNES, (std::string(t) + liste(cs.c->no_ressource, 0)).c_str());
        } else {
            dlg_montrer_item(dlg, I_COLONNES, 0);
        }
        return 1;
    }
    case EV_ITEM:
        if (e->w[1] == I_OK) {
            if (d) d->annule = 0;
            verif_options_poser(uint32_t(dlg_get_porte(dlg, I_ELEMENTS)), uint32_t(dlg_get_porte(dlg, I_CARACTS)),
                                dlg_est_montre_item(dlg, I_COLONNES) ? uint32_t(dlg_get_porte(dlg, I_COLONNES))
                                                                      : g_options.colonnes);
            dlg_terminer(dlg);
        } else if (e->w[1] == I_ANNULER) {
            if (d) d->annule = 1;
            dlg_terminer(dlg);
        }
        return 1;
    case EV_FERMER:
        dlg_terminer(dlg);
        return 1;
    default:
        return 0;
    }
}

/* One check's question: 1 to go on. */
bool continuer(const std::string& nom, const meta_comp* c)
{
    const std::string e = c && liste(c->no_ressource, ENTREE_FEMININ) != "0" ? "e" : "";
    const std::string t = str_fmt_texte(ctx(), chaine(CHAINE_NON_LIES).c_str(), e.c_str(), nom.c_str());
    return dlg_alerte2(ctx(), nullptr, t.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) != REP_NON;
}

bool element_sans_item(bd_base* base, const ii* projet)
{
    const meta_attr* categorie = attr("sous_struct", "categorie");
    const meta_attr* item = attr("sous_struct", "le_item_commun");
    for (const ii& s : membres(base, projet, attr("projet", "les_sous_struct")))
        if (entier_lire(base, &s, categorie) == CATEGORIE_ELEMENT && bdut_is_null(base, &s, item)) return true;
    return false;
}

bool caract_sans_item(bd_base* base, const ii* projet)
{
    const meta_attr* item = attr("caract", "le_item_commun");
    for (const ii& c : membres(base, projet, attr("projet", "les_caract"))) {
        if (!bdut_is_null(base, &c, item)) continue;
        ii composante{}, categorie{};
        lien(base, &c, attr("caract", "le_composante"), &composante);
        lien(base, &composante, attr("composante", "le_categ_comp"), &categorie);
        if (!ii_est_nul(&categorie) && entier_lire(base, &categorie, attr("categ_comp", "est_velquor"))) continue;
        return true;
    }
    return false;
}

bool colonne_sans_item(bd_base* base, const ii* schema, const concept_schema& cs)
{
    for (const ii& o : membres(base, schema, cs.collection))
        if (bdut_is_null(base, &o, cs.lien)) return true;
    return false;
}

}  // namespace

void verif_options_lire(uint32_t* elements, uint32_t* caracteristiques, uint32_t* colonnes)
{
    options_assurer();
    if (elements) *elements = g_options.elements;
    if (caracteristiques) *caracteristiques = g_options.caracteristiques;
    if (colonnes) *colonnes = g_options.colonnes;
}

void verif_options_poser(uint32_t elements, uint32_t caracteristiques, uint32_t colonnes)
{
    options_assurer();
    g_options.elements = elements ? 1 : 0;
    g_options.caracteristiques = caracteristiques ? 1 : 0;
    g_options.colonnes = colonnes ? 1 : 0;
}

int items_communs_verif_dlg(fenetre parent)
{
    dialogue_rec d;
    dialogue_rec* adresse = &d;
    fenetre dlg = 0;
    dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_VERIFICATION, DLG_MODAL, &verif_proc, sizeof adresse, &adresse);
    return d.annule ? 0 : 1;
}

int items_communs_verifier(bd_base* base, const ii* projet, const ii* schema)
{
    options_assurer();
    base_courante_garde garde(base);
    if (g_options.elements && element_sans_item(base, projet) &&
        !continuer(chaine(CHAINE_ELEMENT), comp("sous_struct")))
        return 0;
    if (g_options.caracteristiques && caract_sans_item(base, projet) &&
        !continuer(liste(comp("caract")->no_ressource, 0), comp("caract")))
        return 0;
    if (g_options.colonnes && schema && !ii_est_nul(schema)) {
        const concept_schema cs = concept_de_schema();
        if (cs.c && colonne_sans_item(base, schema, cs) && !continuer(liste(cs.c->no_ressource, 0), cs.c)) return 0;
    }
    return 1;
}

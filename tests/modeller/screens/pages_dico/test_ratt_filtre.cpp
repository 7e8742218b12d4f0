/*
** The dictionary pages' attach buttons that offer only what fits, pressed
** as the user does: a component's category (never one of the product's own)
** and data structure chosen with "...", the one linked preselected; a data
** structure's describing components and referencing substructures, and a
** common item's data elements, attached among those linked to nothing yet
** and detached.  A substructure the structure already contains is never
** offered to reference it.  Selections are answered by a script.
*/
#include "pages_dico_test.h"

#include "modeller/tools/structures/structures.h"

#include <algorithm>

using namespace pd;

namespace {

// Item numbers inside the selection dialog: its two closing buttons and its list of candidates. A
// page's OK is item 1 too, so the same constant presses it; the other numbers passed below belong
// to the page itself.
constexpr int32_t OK = 1, ANNULER = 2, LISTE = 4;
using noms = std::vector<std::string>;

// What the script saw while the selection was open. The rows are sorted before being returned, so
// `preselection` is an index in the dialog's own order and must not be used to index `lignes`.
struct choix_vu {
    noms lignes;                /* first column of each row offered */
    int32_t preselection = -1;  /* the row selected when the dialog opened */
    std::string titre;
};

/* Presses the button; the selection takes the rows named in `choix` (none cancels). */
choix_vu presser_choisir(fenetre page, int32_t bouton, const noms& choix)
{
    choix_vu vu;
    // The answer is registered before the button is pressed and fills `vu` by reference while the
    // dialog is up.
    gui_repondre_dialogue([&](fenetre dlg) {
        char t[256] = "";
        fen_get_titre(dlg, t, sizeof t);
        vu.titre = t;
        // Read before the loop selects anything, otherwise it would report the script's own
        // choice.
        vu.preselection = liste_get_suivant(dlg, LISTE, -1);
        int pris = 0;
        for (int32_t k = 0; k < liste_get_nb(dlg, LISTE); ++k) {
            /* A row's last column names it: the project the candidates share may come first. */
            std::string nom;
            // The last non-empty text wins: a row reading "PROJECT", "HOME" and then blanks is
            // named HOME.
            for (int32_t c = 0; c < 8; ++c) {
                char t[256] = "";
                liste_get_texte(dlg, LISTE, k, c, t, sizeof t);
                if (*t) nom = t;
            }
            vu.lignes.push_back(nom);
            // `pris` counts the rows taken so far, so the first match is chosen with 0 and the
            // second with 1. A name that matches no row is passed over without an error here.
            if (std::find(choix.begin(), choix.end(), nom) != choix.end()) simul_liste_choisir(dlg, LISTE, k, pris++);
        }
        // When no requested name was offered the selection is cancelled, so a missing candidate
        // shows up later as an unchanged link or list.
        simul_presser(dlg, pris ? OK : ANNULER);
    });
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
    // this one returns what was seen.
    EXPECT_TRUE(dlg_est_actif_item(page, bouton)) << "button " << bouton;
    simul_presser(page, bouton);
    // The answer refers to the local `vu`, so it must not outlive this call, even when the button
    // opened no dialog.
    gui_repondeurs_effacer();
    std::sort(vu.lignes.begin(), vu.lignes.end());
    return vu;
}

/* Selects the row named `nom` in the page's list and presses the button. */
void retirer(fenetre page, int32_t liste, int32_t bouton, const char* nom)
{
    // Read in the page's own order, not through lignes(), whose sorting would make the index found
    // below point at another row.
    noms v;
    for (int32_t k = 0; k < liste_get_nb(page, liste); ++k) v.push_back(rangee(page, liste, k, 1));
    auto it = std::find(v.begin(), v.end(), nom);
    // A fatal failure leaves only this helper; the calling test goes on with its next line.
    ASSERT_NE(it, v.end()) << nom;
    simul_liste_choisir(page, liste, int32_t(it - v.begin()));
    ASSERT_TRUE(dlg_est_actif_item(page, bouton)) << "button " << bouton;
    simul_presser(page, bouton);
}

// The names in a page's list, sorted so that expectations do not depend on the display order. The
// name is in column 1 on these pages.
noms lignes(fenetre f, int32_t liste)
{
    noms v;
    for (int32_t k = 0; k < liste_get_nb(f, liste); ++k) v.push_back(rangee(f, liste, k, 1));
    std::sort(v.begin(), v.end());
    return v;
}

std::string lien_nom(const ii& o, const char* c, const char* lien, const char* cible)
{
    ii x{};
    if (!bdut_join(et::base(), &o, et::attr(c, lien), &x) || ii_est_nul(&x)) return "<none>";
    return et::lire_texte(x, et::attr(cible, "nom"));
}

/* A component category of the project; the product's own when asked. */
ii categorie(const et::modele& m, const char* nom, uint32_t struct_itc, bool propre = false)
{
    // Callers wrap this in a transaction of their own. The tests use `struct_itc` 0 for the
    // category whose components a data structure may take, and 1 for one it may not.
    ii c = creer(m, "categ_comp");
    et::ecrire_texte(c, et::attr("categ_comp", "nom"), nom);
    entier_poser(c, et::attr("categ_comp", "struct_itc"), struct_itc);
    if (propre) entier_poser(c, et::attr("categ_comp", "est_velquor"), 1);
    return c;
}

/* A component of the schema's component set, of that category. */
ii composante(const et::modele& m, const char* nom, const ii& cat)
{
    ii c = creer(m, "composante"), modele{};
    // The component is linked to the same occurrence that the schema's own `le_represent` leads
    // to, which puts the two side by side.
    bdut_join(et::base(), &m.schema, et::attr("repres_velq", "le_represent"), &modele);
    et::lier(c, et::attr("composante", "le_represent"), modele);
    et::ecrire_texte(c, et::attr("composante", "nom"), nom);
    et::lier(c, et::attr("composante", "le_categ_comp"), cat);
    return c;
}

struct page_ouverte : page_test {
    page_ouverte(const ii& occ, const char* c, int32_t dialogue) { ouvrir(*this, occ, c, dialogue); }
};

}  // namespace

TEST(RattFiltre, AComponentsCategoryAndDataStructureAreChosenAmongThoseThatFit)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii comp{}, ordre{}, adresse{};
        et::transaction([&] {
            ii structs = categorie(m, "STRUCTS", 0);
            categorie(m, "CHARS", 1);
            categorie(m, "BUILT_IN", 0, true);
            comp = composante(m, "HEADER", structs);
            structure_trouver_creer(et::base(), &m.projet, "ORDER", &ordre);
            structure_trouver_creer(et::base(), &m.projet, "ADDRESS", &adresse);
            // Linked beforehand so that the selection opened from button 12 has a current
            // structure to preselect.
            et::lier(comp, et::attr("composante", "le_structure"), ordre);
        });
        page_ouverte p(comp, "composante", 8331);
        EXPECT_EQ(dlg_libelle(p.f, 15), "STRUCTS");
        EXPECT_EQ(dlg_libelle(p.f, 11), "ORDER");

        choix_vu vu = presser_choisir(p.f, 16, {});
        // Looks for single names instead of comparing the whole list, so further categories in the
        // project would not matter.
        EXPECT_TRUE(std::find(vu.lignes.begin(), vu.lignes.end(), "BUILT_IN") == vu.lignes.end())
            << "a category of the product's own is never offered";
        EXPECT_TRUE(std::find(vu.lignes.begin(), vu.lignes.end(), "CHARS") != vu.lignes.end());
        EXPECT_TRUE(std::find(vu.lignes.begin(), vu.lignes.end(), "STRUCTS") != vu.lignes.end());
        EXPECT_EQ(dlg_libelle(p.f, 15), "STRUCTS") << "cancelled";

        vu = presser_choisir(p.f, 12, {"ADDRESS"});
        EXPECT_EQ(vu.lignes, (noms{"ADDRESS", "ORDER"}));
        ASSERT_GE(vu.preselection, 0) << "the structure linked now is preselected";
        EXPECT_EQ(dlg_libelle(p.f, 11), "ADDRESS") << "the field shows the choice at once";
        EXPECT_EQ(lien_nom(comp, "composante", "le_structure", "structure"), "ORDER") << "stored with the screen only";
        // Until this press the field shows ADDRESS while the base still holds ORDER. The attach
        // buttons of the next tests differ: they write their links at once.
        simul_presser(p.f, OK);
        EXPECT_EQ(lien_nom(comp, "composante", "le_structure", "structure"), "ADDRESS");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RattFiltre, ADataStructuresComponentsAndSubstructuresAreAttachedAmongTheFreeOnes)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        ii ordre{}, adresse{}, racine_ordre{}, racine_adresse{}, ligne{}, domicile{}, code{};
        ii libre{}, ailleurs{};
        et::transaction([&] {
            ii structs = categorie(m, "STRUCTS", 0), chars = categorie(m, "CHARS", 1);
            ii propre = categorie(m, "BUILT_IN", 0, true);
            structure_trouver_creer(b, &m.projet, "ORDER", &ordre);
            structure_trouver_creer(b, &m.projet, "ADDRESS", &adresse);
            // C_FREE alone fits. Each of the others fails on one point: C_CHARS has a category
            // with `struct_itc` 1, C_BUILT_IN has the product's own category, and C_ELSEWHERE is
            // already linked to ADDRESS.
            libre = composante(m, "C_FREE", structs);
            composante(m, "C_CHARS", chars);
            composante(m, "C_BUILT_IN", propre);
            ailleurs = composante(m, "C_ELSEWHERE", structs);
            et::lier(ailleurs, et::attr("composante", "le_structure"), adresse);
            // Substructures are created under a structure's root node, so both roots are fetched
            // first.
            bdut_join(b, &ordre, et::attr("structure", "le_noeud_struct"), &racine_ordre);
            bdut_join(b, &adresse, et::attr("structure", "le_noeud_struct"), &racine_adresse);
            sous_struct_creer(b, &m.projet, &racine_ordre, 10, "LINE", SS_SOUS_STRUCTURE, &ligne);
            sous_struct_creer(b, &m.projet, &racine_adresse, 10, "HOME", SS_SOUS_STRUCTURE, &domicile);
            sous_struct_creer(b, &m.projet, &racine_adresse, 20, "CODE", SS_ELEMENT, &code);
        });
        {
            // The block destroys ORDER's page before ADDRESS's is opened.
            page_ouverte p(ordre, "structure", 8283);
            EXPECT_TRUE(lignes(p.f, 10).empty());
            EXPECT_EQ(presser_choisir(p.f, 12, {}).lignes, noms{"C_FREE"})
                << "a data-structure component of a category of the user's, linked to no structure";
            presser_choisir(p.f, 12, {"C_FREE"});
            EXPECT_EQ(lignes(p.f, 10), noms{"C_FREE"}) << "the list follows at once";
            EXPECT_EQ(lien_nom(libre, "composante", "le_structure", "structure"), "ORDER");

            choix_vu vu = presser_choisir(p.f, 17, {});
            ASSERT_EQ(vu.lignes.size(), 1u) << "LINE lies inside ORDER, CODE is a data element";
            EXPECT_NE(vu.lignes[0].find("HOME"), std::string::npos) << vu.lignes[0];
            // The row's full text, as offered, is handed back as the choice; the page's list then
            // shows the bare name HOME.
            presser_choisir(p.f, 17, {vu.lignes[0]});
            EXPECT_EQ(lignes(p.f, 15), noms{"HOME"});
            EXPECT_EQ(lien_nom(domicile, "sous_struct", "le_structure", "structure"), "ORDER");

            retirer(p.f, 10, 13, "C_FREE");
            EXPECT_TRUE(lignes(p.f, 10).empty());
            EXPECT_EQ(lien_nom(libre, "composante", "le_structure", "structure"), "<none>");
            // Detaching C_FREE must leave the other component's link alone.
            EXPECT_EQ(lien_nom(ailleurs, "composante", "le_structure", "structure"), "ADDRESS");
        }
        /* ADDRESS now holds ORDER through HOME: ORDER's LINE may not reference ADDRESS. */
        page_ouverte p(adresse, "structure", 8283);
        // Nothing else is left either: HOME lies inside ADDRESS and already references ORDER, and
        // CODE is a data element.
        EXPECT_TRUE(presser_choisir(p.f, 17, {}).lignes.empty());
        EXPECT_EQ(lien_nom(ligne, "sous_struct", "le_structure", "structure"), "<none>");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RattFiltre, ACommonItemsDataElementsAreAttachedAmongThoseUsingNone)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        ii item{}, autre{}, ordre{}, racine{}, code{}, qte{}, ligne{};
        et::transaction([&] {
            item_commun_trouver_creer(b, &m.projet, "AMOUNT", &item);
            item_commun_trouver_creer(b, &m.projet, "COUNT", &autre);
            structure_trouver_creer(b, &m.projet, "ORDER", &ordre);
            bdut_join(b, &ordre, et::attr("structure", "le_noeud_struct"), &racine);
            sous_struct_creer(b, &m.projet, &racine, 10, "CODE", SS_ELEMENT, &code);
            sous_struct_creer(b, &m.projet, &racine, 20, "QTY", SS_ELEMENT, &qte);
            sous_struct_creer(b, &m.projet, &racine, 30, "LINE", SS_SOUS_STRUCTURE, &ligne);
            // QTY is given the other item, which leaves CODE as the one free data element.
            et::lier(qte, et::attr("sous_struct", "le_item_commun"), autre);
        });
        page_ouverte p(item, "item_commun", 8284);
        choix_vu vu = presser_choisir(p.f, 12, {});
        EXPECT_EQ(vu.titre, "Data Elements to Link");
        // Fatal, since the lines below index the first row.
        ASSERT_EQ(vu.lignes.size(), 1u) << "QTY uses another item, LINE is a substructure";
        EXPECT_NE(vu.lignes[0].find("CODE"), std::string::npos) << "listed by its hierarchical name: " << vu.lignes[0];
        presser_choisir(p.f, 12, {vu.lignes[0]});
        EXPECT_EQ(lignes(p.f, 10), noms{"CODE"});
        EXPECT_EQ(lien_nom(code, "sous_struct", "le_item_commun", "item_commun"), "AMOUNT");
        retirer(p.f, 10, 13, "CODE");
        EXPECT_TRUE(lignes(p.f, 10).empty());
        EXPECT_EQ(lien_nom(code, "sous_struct", "le_item_commun", "item_commun"), "<none>");
        // QTY was never offered, so its link to COUNT must come through both the attach and the
        // detach unchanged.
        EXPECT_EQ(lien_nom(qte, "sous_struct", "le_item_commun", "item_commun"), "COUNT");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/*
** The walk over a data structure: nodes level by level, links with their
** qualifiers (a bracketed part, else the whole name when the same structure
** is used twice), element texts made of a shared common item's name and the
** element's own, comments merged into what the visitor returns, and a link
** that loops back refused.
*/
#include "structures_test.h"

#include <map>

using namespace essai;

namespace {

// State shared by the three callbacks, which receive it through their d argument. noms maps the
// common item made for a structure to that structure's name, so that later calls, which are given
// only items, can log names.
struct journal {
    bd_base* b = nullptr;
    ii projet{};
    std::vector<std::string> lignes;
    std::map<db_objet, std::string> noms;
};

// Text of a value for the journal, with "-" for both a missing pointer and a value flagged null.
std::string t(const bd_valeur* v) { return v && !(v->flags & BD_VAL_NUL) ? st::valeur_texte(*v) : "-"; }

/* Each structure becomes a common item named after it, so that comments
** have somewhere to go. */
void sur_structure(ii* sortie, void* d, const bd_valeur* nom, const bd_valeur*, const bd_valeur*)
{
    auto* j = static_cast<journal*>(d);
    bdut_add(j->b, sortie, mf::comp("item_commun"));
    lier(j->b, *sortie, "item_commun", "le_projet", j->projet);
    // The number is the map's size before this item is inserted, so the items are named I0, I1 and
    // so on. A structure visited twice gets two items, which keeps the names distinct.
    texte_poser(j->b, *sortie, "item_commun", "nom", "I" + std::to_string(j->noms.size()));
    j->noms[sortie->objet] = t(nom);
    j->lignes.push_back("S " + t(nom));
}

void sur_element(ii* sortie, void* d, const ii* parent, const bd_valeur* texte, const ii*, const bd_valeur*,
                 const bd_valeur*, const ii*, const bd_valeur*, const bd_valeur*, const bd_valeur*, const bd_valeur* pmin,
                 const bd_valeur* pmax, const bd_valeur*)
{
    auto* j = static_cast<journal*>(d);
    // No item is made for an element, so the result is marked null.
    sortie->flags = II_NUL;
    // The parent's name comes from noms, so sur_structure must already have run for it. The two
    // bounds are joined without a separator: 1 and 1 give "11".
    j->lignes.push_back("E " + j->noms[parent->objet] + " " + t(texte) + " " + t(pmin) + t(pmax));
}

void sur_lien(bd_valeur*, bd_valeur*, bd_valeur*, void* d, const bd_valeur* qualificatif, const ii* parent,
              const bd_valeur*, const bd_valeur*, const bd_valeur*, const ii* enfant, const bd_valeur*,
              const bd_valeur*, const bd_valeur*)
{
    // The three output values are left untouched. Both ends are looked up in noms, so the child
    // structure has to be announced before its link, as "S LINE" precedes "L ORDER>LINE" in the
    // expected journal.
    auto* j = static_cast<journal*>(d);
    j->lignes.push_back("L " + j->noms[parent->objet] + ">" + j->noms[enfant->objet] + " " + t(qualificatif));
}

}  // namespace

TEST(Parcourir, LevelByLevelWithQualifiersTextsCommentsAndNoLoop)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, adresse{}, boucle{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            adresse = structure(b, m, "ADDRESS");
            texte_poser(b, order, "structure", "notice", "an order");
            composant(b, m, racine(b, adresse), "STREET", SS_ELEMENT);
            ii r = racine(b, order);
            ii no = composant(b, m, r, "NO", SS_ELEMENT);
            ii ligne = composant(b, m, r, "LINE", SS_SOUS_STRUCTURE);
            composant(b, m, noeud_de(b, ligne), "AMOUNT", SS_ELEMENT);
            ii ship = composant(b, m, r, "SHIP", SS_SOUS_STRUCTURE);
            // ADDRESS is used twice, so its links need qualifiers: the bracketed part gives
            // "billing" here, while SHIP has no brackets and gives its whole name. LINE is used
            // once and gets none.
            ii bill = composant(b, m, r, "BILL (billing)", SS_SOUS_STRUCTURE);
            ii total = composant(b, m, r, "TOTAL", SS_ELEMENT);
            ii tax = composant(b, m, r, "TAX (vat)", SS_ELEMENT);
            ii numero{}, montant{};
            item_commun_trouver_creer(b, &m.projet, "NUMBER", &numero);
            item_commun_trouver_creer(b, &m.projet, "MONEY", &montant);
            sous_struct_lier_item(b, &no, &numero);
            // TOTAL and TAX share MONEY, so the element's own part is added: "MONEY (TOTAL)" and
            // "MONEY (vat)". NO is the only user of NUMBER and shows the item's name alone.
            sous_struct_lier_item(b, &total, &montant);
            sous_struct_lier_item(b, &tax, &montant);
            sous_struct_lier_structure(b, &ship, &adresse, 1);
            sous_struct_lier_structure(b, &bill, &adresse, 1);
            /* A damaged model: ADDRESS refers back to ORDER. */
            boucle = composant(b, m, racine(b, adresse), "BACK", SS_SOUS_STRUCTURE);
            sous_struct_lier_structure(b, &boucle, &order, 0);
            g.fin();
        }
        journal j;
        j.b = b;
        j.projet = m.projet;
        // The initialisers are positional. The journal's address is what the callbacks receive as
        // d, and the notice attribute of item_commun says where a structure's comment is to be
        // written.
        structure_visiteur v{&j, nullptr, nullptr, attr("item_commun", "notice"), nullptr,
                             &sur_structure, &sur_element, &sur_lien, nullptr};
        // The walk needs an open log step because sur_structure adds items while it runs.
        bd_log_garde g(b, "walk");
        ii r = racine(b, order);
        structure_parcourir(b, &r, &v);
        // All structures and links come first, then the elements in the same level order. ADDRESS
        // is reached through two links, so it and STREET appear twice. BACK leaves no line: ORDER
        // is announced once and no link leads back to it.
        EXPECT_EQ(j.lignes, (std::vector<std::string>{
                                "S ORDER",
                                "E ORDER NUMBER 11",
                                "S LINE",
                                "L ORDER>LINE -",
                                "S ADDRESS",
                                "L ORDER>ADDRESS SHIP",
                                "S ADDRESS",
                                "L ORDER>ADDRESS billing",
                                "E ORDER MONEY (TOTAL) 11",
                                "E ORDER MONEY (vat) 11",
                                "E LINE AMOUNT 11",
                                "E ADDRESS STREET 11",
                                "E ADDRESS STREET 11",
                            }));
        ii premier{};
        // Finds the item by the name it was made for. ORDER was visited once, so the match is
        // unique; ADDRESS would match two items. The map keeps only the object, so the type is
        // taken from r.
        for (const auto& [objet, nom] : j.noms)
            if (nom == "ORDER") premier.objet = objet, premier.type = r.type;
        EXPECT_EQ(texte(b, premier, "item_commun", "notice"), "an order");
        g.fin();
    });
}

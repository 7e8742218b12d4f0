/*
** Kind and reference changes of a component: the codes of every old/new
** pair, links made with their questions and copies of descriptors, own
** compositions moved, copied or destroyed, and the descriptors a new kind
** does not carry cleared.
*/
#include "structures_test.h"

using namespace essai;

// Needs no project: changement_code works from two changement_etat values alone. Both sides carry
// the name X, so a row differs by kind and reference and by nothing else. The two tests below pass
// codes from this table to changement_appliquer by number.
TEST(Changements, CodesOfEveryPair)
{
    // The int is 1 for a substructure and 0 for a data element, and an empty string is no
    // reference. So {1, "A", 1, "", 2} is a substructure that loses its reference. A substructure
    // turned into an element with a reference gives 1 whether the name stays A or becomes B, and
    // two equal states give 14.
    struct cas {
        int ss_avant;
        const char* ref_avant;
        int ss_apres;
        const char* ref_apres;
        uint32_t code;
    } table[] = {
        {1, "A", 1, "B", 0}, {1, "A", 0, "A", 1}, {1, "A", 0, "B", 1}, {1, "A", 1, "", 2}, {1, "A", 0, "", 3},
        {0, "A", 1, "A", 4}, {0, "A", 0, "B", 5}, {0, "A", 1, "", 6}, {0, "A", 0, "", 7}, {1, "", 1, "B", 8},
        {1, "", 0, "B", 9}, {1, "", 0, "", 10}, {0, "", 1, "B", 11}, {0, "", 0, "B", 12}, {0, "", 1, "", 13},
        {0, "A", 0, "A", 14}, {1, "", 1, "", 14},
    };
    for (const cas& c : table) {
        changement_etat a{"X", c.ref_avant, c.ss_avant}, n{"X", c.ref_apres, c.ss_apres};
        EXPECT_EQ(changement_code(a, n), c.code) << c.ss_avant << c.ref_avant << ">" << c.ss_apres << c.ref_apres;
    }
}

// The blocks build on one another: code 2 gives BILL components of its own, and these are what the
// last block risks losing.
TEST(Changements, CompositionsMovedCopiedOrLost)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, adresse{}, ss{}, ref{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            adresse = structure(b, m, "ADDRESS");
            composant(b, m, racine(b, adresse), "STREET", SS_ELEMENT, 10);
            // Explicit sequences 10 and 20 let the copy made by code 2 be compared with its
            // source. ZIP is given none and receives 10 as the first child.
            ii ville = composant(b, m, racine(b, adresse), "CITY", SS_SOUS_STRUCTURE, 20);
            composant(b, m, noeud_de(b, ville), "ZIP", SS_ELEMENT);
            ss = composant(b, m, racine(b, order), "SHIP", SS_SOUS_STRUCTURE);
            texte_poser(b, ss, "sous_struct", "notice", "where to");
            composant(b, m, noeud_de(b, ss), "LINE1", SS_ELEMENT);
            ref = composant(b, m, racine(b, order), "BILL", SS_SOUS_STRUCTURE);
            sous_struct_lier_structure(b, &ref, &adresse, 1);
            g.fin();
        }
        /* Code 8 with a new structure: the own components move into it, and it takes the comment. */
        {
            reponses r({REP_OUI});
            bd_log_garde g(b, "code 8");
            // Code 8 is a substructure without reference that receives one. SHIP owns LINE1 here,
            // and since DELIVERY is new it can take LINE1 over instead of losing it.
            EXPECT_EQ(changement_appliquer(b, &ss, 8, "DELIVERY", &m.projet), 1);
            g.fin();
            ii d = suivre(b, ss, "sous_struct", "le_structure");
            EXPECT_EQ(texte(b, d, "structure", "nom"), "DELIVERY");
            EXPECT_EQ(texte(b, d, "structure", "notice"), "where to");
            EXPECT_EQ(fils(b, racine(b, d)), (std::vector<std::string>{"LINE1:10"}));
            EXPECT_TRUE(fils(b, noeud_de(b, ss)).empty());
            EXPECT_EQ(r.vus(), (std::vector<std::string>{"This data structure does not exist. Do you want to create it?"}));
        }
        /* Code 2: the referenced structure's components are copied, nested ones too, sequences kept. */
        {
            bd_log_garde g(b, "code 2");
            EXPECT_EQ(changement_appliquer(b, &ref, 2, "", &m.projet), 1);
            g.fin();
            EXPECT_EQ(suivre(b, ref, "sous_struct", "le_structure").objet, 0u);
            EXPECT_EQ(fils(b, noeud_de(b, ref)), (std::vector<std::string>{"STREET:10", "CITY:20"}));
            // st::enfants takes the node's address, so the node returned by value needs a variable
            // first. Index 1 is CITY, the second by sequence.
            ii nr = noeud_de(b, ref);
            ii ville = st::enfants(b, &nr)[1];
            EXPECT_EQ(fils(b, noeud_de(b, ville)), (std::vector<std::string>{"ZIP:10"}));
            EXPECT_EQ(hierar(b, noeud_de(b, ville)), "ORDER\n/BILL\n/CITY");
        }
        /* Code 8 towards an existing structure asks whether the composition may go: No keeps it. */
        for (int reponse : {REP_NON, REP_OUI}) {
            // No comes first because it leaves STREET and CITY in place, so the second pass still
            // has a composition to give up.
            reponses r({reponse});
            bd_log_garde g(b, "code 8 existing");
            int ok = changement_appliquer(b, &ref, 8, "ADDRESS", &m.projet);
            EXPECT_EQ(ok, reponse == REP_OUI ? 1 : 0);
            // After a No the function returns 0 and the transaction is not ended with fin; the two
            // components must still be readable.
            if (ok) g.fin();
            EXPECT_EQ(fils(b, noeud_de(b, ref)).size(), reponse == REP_OUI ? 0u : 2u);
            EXPECT_EQ(r.vus(), (std::vector<std::string>{
                                   "The composition of this substructure will be lost. Do you still want to pursue this action?"}));
        }
    });
}

// A change of kind takes three steps in one transaction: the caller writes categorie,
// changement_appliquer moves the link for the code, and changement_nettoyer, given the same code,
// clears what the new kind does not carry.
TEST(Changements, KindChangesLinkAndClear)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, ss{}, el{}, dom{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            ii adresse = structure(b, m, "ADDRESS");
            ss = composant(b, m, racine(b, order), "SHIP", SS_SOUS_STRUCTURE);
            sous_struct_lier_structure(b, &ss, &adresse, 1);
            texte_poser(b, ss, "sous_struct", "cho_spe_min", "1");
            el = composant(b, m, racine(b, order), "CUSTOMER", SS_ELEMENT);
            bdut_add(b, &dom, mf::comp("domaine"));
            lier(b, dom, "domaine", "le_projet", m.projet);
            texte_poser(b, dom, "domaine", "nom", "D");
            lier(b, el, "sous_struct", "le_domaine", dom);
            entier_poser(b, el, "sous_struct", "longueur", 12);
            g.fin();
        }
        /* A substructure on ADDRESS becomes a data element on the item ADDRESS (asked, created). */
        {
            reponses r({REP_OUI});
            bd_log_garde g(b, "code 1");
            entier_poser(b, ss, "sous_struct", "categorie", SS_ELEMENT);
            ASSERT_EQ(changement_appliquer(b, &ss, 1, "ADDRESS", &m.projet), 1);
            changement_nettoyer(b, &ss, 1);
            g.fin();
            EXPECT_EQ(texte(b, suivre(b, ss, "sous_struct", "le_item_commun"), "item_commun", "nom"), "ADDRESS");
            // texte gives <null> for a cleared attribute, while valeur_texte gives an empty
            // string, as for longueur below.
            EXPECT_EQ(texte(b, ss, "sous_struct", "suffix_max"), "<null>");
            EXPECT_EQ(texte(b, ss, "sous_struct", "cho_spe_min"), "<null>");
            EXPECT_EQ(r.vus(), (std::vector<std::string>{"This common item does not exist. Do you want to create it?"}));
        }
        /* A data element with a domain becomes a substructure on a new structure: length and domain go. */
        {
            reponses r({REP_OUI});
            bd_log_garde g(b, "code 11");
            entier_poser(b, el, "sous_struct", "categorie", SS_SOUS_STRUCTURE);
            // Code 11 is an element without reference that becomes a substructure with one: the
            // domain this component has does not count as a reference.
            ASSERT_EQ(changement_appliquer(b, &el, 11, "CUSTOMER", &m.projet), 1);
            changement_nettoyer(b, &el, 11);
            g.fin();
            EXPECT_EQ(valeur_texte(el, "sous_struct", "longueur"), "");
            EXPECT_EQ(suivre(b, el, "sous_struct", "le_domaine").objet, 0u);
        }
        /* Linking ORDER's component to ORDER itself is refused. */
        {
            reponses r;
            bd_log_garde g(b, "recursion");
            // By now CUSTOMER is a substructure linked to the structure CUSTOMER, so naming ORDER
            // is code 0, one reference replaced by another. ORDER holds this component, and the
            // link would put ORDER inside itself.
            EXPECT_EQ(changement_appliquer(b, &el, 0, "ORDER", &m.projet), 0);
            EXPECT_EQ(r.vus(), (std::vector<std::string>{
                                   "This data structure name is not allowed. Attempt to make a data structure recursive. "}));
        }
    });
}

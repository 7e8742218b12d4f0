/*
** A data structure turned into relational objects: a table per structure,
** a column per element (named after its common item, nullable only for a
** minimum of 0), one primary key from the identifying elements, a
** connector with two directions per one-to-many relation, and an
** associative table instead of every many-to-many one.  A second run adds
** nothing; a connector's user-given name stays, a computed one takes the
** relation's name.
*/
#include "dico_test.h"

#include "modeller/relational/edition.h"
#include "modeller/shell/voisins.h"
#include "modeller/tools/structures/structures.h"
#include "repository/store/meta_module.h"

#include "platform/base/str.h"

#include <map>

using namespace essai;

namespace {

ii table_nommee(bd_base* b, const ii& schema, const std::string& nom)
{
    ii t{};
    ii_enum e;
    bool trouvee = false;
    ii_enum_debut(b, &e, 0, &schema, attr("repres_velq", "les_table"), &t);
    while (!trouvee && ii_enum_suivant(&e)) trouvee = texte(b, t, "table", "nom") == nom;
    ii_enum_fin(&e);
    if (!trouvee) t = ii{};
    return t;
}

std::vector<ii> membres_de(bd_base* b, const ii& o, const char* c, const char* coll)
{
    std::vector<ii> r;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &o, attr(c, coll), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

/* "NAME:sequence:nullable" of each column, in sequence order. */
std::vector<std::string> colonnes(bd_base* b, const ii& table)
{
    std::map<uint32_t, std::string> m;
    for (const ii& c : membres_de(b, table, "table", "les_colonne")) {
        const uint32_t s = uint32_t(std::stoul(valeur(b, c, "colonne", "sequence")));
        m[s] = texte(b, c, "colonne", "nom") + ":" + std::to_string(s) + ":" + valeur(b, c, "colonne", "null_poss");
    }
    std::vector<std::string> r;
    for (auto& [s, t] : m) r.push_back(t);
    return r;
}

/* The primary key: "NAME:sequence" of its members, then "+n" for its direction links. */
std::vector<std::string> cle_primaire(bd_base* b, const ii& table)
{
    std::vector<std::string> r;
    ii cle{};
    if (cle_trouver(&cle, &table, CLE_IDENTIFIANTE, 0)) return r;  /* 1: none */
    std::map<uint32_t, std::string> m;
    for (const ii& mb : membres_de(b, cle, "combinaison", "les_comb_coln")) {
        const uint32_t s = uint32_t(std::stoul(valeur(b, mb, "comb_coln", "sequence")));
        m[s] = texte(b, suivre(b, mb, "comb_coln", "le_colonne"), "colonne", "nom") + ":" + std::to_string(s);
    }
    for (auto& [s, t] : m) r.push_back(t);
    r.push_back("+" + std::to_string(membres_de(b, cle, "combinaison", "les_comb_dir").size()));
    return r;
}

/* "TABLE>FOREIGN min..max child" of each direction of the table, sorted. */
std::vector<std::string> directions(bd_base* b, const ii& table)
{
    std::vector<std::string> r;
    for (const ii& d : membres_de(b, table, "table", "les_direction"))
        r.push_back(texte(b, suivre(b, d, "direction", "le_table_etran"), "table", "nom") + " " +
                    valeur(b, d, "direction", "conn_min") + ".." + valeur(b, d, "direction", "conn_max") + " " +
                    valeur(b, d, "direction", "est_enfant"));
    std::sort(r.begin(), r.end());
    return r;
}

struct compte {
    size_t tables, colonnes, connecteurs, directions;
    bool operator==(const compte&) const = default;
};

compte compter(bd_base* b, const ii& schema)
{
    compte c{nb_occurrences(b, schema, "repres_velq", "les_table"), 0,
             nb_occurrences(b, schema, "repres_velq", "les_connecteur"),
             nb_occurrences(b, schema, "repres_velq", "les_direction")};
    for (const ii& t : membres_de(b, schema, "repres_velq", "les_table"))
        c.colonnes += nb_occurrences(b, t, "table", "les_colonne");
    return c;
}

ii composant(bd_base* b, const modele& m, const ii& noeud, const char* nom, uint32_t categorie)
{
    ii s{};
    EXPECT_EQ(sous_struct_creer(b, &m.projet, &noeud, 0, nom, categorie, &s), 1) << nom;
    return s;
}

ii racine(bd_base* b, const ii& structure) { return suivre(b, structure, "structure", "le_noeud_struct"); }

/* An element with its minimum and identifying flag (null when not given). */
ii element(bd_base* b, const modele& m, const ii& noeud, const char* nom, const char* min, const char* ident = nullptr)
{
    ii e = composant(b, m, noeud, nom, SS_ELEMENT);
    if (min) texte_poser(b, e, "sous_struct", "prefix_min", min);
    if (ident) texte_poser(b, e, "sous_struct", "prefix_ident", ident);
    return e;
}

ii relation(bd_base* b, const modele& m, const ii& noeud, const char* nom, const char* max1, const char* max2)
{
    ii r = composant(b, m, noeud, nom, SS_SOUS_STRUCTURE);
    texte_poser(b, r, "sous_struct", "prefix_min", "1");
    texte_poser(b, r, "sous_struct", "prefix_max", max1);
    texte_poser(b, r, "sous_struct", "suffix_min", "1");
    texte_poser(b, r, "sous_struct", "suffix_max", max2);
    return r;
}

/* ORDER: five elements (two identifying), a one-to-many LINE of its own
** composition (identifying on both sides), PRODUCT many-to-many through a named relation,
** CUSTOMER many-to-many through an unnamed one. */
struct commande {
    ii order{}, ligne{};
    commande(bd_base* b, const modele& m)
    {
        changer(b, [&] {
            order = structure_creer(b, m, "ORDER");
            ii produit = structure_creer(b, m, "PRODUCT"), client = structure_creer(b, m, "CUSTOMER");
            element(b, m, racine(b, produit), "P_NAME", nullptr);
            element(b, m, racine(b, client), "C_NAME", nullptr);
            const ii r = racine(b, order);
            ii numero{}, no = element(b, m, r, "NO", "1", "1");
            item_commun_trouver_creer(b, &m.projet, "NUMBER", &numero);
            sous_struct_lier_item(b, &no, &numero);
            element(b, m, r, "CODE", "0", "1");
            ii note = element(b, m, r, "NOTE", "x"), date = element(b, m, r, "DATE", nullptr);
            texte_poser(b, note, "sous_struct", "alias", "N");
            texte_poser(b, date, "sous_struct", "alias", "N");
            texte_poser(b, order, "structure", "nom_code", "ORD");
            texte_poser(b, produit, "structure", "nom_code", "ORD");
            element(b, m, r, "FEE", "0");
            ligne = relation(b, m, r, "LINE", "N", "1");
            texte_poser(b, ligne, "sous_struct", "suffix_dep", "1");
            texte_poser(b, ligne, "sous_struct", "prefix_ident", "1");
            element(b, m, suivre(b, ligne, "sous_struct", "le_noeud_struct"), "AMOUNT", nullptr);
            ii vend = relation(b, m, r, "SELLS (sells)", "N", "N");
            sous_struct_lier_structure(b, &vend, &produit, 1);
            /* Identifying on both sides: no key is made for directions that do not stay. */
            texte_poser(b, vend, "sous_struct", "prefix_ident", "1");
            texte_poser(b, vend, "sous_struct", "suffix_dep", "1");
            ii achete = relation(b, m, r, "CUSTOMER", "N", "N");
            sous_struct_lier_structure(b, &achete, &client, 1);
        });
    }
    static ii structure_creer(bd_base* b, const modele& m, const char* nom)
    {
        ii s{};
        structure_trouver_creer(b, &m.projet, nom, &s);
        return s;
    }
};

/* What the walk was handed as its progress window: its title and its text after the walk. */
using depot_fn = void (*)(const ii*, fen_repres*, fenetre);
meta_procedure g_depot_reel = nullptr;
std::string g_progression_vue;

void depot_espion(const ii* structure, fen_repres* f, fenetre progression)
{
    reinterpret_cast<depot_fn>(g_depot_reel)(structure, f, progression);
    g_progression_vue = progression ? titre(progression) + "|" + libelle(progression, 1) : "none";
}

}  // namespace

TEST(StructureDepot, TablesColumnsKeysConnectorsAndAssociativeTables)
{
    qor_run run = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        fen_repres* f = diagramme_montrer(m);
        ASSERT_NE(f, nullptr);
        commande c(b, m);

        /* Bound by name at start-up, where the drop of a component looks it up. */
        meta_procedure p = meta_callbacks_chercher("structure_depot_maj");
        ASSERT_TRUE(p && meta_proc_est_construite(p));
        changer(b, [&] { structure_depot_maj(&c.order, f, 0); });

        EXPECT_EQ(noms(b, m.schema, "repres_velq", "les_table", "table"),
                  (std::vector<std::string>{"CUSTOMER", "LINE", "ORDER", "ORDER/CUSTOMER", "PRODUCT", "sells"}));
        const ii order = table_nommee(b, m.schema, "ORDER"), ligne = table_nommee(b, m.schema, "LINE");
        /* Nullable only for a minimum of 0; a text that is no number or no
        ** minimum is not, nor is a key member (CODE, minimum 0). */
        const std::vector<std::string> attendues{"NUMBER:10:0", "CODE:20:0", "NOTE:30:0", "DATE:40:0", "FEE:50:1"};
        EXPECT_EQ(colonnes(b, order), attendues);
        EXPECT_EQ(cle_primaire(b, order), (std::vector<std::string>{"NUMBER:10", "CODE:20", "+1"}));
        /* Coded names and aliases given twice were made unique once, and stay so. */
        EXPECT_EQ(noms(b, order, "table", "les_colonne", "colonne", "alias"),
                  (std::vector<std::string>{"<null>", "<null>", "<null>", "N", "N.1"}));
        EXPECT_EQ(noms(b, m.schema, "repres_velq", "les_table", "table", "nom_code"),
                  (std::vector<std::string>{"<null>", "<null>", "<null>", "<null>", "ORD", "ORD.1"}));
        EXPECT_EQ(colonnes(b, ligne), std::vector<std::string>{"AMOUNT:10:0"});
        /* Each side's key takes its direction: the parent's (identifying) and the child's (dependent). */
        EXPECT_EQ(cle_primaire(b, ligne), std::vector<std::string>{"+1"});

        /* No direct connector for a many-to-many relation: two parent
        ** directions towards its associative table instead. */
        EXPECT_EQ(directions(b, order), (std::vector<std::string>{"LINE 1..N 0", "ORDER/CUSTOMER 1..N 0", "sells 1..N 0"}));
        EXPECT_EQ(directions(b, ligne), std::vector<std::string>{"ORDER 1..1 1"});
        const ii produit = table_nommee(b, m.schema, "PRODUCT");
        EXPECT_EQ(directions(b, produit), std::vector<std::string>{"sells 1..N 0"});
        EXPECT_EQ(cle_primaire(b, produit), std::vector<std::string>{});
        const ii vend = table_nommee(b, m.schema, "sells");
        EXPECT_EQ(directions(b, vend), (std::vector<std::string>{"ORDER 1..1 1", "PRODUCT 1..1 1"}));
        EXPECT_EQ(cle_primaire(b, vend), std::vector<std::string>{"+2"});
        EXPECT_EQ(cle_primaire(b, table_nommee(b, m.schema, "ORDER/CUSTOMER")), std::vector<std::string>{"+2"});
        /* One connector per direction pair, the many-to-many ones deleted. */
        const compte avant = compter(b, m.schema);
        EXPECT_EQ(avant.connecteurs, 5u);
        EXPECT_EQ(avant.directions, 10u);

        /* Again: nothing new. */
        changer(b, [&] { structure_depot_maj(&c.order, f, 0); });
        EXPECT_EQ(compter(b, m.schema), avant);
        EXPECT_EQ(colonnes(b, order), attendues);
        EXPECT_EQ(cle_primaire(b, order), (std::vector<std::string>{"NUMBER:10", "CODE:20", "+1"}));
        /* Coded names and aliases given twice were made unique once, and stay so. */
        EXPECT_EQ(noms(b, order, "table", "les_colonne", "colonne", "alias"),
                  (std::vector<std::string>{"<null>", "<null>", "<null>", "N", "N.1"}));
        EXPECT_EQ(noms(b, m.schema, "repres_velq", "les_table", "table", "nom_code"),
                  (std::vector<std::string>{"<null>", "<null>", "<null>", "<null>", "ORD", "ORD.1"}));

        /* What was deleted meanwhile comes back, after the others. */
        changer(b, [&] {
            for (const ii& col : membres_de(b, order, "table", "les_colonne"))
                if (texte(b, col, "colonne", "nom") == "DATE") bdut_detruire(b, &col);
        });
        changer(b, [&] { structure_depot_maj(&c.order, f, 0); });
        EXPECT_EQ(colonnes(b, order), (std::vector<std::string>{"NUMBER:10:0", "CODE:20:0", "NOTE:30:0", "FEE:40:1",
                                                                 "DATE:50:0"}));
        EXPECT_EQ(compter(b, m.schema), avant);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(StructureDepot, ConnectorNamesUserGivenKeptComputedReplaced)
{
    qor_run run = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        fen_repres* f = diagramme_montrer(m);
        ASSERT_NE(f, nullptr);
        commande c(b, m);
        changer(b, [&] { structure_depot_maj(&c.order, f, 0); });
        const ii ligne = table_nommee(b, m.schema, "LINE");
        const ii d = suivre(b, ligne, "table", "les_direction");
        const ii k = suivre(b, d, "direction", "le_connecteur");
        ASSERT_FALSE(ii_est_nul(&k));
        const compte avant = compter(b, m.schema);

        /* A user-given name stays when the relation has none. */
        changer(b, [&] {
            texte_poser(b, k, "connecteur", "nom", "ITEMS");
            entier_poser(b, k, "connecteur", "nom_calcule", 0);
        });
        changer(b, [&] { structure_depot_maj(&c.order, f, 0); });
        EXPECT_EQ(texte(b, k, "connecteur", "nom"), "ITEMS");
        EXPECT_EQ(compter(b, m.schema), avant);

        /* A computed one takes the relation's name. */
        changer(b, [&] {
            texte_poser(b, c.ligne, "sous_struct", "nom", "LINE (lines)");
            entier_poser(b, k, "connecteur", "nom_calcule", 1);
        });
        changer(b, [&] { structure_depot_maj(&c.order, f, 0); });
        EXPECT_EQ(texte(b, k, "connecteur", "nom"), "lines");
        EXPECT_EQ(compter(b, m.schema), avant);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(StructureDepot, DroppedDataStructureNamesItselfAndLinksNewTablesToTheComponent)
{
    qor_run run = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        fen_repres* f = diagramme_montrer(m);
        ASSERT_NE(f, nullptr);
        commande c(b, m);

        /* The progress dialog's item 1 names the structure. */
        fenetre dlg = 0;
        dlg_creer2(qor_ctx(), &dlg, 0, nullptr, 21940, DLG_NON_MODAL, nullptr, 0, nullptr);
        ASSERT_NE(dlg, 0);
        changer(b, [&] { structure_depot_maj(&c.order, f, dlg); });
        EXPECT_EQ(libelle(dlg, 1), "Processing data structure \"ORDER\"...");
        dlg_terminer(dlg);
        const compte faites = compter(b, m.schema);

        /* An error inside the walk ends the run with nothing of it kept. */
        fen_repres faux = *f;
        faux.repres = m.projet;
        EXPECT_NE(code_leve([&] { structure_depot_maj(&c.order, &faux, 0); }), 0);
        EXPECT_EQ(compter(b, m.schema), faites);
        EXPECT_LT(b->trans_etat, uint32_t(BD_ETAT_NOMMEE));

        /* Dropped from a component whose data structure it is: only the
        ** tables this drop adds get their "Creation" link. */
        changer(b, [&] {
            for (const ii& t : membres_de(b, m.schema, "repres_velq", "les_table"))
                if (texte(b, t, "table", "nom") == "LINE") bdut_detruire(b, &t);
        });
        ii composante{};
        changer(b, [&] {
            bdut_add(b, &composante, mf::comp("composante"));
            lier(b, composante, "composante", "le_projet", m.projet);
            lier(b, composante, "composante", "le_represent", m.represent);
            texte_poser(b, composante, "composante", "nom", "Order");
            lier(b, composante, "composante", "le_structure", c.order);
        });
        dico_depot_requete r{1, {0, 0}, {}, 0, composante, 0};
        r.symbole.flags = II_NUL;
        g_depot_reel = meta_callbacks_chercher("structure_depot_maj");
        ASSERT_NE(g_depot_reel, nullptr);
        meta_callbacks_enregistrer("structure_depot_maj", reinterpret_cast<meta_procedure>(&depot_espion));
        g_progression_vue.clear();
        structure_composantes_maj(&r, f);
        meta_callbacks_enregistrer("structure_depot_maj", g_depot_reel);
        EXPECT_EQ(g_progression_vue, "Data Structures|Processing data structure \"ORDER\"...");
        const ii ligne = table_nommee(b, m.schema, "LINE");
        ASSERT_FALSE(ii_est_nul(&ligne));
        EXPECT_EQ(nb_occurrences(b, ligne, "table", "les_comp_table"), 1u);
        EXPECT_EQ(cle_primaire(b, ligne), std::vector<std::string>{"+1"});
        EXPECT_EQ(nb_occurrences(b, table_nommee(b, m.schema, "ORDER"), "table", "les_comp_table"), 0u);
        /* (Deleting the table left its connector behind, without directions.) */
        const compte apres = compter(b, m.schema);
        EXPECT_EQ(apres.tables, faites.tables);
        EXPECT_EQ(apres.colonnes, faites.colonnes);
        EXPECT_EQ(apres.directions, faites.directions);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* The identifier values "0", "1" and "N" the outside plug-in is handed are
** built at start, anew for each run, and freed at its end. */
TEST(StructureDepot, TheIdentifierConstantsLiveForTheRun)
{
    for (int tour = 0; tour < 2; ++tour) {
        qor_run run = lancer([] {
            const char* attendus[] = {"0", "1", "N"};
            for (uint32_t i = 0; i < 3; ++i) {
                const bd_valeur* v = struct_constante(i);
                ASSERT_NE(v, nullptr) << i;
                EXPECT_EQ(v->type, bd_pmtype_from_nom(qor_ctx(), "IDENT"));
                EXPECT_FALSE(v->flags & BD_VAL_NUL);
                char texte[STR_TAILLE_VALEUR] = {};
                ident_to_str(qor_ctx(), texte, bd_val(v));
                EXPECT_STREQ(texte, attendus[i]);
            }
            EXPECT_EQ(struct_constante(3), nullptr);
        });
        EXPECT_TRUE(run.corps_execute);
        EXPECT_EQ(run.blocs_restants, 0u) << tour;
    }
}

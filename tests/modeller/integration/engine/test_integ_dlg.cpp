/*
** The decision dialog driven headless: pairs made by name and undone,
** an operation chosen for unpaired lines, a table never linked to a view;
** and Tools > Integrate, which links the two schemas and writes the
** report's header before the run.
*/
#include "integ_test.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

using namespace essai_integ;

namespace {

// These numbers must match the items of the decision dialog. The tests use 1 and 2 directly for
// accepting and cancelling. Number 4 is also the list of lines in the descriptor dialog, so a
// number only has a meaning together with the dialog it is sent to.
enum : int32_t { L_PAIRES = 4, L_SOURCE = 10, L_DEST = 13, P_SOURCE = 18, P_DEST = 19, B_DELIER = 8, B_LIER = 16, B_PAR_NOM = 17 };

// Sends the command event that a popup choice would produce, without opening a menu: w[1] is the
// popup's item and w[2] the choice within it. The event names no line, so the callers first select
// the line the choice is meant for.
void popup_choisir(fenetre dlg, int32_t popup, int32_t id)
{
    fen_evt e{};
    e.w[0] = EV_POPUP_COMMANDE;
    e.w[1] = popup;
    e.w[2] = id;
    fm_send(dlg, &e);
}

}  // namespace

TEST(IntegrationDialog, LinkByNamePairsTablesAndTheirColumns)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1", "C2"});
        s.table('U', "T1", {"C1", "C3", "C2"});      /* not derived: nothing pairs by itself */
        integ_requete r = s.requete();
        int32_t avant = -1, apres = -1;
        bool lier_actif = false;
        // The responder has to be registered before integrer() is called, because it runs while
        // the dialog is open. Its last press, on item 1, accepts the dialog and lets the run go
        // on. The results go into locals captured by reference, which are checked once integrer()
        // has returned.
        gui_repondre_dialogue([&](fenetre dlg) {
            avant = liste_get_nb(dlg, L_PAIRES);
            lier_actif = dlg_est_actif_item(dlg, B_PAR_NOM) != 0;
            simul_presser(dlg, B_PAR_NOM);
            apres = liste_get_nb(dlg, L_PAIRES);
            simul_presser(dlg, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_EQ(avant, 0);
        EXPECT_TRUE(lier_actif);
        EXPECT_EQ(apres, 1);
        // The added column takes its place from the source, not the end of the table: C1,C2
        // integrated with C1,C3,C2 gives C1,C3,C2.
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1,C3,C2)"}))
            << "Link and Integ.: the columns paired by name, C3 added";
        // Linking by name leaves a lasting trace in the source: the table and its column C2 now
        // derive from their destination counterparts, as if they had been created derived.
        EXPECT_EQ(suivre(s.b, s.t.at("U.T1"), "table", "le_table_su").objet, s.t.at("S.T1").objet);
        EXPECT_EQ(suivre(s.b, s.c.at("U.T1.C2"), "colonne", "le_colonne_su").objet, s.c.at("S.T1.C2").objet);
    });
}

/* Names that differ only by the case of accented letters are one name. */
TEST(IntegrationDialog, LinkByNameFoldsAccentedCapitals)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "ÉTAT", {"NUMÉRO", "B"});
        s.table('U', "état", {"numéro", "b", "X"});
        integ_requete r = s.requete();
        int32_t apres = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_presser(dlg, B_PAR_NOM);
            apres = liste_get_nb(dlg, L_PAIRES);
            simul_presser(dlg, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_EQ(apres, 1);
        // The two pairs found by folding take the spelling of the source, so ÉTAT(NUMÉRO,B)
        // becomes état(numéro,b), and X, which has no counterpart, is added after them. Had the
        // folding failed, nothing would pair and the table état would stand as a separate one.
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"état(numéro,b,X)"})) << rapport;
        // The maps t and c are still read with the names given at creation. The table is found
        // under "S.ÉTAT" although the run has renamed it.
        EXPECT_EQ(suivre(s.b, s.t.at("U.état"), "table", "le_table_su").objet, s.t.at("S.ÉTAT").objet);
        EXPECT_EQ(suivre(s.b, s.c.at("U.état.numéro"), "colonne", "le_colonne_su").objet, s.c.at("S.ÉTAT.NUMÉRO").objet);
    });
}

TEST(IntegrationDialog, UnlinkSplitsAPairAndNoneLeavesALineAlone)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1"});
        s.table('U', "T1", {"C1"}, true);
        s.table('U', "NEW", {"X1"});
        integ_requete r = s.requete();
        gui_repondre_dialogue([&](fenetre dlg) {
            // T1 was created as derived, so the dialog opens with it already paired. NEW has no
            // counterpart and waits in the source list. Unlinking sends one half of the pair to
            // each list: the source goes from 1 line to 2 and the destination from 0 to 1.
            EXPECT_EQ(liste_get_nb(dlg, L_PAIRES), 1);
            simul_liste_choisir(dlg, L_PAIRES, 0);
            simul_presser(dlg, B_DELIER);
            EXPECT_EQ(liste_get_nb(dlg, L_PAIRES), 0);
            EXPECT_EQ(liste_get_nb(dlg, L_SOURCE), 2);
            EXPECT_EQ(liste_get_nb(dlg, L_DEST), 1);
            /* NEW sorts first: set it to "None" (the second item of the "Add" menu). */
            simul_liste_choisir(dlg, L_SOURCE, 0);
            // Only NEW is set to "None". The two halves of T1 keep their default operations, which
            // add the source line and delete the destination one.
            popup_choisir(dlg, P_SOURCE, 2);
            simul_presser(dlg, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1)"}))
            << "the old T1 deleted, a new T1 added, NEW left alone";
        // The source table must no longer derive from the deleted object. The comparison is on the
        // object and not on the name, since the old and the new table are both called T1.
        ii lien = suivre(s.b, s.t.at("U.T1"), "table", "le_table_su");
        EXPECT_NE(lien.objet, s.t.at("S.T1").objet);
        // The "U." in the report does not tell the side: the table deleted from the destination
        // and the one added from the source are both reported as "U.T1".
        EXPECT_TRUE(contient(rapport, " \"U.T1\" deleted\n")) << rapport;
        EXPECT_TRUE(contient(rapport, " \"U.T1\" added\n")) << rapport;
    });
}

/* A table unlinked and left alone on both sides: its columns, keys and choices are no
** longer derived from the other table's either (they were left derived from a table their
** own is not derived from). */
TEST(IntegrationDialog, AnUnlinkedTableTakesItsComponentsWithIt)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1", "C2"});
        s.table('U', "T1", {"C1", "C2"}, true);
        // Checks the starting point: the columns are derived along with their table. Without this,
        // the null links expected at the end would prove nothing about the unlinking.
        ASSERT_EQ(suivre(s.b, s.c.at("U.T1.C1"), "colonne", "le_colonne_su").objet, s.c.at("S.T1.C1").objet);
        integ_requete r = s.requete();
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_choisir(dlg, L_PAIRES, 0);
            simul_presser(dlg, B_DELIER);
            // Both halves need "None". A source line left at its default would be added to the
            // destination and a destination line left at its default would be deleted, as in the
            // previous test. Each list holds a single line here, hence index 0 in both.
            simul_liste_choisir(dlg, L_SOURCE, 0);
            popup_choisir(dlg, P_SOURCE, 2);
            simul_liste_choisir(dlg, L_DEST, 0);
            popup_choisir(dlg, P_DEST, 2);
            simul_presser(dlg, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1) << rapport;
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1,C2)"})) << rapport;
        // ii_est_nul() takes an address, and the cast to a const reference gives the result of
        // suivre() one. A temporary bound this way lives until the end of the full expression, so
        // the pointer must not be kept any longer.
        EXPECT_TRUE(ii_est_nul(&(const ii&)suivre(s.b, s.t.at("U.T1"), "table", "le_table_su")));
        for (const char* c : {"U.T1.C1", "U.T1.C2"})
            EXPECT_TRUE(ii_est_nul(&(const ii&)suivre(s.b, s.c.at(c), "colonne", "le_colonne_su"))) << c;
    });
}

TEST(IntegrationDialog, ATableIsNeverLinkedToAView)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "V1", {"C1"});
        ii v = s.table('U', "V1", {"C1"});
        {
            // Only the source V1 becomes a view. The name and the column are the same on both
            // sides, so this flag is the one difference that can keep the two from being linked.
            bd_log_garde g(s.b, "view");
            entier_poser(s.b, v, "table", "est_vue", 1);
            g.fin();
        }
        integ_requete r = s.requete();
        // Both start at true, the opposite of what is expected, so that the checks below fail if
        // the responder never runs.
        bool lier = true, par_nom = true;
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_choisir(dlg, L_SOURCE, 0);
            simul_liste_choisir(dlg, L_DEST, 0);
            lier = dlg_est_actif_item(dlg, B_LIER) != 0;
            par_nom = dlg_est_actif_item(dlg, B_PAR_NOM) != 0;
            simul_presser(dlg, 2);
        });
        // Cancelling asks for a confirmation. The answer has to be waiting before the run starts,
        // and a confirmed cancel makes integrer() return 0.
        gui_repondre_alerte(REP_OUI);
        EXPECT_EQ(integrer(r).first, 0);
        EXPECT_FALSE(lier);
        EXPECT_FALSE(par_nom);
    });
}

/* Two connectors that join the same pair of tables, one on each side, are linked as compatible. */
TEST(IntegrationDialog, LinkCompatiblesPairsConnectorsByTheirTables)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "P", {"ID"});
        s.table('S', "C", {"ID"});
        s.table('U', "P", {"ID"}, true);
        s.table('U', "C", {"ID"}, true);
        ii cs = s.connecteur('S', "R_S", "P", "C");
        ii cu = s.connecteur('U', "R_U", "P", "C");
        integ_requete r = s.requete();
        // The tables are decided in a first dialog and the connectors in a second. Responders are
        // used up in the order they were registered, so this one must come before the one that
        // looks at the connectors.
        accepter_dialogues(1);              /* the tables */
        bool compatibles = false;
        int32_t paires = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            // The tables P and C are derived and pair by themselves, but the two connectors were
            // created independently and have different names. They start unpaired until item 29,
            // "Link Compatibles", matches them by the tables they join.
            EXPECT_EQ(liste_get_nb(dlg, 4), 0);
            compatibles = dlg_est_actif_item(dlg, 29) != 0;
            simul_presser(dlg, 29);
            paires = liste_get_nb(dlg, 4);
            simul_presser(dlg, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_TRUE(compatibles);
        EXPECT_EQ(paires, 1);
        EXPECT_EQ(s.essai_sch_membres(s.super, "repres_velq", "les_connecteur").size(), 1u)
            << "paired, not added beside the other:\n" << rapport;
        /* Their directions are now linked by derivation. */
        for (const ii& d : s.essai_sch_membres(cu, "connecteur", "les_direction")) {
            // Goes from a source direction to the one it derives from, then up to that direction's
            // connector, which must be the destination's R_S. Linking the connectors therefore has
            // to link their directions as well.
            ii su = suivre(s.b, d, "direction", "le_direction_su");
            EXPECT_EQ(suivre(s.b, su, "direction", "le_connecteur").objet, cs.objet);
        }
    });
}

TEST(IntegrationDialog, ToolsIntegrateLinksTheSchemasAndWritesTheHeader)
{
    lancer([&] {
        deux_schemas s;
        ii soeur = essai_sch::schema_ajouter(s.b, s.m, s.super, "SIB");
        integ_requete r;
        r.base_source = r.base_destination = s.b;
        r.schema_source = s.sous;
        r.schema_destination = s.super;
        // Returns 1 when one schema is derived from the other, and records in the options which
        // way round they are. With the sub-schema as source INTEG_O_SOURCE_DERIVEE is set; after
        // the swap it must be cleared again, since the same request is reused.
        EXPECT_EQ(integ_schemas_lies(&r), 1);
        EXPECT_TRUE(r.options & INTEG_O_SOURCE_DERIVEE);
        std::swap(r.schema_source, r.schema_destination);
        EXPECT_EQ(integ_schemas_lies(&r), 1);
        EXPECT_FALSE(r.options & INTEG_O_SOURCE_DERIVEE);
        // SIB and the sub-schema share a parent, but neither derives from the other, so they do
        // not count as linked.
        r.schema_destination = soeur;
        r.schema_source = s.sous;
        EXPECT_EQ(integ_schemas_lies(&r), 0) << "two sub-schemas of one tree";

        s.table('S', "T1", {"C1"});
        s.table('U', "T1", {"C1", "C2"}, true);
        // Must exist before integ_commande() runs, because the header and the report are read back
        // from its texte afterwards.
        visionneuse vue;
        bool integrer_actif = false;
        gui_repondre_dialogue([&](fenetre dlg) {
            integrer_actif = dlg_est_actif_item(dlg, 1) != 0;
            simul_presser(dlg, 1);
        });
        accepter_dialogues(1);
        bd_base* base_super = nullptr;
        ii schema_super{};
        // The command takes the parent schema and its base from this lookup, so the test stops
        // here if it fails instead of running the command on null values.
        ASSERT_EQ(schema_super_trouver(&base_super, &schema_super, s.b, &s.sous), 1);
        integ_commande(s.b, &s.sous, base_super, &schema_super);
        EXPECT_TRUE(integrer_actif);
        EXPECT_TRUE(contient(vue.texte, "Source schema: ")) << vue.texte;
        EXPECT_TRUE(contient(vue.texte, "Destination schema: ")) << vue.texte;
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1,C2)"}));
    });
}

/* ---- the descriptor dialog ------------------------------------------------------------ */

namespace {

/* Every pair "Interact. Integ." by default, so that the descriptor dialog opens for it. */
const int32_t INTERACTIFS[5] = {INTEG_INTERACTIF, INTEG_LIER_INTEGRER, INTEG_AJOUTER, INTEG_SUPPRIMER, INTEG_MODIFIER};

// Asks for the operations dialogs with INTERACTIFS as the defaults. That array lasts as long as
// the program, so the request can go on referring to it after this function has returned.
integ_requete requete_interactive(const deux_schemas& s)
{
    integ_requete r = s.requete(INTEG_O_OPERATIONS);
    r.defauts = INTERACTIFS;
    return r;
}

/* The lines of the descriptor dialog, their four columns joined by "|". */
std::vector<std::string> lignes_descripteurs(fenetre dlg)
{
    // A header fills only the first column and comes out as "text|||". A descriptor line gives the
    // name, the source value, the destination value and the operation, for example
    // "description|new|old|Modify". The tests rely on these shapes to tell the two kinds of line
    // apart.
    std::vector<std::string> r;
    for (int32_t i = 0; i < liste_get_nb(dlg, 4); ++i) {
        std::string l;
        for (int c = 0; c < 4; ++c) {
            char t[256] = "";
            liste_get_texte(dlg, 4, i, c, t, sizeof t);
            l += (c ? "|" : "") + std::string(t);
        }
        r.push_back(l);
    }
    return r;
}

/* The values of a column in sequence order: "A=new". */
std::vector<std::string> valeurs_de(deux_schemas& s, const ii& col)
{
    // Sorts on the number before it is turned into text, so that a sequence of 100 would come
    // after 20. The sequence is kept in the result: number 10, value A and description new give
    // "10:A=new", which lets the tests check renumbering too.
    std::vector<std::pair<uint32_t, std::string>> v;
    for (const ii& x : s.essai_sch_membres(col, "colonne", "les_valeur_col"))
        v.emplace_back(essai_sch::entier(s.b, x, "valeur_col", "sequence"),
                       texte(s.b, x, "valeur_col", "valeur") + "=" + texte(s.b, x, "valeur_col", "description"));
    std::sort(v.begin(), v.end());
    std::vector<std::string> r;
    for (auto& [n, t] : v) r.push_back(std::to_string(n) + ":" + t);
    return r;
}

// A default format is recognised by the literal text "<null>" in checktext, not by an empty field.
bool format_defaut(deux_schemas& s, const ii& format)
{
    return texte(s.b, format, "svw_format", "checktext") == "<null>";
}

std::vector<std::string> formats_de(deux_schemas& s, const ii& col)
{
    // Unlike the values, formats are sorted by their text, so the expected lists do not depend on
    // the order in which the members are enumerated.
    std::vector<std::string> r;
    for (const ii& x : s.essai_sch_membres(col, "colonne", "les_svw_format"))
        if (!format_defaut(s, x))     /* the column's default format, the same on both sides */
            r.push_back(texte(s.b, x, "svw_format", "checktext") + "=" + texte(s.b, x, "svw_format", "fontname"));
    std::sort(r.begin(), r.end());
    return r;
}

/* A column paired on both sides whose values and formats differ: A changed, B only
** in the source, X only in the destination; F1 changed, F2 only in the source. */
struct colonne_valeurs : deux_schemas {
    ii cs, cd;
    colonne_valeurs()
    {
        table('S', "T1", {"C1"});
        table('U', "T1", {"C1"}, true);
        // cs is the source column and cd the destination one. They can only be looked up after
        // both calls to table(), which fill the map c.
        cd = c.at("S.T1.C1"), cs = c.at("U.T1.C1");
        membre_colonne(*this, 'S', cd, "valeur_col", "valeur", "A", "description", "old", 10);
        // X has sequence 20 here and B has 20 in the source. The clash is deliberate: adding B
        // while keeping X forces the sequences to be renumbered.
        membre_colonne(*this, 'S', cd, "valeur_col", "valeur", "X", "description", "kept", 20);
        membre_colonne(*this, 'U', cs, "valeur_col", "valeur", "A", "description", "new", 10);
        membre_colonne(*this, 'U', cs, "valeur_col", "valeur", "B", "description", "added", 20);
        membre_colonne(*this, 'S', cd, "svw_format", "checktext", "F1", "fontname", "Arial", 0);
        membre_colonne(*this, 'U', cs, "svw_format", "checktext", "F1", "fontname", "Courier", 0);
        membre_colonne(*this, 'U', cs, "svw_format", "checktext", "F2", "fontname", "Times", 0);
    }
};

}  // namespace

/* The sub-occurrences of a column pair: a changed value and format, one only in the
** source, one only in the destination, each under its header; the user keeps X. */
TEST(IntegrationDescriptors, AColumnPairShowsItsFormatsAndValuesAndAppliesTheChoices)
{
    lancer([&] {
        colonne_valeurs s;
        integ_requete r = requete_interactive(s);
        accepter_dialogues(1);              /* the tables */
        std::vector<std::string> lignes;
        // Each flag starts at the opposite of its expected value, so a line that is never found in
        // the loop makes the test fail.
        bool complete_seule = false, complete_entete = true;
        gui_repondre_dialogue([&](fenetre dlg) {
            lignes = lignes_descripteurs(dlg);
            for (size_t i = 0; i < lignes.size(); ++i) {
                if (lignes[i].rfind("description|new", 0) == 0) {
                    simul_liste_choisir(dlg, 4, int32_t(i));
                    complete_seule = dlg_est_actif_item(dlg, 11) != 0;
                }
                if (lignes[i].rfind("Delete|", 0) == 0) {
                    // An occurrence present on one side only has its header just above its
                    // operation line, so i - 1 is the header of X. The choice is made on the
                    // header and applies to the whole occurrence.
                    simul_liste_choisir(dlg, 4, int32_t(i - 1));    /* its header */
                    complete_entete = dlg_est_actif_item(dlg, 11) != 0;
                    popup_choisir(dlg, 10, 2);                      /* "None" */
                }
            }
            // Read a second time because choosing "None" has changed the list: the operation of X
            // is now empty, giving "Delete|||" instead of "Delete|||Modify".
            lignes = lignes_descripteurs(dlg);
            simul_presser(dlg, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1) << rapport;
        const std::vector<std::string> attendu = {
            "NewEra column format \"F1\" of \"C1\"|||", "fontname|Courier|Arial|Modify",
            "NewEra column format \"F2\" of \"C1\"|||", "Add|||Modify",
            "Column value \"A\" of \"C1\"|||",        "description|new|old|Modify",
            "Column value \"B\" of \"C1\"|||",        "Add|||Modify",
            "Column value \"X\" of \"C1\"|||",        "Delete|||",
        };
        EXPECT_EQ(lignes, attendu);
        EXPECT_TRUE(complete_seule) << "Complete Value... for one descriptor line";
        EXPECT_FALSE(complete_entete) << "never for a header";
        EXPECT_EQ(valeurs_de(s, s.cd), (std::vector<std::string>{"10:A=new", "20:B=added", "30:X=kept"}))
            << "B placed after A, X left, sequences renumbered";
        EXPECT_EQ(formats_de(s, s.cd), (std::vector<std::string>{"F1=Courier", "F2=Times"}));
    });
}

/* "Cancel" confirmed stops the run and leaves the destination as it was. */
TEST(IntegrationDescriptors, CancelLeavesTheModelAsItWas)
{
    lancer([&] {
        colonne_valeurs s;
        integ_requete r = requete_interactive(s);
        accepter_dialogues(1);
        // The tables dialog has already been accepted when this one is cancelled. The checks below
        // thus show that the decisions taken earlier in the run are not left applied either.
        gui_repondre_dialogue([&](fenetre dlg) { simul_presser(dlg, 2); });
        gui_repondre_alerte(REP_OUI);
        EXPECT_EQ(integrer(r).first, 0);
        EXPECT_EQ(valeurs_de(s, s.cd), (std::vector<std::string>{"10:A=old", "20:X=kept"}));
        EXPECT_EQ(formats_de(s, s.cd), (std::vector<std::string>{"F1=Arial"}));
    });
}

/* A connector linked by hand to one whose tables come in the other order: its
** directions are compared crossed, each with the direction on the same table
** (whose parent end differs, then). */
TEST(IntegrationDescriptors, AConnectorPairComparesItsDirectionsCrossed)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "P", {"ID"});
        s.table('S', "C", {"ID"});
        s.table('U', "P", {"ID"}, true);
        s.table('U', "C", {"ID"}, true);
        ii cs = s.connecteur('S', "R_S", "P", "C");
        // The first table given is the parent end: R_U goes from C to P, while R_S goes from P to
        // C. Pairing the directions by their role would match C with P, so they have to be paired
        // by table.
        ii cu = s.connecteur('U', "R_U", "C", "P");       /* its parent end on C */
        // Finds a direction by the name of its table, since its position in the connector differs
        // between the two sides. A null identifier comes back when no direction matches.
        auto direction = [&](const ii& cn, const char* table) {
            for (const ii& d : s.essai_sch_membres(cn, "connecteur", "les_direction"))
                if (texte(s.b, suivre(s.b, d, "direction", "le_table"), "table", "nom") == table) return d;
            return ii{};
        };
        {
            bd_log_garde g(s.b, "names");
            texte_poser(s.b, direction(cu, "C"), "direction", "nom", "toC");
            texte_poser(s.b, direction(cu, "P"), "direction", "nom", "toP");
            // The direction on P has the same name on both sides, so it must produce no "name"
            // line. The one on C differs, "toC" against "old", and must produce one.
            texte_poser(s.b, direction(cs, "P"), "direction", "nom", "toP");
            texte_poser(s.b, direction(cs, "C"), "direction", "nom", "old");
            g.fin();
        }
        integ_requete r = requete_interactive(s);
        accepter_dialogues(1);              /* the tables */
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_presser(dlg, 29);         /* Link Compatibles */
            simul_presser(dlg, 1);
        });
        std::vector<std::string> lignes;
        gui_repondre_dialogue([&](fenetre dlg) {
            lignes = lignes_descripteurs(dlg);
            simul_presser(dlg, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1) << rapport;
        // C is the parent in R_U and the child in R_S, hence "is child|0|1" for its direction, and
        // the reverse for the direction on P.
        const std::vector<std::string> attendu = {
            "Connector \"R_U\" between \"C\" and \"P\"|||", "name|R_U|R_S|Modify",
            "Direction \"toC\" of \"R_U\"|||",                "name|toC|old|Modify", "is child|0|1|Modify",
            "Direction \"toP\" of \"R_U\"|||",                "is child|1|0|Modify",
        };
        EXPECT_EQ(lignes, attendu);
        EXPECT_EQ(texte(s.b, direction(cs, "C"), "direction", "nom"), "toC");
        EXPECT_EQ(texte(s.b, direction(cs, "P"), "direction", "nom"), "toP");
        EXPECT_EQ(texte(s.b, cs, "connecteur", "nom"), "R_U");
    });
}

/* The values of a domain pair across two projects: A changed, B only in the
** source, X only in the destination; B added before X, X deleted on request. */
TEST(IntegrationDescriptors, ADomainPairComparesItsValues)
{
    lancer([&] {
        modele a = modele_creer(0, 0), b = modele_creer(0, 0);
        // Both projects are reached through this one base, so the request has the same base as
        // source and destination and only the schemas tell the sides apart.
        bd_base* base = a.base;
        std::map<std::string, ii> doms;
        auto valeur = [&](const ii& dom, const ii& projet, const char* v, const char* desc, uint32_t seq) {
            ii x{};
            bdut_add(base, &x, mf::comp("valeur_dom"));
            lier(base, x, "valeur_dom", "le_projet", projet);
            lier(base, x, "valeur_dom", "le_domaine", dom);
            texte_poser(base, x, "valeur_dom", "valeur", v);
            texte_poser(base, x, "valeur_dom", "description", desc);
            entier_poser(base, x, "valeur_dom", "sequence", seq);
        };
        {
            bd_log_garde g(base, "domains");
            // Each project gets its own sgbd and its own domain D, with the same id and names on
            // both sides. No derivation link is set between them, so the pairing cannot come from
            // one.
            for (const modele* m : {&a, &b}) {
                ii sgbd{}, dom{};
                bdut_add(base, &sgbd, mf::comp("sgbd"));
                lier(base, sgbd, "sgbd", "le_projet", m->projet);
                entier_poser(base, sgbd, "sgbd", "id", 99);
                texte_poser(base, sgbd, "sgbd", "nom", "X");
                bdut_add(base, &dom, mf::comp("domaine"));
                lier(base, dom, "domaine", "le_projet", m->projet);
                lier(base, dom, "domaine", "le_sgbd", sgbd);
                texte_poser(base, dom, "domaine", "nom", "D");
                doms[m == &a ? "a" : "b"] = dom;
            }
            valeur(doms["a"], a.projet, "A", "new", 10);
            valeur(doms["a"], a.projet, "B", "added", 20);
            valeur(doms["b"], b.projet, "A", "old", 10);
            valeur(doms["b"], b.projet, "X", "gone", 20);
            g.fin();
            bd_log_reset(base);
        }
        integ_requete r;
        r.base_source = r.base_destination = base;
        r.schema_source = a.schema;
        r.schema_destination = b.schema;
        r.options = INTEG_O_SOURCE_DERIVEE | INTEG_O_OPERATIONS;
        r.options_rapport = INTEG_R_RAPPORT | INTEG_R_VALEURS;
        r.defauts = INTERACTIFS;
        r.portee.defaut = 7;
        std::vector<std::string> lignes;
        int vus = 0;
        // More responders are registered than the run needs, because the domain's dialog is only
        // one of those that open. Each accepts its dialog, and only the one titled Domain "D" has
        // its lines recorded; vus checks that it came up exactly once.
        for (int i = 0; i < 12; ++i)
            gui_repondre_dialogue([&](fenetre dlg) {
                char titre[200] = "";
                fen_get_titre(dlg, titre, sizeof titre);
                if (std::string(titre) == "Domain \"D\"") {
                    ++vus;
                    lignes = lignes_descripteurs(dlg);
                }
                simul_presser(dlg, 1);
            });
        auto [res, rapport] = integrer(r);
        // Removes the responders that were not used, so they cannot answer a dialog opened later.
        gui_repondeurs_effacer();
        EXPECT_EQ(res, 1) << rapport;
        EXPECT_EQ(vus, 1);
        const std::vector<std::string> attendu = {
            "Domain value \"A\" of \"D\"|||", "description|new|old|Modify",
            "Domain value \"B\" of \"D\"|||", "Add|||Modify",
            "Domain value \"X\" of \"D\"|||", "Delete|||Modify",
        };
        EXPECT_EQ(lignes, attendu);
        std::vector<std::string> apres;
        ii x{};
        ii_enum e;
        // Each step of the enumeration writes the current value into x, so x has to be read inside
        // the loop. ii_enum_fin() closes the enumeration once the loop is done.
        ii_enum_debut(base, &e, 0, &doms["b"], attr("domaine", "les_valeur_dom"), &x);
        while (ii_enum_suivant(&e))
            apres.push_back(std::to_string(essai_sch::entier(base, x, "valeur_dom", "sequence")) + ":" +
                            texte(base, x, "valeur_dom", "valeur") + "=" + texte(base, x, "valeur_dom", "description"));
        ii_enum_fin(&e);
        // Sorting the finished strings follows the sequence order here only because the numbers
        // all have two digits.
        std::sort(apres.begin(), apres.end());
        // X was left at its default operation, so it is deleted, whereas the column test keeps its
        // X by choosing "None". B then takes 20, the number X had.
        EXPECT_EQ(apres, (std::vector<std::string>{"10:A=new", "20:B=added"}));
        EXPECT_TRUE(contient(rapport, "\"X\" deleted")) << rapport;
    });
}

/* The lines mark a view and temporary tables and columns with the texts of the
** destination diagram's display elements, and a foreign-key or derived column
** with its category's marker, as the boxes of the diagram do. */
TEST(IntegrationDialog, LinesMarkViewsTemporariesAndColumnCategoriesAsTheDiagramDoes)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1"});
        ii vue = s.table('S', "V1", {"X"});
        // Only C1 exists in the destination's T1. The three other columns have no counterpart, so
        // they appear in the unpaired lists, which are the ones read below.
        s.table('U', "T1", {"C1", "CFK", "CDR", "CTMP"}, true);
        ii temp = s.table('U', "TT", {"Y"});
        {
            bd_log_garde g(s.b, "marks");
            entier_poser(s.b, vue, "table", "est_vue", 1);
            entier_poser(s.b, temp, "table", "est_temporaire", 1);
            entier_poser(s.b, s.c.at("U.T1.CFK"), "colonne", "categorie", 1);
            entier_poser(s.b, s.c.at("U.T1.CDR"), "colonne", "categorie", 3);
            entier_poser(s.b, s.c.at("U.T1.CTMP"), "colonne", "est_temporaire", 1);
            g.fin();
        }
        // The request refers to this local array, so it has to stay in scope until integrer() has
        // returned.
        const int32_t detailles[5] = {INTEG_DETAILLE, INTEG_LIER_INTEGRER, INTEG_AJOUTER, INTEG_SUPPRIMER,
                                      INTEG_MODIFIER};
        integ_requete r = s.requete(INTEG_O_OPERATIONS | INTEG_O_CLES_ETRANGERES);
        r.defauts = detailles;
        /* Every line of the unpaired lists: "mark|name". */
        std::map<std::string, std::string> marques;
        // Runs for each dialog and gathers the marks of all of them in one map, keyed by the
        // displayed name. A name seen twice keeps its last mark, so the names checked below must
        // be distinct.
        auto relever = [&](fenetre dlg) {
            for (int32_t item : {L_SOURCE, L_DEST})
                for (int32_t i = 0; i < liste_get_nb(dlg, item); ++i) {
                    char m[64] = "", n[64] = "";
                    liste_get_texte(dlg, item, i, 0, m, sizeof m);
                    liste_get_texte(dlg, item, i, 1, n, sizeof n);
                    marques[n] = m;
                }
            simul_presser(dlg, 1);
        };
        for (int i = 0; i < 12; ++i) gui_repondre_dialogue(relever);
        auto [res, rapport] = integrer(r);
        gui_repondeurs_effacer();
        EXPECT_EQ(res, 1) << rapport;
        // V1 belongs to the destination but is displayed as "U.V1", as the tables of the source
        // are. Columns are displayed without a prefix. A name that was never displayed would give
        // an empty mark and fail the check.
        EXPECT_EQ(marques["U.V1"], "(v)");
        EXPECT_EQ(marques["U.TT"], "t");
        // Category 1 set above gives the mark "FK" and category 3 gives "@". The temporary column
        // gets the same "t" as the temporary table.
        EXPECT_EQ(marques["CFK"], "FK");
        EXPECT_EQ(marques["CDR"], "@");
        EXPECT_EQ(marques["CTMP"], "t");
    });
}

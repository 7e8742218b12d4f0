/*
** Forward engineering: a small schema written as a CIF file through the
** add-in's wizard, its exact records read back; the options that change
** the file (CIF1, cleanup, no templates), the cut of long records; a file
** the disk refuses.
*/
#include "tests/addins/uniface/modele_uniface.h"

#include "modeller/shell/depot_aides.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

// Handles of the two tables that ventes_creer makes, kept together so that a caller can go on
// changing the schema after it is built.
struct ventes {
    ii client, commande;
};

// Builds the schema whose file ATTENDU spells out. Names, lengths, key order and rules all show up
// there, and OptionsChangeTheFile also counts on the resulting line positions, so a change here
// has to be carried into both.
ventes ventes_creer(essai::modele& m)
{
    ventes v;
    v.client = m.table("customer", "CUSTOMER");
    v.commande = m.table("order", "ORDER");
    // The notice holds a "#" just before a line break. In the file the "#" is doubled and the
    // break becomes one more "#" at the end of the line, so "buys#" CR LF is expected as "buys###"
    // CR LF.
    m.transaction("notice", [&] { essai::texte(m.b, v.client, "table", "notice", "Who buys#\r\nand pays"); });
    ii id = m.colonne(v.client, "id", "Numeric", 8, false);
    ii nom = m.colonne(v.client, "name", "String", 40);
    // A column without a length: its expected record, PHOTO.CUSTOMER, has a data type "#T I##" but
    // no "#I" part, unlike the columns that give one.
    m.colonne(v.client, "photo", "Picture");
    ii oid = m.colonne(v.commande, "id", "Numeric", 10, false);
    ii ocl = m.colonne(v.commande, "customer", "Numeric", 8, false);
    // A temporary table is still written, but its entity record says "#D N" where CUSTOMER says
    // "#D Y".
    m.transaction("temporary", [&] { essai::entier(m.b, v.commande, "table", "est_temporaire", 1); });
    ii pk = m.cle(v.client, "PK_CUSTOMER", 0, 0, {id});
    // The index on the primary key gets a key record of its own, "KX 2.CUSTOMER #Y I #F ID", which
    // pushes the alternate key to number 3. The foreign key's index made further down adds no KX
    // record to ORDER.
    m.index(pk, "PK_CUSTOMER", true);
    m.cle(v.client, "AK_NAME", 0, 1, {nom});
    ii pko = m.cle(v.commande, "PK_ORDER", 0, 0, {oid});
    (void)pko;
    ii fk = m.fk(v.commande, v.client, pk, "FK_ORDER_CUSTOMER", {ocl}, 1);
    m.index(fk, "FK_ORDER_CUSTOMER");
    // The rules hang on the link, not on the key: from the foreign key one goes to its own
    // direction, then to the source direction and to the connector. The delete rule belongs to the
    // source direction and gives "#G CAS"; the connector's coded name gives "#EP CUST_ORD" and its
    // alias "#ED C##O", with the "#" doubled.
    m.transaction("rules", [&] {
        ii fille{}, mere{}, conn{};
        bdut_join(m.b, &fk, essai::attr("combinaison", "le_direction"), &fille);
        bdut_join(m.b, &fille, essai::attr("direction", "le_direction_src"), &mere);
        bdut_join(m.b, &fille, essai::attr("direction", "le_connecteur"), &conn);
        essai::texte(m.b, mere, "direction", "regle_effacmt", "CASCADE");
        essai::texte(m.b, conn, "connecteur", "nom_code", "CUST_ORD");
        essai::texte(m.b, conn, "connecteur", "alias", "C#O");
    });
    return v;
}

/* Runs the wizard to the forward page, lets `regler` set it, then Generate... into out.cif. */
std::string generer(essai::modele& m, const std::function<void(fenetre)>& regler = {})
{
    // A test may generate several times. Removing the last result first means that the text
    // returned comes from this run, or is missing if the run wrote nothing.
    std::filesystem::remove("out.cif");
    uni_essai::lancer(&m, [&](fenetre w) {
        // With a model given, Next leads from the first page to page 2, the forward one; no button
        // has to be pressed on the first page.
        simul_presser(w, BOUTON_SUIVANT);
        EXPECT_EQ(uni_essai::page_courante(w), 2);
        // The setting function receives page 2 itself and not the wizard's window, so the item
        // numbers it presses are those of the page.
        if (regler) regler(uni_essai::page(w, 2));
        // The file name is queued before the button is pressed, because the press runs the whole
        // generation, file choice included, before it returns.
        fic_script_ajouter("out.cif");
        simul_presser(w, 1);
    });
    return essai::lire_fichier("out.cif");
}

// The complete file, compared byte for byte. Templates come first, then each entity with its
// fields and keys, then the relationships, with an empty line between the groups. In a field
// record the length and the type are separate: a Numeric of 8 gives "#I C8 #T N", a String of 40
// gives "#I C40 #T S".
const std::string ATTENDU =
    "* CIF:2.0\r\n"
    ";**********************************************\r\n"
    ";   Uniface CASE interface format file\r\n"
    ";   VELQUOR-QOR 1.0\r\n"
    ";   Forward VELQUOR-QOR <-> UNIFACE 2.8.2.0\r\n"
    ";   Application Model: SALES\r\n"
    ";   Creation date: 2024-03-31 12:30:00\r\n"
    ";**********************************************\r\n"
    "SX SALES\r\n"
    "DX IDB #B Picture #T I##\r\n"
    "DX S #B Text #T S\r\n"
    "\r\n"
    "EX CUSTOMER #C Who buys###\r\n"
    "and pays #D Y\r\n"
    "FX ID.CUSTOMER #B id #I C8 #T N #D Y #X 1\r\n"
    "FX NAME.CUSTOMER #B name #I C40 #T S #D Y #X 2\r\n"
    "FX PHOTO.CUSTOMER #B photo #T I## #D Y #X 3\r\n"
    "KX 1.CUSTOMER #Y P #F ID\r\n"
    "KX 2.CUSTOMER #Y I #F ID\r\n"
    "KX 3.CUSTOMER #Y C #F NAME\r\n"
    "\r\n"
    "EX ORDER #D N\r\n"
    "FX ID.ORDER #B id #I C10 #T N #D Y #X 1\r\n"
    "FX CUSTOMER.ORDER #B customer #I C8 #T N #D Y #X 2\r\n"
    "KX 1.ORDER #Y P #F ID\r\n"
    "\r\n"
    "RX CUSTOMER->ORDER #ED C##O #G CAS #F CUSTOMER #J 1 #Q Y #EP CUST_ORD\r\n";

/* The writer's fixed clock: 2024-03-31 12:30:00 UTC. */
struct horloge {
    horloge()
    {
        // The creation date is compared as text, so the time zone is fixed too; tzset makes the C
        // library take up the new TZ at once.
        setenv("TZ", "UTC", 1);
        tzset();
        // 1711888200 is 19813 days and 45000 seconds after the epoch: 31 March 2024, and 45000
        // seconds are 12 hours 30 minutes.
        sys_set_maintenant([] { return int64_t(1711888200); });
    }
    // Takes the fixed clock away when the body of the test ends, so that it does not reach the
    // tests that follow.
    ~horloge() { sys_set_maintenant(nullptr); }
};

TEST(UniDirecte, ASmallSchemaGivesItsRecords)
{
    // The body runs inside qor_lancer, which reports a status and a count of remaining blocks.
    // Both are checked after it, which is why the body ends with cibles_oublier, ahead of that
    // count.
    qor_run r = qor_lancer({}, [] {
        // Has to be alive while generer runs, since the date is written into the header then.
        horloge h;
        essai::modele m = uni_essai::modele();
        ventes_creer(m);
        gui_repondre_alerte(1);
        std::string cif = generer(m);
        EXPECT_EQ(cif, ATTENDU);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Lines of `t` (CR LF ends). */
std::vector<std::string> lignes(const std::string& t)
{
    std::vector<std::string> v;
    size_t d = 0;
    // The next search starts two characters after the break found, past both CR and LF. Two breaks
    // in a row give an empty string, which the tests use to check the blank lines; characters
    // after the last CR LF are not returned.
    for (size_t f; (f = t.find("\r\n", d)) != std::string::npos; d = f + 2) v.push_back(t.substr(d, f - d));
    return v;
}

TEST(UniDirecte, OptionsChangeTheFile)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = uni_essai::modele();
        ventes_creer(m);
        gui_repondre_alerte(1);
        /* CIF1, cleanup, no templates, no comments. */
        std::string cif = generer(m, [](fenetre p) {
            simul_presser(p, 14);
            simul_presser(p, 7);
            simul_presser(p, 12);
            simul_presser(p, 13);
        });
        std::vector<std::string> l = lignes(cif);
        // The checks below index up to l[9] and back from the end, so a shorter file has to stop
        // here. The ASSERT leaves the lambda, not the test: the status checks after it still run.
        ASSERT_GT(l.size(), 10u);
        EXPECT_EQ(l[0], ";**********************************************") << "no version line in CIF1";
        // In CIF2 the schema record is at index 8, after the version line and seven comment lines.
        // Without the version line it moves up to index 7, and the checks that follow count from
        // there.
        EXPECT_EQ(l[7], "SX SALES");
        EXPECT_EQ(l[8], "") << "no templates";
        EXPECT_EQ(l[9], "EX CUSTOMER #D Y") << "no comment";
        // Counted from the end: the relationship, an empty line, then the "SC SALES" record that
        // is absent from ATTENDU. The customer's delete rule is still "#G CAS", but CIF1 adds "#H
        // RES" after it.
        EXPECT_EQ(l[l.size() - 3], "RX CUSTOMER->ORDER #G CAS #H RES #F CUSTOMER #J 1 #Q Y") << "H, no ED nor EP in CIF1";
        EXPECT_EQ(l[l.size() - 2], "");
        EXPECT_EQ(l.back(), "SC SALES");
        /* Update (U) writes its letter everywhere. */
        cif = generer(m, [](fenetre p) { simul_presser(p, 9); });
        // The second letter of a record carries the action: SX becomes SU, FX becomes FU, RX
        // becomes RU. The line break at the head of the searched text makes the match start at the
        // beginning of a line.
        EXPECT_NE(cif.find("\r\nSU SALES\r\n"), std::string::npos);
        EXPECT_NE(cif.find("\r\nFU ID.ORDER "), std::string::npos);
        EXPECT_NE(cif.find("\r\nRU CUSTOMER->ORDER "), std::string::npos);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A user-defined field `nom` of `occ`'s concept set to `valeur` (its definition made once). */
void udf(essai::modele& m, const ii& occ, const char*, const char* nom, const char* valeur)
{
    // Three steps in one transaction: a definition is added to the project and named, the text is
    // converted to the type that the value attribute declares, and the value is tied to the
    // definition, the occurrence and the project.
    m.transaction("user field", [&] {
        ii def = m.ajouter("caracter_cplt", &m.projet);
        essai::lien(m.b, def, "caracter_cplt", "le_projet", m.projet);
        essai::texte(m.b, def, "caracter_cplt", "nom", nom);
        bd_valeur v{};
        v.type = essai::attr("val_car_cplt", "valeur")->pmtype;
        // The value is given as text, but the base wants it in the attribute's own type; from_str
        // does the conversion and gives 0 when it succeeds.
        EXPECT_EQ(from_str(m.b->ctx, bd_val(&v), v.type, valeur), 0);
        occ_index_creer_maj(m.b, &v, &def, &occ, &m.projet);
    });
}

TEST(UniDirecte, UserFieldsTemplatesTriggersAndSubtypes)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = uni_essai::modele();
        ii t = m.table("thing", "T");
        ii a = m.colonne(t, "a", "Text", 12);
        ii fkcol = m.colonne(t, "fk", "Numeric", 4);
        m.transaction("names", [&] {
            // The coded name and category 1 together make this a foreign-key column of the model;
            // the end of the test checks that no field record is written for it.
            essai::texte(m.b, fkcol, "colonne", "nom_code", "VQ_FK_X");
            essai::entier(m.b, fkcol, "colonne", "categorie", 1);
            // The long name holds both a "#" and a dot. The expected "#B a##1" shows the "#"
            // doubled and the part from the last dot on removed, while the coded name A still
            // names the record.
            essai::texte(m.b, a, "colonne", "nom", "a#1.b");
        });
        udf(m, m.domaine("Text"), "domaine", "TEMPLATE TYPE", "layout");
        // Two pieces of one property, put back together in the order of their numbers. The
        // semicolon inside the first is written as ESC and nothing is put between the pieces:
        // "p;q" and "r" give p, ESC, q, r.
        udf(m, a, "colonne", "WIDGET PROPERTIES.1", "p;q");
        udf(m, a, "colonne", "WIDGET PROPERTIES.2", "r");
        udf(m, a, "colonne", "INITIAL VALUE9", "ignored");
        udf(m, a, "colonne", "EXTENSION ON NAME? (Y/N)", "y");
        // Each name of the list gives an entity record of its own after the parent's, "EX A(T)"
        // and "EX B(T)", without the blank that follows the comma. They repeat the parent's "#Z
        // ORA", taken from ORACLE.
        udf(m, t, "table", "SUBTYPE NAMES", "A, B");
        udf(m, t, "table", "DBMS USED", "ORACLE");
        m.transaction("triggers", [&] {
            /* The schema's category of that name, made when the model has none. */
            auto categorie = [&](const char* nom) {
                ii x{};
                ii_enum e;
                ii_enum_debut(m.b, &e, 0, &m.schema, essai::attr("repres_velq", "les_categ_action"), &x);
                while (ii_enum_suivant(&e))
                    if (essai::lire(m.b, x, "categ_action", "nom") == nom) {
                        // The enumeration is ended on both ways out, before the early return and
                        // before the schema gets a new category.
                        ii_enum_fin(&e);
                        return x;
                    }
                ii_enum_fin(&e);
                x = m.ajouter("categ_action", &m.schema);
                essai::lien(m.b, x, "categ_action", "le_repres_velq", m.schema);
                essai::texte(m.b, x, "categ_action", "nom", nom);
                return x;
            };
            int n = 0;
            // Two actions on the same table, named act1 and act2. The first category is written as
            // trigger 22; the text "never" of the second must not appear, as the exact comparison
            // of the entity record shows.
            for (auto [cat, def] : {std::pair{"Local Proc Modules", "x = 1\r\n"}, std::pair{"Query", "never"}}) {
                ii act = m.ajouter("action", &m.schema);
                essai::lien(m.b, act, "action", "le_repres_velq", m.schema);
                essai::lien(m.b, act, "action", "le_table", t);
                essai::texte(m.b, act, "action", "nom", ("act" + std::to_string(++n)).c_str());
                essai::lien(m.b, act, "action", "le_categ_action", categorie(cat));
                essai::texte(m.b, act, "action", "definition", def);
            }
        });
        gui_repondre_alerte(1);
        std::vector<std::string> l = lignes(generer(m));
        auto trouver = [&](const std::string& debut) {
            auto it = std::find_if(l.begin(), l.end(), [&](const std::string& s) { return s.rfind(debut, 0) == 0; });
            return it == l.end() ? std::string("<none>") : *it;
        };
        EXPECT_EQ(trouver("LX S"), "LX S") << "a LAYOUT template, the domain without picture";
        EXPECT_EQ(trouver("DX S"), "<none>");
        EXPECT_EQ(trouver("EX T"), "EX T #Z ORA #D Y #22 x = 1#");
        // The whole line is searched for again to get its position: the records after it are
        // checked by their distance from it.
        auto it = std::find(l.begin(), l.end(), "EX T #Z ORA #D Y #22 x = 1#");
        ASSERT_NE(it, l.end());
        EXPECT_EQ(*(it + 1), " ") << "a trigger ending with a line break gets a line holding one blank";
        EXPECT_EQ(*(it + 2), "EX A(T) #Z ORA");
        EXPECT_EQ(*(it + 3), "EX B(T) #Z ORA");
        // "\x1b" is followed by q, which is not a hexadecimal digit, so the escape stops there and
        // the letters remain part of the text.
        EXPECT_EQ(*(it + 4), "FX A.T #B a##1 #I C12 #L @S #T S #D Y #X 1 #EC p\x1bqr")
            << "name cut at its last dot, layout from the template, widget properties appended";
        EXPECT_EQ(trouver("FX VQ_FK_X"), "<none>") << "a foreign-key column of the model is not a field";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The schema's category of action named `nom`, made when the model has none (inside a transaction). */
ii categorie_trouver(essai::modele& m, const char* nom)
{
    // Walks the schema's categories and compares their names. When none matches, the new one is
    // linked to the schema through le_repres_velq, the owner whose categories were just walked.
    ii x{};
    ii_enum e;
    ii_enum_debut(m.b, &e, 0, &m.schema, essai::attr("repres_velq", "les_categ_action"), &x);
    while (ii_enum_suivant(&e))
        if (essai::lire(m.b, x, "categ_action", "nom") == nom) {
            // The early return has to end the enumeration itself; the other path does so before it
            // adds to the schema.
            ii_enum_fin(&e);
            return x;
        }
    ii_enum_fin(&e);
    x = m.ajouter("categ_action", &m.schema);
    essai::lien(m.b, x, "categ_action", "le_repres_velq", m.schema);
    essai::texte(m.b, x, "categ_action", "nom", nom);
    return x;
}

/* Texts typed on this system break their lines with LF alone: every kind of
** line break continues the text on the next line, as CR LF does. */
TEST(UniDirecte, EveryLineBreakOfATextContinuesIt)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = uni_essai::modele();
        ii t = m.table("t", "T");
        m.transaction("texts", [&] {
            // One break of each kind. CR LF counts as a single break: after "three#" the next line
            // is "four", with no empty line between them.
            essai::texte(m.b, t, "table", "notice", "one\ntwo\rthree\r\nfour");
            ii cat = categorie_trouver(m, "Read");
            ii act = m.ajouter("action", &m.schema);
            essai::lien(m.b, act, "action", "le_repres_velq", m.schema);
            essai::lien(m.b, act, "action", "le_table", t);
            essai::texte(m.b, act, "action", "nom", "act");
            essai::lien(m.b, act, "action", "le_categ_action", cat);
            // The trigger ends with a break, so after "b#" a line with a single blank is expected,
            // as the last entry of the list below shows.
            essai::texte(m.b, act, "action", "definition", "a\nb\n");
        });
        gui_repondre_alerte(1);
        std::vector<std::string> l = lignes(generer(m));
        auto it = std::find(l.begin(), l.end(), "EX T #C one#");
        ASSERT_NE(it, l.end()) << essai::lire_fichier("out.cif");
        // The six lines expected after "EX T #C one#". The trigger text starts on the same line as
        // the end of the comment, since "#D Y" and "#11" only continue the record.
        const std::vector<std::string> suite = {"two#", "three#", "four #D Y #11 a#", "b#", " "};
        for (size_t i = 0; i < suite.size(); ++i) EXPECT_EQ(*(it + long(i) + 1), suite[i]) << i;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A record longer than the line limit is cut without parting "#" from its code. */
TEST(UniDirecte, LongRecordsAreCut)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = uni_essai::modele();
        ii t = m.table("t", "T");
        /* "EX T #C " is 8 characters: the comment's 120 x's end at 128, then " #D Y". */
        std::string x(120, 'x');
        m.transaction("notice", [&] { essai::texte(m.b, t, "table", "notice", x.c_str()); });
        gui_repondre_alerte(1);
        std::vector<std::string> l = lignes(generer(m));
        // The 8 characters, the 120 x's and a blank make 129. The "#" would fit as the 130th but
        // its D would not, so the cut falls one character earlier and the "#" opens the
        // continuation.
        auto it = std::find(l.begin(), l.end(), "EX T #C " + x + " ");
        ASSERT_NE(it, l.end()) << "130 characters: \" #\" then D and a blank would part \"#\" from D";
        EXPECT_EQ(*(it + 1), "-#D Y");
        /* CIF1: 80 characters, continuation lines of "-" and 79. */
        l = lignes(generer(m, [](fenetre p) { simul_presser(p, 14); }));
        it = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("EX T", 0) == 0; });
        ASSERT_NE(it, l.end());
        // 8 characters and 72 x's fill the 80 of the first line. The other 48 x's, the "-" in
        // front and " #D Y" make 54, which fit on one continuation line.
        EXPECT_EQ(*it, "EX T #C " + x.substr(0, 72));
        EXPECT_EQ(*(it + 1), "-" + x.substr(0, 48) + " #D Y");
        for (const std::string& s : l) EXPECT_LE(s.size(), 80u) << s;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A disk that refuses the file, part-way or as it closes: the failure is said
** once, the older file stays, and the wizard comes back to its page. */
TEST(UniDirecte, AFileTheDiskRefusesIsSaidAndTheOlderOneStays)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = uni_essai::modele();
        m.table("t", "T");
        // Two moments of failure. With no added table the text is small enough to wait in the
        // buffer, so the refusal comes as the file closes; with eight comments of 10000 characters
        // the buffer overflows and it comes part-way.
        for (int tables : {0, 8}) {
            SCOPED_TRACE(tables);
            /* Comments longer than the file's buffer are written before the close. */
            std::string x(10000, 'x');
            for (int i = 0; i < tables; ++i) {
                std::string nom = "t" + std::to_string(i);
                ii t = m.table(nom.c_str(), nom.c_str());
                m.transaction("notice", [&] { essai::texte(m.b, t, "table", "notice", x.c_str()); });
            }
            {
                // The braces close the stream, so "older" is on disk before the wizard starts.
                std::ofstream("out.cif") << "older";
            }
            int montre = 0;
            // Cleared in each round, so the search for alerts at the end sees this round's
            // entries.
            gui_journal_effacer();
            testing::internal::CaptureStderr();
            // Refuses writes with ENOSPC and lets other operations through by returning 0, so
            // opening and closing behave as usual.
            fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_ECRIRE ? ENOSPC : 0; });
            // Declared before it is set, because the function captures itself by reference in
            // order to be queued again for the second showing.
            dlg_repondeur repondre;
            repondre = [&](fenetre w) {
                // On the second showing the page is checked and the wizard left with item 2;
                // without that it would wait for another answer.
                if (++montre > 1) {
                    EXPECT_EQ(uni_essai::page_courante(w), 2) << "back on the forward page";
                    simul_presser(w, 2);
                    return;
                }
                simul_presser(w, BOUTON_SUIVANT);
                fic_script_ajouter("out.cif");
                // Queued before the press: the generation fails inside simul_presser, and the
                // wizard shows itself again before that call returns.
                gui_repondre_dialogue(repondre);
                simul_presser(w, 1);
            };
            uni_essai::lancer(&m, repondre);
            fic_set_injecteur({});
            std::string err = testing::internal::GetCapturedStderr();
            size_t dit = err.find("No space left");
            EXPECT_NE(dit, std::string::npos) << err;
            // Searches again from just after the first match, so a second report of the same
            // failure would be found.
            EXPECT_EQ(err.find("No space left", dit + 1), std::string::npos) << "said once: " << err;
            EXPECT_EQ(essai::lire_fichier("out.cif"), "older");
            EXPECT_EQ(montre, 2);
            // The failure is reported on the error output, and no alert may repeat it.
            for (const gui_trace& g : gui_journal()) EXPECT_NE(g.genre, "alerte") << g.texte;
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

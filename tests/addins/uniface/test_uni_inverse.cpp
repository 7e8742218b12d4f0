/*
** Reverse engineering through the add-in's wizard: a schema written by the
** forward run read back into a new model (tables, columns, keys, indexes,
** connectors, domains); a hand-written file with faults and the report's
** exact warnings; the reverse page's file choice, headless, and drawn on Qt.
*/
#include "tests/addins/uniface/modele_uniface.h"

#include "addins/uniface/cif_lire.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "tests/modeller/diagram/qt_prise.h"

#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

/* The targets the reverse run installs: 50 (Uniface 7 to 9) and 38 (Uniface 6). */
std::string typ_uniface(int id)
{
    // Builds one target description in which the id is the only part that varies, so a test can
    // tell from the new model's target which one was installed. The base types come in pairs, a
    // name and its code: String with S, Numeric with N, Date with D.
    return "FILE = { TARGET ID = " + std::to_string(id) +
           ", ROOT ID = 31, NAME = Uniface, TEMPLATE = uni.tpl }\n"
           "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
           "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, String, S, Numeric, N, Date, D }\n"
           "USER FIELD LIST = { }\n";
}

void cibles()
{
    // The forward target together with the two that the reverse run picks from. A body that calls
    // this ends with cibles_oublier.
    essai::dossier_cibles({{"uni.typ", uni_essai::TYP}, {"uni50.typ", typ_uniface(50)}, {"uni38.typ", typ_uniface(38)}},
                          false);
}

// Binary mode keeps CR LF exactly as given. The temporary stream is closed at the end of the
// statement, so the file is complete when the function returns.
void ecrire(const char* chemin, const std::string& texte) { std::ofstream(chemin, std::ios::binary) << texte; }

// Collects the occurrences that the link `a` of concept `c` reaches from `o`. They are copied out
// and the enumeration ended before the return, so callers may stop early or ask the base something
// else while they go through them.
std::vector<ii> voisins(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, a), &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}
// `c` is the concept of the starting occurrence and `membre` that of its neighbours, whose "nom"
// is compared. The first match wins; with none the result is a zero ii, which callers test with
// ii_est_nul.
ii par_nom(bd_base* b, const ii& o, const char* c, const char* a, const char* membre, const std::string& nom)
{
    for (const ii& x : voisins(b, o, c, a))
        if (essai::lire(b, x, membre, "nom") == nom) return x;
    return ii{};
}
// Follows a link to one occurrence. The result starts out zeroed, which lets the tests check with
// ii_est_nul whether the link led anywhere.
ii joindre(bd_base* b, const ii& o, const char* c, const char* a)
{
    ii x{};
    bdut_join(b, &o, essai::attr(c, a), &x);
    return x;
}
/* The columns' coded names of a key, in member order. */
std::string colonnes(bd_base* b, const ii& k)
{
    // The sequence is converted to a number before sorting: as text "10" would come before "9".
    // The names are then joined with commas, so a key on two columns reads as "A,B".
    std::vector<std::pair<uint32_t, std::string>> v;
    for (const ii& m : voisins(b, k, "combinaison", "les_comb_coln"))
        v.emplace_back(std::stoul(essai::lire(b, m, "comb_coln", "sequence")),
                       essai::lire(b, joindre(b, m, "comb_coln", "le_colonne"), "colonne", "nom_code"));
    std::sort(v.begin(), v.end());
    std::string r;
    for (auto& [s, n] : v) r += (r.empty() ? "" : ",") + n;
    return r;
}
/* The value of a user-defined field of an occurrence ("<none>"). */
std::string udf(bd_base* b, const ii& o, const char* comp, const char* champ)
{
    // The name of the field is not on the value but on its definition, so each value is joined to
    // its caracter_cplt before the names are compared.
    for (const ii& v : voisins(b, o, comp, "les_val_car_cplt")) {
        ii d = joindre(b, v, "val_car_cplt", "le_caracter_cplt");
        if (essai::lire(b, d, "caracter_cplt", "nom") == champ) return essai::lire(b, v, "val_car_cplt", "valeur");
    }
    return "<none>";
}

// Gathers what the checks start from: the base, its newest project, that project's schema and the
// schema's target. Tables are looked up by long name within that schema.
struct modele_neuf {
    bd_base* b = nullptr;
    ii projet{}, schema{}, sgbd{};
    ii table(const std::string& nom) { return par_nom(b, schema, "repres_velq", "les_table", "table", nom); }
};
/* The project the last reverse run made. */
modele_neuf dernier_modele()
{
    modele_neuf n;
    n.b = data_base_courante(qor_ctx());
    // Takes the project with the highest index as the one just made. Had the reverse run made
    // none, this would be the caller's own project, which is why the first round trip compares the
    // two.
    bd_get_ii_projet(n.b, bd_get_nb_projet(n.b) - 1, &n.projet);
    n.schema = joindre(n.b, n.projet, "projet", "les_repres_velq");
    n.sgbd = joindre(n.b, n.schema, "repres_velq", "le_sgbd");
    return n;
}

/* Runs the wizard's reverse page on `cif`, `regler` setting the page, the report into `rapport`. */
void inverser(essai::modele* m, const char* cif, const std::function<void(fenetre)>& regler = {},
              const char* rapport = "rapport.txt")
{
    // A report left by an earlier run would satisfy the checks, so it is removed before the wizard
    // starts.
    std::filesystem::remove(rapport);
    uni_essai::lancer(m, [&](fenetre w) {
        // Item 5 of the first page chooses the reverse direction; without it a wizard started on a
        // model goes to the forward page.
        simul_presser(uni_essai::page(w, 0), 5);
        simul_presser(w, BOUTON_SUIVANT);
        ASSERT_EQ(uni_essai::page_courante(w), 3);
        fenetre p = uni_essai::page(w, 3);
        if (regler) regler(p);
        // Two file questions are answered in the order they come up: the CIF file when item 4 of
        // the page is pressed, then the report when the wizard's item 1 starts the run.
        fic_script_ajouter(cif);
        simul_presser(p, 4);
        // The run's button is enabled once the chosen file has been accepted. Checking it here
        // separates a refused file from a run that went wrong.
        EXPECT_EQ(dlg_est_actif_item(w, 1), 1);
        fic_script_ajouter(rapport);
        simul_presser(w, 1);
    });
}

/* A statistics line of the report: " %-37s %d", or "(%d)" for a sub-count. */
std::string stat(const char* libelle, unsigned n, bool sous = false)
{
    // The label is padded to 37 characters so the numbers line up. A sub-count has its parenthesis
    // directly after the padding, where a plain count has a blank first.
    char t[128];
    std::snprintf(t, sizeof t, sous ? " %-37s(%u)" : " %-37s %u", libelle, n);
    return t;
}

std::vector<std::string> lignes(const std::string& t)
{
    std::vector<std::string> v;
    size_t d = 0;
    for (size_t f; (f = t.find('\n', d)) != std::string::npos; d = f + 1) v.push_back(t.substr(d, f - d));
    // The report is split at LF, and a last line without one is kept as well.
    if (d < t.size()) v.push_back(t.substr(d));
    return v;
}

TEST(UniInverse, AForwardFileComesBackAsANewModel)
{
    qor_run r = qor_lancer({}, [] {
        cibles();
        essai::modele m = essai::modele_creer(601);
        // The coded name given here is what the schema record carries, and it comes back below as
        // the new schema's local name.
        m.transaction("name", [&] { essai::texte(m.b, m.modele_, "represent", "nom_code", "SALES"); });
        ii client = m.table("customer", "CUSTOMER"), commande = m.table("orders", "ORDERS");
        m.transaction("notice", [&] { essai::texte(m.b, client, "table", "notice", "Who buys\r\nand pays"); });
        ii id = m.colonne(client, "id", "Numeric", 8, false);
        ii nom = m.colonne(client, "name", "String", 40);
        ii oid = m.colonne(commande, "id", "Numeric", 10, false);
        ii ocl = m.colonne(commande, "cust", "Numeric", 8, false);
        ii pk = m.cle(client, "PK_CUSTOMER", 0, 0, {id});
        m.cle(client, "AK_NAME", 0, 1, {nom});
        m.cle(commande, "PK_ORDERS", 0, 0, {oid});
        m.index(pk, "PK_CUSTOMER", true);
        ii fk = m.fk(commande, client, pk, "FK_ORDERS", {ocl}, 1, nullptr);
        m.index(fk, "FK_ORDERS");
        m.transaction("rule", [&] {
            // The delete rule sits on the source direction, reached through the foreign key's own
            // direction. It is the one rule set here, and it has to survive the trip through the
            // file.
            ii fille = joindre(m.b, fk, "combinaison", "le_direction");
            essai::texte(m.b, joindre(m.b, fille, "direction", "le_direction_src"), "direction", "regle_effacmt", "CASCADE");
        });
        gui_repondre_alerte(1);
        std::filesystem::remove("out.cif");
        uni_essai::lancer(&m, [&](fenetre w) {
            simul_presser(w, BOUTON_SUIVANT);
            fic_script_ajouter("out.cif");
            simul_presser(w, 1);
        });
        ASSERT_TRUE(std::filesystem::exists("out.cif"));

        // The forward run may have left entries in the journal; clearing it makes sure the
        // completion alert found at the end belongs to the reverse run.
        gui_journal_effacer();
        gui_repondre_alerte(1);
        inverser(&m, "out.cif");
        modele_neuf n = dernier_modele();
        // The checks that follow mean something only if the last project is a new one, so the test
        // stops here when it is the caller's.
        ASSERT_NE(n.projet.objet, m.projet.objet) << "a new project, the caller's model untouched";
        EXPECT_EQ(essai::lire(n.b, n.schema, "repres_velq", "s_nom_local"), "SALES");
        // The page was left at its default version, which installs target 50.
        EXPECT_EQ(essai::lire(n.b, n.sgbd, "sgbd", "id"), "50");
        EXPECT_EQ(essai::lire(n.b, n.schema, "repres_velq", "s_cle_genere"), "1");
        EXPECT_EQ(voisins(n.b, n.schema, "repres_velq", "les_table").size(), 2u);
        ii c = n.table("CUSTOMER"), o = n.table("ORDERS");
        ASSERT_FALSE(ii_est_nul(&c));
        ASSERT_FALSE(ii_est_nul(&o));
        EXPECT_EQ(essai::lire(n.b, c, "table", "notice"), "Who buys\r\nand pays");
        EXPECT_EQ(udf(n.b, c, "table", "IN DATABASE? (Y/N)"), "Y");
        /* Columns: the long name, the coded name, the order, the length, the domain of the data type. */
        ii cid = par_nom(n.b, c, "table", "les_colonne", "colonne", "id");
        ASSERT_FALSE(ii_est_nul(&cid));
        EXPECT_EQ(essai::lire(n.b, cid, "colonne", "nom_code"), "ID");
        // The first field of the entity is given sequence 10.
        EXPECT_EQ(essai::lire(n.b, cid, "colonne", "sequence"), "10");
        // The file holds length and packing as one code, "C8". Reading takes it apart again: 8
        // becomes the column's length and C the user field PACKING CODE.
        EXPECT_EQ(essai::lire(n.b, cid, "colonne", "longueur"), "8");
        EXPECT_EQ(essai::lire(n.b, joindre(n.b, cid, "colonne", "le_domaine"), "domaine", "nom"), "Numeric");
        EXPECT_EQ(udf(n.b, cid, "colonne", "PACKING CODE"), "C");
        /* Keys: the primary key, the alternate key, the foreign key on the parent's key. */
        ii cpk = par_nom(n.b, c, "table", "les_combinaison", "combinaison", "Primary");
        ii ak = par_nom(n.b, c, "table", "les_combinaison", "combinaison", "Alternate-1");
        ii ofk = par_nom(n.b, o, "table", "les_combinaison", "combinaison", "ORDERS.1");
        ASSERT_FALSE(ii_est_nul(&cpk) || ii_est_nul(&ak) || ii_est_nul(&ofk));
        EXPECT_EQ(colonnes(n.b, cpk), "ID");
        EXPECT_EQ(essai::lire(n.b, ak, "combinaison", "no_cle"), "1");
        EXPECT_EQ(colonnes(n.b, ak), "NAME");
        EXPECT_EQ(essai::lire(n.b, ofk, "combinaison", "categorie"), "1");
        EXPECT_EQ(colonnes(n.b, ofk), "CUST");
        // The foreign key has to refer to the parent's new primary key itself, not merely to a key
        // with the same columns.
        EXPECT_EQ(joindre(n.b, ofk, "combinaison", "le_combinaison_cv").objet, cpk.objet);
        /* The index of key 2 rests on the primary key, which has its columns; the foreign key's on the foreign key. */
        EXPECT_EQ(essai::lire(n.b, joindre(n.b, cpk, "combinaison", "le_index"), "index", "nom"), "CUSTOMER.index2");
        EXPECT_EQ(essai::lire(n.b, joindre(n.b, ofk, "combinaison", "le_index"), "index", "nom"), "ORDERS.CUSTOMER");
        /* The connector and its directions. */
        std::vector<ii> conns = voisins(n.b, n.schema, "repres_velq", "les_connecteur");
        ASSERT_EQ(conns.size(), 1u);
        EXPECT_EQ(essai::lire(n.b, conns[0], "connecteur", "nom"), "C-1");
        // Starts from the foreign key and follows the same links that the forward test uses to set
        // the rules.
        ii fille = joindre(n.b, ofk, "combinaison", "le_direction");
        ii mere = joindre(n.b, fille, "direction", "le_direction_src");
        // A direction is named after the table at its other end: the one that belongs to the
        // ORDERS key is called CUSTOMER, and its source is called ORDERS.
        EXPECT_EQ(essai::lire(n.b, fille, "direction", "nom"), "CUSTOMER");
        EXPECT_EQ(essai::lire(n.b, fille, "direction", "conn_min"), "1") << "no column of the key allows nulls";
        EXPECT_EQ(essai::lire(n.b, mere, "direction", "nom"), "ORDERS");
        EXPECT_EQ(essai::lire(n.b, mere, "direction", "conn_max"), "N");
        EXPECT_EQ(essai::lire(n.b, mere, "direction", "regle_effacmt"), "CASCADE");
        /* Templates: the model's domains that are not Uniface's types. */
        ii numeric = par_nom(n.b, n.sgbd, "sgbd", "les_domaine", "domaine", "Numeric");
        EXPECT_FALSE(ii_est_nul(&numeric));

        std::string rapport = essai::lire_fichier("rapport.txt");
        EXPECT_NE(rapport.find("Version of CIF file: CIF2\n"), std::string::npos) << rapport;
        EXPECT_EQ(rapport.find("Warning"), std::string::npos) << rapport;
        // The line break added to each line makes the number end there: a count of 2 does not
        // match a 20.
        for (const std::string& l : {stat("Entities:", 2), stat("Relationships generated:", 1),
                                     stat("  With delete constraint", 1, true), stat("Indexes:", 2)})
            EXPECT_NE(rapport.find(l + "\n"), std::string::npos) << l << "\n" << rapport;
        EXPECT_EQ(rapport.find("With update constraint"), std::string::npos) << "CIF2 has no update rules";
        /* The new schema's diagram comes to the front. */
        ii diagramme = joindre(n.b, n.schema, "repres_velq", "les_diagramme");
        ASSERT_FALSE(ii_est_nul(&diagramme));
        {
            fen_repres_garde f(fen_repres_get(&diagramme));
            ASSERT_NE(f.get(), nullptr);
            fenetre actif = 0;
            fen_get_active(f.get()->fen_parent, &actif);
            EXPECT_EQ(actif, f.get()->fenetre);
        }
        bool fini = false;
        // The whole journal is searched, since the completion alert need not be its last entry.
        for (const gui_trace& t : gui_journal())
            if (t.genre == "alerte" && t.texte == "Transformation completed successfully.") fini = true;
        EXPECT_TRUE(fini);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The model written to out.cif (with the button `bouton` of the second page
** pressed when not 0) and the file reversed into a new model. */
modele_neuf aller_retour(essai::modele* m, int bouton)
{
    // The alert is answered once before each of the two runs. The same model can be sent round
    // several times: out.cif is rewritten and a further project is made, which dernier_modele then
    // returns.
    gui_repondre_alerte(1);
    std::filesystem::remove("out.cif");
    uni_essai::lancer(m, [&](fenetre w) {
        simul_presser(w, BOUTON_SUIVANT);
        // The button is pressed on page 2 before the file is asked for, so the option already
        // holds when the writing starts; 14 chooses CIF1.
        if (bouton) simul_presser(uni_essai::page(w, 2), bouton);
        fic_script_ajouter("out.cif");
        simul_presser(w, 1);
    });
    gui_repondre_alerte(1);
    inverser(m, "out.cif");
    return dernier_modele();
}

/* A "#" of a text is written "##"; where the cut of a long record falls
** between the two, a line ending in the first would read as a line break.
** A text line beginning with "-" or "*" keeps it.  An alias cut to its
** limit keeps whole characters. */
TEST(UniInverse, TextsAtTheCutsComeBackWhole)
{
    qor_run r = qor_lancer({}, [] {
        cibles();
        essai::modele m = essai::modele_creer(601);
        m.transaction("name", [&] { essai::texte(m.b, m.modele_, "represent", "nom_code", "SALES"); });
        ii t = m.table("t", "T");
        /* An alias keeps its first 25 characters, never half of one. */
        ii c = m.colonne(t, "c", "String", 10);
        std::string e_aigu;
        // Thirty letters of two bytes each in UTF-8, 60 bytes in all. The first 25 letters take 50
        // bytes, hence the substr(0, 50) in the comparison below.
        for (int i = 0; i < 30; ++i) e_aigu += "\u00e9";
        m.transaction("alias", [&] { essai::texte(m.b, c, "colonne", "alias", e_aigu.c_str()); });
        /* "EX T #C " is 8 characters: the doubled "#" stands at 130 and 131 (CIF2), at 80 and 81 (CIF1). */
        const std::vector<std::pair<std::string, int>> cas = {
            {std::string(121, 'a') + "#!b", 0}, {std::string(71, 'a') + "###!b", 14},
            /* The pair followed by letters, where the cut keeps a "#" with the letter after it. */
            {std::string(120, 'a') + "#xyz b", 0}, {std::string(119, 'a') + "#xyz b", 0},
            /* Lines that begin as the reader's continuation or comment lines do. */
            {"Notes:\r\n- first\r\n* second\r\n-", 0}};
        for (const auto& [notice, bouton] : cas) {
            m.transaction("notice", [&] { essai::texte(m.b, t, "table", "notice", notice.c_str()); });
            // Each round reads into a project of its own, so a notice read earlier cannot be
            // mistaken for this one.
            modele_neuf n = aller_retour(&m, bouton);
            ii lu = n.table("T");
            ASSERT_FALSE(ii_est_nul(&lu));
            EXPECT_EQ(essai::lire(n.b, lu, "table", "notice"), notice) << essai::lire_fichier("out.cif");
            // A wrongly joined or split record can leave the notice intact and damage the next
            // record; the absence of warnings covers that.
            EXPECT_EQ(essai::lire_fichier("rapport.txt").find("Warning"), std::string::npos);
            // The alias is compared in the CIF2 rounds alone.
            if (!bouton) {
                EXPECT_EQ(essai::lire(n.b, par_nom(n.b, lu, "table", "les_colonne", "colonne", "c"), "colonne", "alias"),
                          e_aigu.substr(0, 50));
            }
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A coded name is written as it stands, "#" single: one that ends a record
** would end it in a "#", which the reader takes for a line break, and the
** next record would run on into it. */
TEST(UniInverse, ACodedNameEndingInAHashEndsItsRecord)
{
    qor_run r = qor_lancer({}, [] {
        cibles();
        essai::modele m = essai::modele_creer(601);
        m.transaction("name", [&] { essai::texte(m.b, m.modele_, "represent", "nom_code", "SALES"); });
        ii t = m.table("t", "T");
        ii id = m.colonne(t, "id", "Numeric", 8, false), no = m.colonne(t, "no", "Numeric", 8, false);
        // The key record of this column ends with its coded name, so its last character would be
        // the "#" that asks for a continuation.
        m.transaction("code", [&] { essai::texte(m.b, id, "colonne", "nom_code", "ID#"); });
        m.cle(t, "PK_T", 0, 0, {id});
        // The record after the primary key's is the one that would be swallowed, so a second key
        // is made and its columns are checked as well.
        m.cle(t, "AK_NO", 0, 1, {no});
        modele_neuf n = aller_retour(&m, 0);
        ii lu = n.table("T");
        ASSERT_FALSE(ii_est_nul(&lu));
        ii pk = par_nom(n.b, lu, "table", "les_combinaison", "combinaison", "Primary");
        ii ak = par_nom(n.b, lu, "table", "les_combinaison", "combinaison", "Alternate-1");
        ASSERT_FALSE(ii_est_nul(&pk) || ii_est_nul(&ak)) << essai::lire_fichier("out.cif");
        EXPECT_EQ(colonnes(n.b, pk), "ID#");
        EXPECT_EQ(colonnes(n.b, ak), "NO");
        EXPECT_EQ(essai::lire_fichier("rapport.txt").find("Warning"), std::string::npos)
            << essai::lire_fichier("rapport.txt");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A CIF1 file with faults: each becomes its warning, the rest is still read. */
const char* const FAUTIF =
    ";  hand-written\r\n"
    "SX SHOP #ED SH #Q x\r\n"
    "DX PRICE #T N #I N8.2 #05 ignored\r\n"
    "DX PRICE #I N2.5\r\n"
    "EX ORDERS #C Orders#\r\n"
    "-, all of them #ZZ x\r\n"
    "FX ID #B id #T N #I N8 #X 1 #03 x = 1\r\n"
    "FX NAME #@ PRICE #X 2\r\n"
    "FX NOX #T S\r\n"
    "FX NAME #X 3\r\n"
    "KX 1 #F ID\r\n"
    "KX 1 #F NAME\r\n"
    "KX 2 #Y C #F NAME\r\n"
    "KX 4. #F ID\r\n"
    "EX SUB(ORDERS)\r\n"
    "EX LINES #13 delete it\r\n"
    "FX ID.LINES #X 1 #I N8\r\n"
    "FX ORD #X 2 #I N8\r\n"
    "KX 1 #F ID,ORD\r\n"
    "KX 2 #Y C #F ORD\r\n"
    "RX ORDERS->LINES #F ORD #J 1 #G Res #H r\r\n"
    "RX ORDERS->LINES #F ORD #J 2\r\n"
    "RX NOPE #F X\r\n"
    "RX SUB->LINES #F ORD #J 1 #G restrict\r\n"
    "; not a comment any more\r\n"
    "* a comment\r\n"
    "QX FOO\r\n"
    "FU SKIPPED.ORDERS #X 9\r\n"
    "FX GHOST.NOWHERE #B Ghost field #X 1\r\n"
    "EX LONE\r\n"
    "FX A #X 1\r\n"
    "KX 2 #Y C #F A\r\n"
    "EX EMP\r\n"
    "FX ID #X 1\r\n"
    "KX 1 #F ID\r\n"
    "RX EMP->EMP #F ID #J 1\r\n";

/* A widget property of 600 characters, items of 49 and ESC. */
std::string proprietes_longues()
{
    // Twelve items, each of 49 equal letters from a to l and an ESC: 12 times 50 characters.
    // Different letters make a lost or misplaced item visible when the pieces are joined again.
    std::string v;
    for (int i = 0; i < 12; ++i) v += std::string(49, char('a' + i)) + "\x1b";
    return v;
}

TEST(UniInverse, FaultsBecomeTheReportsWarnings)
{
    qor_run r = qor_lancer({}, [] {
        cibles();
        /* Then a record of 70000 characters in continuation lines: cut at 64000, its comment at 31000. */
        std::string gros = "EX BIG #C y\r\n";
        for (int i = 0; i < 17; ++i) gros += "-" + std::string(4000, 'y') + "\r\n";
        // Line numbers go on from the hand-written part: its 36 lines, the widget field on 37, BIG
        // on 38 with its 17 continuation lines up to 55, and the second LONE on 56. Both warnings
        // for BIG carry 38, the line where the record starts.
        ecrire("fautif.cif", FAUTIF + std::string("FX W.LONE #X 2 #EC ") + proprietes_longues() + "\r\n" + gros +
                                 "EX LONE\r\n");
        gui_repondre_alerte(1);
        /* Version 6 installs target 38. */
        inverser(nullptr, "fautif.cif", [](fenetre p) { simul_presser(p, 21); });
        modele_neuf n = dernier_modele();
        EXPECT_EQ(essai::lire(n.b, n.sgbd, "sgbd", "id"), "38");
        const std::vector<std::string> attendu = {
            "============================================================",
            "        VELQUOR-QOR<-> UNIFACE Version 2.8.2.0",
            "",
            "               Reverse Engineering Report",
            "============================================================",
            "Version of CIF file: CIF1",
            "",
            "Schema Name:        SHOP",
            "",
            "",
            "Warning (line 2): Info field #Q not supported.",
            "",
            "Warning (line 9): Syntax error in field record NOX for entity ORDERS.",
            "",
            "Warning (line 12): Duplicate primary key in table ORDERS.",
            "",
            "Warning (line 14): Syntax error in key record 4. for entity ORDERS.",
            "",
            "Warning (line 14): Invalid CIF record: KX 4. #F ID....",
            "",
            "Warning (line 22): Relation ORDERS -> LINES not on primary key; foreign key and connector not created.",
            "",
            "Warning (line 22): Invalid CIF record: RX ORDERS->LINES #F ORD #J 2....",
            "",
            "Warning (line 23): Relation NOPE is invalid.",
            "",
            "Warning (line 23): Invalid CIF record: RX NOPE #F X....",
            "",
            "Warning (line 25): Invalid CIF record: ; not a comment any more....",
            "",
            "Warning (line 27): Invalid CIF record: QX FOO....",
            "",
            "Warning (line 29): Entity NOWHERE not found, field GHOST not created.",
            "",
            "Warning (line 32): No primary key in table LONE; candidate key not created.",
            "",
            "Warning (line 38): Text field for object BIG has been truncated; maximum is 64000 characters.",
            "",
            "Warning (line 38): Comment for object BIG has been truncated; maximum is 31000 characters.",
            "",
            "Warning (line 56): Duplicate name on table LONE.",
            "",
            "Conversion Statistics:",
            "",
        };
        std::vector<std::string> l = lignes(essai::lire_fichier("rapport.txt"));
        // The comparison below indexes the report by the expected lines, and the statistics are
        // whatever follows them, so a shorter report has to stop here.
        ASSERT_GE(l.size(), attendu.size());
        for (size_t i = 0; i < attendu.size(); ++i) EXPECT_EQ(l[i], attendu[i]) << "line " << i + 1;
        const std::vector<std::string> stats(l.begin() + long(attendu.size()), l.end());
        // The counts are what was made, not what was read. Entities are ORDERS, LINES, LONE, EMP
        // and BIG: the subtype SUB and the second LONE do not count. Fields are three in ORDERS,
        // two in LINES, two in LONE and one in EMP, which makes 8 without the doubled key column.
        // The candidate key refused for LONE is left out, so 2 remain.
        const std::vector<std::string> stats_attendues = {
            stat("Data types:", 3), stat("Templates:", 2), stat("Entities:", 5), stat("  with primary key:", 3, true),
            stat("Candidate keys:", 2), stat("Fields:", 8), stat("Relationships generated:", 3),
            stat("  With update constraint", 0, true), stat("  With delete constraint", 1, true), stat("Indexes:", 0),
            stat("Entity Triggers:", 1), stat("Field Triggers:", 1),
        };
        EXPECT_EQ(stats, stats_attendues);
        /* What the faults left: the second template renamed, the duplicate field's column, the subtype's relationship. */
        EXPECT_EQ(essai::lire(n.b, n.table("BIG"), "table", "notice").size(), 31000u);
        // The second PRICE template gets ".1" added to its name and a user field that says so. The
        // forward run takes such an extension off again.
        ii prix = par_nom(n.b, n.sgbd, "sgbd", "les_domaine", "domaine", "PRICE.1");
        ASSERT_FALSE(ii_est_nul(&prix));
        EXPECT_EQ(udf(n.b, prix, "domaine", "EXTENSION ON NAME? (Y/N)"), "Y");
        EXPECT_EQ(essai::lire(n.b, prix, "domaine", "longueur"), "2") << "N2.5 is no packing code, yet gives its length";
        EXPECT_EQ(udf(n.b, prix, "domaine", "PACKING CODE"), "<none>");
        ii orders = n.table("ORDERS");
        // The "#" at the end of "Orders#" becomes CR LF, and the "-" that opens the next line is
        // the continuation mark, so the text resumes at the comma.
        EXPECT_EQ(essai::lire(n.b, orders, "table", "notice"), "Orders\r\n, all of them");
        // A subtype does not become a table: its name is kept in a user field of its parent.
        EXPECT_EQ(udf(n.b, orders, "table", "SUBTYPE NAMES"), "SUB");
        ii renommee = par_nom(n.b, orders, "table", "les_colonne", "colonne", "NAME.1");
        EXPECT_FALSE(ii_est_nul(&renommee));
        ii nom = par_nom(n.b, orders, "table", "les_colonne", "colonne", "NAME");
        // "#@ PRICE" refers to the template by name and gets the first one, not the renamed
        // PRICE.1.
        EXPECT_EQ(essai::lire(n.b, joindre(n.b, nom, "colonne", "le_domaine"), "domaine", "nom"), "PRICE");
        ii lines = n.table("LINES");
        std::vector<ii> actions = voisins(n.b, lines, "table", "les_action");
        ASSERT_EQ(actions.size(), 1u) << "entity trigger 13 names the model's Delete category";
        EXPECT_EQ(essai::lire(n.b, actions[0], "action", "definition"), "delete it");
        std::vector<ii> conns = voisins(n.b, n.schema, "repres_velq", "les_connecteur");
        ASSERT_EQ(conns.size(), 3u);
        std::string notes;
        // The order of the connectors is not relied on, so their notes are joined and searched.
        // The ";" closes each note, and "SUB ->;" therefore matches one with nothing after the
        // arrow: the parent side is a subtype, the child side is not.
        for (const ii& c : conns) notes += udf(n.b, c, "connecteur", "PARENT/CHILD ENTITY NAMES") + ";";
        EXPECT_NE(notes.find("SUB ->;"), std::string::npos) << notes;
        /* A self-relationship on the primary key: the key's columns doubled, the dependency noted. */
        ii emp = n.table("EMP");
        // A foreign key on the table's own primary key cannot use the same column twice over, so a
        // copy is made with the prefix VQ_FK_ and category 1, the mark by which the forward run
        // leaves a column out of the file.
        ii vq = par_nom(n.b, emp, "table", "les_colonne", "colonne", "VQ_FK_ID");
        ASSERT_FALSE(ii_est_nul(&vq));
        EXPECT_EQ(essai::lire(n.b, vq, "colonne", "categorie"), "1");
        ii efk = par_nom(n.b, emp, "table", "les_combinaison", "combinaison", "EMP.1");
        EXPECT_EQ(colonnes(n.b, efk), "VQ_FK_ID");
        ii fille = joindre(n.b, efk, "combinaison", "le_direction");
        ii conn = joindre(n.b, fille, "direction", "le_connecteur");
        EXPECT_EQ(udf(n.b, conn, "connecteur", "FK SUBTYPE DEPENDENCY? (Y/N)"), "Y");
        EXPECT_EQ(essai::lire(n.b, fille, "direction", "nom"), "EMP");
        // Both ends are the same table and would share the name EMP, so the second direction gets
        // a number.
        EXPECT_EQ(essai::lire(n.b, joindre(n.b, fille, "direction", "le_direction_src"), "direction", "nom"), "EMP.2");
        // The relationship's field is the whole primary key of EMP, so a parent has at most one
        // child, where an ordinary foreign key gives N.
        EXPECT_EQ(essai::lire(n.b, joindre(n.b, fille, "direction", "le_direction_src"), "direction", "conn_max"), "1");
        /* A long widget property in pieces of at most 241 characters, each ending after a separator. */
        ii w = par_nom(n.b, n.table("LONE"), "table", "les_colonne", "colonne", "W");
        std::string pieces;
        // Four items make 200 characters and a fifth would bring 250, over the limit of 241, so
        // the twelve items fill exactly three fields of 200.
        for (const char* c : {"WIDGET PROPERTIES", "WIDGET PROPERTIES.1", "WIDGET PROPERTIES.2"}) {
            std::string p = udf(n.b, w, "colonne", c);
            EXPECT_LE(p.size(), 241u) << c;
            EXPECT_EQ(p.back(), ';') << c;
            pieces += p;
        }
        std::string attendues = proprietes_longues();
        // The file separates the items with ESC, the model with a semicolon; the expected text is
        // converted before it is compared with the joined pieces.
        std::replace(attendues.begin(), attendues.end(), '\x1b', ';');
        EXPECT_EQ(pieces, attendues);
        EXPECT_EQ(udf(n.b, orders, "table", "DBMS USED"), "x") << "a code is read by its first letter: ZZ is Z";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The reader's text layer on its own: line ends, continuations, properties. */
TEST(UniInverse, LinesRecordsAndProperties)
{
    auto lire = [](const std::string& octets) {
        std::vector<std::string> v;
        size_t pos = 0;
        cif_lecteur l;
        // Stands in for a file: it hands out at most n bytes from the string and moves on. At the
        // end it copies nothing and returns 0, which tells the reader that the input is finished.
        cif_lecture_init(&l, [&](char* t, size_t n) {
            size_t k = std::min(n, octets.size() - pos);
            std::memcpy(t, octets.data() + pos, k);
            pos += k;
            return k;
        });
        std::string ligne;
        while (cif_ligne_lire(&l, &ligne)) v.push_back(ligne);
        return v;
    };
    const std::vector<std::string> ab = {"a", "b"};
    // CR LF, LF, LF CR and CR each end one line, and a break at the very end does not add an empty
    // line.
    for (const char* f : {"a\r\nb", "a\nb", "a\n\rb", "a\rb\r\n"}) EXPECT_EQ(lire(f), ab) << f;
    // Two equal characters are two breaks, unlike the mixed pairs above, so an empty line stands
    // between a and b.
    EXPECT_EQ(lire("a\r\rb"), (std::vector<std::string>{"a", "", "b"}));
    // The literal is in two parts because b is a hexadecimal digit and would otherwise be read as
    // part of the escape.
    EXPECT_EQ(lire("a\x1a" "b\n"), std::vector<std::string>{"a"}) << "Ctrl-Z ends the file";
    // A line keeps at most 4095 characters.
    EXPECT_EQ(lire(std::string(5000, 'x'))[0].size(), 4095u);

    cif_enreg e;
    EXPECT_EQ(cif_ligne_ajouter(&e, "EX A #C x##", 11), 0);
    EXPECT_FALSE(e.suite) << "\"##\" at the end gives \"#\" and no continuation";
    // A single "#" at the end asks for a continuation: the flag is set and the "#" itself is
    // replaced by CR LF in the text, as the next check shows.
    cif_ligne_ajouter(&e, " y#", 3);
    EXPECT_TRUE(e.suite);
    EXPECT_EQ(e.texte, "EX A #C x# y\r\n");
    // The record is used again below, so the text and state of the first part have to go.
    cif_enreg_vider(&e);
    std::string ligne(4000, 'x');
    int avertis = 0;
    // Eighteen lines of 4000 characters come to 72000, more than a record holds; the return values
    // are added up to count the warnings.
    for (int i = 0; i < 18; ++i) avertis += cif_ligne_ajouter(&e, ligne.data(), ligne.size());
    EXPECT_EQ(avertis, 1) << "one warning however many lines are dropped";
    EXPECT_LT(e.texte.size(), CIF_ENREG_MAX);

    struct cas {
        const char* texte;
        int code;
        const char* valeur;
    };
    // In a comment "#A" and "#E" are plain text, while "#ED" ends it. In a trigger text "#K"
    // stays, but "#b" ends the value even in lower case and without a blank before it. Blanks at
    // the end of a value are dropped. A "#" with no code gives CIF_P_FIN, and a text that does not
    // start with "#" gives CIF_P_AUCUNE.
    for (const cas& c : std::vector<cas>{{"#C a #A b #E c", 'C', "a #A b #E c"}, {"#c a #ED b", 'C', "a"},
                                         {"#ED x y ", CIF_P_ED, "x y"}, {"#EZ 1", CIF_P_INCONNUE, "1"},
                                         {"#99 t", CIF_P_INCONNUE, "t"}, {"#07 a#Kb #X 1", 7, "a#Kb"}, {"#07 a#b #X 1", 7, "a"},
                                         {"#@ DOM", '@', "DOM"}, {"# ", CIF_P_FIN, ""}, {"X 1", CIF_P_AUCUNE, ""}}) {
        int code = 0;
        std::string jeton, valeur;
        cif_propriete_lire(c.texte, &code, &jeton, &valeur);
        EXPECT_EQ(code, c.code) << c.texte;
        EXPECT_EQ(valeur, c.valeur) << c.texte;
    }
    std::string j;
    // The blanks and the comment before the token are skipped. A token opened by one kind of quote
    // is closed here by the other, and both quotes stay in it.
    const char* t = cif_jeton_lire(" /* c */ 'quoted\" rest", &j);
    EXPECT_EQ(j, "'quoted\"");
    // The inner call reads "rest" and returns the position after it; the outer one finds nothing
    // more and leaves the token empty.
    cif_jeton_lire(cif_jeton_lire(t, &j), &j);
    EXPECT_EQ(j, "");

    struct format {
        const char* v;
        int valide;
        const char* code;
        uint32_t l, d;
    };
    // "N8.2" is split into N, 8 and 2, but "D2" is a code as a whole and has no length. "N2.5" is
    // refused and still gives its parts, which is how the PRICE.1 template above comes to its
    // length of 2.
    for (const format& f : std::vector<format>{{"C20", 1, "C", 20, 0}, {"N8.2", 1, "N", 8, 2}, {"D2", 1, "D2", 0, 0},
                                               {"@x", 1, "@x", 0, 0}, {"N2.5", 0, "N", 2, 5}, {"C*", 1, "C*", 0, 0},
                                               {"!U12", 1, "!U", 12, 0}}) {
        std::string code;
        // Both numbers start at 9, a value no case expects, so an expected 0 has to be written by
        // the function.
        uint32_t l = 9, d = 9;
        EXPECT_EQ(cif_format_lire(f.v, &code, &l, &d), f.valide) << f.v;
        EXPECT_EQ(code, f.code) << f.v;
        EXPECT_EQ(l, f.l) << f.v;
        EXPECT_EQ(d, f.d) << f.v;
    }
}

TEST(UniInverse, ThePageChecksTheChosenFile)
{
    qor_run r = qor_lancer({}, [] {
        cibles();
        // Three ways to be refused: a name without extension, a file of comments without a schema
        // record, and another record ahead of the schema's. The fourth file shows what is allowed
        // before it, a version line, a comment and an empty line, and has its schema record in
        // lower case.
        ecrire("sans_extension", "SX A\r\n");
        ecrire("sans_schema.cif", "; only\r\n;comments\r\n");
        ecrire("ligne_avant.cif", "EX T\r\nSX A\r\n");
        ecrire("bon.cif", "* CIF:2.0\r\n; x\r\n\r\nsx A_LONG_SCHEMA_NAME\r\n");
        uni_essai::lancer(nullptr, [&](fenetre w) {
            // Started without a model, the wizard goes from its first page straight to the reverse
            // page, with no direction to choose.
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p = uni_essai::page(w, 3);
            ASSERT_NE(p, 0u);
            EXPECT_EQ(dlg_libelle(p, 15), "<No File Selected>");
            EXPECT_EQ(dlg_libelle(p, 17), "<Unspecified>");
            EXPECT_EQ(dlg_libelle(w, 1), "Transform...");
            EXPECT_EQ(dlg_est_actif_item(w, 1), 0) << "no file yet";
            for (int32_t i : {5, 6, 7, 8, 9}) EXPECT_EQ(dlg_get_porte(p, i), 1) << i;
            // The version is a choice between items 21 and 22. 22 is the default; 21 is the one
            // that installs target 38.
            EXPECT_EQ(dlg_get_choix(p, 21, 22), 22);
            struct essai_fichier {
                const char* nom;
                const char* message;
            };
            for (const essai_fichier& f : {essai_fichier{"sans_extension", "File name is invalid"},
                                           essai_fichier{"sans_schema.cif", "File selected is invalid"},
                                           essai_fichier{"ligne_avant.cif", "File selected is invalid"}}) {
                // Cleared for each file, so the last entry of the journal is the alert for this
                // one.
                gui_journal_effacer();
                gui_repondre_alerte(1);
                fic_script_ajouter(f.nom);
                simul_presser(p, 4);
                ASSERT_FALSE(gui_journal().empty()) << f.nom;
                EXPECT_EQ(gui_journal().back().titre, "Error:");
                EXPECT_EQ(gui_journal().back().texte, f.message) << f.nom;
                EXPECT_EQ(dlg_est_actif_item(w, 1), 0) << f.nom;
            }
            fic_script_ajouter("bon.cif");
            simul_presser(p, 4);
            EXPECT_EQ(dlg_libelle(p, 15), "bon.cif");
            EXPECT_EQ(dlg_libelle(p, 16), "CIF2");
            EXPECT_EQ(dlg_libelle(p, 17), "A_LONG_SCHEMA_NAME");
            EXPECT_EQ(dlg_est_actif_item(w, 1), 1);
            // A null name in the queue stands for a file choice that the user cancels.
            fic_script_ajouter(nullptr);
            simul_presser(p, 4);
            EXPECT_EQ(dlg_est_actif_item(w, 1), 1) << "a cancelled choice keeps the file";
            gui_repondre_alerte(1);
            // The earlier valid file does not stay chosen once an invalid one is picked: the run's
            // button is disabled again, although the labels still show the old texts.
            fic_script_ajouter("sans_schema.cif");
            simul_presser(p, 4);
            EXPECT_EQ(dlg_est_actif_item(w, 1), 0) << "an invalid file after a valid one";
            EXPECT_EQ(dlg_libelle(p, 17), "A_LONG_SCHEMA_NAME") << "the labels keep their texts";
            // One box and the version are changed first, so that item 10 has something to put
            // back; both are checked again after it.
            simul_presser(p, 7);
            simul_presser(p, 21);
            EXPECT_EQ(dlg_get_porte(p, 7), 0);
            simul_presser(p, 10);
            EXPECT_EQ(dlg_get_porte(p, 7), 1) << "Use Default Options";
            EXPECT_EQ(dlg_get_choix(p, 21, 22), 22);
            simul_presser(w, 2);
        });
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(UniInverse, CancellingTheRunBringsThePageBack)
{
    qor_run r = qor_lancer({}, [] {
        cibles();
        ecrire("petit.cif", "SX SMALL\r\nEX T\r\nFX A #X 1\r\n");
        int fois = 0;
        dlg_repondeur repondre;
        // Answers both showings of the wizard: the first starts the run that gets cancelled, the
        // second checks the page and leaves with item 2.
        repondre = [&](fenetre w) {
            ++fois;
            if (fois == 1) {
                simul_presser(w, BOUTON_SUIVANT);
                fenetre p = uni_essai::page(w, 3);
                fic_script_ajouter("petit.cif");
                simul_presser(p, 4);
                fic_script_ajouter("annule.txt");
                /* Cancel is pressed once the reading has begun. */
                fic_set_injecteur([](fic_op op, size_t*) {
                    if (op == FIC_OP_LIRE && progress_cmd(qor_ctx(), PROGRESS_OUVERT)) simul_progression_annuler(qor_ctx());
                    return 0;
                });
                // Queued before the press, because the wizard shows itself again before
                // simul_presser returns.
                gui_repondre_dialogue(repondre);
                gui_repondre_alerte(1);
                simul_presser(w, 1);
                return;
            }
            EXPECT_EQ(uni_essai::page_courante(w), 3) << "the reverse page again";
            simul_presser(w, 2);
        };
        uni_essai::lancer(nullptr, repondre);
        fic_set_injecteur(nullptr);
        EXPECT_EQ(fois, 2);
        std::string rapport = essai::lire_fichier("annule.txt");
        // The report is kept after a cancel and says so, with an empty line before the message.
        EXPECT_NE(rapport.find("\n\nProcess canceled by user\n"), std::string::npos) << rapport;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(UniInverse, TheReversePageIsDrawnOnQt)
{
    // Set before qor_lancer starts, so that the run inside it finds the variable when it chooses
    // its backend.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    qor_run r = qor_lancer({}, [&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        // Noted during the run and compared after it, so that a fallback to another backend cannot
        // pass for a drawing made by Qt.
        backend = gui_backend();
        uni_essai::lancer(nullptr, [&](fenetre w) {
            simul_presser(w, BOUTON_SUIVANT);
            EXPECT_EQ(gui_capturer(uni_essai::page(w, 3), "inverse.png"), 1);
            simul_presser(w, 2);
        });
    }, "fen_boucle");
    // The variable belongs to the whole process; removing it gives the tests that follow their
    // usual backend again.
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    png_lu im;
    // The size and pixel checks need a decoded image, so the test stops here if the capture cannot
    // be read.
    ASSERT_TRUE(png_lire("inverse.png", im));
    // Counts the dark pixels over the whole image. A page of the right width that stayed blank
    // would pass the check on the width but not the one on this count.
    size_t sombres = 0;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.l; ++x)
            if (essai_qt::sombre(im.px(x, y))) ++sombres;
    EXPECT_GT(im.l, 300);
    EXPECT_GT(sombres, 500u) << "the labels, fields, boxes and buttons are drawn";
}

}  // namespace

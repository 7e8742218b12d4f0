/*
** The Oracle library's script on a small model, compared line by line with
** the reviewed file tests/fixtures/cibles/ora/creer.sql: a table whose name
** must be quoted and a column named by a reserved word, a range-partitioned
** table, comments holding quotes and a line break, a function and a package
** with its body.  The template functions and conditions that shape it are
** checked on their own edge cases, and the sequences that the library adds
** to the scope page are generated as the page leaves them selected.  With
** QOR_GOLDEN_ECRIRE set the file is written instead of compared, for a
** reviewer to read the difference.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/ddl_int.h"
#include "modeller/targethost/ddl_portee.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/str_dyn.h"
#include "targets/ora/ora_int.h"

#include <functional>

namespace {

/* The test's target systems folder with the Oracle library and its files. */
void dossier_oracle()
{
    // The Oracle files are copied from the build's own target_s into app/target_s under the
    // current directory, and the host is then pointed at the parent, "app". Overwriting lets the
    // copy succeed when a file of that name is there already.
    essai::dossier_cibles();
    essai::fs::path bin = essai::fs::path(QOR_BIN_DIR) / "target_s";
    for (const char* f : {"qor_ora.so", "ora.tpl", "ora7.typ", "ora8.typ", "ora8i.typ", "ora9i.typ", "ora10g.typ", "ora11g.typ"})
        essai::fs::copy_file(bin / f, essai::fs::path("app/target_s") / f, essai::fs::copy_options::overwrite_existing);
    cibles_dossier_poser("app");
}

// The model together with the occurrences the tests come back to. They are kept as identifiers, so
// a test can hand one straight to a template function or walk its associations.
struct modele_ora {
    essai::modele m;
    ii client{}, ligne{}, fonction{}, paquet{}, corps{};
};

// Functions, packages and package bodies are all stored as "procedure" occurrences. Only a
// function sets the flag; a package and its body both pass 0 and differ by the name and definition
// they are given.
ii programme(essai::modele& m, const char* nom, const char* definition, uint32_t fonction)
{
    ii p{};
    m.transaction("procedure", [&] {
        p = m.ajouter("procedure", &m.schema);
        essai::lien(m.b, p, "procedure", "le_repres_velq", m.schema);
        m.nommer(p, "procedure", nom);
        essai::texte(m.b, p, "procedure", "definition", definition);
        essai::entier(m.b, p, "procedure", "est_fonction", fonction);
    });
    return p;
}

// The rank goes into sequence_table and places the partition among those of its table, whatever
// the order of creation: one added last with rank 15 still falls between ranks 10 and 20.
ii partition(essai::modele& m, const ii& table, const char* nom, const char* valeurs, uint32_t rang)
{
    ii p{};
    m.transaction("partition", [&] {
        p = m.ajouter("part", &m.schema);
        essai::lien(m.b, p, "part", "le_repres_velq", m.schema);
        essai::lien(m.b, p, "part", "le_table", table);
        m.nommer(p, "part", nom);
        essai::texte(m.b, p, "part", "valeurs", valeurs);
        essai::entier(m.b, p, "part", "sequence_table", rang);
    });
    return p;
}

// Objects are built before those that refer to them: CLIENT and its primary key come first because
// the foreign key of "Order Line" needs both, and the index is then made from that foreign key.
modele_ora construire()
{
    modele_ora s;
    essai::modele& m = s.m;
    m = essai::modele_creer(88);
    s.client = m.table("CLIENT");
    ii cid = m.colonne(s.client, "ID", "NUMBER", 10, false);
    ii cnom = m.colonne(s.client, "NOM", "VARCHAR2", 40, false);
    ii pk_client = m.cle(s.client, "PK_CLIENT", 0, 0, {cid});
    // Makes ID the partitioning column: the link ties it to the table a second time, in another
    // role than that of plain column, and sequence_part gives its rank in the partitioning key.
    m.transaction("partitioning", [&] {
        essai::lien(m.b, cid, "colonne", "le_tab_part", s.client);
        essai::entier(m.b, cid, "colonne", "sequence_part", 10);
    });
    partition(m, s.client, "P_BAS", "(1000)", 10);
    partition(m, s.client, "P_HAUT", "(MAXVALUE)", 20);
    s.ligne = m.table("Order Line");
    ii oid = m.colonne(s.ligne, "ID", "NUMBER", 10, false);
    ii sel = m.colonne(s.ligne, "SELECT", "VARCHAR2", 20, true, "it's new");
    m.colonne(s.ligne, "QTY", "NUMBER", 10, true, "0");
    ii ref = m.colonne(s.ligne, "CLIENT_ID", "NUMBER", 10, false);
    m.cle(s.ligne, "PK_ORDER_LINE", 0, 0, {oid});
    m.cle(s.ligne, "UK_SELECT", 0, 1, {sel});
    ii fk = m.fk(s.ligne, s.client, pk_client, "FK_CLIENT", {ref}, 1, "CASCADE");
    m.index(fk, "IX_CLIENT");
    m.transaction("comments", [&] {
        // The apostrophe and the line break are there to exercise escaping: in a quoted SQL text
        // the first has to be doubled, and ora_get_comment is expected to put a backslash before
        // the second.
        essai::texte(m.b, s.ligne, "table", "notice", "Lines of the client's orders\nOne per product");
        essai::texte(m.b, cnom, "colonne", "notice", "Name, as the client's mail gives it");
    });
    s.fonction = programme(m, "GET_TOTAL", "RETURN NUMBER IS\nBEGIN\n    RETURN 0;\nEND;", 1);
    // The stored names carry the suffixes _PACKAGE and _PACKAGE_BODY while both definitions end
    // with VENTES, the name a script has to use. Renaming these occurrences changes what
    // ora_get_proc_type_name is expected to return.
    s.paquet = programme(m, "VENTES_PACKAGE", "AS\n    PROCEDURE purge;\nEND VENTES;", 0);
    s.corps = programme(m, "VENTES_PACKAGE_BODY", "AS\n    PROCEDURE purge IS BEGIN NULL; END;\nEND VENTES;", 0);
    return s;
}

// Headers and comments are switched off before regler runs, so a test starts from the same base
// and its own settings have the last word. Whatever heading remains is stripped from the text
// before it is compared.
std::string generer(modele_ora& s, const std::function<void(cible_descripteur*)>& regler)
{
    return essai::sans_entete(essai::script_ddl(s.m.b, s.m.schema, [&](cible_descripteur* d) {
        d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES);
        regler(d);
    }));
}

void comparer(const std::string& script, const char* nom) { essai::comparer_fixture(script, std::string("cibles/ora/") + nom); }

TEST(OraDdl, TheCreatePassWritesPackagesPartitionsAndComments)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        modele_ora s = construire();
        std::string script = generer(s, [](cible_descripteur* d) {
            // One pass only: the drop option is cleared as the create option is set, so the
            // fixture holds no DROP statement whatever the descriptor's initial options were.
            d->options = (d->options & ~CIBLE_OPT_DETRUIRE) | CIBLE_OPT_CREER | CIBLE_OPT_DEFAUTS;
            // This switch belongs to the Oracle library's own data, reached through ora_de, and is
            // separate from CIBLE_OPT_COMMENTAIRES, which generer has just cleared.
            ora_de(d)->gen_comments = 1;
        });
        comparer(script, "creer.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(OraDdl, TheDropPassInLowerCaseDropsPackagesByTheirKind)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        modele_ora s = construire();
        std::string script = generer(s, [](cible_descripteur* d) {
            // The mirror of the create test: the same model, with only the drop pass left on and
            // the lower case option added.
            d->options = (d->options & ~CIBLE_OPT_CREER) | CIBLE_OPT_DETRUIRE | CIBLE_OPT_MINUSCULES;
        });
        comparer(script, "detruire.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A template function's text on an occurrence. */
std::string appeler(templ_fonction f, cible_descripteur* d, bd_base* b, ii occ, const char* parametre)
{
    str_dyn s = str_dyn_init(qor_ctx(), nullptr);
    f(s, b, &occ, nullptr, parametre, d);
    // The text is copied by pointer and length before the buffer is freed; the returned string
    // owns its characters and outlives str_dyn_free.
    std::string t(str_dyn_get_texte(qor_ctx(), s), str_dyn_get_longueur(qor_ctx(), s));
    str_dyn_free(qor_ctx(), s);
    return t;
}

// Collects the occurrences reached from o through association a of class c. Copying them into a
// vector closes the enumeration before the caller does anything with them, so a loop over the
// result may read or change the model.
std::vector<ii> voisins(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> r;
    ii_enum e;
    ii x{};
    // The enumeration is given x once, as the place for its results; each successful step
    // overwrites it, hence the copy at every turn.
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, a), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

templ_fonction fonction(cible_descripteur* d, const char* nom)
{
    // The table has no count: an entry with a null name ends it. A name that is not found gives a
    // null pointer.
    for (const cible_fonction* f = d->functions; f->nom; ++f)
        if (std::strcmp(f->nom, nom) == 0) return reinterpret_cast<templ_fonction>(f->valeur);
    return nullptr;
}

TEST(OraDdl, TemplateFunctionsAndConditionsOnTheirEdgeCases)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        modele_ora s = construire();
        essai::modele& m = s.m;
        // Added after the other two but ranked 15, between P_BAS at 10 and P_HAUT at 20. It is
        // therefore the newest partition without being the last, which tells order by rank from
        // order of creation.
        ii p3 = partition(m, s.client, "P_MILIEU", "(500)", 15);
        // Opens the library's descriptor directly, without a generation around it, so the test
        // must set the options, open the output and close everything by itself.
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        // These counts follow the library's tables and type files: adding a reserved word, a type
        // or a function there means changing the number here.
        EXPECT_EQ(d->nb_reserved_words, 110);
        EXPECT_EQ(d->nb_data_types, 19);
        EXPECT_EQ(d->nb_sql_functions, 73);
        EXPECT_EQ(d->rev.genres, 0xFF290u);
        // The parameter selects the answer: "0" asks for the kind of program, "1" for its name.
        // For VENTES_PACKAGE_BODY these are PACKAGE BODY and VENTES, the suffix having moved from
        // the name to the kind.
        auto type = fonction(d, "ora_get_proc_type_name");
        EXPECT_EQ(appeler(type, d, m.b, s.fonction, "0"), "FUNCTION");
        EXPECT_EQ(appeler(type, d, m.b, s.fonction, "1"), "GET_TOTAL");
        EXPECT_EQ(appeler(type, d, m.b, s.corps, "0"), "PACKAGE BODY");
        EXPECT_EQ(appeler(type, d, m.b, s.corps, "1"), "VENTES");
        // Stays set for the checks that follow, until the sequence statement clears it. SYSDATE
        // must still come back in capitals, so default values are not put in lower case.
        d->options |= CIBLE_OPT_MINUSCULES;
        EXPECT_EQ(appeler(type, d, m.b, s.paquet, "0"), "package");
        auto info = fonction(d, "ora_get_partition_info");
        EXPECT_EQ(appeler(info, d, m.b, p3, nullptr), "0");
        std::vector<ii> parts;
        for (const ii& x : voisins(m.b, s.client, "table", "les_part")) parts.push_back(x);
        int derniers = 0;
        // Each comparison adds 0 or 1, so the three partitions must give a total of 1: exactly one
        // is reported as last, and the check above has shown that it is not P_MILIEU.
        for (const ii& x : parts) derniers += appeler(info, d, m.b, x, nullptr) == "1";
        EXPECT_EQ(derniers, 1);

        /* Defaults: quoted for character types unless already quoted or a function word. */
        auto citer = fonction(d, "ora_quote_val");
        ii col_texte{}, col_nombre{}, col_date{};
        for (const ii& c : voisins(m.b, s.ligne, "table", "les_colonne")) {
            std::string n = essai::lire(m.b, c, "colonne", "nom");
            if (n == "SELECT") col_texte = c;
            if (n == "QTY") col_nombre = c;
        }
        // Created after the loop, so its identifier is known directly and no search by name is
        // needed.
        col_date = m.colonne(s.ligne, "LIVRAISON", "DATE");
        // Each case names a column because the same text is treated by type. 42 stays bare for a
        // NUMBER, while 01-01-2024 is quoted for a DATE: left bare, SQL would compute 1 - 1 - 2024
        // = -2024.
        struct cas {
            ii* col;
            const char* valeur;
            const char* attendu;
        } CAS[] = {
            {&col_texte, "abc", "'abc'"},          {&col_texte, "'abc'", "'abc'"},        {&col_texte, "it's", "'it''s'"},
            {&col_texte, "SYSDATE", "SYSDATE"},    {&col_date, "TO_DATE('2024-01-01')", "TO_DATE('2024-01-01')"},
            {&col_date, "01-01-2024", "'01-01-2024'"}, {&col_nombre, "42", "42"},
        };
        for (const cas& c : CAS) EXPECT_EQ(appeler(citer, d, m.b, *c.col, c.valeur), c.attendu) << c.valeur;

        auto commentaire = fonction(d, "ora_get_comment");
        EXPECT_EQ(appeler(commentaire, d, m.b, s.ligne, nullptr), "Lines of the client''s orders\\\nOne per product");

        /* A sequence's statement, which the scope writes once sequences are listed. */
        ii seq{};
        m.transaction("sequence", [&] {
            seq = m.ajouter("sequence", &m.schema);
            essai::lien(m.b, seq, "sequence", "le_repres_velq", m.schema);
            m.nommer(seq, "sequence", "SEQ_CLIENT");
            essai::texte(m.b, seq, "sequence", "start_with", "1");
            essai::texte(m.b, seq, "sequence", "increment", "1");
            essai::texte(m.b, seq, "sequence", "maxvalue", "999999");
            essai::entier(m.b, seq, "sequence", "cycle", 1);
        });
        // The statement expected below is in capitals, so the lower case option set earlier has to
        // go first.
        d->options &= ~CIBLE_OPT_MINUSCULES;
        // No generation has opened the descriptor's output, so it is opened here on a file for the
        // template to write to. It must be closed before the file is read back, or text still
        // buffered could be missing.
        ASSERT_EQ(es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "seq.sql", nullptr), 0);
        templ_exec(&d->templ, &d->out, "create_seq", m.b, &seq, 0, d, 0);
        es_fermer2(qor_ctx(), &d->out);
        EXPECT_EQ(essai::lire_fichier("seq.sql"), "CREATE SEQUENCE SEQ_CLIENT START WITH 1 INCREMENT BY 1 MAXVALUE 999999 CYCLE;\n");

        /* Conditions: gen_col_ok with no temporary flag, index_ok off with the indexes, temp_table off. */
        EXPECT_EQ(d->get_cond(5, m.b, &col_texte, d), 1);
        // Only the index bit is removed from gen_flags; the other kinds of object stay on, so the
        // change in condition 12 comes from the indexes alone.
        d->gen_flags &= ~cible_bit(CIBLE_INDEX);
        EXPECT_EQ(d->get_cond(12, m.b, &col_texte, d), 0);
        EXPECT_EQ(d->get_cond(14, m.b, &col_texte, d), 0);
        d->dbms_id = 99;
        EXPECT_EQ(d->get_cond(13, m.b, &col_texte, d), 1) << "an unknown id reads as a later Oracle";
        d->dbms_id = ORA_ID_7;
        EXPECT_EQ(d->get_cond(13, m.b, &col_texte, d), 0);
        // The type base is closed by hand, then its handle is set to 0 so that cible_pilote_fermer
        // does not find a handle already closed.
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* ---- sequences in the scope ---- */

ii sequence(essai::modele& m, const char* nom, const ii* proprio)
{
    ii q{};
    m.transaction("sequence", [&] {
        q = m.ajouter("sequence", &m.schema);
        essai::lien(m.b, q, "sequence", "le_repres_velq", m.schema);
        // With a null proprio the link is left out, and the scope page then shows the sequence
        // under <Unspecified> instead of under a user.
        if (proprio) essai::lien(m.b, q, "sequence", "le_user", *proprio);
        m.nommer(q, "sequence", nom);
        essai::texte(m.b, q, "sequence", "increment", "1");
    });
    return q;
}

std::string texte_ligne(fenetre p, int32_t item, int32_t ligne)
{
    // The buffer starts empty, so a line for which nothing is written reads as "" and the
    // comparison fails cleanly.
    char t[128] = "";
    liste_get_texte(p, item, ligne, 1, t, sizeof t);
    return t;
}

TEST(OraDdl, TheScopePageListsSequencesByOwnerAndOnlyTheSelectedOnesAreCreated)
{
    // Declared outside the run because the lambda fills them and the searches come after it has
    // ended.
    std::string fenetres, sans_fenetre;
    qor_run r = qor_lancer({}, [&] {
        dossier_oracle();
        essai::modele m = essai::modele_creer(88);
        ii scott = m.utilisateur("SCOTT");
        ii t = m.table("CLIENT", nullptr, &scott);
        m.colonne(t, "ID", "NUMBER", 10, false);
        sequence(m, "SEQ_LIBRE", nullptr);
        // Created in reverse alphabetical order on purpose for the check: the page must list
        // SEQ_CLIENT before SEQ_FACTURE.
        sequence(m, "SEQ_FACTURE", &scott);
        sequence(m, "SEQ_CLIENT", &scott);
        // Registered before the generation starts, since the wizard calls it while its window is
        // open. Two presses of Next lead to the third page, which has index 2.
        gui_repondre_dialogue([&](fenetre w) {
            simul_presser(w, BOUTON_SUIVANT);
            simul_presser(w, BOUTON_SUIVANT);
            onglet_descripteur* o = ddl_assistant_en_cours();
            fenetre p3 = o ? onglet_page_fenetre(o, 2) : 0;
            ASSERT_NE(p3, 0u);
            menu_h classes = dlg_get_popup(p3, 10);
            ASSERT_NE(classes, 0u);
            char texte[64] = "";
            menu_get_texte(classes, 4, texte, sizeof texte);
            EXPECT_STREQ(texte, "Sequence") << "the library's class after Table, View and Procedure";
            ASSERT_EQ(liste_get_nb(p3, 5), 2) << "<Unspecified> and SCOTT";
            // Stands for the user's choice in the popup: w[1] is the control, 10, and w[2] the
            // entry, 4, the one just checked to be Sequence. The lists then show sequences instead
            // of tables.
            fen_evt e{};
            e.w[0] = EV_POPUP_COMMANDE;
            e.w[1] = 10;
            e.w[2] = 4;
            fm_send(p3, &e);
            simul_liste_choisir(p3, 5, 1);
            ASSERT_EQ(liste_get_nb(p3, 11), 2) << "SCOTT's sequences";
            EXPECT_EQ(texte_ligne(p3, 11, 0), "SEQ_CLIENT");
            EXPECT_EQ(texte_ligne(p3, 11, 1), "SEQ_FACTURE");
            simul_liste_clic(p3, 11, 1, 0);
            simul_liste_choisir(p3, 5, 0);
            ASSERT_EQ(liste_get_nb(p3, 11), 1) << "the sequence without owner";
            EXPECT_EQ(texte_ligne(p3, 11, 0), "SEQ_LIBRE");
            simul_presser(w, 1);
        });
        // Queued before the wizard runs, to supply the name of the file that is read back
        // afterwards.
        fic_script_ajouter("fenetres.sql");
        cible_generer_schema(m.b, &m.schema, 0);
        fenetres = essai::lire_fichier("fenetres.sql");
        /* Without windows every sequence is in the scope. */
        ASSERT_EQ(ddl_generer_fichier(m.b, &m.schema, "sans_fenetre.sql"), 0);
        sans_fenetre = essai::lire_fichier("sans_fenetre.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    // The semicolon follows INCREMENT BY 1 directly: start, maximum and cycle were never set on
    // these sequences, so their clauses must be absent, unlike in the full statement of the
    // previous test.
    EXPECT_NE(fenetres.find("CREATE SEQUENCE SEQ_CLIENT INCREMENT BY 1;"), std::string::npos) << fenetres;
    EXPECT_NE(fenetres.find("CREATE SEQUENCE SEQ_LIBRE INCREMENT BY 1;"), std::string::npos) << fenetres;
    EXPECT_EQ(fenetres.find("SEQ_FACTURE"), std::string::npos) << "unchecked on the scope page\n" << fenetres;
    for (const char* q : {"SEQ_CLIENT", "SEQ_FACTURE", "SEQ_LIBRE"})
        EXPECT_NE(sans_fenetre.find(std::string("CREATE SEQUENCE ") + q), std::string::npos) << q << "\n" << sans_fenetre;
}

}  // namespace

/*
** The Informix reverse from an extraction file: the fixture
** tests/fixtures/cibles/inf/extraction.txt (an occurrence of every record
** kind) reversed into a new schema with the reverse page's defaults
** (physical specifications and default values read): type numbers with
** their NOT NULL bit, packed lengths (precision and scale, VARCHAR
** maximum and minimum, DATETIME qualifiers that name domains of their
** own), an extended type, defaults, key members from the indexes their
** constraints own (a descending part), the index of a table the file does
** not hold dropped, dbspaces and fragments, two procedures of one name, a
** trigger's text and columns, the column of a check; then the edge cases
** of the callbacks one by one, and the version check of a file's header.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/inf/inf_essai.h"

#include "modeller/targethost/cible_reverse.h"
#include "platform/base/env_reglages.h"
#include "platform/base/es.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"

#include <algorithm>

namespace {

using namespace inf_essai;

// QOR_TEST_FIXTURES must be set: a std::string cannot be built from the null pointer getenv
// returns for a missing variable.
std::string fixture(const char* nom) { return std::string(std::getenv("QOR_TEST_FIXTURES")) + "/cibles/inf/" + nom; }

// Names of the occurrences reached through a link, sorted so that the expected lists do not depend
// on the order of enumeration.
std::vector<std::string> noms(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    std::vector<std::string> r;
    for (const ii& x : voisins(b, o, c, lien)) r.push_back(essai::lire(b, x, ce, "nom"));
    std::sort(r.begin(), r.end());
    return r;
}
// The first linked occurrence of that name. A missing one is reported as a failure without
// stopping the test, and the empty id returned lets the later expectations run and fail in their
// turn.
ii trouver(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce, const std::string& nom)
{
    for (const ii& x : voisins(b, o, c, lien))
        if (essai::lire(b, x, ce, "nom") == nom) return x;
    ADD_FAILURE() << "no " << ce << " " << nom;
    return ii{};
}
std::string lie(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    ii x{};
    if (ii_est_nul(&o) || !bdut_join(b, &o, essai::attr(c, lien), &x) || ii_est_nul(&x)) return "<none>";
    return essai::lire(b, x, ce, "nom");
}
/* A column as "domain length,decimals null default". */
std::string colonne(bd_base* b, const ii& t, const char* nom)
{
    // For a VARCHAR the decimals slot holds the minimum size, so "VARCHAR 100,10 0 inconnu" reads:
    // at most 100, at least 10, NOT NULL, default inconnu.
    ii c = trouver(b, t, "table", "les_colonne", "colonne", nom);
    return lie(b, c, "colonne", "le_domaine", "domaine") + " " + essai::lire(b, c, "colonne", "longueur") + "," +
           essai::lire(b, c, "colonne", "nb_decimale") + " " + essai::lire(b, c, "colonne", "null_poss") + " " +
           essai::lire(b, c, "colonne", "val_defaut");
}
/* A combination's members as "column@sequence" (a "-" before a descending one). */
std::vector<std::string> membres(bd_base* b, const ii& k)
{
    // The sequence comes first in the pair so that sorting puts the members in key order. It is
    // compared as text: "10" comes before "20", but "100" would too, so the order holds for
    // sequences of equal length.
    std::vector<std::pair<std::string, std::string>> m;
    for (const ii& x : voisins(b, k, "combinaison", "les_comb_coln"))
        m.push_back({essai::lire(b, x, "comb_coln", "sequence"), (essai::lire(b, x, "comb_coln", "tri_ascendant") == "0" ? "-" : "")
                                                                    + lie(b, x, "comb_coln", "le_colonne", "colonne")});
    std::sort(m.begin(), m.end());
    std::vector<std::string> r;
    for (auto& [s, n] : m) r.push_back(n + "@" + s);
    return r;
}

/* The fixture reversed as the wizard does it with the reverse page's defaults, owners added. */
ii reverser(const std::string& chemin)
{
    // Drives the reverse step by step instead of calling cible_reverse_fichier, because the page's
    // defaults and the owner option must be set on the descriptor between loading and running.
    cible_descripteur* d = rev_lib_charger(ID_95);
    EXPECT_NE(d, nullptr);
    if (!d) return ii{};
    es_flux flux{};
    // Zero means the file opened, unlike the calls below, where 1 is success.
    EXPECT_EQ(es_ouvrir2(qor_ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin.c_str(), nullptr), 0);
    extraction_entete e{};
    EXPECT_EQ(extraction_entete_lire(&e, &flux), 1);
    // The descriptor borrows the address of a local stream, so the stream has to stay open until
    // the run is over and is released only after it.
    d->rev.entree = &flux;
    d->options |= CIBLE_OPT_REV_PROPRIETAIRE;
    // A creation event sent to the page's procedure with no window makes it put its defaults in
    // the descriptor. Without this step the physical specifications and the column defaults would
    // not be read, as the next test shows.
    fen_evt ev{};
    ev.w[0] = EV_CREER;
    d->reverse_proc(d, 0, &ev);
    EXPECT_EQ(cible_reverse_executer(d), 1);
    // The schema's id is copied out while the descriptor is still open, since it cannot be read
    // from there after the close.
    ii schema = d->phys_schema_ii;
    es_abandonner(qor_ctx(), &flux);
    cible_pilote_fermer(d);
    return schema;
}

TEST(InfReverse, AnExtractionFileReversesEveryRecordKind)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        cible_mode_lot(1);
        ii schema = reverser(fixture("extraction.txt"));
        bd_base* b = base_courante();
        ii projet{};
        // Users hang on the project and not on the schema, so the project is fetched here for the
        // check of owners near the end.
        bdut_join(b, &schema, essai::attr("repres_velq", "le_projet"), &projet);
        // A view is stored as a table too: v_client appears in this list, and est_vue tells it
        // apart.
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_table", "table"), (std::vector<std::string>{"client", "commande", "v_client"}));
        ii client = trouver(b, schema, "repres_velq", "les_table", "table", "client");
        ii commande = trouver(b, schema, "repres_velq", "les_table", "table", "commande");
        ii vue = trouver(b, schema, "repres_velq", "les_table", "table", "v_client");
        EXPECT_EQ(essai::lire(b, vue, "table", "est_vue"), "1");
        EXPECT_EQ(essai::lire(b, vue, "table", "regle_select"), "(id) as select x0.id from \"sales\".client x0")
            << "the view's rows joined, the text after its name";
        EXPECT_EQ(lie(b, client, "table", "le_user", "user"), "sales");
        EXPECT_EQ(essai::lire(b, client, "table", "lock_mode"), "2") << "row locking";
        EXPECT_EQ(essai::lire(b, client, "table", "initial_extnt"), "16");
        EXPECT_EQ(essai::lire(b, commande, "table", "next_extnt"), "8");
        // Each entry joins the dbspace's name and the fragment's rule, so a rule attached to the
        // wrong dbspace would show.
        std::vector<std::string> espaces;
        for (const ii& x : voisins(b, commande, "table", "les_tab_tabspace"))
            espaces.push_back(lie(b, x, "tab_tabspace", "le_tablespace", "tablespace") + " " + essai::lire(b, x, "tab_tabspace", "regle_fragment"));
        EXPECT_EQ(espaces, std::vector<std::string>{"dbs2 prix > 0"}) << "the table's dbspace, with its fragment's rule";

        /* Type numbers: bit 0x100 is NOT NULL; lengths packed by type. */
        EXPECT_EQ(colonne(b, client, "id"), "SERIAL <null>,<null> 0 <null>");
        // Informix packs a VARCHAR's sizes in one number, minimum * 256 + maximum: 10 * 256 + 100
        // = 2660 must come apart as 100 and 10.
        EXPECT_EQ(colonne(b, client, "nom"), "VARCHAR 100,10 0 inconnu") << "a character default is taken whole";
        // The qualifier is carried by the domain's name, so length and decimals stay null instead
        // of showing the packed number.
        EXPECT_EQ(colonne(b, client, "cree"), "DATETIME YEAR TO DAY <null>,<null> 1 CURRENT");
        EXPECT_EQ(colonne(b, client, "heure"), "DATETIME HOUR TO SECOND <null>,<null> 1 <null>");
        // Precision and scale are packed the other way round from VARCHAR's sizes, with the main
        // number in the high byte: 8 * 256 + 2 = 2050 gives 8,2.
        EXPECT_EQ(colonne(b, commande, "prix"), "DEC 8,2 1 0.00") << "a number's default follows its internal form";
        // 16 * 256 + 255 = 4351 gives precision 16; the 255 must end as a null, not as 255
        // decimals.
        EXPECT_EQ(colonne(b, commande, "montant"), "MONEY 16,<null> 1 <null>") << "scale 255: no decimals";
        EXPECT_EQ(colonne(b, commande, "qte"), "INT <null>,<null> 1 <null>");
        EXPECT_EQ(lie(b, trouver(b, commande, "table", "les_colonne", "colonne", "lieu"), "colonne", "le_domaine", "domaine"), "point")
            << "an extended type names its domain";
        // Two links are followed, from the column to its domain and from there to the base type:
        // DATETIME YEAR TO DAY must rest on DATETIME, not on a base type of its own name.
        ii cree = trouver(b, client, "table", "les_colonne", "colonne", "cree"), dom{}, base{};
        bdut_join(b, &cree, essai::attr("colonne", "le_domaine"), &dom);
        bdut_join(b, &dom, essai::attr("domaine", "le_type_base"), &base);
        EXPECT_EQ(essai::lire(b, base, "type_base", "nom"), "DATETIME") << "the qualified domain on the plain one's base type";

        /* Keys: their members come from the indexes they own. */
        EXPECT_EQ(noms(b, commande, "table", "les_combinaison", "combinaison"), (std::vector<std::string>{"fk_client", "ix_libre", "pk_commande", "uk_prix"}));
        ii pk = trouver(b, client, "table", "les_combinaison", "combinaison", "pk_client");
        // The category tells the combinations apart: 0 for this primary key, 1 for the foreign key
        // below and 3 for the index that serves no constraint.
        EXPECT_EQ(essai::lire(b, pk, "combinaison", "categorie"), "0");
        // Members are numbered in steps of ten: the first is at 10, and the second, as in uk_prix,
        // at 20.
        EXPECT_EQ(membres(b, pk), std::vector<std::string>{"id@10"});
        ii uk = trouver(b, commande, "table", "les_combinaison", "combinaison", "uk_prix");
        EXPECT_EQ(essai::lire(b, uk, "combinaison", "no_cle"), "1");
        EXPECT_EQ(membres(b, uk), (std::vector<std::string>{"-prix@10", "qte@20"})) << "part -3 is descending on column 3";
        ii fk = trouver(b, commande, "table", "les_combinaison", "combinaison", "fk_client");
        EXPECT_EQ(essai::lire(b, fk, "combinaison", "categorie"), "1");
        ii fille{};
        // The delete rule is held by the direction linked to the key and not by the key itself.
        // The join is asserted because the next line reads its result.
        ASSERT_TRUE(bdut_join(b, &fk, essai::attr("combinaison", "le_direction"), &fille));
        EXPECT_EQ(essai::lire(b, fille, "direction", "regle_effacmt"), "CASCADE");
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_index", "index"),
                  (std::vector<std::string>{"ix_client", "ix_libre", "ix_pk_client", "ix_pk_commande", "ix_prix"}))
            << "ix_ailleurs's table is not in the file";
        ii ix_client = trouver(b, schema, "repres_velq", "les_index", "index", "ix_client");
        EXPECT_EQ(essai::lire(b, ix_client, "index", "categorie"), "1") << "clustered";
        EXPECT_EQ(essai::lire(b, ix_client, "index", "unique"), "0");
        // An index owned by a constraint shares that constraint's combination, so no combination
        // named ix_client appears among the table's.
        EXPECT_EQ(lie(b, ix_client, "index", "le_combinaison", "combinaison"), "fk_client");
        EXPECT_EQ(essai::lire(b, trouver(b, schema, "repres_velq", "les_index", "index", "ix_prix"), "index", "unique"), "1");
        std::vector<std::string> index_espaces;
        // An index has its own link to dbspaces, apart from its table's: here the same dbs2 comes
        // with a rule on client_id, where the table's rule is on prix.
        for (const ii& x : voisins(b, ix_client, "index", "les_indx_tabspace"))
            index_espaces.push_back(lie(b, x, "indx_tabspace", "le_tablespace", "tablespace") + " " + essai::lire(b, x, "indx_tabspace", "regle_fragment"));
        EXPECT_EQ(index_espaces, std::vector<std::string>{"dbs2 client_id < 100"});
        ii libre = trouver(b, commande, "table", "les_combinaison", "combinaison", "ix_libre");
        EXPECT_EQ(essai::lire(b, libre, "combinaison", "categorie"), "3") << "an index without constraint has a combination of its own";

        /* Procedures: the first of a name takes it, the other keeps its number. */
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_procedure", "procedure"), (std::vector<std::string>{"total", "total.13"}));
        ii p12 = trouver(b, schema, "repres_velq", "les_procedure", "procedure", "total");
        ii p13 = trouver(b, schema, "repres_velq", "les_procedure", "procedure", "total.13");
        // The code name has to follow the name, number included, or the two procedures would be
        // generated under one name.
        EXPECT_EQ(essai::lire(b, p12, "procedure", "nom_code"), "total");
        EXPECT_EQ(essai::lire(b, p13, "procedure", "nom_code"), "total.13");
        // The flags differ between the two namesakes, which proves that each kept its own record
        // and that the second did not overwrite the first.
        EXPECT_EQ(essai::lire(b, p12, "procedure", "est_fonction"), "1");
        EXPECT_EQ(essai::lire(b, p12, "procedure", "dba_privilege"), "1");
        EXPECT_EQ(essai::lire(b, p13, "procedure", "est_fonction"), "0");
        // The text starts at the parameter list: the words up to the procedure's name are cut,
        // since the name is stored apart, while the closing "end function" stays.
        EXPECT_EQ(essai::lire(b, p12, "procedure", "definition"), "() returning int; return 1; end function");

        /* A trigger: its correlation names, its body, the columns of its header. */
        ii tr = trouver(b, commande, "table", "les_action", "action", "tr_prix");
        // The correlation names and the body come together in one definition, separated by the
        // platform's own line ending, hence str_fin_ligne() in place of a fixed character.
        EXPECT_EQ(essai::lire(b, tr, "action", "definition"),
                  std::string("REFERENCING OLD AS ancien NEW AS nouveau") + str_fin_ligne() + "for each row (insert into journal values (nouveau.prix))");
        ii categ{};
        ASSERT_TRUE(bdut_join(b, &tr, essai::attr("action", "le_categ_action"), &categ)) << "an update trigger's category";
        EXPECT_EQ(essai::lire(b, categ, "categ_action", "categorie"), "1");
        std::vector<std::string> cols;
        for (const ii& x : voisins(b, tr, "action", "les_action_col")) cols.push_back(lie(b, x, "action_col", "le_colonne", "colonne"));
        std::sort(cols.begin(), cols.end());
        EXPECT_EQ(cols, (std::vector<std::string>{"prix", "qte"})) << "the names after OF, up to ON";

        /* Checks: one column names the check's column; two name none. */
        ii ck = trouver(b, commande, "table", "les_contrainte", "contrainte", "ck_qte");
        EXPECT_EQ(essai::lire(b, ck, "contrainte", "definition"), "(qte > 0 )");
        EXPECT_EQ(lie(b, ck, "contrainte", "le_colonne", "colonne"), "qte");
        ii deux = trouver(b, commande, "table", "les_contrainte", "contrainte", "ck_deux");
        EXPECT_EQ(lie(b, deux, "contrainte", "le_colonne", "colonne"), "<none>");

        /* The owner "informix" is made before the records are read; the database and its dbspace. */
        std::vector<std::string> users;
        for (const ii& u : voisins(b, projet, "projet", "les_user")) users.push_back(essai::lire(b, u, "user", "nom"));
        std::sort(users.begin(), users.end());
        EXPECT_EQ(users, (std::vector<std::string>{"informix", "sales"}));
        std::vector<ii> bases = voisins(b, schema, "repres_velq", "les_database");
        // Asserted and not just expected, because bases[0] is read right after and an empty list
        // would have no such element.
        ASSERT_EQ(bases.size(), 1u);
        EXPECT_EQ(essai::lire(b, bases[0], "database", "ol_log"), "0");
        EXPECT_EQ(lie(b, bases[0], "database", "le_tablespace", "tablespace"), "rootdbs");
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* Without the page, a file reverse reads neither physical specifications nor defaults. */
TEST(InfReverse, WithoutThePageNeitherPhysicalSpecificationsNorDefaultsAreRead)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        cible_mode_lot(1);
        ii schema{};
        // No page event is sent on this path, so the options stay as the file command sets them.
        // The call is asserted because the reads below need the schema.
        ASSERT_EQ(cible_reverse_fichier(fixture("extraction.txt").c_str(), 0, nullptr, &schema), 1);
        bd_base* b = base_courante();
        ii client = trouver(b, schema, "repres_velq", "les_table", "table", "client");
        // With the page's defaults the same table gives "2" here and "16" for its first extent.
        EXPECT_EQ(essai::lire(b, client, "table", "lock_mode"), "<null>");
        EXPECT_EQ(essai::lire(b, client, "table", "initial_extnt"), "<null>");
        // Type, length and NOT NULL are still read; the default alone is lost, "inconnu" becoming
        // "<null>".
        EXPECT_EQ(colonne(b, client, "nom"), "VARCHAR 100,10 0 <null>");
        EXPECT_EQ(colonne(b, client, "cree"), "DATETIME YEAR TO DAY <null>,<null> 1 <null>");
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The header's interface version must be this edition's; the file is refused before anything is made. */
TEST(InfReverse, AFileOfAnotherInterfaceVersionIsRefused)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        cible_mode_lot(1);
        std::string texte = essai::lire_fichier(fixture("extraction.txt"));
        // The four cases cross two editions with two versions, so each version is accepted by one
        // edition and refused by the other. This shows that the edition decides, not the version
        // alone.
        struct cas {
            uint32_t oem;
            const char* version;
            int accepte;
        } CAS[] = {{0, "2.9.2.0", 1}, {0, "4.2", 0}, {1, "4.2", 1}, {1, "2.9.2.0", 0}};
        for (const cas& c : CAS) {
            SCOPED_TRACE(std::string(c.oem ? "OEM edition, " : "standard edition, ") + c.version);
            // The edition is a setting of the shared context and outlasts the loop, so it is put
            // back to 0 after the last case.
            env_edition_oem_poser(qor_ctx(), c.oem);
            std::string t = texte;
            t.replace(t.find("2.9.2.0"), 7, c.version);
            // The unnamed stream is destroyed at the end of the statement, which flushes and
            // closes the file before the reverse opens it. Binary mode keeps the line endings of
            // the fixture.
            std::ofstream("version.txt", std::ios::binary) << t;
            // The count is taken before the run, so that an unchanged count afterwards shows that
            // a refused file left no project behind.
            uint32_t projets = bd_get_nb_projet(base_courante());
            // Emptied for each case; otherwise the alert of an earlier refusal could satisfy the
            // check of a later one.
            gui_journal_effacer();
            EXPECT_EQ(cible_reverse_fichier("version.txt", 0), c.accepte);
            std::string alertes;
            for (const gui_trace& g : gui_journal()) alertes += g.texte;
            if (!c.accepte) {
                EXPECT_EQ(bd_get_nb_projet(base_courante()), projets);
                EXPECT_NE(alertes.find("Interface version does not match the extracted file version."), std::string::npos) << alertes;
            }
        }
        env_edition_oem_poser(qor_ctx(), 0);
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace

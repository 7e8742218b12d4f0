/*
** qor_ter's template functions on their edge cases, called through the
** descriptor's function table as the template engine calls them: default
** values with the CURRENT keywords, the qualifiers of DATETIME and
** INTERVAL columns, SERIAL columns that are foreign-key columns, the
** generated check names (their letters, the counter and the name a
** synchronisation keeps), procedure names with a version suffix, the
** owner of a referenced table, and whether a unique index covers a key.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/ter/ter_essai.h"
#include "tests/targets/common/cible_ti_fonctions.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"

namespace {

using namespace ter_essai;

// Makes a procedure under the model's schema for the name tests. Creation, link to the schema and
// naming share one transaction, and the name is passed on as given, so a suffix such as the ".2"
// of "P1.2" is left for the template functions to deal with.
ii procedure(essai::modele& m, const char* nom_code)
{
    // Declared outside the lambda and captured by reference, so the identifier is still there to
    // return once the transaction has ended.
    ii p{};
    m.transaction("procedure", [&] {
        p = m.ajouter("procedure", &m.schema);
        essai::lien(m.b, p, "procedure", "le_repres_velq", m.schema);
        m.nommer(p, "procedure", nom_code);
    });
    return p;
}

TEST(TerFonctions, DefaultsTypesAndQualifiers)
{
    // The expectations run inside the lambda, and an ASSERT that fails there leaves only the
    // lambda. The status checked at the end is what carries the outcome of the run as a whole.
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        essai::modele m = essai::modele_creer(ID_13);
        domaine(m, "SERIAL", "SERIAL");
        // This domain and the next have the same type and differ only in name, so the HOUR TO
        // SECOND expected further down can come only from the domain's name.
        domaine(m, "DATETIME", "DATETIME");
        domaine(m, "DATETIME HOUR TO SECOND", "DATETIME");
        domaine(m, "INTERVAL", "INTERVAL");
        ii t = m.table("T");
        ii serie = m.colonne(t, "S", "SERIAL");
        ii serie_fk = m.colonne(t, "S_FK", "SERIAL");
        // The two SERIAL columns are alike except for this category, so it alone explains why one
        // is written INTEGER and the other SERIAL. No foreign key needs to exist in the model for
        // that.
        m.transaction("category", [&] { essai::entier(m.b, serie_fk, "colonne", "categorie", 1); });
        ii dt = m.colonne(t, "DT", "DATETIME", -1, true, "current");
        ii dt_heure = m.colonne(t, "DTH", "DATETIME HOUR TO SECOND", -1, true, "10:00:00");
        ii iv = m.colonne(t, "IV", "INTERVAL", -1, true, "5");
        ii entier = m.colonne(t, "N", "INTEGER", -1, true, "0");
        // The blanks around the keyword are deliberate: the expected CURRENT_DATE has lost them,
        // and the inner blank has become an underscore.
        ii date = m.colonne(t, "D", "DATE", -1, true, "  CURRENT DATE  ");
        ii horo = m.colonne(t, "H", "TIMESTAMP", -1, true, "CURRENT TIMESTAMP");
        ii heure = m.colonne(t, "HE", "TIME", -1, true, "CURRENT TIME");
        ii sans = m.colonne(t, "X", "INTEGER");
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        // Gives the bare value without the DEFAULT keyword; ter_get_col_default, used below, gives
        // the whole clause. A column without a default yields an empty text from both.
        auto defaut = fonction(d, "ter_col_default");
        EXPECT_EQ(appeler(defaut, d, m.b, date), "CURRENT_DATE");
        EXPECT_EQ(appeler(defaut, d, m.b, horo), "CURRENT_TIMESTAMP");
        EXPECT_EQ(appeler(defaut, d, m.b, heure), "CURRENT_TIME");
        EXPECT_EQ(appeler(defaut, d, m.b, sans), "");
        auto type = fonction(d, "ter_get_col_type");
        EXPECT_EQ(appeler(type, d, m.b, serie_fk), "INTEGER") << "a foreign-key column is no serial of its own";
        EXPECT_EQ(appeler(type, d, m.b, serie), "SERIAL");
        EXPECT_EQ(appeler(type, d, m.b, iv), "INTERVAL DAY(3) TO HOUR");
        EXPECT_EQ(appeler(type, d, m.b, dt_heure), "DATETIME HOUR TO SECOND");
        EXPECT_EQ(appeler(type, d, m.b, dt), "DATETIME YEAR TO YEAR");
        // A keyword default is followed directly by the column's qualifier, while a literal is
        // first wrapped in its type: 10:00:00 becomes DATETIME(10:00:00) and then HOUR TO SECOND.
        // A plain type such as INTEGER gets neither, hence DEFAULT 0.
        auto clause = fonction(d, "ter_get_col_default");
        EXPECT_EQ(appeler(clause, d, m.b, dt), "DEFAULT current YEAR TO YEAR");
        EXPECT_EQ(appeler(clause, d, m.b, dt_heure), "DEFAULT DATETIME(10:00:00) HOUR TO SECOND");
        EXPECT_EQ(appeler(clause, d, m.b, iv), "DEFAULT INTERVAL(5) DAY(3) TO HOUR");
        EXPECT_EQ(appeler(clause, d, m.b, entier), "DEFAULT 0");
        EXPECT_EQ(appeler(clause, d, m.b, sans), "");
        // Set on the open descriptor only now, because the expectations above need it clear. It
        // lowers the words the functions add, such as day(3) to hour, but not the domain's name in
        // front of them.
        d->options |= CIBLE_OPT_MINUSCULES;
        EXPECT_EQ(appeler(type, d, m.b, iv), "INTERVAL day(3) to hour");
        EXPECT_EQ(appeler(clause, d, m.b, dt_heure), "default datetime(10:00:00) HOUR TO SECOND")
            << "the domain's own qualifier stays as written";
        fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(TerFonctions, CheckNamesCountInBase26AndASynchronisationKeepsAColumnsName)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        // The scenario is a shared one, so the lambda hands it the address of this target's own
        // counter. The counter stands at -1 in a new descriptor, and the first two generated names
        // end their prefix in AAAA and AAAB.
        noms_de_checks(ID_13, "ter_get_dom_check_name", [](cible_descripteur* d) { return &ter_de(d)->check_counter; });
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(TerFonctions, ProcedureIndexAndOwnerNames)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        essai::modele m = essai::modele_creer(ID_13);
        ii p12 = procedure(m, "P1.2"), p1 = procedure(m, "P1");
        ii sales = m.utilisateur("SALES");
        // Only PARENT is given an owner; LIBRE is made without one, so that the two foreign keys
        // below cover both outcomes of the owner lookup.
        ii parent = m.table("PARENT", nullptr, &sales);
        ii pid = m.colonne(parent, "ID", "INTEGER", -1, false);
        ii pk = m.cle(parent, "PK_PARENT", 0, 0, {pid});
        ii libre = m.table("LIBRE");
        ii lid = m.colonne(libre, "ID", "INTEGER", -1, false);
        ii pk_libre = m.cle(libre, "PK_LIBRE", 0, 0, {lid});
        ii enfant = m.table("ENFANT");
        ii a = m.colonne(enfant, "A", "INTEGER"), b = m.colonne(enfant, "B", "INTEGER");
        ii fk = m.fk(enfant, parent, pk, "FK_PARENT", {a});
        ii fk_libre = m.fk(enfant, libre, pk_libre, "FK_LIBRE", {b}, 2);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        // Both functions cut the version suffix, but they differ when there is none: for P1 the
        // first returns the name unchanged and the second returns an empty text, which lets a
        // caller tell the two cases apart.
        auto proc = fonction(d, "ter_get_proc_name"), procid = fonction(d, "ter_check_procid_in_name");
        EXPECT_EQ(appeler(proc, d, m.b, p12), "P1");
        EXPECT_EQ(appeler(procid, d, m.b, p12), "P1");
        EXPECT_EQ(appeler(proc, d, m.b, p1), "P1");
        EXPECT_EQ(appeler(procid, d, m.b, p1), "");
        auto proprio = fonction(d, "ter_get_prim_owner");
        EXPECT_EQ(appeler(proprio, d, m.b, fk), "SALES");
        EXPECT_EQ(appeler(proprio, d, m.b, fk_libre), "????") << "a referenced table without owner";
        auto index = fonction(d, "ter_index_name");
        // What stands before the dot goes, and so does the digit right after it: T1.2IX gives IX.
        // The first element spells out std::pair because the list's type is deduced from it; the
        // other braces are converted to that type.
        for (auto [nom, attendu] : {std::pair{"T1.IX", "IX"}, {"T1.2IX", "IX"}, {"IX", "IX"}, {"T1.", ""}})
            EXPECT_EQ(appeler(index, d, m.b, p1, nom), attendu) << nom;
        fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(TerFonctions, AKeyIsIndexedOnlyByAUniqueIndexOnExactlyItsColumns)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        essai::modele m = essai::modele_creer(ID_13);
        struct cas {
            const char* nom;
            // Positions in cols, in the order the index takes them; an empty list means that no
            // index is made.
            std::vector<int> colonnes;   /* the index's columns among A, B, C */
            bool unique;
            const char* attendu;
        };
        const cas CAS[] = {
            {"unique (B, A)", {1, 0}, true, "1"},
            {"unique (A, B, C)", {0, 1, 2}, true, "0"},
            {"not unique (A, B)", {0, 1}, false, "0"},
            {"no index", {}, false, "0"},
        };
        for (const cas& c : CAS) {
            SCOPED_TRACE(c.nom);
            // A new model for each case, so an index made by one case can't cover the key of the
            // next.
            essai::modele n = essai::modele_creer(ID_13);
            ii t = n.table("T");
            std::vector<ii> cols = {n.colonne(t, "A", "INTEGER"), n.colonne(t, "B", "INTEGER"), n.colonne(t, "C", "INTEGER")};
            // The key is on A and B. An index on B and A covers it, since the order doesn't
            // matter; one on A, B and C doesn't, because uniqueness over three columns says
            // nothing about two of them.
            ii pk = n.cle(t, "PK_T", 0, 0, {cols[0], cols[1]});
            if (!c.colonnes.empty()) {
                std::vector<ii> ic;
                for (int i : c.colonnes) ic.push_back(cols[size_t(i)]);
                // The index hangs on a combination of its own, category 3, and not on the primary
                // key, so the function has to compare columns to find that the two match.
                ii k = n.cle(t, "K_IDX", 3, 1, ic);
                n.index(k, "IDX", c.unique);
            }
            ii p = n.table("P");
            // Takes the same columns as the primary key. In the first case they also match the
            // unique index, so the "0" expected for it can't come from a difference in columns.
            ii fk = n.fk(t, p, pk, "FK", {cols[0], cols[1]});
            cible_descripteur* d = cible_pilote_ouvrir(n.b, &n.schema, 1);
            ASSERT_NE(d, nullptr);
            auto indexee = fonction(d, "ter_comb_is_indexed");
            EXPECT_EQ(appeler(indexee, d, n.b, pk), c.attendu);
            EXPECT_EQ(appeler(indexee, d, n.b, fk), "0") << "a foreign key is never taken as indexed";
            fermer(d);
        }
        (void)m;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace

/*
** qor_ora's synchronisation callbacks on delta lists built by hand (the
** synchronisation run that builds them comes with its own command): the
** pruning of checks created with their column, tables rebuilt when columns
** are dropped and those that cannot be (a LONG column), dropped columns
** under Oracle 7, column changes the library cannot write, the migration
** flag of a new NOT NULL column, and texts compared without their spacing;
** the host's services they rely on: the name of the entry's object (slot
** 32) and the check names a reverse kept (word 196).
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"
#include "tests/targets/common/cible_portees_essai.h"

#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/cible_synchro.h"
#include "platform/base/es.h"
#include "platform/base/vec.h"
#include "targets/ora/ora_int.h"

#include <set>

namespace {

void dossier_oracle()
{
    essai::dossier_cibles();
    essai::fs::path bin = essai::fs::path(QOR_BIN_DIR) / "target_s";
    for (const char* f : {"qor_ora.so", "ora.tpl", "ora7.typ", "ora11g.typ"})
        essai::fs::copy_file(bin / f, essai::fs::path("app/target_s") / f, essai::fs::copy_options::overwrite_existing);
    cibles_dossier_poser("app");
}

/* A delta entry as the host's list holds it. */
struct delta {
    db_objet modele, base;
    uint32_t statut;
    int32_t genre;
    uint32_t bits, hote, flags;
};

struct banc {
    essai::modele m;
    cible_descripteur* d = nullptr;
    explicit banc(int32_t id) : m(essai::modele_creer(id))
    {
        d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        d->phys_db = m.b;
        vec_allouer(qor_ctx(), &d->delta_list, 0, sizeof(delta), 0, 0);
        es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "synchro.sql", nullptr);
        es_ouvrir2(qor_ctx(), nullptr, &d->synchro_report, ES_FICHIER, 0, "synchro.txt", nullptr);
    }
    void ajouter(delta e) { vec_inserer(qor_ctx(), d->delta_list, -1, &e); }
    std::vector<delta> liste()
    {
        std::vector<delta> r(vec_get_nb(qor_ctx(), d->delta_list));
        for (uint32_t i = 0; i < r.size(); ++i) vec_trf(qor_ctx(), d->delta_list, i, &r[i]);
        return r;
    }
    /* Ends the run: the script and the report. */
    std::pair<std::string, std::string> fermer()
    {
        es_fermer2(qor_ctx(), &d->out);
        es_fermer2(qor_ctx(), &d->synchro_report);
        vec_liberer(qor_ctx(), d->delta_list);
        d->delta_list = 0;
        /* The rebuild's lists go with the descriptor. */
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        return {essai::lire_fichier("synchro.sql"), essai::lire_fichier("synchro.txt")};
    }
};

TEST(OraSynchro, ChecksOfNewColumnsAndTablesThatLoseColumns)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        banc b(88);
        essai::modele& m = b.m;
        ii t = m.table("CLIENT");
        ii id = m.colonne(t, "ID", "NUMBER", 10, false);
        ii vieux = m.colonne(t, "VIEUX", "NUMBER", 10, true);
        ii neuf = m.colonne(t, "NEUF", "NUMBER", 10, false);
        ii ck = m.check(t, "CK_NEUF", "NEUF > 0", &neuf);
        ii l = m.table("JOURNAL");
        m.colonne(l, "TEXTE", "LONG");
        ii perdu = m.colonne(l, "PERDU", "NUMBER", 10, true);
        ii t2 = m.table("T2");
        m.colonne(t2, "A", "NUMBER", 10, true);
        ii b2 = m.colonne(t2, "B", "NUMBER", 10, true);
        (void)id;
        ora_de(b.d)->recreate_tables = 1;
        b.ajouter({t2.objet, t2.objet, 1, CIBLE_TABLE, 0, 0, 0});
        b.ajouter({0, b2.objet, 2, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({t.objet, t.objet, 1, CIBLE_TABLE, 0, 0, 0});
        b.ajouter({neuf.objet, 0, 0, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({ck.objet, 0, 0, CIBLE_CHECK, 0, 0, 0});
        b.ajouter({0, vieux.objet, 2, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({l.objet, l.objet, 1, CIBLE_TABLE, 0, 0, 0});
        b.ajouter({0, perdu.objet, 2, CIBLE_COLONNE, 0, 0, 0});
        b.d->options2 |= 0x100;
        b.d->delta_before_gen(b.d);
        std::vector<delta> l2 = b.liste();
        for (const delta& e : l2) EXPECT_NE(e.modele, ck.objet) << "the check goes with its new column";
        std::set<db_objet> refaites;
        for (const delta& e : l2)
            if (e.genre == CIBLE_TABLE && e.flags == 1 && e.statut == 0) refaites.insert(e.modele);
        EXPECT_EQ(refaites, (std::set<db_objet>{t.objet, t2.objet})) << "rebuilt through a temporary table";
        for (const delta& e : l2) EXPECT_NE(e.modele, neuf.objet) << "its new column comes with it";
        EXPECT_EQ(b.d->get_cond(15, m.b, &t, b.d), 1) << "a table comment changed";
        /* The rebuilt table's data cannot move: it gets a new NOT NULL column. */
        delta courant{t.objet, 0, 0, CIBLE_TABLE, 0, 0, 1};
        b.d->delta_current = &courant;
        EXPECT_EQ(b.d->get_cond(14, m.b, &t, b.d), 1);
        b.d->delta_table[CIBLE_TABLE].rappel(b.d, nullptr, &t);
        courant.modele = t2.objet;
        b.d->delta_table[CIBLE_TABLE].rappel(b.d, nullptr, &t2);
        /* The table kept for its LONG column is only altered: never renamed aside. */
        delta journal{l.objet, l.objet, 1, CIBLE_TABLE, 0x20000000, 0, 0};
        b.d->delta_current = &journal;
        b.d->delta_table[CIBLE_TABLE].rappel(b.d, &l, &l);
        b.d->delta_current = nullptr;
        auto [script, rapport] = b.fermer();
        EXPECT_NE(rapport.find("Column not dropped: table \"JOURNAL\" contains at least one 'LONG' or 'LONG RAW' column."),
                  std::string::npos) << rapport;
        EXPECT_EQ(rapport.find("CLIENT"), std::string::npos) << rapport;
        EXPECT_NE(script.find("ALTER TABLE CLIENT RENAME TO TMP_CLIENT;"), std::string::npos) << script;
        EXPECT_EQ(script.find("TMP_JOURNAL"), std::string::npos) << script;
        EXPECT_EQ(script.find("INSERT INTO CLIENT"), std::string::npos) << "no migration with a new NOT NULL column\n" << script;
        EXPECT_NE(script.find("INSERT INTO T2 (A, B)\nSELECT A, B FROM TMP_T2;\nDROP TABLE TMP_T2;"), std::string::npos) << script;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* With the owners' names written, the rebuilt table's data is copied from, and its old table dropped in, its
** owner's schema, where the rename left it, never in the schema of whoever runs the script.  A coded name
** between double quotes puts its inside after the temporary name's prefix. */
TEST(OraSynchro, ARebuiltTableOfAnOwnerIsCopiedAndDroppedInItsOwnersSchema)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        banc b(88);
        essai::modele& m = b.m;
        ii ventes = m.utilisateur("VENTES");
        ii t = m.table("T3", "\"T3\"", &ventes);
        m.colonne(t, "A", "NUMBER", 10, true);
        ii perdu = m.colonne(t, "B", "NUMBER", 10, true);
        b.d->options |= CIBLE_OPT_PROPRIETAIRE;
        ora_de(b.d)->recreate_tables = 1;
        b.ajouter({t.objet, t.objet, 1, CIBLE_TABLE, 0, 0, 0});
        b.ajouter({0, perdu.objet, 2, CIBLE_COLONNE, 0, 0, 0});
        b.d->delta_before_gen(b.d);
        delta courant{t.objet, 0, 0, CIBLE_TABLE, 0, 0, 1};
        b.d->delta_current = &courant;
        b.d->delta_table[CIBLE_TABLE].rappel(b.d, nullptr, &t);
        b.d->delta_current = nullptr;
        auto [script, rapport] = b.fermer();
        EXPECT_NE(script.find("ALTER TABLE VENTES.\"T3\" RENAME TO TMP_T3;\n"), std::string::npos) << script;
        EXPECT_NE(script.find("INSERT INTO VENTES.\"T3\" (A, B)\nSELECT A, B FROM VENTES.TMP_T3;\nDROP TABLE VENTES.TMP_T3;"), std::string::npos)
            << script;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A table that changed only by losing a column has no entry of its own: the comparison's pairing
** finds it.  The keys that refer to it go again, but not those of a table created in this run. */
TEST(OraSynchro, ATableWithoutAnEntryOfItsOwnIsRebuiltAndReferringKeysAreQueuedOnce)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        banc b(88);
        essai::modele& m = b.m;
        ii t = m.table("CLIENT");
        ii id = m.colonne(t, "ID", "NUMBER", 10, false);
        ii pk = m.cle(t, "PK_CLIENT", 0, 0, {id});
        ii tb = m.table("CLIENT_BASE");
        m.colonne(tb, "ID", "NUMBER", 10, false);
        ii perdue = m.colonne(tb, "PERDUE", "NUMBER", 10, true);
        bd_pii_set_info(m.b, &tb, t.objet);
        ii vieille = m.table("COMMANDE");
        ii ref = m.colonne(vieille, "CLIENT_ID", "NUMBER", 10, false);
        ii fk = m.fk(vieille, t, pk, "FK_COMMANDE", {ref});
        ii neuve = m.table("FACTURE");
        ii ref_neuve = m.colonne(neuve, "CLIENT_ID", "NUMBER", 10, false);
        ii fk_neuve = m.fk(neuve, t, pk, "FK_FACTURE", {ref_neuve});
        ora_de(b.d)->recreate_tables = 1;
        b.ajouter({neuve.objet, 0, CIBLE_DELTA_CREER, CIBLE_TABLE, 0, 0, 0});
        b.ajouter({0, perdue.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0});
        b.d->delta_before_gen(b.d);
        std::vector<delta> l = b.liste();
        int refaite = 0, cles = 0;
        for (const delta& e : l) {
            if (e.genre == CIBLE_TABLE && e.modele == t.objet && e.statut == CIBLE_DELTA_CREER && e.flags == 1) ++refaite;
            if (e.genre == CIBLE_CLE_ETRANGERE) {
                ++cles;
                EXPECT_EQ(e.modele, fk.objet) << "the new table's key comes with it";
            }
        }
        EXPECT_EQ(refaite, 1) << "rebuilt, so the dropped column goes";
        EXPECT_EQ(cles, 1);
        (void)fk_neuve;
        b.fermer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u) << "the rebuild's lists of tables and new columns are freed with the descriptor";
}

TEST(OraSynchro, ColumnsOracleCannotAlter)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        banc b(23);
        essai::modele& m = b.m;
        ii t = m.table("CLIENT");
        ii c = m.colonne(t, "NOM", "VARCHAR2", 20, true);
        ii sans_type = m.colonne(t, "AUTRE", nullptr, -1, true);
        auto col = b.d->delta_table[CIBLE_COLONNE].rappel;
        delta e{0, c.objet, 2, CIBLE_COLONNE, 0, 0, 0};
        b.d->delta_current = &e;
        EXPECT_EQ(col(b.d, &c, nullptr), 1) << "Oracle 7 drops no column, and says nothing of it";
        e = {c.objet, c.objet, 1, CIBLE_COLONNE, 0x40000000, 0, 0};
        EXPECT_EQ(col(b.d, &c, &c), 2) << "a renamed column cannot be synchronised";
        e = {sans_type.objet, c.objet, 1, CIBLE_COLONNE, 0x80000000, 0, 0};
        EXPECT_EQ(col(b.d, &c, &sans_type), 0);
        b.d->delta_current = nullptr;
        /* Texts equal but for their spacing; a text missing on one side is a difference. */
        ii v1 = m.table("V1"), v2 = m.table("V2"), v3 = m.table("V3");
        m.transaction("views", [&] {
            essai::texte(m.b, v1, "table", "regle_select", "AS SELECT *\n  FROM CLIENT");
            essai::texte(m.b, v2, "table", "regle_select", "AS SELECT * FROM CLIENT");
        });
        using comparer = int32_t (*)(bd_base*, ii*, bd_base*, ii*, const meta_attr*, void*);
        comparer texte = nullptr;
        for (const cible_synchro_cmp* p = b.d->synchro_cmp; p->attribut != -1; ++p)
            if (p->attribut == -2 || p->comparaison >= CIBLE_LIMITE_SERVICES) {
                texte = reinterpret_cast<comparer>(p->comparaison);
                break;
            }
        ASSERT_NE(texte, nullptr);
        const meta_attr* regle = essai::attr("table", "regle_select");
        EXPECT_EQ(texte(m.b, &v1, m.b, &v2, regle, b.d), 0);
        EXPECT_EQ(texte(m.b, &v1, m.b, &v3, regle, b.d), 1);
        auto [script, rapport] = b.fermer();
        EXPECT_EQ(script.find("DROP"), std::string::npos) << script;
        EXPECT_NE(rapport.find("only built-in to built-in datatype conversions are allowed"), std::string::npos) << rapport;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(OraSynchro, TheEntrysObjectIsNamedByTheHostAndADomainCheckIsDroppedUnderItsKeptName)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        banc b(88);
        essai::modele& m = b.m;
        ii neuve = m.table("CLIENT");
        ii vieille = m.table("CLIENT_OLD");
        auto nom = cible_service<cs_ddl_occ_nom>(b.d, CS_DDL_OCC_NOM);
        ASSERT_NE(nom, nullptr);
        struct cas {
            delta e;
            int32_t taille;
            const char* attendu;
        } CAS[] = {
            {{neuve.objet, 0, CIBLE_DELTA_CREER, CIBLE_TABLE, 0, 0, 0}, 241, "CLIENT"},
            {{neuve.objet, vieille.objet, CIBLE_DELTA_MODIFIER, CIBLE_TABLE, 0x1, 0, 0}, 241, "CLIENT"},
            {{0, vieille.objet, CIBLE_DELTA_DETRUIRE, CIBLE_TABLE, 0, 0, 0}, 241, "CLIENT_OLD"},
            {{0, vieille.objet, CIBLE_DELTA_DETRUIRE, CIBLE_TABLE, 0, 0, 0}, 4, "CLI"},
        };
        for (cas& c : CAS) {
            b.d->delta_current = &c.e;
            char t[241] = "x";
            nom(b.d, t, c.taille);
            EXPECT_STREQ(t, c.attendu);
        }
        b.d->delta_current = nullptr;
        char t[8] = "x";
        nom(b.d, t, sizeof t);
        EXPECT_STREQ(t, "") << "no entry being written";

        /* Word 196: nothing in a project never reversed, then the field a reverse made. */
        b.d->phys_project_ii = m.projet;
        synchro_check_nom_resoudre(b.d);
        EXPECT_TRUE(ii_est_nul(&b.d->check_name_cu));
        ii avec = m.colonne(neuve, "CODE", "NUMBER", 10, true);
        ii sans = m.colonne(neuve, "AUTRE", "NUMBER", 10, true);
        ii delimite = m.colonne(neuve, "TROISIEME", "NUMBER", 10, true);
        m.transaction("check names", [&] {
            rev_udf_check_trouver(b.d);
            rev_udf_check_nom(b.d, avec, "CK_CODE_DOM");
            rev_udf_check_nom(b.d, delimite, "ck -- dom");
        });
        ii champ = b.d->check_name_cu;
        ii_poser(&b.d->check_name_cu, 0);
        synchro_check_nom_resoudre(b.d);
        EXPECT_EQ(b.d->check_name_cu.objet, champ.objet);
        auto col = b.d->delta_table[CIBLE_COLONNE].rappel;
        for (ii c : {avec, sans, delimite}) {
            delta e{c.objet, c.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, 0x1, 0, 0};
            b.d->delta_current = &e;
            EXPECT_EQ(col(b.d, &c, &c), 0);
        }
        b.d->delta_current = nullptr;
        auto [script, rapport] = b.fermer();
        EXPECT_NE(script.find("ALTER TABLE CLIENT DROP CONSTRAINT CK_CODE_DOM;"), std::string::npos) << script;
        EXPECT_NE(script.find("ALTER TABLE CLIENT DROP CONSTRAINT \"ck -- dom\";"), std::string::npos) << "a name kept whole\n" << script;
        EXPECT_EQ(script.find("DROP CONSTRAINT ;"), std::string::npos) << "a column without a kept name drops nothing\n" << script;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The host runs a rename on the database's object, under its old name, with the new coded name as argument:
** the statement goes from the one to the other. */
TEST(OraSynchro, ARenameGoesFromTheDatabasesNameToTheModels)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        banc b(88);
        essai::modele& m = b.m;
        ii t = m.table("vieille table");
        ii p{};
        m.transaction("partition", [&] {
            p = m.ajouter("part", &m.schema);
            essai::lien(m.b, p, "part", "le_repres_velq", m.schema);
            essai::lien(m.b, p, "part", "le_table", t);
            m.nommer(p, "part", "P_OLD");
        });
        for (auto [gabarit, o, nouveau] : {std::tuple{"rename", t, "nouvelle table"}, {"rename_partition", p, "P_NEW"}}) {
            const char* args[1] = {nouveau};
            templ_exec_v(&b.d->templ, &b.d->out, gabarit, b.d->phys_db, &o, 0, b.d, 1, args);
        }
        auto [script, rapport] = b.fermer();
        EXPECT_EQ(script, "ALTER TABLE \"vieille table\" RENAME TO \"nouvelle table\";\n"
                          "ALTER TABLE \"vieille table\" RENAME PARTITION P_OLD TO P_NEW;\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* Both pairs of scopes, under the same names: tablespaces, rollback segments, partitions and
** files, the extents, transactions and parallelism of tables and indexes, and the partition
** columns are compared only with the physical storage. */
TEST(OraSynchro, ItsScopesWithAndWithoutThePhysicalStorage)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        cible_portees_essai::verifier_cible(88,
                                      {{21670, "Oracle synchro with phys", true},
                                       {21671, "Oracle synchro without phys", false},
                                       {21690, "Oracle synchro with phys", true},
                                       {21691, "Oracle synchro without phys", false}},
                                      {"tablespace", "rollback_seg", "part", "file", "tab_tabspace"},
                                      {{"table", "pctfree"}, {"table", "initial_extnt"}, {"table", "parallelisme"}, {"index", "initrans"},
                                       {"index", "maxextents"}, {"colonne", "le_tab_part"}, {"colonne", "sequence_part"}});
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace

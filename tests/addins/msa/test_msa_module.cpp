/*
** The MS Access schema module: a small schema (tables, columns, keys,
** indexes, connectors) generated through the add-in's dialog into the
** module file, compared with its reviewed text; the table order, parents
** first, and a cycle; relation numbering that goes on while the dialog
** stays open; one statement alone; the split into procedures.
*/
#include "tests/addins/msa/modele_access.h"

#include "addins/common/appelant.h"

#include <cstddef>

namespace {

static_assert(offsetof(addin_appelant, base) == offsetof(fen_repres, base), "the add-ins read the record's head");
static_assert(offsetof(addin_appelant, projet) == offsetof(fen_repres, projet));
static_assert(offsetof(addin_appelant, repres) == offsetof(fen_repres, repres));

/* Three tables whose names' order is not their parents-first order. */
struct ventes {
    ii client, commande, ligne, cle_client, cle_commande;
};

ventes ventes_creer(essai::modele& m)
{
    ventes v;
    v.ligne = m.table("line", "A_LINE");
    v.commande = m.table("order", "B_ORDER");
    v.client = m.table("customer", "C_CUSTOMER");
    m.transaction("notice", [&] { essai::texte(m.b, v.client, "table", "notice", "Who buys"); });
    ii id = m.colonne(v.client, "id", "Auto", -1, false);
    ii nom = m.colonne(v.client, "name", "TEXT", 40, true, "none");
    m.transaction("notice", [&] { essai::texte(m.b, nom, "colonne", "notice", "Said \"name\"\nthen more"); });
    ii oid = m.colonne(v.commande, "id", "Auto", -1, false);
    ii ocl = m.colonne(v.commande, "customer", "LONG", -1, false);
    ii lor = m.colonne(v.ligne, "order", "LONG", -1, false);
    m.colonne(v.ligne, "note", "MEMO");
    v.cle_client = m.cle(v.client, "PK_CUSTOMER", 0, 0, {id});
    m.index(v.cle_client, "PK_CUSTOMER", true);
    v.cle_commande = m.cle(v.commande, "PK_ORDER", 0, 0, {oid});
    m.index(v.cle_commande, "PK_ORDER", true);
    ii fk1 = msa_essai::fk(m, v.commande, v.client, v.cle_client, "FK_ORDER_CUSTOMER", {ocl}, 1, "CASCADE");
    m.index(fk1, "FK_ORDER_CUSTOMER");
    msa_essai::fk(m, v.ligne, v.commande, v.cle_commande, "FK_LINE_ORDER", {lor}, 1, "RESTRICT", "CASCADE");
    return v;
}

TEST(MsaModule, ASmallSchemaGivesTheReviewedModule)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = msa_essai::modele();
        ventes_creer(m);
        std::string module = msa_essai::generer(m);
        essai::comparer_fixture(module, "addins/msa_ventes.txt");
        EXPECT_EQ(fic_script_derniere_demande().nom_propose, "SALES.txt") << "the local name up to its first dot";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The coded names of the tables in the order of their CreateTableDef lines. */
std::vector<std::string> ordre(const std::string& module)
{
    std::vector<std::string> v;
    const std::string cle = "QORschema.CreateTableDef(\"";
    for (size_t p = module.find(cle); p != std::string::npos; p = module.find(cle, p + 1)) {
        size_t d = p + cle.size();
        v.push_back(module.substr(d, module.find('"', d) - d));
    }
    return v;
}

size_t compter(const std::string& texte, const std::string& motif)
{
    size_t n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

TEST(MsaModule, TablesComeParentsFirstAndACycleIsBrokenWithoutItsRelations)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = msa_essai::modele();
        ventes v = ventes_creer(m);
        /* X and Y reference each other; Z references itself. */
        ii x = m.table("x", "X"), y = m.table("y", "Y"), z = m.table("z", "Z");
        ii xa = m.colonne(x, "a", "LONG"), ya = m.colonne(y, "a", "LONG"), za = m.colonne(z, "a", "LONG");
        ii xr = m.colonne(x, "r", "LONG"), yr = m.colonne(y, "r", "LONG"), zr = m.colonne(z, "r", "LONG");
        ii kx = m.cle(x, "PK_X", 0, 0, {xa}), ky = m.cle(y, "PK_Y", 0, 0, {ya}), kz = m.cle(z, "PK_Z", 0, 0, {za});
        msa_essai::fk(m, x, y, ky, "FK_X_Y", {xr});
        msa_essai::fk(m, y, x, kx, "FK_Y_X", {yr});
        msa_essai::fk(m, z, z, kz, "FK_Z_Z", {zr});
        std::string module = msa_essai::generer(m);
        EXPECT_EQ(ordre(module), (std::vector<std::string>{"C_CUSTOMER", "B_ORDER", "A_LINE", "X", "Y", "Z"}));
        /* X is written ahead of its parent without its relation, Y then with it; Z without its own. */
        EXPECT_EQ(compter(module, "CreateRelation(\"R"), 3u) << module;
        EXPECT_NE(module.find("_FK_Y_X\", \"X\", \"Y\")"), std::string::npos) << module;
        EXPECT_EQ(module.find("FK_X_Y\""), std::string::npos);
        EXPECT_EQ(module.find("FK_Z_Z\""), std::string::npos);
        (void)v;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(MsaModule, StatementsAloneRelationNumbersAndTheSplitIntoProcedures)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = msa_essai::modele();
        ventes_creer(m);
        /* Two generations in one dialog: the relations go on from R2. */
        std::string deux = msa_essai::generer(m, {}, 2);
        EXPECT_NE(deux.find("CreateRelation(\"R2_FK_ORDER_CUSTOMER\""), std::string::npos) << deux;
        EXPECT_NE(deux.find("CreateRelation(\"R3_FK_LINE_ORDER\""), std::string::npos);
        /* The dialog opened again numbers from 0. */
        std::string seul = msa_essai::generer(m, [](fenetre dlg) { simul_liste_choisir(dlg, 8, 2); });
        EXPECT_NE(seul.find("CreateRelation(\"R0_FK_LINE_ORDER\""), std::string::npos) << seul;
        EXPECT_EQ(seul.find("CreateTableDef"), std::string::npos);
        EXPECT_EQ(seul.find("CreateIndex"), std::string::npos);
        EXPECT_EQ(compter(seul, "'--   Table:: "), 1u) << "one comment before the first relation";
        std::string index = msa_essai::generer(m, [](fenetre dlg) { simul_liste_choisir(dlg, 8, 1); });
        EXPECT_EQ(compter(index, "  Indexes - Definition\r\n'--\r\n"), 1u) << index;
        EXPECT_EQ(compter(index, "CreateIndex("), 3u);
        EXPECT_EQ(compter(index, "'--   Table:: "), 3u);
        EXPECT_EQ(index.find("CreateRelation"), std::string::npos);
        /* Foreign keys off: the foreign key's index goes, with its comment. */
        std::string sans_fk = msa_essai::generer(m, [](fenetre dlg) { simul_presser(dlg, 17); });
        EXPECT_EQ(compter(sans_fk, "CreateIndex("), 2u);
        EXPECT_EQ(sans_fk.find("Index:: FK_ORDER_CUSTOMER"), std::string::npos);
        /* Every table ends its procedure: CREATE, CREATE1 ... and the last closed by the footer. */
        std::string tout = msa_essai::generer(m);
        EXPECT_EQ(compter(tout, "\r\nSUB CREATE"), 4u) << tout;
        EXPECT_NE(tout.find("\r\nCREATE3\r\n\r\nEnd Sub\r\n"), std::string::npos);
        EXPECT_EQ(compter(tout, "End Sub\r\n"), 4u);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A description keeps its first 235 letters, never a part of one. */
TEST(MsaModule, ALongDescriptionKeepsWholeLetters)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = msa_essai::modele();
        ii t = m.table("t", "T");
        std::string e_aigu;
        for (int i = 0; i < 300; ++i) e_aigu += "\u00e9";
        m.transaction("notice", [&] { essai::texte(m.b, t, "table", "notice", e_aigu.c_str()); });
        std::string module = msa_essai::generer(m);
        const std::string ligne = "QORtable.CreateProperty(\"Description\", DB_TEXT, \"";
        size_t d = module.find(ligne);
        ASSERT_NE(d, std::string::npos) << module;
        d += ligne.size();
        EXPECT_EQ(module.substr(d, module.find('"', d) - d), e_aigu.substr(0, 2 * 235));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

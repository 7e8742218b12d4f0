/*
** qor_ter's validation of a faulty schema: two SERIAL8 columns in a table
** (a view is left alone), a key whose index is not unique listed among the
** errors (a view's key too), the coded names of domains that become checks, of procedures
** (the part before the version suffix) and of data types the library does
** not know, and the empty checks that come under the warnings; the busy
** cursor while the library checks.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/ter/ter_essai.h"
#include "tests/targets/common/cible_ti_valider.h"

#include "platform/base/es.h"
#include "platform/base/gui/gui_script.h"
#include "repository/api/bd_progress_ihm.h"

#include <vector>

namespace {

using namespace ter_essai;

std::string valider(const std::function<void(essai::modele&)>& remplir)
{
    return cible_ti_essai::valider(dossier_teradata, ID_13, remplir);
}

TEST(TerValider, SerialColumnsKeysWithoutUniqueIndexAndNames)
{
    std::string rapport = valider([](essai::modele& m) {
        domaine(m, "SERIAL", "SERIAL");
        domaine(m, "SERIAL8", "SERIAL8");
        domaine(m, "SEULEMENT DEFAUT", "INTEGER");
        domaine(m, "1BORNE", "INTEGER", nullptr, "10");
        domaine(m, "MON TYPE", "MON TYPE");
        domaine(m, "DATETIME", "DATETIME");
        ii deux = m.table("DEUX_SERIAL8");
        m.colonne(deux, "A", "SERIAL8");
        m.colonne(deux, "B", "SERIAL8");
        m.colonne(deux, "C", "SERIAL8");
        ii mixte = m.table("MIXTE");
        m.colonne(mixte, "A", "SERIAL");
        m.colonne(mixte, "B", "SERIAL8");
        ii vue = m.table("VUE_SERIAL");
        m.colonne(vue, "A", "SERIAL");
        m.colonne(vue, "B", "SERIAL");
        m.transaction("view", [&] {
            essai::entier(m.b, vue, "table", "est_vue", 1);
            essai::texte(m.b, vue, "table", "regle_select", "AS SELECT 1");
        });
        ii t = m.table("T");
        ii id = m.colonne(t, "ID", "INTEGER", -1, false);
        ii pk = m.cle(t, "PK_T", 0, 0, {id});
        m.index(pk, "IX_PK_T", false);
        m.check(t, "CK_VIDE", nullptr);
        procedure(m, "1PROC");
        procedure(m, "PROC_1");
        procedure(m, "P.X");
        procedure(m, "SEL.2");
    });
    if (std::getenv("TER_MONTRER")) std::fprintf(stderr, "%s\n", rapport.c_str());
    auto position = [&](const std::string& t) { return rapport.find(t); };
    auto contient = [&](const std::string& t) { return position(t) != std::string::npos; };
    size_t serial = position("The following tables contain more than one column of type SERIAL or SERIAL8 :");
    ASSERT_NE(serial, std::string::npos) << rapport;
    EXPECT_TRUE(contient("DEUX_SERIAL8")) << rapport;
    EXPECT_EQ(rapport.find("DEUX_SERIAL8", position("DEUX_SERIAL8") + 1), std::string::npos) << "reported once\n" << rapport;
    EXPECT_FALSE(contient("MIXTE")) << rapport;
    EXPECT_FALSE(contient("VUE_SERIAL")) << rapport;
    size_t unique = position("The following indexes on primary or alternate combinations must be unique:");
    size_t avertissements = position("WARNING MESSAGES FOLLOW");
    ASSERT_NE(unique, std::string::npos) << rapport;
    EXPECT_TRUE(contient("IX_PK_T")) << rapport;
    ASSERT_NE(avertissements, std::string::npos) << rapport;
    EXPECT_LT(unique, avertissements) << "an error, not a warning";
    EXPECT_TRUE(contient("1PROC - illegal characters in coded name.")) << rapport;
    EXPECT_FALSE(contient("PROC_1 -")) << rapport;
    EXPECT_FALSE(contient("P.X -")) << "the name before its version counts\n" << rapport;
    EXPECT_TRUE(contient("SEL.2 - coded name is a reserved keyword.")) << rapport;
    EXPECT_TRUE(contient("1BORNE - illegal characters in coded name.")) << "a domain that becomes a check\n" << rapport;
    EXPECT_FALSE(contient("SEULEMENT DEFAUT")) << "a domain without bounds or values\n" << rapport;
    EXPECT_TRUE(contient("MON TYPE - illegal characters in coded name.")) << "a data type the library does not know\n" << rapport;
    EXPECT_FALSE(contient("DATETIME -")) << "only its presence is checked\n" << rapport;
}

/* The program of the schema's tables gives views too: a key of a view whose index is not unique is listed. */
TEST(TerValider, ViewKeyWithoutUniqueIndexIsListed)
{
    std::string rapport = valider([](essai::modele& m) {
        ii vue = m.table("V_CLIENT");
        ii id = m.colonne(vue, "ID", "INTEGER", -1, false);
        m.index(m.cle(vue, "PK_V", 0, 0, {id}), "IX_PK_V", false);
        m.transaction("view", [&] {
            essai::entier(m.b, vue, "table", "est_vue", 1);
            essai::texte(m.b, vue, "table", "regle_select", "AS SELECT 1 ID");
        });
    });
    ASSERT_NE(rapport.find("The following indexes on primary or alternate combinations must be unique:"), std::string::npos) << rapport;
    EXPECT_NE(rapport.find("IX_PK_V"), std::string::npos) << rapport;
}

/* The validation shows the busy cursor while the library checks names, and puts the former one back. */
constexpr uint32_t NORMAL = 11, OCCUPE = 12;
uint32_t g_curseur = NORMAL;
std::vector<uint32_t> g_lectures;
bd_trap_proc g_consulter_avant = nullptr;
const meta_attr* g_nom_code = nullptr;
uint32_t consulter(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    if (a == g_nom_code) g_lectures.push_back(g_curseur);
    return reinterpret_cast<bd_trap_consulter>(g_consulter_avant)(base, occ, a, v);
}

TEST(TerValider, BusyCursorWhileItRuns)
{
    g_curseur = NORMAL;
    g_lectures.clear();
    static bd_progress_ihm ecran;
    ecran = bd_progress_ihm_base();
    ecran.curseur_get = [](contexte_module*) { return g_curseur; };
    ecran.curseur_set = [](contexte_module*, uint32_t c) { g_curseur = c; };
    ecran.curseur_occupe = [](contexte_module*) { return OCCUPE; };
    ecran.curseur_normal_set = [](contexte_module*) { g_curseur = NORMAL; };
    bd_progress_set_ihm(&ecran);
    /* The library reads a procedure's coded name itself, between the host's checks. */
    std::string rapport = valider([](essai::modele& m) {
        procedure(m, "1PROC");
        g_nom_code = bd_pmattr_from_nom_tf(m.b->ctx, "procedure", "nom_code", bd_tool_filter(m.b->ctx));
        bd_trap_add(m.b->ctx, BD_TRAP_CONSULTER, bd_trap_fn(&consulter), &g_consulter_avant);
    });
    bd_progress_set_ihm(nullptr);
    EXPECT_NE(rapport.find("1PROC - illegal characters in coded name."), std::string::npos) << rapport;
    ASSERT_FALSE(g_lectures.empty());
    for (uint32_t c : g_lectures) EXPECT_EQ(c, OCCUPE);
    EXPECT_EQ(g_curseur, NORMAL);
}

}  // namespace

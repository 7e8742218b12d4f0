/*
** The names target systems give physical concepts: through the repository's
** name formatter, a request that designates a schema (or a target number)
** gets the name of the target's family when list 21950 has one, and every
** other request reaches the hook underneath with its arguments unchanged.
** The catalogue of the test knows 51 (family 6) and 45 (family 11); 2 and 10
** are not catalogued and stay themselves.
*/
#include "tests/modeller/modelfile/modelfile_test.h"

#include "modeller/targethost/cible_hote.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace essai;

namespace {

namespace fs = std::filesystem;

void catalogue_poser()
{
    fs::remove_all("app");
    fs::create_directories("app/target_s");
    for (auto [id, racine] : std::vector<std::pair<int, int>>{{51, 6}, {45, 11}})
        std::ofstream("app/target_s/t" + std::to_string(id) + ".typ")
            << "FILE = { TARGET ID = " << id << ", NAME = T" << id << ", ROOT ID = " << racine << " }\n";
    cibles_dossier_poser("app");
}

bd_valeur numero(uint32_t n)
{
    bd_valeur v{};
    v.type = attr("sgbd", "id")->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

bd_valeur occurrence(const ii& o)
{
    bd_valeur v{};
    v.type = bd_type_ii();
    std::memcpy(bd_val(&v), &o.objet, sizeof o.objet);
    return v;
}

/* What the installed hook answers, with the value designated (none when null). */
std::string nom(uint32_t quoi, const void* meta, const bd_valeur* valeur, size_t taille = 256)
{
    char t[256] = "";
    libelle_cible_designation d{};
    auto hook = reinterpret_cast<bd_hook_nom>(*bdut_trap_add(qor_ctx(), BD_HOOK_NOM, nullptr, nullptr));
    hook(qor_ctx(), t, taille, quoi, meta, valeur ? libelle_cible_designer(&d, valeur) : nullptr);
    return t;
}

/* The repository's own name. */
std::string defaut(uint32_t quoi, const void* meta)
{
    char t[256] = "";
    bon_pmobject_to_str(qor_ctx(), t, sizeof t, quoi, meta, nullptr);
    return t;
}

const meta_comp* comp(const char* c) { return mf::comp(c); }

/* The hook under ours in one test: it notes the last sixth argument it got. */
const meta_attr* const* g_vu = nullptr;
int g_appels = 0;
void dessous(contexte_module* ctx, char* sortie, size_t taille, uint32_t quoi, const void* meta,
             const meta_attr* const* exclus)
{
    ++g_appels;
    g_vu = exclus;
    bon_pmobject_to_str(ctx, sortie, taille, quoi, meta, exclus);
}

}  // namespace

TEST(LibelleCible, NamesFollowTheFamilyOfTheTargetNumber)
{
    qor_run r = lancer([] {
        catalogue_poser();
        libelle_cible_installer(qor_ctx());
        const meta_comp* ts = comp("tablespace");
        const meta_attr* extent = attr("table", "initial_extnt");
        const meta_attr* ts_super = attr("block_config", "ts_super");
        struct cas {
            uint32_t cible;
            uint32_t quoi;
            const void* meta;
            const char* attendu;        /* null: the repository's own name */
        } cas_[] = {
            {51, BD_NOM_COMP, ts, "dbspace"},                       /* a catalogued version of family 6 */
            {51, BD_NOM_COMP | BD_NOM_PLURIEL, ts, "dbspaces"},     /* no plural of its own: an "s" */
            {45, BD_NOM_COMP, ts, "segment"},
            {10, BD_NOM_COMP, ts, "segment"},                       /* 10 reads family 11's names */
            {10, BD_NOM_COMP, comp("file"), "device"},
            {3, BD_NOM_COMP | BD_NOM_PLURIEL, comp("file"), "areas"},
            {23, BD_NOM_COMP, ts, nullptr},                         /* a family the list has no item for */
            {2, BD_NOM_ATTR, extent, "priqty"},
            {11, BD_NOM_ATTR, extent, nullptr},
            {6, BD_NOM_ATTR, attr("index", "initial_extnt"), "extent size"},
            {2, BD_NOM_ATTR, ts_super, "super-free block configuration key "},   /* blanks kept */
            {54, BD_NOM_COMP, comp("stogroup"), "filegroup"},
            {6, BD_NOM_COMP, comp("stogroup"), nullptr},
            {2, BD_NOM_COMP, comp("colonne"), nullptr},             /* listed for its attributes only */
            {3, BD_NOM_ATTR, attr("colonne", "identite"), "system maintained"},
            {3, BD_NOM_ATTR, attr("colonne", "nom"), nullptr},      /* an attribute the list leaves out */
            {2, BD_NOM_COMP, comp("table"), nullptr},
            {200, BD_NOM_COMP, ts, nullptr},                        /* beyond any item's targets */
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(std::to_string(c.cible) + " " + (c.attendu ? c.attendu : "(default)"));
            ASSERT_NE(c.meta, nullptr);
            bd_valeur v = numero(c.cible);
            EXPECT_EQ(nom(c.quoi, c.meta, &v), c.attendu ? std::string(c.attendu) : defaut(c.quoi, c.meta));
        }
        /* Cut to the caller's size; no designation, a null value, a text value: the default. */
        bd_valeur v = numero(51);
        EXPECT_EQ(nom(BD_NOM_COMP, ts, &v, 5), "dbsp");
        EXPECT_EQ(nom(BD_NOM_COMP, ts, nullptr), defaut(BD_NOM_COMP, ts));
        v.flags = BD_VAL_NUL;
        EXPECT_EQ(nom(BD_NOM_COMP, ts, &v), defaut(BD_NOM_COMP, ts));
        bd_valeur texte{};
        texte.type = attr("table", "nom")->pmtype;
        EXPECT_EQ(nom(BD_NOM_COMP, ts, &texte), defaut(BD_NOM_COMP, ts));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(LibelleCible, SchemasAreFoundFromOccurrencesAndThroughTheLog)
{
    qor_run r = lancer([] {
        catalogue_poser();
        libelle_cible_installer(qor_ctx());
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        const meta_comp* ts = comp("tablespace");
        const std::string neutre = defaut(BD_NOM_COMP, ts);
        ii espace{}, sgbd{};
        {
            bd_log_garde t(b, "tablespace");
            bdut_add(b, &espace, ts);
            lier(b, espace, "tablespace", "le_repres_velq", m.schema);
            t.fin();
        }
        bd_valeur schema = occurrence(m.schema), objet = occurrence(espace), projet = occurrence(m.projet);
        EXPECT_EQ(nom(BD_NOM_COMP, ts, &schema), neutre) << "a schema without a target system";
        {
            bd_log_garde t(b, "target");
            bdut_add(b, &sgbd, comp("sgbd"));
            lier(b, sgbd, "sgbd", "le_projet", m.projet);
            lier(b, m.schema, "repres_velq", "le_sgbd", sgbd);
            t.fin();
        }
        EXPECT_EQ(nom(BD_NOM_COMP, ts, &schema), neutre) << "a target system without a number";
        {
            bd_log_garde t(b, "number");
            entier_poser(b, sgbd, "sgbd", "id", 51);
            t.fin();
        }
        EXPECT_EQ(nom(BD_NOM_COMP, ts, &schema), "dbspace");
        EXPECT_EQ(nom(BD_NOM_COMP, ts, &objet), "dbspace") << "through the occurrence's schema link";
        EXPECT_EQ(nom(BD_NOM_COMP, ts, &projet), neutre) << "a concept without a schema link";
        {
            /* Unlinked in the open transaction: the link's value before it still names the schema. */
            bd_log_garde t(b, "unlink");
            bd_valeur nul{};
            nul.flags = BD_VAL_NUL;
            nul.type = attr("tablespace", "le_repres_velq")->pmtype;
            bdut_modifier(b, &espace, attr("tablespace", "le_repres_velq"), &nul);
            EXPECT_EQ(nom(BD_NOM_COMP, ts, &objet), "dbspace");
            EXPECT_EQ(nom(BD_NOM_ATTR, attr("tablespace", "initial_extnt"), &objet), "extent size");
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(LibelleCible, ItChainsToTheHookItReplacedOnceAndPassesItsArgumentsUnchanged)
{
    qor_run r = lancer([] {
        catalogue_poser();
        bd_trap_proc avant = nullptr;
        bdut_trap_add(qor_ctx(), BD_HOOK_NOM, bd_trap_fn(&dessous), &avant);
        libelle_cible_installer(qor_ctx());
        libelle_cible_installer(qor_ctx());     /* again: must not chain to itself */
        const meta_comp* ts = comp("tablespace");
        bd_valeur v = numero(23);
        libelle_cible_designation d{};
        const meta_attr* const* arg = libelle_cible_designer(&d, &v);
        char t[64] = "";
        auto hook = reinterpret_cast<bd_hook_nom>(*bdut_trap_add(qor_ctx(), BD_HOOK_NOM, nullptr, nullptr));
        g_appels = 0;
        hook(qor_ctx(), t, sizeof t, BD_NOM_COMP, ts, arg);
        EXPECT_EQ(g_appels, 1);
        EXPECT_EQ(g_vu, arg);
        EXPECT_EQ(std::string(t), defaut(BD_NOM_COMP, ts));
        /* A designation seen as an exclusion list excludes nothing and ends. */
        EXPECT_EQ(arg[1], nullptr);
        /* The repository's own error display passes exclusions: they go down untouched. */
        const meta_attr* exclus[] = {attr("table", "nom"), nullptr};
        hook(qor_ctx(), t, sizeof t, BD_NOM_COMP, ts, exclus);
        EXPECT_EQ(g_appels, 2);
        EXPECT_EQ(g_vu, exclus);
        v = numero(51);
        hook(qor_ctx(), t, sizeof t, BD_NOM_COMP, ts, arg);
        EXPECT_EQ(std::string(t), "dbspace");
        EXPECT_EQ(g_appels, 2) << "an answered request stops here";
        bdut_trap_add(qor_ctx(), BD_HOOK_NOM, avant, nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
}

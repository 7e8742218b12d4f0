/*
** Schema paths and the triggers that keep them: the texts of a path under
** every formatting flag, a row added to a path, the representation of each
** schema named after its path (and renamed with its sub-tree when a level
** is renamed), a version that follows the schema's, a representation
** renamed by a transfer import, and a path over 240 characters stored with a
** warning.
*/
#include "schemas_test.h"

#include "modeller/modelfile/modele_fic.h"
#include "modeller/relational/relationnel.h"
#include "modeller/shell/addin_interface.h"
#include "modeller/shell/addins_int.h"
#include "repository/api/bd_avertir.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

using namespace essai_sch;

namespace {

/* R 1.0 / A 2 / B 1.0: a root, its sub-schema and a sub-schema of that. */
struct arbre {
    modele m;
    ii r{}, a{}, b{};
};

// Must be called inside a run. The root is the schema modele_creer made, renamed R in a
// transaction of its own; its version isn't set here and the tests expect 1.0. Each sub-schema is
// added in its own transaction, parent before child, because the child's super link needs the
// parent to exist.
arbre construire()
{
    arbre t;
    t.m = modele_creer(0, 0);
    bd_base* b = t.m.base;
    t.r = t.m.schema;
    EXPECT_EQ(transaction(b, [&] { texte_poser(b, t.r, "repres_velq", "s_nom_local", "R"); }), 0);
    t.a = schema_ajouter(b, t.m, t.r, "A", "2");
    t.b = schema_ajouter(b, t.m, t.a, "B", "1.0");
    return t;
}

// Formats a path and hands back a plain string, releasing the block the formatter returned.
// `version` is the default version that CHEMIN_SANS_VERSION_DEFAUT compares with; when it is null
// the formatter gets a null pointer, not a null value.
std::string formater(hmem chemin, uint32_t flags, const char* version)
{
    contexte_module* c = qor_ctx();
    bd_valeur v{};
    v.type = attr("repres_velq", "s_vers_local")->pmtype;
    if (version) str_to_chaine(c, bd_val(&v), version);
    else v.flags = BD_VAL_NUL;
    hmem t = schema_chemin_formater(chemin, flags, version ? &v : nullptr);
    // Copied before mm_decr_refc below, as the pointer is good only while the block is held.
    std::string r = static_cast<const char*>(mm_ptr(c, t));
    EXPECT_EQ(mm_get_tag(c, t), 0x5A534348u) << "ZSCH";
    mm_decr_refc(c, t);
    bd_mem_incr_decr(c, &v, 0);
    return r;
}

}  // namespace

// Reads one path of three levels, formats it under each combination of flags in the table, then
// appends a level and formats it again. The path is a handle the test owns from schema_chemin_get
// to schema_chemin_liberer.
TEST(SchemaChemin, TextsUnderEveryFlagAndARowAdded)
{
    qor_run r = lancer([] {
        arbre t = construire();
        bd_base* b = t.m.base;
        EXPECT_EQ(chemin_texte(b, t.b), "A 2/B") << "no root, no default version";
        EXPECT_EQ(chemin_texte(b, t.r), "") << "the root alone";
        hmem chemin = schema_chemin_get(b, &t.b);
        ASSERT_NE(chemin, 0u);
        const schema_chemin* p = static_cast<const schema_chemin*>(mm_ptr(qor_ctx(), chemin));
        // Each level takes two rows, so R, A and B give 3 x 2 = 6, and the last row, 5, is at
        // level 2.
        ASSERT_EQ(p->nb, 6u);
        EXPECT_EQ(p->propre, chemin);
        EXPECT_EQ(schema_chemin_lignes(p)[0].niveau, 0u);
        EXPECT_EQ(schema_chemin_lignes(p)[5].niveau, 2u);
        EXPECT_EQ(schema_chemin_lignes(p)[0].schema.objet, t.r.objet) << "root first";
        struct cas {
            uint32_t flags;
            const char* version;
            const char* attendu;
        } const table[] = {
            {0, nullptr, "R 1.0/A 2/B 1.0"},
            {CHEMIN_SANS_RACINE, nullptr, "A 2/B 1.0"},
            {CHEMIN_SANS_DERNIERE_VERSION, nullptr, "R 1.0/A 2/B"},
            {CHEMIN_SANS_VERSION_DEFAUT, "1.0", "R/A 2/B"},
            {CHEMIN_SANS_VERSION_DEFAUT | CHEMIN_SANS_RACINE, "1.0", "A 2/B"},
            {CHEMIN_SANS_VERSION_DEFAUT, "2", "R 1.0/A/B 1.0"},
        };
        // The default version is whatever the caller passes, and it is compared at every level:
        // with "1.0", R and B lose their version and A keeps 2; with "2", only A loses its own.
        for (const cas& c : table) {
            SCOPED_TRACE(c.flags);
            EXPECT_EQ(formater(chemin, c.flags, c.version), c.attendu);
        }
        bd_valeur nom{}, version{};
        nom.type = attr("repres_velq", "s_nom_local")->pmtype;
        version.type = attr("repres_velq", "s_vers_local")->pmtype;
        str_to_ident(qor_ctx(), bd_val(&nom), "C");
        version.flags = BD_VAL_NUL;
        schema_chemin_ajouter(chemin, &nom, &version);
        // The test gives up its hold on the name here, yet C still appears in the text below: the
        // path keeps what its rows need.
        bd_mem_incr_decr(qor_ctx(), &nom, 0);
        // Looked up again from the handle, so that nothing depends on the block staying in place
        // when a row is added.
        p = static_cast<const schema_chemin*>(mm_ptr(qor_ctx(), chemin));
        EXPECT_EQ(p->nb, 8u);
        EXPECT_EQ(schema_chemin_lignes(p)[7].niveau, 3u);
        EXPECT_EQ(formater(chemin, 0, nullptr), "R 1.0/A 2/B 1.0/C ") << "a null version keeps its separator";
        schema_chemin_liberer(chemin);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u) << "a path's rows hold their texts until it is freed";
}

// Goes through get, format and release by the service table alone, as an add-in would. The text
// and the path are separate blocks: the first is released by its reference count, the second by
// its own service, and the count of remaining blocks checks both.
TEST(SchemaChemin, AddInsReachPathsThroughSlots14To16)
{
    qor_run r = lancer([] {
        arbre t = construire();
        void* const* services = addin_services();
        using get_fn = hmem (*)(bd_base*, const ii*);
        using formater_fn = hmem (*)(hmem, uint32_t, const bd_valeur*);
        using liberer_fn = void (*)(hmem);
        // The table holds untyped pointers, so the compiler can't check these casts: the
        // signatures above must follow any change to the functions themselves.
        auto get = reinterpret_cast<get_fn>(services[ADDIN_SCHEMA_CHEMIN_GET]);
        auto format = reinterpret_cast<formater_fn>(services[ADDIN_SCHEMA_CHEMIN_FORMATER]);
        auto liberer = reinterpret_cast<liberer_fn>(services[ADDIN_SCHEMA_CHEMIN_LIBERER]);
        hmem chemin = get(t.m.base, &t.b);
        hmem texte = format(chemin, CHEMIN_SANS_DERNIERE_VERSION, nullptr);
        EXPECT_STREQ(static_cast<const char*>(mm_ptr(qor_ctx(), texte)), "R 1.0/A 2/B");
        mm_decr_refc(qor_ctx(), texte);
        liberer(chemin);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SchemaChemin, RepresentationsFollowTheirPathsAndVersions)
{
    qor_run r = lancer([] {
        arbre t = construire();
        bd_base* b = t.m.base;
        EXPECT_EQ(nom_represent(b, t.r), "R");
        EXPECT_EQ(nom_represent(b, t.a), "R 1.0/A");
        EXPECT_EQ(nom_represent(b, t.b), "R 1.0/A 2/B") << "every level but the schema's own version";
        // Fetched once and read again after the edit: finding version 3 through the same object
        // shows that the representation is updated in place.
        ii ra = suivre(b, t.a, "repres_velq", "le_represent");
        EXPECT_EQ(texte(b, ra, "represent", "version"), "2");

        ASSERT_EQ(transaction(b, [&] {
            texte_poser(b, t.a, "repres_velq", "s_nom_local", "Sales");
            texte_poser(b, t.a, "repres_velq", "s_vers_local", "3");
        }), 0);
        EXPECT_EQ(nom_represent(b, t.a), "R 1.0/Sales");
        EXPECT_EQ(texte(b, ra, "represent", "version"), "3") << "the version follows the schema's";
        EXPECT_EQ(nom_represent(b, t.b), "R 1.0/Sales 3/B") << "the sub-tree is renamed with its level";
        ASSERT_EQ(transaction(b, [&] { texte_poser(b, t.r, "repres_velq", "s_nom_local", "Top"); }), 0);
        EXPECT_EQ(nom_represent(b, t.b), "Top 1.0/Sales 3/B") << "down every level";
        // This text leaves out the root, so Top doesn't show, and drops only B's own default 1.0;
        // A's 3 remains.
        EXPECT_EQ(chemin_texte(b, t.b), "Sales 3/B");

        /* B moved under the root: its path loses a level. */
        ASSERT_EQ(transaction(b, [&] { lier(b, t.b, "repres_velq", "le_repres_velq_su", t.r); }), 0);
        EXPECT_EQ(nom_represent(b, t.b), "Top 1.0/B");
    });
    EXPECT_EQ(r.statut, 0);
}

/* An import names representations; a root takes the name and version as its
** own, a sub-schema keeps the name its path gives.  Only while the import
** runs: the transfer window merely open changes nothing. */
TEST(SchemaChemin, ATransferImportRenamesARootButNotASubSchema)
{
    qor_run r = lancer([] {
        arbre t = construire();
        bd_base* b = t.m.base;
        ii rr = suivre(b, t.r, "repres_velq", "le_represent");
        ii ra = suivre(b, t.a, "repres_velq", "le_represent");
        struct drapeau {
            // Raised and lowered by scope, so the global flag comes down even if the ASSERT inside
            // the block returns early.
            drapeau() { transfert_import_en_cours = 1; }
            ~drapeau() { transfert_import_en_cours = 0; }
        };
        {
            // Declared ahead of the transaction, so the flag covers the writes and the
            // transaction's end as well.
            drapeau import;
            ASSERT_EQ(transaction(b, [&] {
                texte_poser(b, rr, "represent", "nom", "Imported");
                texte_poser(b, rr, "represent", "version", "4");
                texte_poser(b, ra, "represent", "nom", "Stray");
                texte_poser(b, ra, "represent", "version", "9");
            }), 0);
        }
        EXPECT_EQ(texte(b, t.r, "repres_velq", "s_nom_local"), "Imported");
        EXPECT_EQ(texte(b, t.r, "repres_velq", "s_vers_local"), "4");
        EXPECT_EQ(nom_represent(b, t.r), "Imported");
        // The "Stray" and 9 written above are replaced by what the schemas give: the root's new
        // name and version, then A's own name.
        EXPECT_EQ(nom_represent(b, t.a), "Imported 4/A") << "a sub-schema's name is its path";
        EXPECT_EQ(texte(b, ra, "represent", "version"), "2") << "and its version its schema's";
        EXPECT_EQ(texte(b, t.a, "repres_velq", "s_nom_local"), "A");
        EXPECT_EQ(nom_represent(b, t.b), "Imported 4/A 2/B") << "down the sub-tree";

        ASSERT_EQ(transaction(b, [&] { texte_poser(b, rr, "represent", "nom", "Outside"); }), 0);
        EXPECT_EQ(texte(b, t.r, "repres_velq", "s_nom_local"), "Imported") << "no import: the schema keeps its name";
    });
    EXPECT_EQ(r.statut, 0);
}

namespace {

/* The warnings the transaction's end hands over, as its hook sees them. */
std::vector<std::string> g_courts, g_details;
// Appends to the two global lists and never empties them, so a test clears them between two
// readings. Only entries with the schema list's code and a formatter are kept.
void avertissements_lire(void*)
{
    bd_base* b = base_courante();
    hmem log = bd_log_erreurs(b, 0);
    // A null log handle ends the loop at once, before its size is asked for.
    for (uint32_t i = 0; log && i < vec_get_nb(qor_ctx(), log); ++i) {
        const auto* e = static_cast<const bd_erreur*>(vec_get_ptr(qor_ctx(), log, i));
        if (e->code != SCHEMA_LISTE_AVERTISSEMENTS || !e->valeur2) continue;
        char t[1024] = "";
        // The entry carries its own formatting function in valeur2; a last argument of 1 gives the
        // short sentence, 0 the detailed text.
        reinterpret_cast<bd_erreur_fmt>(e->valeur2)(e, t, sizeof t, 1);
        g_courts.push_back(t);
        reinterpret_cast<bd_erreur_fmt>(e->valeur2)(e, t, sizeof t, 0);
        g_details.push_back(t);
    }
}

}  // namespace

TEST(SchemaChemin, APathOver240CharactersIsStoredWithAWarning)
{
    qor_run r = lancer([] {
        arbre t = construire();
        bd_base* b = t.m.base;
        /* Each name fits; the path of the three does not. */
        const std::string a(120, 'a'), n(120, 'b');
        bd_log_avertir_installer(qor_ctx(), &avertissements_lire, nullptr);
        // Both edits change B's path, its own name and its parent's, yet they share one
        // transaction and must yield a single warning.
        int32_t code = transaction(b, [&] {
            texte_poser(b, t.a, "repres_velq", "s_nom_local", a);
            texte_poser(b, t.b, "repres_velq", "s_nom_local", n);
        });
        // Put back before any ASSERT can leave the lambda, which would otherwise keep this test's
        // hook installed.
        bd_log_avertir_installer(qor_ctx(), &conversions_avertir, CONVERSIONS_MOT);
        EXPECT_EQ(code, 0) << "a long path is not refused";
        // The length is 6 + 120 + 3 + 120 = 249 characters, so the stored name loses its last
        // nine. A's own path, 6 + 120 = 126, fits and gives no warning.
        const std::string chemin = "R 1.0/" + a + " 2/" + n;
        EXPECT_EQ(nom_represent(b, t.b), chemin.substr(0, 240)) << "stored as far as a name goes";
        EXPECT_EQ(chemin_texte(b, t.b), a + " 2/" + n) << "the path itself is whole";
        ASSERT_EQ(g_courts.size(), 1u) << "one warning, for B's representation only";
        EXPECT_EQ(g_courts[0], "The schema name is too long. The name may not exceed 240 characters.");
        EXPECT_NE(g_details[0].find("modifying \"R 1.0/A 2/B\" to \"" + chemin.substr(0, 240) + "\""), std::string::npos)
            << g_details[0];

        /* A sub-schema added below (of another version: the cut name is B's) is reported as added. */
        g_courts.clear();
        g_details.clear();
        bd_log_avertir_installer(qor_ctx(), &avertissements_lire, nullptr);
        // C's path adds " 1.0/C" to B's, 255 characters in all, and is cut to the very same 240.
        schema_ajouter(b, t.m, t.b, "C", "2");
        bd_log_avertir_installer(qor_ctx(), &conversions_avertir, CONVERSIONS_MOT);
        ASSERT_EQ(g_details.size(), 1u);
        EXPECT_NE(g_details[0].find("when\n        adding \"" + chemin.substr(0, 240) + "\".\n"), std::string::npos)
            << g_details[0];
    });
    EXPECT_EQ(r.statut, 0);
}

/* Validation messages: the text the message hook gives each kind of entry
** (a boolean's name without its question mark, a single link's "already has
** one", a three-part key joined left to right, the entry's own text, the
** generic one), and the show-all hook calling begin, each and end. */
#include "ecran_test.h"

#include <cstdio>

namespace {

// Only the code, concept and attribute are filled in. The braces zero the rest, so a test that
// needs an occurrence, a collection or a text function sets it afterwards. Without a, the entry
// has no attribute, as for duplicates and the generic sentence.
bd_erreur entree(int32_t code, const char* c, const char* a = nullptr)
{
    bd_erreur e{};
    e.code = code;
    e.feuille = et::comp(c);
    e.attribut = a ? et::attr(c, a) : nullptr;
    return e;
}

// Stands in for an entry that brings its own sentence. It ignores the entry it is given, and
// snprintf cuts the text to the caller's buffer size.
void texte_propre(const bd_erreur*, char* sortie, size_t taille, uintptr_t)
{
    std::snprintf(sortie, taille, "%s", "The rule DEPT_CHECK is broken.");
}

TEST(EcranMessages, EachKindOfEntryHasItsSentence)
{
    qor_run r = qor_lancer({}, [] {
        struct cas {
            bd_erreur e;
            const char* texte;
        };
        bd_erreur propre = entree(300, "colonne");
        // The function's address travels as an integer in valeur2. The last row of the table has
        // the same code, 300, but no function, and must fall back to the generic sentence.
        propre.valeur2 = reinterpret_cast<uintptr_t>(&texte_propre);
        // Several rows share a code and differ only by attribute, because the attribute's kind
        // chooses the sentence: BD_ERR_CARD_MAX on the link le_table gives "already has one
        // table", while on the plain field nom it gives the connectivity sentence.
        const cas table[] = {
            {entree(BD_ERR_NUL, "colonne", "nom"), "A value for name must be given."},
            {entree(BD_ERR_NUL, "colonne", "est_deriv_cpy"), "A value for derived by copy must be given."},
            {entree(BD_ERR_LONGUEUR, "colonne", "nom"), "Invalid length for name."},
            {entree(BD_ERR_CARACTERE, "colonne", "nom"), "Invalid character in name."},
            {entree(BD_ERR_DOMAINE, "colonne", "longueur"), "Out of range value for length."},
            {entree(BD_ERR_CARD_MIN, "colonne", "le_table"), "The minimum connectivity for table is not respected."},
            {entree(BD_ERR_CARD_MAX, "colonne", "le_table"), "This column already has one table."},
            {entree(BD_ERR_CARD_MAX, "colonne", "nom"), "The maximum connectivity for name is not respected."},
            {propre, "The rule DEPT_CHECK is broken."},
            {entree(300, "colonne"), "A database error occurred"},
        };
        for (const cas& c : table) EXPECT_EQ(ecran_erreur_message(&c.e), c.texte);

        /* A duplicate names the key's parts, the first, then each next one joined to the list so far. */
        bd_erreur doublon = entree(BD_ERR_DOUBLON, "colonne");
        doublon.collection = bd_find_pmcoll_type_ordre(et::ctx(), et::comp("colonne"), 1, 2);
        EXPECT_EQ(ecran_erreur_message(&doublon), "There is another column with the same name.");
        meta_attr_coll parts[3]{};
        const char* noms[3] = {"nom", "longueur", "est_deriv_cpy"};
        // A vector built by hand: slot 0 holds the count, 3, and the elements start at slot 1,
        // which is why elements is set to vecteur + 1 below. The count must match the number of
        // parts.
        void* vecteur[4] = {reinterpret_cast<void*>(uintptr_t(3)), &parts[0], &parts[1], &parts[2]};
        for (int k = 0; k < 3; ++k) {
            parts[k].pmattr = const_cast<meta_attr*>(et::attr("colonne", noms[k]));
            parts[k].ordre_tri = 1;
        }
        // This key lives on the stack together with its parts and vector, so all of them must
        // outlast the call that reads doublon.collection.
        meta_coll cle{};
        cle.pmcomp = const_cast<meta_comp*>(et::comp("colonne"));
        cle.ppmattr_coll.elements = vecteur + 1;
        cle.type = 1;
        cle.ordre = 3;
        doublon.collection = &cle;
        EXPECT_EQ(ecran_erreur_message(&doublon),
                  "There is another column with the same name and the same length and the same derived by copy.");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Shared by the three replacement hooks, which take no argument and so can only report through a
// global. The test clears it before each run of the show-all hook.
std::vector<std::string> g_appels;
void debut() { g_appels.push_back("begin"); }
// Replaces the hook that shows the entries: it records the text of each one in list order. A null
// list handle records nothing.
void chacune()
{
    bd_base* b = et::base();
    hmem log = bd_log_erreurs(b, 0);
    for (uint32_t i = 0; log && i < vec_get_nb(et::ctx(), log); ++i)
        g_appels.push_back(ecran_erreur_message(static_cast<const bd_erreur*>(vec_get_ptr(et::ctx(), log, i))));
}
void fin() { g_appels.push_back("end"); }

/* A physical concept's entry is named as the target system of its occurrence's schema calls it. */
TEST(EcranMessages, APhysicalAttributeTakesItsTargetsName)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii tablespace{};
        bd_log_debut_nommer(et::base(), "target");
        ii sgbd{};
        bdut_add(et::base(), &sgbd, et::comp("sgbd"));
        et::lier(sgbd, et::attr("sgbd", "le_projet"), m.projet);
        et::ecrire_texte(sgbd, et::attr("sgbd", "id"), "3");
        // The target system and the tablespace both hang from the schema, so the target can be
        // reached from either the tablespace or the schema itself.
        et::lier(m.schema, et::attr("repres_velq", "le_sgbd"), sgbd);
        bdut_add(et::base(), &tablespace, et::comp("tablespace"));
        et::lier(tablespace, et::attr("tablespace", "le_repres_velq"), m.schema);
        et::ecrire_texte(tablespace, et::attr("tablespace", "nom"), "TS");
        bd_log_fin2(et::base(), 0);

        bd_erreur e = entree(BD_ERR_NUL, "tablespace", "initial_extnt");
        // Without an occurrence there is no schema to lead to a target, so the target's word
        // "extend" must not appear.
        const std::string generique = ecran_erreur_message(&e);
        EXPECT_EQ(generique.find("extend"), std::string::npos) << generique;
        for (const ii& occ : {tablespace, m.schema}) {
            e.occurrence = occ;
            EXPECT_EQ(ecran_erreur_message(&e), "A value for extend must be given.");
        }
        bd_erreur doublon = entree(BD_ERR_DOUBLON, "tablespace");
        doublon.collection = bd_find_pmcoll_type_ordre(et::ctx(), et::comp("tablespace"), 1, 2);
        doublon.occurrence = tablespace;
        // rfind with position 0 tests for a prefix: only the start of the sentence, with the
        // target's word "location", is checked.
        EXPECT_EQ(ecran_erreur_message(&doublon).rfind("There is another location ", 0), 0u) << ecran_erreur_message(&doublon);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranMessages, ReplacingShowEachKeepsBeginAndEndAroundIt)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "T");
        // Each call returns the hook it replaces, kept so that the end of the test can put it
        // back.
        ecran_hook avant1 = ecran_hook_set(1, &debut);
        ecran_hook avant2 = ecran_hook_set(2, &chacune);
        ecran_hook avant3 = ecran_hook_set(3, &fin);
        EXPECT_EQ(ecran_hook_set(7, &fin), nullptr) << "no hook 7";
        g_appels.clear();
        ecran_hook_get(0)();
        EXPECT_EQ(g_appels, (std::vector<std::string>{"begin", "end"})) << "no error list: nothing to show";
        bd_log_add_err_warn(et::base(), 0, BD_ERR_NUL, &t, et::comp("table"), et::attr("table", "nom"), nullptr,
                            nullptr, 0, 0);
        g_appels.clear();
        ecran_hook_get(0)();
        EXPECT_EQ(g_appels, (std::vector<std::string>{"begin", "A value for name must be given.", "end"}));
        while (hmem log = bd_log_erreurs(et::base(), 0)) {
            if (!vec_get_nb(et::ctx(), log)) break;
            // The entry is copied first because the pointer leads into the very list the deletion
            // changes. Removing the first entry each time ends the loop when the list is empty or
            // gone.
            bd_erreur e = *static_cast<const bd_erreur*>(vec_get_ptr(et::ctx(), log, 0));
            bd_log_del_err_warn(et::base(), 0, &e);
        }
        ecran_hook_set(1, avant1);
        ecran_hook_set(2, avant2);
        ecran_hook_set(3, avant3);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

/*
** Scope files: a scope saved and opened again in another project, and the
** files the reader refuses, each with what the user is told.
*/
#include "tests/modeller/integration/scopes/portees_test.h"

#include "platform/base/gui/gui_script.h"

#include <fstream>
#include <sstream>

using namespace pt;

namespace {

// Serves two ways here: an empty result proves that a whole scenario ran without telling the user
// anything, and a single entry gives the message of one refusal.
std::vector<std::string> alertes()
{
    std::vector<std::string> v;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") v.push_back(t.texte);
    return v;
}

// Binary mode keeps the bytes as they are on disk, which the prefix test and the cuts at exact
// offsets need. A file that does not exist gives an empty string instead of an error.
std::string contenu(const char* chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the
// reader can open the file right away. An existing file is replaced, not extended.
void ecrire(const char* chemin, const std::string& octets)
{
    std::ofstream(chemin, std::ios::binary) << octets;
}

}  // namespace

// Follows one adapted scope through the file into its own project and then into another, where the
// fields differ. Withdrawing the rights of one field first makes a row that was kept
// distinguishable from a row newly added.
TEST(ScopeFiles, AScopeSavedIsOpenedInAnotherProjectWithThatProjectsFields)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        champ(m.projet, "table", "Price");
        champ(m.projet, "table", "Owner");
        hmem t = scope_texte_charger(SCOPE_FUSION);
        scope_rec* s = nullptr;
        // The record starts null and is built from the text, with rows for the two fields of the
        // project. The block is passed by address too, so it is released only after the call,
        // through whatever t then holds.
        scope_texte_maj(&s, &t, base(), &m.projet);
        mm_decr_refc(ctx(), t);
        ligne(s, "table");
        // Takes A and M from the Owner row, 0x1B becoming 0x18. Price keeps 0x1B, the value a
        // freshly added field gets.
        for (scope_concept_ligne& l : s->concepts)
            for (scope_descr_ligne& d : l.descripteurs)
                if (d.nom == "Owner") d.flags &= ~3u;
        ASSERT_EQ(scope_fichier_ecrire(nullptr, s, "merge.rip"), 0);
        std::string o = contenu("merge.rip");
        EXPECT_EQ(o.rfind("3QOR32.2BPARAM INTEG32.2", 0), 0u) << "the version record leads";

        /* The same project reads back what it wrote. */
        int32_t code = -1;
        scope_rec* lu = scope_fichier_lire(nullptr, "merge.rip", base(), &m.projet, &code);
        ASSERT_NE(lu, nullptr);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(lu->nom, s->nom);
        EXPECT_EQ(nomme(lu, "table", "Owner"), 0x18);
        EXPECT_EQ(nomme(lu, "table", "Price"), 0x1B);
        scope_liberer(lu);

        /* Another project keeps the rows of the fields it has and adds its own. */
        modele autre = nouveau();
        // Same field with another case. Its row must come back with 0x18: a comparison that
        // respected case would drop the saved row and add a new one at 0x1B.
        champ(autre.projet, "table", "OWNER");
        champ(autre.projet, "table", "Weight");
        lu = scope_fichier_lire(nullptr, "merge.rip", base(), &autre.projet, &code);
        ASSERT_NE(lu, nullptr);
        EXPECT_EQ(nomme(lu, "table", "OWNER"), 0x18);
        EXPECT_EQ(nomme(lu, "table", "Price"), -1);
        // Weight is not in the file, so it gets the rights of a new field, whereas Price, unknown
        // to this project, has lost its row.
        EXPECT_EQ(nomme(lu, "table", "Weight"), 0x1B);
        EXPECT_EQ(lu->flags & SCOPE_PREDEFINI, 0u);
        scope_liberer(lu);

        /* An unchanged predefined scope loses its mark once opened from a file. */
        t = scope_texte_charger(SCOPE_REMPLACER);
        scope_rec* remplacer = scope_texte_lire(nullptr, t);
        mm_decr_refc(ctx(), t);
        ASSERT_EQ(scope_fichier_ecrire(nullptr, remplacer, "replace.rip"), 0);
        lu = scope_fichier_lire(nullptr, "replace.rip", base(), &autre.projet, &code);
        ASSERT_NE(lu, nullptr);
        EXPECT_EQ(lu->flags, 0u);
        scope_liberer(lu);
        scope_liberer(remplacer);

        /* A name that is no identifier is not saved. */
        s->nom = "  ";
        // The refusal must come before anything is written: the file is either absent or empty
        // afterwards, and no alert is raised.
        EXPECT_NE(scope_fichier_ecrire(nullptr, s, "blank.rip"), 0);
        EXPECT_TRUE(contenu("blank.rip").empty());
        scope_liberer(s);
        EXPECT_TRUE(alertes().empty());
    });
    EXPECT_EQ(r.statut, 0);
}

// Damages a good file in one place at a time. A wrong heading is refused under one code, a body
// that cannot be read under another, and only the second is reported as corruption.
TEST(ScopeFiles, DamagedFilesAreRefusedWithTheirMessage)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        hmem t = scope_texte_charger(SCOPE_FUSION);
        scope_rec* s = scope_texte_lire(nullptr, t);
        mm_decr_refc(ctx(), t);
        ASSERT_EQ(scope_fichier_ecrire(nullptr, s, "good.rip"), 0);
        scope_liberer(s);
        const std::string bon = contenu("good.rip");
        // The heading is a run of items, each led by a character giving its length: 3 before
        // "QOR", B, that is 11, before "PARAM INTEG". Its 28 bytes are replaced or kept whole by
        // the cases below, and the body starts right after.
        const size_t tete = std::string("3QOR32.2BPARAM INTEG32.23WIN").size();
        struct cas {
            const char* quoi;
            std::string octets;
            int32_t code;
        } const table_cas[] = {
            {"another kind of file", "3QOR32.21M32.23WIN" + bon.substr(tete), SCOPE_FICHIER_REFUSE},
            {"a newer version", "3QOR32.3BPARAM INTEG32.33WIN" + bon.substr(tete), SCOPE_FICHIER_REFUSE},
            {"no version record at all", "garbage", SCOPE_FICHIER_REFUSE},
            {"cut inside the body", bon.substr(0, bon.size() / 2), ERR_SCOPE_ILLISIBLE},
            {"cut before the conversion block", bon.substr(0, tete), ERR_SCOPE_ILLISIBLE},
            {"concept flags damaged", [&] {
                 // Here 3 is again the length and 107 the flags of a concept. They become 127, a
                 // legal value, but one whose bit 0x10 announces an extra integer. The reader then
                 // takes the next item for that integer and the rest no longer falls into place.
                 // The length is unchanged, so nothing else moves.
                 std::string o = bon;
                 size_t p = o.find("3107", tete + 130);
                 o.replace(p, 4, "3127");
                 return o;
             }(), ERR_SCOPE_ILLISIBLE},
        };
        for (const cas& c : table_cas) {
            SCOPED_TRACE(c.quoi);
            ecrire("bad.rip", c.octets);
            // Cleared in each turn, since exactly one alert is expected per file.
            gui_journal_effacer();
            int32_t code = 0;
            EXPECT_EQ(scope_fichier_lire(nullptr, "bad.rip", base(), &m.projet, &code), nullptr);
            EXPECT_EQ(code, c.code);
            std::vector<std::string> a = alertes();
            ASSERT_EQ(a.size(), 1u);
            if (c.code == ERR_SCOPE_ILLISIBLE) EXPECT_EQ(a[0], "This file is corrupted.");
            else EXPECT_NE(a[0], "This file is corrupted.");
        }
        // A missing file only has to return null and a code other than 0; unlike the damaged ones,
        // its message is not checked.
        int32_t code = 0;
        EXPECT_EQ(scope_fichier_lire(nullptr, "missing.rip", base(), &m.projet, &code), nullptr);
        EXPECT_NE(code, 0);
    });
    EXPECT_EQ(r.statut, 0);
}

/*
 * Exercises growable texts held in memory blocks: appending, shortening, direct editing,
 * formatting, quoting and replacing. The tests reach a text through its handle, mostly by way of a
 * small owner struct that creates it and frees it at the end of the scope. Direct editing follows
 * a fixed order: str_dyn_barrer gives the pointer, the text is changed through it, and
 * str_dyn_debarrer must follow before the text can be appended to again. Misuse is expected to
 * raise an error, which code_de turns into a number to compare.
 */
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_dyn.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Returns the code of the erreur_qor raised by the call, or 0 when nothing is raised. Other
// exceptions pass through and fail the test.
int32_t code_de(auto&& f)
{
    try { f(); } catch (const erreur_qor& e) { return e.code; }
    return 0;
}

// Owns one dynamic string for the length of a scope, so the string is also freed when a fatal
// assertion or an exception leaves the test early.
struct chaine_dyn {
    str_dyn sd = str_dyn_init(ctx(), nullptr);
    ~chaine_dyn() { str_dyn_free(ctx(), sd); }
    std::string texte() const { return str_dyn_get_texte(ctx(), sd); }
};

TEST(DynamicStrings, AppendsGrowAndKeepTheLength)
{
    size_t avant = mm_nb_blocs();
    {
        // The inner block makes the destructor run before the block count is compared below.
        chaine_dyn d;
        EXPECT_EQ(d.texte(), "");
        std::string attendu;
        for (int i = 0; i < 2000; ++i) {
            str_dyn_cat(ctx(), d.sd, "CREATE TABLE t (c INT);");
            attendu += "CREATE TABLE t (c INT);";
        }
        EXPECT_EQ(str_dyn_get_longueur(ctx(), d.sd), attendu.size());
        EXPECT_EQ(d.texte(), attendu);
        /* Appending a piece of itself while it grows. */
        str_dyn_shorten(ctx(), d.sd, 6);
        // The source is the string's own text, which may have to move to grow while it is being
        // read. Each round doubles it, so 6 bytes become 6 * 64 = 384 after six rounds.
        for (int i = 0; i < 6; ++i) str_dyn_cat(ctx(), d.sd, str_dyn_get_texte(ctx(), d.sd));
        EXPECT_EQ(str_dyn_get_longueur(ctx(), d.sd), 6u * 64);
        EXPECT_EQ(d.texte().substr(0, 12), "CREATECREATE");
        str_dyn_cat(ctx(), d.sd, nullptr);
        str_dyn_catn(ctx(), d.sd, "xyz", 2);
        EXPECT_EQ(d.texte().substr(d.texte().size() - 3), "Exy");
    }
    EXPECT_EQ(mm_nb_blocs(), avant);
    str_dyn_free(ctx(), 0);
}

TEST(DynamicStrings, ShortenKeepsWholeCharacters)
{
    chaine_dyn d;
    str_dyn_cat(ctx(), d.sd, "abcé");
    // The é fills bytes 4 and 5, so a cut at 4 would halve it and the text falls back to 3 bytes.
    str_dyn_shorten(ctx(), d.sd, 4);
    EXPECT_EQ(d.texte(), "abc");
    str_dyn_shorten(ctx(), d.sd, 10);
    EXPECT_EQ(d.texte(), "abc");
    str_dyn_shorten(ctx(), d.sd, 0);
    EXPECT_EQ(str_dyn_get_longueur(ctx(), d.sd), 0u);
}

TEST(DynamicStrings, BarredTextIsEditedInPlaceAndLengthIsTakenAgain)
{
    chaine_dyn d;
    str_dyn_cat(ctx(), d.sd, "select x from t");
    char* p = str_dyn_barrer(ctx(), d.sd);
    str_upper(ctx(), p);
    // While the pointer is out, an append could move the text under it, so appending and
    // formatting are both refused and the text stays as it was.
    EXPECT_EQ(code_de([&] { str_dyn_cat(ctx(), d.sd, " where"); }), ERR_PRECONDITION);
    EXPECT_EQ(code_de([&] { str_dyn_fmt(ctx(), d.sd, "%0", "x"); }), ERR_PRECONDITION);
    p[8] = 0;  /* shortened in place */
    // The length is measured again here, up to the zero just written, which is why the next append
    // lands right after "SELECT X".
    str_dyn_debarrer(ctx(), d.sd);
    EXPECT_EQ(d.texte(), "SELECT X");
    EXPECT_EQ(str_dyn_get_longueur(ctx(), d.sd), 8u);
    str_dyn_cat(ctx(), d.sd, ";");
    EXPECT_EQ(d.texte(), "SELECT X;");
    EXPECT_EQ(code_de([&] { str_dyn_debarrer(ctx(), d.sd); }), ERR_PRECONDITION);

    hmem texte = 0;
    // The handle is live and does hold a text, yet its block is of another kind and has to be
    // refused.
    str_to_chaine(ctx(), &texte, "a text value");
    EXPECT_EQ(code_de([&] { str_dyn_cat(ctx(), texte, "x"); }), ERR_HANDLE) << "not a dynamic string";
    mm_decr_refc(ctx(), texte);
}

TEST(DynamicStrings, FormatQuoteAndReplace)
{
    chaine_dyn d;
    uint32_t n = 3;
    str_dyn_fmt(ctx(), d.sd, "$nSELECT$n'%0 %1", "TABLE", "CLIENT");
    // Formatting adds to what the string already holds, as the expected text shows.
    str_fmt_sd(ctx(), d.sd, " -- %ui0 rows", &n);
    EXPECT_EQ(d.texte(), "\nSELECT\n'TABLE CLIENT -- 3 rows");

    chaine_dyn q;
    str_enquote_sd(ctx(), q.sd, "it's", '\'');
    str_dyn_cat(ctx(), q.sd, ",");
    str_enquote_sd(ctx(), q.sd, "NULL", '"');
    EXPECT_EQ(q.texte(), "'it''s',\"NULL\"");

    struct cas {
        const char* texte;
        char guillemet;
        const char* contenu;
        const char* reste; /* null: the quote is still open */
    };
    // A quote character of 0 means the text opens with its own quote. A given one means the text
    // goes on inside a quote opened earlier, so reading starts with content at once.
    const cas table[] = {
        {"'it''s' DEFAULT", 0, "it's", " DEFAULT"},
        {"\"a 'b'\"", 0, "a 'b'", ""},
        {"'open", 0, "open", nullptr},
        {"second line'x", '\'', "second line", "x"},
        {"''", 0, "", ""},
    };
    for (const cas& c : table) {
        chaine_dyn u;
        const char* reste = str_dequote_sd(ctx(), u.sd, c.texte, c.guillemet);
        EXPECT_EQ(u.texte(), c.contenu) << c.texte;
        if (c.reste) EXPECT_STREQ(reste, c.reste) << c.texte;
        else EXPECT_EQ(reste, nullptr) << c.texte;
    }
    chaine_dyn nq;
    EXPECT_EQ(str_dequote_sd(ctx(), nq.sd, "plain", 0), nullptr);

    chaine_dyn r;
    str_dyn_cat(ctx(), r.sd, "line 1\nline 2\n");
    // The replacement contains the newline being searched for, so rescanning it would not end.
    // Each of the two replacements adds one byte, taking the length from 14 to 16.
    EXPECT_EQ(str_repl_all_sd(ctx(), r.sd, "\n", "\\\n"), 2);
    EXPECT_EQ(r.texte(), "line 1\\\nline 2\\\n");
    EXPECT_EQ(str_repl_all_sd(ctx(), r.sd, "absent", "x"), 0);
    EXPECT_EQ(str_dyn_get_longueur(ctx(), r.sd), 16u);
}

} // namespace

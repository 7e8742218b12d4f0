/* The error log as the user reads it: messages from the string table's
** texts, grouped by concept, occurrences named by their keys; the naming
** of concepts and attributes; the hooks. */
#include "modele_test.h"

#include "platform/base/es.h"

namespace {

// The tests that fill a log work inside an open transaction on the fixture's base: errors are put
// in its log, read back through afficher as one text, then dropped with bd_log_rollback.
struct Erreur : ModeleTest {
    /* Writes the log to a memory stream and answers the text. */
    std::string afficher(const meta_attr* exclu = nullptr)
    {
        es_flux f{};
        EXPECT_EQ(es_ouvrir2(ctx(), nullptr, &f, ES_MEMOIRE, 0, nullptr, nullptr), 0);
        afficher_erreurs(base, &f, exclu, nullptr);
        // Copied into a string of its own before the stream is abandoned, so the answer does not
        // depend on the stream's buffer.
        std::string r = es_get_texte(&f);
        es_abandonner(ctx(), &f);
        return r;
    }
    /* A transaction that the validation refuses; its log stays for the display. */
    template <class F>
    void refuser(F f)
    {
        // The transaction is opened here but not closed: the refused bd_log_fin2 leaves it and its
        // errors in place, so afficher can be called several times and the test must end with
        // bd_log_rollback.
        bd_log_debut_nommer(base, "t");
        f();
        EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), BD_ERR_VALIDATION);
    }
    std::string nom(uint32_t quoi, const void* meta)
    {
        // The buffer is an array, so sizeof hands its full 241 bytes to the naming procedure as
        // the capacity.
        char t[241];
        bon_pmobject_to_str(ctx(), t, sizeof t, quoi, meta, nullptr);
        return t;
    }
};

TEST_F(Erreur, ValidationErrorsShownByConceptWithTheirKeys)
{
    // Four faults in one transaction: ORPHAN gets a schema but no user, CLIENT repeats a table
    // name, ID repeats a column name of CLIENT at a free number, and ID2 is a new name at number
    // 1, which ID already holds in COMMANDE.
    refuser([&] {
        ii sans_user = nouveau("table");
        lier(sans_user, "table", "le_repres_velq", schema);
        ecrire_texte(sans_user, "table", "nom", "ORPHAN");
        table("CLIENT", {});
        colonne(client, "ID", 9);
        colonne(commande, "ID2", 1);
    });
    // The tables were created first, yet the column errors come first: the display goes by
    // concept, not by the order of the operations.
    EXPECT_EQ(afficher(),
              "    Duplicates on descriptor(s) \"name\" of concept \"column\" when\n"
              "        adding \"P, M, CLIENT, ID\".\n"
              "    Duplicates on descriptor(s) \"sequence\" of concept \"column\" when\n"
              "        adding \"P, M, COMMANDE, ID2\" on \"P, M, COMMANDE, 1\" (used by \"P, M, COMMANDE, ID\").\n"
              "\n"
              "    Missing \"user\" of concept \"table\" when\n"
              "        adding \"P, M, ORPHAN\".\n"
              "    Duplicates on descriptor(s) \"name\" of concept \"table\" when\n"
              "        adding \"P, M, CLIENT\".\n")
        << "a blank line between two concepts, none before the first";
    std::string sans_schema = afficher();
    // The expected text is derived from the first display: "P, M, CLIENT, ID" becomes "P, CLIENT,
    // ID". Each replacement removes an "M, ", so the search runs out of matches and the loop ends.
    for (size_t i; (i = sans_schema.find("P, M, ")) != std::string::npos;) sans_schema.replace(i, 6, "P, ");
    EXPECT_EQ(afficher(attr("repres_velq", "nom")), sans_schema)
        << "an excluded attribute's values are left out of the keys";
    bd_log_rollback(base);
}

TEST_F(Erreur, ValueErrorsUnknownCodesAndTheirOwnFormats)
{
    const meta_attr* nom_t = attr("table", "nom");
    bd_log_debut_nommer(base, "t");
    std::string long_(60, 'x');
    // The name really changes inside the transaction: the messages quote these x's as the value,
    // while the keys still say COMMANDE.
    ecrire_texte(commande, "table", "nom", long_.c_str());
    bd_valeur fautive = texte("TOO LONG A NAME");
    hmem h;
    // The value holds its text as a handle in raw storage; it is copied out so that the error can
    // carry it as a plain integer.
    std::memcpy(&h, bd_val(&fautive), sizeof h);
    bd_log_add_err_warn(base, 0, BD_ERR_LONGUEUR, &commande, comp("table"), nom_t, nullptr, nullptr, uintptr_t(h), 0);
    // Added after the length error but displayed before it, so the expected text must not be read
    // as the order of these calls.
    bd_log_add_err_warn(base, 0, BD_ERR_NUL, &commande, comp("table"), nom_t, nullptr, nullptr, 0, 0);
    // Without an occurrence the message stops at the concept; the next call gives one and gains
    // the "when modifying" line.
    bd_log_add_err_warn(base, 0, 278, nullptr, comp("table"), nullptr, nullptr, nullptr, 0, 0);
    bd_log_add_err_warn(base, 0, 278, &commande, comp("table"), nullptr, nullptr, nullptr, 0, 0);
    // The lambda captures nothing, so it converts to a function pointer that can travel in the
    // error's last argument. It writes the whole message, indentation and final newline included.
    bd_erreur_fmt propre = [](const bd_erreur* e, char* s, size_t n, uintptr_t) {
        std::snprintf(s, n, "    code %d, told its own way.\n", int(e->code));
    };
    bd_log_add_err_warn(base, 0, 9000, &client, comp("table"), nullptr, nullptr, nullptr, 0, uintptr_t(propre));
    // 47 letters and three dots make the 50 characters to which the 60-letter name is cut.
    std::string xs = std::string(47, 'x') + "...";
    EXPECT_EQ(afficher(),
              "    No value for descriptor \"name\" of concept \"table\" when\n"
              "        modifying \"P, M, COMMANDE\" (previous value was \"" + xs + "\").\n"
              "    Invalid length for \"" + xs + "\" when modifying \"P, M, COMMANDE\" (concept \"table\" descriptor \"name\").\n"
              "    Unknown error (code 278) on concept \"table\".\n"
              "    Unknown error (code 278) on concept \"table\" when\n"
              "        modifying \"P, M, COMMANDE\".\n"
              "    code 9000, told its own way.\n")
        << "values cut to 50 characters with the continuation mark; keys name occurrences as they were before";

    /* While the program asks to be warned of repairs, a length error is a truncation. */
    bd_contexte* bd = bd_contexte_de(ctx());
    // The procedure does nothing; its mere presence changes the wording, and it is removed right
    // after the display.
    bd->trans.avertir = [](void*) {};
    std::string t = afficher();
    bd->trans.avertir = nullptr;
    // The search starts at "previous", inside the first message, and stops at the next newline
    // followed by four spaces; adding 1 skips that newline, so t begins with the second message.
    t = t.substr(t.find("\n    ", t.find("previous")) + 1);
    EXPECT_EQ(t.substr(0, t.find('\n') + 1),
              "    Truncation from \"TOO LONG A NAME\" to \"" + xs + "\" when modifying \"P, M, COMMANDE\" (concept \"table\" descriptor \"name\").\n");
    bd_log_rollback(base);
}

TEST_F(Erreur, NamesFromTheProgramsListsAndReplaceableHooks)
{
    EXPECT_EQ(nom(BD_NOM_COMP, comp("colonne")), "column");
    EXPECT_EQ(nom(BD_NOM_COMP | BD_NOM_PLURIEL, comp("colonne")), "columns");
    EXPECT_EQ(nom(BD_NOM_ATTR, attr("colonne", "null_poss")), "null value possible");
    EXPECT_EQ(nom(BD_NOM_ATTR | BD_NOM_COURT, attr("colonne", "null_poss")), "null value possible")
        << "no short name: the name";
    // A copy, so that the changed resource number does not reach the concept shared by the rest of
    // the program.
    meta_comp sans_pluriel = *comp("table");
    sans_pluriel.no_ressource = attr("table", "nom")->no_ressource;     /* a list whose entry 1 is empty */
    // With no plural in the list, the plural is made from the singular: "name" gives "names".
    EXPECT_EQ(nom(BD_NOM_COMP | BD_NOM_PLURIEL, &sans_pluriel), "names");

    char t[241];
    bdut_attr_fmt_comps(ctx(), t, sizeof t, attr("colonne", "le_table"), nullptr);
    EXPECT_STREQ(t, "table");
    bdut_coll_fmt_nom(ctx(), t, sizeof t, bd_find_pmcoll_type_ordre(ctx(), comp("colonne"), 1, 3), nullptr);
    EXPECT_STREQ(t, "sequence");

    /* The program's naming replaces the library's; the previous one is kept to chain to. */
    static bd_trap_proc avant = nullptr;
    // The static variable avant needs no capture, which keeps this lambda convertible to a plain
    // function pointer.
    bd_hook_nom majuscules = [](contexte_module* c, char* s, size_t n, uint32_t q, const void* m,
                                const meta_attr* const* x) {
        // The previous procedure fills the buffer first and the result is then put in capitals in
        // place; avant must therefore be set before the first call, which bdut_trap_add does.
        reinterpret_cast<bd_hook_nom>(avant)(c, s, n, q, m, x);
        // The cast matters for accented letters: toupper is undefined for a negative char.
        for (char* p = s; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    };
    // The answer is the cell that holds the procedure in force; writing avant back into it undoes
    // the replacement.
    bd_trap_proc* cellule = bdut_trap_add(ctx(), BD_HOOK_NOM, bd_trap_fn(majuscules), &avant);
    EXPECT_EQ(avant, bd_trap_fn(&bon_pmobject_to_str));
    bdut_attr_fmt_comps(ctx(), t, sizeof t, attr("colonne", "le_table"), nullptr);
    EXPECT_STREQ(t, "TABLE");
    *cellule = avant;
    EXPECT_EQ(code_leve([&] { bdut_trap_add(ctx(), 5, nullptr, nullptr); }), ERR_PRECONDITION);
}

} // namespace

/*
** addins/pbuilder/b1_specifs.cpp  --  column specification keywords
**
** A column's query, insert and update specifications are free texts in which
** keywords and marks say how the field behaves: a default, a function, a
** trigger, a lookup, a search, a sort, a protection.  Each keyword found
** gives one rule row and sets flags of the field added last; a symbol's code
** may ride along on a copy of the last rule.
**
** Interface (pb_int.h):  specification_analyser, texte_chercher
** Calls:                 the generation tables, platform/base
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Turns a field's free-text specification into rule rows and field flags through a fixed sequence
// of substring tests, so several can match the same text. The case-blind search they rest on gives
// a position counted from 1, or 0 for no match; an empty word matches at 1. The tests share one
// working rule, whose text and code carry over between steps, and update the stored field row in
// turn, so their order decides which flag value wins.
int texte_chercher(const char* texte, const char* mot)
{
    contexte_module* ctx = g_pb.ctx;
    std::string t = texte ? texte : "", m = mot ? mot : "";
    str_upper(ctx, t.data());
    str_upper(ctx, m.data());
    // The fold works in place on the buffer, so the length is taken again from the terminator.
    t.resize(std::strlen(t.c_str()));
    m.resize(std::strlen(m.c_str()));
    if (m.size() > t.size()) return 0;
    for (size_t i = 0; i + m.size() <= t.size(); ++i)
        if (t.compare(i, m.size(), m) == 0) return int(i + 1);
    return 0;
}

namespace {

/* A mark stands alone when the text is very short, or a blank stands just
** before it (from the third character on) or just after it. */
bool isole(const char* texte, const char* mot, size_t court)
{
    const int pos = texte_chercher(texte, mot);
    if (!pos) return false;
    const size_t n = std::strlen(texte);
    // With `court` at 4, the three characters "INT" already count as the mark "IN".
    if (n < court) return true;
    const size_t i = size_t(pos - 1);
    // Only the first occurrence is judged: "a x" gives pos 3 and finds the blank at index 1, while
    // "abcx" has neither blank and fails.
    if (pos >= 3 && texte[i - 1] == ' ') return true;
    return texte[i + std::strlen(mot)] == ' ';
}

struct analyse {
    contexte_module* ctx;
    uint32_t no_champ;
    gen_regle_champ_ligne regle{};
    int nb_regles = 0;

    // Read afresh at each step, so that writing the row back keeps the flags set by earlier steps.
    gen_champ_ligne champ_lire()
    {
        gen_champ_ligne c;
        vec_trf(ctx, gen_champ, no_champ, &c, VEC_LIRE);
        return c;
    }
    void champ_ecrire(const gen_champ_ligne& c) { vec_trf(ctx, gen_champ, no_champ, const_cast<gen_champ_ligne*>(&c), VEC_ECRIRE); }
    void ajouter(int32_t code, const char* mot_cle)
    {
        // The code stays in the working rule after the insertion; the "@" test reads it later.
        regle.code = code;
        str_ncpy(ctx, regle.mot_cle, mot_cle, sizeof regle.mot_cle);
        vec_inserer(ctx, gen_regle_champ, -1, &regle);
        ++nb_regles;
    }
    /* "lup" not just after "@": the rule keeps the lookup's name, lowered. */
    bool lookup(const char* specification)
    {
        if (!texte_chercher(specification, "lup")) return false;
        std::string haut = regle.texte;
        str_upper(ctx, haut.data());
        const size_t p = haut.find("LUP");
        // The word can be in the full specification yet missing here, when the copy in the rule
        // was cut to its field size.
        if (p == std::string::npos) return false;
        if (p > 0 && regle.texte[p - 1] == '@') return false;
        std::string nom = std::string(regle.texte).substr(p);
        // The name ends at a blank, a control character or a byte above 127, negative as a signed
        // char: "= LUP_CLIENT x" leaves "lup_client".
        size_t fin = 0;
        while (fin < nom.size() && static_cast<signed char>(nom[fin]) > 32) ++fin;
        nom.resize(fin);
        // Rows added after this one carry the shortened text too.
        str_ncpy(ctx, regle.texte, nom.c_str(), sizeof regle.texte);
        str_lower(ctx, regle.texte);
        ajouter(3, "lookup");
        return true;
    }
};

}  // namespace

void specification_analyser(int32_t genre, char* specification, const char* code)
{
    contexte_module* ctx = g_pb.ctx;
    const uint32_t nb_champs = vec_get_nb(ctx, gen_champ);
    // Genre 1 is the query text, 2 the insert text, 3 the update text.
    if (genre < 1 || genre > 3 || !specification || !nb_champs) return;
    analyse a{ctx, nb_champs - 1};
    a.regle.champ = int32_t(a.no_champ);
    a.regle.genre_specif = genre;
    const char* debut = specification;
    while (*debut == ' ') ++debut;
    str_ncpy(ctx, a.regle.texte, debut, sizeof a.regle.texte);
    const char* s = specification;
    bool code_force = false;

    if (genre == 2 || genre == 3) {
        const bool insert = genre == 2;
        if (texte_chercher(s, "\"") || texte_chercher(s, "'")) {
            a.ajouter(insert ? 2 : 20, "default");
            gen_champ_ligne c = a.champ_lire();
            if (insert) {
                c.defaut_insert = 1;
                c.protege_insert = 1;
            } else {
                c.defaut_update = 1;
                c.protege_update = 1;
                // Entry closes here only if the insert side is already protected, so the insert
                // text must be analysed before the update text.
                if (c.protege_insert) c.saisie = 0;
            }
            a.champ_ecrire(c);
        }
        // Stands after the quote test to undo its protection: "'A' /D" adds two rows and leaves
        // the field open on both sides, whatever the genre.
        if (texte_chercher(s, "/D")) {
            a.ajouter(2, "default");
            gen_champ_ligne c = a.champ_lire();
            c.protege_insert = 0;
            c.protege_update = 0;
            c.saisie = 1;
            a.champ_ecrire(c);
        }
        // "@fcn" also contains "fcn", so the trigger is decided first.
        const bool declencheur = texte_chercher(s, "@fcn") || texte_chercher(s, "trig");
        if (declencheur || texte_chercher(s, "fcn")) {
            a.ajouter(declencheur ? 5 : 7, declencheur ? "trigger" : "function");
            gen_champ_ligne c = a.champ_lire();
            int32_t& drapeau = declencheur ? (insert ? c.trigger_insert : c.trigger_update)
                                           : (insert ? c.fonction_insert : c.fonction_update);
            drapeau = 1;
            (insert ? c.protege_insert : c.protege_update) = 1;
            // A field that the query text made searchable keeps its entry.
            if (c.recherche == 0) c.saisie = 0;
            a.champ_ecrire(c);
        }
        // Code 5 means that a trigger row was just added, and its "@" must not count as a copy.
        // "@lup_a" gives xcopy here and is then refused as a lookup.
        if (texte_chercher(s, "@") && a.regle.code != 5) {
            a.ajouter(12, "xcopy");
            gen_champ_ligne c = a.champ_lire();
            c.xcopy = 1;
            a.champ_ecrire(c);
        }
        if (a.lookup(s)) {
            // Reopens the entry that a function or trigger may have closed above.
            gen_champ_ligne c = a.champ_lire();
            c.regle_lookup = 1;
            c.saisie = 1;
            a.champ_ecrire(c);
        }
        if (isole(s, "x", 3)) {
            a.ajouter(8, "no change");
            gen_champ_ligne c = a.champ_lire();
            (insert ? c.protege_insert : c.protege_update) = 1;
            a.champ_ecrire(c);
        }
        // Changes the caller's buffer, which `s` also points to; the rule's text is a separate
        // copy.
        str_upper(ctx, specification);
        // Tested last, so an explicit input mark overrides the protections set above for this
        // genre.
        if (isole(s, "IN", 4)) {
            a.ajouter(11, "input");
            gen_champ_ligne c = a.champ_lire();
            c.saisie = 1;
            (insert ? c.protege_insert : c.protege_update) = 0;
            a.champ_ecrire(c);
            code_force = true;
        }
    } else {
        if (texte_chercher(s, "=") || texte_chercher(s, "<") || texte_chercher(s, ">") || texte_chercher(s, "sel")) {
            a.ajouter(9, "condition");
            gen_champ_ligne c = a.champ_lire();
            c.condition = 1;
            a.champ_ecrire(c);
        }
        const bool double_q = texte_chercher(s, "??") != 0;
        if (double_q || texte_chercher(s, "?")) {
            a.ajouter(1, "search");
            gen_champ_ligne c = a.champ_lire();
            c.recherche = double_q ? 2 : 1;
            c.saisie = 1;
            a.champ_ecrire(c);
        }
        // When both words occur, two rows are added and the field keeps 2.
        for (auto [mot, tri] : {std::pair{"asc", 1}, std::pair{"dsc", 2}})
            if (texte_chercher(s, mot)) {
                a.ajouter(6, "sort");
                gen_champ_ligne c = a.champ_lire();
                c.tri = tri;
                a.champ_ecrire(c);
            }
        if (isole(s, "x", 3)) {
            a.ajouter(10, "not display");
            gen_champ_ligne c = a.champ_lire();
            c.cache = 1;
            a.champ_ecrire(c);
        }
        // Sets a flag without adding a rule, so a code that comes with this mark alone is not
        // stored.
        if (isole(s, "@", 3)) {
            gen_champ_ligne c = a.champ_lire();
            c.arobase = 1;
            a.champ_ecrire(c);
        }
        if (a.lookup(s)) {
            gen_champ_ligne c = a.champ_lire();
            c.regle_lookup = 1;
            a.champ_ecrire(c);
            code_force = true;
        }
    }

    if ((a.nb_regles || code_force) && code) {
        gen_texte_ligne t{};
        // The present row count is the index that the rule inserted below will take: with 7 rows,
        // the text belongs to row 7. No rule may be inserted in between.
        t.proprietaire = int32_t(vec_get_nb(ctx, gen_regle_champ));
        t.genre_proprietaire = 3;
        t.partie = 0;
        const size_t n = std::strlen(code);
        // The extra zeroed byte ends the text. The block stays with the inserted row and is not
        // freed here; if the allocation fails, the row holds a null text.
        t.texte = static_cast<char*>(std::calloc(n + 1, 1));
        if (t.texte) std::memcpy(t.texte, code, n);
        vec_inserer(ctx, gen_texte, -1, &t);
        a.regle.a_code = 1;
        vec_inserer(ctx, gen_regle_champ, -1, &a.regle);
        gen_champ_ligne c = a.champ_lire();
        c.a_code = 1;
        a.champ_ecrire(c);
    }
}

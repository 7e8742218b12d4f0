/*
** modeller/shell/chaines.cpp  --  texts held in memory handles, each made one kept in one collection
**
** The copies of data structures into the repository split and join names by
** the thousands; rather than free each handle at each exit of that walk, the
** walk frees them all at once at its end.  Positions and counts are
** characters, so a text is never cut inside a character.
**
** Interface (chaines.h):  chaines_vec_allouer, chaines_vec_liberer,
**     chaines_constantes_liberer, chaine_allouer, chaine_ajouter, chaine_majuscules,
**     chaine_position, chaine_droite, chaine_extraire, chaine_remplacer,
**     chaine_elaguer, chaine_parenthese_separer
*/
#include "modeller/shell/chaines.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/vec.h"

#include <cstring>
#include <string>

namespace {

// Builds new texts from old ones and leaves the input handles unaltered. The string routines read
// their input as bytes, compose the result and register it in g_chaines, so chaines_vec_allouer
// has to run before them, and chaines_vec_liberer later drops the collection's reference to all
// their results in one pass. Four constant texts stay outside that vector: they are made on first
// use and last until chaines_constantes_liberer. chaine_parenthese_separer chains these routines
// to split one value into two.
hmem g_chaines = 0;
hmem g_ouvrante = 0, g_fermante = 0, g_vide = 0;
hmem g_fin_ligne = 0;

// A zero handle reads as an empty text, so callers can pass an absent text without testing it.
const char* texte(contexte_module* ctx, hmem h)
{
    return h ? static_cast<const char*>(mm_ptr(ctx, h)) : "";
}

/* A new registered handle holding `t`. */
hmem nouvelle(contexte_module* ctx, const std::string& t, uint32_t tag)
{
    hmem h = 0;
    chaine_allouer(ctx, &h, t.size() + 1, tag);
    std::memcpy(mm_ptr(ctx, h), t.c_str(), t.size() + 1);
    return h;
}

// Fills the global `h` passed by reference at the first call and returns the same handle
// afterwards. It is not put in g_chaines, so a constant survives the release of the collection.
hmem constante(contexte_module* ctx, hmem& h, const char* t)
{
    if (!h) {
        h = mm_alloc(ctx, tag4("CCST"), std::strlen(t) + 1, 0);
        std::memcpy(mm_ptr(ctx, h), t, std::strlen(t) + 1);
    }
    return h;
}

/* The byte offset of character `n` (the end when the text is shorter). */
size_t octet_de(contexte_module* ctx, const char* t, uint32_t n)
{
    const char* p = t;
    for (uint32_t i = 0; i < n && *p; ++i) p = str_next(ctx, p);
    return size_t(p - t);
}

// Both bounds stop at the end of the text, so an excessive `debut` or `n` gives a shorter or empty
// result. On "abcdef", debut 2 and n 3 give a = 2, b = 5 and "cde".
std::string sous_texte(contexte_module* ctx, const char* t, uint32_t debut, uint32_t n)
{
    size_t a = octet_de(ctx, t, debut);
    size_t b = a + octet_de(ctx, t + a, n);
    return std::string(t + a, t + b);
}

// Stores an empty text as null, with its octets cleared. No reference is added for the handle
// stored here. A null `type` keeps the type the value already has.
void poser(bd_valeur* v, hmem h, const meta_type* type)
{
    bool vide = !h || !*static_cast<const char*>(mm_ptr(qor_ctx(), h));
    if (type) v->type = type;
    std::memset(v->octets, 0, sizeof v->octets);
    if (vide) {
        v->flags |= BD_VAL_NUL;
        return;
    }
    v->flags &= ~uint32_t(BD_VAL_NUL);
    std::memcpy(bd_val(v), &h, sizeof h);
}

}  // namespace

void chaines_vec_allouer(contexte_module* ctx)
{
    if (!g_chaines) vec_allouer(ctx, &g_chaines, 0, sizeof(hmem), 4096, 4);
}

// The global is cleared before the handles are released, so g_chaines no longer names a vector
// that is being taken apart. A text needed after this call must hold a reference of its own.
void chaines_vec_liberer(contexte_module* ctx)
{
    if (!g_chaines) return;
    hmem v = g_chaines;
    g_chaines = 0;
    for (uint32_t i = 0; i < vec_get_nb(ctx, v); ++i) mm_decr_refc(ctx, *static_cast<hmem*>(vec_get_ptr(ctx, v, i)));
    vec_liberer(ctx, v);
}

void chaines_constantes_liberer(contexte_module* ctx)
{
    // Each global goes back to zero, so a later use makes the constant again instead of returning
    // a released handle.
    for (hmem* h : {&g_ouvrante, &g_fermante, &g_vide, &g_fin_ligne}) {
        if (*h) mm_decr_refc(ctx, *h);
        *h = 0;
    }
}

void chaine_allouer(contexte_module* ctx, hmem* sortie, size_t taille, uint32_t tag)
{
    if (!g_chaines) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "chaine_allouer", "no collection vector");
    *sortie = mm_alloc(ctx, tag, taille, 1);
    vec_inserer(ctx, g_chaines, -1, sortie);
}

hmem chaine_ajouter(contexte_module* ctx, hmem premier, hmem second, int blanc)
{
    std::string a = texte(ctx, premier), b = texte(ctx, second);
    return nouvelle(ctx, a + (blanc && !b.empty() ? " " : "") + b, tag4("CAJO"));
}

hmem chaine_majuscules(contexte_module* ctx, hmem h)
{
    std::string t = texte(ctx, h);
    str_upper(ctx, t.data());
    return nouvelle(ctx, t, mm_get_tag(ctx, h));
}

uint32_t chaine_position(contexte_module* ctx, hmem motif, hmem h)
{
    hmem m = chaine_majuscules(ctx, motif), t = chaine_majuscules(ctx, h);
    const char* dans = texte(ctx, t);
    const char* p = str_str(ctx, dans, texte(ctx, m));
    if (!p) return CHAINE_ABSENTE;
    // str_str yields a byte address; counting the characters in front of it turns that into a
    // character position.
    std::string avant(dans, p);
    return uint32_t(str_nb_char(ctx, avant.c_str()));
}

hmem chaine_droite(contexte_module* ctx, hmem h, uint32_t n)
{
    const char* t = texte(ctx, h);
    uint32_t total = uint32_t(str_nb_char(ctx, t));
    // The test keeps the unsigned subtraction from wrapping when more characters are asked for
    // than exist. With 10 characters and n = 4, the copy starts at 6.
    uint32_t debut = n >= total ? 0 : total - n;
    return nouvelle(ctx, sous_texte(ctx, t, debut, total - debut), tag4("CRIG"));
}

hmem chaine_extraire(contexte_module* ctx, hmem h, uint32_t debut, uint32_t n)
{
    return nouvelle(ctx, sous_texte(ctx, texte(ctx, h), debut, n), tag4("CSUB"));
}

hmem chaine_remplacer(contexte_module* ctx, hmem h, uint32_t debut, uint32_t n, hmem insert)
{
    const char* t = texte(ctx, h);
    size_t a = octet_de(ctx, t, debut);
    size_t b = a + octet_de(ctx, t + a, n);
    // On "abcdef", debut 1, n 2 and insert "X" give "a" + "X" + "def". An empty insert simply
    // removes the span.
    return nouvelle(ctx, std::string(t, a) + texte(ctx, insert) + std::string(t + b), tag4("CSTU"));
}

hmem chaine_elaguer(contexte_module* ctx, hmem h)
{
    if (!g_chaines) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "chaine_elaguer", "no collection vector");
    hmem c = mm_copy(ctx, h);
    // The copy is registered by hand because it comes from mm_copy and not from chaine_allouer,
    // hence the separate check above.
    vec_inserer(ctx, g_chaines, -1, &c);
    char* t = static_cast<char*>(mm_ptr(ctx, c));
    size_t avant = std::strlen(t);
    size_t apres = str_trim2(ctx, t, 7);
    // Keeps the handle's size equal to the text length plus its zero.
    if (apres != avant) mm_resize(ctx, c, apres + 1);
    return c;
}

void chaine_parenthese_separer(contexte_module* ctx, const bd_valeur* source, bd_valeur* sortie, bd_valeur* partie)
{
    hmem ouvrante = constante(ctx, g_ouvrante, "("), fermante = constante(ctx, g_fermante, ")");
    hmem vide = constante(ctx, g_vide, "");
    hmem h = 0;
    if (!(source->flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(source), sizeof h);
    hmem texte_h = h, partie_h = vide;
    uint32_t f = h ? chaine_position(ctx, fermante, h) : CHAINE_ABSENTE;
    uint32_t o = h ? chaine_position(ctx, ouvrante, h) : CHAINE_ABSENTE;
    // The first ")" must stand after the first "("; otherwise the whole text is kept as the name
    // and the part is null.
    if (f != CHAINE_ABSENTE && o != CHAINE_ABSENTE && f > o) {
        /* The last ")": looked for again behind each one found. */
        uint32_t total = uint32_t(str_nb_char(ctx, texte(ctx, h)));
        uint32_t derniere = f;
        for (;;) {
            hmem reste = chaine_droite(ctx, h, total - derniere - 1);
            uint32_t p = chaine_position(ctx, fermante, reste);
            if (p == CHAINE_ABSENTE) break;
            derniere += p + 1;
        }
        // For "nom (a(b)c)", o = 4 and the first ")" is at 8. The two characters behind it, "c)",
        // give p = 1, so derniere becomes 10. The part is 5 characters from 5, "a(b)c", and the 7
        // characters from 4 are cut from the name.
        partie_h = chaine_extraire(ctx, h, o + 1, derniere - o - 1);
        texte_h = chaine_elaguer(ctx, chaine_remplacer(ctx, h, o, derniere - o + 1, vide));
    }
    *sortie = *source;
    poser(sortie, texte_h, nullptr);
    *partie = bd_valeur{};
    poser(partie, partie_h, bd_pmtype_from_numero(ctx, 9511));
}

hmem chaines_fin_ligne(contexte_module* ctx)
{
    return constante(ctx, g_fin_ligne, str_fin_ligne());
}

/*
** repository/api/bd_valid_domain.cpp  --  one value checked, and repaired, against its type and the database's limits
**
** The validation at the end of every transaction runs this on each changed
** value, and the screens on each field left: range of the short integers,
** length of handle values against the current database's limits, and the
** characters of converted texts.  With repair, an over-long text that may be
** cut is cut and converted texts are converted, in place.
**
** Passwords (CODE) are stored as salted hashes whose length says nothing of
** the password's: their length is checked when the password is typed
** (str_to_code), so a hashed value is valid here, and any other is not.
**
** Interface (bd.h):  valid_domain
** Interface (bd_log_int.h):  bd_valider_domaine_possible
** Calls:  bd_valid.cpp (characters), bd_valid_code.cpp, the binding record (limits), platform/base (mm)
*/
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>

namespace {

enum : int32_t { VALIDE = 0, LONGUEUR = 276, CARACTERE = 277, DOMAINE = 291 };

/* The limits of a type for an attribute, in the current database (none without one). */
bool limites(contexte_module* ctx, const meta_type* t, const meta_attr* a, meta_limite* l)
{
    bd_base* b = data_base_courante(ctx);
    if (!b || !b->lien) return false;
    *l = meta_lien_limite(b->lien, t->define, a && (a->flags & ATTR_COURT));
    return true;
}

/* Cuts a handle's block to `taille` bytes. */
void couper(contexte_module* ctx, hmem h, size_t taille, bool texte)
{
    mm_resize(ctx, h, taille);
    if (texte && taille) static_cast<char*>(mm_ptr(ctx, h))[taille - 1] = 0;
}

} // namespace

bool bd_valider_domaine_possible(const meta_type* t)
{
    /* In step with valid_domain below: of the fixed values, only the short
    ** integers' ranges are checked; a font is checked as an identifier. */
    if (!t) return false;
    if (t->define == DEF_FONTE || (t->flags & TYPE_HANDLE)) return true;
    return t->define == DEF_UINT || t->define == DEF_INT;
}

int32_t valid_domain(contexte_module* ctx, const meta_attr* a, const meta_type* t, void* valeur, uint32_t reparer)
{
    if (!t) t = a ? a->pmtype : nullptr;
    if (!t || !valeur) return VALIDE;
    if (t->define == DEF_FONTE) {
        /* A font is checked as the identifier of its face. */
        bd_contexte* bd = bd_contexte_de(ctx);
        if (bd->types[DEF_IDENT - 1]) t = bd->types[DEF_IDENT - 1];
    }
    if (!(t->flags & TYPE_HANDLE)) {
        uint32_t mot;
        std::memcpy(&mot, valeur, sizeof mot);
        if (t->define == DEF_UINT && mot > 65535) return DOMAINE;
        if (t->define == DEF_INT && (int32_t(mot) < -32768 || int32_t(mot) > 32767)) return DOMAINE;
        return VALIDE;
    }

    hmem h;
    std::memcpy(&h, valeur, sizeof h);
    bool code = t->define == DEF_CODE;
    if (code && h) {
        /* A password is kept only as one of our hashes: anything else was
        ** written as typed (or forged) and is hashed by the repair. */
        if (code_est_empreinte(ctx, h)) return VALIDE;
        if (!reparer) return CARACTERE;
        return code_hacher(ctx, h) == 0 ? VALIDE : CARACTERE;
    }
    bool texte = (t->flags & TYPE_TEXTE) || code;
    size_t taille = h ? mm_get_size(ctx, h) : 0;
    size_t longueur = texte && taille ? taille - 1 : taille;
    meta_limite l{};
    if (!limites(ctx, t, a, &l)) return VALIDE;
    if (longueur < l.minimum) return LONGUEUR;
    if (l.maximum && longueur > l.maximum) {
        if (!reparer) return LONGUEUR;
        if ((t->flags & TYPE_TEXTE) && (t->flags & TYPE_LONG)) {
            /* The limit is the column's bytes; the cut stops before a letter
            ** it would split, or the stored text would end in half of one. */
            const char* s = static_cast<const char*>(mm_ptr(ctx, h));
            const char* fin = s;
            while (*fin) {
                const char* q = str_next(ctx, fin);
                if (size_t(q - s) > size_t(l.maximum)) break;
                fin = q;
            }
            couper(ctx, h, size_t(fin - s) + 1, true);
        } else if (t->define == DEF_HPOINT) {
            /* A point list keeps the whole points (8 bytes each) that fit the
            ** limit: the repaired value must pass the check it failed, and a
            ** repair never makes a value longer. */
            size_t garde = size_t(l.maximum) & ~size_t(7);
            if (garde < l.minimum) return LONGUEUR;
            couper(ctx, h, garde, false);
        } else {
            return LONGUEUR;
        }
    }
    if (!(t->flags & TYPE_TEXTE) || !h) return VALIDE;
    char* s = static_cast<char*>(mm_ptr(ctx, h));
    if (reparer) {
        str_cvt(ctx, s);
        return VALIDE;
    }
    return valid_chaine(ctx, s) ? VALIDE : CARACTERE;
}

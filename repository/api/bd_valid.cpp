/*
** repository/api/bd_valid.cpp  --  value types' procedures by type, and the character set of the current database
**
** Screens call these on every key typed and every field left, so the checks
** are one walk over the text.  Texts are UTF-8: a character of several bytes
** is always one the database can store; the database's table of codes 128
** to 255 governs the bytes that stand alone (read as Latin-1), which is
** what a restricted storage cannot hold.
**
** Interface (bd.h):  to_str, from_str, valid_car, valid_str, valid_chaine_car,
**     valid_chaine, valid_ident_car, valid_ident, valid_id_ns_car, valid_id_ns, str_cvt
** Calls:  meta_module (procedures), the binding record of the current database, platform/base (str)
*/
#include "repository/api/bd_occ_int.h"

#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <cstring>

namespace {

template <class F>
F proc_de(const meta_proc* p)
{
    return p && p->proc && meta_proc_est_construite(p->proc) ? reinterpret_cast<F>(p->proc) : nullptr;
}

/* The character table of the current database, when it restricts characters. */
const uint8_t* jeu_restreint(contexte_module* ctx)
{
    bd_base* b = data_base_courante(ctx);
    const meta_lien* l = b ? b->lien : nullptr;
    return l && l->jeu_restreint ? l->jeu : nullptr;
}

/* Letters, digits, punctuation and, with `blanc`, the blank: the printable
** ASCII characters and the printable Latin-1 ones for a byte that stands alone. */
bool imprimable(uint8_t c, bool blanc)
{
    if (c == ' ') return blanc;
    return (c > 0x20 && c < 0x7F) || c >= 0xA1 || (c == 0xA0 && blanc);
}

size_t longueur_car(contexte_module* ctx, const char* p)
{
    return size_t(str_next(ctx, p) - p);
}

} // namespace

int to_str(contexte_module* ctx, char* sortie, const meta_type* type, const void* valeur)
{
    if (auto f = proc_de<proc_to_str>(type ? type->pmto_str : nullptr)) return f(ctx, sortie, valeur);
    sortie[0] = 0;
    return 0;
}

int from_str(contexte_module* ctx, void* valeur, const meta_type* type, const char* texte)
{
    auto f = proc_de<proc_from_str>(type ? type->pmfrom_str : nullptr);
    return f ? f(ctx, valeur, texte) : 0;
}

int valid_car(contexte_module* ctx, const meta_type* type, const char* car)
{
    auto f = proc_de<proc_valid_car>(type ? type->pmvalid_car : nullptr);
    return f ? f(ctx, car) : 0;
}

int valid_str(contexte_module* ctx, const meta_type* type, const char* texte)
{
    auto f = proc_de<proc_valid_str>(type ? type->pmvalid_str : nullptr);
    return f ? f(ctx, texte) : 0;
}

int valid_chaine_car(contexte_module* ctx, const char* car)
{
    if (!car || !*car) return 0;
    if (longueur_car(ctx, car) > 1) return 1;
    uint8_t c = uint8_t(*car);
    if (!imprimable(c, true)) return 0;
    if (c < 128) return 1;
    const uint8_t* jeu = jeu_restreint(ctx);
    return !jeu || jeu[c - 128] == c ? 1 : 0;
}

int valid_ident_car(contexte_module* ctx, const char* car) { return valid_chaine_car(ctx, car); }
int valid_id_ns_car(contexte_module* ctx, const char* car) { return valid_chaine_car(ctx, car); }

int valid_chaine(contexte_module* ctx, const char* texte)
{
    if (!texte || !*texte) return 0;
    const uint8_t* jeu = jeu_restreint(ctx);
    if (!jeu) return 1;
    for (const char* p = texte; *p; p = str_next(ctx, p)) {
        uint8_t c = uint8_t(*p);
        if (c >= 128 && longueur_car(ctx, p) == 1 && jeu[c - 128] != c) return 0;
    }
    return 1;
}

int valid_id_ns(contexte_module* ctx, const char* texte) { return valid_chaine(ctx, texte); }

int valid_ident(contexte_module* ctx, const char* texte)
{
    bool visible = false;
    for (const char* p = texte; p && *p && !visible; p = str_next(ctx, p))
        visible = longueur_car(ctx, p) > 1 || imprimable(uint8_t(*p), false);
    return visible ? valid_chaine(ctx, texte) : 0;
}

void str_cvt(contexte_module* ctx, char* texte)
{
    const uint8_t* jeu = jeu_restreint(ctx);
    if (!jeu || !texte) return;
    for (char* p = texte; *p;) {
        char* suivant = str_next(ctx, p);
        uint8_t c = uint8_t(*p);
        if (c >= 128 && suivant - p == 1) {
            /* A code the storage cannot hold becomes the one it stores for it. */
            *p = char(jeu[c - 128]);
            if (!*p) break;
        }
        p = suivant;
    }
}

/*
** addins/pbuilder/b2_navigation.cpp  --  navigation actions and their targets
**
** A navigation action ("NAV") says in its name where the user goes next:
** GOTO and the name of an action of the same module (whose window opens),
** or GOTOMODULE and a module's local name (English and French keywords, as
** the keyword tables hold them).  The window-action reader records each
** text with the context it was read in; once every module, action and
** window is known, navigation_resoudre finds the keyword and the target in
** each row.  Typical load: a few navigation actions per window.
**
** Module keywords are tried before action keywords at every position, so
** that "GOTOMODULE" wins over its prefix "GOTO".  A keyword with no word
** after it names nothing, also no module or action whose name is empty.
**
** Interface (pb_int.h):  navigation_ajouter, navigation_resoudre
** Calls:                 platform/base
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstring>

namespace {

contexte_module* ctx() { return g_pb.ctx; }

enum : int32_t { VERS_ACTION = 1, VERS_MODULE = 2 };

/* The keyword at the first position of the text where one begins: its kind
** and where the word after it starts; 0 when the text holds none. */
int32_t mot_cle_trouver(const char* texte, size_t* apres)
{
    char majuscules[sizeof gen_navigation_ligne{}.texte];
    str_ncpy(ctx(), majuscules, texte, sizeof majuscules);
    str_upper(ctx(), majuscules);
    struct {
        const char* mot;
        int32_t genre;
    } const mots[] = {
        {mots_cles_aller_module[0], VERS_MODULE}, {mots_cles_aller_module[1], VERS_MODULE},
        {mots_cles_aller_module[2], VERS_MODULE}, {mots_cles_aller[0], VERS_ACTION},
        {mots_cles_aller[1], VERS_ACTION},        {mots_cles_aller[2], VERS_ACTION},
    };
    for (size_t pos = 0; majuscules[pos]; ++pos) {
        for (const auto& m : mots) {
            size_t l = std::strlen(m.mot);
            /* A form the template left empty matches nothing. */
            if (l && std::strncmp(majuscules + pos, m.mot, l) == 0) {
                *apres = pos + l;
                return m.genre;
            }
        }
    }
    return 0;
}

/* Leading blanks and trailing white space off, in place. */
void rogner(char* texte)
{
    size_t debut = std::strspn(texte, " ");
    size_t n = std::strlen(texte);
    while (n > debut && static_cast<unsigned char>(texte[n - 1]) <= ' ') --n;
    std::memmove(texte, texte + debut, n - debut);
    texte[n - debut] = 0;
}

/* The word after the keyword, in the text's own case: up to a blank that
** follows at least one character copied (the first is copied even when it is
** a blank), at most 60 characters; then lowered and trimmed. */
void mot_cible_lire(const char* p, char (&mot)[61])
{
    size_t n = 0;
    while (*p && !(n > 0 && *p == ' ')) {
        const char* s = str_next(ctx(), p);
        size_t l = size_t(s - p);
        if (n + l > sizeof mot - 1) break;
        std::memcpy(mot + n, p, l);
        n += l;
        p = s;
    }
    mot[n] = 0;
    str_lower(ctx(), mot);
    rogner(mot);
}

int32_t action_trouver(int32_t module, const char* nom)
{
    for (int32_t i = 0, n = gen_nb(gen_action); i < n; ++i) {
        gen_action_ligne a = gen_lire<gen_action_ligne>(gen_action, i);
        if (a.module == module && std::strcmp(a.nom, nom) == 0) return i;
    }
    return -1;
}

int32_t module_trouver(const char* nom)
{
    for (int32_t i = 0, n = gen_nb(gen_module); i < n; ++i) {
        char local[sizeof gen_module_ligne{}.nom_local];
        std::memcpy(local, gen_lire<gen_module_ligne>(gen_module, i).nom_local, sizeof local);
        str_lower(ctx(), local);
        rogner(local);
        if (std::strcmp(local, nom) == 0) return i;
    }
    return -1;
}

/* The first action of the module that a highlighted table's statement names. */
int32_t action_entree_trouver(int32_t module)
{
    for (int32_t i = 0, n = gen_nb(gen_action); i < n; ++i) {
        gen_action_ligne a = gen_lire<gen_action_ligne>(gen_action, i);
        if (a.module == module && a.mode != 0) return i;
    }
    return -1;
}

}  // namespace

void navigation_ajouter(const char* texte)
{
    gen_navigation_ligne n{};
    str_ncpy(ctx(), n.texte, texte ? texte : "", sizeof n.texte);
    n.action = gen_nb(gen_action_fenetre);
    n.module = gen_module_courant;
    n.action_source = gen_action_courante;
    n.fenetre = gen_fenetre_courante;
    n.module_cible = gen_module_courant;
    n.action_cible = -1;
    gen_ajouter(gen_navigation, n);
}

void navigation_resoudre()
{
    for (int32_t i = 0, nb = gen_nb(gen_navigation); i < nb; ++i) {
        gen_navigation_ligne n = gen_lire<gen_navigation_ligne>(gen_navigation, i);
        size_t apres = 0;
        int32_t genre = mot_cle_trouver(n.texte, &apres);
        if (genre == 0) continue;
        char mot[61];
        mot_cible_lire(n.texte + apres, mot);
        int32_t cible = -1;
        if (genre == VERS_ACTION) {
            if (mot[0]) cible = action_trouver(n.module, mot);
        } else {
            n.module_cible = mot[0] ? module_trouver(mot) : -1;
            if (n.module_cible >= 0) cible = action_entree_trouver(n.module_cible);
        }
        /* Going to one's own window is no navigation. */
        if (cible >= 0 && cible != n.action_source) n.action_cible = cible;
        gen_ecrire(gen_navigation, i, n);
    }
}

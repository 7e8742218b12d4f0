/*
** addins/pbuilder/b2_recherches.cpp  --  lookups of the windows of actions
**
** Before the MS Access forms are written, every window of a query or
** display action passes here once: the detail windows of a master/detail
** window learn which actions (add, change, delete, attach, detach) they
** offer, and every looked-up field of the window and of its offering detail
** windows has its lookup link registered (b2_liens.cpp), which the form
** generator later turns into lookup buttons and return code.  The windows
** of calls in braces and of lookup actions register their links the same
** way through fenetre_appel_generer.  Nothing is written to the output file.
**
** Interface (pb_int.h):  fenetre_action_generer, fenetre_appel_generer
** Calls:                 lien_recherche_enregistrer, nom_normaliser, platform/base
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstring>

namespace {

contexte_module* ctx() { return g_pb.ctx; }

/* The first window of the module, action and kind; -1 when there is none. */
int32_t fenetre_trouver(int32_t module, int32_t action, int32_t genre)
{
    for (int32_t i = 0, n = gen_nb(gen_fenetre); i < n; ++i) {
        gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        if (f.module == module && f.action == action && f.genre == genre) return i;
    }
    return -1;
}

/* The lookup of field `champ` of window `fenetre`: the action its lookup rule names, when the module has it. */
void recherche_enregistrer(int32_t module, int32_t champ, int32_t fenetre)
{
    char cible[256] = "";
    for (int32_t i = 0, n = gen_nb(gen_regle_champ); i < n; ++i) {
        gen_regle_champ_ligne r = gen_lire<gen_regle_champ_ligne>(gen_regle_champ, i);
        if (r.champ == champ && r.code == 3) {
            str_ncpy(ctx(), cible, r.texte, sizeof r.texte);
            break;
        }
    }
    size_t l = std::strlen(cible);
    while (l > 1) {
        unsigned char c = static_cast<unsigned char>(cible[l - 1]);
        if (c > 32 && c < 128) break;
        cible[--l] = 0;
    }
    nom_normaliser(cible);
    for (int32_t i = 0, n = gen_nb(gen_action); i < n; ++i) {
        gen_action_ligne a = gen_lire<gen_action_ligne>(gen_action, i);
        if (a.module == module && std::strcmp(a.nom, cible) == 0) {
            lien_recherche_enregistrer(champ, fenetre, i);
            return;
        }
    }
}

/* Every shown field of the window that has a lookup rule. */
void recherches_enregistrer(int32_t module, int32_t fenetre)
{
    for (int32_t i = 0, n = gen_nb(gen_champ); i < n; ++i) {
        gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
        if (c.fenetre == fenetre && c.cache == 0 && c.regle_lookup) recherche_enregistrer(module, i, fenetre);
    }
}

/* The action flags a detail window offers, from the categories of its actions; 0 when none. */
int32_t actions_offertes(int32_t fenetre)
{
    static const struct {
        const char* categorie;
        int32_t bit;
    } bits[] = {{"ADD", 1}, {"CHG", 2}, {"DEL", 4}, {"ATT", 8}, {"DET", 16}};
    int32_t drapeaux = 0;
    for (int32_t i = 0, n = gen_nb(gen_action_fenetre); i < n; ++i) {
        gen_action_fenetre_ligne a = gen_lire<gen_action_fenetre_ligne>(gen_action_fenetre, i);
        if (a.fenetre != fenetre) continue;
        for (const auto& b : bits)
            if (std::strcmp(a.categorie, b.categorie) == 0) drapeaux |= b.bit;
    }
    return drapeaux;
}

}  // namespace

void fenetre_action_generer(int32_t module, int32_t action, int32_t genre)
{
    int32_t fenetre = fenetre_trouver(module, action, genre);
    if (fenetre < 0) return;
    recherches_enregistrer(module, fenetre);
    for (int32_t i = 0, n = gen_nb(gen_fenetre); i < n; ++i) {
        gen_fenetre_ligne d = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        if (d.module != module || d.action != action || d.genre != 3 || d.table == -1 || !d.table_nom_code[0])
            continue;
        int32_t drapeaux = actions_offertes(i);
        /* A detail window that offers nothing keeps its row and its fields are not looked at. */
        if (drapeaux == 0) continue;
        d.actions = drapeaux;
        gen_ecrire(gen_fenetre, i, d);
        recherches_enregistrer(module, i);
    }
}

void fenetre_appel_generer(int32_t mode, int32_t recherche, int32_t module, int32_t action)
{
    (void)mode;
    int32_t fenetre = fenetre_trouver(module, action, recherche ? 5 : 4);
    if (fenetre >= 0) recherches_enregistrer(module, fenetre);
}

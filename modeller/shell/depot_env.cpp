/*
** modeller/shell/depot_env.cpp  --  the environment of new occurrences, fonts, hooks, small services
**
** Interface (depot_aides.h):  env, env_liberer, cc_no_comp_to_str, repres_fen_assurer,
**     fonte_defaut_set, fonte_notice_set, liste_str_dedoublonner, appli_hook,
**     appli_hook_set, ecran_page_exec, verif_contexte_init
*/
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "modeller/commands/commandes.h"

#include "modeller/screens/ecran.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>
#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace {

env_modeleur g_env;
bool g_env_pret = false;

val_fonte fonte_env(const char* face, uint32_t taille, uint32_t style)
{
    val_fonte f{};
    str_to_ident(qor_ctx(), &f.nom, face);
    f.taille = taille;
    f.style = style;
    return f;
}

void remplacer(val_fonte& f, const val_fonte& nouvelle)
{
    if (f.nom) mm_decr_refc(qor_ctx(), f.nom);
    f = nouvelle;
}

int appli_hook_defaut(intptr_t*, void*) { return 0; }
appli_hook_fn g_hook = &appli_hook_defaut;

/* The font of an occurrence's attribute, its face a handle of the caller's; false when null. */
bool fonte_lue(bd_base* base, const ii* occ, const meta_attr* a, val_fonte* sortie)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    if (v.flags & BD_VAL_NUL) return false;
    std::memcpy(sortie, bd_val(&v), sizeof *sortie);
    return true;
}

}  // namespace

env_modeleur& env()
{
    if (!g_env_pret) {
        g_env_pret = true;
        g_env.fonte_dialogue = fonte_env("Sans", 9, 0);
        g_env.fonte_titre = fonte_env("Sans", 12, 2);
        g_env.fonte_defaut = fonte_env("Sans", 10, 0);
        g_env.couleur_defaut = {0, 0, 0};
        g_env.style_defaut = 0;
        /* The locale says whether lengths are typed in centimetres or inches. */
        g_env.unite = 1;
        if (locale_t l = newlocale(LC_MEASUREMENT_MASK, "", locale_t(0))) {
            const char* m = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, l);
            if (m && m[0] == 2) g_env.unite = 2;
            freelocale(l);
        }
    }
    return g_env;
}

void env_liberer()
{
    if (!g_env_pret) return;
    contexte_module* ctx = qor_ctx();
    for (val_fonte* f : {&g_env.fonte_dialogue, &g_env.fonte_titre, &g_env.fonte_defaut})
        if (f->nom) mm_decr_refc(ctx, f->nom);
    if (g_env.dossier_defaut) mm_decr_refc(ctx, g_env.dossier_defaut);
    g_env = env_modeleur{};
    g_env_pret = false;
    g_hook = &appli_hook_defaut;
}

int cc_no_comp_to_str(contexte_module* ctx, char* sortie, const void* valeur)
{
    sortie[0] = 0;
    uint32_t numero = 0;
    std::memcpy(&numero, valeur, sizeof numero);
    if (!numero) return 0;
    const meta_comp* c = bd_pmcomp_from_numero_tf(ctx, numero, bd_tool_filter(ctx));
    auto nommer = reinterpret_cast<bd_hook_nom>(*bdut_trap_add(ctx, BD_HOOK_NOM, nullptr, nullptr));
    if (c && nommer) nommer(ctx, sortie, STR_TAILLE_VALEUR, BD_NOM_COMP, c, nullptr);
    return 0;
}

fenetre repres_fen_assurer(fen_repres* f)
{
    return f ? f->fenetre : 0;
}

void fonte_defaut_set(bd_base* base, const ii* occ, const meta_attr* a)
{
    val_fonte f{};
    if (fonte_lue(base, occ, a, &f)) remplacer(env().fonte_dialogue, f);
}

void fonte_notice_set(bd_base* base, const ii* occ, const meta_attr* a)
{
    fonte_defaut_set(base, occ, a);
    const val_fonte& vf = env().fonte_dialogue;
    char face[STR_TAILLE_VALEUR] = "";
    if (vf.nom) ident_to_str(qor_ctx(), face, &vf.nom);
    fonte police;
    fonte_set(&police, face, int32_t(vf.taille), vf.style);
    /* The screens of the database the font was read from: the current one when the caller names none. */
    ecrans_notices_fonte(base ? base : data_base_courante(qor_ctx()), &police);
}

void liste_str_dedoublonner(char* liste)
{
    for (char* p = liste; *p; p += std::strlen(p) + 1) {
        char* q = p + std::strlen(p) + 1;
        while (*q) {
            size_t n = std::strlen(q) + 1;
            if (std::strcmp(p, q) != 0) {
                q += n;
                continue;
            }
            /* Moves the rest of the list, its final empty string included, over the duplicate. */
            char* fin = q;
            while (*fin) fin += std::strlen(fin) + 1;
            std::memmove(q, q + n, size_t(fin - (q + n)) + 1);
        }
    }
}

int appli_hook(intptr_t* message, void* objet)
{
    return g_hook(message, objet);
}

appli_hook_fn appli_hook_set(appli_hook_fn f)
{
    appli_hook_fn avant = g_hook;
    g_hook = f ? f : &appli_hook_defaut;
    return avant;
}

int ecran_page_exec(fenetre page, fen_evt* e)
{
    switch (e->w[0]) {
    case EV_CREER: {
        int r = ecran_proc(page, e);
        if (r) ecran_titres_maj(data_base_courante(qor_ctx()), nullptr);
        return r;
    }
    case EV_MENU_ETAT:
    case EV_COMMANDE:
        /* The desktop greys its whole Edit menu: a screen in front gives Undo and Redo back
        ** (the model's log) and Cut ... Clear to its text field. */
        if (int r = edition_menu_ecran(page, e, 769, 770, 772, 773, 774, 775)) return r;
        return ecran_proc(page, e);
    case 1002:
        ecran_titres_maj(data_base_courante(qor_ctx()), nullptr);
        return 1;
    default:
        return ecran_proc(page, e);
    }
}

void verif_contexte_init(verif_contexte* v, const ii* schema, const void* reglages)
{
    *v = verif_contexte{};
    v->severite = 67;
    v->drapeau = 1;
    v->schema = *schema;
    if (reglages) std::memcpy(v->reglages, reglages, sizeof v->reglages);
}

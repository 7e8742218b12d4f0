/*
** modeller/screens/ecran_erreurs.cpp  --  what the user reads when a transaction is refused
**
** The current database's error list is shown through five replaceable
** hooks (show all, begin, show each, end, text of one entry); the defaults
** show one message box per error, with a sentence from the string table
** whose id carries the concept's or attribute's variant digit.  A screen
** operation whose transaction validation refused shows the list, then rolls
** back; other repository codes go to the shared-repository layer's handler.
**
** Interface (ecran.h, ecran_int.h):  ecran_hook_set, ecran_hook_get, erreurs_hooks_init,
**     erreur_traiter, ecran_erreur_message
*/
#include "modeller/screens/ecran_int.h"

#include "modeller/shell/erreurs.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns a refused transaction's error entries into message boxes, then undoes the transaction.
// Control enters at erreur_traiter, which makes the database current and calls hook 0; by default
// that runs hooks 1, 2 and 3 in turn, and hook 2 asks hook 4 for each entry's text. The hook table
// is the only state kept here, and it stays null until erreurs_hooks_init has run, hence the null
// tests before the calls.
contexte_module* ctx() { return ecr_ctx(); }

// The size passed to the text hook. Buffers hold one byte more, and the default hook writes at
// most 240 bytes plus the final null.
constexpr size_t TEXTE_MAX = 241;

ecran_hook g_hooks[5];

void rien() {}

std::string fmt(uint32_t id, const std::string& a, const std::string& b = {})
{
    return str_fmt_texte(ctx(), texte_chaine(id).c_str(), a.c_str(), b.c_str());
}

/* An attribute's name for a message, as the entry's occurrence's target system calls it:
** a boolean's loses its question marks. */
std::string nom_attr(const meta_attr* a, const ii* occ)
{
    std::string n = meta_nom(BD_NOM_ATTR, a, occ);
    if (a && a->pmtype && a->pmtype->nom && !std::strcmp(a->pmtype->nom, "BOOL"))
        n.erase(std::remove(n.begin(), n.end(), '?'), n.end());
    return n;
}

// Builds the duplicate-key sentence from the collection's attributes. An empty result means the
// entry gets no message box, since erreurs_enum skips empty texts.
std::string texte_doublon(const bd_erreur* e)
{
    const meta_comp* c = e->feuille;
    const meta_coll* k = e->collection;
    if (!c || !k) return {};
    const meta_comp* etoile = c->pmetoile && c->pmetoile->pmdir ? c->pmetoile->pmdir->pmcomp_dest : nullptr;
    const meta_coll* ordre = bd_find_pmcoll_type_ordre(ctx(), c, 1, 2);
    uint32_t liens = 0;
    bool vers_etoile = false;
    if (ordre)
        for (const meta_attr_coll* ac : ordre->ppmattr_coll)
            if (ac->pmattr && ac->pmattr->pm_cle) {
                ++liens;
                if (ac->pmattr->pmdir && ac->pmattr->pmdir->pmcomp_dest == etoile) vers_etoile = true;
            }
    // True when the ordering collection has several key links and none reaches the same concept as
    // the pmetoile link. Two such links give true; if one of them reaches it, false.
    bool plusieurs = liens > 1 && !vers_etoile;
    if (plusieurs && e->statut == 0 && !(k->type == 1 && k->ordre == 2)) return {};
    std::string liste;
    for (const meta_attr_coll* ac : k->ppmattr_coll) {
        const meta_attr* a = ac->pmattr;
        // With several links every attribute counts; otherwise only those with a non-zero
        // ordre_tri do.
        if (!a || (!plusieurs && !ac->ordre_tri)) continue;
        if (a->pmtype && a->pmtype->nom && !std::strcmp(a->pmtype->nom, "DOMAINE")) continue;
        std::string partie;
        if (a->pm_cle || (a->pmtype && (a->pmtype->flags & 2))) {
            // A link with no direction record, or whose minimum cardinality is 0, is left out of
            // the sentence.
            if (!a->pmdir || a->pmdir->card_min == 0) continue;
            const meta_comp* vers = a->pmdir->pmcomp_dest;
            partie = fmt(5022 + variante_comp(vers), meta_nom(BD_NOM_COMP, vers, &e->occurrence));
        } else {
            partie = fmt(5022 + variante_attr(a), nom_attr(a, &e->occurrence));
        }
        // Folds the parts pairwise: A, B, C become 5014(5014(A, B), C), so a single part never
        // goes through 5014.
        liste = liste.empty() ? partie : fmt(5014, liste, partie);
    }
    return fmt(5011 + variante_comp(c), meta_nom(BD_NOM_COMP, c, &e->occurrence), liste);
}

// The variant digit is added to a base id, so BD_ERR_NUL with variant 1 reads string 5009.
void texte_defaut(char* texte, size_t taille, const bd_erreur* e)
{
    std::string t;
    const meta_attr* a = e->attribut;
    switch (e->code) {
    case BD_ERR_NUL: t = fmt(5008 + variante_attr(a), nom_attr(a, &e->occurrence)); break;
    case BD_ERR_LONGUEUR: t = fmt(5031 + variante_attr(a), nom_attr(a, &e->occurrence)); break;
    case BD_ERR_CARACTERE: t = fmt(5034 + variante_attr(a), nom_attr(a, &e->occurrence)); break;
    case BD_ERR_DOMAINE: t = fmt(5040 + variante_attr(a), nom_attr(a, &e->occurrence)); break;
    case BD_ERR_CARD_MIN: t = fmt(5016 + variante_attr(a), nom_attr(a, &e->occurrence)); break;
    case BD_ERR_CARD_MAX:
        // A maximum of 1 gets a sentence naming both concepts, the inner phrase being built first
        // as its second argument. Other maxima name only the attribute.
        if (a && a->pmdir && a->pmdir->card_max == 1) {
            const meta_comp* vers = a->pmdir->pmcomp_dest;
            const meta_comp* de = a->pmdir->pmcomp_orig ? a->pmdir->pmcomp_orig : e->feuille;
            std::string un = fmt(5028 + variante_comp(vers), meta_nom(BD_NOM_COMP, vers, &e->occurrence));
            t = fmt(5025 + variante_comp(de), meta_nom(BD_NOM_COMP, de, &e->occurrence), un);
        } else {
            t = fmt(5019 + variante_attr(a), nom_attr(a, &e->occurrence));
        }
        break;
    case BD_ERR_DOUBLON: t = texte_doublon(e); break;
    default:
        // For other codes, valeur2 holds the entry's own formatting function; when it is null, the
        // generic string 5015 is used.
        if (auto f = reinterpret_cast<bd_erreur_fmt>(e->valeur2)) {
            char x[TEXTE_MAX + 1] = "";
            f(e, x, sizeof x, 1);
            t = x;
        } else {
            t = texte_chaine(5015);
        }
        break;
    }
    t = texte_couper(t, taille ? taille - 1 : 0);
    if (taille) std::memcpy(texte, t.c_str(), t.size() + 1);
}

void erreurs_enum()
{
    bd_base* base = data_base_courante(ctx());
    hmem log = base ? bd_log_erreurs(base, 0) : 0;
    auto texte_de = reinterpret_cast<ecran_hook_texte>(g_hooks[4]);
    for (uint32_t i = 0; log && i < vec_get_nb(ctx(), log); ++i) {
        // The entry is copied and the log handle read again after each box, because the list may
        // change while the user is answering.
        bd_erreur e = *static_cast<const bd_erreur*>(vec_get_ptr(ctx(), log, i));
        char t[TEXTE_MAX + 1] = "";
        if (texte_de) texte_de(t, TEXTE_MAX, &e);
        if (*t) dlg_alerte2(ctx(), "", t, ALERTE_INFO, BOUTONS_OK, REP_OK);
        log = bd_log_erreurs(base, 0);
    }
}

void erreurs_afficher()
{
    if (g_hooks[1]) g_hooks[1]();
    bd_base* base = data_base_courante(ctx());
    // The enumeration hook is skipped when there is no log, but the end hook still runs, so begin
    // and end stay paired.
    if (base && bd_log_erreurs(base, 0) && g_hooks[2]) g_hooks[2]();
    if (g_hooks[3]) g_hooks[3]();
}

} // namespace

void erreurs_hooks_init()
{
    g_hooks[0] = &erreurs_afficher;
    g_hooks[1] = &rien;
    g_hooks[2] = &erreurs_enum;
    g_hooks[3] = &rien;
    // Hook 4 has another signature, so it is stored through a cast and must be cast back to
    // ecran_hook_texte before any call.
    g_hooks[4] = reinterpret_cast<ecran_hook>(&texte_defaut);
}

// Returns the previous hook so that a caller can restore it. A null hook changes nothing and so
// just reads the slot; a number outside 0 to 4 returns null.
ecran_hook ecran_hook_set(int numero, ecran_hook hook)
{
    if (numero < 0 || numero > 4) return nullptr;
    ecran_hook avant = g_hooks[numero];
    if (hook) g_hooks[numero] = hook;
    return avant;
}

ecran_hook ecran_hook_get(int numero) { return numero >= 0 && numero <= 4 ? g_hooks[numero] : nullptr; }

std::string ecran_erreur_message(const bd_erreur* e)
{
    char t[TEXTE_MAX + 1] = "";
    if (auto f = reinterpret_cast<ecran_hook_texte>(g_hooks[4])) f(t, TEXTE_MAX, e);
    return t;
}

int erreur_traiter(bd_base* base, int32_t code)
{
    // The hooks find the error list through the current database, so this guard must be in place
    // before hook 0 runs.
    base_courante_garde garde(base);
    if (code == BD_ERR_VALIDATION) {
        if (g_hooks[0]) g_hooks[0]();
        // Comes after the display because the messages name things through the entries'
        // occurrences. It runs whatever hook 0 did, even when that slot is null.
        bd_log_rollback_refresh(base);
        return 1;
    }
    return process_db_error(code, nullptr);
}

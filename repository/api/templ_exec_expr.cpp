/*
** repository/api/templ_exec_expr.cpp  --  expressions, domains, quoting and case in a template run
**
** Every piece of generated text goes through here: an expression is filled
** item by item (declarations, the current value, variables), a domain maps
** a value or a text to one of its expressions, and a plain text result may
** be quoted or change case.  An expression of layout items alone is handed
** on as it is, without a copy.
**
** Interface (templ_exec_int.h):  templ_evaluer, templ_evaluer_dans, templ_domaine_valeur,
**                                templ_domaine_texte, templ_casse_guillemets
** Calls:  templ_executer, templ_res_*, mbd_find_child, str_upper, str_lower,
**         str_enquote_sd, the progress window (progress_cmd 18 and 16)
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/bd_progress_ihm.h"
#include "repository/api/templ_exec_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>

namespace {

/* Longest value text looked up in a domain. */
constexpr size_t CLE_MAX = STR_TAILLE_VALEUR - 1;

// Works on a copy ending in a zero byte, as the conversion changes a C string in place; the result
// stops at the first zero byte, so text after an embedded one is dropped.
std::string casse(contexte_module* ctx, std::string t, bool majuscules)
{
    std::vector<char> b(t.begin(), t.end());
    b.push_back(0);
    if (majuscules) str_upper(ctx, b.data());
    else str_lower(ctx, b.data());
    return b.data();
}

/* Moves the progress window on, which raises the cancel once the user asked for it. */
void sonder(contexte_module* ctx)
{
    const bd_progress_ihm& ihm = bd_progress_ihm_courante();
    if (ihm.progress_cmd(ctx, BD_PW_EST_OUVERTE, 0, 0)) ihm.progress_cmd(ctx, BD_PW_TOURNER, 0, 0);
}

// Looks at the items and ignores the literal text: "abc" without items passes too, since neither
// text nor layout depends on the occurrence or the value.
bool seulement_mise_en_page(const templ_expr_vue& v)
{
    for (uint16_t i = 0; i < v.nb; i++) {
        uint16_t g = templ_expr_item(v, i).genre;
        if (g != TEMPL_I_MARGE && g != TEMPL_I_LIGNE && g != TEMPL_I_COLONNE) return false;
    }
    return true;
}

const templ_domaine* domaine_de(templ_exec_ctx& x, const templ_decl& d)
{
    if (!d.domaine) return nullptr;
    return static_cast<const templ_domaine*>(mbd_get_ptr2(x.ctx, x.ensemble, d.domaine, MBD_FIXE));
}

// `choisi` is kept apart from the expression: a selected expression of 0 still counts as a choice
// and evaluates to nothing, whereas no choice leaves the caller's text in place.
templ_choix par_defaut(const templ_domaine* dom)
{
    if (dom->flags & TEMPL_DOM_DEFAUT) return {true, dom->defaut};
    return {};
}

// Without a null entry of its own, the domain treats a null like a value it does not list.
templ_choix par_nul(const templ_domaine* dom)
{
    if (dom->flags & TEMPL_DOM_NULL) return {true, dom->null_};
    return par_defaut(dom);
}

templ_choix valeur_trouvee(templ_exec_ctx& x, mbd_rec v)
{
    return {true, static_cast<const templ_valeur*>(mbd_get_ptr2(x.ctx, x.ensemble, v, MBD_FIXE))->expr};
}

// Only a TEMPL_DOM_CDOM domain is searched by text; in any other, or for a text above CLE_MAX, the
// default decides without a lookup.
templ_choix chercher_texte(templ_exec_ctx& x, mbd_rec rec, const templ_domaine* dom, const std::string& texte)
{
    if (!(dom->flags & TEMPL_DOM_CDOM) || texte.size() > CLE_MAX) return par_defaut(dom);
    std::string cle = (dom->flags & TEMPL_DOM_NOCASE) ? casse(x.ctx, texte, true) : texte;
    mbd_cle k{0, cle.data(), cle.size()};
    if (mbd_rec v = mbd_find_child(x.ctx, x.ensemble, rec, TEMPL_T_VAL_TEXTE, 0, &k)) return valeur_trouvee(x, v);
    return par_defaut(dom);
}

// The mirror of chercher_texte: a domain keyed by text cannot hold an integer, so it goes straight
// to its default.
templ_choix chercher_entier(templ_exec_ctx& x, mbd_rec rec, const templ_domaine* dom, int32_t n)
{
    if (dom->flags & TEMPL_DOM_CDOM) return par_defaut(dom);
    mbd_cle k{n, nullptr, 0};
    if (mbd_rec v = mbd_find_child(x.ctx, x.ensemble, rec, TEMPL_T_VAL_ENTIER, 0, &k)) return valeur_trouvee(x, v);
    return par_defaut(dom);
}

} // namespace

/* Fills `c` with an expression that is not layout alone. */
static void remplir(templ_exec_ctx& x, const templ_expr_vue& v, ii* occ, const std::string* valeur,
                    templ_constructeur& c)
{
    /* The parsed set does not change while it runs: the view stays good. */
    size_t p = 0;
    // `p` marks how much literal text has been copied. With "abcd" and one item at position 2,
    // "ab" goes in, then the item, then "cd" after the loop.
    for (uint16_t i = 0; i < v.nb; i++) {
        templ_item it = templ_expr_item(v, i);
        sonder(x.ctx);
        // Clamped so that a position past the end cannot read beyond the text; the max below keeps
        // `p` from moving back and copying text twice.
        size_t pos = std::min<size_t>(it.position, v.longueur);
        if (pos > p) c.inserer_texte(x, std::string_view(v.texte + p, pos - p));
        p = std::max(p, pos);
        switch (it.genre) {
        case TEMPL_I_DECL:
            templ_executer_dans(x, it.decl, occ, c);
            break;
        case TEMPL_I_VALEUR:
            if (valeur) c.inserer_texte(x, *valeur);
            break;
        case TEMPL_I_MAJ:
        case TEMPL_I_MIN:
            if (valeur) c.inserer_texte(x, casse(x.ctx, *valeur, it.genre == TEMPL_I_MAJ));
            break;
        case TEMPL_I_VAR:
            if (it.nombre >= 0 && it.nombre < 10 && !x.cadres.empty()) {
                templ_resultat var = x.cadres.back().vars[it.nombre];
                // Marked on a local copy: the frame keeps its variable, which inserer would
                // otherwise consume, and a later item may name it again.
                var.partage = true;
                c.inserer(x, var);
            }
            break;
        default:
            c.inserer_mise_en_page(x, it);
        }
    }
    if (v.longueur > p) c.inserer_texte(x, std::string_view(v.texte + p, v.longueur - p));
}

// The result is either the parsed expression itself, marked shared so that its reader does not
// free it, or a new block owned by the caller.
templ_resultat templ_evaluer(templ_exec_ctx& x, hmem expr, ii* occ, const std::string* valeur)
{
    if (!expr) return {};
    templ_resultat partage{expr, true};
    templ_expr_vue v = templ_res_vue(x, partage);
    if (seulement_mise_en_page(v)) return partage;
    // The builder is lent for this scope and emptied on exit, even by an exception, so finir has
    // to make the block before the return completes.
    templ_pret c(x);
    remplir(x, v, occ, valeur, c.c);
    return c.c.finir(x);
}

void templ_evaluer_dans(templ_exec_ctx& x, hmem expr, ii* occ, const std::string* valeur, templ_constructeur& c)
{
    if (!expr) return;
    templ_resultat partage{expr, true};
    templ_expr_vue v = templ_res_vue(x, partage);
    if (seulement_mise_en_page(v)) c.inserer(x, partage);
    else remplir(x, v, occ, valeur, c);
}

// A null `v` means the text comes from a user function, and an empty text then counts as null.
// With a record, its type decides between an integer and a text lookup.
templ_choix templ_domaine_valeur(templ_exec_ctx& x, const templ_decl& d, const bd_valeur* v, const std::string& texte)
{
    const templ_domaine* dom = domaine_de(x, d);
    if (!dom) return {};
    if (!v) {
        if (texte.empty()) return par_nul(dom);
        return chercher_texte(x, d.domaine, dom, texte);
    }
    // Tested before the type is followed and the value read.
    if ((v->flags & BD_VAL_NUL) || !v->type) return par_nul(dom);
    const void* o = bd_val(v);
    switch (v->type->define) {
    // The width and sign of the read matter: the 16 bits FFFF are looked up as 65535 here, but as
    // -1 under DEF_INT.
    case DEF_UINT:
    case DEF_BOOL: {
        uint16_t n;
        std::memcpy(&n, o, sizeof n);
        return chercher_entier(x, d.domaine, dom, n);
    }
    case DEF_INT: {
        int16_t n;
        std::memcpy(&n, o, sizeof n);
        return chercher_entier(x, d.domaine, dom, n);
    }
    case DEF_UDINT:
    case DEF_DINT:
    case DEF_DOMAINE: {
        int32_t n;
        std::memcpy(&n, o, sizeof n);
        return chercher_entier(x, d.domaine, dom, n);
    }
    case DEF_CHAINE:
    case DEF_IDENT:
    case DEF_TEXTE:
        return chercher_texte(x, d.domaine, dom, texte);
    }
    return par_defaut(dom);
}

// Three cases: no result at all takes the null entry, a text is looked up, and a result holding
// layout but no text takes the default.
templ_resultat templ_domaine_texte(templ_exec_ctx& x, const templ_decl& d, templ_resultat r, ii* occ)
{
    const templ_domaine* dom = domaine_de(x, d);
    if (!dom) return r;
    std::string texte = templ_res_texte_complet(x, r);
    templ_choix ch;
    if (r.vide()) ch = par_nul(dom);
    else if (!texte.empty()) ch = chercher_texte(x, d.domaine, dom, texte);
    else ch = par_defaut(dom);
    if (!ch.choisi) return r;
    // `texte` is a copy, so the old result can go first; the selected expression still receives
    // that text as its current value.
    templ_res_liberer(x, r);
    return templ_evaluer(x, ch.expr, occ, &texte);
}

templ_resultat templ_casse_guillemets(templ_exec_ctx& x, const templ_decl& d, templ_resultat r)
{
    uint32_t k = d.mots_cles;
    uint32_t voulus = templ_bit(TEMPL_K_QUOTE) | templ_bit(TEMPL_K_DQUOTE) | templ_bit(TEMPL_K_UPPER) | templ_bit(TEMPL_K_LOWER);
    if (r.vide() || !(k & voulus)) return r;
    templ_expr_vue v = templ_res_vue(x, r);
    // A result with items, layout or links, is returned unchanged.
    if (v.nb) return r;
    std::string t(v.texte, v.longueur);
    // Case comes before quoting, and UPPER wins when both are set, as QUOTE does over DQUOTE
    // below.
    if (k & templ_bit(TEMPL_K_UPPER)) t = casse(x.ctx, t, true);
    else if (k & templ_bit(TEMPL_K_LOWER)) t = casse(x.ctx, t, false);
    if (k & (templ_bit(TEMPL_K_QUOTE) | templ_bit(TEMPL_K_DQUOTE))) {
        str_dyn sd = str_dyn_init(x.ctx, nullptr);
        // Frees the buffer on every way out of the block, so the quoted text is copied into `t`
        // before it ends.
        a_la_sortie fin([&] { str_dyn_free(x.ctx, sd); });
        str_enquote_sd(x.ctx, sd, t.c_str(), (k & templ_bit(TEMPL_K_QUOTE)) ? '\'' : '"');
        t.assign(str_dyn_get_texte(x.ctx, sd), str_dyn_get_longueur(x.ctx, sd));
    }
    // Released only now, as `v` points into its block until `t` is filled.
    templ_res_liberer(x, r);
    return templ_res_texte(x, t);
}

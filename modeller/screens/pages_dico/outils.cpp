/*
** modeller/screens/pages_dico/outils.cpp  --  the small look-ups the folder's procedures share
**
** Interface (pages_dico_int.h):  pdico::ctx, texte_valeur, texte, entier, vrai, suivre, comp_de,
**                                meme, ii_du_vecteur, envoyer, repres_fenetre, programme_du_run
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/shell/shell.h"

#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

namespace pdico {

contexte_module* ctx() { return qor_ctx(); }

// The buffer has 16 bytes to spare and the text is then cut to at most STR_TAILLE_VALEUR - 1
// characters. A null value, or one without a type, gives an empty text.
std::string texte_valeur(const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return {};
    std::vector<char> t(STR_TAILLE_VALEUR + 16, 0);
    to_str(ctx(), t.data(), v->type, bd_val(v));
    t[STR_TAILLE_VALEUR - 1] = 0;
    return t.data();
}

std::string texte(bd_base* b, const ii& o, const meta_attr* a, bool* nul)
{
    // Set first, so a missing attribute, a null occurrence or one that no longer exists is
    // reported as null, not as an empty text.
    if (nul) *nul = true;
    if (!a || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return {};
    bd_valeur v{};
    bdut_consulter(b, &o, a, &v);
    bool vide = (v.flags & BD_VAL_NUL) != 0;
    std::string t = vide ? std::string() : texte_valeur(&v);
    bd_mem_incr_decr(ctx(), &v, 0);
    if (nul) *nul = vide;
    return t;
}

// Reads an attribute as an unsigned number; a stored value longer than four bytes contributes its
// first four. Null and 0 both return 0, so a caller that must tell them apart has to pass nul.
uint32_t entier(bd_base* b, const ii& o, const meta_attr* a, bool* nul)
{
    if (nul) *nul = true;
    if (!a || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return 0;
    bd_valeur v{};
    bdut_consulter(b, &o, a, &v);
    bool vide = (v.flags & BD_VAL_NUL) != 0 || !v.type;
    uint32_t n = 0;
    if (!vide) {
        std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
        if (v.type->longueur == 2) n &= 0xFFFF;
        if (v.type->longueur == 1) n &= 0xFF;
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    if (nul) *nul = vide;
    return n;
}

bool vrai(bd_base* b, const ii& o, const meta_attr* a)
{
    bool nul = true;
    uint32_t n = entier(b, o, a, &nul);
    return !nul && n != 0;
}

// The conditions run in order, so the join is reached only with an attribute and an existing
// occurrence. The output is written in both cases, and a failed step leaves a null occurrence, not
// the caller's old one.
bool suivre(bd_base* b, const ii& o, const meta_attr* a, ii* sortie)
{
    ii x{};
    bool oui = a && !ii_est_nul(&o) && bd_pii_existe(b, &o) && bdut_join(b, &o, a, &x) != 0 && !ii_est_nul(&x);
    if (oui) *sortie = x;
    else *sortie = ii_de_objet(0);
    return oui;
}

const meta_comp* comp_de(bd_base* b, const ii& o)
{
    return ii_est_nul(&o) ? nullptr : ii_to_pmcomp(b, o.objet);
}

// Two null occurrences are not the same, so an absent link never matches an absent occurrence.
bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

// Copies the elements; the vector itself stays the caller's to free.
std::vector<ii> ii_du_vecteur(hmem v)
{
    std::vector<ii> r;
    if (!v) return r;
    for (uint32_t k = 0; k < vec_get_nb(ctx(), v); ++k) r.push_back(*static_cast<const ii*>(vec_get_ptr(ctx(), v, k)));
    return r;
}

int envoyer(fenetre f, int code, int32_t item)
{
    fen_evt e{};
    e.w[0] = code;
    e.w[1] = item;
    return fm_send(f, &e);
}

namespace {

std::vector<programme_garde*> g_gardes;

/* At the run's end: the programs are the run's, and so is the context they are given back to. */
void gardes_liberer()
{
    // Only programs of the current run are given back; one from an earlier run is just forgotten.
    // The guards are emptied, not destroyed, and can be filled again.
    for (programme_garde* g : g_gardes) {
        if (g->p && g->generation == comportement_generation()) bd_libere(ctx(), g->p);
        g->p = nullptr;
    }
    g_gardes.clear();
}

}  // namespace

fen_repres* repres_fenetre(bd_base* b, const ii& repres)
{
    // An open window wins; otherwise the first diagram of the representation is used. The result
    // is null if it has none.
    if (fenetre fen = fen_repres_trouver(&repres)) return fen_repres_lire(fen);
    std::vector<ii> diagrammes = ii_membres(b, &repres, A("repres_velq", "les_diagramme"));
    return diagrammes.empty() ? nullptr : fen_repres_get(&diagrammes[0]);
}

// Returns the guard's program, compiling it on first use, after a change of run or once invalid.
// The guard's address is kept in g_gardes, so it must outlive the run, as a static does.
bd_programme* programme_du_run(programme_garde& g, void (*compiler)())
{
    const uint32_t run = comportement_generation();
    if (g.p && g.generation == run && !bd_prog_invalide(ctx(), g.p)) return g.p;
    /* An invalid program, or one of an earlier run, went with what made it so. */
    g.p = nullptr;
    g.generation = run;
    comportement_oubli_ajouter(&gardes_liberer);
    if (std::find(g_gardes.begin(), g_gardes.end(), &g) == g_gardes.end()) g_gardes.push_back(&g);
    // What compiler emits goes into the program opened here, so its calls must stay between
    // bd_ouvrir and bd_fermer.
    bd_ouvrir(ctx(), &g.p);
    compiler();
    bd_fermer(ctx());
    return g.p;
}

}  // namespace pdico

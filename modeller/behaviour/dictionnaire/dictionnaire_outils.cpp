/*
** modeller/behaviour/dictionnaire/dictionnaire_outils.cpp  --  lookups, reads and writes the folder shares
**
** Interface (dictionnaire_int.h):  dz::A, dz::C, dz::vrai, dz::booleen_si_nul, dz::texte_ecrire,
**     dz::membres, dz::numero_cible, dz::cible_trouver, dz::une_fois, dz::alerte, dz::nom_programme, dz::mode_delphi, dz::mode_newera,
**     dz::page_du_message
*/
#include "modeller/behaviour/dictionnaire/dictionnaire_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/gui/dlg.h"

#include <algorithm>

namespace dz {

namespace {

// Addresses of the guards set by une_fois in the current run. oublier writes through them at the
// run's end, so each guard must still exist then; namespace-scope flags qualify, a local would
// not.
std::vector<bool*> g_gardes;
bd_programme* g_nom = nullptr;
uint32_t g_nom_generation = 0;

// Run-end handler that both une_fois and nom_programme register. A repeated call does no harm: the
// list is already empty and g_nom already null.
void oublier()
{
    for (bool* g : g_gardes) *g = false;
    g_gardes.clear();
    /* The run's end: its context still lives, so the program goes back to it
    ** rather than being dropped (a later run would lose it). */
    if (g_nom && g_nom_generation == comportement_generation() && !bd_prog_invalide(qor_ctx(), g_nom))
        bd_libere(qor_ctx(), g_nom);
    g_nom = nullptr;
}

uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

const meta_attr* A(const char* comp, const char* attr) { return shell::attr(comp, attr); }
const meta_comp* C(const char* comp) { return shell::comp(comp); }

bool vrai(bd_base* base, const ii* occ, const meta_attr* a)
{
    bool nul = false;
    uint32_t v = cpt::lire_entier(base, occ, a, &nul);
    return !nul && v != 0;
}

void booleen_si_nul(bd_base* base, const ii* occ, const meta_attr* a, bool oui)
{
    cpt::ecrire_si_nul(base, occ, a, oui ? 1 : 0);
}

void texte_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const std::string& t)
{
    shell::ecrire_texte(base, occ, a, t.c_str());
}

// Copying the members first lets callers write to them, or to the link, while looping over the
// result. A null occurrence or link gives an empty list.
std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* lien)
{
    std::vector<ii> r;
    if (ii_est_nul(occ) || !lien) return r;
    ii x{};
    ii_enum e;
    // The enumeration puts each member in x, so the loop below has to copy x before the next step
    // overwrites it.
    ii_enum_debut(base, &e, 0, occ, lien, &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

uint32_t numero_cible(bd_base* base, const ii* sgbd)
{
    if (ii_est_nul(sgbd)) return 0;
    return cpt::lire_entier(base, sgbd, A("sgbd", "id"));
}

// The output is marked null before any test, so after a false return the caller holds a null
// occurrence and not stale data.
bool cible_trouver(bd_base* base, const ii* projet, uint32_t numero, ii* sortie, bool creer)
{
    *sortie = ii{};
    sortie->flags = II_NUL;
    if (ii_est_nul(projet)) return false;
    const meta_attr* id = A("sgbd", "id");
    for (const ii& s : membres(base, projet, A("projet", "les_sgbd"))) {
        // The null flag keeps a target system without a number from matching a search for number
        // 0.
        bool nul = false;
        if (cpt::lire_entier(base, &s, id, &nul) == numero && !nul) {
            *sortie = s;
            return true;
        }
    }
    if (!creer) return false;
    /* The target host creates in the current database. */
    bd_base* avant = data_base_courante(base->ctx);
    if (avant != base) data_base_switch(base);
    cible_occ_creer(int32_t(numero), projet, sortie);
    if (avant && avant != base) data_base_switch(avant);
    // Success is read from the output, since the creation call's own result is not used.
    return !ii_est_nul(sortie);
}

// The first call with a guard returns true and later ones false, until oublier clears the guard;
// the next run's COMP_DEBUT then registers its triggers again.
bool une_fois(bool& fait)
{
    if (fait) return false;
    fait = true;
    g_gardes.push_back(&fait);
    comportement_oubli_ajouter(&oublier);
    return true;
}

int alerte(uint32_t chaine)
{
    std::string t = shell::chaine(chaine);
    if (t.size() > 240) t.resize(240);
    return dlg_alerte2(qor_ctx(), "", t.c_str(), ALERTE_ATTENTION, BOUTONS_OK, 1);
}

bd_programme* nom_programme()
{
    contexte_module* ctx = qor_ctx();
    // This test must precede bd_prog_invalide, which would otherwise receive a pointer from an
    // ended run.
    if (g_nom_generation != comportement_generation()) {
        /* A program of an ended run went with its repository context. */
        g_nom = nullptr;
        g_nom_generation = comportement_generation();
    }
    if (g_nom && !bd_prog_invalide(ctx, g_nom)) return g_nom;
    g_nom = nullptr;
    comportement_oubli_ajouter(&oublier);
    bd_ouvrir(ctx, &g_nom);
    bd_global(ctx, BD_OP_CONSULTER, bd_arg(0), op("nom"), bd_arg(1));
    bd_fermer(ctx);
    return g_nom;
}

bool mode_delphi() { return (mode_travail & MODE_DELPHI) != 0; }
bool mode_newera() { return (mode_travail & MODE_NEWERA) != 0; }

// Valid only where slot 1 holds a page: link messages carry a lien_message there, and the cast
// would misread it.
int32_t page_du_message(const intptr_t* message)
{
    const auto* page = reinterpret_cast<const meta_page*>(message[1]);
    return page ? int32_t(page->no_ressource) : 0;
}

}  // namespace dz

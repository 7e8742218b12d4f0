/*
** modeller/dictionary/sync/synchro_outils.cpp  --  what every file of the synchronisation reads
**
** Interface (synchro_int.h):  synchro::ctx, nom_est, ii_de, lien, lies, entier_lire, comp_de, comp_nom,
**                             majuscule, minuscule, titre_casse, filtre, comp_dez, mene_au_projet
** Calls:  repository/api, modeller/shell
*/
#include "modeller/dictionary/sync/synchro_int.h"

#include "modeller/shell/shell.h"
#include "platform/base/gui/attente.h"

#include <cctype>
#include <cstring>

namespace synchro {

contexte_module* ctx() { return qor_ctx(); }

// A null string equals nothing, not even another null.
bool nom_est(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

ii ii_de(db_objet o)
{
    ii r{};
    r.type = bd_type_ii();
    ii_poser(&r, o);
    return r;
}

// The output is set to a null identifier before anything else, so joins can be chained without
// testing each result, as classer_caract does. Returns 1 only when the join succeeds and leads to
// a non-null occurrence.
int lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie)
{
    *sortie = ii{};
    sortie->flags = II_NUL;
    if (!a || !occ || ii_est_nul(occ)) return 0;
    return bdut_join(base, occ, a, sortie) && !ii_est_nul(sortie) ? 1 : 0;
}

std::vector<ii> lies(bd_base* base, const ii* occ, const meta_attr* a)
{
    std::vector<ii> r;
    if (!a || !occ || ii_est_nul(occ)) return r;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, occ, a, &x);
    // The enumeration rewrites x at each step, so a copy goes into the vector; null members are
    // left out.
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

// Returns 0 for a null occurrence or attribute, which a caller cannot tell from a stored 0.
uint32_t entier_lire(bd_base* base, const ii* occ, const meta_attr* a)
{
    if (!a || !occ || ii_est_nul(occ)) return 0;
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    const uint32_t n = shell::entier_de(v);
    // Releases the value only after the integer has been taken from it.
    bd_mem_incr_decr(ctx(), &v, 0);
    return n;
}

const meta_comp* comp_de(bd_base* base, const ii* occ)
{
    if (!occ || ii_est_nul(occ)) return nullptr;
    /* The concept of the level the identifier names, as joins and rows know it. */
    return ii_to_pmcomp(base, occ->objet);
}

std::string comp_nom(const meta_comp* c) { return c && c->no_ressource ? liste(c->no_ressource, 0) : ""; }

std::string majuscule(std::string s)
{
    // Only the first character changes. The cast is needed because toupper is undefined for
    // negative char values.
    if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

std::string minuscule(std::string s)
{
    if (!s.empty()) s[0] = char(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

// Capitalises the letter after each space and leaves the others as they are: "date de fin" gives
// "Date De Fin", but "sous-type" gives "Sous-type".
std::string titre_casse(std::string s)
{
    bool debut = true;
    for (char& ch : s) {
        if (debut && std::isalpha(static_cast<unsigned char>(ch))) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        debut = ch == ' ';
    }
    return s;
}

// Does nothing when no progress window is open.
void progress_pas()
{
    if (progress_cmd(ctx(), PROGRESS_OUVERT)) progress_cmd(ctx(), PROGRESS_AVANCER, 1);
}

uint32_t filtre() { return bd_tool_filter(ctx()); }

bool comp_dez(const meta_comp* c) { return c && nom_est(c->outil, "DEZ") && (c->tool_filter & filtre()); }

bool mene_au_projet(const meta_attr* a)
{
    const meta_comp* projet = comp("projet");
    if (!a || !projet) return false;
    if (a->pmdir && a->pmdir->pmcomp_dest == projet) return true;
    // The link may also reach the project through a role, so each possible destination of that
    // role is tried.
    if (a->pmcoll_dir_role)
        for (const meta_dir* d : a->pmcoll_dir_role->ppmdir)
            if (d && d->pmcomp_dest == projet) return true;
    return false;
}

}  // namespace synchro

/*
** modeller/shell/depot_noms.cpp  --  names that no sibling has
**
** Interface (depot_aides.h):  nom_unique_generer, nom_unique_contexte_init, nom_unique_rendre
*/
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "repository/store/meta_lier.h"

#include <cstring>
#include <string>

namespace {

/* The longest text the attribute holds in this database, in bytes. */
size_t longueur_max(bd_base* base, const meta_attr* a)
{
    // A database without a link, or a link that reports 0, sets no limit of its own, so the
    // general maximum applies.
    uint32_t max = base->lien ? meta_lien_limite(base->lien, a->pmtype->define, (a->flags & 0x80) != 0).maximum : 0;
    return max ? max : BD_NOM_UNIQUE_MAX - 1;
}

// Cuts to at most n bytes without splitting a UTF-8 character: n moves back while the first byte
// left out is a continuation byte. "aé" is 3 bytes; cut at 2 it gives "a".
std::string couper(const std::string& t, size_t n)
{
    if (t.size() <= n) return t;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    return t.substr(0, n);
}

// The value holds a new text handle: libre below releases its own after the test, while ecrire
// leaves it to bdut_modifier.
bd_valeur valeur_texte(contexte_module* ctx, const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    hmem h = 0;
    str_to_ident(ctx, &h, t.c_str());
    std::memcpy(bd_val(&v), &h, sizeof h);
    return v;
}

}  // namespace

void nom_unique_generer(bd_base* base, const ii* proprietaire, const meta_comp* comp, uint32_t liste, bd_valeur* sortie)
{
    const meta_attr* nom = bd_pmattr_from_nom_tf(base->ctx, comp, "nom", bd_tool_filter(base->ctx));
    if (!nom) raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "no name", comp->nom);
    std::string texte = couper(shell::liste(liste, 0), 49);
    uint32_t compteur = 0;
    // A missing owner and an all-null one are treated alike: both owner and concept are then
    // passed as null.
    bool racine = !proprietaire || ii_est_nul(proprietaire);
    bdut_gen_nom_unique(base, racine ? nullptr : proprietaire, racine ? nullptr : comp, nom, texte.c_str(), 0, &compteur,
                        sortie);
    sortie->type = nom->pmtype;
}

int nom_unique_contexte_init(const meta_attr* a, const meta_comp* comp, const bd_valeur* proprietaire,
                             const char* extension, nom_unique_contexte* c)
{
    // Tested before anything is written, so a refused attribute leaves the caller's context as it
    // was.
    if (!a || !a->pmtype || a->pmtype->define != 9) return ERR_PRECONDITION;
    *c = nom_unique_contexte{};
    c->attribut = a;
    c->comp = comp;
    c->test = &nom_unique_test_defaut;
    if (proprietaire) c->proprietaire = *proprietaire;
    str_ncpy(qor_ctx(), c->extension, extension ? extension : "", sizeof c->extension);
    return 0;
}

int nom_unique_rendre(bd_base* base, nom_unique_contexte* c, const ii* occ, bd_valeur* nom)
{
    contexte_module* ctx = base->ctx;
    /* Read whole: a name may be longer than a value's display text. */
    std::string texte;
    hmem h = 0;
    if (!(nom->flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(nom), sizeof h);
    if (h) texte = static_cast<const char*>(mm_ptr(ctx, h));
    // The text has been copied, so the caller's value is released here, once, whichever return
    // follows.
    bd_mem_incr_decr(ctx, nom, 0);
    const meta_attr* a = c->attribut;
    size_t max = longueur_max(base, a);
    auto libre = [&](const std::string& t) {
        bd_valeur v = valeur_texte(ctx, a, t);
        int oui = c->test(base, occ, a, &v);
        bd_mem_incr_decr(ctx, &v, 0);
        return oui != 0;
    };
    auto ecrire = [&](const std::string& t) {
        bd_valeur v = valeur_texte(ctx, a, t);
        bdut_modifier(base, occ, a, &v);
        return 1;
    };
    std::string court = couper(texte, max);
    // A name that fits and is free is left unwritten and gives 0; one that had to be shortened is
    // written even when free, and gives 1.
    if (libre(court)) return court == texte ? 0 : ecrire(court);
    std::string ext = c->extension;
    // The extension's length is reserved before it is appended. With a limit of 10 and extension
    // "_c", "Customers1" becomes "Customer_c".
    std::string racine = couper(texte, max > ext.size() ? max - ext.size() : 0) + ext;
    for (uint32_t n = 1;; ++n) {
        std::string chiffres = std::to_string(n);
        // The number takes its room from the end of the root, extension included: "Customer_c"
        // gives "Customer_1" for 1 and "Customer10" for 10, both still 10 bytes.
        std::string essai = couper(racine, max > chiffres.size() ? max - chiffres.size() : 0) + chiffres;
        if (libre(essai)) return ecrire(essai);
    }
}

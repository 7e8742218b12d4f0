/*
** addins/pbuilder/a2_outils.cpp  --  value records as texts and numbers, bounded copies, program runs
*/
#include "addins/pbuilder/a2_int.h"

#include "addins/common/depot_lire.h"

#include <cctype>

// Turns the value records of a query run into texts and numbers of their own, and bounds texts for
// fixed fields. a2_normalise goes through a2_copier and a local buffer because nom_normaliser
// rewrites its argument in place; a2_premier stops at the first result.
bool a2_nul(const bd_valeur& v) { return depot_valeur_nulle(v); }

std::string a2_texte(const bd_valeur& v, size_t n)
{
    std::string t = depot_valeur_texte(g_pb.ctx, v);
    if (t.size() > n) t.resize(n);
    return t;
}

int32_t a2_entier(const bd_valeur& v) { return int32_t(depot_valeur_entier(v)); }

void a2_copier(char* champ, size_t taille, const std::string& texte)
{
    // With a size of 0, `taille - 1` would wrap round and leave the copy unbounded.
    if (!taille) return;
    size_t n = std::min(texte.size(), taille - 1);
    std::memcpy(champ, texte.data(), n);
    champ[n] = 0;
}

std::string a2_normalise(const std::string& texte)
{
    char tampon[256] = "";
    // A longer text would be cut by the 256-byte buffer, so it comes back whole but not
    // normalised.
    if (texte.size() > 255) return texte;
    a2_copier(tampon, texte);
    nom_normaliser(tampon);
    return tampon;
}

std::string a2_minuscules(std::string texte)
{
    for (char& c : texte) c = char(std::tolower(static_cast<unsigned char>(c)));
    return texte;
}

std::string a2_majuscules(std::string texte)
{
    for (char& c : texte) c = char(std::toupper(static_cast<unsigned char>(c)));
    return texte;
}

int a2_premier(bd_programme* prog, std::initializer_list<void*> args)
{
    return bd_exec_indirect_et_lire(g_pb.base, prog, args.begin()) ? 1 : 0;
}

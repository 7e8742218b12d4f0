/*
** modeller/modelfile/outils.cpp  --  texts, lookups, messages and the password bounds the folder shares
**
** Interface (modelfile_int.h):  mf::ctx, mf::alerte, mf::question,
**                               mf::empreinte_acceptable
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/shell.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/mm.h"

#include <cstdio>
#include <cstring>

namespace {

/* The work factors a stored password hash may ask for.  Ours use 600,000;
** below the floor a hash is too cheap to guess against, above the ceiling
** one check would hold the program for minutes. */
constexpr uint32_t ITERATIONS_MIN = 100000;
constexpr uint32_t ITERATIONS_MAX = 2000000;
constexpr char PREFIXE_EMPREINTE[] = "$qor-pbkdf2-sha256$";
constexpr uint32_t TAG_MDP = tag4("YPWD");

}  // namespace

namespace mf {

contexte_module* ctx() { return qor_ctx(); }

int alerte(const std::string& texte, int icone, int boutons, int defaut, const std::string& titre)
{
    if (gui_sans_ecran()) std::fprintf(stderr, "qor: %s\n", texte.c_str());
    return dlg_alerte2(ctx(), titre.c_str(), texte.c_str(), icone, boutons, defaut);
}

bool question(const std::string& texte)
{
    curseur_h curseur = 0;
    curseur_get(ctx(), &curseur);
    int r = alerte(texte, ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI);
    curseur_set(ctx(), curseur);
    return r == REP_OUI;
}

bool empreinte_acceptable(const char* octets, size_t n)
{
    size_t lp = sizeof PREFIXE_EMPREINTE - 1;
    if (!octets || n <= lp || std::memcmp(octets, PREFIXE_EMPREINTE, lp) != 0) return false;
    if (std::memchr(octets, 0, n)) return false;
    uint64_t iterations = 0;
    size_t i = lp, chiffres = 0;
    for (; i < n && octets[i] >= '0' && octets[i] <= '9' && chiffres < 10; ++i, ++chiffres)
        iterations = iterations * 10 + uint64_t(octets[i] - '0');
    if (!chiffres || i >= n || octets[i] != '$') return false;
    if (iterations < ITERATIONS_MIN || iterations > ITERATIONS_MAX) return false;
    /* The salt and the hash themselves: the repository knows their form. */
    hmem h = mm_alloc(ctx(), TAG_MDP, n + 1, 1);
    std::memcpy(mm_ptr(ctx(), h), octets, n);
    int ok = code_est_empreinte(ctx(), h);
    mm_decr_refc(ctx(), h);
    return ok != 0;
}

}  // namespace mf

/*
** What the report tests share: an RTF writer on a memory stream whose bytes
** a test reads, and fonts made in one line.
*/
#pragma once

#include "tests/modeller/shell/qor_test.h"

#include "modeller/reports/rtf.h"
#include "modeller/shell/shell.h"
#include "platform/base/es.h"
#include "platform/base/gui/port.h"

#include <cstring>
#include <string>

namespace rt {

inline contexte_module* ctx() { return qor_ctx(); }

inline fonte police(const char* nom, int32_t taille, uint32_t style = 0)
{
    fonte f;
    std::strncpy(f.nom, nom, sizeof f.nom - 1);
    f.taille = taille;
    f.style = style;
    return f;
}

/* A writer on a memory stream; `texte()` is what it wrote so far. */
struct ecrivain {
    es_flux flux{};
    rtf_ecrivain e{};
    explicit ecrivain(int32_t gauche = 2000, int32_t bas = 1000, int32_t droite = 2000, int32_t haut = 3000)
    {
        EXPECT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr), 0);
        const int32_t marges[4] = {gauche, bas, droite, haut};
        rtf_ecrivain_init(&e, ctx(), &flux, marges);
    }
    ~ecrivain() { es_abandonner(ctx(), &flux); }
    std::string texte() const { return es_get_texte(&flux); }
    /* What `f` writes, alone. */
    template <class F>
    std::string apres(F f)
    {
        size_t avant = texte().size();
        f();
        return texte().substr(avant);
    }
};

}  // namespace rt

/* The repository library shows its progress texts by RT_STRING id of the main
** program: each id it uses must be in the program's resources with its text,
** or the progress window opens blank. */
#include "platform/base/edc.h"
#include "platform/base/res.h"
#include "repository/api/bd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

TEST(TextesProgression, ChaqueTexteDuDepotExiste)
{
    const struct { uint32_t id; const char* texte; } cas[] = {
        {BD_TXT_INITIALISER, "Initializing"},
        {BD_TXT_REFRESH, "Refresh"},
        {BD_TXT_UPDATE, "Update"},
        {BD_TXT_CONNEXION, "Connecting to Repository"},
        {BD_TXT_DECONNEXION, "Closing the connection"},
        {BD_TXT_CHUNK_OUVRIR, "Opening a project/model"},
        {BD_TXT_CHUNK_FERMER, "Closing a project/model"},
        {BD_TXT_CHUNK_VERROUILLER, "Locking a project/model"},
        {BD_TXT_CHUNK_DEVERROUILLER, "Unlocking a project/model"},
    };
    for (const auto& c : cas) {
        const res_entree* e = res_trouver(ctx(), nullptr, RES_STRING, c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(std::string(static_cast<const char*>(e->octets)), c.texte) << c.id;
    }
}

}  // namespace

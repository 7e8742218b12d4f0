/* Who uses which chunk, as the browser reads it from the shared repository's
** control tables: two sessions of one repository on the private PostgreSQL
** (skipped without it), each use of a chunk one row with its connection's
** user name and lock, a temporary use left out. */
#include "../sql/multiuser/xvq_test.h"

#include "repository/api/bdvq_int.h"

#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <tuple>

namespace {

struct Usages : Multi {};

TEST_F(Usages, EachUseOfAChunkIsARowWithItsUserAndLock)
{
    xvq_contexte* a = session();
    xvq_contexte* b = session();
    ASSERT_TRUE(a && b);
    db_xvq_chunk_utiliser(a, 50);
    db_xvq_chunk_utiliser(a, 51);
    db_xvq_chunk_utiliser(b, 50);
    ASSERT_EQ(db_xvq_chunk_verrouiller(a, 50, 1), uid(a));
    db_xvq_chkused_ajouter(b, 52, 1);   /* reached through a link only */

    hmem v = 0;
    vec_allouer(ctx(), &v, 0, sizeof(bd_chunk_usage), 8, 0);
    bdvq_usages_lire(ctx(), b, v);
    using ligne = std::tuple<uint32_t, uint32_t, std::string, uint32_t>;
    std::vector<ligne> lignes;
    for (uint32_t i = 0, n = vec_get_nb(ctx(), v); i < n; ++i) {
        auto* u = static_cast<bd_chunk_usage*>(vec_get_ptr(ctx(), v, i));
        EXPECT_EQ(u->objet, 0u) << "no chunk of this test is an occurrence";
        lignes.emplace_back(u->cle_chunk, u->cle_connexion,
                            u->utilisateur ? static_cast<const char*>(mm_ptr(ctx(), u->utilisateur)) : "", u->verrouille);
    }
    bd_free_vec_chunk_used(ctx(), v);
    std::sort(lignes.begin(), lignes.end());
    std::vector<ligne> attendues{{50, uid(a), pg.utilisateur, 1}, {50, uid(b), pg.utilisateur, 0},
                                 {51, uid(a), pg.utilisateur, 0}};
    std::sort(attendues.begin(), attendues.end());
    EXPECT_EQ(lignes, attendues);
}

} // namespace

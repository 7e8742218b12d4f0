/*
** The index number added to a table-box presentation that lacks it: the
** index zone gets its sub-zone, its second access opens the index number's
** command, and a presentation that has it is left alone.
*/
#include "tests/modeller/screens/ecran_test.h"

#include "modeller/modelfile/upgrade/upgrade.h"

#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace et;

}  // namespace

// Builds the smallest index zone by hand, one contenu, one zone and one access with no sous_zone,
// then migrates it twice. The return values, 1 and then 0, show that the second pass finds nothing
// left to do.
TEST(IndexNumeros, TheIndexZoneGetsItsNumberOnce)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii contenu{}, zone{}, acces{};
        bd_log_debut_nommer(base(), "zone");
        bdut_add(base(), &contenu, comp("contenu"));
        lier(contenu, attr("contenu", "le_repres_velq"), m.schema);
        ecrire_texte(contenu, attr("contenu", "nom"), "P");
        bdut_add(base(), &zone, comp("zone"));
        lier(zone, attr("zone", "le_repres_velq"), m.schema);
        lier(zone, attr("zone", "le_contenu"), contenu);
        // Zone sequence 3 with access sequence 2 is the case under test. Commande starts at 1, so
        // reading "6" later shows that the migration rewrote it.
        poser(zone, "zone", "sequence", 3);
        bdut_add(base(), &acces, comp("acces_zone"));
        lier(acces, attr("acces_zone", "le_repres_velq"), m.schema);
        lier(acces, attr("acces_zone", "le_zone"), zone);
        poser(acces, "acces_zone", "sequence", 2);
        poser(acces, "acces_zone", "commande", 1);
        bd_log_fin2(base(), 0);

        // Enumerates the sub-zones afresh on each call, so one lambda gives the state before and
        // after the migration. A zone with no sub-zones gives false.
        auto numero = [&] {
            for (const ii& s : ii_membres(base(), &zone, attr("zone", "les_sous_zone")))
                if (lire_texte(s, attr("sous_zone", "sequence")) == "0") return true;
            return false;
        };
        EXPECT_FALSE(numero());
        bd_log_debut_nommer(base(), "upgrade");
        EXPECT_EQ(index_numeros_migrer(base(), &m.schema), 1u);
        bd_log_fin2(base(), 0);
        EXPECT_TRUE(numero());
        EXPECT_EQ(lire_texte(acces, attr("acces_zone", "commande")), "6");

        bd_log_debut_nommer(base(), "again");
        EXPECT_EQ(index_numeros_migrer(base(), &m.schema), 0u) << "a zone with its number is left alone";
        bd_log_fin2(base(), 0);
    });
    // The expectations inside the lambda count only if it ran, so that is checked too.
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

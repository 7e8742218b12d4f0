#pragma once
/*
** What the master-file page tests share: a join relationship on a connector's direction.
*/
#include "tests/modeller/screens/ecran_test.h"

namespace pmq_essai {

/* Two tables joined by a connector, and a join relationship on its direction "is placed by"
** (from ORDERS to CUSTOMER); made in a transaction of its own. */
inline ii jointure_creer(const et::modele& m)
{
    using namespace et;
    ii jointure{};
    const ii client = table(m, "CUSTOMER"), commande = table(m, "ORDERS");
    transaction([&] {
        ii connecteur{}, fille{}, mere{};
        bdut_add(base(), &connecteur, comp("connecteur"));
        lier(connecteur, attr("connecteur", "le_repres_velq"), m.schema);
        ecrire_texte(connecteur, attr("connecteur", "nom"), "places");
        for (ii* d : {&fille, &mere}) {
            const bool est_fille = d == &fille;
            bdut_add(base(), d, comp("direction"));
            lier(*d, attr("direction", "le_repres_velq"), m.schema);
            lier(*d, attr("direction", "le_connecteur"), connecteur);
            lier(*d, attr("direction", "le_table"), est_fille ? commande : client);
            lier(*d, attr("direction", "le_table_etran"), est_fille ? client : commande);
            entier_poser(*d, attr("direction", "est_enfant"), est_fille ? 1 : 0);
            ecrire_texte(*d, attr("direction", "nom"), est_fille ? "is placed by" : "places");
        }
        lier(fille, attr("direction", "le_direction_src"), mere);
        lier(mere, attr("direction", "le_direction_src"), fille);
        bdut_add(base(), &jointure, comp("pmq_dir_ext"));
        lier(jointure, attr("pmq_dir_ext", "le_repres_velq"), m.schema);
        lier(jointure, attr("pmq_dir_ext", "le_direction"), fille);
    });
    return jointure;
}

}  // namespace pmq_essai

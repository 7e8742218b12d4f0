/*
** Lookup windows of braced calls: before the forms are written, the window
** of a braced call registers, in field order, the lookup window that each
** of its shown fields names, when its module has a window of that name.
*/
#include "tests/addins/pbuilder/d_essai.h"

namespace {

using namespace d_essai;

TEST(DRecherches, BracedWindowRegistersTheLookupsOfItsFields)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        int32_t client = t.table("client");
        int32_t id = t.colonne(client, "id", "INTEGER", 4, 1, true);
        int32_t city = t.colonne(client, "city", "CHAR", 20, 2);
        int32_t state = t.colonne(client, "state", "CHAR", 2, 2);
        int32_t ventes = t.module("ven", m.schema), autre = t.module("aut", m.schema);
        int32_t appel = t.action(ventes, "clients", "Clients", 4);
        int32_t w = t.fenetre(ventes, appel, client, 4, "clients");
        t.fenetre(ventes, t.action(ventes, "lup_city", "Cities", 5), client, 5, "lup_city");
        t.fenetre(ventes, t.action(ventes, "lup_state", "States", 5), client, 5, "lup_state");
        t.fenetre(autre, t.action(autre, "lup_other", "Elsewhere", 5), client, 5, "lup_other");
        auto champ = [&](int32_t colonne, const char* recherche, int32_t cache = 0) {
            int32_t c = t.champ(w, colonne, "F", 10, 2, [&](gen_champ_ligne& l) {
                l.regle_lookup = 1;
                l.cache = cache;
            });
            t.regle(c, 3, recherche);
            return c;
        };
        champ(id, "lup_city", 1);          /* a key field the run added: never looked at */
        int32_t c_city = champ(city, "lup_city  ");
        champ(city, "nowhere");
        champ(state, "lup_other");         /* a window of another module does not count */
        int32_t c_state = champ(state, "lup_state");
        PB(fenetre_appel_generer)(1, 0, ventes, appel);
        std::vector<std::pair<int32_t, int32_t>> liens;
        for (const gen_lien_ligne& l : pb_essai::lignes<gen_lien_ligne>(PB(gen_lien)))
            liens.emplace_back(l.champ, l.action_recherche);
        EXPECT_EQ(liens, (std::vector<std::pair<int32_t, int32_t>>{{c_city, 1}, {c_state, 2}}));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

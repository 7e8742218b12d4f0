/*
** A project that leaves the database on its own takes the diagram windows
** of its models with it, and only those; the application descriptor's
** target hook fills a {schema, target} record with the schema's target family.
*/
#include "dico_test.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/appli.h"

#include "platform/base/mm.h"

namespace {

using namespace dt;

uint32_t fenetres_du_projet(const ii& projet)
{
    std::vector<fen_repres*> tous(fen_repres_enumerer(nullptr, 0));
    tous.resize(fen_repres_enumerer(tous.data(), uint32_t(tous.size())));
    uint32_t n = 0;
    for (fen_repres* f : tous)
        if (f && f->projet.objet == projet.objet && f->fenetre) ++n;
    return n;
}

/* A shown diagram of the model's schema: its window opens. */
void montrer(const modele& m)
{
    transaction([&] {
        ii dg = ajouter("diagramme");
        lier(dg, "diagramme", "le_repres_velq", m.schema);
        entier(dg, "diagramme", "est_montre", 1);
    });
}

}  // namespace

TEST(ProjetTrap, AProjectThatLeavesClosesTheWindowsOfItsModelsOnly)
{
    qor_run r = qor_lancer({}, [] {
        modele a = nouveau(), b = nouveau();
        for (const modele* m : {&a, &b}) montrer(*m);
        ASSERT_GE(fenetres_du_projet(a.projet), 1u);
        ASSERT_GE(fenetres_du_projet(b.projet), 1u);
        /* The project alone is made temporary: its models announce nothing. */
        bd_change_chunk_type(base(), &a.projet, 0, 1);
        EXPECT_EQ(fenetres_du_projet(a.projet), 0u);
        EXPECT_GE(fenetres_du_projet(b.projet), 1u);
        bd_change_chunk_type(base(), &a.projet, 1, 1);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(ProjetTrap, TheDescriptorsTargetHookNotesTheSchemasTargetFamily)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ASSERT_NE(appli()->cible_racine, nullptr);
        hmem h = mm_alloc(ctx(), 0, sizeof(cible_racine_enreg), 1);
        auto* e = static_cast<cible_racine_enreg*>(mm_lock(ctx(), h));
        e->schema = m.schema;
        e->cible = -1;
        mm_unlock(ctx(), h);
        EXPECT_EQ(appli()->cible_racine(h), 1);
        int32_t attendu = 0;
        schema_cible_get(base(), &m.schema, &attendu, 1);
        e = static_cast<cible_racine_enreg*>(mm_lock(ctx(), h));
        EXPECT_EQ(e->cible, attendu);
        mm_unlock(ctx(), h);
        mm_decr_refc(ctx(), h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

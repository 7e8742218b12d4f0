/*
** The report's contents built from the meta-model: a concept per concept
** the tool filter shows, descriptors by attribute kind, the schema's
** user-defined fields, the Default Parameters state and the scopes.
*/
#include "tests/modeller/modelfile/modelfile_test.h"

#include "modeller/reports/rapport.h"

#include <algorithm>
#include <cstring>

using namespace essai;

namespace {

// Finds a concept by its name. A miss is recorded as a failure and the first concept is returned,
// so that a negative result never becomes a huge index. The reference points into the record's own
// list, so look it up again after a call that reorders the concepts.
const rapport_concept& entree(const rapport_params* p, const char* nom)
{
    int32_t i = rapport_concept_trouver(p, mf::comp(nom));
    EXPECT_GE(i, 0) << nom;
    return p->concepts[size_t(std::max(i, 0))];
}

// Finds the descriptor of a concept's own attribute, or null. Entries without an attribute, or
// reached through a link, are passed over, as a linked concept may have an attribute of the same
// name.
const rapport_descripteur* descripteur(const rapport_concept& rc, const char* nom)
{
    for (const rapport_descripteur& d : rc.descripteurs)
        if (d.attr && !d.lien && std::strcmp(d.attr->nom, nom) == 0) return &d;
    return nullptr;
}

}  // namespace

TEST(RapportConcepts, DescriptorsFollowTheAttributesKinds)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        {
            // The field has to exist before the record is created, as the record builds its
            // contents from the model at that moment.
            bd_log_garde t(m.base, "field");
            bd_valeur nom{};
            nom.type = attr("caracter_cplt", "nom")->pmtype;
            // The text is converted to the type of the attribute that will hold it, taken from the
            // meta-model and not fixed here.
            from_str(m.base->ctx, bd_val(&nom), nom.type, "Price");
            ii def{};
            bd_cu_find_from_nom(m.base, &m.projet, mf::comp("table"), &nom, &def, 1);
            bd_mem_incr_decr(m.base->ctx, &nom, 0);
            t.fin();
        }
        rapport_params* p = rapport_params_creer(m.base, &m.schema, RAPPORT_POUCES);
        const rapport_concept& table = entree(p, "table");
        const rapport_concept& colonne = entree(p, "colonne");
        ASSERT_NE(descripteur(table, "nom"), nullptr);
        EXPECT_EQ(descripteur(table, "nom")->genre, RDESC_SIMPLE);
        EXPECT_EQ(descripteur(table, "cle"), nullptr) << "keys say nothing to a reader";
        EXPECT_EQ(descripteur(table, "le_repres_velq"), nullptr) << "nor the owner link";
        const rapport_descripteur* le_table = descripteur(colonne, "le_table");
        // Fatal, since the pointer is read on the next line.
        ASSERT_NE(le_table, nullptr);
        EXPECT_EQ(le_table->genre, RDESC_LIEN);
        ASSERT_FALSE(le_table->sous_colonnes.empty());
        EXPECT_STREQ(le_table->sous_colonnes[0].attr->nom, "nom") << "the table's key, without its schema";
        /* Defaults: nothing printed, every concept on its own pages, in label order. */
        for (size_t i = 0; i < p->concepts.size(); ++i) {
            EXPECT_FALSE(p->concepts[i].options & RC_IMPRIME);
            EXPECT_TRUE(p->concepts[i].options & RC_NOUVELLE_PAGE);
            // Positions count from 1 while the list counts from 0.
            EXPECT_EQ(p->concepts[i].position, uint32_t(i + 1));
            // Comparing each label with the one before it is enough to prove the whole order;
            // equal labels are allowed.
            if (i) EXPECT_LE(std::strcmp(p->concepts[i - 1].libelle, p->concepts[i].libelle), 0);
        }
        ASSERT_FALSE(table.descripteurs.empty());
        const rapport_descripteur& dernier = table.descripteurs.back();
        EXPECT_EQ(dernier.genre, RDESC_CHAMP_UTILISATEUR) << "user-defined fields come last";
        // A user-defined field is recognised by the descriptor's own name, not by a meta-model
        // attribute.
        EXPECT_EQ(dernier.nom, "Price");
        EXPECT_TRUE(dernier.fonte_libelle.style & FONTE_GRAS);
        EXPECT_EQ(dernier.position, uint32_t(table.descripteurs.size()));
        rapport_params_detruire(p);
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(RapportConcepts, ScopesOfferOnlyWhatTheyCanTake)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(2, 1);
        rapport_params* p = rapport_params_creer(m.base, &m.schema, RAPPORT_POUCES);
    EXPECT_GT(p->nb_disponibles[0], 0u);
        EXPECT_GT(p->nb_disponibles[1], 0u) << "tables are drawn";
        // Index 0 is the scope of the whole model and 1 the graphic one, which can offer only
        // concepts that are drawn.
        EXPECT_LT(p->nb_disponibles[1], p->nb_disponibles[0]);
        // One bit for each scope: the value 2 is bit 1, the graphic scope.
        EXPECT_TRUE(entree(p, "table").masque_portees & 2u);
        /* Entering the graphic scope puts its concepts first; the others keep their options. */
        rapport_portees_appeler(p, 1, RPORTEE_ENTRER);
        // The available concepts fill the first places without a gap, so the flag must be set
        // exactly for the indices below the count.
        for (size_t i = 0; i < p->concepts.size(); ++i)
            EXPECT_EQ(bool(p->concepts[i].options & RC_DISPONIBLE), i < p->nb_disponibles[1]) << i;
        /* In that scope a table no diagram shows is not reported, printed or not. */
        int32_t i = rapport_concept_trouver(p, mf::comp("table"));
        // Marked for printing so that the empty result below comes from the lack of a diagram and
        // not from the option.
        p->concepts[size_t(i)].options |= RC_IMPRIME;
        rapport_portees_appeler(p, 1, RPORTEE_COLLECTER);
        EXPECT_TRUE(p->concepts[size_t(i)].occurrences.empty());
        rapport_portees_appeler(p, 0, RPORTEE_ENTRER);
        rapport_portees_appeler(p, 0, RPORTEE_COLLECTER);
        // Looked up again because entering a scope reorders the concepts, which makes the index
        // found above stale. Both tables of the model are collected here.
        EXPECT_EQ(p->concepts[size_t(rapport_concept_trouver(p, mf::comp("table")))].occurrences.size(), 2u);
        // The collected occurrences are released for all scopes before the record itself goes.
        rapport_portees_toutes(p, RPORTEE_LIBERER);
        rapport_params_detruire(p);
    });
    ASSERT_TRUE(r.corps_execute);
}

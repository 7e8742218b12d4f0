/*
** The relational screens' set-up: the parent-schema field's meta flags, the
** schema tree's rows, and the consistency triggers (a screen may not change
** a combination's category once it stands for a foreign key, a choice or a
** copy; the tools may, as the key tools' own tests show).
*/
#include "tests/modeller/behaviour/relationnel/rel_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/behaviour/relationnel/comportement_relationnel.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace rel_essai;

// Makes one schema under `parent`, in the same project, and commits it in a transaction of its
// own, so the caller can hand the result on as the parent of the next level.
ii sous_schema(const modele& m, const ii& parent, const char* nom)
{
    ii s{};
    bd_log_debut_nommer(base(), "test");
    bdut_add(base(), &s, comp("repres_velq"));
    lier(s, attr("repres_velq", "le_projet"), m.projet);
    lier(s, attr("repres_velq", "le_repres_velq_su"), parent);
    ecrire_texte(s, attr("repres_velq", "nom"), nom);
    bd_log_fin2(base(), 0);
    return s;
}

}  // namespace

TEST(EcransModeleur, ParentSchemaFieldFlags)
{
    qor_run r = qor_lancer({}, [] {
        const meta_attr* parent = attr("repres_velq", "le_repres_velq_su");
        EXPECT_TRUE(parent->flags & 0x8);
        for (const meta_element* e : parent->ppmelement) EXPECT_FALSE(e->flags & 0x20);
    });
    // Shows that the lambda ran at all; without this, a run that never reached its expectations
    // could look like a success.
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcransModeleur, SchemaTreeIsBreadthFirstFromTheGivenSchema)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii a = sous_schema(m, m.schema, "A");
        ii a1 = sous_schema(m, a, "A1");
        ii b = sous_schema(m, m.schema, "B");
        // The tree holds the root, A and B below it, and A1 below A. A1 is made before B, so
        // neither creation order nor a depth-first walk through A first would put it last.
        std::vector<ii> arbre = schemas_arbre(base(), &m.schema);
        ASSERT_EQ(arbre.size(), 4u);
        EXPECT_EQ(arbre[0].objet, m.schema.objet);
        EXPECT_EQ(arbre[3].objet, a1.objet) << "the grandchild after both children";
        // The order of the two siblings is left open; what counts is that both come before the
        // grandchild.
        EXPECT_TRUE((arbre[1].objet == a.objet && arbre[2].objet == b.objet) ||
                    (arbre[1].objet == b.objet && arbre[2].objet == a.objet));
        std::vector<ii> sous = schemas_arbre(base(), &a);
        ASSERT_EQ(sous.size(), 2u) << "a given schema's sub-tree, not the whole tree of its root";
        EXPECT_EQ(sous[1].objet, a1.objet);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcransModeleur, CategoryOfForeignChoiceOrCopyCombinationsIsLocked)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        struct cas {
            uint32_t avant, apres;
            bool refuse;
        };
        // The value held before decides: 0 and 3 may change into each other, while 1, 4 and 6 are
        // refused whether the new value is 3 or 0.
        const cas tableau[] = {{0, 3, false}, {3, 0, false}, {1, 3, true}, {4, 3, true}, {6, 0, true}};
        for (const cas& k : tableau) {
            ii comb{};
            bd_log_debut_nommer(base(), "test");
            bdut_add(base(), &comb, comp("combinaison"));
            lier(comb, attr("combinaison", "le_table"), t);
            lier(comb, attr("combinaison", "le_repres_velq"), m.schema);
            // The starting category is written in the transaction that creates the combination,
            // and that commit must succeed even for 1, 4 and 6: the lock concerns a later change,
            // not the first value.
            poser(comb, "combinaison", "categorie", k.avant);
            bd_log_fin2(base(), 0);

            bd_log_debut_nommer(base(), "test");
            poser(comb, "combinaison", "categorie", k.apres);
            int32_t code = 0;
            std::string court;
            // Raised around the commit alone and lowered on both ways out, because this global
            // would otherwise still be set when the next case builds its combination.
            operation_en_cours = 1;
            try {
                bd_log_fin2(base(), 0);
                operation_en_cours = 0;
            } catch (const erreur_qor& e) {
                operation_en_cours = 0;
                code = e.code;
                // The error log is read while the refused transaction is still open. If it has no
                // entry, `court` stays empty and the message comparison further down fails.
                if (hmem log = bd_log_erreurs(base(), 0); log && vec_get_nb(ctx(), log)) {
                    const auto* entree = static_cast<const bd_erreur*>(vec_get_ptr(ctx(), log, 0));
                    EXPECT_EQ(entree->code, 21022);
                    court = ecran_erreur_message(entree);
                }
                // Ends the refused transaction and undoes its write, so 1 -> 3 must read back as 1
                // below, and the next case can open a transaction of its own.
                bd_log_rollback(base());
            }
            EXPECT_EQ(code != 0, k.refuse) << k.avant << " -> " << k.apres;
            bool nul = false;
            EXPECT_EQ(cpt::lire_entier(base(), &comb, attr("combinaison", "categorie"), &nul), k.refuse ? k.avant : k.apres);
            if (k.refuse) {
                EXPECT_EQ(court, "The category of a foreign/choice/copy combination may not be modified.");
            }
        }
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

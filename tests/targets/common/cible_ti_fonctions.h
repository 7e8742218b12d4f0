/*
** What the template-function tests of qor_ter and qor_inf share: the run
** of the generated check names, their letters in base 26, the counter and
** the name a synchronisation keeps.
*/
#pragma once

#include "tests/targets/common/cible_ti_essai.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"

namespace cible_ti_essai {

/* On a model of target `id`: `nom_fonction` is the library's check-name function, `compteur` its counter. */
inline void noms_de_checks(int32_t id, const char* nom_fonction, int32_t* (*compteur)(cible_descripteur*))
{
    essai::modele m = essai::modele_creer(id);
    domaine(m, "QTE_DOM", "INTEGER", "1", "9");
    ii t = m.table("T");
    ii qte = m.colonne(t, "QTE", "QTE_DOM");
    ii autre = m.colonne(t, "AUTRE", "INTEGER");
    cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
    ASSERT_NE(d, nullptr);
    auto nom = fonction(d, nom_fonction);
    EXPECT_EQ(appeler(nom, d, m.b, qte), "VQAAAAQTE_DOM");
    EXPECT_EQ(appeler(nom, d, m.b, qte), "VQAAABQTE_DOM");
    /* The letters of the counter's next number, the most significant first. */
    struct cas {
        int32_t avant;
        const char* attendu;
    } CAS[] = {{26, "VQAABBINTEGER"}, {26 * 26 * 26 * 26 - 2, "VQZZZZINTEGER"}, {26 * 26 * 26 * 26 - 1, "VQAAAAINTEGER"},
               {25, "VQAABAINTEGER"}};
    for (const cas& c : CAS) {
        *compteur(d) = c.avant;
        EXPECT_EQ(appeler(nom, d, m.b, autre), c.attendu) << c.avant;
    }

    /* In a synchronisation, a modified column whose check the database names keeps that name. */
    d->phys_db = m.b;
    d->phys_project_ii = m.projet;
    m.transaction("check names", [&] {
        rev_udf_check_trouver(d);
        rev_udf_check_nom(d, qte, "VQAAQZQTE_DOM");
    });
    d->options &= ~uint32_t(CIBLE_OPT_ASSISTANT);
    cible_delta e{qte.objet, qte.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, 0x1, 0, 0};
    d->delta_current = &e;
    EXPECT_EQ(appeler(nom, d, m.b, qte), "VQAAQZQTE_DOM");
    EXPECT_EQ(*compteur(d), 26) << "a kept name takes no number";
    e.base = autre.objet;
    EXPECT_EQ(appeler(nom, d, m.b, qte), "VQAABBQTE_DOM") << "a column without a kept name gets a new one";
    d->options |= CIBLE_OPT_ASSISTANT;
    e.base = qte.objet;
    EXPECT_EQ(appeler(nom, d, m.b, qte), "VQAABCQTE_DOM") << "the host's option 0x1 asks for new names";
    d->delta_current = nullptr;
    fermer(d);
}

}  // namespace cible_ti_essai

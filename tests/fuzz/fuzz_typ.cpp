/*
** libFuzzer target: target-system definition files (".typ").  Any bytes
** must parse or be refused with a format code, never crash nor leak; every
** list a parsed file gives is built and freed.  Numbers resolve through
** fake resolvers, so no meta-model is needed.
*/
#include "modeller/targethost/typ.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstddef>
#include <cstdint>

namespace {

meta_attr a_nom{}, a_autre{};
meta_comp c_table{};

const meta_attr* resoudre_attr(contexte_module*, int32_t n) { return n == 504 ? &a_nom : n == 505 ? &a_autre : nullptr; }
const meta_comp* resoudre_comp(contexte_module*, int32_t n) { return n == 22500 ? &c_table : nullptr; }
int identifiant(const meta_attr* a) { return a == &a_nom; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = edc_init(0, nullptr);
    a_nom.nom = "nom";
    a_autre.nom = "nom_code";
    size_t avant = mm_nb_blocs();
    {
        typ_etat t;
        typ_etat_init_resolveurs(&t, ctx, resoudre_attr, resoudre_comp, identifiant);
        try {
            erreur_cadre cadre(ctx);
            typ_texte_poser(&t, reinterpret_cast<const char*>(donnees), taille);
            typ_analyser(&t, 0);
            for (int genre = 1; genre <= 5; ++genre) {
                hmem liste = 0;
                try {
                    erreur_cadre c2(ctx);
                    if (typ_liste_lire(&t, genre, &liste)) {
                        verifier(liste != 0);
                        typ_liste_liberer(ctx, liste, genre);
                    }
                } catch (const erreur_qor& e) {
                    verifier(e.code >= TYP_ERR_FORMAT && e.code <= TYP_ERR_FERMER);
                }
            }
        } catch (const erreur_qor& e) {
            verifier(e.code >= TYP_ERR_FORMAT && e.code <= TYP_ERR_FERMER);
        }
        typ_etat_liberer(&t);
    }
    verifier(mm_nb_blocs() == avant);
    return 0;
}

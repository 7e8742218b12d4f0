/*
** libFuzzer target: abbreviation dictionaries.  Any bytes must be read into
** entries or refused, never crash nor leave a block; entries hold
** zero-ended, lower-case words within their fields, are found again by
** their word once sorted, and a refusal keeps no entry only when it is
** not a complete read.  Reading stops where the stream ends, whatever it
** raises being a coded error.
*/
#include "modeller/tools/names/noms_codes_int.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = edc_init(0, nullptr);
    size_t avant = mm_nb_blocs();
    {
        es_flux flux{};
        es_ouvrir_memoire(ctx, &flux, donnees, taille);
        std::vector<abrev_ligne> lignes;
        std::string separateur;
        int lu = ABREV_INVALIDE;
        try {
            erreur_cadre cadre(ctx);
            lu = abreviations_analyser(ctx, &flux, &lignes, &separateur);
        } catch (const erreur_qor&) {
            lu = -1;
        }
        es_abandonner(ctx, &flux);
        verifier(lu == -1 || lu == ABREV_LU || lu == ABREV_INCOMPLET || lu == ABREV_INVALIDE);
        if (lu == ABREV_LU) {
            verifier(!lignes.empty());
            for (const abrev_ligne& l : lignes) {
                verifier(std::memchr(l.mot, 0, sizeof l.mot) && std::memchr(l.abrev, 0, sizeof l.abrev));
                char bas[sizeof l.mot];
                std::memcpy(bas, l.mot, sizeof bas);
                str_lower(ctx, bas);
                verifier(std::strcmp(bas, l.mot) == 0);
            }
            abreviations_trier(&lignes);
            for (const abrev_ligne& l : lignes) verifier(abreviation_trouver(ctx, lignes, l.mot) != nullptr);
        }
        if (!separateur.empty()) verifier(lu == ABREV_INVALIDE);
    }
    verifier(mm_nb_blocs() == avant);
    return 0;
}

/*
** libFuzzer target: the header of extraction files.  Any bytes must give a
** header whose fields are zero-ended within their sizes and a DBMS id of
** digits, or a refusal; the stream is always put back where it was, and
** nothing is left allocated.
*/
#include "modeller/targethost/cible_reverse.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cctype>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = edc_init(0, nullptr);
    size_t avant = mm_nb_blocs();
    {
        es_flux flux{};
        es_ouvrir_memoire(ctx, &flux, donnees, taille);
        extraction_entete e{};
        int lu = extraction_entete_lire2(ctx, &e, &flux);
        verifier(es_get_position(ctx, &flux) == 0);
        if (lu) {
            verifier(std::memchr(e.interface, 0, sizeof e.interface) && std::memchr(e.version, 0, sizeof e.version));
            verifier(std::memchr(e.database, 0, sizeof e.database) && std::memchr(e.dbms_id, 0, sizeof e.dbms_id));
            verifier(e.dbms_id[0] != 0);
            for (const char* p = e.dbms_id; *p; p++) verifier(std::isdigit(static_cast<unsigned char>(*p)));
        }
        es_abandonner(ctx, &flux);
    }
    verifier(mm_nb_blocs() == avant);
    return 0;
}

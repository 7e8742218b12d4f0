/*
** libFuzzer target: SDF files of the Synon/2E work mode.  Any bytes are
** read to their end or refused with the reader's syntax code, never crash
** nor leave a block; actions come in record order (a property only inside
** an open record of its kind) and every text handed over is a whole copy
** (a note's with the line breaks the reader cuts it with).
*/
#include "modeller/workmodes/synon/sdf_lecteur.h"

#include "platform/base/edc.h"
#include "platform/base/mm.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <algorithm>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = edc_init(0, nullptr);
    size_t avant = mm_nb_blocs();
    {
        int32_t ouvert = 0;     /* the record being read: 100, 200 or 0 */
        int32_t dedans = 0;     /* 300, 400, 500 inside a file record */
        sdf_rappels r;
        r.action = [&](int32_t code, const std::string& texte) {
            /* A note comes cut into pieces, a line break after each: the
            ** breaks are the reader's, not the file's. */
            const size_t coupures = code == 1000 ? size_t(std::count(texte.begin(), texte.end(), '\n')) : 0;
            verifier(texte.size() - coupures <= taille);
            if (code == 1000) return;
            if (code == 100 || code == 200) {
                verifier(ouvert == 0);
                ouvert = code;
                dedans = 0;
            } else if (code == 111 || code == 206) {
                verifier(ouvert == code - (code == 111 ? 11 : 6));
                ouvert = 0;
            } else if (code > 100 && code < 111) {
                verifier(ouvert == 100);
            } else if (code > 200 && code < 206) {
                verifier(ouvert == 200 && dedans == 0);
            } else if (code == 300 || code == 400) {
                verifier(ouvert == 200 && (dedans == 0 || dedans == 300 || dedans == 409));
                dedans = code;
            } else if (code > 300 && code < 304) {
                verifier(dedans == 300);
            } else if (code > 400 && code < 409) {
                verifier(dedans == 400);
            } else if (code == 500) {
                verifier(dedans == 400 || dedans == 500);
                dedans = 500;
            } else if (code > 500 && code < 504) {
                verifier(dedans == 500);
            } else if (code == 409) {
                verifier(dedans == 400 || dedans == 500);
                dedans = 409;
            } else {
                verifier(false);
            }
        };
        const int32_t lu = sdf_analyser(ctx, reinterpret_cast<const char*>(donnees), taille, r);
        verifier(lu == 0 || lu == SDF_ERR_FORMAT);
        if (lu == 0) verifier(ouvert == 0);
    }
    verifier(mm_nb_blocs() == avant);
    return 0;
}

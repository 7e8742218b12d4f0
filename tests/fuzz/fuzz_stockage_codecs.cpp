/*
** libFuzzer target: the column readers of the relational storage, which
** turn bytes fetched from a database into engine values.  The first byte
** picks the reader and the server family; any column bytes must give a
** value, never a read past them, and a block read back must be one the
** writer of the same pair takes again.
*/
#include "repository/sql/storage/stockage.h"
#include "tests/fuzz/fuzz_verifier.h"

#include "platform/base/edc.h"
#include "platform/base/mm.h"

#include <cstring>

namespace {

bool est_bloc(xvq_codec k)
{
    return k == XC_CHAINE || k == XC_IDENT || k == XC_TTXT || k == XC_TEXTE || k == XC_GRAF_BINAIRE ||
           k == XC_GRAF_CAR || k == XC_CODE_BINAIRE || k == XC_CODE_CAR || k == XC_HPOINT_BINAIRE || k == XC_HPOINT_CAR;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = edc_init(0, nullptr);
    if (taille < 1) return 0;
    auto k = xvq_codec(donnees[0] % XC_NB);
    uint16_t dialecte = (donnees[0] & 0x80) ? DIALECTE_SQLSERVER : 0;
    /* The column's bytes in a block of their own, so that a read past them is seen. */
    std::vector<uint8_t> colonne(donnees + 1, donnees + taille);
    uint8_t valeur[8] = {};
    xvq_codec_lire(ctx, k, dialecte, valeur, colonne.data(), uint32_t(colonne.size()));
    if (est_bloc(k)) {
        hmem h;
        std::memcpy(&h, valeur, 4);
        verifier(h && mm_est_valide(h));
        std::string o;
        verifier(xvq_codec_ecrire(ctx, k, dialecte, valeur, o));
        if (k == XC_GRAF_BINAIRE || k == XC_HPOINT_BINAIRE) verifier(o.size() == colonne.size());
        mm_decr_refc(ctx, h);
    } else if (k != XC_RIEN && k != XC_DEFAUT) {
        std::string o;
        verifier(xvq_codec_ecrire(ctx, k, dialecte, valeur, o));
    }
    return 0;
}

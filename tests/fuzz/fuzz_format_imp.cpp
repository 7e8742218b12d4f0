/*
** libFuzzer target: a diagram's print settings as model files keep them.
** Any bytes give settings: the decoded ones when the block is sound (and
** then they encode back to the same bytes), the defaults otherwise; never
** a path to write to.
*/
#include "modeller/diagram/print/format_imp.h"

#include "platform/base/edc.h"
#include "platform/base/gui/print.h"
#include "platform/base/mm.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstring>

namespace {

contexte_module* ctx()
{
    static contexte_module* c = edc_init(0, nullptr);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    contexte_module* c = ctx();
    bool sain = false;
    hmem f = format_imp_decoder(c, octets, taille, &sain);
    verifier(f != 0);
    const auto* x = static_cast<const format_impression*>(mm_ptr(c, f));
    verifier(x->fichier[0] == 0);
    int32_t l = 0, h = 0;
    print_surface(c, f, &l, &h);
    verifier(l >= 1 && h >= 1);
    if (sain) {
        hmem b = format_imp_encoder(c, f);
        verifier(mm_get_size(c, b) == taille && std::memcmp(mm_ptr(c, b), octets, taille) == 0);
        mm_decr_refc(c, b);
    }
    print_liberer(c, f);
    return 0;
}

/*
** libFuzzer target: the bytes another program or run left on the clipboard
** as a picture.  Any bytes must give no picture or a sound one, which
** packs back into bytes that read again as a picture of the same size.
*/
#include "platform/base/edc.h"
#include "platform/base/gui/clipboard.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/port.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdint>
#include <cstring>

namespace {

contexte_module* ctx()
{
    static contexte_module* c = [] {
        contexte_module* x = edc_init(0, nullptr);
        gui_init(x, "headless");
        return x;
    }();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    ctx();
    const uint32_t image = clipboard_image_lire(octets, taille);
    if (!image) return 0;
    verifier(taille <= PICT_TAILLE_MAX);
    rect r{};
    pict_get_rect(image, &r);
    const std::vector<uint8_t> emballee = clipboard_image_emballer(image);
    verifier(emballee.size() >= PICT_ENTETE && emballee.size() <= PICT_TAILLE_MAX);
    const uint32_t relue = clipboard_image_lire(emballee.data(), emballee.size());
    verifier(relue != 0);
    rect r2{};
    pict_get_rect(relue, &r2);
    verifier(r2.x2 - r2.x1 == r.x2 - r.x1 && r2.y2 - r2.y1 == r.y2 - r.y1);
    pict_detruire(relue);
    pict_detruire(image);
    return 0;
}

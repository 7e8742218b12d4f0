/*
** libFuzzer target: packed pictures, as a model file's picture values hold
** them.  Any bytes must give no picture or a sound one: its rectangle the
** size its header says, drawable into a picture port and freed whole.
*/
#include "platform/base/edc.h"
#include "platform/base/endian.h"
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
    contexte_module* c = ctx();
    const uint32_t image = graf_unpack_pict(octets, taille);
    if (!image) return 0;
    verifier(taille >= PICT_ENTETE && std::memcmp(octets, PICT_TAG, 4) == 0);
    rect r{};
    pict_get_rect(image, &r);
    verifier(r.x1 == 0 && r.y2 == 0 && r.x2 == int32_t(lire_be32(octets + 6)) && -r.y1 == int32_t(lire_be32(octets + 10)));
    port_h p = 0;
    port_ouvrir(c, &p, PORT_IMAGE);
    const rect cible{0, -2000, 3000, 0};
    pict_dessiner(p, image, &cible);
    uint32_t copie = 0;
    port_fermer(p, &copie);
    pict_detruire(copie);
    pict_detruire(image);
    return 0;
}

/*
** libFuzzer target: the zDetail reader of the multi-user module, which
** turns the bytes of a zChkTran row written by another session into the
** list of changed objects.  Any bytes (or any text, on a data source that
** keeps the block as hexadecimal text) give whole entries only, and the
** entries read back write the same bytes again.
*/
#include "repository/sql/multiuser/xvq.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 1) return 0;
    std::vector<uint8_t> octets(donnees + 1, donnees + taille);
    if (donnees[0] & 1) octets = xvq_bloc_decoder(reinterpret_cast<const char*>(octets.data()), octets.size());
    std::vector<xvq_detail_entree> e = xvq_detail_decoder(octets.data(), octets.size());
    verifier(e.size() == octets.size() / 12);
    std::vector<uint8_t> o = xvq_detail_encoder(e);
    verifier(o.size() == e.size() * 12 && (o.empty() || std::memcmp(o.data(), octets.data(), o.size()) == 0));
    return 0;
}

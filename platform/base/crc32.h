/*
** platform/base/crc32.h  --  the CRC-32 of zip and PNG (reflected polynomial 0xEDB88320)
**
** One table for every file format that seals its bytes with this checksum;
** `crc` continues a checksum over several pieces (0 to start).
*/
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline uint32_t crc32_calculer(const uint8_t* p, size_t n, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

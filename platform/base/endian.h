/*
** platform/base/endian.h  --  explicit byte order for every file and wire format
**
** Files are read and written byte by byte through these helpers, never by
** dumping structs, so that the layout on disk does not depend on the host.
*/
#pragma once

#include <cstdint>
#include <cstring>

/* Builds integers from single bytes with shifts and splits them the same way, so the result is the
   same on any host and the pointer needs no alignment. The 64-bit forms join two 32-bit halves,
   and a double passes through its 64-bit pattern. Nothing checks a length: the caller must supply
   as many bytes as the width read or written. */
inline uint16_t lire_be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t lire_be32(const uint8_t* p)
{
    /* Each byte is widened before its shift: left as an int, a top byte of 0x80 or more would be
       shifted into the sign bit. */
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint16_t lire_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t lire_le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t lire_be64(const uint8_t* p) { return (uint64_t(lire_be32(p)) << 32) | lire_be32(p + 4); }
inline uint64_t lire_le64(const uint8_t* p) { return uint64_t(lire_le32(p)) | (uint64_t(lire_le32(p + 4)) << 32); }

inline void ecrire_be16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void ecrire_be32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline void ecrire_le16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void ecrire_le32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void ecrire_be64(uint8_t* p, uint64_t v) { ecrire_be32(p, uint32_t(v >> 32)); ecrire_be32(p + 4, uint32_t(v)); }
inline void ecrire_le64(uint8_t* p, uint64_t v) { ecrire_le32(p, uint32_t(v)); ecrire_le32(p + 4, uint32_t(v >> 32)); }

inline double double_from_bits(uint64_t b) { double d; std::memcpy(&d, &b, 8); return d; }
inline uint64_t bits_from_double(double d) { uint64_t b; std::memcpy(&b, &d, 8); return b; }

/* The shift is done in int and the cast drops the excess: 0x1234 gives 0x123400 | 0x12, cut to
   0x3412. */
inline uint16_t bswap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
inline uint32_t bswap32(uint32_t v) { return __builtin_bswap32(v); }

constexpr bool hote_big_endian()
{
    return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
}

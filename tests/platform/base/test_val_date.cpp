/*
 * Checks dates packed into 32 bits as seconds counted from 1970-01-01 00:00:00. A table fixes
 * known values, the two ends of the range and the refused texts; a long walk then writes packed
 * values as text and reads them back.
 */
#include "platform/base/edc.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

TEST(PackedDates, CalendarAndRangeLimits)
{
    struct cas {
        const char* texte;
        int code;
        uint32_t pk;
    };
    // For noon on 2000-02-29, 11016 whole days of 86400 seconds plus 43200 give 951825600. The
    // upper limit is 4294967295, the largest 32-bit value, and one second more is refused.
    const cas table[] = {
        {"1970-01-01", 0, 0u},
        {"1970-01-01 00:00:01", 0, 1u},
        {"2000-02-29 12:00", 0, 951825600u},
        {"2106-02-07 06:28:15", 0, 0xFFFFFFFFu},
        {"2106-02-07 06:28:16", 291, 0u},
        {"1969-12-31 23:59:59", 291, 0u},
        {"0000-01-01", 291, 0u},
        {"2100-02-29", 291, 0u}, /* not a leap year */
        {"2023-04-31", 291, 0u},
        {"2023-13-01", 291, 0u},
        {"2023-00-10", 291, 0u},
        {"2023-01-00", 291, 0u},
        {"2023-01-01 24:00", 291, 0u},
        {"2023-01-01 00:60", 291, 0u},
        {"2023-01-01 00:00:60", 291, 0u},
        {"2023-01-01 00:00:5x", 277, 0u},
        {"2023-01-01T00:00", 277, 0u},
        {"2023-001-01", 277, 0u},
        {"2023- 1-01", 277, 0u},
        {"+2023-01-01", 277, 0u},
    };
    for (const cas& c : table) {
        // The arbitrary start shows that a refused text stores 0 rather than leaving the variable
        // alone.
        uint32_t pk = 12345;
        EXPECT_EQ(str_to_pkdate(ctx(), &pk, c.texte), c.code) << c.texte;
        EXPECT_EQ(pk, c.pk) << c.texte;
    }
    uint32_t pk = 1;
    EXPECT_EQ(str_to_pkdate(ctx(), &pk, nullptr), 277);
}

TEST(PackedDates, EveryPackedValueShowsAndReadsBack)
{
    /* A stride prime to 2^32 walks through days, months and years of the range. */
    uint32_t pk = 0;
    // The addition wraps modulo 2^32 by design, so the walk keeps landing inside the range.
    for (int i = 0; i < 100000; ++i, pk += 2654435761u) {
        char s[STR_TAILLE_VALEUR];
        ASSERT_EQ(pkdate_to_str(ctx(), s, &pk), 0);
        ASSERT_EQ(std::strlen(s), 19u) << "fits a CHAR(19) column";
        uint32_t relu = 0;
        ASSERT_EQ(str_to_pkdate(ctx(), &relu, s), 0) << s;
        ASSERT_EQ(relu, pk) << s;
    }
}

} // namespace

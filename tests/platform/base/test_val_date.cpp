#include "platform/base/edc.h"
#include "platform/base/val_date.h"
#include "platform/base/val_types.h"

#include <gtest/gtest.h>
#include <cstring>
#include <ctime>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

bool egales(const date_heure& a, const date_heure& b)
{
    return a.annee == b.annee && a.mois == b.mois && a.jour == b.jour && a.heure == b.heure &&
           a.minute == b.minute && a.seconde == b.seconde;
}

TEST(Dates, PackingAlongTheCalendar)
{
    struct cas {
        date_heure d;
        int code;
        uint32_t pk;
    };
    const cas table[] = {
        {{1970, 1, 1, 0, 0, 0, 0}, 0, 0u},
        {{1970, 1, 1, 0, 0, 1, 99}, 0, 1u}, /* hundredths are not kept */
        {{1970, 1, 2, 0, 0, 0, 0}, 0, 86400u},
        {{2000, 2, 29, 12, 0, 0, 0}, 0, 951825600u},
        {{2000, 3, 1, 0, 0, 0, 0}, 0, 951868800u},
        {{2106, 2, 7, 6, 28, 15, 0}, 0, 0xFFFFFFFFu},
        {{2106, 2, 7, 6, 28, 16, 0}, 291, 0u},
        {{1969, 12, 31, 23, 59, 59, 0}, 291, 0u},
        {{2100, 2, 29, 0, 0, 0, 0}, 291, 0u}, /* not a leap year */
        {{2023, 4, 31, 0, 0, 0, 0}, 291, 0u},
        {{2023, 13, 1, 0, 0, 0, 0}, 291, 0u},
        {{2023, 1, 0, 0, 0, 0, 0}, 291, 0u},
        {{2023, 1, 1, 24, 0, 0, 0}, 291, 0u},
        {{2023, 1, 1, 0, 60, 0, 0}, 291, 0u},
        {{2023, 1, 1, 0, 0, 60, 0}, 291, 0u},
    };
    for (const cas& c : table) {
        SCOPED_TRACE(testing::Message() << c.d.annee << "-" << int(c.d.mois) << "-" << int(c.d.jour) << " "
                                        << int(c.d.heure) << ":" << int(c.d.minute) << ":" << int(c.d.seconde));
        uint32_t pk = 12345;
        EXPECT_EQ(date_to_pkdate(ctx(), &c.d, &pk), c.code);
        EXPECT_EQ(pk, c.pk);
        if (c.code) continue;
        date_heure d;
        pkdate_to_date(ctx(), pk, &d);
        EXPECT_TRUE(egales(d, c.d));
        EXPECT_EQ(d.centieme, 0);
    }
}

TEST(Dates, EveryPackedValueIsAMomentThatPacksBack)
{
    /* A stride prime to 2^32 walks through days, months and years of the range. */
    uint32_t pk = 0;
    for (int i = 0; i < 200000; ++i, pk += 2654435761u) {
        date_heure d;
        pkdate_to_date(ctx(), pk, &d);
        uint32_t relu = 0;
        ASSERT_EQ(date_to_pkdate(ctx(), &d, &relu), 0) << pk;
        ASSERT_EQ(relu, pk);
        char s[STR_TAILLE_VALEUR];
        ASSERT_EQ(pkdate_to_str(ctx(), s, &pk), 0);
        ASSERT_EQ(std::strlen(s), 19u) << "fits a CHAR(19) column";
        ASSERT_EQ(str_to_pkdate(ctx(), &relu, s), 0) << s;
        ASSERT_EQ(relu, pk) << s;
    }
}

TEST(Dates, TextOfTheEightByteDate)
{
    char s[DATE_TAILLE_TEXTE];
    date_heure d{1997, 1, 31, 12, 5, 9, 50};
    EXPECT_EQ(date_to_str_2(ctx(), s, &d), 0);
    EXPECT_STREQ(s, "1997-01-31 12:05:09");
    date_heure faux{2023, 2, 30, 0, 0, 0, 0};
    EXPECT_EQ(date_to_str_2(ctx(), s, &faux), 291);
    EXPECT_STREQ(s, "");
    date_heure lu;
    EXPECT_EQ(str_to_date_2(ctx(), &lu, "0001-01-01"), 0) << "the 8-byte date is not bound to the packed range";
    EXPECT_EQ(str_to_date_2(ctx(), &lu, "1997-01-31 12:05:9x"), 277);
    EXPECT_EQ(lu.annee, 0) << "cleared on failure";
    EXPECT_EQ(str_to_date_2(ctx(), &lu, "1997-001-31"), 277);
    EXPECT_EQ(str_to_date_2(ctx(), &lu, nullptr), 277);
}

TEST(Dates, TodayIsTheLocalDateNow)
{
    time_t avant = time(nullptr);
    date_heure d;
    today(ctx(), &d);
    uint32_t pk;
    today_to_pkdate(ctx(), &pk);
    time_t apres = time(nullptr);

    tm t{};
    localtime_r(&avant, &t);
    date_heure attendu{uint16_t(t.tm_year + 1900), uint8_t(t.tm_mon + 1), uint8_t(t.tm_mday), uint8_t(t.tm_hour),
                       uint8_t(t.tm_min), uint8_t(t.tm_sec), 0};
    uint32_t pk_avant;
    ASSERT_EQ(date_to_pkdate(ctx(), &attendu, &pk_avant), 0);
    uint32_t pk_d;
    ASSERT_EQ(date_to_pkdate(ctx(), &d, &pk_d), 0);
    EXPECT_GE(pk_d, pk_avant);
    EXPECT_LE(pk_d, pk_avant + uint32_t(apres - avant) + 1);
    EXPECT_GE(pk, pk_d);
    EXPECT_LE(pk - pk_d, 2u);
    EXPECT_LT(d.centieme, 100);
}

} // namespace

/*
** platform/base/sys_temps.cpp  --  the millisecond clock, the beep, dates and packed dates
**
** Called often (every progress poll reads the clock), so the clock is one
** clock_gettime unless a test replaced it.
*/
#include "platform/base/sys_temps.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The function object lives in a local static, built on first use and returned by reference, so
// the setter and the readers share it. Empty means no replacement is installed.
std::function<uint32_t()>& horloge()
{
    static std::function<uint32_t()> h;
    return h;
}

std::function<void()>& sonnerie()
{
    static std::function<void()> s;
    return s;
}

std::function<int64_t()>& maintenant()
{
    static std::function<int64_t()> m;
    return m;
}

uint32_t g_beeps = 0;

/* Days from 1970-01-01 to a civil date (proleptic Gregorian). */
int64_t jours_depuis_1970(int64_t a, unsigned m, unsigned j)
{
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the very end of the shifted year.
    a -= m <= 2;
    // Rounds towards minus infinity, so the year within the 400-year era stays in 0 to 399 for
    // negative years too.
    const int64_t ere = (a >= 0 ? a : a - 399) / 400;
    const unsigned ae = unsigned(a - ere * 400);
    // Day within the year that starts on 1 March: 1 March gives 0, 1 January gives (153 * 10 + 2)
    // / 5 = 306.
    const unsigned jda = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + j - 1;
    const unsigned jde = ae * 365 + ae / 4 - ae / 100 + jda;
    // An era has 146097 days, and 719468 days separate 1 March of year 0 from 1970-01-01, which
    // therefore gives 0.
    return ere * 146097 + int64_t(jde) - 719468;
}

// The inverse of jours_depuis_1970, with the same March-based years and eras.
void date_de_jours(int64_t z, int64_t* a, unsigned* m, unsigned* j)
{
    z += 719468;
    const int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned jde = unsigned(z - ere * 146097);
    // The corrections take out the leap days before dividing by 365. The era's last day, 146096,
    // gives (146096 - 100 + 4 - 1) / 365 = 399, not 400.
    const unsigned ae = (jde - jde / 1460 + jde / 36524 - jde / 146096) / 365;
    const unsigned jda = jde - (365 * ae + ae / 4 - ae / 100);
    const unsigned mp = (5 * jda + 2) / 153;
    *j = jda - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *a = int64_t(ae) + ere * 400 + (*m <= 2);
}

std::tm vers_tm(const date_rec* d)
{
    std::tm t{};
    t.tm_year = d->annee - 1900;
    t.tm_mon = d->mois - 1;
    t.tm_mday = d->jour;
    t.tm_hour = d->heure;
    t.tm_min = d->minute;
    t.tm_sec = d->seconde;
    // Day 0 was a Thursday, 4 in tm_wday. Adding 11 (4 + 7) also keeps the sum positive when the
    // remainder is negative, for dates before 1970.
    t.tm_wday = int((jours_depuis_1970(d->annee, d->mois, d->jour) % 7 + 11) % 7);
    t.tm_yday = int(jours_depuis_1970(d->annee, d->mois, d->jour) - jours_depuis_1970(d->annee, 1, 1));
    t.tm_isdst = -1;
    return t;
}

} // namespace

uint32_t sys_get_milliseconds()
{
    if (horloge()) return horloge()();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Computed in 64 bits, then truncated, so the result wraps cleanly modulo 2^32.
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void sys_set_horloge(std::function<uint32_t()> h)
{
    horloge() = std::move(h);
}

void sys_beep()
{
    // Counted before the sound is played, so the count holds with no sound installed.
    ++g_beeps;
    if (sonnerie()) sonnerie()();
}

void sys_set_beep(std::function<void()> s)
{
    sonnerie() = std::move(s);
}

uint32_t sys_beep_compte()
{
    return g_beeps;
}

void sys_set_maintenant(std::function<int64_t()> m)
{
    maintenant() = std::move(m);
}

namespace {

/* "Now" in seconds since 1970 (UTC), and its hundredths. */
time_t instant(int64_t* centiemes)
{
    *centiemes = 0;
    // A replaced "now" has whole seconds only, so the hundredths stay 0.
    if (maintenant()) return time_t(maintenant()());
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    *centiemes = ts.tv_nsec / 10000000;
    return ts.tv_sec;
}

} // namespace

void today(contexte_module*, date_rec* date)
{
    int64_t centiemes;
    time_t t = instant(&centiemes);
    std::tm l{};
    localtime_r(&t, &l);
    date->annee = uint16_t(l.tm_year + 1900);
    date->mois = uint8_t(l.tm_mon + 1);
    date->jour = uint8_t(l.tm_mday);
    date->heure = uint8_t(l.tm_hour);
    date->minute = uint8_t(l.tm_min);
    date->seconde = uint8_t(l.tm_sec);
    date->centieme = uint8_t(centiemes);
}

uint32_t today_to_pkdate(contexte_module* ctx)
{
    /* Every object made stamps itself, tens of thousands a second when a
    ** model is built: the local conversion runs once per second of the
    ** clock, and again whenever the zone has been set anew (tzset). */
    thread_local struct {
        // Tells an empty memo from one filled at t = 0.
        bool pret;
        time_t t;
        long zone;
        int ete;
        const char* noms[2];
        uint32_t pk;
    } memo{};
    int64_t centiemes;
    time_t t = instant(&centiemes);
    if (memo.pret && memo.t == t && memo.zone == ::timezone && memo.ete == ::daylight &&
        memo.noms[0] == ::tzname[0] && memo.noms[1] == ::tzname[1])
        return memo.pk;
    std::tm l{};
    localtime_r(&t, &l);
    date_rec d{uint16_t(l.tm_year + 1900), uint8_t(l.tm_mon + 1), uint8_t(l.tm_mday), uint8_t(l.tm_hour),
               uint8_t(l.tm_min),          uint8_t(l.tm_sec),     0};
    memo = {true, t, ::timezone, ::daylight, {::tzname[0], ::tzname[1]}, date_to_pkdate(ctx, &d)};
    return memo.pk;
}

uint32_t date_to_pkdate(contexte_module*, const date_rec* d)
{
    // The fields are taken as they stand, with no zone offset. The 64-bit sum lets both range
    // checks below see the true value before it is narrowed.
    int64_t s = jours_depuis_1970(d->annee, d->mois, d->jour) * 86400 + int64_t(d->heure) * 3600 +
                int64_t(d->minute) * 60 + d->seconde;
    if (s < 0) return 0;
    if (s > int64_t(UINT32_MAX)) return UINT32_MAX;
    return uint32_t(s);
}

void pkdate_to_date(contexte_module*, uint32_t pk, date_rec* d)
{
    int64_t a;
    unsigned m, j;
    date_de_jours(int64_t(pk / 86400), &a, &m, &j);
    uint32_t s = pk % 86400;
    d->annee = uint16_t(a);
    d->mois = uint8_t(m);
    d->jour = uint8_t(j);
    d->heure = uint8_t(s / 3600);
    d->minute = uint8_t(s / 60 % 60);
    d->seconde = uint8_t(s % 60);
    d->centieme = 0;
}

const char* sys_get_format_date(contexte_module*, int genre)
{
    switch (genre) {
    case FORMAT_HEURE: return "%H:%M:%S";
    case FORMAT_DATE_HEURE: return "%Y-%m-%d %H:%M:%S";
    default: return "%Y-%m-%d";
    }
}

void fmt_date(contexte_module*, const date_rec* date, const char* format, char* buf, size_t taille)
{
    if (!buf || taille == 0) return;
    std::tm t = vers_tm(date);
    char tmp[256];
    // strftime returns 0 when the text and its zero do not fit in tmp; buf then receives an empty
    // text.
    size_t n = std::strftime(tmp, sizeof tmp, format ? format : "", &t);
    if (n >= taille) n = taille - 1;
    std::memcpy(buf, tmp, n);
    buf[n] = 0;
}

void date_to_str(contexte_module* ctx, const date_rec* date, char* buf, size_t taille)
{
    fmt_date(ctx, date, sys_get_format_date(ctx, FORMAT_DATE_COURTE), buf, taille);
}

void date_to_str_2(contexte_module* ctx, const date_rec* date, char* buf, size_t taille)
{
    fmt_date(ctx, date, sys_get_format_date(ctx, FORMAT_DATE_HEURE), buf, taille);
}

// Writes to date only after every check has passed, so a return of 0 leaves the caller's value as
// it was.
int str_to_date_2(contexte_module*, const char* texte, date_rec* date)
{
    if (!texte) return 0;
    unsigned a = 0, m = 0, j = 0, h = 0, mi = 0, s = 0;
    int lus = 0;
    // %n stores the characters consumed and does not count as a field, hence the test against 3.
    int n = std::sscanf(texte, "%4u-%2u-%2u%n", &a, &m, &j, &lus);
    if (n != 3) return 0;
    const char* reste = texte + lus;
    if (*reste) {
        // Two fields are enough: without seconds, s keeps its 0.
        int k = std::sscanf(reste, " %2u:%2u:%2u", &h, &mi, &s);
        if (k < 2) return 0;
    }
    if (m < 1 || m > 12 || j < 1 || h > 23 || mi > 59 || s > 60) return 0;
    // February is listed with 29 days; the test below refuses the 29th in common years, so
    // 1900-02-29 fails and 2000-02-29 passes.
    static const unsigned jours[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool bissextile = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    if (j > jours[m - 1] || (m == 2 && j == 29 && !bissextile)) return 0;
    *date = date_rec{uint16_t(a), uint8_t(m), uint8_t(j), uint8_t(h), uint8_t(mi), uint8_t(s), 0};
    return 1;
}

/*
** platform/base/val_date.cpp  --  dates, packed dates (PKDATE) and time
**                                 stamps (TS)
**
** A packed date counts seconds from 1970-01-01 00:00:00 on the calendar as it
** reads, so packing is plain day arithmetic with no time zone table: the same
** date packs the same on every machine, and packed dates order as numbers.
** The text of a date is the one SQL data sources read back, "YYYY-MM-DD
** HH:MM:SS", 19 characters, which is also what a CHAR(19) column keeps.  A
** time stamp is an occurrence's key: its text must give back the exact value,
** fit the same 19 characters and never read as a plain number, hence both
** words in fixed-width hexadecimal around a "-".  Typical load: one call per
** date shown, typed or stored; a stamp per new occurrence.
**
** Interface (val_date.h):   today, today_to_pkdate, date_to_pkdate,
**                           pkdate_to_date, date_to_str_2, str_to_date_2
** Interface (val_types.h):  pkdate_to_str, str_to_pkdate, valid_pkdate_car,
**                           valid_pkdate, ts_to_str, str_to_ts, valid_ts_car,
**                           valid_ts
*/
#include "platform/base/val_date.h"
#include "platform/base/val_int.h"

#include <cstdio>
#include <cstring>
#include <ctime>

using namespace val_prive;

namespace {

/* Days from 1970-01-01 to the given date of the proleptic Gregorian calendar. */
int64_t jours_depuis_1970(int64_t a, unsigned m, unsigned j)
{
    a -= m <= 2;
    const int64_t ere = (a >= 0 ? a : a - 399) / 400;
    const int64_t ae = a - ere * 400;
    const int64_t ja = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + j - 1;
    const int64_t je = ae * 365 + ae / 4 - ae / 100 + ja;
    return ere * 146097 + je - 719468;
}

void date_du_jour(int64_t z, int64_t& a, unsigned& m, unsigned& j)
{
    z += 719468;
    const int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t je = z - ere * 146097;
    const int64_t ae = (je - je / 1460 + je / 36524 - je / 146096) / 365;
    const int64_t ja = je - (365 * ae + ae / 4 - ae / 100);
    const int64_t mp = (5 * ja + 2) / 153;
    j = unsigned(ja - (153 * mp + 2) / 5 + 1);
    m = unsigned(mp < 10 ? mp + 3 : mp - 9);
    a = ae + ere * 400 + (m <= 2);
}

unsigned jours_du_mois(unsigned a, unsigned m)
{
    static const unsigned n[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool bissextile = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    return m == 2 && bissextile ? 29 : n[m - 1];
}

bool au_calendrier(const date_heure& d)
{
    return d.annee >= 1 && d.annee <= 9999 && d.mois >= 1 && d.mois <= 12 && d.jour >= 1 &&
           d.jour <= jours_du_mois(d.annee, d.mois) && d.heure < 24 && d.minute < 60 && d.seconde < 60;
}

/* Reads between `min` and `max` decimal digits at p; false when fewer. */
bool chiffres(const char*& p, int min, int max, unsigned& v)
{
    v = 0;
    int n = 0;
    while (n < max && *p >= '0' && *p <= '9') {
        v = v * 10 + unsigned(*p++ - '0');
        ++n;
    }
    return n >= min && !(*p >= '0' && *p <= '9');
}

/* 1 to 8 hexadecimal digits, leading zeros not counted against the 8. */
int hexa(const char*& p, uint32_t& v)
{
    v = 0;
    int n = 0, significatifs = 0;
    for (;; ++p, ++n) {
        char c = *p;
        unsigned x;
        if (c >= '0' && c <= '9') x = unsigned(c - '0');
        else if (c >= 'A' && c <= 'F') x = unsigned(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') x = unsigned(c - 'a' + 10);
        else break;
        if (significatifs || x) ++significatifs;
        if (significatifs <= 8) v = v << 4 | x;
    }
    if (n == 0) return STR_ERR_CARACTERE;
    return significatifs > 8 ? STR_ERR_DOMAINE : 0;
}

} // namespace

/* ---- the 8-byte date and the packed date ------------------------------ */

void today(contexte_module*, date_heure* d)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    d->annee = uint16_t(t.tm_year + 1900);
    d->mois = uint8_t(t.tm_mon + 1);
    d->jour = uint8_t(t.tm_mday);
    d->heure = uint8_t(t.tm_hour);
    d->minute = uint8_t(t.tm_min);
    d->seconde = uint8_t(t.tm_sec > 59 ? 59 : t.tm_sec); /* a leap second stays in its minute */
    d->centieme = uint8_t(ts.tv_nsec / 10000000);
}

int today_to_pkdate(contexte_module* ctx, void* valeur)
{
    date_heure d;
    today(ctx, &d);
    uint32_t pk;
    date_to_pkdate(ctx, &d, &pk);
    std::memcpy(valeur, &pk, sizeof pk);
    return 0;
}

int date_to_pkdate(contexte_module*, const date_heure* d, uint32_t* pkdate)
{
    *pkdate = 0;
    if (!au_calendrier(*d)) return STR_ERR_DOMAINE;
    int64_t s = jours_depuis_1970(d->annee, d->mois, d->jour) * 86400 + int64_t(d->heure) * 3600 +
                int64_t(d->minute) * 60 + d->seconde;
    if (s < 0 || s > int64_t(UINT32_MAX)) return STR_ERR_DOMAINE;
    *pkdate = uint32_t(s);
    return 0;
}

void pkdate_to_date(contexte_module*, uint32_t pkdate, date_heure* d)
{
    int64_t a;
    unsigned m, j;
    date_du_jour(int64_t(pkdate / 86400), a, m, j);
    uint32_t s = pkdate % 86400;
    d->annee = uint16_t(a);
    d->mois = uint8_t(m);
    d->jour = uint8_t(j);
    d->heure = uint8_t(s / 3600);
    d->minute = uint8_t(s / 60 % 60);
    d->seconde = uint8_t(s % 60);
    d->centieme = 0;
}

int date_to_str_2(contexte_module*, char* sortie, const date_heure* d)
{
    sortie[0] = 0;
    if (!au_calendrier(*d)) return STR_ERR_DOMAINE;
    char b[48]; /* the checked fields fit 19 characters; the compiler cannot see it */
    std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(d->annee), unsigned(d->mois),
                  unsigned(d->jour), unsigned(d->heure), unsigned(d->minute), unsigned(d->seconde));
    std::memcpy(sortie, b, DATE_TAILLE_TEXTE);
    return 0;
}

int str_to_date_2(contexte_module*, date_heure* d, const char* texte)
{
    *d = date_heure{};
    if (!texte) return STR_ERR_CARACTERE;
    const char* p = texte;
    while (blanc(*p)) ++p;
    unsigned a, m, j, h = 0, mi = 0, s = 0;
    if (!chiffres(p, 4, 4, a) || *p++ != '-' || !chiffres(p, 1, 2, m) || *p++ != '-' || !chiffres(p, 1, 2, j))
        return STR_ERR_CARACTERE;
    if (*p == ' ' || *p == '\t') {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p) {
            if (!chiffres(p, 1, 2, h) || *p++ != ':' || !chiffres(p, 1, 2, mi)) return STR_ERR_CARACTERE;
            if (*p == ':' && !chiffres(++p, 1, 2, s)) return STR_ERR_CARACTERE;
        }
    }
    while (blanc(*p)) ++p;
    if (*p) return STR_ERR_CARACTERE;
    date_heure r{uint16_t(a), uint8_t(m), uint8_t(j), uint8_t(h), uint8_t(mi), uint8_t(s), 0};
    /* Two-digit fields cannot overflow their bytes, so the calendar check sees
    ** what was typed. */
    if (!au_calendrier(r)) return STR_ERR_DOMAINE;
    *d = r;
    return 0;
}

/* ---- PKDATE ------------------------------------------------------------ */

int pkdate_to_str(contexte_module* ctx, char* sortie, const void* valeur)
{
    uint32_t pk;
    std::memcpy(&pk, valeur, sizeof pk);
    date_heure d;
    pkdate_to_date(ctx, pk, &d);
    return date_to_str_2(ctx, sortie, &d);
}

int str_to_pkdate(contexte_module* ctx, void* valeur, const char* texte)
{
    uint32_t pk = 0;
    date_heure d;
    int r = str_to_date_2(ctx, &d, texte);
    if (r == 0) r = date_to_pkdate(ctx, &d, &pk);
    std::memcpy(valeur, &pk, sizeof pk);
    return r;
}

int valid_pkdate_car(contexte_module*, const char* car) { return car_parmi(car, "0123456789-: "); }

int valid_pkdate(contexte_module* ctx, const char* texte)
{
    uint32_t pk;
    return str_to_pkdate(ctx, &pk, texte) == 0 ? 1 : 0;
}

/* ---- TS ---------------------------------------------------------------- */

int ts_to_str(contexte_module*, char* sortie, const void* valeur)
{
    val_ts t;
    std::memcpy(&t, valeur, sizeof t);
    std::snprintf(sortie, STR_TAILLE_VALEUR, "%08X-%08X", t.date, t.nombre);
    return 0;
}

int str_to_ts(contexte_module*, void* valeur, const char* texte)
{
    val_ts t{};
    int r = STR_ERR_CARACTERE;
    if (texte) {
        const char* p = texte;
        while (blanc(*p)) ++p;
        int r1 = hexa(p, t.date);
        int r2 = STR_ERR_CARACTERE;
        if (r1 != STR_ERR_CARACTERE && *p == '-') r2 = hexa(++p, t.nombre);
        while (blanc(*p)) ++p;
        if (r1 == STR_ERR_CARACTERE || r2 == STR_ERR_CARACTERE || *p) r = STR_ERR_CARACTERE;
        else r = r1 ? r1 : r2;
    }
    if (r) t = val_ts{};
    std::memcpy(valeur, &t, sizeof t);
    return r;
}

int valid_ts_car(contexte_module*, const char* car) { return car_parmi(car, "0123456789ABCDEFabcdef-"); }

int valid_ts(contexte_module* ctx, const char* texte)
{
    val_ts t;
    return str_to_ts(ctx, &t, texte) == 0 ? 1 : 0;
}

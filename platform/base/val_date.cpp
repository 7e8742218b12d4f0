/*
** platform/base/val_date.cpp  --  PKDATE and TS values to and from their text
**
** Built on the dates of sys_temps.h.  The text of a packed date is the one SQL
** data sources read back, "YYYY-MM-DD HH:MM:SS", 19 characters, which is also
** what a CHAR(19) column keeps; reading it tells a malformed text (277) from
** a date that is not in the calendar or outside the packed range (291).  A
** time stamp is an occurrence's key: its text must give back the exact value,
** fit the same 19 characters and never read as a plain number, hence both
** words in fixed-width hexadecimal around a "-".  Typical load: one call per
** date shown, typed or stored; a stamp per key written to an exchange file.
**
** Interface (val_types.h):  pkdate_to_str, str_to_pkdate, valid_pkdate_car,
**                           valid_pkdate, ts_to_str, str_to_ts, valid_ts_car,
**                           valid_ts
*/
#include "platform/base/sys_temps.h"
#include "platform/base/val_int.h"

#include <cstring>
#include <cstdio>

using namespace val_prive;

namespace {

/* Reads between `min` and `max` decimal digits at p; false when fewer, or
** when more digits follow. */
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

/* "YYYY-MM-DD", then optionally "HH:MM" or "HH:MM:SS" after blanks; blanks
** around.  Only the shape is checked here. */
bool date_lire(const char* p, date_rec& d)
{
    while (blanc(*p)) ++p;
    unsigned a, m, j, h = 0, mi = 0, s = 0;
    if (!chiffres(p, 4, 4, a) || *p != '-' || !chiffres(++p, 1, 2, m) || *p != '-' || !chiffres(++p, 1, 2, j))
        return false;
    if (*p == ' ' || *p == '\t') {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p) {
            if (!chiffres(p, 1, 2, h) || *p != ':' || !chiffres(++p, 1, 2, mi)) return false;
            if (*p == ':' && !chiffres(++p, 1, 2, s)) return false;
        }
    }
    while (blanc(*p)) ++p;
    if (*p) return false;
    d = date_rec{uint16_t(a), uint8_t(m), uint8_t(j), uint8_t(h), uint8_t(mi), uint8_t(s), 0};
    return true;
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

/* ---- PKDATE ------------------------------------------------------------ */

int pkdate_to_str(contexte_module* ctx, char* sortie, const void* valeur)
{
    uint32_t pk;
    std::memcpy(&pk, valeur, sizeof pk);
    date_rec d;
    pkdate_to_date(ctx, pk, &d);
    date_to_str_2(ctx, &d, sortie, STR_TAILLE_VALEUR);
    return 0;
}

int str_to_pkdate(contexte_module* ctx, void* valeur, const char* texte)
{
    uint32_t pk = 0;
    date_rec d;
    int r = texte && date_lire(texte, d) ? 0 : STR_ERR_CARACTERE;
    if (r == 0) {
        /* Packing clamps what lies outside its range and rolls a day that is
        ** not in the month into the next one: a date that does not come
        ** back the same is not one a packed date holds. */
        pk = date_to_pkdate(ctx, &d);
        date_rec relu;
        pkdate_to_date(ctx, pk, &relu);
        if (relu.annee != d.annee || relu.mois != d.mois || relu.jour != d.jour || relu.heure != d.heure ||
            relu.minute != d.minute || relu.seconde != d.seconde) {
            r = STR_ERR_DOMAINE;
            pk = 0;
        }
    }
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

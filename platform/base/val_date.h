/*
** platform/base/val_date.h  --  dates: the 8-byte date and the packed date
**
** A packed date is 32 bits that hold a date and a time to the second: the
** number of seconds from 1970-01-01 00:00:00 to that moment, counted on the
** calendar as it reads (no time zone, no leap seconds), so that it runs from
** 1970-01-01 00:00:00 to 2106-02-07 06:28:15 and orders as a number.  The
** hundredths of an 8-byte date are not kept.  "Today" is the local date and
** time of the machine.
**
** Interface:  date_heure, today, today_to_pkdate, date_to_pkdate,
**             pkdate_to_date, date_to_str_2, str_to_date_2, DATE_TAILLE_TEXTE
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>

/* The 8-byte date. */
struct date_heure {
    uint16_t annee;
    uint8_t mois;     /* 1 to 12 */
    uint8_t jour;     /* 1 to 31 */
    uint8_t heure;    /* 0 to 23 */
    uint8_t minute;
    uint8_t seconde;
    uint8_t centieme; /* hundredths of a second */
};
static_assert(sizeof(date_heure) == 8);

/* Room for the text of date_to_str_2, "YYYY-MM-DD HH:MM:SS" and the zero. */
constexpr size_t DATE_TAILLE_TEXTE = 20;

/* The local date and time now. */
void today(contexte_module* ctx, date_heure* d);

/* Today as a packed date into the 4-byte value area.  Returns 0. */
int today_to_pkdate(contexte_module* ctx, void* valeur);

/* Packs `d` into *pkdate.  0, or 291 (and *pkdate = 0) for a date that is
** not in the calendar or outside the packed range. */
int date_to_pkdate(contexte_module* ctx, const date_heure* d, uint32_t* pkdate);

/* Unpacks; every 32-bit value is a moment, so this cannot fail. */
void pkdate_to_date(contexte_module* ctx, uint32_t pkdate, date_heure* d);

/* "YYYY-MM-DD HH:MM:SS" into `sortie` of DATE_TAILLE_TEXTE bytes (hundredths
** are not written).  0, or 291 and the empty text for a date that is not in
** the calendar or beyond year 9999. */
int date_to_str_2(contexte_module* ctx, char* sortie, const date_heure* d);

/* Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (a four-
** digit year, one or two digits for the other fields, blanks around).  0;
** 277 for another shape; 291 for a date not in the calendar.  On failure
** *d is cleared. */
int str_to_date_2(contexte_module* ctx, date_heure* d, const char* texte);

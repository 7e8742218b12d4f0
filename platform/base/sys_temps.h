/*
** platform/base/sys_temps.h  --  the millisecond clock, the beep, and dates
**
** The clock and the beep can be replaced: tests install a fake clock to run
** cooperative tasks without waiting, and read the beep counter to see that a
** refused action beeped; the GUI installs the real beep.
**
** Dates: `date_rec` is the 8-byte date {year, month, day, hour, minute,
** second, hundredths}, in local time.  A packed date is 32 bits: the seconds
** from 1 January 1970 0:00 to that local date and time (so 1970-01-01 00:00
** packs to 0, packed dates order as the dates do, and the hundredths are
** dropped); it spans 1970 to 2106.
**
** Interface:  sys_get_milliseconds, sys_set_horloge, sys_beep, sys_set_beep,
**             sys_beep_compte, sys_set_maintenant, today, today_to_pkdate,
**             date_to_pkdate, pkdate_to_date, date_to_str, date_to_str_2,
**             str_to_date_2, fmt_date, sys_get_format_date
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>
#include <functional>

/* Milliseconds of a monotonic clock; wraps after 49.7 days, so callers
** compare with unsigned differences (now - then >= delay). */
uint32_t sys_get_milliseconds();
/* Replaces the clock (tests); null puts the system's back. */
void sys_set_horloge(std::function<uint32_t()> horloge);

/* The warning beep of a refused action. */
void sys_beep();
/* Installs what a beep does (the GUI's sound); null: nothing but counting. */
void sys_set_beep(std::function<void()> sonnerie);
/* Beeps since the start of the process. */
uint32_t sys_beep_compte();

struct date_rec {
    uint16_t annee;
    uint8_t mois;       /* 1-12 */
    uint8_t jour;       /* 1-31 */
    uint8_t heure;
    uint8_t minute;
    uint8_t seconde;
    uint8_t centieme;
};

/* Replaces "now" for today() (seconds since 1970, UTC); null: the system's. */
void sys_set_maintenant(std::function<int64_t()> maintenant);

/* The local date and time now. */
void today(contexte_module* ctx, date_rec* date);
uint32_t today_to_pkdate(contexte_module* ctx);

/* Dates before 1970 pack to 0, after 2106 to 0xFFFFFFFF. */
uint32_t date_to_pkdate(contexte_module* ctx, const date_rec* date);
void pkdate_to_date(contexte_module* ctx, uint32_t pkdate, date_rec* date);

/* Kinds of sys_get_format_date. */
enum : int { FORMAT_DATE_COURTE = 1, FORMAT_HEURE = 2, FORMAT_DATE_HEURE = 3 };
/* The format (strftime notation) of a kind; unknown kinds give the short date. */
const char* sys_get_format_date(contexte_module* ctx, int genre);
/* Formats `date` with a strftime format into buf (cut to taille - 1). */
void fmt_date(contexte_module* ctx, const date_rec* date, const char* format, char* buf, size_t taille);
/* The short date ("2024-03-31"). */
void date_to_str(contexte_module* ctx, const date_rec* date, char* buf, size_t taille);
/* "YYYY-MM-DD HH:MM:SS" (19 characters; a 20-byte buffer holds it). */
void date_to_str_2(contexte_module* ctx, const date_rec* date, char* buf, size_t taille);
/* Reads "YYYY-MM-DD", optionally followed by " HH:MM[:SS]"; 1 when valid. */
int str_to_date_2(contexte_module* ctx, const char* texte, date_rec* date);

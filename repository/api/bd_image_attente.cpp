/*
** repository/api/bd_image_attente.cpp  --  progress of a save or a load on the caller's wait object
**
** The caller hands a wait object of the base library (or none); the image
** code only sends it requests, throttled to one report every 500 ms, since
** a report may repaint a gauge and a load runs through some 100,000
** records.  A wait object that wants to cancel raises from its procedure,
** and the error leaves through the save's or the load's frame.  The one
** file of the image code that sees the wait object's record.
**
** Interface (bd_image.h):  bd_image_progress
** Calls:  platform/base (wait_exec, sys_get_milliseconds)
*/
#include "repository/api/bd_image.h"

#include "platform/base/gui/attente.h"
#include "platform/base/sys_temps.h"

namespace {

enum : int { ATTENTE_TOTAL = 8, ATTENTE_PAS = 7, ATTENTE_FIN = 10 };
constexpr uint32_t INTERVALLE_MS = 500;

} // namespace

void bd_image_progress::debut(uint32_t total)
{
    if (!attente_) return;
    ouvert_ = true;
    dernier_ = sys_get_milliseconds();
    en_attente_ = 0;
    wait_exec(attente_, ATTENTE_TOTAL, intptr_t(total));
}

void bd_image_progress::pas()
{
    if (!ouvert_) return;
    ++en_attente_;
    uint32_t maintenant = sys_get_milliseconds();
    if (maintenant - dernier_ < INTERVALLE_MS) return;
    uint32_t n = en_attente_;
    en_attente_ = 0;
    dernier_ = maintenant;
    wait_exec(attente_, ATTENTE_PAS, intptr_t(n));
}

void bd_image_progress::fin()
{
    if (!ouvert_) return;
    ouvert_ = false;
    wait_exec(attente_, ATTENTE_FIN, 0);
}

bd_image_progress::~bd_image_progress()
{
    /* The end is reported on the error path too: the caller's gauge closes. */
    if (!ouvert_) return;
    ouvert_ = false;
    try {
        wait_exec(attente_, ATTENTE_FIN, 0);
    } catch (...) {
    }
}

/*
** modeller/relational/relationnel_calc.h  --  who else hears the calculated attributes' notifications
**
** Open screens hear them through the screen engine; an observer set here
** hears each one too (the trigger, the occurrence, the new value), so that a
** headless caller can follow what a screen would show.
**
** Interface:  calc_notification_fn, calc_notification_poser
*/
#pragma once

#include "repository/api/bd.h"

using calc_notification_fn = void (*)(hmem trigger, const ii* occ, bool valeur);
void calc_notification_poser(calc_notification_fn f);

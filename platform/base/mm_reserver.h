/*
** platform/base/mm_reserver.h  --  room made ahead in the handle table
**
** Apart from mm.h, which every file includes: only a caller that knows how
** many handles it is about to make (a model load) needs this.
**
** Implemented in mm.cpp.
*/
#pragma once

#include <cstddef>

/* Room for `nb` more handles without the table growing; a hint, never a limit. */
void mm_reserver(size_t nb);

/*
** repository/store/mo_graph_int.h  --  what the graph writer and reader share (private to this folder)
**
** Interface:  mo_graph_environnement, mo_graph_place, mo_graph_apres
*/
#pragma once

#include <cstdint>

/* The identification of the environment a graph file is written in; a file
** of another is refused. */
const char* mo_graph_environnement();
/* Where a block of rounded size `arrondi` starts when the section has
** reached `position`: the same place, or the next segment when it does not
** fit in what is left of the current one. */
uint32_t mo_graph_place(uint32_t position, uint32_t arrondi, uint32_t chunk_len);
/* Where the section goes on once the block that ends at `position` is
** written: a block longer than a segment is followed by the next segment. */
uint32_t mo_graph_apres(uint32_t position, uint32_t arrondi, uint32_t chunk_len);

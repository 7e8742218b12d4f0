/*
** modeller/shell/textes_meta.h  --  the program's texts and meta-model look-ups, as every part of it asks them
**
** The program's windows, files and commands read their texts from its
** string lists and string table, and find concepts and attributes by name
** under the program's tool filter.  One set of these serves them all: each
** part names them in its own namespace (dg::, mf::, cmd::).
**
** Interface:  shell::liste, shell::chaine, shell::comp, shell::attr, shell::comp_si, shell::attr_si
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>
#include <string>

namespace shell {

/* Entry `index` of a string list of the program ("" when missing). */
std::string liste(uint32_t liste, uint32_t index);
/* A string-table entry of the program. */
std::string chaine(uint32_t id);

/* The concept or attribute of that name under the program's tool filter;
** raises 256 (a broken precondition) naming it when the meta-model does
** not have it. */
const meta_comp* comp(const char* nom);
const meta_attr* attr(const char* comp, const char* nom);
/* The same answering null. */
const meta_comp* comp_si(const char* nom);
const meta_attr* attr_si(const char* comp, const char* nom);

}  // namespace shell

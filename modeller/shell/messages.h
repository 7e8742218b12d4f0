/*
** modeller/shell/messages.h  --  showing a message, and the texts of the program's string lists
**
** A message is an alert on a display and one line "qor: ..." on stderr
** without one (a run from the command line), so that a script sees exactly
** one line per failure.
**
** Interface:  message_montrer, message_texte, liste_texte
*/
#pragma once

#include <cstdint>
#include <string>

/* Shows a message: an alert on a display, a line on stderr without one. */
void message_montrer(const std::string& texte);
/* Entry `index` of the program's string list `liste` ("" when missing). */
std::string liste_texte(uint32_t liste, uint32_t index);
/* The same entry filled with %0 and %1 (str_fmt.h). */
std::string message_texte(uint32_t liste, uint32_t index, const char* a = "", const char* b = "");

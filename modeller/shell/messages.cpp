/*
** modeller/shell/messages.cpp  --  texts of the program's string lists, filled
**
** Interface (messages.h):  liste_texte, message_texte
*/
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"

#include "platform/base/str_fmt.h"

std::string liste_texte(uint32_t liste, uint32_t index) { return shell::liste(liste, index); }

std::string message_texte(uint32_t liste, uint32_t index, const char* a, const char* b)
{
    std::string format = shell::liste(liste, index);
    return str_fmt_texte(qor_ctx(), format.c_str(), a ? a : "", b ? b : "");
}

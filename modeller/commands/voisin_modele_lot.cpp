/*
** modeller/commands/voisin_modele_lot.cpp  --  stand-in of the model-file opening that runs without windows
**
** Model files come with modeller/modelfile/, which replaces this file.
** Until then a model named on the command line is reported, once, as
** unreadable: missing, or not readable by this version.
*/
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/shell/shell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

/* The shell's messages: a model that cannot be read, and why. */
constexpr uint32_t LISTE_SHELL = 9000, MSG_ABSENT = 1, MSG_PAS_ENCORE = 2;

}  // namespace

bd_base* modele_ouvrir_lot(const char* nom, void*, ii*)
{
    std::FILE* f = std::fopen(nom, "rb");
    if (!f) {
        message_montrer(message_texte(LISTE_SHELL, MSG_ABSENT, nom, std::strerror(errno)));
        return nullptr;
    }
    std::fclose(f);
    message_montrer(message_texte(LISTE_SHELL, MSG_PAS_ENCORE, nom));
    return nullptr;
}

void modele_fermer_lot(bd_base*) {}

/*
** modeller/commands/commandes_int.h  --  private to modeller/commands: resource numbers and small helpers
*/
#pragma once

#include "modeller/shell/messages.h"
#include "modeller/shell/textes_meta.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>

struct fen_repres;

/* String lists of the commands (modeller/resources/commandes_textes.qrs). */
enum : uint32_t {
    LISTE_CMD_MESSAGES = 9101,      /* the commands' messages (below) */
    LISTE_INFOBULLES = 9111,        /* "key;text" tooltips of the toolbar */
    LISTE_APROPOS = 9020,           /* the About box's texts */
    LISTE_APROPOS_COLONNES = 9021,  /* its list's column titles */
    LISTE_PALETTE_TITRES = 21106,   /* palette 6: outside NewEra, in NewEra */
    LISTE_GREFFONS = 21670,         /* 28 an interface not installed, 29 a bad version */
    LISTE_ADDINS_DOSSIER = 1840,    /* 0: the add-ins folder */
    LISTE_FICHIERS_LIB = 1803,      /* file kind of libraries */
    CHAINE_ANNULER = 53,            /* "&Undo\tCtrl+Z" */
    CHAINE_REFAIRE = 54,            /* "&Redo\tCtrl+Z" */
    CHAINE_APROPOS_TITRE = 9000,    /* "About %0" */
    CHAINE_OUTIL_PALETTE = 9914,    /* "using a palette tool" */
    DLG_APROPOS = 9009,
};
/* Entries of LISTE_CMD_MESSAGES. */
enum : uint32_t {
    MSG_PAS_DISPONIBLE = 0,         /* a command whose subsystem is still to come */
    MSG_GABARIT_ABSENT = 1,         /* the template file cannot be read */
    MSG_SORTIE_ECHEC = 2,           /* the output file cannot be written */
    MSG_GABARIT_SANS_EXTERN = 3,    /* no EXTERN template */
    MSG_GABARIT_CHOIX = 4,          /* several templates or conditions: the choice dialog */
    MSG_GENERATION_FINIE = 5,       /* "Generation completed." */
    MSG_GABARIT_ERREURS = 6,        /* the template file has errors: its report */
};

namespace cmd {

using shell::attr;
using shell::attr_si;
using shell::chaine;
using shell::comp;
/* An integer attribute (0 when null or missing). */
uint32_t lire_entier(bd_base* base, const ii* occ, const meta_attr* a);
/* 1 with the target of a link. */
int lire_lien(bd_base* base, const ii* occ, const meta_attr* a, ii* cible);
/* The stand-in of a user's command: says that it is not available yet. */
void commande_absente();

}  // namespace cmd

/* The window's current schema: the root of the schema it shows (its own
** schema while the record has no root yet). */
const ii* schema_courant(const fen_repres* f);

/* The dispatchers of the router, by group: (window record or null, id) -> 1 handled. */
int dispatch_fichier(fen_repres* f, int32_t id);
int dispatch_edition(fen_repres* f, int32_t id);
int dispatch_affichage(fen_repres* f, int32_t id);
int dispatch_libelles(fen_repres* f, int32_t id);
int dispatch_montrer(fen_repres* f, int32_t id);
int dispatch_arranger(fen_repres* f, int32_t id);
int dispatch_listes(fen_repres* f, int32_t id);
int dispatch_delphi(fen_repres* f, int32_t id);
int dispatch_outils(fen_repres* f, int32_t id);
int dispatch_cles(fen_repres* f, int32_t id);
int dispatch_generer(fen_repres* f, int32_t id);
int dispatch_cible(fen_repres* f, int32_t id);
int dispatch_synon(fen_repres* f, int32_t id);
int dispatch_depot(fen_repres* f, int32_t id);
int dispatch_copie_depot(fen_repres* f, int32_t id);
int dispatch_rapports(fen_repres* f, int32_t id);

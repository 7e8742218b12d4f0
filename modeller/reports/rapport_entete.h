/*
** modeller/reports/rapport_entete.h  --  page header and footer texts of a report
**
** Two forms of one text: the display form a user edits, with functions
** spelt as tags ("<Page Number>"), and the coded form kept, saved and
** printed, with each function one character and literal text quoted
** ("\"Page \"p").  A printed page expands the coded form segment by segment,
** each segment aligned left, centred or right.
**
** Interface:  LISTE_ENTETE_*, DLG_CAR_SPECIAUX, entete_valeurs, car_speciaux_vecteur,
**             car_speciaux_dlg, entete_coder, entete_decoder, entete_segment_developper
*/
#pragma once

#include "platform/base/gui/gui_types.h"

#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
    LISTE_ENTETE_FONCTIONS = 1104,   /* the tags, in the order of their codes */
    LISTE_ENTETE_TITRES = 1002,      /* "Header", "Footer" */
    DLG_CAR_SPECIAUX = 3000,
};

/* What the functions of a page print. */
struct entete_valeurs {
    std::string fichier, modele, version, createur, heure, date, type;
    uint32_t page = 1;
};

/* The tags of string list `liste`, "%<T>0" filled with `concept` and only
** the part before a "|". */
std::vector<std::string> car_speciaux_vecteur(uint32_t liste, const std::string& nom_concept);
/* The Functions and Special Characters dialog on `texte`, titled by entry
** `index_titre` of `liste_titre`: 1 with the edited text in `texte` (at
** most 240 bytes), 0 when cancelled (`texte` unchanged). */
int car_speciaux_dlg(fenetre parent, std::string* texte, std::vector<std::string> tags, uint32_t liste_titre,
                     uint32_t index_titre);

std::string entete_coder(const std::string& affiche);
std::string entete_decoder(const std::string& code);
/* The next segment of `code` from `*curseur`, expanded; its alignment
** ('<', 'c' or '>') in `*alignement`.  The cursor moves past it. */
std::string entete_segment_developper(char* alignement, const std::string& code, size_t* curseur,
                                      const entete_valeurs& v);

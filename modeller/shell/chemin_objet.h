/*
** modeller/shell/chemin_objet.h  --  object paths: a textual reference to a symbol of a diagram window
**
** The window library asks a diagram window (event 77) for a reference to
** one of the objects it shows, by a path of segments separated by "/": an
** empty path asks for the count of graphic representations, "[n]" for the
** reference of the n-th (level 1), a time-stamp key for the representation
** with that key, the rest of the path being handed on to the concept of
** the object it stands for (message 40 to its dispatch procedure).
**
** Interface:  chemin_objet_resoudre, repres_compter, repres_par_cle, repres_par_rang,
**             repres_reference_ecrire, objets_representes_ecrire, objet_ref_formater,
**             chemin_objet_transmettre, CHEMIN_MESSAGE
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/str_dyn.h"
#include "platform/base/vqbs.h"

struct bd_valeur;
struct fen_repres;
struct ii;
struct meta_type;

/* The path continuation message to a concept's dispatch procedure:
** {40, level, rest of the path or null, output, representation (ii*), window record}. */
constexpr intptr_t CHEMIN_MESSAGE = 40;

int chemin_objet_resoudre(fen_repres* f, fen_evt* e);
uint32_t repres_compter(fen_repres* f);
int repres_par_cle(fen_repres* f, ii* representation, ii* objet, const bd_valeur* cle);
int repres_par_rang(fen_repres* f, ii* representation, ii* objet, uint32_t rang);
int repres_reference_ecrire(fen_repres* f, const ii* representation, const ii* objet, str_dyn sortie);
void objets_representes_ecrire(fen_repres* f, const ii* objet, str_dyn sortie);
/* Appends one value of a reference ("{" before the first, "," before the others). */
void objet_ref_formater(contexte_module* ctx, str_dyn sortie, const meta_type* type, const void* valeur);
int chemin_objet_transmettre(fen_repres* f, const ii* representation, const ii* objet, fen_evt* requete);

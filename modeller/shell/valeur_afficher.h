/*
** modeller/shell/valeur_afficher.h  --  attribute values as the short texts of lists and titles
**
** A value becomes the text a user reads: a text shows its first line, a
** value with possible values its display name, a concept number the
** concept's name, an identifier its lines run together; links are followed
** to the occurrence that owns the attribute.  Texts are appended to the
** caller's buffer, separated by ", " (" " with VAL_AFF_BLANC); a text cut to
** fit is cut after its last whole character.
**
** Interface:  VAL_AFF_*, valeur_afficher_formater, valeur_liberer,
**             occ_valeur_formater, occ_valeur_texte, ecran_actif_trouver,
**             ecran_occurrence_courante, ecran_selection_collecter,
**             unite_temps_suffixe, ecran_actif_poser, rapport_requete, RAPPORT_CB_*, appli_rapport_cb
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstddef>
#include <cstdint>

enum : uint32_t {
    VAL_AFF_REPRES = 0x1,       /* a project or schema reached through links is written */
    VAL_AFF_SECONDE = 0x2,      /* the second form of a possible value's name */
    VAL_AFF_BLANC = 0x4,        /* parts separated by a blank rather than ", " */
};
/* The concept of the attribute owner is not reached by any link (6145). */
constexpr int32_t ERR_VAL_AFF_LIEN = 6145;

/* Appends the text of one value of attribute `a`; a null value writes nothing. */
void valeur_afficher_formater(bd_base* base, char* sortie, size_t taille, const meta_attr* a, const bd_valeur* v,
                              uint32_t flags, const ii* occ);
/* Drops one reference on the value's handles. */
void valeur_liberer(contexte_module* ctx, bd_valeur* v);
/* Appends attribute `a` of the occurrence, following the concept's ordered
** collection to the concept that owns `a`; `largeur` bounds the part. */
void occ_valeur_formater(bd_base* base, char* sortie, size_t taille, const ii* occ, const meta_attr* a,
                         uint32_t largeur, uint32_t flags);
/* Appends the occurrence's text: its attributes in the order of its semantic
** collection, links followed to their ends; `autre` is never written. */
void occ_valeur_texte(bd_base* base, char* sortie, size_t taille, const ii* occ, const ii* autre, uint32_t largeur,
                      uint32_t flags);

/* The active object screen: its window and screen number; 1 when one is open. */
int ecran_actif_trouver(fenetre* f, uint32_t* numero);
int ecran_occurrence_courante(ii* occ);
/* A vector (16-byte identifiers) of the active screen's occurrence and the
** selected rows of its lists; 1 when something was collected. */
int ecran_selection_collecter(hmem* vecteur);
/* The object-screen engine tells which page dialog is the active screen's
** and the screen's number (none: f = 0). */
void ecran_actif_poser(fenetre f, uint32_t numero);

/* Replaces a time-unit code by its suffix ("1" -> "Sec."); at most 241 bytes. */
void unite_temps_suffixe(const meta_attr* a, char* texte);

/* ---- the application's report callback (rapport_rappel.cpp) --------------- */

/* Operations of a report request. */
enum : uint32_t {
    RAPPORT_CB_DEPART = 1,      /* the occurrence a concept's occurrences are enumerated from */
    RAPPORT_CB_VALEUR = 2,      /* a value's text */
    RAPPORT_CB_ELEMENT = 3,     /* a list element: nonzero leaves it out */
    RAPPORT_CB_CANDIDAT = 4,    /* a candidate occurrence of scope 0: nonzero leaves it out */
};
struct rapport_requete {
    uint32_t operation;
    bd_base* base;
    const ii* schema;           /* the schema reported */
    const meta_comp* comp;      /* 1: the concept enumerated */
    const meta_attr* attribut;  /* 2: the value's attribute; 3: the list attribute */
    const ii* occ;              /* 2: the value's occurrence; 3: the element; 4: the candidate */
    ii* depart;                 /* 1: the start occurrence, replaced when handled */
    char* texte;                /* 2: the value text so far, replaced when handled */
    size_t taille;
};
/* Nonzero when the request was handled (see each operation above). */
int appli_rapport_cb(rapport_requete* r);

/*
** modeller/reports/rtf.h  --  the RTF writer shared by the reports and the design documents
**
** A writer writes one Rich Text Format document into an open stream,
** forwards and in one pass: it keeps no tree, every call writes its bytes at
** once.  Fonts and paragraph styles are prepared first as small entries
** (memory blocks tagged "RTFF" and "RTFS") holding their RTF text ready-made,
** so that each paragraph and run is written by copying prepared text.  The
** vocabulary of control words is string list 9500; callers write the words
** the writer does not write itself with rtf_mot_ecrire.
**
** Lengths that callers hand over (margins, indents, tab stops, cell edges)
** are in drawing units of 0.01 mm; the writer converts them to twips.  The
** text area is taken as 12240 twips wide less the two margins wherever a
** centre or a right edge is computed.
**
** Interface:  rtf_ecrivain, rtf_retraits, rtf_tabulation, rtf_bordure, rtf_cellule,
**             RTF_* list indexes, rtf_sans_car_nommes,
**             rtf_ecrivain_init, rtf_fonte_creer, rtf_fonte_liberer, rtf_style_creer,
**             rtf_style_liberer, rtf_entete, rtf_mot_ecrire, rtf_paragraphe_debut,
**             rtf_paragraphe_fin, rtf_texte_ecrire, rtf_texte_liste_ecrire,
**             rtf_texte_fonte_ecrire, rtf_texte_liste_fonte_ecrire, rtf_fonte_ecrire,
**             rtf_vers_twips, rtf_entier_ecrire, rtf_twips_ecrire, rtf_retraits_formater,
**             rtf_bordures_ecrire, rtf_ligne_tableau, rtf_ligne_fin, rtf_puce_ecrire
** Raises:     0 for a box border asked of a table cell; what the stream, the
**             memory handles and the string lists raise passes through.
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>

struct es_flux;
struct fonte;

/* The writer's vocabulary. */
constexpr uint32_t LISTE_RTF_MOTS = 9500;
enum : uint32_t {
    RTF_ANSI = 0, RTF_DEBUT = 3, RTF_FIN = 4, RTF_SECTD = 5, RTF_SECT = 6, RTF_PARD = 7, RTF_PAR = 8,
    RTF_ENTETE_PAGE = 9, RTF_ENTETE_PAGE_FIN = 10, RTF_PIED_PAGE = 11, RTF_PIED_PAGE_FIN = 12,
    RTF_FEUILLE_ENTREE = 13, RTF_FORMAT_PARAGRAPHE = 14, RTF_QL = 15, RTF_QC = 16, RTF_QR = 17, RTF_QJ = 18,
    RTF_FONTES = 19, RTF_FONTES_FIN = 20, RTF_FONTE_DEBUT = 21, RTF_FONTE_FIN = 22, RTF_FEUILLE = 23,
    RTF_FEUILLE_FIN = 24, RTF_CELLULE = 25, RTF_LIGNE = 26, RTF_PAGE = 27, RTF_PUCE = 28, RTF_TDM = 29,
    RTF_TDM_FIN = 30, RTF_DATE = 31, RTF_NO_PAGE = 32, RTF_HEURE = 33,
};

/* Alignments of a style. */
enum : int32_t { RTF_CENTRE = 0, RTF_GAUCHE = 1, RTF_DROITE = 2, RTF_JUSTIFIE = 2356 };
/* Where a tab stop lies. */
enum : uint32_t { RTF_TAB_CENTRE_ZONE = 0, RTF_TAB_BORD_GAUCHE = 1, RTF_TAB_BORD_DROIT = 2, RTF_TAB_POSITION = 9999 };
/* A cell whose right edge is the right margin. */
constexpr int32_t RTF_BORD_MARGE = 17600;

/* While nonzero, bytes 149 and 160 are written as hexadecimal escapes like
** any byte above 127 instead of "\bullet " and "\~": texts of a platform
** whose character set gives those bytes no such meaning.  0 at start. */
extern int rtf_sans_car_nommes;

/* The writer.  The caller owns it (on its stack or in its generation
** record); nothing in it is freed by the writer. */
struct rtf_ecrivain {
    contexte_module* ctx;
    es_flux* flux;
    int32_t marge_gauche, marge_droite, marge_haut, marge_bas;   /* twips */
    int32_t dans_tableau;
};

/* Three {flag, value in 0.01 mm}: first-line, left, right indent. */
struct rtf_retraits {
    int32_t premiere_on; int32_t premiere;
    int32_t gauche_on;   int32_t gauche;
    int32_t droite_on;   int32_t droite;
};

struct rtf_tabulation {
    uint32_t genre;        /* 0 centred, 1 left, 2 right */
    int32_t position;      /* 0.01 mm, read in mode 9999 */
    uint32_t mode;         /* RTF_TAB_* */
};

struct rtf_bordure {
    uint32_t cote;         /* 1 right, 2 left, 3 top, 4 bottom, 5 box */
    uint32_t style;        /* 1 single, 2 thick, 3 shadowed, 4 double, 5 hairline */
};

struct rtf_cellule {
    int32_t bord_droit;    /* 0.01 mm, or RTF_BORD_MARGE */
    uint32_t nb_bordures;
    const rtf_bordure* bordures;
};

/* Margins in 0.01 mm, {left, bottom, right, top}. */
void rtf_ecrivain_init(rtf_ecrivain* e, contexte_module* ctx, es_flux* flux, const int32_t marges[4]);

/* A font entry (tag "RTFF", one reference): "\f<n>" and its character
** format (\f3\b\i\ul\fs24).  The writer argument is not used. */
hmem rtf_fonte_creer(rtf_ecrivain* e, uint32_t numero, const fonte* f);
void rtf_fonte_liberer(contexte_module* ctx, hmem entree);
/* A style entry (tag "RTFS", one reference) with its paragraph format and
** its style-sheet entry; it keeps its own copy of the font's format. */
hmem rtf_style_creer(rtf_ecrivain* e,
                     uint32_t numero,                   /* the number after "\s" */
                     const char* nom,                   /* the style's name in the style sheet */
                     hmem fonte,                        /* a font entry */
                     int32_t alignement,                /* RTF_CENTRE ... RTF_JUSTIFIE */
                     uint32_t nb_tabs,
                     const rtf_tabulation* tabs,
                     const rtf_retraits* retraits);     /* or null */
void rtf_style_liberer(contexte_module* ctx, hmem entree);

/* The document header: "{\rtf1\ansi", the font table, the style sheet, the margins. */
void rtf_entete(rtf_ecrivain* e, uint32_t nb_fontes, const hmem* fontes, uint32_t nb_styles, const hmem* styles);
/* Entry `index` of list 9500 as it stands. */
void rtf_mot_ecrire(rtf_ecrivain* e, uint32_t index);

/* "\pard\plain", "\intbl" inside a table, indents, the font's format, the
** style's format, the paragraph's borders and one blank. */
void rtf_paragraphe_debut(rtf_ecrivain* e, const rtf_retraits* retraits, uint32_t nb_bordures,
                          const rtf_bordure* bordures, hmem fonte, hmem style);
/* "\par " outside a table; nothing inside (the caller ends cells). */
void rtf_paragraphe_fin(rtf_ecrivain* e);

/* A zero-ended text with its escapes. */
void rtf_texte_ecrire(rtf_ecrivain* e, const char* texte);
void rtf_texte_liste_ecrire(rtf_ecrivain* e, uint32_t liste, uint32_t index);
/* "{\plain<format> <text>}". */
void rtf_texte_fonte_ecrire(rtf_ecrivain* e, hmem fonte, const char* texte);
void rtf_texte_liste_fonte_ecrire(rtf_ecrivain* e, hmem fonte, uint32_t liste, uint32_t index);
/* The font's character format and one blank. */
void rtf_fonte_ecrire(rtf_ecrivain* e, hmem fonte);

/* 0.01 mm to twips, truncated toward zero. */
int32_t rtf_vers_twips(int32_t valeur);
void rtf_entier_ecrire(rtf_ecrivain* e, int32_t valeur);
void rtf_twips_ecrire(rtf_ecrivain* e, int32_t valeur);
/* "\fi", "\li", "\ri" of the pairs set, cut to capacite - 1 bytes; "" without record. */
void rtf_retraits_formater(char* sortie, size_t capacite, const rtf_retraits* retraits);
/* Border words for a paragraph (cible 1) or a table cell (cible 2). */
void rtf_bordures_ecrire(rtf_ecrivain* e, uint32_t nb, const rtf_bordure* bordures, int32_t cible);

/* A table row definition; sets the in-table flag.  Frame kinds: 0 none, 1
** top row, 2 inner row, 3 bottom row of a framed table. */
void rtf_ligne_tableau(rtf_ecrivain* e, int32_t genre_cadre, uint32_t style_cadre, int32_t retrait_gauche,
                       uint32_t nb_cellules, const rtf_cellule* cellules);
/* "\row"; clears the in-table flag. */
void rtf_ligne_fin(rtf_ecrivain* e);
void rtf_puce_ecrire(rtf_ecrivain* e);

/*
** modeller/modelfile/fichier_modele.h  --  the bytes of model files: sections, the version record
**
** A model file is a short sequence of tagged sections: "VERSION" (who wrote
** it, which kind, which format version), "CVT" (the writer's character
** table), "APPL" (the model's Open password), "DB" (the repository image)
** and, in files of older releases, "DELIM" (the model's word delimiters).
** A section is its tag as a text, a u32 holding the ABSOLUTE file position
** of the byte after its payload, then the payload; integers are
** little-endian, written byte by byte.  There is no count and no
** terminator: a reader asks for the sections it wants in a fixed order and
** a section that is not next is absent.  Files written before sections
** existed start with nine texts and the image.  Report, transfer and
** integration parameter files share the framing and the version record.
**
** Everything read is bounded before use: a section's end must lie within
** the file and after its own field, a reader must stop exactly at its
** section's end, texts are read into fixed buffers from lines of bounded
** length.  A file that breaks any of these raises MODELE_ERR_CORROMPU.
**
** Interface:  MODELE_ERR_CORROMPU, fic_ecrire_octet, fic_ecrire_u32,
**             fic_lire_octet, fic_lire_u16, fic_lire_u32, texte_lire,
**             section_ecrire, section_lire, version_rec, version_rec_init,
**             version_type_liste, version_type_trouver, version_rec_ecrire,
**             version_rec_lire, version_comparer, version_verifier,
**             version_refus_afficher, version_plus_ancienne_avertir,
**             version_fic_lire, tete_ancienne_lire, fic_version_controler,
**             fichier_est_du_type, plateforme_differe, cvt_drapeaux,
**             cvt_ecrire, cvt_lire, delim_lire, appl_ecrire, appl_lire,
**             versions_modele, versions_rapport, versions_transfert
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>
#include <cstddef>

struct fichier;
struct bd_valeur;

/* A model file that fails a check of its framing: "This file is corrupted." */
constexpr int32_t MODELE_ERR_CORROMPU = 6402;

/* ---- primitive encodings ------------------------------------------------ */

void fic_ecrire_octet(fichier* f, uint8_t v);
void fic_ecrire_u32(fichier* f, uint32_t v);
uint8_t fic_lire_octet(fichier* f);
uint16_t fic_lire_u16(fichier* f);
uint32_t fic_lire_u32(fichier* f);
/* One text in the form fic_ecrire_str writes it (a line, "\\", "\n" and
** "\r" escaped), keeping taille - 1 bytes.  A line longer than `max_brut`
** bytes, or data that ends first, answers -1 (the position is then
** anywhere); else the length kept. */
int texte_lire(fichier* f, char* tampon, size_t taille, size_t max_brut);

/* ---- sections ----------------------------------------------------------- */

using section_ecrivain = void (*)(fichier* f, void* donnees);
/* Reads the payload; `fin` is the section's end.  0 means "not accepted":
** the file then moves to the end.  Otherwise the reader must have stopped
** exactly at `fin`. */
using section_lecteur = int (*)(fichier* f, void* donnees, int64_t fin);

/* Writes one section around the writer's payload; answers the end of the file. */
int64_t section_ecrire(fichier* f, const char* tag, section_ecrivain ecrivain, void* donnees);
/* Reads one section when the next tag is `tag`: 0 when it is not (the file
** stays where it was), else the reader's result (1 without a reader).
** Raises MODELE_ERR_CORROMPU for an end outside the file or a payload that
** a reader overran, cut short, or left unread. */
int section_lire(fichier* f, const char* tag, section_lecteur lecteur, void* donnees);

/* ---- the version record --------------------------------------------------- */

/* Five zero-terminated texts of at most 30 characters. */
struct version_rec {
    char acronyme[31];
    char version[31];
    char genre[31];                 /* the kind's upper name ("MODEL"), or its code */
    char compatible[31];
    char plateforme[31];            /* "WIN" or "OS2" */
};
static_assert(sizeof(version_rec) == 155, "five 31-byte fields");

/* The version lists written and accepted, first the one written; 0-ended. */
extern const uint32_t versions_modele[];
extern const uint32_t versions_rapport[];
extern const uint32_t versions_transfert[];

/* Fills `rec` from version list `liste` and this platform; answers the index
** of the kind's triple in its kind list, or -1. */
int version_rec_init(version_rec* rec, uint32_t liste);
/* Entry 4 of the list as a number when there is one, else 9008. */
uint32_t version_type_liste(uint32_t liste);
/* The first triple whose column `colonne` equals `texte`: its index, and the
** entries asked for (31 bytes each, may be null); -1 when none. */
int version_type_trouver(uint32_t liste_types, const char* texte, int colonne, char* code, char* nom_haut,
                         char* nom_bas);
void version_rec_ecrire(fichier* f, const version_rec* rec);
/* Reads the five texts (a section reader: `donnees` is the record). */
int version_rec_lire(fichier* f, void* rec, int64_t fin);
/* Bits: 1 acronyms, 2 kinds, 4 versions, 8 compatible versions differ. */
uint32_t version_comparer(const version_rec* a, const version_rec* b);
/* 1 when an accepted list matches the file's record (its index and record
** given back), else 0 after the refusal alert when `avertir` is set. */
int version_verifier(const version_rec* fic,            /* what the file holds */
                     const uint32_t* acceptees,         /* 0-ended version list ids */
                     uint32_t id_appli,                 /* string naming the application, 0: the product */
                     int* index,                        /* out: the accepting id's position, or null */
                     version_rec* trouvee,              /* out: the matching record, or null */
                     int avertir);
void version_refus_afficher(const version_rec* fic, uint32_t id_appli);
/* 0 no question was needed, 1 the user goes on, 2 the user cancels. */
int version_plus_ancienne_avertir(const version_rec* courante, const version_rec* fic);
/* The five texts of an old file's head, then the check. */
int version_fic_lire(fichier* f, const uint32_t* acceptees, uint32_t id_appli, int* index, version_rec* trouvee,
                     version_rec* fic, int avertir);
/* The old head whole; with `mdp`, a non-empty Open password is asked. */
int tete_ancienne_lire(fichier* f, const uint32_t* acceptees, uint32_t id_appli, int* index, version_rec* trouvee,
                       version_rec* fic, int avertir, int mdp);
/* Opens the file and checks its version (alerts shown); 1 when accepted. */
int fic_version_controler(const char* nom, const uint32_t* acceptees, uint32_t id_appli, int* index);
/* The same without any message. */
int fichier_est_du_type(const char* nom, const uint32_t* acceptees);
/* 1 when values of the file need this platform's conversions. */
int plateforme_differe(const version_rec* trouvee, const version_rec* fic);

/* ---- the payloads of "CVT", "DELIM" and "APPL" ------------------------------ */

/* Bit 1: the file's character table differs from this platform's; bit 2:
** its text marker does.  Set while a "CVT" section is read, cleared before
** an old head is read. */
extern uint32_t cvt_drapeaux;

void cvt_ecrire(fichier* f, void* donnees);
int cvt_lire(fichier* f, void* donnees, int64_t fin);
/* Reads the delimiters into `donnees` (244 bytes); more than 243 is a
** corrupted file. */
constexpr size_t DELIM_MAX = 243;
int delim_lire(fichier* f, void* donnees, int64_t fin);
/* `donnees`: the Open password value (a bd_valeur holding the stored
** hash), or null for none. */
void appl_ecrire(fichier* f, void* donnees);
/* `donnees`: an appl_donnees.  A stored password must be one of our
** hashes within the work bounds (else the file is corrupted); it is then
** asked (Open).  1 when the model may be opened. */
int appl_lire(fichier* f, void* donnees, int64_t fin);
struct modele_fic_contexte;
struct appl_donnees {
    void* donnees;                  /* the caller's reader data */
    modele_fic_contexte* contexte;
};

/*
** platform/base/es.h  --  streams: text and bytes to a file, to memory, or to a report
**
** A stream record (`es_flux`) is embedded in its owner's record; all zero is
** a closed stream.  Kinds:
**   ES_FICHIER (1)  a file.  Written streams go to a temporary file beside the
**                   target that replaces it at es_fermer2, so an abandoned or
**                   failed stream never damages the old file.  With ES_F_LIRE
**                   the file is read.
**   ES_MEMOIRE (2)  text kept in memory, handed back by es_fermer2.
**   ES_RAPPORT (3)  a report: text kept in memory and handed at close to the
**                   report viewer the GUI installs (which may give the stream a
**                   window, and may set `accepter` on an evaluation).  With
**                   ES_F_FICHIER it is also written to a file the user names
**                   when the stream opens.
** Flags: a file stream asks the chooser when no name is given, a written
** one also with ES_F_DEMANDER (the save chooser, the name proposed, the
** prompt as its title); ES_F_LIRE opens for reading (the open chooser).
** Other bits are kept for the viewer.
**
** Line ends: "$n" of es_ecrire_fmt and es_fin_ligne are "\n" unless the
** stream's owner sets another (a file format that wants CR LF).  Argument
** texts are written unchanged.
**
** Length-prefixed strings come in the three forms a stream can be set to:
** ES_LONGUEUR_CHIFFRE (the default) writes the length as one or two
** characters of the digit alphabet "0-9A-Za-z-_" (a first value with bit
** 0x20 announces two characters: (first & 0x1F) * 32 + second), so the text
** stays printable; ES_LONGUEUR_OCTET writes one length byte; ES_LONGUEUR_LIGNE
** writes the text as fic_ecrire_str does, one value a line, which
** fic_lire_str reads back too.
**
** Interface:  es_ouvrir2, es_ouvrir_avec_fa2, es_ouvrir_memoire, es_fermer2,
**             es_abandonner, es_est_ouvert, es_get_nom, es_get_texte,
**             es_ecrire, es_ecrire_str, es_ecrire_fmt, es_ecrire_fmt_indirect,
**             es_ecrire_len_str, es_lire, es_lire_ligne, es_lire_ligne_sd,
**             es_lire_len_str, es_get_position, es_set_position, es_fin_ligne, es_set_fin_ligne,
**             es_set_forme_longueur, es_set_visionneuse
** Raises:     writes and es_lire raise the file codes (ERR_FICHIER_ECRIRE,
**             ERR_FICHIER_LIRE); opening, closing and the length-prefixed
**             reads and writes answer codes instead.
*/
#pragma once

#include "platform/base/fic.h"
#include "platform/base/str_dyn.h"
#include "platform/base/str_fmt.h"
#include "platform/base/vqbs.h"

#include <cstdint>
#include <functional>
#include <string>

struct es_flux {
    void* interne;            /* null while closed */
    void* fenetre;            /* the report's window, null when it has none */
    int32_t accepter;         /* report viewer: the evaluation was accepted */
    int32_t evaluation;       /* report: to be shown as an evaluation to accept */
    int32_t liste_messages;   /* report: string list of the viewer's texts */
};

enum : int32_t { ES_FICHIER = 1, ES_MEMOIRE = 2, ES_RAPPORT = 3 };
enum : int32_t { ES_F_FICHIER = 0x0001, ES_F_DEMANDER = 0x2000, ES_F_LIRE = 0x8000 };

/* Results of es_fermer2. */
enum : int32_t {
    ES_FERME = 0,        /* closed; text was written */
    ES_PAS_OUVERT = 1,   /* there was no open stream */
    ES_ECHEC = 2,        /* writing failed: the file was not replaced */
    ES_VIDE = 3,         /* closed; nothing was written */
};

/* Opens `flux`.  `nom`: the file (or the name proposed when asking);
** `invite`: the chooser's title, the report's title.  Answers 0 when the
** stream is open, ERR_ANNULE when the user chose no file, otherwise the
** error's code (a file chosen by the user that cannot be opened is also
** shown to the user).  Never raises. */
int es_ouvrir2(contexte_module* ctx, void* parent, es_flux* flux, int32_t genre, int32_t flags, const char* nom,
               const char* invite);
/* The same with the file types the chooser offers. */
int es_ouvrir_avec_fa2(contexte_module* ctx, void* parent, es_flux* flux, int32_t genre, int32_t flags,
                       const char* nom, const char* invite, const fic_attr* types);
/* A stream reading `taille` bytes held in memory (copied). */
int es_ouvrir_memoire(contexte_module* ctx, es_flux* flux, const void* donnees, size_t taille);

/* Closes `flux`: ES_FERME, ES_VIDE, ES_ECHEC or ES_PAS_OUVERT.  The window
** and the viewer's words stay in the record for the owner to read.  For
** memory and report streams, `texte` (when not null) receives a new block
** (tag "ESTX") with the text and a zero byte after it (binary text: its
** length is the block size - 1).  A file stream that failed is not put in
** place; a failure found while closing is shown to the user.  `options` is 0. */
int es_fermer2(contexte_module* ctx, es_flux* flux, hmem* texte = nullptr, int32_t options = 0);
/* Closes without putting anything in place (error paths); never raises. */
void es_abandonner(contexte_module* ctx, es_flux* flux);

int es_est_ouvert(const es_flux* flux);
/* The file of a file stream or of a report saved to a file; "" otherwise. */
const char* es_get_nom(const es_flux* flux);
/* The text written so far to a memory or report stream. */
const std::string& es_get_texte(const es_flux* flux);

void es_ecrire(contexte_module* ctx, es_flux* flux, const void* donnees, size_t taille);
void es_ecrire_str(contexte_module* ctx, es_flux* flux, const char* texte);
/* The format of str_fmt.h, arguments as addresses, "$n" the stream's line end. */
void es_ecrire_fmt_indirect(contexte_module* ctx, es_flux* flux, const char* format, const void* const* args,
                            size_t nb_args);

template <class... A>
inline void es_ecrire_fmt(contexte_module* ctx, es_flux* flux, const char* format, A... args)
{
    const void* tab[sizeof...(A) + 1] = {str_fmt_detail::arg(args)...};
    es_ecrire_fmt_indirect(ctx, flux, format, tab, sizeof...(A));
}

/* Reads exactly `taille` bytes; raises ERR_FICHIER_LIRE when the data ends first. */
void es_lire(contexte_module* ctx, es_flux* flux, void* donnees, size_t taille);

enum : int32_t { ES_FIN = 4 };
/* The next line without its line end (a CR before LF is dropped); 0, or
** ES_FIN at the end of the data. */
int es_lire_ligne(contexte_module* ctx, es_flux* flux, std::string* ligne);
/* The same into a dynamic string, whose text the line replaces. */
int es_lire_ligne_sd(contexte_module* ctx, es_flux* flux, str_dyn ligne);

enum es_forme_longueur { ES_LONGUEUR_CHIFFRE, ES_LONGUEUR_OCTET, ES_LONGUEUR_LIGNE };
void es_set_forme_longueur(es_flux* flux, es_forme_longueur forme);
/* 0, or the error's code (a text too long for the form: ERR_PRECONDITION). */
int es_ecrire_len_str(contexte_module* ctx, es_flux* flux, const char* texte);
/* Keeps taille - 1 bytes of the text and skips the rest.  0, or
** ERR_FICHIER_LIRE at the end of the data or on a malformed length. */
int es_lire_len_str(contexte_module* ctx, es_flux* flux, char* buf, size_t taille);
/* The read position, counted in bytes from the start of the data; a reader
** may set it back to one it took (a file stream reads again from there). */
uint64_t es_get_position(contexte_module* ctx, es_flux* flux);
void es_set_position(contexte_module* ctx, es_flux* flux, uint64_t position);

/* Flags of an open stream (es_set_drapeaux): ES_D_AUTRE_PLATEFORME, the
** data was written on another platform and its texts are converted when
** read (str_nxlate).  A closed stream has none. */
enum : int32_t { ES_D_AUTRE_PLATEFORME = 0x1 };
void es_set_drapeaux(es_flux* flux, int32_t drapeaux);
int32_t es_get_drapeaux(const es_flux* flux);

const char* es_fin_ligne(const es_flux* flux);
void es_set_fin_ligne(es_flux* flux, const char* fin);

/* The report viewer.  `ouvrir` may answer a window for the report (kept in
** `fenetre`); `fermer` receives the finished text to show.  Without a
** viewer, reports have no window and their text goes only where the owner
** sends it (es_fermer2's `texte`, or the file). */
struct es_visionneuse {
    std::function<void*(contexte_module*, es_flux*, void* parent, const char* titre, int32_t flags)> ouvrir;
    std::function<void(contexte_module*, es_flux*, const std::string& texte)> fermer;
};
void es_set_visionneuse(es_visionneuse v);

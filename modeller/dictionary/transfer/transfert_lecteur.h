/*
** modeller/dictionary/transfer/transfert_lecteur.h  --  cutting a transfer data file into values
**
** The reader knows bytes only: separators, markers and lengths, all
** expanded beforehand.  It holds the whole file in memory (a transfer file
** is a model's worth of text) and stands at one position; every operation
** leaves `position` where the next value starts.  Nothing here touches the
** repository, so that the cutting can be fed any bytes on its own.
**
** Interface:  transfert_lecteur, LECT_* statuses, lecteur_valeur, lecteur_texte,
**             lecteur_separateur, lecteur_sauter, lecteur_fin_concept, champ_lu,
**             lecteur_champ_lire, valeur_rogner
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/* What the last read met. */
enum : int32_t {
    LECT_RIEN = 0, LECT_SEP_CONCEPT = 1, LECT_SEP_ENREG = 2, LECT_SEP_CHAMP = 3, LECT_DEBUT_TEXTE = 4,
    LECT_FIN_TEXTE = 5, LECT_INVALIDE = 6, LECT_FIN_FICHIER = 7, LECT_MAX = 8,
};

struct transfert_lecteur {
    std::string donnees;
    size_t position = 0;
    int32_t statut = LECT_RIEN;
    bool fichier_unique = true, longueur_fixe = false;
    std::string sep_champ, sep_enreg, sep_concept, debut_texte, fin_texte;
};

/* A delimited (or fixed-length) value of at most `max` bytes; false when empty. */
bool lecteur_valeur(transfert_lecteur* l, size_t max, std::string* valeur);
/* A value between the text markers (at most `max` bytes in fixed-length
** mode, `max` 0 meaning no limit); false when the record has none here. */
bool lecteur_texte(transfert_lecteur* l, size_t max, std::string* valeur);
/* The separator that follows, consumed; LECT_RIEN (nothing moved) when none. */
int32_t lecteur_separateur(transfert_lecteur* l);
/* Skips `n` bytes; false (nothing moved) past the end. */
bool lecteur_sauter(transfert_lecteur* l, size_t n);
/* True when the concept ends here (its footer, then the concept separator
** or the file's footer and end); the reader then stands after it. */
bool lecteur_fin_concept(transfert_lecteur* l, size_t pied_concept, size_t pied_fichier);

/* What the record reader needs of one descriptor. */
struct champ_lu {
    bool texte = false;          /* between the markers: long text, point list, hierarchical name */
    bool points = false;         /* a point list */
    bool nom_hierarchique = false;
    bool suffixe = false;        /* the descriptor has a suffix */
    size_t prefixe_long = 0, suffixe_long = 0;
    int32_t longueur = 0;        /* fixed-length width */
};
/* Reads one descriptor's value and the separator after it, trimmed as the
** export wrote it (`pieds`: the footers' lengths that may end the value).
** Answers whether a value was read; `l->statut` tells what ended it. */
bool lecteur_champ_lire(transfert_lecteur* l, const champ_lu& c, size_t pied_concept, size_t pied_fichier,
                        std::string* valeur);

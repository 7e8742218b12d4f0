/*
** addins/uniface/cif_lire.h  --  the CIF reader's text layer: lines, logical records, tokens, properties
**
** Nothing here touches the repository or the add-in's resources, so that the
** reverse run and the fuzz target read a file the same way.  The line reader
** takes its bytes from a source function, block by block; the record
** assembler joins physical lines into one logical record; the tokenizer and
** the property reader cut a record's text.
**
** Interface:  cif_source, cif_lecteur, cif_lecture_init, cif_ligne_lire, cif_octets_lus,
**             cif_enreg, cif_enreg_vider, cif_ligne_ajouter, cif_jeton_lire, cif_nom_lire,
**             cif_jeton_attendre, cif_propriete_lire, nombre_lire, blancs_finaux_oter,
**             cif_format_lire, cif_nom_qualifie, cif_relation_noms, CIF_*
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

/* Limits of the reader. */
constexpr size_t CIF_BLOC = 16000, CIF_LIGNE_MAX = 4095, CIF_ENREG_MAX = 64000, CIF_JETON_MAX = 128,
                 CIF_TEXTE_MAX = 31000;

/* Fills at most `n` bytes; answers how many (0 at the end of the file). */
using cif_source = std::function<size_t(char* tampon, size_t n)>;

struct cif_lecteur {
    cif_source source;
    std::string bloc;               /* the block read last */
    size_t curseur = 0;
    uint64_t nb_blocs = 0;
    uint64_t octets = 0;            /* bytes read from the source */
    int repousse = -1;              /* one byte given back, -1 none */
    bool fin = false;               /* Ctrl-Z or the end of the data was met */
    uint32_t ligne = 0;             /* number of the line read last, from 1 */
};
void cif_lecture_init(cif_lecteur* l, cif_source source);
/* The next physical line (at most CIF_LIGNE_MAX characters kept); 0 at the end of the file. */
int cif_ligne_lire(cif_lecteur* l, std::string* ligne);
/* Bytes consumed so far. */
uint64_t cif_octets_lus(const cif_lecteur* l);

/* One logical record being assembled. */
struct cif_enreg {
    std::string texte;
    uint32_t premiere_ligne = 0;
    bool suite = false;             /* the last line ended in a single "#" */
    bool tronque = false;           /* a line was dropped for the size limit */
};
void cif_enreg_vider(cif_enreg* e);
/* Appends one line ("##" one "#", a final single "#" a line break that opens
** the continuation).  Answers 1 the first time a line is dropped because the
** record would reach CIF_ENREG_MAX characters. */
int cif_ligne_ajouter(cif_enreg* e, const char* texte, size_t n);

/* The next token into `jeton`; the text after it, or null when none is left. */
const char* cif_jeton_lire(const char* texte, std::string* jeton);
/* The same, but null also for the tokens "(", ")" and ",". */
const char* cif_nom_lire(const char* texte, std::string* jeton);
/* The text after the next token when it is `mot` (letter case aside), else null. */
const char* cif_jeton_attendre(const char* texte, const char* mot);

/* Property codes: single letters are their upper-case letter, "@" itself,
** the two-letter codes E? below, triggers 1 to 26 their number. */
enum : int {
    CIF_P_AUCUNE = -1,              /* the token is not a property */
    CIF_P_FIN = -2,                 /* a lone "#" */
    CIF_P_INCONNUE = -3,
    CIF_P_EB = 1000, CIF_P_EC, CIF_P_ED, CIF_P_EI, CIF_P_EM, CIF_P_EN, CIF_P_EP, CIF_P_ER, CIF_P_EV, CIF_P_EW,
    CIF_P_EY,
};
inline bool cif_declencheur(int code) { return code >= 1 && code <= 26; }
/* The next property: its code, its token (as written) and its value (trailing
** blanks removed); the text after it.  A token that is no property gives
** CIF_P_AUCUNE and the text unchanged; null when nothing is left. */
const char* cif_propriete_lire(const char* texte, int* code, std::string* jeton, std::string* valeur);

/* The number made of the leading decimal digits (0 without any; saturates). */
uint32_t nombre_lire(const char* texte);
void blancs_finaux_oter(std::string* texte);
/* A packing code: 1 when valid; letters, length and decimals given back. */
int cif_format_lire(const std::string& valeur, std::string* code, uint32_t* longueur, uint32_t* decimales);
/* Splits "name.qualifier" at its last "." after the first character; 0 when
** the name is empty or ends with ".". */
int cif_nom_qualifie(std::string* nom, std::string* qualifiant);
/* "PARENT->CHILD"; 0 without "->". */
int cif_relation_noms(const std::string& jeton, std::string* premier, std::string* second);

/*
** repository/api/rev.h  --  catalogue reverse engineering: the reverse block and the row
**
** A target library describes, in the reverse block of its descriptor, the
** records a catalogue delivers and the fields of each; the host fills the
** rest of the block and hands it to the reverse engine.  Rows come from an
** extraction file (rev_source_fichier.h) or from live catalogue queries, one
** record name and one text per field, into a rev_ligne.
**
** The repository records named below (bd_base, ii) belong to the repository
** API, and the SQL handles to the SQL call layer; this header only points
** at them.
**
** rev_exec reads every record of the block's source and applies it to the
** repository: each record finds or creates one occurrence, each field sets
** an attribute at the end of a path of links, a user-defined property, a
** link to another reversed occurrence, or calls back the library.  The run
** belongs to the caller's named transaction, which the caller ends or
** rolls back.
**
** Interface:  cible_champ_rev, cible_enreg_rev, rev_recette, rev_colonne,
**             rev_requete, rev_bloc, REV_* flags, rev_correspondance, the
**             callback types, rev_ligne, rev_ligne_vider, rev_ligne_poser,
**             rev_ligne_valeur, rev_ligne_liberer, rev_etat, rev_exec,
**             rev_get_val, rev_enreg_numero, rev_execution_numero, rev_instruction, rev_trouvee_verifier,
**             rev_membre_trouver, rev_membre_trouver_texte, rev_lien_attendu, rev_en_cours,
**             REV_ERR_*
*/
#pragma once

#include "platform/base/str_dyn.h"
#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>

struct bd_base;
struct es_flux;
struct ii;
struct meta_attr;
struct meta_coll;
struct meta_type;
struct rev_etat;

/* Codes rev_exec raises. */
enum : int32_t {
    REV_ERR_TYPE = 0x1000,           /* a field's attribute has a value type a catalogue text cannot give */
    REV_ERR_NOUVEAU = 0x1001,        /* REV_ENREG_NOUVEAU: an occurrence this run did not create */
};

/* A record callback: phase 0 before the fields (the occurrence arrives null;
** 0 skips the record; an occurrence put there is used instead of a new
** one), phase 1 after them. */
using rev_rappel_enreg = int32_t (*)(bd_base* db, ii* occ, int32_t phase, uint32_t parametre, void* descripteur);
/* A field callback: 0 ends the record at once. */
using rev_rappel_champ = int32_t (*)(bd_base* db, ii* occ, const char* texte, uint32_t parametres, void* descripteur);

/* One entry of a value map (the target of a plain attribute field), ended by
** a null text.  REV_TOUT_TEXTE as the text matches any value.  For a text
** type the value is the address of a text. */
struct rev_correspondance {
    const char* texte;
    uintptr_t valeur;
};
inline const char* const REV_TOUT_TEXTE = reinterpret_cast<const char*>(1);

/* ---- descriptions supplied by the target libraries ---------------------- */

/* Flags of a field description. */
enum : uint32_t {
    REV_CHAMP_CHEMIN = 0x0007,       /* path length 1 to 4; 0: a property or callback field */
    REV_CHAMP_RAPPEL = 0x0010,       /* `cible` is a callback */
    REV_CHAMP_PROPRIETE = 0x0020,    /* `cible` names a user-defined property */
    REV_CHAMP_CONCAT = 0x0040,       /* pieces are concatenated; without 0x80 the length is fixed */
    REV_CHAMP_LIGNES = 0x0080,       /* pieces are joined with a line break; trimmed */
    REV_CHAMP_MORCEAUX = 0x0100,     /* extraction file: value in 64-character chunks */
    REV_CHAMP_TEXTE = 0x0200,        /* multi-line text */
    REV_CHAMP_SANS_CASSE = 0x0400,   /* the value map ignores case */
    REV_CHAMP_REQUIS = 0x0800,
    REV_CHAMP_JUSQUA_MARQUE = 0x1000,/* token mode: the value runs to the text end marker */
    REV_CHAMP_CREE = 0x2000,         /* references count only occurrences created by this run */
    REV_CHAMP_AVANT_LIENS = 0x4000,  /* a callback applied before the links of the key of an occurrence the
                                        record made (they wait: rev_lien_attendu); usually after them */
    REV_CHAMP_OPTION = 0xF0000000,   /* option number n (1-15) in bits 28-31, 0 always */
};

struct cible_champ_rev {
    const char* nom;
    const void* cible;               /* property name, callback (< 248: service offset) or value map
                                        (rev_correspondance[]) */
    int16_t pas[4];                  /* meta offsets of the path, or a callback's two parameters */
    uint16_t longueur;               /* fixed or maximum length */
    uint32_t flags;                  /* REV_CHAMP_* */
};

/* Flags of a record description. */
enum : uint16_t {
    REV_ENREG_PAR_CLE = 0x0001,      /* found or created by its key */
    REV_ENREG_TROUVER = 0x0002,      /* with 0x0001: never created */
    REV_ENREG_FUSION = 0x0004,       /* consecutive rows with equal keys are merged */
    REV_ENREG_NOUVEAU = 0x0008,      /* must be created by this run */
    REV_ENREG_LIENS_A_LA_FIN = 0x0010,/* with 0x0001: the key's links of an occurrence the record made wait
                                        for the record's end, its callback's phase 1 included; callbacks
                                        find them with rev_lien_attendu */
};

struct cible_enreg_rev {
    const char* nom;
    const void* rappel;              /* record callback (< 248: service offset), or null */
    uint32_t parametre;
    const cible_champ_rev* champs;
    int16_t nb_champs;
    int16_t composante;              /* meta offset of the component to create */
    int16_t genre;                   /* bit in the block's record-kinds mask; -1 always enabled */
    uint16_t flags;                  /* REV_ENREG_* */
};

/* A key recipe: the component, then one source per key attribute (a meta
** offset, or 0x8000 plus a byte offset from the recipe base). */
struct rev_recette {
    uint16_t mots[5];
};

/* ---- live queries --------------------------------------------------------- */

struct rev_colonne {
    const char* expression;
    int32_t champ;                   /* field index in the record */
};

/* A custom executor: phase 1 runs the statement, phase 0 asks for a further
** result set; 0 means none. */
using rev_executeur = int32_t (*)(int32_t phase, void* descripteur);

struct rev_requete {
    const rev_colonne* colonnes;
    int32_t nb_colonnes;
    int32_t enreg;                   /* index in the block's records */
    const char* suite;               /* the text after the columns (FROM ... WHERE ...), or null */
    uint32_t reserve;
    rev_executeur executeur;         /* or null */
};

/* Called before a query's text is built and run (its substitutions read the query it names). */
using rev_avant_requete = void (*)(const rev_requete* requete, void* descripteur);
/* A "$" of a query's tail: the position in the tail where copying goes on, or 0 to skip the query. */
using rev_substitution = int32_t (*)(str_dyn texte, int32_t position, void* descripteur);

/* ---- the reverse block ------------------------------------------------------ */

/* Flags of the block. */
enum : uint32_t {
    REV_DIRECT = 0x0001,             /* live queries, else the extraction file */
    REV_NOM_CODE = 0x0002,           /* "nom" also goes to "nom_code" */
    REV_ALIAS = 0x0004,              /* "nom" also goes to "alias" */
    REV_SUITE_COLONNE = 0x0008,      /* a continuation line loses its leading column of blanks */
    REV_JETONS = 0x0010,             /* the extraction file is read in token mode */
    REV_SANS_BLANCS = 0x0020,        /* values lose their leading blanks */
    REV_FETCH_ETENDU = 0x2000,
    REV_LIGNE_EN_AVANCE = 0x4000,
    REV_MALFORME = 0x8000,           /* the extraction file is malformed (the message was shown) */
};

struct rev_bloc {
    bd_base* db;
    const void* metas;               /* meta-handle array: every meta reference is a byte offset into it */
    void* const* services;           /* the host's service table */
    uint32_t limite_services;        /* 248 */
    ii* racine;                      /* where reversed objects are created */
    uintptr_t reserve5;
    es_flux* entree;                 /* the extraction file */
    void* connexion;                 /* live mode: the SQL connection */
    void* instruction;               /* live mode: the statement, allocated by the engine */
    const rev_requete* const* requetes;   /* null-terminated */
    rev_avant_requete avant_requete;
    rev_substitution substitution;
    const cible_enreg_rev* enregs;
    int32_t nb_enregs;
    const rev_recette* recettes;
    int32_t nb_recettes;
    const void* base_recettes;
    int32_t colonne;                 /* byte column of values in the extraction file, 0 after the field name */
    const char* mot_enreg;           /* the word that starts a record line */
    const char* marque_fin_texte;    /* ends a multi-line value ("_vq_e_o_t_") */
    const char* marque_fin_enreg;    /* optional: its line ends a record */
    void* attente;                   /* the host's wait indicator (a wait_rec), stepped once per record
                                        with request 9 and the record's concept (a meta_comp*, or 0) */
    void* descripteur;               /* the target descriptor, handed to every callback */
    uint32_t genres;                 /* enabled record kinds */
    uintptr_t reserve24;
    uint32_t options;
    uint32_t flags;                  /* REV_DIRECT ... REV_MALFORME */
    alignas(8) unsigned char occ_rejetee[24];  /* the ii refused under REV_ENREG_NOUVEAU (its bytes) */
};

/* ---- a row ------------------------------------------------------------------ */

/* One record's values: a block (tag "REV ", grown by 1024 bytes) that opens
** with one slot per field {separate block or 0, offset in this block or the
** separate block's capacity, length}, then the values, each followed by a
** zero byte.  A value of 1024 bytes or more, and every value built by
** appending, has a block of its own, kept from row to row while the record
** stays the same.  A value never grows beyond REV_VALEUR_MAX bytes; what
** would go beyond is dropped. */
struct rev_ligne {
    hmem tampon = 0;
    /* The block's address, taken when it is allocated or resized: only
    ** those move it, and every field of every row is read through it. */
    char* adresse = nullptr;
    uint32_t capacite = 0;
    uint32_t utilise = 0;
    int32_t enreg = -1;              /* index of the record in the block; -1 none */
    int32_t nb_champs = 0;
};
constexpr uint32_t REV_VALEUR_MAX = 32767;

/* Empties the row for a record of `nb_champs` fields. */
void rev_ligne_vider(contexte_module* ctx, rev_ligne* ligne, int32_t enreg, int32_t nb_champs);
/* Stores `n` bytes of `texte` as the value of `champ`, or appends them when `ajouter`. */
void rev_ligne_poser(contexte_module* ctx,
                     rev_ligne* ligne,
                     int32_t champ,            /* the field's index in its record */
                     const char* texte,
                     size_t n,                 /* bytes of texte */
                     bool ajouter);            /* append to the value instead of replacing it */
/* The value of `champ` ("" when empty), zero-ended, its length into *n when
** given.  Good until the row changes. */
const char* rev_ligne_valeur(contexte_module* ctx, const rev_ligne* ligne, int32_t champ, size_t* n = nullptr);
/* Releases every block; the row becomes fresh. */
void rev_ligne_liberer(contexte_module* ctx, rev_ligne* ligne);

/* ---- the run ------------------------------------------------------------------ */

/* Reads and applies every record of the block's source.  The run's state is
** written to *cellule for the callbacks (rev_get_val) while it runs.  1 when
** the whole input was read, 0 when the extraction file was malformed (the
** message was shown; what was applied stays in the caller's transaction).
** Errors of the repository, the SQL layer and the callbacks are raised after
** the run let go of what it held. */
int rev_exec(rev_etat** cellule, rev_bloc* bloc);

/* The text of field `champ` of the current row ("" when empty). */
const char* rev_get_val(const rev_etat* etat, int32_t champ);
/* The record being applied, as a number no other record of any run of the
** process has (0 outside a record): a callback that remembers what an
** earlier field of its record did keys it with this. */
uint64_t rev_enreg_numero(const rev_etat* etat);
/* The run, as a number no other run of the process has (0 for none): what a
** library remembers for the length of one run it keys with this. */
uint64_t rev_execution_numero(const rev_etat* etat);
/* For a reverse service that remembers what it found by key, the rule the
** engine's own finds follow: 1 while `candidat` (the occurrence the key's
** index gave) lives with key parts equal to `valeurs` (as
** bdut_find_in_index_indirect takes them) and `*nb` is still the number of
** members under the owner, which an occurrence joining or leaving the
** owner's collection moves (a newer one of equal key is the index's
** answer).  `candidat` 0 only counts, into *nb. */
uint32_t rev_trouvee_verifier(bd_base* db,
                              const ii* proprietaire,       /* the key's owner */
                              const meta_coll* coll,        /* the key */
                              uint32_t candidat,            /* the occurrence remembered, or 0 */
                              const void* const* valeurs,   /* the key parts' values */
                              uint32_t* nb);                /* the member count: in, and out */
/* What the live run `etat` (null: none) knows of the member of `coll`
** under `proprietaire` whose one sorted key part, a text, is `valeur` (the
** value's bytes), from its own record of the members it put in a
** collection that it found empty and has filled alone since (a new
** table's columns and keys): 1 found (in *sortie, the member's leaf), 0
** none, -1 not known, and the key's index answers. */
int rev_membre_trouver(rev_etat* etat, const ii* proprietaire, const meta_coll* coll, const void* valeur, ii* sortie);
/* The same for the value a `type` whose conversion from text makes an
** identifier would make of `texte`, without making it; -1 also when the
** type converts otherwise. */
int rev_membre_trouver_texte(rev_etat* etat, const ii* proprietaire, const meta_coll* coll, const meta_type* type,
                             const char* texte, ii* sortie);
/* For a callback of a field applied before the key's links
** (REV_CHAMP_AVANT_LIENS): 1, with the occurrence it reaches in *sortie,
** when the live run `etat` holds the link `lien` of `occ` waiting to be
** written; 0 otherwise, and the link is read from the occurrence. */
int rev_lien_attendu(const rev_etat* etat, const ii* occ, const meta_attr* lien, ii* sortie);
/* The run in progress in this process (the innermost), null outside one:
** for a service that the library calls without its descriptor. */
rev_etat* rev_en_cours();
/* The statement of a live run (null otherwise): a custom executor puts its
** catalogue function's result on it. */
void* rev_instruction(const rev_etat* etat);

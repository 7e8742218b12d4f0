/*
** repository/api/bd_image.h  --  private to the image files: the layout's constants, the
**                                buffered file access, the progress, the save and load states
**
** The image writers (bd_sauver*.cpp) and its reader (bd_charger*.cpp,
** bdls_*.cpp) share what this header holds.  The layout itself is told in
** README.md ("The repository image").
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/api/bd_occ_int.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct fichier;
struct wait_rec;

constexpr uint32_t BD_IMAGE_MARQUEUR = 0x12345678;
constexpr uint32_t BD_IMAGE_TAMPON = 4096;
/* Below this next record number, record numbers take 2 bytes. */
constexpr uint32_t BD_IMAGE_LIEN_COURT = 0x10000;

constexpr uint32_t TAG_TCHN = tag4("TCHN");   /* a memory-handle value read from an image */

/* Type numbers (`type_oracle`) that values are encoded by, the legacy ones too. */
enum : uint32_t {
    TN_UINT = 9501, TN_INT = 9502, TN_UDINT = 9503, TN_DINT = 9504, TN_BOOL = 9505, TN_DREAL = 9506,
    TN_REEL4 = 9507,            /* legacy: a 4-byte real and 4 zero bytes; read as DREAL */
    TN_UINT_A = 9508, TN_UINT_B = 9509, /* legacy: read as UINT */
    TN_CONN_1 = 9510,
    TN_DATE8 = 9514,            /* legacy: 8 bytes; read as PKDATE */
    TN_9516 = 9516, TN_DOMAINE = 9517, TN_COORD_X = 9519, TN_COORD_Y = 9520,
    TN_ROLE = 9525, TN_CHOIX = 9528, TN_TS = 9531, TN_PKDATE = 9532,
};

/* The number the meta-model looks a legacy type up by. */
uint32_t bd_image_type_courant(uint32_t numero);
/* A value of this type number is a record number in the image. */
inline bool bd_image_type_lien(uint32_t numero)
{
    return numero == TN_CONN_1 || numero == TN_CHOIX || numero == TN_ROLE;
}

/* ---- the buffered file access ------------------------------------------ */

/* One 4096-byte buffer between the image and the file.  Reading, it knows
** how many bytes the file still holds, so that every count read from the
** image is checked against them before anything is sized by it, and a file
** that ends early raises BD_ERR_IMAGE.  Integers are little-endian when
** written; read in the order the header's marker shows. */
class bd_image_fichier {
public:
    enum { LIRE = 1, ECRIRE = 2 };
    bd_image_fichier(contexte_module* ctx, fichier* f, int mode);
    ~bd_image_fichier();
    bd_image_fichier(const bd_image_fichier&) = delete;
    bd_image_fichier& operator=(const bd_image_fichier&) = delete;

    /* Reading. */
    void lire(void* octets, size_t n);
    void sauter(uint64_t n);
    uint8_t lire8();
    uint16_t lire16();
    uint32_t lire32();
    uint64_t lire64();
    /* The bytes the file still holds after the ones consumed. */
    uint64_t restant() const { return restant_ + (nb_ - debut_); }
    /* Raises BD_ERR_IMAGE unless `n` bytes remain. */
    void exiger(uint64_t n, const char* quoi) const;
    bool permute = false;       /* the image is big-endian */

    /* Writing. */
    void ecrire(const void* octets, size_t n);
    void ecrire8(uint8_t v) { ecrire(&v, 1); }
    void ecrire16(uint16_t v);
    void ecrire32(uint32_t v);
    void ecrire64(uint64_t v);

    /* The position in the file of the next byte read or written. */
    int64_t position();
    /* Flushes (writing) or forgets what was read ahead, then moves the file's cursor. */
    void chercher(int64_t offset, int origine);
    /* Writing: flushes.  Reading: puts the file's cursor just after the last
    ** byte consumed.  Raises what the file raises; the destructor of a buffer
    ** not closed does neither (error paths). */
    void fermer();

private:
    void vider();
    void remplir(size_t besoin);

    contexte_module* ctx_;
    fichier* f_;
    int mode_;
    std::unique_ptr<uint8_t[]> tampon_;
    size_t debut_ = 0;          /* reading: the next byte to consume */
    size_t nb_ = 0;             /* the bytes buffered */
    uint64_t restant_ = 0;      /* reading: bytes of the file after the buffered ones */
    bool ferme_ = false;
};

/* ---- progress on the caller's wait object -------------------------------- */

/* Request 8 with the total at the start, request 7 with the steps done at
** most every 500 ms, request 10 at the end; nothing without a wait object. */
class bd_image_progress {
public:
    explicit bd_image_progress(wait_rec* attente) : attente_(attente) {}
    ~bd_image_progress();
    void debut(uint32_t total);
    void pas();
    void fin();

private:
    wait_rec* attente_;
    bool ouvert_ = false;
    uint32_t dernier_ = 0;
    uint32_t en_attente_ = 0;
};

/* ---- the save ------------------------------------------------------------ */

/* A stored attribute of a concept, as a writer walks it. */
struct bd_sauver_attr {
    const meta_attr* pmattr;
    bool lien;                  /* written as the target's record number */
};

/* The concepts an image holds, in the `comp` table's order, with their
** stored attributes in list order. */
struct bd_sauver_comp {
    const meta_comp* comp;
    std::vector<bd_sauver_attr> attrs;
    uint32_t nb_extras = 0;     /* extra attributes the exchange writes after them */
};

/* One value of a record, as read, before it is written. */
struct bd_valeur_image {
    bool nul;
    uint32_t forme;             /* 0, or a form of the exchange rules (they write it) */
    alignas(8) uint8_t octets[BD_LONGUEUR_MAX];
};
constexpr uint32_t BD_FORME_NORMALE = 0;

struct bd_sauver_etat;

/* What a dictionary-exchange save changes; a plain save has none. */
class bd_sauver_regles {
public:
    virtual ~bd_sauver_regles() = default;
    /* The extra attributes of every concept together, and those of one: {number, type define}. */
    virtual uint32_t nb_extras() const = 0;
    virtual std::vector<std::pair<uint32_t, uint32_t>> extras(const meta_comp* comp) const = 0;
    /* The type entry of a value type, when it is written otherwise. */
    virtual void type_entree(const meta_type& t, uint32_t* numero, uint16_t* mot) const = 0;
    /* True when the selected occurrence is not written. */
    virtual bool exclure(bd_base* base, const ii& occ, const meta_comp* comp) const = 0;
    /* Rewrites a value read, or gives it a form of its own. */
    virtual void valeur(bd_sauver_etat& s, const ii& occ, const meta_attr* a, bd_valeur_image* v) const = 0;
    /* Writes a value of a form of its own. */
    virtual void ecrire(bd_sauver_etat& s, const bd_valeur_image& v) const = 0;
    /* The extra attributes of a record: their null bits from bit `premier`, then their values. */
    virtual void extras_nuls(bd_sauver_etat& s, const ii& occ, const meta_comp* comp, std::vector<uint8_t>* nuls,
                             size_t premier) const = 0;
    virtual void extras_valeurs(bd_sauver_etat& s, const ii& occ, const meta_comp* comp) const = 0;
};

struct bd_sauver_etat {
    bd_base* base;
    contexte_module* ctx;
    bd_image_fichier* f;
    bd_selection* selection;
    uint32_t mots[2];           /* the caller's, not read */
    uint32_t version;           /* 3, or 2 */
    const bd_sauver_regles* regles; /* null for a plain save */
    bool comp_22500;            /* the meta-model has the table concept */
    bool lien4;                 /* record numbers take 4 bytes */
    uint32_t compteur;          /* the next record number */
    uint32_t nb_partages, nb_uniques;
    std::unordered_map<hmem, uint32_t> partages; /* shared handles, by index of first appearance */
    /* the record being written */
    std::vector<bd_valeur_image> valeurs;
    std::vector<uint8_t> nuls;
    std::vector<std::pair<bool, uint32_t>> extras;
    bd_lecteur_plan plan;       /* the reads of the concept being written */
};

std::vector<bd_sauver_comp> bd_sauver_comps(contexte_module* ctx, uint32_t filtre);
/* True when the attribute's values are in the records. */
bool bd_image_attr_stocke(const meta_attr* a);
/* Calls f(ii) for each occurrence of the concept in the selection set, in the order selected. */
void bd_selection_parcourir(bd_selection* selection, const meta_comp* comp, const std::function<void(const ii&)>& f);

/* Writes the whole image (both writers). */
void bd_sauver_image(bd_base* base, fichier* f, uint32_t mot1, uint32_t mot2, bd_selection* selection,
                     wait_rec* attente, uint32_t version, const bd_sauver_regles* regles);
/* Writes one record: the bitmap, then the values. */
void bd_sauver_enregistrement(bd_sauver_etat& s, const ii& occ, const bd_sauver_comp& c);
/* A memory-handle value, in the version's encoding. */
void bd_sauver_hm(bd_sauver_etat& s, hmem h);
/* A value of a fixed encoding, by type number. */
void bd_sauver_valeur(bd_sauver_etat& s, uint32_t numero, const void* octets);
/* A record number, in link size. */
void bd_sauver_lien(bd_sauver_etat& s, uint32_t numero);

/* ---- the load ------------------------------------------------------------ */

/* Private bits of the entries' flags: what bdls_charger_*_dans_rec asked. */
constexpr uint32_t BDLS_ATTR_DEMANDE = 0x10000;
constexpr uint32_t BDLS_COMP_DEMANDE = 0x10000;

/* A record buffer and the bytes it points into. */
struct bd_enreg_bloc {
    bdls_enreg enreg;
    std::unique_ptr<uint8_t[]> octets;
};

struct bd_charger_etat {
    bd_base* base;
    contexte_module* ctx;
    bd_image_fichier* f;
    bd_charger_cvt cvt;
    void* donnees;
    bd_image_progress* progress;
    uint32_t version;
    bool v1;
    bool lien4;
    uint32_t N, S, U;           /* next record number, shared and unshared values */

    /* the dictionary, kept until the load ends */
    std::vector<bdls_type> types;
    std::vector<bdls_comp> comps;
    std::vector<bdls_attr> attrs;
    std::vector<uint8_t> codes;         /* version 1: the code strings */
    bool dictionnaire_lu;               /* the bdls_ functions may run */
    bool cvt_type[31];                  /* by define - 1: the type has a load conversion */

    /* the data */
    std::vector<db_objet> occurrences;  /* by record number (0 unused) */
    uint64_t destructions;              /* db_destructions when they were all alive */
    std::vector<hmem> partages;         /* shared values by index; the load holds one reference each */
    std::vector<uint8_t> partages_lus;
    int64_t dernier_partage;            /* the shared index of the last handle read, -1 when unshared */
    std::vector<std::unique_ptr<bd_enreg_bloc>> enregs; /* record buffers by record number */
    std::vector<uint8_t> nuls;          /* the record's null bitmap */
    std::vector<uint8_t> tampon;        /* parts of composite values of the record being read */
    std::vector<const meta_attr*> parties; /* parts in `tampon` that hold a handle not yet written */
    /* the record's links, written after its values: a link enters the
    ** occurrence into its owner's sorted collection at the place its key
    ** gives, so the key is there first and the entry is never moved */
    std::vector<std::pair<const bdls_attr*, bd_valeur>> liens;
    /* by concept entry: its records' values go straight to their slots (no
    ** conversion callback, and no attribute that a record could give twice
    ** or that the occurrence holds from its creation) */
    std::vector<uint8_t> directs;
    /* by record number, for the concept entries whose values go straight:
    ** the time stamp made at the occurrence's creation and not yet written,
    ** since the record mostly gives its own; `cle_donnee` when the record
    ** being read gave one */
    std::vector<bd_ts> cles;
    bool cle_donnee = false;
    /* the plain values the load's transaction gave (bd_charger_noter), kept
    ** until its validation is over: object << 32 | slot number, in the order
    ** written (objects come mostly in order), sorted when first read */
    bool noter = false;
    bool valeurs_triees = false;
    std::vector<uint64_t> valeurs_donnees;

    ~bd_charger_etat() { liberer(); }
    /* Drops the load's own references and tables (idempotent). */
    void liberer();
};

/* The load in progress, from request 1 on; raises 256 otherwise. */
bd_charger_etat* bd_charger_courant(contexte_module* ctx);
/* Reads the dictionary (types, concepts, attributes). */
void bd_charger_dictionnaire(bd_charger_etat& s);
/* Matches the dictionary's entries to the meta-model (after request 1). */
void bd_charger_apparier(bd_charger_etat& s);
/* Reads the record counts and every record. */
void bd_charger_donnees(bd_charger_etat& s);
/* Releases the parts of composite values the record left unwritten. */
void bd_charger_liberer_parties(bd_charger_etat& s);
/* ph_bd_occ.cpp: ph_bd_ajouter with the fresh time stamp handed back in
** *cle instead of written, for a load that writes the one the record gives,
** or this one when it gives none. */
void ph_bd_ajouter_sans_cle(bd_base* base, ii* sortie, const meta_comp* comp, bd_ts* cle);

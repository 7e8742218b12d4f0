/*
** repository/store/mo_graph.h  --  graph files: an image of heap blocks that loads without parsing
**
** A graph file holds copies of chosen heap blocks, each laid out at its
** rounded size in segments of the heap's chunk_len, and every field of a
** block that referred to something is replaced by a link of a chain: the
** position of the previous field (in the file) that referred to the same
** thing.  A saved block heads the chain of the fields that point at it; a
** thing outside the saved set (a handler table, a meta record, an object that
** stays behind) is named by a 4-byte name in the outside-reference table,
** which heads its chain too.  Loading gives every saved block a new handle
** and walks each chain once to write the handle, or the value a name stands
** for, into every field on it.
**
** What is saved and how outside things are named belongs to the caller's
** command callback (commands MO_GRAPH_*); the engine's default callbacks
** (db_graph_cmd, db_graph_scan) walk engine objects by their classes'
** stored slots, and the repository's (bd_db_graph_cmd) ties a cache to the
** meta-model it was made under.
**
** File (little-endian): the caller's prefix, the environment string
** (fic_ecrire_str), a 28-byte header, the data section, the block table
** (12 bytes a block: chain head, size << 8 | 1, handler-table link or 0),
** the outside-reference table (8 bytes: chain head, name).
**
** Interface:  mo_graph_save, mo_graph_load_init, mo_graph_load, mo_graph_abandonner,
**             mo_gs_add_int, mo_gs_chain_int, mo_gs_find_int, mo_gs_i_to_int,
**             mo_gs_add_ext, mo_gs_chain_ext, mo_gs_find_ext, mo_graph_write,
**             mo_graph_read, mo_gl_i_to_int, mo_gs_cle, db_graph_cmd, db_graph_scan,
**             bd_db_graph_cmd, bd_db_graph_entete_valide, BD_GRAPH_MAGIC, bd_graph,
**             bd_db_graph_scan, bd_db_graph_defaire, bd_db_graph_restaurer, bd_db_graph_ouvrir
** Raises:     ERR_PRECONDITION for a save the format cannot hold (a misplaced
**             field, positions past 32 bits); ERR_FICHIER_LIRE when a load
**             cannot name every outside reference; file and memory errors of
**             the base library.  A file that is truncated, damaged, of another
**             environment or another chunk size is refused, not raised.
*/
#pragma once

#include "repository/store/db.h"

#include <cstdint>
#include <map>
#include <vector>

struct fichier;

/* Commands of the command callback, in the order a save or a load sends them. */
enum : uint32_t {
    MO_GRAPH_COLLECTER = 0,      /* save: add the blocks and outside references to keep */
    MO_GRAPH_PREFIXE = 1,        /* save: write the prefix */
    MO_GRAPH_ENTETE = 2,         /* save: after the header */
    MO_GRAPH_CHAINER = 3,        /* save: param is the uint32_t handle whose copy is in the buffer */
    MO_GRAPH_NOMMER = 4,         /* save: param is the mo_gs_ext whose name to set */
    MO_GRAPH_FIN_SAUVE = 5,      /* save: last */
    MO_GRAPH_PREFIXE_LIRE = 6,   /* load: param is an int flag, set to 1; clear it to refuse */
    MO_GRAPH_AVANT = 7,          /* load: before the blocks are made */
    MO_GRAPH_RESOUDRE = 8,       /* load: param is the mo_gl_ext to resolve */
    MO_GRAPH_FIN_LOAD = 9,       /* load: last */
};

constexpr uint32_t MO_GRAPH_MAGIC = 0x12345678;
constexpr uint32_t MO_GRAPH_VERSION = 0x00020001;
constexpr uint32_t MO_GRAPH_FIN_CHAINE = 0xFFFFFFFF;
constexpr uint32_t MO_GRAPH_TAILLE_ENTETE = 28;

struct mo_gs;
using mo_graph_cmd_fn = void (*)(mo_gs* gs, uint32_t commande, void* arg, void* param);

/* An outside reference of a save.  The key is the caller's: its kind in the
** high word (MO_GS_CLE_*) and the 32-bit value the fields hold. */
struct mo_gs_ext {
    uint64_t cle;
    uint32_t nom;                /* on disk: kind char, second char, 16-bit index, as set by command 4 */
    uint32_t extra;
    uint32_t tete;
};
enum : uint32_t {
    MO_GS_CLE_USER = 1,          /* a master entry's user word (a handler-table id) */
    MO_GS_CLE_HANDLE = 2,        /* a handle of an object that is not saved */
    MO_GS_CLE_PTR = 3,           /* a pointer id (db_ptr) */
    MO_GS_CLE_HMEM = 4,          /* a base-library handle */
};
inline uint64_t mo_gs_cle(uint32_t genre, uint32_t valeur) { return (uint64_t(genre) << 32) | valeur; }

/* Command 8: resolve `nom`; set `resolu` (and `resultat`, the 32-bit value
** every field on the chain receives), or leave it 0 to be asked again once
** the others are resolved. */
struct mo_gl_ext {
    uint32_t nom;
    uint32_t resultat;
    uint16_t resolu;
};

struct mo_gs_int {
    uint32_t entree;
    uint32_t tete;
};

/* The state of a save or a load (one record for both: the load's part
** follows).  The caller's callbacks read `bd` and `arg`. */
struct mo_gs {
    contexte_module* ctx;
    mo_tas* tas;
    fichier* fic;
    mo_graph_cmd_fn cmd;
    void* arg;
    uint32_t entete[7];
    int64_t debut_donnees;       /* file position of the data section */
    std::vector<mo_gs_int> internes;
    bool internes_tries;
    bool collecte_finie;
    std::map<uint64_t, mo_gs_ext> externes;
    uint32_t position;           /* data-section position of the block in the buffer */
    std::vector<uint8_t> tampon;

    /* Engine walks: values met while a scan runs, visited by the outermost
    ** scan so that long lists do not recurse. */
    struct a_visiter {
        uint32_t mode;
        db_objet objet, referent, slot;
    };
    std::vector<a_visiter> pile;
    uint32_t profondeur;

    /* Load: the data section and the tables as read and checked, each
    ** block's place in the section, and the handles the blocks became. */
    std::vector<uint8_t> donnees;
    std::vector<uint8_t> table_blocs;
    std::vector<uint8_t> table_ext;
    std::vector<uint32_t> debuts;
    std::vector<uint32_t> blocs;
    std::vector<uint32_t> bloc_du_mot;   /* per word of the data section: the block whose field it is */
};

/* ---- save ---- */

/* Writes the graph that the callback collects.  Leaves the file positioned
** after the outside-reference table (and what command 5 wrote).  Clears
** flags 0x02 to 0x80 of every allocated entry. */
void mo_graph_save(mo_tas* tas, fichier* f, mo_graph_cmd_fn cmd, void* arg);

void mo_gs_add_int(mo_gs* gs, uint32_t entree);
void mo_gs_chain_int(mo_gs* gs, uint32_t cible, uint32_t offset);
/* With a null `index`, tests flag 0x02 only; entry 0 answers 0 and DB_FIN. */
int mo_gs_find_int(mo_gs* gs, uint32_t entree, uint32_t* index);
uint32_t mo_gs_i_to_int(mo_gs* gs, uint32_t index);
void mo_gs_add_ext(mo_gs* gs, uint64_t cle, uint32_t nom, uint32_t extra);
void mo_gs_chain_ext(mo_gs* gs, uint64_t cle, uint32_t offset);
int mo_gs_find_ext(mo_gs* gs, uint64_t cle);
void mo_graph_write(mo_gs* gs, const void* tampon, uint32_t longueur);

/* ---- load ---- */

/* Reads and checks the whole graph; null when the file is refused (prefix,
** environment, header, chunk size, truncation, a chain that leaves the
** file's blocks or loops).  Nothing is made in the heap yet. */
mo_gs* mo_graph_load_init(mo_tas* tas, fichier* f, mo_graph_cmd_fn cmd, void* arg);
/* Makes the blocks, resolves every chain, sends 9, frees the state (also
** when it raises, after freeing the blocks it made). */
void mo_graph_load(mo_gs* gs);
/* Frees a state that mo_graph_load_init gave and that is not loaded. */
void mo_graph_abandonner(mo_gs* gs);
void mo_graph_read(mo_gs* gs, void* tampon, uint32_t longueur);
/* The handle block `numero` became (null for MO_GRAPH_FIN_CHAINE or out of range). */
uint32_t mo_gl_i_to_int(mo_gs* gs, uint32_t numero);

/* ---- the engine's default callbacks ---- */

/* Scan callback: (database, state, mode 0 visit / 1 collect / 2 chain,
** object or value, referrer, slot).  The slot is 0 for a vector element and
** DB_GRAPH_SLOT_PFNS for a handler table (the value is then its id). */
using db_graph_scan_fn = void (*)(db_contexte* bd, mo_gs* gs, uint32_t mode, db_objet objet, db_objet referent,
                                  db_objet slot, void* scan);
constexpr db_objet DB_GRAPH_SLOT_PFNS = 0xFFFFFFFE;
enum : uint32_t { DB_GRAPH_VISITER = 0, DB_GRAPH_COLLECTER = 1, DB_GRAPH_CHAINER = 2 };

/* The engine's command callback: 0 visits every engine object then collects
** the entries flagged 0x41; 3 chains the block in the buffer. */
void db_graph_cmd(mo_gs* gs, uint32_t commande, db_contexte* bd, void* param, db_graph_scan_fn scan);
/* The engine's scan.  Mode 0 marks nothing: the caller's scan marks what it
** has seen and flags with 0x40 what is to be kept.  Mode 1 walks only the
** object it is given without a referrer (the collect's enumeration gives
** each kept one once); a value met in a field is offered to the caller's
** scan, with its referrer and slot, to be named, and never walked. */
void db_graph_scan(db_contexte* bd, mo_gs* gs, uint32_t mode, db_objet objet, db_objet referent, db_objet slot,
                   void* scan);

/* ---- the repository's side ---- */

/* The magic after the meta-model's stamp at the head of a repository's cache. */
constexpr uint32_t BD_GRAPH_MAGIC = 0x970707;
/* A cache is of the current meta-model when the stamps agree in bits 17
** to 31 and the magic matches. */
bool bd_db_graph_entete_valide(uint32_t stamp_cache, uint32_t magic, uint32_t stamp_courant);
/* The lists that follow a repository's graph, each its byte length then
** graph numbers (MO_GRAPH_FIN_CHAINE for none): what outside the heap names
** engine objects, and how every class's handler table is made again. */
enum : uint32_t {
    BD_GRAPH_CONTEXTE,           /* the database object, the root and current transactions */
    BD_GRAPH_CLASSES,            /* the context's class cells */
    BD_GRAPH_SLOTS,              /* the context's slot cells */
    BD_GRAPH_LIEN_CLASSES,       /* the binding record: a class per concept */
    BD_GRAPH_LIEN_SLOTS,         /* a slot per attribute and collection */
    BD_GRAPH_LIEN_PROJETS,       /* the root concepts' lists on the database */
    BD_GRAPH_LIEN_CONNUS,        /* the well-known classes and slots */
    BD_GRAPH_LIEN_ATOMES,        /* the per-type classes and slots */
    BD_GRAPH_TABLES,             /* BD_GRAPH_MOTS_TABLE words a handler table, bases first */
    BD_GRAPH_NB_LISTES
};
/* A handler table: its class, the class's record, its base's class, the
** class tag, its delta flags, its run of slot cells (or none). */
constexpr uint32_t BD_GRAPH_MOTS_TABLE = 6;

/* The repository's command callback's argument: the engine database, whose
** owner is the repository's handle, and what a load keeps between commands. */
struct bd_graph {
    db_contexte* bd = nullptr;
    std::vector<uint32_t> listes[BD_GRAPH_NB_LISTES];   /* load: read before the blocks are made */
    std::vector<uint32_t> blocs;                        /* load: the handles the blocks became */
    std::map<uint32_t, db_pfns*> tables;                /* load: made again, by class number */
    std::vector<db_pfns*> faites;                       /* in the order they were made */
    bool tables_faites = false;
    std::map<db_objet, db_pfns*> a_decrire;             /* save: the tables named, by class */
};

/* The repository's command callback (argument: a bd_graph): the prefix is
** the stamp of the database's meta-model and the magic, and a cache of
** another meta-model is refused at command 6; outside references are named
** as 4 bytes {kind, second, index} (command 4) and resolved (command 8);
** the lists above are written last (5) and read before the blocks (7).
** Raises ERR_PRECONDITION for a save that meets something it cannot name. */
void bd_db_graph_cmd(mo_gs* gs, uint32_t commande, void* arg, void* param);
/* The repository's scan of a save: what belongs to the database is kept,
** an object of another chunk is named instead. */
void bd_db_graph_scan(db_contexte* bd, mo_gs* gs, uint32_t mode, db_objet objet, db_objet referent, db_objet slot,
                      void* scan);
/* Undoes a load that did not complete: frees the blocks it made, the
** handler tables made again, and the binding record. */
void bd_db_graph_defaire(bd_graph* g);
/* After a load: the context's cells and the binding record name the loaded
** objects.  False (nothing changed) when a list does not fit the database. */
bool bd_db_graph_restaurer(bd_graph* g);

/* The VQ module's build of a repository database (command 2, mode 2), by
** way of its graph cache: loaded from the creation record's cache file when
** it exists and is valid for the current meta-model, else built and, when
** the record asks for a cache, saved into it.  A failed save removes the
** file and raises again. */
struct db_commande;
void bd_db_graph_ouvrir(db_commande* cmd);

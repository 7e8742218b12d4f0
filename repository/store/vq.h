/*
** repository/store/vq.h  --  the engine module VQ of in-memory repository databases
**
** VQ's five classes take the class-table cells after the built-in ones.  VQ
** keeps, per database, the chunk table of the projects and models it loaded.
**
** Interface:  db_module_vq, VQC_* class numbers, vq_classes_creer, vq_pfns,
**             vq_contexte, vq_etat_de, vq_chunk_* and vq_projet_* / vq_modele_*
**             (the chunk table), vq_chunk_decharger, vq_proprietaire, vq_chunk_calculer, vq_connexions,
**             vq_etat_attacher, vq_etat_detacher, vq_classes_de
*/
#pragma once

#include "repository/store/db.h"
#include "repository/store/db_corps.h"

enum : uint16_t {
    VQC_LSVEC = DBC_NB,     /* 'VQLS' on LBSVEC */
    VQC_LVEC,               /* 'VQLV' on LBVEC */
    VQC_VSVEC,              /* 'VQVS' on VSVEC */
    VQC_VVEC,               /* 'VQVV' on VVEC */
    VQC_VOB,                /* 'VQVB' on CVOB */
    VQC_NB
};

void db_module_vq(db_commande* cmd);

/* VQ's part of an open: its classes, then the meta-model bound to the engine. */
void vq_classes_creer(db_contexte* bd);

/* The handler tables of VQ's own classes: the versioned objects of the
** occurrences know the chunk (the project) they belong to. */
db_pfns* vq_pfns(db_contexte* bd, uint32_t tag, db_pfns* base);
/* The occurrence one step up on the way to the project (what the chunk of
** an occurrence is found through); 0 for a project and for what is no
** occurrence. */
db_objet vq_proprietaire(db_contexte* ctx, db_objet obj);
/* The chunk (the project) an occurrence belongs to, found up its owners and
** kept on the object; the root for what is no occurrence.  What VQ's
** objects answer, for a storage whose objects share their layout. */
db_objet vq_chunk_calculer(db_contexte* ctx, db_objet obj);

/* ---- VQ's part of the engine context ---- */

struct vq_etat;
/* The context of a VQ database: the engine's, then VQ's own state, which
** every transaction level's copy of the context shares. */
struct vq_contexte : db_contexte {
    vq_etat* etat;
};

/* ---- the chunk table (vq_chunks.cpp) ---- */

/* A database keeps the projects and models it has loaded, each with its lock
** mode and transaction numbers: projects first, in the order they came, then
** the models.  Chunks made temporary leave the table but stay known to the
** storage's chunk vector. */

enum : uint32_t {
    VQ_MODE_LECTURE = 1,    /* read-only here: a commit that changed it is refused */
    VQ_MODE_ECRITURE = 2,   /* writable, not locked (a new entry) */
    VQ_MODE_VERROU = 3,     /* locked by this connection */
};
enum : uint32_t {
    VQ_ENLEVER_DECHARGER = 1,   /* the chunk's data leaves memory */
    VQ_ENLEVER_GARDER = 2,      /* the data stays: the chunk becomes temporary */
};

/* What the repository reads of an entry. */
struct vq_chunk_info {
    db_objet objet;
    uint32_t detenteur;     /* key of the connection that holds its lock, 0 none */
    uint32_t numero;
    uint32_t mode;          /* VQ_MODE_* */
    uint32_t est_projet;
    uint32_t change;        /* its current and committed transaction numbers differ */
};

/* The storage's services that involve other connections.  A database in
** memory has none: its lock is this connection's as soon as it is asked for,
** and nobody else uses a chunk.  A shared storage puts its own. */
struct vq_connexions {
    /* Takes (1) or releases (0) this connection's lock; answers the key of
    ** the connection that holds it afterwards (0 none). */
    uint32_t (*verrouiller)(db_contexte* ctx, db_objet chunk, int prendre, void* arg);
    /* The key of the connection that holds the lock (0 none); its user's
    ** name into `nom` (241 bytes) when given. */
    uint32_t (*detenteur)(db_contexte* ctx, db_objet chunk, char* nom, void* arg);
    /* 1 when another connection uses the chunk; its user's name into `nom`. */
    uint32_t (*utilise_par)(db_contexte* ctx, db_objet chunk, char* nom, void* arg);
    void* arg;
    uint32_t cle;           /* this connection's key */
    /* A chunk enters this connection's table (its use registered with the
    ** storage) or leaves it (`garder`: its data stays, a temporary use);
    ** null when nobody else needs to know. */
    void (*utiliser)(db_contexte* ctx, db_objet chunk, void* arg) = nullptr;
    void (*liberer)(db_contexte* ctx, db_objet chunk, int garder, void* arg) = nullptr;
};

/* VQ's state of the database of a context (any transaction level); null
** when the database did not open through VQ. */
vq_etat* vq_etat_de(db_contexte* ctx);

uint32_t vq_nb_projet(db_contexte* ctx);
db_objet vq_ii_projet(db_contexte* ctx, uint32_t index);
/* The module's error 1 (db_erreur) for a project that has no entry; error 2
** for an index past the project's models. */
uint32_t vq_nb_modele(db_contexte* ctx, db_objet projet);
db_objet vq_ii_modele(db_contexte* ctx, db_objet projet, uint32_t index);
/* The chunk's index in the table (projects first), DB_FIN when it has no entry. */
uint32_t vq_chunk_index(db_contexte* ctx, db_objet chunk);
/* These three raise the module's error 3 for an index or a chunk that has no entry. */
void vq_chunk_info_lire(db_contexte* ctx, uint32_t index, vq_chunk_info* info);
void vq_chunk_set_lock(db_contexte* ctx, db_objet chunk, uint32_t mode);
uint32_t vq_chunk_has_changed(db_contexte* ctx, db_objet chunk);
/* Nothing for a chunk that has no entry. */
void vq_chunk_set_trans(db_contexte* ctx, db_objet chunk, uint32_t no, int aussi_valide);
/* A project's entry: writable, the lowest number from 1 that no other project has. */
void vq_projet_ajouter(db_contexte* ctx, db_objet projet);
/* A model's entry under its project's (error 1 when it has none): the lowest
** free number among that project's models. */
void vq_modele_ajouter(db_contexte* ctx, db_objet projet, db_objet modele);
/* Removes the entry, with VQ_ENLEVER_*: error 1 for a project without one,
** error 2 for a model without one under the project given.  With
** VQ_ENLEVER_DECHARGER the chunk's data then leaves memory (vq_chunk_decharger),
** unless its own object is deleted. */
void vq_projet_enlever(db_contexte* ctx, db_objet projet, uint32_t mode);
void vq_modele_enlever(db_contexte* ctx, db_objet projet, db_objet modele, uint32_t mode);
/* The project a model's entry is under, 0 when it has none. */
db_objet vq_modele_projet(db_contexte* ctx, db_objet modele);
/* Drops from memory the occurrences of a chunk (a project, or a model and
** what it owns) that no owner outside it holds, with their collections;
** their links with what stays are cut first (vq_decharger.cpp).  Database
** trace bit 0x40 prints what it does. */
void vq_chunk_decharger(db_contexte* ctx, db_objet chunk);
/* 1 when the chunk is the root or has an entry, 2 when it is only known to
** the chunk vector (temporary), 0 otherwise. */
uint32_t vq_chunk_est_charge(db_contexte* ctx, db_objet chunk);
/* Drops from the chunk vector the chunks that are destroyed in the
** context's state; 1 when it dropped any. */
uint32_t vq_chunk_vec_purger(db_contexte* ctx);

/* This connection's key, and the services of the other connections; the
** record (copied) gives both, null puts back the database's own. */
uint32_t vq_connexion(db_contexte* ctx);
const vq_connexions* vq_connexions_de(db_contexte* ctx);
void vq_connexions_poser(db_contexte* ctx, const vq_connexions* c);
/* The chunk named by the last refused commit, lock or write (0 none). */
db_objet vq_chunk_refuse(db_contexte* ctx);
void vq_chunk_refuse_poser(db_contexte* ctx, db_objet chunk);
/* A database that a shared storage opened (not through VQ) keeps its chunk
** table beside it: attached once the open made it, with the storage's
** services (the record is copied) and the storage's classes of occurrences
** and of their collections, detached before it closes. */
struct vq_classes {
    db_objet vob, vvec, vsvec;
};
void vq_etat_attacher(db_contexte* bd, const vq_connexions* c, const vq_classes& classes);
void vq_etat_detacher(db_contexte* bd);
/* The classes of the database's occurrences and collections (VQ's own, or
** those given at attachment). */
vq_classes vq_classes_de(db_contexte* ctx);
/* Made when VQ opens a database, freed when it closes it. */
void vq_etat_creer(vq_contexte* ctx);
void vq_etat_liberer(vq_contexte* ctx);

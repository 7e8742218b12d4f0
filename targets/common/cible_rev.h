/*
** targets/common/cible_rev.h  --  the reverse record table every library builds: its cache and its builder
**
** A library describes its reverse records with fields that name attributes
** by their byte offset in the meta-handle array the host hands over: the
** table holds for one meta-model only.  The builder here adds the records
** and finds the offsets; each library derives from it the field helpers of
** its own lengths and flags, and keeps its records.
**
** Interface:  cible_table_rev, cible_constructeur_rev, cible_fn, cible_rev_remplir, cible_champ_indice,
**             cible_script_extraction, cible_scripts_ecrire
*/
#pragma once

#include "repository/api/rev.h"
#include "targets/common/cible.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/* A library's records and the fields they point into, for the meta-handle
** array `metas`. */
struct cible_table_rev {
    const void* metas = nullptr;
    std::vector<std::vector<cible_champ_rev>> champs;
    std::vector<cible_enreg_rev> enregs;
};

struct cible_constructeur_rev {
    contexte_module* ctx;
    void* const* metas;
    uint32_t n;   /* the handles in `metas`: the attributes the tool's filter keeps */
    cible_table_rev& t;

    cible_constructeur_rev(contexte_module* ctx, void* const* metas, cible_table_rev& t);

    /* The byte offset of attribute `a` of concept `c` in `metas`, or -1. */
    int16_t off(const char* c, const char* a) const;
    /* Adds the record `nom` over its fields `ch`; `notion` is the concept it makes. */
    void enreg(const char* nom, const char* notion, int16_t genre, uint16_t flags, std::vector<cible_champ_rev> ch,
               const void* rappel = nullptr, uint32_t param = 0);
};

/* A callback as a record or a field holds it. */
template <class F>
const void* cible_fn(F f)
{
    return reinterpret_cast<const void*>(f);
}

/* Hands `d` the library's records: the table in `cache` (the library's own),
** built by `construire` on the first call and again for another meta-model.
** No meta-handle array makes an empty table. */
void cible_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas,
                       std::unique_ptr<cible_table_rev>& cache,
                       void (*construire)(contexte_module* ctx, void* const* metas, cible_table_rev& t));

/* The index of the field `nom` among a reverse record's fields, -1 when it has none. */
int32_t cible_champ_indice(const cible_enreg_rev& e, const char* nom);

/* The extraction script of a query list (rev_requete rows over the descriptor's
** records): SELECT statements whose rows, printed one value a line after the
** column's title, make an extraction file's body; the host's expander writes
** the scope markers and may leave a query out. */
std::string cible_script_extraction(cible_descripteur* d, const void* const* requetes);

/* Asks for the folder of a library's extraction scripts (the first file's name proposed, the file
** types of the library's list `liste_fichiers`) and writes there the `nb` files, file i named
** nom(i) and written by ecrire(flux, i).  Each is put in place only once whole; the first that
** cannot be opened or closed ends the writing, those written stay. */
struct es_flux;
void cible_scripts_ecrire(cible_descripteur* d, uint32_t liste_fichiers, size_t nb, const std::function<const char*(size_t)>& nom,
                          const std::function<void(es_flux*, size_t)>& ecrire);

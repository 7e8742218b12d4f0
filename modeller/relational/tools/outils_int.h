/*
** modeller/relational/tools/outils_int.h  --  private to the relational tools: resources and helpers
*/
#pragma once

#include "modeller/relational/edition_int.h"
#include "modeller/relational/tools/outils_relationnels.h"

#include <string>
#include <vector>

enum : uint32_t {
    LISTE_FUSION_FK = 21130,        /* 0 the merge question, 1 the same-combination refusal */
    LISTE_AIDES_OUTILS = 21450,     /* the palettes' help texts of the modifier flags */
    LISTE_STRUCTURES_DEPOT = 21940, /* 0 "Processing data structure ...", 1 "Internal repository update ..." */
    LISTE_SUPER_TABLES = 21106,     /* 0 "Super-Tables", 1 "DB Tables" */
    LISTE_AJOUT_TABLES = 20001,     /* 0 "Add Tables" */
    LISTE_NOMS_OUTILS = 21097,      /* "C2005;Reorder Columns" ... */
    DLG_COLONNES_COPIER = 21511,
    DLG_STRUCTURES_DEPOT = 21940,
};

/* Half the widening of a target row, and the insertion triangles' sizes. */
constexpr int32_t ELARGIR = 54, RETRAIT_LIGNE = 27, BASE_TRIANGLE = 108, HAUT_TRIANGLE = 216;

namespace ot {

/* One row of a column's key query: membership, combination, its kind and number. */
struct rangee_cle {
    ii membre, cle;
    uint32_t genre, numero;
    bool genre_nul;
};
std::vector<rangee_cle> rangees_cle(bd_base* base, const ii* colonne);
std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* lien);
bool meme(const ii& a, const ii& b);
/* The name of the occurrence ("" when null). */
std::string nom(bd_base* base, const ii* occ, const meta_attr* a);
/* The object under the point: its graphic occurrence, the occurrence it shows and that one's concept name. */
bool role_au_point(fen_repres* f, const point& pt, ii* graphique, ii* role, std::string* nom_concept);
std::string concept_nom(bd_base* base, const ii* occ);
/* A tool's name from its tooltip ("" when none). */
std::string outil_nom(int32_t id);

/* A procedure of a later part of the program, reached by name: raises the
** "not built yet" error when nothing registered it. */
void* procedure_requise(const char* nom);
/* The same, null when none is registered: for switches of services that
** may be absent, with nothing to switch then. */
void* procedure_si(const char* nom);

/* Runs `travail` in a named transaction: a repository error goes to
** process_db_error (to the list's report for a drop from list palette
** `liste`); handled, answers false; unhandled, raised again. */
bool transaction(bd_base* base, const std::string& nom, void (*travail)(void*), void* donnees,
                 palette_bloc* liste = nullptr);
template <class F>
bool transaction(bd_base* base, const std::string& nom, F travail, palette_bloc* liste = nullptr)
{
    return transaction(base, nom, [](void* d) { (*static_cast<F*>(d))(); }, &travail, liste);
}

/* The wait cursor for the guard's life. */
class attente {
public:
    attente();
    ~attente();
    attente(const attente&) = delete;
    attente& operator=(const attente&) = delete;
private:
    void* w_;
};

}  // namespace ot

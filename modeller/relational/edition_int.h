/*
** modeller/relational/edition_int.h  --  private to modeller/relational: what its files share
*/
#pragma once

#include "modeller/behaviour/comportement.h"
#include "modeller/relational/edition.h"
#include "modeller/relational/relationnel.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"

#include <string>

/* String lists of the relational concepts (relationnel_listes.qrs). */
enum : uint32_t {
    LISTE_NOMS_COPIE = 21007,       /* 0 "^1 ^0" a copied name, 1 "^1_^0" a copied coded name */
    LISTE_NOMS_CLES = 21013,        /* default names of combinations, by kind + 1; 0 "Primary" */
    LISTE_NOMS_COLONNES = 21037,    /* 0 "Column-" */
    LISTE_MARQUES_NOMS = 21006,
};

/* Releases the prepared programs of the run (at the concepts' end). */
void programmes_liberer();
/* Forgets the calculated attributes' triggers and the positions' sets. */
void calculs_oublier();
void positions_oublier();

/* Codes 83 and 84 of the table: the shared list preparation and a candidate filter. */
int table_choix_preparer(intptr_t* message);
/* Code 89 of the table and of the column: the browse list of a screen whose
** primary table `t` is, sorted (and filtered on a SuperView screen). */
struct meta_table;
void table_parcours_preparer(const meta_table* t, intptr_t descripteur);
void colonne_parcours_preparer(const meta_table* t, intptr_t descripteur);

inline bd_base* base_courante() { return data_base_courante(qor_ctx()); }

namespace ed {

/* Writes a value (a copy: the caller keeps its own) or null. */
void champ_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* v);
/* Writes a link, or removes it for a null target. */
void lien_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const ii* cible);
/* Ends the creator's transaction; an error goes to process_db_error, and unhandled, on. */
void transaction_finir(bd_base* base);
/* The attribute's value (the caller's), a null value for a null occurrence. */
bd_valeur lire(bd_base* base, const ii* occ, const meta_attr* a);
/* The attribute of concept `c` like `modele` (same universal attribute, else same name). */
const meta_attr* attr_pareil(const meta_comp* c, const meta_attr* modele);
bool texte_egal_sans_casse(const std::string& a, const std::string& b);
/* The text of a value ("" for null). */
std::string texte(bd_base* base, const bd_valeur& v);
/* True when a member of the owner's collection other than `sauf` holds the
** text in attribute `a`, without case. */
bool membre_avec(bd_base* base, const ii* proprietaire, const meta_attr* collection, const meta_attr* a,
                 const std::string& valeur, const ii* sauf);

/* The first of debut + separator + n (n from `premier`) that no member of
** the owner's collection other than `sauf` bears, cut to the longest name. */
std::string nom_libre(bd_base* base, const ii* proprietaire, const meta_attr* collection, const meta_attr* a,
                      const std::string& debut, const char* separateur, uint32_t premier, const ii* sauf);
/* `texte` with its first `marque` replaced. */
std::string remplacer(std::string texte, const char* marque, const std::string& par);

}  // namespace ed

/*
** modeller/behaviour/comportement.h  --  what the concepts' behaviour shares: triggers, stamps, values
**
** The dispatch procedures of the concepts keep the model consistent through
** update triggers that run when the outermost transaction ends.  They share
** the registration of a trigger from concept and attribute names, lookups
** cached per meta-model, reads of what the transaction's log holds, and
** writes that only happen when the value differs: a write of an equal value
** would log a change and fire the trigger that made it again, pass after pass.
**
** Interface:  dico_synchro_en_cours, dates_estampiller, date_modif_estampiller,
**             cpt::ref_comp, cpt::ref_attr, cpt::modele_courant, cpt::generation_courante, cpt::trig_enregistrer, cpt::nul,
**             cpt::lire_entier, cpt::est_nul, cpt::lien, cpt::lien_ancien,
**             cpt::entier_ancien, cpt::ecrire, cpt::ecrire_entier, cpt::ecrire_nul,
**             cpt::ecrire_lien, cpt::ecrire_si_nul, cpt::ecrire_entier_lu, cpt::passe_premiere,
**             cpt::liste_texte, cpt::existe, cpt::memo_passe, comportement_oublier, comportement_generation, comportement_oubli_ajouter,
**             classe_prog_preparer, domaine_sgbd_verifier, domaine_equivalent_trouver,
**             descripteurs_defaut_completer, descripteurs_nuls_zero
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/api/bd_contexte.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>

contexte_module* qor_ctx();

/* 1 while the dictionary synchronisation, or the dictionary update that
** follows the saving of a model, runs: stamps and defaults then stay away. */
extern int dico_synchro_en_cours;

/* The creation stamp: today into `date_creation` and `date_modif` of an
** occurrence whose creation date is still null. */
void dates_estampiller(trig_appel* t);
/* The modification stamp: today into the concept's `date_modif`, unless the
** transaction wrote it itself or changed only attributes added at run time. */
void date_modif_estampiller(trig_appel* t);
/* Forgets what the behaviour cached for a modeller run (lookups, programs)
** and removes the triggers registered through cpt::trig_enregistrer: the
** run's end releases the meta-model and the repository context they belong
** to.  Until then the triggers stay registered. */
void comportement_oublier();
/* The run's number: caches kept by value compare it. */
uint32_t comportement_generation();
/* A procedure comportement_oublier runs first, at every run's end, while the
** repository context still lives (a folder frees the programs it kept for
** the run there).  Registering one twice keeps one. */
void comportement_oubli_ajouter(void (*oubli)());

/* Codes 83 and 84 of the list classes (tables, indexes, procedures,
** sequences and their tablespace links): the rows come through the schema's
** collection ordered by name, each shown with its name and its user's.
** Answers 0: the screen engine still runs the selection. */
int classe_prog_preparer(intptr_t* message);

/* Whether the characteristic's component is of one of the tool's own
** categories (`est_velquor`): only those follow their uniform domain. */
bool caract_categorie_propre(bd_base* base, const ii* caract);

/* How a caller reads a column's schema: true with it. */
using colonne_schema_fn = bool (*)(bd_base* base, const ii* colonne, ii* schema);
/* A column whose domain belongs to another target system than the
** column's schema is linked to the domain's equivalent in the schema's,
** else to the domain converted there (colonne_domaine_convertir).
** `passe`, the trigger pass's number when the caller runs in one (0 else),
** lets the schemas' and domains' target systems be read once a pass;
** `schema_de` reads the column's schema. The caller checks that the column
** exists. */
void domaine_sgbd_verifier(bd_base* base, const ii* colonne, uint64_t passe, colonne_schema_fn schema_de);
/* The domain of target system `sgbd` that stands for `domaine`: 1 with it. */
int domaine_equivalent_trouver(bd_base* base, ii* sortie, const ii* sgbd, const ii* domaine);

/* The defaults of a new occurrence's null flags, by concept number.
** `comp`, the occurrence's concept when the caller has it (a trigger's
** event gives it), else null: it is looked up; `vivante`, that the caller has
** just found the occurrence existing. */
void descripteurs_defaut_completer(bd_base* base, const ii* occ, uint32_t numero, const meta_comp* comp = nullptr,
                                   bool vivante = false);
/* A new tablespace's null `locksize` and a new index's null `subpages`
** become 0; other concepts are left.  `comp`, the occurrence's concept, is
** looked up when null. */
void descripteurs_nuls_zero(bd_base* base, const ii* occ, const meta_comp* comp = nullptr);

namespace cpt {

/* The run's number as comportement_generation answers it. */
extern uint32_t generation_courante;
/* The current meta-model as meta_courant answers it, inline: the rules ask
** for a reference more than a million times in a large import, and the
** calls cost twice the checks. */
inline const meta_modele* modele_courant()
{
    const bd_contexte* bd = bd_contexte_ou_nul(qor_ctx());
    return bd ? bd->meta_courant : nullptr;
}
/* A concept or an attribute looked up by name once per meta-model; raises
** 256 naming it when the meta-model lacks it. */
struct ref_comp {
    const char* nom;
    mutable const meta_comp* p = nullptr;
    mutable const meta_modele* mm = nullptr;
    mutable uint32_t generation = 0;
    const meta_comp* operator()() const
    {
        const meta_modele* courant = modele_courant();
        if (p && mm == courant && generation == generation_courante) return p;
        return chercher(courant);
    }
    const meta_comp* chercher(const meta_modele* courant) const;
};
struct ref_attr {
    const char* comp;
    const char* nom;
    mutable const meta_attr* p = nullptr;
    mutable const meta_modele* mm = nullptr;
    mutable uint32_t generation = 0;
    const meta_attr* operator()() const
    {
        const meta_modele* courant = modele_courant();
        if (p && mm == courant && generation == generation_courante) return p;
        return chercher(courant);
    }
    const meta_attr* chercher(const meta_modele* courant) const;
};

/* Registers `proc` under `masque` on the concepts and the "concept.attribute"
** names given; the list bits of the mask are set from the lists.  The
** trigger lives until comportement_oublier (the run's end) or bd_trig_del. */
hmem trig_enregistrer(uint32_t masque, bd_trig_proc proc, std::initializer_list<const char*> comps,
                      std::initializer_list<const char*> attrs = {});

/* A null value of the attribute's type. */
bd_valeur nul(const meta_attr* a);
/* The whole number an attribute holds; `nul` tells when it holds none (0 then). */
uint32_t lire_entier(bd_base* base, const ii* occ, const meta_attr* a, bool* est_nul = nullptr);
/* The text an attribute holds ("" when null; `nul`, when given, says which). */
std::string lire_texte(bd_base* base, const ii* occ, const meta_attr* a, bool* est_nul = nullptr);
bool est_nul(bd_base* base, const ii* occ, const meta_attr* a);
/* Follows a link to one: true with the target. */
bool lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie);
/* The target a link had before the transaction (what a destroyed
** occurrence's link was): true with it. */
bool lien_ancien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie);
/* The number an attribute held before the transaction. */
uint32_t entier_ancien(bd_base* base, const ii* occ, const meta_attr* a, bool* est_nul = nullptr);
/* True when the occurrence exists (not null, not destroyed). */
bool existe(bd_base* base, const ii* occ);

/* Writes the value (consumed) only when it differs from the one stored;
** true when it wrote. */
/* `lire_avant`: the stored value is read and compared first, for a value
** the caller expects to find there already, which costs less than the
** guarded write finding it so. */
bool ecrire(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v, bool lire_avant = false);
bool ecrire_entier(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n);
bool ecrire_nul(bd_base* base, const ii* occ, const meta_attr* a);
bool ecrire_lien(bd_base* base, const ii* occ, const meta_attr* a, const ii* cible);
/* A default: writes the number only while the attribute is null.  A caller
** that expects it set already (`souvent_nul` false) has it looked at first:
** a read costs less than the write that finds a value in place. */
bool ecrire_si_nul(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n, bool souvent_nul = true);
/* ecrire_entier for a caller that has just read the attribute with lire_entier
** (`avant_nul`, `avant`) and written nothing since: no second read. */
bool ecrire_entier_lu(bd_base* base, const ii* occ, const meta_attr* a, bool avant_nul, uint32_t avant, uint32_t n);

/* True while the first pass of the update triggers runs: the user's own change. */
bool passe_premiere(bd_base* base);

/* Entry `index` of a string list of the program ("" when missing). */
std::string liste_texte(uint32_t liste, uint32_t index);

/* What one trigger pass learnt of occurrences, good for the rest of that pass
** of that database only.  `de` gives the table of the current pass, emptied
** when the pass or the database changes, or null when passes are not counted
** (`passe` 0): the caller then reads the store each time. */
template <class V>
struct memo_passe {
    uint64_t passe = 0;
    const bd_base* base = nullptr;
    std::unordered_map<db_objet, V> valeurs;

    std::unordered_map<db_objet, V>* de(const bd_base* b, uint64_t p)
    {
        if (p == 0) return nullptr;
        if (passe != p || base != b) {
            valeurs.clear();
            passe = p;
            base = b;
        }
        return &valeurs;
    }

    /* The value of `objet` for this pass: remembered, else `lire()` read
    ** and remembered (read each time when passes are not counted). */
    template <class F>
    V obtenir(const bd_base* b, uint64_t p, db_objet objet, F lire)
    {
        auto* t = de(b, p);
        if (!t) return lire();
        if (auto it = t->find(objet); it != t->end()) return it->second;
        V v = lire();
        t->emplace(objet, v);
        return v;
    }
};

}  // namespace cpt

/*
** modeller/relational/relationnel.h  --  behaviour of the relational concepts: keys, columns, positions
**
** The dispatch procedures the meta-model binds to the combination, key
** member, key-direction link, column, attribute set and column value; the
** rule that derives a column's category from its keys; the key-order
** positions of columns and the refresh that follows every transaction; the
** calculated attributes "shown", "in the primary key" and "index number".
**
** Interface:  zoq_obj_combinaison, zoq_obj_comb_coln, zoq_obj_comb_dir, zoq_obj_colonne,
**             zoq_obj_attribute_set, zoq_obj_valeur_col, zoq_obj_table, zoq_obj_action,
**             zoq_obj_index, objet_defauts_init,
**             colonne_marque_cle,
**             numeros_ensemble, numeros_vider, numeros_ajouter, numeros_contient,
**             schema_option_lire, colonne_nom_derive, colonne_nom_requete,
**             colonnes_repositionner, colonnes_fin_transaction_debut,
**             colonnes_fin_transaction_passe, colonnes_table_noter, redessin_composante_noter,
**             redessin_rafraichir_poser, presentation_acces_reparer, fk_fusion_en_cours,
**             transfert_import_en_cours, zoq_choix_fmontre_calc, zoq_connecteur_fmontre_calc,
**             zoq_table_fmontre_calc, zoq_colonne_fprimaire_calc, zoq_index_fnumero_calc,
**             relationnel_procedures_enregistrer, passes::transaction_debut, passes::transaction_passe,
**             passes::compte, passe_numero, evenement_existe, destructions_suivies, transaction_numero, passe_deja_vu, passe_deja_traite,
**             colonne_table, colonne_schema, schema_categorie_passe, membre_colonne,
**             notes_transaction, colonnes_table_marque, colonne_table_noter, colonne_table_notee
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/api/bd_contexte.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

/* ---- dispatch procedures (occurrence or null, message record) ------------- */

int zoq_obj_combinaison(const ii* occ, intptr_t* message);
int zoq_obj_comb_coln(const ii* occ, intptr_t* message);
int zoq_obj_comb_dir(const ii* occ, intptr_t* message);
int zoq_obj_colonne(const ii* occ, intptr_t* message);
int zoq_obj_attribute_set(const ii* occ, intptr_t* message);
int zoq_obj_valeur_col(const ii* occ, intptr_t* message);
int zoq_obj_table(const ii* occ, intptr_t* message);
/* Actions and indexes answer the double-click (action_index_obj.cpp). */
int zoq_obj_action(const ii* occ, intptr_t* message);
int zoq_obj_index(const ii* occ, intptr_t* message);

/* Registers them, and the calculated attributes, by name. */
void relationnel_procedures_enregistrer();

/* The defaults of a table still null: a free name from "Table-" and the
** number of its model's tables, the model's period, not temporary, not a view. */
void objet_defauts_init(const ii* table);

/* ---- keys and column categories ------------------------------------------ */

/* The column's category from the keys it belongs to: 0 base, 1 foreign-key,
** 2 choice, 3 specialization column. */
uint16_t colonne_marque_cle(bd_base* base, const ii* colonne);

/* A set of key numbers 0 to 255 and the number of additions made. */
struct numeros_ensemble {
    uint32_t nb;
    uint32_t bits[8];
};
void numeros_vider(numeros_ensemble* e);
void numeros_ajouter(numeros_ensemble* e, uint32_t numero);
int numeros_contient(const numeros_ensemble* e, uint32_t numero);

/* ---- columns ------------------------------------------------------------- */

/* Set while foreign-key columns are merged or unmerged: names written then
** are computed ones. */
extern uint32_t fk_fusion_en_cours;
/* Set while a text transfer import runs. */
extern uint32_t transfert_import_en_cours;

/* The model option "change common item link for renamed cols?" of the model
** an object belongs to (a model, a table or a column). */
uint32_t schema_option_lire(bd_base* base, const ii* objet);

struct colonne_nom_requete {
    ii table;
    const char* ancien;         /* the old name */
    char nom[242];              /* in and out */
    const char* prefixe;
};
/* The name a derived column takes in its table; answers 0 when it stayed the old one. */
int colonne_nom_derive(colonne_nom_requete* r);

/* ---- positions and the end-of-transaction refresh -------------------------- */

/* Renumbers the table's columns 10, 20 ... in key order, in a named
** transaction of its own. */
void colonnes_repositionner(bd_base* base, const ii* table);
/* The repository's end-of-transaction hooks: before the first pass, and
** after each pass. */
void colonnes_fin_transaction_debut();
void colonnes_fin_transaction_passe();
void colonnes_table_noter(trig_appel* t);
/* Notes a table box or a diagram to refresh when the transaction ends. */
void redessin_composante_noter(db_objet occ);

contexte_module* qor_ctx();

/* The two hooks colonne.cpp puts in place to count the trigger passes, and
** the passes begun since the program started. */
namespace passes {
void transaction_debut();
void transaction_passe();
extern uint64_t compte;
}  // namespace passes
/* A number that changes with every trigger pass of a transaction's end (and
** with every new end): what one pass summed stays good for the rest of it.
** 0 when the passes are not counted (the hooks above are not in place).
** Inline: the rules ask a million times in a large import. */
inline uint64_t passe_numero()
{
    const bd_contexte* bd = bd_contexte_de(qor_ctx());
    return bd->trans.journal == &passes::transaction_debut && bd->trans.passe == &passes::transaction_passe
               ? passes::compte
               : 0;
}
/* A number that changes with every transaction's end, the same through all
** of its trigger passes; 0 when the passes are not counted. */
uint64_t transaction_numero();
/* The events of one occurrence come together in a trigger pass, and a rule
** that reads only current values finds nothing new the second time: the
** last occurrence a rule handled, and in which pass. */
struct passe_derniere {
    uint64_t passe = 0;
    const bd_base* base = nullptr;
    db_objet objet = 0;
};
/* True when `objet` is the occurrence `memo` last met in the current pass
** (always false when passes are not counted); notes nothing. */
inline bool passe_deja_vu(const passe_derniere& memo, const bd_base* base, db_objet objet)
{
    /* The occurrence first: most rules meet another one than their memo's,
    ** and the pass number costs more to ask than the memo to look at. */
    if (memo.objet != objet || memo.base != base || !memo.passe) return false;
    return memo.passe == passe_numero();
}
/* cpt::existe for the occurrence of a trigger's event.  The rules of one
** event ask one after another, and an occurrence that existed when its
** event fired ends only through the destruction trap (a nested
** transaction undone takes back only what it made itself): the answer is
** kept for the rest of the pass until a destruction goes through the trap,
** while the trap colonne.cpp puts in place is the current one. */
bool evenement_existe(const trig_appel* t);
/* The destructions gone through that trap or through the store's release
** of an occurrence so far, or 0 when the trap is not the current one or the
** passes are not counted: what a pass learnt of occurrences stands while
** the number stays. */
uint64_t destructions_suivies(const bd_base* base);
/* passe_deja_vu, noting `objet` when it answers false. */
bool passe_deja_traite(passe_derniere* memo, const bd_base* base, db_objet objet);
/* A column's table, as cpt::lien follows it: the events of one column come
** together in a pass and no rule moves a column, so they read it once. */
bool colonne_table(bd_base* base, const ii* colonne, ii* table);
/* What the passes of the current transaction learnt of occurrences, an
** entry by handle (an `E` with a `marque` member), good while the
** transaction, the database and the count of followed destructions stay as
** they were when it was noted: an occurrence that existed then still does,
** under the same handle.  A change of any of the three, or a new pass,
** starts a new mark; the entries of the same three carry a mark no smaller
** than `depuis`, those of the current pass the current mark.  Nothing is
** noted or found outside the passes, when they are not counted or when the
** destructions are not followed. */
template <class E, bool dense>
struct notes_transaction {
    uint64_t transaction = 0;
    const bd_base* base = nullptr;
    uint64_t destructions = 0;
    uint64_t passe = 0;
    uint32_t marque = 0;
    uint32_t depuis = 0;
    /* By handle when most handles of a transaction's objects get an entry,
    ** else hashed, and emptied when the transaction changes. */
    std::conditional_t<dense, std::vector<E>, std::unordered_map<db_objet, E>> par_objet;

    /* The current mark, or 0 when nothing can be noted or found. */
    uint32_t courante(const bd_base* b)
    {
        if (b->trans_etat != BD_ETAT_TRIGGERS) return 0;
        const uint64_t t = transaction_numero();
        const uint64_t n = t ? destructions_suivies(b) : 0;
        if (!n) return 0;
        const uint64_t p = passe_numero();
        const bool autres = t != transaction || b != base || n != destructions;
        if (!autres && p == passe) return marque;
        if constexpr (!dense) {
            if (t != transaction || b != base) par_objet.clear();
        }
        if (++marque == 0) {
            if constexpr (dense) std::fill(par_objet.begin(), par_objet.end(), E{});
            else par_objet.clear();
            marque = 1;
            depuis = 1;
        }
        if (autres) depuis = marque;
        transaction = t;
        base = b;
        destructions = n;
        passe = p;
        return marque;
    }
    /* Notes `e` for `objet` under `m`, a mark courante gave (nothing when 0). */
    void noter(uint32_t m, db_objet objet, E e)
    {
        if (!m || !objet) return;
        e.marque = m;
        if constexpr (dense) {
            if (objet >= par_objet.size()) par_objet.resize(size_t(objet) + 1 + objet / 2);
            par_objet[objet] = e;
        } else {
            par_objet[objet] = e;
        }
    }
    /* The entry of `objet` noted in any pass of the transaction, or in the
    ** current pass only; null when there is none. */
    const E* trouver(const bd_base* b, db_objet objet, bool meme_passe)
    {
        const uint32_t m = courante(b);
        if (!m) return nullptr;
        const E* e = nullptr;
        if constexpr (dense) {
            if (objet < par_objet.size()) e = &par_objet[objet];
        } else if (auto it = par_objet.find(objet); it != par_objet.end()) {
            e = &it->second;
        }
        if (!e || !e->marque || (meme_passe ? e->marque != m : e->marque < depuis)) return nullptr;
        return e;
    }
};
/* The mark under which a walk of a table's columns notes them in the
** current transaction's passes (0 when nothing can be noted: see
** notes_transaction); ask it before the walk. */
uint32_t colonnes_table_marque(const bd_base* base);
/* Notes, under `marque`, that the walk of `table`'s columns met `colonne`. */
void colonne_table_noter(uint32_t marque, db_objet colonne, db_objet table);
/* The table of a column noted in the current transaction's passes: true with
** it.  The column exists (no destruction was followed since).  Only for a
** caller that reads the column at once: a later pass holds no read of it
** (colonne_table takes what the current pass noted itself). */
bool colonne_table_notee(const bd_base* base, db_objet colonne, ii* table);
/* A key member's column, read once by the rules of one member's events in a
** pass as colonne_table reads a column's table.  For a member that exists. */
bool membre_colonne(bd_base* base, const ii* membre, ii* colonne);
/* A schema's category, read once a trigger pass: only for a caller running
** in the update passes (no trigger changes a category; the user may between
** transactions). */
uint32_t schema_categorie_passe(bd_base* base, const ii* schema);
/* A column's schema, read once by the rules of one column's events in a pass as colonne_table reads its table. */
bool colonne_schema(bd_base* base, const ii* colonne, ii* schema);
/* What refreshes one noted occurrence (the diagram windows install it). */
using redessin_rafraichir_fn = void (*)(bd_base* base, const ii* occ);
void redessin_rafraichir_poser(redessin_rafraichir_fn f);

/* ---- attribute sets, column values, presentations ------------------------- */

/* Clears `combine` of sub-zone 7 of every zone 2 of the model's presentations;
** 1 when it changed something. */
uint32_t presentation_acces_reparer(bd_base* base, const ii* modele);

/* ---- calculated attributes ----------------------------------------------- */

uint32_t zoq_choix_fmontre_calc(calc_requete* r);
uint32_t zoq_connecteur_fmontre_calc(calc_requete* r);
uint32_t zoq_table_fmontre_calc(calc_requete* r);
uint32_t zoq_colonne_fprimaire_calc(calc_requete* r);
uint32_t zoq_index_fnumero_calc(calc_requete* r);

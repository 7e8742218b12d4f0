/*
** repository/api/bd_log_int.h  --  private to repository/api/: named transactions' shared helpers
**
** The engine levels a database's named transaction works in, the engine
** status of an object in one level, and the module inits that bd_init runs
** for transactions, triggers, chunks and validation.
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/store/db.h"

#include <functional>
#include <vector>

/* ---- inits and exits (bd_contexte.cpp) ---- */

/* Installs the library's handlers of traps 33 to 37, 40 and 41. */
void bd_log_init(contexte_module* ctx);
/* Hooks the validation on trap 32, keeping the handler before it. */
void bd_valider_init(contexte_module* ctx);

/* ---- a shared database's refresh (bd_log_rollback.cpp) ---- */

/* What other connections committed, applied in an engine transaction of
** state 6 (retried after a rollback while the storage answers a
** serialization failure, other errors raised), then rolled back; the
** projects others made join the root's lists.  1 when a transaction was
** applied; 0, doing nothing, for a database in memory. */
uint32_t bd_log_refresh_partage(bd_base* base);

/* ---- engine levels ---- */

/* The context that sees the state before the named transaction: the
** database's own. */
inline db_contexte* bd_log_ctx_avant(bd_base* base) { return base->racine; }

/* The level whose changes the log enumeration and the triggers walk: the
** current one, or while the update triggers run nested, the one below it. */
db_contexte* bd_log_ctx_journal(bd_base* base);

/* The engine status of an object in the current transaction of `ctx`:
** 0 untouched there, else the status of its version there (1 created,
** 2 changed, 4 deleted). */
enum : uint32_t { BD_MOTEUR_CREE = 1, BD_MOTEUR_CHANGE = 2, BD_MOTEUR_CHANGE_NOUVEAU = 3, BD_MOTEUR_DETRUIT = 4 };
uint32_t bd_log_statut_moteur(db_contexte* ctx, db_objet obj);
/* The status as an operation code (BD_STATUT_*) of an object in the
** current transaction of `ctx`. */
uint32_t bd_log_statut_de(bd_base* base, db_contexte* ctx, db_objet obj);

/* 1 when the current transaction of `ctx` has changed no record. */
bool bd_log_ctx_vide(db_contexte* ctx);

/* Fires a trap that takes the database alone. */
void bd_trap_base(bd_base* base, int32_t code);

/* Closes every engine level the named transaction opened, the top-level
** one included, and makes the database's own context current. */
void bd_log_annuler_niveaux(bd_base* base, db_contexte* depuis);

/* The next changed attribute without its values (`lire` false): the trigger
** walk reads them only for attributes that have triggers.  `refus`, when
** given, holds by attribute place a 0 for the slot attributes to pass over
** before their change is even looked at: the trigger walk asks only for
** attributes with a chain, and testing a slot's change costs far more than
** looking at a chain. */
uint32_t bd_log_enum_attr_prochain(bd_log_enum* e, bool lire, const std::vector<int8_t>* refus = nullptr);
/* The place the trigger walk gives a dynamic attribute, which has none among its concept's. */
constexpr uint32_t BD_LOG_ATTR_DYNAMIQUE = 0xFFFFFFFF;
/* Reads the values of the attribute the walk stands on, when not read yet. */
void bd_log_enum_attr_lire(bd_log_enum* e);
/* The occurrence's walk goes on with its dynamic attributes only. */
void bd_log_enum_attr_dynamiques(bd_log_enum* e);

/* A walk over the log of the current level, closed on both paths. */
class bd_log_parcours {
public:
    explicit bd_log_parcours(bd_base* base) { bd_log_enum_debut(base, &e); }
    ~bd_log_parcours() { bd_log_enum_fin(&e); }
    bd_log_parcours(const bd_log_parcours&) = delete;
    bd_log_parcours& operator=(const bd_log_parcours&) = delete;
    bd_log_enum e;
};

/* ---- triggers (bd_trig.cpp) ---- */

/* A trigger's record, read out of its block. */
struct bd_trig_contenu {
    uint32_t masque = 0;
    bd_trig_proc proc = nullptr;
    std::vector<const meta_comp*> comps;
    std::vector<const meta_attr*> attrs;
    std::vector<const void*> valeurs;       /* link attributes, then the value record */
    std::vector<char> donnees;
    bool copie = false;
    bd_valeur valeur_copiee{};
};
void bd_trig_lire(contexte_module* ctx, hmem trigger, bd_trig_contenu* c);
uint32_t bd_trig_chaine_nb(contexte_module* ctx, hmem chaine);
/* False while no notification chain of any database holds an entry. */
bool bd_trig_notifications();
/* An entry of a chain; bd_trig_int.h reads a chain's entries where they
** lie. */
struct bd_trig_entree {
    uint32_t masque;
    hmem trigger;
};
/* A walk that fires triggers begins (+1) or ends (-1); a trigger removed or
** a chain freed meanwhile goes when the last running walk ends. */
void bd_trig_tirs(int sens);
void bd_trig_relacher(contexte_module* ctx, hmem trigger);
/* 1 when the occurrence reaches the value of the trigger's value list. */
bool bd_trig_valeurs_ok(bd_base* base, hmem trigger, const ii* occ);
/* Frees the chains of a meta-model's concepts and attributes (its unload). */
void bd_trig_chaines_liberer(contexte_module* ctx, meta_modele* mm);
/* Frees an attribute's chains and takes it out of the triggers hooked on it
** (a dynamic attribute that goes). */
void bd_trig_attr_oublier(contexte_module* ctx, const meta_attr* a);

/* ---- chunks (bd_chunk.cpp) ---- */

/* The multi-user storage of a shared database, or null (bd_log_notifier.cpp);
** bd_partage_session only while its session is open (its state and record). */
struct xvq_contexte;
xvq_contexte* bd_partage(bd_base* base);
xvq_contexte* bd_partage_session(bd_base* base);

/* 1 when the chunk is a project (else a model). */
bool bd_chunk_est_projet(bd_base* base, db_objet chunk);
/* A model's project, read now (0 none). */
db_objet bd_chunk_projet(bd_base* base, db_objet modele);
/* Fires trap 40 or 41 for each chunk inside a transaction of its own whose
** errors are absorbed (a rollback, or in a caller's transaction the end of
** the nested one); `tirer` pulls the dirty sets before its end. */
void bd_chunk_notifier(bd_base* base, int32_t code, const db_objet* chunks, uint32_t nb, bool tirer);

/* ---- what the end of a transaction calls ---- */

/* The update (0x80) or notification (0x100) triggers over the log. */
void bd_trig_lancer_log(bd_base* base, uint32_t phase);
/* Frees the error log (`avertissements` 0) or the warning log. */
void bd_log_erreurs_liberer(bd_base* base, int avertissements);
/* The value check of one value: 0, or the code to record. */
int32_t bd_valider_domaine(bd_base* base, const meta_attr* a, bd_valeur* v);
/* False when the value check passes every value of the type, so that a
** value that need not be present need not be read to be checked. */
bool bd_valider_domaine_possible(const meta_type* t);
/* True when the validation judges a plain value of the attribute: it is
** mandatory, or its value check can refuse a value. */
bool bd_valider_valeur_jugee(const meta_attr* a);
/* The domain repair: 1 when no error is left. */
int bd_log_reparer_domaines(bd_base* base);
/* The refusal (BD_ERR_LECTURE_SEULE, the refusing chunk noted for the
** message) that a commit would meet for changes to `chunks` and to the
** objects `objets` lists (asked only when a read-only model is open); 0
** when none refuses. */
uint32_t bd_log_refus_lecture(db_contexte* ctx, const std::vector<db_objet>& chunks,
                              const std::function<void(std::vector<db_objet>*)>& objets);

/*
** repository/api/bd_trig_lancer.cpp  --  firing the triggers over a transaction's log
**
** Once per trigger pass while a transaction ends (update triggers) and once
** after each commit (notification triggers, trap 35): every touched
** occurrence, then each of its changed attributes, calls the chain of its
** concept or attribute.  Most attributes have no trigger on them, so the
** walk of an occurrence's changes looks only at those that have; with no
** notification trigger anywhere, the commit's walk is not made at all.
**
** Interface (bd.h):  ph_bd_log_maj
** Interface (bd_log_int.h):  bd_trig_lancer_log
** Calls:  bd_log_enum (the log), bd_trig (chains and records), progress
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/api/bd_trig_int.h"
#include "repository/store/db_corps.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t EVT_COMP = BD_TRIG_LISTE_COMPS | BD_TRIG_COMP;
constexpr uint32_t EVT_ATTR = BD_TRIG_LISTE_ATTRS | BD_TRIG_ATTR | BD_TRIG_CHANGE;

/* The chain being fired, kept in the context so that a trigger removed
** meanwhile moves the position back; put back as it was on both paths.
** Neither the chain nor its triggers need holding: while the walk runs,
** whatever is removed is freed only at its end (bd_trig_tirs). */
class chaine_en_cours {
public:
    chaine_en_cours(bd_contexte* bd, hmem chaine) : bd_(bd), chaine_(bd->trig_chaine), position_(bd->trig_position)
    {
        bd->trig_chaine = chaine;
        bd->trig_position = 0;
    }
    ~chaine_en_cours()
    {
        bd_->trig_chaine = chaine_;
        bd_->trig_position = position_;
    }
private:
    bd_contexte* bd_;
    hmem chaine_;
    int32_t position_;
};

/* A walk that fires, counted on both paths. */
struct tirs_en_cours {
    tirs_en_cours() { bd_trig_tirs(1); }
    ~tirs_en_cours() { bd_trig_tirs(-1); }
    tirs_en_cours(const tirs_en_cours&) = delete;
    tirs_en_cours& operator=(const tirs_en_cours&) = delete;
};

/* bd_obj_vivant, answered at once for the object of the view db_obj_voir
** keeps (a concept body mostly ends on reads of its occurrence): a view is
** found only of an object alive to the transaction. */
inline bool vivant(db_contexte* ctx, db_objet o)
{
    const db_vue_memo& m = db_vue_derniere;
    if (m.obj == o && m.generation == db_generation && m.ctx == ctx && m.trans == ctx->trans_courante) return true;
    return bd_obj_vivant(ctx, o);
}

/* The rest of a chain's walk from the entry at bd->trig_position, whose
** entries `entrees` were read at `generation`. */
bool poursuivre(bd_base* base, bd_contexte* bd, hmem chaine, const bd_trig_entree* entrees, uint32_t nb,
                uint32_t generation, bool attribut, bool detruite_avant, trig_appel* appel, bd_log_enum* e)
{
    contexte_module* ctx = base->ctx;
    /* A removal moves the position back by no more than the entries up to
    ** it: the step after the body never starts below the first entry. */
    for (;; ++bd->trig_position) {
        if (uint32_t(bd->trig_position) >= nb) break;
        const uint32_t masque = entrees[bd->trig_position].masque;
        const hmem trigger = entrees[bd->trig_position].trigger;
        if ((masque & appel->evenement) != appel->evenement) continue;
        uint32_t nb_valeurs = 0;
        void* donnees = nullptr;
        bd_trig_proc proc = bd_trig_int::appel_de(ctx, trigger, &nb_valeurs, &donnees);
        if (nb_valeurs >= 2 && !bd_trig_valeurs_ok(base, trigger, appel->occurrence)) continue;
        if (e && !(masque & BD_TRIG_SANS_VALEUR)) bd_log_enum_attr_lire(e);
        appel->trigger = trigger;
        appel->donnees = donnees;
        proc(appel);
        /* Only a body adds or removes entries. */
        if (generation != bd_trig_int::g_generation) {
            generation = bd_trig_int::g_generation;
            entrees = bd_trig_int::entrees(ctx, chaine, &nb);
        }
        if (!attribut && !detruite_avant && !vivant(base->bd, appel->occurrence->objet)) return false;
    }
    return true;
}

/* Fires the chain of a concept or attribute for one event.  False when a
** concept trigger destroyed the occurrence: nothing more fires for it.  An
** attribute event's value is read by the caller when a firing entry wants
** it; `e` reads it here for an entry that joined the chain meanwhile. */
bool lancer_chaine(bd_base* base, const void* record, bool attribut, uint32_t phase, trig_appel* appel,
                   bd_log_enum* e = nullptr)
{
    hmem chaine = bd_trig_int::chaine(record, attribut, phase == BD_TRIG_MAJ ? 1 : 0);
    contexte_module* ctx = base->ctx;
    /* The entries are read where they lie while no chain gains or loses
    ** one; a chain freed meanwhile is let go only when the last firing walk
    ** ends (bd_trig_tirs), so its block stays. */
    uint32_t generation = bd_trig_int::g_generation;
    uint32_t nb = 0;
    const bd_trig_entree* entrees = bd_trig_int::entrees(ctx, chaine, &nb);
    if (!nb) return true;
    bd_contexte* bd = bd_contexte_de(ctx);
    chaine_en_cours en_cours(bd, chaine);
    return poursuivre(base, bd, chaine, entrees, nb, generation, attribut, appel->statut == BD_STATUT_DETRUIT, appel, e);
}

/* What firing a chain for one event calls, worked out once for a walk: its
** entries whose mask takes the event, with each trigger's procedure, value
** count and data.  Good while g_generation stays: entries join or leave a
** chain, and a trigger's block is rewritten (bd_trig_upd), only as it moves.
** An import fires the same few chains hundreds of thousands of times. */
struct plan {
    struct appel_prevu {
        uint32_t indice, masque, nb_valeurs;
        hmem trigger;
        bd_trig_proc proc;
        void* donnees;
    };
    bool pret = false;
    uint32_t generation = 0, evenement = 0;
    const void* record = nullptr;
    hmem chaine = 0;
    std::vector<appel_prevu> appels;

    /* Asked for every chain fired: the test inline, the working out apart.
    ** A plan has one owner, kept under its record and event: only the
    ** generation can make it stale. */
    [[gnu::always_inline]] const plan& pour(contexte_module* ctx, const void* r, bool attribut, uint32_t maj, uint32_t evt)
    {
        assert(!pret || (record == r && evenement == evt));
        if (pret && generation == bd_trig_int::g_generation) return *this;
        faire(ctx, r, attribut, maj, evt);
        return *this;
    }
    [[gnu::noinline]] void faire(contexte_module* ctx, const void* r, bool attribut, uint32_t maj, uint32_t evt)
    {
        pret = true;
        generation = bd_trig_int::g_generation;
        record = r;
        evenement = evt;
        chaine = bd_trig_int::chaine(r, attribut, maj);
        appels.clear();
        uint32_t nb = 0;
        const bd_trig_entree* entrees = bd_trig_int::entrees(ctx, chaine, &nb);
        for (uint32_t i = 0; i < nb; ++i) {
            if ((entrees[i].masque & evenement) != evenement) continue;
            appel_prevu a{i, entrees[i].masque, 0, entrees[i].trigger, nullptr, nullptr};
            a.proc = bd_trig_int::appel_de(ctx, a.trigger, &a.nb_valeurs, &a.donnees);
            appels.push_back(a);
        }
    }
};

/* lancer_chaine for the event `p` was worked out for (appel->evenement). */
[[gnu::always_inline]] inline bool lancer_plan(bd_base* base, const plan& p, bool attribut, trig_appel* appel,
                                               bd_log_enum* e = nullptr)
{
    if (p.appels.empty()) return true;
    bd_contexte* bd = bd_contexte_de(base->ctx);
    const bool detruite_avant = appel->statut == BD_STATUT_DETRUIT;
    const uint32_t generation = p.generation;
    chaine_en_cours en_cours(bd, p.chaine);
    for (const plan::appel_prevu& x : p.appels) {
        bd->trig_position = int32_t(x.indice);
        if (x.nb_valeurs >= 2 && !bd_trig_valeurs_ok(base, x.trigger, appel->occurrence)) continue;
        if (e && !(x.masque & BD_TRIG_SANS_VALEUR)) bd_log_enum_attr_lire(e);
        appel->trigger = x.trigger;
        appel->donnees = x.donnees;
        x.proc(appel);
        if (generation != bd_trig_int::g_generation) {
            /* The plan no longer holds: the rest goes the general way, from
            ** the position the body left. */
            uint32_t nb = 0;
            const bd_trig_entree* entrees = bd_trig_int::entrees(base->ctx, p.chaine, &nb);
            if (!attribut && !detruite_avant && !vivant(base->bd, appel->occurrence->objet)) return false;
            ++bd->trig_position;
            return poursuivre(base, bd, p.chaine, entrees, nb, bd_trig_int::g_generation, attribut, detruite_avant, appel,
                              e);
        }
        if (!attribut && !detruite_avant && !vivant(base->bd, appel->occurrence->objet)) return false;
    }
    return true;
}


/* What the chain's entries do for the event: AUCUNE fires (their triggers
** all ask for other events: changes only, where the occurrence is new), or
** some fire and none (SANS_VALEUR) or one (AVEC_VALEUR) looks at the value. */
enum : int8_t { AUCUNE = 0, SANS_VALEUR = 1, AVEC_VALEUR = 2 };

int8_t chaine_concernee(contexte_module* ctx, hmem chaine, uint32_t evenement)
{
    uint32_t nb = 0;
    const bd_trig_entree* entrees = bd_trig_int::entrees(ctx, chaine, &nb);
    int8_t r = AUCUNE;
    for (uint32_t i = 0; i < nb; ++i) {
        const uint32_t masque = entrees[i].masque;
        if ((masque & evenement) != evenement) continue;
        if (!(masque & BD_TRIG_SANS_VALEUR)) return AVEC_VALEUR;
        r = SANS_VALEUR;
    }
    return r;
}

/* What one walk learnt of its concepts' attribute chains: per concept and
** event, for each attribute by its place, what chaine_concernee answers,
** and whether it answers AUCUNE for all of them (the notification walk
** meets tens of thousands of new occurrences whose concept has no
** attribute chain for it at all).  A walk meets the same few concepts tens
** of thousands of times; an entry joining or leaving any chain makes all of
** it be worked out again. */
struct chaines_connues {
    struct connu {
        std::vector<int8_t> v;
        bool muet = false;
        /* The concept's chain for its own event, and its slot attributes'
        ** by place, as they are first fired. */
        plan du_concept;
        std::vector<plan> attributs;
    };
    contexte_module* ctx;
    uint32_t maj;
    uint32_t generation = bd_trig_int::g_generation;
    std::map<std::pair<const meta_comp*, uint32_t>, connu> t;
    /* The last answer of `de`: a log holds runs of one concept's occurrences. */
    std::pair<const meta_comp*, uint32_t> dernier{};
    connu* dernier_c = nullptr;

    chaines_connues(contexte_module* c, uint32_t m) : ctx(c), maj(m) {}

    void calculer(const meta_comp* c, uint32_t evenement, connu& x)
    {
        const uint32_t nb = c->ppmattr.nb();
        x.v.resize(nb);
        x.attributs.resize(nb);
        x.muet = true;
        for (uint32_t i = 0; i < nb; ++i) {
            x.v[i] = chaine_concernee(ctx, bd_trig_int::chaine(c->ppmattr[i], true, maj), evenement);
            if (x.v[i] != AUCUNE) x.muet = false;
        }
    }
    connu* de(const meta_comp* c, uint32_t evenement)
    {
        if (dernier_c && dernier.first == c && dernier.second == evenement) return dernier_c;
        auto [it, nouveau] = t.try_emplace({c, evenement});
        if (nouveau) calculer(c, evenement, it->second);
        dernier = {c, evenement};
        dernier_c = &it->second;
        return dernier_c;
    }
    void verifier()
    {
        if (generation == bd_trig_int::g_generation) return;
        generation = bd_trig_int::g_generation;
        for (auto& [cle, x] : t) calculer(cle.first, cle.second, x);
    }
};

/* What an attribute's chain does for the occurrence's event: a slot
** attribute's answer is what the walk learnt of its concept (kept current by
** the step that reached it), a dynamic attribute's is worked out. */
int8_t chaine_de(contexte_module* ctx, uint32_t maj, uint32_t evenement, const chaines_connues::connu& du_concept,
                 const meta_attr* a, uint32_t indice)
{
    if (indice == BD_LOG_ATTR_DYNAMIQUE) return chaine_concernee(ctx, bd_trig_int::chaine(a, true, maj), evenement);
    return du_concept.v[indice];
}

void lancer_occurrence(bd_base* base, bd_log_enum& e, uint32_t phase, chaines_connues& connues)
{
    bd_log_enum_attr_debut(&e);
    /* Whether an occurrence the level only changed is told at all depends on
    ** any change of it: that first step looks at every attribute.  A walk
    ** step only reads the level's bits, which the triggers (writing a level
    ** above) never move, so the others wait for the concept's chain. */
    const bool modifiee = e.statut == BD_STATUT_MODIFIE;
    bool change = modifiee && bd_log_enum_attr_prochain(&e, false) != 0;
    const uint32_t maj = phase == BD_TRIG_MAJ ? 1 : 0;
    uint32_t chunk = e.chunk_absent ? uint32_t(BD_TRIG_CHUNK_ABSENT) : 0u;
    uint32_t etat = 0;
    if (e.statut == BD_STATUT_CREE) etat = BD_TRIG_ATTR_CREE;
    else if (e.statut == BD_STATUT_DETRUIT) etat = BD_TRIG_ATTR_DETRUIT;
    const uint32_t evenement = phase | EVT_ATTR | etat | chunk;
    chaines_connues::connu* du_concept = e.comp ? connues.de(e.comp, evenement) : nullptr;
    trig_appel appel{base, 0, &e.occurrence, e.statut, e.comp, nullptr, nullptr, 0, nullptr};
    bool silencieux = e.statut_moteur == BD_MOTEUR_CHANGE_NOUVEAU || (modifiee && !change);
    if (!silencieux) {
        uint32_t genre = BD_TRIG_MODIFIE;
        if (e.statut == BD_STATUT_CREE) genre = BD_TRIG_CREE;
        else if (e.statut == BD_STATUT_DETRUIT) genre = BD_TRIG_DETRUIT;
        appel.evenement = phase | EVT_COMP | genre | chunk;
        /* The concept's event follows from the attributes' one, the key of du_concept. */
        if (du_concept) {
            const plan& p = du_concept->du_concept.pour(base->ctx, e.comp, false, maj, appel.evenement);
            if (!lancer_plan(base, p, false, &appel)) return;
        } else if (!lancer_chaine(base, e.comp, false, phase, &appel)) {
            return;
        }
    }
    /* Without a concept the walk of the attributes is closed. */
    if (!du_concept) return;
    /* What the walk learnt of the concept answers for its slot attributes
    ** without a call; a dynamic attribute is passed to the step below.  The
    ** chains cannot change within a step, only between them. */
    auto prochain = [&] {
        connues.verifier();
        return bd_log_enum_attr_prochain(&e, false, &du_concept->v) != 0;
    };
    /* No attribute of the concept has a chain that fires for the event:
    ** only its dynamic attributes are looked at. */
    connues.verifier();
    if (du_concept->muet) bd_log_enum_attr_dynamiques(&e);
    if (!modifiee) change = prochain();
    /* An import changes every attribute of tens of thousands of occurrences
    ** and few attributes have triggers for it: the walk looks only at those
    ** whose chain would fire at the moment it reaches them, and reads their
    ** values. */
    for (; change; change = prochain()) {
        /* A slot attribute's step leaves the walk just past its place. */
        const uint32_t place = e.indice >= 1 && e.indice <= e.comp->ppmattr.nb() ? e.indice - 1 : BD_LOG_ATTR_DYNAMIQUE;
        const int8_t chaine = chaine_de(base->ctx, maj, evenement, *du_concept, e.attribut, place);
        if (chaine == AUCUNE) continue;
        /* Read before any trigger of the chain runs, as the value was then;
        ** a notification needs its changed bit. */
        if (chaine == AVEC_VALEUR || phase == BD_TRIG_NOTIFICATION) bd_log_enum_attr_lire(&e);
        if (phase == BD_TRIG_NOTIFICATION && !(e.valeur.flags & BD_VAL_CHANGE)) continue;
        appel.attribut = e.attribut;
        appel.valeur = &e.valeur;
        appel.evenement = evenement;
        if (place == BD_LOG_ATTR_DYNAMIQUE) lancer_chaine(base, e.attribut, true, phase, &appel, &e);
        else lancer_plan(base, du_concept->attributs[place].pour(base->ctx, e.attribut, true, maj, evenement), true, &appel, &e);
    }
}

} // namespace

void bd_trig_lancer_log(bd_base* base, uint32_t phase)
{
    bd_contexte* bd = bd_contexte_de(base->ctx);
    if (bd->chargement && !bd->trans.premiere_passe) return;
    if (phase == BD_TRIG_NOTIFICATION && !bd_trig_notifications()) {
        /* Nothing to tell anyone; the database is left current as a walk leaves it. */
        data_base_switch(base);
        return;
    }
    tirs_en_cours tirs;
    bd_log_parcours w(base);
    /* One error frame for the walk's calls, not one a chain: a body that
    ** raises ends the walk, and the escapes it pushed run as this frame
    ** unwinds, before anything removed meanwhile is let go. */
    erreur_cadre cadre(base->ctx);
    chaines_connues connues(base->ctx, phase == BD_TRIG_MAJ ? 1 : 0);
    uint32_t n = 0;
    while (bd_log_enum_suivant(&w.e)) {
        if (phase == BD_TRIG_MAJ) {
            if ((++n & 15) == 0 && bd_test_progress(base->ctx)) bd_progress_raise_erreur(base->ctx);
            /* What the transaction made and unmade is nobody's business. */
            if (w.e.statut == BD_STATUT_DETRUIT && !bd_obj_vivant(bd_log_ctx_avant(base), w.e.occurrence.objet)) continue;
        }
        lancer_occurrence(base, w.e, phase, connues);
    }
}

void ph_bd_log_maj(bd_base* base)
{
    bd_trig_lancer_log(base, BD_TRIG_NOTIFICATION);
}

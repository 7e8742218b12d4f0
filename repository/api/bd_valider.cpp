/*
** repository/api/bd_valider.cpp  --  the validation at the end of a transaction (trap 32)
**
** What a transaction touched is checked against the meta-model's rules:
** values against their domain, mandatory values, the number of targets of
** links on both sides, and duplicate keys in the collections it changed.
** Everything wrong goes to the error log; the end of the transaction turns
** a non-empty log into 272.  Tens of occurrences per user action, tens of
** thousands after an import: each touched occurrence costs one walk over
** its concept's attributes, and duplicates are found from the runs of equal
** keys the indexes keep, never by comparing keys here.  What a new
** occurrence of a concept can break is worked out once per concept.
**
** Interface (bd.h):  vl_bd_log_fin
** Interface (bd_log_int.h):  bd_valider_init, bd_valider_valeur_jugee
** Calls:  bd_log_enum (the log), bd_erreur_log, lookups (directions), the
**         value reads and checks, repository/store (vectors and runs)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"
#include "repository/store/meta_lier.h"

#include "platform/base/erreur.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

/* Bits of an attribute's `sequence`. */
enum : uint16_t {
    SEQ_SANS_DONNEE = 0x01,
    SEQ_LIEN = 0x02,
    SEQ_SANS_CLE = 0x04,
    SEQ_MIN = 0x08,
    SEQ_UN_EXACT = 0x10,
    SEQ_MAX_1 = 0x20,
    SEQ_MAX = 0x40,
};
constexpr uint16_t ATTR_OBLIGATOIRE = 0x01;
constexpr uint32_t ILLIMITE = 0xFFFFFFFF;

/* A target read from a value record: now or before the transaction. */
db_objet cible(const bd_valeur& v, bool avant)
{
    if (v.flags & (avant ? BD_VAL_ANCIEN_NUL : BD_VAL_NUL)) return 0;
    db_objet o = 0;
    std::memcpy(&o, avant ? bd_val_ancien(&v) : bd_val(&v), sizeof o);
    return o;
}

/* The reverse side of a link towards `vers`. */
const meta_attr* inverse(bd_base* base, const meta_attr* a, const meta_comp* vers)
{
    if (const meta_dir* d = a->pmdir) {
        if (d->pmcoll_dir && d->pmcoll_dir->pmattr_role) return d->pmcoll_dir->pmattr_role;
        return d->pmdir_dest ? d->pmdir_dest->pmattr : nullptr;
    }
    /* A role: the direction that comes from the target's concept. */
    const meta_dir* d = vers ? bd_pmdir_from_pmattr_tf(base, a, vers, BD_FILTRE_TOUS) : nullptr;
    return d ? d->pmattr : nullptr;
}

class validation {
public:
    explicit validation(bd_base* base) : base_(base), ctx_(base->ctx) {}

    void occurrence(bd_log_enum& e)
    {
        const ii& occ = e.occurrence;
        switch (e.statut) {
        case BD_STATUT_CREE: {
            regles& r = etapes(e.comp);
            const bool plan = plan_propre(occ, e.comp, r);
            lecteur_.objet = 0;
            const etape* const liste = r.liste.data();
            const size_t nb = r.liste.size();
            /* With the plane copied, the steps run are the others and the
            ** optional values whose bits it has set, in the steps' order: a
            ** new occurrence was given a handful of the dozens it could
            ** have.  Concepts of more steps than a mask holds look at each. */
            uint64_t a_lancer = ~uint64_t(0);
            if (plan && nb <= 64) {
                a_lancer = r.toujours;
                for (size_t o = 0; o < r.masque_propre.size(); ++o)
                    for (uint32_t bits = plan_propre_[o] & r.masque_propre[o]; bits; bits &= bits - 1)
                        a_lancer |= r.par_rang[o * 8 + size_t(__builtin_ctz(bits))];
            }
            for (size_t i = 0; i < nb; ++i) {
                if (nb <= 64) {
                    const uint64_t m = a_lancer & (~uint64_t(0) << i);
                    if (!m) break;
                    i = size_t(__builtin_ctzll(m));
                }
                const etape& x = liste[i];
                switch (x.g) {
                case VALEUR: {
                    /* An optional value of the occurrence's own level: its
                    ** bit in the plane copied for the occurrence says
                    ** whether it was written. */
                    if (plan && x.propre) {
                        if (!((plan_propre_[x.rang >> 3] >> (x.rang & 7)) & 1) ||
                            (!tout_donne_ && !donnee(niveau_propre_, x.a)))
                            break;
                        const lecture lu{&r.plan, i};
                        valeur(occ, e.comp, x.a, true, &lu, true);
                        break;
                    }
                    /* After an image load most values of a new occurrence
                    ** were not given, after a reverse or an import most were
                    ** never written: an optional one is then null, and
                    ** nothing is read or checked. */
                    const db_objet n = niveau(occ, x.a->pmcomp, e.comp);
                    /* The changed plane first: it rules out most values at
                    ** the cost of one bit. */
                    const bool optionnelle = !(x.a->flags & ATTR_OBLIGATOIRE);
                    if (optionnelle && (!n || !ecrite(n, x.rang, x.octets) || !donnee(n, x.a))) break;
                    const lecture lu{&r.plan, i};
                    valeur(occ, e.comp, x.a, true, &lu, optionnelle);
                    break;
                }
                case LIEN: lien_cree(occ, e.comp, x.a, lecture{&r.plan, i}); break;
                default: cardinalite(occ.objet, e.comp, x.a); break;
                }
            }
            /* Dynamic attributes pass no tool filter, but their values are values. */
            if (base_->occ)
                for (const bd_attr_dyn* d : base_->occ->attributs)
                    if (d->attr.pmcomp == e.comp) valeur(occ, e.comp, &d->attr);
            break;
        }
        case BD_STATUT_DETRUIT:
            for (const meta_attr* a : e.comp->ppmattr)
                if (a->tool_filter && a->pm_cle) lien(occ, e.comp, a, true);
            break;
        default:
            /* The walk reads no value: a value is checked as it stands
            ** (read below through its level), a link reads its old and new
            ** targets itself; the log's read of both states would be thrown
            ** away, and a rename of 20,000 tables pays it 20,000 times. */
            bd_log_enum_attr_debut(&e);
            while (bd_log_enum_attr_prochain(&e, false)) {
                if (e.attribut->sequence & SEQ_LIEN) lien(occ, e.comp, e.attribut, false);
                else valeur(occ, e.comp, e.attribut);
            }
            break;
        }
    }

    /* Runs of equal keys in the sorted collections the transaction changed. */
    void doublons()
    {
        db_contexte* ctx = base_->bd;
        if (ctx->trans_courante == ctx->trans_racine) return;
        for (db_objet v = db_brut<db_corps_trans>(ctx, ctx->trans_courante)->hnext_dvec_in_trans; v;
             v = db_brut<db_corps_dob>(ctx, v)->hnext_in_trans) {
            auto* d = db_brut<db_corps_dob>(ctx, v);
            if (d->status == DB_DOB_DETRUIT) continue;
            db_objet tete = d->hvob;
            db_pfns* t = db_obj_pfns(ctx, tete);
            if (t->longueur < sizeof(db_corps_vsvec) || !db_class_is_a(ctx, t->classe, ctx->classes[DBC_VSVEC])) continue;
            auto* vs = db_brut<db_corps_vsvec>(ctx, tete);
            const meta_coll* coll = collection(vs->hslot);
            db_objet runs = vs->hvec_duplicates;
            if (!coll || !runs || !db_est_objet(ctx, runs)) continue;
            uint32_t nb = db_vec_get_nb(ctx, runs);
            std::vector<uint32_t> bornes(size_t(nb) * 2);
            if (nb) db_vec_lire(ctx, runs, 0, nb, bornes.data());
            for (uint32_t r = 0; r < nb; ++r) run(tete, bornes[2 * r], bornes[2 * r + 1], coll);
        }
    }

private:
    /* What a new occurrence of a concept is checked for, in the order of its
    ** attributes: worked out once per concept, since an import checks tens
    ** of thousands of occurrences of a few dozen concepts. */
    enum genre : uint8_t { VALEUR, LIEN, CARDINALITE };
    static constexpr uint32_t SANS_RANG = 0xFFFFFFFF;
    struct etape {
        const meta_attr* a;
        genre g;
        uint32_t rang = SANS_RANG;  /* a value's bit in the changed plane, when its slot has one */
        uint32_t octets = 0;        /* the plane's bytes that hold the bits of its level's values */
        bool propre = false;        /* an optional value of the concept's own level, with a bit */
    };
    struct regles {
        std::vector<etape> liste;
        const etape* premiere_propre = nullptr;
        /* For concepts of up to 64 steps, the steps as masks of their
        ** places: those run whatever the plane, and by bit of the plane the
        ** optional values of the concept's own level it shows; by byte of
        ** the copied plane, the bits of those values. */
        uint64_t toujours = 0;
        std::vector<uint64_t> par_rang;
        std::vector<uint8_t> masque_propre;
        /* The reads of the steps' attributes, the i-th step's at entry i: an
        ** import reads the same few slots of tens of thousands of new
        ** occurrences, each through the view of its level found once. */
        bd_lecteur_plan plan;
    };
    /* A step's read through its concept's plan. */
    struct lecture {
        bd_lecteur_plan* plan;
        size_t i;
    };

    regles& etapes(const meta_comp* comp)
    {
        auto [it, nouveau] = etapes_.try_emplace(comp);
        if (!nouveau) return it->second;
        std::vector<etape>& l = it->second.liste;
        for (const meta_attr* a : comp->ppmattr) {
            if (!a->tool_filter) continue;
            if (!(a->sequence & SEQ_LIEN)) {
                /* Optional values of fixed types that no value breaks: nothing to read. */
                if (!(a->sequence & SEQ_SANS_DONNEE) && bd_valider_valeur_jugee(a)) l.push_back({a, VALEUR, rang_de(a)});
            } else if (!(a->sequence & SEQ_SANS_CLE)) {
                if (lien_a_juger(a)) l.push_back({a, LIEN});
            } else if (a->sequence & (SEQ_MIN | SEQ_MAX)) {
                l.push_back({a, CARDINALITE});
            }
        }
        /* A level's plane is copied once for all of its values' bits, not
        ** again for each bit further on. */
        for (etape& x : l) {
            if (x.g != VALEUR || x.rang == SANS_RANG) continue;
            for (const etape& y : l)
                if (y.g == VALEUR && y.rang != SANS_RANG && y.a->pmcomp == x.a->pmcomp)
                    x.octets = std::max(x.octets, (y.rang >> 3) + 1);
            x.propre = !(x.a->flags & ATTR_OBLIGATOIRE) && x.a->pmcomp == comp;
            if (x.propre && !it->second.premiere_propre) it->second.premiere_propre = &x;
        }
        regles& r = it->second;
        if (l.size() > 64) return r;
        for (size_t i = 0; i < l.size(); ++i) {
            const etape& x = l[i];
            if (!x.propre) {
                r.toujours |= uint64_t(1) << i;
                continue;
            }
            if (x.rang >= r.par_rang.size()) r.par_rang.resize(size_t(x.rang) + 1, 0);
            r.par_rang[x.rang] |= uint64_t(1) << i;
            if ((x.rang >> 3) >= r.masque_propre.size()) r.masque_propre.resize((x.rang >> 3) + 1, 0);
            r.masque_propre[x.rang >> 3] = uint8_t(r.masque_propre[x.rang >> 3] | (1u << (x.rang & 7)));
        }
        return r;
    }

    /* The changed plane of a new occurrence's own level, copied once for
    ** all of its optional values (an import checks tens of them on each of
    ** tens of thousands of occurrences); false when the bits say nothing:
    ** no such value, no object alive, no plane, or no transaction. */
    bool plan_propre(const ii& occ, const meta_comp* comp, const regles& r)
    {
        const etape* x = r.premiere_propre;
        db_contexte* ctx = base_->bd;
        if (!x || ctx->trans_courante == ctx->trans_racine) return false;
        niveau_propre_ = niveau(occ, comp, comp);
        if (!niveau_propre_) return false;
        const uint8_t* plan = db_vob_plan_change(ctx, niveau_propre_);
        if (!plan) return false;
        plan_propre_.assign(plan, plan + std::max(x->octets, (x->rang >> 3) + 1));
        /* Without an image load's record, every value the plane shows was given. */
        donnee(niveau_propre_, x->a);
        tout_donne_ = !donnees_connues_;
        return true;
    }

    /* A new occurrence's link can be wrong only when it must have a target,
    ** or when its target's side counts its partners; a direction's other
    ** side is the same whatever the target, a role's depends on it. */
    bool lien_a_juger(const meta_attr* a)
    {
        if ((a->sequence & SEQ_UN_EXACT) || !a->pmdir) return true;
        const meta_attr* r = inverse(base_, a, nullptr);
        return r && (r->sequence & (SEQ_MIN | SEQ_MAX));
    }

    void noter(int32_t code, db_objet obj, const meta_comp* comp, const meta_attr* a, const meta_coll* coll,
               const ii* autre, uintptr_t valeur1)
    {
        ii occ{};
        ii_poser(&occ, obj);
        bd_log_add_err_warn(base_, 0, code, &occ, comp, a, coll, autre, valeur1, 0);
        /* The view read before the entry is not trusted after it. */
        lecteur_.objet = 0;
    }

    /* The value of `a` at the level `n` (alive), through the reader of that
    ** level kept for the occurrence's steps when a step asks. */
    bool lire(db_objet n, const meta_attr* a, void* octets, const lecture* l)
    {
        db_contexte* ctx = base_->bd;
        if (!l) return bd_lire_vivant(base_, ctx, n, a, octets);
        if (lecteur_.objet != n || lecteur_.ctx != ctx) bd_lecteur_ouvrir(&lecteur_, ctx, n, l->plan);
        return bd_lecteur_lire(base_, &lecteur_, a, octets, l->plan, l->i);
    }

    /* The log only grows while the validation runs: the entries not yet
    ** seen join the set, so a broken import costs one look per entry. */
    bool deja_note(int32_t code, const meta_attr* a, db_objet obj)
    {
        hmem log = base_->log_erreurs;
        uint32_t n = log ? vec_get_nb(ctx_, log) : 0;
        if (log != notes_log_ || n < notes_vus_) {
            notes_.clear();
            notes_vus_ = 0;
            notes_log_ = log;
        }
        for (; notes_vus_ < n; ++notes_vus_) {
            auto* e = static_cast<const bd_erreur*>(vec_get_ptr(ctx_, log, notes_vus_));
            notes_.insert(note{e->code, e->attribut, e->occurrence.objet});
        }
        return notes_.count(note{code, a, obj}) != 0;
    }

    /* Only the value as it stands is checked: the one before the transaction
    ** is not read, and the level of each concept is resolved once per
    ** occurrence, since an import checks every attribute of tens of thousands
    ** of new occurrences. */
    void valeur(const ii& occ, const meta_comp* comp, const meta_attr* a, bool cree = false,
                const lecture* l = nullptr, bool donnee_vue = false)
    {
        /* Most attributes of a new occurrence are optional values of fixed
        ** types that no value breaks: nothing to read.  A new occurrence's
        ** steps hold only the values that can break; a step that asked
        ** whether the value was given (`donnee_vue`) is not asked again. */
        if (!cree && !bd_valider_valeur_jugee(a)) return;
        bd_valeur v{};
        v.type = a->pmtype;
        v.flags |= BD_VAL_ANCIEN_NUL;
        db_objet n = niveau(occ, a->pmcomp, comp);
        /* After an image load, a value the load did not give is null: a
        ** loaded model leaves most attributes empty, and reading each costs
        ** more than all the values it gives. */
        bool nul = !n || (cree && !donnee_vue && !donnee(n, a)) || !lire(n, a, bd_val(&v), l);
        if (nul) {
            if (a->flags & ATTR_OBLIGATOIRE) noter(BD_ERR_NUL, occ.objet, comp, a, nullptr, nullptr, 0);
            return;
        }
        /* The check only looks at the stored value, whose handles stay the
        ** store's while nothing writes: a reference is taken only for an
        ** entry that keeps the value. */
        int32_t code = bd_valider_domaine(base_, a, &v);
        if (code == BD_ERR_LONGUEUR || code == BD_ERR_CARACTERE) {
            if (bd_valeur_a_refs(v.type)) bd_valeur_refs(ctx_, v.type, bd_val(&v), +1);
            uint32_t h = 0;
            std::memcpy(&h, bd_val(&v), 4);
            noter(code, occ.objet, comp, a, nullptr, nullptr, h);
            return;
        }
        if (code) noter(code, occ.objet, comp, a, nullptr, nullptr, 0);
    }

    /* Nothing writes while the validation runs: a side counted once counts
    ** the same again (an import links every new column to its table, whose
    ** side is counted for the first and may come up as a new occurrence). */
    void cardinalite(db_objet obj, const meta_comp* comp, const meta_attr* a)
    {
        if (!(a->sequence & (SEQ_MIN | SEQ_MAX))) return;
        if (!comptes_.insert(compte{a, obj}).second) return;
        uint32_t min = 0, max = ILLIMITE;
        if (a->pmdir) {
            min = a->pmdir->card_min > 0 ? uint32_t(a->pmdir->card_min) : 0;
            max = a->pmdir->card_max < 0 ? ILLIMITE : uint32_t(a->pmdir->card_max);
        } else if (a->pmcoll_dir_role) {
            min = a->pmcoll_dir_role->min;
            max = a->pmcoll_dir_role->max == 0xFFFF ? ILLIMITE : a->pmcoll_dir_role->max;
        }
        ii occ{};
        ii_poser(&occ, obj);
        uint32_t nb = 0;
        bdut_nb_voisins(base_, &occ, a, &nb);
        int32_t code = nb < min ? BD_ERR_CARD_MIN : nb > max ? BD_ERR_CARD_MAX : 0;
        if (code && !deja_note(code, a, obj)) noter(code, obj, comp, a, nullptr, nullptr, 0);
    }

    void lien(const ii& occ, const meta_comp* comp, const meta_attr* a, bool detruite)
    {
        bd_valeur v{};
        bd_log_consulter_pii(base_, &occ, a, &v);
        cibles(occ, comp, a, detruite, cible(v, false), cible(v, true));
    }

    /* A link of an occurrence the transaction created had no target before
    ** it: only the one it has now is read, through the level resolved once
    ** for the occurrence (a loaded model checks every link of every
    ** occurrence). */
    void lien_cree(const ii& occ, const meta_comp* comp, const meta_attr* a, const lecture& l)
    {
        bd_valeur v{};
        db_objet n = niveau(occ, a->pmcomp, comp), nouvelle = 0;
        if (n && lire(n, a, bd_val(&v), &l)) std::memcpy(&nouvelle, bd_val(&v), sizeof nouvelle);
        cibles(occ, comp, a, false, nouvelle, 0);
    }

    void cibles(const ii& occ, const meta_comp* comp, const meta_attr* a, bool detruite, db_objet nouvelle,
                db_objet ancienne)
    {
        if ((a->sequence & SEQ_UN_EXACT) && !nouvelle && !detruite && !deja_note(BD_ERR_CARD_MIN, a, occ.objet))
            noter(BD_ERR_CARD_MIN, occ.objet, comp, a, nullptr, nullptr, 0);
        /* A direction's other side is the same whatever the target: when it
        ** counts nothing, no target's concept is looked up. */
        const meta_attr* r_dir = nullptr;
        if (a->pmdir) {
            r_dir = inverse(base_, a, nullptr);
            if (!r_dir || !(r_dir->sequence & (SEQ_MIN | SEQ_MAX))) return;
        }
        for (db_objet c : {nouvelle, ancienne}) {
            if (!c || (c == ancienne && (c == nouvelle || !bd_obj_vivant(base_->bd, c)))) continue;
            const meta_comp* vers = bd_comp_objet(base_, c);
            const meta_attr* r = vers ? inverse(base_, a, vers) : nullptr;
            if (r && (r->sequence & (SEQ_MIN | SEQ_MAX))) cardinalite(c, vers, r);
        }
    }

    /* The collection whose index a sorted vector's slot is. */
    const meta_coll* collection(db_objet slot)
    {
        if (collections_.empty()) {
            const meta_lien* l = base_->lien;
            for (meta_coll& c : meta_records<meta_coll>(base_->meta))
                if (c.pmcomp && c.pmcomp->tool_filter && c.idb_slot < l->nb_slots && l->slots[c.idb_slot])
                    collections_.emplace(l->slots[c.idb_slot], &c);
        }
        auto i = collections_.find(slot);
        return i == collections_.end() ? nullptr : i->second;
    }

    void run(db_objet vec, uint32_t premier, uint32_t dernier, const meta_coll* coll)
    {
        db_contexte* ctx = base_->bd;
        if (dernier <= premier || dernier >= db_vec_get_nb(ctx, vec)) return;
        std::vector<db_objet> membres(dernier - premier + 1);
        db_vec_lire(ctx, vec, premier, uint32_t(membres.size()), membres.data());
        ii autre{};
        ii_poser(&autre, membres.back());
        for (size_t i = 0; i + 1 < membres.size(); ++i)
            noter(BD_ERR_DOUBLON, membres[i], bd_comp_objet(base_, membres[i]), nullptr, coll, &autre, 0);
    }

    /* The engine object of the occurrence's level of `comp`, 0 when the
    ** transaction does not see it alive (all its values read null).  `propre`
    ** is the occurrence's own concept, as the log's walk found it: its own
    ** level is the occurrence itself, with no walk of the hierarchy. */
    db_objet niveau(const ii& occ, const meta_comp* comp, const meta_comp* propre)
    {
        if (occ.objet != niveau_occ_ || comp != niveau_comp_) {
            data_base_switch(base_);
            bd_trans_ouvrir(base_);
            ii n{};
            if (comp && comp == propre) n.objet = occ.objet;
            else bdut_get_ii_hier(base_, &occ, comp, &n);
            niveau_occ_ = occ.objet;
            niveau_comp_ = comp;
            niveau_ = bd_obj_vivant(base_->bd, n.objet) ? n.objet : 0;
        }
        return niveau_;
    }

    /* False only when an image load's record says the object was given no
    ** value for the attribute; read once per object. */
    bool donnee(db_objet n, const meta_attr* a)
    {
        if (!n) return false;
        if (n != donnees_objet_) {
            donnees_objet_ = n;
            donnees_connues_ = bd_charger_donnees(base_, n, &donnees_);
        }
        return !donnees_connues_ || std::find(donnees_.begin(), donnees_.end(), a->idb_slot) != donnees_.end();
    }

    /* The bit of the attribute's slot in a version's changed plane. */
    uint32_t rang_de(const meta_attr* a)
    {
        db_objet slot = bd_slot_de(base_, a);
        return slot ? db_slot_rang_bit(base_->bd, slot) : SANS_RANG;
    }

    /* Whether the transaction wrote the slot of an object it made: the
    ** changed plane of the object's only version says so.  Nothing writes
    ** while the validation runs: the plane is copied once an object. */
    bool ecrite(db_objet n, uint32_t rang, uint32_t octets)
    {
        db_contexte* ctx = base_->bd;
        if (!n || rang == SANS_RANG || ctx->trans_courante == ctx->trans_racine) return true;
        if (n != plan_objet_ || (!plan_absent_ && (rang >> 3) >= plan_.size())) {
            /* The object's own slots' bits only: up to the one asked for, or
            ** the last of its level's values. */
            const uint8_t* plan = db_vob_plan_change(ctx, n);
            plan_objet_ = n;
            plan_absent_ = plan == nullptr;
            if (plan) plan_.assign(plan, plan + std::max(octets, (rang >> 3) + 1));
        }
        return plan_absent_ || ((plan_[rang >> 3] >> (rang & 7)) & 1);
    }

    bd_base* base_;
    contexte_module* ctx_;
    std::unordered_map<db_objet, const meta_coll*> collections_;
    std::unordered_map<const meta_comp*, regles> etapes_;
    struct note {
        int32_t code;
        const meta_attr* attribut;
        db_objet objet;
        bool operator==(const note&) const = default;
    };
    struct note_hash {
        size_t operator()(const note& n) const
        {
            return std::hash<const void*>()(n.attribut) ^ (size_t(n.objet) * 0x9E3779B97F4A7C15ull) ^ size_t(n.code);
        }
    };
    std::unordered_set<note, note_hash> notes_;
    struct compte {
        const meta_attr* attribut;
        db_objet objet;
        bool operator==(const compte&) const = default;
    };
    struct compte_hash {
        size_t operator()(const compte& c) const
        {
            return std::hash<const void*>()(c.attribut) ^ (size_t(c.objet) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_set<compte, compte_hash> comptes_;
    uint32_t notes_vus_ = 0;
    hmem notes_log_ = 0;
    db_objet plan_objet_ = 0;
    bool plan_absent_ = false;
    std::vector<uint8_t> plan_;
    db_objet niveau_propre_ = 0;
    std::vector<uint8_t> plan_propre_;
    bool tout_donne_ = false;   /* no image load's record for niveau_propre_ */
    db_objet donnees_objet_ = 0;
    bool donnees_connues_ = false;
    std::vector<uint32_t> donnees_;
    db_objet niveau_occ_ = 0;
    const meta_comp* niveau_comp_ = nullptr;
    db_objet niveau_ = 0;
    bd_lecteur lecteur_;
};


} // namespace

bool bd_valider_valeur_jugee(const meta_attr* a)
{
    return (a->flags & ATTR_OBLIGATOIRE) || bd_valider_domaine_possible(a->pmtype);
}

void bd_valider_init(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    bd_trap_add(ctx, BD_TRAP_LOG_VALIDER, bd_trap_fn(&vl_bd_log_fin), &bd->valider_precedent);
}

void vl_bd_log_fin(bd_base* base)
{
    contexte_module* ctx = base->ctx;
    validation v(base);
    {
        bd_log_parcours w(base);
        uint32_t n = 0;
        while (bd_log_enum_suivant(&w.e)) {
            if ((++n & 15) == 0 && bd_test_progress(ctx)) bd_progress_raise_erreur(ctx);
            v.occurrence(w.e);
        }
    }
    v.doublons();
    using proc = void (*)(bd_base*);
    if (auto p = reinterpret_cast<proc>(bd_contexte_de(ctx)->valider_precedent)) p(base);
}

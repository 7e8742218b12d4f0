/*
** modeller/dictionary/sync/synchro_transferer.cpp  --  the transfer: one transaction in the target
**
** The outcome of the comparison is written into the target in one named
** transaction: creations and updates in row order (references resolved to
** the occurrences already written), then deletions.  The repository's
** triggers and validation run at its end; what the transaction really
** changed (triggers' impacts included) is read back from its log into the
** working set, so that the report tells what happened.  In evaluate mode
** the transaction is ended without commit, read and rolled back.  A
** duplicate key is repaired by renumbering when the key has a sequence,
** else the occurrence's changes are undone and the entry is in conflict.
**
** Interface (synchro_int.h):  synchro_transferer, projets_lier
** Calls:  synchro_comparer.cpp (permissions), synchro_attributs.cpp (programs), repository/api,
**         modeller/shell (process_db_error)
*/
#include "modeller/dictionary/sync/synchro_int.h"

#include "modeller/shell/erreurs.h"
#include "platform/base/gui/attente.h"
#include "platform/base/vec.h"
#include "repository/api/bd_contexte.h"

#include <algorithm>

namespace synchro {

namespace {

synchro_etat* g_etat = nullptr;
bd_base* g_cible = nullptr;
bd_trap_proc g_prec_maj = nullptr;

int occ_references_resoudre(lookup* l)
{
    synchro_etat* e = l->etat;
    synchro_valeurs* v = l->ligne->valeurs;
    for (const meta_attr* a : l->ligne->comp->ppmattr) {
        const attr_entree* f = a && (a->tool_filter & filtre()) ? attr_filtre_get(a) : nullptr;
        if (!f || !(f->flags & AF_REFERENCE) || !f->position || f->position >= v->copies[0].size()) continue;
        synchro_slot& s = v->copies[0][f->position];
        if (!s.reference || ii_est_nul(&s.occ)) continue;
        /* Only what the program about to run writes: a role link, never written
        ** on creation, must not keep its occurrence from being created. */
        if (!(f->flags & (l->occ->etat == ETAT_AJOUTER ? AF_CREATION : AF_COMPARE))) continue;
        const synchro_occ* r = entree_source(e, l->source, &s.occ);
        if (r && (r->flags & OF_TRANSFERE) && r->cible) {
            s.occ = ii_de(r->cible);
        } else if (a->sequence & 0x08) {
            l->occ->raison = 9;
            l->occ->flags &= ~OF_TRANSFERE;
            return 0;
        } else {
            s.occ = ii{};
            s.occ.flags = II_NUL;
            s.valeur.flags = BD_VAL_NUL;
        }
    }
    l->occ->flags |= OF_TRANSFERE;
    return 1;
}

void occ_creer(lookup* l)
{
    ii nouveau{};
    programme_creer_exec(l->ligne, l->cible, &nouveau);
    l->occ->cible = nouveau.objet;
    l->occ->flags |= OF_TRANSFERE;
}

/* Keeps, for the report, the changed values before and after (references resolved). */
void textes_noter(lookup* l)
{
    const ii cible = ii_de(l->occ->cible), source = ii_de(l->occ->source);
    auto* t = new std::vector<valeur_changee>;
    delete l->occ->textes;
    l->occ->textes = t;
    for (const meta_attr* a : l->ligne->comp->ppmattr) {
        const attr_entree* f = a && (a->tool_filter & filtre()) ? attr_filtre_get(a) : nullptr;
        if (!f || !(f->flags & AF_RAPPORT) || !f->position || f->position >= 64) continue;
        if (!(l->occ->changes & (uint64_t(1) << f->position))) continue;
        t->push_back({a, valeur_texte(l->cible, &cible, a), valeur_texte(l->source, &source, a)});
    }
}

void occ_modifier(lookup* l)
{
    const ii cible = ii_de(l->occ->cible);
    textes_noter(l);
    programme_maj_exec(l->ligne, l->cible, &cible);
}

void occ_detruire(lookup* l)
{
    const ii cible = ii_de(l->occ->cible);
    if (bd_pii_existe(l->cible, &cible)) bdut_detruire(l->cible, &cible);
}

/* A role link of a created occurrence: the create program never writes it,
** and its target may be created later in the pass (a component set and its
** schema name each other), so it is set once every creation is done. */
struct role_differe {
    size_t entree;
    const meta_attr* attribut;
    ii source;
};

void roles_noter(lookup* l, size_t indice, std::vector<role_differe>* roles)
{
    for (const meta_attr* a : l->ligne->comp->ppmattr) {
        const attr_entree* f = a && (a->tool_filter & filtre()) ? attr_filtre_get(a) : nullptr;
        if (!f || !a->pmcoll_dir_role || !(f->flags & AF_LU) || !(f->flags & AF_DICO) || !f->position) continue;
        const synchro_slot& s = l->ligne->valeurs->copies[0][f->position];
        if (s.reference && !ii_est_nul(&s.occ)) roles->push_back({indice, a, s.occ});
    }
}

void roles_poser(synchro_etat* e, bd_base* cible, const std::vector<role_differe>& roles)
{
    for (const role_differe& r : roles) {
        const synchro_occ& o = e->occs[r.entree];
        const synchro_occ* lie = entree_source(e, e->source, &r.source);
        if (!o.cible || !lie || !(lie->flags & OF_TRANSFERE) || !lie->cible) continue;
        const ii occ = ii_de(o.cible), autre = ii_de(lie->cible);
        bd_valeur v = bd_valeur_lien(r.attribut, &autre);
        bdut_modifier(cible, &occ, r.attribut, &v);
    }
}

void ecrire(synchro_etat* e, bd_base* cible, synchro_execution* x)
{
    occ_trier(e, ORDRE_LIGNE);
    std::vector<role_differe> roles;
    for (size_t i = 0; i < e->occs.size(); ++i) {
        synchro_occ* o = &e->occs[i];
        if (o->etat == ETAT_SUPPRIMER) continue;
        progress_pas();
        synchro_ligne* r = ligne_get(e->options, o->ligne);
        lookup l{o, r, cible, e->source, e, x};
        const bool libre = !o->conflits && !o->raison && (o->flags & OF_PORTEE);
        const ii src = ii_de(o->source);
        if (o->etat == ETAT_APPARIE) {
            if (libre && (o->flags & OF_MODIF) && o->changes) {
                valeurs_lire(r, e->source, &src, 0);
                if (int(o->ligne) == e->options->ligne_projet ? (o->flags |= OF_TRANSFERE, true)
                                                              : occ_references_resoudre(&l) != 0)
                    occ_modifier(&l);
            } else {
                o->flags |= OF_TRANSFERE;
            }
        } else if (o->etat == ETAT_AJOUTER) {
            o->flags &= ~OF_TRANSFERE;
            if (libre && (o->flags & OF_AJOUT)) {
                valeurs_lire(r, e->source, &src, 0);
                if (occ_references_resoudre(&l)) {
                    occ_creer(&l);
                    roles_noter(&l, i, &roles);
                }
            }
        }
    }
    roles_poser(e, cible, roles);
    for (size_t i = 0; i < e->occs.size(); ++i) {
        synchro_occ* o = &e->occs[i];
        if (o->etat != ETAT_SUPPRIMER) continue;
        progress_pas();
        lookup l{o, ligne_get(e->options, o->ligne), cible, e->source, e, x};
        if (o->flags & OF_SUPPR) occ_detruire(&l);
    }
}

/* The entry that wrote a target occurrence (the working set in order 1):
** of two source occurrences matched to it, the one in conflict wrote nothing. */
synchro_occ* entree_ecrivain(synchro_etat* e, db_objet cible)
{
    synchro_occ* o = nullptr;
    size_t i = 0;
    if (!occ_trouver(e, &o, &i, CLE_CIBLE, cible, 0)) return nullptr;
    for (size_t k = i; k < e->occs.size() && e->occs[k].cible == cible; ++k)
        if (!e->occs[k].conflits && !e->occs[k].raison) return &e->occs[k];
    return o;
}

/* The transaction's log into the working set: touched entries and the triggers' impacts. */
void journal_lire(synchro_etat* e, bd_base* cible)
{
    occ_trier(e, ORDRE_CIBLE);
    std::vector<synchro_occ> impacts;
    bd_log_enum le{};
    bd_log_enum_debut(cible, &le);
    try {
        while (bd_log_enum_suivant(&le)) {
            uint64_t changes = 0;
            bd_log_enum_attr_debut(&le);
            while (bd_log_enum_attr_suivant(&le)) {
                const attr_entree* f = attr_filtre_get(le.attribut);
                if (f && (f->flags & AF_LU) && f->position && f->position < 64) changes |= uint64_t(1) << f->position;
            }
            bd_log_enum_attr_fin(&le);
            if (synchro_occ* o = entree_ecrivain(e, le.occurrence.objet)) {
                o->flags |= OF_TOUCHE;
                o->changes = changes;
            } else if (le.statut != BD_STATUT_DETRUIT) {
                synchro_ligne* r = ligne_classer(e->options, le.comp, e->sens, cible, &le.occurrence);
                if (!r) continue;
                synchro_occ n;
                n.cible = le.occurrence.objet;
                n.etat = le.statut == BD_STATUT_CREE ? ETAT_AJOUTER : ETAT_APPARIE;
                n.flags = 0x7F;
                n.changes = changes;
                n.ligne = r->position;
                impacts.push_back(n);
            }
        }
    } catch (...) {
        bd_log_enum_fin(&le);
        throw;
    }
    bd_log_enum_fin(&le);
    entrees_ajouter(e, &impacts);
}

void trap_maj(bd_base* base)
{
    if (g_prec_maj) reinterpret_cast<void (*)(bd_base*)>(g_prec_maj)(base);
    if (g_etat && base == g_cible && base->trans_etat == BD_ETAT_NOTIFICATION) journal_lire(g_etat, base);
}

/* The next free value of a sequence among the occurrence's siblings of the key. */
void sequence_renumeroter(bd_base* base, const ii* occ, const synchro_cle* k)
{
    uint32_t max = 0;
    ii proprio{};
    const meta_attr* lien_p = k->collection->pmdir_tri ? k->collection->pmdir_tri->pmattr : nullptr;
    if (lien_p && lien(base, occ, lien_p, &proprio) && k->collection->pmdir_tri->pmdir_dest)
        for (const ii& x : lies(base, &proprio, k->collection->pmdir_tri->pmdir_dest->pmattr))
            max = std::max(max, entier_lire(base, &x, k->sequence));
    bd_valeur v = shell::valeur_entiere(k->sequence, max + 10);
    bdut_modifier(base, occ, k->sequence, &v);
}

int validation_reparer(void* arg)
{
    bd_base* base = static_cast<bd_base*>(arg);
    synchro_etat* e = g_etat;
    hmem log = bd_log_erreurs(base, 0);
    if (!e || !log) return 0;
    std::vector<bd_erreur> erreurs;
    for (uint32_t k = 0, n = vec_get_nb(ctx(), log); k < n; ++k)
        erreurs.push_back(*static_cast<const bd_erreur*>(vec_get_ptr(ctx(), log, k)));
    std::sort(erreurs.begin(), erreurs.end(),
              [](const bd_erreur& a, const bd_erreur& b) { return a.occurrence.objet < b.occurrence.objet; });
    for (const bd_erreur& x : erreurs)
        if (x.code != BD_ERR_DOUBLON) raise_erreur_avec_msg(ctx(), ERR_VALIDATION_AUTRE);
    const uint8_t avant = e->ordre;
    std::vector<db_objet> defaits;
    /* An occurrence's entry is chosen at its first error: the conflict it
    ** then gets must not turn its next errors to another entry. */
    std::vector<std::pair<db_objet, synchro_occ*>> ecrivains;
    occ_trier(e, ORDRE_CIBLE);
    for (const bd_erreur& x : erreurs) {
        synchro_occ* o = nullptr;
        for (const auto& [objet, entree] : ecrivains)
            if (objet == x.occurrence.objet) o = entree;
        if (!o && (o = entree_ecrivain(e, x.occurrence.objet))) ecrivains.emplace_back(x.occurrence.objet, o);
        if (!o) {
            bd_log_del_err_warn(base, 0, &x);
            continue;
        }
        const synchro_ligne* r = ligne_get(e->options, o->ligne);
        size_t indice = 0;
        for (; indice < r->cles.size(); ++indice) {
            const synchro_cle* k = r->cles[indice];
            if (k->collection == x.collection ||
                std::find(k->attributs.begin(), k->attributs.end(), x.attribut) != k->attributs.end())
                break;
        }
        const synchro_cle* k = indice < r->cles.size() ? r->cles[indice] : nullptr;
        if (k && k->sequence && bd_pii_existe(base, &x.occurrence)) {
            sequence_renumeroter(base, &x.occurrence, k);
        } else {
            if (indice < 32) o->conflits |= 1u << indice;
            if (!o->conflictuels) o->conflictuels = new std::vector<db_objet>;
            if (!ii_est_nul(&x.autre)) o->conflictuels->push_back(x.autre.objet);
            if (std::find(defaits.begin(), defaits.end(), x.occurrence.objet) == defaits.end()) {
                defaits.push_back(x.occurrence.objet);
                /* The repair's own trigger level sees the occurrence untouched:
                ** its status in the transaction is the error record's. */
                if (bd_pii_existe(base, &x.occurrence) && x.statut != BD_STATUT_DETRUIT)
                    bd_log_undo_pii_statut(base, &x.occurrence, x.statut);
            }
        }
        bd_log_del_err_warn(base, 0, &x);
    }
    occ_trier(e, avant);
    bd_contexte* bd = bd_contexte_de(ctx());
    bd->trans.reparer = &validation_reparer;
    bd->trans.arg_reparer = base;
    return 1;
}

void non_faits_marquer(synchro_etat* e, bd_base* cible, synchro_execution* x)
{
    occ_trier(e, ORDRE_LIGNE);
    for (synchro_occ& o : e->occs) {
        if (!(o.flags & OF_PORTEE) || (o.flags & OF_TOUCHE) || o.conflits || o.raison) continue;
        lookup l{&o, ligne_get(e->options, o.ligne), cible, e->source, e, x};
        occ_droits_calculer(&l);
        if (o.etat == ETAT_APPARIE && (o.flags & OF_MODIF)) o.raison = 10;
        else if (o.etat == ETAT_AJOUTER && (o.flags & OF_AJOUT)) o.raison = 9;
        else if (o.etat == ETAT_SUPPRIMER && (o.flags & OF_SUPPR)) o.raison = 11;
    }
}

struct trap_pose {
    explicit trap_pose(synchro_etat* e, bd_base* cible)
    {
        g_etat = e;
        g_cible = cible;
        bd_trap_add(ctx(), BD_TRAP_LOG_MAJ, bd_trap_fn(&trap_maj), &g_prec_maj);
        bd_contexte* bd = bd_contexte_de(ctx());
        bd->trans.reparer = &validation_reparer;
        bd->trans.arg_reparer = cible;
    }
    ~trap_pose()
    {
        bd_trap_del(ctx(), BD_TRAP_LOG_MAJ, &g_prec_maj);
        g_prec_maj = nullptr;
        g_etat = nullptr;
        g_cible = nullptr;
        bd_contexte* bd = bd_contexte_de(ctx());
        if (bd->trans.reparer == &validation_reparer) {
            bd->trans.reparer = nullptr;
            bd->trans.arg_reparer = nullptr;
        }
    }
};

}  // namespace

int synchro_transferer(synchro_etat* e, bd_base* cible, synchro_execution* x)
{
    base_garde garde(cible);
    if (progress_cmd(ctx(), PROGRESS_OUVERT)) progress_cmd(ctx(), PROGRESS_JAUGE, int32_t(e->occs.size()), 1);
    bd_log_debut_nommer(cible, nullptr);
    try {
        ecrire(e, cible, x);
    } catch (...) {
        bd_log_rollback_refresh(cible);
        throw;
    }
    const bool evaluer = e->mode == MODE_EVALUER;
    try {
        erreur_cadre cadre(ctx());
        {
            trap_pose trap(e, cible);
            bd_log_fin2(cible, evaluer ? 1 : 0);
        }
        on_error_pop(ctx(), &cadre);
    } catch (const erreur_qor& err) {
        x->annulation_possible = 0;
        if (err.code != ERR_ANNULE && process_db_error(err.code, nullptr)) {
            bd_log_rollback_refresh(cible);
            if (progress_cmd(ctx(), PROGRESS_OUVERT)) progress_cmd(ctx(), PROGRESS_JAUGE_FIN);
            return 0;
        }
        bd_log_rollback_refresh(cible);
        throw;
    }
    if (evaluer) {
        journal_lire(e, cible);
        bd_log_rollback_refresh(cible);
    }
    x->annulation_possible = !evaluer && bd_log_revert_possible(cible, 1) ? 1 : 0;
    non_faits_marquer(e, cible, x);
    if (progress_cmd(ctx(), PROGRESS_OUVERT)) progress_cmd(ctx(), PROGRESS_JAUGE_FIN);
    return 1;
}

void projets_lier(synchro_options* o, bd_base* reference, const ii* projet_ref, bd_base* autre, const ii* projet_autre)
{
    synchro_ligne* l = ligne_get(o, o->ligne_projet);
    if (!l) return;
    if (!l->maj.compile) ligne_programmes_creer(l, 0);
    valeurs_lire(l, reference, projet_ref, 0);
    base_garde garde(autre);
    bd_log_garde t(autre, nullptr);
    programme_maj_exec(l, autre, projet_autre, true);
    /* The key too, whatever the key option says: linked projects are found
    ** linked by the next run instead of being asked about again. */
    if (const meta_attr* cle = attr("projet", "cle")) {
        bd_valeur v{};
        bdut_consulter(reference, projet_ref, cle, &v);
        bdut_modifier(autre, projet_autre, cle, &v);
    }
    t.fin();
}

}  // namespace synchro

/*
** modeller/screens/operations.cpp  --  the screen operation driver: availability, buttons, phases
**
** A screen changes the repository only through operations, each run in
** phases inside one named transaction: 0 counts the work (and may refuse
** with 5636), 1 applies it, 2 checks it while the transaction ends (the
** update notification calls back here), 3 finishes after the commit, 4 runs
** after a failure, 5 instead of 1-3 when nothing was counted.  The driver's
** state (which screen and action phase 2 belongs to, and the flag that keeps
** concept triggers quiet) is saved and put back on every path, errors
** included, so that an operation started from inside another sees its own.
**
** Availability comes from the table's summary bits and number of current
** occurrences (by the operation's type), then the concept may clear bits
** (code 80); buttons follow it.
**
** Interface (ecran_int.h):  operation_disponible, operation_champ_disponible,
**     action_disponible, action_boutons_activer, table_actions_activer,
**     operation_executer, action_executer, operation_phase2_notifier, procedure_executer
*/
#include "modeller/screens/ecran_int.h"

#include "modeller/shell/appli.h"

#include <algorithm>
#include <cstring>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

/* One sub-action to run: a table's, a field's, or neither. */
struct pas_operation {
    const meta_table* table;
    const meta_element* element;
    const meta_operation* op;
    operation_proc proc;            /* overrides op's procedure (built-in buttons) */
};

struct etat_driver {
    ecran_donnees* s = nullptr;
    bd_base* base = nullptr;
    fen_evt* e = nullptr;
    const std::vector<pas_operation>* pas = nullptr;
};
etat_driver g_driver;

bool dans_limite(int64_t n, int16_t card_max) { return card_max < 0 || n <= card_max; }

/* The occurrence the table's first stored key link field shows, for code 80. */
bool occ_lien_cle(ecran_donnees* s, const meta_table* t, ii* occ)
{
    for (const meta_element* e : t->ppmelement) {
        if (genre_element(e) != GENRE_VOISIN_INTER || !(e->flags & EF_AJOUT) || !e->pmattr || !e->pmattr->pm_cle) continue;
        if (!bd_is_pmattr_semantique(ctx(), e->pmattr)) continue;
        element_etat* ee = eetat(s, e);
        if (ee->courante.flags & BD_VAL_NUL) return false;
        *occ = ii_de_valeur(&ee->courante);
        return !ii_est_nul(occ);
    }
    return false;
}

/* Code 80: the concepts of the current occurrences clear the bits they forbid. */
bool masque_accepte(ecran_donnees* s, const meta_table* t, intptr_t masque)
{
    ii lien{};
    bool a_lien = occ_lien_cle(s, t, &lien);
    std::vector<ii> occs = table_occs(s, t);
    intptr_t m[4] = {COMP_OPERATIONS, masque, a_lien ? reinterpret_cast<intptr_t>(&lien) : 0,
                     reinterpret_cast<intptr_t>(t)};
    if (occs.empty()) {
        comp_envoyer(s->base, t->pmcomp, nullptr, m);
    } else {
        for (const ii& o : occs) {
            if (!m[1]) break;
            comp_envoyer(s->base, nullptr, &o, m);
        }
    }
    return m[1] != 0;
}

int disponible_pas(ecran_donnees* s, const pas_operation& p)
{
    if (!p.op) return 1;
    if (p.element) return operation_champ_disponible(s, p.element, p.op);
    if (p.table) return operation_disponible(s, p.table, p.op);
    return 1;
}

std::vector<pas_operation> pas_de(const meta_action* a)
{
    std::vector<pas_operation> r;
    for (const meta_sous_action* sa : a->ppmsous_action) r.push_back({sa->pmtable, sa->pmelement, sa->pmoperation, nullptr});
    return r;
}

bool tous_requis(const std::vector<pas_operation>& pas)
{
    for (const pas_operation& p : pas)
        if (p.op && (p.op->type == 2 || p.op->type == 4)) return true;
    return false;
}

/* Phase 0 keeps each sub-action's availability; later phases use what it kept. */
uint32_t* bit_garde(ecran_donnees* s, const pas_operation& p, uint32_t* masque)
{
    if (p.element && p.element->offset != offsetof(ecran_donnees, partage)) {
        *masque = EE_DISPONIBLE;
        return &eetat(s, p.element)->etat;
    }
    if (p.table) {
        *masque = TE_DISPONIBLE;
        return &tetat(s, p.table)->etat;
    }
    return nullptr;
}

bool garde_disponible(ecran_donnees* s, const pas_operation& p)
{
    uint32_t masque = 0;
    uint32_t* mot = bit_garde(s, p, &masque);
    return mot ? (*mot & masque) != 0 : true;
}

void phase(ecran_donnees* s, fen_evt* e, const pas_operation& p, int no)
{
    bool dispo;
    if (no == 0) {
        dispo = disponible_pas(s, p);
        uint32_t masque = 0;
        if (uint32_t* mot = bit_garde(s, p, &masque)) *mot = dispo ? (*mot | masque) : (*mot & ~masque);
    } else {
        dispo = garde_disponible(s, p);
    }
    if (!dispo) return;
    operation_proc proc = p.proc;
    if (!proc && p.op) proc = reinterpret_cast<operation_proc>(proc_de(p.op->pmproc));
    if (!proc) return;
    const void* cible = p.element ? static_cast<const void*>(p.element) : static_cast<const void*>(p.table);
    proc(s, e, cible, no);
}

void phases(ecran_donnees* s, fen_evt* e, const std::vector<pas_operation>& pas, int no)
{
    for (const pas_operation& p : pas) phase(s, e, p, no);
}

/* A failed phase 1 to 3: what the user is told and whether it was handled. */
bool erreur_traitee(ecran_donnees* s, const erreur_qor& x)
{
    if (x.code == ERR_ANNULE) {
        bd_log_rollback_refresh(s->base);
        return true;
    }
    return erreur_traiter(s->base, x.code) != 0;
}

/* Phases 1 to 3 (or 5) in one named transaction; answers whether phase 3 ran. */
int executer(ecran_donnees* s, fen_evt* e, const std::vector<pas_operation>& pas, bool phase5)
{
    if (phase5 && s->compteur_operation == 0) {
        phases(s, e, pas, 5);
        return 1;
    }
    bd_init_progress2(ctx(), 3032, 0, 5000);
    etat_driver sauve = g_driver;
    uint32_t en_cours = operation_en_cours;
    bool fini = false;
    try {
        erreur_cadre cadre(ctx());
        a_la_sortie remettre([&] {
            g_driver = sauve;
            operation_en_cours = en_cours;
        });
        operation_en_cours = 1;
        bd_log_debut_nommer(s->base, nullptr);
        phases(s, e, pas, 1);
        g_driver = {s, s->base, e, &pas};
        bd_log_fin2(s->base, 0);
        g_driver = sauve;
        phases(s, e, pas, 3);
        fini = true;
    } catch (const erreur_qor& x) {
        bool traitee = false;
        try {
            erreur_cadre cadre(ctx());
            phases(s, e, pas, 4);
            traitee = erreur_traitee(s, x);
        } catch (...) {
            bd_exit_progress(ctx());
            throw;
        }
        bd_exit_progress(ctx());
        if (!traitee) throw;
        return 0;
    }
    bd_exit_progress(ctx());
    return fini ? 1 : 0;
}

/* Phase 0 of every sub-action; false when one refused quietly (5636). */
bool preparer(ecran_donnees* s, fen_evt* e, const std::vector<pas_operation>& pas)
{
    s->compteur_operation = 0;
    try {
        erreur_cadre cadre(ctx());
        phases(s, e, pas, 0);
    } catch (const erreur_qor& x) {
        if (x.code != ECRAN_ERR_REFUS) throw;
        return false;
    }
    return true;
}

bool disponible_garde(ecran_donnees* s, const std::vector<pas_operation>& pas)
{
    if (pas.empty()) return false;
    bool tous = tous_requis(pas), un = false;
    for (const pas_operation& p : pas) {
        bool d = garde_disponible(s, p);
        if (tous && !d) return false;
        un = un || d;
    }
    return un;
}

} // namespace

int operation_regle(uint32_t type, uint32_t nb, int16_t card_min, int16_t card_max, uint32_t v, uint32_t c,
                    intptr_t* masque)
{
    int64_t n = nb;
    *masque = 0;
    switch (type) {
    case 0: return 1;
    case 2:
        *masque = OP_MASQUE_AJOUTER;
        return (v & 1) && dans_limite(n, card_max);
    case 11:
        *masque = OP_MASQUE_AJOUTER;
        if (!(v & 1) || !dans_limite(n, card_max)) return 0;
        if (n == 0) return (c & 2) != 0;
        return n == 1 ? (v & 2) && (c & 2) : (v & 4) != 0;
    case 3:
        *masque = OP_MASQUE_MODIFIER;
        if (n == 0 || !dans_limite(n, card_max)) return 0;
        return n == 1 ? (v & 2) && (c & 2) : (v & 4) != 0;
    case 4:
        *masque = OP_MASQUE_DETRUIRE;
        return n >= 1 && dans_limite(n, card_max);
    case 10:
        *masque = OP_MASQUE_CHAMP;
        return n >= 1 && dans_limite(n, card_max);
    case 5: return (v & 8) && (c & 8);
    default: return n >= card_min && dans_limite(n, card_max);
    }
}

int operation_disponible(ecran_donnees* s, const meta_table* t, const meta_operation* op)
{
    table_etat* te = tetat(s, t);
    intptr_t masque = 0;
    if (!operation_regle(op->type, te->nb, op->card_min, op->card_max, te_validite(te->etat), te_change(te->etat), &masque))
        return 0;
    return !masque || masque_accepte(s, t, masque) ? 1 : 0;
}

int operation_champ_disponible(ecran_donnees* s, const meta_element* e, const meta_operation* op)
{
    const meta_table* t = e->pmtable;
    int64_t n = t ? tetat(s, t)->nb : 0;
    intptr_t masque = 0;
    bool dispo;
    switch (op->type) {
    case 0: return 1;
    case 7:
        dispo = n >= 1 && dans_limite(n, op->card_max);
        masque = OP_MASQUE_DETACHER_N;
        break;
    case 8:
        dispo = (e->flags & EF_MODIF_N) || n < 2;
        masque = OP_MASQUE_RATTACHER;
        break;
    case 9:
        dispo = e->offset != offsetof(ecran_donnees, partage) && !(eetat(s, e)->courante.flags & BD_VAL_NUL);
        masque = OP_MASQUE_RATTACHER_N;
        break;
    default: return n >= op->card_min && dans_limite(n, op->card_max) ? 1 : 0;
    }
    if (!dispo) return 0;
    return !t || masque_accepte(s, t, masque) ? 1 : 0;
}

int action_disponible(ecran_donnees* s, const meta_action* a)
{
    std::vector<pas_operation> pas = pas_de(a);
    if (pas.empty()) return 0;
    bool tous = tous_requis(pas), un = false;
    for (const pas_operation& p : pas) {
        bool d = disponible_pas(s, p);
        if (tous && !d) return 0;
        un = un || d;
    }
    return un ? 1 : 0;
}

void action_boutons_activer(ecran_donnees* s, const meta_action* a)
{
    int dispo = -1;
    for (const meta_item* i : a->ppmitem)
        if (fenetre f = item_fenetre(s, i)) {
            if (dispo < 0) dispo = action_disponible(s, a);
            dlg_enable_item(f, int32_t(i->no_item), dispo);
        }
}

void table_actions_activer(ecran_donnees* s, const meta_table* t)
{
    if (s->etat & EC_LIBERER) return;
    std::vector<const meta_action*> faites;
    auto activer = [&](const meta_sous_action* sa) {
        const meta_action* a = sa->pmaction;
        if (!a || std::find(faites.begin(), faites.end(), a) != faites.end()) return;
        faites.push_back(a);
        action_boutons_activer(s, a);
    };
    for (const meta_sous_action* sa : t->ppmsous_action) activer(sa);
    for (const meta_element* e : t->ppmelement)
        for (const meta_sous_action* sa : e->ppmsaction) activer(sa);
}

int action_executer(ecran_donnees* s, fen_evt* e, const meta_action* a)
{
    std::vector<pas_operation> pas = pas_de(a);
    if (!preparer(s, e, pas)) return 0;
    if (!disponible_garde(s, pas)) return 1;
    return executer(s, e, pas, true);
}

int operation_executer(ecran_donnees* s, const meta_table* t, const meta_operation* op)
{
    std::vector<pas_operation> pas = {{t, nullptr, op, nullptr}};
    if (!preparer(s, nullptr, pas)) return 0;
    return executer(s, nullptr, pas, false);
}

int procedure_executer(ecran_donnees* s, fen_evt* e, const meta_table* t, operation_proc p)
{
    static const meta_operation zero = [] {
        meta_operation o{};
        o.card_max = -1;
        return o;
    }();
    std::vector<pas_operation> pas = {{t, nullptr, &zero, p}};
    if (!preparer(s, e, pas)) return 0;
    return executer(s, e, pas, true);
}

void operation_phase2_notifier(bd_base* base)
{
    if (!g_driver.s || g_driver.base != base || !g_driver.pas) return;
    etat_driver d = g_driver;
    g_driver = {};
    a_la_sortie remettre([&] { g_driver = d; });
    phases(d.s, d.e, *d.pas, 2);
}

/*
** repository/api/bd_trig.cpp  --  triggers: registration, update, removal
**
** The program registers a few hundred triggers at start-up (one or two per
** concept) and removes them at exit; windows add and remove a few while
** they are open.  Each concept and attribute keeps two chains (update and
** notification) in the room the database layer hangs on its `trig_read`, so
** that firing looks at the few triggers of one concept or attribute only.
**
** Interface (bd.h):  bd_trig_add, bd_trig_del, bd_trig_upd, bd_trig_get_data
** Interface (bd_log_int.h):  bd_trig_contenu, bd_trig_lire,
**                            bd_trig_chaine_nb, bd_trig_tirs, bd_trig_relacher, bd_trig_chaines_liberer,
**                            bd_trig_attr_oublier, bd_trig_notifications
** Interface (bd_trig_int.h):  bd_trig_int::g_generation (the blocks' layout and their inline reads live there)
** Calls:  platform/base (mm), the database layer's trigger room (data_base.h)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_trig_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

uint32_t bd_trig_int::g_generation = 0;

namespace {

constexpr uint32_t TAG_TRIGGER = tag4("BDTG");

using bd_trig_int::arrondi;
using bd_trig_int::cellule_attr;
using bd_trig_int::cellule_comp;
using bd_trig_int::g_generation;
using bd_trig_int::tete_chaine;
using bd_trig_int::tete_trigger;
using entree_chaine = bd_trig_entree;

/* Writes a trigger's contents into its block (a new one when `h` is 0). */
hmem ecrire(contexte_module* ctx, hmem h, const bd_trig_contenu& c)
{
    size_t taille = sizeof(tete_trigger) + sizeof(void*) * (c.comps.size() + c.attrs.size() + c.valeurs.size());
    taille = arrondi(taille);
    size_t off_donnees = taille;
    taille = arrondi(taille + c.donnees.size());
    size_t off_copie = taille;
    if (c.copie) taille += sizeof(bd_valeur);
    if (!h) {
        h = mm_alloc(ctx, TAG_TRIGGER, taille, 1);
    } else {
        /* A firing walk keeps what it read of a trigger's block while the generation stays. */
        ++g_generation;
        mm_resize(ctx, h, taille);
    }
    auto* p = static_cast<char*>(mm_ptr(ctx, h));
    tete_trigger t{c.masque, c.proc, uint32_t(c.comps.size()), uint32_t(c.attrs.size()), uint32_t(c.valeurs.size()),
                   uint32_t(c.donnees.size()), c.copie ? 1u : 0u};
    std::memcpy(p, &t, sizeof t);
    auto** l = reinterpret_cast<const void**>(p + sizeof(tete_trigger));
    for (const meta_comp* x : c.comps) *l++ = x;
    for (const meta_attr* x : c.attrs) *l++ = x;
    for (const void* x : c.valeurs) *l++ = x;
    if (!c.donnees.empty()) std::memcpy(p + off_donnees, c.donnees.data(), c.donnees.size());
    if (c.copie) std::memcpy(p + off_copie, &c.valeur_copiee, sizeof(bd_valeur));
    return h;
}

/* A list of the arguments: a count and that many pointers, or a negative
** count and an array. */
template <class T>
void lire_liste(va_list& ap, std::vector<T>* r)
{
    int32_t n = va_arg(ap, int32_t);
    if (n < 0) {
        T* tableau = va_arg(ap, T*);
        for (int32_t i = 0; i < -n; ++i) r->push_back(tableau[i]);
    } else {
        for (int32_t i = 0; i < n; ++i) r->push_back(static_cast<T>(va_arg(ap, void*)));
    }
}



/* Entries in all the notification chains: while there are none, a commit
** (an undo of 20,000 renames as much as one edit) walks no log for them. */
uint32_t g_notifications = 0;

/* Walks that fire triggers, running (a notification may end a transaction
** of its own inside one).  While any runs, a trigger removed and a chain
** freed are let go only when the last ends: a call holds neither the
** trigger it makes nor the chain it reads, which cost more than the call
** itself when an import fires three quarters of a million of them. */
uint32_t g_tirs = 0;
std::vector<std::pair<contexte_module*, hmem>> g_triggers_differes;
std::vector<std::pair<contexte_module*, hmem>> g_chaines_differees;

/* A chain's block goes now, or once the firings end. */
void chaine_rendre(contexte_module* ctx, hmem chaine)
{
    if (!chaine) return;
    if (g_tirs) g_chaines_differees.emplace_back(ctx, chaine);
    else mm_decr_refc(ctx, chaine);
}

/* The chain phase of a mask: 1 update, 0 notification. */
uint32_t phase_de(uint32_t masque) { return (masque & BD_TRIG_MAJ) ? 1 : 0; }

void oublier_entrees(uint32_t phase, uint32_t nb)
{
    if (phase == 0) g_notifications -= std::min(nb, g_notifications);
}

void accrocher(contexte_module* ctx, hmem* chaine, uint32_t masque, hmem trigger)
{
    ++g_generation;
    if (!chaine) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a trigger on a record that no database layer prepared");
    /* The entry's phase is the chain's: both come from its mask. */
    if (phase_de(masque) == 0) ++g_notifications;
    uint32_t nb = *chaine ? static_cast<tete_chaine*>(mm_ptr(ctx, *chaine))->nb : 0;
    size_t taille = sizeof(tete_chaine) + sizeof(entree_chaine) * (nb + 1);
    if (!*chaine) *chaine = mm_alloc(ctx, TAG_TRIGGER, taille, 1);
    else mm_resize(ctx, *chaine, taille);
    auto* t = static_cast<tete_chaine*>(mm_ptr(ctx, *chaine));
    reinterpret_cast<entree_chaine*>(t + 1)[nb] = {masque, trigger};
    t->nb = nb + 1;
}

/* Removes a trigger's entries from a chain, moving the firing position back
** over each one removed at or before it. */
void decrocher(bd_contexte* bd, hmem chaine, uint32_t phase, hmem trigger)
{
    if (!chaine) return;
    ++g_generation;
    contexte_module* ctx = bd->ctx;
    auto* t = static_cast<tete_chaine*>(mm_ptr(ctx, chaine));
    auto* e = reinterpret_cast<entree_chaine*>(t + 1);
    uint32_t j = 0;
    int32_t recul = 0;
    for (uint32_t i = 0; i < t->nb; ++i) {
        if (e[i].trigger != trigger) {
            e[j++] = e[i];
        } else if (bd->trig_chaine == chaine && int32_t(i) <= bd->trig_position) {
            ++recul;
        }
    }
    oublier_entrees(phase, t->nb - j);
    t->nb = j;
    if (bd->trig_chaine == chaine) bd->trig_position -= recul;
}

void accrocher_listes(contexte_module* ctx, hmem trigger, uint32_t masque, const std::vector<const meta_comp*>& comps,
                      const std::vector<const meta_attr*>& attrs)
{
    uint32_t phase = phase_de(masque);
    if (masque & BD_TRIG_COMP)
        for (const meta_comp* c : comps) accrocher(ctx, cellule_comp(c, phase), masque, trigger);
    if (masque & BD_TRIG_ATTR)
        for (const meta_attr* a : attrs) accrocher(ctx, cellule_attr(a, phase), masque, trigger);
}

} // namespace

void bd_trig_lire(contexte_module* ctx, hmem trigger, bd_trig_contenu* c)
{
    auto* p = static_cast<char*>(mm_ptr(ctx, trigger));
    tete_trigger t;
    std::memcpy(&t, p, sizeof t);
    c->masque = t.masque;
    c->proc = t.proc;
    auto* l = reinterpret_cast<const void* const*>(p + sizeof(tete_trigger));
    c->comps.clear();
    c->attrs.clear();
    c->valeurs.clear();
    for (uint32_t i = 0; i < t.nb_comps; ++i) c->comps.push_back(static_cast<const meta_comp*>(*l++));
    for (uint32_t i = 0; i < t.nb_attrs; ++i) c->attrs.push_back(static_cast<const meta_attr*>(*l++));
    for (uint32_t i = 0; i < t.nb_valeurs; ++i) c->valeurs.push_back(*l++);
    size_t off = arrondi(sizeof(tete_trigger) + sizeof(void*) * (t.nb_comps + t.nb_attrs + t.nb_valeurs));
    c->donnees.assign(p + off, p + off + t.taille_donnees);
    c->copie = t.copie != 0;
    if (c->copie) std::memcpy(&c->valeur_copiee, p + arrondi(off + t.taille_donnees), sizeof(bd_valeur));
}

void bd_trig_tirs(int sens)
{
    if (sens > 0) {
        ++g_tirs;
        return;
    }
    if (--g_tirs) return;
    /* Released in the order removed; a release never fires anything. */
    auto triggers = std::move(g_triggers_differes);
    auto chaines = std::move(g_chaines_differees);
    g_triggers_differes.clear();
    g_chaines_differees.clear();
    for (auto [ctx, t] : triggers) bd_trig_relacher(ctx, t);
    for (auto [ctx, c] : chaines) mm_decr_refc(ctx, c);
}

void bd_trig_relacher(contexte_module* ctx, hmem trigger)
{
    /* Read in place, without copying the lists: this also runs as a
    ** firing walk unwinds. */
    auto* p = static_cast<char*>(mm_ptr(ctx, trigger));
    tete_trigger t;
    std::memcpy(&t, p, sizeof t);
    if (t.copie) {
        size_t off = arrondi(sizeof(tete_trigger) + sizeof(void*) * (t.nb_comps + t.nb_attrs + t.nb_valeurs));
        bd_valeur v;
        std::memcpy(&v, p + arrondi(off + t.taille_donnees), sizeof v);
        bd_mem_incr_decr(ctx, &v, 0);
    }
    mm_decr_refc(ctx, trigger);
}

uint32_t bd_trig_chaine_nb(contexte_module* ctx, hmem chaine)
{
    return chaine ? static_cast<tete_chaine*>(mm_ptr(ctx, chaine))->nb : 0;
}

bool bd_trig_notifications() { return g_notifications != 0; }

void bd_trig_chaines_liberer(contexte_module* ctx, meta_modele* mm)
{
    ++g_generation;
    for (meta_comp& c : meta_records<meta_comp>(mm)) {
        if (!c.tool_filter || !c.trig_read) continue;
        for (uint32_t p = 0; p < 2; ++p) {
            hmem* h = cellule_comp(&c, p);
            oublier_entrees(p, bd_trig_chaine_nb(ctx, *h));
            chaine_rendre(ctx, *h);
            *h = 0;
        }
    }
    for (meta_attr& a : meta_records<meta_attr>(mm)) {
        if (!a.tool_filter || !a.trig_read) continue;
        for (uint32_t p = 0; p < 2; ++p) {
            hmem* h = cellule_attr(&a, p);
            oublier_entrees(p, bd_trig_chaine_nb(ctx, *h));
            chaine_rendre(ctx, *h);
            *h = 0;
        }
    }
}

void bd_trig_attr_oublier(contexte_module* ctx, const meta_attr* a)
{
    ++g_generation;
    for (uint32_t p = 0; p < 2; ++p) {
        hmem* chaine = cellule_attr(a, p);
        if (!chaine || !*chaine) continue;
        /* The triggers hooked here forget the attribute, so that removing
        ** them later never reaches its freed record. */
        uint32_t nb = 0;
        const bd_trig_entree* entrees = bd_trig_int::entrees(ctx, *chaine, &nb);
        for (uint32_t i = 0; i < nb; ++i) {
            const hmem trigger = entrees[i].trigger;
            bd_trig_contenu c;
            bd_trig_lire(ctx, trigger, &c);
            c.attrs.erase(std::remove(c.attrs.begin(), c.attrs.end(), a), c.attrs.end());
            ecrire(ctx, trigger, c);
        }
        oublier_entrees(p, nb);
        chaine_rendre(ctx, *chaine);
        *chaine = 0;
    }
}

hmem bd_trig_add(contexte_module* ctx, uint32_t masque, bd_trig_proc proc, ...)
{
    if (!(masque & BD_TRIG_MAJ)) masque |= BD_TRIG_NOTIFICATION;
    bd_trig_contenu c;
    c.masque = masque;
    c.proc = proc;
    va_list ap;
    va_start(ap, proc);
    if (masque & BD_TRIG_LISTE_COMPS) lire_liste(ap, &c.comps);
    if (masque & BD_TRIG_LISTE_ATTRS) lire_liste(ap, &c.attrs);
    if (masque & (BD_TRIG_VALEUR_COPIE | BD_TRIG_VALEUR_APPELANT)) lire_liste(ap, &c.valeurs);
    if (masque & BD_TRIG_DONNEES) {
        uint32_t taille = va_arg(ap, uint32_t);
        const char* donnees = va_arg(ap, const char*);
        if (taille && donnees) c.donnees.assign(donnees, donnees + taille);
    }
    va_end(ap);
    if ((masque & BD_TRIG_VALEUR_COPIE) && !c.valeurs.empty()) {
        c.copie = true;
        bd_bd_dupl(ctx, &c.valeur_copiee, static_cast<const bd_valeur*>(c.valeurs.back()));
        bd_mem_incr_decr(ctx, &c.valeur_copiee, 1);
    }
    hmem h = ecrire(ctx, 0, c);
    try {
        erreur_cadre cadre(ctx);
        accrocher_listes(ctx, h, masque, c.comps, c.attrs);
    } catch (const erreur_qor&) {
        bd_trig_del(ctx, h);
        throw;
    }
    return h;
}

void bd_trig_del(contexte_module* ctx, hmem trigger)
{
    if (!trigger) return;
    bd_contexte* bd = bd_contexte_de(ctx);
    bd_trig_contenu c;
    bd_trig_lire(ctx, trigger, &c);
    /* A trigger updated to the other phase was hooked in both. */
    for (uint32_t p = 0; p < 2; ++p) {
        for (const meta_comp* x : c.comps)
            if (hmem* h = cellule_comp(x, p)) decrocher(bd, *h, p, trigger);
        for (const meta_attr* x : c.attrs)
            if (hmem* h = cellule_attr(x, p)) decrocher(bd, *h, p, trigger);
    }
    if (g_tirs) {
        /* Its entries are gone, so no call starts; one may be running.  A
        ** second removal in the same walk must not release it twice. */
        static_cast<tete_trigger*>(mm_ptr(ctx, trigger))->masque = 0;
        const std::pair<contexte_module*, hmem> d{ctx, trigger};
        if (std::find(g_triggers_differes.begin(), g_triggers_differes.end(), d) == g_triggers_differes.end())
            g_triggers_differes.push_back(d);
        return;
    }
    bd_trig_relacher(ctx, trigger);
}

void bd_trig_upd(contexte_module* ctx, hmem trigger, uint32_t masque, ...)
{
    bd_trig_contenu c;
    bd_trig_lire(ctx, trigger, &c);
    std::vector<const meta_comp*> comps;
    std::vector<const meta_attr*> attrs;
    va_list ap;
    va_start(ap, masque);
    if (masque & BD_TRIG_VALEUR_APPELANT) {
        uint32_t taille = va_arg(ap, uint32_t);
        const char* donnees = va_arg(ap, const char*);
        c.donnees.assign(donnees, donnees + (donnees ? taille : 0));
        masque &= ~BD_TRIG_VALEUR_APPELANT;
    }
    if (masque & BD_TRIG_LISTE_COMPS) lire_liste(ap, &comps);
    if (masque & BD_TRIG_LISTE_ATTRS) lire_liste(ap, &attrs);
    va_end(ap);
    c.comps.insert(c.comps.end(), comps.begin(), comps.end());
    c.attrs.insert(c.attrs.end(), attrs.begin(), attrs.end());
    ecrire(ctx, trigger, c);
    if (!(masque & BD_TRIG_MAJ)) masque |= BD_TRIG_NOTIFICATION;
    uint32_t phase = phase_de(masque);
    for (const meta_comp* x : comps) accrocher(ctx, cellule_comp(x, phase), masque, trigger);
    for (const meta_attr* x : attrs) accrocher(ctx, cellule_attr(x, phase), masque, trigger);
}

uint32_t bd_trig_get_data(contexte_module* ctx, hmem trigger, void* tampon)
{
    bd_trig_contenu c;
    bd_trig_lire(ctx, trigger, &c);
    if (tampon && !c.donnees.empty()) std::memcpy(tampon, c.donnees.data(), c.donnees.size());
    return uint32_t(c.donnees.size());
}

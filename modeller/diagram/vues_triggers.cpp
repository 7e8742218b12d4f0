/*
** modeller/diagram/vues_triggers.cpp  --  repository triggers and traps that keep diagram windows in sync
**
** Commands, scroll bars, window moves, undo, redo, rollbacks and loads all
** arrive as changes of diagram attributes; the callbacks below turn them
** into work on records and windows.  Update-chain callbacks run while the
** outermost transaction ends and may write more attributes into it;
** notification-chain callbacks only touch records and windows.  A failed
** transaction drops the records it created (trap 44) and re-reads those
** whose geometry it touched.
**
** Interface (diagramme.h):  vues_triggers_installer, fen_fontes_creer, trig_diagramme_charge,
**                           fen_affichage_lire, fen_repres_recharger
** Interface (diagram_int.h): dg::vues_triggers_liberer
*/
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/diagram/print/impression.h"
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Handles of the triggers to delete at shutdown. enregistrer and dg::trig_noter append to it, and
// vues_triggers_liberer empties it; a handle that is not in it is not deleted there.
std::vector<hmem> g_livre;
// Number of records noted by trap_debut; trap_echec takes what lies beyond it in the record vector
// as created by the failed transaction.
uint32_t g_debut_nb = 0;

// The handlers that stood before ours, filled in by bd_trap_add. Each trap below calls its own
// one, before or after its work depending on what that work needs, so the chain is never cut.
bd_trap_proc g_verrou = nullptr, g_liberee = nullptr, g_validation = nullptr, g_debut = nullptr, g_echec = nullptr,
             g_maj = nullptr;

using trap_base_fn = void (*)(bd_base*);
using trap_verrou_fn = void (*)(bd_base*, const ii*, uint32_t);

// Registers one callback and keeps its handle. A dotted name such as "projet.nom" is split into
// concept "projet" and attribute "nom"; a name with no dot is looked up with dg::ad.
void enregistrer(uint32_t masque, bd_trig_proc proc, std::initializer_list<const char*> comps,
                 std::initializer_list<const char*> attrs)
{
    std::vector<const meta_comp*> c;
    std::vector<const meta_attr*> a;
    for (const char* n : comps) c.push_back(dg::comp(n));
    for (const char* n : attrs) {
        std::string s = n;
        size_t point = s.find('.');
        a.push_back(point == std::string::npos ? dg::ad(n) : dg::attr(s.substr(0, point).c_str(), s.substr(point + 1).c_str()));
    }
    contexte_module* ctx = dg::ctx();
    // The mask, not the lists, decides what is passed: a list whose bit is missing is ignored when
    // the other bit is set, so masks and lists must be changed together. The element counts go in
    // negated, each followed by its array.
    bool lc = masque & BD_TRIG_LISTE_COMPS, la = masque & BD_TRIG_LISTE_ATTRS;
    hmem h = 0;
    if (lc && la) h = bd_trig_add(ctx, masque, proc, -int(c.size()), c.data(), -int(a.size()), a.data());
    else if (lc) h = bd_trig_add(ctx, masque, proc, -int(c.size()), c.data());
    else h = bd_trig_add(ctx, masque, proc, -int(a.size()), a.data());
    if (h) g_livre.push_back(h);
}

bool maj(const trig_appel* t) { return (t->evenement & BD_TRIG_MAJ) != 0; }
// With no attribute the call is about the occurrence itself, created or deleted, and not about one
// of its values.
bool est_concept(const trig_appel* t) { return t->attribut == nullptr; }

// A missing or null value counts as false. At most 4 bytes are copied into a zeroed word, so a
// 1-byte type reads nothing past its value and any non-zero byte still gives true.
bool valeur_vraie(const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL)) return false;
    uint32_t x = 0;
    std::memcpy(&x, bd_val(v), std::min<size_t>(4, v->type ? v->type->longueur : 4));
    return x != 0;
}

void trig_projet_cree(trig_appel* t) { projet_nom_defaut(t->base, t->occurrence); }

// A diagram retitles its own window. A project or a represent can change the titles of a whole
// project, so the project is found first: the occurrence itself, or the one its link names; a
// represent with no project changes nothing.
void trig_titres(trig_appel* t)
{
    bd_base* base = t->base;
    if (t->comp == dg::comp("diagramme")) {
        fen_titre_maj(t->occurrence);
        return;
    }
    ii projet = *t->occurrence;
    if (t->comp == dg::comp("represent") && !dg::lire_lien(base, t->occurrence, dg::attr("represent", "le_projet"), &projet))
        return;
    fen_titres_projet_maj(base, &projet);
}

// Opens and closes windows as diagrams are created, deleted, shown or hidden. It runs in both
// chains: attributes are written only when maj(t) holds, while a deleted diagram's record is
// dropped in the other one.
void trig_diagramme_montre(trig_appel* t)
{
    bd_base* base = t->base;
    const ii d = *t->occurrence;
    if (est_concept(t) && t->statut == BD_STATUT_CREE) {
        fen_repres_get_relacher(&d);
        return;
    }
    if (est_concept(t) && t->statut == BD_STATUT_DETRUIT) {
        if (!maj(t)) {
            fen_repres* f = fen_repres_chercher(base, &d);
            if (f) {
                ++f->verrous;
                fen_repres_liberer(f);
            }
            return;
        }
        // The deleted diagram may have been the last one shown of its tree, so another is looked
        // for to take its place. The link to its repres_velq is read as the old value in the log,
        // since the deletion changes the current one.
        ii r{};
        bd_valeur v{};
        bd_log_consulter_pii(base, &d, dg::ad("le_repres_velq"), &v);
        // The object is copied out before bd_log_liberer, as the old value lives in v.
        db_objet o = (v.flags & BD_VAL_ANCIEN_NUL) ? 0 : *static_cast<const db_objet*>(bd_val_ancien(&v));
        bd_log_liberer(base->ctx, &v);
        r = dg::ii_de(o);
        // No replacement when there was no repres_velq, or when it is gone or deleted in the same
        // transaction.
        if (!o || !bd_pii_existe(base, &r) || bd_log_get_statut(base, &r) == BD_STATUT_DETRUIT) return;
        ii racine = r;
        // Climbs the le_repres_velq_su links up to the root. The bound of 10000 steps ends the
        // walk even if the links form a loop.
        for (int i = 0; i < 10000; ++i) {
            ii p{};
            if (!dg::lire_lien(base, &racine, dg::attr("repres_velq", "le_repres_velq_su"), &p)) break;
            racine = p;
        }
        // The count is asked of the root, but the diagram opened below is the first one of r, the
        // deleted diagram's own repres_velq.
        if (fen_repres_montres_nb(base, &racine) != 0) return;
        ii premier{};
        ii_enum e;
        // Only the first diagram is fetched. The enumeration is closed before the early return and
        // before est_montre is written.
        ii_enum_debut(base, &e, 0, &r, dg::attr("repres_velq", "les_diagramme"), &premier);
        bool trouve = ii_enum_suivant(&e) != 0;
        ii_enum_fin(&e);
        if (!trouve) return;
        dg::ecrire_entier(base, &premier, dg::ad("est_montre"), 1);
        // creation_forcee is shared state that must be up only while this record and window are
        // made, hence the reset on both the normal path and the exception path.
        dg::creation_forcee = 1;
        try {
            if (fen_repres* f = fen_repres_get(&premier)) {
                fen_repres_garde g(f);
                schema_fen_creer(f);
            }
        } catch (...) {
            dg::creation_forcee = 0;
            throw;
        }
        dg::creation_forcee = 0;
        return;
    }
    if (est_concept(t)) return;
    fen_repres* f = fen_repres_get(&d);
    if (!f) return;
    // Holds the record until the function returns, since creating or destroying the window can run
    // other code on it.
    fen_repres_garde g(f);
    if (valeur_vraie(t->valeur)) {
        schema_fen_creer(f);
        return;
    }
    if (!f->fenetre) return;
    // The position is saved before the window goes, because it is taken from it. Saving writes
    // attributes, so it is done only in the update chain and for a diagram that still exists.
    if (maj(t) && bd_pii_existe(base, &d)) fen_pos_sauver(f, 0);
    fen_repres_fenetre_detruire(f, 0);
}

void trig_page(trig_appel* t) { pages_recalculer(t->base, t->occurrence, t->valeur); }

void trig_diagramme_cree(trig_appel* t) { fen_fontes_creer(t->base, t->occurrence); }

// Moves the window to the stored position, but only while the base replays a transaction; any
// other change of pos leaves the window where it is.
void trig_position(trig_appel* t)
{
    bd_base* base = t->base;
    if (!base->trans_rejeu) return;
    fen_repres* f = fen_repres_chercher(base, t->occurrence);
    if (!f || !f->fenetre || !fen_existe(f->fenetre)) return;
    point pos{};
    if (!dg::lire_point(base, t->occurrence, dg::ad("pos"), &pos)) return;
    uint32_t etat = 0;
    dg::lire_entier(base, t->occurrence, dg::ad("pos_etat"), &etat);
    // Both corners are the same point: the rectangle carries a position and no size.
    rect r{pos.x, pos.y, pos.x, pos.y};
    fen_set_pos(f->fenetre, &r, etat | FEN_POS_PLACER);
    rect port{};
    // The window size is the stored port scaled by zoom.y / zoom.x, at least 1000 each way. With
    // zoom (2, 1), a port 20000 wide gives 10000 and one 1500 wide gives 750, raised to 1000. The
    // test on zoom.x avoids a division by zero, and the product is taken in 64 bits.
    if (dg::lire_rect(base, t->occurrence, dg::ad("port"), &port) && f->zoom.x > 0)
        f->taille_fen = point{std::max(1000, int32_t(int64_t(port.x2 - port.x1) * f->zoom.y / f->zoom.x)),
                              std::max(1000, int32_t(int64_t(port.y2 - port.y1) * f->zoom.y / f->zoom.x))};
}

// Serves two kinds of occurrence: a font, reloaded alone into the record of its diagram, and a
// diagram, of which only the changed display attribute is read. A deleted font, or a diagram with
// no record, needs nothing.
void trig_affichage(trig_appel* t)
{
    bd_base* base = t->base;
    if (t->comp == dg::comp("fonte")) {
        ii d{};
        if (!dg::lire_lien(base, t->occurrence, dg::attr("fonte", "le_diagramme"), &d)) return;
        fen_repres* f = fen_repres_chercher(base, &d);
        if (!f || t->statut == BD_STATUT_DETRUIT) return;
        fen_fonte_charger(f, t->occurrence);
        if (f->fenetre && fen_existe(f->fenetre)) fen_invalide(f->fenetre);
        return;
    }
    if (t->attribut) fen_affichage_lire(base, t->occurrence, t->attribut, t->valeur);
}

/* A diagram deleted in the transaction has no geometry left to keep: its
** window goes at the end of the transaction, and writing to it would fail.
** The walk may tell a change made at a level below before the deletion, so
** the status asked is the transaction's. */
bool detruit(const trig_appel* t)
{
    return t->statut == BD_STATUT_DETRUIT || bd_log_get_statut(t->base, t->occurrence) == BD_STATUT_DETRUIT;
}

void trig_geometrie(trig_appel* t)
{
    if (detruit(t)) return;
    geometrie_maj(t->base, t->occurrence, t->attribut, t->valeur);
}

// Brings a shown diagram's record, then its window, in line with the new geometry. The record is
// recalculated even when it has no window.
void trig_vue(trig_appel* t)
{
    if (detruit(t)) return;
    fen_repres* f = nullptr;
    // A non-zero result means there is no record to work on.
    if (fen_repres_si_montre(t->occurrence, &f)) return;
    fen_repres_garde g(f);
    // Marks the record as touched by this transaction: trap_echec re-reads the marked records, and
    // trap_maj clears the mark once notification is reached. It is set before the calculation so
    // that a failure midway is covered too.
    f->etats |= ETAT_GEOMETRIE;
    repres_geometrie_calculer(f);
    if (!f->fenetre) return;
    bd_valeur port{};
    bd_log_consulter_pii(t->base, t->occurrence, dg::ad("port"), &port);
    // Outside the update chain, the log may hold no change of port although port is what triggered
    // the call. The old value is then flagged null so that it is not taken for a real earlier
    // view.
    if (!maj(t) && !(port.flags & BD_VAL_CHANGE) && t->attribut == dg::ad("port")) port.flags |= BD_VAL_ANCIEN_NUL;
    // True when only the port, the position or the occurrence itself is concerned; a change of
    // zoom, page, nb_page, pos_etat or est_montre gives false.
    bool pur = !t->attribut || t->attribut == dg::ad("port") || t->attribut == dg::ad("pos");
    fen_vue_appliquer(f, maj(t) ? 1 : 0, &port, pur);
    bd_log_liberer(t->base->ctx, &port);
}

/* ---- traps ---- */

void trap_verrou(bd_base* base, const ii* chunk, uint32_t mode)
{
    reinterpret_cast<trap_verrou_fn>(g_verrou)(base, chunk, mode);
    // Starts as the locked chunk, which is right when that is a project. Another concept with a
    // le_projet attribute gives its project through the link.
    ii projet = *chunk;
    const meta_comp* c = ii_to_pmcomp(base, chunk->objet);
    if (c == dg::comp("repres_velq")) dg::lire_lien(base, chunk, dg::attr("repres_velq", "le_projet"), &projet);
    else if (c != dg::comp("projet") && dg::attr_si(c ? c->nom : "", "le_projet"))
        dg::lire_lien(base, chunk, dg::attr(c->nom, "le_projet"), &projet);
    fen_titres_projet_maj(base, &projet);
}

bd_base* trap_base_liberee(bd_base* base)
{
    /* The records of a database go with it. */
    fen_repres* tous[4096];
    // The count is capped to the array, as the enumeration may report more records than it was
    // given room for.
    uint32_t n = std::min<uint32_t>(fen_repres_enumerer(tous, 4096), 4096);
    // Handles are gathered before anything is freed: freeing a record may take others with it, and
    // a handle that no longer leads to a record is skipped, where a kept pointer would dangle.
    std::vector<hmem> handles;
    for (uint32_t i = 0; i < n; ++i)
        if (tous[i]->base == base) handles.push_back(tous[i]->handle);
    for (hmem h : handles)
        if (fen_repres* f = fen_repres_de_handle(h)) {
            ++f->verrous;
            fen_repres_liberer(f);
        }
    // The former handler comes after the records, which point to the base through their base
    // field. Its result is handed back unchanged.
    bd_base* r = reinterpret_cast<bd_trap_liberer>(g_liberee)(base);
    fen_top_base_activer();
    return r;
}

// The reference ports are closed before the former handler validates the transaction.
void trap_validation(bd_base* base)
{
    dg::ports_reference_fermer();
    reinterpret_cast<trap_base_fn>(g_validation)(base);
}

// Counts the records before the transaction can add any; trap_echec relies on this number.
void trap_debut(bd_base* base)
{
    fen_repres_nb(&g_debut_nb);
    reinterpret_cast<trap_base_fn>(g_debut)(base);
}

// Undoes in memory what a failed transaction did: drops the records it created, closes windows of
// diagrams that are not shown, re-reads the records marked ETAT_GEOMETRIE, then passes on to the
// former handler.
void trap_echec(bd_base* base)
{
    contexte_module* c = dg::ctx();
    uint32_t v = fen_repres_vecteur();
    // New records sit at the end of the vector, so it is cut from the end: with 5 at the start and
    // 7 now, entries 6 and 5 go. Each entry is removed before its record is released, so the loop
    // advances even when the handle leads nowhere.
    while (v && vec_get_nb(c, v) > g_debut_nb) {
        hmem h = *static_cast<hmem*>(vec_get_ptr(c, v, vec_get_nb(c, v) - 1));
        vec_enlever(c, v, vec_get_nb(c, v) - 1);
        fen_repres* f = fen_repres_de_handle(h);
        if (!f) continue;
        f->libere = 1;
        if (f->fenetre) fen_repres_fenetre_detruire(f, 1);
        // Whatever locks were held, the count is set to one so that the single release below is
        // the last.
        f->verrous = 1;
        fen_repres_relacher(f);
    }
    fen_repres* tous[4096];
    uint32_t n = std::min<uint32_t>(fen_repres_enumerer(tous, 4096), 4096);
    std::vector<hmem> handles;
    for (uint32_t i = 0; i < n; ++i)
        if (tous[i]->base == base) handles.push_back(tous[i]->handle);
    for (hmem h : handles) {
        fen_repres* f = fen_repres_de_handle(h);
        if (!f) continue;
        // The default is true: a diagram whose est_montre cannot be read keeps its window.
        if (f->fenetre && !dg::lire_bool(base, &f->diagramme, dg::ad("est_montre"), true)) fen_repres_fenetre_detruire(f, 0);
        if (f->etats & ETAT_GEOMETRIE) {
            // The record is reloaded first, then the application's optional relire hook runs on
            // the fresh values; the mark goes last.
            fen_repres_recharger(f);
            if (f->appli && f->appli->classe.relire) f->appli->classe.relire(f);
            f->etats &= ~uint32_t(ETAT_GEOMETRIE);
        }
    }
    reinterpret_cast<trap_base_fn>(g_echec)(base);
}

// Once the base reaches notification, the marks of trig_vue are dropped, as these changes no
// longer need re-reading. The state is tested after the former handler, which may change it.
void trap_maj(bd_base* base)
{
    reinterpret_cast<trap_base_fn>(g_maj)(base);
    if (base->trans_etat != BD_ETAT_NOTIFICATION) return;
    fen_repres* tous[4096];
    uint32_t n = std::min<uint32_t>(fen_repres_enumerer(tous, 4096), 4096);
    for (uint32_t i = 0; i < n; ++i)
        if (tous[i]->base == base) tous[i]->etats &= ~uint32_t(ETAT_GEOMETRIE);
}

/* A font text of list 21009: "face,size,style". */
void fonte_texte(const std::string& t, val_fonte* vf)
{
    // For "Sans,12,1" the commas are at 4 and 7, giving face "Sans", size 12 and style 1. Missing
    // parts leave the field of vf as it was, so the caller fills in defaults first.
    size_t a = t.find(','), b = a == std::string::npos ? a : t.find(',', a + 1);
    std::string face = t.substr(0, a);
    if (!face.empty()) {
        // The reference on the former name is given back before the field is overwritten.
        if (vf->nom) mm_decr_refc(dg::ctx(), vf->nom);
        vf->nom = 0;
        str_to_ident(dg::ctx(), &vf->nom, face.c_str());
    }
    // strtol stops at the next comma; a size that is absent or not a number reads as 0 and is
    // raised to 1.
    if (a != std::string::npos) vf->taille = uint32_t(std::max(1L, std::strtol(t.c_str() + a + 1, nullptr, 10)));
    if (b != std::string::npos) vf->style = uint32_t(std::strtoul(t.c_str() + b + 1, nullptr, 10));
}

// Writes a text through the attribute's own type. An empty text, or one that does not convert, is
// stored as null.
void texte_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (t.empty() || from_str(base->ctx, bd_val(&v), v.type, t.c_str()) != 0) v.flags = BD_VAL_NUL;
    bdut_modifier(base, occ, a, &v);
}

}  // namespace

namespace dg {
// Lets triggers registered elsewhere be deleted along with those of this module; a null handle is
// ignored.
void trig_noter(hmem h)
{
    if (h) g_livre.push_back(h);
}
}  // namespace dg

void vues_triggers_liberer()
{
    contexte_module* ctx = dg::ctx();
    std::vector<hmem> l;
    // The list is emptied first, so a second call has nothing to delete. When the context is
    // already gone, the handles are simply forgotten.
    l.swap(g_livre);
    graphique_triggers_oublier();
    if (!bd_contexte_ou_nul(ctx)) return;
    for (hmem h : l) bd_trig_del(ctx, h);
}

// Adds the fonts a diagram lacks, one for each element number, and leaves the existing ones alone;
// it can therefore be called on a new diagram as well as on a loaded one.
void fen_fontes_creer(bd_base* base, const ii* diagramme)
{
    uint32_t nb = 0;
    bdut_nb_voisins(base, diagramme, dg::ad("les_fonte"), &nb);
    // A full set costs only this count. The + 1 is the slot of ELEMENT_DEFAUT, which lies between
    // the two ranges.
    if (nb >= FEN_NB_FONTES + 1) return;
    contexte_module* c = base->ctx;
    std::vector<uint32_t> presents;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, diagramme, dg::ad("les_fonte"), &x);
    while (ii_enum_suivant(&e)) {
        uint32_t n = 0;
        if (dg::lire_entier(base, &x, dg::attr("fonte", "numero"), &n)) presents.push_back(n);
    }
    ii_enum_fin(&e);
    ii r{};
    dg::lire_lien(base, diagramme, dg::ad("le_repres_velq"), &r);
    const meta_comp* cf = dg::comp("fonte");
    const meta_attr *a_fonte = dg::attr("fonte", "fonte"), *a_numero = dg::attr("fonte", "numero");
    dg::transaction(base, nullptr, [&] {
        for (uint32_t i = 0; i < FEN_NB_FONTES + 1; ++i) {
            // Turns the loop index into the stored number: the first range, then the default, then
            // the second range offset by 26, where i = 30 gives ELEMENT_BASE_2 + 4.
            uint32_t elem = i < FEN_NB_FONTES_1 ? ELEMENT_BASE_1 + i : i == FEN_NB_FONTES_1 ? ELEMENT_DEFAUT : ELEMENT_BASE_2 + (i - 26);
            if (std::find(presents.begin(), presents.end(), elem) != presents.end()) continue;
            ii f{};
            bdut_add(base, &f, cf);
            val_fonte vf{};
            // Every font starts from the environment's default, or "Sans" at size 10 without one;
            // the list may then override parts of it.
            str_to_ident(c, &vf.nom, env().fonte_defaut.nom ? static_cast<const char*>(mm_ptr(c, env().fonte_defaut.nom)) : "Sans");
            vf.taille = env().fonte_defaut.taille ? env().fonte_defaut.taille : 10;
            vf.style = env().fonte_defaut.style;
            if (i > FEN_NB_FONTES_1) {
                // The list holds six texts per element. For i = 28 the row starts at 12, so style,
                // prefix and font are texts 15, 16 and 17.
                uint32_t ligne = (i - 26) * 6;
                std::string style = dg::liste(LISTE_ELEMENTS_2, ligne + 3), prefixe = dg::liste(LISTE_ELEMENTS_2, ligne + 4),
                            police = dg::liste(LISTE_ELEMENTS_2, ligne + 5);
                if (!police.empty()) fonte_texte(police, &vf);
                texte_ecrire(base, &f, dg::attr("fonte", "prefix"), prefixe);
                // In the style text the third character is the digit of style_add and the fourth,
                // if '1', shows the prefix: "0031" gives 3 and 1. Shorter texts give 0.
                dg::ecrire_entier(base, &f, dg::attr("fonte", "style_add"), style.size() > 2 ? uint32_t(std::max(0, style[2] - '0')) : 0);
                dg::ecrire_entier(base, &f, dg::attr("fonte", "prefix_disp"), style.size() > 3 && style[3] == '1' ? 1 : 0);
            }
            bd_valeur v{};
            v.type = a_fonte->pmtype;
            std::memcpy(bd_val(&v), &vf, sizeof vf);
            bdut_modifier(base, &f, a_fonte, &v);
            dg::ecrire_entier(base, &f, a_numero, elem);
            bd_valeur l = bd_valeur_lien(dg::attr("fonte", "le_diagramme"), diagramme);
            bdut_modifier(base, &f, dg::attr("fonte", "le_diagramme"), &l);
            // A diagram with no repres_velq gets fonts linked to the diagram alone.
            if (!ii_est_nul(&r)) {
                bd_valeur lr = bd_valeur_lien(dg::attr("fonte", "le_repres_velq"), &r);
                bdut_modifier(base, &f, dg::attr("fonte", "le_repres_velq"), &lr);
            }
        }
    });
    // A record that is already open has loaded its fonts before this, so it must load them again.
    if (fen_repres* f = fen_repres_chercher(base, diagramme)) fen_fontes_charger(f);
}

// With an attribute, updates that one setting from the value given; without one, reads them all
// from the base. Only records are touched, and a diagram with no record is ignored.
void fen_affichage_lire(bd_base* base, const ii* diagramme, const meta_attr* a, const bd_valeur* valeur)
{
    fen_repres* f = fen_repres_chercher(base, diagramme);
    if (!f) return;
    // Ties each attribute to its field in the record. no_page_pos is kept as a number, the three
    // others are reduced to 0 or 1.
    struct {
        const char* nom;
        uint32_t* champ;
    } const mots[] = {{"page_montre", &f->page_montre}, {"no_page_pos", &f->no_page_pos},
                      {"grille_active", &f->grille_active}, {"grille_montre", &f->grille_montre}};
    for (const auto& m : mots) {
        const meta_attr* x = dg::ad(m.nom);
        if (a && a != x) continue;
        uint32_t n = 0;
        if (a) {
            // A null value leaves n at 0, which switches the setting off.
            if (valeur && !(valeur->flags & BD_VAL_NUL)) std::memcpy(&n, bd_val(valeur), std::min<size_t>(4, valeur->type->longueur));
        } else {
            dg::lire_entier(base, diagramme, x, &n);
        }
        *m.champ = m.champ == &f->no_page_pos ? n : (n ? 1 : 0);
    }
    const meta_attr* g = dg::ad("grille");
    if (!a || a == g) {
        point p{1000, 1000};
        if (a && valeur && !(valeur->flags & BD_VAL_NUL)) p = dg::point_de(*valeur);
        else if (!a) dg::lire_point(base, diagramme, g, &p);
        // Both steps must be at least 1, otherwise the whole grid falls back: (500, 0) becomes
        // (1000, 1000), not (500, 1000).
        f->grille = (p.x < 1 || p.y < 1) ? point{1000, 1000} : p;
    }
    // Redraws only for a single change; after a full read that is left to the caller, as in
    // fen_repres_recharger.
    if (a && f->fenetre && fen_existe(f->fenetre)) fen_invalide(f->fenetre);
}

// Rebuilds a record from the stored attributes: size, fonts and display settings first, then the
// geometry, then the window if it still exists.
void fen_repres_recharger(fen_repres* f)
{
    fen_taille_lire(f, &f->taille_fen);
    fen_fontes_charger(f);
    fen_affichage_lire(f->base, &f->diagramme, nullptr, nullptr);
    repres_geometrie_calculer(f);
    if (f->fenetre && fen_existe(f->fenetre)) {
        bd_valeur port{};
        bdut_consulter(f->base, &f->diagramme, dg::ad("port"), &port);
        // Flags the old port as null, as there is no earlier view to compare with; the view is
        // applied from the stored port alone.
        port.flags |= BD_VAL_ANCIEN_NUL;
        fen_vue_appliquer(f, 1, &port, false);
        // Gives back what bdut_consulter put in the value, once the view has used it.
        bd_mem_incr_decr(f->base->ctx, &port, 0);
        fen_invalide(f->fenetre);
    }
}

// Makes a loaded diagram usable: fills in missing attributes, fonts and geometry in the base, then
// loads its record and applies the view to its window, if there is one.
void trig_diagramme_charge(bd_base* base, const ii* diagramme)
{
    fen_repres* f = fen_repres_get(diagramme);
    if (!f) return;
    fen_repres_garde g(f);
    // The defaults are written in a transaction of their own before the rest, since the steps
    // below read these attributes.
    dg::transaction(base, nullptr, [&] {
        occ_defauts_base_init(base, diagramme, LISTE_NOMS_DEFAUT_DG, LISTE_PRODUIT_DG);
    });
    // Missing fonts must exist before fen_fontes_charger loads the set into the record.
    fen_fontes_creer(base, diagramme);
    geometrie_maj(base, diagramme, nullptr, nullptr);
    fen_affichage_lire(base, diagramme, nullptr, nullptr);
    fen_fontes_charger(f);
    // The view is prepared only for a record not marked nouveau that has a window or is to be
    // shown; est_montre counts as true when it cannot be read.
    if (f->nouveau == 0 && (f->fenetre || dg::lire_bool(base, diagramme, dg::ad("est_montre"), true))) {
        repres_geometrie_calculer(f);
        if (f->fenetre) {
            bd_valeur port{};
            bdut_consulter(base, diagramme, dg::ad("port"), &port);
            port.flags |= BD_VAL_ANCIEN_NUL;
            fen_vue_appliquer(f, 1, &port, false);
            bd_mem_incr_decr(base->ctx, &port, 0);
        }
    }
}

// Registers the triggers, then the traps. The handles of the triggers go to g_livre for
// vues_triggers_liberer.
void vues_triggers_installer()
{
    /* Before the concepts are told to register their triggers. */
    graphique_dispatch_lier();
    const std::initializer_list<const char*> geometrie = {"nb_page", "page", "pos", "pos_etat", "zoom", "port", "est_montre"};
    enregistrer(0xA081, &trig_projet_cree, {"projet"}, {});
    enregistrer(0xF009, &trig_titres, {"diagramme"}, {"est_montre", "projet.nom", "represent.nom", "represent.version"});
    // Registered under two masks; the callback tells its phases apart with maj(t).
    enregistrer(0xF08B, &trig_diagramme_montre, {"diagramme"}, {"est_montre"});
    enregistrer(0xF00B, &trig_diagramme_montre, {"diagramme"}, {"est_montre"});
    enregistrer(0x5088, &trig_page, {}, {"page"});
    enregistrer(0xA081, &trig_diagramme_cree, {"diagramme"}, {});
    enregistrer(0x5008, &trig_position, {}, {"pos", "pos_etat"});
    enregistrer(0xF209, &trig_affichage, {"fonte"}, {"no_page_pos", "page_montre", "grille", "grille_active", "grille_montre"});
    enregistrer(0xA004, &trig_affichage, {"fonte"}, {});
    enregistrer(0xF089, &trig_geometrie, {"diagramme"}, geometrie);
    enregistrer(0x5288, &trig_geometrie, {}, {"pos", "pos_etat"});
    enregistrer(0xF009, &trig_vue, {"diagramme"}, geometrie);
    enregistrer(0xF089, &trig_vue, {"diagramme"}, {"nb_page", "page", "zoom", "port", "est_montre"});
    enregistrer(0x5288, &trig_vue, {}, {"pos", "pos_etat"});
    schemas_impression_trig_installer();
    contexte_module* c = dg::ctx();
    // Each call also stores the former handler in the matching g_ pointer, which the trap calls
    // without testing it.
    bd_trap_add(c, BD_TRAP_CHUNK_VERROU, bd_trap_fn(&trap_verrou), &g_verrou);
    bd_trap_add(c, BD_TRAP_BASE_LIBERER, bd_trap_fn(&trap_base_liberee), &g_liberee);
    bd_trap_add(c, BD_TRAP_LOG_VALIDER, bd_trap_fn(&trap_validation), &g_validation);
    bd_trap_add(c, BD_TRAP_LOG_DEBUT, bd_trap_fn(&trap_debut), &g_debut);
    bd_trap_add(c, BD_TRAP_LOG_FIN_ECHEC, bd_trap_fn(&trap_echec), &g_echec);
    bd_trap_add(c, BD_TRAP_LOG_MAJ, bd_trap_fn(&trap_maj), &g_maj);
}

void stats_trig_installer() { trig_stats_installer(); }

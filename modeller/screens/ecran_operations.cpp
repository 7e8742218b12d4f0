/*
** modeller/screens/ecran_operations.cpp  --  the engine's own operations: add, modify, delete, OK, Cancel,
**                                            link one, link several, unlink several, and built-in buttons
**
** Each procedure runs one phase of its operation (0 counts, 1 applies in the
** transaction, 2 checks, 3 finishes, 4 after a failure, 5 when nothing was
** counted).  Field values are written through the kinds' write procedures
** into the occurrence being added or each current occurrence in turn.  A
** link operation offers the candidates in the selection dialog unless the
** concept chooses itself (codes 83 to 86).
**
** Interface (ecran_int.h):  operations_enregistrer, ecran_bouton_exec, rattacher_liste_preparer
*/
#include "modeller/screens/ecran_int.h"

#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/gui/liste.h"

#include <cstring>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

// A field placed at the offset of the record's shared state has no state of its own. The add and
// modify loops leave such fields out, since there is no value kept for that one field to write.
bool a_son_etat(const meta_element* e) { return e->offset != offsetof(ecran_donnees, partage); }

/* ---- add, modify, delete ---- */

int ecran_ajouter(ecran_donnees* s, fen_evt*, const void* cible, int phase)
{
    auto* t = static_cast<const meta_table*>(cible);
    if (!t) return 0;
    // The new occurrence is handed from phase to phase in te->scratch: phase 1 fills it, phase 2
    // may null it, and phase 3 or 4 resets it to the null occurrence.
    table_etat* te = tetat(s, t);
    auto ecrire = [&](uint32_t drapeaux) {
        // A field takes part when it is marked for adding, is not read-only and has its own state.
        // A kind without a valeur_ajouter procedure is passed over without an error. The
        // procedures receive 0 in phase 0 and 1 in phase 1, which lets them tell counting from
        // writing.
        for (const meta_element* e : t->ppmelement)
            if ((e->flags & EF_AJOUT) && !(e->flags & EF_LECTURE) && a_son_etat(e))
                if (auto f = genre_de(genre_element(e)).valeur_ajouter) f(s, e, eetat(s, e), drapeaux);
    };
    switch (phase) {
    case 0:
        // An add counts as one change even when no field was filled in, so it does not end as an
        // operation with nothing to do.
        ++s->compteur_operation;
        ecrire(0);
        break;
    case 1: {
        bdut_add(s->base, &te->scratch, t->pmcomp);
        // The write procedures are not given an occurrence, so the target has to be set after
        // bdut_add has made one and before ecrire(1). The exit guard clears it even when a write
        // raises; without it the target would keep pointing at scratch after the phase.
        ecriture_cible_poser(&te->scratch);
        a_la_sortie fin([] { ecriture_cible_poser(nullptr); });
        ecrire(1);
        break;
    }
    case 2:
        // If the new occurrence no longer exists at the check, a null scratch makes phase 3 skip
        // the selection.
        if (!bd_pii_existe(s->base, &te->scratch)) te->scratch = ii_de_objet(0);
        break;
    case 3:
        if (!ii_est_nul(&te->scratch)) {
            // Passed as a copy, so that the call does not receive a pointer into the very table
            // state it works on.
            ii nouveau = te->scratch;
            ecran_table_set_occ(s, t, 1, &nouveau, 0, 1);
            champ_premier_selectionner(s, t);
        }
        te->scratch = ii_de_objet(0);
        break;
    case 4:
        // After a failure scratch may name an occurrence that was not kept. It is forgotten, and
        // the table's current occurrences are left alone.
        te->scratch = ii_de_objet(0);
        break;
    default:
        break;
    }
    return 0;
}

int ecran_modifier(ecran_donnees* s, fen_evt*, const void* cible, int phase)
{
    auto* t = static_cast<const meta_table*>(cible);
    if (!t) return 0;
    uint32_t n = tetat(s, t)->nb;
    // The number of current occurrences picks both the field flag and the mode. With n = 1, fields
    // marked EF_MODIF are written with 0x100 in phase 0 and 0x101 in phase 1; with n = 3, fields
    // marked EF_MODIF_N get 0x300 and then 0x301.
    uint16_t bit = n == 1 ? EF_MODIF : EF_MODIF_N;
    uint32_t mode = n <= 1 ? 0x100 : 0x300;
    auto concerne = [&](const meta_element* e) {
        // With no current occurrence the modify flags are not looked at: a field with its own
        // state that is not read-only qualifies. Phase 1 then has no occurrence to loop over, so
        // nothing is written.
        return a_son_etat(e) && !(e->flags & EF_LECTURE) && (n == 0 || (e->flags & bit));
    };
    auto ecrire = [&](uint32_t drapeaux) {
        for (const meta_element* e : t->ppmelement)
            if (concerne(e))
                if (auto f = genre_de(genre_element(e)).valeur_modifier) f(s, e, eetat(s, e), drapeaux);
    };
    switch (phase) {
    case 0:
        // Only a change to several occurrences is counted here. For one occurrence, any count in
        // this phase has to come from the kinds' write procedures called next.
        if (n > 1) ++s->compteur_operation;
        ecrire(mode);
        break;
    case 1:
        // The same field values are written to each occurrence in turn. The guard sits inside the
        // loop, so the target is cleared after each pass and does not outlive the occurrence it
        // points to.
        for (const ii& o : table_occs(s, t)) {
            ecriture_cible_poser(&o);
            a_la_sortie fin([] { ecriture_cible_poser(nullptr); });
            ecrire(mode | 1);
        }
        break;
    case 3:
        // A single occurrence is set again on its table once the transaction is over, from a copy.
        // With several, the table is left as it is.
        if (n == 1) {
            ii occ{};
            if (table_occ_unique(s, t, &occ)) ecran_table_set_occ(s, t, 1, &occ, 0, 1);
        }
        break;
    default:
        break;
    }
    return 0;
}

int ecran_ajouter_modifier(ecran_donnees* s, fen_evt* e, const void* cible, int phase)
{
    auto* t = static_cast<const meta_table*>(cible);
    if (!t) return 0;
    // The choice is made again in each phase from the current count. Nothing may therefore change
    // the table's occurrences between phases, or an operation begun as an add would go on as a
    // modify.
    return tetat(s, t)->nb ? ecran_modifier(s, e, cible, phase) : ecran_ajouter(s, e, cible, phase);
}

int ecran_modifier_heritiers(ecran_donnees* s, fen_evt* e, const void* cible, int phase)
{
    auto* t = static_cast<const meta_table*>(cible);
    if (!t) return 0;
    // The table's own fields go first, then those of the tables reached below, in the same phase.
    // Each phase walks the whole tree again, so all of them are counted before the first one is
    // written.
    ecran_modifier(s, e, t, phase);
    if (!t->pmcomp || !(t->pmcomp->flags & 0x40)) return 0;
    for (const meta_voisin_inter* vi : t->ppmvoisin_inter) {
        const meta_table* x = vi->pmelement ? vi->pmelement->pmtable : nullptr;
        // A neighbouring table is followed only if its concept descends from this one's. The x !=
        // t test stops a table that is linked to itself from recursing straight away.
        if (x && x != t && x->pmcomp && bd_is_descendent_of(s->base, x->pmcomp, t->pmcomp))
            ecran_modifier_heritiers(s, e, x, phase);
    }
    return 0;
}

int ecran_detruire(ecran_donnees* s, fen_evt*, const void* cible, int phase)
{
    auto* t = static_cast<const meta_table*>(cible);
    if (!t) return 0;
    // Counted once, whatever the number of occurrences: deleting five adds 1, just like deleting
    // one.
    if (phase == 0) ++s->compteur_operation;
    if (phase == 1)
        for (const ii& o : table_occs(s, t)) bdut_detruire(s->base, &o);
    // The table is emptied after the transaction and not in phase 1, so a failed delete leaves the
    // same occurrences current.
    if (phase == 3) ecran_table_set_occ(s, t, 0, nullptr, 0, 1);
    return 0;
}

/* ---- OK and Cancel ---- */

int ecran_fermer(ecran_donnees* s, fen_evt* e, const void*, int phase)
{
    for (const meta_table* t : s->ecran->ppmtable) {
        const meta_operation* op = t->pmop_defaut;
        // OK runs the default operation of a table that is primary or has no intra neighbour,
        // provided it shows at most one occurrence. Tables with several are left out, so OK does
        // not change a whole selection.
        if (!op || !(t->primaire || !t->ppmvoisin_intra.nb()) || tetat(s, t)->nb > 1) continue;
        table_etat* te = tetat(s, t);
        // Availability is worked out once, in phase 0, and kept in TE_DISPONIBLE. The later phases
        // read the flag, because the writes themselves could change the answer and leave an
        // operation applied but not finished.
        if (phase == 0) {
            bool d = operation_disponible(s, t, op);
            te->etat = d ? (te->etat | TE_DISPONIBLE) : (te->etat & ~TE_DISPONIBLE);
        }
        if (!(te->etat & TE_DISPONIBLE)) continue;
        if (auto p = reinterpret_cast<operation_proc>(proc_de(op->pmproc))) p(s, e, t, phase);
    }
    // The pages end after the loop, since the default operations still set occurrences on the
    // screen in phase 3. Phase 4 is absent on purpose: after a failure the screen stays open with
    // its values.
    if (phase == 3 || phase == 5) ecran_pages_terminer(s);
    return 0;
}

int ecran_annuler(ecran_donnees* s, fen_evt*, const void*, int phase)
{
    // Cancel adds nothing to the count, so on its own it arrives here through phase 5.
    if (phase == 3 || phase == 5) ecran_pages_terminer(s);
    return 0;
}

/* ---- links ---- */

const meta_table* table_voisine(const meta_element* e)
{
    // The kind decides what pmrubrique points to, so it has to be tested before each cast. A field
    // that is not a neighbour link gives null.
    if (!e || !e->pmrubrique) return nullptr;
    if (genre_element(e) == GENRE_VOISIN_INTER) return static_cast<const meta_voisin_inter*>(e->pmrubrique)->pmtable;
    if (genre_element(e) == GENRE_VOISIN_INTRA) return static_cast<const meta_voisin_intra*>(e->pmrubrique)->pmtable;
    return nullptr;
}

const meta_table* table_primaire(ecran_donnees* s) { return ecran_table_primaire(s->ecran); }

void message_remplir(ecran_donnees* s, lien_message& m, const meta_table* t, const meta_element* e,
                     occ_liste_descripteur* d, const ii& depart, bool complet)
{
    m.table = t;
    m.lien = e->pmattr;
    m.descripteur = d;
    m.depart = depart;
    // With complet false, the base and the two occurrences keep what the caller's m{} put there.
    if (!complet) return;
    m.base = s->base;
    if (const meta_table* p = table_primaire(s)) table_occ_unique(s, p, &m.primaire);
    table_occ_unique(s, e->pmtable, &m.propre);
}

int ecran_rattacher(ecran_donnees* s, fen_evt*, const void* cible, int phase)
{
    auto* e = static_cast<const meta_element*>(cible);
    // Linking one works entirely in phase 0: it changes the neighbour table's current occurrence
    // on the screen, writes nothing to the base and counts nothing.
    if (phase != 0 || !e) return 0;
    const meta_table* t = table_voisine(e);
    if (!t) return 0;
    // Loaded before the neighbour table's occurrence is read for the preselection below.
    if (genre_element(e) == GENRE_VOISIN_INTER) voisin_inter_charger(s, e);
    occ_liste_descripteur d{};
    ii depart = ii_de_objet(0);
    rattacher_liste_preparer(s, t, &d, &depart, nullptr, nullptr);
    ii courant{};
    if (table_occ_unique(s, t, &courant)) {
        d.flags |= OCC_LISTE_PRESELECT;
        d.preselection = courant;
    }
    lien_message m{};
    m.code = COMP_LIEN_UN;
    message_remplir(s, m, t, e, &d, depart, true);
    // Null beforehand, so a concept that takes the message over without choosing leaves the table
    // as it was.
    m.choisi = ii_de_objet(0);
    intptr_t mot[2] = {COMP_LIEN_UN, reinterpret_cast<intptr_t>(&m)};
    ii choisi = ii_de_objet(0);
    if (comp_envoyer(s->base, t->pmcomp, nullptr, mot)) {
        choisi = m.choisi;
    } else {
        bd_valeur arg{};
        // The starting occurrence travels as the first argument of the list's program, its bytes
        // copied into a value.
        std::memcpy(&arg, &depart, sizeof depart);
        selection_un_dlg(&choisi, &d, {&arg});
    }
    // A null choice, as after a cancelled dialog, keeps the current link.
    if (!ii_est_nul(&choisi)) ecran_table_set_occ(s, t, 1, &choisi, 0, 0);
    m.code = COMP_LIEN_UN_FAIT;
    mot[0] = COMP_LIEN_UN_FAIT;
    comp_envoyer(s->base, t->pmcomp, nullptr, mot);
    return 0;
}

int pas_lie(const ii* ligne, const void* donnees)
{
    auto* e = static_cast<const meta_element*>(donnees);
    // The filter receives a row and the field but no screen, so the base has to be the current
    // one. It answers 1 for rows whose link is still null, which keeps rows linked elsewhere from
    // being taken over.
    bd_base* base = data_base_courante(ecr_ctx());
    return bdut_is_null(base, ligne, e->pmattr) ? 1 : 0;
}

int ecran_rattacher_n(ecran_donnees* s, fen_evt*, const void* cible, int phase)
{
    auto* e = static_cast<const meta_element*>(cible);
    if (!e || !a_son_etat(e)) return 0;
    element_etat* ee = eetat(s, e);
    // The direction is the reverse of ecran_rattacher: the candidates are occurrences of the
    // field's own table, and phase 1 makes each of them point to the neighbour's single
    // occurrence.
    const meta_table* t = e->pmtable;
    switch (phase) {
    case 0: {
        occ_liste_descripteur d{};
        ii depart = ii_de_objet(0);
        rattacher_liste_preparer(s, t, &d, &depart, nullptr, nullptr);
        d.filtre = &pas_lie;
        d.donnees_filtre = e;
        lien_message m{};
        m.code = COMP_LIEN_N;
        message_remplir(s, m, t, e, &d, depart, false);
        intptr_t mot[2] = {COMP_LIEN_N, reinterpret_cast<intptr_t>(&m)};
        hmem choisis = 0;
        if (comp_envoyer(s->base, t->pmcomp, nullptr, mot)) {
            choisis = m.choisis;
        } else {
            bd_valeur arg{};
            std::memcpy(&arg, &depart, sizeof depart);
            selection_n_dlg(&choisis, &d, {&arg});
        }
        // The field's state owns the chosen vector between phases. An earlier one is freed before
        // its handle is overwritten, or it would leak.
        if (ee->choisis) vec_liberer(ctx(), ee->choisis);
        ee->choisis = choisis;
        // Counted only when something was chosen, so a cancelled dialog opens no transaction by
        // itself.
        if (choisis) ++s->compteur_operation;
        m.code = COMP_LIEN_N_FAIT;
        mot[0] = COMP_LIEN_N_FAIT;
        comp_envoyer(s->base, t->pmcomp, nullptr, mot);
        break;
    }
    case 1: {
        ii cible_lien{};
        const meta_table* voisine = table_voisine(e);
        // Without exactly one occurrence in the neighbour table there is nothing to link to, and
        // no row is written.
        if (!voisine || !table_occ_unique(s, voisine, &cible_lien)) break;
        for (uint32_t k = 0; k < vec_get_nb(ctx(), ee->choisis); ++k) {
            ii o = *static_cast<const ii*>(vec_get_ptr(ctx(), ee->choisis, k));
            // The choice was made before the transaction, so a row deleted in the meantime is
            // skipped.
            if (!bd_pii_existe(s->base, &o)) continue;
            bd_valeur l = bd_valeur_lien(e->pmattr, &cible_lien);
            bdut_modifier(s->base, &o, e->pmattr, &l);
        }
        break;
    }
    case 3:
    case 4:
        // Freed after success and after failure alike. Phase 5 needs no case: a non-zero handle
        // was counted in phase 0.
        if (ee->choisis) vec_liberer(ctx(), ee->choisis);
        ee->choisis = 0;
        break;
    default:
        break;
    }
    return 0;
}

int ecran_detacher_n(ecran_donnees* s, fen_evt*, const void* cible, int phase)
{
    auto* e = static_cast<const meta_element*>(cible);
    if (!e) return 0;
    const meta_table* t = e->pmtable;
    if (phase == 0) ++s->compteur_operation;
    if (phase == 1)
        for (const ii& o : table_occs(s, t)) {
            // A link value made from a null occurrence clears the link; the occurrences themselves
            // remain in the base.
            bd_valeur nul = bd_valeur_lien(e->pmattr, nullptr);
            bdut_modifier(s->base, &o, e->pmattr, &nul);
        }
    if (phase == 3) ecran_table_set_occ(s, t, 0, nullptr, 0, 1);
    return 0;
}

/* ---- browsing ---- */

int naviguer(ecran_donnees* s, const void* cible, int phase, int direction)
{
    // Browsing acts in phase 0 and counts nothing. The directions are 0 first, 1 previous, 2 next
    // and 3 last.
    if (phase == 0 && cible) ecran_naviguer(s, static_cast<const meta_table*>(cible), direction);
    return 0;
}
int ecran_premier(ecran_donnees* s, fen_evt*, const void* c, int p) { return naviguer(s, c, p, 0); }
int ecran_precedent(ecran_donnees* s, fen_evt*, const void* c, int p) { return naviguer(s, c, p, 1); }
int ecran_suivant(ecran_donnees* s, fen_evt*, const void* c, int p) { return naviguer(s, c, p, 2); }
int ecran_dernier(ecran_donnees* s, fen_evt*, const void* c, int p) { return naviguer(s, c, p, 3); }

/* The built-in buttons, by their label's place in string list 5000. */
const operation_proc BOUTONS[10] = {&ecran_premier, &ecran_precedent, &ecran_suivant, &ecran_dernier,
                                    &ecran_annuler, &ecran_fermer,    &ecran_ajouter, &ecran_modifier,
                                    &ecran_detruire, &ecran_modifier_heritiers};

} // namespace

void operations_enregistrer()
{
    // The cast drops the signature, and ecran_fermer casts back to operation_proc before calling.
    // A procedure registered here must therefore have exactly that signature.
    auto r = [](const char* nom, operation_proc p) { meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(p)); };
    r("ecran_ajouter", &ecran_ajouter);
    r("ecran_modifier", &ecran_modifier);
    r("ecran_ajouter_modifier", &ecran_ajouter_modifier);
    r("ecran_detruire", &ecran_detruire);
    r("ecran_fermer", &ecran_fermer);
    r("ecran_annuler", &ecran_annuler);
    r("ecran_rattacher", &ecran_rattacher);
    r("ecran_rattacher_n", &ecran_rattacher_n);
    r("ecran_detacher_n", &ecran_detacher_n);
}

int ecran_bouton_exec(ecran_donnees* s, fenetre page, int32_t id)
{
    std::string label = dlg_libelle(page, id);
    // indice starts at nb, meaning not found: with a list of ten or more entries an unknown label
    // ends in the beep.
    uint32_t nb = sys_get_str_nb2(ctx(), nullptr, 5000), indice = nb;
    for (uint32_t k = 0; k < nb; ++k)
        if (str_compare(ctx(), label.c_str(), texte_liste(5000, k).c_str(), STR_SANS_CASSE, 0) == 0) {
            indice = k;
            break;
        }
    if (indice >= 10) {
        sys_beep();
        return 0;
    }
    const meta_table* primaire = table_primaire(s);
    if (indice <= 3) {
        const meta_page* p = s->page_courante;
        // Before browsing, a list with more than one line selected loses its selection, and the
        // table behind it is emptied to match. A list with one line or none is left alone.
        for (const meta_item* i : p ? p->ppmitem : meta_vec<meta_item>{nullptr}) {
            if (i->type != GENRE_LISTE || liste_get_nb_select(page, int32_t(i->no_item)) <= 1) continue;
            liste_select(page, int32_t(i->no_item), -1, 0);
            if (const meta_element* e = static_cast<const meta_liste*>(i->pm)->pmelement)
                ecran_table_set_occ(s, e->pmtable, 0, nullptr, 0, 1);
        }
    }
    // OK and Cancel act on the whole screen and get no table; the other buttons get the primary
    // one. Index 8, for example, runs ecran_detruire on the primary table.
    const meta_table* t = (indice == 4 || indice == 5) ? nullptr : primaire;
    return procedure_executer(s, nullptr, t, BOUTONS[indice]);
}

void rattacher_liste_preparer(ecran_donnees* s, const meta_table* t, occ_liste_descripteur* d, ii* depart,
                              std::vector<const void*>*, bd_programme** prog)
{
    contexte_module* c = ctx();
    *d = occ_liste_descripteur{};
    d->base = s->base;
    d->lignes = t->pmcomp;
    *depart = ii_de_objet(0);
    struct chemin_trouve {
        std::vector<const void*> pas;
        uint32_t compte;
        bool lie;
        ii depart;
    };
    std::vector<chemin_trouve> chemins;
    bd_enum_chemin en{};
    const void* sortie[BD_CHEMIN_MAX + 1] = {};
    bd_enum_path_begin(c, &en, t->pmcomp, sortie);
    for (uint32_t n; (n = bd_enum_path_suivant(&en)) != 0;) {
        // The enumeration reuses sortie, so each path is copied out. Its last entry is dropped: n
        // = 4 gives three links.
        std::vector<const void*> pas(sortie, sortie + n - 1);
        chemin_trouve ch{{}, n - 1, false, ii_de_objet(0)};
        const meta_table* table = t;
        size_t k = 0;
        // Follows the path's links through the screen, looking in the current table for a
        // neighbour field that leads to the same concept. An intra neighbour moves the walk to its
        // table; a link with no such field is stepped over.
        while (k < pas.size() && !ch.lie) {
            auto* lien = static_cast<const meta_attr*>(pas[k]);
            const meta_comp* vers = lien->pmdir ? lien->pmdir->pmcomp_dest : nullptr;
            const meta_element* lieur = nullptr;
            for (const meta_element* e : table->ppmelement) {
                int g = genre_element(e);
                if ((g != GENRE_VOISIN_INTER && g != GENRE_VOISIN_INTRA) || !e->pmattr || !e->pmattr->pmdir) continue;
                if (e->pmattr->pmdir->pmcomp_dest == vers) {
                    lieur = e;
                    break;
                }
            }
            if (!lieur) {
                ++k;
                continue;
            }
            if (genre_element(lieur) == GENRE_VOISIN_INTER) {
                voisin_inter_charger(s, lieur);
                element_etat* ee = eetat(s, lieur);
                /* Made from the value, not patched into the null start: that one keeps its null mark. */
                ch.depart = ii_de_valeur(&ee->courante);
                ch.lie = true;
                // An inter neighbour supplies the start, so the rest of the path is not needed. On
                // a path of five links, a match at k = 1 leaves two links and a count of 2.
                ch.compte = uint32_t(k + 1);
                pas.resize(k + 1);
            } else {
                table = static_cast<const meta_voisin_intra*>(lieur->pmrubrique)->pmtable;
                ++k;
            }
        }
        ch.pas = pas;
        if (ch.compte < 10) chemins.push_back(ch);
    }
    const chemin_trouve* choisi = nullptr;
    // The shortest path wins, linked or not, and on a tie the one enumerated first. With no path
    // under ten links, d keeps its base and concept, has no program, and the start stays null.
    for (const chemin_trouve& ch : chemins)
        if (!choisi || ch.compte < choisi->compte) choisi = &ch;
    if (!choisi) return;
    if (choisi->lie) *depart = choisi->depart;
    bd_programme* p = prog_chemin(false, choisi->pas);
    d->prog = p;
    if (prog) *prog = p;
}

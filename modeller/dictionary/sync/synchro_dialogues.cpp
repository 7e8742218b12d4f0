/*
** modeller/dictionary/sync/synchro_dialogues.cpp  --  the synchronisation dialog (23107) and its companions
**
** The dictionary menu's three commands open one dialog with a mode and a
** first direction: the user picks the source and the target (a project of
** a dictionary, a schema of a model), the scope and the match method, the
** concepts and operations (23105), the report's sections (23104) and the
** common item verification, and OK runs the checks that precede a run
** (deletions with a selection scope, common items, projects not linked)
** before the run itself.  The row settings a run is given are put back
** after it, so that an answer such as "do not update the project" holds
** for one run only.
**
** Interface (synchro.h):  dico_synchro_dlg, contenu_dlg, dico_reference_dlg, synchro_sens_calculer
** Calls:  synchro_executer.cpp (the run), synchro_rapport.cpp (report options), modeller/dictionary/hvk
**         (dictionary windows, common items), modeller/diagram (the current schema, open diagrams)
*/
#include "modeller/dictionary/sync/synchro_int.h"

#include "modeller/dictionary/hvk/dico.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/schema_op.h"
#include "modeller/shell/shell.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <cstring>

using namespace synchro;

namespace {

/* Items of dialog 23107. */
enum : int32_t {
    // contenu_proc and reference_proc also use I_OK and I_ANNULER, so 1 and 2 must keep these
    // meanings in all three dialogs.
    I_OK = 1, I_ANNULER = 2, I_CONTENU = 3, I_RAPPORT = 4, I_VERIFICATIONS = 5, I_CHOISIR_SOURCE = 7,
    I_CHOISIR_CIBLE = 8, I_INTERNES = 9, I_LIB_SOURCE = 10, I_LIB_CIBLE = 11, I_LIB_PORTEE = 12, I_SOURCE = 13,
    I_CIBLE = 14, I_PORTEE = 17,
};
/* Selection kinds of a side. */
enum : uint8_t { SEL_DICO = 1, SEL_SCHEMA = 2, SEL_LES_DEUX = 3 };

// State of one opening of the dialog. It lives on the stack of dico_synchro_dlg and the window
// procedure reaches it by address. The choices stay here until ok_traiter copies them into the
// record d, though the direction and the row settings may be written to d earlier.
struct synchro_dlg {
    fenetre haute = 0, parent = 0;
    bd_base* base_source = nullptr;
    ii racine_source{};
    bd_base* base_cible = nullptr;
    ii racine_cible{};
    // Masks of the SEL_ values: what cote_filtre lets the user choose for each side.
    uint8_t genre_source = 0, genre_cible = 0;
    dico_synchro_rec* d = nullptr;
    uint8_t mode = 0, portee = 0;
    int32_t selection_dispo = 0;
    // Set by ok_traiter when every check has passed; dico_synchro_dlg starts the run on this
    // alone, so closing or cancelling leaves it at 0.
    int32_t ok = 0;
    fenetre dlg = 0;
    uint8_t sens = 0;
    int32_t portee_cachee = 0;
    // The schema in front at opening, or the one last chosen for either side. Its project, not the
    // schema, is what the side keeps as root.
    ii portee_occ{};
    // The rows' settings for the direction b->sens, by row index, as they were before the
    // questions that may alter them.
    std::vector<synchro_volet> volets;
};

bool choisi(const bd_base* b, const ii& r) { return b && !ii_est_nul(&r); }

/* A schema's project, through its model. */
ii projet_de_schema(bd_base* base, const ii* schema)
{
    // Two links: from the schema to the model it represents, then from the model to its project.
    ii modele{}, projet{};
    lien(base, schema, attr("repres_velq", "le_represent"), &modele);
    lien(base, &modele, attr("represent", "le_projet"), &projet);
    return projet;
}

// Copies one direction of each row. volets_remettre writes back by index and to b->sens, so
// neither the direction nor the order of the rows may change between the two calls.
void volets_sauver(synchro_dlg* b)
{
    synchro_options* o = b->d->options;
    b->volets.clear();
    for (uint32_t i = 0; i < o->nb_lignes; ++i) b->volets.push_back(o->lignes[i].volets[b->sens]);
}

void volets_remettre(synchro_dlg* b)
{
    synchro_options* o = b->d->options;
    // Bounded by both counts, so with nothing saved the rows stay as they are.
    for (uint32_t i = 0; i < o->nb_lignes && i < b->volets.size(); ++i) o->lignes[i].volets[b->sens] = b->volets[i];
}

/* The side's title, as the dialog shows it. */
std::string cote_titre(bd_base* base, const ii* racine, const ii* portee)
{
    if (!base || ii_est_nul(racine)) return "";
    /* The schema in scope belongs to the model's side. */
    const bool modele = dico_base_genre(base) != DICO_GENRE_DICTIONNAIRE;
    return occ_titre_get(base, modele && portee && !ii_est_nul(portee) ? portee : racine);
}

// Enables the buttons from the two sides. A side counts once it has both a base and a root.
void etat_maj(synchro_dlg* b)
{
    fenetre dlg = b->dlg;
    const bool deux = choisi(b->base_source, b->racine_source) && choisi(b->base_cible, b->racine_cible);
    // The same project of the same base cannot be synchronised with itself; two projects of one
    // dictionary can be. In the first case OK is disabled while the concepts button stays
    // available.
    const bool differents = deux && (b->base_source != b->base_cible || b->racine_source.objet != b->racine_cible.objet);
    const uint8_t sens = deux ? synchro_sens_calculer(b->base_source, b->base_cible) : uint8_t(SENS_INVALIDE);
    // In MODE_MAJ a pair of sides without a direction does not disable the buttons; ok_traiter
    // still refuses such a pair.
    const bool sens_ok = b->mode == MODE_MAJ || sens != SENS_INVALIDE;
    dlg_enable_item(dlg, I_OK, deux && differents && sens_ok);
    dlg_enable_item(dlg, I_CONTENU, deux && sens_ok);
}

// Refills the scope list, whose positions are the values of b->portee: 0, and 1 for the selection.
// It must be called again when the source changes, because the selection belongs to one base.
void portee_maj(synchro_dlg* b)
{
    if (b->portee_cachee) return;
    fenetre dlg = b->dlg;
    dlg_combo_vider(dlg, I_PORTEE);
    dlg_combo_ajouter(dlg, I_PORTEE, liste(LISTE_PORTEE, 1).c_str(), 0);
    // The selection is offered when it was made in the source's base. Otherwise the scope falls
    // back to 0, so that the position set below exists in the list.
    const bool dispo = b->selection_dispo && b->d->etat.base_selection == b->base_source;
    if (dispo) dlg_combo_ajouter(dlg, I_PORTEE, liste(LISTE_PORTEE, 2).c_str(), 1);
    if (!dispo) b->portee = 0;
    dlg_combo_set_sel(dlg, I_PORTEE, b->portee);
}

/* ---- choosing a side: the projects of the dictionary and the schemas of the open diagrams ---- */

/* The chooser keeps a diagram schema when the side may be a schema, a project
** of the open dictionary when it may be a project; no "New File". */
int cote_filtre(bd_base* base, const ii* occ, void* donnees)
{
    // Called for each candidate of the chooser, with the side's mask as its data. A schema must be
    // marked as a diagram; a project must belong to the open dictionary.
    if (!base || !occ || ii_est_nul(occ)) return 0;
    const uint8_t genre = *static_cast<const uint8_t*>(donnees);
    const meta_comp* c = comp_de(base, occ);
    if ((genre & SEL_SCHEMA) && c && nom_est(c->nom, "repres_velq")) {
        bd_valeur v{};
        bdut_consulter(base, occ, shell::attr("repres_velq", "est_diagramme"), &v);
        uint32_t oui = 0;
        // The copy is limited to the smaller of the two lengths, and oui starts at 0 so that a
        // shorter value leaves no stray bytes.
        if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&oui, bd_val(&v), std::min<size_t>(sizeof oui, v.type->longueur));
        return oui ? 1 : 0;
    }
    if ((genre & SEL_DICO) && c && nom_est(c->nom, "projet")) return base == dico_base_get() ? 1 : 0;
    return 0;
}

// Lets the user choose one side and brings the scope, the title and the buttons up to date.
// Nothing of the dialog's state changes before the choice is confirmed.
void cote_choisir(synchro_dlg* b, bool source)
{
    uint8_t genre = source ? b->genre_source : b->genre_cible;
    ii depart{};
    // The schema in front is suggested as a starting point when no schema has been retained yet.
    if ((genre & SEL_SCHEMA) && ii_est_nul(&b->portee_occ)) schema_courant_get(&depart);
    bd_base* base = nullptr;
    ii choisi{};
    choisi.flags |= II_NUL;
    if (!schema_choisir_dlg(b->dlg, &base, &choisi, nullptr, ii_est_nul(&depart) ? nullptr : &depart, &cote_filtre, 0,
                            &genre))
        return;
    if (!base || ii_est_nul(&choisi)) return;
    // The title is taken before the root is replaced by the project, so the dialog shows the name
    // of the schema that was picked.
    const std::string titre = occ_titre_get(base, &choisi);
    ii racine = choisi;
    const meta_comp* cc = comp_de(base, &choisi);
    if (cc && nom_est(cc->nom, "repres_velq")) {
        b->portee_occ = choisi;
        racine = projet_de_schema(base, &choisi);
    }
    if (source) {
        b->base_source = base;
        b->racine_source = racine;
        // A selection made in another base cannot limit the new source, so that scope is dropped
        // before the list is rebuilt.
        if (b->d->etat.base_selection != base && b->portee == 1) b->portee = 0;
        portee_maj(b);
    } else {
        b->base_cible = base;
        b->racine_cible = racine;
    }
    dlg_set_libelle(b->dlg, source ? I_SOURCE : I_CIBLE, titre.c_str());
    etat_maj(b);
}

/* ---- the projects' link ---- */

int projets_verifier(synchro_dlg* b)
{
    // Settles what to do when the two projects do not share a key. The result is 1 to go on,
    // linked or not, and 0 to return to the dialog. It may change the project row, so
    // volets_sauver must have run before it.
    dico_synchro_rec* d = b->d;
    if (bd_get_ts(b->base_source, &b->racine_source) == bd_get_ts(b->base_cible, &b->racine_cible)) return 1;
    synchro_ligne* projet = ligne_get(d->options, d->options->ligne_projet);
    int rep;
    // The base on the model's side, whichever side that is. It is not used between two
    // dictionaries.
    bd_base* modele = b->sens == SENS_VERS_DICO ? b->base_source : b->base_cible;
    // With a shared model linking is not offered: the user can go on without a link or give up.
    const bool court = b->sens != SENS_DICO_DICO && modele && modele->partage != 0;
    if (b->sens == SENS_DICO_DICO) {
        rep = dlg_alerte2(ctx(), nullptr, chaine(CHAINE_LIER_DICOS).c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER,
                          REP_OUI);
    } else {
        std::string t = str_fmt_texte(ctx(), chaine(CHAINE_LIER_MODELE).c_str(), comp_nom(comp("repres_velq")).c_str());
        if (court) {
            // The question is cut at its first line break. Without one, find returns npos and the
            // whole text is kept.
            t = t.substr(0, t.find("\r\n"));
            // OK counts as No here: the run goes on and the project is not updated. Cancel gives
            // up.
            rep = dlg_alerte2(ctx(), nullptr, t.c_str(), ALERTE_QUESTION, BOUTONS_OK_ANNULER, REP_OK) == REP_OK ? REP_NON
                                                                                                                : REP_ANNULER;
        } else {
            rep = dlg_alerte2(ctx(), nullptr, t.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_OUI);
        }
    }
    if (rep == REP_ANNULER) return 0;
    if (rep == REP_NON) {
        // Unlinked projects: the run may not modify the target's project. This holds for the one
        // run, since the settings saved before are put back after it.
        if (projet) projet->volets[b->sens].modif = 0;
        return 1;
    }
    if (b->sens == SENS_DICO_DICO) {
        // Between two dictionaries neither is the reference by nature, so the user names it: 0 for
        // the source, 1 for the target, 2 for a cancelled dialog.
        const int ref = dico_reference_dlg(b->base_source, b->base_cible);
        if (ref == 2) return 0;
        if (ref == 0) projets_lier(d->options, b->base_source, &b->racine_source, b->base_cible, &b->racine_cible);
        else projets_lier(d->options, b->base_cible, &b->racine_cible, b->base_source, &b->racine_source);
    } else if (b->sens == SENS_VERS_DICO) {
        // projets_lier receives the reference side first. Between a dictionary and a model this is
        // the dictionary, hence the swapped arguments in this direction.
        projets_lier(d->options, b->base_cible, &b->racine_cible, b->base_source, &b->racine_source);
    } else {
        projets_lier(d->options, b->base_source, &b->racine_source, b->base_cible, &b->racine_cible);
    }
    return 1;
}

/* OK: the checks before a run; 1 when the dialog may close. */
int ok_traiter(synchro_dlg* b)
{
    // The checks run from the cheapest to the ones with effects. A refusal returns 0 and leaves
    // the dialog open; the record receives its bases and roots once nothing can refuse any more.
    dico_synchro_rec* d = b->d;
    synchro_options* o = d->options;
    // The direction is worked out again from the sides chosen, as it may differ from the one the
    // menu command gave.
    b->sens = synchro_sens_calculer(b->base_source, b->base_cible);
    d->execution.sens = b->sens;
    if (b->sens == SENS_INVALIDE) return 0;
    // With a shared model as target, the row of sub-number 1 loses its three operations. This
    // comes before volets_sauver, so the zeros belong to the settings that are put back after the
    // run.
    if (b->sens == SENS_VERS_MODELE && b->base_cible->partage != 0)
        if (synchro_ligne* l = ligne_sous_numero(o, 1)) l->volets[1].ajout = l->volets[1].modif = l->volets[1].suppr = 0;
    // Without a choice in the list the position is negative; it is then taken as 0.
    if (!b->portee_cachee) b->portee = uint8_t(std::max(0, dlg_combo_get_sel(b->dlg, I_PORTEE)));
    if (b->portee == 1) {
        bool suppressions = false;
        // Rows that are not listed for this direction do not count, even if their deletion setting
        // is on. The user is asked once, however many rows delete.
        for (uint32_t i = 0; i < o->nb_lignes; ++i)
            suppressions = suppressions || (o->lignes[i].volets[b->sens].liste && o->lignes[i].volets[b->sens].suppr);
        if (suppressions && dlg_alerte2(ctx(), nullptr, chaine(CHAINE_SUPPRESSIONS).c_str(), ALERTE_QUESTION,
                                        BOUTONS_OUI_NON, REP_OUI) == REP_NON)
            return 0;
    }
    // The schema is passed along when the source is a model; in the other directions there is none
    // on the source side to check.
    if (!items_communs_verifier(b->base_source, &b->racine_source, b->sens == SENS_VERS_DICO ? &b->portee_occ : nullptr))
        return 0;
    // The settings are saved just before projets_verifier, which may switch off the project's
    // modification.
    volets_sauver(b);
    d->rapport.mode = b->mode;
    // The report is opened after the projects are settled, so a cancelled question opens none. If
    // either step fails, the row settings return to what they were, since the dialog stays open
    // for another try.
    if (!projets_verifier(b) || !rapport_ouvrir(&d->rapport, b->mode)) {
        volets_remettre(b);
        return 0;
    }
    d->base_source = b->base_source;
    d->racine_source = b->racine_source;
    d->base_cible = b->base_cible;
    d->racine_cible = b->racine_cible;
    // This flag is 0 towards the dictionary and 1 in the two other directions. When it changes,
    // the key part of the attribute filter is set again and the rows are marked for rebuilding;
    // going from one non-zero direction to the other needs neither.
    const int32_t non_0 = b->sens != SENS_VERS_DICO;
    if (non_0 != d->execution.sens_non_0) {
        d->execution.sens_non_0 = non_0;
        attr_filtre_cle(d->filtre, non_0);
        o->reconstruire = 1;
    }
    d->etat.portee = b->portee;
    // The check box means internal keys, the opposite of the stored setting, so it is inverted
    // here and when the dialog opens.
    d->execution.semantique = dlg_get_porte(b->dlg, I_INTERNES) ? 0 : 1;
    b->ok = 1;
    return 1;
}

// e->w[0] is the event and, for EV_ITEM, e->w[1] the item. The creation event settles the sides
// first, then the scope, then the buttons, since each step reads what the one before has set.
int synchro_proc(fenetre dlg, fen_evt* e)
{
    auto* b = reinterpret_cast<synchro_dlg*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER: {
        b->dlg = dlg;
        dico_synchro_rec* d = b->d;
        if (b->mode == MODE_MAJ) {
            fen_set_titre(dlg, liste(LISTE_TITRES, b->sens).c_str());
            // Labels follow the nature of each side: towards the dictionary they are 2 and 5,
            // towards a model 4 and 3, between dictionaries 4 and 5.
            const uint32_t ls = b->sens == SENS_VERS_DICO ? 2 : 4, lc = b->sens == SENS_VERS_MODELE ? 3 : 5;
            dlg_set_libelle(dlg, I_LIB_SOURCE, liste(LISTE_LIBELLES, ls).c_str());
            dlg_set_libelle(dlg, I_LIB_CIBLE, liste(LISTE_LIBELLES, lc).c_str());
        } else {
            fen_set_titre(dlg, liste(LISTE_TITRES, 3).c_str());
        }
        dlg_set_libelle(dlg, I_OK, liste(LISTE_LIBELLES, b->mode == MODE_MAJ ? 8 : 7).c_str());
        dlg_set_porte(dlg, I_INTERNES, d->execution.semantique ? 0 : 1);
        if (b->mode == MODE_MAJ) {
            // In MODE_MAJ each side is held to one nature by the direction; in the other mode
            // either side may be a dictionary or a schema, and the direction follows from the
            // choice.
            b->genre_source = b->sens == SENS_VERS_DICO ? SEL_SCHEMA : SEL_DICO;
            b->genre_cible = b->sens == SENS_VERS_MODELE ? SEL_SCHEMA : SEL_DICO;
        } else {
            b->genre_source = b->genre_cible = SEL_LES_DEUX;
        }
        /* The sides at first: the open dictionary and the schema in front. */
        bd_base* dico = dico_base_get();
        ii projet_dico{};
        if (dico && bd_get_nb_projet(dico)) bd_get_ii_projet(dico, 0, &projet_dico);
        ii schema{}, projet_modele{};
        bd_base* modele = nullptr;
        if (schema_courant_get(&schema)) {
            modele = data_base_courante(ctx());
            projet_modele = projet_de_schema(modele, &schema);
            b->portee_occ = schema;
        }
        // Towards the dictionary the model is the source; otherwise the dictionary is. A base that
        // is not open leaves its side empty, and etat_maj then keeps OK disabled.
        if (b->sens != SENS_VERS_DICO) {
            if (dico) b->base_source = dico, b->racine_source = projet_dico;
            if (modele) b->base_cible = modele, b->racine_cible = projet_modele;
        } else {
            if (modele) b->base_source = modele, b->racine_source = projet_modele;
            if (dico) b->base_cible = dico, b->racine_cible = projet_dico;
        }
        dlg_set_libelle(dlg, I_SOURCE, cote_titre(b->base_source, &b->racine_source, &b->portee_occ).c_str());
        dlg_set_libelle(dlg, I_CIBLE, cote_titre(b->base_cible, &b->racine_cible, &b->portee_occ).c_str());
        // An update towards a model has no choice of scope: the items are hidden and the scope
        // stays 0, which portee_maj and ok_traiter respect.
        b->portee_cachee = b->mode == MODE_MAJ && b->sens == SENS_VERS_MODELE;
        if (b->portee_cachee) {
            dlg_montrer_item(dlg, I_PORTEE, 0);
            dlg_montrer_item(dlg, I_LIB_PORTEE, 0);
            b->portee = 0;
        } else {
            b->selection_dispo = selection_verifier(&d->etat);
            portee_maj(b);
        }
        etat_maj(b);
        return 1;
    }
    case EV_ITEM:
        switch (e->w[1]) {
        case I_CHOISIR_SOURCE: cote_choisir(b, true); break;
        case I_CHOISIR_CIBLE: cote_choisir(b, false); break;
        case I_PORTEE: b->portee = uint8_t(std::max(0, dlg_combo_get_sel(dlg, I_PORTEE))); break;
        case I_CONTENU:
            // contenu_dlg reads the direction and the target base from the record, so both are put
            // there before the call, without waiting for OK.
            b->sens = synchro_sens_calculer(b->base_source, b->base_cible);
            b->d->execution.sens = b->sens;
            b->d->base_cible = b->base_cible;
            contenu_dlg(b->d, b->mode, dlg);
            break;
        case I_RAPPORT: rapport_options_dlg(b->d, b->mode, dlg); break;
        case I_VERIFICATIONS: items_communs_verif_dlg(dlg); break;
        case I_OK:
            // The dialog closes when every check has passed; otherwise the user can correct the
            // choices and try again.
            if (ok_traiter(b)) dlg_terminer(dlg);
            break;
        case I_ANNULER: dlg_terminer(dlg); break;
        default: break;
        }
        return 1;
    case EV_FERMER: dlg_terminer(dlg); return 1;
    default: return 0;
    }
}

/* ---- the Concepts dialog (23105) ---- */

enum : int32_t {
    C_MODIFIER = 4, C_VQ_DICOS = 5, C_NON_VQ = 6, C_FUSION = 7, C_REMPLACER = 8, C_COMMENTAIRES = 9, C_LISTE = 14,
    C_AJOUT = 15, C_MODIF = 16, C_SUPPR = 17, C_VQ_AUTRES = 18, C_VQ_COURANT = 19,
};

// A working copy of one row's three operations. The row itself is written after OK, so Cancel
// needs no undoing.
struct contenu_ligne {
    synchro_ligne* ligne;
    int32_t modif, ajout, suppr;
    uint8_t ordre;
};

// item_vq is the one of the three C_VQ_ boxes that fits the direction, or 0 when none applies.
struct contenu_bloc {
    synchro_options* options;
    std::vector<contenu_ligne> lignes;
    uint8_t sens;
    int32_t vq, non_vq;
    uint8_t remplacer;
    int32_t item_vq;
    int32_t commentaires;
    dico_synchro_rec* d;
    uint8_t mode;
    int ok;
};

/* Modify is offered while the check boxes differ from some selected line. */
void contenu_modifier_etat(fenetre dlg, contenu_bloc* c)
{
    // One selected line that differs in one of the three operations is enough. With no line
    // selected the button is disabled.
    bool differe = false;
    for (int32_t r = liste_get_suivant(dlg, C_LISTE, -1); r >= 0; r = liste_get_suivant(dlg, C_LISTE, r)) {
        const contenu_ligne& l = c->lignes[size_t(r)];
        differe = differe || l.ajout != dlg_get_porte(dlg, C_AJOUT) || l.modif != dlg_get_porte(dlg, C_MODIF) ||
                  l.suppr != dlg_get_porte(dlg, C_SUPPR);
    }
    dlg_enable_item(dlg, C_MODIFIER, differe);
}

/* The check boxes take the selected lines' common values. */
void contenu_boutons(fenetre dlg, contenu_bloc* c)
{
    // valeurs keeps the previous line's value and melange notes a change from one line to the
    // next. Lines with add 1, 1, 0 mark add as mixed, while modify 1, 1, 1 gives its box the value
    // 1.
    int32_t valeurs[3] = {-1, -1, -1};
    bool melange[3] = {false, false, false};
    bool une = false;
    for (int32_t r = liste_get_suivant(dlg, C_LISTE, -1); r >= 0; r = liste_get_suivant(dlg, C_LISTE, r)) {
        const contenu_ligne& l = c->lignes[size_t(r)];
        const int32_t v[3] = {l.ajout, l.modif, l.suppr};
        for (int k = 0; k < 3; ++k) {
            if (une && valeurs[k] != v[k]) melange[k] = true;
            valeurs[k] = v[k];
        }
        une = true;
    }
    const int32_t items[3] = {C_AJOUT, C_MODIF, C_SUPPR};
    for (int k = 0; k < 3; ++k) {
        // The box of a mixed operation keeps its previous state, so it may not show what the
        // selected lines hold.
        if (une && !melange[k]) dlg_set_porte(dlg, items[k], valeurs[k]);
        dlg_enable_item(dlg, items[k], une);
    }
    contenu_modifier_etat(dlg, c);
}

// Writes all three boxes into each selected line, including an operation on which the lines
// differed; the list is then redrawn from the copies.
void contenu_appliquer(fenetre dlg, contenu_bloc* c)
{
    for (int32_t r = liste_get_suivant(dlg, C_LISTE, -1); r >= 0; r = liste_get_suivant(dlg, C_LISTE, r)) {
        contenu_ligne& l = c->lignes[size_t(r)];
        l.ajout = dlg_get_porte(dlg, C_AJOUT);
        l.modif = dlg_get_porte(dlg, C_MODIF);
        l.suppr = dlg_get_porte(dlg, C_SUPPR);
    }
    liste_invalide(dlg, C_LISTE, -1);
}

int contenu_proc(fenetre dlg, fen_evt* e)
{
    auto* c = reinterpret_cast<contenu_bloc*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER:
        fen_set_titre(dlg, liste(LISTE_CONTENU, c->mode == MODE_MAJ ? 1 : 0).c_str());
        liste_set(dlg, C_LISTE, int32_t(c->lignes.size()));
        // The three boxes are alternatives and at most one is shown; with item_vq at 0 all are
        // hidden.
        for (int32_t i : {C_VQ_DICOS, C_VQ_AUTRES, C_VQ_COURANT}) dlg_montrer_item(dlg, i, i == c->item_vq);
        dlg_set_porte(dlg, c->item_vq, c->vq);
        dlg_set_porte(dlg, C_NON_VQ, c->non_vq);
        dlg_set_choix(dlg, C_FUSION, C_REMPLACER, c->remplacer ? C_REMPLACER : C_FUSION);
        dlg_enable_item(dlg, C_FUSION, c->non_vq);
        dlg_enable_item(dlg, C_REMPLACER, c->non_vq);
        dlg_set_porte(dlg, C_COMMENTAIRES, c->commentaires);
        contenu_boutons(dlg, c);
        return 1;
    case EV_LISTE_COLONNES:
        liste_add_column_standard2(dlg, C_LISTE, "", 160);
        // The column titles 2 to 4 must stay in the order in which EV_LISTE_TEXTES adds its
        // values: add, modify, delete.
        for (uint32_t k = 2; k <= 4; ++k)
            liste_add_column(dlg, C_LISTE, 0, 60, LISTE_COL_COCHE, liste(LISTE_CONTENU, k).c_str());
        return 1;
    case EV_LISTE_TEXTES: {
        // A negative row becomes a very large number in this conversion, so the single test below
        // covers both ends.
        const size_t r = size_t(e->w[2]);
        if (r >= c->lignes.size()) return 1;
        const contenu_ligne& l = c->lignes[r];
        liste_add_text_str(dlg, C_LISTE, ligne_nom_get(l.ligne).c_str());
        liste_add_text_bool(dlg, C_LISTE, l.ajout);
        liste_add_text_bool(dlg, C_LISTE, l.modif);
        liste_add_text_bool(dlg, C_LISTE, l.suppr);
        return 1;
    }
    case EV_LISTE_SELECTION: contenu_boutons(dlg, c); return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case C_AJOUT:
        case C_MODIF:
        case C_SUPPR: contenu_modifier_etat(dlg, c); break;
        case C_MODIFIER:
            contenu_appliquer(dlg, c);
            contenu_boutons(dlg, c);
            break;
        case C_NON_VQ:
            // Merge and replace have a meaning while this box is checked, so they follow its
            // state.
            dlg_enable_item(dlg, C_FUSION, dlg_get_porte(dlg, C_NON_VQ));
            dlg_enable_item(dlg, C_REMPLACER, dlg_get_porte(dlg, C_NON_VQ));
            break;
        case I_OK:
            // OK also applies the boxes to the selected lines, without a press on C_MODIFIER. The
            // test spares the redraw when nothing is selected.
            if (liste_get_nb_select(dlg, C_LISTE)) contenu_appliquer(dlg, c);
            c->vq = dlg_get_porte(dlg, c->item_vq);
            c->non_vq = dlg_get_porte(dlg, C_NON_VQ);
            c->remplacer = dlg_get_porte(dlg, C_REMPLACER) ? 1 : 0;
            c->commentaires = dlg_get_porte(dlg, C_COMMENTAIRES);
            c->ok = 1;
            dlg_terminer(dlg);
            break;
        case I_ANNULER: dlg_terminer(dlg); break;
        default: break;
        }
        return 1;
    case EV_FERMER: dlg_terminer(dlg); return 1;
    default: return 0;
    }
}

/* ---- the Reference Dictionary dialog (23106) ---- */

enum : int32_t { R_SOURCE = 3, R_CIBLE = 4 };

// choix starts at 2 and changes on OK alone, so cancelling and closing both return 2 to the
// caller.
struct reference_bloc {
    bd_base* source;
    bd_base* cible;
    int choix;
};

int reference_proc(fenetre dlg, fen_evt* e)
{
    auto* r = reinterpret_cast<reference_bloc*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER: {
        std::string s, c;
        dico_base_libelle(&s, r->source, nullptr);
        dico_base_libelle(&c, r->cible, nullptr);
        dlg_set_libelle(dlg, R_SOURCE, s.c_str());
        dlg_set_libelle(dlg, R_CIBLE, c.c_str());
        dlg_set_choix(dlg, R_SOURCE, R_CIBLE, R_SOURCE);
        return 1;
    }
    case EV_ITEM:
        if (e->w[1] == I_OK) {
            r->choix = dlg_get_porte(dlg, R_CIBLE) ? 1 : 0;
            dlg_terminer(dlg);
        } else if (e->w[1] == I_ANNULER) {
            dlg_terminer(dlg);
        }
        return 1;
    case EV_FERMER: dlg_terminer(dlg); return 1;
    default: return 0;
    }
}

}  // namespace

// The direction depends on the nature of the two bases and not on which project is chosen. Two
// bases that are both not dictionaries have no direction.
uint8_t synchro_sens_calculer(bd_base* source, bd_base* cible)
{
    const bool ds = dico_base_genre(source) == DICO_GENRE_DICTIONNAIRE;
    const bool dc = dico_base_genre(cible) == DICO_GENRE_DICTIONNAIRE;
    if (!ds && dc) return SENS_VERS_DICO;
    if (ds && !dc) return SENS_VERS_MODELE;
    if (ds && dc) return SENS_DICO_DICO;
    return SENS_INVALIDE;
}

// Fills the working copies from the rows, runs the dialog, then writes back. Returns 0 with
// nothing changed when the user gives up. The changes go to the options themselves and so outlast
// a single run.
int contenu_dlg(dico_synchro_rec* d, uint8_t mode, fenetre parent)
{
    synchro_options* o = d->options;
    // The direction serves as an index into the rows' settings, so a value above 2, such as an
    // invalid direction, is brought down to 2.
    const uint8_t s = d->execution.sens > 2 ? 2 : d->execution.sens;
    contenu_bloc c{o, {}, s, 0, 0, 0, 0, d->execution.commentaires, d, mode, 0};
    for (uint32_t i = 0; i < o->nb_lignes; ++i) {
        synchro_ligne& l = o->lignes[i];
        // A row without a display position, or not listed for this direction, is not shown and
        // keeps its settings.
        if (l.ordre_affichage && l.volets[s].liste)
            c.lignes.push_back({&l, l.volets[s].modif, l.volets[s].ajout, l.volets[s].suppr, l.ordre_affichage});
    }
    // A stable sort keeps rows of equal display position in the order of the options.
    std::stable_sort(c.lignes.begin(), c.lignes.end(),
                     [](const contenu_ligne& a, const contenu_ligne& b) { return a.ordre < b.ordre; });
    synchro_ligne* vq = ensemble_vq_get(o, s);
    synchro_ligne* non_vq = ensemble_non_vq_get(o);
    c.item_vq = s == SENS_DICO_DICO ? C_VQ_DICOS : s == SENS_VERS_MODELE ? C_VQ_AUTRES : C_VQ_COURANT;
    // With a shared model as target the box is not offered, and the 0 also keeps the write-back
    // below from touching that row.
    if (s == SENS_VERS_MODELE && d->base_cible && d->base_cible->partage != 0) c.item_vq = 0;
    c.vq = vq && (vq->volets[s].ajout || vq->volets[s].modif);
    c.non_vq = non_vq && (non_vq->volets[s].ajout || non_vq->volets[s].modif);
    c.remplacer = non_vq ? non_vq->volets[s].chercher_suppr : 0;
    contenu_bloc* adresse = &c;
    fenetre dlg = 0;
    // The dialog receives the address of c, which is on this stack; it has to be modal so that c
    // outlives the window.
    dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_CONTENU, DLG_MODAL, &contenu_proc, sizeof adresse, &adresse);
    if (!c.ok) return 0;
    for (const contenu_ligne& l : c.lignes) {
        l.ligne->volets[s].ajout = l.ajout;
        l.ligne->volets[s].modif = l.modif;
        l.ligne->volets[s].suppr = l.suppr;
    }
    // Including the comments changes which attributes are taken, so the filter is updated and the
    // rows are marked for rebuilding, but just when the answer has changed.
    if (c.commentaires != d->execution.commentaires) {
        d->execution.commentaires = c.commentaires;
        attr_filtre_notice(d->filtre, c.commentaires);
        o->reconstruire = 1;
    }
    // One check box drives both adding and modifying; towards a model it drives deletion as well.
    // This comes after the loop, so it prevails if the row was also in the list.
    if (vq && c.item_vq) {
        vq->volets[s].ajout = vq->volets[s].modif = c.vq;
        if (s == SENS_VERS_MODELE) vq->volets[s].suppr = c.vq;
    }
    if (non_vq) {
        non_vq->volets[s].ajout = non_vq->volets[s].modif = c.non_vq;
        non_vq->volets[s].suppr = 0;
        // Replacing differs from merging in that target occurrences missing from the source are
        // searched for deletion. The row of sub-number 4 must follow the same choice, while the
        // deletion of the sets themselves stays off.
        non_vq->volets[s].chercher_suppr = c.remplacer;
        if (synchro_ligne* l4 = ligne_sous_numero(o, 4)) l4->volets[s].chercher_suppr = c.remplacer;
    }
    return 1;
}

int dico_reference_dlg(bd_base* source, bd_base* cible)
{
    reference_bloc r{source, cible, 2};
    reference_bloc* adresse = &r;
    fenetre dlg = 0;
    dlg_creer2(ctx(), &dlg, 0, nullptr, DLG_REFERENCE, DLG_MODAL, &reference_proc, sizeof adresse, &adresse);
    return r.choix;
}

// Runs one command from the dialog to the end of the run. A null record means the shared one,
// initialised here first. The rows' settings and the selection are then cleaned up on success, and
// on a run that fails with erreur_qor.
void dico_synchro_dlg(dico_synchro_rec* d, uint8_t mode, uint8_t sens)
{
    if (!d) {
        dico_synchro_init();
        d = dico_synchro_get();
    }
    if (fen_get_nb_possible(ctx()) == 0) {
        message_montrer(liste(LISTE_MESSAGES, MSG_FENETRES));
        return;
    }
    synchro_dlg b;
    b.d = d;
    b.mode = mode;
    b.sens = sens;
    b.portee = d->etat.portee;
    d->execution.sens = sens;
    synchro_dlg* adresse = &b;
    try {
        erreur_cadre cadre(ctx());
        fenetre dlg = 0;
        dlg_creer2(ctx(), &dlg, 0, nullptr, DLG_SYNCHRO, DLG_MODAL, &synchro_proc, sizeof adresse, &adresse);
        if (b.ok) {
            // The schema retained by the dialog goes both to the options and to the record before
            // the run starts.
            d->options->portee = b.portee_occ;
            d->portee = b.portee_occ;
            try {
                dico_synchro_executer(d, mode);
            } catch (...) {
                // Whatever the exception, the settings changed for this run are put back before it
                // travels on to the outer handler.
                volets_remettre(&b);
                throw;
            }
            volets_remettre(&b);
        }
        // The selection serves one opening of the dialog, used or cancelled. Its base is cleared
        // with it, so that portee_maj does not offer a selection that is gone.
        delete d->etat.selection;
        d->etat.selection = nullptr;
        d->etat.base_selection = nullptr;
    } catch (const erreur_qor& e) {
        delete d->etat.selection;
        d->etat.selection = nullptr;
        d->etat.base_selection = nullptr;
        // An error that synchro_erreur_afficher does not handle is passed on to the caller, after
        // the selection has been released.
        if (!synchro_erreur_afficher(e.code, mode)) throw;
    }
}

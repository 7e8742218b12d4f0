/*
** modeller/workmodes/synon/sdf_import.cpp  --  Synon > Import Specifications: dialogs and the run
**
** The import never writes into the target schema directly: it builds a new
** model from the file (the temporary schema), completes it, and then keeps
** it as the result (target "None") or hands it to the integration engine
** against the chosen target and closes it.  So a file the user did not
** expect never half-changes a schema: what reaches the target went through
** the integration's own decisions and report.
**
** Interface (synon.h):           sdf_import_dlg, sdf_importer
** Interface (sdf_import_int.h):  sdf_import_params_dlg, sdf_remplacement_dlg
** Calls:  modeller/shell (File > New, errors), modeller/diagram (current schema, arrangement),
**         modeller/modelfile (the schema chooser),
**         repository/api, platform/base (dialogs, files, streams, progress)
*/
#include "modeller/workmodes/synon/sdf_import_int.h"
#include "modeller/workmodes/synon/sdf_lecteur.h"

#include "modeller/diagram/arrangement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/schema_op.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/modele_nouveau.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace syn;

namespace {

// Each radio group is read and set as a first-last range (I_AUCUNE to I_CIBLE), so those two
// numbers must stay consecutive. The I_ items belong to the import dialog and the RC_ items to the
// replacement dialog, which is why 1 and 2 occur in both.
enum : int32_t {
    I_AUCUNE = 5, I_CIBLE = 6, I_TITRE = 7, I_CHOISIR = 9, I_GRAPHIQUES = 10, I_IMPORTER = 1, I_ANNULER = 2,
    RC_CHAMP = 3, RC_OK = 1, RC_ANNULER = 2,
};
// Positions in the string list SDF_LISTE_IMPORT_PROGRES. They must follow the order of that list,
// or a phase runs under another phase's text.
enum : uint32_t { P_TITRE = 0, P_IMPORT = 1, P_TEMPORAIRE = 2, P_NOUVEAU = 3, P_INTEGRATION = 4 };

/* ---- dialog 21920 ---- */

struct import_dlg {
    // The caller's structure, not a copy: the dialog writes its answers straight into it,
    // including while it is still open.
    sdf_import_params* p;
    bd_base* base_courante;
    ii courant;                 /* the schema "..." proposes */
};

// Recomputes what is enabled from the radio buttons, the check box and the target held in d->p. It
// keeps no state of its own, so it must be called again after any change to one of those three.
void import_etats(fenetre dlg, import_dlg* d)
{
    const bool aucune = dlg_get_choix(dlg, I_AUCUNE, I_CIBLE) == I_AUCUNE;
    if (aucune) {
        dlg_set_libelle(dlg, I_TITRE, "");
        dlg_enable_item(dlg, I_IMPORTER, 1);
        dlg_enable_item(dlg, I_GRAPHIQUES, 1);
        dlg_enable_item(dlg, I_CHOISIR, 0);
    } else {
        // With a target the temporary model is closed at the end, so there is no diagram to
        // arrange. The box is unchecked as well as disabled, and going back to None enables it
        // without checking it again.
        dlg_set_porte(dlg, I_GRAPHIQUES, 0);
        dlg_enable_item(dlg, I_GRAPHIQUES, 0);
        dlg_enable_item(dlg, I_CHOISIR, 1);
        // Import stays disabled until a target schema has really been chosen. Choosing None
        // forgets the target, so coming back to the target button needs a new choice.
        dlg_enable_item(dlg, I_IMPORTER, d->p->base_cible && !ii_est_nul(&d->p->schema_cible));
    }
    // The arrangement buttons need both None and the checked box. The loop walks SDF_ARRANGE_AUCUN
    // to SDF_ARRANGE_TUILE, so the item numbers between them must belong to that group alone.
    const int arranger = aucune && dlg_get_porte(dlg, I_GRAPHIQUES);
    for (int32_t i = SDF_ARRANGE_AUCUN; i <= SDF_ARRANGE_TUILE; ++i) dlg_enable_item(dlg, i, arranger);
}

int import_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* d = reinterpret_cast<import_dlg*>(fen_get_data(dlg, 0));
    if (!d) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        // The starting values go into the controls first, because import_etats reads them back
        // from the dialog to decide what is enabled.
        dlg_set_choix(dlg, I_AUCUNE, I_CIBLE, I_AUCUNE);
        dlg_set_porte(dlg, I_GRAPHIQUES, 1);
        dlg_set_choix(dlg, SDF_ARRANGE_AUCUN, SDF_ARRANGE_TUILE, SDF_ARRANGE_TUILE);
        import_etats(dlg, d);
        return 1;
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item == I_AUCUNE || item == I_CIBLE) {
            if (item == I_AUCUNE) {
                d->p->base_cible = nullptr;
                d->p->schema_cible = ii{II_NUL, bd_type_ii(), 0, 0};
            }
            import_etats(dlg, d);
            return 0;
        }
        if (item == I_GRAPHIQUES) {
            import_etats(dlg, d);
            return 0;
        }
        if (item == I_CHOISIR) {
            /* The chooser starts on the schema chosen before, else on the current one. */
            const bool deja = d->p->base_cible && !ii_est_nul(&d->p->schema_cible);
            const ii depart = deja ? d->p->schema_cible : d->courant;
            bd_base* base = nullptr;
            ii choisi{II_NUL, bd_type_ii(), 0, 0};
            // The answer goes to local variables, so leaving the chooser without a choice keeps
            // the target and the title chosen earlier.
            schema_choisir_dlg(dlg, &base, &choisi, nullptr, ii_est_nul(&depart) ? nullptr : &depart, &schemas_filtre, 0,
                               nullptr);
            if (base && !ii_est_nul(&choisi)) {
                d->p->base_cible = base;
                d->p->schema_cible = choisi;
                char titre[512] = "";
                schema_titre_get(titre, sizeof titre, base, &choisi);
                dlg_set_libelle(dlg, I_TITRE, titre);
            }
            import_etats(dlg, d);
            return 1;
        }
        if (item == I_IMPORTER || item == I_ANNULER) {
            // Import and Cancel take the same path and both fill the parameters. The caller must
            // therefore test annule before it uses any other field.
            d->p->annule = item == I_ANNULER;
            d->p->graphiques = dlg_get_porte(dlg, I_GRAPHIQUES);
            d->p->arrangement = dlg_get_choix(dlg, SDF_ARRANGE_AUCUN, SDF_ARRANGE_TUILE);
            // The radio button has the last word: under None no target leaves the dialog, since
            // sdf_importer decides between keeping and integrating from these two fields alone.
            if (dlg_get_choix(dlg, I_AUCUNE, I_CIBLE) == I_AUCUNE) {
                d->p->base_cible = nullptr;
                d->p->schema_cible = ii{II_NUL, bd_type_ii(), 0, 0};
            }
            dlg_terminer_code(dlg, 0);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

/* ---- dialog 21642 ---- */

struct remplacement_dlg {
    // propose is what the field shows on opening; choisi is the answer, empty or exactly one
    // character long.
    std::string propose, choisi;
    int ok = 0;
    bool vider = false;         /* the last character typed was refused */
};

// The field is held to one character in two steps: the character event judges what is typed and
// leaves its verdict in vider, then the item event for the field cuts the text down accordingly.
int remplacement_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* d = reinterpret_cast<remplacement_dlg*>(fen_get_data(dlg, 0));
    if (!d) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        dlg_set_libelle(dlg, RC_CHAMP, d->propose.c_str());
        return 1;
    case EV_CARACTERE_ITEM: {
        if (int32_t(e->w[1]) != RC_CHAMP) return 0;
        const uint32_t c = uint32_t(e->w[2]);
        // A blank or anything outside ASCII is refused. For example '_' (95) is kept, while a
        // character with code 233 sets vider and empties the field.
        d->vider = c == ' ' || c >= 128;
        if (d->vider) dlg_set_libelle(dlg, RC_CHAMP, "");
        return d->vider ? 1 : 0;
    }
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item == RC_CHAMP) {
            /* One character only: the first one typed. */
            const std::string t = d->vider ? std::string() : dlg_libelle(dlg, RC_CHAMP).substr(0, 1);
            dlg_set_libelle(dlg, RC_CHAMP, t.c_str());
            return 1;
        }
        if (item != RC_OK && item != RC_ANNULER) return 0;
        d->ok = item == RC_OK;
        std::string t = dlg_libelle(dlg, RC_CHAMP);
        // Checked again on closing, because the proposed character was put in the field without
        // passing through the character event. The cast matters where char is signed: byte 233
        // would read as -23 and slip under the 128 limit.
        if (!t.empty() && (t[0] == ' ' || static_cast<unsigned char>(t[0]) >= 128)) t.clear();
        d->choisi = t.substr(0, 1);
        dlg_terminer_code(dlg, 0);
        return 1;
    }
    default:
        return 0;
    }
}

/* ---- the run ---- */

std::string fichier_lire(hmem ref)
{
    fichier* f = fic_ouvrir(ctx(), ref, FIC_LIRE);
    std::string donnees;
    try {
        const int64_t taille = fic_get_taille(ctx(), f);
        // A size of zero or less gives an empty string, and the read is then skipped altogether.
        donnees.resize(size_t(taille > 0 ? taille : 0));
        if (!donnees.empty()) fic_lire(ctx(), f, donnees.data(), donnees.size());
    } catch (...) {
        // The file is closed here before the error goes on; sdf_demander then drops its reference
        // to the file in its own handler.
        fic_abandonner(ctx(), f);
        throw;
    }
    fic_abandonner(ctx(), f);
    return donnees;
}

/* The SDF file's contents; false when the user cancelled. */
bool sdf_demander(fenetre parent, std::string* donnees)
{
    fic_attr* genres = file_allouer_fic_attr(ctx());
    file_append_fic_attr(ctx(), genres, liste(SYN_LISTE_FILTRE, 0).c_str(), liste(SYN_LISTE_FILTRE, 1).c_str(),
                         liste(SYN_LISTE_FILTRE, 2).c_str(), liste(SYN_LISTE_FILTRE, 3).c_str());
    hmem ref = 0;
    const int choisi = fic_dlg_ouvrir2(ctx(), reinterpret_cast<void*>(parent), &ref, nullptr, genres, nullptr);
    // The filter list is released before the answer is looked at, so choosing and cancelling both
    // free it.
    file_liberer_fic_attr(ctx(), genres);
    if (!choisi) return false;
    try {
        *donnees = fichier_lire(ref);
    } catch (...) {
        mm_decr_refc(ctx(), ref);
        throw;
    }
    mm_decr_refc(ctx(), ref);
    return true;
}

/* The replacement character the target's component set proposes. */
std::string remplacement_propose(bd_base* base, const ii* schema)
{
    // An empty string means there is nothing to propose: no target, or a target schema without a
    // component set. The replacement dialog then opens with an empty field.
    if (!base || !schema || ii_est_nul(schema)) return {};
    ii projet{}, represent{};
    lien(base, *schema, A("repres_velq", "le_projet"), &projet);
    if (!lien(base, *schema, A("repres_velq", "le_represent"), &represent)) return {};
    synon_caracteristiques car{};
    synon_caracteristiques_trouver(base, &car, &projet);
    return synon_valeur_lire(base, &car.represent, &represent).substr(0, 1);
}

// Stores the character the user chose as a characteristic of the new schema's component set. It
// reads x->car, x->schema and x->projet, so it can only run after sdf_import_preparer. Nothing is
// written when the user left the field empty, when the characteristic is not there or when the
// schema has no component set.
void remplacement_poser(sdf_import_ctx* x)
{
    ii represent{};
    if (x->remplacement.empty() || ii_est_nul(&x->car.represent) ||
        !lien(x->base, x->schema, A("repres_velq", "le_represent"), &represent))
        return;
    bd_valeur v{};
    valeur_chaine_set(&v, x->remplacement.c_str());
    // The value takes the type declared for the attribute it is stored in, set after the text so
    // that it replaces whatever type valeur_chaine_set left.
    v.type = A("val_car_cplt", "valeur")->pmtype;
    occ_index_creer_maj(x->base, &v, &x->car.represent, &represent, &x->projet);
}

/* Display options that would draw every column of the new tables while they are made. */
void affichage_couper(fen_repres* f, bool symboles)
{
    for (const char* a : {"s_colonne_montre", "s_ident_montre", "s_cdirp_montre", "s_cdirc_montre", "s_coln_copie_montre"})
        entier_poser(f->base, f->diagramme, A("diagramme", a), 0);
    if (!symboles) entier_poser(f->base, f->diagramme, A("diagramme", "s_ajouter_rg"), 0);
}

uint32_t nb_de(bd_base* base, const ii& occ, const meta_attr* a)
{
    uint32_t n = 0;
    bdut_nb_voisins(base, &occ, a, &n);
    return n;
}

// Starts a stage of the progress window: new text, then a gauge of total steps. The total should
// match the number of advances the stage will make.
void phase(uint32_t i, uint32_t total)
{
    progress_cmd(ctx(), PROGRESS_TEXTE, liste(SDF_LISTE_IMPORT_PROGRES, i).c_str());
    progress_cmd(ctx(), PROGRESS_JAUGE, int32_t(total), 1);
}

/* The record of the new schema's diagram, the diagram made when File > New
** showed none (a run without a display); held, or null. */
fen_repres* diagramme_assurer(bd_base* base, const ii& schema)
{
    // Returns on the first pass: any existing diagram will do, and the code below is reached only
    // when the schema has none.
    for (const ii& d : membres(base, schema, A("repres_velq", "les_diagramme"))) return fen_repres_get(&d);
    ii d{};
    try {
        erreur_cadre cadre(ctx());
        // Creation, link and flag share one transaction, so a failure halfway leaves no diagram
        // without its schema. A cancel is rolled back without a message; other errors are shown.
        bd_log_debut_nommer(base, nullptr);
        bdut_add(base, &d, C("diagramme"));
        lier(base, d, A("diagramme", "le_repres_velq"), &schema);
        entier_poser(base, d, A("diagramme", "est_montre"), 1);
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        bd_log_rollback(base);
        if (e.code != ERR_ANNULE) process_db_error(e.code, nullptr);
        return nullptr;
    }
    return fen_repres_get(&d);
}

/* A file error, a cancel or memory: the command ends without more to show. */
bool fin_silencieuse(int32_t code)
{
    return code == ERR_ANNULE || code == 1027 || (code >= 1280 && code <= 1535);
}

}  // namespace

void sdf_import_params_dlg(fenetre parent, sdf_import_params* p)
{
    import_dlg d{p, nullptr, ii{II_NUL, bd_type_ii(), 0, 0}};
    // The current schema only gives the chooser its starting point; it is not taken as the target.
    if (schema_courant_get(&d.courant)) d.base_courante = data_base_courante(ctx());
    // Cancelled is the starting state, so a dialog that ends by any way other than the Import
    // button counts as a cancel.
    p->annule = 1;
    p->base_cible = nullptr;
    p->schema_cible = ii{II_NUL, bd_type_ii(), 0, 0};
    // The dialog is handed the pointer itself as its data, hence sizeof adresse and the address of
    // adresse. It points at a local variable, which holds only because the dialog is modal and
    // ends before this function returns.
    import_dlg* adresse = &d;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, parent, nullptr, SDF_DLG_IMPORT, DLG_MODAL, &import_dlg_proc, sizeof adresse, &adresse) != 0)
        p->annule = 1;
}

int sdf_remplacement_dlg(fenetre parent, const std::string& propose, std::string* sortie)
{
    remplacement_dlg d;
    d.propose = propose.substr(0, 1);
    remplacement_dlg* adresse = &d;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, parent, nullptr, SDF_DLG_REMPLACEMENT, DLG_MODAL, &remplacement_dlg_proc, sizeof adresse,
                   &adresse) != 0)
        return 0;
    // On Cancel sortie is left as it was. OK with an empty field is a valid answer: it returns 1
    // with an empty string, and no replacement character is stored.
    if (d.ok) *sortie = d.choisi;
    return d.ok;
}

// Runs one import from the file question to the closing message. The user's three answers (data
// file, message file, replacement character) are collected before any model is made, so backing
// out there leaves no model behind. The result is the new schema only when there is no target and
// the run succeeded; it is null after a cancel, after a failure and also after an import into a
// target.
ii sdf_importer(fen_repres* f, bd_base* base_cible, const ii* schema_cible, int graphiques)
{
    ii resultat{II_NUL, bd_type_ii(), 0, 0};
    const bool cible = base_cible && schema_cible && !ii_est_nul(schema_cible);
    const fenetre parent = f ? f->fenetre : 0;
    std::string donnees;
    if (!sdf_demander(parent, &donnees)) return resultat;
    es_flux messages{};
    if (es_ouvrir2(ctx(), nullptr, &messages, ES_FICHIER, ES_F_DEMANDER, liste(SYN_LISTE_FICHIERS, 5).c_str(),
                   liste(SYN_LISTE_FICHIERS, 4).c_str()) != 0)
        return resultat;
    std::string remplacement;
    if (!sdf_remplacement_dlg(parent, cible ? remplacement_propose(base_cible, schema_cible) : std::string(),
                              &remplacement)) {
        /* Nothing was imported: an older message file of that name stays. */
        es_abandonner(ctx(), &messages);
        return resultat;
    }

    /* The temporary model: File > New, then the schema of the window it opened. */
    bd_base* base_avant = data_base_courante(ctx());
    // The number of projects is noted because modele_nouveau hands nothing back here; comparing
    // counts afterwards is how the new project is recognised.
    const uint32_t nb_avant = base_avant ? bd_get_nb_projet(base_avant) : 0;
    modele_nouveau(nullptr, 1);
    ii schema{II_NUL, bd_type_ii(), 0, 0};
    bd_base* base_nouvelle = data_base_courante(ctx());
    const uint32_t nb = base_nouvelle ? bd_get_nb_projet(base_nouvelle) : 0;
    // In the same base the count must have grown: with 2 projects before and 3 after, 3 > 2 holds
    // and index 2 is taken. In another base one project is enough, since the count before does not
    // apply to it. If neither holds, schema stays null and the run stops instead of importing into
    // an existing model.
    if (nb > (base_nouvelle == base_avant ? nb_avant : 0)) {
        ii projet{};
        bd_get_ii_projet(base_nouvelle, nb - 1, &projet);
        for (const ii& r : membres(base_nouvelle, projet, A("projet", "les_repres_velq"))) {
            schema = r;
            break;
        }
    }
    if (ii_est_nul(&schema)) {
        es_fermer2(ctx(), &messages);
        return resultat;
    }
    fen_repres* tf = diagramme_assurer(base_nouvelle, schema);
    if (!tf) {
        es_fermer2(ctx(), &messages);
        return resultat;
    }
    bd_base* base = tf->base;
    data_base_switch(base);

    // Two ways to go wrong: quitter cleans up and leaves without a closing message, while echec
    // goes on to the end of the function and reports the failure there.
    bool echec = false, quitter = false;
    int32_t code_final = 0;
    sdf_import_ctx* x = nullptr;
    progress_cmd(ctx(), PROGRESS_OUVRIR, 1, 1);
    progress_cmd(ctx(), PROGRESS_TEXTE, liste(SDF_LISTE_IMPORT_PROGRES, P_TITRE).c_str());
    try {
        erreur_cadre cadre(ctx());
        // Reading and completing form a single transaction, so an error anywhere in them takes
        // back the whole import, not just the last record.
        bd_log_debut_nommer(base, liste(SDF_LISTE_IMPORT_PROGRES, P_TITRE).c_str());
        if (!ii_est_nul(&tf->diagramme) && !synon_env_preparer(tf)) raise_erreur_avec_msg(ctx(), 1284);
        x = sdf_import_preparer(base, tf->repres, remplacement);
        remplacement_poser(x);
        affichage_couper(tf, !cible && graphiques);
        // One gauge step for each 256 bytes, plus one for the remainder: 1000 bytes give 3 + 1 = 4
        // steps, and an empty file still has 1.
        phase(P_IMPORT, uint32_t(donnees.size() / 256 + 1));
        sdf_rappels r;
        r.action = [x](int32_t code, const std::string& t) { sdf_action(x, code, t); };
        // Cancel is noticed here, between advances. Raising ERR_ANNULE leaves sdf_lire through the
        // handler below, which rolls back and sets quitter.
        r.progression = [] {
            progress_cmd(ctx(), PROGRESS_AVANCER, 1);
            if (progress_cmd(ctx(), PROGRESS_ANNULE)) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
        };
        sdf_lire(ctx(), donnees.data(), donnees.size(), r);
        // The total can only be counted now, since the reading created these occurrences. A
        // direction weighs three steps: 10 common items, 40 columns and 6 directions give 10 + 40
        // + 18 = 68.
        phase(cible ? P_TEMPORAIRE : P_NOUVEAU,
              nb_de(base, x->projet, A("projet", "les_item_commun")) + nb_de(base, x->schema, A("repres_velq", "les_colonne")) +
                  3 * nb_de(base, x->schema, A("repres_velq", "les_direction")));
        sdf_completer(x);
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        bd_log_rollback(base);
        if (fin_silencieuse(e.code)) {
            quitter = true;
            // Code 1027 is kept and raised again once everything has been closed; the other silent
            // codes end here.
            if (e.code == 1027) code_final = e.code;
        } else if (e.code == 1284) {
            echec = true;
        } else {
            process_db_error(e.code, e.code == 272 ? &messages : nullptr);
            echec = true;
        }
    }
    if (!quitter && !echec && x) {
        /* The foreign-key generation raises what stops it (a Cancel among
        ** them) after giving its transaction up: the run must still end here,
        ** or the import flag, the progress window, the message file and the
        ** temporary model would outlive it. */
        try {
            erreur_cadre cadre(ctx());
            echec = sdf_ventattr_resoudre(x, &messages) != 0;
        } catch (const erreur_qor& e) {
            if (fin_silencieuse(e.code)) {
                quitter = true;
                if (e.code == 1027) code_final = e.code;
            } else {
                process_db_error(e.code, nullptr);
                echec = true;
            }
        }
    }
    // The flags are copied out of x because sdf_import_liberer comes next and x must not be read
    // after it.
    bool erreurs = x && x->avec_erreurs;
    const bool aucun_fichier = x && x->aucun_fichier, note_lue = x && x->note_lue;
    sdf_import_liberer();
    if (quitter) {
        progress_cmd(ctx(), PROGRESS_ABANDON);
        es_abandonner(ctx(), &messages);
        modele_temporaire_fermer(tf);
        // Raised last, as nothing after it would run: the progress window, the message file and
        // the temporary model must already be gone.
        if (code_final) raise_erreur_avec_msg(ctx(), code_final);
        return resultat;
    }
    bool integre = false;
    if (cible && !echec) {
        progress_cmd(ctx(), PROGRESS_TEXTE, liste(SDF_LISTE_IMPORT_PROGRES, P_INTEGRATION).c_str());
        // The integration reads the temporary schema and writes to the target. It can also change
        // erreurs, which is later used to mark the target schema.
        integre = sdf_integrer(base, tf->repres, base_cible, *schema_cible, &messages, aucun_fichier, note_lue, &erreurs);
    }
    progress_cmd(ctx(), echec ? PROGRESS_ABANDON : PROGRESS_FERMER);
    try {
        erreur_cadre cadre(ctx());
        data_base_switch(base);
        bd_log_debut_nommer(base, nullptr);
        if (!cible || echec) sdf_directions_permanentes(base, tf->repres);
        if (!echec && !cible) sdf_schema_marquer(base, tf->repres, erreurs, false);
        bd_log_fin2(base, 0);
        if (cible && integre) {
            // The target is marked in a transaction of its own, after the temporary base has
            // committed its own. The switch comes before the transaction opens, so in the handler
            // below the current base is the one whose transaction must be rolled back.
            data_base_switch(base_cible);
            bd_log_debut_nommer(base_cible, nullptr);
            sdf_schema_marquer(base_cible, *schema_cible, erreurs, true);
            bd_log_fin2(base_cible, 0);
        }
    } catch (const erreur_qor& e) {
        if (bd_base* c = data_base_courante(ctx())) bd_log_rollback(c);
        if (e.code != ERR_ANNULE) process_db_error(e.code, nullptr);
        echec = true;
    }
    es_fermer2(ctx(), &messages);
    const std::string fin = liste(SYN_LISTE_FIN, echec ? 1 : 0);
    // The closing message is left out in one case: a target was given, the import itself worked,
    // but the integration did not take place. With no target, or after a failure, it is shown.
    if (!(cible && !echec && !integre)) dlg_alerte2(ctx(), "", fin.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
    // With a target the temporary model is closed whether or not the integration happened, and the
    // target's base becomes current again. tf must not be used after this.
    if (cible) {
        modele_temporaire_fermer(tf);
        if (base_cible) data_base_switch(base_cible);
        return resultat;
    }
    if (!echec) resultat = tf->repres;
    // Gives back the diagram record held since diagramme_assurer; the model itself stays open.
    fen_repres_relacher(tf);
    return resultat;
}

void sdf_import_dlg(fen_repres* f)
{
    sdf_import_params p;
    sdf_import_params_dlg(f ? f->fenetre : 0, &p);
    if (p.annule) return;
    const ii schema = sdf_importer(f, p.base_cible, &p.schema_cible, p.graphiques);
    // Arranging makes sense only for a schema that was kept. A null result covers the failed and
    // cancelled runs as well as an import into a target.
    if (ii_est_nul(&schema) || p.arrangement == SDF_ARRANGE_AUCUN || !p.graphiques) return;
    fen_repres* nf = fen_repres_get(&schema);
    if (!nf) return;
    arrangement_exec(nf, p.arrangement == SDF_ARRANGE_TUILE ? 1 : 0, 1);
    fen_repres_relacher(nf);
}

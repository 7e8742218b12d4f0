/*
** modeller/targethost/commands/synchro_assistant.cpp  --  Target System Plug-In > Synchronization: the wizard
**
** Four pages on the driver opened for the command: where the database
** comes from (the active connection, an extraction file or a schema of an
** open model), the default direction and the owner options (the library's
** own page when it has one), the concepts and descriptors to synchronise, and, for the
** active connection only, the owners and objects to read.  Finishing asks
** for the report file; "Evaluate Impact" does the same and only evaluates.
** The run itself is cible_synchro_comparer, without windows of its own.
**
** Interface (cible_synchro.h):  cible_synchro_assistant, cible_synchro_schema, synchro_assistant_en_cours
** Calls:  onglet_do, cible_connexion_dlg_executer, extraction_entete_lire, extraction_script_dlg,
**         schema_choisir_dlg, portee_*, scope_texte_maj, es_ouvrir_avec_fa2, cible_synchro_comparer
*/
#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"
#include "modeller/targethost/synchro_int.h"

#include "modeller/integration/scopes/portees.h"
#include "modeller/modelfile/schema_op.h"
#include "modeller/shell/voisins.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"
#include "platform/winsvc/processus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

enum : uint32_t { DLG_SOURCE = 21672, DLG_OPTIONS = 21684, DLG_CONCEPTS = 21677, DLG_OBJETS = 21685, BITMAP_SYNCHRO = 8382 };
// Also the size of the page arrays in cible_synchro_schema. page1 lowers the wizard's own count to
// 3 when the source is not the connection.
constexpr int32_t NB_PAGES = 4;
enum : uint32_t { RAPPORT_TITRE = 7, RAPPORT_NOM = 8, LISTE_FICHIERS_TEXTE = 3025, BOUTON_SYNCHRONISER = 2, BOUTON_EVALUER = 3 };
// Numbers repeat from page to page, so a number means something only within its page's procedure:
// 6 is the file choice on page 1, the direction to the model on page 2 and a check box on page 3.
// I_CONNEXION to I_SCHEMA and I_VERS_MODELE to I_VERS_BASE must stay consecutive, because
// dlg_set_choix receives them as first and last of a range.
enum : int32_t {
    I_CONNEXION = 5, I_FICHIER = 6, I_SCHEMA = 7, I_CONNECTER = 8, I_OUVRIR = 9, I_ETAT = 11, I_BASE = 12,
    I_CHOISIR = 14,
    /* page 2: the numbers the libraries' own pages give these items too */
    I_VERS_MODELE = 6, I_VERS_BASE = 7, I_AVEC_PROPRIETAIRE = 10, I_PAR_PROPRIETAIRE = 13, I_DEFAUT = 19,
    I_PHYSIQUE = 5, I_COLONNES_TEMP = 6, I_CONCEPTS = 11, I_COCHER = 12, I_DECOCHER = 13, I_DESCRIPTEURS = 14,
    I_DESCR_COCHER = 15, I_DESCR_DECOCHER = 16, I_EVALUER = 31,
    I_AIDE = 30, I_IMAGE = 40,
    /* page 4 */
    I_PORTEE = 7, I_TITRE_USERS = 17, I_USERS = 5, I_USERS_COCHER = 8, I_USERS_DECOCHER = 9, I_POPUP = 10,
    I_OBJETS = 11, I_OBJETS_COCHER = 14, I_OBJETS_DECOCHER = 15,
};

/* The concepts page 3 offers, and those that go with each when one is checked or unchecked. */
const char* const CONCEPTS[] = {"table", "colonne", "combinaison", "index", "connecteur", "action", "contrainte",
                                "procedure", "domaine", "valeur_dom", "tablespace", "tab_tabspace", "indx_tabspace",
                                "part", "sequence", "msg_erreur"};
// These concepts cannot be kept without their table: cocher unchecks them all with "table", and
// checks "table" when one of them is checked.
const char* const DE_TABLE[] = {"tab_tabspace", "connecteur", "action", "colonne", "combinaison", "index",
                                "indx_tabspace", "contrainte", "part"};

// The state the four pages share. It lives in cible_synchro_schema for as long as the wizard runs,
// and each page holds a pointer to it. concepts, coches and descripteurs run in parallel: row i of
// page 3 is entry i of all three, so they have to be rebuilt together, as concepts_remplir does.
struct assistant {
    cible_descripteur* d = nullptr;
    es_flux flux{};                  /* the extraction file */
    std::string fichier;
    bd_base* schema_base = nullptr;  /* the schema chosen as the physical side */
    ii schema{};
    std::string schema_titre;
    // Set by source_verifier alone. It drives the wizard's buttons on page 1, and terminer refuses
    // to finish without it.
    bool source_valide = false;
    bool portee_objets = false;      /* page 4's "Object scope" */
    // From 0 to 2; the entry of the kinds menu is this value plus 1.
    int32_t genre = 0;               /* the object kind page 4 shows */
    std::vector<const meta_comp*> concepts;
    std::vector<bool> coches;
    /* Per concept row, its descriptors and whether each is checked. */
    std::vector<std::vector<std::pair<const meta_attr*, bool>>> descripteurs;
    int32_t concept_courant = -1;    /* the one concept row selected, whose descriptors are listed */
    // True only while evaluer is pressing the finish button. terminer turns it into
    // SYNCHRO_OPT_EVALUER, which is what lasts until the run.
    bool evaluer = false;
    uint32_t genres_retires = 0;     /* the reverse's kinds that page 3's unchecked concepts took out */
};

// The four pages carry the same pointer, so the first page's serves them all. The result is null
// while the window has no descriptor attached, and the page procedures then ignore the event.
assistant* de(fenetre dlg)
{
    auto o = reinterpret_cast<onglet_descripteur*>(fen_get_data(dlg, 0));
    return o ? static_cast<assistant*>(o->pages[0].donnees) : nullptr;
}
onglet_descripteur* onglet(fenetre dlg) { return reinterpret_cast<onglet_descripteur*>(fen_get_data(dlg, 0)); }

std::string aide(const cible_descripteur* d) { return hote::fichier_aide(d->aide_chm, d->aide_htm); }

// Each page calls this before its own handling and stops when it returns true. Activation returns
// false on purpose, so that the page can still refresh itself after the Help button has been set.
bool commun(assistant* a, fenetre dlg, fen_evt* e)
{
    switch (e->w[0]) {
    case EV_ITEM:
        if (e->w[1] != I_AIDE) return false;
        if (std::string f = aide(a->d); !f.empty()) shell_ouvrir(f.c_str());
        return true;
    case EV_ITEM_DESSINER:
        if (e->w[1] == I_IMAGE && a->d->image) {
            point taille;
            pixmap_get_taille(a->d->image, &taille);
            // The event gives the item's top left corner and the picture its size: at 10, 20 a
            // picture of 100 by 50 is drawn in 10, 20, 110, 70.
            rect r{int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[3]) + taille.x, int32_t(e->w[4]) + taille.y};
            pixmap_dessiner(port_h(e->w[2]), a->d->image, &r);
        }
        return true;
    case EV_ACTIVER:
        /* A library's own page may have no Help button. */
        if (dlg_item_existe(dlg, I_AIDE)) dlg_enable_item(dlg, I_AIDE, !aide(a->d).empty());
        return false;
    default:
        return false;
    }
}

/* ---- page 1: where the database comes from ---- */

bool connexion(const assistant* a) { return (a->d->options & CIBLE_OPT_LIVE) != 0; }
bool schema_choisi(const assistant* a) { return (a->d->options & SYNCHRO_OPT_SCHEMA_CHOISI) != 0; }

/* The extraction mask of page 3: its unchecked concepts whose objects a reverse reads. */
uint32_t masque_concepts(const assistant* a)
{
    static const std::pair<const char*, uint32_t> BITS[] = {{"table", 0x1}, {"contrainte", 0x2}, {"action", 0x4}, {"procedure", 0x8}};
    uint32_t masque = 0;
    // Bits stand for concepts left out, not for those kept. With "table" and "action" unchecked
    // the mask is 0x1 | 0x4 = 0x5; other unchecked concepts, such as "index", add nothing.
    for (size_t i = 0; i < a->concepts.size(); ++i)
        for (const auto& [nom, bit] : BITS)
            if (!a->coches[i] && !std::strcmp(a->concepts[i]->nom, nom)) masque |= bit;
    return masque;
}

/* The reverse record keeps the kinds left after a mask: those an earlier mask took out come
** back before the next one, or a concept checked again would still not be read. */
void genres_rendre(assistant* a)
{
    // Clearing genres_retires afterwards makes a second call harmless: nothing is given back
    // twice.
    a->d->rev.genres |= a->genres_retires;
    a->genres_retires = 0;
}

/* The source checked as a reverse would check it. */
void source_verifier(assistant* a)
{
    cible_descripteur* d = a->d;
    // Invalid until proven otherwise, so that each early return below leaves the wizard without a
    // usable source.
    a->source_valide = false;
    // An open model is not read by a reverse, so a chosen schema is all that is needed.
    if (schema_choisi(a)) {
        a->source_valide = a->schema_base && !ii_est_nul(&a->schema);
        return;
    }
    if (connexion(a)) {
        if (!cible_est_connecte()) return;
        std::strncpy(d->database_name, cible_connexion().base_courante, sizeof d->database_name - 1);
        // A null stream stands for the live connection. In the other case the record points at the
        // wizard's own stream, which is why the cleanup in cible_synchro_schema clears the pointer
        // again.
        d->rev.entree = nullptr;
    } else {
        if (!es_est_ouvert(&a->flux)) return;
        d->rev.entree = &a->flux;
    }
    int32_t source = 0;
    // Must come before avant is computed, or kinds removed by the previous mask would be missing
    // from it and could no longer be given back.
    genres_rendre(a);
    const uint32_t masque = masque_concepts(a);
    // A record with no kinds set is taken to mean all the kinds the library offers.
    const uint32_t avant = d->rev.genres ? d->rev.genres : d->rev.genres_offerts;
    extraction_script_dlg(d, masque, &source);
    // Remembers the kinds that were there, that the mask unchecks and that are now gone. With
    // avant 0xF, unchecked kinds 0x4 and 0xB left, this is 0xF & 0x4 & ~0xB = 0x4. A kind that
    // disappeared for another reason is not recorded and so does not come back.
    a->genres_retires = avant & rev_genres_decoches(masque) & ~d->rev.genres;
    a->source_valide = source != 0;
}

// Copies the state to the dialog and changes no option. Callers run source_verifier first when the
// source may have changed, since the buttons follow source_valide.
void page1_montrer(assistant* a, fenetre dlg)
{
    const bool c = connexion(a), s = schema_choisi(a);
    dlg_set_choix(dlg, I_CONNEXION, I_SCHEMA, c ? I_CONNEXION : s ? I_SCHEMA : I_FICHIER);
    dlg_enable_item(dlg, I_CONNECTER, c);
    dlg_enable_item(dlg, I_OUVRIR, !c && !s);
    dlg_enable_item(dlg, I_CHOISIR, s);
    std::string etat = c ? hote::liste(LISTE_CONNEXION, cible_est_connecte() ? 0 : 1) : s ? std::string() : a->fichier;
    // The connection shows its current database, or a text from the list when it is closed or
    // names none. A schema shows its title, and a file the database name taken from its header.
    std::string base = c   ? (cible_est_connecte() && cible_connexion().base_courante[0] ? std::string(cible_connexion().base_courante)
                                                                                       : hote::liste(LISTE_CONNEXION, 2))
                       : s ? a->schema_titre
                           : std::string(a->d->database_name);
    dlg_set_libelle(dlg, I_ETAT, etat.c_str());
    dlg_set_libelle(dlg, I_BASE, base.c_str());
    if (onglet_descripteur* o = onglet(dlg); o && o->assistant) wizard_enable_buttons(o->assistant, 0, a->source_valide, 1, 0);
}

// Drops the previous file before asking for another. Cancelling therefore leaves no file at all,
// and the source_verifier call that follows in page1 finds the stream closed and marks the source
// invalid.
void fichier_ouvrir(assistant* a)
{
    contexte_module* ctx = hote::ctx();
    if (es_est_ouvert(&a->flux)) es_abandonner(ctx, &a->flux);
    a->flux = es_flux{};
    a->fichier.clear();
    a->d->database_name[0] = 0;
    std::string titre = hote::liste(LISTE_DDL, DDL_REV_FICHIER);
    if (es_ouvrir2(ctx, nullptr, &a->flux, ES_FICHIER, ES_F_LIRE | ES_F_DEMANDER, nullptr, titre.c_str()) != 0) return;
    extraction_entete e{};
    // A file whose header cannot be read is no extraction file: the user is told, and the stream
    // is closed and reset so that it does not pass for an open source.
    if (!extraction_entete_lire(&e, &a->flux)) {
        hote::message(hote::liste(LISTE_SOURCE, 0), 3);
        es_abandonner(ctx, &a->flux);
        a->flux = es_flux{};
        return;
    }
    a->fichier = es_get_nom(&a->flux);
    // The two copies take their lengths from different sides: database_name must be at least as
    // long as the header's field, and the header's version at least as long as rev_version.
    std::memcpy(a->d->database_name, e.database, sizeof e.database);
    std::memcpy(a->d->rev_version, e.version, sizeof a->d->rev_version);
}

/* The root schema above `schema`. */
ii racine_de(bd_base* base, ii schema)
{
    const meta_attr* su = hote::attr("repres_velq", "le_repres_velq_su");
    ii super{};
    // Climbs until a schema has no parent. The limit of 1000 steps ends the climb even if the
    // links form a loop, and a missing attribute gives back the schema that was passed in.
    for (int garde = 0; su && garde < 1000 && hote::joindre(base, &schema, su, &super); ++garde) schema = super;
    return schema;
}

/* A root schema of an open model on the descriptor's target system, other than the QOR schema's own root. */
int schema_physique_filtre(bd_base* base, const ii* occ, void* donnees)
{
    // The general schema filter comes first; the tests below only narrow what it lets through. A
    // result of 1 offers the schema in the dialog and 0 hides it.
    if (!base || !occ || !schemas_filtre(base, occ, nullptr)) return 0;
    auto a = static_cast<const assistant*>(donnees);
    const auto& m = hote::m();
    const meta_attr* su = hote::attr("repres_velq", "le_repres_velq_su");
    ii x{};
    if (su && hote::joindre(base, occ, su, &x)) return 0;
    ii sgbd{};
    if (!hote::joindre(base, occ, m.schema_le_sgbd, &sgbd)) return 0;
    if (int32_t(hote::entier(base, &sgbd, m.sgbd_id)) != a->d->dbms_id) return 0;
    // Object numbers are compared only within the same base, since an equal number in another base
    // is a different schema.
    if (base == a->d->db) {
        const ii propre = racine_de(base, a->d->schema_ii);
        if (propre.objet == occ->objet) return 0;
    }
    return 1;
}

void schema_choisir(assistant* a, fenetre dlg)
{
    bd_base* base = nullptr;
    ii choix{};
    ii_poser(&choix, 0);
    // The current choice is handed over when there is one, and the last argument reaches
    // schema_physique_filtre as donnees, so it has to be the assistant itself.
    schema_choisir_dlg(dlg, &base, &choix, nullptr, a->schema_base ? &a->schema : nullptr, schema_physique_filtre, 0, a);
    // Cancelling keeps the schema chosen before, unlike fichier_ouvrir, which forgets its file.
    if (!base || ii_est_nul(&choix)) return;
    a->schema_base = base;
    a->schema = choix;
    char titre[512] = "";
    schema_titre_get(titre, sizeof titre, base, &choix);
    a->schema_titre = titre;
}

int page1(fenetre dlg, fen_evt* e)
{
    assistant* a = de(dlg);
    if (!a) return 0;
    if (commun(a, dlg, e)) return 1;
    switch (e->w[0]) {
    case EV_CREER:
        // The first check runs as the page is created, so an open connection makes the source
        // valid without any action by the user.
        source_verifier(a);
        page1_montrer(a, dlg);
        return 1;
    case EV_ACTIVER:
        /* Back on the first page the scope page is offered again until Next decides. */
        if (onglet_descripteur* o = onglet(dlg)) o->nb_pages = NB_PAGES;
        page1_montrer(a, dlg);
        return 0;
    case EV_ASSISTANT_PAGE:
        /* Owners and objects are read from the connection: the last page is only for it. */
        if (e->w[1] == BOUTON_SUIVANT)
            if (onglet_descripteur* o = onglet(dlg)) o->nb_pages = connexion(a) ? NB_PAGES : NB_PAGES - 1;
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_CONNEXION:
        case I_FICHIER:
        case I_SCHEMA: {
            const uint32_t bits = uint32_t(CIBLE_OPT_LIVE) | uint32_t(SYNCHRO_OPT_SCHEMA_CHOISI);
            // Both bits are cleared before at most one is set, which keeps the three sources
            // exclusive; the extraction file is the case where none is set.
            a->d->options = (a->d->options & ~bits) | (e->w[1] == I_CONNEXION ? uint32_t(CIBLE_OPT_LIVE)
                                                       : e->w[1] == I_SCHEMA  ? uint32_t(SYNCHRO_OPT_SCHEMA_CHOISI)
                                                                              : 0u);
            break;
        }
        case I_CONNECTER: cible_connexion_dlg_executer(0); break;
        case I_OUVRIR: fichier_ouvrir(a); break;
        case I_CHOISIR: schema_choisir(a, dlg); break;
        default: return 0;
        }
        // Reached after a change of source and after any of the three buttons, since each can turn
        // a valid source into an invalid one or the reverse.
        source_verifier(a);
        page1_montrer(a, dlg);
        return 1;
    default:
        return 0;
    }
}

/* ---- page 2: direction and owners ---- */

void page2_defaut(assistant* a, fenetre dlg)
{
    // With the three bits cleared, the direction is towards the model and owners are neither
    // included nor used for matching.
    a->d->options &= ~(uint32_t(SYNCHRO_OPT_VERS_BASE) | uint32_t(CIBLE_OPT_PROPRIETAIRE) | uint32_t(SYNCHRO_OPT_PAR_PROPRIETAIRE));
    if (!dlg) return;
    dlg_set_choix(dlg, I_VERS_MODELE, I_VERS_BASE, I_VERS_MODELE);
    // A library's own page need not have the two owner boxes, so their presence is tested first.
    for (int32_t i : {I_AVEC_PROPRIETAIRE, I_PAR_PROPRIETAIRE})
        if (dlg_item_existe(dlg, i)) dlg_set_porte(dlg, i, 0);
}

int page2(fenetre dlg, fen_evt* e)
{
    assistant* a = de(dlg);
    if (!a) return 0;
    cible_descripteur* d = a->d;
    if (commun(a, dlg, e)) return 1;
    int r = 0;
    switch (e->w[0]) {
    case EV_CREER:
        page2_defaut(a, dlg);
        r = 1;
        break;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_VERS_MODELE:
        case I_VERS_BASE:
            dlg_set_choix(dlg, I_VERS_MODELE, I_VERS_BASE, int32_t(e->w[1]));
            d->options = (d->options & ~SYNCHRO_OPT_VERS_BASE) | (e->w[1] == I_VERS_BASE ? uint32_t(SYNCHRO_OPT_VERS_BASE) : 0u);
            r = 1;
            break;
        case I_AVEC_PROPRIETAIRE:
        case I_PAR_PROPRIETAIRE: {
            if (!dlg_item_existe(dlg, int32_t(e->w[1]))) break;
            uint32_t bit = e->w[1] == I_AVEC_PROPRIETAIRE ? uint32_t(CIBLE_OPT_PROPRIETAIRE) : uint32_t(SYNCHRO_OPT_PAR_PROPRIETAIRE);
            /* The box has already turned when its event comes. */
            bool coche = dlg_get_porte(dlg, int32_t(e->w[1])) != 0;
            d->options = (d->options & ~bit) | (coche ? bit : 0);
            r = 1;
            break;
        }
        case I_DEFAUT:
            page2_defaut(a, dlg);
            r = 1;
            break;
        default: break;
        }
        break;
    default: break;
    }
    // The library's procedure sees the events that commun did not take, after the options have
    // been updated here, so it can read or override them. Its result is not used.
    if (d->synchro_option_proc) d->synchro_option_proc(d, dlg, e);
    return r;
}

/* "Evaluate Impact": the wizard's finish button, pressed for the user, to evaluate only. */
void evaluer(assistant* a, fenetre dlg)
{
    // The flag is raised around the simulated press only. terminer reads it while the event is
    // handled and copies it into the options, so lowering it afterwards loses nothing.
    a->evaluer = true;
    if (onglet_descripteur* o = onglet(dlg); o && o->assistant) {
        fen_evt fin{};
        fin.w[0] = EV_ITEM;
        fin.w[1] = 1;
        fm_send(o->assistant, &fin);
    }
    a->evaluer = false;
}

/* ---- page 3: the concepts ---- */

void cocher(assistant* a, size_t i, bool oui)
{
    a->coches[i] = oui;
    const std::string nom = a->concepts[i]->nom;
    // Sets the other rows of a given name without applying their own rules. Nothing cascades from
    // here, so each rule below must name all the concepts it affects.
    auto poser = [&](const char* n, bool v) {
        for (size_t k = 0; k < a->concepts.size(); ++k)
            if (nom != n && !std::strcmp(a->concepts[k]->nom, n)) a->coches[k] = v;
    };
    if (nom == "table" && !oui)
        for (const char* n : DE_TABLE) poser(n, false);
    // Checking "index", for example, checks "table" here and "combinaison" in the rule further
    // down, because an index needs both.
    if (nom != "table" && oui && std::find_if(std::begin(DE_TABLE), std::end(DE_TABLE), [&](const char* n) { return nom == n; }) != std::end(DE_TABLE))
        poser("table", true);
    // Indexes and their tablespace links rest on keys, so they leave together with them.
    if (nom == "combinaison" && !oui) poser("index", false), poser("indx_tabspace", false);
    if ((nom == "index" || nom == "indx_tabspace") && oui) poser("combinaison", true);
    if (nom == "domaine" && !oui) poser("valeur_dom", false);
    if (nom == "valeur_dom" && oui) poser("domaine", true);
}

/* The descriptors of a concept row that page 3 offers: those the scope carries over, less the
** coded name (pairing goes by it), the owner link and the key's directions (they follow its members). */
std::vector<std::pair<const meta_attr*, bool>> descripteurs_offerts(const scope_concept_ligne& c)
{
    std::vector<std::pair<const meta_attr*, bool>> r;
    const meta_attr* comb_dir = hote::attr("combinaison", "les_comb_dir");
    for (const scope_descr_ligne& l : c.descripteurs) {
        // A descriptor is offered when the scope adds or modifies it and does not flag it
        // SCOPE_D_NOMME.
        if (!l.meta || (l.flags & SCOPE_D_NOMME) || !(l.flags & (SCOPE_D_AJOUT | SCOPE_D_MODIF))) continue;
        if (!std::strcmp(l.meta->nom, "nom_code") || !std::strcmp(l.meta->nom, "le_user") || l.meta == comb_dir) continue;
        r.emplace_back(l.meta, true);
    }
    return r;
}

/* The concepts of the run's predefined scope, each with its descriptors (those of `direction`
** under `connecteur`).  A library without a scope compares everything: its rows are the usual
** concepts with every descriptor the integration compares. */
void concepts_remplir(assistant* a)
{
    contexte_module* ctx = hote::ctx();
    cible_descripteur* d = a->d;
    a->concepts.clear();
    a->descripteurs.clear();
    a->concept_courant = -1;
    // The text depends on the descriptor's options, which is why page 3 calls this function again
    // when its physical box changes. The reference received here is released once the scope has
    // been built from it.
    hmem texte = synchro_portee_texte(d);
    scope_rec* r = nullptr;
    if (texte) {
        scope_texte_maj(&r, &texte, d->db, &d->project_ii);
        mm_decr_refc(ctx, texte);
    }
    // Noted before r is replaced by a general scope, because retenu chooses its rule by it: the
    // scope's own flags when there is one, otherwise the CONCEPTS list.
    const bool predefini = r != nullptr;
    if (!r) {
        r = new scope_rec;
        scope_adapter(r, d->db, &d->project_ii);
    }
    const meta_comp* direction = hote::comp("direction");
    const scope_concept_ligne* lignes_direction = nullptr;
    auto retenu = [&](const scope_concept_ligne& c) {
        if (predefini) return (c.flags & (SCOPE_C_AJOUT | SCOPE_C_MODIF | SCOPE_C_SUPPR)) != 0;
        return std::any_of(std::begin(CONCEPTS), std::end(CONCEPTS), [&](const char* n) { return !std::strcmp(c.meta->nom, n); });
    };
    for (const scope_concept_ligne& c : r->concepts) {
        if (!c.meta || !retenu(c)) continue;
        if (c.meta == direction) {
            // Points into r, which must therefore stay alive until the descriptors of "direction"
            // have been copied.
            lignes_direction = &c;
            continue;
        }
        a->concepts.push_back(c.meta);
        a->descripteurs.push_back(descripteurs_offerts(c));
    }
    // Done after the loop, since "direction" may come before or after "connecteur" in the scope.
    // Without a "connecteur" row its descriptors are not shown.
    if (lignes_direction)
        for (size_t i = 0; i < a->concepts.size(); ++i)
            if (!std::strcmp(a->concepts[i]->nom, "connecteur"))
                for (const auto& x : descripteurs_offerts(*lignes_direction)) a->descripteurs[i].push_back(x);
    scope_liberer(r);
    // All rows start checked, and the size is brought back in line with concepts, on which cocher
    // and masque_concepts depend.
    a->coches.assign(a->concepts.size(), true);
}

/* The descriptors of the one selected concept row, or none. */
void descripteurs_montrer(assistant* a, fenetre dlg)
{
    // With no row or several rows selected there is no single concept to detail, so -1 empties the
    // second list.
    a->concept_courant = liste_get_nb_select(dlg, I_CONCEPTS) == 1 ? liste_get_suivant(dlg, I_CONCEPTS, -1) : -1;
    if (a->concept_courant >= int32_t(a->concepts.size())) a->concept_courant = -1;
    liste_set(dlg, I_DESCRIPTEURS, a->concept_courant < 0 ? 0 : int32_t(a->descripteurs[size_t(a->concept_courant)].size()));
    liste_invalide(dlg, I_DESCRIPTEURS);
}

// The pointer leads into the vector itself, so a caller can change the check through it. It must
// not be kept across concepts_remplir, which rebuilds the vectors.
std::pair<const meta_attr*, bool>* descripteur(assistant* a, int32_t ligne)
{
    if (a->concept_courant < 0 || ligne < 0) return nullptr;
    auto& v = a->descripteurs[size_t(a->concept_courant)];
    return size_t(ligne) < v.size() ? &v[size_t(ligne)] : nullptr;
}

int page3(fenetre dlg, fen_evt* e)
{
    assistant* a = de(dlg);
    if (!a) return 0;
    cible_descripteur* d = a->d;
    if (commun(a, dlg, e)) return 1;
    switch (e->w[0]) {
    case EV_CREER:
        // The options are set to agree with the two boxes initialised just below, whatever they
        // held before.
        d->options |= CIBLE_OPT_PHYSIQUE;
        d->options &= ~uint32_t(CIBLE_OPT_COLONNES_TEMP);
        dlg_set_porte(dlg, I_PHYSIQUE, 1);
        dlg_set_porte(dlg, I_COLONNES_TEMP, 0);
        dlg_set_libelle(dlg, I_EVALUER, hote::liste(LISTE_ASSISTANT, BOUTON_EVALUER).c_str());
        liste_has_check(dlg, I_CONCEPTS, 1);
        liste_has_check(dlg, I_DESCRIPTEURS, 1);
        liste_set(dlg, I_CONCEPTS, int32_t(a->concepts.size()));
        descripteurs_montrer(a, dlg);
        // For the connection the button is hidden here because page 4 follows and has its own.
        // Activation repeats the test, as the user may have gone back and changed the source.
        dlg_montrer_item(dlg, I_EVALUER, !connexion(a));
        return 1;
    case EV_ACTIVER:
        dlg_montrer_item(dlg, I_EVALUER, !connexion(a));
        return 0;
    case EV_LISTE_COLONNES:
        liste_add_column(dlg, int32_t(e->w[1]), 0, 20, LISTE_COL_COCHE, "");
        liste_add_column(dlg, int32_t(e->w[1]), 20, 240, 0, "");
        return 1;
    case EV_LISTE_TEXTES: {
        int32_t l = int32_t(e->w[2]);
        char nom[256] = "";
        if (e->w[1] == I_DESCRIPTEURS) {
            const auto* x = descripteur(a, l);
            if (!x) return 1;
            bon_pmobject_to_str(hote::ctx(), nom, sizeof nom, BD_NOM_ATTR, x->first, nullptr);
            // The check and then the name, in the order in which EV_LISTE_COLONNES declared the
            // two columns.
            liste_add_text_bool(dlg, I_DESCRIPTEURS, x->second);
            liste_add_text_str(dlg, I_DESCRIPTEURS, nom);
            return 1;
        }
        if (l < 0 || size_t(l) >= a->concepts.size()) return 1;
        bon_pmobject_to_str(hote::ctx(), nom, sizeof nom, BD_NOM_COMP | BD_NOM_PLURIEL, a->concepts[size_t(l)], nullptr);
        liste_add_text_bool(dlg, I_CONCEPTS, a->coches[size_t(l)]);
        liste_add_text_str(dlg, I_CONCEPTS, nom);
        return 1;
    }
    case EV_LISTE_CLIC: {
        int32_t l = int32_t(e->w[2]);
        // Only a click in column 0, the check column, changes a row; elsewhere the event is left
        // to the list, which handles selection.
        if (e->w[3] != 0) return 0;
        if (e->w[1] == I_DESCRIPTEURS) {
            auto* x = descripteur(a, l);
            if (!x) return 0;
            x->second = !x->second;
            liste_invalide(dlg, I_DESCRIPTEURS, l);
            return 1;
        }
        if (e->w[1] != I_CONCEPTS || l < 0 || size_t(l) >= a->concepts.size()) return 0;
        cocher(a, size_t(l), !a->coches[size_t(l)]);
        // The whole list is redrawn because cocher may have changed other rows, whereas a
        // descriptor affects its own row alone.
        liste_invalide(dlg, I_CONCEPTS);
        return 1;
    }
    case EV_LISTE_SELECTION:
        if (e->w[1] == I_CONCEPTS) descripteurs_montrer(a, dlg);
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_PHYSIQUE:
        case I_COLONNES_TEMP: {
            uint32_t bit = e->w[1] == I_PHYSIQUE ? uint32_t(CIBLE_OPT_PHYSIQUE) : uint32_t(CIBLE_OPT_COLONNES_TEMP);
            bool coche = dlg_get_porte(dlg, int32_t(e->w[1])) != 0;
            d->options = (d->options & ~bit) | (coche ? bit : 0);
            /* The other predefined scope: its concepts and descriptors, all checked again. */
            if (e->w[1] == I_PHYSIQUE) {
                concepts_remplir(a);
                // The new scope may have a different number of rows, so the list is resized before
                // descripteurs_montrer works out which concept is selected.
                liste_set(dlg, I_CONCEPTS, int32_t(a->concepts.size()));
                liste_invalide(dlg, I_CONCEPTS);
                descripteurs_montrer(a, dlg);
            }
            return 1;
        }
        case I_COCHER:
        case I_DECOCHER:
            // Rows are handled from top to bottom with the rules of cocher, so unselected rows may
            // change too: checking a selected "colonne" also checks "table".
            for (int32_t l = 0; l < int32_t(a->concepts.size()); ++l)
                if (liste_est_select(dlg, I_CONCEPTS, l)) cocher(a, size_t(l), e->w[1] == I_COCHER);
            liste_invalide(dlg, I_CONCEPTS);
            return 1;
        case I_DESCR_COCHER:
        case I_DESCR_DECOCHER:
            for (int32_t l = liste_get_suivant(dlg, I_DESCRIPTEURS, -1); l >= 0; l = liste_get_suivant(dlg, I_DESCRIPTEURS, l))
                if (auto* x = descripteur(a, l)) x->second = e->w[1] == I_DESCR_COCHER;
            liste_invalide(dlg, I_DESCRIPTEURS);
            return 1;
        case I_EVALUER:
            evaluer(a, dlg);
            return 1;
        default: return 0;
        }
    default:
        return 0;
    }
}

/* ---- page 4: owners and objects of the connection ---- */

uint32_t nb_proprietaires(const cible_descripteur* d) { return d->owner_scope ? vec_get_nb(hote::ctx(), d->owner_scope) : 0; }
// The caller must have checked i against nb_proprietaires; there is no test here.
portee_proprietaire* proprietaire(const cible_descripteur* d, uint32_t i)
{
    return static_cast<portee_proprietaire*>(vec_get_ptr(hote::ctx(), d->owner_scope, i));
}

// Objects are shown for exactly one selected owner and the current kind. Any other selection gives
// 0, which callers treat as an empty list.
hmem objets_courants(assistant* a, fenetre dlg)
{
    if (liste_get_nb_select(dlg, I_USERS) != 1) return 0;
    const int32_t u = liste_get_suivant(dlg, I_USERS, -1);
    if (u < 0 || uint32_t(u) >= nb_proprietaires(a->d)) return 0;
    return portee_objets_lire(a->d, uint32_t(u), a->genre);
}

void objets_montrer(assistant* a, fenetre dlg)
{
    hmem o = objets_courants(a, dlg);
    liste_set(dlg, I_OBJETS, o ? int32_t(vec_get_nb(hote::ctx(), o)) : 0);
    liste_invalide(dlg, I_OBJETS);
}

/* "Object scope" off: every object of every kind is taken, and the lists are hidden. */
void portee_tout_prendre(cible_descripteur* d)
{
    contexte_module* ctx = hote::ctx();
    for (uint32_t i = 0; i < nb_proprietaires(d); ++i) {
        portee_proprietaire* p = proprietaire(d, i);
        p->selectionne = 1;
        for (hmem& l : p->selections) {
            // A slot holds either a small marker value or a real list. Markers are replaced by
            // PORTEE_TOUS without being opened; a list that was already read keeps its objects,
            // and each of them is selected.
            if (l <= PORTEE_AUCUN) {
                l = PORTEE_TOUS;
                continue;
            }
            for (uint32_t k = 0; k < vec_get_nb(ctx, l); ++k) static_cast<portee_objet*>(vec_get_ptr(ctx, l, k))->selectionne = 1;
        }
    }
}

void portee_montrer(assistant* a, fenetre dlg)
{
    // The "Object scope" box itself is not in the list: it stays visible so that the user can turn
    // the others back on.
    for (int32_t i : {I_TITRE_USERS, I_USERS, I_USERS_COCHER, I_USERS_DECOCHER, I_POPUP, I_OBJETS, I_OBJETS_COCHER,
                      I_OBJETS_DECOCHER})
        dlg_montrer_item(dlg, i, a->portee_objets);
    dlg_set_porte(dlg, I_PORTEE, a->portee_objets);
}

/* The kinds menu: as many of "Table", "View", "Procedure" as the library names. */
void genres_popup(assistant* a, fenetre dlg)
{
    contexte_module* ctx = hote::ctx();
    menu_h ancien = dlg_get_popup(dlg, I_POPUP);
    menu_h m = 0, modele = 0;
    menu_creer_avec_texte(ctx, &m, "", 0);
    menu_get(ctx, &modele, nullptr, MENU_GENRES);
    // Counts of 1 and 2 are followed; zero, a negative count or anything from 3 up gives the three
    // kinds.
    const int32_t nb = a->d->nb_scope_names > 0 && a->d->nb_scope_names < 3 ? a->d->nb_scope_names : 3;
    char premier[128] = "";
    for (int32_t k = 0; k < nb; ++k) {
        char t[128] = "";
        if (modele) menu_get_texte(modele, k + 1, t, sizeof t);
        if (!k) std::strncpy(premier, t, sizeof premier - 1);
        menu_ajouter(m, -1, k + 1, MENU_ITEM, 0, t);
    }
    if (modele) menu_detruire(modele);
    dlg_set_popup(dlg, I_POPUP, m);
    dlg_set_popup_texte(dlg, I_POPUP, premier);
    // The old menu is destroyed only after the new one has taken its place in the dialog.
    if (ancien) menu_detruire(ancien);
    // Kind 0 goes with the first text, which has just been shown in the popup.
    a->genre = 0;
}

void cocher_lignes(assistant* a, fenetre dlg, int32_t liste, int etat)
{
    contexte_module* ctx = hote::ctx();
    // Read once before the loop, as it depends on the selected owner. For the owners list it stays
    // 0, which keeps the second branch of the loop from running.
    hmem o = liste == I_OBJETS ? objets_courants(a, dlg) : 0;
    for (int32_t l = liste_get_suivant(dlg, liste, -1); l >= 0; l = liste_get_suivant(dlg, liste, l)) {
        if (liste == I_USERS && uint32_t(l) < nb_proprietaires(a->d)) proprietaire(a->d, uint32_t(l))->selectionne = etat;
        else if (o && uint32_t(l) < vec_get_nb(ctx, o)) static_cast<portee_objet*>(vec_get_ptr(ctx, o, uint32_t(l)))->selectionne = etat;
    }
    liste_invalide(dlg, liste);
}

int page4(fenetre dlg, fen_evt* e)
{
    assistant* a = de(dlg);
    if (!a) return 0;
    cible_descripteur* d = a->d;
    contexte_module* ctx = hote::ctx();
    if (commun(a, dlg, e)) return 1;
    switch (e->w[0]) {
    case EV_CREER:
        if (d->root_id == 54 && d->dbms_id > 90)
            dlg_set_libelle(dlg, I_TITRE_USERS, hote::liste(LISTE_SCHEMAS_USERS, 0).c_str());
        dlg_set_libelle(dlg, I_EVALUER, hote::liste(LISTE_ASSISTANT, BOUTON_EVALUER).c_str());
        liste_has_check(dlg, I_USERS, 1);
        liste_has_check(dlg, I_OBJETS, 1);
        genres_popup(a, dlg);
        portee_montrer(a, dlg);
        return 1;
    case EV_ACTIVER:
        // The owners are asked for again on each activation, since the user may have changed the
        // connection on page 1 in the meantime.
        if (a->portee_objets) {
            portee_proprietaires_lire(d);
            liste_set(dlg, I_USERS, int32_t(nb_proprietaires(d)));
            objets_montrer(a, dlg);
        }
        portee_montrer(a, dlg);
        return 0;
    case EV_LISTE_COLONNES:
        liste_add_column(dlg, int32_t(e->w[1]), 0, 20, LISTE_COL_COCHE, "");
        liste_add_column(dlg, int32_t(e->w[1]), 20, 200, 0, "");
        return 1;
    case EV_LISTE_TEXTES: {
        const int32_t l = int32_t(e->w[2]);
        if (l < 0) return 1;
        if (e->w[1] == I_USERS && uint32_t(l) < nb_proprietaires(d)) {
            const portee_proprietaire* p = proprietaire(d, uint32_t(l));
            liste_add_text_bool(dlg, I_USERS, p->selectionne);
            // The name kept for display is preferred; the plain name serves when it is empty.
            liste_add_text_str(dlg, I_USERS, p->nom_affiche[0] ? p->nom_affiche : p->nom);
        } else if (e->w[1] == I_OBJETS) {
            hmem o = objets_courants(a, dlg);
            if (!o || uint32_t(l) >= vec_get_nb(ctx, o)) return 1;
            auto x = static_cast<const portee_objet*>(vec_get_ptr(ctx, o, uint32_t(l)));
            liste_add_text_bool(dlg, I_OBJETS, x->selectionne);
            liste_add_text_str(dlg, I_OBJETS, x->nom);
        }
        return 1;
    }
    case EV_LISTE_CLIC: {
        const int32_t l = int32_t(e->w[2]);
        if (e->w[3] != 0 || l < 0) return 0;
        if (e->w[1] == I_USERS && uint32_t(l) < nb_proprietaires(d)) {
            portee_proprietaire* p = proprietaire(d, uint32_t(l));
            p->selectionne = !p->selectionne;
        } else if (hmem o = objets_courants(a, dlg); e->w[1] == I_OBJETS && o && uint32_t(l) < vec_get_nb(ctx, o)) {
            auto x = static_cast<portee_objet*>(vec_get_ptr(ctx, o, uint32_t(l)));
            x->selectionne = !x->selectionne;
        } else {
            return 0;
        }
        liste_invalide(dlg, int32_t(e->w[1]), l);
        return 1;
    }
    case EV_LISTE_SELECTION:
        if (e->w[1] == I_USERS) objets_montrer(a, dlg);
        return 1;
    case EV_POPUP_COMMANDE:
        if (e->w[1] != I_POPUP) return 0;
        // Menu entries start at 1 and kinds at 0, so entry 2 selects kind 1. The objects list is
        // then refilled, since it depends on the kind.
        if (const int32_t g = int32_t(e->w[2]) - 1; g >= 0 && g <= 2) {
            a->genre = g;
            char t[128] = "";
            menu_get_texte(dlg_get_popup(dlg, I_POPUP), int32_t(e->w[2]), t, sizeof t);
            dlg_set_popup_texte(dlg, I_POPUP, t);
            objets_montrer(a, dlg);
        }
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_PORTEE:
            a->portee_objets = dlg_get_porte(dlg, I_PORTEE) != 0;
            if (a->portee_objets) {
                // Owners are read only when the scope is turned on; a user who leaves it off does
                // not wait for them on this page.
                portee_proprietaires_lire(d);
                liste_set(dlg, I_USERS, int32_t(nb_proprietaires(d)));
                objets_montrer(a, dlg);
            }
            portee_montrer(a, dlg);
            return 1;
        case I_USERS_COCHER: cocher_lignes(a, dlg, I_USERS, 1); return 1;
        case I_USERS_DECOCHER: cocher_lignes(a, dlg, I_USERS, 0); return 1;
        case I_OBJETS_COCHER: cocher_lignes(a, dlg, I_OBJETS, 1); return 1;
        case I_OBJETS_DECOCHER: cocher_lignes(a, dlg, I_OBJETS, 0); return 1;
        case I_EVALUER: evaluer(a, dlg); return 1;
        default: return 0;
        }
    case EV_DETRUIRE:
        // The popup created by genres_popup belongs to this page, which destroys it along with the
        // dialog.
        if (menu_h m = dlg_get_popup(dlg, I_POPUP)) menu_detruire(m);
        return 0;
    default:
        return 0;
    }
}

/* Finishing asks for the report file; without one the wizard stays open. */
int terminer(void* donnees)
{
    // Used as the ok procedure of all four pages. Returning 0 keeps the wizard open; 1 lets it
    // close, with the descriptor ready for cible_synchro_comparer.
    auto a = static_cast<assistant*>(donnees);
    contexte_module* ctx = hote::ctx();
    if (!a->source_valide) return 0;
    std::string titre = hote::liste(LISTE_DDL, RAPPORT_TITRE), nom = hote::liste(LISTE_DDL, RAPPORT_NOM);
    fic_attr* types = fic_charger_attr2(ctx, nullptr, LISTE_FICHIERS_TEXTE);
    // Frees the file types on both ways out, including the one where no report file was chosen.
    a_la_sortie liberer([&] { fic_liberer_attr(ctx, types); });
    if (es_ouvrir_avec_fa2(ctx, nullptr, &a->d->synchro_report, ES_FICHIER, ES_F_DEMANDER, nom.c_str(), titre.c_str(), types) != 0) {
        // Cancelling the report also cancels the evaluation, so that a later ordinary finish runs
        // the full synchronisation.
        a->evaluer = false;
        return 0;
    }
    if (a->evaluer) a->d->options |= SYNCHRO_OPT_EVALUER;
    cible_descripteur* d = a->d;
    if (schema_choisi(a)) {
        // A chosen schema becomes the physical side directly, so no owners or objects have to be
        // selected for it.
        d->phys_db = a->schema_base;
        d->phys_schema_ii = a->schema;
    } else if (connexion(a) && !a->portee_objets) {
        portee_tout_prendre(d);
    }
    return 1;
}

// Points to a local of cible_synchro_schema, so it is set just before onglet_do and cleared on
// return and on exception alike. Outside that time synchro_assistant_en_cours returns null.
onglet_descripteur* g_en_cours = nullptr;

}  // namespace

void cible_synchro_schema(bd_base* base, const ii* schema, fenetre parent)
{
    contexte_module* ctx = hote::ctx();
    cible_descripteur* d = cible_pilote_ouvrir(base, schema, 1);
    if (!d) return;
    assistant a;
    a.d = d;
    /* Released in reverse on both paths. */
    a_la_sortie fermer([&] {
        if (es_est_ouvert(&d->synchro_report)) es_abandonner(ctx, &d->synchro_report);
        if (es_est_ouvert(&d->out)) es_abandonner(ctx, &d->out);
        if (es_est_ouvert(&a.flux)) es_abandonner(ctx, &a.flux);
        d->rev.entree = nullptr;
        portee_liberer(d);
        if (d->image) pixmap_detruire(d->image);
        d->image = 0;
        cible_pilote_fermer(d);
    });
    d->options = CIBLE_OPT_SYNCHRO | CIBLE_OPT_TEMPORAIRES | CIBLE_OPT_DEFAUTS | CIBLE_OPT_PHYSIQUE | CIBLE_OPT_LIVE;
    // Has to precede the pages: creating page 1 already computes the extraction mask from the
    // concept rows.
    concepts_remplir(&a);
    try {
        // The frame lets a failed load arrive as an exception, which the handler absorbs; d->image
        // then keeps its earlier value.
        erreur_cadre cadre(ctx);
        pixmap_h image = 0;
        pixmap_load(ctx, &image, nullptr, BITMAP_SYNCHRO);
        d->image = image;
    } catch (const erreur_qor&) {
        /* The pages go without their picture. */
    }
    onglet_page pages[NB_PAGES];
    const int32_t ids[NB_PAGES] = {DLG_SOURCE, DLG_OPTIONS, DLG_CONCEPTS, DLG_OBJETS};
    const fen_proc procs[NB_PAGES] = {page1, page2, page3, page4};
    for (int i = 0; i < NB_PAGES; ++i) {
        pages[i].dlg_id = ids[i];
        pages[i].proc = procs[i];
        pages[i].ok = terminer;
        pages[i].donnees = &a;
        // When the library handles page 2 itself, the dialog template comes from its module; page2
        // still receives the events and passes them on.
        pages[i].module = (i == 1 && d->synchro_option_proc) ? d->lib_handle : nullptr;
    }
    std::string finir = hote::liste(LISTE_ASSISTANT, BOUTON_SYNCHRONISER);
    onglet_descripteur o;
    o.ctx = ctx;
    o.style = ONGLET_ASSISTANT;
    o.nb_pages = NB_PAGES;
    o.pages = pages;
    // Only the pointer is stored, so finir must live until onglet_do has returned.
    o.textes[ONGLET_TEXTE_OK] = finir.c_str();
    g_en_cours = &o;
    int fini = 0;
    try {
        fini = onglet_do(&o, parent);
    } catch (...) {
        g_en_cours = nullptr;
        throw;
    }
    g_en_cours = nullptr;
    if (!fini) return;
    /* Page 3 may have changed since the source was checked: the run's reverse reads only the
    ** kinds of the concepts left checked. */
    genres_rendre(&a);
    // With "table" unchecked on page 3, for example, bit 0x1 of the mask removes the matching
    // kinds, even if the source was checked while it was still selected.
    d->rev.genres &= ~rev_genres_decoches(masque_concepts(&a));
    synchro_choix choix;
    for (size_t i = 0; i < a.concepts.size(); ++i) {
        if (!a.coches[i]) {
            // Excluding a concept covers its descriptors, so they are not listed separately;
            // unchecked descriptors matter only under a concept that is kept.
            choix.concepts_exclus.push_back(a.concepts[i]);
            continue;
        }
        for (const auto& [attr, coche] : a.descripteurs[i])
            if (!coche) choix.descripteurs_exclus.push_back(attr);
    }
    cible_synchro_comparer(d, &choix);
}

onglet_descripteur* synchro_assistant_en_cours() { return g_en_cours; }

// The entry from a model window: it supplies the base, the schema shown and the parent window, and
// does nothing when there is no window or no base.
void cible_synchro_assistant(fen_repres* f)
{
    if (!f || !f->base) return;
    cible_synchro_schema(f->base, &f->repres, f->fenetre);
}

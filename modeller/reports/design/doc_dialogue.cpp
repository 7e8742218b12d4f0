/*
** modeller/reports/design/doc_dialogue.cpp  --  the Design Documents dialog (21783)
**
** One modeless dialog per schema: asking again for the same kind brings it
** forward, asking for the other kind replaces it.  The dialog owns its
** `doc_params` record, from opening to destruction.  Its list shows the
** section tree: the expander column opens and closes a row's children, a
** click anywhere else on a row toggles its check box.  Backends that draw
** rows themselves ask for the tree's drawing; the others show the rows as
** texts (indent and expander, check box, name).
**
** Interface (documents.h):  docs_conception_dlg, docs_conception_ouvrir,
**                           docs_conception_dlg_trouver, doc_params_de, doc_params_ouvrir_dlg
** Calls:  modeller/reports (header and footer editor, identifier copy), modeller/commands
**         (command brackets, undo), modeller/diagram (the schema's window), platform/base/gui
*/
#include "modeller/reports/design/doc_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/reports/design/arbre_liste.h"
#include "modeller/reports/rapport.h"
#include "modeller/reports/rapport_entete.h"
#include "modeller/reports/rapport_fenetre.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>

using namespace doc;

namespace {

// Control numbers within the dialog, matched by item(); I_LISTE also filters the list events in
// proc.
enum : int32_t {
    I_FAIT = 1, I_ANNULER = 2, I_FICHIER = 5, I_OUVRIR = 6, I_SAUVER = 7, I_GENERER = 8, I_LISTE = 9,
    I_ENTETE = 10, I_PIED = 11,
};
enum : int32_t {
    MENU_RAPPORT_DOC = 1002, GROUPE_RAPPORT = 1792, CMD_DEFAUTS = 1793, CMD_OUVRIR = 1794, CMD_FERMER = 1796,
    CMD_SAUVER = 1797, CMD_SAUVER_SOUS = 1798, CMD_GENERER = 1799,
};
enum : int32_t { BMP_VIDE = 9103, BMP_COCHEE = 9104 };
/* The columns of the list shown as texts. */
enum : int { COL_ARBRE = 0, COL_COCHE = 1, COL_NOM = 2 };
constexpr uint32_t LISTE_TITRES_BANDEAU = 1002;

// Handles of the open dialogs: creer adds one, detruire removes it and docs_conception_dlg_trouver
// searches them. Being a local static, the vector is built on first use.
std::vector<fenetre>& dialogues()
{
    static std::vector<fenetre> v;
    return v;
}

// Reads the record from the window's data slot 0. The answer is null for a null or vanished
// window, and also before creer has filled the slot or after detruire has cleared it, so callers
// test it.
doc_params* etat(fenetre f) { return f && fen_existe(f) ? reinterpret_cast<doc_params*>(fen_get_data(f, 0)) : nullptr; }

// Callback given to arbre_liste_creer to describe one row. `vecteur` is the vector of visible
// sections and `valeur` carries the doc_params, needed for the two check box images; a position
// past the end answers 0.
int item_decrire(fenetre, const void* vecteur, intptr_t valeur, uint32_t position, arbre_item* item)
{
    const auto* v = static_cast<const std::vector<doc_section>*>(vecteur);
    const auto* p = reinterpret_cast<const doc_params*>(valeur);
    if (!v || position >= v->size()) return 0;
    const doc_section& s = (*v)[position];
    item->a_enfants = s.a_enfants;
    item->niveau = s.niveau;
    item->replie = s.replie;
    item->image = s.inclus ? p->image_cochee : p->image_vide;
    item->alternative = 0;
    return 1;
}

// Brings the controls in line with p->visibles, so it must run after that vector is rebuilt. The
// tree exists only once creer has made it, and row 0 is selected only when there is a row.
void liste_montrer(fenetre f, doc_params* p)
{
    if (p->arbre) arbre_liste_vecteur_changer(p->arbre, &p->visibles, reinterpret_cast<intptr_t>(p));
    liste_set(f, I_LISTE, int32_t(p->visibles.size()));
    liste_invalide(f, I_LISTE);
    liste_select(f, I_LISTE, -1, 0);
    if (!p->visibles.empty()) liste_select(f, I_LISTE, 0, 1);
}

void nom_defaut(fenetre f, doc_params* p)
{
    p->nom_fichier = shell::liste(LISTE_DOC_DEFAUTS, p->adm ? DD_NOM_ADM : DD_NOM_ISM);
    dlg_set_libelle(f, I_FICHIER, p->nom_fichier.c_str());
}

// Each banner is held twice, as code and as readable text. Here the text is decoded from the
// default code, which needs p->schema to be set already; bandeau_editer goes the other way.
void bandeaux_defaut(doc_params* p)
{
    p->entete_code = shell::liste(LISTE_DOC_DEFAUTS, DD_ENTETE);
    p->pied_code = shell::liste(LISTE_DOC_DEFAUTS, DD_PIED);
    bandeau_decoder(&p->entete_texte, p->entete_code, &p->schema);
    bandeau_decoder(&p->pied_texte, p->pied_code, &p->schema);
}

void menu_preparer(doc_params* p)
{
    menu_h rapport = 0;
    if (!p->menu || !menu_get_menu(p->menu, GROUPE_RAPPORT, &rapport) || !rapport) return;
    menu_set_texte(p->menu, CMD_GENERER, shell::liste(LISTE_DOC_DEFAUTS, DD_GENERER).c_str());
    /* Every item after Generate Document goes. */
    bool apres = false;
    // The index stays put after a removal because the following items move down, and the count is
    // read again on each turn. With five items and Generate at index 2, index 3 is removed twice,
    // the count falls to 3 and the loop ends.
    for (int i = 0; i < menu_get_nb_item(rapport);) {
        if (apres) {
            menu_retirer(rapport, i);
            continue;
        }
        if (menu_get_id(rapport, i) == CMD_GENERER) apres = true;
        ++i;
    }
}

// Fills a new dialog from its record. The visible rows must be computed before the tree is created
// on them, and the tree must exist before liste_montrer shows the rows.
int creer(fenetre f, doc_params* p)
{
    // From here on etat(f) finds the record, and detruire will delete it with the window.
    fen_set_data(f, 0, reinterpret_cast<intptr_t>(p));
    nom_defaut(f, p);
    pixmap_load(ctx(), &p->image_vide, nullptr, BMP_VIDE);
    pixmap_load(ctx(), &p->image_cochee, nullptr, BMP_COCHEE);
    p->nom_requis = 1;
    p->modifie = 0;
    bandeaux_defaut(p);
    doc_sections_visibles(p);
    p->arbre = arbre_liste_creer(f, &p->visibles, reinterpret_cast<intptr_t>(p), item_decrire);
    liste_montrer(f, p);
    /* menu_get answers 0 when it loaded the menu (it raises otherwise). */
    menu_get(ctx(), &p->menu, nullptr, MENU_RAPPORT_DOC);
    if (p->menu) {
        menu_preparer(p);
        fen_set_menu(f, p->menu);
    }
    // The handle is registered last, so a creation that raises an error earlier leaves no entry in
    // the list.
    dialogues().push_back(f);
    return 1;
}

// Undoes creer and frees the record. The handle leaves the list even when there is no record, as a
// window may be destroyed before it received one.
void detruire(fenetre f, doc_params* p)
{
    auto& v = dialogues();
    v.erase(std::remove(v.begin(), v.end(), f), v.end());
    if (!p) return;
    // The slot is emptied before anything is freed, so a later etat(f) answers null and not a
    // deleted record.
    fen_set_data(f, 0, 0);
    arbre_liste_liberer(p->arbre);
    for (pixmap_h* i : {&p->image_vide, &p->image_cochee})
        if (*i) pixmap_detruire(*i), *i = 0;
    // The menu is detached from the window before it is destroyed.
    if (p->menu) {
        fen_set_menu(f, 0);
        menu_detruire(p->menu);
    }
    // Gives up one reference on the file object, which is not deleted directly here.
    if (p->fichier) mm_decr_refc(ctx(), p->fichier);
    delete p;
}

// The editor works on a copy of the text. Only an accepted edit is stored, and the code is then
// rebuilt from it so that both forms agree.
void bandeau_editer(fenetre f, doc_params* p, bool entete)
{
    std::string texte = entete ? p->entete_texte : p->pied_texte;
    if (car_speciaux_dlg(f, &texte, bandeau_champs_lister(LISTE_DOC_CHAMPS, &p->schema), LISTE_TITRES_BANDEAU,
                         entete ? 0 : 1)) {
        (entete ? p->entete_texte : p->pied_texte) = texte;
        bandeau_coder(entete ? &p->entete_code : &p->pied_code, texte, &p->schema);
    }
    /* Even a cancelled edit counts: the user went through the texts. */
    p->modifie = 1;
}

void generer(doc_params* p)
{
    doc_inclusions_copier(p);
    doc_conception_generer(p);
}

void sauver(fenetre f, doc_params* p, int sous)
{
    p->modifie = doc_params_sauver_dlg(f, p, sous) ? 0 : 1;
    // The label is set again from nom_fichier, so it shows whatever name the save left there.
    dlg_set_libelle(f, I_FICHIER, p->nom_fichier.c_str());
}

// Asks for confirmation only when there are unsaved changes. Both the Done button and the close
// command come here, while Cancel and the window's own closing call dlg_terminer directly.
void terminer_si_permis(fenetre f, doc_params* p)
{
    if (!p->modifie || doc_params_fermer_confirmer(f, p)) dlg_terminer(f);
}

void ouvrir(fenetre f, doc_params* p)
{
    // The label and the list are already refreshed by doc_params_ouvrir_dlg; if it answers 0, the
    // modified flag stays as it was.
    if (doc_params_ouvrir_dlg(f)) p->modifie = 0;
}

// Returns to the state of a new dialog. The sections are loaded first, the visible rows derived
// from them next, and the list shown last.
void defauts(fenetre f, doc_params* p)
{
    nom_defaut(f, p);
    doc_sections_charger(p, p->adm ? LISTE_DOC_ADM : LISTE_DOC_ISM);
    doc_sections_visibles(p);
    liste_montrer(f, p);
    p->nom_requis = 1;
    p->modifie = 0;
    bandeaux_defaut(p);
}

/* A click on a row: in the expander, its children shown or hidden; elsewhere, its check box. */
void clic(fenetre f, doc_params* p, uint32_t ligne, bool expandeur)
{
    // A negative row fails here as well: -1 cast to uint32_t is 4294967295, beyond any list.
    if (ligne >= p->visibles.size()) return;
    // A click in the expander column of a row without children falls through and toggles the check
    // box.
    if (expandeur && p->visibles[ligne].a_enfants) {
        // Opening or closing changes the number of visible rows, hence the new count and the full
        // redraw. The clicked row keeps its position, as only rows after it come or go, so the
        // same number can be selected again.
        doc_section_deplier(p, ligne);
        liste_set(f, I_LISTE, int32_t(p->visibles.size()));
        liste_invalide(f, I_LISTE);
        liste_select(f, I_LISTE, -1, 0);
        liste_select(f, I_LISTE, int32_t(ligne), 1);
        return;
    }
    doc_section& s = p->visibles[ligne];
    s.inclus = s.inclus ? 0 : 1;
    // The visible rows are copies of the sections, linked by `index`. The new state is written to
    // both, otherwise the tick would be lost when the visible rows are next built from
    // p->sections.
    if (s.index < p->sections.size()) p->sections[s.index].inclus = s.inclus;
    liste_set(f, I_LISTE, int32_t(p->visibles.size()));
    liste_select(f, I_LISTE, -1, 0);
    liste_select(f, I_LISTE, int32_t(ligne), 1);
    // The rows themselves have not changed, so redrawing this one is enough.
    liste_invalide(f, I_LISTE, int32_t(ligne));
    p->modifie = 1;
}

// Answers 1 for a command handled here and 0 for any other number, a result proc passes straight
// back.
int commande(fenetre f, doc_params* p, int32_t id)
{
    switch (id) {
    case 769:
        if (!dlg_edit_possible(ctx(), 5)) edition_annuler();
        return 1;
    case 770:
        if (!dlg_edit_possible(ctx(), 6)) edition_refaire();
        return 1;
    // Commands 772, 774 and 773 go with edit codes 1, 2 and 3; barre_etat tests the same pairs to
    // enable the buttons, so a change here must be made there too.
    case 772: dlg_edit(ctx(), 1); return 1;
    case 773: dlg_edit(ctx(), 3); return 1;
    case 774: dlg_edit(ctx(), 2); return 1;
    case 775: dlg_edit(ctx(), 4); return 1;
    case CMD_DEFAUTS: defauts(f, p); return 1;
    case CMD_OUVRIR: ouvrir(f, p); return 1;
    case CMD_FERMER: terminer_si_permis(f, p); return 1;
    case CMD_SAUVER: sauver(f, p, 0); return 1;
    case CMD_SAUVER_SOUS: sauver(f, p, 1); return 1;
    case CMD_GENERER: generer(p); return 1;
    default: return 0;
    }
}


void barre_etat(doc_params* p)
{
    appli_descripteur* a = appli();
    if (!a || !a->barre_bureau) return;
    // TOOLBAR_ACTIF is passed as the mask and again, or 0, as the value, so only that state bit is
    // concerned.
    auto poser = [&](int32_t id, int actif) { toolbar_set_etat(a->barre_bureau, id, TOOLBAR_ACTIF, actif ? uint32_t(TOOLBAR_ACTIF) : 0u); };
    poser(517, 1);
    poser(518, 1);
    poser(521, 0);
    poser(530, 0);
    poser(772, dlg_edit_possible(ctx(), 1));
    poser(774, dlg_edit_possible(ctx(), 2));
    poser(773, dlg_edit_possible(ctx(), 3));
    // Undo and redo follow the log of the dialog's own database; without a database both are off.
    poser(769, p->base ? int(log_revert_possible(p->base, 1)) : 0);
    poser(770, p->base ? int(log_revert_possible(p->base, 2)) : 0);
    poser(2563, 0);
    poser(2562, 0);
}

// Draws one row: the tree paints its part and returns the width it used, and the name follows from
// there.
void ligne_dessiner(fenetre f, doc_params* p, fen_evt* e)
{
    arbre_evt a;
    a.position = uint32_t(e->w[2]);
    a.port = port_h(e->w[3]);
    liste_get_rect(f, I_LISTE, int32_t(a.position), &a.r);
    if (!p->arbre || a.position >= p->visibles.size()) return;
    const int32_t decalage = arbre_liste_dessiner(p->arbre, &a, 1);
    move_abs(a.port, a.r.x1 + decalage, a.r.y1);
    const std::string& nom = p->visibles[a.position].nom;
    // The name gets what remains of the row: with 350 wide and an offset of 90, it is cut to what
    // fits in 260.
    const int n = string_fit2(a.port, nom.c_str(), int(nom.size()), a.r.x2 - a.r.x1 - decalage, 0);
    string_dessiner(a.port, nom.c_str(), n);
}

// Start and width of each column, end to end: 0 to 90, 90 to 110, 110 to 350. Their order must
// agree with COL_ARBRE, COL_COCHE and COL_NOM, since clicks are reported by column.
void colonnes(fenetre f)
{
    liste_add_column(f, I_LISTE, 0, 90, 0, "");
    liste_add_column(f, I_LISTE, 90, 20, LISTE_COL_COCHE, "");
    liste_add_column(f, I_LISTE, 110, 240, 0, "");
}

// Supplies one row as texts. The three calls must come in the order in which colonnes created the
// columns.
void textes(fenetre f, doc_params* p, int32_t ligne)
{
    if (ligne < 0 || size_t(ligne) >= p->visibles.size()) return;
    const doc_section& s = p->visibles[size_t(ligne)];
    // Three spaces per level: a closed section at level 2 gives six spaces and then "[+]". A row
    // without children gets the indent alone.
    std::string arbre(size_t(s.niveau) * 3, ' ');
    arbre += s.a_enfants ? (s.replie ? "[+]" : "[-]") : "";
    liste_add_text_str(f, I_LISTE, arbre.c_str());
    liste_add_text_bool(f, I_LISTE, s.inclus);
    liste_add_text_str(f, I_LISTE, s.nom.c_str());
}

int item(fenetre f, doc_params* p, int32_t id)
{
    switch (id) {
    case I_FAIT: terminer_si_permis(f, p); return 1;
    case I_ANNULER: dlg_terminer(f); return 1;
    case I_FICHIER: {
        std::string t = dlg_libelle(f, I_FICHIER);
        /* The name keeps its first characters whole: a byte count would hold fewer
        ** accented letters and could end in half of one. */
        const char* fin = str_car_fin(ctx(), t.c_str(), DOC_NOM_MAX);
        t.resize(size_t(fin - t.c_str()));
        // The comparison follows the cut, so an event that leaves the kept name unchanged does not
        // mark the document as modified.
        if (t == p->nom_fichier) return 1;
        p->nom_fichier = t;
        p->nom_requis = 1;
        p->modifie = 1;
        return 1;
    }
    case I_OUVRIR: ouvrir(f, p); return 1;
    case I_SAUVER: sauver(f, p, 0); return 1;
    case I_GENERER: generer(p); return 1;
    case I_ENTETE: bandeau_editer(f, p, true); return 1;
    case I_PIED: bandeau_editer(f, p, false); return 1;
    default: return 0;
    }
}

int proc(fenetre f, fen_evt* e)
{
    doc_params* p = etat(f);
    switch (e->w[0]) {
    // The event carries the address of the pointer handed to dlg_creer2, hence the extra
    // dereference. `p` is still null at this point because creer is what fills the slot.
    case EV_CREER: return creer(f, *reinterpret_cast<doc_params* const*>(e->w[1]));
    case EV_ITEM: return p ? item(f, p, int32_t(e->w[1])) : 0;
    case EV_FERMER: dlg_terminer(f); return 1;
    case EV_DETRUIRE: detruire(f, p); return 0;
    case EV_LISTE_DESSINER:
        if (!p || e->w[1] != I_LISTE) return 0;
        ligne_dessiner(f, p, e);
        return 1;
    case EV_LISTE_COLONNES:
        if (e->w[1] != I_LISTE) return 0;
        colonnes(f);
        return 1;
    case EV_LISTE_TEXTES:
        if (!p || e->w[1] != I_LISTE) return 0;
        textes(f, p, int32_t(e->w[2]));
        return 1;
    case EV_LISTE_CLIC:
        if (!p || e->w[1] != I_LISTE) return 0;
        // Only the column tells an expander click from a tick.
        clic(f, p, uint32_t(e->w[2]), e->w[3] == COL_ARBRE);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        /* Backends that report clicks on check columns only open a row on a double click. */
        if (!p || e->w[1] != I_LISTE) return 0;
        if (uint32_t(e->w[2]) < p->visibles.size() && p->visibles[size_t(e->w[2])].a_enfants)
            clic(f, p, uint32_t(e->w[2]), true);
        return 1;
    case EV_MENU_ETAT: if (p) rapport_menu_etat(f); return 1;
    case EV_MENU_BARRE:
        if (p && p->menu) fen_set_menu(f, p->menu);
        return 0;
    case EV_COMMANDE: {
        if (!p) return 0;
        appli_descripteur* d = appli();
        const commande_ligne* ligne = d ? commande_debut(&d->commandes, uint32_t(e->w[1]), 0) : nullptr;
        // Closes the command bracket on every way out, including an exception. It holds only `d`
        // and `ligne`, not the record, so it still works when the command ended the dialog.
        struct fin {
            appli_descripteur* d;
            const commande_ligne* l;
            ~fin() { if (d) commande_fin(&d->commandes, l); }
        } garde{d, ligne};
        return commande(f, p, int32_t(e->w[1]));
    }
    case EV_BARRE_ETAT: if (p) barre_etat(p); return 1;
    default: return 0;
    }
}

}  // namespace

doc_params* doc_params_de(fenetre dlg) { return etat(dlg); }

// Looks for an open dialog on this schema in the current database, so the caller must have
// switched to the right one first. Both sides are compared through the reference given by
// occ_reel_copier, not the one passed in.
fenetre docs_conception_dlg_trouver(const ii* schema, uint32_t* liste)
{
    bd_base* b = base();
    ii ref{};
    occ_reel_copier(b, schema, &ref);
    for (fenetre f : dialogues()) {
        doc_params* p = etat(f);
        if (p && p->base == b && p->schema_ref.objet == ref.objet) {
            // Written only when a dialog is found; the caller must initialise the variable if it
            // reads it regardless.
            if (liste) *liste = p->adm ? LISTE_DOC_ADM : LISTE_DOC_ISM;
            return f;
        }
    }
    return 0;
}

// Answers 0, with the controls untouched, when the window has no record or the read does not
// succeed.
int doc_params_ouvrir_dlg(fenetre dlg)
{
    doc_params* p = etat(dlg);
    if (!p || !doc_params_lire(p)) return 0;
    dlg_set_libelle(dlg, I_FICHIER, p->nom_fichier.c_str());
    liste_montrer(dlg, p);
    return 1;
}

// Returns the dialog already open for this schema and kind, or creates one. A null database or
// schema, or a list other than the two known ones, gives 0.
fenetre docs_conception_ouvrir(bd_base* b, const ii* schema, fenetre appelant, uint32_t liste)
{
    if (!b || ii_est_nul(schema) || (liste != LISTE_DOC_ADM && liste != LISTE_DOC_ISM)) return 0;
    /* The reads below and the generation work on the schema's database. */
    if (data_base_courante(ctx()) != b) data_base_switch(b);
    uint32_t ouvert = 0;
    if (fenetre f = docs_conception_dlg_trouver(schema, &ouvert)) {
        if (ouvert == liste) {
            fen_set_active(fen_get_parent(f), f);
            return f;
        }
        // The dialog of the other kind goes before the new record is made, which keeps one dialog
        // per schema.
        fen_detruire(f);
    }
    // This function owns the record until creer stores it in the window; after that, detruire
    // deletes it.
    auto* p = new doc_params;
    p->adm = liste == LISTE_DOC_ADM ? 1 : 0;
    p->ism = liste == LISTE_DOC_ISM ? 1 : 0;
    doc_sections_charger(p, liste);
    p->schema = *schema;
    lien(*schema, "repres_velq", "le_projet", &p->projet);
    lien(*schema, "repres_velq", "le_represent", &p->modele);
    ii super{};
    // A schema need not have a super-schema; without one modele_super is explicitly null.
    if (lien(*schema, "repres_velq", "le_repres_velq_su", &super)) lien(super, "repres_velq", "le_represent", &p->modele_super);
    else p->modele_super = ii_nul();
    p->appelant = appelant;
    p->fenetre_schema = fen_repres_trouver(schema);
    p->base = b;
    occ_reel_copier(b, schema, &p->schema_ref);
    fenetre f = 0;
    try {
        erreur_cadre cadre(ctx());
        dlg_creer2(ctx(), &f, p->fenetre_schema, nullptr, DLG_DOCS_CONCEPTION, DLG_NON_MODAL, proc, sizeof p, &p);
    } catch (...) {
        if (!f || !etat(f)) delete p;
        throw;
    }
    return f;
}

// Takes the schema and database from the given diagram window or, without one, from the current
// schema and current database. If either is lacking, nothing opens.
void docs_conception_dlg(fen_repres* f, uint32_t liste)
{
    ii schema{};
    bd_base* b = f ? f->base : (qor_base_courante() ? *qor_base_courante() : nullptr);
    if (f) schema = f->repres;
    else if (!schema_courant_get(&schema)) return;
    if (ii_est_nul(&schema) || !b) return;
    docs_conception_ouvrir(b, &schema, f && f->fenetre ? f->fenetre : 0, liste);
}

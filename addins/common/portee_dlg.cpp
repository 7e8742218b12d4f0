/*
** addins/common/portee_dlg.cpp  --  the scope dialogs 25090 (schemas) and 25091 (tables or views)
**
** The marks are edited on a copy held by the dialog, so that Cancel leaves
** the scope unchanged.
*/
#include "addins/common/portee_dlg.h"
#include "addins/common/depot_lire.h"

#include "modeller/shell/addin_interface.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Runs two modal windows in which the user marks what a generation covers: first the schemas, then
// the tables or views of one schema. Each window keeps a record in its data slot 1, made at
// EV_CREER and deleted at EV_DETRUIRE, with its own copy of the marks; item 1 writes the copy back
// to the scope and item 2 closes without doing so. The list asks for its columns and row texts
// through events, answered from that record. All of it reads this shared context, so
// portee_dlg_poser comes before any window is opened.
struct {
    contexte_module* ctx = nullptr;
    void* module = nullptr;
    bd_base* base = nullptr;
    void* const* services = nullptr;
} g;

// marques[i] is the edited mark of p->schemas[i], which is also list row i. The scope is only
// borrowed: deleting this record leaves it alone.
struct dlg_schemas {
    portee* p;
    std::vector<int32_t> marques;
};

// List row i is object positions[i] of the schema, with its edited mark in marques[i]; the two
// vectors grow together. For objects table, table, view and the view kind, positions is {2}: row 0
// shows object 2.
struct dlg_objets {
    portee_choix choix;
    std::vector<int32_t> marques;
    std::vector<size_t> positions;      /* the object rows listed */
};

// Item numbers of the two dialogs. The same number means different things in each (4 is a button
// in one and the mark box in the other), so the S_ and O_ sets must not be mixed.
enum : int32_t { S_TABLES = 4, S_GEN = 5, S_GEN_TITRE = 6, S_LISTE = 7, S_SCHEMA = 8, S_VUES = 9 };
enum : int32_t { O_GEN = 4, O_GEN_TITRE = 5, O_LISTE = 6, O_GENRE = 7, O_TEMPORAIRES = 8, O_TEMP_TITRE = 9 };

template <class T>
T* record(fenetre dlg) { return reinterpret_cast<T*>(fen_get_data(dlg, 1)); }

bool a_genre(const portee_schema& s, int32_t genre)
{
    return std::any_of(s.objets.begin(), s.objets.end(), [&](const portee_objet& o) { return o.genre == genre; });
}

// The search starts at -1, before the first row, and ends on a negative row number. The rows are
// gathered first, so callers can change the list while going through them.
std::vector<int32_t> choisies(fenetre dlg, int32_t item)
{
    std::vector<int32_t> v;
    for (int32_t l = liste_get_suivant(dlg, item, -1); l >= 0; l = liste_get_suivant(dlg, item, l)) v.push_back(l);
    return v;
}

void porte_selon_marques(fenetre dlg, int32_t liste, int32_t porte, const std::vector<int32_t>& marques)
{
    std::vector<int32_t> sel = choisies(dlg, liste);
    // The box is on only when every selected row is marked. An empty selection also turns it on,
    // since all_of is true of nothing.
    bool toutes = std::all_of(sel.begin(), sel.end(), [&](int32_t l) { return size_t(l) < marques.size() && marques[size_t(l)]; });
    dlg_set_porte(dlg, porte, toutes);
}

}  // namespace

// Writes up to SCHEMA_LIBELLE_TAILLE bytes, so texte must have that size. The path is obtained,
// formatted and released through the program's services.
void schema_libelle_lire(char* texte, const ii& schema)
{
    using get_fn = hmem (*)(bd_base*, const ii*);
    using formater_fn = hmem (*)(hmem, uint32_t, const bd_valeur*);
    using liberer_fn = void (*)(hmem);
    // Set first, so that a schema without a path, or a path that gives no text, leaves an empty
    // label.
    texte[0] = 0;
    // The service table holds untyped pointers: each cast must match the real function's
    // signature, which the compiler cannot check.
    hmem chemin = reinterpret_cast<get_fn>(g.services[ADDIN_SCHEMA_CHEMIN_GET])(g.base, &schema);
    if (!chemin) return;
    ii su = depot_joindre(g.base, schema, depot_attr(g.ctx, "repres_velq", "le_repres_velq_su"));
    hmem t = reinterpret_cast<formater_fn>(g.services[ADDIN_SCHEMA_CHEMIN_FORMATER])(chemin, ii_est_nul(&su) ? 0 : 4, nullptr);
    if (t) {
        str_ncpy(g.ctx, texte, static_cast<const char*>(mm_ptr(g.ctx, t)), SCHEMA_LIBELLE_TAILLE);
        mm_decr_refc(g.ctx, t);
    }
    // The path is released apart from its text, and also when formatting gave none.
    reinterpret_cast<liberer_fn>(g.services[ADDIN_SCHEMA_CHEMIN_LIBERER])(chemin);
}

namespace {

void objets_ouvrir(fenetre parent, dlg_schemas* d, int32_t genre)
{
    std::vector<int32_t> sel = choisies(parent, S_LISTE);
    if (sel.empty()) return;
    // Only the first selected row is opened. The choice points into the schemas vector, which must
    // therefore not grow while the window is up.
    portee_choix c{&d->p->schemas[size_t(sel.front())], genre};
    portee_choix* adresse = &c;
    fenetre f = 0;
    // What is passed is the address of c, which portee_objets_exec finds in data slot 0 and copies
    // at EV_CREER.
    dlg_creer2(g.ctx, &f, parent, g.module, DLG_PORTEE_OBJETS, DLG_MODAL, &portee_objets_exec, sizeof adresse, &adresse);
}

int schemas_commande(fenetre dlg, dlg_schemas* d, int32_t item)
{
    switch (item) {
    case 1:
        // Copies the marks back row by row, which relies on both vectors having kept the order and
        // size they had at EV_CREER.
        for (size_t i = 0; i < d->p->schemas.size(); ++i) d->p->schemas[i].choisi = d->marques[i];
        dlg_terminer(dlg);
        return 1;
    case 2: dlg_terminer(dlg); return 1;
    case S_TABLES: objets_ouvrir(dlg, d, PORTEE_TABLE); return 1;
    case S_VUES: objets_ouvrir(dlg, d, PORTEE_VUE); return 1;
    case S_GEN:
        for (int32_t l : choisies(dlg, S_LISTE)) {
            // The box's new state goes to every selected row, and each one is redrawn, as the list
            // shows marks from marques.
            d->marques[size_t(l)] = dlg_get_porte(dlg, S_GEN);
            liste_invalide(dlg, S_LISTE, l);
        }
        return 1;
    default: return 0;
    }
}

int objets_commande(fenetre dlg, dlg_objets* d, int32_t item)
{
    std::vector<portee_objet>& objets = d->choix.schema->objets;
    switch (item) {
    case 1:
        // Only rows of the kind shown are written back; objects of the other kind keep their
        // marks.
        for (size_t i = 0; i < d->positions.size(); ++i) objets[d->positions[i]].choisi = d->marques[i];
        dlg_terminer(dlg);
        return 1;
    case 2: dlg_terminer(dlg); return 1;
    case O_GEN:
        for (int32_t l : choisies(dlg, O_LISTE)) {
            d->marques[size_t(l)] = dlg_get_porte(dlg, O_GEN);
            liste_invalide(dlg, O_LISTE, l);
        }
        return 1;
    case O_TEMPORAIRES:
        // Sets the selection of every row, so that temporary tables end up selected and all others
        // deselected; marks do not change until the user uses the box.
        for (size_t i = 0; i < d->positions.size(); ++i)
            liste_select(dlg, O_LISTE, int32_t(i), objets[d->positions[i]].temporaire);
        porte_selon_marques(dlg, O_LISTE, O_GEN, d->marques);
        return 1;
    default: return 0;
    }
}

std::string nom_objet(const portee_objet& o) { return depot_texte(g.base, o.objet, depot_attr(g.ctx, "table", "nom")); }

std::string majuscules(std::string t)
{
    // toupper is undefined for negative values, which accented letters can have in a signed char,
    // hence the cast.
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

}  // namespace

void portee_dlg_poser(contexte_module* ctx, void* module, bd_base* base, void* const* services)
{
    g.ctx = ctx;
    g.module = module;
    g.base = base;
    g.services = services;
}

int portee_dlg_ouvrir(fenetre parent, portee* p)
{
    fenetre f = 0;
    // The pointer itself is the data passed, sizeof p bytes at &p; portee_dlg_exec gets it back
    // from slot 0.
    return dlg_creer2(g.ctx, &f, parent, g.module, DLG_PORTEE_SCHEMAS, DLG_MODAL, &portee_dlg_exec, sizeof p, &p);
}

int portee_dlg_exec(fenetre dlg, fen_evt* e)
{
    // Null until EV_CREER has stored the record, which is why EV_ITEM tests it.
    dlg_schemas* d = record<dlg_schemas>(dlg);
    switch (e->w[0]) {
    case EV_CREER: {
        d = new dlg_schemas{reinterpret_cast<portee*>(fen_get_data(dlg, 0)), {}};
        fen_set_data(dlg, 1, reinterpret_cast<intptr_t>(d));
        for (const portee_schema& s : d->p->schemas) d->marques.push_back(s.choisi);
        dlg_set_porte(dlg, S_GEN, 1);
        dlg_enable_item(dlg, S_TABLES, 0);
        dlg_enable_item(dlg, S_VUES, 0);
        // Comes after marques is filled, because EV_LISTE_TEXTES refuses rows beyond its size.
        liste_set(dlg, S_LISTE, int32_t(d->marques.size()));
        return 1;
    }
    case EV_ITEM: return d ? schemas_commande(dlg, d, int32_t(e->w[1])) : 0;
    case EV_FERMER: dlg_terminer(dlg); return 1;
    case EV_DETRUIRE:
        delete d;
        // Clears the slot so that a later event does not find the deleted record.
        fen_set_data(dlg, 1, 0);
        return 1;
    case EV_LISTE_SELECTION: {
        // Both buttons are turned off, then on again only for a single selected schema that has
        // objects of that kind.
        dlg_enable_item(dlg, S_TABLES, 0);
        dlg_enable_item(dlg, S_VUES, 0);
        std::vector<int32_t> sel = choisies(dlg, S_LISTE);
        if (sel.size() == 1) {
            const portee_schema& s = d->p->schemas[size_t(sel.front())];
            dlg_enable_item(dlg, S_TABLES, a_genre(s, PORTEE_TABLE));
            dlg_enable_item(dlg, S_VUES, a_genre(s, PORTEE_VUE));
        }
        porte_selon_marques(dlg, S_LISTE, S_GEN, d->marques);
        return 1;
    }
    case EV_LISTE_DOUBLE_CLIC: objets_ouvrir(dlg, d, PORTEE_TABLE); return 1;
    case EV_LISTE_COLONNES:
        liste_add_column_from_static2(dlg, S_LISTE, S_SCHEMA, 300);
        liste_add_column_from_static2(dlg, S_LISTE, S_GEN_TITRE, 40, LISTE_COL_COCHE);
        return 1;
    case EV_LISTE_TEXTES: {
        size_t l = size_t(e->w[2]);
        if (l >= d->marques.size()) return 0;
        char libelle[SCHEMA_LIBELLE_TAILLE];
        schema_libelle_lire(libelle, d->p->schemas[l].schema);
        liste_add_text_str(dlg, S_LISTE, libelle);
        liste_add_text_bool(dlg, S_LISTE, d->marques[l]);
        return 1;
    }
    default: return 0;
    }
}

int portee_objets_exec(fenetre dlg, fen_evt* e)
{
    dlg_objets* d = record<dlg_objets>(dlg);
    switch (e->w[0]) {
    case EV_CREER: {
        d = new dlg_objets{*reinterpret_cast<portee_choix*>(fen_get_data(dlg, 0)), {}, {}};
        fen_set_data(dlg, 1, reinterpret_cast<intptr_t>(d));
        dlg_set_porte(dlg, O_GEN, 1);
        char t[128] = "";
        sys_get_str_ind2(g.ctx, g.module, t, sizeof t, LISTE_PORTEE_GENRES, uint32_t(d->choix.genre));
        std::string genre = t;
        // Keeps what precedes the first comma: "A,b" gives "A". Without a comma find returns npos,
        // and substr keeps the whole text.
        dlg_set_libelle(dlg, O_GENRE, genre.substr(0, genre.find(',')).c_str());
        const std::vector<portee_objet>& objets = d->choix.schema->objets;
        for (size_t i = 0; i < objets.size(); ++i)
            if (objets[i].genre == d->choix.genre) {
                d->positions.push_back(i);
                d->marques.push_back(objets[i].choisi);
            }
        bool tables = d->choix.genre == PORTEE_TABLE;
        dlg_montrer_item(dlg, O_TEMPORAIRES, tables);
        dlg_montrer_item(dlg, O_TEMP_TITRE, tables);
        liste_set(dlg, O_LISTE, int32_t(d->positions.size()));
        return 1;
    }
    case EV_ITEM: return d ? objets_commande(dlg, d, int32_t(e->w[1])) : 0;
    case EV_FERMER: dlg_terminer(dlg); return 1;
    case EV_DETRUIRE:
        delete d;
        fen_set_data(dlg, 1, 0);
        return 1;
    case EV_LISTE_SELECTION: porte_selon_marques(dlg, O_LISTE, O_GEN, d->marques); return 1;
    // Typing in the list jumps to the first row whose name begins with the typed text, letter case
    // aside: "cl" finds "Client". That row becomes the only one selected; with no match nothing
    // changes.
    case EV_LISTE_FRAPPE: {
        std::string tape = majuscules(reinterpret_cast<const char*>(e->w[2]));
        for (size_t i = 0; i < d->positions.size(); ++i) {
            std::string nom = majuscules(nom_objet(d->choix.schema->objets[d->positions[i]]));
            if (nom.compare(0, tape.size(), tape) != 0) continue;
            for (size_t j = 0; j < d->positions.size(); ++j) liste_select(dlg, O_LISTE, int32_t(j), j == i);
            liste_set_top(dlg, O_LISTE, int32_t(i));
            porte_selon_marques(dlg, O_LISTE, O_GEN, d->marques);
            break;
        }
        return 1;
    }
    case EV_LISTE_COLONNES:
        liste_add_column_from_static2(dlg, O_LISTE, O_GENRE, 260);
        // This column exists for tables only, and EV_LISTE_TEXTES adds its value under the same
        // condition. If the two differed, the mark would land in the wrong column.
        if (d->choix.genre == PORTEE_TABLE) liste_add_column_from_static2(dlg, O_LISTE, O_TEMP_TITRE, 50, LISTE_COL_COCHE);
        liste_add_column_from_static2(dlg, O_LISTE, O_GEN_TITRE, 40, LISTE_COL_COCHE);
        return 1;
    case EV_LISTE_TEXTES: {
        size_t l = size_t(e->w[2]);
        if (l >= d->positions.size()) return 0;
        const portee_objet& o = d->choix.schema->objets[d->positions[l]];
        liste_add_text_str(dlg, O_LISTE, nom_objet(o).c_str());
        if (d->choix.genre == PORTEE_TABLE)
            liste_add_text_bool(dlg, O_LISTE, depot_entier(g.base, o.objet, depot_attr(g.ctx, "table", "est_temporaire")) == 1);
        liste_add_text_bool(dlg, O_LISTE, d->marques[l]);
        return 1;
    }
    default: return 0;
    }
}

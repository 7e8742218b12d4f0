/*
** modeller/relational/tools/palettes_relationnelles.cpp  --  the relational list palettes
**
** The Tables list shows each table of the diagram's model by the name the
** window shows (name, coded name or alias) and how many boxes it has in the
** diagram; Super-Tables shows the tables of the super-model beside their
** sub-table here; Column-Action Symbols writes the symbols dropped on a
** column into its action link; Action Categories dropped on a table box
** become its table's actions; Super-Tables dropped on the diagram come in
** through an integration from the super-model.  The application hook
** takes the category palettes' drops (a dictionary component, message 1)
** and those of Common Items and Data Structures (message 2).  The generic
** palette machinery (blocks, windows, selection, drags) is the diagram
** palettes'; this file only
** plugs the relational rows, texts, drops and window procedures into it.
** Typical load: tens to a few thousand tables, rebuilt on each change.
**
** Interface (outils_relationnels.h):  liste_rangee_classe, symboles_deposer, tables_deposer,
**     categories_action_deposer, action_creer_depuis_categorie, relationnel_hook_installer,
**     super_tables_deposer, tables_palette_proc, super_tables_palette_proc, palette_db_proc,
**     palette_sv_proc, table_rangee_texte, super_tables_colonnes, super_table_rangee_texte,
**     tables_liste_maj, item_par_numero_trouver, symbole_texte_ajouter, palettes_relationnelles_brancher
*/
#include "modeller/relational/tools/outils_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/diagram/palettes/palettes.h"
#include "modeller/diagram/selection.h"
#include "modeller/dictionary/hvk/dico.h"
#include "modeller/integration/engine/integ.h"
#include "modeller/relational/boite.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// These constants pair a concept with one of its attributes, and calling one, as in T_NOM(),
// yields the attribute description the database calls take. The prefix tells the concept: T_
// table, S_ model, B_ table box, G_ graphic object, D_ diagram, CA_ action category, A_ action,
// AC_ column-action link.
cpt::ref_attr T_NOM{"table", "nom"}, T_NOM_CODE{"table", "nom_code"}, T_ALIAS{"table", "alias"},
    T_USER{"table", "le_user"}, T_BOITES{"table", "les_rg_table"}, T_SOUS{"table", "les_table_so"},
    T_SCHEMA{"table", "le_repres_velq"}, T_ACTIONS{"table", "les_action"};
cpt::ref_attr S_TABLES{"repres_velq", "les_table"}, S_SUPER{"repres_velq", "le_repres_velq_su"},
    S_CATEGORIES{"repres_velq", "les_categ_action"}, S_SYMBOLES{"repres_velq", "les_symbole"};
cpt::ref_attr B_GRAPHIQUE{"rg_table", "le_rep_graphique"}, G_DIAGRAMME{"rep_graphique", "le_diagramme"},
    G_SELECT{"rep_graphique", "est_select"}, D_GRAPHIQUES{"diagramme", "les_rep_graphique"},
    D_CARACT{"diagramme", "s_caract_montre"}, D_SPEC{"diagramme", "s_spec_montre"};
cpt::ref_attr CA_ALIAS{"categ_action", "alias"}, CA_NOM_CODE{"categ_action", "nom_code"},
    CA_NOTICE{"categ_action", "notice"}, A_NOM{"action", "nom"}, A_ALIAS{"action", "alias"},
    A_NOM_CODE{"action", "nom_code"}, A_SEQUENCE{"action", "sequence"}, B_TABLE{"rg_table", "le_table"},
    D_ACTIONS_MONTRE{"diagramme", "s_action_montre"};
cpt::ref_attr CA_CATEGORIE{"categ_action", "categorie"}, CA_NOM{"categ_action", "nom"},
    A_CATEGORIE{"action", "le_categ_action"}, C_ACTIONS{"colonne", "les_action_col"}, C_TABLE{"colonne", "le_table"},
    C_SCHEMA{"colonne", "le_repres_velq"}, AC_ACTION{"action_col", "le_action"}, AC_COLONNE{"action_col", "le_colonne"},
    AC_SCHEMA{"action_col", "le_repres_velq"}, AC_SYMBOLE{"action_col", "symbole"}, SY_NOM{"symbole", "nom"},
    SY_SEQUENCE{"symbole", "sequence"};
cpt::ref_comp ACTION_COL{"action_col"};
cpt::ref_attr G_ROLE{"rep_graphique", "le_role"}, T_DIRECTIONS{"table", "les_direction"}, DI_TABLE_ETRAN{"direction", "le_table_etran"},
    DI_CONNECTEUR{"direction", "le_connecteur"}, T_COLONNES{"table", "les_colonne"},
    C_SEQUENCE{"colonne", "sequence"};

/* The hook in place before the relational one, for the messages it does not answer. */
appli_hook_fn g_hook_precedent = nullptr;

/* The longest symbol text an action link holds. */
constexpr size_t SYMBOLE_MAX = 241;

// Returns a reference into the shared palette table, so a write through it changes the palette for
// later users too. The index is not checked: pass one of the PAL_ constants.
palette_description& ligne_palette(uint32_t n) { return palettes_table()[n]; }

// The mode is read from the diagram on each call, so a change of naming shows at the next fill. No
// window counts as mode 0, the plain name.
uint32_t mode_nommage(fen_repres* f)
{
    return f ? cpt::lire_entier(f->base, &f->diagramme, D_CARACT()) : 0;
}

// Mode 1 gives the coded name, 2 the alias, and any other value falls back to the name, so the
// result can go straight to ot::nom.
const meta_attr* attribut_nommage(uint32_t mode)
{
    return mode == 1 ? T_NOM_CODE() : mode == 2 ? T_ALIAS() : T_NOM();
}

// The owner's component is found from the object itself and its "nom" attribute looked up by name,
// so no owner concept is fixed here. A table without an owner gives an empty string, which sorts
// ahead of the named owners in the lists.
std::string proprietaire_nom(bd_base* base, const ii* table)
{
    ii u{};
    if (!cpt::lien(base, table, T_USER(), &u)) return {};
    const meta_comp* c = ii_to_pmcomp(base, u.objet);
    const meta_attr* a = c ? bd_pmattr_from_nom_tf(base->ctx, c, "nom", bd_tool_filter(base->ctx)) : nullptr;
    return a ? ot::nom(base, &u, a) : std::string();
}

// A row begins with the object and the handle of its text, followed by ligne_extra bytes set to
// zero. The object must stay first, because super_tables_textes copies it back from the start of
// the row. The text block has one byte more than the text for the closing null.
void ligne_ajouter(palette_bloc* b, db_objet objet, const std::string& texte)
{
    contexte_module* c = qor_ctx();
    hmem h = mm_alloc(c, tag4("TXT "), texte.size() + 1, 1);
    std::memcpy(mm_ptr(c, h), texte.c_str(), texte.size() + 1);
    struct rangee {
        db_objet objet;
        hmem texte;
    } r{objet, h};
    std::vector<uint8_t> ligne(b->description->ligne_extra + sizeof r);
    std::memcpy(ligne.data(), &r, sizeof r);
    vec_inserer(c, b->lignes, -1, ligne.data());
}

// The diagram window a palette works on may have been closed since it was recorded, so its
// existence is tested before its data is read. Callers must expect null and then do nothing or
// beep.
fen_repres* cible(palette_bloc* b)
{
    if (!b || !b->cible || !fen_existe(b->cible)) return nullptr;
    return fen_repres_de_handle(hmem(fen_get_data(b->cible, 0)));
}

/* ---- Tables ---- */

void tables_remplir(palette_bloc* b)
{
    fen_repres* f = cible(b);
    if (!f || !b->base) return;
    bd_base* base = f->base;
    const uint32_t mode = mode_nommage(f);
    const meta_attr* a = attribut_nommage(mode);
    struct rangee {
        std::string proprietaire, cle;
        ii t;
    };
    std::vector<rangee> v;
    for (const ii& t : ot::membres(base, &f->repres, S_TABLES()))
        v.push_back({proprietaire_nom(base, &t), ot::nom(base, &t, a), t});
    // Rows are grouped by owner, then ordered by the name in the current mode, not by the finished
    // text with its count. Comparison is by bytes, so "Zone" comes before "article". Equal keys
    // keep the order of the model's table list.
    std::stable_sort(v.begin(), v.end(), [](const rangee& x, const rangee& y) {
        return x.proprietaire != y.proprietaire ? x.proprietaire < y.proprietaire : x.cle < y.cle;
    });
    for (const rangee& r : v) ligne_ajouter(b, r.t.objet, table_rangee_texte(f, &r.t));
}

/* ---- Super-Tables ---- */

void super_tables_remplir(palette_bloc* b)
{
    fen_repres* f = cible(b);
    if (!f) return;
    bd_base* base = f->base;
    ii super{};
    // A model without a super-model leaves the list empty; this is a normal case, not an error.
    if (!cpt::lien(base, &f->repres, S_SUPER(), &super)) return;
    struct rangee {
        std::string proprietaire, nom;
        ii t;
    };
    std::vector<rangee> v;
    for (const ii& t : ot::membres(base, &super, S_TABLES()))
        v.push_back({proprietaire_nom(base, &t), ot::nom(base, &t, T_NOM()), t});
    // Unlike Tables, this order ignores the naming mode, since both columns of the palette show
    // plain names.
    std::stable_sort(v.begin(), v.end(), [](const rangee& x, const rangee& y) {
        return x.proprietaire != y.proprietaire ? x.proprietaire < y.proprietaire : x.nom < y.nom;
    });
    for (const rangee& r : v) ligne_ajouter(b, r.t.objet, r.nom);
}

// Called for a row's two texts. The row holds bytes, so the object is copied out rather than read
// through a cast, and an identifier is rebuilt around it. Both texts are added even when empty, so
// the sub-table name cannot slip into the first column; without a target window both stay blank.
int super_tables_textes(const void* ligne, palette_bloc* b, fen_evt* e)
{
    db_objet objet = 0;
    std::memcpy(&objet, ligne, sizeof objet);
    fen_repres* f = cible(b);
    std::string nom, sous;
    if (f) {
        ii t = ii{};
        t.type = bd_type_ii();
        t.objet = objet;
        super_table_rangee_texte(f, &t, &nom, &sous);
    }
    liste_add_text_str(b->fenetre, int32_t(e->w[1]), nom.c_str());
    liste_add_text_str(b->fenetre, int32_t(e->w[1]), sous.c_str());
    return 1;
}

/* ---- Column-Action Symbols ---- */

void symboles_remplir(palette_bloc* b)
{
    fen_repres* f = cible(b);
    if (!f) return;
    bd_base* base = f->base;
    std::vector<std::pair<uint32_t, ii>> v;
    for (const ii& s : ot::membres(base, &f->repres, S_SYMBOLES())) v.push_back({cpt::lire_entier(base, &s, SY_SEQUENCE()), s});
    // Symbols follow their sequence number rather than their name, and the stable sort keeps equal
    // numbers in the model's order.
    std::stable_sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& s : v) ligne_ajouter(b, s.second.objet, ot::nom(base, &s.second, SY_NOM()));
}

/* ---- Action Categories ---- */

cpt::ref_attr CA_SEQUENCE{"categ_action", "sequence"};

// Rows come in the categories' sequence order, with the category name as text.
// categories_action_deposer later gets the objects back through the selection, so the text plays
// no part in the drop.
void categories_remplir(palette_bloc* b)
{
    fen_repres* f = cible(b);
    if (!f) return;
    bd_base* base = f->base;
    std::vector<std::pair<uint32_t, ii>> v;
    for (const ii& c : ot::membres(base, &f->repres, S_CATEGORIES()))
        v.push_back({cpt::lire_entier(base, &c, CA_SEQUENCE()), c});
    std::stable_sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& c : v) ligne_ajouter(b, c.second.objet, ot::nom(base, &c.second, CA_NOM()));
}

// Triggers are registered at creation when the block has none yet; without that test a further
// creation event could register them twice. Each event, creation included, then goes on to the
// common palette procedure.
int categories_proc(palette_bloc* b, fen_evt* e)
{
    if (e->w[0] == EV_CREER && (!b->trigs || vec_get_nb(qor_ctx(), b->trigs) == 0)) {
        palette_description* p = b->description;
        palette_trig_ajouter(p, 1, cpt::ref_comp{"categ_action"}(), 0);
        palette_trig_ajouter(p, 0, CA_NOM(), 0);
        palette_trig_ajouter(p, 0, CA_SEQUENCE(), 0);
        palette_trig_ajouter(p, 0, A_CATEGORIE(), 0x600);
    }
    return palette_proc_defaut(b, e);
}

int categories_fen_proc(::fenetre w, fen_evt* e) { return palette_bloc_appeler(w, e, &categories_proc); }

/* The current cell of Column-Action Symbols, in the block's extra bytes. */
int32_t& cellule(palette_bloc* b) { return *static_cast<int32_t*>(b->extra()); }

// An item event with 2 in its second word stores the chosen cell and stops here, without reaching
// the common procedure. The stored cell stays in the block until symboles_deposer reads it, so the
// cell current at drop time decides which action the symbols go to.
int symboles_proc(palette_bloc* b, fen_evt* e)
{
    if (e->w[0] == EV_ITEM && e->w[1] == 2) {
        cellule(b) = int32_t(e->w[2]);
        return 1;
    }
    if (e->w[0] == EV_CREER) {
        palette_description* p = b->description;
        if (!b->trigs || vec_get_nb(qor_ctx(), b->trigs) == 0) {
            palette_trig_ajouter(p, 1, cpt::ref_comp{"symbole"}(), 0);
            palette_trig_ajouter(p, 0, SY_NOM(), 0);
            palette_trig_ajouter(p, 0, SY_SEQUENCE(), 0);
        }
    }
    return palette_proc_defaut(b, e);
}

int symboles_fen_proc(::fenetre w, fen_evt* e) { return palette_bloc_appeler(w, e, &symboles_proc); }

/* The action category of a cell: Query, Insert, Update. */
uint32_t categorie_de_cellule(int32_t c) { return c == 1 ? 2u : c == 2 ? 1u : 0u; }

/* The table's action of the category, created from it when missing. */
ii action_trouver_creer(bd_base* base, const ii* table, const ii* categorie)
{
    // The match is on the link to the category, not on the name, so an action renamed by the user
    // is still found. If several actions share the category, the first one in the table's list is
    // taken.
    for (const ii& a : ot::membres(base, table, T_ACTIONS())) {
        ii c{};
        if (cpt::lien(base, &a, A_CATEGORIE(), &c) && ot::meme(c, *categorie)) return a;
    }
    ii action{};
    action_creer_depuis_categorie(&action, nullptr, categorie, table, 0, 1);
    return action;
}

// Must run inside a transaction, which symboles_deposer opens. It goes from cell to category, from
// category to the table's action, and from action to the column's link, creating the action or the
// link when missing, then appends the symbols to the link's text.
void symboles_appliquer(fen_repres* f, const ii& colonne, int32_t cell, const std::vector<std::string>& noms)
{
    bd_base* base = f->base;
    // Written before the category lookup, so the diagram's display flag is set even when the model
    // has no category for the cell and the rest is skipped.
    cpt::ecrire_entier(base, &f->diagramme, D_SPEC(), 1);
    ii categorie{}, table{};
    // Cell 1 asks for category 2, cell 2 for category 1, and any other cell for category 0.
    if (!item_par_numero_trouver(&f->repres, &categorie, categorie_de_cellule(cell))) return;
    cpt::lien(base, &colonne, C_TABLE(), &table);
    const ii action = action_trouver_creer(base, &table, &categorie);
    ii lien{};
    // The null flag marks "no link found yet"; the loop replaces the whole value on a match.
    // Without the flag the test after the loop could not tell a missing link from a found one.
    lien.flags = II_NUL;
    for (const ii& l : ot::membres(base, &colonne, C_ACTIONS())) {
        ii a{};
        if (cpt::lien(base, &l, AC_ACTION(), &a) && ot::meme(a, action)) {
            lien = l;
            break;
        }
    }
    // One link serves a column and an action, so a second drop on the same cell extends the
    // existing text instead of adding another link. A new link is tied to the column, the action
    // and the column's model.
    if (ii_est_nul(&lien)) {
        ii schema{};
        cpt::lien(base, &colonne, C_SCHEMA(), &schema);
        bdut_add(base, &lien, ACTION_COL());
        cpt::ecrire_lien(base, &lien, AC_COLONNE(), &colonne);
        cpt::ecrire_lien(base, &lien, AC_ACTION(), &action);
        cpt::ecrire_lien(base, &lien, AC_SCHEMA(), &schema);
    }
    std::string texte = ot::nom(base, &lien, AC_SYMBOLE());
    // Names are added one at a time to what the link already holds. From an empty text, the names
    // "I", "U" and "+" give "I", then "I U", then "I U+".
    for (const std::string& n : noms) texte = symbole_texte_ajouter(texte, n);
    bd_valeur v = cpt::nul(AC_SYMBOLE());
    hmem h = 0;
    str_to_ident(base->ctx, &h, texte.c_str());
    // The value starts out null; clearing its flags makes it count as present, and the text handle
    // is then copied into its bytes. With the flags left as they were, the symbol would still be
    // written as null.
    v.flags = 0;
    std::memcpy(bd_val(&v), &h, sizeof h);
    bdut_modifier(base, &lien, AC_SYMBOLE(), &v);
}

// Copies the selected rows' objects into a vector. The drop handlers call this before they open
// their transaction, so they loop over a fixed list while the database changes under the palette.
std::vector<ii> selection(palette_bloc* b)
{
    std::vector<ii> v;
    palette_sel_enum it;
    ii id{};
    palette_sel_enum_debut(&it, b, 0, &id);
    while (palette_sel_enum_suivant(&it)) v.push_back(id);
    return v;
}

/* The first tool of a work-mode palette stands for no tool. */
int palette_mode_proc(::fenetre w, fen_evt* e, int32_t premier)
{
    palette_bloc* b = e->w[0] == EV_CREER ? nullptr : palette_bloc_de(w);
    if (e->w[0] == EV_CREER) {
        if (e->w[1]) {
            // On creation the event carries a pointer to the block's handle, which is checked for
            // validity before use. The position of the main tools palette is copied in before the
            // common procedure handles the creation; an empty rectangle there leaves this
            // palette's own position alone.
            const hmem h = *reinterpret_cast<const hmem*>(e->w[1]);
            auto* bloc = h && mm_est_valide(h) ? static_cast<palette_bloc*>(mm_ptr(qor_ctx(), h)) : nullptr;
            const rect& principale = ligne_palette(PAL_OUTILS).position;
            if (bloc && !rect_est_vide(&principale)) bloc->description->position = principale;
        }
        const int r = palette_outils_fen_proc(w, e);
        fen_montrer(w, 0);
        dlg_enable_curseur(w, 1, premier, 0);
        return r;
    }
    (void)b;
    return palette_outils_fen_proc(w, e);
}

}  // namespace

/* ---- interface ---- */

int action_creer_depuis_categorie(ii* action, const char* nom, const ii* categorie, const ii* table, int sauter,
                                  int unique)
{
    // A null name means the category's own name. With "sauter" set, an action of the same name
    // makes the call return 0 with nothing created; otherwise it returns 1 after creating one. The
    // scan comes before any value is built, so that early return has nothing to release.
    bd_base* base = base_courante();
    const std::string nom_action = nom ? std::string(nom) : ot::nom(base, categorie, CA_NOM());
    const std::string alias = ot::nom(base, categorie, CA_ALIAS());
    const std::string nom_code = ot::nom(base, categorie, CA_NOM_CODE());
    bool alias_libre = true, code_libre = true;
    for (const ii& a : ot::membres(base, table, T_ACTIONS())) {
        if (sauter && ot::nom(base, &a, A_NOM()) == nom_action) return 0;
        // An empty alias or coded name never counts as taken, so categories without them do not
        // clash with each other.
        if (!alias.empty() && ot::nom(base, &a, A_ALIAS()) == alias) alias_libre = false;
        if (!nom_code.empty() && ot::nom(base, &a, A_NOM_CODE()) == nom_code) code_libre = false;
    }
    ii schema{};
    cpt::lien(base, table, T_SCHEMA(), &schema);
    bd_valeur v_nom = cpt::nul(A_NOM());
    hmem h = 0;
    str_to_ident(base->ctx, &h, nom_action.c_str());
    v_nom.flags = 0;
    std::memcpy(bd_val(&v_nom), &h, sizeof h);
    /* Alias and coded name are unique in a table: a second action of the same category goes without them. */
    bd_valeur v_alias = (unique && !alias_libre) ? cpt::nul(A_ALIAS()) : ed::lire(base, categorie, CA_ALIAS());
    // Example: a table already has an action with alias "Q" and a category with alias "Q" is
    // dropped. With "unique" set the new action gets a null alias but keeps the name, so two
    // actions may bear the same name. With "unique" at 0 the alias is copied even if taken.
    bd_valeur v_code = (unique && !code_libre) ? cpt::nul(A_NOM_CODE()) : ed::lire(base, categorie, CA_NOM_CODE());
    bd_valeur v_notice = ed::lire(base, categorie, CA_NOTICE());
    bd_valeur v_sequence = cpt::nul(A_SEQUENCE());
    // The five values are released on both paths, after success and before the exception goes on.
    // A value added here must join both lists.
    try {
        sequence_suivante_defaut(base, table, T_ACTIONS(), &v_sequence);
        action_creer(base, action, &schema, table, &v_nom, &v_code, &v_alias, &v_sequence, categorie, &v_notice);
    } catch (...) {
        for (bd_valeur* v : {&v_nom, &v_alias, &v_code, &v_notice, &v_sequence}) bd_mem_incr_decr(base->ctx, v, 0);
        throw;
    }
    for (bd_valeur* v : {&v_nom, &v_alias, &v_code, &v_notice, &v_sequence}) bd_mem_incr_decr(base->ctx, v, 0);
    return 1;
}

// The point must hit a table box that leads to a table; if not, it beeps and no transaction is
// opened. Names are not tested ("sauter" is 0), so dropping a category twice gives two actions,
// the second without an alias or coded name already in use.
void categories_action_deposer(palette_bloc* b, const point* pt, intptr_t)
{
    fen_repres* f = cible(b);
    ii boite{}, table{};
    std::string nom_concept;
    if (!f || !ot::role_au_point(f, *pt, nullptr, &boite, &nom_concept) || nom_concept != "rg_table" ||
        !cpt::lien(f->base, &boite, B_TABLE(), &table)) {
        sys_beep();
        return;
    }
    const std::vector<ii> categories = selection(b);
    ot::attente attente;
    ot::transaction(f->base, "", [&] {
        for (const ii& c : categories) {
            ii action{};
            action_creer_depuis_categorie(&action, nullptr, &c, &table, 0, 1);
        }
        // Set in the same transaction as the new actions, so the display flag and the actions are
        // kept or undone together.
        cpt::ecrire_entier(f->base, &f->diagramme, D_ACTIONS_MONTRE(), 1);
    }, b);
}

// A space goes in only between existing text and a name that begins with a letter: "I" plus "U"
// gives "I U", while "I" plus "+" gives "I+". The cast to unsigned char is needed because isalpha
// is undefined for negative values.
std::string symbole_texte_ajouter(const std::string& texte, const std::string& nom)
{
    std::string r;
    if (texte.empty()) r = nom;
    else r = texte + (!nom.empty() && std::isalpha(static_cast<unsigned char>(nom[0])) ? " " : "") + nom;
    // The limit is in bytes, and the cut must not split a UTF-8 character. If a two-byte character
    // sits at offsets 240 and 241, the byte at 241 is a continuation byte, so the cut moves back
    // to 240 and the character is dropped whole.
    if (r.size() > SYMBOLE_MAX) {
        size_t n = SYMBOLE_MAX;
        while (n > 0 && (static_cast<unsigned char>(r[n]) & 0xC0) == 0x80) --n;
        r.resize(n);
    }
    return r;
}

// Finds the model's first category with the given number; on failure it returns 0 and leaves the
// output untouched.
int item_par_numero_trouver(const ii* modele, ii* item, uint32_t numero)
{
    bd_base* base = base_courante();
    for (const ii& c : ot::membres(base, modele, S_CATEGORIES())) {
        bool nul = false;
        // The null flag keeps a category without a number from passing for category 0, which is a
        // real request from the symbols grid.
        if (cpt::lire_entier(base, &c, CA_CATEGORIE(), &nul) == numero && !nul) {
            *item = c;
            return 1;
        }
    }
    return 0;
}

// Example for a table "Client" coded "CLI" in coded-name mode: one box gives "CLI (Client)", two
// give "CLI (Client) [2]", none gives "CLI (Client) [0]". Exactly one box is the usual case and
// shows no count. In plain-name mode the part in brackets is left out.
std::string table_rangee_texte(fen_repres* f, const ii* table)
{
    if (!f) return {};
    bd_base* base = f->base;
    uint32_t nb = 0;
    for (const ii& boite : ot::membres(base, table, T_BOITES())) {
        ii g{}, d{};
        // A table's boxes may lie in several diagrams, so each is followed through its graphic
        // object to its diagram, and just those of this window's diagram are counted.
        if (cpt::lien(base, &boite, B_GRAPHIQUE(), &g) && cpt::lien(base, &g, G_DIAGRAMME(), &d) && ot::meme(d, f->diagramme))
            ++nb;
    }
    const uint32_t mode = mode_nommage(f);
    std::string t = ot::nom(base, table, T_NOM());
    if (mode != 0) t = ot::nom(base, table, attribut_nommage(mode)) + " (" + t + ")";
    if (nb != 1) t += " [" + std::to_string(nb) + "]";
    return t;
}

// A super-table can have sub-tables in several models; the first one in this diagram's model is
// named, and the second text stays empty if there is none. The window must not be null, as it is
// used without a test.
void super_table_rangee_texte(fen_repres* f, const ii* super_table, std::string* nom, std::string* sous_nom)
{
    bd_base* base = f->base;
    *nom = ot::nom(base, super_table, T_NOM());
    sous_nom->clear();
    for (const ii& s : ot::membres(base, super_table, T_SOUS())) {
        ii schema{};
        if (cpt::lien(base, &s, T_SCHEMA(), &schema) && ot::meme(schema, f->repres)) {
            *sous_nom = ot::nom(base, &s, T_NOM());
            return;
        }
    }
}

// Splits the list into two equal columns, in the order super_tables_textes adds its texts. A width
// of 301 gives columns of 150 starting at 0 and 150, leaving one pixel over; the minimum of 1
// keeps a very narrow list from asking for a zero width.
int super_tables_colonnes(palette_bloc* b, fen_evt* e)
{
    const int32_t item = int32_t(e->w[1]);
    const int32_t moitie = std::max(1, b->liste_largeur / 2);
    liste_add_column(b->fenetre, item, 0, moitie, 0, "");
    liste_add_column(b->fenetre, item, moitie, moitie, 0, "");
    return 1;
}

// A table box alone is not enough: the point must also fall on one of its columns, or it beeps.
// Names and cell are read first, so the transaction works on values fixed at the time of the drop.
void symboles_deposer(palette_bloc* b, const point* pt, intptr_t)
{
    fen_repres* f = cible(b);
    ii role{}, colonne{};
    std::string nom_concept;
    if (!f || !ot::role_au_point(f, *pt, nullptr, &role, &nom_concept) || nom_concept != "rg_table" ||
        !colonne_au_point(&colonne, &role, nullptr, f, *pt)) {
        sys_beep();
        return;
    }
    std::vector<std::string> noms;
    for (const ii& s : selection(b)) noms.push_back(ot::nom(f->base, &s, SY_NOM()));
    const int32_t cell = cellule(b);
    ot::attente attente;
    ot::transaction(f->base, "", [&] { symboles_appliquer(f, colonne, cell, noms); }, b);
}

// Each selected table gets a new box, created with the same drop point. No hit test is made, so a
// drop over an existing box is accepted as well.
void tables_deposer(palette_bloc* b, const point* pt, intptr_t)
{
    fen_repres* f = cible(b);
    if (!f) return;
    bd_base* base = f->base;
    const std::vector<ii> tables = selection(b);
    ot::attente attente;
    ot::transaction(base, "", [&] {
        for (const ii& t : tables) {
            ii boite{}, g{};
            repres_creer(&t, f, pt, nullptr, &boite);
            // The old selection is cleared for each table in turn, so after dropping A, B and C
            // the box of C is left selected. Graphic objects not selected are skipped, which
            // avoids writing to the whole diagram.
            for (const ii& x : ot::membres(base, &f->diagramme, D_GRAPHIQUES()))
                if (cpt::lire_entier(base, &x, G_SELECT())) cpt::ecrire_entier(base, &x, G_SELECT(), 0);
            if (cpt::lien(base, &boite, B_GRAPHIQUE(), &g)) cpt::ecrire_entier(base, &g, G_SELECT(), 1);
        }
    }, b);
}

namespace {

/* The Super-Tables drop: the dropped tables and the connectors between them
** integrated from the super-model, then their sub-tables selected here. */
int super_tables_integrer(fen_repres* f, const std::vector<ii>& super_tables)
{
    // Returns 0 when nothing is selected, the model has no super-model or the integration does not
    // succeed, and 1 once the sub-tables are selected.
    bd_base* base = f->base;
    ii super{};
    if (super_tables.empty() || !cpt::lien(base, &f->repres, S_SUPER(), &super)) return 0;
    /* What the drop brings: the tables and the connectors whose both ends are among them. */
    integ_requete r;
    // Both models live in the same database, so source and destination differ by model alone: from
    // the super-model down to the diagram's own.
    r.base_source = r.base_destination = base;
    r.schema_source = super;
    r.schema_destination = f->repres;
    r.options = INTEG_O_RESTREINT | INTEG_O_AUTO | INTEG_O_APPELANT | INTEG_O_CLES_ETRANGERES;
    r.tables = super_tables;
    auto parmi = [&](const ii& t) {
        return std::any_of(super_tables.begin(), super_tables.end(), [&](const ii& x) { return ot::meme(x, t); });
    };
    for (const ii& t : super_tables)
        for (const ii& d : ot::membres(base, &t, T_DIRECTIONS())) {
            ii etran{}, c{};
            if (!cpt::lien(base, &d, DI_TABLE_ETRAN(), &etran) || !parmi(etran) || !cpt::lien(base, &d, DI_CONNECTEUR(), &c))
                continue;
            // A connector between two dropped tables is met from each end. With A and B dropped,
            // A's direction adds it and B's direction finds it already listed.
            if (std::none_of(r.connecteurs.begin(), r.connecteurs.end(), [&](const ii& x) { return ot::meme(x, c); }))
                r.connecteurs.push_back(c);
        }
    /* The run commits or rolls back the transaction opened here, and frees the scope. */
    bd_log_debut_nommer(base, nullptr);
    // A failure while the scope is being prepared comes before the run takes charge of the
    // transaction, so it must be rolled back here. The state test leaves out the case where the
    // transaction is no longer open.
    try {
        if (mode_travail & MODE_NEWERA) scope_etat_predefini(&r.portee, base, &f->projet, SCOPE_FUSION);
        else scope_etat_init(&r.portee, base, &super, SCOPE_SEL_SOUS);
    } catch (...) {
        if (base->trans_etat >= BD_ETAT_MOTEUR) bd_log_rollback(base);
        throw;
    }
    if (!integ_executer(&r)) return 0;
    /* The dropped tables' sub-tables here, now the integration made or found them. */
    occ_ensemble e = occ_ensemble_creer(qor_ctx());
    try {
        for (const ii& t : super_tables)
            for (const ii& so : ot::membres(base, &t, T_SOUS())) {
                ii schema{};
                if (cpt::lien(base, &so, T_SCHEMA(), &schema) && ot::meme(schema, f->repres)) occ_ensemble_ajouter(e, &so);
            }
        // The selection needs a transaction of its own, since the run has already ended the first.
        // The set is filled beforehand and freed whether this succeeds or throws.
        ot::transaction(base, "", [&] { selection_depuis_vecteur(f, e); });
    } catch (...) {
        occ_ensemble_liberer(e);
        throw;
    }
    occ_ensemble_liberer(e);
    return 1;
}

}  // namespace

void super_tables_deposer(palette_bloc* b, const point*, intptr_t)
{
    fen_repres* f = cible(b);
    if (!f) return;
    const std::vector<ii> tables = selection(b);
    ot::attente attente;
    erreur_cadre cadre(qor_ctx());
    try {
        super_tables_integrer(f, tables);
    } catch (const erreur_qor& e) {
        // A database error that process_db_error deals with ends here; any other goes on to the
        // caller.
        if (!process_db_error(e.code, nullptr)) throw;
    }
}

namespace {

/* Message 1 of the application hook: a dictionary component (or its data
** structure) dropped from a category palette. */
int composante_deposee(const intptr_t* m, fen_repres* f)
{
    // Slots read from the message: 1 and 2 the drop point, 3 and 4 whether an object was hit and
    // which, 5 the option cells, 7 the component, 8 its data-structure kind. Without a window or a
    // component the message is reported as not handled.
    if (!f || !m[7]) return 0;
    dico_depot_requete r{};
    r.message = 1;
    r.pt = point{int32_t(m[1]), int32_t(m[2])};
    /* The hit object is the box's graphic object; the request wants the box. */
    r.symbole.flags |= II_NUL;
    // The request's symbol is marked null beforehand and replaced only if the hit object leads to
    // a box, so a drop on the background reaches the update with a null symbol.
    if (m[3] && m[4]) {
        ii boite{};
        if (cpt::lien(f->base, reinterpret_cast<const ii*>(m[4]), G_ROLE(), &boite)) r.symbole = boite;
    }
    /* The left grid's cells are the options: name, exact columns, update columns. */
    r.options = uint32_t(m[5]) & (DEPOT_NOMMER | DEPOT_EXACT | DEPOT_MAJ);
    r.composante = *reinterpret_cast<const ii*>(m[7]);
    /* A category of components has a data-structure kind; a plain one lists data structures. */
    r.mode_composante = m[8] != 0 ? 1 : 0;
    structure_composantes_maj(&r, f);
    return 1;
}

/* Message 2 of the application hook: rows of Common Items or Data
** Structures dropped.  On a table box each row becomes a column of its
** table, numbered after the table's columns by tens; data structures
** dropped on the background update the model from the repository. */
int lignes_deposees(const intptr_t* m, fen_repres* f)
{
    // Slots read from the message: 1 the palette's block, 2 non-zero for common items, 6 and 7
    // whether an object was hit and which. After these are accepted the answer is 1 even when the
    // drop is refused, so the caller takes it as handled.
    auto* b = reinterpret_cast<palette_bloc*>(m[1]);
    if (!f || !b) return 0;
    bd_base* base = f->base;
    const std::vector<ii> lignes = selection(b);
    if (m[6] && m[7]) {
        ii boite{}, table{}, schema{};
        const meta_comp* c = nullptr;
        if (cpt::lien(base, reinterpret_cast<const ii*>(m[7]), G_ROLE(), &boite)) c = ii_to_pmcomp(base, boite.objet);
        // A graphic object can stand for something other than a table, so the component's name is
        // checked before the table link is read.
        if (!c || std::strcmp(c->nom, "rg_table") != 0 || !cpt::lien(base, &boite, B_TABLE(), &table)) {
            sys_beep();
            return 1;
        }
        cpt::lien(base, &table, T_SCHEMA(), &schema);
        // Numbering starts from the highest sequence, not from the column count. With columns at
        // 10, 20 and 35 and two rows dropped, the new ones get 45 and 55; in an empty table the
        // first gets 10.
        uint32_t sequence = 0;
        for (const ii& col : ot::membres(base, &table, T_COLONNES()))
            sequence = std::max(sequence, cpt::lire_entier(base, &col, C_SEQUENCE()));
        ot::attente attente;
        ot::transaction(base, "", [&] {
            for (const ii& source : lignes) {
                ii col{};
                colonne_creer_depuis(&col, &schema, &table, &source);
                cpt::ecrire_entier(base, &col, C_SEQUENCE(), sequence += 10);
            }
        });
        return 1;
    }
    if (m[2]) return 1;     /* common items need a table */
    using depot_fn = void (*)(const ii* structure, fen_repres* f, fenetre progression);
    ot::attente attente;
    /* The user sees which structure is being processed, then that the model is being written:
    ** a large structure takes long on both counts. */
    struct progression {
        fenetre dlg = 0;
        progression()
        {
            fenetre haut = fen_get_top(qor_ctx(), FEN_DOCUMENT);
            if (!haut) haut = fen_get_top(qor_ctx(), FEN_BUREAU);
            dlg_creer2(qor_ctx(), &dlg, haut, nullptr, DLG_STRUCTURES_DEPOT, DLG_NON_MODAL, &progression_proc, 0, nullptr);
        }
        ~progression()
        {
            // Done in the destructor so that the dialog also closes when the transaction throws.
            // The window may already be gone by then, hence the existence test.
            if (dlg && fen_existe(dlg)) dlg_terminer(dlg);
        }
        static int progression_proc(fenetre, fen_evt*) { return 0; }
    } p;
    ot::transaction(base, "", [&] {
        // The update procedure is found by name at run time and cast, so the compiler cannot check
        // it: depot_fn must match the real signature exactly.
        auto maj = reinterpret_cast<depot_fn>(ot::procedure_requise("structure_depot_maj"));
        for (const ii& s : lignes) maj(&s, f, p.dlg);
        if (p.dlg) dlg_set_libelle(p.dlg, 1, cpt::liste_texte(LISTE_STRUCTURES_DEPOT, 1).c_str());
    });
    return 1;
}

// Answers messages 1 and 2 and passes anything else, a null message included, to the hook that was
// in place before, or returns 0 if there was none.
int relationnel_hook(intptr_t* m, void* objet)
{
    if (m && m[0] == 1) return composante_deposee(m, static_cast<fen_repres*>(objet));
    if (m && m[0] == 2) return lignes_deposees(m, static_cast<fen_repres*>(objet));
    return g_hook_precedent ? g_hook_precedent(m, objet) : 0;
}

}  // namespace

// Answers the messages sent to a list's row class: 10 refills the list, 7 swaps a diagram for one
// of the super-model, and 1 treats a component drop as the application hook does, but with the
// window taken from the block. Other messages return 0.
int liste_rangee_classe(palette_bloc* b, intptr_t* message)
{
    switch (message[0]) {
    case 10:
        palette_liste_remplir(b);
        return 1;
    case 7: {
        /* The first diagram of the super-model of the given diagram's model. */
        bd_base* base = base_courante();
        auto* diagramme = reinterpret_cast<ii*>(message[1]);
        ii schema{}, super{};
        static cpt::ref_attr DG_SCHEMA{"diagramme", "le_repres_velq"}, S_DIAGRAMMES{"repres_velq", "les_diagramme"};
        // The caller's diagram is overwritten in place, and only once a super-model with at least
        // one diagram is found; on a return of 0 it still holds what was passed.
        if (!diagramme || !cpt::lien(base, diagramme, DG_SCHEMA(), &schema) || !cpt::lien(base, &schema, S_SUPER(), &super))
            return 0;
        const std::vector<ii> d = ot::membres(base, &super, S_DIAGRAMMES());
        if (d.empty()) return 0;
        *diagramme = d.front();
        return 1;
    }
    case 1:
        return composante_deposee(message, cible(b));
    default:
        return 0;
    }
}

// Trigger callback that refills the whole list, because one change can alter a row's text, its
// place and its box count at once. With the palette closed there is nothing to do.
void tables_liste_maj(trig_appel*)
{
    if (fenetre w = palette_fenetre(PAL_TABLES))
        if (palette_bloc* b = palette_bloc_de(w)) palette_liste_remplir(b);
}

// The common procedure runs first, and the block is then fetched from the window to add the
// triggers and make the first fill.
int tables_palette_proc(::fenetre w, fen_evt* e)
{
    const int r = palette_fen_proc(w, e);
    if (e->w[0] == EV_CREER) {
        palette_description* p = &ligne_palette(PAL_TABLES);
        palette_bloc* b = palette_bloc_de(w);
        if (b && (!b->trigs || vec_get_nb(qor_ctx(), b->trigs) == 0)) {
            palette_trig_ajouter(p, 1, cpt::ref_comp{"table"}(), 0);
            palette_trig_ajouter(p, 1, cpt::ref_comp{"rg_table"}(), 0);
            // The diagram's naming mode is watched along with the three names, because changing it
            // alters both the texts and the sort order.
            for (const meta_attr* a : {T_NOM(), T_NOM_CODE(), T_ALIAS(), D_CARACT()}) palette_trig_ajouter(p, 0, a, 0);
            palette_trig_ajouter(p, 0, cpt::ref_attr{"rg_table", "nb_duplicata"}(), 0x600);
            palette_liste_remplir(b);
        }
    }
    return r;
}

// The title depends on the work mode, is cut to 30 bytes, and is set after the common procedure
// has handled the creation.
int super_tables_palette_proc(::fenetre w, fen_evt* e)
{
    if (e->w[0] == EV_CREER) {
        const std::string titre = cpt::liste_texte(LISTE_SUPER_TABLES, (mode_travail & MODE_NEWERA) ? 1 : 0).substr(0, 30);
        const int r = palette_fen_proc(w, e);
        fen_set_titre(w, titre.c_str());
        palette_description* p = &ligne_palette(PAL_SUPER_TABLES);
        palette_bloc* b = palette_bloc_de(w);
        if (b && (!b->trigs || vec_get_nb(qor_ctx(), b->trigs) == 0)) {
            // The link from a table to its super-table is watched because the second column is
            // drawn from it: tying or untying a sub-table changes a row without adding or removing
            // a super-table.
            palette_trig_ajouter(p, 0, cpt::ref_attr{"table", "le_table_su"}(), 0);
            palette_trig_ajouter(p, 1, cpt::ref_comp{"table"}(), 0);
        }
        return r;
    }
    return palette_fen_proc(w, e);
}

// The two work-mode palettes share one procedure and differ in the number of their first tool.
int palette_db_proc(::fenetre w, fen_evt* e) { return palette_mode_proc(w, e, 2400); }
int palette_sv_proc(::fenetre w, fen_evt* e) { return palette_mode_proc(w, e, 2200); }

// Fills in the relational entries of the palette table, indexed by the PAL_ constants; fields not
// set here keep their values. Super-Tables also sets its own columns and row texts, since its rows
// show two names.
void palettes_relationnelles_brancher(palette_description* t)
{
    palette_description& tables = t[PAL_TABLES];
    tables.proc = &tables_palette_proc;
    tables.remplir = &tables_remplir;
    tables.deposer = &tables_deposer;
    palette_description& super = t[PAL_SUPER_TABLES];
    super.proc = &super_tables_palette_proc;
    super.remplir = &super_tables_remplir;
    super.colonnes = &super_tables_colonnes;
    super.ligne_texte = &super_tables_textes;
    super.deposer = &super_tables_deposer;
    palette_description& categories = t[PAL_CATEGORIES];
    categories.proc = &categories_fen_proc;
    categories.remplir = &categories_remplir;
    categories.deposer = &categories_action_deposer;
    palette_description& symboles = t[PAL_SYMBOLES];
    symboles.proc = &symboles_fen_proc;
    symboles.remplir = &symboles_remplir;
    symboles.deposer = &symboles_deposer;
    symboles.champ = palette_champ::schema;
    t[PAL_DB].proc = &palette_db_proc;
    t[PAL_SV].proc = &palette_sv_proc;
}

void relationnel_hook_installer()
{
    /* The category palettes hand their drops to the application hook. */
    const appli_hook_fn avant = appli_hook_set(&relationnel_hook);
    // If this hook was already installed, the saved one is kept. Storing relationnel_hook as its
    // own predecessor would make it call itself without end on any message it does not answer.
    if (avant != &relationnel_hook) g_hook_precedent = avant;
}

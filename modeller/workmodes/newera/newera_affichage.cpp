/*
** modeller/workmodes/newera/newera_affichage.cpp  --  NewEra display forms, their defaults, Set As DB Schema
**
** The DB schema and the SuperViews each have a form of display options over
** the diagram's attributes, some of them calculated (label prefixes).  The
** first seventeen rows have no control in either dialog: only the defaults
** set them, so that Default and a change of viewpoint bring the whole
** diagram back to the kind's presentation.
**
** Interface (newera.h):  schema_db_affichage_dlg, superview_affichage_dlg, newera_affichage_dlg,
**     newera_affichage_defaut, schema_db_definir
** Also (newera_int.h):  ne::options_schema_db, ne::options_superview, ne::option_defaut
*/
#include "modeller/workmodes/newera/newera_int.h"

#include "modeller/diagram/forms/attr_dlg.h"
#include "modeller/relational/edition.h"
#include "modeller/shell/erreurs.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

#include <cstring>
#include <memory>

namespace ne {

namespace {

/* Rows 0-16, shared by both forms, controls 36865 on (hidden values). */
const option_ligne COMMUNES[] = {
    {36865, "s_colonne_montre", {1, 1, 1, 1}},   {36866, "s_ident_montre", {1, 1, 1, 1}},
    {36867, "s_cle_etran_montre", {1, 1, 1, 1}}, {36868, "s_no_dir_mon", {0, 0, 0, 0}},
    {36869, "s_action_montre", {0, 0, 0, 0}},    {36870, "s_spec_montre", {0, 0, 0, 0}},
    {36871, "s_cdirp_montre", {1, 1, 1, 1}},     {36872, "s_cdirc_montre", {1, 1, 1, 1}},
    {36873, "s_cchoix_montre", {1, 1, 1, 1}},    {36874, "s_cspec_montre", {1, 1, 1, 1}},
    {36875, "s_lconn_montre", {0, 0, 0, 0}},     {36876, "s_ldirp_montre", {0, 0, 0, 0}},
    {36877, "s_ldirc_montre", {0, 0, 0, 0}},     {36878, "s_lchoix_montre", {0, 0, 0, 0}},
    {36879, "s_lspec_montre", {0, 0, 0, 0}},     {36880, "s_prefix_col_alig", {1, 1, 1, 1}},
    {36881, "s_coln_copie_montre", {0, 1, 1, 0}},
};

// A DB row needs a single value because option_defaut reads only the first slot for the DB schema;
// the viewpoint slots are not consulted for that kind.
const option_ligne PROPRES_DB[] = {
    {5, "ftable_caract", {1}},  {9, "fldir_montre", {0}},  {10, "flconn_montre", {1}},
    {13, "s_colonne_caract", {1}}, {17, "fnonull", {0}},   {18, "fprimarykey", {1}},
    {19, "falternatekey", {1}}, {20, "fforeignkey", {1}},  {21, "ffknumber", {0}},
    {22, "findex", {1}},        {23, "findexnumber", {0}},
};

// The slots are, in order, the DB schema (not read for a SuperView), a viewpoint other than 1 or
// 2, viewpoint 1 and viewpoint 2. So `s_levelname` {0, 0, 1, 0} is on by default under viewpoint 1
// alone.
const option_ligne PROPRES_SV[] = {
    {5, "ftable_caract", {0, 3, 3, 1}},      {7, "s_anchor_copied", {0, 1, 1, 0}},
    {8, "s_anchor_notused", {0, 1, 0, 0}},   {9, "s_neighor_copied", {0, 0, 0, 1}},
    {15, "fldir_montre", {0, 0, 0, 0}},      {16, "flconn_montre", {0, 1, 1, 1}},
    {19, "s_levelno", {0, 1, 1, 1}},         {20, "s_levelname", {0, 0, 1, 0}},
    {21, "s_levelanchor", {0, 0, 1, 0}},     {24, "s_colonne_caract", {0, 3, 3, 1}},
    {28, "fcopy", {0, 1, 0, 0}},             {29, "fnotused", {0, 1, 0, 0}},
    {30, "fsort", {0, 1, 1, 0}},             {31, "fsortnumber", {0, 1, 1, 0}},
    {32, "fnonull", {0, 0, 0, 0}},           {33, "fprimarykey", {0, 1, 1, 1}},
    {34, "falternatekey", {0, 0, 0, 0}},     {35, "fforeignkey", {0, 1, 0, 1}},
    {36, "ffknumber", {0, 0, 0, 0}},         {37, "findex", {0, 0, 0, 0}},
    {38, "findexnumber", {0, 0, 0, 0}},
};

/* Check boxes and the "With Number" box each governs. */
struct paire {
    // Both are control numbers of the same dialog; the second box is usable only while the first
    // is checked.
    int32_t case_, dependante;
};
// The numbers must follow the control numbers in the option rows of the same kind: 20 is
// `fforeignkey` and 21 `ffknumber`, 22 is `findex` and 23 `findexnumber`.
const paire PAIRES_DB[] = {{20, 21}, {22, 23}};
const paire PAIRES_SV[] = {{30, 31}, {35, 36}, {37, 38}};

/* The two label radio groups: the value of each button in order.  Tables
** show the NewEra alias (3) or the coded name (1); columns add the label (4)
** and the title (5), the values the diagram's label settings use. */
struct radios {
    int32_t premier;
    const char* attribut;
    std::vector<uint32_t> valeurs;
};
// A group takes consecutive control numbers from `premier`, one per value, so its row in the
// option table carries the first number only. In the DB form 13 to 16 stand for 3, 1, 4 and 5, and
// the next row starts at 17. The vectors are static because radio_de hands out pointers into them.
const std::vector<radios>& radios_de(bool db)
{
    static const std::vector<radios> DB = {{5, "ftable_caract", {3, 1}}, {13, "s_colonne_caract", {3, 1, 4, 5}}};
    static const std::vector<radios> SV = {{5, "ftable_caract", {3, 1}}, {24, "s_colonne_caract", {3, 1, 4, 5}}};
    return db ? DB : SV;
}

// The kind's own rows come after the common ones, so a calculated option has the last word on an
// attribute both write. For example `flconn_montre` writes `s_cdirp_montre` and `s_cdirc_montre`,
// which the common rows have already set.
std::vector<option_ligne> joindre(const option_ligne* propres, size_t n)
{
    std::vector<option_ligne> v(std::begin(COMMUNES), std::end(COMMUNES));
    v.insert(v.end(), propres, propres + n);
    return v;
}

}  // namespace

const std::vector<option_ligne>& options_schema_db()
{
    static const std::vector<option_ligne> v = joindre(PROPRES_DB, std::size(PROPRES_DB));
    return v;
}

const std::vector<option_ligne>& options_superview()
{
    static const std::vector<option_ligne> v = joindre(PROPRES_SV, std::size(PROPRES_SV));
    return v;
}

// Any viewpoint other than 1 or 2 falls back to slot 1. With {0, 3, 3, 1}, viewpoint 2 gives slot
// 3, hence 1, while viewpoint 0 or 7 gives slot 1, hence 3.
uint32_t option_defaut(const option_ligne& l, uint32_t categorie, uint32_t viewpoint)
{
    if (categorie == NEWERA_SCHEMA_DB) return l.defaut[0];
    return l.defaut[1 + (viewpoint == 1 || viewpoint == 2 ? viewpoint : 0)];
}

}  // namespace ne

namespace {

using namespace ne;

/* An option's attribute of `diagramme`: a plain one, else the calculated one of that name. */
struct attribut_option {
    // One of the two pointers must be set before type() is called, since it goes through `calcule`
    // whenever `simple` is null. An option row must therefore name an existing attribute of one
    // sort or the other.
    const meta_attr* simple = nullptr;
    const meta_attr_calc* calcule = nullptr;
    const void* adresse() const { return simple ? static_cast<const void*>(simple) : calcule; }
    const meta_type* type() const { return simple ? simple->pmtype : calcule->pmtype; }
};

// The plain attribute is looked up first, so it wins if a calculated one bears the same name.
attribut_option option_attribut(const char* nom)
{
    attribut_option o;
    o.simple = bd_pmattr_from_nom_tf(ctx(), comp("diagramme"), nom, bd_tool_filter(ctx()));
    if (!o.simple) o.calcule = calc("diagramme", nom);
    return o;
}

// At most four bytes are copied, fewer when the attribute's type is shorter; the value starts out
// zeroed, so it carries no null flag.
bd_valeur valeur_entiere(const attribut_option& a, uint32_t n)
{
    bd_valeur v{};
    v.type = a.type();
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

// A null or untyped value reads as 0, which a check box option takes as "off" and radio_montrer
// turns into the first button if no button has that value.
uint32_t entier_de(const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type) return 0;
    uint32_t n = 0;
    std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    if (v.type->longueur == 1) n &= 0xFF;
    if (v.type->longueur == 2) n &= 0xFFFF;
    return n;
}

/* What a dialog needs besides the engine's record. */
struct affichage {
    // The record is a local of affichage_ouvrir, so the pointer kept in the dialog's word is good
    // only until that function returns.
    bool db;
    uint32_t viewpoint;
};

// The word starts at 0, so the result is null if nothing has been stored; affichage_proc tests for
// that before handling an item.
affichage* donnees_de(fenetre dlg)
{
    intptr_t mot = 0;
    attr_dlg_data_get(dlg, &mot);
    return reinterpret_cast<affichage*>(mot);
}

// The two tables differ in length, hence the two loops. The callback sees every pair of the kind,
// with no early stop, so a caller looking for one pair must filter by itself.
template <class F>
void pour_paires(bool db, F f)
{
    if (db)
        for (const paire& p : PAIRES_DB) f(p);
    else
        for (const paire& p : PAIRES_SV) f(p);
}

// This reads the boxes as they stand in the dialog, so the engine must have loaded the diagram's
// values first.
void dependantes_activer(fenetre dlg, bool db)
{
    pour_paires(db, [&](const paire& p) { dlg_enable_item(dlg, p.dependante, dlg_get_porte(dlg, p.case_) ? 1 : 0); });
}

/* The engine hears of an item changed by code as of one changed by the user. */
void notifier(fenetre dlg, int32_t item)
{
    // The event goes straight to the engine and not through affichage_proc, so the handling of
    // pairs is not entered a second time.
    fen_evt e{};
    e.w[0] = EV_ITEM;
    e.w[1] = item;
    attr_dlg_proc(dlg, &e);
}

/* A radio group shows the button of a value (the first for another). */
void radio_montrer(fenetre dlg, const radios& r, uint32_t valeur)
{
    // In the DB form's column group, value 4 is found at index 2 and selects control 15 within 13
    // to 16.
    size_t i = 0;
    for (size_t k = 0; k < r.valeurs.size(); ++k)
        if (r.valeurs[k] == valeur) i = k;
    dlg_set_choix(dlg, r.premier, r.premier + int32_t(r.valeurs.size()) - 1, r.premier + int32_t(i));
}

// The engine knows the group only by its first control, so the value is recorded there whichever
// button is chosen; the buttons are then set from the value, not from a position.
void radio_poser(fenetre dlg, const radios& r, uint32_t valeur)
{
    bd_valeur v = valeur_entiere(option_attribut(r.attribut), valeur);
    attr_dlg_item_calc(dlg, r.premier, &v);
    radio_montrer(dlg, r, valeur);
}

// Returns null for a control outside the radio groups, which is how callers tell radio buttons
// from ordinary items.
const radios* radio_de(bool db, int32_t item)
{
    for (const radios& r : radios_de(db))
        if (item >= r.premier && item < r.premier + int32_t(r.valeurs.size())) return &r;
    return nullptr;
}

// The whole table is applied, rows without a control included, using the viewpoint read when the
// form was opened. Radio rows take the other path because their values (3, 1, 4, 5) have to be
// mapped to a button.
void defauts_poser(fenetre dlg, const affichage& a)
{
    const uint32_t k = a.db ? NEWERA_SCHEMA_DB : NEWERA_SUPERVIEW;
    for (const option_ligne& l : a.db ? options_schema_db() : options_superview()) {
        const uint32_t n = option_defaut(l, k, a.viewpoint);
        if (const radios* r = radio_de(a.db, l.controle)) {
            radio_poser(dlg, *r, n);
            continue;
        }
        bd_valeur v = valeur_entiere(option_attribut(l.attribut), n);
        attr_dlg_item_calc(dlg, l.controle, &v);
    }
    // The number boxes are enabled from the default of their governing box, not from their own. In
    // a SuperView under viewpoint 1, `fforeignkey` defaults to 0, so 36 is disabled; under
    // viewpoint 2 it defaults to 1, so 36 is enabled although `ffknumber` itself is 0.
    pour_paires(a.db, [&](const paire& p) {
        for (const option_ligne& l : a.db ? options_schema_db() : options_superview())
            if (l.controle == p.case_) dlg_enable_item(dlg, p.dependante, option_defaut(l, k, a.viewpoint) ? 1 : 0);
    });
}

/* The record of the form being opened: the procedure keeps it in the dialog's word. */
affichage* g_affichage_ouvert = nullptr;

int affichage_proc(fenetre dlg, fen_evt* e)
{
    affichage* a = donnees_de(dlg);
    if (e->w[0] == EV_CREER) {
        // The engine handles creation first, because the code below reads the values and check
        // boxes it has set up.
        const int r = attr_dlg_proc(dlg, e);
        attr_dlg_data_set(dlg, reinterpret_cast<intptr_t>(g_affichage_ouvert));
        a = g_affichage_ouvert;
        if (!a) return r;
        /* The engine keeps a radio group's value as a word; the buttons map it here. */
        for (const radios& g : radios_de(a->db)) {
            bd_valeur v{};
            attr_dlg_valeur_set(dlg, g.premier, &v);
            radio_montrer(dlg, g, entier_de(v));
            bd_mem_incr_decr(ctx(), &v, 0);
        }
        dependantes_activer(dlg, a->db);
        return r;
    }
    if (e->w[0] == EV_ITEM && a) {
        const int32_t item = int32_t(e->w[1]);
        // Item 4 applies the defaults, and the click itself is not passed on to the engine.
        if (item == 4) {
            defauts_poser(dlg, *a);
            return 1;
        }
        // The engine is given the mapped value instead of the click: in the SuperView form, item
        // 26 is index 2 of the group at 24 and stores 4.
        if (const radios* g = radio_de(a->db, item)) {
            radio_poser(dlg, *g, g->valeurs[size_t(item - g->premier)]);
            return 1;
        }
        int traite = 0;
        // The engine records the click before the box is read back. Unchecking the box also clears
        // its number box and notifies the engine, so a disabled box does not keep a stored "on":
        // unchecking 22 in the DB form turns 23 off and disables it.
        pour_paires(a->db, [&](const paire& p) {
            if (p.case_ != item) return;
            traite = attr_dlg_proc(dlg, e);
            const bool coche = dlg_get_porte(dlg, p.case_) != 0;
            if (!coche) {
                dlg_set_porte(dlg, p.dependante, 0);
                notifier(dlg, p.dependante);
            }
            dlg_enable_item(dlg, p.dependante, coche ? 1 : 0);
            traite = 1;
        });
        if (traite) return traite;
    }
    return attr_dlg_proc(dlg, e);
}

void affichage_ouvrir(fen_repres* f, bool db)
{
    const std::vector<option_ligne>& lignes = db ? options_schema_db() : options_superview();
    std::vector<attr_dlg_champ> champs;
    // Each field refers to the address of a cell holding the attribute pointer. Allocating the
    // cells one by one keeps those addresses fixed while the vector grows, and they must outlive
    // the dialog call.
    std::vector<std::unique_ptr<const void*>> cellules;
    for (const option_ligne& l : lignes) {
        cellules.push_back(std::make_unique<const void*>(option_attribut(l.attribut).adresse()));
        champs.push_back(attr_dlg_champ{l.controle, cellules.back().get(), nullptr, nullptr, nullptr, nullptr, nullptr});
    }
    /* The form's own word carries what the procedure needs. */
    affichage a{db, lire_entier(f->base, &f->diagramme, attr("diagramme", "s_viewpoint"))};
    const meta_comp* diagramme = comp("diagramme");
    const attr_dlg_groupe groupe{champs.data(), uint32_t(champs.size()), &diagramme};
    const attr_dlg_forme forme{db ? int32_t(NE_DLG_SCHEMA_DB) : int32_t(NE_DLG_SUPERVIEW), 0, &groupe, 1};
    ii occ = f->diagramme;
    ii* occs[1] = {&occ};
    // The procedure receives only a window and an event, so the record reaches it through this
    // global at creation; it must be set before the dialog opens.
    g_affichage_ouvert = &a;
    attr_dlg_ouvrir(f->fenetre, 0, 0, nullptr, &affichage_proc, &forme, occs);
    g_affichage_ouvert = nullptr;
}

}  // namespace

void schema_db_affichage_dlg(fen_repres* f) { affichage_ouvrir(f, true); }
void superview_affichage_dlg(fen_repres* f) { affichage_ouvrir(f, false); }

void newera_affichage_dlg(fen_repres* f)
{
    if (categorie(f->base, &f->repres) == NEWERA_SCHEMA_DB) schema_db_affichage_dlg(f);
    else superview_affichage_dlg(f);
}

void newera_affichage_defaut(fen_repres* f)
{
    bd_base* b = f->base;
    const uint32_t k = categorie(b, &f->repres);
    if (k == 0) return;
    // No option row writes `s_viewpoint`, so reading it once before the loop is enough.
    const uint32_t viewpoint = lire_entier(b, &f->diagramme, attr("diagramme", "s_viewpoint"));
    for (const option_ligne& l : k == NEWERA_SCHEMA_DB ? options_schema_db() : options_superview()) {
        const attribut_option a = option_attribut(l.attribut);
        bd_valeur v = valeur_entiere(a, option_defaut(l, k, viewpoint));
        // Calculated options go through their `zoq_diagramme_*_calc` procedure, which may write
        // several stored attributes or fonts for one row.
        if (a.simple) bdut_modifier(b, &f->diagramme, a.simple, &v);
        else calc_modifier(b, &f->diagramme, a.calcule, &v);
    }
}

// Returns 0 both when the user does not answer yes and when a database error was dealt with by
// process_db_error; other errors are thrown on to the caller. Only the category is written here,
// the display options being left as they are.
int schema_db_definir(fen_repres* f)
{
    if (alerte_fmt(int32_t(NE_LISTE_DEFINIR), -1, 0, BOUTONS_OUI_NON, REP_NON, REP_NON) != REP_OUI) return 0;
    wait_rec attente;
    wait_init(ctx(), &attente);
    try {
        erreur_cadre cadre(ctx());
        try {
            // The guard belongs to the inner try, so it is already destroyed when the handler
            // below runs.
            bd_log_garde tr(f->base, nullptr);
            ecrire_entier(f->base, &f->repres, attr("repres_velq", "s_categorie"), NEWERA_SCHEMA_DB);
            tr.fin();
        } catch (const erreur_qor& e) {
            // The error frame is taken off before the error is processed. If process_db_error does
            // not deal with it, the rethrow reaches the outer handler, which ends the wait
            // indicator; each way out of the function has to end it once.
            on_error_pop(ctx(), &cadre);
            if (process_db_error(e.code, nullptr)) {
                cadre.remettre();
                wait_exec(&attente, 2);
                return 0;
            }
            throw;
        }
    } catch (...) {
        wait_exec(&attente, 2);
        throw;
    }
    wait_exec(&attente, 2);
    return 1;
}

/*
** modeller/integration/schemas/schema_ajouter.cpp  --  Tools > Add Schema... and Update Possible Values
**
** Add Schema makes a sub-schema holding part of its source (within a
** scope), a sibling holding what was designated (no scope), or a new root
** above the source's tree; from a project, only a root.  Update Possible
** Values gives every column of a schema its domain's values, in the
** domain's order, in one transaction.
**
** Interface (schema_copie.h):  schema_ajouter, newera_valeurs_possibles_maj
** Calls:  modeller/integration/schemas (the copy engine), modeller/integration/scopes (states, editor),
**         modeller/commands (the work mode), modeller/shell (errors), platform/base (dialogs)
*/
#include "modeller/integration/schemas/schema_copie.h"
#include "modeller/integration/schemas/schemas_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_str.h"

#include <algorithm>

namespace {

// I_SOUS, I_SOEUR and I_RACINE must stay consecutive: the choice calls take the first and the last
// as the bounds of one radio group.
enum : int32_t {
    I_AJOUTER = 1, I_ANNULER = 2, I_CHOISIR = 4, I_TITRE = 5, I_SOUS = 7, I_SOEUR = 8, I_RACINE = 9, I_PORTEE = 10,
    I_PORTEES = 11, I_DEPUIS = 12, I_TYPE = 15,
};
// The M_ values are positions inside the message list SCHEMA_LISTE_AJOUT, while the LISTE_ and
// DLG_ values are resource numbers of their own.
enum : uint32_t {
    LISTE_DEPUIS = 21026, LISTE_TYPES = 21027, M_ANNULEE = 7, M_TITRE_SOUS = 0, M_TITRE_SOEUR = 2,
    M_SANS_TABLES = 10, DLG_TABLES = 21024, LISTE_CONFIRMATION = 20105,
};
/* The predefined scopes the popup offers after the source's own. */
const uint32_t PREDEFINIES[] = {SCOPE_REMPLACER, SCOPE_FUSION_SQUELETTE, SCOPE_FUSION, SCOPE_FUSION_MINIMALE};

contexte_module* ctx() { return qor_ctx(); }

// What the dialog procedure works on. The request belongs to schema_ajouter's stack frame, which
// outlives the dialog because the dialog is modal.
struct dialogue {
    schema_copie_requete* r;
    bool newera;
};
dialogue* de(fenetre dlg) { return reinterpret_cast<dialogue*>(fen_get_data(dlg, 0)); }

// A choice that is neither the sibling nor the root button counts as a sub-schema, so the caller
// gets a usable kind in every case.
uint32_t genre_de(fenetre dlg)
{
    int32_t g = dlg_get_choix(dlg, I_SOUS, I_RACINE);
    return g == I_SOEUR ? SCHEMA_GENRE_SOEUR : g == I_RACINE ? SCHEMA_GENRE_RACINE : SCHEMA_GENRE_SOUS;
}

// Recomputes which controls are usable from the source and the chosen kind, so it must run again
// after each change of the radio group. The root button stays disabled here: root is the
// preselected choice when there is no source, and Add is then allowed without one.
void etats(fenetre dlg, dialogue* d)
{
    schema_copie_requete* r = d->r;
    const bool source = !ii_est_nul(&r->source);
    ii super{};
    dlg_enable_item(dlg, I_SOUS, source);
    // A sibling hangs under the same super-schema as its source, so a source that is itself a root
    // cannot have one.
    dlg_enable_item(dlg, I_SOEUR, source && sch::super_de(r->base, &r->source, &super));
    dlg_enable_item(dlg, I_RACINE, 0);
    const uint32_t g = genre_de(dlg);
    dlg_enable_item(dlg, I_PORTEE, g == SCHEMA_GENRE_SOUS);
    dlg_enable_item(dlg, I_PORTEES, g == SCHEMA_GENRE_SOUS);
    dlg_enable_item(dlg, I_DEPUIS, g != SCHEMA_GENRE_RACINE);
    dlg_enable_item(dlg, I_AJOUTER, source || g == SCHEMA_GENRE_RACINE);
}

/* The default of "Select from:": the graphic window when the source diagram's
** window is in front of the data entry windows that show the schema's tables,
** those windows when they show some, else a selection of tables.  Data entry
** windows are modeless dialogs that float over the diagram windows, so a shown
** one is always in front. */
uint32_t depuis_defaut(const schema_copie_requete* r)
{
    // The value returned is used both as a copy mode and as a position in the "Select from" popup,
    // so the SCHEMA_COPIE_ values and the order of that popup must agree.
    fenetre ecran = ii_est_nul(&r->source) ? 0 : ecrans_occ_existe(r->base, &r->source, sch::comp("table"));
    if (ecran && fen_est_montre(ecran)) return SCHEMA_COPIE_ECRANS;
    return r->fenetre ? SCHEMA_COPIE_FENETRE : SCHEMA_COPIE_SELECTION;
}

/* The tables of the schema to choose from ("A selection of tables..."): false on Cancel. */
bool tables_choisir(fenetre parent, schema_copie_requete* r)
{
    // A row number of the list is an index into `tables`, so this vector must not change while the
    // dialog is open. The result goes to `sortie` only on OK, which leaves an earlier selection
    // untouched on Cancel.
    struct choix {
        std::vector<ii> tables;
        std::vector<ii>* sortie;
        bd_base* base;
    } c{{}, &r->tables, r->base};
    const meta_attr* les = bd_pmattr_from_nom_tf(ctx(), sch::SCHEMA(), "les_table", bd_tool_filter(ctx()));
    ii x{};
    ii_enum e;
    ii_enum_debut(r->base, &e, 0, &r->source, les, &x);
    while (ii_enum_suivant(&e)) c.tables.push_back(x);
    ii_enum_fin(&e);
    choix* p = &c;
    fenetre dlg = 0;
    // The lambda captures nothing, so that it can be passed as a plain procedure. Its state
    // travels as a pointer given to dlg_creer2 and kept in window slot 0, and it is null until
    // EV_CREER has stored it.
    auto proc = [](fenetre dlg, fen_evt* ev) -> int {
        choix* c = reinterpret_cast<choix*>(fen_get_data(dlg, 0));
        switch (ev->w[0]) {
        case EV_CREER:
            c = *reinterpret_cast<choix* const*>(ev->w[1]);
            fen_set_data(dlg, 0, intptr_t(c));
            liste_set(dlg, 3, int32_t(c->tables.size()));
            return 1;
        case EV_LISTE_COLONNES:
            liste_add_column(dlg, 3, 0, 100, 0, dlg_libelle(dlg, 4).c_str());
            liste_add_column(dlg, 3, 100, 150, 0, dlg_libelle(dlg, 5).c_str());
            liste_add_column(dlg, 3, 250, 150, 0, dlg_libelle(dlg, 6).c_str());
            return 1;
        case EV_LISTE_TEXTES: {
            if (!c || size_t(ev->w[2]) >= c->tables.size()) return 1;
            const ii& t = c->tables[size_t(ev->w[2])];
            ii u{};
            const meta_comp* tc = bd_get_ii_leaf(c->base, &t, nullptr);
            // Attributes are looked up from the component the object really has, not from a fixed
            // one. The owner is treated the same way below, and a table without an owner shows an
            // empty first column.
            auto a = [&](const char* n) { return bd_pmattr_from_nom_tf(qor_ctx(), tc, n, bd_tool_filter(qor_ctx())); };
            cpt::lien(c->base, &t, a("le_user"), &u);
            const meta_comp* uc = ii_est_nul(&u) ? nullptr : bd_get_ii_leaf(c->base, &u, nullptr);
            liste_add_text_str(dlg, 3, uc ? sch::lire_texte(c->base, &u, bd_pmattr_from_nom_tf(qor_ctx(), uc, "nom", bd_tool_filter(qor_ctx()))).c_str() : "");
            liste_add_text_str(dlg, 3, sch::lire_texte(c->base, &t, a("nom")).c_str());
            liste_add_text_str(dlg, 3, sch::lire_texte(c->base, &t, a("nom_code")).c_str());
            return 1;
        }
        case EV_ITEM:
            if (ev->w[1] == 1 && c) {
                c->sortie->clear();
                // Starting from -1 gives the first selected row, and a negative result ends the
                // walk.
                for (int32_t l = liste_get_suivant(dlg, 3, -1); l >= 0; l = liste_get_suivant(dlg, 3, l))
                    c->sortie->push_back(c->tables[size_t(l)]);
            }
            return dlg_defaut(dlg, ev);
        default:
            return dlg_defaut(dlg, ev);
        }
    };
    return dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_TABLES, DLG_MODAL, proc, sizeof p, &p) == 0;
}

/* "Add": the last questions; false keeps the dialog open. */
bool valider(fenetre dlg, dialogue* d)
{
    schema_copie_requete* r = d->r;
    r->genre = genre_de(dlg);
    // No selection would give a negative position; it is raised to 0, the first entry.
    r->mode = uint32_t(std::max(0, dlg_combo_get_sel(dlg, I_DEPUIS)));
    // The type is read from the entry's data, not its position, because the popup may leave out
    // entries 1 and 2. Without NewEra, the entry at position 1 carries type 3.
    r->type_schema = uint32_t(dlg_combo_get_data(dlg, I_TYPE, std::max(0, dlg_combo_get_sel(dlg, I_TYPE))));
    if (r->genre != SCHEMA_GENRE_RACINE && r->mode == SCHEMA_COPIE_SELECTION) {
        if (!tables_choisir(dlg, r)) return false;
        std::sort(r->tables.begin(), r->tables.end(), [](const ii& a, const ii& b) { return a.objet < b.objet; });
        std::vector<db_objet>& v = r->vecteurs[sch::comp("table")];
        // Emptied first because Add can run twice: if the user picks tables, then cancels the
        // question below, the dialog stays open and the next Add must replace the old identifiers
        // rather than append to them.
        v.clear();
        for (const ii& t : r->tables) v.push_back(t.objet);
    }
    // The scope does not let tables be added to the sub-schema, so the user decides: Yes swaps the
    // whole scope for the predefined SCOPE_FUSION, No keeps it as it is, and Cancel goes back to
    // the dialog.
    if (r->genre == SCHEMA_GENRE_SOUS && !(scope_concept_get(&r->portee, sch::comp("table")) & SCOPE_C_AJOUT)) {
        std::string q = sch::liste(SCHEMA_LISTE_AJOUT, M_SANS_TABLES);
        int rep = dlg_alerte2(ctx(), nullptr, q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_OUI);
        if (rep == REP_ANNULER) return false;
        if (rep == REP_OUI) {
            scope_etat_liberer(&r->portee);
            scope_etat_predefini(&r->portee, r->base, &r->projet, SCOPE_FUSION);
        }
    }
    return true;
}

int proc(fenetre dlg, fen_evt* ev)
{
    dialogue* d = de(dlg);
    switch (ev->w[0]) {
    case EV_CREER: {
        d = *reinterpret_cast<dialogue* const*>(ev->w[1]);
        fen_set_data(dlg, 0, intptr_t(d));
        schema_copie_requete* r = d->r;
        char titre[256] = "";
        if (!ii_est_nul(&r->source)) schema_chemin_texte(r->base, &r->source, titre, sizeof titre);
        dlg_set_libelle(dlg, I_TITRE, titre);
        dlg_set_choix(dlg, I_SOUS, I_RACINE, ii_est_nul(&r->source) ? I_RACINE : r->genre == SCHEMA_GENRE_SOEUR ? I_SOEUR : I_SOUS);
        for (uint32_t i = 0; i < 3; ++i) dlg_combo_ajouter(dlg, I_DEPUIS, sch::liste(LISTE_DEPUIS, i).c_str(), i);
        dlg_combo_set_sel(dlg, I_DEPUIS, int32_t(depuis_defaut(r)));
        for (uint32_t i = 0; i < 8; ++i) {
            if ((i == 1 || i == 2) && !d->newera) continue;
            dlg_combo_ajouter(dlg, I_TYPE, sch::liste(LISTE_TYPES, i).c_str(), i);
        }
        dlg_combo_set_sel(dlg, I_TYPE, 0);
        // The blank entry has data 0 and means no predefined scope: picking it rebuilds the scope
        // from the source.
        dlg_combo_ajouter(dlg, I_PORTEES, "", 0);
        for (uint32_t id : PREDEFINIES) {
            char nom[128] = "";
            sys_get_str2(ctx(), nullptr, nom, sizeof nom, id);
            dlg_combo_ajouter(dlg, I_PORTEES, nom, id);
        }
        dlg_combo_set_sel(dlg, I_PORTEES, 0);
        // Comes last because it reads the radio choice set above.
        etats(dlg, d);
        return 1;
    }
    case EV_ITEM:
        if (!d) return dlg_defaut(dlg, ev);
        switch (ev->w[1]) {
        case I_AJOUTER:
            if (valider(dlg, d)) dlg_terminer(dlg);
            return 1;
        case I_ANNULER:
            // schema_ajouter tests this flag as well as the dialog's result, so closing the window
            // counts as a cancel too.
            d->r->annule = 1;
            dlg_terminer_code(dlg, ERR_ANNULE);
            return 1;
        case I_SOUS:
        case I_SOEUR:
            dlg_set_choix(dlg, I_SOUS, I_RACINE, int32_t(ev->w[1]));
            etats(dlg, d);
            return 1;
        case I_PORTEE:
            scope_etat_editer(dlg, &d->r->portee, 2);
            // An edited scope may no longer match the predefined one that was showing, so the
            // popup goes back to its blank entry.
            dlg_combo_set_sel(dlg, I_PORTEES, 0);
            return 1;
        case I_PORTEES: {
            uint32_t id = uint32_t(dlg_combo_get_data(dlg, I_PORTEES, dlg_combo_get_sel(dlg, I_PORTEES)));
            // The old state is released before either call below fills it again.
            scope_etat_liberer(&d->r->portee);
            if (id) scope_etat_predefini(&d->r->portee, d->r->base, &d->r->projet, id);
            else scope_etat_init(&d->r->portee, d->r->base, &d->r->source, SCOPE_SEL_SOUS);
            return 1;
        }
        default: return dlg_defaut(dlg, ev);
        }
    case EV_FERMER:
        if (d) d->r->annule = 1;
        return dlg_defaut(dlg, ev);
    default:
        return dlg_defaut(dlg, ev);
    }
}

/* A new root schema with nothing in it: its representation and the schema. */
int racine_vide(bd_base* base, const ii* projet)
{
    // A cancel returns ECHEC, which makes schema_ajouter show its cancelled message. An error that
    // process_db_error accepts returns CONFLIT, which shows nothing more, and any other error goes
    // on to the caller.
    try {
        erreur_cadre cadre(ctx());
        bd_log_garde g(base, nullptr);
        ii s{};
        bdut_add(base, &s, sch::SCHEMA());
        cpt::ecrire_lien(base, &s, sch::LE_PROJET(), projet);
        g.fin();
    } catch (const erreur_qor& e) {
        if (e.code == ERR_ANNULE) return SCHEMA_COPIE_ECHEC;
        if (!process_db_error(e.code, nullptr)) throw;
        return SCHEMA_COPIE_CONFLIT;
    }
    return SCHEMA_COPIE_FAITE;
}

}  // namespace

int schema_ajouter(bd_base* base, const ii* o, int mode)
{
    (void)mode;
    if (!base || !o || ii_est_nul(o)) return 0;
    schema_copie_requete r;
    r.base = base;
    r.messages = SCHEMA_LISTE_AJOUT;
    const meta_comp* c = bd_get_ii_leaf(base, o, nullptr);
    if (c == sch::PROJET()) {
        r.projet = *o;
        r.genre = SCHEMA_GENRE_RACINE;
    } else {
        r.source = *o;
        cpt::lien(base, o, sch::LE_PROJET(), &r.projet);
        sch::diagramme_de(base, o, &r.diagramme);
        scope_etat_init(&r.portee, base, o, SCOPE_SEL_SOUS);
        // A nonzero result means there is no window to use; the pointer is cleared so that the
        // guard below does not release it.
        if (!ii_est_nul(&r.diagramme) && fen_repres_si_montre(&r.diagramme, &r.fenetre) != 0) r.fenetre = nullptr;
    }
    // Declared before the dialog so that each later return, and an exception too, frees the scope
    // and releases the window.
    struct liberer {
        schema_copie_requete* r;
        ~liberer()
        {
            scope_etat_liberer(&r->portee);
            if (r->fenetre) fen_repres_relacher(r->fenetre);
        }
    } garde{&r};
    dialogue d{&r, (mode_travail & MODE_NEWERA) != 0};
    dialogue* p = &d;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, r.fenetre ? r.fenetre->fenetre : 0, nullptr, SCHEMA_DLG_AJOUTER, DLG_MODAL, &proc,
                   sizeof p, &p) != 0 || r.annule)
        return 0;
    int res;
    if (r.genre == SCHEMA_GENRE_SOUS) {
        // This points into the request itself, so `r` must stay in place until the copy ends. The
        // sibling copy leaves it unset, as it applies no scope.
        r.appliquer = &r.portee;
        res = schema_copier(&r, M_TITRE_SOUS, &schema_copie_fin_sous);
    } else if (r.genre == SCHEMA_GENRE_SOEUR) {
        res = schema_copier(&r, M_TITRE_SOEUR, &schema_copie_fin_soeur);
    } else if (!ii_est_nul(&r.source)) {
        // The new root goes above the whole tree, so the walk first climbs to the topmost schema.
        // The limit of 256 steps ends it even if the links form a loop.
        ii racine = r.source, x{};
        for (int n = 0; n < 256 && sch::super_de(base, &racine, &x); ++n) racine = x;
        res = schema_racine_ajouter(base, &racine);
    } else {
        res = racine_vide(base, &r.projet);
    }
    if (res != SCHEMA_COPIE_FAITE && res != SCHEMA_COPIE_CONFLIT && !r.annule) {
        std::string t = sch::liste(r.messages, M_ANNULEE);
        dlg_alerte2(ctx(), nullptr, t.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
    }
    return res == SCHEMA_COPIE_FAITE ? 1 : 0;
}

void newera_valeurs_possibles_maj(bd_base* base, const ii* schema)
{
    std::string q = sch::liste(LISTE_CONFIRMATION, 0);
    if (dlg_alerte2(ctx(), nullptr, q.c_str(), ALERTE_QUESTION, BOUTONS_OK_ANNULER, REP_OK) != REP_OK) return;
    auto A = [](const char* c, const char* a) { return sch::attr(c, a); };
    try {
        erreur_cadre cadre(ctx());
        bd_log_garde g(base, nullptr);
        ii x{};
        ii_enum e;
        // The columns are collected and the enumeration closed before anything is written, so no
        // deletion happens under an open walk. `membres` does the same for the values.
        std::vector<ii> colonnes;
        ii_enum_debut(base, &e, 0, schema, A("repres_velq", "les_colonne"), &x);
        while (ii_enum_suivant(&e)) colonnes.push_back(x);
        ii_enum_fin(&e);
        auto membres = [&](const ii& o, const meta_attr* a) {
            std::vector<ii> v;
            ii y{};
            ii_enum en;
            ii_enum_debut(base, &en, 0, &o, a, &y);
            while (ii_enum_suivant(&en)) v.push_back(y);
            ii_enum_fin(&en);
            return v;
        };
        for (const ii& col : colonnes) {
            ii dom{};
            // A column without a domain, or whose domain has no values, is skipped before the
            // deletion and keeps the values it has.
            if (!cpt::lien(base, &col, A("colonne", "le_domaine"), &dom)) continue;
            std::vector<ii> valeurs = membres(dom, A("domaine", "les_valeur_dom"));
            if (valeurs.empty()) continue;
            // Replaced, not merged: a column with 2 values whose domain has 5 loses the 2 and gets
            // 5 new ones, so a second run gives the same values.
            for (const ii& v : membres(col, A("colonne", "les_valeur_col"))) bdut_detruire(base, &v);
            for (const ii& vd : valeurs) {
                ii vc{};
                bdut_add(base, &vc, sch::comp("valeur_col"));
                cpt::ecrire_lien(base, &vc, A("valeur_col", "le_colonne"), &col);
                cpt::ecrire_lien(base, &vc, A("valeur_col", "le_repres_velq"), schema);
                // Copying `sequence` along with the texts is what carries the domain's order over
                // to the column.
                for (const char* n : {"sequence", "valeur", "valeur_sup", "description"}) {
                    bd_valeur v{};
                    bdut_consulter(base, &vd, A("valeur_dom", n), &v);
                    bdut_modifier(base, &vc, A("valeur_col", n), &v);
                }
            }
        }
        // Reached only when all columns are done; an error on the way skips it.
        g.fin();
    } catch (const erreur_qor& e) {
        if (!process_db_error(e.code, nullptr)) throw;
    }
}

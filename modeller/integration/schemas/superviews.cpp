/*
** modeller/integration/schemas/superviews.cpp  --  NewEra superviews: create, duplicate, show
**
** A superview is a sub-schema (category 2) of a database schema holding a
** selection of its tables.  Creating one copies what is selected in the
** database schema's diagram within "Merge"; duplicating one copies all of
** it, with no scope, beside it.  Names are identifiers, unique among the
** database schema's superviews (letter case aside).  Printing a database
** schema prints or sets up it and any of its superviews as one job.
**
** Interface (schema_copie.h):  superview_creer_cmd, superview_dupliquer_cmd, superview_montrer_dlg,
**                              superview_liste, superview_imprimer_dlg
** Calls:  modeller/integration/schemas (the copy engine, windows), modeller/integration/scopes,
**         modeller/diagram/print (the shared job and settings), platform/base (dialogs, lists)
*/
#include "modeller/integration/schemas/schema_copie.h"
#include "modeller/integration/schemas/schemas_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/print/impression.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cctype>

namespace {

// Item numbers belong to a dialog, so they repeat: 4 is the list of the show dialog but the
// database schema's check box in the print dialog, and 5 is the name field in the name dialogs but
// the superview list in the print dialog.
enum : int32_t { DLG_CREER = 21020, DLG_DUPLIQUER = 21021, DLG_MONTRER = 21022, DLG_IMPRIMER = 21023, I_NOM = 5,
                 I_LISTE = 4, I_DB = 4, I_SV = 5 };
// The M_ values index the string list SCHEMA_LISTE_SUPERVIEWS, while LISTE_IMPRIMER is a string
// list of its own and CATEGORIE_SUPERVIEW is the value stored in s_categorie.
enum : uint32_t { M_CREER = 0, M_DUPLIQUER = 2, M_ANNULEE = 7, M_DOUBLON = 8, CATEGORIE_SUPERVIEW = 2,
                  LISTE_IMPRIMER = 21029 };
constexpr size_t NOM_MAX = 32;

contexte_module* ctx() { return qor_ctx(); }

std::string rogner(const std::string& t)
{
    // A text of blanks alone finds no first character; without the test below, substr would throw
    // on npos.
    size_t d = t.find_first_not_of(' '), f = t.find_last_not_of(' ');
    return d == std::string::npos ? "" : t.substr(d, f - d + 1);
}
// Empty counts as valid so that the field can be cleared while typing; nom_proc keeps button 1 off
// in that state. "A_1" passes, while "1A", "A-1" and a name of 33 characters are refused.
bool nom_valide(const std::string& t)
{
    if (t.size() > NOM_MAX || t.empty()) return t.empty();
    if (!(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_')) return false;
    return std::all_of(t.begin(), t.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// State shared by nom_demander and nom_proc. precedent is the last accepted content of the field,
// blanks included; nom is filled when button 1 passes the duplicate check, and annule stays true
// until then.
struct nom_dlg {
    bd_base* base;
    ii schema;                  /* the database schema */
    std::string nom, precedent;
    bool annule = true;
};

int nom_proc(fenetre dlg, fen_evt* ev)
{
    nom_dlg* d = reinterpret_cast<nom_dlg*>(fen_get_data(dlg, 0));
    switch (ev->w[0]) {
    case EV_CREER:
        // The creation data is the address of the caller's pointer, hence the double indirection.
        // Later events find the pointer through the window data set here.
        d = *reinterpret_cast<nom_dlg* const*>(ev->w[1]);
        fen_set_data(dlg, 0, intptr_t(d));
        dlg_set_sel_boite(dlg, I_NOM, 0, -1);
        dlg_enable_item(dlg, 1, 0);
        return 1;
    case EV_ITEM:
        if (!d) return dlg_defaut(dlg, ev);
        if (ev->w[1] == I_NOM) {
            std::string t = dlg_libelle(dlg, I_NOM).substr(0, 240);
            // Checked at each change of the field: typing "-" after "Sales" makes "Sales-", which
            // fails, so "Sales" is put back with a beep.
            if (!nom_valide(rogner(t))) {
                dlg_set_libelle(dlg, I_NOM, d->precedent.c_str());
                sys_beep();
            } else {
                d->precedent = t;
            }
            // In both branches precedent now matches the field, so the button follows what is
            // displayed; blanks alone leave it off.
            dlg_enable_item(dlg, 1, !rogner(d->precedent).empty());
            return 1;
        }
        if (ev->w[1] == 1) {
            std::string n = rogner(d->precedent);
            // Uniqueness is tested on confirmation rather than while typing, since a name may pass
            // through an existing one on its way to a longer one. Case is ignored: "sales"
            // collides with "SALES". Returning without dlg_terminer keeps the dialog open for
            // another try.
            for (const ii& s : superview_liste(d->base, &d->schema))
                if (str_compare(ctx(), sch::lire_texte(d->base, &s, sch::NOM_LOCAL()).c_str(), n.c_str(), STR_SANS_CASSE, 0) == 0) {
                    std::string m = sch::liste(SCHEMA_LISTE_SUPERVIEWS, M_DOUBLON);
                    dlg_alerte2(ctx(), nullptr, m.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
                    dlg_set_sel_boite(dlg, I_NOM, 0, -1);
                    return 1;
                }
            d->nom = n;
            d->annule = false;
            dlg_terminer(dlg);
            return 1;
        }
        return dlg_defaut(dlg, ev);
    default:
        return dlg_defaut(dlg, ev);
    }
}

// The dialog is modal, so the state can live on this stack frame. A dialog that fails to open
// leaves annule true and reads as a cancel, which is why the result of dlg_creer2 is not tested.
bool nom_demander(int32_t id, bd_base* base, const ii& schema, std::string* nom)
{
    nom_dlg d{base, schema, "", ""};
    nom_dlg* p = &d;
    fenetre dlg = 0;
    dlg_creer2(ctx(), &dlg, 0, nullptr, id, DLG_MODAL, &nom_proc, sizeof p, &p);
    *nom = d.nom;
    return !d.annule;
}

// End step handed to schema_copier. The category is what superview_liste selects on, so without it
// the new schema would be an ordinary sub-schema and escape the duplicate name check.
void fin_creer(schema_copie_requete* r, const ii* nouveau)
{
    cpt::ecrire_entier(r->base, nouveau, sch::attr("repres_velq", "s_categorie"), CATEGORIE_SUPERVIEW);
    schema_copie_fin_sous(r, nouveau);
}
void fin_dupliquer(schema_copie_requete* r, const ii* nouveau)
{
    cpt::ecrire_entier(r->base, nouveau, sch::attr("repres_velq", "s_categorie"), CATEGORIE_SUPERVIEW);
    schema_copie_fin_soeur(r, nouveau);
}

// Both commands meet here. Creating copies the window's content through the predefined merge
// scope; duplicating copies everything and sets no scope. They also differ in message index and
// end step.
int copier(bd_base* base, const ii& source, const std::string& nom, bool dupliquer)
{
    schema_copie_requete r;
    r.base = base;
    r.source = source;
    cpt::lien(base, &source, sch::LE_PROJET(), &r.projet);
    r.nom = nom;
    r.nom_nul = false;
    r.messages = SCHEMA_LISTE_SUPERVIEWS;
    int res;
    if (dupliquer) {
        r.mode = SCHEMA_COPIE_TOUT;
        res = schema_copier(&r, M_DUPLIQUER, &fin_dupliquer);
    } else {
        r.mode = SCHEMA_COPIE_FENETRE;
        scope_etat_predefini(&r.portee, base, &r.projet, SCOPE_FUSION);
        // The request points into itself, so r must neither be copied nor have its scope released
        // before schema_copier returns.
        r.appliquer = &r.portee;
        res = schema_copier(&r, M_CREER, &fin_creer);
    }
    scope_etat_liberer(&r.portee);
    // A conflict, or a request already marked annule, does not get the cancelled message; other
    // unsuccessful results do.
    if (res != SCHEMA_COPIE_FAITE && res != SCHEMA_COPIE_CONFLIT && !r.annule) {
        std::string t = sch::liste(SCHEMA_LISTE_SUPERVIEWS, M_ANNULEE);
        dlg_alerte2(ctx(), nullptr, t.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
    }
    return res;
}

}  // namespace

// Walks the sub-schema link and keeps category 2, dropping sub-schemas whose category is null. The
// enumeration refills x at each step, so it is copied into the vector. Rows come in link order,
// unsorted, and the dialogs use the vector's index as row number.
std::vector<ii> superview_liste(bd_base* base, const ii* schema)
{
    std::vector<ii> v;
    const meta_attr* cat = sch::attr("repres_velq", "s_categorie");
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, schema, sch::SO(), &x);
    while (ii_enum_suivant(&e)) {
        bool nul = false;
        if (cpt::lire_entier(base, &x, cat, &nul) == CATEGORIE_SUPERVIEW && !nul) v.push_back(x);
    }
    ii_enum_fin(&e);
    return v;
}

int superview_creer_cmd(bd_base* base, const ii* schema)
{
    /* The new superview gets a window of its own. */
    fen_nb_possible_verifier();
    std::string nom;
    // A cancelled name returns the same code as a failed copy, but without a message.
    if (!nom_demander(DLG_CREER, base, *schema, &nom)) return SCHEMA_COPIE_ECHEC;
    return copier(base, *schema, nom, false);
}

int superview_dupliquer_cmd(bd_base* base, const ii* superview)
{
    ii super{};
    // The super-schema is needed for the name check, so a schema without one is refused with a
    // beep before any dialog opens.
    if (!sch::super_de(base, superview, &super)) {
        sys_beep();
        return SCHEMA_COPIE_ECHEC;
    }
    fen_nb_possible_verifier();
    std::string nom;
    // Names are compared with the siblings under the super-schema, while the copy below takes the
    // superview itself as its source.
    if (!nom_demander(DLG_DUPLIQUER, base, super, &nom)) return SCHEMA_COPIE_ECHEC;
    return copier(base, *superview, nom, true);
}

void superview_montrer_dlg(fen_repres* f)
{
    if (!f || !f->base) return;
    // choisie stays -1 unless a row is confirmed, which is how the code after the dialog
    // recognises a cancel. The procedure captures nothing, so it reaches this state through the
    // window data.
    struct montrer {
        fen_repres* f;
        std::vector<ii> v;
        int32_t choisie = -1;
    } m{f, superview_liste(f->base, &f->repres)};
    montrer* p = &m;
    fenetre dlg = 0;
    auto proc = [](fenetre dlg, fen_evt* ev) -> int {
        montrer* m = reinterpret_cast<montrer*>(fen_get_data(dlg, 0));
        switch (ev->w[0]) {
        case EV_CREER:
            m = *reinterpret_cast<montrer* const*>(ev->w[1]);
            fen_set_data(dlg, 0, intptr_t(m));
            liste_set_simple(dlg, I_LISTE, 1);
            liste_set(dlg, I_LISTE, int32_t(m->v.size()));
            if (!m->v.empty()) liste_select(dlg, I_LISTE, 0, 1);
            dlg_enable_item(dlg, 1, !m->v.empty());
            return 1;
        case EV_LISTE_COLONNES:
            liste_add_column(dlg, I_LISTE, 0, 300, 0, "");
            return 1;
        case EV_LISTE_TEXTES:
            // The pointer is null until EV_CREER has stored it, and a negative row turns into a
            // huge size_t that the same comparison rejects.
            if (m && size_t(ev->w[2]) < m->v.size())
                liste_add_text_str(dlg, I_LISTE, sch::lire_texte(m->f->base, &m->v[size_t(ev->w[2])], sch::NOM_LOCAL()).c_str());
            return 1;
        case EV_LISTE_SELECTION:
            dlg_enable_item(dlg, 1, liste_get_nb_select(dlg, I_LISTE) > 0);
            return 1;
        case EV_LISTE_DOUBLE_CLIC:
            // The row is recorded before the dialog closes; a double click with no row selected
            // gives a negative value and leaves the dialog open.
            m->choisie = liste_get_suivant(dlg, I_LISTE, -1);
            if (m->choisie >= 0) dlg_terminer(dlg);
            return 1;
        case EV_ITEM:
            if (ev->w[1] == 1) m->choisie = liste_get_suivant(dlg, I_LISTE, -1);
            return dlg_defaut(dlg, ev);
        default:
            return dlg_defaut(dlg, ev);
        }
    };
    if (dlg_creer2(ctx(), &dlg, f->fenetre, nullptr, DLG_MONTRER, DLG_MODAL, proc, sizeof p, &p) != 0 || m.choisie < 0)
        return;
    schema_fenetre_ouvrir(f, 0, &m.v[size_t(m.choisie)], 1);
}

void superview_imprimer_dlg(fenetre f, bd_base* base, const ii* schema, int imprimer)
{
    if (!base || !schema || ii_est_nul(schema)) return;
    data_base_switch(base);
    // retenus is filled when button 1 is pressed; if it is still empty after the dialog, nothing
    // is printed or set up.
    struct choix {
        bd_base* base;
        ii schema;
        std::vector<ii> v;
        std::vector<ii> retenus;
        int imprimer;
    } c{base, *schema, superview_liste(base, schema), {}, imprimer};
    choix* p = &c;
    fenetre dlg = 0;
    auto proc = [](fenetre dlg, fen_evt* ev) -> int {
        choix* c = reinterpret_cast<choix*>(fen_get_data(dlg, 0));
        // Button 1 needs the database schema checked or at least one superview selected, so that a
        // confirmed job has something in it. Run on creation and after each change of either
        // control.
        auto maj = [dlg] { dlg_enable_item(dlg, 1, dlg_get_porte(dlg, I_DB) || liste_get_nb_select(dlg, I_SV) > 0); };
        switch (ev->w[0]) {
        case EV_CREER: {
            c = *reinterpret_cast<choix* const*>(ev->w[1]);
            fen_set_data(dlg, 0, intptr_t(c));
            // The string list holds pairs: entries 1 and 3 give the title word and button label
            // for printing, entries 0 and 2 those for the other action.
            const std::string action = sch::liste(LISTE_IMPRIMER, c->imprimer ? 1 : 0);
            char tampon[256] = "";
            fen_get_titre(dlg, tampon, sizeof tampon);
            std::string titre = tampon;
            if (size_t i = titre.find("%0"); i != std::string::npos) titre.replace(i, 2, action);
            fen_set_titre(dlg, titre.c_str());
            dlg_set_libelle(dlg, 1, sch::liste(LISTE_IMPRIMER, c->imprimer ? 3 : 2).c_str());
            std::string coche = dlg_libelle(dlg, I_DB);
            if (size_t i = coche.find("^0"); i != std::string::npos)
                coche.replace(i, 2, sch::lire_texte(c->base, &c->schema, sch::NOM_LOCAL()));
            dlg_set_libelle(dlg, I_DB, coche.c_str());
            liste_set(dlg, I_SV, int32_t(c->v.size()));
            maj();
            return 1;
        }
        case EV_LISTE_COLONNES:
            liste_add_column(dlg, I_SV, 0, 300, 0, "");
            return 1;
        case EV_LISTE_TEXTES:
            if (c && size_t(ev->w[2]) < c->v.size())
                liste_add_text_str(dlg, I_SV, sch::lire_texte(c->base, &c->v[size_t(ev->w[2])], sch::NOM_LOCAL()).c_str());
            return 1;
        case EV_LISTE_SELECTION:
            maj();
            return 1;
        case EV_ITEM:
            if (!c) return dlg_defaut(dlg, ev);
            if (ev->w[1] == I_DB) {
                maj();
                return 1;
            }
            if (ev->w[1] == 1) {
                // The database schema goes first if checked, then the selected superviews in row
                // order. The search starts at -1, meaning before row 0, and ends on a negative
                // answer: with rows 0 and 2 selected, l takes 0, 2, then a negative value.
                if (dlg_get_porte(dlg, I_DB)) c->retenus.push_back(c->schema);
                for (int32_t l = liste_get_suivant(dlg, I_SV, -1); l >= 0; l = liste_get_suivant(dlg, I_SV, l))
                    if (size_t(l) < c->v.size()) c->retenus.push_back(c->v[size_t(l)]);
            }
            return dlg_defaut(dlg, ev);
        default:
            return dlg_defaut(dlg, ev);
        }
    };
    if (dlg_creer2(ctx(), &dlg, f, nullptr, DLG_IMPRIMER, DLG_MODAL, proc, sizeof p, &p) != 0 || c.retenus.empty())
        return;
    // The job takes 2 for printing and 1 otherwise, not the 0 or 1 of the parameter.
    schemas_imprimer(base, c.retenus, imprimer ? 2 : 1);
}

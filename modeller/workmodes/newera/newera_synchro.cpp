/*
** modeller/workmodes/newera/newera_synchro.cpp  --  the NewEra synchronisation dialog
**
** Two panels pair the model with the dictionary: the DB schema's own
** attributes, and the SuperViews by name (a model SuperView and a dictionary
** one of the same name stand on the same entry, in both lists).  Each button
** writes, reads or deletes through the one connection the dialog holds;
** "Change Connection..." ends it and opens the dialog again on a new one.
** An error of a button's action closes the dialog and goes to the command.
**
** Interface (newera.h):  newera_synchro_dlg
** Also (newera_dico.h):   newera_superviews_lister
*/
#include "modeller/workmodes/newera/newera_dico.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <optional>

namespace {

using namespace ne;

// The numbers are those of the dialog's controls, and their order counts: synchro_proc passes on
// to action() the items from C_ATTR_ECRIRE (9) to C_SUPPRIMER (19) and no others. A new button
// numbered outside that range would never reach its case in action().
enum : int32_t {
    C_ANNULER = 2, C_RECONNECTER = 3, C_TITRE_MODELE = 5, C_ATTR_MODELE = 6, C_TITRE_DICO = 7, C_ATTR_DICO = 8,
    C_ATTR_ECRIRE = 9, C_ATTR_LIRE = 10, C_SV_TITRE_MODELE = 13, C_SV_MODELE = 14, C_SV_TITRE_DICO = 15,
    C_SV_DICO = 16, C_SV_ECRIRE = 17, C_SV_LIRE = 18, C_SUPPRIMER = 19,
};
enum : uint32_t { M_SUPPRIMER_UN = 7, M_SUPPRIMER_N = 8, M_ATTRIBUTS = 9, S_ATTRIBUTS = 0 };
enum : int32_t { NE_DLG_SYNCHRO = 20100 };

// State of one dialog, held on the stack of newera_synchro_dlg. The connection is borrowed: the
// dialog's procedure uses it, but newera_synchro_dlg opens and ends it.
struct synchro {
    newera_connexion* c;
    // Both lists are drawn from this one vector. rafraichir() replaces it whole, so a
    // superview_entree pointer taken from it must not be kept past that call.
    std::vector<superview_entree> entrees;
    // Read once the dialog is closed: true makes newera_synchro_dlg go round its loop again with a
    // new connection.
    bool reconnecter = false;
    // Carries an error from the dialog procedure to newera_synchro_dlg, which throws it again
    // after the dialog has ended.
    std::optional<erreur_qor> erreur;
};

// Slot 0 holds the address given to dlg_creer2. synchro_proc allows for a null one, the other
// functions do not.
synchro* de(fenetre d) { return reinterpret_cast<synchro*>(fen_get_data(d, 0)); }

/* The entry shown on row `ligne` of the model list (`modele`) or of the dictionary list. */
superview_entree* entree_de(synchro* s, bool modele, int32_t ligne)
{
    // Rows count from 0 and positions from 1, so row 0 looks for position 1. Position 0 means
    // absent from that side, hence ligne must not be negative: -1 would match the first absent
    // entry.
    for (superview_entree& e : s->entrees)
        if ((modele ? e.position_modele : e.position_dico) == ligne + 1) return &e;
    return nullptr;
}

// Sets every action button from the current selections. Call it after anything that changes a
// selection or the entries, as rafraichir() and action() do on their way out.
void boutons(fenetre d)
{
    synchro* s = de(d);
    dlg_enable_item(d, C_ATTR_ECRIRE, liste_get_nb_select(d, C_ATTR_MODELE) > 0);
    dlg_enable_item(d, C_ATTR_LIRE, liste_get_nb_select(d, C_ATTR_DICO) > 0);
    dlg_enable_item(d, C_SV_ECRIRE, liste_get_nb_select(d, C_SV_MODELE) > 0);
    dlg_enable_item(d, C_SUPPRIMER, liste_get_nb_select(d, C_SV_DICO) > 0);
    // Reading is offered only if each selected dictionary SuperView is missing from the model.
    // With three rows selected and one of them already in the model, the button is disabled for
    // all three.
    bool lire = liste_get_nb_select(d, C_SV_DICO) > 0;
    for (int32_t i = liste_get_suivant(d, C_SV_DICO, -1); i >= 0; i = liste_get_suivant(d, C_SV_DICO, i))
        if (const superview_entree* e = entree_de(s, false, i); e && !ii_est_nul(&e->modele)) lire = false;
    dlg_enable_item(d, C_SV_LIRE, lire);
}

// Reloads the entries from the model and the dictionary, then resizes both lists to match.
// Pointers returned earlier by choisies() or entree_de() are dead afterwards.
void rafraichir(fenetre d)
{
    synchro* s = de(d);
    // The entries are replaced before the lists are touched, because the list rows take their
    // texts from them through EV_LISTE_TEXTES.
    s->entrees = newera_superviews_lister(s->c);
    int32_t nm = 0, nd = 0;
    for (const superview_entree& e : s->entrees) {
        // A nonzero position is a row in that list, so an entry present on both sides counts once
        // in nm and once in nd.
        nm += e.position_modele ? 1 : 0;
        nd += e.position_dico ? 1 : 0;
    }
    // The old selection is dropped before the new row counts are set, since the same row number
    // may now stand for another SuperView.
    liste_select(d, C_SV_MODELE, -1, 0);
    liste_select(d, C_SV_DICO, -1, 0);
    liste_set(d, C_SV_MODELE, nm);
    liste_set(d, C_SV_DICO, nd);
    liste_invalide(d, C_SV_MODELE);
    liste_invalide(d, C_SV_DICO);
    boutons(d);
}

/* One SuperView selected on one side selects its twin on the other. */
void apparier(fenetre d, int32_t depuis)
{
    synchro* s = de(d);
    const bool modele = depuis == C_SV_MODELE;
    const int32_t autre = modele ? C_SV_DICO : C_SV_MODELE;
    // With none or several rows selected there is no single twin to show, and the other list keeps
    // its selection.
    if (liste_get_nb_select(d, depuis) != 1) return;
    const superview_entree* e = entree_de(s, modele, liste_get_suivant(d, depuis, -1));
    if (!e) return;
    const int32_t position = modele ? e->position_dico : e->position_modele;
    // The other list is cleared first, so that a SuperView without a twin (position 0) leaves
    // nothing selected there.
    liste_select(d, autre, -1, 0);
    if (position) {
        // Back from a position counted from 1 to a row counted from 0.
        liste_select(d, autre, position - 1, 1);
        liste_montrer_select(d, autre);
    }
}

// Collects the selected entries of one list in row order. The pointers lead into s->entrees, so
// the caller must be done with them before it calls rafraichir().
std::vector<superview_entree*> choisies(fenetre d, bool modele)
{
    synchro* s = de(d);
    std::vector<superview_entree*> v;
    const int32_t l = modele ? C_SV_MODELE : C_SV_DICO;
    for (int32_t i = liste_get_suivant(d, l, -1); i >= 0; i = liste_get_suivant(d, l, i))
        if (superview_entree* e = entree_de(s, modele, i)) v.push_back(e);
    return v;
}

// Runs one button on the dialog's connection. An erreur_qor thrown on the way is left to
// synchro_proc; a refused question or a false result merely leaves the switch.
void action(fenetre d, int32_t item)
{
    synchro* s = de(d);
    newera_connexion* c = s->c;
    switch (item) {
    case C_ATTR_ECRIRE:
        // The selection is cleared only on success, so after a false result the same action can be
        // asked for again at once.
        if (schema_extensions_ecrire(c)) {
            liste_select(d, C_ATTR_MODELE, -1, 0);
            liste_select(d, C_ATTR_DICO, -1, 0);
        }
        break;
    case C_ATTR_LIRE:
        // Reading asks for confirmation first, where writing the attributes does not.
        if (dlg_alerte2(ctx(), nullptr, liste(NE_LISTE_MESSAGES, M_ATTRIBUTS).c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON,
                        REP_OUI, REP_NON) != REP_OUI)
            break;
        if (schema_extensions_lire(c)) {
            liste_select(d, C_ATTR_MODELE, -1, 0);
            liste_select(d, C_ATTR_DICO, -1, 0);
        }
        break;
    case C_SV_ECRIRE: {
        bool nouveau = false;
        for (superview_entree* e : choisies(d, true)) {
            // The first failure stops the series. Rows already written have been unselected one by
            // one, so what remains selected is what was not written.
            if (!superview_ecrire(c, &e->modele, e->numero, false)) break;
            // An entry whose numero is 0 has no row in the dictionary list yet, and only a reload
            // will show one. Rewriting known SuperViews changes neither list, and no reload is
            // made.
            nouveau = nouveau || e->numero == 0;
            liste_select(d, C_SV_MODELE, e->position_modele - 1, 0);
        }
        if (nouveau) rafraichir(d);
        break;
    }
    case C_SV_LIRE:
        // The first failure ends the loop, but the reload below still runs and shows the
        // SuperViews read before it. The reload has to stay outside the loop, which walks pointers
        // into the entries.
        for (superview_entree* e : choisies(d, false))
            if (!superview_lire(c, e->numero, e->nom)) break;
        rafraichir(d);
        break;
    case C_SUPPRIMER: {
        const std::vector<superview_entree*> v = choisies(d, false);
        if (v.empty()) break;
        const uint32_t nb = uint32_t(v.size());
        // The question names the SuperView when there is one, and gives only the number when there
        // are several.
        const std::string question =
            nb == 1 ? str_fmt_texte(ctx(), liste(NE_LISTE_MESSAGES, M_SUPPRIMER_UN).c_str(), v[0]->nom.c_str())
                    : str_fmt_texte(ctx(), liste(NE_LISTE_MESSAGES, M_SUPPRIMER_N).c_str(), &nb);
        if (dlg_alerte2(ctx(), nullptr, question.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_NON, REP_NON) != REP_OUI)
            break;
        // The reload waits until the last deletion, because v points into the entries that it
        // replaces.
        for (superview_entree* e : v) superview_supprimer(c, e->numero);
        rafraichir(d);
        break;
    }
    default: break;
    }
    // Each case ends here, including a refused question, so the buttons always follow the
    // selection that the action left.
    boutons(d);
}

// Answers 1 for an event handled here and 0 for one left to the dialog layer.
int synchro_proc(fenetre d, fen_evt* e)
{
    synchro* s = de(d);
    newera_connexion* c = s ? s->c : nullptr;
    switch (e->w[0]) {
    case EV_CREER: {
        std::string sgbd = c->sgbd_nom;
        std::transform(sgbd.begin(), sgbd.end(), sgbd.begin(), [](unsigned char x) { return char(std::toupper(x)); });
        char titre[256] = "";
        fen_get_titre(d, titre, sizeof titre);
        // The window's own title serves as the format, into which the upper-case DBMS name is put.
        // The labels below are filled the same way, so each must be formatted once only.
        fen_set_titre(d, str_fmt_texte(ctx(), titre, sgbd.c_str()).c_str());
        for (int32_t item : {C_TITRE_MODELE, C_SV_TITRE_MODELE})
            dlg_set_libelle(d, item, texte_schema(dlg_libelle(d, item), c->base, &c->schema_db).c_str());
        for (int32_t item : {C_TITRE_DICO, C_SV_TITRE_DICO})
            dlg_set_libelle(d, item, str_fmt_texte(ctx(), dlg_libelle(d, item).c_str(), c->base_nom.c_str(),
                                                   c->sgbd_nom.c_str()).c_str());
        // The attribute lists have one fixed row each, standing for all the schema's attributes;
        // rafraichir() sizes only the SuperView lists.
        liste_set(d, C_ATTR_MODELE, 1);
        liste_set(d, C_ATTR_DICO, 1);
        rafraichir(d);
        return 1;
    }
    case EV_LISTE_COLONNES:
        liste_add_column_standard2(d, int32_t(e->w[1]), "", 400);
        return 1;
    case EV_LISTE_TEXTES: {
        const int32_t item = int32_t(e->w[1]), ligne = int32_t(e->w[2]);
        if (item == C_ATTR_MODELE || item == C_ATTR_DICO) {
            liste_add_text_str(d, item, liste(NE_LISTE_SYNCHRO, S_ATTRIBUTS).c_str());
        } else if (const superview_entree* x = entree_de(s, item == C_SV_MODELE, ligne)) {
            liste_add_text_str(d, item, x->nom.c_str());
        }
        return 1;
    }
    case EV_LISTE_SELECTION: {
        const int32_t item = int32_t(e->w[1]);
        if (item == C_ATTR_MODELE || item == C_ATTR_DICO) {
            const int32_t autre = item == C_ATTR_MODELE ? C_ATTR_DICO : C_ATTR_MODELE;
            // Row 0 of one attribute list copies the selected state of the other, so the write and
            // read buttons are enabled together.
            liste_select(d, autre, 0, liste_est_select(d, item, 0));
        } else if (item == C_SV_MODELE || item == C_SV_DICO) {
            apparier(d, item);
        }
        boutons(d);
        return 1;
    }
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item == C_RECONNECTER) {
            s->reconnecter = true;
            dlg_terminer(d);
            return 1;
        }
        if (item == C_ANNULER) return 0;
        if (item < C_ATTR_ECRIRE || item > C_SUPPRIMER) return 0;
        try {
            action(d, item);
        } catch (const erreur_qor& x) {
            /* The command's frame shows it, once the dialog is closed. */
            s->erreur = x;
            // The error is kept in the state and the dialog ended, so that the exception does not
            // cross the window layer's calls.
            dlg_terminer(d);
        }
        return 1;
    }
    default: return 0;
    }
}

}  // namespace

// Merges the model's SuperViews and the dictionary's into one list sorted by name, ignoring case
// and accents. The model is read first, and each dictionary row then joins an entry of that name
// or gets its own.
std::vector<superview_entree> newera_superviews_lister(newera_connexion* c)
{
    attente_garde attente;
    bd_base* b = c->base;
    std::vector<superview_entree> v;
    // Finds where a name stands or should be inserted. The vector must stay sorted under this same
    // comparison, which is why new entries go in at the returned place and not at the end.
    auto place = [&](const std::string& nom) {
        return std::lower_bound(v.begin(), v.end(), nom, [](const superview_entree& x, const std::string& n) {
            return str_compare(ctx(), x.nom.c_str(), n.c_str(), STR_SANS_CASSE | STR_SANS_ACCENT, 0) < 0;
        });
    };
    auto egal5 = [](const std::string& a, const std::string& x) {
        return str_compare(ctx(), a.c_str(), x.c_str(), STR_SANS_CASSE | STR_SANS_ACCENT, 0) == 0;
    };
    for (const ii& sv : voisins(b, &c->schema_db, attr("repres_velq", "les_repres_velq_so"))) {
        if (categorie(b, &sv) != NEWERA_SUPERVIEW) continue;
        // The name is cut to 32 characters, the width of svwname in the dictionary; uncut, a
        // longer model name would never match its own row there.
        const std::string nom = lire_texte(b, &sv, attr("repres_velq", "s_nom_local")).substr(0, 32);
        auto it = place(nom);
        if (it != v.end() && egal5(it->nom, nom)) {
            if (ii_est_nul(&it->modele)) it->modele = sv;
            continue;
        }
        superview_entree e;
        e.modele = sv;
        e.nom = nom;
        v.insert(it, e);
    }
    {
        dico_lecture l(c, T_SUPERVIEWS);
        while (l.suivante()) {
            const std::string nom = l.rangee.texte("svwname");
            auto it = place(nom);
            if (it != v.end() && egal5(it->nom, nom)) {
                if (str_compare(ctx(), it->nom.c_str(), nom.c_str(), STR_EXACT, 0) == 0) it->numero = l.rangee.entier("svwid");
                continue;
            }
            superview_entree e;
            // The null flag marks an entry that exists in the dictionary alone; boutons() tests it
            // before offering to read.
            e.modele.flags = II_NUL;
            e.numero = l.rangee.entier("svwid");
            e.nom = nom;
            v.insert(it, e);
        }
    }
    // Positions are given after the merge, as each insertion shifts the later entries. With A in
    // the model, B in both and C in the dictionary, the model positions are 1, 2, 0 and the
    // dictionary ones 0, 1, 2.
    int32_t pm = 0, pd = 0;
    for (superview_entree& e : v) {
        e.position_modele = ii_est_nul(&e.modele) ? 0 : ++pm;
        e.position_dico = e.numero ? ++pd : 0;
    }
    return v;
}

// Connects, runs the modal dialog and disconnects, once per connection. Each way out of the loop
// body calls newera_deconnecter(), whether the connection failed, an error was thrown or the
// dialog closed normally.
void newera_synchro_dlg(fenetre parent, bd_base* b, const ii* schema_db)
{
    for (bool encore = true; encore;) {
        encore = false;
        // Declared inside the loop, so that a reconnection starts from a fresh connection object
        // and keeps nothing of the previous one.
        newera_connexion c;
        c.base = b;
        c.schema_db = *schema_db;
        c.schema = *schema_db;
        synchro s{&c, {}, false, std::nullopt};
        try {
            erreur_cadre cadre(ctx());
            if (!newera_connecter(&c)) {
                newera_deconnecter(&c);
                return;
            }
            // The dialog works on s through this address. It relies on the dialog being modal: s
            // must outlive it, and its fields are read as soon as dlg_creer2 returns.
            synchro* adresse = &s;
            fenetre f = 0;
            dlg_creer2(ctx(), &f, parent, nullptr, NE_DLG_SYNCHRO, DLG_MODAL, &synchro_proc, sizeof adresse, &adresse);
            // Thrown inside the try block, so that an error of a button and an error of the
            // connection share the handler below.
            if (s.erreur) throw *s.erreur;
        } catch (const erreur_qor& e) {
            newera_deconnecter(&c);
            // Only the codes from NEWERA_ERR_INTERNE to NEWERA_ERR_SUPERVIEW, both included, are
            // shown here. Another code goes on to the caller, the connection being already ended.
            if (e.code < NEWERA_ERR_INTERNE || e.code > NEWERA_ERR_SUPERVIEW) throw;
            newera_erreur_montrer(e.code, e.a);
            return;
        }
        newera_deconnecter(&c);
        // Looked at after the disconnection, so the old connection is ended before the next turn
        // opens its own.
        encore = s.reconnecter;
    }
}

/*
** addins/pbuilder/pb_modules.cpp  --  module candidates and their selection marks in the model
**
** A sub-schema of the root schema becomes a module of the generated
** application when one of its tables has a query or display action named as
** a window.  The user's choice is kept in the model: a module not to be
** generated has a sub-schema alias that begins with "/", so the next run
** proposes the same choice.  The marks are the only change a run makes to
** the model; they are written in one transaction of their own.
**
** Interface (pb_int.h):  modules_selectionner, modules_dlg_proc
*/
#include "addins/common/depot_lire.h"
#include "addins/pbuilder/pb_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/port.h"
#include "platform/base/str.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Walks the sub-schemas under a root and turns each one that has an entry action into a row of a
// shared vector, then lets a modal list box edit that vector in place. The dialog procedure and
// modules_selectionner communicate through the rows and the gen_ globals, not through return
// values: selection sets choisi, and cancelling sets annule in row 0 together with gen_annule.
// Aliases are read while the rows are built and rewritten only after a dialog that was not
// cancelled. A last question can still switch the whole generation off.
enum : int32_t { IT_LISTE = 4 };

std::string texte_de(const ii& o, const char* composant, const char* nom)
{
    return depot_texte(g_pb.base, o, pb_attr(composant, nom));
}

// Follows the action to its category and compares the whole upper-cased name, so a category that
// merely contains one of the words does not count.
bool categorie_entree(const ii& action)
{
    ii categorie = depot_joindre(g_pb.base, action, pb_attr("action", "le_categ_action"));
    char nom[256];
    str_ncpy(g_pb.ctx, nom, texte_de(categorie, "categ_action", "nom").c_str(), sizeof nom);
    str_upper(g_pb.ctx, nom);
    for (const char* c : {"QUERY", "DISPLAY", "INTERROGATION", "AFFICHAGE"})
        if (std::strcmp(nom, c) == 0) return true;
    return false;
}

/* An entry word must start within the first 24 places of the name, whose first 29 characters are upper-cased. */
bool nom_entree(const ii& action)
{
    char nom[512];
    str_ncpy(g_pb.ctx, nom, texte_de(action, "action", "nom").c_str(), sizeof nom);
    str_ascii(g_pb.ctx, nom);
    size_t n = std::strlen(nom);
    for (size_t i = 0; i < 29 && i < n; ++i)
        if (nom[i] >= 'a' && nom[i] <= 'z') nom[i] = char(nom[i] - 'a' + 'A');
    for (const char* mot : mots_cles_fenetre) {
        // strnlen bounds the length to the slot, so a word that fills its slot without a
        // terminator is still measured correctly.
        size_t l = strnlen(mot, sizeof mots_cles_fenetre[0]);
        // An empty slot must be skipped: comparing zero characters succeeds and would make every
        // name an entry.
        if (l == 0) continue;
        // A six-letter word at the last start, 23, covers places 23 to 28, exactly up to the last
        // upper-cased one.
        for (size_t p = 0; p <= 23 && p + l <= n; ++p)
            if (std::strncmp(nom + p, mot, l) == 0) return true;
    }
    return false;
}

bool action_entree(const ii& action) { return categorie_entree(action) && nom_entree(action); }

// Only the first graphic group of the table is consulted; a table without one counts as not
// highlighted.
bool table_en_evidence(const ii& table)
{
    std::vector<ii> rg = depot_voisins(g_pb.base, table, pb_attr("table", "les_rg_table"));
    if (rg.empty()) return false;
    ii rep = depot_joindre(g_pb.base, rg.front(), pb_attr("rg_table", "le_rep_graphique"));
    return depot_entier(g_pb.base, rep, pb_attr("rep_graphique", "est_evidence")) != 0;
}

bd_valeur alias_lire(const ii& represent) { return depot_valeur(g_pb.base, represent, pb_attr("represent", "alias")); }

// Converts the text to the attribute's own type before storing it. The caller must have opened the
// log, as marques_ecrire does.
void alias_ecrire(const ii& represent, const std::string& texte)
{
    const meta_attr* a = pb_attr("represent", "alias");
    bd_valeur v{};
    v.type = a->pmtype;
    from_str(g_pb.ctx, bd_val(&v), a->pmtype, texte.c_str());
    bdut_modifier(g_pb.base, &represent, a, &v);
}

ii represent_de(const module_candidat& m)
{
    return depot_joindre(g_pb.base, m.schema, pb_attr("repres_velq", "le_represent"));
}

struct liste_modules {
    hmem lignes;                        /* vector of module_candidat */
};

// Returns a copy, so a changed row must go back through gen_ecrire. The copies share the nom_local
// pointer and must not free it.
module_candidat ligne(hmem v, int32_t i) { return gen_lire<module_candidat>(v, i); }

/* Marks the choice in the aliases; 1 when at least one row counts as a chosen module. */
int marques_ecrire(hmem v)
{
    int choisi = 0;
    bd_log_debut_nommer(g_pb.base, nullptr);
    for (int32_t i = 0, n = gen_nb(v); i < n; ++i) {
        module_candidat m = ligne(v, i);
        ii rep = represent_de(m);
        if (ii_est_nul(&rep)) continue;
        bd_valeur a = alias_lire(rep);
        bool nul = depot_valeur_nulle(a);
        std::string alias = nul ? std::string() : depot_valeur_texte(g_pb.ctx, a);
        bd_mem_incr_decr(g_pb.ctx, &a, 0);
        // A row chosen without a highlighted table falls to the branches below: it is marked as
        // excluded and does not count as chosen.
        if (m.choisi && m.fenetre_entree) {
            if (!nul && !alias.empty() && alias[0] == '/') {
                // Strips the whole run of slashes, so "//Ventes" becomes "Ventes" and "/" becomes
                // an empty alias.
                size_t k = alias.find_first_not_of('/');
                alias_ecrire(rep, k == std::string::npos ? std::string() : alias.substr(k));
            }
            choisi = 1;
        } else if (nul) {
            // A null alias has no text to prefix, so it gets a fixed one that starts with the
            // mark.
            alias_ecrire(rep, "//  ");
        } else if (alias.empty() || alias[0] != '/') {
            // "Ventes" becomes "/Ventes"; an alias already marked is left alone, so slashes do not
            // pile up from run to run.
            alias_ecrire(rep, "/" + alias);
        }
    }
    erreur_cadre cadre(g_pb.ctx);
    try {
        bd_log_fin2(g_pb.base, 0);
        on_error_pop(g_pb.ctx, &cadre);
    } catch (const erreur_qor& e) {
        // An error that pb_process_db_error accepts ends here and the choice is still returned;
        // any other goes on to the caller.
        if (!pb_process_db_error(e.code)) throw;
        cadre.remettre();
    }
    return choisi;
}

}  // namespace

void modules_selectionner(const ii& racine, int32_t* nb_candidats, int32_t* choisi)
{
    *nb_candidats = 0;
    *choisi = 0;
    hmem v = 0;
    vec_allouer(g_pb.ctx, &v, 0, sizeof(module_candidat), 682, 0);
    struct liberer_lignes {
        hmem& v;
        ~liberer_lignes()
        {
            // The names are freed before the vector because their pointers live in its rows. Being
            // in a destructor, this also runs when a model read throws.
            for (int32_t i = 0, n = gen_nb(v); i < n; ++i) std::free(ligne(v, i).nom_local);
            vec_liberer(g_pb.ctx, v);
        }
    } garde{v};
    const meta_attr* sequence = pb_attr("action", "sequence");
    for (const ii& s : depot_voisins(g_pb.base, racine, pb_attr("repres_velq", "les_repres_velq_so"))) {
        bool qualifie = false, evidence = false;
        for (const ii& t : depot_voisins(g_pb.base, s, pb_attr("repres_velq", "les_table"))) {
            if (table_en_evidence(t)) evidence = true;
            std::vector<ii> actions = depot_voisins(g_pb.base, t, pb_attr("table", "les_action"));
            depot_trier_entier(g_pb.base, actions, sequence);
            for (const ii& a : actions) {
                // The break leaves only this table's actions. The remaining tables are still
                // visited, since the highlighted table need not be the one with the entry action.
                if (action_entree(a)) {
                    qualifie = true;
                    break;
                }
            }
        }
        if (!qualifie) continue;
        module_candidat m{};
        m.schema = s;
        std::string local = texte_de(s, "repres_velq", "s_nom_local");
        // The extra zeroed byte terminates the name. If the allocation fails the row stays, and
        // the list draws it with an empty name.
        m.nom_local = static_cast<char*>(std::calloc(local.size() + 1, 1));
        if (m.nom_local) std::memcpy(m.nom_local, local.data(), local.size());
        // Rows start as chosen, which is what the final question sees when the dialog is not
        // shown.
        m.choisi = 1;
        ii rep = represent_de(m);
        bd_valeur a = alias_lire(rep);
        std::string alias = depot_valeur_nulle(a) ? std::string() : depot_valeur_texte(g_pb.ctx, a);
        bd_mem_incr_decr(g_pb.ctx, &a, 0);
        bool marque = !alias.empty() && (alias[0] == '/' || alias[0] == '\\');
        // exclu only decides the opening selection: a sub-schema with alias "/Ventes" is still
        // listed, but not preselected.
        m.exclu = marque || !evidence;
        m.fenetre_entree = evidence;
        gen_ajouter(v, m);
        ++*nb_candidats;
        gen_nb_pas += 7;
    }
    // Without code generation no dialog opens, the aliases stay untouched and *choisi remains 0.
    if (*nb_candidats > 0 && gen_opt_code) {
        gen_annule = 0;
        liste_modules rec{v};
        // The dialog is handed the address of this pointer. The record can live on the stack
        // because the dialog is modal and ends before this block does.
        liste_modules* adresse = &rec;
        fenetre dlg = 0;
        dlg_creer2(g_pb.ctx, &dlg, 0, g_pb.module, PB_DLG_MODULES, DLG_MODAL, &modules_dlg_proc, sizeof adresse,
                   &adresse);
        // A cancelled dialog leaves before marques_ecrire, so the model keeps its earlier marks.
        if (gen_nb(v) == 0 || ligne(v, 0).annule || gen_annule) {
            *nb_candidats = 0;
            gen_opt_code = 0;
        } else {
            *choisi = marques_ecrire(v);
            if (!*choisi) gen_opt_code = 0;
        }
    }
    int32_t n = gen_nb(v);
    if (n > 0 && !ligne(v, 0).annule) {
        bool sans_entree = false;
        for (int32_t i = 0; i < n; ++i) {
            module_candidat m = ligne(v, i);
            if (m.choisi && !m.fenetre_entree) sans_entree = true;
        }
        // Asked once, however many chosen rows lack a highlighted table; any answer but yes turns
        // off all three outputs.
        if (sans_entree) {
            std::string question = texte_ligne_lire(724);
            if (dlg_alerte2(g_pb.ctx, "", question.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) != REP_OUI) {
                gen_opt_schema = 0;
                gen_opt_test = 0;
                gen_opt_code = 0;
            }
        }
    }
    // With the 7 added per candidate, three candidates add 21 + 6 = 27 to gen_nb_pas.
    if (*nb_candidats != 0 && gen_opt_code) gen_nb_pas += 6;
}

int modules_dlg_proc(fenetre dlg, fen_evt* e)
{
    switch (e->w[0]) {
    case EV_CREER: {
        liste_modules* rec = e->w[1] ? *reinterpret_cast<liste_modules* const*>(e->w[1]) : nullptr;
        // Stored even when null, so that later events find no record and return 0.
        fen_set_data(dlg, 0, reinterpret_cast<intptr_t>(rec));
        if (!rec) return 1;
        int32_t n = gen_nb(rec->lignes);
        liste_set(dlg, IT_LISTE, n);
        for (int32_t i = 0; i < n; ++i) {
            module_candidat m = ligne(rec->lignes, i);
            // List positions equal vector indices; selection, confirmation and drawing all rely on
            // that.
            if (m.choisi && !m.exclu) liste_select(dlg, IT_LISTE, i, 1);
        }
        return 1;
    }
    case EV_FERMER:
    case EV_ITEM: {
        liste_modules* rec = reinterpret_cast<liste_modules*>(fen_get_data(dlg, 0));
        if (!rec) return 0;
        hmem v = rec->lignes;
        if (e->w[0] == EV_ITEM && e->w[1] == 1) {
            // Every row is cleared first because choisi starts at 1; otherwise a deselected row
            // would remain chosen.
            for (int32_t i = 0, n = gen_nb(v); i < n; ++i) {
                module_candidat m = ligne(v, i);
                m.choisi = 0;
                if (i == 0) m.annule = 0;
                gen_ecrire(v, i, m);
            }
            // Starting from -1 finds the first selected position, and a negative result ends the
            // walk.
            for (int32_t i = liste_get_suivant(dlg, IT_LISTE, -1); i >= 0; i = liste_get_suivant(dlg, IT_LISTE, i)) {
                if (i >= gen_nb(v)) break;
                module_candidat m = ligne(v, i);
                m.choisi = 1;
                gen_ecrire(v, i, m);
            }
            dlg_terminer(dlg);
            return 1;
        }
        // Closing the window acts as item 2. The options are cleared here as well, so the caller
        // finds nothing left to generate.
        if (e->w[1] == 2 || e->w[0] == EV_FERMER) {
            if (gen_nb(v) > 0) {
                module_candidat m = ligne(v, 0);
                m.annule = 1;
                gen_ecrire(v, 0, m);
            }
            gen_annule = 1;
            gen_opt_schema = 0;
            gen_opt_code = 0;
            gen_opt_test = 0;
            dlg_terminer(dlg);
            return 1;
        }
        return 0;
    }
    case EV_LISTE_DESSINER: {
        liste_modules* rec = reinterpret_cast<liste_modules*>(fen_get_data(dlg, 0));
        int32_t i = int32_t(e->w[2]);
        // The position comes from the event, so it is checked against the vector before a row is
        // read.
        if (!rec || i < 0 || i >= gen_nb(rec->lignes)) return 0;
        module_candidat m = ligne(rec->lignes, i);
        char texte[300];
        // Positions are shown from 1, so row 0 named "Ventes" reads "1:Ventes"; a longer name is
        // cut to the buffer.
        std::snprintf(texte, sizeof texte, "%ld:%s", long(i) + 1, m.nom_local ? m.nom_local : "");
        port_h port = port_h(e->w[3]);
        point pt{};
        g_get_point(port, &pt);
        rect r{};
        dlg_get_item_rect(dlg, IT_LISTE, &r);
        move_abs(port, pt.x, pt.y);
        int32_t largeur = r.x2 - r.x1;
        // The width passed is at least 1, even if the item's rectangle is empty or inverted.
        string_fit2(port, texte, -1, largeur > 0 ? largeur : 1, 1);
        return 1;
    }
    case EV_DETRUIRE:
    case EV_LISTE_SELECTION:
        return 1;
    default:
        return 0;
    }
}

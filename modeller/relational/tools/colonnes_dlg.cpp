/*
** modeller/relational/tools/colonnes_dlg.cpp  --  Move/copy columns: the table screen's list of columns
**
** The columns of every other table of the model, one row each with its
** table and that table's owner; Copy and Move stay disabled until a row is
** chosen, so that neither button can end the dialog doing nothing.  The
** chosen columns are appended to the table in one transaction; Move
** deletes the sources once the copies exist.
**
** Interface (outils_relationnels.h):  colonnes_copier_dlg
*/
#include "modeller/relational/tools/outils_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"

#include <algorithm>

namespace {

// finir stores the Copy or Move id in etat::bouton; when it has not run the field stays 0, which
// colonnes_copier_dlg takes as nothing to do.
enum : int32_t { I_COPIER = 1, I_ANNULER = 2, I_LISTE = 4, I_DEPLACER = 6 };

cpt::ref_attr T_COLONNES{"table", "les_colonne"}, T_SCHEMA{"table", "le_repres_velq"}, T_NOM{"table", "nom"},
    T_USER{"table", "le_user"}, S_TABLES{"repres_velq", "les_table"}, C_NOM{"colonne", "nom"},
    C_SEQUENCE{"colonne", "sequence"};

// A list line and its rangee share one index, so the vector must keep its order while the dialog
// is open.
struct rangee {
    ii colonne;
    std::string nom, table, proprietaire;
};
// Lives on the stack of colonnes_copier_dlg; the window keeps a bare pointer to it, so it must
// outlast the modal dialog.
struct etat {
    std::vector<rangee> rangees;
    std::vector<ii> choisies;
    int32_t bouton = 0;
};

// The name attribute is looked up through the linked owner's own component, not a fixed reference.
// A missing owner, component or attribute gives an empty string, and the row is still listed.
std::string proprietaire(bd_base* base, const ii* table)
{
    ii u{};
    if (!cpt::lien(base, table, T_USER(), &u)) return {};
    const meta_comp* c = ii_to_pmcomp(base, u.objet);
    const meta_attr* a = c ? bd_pmattr_from_nom_tf(base->ctx, c, "nom", bd_tool_filter(base->ctx)) : nullptr;
    return a ? ot::nom(base, &u, a) : std::string();
}

void boutons(fenetre dlg)
{
    const int actif = liste_get_nb_select(dlg, I_LISTE) > 0 ? 1 : 0;
    dlg_enable_item(dlg, I_COPIER, actif);
    dlg_enable_item(dlg, I_DEPLACER, actif);
}

void finir(fenetre dlg, etat* e, int32_t bouton)
{
    e->bouton = bouton;
    // Passing -1 starts the walk and a negative line ends it; the selection is read before the
    // dialog is closed.
    for (int32_t l = liste_get_suivant(dlg, I_LISTE, -1); l >= 0; l = liste_get_suivant(dlg, I_LISTE, l))
        if (size_t(l) < e->rangees.size()) e->choisies.push_back(e->rangees[size_t(l)].colonne);
    dlg_terminer(dlg);
}

int proc(fenetre dlg, fen_evt* ev)
{
    // At creation w[1] points to the caller's data block, whose content is the address of the
    // etat, hence the dereference.
    if (ev->w[0] == EV_CREER) fen_set_data(dlg, 0, ev->w[1] ? *reinterpret_cast<const intptr_t*>(ev->w[1]) : 0);
    auto* e = reinterpret_cast<etat*>(fen_get_data(dlg, 0));
    if (!e) return dlg_defaut(dlg, ev);
    switch (ev->w[0]) {
    case EV_CREER:
        // Only the number of lines is given here; their texts are supplied one line at a time
        // under EV_LISTE_TEXTES.
        liste_set(dlg, I_LISTE, int32_t(e->rangees.size()));
        boutons(dlg);
        return 1;
    case EV_LISTE_COLONNES: {
        rect r{};
        dlg_get_item_rect(dlg, I_LISTE, &r);
        // Integer thirds, at least 1 wide: a list 302 wide gets columns of 100 at 0, 100 and 200,
        // with 2 left over.
        const int32_t tiers = std::max(1, (r.x2 - r.x1) / 3);
        for (int i = 0; i < 3; ++i) liste_add_column(dlg, I_LISTE, i * tiers, tiers, 0, "");
        return 1;
    }
    case EV_LISTE_TEXTES: {
        // A negative line becomes a huge size_t, so the single bound check below rejects it too.
        const size_t l = size_t(ev->w[2]);
        if (l >= e->rangees.size()) return 1;
        liste_add_text_str(dlg, I_LISTE, e->rangees[l].nom.c_str());
        liste_add_text_str(dlg, I_LISTE, e->rangees[l].table.c_str());
        liste_add_text_str(dlg, I_LISTE, e->rangees[l].proprietaire.c_str());
        return 1;
    }
    case EV_LISTE_SELECTION:
        boutons(dlg);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        finir(dlg, e, I_COPIER);
        return 1;
    case EV_ITEM:
        if (ev->w[1] == I_COPIER || ev->w[1] == I_DEPLACER) {
            if (liste_get_nb_select(dlg, I_LISTE) > 0) finir(dlg, e, int32_t(ev->w[1]));
            return 1;
        }
        return dlg_defaut(dlg, ev);
    default:
        return dlg_defaut(dlg, ev);
    }
}

}  // namespace

int colonnes_copier_dlg(const ii* table)
{
    bd_base* base = base_courante();
    ii schema{};
    cpt::lien(base, table, T_SCHEMA(), &schema);
    etat e;
    for (const ii& t : ot::membres(base, &schema, S_TABLES())) {
        if (ot::meme(t, *table)) continue;
        const std::string nom_table = ot::nom(base, &t, T_NOM()), user = proprietaire(base, &t);
        std::vector<rangee> v;
        for (const ii& c : ot::membres(base, &t, T_COLONNES())) v.push_back({c, ot::nom(base, &c, C_NOM()), nom_table, user});
        // Sorting table by table keeps each table's rows together; columns with equal names stay
        // in the order they were read.
        std::stable_sort(v.begin(), v.end(), [](const rangee& a, const rangee& b) { return a.nom < b.nom; });
        e.rangees.insert(e.rangees.end(), v.begin(), v.end());
    }
    const intptr_t donnees = reinterpret_cast<intptr_t>(&e);
    fenetre dlg = 0;
    dlg_creer2(qor_ctx(), &dlg, 0, nullptr, DLG_COLONNES_COPIER, DLG_MODAL, &proc, sizeof donnees, &donnees);
    // The selection and the button are both required, so a cancelled dialog changes nothing and
    // returns 0.
    if (e.choisies.empty() || (e.bouton != I_COPIER && e.bouton != I_DEPLACER)) return 0;
    const bool copie = e.bouton == I_COPIER;
    ot::attente attente;
    return ot::transaction(base, "", [&] {
        std::vector<ii> nouvelles;
        colonnes_copier(table, nullptr, &e.choisies, copie ? 1 : 0, &nouvelles);
        ordre_renumeroter(nouvelles, table, nullptr, 1, 1, T_COLONNES(), C_SEQUENCE());
        // Sources go last, after the copies are made and renumbered, because colonnes_copier still
        // needs to read them.
        if (!copie)
            for (const ii& c : e.choisies) bdut_detruire(base, &c);
    }) ? 1 : 0;
}

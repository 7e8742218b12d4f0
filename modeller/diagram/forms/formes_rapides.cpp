/*
** modeller/diagram/forms/formes_rapides.cpp  --  the Quick Edit forms: descriptors and openers
**
** Each form is a few rows {item, attribute} per occurrence, built at the call
** because the name rows follow the window's naming mode: the rows {nom,
** nom_code, alias} put the name the window shows first, so that it is the text
** selected when the form opens; the items keep their attributes.  The forms
** run modally on the attribute-bound engine; those with behaviour of their
** own (connectivity chooser, Direction form) are in formes_procs.cpp.
**
** Interface (formes_rapides.h):  fen_mode_nommage, table_edition_rapide,
**     action_edition_rapide, index_edition_rapide, colonne_edition_rapide,
**     connecteur_edition_rapide, connectivite_choisir_dlg, direction_edition_rapide,
**     choix_edition_rapide, commentaire_edition_rapide
*/
#include "modeller/diagram/forms/formes_int.h"

#include "modeller/diagram/forms/attr_dlg.h"
#include "modeller/shell/shell.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

contexte_module* ctx() { return qor_ctx(); }

const meta_attr* attribut(const char* comp, const char* nom)
{
    return bd_pmattr_from_nom_tf(ctx(), comp, nom, 0);
}

/* Rows of one occurrence, with the cells the descriptors point at. */
struct bloc {
    // ouvrir hands out the address of this array, so all rows must be added before it is called.
    std::vector<attr_dlg_champ> champs;
    // Each cell is allocated on its own because the rows keep its address: cells held by value
    // would move when the vector grows and leave earlier rows pointing at freed memory.
    std::vector<std::unique_ptr<const void*>> cellules;
    void ajouter(int32_t item, const void* a)
    {
        cellules.push_back(std::make_unique<const void*>(a));
        // The null type and procedures leave the choice to the attribute's own type.
        champs.push_back(attr_dlg_champ{item, cellules.back().get(), nullptr, nullptr, nullptr, nullptr, nullptr});
    }
};

/* The three name rows, the shown name first. */
void noms_ajouter(bloc& b, const char* comp, int32_t premier_item, int mode)
{
    const char* noms[3] = {"nom", "nom_code", "alias"};
    std::pair<int32_t, const char*> lignes[3] = {{premier_item, noms[0]}, {premier_item + 1, noms[1]}, {premier_item + 2, noms[2]}};
    // Whole pairs are swapped, so each item keeps its attribute and only the order changes. With
    // mode 2 and first item 4 the rows are 6 alias, 5 nom_code, 4 nom. The mode must be 0, 1 or 2.
    if (mode > 0) std::swap(lignes[0], lignes[mode]);
    for (const auto& l : lignes) b.ajouter(l.first, attribut(comp, l.second));
}

// blocs and occs are matched by position and must have the same length. The identifiers are taken
// by value: the engine puts the final ones into these copies, so callers do not learn of an
// occurrence created on OK. The descriptors live on this stack frame, which is enough because the
// form is modal.
int ouvrir(fen_repres* f, const point* position, int32_t dialogue, std::vector<bloc>& blocs, std::vector<ii> occs,
           fen_proc proc)
{
    std::vector<attr_dlg_groupe> groupes;
    // With a null concept the engine goes by the occurrence, or by the first attribute found when
    // the occurrence is null. A group that may be null therefore needs at least one attribute that
    // resolves.
    for (bloc& b : blocs) groupes.push_back(attr_dlg_groupe{b.champs.data(), uint32_t(b.champs.size()), nullptr});
    const attr_dlg_forme forme{dialogue, 0, groupes.data(), uint32_t(groupes.size())};
    std::vector<ii*> pointeurs;
    for (ii& o : occs) pointeurs.push_back(&o);
    // 37 is 0x25: ATTR_DLG_POS_POINT (0x20) plus 5 in the low bits meant for fen_set_pos. Without
    // a position, 0 selects the engine's default placement.
    const uint32_t flags = position ? 37 : 0;
    return attr_dlg_ouvrir(f->fenetre, flags, f->fenetre, position, proc, &forme, pointeurs.data());
}

// For dialogs with the three names in items 4, 5 and 6 and nothing else bound; the template must
// keep those ids.
int trois_noms(fen_repres* f, const point* position, const ii* occ, const char* comp, int32_t dialogue)
{
    std::vector<bloc> blocs(1);
    noms_ajouter(blocs[0], comp, 4, fen_mode_nommage(f));
    return ouvrir(f, position, dialogue, blocs, {*occ}, nullptr);
}

// A group opened on such an identifier gets its occurrence created by the engine on OK.
ii nul()
{
    ii x{};
    x.flags = II_NUL;
    return x;
}

// The result starts out null, so a null origin gives a null target without a join.
// connecteur_edition_rapide counts on this when a connector has fewer than two directions.
ii suivre(bd_base* b, const ii& o, const char* comp, const char* lien)
{
    ii x = nul();
    if (!ii_est_nul(&o)) bdut_join(b, &o, attribut(comp, lien), &x);
    return x;
}

}  // namespace

// Converts the setting into an index of {nom, nom_code, alias}: 1 gives 0, 2 gives 2 and 3 gives
// 1. Other settings and a null window give 0, the plain name.
int fen_mode_nommage(const fen_repres* f)
{
    /* The view setting counts 1 name, 2 alias, 3 coded name. */
    switch (f ? f->vue.genre_nom : 1) {
    case 3: return 1;
    case 2: return 2;
    default: return 0;
    }
}

const meta_attr* fqr::nom_fenetre(const fen_repres* f, const char* comp)
{
    // Must stay in the order fen_mode_nommage numbers the names, the same as in noms_ajouter.
    const char* noms[3] = {"nom", "nom_code", "alias"};
    return attribut(comp, noms[fen_mode_nommage(f)]);
}

int table_edition_rapide(fen_repres* f, const point* position, const ii* table)
{
    return trois_noms(f, position, table, "table", DLG_TABLE_RAPIDE);
}

int action_edition_rapide(fen_repres* f, const point* position, const ii* action)
{
    return trois_noms(f, position, action, "action", DLG_ACTION_RAPIDE);
}

int index_edition_rapide(fen_repres* f, const point* position, const ii* index)
{
    return trois_noms(f, position, index, "index", DLG_INDEX_RAPIDE);
}

int colonne_edition_rapide(fen_repres* f, const point* position, const ii* colonne)
{
    std::vector<bloc> blocs(1);
    noms_ajouter(blocs[0], "colonne", 4, fen_mode_nommage(f));
    // The names take items 4 to 6. The gaps at 11 and 13, and 15 after the last row, are the
    // buttons colonne_edition_proc answers, each one above its text; renumbering a text means
    // changing that procedure too.
    const std::pair<int32_t, const char*> autres[] = {{7, "longueur"},    {8, "nb_decimale"},  {9, "null_poss"},
                                                      {10, "spec_query"}, {12, "spec_insert"}, {14, "spec_update"}};
    for (const auto& a : autres) blocs[0].ajouter(a.first, attribut("colonne", a.second));
    return ouvrir(f, position, DLG_COLONNE_RAPIDE, blocs, {*colonne}, fqr::colonne_edition_proc);
}

int connecteur_edition_rapide(fen_repres* f, const point* position, const ii* connecteur)
{
    bd_base* b = f->base;
    std::vector<ii> directions;
    {
        ii d{};
        ii_enum e;
        ii_enum_debut(b, &e, 0, connecteur, attribut("connecteur", "les_direction"), &d);
        // At most two directions are kept, as the dialog has room for two; null identifiers are
        // passed over and do not count.
        while (ii_enum_suivant(&e) && directions.size() < 2)
            if (!ii_est_nul(&d)) directions.push_back(d);
        ii_enum_fin(&e);
    }
    while (directions.size() < 2) directions.push_back(nul());
    const ii t1 = suivre(b, directions[0], "direction", "le_table"), t2 = suivre(b, directions[1], "direction", "le_table");
    // Five groups: connector, first direction, its table, second direction, its table. The
    // identifiers passed to ouvrir at the end follow the same order.
    std::vector<bloc> blocs(5);
    blocs[0].ajouter(4, fqr::nom_fenetre(f, "connecteur"));
    // First item of each direction; its four rows take 12 to 15 and 18 to 21.
    const int32_t premiers[2] = {12, 18};
    for (int k = 0; k < 2; ++k) {
        // k = 0 gives group 1 and k = 1 gives group 3, leaving 2 and 4 for the tables.
        bloc& d = blocs[size_t(1 + 2 * k)];
        d.ajouter(premiers[k], fqr::nom_fenetre(f, "direction"));
        d.ajouter(premiers[k] + 1, attribut("direction", "conn_min"));
        d.ajouter(premiers[k] + 2, attribut("direction", "conn_max"));
        d.ajouter(premiers[k] + 3, attribut("direction", "est_enfant"));
    }
    blocs[2].ajouter(8, fqr::nom_fenetre(f, "table"));
    blocs[4].ajouter(17, fqr::nom_fenetre(f, "table"));
    // The three dialog resources have consecutive ids in the order of the naming modes, so mode 2
    // opens the base id plus 2.
    const int32_t dialogue = DLG_CONNECTEUR_RAPIDE + std::min(2, fen_mode_nommage(f));
    return ouvrir(f, position, dialogue, blocs, {*connecteur, directions[0], t1, directions[1], t2}, nullptr);
}

int connectivite_choisir_dlg(fen_repres* f, const point* position, const ii* direction)
{
    std::vector<bloc> blocs(1);
    // connectivite_proc reads these three items when it is created and writes its choice back
    // through 6 and 7, so the ids must agree with C_MIN, C_MAX and the 8 used there.
    blocs[0].ajouter(6, attribut("direction", "conn_min"));
    blocs[0].ajouter(7, attribut("direction", "conn_max"));
    blocs[0].ajouter(8, attribut("direction", "est_enfant"));
    // Must come before the opening, since EV_CREER picks the window up during it. It is reset
    // afterwards so that no pointer to the window outlives the call.
    fqr::chooser_fenetre_poser(f, direction);
    const int r = ouvrir(f, position, DLG_CONNECTIVITE, blocs, {*direction}, fqr::connectivite_proc);
    fqr::chooser_fenetre_poser(nullptr, nullptr);
    return r;
}

int direction_edition_rapide(fen_repres* f, const point* position, const ii* direction)
{
    std::vector<bloc> blocs(2);
    // Min leads so that it is the text selected on opening. Items 24 to 26 are the hidden rule
    // texts that direction_edition_proc fills from its popups just before OK.
    const std::pair<int32_t, const void*> lignes[] = {
        {11, attribut("direction", "conn_min")},    {10, fqr::nom_fenetre(f, "direction")},
        {12, attribut("direction", "conn_max")},    {13, attribut("direction", "est_enfant")},
        {24, attribut("direction", "regle_ajout")}, {25, attribut("direction", "regle_modif")},
        {26, attribut("direction", "regle_effacmt")}};
    for (const auto& l : lignes) blocs[0].ajouter(l.first, l.second);
    blocs[1].ajouter(6, fqr::nom_fenetre(f, "table"));
    // Null when the direction has no table; the table group is then opened on a null identifier.
    const ii t = suivre(f->base, *direction, "direction", "le_table");
    return ouvrir(f, position, DLG_DIRECTION_RAPIDE, blocs, {*direction, t}, fqr::direction_edition_proc);
}

int choix_edition_rapide(fen_repres* f, const point* position, const ii* choix)
{
    std::vector<bloc> blocs(2);
    // As in the Direction form, Min comes before the name so that it is selected first.
    const std::pair<int32_t, const void*> lignes[] = {
        {10, attribut("choix", "conn_min")}, {9, fqr::nom_fenetre(f, "choix")}, {11, attribut("choix", "conn_max")},
        {12, attribut("choix", "est_spec")}, {13, attribut("choix", "gen_colonne")}};
    for (const auto& l : lignes) blocs[0].ajouter(l.first, l.second);
    blocs[1].ajouter(6, fqr::nom_fenetre(f, "table"));
    const ii t = suivre(f->base, *choix, "choix", "le_table");
    return ouvrir(f, position, DLG_CHOIX_RAPIDE, blocs, {*choix, t}, nullptr);
}

int commentaire_edition_rapide(fen_repres* f, const point* position, const ii* occ)
{
    // The concept is found from the identifier itself, so one form serves occurrences of different
    // concepts.
    const meta_comp* c = occ && !ii_est_nul(occ) ? ii_to_pmcomp(f->base, occ->objet) : nullptr;
    const meta_attr* notice = c && c->nom ? attribut(c->nom, "notice") : nullptr;
    // A null occurrence, or a concept without a notice, answers the code of Cancel and opens no
    // dialog.
    if (!notice) return 2818;
    std::vector<bloc> blocs(1);
    blocs[0].ajouter(3, fqr::nom_fenetre(f, c->nom));
    blocs[0].ajouter(4, notice);
    return ouvrir(f, position, DLG_COMMENTAIRE_RAPIDE, blocs, {*occ}, nullptr);
}

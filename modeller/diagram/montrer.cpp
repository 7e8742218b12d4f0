/*
** modeller/diagram/montrer.cpp  --  the "Show" dialog of Show > Selective Show...
**
** Lists the hidden graphic objects of one diagram (tables, connectors,
** choices, lines, figures, stamps, free texts, images) with a check mark
** each; OK shows the marked ones again, selected, in one transaction.  A
** connector comes back with its labels and branch symbols, a choice with
** its label, its line and the branch symbols of the choice it shows: they
** hide with it and would otherwise stay invisible with nothing to list
** them.  A diagram holds tens of hidden objects at most: the rows are a
** plain vector sorted once.
**
** Interface (modeller/commands/voisins_commandes.h):  montrer_dlg
** Calls:  outils.cpp (lookups, the guarded transaction), fen_repres.cpp
**         (the window record), platform/base (dialogs, lists, string lists)
*/
#include "modeller/diagram/diagram_int.h"

#include "modeller/commands/voisins_commandes.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum : int32_t {
    DLG_MONTRER = 9007,
    I_OK = 1, I_ANNULER = 2, I_TOUT = 3, I_LISTE = 4, I_TITRE_CONCEPT = 5, I_TITRE_NOM = 6, I_TITRE_MARQUE = 7,
    I_MARQUE = 9,
};
constexpr uint32_t LISTE_GENRES = 9007;
constexpr uint32_t GENRE_NON_SPECIFIE = 11;
constexpr size_t TAILLE_TEXTE = 120;
/* The column of the marks. */
constexpr int COLONNE_MARQUE = 2;

struct ligne {
    std::string genre;          /* the kind's text */
    std::string nom;            /* the object's name, cut to fit 120 bytes */
    ii graphique;
    ii role;
    uint32_t marque = 0;
};

struct montrer_rec {
    bd_base* base = nullptr;
    ii diagramme{};
    fen_repres* fen = nullptr;
    fenetre dlg = 0;
    std::vector<ligne> lignes;
};

/* The kinds listed: the role record's concept, its kind text in list 9007,
** and the link and attribute that name it (none for the unnamed kinds). */
struct genre_liste {
    const char* comp_role;
    uint32_t texte;
    const char* lien;
    const char* cible;
};
constexpr genre_liste GENRES[] = {
    {"rg_table", 0, "le_table", "table"},
    {"rg_connecteur", 1, "le_connecteur", "connecteur"},
    {"rg_choix", 2, "le_choix", "choix"},
    {"rg_ligne", 3, nullptr, nullptr},
    {"rg_figure", 7, nullptr, nullptr},
    {"rg_cartouche", 8, nullptr, nullptr},
    {"rg_text_libre", 9, nullptr, nullptr},
    {"rg_image", 10, nullptr, nullptr},
};

std::string borne(const std::string& t)
{
    char c[TAILLE_TEXTE] = "";
    str_ncpy(dg::ctx(), c, t.c_str(), sizeof c);
    return c;
}

/* The name a row shows: the named object's `nom`, "<unspecified>" when it has none. */
std::string nom_lire(bd_base* base, const ii* role, const genre_liste& g)
{
    if (g.lien) {
        ii objet{};
        const meta_attr* nom = dg::attr_si(g.cible, "nom");
        if (nom && dg::lire_lien(base, role, dg::attr(g.comp_role, g.lien), &objet)) {
            bd_valeur v{};
            bdut_consulter(base, &objet, nom, &v);
            char t[STR_TAILLE_VALEUR] = "";
            if (!(v.flags & BD_VAL_NUL) && v.type) to_str(base->ctx, t, v.type, bd_val(&v));
            bd_mem_incr_decr(base->ctx, &v, 0);
            if (t[0]) return borne(t);
        }
    }
    return borne(dg::liste(LISTE_GENRES, GENRE_NON_SPECIFIE));
}

void lignes_lire(montrer_rec* r)
{
    bd_base* base = r->base;
    const meta_attr* cache = dg::attr("rep_graphique", "est_cache");
    const meta_attr* a_role = dg::attr("rep_graphique", "le_role");
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &r->diagramme, dg::ad("les_rep_graphique"), &g);
    try {
        while (ii_enum_suivant(&e)) {
            if (!dg::lire_bool(base, &g, cache, false)) continue;
            ii role{};
            if (!dg::lire_lien(base, &g, a_role, &role)) continue;
            const meta_comp* c = ii_to_pmcomp(base, role.objet);
            for (const genre_liste& k : GENRES) {
                if (!c || c != dg::comp_si(k.comp_role)) continue;
                r->lignes.push_back({borne(dg::liste(LISTE_GENRES, k.texte)), nom_lire(base, &role, k), g, role, 0});
                break;
            }
        }
    } catch (...) {
        ii_enum_fin(&e);
        throw;
    }
    ii_enum_fin(&e);
    contexte_module* ctx = dg::ctx();
    std::stable_sort(r->lignes.begin(), r->lignes.end(), [ctx](const ligne& a, const ligne& b) {
        return str_compare(ctx, a.genre.c_str(), b.genre.c_str(), STR_SANS_CASSE, 0) < 0;
    });
}

/* The graphic object of each role record that `lien` leads to from `occ`. */
void graphiques_de(bd_base* base, const ii* occ, const char* comp, const char* lien, const char* concept_role,
                   std::vector<ii>* sortie)
{
    const meta_attr* a = dg::attr_si(comp, lien);
    const meta_attr* rg = dg::attr_si(concept_role, "le_rep_graphique");
    if (!a || !rg) return;
    auto graphique = [&](const ii& role) {
        ii g{};
        if (dg::lire_lien(base, &role, rg, &g)) sortie->push_back(g);
    };
    if (a->pmtype && a->pmtype->define == 11 /* CONN_N */) {
        ii x{};
        ii_enum e;
        ii_enum_debut(base, &e, 0, occ, a, &x);
        std::vector<ii> roles;
        while (ii_enum_suivant(&e)) roles.push_back(x);
        ii_enum_fin(&e);
        for (const ii& role : roles) graphique(role);
        return;
    }
    ii role{};
    if (dg::lire_lien(base, occ, a, &role)) graphique(role);
}

/* The graphic objects a row shows: its own, and those of the parts that hide with it. */
std::vector<ii> objets_a_montrer(bd_base* base, const ligne& l)
{
    std::vector<ii> v{l.graphique};
    const meta_comp* c = ii_to_pmcomp(base, l.role.objet);
    if (c && c == dg::comp_si("rg_connecteur")) {
        graphiques_de(base, &l.role, "rg_connecteur", "les_rg_libelle", "rg_libelle", &v);
        graphiques_de(base, &l.role, "rg_connecteur", "les_rg_conn", "rg_conn", &v);
    } else if (c && c == dg::comp_si("rg_choix")) {
        graphiques_de(base, &l.role, "rg_choix", "le_rg_libelle", "rg_libelle", &v);
        graphiques_de(base, &l.role, "rg_choix", "le_rg_lign_choix", "rg_lign_choix", &v);
        ii choix{};
        if (dg::lire_lien(base, &l.role, dg::attr("rg_choix", "le_choix"), &choix))
            graphiques_de(base, &choix, "choix", "les_rg_conn", "rg_conn", &v);
    }
    return v;
}

/* OK: the marked rows shown and selected in one transaction; false when it was refused. */
bool montrer(montrer_rec* r)
{
    bd_base* base = r->base;
    const meta_attr* cache = dg::attr("rep_graphique", "est_cache");
    const meta_attr* select = dg::attr("rep_graphique", "est_select");
    return dg::transaction(base, nullptr, [&] {
        for (const ligne& l : r->lignes) {
            if (!l.marque) continue;
            for (const ii& g : objets_a_montrer(base, l)) {
                dg::ecrire_entier(base, &g, cache, 0);
                dg::ecrire_entier(base, &g, select, 1);
            }
        }
    });
}

int32_t nb_lignes(const montrer_rec* r) { return int32_t(r->lignes.size()); }

/* Box 9 follows the selection: the mark of a single selected row, else clear. */
void case_suivre(fenetre dlg, const montrer_rec* r)
{
    const int32_t l = liste_get_suivant(dlg, I_LISTE, -1);
    const bool un = liste_get_nb_select(dlg, I_LISTE) == 1 && l >= 0 && l < nb_lignes(r);
    dlg_set_porte(dlg, I_MARQUE, un && r->lignes[size_t(l)].marque ? 1 : 0);
}

void marquer_selection(fenetre dlg, montrer_rec* r)
{
    const uint32_t m = dlg_get_porte(dlg, I_MARQUE) ? 1 : 0;
    for (int32_t l = liste_get_suivant(dlg, I_LISTE, -1); l >= 0 && l < nb_lignes(r);
         l = liste_get_suivant(dlg, I_LISTE, l)) {
        r->lignes[size_t(l)].marque = m;
        liste_invalide(dlg, I_LISTE, l);
    }
    liste_montrer_select(dlg, I_LISTE);
}

montrer_rec* rec_de(fenetre dlg) { return reinterpret_cast<montrer_rec*>(fen_get_data(dlg, 0)); }

int proc(fenetre dlg, fen_evt* ev)
{
    montrer_rec* r = rec_de(dlg);
    if (!r) return dlg_defaut(dlg, ev);
    switch (ev->w[0]) {
    case EV_CREER:
        r->dlg = dlg;
        r->lignes.reserve(56);
        lignes_lire(r);
        liste_set(dlg, I_LISTE, nb_lignes(r));
        dlg_set_porte(dlg, I_MARQUE, 0);
        return 1;
    case EV_LISTE_COLONNES:
        if (ev->w[1] != I_LISTE) return 0;
        liste_add_column_from_static2(dlg, I_LISTE, I_TITRE_CONCEPT, 0);
        liste_add_column_from_static2(dlg, I_LISTE, I_TITRE_NOM, 0);
        liste_add_column_from_static2(dlg, I_LISTE, I_TITRE_MARQUE, 0, LISTE_COL_COCHE);
        return 1;
    case EV_LISTE_TEXTES: {
        if (ev->w[1] != I_LISTE || ev->w[2] < 0 || ev->w[2] >= nb_lignes(r)) return 0;
        const ligne& l = r->lignes[size_t(ev->w[2])];
        liste_add_text_str(dlg, I_LISTE, l.genre.c_str());
        liste_add_text_str(dlg, I_LISTE, l.nom.c_str());
        liste_add_text_bool(dlg, I_LISTE, l.marque ? 1 : 0);
        return 1;
    }
    case EV_LISTE_CLIC: {
        if (ev->w[1] != I_LISTE) return 0;
        const int32_t l = int32_t(ev->w[2]);
        if (l < 0 || l >= nb_lignes(r) || ev->w[3] != COLONNE_MARQUE) return 1;
        r->lignes[size_t(l)].marque ^= 1;
        liste_invalide(dlg, I_LISTE, l);
        case_suivre(dlg, r);
        return 1;
    }
    case EV_LISTE_SELECTION:
        if (ev->w[1] != I_LISTE) return 0;
        case_suivre(dlg, r);
        return 1;
    case EV_ITEM:
        switch (ev->w[1]) {
        case I_MARQUE: marquer_selection(dlg, r); return 1;
        case I_TOUT:
            liste_select(dlg, I_LISTE, -1, 1);
            dlg_set_porte(dlg, I_MARQUE, 0);
            return 1;
        case I_OK:
            montrer(r);
            dlg_terminer(dlg);
            return 1;
        case I_ANNULER: dlg_terminer(dlg); return 1;
        default: return dlg_defaut(dlg, ev);
        }
    default: return dlg_defaut(dlg, ev);
    }
}

}  // namespace

void montrer_dlg(fenetre parent, bd_base* base, const ii* representation)
{
    if (!base || ii_est_nul(representation)) return;
    data_base_switch(base);
    fen_repres_garde garde(fen_repres_get(representation));
    fen_repres* f = garde.get();
    if (!f || ii_est_nul(&f->diagramme)) return;
    montrer_rec r;
    r.base = f->base ? f->base : base;
    r.diagramme = f->diagramme;
    r.fen = f;
    montrer_rec* adresse = &r;
    fenetre dlg = 0;
    dlg_creer2(dg::ctx(), &dlg, parent, nullptr, DLG_MONTRER, DLG_MODAL, &proc, sizeof adresse, &adresse);
}

/*
** modeller/relational/boite_montrer.cpp  --  showing one of an occurrence's boxes, chosen among its duplicates
**
** A table, a connector, a choice (any occurrence drawn by several graphic
** objects) is shown through one of them: the only one at once, else the one
** the user picks in Graphic Concept Search, which lists each with its name,
** its number among its table's boxes (boxes alone are numbered) and the page
** its centre lies on.  The rectangle is the graphic object's own, so a
** connector's line is placed like a box.
**
** Interface (boite.h):  concept_montrer_choisir
*/
#include "modeller/relational/boite_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/screens/occ_liste.h"

#include "platform/base/str.h"
#include "platform/base/val_types.h"
#include "platform/base/vec.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using namespace bx;

namespace {

cpt::ref_attr G_DIAGRAMME{"rep_graphique", "le_diagramme"}, G_SURF{"rep_graphique", "surf"};

void surf_lire(bd_base* base, const ii* g, rect* r)
{
    bd_valeur v{};
    bdut_consulter(base, g, G_SURF(), &v);
    if (!(v.flags & BD_VAL_NUL)) {
        val_rect x{};
        std::memcpy(&x, bd_val(&v), sizeof x);
        *r = rect{x.x0, x.y0, x.x1, x.y1};
    }
    bd_mem_incr_decr(ctx(), &v, 0);
}

}  // namespace

namespace {

/* A row of the duplicates' chooser: the box first (the chooser answers it), then its texts' place. */
struct doublon_ligne {
    db_objet boite;
    uint32_t indice;
};
struct doublon_textes {
    std::string nom, numero, page;
};
/* The chooser is modal: its column texts read the rows of the one open. */
const std::vector<doublon_textes>* g_doublons = nullptr;

template <std::string doublon_textes::*champ>
int doublon_texte(contexte_module* c, char* sortie, const void* valeur)
{
    uint32_t i = 0;
    std::memcpy(&i, valeur, sizeof i);
    const std::string t = g_doublons && i < g_doublons->size() ? (*g_doublons)[i].*champ : std::string();
    str_ncpy(c, sortie, t.c_str(), STR_TAILLE_VALEUR);
    return 1;
}

/* Static items of dialog 9021 above its list that title the columns. */
enum : int32_t { DLG_DOUBLONS = 9021, ENTETE_NOM = 5, ENTETE_NUMERO = 6, ENTETE_PAGE = 7 };

}  // namespace

int concept_montrer_choisir(const ii* occ, const ii* diagramme, const meta_attr* libelle, const meta_attr* lien)
{
    bd_base* base = base_courante();
    if (!base || !occ || !cpt::existe(base, occ)) return 0;
    const meta_attr* graphique = nullptr;
    struct candidat {
        ii rg, g;
        rect surf;
        uint32_t numero;
        bool numero_nul;
        ii diagramme;
    };
    std::vector<candidat> v;
    for (const ii& rg : liste(base, occ, lien)) {
        const meta_comp* c = ii_to_pmcomp(base, rg.objet);
        graphique = c ? bd_pmattr_from_nom_tf(ctx(), c, "le_rep_graphique", bd_tool_filter(ctx())) : nullptr;
        candidat x{rg, {}, {}, 0, true, {}};
        if (!graphique || !cpt::lien(base, &rg, graphique, &x.g) || !cpt::lien(base, &x.g, G_DIAGRAMME(), &x.diagramme)) continue;
        if (diagramme && x.diagramme.objet != diagramme->objet) continue;
        surf_lire(base, &x.g, &x.surf);
        const meta_attr* no = bd_pmattr_from_nom_tf(ctx(), c, "no_duplicata", bd_tool_filter(ctx()));
        if (no) x.numero = cpt::lire_entier(base, &rg, no, &x.numero_nul);
        v.push_back(x);
    }
    if (v.empty()) return 0;
    if (v.size() == 1) return concept_montrer(&v.front().g);
    char nom[STR_TAILLE_VALEUR] = "";
    bd_valeur n{};
    bdut_consulter(base, occ, libelle, &n);
    if (!(n.flags & BD_VAL_NUL) && n.type && n.type->pmto_str) to_str(ctx(), nom, n.type, bd_val(&n));
    bd_mem_incr_decr(ctx(), &n, 0);
    std::vector<doublon_textes> textes;
    hmem lignes = vec_allouer(ctx(), nullptr, 0, sizeof(doublon_ligne), 16, 4);
    struct liberer {
        hmem h;
        ~liberer() { vec_liberer(ctx(), h); }
    } garde{lignes};
    for (uint32_t i = 0; i < v.size(); ++i) {
        int32_t page = 0;
        page_du_point(&page, point{int32_t((int64_t(v[i].surf.x1) + v[i].surf.x2) / 2), int32_t((int64_t(v[i].surf.y1) + v[i].surf.y2) / 2)},
                      &v[i].diagramme);
        textes.push_back({nom, v[i].numero_nul ? std::string() : std::to_string(v[i].numero), std::to_string(page)});
        const doublon_ligne l{v[i].rg.objet, i};
        vec_inserer(ctx(), lignes, -1, &l);
    }
    const meta_type* entier = bd_pmtype_from_nom(ctx(), "UINT");
    const occ_colonne_def colonnes[3] = {
        {0, nullptr, entier, 3, ENTETE_NOM, &doublon_texte<&doublon_textes::nom>, nullptr, uint32_t(offsetof(doublon_ligne, indice))},
        {0, nullptr, entier, 1, ENTETE_NUMERO, &doublon_texte<&doublon_textes::numero>, nullptr, uint32_t(offsetof(doublon_ligne, indice))},
        {0, nullptr, entier, 1, ENTETE_PAGE, &doublon_texte<&doublon_textes::page>, nullptr, uint32_t(offsetof(doublon_ligne, indice))},
    };
    occ_liste_descripteur d{};
    d.base = base;
    d.flags = OCC_LISTE_FIXES | OCC_LISTE_PRESELECT | OCC_LISTE_PREMIERE;
    d.fixes = lignes;
    d.colonnes = colonnes;
    d.nb_colonnes = 3;
    selection_options o{};
    o.flags = SEL_UN;
    o.dialogue = DLG_DOUBLONS;
    o.modal = 1;
    o.liste = 4;
    o.ok = 1;
    o.annuler = 2;
    ii choisi{};
    g_doublons = &textes;
    uint32_t compte = 0;
    try {
        compte = selection_dlg(&choisi, &o, &d);
    } catch (const erreur_qor&) {
        g_doublons = nullptr;
        throw;
    }
    g_doublons = nullptr;
    if (!compte || ii_est_nul(&choisi)) return 0;
    for (const candidat& x : v)
        if (x.rg.objet == choisi.objet) return concept_montrer(&x.g);
    return 0;
}


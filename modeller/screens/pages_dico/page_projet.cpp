/*
** modeller/screens/pages_dico/page_projet.cpp  --  the Project Description page (dialog 8340)
**
** The page lists ten concepts of the project with the number of their
** occurrences.  In a database held in memory the counts are live: a trigger
** on the ten concepts redraws the row of a concept whose occurrence of this
** project was added or destroyed.  A shared repository loads occurrences on
** demand, and counting would load them all: there the counts stay empty
** until the user asks for them (Count) and confirms.
**
** Interface (pages_dico.h):  p8340_projet_exec
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "modeller/shell/depot_aides.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "repository/api/ii_membres.h"
#include "repository/store/data_base.h"

#include <array>
#include <cstring>

using namespace pdico;

namespace {

enum : int32_t { I_LISTE = 10, I_ENTETE_CONCEPT = 21, I_COMPTER = 23, I_ENTETE_NOMBRE = 25, I_MODIFS = 26 };
enum : uint32_t { CHAINE_PRECHARGER = 8010, TAG_ZDAT = 0x5A444154 /* "ZDAT" */ };
constexpr int32_t NB_LIGNES = 10;

/* A counted concept: the concept, its link to the project, the project's list of it. */
struct compte_concept {
    const meta_comp* comp;
    const meta_attr* lien;
    const meta_attr* oppose;
};
std::array<compte_concept, NB_LIGNES> g_concepts{};

/* The counting record ("ZDAT"), held in the page window; the trigger holds its address. */
struct comptage {
    ii projet;
    fenetre page;
    int32_t item;
    int32_t nb_lignes;
    const compte_concept* concepts;
    hmem trigger;
    uint32_t compter;
};

/* Filled again for every page: a later meta-model can take the address of a
** freed one, so the address tells nothing of what the table holds. */
void concepts_remplir()
{
    static const char* const noms[NB_LIGNES] = {"sgbd",      "item_commun", "domaine",    "type_base", "structure",
                                                 "represent", "categ_comp",  "composante", "caract",    "categ_corresp"};
    const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), "le_projet", uint32_t(-1));
    for (int32_t i = 0; i < NB_LIGNES; ++i) {
        compte_concept& c = g_concepts[size_t(i)];
        c.comp = C(noms[i]);
        c.lien = c.comp && u ? bd_find_pmattr_tf(ctx(), c.comp, u, uint32_t(-1)) : nullptr;
        c.oppose = c.lien && c.lien->pmdir && c.lien->pmdir->pmdir_dest ? c.lien->pmdir->pmdir_dest->pmattr : nullptr;
    }
}

/* The record lives in the window's slot: the list's own data may be gone when the dialog is destroyed. */
constexpr int SLOT = 3;

comptage* rec(fenetre f)
{
    hmem h = hmem(fen_get_data(f, SLOT));
    return h && mm_est_valide(h) ? static_cast<comptage*>(mm_ptr(ctx(), h)) : nullptr;
}

/* The project of an occurrence still there; a destroyed one cannot be read any more. */
bool projet_de(trig_appel* t, const compte_concept& c, ii* projet)
{
    if (!c.lien || t->statut == BD_STATUT_DETRUIT) return false;
    return suivre(t->base, *t->occurrence, c.lien, projet);
}

void trig_compter(trig_appel* t)
{
    comptage* z = nullptr;
    if (!t->donnees) return;
    std::memcpy(&z, t->donnees, sizeof z);
    if (!z || !fen_existe(z->page)) return;
    for (int32_t i = 0; i < z->nb_lignes; ++i) {
        const compte_concept& c = z->concepts[i];
        if (c.comp != t->comp) continue;
        ii projet{};
        /* What cannot be read is redrawn: a row too many costs nothing. */
        if (projet_de(t, c, &projet) && !meme(projet, z->projet)) return;
        liste_invalide(z->page, z->item, i);
    }
}

void creer(fenetre f)
{
    concepts_remplir();
    bd_base* b = ecran_db_get(f);
    if (!b) return;
    hmem h = mm_alloc(ctx(), TAG_ZDAT, sizeof(comptage), 1);
    auto* z = static_cast<comptage*>(mm_ptr(ctx(), h));
    ecran_table_principale(f, &z->projet);
    z->page = f;
    z->item = I_LISTE;
    z->nb_lignes = NB_LIGNES;
    z->concepts = g_concepts.data();
    z->compter = b->partage ? 0 : 1;
    if (!b->partage) {
        std::array<const meta_comp*, NB_LIGNES> comps{};
        int n = 0;
        for (const compte_concept& c : g_concepts)
            if (c.comp) comps[size_t(n++)] = c.comp;
        comptage* donnee = z;
        z->trigger = bd_trig_add(ctx(), 0xA043, &trig_compter, -n, comps.data(), uint32_t(sizeof donnee), &donnee);
        dlg_montrer_item(f, I_COMPTER, 0);
    }
    fen_set_data(f, SLOT, intptr_t(h));
    liste_set(f, I_LISTE, NB_LIGNES);
    /* How many changes the project's schemas went through. */
    uint32_t total = 0;
    const meta_attr* nb_modif = A("repres_velq", "nb_modif");
    for (const ii& s : ii_membres(b, &z->projet, A("projet", "les_repres_velq"))) total += entier(b, s, nb_modif);
    char t[32] = "";
    udint_to_str(ctx(), t, &total);
    dlg_set_libelle(f, I_MODIFS, t);
}

void liberer(fenetre f)
{
    hmem h = hmem(fen_get_data(f, SLOT));
    if (!h || !mm_est_valide(h)) return;
    auto* z = static_cast<comptage*>(mm_ptr(ctx(), h));
    if (z->trigger) bd_trig_del(ctx(), z->trigger);
    fen_set_data(f, SLOT, 0);
    mm_decr_refc(ctx(), h);
}

void ligne_textes(fenetre f, comptage* z, int32_t ligne)
{
    if (ligne < 0 || ligne >= z->nb_lignes) return;
    const compte_concept& c = z->concepts[ligne];
    std::string nom = c.comp ? shell::liste(c.comp->no_ressource, 0) : std::string();
    liste_add_text_str(f, I_LISTE, nom.c_str());
    std::string nombre;
    bd_base* b = ecran_db_get(f);
    if (z->compter && b && c.oppose && !ii_est_nul(&z->projet) && bd_pii_existe(b, &z->projet)) {
        base_courante_garde g(b);
        uint32_t nb = 0;
        bdut_nb_voisins(b, &z->projet, c.oppose, &nb);
        char t[32] = "";
        udint_to_str(ctx(), t, &nb);
        nombre = t;
    }
    liste_add_text_str(f, I_LISTE, nombre.c_str());
}

void compter(fenetre f, comptage* z)
{
    if (!z->compter) {
        std::string q = shell::chaine(CHAINE_PRECHARGER);
        if (dlg_alerte2(ctx(), "", q.c_str(), ALERTE_ATTENTION, BOUTONS_OK_ANNULER, REP_OK) != REP_OK) return;
        z->compter = 1;
    }
    liste_set(f, I_LISTE, z->nb_lignes);
}

}  // namespace

int p8340_projet_exec(fenetre f, fen_evt* e)
{
    const int code = int(e->w[0]);
    const int32_t id = int32_t(e->w[1]);
    if (code == EV_CREER) {
        int r = ecran_page_exec(f, e);
        if (!rec(f)) creer(f);
        return r;
    }
    if (code == EV_DETRUIRE) {
        liberer(f);
        return ecran_page_exec(f, e);
    }
    comptage* z = rec(f);
    if (id == I_LISTE) switch (code) {
        case EV_LISTE_COLONNES:
            liste_reset_columns(f, I_LISTE);
            liste_add_column_from_static2(f, I_LISTE, I_ENTETE_CONCEPT, 150);
            liste_add_column_from_static2(f, I_LISTE, I_ENTETE_NOMBRE, 60);
            return 1;
        case EV_LISTE_TEXTES:
            if (z) ligne_textes(f, z, int32_t(e->w[2]));
            return 1;
        case EV_LISTE_DESSINER:
        case EV_LISTE_PEUT_DEPLACER: return 0;
        case EV_LISTE_SELECTION:
        case EV_LISTE_DOUBLE_CLIC:
        case EV_LISTE_FRAPPE:
        case EV_LISTE_CLIC: return 1;
        default: break;
        }
    if (code == EV_ITEM && id == I_COMPTER && z) {
        compter(f, z);
        return 1;
    }
    return ecran_page_exec(f, e);
}

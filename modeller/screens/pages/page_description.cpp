/*
** modeller/screens/pages/page_description.cpp  --  the Schema Description page (dialog 11001)
**
** Twenty concepts of the schema with the number of their occurrences.  In
** a database held in memory the counts are live: a trigger on the twenty
** concepts redraws the row of a concept whose occurrence was added or
** destroyed.  A shared repository loads occurrences on demand, and counting
** would load them all: there counts stay empty until the user asks (Count)
** and confirms.  OK and Modify offer to carry a new target system down to
** the sub-schemas.
**
** Interface (pages_schema.h):  p15information_exec, sous_schemas_demander
*/
#include "modeller/screens/pages/pages_int.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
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

using namespace psch;

namespace {

enum : int32_t {
    I_OK = 1, I_CIBLE = 3, I_VERSION = 4, I_NOM = 7, I_MODIFIER = 14, I_ENTETE_CONCEPT = 34,
    I_ENTETE_NOMBRE = 35, I_LISTE = 36, I_COMPTER = 37,
};
enum : uint32_t { CHAINE_PRECHARGER = 11001, CHAINE_SOUS_SCHEMAS = 21125, TAG_ZDAT = 0x5A444154 /* "ZDAT" */ };
constexpr int32_t NB_LIGNES = 20;
/* The record lives in a window slot: the list's own data may be gone when the dialog is destroyed. */
constexpr int SLOT = 3;

/* A counted concept: the concept, its link to its schema, the schema's list of it. */
struct compte_concept {
    const meta_comp* comp;
    const meta_attr* lien;
    const meta_attr* oppose;
};
/* Filled again at each page made: a meta-model loaded later may sit at the address of one
** freed before, so a cache keyed by the model's address could keep records already freed. */
std::array<compte_concept, NB_LIGNES> g_concepts{};

struct comptage {
    ii schema;
    fenetre page;
    int32_t item;
    int32_t nb_lignes;
    const compte_concept* concepts;
    hmem trigger;
    uint32_t compter;
};

void concepts_remplir()
{
    static const char* const noms[NB_LIGNES] = {
        "table",    "colonne", "connecteur", "direction",  "choix",       "combinaison",  "index",
        "contrainte", "action", "categ_action", "procedure", "database",   "tablespace",   "stor_config",
        "block_config", "part", "rollback_seg", "file",      "stogroup",   "symbole"};
    for (int32_t i = 0; i < NB_LIGNES; ++i) {
        compte_concept& c = g_concepts[size_t(i)];
        c.comp = C(noms[i]);
        c.lien = lien_schema(c.comp);
        c.oppose = c.lien && c.lien->pmdir && c.lien->pmdir->pmdir_dest ? c.lien->pmdir->pmdir_dest->pmattr : nullptr;
    }
}

comptage* rec(fenetre f)
{
    hmem h = hmem(fen_get_data(f, SLOT));
    return h && mm_est_valide(h) ? static_cast<comptage*>(mm_ptr(ctx(), h)) : nullptr;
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
        ii schema{};
        /* A destroyed occurrence cannot be read any more: its row is redrawn, a row too many costs nothing. */
        if (c.lien && t->statut != BD_STATUT_DETRUIT && suivre(t->base, *t->occurrence, c.lien, &schema) &&
            !meme(schema, z->schema))
            return;
        liste_invalide(z->page, z->item, i);
    }
}

void schema_montrer(fenetre f, comptage* z)
{
    bd_base* b = ecran_db_get(f);
    ii sgbd{};
    dlg_set_libelle(f, I_NOM, texte(b, z->schema, A("repres_velq", "nom")).c_str());
    suivre(b, z->schema, A("repres_velq", "le_sgbd"), &sgbd);
    dlg_set_libelle(f, I_CIBLE, texte(b, sgbd, A("sgbd", "nom")).c_str());
    dlg_set_libelle(f, I_VERSION, texte(b, sgbd, A("sgbd", "version")).c_str());
    dlg_set_sel_boite(f, I_NOM, 0, -1);
}

void creer(fenetre f)
{
    concepts_remplir();
    bd_base* b = ecran_db_get(f);
    if (!b) return;
    hmem h = mm_alloc(ctx(), TAG_ZDAT, sizeof(comptage), 1);
    auto* z = static_cast<comptage*>(mm_ptr(ctx(), h));
    ecran_table_principale(f, &z->schema);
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
    schema_montrer(f, z);
    liste_set(f, I_LISTE, NB_LIGNES);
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
    std::string nom = c.comp ? meta_nom(1, c.comp) : std::string();
    liste_add_text_str(f, I_LISTE, nom.c_str());
    std::string nombre;
    bd_base* b = ecran_db_get(f);
    if (z->compter && b && c.oppose && !ii_est_nul(&z->schema) && bd_pii_existe(b, &z->schema)) {
        base_courante_garde g(b);
        uint32_t nb = 0;
        bdut_nb_voisins(b, &z->schema, c.oppose, &nb);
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
        if (dlg_alerte2(ctx(), "", q.c_str(), ALERTE_ATTENTION, BOUTONS_OK_ANNULER, REP_ANNULER) != REP_OK) return;
        z->compter = 1;
    }
    liste_set(f, I_LISTE, z->nb_lignes);
}

/* The schema the page shows changed (a refresh): counts follow it. */
void recibler(fenetre f, comptage* z)
{
    ecran_table_principale(f, &z->schema);
    if (z->trigger) {
        comptage* donnee = z;
        bd_trig_upd(ctx(), z->trigger, 0x0020, uint32_t(sizeof donnee), &donnee);
    }
    schema_montrer(f, z);
    liste_set(f, I_LISTE, z->nb_lignes);
}

void cible_sous_schemas(fenetre f)
{
    bd_base* b = ecran_db_get(f);
    ii schema{};
    ecran_table_principale(f, &schema);
    if (!b || ii_est_nul(&schema)) return;
    if (!sous_schemas_demander(b, &schema, dlg_libelle(f, I_CIBLE).c_str(), dlg_libelle(f, I_VERSION).c_str())) return;
    std::string q = shell::chaine(CHAINE_SOUS_SCHEMAS);
    sous_schemas_convertir = dlg_alerte2(ctx(), "", q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) == REP_OUI;
}

}  // namespace

bool sous_schemas_demander(bd_base* b, const ii* schema, const char* nom, const char* version)
{
    ii sgbd{};
    if (!suivre(b, *schema, A("repres_velq", "le_sgbd"), &sgbd)) return false;
    const auto sous = ii_membres(b, schema, A("repres_velq", "les_repres_velq_so"));
    if (sous.empty()) return false;
    const meta_attr *an = A("sgbd", "nom"), *av = A("sgbd", "version");
    if (texte(b, sgbd, an) == nom && texte(b, sgbd, av) == version) return false;
    for (const ii& s : sous) {
        ii autre{};
        if (!suivre(b, s, A("repres_velq", "le_sgbd"), &autre) || texte(b, autre, an) != nom ||
            texte(b, autre, av) != version)
            return true;
    }
    return false;
}

int p15information_exec(fenetre f, fen_evt* e)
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
    if (code == 1002) {
        int r = ecran_page_exec(f, e);
        if (z) recibler(f, z);
        return r;
    }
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
    if (code == EV_ITEM && (id == I_OK || id == I_MODIFIER)) cible_sous_schemas(f);
    return ecran_page_exec(f, e);
}

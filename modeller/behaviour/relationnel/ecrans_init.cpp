/*
** modeller/behaviour/relationnel/ecrans_init.cpp  --  the relational screens' set-up and the triggers
** that keep open screens consistent with changes made elsewhere
**
** Run once a modeller run, after the meta-model is loaded and before the
** first screen is laid out (layout reads the flags set here).  A page that
** no longer fits what it shows is closed: a composition page after its
** combination's category or key number changed, a source-column page after
** the column stopped (or started) being derived.  A combination that stands
** for a foreign key, a relation, a choice or a copy keeps its category: the
** change would leave its members and directions meaningless.  A schema's new
** target system refreshes what shows the target's types and the tools that
** depend on it.
**
** Interface (modeller/shell/voisins.h):  ecrans_modeleur_init
** Interface (comportement_relationnel.h): schemas_arbre
** Calls:      modeller/screens (ecran.h), modeller/diagram, modeller/workmodes/newera/ecrans
*/
#include "modeller/behaviour/relationnel/comportement_relationnel.h"
#include "modeller/behaviour/relationnel/rel_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/palettes/palettes.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/pages/pages_schema.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/voisins.h"
#include "modeller/workmodes/newera/ecrans/svw_ecrans.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str_fmt.h"
#include "platform/base/vec.h"
#include "repository/api/ii_membres.h"
#include "repository/store/meta_image.h"

#include <cstdio>
#include <cstring>
#include <deque>

using namespace rel;

namespace {

constexpr int32_t ERR_CATEGORIE_COMBINAISON = 21022;
constexpr uint32_t NOM_COMBINAISON_MAX = 120;
constexpr uint16_t ATTR_PARENT_SCHEMA = 0x8, ELEMENT_VIDE_PERMIS = 0x20, ELEMENT_MODIFIABLE = 0x4 | 0x8;
/* The composition pages of a combination, one a category. */
constexpr int32_t PAGES_COMPOSITION[] = {11058, 11059, 11061, 11063, 11064, 11065, 11068, 11069};
constexpr int32_t PAGE_SOURCES_FN = 11025, PAGE_SOURCES_COPIE = 11026;

/* ---- meta records ---------------------------------------------------------- */

const meta_table* table_nommee(const char* nom)
{
    const meta_modele* mm = cpt::modele_courant();
    if (!mm) return nullptr;
    for (const meta_table& t : meta_records<meta_table>(mm))
        if (t.nom && std::strcmp(t.nom, nom) == 0) return &t;
    return nullptr;
}

void meta_ajuster()
{
    auto* parent = const_cast<meta_attr*>(A("repres_velq", "le_repres_velq_su"));
    if (!parent) return;
    parent->flags |= ATTR_PARENT_SCHEMA;
    for (const meta_element* e : parent->ppmelement) const_cast<meta_element*>(e)->flags &= ~ELEMENT_VIDE_PERMIS;
    if (const meta_table* t = table_nommee("t70repres_velq"))
        for (const meta_element* e : t->ppmelement)
            if (e->pmattr == parent) const_cast<meta_element*>(e)->flags &= ~ELEMENT_MODIFIABLE;
}

/* ---- the schema tree list ------------------------------------------------- */

int liste_schemas_construire(void*, const meta_element*, hmem* lignes)
{
    bd_base* b = base();
    if (!b || !lignes || !*lignes) return 0;
    for (const ii& s : schemas_arbre(b, nullptr)) vec_inserer(ctx(), *lignes, -1, &s.objet);
    return 1;
}

void listes_lier()
{
    if (const meta_table* t = table_nommee("t70repres_velq"))
        liste_pfn_build_lier(t, A("repres_velq", "le_projet"), &liste_schemas_construire);
    listes_schema_lier();
}

/* ---- pages closed when what they show changes ------------------------------ */

/* The first open page among `pages` whose screen shows `occ` is ended. */
bool page_fermer(fenetre parent, const ii* occ, const int32_t* pages, size_t nb, int profondeur)
{
    if (!parent || profondeur > 2) return false;
    for (int i = 0; i < fen_nb_enfants(parent); ++i) {
        fenetre f = fen_enfant(parent, i);
        if (!f) continue;
        const int32_t no = page_no_ress_get(f);
        bool visee = false;
        for (size_t k = 0; k < nb; ++k) visee = visee || pages[k] == no;
        ii montre{};
        if (visee && ecran_table_principale(f, &montre) && egaux(montre, *occ)) {
            dlg_terminer(f);
            return true;
        }
        if (page_fermer(f, occ, pages, nb, profondeur + 1)) return true;
    }
    return false;
}

fenetre bureau() { return appli() ? appli()->bureau : 0; }

void trig_composition(trig_appel* t)
{
    page_fermer(bureau(), t->occurrence, PAGES_COMPOSITION, std::size(PAGES_COMPOSITION), 0);
}

void trig_derivation(trig_appel* t)
{
    const int32_t page = t->attribut == A("colonne", "est_deriv_fn") ? PAGE_SOURCES_FN : PAGE_SOURCES_COPIE;
    page_fermer(bureau(), t->occurrence, &page, 1, 0);
}

/* ---- the category lock -------------------------------------------------- */

void categorie_message(const bd_erreur* e, char* sortie, size_t taille, uintptr_t court)
{
    if (!sortie || !taille) return;
    *sortie = 0;
    if (court) {
        std::snprintf(sortie, taille, "%s", cpt::liste_texte(ERR_CATEGORIE_COMBINAISON, 0).c_str());
        return;
    }
    char nom[NOM_COMBINAISON_MAX + 1] = "";
    if (e && e->cle) bdut_coll_fmt(ctx(), nom, NOM_COMBINAISON_MAX, e->cle, nullptr);
    str_fmt(ctx(), sortie, taille, cpt::liste_texte(ERR_CATEGORIE_COMBINAISON, 1).c_str(), nom);
}

/* Only what a screen changes: the tools and the model's own upkeep rebuild
** keys whole (a choice becoming the primary key, generated keys changing
** kind), and they keep members and directions in step as they go. */
void trig_categorie_verrou(trig_appel* t)
{
    bd_base* b = t->base;
    if (!operation_en_cours) return;
    bool nul = false;
    const uint32_t avant = cpt::entier_ancien(b, t->occurrence, t->attribut, &nul);
    /* Keys and "other" combinations own nothing that hangs on their category. */
    if (nul || avant == 0 || avant == 3) return;
    bd_log_add_err_warn(b, 0, ERR_CATEGORIE_COMBINAISON, t->occurrence, t->comp, t->attribut, nullptr, nullptr, 0,
                        reinterpret_cast<uintptr_t>(&categorie_message));
}

/* ---- a schema's new target system ------------------------------------------ */

void trig_sgbd(trig_appel* t)
{
    bd_base* b = t->base;
    if (const meta_table* schemas = ecran_table_primaire(ecran_ecran_defaut(C("repres_velq"))))
        ecrans_rafraichir(nullptr, schemas, b, nullptr);
    /* Every table screen of the database: the types a column shows come from the target. */
    ecran_cible c;
    if (ecran_cible_trouver("e9table", "t9table", 0, C("table"), nullptr, &c) && c.table)
        ecrans_rafraichir(nullptr, c.table, b, nullptr);
    fenetre w = fen_get_top(ctx(), FEN_DOCUMENT);
    fen_repres* f = w ? fen_repres_lire(w) : nullptr;
    if (!f) return;
    if (f->base == b && egaux(f->repres, *t->occurrence)) palette_outils_fk_maj(f);
    fen_repres_relacher(f);
}

void triggers_enregistrer()
{
    cpt::trig_enregistrer(0x5008, &trig_composition, {}, {"combinaison.categorie", "combinaison.no_cle"});
    cpt::trig_enregistrer(0x5008, &trig_derivation, {}, {"colonne.est_deriv_fn", "colonne.est_deriv_cpy"});
    cpt::trig_enregistrer(0x5088, &trig_categorie_verrou, {}, {"combinaison.categorie"});
    cpt::trig_enregistrer(0x5008, &trig_sgbd, {}, {"repres_velq.le_sgbd"});
}

bool g_inscrits = false;

}  // namespace

std::vector<ii> schemas_arbre(bd_base* b, const ii* schema)
{
    std::vector<ii> r;
    ii depart{};
    if (schema && !ii_est_nul(schema)) depart = *schema;
    else {
        ii courant{};
        if (!schema_courant_get(&courant) || ii_est_nul(&courant)) return r;
        schema_racine_get(b, &depart, &courant);
    }
    if (!cpt::existe(b, &depart)) return r;
    const meta_attr* sous = A("repres_velq", "les_repres_velq_so");
    std::deque<ii> file{depart};
    while (!file.empty()) {
        ii s = file.front();
        file.pop_front();
        r.push_back(s);
        for (const ii& x : ii_membres(b, &s, sous)) file.push_back(x);
    }
    return r;
}

void ecrans_modeleur_init()
{
    meta_ajuster();
    listes_lier();
    if (!g_inscrits) {
        g_inscrits = true;
        comportement_oubli_ajouter([] { g_inscrits = false; });
        triggers_enregistrer();
    }
    ecrans_svw_init();
}

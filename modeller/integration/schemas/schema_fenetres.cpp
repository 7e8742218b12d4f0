/*
** modeller/integration/schemas/schema_fenetres.cpp  --  up to the parent schema, down to a sub-schema
**
** Move Up to Parent Schema and Add or View a Sub-Schema open another
** schema's diagram window from a diagram window.  Opening is a change of
** the diagram's `est_montre`: its window opens as the transaction ends,
** under the repository's progress display, since a schema of a shared
** repository loads then.  The sub-schema dialog lists the sub-schemas by
** local name and version; Add hands over to Add Schema.  Trees hold tens of
** schemas, so the list is read whole.
**
** Interface (schemas.h):  schema_parent_ouvrir, schema_sous_ouvrir, schema_fenetre_ouvrir,
**                         schema_sous_liste
** Calls:  modeller/diagram (window records, selection), modeller/shell (errors, Add Schema),
**         repository/ (vqdb40), platform/base (dialogs, lists)
*/
#include "modeller/integration/schemas/schemas_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/selection.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t ITEM_MONTRER = 1, ITEM_ANNULER = 2, ITEM_AJOUTER = 3, ITEM_LISTE = 4, ITEM_COL_NOM = 5,
                  ITEM_COL_VERSION = 6;
/* The dialog's answers besides Cancel. */
constexpr int32_t FIN_MONTRER = 1, FIN_AJOUTER = 2;
/* The progress display opens only for a schema that takes a while to load. */
constexpr uint32_t DELAI_PROGRESSION = 500;

struct sous_dialogue {
    bd_base* base;
    std::vector<ii> sous;
    int creer;
    int32_t choisie = -1;
};

sous_dialogue* donnees_de(fenetre dlg) { return reinterpret_cast<sous_dialogue*>(fen_get_data(dlg, 0)); }

void montrer_choisie(fenetre dlg, sous_dialogue* z)
{
    const int32_t r = liste_get_suivant(dlg, ITEM_LISTE, -1);
    if (r < 0 || size_t(r) >= z->sous.size()) return;
    z->choisie = r;
    dlg_terminer_code(dlg, FIN_MONTRER);
}

int sous_proc(fenetre dlg, fen_evt* e)
{
    sous_dialogue* z = donnees_de(dlg);
    if (!z) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        dlg_enable_item(dlg, ITEM_AJOUTER, z->creer);
        liste_set(dlg, ITEM_LISTE, int32_t(z->sous.size()));
        if (!z->sous.empty()) liste_select(dlg, ITEM_LISTE, 0, 1);
        dlg_enable_item(dlg, ITEM_MONTRER, !z->sous.empty());
        return 1;
    case EV_LISTE_COLONNES:
        for (int32_t item : {ITEM_COL_NOM, ITEM_COL_VERSION}) liste_add_column_from_static2(dlg, ITEM_LISTE, item, 0);
        return 1;
    case EV_LISTE_TEXTES: {
        const int32_t r = int32_t(e->w[2]);
        if (r < 0 || size_t(r) >= z->sous.size()) return 1;
        const ii& s = z->sous[size_t(r)];
        liste_add_text_str(dlg, ITEM_LISTE, sch::lire_texte(z->base, &s, sch::NOM_LOCAL()).c_str());
        liste_add_text_str(dlg, ITEM_LISTE, sch::lire_texte(z->base, &s, sch::VERS_LOCAL()).c_str());
        return 1;
    }
    case EV_LISTE_SELECTION:
        dlg_enable_item(dlg, ITEM_MONTRER, liste_get_suivant(dlg, ITEM_LISTE, -1) >= 0);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        montrer_choisie(dlg, z);
        return 1;
    case EV_ITEM:
        if (e->w[1] == ITEM_MONTRER) {
            montrer_choisie(dlg, z);
            return 1;
        }
        if (e->w[1] == ITEM_AJOUTER) {
            if (z->creer) dlg_terminer_code(dlg, FIN_AJOUTER);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

/* Add Schema on the window's schema. */
void ajouter(fen_repres* f) { schema_ajouter(f->base, &f->repres, 0); }

}  // namespace

std::vector<ii> schema_sous_liste(bd_base* base, const ii* schema)
{
    struct rang {
        std::string nom, version;
        ii schema;
    };
    std::vector<rang> rangs;
    ii s{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, schema, sch::SO(), &s);
    while (ii_enum_suivant(&e)) rangs.push_back({{}, {}, s});
    ii_enum_fin(&e);
    for (rang& r : rangs) {
        r.nom = sch::lire_texte(base, &r.schema, sch::NOM_LOCAL());
        r.version = sch::lire_texte(base, &r.schema, sch::VERS_LOCAL());
    }
    std::stable_sort(rangs.begin(), rangs.end(), [](const rang& a, const rang& b) {
        return a.nom != b.nom ? a.nom < b.nom : a.version < b.version;
    });
    std::vector<ii> r;
    r.reserve(rangs.size());
    for (const rang& x : rangs) r.push_back(x.schema);
    return r;
}

void schema_parent_ouvrir(fen_repres* f, uint32_t options)
{
    if (!f || !f->base) return;
    ii super{};
    if (!sch::super_de(f->base, &f->repres, &super) || ii_est_nul(&super)) {
        sys_beep();
        return;
    }
    schema_fenetre_ouvrir(f, options, &super, 0);
}

void schema_sous_ouvrir(fen_repres* f, uint32_t options, int creer)
{
    if (!f || !f->base) return;
    sous_dialogue z{f->base, schema_sous_liste(f->base, &f->repres), creer};
    if (z.sous.empty()) {
        if (creer) ajouter(f);
        else sys_beep();
        return;
    }
    contexte_module* c = sch::ctx();
    fenetre dlg = 0;
    sous_dialogue* adresse = &z;
    const int fin = dlg_creer2(c, &dlg, f->fenetre ? f->fenetre : fen_get_top(c, FEN_BUREAU), nullptr,
                               SCHEMA_DLG_SOUS, DLG_MODAL, &sous_proc, sizeof adresse, &adresse);
    if (fin == FIN_AJOUTER) {
        ajouter(f);
    } else if (fin == FIN_MONTRER && z.choisie >= 0) {
        const ii choisi = z.sous[size_t(z.choisie)];
        schema_fenetre_ouvrir(f, options, &choisi, 1);
    }
}

int schema_fenetre_ouvrir(fen_repres* f, uint32_t options, const ii* schema, int depuis_liste)
{
    bd_base* base = f->base;
    contexte_module* c = sch::ctx();
    fen_nb_possible_verifier();
    data_base_switch(base);
    ii diagramme{};
    if (!sch::diagramme_de(base, schema, &diagramme)) {
        sys_beep();
        return 0;
    }
    /* Hidden, the source window may be freed when the transaction ends: what is
    ** needed of it afterwards is copied now. */
    const ii source = f->repres, diagramme_source = f->diagramme;
    erreur_cadre cadre(c);
    try {
        bd_log_debut_nommer(base, nullptr);
        fen_repres* cible = fen_repres_chercher(base, &diagramme);
        if (cible && cible->fenetre && fen_existe(cible->fenetre))
            fen_set_active(fen_get_parent(cible->fenetre), cible->fenetre);
        else
            cpt::ecrire_entier(base, &diagramme, sch::DIAGRAMME_MONTRE(), 1);
        if ((options & SCHEMA_OUVRIR_CACHER) && !sch::meme(diagramme, diagramme_source))
            cpt::ecrire_entier(base, &diagramme_source, sch::DIAGRAMME_MONTRE(), 0);
        {
            bd_progress_garde attente(c, SCHEMA_CHAINE_CHARGEMENT, 0, DELAI_PROGRESSION);
            bd_log_fin2(base, 0);
        }
        on_error_pop(c, &cadre);
    } catch (const erreur_qor& e) {
        data_base_switch(base);
        if (base->trans_etat >= BD_ETAT_NOMMEE && base->trans_etat < BD_ETAT_FIN) bd_log_rollback(base);
        return erreur_vers_depot(cadre, e, false);
    }
    /* The selection needs the window the commit opened; it is part of the
    ** opening all the same, so the undo log forgets it with the rest. */
    if (options & SCHEMA_OUVRIR_SELECTION) {
        if (fen_repres* cible = fen_repres_chercher(base, &diagramme)) {
            if (depuis_liste) selection_super_schema(cible);
            else selection_critere_valeur(cible, &source);
        }
    }
    bd_log_reset(base);
    return 1;
}

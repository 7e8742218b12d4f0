/*
** modeller/relational/table.cpp  --  the table concept: defaults, row length, stamps, SuperView alias
**
** What a table keeps consistent by itself, through update triggers run when
** a transaction ends: the defaults of a new table (a free name "Table-n"),
** its row length from its columns' lengths, the creation and modification
** stamps of tables, columns, components and directions, and the SuperView
** alias that follows the name.  What concerns its boxes (repainting, the
** Table and View tools) belongs to the box.
**
** Interface (relationnel.h):  zoq_obj_table, objet_defauts_init
*/
#include "modeller/relational/boite_int.h"
#include "modeller/relational/edition_int.h"
#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/forms/formes_rapides.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/presentation/presentation.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/physique/physique.h"
#include "modeller/shell/appli.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/workmodes/newera/pages/svw_pages.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

namespace {

constexpr uint32_t LISTE_PREFIXE_TABLES = 21003;
/* The longest row a table records: longer rows are held at this value. */
constexpr uint32_t LONGUEUR_LIGNE_MAX = 0xFFFF;

std::string g_prefixe = "Table-";

cpt::ref_attr T_NOM{"table", "nom"}, T_NOM_CODE{"table", "nom_code"}, T_SVW_ALIAS{"table", "svw_alias"},
    T_SVW_CALC{"table", "svw_alias_calcule"}, T_SCHEMA{"table", "le_repres_velq"}, T_COLONNES{"table", "les_colonne"},
    T_LONGUEUR{"table", "longueur"}, T_PERIODE{"table", "periode"}, T_TEMP{"table", "est_temporaire"},
    T_VUE{"table", "est_vue"}, T_DATE{"table", "date_modif"};
cpt::ref_attr C_LONGUEUR{"colonne", "longueur"}, C_TABLE{"colonne", "le_table"}, C_DATE{"colonne", "date_modif"};
cpt::ref_attr S_TABLES{"repres_velq", "les_table"}, S_CATEGORIE{"repres_velq", "s_categorie"},
    S_PERIODE{"repres_velq", "s_periode"};
cpt::ref_attr CT_SCHEMA{"comp_table", "le_repres_velq"}, CT_DESTI{"comp_table", "le_table_desti"};
cpt::ref_comp TABLE{"table"};

bool vrai(bd_base* base, const ii* occ, const meta_attr* a)
{
    bool nul = false;
    return cpt::lire_entier(base, occ, a, &nul) != 0 && !nul;
}

void copier(bd_base* base, const ii* de, const meta_attr* a, const ii* vers, const meta_attr* b)
{
    bd_valeur v{};
    bdut_consulter(base, de, a, &v);
    v.type = b->pmtype;
    cpt::ecrire(base, vers, b, &v);
}

/* The tables whose row length the current trigger pass has summed.  Every
** column change a pass fires for is already stored when the pass begins,
** and a change made during the pass fires the next one, so one sum per
** table per pass gives the same length as a sum per changed column: an
** import of a 2,000-table model fires this tens of thousands of times. */
struct longueurs_sommees {
    uint64_t passe = 0;
    const bd_base* base = nullptr;
    std::unordered_set<db_objet> tables;
};
longueurs_sommees g_sommees;

bool longueur_a_sommer(const bd_base* base, db_objet table)
{
    const uint64_t passe = passe_numero();
    if (passe == 0) return true;
    if (g_sommees.passe != passe || g_sommees.base != base) {
        g_sommees.tables.clear();
        g_sommees.passe = passe;
        g_sommees.base = base;
    }
    return g_sommees.tables.insert(table).second;
}

/* A table the current pass has summed already: nothing more to do for it,
** whether it still exists or not. */
bool longueur_sommee(const bd_base* base, db_objet table)
{
    const uint64_t passe = passe_numero();
    return passe != 0 && g_sommees.passe == passe && g_sommees.base == base && g_sommees.tables.count(table) != 0;
}

/* The table a trigger is about: the table itself, or a column's (the one
** the log recorded when the column is gone); false when it no longer exists
** or when the current pass has summed its length already (asked first: it
** costs less than whether the table exists). */
bool table_du_trigger(trig_appel* t, ii* table)
{
    bd_base* base = t->base;
    /* The walk gives the occurrence's concept with the event: no lookup. */
    const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(base, t->occurrence->objet);
    if (c == TABLE()) {
        *table = *t->occurrence;
    } else if (!colonne_table(base, t->occurrence, table) &&
               !cpt::lien_ancien(base, t->occurrence, C_TABLE(), table)) {
        return false;
    }
    if (longueur_sommee(base, table->objet)) return false;
    return cpt::existe(base, table);
}

void trig_longueur(trig_appel* t)
{
    bd_base* base = t->base;
    ii table{};
    if (!table_du_trigger(t, &table) || !longueur_a_sommer(base, table.objet)) return;
    uint64_t somme = 0;
    ii c{};
    ii_enum e;
    /* The walk tells each column's table to the column date rule of the later passes. */
    const uint32_t marque = colonnes_table_marque(base);
    ii_enum_debut(base, &e, 0, &table, T_COLONNES(), &c);
    while (ii_enum_suivant(&e)) {
        somme += cpt::lire_entier(base, &c, C_LONGUEUR());
        colonne_table_noter(marque, c.objet, table.objet);
    }
    ii_enum_fin(&e);
    cpt::ecrire_entier(base, &table, T_LONGUEUR(), uint32_t(std::min<uint64_t>(somme, LONGUEUR_LIGNE_MAX)));
}

void superview_alias_initialiser(bd_base* base, const ii* table)
{
    ii schema{};
    if (!cpt::est_nul(base, table, T_SVW_ALIAS())) return;
    if (!cpt::lien(base, table, T_SCHEMA(), &schema) || cpt::lire_entier(base, &schema, S_CATEGORIE()) != 1) return;
    copier(base, table, cpt::est_nul(base, table, T_NOM_CODE()) ? T_NOM() : T_NOM_CODE(), table, T_SVW_ALIAS());
    cpt::ecrire_entier(base, table, T_SVW_CALC(), 1);
}

void trig_nouvelle(trig_appel* t)
{
    if (!cpt::existe(t->base, t->occurrence)) return;
    objet_defauts_init(t->occurrence);
    superview_alias_initialiser(t->base, t->occurrence);
}

void trig_date_colonne(trig_appel* t)
{
    bd_base* base = t->base;
    ii table{};
    /* The table as the walk of its columns noted it: the date read below
    ** is the column's first read of the pass, as the link's would be. */
    if (colonne_table_notee(base, t->occurrence->objet, &table) || cpt::lien(base, t->occurrence, C_TABLE(), &table)) {
        /* The date as it stands: the event's value would cost the walk the
        ** date before the transaction too, which the rule never looks at. */
        bd_valeur v = ed::lire(base, t->occurrence, C_DATE());
        v.type = T_DATE()->pmtype;
        /* The columns a pass stamps carry the date their table got in the
        ** same pass: the table's is read and found equal. */
        cpt::ecrire(base, &table, T_DATE(), &v, !(v.flags & BD_VAL_NUL));
        return;
    }
    if (!cpt::lien_ancien(base, t->occurrence, C_TABLE(), &table) || !cpt::existe(base, &table)) return;
    /* A deleted column dates its former table today. */
    bd_valeur v{};
    bdut_consulter(base, t->occurrence, C_DATE(), &v);
    if (v.flags & BD_VAL_NUL) return;
    v.type = T_DATE()->pmtype;
    cpt::ecrire(base, &table, T_DATE(), &v);
}

void trig_superview_alias(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* table = t->occurrence;
    if (!cpt::existe(base, table)) return;
    if (t->attribut == T_SVW_ALIAS()) {
        if (cpt::passe_premiere(base)) cpt::ecrire_entier(base, table, T_SVW_CALC(), 0);
        return;
    }
    ii schema{};
    if (!cpt::lien(base, table, T_SCHEMA(), &schema) || cpt::lire_entier(base, &schema, S_CATEGORIE()) != 1) return;
    if (t->attribut == T_NOM() && !cpt::est_nul(base, table, T_NOM_CODE())) return;
    if (!vrai(base, table, T_SVW_CALC())) return;
    bd_valeur alias{};
    bd_log_consulter_pii(base, table, T_SVW_ALIAS(), &alias);
    bool change = (alias.flags & BD_VAL_CHANGE) != 0;
    bd_log_liberer(base->ctx, &alias);
    if (change) return;
    copier(base, table, cpt::est_nul(base, table, t->attribut) ? T_NOM() : t->attribut, table, T_SVW_ALIAS());
}

void trig_composante(trig_appel* t)
{
    bd_base* base = t->base;
    ii table{}, schema{};
    if (!cpt::existe(base, t->occurrence) || !cpt::est_nul(base, t->occurrence, CT_SCHEMA())) return;
    if (cpt::lien(base, t->occurrence, CT_DESTI(), &table) && cpt::lien(base, &table, T_SCHEMA(), &schema))
        cpt::ecrire_lien(base, t->occurrence, CT_SCHEMA(), &schema);
}

void triggers_enregistrer()
{
    cpt::trig_enregistrer(0xF689 | BD_TRIG_SANS_VALEUR, &trig_longueur, {"table"}, {"colonne.longueur"});
    cpt::trig_enregistrer(0xA081, &trig_nouvelle, {"table"});
    cpt::trig_enregistrer(0xA081, &dates_estampiller, {"table", "colonne", "comp_table", "direction"});
    cpt::trig_enregistrer(0x5688 | BD_TRIG_SANS_VALEUR, &trig_date_colonne, {}, {"colonne.date_modif"});
    cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &date_modif_estampiller, {},
                          {"table.nom", "table.alias", "table.nom_code", "table.notice", "colonne.nom", "colonne.alias",
                           "colonne.nom_code", "colonne.longueur", "colonne.nb_decimale", "colonne.notice",
                           "colonne.sequence", "colonne.le_domaine", "colonne.le_item_commun", "direction.nom",
                           "direction.alias", "direction.nom_code", "direction.conn_min", "direction.conn_max",
                           "direction.est_enfant", "direction.notice", "direction.numero", "direction.le_choix",
                           "comp_table.notice"});
    cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_superview_alias, {}, {"table.nom", "table.nom_code", "table.svw_alias"});
    cpt::trig_enregistrer(0xA081, &trig_composante, {"comp_table"});
}

/* Pages a view never shows: those of storage, keys and physical options. */
bool page_de_vue_exclue(int32_t page)
{
    for (int32_t p : {11007, 11013, 11014, 11015, 11017, 11018})
        if (p == page) return true;
    return false;
}

/* The Add Graph Reps setting of the current diagram: shown (true) unless it says no. */
bool ajouter_boites(bd_base* base)
{
    ii representation{}, diagramme{};
    if (!base || !schema_courant_get(&representation) || ii_est_nul(&representation)) return true;
    if (!cpt::lien(base, &representation, cpt::ref_attr{"repres_velq", "les_diagramme"}(), &diagramme)) return true;
    bool nul = false;
    uint32_t v = cpt::lire_entier(base, &diagramme, cpt::ref_attr{"diagramme", "s_ajouter_rg"}(), &nul);
    return nul || v != 0;
}

}  // namespace

int zoq_obj_table(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case 1: {
        std::string prefixe = cpt::liste_texte(LISTE_PREFIXE_TABLES, 0);
        if (!prefixe.empty()) g_prefixe = prefixe;
        triggers_enregistrer();
        return 1;
    }
    case 2:
        zones_requetes_liberer();
        return 1;
    case 9: {
        const auto* m = reinterpret_cast<const msg_point*>(message);
        if ((mode_travail & MODE_NEWERA) || !occ || ii_est_nul(occ) || !m->fen) return 1;
        table_edition_rapide(m->fen, &m->pt_ecran, occ);
        return 1;
    }
    case 10:
    case 13: {
        if (mode_travail & MODE_NEWERA) return 1;
        ecran_description_ouvrir(appli()->bureau, "e9table", "t9table", occ);
        return 1;
    }
    case 14:
    case 103:
    case 104:
    case 105:
        return bx::table_boites_message(occ, message);
    case 82: {
        const auto* page = reinterpret_cast<const meta_page*>(message[1]);
        bd_base* base = base_courante();
        if (page && svw_page_refusee(base, occ, "table", int32_t(page->no_ressource))) return 1;
        if (!page || !occ || ii_est_nul(occ) || !vrai(base, occ, T_VUE())) return 0;
        /* A view is never built by the target: none of its physical pages applies. */
        int32_t p = int32_t(page->no_ressource);
        return page_de_vue_exclue(p) || ecran_physique_est(p) ? 1 : 0;
    }
    case 83:
    case 84: {
        return table_choix_preparer(message);
    }
    case 87: {
        const auto* page = reinterpret_cast<const meta_page*>(message[1]);
        int32_t p = page ? int32_t(page->no_ressource) : 0;
        bool delphi = (mode_travail & MODE_DELPHI) != 0;
        if (svw_page_refusee(base_courante(), occ, "table", p)) return 1;
        if (p == 22657 || p == 22658) return 1;
        if (p == 11021) return delphi ? 1 : 0;
        if (p == 11044) return delphi ? 0 : 1;
        return cmd_cible_valide(base_courante(), p, occ);
    }
    case 89:
        table_parcours_preparer(reinterpret_cast<const meta_table*>(message[1]), message[2]);
        return 0;
    case 90: {
        const auto* element = reinterpret_cast<const meta_element*>(message[1]);
        auto* texte = reinterpret_cast<const char**>(message[2]);
        if (!element || !texte || !element->pmattr_calc || element->pmattr_calc->numero != 29303) return 1;
        *texte = ajouter_boites(base_courante()) ? "1" : "0";
        return 1;
    }
    default:
        return 0;
    }
}

void objet_defauts_init(const ii* table)
{
    bd_base* base = base_courante();
    ii schema{};
    bool a_schema = cpt::lien(base, table, T_SCHEMA(), &schema);
    if (cpt::est_nul(base, table, T_NOM()) && a_schema) {
        /* The generator raises its counter before each try, so the first
        ** name tried is the count of tables, the new one included. */
        uint32_t nb = 0;
        bdut_nb_voisins(base, &schema, S_TABLES(), &nb);
        uint32_t compteur = nb ? nb - 1 : 0;
        bd_valeur nom{};
        bdut_gen_nom_unique(base, &schema, TABLE(), T_NOM(), g_prefixe.c_str(), 0, &compteur, &nom);
        nom.type = T_NOM()->pmtype;
        cpt::ecrire(base, table, T_NOM(), &nom);
    }
    if (cpt::est_nul(base, table, T_PERIODE()) && a_schema) copier(base, &schema, S_PERIODE(), table, T_PERIODE());
    cpt::ecrire_si_nul(base, table, T_TEMP(), 0);
    cpt::ecrire_si_nul(base, table, T_VUE(), 0);
}

/*
** modeller/behaviour/relationnel/actions.cpp  --  actions, categories of action, symbols and the
** column-action symbols kept in step with the columns' specifications
**
** A column shows in `spec_query`, `spec_insert` and `spec_update` the
** symbol it has in the first action of its table of categories Query,
** Insert and Update.  Both sides may be edited: a symbol written in an
** action reaches the column, a specification typed on the column reaches
** (or makes) the first action's symbol.  Every write compares first, so the
** two directions meet and the trigger passes end.  Typical load: a few
** actions a table; a large import sets the columns' specifications once.
**
** Interface (comportement_relationnel.h):  action_comportement, zoq_obj_categ_action,
**             zoq_obj_symbole, zoq_obj_action_col, action_premiere
** Calls:      modeller/behaviour, modeller/screens (ecran.h), modeller/targethost (cmd_cible_valide),
**             modeller/shell (schema_racine_get)
*/
#include "modeller/behaviour/relationnel/comportement_relationnel.h"
#include "modeller/behaviour/relationnel/rel_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/screens/physique/physique.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/voisins.h"
#include "modeller/targethost/cible_hote.h"

#include "repository/api/ii_membres.h"

#include <strings.h>

using namespace rel;

namespace {

constexpr uint32_t LISTE_NOM_ACTION = 21018;
constexpr int32_t PAGE_COLONNES_ACTION = 11093;

cpt::ref_comp ACTION{"action"}, ACTION_COL{"action_col"};
cpt::ref_attr AC_NOM{"action", "nom"}, AC_SEQ{"action", "sequence"}, AC_TABLE{"action", "le_table"},
    AC_SCHEMA{"action", "le_repres_velq"}, AC_CATEG{"action", "le_categ_action"}, AC_SU{"action", "le_action_su"},
    AC_SO{"action", "les_action_so"}, AC_PERIODE{"action", "periode"};
cpt::ref_attr CA_CATEGORIE{"categ_action", "categorie"}, CA_NOM{"categ_action", "nom"},
    CA_SEQ{"categ_action", "sequence"}, CA_SCHEMA{"categ_action", "le_repres_velq"};
cpt::ref_attr SCH_CATEGS{"repres_velq", "les_categ_action"}, SCH_SYMBOLES{"repres_velq", "les_symbole"};
cpt::ref_attr SY_SEQ{"symbole", "sequence"}, SY_SCHEMA{"symbole", "le_repres_velq"};
cpt::ref_attr ACC_SYMBOLE{"action_col", "symbole"}, ACC_ACTION{"action_col", "le_action"},
    ACC_COLONNE{"action_col", "le_colonne"}, ACC_SCHEMA{"action_col", "le_repres_velq"};
cpt::ref_attr CO_TABLE{"colonne", "le_table"}, CO_SCHEMA{"colonne", "le_repres_velq"},
    CO_SYMBOLES{"colonne", "les_action_col"}, CO_QUERY{"colonne", "spec_query"},
    CO_INSERT{"colonne", "spec_insert"}, CO_UPDATE{"colonne", "spec_update"};
cpt::ref_attr TA_ACTIONS{"table", "les_action"}, TA_COLONNES{"table", "les_colonne"}, TA_PERIODE{"table", "periode"},
    TA_SU{"table", "le_table_su"}, TA_SO{"table", "les_table_so"}, TA_VUE{"table", "est_vue"};

std::string g_base_nom = "Action-";
bool g_inscrits = false;

void oublier() { g_inscrits = false; }

/* The column attribute of a category: 0 Query, 2 Insert, 1 Update; none for the others. */
const meta_attr* attr_de_categorie(uint32_t categorie)
{
    switch (categorie) {
    case 0: return CO_QUERY();
    case 1: return CO_UPDATE();
    case 2: return CO_INSERT();
    default: return nullptr;
    }
}

bool categorie_de_attr(const meta_attr* a, uint32_t* categorie)
{
    if (a == CO_QUERY()) *categorie = 0;
    else if (a == CO_UPDATE()) *categorie = 1;
    else if (a == CO_INSERT()) *categorie = 2;
    else return false;
    return true;
}

/* The `categorie` of an action's category of action (the former one when
** `ancienne`); false when there is none or it is null. */
bool categorie_action(bd_base* b, const ii* action, bool ancienne, uint32_t* categorie)
{
    ii c{};
    if (!(ancienne ? cpt::lien_ancien(b, action, AC_CATEG(), &c) : lien_ou_ancien(b, action, AC_CATEG(), &c))) return false;
    if (!cpt::existe(b, &c)) return false;
    bool nul = false;
    *categorie = cpt::lire_entier(b, &c, CA_CATEGORIE(), &nul);
    return !nul;
}

/* A name of the table's actions other than `sauf` equal to `nom` (identifiers ignore case). */
bool nom_pris(bd_base* b, const ii* table, const ii* sauf, const std::string& nom)
{
    for (const ii& a : ii_membres(b, table, TA_ACTIONS())) {
        if (sauf && egaux(a, *sauf)) continue;
        if (strcasecmp(texte(b, &a, AC_NOM()).c_str(), nom.c_str()) == 0) return true;
    }
    return false;
}

std::string nom_numerote(bd_base* b, const ii* table, const ii* action, const std::string& base_nom)
{
    for (uint32_t n = 1;; ++n) {
        std::string essai = base_nom + std::to_string(n);
        if (!table || ii_est_nul(table) || !nom_pris(b, table, action, essai)) return essai;
    }
}

void action_nommer(bd_base* b, const ii* action, const ii* table)
{
    if (!cpt::est_nul(b, action, AC_NOM())) return;
    ii categ{};
    std::string base_nom;
    if (cpt::lien(b, action, AC_CATEG(), &categ)) base_nom = texte(b, &categ, CA_NOM());
    std::string nom;
    if (!base_nom.empty())
        nom = !ii_est_nul(table) && nom_pris(b, table, action, base_nom) ? nom_numerote(b, table, action, base_nom) : base_nom;
    else nom = nom_numerote(b, table, action, g_base_nom);
    texte_ecrire(b, action, AC_NOM(), nom);
}

void trig_action_creee(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* a = t->occurrence;
    if (!cpt::existe(b, a)) return;
    ii table{};
    cpt::lien(b, a, AC_TABLE(), &table);
    action_nommer(b, a, &table);
    if (!ii_est_nul(&table) && cpt::est_nul(b, a, AC_PERIODE())) {
        bool nul = false;
        std::string p = texte(b, &table, TA_PERIODE(), &nul);
        if (!nul) texte_ecrire(b, a, AC_PERIODE(), p);
    }
    numeroter(b, a, AC_SEQ(), AC_TABLE(), TA_ACTIONS());
}

void trig_action_sequence(trig_appel* t) { numeroter(t->base, t->occurrence, AC_SEQ(), AC_TABLE(), TA_ACTIONS()); }

void trig_categ_sequence(trig_appel* t)
{
    numeroter(t->base, t->occurrence, CA_SEQ(), CA_SCHEMA(), SCH_CATEGS());
}

void trig_symbole_sequence(trig_appel* t)
{
    numeroter(t->base, t->occurrence, SY_SEQ(), SY_SCHEMA(), SCH_SYMBOLES());
}

/* The column's symbol in the action, if any. */
bool symbole_de(bd_base* b, const ii* colonne, const ii* action, ii* sortie)
{
    for (const ii& s : ii_membres(b, colonne, CO_SYMBOLES())) {
        ii a{};
        if (cpt::lien(b, &s, ACC_ACTION(), &a) && egaux(a, *action)) {
            *sortie = s;
            return true;
        }
    }
    return false;
}

/* The new action `nouvelle` of table T takes its place among the actions of
** T's super-table and sub-tables of the same category. */
void action_relier(bd_base* b, const ii* table, uint32_t categorie, const ii* nouvelle)
{
    ii su{}, premiere{};
    if (cpt::lien(b, table, TA_SU(), &su) && action_premiere(b, &su, categorie, &premiere)) {
        bool deja = false;
        for (const ii& so : ii_membres(b, &premiere, AC_SO())) {
            ii t{};
            if (cpt::lien(b, &so, AC_TABLE(), &t) && egaux(t, *table)) deja = true;
        }
        if (!deja) cpt::ecrire_lien(b, nouvelle, AC_SU(), &premiere);
    }
    for (const ii& sous : ii_membres(b, table, TA_SO())) {
        ii p{};
        if (action_premiere(b, &sous, categorie, &p) && cpt::est_nul(b, &p, AC_SU())) cpt::ecrire_lien(b, &p, AC_SU(), nouvelle);
    }
}

/* A table's first action of that category, made when it has none. */
bool action_assurer(bd_base* b, const ii* table, const ii* colonne, uint32_t categorie, ii* sortie)
{
    if (action_premiere(b, table, categorie, sortie)) return true;
    ii schema{}, racine{}, categ{};
    cpt::lien(b, colonne, CO_SCHEMA(), &schema);
    if (!ii_est_nul(&schema)) {
        schema_racine_get(b, &racine, &schema);
        for (const ii& c : ii_membres(b, &racine, SCH_CATEGS())) {
            bool nul = false;
            if (cpt::lire_entier(b, &c, CA_CATEGORIE(), &nul) == categorie && !nul) {
                categ = c;
                break;
            }
        }
    }
    /* Without a category of that kind the new action could never be the first
    ** of its kind: each column would make another. */
    if (ii_est_nul(&categ)) return false;
    *sortie = creer(b, ACTION());
    cpt::ecrire_lien(b, sortie, AC_TABLE(), table);
    if (!ii_est_nul(&schema)) cpt::ecrire_lien(b, sortie, AC_SCHEMA(), &schema);
    cpt::ecrire_lien(b, sortie, AC_CATEG(), &categ);
    action_relier(b, table, categorie, sortie);
    return true;
}

/* A column's specification typed or imported: the first action's symbol follows. */
void specification_changee(bd_base* b, const ii* colonne, const meta_attr* a, uint32_t categorie)
{
    if (!cpt::existe(b, colonne)) return;
    ii table{};
    if (!cpt::lien(b, colonne, CO_TABLE(), &table)) return;
    bool nul = false;
    std::string v = texte(b, colonne, a, &nul);
    ii action{};
    if (!action_premiere(b, &table, categorie, &action)) {
        if (nul || !action_assurer(b, &table, colonne, categorie, &action)) return;
    }
    ii symbole{};
    if (!symbole_de(b, colonne, &action, &symbole)) {
        if (nul) return;
        symbole = creer(b, ACTION_COL());
        cpt::ecrire_lien(b, &symbole, ACC_COLONNE(), colonne);
        cpt::ecrire_lien(b, &symbole, ACC_ACTION(), &action);
        ii schema{};
        if (cpt::lien(b, colonne, CO_SCHEMA(), &schema)) cpt::ecrire_lien(b, &symbole, ACC_SCHEMA(), &schema);
    }
    texte_ecrire(b, &symbole, ACC_SYMBOLE(), nul ? std::string() : v);
}

/* A symbol made, changed or destroyed: the column follows when it lies in the first action. */
void symbole_change(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* s = t->occurrence;
    const bool detruit = t->statut == BD_STATUT_DETRUIT;
    ii colonne{}, action{};
    std::string v;
    if (detruit) {
        if (!cpt::lien_ancien(b, s, ACC_COLONNE(), &colonne) || !cpt::existe(b, &colonne)) return;
        cpt::lien_ancien(b, s, ACC_ACTION(), &action);
    } else {
        if (!cpt::existe(b, s) || !cpt::lien(b, s, ACC_COLONNE(), &colonne) || !cpt::lien(b, s, ACC_ACTION(), &action))
            return;
        v = texte(b, s, ACC_SYMBOLE());
    }
    uint32_t categorie = 0;
    if (ii_est_nul(&action) || !categorie_action(b, &action, detruit && !cpt::existe(b, &action), &categorie)) return;
    const meta_attr* a = attr_de_categorie(categorie);
    ii table{}, premiere{};
    if (!a || !cpt::lien(b, &colonne, CO_TABLE(), &table) || !action_premiere(b, &table, categorie, &premiere) ||
        !egaux(premiere, action))
        return;
    texte_ecrire(b, &colonne, a, v);
}

void trig_symbole_propager(trig_appel* t)
{
    uint32_t categorie = 0;
    if (t->attribut && categorie_de_attr(t->attribut, &categorie)) {
        specification_changee(t->base, t->occurrence, t->attribut, categorie);
        return;
    }
    symbole_change(t);
}

/* The columns of the table take the symbols of its (new) first action of the category. */
void colonnes_recalculer(bd_base* b, const ii* table, uint32_t categorie)
{
    const meta_attr* a = attr_de_categorie(categorie);
    if (!a || !cpt::existe(b, table)) return;
    ii premiere{};
    const bool a_premiere = action_premiere(b, table, categorie, &premiere);
    for (const ii& c : ii_membres(b, table, TA_COLONNES())) {
        ii s{};
        std::string v;
        if (a_premiere && symbole_de(b, &c, &premiere, &s)) v = texte(b, &s, ACC_SYMBOLE());
        texte_ecrire(b, &c, a, v);
    }
}

void trig_premiere_action(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* action = t->occurrence;
    const bool detruit = t->statut == BD_STATUT_DETRUIT;
    ii table{};
    if (!lien_ou_ancien(b, action, AC_TABLE(), &table) || !cpt::existe(b, &table)) return;
    uint32_t categorie = 0;
    if ((detruit || t->attribut == AC_CATEG()) && categorie_action(b, action, true, &categorie))
        colonnes_recalculer(b, &table, categorie);
    if (!detruit && cpt::existe(b, action) && categorie_action(b, action, false, &categorie))
        colonnes_recalculer(b, &table, categorie);
}

void trig_symbole_schema(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* s = t->occurrence;
    if (!cpt::existe(b, s) || !cpt::est_nul(b, s, ACC_SCHEMA())) return;
    ii colonne{}, schema{};
    if (cpt::lien(b, s, ACC_COLONNE(), &colonne) && cpt::lien(b, &colonne, CO_SCHEMA(), &schema))
        cpt::ecrire_lien(b, s, ACC_SCHEMA(), &schema);
}

const meta_page* page_du(intptr_t* message) { return reinterpret_cast<const meta_page*>(message[1]); }

int page_cible(const ii* occ, intptr_t* message)
{
    const meta_page* p = page_du(message);
    return p ? cmd_cible_valide(base(), int32_t(p->no_ressource), occ) : 0;
}

void ouvrir(const char* ecran, const char* table, const ii* occ)
{
    if (!occ || ii_est_nul(occ)) return;
    ecran_description_ouvrir(appli()->bureau, ecran, table, occ);
}

}  // namespace

bool action_premiere(bd_base* b, const ii* table, uint32_t categorie, ii* sortie)
{
    *sortie = ii{};
    bool trouve = false, meilleure_nulle = true;
    uint32_t meilleure = 0;
    for (const ii& a : ii_membres(b, table, TA_ACTIONS())) {
        uint32_t c = 0;
        if (!cpt::existe(b, &a) || !categorie_action(b, &a, false, &c) || c != categorie) continue;
        bool nul = false;
        uint32_t s = cpt::lire_entier(b, &a, AC_SEQ(), &nul);
        /* A null sequence ranks after every number; on a tie the first met stays. */
        bool mieux = !trouve || (!nul && (meilleure_nulle || s < meilleure));
        if (mieux) {
            *sortie = a;
            trouve = true;
            meilleure = s;
            meilleure_nulle = nul;
        }
    }
    return trouve;
}

int action_comportement(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT: {
        std::string t = cpt::liste_texte(LISTE_NOM_ACTION, 0);
        if (!t.empty()) g_base_nom = t;
        if (g_inscrits) return 1;
        g_inscrits = true;
        comportement_oubli_ajouter(&oublier);
        cpt::trig_enregistrer(0xA081, &trig_action_creee, {"action"});
        cpt::trig_enregistrer(0x5288, &trig_action_sequence, {}, {"action.sequence"});
        return 1;
    }
    case COMP_FIN: return 1;
    case 10:
        if (!mode_newera()) ouvrir(nullptr, nullptr, occ);
        return 1;
    case 13:
        if (!mode_newera()) ouvrir("e28action", "t28action", occ);
        return 1;
    case COMP_PAGE: {
        const meta_page* p = page_du(message);
        if (!p || !occ || ii_est_nul(occ)) return 0;
        ii table{};
        bool vue = cpt::lien(base(), occ, AC_TABLE(), &table) && vrai(base(), &table, TA_VUE());
        /* A view stores nothing: its actions open on no physical page either. */
        return vue && (p->no_ressource == PAGE_COLONNES_ACTION || ecran_physique_est(int32_t(p->no_ressource))) ? 1 : 0;
    }
    case COMP_PAGE_MENU: return page_cible(occ, message);
    default: return 0;
    }
}

int zoq_obj_categ_action(const ii* occ, intptr_t* message)
{
    static bool inscrits = false;
    switch (message[0]) {
    case COMP_DEBUT:
        if (!inscrits) {
            inscrits = true;
            comportement_oubli_ajouter([] { inscrits = false; });
            cpt::trig_enregistrer(0xF289, &trig_categ_sequence, {"categ_action"}, {"categ_action.sequence"});
        }
        return 1;
    case COMP_FIN: return 1;
    case COMP_OPERATIONS:
        /* A category that stands for one of the fixed kinds is kept by the model. */
        if (occ && !ii_est_nul(occ) && !cpt::est_nul(base(), occ, CA_CATEGORIE())) message[1] &= ~intptr_t(OP_MASQUE_DETRUIRE);
        return 1;
    case 13: ouvrir("e66categorie_d_action", "t66categ_action", occ); return 1;
    case COMP_PAGE_MENU: return page_cible(occ, message);
    default: return 0;
    }
}

int zoq_obj_symbole(const ii* occ, intptr_t* message)
{
    static bool inscrits = false;
    switch (message[0]) {
    case COMP_DEBUT:
        if (!inscrits) {
            inscrits = true;
            comportement_oubli_ajouter([] { inscrits = false; });
            cpt::trig_enregistrer(0xF289, &trig_symbole_sequence, {"symbole"}, {"symbole.sequence"});
        }
        return 1;
    case COMP_FIN: return 1;
    case 13: ouvrir("e68symbole", "t68symbole", occ); return 1;
    default: return 0;
    }
}

int zoq_obj_action_col(const ii* occ, intptr_t* message)
{
    static bool inscrits = false;
    switch (message[0]) {
    case COMP_DEBUT:
        if (!inscrits) {
            inscrits = true;
            comportement_oubli_ajouter([] { inscrits = false; });
            cpt::trig_enregistrer(0xF28A, &trig_symbole_propager, {"action_col"},
                                  {"action_col.symbole", "colonne.spec_query", "colonne.spec_insert",
                                   "colonne.spec_update"});
            cpt::trig_enregistrer(0xF08B, &trig_premiere_action, {"action"}, {"action.sequence", "action.le_categ_action"});
            cpt::trig_enregistrer(0xA081, &trig_symbole_schema, {"action_col"});
        }
        return 1;
    case COMP_FIN: return 1;
    case COMP_PAGE_MENU: return page_cible(occ, message);
    default: return 0;
    }
}

/*
** modeller/screens/pages/page_description.cpp  --  the Schema Description page (dialog 11001)
**
** Twenty concepts of the schema with the number of their occurrences.  In
** a database held in memory the counts are live: a trigger on the twenty
** concepts redraws the row of a concept whose occurrence was added or
** destroyed.  A shared repository loads occurrences on demand, and counting
** would load them all: there counts stay empty until the user asks (Count)
** and confirms (comptes_concepts.cpp counts).  OK and Modify offer to carry a new target system down to
** the sub-schemas.
**
** Interface (pages_schema.h):  p15information_exec, sous_schemas_demander
*/
#include "modeller/screens/pages/pages_int.h"

#include "modeller/screens/comptes_concepts.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/shell/depot_aides.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "repository/api/ii_membres.h"

#include <array>

using namespace psch;

namespace {

enum : int32_t {
    I_OK = 1, I_CIBLE = 3, I_VERSION = 4, I_NOM = 7, I_MODIFIER = 14, I_ENTETE_CONCEPT = 34,
    I_ENTETE_NOMBRE = 35, I_LISTE = 36, I_COMPTER = 37,
};
enum : uint32_t { CHAINE_PRECHARGER = 11001, CHAINE_SOUS_SCHEMAS = 21125 };
constexpr int32_t NB_LIGNES = 20;

const char* const g_noms[NB_LIGNES] = {
    "table",    "colonne", "connecteur", "direction",  "choix",       "combinaison",  "index",
    "contrainte", "action", "categ_action", "procedure", "database",   "tablespace",   "stor_config",
    "block_config", "part", "rollback_seg", "file",      "stogroup",   "symbole"};
std::array<compte_concept, NB_LIGNES> g_concepts{};

std::string nom_concept(const meta_comp* c) { return meta_nom(1, c); }

void schema_montrer(fenetre f, comptage* z)
{
    bd_base* b = ecran_db_get(f);
    ii sgbd{};
    dlg_set_libelle(f, I_NOM, texte(b, z->proprio, A("repres_velq", "nom")).c_str());
    suivre(b, z->proprio, A("repres_velq", "le_sgbd"), &sgbd);
    dlg_set_libelle(f, I_CIBLE, texte(b, sgbd, A("sgbd", "nom")).c_str());
    dlg_set_libelle(f, I_VERSION, texte(b, sgbd, A("sgbd", "version")).c_str());
    dlg_set_sel_boite(f, I_NOM, 0, -1);
}

const comptes_page g_page = {
    g_noms, NB_LIGNES, g_concepts.data(), "le_repres_velq", &nom_concept,
    I_LISTE, I_ENTETE_CONCEPT, I_ENTETE_NOMBRE, I_COMPTER, CHAINE_PRECHARGER, REP_ANNULER,
    true, &schema_montrer,
};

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
    int r = 0;
    if (comptes_exec(f, e, g_page, &r)) return r;
    const int code = int(e->w[0]);
    const int32_t id = int32_t(e->w[1]);
    if (code == EV_ITEM && (id == I_OK || id == I_MODIFIER)) cible_sous_schemas(f);
    return ecran_page_exec(f, e);
}

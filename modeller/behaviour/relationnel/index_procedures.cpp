/*
** modeller/behaviour/relationnel/index_procedures.cpp  --  indexes and stored procedures
**
** A new index is unique when its key identifies rows: a primary or
** alternate key, or a foreign key whose direction allows one row at most.
** Unique and bitmap exclude each other, unique winning.  A new procedure
** gets its three flags false.  Which of their pages a screen offers depends
** on the schema's target system; the DB2 family's procedure pages follow
** the procedure's category.
**
** Interface (comportement_relationnel.h):  index_comportement, zoq_obj_procedure
** Calls:      modeller/behaviour, modeller/targethost (cmd_cible_valide, schema_cible_get)
*/
#include "modeller/behaviour/relationnel/comportement_relationnel.h"
#include "modeller/behaviour/relationnel/rel_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/shell/appli.h"
#include "modeller/targethost/cible_hote.h"

using namespace rel;

namespace {

constexpr int32_t PAGE_TABLESPACE_PART = 11820, PAGE_INDEX_TOUJOURS = 11811;
constexpr int32_t PAGE_VALID_PROC = 11834, PAGE_EDIT_PROC = 11835, PAGE_FIELD_PROC = 11836;
constexpr int32_t PAGE_DELPHI = 11021, PAGE_HORS_DELPHI = 11044;
constexpr int32_t FAMILLE_DB2 = 2;

cpt::ref_attr IX_UNIQUE{"index", "unique"}, IX_BITMAP{"index", "bitmap"}, IX_COMB{"index", "le_combinaison"};
cpt::ref_attr CB_CATEGORIE{"combinaison", "categorie"}, CB_DIRECTION{"combinaison", "le_direction"},
    DI_CONN_MAX{"direction", "conn_max"};
cpt::ref_attr PR_FONCTION{"procedure", "est_fonction"}, PR_DBA{"procedure", "dba_privilege"},
    PR_RECOMPIL{"procedure", "avec_recompil"}, PR_CATEGORIE{"procedure", "categorie"},
    PR_SCHEMA{"procedure", "le_repres_velq"};

bool g_index_inscrits = false, g_procedures_inscrites = false;

/* What the index's key says of its uniqueness. */
bool unique_par_cle(bd_base* b, const ii* index)
{
    ii comb{};
    if (!cpt::lien(b, index, IX_COMB(), &comb)) return false;
    bool nul = false;
    uint32_t categorie = cpt::lire_entier(b, &comb, CB_CATEGORIE(), &nul);
    if (nul) return false;
    if (categorie == 0) return true;
    if (categorie != 1) return false;
    ii direction{};
    if (!cpt::lien(b, &comb, CB_DIRECTION(), &direction)) return false;
    bool max_nul = false;
    std::string max = texte(b, &direction, DI_CONN_MAX(), &max_nul);
    return !max_nul && max == "1";
}

void trig_index_cree(trig_appel* t)
{
    bd_base* b = t->base;
    if (!cpt::existe(b, t->occurrence) || !cpt::est_nul(b, t->occurrence, IX_UNIQUE())) return;
    cpt::ecrire_entier(b, t->occurrence, IX_UNIQUE(), unique_par_cle(b, t->occurrence) ? 1 : 0);
}

void trig_unique_bitmap(trig_appel* t)
{
    bd_base* b = t->base;
    if (!cpt::existe(b, t->occurrence)) return;
    if (vrai(b, t->occurrence, IX_UNIQUE()) && vrai(b, t->occurrence, IX_BITMAP()))
        cpt::ecrire_entier(b, t->occurrence, IX_BITMAP(), 0);
}

/* The physical flags of a new index, whatever made it. */
void trig_index_defauts(trig_appel* t)
{
    bd_base* b = t->base;
    if (!cpt::existe(b, t->occurrence)) return;
    const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(b, t->occurrence->objet);
    if (c) descripteurs_defaut_completer(b, t->occurrence, c->numero, c, true);
}

void trig_procedure_creee(trig_appel* t)
{
    bd_base* b = t->base;
    if (!cpt::existe(b, t->occurrence)) return;
    for (const meta_attr* a : {PR_FONCTION(), PR_DBA(), PR_RECOMPIL()}) cpt::ecrire_si_nul(b, t->occurrence, a, 0);
}

const meta_page* page_du(intptr_t* message) { return reinterpret_cast<const meta_page*>(message[1]); }

int32_t no_page(intptr_t* message)
{
    const meta_page* p = page_du(message);
    return p ? int32_t(p->no_ressource) : 0;
}

/* A procedure page of the DB2 family may open only a procedure of its category (or of none). */
int procedure_page_db2(const ii* occ, int32_t page, bool* decide)
{
    *decide = false;
    int32_t categorie_page = page - PAGE_VALID_PROC;
    if (categorie_page < 0 || categorie_page > 2 || !occ || ii_est_nul(occ)) return 0;
    ii schema{};
    if (!cpt::lien(base(), occ, PR_SCHEMA(), &schema)) return 0;
    int32_t cible = 0;
    if (schema_cible_get(base(), &schema, &cible, 1) != FAMILLE_DB2) return 0;
    *decide = true;
    bool nul = false;
    uint32_t categorie = cpt::lire_entier(base(), occ, PR_CATEGORIE(), &nul);
    return !nul && int32_t(categorie) != categorie_page ? 1 : 0;
}

}  // namespace

int index_comportement(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (!g_index_inscrits) {
            g_index_inscrits = true;
            comportement_oubli_ajouter([] { g_index_inscrits = false; });
            cpt::trig_enregistrer(0xA081, &trig_index_cree, {"index"});
            cpt::trig_enregistrer(0xF089, &trig_unique_bitmap, {"index"}, {"index.unique", "index.bitmap"});
            cpt::trig_enregistrer(0xA081, &trig_index_defauts, {"index"});
        }
        return 1;
    case COMP_FIN: return 1;
    case 10:
        if (!mode_newera() && occ && !ii_est_nul(occ)) ecran_description_ouvrir(appli()->bureau, nullptr, nullptr, occ);
        return 1;
    case COMP_PAGE: return no_page(message) == PAGE_TABLESPACE_PART ? 1 : 0;
    case COMP_LIEN_UN:
    case COMP_LIEN_N: return classe_prog_preparer(message);
    case COMP_PAGE_MENU: {
        int32_t p = no_page(message);
        if (p == PAGE_INDEX_TOUJOURS) return 0;
        if (p == PAGE_TABLESPACE_PART) return 1;
        return p ? cmd_cible_valide(base(), p, occ) : 0;
    }
    default: return 0;
    }
}

int zoq_obj_procedure(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (!g_procedures_inscrites) {
            g_procedures_inscrites = true;
            comportement_oubli_ajouter([] { g_procedures_inscrites = false; });
            cpt::trig_enregistrer(0xA081, &trig_procedure_creee, {"procedure"});
        }
        return 1;
    case COMP_FIN: return 1;
    case COMP_LIEN_UN:
    case COMP_LIEN_N: return classe_prog_preparer(message);
    case COMP_PAGE: {
        int32_t p = no_page(message);
        bool decide = false;
        int r = procedure_page_db2(occ, p, &decide);
        if (decide) return r;
        return p ? cmd_cible_valide(base(), p, occ) : 0;
    }
    case COMP_PAGE_MENU: {
        int32_t p = no_page(message);
        /* Each of the two pages belongs to one side of the Delphi work mode. */
        if (p == PAGE_DELPHI) return mode_delphi() ? 1 : 0;
        if (p == PAGE_HORS_DELPHI) return mode_delphi() ? 0 : 1;
        return p ? cmd_cible_valide(base(), p, occ) : 0;
    }
    default: return 0;
    }
}

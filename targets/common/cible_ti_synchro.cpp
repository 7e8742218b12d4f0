/*
** targets/common/cible_ti_synchro.cpp  --  the part in a synchronisation script that the Teradata and
**                                         Informix libraries share
**
** Before the script is written the library drops the entries of check
** constraints whose column has an entry of its own (the check is written
** with its column), and sets the counter of generated check names after
** the greatest "VQ" name the database already holds, so that a new name
** never repeats one in use.  A modified table writes its lock mode and
** next extent through named templates, a modified index its category; the
** column comparisons keep SERIAL lengths and DATETIME or INTERVAL domains,
** which the catalogue does not give back as the model holds them, from
** being taken for changes.  The report's messages come from the calling
** library's own resources.
**
** Interface (cible_ti.h):  cible_ti_delta_avant, cible_ti_delta_table, cible_ti_delta_index,
**                          cible_ti_cmp_col_dom, cible_ti_cmp_col_longueur, cible_ti_type_colonne
*/
#include "targets/common/cible_ti.h"

#include "platform/base/es.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t LISTE_MESSAGES = 21691;
constexpr uint32_t MSG_PHYSIQUE = 1;
constexpr uint32_t BIT_LOCK_MODE = 0x1, BIT_NEXT_EXTENT = 0x2, BIT_CATEGORIE = 0x1;
constexpr uint32_t BIT_RECREER = 0x40000000, BIT_AUTRE = 0x80000000;

ii occ(db_objet o)
{
    ii x{};
    ii_poser(&x, o);
    return x;
}

const meta_attr* A(contexte_module* ctx, const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx)); }
const meta_attr* A(cible_descripteur* d, const char* c, const char* a) { return A(d->ctx, c, a); }

uint32_t nb(cible_descripteur* d) { return d->delta_list ? vec_get_nb(d->ctx, d->delta_list) : 0; }
cible_delta* entree(cible_descripteur* d, uint32_t i) { return static_cast<cible_delta*>(vec_get_ptr(d->ctx, d->delta_list, i)); }

/* Message `n` of the library's list to the report, "%0" the name of the entry being written. */
void rapport(cible_descripteur* d, uint32_t n)
{
    char f[256] = "", nom[241] = "";
    sys_get_str_ind2(d->ctx, d->lib_handle, f, sizeof f, LISTE_MESSAGES, n);
    cible_service<cs_ddl_occ_nom>(d, CS_DDL_OCC_NOM)(d, nom, int32_t(sizeof nom));
    std::string t = f;
    size_t p = t.find("%0");
    if (p != std::string::npos) t.replace(p, 2, nom);
    for (p = t.find("$n"); p != std::string::npos; p = t.find("$n")) t.replace(p, 2, "\n");
    es_ecrire_str(d->ctx, &d->synchro_report, t.c_str());
}

/* The check entries whose column has an entry: the column's entry writes them. */
void checks_avec_colonne(cible_descripteur* d)
{
    contexte_module* ctx = d->ctx;
    for (int32_t i = int32_t(nb(d)) - 1; i >= 0; --i) {
        cible_delta e = *entree(d, uint32_t(i));
        if (e.genre != CIBLE_CHECK) continue;
        bool detruit = e.statut == CIBLE_DELTA_DETRUIRE;
        bd_base* db = detruit ? d->phys_db : d->db;
        ii check = occ(detruit ? e.base : e.modele), col{};
        if (!db || ii_est_nul(&check) || !cible_joindre(db, &check, A(d, "contrainte", "le_colonne"), &col)) continue;
        for (uint32_t j = 0; j < nb(d); ++j) {
            cible_delta* c = entree(d, j);
            if ((detruit ? c->base : c->modele) != col.objet || int32_t(j) == i) continue;
            if (c->statut == CIBLE_DELTA_MODIFIER) c->bits |= BIT_AUTRE;
            vec_enlever(ctx, d->delta_list, uint32_t(i));
            break;
        }
    }
}

/* The greatest number of the "VQ" names kept in the database, -1 when none. */
int32_t dernier_check(cible_descripteur* d)
{
    if (ii_est_nul(&d->check_name_cu) || !d->phys_db) return -1;
    int64_t n = -1;
    for (const ii& v : cible_voisins(d->phys_db, &d->check_name_cu, A(d, "caracter_cplt", "les_val_car_cplt"))) {
        std::string t = cible_texte(d->phys_db, &v, A(d, "val_car_cplt", "valeur"));
        n = std::max(n, cible_numero_check(t.c_str()));
    }
    return int32_t(n);
}

const cible_delta* courante(cible_descripteur* d) { return static_cast<const cible_delta*>(d->delta_current); }

}  // namespace

void cible_ti_delta_avant(cible_descripteur* d, int32_t* compteur_checks)
{
    checks_avec_colonne(d);
    *compteur_checks = dernier_check(d);
}

int32_t cible_ti_delta_table(cible_descripteur* d, ii*, ii* modele)
{
    auto e = static_cast<cible_delta*>(d->delta_current);
    if (!e || e->statut != CIBLE_DELTA_MODIFIER || !modele) return 1;
    if (e->bits & BIT_LOCK_MODE)
        cible_templ(d, cible_nul(d->db, modele, A(d, "table", "lock_mode")) ? "mod_lock_mode_msg" : "mod_lock_mode", modele);
    if (e->bits & BIT_NEXT_EXTENT)
        cible_templ(d, cible_nul(d->db, modele, A(d, "table", "next_extnt")) ? "mod_next_size_msg" : "mod_next_size", modele);
    if (e->bits & BIT_AUTRE) {
        e->bits &= ~BIT_AUTRE;
        rapport(d, MSG_PHYSIQUE);
    }
    return 1;
}

int32_t cible_ti_delta_index(cible_descripteur* d, ii* base, ii* modele, bool categorie_chiffree)
{
    const cible_delta* e = courante(d);
    if (!e || e->statut != CIBLE_DELTA_MODIFIER || !(e->bits & BIT_CATEGORIE) || (e->bits & (BIT_RECREER | BIT_AUTRE)) || !modele)
        return 1;
    const meta_attr* cat = A(d, "index", "categorie");
    bool base_a = base && d->phys_db && !cible_nul(d->phys_db, base, cat);
    bool modele_a = !cible_nul(d->db, modele, cat);
    /* A category that is null is not read: only its absence counts. */
    std::string m;
    if (modele_a) {
        m = cible_texte(d->db, modele, cat);
        size_t a = m.find_first_not_of(" \t"), b = m.find_last_not_of(" \t");
        m = a == std::string::npos ? std::string() : m.substr(a, b - a + 1);
    }
    /* Where the category is a number, 1 is a clustered index; a model may still carry the word. */
    bool cluster = strcasecmp(m.c_str(), "cluster") == 0 || (categorie_chiffree && m == "1");
    if (base_a || !modele_a || cluster) cible_templ(d, "mod_index_clust", modele);
    return 1;
}

int32_t cible_ti_cmp_col_longueur(bd_base* db1, ii* o1, bd_base*, ii*, const meta_attr*, void*)
{
    ii dom{};
    if (cible_joindre(db1, o1, A(db1->ctx, "colonne", "le_domaine"), &dom)
        && strcasecmp(cible_texte(db1, &dom, A(db1->ctx, "domaine", "nom")).c_str(), "SERIAL") == 0)
        return 0;
    return 1;
}

int32_t cible_ti_cmp_col_dom(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d)
{
    contexte_module* ctx = db1->ctx;
    ii dom{}, type{};
    if (!cible_joindre(db1, o1, A(ctx, "colonne", "le_domaine"), &dom)
        || !cible_joindre(db1, &dom, A(ctx, "domaine", "le_type_base"), &type))
        return 1;
    std::string nom = cible_texte(db1, &type, A(ctx, "type_base", "nom"));
    if (strcasecmp(nom.c_str(), "DATETIME") == 0 || strcasecmp(nom.c_str(), "INTERVAL") == 0) return 1;
    using cmp = int32_t (*)(bd_base*, ii*, bd_base*, ii*, const meta_attr*, void*);
    auto f = cible_service<cmp>(static_cast<cible_descripteur*>(d), CS_SYNCHRO_CMP_TYPE_NULL);
    if (f) return f(db1, o1, db2, o2, a, d);
    /* A host without the comparison: the data types' names decide. */
    bool nul1 = true, nul2 = true;
    std::string t1 = cible_ti_type_colonne(db1, o1, &nul1), t2 = db2 && o2 ? cible_ti_type_colonne(db2, o2, &nul2) : std::string();
    return nul1 != nul2 || strcasecmp(t1.c_str(), t2.c_str()) != 0 ? 1 : 0;
}

std::string cible_ti_type_colonne(bd_base* db, const ii* colonne, bool* nul)
{
    contexte_module* ctx = db->ctx;
    ii dom{}, type{};
    if (nul) *nul = true;
    if (!cible_joindre(db, colonne, A(ctx, "colonne", "le_domaine"), &dom)) return {};
    if (!cible_joindre(db, &dom, A(ctx, "domaine", "le_type_base"), &type)) return {};
    const meta_attr* nc = A(ctx, "type_base", "nom_code");
    if (cible_nul(db, &type, nc)) return {};
    if (nul) *nul = false;
    /* The host's buffer for a type name holds 141 characters. */
    return cible_texte(db, &type, nc).substr(0, 141);
}

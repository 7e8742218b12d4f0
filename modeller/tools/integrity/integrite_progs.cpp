/*
** modeller/tools/integrity/integrite_progs.cpp  --  what the integrity analyses share
**
** The meta records and the two key labels are looked up by
** integrite_progs_preparer; the enumerations give every analysis the same
** order (the tables' collection, combinations by category then number), so
** that reports read alike from run to run.  Looked up again at each
** preparation: a run costs tens of lookups, and a meta-model reloaded in the
** same process never leaves stale records behind.
**
** Interface (integrite.h):  dint_valider, integrite_progs_preparer
** Interface (integrite_int.h):  integ::m, integ::valeur, integ::entier, integ::vrai,
**     integ::contexte_completer, integ::suivre, integ::membres, integ::opposee, integ::tables, integ::combinaisons,
**     integ::choix, integ::primaire, integ::libelle_cle, integ::marques_effacer
** Calls:      repository/api (reads, enumerations), modeller/shell (texts, meta records)
*/
#include "modeller/tools/integrity/integrite_int.h"

#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/str_fmt.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace integ {

namespace {

meta g_meta{};
bool g_pret = false;

const meta_attr* A(const char* c, const char* a) { return shell::attr(c, a); }

/* The text of a value of a text type, empty when null. */
std::string texte_de(const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return {};
    char t[512] = {};
    to_str(qor_ctx(), t, v->type, bd_val(v));
    return t;
}

std::vector<ii> ordonnes(bd_base* base, const ii& proprietaire, const meta_coll* coll, const meta_attr* lien)
{
    if (!coll) return ii_membres(base, &proprietaire, lien);
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COLL, &proprietaire, coll, &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

}  // namespace

const meta& m()
{
    if (!g_pret) integrite_progs_preparer();
    return g_meta;
}

valeur::valeur(bd_base* base, const ii& occ, const meta_attr* a)
{
    if (ii_est_nul(&occ) || !a) {
        v.flags = BD_VAL_NUL;
        return;
    }
    bdut_consulter(base, &occ, a, &v);
}

valeur::~valeur() { bd_mem_incr_decr(qor_ctx(), &v, 0); }

uint32_t entier(bd_base* base, const ii& occ, const meta_attr* a)
{
    valeur x(base, occ, a);
    if (x.nul() || !x.v.type) return 0;
    uint32_t n = 0;
    std::memcpy(&n, bd_val(&x.v), std::min<size_t>(sizeof n, x.v.type->longueur));
    return n;
}

bool vrai(bd_base* base, const ii& occ, const meta_attr* a)
{
    valeur x(base, occ, a);
    return !x.nul() && static_cast<const uint8_t*>(bd_val(&x.v))[0] != 0;
}

ii suivre(bd_base* base, const ii& occ, const meta_attr* a)
{
    ii x{};
    x.flags = II_NUL;
    if (ii_est_nul(&occ) || !a || !bdut_join(base, &occ, a, &x)) {
        x = ii{};
        x.flags = II_NUL;
    }
    return x;
}

std::vector<ii> membres(bd_base* base, const ii& occ, const meta_attr* lien)
{
    if (ii_est_nul(&occ)) return {};
    return ii_membres(base, &occ, lien);
}

/* A connector's two directions point at each other through one link pair:
** the source side holds le_direction_src, the other le_direction_dst. */
ii opposee(bd_base* base, const ii& d)
{
    ii o = suivre(base, d, m().d_src);
    if (ii_est_nul(&o)) o = suivre(base, d, m().d_dst);
    return o;
}

std::vector<ii> tables(bd_base* base, const ii& schema, bool vues)
{
    std::vector<ii> v = ordonnes(base, schema, m().coll_tables, m().s_tables);
    if (!vues) std::erase_if(v, [&](const ii& t) { return vrai(base, t, m().t_est_vue); });
    return v;
}

std::vector<ii> combinaisons(bd_base* base, const ii& table)
{
    return ordonnes(base, table, m().coll_combinaisons, m().t_combinaisons);
}

std::vector<ii> choix(bd_base* base, const ii& table)
{
    std::vector<ii> v = membres(base, table, m().t_choix);
    std::stable_sort(v.begin(), v.end(), [&](const ii& a, const ii& b) {
        valeur na(base, a, m().ch_nom), nb(base, b, m().ch_nom);
        return bd_compare(qor_ctx(), &na.v, &nb.v) < 0;
    });
    return v;
}

ii primaire(bd_base* base, const ii& table)
{
    for (const ii& k : combinaisons(base, table))
        if (entier(base, k, m().c_categorie) == 0 && entier(base, k, m().c_no_cle) == 0) return k;
    ii x{};
    x.flags = II_NUL;
    return x;
}

std::string libelle_cle(bd_base* base, const ii& cle)
{
    valeur no(base, cle, m().c_no_cle);
    if (no.nul() || entier(base, cle, m().c_no_cle) == 0) return m().libelle_primaire;
    char t[32] = {};
    const void* args[] = {&no.v};
    str_fmt_indirect(qor_ctx(), t, sizeof t, m().libelle_alternative, args, 1);
    return t;
}

void contexte_completer(integrite_ctx* c)
{
    if (!c->base && !ii_est_nul(&c->schema)) c->base = ii_to_db(qor_ctx(), c->schema.objet);
}

void marques_effacer(bd_base* base, const ii& schema)
{
    for (const ii& t : membres(base, schema, m().s_tables))
        if (bd_pii_get_info(base, &t)) bd_pii_set_info(base, &t, 0);
}

}  // namespace integ

using namespace integ;

int32_t dint_valider(const char* texte, int32_t mode)
{
    if (!texte) return -1;
    while (*texte == ' ' || *texte == '\t') ++texte;
    if (!*texte) return -1;
    errno = 0;
    char* fin = nullptr;
    long n = std::strtol(texte, &fin, 10);
    while (fin && (*fin == ' ' || *fin == '\t')) ++fin;
    if (fin == texte || (fin && *fin) || errno == ERANGE) return mode == DINT_MAX ? DINT_MAX : -1;
    /* Beyond 32 bits a number still means "many", never a wrapped value. */
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    if (mode == DINT_MAX && n < 1) return -1;
    return int32_t(n);
}

int32_t dint_valider(const bd_valeur* valeur, int32_t mode)
{
    if (!valeur || (valeur->flags & BD_VAL_NUL)) return -1;
    return dint_valider(texte_de(valeur).c_str(), mode);
}

void integrite_progs_preparer()
{
    contexte_module* c = qor_ctx();
    meta& x = g_meta;
    x.s_est_verifie = A("repres_velq", "s_est_verifie");
    x.s_nom_local = A("repres_velq", "s_nom_local");
    x.s_tables = A("repres_velq", "les_table");
    x.s_connecteurs = A("repres_velq", "les_connecteur");
    x.t_nom = A("table", "nom");
    x.t_est_vue = A("table", "est_vue");
    x.t_directions = A("table", "les_direction");
    x.t_directions_opp = A("table", "les_direction_oppose");
    x.t_combinaisons = A("table", "les_combinaison");
    x.t_choix = A("table", "les_choix");
    x.d_nom = A("direction", "nom");
    x.d_table = A("direction", "le_table");
    x.d_table_etran = A("direction", "le_table_etran");
    x.d_connecteur = A("direction", "le_connecteur");
    x.d_src = A("direction", "le_direction_src");
    x.d_dst = A("direction", "le_direction_dst");
    x.d_min = A("direction", "conn_min");
    x.d_max = A("direction", "conn_max");
    x.d_enfant = A("direction", "est_enfant");
    x.d_derive_tout = A("direction", "derive_tout");
    x.d_comb_dir = A("direction", "les_comb_dir");
    x.k_nom = A("connecteur", "nom");
    x.k_directions = A("connecteur", "les_direction");
    x.c_nom = A("combinaison", "nom");
    x.c_categorie = A("combinaison", "categorie");
    x.c_no_cle = A("combinaison", "no_cle");
    x.c_table = A("combinaison", "le_table");
    x.c_comb_dir = A("combinaison", "les_comb_dir");
    x.c_comb_coln = A("combinaison", "les_comb_coln");
    x.kd_direction = A("comb_dir", "le_direction");
    x.kd_combinaison = A("comb_dir", "le_combinaison");
    x.kc_colonne = A("comb_coln", "le_colonne");
    x.col_categorie = A("colonne", "categorie");
    x.ch_nom = A("choix", "nom");
    x.ch_min = A("choix", "conn_min");
    x.ch_max = A("choix", "conn_max");
    x.ch_est_spec = A("choix", "est_spec");
    x.ch_directions = A("choix", "les_direction");
    /* The tables by name: a report the user reads from top to bottom. */
    x.coll_tables = bd_find_pmcoll_type_ordre(c, shell::comp("table"), 1, 2);
    x.coll_combinaisons = bd_find_pmcoll(c, x.t_combinaisons, x.c_categorie, 1, x.c_no_cle, 1,
                                         static_cast<const meta_attr*>(nullptr));
    std::strncpy(x.libelle_primaire, shell::liste(INTEGRITE_LISTE, 27).c_str(), sizeof x.libelle_primaire - 1);
    std::strncpy(x.libelle_alternative, shell::liste(INTEGRITE_LISTE, 28).c_str(), sizeof x.libelle_alternative - 1);
    g_pret = true;
}

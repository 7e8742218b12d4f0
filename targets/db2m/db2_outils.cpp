/*
** targets/db2m/db2_outils.cpp  --  qor_db2m's reads of the meta-model and of the model, and its query programs
**
** Four prepared query programs follow the physical links the callbacks
** need: a table's tablespaces (one program for the reverse, one for the
** generation, as each may run while the other is open), a tablespace's
** partition of a number, and a key's columns.  They are compiled when the
** descriptor is built and released with it.
**
** Interface (db2_int.h):  db2_attr, db2_comp, db2_est, db2_majuscules, db2_rogner,
**                         db2_programmes_preparer, db2_programmes_liberer,
**                         db2_premier_tablespace, db2_partition_numero, db2_colonnes_cle
*/
#include "targets/db2m/db2_int.h"

#include <algorithm>
#include <cctype>
#include <cstring>

const meta_attr* db2_attr(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

const meta_comp* db2_comp(contexte_module* ctx, const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, bd_tool_filter(ctx)); }

bool db2_est(bd_base* db, const ii* o, const char* nom_concept)
{
    return o && !ii_est_nul(o) && ii_to_pmcomp(db, o->objet) == db2_comp(db->ctx, nom_concept);
}

std::string db2_majuscules(std::string t)
{
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

std::string db2_rogner(const std::string& t)
{
    size_t a = t.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = t.find_last_not_of(" \t\r\n");
    return t.substr(a, b - a + 1);
}

namespace {

/* A program over two links: from argument 0 through `premier` into a temporary, then `second` into argument 1. */
bd_programme* deux_liens(contexte_module* ctx, const meta_attr* premier, const meta_attr* second)
{
    if (!premier || !second) return nullptr;
    bd_programme* p = nullptr;
    bd_ouvrir(ctx, &p);
    bd_global(ctx, BD_OP_JOIN, bd_arg(0), premier, bd_tmp(0));
    bd_global(ctx, BD_OP_JOIN, bd_tmp(0), second, bd_arg(1));
    bd_fermer(ctx);
    return p;
}

}  // namespace

void db2_programmes_preparer(db2_descripteur* o, contexte_module* ctx)
{
    const meta_attr* tab_tbsp = db2_attr(ctx, "table", "les_tab_tabspace");
    const meta_attr* tbsp = db2_attr(ctx, "tab_tabspace", "le_tablespace");
    o->prog_tab_tbsp_rev = deux_liens(ctx, tab_tbsp, tbsp);
    const meta_attr* parts = db2_attr(ctx, "tablespace", "les_part");
    const meta_attr* num = db2_attr(ctx, "part", "part_num");
    if (parts && num) {
        bd_ouvrir(ctx, &o->prog_tbsp_part);
        bd_global(ctx, BD_OP_JOIN, bd_arg(0), parts, bd_arg(1));
        bd_global(ctx, BD_OP_CONSULTER, bd_arg(1), num, bd_tmp(0));
        bd_global(ctx, BD_OP_EQ, bd_tmp(0), bd_arg(2));
        bd_fermer(ctx);
    }
    o->prog_tab_tbsp = deux_liens(ctx, tab_tbsp, tbsp);
    o->prog_comb_cols = deux_liens(ctx, db2_attr(ctx, "combinaison", "les_comb_coln"), db2_attr(ctx, "comb_coln", "le_colonne"));
}

void db2_programmes_liberer(db2_descripteur* o, contexte_module* ctx)
{
    for (bd_programme** p : {&o->prog_tab_tbsp_rev, &o->prog_tbsp_part, &o->prog_tab_tbsp, &o->prog_comb_cols}) {
        if (*p) bd_libere(ctx, *p);
        *p = nullptr;
    }
}

ii db2_premier_tablespace(cible_descripteur* d, bd_base* db, const ii* table, bool reverse)
{
    ii r{};
    r.flags = II_NUL;
    bd_programme* p = reverse ? db2_de(d)->prog_tab_tbsp_rev : db2_de(d)->prog_tab_tbsp;
    if (!p || !table || ii_est_nul(table)) return r;
    ii x{};
    bd_run_garde run(bd_exec(db, p, const_cast<ii*>(table), &x));
    if (bd_suivant(run.get()) && !ii_est_nul(&x)) r = x;
    return r;
}

ii db2_partition_numero(cible_descripteur* d, bd_base* db, const ii* tablespace, uint32_t numero)
{
    ii r{};
    r.flags = II_NUL;
    bd_programme* p = db2_de(d)->prog_tbsp_part;
    const meta_attr* num = db2_attr(db->ctx, "part", "part_num");
    if (!p || !num || !tablespace || ii_est_nul(tablespace)) return r;
    bd_valeur v{};
    v.type = num->pmtype;
    std::memcpy(bd_val(&v), &numero, std::min<size_t>(sizeof numero, num->pmtype->longueur));
    ii x{};
    bd_run_garde run(bd_exec(db, p, const_cast<ii*>(tablespace), &x, &v));
    if (bd_suivant(run.get()) && !ii_est_nul(&x)) r = x;
    return r;
}

std::vector<ii> db2_colonnes_cle(cible_descripteur* d, bd_base* db, const ii* combinaison)
{
    std::vector<ii> r;
    bd_programme* p = db2_de(d)->prog_comb_cols;
    if (!p || !combinaison || ii_est_nul(combinaison)) return r;
    /* Members come in the store's order: put them in the order of their sequence. */
    std::vector<std::pair<uint32_t, ii>> membres;
    const meta_attr* seq = db2_attr(db->ctx, "comb_coln", "sequence");
    for (const ii& m : cible_voisins(db, combinaison, db2_attr(db->ctx, "combinaison", "les_comb_coln"))) {
        ii c{};
        if (cible_joindre(db, &m, db2_attr(db->ctx, "comb_coln", "le_colonne"), &c)) membres.push_back({cible_entier(db, &m, seq), c});
    }
    std::stable_sort(membres.begin(), membres.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    /* The program says which columns the key holds now. */
    std::vector<db_objet> tenues;
    ii x{};
    {
        bd_run_garde run(bd_exec(db, p, const_cast<ii*>(combinaison), &x));
        while (bd_suivant(run.get()))
            if (!ii_est_nul(&x)) tenues.push_back(x.objet);
    }
    for (const auto& [s, c] : membres)
        if (std::find(tenues.begin(), tenues.end(), c.objet) != tenues.end()) r.push_back(c);
    return r;
}

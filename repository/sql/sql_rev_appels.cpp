/*
** repository/sql/sql_rev_appels.cpp  --  the statement table of live catalogue reverse, over this layer
**
** The reverse engine reads live catalogues through a table of ODBC 2-shaped
** statement calls whose length indicators are 4 bytes, while the 64-bit
** driver manager writes 8 per row.  Binding the engine's indicators
** straight through would let the driver write past them, so each bound
** column gets 8-byte indicators of its own here, copied into the engine's
** after every fetch.
**
** A result that a batch of catalogue calls put on a statement is served
** from there instead of the driver (sql_catalogue_lot.cpp).
**
** Interface (dc.h):  sql_rev_appels_installer
** Calls:  rev_sql_appels_poser, the sql_ statement calls, sql_lot_servir
*/
#include "repository/sql/dc_int.h"

#include "repository/api/rev_source_sql.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct liaison {
    int32_t* cible = nullptr;              /* the engine's indicators */
    sql_lot_liaison lot{};                 /* the same binding, for a result a batch of calls put here */
    std::unique_ptr<sql_len[]> longues;    /* the driver's, one per row of the rowset */
};
struct etat_stmt {
    uint32_t rowset = 1;
    std::map<uint16_t, liaison> liaisons;
};

std::mutex verrou;
std::map<void*, etat_stmt>& etats()
{
    static std::map<void*, etat_stmt> m;
    return m;
}

sql_stmt* S(void* h) { return static_cast<sql_stmt*>(h); }

/* The driver's indicators of the last fetch into the engine's, for `lignes` rows. */
void recopier(void* h, uint64_t lignes)
{
    std::lock_guard<std::mutex> g(verrou);
    auto it = etats().find(h);
    if (it == etats().end()) return;
    uint64_t n = std::min<uint64_t>(lignes, it->second.rowset);
    for (auto& [col, l] : it->second.liaisons)
        for (uint64_t i = 0; i < n; i++) {
            sql_len v = l.longues[i];
            l.cible[i] = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
        }
}

void rowset_noter(void* h, uint32_t n)
{
    std::lock_guard<std::mutex> g(verrou);
    etats()[h].rowset = n ? n : 1;
}

sql_retour a_alloc(void* hdbc, void** hstmt)
{
    sql_stmt* s = nullptr;
    sql_retour r = sql_alloc_stmt(static_cast<sql_connexion*>(hdbc), &s);
    *hstmt = s;
    if (s) {
        std::lock_guard<std::mutex> g(verrou);
        etats()[s] = etat_stmt{};
    }
    return r;
}

sql_retour a_free(void* h, uint16_t option)
{
    sql_retour r = sql_free_stmt(S(h), option);
    std::lock_guard<std::mutex> g(verrou);
    if (option == SQL_DROP) etats().erase(h);
    else if (option == SQL_UNBIND) etats()[h].liaisons.clear();
    return r;
}

sql_retour a_exec(void* h, const char* texte, int32_t n) { return sql_exec_direct(S(h), texte, n); }

sql_retour a_bind(void* h, uint16_t col, int16_t type, void* tampon, int32_t taille, int32_t* ind)
{
    sql_len* longues = nullptr;
    {
        std::lock_guard<std::mutex> g(verrou);
        etat_stmt& e = etats()[h];
        liaison& l = e.liaisons[col];
        l.cible = ind;
        l.lot = {col, type, tampon, taille, ind};
        l.longues = ind ? std::make_unique<sql_len[]>(e.rowset) : nullptr;
        longues = l.longues.get();
        if (!ind) e.liaisons.erase(col);
    }
    return sql_bind_col(S(h), col, type, tampon, taille, longues);
}

/* A result put on the statement by a batch of catalogue calls, served straight into the engine's
** buffers; false when the driver holds the cursor. */
bool servir(void* h, sql_ulen* n, uint16_t* statuts, sql_retour* r)
{
    if (!sql_lot_resultats_poses()) return false;
    std::vector<sql_lot_liaison> ls;
    uint32_t rowset = 1;
    {
        std::lock_guard<std::mutex> g(verrou);
        auto it = etats().find(h);
        if (it == etats().end()) return false;
        rowset = it->second.rowset;
        for (auto& [col, l] : it->second.liaisons) ls.push_back(l.lot);
    }
    return sql_lot_servir(S(h), ls.data(), ls.size(), statuts ? rowset : 1, n, statuts, r);
}

sql_retour a_fetch(void* h)
{
    sql_retour r;
    if (servir(h, nullptr, nullptr, &r)) return r;
    r = sql_fetch(S(h));
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) recopier(h, 1);
    return r;
}

sql_retour a_ext(void* h, uint16_t sens, int32_t rang, uint32_t* nb, uint16_t* statuts)
{
    sql_ulen n = 0;
    sql_retour r;
    if (sens == SQL_FETCH_NEXT && servir(h, &n, statuts, &r)) {
        if (nb) *nb = uint32_t(n);
        return r;
    }
    r = sql_extended_fetch(S(h), sens, rang, &n, statuts);
    if (nb) *nb = n > UINT32_MAX ? UINT32_MAX : uint32_t(n);
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) recopier(h, n);
    return r;
}

sql_retour a_scroll(void* h, uint16_t concurrence, int32_t keyset, uint16_t rowset)
{
    sql_retour r = sql_set_scroll_options(S(h), concurrence, keyset, rowset);
    if (r >= 0) rowset_noter(h, rowset);
    return r;
}

sql_retour a_option(void* h, uint16_t option, uint32_t valeur)
{
    sql_retour r = sql_set_stmt_option(S(h), option, valeur);
    if (r >= 0 && option == SQL_ROWSET_SIZE) rowset_noter(h, valeur);
    return r;
}

sql_retour a_fonctions(void* hdbc, uint16_t f, uint16_t* existe)
{
    return sql_get_functions(static_cast<sql_connexion*>(hdbc), f, existe);
}

sql_retour a_erreur(contexte_module* ctx, void* henv, void* hdbc, void* hstmt, sql_retour code)
{
    return sql_raise_error(ctx, static_cast<sql_env*>(henv), static_cast<sql_connexion*>(hdbc), S(hstmt), code);
}

const sql_appels APPELS{a_alloc, a_free, a_exec, a_bind, a_fetch, a_ext, a_scroll, a_option, a_fonctions, a_erreur};

}  // namespace

void sql_rev_appels_installer()
{
    rev_sql_appels_poser(&APPELS);
}

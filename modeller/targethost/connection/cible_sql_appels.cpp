/*
** modeller/targethost/connection/cible_sql_appels.cpp  --  the SQL call layer as the live catalogue reader sees it
**
** The repository's reader of live catalogue queries speaks ODBC 2 with
** 32-bit lengths; the call layer speaks the 64-bit driver manager's.  Row
** indicators are the one place where the two cannot simply be cast: the
** driver writes them at fetch time, 8 bytes a row.  So each bound column
** gets indicators of the layer's width here, and every fetch copies them
** into the reader's, row by row, before the reader looks.
**
** Interface (cible_connexion.h):  cible_sql_appels_installer
** Calls:  sql_* statement functions, rev_sql_appels_poser
*/
#include "modeller/targethost/cible_connexion.h"

#include "repository/api/rev_source_sql.h"

#include <map>
#include <vector>

namespace {

struct colonne_liee {
    int32_t* dest;
    std::vector<sql_len> source;
};
struct etat_stmt {
    uint32_t rowset = 1;
    std::map<uint16_t, colonne_liee> colonnes;
};

std::map<void*, etat_stmt>& etats()
{
    static std::map<void*, etat_stmt> m;
    return m;
}

sql_stmt* S(void* h) { return static_cast<sql_stmt*>(h); }

sql_retour a_alloc(void* hdbc, void** hstmt)
{
    sql_stmt* s = nullptr;
    sql_retour r = sql_alloc_stmt(static_cast<sql_connexion*>(hdbc), &s);
    *hstmt = s;
    if (s) etats()[s] = etat_stmt{};
    return r;
}

sql_retour a_free(void* hstmt, uint16_t option)
{
    if (option == SQL_DROP) etats().erase(hstmt);
    else if (option == SQL_UNBIND) etats()[hstmt].colonnes.clear();
    return sql_free_stmt(S(hstmt), option);
}

sql_retour a_exec(void* hstmt, const char* texte, int32_t l) { return sql_exec_direct(S(hstmt), texte, l); }

sql_retour a_bind(void* hstmt, uint16_t col, int16_t type, void* tampon, int32_t taille, int32_t* ind)
{
    etat_stmt& e = etats()[hstmt];
    if (!ind) {
        e.colonnes.erase(col);
        return sql_bind_col(S(hstmt), col, type, tampon, taille, nullptr);
    }
    colonne_liee& c = e.colonnes[col];
    c.dest = ind;
    c.source.assign(e.rowset, 0);
    return sql_bind_col(S(hstmt), col, type, tampon, taille, c.source.data());
}

void recopier(void* hstmt, uint32_t n)
{
    auto it = etats().find(hstmt);
    if (it == etats().end()) return;
    for (auto& [col, c] : it->second.colonnes)
        for (uint32_t i = 0; i < n && i < c.source.size(); i++) c.dest[i] = int32_t(c.source[i]);
}

sql_retour a_fetch(void* hstmt)
{
    sql_retour r = sql_fetch(S(hstmt));
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) recopier(hstmt, 1);
    return r;
}

sql_retour a_extended(void* hstmt, uint16_t sens, int32_t rang, uint32_t* nb, uint16_t* statuts)
{
    sql_ulen n = 0;
    sql_retour r = sql_extended_fetch(S(hstmt), sens, rang, &n, statuts);
    if (nb) *nb = uint32_t(n);
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) recopier(hstmt, uint32_t(n));
    return r;
}

sql_retour a_scroll(void* hstmt, uint16_t concurrence, int32_t keyset, uint16_t rowset)
{
    sql_retour r = sql_set_scroll_options(S(hstmt), concurrence, keyset, rowset);
    if (r >= 0) etats()[hstmt].rowset = rowset ? rowset : 1;
    return r;
}

sql_retour a_option(void* hstmt, uint16_t option, uint32_t valeur)
{
    sql_retour r = sql_set_stmt_option(S(hstmt), option, valeur);
    if (r >= 0 && option == SQL_ROWSET_SIZE) etats()[hstmt].rowset = valeur ? valeur : 1;
    return r;
}

sql_retour a_functions(void* hdbc, uint16_t f, uint16_t* existe)
{
    return sql_get_functions(static_cast<sql_connexion*>(hdbc), f, existe);
}

sql_retour a_erreur(contexte_module* ctx, void* henv, void* hdbc, void* hstmt, sql_retour code)
{
    return sql_raise_error(ctx, static_cast<sql_env*>(henv), static_cast<sql_connexion*>(hdbc), S(hstmt), code);
}

const sql_appels APPELS = {a_alloc, a_free, a_exec, a_bind, a_fetch, a_extended, a_scroll, a_option, a_functions,
                           a_erreur};

}  // namespace

void cible_sql_appels_installer()
{
    if (rev_sql_appels() != &APPELS) rev_sql_appels_poser(&APPELS);
}

/*
** The pass-through binds the driver manager by name and writes its
** prototypes itself; here they are held against the manager's own headers,
** parameter by parameter (widths, signedness, pointers), so that a length
** or an indicator of the wrong width cannot slip in.  The layer's ODBC
** constants are held against the headers' too.
*/
#include "repository/sql/sql_odbc_int.h"

#include <type_traits>

/* The layer's values, taken before the manager's headers turn the names into macros. */
namespace mien {
// Holds the layer's hand-written ODBC declarations against the driver manager's headers, mostly at
// compile time. The order of inclusion carries the constants check: this array takes the layer's
// values, then sqlext.h is included and the same names, listed again in leurs, give the manager's.
// The prototypes are compared by templates that take two function pointer types apart, parameter
// by parameter. Only the comparison of the constants' values waits for the test at the end.
constexpr long valeurs[] = {
    SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA_FOUND, SQL_ERROR, SQL_INVALID_HANDLE, SQL_NTS, SQL_NULL_DATA,
    SQL_FETCH_NEXT, SQL_FETCH_FIRST, SQL_CLOSE, SQL_DROP, SQL_UNBIND, SQL_RESET_PARAMS, SQL_COMMIT, SQL_ROLLBACK,
    SQL_DRIVER_NOPROMPT, SQL_DRIVER_COMPLETE, SQL_DRIVER_PROMPT, SQL_DRIVER_COMPLETE_REQUIRED, SQL_PARAM_INPUT,
    SQL_ROWSET_SIZE, SQL_AUTOCOMMIT, SQL_TXN_ISOLATION, SQL_ROW_SUCCESS, SQL_ROW_NOROW, SQL_ROW_ERROR,
    SQL_CONCUR_READ_ONLY, SQL_INDEX_UNIQUE, SQL_INDEX_ALL, SQL_QUICK, SQL_ENSURE, SQL_API_SQLEXTENDEDFETCH,
    SQL_DBMS_NAME, SQL_DATA_SOURCE_NAME, SQL_USER_NAME, SQL_C_CHAR, SQL_C_LONG, SQL_C_SHORT, SQL_C_DOUBLE,
    SQL_C_DEFAULT, SQL_C_SLONG, SQL_CHAR, SQL_NUMERIC, SQL_DECIMAL, SQL_INTEGER, SQL_SMALLINT, SQL_FLOAT, SQL_REAL,
    SQL_DOUBLE, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_ALL_TYPES, SQL_SCROLL_FORWARD_ONLY, long(SQL_AUTOCOMMIT_OFF),
};
} // namespace mien

#include <sqlext.h>

#include <gtest/gtest.h>

namespace {

// Must keep the same names in the same order as mien::valeurs, since the test pairs them by
// position. A new constant goes at the same place in both.
constexpr long leurs[] = {
    SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA_FOUND, SQL_ERROR, SQL_INVALID_HANDLE, SQL_NTS, SQL_NULL_DATA,
    SQL_FETCH_NEXT, SQL_FETCH_FIRST, SQL_CLOSE, SQL_DROP, SQL_UNBIND, SQL_RESET_PARAMS, SQL_COMMIT, SQL_ROLLBACK,
    SQL_DRIVER_NOPROMPT, SQL_DRIVER_COMPLETE, SQL_DRIVER_PROMPT, SQL_DRIVER_COMPLETE_REQUIRED, SQL_PARAM_INPUT,
    SQL_ROWSET_SIZE, SQL_AUTOCOMMIT, SQL_TXN_ISOLATION, SQL_ROW_SUCCESS, SQL_ROW_NOROW, SQL_ROW_ERROR,
    SQL_CONCUR_READ_ONLY, SQL_INDEX_UNIQUE, SQL_INDEX_ALL, SQL_QUICK, SQL_ENSURE, SQL_API_SQLEXTENDEDFETCH,
    SQL_DBMS_NAME, SQL_DATA_SOURCE_NAME, SQL_USER_NAME, SQL_C_CHAR, SQL_C_LONG, SQL_C_SHORT, SQL_C_DOUBLE,
    SQL_C_DEFAULT, SQL_C_SLONG, SQL_CHAR, SQL_NUMERIC, SQL_DECIMAL, SQL_INTEGER, SQL_SMALLINT, SQL_FLOAT, SQL_REAL,
    SQL_DOUBLE, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_ALL_TYPES, SQL_SCROLL_FORWARD_ONLY, long(SQL_AUTOCOMMIT_OFF),
};
// Catches a constant added to one list only, and keeps the test's index inside both arrays.
static_assert(sizeof mien::valeurs == sizeof leurs);

// Size of what a pointer type points to, with 0 standing for void, which has no size. The pointer
// is removed before the const: const char* gives char, hence 1.
template <class A>
constexpr size_t taille_pointee()
{
    using P = std::remove_cv_t<std::remove_pointer_t<A>>;
    if constexpr (std::is_void_v<P>) return 0;
    else return sizeof(P);
}

/* Two parameter types that the ABI passes alike. */
template <class A, class B>
constexpr bool pareils()
{
    // Rejects a pointer facing an integer even where both take 8 bytes.
    if constexpr (std::is_pointer_v<A> != std::is_pointer_v<B>) {
        return false;
    } else if constexpr (std::is_pointer_v<A>) {
        /* void* on either side (a handle, a buffer) goes with any pointer. */
        return taille_pointee<A>() == 0 || taille_pointee<B>() == 0 || taille_pointee<A>() == taille_pointee<B>();
    } else {
        // Signedness counts for values but not behind pointers: int16_t against uint16_t fails,
        // while char* against unsigned char* passes, both targets being one byte.
        return sizeof(A) == sizeof(B) && std::is_signed_v<A> == std::is_signed_v<B>;
    }
}

// The fallback, for anything that is not a pair of plain function pointers.
template <class F, class G>
struct meme_forme : std::false_type {};
// Splits both signatures; the return types follow the same rule as the parameters.
template <class R1, class... A, class R2, class... B>
struct meme_forme<R1 (*)(A...), R2 (*)(B...)> {
    static constexpr bool value = sizeof...(A) == sizeof...(B) && pareils<R1, R2>() && (pareils<A, B>() && ...);
};

// The name serves three times: as member of sql_odbc_entrees, as the manager's global function and
// as the error message. decltype does not evaluate its operand, so these checks need no linking
// with the driver manager.
#define VERIFIER(nom) static_assert(meme_forme<decltype(sql_odbc_entrees::nom), decltype(&::nom)>::value, #nom)
// Nothing here detects a member of sql_odbc_entrees that has no line in this list, so a new entry
// needs its own.
VERIFIER(SQLAllocConnect);
VERIFIER(SQLAllocEnv);
VERIFIER(SQLAllocStmt);
VERIFIER(SQLBindCol);
VERIFIER(SQLCancel);
VERIFIER(SQLColAttributes);
VERIFIER(SQLConnect);
VERIFIER(SQLDescribeCol);
VERIFIER(SQLDisconnect);
VERIFIER(SQLError);
VERIFIER(SQLExecDirect);
VERIFIER(SQLExecute);
VERIFIER(SQLFetch);
VERIFIER(SQLFreeConnect);
VERIFIER(SQLFreeEnv);
VERIFIER(SQLFreeStmt);
VERIFIER(SQLGetCursorName);
VERIFIER(SQLNumResultCols);
VERIFIER(SQLPrepare);
VERIFIER(SQLRowCount);
VERIFIER(SQLSetCursorName);
VERIFIER(SQLSetParam);
VERIFIER(SQLTransact);
VERIFIER(SQLColumns);
VERIFIER(SQLDriverConnect);
VERIFIER(SQLGetConnectOption);
VERIFIER(SQLGetData);
VERIFIER(SQLGetFunctions);
VERIFIER(SQLGetInfo);
VERIFIER(SQLGetStmtOption);
VERIFIER(SQLGetTypeInfo);
VERIFIER(SQLParamData);
VERIFIER(SQLPutData);
VERIFIER(SQLSetConnectOption);
VERIFIER(SQLSetStmtOption);
VERIFIER(SQLSpecialColumns);
VERIFIER(SQLStatistics);
VERIFIER(SQLTables);
VERIFIER(SQLBrowseConnect);
VERIFIER(SQLColumnPrivileges);
VERIFIER(SQLDataSources);
VERIFIER(SQLDescribeParam);
VERIFIER(SQLExtendedFetch);
VERIFIER(SQLForeignKeys);
VERIFIER(SQLMoreResults);
VERIFIER(SQLNativeSql);
VERIFIER(SQLNumParams);
VERIFIER(SQLParamOptions);
VERIFIER(SQLPrimaryKeys);
VERIFIER(SQLProcedureColumns);
VERIFIER(SQLProcedures);
VERIFIER(SQLSetPos);
VERIFIER(SQLSetScrollOptions);
VERIFIER(SQLTablePrivileges);
// Mixes 2-byte codes with an SQLULEN size, an SQLLEN buffer length and an SQLLEN indicator
// pointer; a 4-byte length in any of these three would fail against 8-byte ones.
VERIFIER(SQLBindParameter);

static_assert(sizeof(SQLLEN) == sizeof(sql_len) && sizeof(SQLULEN) == sizeof(sql_ulen), "8-byte lengths");

TEST(PrototypesOdbc, TheLayersConstantsAreTheDriverManagers)
{
    // The position counts from 0, so "#3" is SQL_ERROR. EXPECT lets the loop go on and report
    // every difference in one run.
    for (size_t i = 0; i < sizeof leurs / sizeof *leurs; ++i) EXPECT_EQ(mien::valeurs[i], leurs[i]) << "#" << i;
}

} // namespace

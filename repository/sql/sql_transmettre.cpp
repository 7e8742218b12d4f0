/*
** repository/sql/sql_transmettre.cpp  --  the calls the layer checks and hands to the handle's driver
**
** Each export empties its handle's queue, makes the checks a driver should
** not have to repeat (numbers in range, buffers present, lengths), and
** calls the slot of the handle's driver table with its own arguments.  This
** is the path of every fetched row: one test of the queue and one indirect
** call, nothing allocated.
**
** Interface (dc.h):  sql_bind_col ... sql_table_privileges (the forwarding family),
**                    sql_info_entier16, sql_info_entier32, sql_info_chaine, sql_motif
*/
#include "repository/sql/dc_int.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The result of sql_erreur_poster becomes the export's own result, so a check refuses with one
// return and the driver slot is not reached.
inline sql_retour poster(sql_stmt* s, const char* etat) { return sql_erreur_poster(&s->erreurs, etat, 0, nullptr, 0); }
// Overload for connections. The handle's type picks the queue, so the error waits on the same
// handle the caller passed in.
inline sql_retour poster(sql_connexion* c, const char* etat) { return sql_erreur_poster(&c->erreurs, etat, 0, nullptr, 0); }

/* SQL_NTS becomes the measured length; another negative length is refused. */
template <class L>
bool mesurer(L& longueur, const char* texte)
{
    // SQL_NTS is cast to L so that the comparison is made in the width of the caller's length, 16
    // or 32 bits. The length is taken by reference: callers hand the same variable to the driver
    // afterwards, already measured.
    if (longueur == L(SQL_NTS)) {
        // A null text given with SQL_NTS counts as empty and yields length 0.
        size_t n = texte ? std::strlen(texte) : 0;
        // Without this test the cast below could wrap. For a 16-bit length, 32,767 characters pass
        // and 32,768 are refused rather than becoming -32,768.
        if (n > size_t(std::numeric_limits<L>::max())) return false;
        longueur = L(n);
        return true;
    }
    return longueur >= 0;
}

} // namespace

/* ---- statements ----------------------------------------------------------------- */

sql_retour sql_bind_col(sql_stmt* hstmt, uint16_t colonne, int16_t type_c, void* tampon, sql_len taille,
                        sql_len* indicateur)
{
    // Emptying comes before the checks, so whatever they post is left alone in the queue. The
    // caller must have read the previous call's errors by now.
    sql_erreurs_vider(&hstmt->erreurs);
    // The first failing check decides the state: column 0 with a null buffer reports S1002, not
    // S1009. Columns 1 to 255 pass.
    if (colonne == 0 || colonne > 255) return poster(hstmt, "S1002");
    // ODBC lets a null buffer unbind a column, but this entry refuses it. Bindings are dropped
    // through sql_free_stmt with SQL_UNBIND.
    if (!tampon) return poster(hstmt, "S1009");
    if (taille < 0) return poster(hstmt, "S1090");
    // The driver writes through tampon and indicateur at each later fetch, so both must outlive
    // the binding. The indicators are sql_len wide, which is why a_bind supplies an array of its
    // own instead of the engine's 4-byte ones.
    return hstmt->table->bind_col(hstmt, colonne, type_c, tampon, taille, indicateur);
}

sql_retour sql_bind_parameter(sql_stmt* hstmt, uint16_t parametre, int16_t sens, int16_t type_c, int16_t type_sql,
                              sql_ulen precision, int16_t echelle, void* valeur, sql_len taille,
                              sql_len* indicateur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // Parameters are numbered from 1. No upper bound is set here, unlike the columns of
    // sql_bind_col.
    if (parametre == 0) return poster(hstmt, "S1093");
    return hstmt->table->bind_parameter(hstmt, parametre, sens, type_c, type_sql, precision, echelle, valeur, taille,
                                        indicateur);
}

// Shorter form of sql_bind_parameter, with neither a direction nor a buffer size. In both, the
// value and indicator are read when the statement is executed, not now, so they must stay valid
// until then.
sql_retour sql_set_param(sql_stmt* hstmt, uint16_t parametre, int16_t type_c, int16_t type_sql, sql_ulen precision,
                         int16_t echelle, void* valeur, sql_len* indicateur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    if (parametre == 0) return poster(hstmt, "S1093");
    return hstmt->table->set_param(hstmt, parametre, type_c, type_sql, precision, echelle, valeur, indicateur);
}

sql_retour sql_cancel(sql_stmt* hstmt)
{
    // This also discards errors left by the call being cancelled, so read them first if they
    // matter.
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->cancel(hstmt);
}

sql_retour sql_col_attributes(sql_stmt* hstmt, uint16_t colonne, uint16_t attribut, void* tampon, int16_t max,
                              int16_t* longueur, sql_len* valeur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->col_attributes(hstmt, colonne, attribut, tampon, max, longueur, valeur);
}

sql_retour sql_describe_col(sql_stmt* hstmt, uint16_t colonne, char* nom, int16_t nom_max, int16_t* nom_len,
                            int16_t* type_sql, sql_ulen* precision, int16_t* echelle, int16_t* nullable)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->describe_col(hstmt, colonne, nom, nom_max, nom_len, type_sql, precision, echelle, nullable);
}

sql_retour sql_exec_direct(sql_stmt* hstmt, const char* texte, int32_t longueur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // The driver receives a real length and not SQL_NTS: "SELECT 1" passed with SQL_NTS arrives as
    // 8. A null text with SQL_NTS arrives as length 0.
    if (!mesurer(longueur, texte)) return poster(hstmt, "S1090");
    return hstmt->table->exec_direct(hstmt, texte, longueur);
}

sql_retour sql_prepare(sql_stmt* hstmt, const char* texte, int32_t longueur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // The connection is tested before the length, so a statement whose connection is down reports
    // 08003 even when its length is also bad.
    if (!hstmt->connexion->connecte) return poster(hstmt, "08003");
    if (!mesurer(longueur, texte)) return poster(hstmt, "S1090");
    return hstmt->table->prepare(hstmt, texte, longueur);
}

sql_retour sql_execute(sql_stmt* hstmt)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->execute(hstmt);
}

sql_retour sql_fetch(sql_stmt* hstmt)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->fetch(hstmt);
}

sql_retour sql_get_cursor_name(sql_stmt* hstmt, char* nom, int16_t max, int16_t* longueur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // Only a negative size is refused. Zero goes on to the driver, which decides what to report
    // when there is no room for the name.
    if (max < 0) return poster(hstmt, "S1090");
    return hstmt->table->get_cursor_name(hstmt, nom, max, longueur);
}

sql_retour sql_num_result_cols(sql_stmt* hstmt, int16_t* nb)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->num_result_cols(hstmt, nb);
}

sql_retour sql_row_count(sql_stmt* hstmt, sql_len* nb)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->row_count(hstmt, nb);
}

sql_retour sql_set_cursor_name(sql_stmt* hstmt, const char* nom, int16_t longueur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // The length is 16 bits here, so a name longer than 32,767 characters is refused with S1090
    // instead of being cut.
    if (!mesurer(longueur, nom)) return poster(hstmt, "S1090");
    return hstmt->table->set_cursor_name(hstmt, nom, longueur);
}

sql_retour sql_get_data(sql_stmt* hstmt, uint16_t colonne, int16_t type_c, void* tampon, sql_len taille,
                        sql_len* indicateur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // The column number and size go on unchecked, so the limits sql_bind_col sets do not apply to
    // data read this way.
    return hstmt->table->get_data(hstmt, colonne, type_c, tampon, taille, indicateur);
}

sql_retour sql_get_stmt_option(sql_stmt* hstmt, uint16_t option, void* valeur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->get_stmt_option(hstmt, option, valeur);
}

sql_retour sql_get_type_info(sql_stmt* hstmt, int16_t type_sql)
{
    sql_erreurs_vider(&hstmt->erreurs);
    if (!hstmt->connexion->connecte) return poster(hstmt, "08003");
    return hstmt->table->get_type_info(hstmt, type_sql);
}

sql_retour sql_param_data(sql_stmt* hstmt, void** valeur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // In ODBC this call alternates with sql_put_data: it returns SQL_NEED_DATA and identifies the
    // parameter wanted, the caller sends the data in one or more pieces, then calls again until
    // none is left.
    return hstmt->table->param_data(hstmt, valeur);
}

sql_retour sql_put_data(sql_stmt* hstmt, void* valeur, sql_len longueur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // The length is deliberately not passed through mesurer: ODBC gives negative values such as
    // SQL_NULL_DATA a meaning here, and they must reach the driver unchanged.
    return hstmt->table->put_data(hstmt, valeur, longueur);
}

sql_retour sql_set_stmt_option(sql_stmt* hstmt, uint16_t option, sql_ulen valeur)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->set_stmt_option(hstmt, option, valeur);
}

sql_retour sql_describe_param(sql_stmt* hstmt, uint16_t parametre, int16_t* type_sql, sql_ulen* precision,
                              int16_t* echelle, int16_t* nullable)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->describe_param(hstmt, parametre, type_sql, precision, echelle, nullable);
}

sql_retour sql_extended_fetch(sql_stmt* hstmt, uint16_t sens, sql_len rang, sql_ulen* nb_lignes, uint16_t* statuts)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // The row count is written as a sql_ulen. A caller with a 32-bit counter must take it in a
    // local variable and narrow it afterwards, as a_ext does.
    return hstmt->table->extended_fetch(hstmt, sens, rang, nb_lignes, statuts);
}

sql_retour sql_more_results(sql_stmt* hstmt)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->more_results(hstmt);
}

sql_retour sql_num_params(sql_stmt* hstmt, int16_t* nb)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->num_params(hstmt, nb);
}

sql_retour sql_param_options(sql_stmt* hstmt, sql_ulen nb_lignes, sql_ulen* ligne)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // A count of parameter rows starts at 1, so zero is refused before the driver sees it. The
    // driver may update ligne during execution, so the pointer must remain valid until then.
    if (nb_lignes == 0) return poster(hstmt, "S1107");
    return hstmt->table->param_options(hstmt, nb_lignes, ligne);
}

sql_retour sql_set_pos(sql_stmt* hstmt, sql_ulen ligne, uint16_t operation, uint16_t verrou)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // Row 0 is not refused, because ODBC uses it to mean the whole rowset.
    return hstmt->table->set_pos(hstmt, ligne, operation, verrou);
}

sql_retour sql_set_scroll_options(sql_stmt* hstmt, uint16_t concurrence, sql_len keyset, uint16_t rowset)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // The keyset size is signed and a negative one passes: ODBC 2 encodes cursor kinds, such as
    // dynamic, as negative values.
    return hstmt->table->set_scroll_options(hstmt, concurrence, keyset, rowset);
}

/* ---- catalogue functions ----------------------------------------------------------- */

sql_retour sql_tables(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema, int16_t l2,
                      const char* table, int16_t l3, const char* types, int16_t l4)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // All four lengths go on as given, so the slot itself must accept SQL_NTS. A null name also
    // stays distinct from an empty one, a difference ODBC gives meaning to.
    return hstmt->table->tables(hstmt, catalogue, l1, schema, l2, table, l3, types, l4);
}

sql_retour sql_columns(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema, int16_t l2,
                       const char* table, int16_t l3, const char* colonne, int16_t l4)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // Only the table's length is measured. With SQL_NTS throughout and table "EMP", the slot gets
    // l3 = 3 but still SQL_NTS in l1, l2 and l4, and must handle both forms.
    if (!mesurer(l3, table)) return poster(hstmt, "S1090");
    return hstmt->table->columns(hstmt, catalogue, l1, schema, l2, table, l3, colonne, l4);
}

sql_retour sql_statistics(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema, int16_t l2,
                          const char* table, int16_t l3, uint16_t unique, uint16_t precision)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->statistics(hstmt, catalogue, l1, schema, l2, table, l3, unique, precision);
}

sql_retour sql_primary_keys(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema, int16_t l2,
                            const char* table, int16_t l3)
{
    sql_erreurs_vider(&hstmt->erreurs);
    if (!mesurer(l3, table)) return poster(hstmt, "S1090");
    return hstmt->table->primary_keys(hstmt, catalogue, l1, schema, l2, table, l3);
}

sql_retour sql_foreign_keys(sql_stmt* hstmt, const char* pk_catalogue, int16_t l1, const char* pk_schema,
                            int16_t l2, const char* pk_table, int16_t l3, const char* fk_catalogue, int16_t l4,
                            const char* fk_schema, int16_t l5, const char* fk_table, int16_t l6)
{
    sql_erreurs_vider(&hstmt->erreurs);
    // Here the measured length is that of the foreign key table. The primary key table's l3 goes
    // on as given, SQL_NTS included.
    if (!mesurer(l6, fk_table)) return poster(hstmt, "S1090");
    return hstmt->table->foreign_keys(hstmt, pk_catalogue, l1, pk_schema, l2, pk_table, l3, fk_catalogue, l4,
                                      fk_schema, l5, fk_table, l6);
}

sql_retour sql_special_columns(sql_stmt* hstmt, uint16_t genre, const char* catalogue, int16_t l1,
                               const char* schema, int16_t l2, const char* table, int16_t l3, uint16_t portee,
                               uint16_t nullable)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->special_columns(hstmt, genre, catalogue, l1, schema, l2, table, l3, portee, nullable);
}

sql_retour sql_column_privileges(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema,
                                 int16_t l2, const char* table, int16_t l3, const char* colonne, int16_t l4)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->column_privileges(hstmt, catalogue, l1, schema, l2, table, l3, colonne, l4);
}

sql_retour sql_table_privileges(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema,
                                int16_t l2, const char* table, int16_t l3)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->table_privileges(hstmt, catalogue, l1, schema, l2, table, l3);
}

sql_retour sql_procedures(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema, int16_t l2,
                          const char* procedure, int16_t l3)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->procedures(hstmt, catalogue, l1, schema, l2, procedure, l3);
}

sql_retour sql_procedure_columns(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema,
                                 int16_t l2, const char* procedure, int16_t l3, const char* colonne, int16_t l4)
{
    sql_erreurs_vider(&hstmt->erreurs);
    return hstmt->table->procedure_columns(hstmt, catalogue, l1, schema, l2, procedure, l3, colonne, l4);
}

/* ---- connections ---------------------------------------------------------------- */

sql_retour sql_get_connect_option(sql_connexion* hdbc, uint16_t option, void* valeur)
{
    sql_erreurs_vider(&hdbc->erreurs);
    // A connection may have no driver table yet, and the call below would go through a null
    // pointer. Testing the table rather than connecte lets options be read before login is
    // complete.
    if (!hdbc->table) return poster(hdbc, "08003");
    return hdbc->table->get_connect_option(hdbc, option, valeur);
}

sql_retour sql_set_connect_option(sql_connexion* hdbc, uint16_t option, sql_ulen valeur)
{
    sql_erreurs_vider(&hdbc->erreurs);
    if (!hdbc->table) return poster(hdbc, "08003");
    return hdbc->table->set_connect_option(hdbc, option, valeur);
}

sql_retour sql_get_functions(sql_connexion* hdbc, uint16_t fonction, uint16_t* existe)
{
    sql_erreurs_vider(&hdbc->erreurs);
    // The number is checked before the connection's state: 73 on a closed connection reports
    // S1095, while 72 reports S1010.
    if (fonction > 72) return poster(hdbc, "S1095");
    // This relies on connecte being set only while the table is set, since the table is used next
    // without a test of its own.
    if (!hdbc->connecte) return poster(hdbc, "S1010");
    return hdbc->table->get_functions(hdbc, fonction, existe);
}

sql_retour sql_get_info(sql_connexion* hdbc, uint16_t type, void* tampon, int16_t max, int16_t* longueur)
{
    sql_erreurs_vider(&hdbc->erreurs);
    if (!hdbc->table) return poster(hdbc, "08003");
    return hdbc->table->get_info(hdbc, type, tampon, max, longueur);
}

sql_retour sql_browse_connect(sql_connexion* hdbc, const char* in, int16_t len_in, char* out, int16_t max_out,
                              int16_t* len_out)
{
    sql_erreurs_vider(&hdbc->erreurs);
    // Browsing takes place before the connection is established, over several rounds in ODBC, so a
    // table is required here but not connecte.
    if (!hdbc->table) return poster(hdbc, "08003");
    return hdbc->table->browse_connect(hdbc, in, len_in, out, max_out, len_out);
}

sql_retour sql_native_sql(sql_connexion* hdbc, const char* in, int32_t len_in, char* out, int32_t max_out,
                          int32_t* len_out)
{
    sql_erreurs_vider(&hdbc->erreurs);
    if (!hdbc->table) return poster(hdbc, "08003");
    return hdbc->table->native_sql(hdbc, in, len_in, out, max_out, len_out);
}

/* ---- answers of SQLGetInfo ------------------------------------------------------- */

sql_retour sql_info_entier16(sql_connexion* hdbc, uint16_t, void* tampon, int16_t max, int16_t* longueur,
                             uint16_t valeur)
{
    // The queue is not emptied, unlike in the exports above, so errors already posted stay. On
    // refusal neither tampon nor longueur is touched.
    if (max < 2) return poster(hdbc, "22003");
    // Copying bytes makes no demand on the alignment of the caller's untyped buffer.
    std::memcpy(tampon, &valeur, 2);
    if (longueur) *longueur = 2;
    return SQL_SUCCESS;
}

sql_retour sql_info_entier32(sql_connexion* hdbc, uint16_t, void* tampon, int16_t max, int16_t* longueur,
                             uint32_t valeur)
{
    // Same contract as sql_info_entier16 with four bytes: a buffer of 2 that suits the 16-bit form
    // is refused here.
    if (max < 4) return poster(hdbc, "22003");
    std::memcpy(tampon, &valeur, 4);
    if (longueur) *longueur = 4;
    return SQL_SUCCESS;
}

sql_retour sql_info_chaine(sql_connexion*, uint16_t, void* tampon, int16_t max, int16_t* longueur, const char* texte)
{
    size_t n = texte ? std::strlen(texte) : 0;
    // The length reported is that of the full text, not of the part copied, so a caller can see
    // how much room it needs. It is capped: 40,000 gives 32,767 instead of wrapping to a negative
    // number.
    if (longueur) *longueur = int16_t(std::min<size_t>(n, 0x7FFF));
    // With no room nothing is written, not even the NUL, so tampon is not used. Leaving here also
    // keeps max - 1 below from turning negative and converting to a huge size.
    if (max <= 0) return n ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    // One byte is kept for the NUL. For "abcdef" and max 4, pris is 3: the buffer gets "abc" and a
    // NUL, longueur says 6 and the result is SQL_SUCCESS_WITH_INFO. With max 7 the whole text
    // fits.
    size_t pris = std::min(n, size_t(max - 1));
    auto* sortie = static_cast<char*>(tampon);
    if (pris) std::memcpy(sortie, texte, pris);
    sortie[pris] = 0;
    return pris < n ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// Makes a name usable where the catalogue calls expect a search pattern, so that its own "_" and
// "%" match only themselves. It goes through sql_get_info, which empties the connection's queue;
// callers must read pending errors first.
std::string sql_motif(sql_connexion* hdbc, const std::string& nom)
{
    constexpr uint16_t INFO_ECHAPPEMENT = 14;
    // Zero-filled so that an answer left unwritten reads as an empty string, which the test below
    // takes as no escape character.
    char echappement[8] = {};
    int16_t l = 0;
    // The null test must come first, as sql_get_info uses the handle at once. Without a
    // connection, an answer or an escape character, the name is returned unchanged and its
    // wildcards stay active.
    if (!hdbc || sql_get_info(hdbc, INFO_ECHAPPEMENT, echappement, int16_t(sizeof echappement), &l) < 0 || !echappement[0])
        return nom;
    std::string r;
    for (char x : nom) {
        // The escape character is itself escaped, or it would alter the character after it. With
        // "\" as the escape, TAB_1% becomes TAB\_1\% and A\B becomes A\\B. Only the first byte of
        // the driver's answer is used.
        if (x == '_' || x == '%' || x == echappement[0]) r += echappement[0];
        r += x;
    }
    return r;
}

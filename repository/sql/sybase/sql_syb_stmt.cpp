/*
** repository/sql/sybase/sql_syb_stmt.cpp  --  the Sybase System 10 driver's statements
**
** Each statement has its own client-library command.  Its text is rewritten
** once, at prepare: "?" becomes "@pN" when the server takes parameters with
** language requests, escape clauses become the server's text.  One parameter
** row goes as named parameters; arrays of rows, and servers without
** parameters, get the values written into the text as literals, all rows in
** one batch.  A changing statement opens the connection's transaction
** first.  A select's rows come by rowsets straight into the caller's arrays;
** only character, binary and date columns are touched afterwards.  Binary
** values that end in 0x00 or 0x01 carry one marker byte 0x01 on the server
** (it would drop trailing zeros), taken off again at the fetch.  Long values
** of an INSERT go after it, with the send-data command.
**
** Character data crosses as the caller's bytes: the client library converts
** between the client's and the server's character sets.
**
** Interface (sql_syb_int.h):  the statement slots sql_syb_* of the driver table
*/
#include "repository/sql/sybase/sql_syb_int.h"

#include "repository/sql/sql_lex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

contexte_module* ctx_de(sql_stmt* s) { return s->connexion->env->ctx; }
sql_retour poster(sql_stmt* s, const char* etat) { return sql_poster(&s->erreurs, etat); }
// The result code summed up over the statement's recorded errors. A negative value means an error
// is already there, so callers return it and do not post a general one on top.
sql_retour resume(sql_stmt* s) { return s->erreurs.resume; }

// Scalar functions whose names differ on the server: {fn now()} becomes getdate(). The entry count
// is passed as a literal 1 in echappement and must grow with this table.
const sql_natif_fonction fonctions_scalaires[] = {{"now", "getdate()"}};

// Token codes compared with what sql_lex_suivant returns for these keywords; they must stay equal
// to the lexer's own numbering.
enum : int {
    MOT_CURRENT = 269, MOT_DELETE = 273, MOT_FOR = 279, MOT_FROM = 281, MOT_INSERT = 286, MOT_OF = 293,
    MOT_SELECT = 305, MOT_UPDATE = 315, MOT_WHERE = 317,
};

const char* fin_token(const char* texte, size_t longueur)
{
    // The lexer holds one character of lookahead in car, with the cursor already past it, so the
    // token ends one before the cursor. After the "?" of "a?b" the cursor is at 3 and the end is
    // 2. At the end of the text there is no lookahead, and the cursor is only held to the text's
    // length.
    return sql_lex.car == -1 ? std::min(sql_lex.curseur, texte + longueur) : sql_lex.curseur - 1;
}

/* A name the lexer split at its underscores, put back together. */
void nom_lire(const char* texte, size_t longueur, std::string* nom)
{
    *nom = sql_lex.token;
    // Joins pieces as long as a letter, digit or underscore follows directly. The pieces after the
    // first are copied from the source text, not from the token, so "my_table" keeps its spelling.
    // On return the lexer stands just after the name.
    for (;;) {
        const char* fin = fin_token(texte, longueur);
        // OR with 0x20 folds capitals to small letters for the range test. The end mark -1 stays
        // -1 and fails the tests, so the name ends there too.
        if (sql_lex.car != '_' && !(sql_lex.car >= '0' && sql_lex.car <= '9') &&
            !((sql_lex.car | 0x20) >= 'a' && (sql_lex.car | 0x20) <= 'z'))
            return;
        const char* debut = fin;
        if (sql_lex_suivant() == SQL_TOK_FIN) return;
        *nom += std::string(debut, size_t(fin_token(texte, longueur) - debut));
    }
}

int16_t c_normal(int16_t t)
{
    // Folds the explicitly signed types into the plain ones, so that the switches below need one
    // case for each.
    if (t == SQL_C_SLONG) return SQL_C_LONG;
    if (t == SQL_C_SSHORT) return SQL_C_SHORT;
    return t;
}

/* The C type of a SQL_C_DEFAULT binding. */
int16_t c_de(const sql_syb_param& p)
{
    // A type the caller gave wins; the SQL type decides only for SQL_C_DEFAULT.
    if (p.type_c != SQL_C_DEFAULT) return c_normal(p.type_c);
    if (p.type_sql >= -4 && p.type_sql <= -2) return SQL_C_BINARY;
    switch (p.type_sql) {
    case -1:
    case 1:
    case 2:
    case 3:
    case 12: return SQL_C_CHAR;
    default: return sql_natif_type_c(p.type_sql);
    }
}

/* An escape clause's replacement: dates and times stay quoted strings, which
** the connection's year-month-day format reads. */
const char* echappement(const std::string& nom, std::string* sortie)
{
    // Returns a SQLSTATE, or null when the clause is good. It also moves the lexer over the
    // clause's content, so that the caller finds "}" as the next token.
    const char* e = sql_natif_echappement(nom.c_str(), fonctions_scalaires, 1, sortie);
    // With a null output the clause is only checked, which is how the first pass of prepare calls
    // it; the second pass gives a string to fill.
    if (e || !sortie) return e;
    if (strcasecmp(nom.c_str(), "fn") != 0) {
        *sortie = "'";
        // The lexer's current token is now the clause's value, so this must run before the next
        // token is read.
        for (const char* p = sql_lex.token; *p; ++p) {
            // Quotes inside are doubled to keep the literal whole: it's becomes 'it''s'.
            if (*p == '\'') *sortie += '\'';
            *sortie += *p;
        }
        *sortie += "'";
    }
    return nullptr;
}

sql_len longueur_valeur(const sql_syb_param& p, int16_t type, uint32_t r, const uint8_t* v)
{
    // r selects only the length; v must already point at that row's value. Without a length array
    // the value counts as NUL-terminated.
    sql_len l = p.longueurs ? p.longueurs[r] : sql_len(SQL_NTS);
    if (l == SQL_NTS) {
        // The search for the NUL stops at max, so a full buffer without one is not read past its
        // end. For other types SQL_NTS means the whole buffer.
        if (type == SQL_C_CHAR) return v ? sql_len(strnlen(reinterpret_cast<const char*>(v), size_t(std::max<sql_len>(p.max, 0)))) : 0;
        return std::max<sql_len>(p.max, 0);
    }
    // Negative codes such as SQL_NULL_DATA give 0, so a caller that must tell null from empty
    // tests for null itself. Longer lengths are cut: 25 with a max of 10 gives 10.
    return l < 0 ? 0 : std::min(l, std::max<sql_len>(p.max, 0));
}

/* ---- parameters ------------------------------------------------------------------------- */

sql_retour parametres_nommes(sql_stmt* s)
{
    // Adds the first parameter row to the language command that execute has just opened with
    // ct_command; it must run before the exchange goes on to the results.
    sql_syb_stmt* d = syb_st(s);
    sql_syb_env* se = syb_env(s->connexion->env);
    /* Binary values get their marker byte in a copy: the caller's buffer has no room for it. */
    size_t place = 0;
    // Worst case for the copies: two binary parameters with max 8 need 18 bytes. Reserving it in
    // one go means the block does not move while the loop below hands out pointers into it.
    for (uint16_t i = 0; i < d->nb_params; ++i)
        if (d->params[i].type_c && c_de(d->params[i]) == SQL_C_BINARY) place += size_t(std::max<sql_len>(d->params[i].max, 0)) + 1;
    if (place && !sql_natif_scratch(ctx_de(s), &d->valeurs, &d->valeurs_bloc, &d->valeurs_taille, place))
        return poster(s, "S1001");
    place = 0;
    for (uint16_t i = 0; i < d->nb_params; ++i) {
        sql_syb_param& p = d->params[i];
        // An unbound parameter is left out, but the numbering does not close up: the third one is
        // still @p3.
        if (!p.type_c) continue;
        int16_t type = c_de(p);
        // Decided anew at each execution, since the same binding may hold a long value once and a
        // short one the next time.
        p.flags &= ~SYB_PARAM_APRES;
        CS_DATAFMT f{};
        // Must give the same names as the second pass of prepare, which counts its markers from 1.
        std::snprintf(f.name, sizeof f.name, "@p%d", i + 1);
        f.namelen = CS_NULLTERM;
        f.status = CS_INPUTVALUE;
        f.locale = se->locale;
        const auto* v = static_cast<const uint8_t*>(p.tampon);
        // Either a SQL_NULL_DATA length or a missing buffer makes the parameter null.
        bool nul = (p.longueurs && p.longueurs[0] == SQL_NULL_DATA) || !v;
        CS_VOID* donnee = const_cast<uint8_t*>(v);
        CS_INT longueur = CS_UNUSED;
        switch (type) {
        case SQL_C_CHAR:
        case SQL_C_BINARY: {
            f.datatype = type == SQL_C_CHAR ? CS_CHAR_TYPE : CS_BINARY_TYPE;
            sql_len l = nul ? 0 : longueur_valeur(p, type, 0, v);
            // A long-typed value of 256 bytes or more goes as null here and is written after the
            // INSERT by longs_ecrire; one of 255 bytes still goes directly.
            if (!nul && (p.flags & SYB_PARAM_LONG) && l >= 256) {
                p.flags |= SYB_PARAM_APRES;
                d->flags |= SYB_LONGS;
                nul = true;
            }
            // 12 00 is sent as 12 00 01, while 12 34 goes unchanged from the caller's buffer. A
            // value that already ends in 01 needs the marker as well, or the fetch would take off
            // its own last byte.
            if (!nul && type == SQL_C_BINARY && l >= 1 && (v[l - 1] == 0x00 || v[l - 1] == 0x01)) {
                std::memcpy(d->valeurs + place, v, size_t(l));
                d->valeurs[place + size_t(l)] = 0x01;
                donnee = d->valeurs + place;
                ++l;
                // Moves on by the length with its marker, so the next copy starts behind it.
                place += size_t(l);
            }
            longueur = CS_INT(std::min<sql_len>(l, 0x7fffffff));
            // The declared maximum is at least 1, even for an empty or null value.
            f.maxlength = std::max<CS_INT>(longueur, 1);
            break;
        }
        case SQL_C_LONG: f.datatype = CS_INT_TYPE; break;
        case SQL_C_SHORT: f.datatype = CS_SMALLINT_TYPE; break;
        case SQL_C_FLOAT: f.datatype = CS_REAL_TYPE; break;
        case SQL_C_DOUBLE: f.datatype = CS_FLOAT_TYPE; break;
        case SQL_C_TIMESTAMP: {
            f.datatype = CS_DATETIME_TYPE;
            if (!nul) {
                sql_timestamp t;
                // Copied out byte by byte because the caller's buffer need not be aligned. The
                // converted date is kept in the parameter, not in a local, as donnee still points
                // at it after this block.
                std::memcpy(&t, v, sizeof t);
                p.date = sql_syb_date_vers(t);
                donnee = &p.date;
            }
            break;
        }
        default: return poster(s, "S1C00");
        }
        // An indicator of -1 tells the client library that the value is null, whatever the pointer
        // and length say.
        CS_SMALLINT indicateur = nul ? -1 : 0;
        // When the failure has already left an error on the statement, no second one is posted:
        // the loop goes on and the final resume(s) returns it.
        if (syb_ct().ct_param(d->cmd, &f, nul ? nullptr : donnee, nul ? 0 : longueur, indicateur) != CS_SUCCEED &&
            resume(s) >= 0)
            return poster(s, "S1000");
    }
    return resume(s);
}

/* ---- columns ---------------------------------------------------------------------------------- */

/* Per column and rowset row: the copied length (4 bytes) and the indicator (2), in 8 bytes; dates 8 more. */
sql_retour lier_colonnes(sql_stmt* s, CS_COMMAND* cmd)
{
    // The scratch holds, for each bound column in turn, the dates if it has any, then the lengths,
    // then the indicators. With a rowset of 10, a date column takes 160 bytes: dates at 0, lengths
    // at 80, indicators at 120. finir_lignes walks the same layout, so the two must change
    // together.
    sql_syb_stmt* d = syb_st(s);
    size_t rowset = d->rowset;
    size_t par_ligne = 0;
    for (uint16_t i = 0; i < d->nb_colonnes; ++i) {
        if (!d->colonnes[i].type_c) continue;
        par_ligne += 8;
        if (d->colonnes[i].type_c == SQL_C_TIMESTAMP) par_ligne += 8;
    }
    if (!sql_natif_scratch(ctx_de(s), &d->scratch, &d->scratch_bloc, &d->scratch_taille, par_ligne * rowset))
        return poster(s, "S1001");
    size_t place = 0;
    for (uint16_t i = 0; i < d->nb_colonnes; ++i) {
        sql_syb_colonne& c = d->colonnes[i];
        if (!c.type_c) continue;
        CS_DATAFMT f{};
        // Array binding: one fetch fills up to this many rows of the caller's arrays.
        f.count = CS_INT(rowset);
        CS_VOID* tampon = c.tampon;
        switch (c_normal(c.type_c)) {
        case SQL_C_CHAR:
            // Buffers of 256 bytes and more are bound as text, shorter ones as char; binary
            // columns below do the same with image.
            f.datatype = c.max < 256 ? CS_CHAR_TYPE : CS_TEXT_TYPE;
            // The client library adds the NUL and counts it in the copied length; finir_lignes
            // takes it out again.
            f.format = CS_FMT_NULLTERM;
            f.maxlength = CS_INT(std::clamp<sql_len>(c.max, 0, 0x7fffffff));
            break;
        // For the fixed-size types max is overwritten with the size of the element, because
        // finir_lignes uses it as the step from one row to the next, whatever the caller passed.
        case SQL_C_LONG: f.datatype = CS_INT_TYPE; f.maxlength = CS_INT(c.max = 4); break;
        case SQL_C_SHORT: f.datatype = CS_SMALLINT_TYPE; f.maxlength = CS_INT(c.max = 2); break;
        case SQL_C_FLOAT: f.datatype = CS_REAL_TYPE; f.maxlength = CS_INT(c.max = 4); break;
        case SQL_C_DOUBLE: f.datatype = CS_FLOAT_TYPE; f.maxlength = CS_INT(c.max = 8); break;
        // Server dates take 8 bytes and the caller's sql_timestamp 16, so they land in the scratch
        // first and finir_lignes converts them. max becomes 16, the step in the caller's array.
        case SQL_C_TIMESTAMP:
            f.datatype = CS_DATETIME_TYPE;
            f.maxlength = 8;
            c.max = 16;
            tampon = d->scratch + place;
            place += 8 * rowset;
            break;
        case SQL_C_BINARY:
            f.datatype = c.max < 256 ? CS_BINARY_TYPE : CS_IMAGE_TYPE;
            f.maxlength = CS_INT(std::clamp<sql_len>(c.max, 0, 0x7fffffff));
            break;
        default: return poster(s, "S1C00");
        }
        // Lengths come before indicators so that the 4-byte values stay aligned for odd rowsets
        // too; the last 2 bytes per row are padding.
        auto* longueurs = reinterpret_cast<CS_INT*>(d->scratch + place);
        auto* indicateurs = reinterpret_cast<CS_SMALLINT*>(d->scratch + place + 4 * rowset);
        place += 8 * rowset;
        // The column keeps its own number in the result, so columns left unbound in between are
        // simply not delivered.
        if (syb_ct().ct_bind(cmd, i + 1, &f, tampon, longueurs, indicateurs) != CS_SUCCEED)
            return resume(s) < 0 ? resume(s) : poster(s, "S1000");
    }
    return SQL_SUCCESS;
}

CS_INT rappel_lier(sql_syb_echange* e)
{
    // Run from the exchange once the select's rows are at hand. On failure it returns 0 and leaves
    // the flags alone; on success the statement passes from "to bind" to "reading".
    sql_stmt* s = e->s;
    sql_syb_stmt* d = syb_st(s);
    if (lier_colonnes(s, e->cmd) < 0) return 0;
    d->flags = (d->flags & ~(SYB_A_LIER | SYB_OUVERT)) | SYB_LECTURE;
    return 1;
}

/* A statement reads one rowset a fetch. */
CS_INT rappel_ligne(sql_syb_echange*) { return 0; }

// Turns the n rows just fetched into what the caller expects: lengths without NUL or marker,
// converted dates, null marks. One cut value is enough to make the whole rowset return
// SQL_SUCCESS_WITH_INFO.
sql_retour finir_lignes(sql_stmt* s, uint32_t n)
{
    sql_syb_stmt* d = syb_st(s);
    size_t rowset = d->rowset;
    size_t place = 0;
    sql_retour code = SQL_SUCCESS;
    for (uint16_t i = 0; i < d->nb_colonnes; ++i) {
        sql_syb_colonne& c = d->colonnes[i];
        if (!c.type_c) continue;
        bool date = c.type_c == SQL_C_TIMESTAMP;
        bool texte = c.type_c == SQL_C_CHAR;
        bool binaire = c.type_c == SQL_C_BINARY;
        const CS_DATETIME* dates = nullptr;
        if (date) {
            dates = reinterpret_cast<const CS_DATETIME*>(d->scratch + place);
            // The offsets advance by the full rowset, not by n: a short last rowset still uses the
            // layout lier_colonnes made.
            place += 8 * rowset;
        }
        auto* longueurs = reinterpret_cast<const CS_INT*>(d->scratch + place);
        auto* indicateurs = reinterpret_cast<const CS_SMALLINT*>(d->scratch + place + 4 * rowset);
        place += 8 * rowset;
        for (uint32_t r = 0; r < n; ++r) {
            // Arrays are bound by column: row r starts r * max bytes into the buffer, with max as
            // lier_colonnes set it.
            auto* v = static_cast<uint8_t*>(c.tampon) + sql_len(r) * c.max;
            sql_len lg;
            if (indicateurs[r] == -1) {
                // Only the length tells the caller about a null; the buffer is not touched.
                lg = SQL_NULL_DATA;
            } else {
                lg = longueurs[r];
                // The copied length includes the NUL: "abc" arrives as 4 and is reported as 3.
                if (texte && lg > 0) --lg;
                // With max 5, "hello world" fills the buffer with "hello" and a last byte that is
                // not 0: it becomes "hell" with length 4. An exact fit, "hell" plus its NUL, also
                // has length 5 but ends in 0 and is not taken for a cut one.
                if (texte && c.max > 0 && longueurs[r] >= c.max && v[c.max - 1] != 0) {
                    /* A text cut to the buffer by the client library comes without its NUL. */
                    v[c.max - 1] = 0;
                    lg = c.max - 1;
                    code = SQL_SUCCESS_WITH_INFO;
                } else if (indicateurs[r] == 0) {
                    if (date) {
                        sql_timestamp t = sql_syb_date_depuis(dates[r]);
                        std::memcpy(v, &t, sizeof t);
                        lg = 16;
                    } else if (binaire && lg > 0 && v[lg - 1] == 0x01) {
                        // Only a value copied whole loses its last 0x01; in a cut one that byte is
                        // data. 12 00 01 is reported with length 2, and the marker itself stays in
                        // the buffer beyond it.
                        --lg;
                    }
                } else {
                    // A cut value: the length stays that of the bytes copied.
                    code = SQL_SUCCESS_WITH_INFO;
                }
            }
            if (c.longueurs) c.longueurs[r] = lg;
        }
    }
    return code;
}

/* ---- long values after an INSERT ------------------------------------------------------------------ */

bool cle(const char* nom) { return !strcasecmp(nom, "K") || !strcasecmp(nom, "zTransNo") || !strcasecmp(nom, "zUid"); }

/* " where k = 1 and ..." from the key parameters' integer values. */
bool conditions(sql_stmt* s, std::string* t)
{
    // Works on the flags and column names that longs_ecrire has just set, with the first row's
    // values. Keys 5 and 7 give "where K = 5 and zUid = 7". False means no key was found; the
    // caller then gives up, as an update without a condition would touch the whole table.
    sql_syb_stmt* d = syb_st(s);
    bool premier = true;
    for (uint16_t i = 0; i < d->nb_params; ++i) {
        const sql_syb_param& p = d->params[i];
        if (!(p.flags & SYB_PARAM_CLE) || !p.tampon) continue;
        int32_t v = 0;
        // Any type other than a short is read as a 4-byte integer.
        if (c_de(p) == SQL_C_SHORT) {
            int16_t x = 0;
            std::memcpy(&x, p.tampon, 2);
            v = x;
        } else {
            std::memcpy(&v, p.tampon, 4);
        }
        char n[64];
        std::snprintf(n, sizeof n, premier ? "\nwhere %s = %ld" : " and %s = %ld", p.colonne, long(v));
        *t += n;
        premier = false;
    }
    return !premier;
}

// Row callback of the select that longs_ecrire sends: it stores the descriptor of each long column
// for the later send-data commands.
CS_INT rappel_descripteurs(sql_syb_echange* e)
{
    sql_syb_stmt* d = syb_st(e->s);
    CS_INT item = 0;
    for (uint16_t i = 0; i < d->nb_params; ++i) {
        sql_syb_param& p = d->params[i];
        if (!(p.flags & SYB_PARAM_APRES)) continue;
        // Counts only the parameters sent afterwards, in the order in which longs_ecrire lists
        // them in its select, so item numbers and columns match.
        ++item;
        CS_BYTE rien[1];
        CS_INT lu = 0;
        // A read of zero bytes makes the column current without fetching its value; the client
        // library gives the descriptor only after that.
        syb_ct().ct_get_data(e->cmd, item, rien, 0, &lu);
        syb_ct().ct_data_info(e->cmd, CS_GET, item, &p.io);
    }
    return 1;
}

bool echange_texte(sql_stmt* s, const std::string& texte, sql_syb_rappel ligne)
{
    // Runs one text to its end on the statement's own command. The text goes through the
    // connection's shared buffer. Some failures return false with no error posted; execute adds
    // S1000 when it finds none.
    sql_syb_stmt* d = syb_st(s);
    sql_syb_echange& e = d->echange;
    if (!sql_syb_echange_debut(&e, s->connexion, s, d->cmd)) return false;
    sql_syb_texte_vider(s->connexion);
    if (!sql_syb_texte_ajouter(s->connexion, texte.c_str(), texte.size())) {
        poster(s, "S1001");
        return false;
    }
    // The same row callback for the first two entries of the exchange; null when the text returns
    // no rows.
    e.entrees[0].ligne = ligne;
    e.entrees[1].ligne = ligne;
    if (syb_ct().ct_command(d->cmd, CS_LANG_CMD, syb_cnx(s->connexion)->texte, CS_NULLTERM, CS_UNUSED) != CS_SUCCEED)
        return false;
    sql_syb_echange_finir(&e);
    return e.erreurs == 0;
}

sql_retour longs_ecrire(sql_stmt* s)
{
    // Writes the long values in three steps: an update sets their columns to null, a select
    // fetches the descriptors, then one send-data command goes out per value. The row just
    // inserted is found again by its key columns.
    sql_syb_stmt* d = syb_st(s);
    std::string texte(d->texte);
    sql_lex_debut(texte.c_str(), texte.size());
    std::string table;
    // The table name is the third word, as in "insert into t (K, body) values (...)".
    for (int rang = 1; rang <= 3; ++rang) {
        int t = sql_lex_suivant();
        if (rang == 3 && t == SQL_TOK_IDENT) nom_lire(texte.c_str(), texte.size(), &table);
    }
    sql_lex_suivant();   /* "(" */
    // Column names pair with parameters by position: the i-th name of the list belongs to the i-th
    // parameter. The list ends at the first name with no comma after it.
    for (uint16_t i = 0; i < d->nb_params; ++i) {
        if (sql_lex_suivant() != SQL_TOK_IDENT) return poster(s, "37000");
        std::string nom;
        nom_lire(texte.c_str(), texte.size(), &nom);
        sql_syb_param& p = d->params[i];
        // The name must fit its fixed array in the parameter together with the NUL.
        if (nom.size() >= sizeof p.colonne) return poster(s, "37000");
        std::memcpy(p.colonne, nom.c_str(), nom.size() + 1);
        // The key flag is set or cleared anew, because the text may have changed since the binding
        // was made.
        p.flags = (p.flags & ~SYB_PARAM_CLE) | (cle(p.colonne) ? uint32_t(SYB_PARAM_CLE) : 0u);
        if (sql_lex_suivant() != ',') break;
    }
    if (table.empty() || table.size() > 19) return poster(s, "37000");
    std::string ou;
    if (!conditions(s, &ou)) return poster(s, "37000");

    // For a long column body and key K = 5 this builds "update t set body = null where K = 5" and
    // "select body from t where K = 5".
    std::string maj = "update " + table, choix = "select";
    bool premier = true;
    for (uint16_t i = 0; i < d->nb_params; ++i) {
        const sql_syb_param& p = d->params[i];
        if (!(p.flags & SYB_PARAM_APRES)) continue;
        maj += std::string(premier ? " set " : ", ") + p.colonne + " = null";
        choix += std::string(premier ? " " : ", ") + p.colonne;
        premier = false;
    }
    // The update must come first: on Sybase a column inserted as null has no text pointer yet, and
    // updating it, even to null, creates one. Without it the select would bring no usable
    // descriptor.
    if (!echange_texte(s, maj + ou, nullptr)) return SQL_ERROR;
    if (!echange_texte(s, choix + " from " + table + ou, rappel_descripteurs)) return SQL_ERROR;
    /* One value a send-data command. */
    for (uint16_t i = 0; i < d->nb_params; ++i) {
        sql_syb_param& p = d->params[i];
        if (!(p.flags & SYB_PARAM_APRES)) continue;
        sql_syb_echange& e = d->echange;
        // Each value is an exchange of its own, finished before the next starts, since they share
        // the statement's command.
        if (!sql_syb_echange_debut(&e, s->connexion, s, d->cmd)) return SQL_ERROR;
        const sql_syb_ct& ct = syb_ct();
        auto* v = static_cast<uint8_t*>(p.tampon);
        // The limit is one below the largest CS_INT, so that the marker can still be added to the
        // total.
        CS_INT l = CS_INT(std::min<sql_len>(longueur_valeur(p, c_de(p), 0, v), 0x7ffffffe));
        /* A long binary gets its marker byte like a short one: the fetch takes one off whatever the length. */
        CS_BYTE marqueur = 0x01;
        bool avec_marqueur = c_de(p) == SQL_C_BINARY && l >= 1 && (v[l - 1] == 0x00 || v[l - 1] == 0x01);
        // The announced total must equal the bytes sent below: 300 bytes and a marker make 301.
        p.io.total_txtlen = l + (avec_marqueur ? 1 : 0);
        // Has the server log the written value like an ordinary update.
        p.io.log_on_update = CS_TRUE;
        // The order is fixed: open the command, set the descriptor, then send the data in pieces,
        // the marker last.
        if (ct.ct_command(d->cmd, CS_SEND_DATA_CMD, nullptr, CS_UNUSED, CS_COLUMN_DATA) != CS_SUCCEED ||
            ct.ct_data_info(d->cmd, CS_SET, CS_UNUSED, &p.io) != CS_SUCCEED ||
            ct.ct_send_data(d->cmd, v, l) != CS_SUCCEED ||
            (avec_marqueur && ct.ct_send_data(d->cmd, &marqueur, 1) != CS_SUCCEED)) {
            // Drops the half-built command, so that the statement's command can be used again.
            ct.ct_cancel(nullptr, d->cmd, CS_CANCEL_ALL);
            return SQL_ERROR;
        }
        sql_syb_echange_finir(&e);
        if (e.erreurs) return SQL_ERROR;
    }
    return SQL_SUCCESS;
}

void liberer_bloc(contexte_module* ctx, hmem* bloc)
{
    // A zero handle is accepted and the handle is zeroed afterwards, so a second call does
    // nothing. The pointer into the block is the caller's to replace.
    if (*bloc) dc_liberer(ctx, *bloc);
    *bloc = 0;
}

} // namespace

/* ---- the slots ------------------------------------------------------------------------------------- */

sql_retour sql_syb_alloc_stmt(sql_connexion* c, sql_stmt** nouveau)
{
    // The caller has already made the sql_stmt; this adds the driver's part. Errors are posted on
    // the connection, since the statement is not ready to carry them.
    sql_stmt* s = *nouveau;
    sql_syb_connexion* dc = syb_cnx(c);
    hmem bloc = 0;
    auto* d = static_cast<sql_syb_stmt*>(dc_allouer(c->env->ctx, sizeof(sql_syb_stmt), &bloc));
    if (!d) return sql_poster(&c->erreurs, "S1001");
    d->bloc = bloc;
    sql_syb_file_pointer(c, &c->erreurs);
    CS_RETCODE r = syb_ct().ct_cmd_alloc(dc->con, &d->cmd);
    if (r != CS_SUCCEED) {
        dc_liberer(c->env->ctx, bloc);
        return sql_poster(&c->erreurs, r == CS_MEM_ERROR ? "S1001" : "S1000");
    }
    // Default cursor name, numbered by a counter of the connection, so statements of one
    // connection start with different names.
    std::snprintf(d->nom, sizeof d->nom, "SQL_CUR%u", dc->compteur_noms++);
    d->rowset = 1;
    d->param_lignes = 1;
    // Attached last: on the failures above the block is freed and the statement keeps no pointer
    // to it.
    s->donnees[0] = d;
    return SQL_SUCCESS;
}

// Reads the text twice. The first pass finds every error it reports before any output is built;
// the second copies the text with its replacements. The stored text is replaced only at the end.
sql_retour sql_syb_prepare(sql_stmt* s, const char* texte, int32_t longueur)
{
    sql_syb_stmt* d = syb_st(s);
    // A null text with SQL_NTS counts as empty.
    if (longueur == SQL_NTS) longueur = texte ? int32_t(std::strlen(texte)) : 0;
    if (longueur < 0) return poster(s, "S1090");
    size_t n = size_t(longueur);
    bool nommes = syb_cnx(s->connexion)->capacites & SYB_CAP_PARAMS;
    d->positionne = nullptr;
    d->table[0] = 0;
    d->flags &= ~(SYB_CURSEUR | SYB_POUR_MAJ | SYB_DECLARE | SYB_CURSEUR_OUVERT);

    /* First pass: checks, markers, the target table and the positioned clause. */
    int premier = 0, marqueurs = 0, pas = 0;
    size_t croissance = 0;
    sql_stmt* positionne = nullptr;
    std::string table;
    const char* fin_where = nullptr;   /* after the last WHERE */
    const char* coupe = nullptr;       /* where the WHERE CURRENT OF clause starts */
    sql_lex_debut(texte, n);
    // The code of the token before, by which pairs such as FOR UPDATE or WHERE CURRENT are
    // recognised.
    int precedent = -1;
    for (int rang = 0;; ++rang) {
        int t = sql_lex_suivant();
        if (t == SQL_TOK_FIN) break;
        // Only the first word sets the statement's kind; with any other first word it stays 0,
        // which execute treats as a changing statement.
        if (rang == 0 && (t == MOT_DELETE || t == MOT_INSERT || t == MOT_SELECT || t == MOT_UPDATE)) {
            premier = t;
            if (t == MOT_UPDATE || t == MOT_DELETE) {
                int u = sql_lex_suivant();
                // FROM is optional after DELETE and not accepted after UPDATE.
                if (t == MOT_DELETE && u == MOT_FROM) u = sql_lex_suivant();
                if (u != SQL_TOK_IDENT) return poster(s, "37000");
                nom_lire(texte, n, &table);
                if (table.size() > 19) return poster(s, "34000");
                // The name has been consumed too, so the last token seen is an identifier, not the
                // keyword.
                t = SQL_TOK_IDENT;
            }
        } else if (t == '?') {
            ++marqueurs;
            // Extra room for the output: "?" to "@p1" adds 2 characters, "@p10" 3, "@p100" 4, so
            // 12 markers add 27. It only sizes the reserve below.
            if (nommes) croissance += marqueurs < 10 ? 2 : marqueurs < 100 ? 3 : 4;
        } else if (t == '{') {
            if (sql_lex_suivant() != SQL_TOK_IDENT) return poster(s, "37000");
            std::string nom = sql_lex.token;
            if (const char* e = echappement(nom, nullptr)) return poster(s, e);
            if (sql_lex_suivant() != '}') return poster(s, "37000");
            t = '}';
        } else if (t == '}') {
            // A closing brace met here has no clause before it.
            return poster(s, "37000");
        } else if (t == MOT_UPDATE && precedent == MOT_FOR) {
            /* FOR UPDATE needs a cursor, which this driver does not run. */
            return poster(s, "37000");
        } else if (t == MOT_WHERE) {
            ++pas;
            fin_where = fin_token(texte, n);
        } else if (t == MOT_CURRENT && precedent == MOT_WHERE) {
            ++pas;
            // Steps back over the five letters of WHERE. In "delete from t where current of C1"
            // the word ends at 19, so the cut is at 14.
            coupe = fin_where - 5;
        } else if (t == MOT_OF && precedent == MOT_CURRENT) {
            if (sql_lex_suivant() != SQL_TOK_IDENT) return poster(s, "37000");
            std::string nom;
            nom_lire(texte, n, &nom);
            if (nom.size() > 19) return poster(s, "34000");
            // The name must belong to another statement of this connection that was prepared as a
            // select; otherwise 34000.
            sql_stmt* cible = sql_natif_stmt_nomme(s->connexion, nom.c_str(), s);
            if (!cible || syb_st(cible)->premier != MOT_SELECT) return poster(s, "34000");
            positionne = cible;
            ++pas;
            t = SQL_TOK_IDENT;
        }
        precedent = t;
    }

    /* Second pass: the text with its replacements. */
    std::string sortie;
    sortie.reserve(n + croissance + 16);
    const char* copie = texte;
    unsigned numero = 0;
    // Starts the lexer again on the same text. The first pass has accepted these tokens, so return
    // values are not checked again here.
    sql_lex_debut(texte, n);
    for (;;) {
        int t = sql_lex_suivant();
        if (t == SQL_TOK_FIN) break;
        const char* fin = fin_token(texte, n);
        if (t == '?' && nommes) {
            // copie marks the first character not yet written. For a one-character token fin - 1
            // is its start, so "a = ? and b = ?" becomes "a = @p1 and b = @p2".
            sortie.append(copie, size_t(fin - 1 - copie));
            char m[16];
            std::snprintf(m, sizeof m, "@p%u", ++numero);
            sortie += m;
            copie = fin;
        } else if (t == '{') {
            sortie.append(copie, size_t(fin - 1 - copie));
            sql_lex_suivant();
            std::string nom = sql_lex.token, remplacement;
            echappement(nom, &remplacement);
            // Steps onto the closing brace, so that copying resumes just after it.
            sql_lex_suivant();
            sortie += remplacement;
            copie = fin_token(texte, n);
        } else if (t == MOT_WHERE && positionne && fin - 5 == coupe) {
            /* A positioned statement goes as a cursor request: its own WHERE is the cursor's row.
            ** Only that WHERE: the ones of subqueries are the statement's own. */
            sortie.append(copie, size_t(fin - 5 - copie));
            // Leaves nothing for the final append: all from that WHERE on is dropped.
            copie = texte + n;
            break;
        }
    }
    sortie.append(copie, size_t(texte + n - copie));

    // The buffer only grows. The new block is taken before the old one is released, so a lack of
    // memory leaves the previous text in place.
    if (sortie.size() + 1 > d->texte_taille) {
        hmem bloc = 0;
        auto* p = static_cast<char*>(dc_allouer(ctx_de(s), sortie.size() + 1, &bloc));
        if (!p) return poster(s, "S1001");
        liberer_bloc(ctx_de(s), &d->texte_bloc);
        d->texte = p;
        d->texte_bloc = bloc;
        d->texte_taille = uint32_t(sortie.size() + 1);
    }
    std::memcpy(d->texte, sortie.c_str(), sortie.size() + 1);
    std::memcpy(d->table, table.c_str(), table.size() + 1);
    d->positionne = positionne;
    // A fetch function set for the earlier text must not serve the new one; extended_fetch would
    // call it before anything else.
    d->fige = {};
    d->premier = premier;
    d->flags &= ~(SYB_ENVOYE | SYB_FINI);
    return SQL_SUCCESS;
}

sql_retour sql_syb_execute(sql_stmt* s)
{
    sql_syb_stmt* d = syb_st(s);
    sql_connexion* c = s->connexion;
    sql_syb_connexion* dc = syb_cnx(c);
    // Rows still pending must be fetched to the end or closed first. The second test catches a
    // statement that was never prepared.
    if (d->flags & SYB_RESULTAT) return poster(s, "24000");
    if (!d->texte) return poster(s, "S1010");
    d->entree = 0;
    /* A positioned statement needs the named select to run as a cursor, which
    ** this driver does not do: that select has no cursor to update through. */
    if (d->positionne) return poster(s, "24000");
    d->flags &= ~(SYB_LONGS | SYB_FINI | SYB_ERREUR);
    // Only a select runs without opening a transaction. The flag is tested again after the call,
    // so the statement goes no further unless the transaction has really begun.
    if (dc->sans_transaction && d->premier != MOT_SELECT) {
        // Emptied first, so that the errors copied to the statement are those of this attempt
        // only.
        sql_erreurs_vider(&c->erreurs);
        sql_retour code = sql_syb_transact(c->env, c, SYB_BEGIN);
        if (code < 0 || dc->sans_transaction) {
            sql_erreurs_copier(&s->erreurs, &c->erreurs);
            return code < 0 ? code : sql_retour(SQL_ERROR);
        }
    }
    sql_syb_echange& e = d->echange;
    if (!sql_syb_echange_debut(&e, c, s, d->cmd)) return resume(s) < 0 ? resume(s) : sql_retour(SQL_ERROR);
    uint32_t lignes = std::max<uint32_t>(d->param_lignes, 1);
    const sql_syb_ct& ct = syb_ct();
    // Named parameters carry a single row; several rows, or a server without parameters, take the
    // literal path below.
    if ((dc->capacites & SYB_CAP_PARAMS) && lignes == 1) {
        if (ct.ct_command(d->cmd, CS_LANG_CMD, d->texte, CS_NULLTERM, CS_UNUSED) != CS_SUCCEED)
            return resume(s) < 0 ? resume(s) : poster(s, "S1000");
        sql_retour code = parametres_nommes(s);
        if (code < 0) {
            // The command is open but not sent; it must be dropped before the statement can use it
            // again.
            ct.ct_cancel(nullptr, d->cmd, CS_CANCEL_ALL);
            return code;
        }
    } else {
        if (lignes > 1) e.entrees[0].garder = 1;
        std::string texte;
        bool apres = false;
        const char* etat;
        try {
            etat = sql_syb_texte_params(d->texte, std::strlen(d->texte), d->params, d->nb_params, lignes, &texte, &apres);
        } catch (const std::bad_alloc&) {
            etat = "S1001";
        }
        if (etat) return poster(s, etat);
        if (apres) d->flags |= SYB_LONGS;
        sql_syb_texte_vider(c);
        if (!sql_syb_texte_ajouter(c, texte.c_str(), texte.size())) return poster(s, "S1001");
        if (ct.ct_command(d->cmd, CS_LANG_CMD, dc->texte, CS_NULLTERM, CS_UNUSED) != CS_SUCCEED)
            return resume(s) < 0 ? resume(s) : poster(s, "S1000");
    }
    if (resume(s) < 0) return resume(s);
    d->flags |= SYB_ENVOYE;
    sql_syb_resultats(&e);
    if (d->premier == MOT_SELECT) {
        if (e.erreurs) return resume(s) < 0 ? resume(s) : sql_retour(SQL_ERROR);
        // The select stops here with its rows unread. Binding is left to the first fetch, through
        // rappel_lier, so columns bound after the execution still count.
        d->flags = (d->flags & ~(SYB_LECTURE | SYB_OUVERT)) | SYB_A_LIER;
        // The entry index is held to the last slot of the array.
        sql_syb_entree& en = e.entrees[std::min<uint32_t>(e.courant, SYB_ENTREES - 1)];
        en.lier = rappel_lier;
        en.ligne = rappel_ligne;
        d->entree = e.courant;
        return resume(s);
    }
    /* Rows of a statement that is not a select are read and dropped: the
    ** connection must be free for the next one. */
    sql_syb_echange_finir(&e);
    d->flags |= SYB_FINI;
    if (e.erreurs) d->flags |= SYB_ERREUR;
    // A negative count, which the client library gives when none applies, becomes 0.
    d->nb_lignes = e.erreurs ? 0 : uint32_t(std::max<CS_INT>(e.entrees[d->entree].lignes, 0));
    if (d->ligne_ptr) *d->ligne_ptr = d->nb_lignes;
    if (e.erreurs && resume(s) >= 0) poster(s, "S1000");
    // Long values follow only when the INSERT itself went through. If they fail, the execution
    // reports an error, but the inserted row is not taken back here.
    if (resume(s) >= 0 && (d->flags & SYB_LONGS) && longs_ecrire(s) < 0 && resume(s) >= 0) poster(s, "S1000");
    return resume(s);
}

sql_retour sql_syb_exec_direct(sql_stmt* s, const char* texte, int32_t longueur)
{
    sql_retour code = sql_syb_prepare(s, texte, longueur);
    if (code < 0) return code;
    return sql_syb_execute(s);
}

sql_retour sql_syb_extended_fetch(sql_stmt* s, uint16_t sens, sql_len, sql_ulen* lues, uint16_t* statuts)
{
    sql_syb_stmt* d = syb_st(s);
    // Only forward fetching is done: the other directions listed give S1106, unknown ones S1C00.
    if ((sens >= 2 && sens <= 6) || sens == 8) return poster(s, "S1106");
    if (sens != SQL_FETCH_NEXT) return poster(s, "S1C00");
    // Fills the status of the whole rowset: with a rowset of 10 and 3 rows read, 3 are marked as
    // success and 7 as having no row.
    auto statuer = [&](sql_ulen n) {
        if (statuts)
            for (uint32_t i = 0; i < d->rowset; ++i) statuts[i] = i < n ? SQL_ROW_SUCCESS : SQL_ROW_NOROW;
        if (lues) *lues = n;
    };
    // After the end, further fetches keep answering SQL_NO_DATA_FOUND instead of a sequence error.
    if (d->premier == MOT_SELECT && (d->flags & SYB_FINI)) {
        statuer(0);
        return SQL_NO_DATA_FOUND;
    }
    if (d->fige.fetch) {
        sql_ulen n = 0;
        sql_retour code = d->fige.fetch(s, sens, 0, &n, statuts);
        if (code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO) statuer(n);
        else if (lues) *lues = 0;
        return code;
    }
    if (!(d->flags & SYB_ENVOYE)) return poster(s, "S1010");
    if (!(d->flags & SYB_RESULTAT)) return poster(s, "24000");
    sql_syb_echange& e = d->echange;
    sql_syb_file_pointer(s->connexion, &s->erreurs);
    // Resumes the exchange where the last call stopped; rappel_ligne ends it again after one
    // rowset.
    CS_INT v = sql_syb_resultats(&e);
    const sql_syb_entree& en = e.entrees[std::min<uint32_t>(d->entree, SYB_ENTREES - 1)];
    // No rows when the results are over or when the exchange has moved past the select's own
    // entry.
    uint32_t n = v == CS_END_RESULTS || e.courant != d->entree ? 0 : uint32_t(std::max<CS_INT>(en.lignes, 0));
    statuer(n);
    if (n == 0 || e.erreurs) {
        /* A second result set of the same text is not read: the exchange ends here. */
        if (v != CS_END_RESULTS) {
            syb_ct().ct_cancel(nullptr, d->cmd, CS_CANCEL_ALL);
            e.etat = SYB_ECH_FINI;
        }
        // The statement no longer holds a result, so it can be executed again without a close.
        d->flags = (d->flags & ~(SYB_ENVOYE | SYB_RESULTAT)) | SYB_FINI;
        if (e.erreurs) d->flags |= SYB_ERREUR;
        else d->flags &= ~SYB_ERREUR;
        if (e.erreurs) {
            if (lues) *lues = 0;
            return resume(s) < 0 ? resume(s) : poster(s, "S1000");
        }
        return SQL_NO_DATA_FOUND;
    }
    d->nb_lignes = uint32_t(std::max<CS_INT>(en.total, 0));
    sql_retour code = finir_lignes(s, n);
    // The lower code wins when either is an error; otherwise the higher one, so
    // SQL_SUCCESS_WITH_INFO is not lost.
    if (code < 0 || resume(s) < 0) return std::min<sql_retour>(code, resume(s));
    return std::max<sql_retour>(code, resume(s));
}

sql_retour sql_syb_fetch(sql_stmt* s) { return sql_syb_extended_fetch(s, SQL_FETCH_NEXT, 0, nullptr, nullptr); }

sql_retour sql_syb_free_stmt(sql_stmt* s, uint16_t option)
{
    sql_syb_stmt* d = syb_st(s);
    contexte_module* ctx = ctx_de(s);
    switch (option) {
    case SQL_CLOSE:
    case SQL_DROP:
        if (d->flags & SYB_RESULTAT) {
            /* Cancelled, not read to the end: reading would write into the caller's bound arrays. */
            sql_syb_file_pointer(s->connexion, &s->erreurs);
            if (syb_ct().ct_cancel(nullptr, d->cmd, CS_CANCEL_ALL) != CS_SUCCEED) {
                // If even the cancel fails, the connection's state is unknown: it is closed by
                // force and marked as disconnected.
                syb_ct().ct_close(syb_cnx(s->connexion)->con, CS_FORCE_CLOSE);
                s->connexion->connecte = 0;
            }
            d->echange.etat = SYB_ECH_FINI;
            d->flags &= ~SYB_RESULTAT;
        }
        if (option == SQL_DROP) {
            // Other statements may name this one as their cursor; their pointers are cleared
            // before its block goes. The walk ends at a null or when it comes back to s.
            for (sql_stmt* t = s->suivant; t && t != s; t = t->suivant)
                if (syb_st(t) && syb_st(t)->positionne == s) syb_st(t)->positionne = nullptr;
            liberer_bloc(ctx, &d->params_bloc);
            liberer_bloc(ctx, &d->colonnes_bloc);
            liberer_bloc(ctx, &d->scratch_bloc);
            liberer_bloc(ctx, &d->valeurs_bloc);
            liberer_bloc(ctx, &d->texte_bloc);
            sql_retour code = SQL_SUCCESS;
            // The command goes before the block that holds its pointer. A failure is reported, but
            // the release is carried through.
            if (d->cmd && syb_ct().ct_cmd_drop(d->cmd) != CS_SUCCEED) code = resume(s) < 0 ? resume(s) : sql_retour(SQL_ERROR);
            s->donnees[0] = nullptr;
            dc_liberer(ctx, d->bloc);
            return code;
        }
        // A close keeps the text, parameters and column bindings, so the statement can be executed
        // again; the rowset and the number of parameter rows fall back to 1.
        d->param_lignes = 1;
        d->rowset = 1;
        d->ligne_ptr = nullptr;
        d->flags &= ~(SYB_ENVOYE | SYB_A_LIER | SYB_LECTURE | SYB_OUVERT | SYB_FINI | SYB_CURSEUR);
        return SQL_SUCCESS;
    case SQL_UNBIND:
        // The entries stay allocated: a type of 0 is what marks a column as unbound, and the same
        // holds for parameters below.
        for (uint16_t i = 0; i < d->nb_colonnes; ++i) d->colonnes[i].type_c = 0;
        return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
        for (uint16_t i = 0; i < d->nb_params; ++i) d->params[i].type_c = 0;
        return SQL_SUCCESS;
    default: return poster(s, "S1092");
    }
}

// Same as a close, so it also resets the rowset and the parameter rows.
sql_retour sql_syb_cancel(sql_stmt* s) { return sql_syb_free_stmt(s, SQL_CLOSE); }

sql_retour sql_syb_bind_col(sql_stmt* s, uint16_t colonne, int16_t type_c, void* tampon, sql_len max, sql_len* lg)
{
    sql_syb_stmt* d = syb_st(s);
    // Columns are numbered from 1; the array grows up to the number given, and those not yet bound
    // are skipped when binding.
    if (!sql_natif_agrandir(ctx_de(s), reinterpret_cast<void**>(&d->colonnes), &d->colonnes_bloc, &d->nb_colonnes,
                            sizeof(sql_syb_colonne), colonne))
        return poster(s, "S1001");
    d->colonnes[colonne - 1] = {tampon, lg, max, type_c};
    return SQL_SUCCESS;
}

sql_retour sql_syb_bind_parameter(sql_stmt* s, uint16_t numero, int16_t, int16_t type_c, int16_t type_sql, sql_ulen,
                                  int16_t echelle, void* tampon, sql_len max, sql_len* lg)
{
    sql_syb_stmt* d = syb_st(s);
    if (!sql_natif_agrandir(ctx_de(s), reinterpret_cast<void**>(&d->params), &d->params_bloc, &d->nb_params,
                            sizeof(sql_syb_param), numero))
        return poster(s, "S1001");
    sql_syb_param& p = d->params[numero - 1];
    // Clears what an earlier binding left behind, such as its flags and column name.
    p = {};
    p.tampon = tampon;
    p.longueurs = lg;
    p.max = max;
    p.type_c = type_c;
    p.type_sql = type_sql;
    p.echelle = echelle;
    // Only these two SQL types may have their value sent after the INSERT.
    if (type_sql == SQL_LONGVARCHAR || type_sql == SQL_LONGVARBINARY) p.flags |= SYB_PARAM_LONG;
    return SQL_SUCCESS;
}

sql_retour sql_syb_set_param(sql_stmt* s, uint16_t numero, int16_t type_c, int16_t type_sql, sql_ulen taille,
                             int16_t echelle, void* tampon, sql_len* lg)
{
    // This older call has no buffer size, so the column size serves as the maximum length.
    return sql_syb_bind_parameter(s, numero, SQL_PARAM_INPUT, type_c, type_sql, taille, echelle, tampon,
                                  sql_len(std::min<sql_ulen>(taille, 0x7fffffff)), lg);
}

sql_retour sql_syb_get_cursor_name(sql_stmt* s, char* nom, int16_t max, int16_t* longueur)
{
    sql_syb_stmt* d = syb_st(s);
    if (!(d->flags & SYB_RESULTAT)) return poster(s, "S1015");
    return sql_copier_sortie(&s->erreurs, d->nom, nom, max, longueur);
}

sql_retour sql_syb_set_cursor_name(sql_stmt* s, const char* nom, int16_t longueur)
{
    sql_syb_stmt* d = syb_st(s);
    return sql_natif_nom_curseur(s, d->nom, (d->flags & SYB_RESULTAT) != 0, nom, longueur);
}

sql_retour sql_syb_row_count(sql_stmt* s, sql_len* nb)
{
    sql_syb_stmt* d = syb_st(s);
    // Available once the statement is finished: after execution for a changing one, after the last
    // fetch for a select, whose count is the rows read.
    if (!(d->flags & SYB_FINI)) return poster(s, "S1010");
    if (nb) *nb = d->nb_lignes;
    return SQL_SUCCESS;
}

sql_retour sql_syb_set_stmt_option(sql_stmt* s, uint16_t option, sql_ulen valeur)
{
    // Option 0 is the time-out in seconds, with a value of 0 for no limit; no other option is
    // taken.
    if (option != 0) return poster(s, "S1C00");
    /* The client library's time-out is the context's: every connection of the environment takes it. */
    CS_INT secondes = valeur == 0 ? CS_NO_LIMIT : CS_INT(std::min<sql_ulen>(valeur, 0x7fffffff));
    sql_syb_env* se = syb_env(s->connexion->env);
    sql_syb_file_pointer(s->connexion, &s->erreurs);
    syb_ct().ct_config(se->contexte, CS_SET, CS_TIMEOUT, &secondes, CS_UNUSED, nullptr);
    return SQL_SUCCESS;
}

sql_retour sql_syb_set_scroll_options(sql_stmt* s, uint16_t concurrence, sql_len keyset, uint16_t rowset)
{
    sql_syb_stmt* d = syb_st(s);
    if (concurrence != SQL_CONCUR_READ_ONLY) return poster(s, concurrence >= 2 && concurrence <= 4 ? "S1C00" : "S1108");
    if (keyset != 0) return poster(s, "S1107");
    // The rowset cannot change once the text is sent, as the bound arrays and the scratch offsets
    // depend on it.
    if (d->flags & SYB_ENVOYE) return poster(s, "S1010");
    d->rowset = std::max<uint16_t>(rowset, 1);
    return SQL_SUCCESS;
}

sql_retour sql_syb_param_options(sql_stmt* s, sql_ulen lignes, sql_ulen* ligne)
{
    sql_syb_stmt* d = syb_st(s);
    // At least one row, so 0 means the plain single-row case. Through ligne, execute stores the
    // statement's row count; a close forgets the pointer.
    d->param_lignes = uint32_t(std::clamp<sql_ulen>(lignes, 1, 0xffffffffu));
    d->ligne_ptr = ligne;
    return SQL_SUCCESS;
}

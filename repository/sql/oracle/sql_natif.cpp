/*
** repository/sql/oracle/sql_natif.cpp  --  what the two native drivers do alike
**
** SQLDriverConnect and its completion modes, the taking of a connection
** another driver held, SQLGetFunctions from a table,
** the growth of binding arrays and scratch blocks, the C type of
** SQL_C_DEFAULT, the escape clauses and the canned result sets of
** SQLGetTypeInfo, served from the driver's table without a server; the
** check of a cursor name and the listing of a driver's pseudo data source.
**
** Interface (sql_ora_int.h):  sql_natif_*
*/
#include "repository/sql/oracle/sql_ora_int.h"

#include "repository/sql/sql_lex.h"

#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

// The completion mode settles the path: the two COMPLETE modes become PROMPT or NOPROMPT from what
// the string holds, PROMPT hands everything to sql_login_dialogue, and NOPROMPT connects here
// through the driver's table. An unknown mode gets S1110, but only after the driver switch below
// has been done.
sql_retour sql_natif_driver_connect(sql_connexion* hdbc, uint32_t fenetre, const char* conn_in, int16_t len_in,
                                    char* conn_out, int16_t max_out, int16_t* len_out, uint16_t completion,
                                    const sql_pilote_table* table, uint32_t flag, bool mot_de_passe_requis)
{
    sql_erreur_liste* q = &hdbc->erreurs;
    // The flag tells which driver the connection belongs to. The earlier driver's data is given up
    // through its own table before the new one allocates, and the table and flag stay cleared in
    // between, so the connection never names a driver whose data is already released.
    if (hdbc->pilote != flag) {
        if (hdbc->table) hdbc->table->free_connect(hdbc);
        hdbc->table = nullptr;
        hdbc->pilote = 0;
        table->alloc_connect(hdbc->env, &hdbc);
        hdbc->table = table;
        hdbc->pilote = flag;
    }
    sql_connect_attr attr;
    if (completion == SQL_DRIVER_COMPLETE || completion == SQL_DRIVER_COMPLETE_REQUIRED) {
        sql_retour code = sql_connect_attr_lire(hdbc, &attr, conn_in, len_in);
        if (code < 0) return code;
        // A missing user always leads to the dialogue, while a missing password does so only if
        // the driver requires one. With mot_de_passe_requis false, a string with a user and no
        // password connects directly.
        if (!*attr.valeurs[SQL_CHAMP_USER] || (mot_de_passe_requis && !*attr.valeurs[SQL_CHAMP_PASSWORD]))
            completion = SQL_DRIVER_PROMPT;
        else
            completion = SQL_DRIVER_NOPROMPT;
    } else if (completion == SQL_DRIVER_NOPROMPT) {
        sql_retour code = sql_connect_attr_lire(hdbc, &attr, conn_in, len_in);
        if (code < 0) return code;
    }
    if (completion == SQL_DRIVER_PROMPT)
        return sql_login_dialogue(hdbc, fenetre, conn_in, len_in, conn_out, max_out, len_out);
    if (completion != SQL_DRIVER_NOPROMPT) return sql_poster(q, "S1110");

    /* The record without the pairs of the user and the password is the data-source argument. */
    char uid[SQL_VALEUR_MAX + 1], pwd[SQL_VALEUR_MAX + 1];
    std::memcpy(uid, attr.valeurs[SQL_CHAMP_USER], sizeof uid);
    std::memcpy(pwd, attr.valeurs[SQL_CHAMP_PASSWORD], sizeof pwd);
    sql_connect_attr_ajouter(hdbc, &attr, 0);
    sql_retour code = table->connect(hdbc, attr.chaine, int16_t(std::strlen(attr.chaine)), uid,
                                     int16_t(std::strlen(uid)), pwd, int16_t(std::strlen(pwd)));
    // The volatile pointer keeps the compiler from dropping writes to a buffer that is not read
    // again. The loop stands before the test of code, so a refused connection clears this copy
    // too.
    volatile char* v = pwd;
    for (size_t i = 0; i < sizeof pwd; ++i) v[i] = 0;
    if (code < 0) return code;
    sql_connect_attr_ajouter(hdbc, &attr, 1);
    size_t n = std::strlen(attr.chaine);
    // The full length is reported even when the text is cut: a string of 50 characters with
    // max_out 20 gives 19 characters, a terminator, *len_out 50 and warning 01004.
    if (len_out) *len_out = int16_t(n);
    if (conn_out && max_out > 0) {
        size_t pris = std::min(n, size_t(max_out - 1));
        std::memcpy(conn_out, attr.chaine, pris);
        conn_out[pris] = 0;
        if (pris < n) {
            sql_poster(q, "01004");
            code = SQL_SUCCESS_WITH_INFO;
        }
    }
    volatile char* w = attr.chaine;
    for (size_t i = 0; i < sizeof attr.chaine; ++i) w[i] = 0;
    return code;
}

// Does nothing for a connection without a driver or one already using this table. Otherwise the
// other driver frees its own data, and the connection is left with no table and flag 0.
void sql_natif_prendre(sql_connexion* hdbc, const sql_pilote_table* table)
{
    if (!hdbc->table || hdbc->table == table) return;
    hdbc->table->free_connect(hdbc);
    hdbc->table = nullptr;
    hdbc->pilote = 0;
}

// The table is indexed by function number and must cover 0 to 72; the bound is tested before the
// read. An 'x' marks a number refused like one out of range, '1' a supported function, and other
// characters give 0.
sql_retour sql_natif_get_functions(sql_connexion* hdbc, const char* table, uint16_t fonction, uint16_t* existe)
{
    if (fonction >= 73 || table[fonction] == 'x') return sql_poster(&hdbc->erreurs, "S1095");
    if (existe) *existe = table[fonction] == '1' ? 1 : 0;
    return SQL_SUCCESS;
}

// The statements form a ring, so the walk ends on coming back to the head, and an empty ring must
// be ruled out first. The first data slot holds the cursor name, compared without regard to case;
// sauf lets a statement take again the name it already has.
sql_stmt* sql_natif_stmt_nomme(sql_connexion* c, const char* nom, const sql_stmt* sauf)
{
    sql_stmt* tete = c->stmts;
    if (!tete) return nullptr;
    sql_stmt* s = tete;
    do {
        if (s != sauf && s->donnees[0] && strcasecmp(static_cast<const char*>(s->donnees[0]), nom) == 0) return s;
        s = s->suivant;
    } while (s != tete);
    return nullptr;
}

sql_retour sql_natif_nom_curseur(sql_stmt* s, char* destination, bool resultat_ouvert, const char* nom,
                                 int16_t longueur)
{
    // Counting up to 20, one past the longest accepted name, is enough to detect excess: a name of
    // 25 characters counts as 20 and is refused below with 34000. The destination therefore needs
    // 20 bytes, terminator included.
    if (longueur == SQL_NTS) longueur = int16_t(nom ? strnlen(nom, 20) : 0);
    if (longueur < 0 || longueur > 19) return sql_poster(&s->erreurs, "34000");
    if (resultat_ouvert) return sql_poster(&s->erreurs, "24000");
    std::string n(nom, size_t(longueur));
    if (sql_natif_stmt_nomme(s->connexion, n.c_str(), s)) return sql_poster(&s->erreurs, "3C000");
    std::memcpy(destination, n.c_str(), n.size() + 1);
    return SQL_SUCCESS;
}

sql_retour sql_natif_source(sql_env* e, uint32_t drapeau, const char* dsn_nom, uint32_t texte, char* dsn,
                            int16_t dsn_max, int16_t* dsn_len, char* descr, int16_t descr_max, int16_t* descr_len)
{
    // Each driver's bit in enumeration stands for an entry still to be listed. It is cleared on
    // the first call, so the next one with the same bit answers SQL_NO_DATA_FOUND.
    if (!(e->enumeration & drapeau)) return SQL_NO_DATA_FOUND;
    e->enumeration &= ~drapeau;
    char t[241] = {};
    sys_get_str2(e->ctx, nullptr, t, sizeof t, texte);
    sql_retour c1 = sql_copier_sortie(&e->erreurs, dsn_nom, dsn, dsn_max, dsn_len);
    sql_retour c2 = sql_copier_sortie(&e->erreurs, t, descr, descr_max, descr_len);
    return std::max(c1, c2);
}

// numero counts from 1 and nb is the capacity. Growth goes to the next multiple of 5 above numero,
// with 10 as the least: 3 gives 10, 12 gives 15, 15 gives 20. A failed allocation leaves the old
// array in place; after a success, pointers into the old one are stale.
bool sql_natif_agrandir(contexte_module* ctx, void** tableau, hmem* bloc, uint16_t* nb, size_t taille, uint16_t numero)
{
    if (numero <= *nb) return true;
    uint32_t n = std::max<uint32_t>(uint32_t(numero) / 5 * 5 + 5, 10);
    hmem nouveau = 0;
    void* p = dc_allouer(ctx, n * taille, &nouveau);
    if (!p) return false;
    if (*tableau) std::memcpy(p, *tableau, *nb * taille);
    if (*bloc) dc_liberer(ctx, *bloc);
    *tableau = p;
    *bloc = nouveau;
    *nb = uint16_t(n);
    return true;
}

// Unlike the growth of arrays, this copies nothing: the earlier content is lost whenever the block
// is replaced. The new block is obtained before the old is freed, so a failure leaves the caller's
// block and size unchanged.
bool sql_natif_scratch(contexte_module* ctx, uint8_t** p, hmem* bloc, size_t* actuelle, size_t taille)
{
    if (taille <= *actuelle && *p) return true;
    hmem nouveau = 0;
    void* q = dc_allouer(ctx, std::max<size_t>(taille, 16), &nouveau);
    if (!q) return false;
    if (*bloc) dc_liberer(ctx, *bloc);
    *p = static_cast<uint8_t*>(q);
    *bloc = nouveau;
    *actuelle = std::max<size_t>(taille, 16);
    return true;
}

// Exact numerics travel as text, which avoids rounding through a binary floating type. A type
// outside the list gives 0, which callers must tell apart from a C type.
int16_t sql_natif_type_c(int16_t type_sql)
{
    switch (type_sql) {
    case SQL_INTEGER: return SQL_C_LONG;
    case SQL_SMALLINT: return SQL_C_SHORT;
    case SQL_FLOAT:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_TIMESTAMP: return SQL_C_TIMESTAMP;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return SQL_C_BINARY;
    case SQL_CHAR:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR: return SQL_C_CHAR;
    default: return 0;
    }
}

/* ---- escape clauses ------------------------------------------------------------- */

namespace {

// Positions in separateurs count from 1: {5, 8} with '-' accepts 2024-01-31. Only the first n
// characters are looked at, and only their shape, so month 99 passes and so does text after them.
// The length test keeps the loop inside the string.
bool chiffres(const char* t, std::initializer_list<int> separateurs, char sep, int n)
{
    if (int(std::strlen(t)) < n) return false;
    for (int i = 0; i < n; ++i) {
        bool est_sep = std::find(separateurs.begin(), separateurs.end(), i + 1) != separateurs.end();
        if (est_sep ? t[i] != sep : !(t[i] >= '0' && t[i] <= '9')) return false;
    }
    return true;
}
bool forme_d(const char* t) { return chiffres(t, {5, 8}, '-', 10); }
bool forme_t(const char* t) { return chiffres(t, {3, 6}, ':', 8); }
// The order protects the reads: forme_d proves ten characters, so t[10] is at worst the
// terminator, and t + 11 is reached only after a space was found there.
bool forme_ts(const char* t) { return forme_d(t) && t[10] == ' ' && forme_t(t + 11); }

} // namespace

// Reads on from the shared sql_lex, so the caller must have stopped just after the clause's
// keyword; the closing brace is not consumed here. A null return means success, otherwise it is
// the SQLSTATE. With sortie null the clause is only checked. For example, d with '2024-01-31'
// gives TO_DATE('2024-01-31', 'YYYY-MM-DD').
const char* sql_natif_echappement(const char* nom, const sql_natif_fonction* fonctions, int nb, std::string* sortie)
{
    struct litteral {
        const char* nom;
        bool (*forme)(const char*);
        const char* format;
    };
    static const litteral litteraux[] = {
        {"d", forme_d, "YYYY-MM-DD"}, {"t", forme_t, "HH24:MI:SS"}, {"ts", forme_ts, "YYYY-MM-DD HH24:MI:SS"}};
    for (const litteral& l : litteraux) {
        if (strcasecmp(nom, l.nom) != 0) continue;
        if (sql_lex_suivant() != SQL_TOK_CHAINE || !l.forme(sql_lex.token)) return "37000";
        if (sortie) {
            /* The string goes back with its quotes doubled: what follows its checked
            ** shape stays inside the literal. */
            *sortie = "TO_DATE('";
            for (const char* p = sql_lex.token; *p; ++p) {
                if (*p == '\'') *sortie += '\'';
                *sortie += *p;
            }
            *sortie += "', '";
            *sortie += l.format;
            *sortie += "')";
        }
        return nullptr;
    }
    if (strcasecmp(nom, "fn") != 0) return "37000";
    if (sql_lex_suivant() != SQL_TOK_IDENT) return "37000";
    const sql_natif_fonction* f = nullptr;
    // The name is looked up before the parentheses are read, because the next call moves the lexer
    // to another token. Only calls with empty parentheses are accepted, and the replacement stands
    // for the whole call.
    for (int i = 0; i < nb; ++i)
        if (strcasecmp(sql_lex.token, fonctions[i].nom) == 0) f = &fonctions[i];
    if (sql_lex_suivant() != '(' || sql_lex_suivant() != ')' || !f) return "37000";
    if (sortie) *sortie = f->remplacement;
    return nullptr;
}

/* ---- canned result sets ------------------------------------------------------------ */

sql_retour sql_natif_type_info(sql_erreur_liste* l, sql_natif_fige* fige, const sql_type_info_ligne* table, int nb,
                               int16_t type)
{
    if (type == 0) {
        fige->ligne = table;
        fige->reste = uint32_t(nb);
    } else if (type >= -7 && type <= 12) {
        // A type within the range but absent from the table is no error: the result set is empty,
        // and the first read answers SQL_NO_DATA_FOUND.
        fige->ligne = table;
        fige->reste = 0;
        for (int i = 0; i < nb; ++i)
            if (table[i].type == type) {
                fige->ligne = &table[i];
                fige->reste = 1;
                break;
            }
    } else {
        return sql_poster(l, "S1004");
    }
    fige->type = type;
    return SQL_SUCCESS;
}

namespace {

// Row i starts at i times c.max in the bound buffer. The length stored is that of the whole text,
// even when cut: 12 characters with max 10 store 9 and a terminator, with length 12. A null text
// sets only the indicator.
void texte_ecrire(const sql_ora_colonne& c, uint32_t i, const char* t)
{
    sql_len* lg = c.longueurs ? c.longueurs + i : nullptr;
    if (!t) {
        if (lg) *lg = SQL_NULL_DATA;
        return;
    }
    size_t n = std::strlen(t);
    if (lg) *lg = sql_len(n);
    if (c.max <= 0) return;
    char* d = static_cast<char*>(c.tampon) + sql_len(i) * c.max;
    size_t pris = std::min(n, size_t(c.max - 1));
    std::memcpy(d, t, pris);
    d[pris] = 0;
}

// Values are packed two bytes apart whatever c.max says. The flag exists because -1 marks NULL in
// most columns but is a real type code (SQL_LONGVARCHAR) in column 2, which passes false.
void court_ecrire(const sql_ora_colonne& c, uint32_t i, int16_t v, bool null_si_moins_un)
{
    sql_len* lg = c.longueurs ? c.longueurs + i : nullptr;
    if (null_si_moins_un && v == -1) {
        if (lg) *lg = SQL_NULL_DATA;
        return;
    }
    std::memcpy(static_cast<char*>(c.tampon) + 2 * i, &v, 2);
    if (lg) *lg = 2;
}

} // namespace

sql_retour sql_natif_fige_lire(sql_erreur_liste* l, sql_natif_fige* fige, const sql_ora_colonne* colonnes,
                               uint16_t nb_colonnes, uint32_t rowset, sql_ulen* lues)
{
    uint32_t n = std::min(rowset, fige->reste);
    if (lues) *lues = n;
    if (n == 0) return SQL_NO_DATA_FOUND;
    /* Checked first: a column of the wrong type stores nothing and leaves the rows where they were. */
    for (uint16_t k = 0; k < nb_colonnes; ++k) {
        const sql_ora_colonne& c = colonnes[k];
        // A zero C type marks a column that is not bound; it is skipped here and in the copy
        // below.
        if (!c.type_c) continue;
        int col = k + 1;
        if (col > 13) return sql_poster(l, "S1002");
        // Columns 1, 4, 5, 6 and 13 are text, column 3 is a 4-byte integer and the others are
        // 2-byte integers. No conversion is done, so apart from the signed variants the bound type
        // must match exactly.
        bool texte = col == 1 || col == 13 || (col >= 4 && col <= 6);
        int16_t voulu = int16_t(texte ? SQL_C_CHAR : col == 3 ? SQL_C_LONG : SQL_C_SHORT);
        int16_t t = c.type_c == SQL_C_SLONG ? int16_t(SQL_C_LONG) : c.type_c == SQL_C_SSHORT ? int16_t(SQL_C_SHORT) : c.type_c;
        if (t != voulu) return sql_poster(l, "07006");
    }
    for (uint16_t k = 0; k < nb_colonnes; ++k) {
        const sql_ora_colonne& c = colonnes[k];
        if (!c.type_c) continue;
        int col = k + 1;
        for (uint32_t i = 0; i < n; ++i) {
            const sql_type_info_ligne& r = fige->ligne[i];
            switch (col) {
            case 1:
            case 13: texte_ecrire(c, i, r.nom); break;
            case 4: texte_ecrire(c, i, r.prefixe); break;
            case 5: texte_ecrire(c, i, r.suffixe); break;
            case 6: texte_ecrire(c, i, r.parametres); break;
            case 2: court_ecrire(c, i, r.type, false); break;
            case 3:
                if (r.precision == -1) {
                    if (c.longueurs) c.longueurs[i] = SQL_NULL_DATA;
                } else {
                    std::memcpy(static_cast<char*>(c.tampon) + 4 * i, &r.precision, 4);
                    if (c.longueurs) c.longueurs[i] = 4;
                }
                break;
            case 7: court_ecrire(c, i, r.nullable, true); break;
            case 8: court_ecrire(c, i, r.casse, true); break;
            case 9: court_ecrire(c, i, r.cherchable, true); break;
            case 10: court_ecrire(c, i, r.non_signe, true); break;
            case 11: court_ecrire(c, i, r.monnaie, true); break;
            case 12: court_ecrire(c, i, r.auto_incr, true); break;
            default: break;
            }
        }
    }
    // The position advances once all columns are copied, since each of them reads from the same
    // first row. Twenty rows read by 8 come as 8, 8 and 4, then SQL_NO_DATA_FOUND.
    fige->reste -= n;
    fige->ligne += n;
    return SQL_SUCCESS;
}

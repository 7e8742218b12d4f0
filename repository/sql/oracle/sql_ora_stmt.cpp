/*
** repository/sql/oracle/sql_ora_stmt.cpp  --  the Oracle 7 driver's statements, binding and fetching
**
** A prepared text is rewritten before Oracle sees it: "?" becomes ":n",
** escape clauses become Oracle text, and WHERE CURRENT OF a query's cursor
** becomes a ROWID comparison with that query's last fetched row.  An
** execution borrows the first free cursor of the connection's pool; a
** query keeps it until its end of data or its close.  Parameters and
** columns are bound as arrays of rows, once per parse: one execution sends
** every parameter row, one fetch brings a rowset.
**
** Interface (sql_ora_int.h):  the statement slots sql_ora_* of the driver table
*/
#include "repository/sql/oracle/sql_ora_int.h"

#include "platform/base/sys_temps.h"
#include "repository/api/bd.h"
#include "repository/sql/sql_lex.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

contexte_module* ctx_de(sql_stmt* s) { return s->connexion->env->ctx; }
sql_retour poster(sql_stmt* s, const char* etat) { return sql_poster(&s->erreurs, etat); }

const sql_natif_fonction fonctions_scalaires[] = {{"now", "sysdate"}};

/* The keywords the rewriting looks for. */
enum : int { MOT_CURRENT = 269, MOT_OF = 293, MOT_SELECT = 305, MOT_WHERE = 317 };

/* Where the lexer's current character is: the end of the token just read. */
const char* fin_token(const char* texte, size_t longueur)
{
    // The lexer holds one character of look-ahead, so its cursor stands one past the end of the
    // token. At the end of the text there is no such character (car is -1) and the cursor itself
    // is the end, clamped to the text.
    return sql_lex.car == -1 ? std::min(sql_lex.curseur, texte + longueur) : sql_lex.curseur - 1;
}

/* The cursor name after OF: the lexer splits a_b into a, "_" and b, so the
** pieces written without blanks between them are put back together. */
bool nom_curseur_lire(const char* texte, size_t longueur, std::string* nom)
{
    *nom = sql_lex.token;
    // Goes on as long as the look-ahead character could continue a name. The pieces are copied
    // from the source text rather than from the lexer's token, so they keep their spelling. OR-ing
    // 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61).
    for (;;) {
        const char* fin = fin_token(texte, longueur);
        if (sql_lex.car != '_' && !(sql_lex.car >= '0' && sql_lex.car <= '9') &&
            !((sql_lex.car | 0x20) >= 'a' && (sql_lex.car | 0x20) <= 'z'))
            return true;
        const char* debut = fin;
        int t = sql_lex_suivant();
        if (t == SQL_TOK_FIN) return true;
        *nom += std::string(debut, size_t(fin_token(texte, longueur) - debut));
    }
}

// Folds the explicitly signed C types onto the plain ones, so that the type switches for
// parameters and columns need one case for each integer size.
int16_t c_normal(int16_t t)
{
    if (t == SQL_C_SLONG) return SQL_C_LONG;
    if (t == SQL_C_SSHORT) return SQL_C_SHORT;
    return t;
}

/* Oracle 7-byte dates. */
void date_vers_oracle(const sql_timestamp& t, uint8_t* d)
{
    // Century and year of century are each stored plus 100, and the time fields plus 1 so that
    // midnight is not zero. 1997 gives 119 and 197, and 00:00:00 gives 1, 1, 1.
    d[0] = uint8_t(t.annee / 100 + 100);
    d[1] = uint8_t(t.annee % 100 + 100);
    d[2] = uint8_t(t.mois);
    d[3] = uint8_t(t.jour);
    d[4] = uint8_t(t.heure + 1);
    d[5] = uint8_t(t.minute + 1);
    d[6] = uint8_t(t.seconde + 1);
}

sql_timestamp date_depuis_oracle(const uint8_t* d)
{
    sql_timestamp t{};
    // Undoes both offsets of 100 in one step: (119 - 101) * 100 + 197 = 1997. The fields not
    // assigned here stay zero from the initialisation.
    t.annee = int16_t((d[0] - 101) * 100 + d[1]);
    t.mois = d[2];
    t.jour = d[3];
    t.heure = int16_t(d[4] - 1);
    t.minute = int16_t(d[5] - 1);
    t.seconde = int16_t(d[6] - 1);
    return t;
}

sql_ora_zone* lda_de(sql_stmt* s) { return &ora_cnx(s->connexion)->lda; }

// Reads the return code that the last OCI call left in the cursor's data area, so it must run
// before another call on the same cursor overwrites it.
sql_retour mapper(sql_stmt* s, sql_ora_curseur* k) { return sql_ora_erreur(&s->erreurs, lda_de(s), k->cda.rc); }

/* ---- parameters -------------------------------------------------------------- */

sql_len longueur_ligne(const sql_ora_param& p, uint32_t r) { return p.longueurs ? p.longueurs[r] : 0; }

// Chooses an Oracle type for each bound parameter and gives OCI the addresses to read at
// execution. In the scratch each parameter has its converted values, if it needs any, then one
// 16-bit indicator per row. preparer_valeurs and relier_ligne walk the same layout without storing
// offsets, so a change here must be made in all three.
sql_retour lier_parametres(sql_stmt* s)
{
    sql_ora_stmt* d = ora_st(s);
    sql_ora_curseur* k = d->curseur;
    // Decided afresh at each binding: one large binary parameter is enough to turn the whole
    // execution row by row.
    d->flags &= ~ORA_LIGNE_A_LIGNE;
    uint32_t lignes = std::max<uint32_t>(d->param_lignes, 1);
    size_t par_ligne = 0;
    for (uint16_t i = 0; i < d->nb_params; ++i) {
        const sql_ora_param& p = d->params[i];
        // A zero C type marks a number that was never bound or was reset. It takes no room in the
        // scratch and no bind call.
        if (!p.type_c) continue;
        par_ligne += 2;
        // Dates are 7 bytes apart, but 8 are reserved per row so that the 16-bit indicators behind
        // them start on an even offset: three rows use 21 bytes of 24. The 255-byte binary slots
        // reserve 256 for the same reason.
        if (p.type_c == SQL_C_TIMESTAMP) par_ligne += 8;
        if (p.type_c == SQL_C_BINARY && p.max < 253) par_ligne += 256;
    }
    if (!sql_natif_scratch(ctx_de(s), &d->lien, &d->lien_bloc, &d->lien_taille, par_ligne * lignes))
        return poster(s, "S1001");
    size_t place = 0;
    for (uint16_t i = 0; i < d->nb_params; ++i) {
        sql_ora_param& p = d->params[i];
        if (!p.type_c) continue;
        bool long_derive = false;
        if (p.type_c == SQL_C_DEFAULT) {
            int16_t t = sql_natif_type_c(p.type_sql);
            if (!t) return poster(s, "S1C00");
            // The resolved type is written back into the record, where preparer_valeurs and later
            // bindings find it.
            p.type_c = t;
            long_derive = p.type_sql == SQL_LONGVARBINARY || p.type_sql == SQL_LONGVARCHAR;
        }
        uint8_t* tampon = static_cast<uint8_t*>(p.tampon);
        switch (c_normal(p.type_c)) {
        case SQL_C_LONG: p.type_ora = 3; p.long_ora = 4; break;
        case SQL_C_SHORT: p.type_ora = 3; p.long_ora = 2; break;
        case SQL_C_FLOAT: p.type_ora = 4; p.long_ora = 4; break;
        case SQL_C_DOUBLE: p.type_ora = 4; p.long_ora = 8; break;
        case SQL_C_TIMESTAMP:
            p.type_ora = 12;
            p.long_ora = 7;
            // Oracle is given the scratch, not the caller's buffer, because the caller's
            // timestamps need converting to 7 bytes first.
            tampon = d->lien + place;
            place += 8 * lignes;
            break;
        case SQL_C_CHAR:
            p.type_ora = long_derive ? 8 : 5;
            // The caller's buffer is bound directly, with its size as both the maximum length and
            // the distance between rows. The text ends at its null byte, so the length array
            // serves only to mark nulls.
            p.long_ora = int32_t(std::min<sql_len>(p.max, 0x7fffffff));
            break;
        case SQL_C_BINARY:
            // A short binary is copied to a slot that starts with its own 2-byte length, so rows
            // of different lengths can go in one array execution. At most 252 data bytes plus 2
            // fit in the 255-byte slot.
            if (p.max < 253) {
                p.type_ora = 15;
                p.long_ora = 255;
                tampon = d->lien + place;
                place += 256 * lignes;
            } else {
                p.type_ora = long_derive ? 24 : 23;
                sql_len l0 = longueur_ligne(p, 0);
                p.long_ora = int32_t(l0 == SQL_NULL_DATA ? 0 : std::min<sql_len>(std::max<sql_len>(l0, 0), p.max));
                // A large binary is bound in place, and a bind carries a single length for the
                // whole array. The length set here is that of row 0; the rows are then executed
                // one at a time, each with its own length.
                d->flags |= ORA_LIGNE_A_LIGNE;
            }
            break;
        default: return poster(s, "S1C00");
        }
        auto* ind = reinterpret_cast<int16_t*>(d->lien + place);
        place += 2 * lignes;
        // OCI keeps these addresses and reads them at execution, so the scratch can be filled
        // after binding, but it must not move until the parameters are bound again. Markers count
        // from 1, hence i + 1.
        sql_oci().obndrn(&k->cda, i + 1, tampon, p.long_ora, p.type_ora, -1, ind, nullptr, -1, -1);
        sql_retour code = mapper(s, k);
        if (code < 0) return code;
    }
    if (d->positionne) {
        sql_ora_stmt* cible = ora_st(d->positionne);
        if (!cible->curseur) return poster(s, "24000");
        // Binds the ROWID field inside the target cursor's data area itself, so what is sent is
        // the row that cursor stands on when this statement executes.
        sql_oci().obndrn(&k->cda, d->rowid_numero, cible->curseur->cda.rid, ora_cnx(s->connexion)->taille_rowid, 11,
                         -1, nullptr, nullptr, -1, -1);
        sql_retour code = mapper(s, k);
        if (code < 0) return code;
    }
    return SQL_SUCCESS;
}

/* The values of every row into the scratch: dates, small binaries, indicators. */
void preparer_valeurs(sql_stmt* s)
{
    sql_ora_stmt* d = ora_st(s);
    uint32_t lignes = std::max<uint32_t>(d->param_lignes, 1);
    size_t place = 0;
    for (uint16_t i = 0; i < d->nb_params; ++i) {
        const sql_ora_param& p = d->params[i];
        if (!p.type_c) continue;
        uint8_t* valeurs = nullptr;
        // Tests the Oracle type that lier_parametres chose, not the C type, so that exactly the
        // parameters given a value area there advance past one here.
        if (p.type_ora == 12) {
            valeurs = d->lien + place;
            place += 8 * lignes;
        } else if (p.type_ora == 15) {
            valeurs = d->lien + place;
            place += 256 * lignes;
        }
        auto* ind = reinterpret_cast<int16_t*>(d->lien + place);
        place += 2 * lignes;
        for (uint32_t r = 0; r < lignes; ++r) {
            sql_len lg = longueur_ligne(p, r);
            bool nul = p.longueurs && lg == SQL_NULL_DATA;
            // An indicator of -1 sends a null whatever the value area holds, so the value of a
            // null row is not converted.
            ind[r] = nul ? -1 : 0;
            if (nul || !p.tampon) continue;
            const uint8_t* v = static_cast<const uint8_t*>(p.tampon) + sql_len(r) * p.max;
            if (p.type_ora == 12) {
                sql_timestamp t;
                // Timestamps lie one structure apart in the caller's array, and the buffer size
                // given for the parameter is not used for them. The copy also spares any need for
                // alignment.
                std::memcpy(&t, static_cast<const uint8_t*>(p.tampon) + sizeof t * r, sizeof t);
                date_vers_oracle(t, valeurs + 7 * r);
            } else if (p.type_ora == 15) {
                uint8_t* slot = valeurs + 255 * size_t(r);
                // A row's length is held between 0 and the buffer size; without a length array the
                // whole buffer is sent. The length goes in front, low byte first: 5 bytes give 05
                // 00 and then the data.
                sql_len n = p.longueurs ? std::clamp<sql_len>(lg, 0, std::min<sql_len>(p.max, 253)) : p.max;
                slot[0] = uint8_t(n & 0xff);
                slot[1] = uint8_t(n >> 8);
                std::memcpy(slot + 2, v, size_t(n));
            }
        }
    }
}

/* Row `r` of a row-by-row execution: every parameter bound again at that row's
** place, the raw values with the row's own length, then executed as row 0. */
sql_retour relier_ligne(sql_stmt* s, uint32_t r)
{
    // Walks the scratch exactly as lier_parametres laid it out, with the areas still sized for
    // every row, and moves each address on to row r. The values must already have been prepared.
    sql_ora_stmt* d = ora_st(s);
    uint32_t lignes = std::max<uint32_t>(d->param_lignes, 1);
    size_t place = 0;
    for (uint16_t i = 0; i < d->nb_params; ++i) {
        const sql_ora_param& p = d->params[i];
        if (!p.type_c) continue;
        uint8_t* tampon = static_cast<uint8_t*>(p.tampon);
        // For numbers, dates, short binaries and text the bound length is also the distance
        // between rows: 4 for a long, 7 for a date, 255 for a short binary slot.
        sql_len pas = p.long_ora;
        if (p.type_ora == 12 || p.type_ora == 15) {
            tampon = d->lien + place;
            place += (p.type_ora == 12 ? 8 : 256) * lignes;
        }
        auto* ind = reinterpret_cast<int16_t*>(d->lien + place) + r;
        place += 2 * lignes;
        int32_t lg = p.long_ora;
        if (p.type_ora == 23 || p.type_ora == 24) {
            sql_len l = longueur_ligne(p, r);
            // A large binary is sent with this row's length, but its rows lie a full buffer apart:
            // with a buffer of 1000 bytes, row 2 starts at 2000 even if it holds 10 bytes.
            lg = int32_t(l == SQL_NULL_DATA ? 0 : std::clamp<sql_len>(l, 0, p.max));
            pas = p.max;
        }
        if (tampon) tampon += sql_len(r) * pas;
        sql_oci().obndrn(&d->curseur->cda, i + 1, tampon, lg, p.type_ora, -1, ind, nullptr, -1, -1);
        sql_retour code = mapper(s, d->curseur);
        if (code < 0) return code;
    }
    // The parse between two rows discards the earlier bindings, so the ROWID has to be given again
    // along with the parameters.
    if (d->positionne && ora_st(d->positionne)->curseur)
        sql_oci().obndrn(&d->curseur->cda, d->rowid_numero, ora_st(d->positionne)->curseur->cda.rid,
                         ora_cnx(s->connexion)->taille_rowid, 11, -1, nullptr, nullptr, -1, -1);
    return SQL_SUCCESS;
}

/* ---- columns ------------------------------------------------------------------ */

sql_retour definir_colonnes(sql_stmt* s)
{
    sql_ora_stmt* d = ora_st(s);
    size_t par_ligne = 0;
    for (uint16_t i = 0; i < d->nb_colonnes; ++i) {
        if (!d->colonnes[i].type_c) continue;
        par_ligne += 6;
        if (d->colonnes[i].type_c == SQL_C_TIMESTAMP) par_ligne += 8;
    }
    size_t rowset = d->rowset;
    if (!sql_natif_scratch(ctx_de(s), &d->def, &d->def_bloc, &d->def_taille, par_ligne * rowset))
        return poster(s, "S1001");
    size_t place = 0;
    for (uint16_t i = 0; i < d->nb_colonnes; ++i) {
        sql_ora_colonne& c = d->colonnes[i];
        if (!c.type_c) continue;
        int type = 0;
        sql_len lg = c.max;
        uint8_t* tampon = static_cast<uint8_t*>(c.tampon);
        switch (c_normal(c.type_c)) {
        // Fixed-size types ignore the size the caller gave. The true size is written back to c.max
        // because finir_lignes uses it as the distance between rows.
        case SQL_C_LONG: type = 3; lg = c.max = 4; break;
        case SQL_C_FLOAT: type = 4; lg = c.max = 4; break;
        case SQL_C_SHORT: type = 3; lg = c.max = 2; break;
        case SQL_C_DOUBLE: type = 4; lg = c.max = 8; break;
        case SQL_C_TIMESTAMP:
            type = 12;
            // Oracle delivers 7 bytes into the scratch, while c.max becomes the 16 bytes of the
            // caller's timestamp. finir_lignes converts from one to the other.
            lg = 7;
            c.max = 16;
            tampon = d->def + place;
            place += 8 * rowset;
            break;
        // Above 2000 bytes the column is fetched with Oracle's long types, for text here and for
        // binary in the next case.
        case SQL_C_CHAR: type = c.max > 2000 ? 8 : 5; break;
        case SQL_C_BINARY: type = c.max > 2000 ? 24 : 23; break;
        default: return poster(s, "S1C00");
        }
        // With a rowset of 10, the indicators start at offset 0 of this part, the lengths at 20
        // and the codes at 40, and the next column begins at 60.
        auto* ind = reinterpret_cast<int16_t*>(d->def + place);
        auto* lgs = reinterpret_cast<uint16_t*>(d->def + place + 2 * rowset);
        auto* codes = reinterpret_cast<uint16_t*>(d->def + place + 4 * rowset);
        place += 6 * rowset;
        /* The data area counts lengths in 16 bits. */
        int longueur = int(std::min<sql_len>(lg, 65535));
        sql_oci().odefin(&d->curseur->cda, i + 1, tampon, longueur, type, -1, ind, nullptr, -1, -1, lgs, codes);
        sql_retour code = mapper(s, d->curseur);
        if (code < 0) return code;
    }
    return SQL_SUCCESS;
}

// Turns what the fetch left in the scratch into what the caller expects: dates converted, text
// terminated, lengths or nulls stored. `lignes` is the number of rows this fetch brought and may
// be less than the rowset, but the offsets still follow the full rowset.
sql_retour finir_lignes(sql_stmt* s, uint32_t lignes)
{
    sql_ora_stmt* d = ora_st(s);
    size_t rowset = d->rowset;
    size_t place = 0;
    sql_retour code = SQL_SUCCESS;
    for (uint16_t i = 0; i < d->nb_colonnes; ++i) {
        sql_ora_colonne& c = d->colonnes[i];
        if (!c.type_c) continue;
        bool date = c.type_c == SQL_C_TIMESTAMP;
        bool texte = c.type_c == SQL_C_CHAR;
        const uint8_t* dates = nullptr;
        if (date) {
            dates = d->def + place;
            place += 8 * rowset;
        }
        auto* ind = reinterpret_cast<const int16_t*>(d->def + place);
        auto* lgs = reinterpret_cast<const uint16_t*>(d->def + place + 2 * rowset);
        auto* codes = reinterpret_cast<const uint16_t*>(d->def + place + 4 * rowset);
        place += 6 * rowset;
        for (uint32_t r = 0; r < lignes; ++r) {
            char* v = static_cast<char*>(c.tampon) + sql_len(r) * c.max;
            if (date) {
                sql_timestamp t = date_depuis_oracle(dates + 7 * r);   /* the array's stride is the length given */
                std::memcpy(v, &t, sizeof t);
            }
            sql_len lg;
            // Each column of each row has its own return code. 1405 is Oracle's code for a null
            // value and 1406 for a truncated one.
            switch (codes[r]) {
            case 0:
                lg = date ? 16 : lgs[r];
                // The terminator is added only when it fits; text that fills the buffer exactly is
                // left without one here.
                if (texte && lgs[r] < c.max) v[lgs[r]] = 0;
                break;
            case 1405: lg = SQL_NULL_DATA; break;
            case 1406:
                code = SQL_SUCCESS_WITH_INFO;
                // For a truncated value the indicator holds the length before the cut, so a
                // 30-character value in a shorter buffer reports 30. The fetch goes on and ends
                // with SQL_SUCCESS_WITH_INFO.
                lg = ind[r];
                if (texte && lgs[r] < c.max) v[lgs[r]] = 0;
                break;
            // Any other code ends the work at once: the remaining rows and columns get no lengths.
            default: return sql_ora_erreur(&s->erreurs, lda_de(s), codes[r]);
            }
            if (c.longueurs) c.longueurs[r] = lg;
        }
    }
    return code;
}

// Zeroing the handle makes a second call on the same block do nothing.
void liberer_bloc(contexte_module* ctx, hmem* bloc)
{
    if (*bloc) dc_liberer(ctx, *bloc);
    *bloc = 0;
}

} // namespace

/* ---- the slots ------------------------------------------------------------------ */

sql_retour sql_ora_alloc_stmt(sql_connexion* c, sql_stmt** nouveau)
{
    // The generic statement already exists on entry; this adds the driver's private part and hangs
    // it in donnees[0]. Fields not set below are expected to arrive zeroed, since tests such as
    // the one for a missing text can read them before any write.
    sql_stmt* s = *nouveau;
    sql_ora_connexion* dc = ora_cnx(c);
    hmem bloc = 0;
    auto* d = static_cast<sql_ora_stmt*>(dc_allouer(c->env->ctx, sizeof(sql_ora_stmt), &bloc));
    if (!d) return sql_poster(&c->erreurs, "S1001");
    d->bloc = bloc;
    // The number comes from the connection's counter, so the default names given to its statements
    // differ and WHERE CURRENT OF can find one by name.
    std::snprintf(d->nom, sizeof d->nom, "SQL_CUR%u", dc->compteur_noms++);
    d->rowset = 1;
    d->param_lignes = 1;
    s->donnees[0] = d;
    return SQL_SUCCESS;
}

// Works in two passes over the text: the first checks it and numbers the markers, the second
// builds the rewritten text. The statement's own fields change only after both have succeeded, so
// a rejected text leaves the earlier one prepared. Nothing is sent to Oracle here; sql_ora_execute
// parses.
sql_retour sql_ora_prepare(sql_stmt* s, const char* texte, int32_t longueur)
{
    sql_ora_stmt* d = ora_st(s);
    if (longueur == SQL_NTS) longueur = texte ? int32_t(std::strlen(texte)) : 0;
    if (longueur < 0) return poster(s, "S1090");
    size_t n = size_t(longueur);

    /* First pass: checks, markers and the positioned clause. */
    bool requete = false;
    int marqueurs = 0, pas = 0;
    sql_stmt* positionne = nullptr;
    uint16_t rowid_numero = 0;
    /* The rank of the WHERE that opens WHERE CURRENT OF: other WHEREs (of
    ** sub-queries) stay as they are. */
    int rang_where = -1, rang_positionne = -1;
    sql_lex_debut(texte, n);
    int precedent = -1;
    for (int rang = 0;; ++rang) {
        int t = sql_lex_suivant();
        if (t == SQL_TOK_FIN) break;
        // Only the first token decides: a statement is a query when it begins with SELECT.
        if (rang == 0 && t == MOT_SELECT) requete = true;
        if (t == '?') ++marqueurs;
        else if (t == '{') {
            if (sql_lex_suivant() != SQL_TOK_IDENT) return poster(s, "37000");
            std::string nom = sql_lex.token;
            // Without an output string the call only checks the escape, and a non-null result is
            // the SQLSTATE to post. The function table's size is passed as a literal 1 here and in
            // the second pass, so a new entry in the table means changing both.
            if (const char* e = sql_natif_echappement(nom.c_str(), fonctions_scalaires, 1, nullptr)) return poster(s, e);
            if (sql_lex_suivant() != '}') return poster(s, "37000");
            t = '}';
        } else if (t == '}') return poster(s, "37000");
        else if (t == MOT_WHERE) {
            ++pas;
            rang_where = rang;
        } else if (t == MOT_CURRENT && precedent == MOT_WHERE) {
            ++pas;
            rang_positionne = rang_where;
        }
        else if (t == MOT_OF && precedent == MOT_CURRENT) {
            if (sql_lex_suivant() != SQL_TOK_IDENT) return poster(s, "37000");
            std::string nom;
            nom_curseur_lire(texte, n, &nom);
            if (nom.size() > 19) return poster(s, "34000");
            sql_stmt* cible = sql_natif_stmt_nomme(s->connexion, nom.c_str(), s);
            // The target must be another statement of this connection that was prepared as a
            // query; an unknown name and a non-query give the same SQLSTATE.
            if (!cible || !(ora_st(cible)->flags & ORA_REQUETE)) return poster(s, "34000");
            positionne = cible;
            // The ROWID takes the next marker number. In "update t set a = ? where current of c"
            // the "?" is 1 and the ROWID is 2, which gives "update t set a = :1 where ROWID = :2".
            rowid_numero = uint16_t(++marqueurs);
            ++pas;
            t = SQL_TOK_IDENT;
        }
        precedent = t;
    }

    /* Second pass: the text with its replacements. */
    std::string sortie;
    sortie.reserve(n + 16);
    const char* copie = texte;
    int numero = 0;
    // The lexer is one shared state, so it is started again for the second pass. Both passes
    // consume the same tokens per turn up to the positioned WHERE, which is what lets `rang` find
    // that WHERE again.
    sql_lex_debut(texte, n);
    for (int rang = 0;; ++rang) {
        int t = sql_lex_suivant();
        if (t == SQL_TOK_FIN) break;
        const char* fin = fin_token(texte, n);
        if (t == '?') {
            sortie.append(copie, size_t(fin - 1 - copie));
            char m[16];
            // Steps over the number kept for the ROWID. Without a positioned clause that number is
            // 0 and is never met, as counting starts at 1.
            if (++numero == rowid_numero) ++numero;
            std::snprintf(m, sizeof m, ":%d", numero);
            sortie += m;
            copie = fin;
        } else if (t == '{') {
            sortie.append(copie, size_t(fin - 1 - copie));
            sql_lex_suivant();
            std::string nom = sql_lex.token, remplacement;
            sql_natif_echappement(nom.c_str(), fonctions_scalaires, 1, &remplacement);
            sql_lex_suivant();
            sortie += remplacement;
            copie = fin_token(texte, n);
        } else if (t == MOT_WHERE && positionne && rang == rang_positionne && !requete) {
            // Keeps WHERE and the one character after it, then replaces everything up to the end
            // of the text by the ROWID comparison.
            const char* apres = std::min(fin + 1, texte + n);
            sortie.append(copie, size_t(apres - copie));
            char m[24];
            std::snprintf(m, sizeof m, "ROWID = :%u", unsigned(rowid_numero));
            sortie += m;
            copie = texte + n;
            break;
        }
    }
    sortie.append(copie, size_t(texte + n - copie));
    for (char& ch : sortie)
        if (std::isspace(static_cast<unsigned char>(ch))) ch = ' ';

    // The buffer only grows. The new block is obtained before the old one is freed, so a failed
    // allocation leaves the earlier text usable.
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
    d->positionne = positionne;
    d->rowid_numero = rowid_numero;
    // Drops a substitute fetch left in the statement, so that the next fetch reads from the cursor
    // again.
    d->fige = {};
    d->flags &= ~(ORA_PARSE | ORA_LIES | ORA_DEFINIES | ORA_REQUETE | ORA_FINI);
    if (requete) d->flags |= ORA_REQUETE;
    return SQL_SUCCESS;
}

sql_retour sql_ora_execute(sql_stmt* s)
{
    sql_ora_stmt* d = ora_st(s);
    sql_ora_connexion* dc = ora_cnx(s->connexion);
    // An open result must be read to its end or closed before the statement can execute again.
    if (d->flags & ORA_RESULTAT) return poster(s, "24000");
    if (!d->texte) return poster(s, "S1010");
    sql_ora_curseur* k = nullptr;
    for (sql_ora_curseur& c : dc->curseurs)
        if (!(c.flags & ORA_CURSEUR_OCCUPE)) {
            k = &c;
            break;
        }
    /* Five queries of the connection hold every cursor: this one waits for a close. */
    if (!k) return sql_erreur_poster(&s->erreurs, "S1000", 0, "[VQORACLE7] every cursor of the connection holds an open query", SQL_NTS);
    if (!(k->flags & ORA_CURSEUR_OUVERT)) {
        sql_oci().oopen(&k->cda, &dc->lda, nullptr, -1, -1, nullptr, -1);
        sql_retour code = mapper(s, k);
        if (code < 0) return code;
        k->flags |= ORA_CURSEUR_OUVERT;
    }
    // A parse is reusable only on the same cursor, and only if no other statement has used it
    // since. Each execution stamps the cursor and the statement with a new number: if A ran with 7
    // and B then took the cursor with 8, A finds 7 against 8 and parses again.
    if (d->tampon != k->tampon || d->curseur != k) d->flags &= ~(ORA_PARSE | ORA_LIES | ORA_DEFINIES);
    ++dc->tampons;
    k->tampon = d->tampon = dc->tampons;
    d->curseur = k;
    if (!(d->flags & ORA_PARSE)) {
        // The parse is deferred (fourth argument 1), so an error in the text may appear only at a
        // later call on the cursor.
        sql_oci().oparse(&k->cda, d->texte, -1, 1, 2);
        sql_retour code = mapper(s, k);
        if (code < 0) return code;
        // Bindings and column definitions belong to a parse and are lost with a new one.
        d->flags = (d->flags | ORA_PARSE) & ~(ORA_LIES | ORA_DEFINIES);
    }
    /* The ROWID of the positioned-on query moves with its cursor: bound at each execution. */
    if (d->positionne) d->flags &= ~ORA_LIES;
    if (!(d->flags & ORA_LIES)) {
        sql_retour code = lier_parametres(s);
        if (code < 0) return code;
        d->flags |= ORA_LIES;
    }
    if (d->flags & ORA_REQUETE) {
        d->flags = (d->flags & ~ORA_RESULTAT) | ORA_EXECUTE;
        // A query is not executed here: it only reserves its cursor, and the first fetch executes
        // it. Other statements leave the cursor free, which is why the stamp above is needed.
        k->flags |= ORA_CURSEUR_OCCUPE;
    }
    // For a query too, the converted values and the null indicators are taken now. Parameters
    // bound in place are read from the caller's buffers only at the first fetch.
    preparer_valeurs(s);
    if (d->flags & ORA_REQUETE) {
        k->cda.rc = 0;
        d->nb_lignes = 0;
        return SQL_SUCCESS;
    }
    uint32_t lignes = std::max<uint32_t>(d->param_lignes, 1);
    if (!(d->flags & ORA_LIGNE_A_LIGNE)) {
        // One call sends every parameter row, and the count is the number of rows Oracle
        // processed.
        sql_oci().oexn(&k->cda, int(lignes), 0);
        d->nb_lignes = k->cda.rpc;
    } else {
        // Here nb_lignes counts the parameter rows executed, and it is also the index of the next
        // one. With three rows, an error in the second stops the loop with a count of 1.
        d->nb_lignes = 0;
        sql_retour code = relier_ligne(s, 0);
        if (code >= 0) sql_oci().oexn(&k->cda, 1, 0);
        while (code >= 0 && k->cda.rc == 0) {
            if (++d->nb_lignes >= lignes) break;
            sql_oci().oparse(&k->cda, d->texte, -1, 1, 2);
            if (k->cda.rc != 0) break;
            code = relier_ligne(s, d->nb_lignes);
            if (code < 0) break;
            sql_oci().oexn(&k->cda, 1, 0);
        }
        // The cursor is left with the bindings of a single row, so the next execution has to parse
        // and bind from the start.
        d->flags &= ~ORA_PARSE;
        if (code < 0) return code;
    }
    d->flags |= ORA_FINI;
    // Stored before the return code is mapped, so the caller learns how many rows went through
    // even when the execution failed.
    if (d->ligne_ptr) *d->ligne_ptr = d->nb_lignes;
    return mapper(s, k);
}

sql_retour sql_ora_exec_direct(sql_stmt* s, const char* texte, int32_t longueur)
{
    sql_retour code = sql_ora_prepare(s, texte, longueur);
    if (code < 0) return code;
    return sql_ora_execute(s);
}

// The first call after an execution runs the query and fetches in one exchange; later calls only
// fetch. The end of data or an error gives the cursor back to the pool.
sql_retour sql_ora_extended_fetch(sql_stmt* s, uint16_t sens, sql_len, sql_ulen* lues, uint16_t* statuts)
{
    sql_ora_stmt* d = ora_st(s);
    if ((sens >= 2 && sens <= 6) || sens == 8) return poster(s, "S1106");
    if (sens != SQL_FETCH_NEXT) return poster(s, "S1C00");
    auto statuer = [&](sql_ulen n) {
        // Statuses are written for the full rowset, so that rows beyond the last one fetched are
        // marked as absent.
        if (statuts)
            for (uint32_t i = 0; i < d->rowset; ++i) statuts[i] = i < n ? SQL_ROW_SUCCESS : SQL_ROW_NOROW;
        if (lues) *lues = n;
    };
    // The last rows were delivered as a success by an earlier call; this is where the end of data
    // is finally reported. The cursor may serve another statement by now and is not touched.
    if ((d->flags & ORA_REQUETE) && (d->flags & ORA_FINI)) {
        statuer(0);
        return SQL_NO_DATA_FOUND;
    }
    // When a substitute fetch is installed it supplies the rows and no Oracle cursor is used.
    if (d->fige.fetch) {
        sql_ulen n = 0;
        sql_retour code = d->fige.fetch(s, sens, 0, &n, statuts);
        if (code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO) statuer(n);
        else if (lues) *lues = 0;
        return code;
    }
    if (!(d->flags & ORA_PARSE)) return poster(s, "S1010");
    if (!(d->flags & ORA_RESULTAT)) return poster(s, "24000");
    sql_ora_curseur* k = d->curseur;
    if (!(d->flags & ORA_DEFINIES)) {
        sql_retour code = definir_colonnes(s);
        if (code < 0) return code;
        d->flags |= ORA_DEFINIES;
    }
    bool expire = false;
    if (d->flags & ORA_EXECUTE) {
        uint32_t debut = 0;
        if (d->delai_ms) {
            debut = sys_get_milliseconds();
            // With a delay set, the cursor is told not to wait for locked resources, so Oracle
            // answers 54 (resource busy) at once and the waiting is done below. The delay thus
            // bounds the wait for locks, not the running time of the query.
            sql_oci().oopt(&k->cda, 2, 4);
        }
        d->exact = d->max_lignes && d->max_lignes < d->rowset;
        d->cumul = 0;
        sql_oci().oexfet(&k->cda, d->rowset, 0, d->exact ? 1 : 0);
        if (d->delai_ms) {
            uint32_t precedent = debut;
            // Retries about once a second and calls the progress function in between. With a delay
            // of 5000 ms it gives up at the first check past 5000. The unsigned subtractions stay
            // right when the millisecond counter wraps.
            while (k->cda.rc == 54) {
                bd_test_progress(ctx_de(s));
                uint32_t maintenant = sys_get_milliseconds();
                if (maintenant - debut > d->delai_ms) break;
                if (maintenant - precedent >= 1000) {
                    precedent = maintenant;
                    sql_oci().oexfet(&k->cda, d->rowset, 0, d->exact ? 1 : 0);
                }
            }
            expire = k->cda.rc == 54;
            // Restoring the waiting mode is itself an OCI call and overwrites the return code, so
            // the fetch's own code is saved around it for the tests that follow.
            int16_t rc = k->cda.rc;
            sql_oci().oopt(&k->cda, 2, 0);
            k->cda.rc = rc;
        }
        if (k->cda.rc == 0) d->flags = (d->flags & ~ORA_RESULTAT) | ORA_LECTURE;
    } else if (d->flags & ORA_LECTURE) {
        sql_oci().ofen(&k->cda, d->rowset);
    }
    // Oracle counts rows from the start of the query, so the previous total is taken off. With a
    // rowset of 10 and 23 rows, the counter reads 10, 20, 23 and the fetches bring 10, 10 and 3.
    uint32_t n = k->cda.rpc - d->cumul;
    d->cumul = k->cda.rpc;
    d->nb_lignes = n;
    sql_retour code = mapper(s, k);
    if (code == SQL_NO_DATA_FOUND || expire || code < 0) {
        // The row count and the mapped code were taken above, before this call can change the data
        // area.
        if (!d->exact) sql_oci().ocan(&k->cda);
        k->flags &= ~ORA_CURSEUR_OCCUPE;
        // Another statement may take the released cursor, so parse, bindings and definitions are
        // all forgotten.
        d->flags = (d->flags & ~(ORA_PARSE | ORA_LIES | ORA_DEFINIES | ORA_RESULTAT)) | ORA_FINI;
        if (expire || code < 0) return code < 0 ? code : sql_retour(SQL_ERROR);
        // Oracle reports the end of data together with the last, partly filled rowset. Those rows
        // are returned as a success, and the next call reports the end.
        code = n ? SQL_SUCCESS : SQL_NO_DATA_FOUND;
    }
    if (code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO) {
        statuer(n);
        return finir_lignes(s, n);
    }
    statuer(0);
    return code;
}

sql_retour sql_ora_fetch(sql_stmt* s) { return sql_ora_extended_fetch(s, SQL_FETCH_NEXT, 0, nullptr, nullptr); }

sql_retour sql_ora_free_stmt(sql_stmt* s, uint16_t option)
{
    sql_ora_stmt* d = ora_st(s);
    contexte_module* ctx = ctx_de(s);
    sql_retour code = SQL_SUCCESS;
    switch (option) {
    case SQL_CLOSE:
    case SQL_DROP:
        // The query was reserved but never sent, so there is nothing to cancel at Oracle and
        // freeing the cursor is enough.
        if (d->curseur && (d->flags & ORA_EXECUTE)) d->curseur->flags &= ~ORA_CURSEUR_OCCUPE;
        if (d->curseur && (d->flags & ORA_LECTURE)) {
            sql_oci().ocan(&d->curseur->cda);
            d->curseur->flags &= ~ORA_CURSEUR_OCCUPE;
            d->flags &= ~ORA_RESULTAT;
            code = mapper(s, d->curseur);
        }
        if (option == SQL_DROP) {
            /* A positioned statement must not keep naming a query that is gone. */
            for (sql_stmt* t = s->suivant; t && t != s; t = t->suivant)
                if (ora_st(t) && ora_st(t)->positionne == s) ora_st(t)->positionne = nullptr;
            // The handles of these blocks are stored in `d`, so `d` itself goes last. donnees[0]
            // is cleared first, and the loop above skips a statement without a private part.
            liberer_bloc(ctx, &d->params_bloc);
            liberer_bloc(ctx, &d->colonnes_bloc);
            liberer_bloc(ctx, &d->lien_bloc);
            liberer_bloc(ctx, &d->def_bloc);
            liberer_bloc(ctx, &d->texte_bloc);
            liberer_bloc(ctx, &d->nom_bloc);
            s->donnees[0] = nullptr;
            dc_liberer(ctx, d->bloc);
            return code < 0 ? code : sql_retour(SQL_SUCCESS);
        }
        // A close keeps the column and parameter records but puts the row counts back to one. Of
        // the low eight flag bits only ORA_REQUETE survives; the higher bits are untouched.
        if (code < 0) return code;
        d->param_lignes = 1;
        d->ligne_ptr = nullptr;
        d->flags &= (ORA_REQUETE | ~uint32_t(0xff));
        d->rowset = 1;
        return SQL_SUCCESS;
    case SQL_UNBIND:
        // Records are marked unbound rather than freed, so the array can be filled again without
        // an allocation.
        for (uint16_t i = 0; i < d->nb_colonnes; ++i) d->colonnes[i].type_c = 0;
        d->flags &= ~ORA_DEFINIES;
        return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
        for (uint16_t i = 0; i < d->nb_params; ++i) d->params[i].type_c = 0;
        // An OCI binding lasts as long as its parse, so forgetting the parse is what gets rid of
        // the old addresses.
        d->flags &= ~(ORA_PARSE | ORA_LIES);
        return SQL_SUCCESS;
    default: return poster(s, "S1092");
    }
}

// Cancelling is a full close, so it also puts the rowset and the parameter row count back to one.
sql_retour sql_ora_cancel(sql_stmt* s) { return sql_ora_free_stmt(s, SQL_CLOSE); }

sql_retour sql_ora_bind_col(sql_stmt* s, uint16_t colonne, int16_t type_c, void* tampon, sql_len max, sql_len* lg)
{
    sql_ora_stmt* d = ora_st(s);
    if (!sql_natif_agrandir(ctx_de(s), reinterpret_cast<void**>(&d->colonnes), &d->colonnes_bloc, &d->nb_colonnes,
                            sizeof(sql_ora_colonne), colonne))
        return poster(s, "S1001");
    // Column numbers start at 1. Only the record is written here; the next fetch defines the
    // columns again, and that is where an unsupported type is refused.
    d->colonnes[colonne - 1] = {tampon, lg, max, type_c};
    d->flags &= ~ORA_DEFINIES;
    return SQL_SUCCESS;
}

sql_retour sql_ora_bind_parameter(sql_stmt* s, uint16_t numero, int16_t, int16_t type_c, int16_t type_sql, sql_ulen,
                                  int16_t echelle, void* tampon, sql_len max, sql_len* lg)
{
    sql_ora_stmt* d = ora_st(s);
    if (!sql_natif_agrandir(ctx_de(s), reinterpret_cast<void**>(&d->params), &d->params_bloc, &d->nb_params,
                            sizeof(sql_ora_param), numero))
        return poster(s, "S1001");
    // The direction and the precision are ignored, and every parameter is handled as input. The
    // last two fields, Oracle's type and length, stay zero until lier_parametres works them out.
    d->params[numero - 1] = {tampon, lg, max, type_c, type_sql, echelle, 0, 0};
    d->flags &= ~ORA_LIES;
    return SQL_SUCCESS;
}

sql_retour sql_ora_set_param(sql_stmt* s, uint16_t numero, int16_t type_c, int16_t type_sql, sql_ulen taille,
                             int16_t echelle, void* tampon, sql_len* lg)
{
    // This older call has no buffer size, so the declared size stands in for it, and it is then
    // also the distance between rows for text and binary.
    return sql_ora_bind_parameter(s, numero, SQL_PARAM_INPUT, type_c, type_sql, taille, echelle, tampon,
                                  sql_len(std::min<sql_ulen>(taille, 0x7fffffff)), lg);
}

sql_retour sql_ora_get_cursor_name(sql_stmt* s, char* nom, int16_t max, int16_t* longueur)
{
    sql_ora_stmt* d = ora_st(s);
    if (!(d->flags & ORA_RESULTAT)) return poster(s, "S1015");
    return sql_copier_sortie(&s->erreurs, d->nom, nom, max, longueur);
}

sql_retour sql_ora_set_cursor_name(sql_stmt* s, const char* nom, int16_t longueur)
{
    sql_ora_stmt* d = ora_st(s);
    return sql_natif_nom_curseur(s, d->nom, (d->flags & ORA_RESULTAT) != 0, nom, longueur);
}

sql_retour sql_ora_row_count(sql_stmt* s, sql_len* nb)
{
    sql_ora_stmt* d = ora_st(s);
    // For a query the count exists only once its end is reached, and it is then the size of the
    // last rowset fetched, not the total: 3 in the case of 23 rows fetched by 10.
    if (!(d->flags & ORA_FINI)) return poster(s, "S1010");
    if (nb) *nb = d->nb_lignes;
    return SQL_SUCCESS;
}

sql_retour sql_ora_set_stmt_option(sql_stmt* s, uint16_t option, sql_ulen valeur)
{
    sql_ora_stmt* d = ora_st(s);
    switch (option) {
    // The delay arrives in seconds. The cap keeps the product within 32 bits: 4,000,000 * 1000 =
    // 4,000,000,000, below 4,294,967,295. Zero leaves Oracle's normal waiting in place.
    case 0: d->delai_ms = uint32_t(std::min<sql_ulen>(valeur, 4000000) * 1000); return SQL_SUCCESS;
    case 1: d->max_lignes = uint32_t(std::min<sql_ulen>(valeur, 0xffffffffu)); return SQL_SUCCESS;
    case 2:
    case 3:
    case 4:
    case 5: return poster(s, "S1092");
    default: return poster(s, "S1C00");
    }
}

sql_retour sql_ora_set_scroll_options(sql_stmt* s, uint16_t concurrence, sql_len keyset, uint16_t rowset)
{
    sql_ora_stmt* d = ora_st(s);
    if (concurrence != SQL_CONCUR_READ_ONLY) return poster(s, concurrence >= 2 && concurrence <= 4 ? "S1C00" : "S1108");
    if (keyset != 0) return poster(s, "S1107");
    // The column arrays are laid out by the rowset, so its size may not change while a parse is in
    // force. A rowset of 0 is taken as 1.
    if (d->flags & ORA_PARSE) return poster(s, "S1010");
    d->rowset = std::max<uint16_t>(rowset, 1);
    return SQL_SUCCESS;
}

sql_retour sql_ora_param_options(sql_stmt* s, sql_ulen lignes, sql_ulen* ligne)
{
    sql_ora_stmt* d = ora_st(s);
    // The indicator arrays are sized by the row count, so another count moves every later
    // parameter in the scratch: from 1 row to 10, a parameter's indicators grow from 2 bytes to
    // 20. Binding again is therefore required.
    if (lignes != d->param_lignes) d->flags &= ~ORA_LIES;
    d->param_lignes = uint32_t(std::clamp<sql_ulen>(lignes, 1, 0xffff));
    d->ligne_ptr = ligne;
    return SQL_SUCCESS;
}

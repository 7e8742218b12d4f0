/*
** repository/sql/sybase/sql_syb_params.cpp  --  parameter values written into statements as literals
**
** Character values are quoted with their quotes doubled, so that no value
** can end its literal.  Binary values go as hexadecimal, with one marker
** byte 0x01 after a value that ends in 0x00 or 0x01 (and as the whole of an
** empty one): the server keeps trailing zero bytes only that way, and the
** fetch takes the marker off again.  Floating values keep every digit they
** have: a shorter form would change the stored number.  Texts go as the
** caller's bytes: the client library converts the character set.
**
** Interface (sql_syb_int.h):  sql_syb_texte_params
*/
#include "repository/sql/sybase/sql_syb_int.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

sql_len longueur_de(const sql_syb_param& p, int16_t type, uint32_t r, const uint8_t* v)
{
    sql_len l = p.longueurs ? p.longueurs[r] : sql_len(SQL_NTS);
    if (l == SQL_NTS) {
        /* An unmeasured text ends at its NUL, never past its row. */
        if (type == SQL_C_CHAR) return v ? sql_len(strnlen(reinterpret_cast<const char*>(v), size_t(p.max))) : 0;
        return p.max;
    }
    return l < 0 ? 0 : std::min(l, p.max);
}

/* The literal of row `r` of `p`; null or the SQLSTATE of a refusal. */
const char* litteral(sql_syb_param& p, uint32_t r, std::string* s, bool* apres)
{
    if (p.longueurs && p.longueurs[r] == SQL_NULL_DATA) {
        *s += "null";
        return nullptr;
    }
    int16_t type = p.type_c;
    if (type == SQL_C_DEFAULT) type = sql_natif_type_c(p.type_sql);
    const uint8_t* v = p.tampon ? static_cast<const uint8_t*>(p.tampon) + sql_len(r) * p.max : nullptr;
    char n[48];
    switch (type) {
    case SQL_C_CHAR:
    case SQL_C_BINARY: {
        sql_len l = longueur_de(p, type, r, v);
        if ((p.flags & SYB_PARAM_LONG) && l >= 256) {
            p.flags |= SYB_PARAM_APRES;
            *apres = true;
            *s += "null";
            return nullptr;
        }
        if (type == SQL_C_CHAR) {
            *s += '\'';
            for (sql_len i = 0; i < l; ++i) {
                if (v[i] == '\'') *s += '\'';
                *s += char(v[i]);
            }
            *s += '\'';
            return nullptr;
        }
        static const char chiffres[] = "0123456789abcdef";
        *s += "0x";
        for (sql_len i = 0; i < l; ++i) {
            *s += chiffres[v[i] >> 4];
            *s += chiffres[v[i] & 15];
        }
        if (l == 0 || v[l - 1] == 0x00 || v[l - 1] == 0x01) *s += "01";
        return nullptr;
    }
    case SQL_C_LONG:
    case SQL_C_SLONG: {
        int32_t x = 0;
        if (v) std::memcpy(&x, v, 4);
        std::snprintf(n, sizeof n, "%ld", long(x));
        break;
    }
    case SQL_C_SHORT:
    case SQL_C_SSHORT: {
        int16_t x = 0;
        if (v) std::memcpy(&x, v, 2);
        std::snprintf(n, sizeof n, "%hd", x);
        break;
    }
    case SQL_C_FLOAT: {
        float x = 0;
        if (v) std::memcpy(&x, v, 4);
        std::snprintf(n, sizeof n, "%.9g", double(x));
        break;
    }
    case SQL_C_DOUBLE: {
        double x = 0;
        if (v) std::memcpy(&x, v, 8);
        std::snprintf(n, sizeof n, "%.17g", x);
        break;
    }
    case SQL_C_TIMESTAMP: {
        sql_timestamp t{};
        if (p.tampon) std::memcpy(&t, static_cast<const uint8_t*>(p.tampon) + sizeof t * r, sizeof t);
        int k = std::snprintf(n, sizeof n, "'%04hd/%02hd/%02hd %02hd:%02hd:%02hd", t.annee, t.mois, t.jour, t.heure,
                              t.minute, t.seconde);
        if (t.fraction) k += std::snprintf(n + k, sizeof n - size_t(k), ":%03ld", long(t.fraction / 1000000));
        std::snprintf(n + k, sizeof n - size_t(k), "'");
        break;
    }
    default: return "S1C00";
    }
    *s += n;
    return nullptr;
}

/* The length of the marker at `p`: "?" or "@p" and digits (its number to `numero`); 0 when none. */
size_t marqueur(const char* p, const char* fin, int* numero)
{
    if (*p == '?') {
        *numero = 0;
        return 1;
    }
    if (*p != '@' || p + 2 >= fin || (p[1] != 'p' && p[1] != 'P') || !(p[2] >= '0' && p[2] <= '9')) return 0;
    size_t k = 2;
    int x = 0;
    while (p + k < fin && p[k] >= '0' && p[k] <= '9' && x < 100000) x = x * 10 + (p[k++] - '0');
    *numero = x;
    return k;
}

} // namespace

const char* sql_syb_texte_params(const char* texte, size_t longueur, sql_syb_param* params, uint16_t nb_params,
                                 uint32_t lignes, std::string* sortie, bool* longs_apres)
{
    sortie->clear();
    *longs_apres = false;
    for (uint16_t i = 0; i < nb_params; ++i) params[i].flags &= ~SYB_PARAM_APRES;
    const char* fin = texte + longueur;
    for (uint32_t r = 0; r < std::max<uint32_t>(lignes, 1); ++r) {
        if (r) *sortie += '\n';
        int suivant = 0;
        char quote = 0;
        for (const char* p = texte; p < fin;) {
            char ch = *p;
            if (quote) {
                if (ch == quote) quote = 0;
                *sortie += *p++;
                continue;
            }
            if (ch == '\'' || ch == '"') {
                quote = ch;
                *sortie += *p++;
                continue;
            }
            int numero = 0;
            size_t k = marqueur(p, fin, &numero);
            if (!k) {
                *sortie += *p++;
                continue;
            }
            int rang = numero ? numero - 1 : suivant;
            ++suivant;
            if (rang < 0 || rang >= nb_params || !params[rang].type_c) return "07001";
            if (const char* e = litteral(params[rang], r, sortie, longs_apres)) return e;
            p += k;
        }
    }
    return nullptr;
}

/*
** repository/sql/sql_chaine_connexion.cpp  --  connection strings: pairs, keys, and the login record
**
** A connection string is KEY=value pairs separated by ";", keys compared
** without regard to case, keys and values trimmed before use.  It comes
** from callers, from the user and from stored settings, so every reader
** here is bounded and refuses what it cannot split: a pair without "=", a
** brace left open, a value too long.  A value written in braces, as ODBC
** allows, may hold ";" ("PWD={a;b}", "}}" for "}"); a value built back into
** a string is braced when it holds one, so that a value never adds a key.
**
** Interface (dc.h):      sql_get_connect_key
** Interface (dc_int.h):  sql_paire_suivante, sql_valeur_contenu, sql_tailler, sql_login_table,
**                        sql_connect_attr_lire, sql_connect_attr_ajouter, sql_copier_sortie
*/
#include "repository/sql/dc_int.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// A field's place in its row is also the index of its value in attr->valeurs, and a row's place in
// the table is what attr->ligne holds. The "*" row has to stay last: sql_connect_attr_lire takes
// the first match and "*" matches whatever name is given, so a row behind it could not be reached.
const sql_login_ligne login_table[SQL_NB_LOGIN] = {
    {DC_ORACLE, "VQORACLE7", &dc_config::dlg_oracle, DC_DLG_ORACLE, 3,
     {{6, SQL_CHAMP_USER, "UID"}, {8, SQL_CHAMP_PASSWORD, "PWD"}, {10, SQL_CHAMP_AUTRE, "DBQ"}}},
    {DC_SYBASE, "VQSYBASE10", &dc_config::dlg_sybase, DC_DLG_SYBASE, 4,
     {{6, SQL_CHAMP_USER, "UID"}, {8, SQL_CHAMP_PASSWORD, "PWD"}, {10, SQL_CHAMP_AUTRE, "SERVER"},
      {12, SQL_CHAMP_AUTRE, "DATABASE"}}},
    {DC_ODBC, "*", &dc_config::dlg_odbc, DC_DLG_ODBC, 3,
     {{6, SQL_CHAMP_USER, "UID"}, {8, SQL_CHAMP_PASSWORD, "PWD"}, {4, SQL_CHAMP_SOURCE, "DSN"}}},
};

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool egal_sans_casse(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

/* The pairs of a string, blank ones skipped; false when one cannot be split. */
template <class F>
bool parcourir(const char* texte, size_t longueur, F&& f)
{
    // False means a pair that cannot be split. When f stops the walk by returning false the result
    // is still true, and the pairs behind are not looked at, so a caller that stops on an error of
    // its own must keep it in a flag.
    const char* p = texte;
    const char* fin = texte + longueur;
    sql_paire paire;
    while (sql_paire_suivante(&p, fin, &paire)) {
        if (!paire.egal && sql_tailler(paire.cle).empty()) continue;
        if (!paire.egal || paire.accolade_ouverte) return false;
        if (!f(paire)) break;
    }
    return true;
}

bool besoin_accolades(const char* v)
{
    // Blanks at either end would be trimmed off by the readers, and a leading "{" would be read as
    // an opening brace, so those need braces as much as ";" does.
    size_t n = std::strlen(v);
    if (!n) return false;
    if (blanc(v[0]) || blanc(v[n - 1]) || v[0] == '{') return true;
    return std::strpbrk(v, ";}") != nullptr;
}

void ajouter_valeur(std::string& s, const char* v)
{
    if (!besoin_accolades(v)) {
        s += v;
        return;
    }
    s += '{';
    // Each "}" is doubled so that sql_paire_suivante does not take it for the closing one: a}b;c
    // is written {a}}b;c}, and sql_valeur_contenu gives a}b;c back.
    for (const char* p = v; *p; ++p) {
        s += *p;
        if (*p == '}') s += '}';
    }
    s += '}';
}

} // namespace

std::string sql_tailler(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && blanc(s[a])) ++a;
    while (b > a && blanc(s[b - 1])) --b;
    return s.substr(a, b - a);
}

bool sql_paire_suivante(const char** p, const char* fin, sql_paire* paire)
{
    // Takes one pair off the front and moves *p behind its ";", or to fin, so calling again with
    // the same p walks the string. A ";" that ends the string adds no empty pair, since *p then
    // equals fin. Key and value are given raw, blanks and braces included.
    const char* debut = *p;
    if (debut >= fin) return false;
    *paire = sql_paire{};
    const char* q = debut;
    while (q < fin && *q != '=' && *q != ';') ++q;
    // No "=" before the separator: the whole piece becomes the key and egal stays false, which
    // lets callers skip a blank piece, as in A=1;;B=2, and refuse the others.
    if (q == fin || *q == ';') {
        paire->cle.assign(debut, q);
        *p = q < fin ? q + 1 : fin;
        return true;
    }
    paire->cle.assign(debut, q);
    paire->egal = true;
    const char* v = ++q;
    while (q < fin && (*q == ' ' || *q == '\t')) ++q;
    if (q < fin && *q == '{') {
        ++q;
        for (;;) {
            if (q >= fin) {
                paire->accolade_ouverte = true;
                break;
            }
            if (*q == '}') {
                if (q + 1 < fin && q[1] == '}') {
                    q += 2;
                    continue;
                }
                ++q;
                break;
            }
            ++q;
        }
    }
    while (q < fin && *q != ';') ++q;
    paire->valeur.assign(v, q);
    *p = q < fin ? q + 1 : fin;
    return true;
}

std::string sql_valeur_contenu(const std::string& v)
{
    // The bounds leave the outer braces out, and a "}" swallows the next one only if that is not
    // the closing brace: {a}}b} gives a}b. A value not enclosed on both sides is returned as it
    // stands, so blanks must be trimmed first.
    if (v.size() < 2 || v.front() != '{' || v.back() != '}') return v;
    std::string c;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        c += v[i];
        if (v[i] == '}' && i + 2 < v.size() && v[i + 1] == '}') ++i;
    }
    return c;
}

const sql_login_ligne* sql_login_table() { return login_table; }

sql_retour sql_copier_sortie(sql_erreur_liste* l, const char* texte, char* sortie, int16_t max, int16_t* longueur)
{
    size_t n = std::strlen(texte);
    // The full length is reported even when the text is cut: ten characters with max 8 give seven
    // and a terminator, *longueur 10 and the record 01004. A null sortie counts as a cut unless
    // the text is empty.
    if (longueur) *longueur = int16_t(std::min<size_t>(n, 0x7FFF));
    size_t pris = 0;
    if (sortie && max > 0) {
        pris = std::min(n, size_t(max - 1));
        std::memcpy(sortie, texte, pris);
        sortie[pris] = 0;
    }
    if (pris < n) return sql_erreur_poster(l, "01004", 0, nullptr, 0);
    return SQL_SUCCESS;
}

int sql_get_connect_key(contexte_module*, const char* chaine, char* tampon, int16_t taille, const char* cle)
{
    // Returns 0 with the value whole, 1 when it does not fit, and -1 when the key is absent, has
    // no content or the string cannot be split up to it. With taille at 0 or less, tampon is not
    // touched.
    size_t longueur = chaine ? ::strnlen(chaine, SQL_CHAINE_MAX + 1) : 0;
    if (longueur == 0 || longueur > SQL_CHAINE_MAX) return -1;
    std::string trouvee;
    bool ok = parcourir(chaine, longueur, [&](const sql_paire& paire) {
        std::string v = sql_tailler(paire.valeur);
        // A key with an empty value is passed over, so in UID=;UID=x the second one answers.
        if (v.empty() || !egal_sans_casse(sql_tailler(paire.cle), cle)) return true;
        trouvee = sql_valeur_contenu(v);
        return false;
    });
    if (!ok || trouvee.empty()) return -1;
    if (taille <= 0) return 1;
    size_t pris = std::min(trouvee.size(), size_t(taille - 1));
    std::memcpy(tampon, trouvee.data(), pris);
    tampon[pris] = 0;
    return pris < trouvee.size() ? 1 : 0;
}

sql_retour sql_connect_attr_lire(sql_connexion* hdbc, sql_connect_attr* attr, const char* conn_in, int32_t len_in)
{
    sql_erreur_liste* q = &hdbc->erreurs;
    if (len_in == SQL_NTS) len_in = conn_in ? int32_t(::strnlen(conn_in, SQL_ATTR_CHAINE_MAX + 1)) : 0;
    if (len_in < 0 || size_t(len_in) > SQL_ATTR_CHAINE_MAX) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
    // Zeroing first leaves a terminator behind the copied bytes and empty strings for the fields
    // the string does not name.
    std::memset(attr, 0, sizeof *attr);
    if (len_in == 0) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
    std::memcpy(attr->chaine, conn_in, size_t(len_in));
    dc_contexte* dc = dc_contexte_de(hdbc->env->ctx);
    bool profil = dc && dc->config.profil_fichier;

    /* First pass: the row of the driver, from the data source. */
    const sql_login_ligne* ligne = nullptr;
    bool trop_long = false;
    bool ok = parcourir(attr->chaine, size_t(len_in), [&](const sql_paire& paire) {
        std::string v = sql_valeur_contenu(sql_tailler(paire.valeur));
        if (v.empty()) return true;
        if (v.size() > SQL_VALEUR_MAX) {
            trop_long = true;
            return false;
        }
        if (!egal_sans_casse(sql_tailler(paire.cle), "DSN") || (v[0] != '\\' && !profil)) return true;
        for (const sql_login_ligne& l : login_table)
            if (std::strcmp(l.nom, "*") == 0 || strcasecmp(l.nom, v.c_str() + 1) == 0) {
                ligne = &l;
                break;
            }
        return false;
    });
    if (!ok || trop_long || !ligne) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);

    /* Second pass: every key must be one of the row's. */
    bool inconnue = false;
    ok = parcourir(attr->chaine, size_t(len_in), [&](const sql_paire& paire) {
        std::string v = sql_valeur_contenu(sql_tailler(paire.valeur));
        if (v.empty()) return true;
        if (v.size() > SQL_VALEUR_MAX) {
            inconnue = true;
            return false;
        }
        std::string k = sql_tailler(paire.cle);
        if (egal_sans_casse(k, "DSN")) {
            // The source is kept without its backslash, which sql_connect_attr_ajouter puts back
            // for the native rows. This test comes before the row's fields, so the DSN field of
            // the "*" row stays empty.
            const char* s = v[0] == '\\' ? v.c_str() + 1 : v.c_str();
            std::strncpy(attr->source, s, SQL_VALEUR_MAX);
            return true;
        }
        for (int i = 0; i < ligne->nb_champs; ++i)
            if (egal_sans_casse(k, ligne->champs[i].cle)) {
                // strncpy fills the rest with zeros, so when a key is repeated the last value
                // replaces even a longer earlier one entirely.
                std::strncpy(attr->valeurs[i], v.c_str(), SQL_VALEUR_MAX);
                return true;
            }
        inconnue = true;
        return false;
    });
    if (!ok || inconnue) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
    attr->ligne = int32_t(ligne - login_table);
    return SQL_SUCCESS;
}

void sql_connect_attr_ajouter(sql_connexion*, sql_connect_attr* attr, int avec_dsn)
{
    const sql_login_ligne& ligne = login_table[attr->ligne];
    std::string s;
    // With avec_dsn the string has the form DSN=\VQORACLE7;UID=u;PWD=p;DBQ=b. Without it the user
    // and password are left out as well, which gives \VQORACLE7;DBQ=b.
    if (avec_dsn) s = "DSN=";
    if (ligne.flag != DC_ODBC) s += '\\';
    ajouter_valeur(s, attr->source);
    for (int i = 0; i < ligne.nb_champs; ++i) {
        const sql_login_champ& c = ligne.champs[i];
        /* The data source leads the string already. */
        if (!*attr->valeurs[i] || c.genre == SQL_CHAMP_SOURCE) continue;
        if (!avec_dsn && c.genre != SQL_CHAMP_AUTRE) continue;
        s += ';';
        s += c.cle;
        s += '=';
        ajouter_valeur(s, attr->valeurs[i]);
    }
    size_t n = std::min(s.size(), SQL_ATTR_CHAINE_MAX);
    std::memcpy(attr->chaine, s.data(), n);
    attr->chaine[n] = 0;
}

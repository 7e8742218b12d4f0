/*
** repository/sql/sql_odbc_profil.cpp  --  ODBC data sources listed in a private profile file
**
** A site may list the data sources its users may reach in an INI file of
** its own, instead of the driver manager's list: with a section named in
** the layer's configuration, the pass-through lists that section's keys (in
** file order, each key's value as its description) and logs in through the
** layer's own login dialog.  The file is read as the profile-string calls
** of other platforms read it: "[section]" headers without regard to case,
** "key=value" lines, blanks around both dropped, lines beginning with ";"
** or "#" ignored.  The key list is bounded to 65,535 bytes; keys beyond are
** not listed.  The file is read once a listing, each key kept with its
** description: a file of a few thousand keys read again for each key's
** description, with each key compared to those before it, would hang the
** listing.
**
** Interface (sql_odbc_int.h):  sql_odbc_profil_sources, sql_odbc_profil_connect
*/
#include "repository/sql/sql_odbc_int.h"

#include "platform/base/mm.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>
#include <unordered_set>
#include <vector>

namespace {

constexpr size_t CLES_MAX = 65535;
constexpr size_t VALEUR_PROFIL_MAX = 240;

struct profil_entree {
    std::string cle, valeur;
};

std::string minuscules(std::string t)
{
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

std::vector<profil_entree> section_lire(const char* fichier, const char* section)
{
    std::vector<profil_entree> v;
    std::unordered_set<std::string> vues;
    std::ifstream in(fichier ? fichier : "");
    std::string ligne;
    bool dedans = false;
    while (std::getline(in, ligne)) {
        /* Texts end at a NUL, as the listing's block keeps them. */
        ligne.resize(std::strlen(ligne.c_str()));
        std::string t = sql_tailler(ligne);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            size_t f = t.find(']');
            std::string nom = sql_tailler(t.substr(1, f == std::string::npos ? std::string::npos : f - 1));
            dedans = strcasecmp(nom.c_str(), section) == 0;
            continue;
        }
        if (!dedans) continue;
        size_t e = t.find('=');
        profil_entree p{sql_tailler(t.substr(0, e)), e == std::string::npos ? "" : sql_tailler(t.substr(e + 1))};
        if (p.valeur.size() >= 2 && (p.valeur.front() == '"' || p.valeur.front() == '\'') &&
            p.valeur.back() == p.valeur.front())
            p.valeur = p.valeur.substr(1, p.valeur.size() - 2);
        if (p.cle.empty()) continue;
        /* The first of a key's lines gives its value, as the profile reads do. */
        if (vues.insert(minuscules(p.cle)).second) v.push_back(std::move(p));
    }
    return v;
}

void liste_liberer(sql_env* env)
{
    dc_liberer(env->ctx, env->profil_cles);
    env->profil_cles = 0;
    env->profil_curseur = 0;
}

} // namespace

sql_retour sql_odbc_profil_sources(sql_env* env, char* dsn, int16_t dsn_max, int16_t* dsn_len, char* description,
                                   int16_t descr_max, int16_t* descr_len)
{
    if (!(env->enumeration & DC_ODBC)) return SQL_NO_DATA_FOUND;
    dc_contexte* dc = dc_contexte_de(env->ctx);
    const char* fichier = dc->config.profil_fichier;
    const char* section = dc->config.profil_section;
    if (!env->profil_cles) {
        /* Each key, then its description, each ended by a NUL; the list
        ** by an empty key.  The bound counts the keys alone. */
        std::string cles;
        size_t octets_cles = 0;
        for (const profil_entree& p : section_lire(fichier, section)) {
            if (octets_cles + p.cle.size() + 2 > CLES_MAX) break;
            octets_cles += p.cle.size() + 1;
            cles += p.cle;
            cles += '\0';
            cles.append(p.valeur, 0, VALEUR_PROFIL_MAX);
            cles += '\0';
        }
        cles += '\0';
        hmem bloc = 0;
        char* p = static_cast<char*>(dc_allouer(env->ctx, cles.size(), &bloc));
        if (!p) return sql_erreur_poster(&env->erreurs, "S1001", 0, nullptr, 0);
        std::memcpy(p, cles.data(), cles.size());
        env->profil_cles = bloc;
        env->profil_curseur = 0;
    }
    const char* cles = static_cast<const char*>(mm_ptr(env->ctx, env->profil_cles));
    const char* cle = cles + env->profil_curseur;
    if (!*cle) {
        env->enumeration &= ~DC_ODBC;
        liste_liberer(env);
        return SQL_NO_DATA_FOUND;
    }
    const char* v = cle + std::strlen(cle) + 1;
    sql_retour r1 = sql_copier_sortie(&env->erreurs, cle, dsn, dsn_max, dsn_len);
    sql_retour r2 = sql_copier_sortie(&env->erreurs, v, description, descr_max, descr_len);
    env->profil_curseur += uint32_t(v + std::strlen(v) + 1 - cle);
    return r1 != SQL_SUCCESS || r2 != SQL_SUCCESS ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

sql_retour sql_odbc_profil_connect(sql_connexion* c, uint32_t fenetre, const char* conn_in, int16_t len_in,
                                   char* conn_out, int16_t max_out, int16_t* len_out, uint16_t completion)
{
    sql_retour r = sql_odbc_connexion_assurer(c);
    if (r < 0) return r;
    bool direct;
    sql_connect_attr attr;
    switch (completion) {
    case SQL_DRIVER_NOPROMPT:
        direct = true;
        break;
    case SQL_DRIVER_COMPLETE:
    case SQL_DRIVER_COMPLETE_REQUIRED:
        r = sql_connect_attr_lire(c, &attr, conn_in, len_in);
        if (r < 0) return r;
        direct = attr.valeurs[0][0] != 0;
        break;
    case SQL_DRIVER_PROMPT:
        direct = false;
        break;
    default:
        return sql_erreur_poster(&c->erreurs, "S1110", 0, nullptr, 0);
    }
    if (!direct) return sql_login_dialogue(c, fenetre, conn_in, len_in, conn_out, max_out, len_out);

    r = sql_connect_attr_lire(c, &attr, conn_in, len_in);
    if (r < 0) return r;
    const sql_login_ligne& ligne = sql_login_table()[attr.ligne];
    int iu = -1, ip = -1;
    for (int i = 0; i < ligne.nb_champs; ++i) {
        if (ligne.champs[i].genre == SQL_CHAMP_USER) iu = i;
        if (ligne.champs[i].genre == SQL_CHAMP_PASSWORD) ip = i;
    }
    r = sql_odbc_connect(c, attr.source, SQL_NTS, iu >= 0 ? attr.valeurs[iu] : "", SQL_NTS,
                         ip >= 0 ? attr.valeurs[ip] : "", SQL_NTS);
    if (r < 0) return r;
    sql_connect_attr_ajouter(c, &attr, 1);
    sql_retour copie = sql_copier_sortie(&c->erreurs, attr.chaine, conn_out, max_out, len_out);
    return copie != SQL_SUCCESS ? copie : r;
}

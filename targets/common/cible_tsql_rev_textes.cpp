/*
** targets/common/cible_tsql_rev_textes.cpp  --  the reverse callbacks of texts that the SQL Server and
**                                              Sybase libraries share: views, procedures, checks and
**                                              what follows "AS"
**
** Both catalogues keep an object's whole CREATE text; the model keeps what
** follows its CREATE words (and its name).  SQL Server delimits names with
** brackets, which become blanks: the model keeps names bare and the
** generator delimits them again; Sybase's double quotes stay.
**
** Interface (cible_tsql.h):  cible_tsql_nettoyer, cible_tsql_rev_view_txt, cible_tsql_rev_proc_text,
**                            cible_tsql_rev_check_text, cible_tsql_rev_apres_as
** Calls:  the host's services 12 (word search) and 27 (view text)
*/
#include "targets/common/cible_tsql.h"

#include "repository/api/rev.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

const meta_attr* A(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }

/* The text after a whole word and its blanks, or the whole text. */
std::string apres_mot(cible_descripteur* d, const std::string& t, const char* mot)
{
    auto chercher = cible_service<cs_texte_mot_chercher>(d, CS_TEXTE_MOT_CHERCHER);
    const char* p = chercher(t.c_str(), t.size(), mot);
    if (!p) return t;
    p += std::strlen(mot);
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
    return p;
}

}  // namespace

std::string cible_tsql_nettoyer(const char* t, bool crochets)
{
    std::string r = t ? t : "";
    if (crochets) {
        std::replace(r.begin(), r.end(), '[', ' ');
        std::replace(r.begin(), r.end(), ']', ' ');
    }
    return r;
}

int32_t cible_tsql_rev_view_txt(bool crochets, bd_base* db, ii* occ, const char* v, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    std::string t = apres_mot(D(d), cible_tsql_nettoyer(v, crochets), "CREATE VIEW");
    auto extraire = reinterpret_cast<rev_rappel_champ>(D(d)->services[CS_REV_TEXTE_EXTRAIRE2]);
    extraire(db, occ, t.c_str(), 0, d);
    return 1;
}

int32_t cible_tsql_rev_proc_text(bool crochets, bd_base* db, ii* occ, const char* v, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    std::string t = cible_tsql_nettoyer(v, crochets);
    auto chercher = cible_service<cs_texte_mot_chercher>(D(d), CS_TEXTE_MOT_CHERCHER);
    t = apres_mot(D(d), t, chercher(t.c_str(), t.size(), "CREATE PROCEDURE") ? "CREATE PROCEDURE" : "CREATE PROC");
    std::string nom = cible_texte(db, occ, A(db->ctx, "procedure", "nom"));
    if (!nom.empty() && chercher(t.c_str(), t.size(), nom.c_str())) t = apres_mot(D(d), t, nom.c_str());
    cible_ecrire_texte(db, *occ, A(db->ctx, "procedure", "definition"), t);
    return 1;
}

int32_t cible_tsql_rev_check_text(bool crochets, bd_base* db, ii* occ, const char* v)
{
    if (!*v || ii_est_nul(occ)) return 1;
    std::string t = cible_tsql_nettoyer(v, crochets);
    size_t o = t.find('(');
    if (o != std::string::npos) {
        o++;
        while (o < t.size() && t[o] == ' ') o++;
        t = t.substr(o);
        if (!t.empty() && t.back() == ')') t.pop_back();
    }
    cible_ecrire_texte(db, *occ, A(db->ctx, "contrainte", "definition"), t);
    return 1;
}

int32_t cible_tsql_rev_apres_as(bool crochets, bd_base* db, ii* occ, const char* v, void* d, const char* c,
                                const char* a)
{
    if (!*v || ii_est_nul(occ)) return 1;
    cible_ecrire_texte(db, *occ, A(db->ctx, c, a), apres_mot(D(d), cible_tsql_nettoyer(v, crochets), "AS"));
    return 1;
}

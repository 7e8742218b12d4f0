/*
** modeller/workmodes/synon/sdf_ecrire.cpp  --  the forms of an SDF file: quoted texts, dates, comments
**
** An SDF file is a sequence of records, one keyword or property a line.  The
** writers of fields and files share these forms: a quoted text doubles its
** apostrophes and writes the schema's replacement character as a blank; a
** comment is cut into lines of 71 bytes followed by a continuation "X", so
** that the outside tool (and our reader) joins them again byte for byte.
** Lines are counted in bytes: the base library reads and writes texts as
** bytes and has no double-byte code page, so a line never needs a shorter
** width.
**
** Interface (sdf_int.h):  sdf_mot, sdf_valeur, sdf_texte_echapper, sdf_commentaire_ecrire,
**                         sdf_commentaire_lignes, sdf_date_texte, sdf_date_ecrire, sdf_identifiant,
**                         sdf_colonne_virtuelle, sdf_progression_avancer
** Calls:  repository/api, platform/base (streams, dates, progress)
*/
#include "modeller/workmodes/synon/sdf_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

using namespace syn;

namespace {

/* Bytes of a comment line before its "X". */
constexpr size_t COMMENTAIRE_LARGEUR = 71;

}  // namespace

const char* sdf_mot(const sdf_export_ctx* x, uint32_t i) { return i < x->mots.size() ? x->mots[i].c_str() : ""; }
const char* sdf_valeur(const sdf_export_ctx* x, uint32_t i)
{
    return i < x->valeurs.size() ? x->valeurs[i].c_str() : "";
}

std::string sdf_texte_echapper(const std::string& texte, const char* remplacement)
{
    std::string r;
    r.reserve(texte.size() + 8);
    const char rc = remplacement ? remplacement[0] : 0;
    for (const char* p = texte.c_str(); *p;) {
        const char* s = str_next(ctx(), p);
        if (s <= p) s = p + 1;
        if (*p == '\'') r += "''";
        else if (rc && *p == rc) r += ' ';
        else r.append(p, size_t(s - p));
        p = s;
    }
    return r;
}

std::vector<std::string> sdf_commentaire_lignes(const std::string& texte)
{
    std::vector<std::string> lignes;
    size_t i = 0;
    for (; texte.size() - i >= COMMENTAIRE_LARGEUR; i += COMMENTAIRE_LARGEUR)
        lignes.push_back(texte.substr(i, COMMENTAIRE_LARGEUR) + "X");
    lignes.push_back(texte.substr(i));
    return lignes;
}

void sdf_commentaire_ecrire(sdf_export_ctx* x, const std::string& note)
{
    if (!x->commentaires || note.empty()) return;
    std::string t = ".";
    for (size_t i = 0; i < note.size(); ++i) {
        const char c = note[i];
        if (c == '\t') t += "    ";
        else if (c == '\r' && i + 1 < note.size() && note[i + 1] == '\n') continue;
        else if (c == '\n' || c == '\r') t += ' ';
        else t += c;
    }
    for (const std::string& l : sdf_commentaire_lignes(t)) es_ecrire_fmt(ctx(), x->flux, "%0$n", l.c_str());
}

std::string sdf_date_texte(contexte_module* c, uint32_t pkdate, bool heure)
{
    date_rec d{};
    pkdate_to_date(c, pkdate, &d);
    char t[32] = "";
    fmt_date(c, &d, heure ? "%H:%M:%S" : "%m/%d/%y", t, sizeof t);
    return t;
}

void sdf_date_ecrire(sdf_export_ctx* x, bool nul, uint32_t pkdate, bool heure)
{
    if (nul) return;
    const std::string t = sdf_date_texte(ctx(), pkdate, heure);
    es_ecrire_fmt(ctx(), x->flux, "    %0 = %1$n", sdf_mot(x, heure ? SDF_TIME : SDF_DATE), t.c_str());
}

std::string sdf_identifiant(bd_base* base, const ii& occ, const meta_attr* pont)
{
    std::string id = texte(base, occ, pont);
    if (!id.empty()) return id;
    /* An object the outside tool never saw: the prefix and the text of its time stamp. */
    const meta_comp* c = ii_to_pmcomp(base, occ.objet);
    const meta_attr* cle = c ? bd_pmattr_from_nom_tf(ctx(), c, "cle", bd_tool_filter(ctx())) : nullptr;
    std::string estampille;
    if (cle) {
        bd_valeur v{};
        bdut_consulter(base, &occ, cle, &v);
        char t[STR_TAILLE_VALEUR] = "";
        if (!(v.flags & BD_VAL_NUL) && to_str(base->ctx, t, v.type, bd_val(&v)) == 0) estampille = t;
        bd_mem_incr_decr(base->ctx, &v, 0);
    }
    return "ZEBQOR" + estampille;
}

bool sdf_colonne_virtuelle(const sdf_export_ctx* x, const ii& colonne)
{
    return vrai(x->base, colonne, A("colonne", "est_deriv_fn")) && vrai(x->base, colonne, A("colonne", "est_temporaire")) &&
           texte(x->base, colonne, A("colonne", "regle_deriv")) == x->egal;
}

void sdf_progression_avancer(sdf_export_ctx* x)
{
    if (!x->progression) return;
    progress_cmd(ctx(), PROGRESS_AVANCER, 1);
    if (progress_cmd(ctx(), PROGRESS_ANNULE) && domaines_annuler_confirmer()) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
}

/*
** targets/syb/syb_generer.cpp  --  the kinds qor_syb generates itself: user data types, rules, defaults,
**                                  user messages and syskeys
**
** The generators choose which named template runs on which occurrence; the
** text is the template file's.  Rules, defaults and user messages are
** followed by their bind statements (and preceded by the unbinds in the
** drop pass), for the columns and constraints of the schema being
** generated and the domains of its target.  A column whose user data type
** carries a default keeps that default bound until its own is bound:
** Sybase refuses a second binding, so the column is unbound first.
**
** Interface (syb_int.h):  syb_gen_user_data_type, syb_gen_rule, syb_gen_default, syb_gen_error_msg,
**     syb_gen_syskeys, syb_bind_rule, syb_bind_default, syb_bind_err_msg, syb_write_error_header
*/
#include "targets/syb/syb_int.h"

#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <string>

namespace {

enum : uint32_t { LISTE_DDL_HOTE = 21670, DDL_OBJET = 21 };

bool bit(const cible_descripteur* d, int32_t k) { return d->gen_flags & cible_bit(k); }

/* Bind or unbind one rule (default) through one of its links. */
void lier_un(cible_descripteur* d, const ii& objet_lie, const meta_attr* lien, bool lier, const char* t_lier,
             const char* t_delier, bool defaut)
{
    syb_descripteur* sd = syb_de(d);
    const syb_meta& m = sd->m;
    /* As SQL Server's: once a temporary column left out of the script is met,
    ** the later occurrences of this link get no bind statement either. */
    bool marque = true;
    for (ii o : cible_voisins(d->db, &objet_lie, lien)) {
        const meta_comp* c = ii_to_pmcomp(d->db, o.objet);
        if (c == m.colonne) {
            ii schema{};
            if (!cible_joindre(d->db, &o, m.colonne_le_repres_velq, &schema) || schema.objet != d->schema_ii.objet) continue;
            if (cible_entier(d->db, &o, m.colonne_est_temporaire) && !(d->options & CIBLE_OPT_COLONNES_TEMP)) marque = false;
            /* Every column of the schema, in both passes: its user data type's default goes first. */
            ii dom{}, defaut_dom{};
            if (defaut && cible_joindre(d->db, &o, m.colonne_le_domaine, &dom) &&
                cible_joindre(d->db, &dom, m.domaine_le_defaut, &defaut_dom))
                cible_templ(d, "unbind_default", &o);
        } else if (c == m.domaine) {
            ii sgbd{}, sgbd_schema{};
            cible_joindre(d->db, &o, m.domaine_le_sgbd, &sgbd);
            cible_joindre(d->db, &d->schema_ii, m.schema_le_sgbd, &sgbd_schema);
            if (sgbd.objet != sgbd_schema.objet) continue;
        }
        if (lier && marque) cible_templ(d, t_lier, &o);
        else if (!lier) cible_templ(d, t_delier, &o);
    }
}

void lier_tous(cible_descripteur* d, const meta_attr* les, const meta_attr* lien, int32_t lier, const char* t_lier,
               const char* t_delier, bool defaut = false)
{
    for (const ii& r : cible_voisins(d->db, &d->project_ii, les)) lier_un(d, r, lien, lier != 0, t_lier, t_delier, defaut);
}

/* Rules and defaults: created then bound, or unbound then dropped. */
void regles_ou_defauts(cible_descripteur* d, int32_t creer, int32_t genre, uint32_t option, const meta_attr* les,
                       const char* t_creer, const char* t_detruire,
                       void (*lier)(cible_descripteur*, const meta_attr*, int32_t), const meta_attr* par_domaines,
                       const meta_attr* par_colonnes)
{
    cible_tsql_regles_ou_defauts(d, creer, genre, (syb_de(d)->sql_options & option) != 0, les, t_creer, t_detruire, lier,
                                 par_domaines, par_colonnes);
}

std::vector<ii> tables(cible_descripteur* d)
{
    std::vector<ii> r;
    cible_enum e;
    cible_enum_debut_srv(d, &e, 0);
    ii t{};
    while (cible_enum_suivant_srv(d, &e, &t)) r.push_back(t);
    return r;
}

}  // namespace

void syb_gen_user_data_type(cible_descripteur* d, int32_t creer)
{
    syb_descripteur* sd = syb_de(d);
    cible_tsql_gen_user_data_type(sd->m, d, creer, (sd->sql_options & SYB_TOUS_TYPES_USER) != 0);
}

void syb_bind_rule(cible_descripteur* d, const meta_attr* lien, int32_t lier)
{
    lier_tous(d, syb_de(d)->m.projet_les_rule, lien, lier, "bind_rule", "unbind_rule");
}

void syb_bind_default(cible_descripteur* d, const meta_attr* lien, int32_t lier)
{
    lier_tous(d, syb_de(d)->m.projet_les_defaut, lien, lier, "bind_default", "unbind_default", true);
}

void syb_gen_rule(cible_descripteur* d, int32_t creer)
{
    const syb_meta& m = syb_de(d)->m;
    regles_ou_defauts(d, creer, CIBLE_RULE, SYB_BIND_RULE, m.projet_les_rule, "create_rule", "drop_rule", syb_bind_rule,
                      m.rule_les_domaine, m.rule_les_colonne);
}

void syb_gen_default(cible_descripteur* d, int32_t creer)
{
    const syb_meta& m = syb_de(d)->m;
    regles_ou_defauts(d, creer, CIBLE_DEFAUT, SYB_BIND_DEFAULT, m.projet_les_defaut, "create_default", "drop_default",
                      syb_bind_default, m.defaut_les_domaine, m.defaut_les_colonne);
}

void syb_write_error_header(cible_descripteur* d, ii* message, int32_t genre)
{
    if (!(d->options & CIBLE_OPT_ENTETES)) return;
    std::string mot = cible_mot(d, genre, 0);
    if (mot.size() > 50) mot.resize(50);
    std::string numero = cible_texte(d->db, message, syb_de(d)->m.msg_erreur_numero);
    char f[256] = "";
    sys_get_str_ind2(d->ctx, nullptr, f, sizeof f, LISTE_DDL_HOTE, DDL_OBJET);
    if (!*f) return;
    std::string texte = str_fmt_texte(d->ctx, f, mot.c_str(), numero.c_str());
    cible_commentaire(d, texte.c_str(), 100, CIBLE_BLOC_REGLE_AVANT | CIBLE_BLOC_REGLE_APRES | CIBLE_BLOC_LIGNE_VIDE, 0);
}

void syb_bind_err_msg(cible_descripteur* d, int32_t lier)
{
    const syb_meta& m = syb_de(d)->m;
    for (const ii& msg : cible_voisins(d->db, &d->schema_ii, m.schema_les_msg_erreur))
        for (ii c : cible_voisins(d->db, &msg, syb_de(d)->mp.msg_erreur_les_contrainte)) cible_templ(d, lier ? "bind_message" : "unbind_message", &c);
}

void syb_gen_error_msg(cible_descripteur* d, int32_t creer)
{
    if (!bit(d, CIBLE_MESSAGE)) return;
    bool lies = syb_de(d)->sql_options & SYB_BIND_MESSAGE;
    if (!creer && lies) syb_bind_err_msg(d, 0);
    for (ii msg : cible_voisins(d->db, &d->schema_ii, syb_de(d)->m.schema_les_msg_erreur)) {
        syb_write_error_header(d, &msg, CIBLE_MESSAGE);
        cible_templ(d, creer ? "create_message" : "drop_message", &msg);
    }
    if (creer && lies) syb_bind_err_msg(d, 1);
}

void syb_gen_syskeys(cible_descripteur* d, int32_t creer)
{
    if (!bit(d, CIBLE_SYSKEYS)) return;
    const syb_meta& m = syb_de(d)->m;
    std::vector<ii> ts = tables(d);
    auto primaire = [&](const ii& k) {
        return !cible_nul(d->db, &k, m.combinaison_categorie) && !cible_nul(d->db, &k, m.combinaison_no_cle) &&
               cible_entier(d->db, &k, m.combinaison_categorie) == 0 && cible_entier(d->db, &k, m.combinaison_no_cle) == 0;
    };
    auto etrangere = [&](const ii& k) { return cible_entier(d->db, &k, m.combinaison_categorie) == 1; };
    auto passe = [&](bool pk, const char* gabarit, bool commentaire) {
        for (const ii& t : ts)
            for (ii k : cible_voisins(d->db, &t, m.table_les_combinaison)) {
                if (pk ? !primaire(k) : !etrangere(k)) continue;
                if (commentaire) cible_commentaire_objet(d, &k, CIBLE_SYSKEYS);
                cible_templ(d, gabarit, &k);
            }
    };
    if (creer) {
        passe(true, "create_pk_syskeys", true);
        passe(false, "create_fk_syskeys", true);
    } else {
        passe(false, "drop_fk_syskeys", false);
        passe(true, "drop_pk_syskeys", false);
    }
}

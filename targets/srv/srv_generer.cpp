/*
** targets/srv/srv_generer.cpp  --  the kinds qor_srv generates itself: user data types, rules, defaults,
**                                  user messages and syskeys
**
** The generators choose which named template runs on which occurrence; the
** text is the template file's.  Rules and defaults are followed by their
** bind statements (and preceded by the unbinds in the drop pass), for the
** columns of the schema being generated and the domains of its target.
**
** Interface (srv_int.h):  srv_gen_user_data_type, srv_gen_rule, srv_gen_default, srv_gen_error_msg,
**     srv_gen_syskeys, srv_bind_rule, srv_bind_default, srv_write_error_header
*/
#include "targets/srv/srv_int.h"

#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <string>

namespace {

// The string list and the index within it that srv_write_error_header hands to sys_get_str_ind2
// for the format of its heading.
enum : uint32_t { LISTE_DDL_HOTE = 21670, DDL_OBJET = 21 };

// Tells whether kind k was asked for: each kind has its own bit in gen_flags, which cible_bit
// makes from the kind's number.
bool bit(const cible_descripteur* d, int32_t k) { return d->gen_flags & cible_bit(k); }

/* Bind or unbind one rule (default) through one of its links. */
void lier_un(cible_descripteur* d, const ii& objet_lie, const meta_attr* lien, bool lier, const char* t_lier,
             const char* t_delier)
{
    srv_descripteur* sd = srv_de(d);
    const srv_meta& m = sd->m;
    bool marque = true;
    // The link can lead to columns or to domains, depending on the attribute the caller passes, so
    // the concept of each occurrence is tested before its filter is chosen.
    for (ii o : cible_voisins(d->db, &objet_lie, lien)) {
        const meta_comp* c = ii_to_pmcomp(d->db, o.objet);
        if (c == m.colonne) {
            ii schema{};
            // A rule belongs to the project and may be linked to columns of several schemas; only
            // columns whose schema is the one being generated go on to the template. A column with
            // no schema is passed over as well.
            if (!cible_joindre(d->db, &o, m.colonne_le_repres_velq, &schema) || schema.objet != d->schema_ii.objet) continue;
            if (cible_entier(d->db, &o, m.colonne_est_temporaire) && !(d->options & CIBLE_OPT_COLONNES_TEMP)) marque = false;
        } else if (c == m.domaine) {
            ii sgbd{}, sgbd_schema{};
            cible_joindre(d->db, &o, m.domaine_le_sgbd, &sgbd);
            // A domain hangs from a DBMS and not from a schema, so its DBMS is compared with the
            // one the current schema targets.
            cible_joindre(d->db, &d->schema_ii, m.schema_le_sgbd, &sgbd_schema);
            if (sgbd.objet != sgbd_schema.objet) continue;
        }
        if (lier && marque) cible_templ(d, t_lier, &o);
        else if (!lier) cible_templ(d, t_delier, &o);
    }
}

// Walks the project's occurrences reached by `les` (rules or defaults) and follows `lien` from
// each of them. A `lier` of 0 runs the unbind template, any other value the bind one.
void lier_tous(cible_descripteur* d, const meta_attr* les, const meta_attr* lien, int32_t lier, const char* t_lier,
               const char* t_delier)
{
    for (const ii& r : cible_voisins(d->db, &d->project_ii, les)) lier_un(d, r, lien, lier != 0, t_lier, t_delier);
}

/* Rules and defaults: created then bound, or unbound then dropped. */
void regles_ou_defauts(cible_descripteur* d, int32_t creer, int32_t genre, uint32_t option, const meta_attr* les,
                       const char* t_creer, const char* t_detruire,
                       void (*lier)(cible_descripteur*, const meta_attr*, int32_t), const meta_attr* par_domaines,
                       const meta_attr* par_colonnes)
{
    // The sequence itself is shared T-SQL code; what is added here is the user's choice, the bit
    // of sql_options reduced to a bool, and the function that writes the binds.
    cible_tsql_regles_ou_defauts(d, creer, genre, (srv_de(d)->sql_options & option) != 0, les, t_creer, t_detruire, lier,
                                 par_domaines, par_colonnes);
}

// Gathers the tables in a vector because srv_gen_syskeys goes through them twice, once for each
// kind of key, while the enumeration moves forward only.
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

void srv_gen_user_data_type(cible_descripteur* d, int32_t creer)
{
    srv_descripteur* sd = srv_de(d);
    cible_tsql_gen_user_data_type(sd->m, d, creer, (sd->sql_options & SRV_TOUS_TYPES_USER) != 0);
}

// Its signature must stay that of the `lier` pointer of regles_ou_defauts, through which
// srv_gen_rule passes it on. `lien` is the rule's link to its domains or to its columns.
void srv_bind_rule(cible_descripteur* d, const meta_attr* lien, int32_t lier)
{
    lier_tous(d, srv_de(d)->m.projet_les_rule, lien, lier, "bind_rule", "unbind_rule");
}

void srv_bind_default(cible_descripteur* d, const meta_attr* lien, int32_t lier)
{
    lier_tous(d, srv_de(d)->m.projet_les_defaut, lien, lier, "bind_default", "unbind_default");
}

void srv_gen_rule(cible_descripteur* d, int32_t creer)
{
    const srv_meta& m = srv_de(d)->m;
    regles_ou_defauts(d, creer, CIBLE_RULE, SRV_BIND_RULE, m.projet_les_rule, "create_rule", "drop_rule", srv_bind_rule,
                      m.rule_les_domaine, m.rule_les_colonne);
}

void srv_gen_default(cible_descripteur* d, int32_t creer)
{
    const srv_meta& m = srv_de(d)->m;
    regles_ou_defauts(d, creer, CIBLE_DEFAUT, SRV_BIND_DEFAULT, m.projet_les_defaut, "create_default", "drop_default",
                      srv_bind_default, m.defaut_les_domaine, m.defaut_les_colonne);
}

void srv_write_error_header(cible_descripteur* d, ii* message, int32_t genre)
{
    // Without the headers option nothing is written, and the message's own template still runs in
    // srv_gen_error_msg.
    if (!(d->options & CIBLE_OPT_ENTETES)) return;
    std::string mot = cible_mot(d, genre, 0);
    // Bounds the kind's word before it goes into the format: a word of 60 characters keeps its
    // first 50.
    if (mot.size() > 50) mot.resize(50);
    std::string numero = cible_texte(d->db, message, srv_de(d)->m.msg_erreur_numero);
    char f[256] = "";
    sys_get_str_ind2(d->ctx, nullptr, f, sizeof f, LISTE_DDL_HOTE, DDL_OBJET);
    // An empty format means that the string was not found, and the heading is then left out.
    if (!*f) return;
    std::string texte = str_fmt_texte(d->ctx, f, mot.c_str(), numero.c_str());
    cible_commentaire(d, texte.c_str(), 100, CIBLE_BLOC_REGLE_AVANT | CIBLE_BLOC_REGLE_APRES | CIBLE_BLOC_LIGNE_VIDE, 0);
}

void srv_gen_error_msg(cible_descripteur* d, int32_t creer)
{
    if (!bit(d, CIBLE_MESSAGE)) return;
    for (ii msg : cible_voisins(d->db, &d->schema_ii, srv_de(d)->m.schema_les_msg_erreur)) {
        srv_write_error_header(d, &msg, CIBLE_MESSAGE);
        cible_templ(d, creer ? "create_message" : "drop_message", &msg);
    }
}

void srv_gen_syskeys(cible_descripteur* d, int32_t creer)
{
    if (!bit(d, CIBLE_SYSKEYS)) return;
    const srv_meta& m = srv_de(d)->m;
    std::vector<ii> ts = tables(d);
    // Both nulls are refused before the values are compared, so a key whose category or number was
    // not filled in is not taken for the primary key, which is category 0, number 0.
    auto primaire = [&](const ii& k) {
        return !cible_nul(d->db, &k, m.combinaison_categorie) && !cible_nul(d->db, &k, m.combinaison_no_cle) &&
               cible_entier(d->db, &k, m.combinaison_categorie) == 0 && cible_entier(d->db, &k, m.combinaison_no_cle) == 0;
    };
    auto etrangere = [&](const ii& k) { return cible_entier(d->db, &k, m.combinaison_categorie) == 1; };
    // One pass over the keys of every table, keeping a single kind: pk true keeps the primary
    // keys, false those of category 1, the foreign ones.
    auto passe = [&](bool pk, const char* gabarit, bool commentaire) {
        for (const ii& t : ts)
            for (ii k : cible_voisins(d->db, &t, m.table_les_combinaison)) {
                if (pk ? !primaire(k) : !etrangere(k)) continue;
                if (commentaire) cible_commentaire_objet(d, &k, CIBLE_SYSKEYS);
                cible_templ(d, gabarit, &k);
            }
    };
    // The primary keys of all tables are declared before the first foreign key, which may refer to
    // a table that comes later in the list. The drop goes the other way, foreign keys first.
    if (creer) {
        passe(true, "create_pk_syskeys", true);
        passe(false, "create_fk_syskeys", true);
    } else {
        passe(false, "drop_fk_syskeys", false);
        passe(true, "drop_pk_syskeys", false);
    }
}

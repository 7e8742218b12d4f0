/*
** targets/common/cible_tsql_valider.cpp  --  the checks of Validate the SQL Server and Sybase libraries share
**
** Names are checked as both servers read them: tables, views, procedures,
** triggers, rules, defaults and foreign keys share one name space (the
** library's word `espace`); a name read back from a catalogue loses the
** prefix the reverse engineering gave it.  Then the checks of BIT columns,
** views without a selection and columns with two defaults, whose messages
** both libraries number alike.
**
** Interface (cible_tsql.h):  cible_tsql_tables, cible_tsql_noms_valider, cible_tsql_colonnes_bit,
**                            cible_tsql_vues_sans_selection, cible_tsql_colonnes_defauts
*/
#include "targets/common/cible_tsql.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// S_NOMS goes in the message slot for each name fault; the four M_ values beside it travel as the
// last argument and tell which fault it was.
enum : int32_t { S_NOMS = 4, M_MANQUANT = 5, M_TROP_LONG = 6, M_CARACTERES = 7, M_RESERVE = 8 };
// These take the place S_NOMS has in a name message, and are sent with -1 as last argument since
// they have no finer cause.
enum : int32_t { M_VUES = 1000, M_BIT = 1001, M_DEFAUTS = 1002 };

// The caller names the function type F and the slot separately, and nothing here ties the two
// together: both must be changed as a pair, or the call goes through a wrong signature.
template <class F>
F service(cible_descripteur* d, int32_t slot)
{
    return cible_service<F>(d, slot);
}

/* The library's own rows: indexes and segments alone, foreign keys, defaults and rules in the shared space. */
cible_valid_regle regle(uint32_t espace, int32_t genre)
{
    // A zero name space is what makes verifier_nom skip the uniqueness test, so indexes and
    // segments are checked for length, characters and reserved words alone.
    switch (genre) {
    case CIBLE_CLE_ETRANGERE:
    case CIBLE_DEFAUT:
    case CIBLE_RULE:
        return {espace, CIBLE_VALID_NOM, 0};
    default:
        return {0, CIBLE_VALID_NOM, 0};
    }
}

/* The library's name check of one occurrence. */
void verifier_nom(cible_descripteur* d, uint32_t espace, ii o, int32_t genre, const ii* contexte, const meta_attr* nom_code)
{
    // Reports at most one fault for an occurrence, in the order missing, too long, bad character,
    // reserved word; a name that passes these then goes to the uniqueness service if its kind
    // shares the space.
    cible_valid_regle r = regle(espace, genre);
    auto message = service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE);
    // Tested before the text is read, since the later checks need a name.
    if (cible_nul(d->db, &o, nom_code)) {
        message(d, &o, S_NOMS, genre, M_MANQUANT);
        return;
    }
    std::string nom = cible_texte(d->db, &o, nom_code);
    // The two cuts go opposite ways. A foreign key keeps what precedes its first dot, "FK_A.T1"
    // giving "FK_A"; without a dot find returns npos and substr keeps it all.
    if (genre == CIBLE_CLE_ETRANGERE) {
        nom = nom.substr(0, nom.find('.'));
    } else if (size_t p = nom.rfind('.'); p != std::string::npos) {
        // Other kinds keep what follows the last dot, less leading spaces: "dbo. IX_1" gives
        // "IX_1". After a final dot p equals the size, which substr accepts and answers with an
        // empty text.
        ++p;
        while (p < nom.size() && nom[p] == ' ') ++p;
        nom = nom.substr(p);
    }
    // The rule's own length wins when it has one; zero means the limit of the target in the
    // descriptor.
    int32_t maximum = r.longueur_max ? int32_t(r.longueur_max) : d->max_name_len;
    int32_t faute = -1;
    if (int32_t(nom.size()) > maximum) faute = M_TROP_LONG;
    // The test on faute keeps an earlier length fault and stops at the first bad character.
    for (size_t i = 0; faute < 0 && i < nom.size(); ++i) {
        // The unsigned cast keeps isalpha and isdigit defined for bytes above 127, and the 0x80
        // bound stops a locale from admitting accented letters. A digit needs i above 0: "A1"
        // passes, "1A" does not unless the extra characters hold the digit.
        unsigned char c = static_cast<unsigned char>(nom[i]);
        bool permis = c < 0x80 && (std::isalpha(c) || c == '_' || (i && std::isdigit(c)));
        // The extra characters may be null, and are accepted in the first position too.
        if (!permis && !(d->ident_extra_chars && std::strchr(d->ident_extra_chars, nom[i]))) faute = M_CARACTERES;
    }
    // A segment may be called DEFAULT in any case, although the word is reserved elsewhere.
    if (faute < 0 && !(genre == CIBLE_TABLESPACE && strcasecmp(nom.c_str(), "DEFAULT") == 0) && cible_mot_reserve(d, nom.c_str()))
        faute = M_RESERVE;
    if (faute >= 0) {
        message(d, &o, S_NOMS, genre, faute);
        return;
    }
    // The shortened name is passed, so two names that differ by their prefix alone count as equal
    // here.
    if (r.espace_noms)
        service<cs_valid_nom_code_unique>(d, CS_VALID_NOM_CODE_UNIQUE)(d, &o, genre, &r, contexte, nom.c_str());
}

}  // namespace

// Tables and views come from one relation of the schema; vues picks which of the two is returned,
// in the order the relation gives.
std::vector<ii> cible_tsql_tables(const cible_tsql_meta& m, cible_descripteur* d, bool vues)
{
    std::vector<ii> r;
    // The flag is reduced to true or false before the comparison, so any non-zero value counts as
    // a view.
    for (const ii& t : cible_voisins(d->db, &d->schema_ii, bd_pmattr_from_nom_tf(d->ctx, "repres_velq", "les_table", bd_tool_filter(d->ctx))))
        if ((cible_entier(d->db, &t, m.table_est_vue) != 0) == vues) r.push_back(t);
    return r;
}

// Walks the kinds one after the other and sends each name to verifier_nom. Table, view, procedure
// and trigger names are not visited here; espace is passed on unchanged, and zero would turn off
// the uniqueness test.
void cible_tsql_noms_valider(const cible_tsql_meta& m, cible_descripteur* d, uint32_t espace)
{
    for (const ii& ix : cible_voisins(d->db, &d->schema_ii, m.schema_les_index)) {
        // The owner is the context of the uniqueness test; null is passed when the index has none,
        // rather than an empty identifier.
        ii proprio{};
        bool a = cible_joindre(d->db, &ix, m.index_le_user, &proprio);
        verifier_nom(d, espace, ix, CIBLE_INDEX, a ? &proprio : nullptr, m.index_nom_code);
    }
    for (const ii& t : cible_tsql_tables(m, d, false)) {
        ii proprio{};
        bool a = cible_joindre(d->db, &t, m.table_le_user, &proprio);
        // Category 1 selects the foreign keys among the table's combinations. They have no owner
        // of their own here, so the table's is used.
        for (const ii& k : cible_voisins(d->db, &t, m.table_les_combinaison))
            if (cible_entier(d->db, &k, m.combinaison_categorie) == 1)
                verifier_nom(d, espace, k, CIBLE_CLE_ETRANGERE, a ? &proprio : nullptr, m.combinaison_nom_code);
    }
    // Defaults and rules hang from the project, not the schema, and are checked without an owner.
    for (const ii& x : cible_voisins(d->db, &d->project_ii, m.projet_les_defaut)) verifier_nom(d, espace, x, CIBLE_DEFAUT, nullptr, m.defaut_nom_code);
    for (const ii& x : cible_voisins(d->db, &d->project_ii, m.projet_les_rule)) verifier_nom(d, espace, x, CIBLE_RULE, nullptr, m.rule_nom_code);
    for (const ii& x : cible_voisins(d->db, &d->schema_ii, m.schema_les_tablespace))
        verifier_nom(d, espace, x, CIBLE_TABLESPACE, nullptr, m.tablespace_nom_code);
}

// Reports nullable BIT columns. The caller chooses whether the type text is compared with or
// without case.
void cible_tsql_colonnes_bit(const cible_tsql_meta& m, cible_descripteur* d, bool type_sans_casse)
{
    auto drapeaux = service<cs_valid_type_drapeaux>(d, CS_VALID_TYPE_DRAPEAUX);
    for (const ii& t : cible_tsql_tables(m, d, false))
        for (ii c : cible_voisins(d->db, &t, m.table_les_colonne)) {
            char type[64] = "";
            drapeaux(d, &c, type, sizeof type, 0);
            // The whole text must match: a type that merely starts with BIT is left alone.
            const bool bit = type_sans_casse ? strcasecmp(type, "BIT") == 0 : std::strcmp(type, "BIT") == 0;
            if (bit && cible_entier(d->db, &c, m.colonne_null_poss)) {
                service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE)(d, &c, M_BIT, CIBLE_COLONNE, -1);
                // One message a table is enough: the remaining columns of this table are not
                // looked at.
                break;
            }
        }
}

void cible_tsql_vues_sans_selection(const cible_tsql_meta& m, cible_descripteur* d)
{
    // Each view whose selection rule is null gets its own message.
    for (ii v : cible_tsql_tables(m, d, true))
        if (cible_nul(d->db, &v, m.table_regle_select))
            service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE)(d, &v, M_VUES, CIBLE_VUE, -1);
}

void cible_tsql_colonnes_defauts(const cible_tsql_meta& m, cible_descripteur* d)
{
    for (const ii& t : cible_tsql_tables(m, d, false))
        for (ii c : cible_voisins(d->db, &t, m.table_les_colonne)) {
            // n counts the sources of a default: the column's own value, its default object, and
            // its domain's default object. A value plus a domain default gives 1 + 0 + 1 = 2,
            // which is reported.
            int n = !cible_nul(d->db, &c, m.colonne_val_defaut);
            ii lie{}, dom{};
            n += cible_joindre(d->db, &c, m.colonne_le_defaut, &lie);
            // The domain has to be reached first, as dom is the start of the second join. What
            // lands in lie is not read: that the link exists is enough.
            if (cible_joindre(d->db, &c, m.colonne_le_domaine, &dom)) n += cible_joindre(d->db, &dom, m.domaine_le_defaut, &lie);
            if (n >= 2) service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE)(d, &c, M_DEFAUTS, CIBLE_COLONNE, -1);
        }
}


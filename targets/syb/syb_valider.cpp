/*
** targets/syb/syb_valider.cpp  --  Validate for Sybase: the host's checks in a fixed order, and the library's own
**
** Names are checked as Sybase reads them: tables, views, procedures,
** triggers, rules, defaults and foreign keys share one name space; a name
** read back from a catalogue loses the prefix the reverse engineering gave
** it.  Then the host's generic checks with Sybase's limits, the library's
** own checks of BIT columns, partitions and watermarks, the warnings, and
** two more checks of its own.
**
** Interface (syb_int.h):  syb_validate
*/
#include "targets/syb/syb_int.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

enum : int32_t { S_NOMS = 4, M_MANQUANT = 5, M_TROP_LONG = 6, M_CARACTERES = 7, M_RESERVE = 8 };
enum : int32_t { M_VUES = 1000, M_BIT = 1001, M_DEFAUTS = 1002, M_PARTITIONS = 1003, M_TABLE_SEUILS = 1004, M_BASE_SEUILS = 1005 };

template <class F>
F service(cible_descripteur* d, int32_t slot)
{
    return cible_service<F>(d, slot);
}

/* The library's own rows: indexes and segments alone, foreign keys, defaults and rules in the shared space. */
cible_valid_regle regle(cible_descripteur* d, int32_t genre)
{
    uint32_t espace = uint32_t(offsetof(syb_descripteur, noms_valides));
    switch (genre) {
    case CIBLE_CLE_ETRANGERE:
    case CIBLE_DEFAUT:
    case CIBLE_RULE:
        return {espace, CIBLE_VALID_NOM, 0};
    default:
        (void)d;
        return {0, CIBLE_VALID_NOM, 0};
    }
}

/* The library's name check of one occurrence. */
void verifier_nom(cible_descripteur* d, ii o, int32_t genre, const ii* contexte, const meta_attr* nom_code)
{
    cible_valid_regle r = regle(d, genre);
    auto message = service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE);
    if (cible_nul(d->db, &o, nom_code)) {
        message(d, &o, S_NOMS, genre, M_MANQUANT);
        return;
    }
    std::string nom = cible_texte(d->db, &o, nom_code);
    if (genre == CIBLE_CLE_ETRANGERE) {
        nom = nom.substr(0, nom.find('.'));
    } else if (size_t p = nom.rfind('.'); p != std::string::npos) {
        ++p;
        while (p < nom.size() && nom[p] == ' ') ++p;
        nom = nom.substr(p);
    }
    int32_t maximum = r.longueur_max ? int32_t(r.longueur_max) : d->max_name_len;
    int32_t faute = -1;
    if (int32_t(nom.size()) > maximum) faute = M_TROP_LONG;
    for (size_t i = 0; faute < 0 && i < nom.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(nom[i]);
        bool permis = c < 0x80 && (std::isalpha(c) || c == '_' || (i && std::isdigit(c)));
        if (!permis && !(d->ident_extra_chars && std::strchr(d->ident_extra_chars, nom[i]))) faute = M_CARACTERES;
    }
    if (faute < 0 && !(genre == CIBLE_TABLESPACE && strcasecmp(nom.c_str(), "DEFAULT") == 0) && cible_mot_reserve(d, nom.c_str()))
        faute = M_RESERVE;
    if (faute >= 0) {
        message(d, &o, S_NOMS, genre, faute);
        return;
    }
    if (r.espace_noms)
        service<cs_valid_nom_code_unique>(d, CS_VALID_NOM_CODE_UNIQUE)(d, &o, genre, &r, contexte, nom.c_str());
}

std::vector<ii> tables(cible_descripteur* d, bool vues)
{
    const syb_meta& m = syb_de(d)->m;
    std::vector<ii> r;
    for (const ii& t : cible_voisins(d->db, &d->schema_ii, bd_pmattr_from_nom_tf(d->ctx, "repres_velq", "les_table", bd_tool_filter(d->ctx))))
        if ((cible_entier(d->db, &t, m.table_est_vue) != 0) == vues) r.push_back(t);
    return r;
}

void noms_de_la_bibliotheque(cible_descripteur* d)
{
    syb_descripteur* sd = syb_de(d);
    const syb_meta& m = sd->m;
    for (const ii& ix : cible_voisins(d->db, &d->schema_ii, m.schema_les_index)) {
        ii proprio{};
        bool a = cible_joindre(d->db, &ix, m.index_le_user, &proprio);
        verifier_nom(d, ix, CIBLE_INDEX, a ? &proprio : nullptr, m.index_nom_code);
    }
    for (const ii& t : tables(d, false)) {
        ii proprio{};
        bool a = cible_joindre(d->db, &t, m.table_le_user, &proprio);
        for (const ii& k : cible_voisins(d->db, &t, m.table_les_combinaison))
            if (cible_entier(d->db, &k, m.combinaison_categorie) == 1)
                verifier_nom(d, k, CIBLE_CLE_ETRANGERE, a ? &proprio : nullptr, m.combinaison_nom_code);
    }
    for (const ii& x : cible_voisins(d->db, &d->project_ii, m.projet_les_defaut)) verifier_nom(d, x, CIBLE_DEFAUT, nullptr, m.defaut_nom_code);
    for (const ii& x : cible_voisins(d->db, &d->project_ii, m.projet_les_rule)) verifier_nom(d, x, CIBLE_RULE, nullptr, m.rule_nom_code);
    for (const ii& x : cible_voisins(d->db, &d->schema_ii, m.schema_les_tablespace))
        verifier_nom(d, x, CIBLE_TABLESPACE, nullptr, m.tablespace_nom_code);
}

void colonnes_bit(cible_descripteur* d)
{
    const syb_meta& m = syb_de(d)->m;
    auto drapeaux = service<cs_valid_type_drapeaux>(d, CS_VALID_TYPE_DRAPEAUX);
    for (const ii& t : tables(d, false))
        for (ii c : cible_voisins(d->db, &t, m.table_les_colonne)) {
            char type[32] = "";
            drapeaux(d, &c, type, sizeof type, 0);
            if (strcasecmp(type, "BIT") == 0 && cible_entier(d->db, &c, m.colonne_null_poss)) {
                service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE)(d, &c, M_BIT, CIBLE_COLONNE, -1);
                break;
            }
        }
}

/* Partitions and watermarks: a partitioned table has two partitions at least, a high watermark is
** not below the low one. */
void partitions_et_seuils(cible_descripteur* d)
{
    const syb_meta& m = syb_de(d)->m;
    auto message = service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE);
    auto sous = [&](const ii& o, const meta_attr* haut, const meta_attr* bas) {
        bool haut_nul = true, bas_nul = true;
        uint32_t h = cible_entier(d->db, &o, haut, &haut_nul), b = cible_entier(d->db, &o, bas, &bas_nul);
        return !haut_nul && !bas_nul && h < b;
    };
    for (const ii& t : tables(d, false)) {
        bool nul = true;
        uint32_t n = cible_entier(d->db, &t, m.table_nb_partitions, &nul);
        if (!nul && n < 2) message(d, &t, M_PARTITIONS, CIBLE_TABLE, -1);
    }
    for (const ii& t : tables(d, false))
        if (sous(t, m.table_maxextents, m.table_minextents)) message(d, &t, M_TABLE_SEUILS, CIBLE_TABLE, -1);
    for (const ii& b : cible_voisins(d->db, &d->schema_ii, m.schema_les_database))
        if (sous(b, m.database_highwatermark, m.database_lowwatermark)) message(d, &b, M_BASE_SEUILS, CIBLE_DATABASE, -1);
}

void vues_sans_selection(cible_descripteur* d)
{
    const syb_meta& m = syb_de(d)->m;
    for (ii v : tables(d, true))
        if (cible_nul(d->db, &v, m.table_regle_select))
            service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE)(d, &v, M_VUES, CIBLE_VUE, -1);
}

void colonnes_defauts(cible_descripteur* d)
{
    const syb_meta& m = syb_de(d)->m;
    for (const ii& t : tables(d, false))
        for (ii c : cible_voisins(d->db, &t, m.table_les_colonne)) {
            int n = !cible_nul(d->db, &c, m.colonne_val_defaut);
            ii lie{}, dom{};
            n += cible_joindre(d->db, &c, m.colonne_le_defaut, &lie);
            if (cible_joindre(d->db, &c, m.colonne_le_domaine, &dom)) n += cible_joindre(d->db, &dom, m.domaine_le_defaut, &lie);
            if (n >= 2) service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE)(d, &c, M_DEFAUTS, CIBLE_COLONNE, -1);
        }
}

}  // namespace

void syb_validate(cible_descripteur* d)
{
    syb_descripteur* sd = syb_de(d);
    contexte_module* ctx = d->ctx;
    bd_curseur_attente_debut(ctx);
    struct fin {
        contexte_module* ctx;
        syb_descripteur* sd;
        ~fin()
        {
            cible_noms_liberer(ctx, sd->noms_valides);
            sd->noms_valides = 0;
            bd_curseur_attente_fin(ctx);
        }
    } garde{ctx, sd};
    sd->noms_valides = cible_noms_creer(ctx);
    service<cs_valid_executer>(d, CS_VALID_EXECUTER)(d);
    noms_de_la_bibliotheque(d);
    cible_noms_liberer(ctx, sd->noms_valides);
    sd->noms_valides = 0;
    service<cs_valid_avec_entier>(d, CS_VALID_DOMAINES_TYPE)(d, 1);
    service<cs_valid_simple>(d, CS_VALID_TABLES_SANS_COLONNE)(d);
    service<cs_valid_simple>(d, CS_VALID_COLONNES_DOMAINE)(d);
    service<cs_valid_simple>(d, CS_VALID_COLONNES_LONGUEUR)(d);
    service<cs_valid_simple>(d, CS_VALID_COLONNES_DEFAUT)(d);
    service<cs_valid_avec_entier>(d, CS_VALID_INDEX_NB_COLONNES)(d, 16);
    service<cs_valid_simple>(d, CS_VALID_INDEX_TYPE_COLONNE)(d);
    service<cs_valid_simple>(d, CS_VALID_TABLES_TYPE_UNIQUE)(d);
    colonnes_bit(d);
    partitions_et_seuils(d);
    service<cs_valid_avec_texte>(d, CS_VALID_TABLES_INDEX_CLUSTER)(d, "CLUSTERED");
    d->valid_severity = 2;
    service<cs_valid_simple>(d, CS_VALID_PROCEDURES_VIDES)(d);
    service<cs_valid_simple>(d, CS_VALID_TRIGGERS_VIDES)(d);
    service<cs_valid_simple>(d, CS_VALID_CHECKS_VIDES)(d);
    vues_sans_selection(d);
    colonnes_defauts(d);
}

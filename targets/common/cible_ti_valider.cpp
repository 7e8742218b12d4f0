/*
** targets/common/cible_ti_valider.cpp  --  the Validate that the Teradata and Informix libraries share:
**                                          their naming rules around the host's checks
**
** The host's generic checks run first, over the library's two name spaces
** (keys and checks share one, triggers have theirs); then the library
** checks the coded names of the domains that become check constraints, of
** procedures and of data types the library does not know, tables with two
** SERIAL or two SERIAL8 columns, and keys whose index is not unique.  The
** empty procedures, triggers and checks and the clustered indexes come
** last, as warnings.  What differs between the two libraries comes in
** cible_ti_valid: the DBMS ids that change a rule.
**
** Interface (cible_ti.h):  cible_ti_valider
*/
#include "targets/common/cible_ti.h"

#include "platform/base/erreur.h"
#include "repository/api/bd.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

enum : int32_t {
    TITRE_NOM = 4, NOM_MANQUANT = 5, NOM_LONG = 6, NOM_CARACTERES = 7, NOM_RESERVE = 8,
    T_SERIAL = 1000, T_INDEX_UNIQUE = 1001,
};

struct validation {
    cible_descripteur* d;
    bd_base* db;
    contexte_module* ctx;
    int32_t id_regles_recentes;

    const meta_attr* A(const char* c, const char* a) const { return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx)); }
    std::vector<ii> voisins(const ii& o, const char* c, const char* a) const { return cible_voisins(db, &o, A(c, a)); }
    /* A collection in the order of a text attribute of its members. */
    std::vector<ii> tries(const ii& o, const char* c, const char* a, const char* cm, const char* cle) const
    {
        std::vector<std::pair<std::string, ii>> v;
        for (const ii& x : voisins(o, c, a)) v.push_back({cible_texte(db, &x, A(cm, cle)), x});
        std::stable_sort(v.begin(), v.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
        std::vector<ii> r;
        for (auto& p : v) r.push_back(p.second);
        return r;
    }
    void message(const ii* o, int32_t titre, int32_t genre, int32_t detail) const
    {
        cible_service<cs_valid_message_ecrire>(d, CS_VALID_MESSAGE_ECRIRE)(d, o, titre, genre, detail);
    }
    void nom_code(ii& o, int32_t genre, cible_valid_regle regle, const ii* proprietaire = nullptr) const
    {
        cible_service<cs_valid_nom_code>(d, CS_VALID_NOM_CODE)(d, &o, genre, &regle, proprietaire);
    }
    void service(int32_t slot) const { cible_service<cs_valid_simple>(d, slot)(d); }

    void domaines()
    {
        for (ii& x : tries(d->target_ii, "sgbd", "les_domaine", "domaine", "nom")) {
            bool sans_min = cible_nul(db, &x, A("domaine", "valeur_min")), sans_max = cible_nul(db, &x, A("domaine", "valeur_max"));
            if (sans_min && sans_max && voisins(x, "domaine", "les_valeur_dom").empty()) continue;
            nom_code(x, CIBLE_DOMAINE, {0, 2, 122});
        }
    }

    /* From `id_regles_recentes` a procedure's coded name is checked before its first ".": overloaded
    ** procedures share their name and differ by the number a reverse appends. */
    void procedure(ii& p, const ii* proprietaire)
    {
        cible_valid_regle regle{0, 2, 0};
        const meta_attr* nc = A("procedure", "nom_code");
        if (cible_nul(db, &p, nc)) return message(&p, TITRE_NOM, CIBLE_PROCEDURE, NOM_MANQUANT);
        std::string n = cible_texte(db, &p, nc);
        n = n.substr(0, n.find('.'));
        size_t maximum = regle.longueur_max ? regle.longueur_max : size_t(d->max_name_len);
        bool long_ = n.size() > maximum;
        const char* extra = d->ident_extra_chars ? d->ident_extra_chars : "";
        for (size_t i = 0; i < n.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(n[i]);
            bool bon = std::isalpha(c) || c == '_' || (std::isdigit(c) && i > 0) || (c && std::strchr(extra, c));
            if (!bon) return message(&p, TITRE_NOM, CIBLE_PROCEDURE, NOM_CARACTERES);
        }
        if (long_) return message(&p, TITRE_NOM, CIBLE_PROCEDURE, NOM_LONG);
        if (cible_mot_reserve(d, n.c_str())) return message(&p, TITRE_NOM, CIBLE_PROCEDURE, NOM_RESERVE);
        (void)proprietaire;
    }

    void procedures()
    {
        for (ii& p : voisins(d->schema_ii, "repres_velq", "les_procedure")) {
            ii u{};
            bool a_user = cible_joindre(db, &p, A("procedure", "le_user"), &u);
            if (d->dbms_id < id_regles_recentes) nom_code(p, CIBLE_PROCEDURE, {0, 2, 0}, a_user ? &u : nullptr);
            else procedure(p, a_user ? &u : nullptr);
        }
    }

    void types()
    {
        auto connu = cible_service<cs_cible_type_base_get>(d, CS_CIBLE_TYPE_BASE_GET);
        const meta_attr* nc = A("type_base", "nom_code");
        for (ii& t : tries(d->target_ii, "sgbd", "les_type_base", "type_base", "nom")) {
            if (connu && connu(d, db, &t)) continue;
            if (cible_nul(db, &t, nc)) {
                nom_code(t, CIBLE_TYPE_BASE, {0, 1, 0});
                continue;
            }
            std::string n = cible_texte(db, &t, nc);
            nom_code(t, CIBLE_TYPE_BASE, n == "DATETIME" || n == "INTERVAL" ? cible_valid_regle{0, 1, 0} : cible_valid_regle{0, 2, 0});
        }
    }

    /* The schema's tables without its views. */
    std::vector<ii> tables() const
    {
        std::vector<ii> r;
        for (const ii& t : voisins(d->schema_ii, "repres_velq", "les_table"))
            if (cible_entier(db, &t, A("table", "est_vue")) == 0) r.push_back(t);
        return r;
    }

    void serials()
    {
        auto type_de = cible_service<cs_valid_type_drapeaux>(d, CS_VALID_TYPE_DRAPEAUX);
        for (const ii& t : tables()) {
            std::vector<std::pair<uint32_t, ii>> cols;
            for (const ii& c : voisins(t, "table", "les_colonne")) cols.push_back({cible_entier(db, &c, A("colonne", "sequence")), c});
            std::stable_sort(cols.begin(), cols.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            int serial = 0, serial8 = 0;
            for (auto& [s, c] : cols) {
                char nom[142] = "";
                type_de(d, &c, nom, sizeof nom - 1, 0);
                serial += std::strcmp(nom, "SERIAL") == 0;
                serial8 += std::strcmp(nom, "SERIAL8") == 0;
                if (serial >= 2 || serial8 >= 2) {
                    message(&t, T_SERIAL, -1, -1);
                    break;
                }
            }
        }
    }

    void index_uniques()
    {
        /* Every table of the schema, views too: only the SERIAL count leaves views out. */
        for (const ii& t : voisins(d->schema_ii, "repres_velq", "les_table")) {
            std::vector<std::pair<std::pair<uint32_t, uint32_t>, ii>> cles;
            for (const ii& k : voisins(t, "table", "les_combinaison"))
                cles.push_back({{cible_entier(db, &k, A("combinaison", "categorie")), cible_entier(db, &k, A("combinaison", "no_cle"))}, k});
            std::stable_sort(cles.begin(), cles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [cle, k] : cles) {
                ii x{};
                if (cle.first != 0 || !cible_joindre(db, &k, A("combinaison", "le_index"), &x)) continue;
                if (cible_entier(db, &x, A("index", "unique")) == 0) message(&x, T_INDEX_UNIQUE, -1, -1);
            }
        }
    }
};

}  // namespace

void cible_ti_valider(cible_descripteur* d, hmem* cles, hmem* triggers, const cible_ti_valid& ids)
{
    validation v{d, d->db, d->db->ctx, ids.id_regles_recentes};
    /* The library's own checks read the whole schema: the busy cursor covers them all. */
    bd_curseur_attente_debut(d->ctx);
    a_la_sortie fin([&] { bd_curseur_attente_fin(d->ctx); });
    *cles = cible_noms_creer(d->ctx);
    *triggers = cible_noms_creer(d->ctx);
    auto liberer = [&] {
        for (hmem* h : {cles, triggers}) cible_noms_liberer(d->ctx, *h), *h = 0;
    };
    try {
        cible_service<cs_valid_executer>(d, CS_VALID_EXECUTER)(d);
        v.domaines();
        v.procedures();
    } catch (...) {
        liberer();
        throw;
    }
    liberer();
    v.types();
    cible_service<cs_valid_avec_entier>(d, CS_VALID_DOMAINES_TYPE)(d, d->dbms_id < ids.id_regles_recentes ? 1 : 0);
    for (int32_t s : {CS_VALID_TABLES_SANS_COLONNE, CS_VALID_COLONNES_DOMAINE, CS_VALID_COLONNES_LONGUEUR, CS_VALID_COLONNES_DEFAUT})
        v.service(s);
    cible_service<cs_valid_avec_entier>(d, CS_VALID_INDEX_NB_COLONNES)(d, d->dbms_id == ids.id_index_8_colonnes ? 8 : 16);
    v.service(CS_VALID_INDEX_TYPE_COLONNE);
    v.serials();
    v.service(CS_VALID_VUES_SELECTION);
    v.index_uniques();
    d->valid_severity = 2;
    for (int32_t s : {CS_VALID_PROCEDURES_VIDES, CS_VALID_TRIGGERS_VIDES, CS_VALID_CHECKS_VIDES}) v.service(s);
    cible_service<cs_valid_avec_texte>(d, CS_VALID_TABLES_INDEX_CLUSTER)(d, "CLUSTER");
}

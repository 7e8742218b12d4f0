/*
** targets/common/cible_tsql_catalogue.cpp  --  the catalogue plumbing the SQL Server and Sybase libraries
**                                              share: query lists, connection facts, extraction scripts
**
** Each library defines its catalogue queries by record name (a column is
** an expression and the field it fills); a server generation's list names
** the records it reads, in order, and is built once into the rows the
** reverse engine runs, against the descriptor's record table.
**
** The extraction script is one batch a query, each ended by "GO": the
** header rows first (interface, version, database, DBMS id and the
** server's own version text), then the query list of the connected server.
** Only the server's name and the query tool's command line in the script's
** comment differ.
**
** Interface (cible_tsql.h):  cible_tsql_colonnes_index, cible_tsql_avec_membres, cible_tsql_membres_cle,
**                            cible_tsql_requetes, cible_tsql_alerter, cible_tsql_info, cible_tsql_script_ecrire,
**                            cible_tsql_scripts_generer
** Calls:  sql_get_info, sys_get_str_ind2, dlg_alerte2, cible_scripts_ecrire
*/
#include "targets/common/cible_tsql.h"

#include "platform/base/env_reglages.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "repository/api/rev.h"
#include "repository/sql/dc.h"
#include "targets/common/cible_rev.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

/* The library's strings of the script's header: its interface and its version, or the OEM
** edition's pair in that edition, which reads back only the files that carry its own. */
constexpr uint32_t CHAINE_INTERFACE = 21690, CHAINE_VERSION = 21691, CHAINE_INTERFACE_OEM = 21692, CHAINE_VERSION_OEM = 21693;

/* A list in the records' terms: the rows rev_exec runs, with what they point at. */
struct liste_construite {
    const void* enregs = nullptr;
    std::vector<std::unique_ptr<cible_tsql_definition>> definitions;
    std::vector<std::vector<rev_colonne>> colonnes;
    std::vector<rev_requete> requetes;
    std::vector<const rev_requete*> pointeurs;
};

int32_t enreg_de(const cible_descripteur* d, const char* nom)
{
    auto t = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    for (int32_t i = 0; t && i < d->rev.nb_enregistrements; i++)
        if (std::strcmp(t[i].nom, nom) == 0) return i;
    return -1;
}

}  // namespace

std::vector<cible_tsql_item> cible_tsql_colonnes_index(const char* expression_table, const char* indice, int nb)
{
    std::vector<cible_tsql_item> r;
    for (int i = 1; i <= nb; i++)
        r.push_back({nullptr, std::string("index_col(") + expression_table + ", " + indice + ", " + std::to_string(i) + ")"});
    return r;
}

std::vector<cible_tsql_item> cible_tsql_avec_membres(std::vector<cible_tsql_item> t, std::vector<cible_tsql_item> membres)
{
    static const char* const COLS[] = {"col1", "col2", "col3", "col4", "col5", "col6", "col7", "col8",
                                       "col9", "col10", "col11", "col12", "col13", "col14", "col15", "col16"};
    for (size_t i = 0; i < membres.size() && i < std::size(COLS); i++) t.push_back({COLS[i], membres[i].expression});
    return t;
}

std::vector<cible_tsql_item> cible_tsql_membres_cle(const char* table, const char* id, const char* prefixe, int nb)
{
    std::vector<cible_tsql_item> r;
    for (int i = 1; i <= nb; i++)
        r.push_back({nullptr, std::string("col_name(") + table + ", " + id + "." + prefixe + std::to_string(i) + ")"});
    return r;
}

const rev_requete* const* cible_tsql_requetes(const cible_descripteur* d, int32_t liste, const char* const* noms,
                                               cible_tsql_definitions (*definitions)(int32_t liste))
{
    static std::unique_ptr<liste_construite> cache[CIBLE_TSQL_LISTES];
    if (liste < 0 || liste >= CIBLE_TSQL_LISTES) return nullptr;
    std::unique_ptr<liste_construite>& c = cache[liste];
    if (c && c->enregs == d->rev.enregistrements) return c->pointeurs.data();
    auto l = std::make_unique<liste_construite>();
    l->enregs = d->rev.enregistrements;
    cible_tsql_definitions defs = definitions(liste);
    auto enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    for (const char* const* n = noms; *n; n++) {
        auto it = defs.find(*n);
        int32_t e = it == defs.end() ? -1 : enreg_de(d, it->second.enreg);
        if (e < 0) continue;
        l->definitions.push_back(std::make_unique<cible_tsql_definition>(it->second));
        std::vector<rev_colonne> cols;
        for (const cible_tsql_item& x : l->definitions.back()->items) {
            int32_t ch = x.champ ? cible_champ_indice(enregs[e], x.champ) : -1;
            if (ch >= 0) cols.push_back({x.expression.c_str(), ch});
        }
        l->colonnes.push_back(std::move(cols));
    }
    for (size_t i = 0; i < l->definitions.size(); i++) {
        const std::vector<rev_colonne>& c2 = l->colonnes[i];
        const std::string& suite = l->definitions[i]->suite;
        l->requetes.push_back({c2.data(), int32_t(c2.size()), enreg_de(d, l->definitions[i]->enreg),
                               suite.empty() ? nullptr : suite.c_str(), 0, nullptr});
    }
    for (const rev_requete& q : l->requetes) l->pointeurs.push_back(&q);
    l->pointeurs.push_back(nullptr);
    c = std::move(l);
    return c->pointeurs.data();
}

void cible_tsql_alerter(cible_descripteur* d, uint32_t liste, uint32_t entree)
{
    char texte[512] = "";
    sys_get_str_ind2(d->ctx, d->lib_handle, texte, sizeof texte, liste, entree);
    dlg_alerte2(d->ctx, nullptr, texte, 3, 0, 0);
}

std::string cible_tsql_info(cible_descripteur* d, uint16_t type, int16_t taille)
{
    std::vector<char> b(size_t(taille) + 1, 0);
    int16_t n = 0;
    auto c = static_cast<sql_connexion*>(d->connection);
    if (!c || sql_get_info(c, type, b.data(), int16_t(b.size()), &n) < 0) return {};
    return b.data();
}

int cible_tsql_script_ecrire(cible_descripteur* d, es_flux* flux, int32_t dbms_id, const rev_requete* const* qs,
                            const char* serveur, const char* commande)
{
    contexte_module* ctx = d->ctx;
    char interface[241] = "", version[64] = "";
    const bool oem = env_edition_oem(ctx) != 0;
    sys_get_str2(ctx, d->lib_handle, interface, sizeof interface, oem ? CHAINE_INTERFACE_OEM : CHAINE_INTERFACE);
    sys_get_str2(ctx, d->lib_handle, version, sizeof version, oem ? CHAINE_VERSION_OEM : CHAINE_VERSION);
    std::string fin = "\n";
    /* The query tool prints the rows only: no column titles, no row counts. */
    std::string entete = "-- " + std::string(interface) + " " + version + ": catalogue extraction for " + serveur + ".\n"
                         "-- Run with column titles off and wide rows, e.g. " + commande + ";\n"
                         "-- the output is the extraction file that the reverse engineering reads.\n"
                         "SET NOCOUNT ON\nGO\n";
    const char* const LIGNES[] = {"--***** DO NOT MODIFY HEADER *****", "--Interface: ", "--Version:  ", "--Database: ",
                                  "--DBMSID:   ", "--DBMS:     ", "--******** END OF HEADER *********"};
    std::string valeurs[] = {"", std::string("'") + interface + "'", std::string("'") + version + "'", "db_name()",
                             "'" + std::to_string(dbms_id) + "'", "convert(varchar(200), @@version)", ""};
    for (size_t i = 0; i < std::size(LIGNES); i++) {
        entete += std::string("SELECT 'vq_rem  ") + LIGNES[i] + "'";
        if (!valeurs[i].empty()) entete += " + " + valeurs[i];
        entete += "\nGO\n";
    }
    es_ecrire_str(ctx, flux, entete.c_str());
    auto enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    auto crochet = reinterpret_cast<rev_avant_requete>(d->rev.crochet_requete);
    int ecrites = 0;
    for (const rev_requete* const* p = qs; p && *p; p++) {
        const rev_requete& q = **p;
        const cible_enreg_rev& e = enregs[q.enreg];
        str_dyn sd = str_dyn_init(ctx, nullptr);
        a_la_sortie liberer([&] { str_dyn_free(ctx, sd); });
        str_dyn_cat(ctx, sd, (fin + "SELECT 'vq_occurrence " + e.nom + "'").c_str());
        for (int32_t c = 0; c < q.nb_colonnes; c++) {
            const cible_champ_rev& ch = e.champs[q.colonnes[c].champ];
            std::string t = std::string(",") + fin + "\t'" + ch.nom + "', isnull(" + q.colonnes[c].expression + ", ''), '" +
                            d->rev.fin_item + "'";
            str_dyn_cat(ctx, sd, t.c_str());
        }
        if (d->rev.fin_occurrence) str_dyn_cat(ctx, sd, (std::string(",") + fin + "\t'" + d->rev.fin_occurrence + "'").c_str());
        bool gardee = true;
        if (q.suite) {
            str_dyn_cat(ctx, sd, fin.c_str());
            if (crochet) crochet(&q, d);
            gardee = cible_suite_expanser(d, sd, q.suite);
        }
        if (!gardee) continue;
        str_dyn_cat(ctx, sd, (fin + "GO" + fin).c_str());
        es_ecrire_str(ctx, flux, str_dyn_get_texte(ctx, sd));
        ecrites++;
    }
    return ecrites;
}

void cible_tsql_scripts_generer(cible_descripteur* d, uint32_t liste_fichiers, const cible_tsql_script* fichiers,
                                size_t nb, int (*ecrire)(cible_descripteur*, es_flux*, int32_t))
{
    cible_scripts_ecrire(
        d, liste_fichiers, nb, [&](size_t i) { return fichiers[i].nom; },
        [&](es_flux* flux, size_t i) { ecrire(d, flux, fichiers[i].dbms_id); });
}

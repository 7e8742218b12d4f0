/*
** targets/common/cible_tsql_catalogue.cpp  --  the extraction script the SQL Server and Sybase libraries write alike
**
** One batch a query, each ended by "GO": the header rows first (interface,
** version, database, DBMS id and the server's own version text), then the
** query list of the connected server.  Only the server's name and the query
** tool's command line in the script's comment differ.
**
** Interface (cible_tsql.h):  cible_tsql_script_ecrire
*/
#include "targets/common/cible_tsql.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "repository/api/rev.h"
#include "targets/common/cible_rev.h"

#include <iterator>
#include <string>

namespace {

/* The library's strings of the script's header: its interface and its version. */
constexpr uint32_t CHAINE_INTERFACE = 21690, CHAINE_VERSION = 21691;

}  // namespace

int cible_tsql_script_ecrire(cible_descripteur* d, es_flux* flux, int32_t dbms_id, const rev_requete* const* qs,
                            const char* serveur, const char* commande)
{
    contexte_module* ctx = d->ctx;
    char interface[241] = "", version[64] = "";
    sys_get_str2(ctx, d->lib_handle, interface, sizeof interface, CHAINE_INTERFACE);
    sys_get_str2(ctx, d->lib_handle, version, sizeof version, CHAINE_VERSION);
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

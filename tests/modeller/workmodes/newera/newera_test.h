/*
** What the NewEra tests share: a model whose root schema is a SuperView over
** ORDERS (master, key ORDNO) and LINES (one-to-many below it, foreign key
** LNORD), each with coded names and NewEra aliases; the reports the run
** writes; and a SQLite database named by a data source of the test's own,
** which the data-source choice offers alone.
*/
#pragma once

#include "../../relational/tools/outils_test.h"

#include "modeller/tools/derivation/derivation.h"
#include "modeller/tools/foreignkeys/cles_etrangeres.h"
#include "modeller/workmodes/newera/newera_dico.h"

#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace essai {

/* The reports closed during the test, their texts in order. */
struct rapports {
    std::vector<std::string> textes;
    rapports()
    {
        es_set_visionneuse({nullptr, [this](contexte_module*, es_flux*, const std::string& t) { textes.push_back(t); }});
    }
    ~rapports() { es_set_visionneuse({}); }
    std::string tout() const
    {
        std::string t;
        for (const std::string& x : textes) t += x;
        return t;
    }
};

/* The texts of the alerts shown since the journal was last emptied. */
inline std::vector<std::string> alertes_newera()
{
    std::vector<std::string> v;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") v.push_back(t.texte);
    return v;
}

struct scene_newera : scene_boites {
    ii orders{}, lines{}, vers_orders{}, vers_lines{}, pk{}, fk{}, lnord{};
    std::vector<ii> o, l;

    scene_newera()
    {
        bd_log_garde tr(b, "superview");
        entier_poser(b, m.schema, "repres_velq", "s_categorie", NEWERA_SUPERVIEW);
        texte_poser(b, m.schema, "repres_velq", "s_nom_local", "ORDERS_SV");
        entier_poser(b, m.schema, "repres_velq", "s_cle_genere", 1);
        orders = table("ORDERS", {"ORDNO", "ODATE"}, &o);
        lines = table("LINES", {"LNNO", "QTY"}, &l);
        nommer(orders, "orders", "Ord");
        nommer(lines, "lines", "Line");
        const char* codes_o[] = {"ordno", "odate"};
        const char* codes_l[] = {"lnno", "qty"};
        for (size_t i = 0; i < o.size(); ++i) nommer(o[i], codes_o[i], std::string("O_") + codes_o[i]);
        for (size_t i = 0; i < l.size(); ++i) nommer(l[i], codes_l[i], std::string("L_") + codes_l[i]);
        entier_poser(b, orders, "table", "est_maitresse", 1);
        vers_orders = relier(lines, orders, 1);
        vers_lines = suivre(b, vers_orders, "direction", "le_direction_src");
        connectivites(vers_lines, "1", "N");
        connectivites(vers_orders, "1", "1");
        entier_poser(b, vers_orders, "direction", "est_enfant", 1);
        pk = cle(orders, CLE_IDENTIFIANTE, 0, {o[0]});
        cle(lines, CLE_ETRANGERE, 1, {}, &vers_orders);
        tr.fin();
        /* The foreign-key generation gives LINES its key column, a copy of ORDNO. */
        fk_generer_silencieux(f, 2);
        bd_log_garde tr2(b, "foreign key column");
        lnord.flags = II_NUL;
        cle_get_par_genre(&vers_orders, CLE_ETRANGERE, &fk);
        for (const ii& x : voisins(b, lines, "table", "les_colonne"))
            if (texte(b, x, "colonne", "nom") == "ORDNO") lnord = x;
        EXPECT_FALSE(ii_est_nul(&lnord)) << "LINES has its foreign-key column";
        if (!ii_est_nul(&lnord)) nommer(lnord, "lnord", "L_lnord");
        entier_poser(b, m.schema, "repres_velq", "s_cle_genere", 1);
        tr2.fin();
    }

    void nommer(const ii& x, const std::string& code, const std::string& alias)
    {
        const char* c = ii_to_pmcomp(b, x.objet) == mf::comp("table") ? "table" : "colonne";
        texte_poser(b, x, c, "nom_code", code);
        texte_poser(b, x, c, "svw_alias", alias);
    }
    void connectivites(const ii& d, const char* min, const char* max)
    {
        texte_poser(b, d, "direction", "conn_min", min);
        texte_poser(b, d, "direction", "conn_max", max);
    }
    /* The column's extension, made when missing, in the caller's transaction. */
    ii extension(const ii& col)
    {
        ii x = suivre(b, col, "colonne", "le_svw_colext");
        if (!ii_est_nul(&x)) return x;
        x = ajouter("svw_colext");
        lier(b, x, "svw_colext", "le_colonne", col);
        return x;
    }
};

/* A lookup table CUSTOMER (CUSTNO, CNAME) that ORDERS refers to, and CNAME copied into ORDERS. */
inline ii client_ajouter(scene_newera& s)
{
    std::vector<ii> cu;
    ii cust{}, vers_client{};
    {
        bd_log_garde tr(s.b, "customer");
        cust = s.table("CUSTOMER", {"CUSTNO", "CNAME"}, &cu);
        s.nommer(cust, "customer", "Cust");
        s.nommer(cu[0], "custno", "C_custno");
        s.nommer(cu[1], "cname", "C_cname");
        ii ocust = s.ajouter("colonne");
        lier(s.b, ocust, "colonne", "le_table", s.orders);
        texte_poser(s.b, ocust, "colonne", "nom", "OCUST");
        entier_poser(s.b, ocust, "colonne", "sequence", 25);
        s.nommer(ocust, "ocust", "O_cust");
        vers_client = s.relier(s.orders, cust, 2);
        const ii retour = suivre(s.b, vers_client, "direction", "le_direction_src");
        s.connectivites(vers_client, "1", "1");
        s.connectivites(retour, "0", "N");
        entier_poser(s.b, vers_client, "direction", "est_enfant", 1);
        const ii pk = s.cle(cust, CLE_IDENTIFIANTE, 0, {cu[0]});
        const ii fk = s.cle(s.orders, CLE_ETRANGERE, 2, {ocust}, &vers_client);
        lier(s.b, membre_de(s.b, fk, ocust), "comb_coln", "le_comb_coln_cv", membre_de(s.b, pk, cu[0]));
        tr.fin();
    }
    colonne_deriver(DERIVATION_COPIE, &cu[1], &vers_client);
    return cust;
}

/* A SQLite database behind a data source of this test alone: the user's
** ODBC settings point at a file in the test's folder listing that one source. */
struct source_sqlite {
    std::string fichier;
    explicit source_sqlite(const std::string& nom)
    {
        namespace fs = std::filesystem;
        const fs::path dossier = fs::current_path() / ("newera_" + nom);
        fs::remove_all(dossier);
        fs::create_directories(dossier);
        fichier = (dossier / "dico.db").string();
        std::string pilote;
        for (const char* d : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"})
            if (fs::exists(fs::path(d) / "libsqlite3odbc.so")) pilote = (fs::path(d) / "libsqlite3odbc.so").string();
        std::ofstream ini(dossier / "odbc.ini");
        ini << "[ODBC Data Sources]\nNEWERA_" << nom << "=SQLite\n\n[NEWERA_" << nom << "]\nDriver=" << pilote
            << "\nDatabase=" << fichier << "\n";
        ini.close();
        setenv("ODBCINI", (dossier / "odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", dossier.c_str(), 1);
    }
    ~source_sqlite()
    {
        unsetenv("ODBCINI");
        unsetenv("ODBCSYSINI");
    }
};

/* The data-source choice, when native sources stand beside the test's: take the test's. */
inline void source_choisir(fenetre dlg)
{
    for (int32_t i = 0, n = liste_get_nb(dlg, 5); i < n; ++i) {
        char t[256] = "";
        liste_get_texte(dlg, 5, i, 0, t, sizeof t);
        if (std::string(t).find("NEWERA_") != std::string::npos) simul_liste_choisir(dlg, 5, i);
    }
    simul_presser(dlg, 1);
}

/* Runs statements on the SQLite file with its own shell; answers what it printed. */
inline std::string sqlite_lire(const std::string& fichier, const std::string& sql)
{
    const std::string commande = "sqlite3 '" + fichier + "' \"" + sql + "\"";
    std::string sortie;
    if (FILE* p = popen(commande.c_str(), "r")) {
        char t[512];
        while (fgets(t, sizeof t, p)) sortie += t;
        pclose(p);
    }
    while (!sortie.empty() && sortie.back() == '\n') sortie.pop_back();
    return sortie;
}

/* The dictionary as a NewEra database holds it (SQLite wants the text-case column quoted),
** beside the application's tables the scene's SuperView names. */
inline void dico_creer(const std::string& fichier, bool seulement_systableext = false)
{
    std::string sql = "CREATE TABLE orders (ordno INT, odate INT); CREATE TABLE lines (ordno INT, lnno INT, qty INT);";
    for (uint32_t i = 0; i < NB_DICO_TABLES; ++i) {
        if (seulement_systableext && i != T_TABLEEXT) continue;
        std::string s = dico_creation_get(i).creer;
        for (size_t p; (p = s.find(" case CHAR")) != std::string::npos;) s.replace(p, 10, " 'case' CHAR");
        sql += s + ";";
    }
    sqlite_lire(fichier, sql);
}

}  // namespace essai

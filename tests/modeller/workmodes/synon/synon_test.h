/*
** What the Synon/2E tests share: a diagram of a new model (the table-box
** scene), the Synon/2E target system's definition written into the run's
** folder, and the values the work mode reads and writes.
*/
#pragma once

#include "../../tools/foreignkeys/cles_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/workmodes/synon/synon.h"

#include "platform/base/fic.h"
#include "platform/base/sys_temps.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace essai {

/* A Synon/2E target system of three base types, in app/target_s of the run's folder. */
inline void cible_synon_poser()
{
    namespace fs = std::filesystem;
    fs::create_directories("app/target_s");
    std::ofstream f("app/target_s/synon.typ", std::ios::binary | std::ios::trunc);
    f << "FILE = {\n    TARGET ID = 16,\n    NAME = \"Synon/2E\",\n    VERSION = \"1.0\"\n}\n\n"
         "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505, LENGTH = 508, S2ETYPE = -1000, DECIMALS = -1001 }\n"
         "CONCEPTS INTERNAL NUMBER = { }\n\n"
         "BASE TYPE LIST = {\n    FILED FIELDS = { NAME, CODE, LENGTH, S2ETYPE, DECIMALS },\n"
         "    CHA, CHA, 10, CHA, \"\",\n    VAR, VAR, 10, CHA, \"\",\n    \"DT#\", \"DT#\", 7, NUM, 0\n}\n\n"
         "USER FIELD LIST = { }\n";
    f.close();
    cibles_dossier_poser("app");
}

/* The text of a file, "" when it cannot be read. */
inline std::string fichier_lire(const std::string& nom)
{
    std::ifstream f(nom, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

/* The whole-number word of a schema's validity, or -1 when unset. */
inline int64_t validite(bd_base* b, const ii& schema)
{
    bool nul = true;
    uint32_t n = cpt::lire_entier(b, &schema, attr("repres_velq", "s_est_valide_ga"), &nul);
    return nul ? -1 : int64_t(n);
}

/* A date that no trigger writes: 1 January 2000. */
inline uint32_t date_ancienne()
{
    date_rec d{};
    d.annee = 2000;
    d.mois = 1;
    d.jour = 1;
    return date_to_pkdate(qor_ctx(), &d);
}

/* Customer (key "Customer code") and Order (key "Order no"), Order's
** direction "places" toward Customer, foreign keys generated; the fields
** "Customer code" (full form), "Ship-to customer" (short form) and
** "Orphan" (no domain). */
struct scene_synon : scene_boites {
    ii client{}, commande{}, dir{}, item_client{};

    scene_synon()
    {
        EXPECT_EQ(synon_env_preparer(f), 1);
        ii sgbd{};
        cible_occ_trouver(CIBLE_SYNON, &m.projet, &sgbd);
        ii cha{};
        for (const ii& t : voisins(b, sgbd, "sgbd", "les_type_base"))
            if (texte(b, t, "type_base", "nom") == "CHA") cha = t;
        /* No bridge date: the file's records stay the same whatever the day. */
        sdf_import_en_cours = 1;
        bd_log_garde tr(b, "modele");
        ii dom = ajouter("domaine");
        lier(b, dom, "domaine", "le_projet", m.projet);
        lier(b, dom, "domaine", "le_sgbd", sgbd);
        lier(b, dom, "domaine", "le_type_base", cha);
        texte_poser(b, dom, "domaine", "nom", "Customer code");
        entier_poser(b, dom, "domaine", "longueur", 6);
        item_client = item("Customer code", &dom, "CU0001");
        item("Ship-to customer", &dom, "CU0002");
        item("Orphan", nullptr, "CU0009");
        std::vector<ii> cc, co;
        client = table("Customer", {"Customer code"}, &cc);
        commande = table("Order", {"Order no"}, &co);
        texte_poser(b, client, "table", "id_pont", "CU0003");
        texte_poser(b, commande, "table", "id_pont", "OR0000");
        texte_poser(b, cc[0], "colonne", "id_pont", "CU0004");
        texte_poser(b, co[0], "colonne", "id_pont", "OR0001");
        texte_poser(b, client, "table", "notice", "The customers.\tAll of them.");
        cle(client, 0, 0, {cc[0]});
        cle(commande, 0, 0, {co[0]});
        dir = relier(commande, client, 1);
        ii retour = suivre(b, dir, "direction", "le_direction_src");
        entier_poser(b, dir, "direction", "est_enfant", 1);
        entier_poser(b, retour, "direction", "est_enfant", 0);
        texte_poser(b, dir, "direction", "conn_min", "1");
        texte_poser(b, dir, "direction", "conn_max", "1");
        texte_poser(b, retour, "direction", "conn_min", "0");
        texte_poser(b, retour, "direction", "conn_max", "N");
        texte_poser(b, dir, "direction", "nom", "places");
        texte_poser(b, dir, "direction", "id_pont", "RL0001");
        tr.fin();
        EXPECT_EQ(fk_generer_schema(&m.schema), 0);
        sdf_import_en_cours = 0;
    }

    ii item(const char* nom, const ii* dom, const char* id)
    {
        ii i = ajouter("item_commun");
        lier(b, i, "item_commun", "le_projet", m.projet);
        texte_poser(b, i, "item_commun", "nom", nom);
        texte_poser(b, i, "item_commun", "s_id_pont", id);
        if (dom) lier(b, i, "item_commun", "le_domaine", *dom);
        return i;
    }

    /* Export Specifications answered with the comments question's button, into `nom`. */
    int exporter(int commentaires, const char* nom)
    {
        gui_repondre_alerte(commentaires);
        fic_script_ajouter(nom);
        return sdf_export_executer(f);
    }
};

}  // namespace essai

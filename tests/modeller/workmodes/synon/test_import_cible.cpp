/*
** Import Specifications into an existing schema: the file's new fields,
** files and entity attributes are added to the target, the ones it already
** holds (known by their bridge identifiers) stay the same occurrences, and
** importing the same file again changes nothing.  A common item found by
** its identifier takes the file's name; one whose name another target item
** bears is not added twice, and the target is then not marked valid.
*/
#include "synon_test.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/integration/scopes/portees.h"
#include "modeller/workmodes/synon/sdf_import_int.h"
#include "modeller/workmodes/synon/sdf_int.h"

using namespace essai;

namespace {

/* The export of scene_synon, with a new field, a new column of Order and a new file. */
const char* const FICHIER =
    ":ATTRIB\n    ATTRTYPE = 'CHA'\n    LENGTH = 6\n    NAME = 'Customer code'\n    OBJECTID = 'CU0001'\n    TYPE = CHA\n"
    ":EATTRIB\n"
    ":ATTRIB\n    DOMAIN = 'Customer code'\n    NAME = 'Ship-to customer'\n    OBJECTID = 'CU0002'\n:EATTRIB\n"
    ":ATTRIB\n    ATTRTYPE = 'CHA'\n    LENGTH = 8\n    NAME = 'Order date'\n    OBJECTID = 'OR0009'\n    TYPE = CHA\n"
    ":EATTRIB\n"
    ":ENTITY\n    NAME = 'Customer'\n    OBJECTID = 'CU0003'\n    TYPE = REF\n"
    ":ENTATTR\n    KEY = Y\n    NAME = 'Customer code'\n    OBJECTID = 'CU0004'\n"
    ":EENTITY\n"
    ":ENTITY\n    NAME = 'Order'\n    OBJECTID = 'OR0000'\n    TYPE = REF\n"
    ":ENTATTR\n    KEY = Y\n    NAME = 'Order no'\n    OBJECTID = 'OR0001'\n"
    ":ENTATTR\n    NAME = 'Order date'\n    OBJECTID = 'OR0002'\n"
    ":RELATION\n    ENTITY = 'Customer'\n    KEYDEP = N\n    MAXCARD = M\n    MINCARD = 0\n    NAME = 'places'\n"
    "    OBJECTID = 'RL0001'\n    OPTIONAL = N\n"
    ":VENTATTR\n    ENTATTR = 'Customer code'\n"
    ":ERELATION\n"
    ":EENTITY\n"
    ":ENTITY\n    NAME = 'Depot'\n    OBJECTID = 'DE0000'\n    TYPE = REF\n"
    ":ENTATTR\n    KEY = Y\n    NAME = 'Order date'\n    OBJECTID = 'DE0001'\n"
    ":EENTITY\n";

void ecrire(const std::string& nom, const std::string& texte)
{
    std::ofstream f(nom, std::ios::binary | std::ios::trunc);
    f << texte;
}

/* Answers the file, message file, replacement and final dialogs of one import. */
void repondre(const char* sdf, const char* messages, const char* remplacement = "")
{
    fic_script_ajouter(sdf);
    fic_script_ajouter(messages);
    const std::string r = remplacement;
    gui_repondre_dialogue([r](fenetre dlg) {
        simul_saisir(dlg, 3, r.c_str());
        simul_presser(dlg, 1);
    });
    gui_repondre_alerte(REP_OK);
}

/* The replacement character of the target's component set. */
std::string remplacement_cible(scene_synon& s)
{
    synon_caracteristiques c{};
    synon_caracteristiques_trouver(s.b, &c, &s.m.projet);
    const ii represent = suivre(s.b, s.m.schema, "repres_velq", "le_represent");
    return synon_valeur_lire(s.b, &c.represent, &represent);
}

/* What the target holds, occurrence by occurrence: its tables with their
** columns, its common items with their domains, its connectors; each line
** names the engine object so that a replaced occurrence shows. */
std::vector<std::string> contenu(scene_synon& s)
{
    bd_base* b = s.b;
    std::vector<std::string> v;
    auto objet = [](const ii& x) { return "#" + std::to_string(x.objet); };
    for (const ii& t : voisins(b, s.m.schema, "repres_velq", "les_table")) {
        v.push_back("table " + texte(b, t, "table", "nom") + " " + texte(b, t, "table", "id_pont") + " " + objet(t));
        for (const ii& c : voisins(b, t, "table", "les_colonne"))
            v.push_back("  column " + texte(b, t, "table", "nom") + "." + texte(b, c, "colonne", "nom") + " cat " +
                        std::to_string(entier(b, c, "colonne", "categorie")) + " " + objet(c));
    }
    for (const ii& i : voisins(b, s.m.projet, "projet", "les_item_commun")) {
        const ii d = suivre(b, i, "item_commun", "le_domaine");
        v.push_back("item " + texte(b, i, "item_commun", "nom") + " " + texte(b, i, "item_commun", "s_id_pont") +
                    " domain " + (ii_est_nul(&d) ? std::string("-") : texte(b, d, "domaine", "nom") + "/" +
                                  std::to_string(entier(b, d, "domaine", "longueur"))) + " " + objet(i));
    }
    for (const ii& k : voisins(b, s.m.schema, "repres_velq", "les_connecteur"))
        v.push_back("connector " + std::to_string(voisins(b, k, "connecteur", "les_direction").size()) + " " + objet(k));
    std::sort(v.begin(), v.end());
    return v;
}

/* The lines of `v` that name no engine object of `w`: what was added. */
std::vector<std::string> sans_objet(std::vector<std::string> v)
{
    for (std::string& x : v) x = x.substr(0, x.rfind(" #"));
    return v;
}

}  // namespace

TEST(SdfImportCible, AjouteLeNouveauGardeLesOccurrencesAppariees)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        const std::vector<std::string> avant = contenu(s);
        ecrire("in.sdf", FICHIER);
        repondre("in.sdf", "in.msg", "_");
        const ii resultat = sdf_importer(s.f, s.b, &s.m.schema, 0);
        EXPECT_TRUE(ii_est_nul(&resultat)) << "an import into a target makes no new schema";
        const std::string messages = fichier_lire("in.msg");
        EXPECT_EQ(messages.rfind("\nIntegration completed."), messages.size() - 23) << messages;
        const std::vector<std::string> apres = contenu(s);

        /* Every occurrence the target had is still there, the same one. */
        for (const std::string& x : avant)
            EXPECT_NE(std::find(apres.begin(), apres.end(), x), apres.end()) << x << "\n" << messages;
        /* What the file adds, and nothing else. */
        std::vector<std::string> ajoute;
        for (const std::string& x : apres)
            if (std::find(avant.begin(), avant.end(), x) == avant.end()) ajoute.push_back(x);
        EXPECT_EQ(sans_objet(ajoute), (std::vector<std::string>{
                                          "  column Depot.Order date cat 0",
                                          "  column Order.Order date cat 0",
                                          "item Order date OR0009 domain Order date/8",
                                          "table Depot DE0000",
                                      }))
            << messages;
        EXPECT_EQ(entier(s.b, s.m.schema, "repres_velq", "s_est_verifie"), 1u);
        EXPECT_EQ(validite(s.b, s.m.schema) & 2, 2);
        EXPECT_EQ(sdf_import_en_cours, 0);
        EXPECT_EQ(sdf_integration_en_cours, 0);
        EXPECT_EQ(remplacement_cible(s), "_") << "the character chosen is the one the next import proposes";

        /* The same file again: nothing changes, nothing is reported as changed. */
        repondre("in.sdf", "in2.msg", "_");
        sdf_importer(s.f, s.b, &s.m.schema, 0);
        EXPECT_EQ(contenu(s), apres) << fichier_lire("in2.msg");
        const std::string deuxieme = fichier_lire("in2.msg");
        EXPECT_EQ(deuxieme.find(" added"), std::string::npos) << deuxieme;
        EXPECT_EQ(deuxieme.find(" deleted"), std::string::npos) << deuxieme;
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SdfImportCible, ItemsParIdentifiantEtNomDejaPris)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        auto item = [&](const char* nom) {
            for (const ii& i : voisins(s.b, s.m.projet, "projet", "les_item_commun"))
                if (texte(s.b, i, "item_commun", "nom") == nom) return i;
            return ii{};
        };
        /* "Orphan" under a new identifier: the target's item of that name is not replaced. */
        const ii orphelin = item("Orphan");
        /* The item the file names by its identifier takes the file's name. */
        const ii livraison = item("Ship-to customer");
        {
            bd_log_garde g(s.b, "rename");
            texte_poser(s.b, livraison, "item_commun", "nom", "Ship to");
            g.fin();
        }
        ecrire("in.sdf", std::string(FICHIER) + ":ATTRIB\n    DOMAIN = 'Customer code'\n    NAME = 'Orphan'\n"
                                                "    OBJECTID = 'ZZ0001'\n:EATTRIB\n");
        repondre("in.sdf", "in.msg");
        sdf_importer(s.f, s.b, &s.m.schema, 0);
        const std::string messages = fichier_lire("in.msg");
        EXPECT_NE(messages.find("Integration completed."), std::string::npos) << messages;
        size_t n = 0;
        for (const ii& i : voisins(s.b, s.m.projet, "projet", "les_item_commun"))
            if (texte(s.b, i, "item_commun", "nom") == "Orphan") {
                ++n;
                EXPECT_EQ(i.objet, orphelin.objet);
            }
        EXPECT_EQ(n, 1u);
        EXPECT_EQ(item("Ship-to customer").objet, livraison.objet);
        const ii ancien_nom = item("Ship to");
        EXPECT_TRUE(ii_est_nul(&ancien_nom));
        EXPECT_EQ(entier(s.b, s.m.schema, "repres_velq", "s_est_verifie"), 1u);
        EXPECT_EQ(std::max<int64_t>(validite(s.b, s.m.schema), 0) & 2, 0) << "a name clash leaves the target not valid";
    });
    EXPECT_EQ(r.statut, 0);
}

/* An item the outside tool never saw is exported under an identifier made of
** its key stamp; the file brought back finds it by that identifier. */
TEST(SdfImportCible, UnItemSansIdentifiantSeRetrouveParCeluiQueLExportLuiADonne)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        ii frais{};
        {
            bd_log_garde g(s.b, "item");
            frais = s.ajouter("item_commun");
            lier(s.b, frais, "item_commun", "le_projet", s.m.projet);
            texte_poser(s.b, frais, "item_commun", "nom", "Fresh");
            g.fin();
        }
        const std::string id = sdf_identifiant(s.b, frais, mf::attr("item_commun", "s_id_pont"));
        ASSERT_EQ(id.rfind("ZEBQOR", 0), 0u) << id;
        ecrire("in.sdf", std::string(FICHIER) + ":ATTRIB\n    DOMAIN = 'Customer code'\n    NAME = 'Fresh renamed'\n"
                                                "    OBJECTID = '" + id + "'\n:EATTRIB\n");
        repondre("in.sdf", "in.msg");
        sdf_importer(s.f, s.b, &s.m.schema, 0);
        const std::string messages = fichier_lire("in.msg");
        EXPECT_NE(messages.find("Integration completed."), std::string::npos) << messages;
        std::vector<db_objet> renommes, anciens;
        for (const ii& i : voisins(s.b, s.m.projet, "projet", "les_item_commun")) {
            if (texte(s.b, i, "item_commun", "nom") == "Fresh renamed") renommes.push_back(i.objet);
            if (texte(s.b, i, "item_commun", "nom") == "Fresh") anciens.push_back(i.objet);
        }
        EXPECT_EQ(renommes, std::vector<db_objet>{frais.objet}) << "the item takes the file's name, not a copy of it";
        EXPECT_TRUE(anciens.empty());
    });
    EXPECT_EQ(r.statut, 0);
}

/* The three scopes an import into a target runs under, as the engine reads them. */
TEST(SdfImportCible, PorteesDeLImport)
{
    qor_run r = lancer([] {
        scene_boites s;
        struct cas {
            uint32_t id;
            uint32_t table, item;   /* the rights of the two concepts */
            bool notes;             /* a table's comment is carried */
        };
        const cas table[] = {
            {21645, SCOPE_C_AJOUT | SCOPE_C_MODIF, SCOPE_C_AJOUT | SCOPE_C_MODIF, true},  /* a note was read */
            {21646, SCOPE_C_AJOUT | SCOPE_C_MODIF, SCOPE_C_AJOUT | SCOPE_C_MODIF, false}, /* none was */
            {21647, 0, SCOPE_C_AJOUT | SCOPE_C_MODIF, false},                             /* no file record */
        };
        for (const cas& c : table) {
            SCOPED_TRACE(c.id);
            scope_etat e{};
            scope_etat_predefini(&e, s.b, &s.m.projet, c.id);
            const uint32_t sans = ~uint32_t(SCOPE_C_AJOUT | SCOPE_C_MODIF | SCOPE_C_SUPPR);
            EXPECT_EQ(scope_concept_get(&e, mf::comp("table")) & ~sans, c.table);
            EXPECT_EQ(scope_concept_get(&e, mf::comp("item_commun")) & ~sans, c.item);
            EXPECT_EQ((scope_attr_get(&e, attr("table", "notice")) & SCOPE_D_MODIF) != 0, c.notes);
            EXPECT_NE(scope_attr_get(&e, attr("table", "nom")) & SCOPE_D_MODIF, 0u);
            scope_etat_liberer(&e);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

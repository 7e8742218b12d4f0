/*
** Set Up Environment, the Relations Report and the SDF export of a small
** model: two fields, a parent file and a child file that refers to it.  The
** file written is compared record by record, then read back by the reader.
*/
#include "synon_test.h"

#include "modeller/workmodes/synon/sdf_int.h"
#include "modeller/workmodes/synon/sdf_lecteur.h"

using namespace essai;

namespace {

// Runs the set-up, the report and the export on small models and compares the text produced with
// literal expectations. The definition file has to be in place before scene_synon is built,
// because its constructor sets up the environment and looks up the base types. Each export then
// queues an answer to the comments question and a file name before it starts. In the text below,
// properties stand in alphabetical order within a record; the field named like its domain is
// written in full, the other one refers to it by DOMAIN, and Orphan, having no domain, does not
// appear.
const char* const FICHIER_ATTENDU =
    ":ATTRIB\n    ATTRTYPE = 'CHA'\n    LENGTH = 6\n    NAME = 'Customer code'\n    OBJECTID = 'CU0001'\n    TYPE = CHA\n"
    ":EATTRIB\n"
    ":ATTRIB\n    DOMAIN = 'Customer code'\n    NAME = 'Ship-to customer'\n    OBJECTID = 'CU0002'\n:EATTRIB\n"
    ":ENTITY\n    NAME = 'Customer'\n    OBJECTID = 'CU0003'\n    TYPE = REF\n"
    ":ENTATTR\n    KEY = Y\n    NAME = 'Customer code'\n    OBJECTID = 'CU0004'\n"
    ":EENTITY\n"
    ":ENTITY\n    NAME = 'Order'\n    OBJECTID = 'OR0000'\n    TYPE = REF\n"
    ":ENTATTR\n    KEY = Y\n    NAME = 'Order no'\n    OBJECTID = 'OR0001'\n"
    ":RELATION\n    ENTITY = 'Customer'\n    KEYDEP = N\n    MAXCARD = M\n    MINCARD = 0\n    NAME = 'places'\n"
    "    OBJECTID = 'RL0001'\n    OPTIONAL = N\n"
    ":VENTATTR\n    ENTATTR = 'Customer code'\n"
    ":ERELATION\n"
    ":EENTITY\n";

}  // namespace

TEST(SynonEnvironnement, MiseEnPlaceUneSeuleFois)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_boites s;
        EXPECT_EQ(synon_env_preparer(s.f), 1);
        // The second call must succeed too and add nothing: the count of four characteristics
        // below would grow if it created them again.
        EXPECT_EQ(synon_env_preparer(s.f), 1);
        synon_caracteristiques c{};
        synon_caracteristiques_trouver(s.b, &c, &s.m.projet);
        EXPECT_FALSE(ii_est_nul(&c.domaine));
        EXPECT_FALSE(ii_est_nul(&c.type_base));
        EXPECT_FALSE(ii_est_nul(&c.table));
        EXPECT_FALSE(ii_est_nul(&c.represent));
        EXPECT_EQ(voisins(s.b, s.m.projet, "projet", "les_caracter_cplt").size(), 4u);
        EXPECT_EQ(entier(s.b, s.m.schema, "repres_velq", "s_sgbd"), 16u);
        /* The data types the definition brought carry their Synon/2E data type. */
        ii sgbd{};
        ASSERT_NE(cible_occ_trouver(CIBLE_SYNON, &s.m.projet, &sgbd), nullptr);
        for (const ii& t : voisins(s.b, sgbd, "sgbd", "les_type_base")) {
            const std::string nom = texte(s.b, t, "type_base", "nom");
            // Expected values come from the S2ETYPE column of the definition: CHA and VAR carry
            // CHA, DT# carries NUM.
            EXPECT_EQ(synon_valeur_lire(s.b, &c.type_base, &t), nom == "DT#" ? "NUM" : "CHA") << nom;
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SynonEnvironnement, SansDefinitionRienNeChange)
{
    qor_run r = lancer([] {
        // Nothing is written under this folder, so no definition is found; the set-up must return
        // 0 and leave no characteristic half made.
        cibles_dossier_poser("vide");
        scene_boites s;
        EXPECT_EQ(synon_env_preparer(s.f), 0);
        EXPECT_TRUE(voisins(s.b, s.m.projet, "projet", "les_caracter_cplt").empty());
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SdfExport, FichierDUnPetitModele)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        EXPECT_EQ(s.exporter(REP_NON, "schema.sdf"), 0);
        const std::string fichier = fichier_lire("schema.sdf");
        EXPECT_EQ(fichier, FICHIER_ATTENDU);

        /* The reader takes the file back, record by record. */
        std::vector<std::pair<int32_t, std::string>> actions;
        sdf_rappels rap;
        // Captures actions by reference and serves both readings, which is why the list is cleared
        // before the second one.
        rap.action = [&](int32_t code, const std::string& t) { actions.emplace_back(code, t); };
        EXPECT_EQ(sdf_analyser(qor_ctx(), fichier.data(), fichier.size(), rap), 0);
        // One action per line of the file: 7 and 5 for the two fields, 9 for Customer, 20 for
        // Order with its relation, 41 in all.
        EXPECT_EQ(actions.size(), 41u);

        /* With comments, the table's note follows its properties; a tab is four blanks. */
        EXPECT_EQ(s.exporter(REP_OUI, "notes.sdf"), 0);
        const std::string notes = fichier_lire("notes.sdf");
        // The leading point marks the note in the file; the reader drops it and hands over the
        // text under code 1000, as checked below.
        EXPECT_NE(notes.find("    TYPE = REF\n.The customers.    All of them.\n:ENTATTR\n"), std::string::npos);
        actions.clear();
        EXPECT_EQ(sdf_analyser(qor_ctx(), notes.data(), notes.size(), rap), 0);
        EXPECT_NE(std::find(actions.begin(), actions.end(), std::pair<int32_t, std::string>{1000, "The customers.    All of them."}),
                  actions.end());

        /* Cancel at the comments question writes nothing. */
        EXPECT_EQ(s.exporter(REP_ANNULER, "rien.sdf"), ERR_ANNULE);
        // Drops the name that exporter queued, so a cancelled export leaves none behind for a
        // later file question.
        fic_script_vider();
        EXPECT_FALSE(std::filesystem::exists("rien.sdf"));
    });
    EXPECT_EQ(r.statut, 0);
}

/* Without the Synon/2E definition nothing is exported: the command ends,
** and an older file of the name chosen stays as it was. */
TEST(SdfExport, SansDefinitionLAncienFichierReste)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        {
            // The unnamed stream closes at the end of the statement, so the old content is on disk
            // before the export starts.
            std::ofstream("ancien.sdf") << ":ATTRIB\n:EATTRIB\n";
        }
        // Only now is the definition taken away: the scene's constructor needed it. The export
        // still returns 0, so the file's content is the only sign that nothing was written.
        cibles_dossier_poser("vide");
        EXPECT_EQ(s.exporter(REP_NON, "ancien.sdf"), 0);
        EXPECT_EQ(fichier_lire("ancien.sdf"), ":ATTRIB\n:EATTRIB\n");
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SdfExport, LongCommentaireEtNomsEchappes)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        const std::string longue(150, 'n');
        {
            bd_log_garde t(s.b, "noms");
            texte_poser(s.b, s.commande, "table", "nom", "O'Hara");
            texte_poser(s.b, s.commande, "table", "notice", longue);
            t.fin();
        }
        EXPECT_EQ(s.exporter(REP_OUI, "long.sdf"), 0);
        const std::string f = fichier_lire("long.sdf");
        EXPECT_NE(f.find("    NAME = 'O''Hara'\n"), std::string::npos);
        // Each full line is 72 characters long and ends in the continuation mark X. The point
        // takes one place, so the first line holds 70 characters of the note and the second 71;
        // the last 9 of the 150 follow without a mark.
        const std::string l1 = "." + longue.substr(0, 70) + "X\n", l2 = longue.substr(70, 71) + "X\n";
        EXPECT_NE(f.find(l1 + l2 + longue.substr(141) + "\n"), std::string::npos);
        std::string note;
        sdf_rappels rap;
        rap.action = [&](int32_t code, const std::string& t) {
            // Customer's note also arrives under code 1000 but begins with "The", so the first
            // letter singles out the long one.
            if (code == 1000 && t.find('n') == 0) note = t;
        };
        EXPECT_EQ(sdf_analyser(qor_ctx(), f.data(), f.size(), rap), 0);
        /* Read back in pieces of 76 characters. */
        EXPECT_EQ(note, longue.substr(0, 76) + "\n" + longue.substr(76));
    });
    EXPECT_EQ(r.statut, 0);
}

/* A file type and a Synon/2E data type keep 14 characters, never a part of one. */
TEST(SdfExport, TypesBornesEnCaracteresEntiers)
{
    auto e = [](size_t n) {
        std::string t;
        // One accented letter in UTF-8, two bytes long, so counting bytes and counting characters
        // give different results.
        for (size_t i = 0; i < n; ++i) t += "\xc3\xa9";
        return t;
    };
    const struct {
        std::string valeur, ecrit;
    } cas[] = {
        {e(15), e(14)},
        {std::string(13, 'a') + e(2), std::string(13, 'a') + e(1)},
    };
    for (const auto& c : cas) {
        // Each case gets its own run and scene, so the values of one cannot remain in the model of
        // the other.
        qor_run r = lancer([&] {
            cible_synon_poser();
            scene_synon s;
            synon_caracteristiques car{};
            // Must follow the scene, whose constructor creates these characteristics.
            synon_caracteristiques_trouver(s.b, &car, &s.m.projet);
            {
                bd_log_garde t(s.b, "types");
                bd_valeur v{};
                valeur_chaine_set(&v, c.valeur.c_str());
                v.type = attr("val_car_cplt", "valeur")->pmtype;
                occ_index_creer_maj(s.b, &v, &car.table, &s.client, &s.m.projet);
                // The data type belongs to the domain, not to the field, so the domain is reached
                // through the item.
                const ii dom = suivre(s.b, s.item_client, "item_commun", "le_domaine");
                occ_index_creer_maj(s.b, &v, &car.domaine, &dom, &s.m.projet);
                t.fin();
            }
            EXPECT_EQ(s.exporter(REP_NON, "types.sdf"), 0);
            const std::string f = fichier_lire("types.sdf");
            /* The field's data type, then the file's type after its date and time. */
            const size_t champ = f.find("    TYPE = " + c.ecrit + "\n:EATTRIB\n");
            EXPECT_NE(champ, std::string::npos) << f;
            // The search starts at Customer's OBJECTID, past the field records, so the field's
            // identical TYPE line cannot satisfy it. If that OBJECTID is missing, the start is
            // npos and the search fails as well.
            EXPECT_NE(f.find("    TYPE = " + c.ecrit + "\n", f.find("    OBJECTID = 'CU0003'\n")), std::string::npos) << f;
        });
        EXPECT_EQ(r.statut, 0);
    }
}

TEST(SynonRapport, RelationsDuSchema)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        /* A schema not validated asks first; No writes nothing. */
        gui_repondre_alerte(REP_NON);
        fic_script_ajouter("non.txt");
        relations_rapport(s.f);
        fic_script_vider();
        EXPECT_FALSE(std::filesystem::exists("non.txt"));

        gui_repondre_alerte(REP_OUI);
        fic_script_ajouter("Relation.txt");
        relations_rapport(s.f);
        // Customer's side shows 0,N from the return direction and Order's side 1,1 from "places";
        // the sentence below it goes from child to parent.
        EXPECT_EQ(fichier_lire("Relation.txt"),
                  "FILE TO FILE RELATIONS\n\nCustomer [0,N]---[1,1] Order\n   Order   REFERS TO   Customer\n \n\n");
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SdfExport, ChampsDatesMasquesPontsEtRelationIdentifiante)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_synon s;
        ii ligne{}, pk{}, d_ligne{};
        {
            bd_log_garde t(s.b, "ajouts");
            // Stays raised across both transactions and the key generation, down to the line
            // before the export, so no bridge date is stamped and the records below can be
            // compared in full.
            sdf_import_en_cours = 1;
            ii sgbd{}, dt{};
            cible_occ_trouver(CIBLE_SYNON, &s.m.projet, &sgbd);
            for (const ii& ty : voisins(s.b, sgbd, "sgbd", "les_type_base"))
                if (texte(s.b, ty, "type_base", "nom") == "DT#") dt = ty;
            ii dom = s.ajouter("domaine");
            lier(s.b, dom, "domaine", "le_projet", s.m.projet);
            lier(s.b, dom, "domaine", "le_sgbd", sgbd);
            lier(s.b, dom, "domaine", "le_type_base", dt);
            texte_poser(s.b, dom, "domaine", "nom", "Ship date");
            entier_poser(s.b, dom, "domaine", "nb_decimale", 2);
            // The mask already has its own apostrophes; they are removed before the value is
            // quoted, which gives 'AAA' and not a doubled form.
            texte_poser(s.b, dom, "domaine", "gabarit", "'AAA'");
            s.item("Ship date", &dom, "SD0001");
            /* Line is identified by its order: the connector carries Line's key. */
            std::vector<ii> cl;
            ligne = s.table("Line", {"Line no"}, &cl);
            texte_poser(s.b, ligne, "table", "id_pont", "LI0000");
            texte_poser(s.b, cl[0], "colonne", "id_pont", "LI0001");
            pk = s.cle(ligne, 0, 0, {cl[0]});
            d_ligne = s.relier(ligne, s.commande, 1);
            ii retour = suivre(s.b, d_ligne, "direction", "le_direction_src");
            entier_poser(s.b, d_ligne, "direction", "est_enfant", 1);
            entier_poser(s.b, retour, "direction", "est_enfant", 0);
            texte_poser(s.b, d_ligne, "direction", "conn_min", "1");
            texte_poser(s.b, d_ligne, "direction", "conn_max", "1");
            texte_poser(s.b, retour, "direction", "conn_min", "1");
            texte_poser(s.b, retour, "direction", "conn_max", "5");
            texte_poser(s.b, d_ligne, "direction", "id_pont", "RL0002");
            entier_poser(s.b, d_ligne, "direction", "nom_calcule", 1);
            // This link between the key and the direction is what makes the relation identifying,
            // and gives KEYDEP = Y where "places" has N.
            ii lien = s.ajouter("comb_dir");
            lier(s.b, lien, "comb_dir", "le_combinaison", pk);
            lier(s.b, lien, "comb_dir", "le_direction", d_ligne);
            entier_poser(s.b, lien, "comb_dir", "sequence", 10);
            t.fin();
        }
        // Runs after the transaction is finished, so that the new key and direction are there to
        // generate from.
        EXPECT_EQ(fk_generer_schema(&s.m.schema), 0);
        {
            /* A member whose bridge information names a field the project has: no second field. */
            bd_log_garde t(s.b, "pont");
            for (const ii& m : voisins(s.b, s.m.schema, "repres_velq", "les_comb_coln")) {
                // The text is joined from two literals because a hexadecimal escape takes every
                // hex digit after it: the C of CU0001 would otherwise become part of \x7f.
                texte_poser(s.b, m, "comb_coln", "info_pont", std::string("Customer code\x7f") + "CU0001");
                // One member is enough, so the loop stops after the first.
                break;
            }
            t.fin();
        }
        sdf_import_en_cours = 0;
        EXPECT_EQ(s.exporter(REP_NON, "plus.sdf"), 0);
        const std::string f = fichier_lire("plus.sdf");
        /* DT# never writes DECIMALS; the mask loses its own apostrophes only. */
        EXPECT_NE(f.find(":ATTRIB\n    ATTRTYPE = 'DT#'\n    EDITMASK2 = 'AAA'\n    LENGTH = 7\n    NAME = 'Ship date'\n"
                         "    OBJECTID = 'SD0001'\n    TYPE = NUM\n:EATTRIB\n"),
                  std::string::npos)
            << f;
        // First and last occurrence coincide unless the identifier was written a second time, as a
        // field made from the member's bridge information would do.
        EXPECT_EQ(f.find("CU0001"), f.rfind("CU0001")) << f;
        /* The identifying relation comes first, KEYDEP = Y, without NAME (a calculated name), MAXCARD 5. */
        EXPECT_NE(f.find(":ENTITY\n    NAME = 'Line'\n    OBJECTID = 'LI0000'\n    TYPE = REF\n"
                         ":RELATION\n    ENTITY = 'Order'\n    KEYDEP = Y\n    MAXCARD = 5\n    MINCARD = 1\n"
                         "    OBJECTID = 'RL0002'\n    OPTIONAL = N\n:VENTATTR\n    ENTATTR = 'Order no'\n:ERELATION\n"
                         ":ENTATTR\n    KEY = Y\n    NAME = 'Line no'\n    OBJECTID = 'LI0001'\n:EENTITY\n"),
                  std::string::npos)
            << f;
        sdf_rappels rap;
        // No action is set on rap here: only the return code counts, showing that the reader
        // accepts the whole file.
        EXPECT_EQ(sdf_analyser(qor_ctx(), f.data(), f.size(), rap), 0);
    });
    EXPECT_EQ(r.statut, 0);
}

/*
** A model brought down to an older format: presentation zones renumbered
** and trimmed, diagram flags an older release knows, procedures of
** sub-schemas moved up under names the model lacks, later and physical
** concepts and their fields gone; the physical concepts written back as
** fields for DB2, Oracle and SQL Server; a save for an older format
** leaving the open model as it was; and the one target system the project
** keeps, picked by the user.
*/
#include "udf_test.h"

#include "modeller/integration/schemas/schemas.h"
#include "modeller/targethost/cible_hote.h"

#include <filesystem>

using namespace essai;

namespace {

// Each sub-zone is named after its first sequence, so a renumbered one still tells where it came
// from: "S2:1" was at 2 and is now at 1. Needs an open transaction.
ii zone_avec(const modele& m, const ii& contenu, uint32_t sequence, std::initializer_list<uint32_t> sous)
{
    ii z = nouvel("zone", "le_repres_velq", m.schema);
    udfc::lier(z, udfc::A("zone", "le_contenu"), contenu);
    poser(z, "zone", "sequence", std::to_string(sequence));
    for (uint32_t s : sous) {
        ii sz = nouvel("sous_zone", "le_repres_velq", m.schema, ("S" + std::to_string(s)).c_str());
        udfc::lier(sz, udfc::A("sous_zone", "le_zone"), z);
        poser(sz, "sous_zone", "sequence", std::to_string(s));
    }
    return z;
}

// Gives "name:sequence" for each sub-zone, sorted, so that the comparison does not depend on the
// order in which the links are read.
std::vector<std::string> sous_zones(const ii& z)
{
    std::vector<std::string> r;
    for (const ii& sz : membres(z, "zone", "les_sous_zone")) r.push_back(lu(sz, "sous_zone", "nom") + ":" + lu(sz, "sous_zone", "sequence"));
    std::sort(r.begin(), r.end());
    return r;
}

// Builds a schema by hand under the model's root, linked to both the project and its parent. The
// caller must have a transaction open.
ii sous_schema(const modele& m, const char* nom)
{
    ii s{};
    bdut_add(m.base, &s, mf::comp("repres_velq"));
    udfc::lier(s, udfc::A("repres_velq", "le_projet"), m.projet);
    udfc::lier(s, udfc::A("repres_velq", "le_repres_velq_su"), m.schema);
    poser(s, "repres_velq", "nom", nom);
    return s;
}

}  // namespace

namespace {
/* New schemas get their diagrams, as File > New will give them. */
struct diagrammes_par_defaut {
    // Initialised before the constructor's body runs, so it holds the setting as it was, and the
    // destructor can put it back even when the test leaves early.
    int avant = schema_diagramme_defaut();
    diagrammes_par_defaut() { schema_diagramme_defaut_poser(1); }
    ~diagrammes_par_defaut() { schema_diagramme_defaut_poser(avant); }
};
}  // namespace

// One model gathers a case of each thing the migration changes. It is committed, brought down in a
// second transaction, and then the survivors are compared with what was put in.
TEST(SpecsPhysiques, ZonesDiagramsProceduresAndPhysicalConceptsGo)
{
    /* The sub-schemas' diagrams have zones of their own to bring down. */
    diagrammes_par_defaut avec;
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii colonnes{}, tables{}, index{}, quatre{}, diag{}, ts{};
        std::vector<ii> regles;
        std::vector<ii> procs;
        {
            bd_log_garde g(b, "model");
            // Takes the schema's own diagram when it has one and creates it otherwise, so the
            // zones below are attached in either case.
            std::vector<ii> d = membres(m.schema, "repres_velq", "les_diagramme");
            if (d.empty()) d.push_back(nouvel("diagramme", "le_repres_velq", m.schema));
            diag = d[0];
            ii contenu = nouvel("contenu", "le_repres_velq", m.schema, "BOX");
            // The four zones take sequences 2, 1, 3 and 4. Zone 3 is to disappear and zone 4,
            // which has no sub-zones, must still close the gap and become 3.
            colonnes = zone_avec(m, contenu, 2, {0, 1, 2, 3, 4, 5, 6, 7});
            tables = zone_avec(m, contenu, 1, {1, 2, 3});
            index = zone_avec(m, contenu, 3, {1});
            quatre = zone_avec(m, contenu, 4, {});
            udfc::lier(diag, udfc::A("diagramme", "le_contenu"), contenu);
            /* The sub-zone that becomes the name one: a rule on another attribute, and one on the alias. */
            for (auto [z, c, a] : {std::tuple{tables, "table", "notice"}, {colonnes, "colonne", "alias"}}) {
                ii nom_sz{};
                for (const ii& sz : membres(z, "zone", "les_sous_zone"))
                    if (lu(sz, "sous_zone", "nom") == "S2") nom_sz = sz;
                // An access rule on the sub-zone S2, whose argument is the number of the attribute
                // shown. The first rule, on the table's notice, has to change; the second, on the
                // column's alias, is allowed to stay. `regles` keeps them in that order.
                ii r = nouvel("acces_sz", "le_repres_velq", m.schema);
                udfc::lier(r, udfc::A("acces_sz", "le_sous_zone"), nom_sz);
                poser(r, "acces_sz", "sequence", "1");
                udfc::entier_ecrire(r, udfc::A("acces_sz", "argument"), udfc::A(c, a)->numero);
                regles.push_back(r);
            }
            // Two flags with different fates: the value 3 must come back as 0, while the value 2
            // is kept.
            poser(diag, "diagramme", "s_caract_montre", "3");
            poser(diag, "diagramme", "s_colonne_caract", "2");
            // Both sub-schemas own a procedure called P, so moving the two up to the root forces a
            // clash of names.
            for (const char* s : {"A", "B"}) procs.push_back(nouvel("procedure", "le_repres_velq", sous_schema(m, s), "P"));
            ts = nouvel("tablespace", "le_repres_velq", m.schema, "TS");
            nouvel("defaut", "le_projet", m.projet, "DF");
            // A field defined on tablespaces must go with them, while one defined on tables must
            // stay.
            champ(m, "tablespace", "OLD", ts, "x");
            champ(m, "table", "KEPT", membres(m.schema, "repres_velq", "les_table")[0], "y");
            // Commits the model. A guard destroyed without fin() drops its changes, and there
            // would be nothing to bring down.
            g.fin();
        }
        int dialogues = 0;
        // Counts any dialog that opens. The count is read after the migration and must still be 0.
        gui_repondre_dialogue([&](fenetre) { ++dialogues; });
        {
            bd_log_garde g(b, "downgrade");
            specs_physiques_migrer(b, &m.schema);
            g.fin();
        }
        // The responder refers to `dialogues`, a local variable, so it is removed as soon as the
        // migration is over.
        gui_repondeurs_effacer();
        EXPECT_EQ(dialogues, 0) << "a target without a mapping list is not offered the reverse migration";
        // Of the eight sub-zones S1, S6 and S7 are gone, and the rest close up in their old order:
        // S0 stays at 0, S2 goes from 2 to 1, S3 to 2, S4 to 3, S5 to 4.
        EXPECT_EQ(sous_zones(colonnes), (std::vector<std::string>{"S0:0", "S2:1", "S3:2", "S4:3", "S5:4"}));
        // S1 and S3 are gone, and S2 sits at 1, the same place the name sub-zone takes among the
        // columns.
        EXPECT_EQ(sous_zones(tables), (std::vector<std::string>{"S2:1"}));
        EXPECT_FALSE(bd_pii_existe(b, &index));
        EXPECT_EQ(lu(quatre, "zone", "sequence"), "3");
        /* The name sub-zone shows the name, the alias or the code, nothing else. */
        EXPECT_EQ(udfc::entier(regles[0], udfc::A("acces_sz", "argument")), udfc::A("table", "nom")->numero);
        EXPECT_EQ(udfc::entier(regles[1], udfc::A("acces_sz", "argument")), udfc::A("colonne", "alias")->numero);
        EXPECT_EQ(lu(diag, "diagramme", "s_caract_montre"), "0");
        EXPECT_EQ(lu(diag, "diagramme", "s_colonne_caract"), "2");
        std::vector<std::string> noms;
        for (const ii& p : membres(m.schema, "repres_velq", "les_procedure")) noms.push_back(lu(p, "procedure", "nom"));
        std::sort(noms.begin(), noms.end());
        ASSERT_EQ(noms.size(), 2u);
        // Sorting puts the bare "P" first, as a prefix sorts before any longer name. The other
        // must differ and still begin with P; its ending is left open.
        EXPECT_EQ(noms[0], "P");
        EXPECT_NE(noms[1], "P");
        EXPECT_EQ(noms[1].rfind("P", 0), 0u);
        EXPECT_FALSE(bd_pii_existe(b, &ts));
        EXPECT_TRUE(membres(m.projet, "projet", "les_defaut").empty());
        std::vector<std::string> champs;
        for (const ii& d : membres(m.projet, "projet", "les_caracter_cplt")) champs.push_back(lu(d, "caracter_cplt", "nom"));
        EXPECT_EQ(champs, (std::vector<std::string>{"KEPT"}));
    });
}

// Fills in tablespaces, indexes, files and a constraint, runs the reverse migration for three
// targets, then reads the resulting fields as text.
TEST(SpecsPhysiques, PhysicalConceptsWrittenBackAsFields)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        const ii t = membres(m.schema, "repres_velq", "les_table")[0];
        const ii col = membres(t, "table", "les_colonne")[0];
        ii i1{}, i2{};
        {
            bd_log_garde g(b, "physical");
            ii ts1 = nouvel("tablespace", "le_repres_velq", m.schema, "TS1");
            // TS1 gets no property but this 0, so its line shows how unset values are written next
            // to the fully filled TS2.
            udfc::entier_ecrire(ts1, udfc::A("tablespace", "erase"), 0);
            ii ts2 = nouvel("tablespace", "le_repres_velq", m.schema, "TS2");
            ii sg = nouvel("stogroup", "le_repres_velq", m.schema, "SG");
            udfc::lier(ts2, udfc::A("tablespace", "le_stogroup"), sg);
            for (auto [a, v] : {std::pair{"initial_extnt", "1"}, {"next_extnt", "2"}, {"erase", "1"}, {"freepage", "3"},
                                {"pctfree", "4"}, {"segsize", "5"}, {"locksize", "2"}, {"bufferpool", "BP"}, {"close", "0"},
                                {"dsetpass", "pw"}, {"compress", "1"}})
                udfc::texte_ecrire(ts2, udfc::A("tablespace", a), v);
            // The placement record ties the table to TS2, and the table's two tablespace fields
            // take their value from it.
            ii place = nouvel("tab_tabspace", "le_repres_velq", m.schema);
            udfc::lier(place, udfc::A("tab_tabspace", "le_table"), t);
            udfc::lier(place, udfc::A("tab_tabspace", "le_tablespace"), ts2);
            poser(t, "table", "initial_extnt", "10");
            poser(t, "table", "initial_unit", "1");
            i1 = nouvel("index", "le_repres_velq", m.schema, "I1");
            // A fill factor of 80 is written with its value, "fillfactor=80"; the 0 given to I2
            // below leaves the bare word "fillfactor".
            poser(i1, "index", "fillfactor", "80");
            udfc::entier_ecrire(i1, udfc::A("index", "sorted_data"), 1);
            udfc::entier_ecrire(i1, udfc::A("index", "erase"), 1);
            i2 = nouvel("index", "le_repres_velq", m.schema, "I2");
            poser(i2, "index", "fillfactor", "0");
            poser(i2, "index", "row_dup_opt", "1");
            poser(m.schema, "repres_velq", "s_nom_local", "SALES");
            ii db{};
            udfc::database_de(m.schema, &db, true);
            // The category decides the list: 0 goes to "ON device", 1 to "LOG ON device", and 2 to
            // both. An empty size leaves the name alone, so l1 is written without " = ".
            for (auto [nom, cat, taille] : {std::tuple{"d1", 0, "10"}, {"l1", 1, ""}, {"b1", 2, "5"}}) {
                ii f = nouvel("file", "le_repres_velq", m.schema, nom);
                poser(f, "file", "categorie", std::to_string(cat));
                poser(f, "file", "size", taille);
            }
            ii ck = nouvel("contrainte", "le_repres_velq", m.schema, "CK");
            // The constraint is linked to the column as well as to the table; its name and
            // expression are read back from the column's fields.
            udfc::lier(ck, udfc::A("contrainte", "le_colonne"), col);
            udfc::lier(ck, udfc::A("contrainte", "le_table"), t);
            poser(ck, "contrainte", "definition", "C1 > 0");
            g.fin();
        }
        // All three targets run before any field is read, so each run must leave in place the
        // fields written by the others.
        for (uint32_t cible : {2u, 23u, 10u}) {
            udf_migration_params p{};
            p.cible = cible;
            udf_tables_inverses(b, &m.projet, &p);
        }
        // Unset values leave a blank between commas, but erase, close and compress come out as N
        // whether they were set to 0 or never set.
        EXPECT_EQ(champ_lu(m, "represent", "TABLESPACE.1", m.represent), "TS1, , , ,N, , , , , ,N, ,N");
        // In order: name, storage group, initial 1, next 2, erase 1 as Y, 3, 4, 5, lock size 2 as
        // TABLESPACE, buffer pool, close 0 as N, password, compress 1 as Y. The two letters of the
        // password become eight stars, so neither its text nor its length is written.
        EXPECT_EQ(champ_lu(m, "represent", "TABLESPACE.2", m.represent), "TS2,SG,1,2,Y,3,4,5,TABLESPACE,BP,N,********,Y");
        EXPECT_EQ(champ_lu(m, "table", "TABLESPACE NAME", t), "TS2");
        EXPECT_EQ(champ_lu(m, "table", "TABLESPACE", t), "TS2");
        EXPECT_EQ(champ_lu(m, "index", "ERASE RULE (Y/N)", i1), "Y");
        // The size 10 and the unit 1 are joined into a single text, "10K".
        EXPECT_EQ(champ_lu(m, "table", "INITIAL", t), "10K");
        EXPECT_EQ(champ_lu(m, "index", "WITH options", i1), "fillfactor=80, sorted_data");
        EXPECT_EQ(champ_lu(m, "index", "WITH options", i2), "fillfactor, allow_dup_row");
        EXPECT_EQ(champ_lu(m, "represent", "ON device", m.represent), "d1 = 10, b1 = 5");
        EXPECT_EQ(champ_lu(m, "represent", "LOG ON device", m.represent), "l1, b1 = 5");
        EXPECT_EQ(champ_lu(m, "colonne", "CONSTRAINT NAME", col), "CK");
        EXPECT_EQ(champ_lu(m, "colonne", "RULE EXPRESSION", col), "C1 > 0");
    });
}

// The save has to remove the tablespace for the older format, yet the tablespace must still be in
// the open model afterwards.
TEST(SpecsPhysiques, SavingForAnOlderFormatLeavesTheOpenModelAsItWas)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        ii ts{};
        {
            bd_log_garde g(m.base, "physical");
            ts = nouvel("tablespace", "le_repres_velq", m.schema, "TS");
            g.fin();
        }
        bd_log_reset(m.base);
        // A request for the next save only: the save resets it to 0, as checked below, so a later
        // save is not written in the older format by accident.
        sauver_format_ancien = 1;
        EXPECT_EQ(sauver(m, "ancien.qor"), 1);
        EXPECT_EQ(sauver_format_ancien, 0u);
        EXPECT_EQ(m.base->trans_etat, uint32_t(BD_ETAT_AUCUNE)) << "the downgrade is rolled back";
        // The same object is looked up by the identifier taken before the save, which a tablespace
        // deleted and created again would not prove.
        EXPECT_TRUE(bd_pii_existe(m.base, &ts));
        EXPECT_EQ(lu(ts, "tablespace", "nom"), "TS");
    });
    EXPECT_EQ(run.statut, 0);
}

namespace {

/* A target systems folder holding Oracle only (target 23, a migration target). */
void dossier_oracle()
{
    namespace fs = std::filesystem;
    // Starts from an empty folder, so the catalogue holds just the one file written below.
    fs::remove_all("app");
    fs::create_directories("app/target_s");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the folder is handed over.
    std::ofstream("app/target_s/ora.typ", std::ios::binary)
        << "FILE = { TARGET ID = 23, NAME = \"Oracle\", VERSION = \"9\", DLL E = \"\" }\n";
    cibles_dossier_poser("app");
}

// Returns the project's target with this number, or creates it. A target the new model already has
// is thus not doubled, which the count of three in the test relies on. Creating one needs an open
// transaction.
ii cible_de(const modele& m, uint32_t id)
{
    for (const ii& s : membres(m.projet, "projet", "les_sgbd"))
        if (udfc::entier(s, udfc::A("sgbd", "id")) == id) return s;
    ii s = nouvel("sgbd", "le_projet", m.projet);
    udfc::entier_ecrire(s, udfc::A("sgbd", "id"), id);
    return s;
}

// Without `logique` the result is a domain with no logical parent. Two domains given the same one
// become equivalents of each other across their targets.
ii domaine_de(const modele& m, const ii& sgbd, const char* nom, const ii* logique = nullptr)
{
    ii d = nouvel("domaine", "le_projet", m.projet, nom);
    udfc::lier(d, udfc::A("domaine", "le_sgbd"), sgbd);
    if (logique) udfc::lier(d, udfc::A("domaine", "le_domaine_logiq"), *logique);
    return d;
}

// Compares the object numbers only, so two identifiers reached by different links still count as
// the same object.
bool meme(const ii& a, const ii& b) { return a.objet == b.objet; }

}  // namespace

// The same model is brought down twice, once with Oracle picked and once with the question closed.
// The physical concepts go in both, but targets, domains and fields change only after a pick.
TEST(SpecsPhysiques, TheProjectKeepsTheTargetSystemTheUserPicks)
{
    qor_run run = lancer([&] {
        dossier_oracle();
        struct cas {
            const char* nom;
            bool choisir;  /* Oracle picked and its fields migrated, or the question closed */
        } cas_[] = {{"picked", true}, {"closed", false}};
        // Each case builds its own model, because the migration alters the one it is given.
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.nom);
            modele m = modele_creer(1, 1);
            bd_base* b = m.base;
            const ii t = membres(m.schema, "repres_velq", "les_table")[0];
            const ii col = membres(t, "table", "les_colonne")[0];
            ii oracle{}, autre{}, sur_autre{}, sur_oracle{}, ts{};
            {
                bd_log_garde g(b, "two targets");
                /* The schema and its column on a target the catalogue lacks; the
                ** column's domain has an equivalent in Oracle through its logical domain. */
                const ii logique = cible_de(m, 18);
                oracle = cible_de(m, 23);
                // 901 is not in the folder written by dossier_oracle, which lists 23 alone.
                autre = cible_de(m, 901);
                const ii l = domaine_de(m, logique, "CODE");
                sur_autre = domaine_de(m, autre, "CODE_X", &l);
                // CODE_X and CODE_ORA hang from the same logical CODE. The column starts on
                // CODE_X, and after the pick it must be found on CODE_ORA through that shared
                // parent.
                sur_oracle = domaine_de(m, oracle, "CODE_ORA", &l);
                udfc::lier(m.schema, udfc::A("repres_velq", "le_sgbd"), autre);
                udfc::lier(col, udfc::A("colonne", "le_domaine"), sur_autre);
                poser(t, "table", "initial_extnt", "10");
                poser(t, "table", "initial_unit", "1");
                ts = nouvel("tablespace", "le_repres_velq", m.schema, "TS");
                g.fin();
            }
            // Read before the migration: the position of Oracle in this list is the row to choose
            // in the dialog. The search loop below has no end test and relies on Oracle being
            // there, which cible_de has seen to.
            const std::vector<ii> avant = membres(m.projet, "projet", "les_sgbd");
            ASSERT_EQ(avant.size(), 3u);
            size_t ligne = 0;
            while (!meme(avant[ligne], oracle)) ++ligne;

            /* The target system to keep is asked first, then the fields to migrate. */
            int vus = 0;
            bool sans_tout_garder = false;
            // The two responders answer in the order they are given: this one the choice of
            // target, the next one the fields.
            gui_repondre_dialogue([&](fenetre dlg) {
                ++vus;
                sans_tout_garder = !dlg_est_montre_item(dlg, 2);
                // Closing the dialog chooses nothing, and no second dialog is to follow, so `vus`
                // stays at 1.
                if (!c.choisir) return simul_fermer(dlg);
                simul_liste_choisir(dlg, 4, int32_t(ligne));
                simul_presser(dlg, 1);
            });
            gui_repondre_dialogue([&](fenetre dlg) {
                ++vus;
                simul_presser(dlg, 1);
            });
            {
                bd_log_garde g(b, "downgrade");
                specs_physiques_migrer(b, &m.schema);
                g.fin();
            }
            // After a closed question the second responder is still waiting. It refers to
            // variables of this turn of the loop, so it must not outlive them.
            gui_repondeurs_effacer();
            EXPECT_TRUE(sans_tout_garder) << "the older format holds one target system: no Keep All";
            EXPECT_FALSE(bd_pii_existe(b, &ts)) << "the physical concepts go either way";
            ii domaine{};
            udfc::lien(col, udfc::A("colonne", "le_domaine"), &domaine);
            if (c.choisir) {
                EXPECT_EQ(vus, 2) << "the target's fields are offered";
                const std::vector<ii> apres = membres(m.projet, "projet", "les_sgbd");
                // Of the three targets only Oracle is left: number 18, which held the logical
                // domain, goes along with 901.
                ASSERT_EQ(apres.size(), 1u);
                EXPECT_TRUE(meme(apres[0], oracle));
                EXPECT_FALSE(bd_pii_existe(b, &autre));
                // The schema was on 901, which no longer exists, so its link must have been moved
                // to the target kept.
                ii s{};
                udfc::lien(m.schema, udfc::A("repres_velq", "le_sgbd"), &s);
                EXPECT_TRUE(meme(s, oracle));
                EXPECT_TRUE(meme(domaine, sur_oracle)) << "the column follows its domain's equivalent";
                EXPECT_EQ(champ_lu(m, "table", "INITIAL", t), "10K");
            } else {
                EXPECT_EQ(vus, 1) << "no target chosen: no fields offered";
                EXPECT_EQ(membres(m.projet, "projet", "les_sgbd").size(), 3u);
                EXPECT_TRUE(meme(domaine, sur_autre));
                EXPECT_EQ(champ_lu(m, "table", "INITIAL", t), "<none>");
            }
        }
        // Drops the catalogue set by dossier_oracle once both cases are done.
        cibles_oublier();
    });
    EXPECT_EQ(run.statut, 0);
}

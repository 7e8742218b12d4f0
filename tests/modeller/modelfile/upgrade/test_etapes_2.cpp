/*
** The upgrade of 2.x and 3.0 models.  Files of those releases are the
** program's own saves under the older version; what those releases kept
** under numbers the meta-model no longer has is put back by renumbering the
** file's dictionary before the upgrade reads it, as an older file's
** dictionary holds them.
*/
#include "../../diagram/diagramme_test.h"

#include "modeller/modelfile/upgrade/upgrade_int.h"

#include "platform/base/sys_temps.h"

#include <map>
#include <set>

using namespace essai;

namespace {

/* The file's attributes given the numbers an older release wrote them under. */
struct renumerotation {
    const char* comp;
    // The pair is the attribute's name in the present meta-model and the number it must carry in
    // the file.
    std::vector<std::pair<const char*, uint32_t>> attrs;
};
// The conversion callback has a fixed signature and no room for the list, so charger_ancien leaves
// it here before loading. It stays until the next load replaces it.
std::vector<renumerotation> anciens_numeros;

// Stands in for the program's own conversion during a load. In phase 1 it first renumbers the
// file's dictionary, then passes every phase on to modele_upgrade and returns its answer, so the
// upgrade finds the older numbers already in place.
int32_t conversion_ancienne(uint32_t phase, upgrade_rec* u)
{
    if (phase == 1)
        for (const renumerotation& r : anciens_numeros) {
            uint32_t n = mf::comp(r.comp)->numero;
            // Old and new number are the same, so the component keeps its own; the call is made
            // for the pointer it returns. Where there is none, the component's attributes are
            // passed over.
            bdls_comp* c = bdls_comp_changer_numero(mf::ctx(), n, n);
            if (!c) continue;
            // The present number is looked up by name in the meta-model and replaced by the older
            // one. For example, s_nom_local of repres_velq is moved to 1110 in the first test.
            for (auto [a, ancien] : r.attrs) bdls_attr_changer_numero(mf::ctx(), c, attr(r.comp, a)->numero, ancien);
        }
    return modele_upgrade(phase, u);
}

/* Loads an older file as File > Open does (the question about its version answered Yes). */
bd_base* charger_ancien(const char* fichier, std::vector<renumerotation> numeros = {})
{
    // This must be set before charger is called, since the callback reads the list while the file
    // is loading. An empty list, the default, makes the load use the file's dictionary as it was
    // saved.
    anciens_numeros = std::move(numeros);
    // The context is static so that it outlives this function. It is copied afresh from the
    // application's at every call, with only the conversion replaced.
    static modele_fic_contexte c;
    c = *appli_modele_contexte();
    c.conversion = &conversion_ancienne;
    // Clearing the journal first means that the alerts read after a load belong to that load. The
    // answer must be queued before charger, which asks the question.
    gui_journal_effacer();
    gui_repondre_alerte(REP_OUI);
    bd_base* b = charger(fichier, &c);
    /* What the program shows is the loaded model's. */
    if (b) data_base_switch(b);
    return b;
}

// Follows a link to many and returns its members as a vector. The enumeration is closed before the
// caller sees them, so the loops below may destroy members as they go.
std::vector<ii> liens(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> r;
    ii x{};
    ii_enum e;
    // The address of x is given once here, and each step of the enumeration fills it with the next
    // member.
    ii_enum_debut(b, &e, 0, &o, attr(c, a), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

// Makes an occurrence, sets its links, then its texts. Numbers are also given as text, such as
// longueur "12", and are read back as numbers through mot.
ii ajouter(bd_base* b, const char* c, std::vector<std::pair<const char*, ii>> liens_,
           std::vector<std::pair<const char*, std::string>> textes = {})
{
    ii o{};
    bdut_add(b, &o, mf::comp(c));
    for (auto& [a, cible] : liens_) lier(b, o, c, a, cible);
    for (auto& [a, t] : textes) texte_poser(b, o, c, a, t);
    return o;
}

/* An unsigned or boolean descriptor; ~0 when null. */
uint32_t mot(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    uint32_t n = 0;
    // At most four bytes are copied, fewer when the type is shorter. n starts at zero, so a
    // one-byte boolean still reads as 0 or 1.
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&n, bd_val(&v), std::min<size_t>(4, v.type->longueur));
    // The flag is noted before v is handed to bd_mem_incr_decr, after which v is not looked at
    // again.
    bool nul = (v.flags & BD_VAL_NUL) != 0;
    bd_mem_incr_decr(b->ctx, &v, 0);
    return nul ? 0xFFFFFFFFu : n;
}

// The name is read in the current base and not in one passed by the caller. This is why
// charger_ancien switches to the loaded base before it returns.
std::string nom(const ii& o, const char* c) { return texte(base_courante(), o, c, "nom"); }

}  // namespace

// The same model is built, saved under an older version and loaded twice, with and without
// components. Much of what is expected differs between the passes, so counts are written as 1 or 0
// depending on avec_composantes.
TEST(UpgradeDeux, A20ModelRunsEveryStepInOrder)
{
    qor_run r = lancer([&] {
        for (const bool avec_composantes : {true, false}) {
            SCOPED_TRACE(avec_composantes ? "with components" : "without components");
            modele m = modele_creer(2, 1);
            std::vector<ii> tables_ = liens(m.base, m.schema, "repres_velq", "les_table");
            /* Names differing only by case go to another table. */
            const std::vector<std::pair<std::string, bool>> directions = {
                {"D-12", true}, {"D-12a", false}, {"D-", false}, {"d-12", false}};
            {
                bd_log_garde g(m.base, "older");
                texte_poser(m.base, m.schema, "repres_velq", "s_nom_local", "SALES");
                /* A schema of that release had no representation (one that has it keeps it, and with
                ** it the components that name it), nor its project any target system. */
                if (!avec_composantes) {
                    // A link to a null occurrence clears the representation. The upgrade then has
                    // to build one from the schema's own name and version, which are SALES and 1.7
                    // in both passes.
                    lier(m.base, m.schema, "repres_velq", "le_represent", ii{II_NUL, bd_type_ii(), 0, 0});
                    for (const ii& s : liens(m.base, m.projet, "projet", "les_sgbd")) bdut_detruire(m.base, &s);
                }
                texte_poser(m.base, m.schema, "repres_velq", "s_vers_local", "1.7");
                if (avec_composantes) {
                    ii k = ajouter(m.base, "composante", {{"le_projet", m.projet}, {"le_represent", m.represent}},
                                   {{"nom", "CUSTOMER"}});
                    for (const char* n : {"AMOUNT", "CODE"}) {
                        // The length is put on the common item and not on the characteristic,
                        // whose name gets an OLD_ prefix. Both the length and the plain name found
                        // after the load must therefore have come from the item.
                        ii item = ajouter(m.base, "item_commun", {{"le_projet", m.projet}}, {{"nom", n}, {"longueur", "12"}});
                        ajouter(m.base, "caract", {{"le_projet", m.projet}, {"le_composante", k}, {"le_item_commun", item}},
                                {{"nom", std::string("OLD_") + n}});
                    }
                }
                for (const auto& [n, calcule] : directions) {
                    // d-12 goes to the second table because D-12 is already in the first. The flag
                    // calcule plays no part in building the model; it is what the upgrade is
                    // expected to work out from the name.
                    const ii& t = tables_[n == "d-12" ? 1 : 0];
                    ajouter(m.base, "direction", {{"le_repres_velq", m.schema}, {"le_table", t}, {"le_table_etran", t}},
                            {{"nom", n}, {"alias", "X"}});
                }
                g.fin();
            }
            ASSERT_EQ(sauver(m, "v20.qor", 21052), 1);
            // The model is closed before its file is loaded again, so that what is checked
            // afterwards was read from the file.
            modele_fermer_base(&m.schema);

            /* The schema's name and version were its own; the directions held their graphic end
            ** (here a value that names none). */
            bd_base* b = charger_ancien("v20.qor", {{"repres_velq", {{"s_nom_local", 1110}, {"s_vers_local", 1115}}},
                                                    {"direction", {{"alias", 21164}}}});
            ASSERT_NE(b, nullptr);
            modele l = dernier(b);

            /* 2.0 made the representation of the schema, and 2.1 then copied it back. */
            ASSERT_FALSE(ii_est_nul(&l.represent));
            EXPECT_EQ(nom(l.represent, "represent"), "SALES");
            EXPECT_EQ(texte(b, l.represent, "represent", "version"), "1.7");
            EXPECT_EQ(texte(b, l.schema, "repres_velq", "s_nom_local"), "SALES");
            EXPECT_EQ(texte(b, l.schema, "repres_velq", "s_vers_local"), "1.7");

            std::set<std::string> representations;
            for (const ii& x : liens(b, l.projet, "projet", "les_represent")) representations.insert(nom(x, "represent"));
            EXPECT_EQ(representations.count("Sources"), avec_composantes ? 1u : 0u);
            EXPECT_EQ(liens(b, l.projet, "projet", "les_categ_comp").size(), avec_composantes ? 1u : 0u);
            ASSERT_EQ(liens(b, l.projet, "projet", "les_composante").size(), avec_composantes ? 1u : 0u);
            for (const ii& k : liens(b, l.projet, "projet", "les_composante")) {
                EXPECT_EQ(nom(suivre(b, k, "composante", "le_represent"), "represent"), "Sources");
                EXPECT_EQ(nom(suivre(b, k, "composante", "le_categ_comp"), "categ_comp"), "Source");
                std::vector<std::string> caracts;
                // Name, length and sequence are joined into one text. AMOUNT/12/10 and CODE/12/20
                // show that the sequences are given in steps of ten.
                for (const ii& c : liens(b, k, "composante", "les_caract"))
                    caracts.push_back(nom(c, "caract") + "/" + std::to_string(mot(b, c, "caract", "longueur")) + "/" +
                                      std::to_string(mot(b, c, "caract", "sequence")));
                std::sort(caracts.begin(), caracts.end());
                EXPECT_EQ(caracts, (std::vector<std::string>{"AMOUNT/12/10", "CODE/12/20"}));
            }

            /* 2.0 told the names the program had made; 2.1 numbered the table's directions. */
            std::map<std::string, uint32_t> calcules;
            for (const ii& d : liens(b, l.schema, "repres_velq", "les_direction"))
                calcules[nom(d, "direction")] = mot(b, d, "direction", "nom_calcule");
            // Only D-12 counts as a name made by the program. D-12a has a letter after the number,
            // D- has no number, and d-12 has a small letter, so these three must read 0.
            for (const auto& [n, calcule] : directions) EXPECT_EQ(calcules[n], calcule ? 1u : 0u) << n;
            for (const ii& t : liens(b, l.schema, "repres_velq", "les_table")) {
                // Multisets keep duplicates: numbers 1, 1, 2 would differ from the expected 1, 2,
                // 3, where plain sets could hide a repeated number. The order in which the
                // directions are listed does not matter.
                std::multiset<uint32_t> numeros, attendus;
                for (const ii& d : liens(b, t, "table", "les_direction")) numeros.insert(mot(b, d, "direction", "numero"));
                for (uint32_t i = 1; i <= numeros.size(); ++i) attendus.insert(i);
                EXPECT_EQ(numeros, attendus);
            }

            /* 3.0 gave the schema a target system. */
            ii cible = suivre(b, l.schema, "repres_velq", "le_sgbd");
            EXPECT_FALSE(ii_est_nul(&cible));
            modele_fermer_base(&l.schema);
        }
    });
    // The status and the count of remaining blocks are checked outside the lambda, once the run
    // has ended. A base left open would weigh on the second check, so the tests close both the
    // model they build and the one they load.
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Two diagrams are added but a single Column Prefix is expected in the end: the sub-zone belongs
// to the schema's zones and must not be added once for every diagram.
TEST(UpgradeDeux, A21ModelWithoutDiagramRepresentationDatesItsDirectionsTodayAndPrefixesOneColumnZone)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        diagramme_ajouter(m.base, m, 1);
        diagramme_ajouter(m.base, m, 1);
        ii table = liens(m.base, m.schema, "repres_velq", "les_table").at(0);
        {
            bd_log_garde g(m.base, "older");
            /* No representation to date the step by, and column zones without the prefix. */
            lier(m.base, m.schema, "repres_velq", "le_represent", ii{II_NUL, bd_type_ii(), 0, 0});
            for (const ii& z : liens(m.base, m.schema, "repres_velq", "les_zone"))
                for (const ii& sz : liens(m.base, z, "zone", "les_sous_zone"))
                    if (nom(sz, "sous_zone") == "Column Prefix") bdut_detruire(m.base, &sz);
            texte_poser(m.base, m.schema, "repres_velq", "s_nom_local", "LOCAL");
            for (const char* n : {"D1", "D2"})
                ajouter(m.base, "direction", {{"le_repres_velq", m.schema}, {"le_table", table}, {"le_table_etran", table}},
                        {{"nom", n}});
            g.fin();
        }
        ASSERT_EQ(sauver(m, "v21.qor", 21051), 1);
        modele_fermer_base(&m.schema);

        bd_base* b = charger_ancien("v21.qor");
        ASSERT_NE(b, nullptr);
        modele l = dernier(b);
        // The expected day is taken in the packed form that date_creation holds, so the two
        // compare as plain numbers.
        const uint32_t aujourdhui = today_to_pkdate(b->ctx);
        std::multiset<uint32_t> numeros;
        for (const ii& d : liens(b, liens(b, l.schema, "repres_velq", "les_table").at(0), "table", "les_direction")) {
            numeros.insert(mot(b, d, "direction", "numero"));
            EXPECT_EQ(mot(b, d, "direction", "date_creation"), aujourdhui);
            EXPECT_EQ(mot(b, d, "direction", "copie_est_temp"), 1u);
            EXPECT_EQ(mot(b, d, "direction", "est_temporaire"), 0u);
        }
        /* Numbered within their table, from 1. */
        std::multiset<uint32_t> attendus;
        for (uint32_t i = 1; i <= numeros.size(); ++i) attendus.insert(i);
        // Two empty sets would be equal, so the two directions added above must at least be
        // present before the numbering is compared.
        EXPECT_GE(numeros.size(), 2u);
        EXPECT_EQ(numeros, attendus);
        /* No representation to name it by: its local name is its own. */
        EXPECT_EQ(texte(b, l.schema, "repres_velq", "s_nom_local"), "LOCAL");
        // The comparison adds 1 for each sub-zone of that name across the zones of the schema, so
        // both a missing and a doubled prefix fail the check.
        size_t prefixes = 0;
        for (const ii& z : liens(b, l.schema, "repres_velq", "les_zone"))
            for (const ii& s : liens(b, z, "zone", "les_sous_zone")) prefixes += nom(s, "sous_zone") == "Column Prefix";
        EXPECT_EQ(prefixes, 1u);
        modele_fermer_base(&l.schema);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The date a 2.1 model's directions take is the one its representation was
** last changed on; the representation keeps it. */
TEST(UpgradeDeux, A21ModelDatesItsDirectionsByItsRepresentationWhichKeepsItsDate)
{
    // This is the counterpart of the previous test: the representation is kept here, and its
    // modification date is what the directions must take.
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        diagramme_ajouter(m.base, m, 1);
        ii table = liens(m.base, m.schema, "repres_velq", "les_table").at(0);
        const date_rec jadis{1996, 5, 17, 0, 0, 0, 0};
        const uint32_t date = date_to_pkdate(m.base->ctx, &jadis);
        // The test can tell the two sources apart only if the chosen date is not today's, so that
        // is settled before anything is saved.
        ASSERT_NE(date, today_to_pkdate(m.base->ctx));
        {
            bd_log_garde g(m.base, "older");
            // The date is placed directly on the representation, in packed form, before the save.
            // After the load it has to be unchanged there and copied to both dates of the
            // directions.
            entier_poser(m.base, m.represent, "represent", "date_modif", date);
            ajouter(m.base, "direction", {{"le_repres_velq", m.schema}, {"le_table", table}, {"le_table_etran", table}},
                    {{"nom", "D1"}});
            g.fin();
        }
        ASSERT_EQ(sauver(m, "v21d.qor", 21051), 1);
        modele_fermer_base(&m.schema);

        bd_base* b = charger_ancien("v21d.qor");
        ASSERT_NE(b, nullptr);
        modele l = dernier(b);
        EXPECT_EQ(mot(b, l.represent, "represent", "date_modif"), date);
        const std::vector<ii> directions =
            liens(b, liens(b, l.schema, "repres_velq", "les_table").at(0), "table", "les_direction");
        // With no directions the loop below would check nothing and the test would still pass.
        ASSERT_FALSE(directions.empty());
        for (const ii& d : directions) {
            EXPECT_EQ(mot(b, d, "direction", "date_creation"), date);
            EXPECT_EQ(mot(b, d, "direction", "date_modif"), date);
        }
        modele_fermer_base(&l.schema);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Two schemas carry a scope text that cannot be read, yet one message is expected and the load
// must still return a base.
TEST(UpgradeDeux, A231ModelsUnreadableParametersAreToldOnceAndTheLoadGoesOn)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        ii d = diagramme_ajouter(m.base, m, 1);
        {
            bd_log_garde g(m.base, "older");
            // The sub-schema is linked to the schema above it and gets the same unreadable text,
            // which gives the upgrade two occasions to report the problem.
            ii sous = ajouter(m.base, "repres_velq", {{"le_projet", m.projet}, {"le_repres_velq_su", m.schema}},
                              {{"nom", "SUB"}});
            for (const ii& s : {m.schema, sous}) texte_poser(m.base, s, "repres_velq", "s_params_sous", "no scope at all");
            // The schema says 1 and the diagram says 0. Finding 1 on the diagram after the load
            // therefore shows that the schema's value was carried over.
            entier_poser(m.base, m.schema, "repres_velq", "s_ajouter_rg", 1);
            entier_poser(m.base, d, "diagramme", "s_ajouter_rg", 0);
            g.fin();
        }
        ASSERT_EQ(sauver(m, "v231.qor", 21071), 1);
        modele_fermer_base(&m.schema);

        /* The diagram's setting was the schema's. */
        bd_base* b = charger_ancien("v231.qor", {{"repres_velq", {{"s_ajouter_rg", 22980}}}});
        ASSERT_NE(b, nullptr);
        std::vector<std::string> a = alertes();
        // Only the exact text is counted, so other alerts of the same load do not disturb the
        // check; their total is printed if it fails.
        EXPECT_EQ(std::count(a.begin(), a.end(), std::string("Integration parameters not loaded.")), 1) << a.size();
        modele l = dernier(b);
        ii diagramme = liens(b, l.schema, "repres_velq", "les_diagramme").at(0);
        EXPECT_EQ(mot(b, diagramme, "diagramme", "s_ajouter_rg"), 1u);
        /* The unreadable scope gave way to the predefined one. */
        EXPECT_NE(texte(b, l.schema, "repres_velq", "s_params_sous"), "<null>");
        // The two comparisons go together: the first rules out a text that was merely cleared,
        // this one a text left as it was.
        EXPECT_NE(texte(b, l.schema, "repres_velq", "s_params_sous"), "no scope at all");
        modele_fermer_base(&l.schema);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Three schemas are nested, and actions in each of them point at one procedure owned by the top
// one. After the load, a schema's actions must use a procedure that the schema owns.
TEST(UpgradeDeux, A30ModelGivesEachSubSchemaItsProcedureAndItsTargetSystem)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        ii table = liens(m.base, m.schema, "repres_velq", "les_table").at(0);
        {
            bd_log_garde g(m.base, "older");
            // The existing target systems are removed so that the two added next are the only
            // candidates.
            for (const ii& s : liens(m.base, m.projet, "projet", "les_sgbd")) bdut_detruire(m.base, &s);
            // The logical system is added before OTHER, so an upgrade that simply took the first
            // one would be caught.
            ajouter(m.base, "sgbd", {{"le_projet", m.projet}}, {{"nom", "LOGICAL"}, {"id", "18"}});
            ajouter(m.base, "sgbd", {{"le_projet", m.projet}}, {{"nom", "OTHER"}, {"id", "500"}});
            ii sous = ajouter(m.base, "repres_velq", {{"le_projet", m.projet}, {"le_repres_velq_su", m.schema}},
                              {{"nom", "SUB"}});
            ii sous2 = ajouter(m.base, "repres_velq", {{"le_projet", m.projet}, {"le_repres_velq_su", sous}},
                               {{"nom", "SUBSUB"}});
            ii p = ajouter(m.base, "procedure", {{"le_repres_velq", m.schema}}, {{"nom", "PROC"}});
            ajouter(m.base, "action", {{"le_repres_velq", m.schema}, {"le_procedure", p}, {"le_table", table}}, {{"nom", "A0"}});
            ajouter(m.base, "action", {{"le_repres_velq", sous}, {"le_procedure", p}, {"le_table", table}}, {{"nom", "A1"}});
            // A2 and A3 belong to the same schema and use the same procedure. They test that a
            // copy is made once for the schema and then reused, not once for each action.
            ajouter(m.base, "action", {{"le_repres_velq", sous2}, {"le_procedure", p}, {"le_table", table}}, {{"nom", "A2"}});
            ajouter(m.base, "action", {{"le_repres_velq", sous2}, {"le_procedure", p}, {"le_table", table}}, {{"nom", "A3"}});
            g.fin();
        }
        ASSERT_EQ(sauver(m, "v30.qor", 21072), 1);
        modele_fermer_base(&m.schema);

        bd_base* b = charger_ancien("v30.qor");
        ASSERT_NE(b, nullptr);
        modele l = dernier(b);
        // The top schema is entered under an empty key and the other two under their names. Two
        // nested loops are enough, as the model is only two levels deep below the top.
        std::map<std::string, ii> schemas{{"", l.schema}};
        for (const ii& s : liens(b, l.schema, "repres_velq", "les_repres_velq_so")) {
            schemas[nom(s, "repres_velq")] = s;
            for (const ii& t : liens(b, s, "repres_velq", "les_repres_velq_so")) schemas[nom(t, "repres_velq")] = t;
        }
        ASSERT_EQ(schemas.size(), 3u);
        /* The first target system that is not the logical one, for every schema. */
        for (const auto& [n, s] : schemas) EXPECT_EQ(nom(suivre(b, s, "repres_velq", "le_sgbd"), "sgbd"), "OTHER") << n;

        // Maps an action's name to the procedure it points at after the load, whichever schema the
        // action was found in.
        std::map<std::string, ii> procedures;
        for (const auto& [n, s] : schemas)
            for (const ii& a : liens(b, s, "repres_velq", "les_action"))
                procedures[nom(a, "action")] = suivre(b, a, "action", "le_procedure");
        ASSERT_EQ(procedures.size(), 4u);
        // References into a std::map stay valid when it is indexed again, so p, p1 and p2 can be
        // held while later lookups are made.
        const ii& p = procedures["A0"];
        const ii& p1 = procedures["A1"];
        const ii& p2 = procedures["A2"];
        // Owners are compared by object identity. A0 keeps a procedure of the top schema, while
        // those of A1 and A2 belong to SUB and SUBSUB.
        EXPECT_EQ(suivre(b, p, "procedure", "le_repres_velq").objet, l.schema.objet);
        EXPECT_EQ(suivre(b, p1, "procedure", "le_repres_velq").objet, schemas["SUB"].objet);
        EXPECT_EQ(suivre(b, p2, "procedure", "le_repres_velq").objet, schemas["SUBSUB"].objet);
        /* One copy a schema, under the copy of the schema above. */
        EXPECT_EQ(procedures["A3"].objet, p2.objet);
        // The copies form a chain that mirrors the schemas: the one in SUBSUB hangs under the one
        // in SUB, which hangs under the top procedure. A copy tied straight to the top would fail
        // the second check.
        EXPECT_EQ(suivre(b, p1, "procedure", "le_procedure_su").objet, p.objet);
        EXPECT_EQ(suivre(b, p2, "procedure", "le_procedure_su").objet, p1.objet);
        EXPECT_EQ(nom(p2, "procedure"), "PROC");
        modele_fermer_base(&l.schema);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// This test calls the insertion function directly and needs no model or file. The cases cover
// equal keys, keys already in order, keys in reverse, and an empty list.
TEST(UpgradeDeux, OldLinePointsStandInTheOrderOfTheirKeysEqualKeysInFileOrder)
{
    struct cas {
        std::vector<uint32_t> cles;     /* in file order; point i is (i, 10 * i) */
        std::vector<int32_t> ordre;     /* the points' file indexes, as written */
    } cas_[] = {
        {{5, 3, 5, 1}, {3, 1, 0, 2}},
        {{1, 2, 3}, {0, 1, 2}},
        {{7, 7, 7}, {0, 1, 2}},
        {{9, 0}, {1, 0}},
        {{}, {}},
    };
    // For the keys 5, 3, 5, 1 the point order grows as 0, then 1 0, then 1 0 2, then 3 1 0 2. The
    // second 5 goes after the first one, which keeps equal keys in file order.
    for (const cas& c : cas_) {
        std::vector<uint32_t> cles;
        std::vector<point> points;
        for (size_t i = 0; i < c.cles.size(); ++i)
            upg::point_ancien_inserer(cles, points, c.cles[i], point{int32_t(i), int32_t(10 * i)});
        std::vector<int32_t> ordre;
        for (const point& p : points) {
            // y was made ten times x, so this shows that a point moves as a whole when others are
            // inserted before it.
            EXPECT_EQ(p.y, 10 * p.x);
            ordre.push_back(p.x);
        }
        EXPECT_EQ(ordre, c.ordre);
        // The keys must end sorted as well, since the function keeps them beside the points and
        // the next insertion is given the same two vectors.
        EXPECT_TRUE(std::is_sorted(cles.begin(), cles.end()));
    }
}

/*
** The connector analysis as a table of cases: every connector of one schema
** has its own connectivities and sides, and its block of the report must
** hold exactly the lines the case expects; a sound connector writes nothing.
** Then choices and specializations the same way, "N" being no maximum for a
** choice, and the inherited-key checks of a specialization.
*/
#include "integrite_test.h"

using namespace essai;

namespace {

/* The report cut into blocks, each starting at a line that holds `entete`. */
std::map<std::string, std::vector<std::string>> blocs(const std::string& texte, const std::string& entete)
{
    std::map<std::string, std::vector<std::string>> r;
    std::string courant;
    for (const std::string& l : lignes(texte)) {
        size_t p = l.find(entete);
        if (p != std::string::npos) {
            courant = l.substr(p + entete.size());
            courant = courant.substr(0, courant.find(' '));
            r[courant];
            continue;
        }
        if (!courant.empty()) r[courant].push_back(l);
    }
    return r;
}

}  // namespace

TEST(Connecteurs, EachConnectorsFindingsAsATableOfCases)
{
    struct cas {
        const char* nom;
        const char *min1, *max1, *min2, *max2;
        int enfant1, enfant2;
        std::vector<std::string> attendu;   /* empty: the connector is sound */
    } cas_[] = {
        {"sound", "0", "N", "1", "1", 0, 1, {}},
        {"twochild", "1", "1", "1", "1", 1, 1, {"   - has two 'child' sides."}},
        {"twochildN", "0", "N", "1", "1", 1, 1,
         {"   - has max. connectivity not =1 on child side (table A).", "   - has two 'child' sides."}},
        {"noparent", "0", "N", "1", "1", 0, 0, {"   - has two 'parent' sides."}},
        {"childmany", "1", "1", "0", "N", 0, 1, {"   - has max. connectivity not =1 on child side (table B)."}},
        {"badmin", "x", "N", "1", "1", 0, 1, {"   - has incorrect min. connectivity on table A side."}},
        {"zeromax", "0", "0", "1", "1", 0, 1, {"   - has incorrect max. connectivity on table A side."}},
        {"nulls", nullptr, nullptr, "1", "1", 0, 1, {"   - has incorrect connectivity on table A side."}},
        {"inverted", "2", "1", "1", "1", 0, 1, {"   - has max<min connectivity on table A side. "}},
        {"bothinv", "3", "2", "3", "2", 0, 1,
         {"   - has max<min connectivity on  both sides.", "   - has max. connectivity >1 on both sides.",
          "   - has max. connectivity not =1 on child side (table B)."}},
        {"manymany", "0", "N", "0", "N", 0, 1,
         {"   - has max. connectivity >1 on both sides.", "   - has max. connectivity not =1 on child side (table B)."}},
    };
    qor_run r = lancer([&] {
        schema_essai s;
        ii a = s.table("B"), b = s.table("A");
        for (const cas& c : cas_) s.connecteur(c.nom, b, a, c.min1, c.max1, c.min2, c.max2, c.enfant1, c.enfant2);
        contexte_essai x(s);
        uint32_t attendus = 0;
        for (const cas& c : cas_) attendus += c.attendu.empty() ? 0 : 1;
        EXPECT_EQ(integrite_connecteurs_analyser(&x.c, 0x0F), attendus);
        std::string t = x.texte();
        EXPECT_EQ(t.rfind("**** THE FOLLOWING MESSAGES ARE ERRORS ****\n\nCONNECTOR ANALYSIS\n\nConnector ", 0), 0u) << t;
        auto vus = blocs(t, "Connector ");
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.nom);
            if (c.attendu.empty()) {
                EXPECT_EQ(vus.count(c.nom), 0u);
                continue;
            }
            EXPECT_EQ(vus[c.nom], c.attendu);
        }
        EXPECT_NE(t.find("Connector bothinv from table A to table B:"), std::string::npos);
        /* Only the bits asked for: max<min alone leaves the other findings out, and
        ** an unreadable maximum is never taken for one below the minimum. */
        contexte_essai y(s);
        EXPECT_EQ(integrite_connecteurs_analyser(&y.c, 0x02), 2u);
        EXPECT_EQ(blocs(y.texte(), "Connector ")["inverted"], std::vector<std::string>{"   - has max<min connectivity on table A side. "});
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Choix, ChoicesAndSpecializationsAsATableOfCases)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii pere = s.table_cle("Party");
        /* A direction belongs to one choice: each choice gets its own, towards tables of its own. */
        int n = 0;
        auto dirs = [&](int nb) {
            std::vector<ii> v;
            for (int i = 0; i < nb; ++i) {
                std::string nom = "S" + std::to_string(++n);
                v.push_back(s.connecteur(nom.c_str(), pere, s.table(nom.c_str()), "0", "1", "1", "1", 0, 1).first);
            }
            return v;
        };
        s.choix(pere, "c_ok", "0", "1", false, dirs(2));
        s.choix(pere, "c_many", "1", "N", false, dirs(1));
        s.choix(pere, "c_inv", "2", "1", false, dirs(1));
        s.choix(pere, "c_over", "0", "3", false, dirs(2));
        s.choix(pere, "c_none", "0", "1", false, {});
        ii nuls = s.choix(pere, "c_nulls", nullptr, nullptr, false, {});
        {
            /* A new choice takes default connectivities: cleared afterwards. */
            bd_log_garde g(s.b, "nulls");
            s.nul_poser(nuls, "choix", "conn_min");
            s.nul_poser(nuls, "choix", "conn_max");
            g.fin();
        }
        contexte_essai x(s, 32);
        EXPECT_EQ(integrite_choix_spec_analyser(&x.c, 0x0F), 5u);
        EXPECT_EQ(lignes(x.texte()),
                  (std::vector<std::string>{"**** THE FOLLOWING MESSAGES ARE ERRORS ****",
                                            "CHOICE AND SPECIALIZATION ANALYSIS",
                                            "Choice c_inv of table Party:", "   - has max<min connectivity.",
                                            "Choice c_many of table Party:", "   - has incorrect max. connectivity.",
                                            "Choice c_none of table Party:",
                                            "   - has max. connectivity greater than the number of directions.",
                                            "   - has no directions.",
                                            "Choice c_nulls of table Party:", "   - has incorrect connectivities.",
                                            "   - has no directions.",
                                            "Choice c_over of table Party:",
                                            "   - has max. connectivity greater than the number of directions."}));
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Choix, SpecializationsInheritedKeys)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii pere = s.table_cle("Party");
        ii person = s.table("Person"), firm = s.table("Firm"), shop = s.table("Shop"), big = s.table("Big");
        auto dp = s.connecteur("P", pere, person, "0", "1", "1", "1", 0, 1);
        auto df = s.connecteur("F", pere, firm, "0", "1", "1", "1", 0, 1);
        auto ds = s.connecteur("S", pere, shop, "0", "1", "1", "1", 0, 1);
        auto db = s.connecteur("G", pere, big, "0", "N", "1", "1", 0, 1);
        /* Person inherits its key alone; another key of Person holds the
        ** inherited direction with a foreign column: misused. */
        s.cle(person, "PK Person", 0, 0, {dp.second}, {s.colonne(person, "ID Party", 1)});
        s.cle(person, "AK Person", 0, 1, {dp.second}, {s.colonne(person, "ID Party 2", 1)});
        /* Firm's key holds the direction with a column of its own: shared. */
        s.cle(firm, "PK Firm", 0, 0, {df.second}, {s.colonne(firm, "Code")});
        /* Shop has no key; Big inherits through a direction of maximum N. */
        s.cle(big, "PK Big", 0, 0, {db.second}, {});
        ii spec = s.choix(pere, "Kinds", "0", "1", true, {dp.first, df.first, ds.first});
        s.choix(pere, "Size", "0", "1", true, {db.first});
        (void)spec;
        contexte_essai x(s, 32);
        EXPECT_EQ(integrite_choix_spec_analyser(&x.c, 0xF0), 2u);
        /* Firm stops the check of Kinds: Shop, after it, is not examined. */
        EXPECT_EQ(lignes(x.texte()),
                  (std::vector<std::string>{
                      "**** THE FOLLOWING MESSAGES ARE ERRORS ****", "CHOICE AND SPECIALIZATION ANALYSIS",
                      "Specialization Kinds of table Party:",
                      "   - the specialized table Person has an invalid inherited key from direction Party.",
                      "   - the specialized table Firm has an invalid inherited key from direction Party.",
                      "Specialization Size of table Party:",
                      "   - the direction Big (toward table Big) has a max. connectivity > 1."}));
        /* Without the shared-key bit Shop is reached: it has no inherited key. */
        contexte_essai y(s, 32);
        EXPECT_EQ(integrite_choix_spec_analyser(&y.c, SPEC_SANS_CLE), 1u);
        EXPECT_EQ(lignes(y.texte()).back(), "   - the specialized table Shop has no inherited key from direction Party.");
    });
    EXPECT_EQ(r.statut, 0);
}

/*
** The rules a direction allows, as a table of connectors: its key (the
** connectivities of both ends, the end it is, the keys of the child end),
** the codes allowed per operation and their default; keys that match no
** row (two children, a maximum of "0", a minimum of "N", no value) allow
** nothing; the validity of a rule value; the prefixes "S", "NON", "NOT".
*/
#include "regles_test.h"

using namespace essai;

namespace {

struct cas_cle {
    const char* nom;
    bout parent, enfant;
    int cle_enfant;             /* -1 none, else the key numbers linked: 0 primary, 1 alternate, 2 both */
    const char* cle_p;          /* the key of the parent end (the first direction) */
    const char* regles_p[3];
    const char* cle_e;          /* the key of the child end */
    const char* regles_e[3];
};

const cas_cle cas_cles[] = {
    {"one-to-many, no key", {"0", "N", false}, {"0", "1", true}, -1,
     "0N01P0", {"NONE*", "NONE*", "SET NULL*,RESTRICT,CASCADE"},
     "0N01E0", {"SET NULL*,RESTRICT,PROPAGATE", "SET NULL*,RESTRICT,PROPAGATE", "NONE*"}},
    {"mandatory, child in the primary key", {"1", "N", false}, {"1", "1", true}, 0,
     "1N11P1", {"PROPAGATE*", "NONE*", "CASCADE*,NOT ALLOWED"},
     "1N11E1", {"RESTRICT*,PROPAGATE", "NOT ALLOWED*", "RESTRICT*,CASCADE"}},
    {"one-to-one, child in an alternate key only", {"0", "1", false}, {"1", "1", true}, 1,
     "0111P2", {"NONE*", "NONE*", "RESTRICT*,CASCADE"},
     "0111E2", {"RESTRICT*,PROPAGATE", "RESTRICT*,PROPAGATE,NOT ALLOWED", "NONE*"}},
    {"primary and alternate keys read as primary", {"1", "1", false}, {"1", "1", true}, 2,
     "1111P1", {"PROPAGATE*", "NONE*", "CASCADE*"},
     "1111E1", {"PROPAGATE*", "NOT ALLOWED*", "CASCADE*"}},
    {"numbers above 1 read as N", {"0", "7", false}, {"0", "1", true}, -1,
     "0N01P0", {"NONE*", "NONE*", "SET NULL*,RESTRICT,CASCADE"},
     "0N01E0", {"SET NULL*,RESTRICT,PROPAGATE", "SET NULL*,RESTRICT,PROPAGATE", "NONE*"}},
    {"a maximum of 0 and a minimum of N", {"N", "0", false}, {"0", "1", true}, -1,
     "??01P0", {"", "", ""}, "??01E0", {"", "", ""}},
    {"no connectivity at all", {nullptr, nullptr, false}, {"0", "1", true}, -1,
     "??01P0", {"", "", ""}, "??01E0", {"", "", ""}},
    {"two children", {"0", "N", true}, {"0", "1", true}, -1,
     "0NE", {"", "", ""}, "01E", {"", "", ""}},
    {"two parents", {"0", "N", false}, {"0", "1", false}, -1,
     "0NP", {"", "", ""}, "01P", {"", "", ""}},
};

/* The key as it reads, a zero standing for a position left empty. */
std::string cle_texte(const char* cle)
{
    std::string s;
    for (uint32_t i = 0; i + 1 < DIRECTION_CLE_TAILLE; ++i)
        if (cle[i]) s += cle[i];
    return s;
}

}  // namespace

TEST(ReglesDirection, EachKindOfDirectionGetsItsKeyAllowedCodesAndDefaults)
{
    qor_run run = lancer([&] {
        schema_regles s(modele_creer(0, 0));
        std::vector<std::pair<ii, ii>> connecteurs;
        {
            bd_log_garde t(s.b, "connectors");
            for (const cas_cle& c : cas_cles) {
                connecteurs.push_back(s.connecteur(c.parent, c.enfant));
                if (c.cle_enfant == 0 || c.cle_enfant == 2) s.cle_lier(connecteurs.back().second, 0);
                if (c.cle_enfant == 1 || c.cle_enfant == 2) s.cle_lier(connecteurs.back().second, 1);
            }
            t.fin();
        }
        s.enfants_poser();
        regle_table table;
        regles_table_init(&table);
        bd_programme* prog = nullptr;
        for (size_t i = 0; i < std::size(cas_cles); ++i) {
            const cas_cle& c = cas_cles[i];
            SCOPED_TRACE(c.nom);
            for (int bout_enfant = 0; bout_enfant < 2; ++bout_enfant) {
                const ii& d = bout_enfant ? connecteurs[i].second : connecteurs[i].first;
                char cle[DIRECTION_CLE_TAILLE];
                std::memset(cle, 'x', sizeof cle);
                direction_cle_construire(cle, s.b, &d);
                EXPECT_EQ(cle[DIRECTION_CLE_TAILLE - 1], 0);
                EXPECT_EQ(cle_texte(cle), bout_enfant ? c.cle_e : c.cle_p);
                char cle_gardee[DIRECTION_CLE_TAILLE];
                direction_cle_construire(cle_gardee, s.b, &d, &prog);
                EXPECT_EQ(std::memcmp(cle, cle_gardee, DIRECTION_CLE_TAILLE), 0) << "with a kept program";
                for (int op = REGLE_AJOUT; op <= REGLE_EFFACEMENT; ++op) {
                    regles_autorisees_marquer(&table, cle, op);
                    EXPECT_EQ(permises(table), bout_enfant ? c.regles_e[op] : c.regles_p[op]) << "operation " << op;
                }
            }
        }
        bd_libere(qor_ctx(), prog);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(ReglesDirection, CodesComeFromTheListAndValidityNeedsAnAllowedExactCode)
{
    qor_run run = lancer([&] {
        regle_table table;
        regles_table_init(&table);
        const char* codes[REGLES_NB] = {"NONE", "SET NULL", "RESTRICT", "PROPAGATE", "CASCADE",
                                        "ATTACH", "NOT ALLOWED", "SET DEFAULT", "NO ACTION"};
        for (uint32_t i = 0; i < REGLES_NB; ++i) {
            EXPECT_STREQ(table.entrees[i].code, codes[i]);
            EXPECT_EQ(table.entrees[i].etat, REGLE_INTERDITE);
            uint32_t indice = 99;
            EXPECT_EQ(regle_indice_trouver(&table, codes[i], &indice), 1);
            EXPECT_EQ(indice, i);
        }
        uint32_t indice = 99;
        EXPECT_EQ(regle_indice_trouver(&table, "set null", &indice), 0);
        EXPECT_EQ(regle_indice_trouver(&table, "SET", &indice), 0);
        EXPECT_EQ(regle_indice_trouver(&table, nullptr, &indice), 0);

        /* "1N01P0:A,P/NON/S,C,NOT": S is SET NULL, never SET DEFAULT; NOT is NOT ALLOWED. */
        regles_autorisees_marquer(&table, "1N01P0", REGLE_EFFACEMENT);
        EXPECT_EQ(permises(table), "SET NULL*,CASCADE,NOT ALLOWED");
        struct {
            const char* valeur;
            int valide;
        } valeurs[] = {{"SET NULL", 1}, {"NOT ALLOWED", 1}, {"CASCADE", 1}, {"SET DEFAULT", 0},
                       {"NONE", 0}, {"cascade", 0}, {"CASCADE ", 0}, {nullptr, 0}};
        for (const auto& v : valeurs) EXPECT_EQ(regle_valide(&table, v.valeur), v.valide) << (v.valeur ? v.valeur : "null");
        regles_autorisees_marquer(&table, "1N01P0", REGLE_AJOUT);
        EXPECT_EQ(permises(table), "PROPAGATE,ATTACH*");

        /* A key without its row, a short or missing key: nothing allowed, the last marking forgotten. */
        for (const char* cle : {"XXXXXX", "1N01", "", static_cast<const char*>(nullptr)}) {
            regles_autorisees_marquer(&table, "1N01P0", REGLE_AJOUT);
            regles_autorisees_marquer(&table, cle, REGLE_AJOUT);
            EXPECT_EQ(permises(table), "") << (cle ? cle : "null");
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

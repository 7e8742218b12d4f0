/* The screens generator's hand-page fields: a field of the generated screen
** also shown in a control of a hand page's own dialog, and the settings it
** refuses, each with its line. */
#include "tools/ecrgen/ecrgen.h"

#include <gtest/gtest.h>

namespace {

/* A concept with a text, a flag, a value list and a long text, of the product's tools. */
const char* const SOURCE = R"(image { outil=DEZ version_outil=370 }
type UINT { define=1 type_oracle=9501 longueur=2 }
type BOOL { define=5 type_oracle=9505 longueur=2 }
type CHAINE { define=8 type_oracle=9508 longueur=4 }
type TEXTE { define=10 type_oracle=9510 longueur=4 }
comp autre { numero=12 tool_filter=0x10000 ppmattr=[] }
comp fiche { numero=7 tool_filter=0x2 ppmattr=[fiche.actif fiche.genre fiche.nom fiche.notice] }
attr fiche.nom { pmtype=CHAINE numero=8 tool_filter=0x2 pmcomp=fiche }
attr fiche.actif { pmtype=BOOL numero=9 tool_filter=0x2 pmcomp=fiche }
attr fiche.genre { pmtype=UINT numero=10 tool_filter=0x2 pmcomp=fiche ppmval_possible=[fiche.genre.1] }
domaine fiche.genre.1 { valeur=1 }
attr fiche.notice { pmtype=TEXTE numero=11 tool_filter=0x2 pmcomp=fiche }
)";

std::string generer(const std::string& reglages, eg_sortie& s)
{
    eg_reglages r;
    std::string faute = eg_reglages_lire(reglages, ".", r);
    if (!faute.empty()) return faute;
    mc_modele m;
    mc_erreurs err;
    if (!mc_lire_sources({{"s.meta", SOURCE}}, m, err)) return "source: " + (err.messages.empty() ? "" : err.messages[0]);
    return eg_generer(m, r, {}, s);
}

/* The text of one record of the generated source, from its table and label to its closing brace. */
std::string record(const std::string& meta, const std::string& tete)
{
    size_t d = meta.find(tete + " {");
    if (d == std::string::npos) return {};
    return meta.substr(d, meta.find('}', d) - d + 1);
}

TEST(Ecrgen, HandPageFieldsShareTheGeneratedControls)
{
    eg_sortie s;
    ASSERT_EQ(generer("page fiche 9000 p9000\n"
                      "champ fiche 9000 5 nom\n"
                      "champ fiche 9000 6 actif   # a check box\n"
                      "champ fiche 9000 7 genre\n",
                      s),
              "");
    /* One item per bound control on the hand page, of the field's kind, and the control lists it beside
       the generated page's item, so both pages show and store the same value. */
    EXPECT_NE(record(s.meta, "item it_fiche_propre_5").find("pm=boite:bo_fiche__nom"), std::string::npos);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_5").find("type=6 "), std::string::npos);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_6").find("type=28 "), std::string::npos);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_7").find("type=39 "), std::string::npos);
    std::string boite = record(s.meta, "boite bo_fiche__nom");
    EXPECT_NE(boite.find("it_fiche_1_"), std::string::npos) << boite;
    EXPECT_NE(boite.find("it_fiche_propre_5"), std::string::npos) << boite;
    std::string page = record(s.meta, "page pg_fiche_propre");
    EXPECT_NE(page.find("it_fiche_propre_5 it_fiche_propre_6 it_fiche_propre_7"), std::string::npos) << page;

    /* A page whose own layout uses item 22 for a field moves its pages popup elsewhere. */
    ASSERT_EQ(generer("page fiche 9000 p9000 90\nchamp fiche 9000 22 nom\n", s), "");
    EXPECT_NE(record(s.meta, "item it_fiche_propre_90").find("pm=popup:pp_fiche"), std::string::npos);
    EXPECT_NE(record(s.meta, "item it_fiche_propre_22").find("pm=boite:bo_fiche__nom"), std::string::npos);
}

TEST(Ecrgen, RefusesFieldsItCannotPlace)
{
    struct cas {
        const char* reglages;
        const char* faute;
    } const cas_[] = {
        {"champ fiche 9000 5\n", "line 1: champ names a concept"},
        {"champ fiche x 5 nom\n", "line 1: champ names a concept"},
        {"champ fiche 9000 5 nom 3 y\n", "line 1: 'y' is not an item number"},
        {"page fiche 9000 p\nchamp fiche 9000 5 nom\nchamp fiche 9000 5 actif\n", "line 3: item 5 of page 9000 is already bound"},
        {"page fiche 9000 p\nchamp fiche 9001 5 nom\n", "champ of line 2: page 9001 is not a hand page of fiche"},
        {"page fiche 9000 p\nchamp fiche 9000 5 absent\n", "champ of line 2: fiche.absent has no field"},
        {"page fiche 9000 p\nchamp fiche 9000 1 nom\n", "champ of line 2: items 1, 2 and 22 of page 9000"},
        {"page fiche 9000 p 90\nchamp fiche 9000 90 nom\n", "champ of line 2: items 1, 2 and 90 of page 9000"},
        {"page fiche 9000 p 2\n", "line 1: items 1 and 2 of a hand page"},
        {"page fiche 9000 p x\n", "line 1: page names a concept"},
        {"page fiche 9000 p\nchamp fiche 9000 5 nom 40\n", "champ of line 2: more column titles than"},
        {"champ autre 9000 5 nom\n", "champ of line 1: autre has no generated screen"},
    };
    for (const cas& c : cas_) {
        eg_sortie s;
        std::string faute = generer(c.reglages, s);
        EXPECT_EQ(faute.rfind(c.faute, 0), 0u) << c.reglages << " -> " << faute;
    }
}

} // namespace

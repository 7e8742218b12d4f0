/* Orders of concepts and attributes by name, number and the orders packed in
** their tool filter.  (The orders by display label are tested where a program
** carries labels: tests/tools/metac/test_metac_ressources.cpp.) */
#include "repository/store/meta_image.h"
#include "repository/store/meta_image_ordre.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

meta_comp composante(const char* nom, uint32_t numero, uint32_t tool_filter)
{
    meta_comp c{};
    c.nom = nom;
    c.numero = numero;
    c.tool_filter = tool_filter;
    return c;
}

std::vector<std::string> trier(std::vector<meta_comp*> v, int (*cmp)(const void*, const void*))
{
    std::stable_sort(v.begin(), v.end(), [&](meta_comp* a, meta_comp* b) { return cmp(&a, &b) < 0; });
    std::vector<std::string> noms;
    for (meta_comp* c : v) noms.push_back(c->nom);
    return noms;
}

TEST(MetaOrdre, ConceptsByNameNumberAndPackedOrders)
{
    /* tool_filter: transfer order in bits 16-23, report order in bits 24-31 */
    meta_comp a = composante("zone", 30, 0x02010003), b = composante("Table", 10, 0x01020003),
              c = composante("table", 20, 0x04020001), d = composante("\xC3\xA9tat", 40, 0x03000003);
    std::vector<meta_comp*> v{&a, &b, &c, &d};
    EXPECT_EQ(trier(v, cmp_composantes_nom), (std::vector<std::string>{"Table", "table", "zone", "\xC3\xA9tat"}))
        << "byte order, unsigned";
    EXPECT_EQ(trier(v, cmp_composantes_normal), (std::vector<std::string>{"\xC3\xA9tat", "zone", "Table", "table"}))
        << "transfer order first, whatever the names; then the name";
    /* The single-number orders never answer 0, so they sort distinct keys only. */
    EXPECT_EQ(trier(v, cmp_composantes_nu), (std::vector<std::string>{"Table", "table", "zone", "\xC3\xA9tat"}));
    EXPECT_EQ(trier(v, cmp_composantes_rapport), (std::vector<std::string>{"Table", "zone", "\xC3\xA9tat", "table"}));
    EXPECT_EQ(trier({&a, &b, &d}, cmp_composantes_transfert),
              (std::vector<std::string>{"\xC3\xA9tat", "zone", "Table"}));

    meta_comp* pa = &a;
    meta_comp* pz = &a;
    EXPECT_EQ(cmp_composantes_nom(&pa, &pz), 0);
    EXPECT_EQ(cmp_composantes_normal(&pa, &pz), 0);
    meta_comp e = composante("autre", 30, 0);
    meta_comp* pe = &e;
    EXPECT_EQ(cmp_composantes_nu(&pa, &pe), -1) << "equal numbers never compare equal";
    EXPECT_EQ(cmp_composantes_nu(&pe, &pa), -1);
}

TEST(MetaOrdre, AttributesByNameNumberAndTheirOrderWords)
{
    meta_attr x{}, y{};
    x.nom = "nom";
    x.numero = 1201;
    y.nom = "le_projet";
    y.numero = 9001;
    meta_attr *px = &x, *py = &y;
    EXPECT_EQ(cmp_attributs_nom(&px, &py), 1);
    EXPECT_EQ(cmp_attributs_nom(&py, &px), -1);
    EXPECT_EQ(cmp_attributs_nu(&px, &py), -1);
    EXPECT_EQ(cmp_attributs_nu(&py, &px), 1);

    meta_attr_ordres o1{&x, 1, 5, 2}, o2{&y, 2, 5, 1};
    EXPECT_EQ(cmp_attributs_normal(&o1, &o2), -1);
    EXPECT_EQ(cmp_attributs_rapport(&o1, &o2), 1);
    EXPECT_EQ(cmp_attributs_transfert(&o1, &o2), -1);
    EXPECT_EQ(cmp_attributs_transfert(&o2, &o1), -1) << "equal words never compare equal";
}

} // namespace

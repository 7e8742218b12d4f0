/*
** The master-file concepts' calculated values: a section's "Unused" mark,
** what uses a location, the default master file of a schema, a field's
** "calc"/"grp" flags, with the notifications open screens receive; the
** dispatcher of three concepts, the dimension list texts, the pages' item
** rules and the two boxes of the flags field; the field's Description page
** with the fields it shows and stores.
*/
#include "tests/modeller/screens/ecran_test.h"

#include "modeller/workmodes/pmq/ecrans/pmq_ecrans.h"
#include "modeller/workmodes/pmq/ecrans/pmq_int.h"
#include "modeller/screens/ecran_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace et;

// One notification: the occurrence it concerns, kept by its object identifier, and the value sent
// with it.
struct avis {
    db_objet objet;
    uint32_t valeur;
};
// Global because the observer is a plain function and can capture nothing; the tests empty it
// between steps.
std::vector<avis> g_avis;
// The observer that ecouter_calc installs; it appends, so the order of arrival is kept.
void ecouter(hmem, const ii* occ, uint32_t n) { g_avis.push_back({occ->objet, n}); }

/* The values notified for an occurrence since the last call, in order. */
std::vector<uint32_t> avis_de(const ii& o)
{
    // Reads g_avis without emptying it: values pile up until g_avis.clear(), which is why some
    // checks below expect {1, 0} and not just the latest 0.
    std::vector<uint32_t> r;
    for (const avis& a : g_avis)
        if (a.objet == o.objet) r.push_back(a.valeur);
    return r;
}

// Cuts a link by storing a null value of the attribute's own type. It opens no transaction, so the
// caller must supply one.
void delier(const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    v.type = attr(c, a)->pmtype;
    v.flags = BD_VAL_NUL;
    bdut_modifier(base(), &o, attr(c, a), &v);
}

// Reads a stored attribute as a number, a null or untyped value giving 0. At most four bytes are
// copied into a zeroed n, so a shorter flag leaves the other bytes at 0.
uint32_t entier(const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(base(), &o, attr(c, a), &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    return n;
}

// Creates an occurrence of concept c and ties it to the schema, within the caller's transaction.
ii ajouter(const modele& m, const char* c)
{
    ii o{};
    bdut_add(base(), &o, comp(c));
    lier(o, attr(c, "le_repres_velq"), m.schema);
    return o;
}

// Finds a calculated attribute by name, as attr() does for the stored ones.
const meta_attr_calc* calc(const char* c, const char* nom)
{
    return bd_pmattr_calc_from_nom_tf(ctx(), comp(c), nom, bd_tool_filter(ctx()));
}

// The same reading as entier, but through calc_consulter, so the value is worked out from the
// links and flags of the moment.
uint32_t lire(const ii& o, const char* c, const char* nom)
{
    bd_valeur v{};
    calc_consulter(base(), &o, calc(c, nom), &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    return n;
}

// Writes through the calculated attribute. Unlike delier and ajouter it opens its own transaction,
// so it is called outside one.
void ecrire(const ii& o, const char* c, const char* nom, uint32_t n)
{
    const meta_attr_calc* a = calc(c, nom);
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    transaction([&] { calc_modifier(base(), &o, a, &v); });
}

/* Registers the attribute's trigger as a screen showing it would, and listens. */
void ecouter_calc(const char* c, const char* nom)
{
    calc_trig(ctx(), calc(c, nom), 0);
    // The observer stays in place after the test body, so a test that listens puts nullptr back at
    // its end.
    pmq_observateur_poser(&ecouter);
    // Drops what was notified earlier, so a test starts counting from its own changes.
    g_avis.clear();
}

}  // namespace

// The value is 0 for a section without fields and 1 as soon as it has one. Screens are notified
// when it crosses between the two, not at each field added or removed.
TEST(PmqCalculs, ASectionIsUnusedUntilItsFirstFieldAndAgainAfterItsLast)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii c1 = colonne(m, t, "A"), c2 = colonne(m, t, "B");
        ii section{}, f1{}, f2{};
        transaction([&] {
            // The fields exist with their columns but without a section yet, so the section starts
            // at 0.
            section = ajouter(m, "pmq_section");
            f1 = ajouter(m, "pmq_col_ext");
            lier(f1, attr("pmq_col_ext", "le_colonne"), c1);
            f2 = ajouter(m, "pmq_col_ext");
            lier(f2, attr("pmq_col_ext", "le_colonne"), c2);
        });
        EXPECT_EQ(lire(section, "pmq_section", "funused"), 0u);
        ecouter_calc("pmq_section", "funused");

        transaction([&] { lier(f1, attr("pmq_col_ext", "le_pmq_section"), section); });
        EXPECT_EQ(lire(section, "pmq_section", "funused"), 1u);
        EXPECT_EQ(avis_de(section), std::vector<uint32_t>{1});

        /* A second field changes nothing the screens show. */
        transaction([&] { lier(f2, attr("pmq_col_ext", "le_pmq_section"), section); });
        EXPECT_EQ(avis_de(section), std::vector<uint32_t>{1});

        // One of two fields leaves, f2 remains: the value is still 1 and no notice is sent.
        transaction([&] { delier(f1, "pmq_col_ext", "le_pmq_section"); });
        EXPECT_EQ(avis_de(section), std::vector<uint32_t>{1});
        EXPECT_EQ(lire(section, "pmq_section", "funused"), 1u);

        /* The last field leaves by being destroyed. */
        transaction([&] { bdut_detruire(base(), &f2); });
        // Destroying a field counts as leaving, just like cutting its link. The leading 1 is the
        // notice of the first field, still in the list.
        EXPECT_EQ(avis_de(section), (std::vector<uint32_t>{1, 0}));
        EXPECT_EQ(lire(section, "pmq_section", "funused"), 0u);
        pmq_observateur_poser(nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

// The value ranks the users and does not add them up: 0 for none, 1 for an index, 2 for a section,
// 3 for a field, the highest one present winning.
TEST(PmqCalculs, ALocationSaysWhatUsesItFieldsFirst)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii c1 = colonne(m, t, "A");
        ii loc{}, champ{}, section{}, index{}, seul{};
        transaction([&] {
            loc = ajouter(m, "pmq_location");
            // A second location used by an index alone, which later receives the section.
            seul = ajouter(m, "pmq_location");
            index = ajouter(m, "index_md");
            lier(index, attr("index_md", "le_pmq_location"), seul);
        });
        EXPECT_EQ(lire(loc, "pmq_location", "fusage"), 0u) << "nothing uses it";
        EXPECT_EQ(lire(seul, "pmq_location", "fusage"), 1u) << "a multi-dimensional index alone";
        transaction([&] {
            champ = ajouter(m, "pmq_col_ext");
            lier(champ, attr("pmq_col_ext", "le_colonne"), c1);
            lier(champ, attr("pmq_col_ext", "le_pmq_location"), loc);
            section = ajouter(m, "pmq_section");
            lier(section, attr("pmq_section", "le_pmq_location"), loc);
        });
        EXPECT_EQ(lire(loc, "pmq_location", "fusage"), 3u);
        ecouter_calc("pmq_location", "fusage");

        transaction([&] { bdut_detruire(base(), &section); });
        // A notice goes out although the value was 3 and stays 3: losing the last section is
        // enough to send one, with the value recomputed.
        EXPECT_EQ(avis_de(loc), std::vector<uint32_t>{3}) << "the last section left, the fields still use it";

        // Puts a section back, so that the field's departure has something to fall back on; the
        // notices this causes are cleared just after.
        transaction([&] {
            section = ajouter(m, "pmq_section");
            lier(section, attr("pmq_section", "le_pmq_location"), loc);
        });
        g_avis.clear();
        transaction([&] { delier(champ, "pmq_col_ext", "le_pmq_location"); });
        // With the field gone the section decides, hence 3 becomes 2.
        EXPECT_EQ(avis_de(loc), std::vector<uint32_t>{2});
        EXPECT_EQ(lire(loc, "pmq_location", "fusage"), 2u);

        /* Moving the section to the other location: one gains its first, the other loses its last. */
        g_avis.clear();
        // Linking again replaces the former link, so a single write changes two locations and each
        // receives its own notice.
        transaction([&] { lier(section, attr("pmq_section", "le_pmq_location"), seul); });
        // An index (1) and a section (2) together give 2 and not 3, which shows that the value is
        // a rank and not a set of bits.
        EXPECT_EQ(avis_de(seul), std::vector<uint32_t>{2});
        EXPECT_EQ(avis_de(loc), std::vector<uint32_t>{0});
        pmq_observateur_poser(nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

// The default is one link held by the schema, so there can be no more than one; fis_def on a
// master file tells whether that link points to it.
TEST(PmqCalculs, TheDefaultMasterFileOfASchemaIsReplacedNeverClearedByAnother)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii a{}, b{};
        transaction([&] {
            a = ajouter(m, "pmq_mfd");
            b = ajouter(m, "pmq_mfd");
        });
        // Follows the schema's link directly, to check what is stored apart from what fis_def
        // answers. The identifier starts null, and a null one after the join reads "none".
        auto defaut = [&] {
            ii d{};
            d.flags = II_NUL;
            bdut_join(base(), &m.schema, attr("repres_velq", "le_pmq_mfd_def"), &d);
            return ii_est_nul(&d) ? std::string("none") : d.objet == a.objet ? "A" : d.objet == b.objet ? "B" : "?";
        };
        ecouter_calc("pmq_mfd", "fis_def");
        ecrire(a, "pmq_mfd", "fis_def", 1);
        EXPECT_EQ(defaut(), "A");
        EXPECT_EQ(lire(a, "pmq_mfd", "fis_def"), 1u);
        EXPECT_EQ(avis_de(a), std::vector<uint32_t>{1});

        // Writing 0 clears the link just when it points to the master file written; here it points
        // to a, so nothing moves.
        ecrire(b, "pmq_mfd", "fis_def", 0);
        EXPECT_EQ(defaut(), "A") << "false on a master file that is not the default";

        // The link passes from a to b in one write, and a is notified of 0 without having been
        // written itself.
        ecrire(b, "pmq_mfd", "fis_def", 1);
        EXPECT_EQ(defaut(), "B");
        EXPECT_EQ(lire(a, "pmq_mfd", "fis_def"), 0u);
        EXPECT_EQ(avis_de(a), (std::vector<uint32_t>{1, 0}));

        // This time b is the default, so the same write of 0 empties the link.
        ecrire(b, "pmq_mfd", "fis_def", 0);
        EXPECT_EQ(defaut(), "none");
        pmq_observateur_poser(nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

// The value is composed from two places: bit 1 is the column's est_deriv_fn, bit 0 the field's
// is_group. Reading joins both, writing stores bit 1 alone.
TEST(PmqCalculs, AFieldsFlagsWriteOnlyTheColumnsDerivedBit)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii col = colonne(m, t, "A");
        ii champ{};
        transaction([&] {
            champ = ajouter(m, "pmq_col_ext");
            lier(champ, attr("pmq_col_ext", "le_colonne"), col);
            poser(col, "colonne", "est_deriv_fn", 1);
            poser(champ, "pmq_col_ext", "is_group", 1);
        });
        // Derived gives 2 and group gives 1, together 3.
        EXPECT_EQ(lire(champ, "pmq_col_ext", "fbit_flags"), 3u);
        ecouter_calc("pmq_col_ext", "fbit_flags");

        // In 1, bit 1 is off, so the column stops being derived; bit 0 agrees with the group flag
        // already stored.
        ecrire(champ, "pmq_col_ext", "fbit_flags", 1);
        EXPECT_EQ(entier(col, "colonne", "est_deriv_fn"), 0u);
        EXPECT_EQ(entier(champ, "pmq_col_ext", "is_group"), 1u);
        EXPECT_EQ(lire(champ, "pmq_col_ext", "fbit_flags"), 1u) << "derived cleared, group kept";
        EXPECT_EQ(avis_de(champ), std::vector<uint32_t>{1});

        // In 2, bit 1 is on and bit 0 off. The column is derived again but is_group keeps its 1,
        // so the value reads 3 and not the 2 that was written.
        ecrire(champ, "pmq_col_ext", "fbit_flags", 2);
        EXPECT_EQ(lire(champ, "pmq_col_ext", "fbit_flags"), 3u) << "bit 0 never clears the group";

        g_avis.clear();
        // The group flag changes through its own attribute, and the notice carries the whole
        // recomposed value: derived alone, 2.
        transaction([&] { poser(champ, "pmq_col_ext", "is_group", 0); });
        EXPECT_EQ(avis_de(champ), std::vector<uint32_t>{2});

        /* A column without a field changes alone. */
        ii autre = colonne(m, t, "B");
        g_avis.clear();
        transaction([&] { poser(autre, "colonne", "est_deriv_fn", 1); });
        EXPECT_TRUE(g_avis.empty());
        pmq_observateur_poser(nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

TEST(PmqEcrans, DispatcherAndDimensionTexts)
{
    qor_run r = qor_lancer({}, [] {
        for (intptr_t code : {1, 2, 3, 87}) {
            // The code travels in the first word of the message; of the four tried, 1 is the one
            // answered with 1.
            intptr_t message[4] = {code, 0, 0, 0};
            EXPECT_EQ(obj_pmq_handler(nullptr, message), code == 1 ? 1 : 0) << code;
        }
        modele m = nouveau();
        ii t = table(m, "ORDERS");
        ii col = colonne(m, t, "ORDNO");
        ii dim{}, fils{}, vide{};
        // Three dimensions: one with a column, one with just a parent, one with neither. They give
        // the two texts and the two empty results of the table below.
        transaction([&] {
            dim = ajouter(m, "dimension");
            lier(dim, attr("dimension", "le_colonne"), col);
            fils = ajouter(m, "dimension");
            lier(fils, attr("dimension", "le_dim_par"), dim);
            vide = ajouter(m, "dimension");
        });
        // The attribute set in the element chooses the path: le_colonne names the dimension's own
        // column, le_dim_par goes to the parent and names the parent's column.
        meta_element colonne_el{}, parent_el{};
        colonne_el.pmattr = const_cast<meta_attr*>(attr("dimension", "le_colonne"));
        parent_el.pmattr = const_cast<meta_attr*>(attr("dimension", "le_dim_par"));
        struct cas {
            const char* quoi;
            const ii* occ;
            const meta_element* e;
            const char* attendu;
        } const table_cas[] = {
            {"its own column", &dim, &colonne_el, "ORDERS.ORDNO"},
            {"the parent's column", &fils, &parent_el, "ORDERS.ORDNO"},
            {"no column", &fils, &colonne_el, ""},
            {"no parent", &vide, &parent_el, ""},
        };
        for (const cas& k : table_cas) {
            // Starts as "x" so that an empty result proves the function wrote the empty string.
            char texte[STR_TAILLE_VALEUR + 1] = "x";
            pmq_dim_fld_to_str(texte, k.occ, k.e, nullptr);
            EXPECT_STREQ(texte, k.attendu) << k.quoi;
        }
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

namespace {

/* A dialog with buttons 3 to 55 and nothing else: the pages' rules need only the items. */
fenetre dialogue_items()
{
    dlg_modele m;
    m.id = 1;
    m.titre = "items";
    m.cx = 400;
    m.cy = 300;
    // Ten buttons to a row: number 27 lands at x = 4 + 7 * 38 = 270 and y = 4 + 2 * 20 = 44. The
    // steps of 38 and 20 exceed the size of 36 by 14, so no button covers another.
    for (int32_t i = 3; i <= 55; ++i) {
        dlg_controle_modele c;
        c.id = i;
        c.genre = CTL_BOUTON;
        c.x = 4 + (i % 10) * 38;
        c.y = 4 + (i / 10) * 20;
        c.cx = 36;
        c.cy = 14;
        c.texte = std::to_string(i);
        m.controles.push_back(c);
    }
    fenetre f = 0;
    // If the dialog cannot be made f stays 0, which the caller asserts against.
    dlg_creer_modele(ctx(), &f, 0, m, DLG_NON_MODAL, nullptr, 0, nullptr);
    return f;
}

// Keeps the enabled items in the order they are asked for, not sorted, so expected lists must
// follow the order of the call.
std::vector<int32_t> actifs(fenetre f, std::initializer_list<int32_t> items)
{
    std::vector<int32_t> r;
    for (int32_t i : items)
        if (dlg_est_actif_item(f, i)) r.push_back(i);
    return r;
}

// The same for visibility, which is separate from being enabled.
std::vector<int32_t> montres(fenetre f, std::initializer_list<int32_t> items)
{
    std::vector<int32_t> r;
    for (int32_t i : items)
        if (dlg_est_montre_item(f, i)) r.push_back(i);
    return r;
}

}  // namespace

// The rules are called one after the other on a single dialog, so each expectation also depends on
// the calls before it.
TEST(PmqEcrans, PageItemRulesFollowTheChoices)
{
    qor_run r = qor_lancer({}, [] {
        fenetre f = dialogue_items();
        ASSERT_NE(f, 0u);
        // The items of the three methods in turn, four each: FIND has 22, 24, 6 and 7, RANGE 23,
        // 9, 8 and 10, VALUES 15, 11, 12 and 14.
        const auto methode = {22, 24, 6, 7, 23, 9, 8, 10, 15, 11, 12, 14};
        pmq::accept_groupe(f, 5);
        EXPECT_EQ(actifs(f, {15, 11, 12, 14}), (std::vector<int32_t>{15, 11, 12, 14})) << "VALUES";
        pmq::accept_groupe(f, 4);
        EXPECT_EQ(actifs(f, methode), (std::vector<int32_t>{23, 9, 8, 10})) << "RANGE";
        // Coming back from RANGE turns on 15 and 11 alone. In the first call 12 and 14 were still
        // on from the creation of the dialog.
        pmq::accept_groupe(f, 5);
        EXPECT_EQ(actifs(f, methode), (std::vector<int32_t>{15, 11})) << "12 and 14 stay off once turned off";
        pmq::accept_groupe(f, 3);
        EXPECT_EQ(actifs(f, methode), (std::vector<int32_t>{22, 24, 6, 7})) << "FIND";

        const auto jointure = {3, 4, 5, 6, 7, 8, 9, 10, 33, 34, 32, 38};
        // Exchanges two sets: true leaves 32 and 38 in view, false brings back the ten others and
        // hides those two.
        pmq::only_montrer(f, true);
        EXPECT_EQ(montres(f, jointure), (std::vector<int32_t>{32, 38}));
        pmq::only_montrer(f, false);
        EXPECT_EQ(montres(f, jointure), (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10, 33, 34}));

        const auto champ = {32, 15, 33, 16, 34, 17, 22, 39, 9, 10, 12, 29, 7, 8, 40};
        // With calc on, grp makes no difference and the last two rows are equal. With calc off,
        // grp replaces 29, 7 and 8 by 40.
        struct cas {
            bool calc, grp;
            std::vector<int32_t> attendus;
        } const table_cas[] = {
            {false, false, {32, 15, 33, 16, 29, 7, 8}},
            {false, true, {32, 15, 33, 16, 40}},
            {true, false, {34, 17, 22, 39, 9, 10, 12}},
            {true, true, {34, 17, 22, 39, 9, 10, 12}},
        };
        for (const cas& k : table_cas) {
            // The dialog is not reset between rows, so each call must hide what the previous one
            // showed as well as show its own items.
            pmq::deriv_montrer(f, k.calc, k.grp);
            EXPECT_EQ(montres(f, champ), k.attendus) << k.calc << k.grp;
        }
        fen_detruire(f);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

// Plays the field's multi-control without a dialog: code 5 splits the value into the two boxes,
// code 4 composes it again, for the four values of two bits.
TEST(PmqEcrans, TheCalcAndGrpBoxesComposeAndSplitTheFlags)
{
    qor_run r = qor_lancer({}, [] {
        meta_multi_val calc_mv{}, grp_mv{};
        calc_mv.type = grp_mv.type = GENRE_PORTE;
        // The number of parts stands in the slot before the first one, and elements points just
        // past it; without that slot the word in front of the parts would not be their count.
        void* parts[3] = {reinterpret_cast<void*>(uintptr_t(2)), &calc_mv, &grp_mv};
        meta_multi multi{};
        multi.ppmmulti_val.elements = parts + 1;
        uint32_t cases[2] = {0, 0};
        void* zones[2] = {&cases[0], &cases[1]};
        multi_requete q{};
        q.multi = &multi;
        q.zones = zones;
        bd_valeur v{};
        v.type = bd_pmtype_from_nom(ctx(), "UINT");
        q.valeur = &v;
        for (uint32_t n = 0; n < 4; ++n) {
            std::memcpy(bd_val(&v), &n, sizeof n);
            v.flags = 0;
            q.code = 5;
            pmq_coln_deriv_multi(&q);
            // The calc box takes bit 1 and the grp box bit 0: a value of 2 ticks calc alone.
            EXPECT_EQ(cases[0], (n >> 1) & 1) << "calc of " << n;
            EXPECT_EQ(cases[1], n & 1) << "grp of " << n;
            // Wiped before composing, so that the n found afterwards comes from the boxes and is
            // not left over from the split.
            std::memset(bd_val(&v), 0, sizeof n);
            q.code = 4;
            pmq_coln_deriv_multi(&q);
            uint32_t x = 9;
            std::memcpy(&x, bd_val(&v), sizeof x);
            EXPECT_EQ(x, n);
            EXPECT_FALSE(v.flags & BD_VAL_NUL);
        }
        // The bytes still hold 3 and both boxes are ticked from the last turn, so the boxes can
        // become 0 only through the null flag.
        v.flags = BD_VAL_NUL;
        q.code = 5;
        pmq_coln_deriv_multi(&q);
        EXPECT_EQ(cases[0] + cases[1], 0u) << "a null value unticks both";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

// Goes through the real screen: opens it on a field, ticks the group box, presses OK, and reads
// the stored flag before and after.
TEST(PmqEcrans, TheFieldsDescriptionPageShowsItsColumnAndStoresItsGroupFlag)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii c = colonne(m, t, "AMOUNT");
        ii champ{};
        transaction([&] {
            champ = ajouter(m, "pmq_col_ext");
            lier(champ, attr("pmq_col_ext", "le_colonne"), c);
        });
        hmem h = ouvrir(champ, "pmq_col_ext");
        ASSERT_NE(h, 0u);
        fenetre f = page_de(h);
        ASSERT_EQ(page_no_ress_get(f), 22571) << "a field's screen opens on its description";
        EXPECT_EQ(dlg_libelle(f, 45), "AMOUNT");
        EXPECT_EQ(dlg_get_porte(f, 54), 0);
        simul_cocher(f, 54, 1);
        // Ticking changes the control alone; the flag is written when item 1 is pressed.
        EXPECT_EQ(entier(champ, "pmq_col_ext", "is_group"), 0u) << "nothing stored before OK";
        simul_presser(f, 1);
        EXPECT_EQ(entier(champ, "pmq_col_ext", "is_group"), 1u);
        // Pressing OK may already have closed the screen, so the handle is tested before it is
        // released.
        if (mm_est_valide(h)) ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    // No memory block may outlive the run, which is why a screen still open has to be released
    // above.
    EXPECT_EQ(r.blocs_restants, 0u);
}

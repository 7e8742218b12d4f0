/* Search by an identifying value, matches in another database, unique names. */
#include "modele_test.h"

#include "repository/api/bd_occ_int.h"
#include "repository/store/store_int.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Chercher : ModeleTest {
    /* The tables' names as the schema's collection `coll` walks them. */
    std::vector<std::string> noms_en_ordre(const ii& schema, const meta_coll* coll, const meta_attr* nom)
    {
        std::vector<std::string> ordre;
        ii_enum e{};
        ii x{};
        ii_enum_debut(base, &e, II_ENUM_COLL, &schema, coll, &x);
        while (ii_enum_suivant(&e)) ordre.push_back(lire_texte(x, nom));
        ii_enum_fin(&e);
        return ordre;
    }
};

TEST_F(Chercher, AnOccurrenceByItsValueThroughTheIndexOrAWalk)
{
    const meta_attr* nom = attr("table", "nom");
    bd_valeur v = texte("client");
    ii t{};
    EXPECT_EQ(bdut_find_occ_by_id(base, &schema, nullptr, nom, &v, &t), 1u) << "a walk compares identifiers without case";
    EXPECT_EQ(t.objet, client.objet);
    EXPECT_EQ(v.type, nom->pmtype);
    t = ii{};
    EXPECT_EQ(bdut_find_occ_by_id(base, &schema, comp("table"), nom, &v, &t), 1u) << "so does the index";
    EXPECT_EQ(t.objet, client.objet);
    bd_mem_incr_decr(ctx(), &v, 0);
    v = texte("CLIENTS");
    EXPECT_EQ(bdut_find_occ_by_id(base, &schema, comp("table"), nom, &v, &t), 0u);
    EXPECT_TRUE(ii_est_nul(&t));
    bd_mem_incr_decr(ctx(), &v, 0);

    v = texte("CLIENT_ID");
    ii c{};
    EXPECT_EQ(bdut_find_occ_by_id(base, &commande, comp("colonne"), attr("colonne", "nom"), &v, &c), 1u);
    EXPECT_EQ(nom_de(c), "CLIENT_ID");
    EXPECT_EQ(bdut_find_occ_by_id(base, &client, comp("colonne"), attr("colonne", "nom"), &v, &c), 0u)
        << "another table's columns";
    bd_mem_incr_decr(ctx(), &v, 0);
}

TEST_F(Chercher, AMatchInAnotherDatabaseBySemanticKey)
{
    bd_base* autre = data_base_creer(ctx(), nullptr, 0, nullptr);
    ASSERT_NE(autre, nullptr);
    bd_base* ici = base;
    base = autre;
    bd_log_debut_nommer(autre, "other");
    ii p2 = nouveau("projet");
    ecrire_texte(p2, "projet", "nom", "P");
    ii s2 = nouveau("repres_velq");
    lier(s2, "repres_velq", "le_projet", p2);
    ecrire_texte(s2, "repres_velq", "nom", "M");
    ii u2 = nouveau("user");
    lier(u2, "user", "le_projet", p2);
    ecrire_texte(u2, "user", "nom", "U");
    ii t2 = nouveau("table");
    lier(t2, "table", "le_repres_velq", s2);
    lier(t2, "table", "le_user", u2);
    ecrire_texte(t2, "table", "nom", "COMMANDE");
    bd_log_fin2(autre, 0);
    base = ici;

    ii trouve{};
    EXPECT_EQ(bdut_find_occ_ts_sem(base, &commande, autre, &s2, &s2, &trouve), 1u);
    EXPECT_EQ(trouve.objet, t2.objet);
    EXPECT_EQ(bdut_find_occ_ts_sem(base, &client, autre, &s2, &s2, &trouve), 0u);
    EXPECT_EQ(bdut_find_occ_ts_sem(base, &commande, autre, &s2, nullptr, &trouve), 0u)
        << "its time stamp is its own: only the key finds it";

    /* A user-defined value is named by a link: it cannot be searched so. */
    bd_valeur nom = texte("F"), val = texte("x");
    ii def{};
    bd_log_debut_nommer(base, "udf");
    bd_cu_find_from_nom(base, &projet, comp("table"), &nom, &def, 1);
    bd_cu_set_valeur(base, &client, &def, &val);
    bd_log_fin2(base, 0);
    bd_mem_incr_decr(ctx(), &nom, 0);
    ii v{};
    bdut_find_in_index(base, &def, bd_find_pmcoll_type_ordre(ctx(), comp("val_car_cplt"), 1, 2), &v, &client);
    ASSERT_FALSE(ii_est_nul(&v));
    EXPECT_EQ(code_leve([&] { bdut_find_occ_ts_sem(base, &v, autre, nullptr, &p2, &trouve); }), BD_ERR_CLE_SEMANTIQUE);
}

TEST_F(Chercher, UniqueNamesFromTheCounterWithTheBaseCut)
{
    bd_log_debut_nommer(base, "t");
    table("Table_1", {});
    table("Table_2", {});
    bd_log_fin2(base, 0);
    const meta_attr* nom = attr("table", "nom");
    uint32_t compteur = 0;
    bd_valeur v{};
    EXPECT_EQ(bdut_gen_nom_unique(base, &schema, comp("table"), nom, "Table", '_', &compteur, &v), 0u);
    EXPECT_EQ(texte_de(v), "Table_3");
    EXPECT_EQ(compteur, 3u) << "the counter keeps the last value tried";
    bd_mem_incr_decr(ctx(), &v, 0);
    bdut_gen_nom_unique(base, &schema, comp("table"), nom, "Table", '_' | BD_NOM_BASE_D_ABORD, nullptr, &v);
    EXPECT_EQ(texte_de(v), "Table") << "the base itself is free";
    bd_mem_incr_decr(ctx(), &v, 0);
    bdut_gen_nom_unique(base, &schema, comp("table"), nom, "VIDE", BD_NOM_BASE_D_ABORD, nullptr, &v);
    EXPECT_EQ(texte_de(v), "VIDE1") << "taken: the counter follows without separator";
    bd_mem_incr_decr(ctx(), &v, 0);

    /* A long base is cut to what the attribute stores (240 bytes, 100 for a
    ** short one), on a character's boundary, the suffix kept. */
    meta_attr* nom_court = const_cast<meta_attr*>(nom);
    struct cas {
        std::string base;
        bool court;
        std::string attendu;
    };
    const std::string e_aigu = "\xC3\xA9";
    for (const cas& c : {cas{std::string(250, 'A'), false, std::string(238, 'A') + "_9"},
                         cas{std::string(250, 'A'), true, std::string(98, 'A') + "_9"},
                         cas{std::string(97, 'A') + e_aigu + "B", true, std::string(97, 'A') + "_9"}}) {
        compteur = 8;
        if (c.court) nom_court->flags |= 0x80;
        bdut_gen_nom_unique(base, &schema, comp("table"), nom, c.base.c_str(), '_', &compteur, &v);
        nom_court->flags &= ~0x80;
        EXPECT_EQ(texte_de(v), c.attendu) << c.base.size() << (c.court ? " short" : "");
        bd_mem_incr_decr(ctx(), &v, 0);
    }

    /* Unique in a collection: a column name within its table. */
    const meta_coll* c2 = bd_find_pmcoll_type_ordre(ctx(), comp("colonne"), 1, 2);
    bdut_gen_nom_unique_pmcoll(base, &client, c2, "NOM", BD_NOM_BASE_D_ABORD | '_', nullptr, &v);
    EXPECT_EQ(texte_de(v), "NOM_1");
    bd_mem_incr_decr(ctx(), &v, 0);
    bdut_gen_nom_unique_pmcoll(base, &commande, c2, "NOM", BD_NOM_BASE_D_ABORD | '_', nullptr, &v);
    EXPECT_EQ(texte_de(v), "NOM");
    bd_mem_incr_decr(ctx(), &v, 0);
}

/* Columns by creation stamp under their model, in their thousands: a stamp
** orders byte by byte, so a new one lands anywhere in the collection.
** Stamps rewritten, undone, redone and cancelled change members' keys
** where the collection's own writes do not see it; each time the
** collection stays in key order, new columns land in their place, and
** every column is found by its stamp. */
TEST_F(Chercher, ColumnsByStampStayInOrderThroughUndoRedoAndCancel)
{
    const meta_attr* cle = attr("colonne", "cle");
    const meta_coll* par_cle = nullptr;
    for (const meta_coll* c : comp("colonne")->ppmcoll) {
        std::vector<const meta_attr*> k;
        for (const meta_attr_coll* m : c->ppmattr_coll)
            if (m->ordre_tri && m->pmattr) k.push_back(m->pmattr);
        if (k.size() == 1 && k[0] == cle && c->pmdir_tri && c->pmdir_tri->pmcomp_dest == comp("repres_velq")) par_cle = c;
    }
    ASSERT_NE(par_cle, nullptr);
    using stamp = std::array<uint8_t, 8>;
    auto stamp_de = [&](const ii& c) {
        bd_valeur v{};
        bdut_consulter(base, &c, cle, &v);
        stamp s{};
        std::memcpy(s.data(), bd_val(&v), s.size());
        return s;
    };
    std::vector<ii> colonnes;
    auto creer = [&](uint32_t n) {
        bd_log_debut_nommer(base, "columns");
        char nom[16];
        for (uint32_t i = 0; i < n; ++i) {
            std::snprintf(nom, sizeof nom, "C%05zu", colonnes.size());
            colonnes.push_back(colonne(vide, nom, uint16_t(colonnes.size() + 1)));
        }
        bd_log_fin2(base, 0);
    };
    /* Stamps that order the columns otherwise: the count's bytes turned round. */
    auto reecrire = [&](size_t premier, size_t pas, uint32_t graine) {
        for (size_t i = premier; i < colonnes.size(); i += pas) {
            bd_valeur v{};
            v.type = cle->pmtype;
            uint32_t date = 0x01020304, nombre = (graine + uint32_t(i) * 2654435761u) | 1u;
            std::memcpy(bd_val(&v), &date, 4);
            std::memcpy(static_cast<char*>(bd_val(&v)) + 4, &nombre, 4);
            bdut_modifier(base, &colonnes[i], cle, &v);
        }
    };
    auto verifier = [&](const char* etape) {
        SCOPED_TRACE(etape);
        std::vector<stamp> ordre;
        ii_enum e{};
        ii x{};
        ii_enum_debut(base, &e, II_ENUM_COLL, &schema, par_cle, &x);
        while (ii_enum_suivant(&e)) ordre.push_back(stamp_de(x));
        ii_enum_fin(&e);
        EXPECT_EQ(ordre.size(), colonnes.size() + 6);
        EXPECT_TRUE(std::is_sorted(ordre.begin(), ordre.end()));
        for (size_t i = 0; i < colonnes.size(); i += 37) {
            stamp s = stamp_de(colonnes[i]);
            ii trouve{};
            EXPECT_EQ(bdut_find_in_index(base, &schema, par_cle, &trouve, s.data()), 1u) << i;
            EXPECT_EQ(trouve.objet, colonnes[i].objet) << i;
        }
    };
    creer(2500);
    verifier("made");
    bd_log_debut_nommer(base, "restamp");
    reecrire(0, 3, 7);
    bd_log_fin2(base, 0);
    verifier("restamped");
    bd_log_undo(base);
    verifier("undone");
    creer(300);
    verifier("more after the undo");
    bd_log_undo(base);
    bd_log_redo(base);
    verifier("redone");
    bd_log_debut_nommer(base, "cancelled");
    reecrire(1, 2, 11);
    bd_log_rollback(base);
    verifier("cancelled");
    creer(300);
    verifier("more after the cancel");

    /* A key put back behind the collection's writes, as an undo restores a
    ** record: X drops just above the member before it, the collection still
    ** in order, and the next column's key falls between X's new key and
    ** its old one: it goes after X. */
    std::vector<ii> ordre;
    ii_enum e{};
    ii x{};
    ii_enum_debut(base, &e, II_ENUM_COLL, &schema, par_cle, &x);
    while (ii_enum_suivant(&e)) ordre.push_back(x);
    ii_enum_fin(&e);
    auto entier = [](const stamp& s) {
        uint64_t v = 0;
        for (uint8_t o : s) v = (v << 8) | o;
        return v;
    };
    auto octets = [](uint64_t v) {
        stamp s{};
        for (size_t i = s.size(); i-- > 0; v >>= 8) s[i] = uint8_t(v);
        return s;
    };
    size_t i = ordre.size() / 2;
    while (entier(stamp_de(ordre[i])) - entier(stamp_de(ordre[i - 1])) < 4) ++i;
    uint64_t avant = entier(stamp_de(ordre[i - 1])), ancien = entier(stamp_de(ordre[i]));
    stamp nouveau = octets(avant + 1);
    db_objet slot = bd_slot_de(base, cle);
    uint16_t offset = db_rec<db_corps_slot_base>(base->bd, slot)->offset;
    std::memcpy(static_cast<char*>(db_record_corps(base->bd, ordre[i].objet)) + offset, nouveau.data(), nouveau.size());
    bd_log_debut_nommer(base, "between");
    ii z = colonne(vide, "Z", 9999);
    bd_valeur v{};
    v.type = cle->pmtype;
    stamp entre = octets(avant + 2 + (ancien - avant - 2) / 2);
    std::memcpy(bd_val(&v), entre.data(), entre.size());
    bdut_modifier(base, &z, cle, &v);
    bd_log_fin2(base, 0);
    colonnes.push_back(z);
    verifier("a key changed behind the collection");
}

/* Tables by name under their model, in their thousands, named with letter
** case mixed, with long names that share their first sixteen letters and
** with letters beyond ASCII.  Renames, undone, redone and cancelled, keep
** the collection in the names' order with letter case folded; every table
** is found by its name with the case of its letters turned round; a name
** rewritten behind the collection's back still has the next table land on
** the right side of it. */
TEST_F(Chercher, TablesByNameStayInOrderThroughRenamesUndoRedoAndCancel)
{
    const meta_coll* par_nom = bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, 2);
    ASSERT_NE(par_nom, nullptr);
    const meta_attr* nom = attr("table", "nom");
    auto nommer = [](size_t i, size_t sorte) {
        static const char* const formes[] = {"T%05zu", "t%05zu_x", "CUSTOMER_ORDER_LINE_%05zu", "ÉTAPE_%05zu",
                                             "étape_%05zu_b"};
        char txt[40];
        std::snprintf(txt, sizeof txt, formes[sorte % 5], i);
        return std::string(txt);
    };
    auto avant = [&](const std::string& a, const std::string& b) {
        return str_compare(ctx(), a.c_str(), b.c_str(), STR_SANS_CASSE, 0) < 0;
    };
    std::vector<ii> tables;
    auto creer = [&](size_t n) {
        bd_log_debut_nommer(base, "tables");
        for (size_t i = 0; i < n; ++i) tables.push_back(table(nommer(tables.size(), tables.size()).c_str(), {}));
        bd_log_fin2(base, 0);
    };
    auto renommer = [&](size_t premier, size_t pas, size_t sorte) {
        for (size_t i = premier; i < tables.size(); i += pas) ecrire_texte(tables[i], "table", "nom", nommer(i, sorte + i).c_str());
    };
    auto verifier = [&](const char* etape) {
        SCOPED_TRACE(etape);
        std::vector<std::string> ordre = noms_en_ordre(schema, par_nom, nom);
        EXPECT_EQ(ordre.size(), tables.size() + 3);
        EXPECT_TRUE(std::is_sorted(ordre.begin(), ordre.end(), avant));
        for (size_t i = 0; i < tables.size(); i += 37) {
            std::string n = lire_texte(tables[i], nom);
            for (char& c : n)
                if (std::isalpha(static_cast<unsigned char>(c))) c = char(c ^ 0x20);
            hmem h = 0;
            str_to_chaine(ctx(), &h, n.c_str());
            ii trouve{};
            EXPECT_EQ(bdut_find_in_index(base, &schema, par_nom, &trouve, &h), 1u) << n;
            EXPECT_EQ(trouve.objet, tables[i].objet) << n;
            mm_decr_refc(ctx(), h);
        }
    };
    creer(2500);
    verifier("made");
    bd_log_debut_nommer(base, "rename");
    renommer(0, 3, 2);
    bd_log_fin2(base, 0);
    verifier("renamed");
    bd_log_undo(base);
    verifier("undone");
    bd_log_redo(base);
    verifier("redone");
    bd_log_debut_nommer(base, "cancelled");
    renommer(1, 2, 1);
    bd_log_rollback(base);
    verifier("cancelled");
    creer(300);
    verifier("more after the cancel");

    /* Every table found by its name: the finds also make the collection's
    ** copy of its keys, if it has none. */
    for (size_t j = 0; j < tables.size(); ++j) {
        hmem h = 0;
        str_to_chaine(ctx(), &h, lire_texte(tables[j], nom).c_str());
        ii trouve{};
        EXPECT_EQ(bdut_find_in_index(base, &schema, par_nom, &trouve, &h), 1u) << j;
        EXPECT_EQ(trouve.objet, tables[j].objet) << j;
        mm_decr_refc(ctx(), h);
    }
    /* Table X's name rewritten in its own block, behind the collection's
    ** back, to P + "A" where P is the name before it: the collection is
    ** still in order, and a new table named P + "B" goes after X. */
    std::vector<ii> ordre;
    ii_enum e{};
    ii x{};
    ii_enum_debut(base, &e, II_ENUM_COLL, &schema, par_nom, &x);
    while (ii_enum_suivant(&e)) ordre.push_back(x);
    ii_enum_fin(&e);
    size_t i = 1;
    while (i < ordre.size() && !(lire_texte(ordre[i - 1], nom).size() == 6 && lire_texte(ordre[i], nom).rfind("t0", 0) == 0)) ++i;
    ASSERT_LT(i, ordre.size());
    std::string p = lire_texte(ordre[i - 1], nom);
    bd_valeur v{};
    bdut_consulter(base, &ordre[i], nom, &v);
    hmem h;
    std::memcpy(&h, bd_val(&v), sizeof h);
    std::memcpy(mm_ptr(ctx(), h), (p + "A").c_str(), p.size() + 2);
    bd_mem_incr_decr(ctx(), &v, 0);
    bd_log_debut_nommer(base, "between");
    ii z = table((p + "B").c_str(), {});
    bd_log_fin2(base, 0);
    ordre.clear();
    ii_enum_debut(base, &e, II_ENUM_COLL, &schema, par_nom, &x);
    while (ii_enum_suivant(&e)) ordre.push_back(x);
    ii_enum_fin(&e);
    ASSERT_EQ(ordre.size(), tables.size() + 4);
    EXPECT_EQ(lire_texte(ordre[i], nom), p + "A");
    EXPECT_EQ(ordre[i + 1].objet, z.objet);
}

/* A rename that leaves a table where it was among the names keeps the
** collection and its copy of the keys: the copy holds the new name's code
** at once, so that finds by the new name and by the old one, letter case
** turned round, prove their places on it and never drop it; a rename that
** moves the table goes out and back in as before.  Undo and redo bring
** names and finds back. */
TEST_F(Chercher, ARenameThatKeepsItsPlaceKeepsTheCopyOfTheKeysRight)
{
    const meta_coll* par_nom = bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, 2);
    ASSERT_NE(par_nom, nullptr);
    const meta_attr* nom = attr("table", "nom");
    auto nommer = [](size_t i) {
        char txt[16];
        std::snprintf(txt, sizeof txt, "T%05zu", i);
        return std::string(txt);
    };
    auto retourner = [](std::string n) {
        for (char& c : n)
            if (std::isalpha(static_cast<unsigned char>(c))) c = char(c ^ 0x20);
        return n;
    };
    std::vector<ii> tables;
    bd_log_debut_nommer(base, "tables");
    for (size_t i = 0; i < 1500; ++i) tables.push_back(table(nommer(i).c_str(), {}));
    bd_log_fin2(base, 0);
    /* The table found by name n, or a null one. */
    auto trouver = [&](const std::string& n) {
        hmem h = 0;
        str_to_chaine(ctx(), &h, n.c_str());
        ii trouve{};
        bdut_find_in_index(base, &schema, par_nom, &trouve, &h);
        mm_decr_refc(ctx(), h);
        return trouve.objet;
    };
    /* Finds by name make the collection's copy of its keys. */
    for (size_t i = 0; i < tables.size(); ++i) ASSERT_EQ(trouver(retourner(nommer(i))), tables[i].objet) << i;
    auto copies_justes = [&](const char* etape) {
        uint32_t fausses = 0;
        EXPECT_GE(db_index_copies_verifier(base->bd, &fausses), 1u) << etape << ": the table collection's copy";
        EXPECT_EQ(fausses, 0u) << etape;
    };
    copies_justes("made");

    struct renommage {
        size_t i;
        const char* nouveau;
    };
    /* In place at both ends and in the middle; the last one moves. */
    const renommage renommages[] = {{0, "t00000_a"}, {700, "T00700_Renamed"}, {1499, "t01499 and more"}, {20, "T01200_z"}};
    bd_log_debut_nommer(base, "rename");
    for (const renommage& r : renommages) ecrire_texte(tables[r.i], "table", "nom", r.nouveau);
    bd_log_fin2(base, 0);
    copies_justes("renamed");
    auto verifier = [&](bool renommes, const char* etape) {
        SCOPED_TRACE(etape);
        for (const renommage& r : renommages) {
            std::string ancien = retourner(nommer(r.i)), nouveau = retourner(r.nouveau);
            EXPECT_EQ(trouver(nouveau), renommes ? tables[r.i].objet : 0u) << nouveau;
            EXPECT_EQ(trouver(ancien), renommes ? 0u : tables[r.i].objet) << ancien;
        }
        std::vector<std::string> ordre = noms_en_ordre(schema, par_nom, nom);
        EXPECT_TRUE(std::is_sorted(ordre.begin(), ordre.end(), [&](const std::string& a, const std::string& b) {
            return str_compare(ctx(), a.c_str(), b.c_str(), STR_SANS_CASSE, 0) < 0;
        }));
    };
    verifier(true, "renamed");
    copies_justes("found after the rename");
    bd_log_undo(base);
    verifier(false, "undone");
    bd_log_redo(base);
    verifier(true, "redone");
}

} // namespace

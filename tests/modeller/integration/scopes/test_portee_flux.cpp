/*
** The stream form of a scope: the four predefined scopes as the program
** carries them, a scope written then read back byte for byte, and every
** damage the reader refuses, while what the meta-model no longer knows is
** dropped quietly.
*/
#include "tests/modeller/integration/scopes/portees_test.h"

#include <memory>

using namespace pt;

namespace {

// Lets a scope be released when an ASSERT leaves the lambda early. unique_ptr does not call the
// deleter for a null pointer, so a refused read needs no special case.
struct lu_libere {
    void operator()(scope_rec* r) const { scope_liberer(r); }
};
using scope_ptr = std::unique_ptr<scope_rec, lu_libere>;

// The result may be null if the text cannot be read, so callers assert it before looking inside.
scope_ptr predefini(uint32_t id)
{
    hmem t = scope_texte_charger(id);
    EXPECT_NE(t, 0u) << id;
    scope_ptr r(scope_texte_lire(nullptr, t));
    mm_decr_refc(ctx(), t);
    return r;
}

}  // namespace

// Compares the four stored scopes with expected values, sampled on a few concepts and descriptors
// but complete for the order of the concepts. Other tests rely on that order when they choose a
// row by its index.
TEST(PredefinedScopes, CarryEveryScopeConceptInTheirOrderWithTheirRights)
{
    qor_run r = qor_lancer({}, [] {
        const char* ordre[] = {"user", "sgbd", "type_base", "domaine", "valeur_dom", "item_commun", "table",
                               "connecteur", "direction", "contrainte", "action", "colonne", "action_col", "choix",
                               "combinaison", "index", "comb_coln", "database", "tab_tabspace", "procedure",
                               "block_config", "stor_config", "stogroup", "tablespace", "rollback_seg", "file",
                               "part", "indx_tabspace", "svw_colext", "svw_format", "valeur_col", "sequence", "rule",
                               "defaut", "msg_erreur"};
        // One predefined scope with six concept flags and six descriptor flags, in the order of
        // the two name arrays in the loop. A change to either array has to be made in the table as
        // well.
        struct cas {
            uint32_t id;
            const char* nom;
            /* user, table, colonne, comb_coln, sgbd, database */
            uint32_t concepts[6];
            /* table.alias, colonne.alias, table.est_maitresse, colonne.sequence, comb_coln.sequence,
            ** file.le_stogroup */
            int descripteurs[6];
        } const table_cas[] = {
            {SCOPE_REMPLACER, "Replace", {0x6F, 0x6F, 0x6F, 0x6F, 0x6F, 0x68}, {11, 11, 8, 9, 1, 8}},
            {SCOPE_FUSION_SQUELETTE, "Merge (skeleton)", {0x6B, 11, 0x68, 0x6F, 0x68, 0x68}, {8, 11, 8, 8, 0, 8}},
            {SCOPE_FUSION, "Merge", {0x6B, 0x6B, 0x6B, 0x6F, 0x6B, 0x68}, {11, 11, 8, 9, 1, 11}},
            {SCOPE_FUSION_MINIMALE, "Merge (minimal)", {0x6B, 11, 11, 0x6F, 0x68, 0x68}, {8, 8, 8, 9, 1, 8}},
        };
        for (const cas& c : table_cas) {
            SCOPED_TRACE(c.nom);
            scope_ptr s = predefini(c.id);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->nom, c.nom);
            EXPECT_EQ(s->flags, SCOPE_PREDEFINI);
            ASSERT_EQ(s->concepts.size(), 35u);
            for (size_t i = 0; i < 35; ++i) EXPECT_EQ(s->concepts[i].numero, comp(ordre[i])->numero) << ordre[i];
            const char* concepts[] = {"user", "table", "colonne", "comb_coln", "sgbd", "database"};
            for (int i = 0; i < 6; ++i) EXPECT_EQ(ligne(s.get(), concepts[i])->flags, c.concepts[i]) << concepts[i];
            const std::pair<const char*, const char*> d[] = {{"table", "alias"},      {"colonne", "alias"},
                                                             {"table", "est_maitresse"}, {"colonne", "sequence"},
                                                             {"comb_coln", "sequence"}, {"file", "le_stogroup"}};
            for (int i = 0; i < 6; ++i) EXPECT_EQ(descr(s.get(), d[i].first, d[i].second), c.descripteurs[i]);
            /* Each row lists the compared descriptors, then the user-fields entry, whose
            ** rights are copied into the concept row. */
            for (const scope_concept_ligne& l : s->concepts) {
                // Counted rather than merely found, so that a second user-fields entry in a row
                // fails as surely as a missing one.
                int entrees = 0;
                for (const scope_descr_ligne& x : l.descripteurs)
                    if ((x.flags & SCOPE_D_NOMME) && (x.flags & SCOPE_D_CHAMPS)) {
                        ++entrees;
                        EXPECT_EQ(x.nom, "User Fields to be defined");
                        // 59 is 56 plus A and M. Concepts at exactly 11 have an entry without
                        // rights, 56, and no copies; the others have 59 and both copies, 0x60. The
                        // entry is independent of the concept's own rights: a row at 0x68 has
                        // neither A nor M but still grants them to user fields.
                        EXPECT_EQ(x.flags, l.flags == 11 ? 56u : 59u);
                        EXPECT_EQ(l.flags & 0x60, l.flags == 11 ? 0u : 0x60u);
                    }
                EXPECT_EQ(entrees, 1);
            }
        }
        /* "Replace" keeps the row of file's le_stogroup after the user-fields entry. */
        scope_ptr remplacer = predefini(SCOPE_REMPLACER);
        const scope_concept_ligne* f = ligne(remplacer.get(), "file");
        EXPECT_EQ(f->descripteurs.back().numero, attr("file", "le_stogroup")->numero);
        EXPECT_TRUE(f->descripteurs[f->descripteurs.size() - 2].flags & SCOPE_D_CHAMPS);
    });
    EXPECT_EQ(r.statut, 0);
}

// First the four stored texts go through the reader and the writer, then two scopes bring in what
// those texts may not contain: a user's named row, the extra integer and the full set of concept
// flags.
TEST(ScopeStream, AScopeWrittenThenReadIsTheSameBytes)
{
    qor_run r = qor_lancer({}, [] {
        for (uint32_t id : {SCOPE_REMPLACER, SCOPE_FUSION_SQUELETTE, SCOPE_FUSION, SCOPE_FUSION_MINIMALE}) {
            hmem t = scope_texte_charger(id);
            std::string avant = octets(t);
            scope_ptr s(scope_texte_lire(nullptr, t));
            ASSERT_TRUE(s);
            hmem ecrit = scope_texte_ecrire(s.get());
            std::string apres = octets(ecrit);
            /* A written stored scope is a text value: its block ends with a zero. */
            ASSERT_FALSE(apres.empty());
            // The final zero is added by the writer and is absent from the loaded text, so it is
            // checked and removed before the two are compared.
            EXPECT_EQ(apres.back(), '\0');
            apres.pop_back();
            EXPECT_EQ(apres, avant) << id;
            mm_decr_refc(ctx(), t);
            mm_decr_refc(ctx(), ecrit);
        }
        /* Named rows, the extra integer and a name with blanks survive too. */
        scope_rec s;
        s.nom = "My scope";
        scope_concept_ligne c;
        // 0x10 says that an extra integer follows, and the remaining 0x0B is the usual 8 with A
        // and M. Without 0x10 in the flags, the 77 set below would not be announced to the reader.
        c.flags = 0x1B;
        c.numero = comp("table")->numero;
        c.extra = 77;
        // A named row is identified by its text and has number 0; an ordinary one has the
        // attribute's number and an empty text. The SCOPE_D_NOMME bit tells the reader which of
        // the two to expect.
        c.descripteurs.push_back({SCOPE_D_NOMME | 3, 0, "Owner", nullptr, {}});
        c.descripteurs.push_back({11, attr("table", "nom")->numero, "", nullptr, {}});
        s.concepts.push_back(c);
        hmem ecrit = scope_texte_ecrire(&s);
        scope_ptr lu(scope_texte_lire(nullptr, ecrit));
        ASSERT_TRUE(lu);
        EXPECT_EQ(lu->nom, "My scope");
        ASSERT_EQ(lu->concepts.size(), 1u);
        EXPECT_EQ(lu->concepts[0].extra, 77u);
        EXPECT_EQ(nomme(lu.get(), "table", "Owner"), int(SCOPE_D_NOMME | 3));
        EXPECT_EQ(descr(lu.get(), "table", "nom"), 11);
        mm_decr_refc(ctx(), ecrit);
        /* A row with the extra integer and every right gets both user-field copies from
        ** its entry: all seven bits, which must read back. */
        scope_ptr plein(lire(corps({"0", "S", "1", "31", num_comp("table"), "5", "1", "59"})));
        ASSERT_TRUE(plein);
        EXPECT_EQ(plein->concepts[0].flags, 127u);
        ecrit = scope_texte_ecrire(plein.get());
        // The block is released before the record is examined, as the record does not depend on it
        // once read.
        scope_ptr relu(scope_texte_lire(nullptr, ecrit));
        mm_decr_refc(ctx(), ecrit);
        ASSERT_TRUE(relu);
        EXPECT_EQ(relu->concepts[0].flags, 127u);
    });
    EXPECT_EQ(r.statut, 0);
}

// Separates two kinds of trouble: text whose structure or flags are wrong makes the whole read
// fail, whereas sound text naming unknown things is read without them.
TEST(ScopeStream, TheReaderRefusesDamageAndDropsWhatItDoesNotKnow)
{
    qor_run r = qor_lancer({}, [] {
        const std::string T = num_comp("table"), NOM = num_attr("table", "nom");
        const std::string ALIAS = num_attr("table", "alias");
        // A case is the text given to the reader and whether a scope should come out. Some texts
        // are built by hand because corps writes correct lengths: "5123" promises five characters
        // and has three, and "10#" holds the item "0" followed by a character that is no length.
        struct cas {
            const char* quoi;
            std::string octets;
            bool lu;
        } const table_cas[] = {
            {"a good scope", corps({"0", "S", "1", "11", T, "2", "11", NOM, "59"}), true},
            {"scope flags 2", corps({"2", "S", "1", "11", T, "1", "11", NOM}), false},
            {"concept flags 128", corps({"0", "S", "1", "128", T, "1", "11", NOM}), false},
            /* Extra integer, every right, both user-field copies: the program writes it. */
            {"concept flags 127", corps({"0", "S", "1", "127", T, "5", "0"}), true},
            {"descriptor flags 63", corps({"0", "S", "1", "11", T, "1", "63"}), false},
            {"more concepts counted than present", corps({"0", "S", "2", "11", T, "1", "11", NOM}), false},
            {"more descriptors counted than present", corps({"0", "S", "1", "11", T, "3", "11", NOM, "59"}), false},
            {"a count that is no number", corps({"0", "S", "x", "11", T, "1", "11", NOM}), false},
            {"a length past the end", corps({"0", "S", "1", "11", T, "1", "11"}) + "5123", false},
            {"a length character outside the alphabet", "1" + std::string("0") + "#", false},
            {"nothing at all", "", false},
            {"a named row without its name", corps({"0", "S", "1", "11", T, "1", "16"}), false},
        };
        for (const cas& c : table_cas) {
            SCOPED_TRACE(c.quoi);
            scope_ptr s(lire(c.octets));
            EXPECT_EQ(bool(s), c.lu);
        }
        /* A concept outside the scope concepts and a descriptor the row does
        ** not compare are dropped; the counts still include them. */
        const std::string INCONNU = "999999", PROJET = num_comp("projet");
        // A real attribute of table, so its number is known to the meta-model, but not one that
        // the scope compares. It tests a different reason for dropping a row than the unknown
        // number does.
        const std::string NON_COMPARE = num_attr("table", "cle");
        // Three concepts are counted: an unknown one with one descriptor, projet with none, and
        // table with four. The items of a dropped concept must still be consumed, or its
        // descriptor would be taken for the next concept. Of table's four rows, the one for "cle"
        // goes and three remain.
        scope_ptr s(lire(corps({"1", "S", "3", "11", INCONNU, "1", "11", "5", "11", PROJET, "0", "107", T, "4", "11",
                                NOM, "11", NON_COMPARE, "3", ALIAS, "59"})));
        ASSERT_TRUE(s);
        ASSERT_EQ(s->concepts.size(), 1u);
        EXPECT_EQ(s->concepts[0].descripteurs.size(), 3u);
        EXPECT_EQ(descr(s.get(), "table", "cle"), -1);
        EXPECT_EQ(descr(s.get(), "table", "alias"), 3);
        /* The user-fields entry sets the concept row's copies of its bits. */
        EXPECT_EQ(s->concepts[0].flags, 0x6Bu);
        // The reverse of the previous check: the concept comes with both copies set, 107 or 0x6B,
        // but its entry is 56, without rights. The entry wins, the copies are cleared and 0x0B is
        // left.
        scope_ptr sans(lire(corps({"0", "S", "1", "107", T, "1", "56"})));
        ASSERT_TRUE(sans);
        EXPECT_EQ(sans->concepts[0].flags, 0x0Bu);
        /* A stored scope whose first byte is below 32 is read with one length byte. */
        std::string binaire;
        // The same items as in the printable form, with the length as a raw byte instead of a
        // character. The first item is "0", so the text begins with byte 1, and that low value is
        // what selects this form.
        for (const std::string& i : {std::string("0"), std::string("Bin"), std::string("1"), std::string("11"), T,
                                     std::string("1"), std::string("11"), NOM})
            binaire += char(i.size()) + i;
        scope_ptr b(lire(binaire));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->nom, "Bin");
        EXPECT_EQ(descr(b.get(), "table", "nom"), 11);
        /* A null stored scope is no scope. */
        EXPECT_EQ(scope_texte_lire(nullptr, 0), nullptr);
    });
    EXPECT_EQ(r.statut, 0);
}

// The input is deliberately out of order: table before user, and within table the rows zeta, nom,
// Alpha, alias. The expected result puts concepts by ascending number, then numbered descriptors
// by number, then named ones by name.
TEST(ScopeStream, SortingOrdersConceptsThenNumberedThenNamedRows)
{
    qor_run r = qor_lancer({}, [] {
        const std::string T = num_comp("table"), U = num_comp("user");
        std::string o = corps({"0", "S", "2", "11", T, "4", "19", "zeta", "11", num_attr("table", "nom"), "19", "Alpha",
                               "11", num_attr("table", "alias"), "11", U, "0"});
        hmem h = bloc(o);
        es_flux f{};
        // The stream reads directly from the bytes of o, so that string has to stay alive and
        // unchanged until the stream is given up.
        ASSERT_EQ(es_ouvrir_memoire(ctx(), &f, o.data(), o.size()), 0);
        scope_ptr s(scope_lire(nullptr, &f, 1));
        es_abandonner(ctx(), &f);
        mm_decr_refc(ctx(), h);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->concepts.size(), 2u);
        EXPECT_LT(s->concepts[0].numero, s->concepts[1].numero);
        const auto& d = ligne(s.get(), "table")->descripteurs;
        ASSERT_EQ(d.size(), 4u);
        // Only the relative order of alias and nom is checked, as their numbers belong to the
        // meta-model.
        EXPECT_LT(d[0].numero, d[1].numero);
        EXPECT_EQ(d[2].nom, "Alpha");
        EXPECT_EQ(d[3].nom, "zeta");
    });
    EXPECT_EQ(r.statut, 0);
}

// Both the scope's name and the name of a field row contain a byte to convert. The numbers around
// them must come through unchanged, or the concept and its flags would not be found again.
TEST(ScopeStream, TranslationConvertsOnlyTheNamesOfAScopeFromAnotherPlatform)
{
    qor_run r = qor_lancer({}, [] {
        const std::string T = num_comp("table");
        /* A table where byte 0xE9 of the other platform is "é". */
        uint8_t table[128];
        // The table covers only bytes 128 to 255, entry i standing for byte 128 + i. Byte 0xE9
        // therefore uses entry 105, which holds 0xE9.
        for (int i = 0; i < 128; ++i) table[i] = uint8_t(128 + i);
        str_cvt_set_table(ctx(), table);
        hmem h = bloc(corps({"0", "Caf\xE9", "1", "11", T, "1", "19", "Prix\xE9"}));
        scope_texte_traduire(h);
        // The table is set on the shared context and lives in this lambda's frame, so it is taken
        // off again as soon as the translation is done.
        str_cvt_set_table(ctx(), nullptr);
        scope_ptr s(scope_texte_lire(nullptr, h));
        mm_decr_refc(ctx(), h);
        ASSERT_TRUE(s);
        // The single byte 0xE9 has become two, so "Caf\xE9" grows from 4 bytes to 5 and its length
        // in the stream has to follow. An old length would cut the name and shift the items after
        // it.
        EXPECT_EQ(s->nom, "Caf\xC3\xA9");
        EXPECT_EQ(nomme(s.get(), "table", "Prix\xC3\xA9"), 19);
    });
    EXPECT_EQ(r.statut, 0);
}

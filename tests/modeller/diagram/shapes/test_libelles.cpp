/*
** Labels of directions, connectors and choices inside a real run of qor: the
** text as style runs (prefixes in their slots' fonts, a space, the name),
** which always add up to the text, also with two prefixes and a name of 240
** bytes; measuring a label unwrapped and wrapped; the handler's answers;
** creating a label.  The objects are made in a transaction that is never
** committed, so that no validation of a half-built connector gets in the way.
*/
#include "../diagramme_test.h"

#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <cstring>
#include <algorithm>
#include <numeric>

using namespace essai;

namespace {

// Gives a style slot its prefix text, its shown flag and the style it adds. The slot owns a
// counted handle on a private copy of the text, so it can be refilled from case to case without
// keeping the earlier copies. A null text leaves the slot without a prefix, but the flag and the
// style are still written: that is how a case sets up a style with nothing to show.
void prefixe_poser(fen_repres* f, uint32_t slot, const char* texte, uint32_t montre, uint32_t style = 0)
{
    fen_slot& s = f->fontes[slot];
    contexte_module* ctx = f->base->ctx;
    if (s.prefix) mm_decr_refc(ctx, s.prefix);
    // Cleared at once, because with a null text nothing below writes the field again and the slot
    // would keep the handle just given up.
    s.prefix = 0;
    if (texte) {
        // The terminating zero is part of the block, so "(P)" takes 4 bytes; the copy below relies
        // on the same count.
        s.prefix = mm_alloc(ctx, tag4("TEST"), std::strlen(texte) + 1, 1);
        std::memcpy(mm_ptr(ctx, s.prefix), texte, std::strlen(texte) + 1);
    }
    s.prefix_disp = montre;
    s.style_add = style;
}

// Fixes the size at 10 and varies only face and style, so that a run's font tells which slot it
// was taken from.
void police_poser(fen_repres* f, uint32_t slot, const char* nom, uint32_t style = 0)
{
    fonte_set(&f->fontes[slot].police, nom, 10, style);
}

/* Ends the transaction; when validation refuses, says what it found. */
void finir(bd_base* b, bd_log_garde& t)
{
    // A refused commit arrives here as an exception. The errors are turned into test failures
    // first, then the exception goes on, so that no caller continues with a model that was not
    // stored. An error may lack its leaf or its attribute, hence the "?" in their place.
    try {
        t.fin();
    } catch (...) {
        hmem h = bd_log_erreurs(b, 0);
        uint32_t n = h ? vec_get_nb(b->ctx, h) : 0;
        for (uint32_t i = 0; i < n; ++i) {
            auto* e = static_cast<bd_erreur*>(vec_get_ptr(b->ctx, h, i));
            ADD_FAILURE() << "validation: " << e->code << " on " << (e->feuille ? e->feuille->nom : "?") << "."
                          << (e->attribut ? e->attribut->nom : "?");
        }
        throw;
    }
}

// Sums the run lengths, to be held against the size of the text in bytes: "t<s> is owned by" gives
// 1 + 3 + 1 + 11 = 16.
int32_t somme(const libelle_runs& r) { return std::accumulate(r.longueurs.begin(), r.longueurs.end(), 0); }

// The two "super" objects are there to be pointed at: linking a direction or a choice to its super
// is what brings in prefix 49. They are given no name, since no test shows them.
struct objets {
    ii connecteur, direction, super, choix, super_choix;
};

// Makes the bare objects a label can name. The caller must already hold an open transaction and
// leave it uncommitted: the directions have no tables, so the connector is not whole. A test that
// needs a committed connector uses connecteur_dessiner instead.
objets creer(bd_base* b, const modele& m)
{
    objets o{};
    bdut_add(b, &o.connecteur, mf::comp("connecteur"));
    lier(b, o.connecteur, "connecteur", "le_repres_velq", m.schema);
    texte_poser(b, o.connecteur, "connecteur", "nom", "owns");
    // Both directions hang on the one connector, but only the first is named below.
    for (ii* d : {&o.direction, &o.super}) {
        bdut_add(b, d, mf::comp("direction"));
        lier(b, *d, "direction", "le_connecteur", o.connecteur);
    }
    texte_poser(b, o.direction, "direction", "nom", "is owned by");
    for (ii* c : {&o.choix, &o.super_choix}) {
        bdut_add(b, c, mf::comp("choix"));
        lier(b, *c, "choix", "le_repres_velq", m.schema);
    }
    texte_poser(b, o.choix, "choix", "nom", "either");
    return o;
}

/* A connector between two tables, with its two directions, drawn as one
** line between their boxes in the diagram: committed, as a user's would be. */
struct ligne_connecteur {
    ii connecteur, fille, mere, ligne;
};

// Opens and commits its own transaction, so its callers open theirs only after it returns. What it
// hands back is stored data, which later transactions can rename or move and still pass
// validation.
ligne_connecteur connecteur_dessiner(bd_base* b, const modele& m, const ii& d)
{
    ligne_connecteur c{};
    bd_log_garde t(b, "connector");
    ii user{}, tables[2];
    bdut_add(b, &user, mf::comp("user"));
    lier(b, user, "user", "le_projet", m.projet);
    texte_poser(b, user, "user", "nom", "SALES");
    ii boites[2];
    // Index 0 is CUSTOMER and index 1 is ORDERS, for the tables as for their boxes. The boxes are
    // numbered 1 and 2 in the diagram and the line takes 3, so no two numbers coincide.
    for (int i = 0; i < 2; ++i) {
        bdut_add(b, &tables[i], mf::comp("table"));
        lier(b, tables[i], "table", "le_repres_velq", m.schema);
        lier(b, tables[i], "table", "le_user", user);
        texte_poser(b, tables[i], "table", "nom", i ? "ORDERS" : "CUSTOMER");
        // The object made here is addressed both as rep_graphique and as rg_table, so one
        // identifier serves the fields of both levels. The tests that build a line by hand make
        // the two records apart and join them through le_rep_graphique.
        bdut_add_hier(b, &boites[i], mf::comp("rg_table"), &m.schema);
        lier(b, boites[i], "rep_graphique", "le_diagramme", d);
        entier_poser(b, boites[i], "rep_graphique", "numero", uint32_t(i + 1));
        lier(b, boites[i], "rg_table", "le_table", tables[i]);
    }
    bdut_add_hier(b, &c.connecteur, mf::comp("connecteur"), &m.schema);
    lier(b, c.connecteur, "connecteur", "le_repres_velq", m.schema);
    texte_poser(b, c.connecteur, "connecteur", "nom", "places");
    bdut_add_hier(b, &c.fille, mf::comp("direction"), &m.schema);
    bdut_add_hier(b, &c.mere, mf::comp("direction"), &m.schema);
    // The two directions mirror each other. For i = 0 the child direction has ORDERS as its table,
    // CUSTOMER as the foreign one and the name "is placed by"; for i = 1 the tables change places,
    // est_enfant is 0 and the name is "places".
    for (int i = 0; i < 2; ++i) {
        const ii& x = i ? c.mere : c.fille;
        lier(b, x, "direction", "le_repres_velq", m.schema);
        lier(b, x, "direction", "le_connecteur", c.connecteur);
        lier(b, x, "direction", "le_table", tables[i ? 0 : 1]);
        lier(b, x, "direction", "le_table_etran", tables[i ? 1 : 0]);
        entier_poser(b, x, "direction", "est_enfant", i ? 0 : 1);
        texte_poser(b, x, "direction", "nom", i ? "places" : "is placed by");
    }
    // Each direction names the other, so the pair can be walked from either side.
    lier(b, c.fille, "direction", "le_direction_src", c.mere);
    lier(b, c.mere, "direction", "le_direction_src", c.fille);
    bdut_add_hier(b, &c.ligne, mf::comp("rg_connecteur"), &m.schema);
    lier(b, c.ligne, "rep_graphique", "le_diagramme", d);
    entier_poser(b, c.ligne, "rep_graphique", "numero", 3);
    lier(b, c.ligne, "rg_connecteur", "le_connecteur", c.connecteur);
    // End 1 is the CUSTOMER box and end 2 the ORDERS box, in the order of the array.
    lier(b, c.ligne, "rg_connecteur", "le_choix_b1", boites[0]);
    lier(b, c.ligne, "rg_connecteur", "le_choix_b2", boites[1]);
    finir(b, t);
    return c;
}

}  // namespace

// Builds the runs of one direction, one connector and one choice under changing slots and links,
// and compares text, lengths and fonts. The objects and the slots are shared by all the cases, so
// each case starts from what the ones before it left.
TEST(Libelles, TextRunsAddUpToTheText)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        ASSERT_NE(f, nullptr);
        bd_log_garde t(b, "labels");
        objets o = creer(b, m);
        // Names are in Sans and prefixes in Serif or Mono. Slots 47 and 49 share Serif, so the
        // italic of 49 is what tells them apart in the font checks at the end.
        police_poser(f, 3, "Sans");
        police_poser(f, 5, "Sans");
        police_poser(f, 47, "Serif");
        police_poser(f, 48, "Mono");
        police_poser(f, 49, "Serif", FONTE_ITALIQUE);
        const std::string long_nom(240, 'n');
        // One step of the test: poser changes the model or the slots, the other fields say what to
        // build and what must come out. style is a mask of bits the last run must carry; further
        // bits are allowed, and 0 demands nothing.
        struct cas {
            const char* titre;
            std::function<void()> poser;
            int categorie;
            const ii* objet;
            std::string texte;
            std::vector<int32_t> longueurs;
            uint32_t style;
        };
        // The order matters. The second case makes the direction temporary and gives it a super,
        // which the third and fourth still depend on; the choice at the end shows the "<s>" that
        // the fourth case put back in slot 49. Moving or removing a case changes what the later
        // ones see.
        const cas table[] = {
            {"a permanent direction shows prefix 47",
             [&] { prefixe_poser(f, 47, "(P)", 1); },
             LIBELLE_DIRECTION, &o.direction, "(P) is owned by", {3, 1, 11}, 0},
            {"prefix 48, prefix 49, a space, the name",
             [&] {
                 // Slot 47 is filled and shown on purpose: once est_temporaire is set, "(P)" must
                 // give way to the prefix of slot 48. The super adds slot 49, and one space of its
                 // own run separates the prefixes from the name.
                 prefixe_poser(f, 47, "(P)", 1);
                 prefixe_poser(f, 48, "t", 1, FONTE_GRAS);
                 prefixe_poser(f, 49, "<s>", 1);
                 entier_poser(b, o.direction, "direction", "est_temporaire", 1);
                 lier(b, o.direction, "direction", "le_direction_su", o.super);
             },
             LIBELLE_DIRECTION_EXTREMITE, &o.direction, "t<s> is owned by", {1, 3, 1, 11}, FONTE_GRAS},
            {"no prefix shown: the name alone, bold from a hidden prefix's style",
             [&] {
                 // Two ways of showing nothing: slot 48 has no text although its flag is on, and
                 // slot 49 has a text whose flag is off. With no prefix there is no separating
                 // space either, so one run of 11 bytes remains. The mask asks for the bold of
                 // slot 48 alone.
                 prefixe_poser(f, 48, nullptr, 1, FONTE_GRAS);
                 prefixe_poser(f, 49, "<s>", 0, FONTE_SOULIGNE);
             },
             LIBELLE_DIRECTION, &o.direction, "is owned by", {11}, FONTE_GRAS},
            {"two prefixes and a name of 240 bytes overflow no buffer",
             [&] {
                 // The direction is still temporary with a super, so the text comes to 1 + 3 + 1 +
                 // 240 = 245 bytes. Slot 48 is refilled with the default style, which takes away
                 // the bold of the case before.
                 prefixe_poser(f, 48, "t", 1);
                 prefixe_poser(f, 49, "<s>", 1);
                 texte_poser(b, o.direction, "direction", "nom", long_nom);
             },
             LIBELLE_DIRECTION, &o.direction, "t<s> " + long_nom, {1, 3, 1, 240}, 0},
            {"a connector has no prefixes", [] {}, LIBELLE_CONNECTEUR, &o.connecteur, "owns", {4}, 0},
            {"a choice with a super choice shows prefix 49",
             [&] { lier(b, o.choix, "choix", "le_choix_su", o.super_choix); },
             LIBELLE_CHOIX, &o.choix, "<s> either", {3, 1, 6}, 0},
        };
        for (const cas& c : table) {
            SCOPED_TRACE(c.titre);
            c.poser();
            libelle_runs runs;
            libelle_runs_construire(&runs, f, c.categorie, c.objet);
            EXPECT_EQ(runs.texte, c.texte);
            EXPECT_EQ(runs.longueurs, c.longueurs);
            EXPECT_EQ(somme(runs), int32_t(runs.texte.size()));
            ASSERT_EQ(runs.fontes.size(), runs.longueurs.size());
            // The name is the last run, whatever precedes it, so back() is its font.
            EXPECT_EQ(runs.fontes.back().style & c.style, c.style) << "the name carries the prefixes' style";
        }
        /* In the run of prefix 48, 49, space, name: each prefix in its slot's font, the space in the last one's. */
        libelle_runs runs;
        // The direction keeps its flag, its super and the long name from the table, and slot 49
        // still shows "<s>", which is why four runs are expected again.
        prefixe_poser(f, 48, "t", 1);
        libelle_runs_construire(&runs, f, LIBELLE_DIRECTION, &o.direction);
        ASSERT_EQ(runs.fontes.size(), 4u);
        EXPECT_STREQ(runs.fontes[0].nom, "Mono");
        EXPECT_EQ(runs.fontes[1].style & FONTE_ITALIQUE, uint32_t(FONTE_ITALIQUE));
        EXPECT_EQ(runs.fontes[2].style & FONTE_ITALIQUE, uint32_t(FONTE_ITALIQUE));
        EXPECT_STREQ(runs.fontes[3].nom, "Sans");
    });
    EXPECT_TRUE(r.corps_execute);
}

// Measures with the same call that draws, in LIBELLE_MESURER mode, where the rectangle passed in
// receives the result. Its width on entry chooses the behaviour: 0 gives the natural size, a
// narrower width than the text gives wrapping.
TEST(Libelles, MeasuredUnwrappedOrWrapped)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        bd_log_garde t(b, "labels");
        objets o = creer(b, m);
        texte_poser(b, o.connecteur, "connecteur", "nom", "aa bbbb cc dddddd ee");
        port_h port = fen_port_reference_get(f);
        // The rectangle is taken by value and x.r points at that copy, so the caller's rectangle
        // is untouched and the measured one is returned. The object and its category are given
        // directly, without a label record.
        auto mesurer = [&](int categorie, const ii* objet, rect r) {
            libelle_dessin x;
            x.f = f;
            x.port = port;
            x.categorie = categorie;
            x.objet = objet;
            x.r = &r;
            x.mode = LIBELLE_MESURER;
            libelle_texte_dessiner(&x);
            return r;
        };
        /* Width 0: the unwrapped text. */
        rect seul = mesurer(LIBELLE_CONNECTEUR, &o.connecteur, rect{0, 0, 0, 0});
        EXPECT_EQ(seul.x1, 0);
        EXPECT_GT(seul.x2, 0);
        EXPECT_GT(seul.y2, 0);
        // The natural width and the height of one line are the yardstick for the wrapped cases:
        // half the width forces a break, and more than one line's height proves it happened.
        const int32_t largeur = seul.x2, ligne = seul.y2;
        /* Plain text wider than the rectangle, whose widest word fits in W - 27: wrapped at W. */
        const int32_t w = largeur / 2;
        // Half the natural width is enough for the longest word; the check on the widest word
        // further down confirms that it is narrower than this.
        rect plat = mesurer(LIBELLE_CONNECTEUR, &o.connecteur, rect{0, -10000, w, 0});
        EXPECT_EQ(plat.x2 - plat.x1, w);
        EXPECT_GT(plat.y2 - plat.y1, ligne) << "more than one line";
        /* Styled text in the same case: wrapped at W + 27. */
        prefixe_poser(f, 47, "(P)", 1);
        // The direction is not temporary here, so slot 47 applies and the text has several runs.
        // Its natural width is measured afresh because the prefix adds to it. If that width were
        // 4001, the rectangle would be 4001 / 2 = 2000 wide and the result 2027.
        texte_poser(b, o.direction, "direction", "nom", "aa bbbb cc dddddd ee");
        rect style_seul = mesurer(LIBELLE_DIRECTION, &o.direction, rect{0, 0, 0, 0});
        rect stylise = mesurer(LIBELLE_DIRECTION, &o.direction, rect{0, -10000, style_seul.x2 / 2, 0});
        EXPECT_EQ(stylise.x2 - stylise.x1, style_seul.x2 / 2 + 27);
        EXPECT_GT(stylise.y2 - stylise.y1, style_seul.y2);
        /* A label's rectangle read from a file may stand at the plane's bottom edge or span it:
        ** plain or styled, wrapped, it stays a rectangle cut at the edge. */
        const struct {
            int categorie;
            const ii* objet;
            rect r;
        } bords[] = {
            {LIBELLE_CONNECTEUR, &o.connecteur, {0, INT32_MIN, w, INT32_MIN + 10}},
            {LIBELLE_DIRECTION, &o.direction, {0, INT32_MIN, style_seul.x2 / 2, INT32_MIN + 10}},
            {LIBELLE_CONNECTEUR, &o.connecteur, {INT32_MAX - w, INT32_MIN, INT32_MAX, INT32_MIN + 10}},
        };
        // The rectangles are 10 units high and start at INT32_MIN, so text taller than that would
        // need a bottom edge below the smallest coordinate. The bottom must stay at INT32_MIN and
        // the top where it was. The third one also touches INT32_MAX on the right, where a sum
        // that wrapped round would put x2 left of x1.
        for (const auto& c : bords) {
            const rect x = mesurer(c.categorie, c.objet, c.r);
            EXPECT_EQ(x.y1, INT32_MIN) << c.categorie;
            EXPECT_EQ(x.y2, INT32_MIN + 10) << c.categorie;
            EXPECT_LE(x.x1, x.x2) << c.categorie;
        }
        /* The widest word: "dddddd" wider than each of the others. */
        int32_t mot = libelle_mot_max_largeur(port, "aa bbbb cc dddddd ee", nullptr);
        EXPECT_GT(mot, 0);
        EXPECT_LT(mot, largeur / 2);
        // No word means width 0, both for an empty text and for one made of spaces only.
        EXPECT_EQ(libelle_mot_max_largeur(port, "", nullptr), 0);
        EXPECT_EQ(libelle_mot_max_largeur(port, "   ", nullptr), 0);
    });
    EXPECT_TRUE(r.corps_execute);
}

// Follows one label from the refused creations to the stored record, then through categories that
// contradict its object, and last through the handler's messages. The same label is used all
// along, so a change made for one part is undone before the next.
TEST(Libelles, HandlerAnswersAndCreation)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        bd_log_garde t(b, "labels");
        objets o = creer(b, m);
        /* The connector's graphic line, which the label belongs to. */
        ii graphique{}, ligne{};
        // The line is two records: the general graphic, which knows the diagram, and the connector
        // line that refers to it. Creating a label goes through that link to find the diagram.
        bdut_add(b, &graphique, mf::comp("rep_graphique"));
        lier(b, graphique, "rep_graphique", "le_diagramme", d);
        lier(b, graphique, "rep_graphique", "le_repres_velq", m.schema);
        bdut_add(b, &ligne, mf::comp("rg_connecteur"));
        lier(b, ligne, "rg_connecteur", "le_repres_velq", m.schema);
        lier(b, ligne, "rg_connecteur", "le_rep_graphique", graphique);
        ii libelle{}, sans_diagramme{};
        // Never linked to a graphic record, so no diagram can be reached from it and creation must
        // answer 0.
        bdut_add(b, &sans_diagramme, mf::comp("rg_connecteur"));
        EXPECT_EQ(libelle_creer(&libelle, LIBELLE_CONNECTEUR, &o.connecteur, nullptr), 0);
        EXPECT_EQ(libelle_creer(&libelle, LIBELLE_CONNECTEUR, &o.connecteur, &sans_diagramme), 0);
        EXPECT_EQ(libelle_creer(&libelle, LIBELLE_CONNECTEUR, &o.connecteur, &o.direction), 0) << "not a line";
        ASSERT_EQ(libelle_creer(&libelle, LIBELLE_CONNECTEUR, &o.connecteur, &ligne), 1);
        ASSERT_FALSE(ii_est_nul(&libelle));
        ii objet{}, vers_ligne{};
        // The return value is the category; the object and the line come back through the two
        // pointers. The line's pointer may be null, as in the loop below.
        EXPECT_EQ(libelle_cible_lire(b, &libelle, &objet, &vers_ligne), LIBELLE_CONNECTEUR);
        EXPECT_TRUE(dg::meme(objet, o.connecteur));
        EXPECT_TRUE(dg::meme(vers_ligne, ligne));
        /* A model file may hold a category that does not fit the object named:
        ** the object decides, and one that none of the three is shows nothing,
        ** instead of every paint raising on a level the object does not have. */
        {
            ii table{};
            bdut_add(b, &table, mf::comp("table"));
            struct cas {
                int stockee;
                const ii* objet;
                int lue;
                bool objet_garde;
            };
            // Stored category, object, category read back, and whether the object is returned. A
            // direction stored as LIBELLE_DIRECTION_EXTREMITE keeps that category, but one stored
            // as a connector becomes a plain LIBELLE_DIRECTION. The table fits none of the kinds:
            // the category stays as stored and the object is withheld.
            const cas table_cas[] = {
                {LIBELLE_DIRECTION, &o.connecteur, LIBELLE_CONNECTEUR, true},
                {LIBELLE_DIRECTION_EXTREMITE, &o.choix, LIBELLE_CHOIX, true},
                {LIBELLE_CONNECTEUR, &o.direction, LIBELLE_DIRECTION, true},
                {LIBELLE_CHOIX, &o.connecteur, LIBELLE_CONNECTEUR, true},
                {LIBELLE_DIRECTION_EXTREMITE, &o.direction, LIBELLE_DIRECTION_EXTREMITE, true},
                {LIBELLE_CONNECTEUR, &table, LIBELLE_CONNECTEUR, false},
            };
            for (const cas& c : table_cas) {
                SCOPED_TRACE(c.stockee);
                entier_poser(b, libelle, "rg_libelle", "categorie", uint32_t(c.stockee));
                lier(b, libelle, "rg_libelle", "le_choix", *c.objet);
                EXPECT_EQ(libelle_cible_lire(b, &libelle, &objet, nullptr), c.lue);
                EXPECT_EQ(dg::meme(objet, *c.objet), c.objet_garde);
                // Starts with width 0, so x2 stays 0 unless some text is measured. The connector,
                // the direction and the choice all have names, which makes x2 > 0 equivalent to
                // the object having been accepted.
                rect r{0, 0, 0, 0};
                libelle_dessin x;
                x.f = f;
                x.libelle = &libelle;
                x.r = &r;
                x.mode = LIBELLE_MESURER;
                EXPECT_NO_THROW(libelle_texte_dessiner(&x));
                EXPECT_EQ(r.x2 > 0, c.objet_garde) << "the object's name is measured";
                intptr_t montrer[3] = {30, 0, reinterpret_cast<intptr_t>(f)};
                EXPECT_NO_THROW(zoq_obj_rg_libelle(&libelle, montrer));
            }
            // Puts the label back on its connector, since the last case left it naming a table and
            // the checks below need a consistent label.
            entier_poser(b, libelle, "rg_libelle", "categorie", uint32_t(LIBELLE_CONNECTEUR));
            lier(b, libelle, "rg_libelle", "le_choix", o.connecteur);
        }
        // The label has a graphic record of its own, apart from the line's, and it must stand in
        // the line's diagram.
        ii sa_rg = suivre(b, libelle, "rg_libelle", "le_rep_graphique");
        EXPECT_TRUE(dg::meme(suivre(b, sa_rg, "rep_graphique", "le_diagramme"), d));
        /* Message 30: hidden when the window's setting for connector labels is off. */
        const vue_ligne* l = vue_ligne_de(attr("diagramme", "s_lconn_montre"));
        ASSERT_NE(l, nullptr);
        intptr_t m30[3] = {30, 0, reinterpret_cast<intptr_t>(f)};
        // The answer is the reverse of the setting: 1 in the window's values gives 0, and 0 gives
        // 1, which means hidden.
        f->vue.valeurs[l->indice] = 1;
        EXPECT_EQ(zoq_obj_rg_libelle(&libelle, m30), 0);
        f->vue.valeurs[l->indice] = 0;
        EXPECT_EQ(zoq_obj_rg_libelle(&libelle, m30), 1);
        /* The rectangle messages it shares with every shape, and the rest. */
        for (intptr_t n : {5, 12, 23, 34}) {
            // Sixteen words, zero after the first, so a handler that reads further arguments finds
            // zeros and not whatever follows on the stack.
            intptr_t msg[16] = {n};
            EXPECT_EQ(zoq_obj_rg_libelle(&libelle, msg), 1) << n;
        }
        // Message 2 is answered even without a label, while an unhandled number and a null message
        // both give 0.
        intptr_t m2[1] = {2}, m40[16] = {40};
        EXPECT_EQ(zoq_obj_rg_libelle(nullptr, m2), 1);
        EXPECT_EQ(zoq_obj_rg_libelle(&libelle, m40), 0);
        EXPECT_EQ(zoq_obj_rg_libelle(&libelle, nullptr), 0);
        /* Parts handed to the line's layout. */
        static std::vector<int> parties;
        // The callback is a plain function without captures, so the list it fills has to be
        // static. It is removed again right after the call, so that nothing later in the run
        // writes to the list.
        libelle_placement_installer([](fen_repres*, const ii*, int partie, int) { parties.push_back(partie); });
        libelle_partie_redessiner(&libelle, f);
        libelle_placement_installer(nullptr);
        // 0x44 is 0x40 | 4. The 4 is the connector's part, the same bit the renaming test expects
        // when a connector's name changes; there it comes with 0x20.
        EXPECT_EQ(parties, std::vector<int>{0x44});
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A label is a shape in a rectangle for what it does not handle itself:
** selected, it shows the eight handles and is resized by them. */
TEST(Libelles, ASelectedLabelHasTheHandlesOfARectangle)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        ASSERT_NE(f->fenetre, 0u);
        ii libelle{}, sa_rg{};
        const rect depart{4000, -6000, 8000, -5000};
        /* Left open, as the handler's test does: the choices made here are not whole. */
        bd_log_garde t(b, "label");
        {
            // The objects are needed only to create the label; what the rest of the test uses is
            // kept in libelle and sa_rg outside this block.
            objets o = creer(b, m);
            ii graphique{}, ligne{};
            bdut_add(b, &graphique, mf::comp("rep_graphique"));
            lier(b, graphique, "rep_graphique", "le_diagramme", d);
            lier(b, graphique, "rep_graphique", "le_repres_velq", m.schema);
            bdut_add(b, &ligne, mf::comp("rg_connecteur"));
            lier(b, ligne, "rg_connecteur", "le_repres_velq", m.schema);
            lier(b, ligne, "rg_connecteur", "le_rep_graphique", graphique);
            ASSERT_EQ(libelle_creer(&libelle, LIBELLE_CONNECTEUR, &o.connecteur, &ligne), 1);
            // The rectangle belongs to the label's graphic record, not to the label itself, so it
            // is written and read through sa_rg.
            sa_rg = suivre(b, libelle, "rg_libelle", "le_rep_graphique");
            dg::ecrire_rect(b, &sa_rg, attr("rep_graphique", "surf"), depart);
        }
        // Reads the stored rectangle afresh at each call, so the comparison after the drag sees
        // what the handler wrote.
        auto surf = [&] {
            rect x{};
            dg::lire_rect(b, &sa_rg, attr("rep_graphique", "surf"), &x);
            return x;
        };
        ASSERT_EQ(surf(), depart);
        // The handler takes a row of words; this structure is the same row with named fields,
        // hence the casts below. One instance serves the hit test and the drag, because the handle
        // found by the first is input to the second.
        msg_test_poignee m7{};
        m7.message = MSG_TEST_POIGNEE;
        m7.r = &depart;
        m7.fenetre = f->fenetre;
        m7.port = fen_get_port(f->fenetre);
        m7.dessin = f->dessin;
        // The half-size of a handle is 80 units each way. The point tried is (7973, -5027), 27
        // units inside the corner on both axes, so it falls within the handle there.
        m7.demi_l = m7.demi_h = 80;
        m7.x = depart.x2 - 27, m7.y = depart.y2 - 27;
        m7.fen = f;
        ASSERT_EQ(zoq_obj_rg_libelle(&libelle, reinterpret_cast<intptr_t*>(&m7)), 1) << "the top-right handle";
        EXPECT_EQ(m7.poignee, 12);
        // The mouse positions are queued before the message is sent, because the handler follows
        // the drag inside the call. Only the last one counts, measured from the point pressed:
        // +2000 and +500 turn the corner (8000, -5000) into (10000, -4500), while the opposite
        // corner stays.
        gui_repondre_souris({point{m7.x + 10, m7.y}, point{m7.x + 2000, m7.y + 500}});
        m7.message = MSG_POIGNEE;
        zoq_obj_rg_libelle(&libelle, reinterpret_cast<intptr_t*>(&m7));
        EXPECT_EQ(surf(), (rect{depart.x1, depart.y1, depart.x2 + 2000, depart.y2 + 500}));
        m7.message = MSG_TEST_POIGNEE;
        // m7.r still points at the starting rectangle, so the middle is taken from it and not from
        // the resized one: (6000, -5500), far from any edge.
        m7.x = (depart.x1 + depart.x2) / 2, m7.y = (depart.y1 + depart.y2) / 2;
        EXPECT_EQ(zoq_obj_rg_libelle(&libelle, reinterpret_cast<intptr_t*>(&m7)), 0) << "the middle is no handle";
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Libelles, RenamingADirectionLaysItsLabelsOutAgain)
{
    static std::vector<int> parties;
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        ligne_connecteur c = connecteur_dessiner(b, m, d);
        const ii &connecteur = c.connecteur, &fille = c.fille;
        // Installed after the connector has been drawn and committed, so the list holds only what
        // the renaming causes.
        libelle_placement_installer([](fen_repres*, const ii*, int partie, int) { parties.push_back(partie); });
        {
            bd_log_garde t(b, "rename");
            texte_poser(b, fille, "direction", "nom", "belongs to");
            t.fin();
        }
        /* The direction's defaults gave it an end: its part is that end's. */
        uint32_t extremite = 0;
        dg::lire_entier(b, &fille, attr("direction", "extremite"), &extremite);
        // End 1 gives 0x20 | 8 = 0x28, any other end 0x20 | 2 = 0x22. Comparing the whole list
        // also proves that one renaming asks for one layout.
        EXPECT_EQ(parties, std::vector<int>{0x20 | (extremite == 1 ? 8 : 2)}) << "the direction's part of each line of its connector";
        parties.clear();
        {
            bd_log_garde t(b, "far end");
            // Two fields of the direction and one of the connector change in a single transaction,
            // yet two parts are expected: 0x28 for the direction at its new end and 0x24 for the
            // connector. The two changes to the direction must not ask for its part twice.
            entier_poser(b, fille, "direction", "extremite", 1);
            texte_poser(b, fille, "direction", "nom", "is held by");
            texte_poser(b, connecteur, "connecteur", "nom", "holds");
            t.fin();
        }
        // Sorted because the order in which the two parts are reported is not what is tested.
        std::sort(parties.begin(), parties.end());
        EXPECT_EQ(parties, (std::vector<int>{0x20 | 4, 0x20 | 8}));
        libelle_placement_installer(nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Libelles, DrawnOnlyAtFullScale)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        bd_log_garde t(b, "labels");
        objets o = creer(b, m);
        ii graphique{}, ligne{}, libelle{};
        bdut_add(b, &graphique, mf::comp("rep_graphique"));
        lier(b, graphique, "rep_graphique", "le_diagramme", d);
        bdut_add(b, &ligne, mf::comp("rg_connecteur"));
        lier(b, ligne, "rg_connecteur", "le_rep_graphique", graphique);
        ASSERT_EQ(libelle_creer(&libelle, LIBELLE_CONNECTEUR, &o.connecteur, &ligne), 1);
        // The same label is drawn into a fresh picture at full scale and then not; the flag is the
        // only difference, so an empty picture the second time is due to it.
        for (int pleine : {1, 0}) {
            port_h p = 0;
            port_ouvrir(qor_ctx(), &p, PORT_IMAGE);
            rect zone{0, -1000, 5000, 0};
            couleur fond{255, 255, 255}, texte{0, 0, 0};
            // The drawing message has twelve words: the port, the rectangle, the two colours at 4
            // and 5, and the window in the last one, where the handler finds the scale flag.
            intptr_t m3[12] = {3, intptr_t(p), reinterpret_cast<intptr_t>(&zone), 0, reinterpret_cast<intptr_t>(&fond),
                               reinterpret_cast<intptr_t>(&texte), 0, 0, 0, 0, 0, reinterpret_cast<intptr_t>(f)};
            f->pleine_echelle = pleine;
            zoq_obj_rg_libelle(&libelle, m3);
            uint32_t image = 0;
            // Closing the port is what yields the picture, so its frame can be read only
            // afterwards. A picture nothing was drawn in has a frame without width.
            port_fermer(p, &image);
            rect cadre;
            pict_get_rect(image, &cadre);
            EXPECT_EQ(cadre.x2 > cadre.x1, pleine == 1) << "full scale " << pleine;
            pict_detruire(image);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Libelles, RecentredOnItsTextUnlessAlreadyMoved)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        ligne_connecteur c = connecteur_dessiner(b, m, d);
        /* The line's defaults may have made its connector label already: that one is used. */
        ii libelle{};
        {
            ii x{};
            ii_enum e;
            // Walks the line's labels, x receiving each in turn, and keeps the one whose category
            // is the connector's; labels of the directions are passed over. If none is found, one
            // is created below.
            ii_enum_debut(b, &e, 0, &c.ligne, attr("rg_connecteur", "les_rg_libelle"), &x);
            while (ii_enum_suivant(&e))
            {
                uint32_t cat = 99;
                if (!ii_est_nul(&x) && dg::lire_entier(b, &x, attr("rg_libelle", "categorie"), &cat) && cat == LIBELLE_CONNECTEUR)
                    libelle = x;
            }
            ii_enum_fin(&e);
        }
        if (ii_est_nul(&libelle)) { ASSERT_EQ(libelle_creer(&libelle, LIBELLE_CONNECTEUR, &c.connecteur, &c.ligne), 1); }
        ii graphique = suivre(b, libelle, "rg_libelle", "le_rep_graphique");
        {
            bd_log_garde t(b, "place");
            // A rectangle of no size at (10000, -5000), which makes that point the centre to keep.
            // It must be committed before the message is sent: a change still in the open
            // transaction would count as a move and the label would be left alone.
            dg::ecrire_rect(b, &graphique, attr("rep_graphique", "surf"), rect{10000, -5000, 10000, -5000});
            finir(b, t);
        }
        /* The text's own size, as a rectangle of width 0 measures it. */
        rect taille{0, 0, 0, 0};
        libelle_dessin x;
        x.f = f;
        x.port = fen_port_reference_get(f);
        x.libelle = &libelle;
        x.r = &taille;
        x.mode = LIBELLE_MESURER;
        libelle_texte_dessiner(&x);
        ASSERT_GT(taille.x2, 0);
        // The message carries the graphic record, whose rectangle is to change, and the window,
        // whose fonts decide the size of the text.
        intptr_t m21[3] = {21, reinterpret_cast<intptr_t>(&graphique), reinterpret_cast<intptr_t>(f)};
        zoq_obj_rg_libelle(&libelle, m21);
        rect apres{};
        ASSERT_TRUE(dg::lire_rect(b, &graphique, attr("rep_graphique", "surf"), &apres));
        // Half the size is cut to an integer before it is subtracted. For a text 801 wide, x1 is
        // 10000 - 400 = 9600 and x2 is 10401, so an odd width leaves the extra unit on the right.
        EXPECT_EQ(apres.x1, 10000 - taille.x2 / 2);
        EXPECT_EQ(apres.x2 - apres.x1, taille.x2);
        EXPECT_EQ(apres.y1, -5000 - taille.y2 / 2);
        EXPECT_EQ(apres.y2 - apres.y1, taille.y2);
        /* Moved in the open transaction: whoever moved it placed it. */
        bd_log_garde t(b, "move");
        // The transaction is still open when the message is sent again, which is the one
        // difference from the first time. The rectangle is off the earlier centre and only 10
        // wide, so recentring on the text would show in x2 or y1.
        dg::ecrire_rect(b, &graphique, attr("rep_graphique", "surf"), rect{0, -100, 10, 0});
        zoq_obj_rg_libelle(&libelle, m21);
        ASSERT_TRUE(dg::lire_rect(b, &graphique, attr("rep_graphique", "surf"), &apres));
        EXPECT_EQ(apres.x2, 10);
        EXPECT_EQ(apres.y1, -100);
    });
    EXPECT_TRUE(r.corps_execute);
}

/*
** The main menu m_main and the selection window: which windows they list
** and under which key, the window's height, scroll bar and button places,
** button labels and their sizes, fonts by version, the Open submenu's items
** and their texts.
*/
#include "tests/addins/pbuilder/d_essai.h"

namespace {

using namespace d_essai;

// What a test gives for one module. The defaults let a test write only the prefix; titre goes into
// the row's nom, and a null notice means the module has none.
struct module_essai {
    const char* prefixe;
    const char* titre = "";
    const char* notice = nullptr;
};

/* Modules and their windows {module, name, title, kind, on the menu}. */
struct fenetre_essai {
    // Zero-based place of the module in the list handed to remplir along with this window.
    int32_t module;
    const char* nom;
    const char* titre;
    // Kind 1 is the one the selection window lists; kinds 3 and 5 are left out, and so is a window
    // whose au_menu is 0.
    int32_t genre = 1;
    int32_t au_menu = 1;
};

// Modules are added before windows, because a window refers to its module by index. It works on
// tables that hold no module yet: only then do the places in the list equal the row indexes.
void remplir(tables& t, const ii& schema, std::initializer_list<module_essai> modules,
             std::initializer_list<fenetre_essai> fenetres)
{
    for (const module_essai& m : modules) {
        int32_t i = t.module(m.prefixe, schema);
        // The row made by t.module is read whole, changed in two members and written back whole,
        // so that the other members keep their values.
        gen_module_ligne l = t.lire<gen_module_ligne>(PB(gen_module), i);
        std::strcpy(l.nom, m.titre);
        l.notice = m.notice ? strdup(m.notice) : nullptr;
        vec_trf(ctx(), *PB(gen_module), uint32_t(i), &l, VEC_ECRIRE);
    }
    for (const fenetre_essai& f : fenetres) t.action(f.module, f.nom, f.titre, f.genre, f.au_menu);
}

// Runs corps on a new model with setting 6 already in place, then checks the outcome. A test that
// calls it several times starts each time from empty tables; a body that needs another setting
// calls reglages again itself.
template <class F>
void dans_un_run(F corps)
{
    qor_run r = qor_lancer({}, [&] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        reglages(6);
        corps(t, m.schema);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Each call generates the text again, so a test can change a setting between two calls and compare
// the results.
std::string fenetre_menu() { return lf(sortie([] { PB(fenetre_menu_generer)(); })); }
std::string menu_principal() { return lf(sortie([] { PB(menu_principal_generer)(); })); }

bool contient(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

TEST(DMenus, SelectionWindowOfTwoModules)
{
    dans_un_run([](tables& t, const ii& schema) {
        // Five windows, of which two are listed: "lup" and "det" fall out by their kind, "hidden"
        // by its au_menu of 0.
        remplir(t, schema, {{"cust"}, {"ord"}},
                {{0, "w1", "Customers"}, {1, "w2", "Orders"}, {1, "lup", "Lookup", 5}, {1, "det", "Detail", 3},
                 {1, "hidden", "Hidden", 1, 0}});
        const std::string s = fenetre_menu();
        const std::string debut = "Sub w_sales_menu()\n\t' Application Menu Window\n"
                                  "type cb_cust_w1 from commandbutton within w_sales_menu\n\n"
                                  "type cb_ord_w2 from commandbutton within w_sales_menu\n\nend forward\n\n"
                                  "global variables\nwindow wc\nend variables\n\nglobal type w_sales_menu from Window\n";
        EXPECT_EQ(s.substr(0, debut.size()), debut);
        // The height follows the number of listed windows: 621 + 132 * 2 = 885. The three windows
        // left out do not count.
        EXPECT_TRUE(contient(s, "int X=1\nint Y=280\nint Width=2789\nint Height=885\nboolean TitleBar=true\n"
                                "string Title=\"sales\"\nlong BackColor=12632256\nboolean MinBox=true\n"
                                "boolean MaxBox=true\nboolean Resizable=true\nst_1 st_1\ncb_cust_w1 cb_cust_w1\n"
                                "cb_ord_w2 cb_ord_w2\nend type\n"));
        EXPECT_TRUE(contient(s, "this.Control[]={ this.st_1,&\nthis.cb_cust_w1,&\nthis.cb_ord_w2}\nend on\n\n"
                                "on open\nthis.resize(2789,885)\nend on\n"));
        EXPECT_TRUE(contient(s, "type cb_ord_w2 from commandbutton within w_sales_menu\nint X=599\nint Y=453\n"
                                "int Width=1505\nint Height=109\nint TabOrder=10\nstring Text=\"Orders\"\n"));
        // A button does no work itself: it triggers the menu item with the same key, ord_w2. The
        // menu and this window must therefore build their keys from prefix and name in the same
        // way.
        EXPECT_TRUE(contient(s, "on clicked;m_main.m_file.m_open.m_ord_w2.TriggerEvent(Clicked!)\nend on\n\n"));
        EXPECT_FALSE(contient(s, "cb_ord_lup") || contient(s, "cb_ord_det") || contient(s, "cb_ord_hidden"));
        EXPECT_FALSE(contient(s, "VScrollBar"));
    });
}

TEST(DMenus, HeightScrollBarAndResizeFollowTheNumberOfWindows)
{
    // The two counts lie on either side of the cap of 1500: six windows give 621 + 792 = 1413,
    // seven give 1545. The declared Height keeps the full value, only the resize on opening is
    // capped, and the scroll bar is there in both cases.
    for (int n : {6, 7}) {
        dans_un_run([n](tables& t, const ii& schema) {
            remplir(t, schema, {{"m"}}, {});
            for (int i = 0; i < n; ++i) t.action(0, ("w" + std::to_string(i)).c_str(), "W", 1);
            const std::string s = fenetre_menu();
            const int h = 621 + 132 * n;
            EXPECT_TRUE(contient(s, "int Height=" + std::to_string(h) + "\n")) << n;
            EXPECT_TRUE(contient(s, "boolean VScrollBar=true\n")) << n;
            EXPECT_TRUE(contient(s, "this.resize(2789," + std::to_string(std::min(h, 1500)) + ")")) << n;
        });
    }
}

// A module marked with a slash is left out as long as another one is unmarked. When every module
// is marked, one slash no longer counts and two are needed to leave a module out. The slash does
// not enter the key: "/a" gives cb_a_w1.
TEST(DMenus, ModulesMarkedWithASlash)
{
    dans_un_run([](tables& t, const ii& schema) {
        remplir(t, schema, {{"/a"}, {"b"}}, {{0, "w1", "A"}, {1, "w2", "B"}});
        const std::string s = fenetre_menu();
        EXPECT_TRUE(contient(s, "cb_b_w2") && !contient(s, "w1"));
        EXPECT_TRUE(contient(menu_principal(), "m_b_w2") && !contient(menu_principal(), "w1"));
    });
    dans_un_run([](tables& t, const ii& schema) {
        remplir(t, schema, {{"/a"}, {"//b"}}, {{0, "w1", "A"}, {1, "w2", "B"}});
        const std::string s = fenetre_menu();
        EXPECT_TRUE(contient(s, "cb_a_w1") && !contient(s, "w2")) << "every code marked: one slash no longer leaves out";
        EXPECT_TRUE(contient(menu_principal(), "type m_a_w1 from menu within m_open\n"));
    });
}

TEST(DMenus, ButtonLabelsAndTheirSizes)
{
    dans_un_run([](tables& t, const ii& schema) {
        /* 61 letters in 121 bytes, and 14 in 16: the label's bound of 80 and its
        ** text size count letters. */
        std::string accents = "x";
        for (int i = 0; i < 60; ++i) accents += "\u00e9";
        // The modules try the sources of a label: the first line of the notice ("a"), the part of
        // the title after the slash ("b"), and the window's own title when the module has neither
        // ("c" and "d"). Double quotes in a title become single ones, since the label stands
        // between double quotes.
        remplir(t, schema,
                {{"a", "", "Orders\nAll orders"}, {"b", "Sales/Fifteen letters"}, {"c"}, {"d"}, {"e", "", accents.c_str()},
                 {"f", "", "Op\u00e9rations cl\u00e9"}},
                {{0, "w1", "Fourteen chars"}, {0, "w2", "x"}, {1, "w3", "y"},
                 {2, "w4", "A title of 24 characters"}, {3, "w5", "Say \"hi\""}, {4, "w6", "z"},
                 {5, "w7", "z"}});
        const std::string s = fenetre_menu();
        // The text size shrinks as the label grows: 14 letters still get 16, 15 letters get 14,
        // and 24 letters get 12, as do the 61 of "e".
        const struct {
            const char* bouton;
            const char* texte;
            int taille;
        } cas[] = {{"cb_a_w1", "Orders", 16},
                   {"cb_a_w2", "Orders", 16},
                   {"cb_b_w3", "Fifteen letters", 14},
                   {"cb_c_w4", "A title of 24 characters", 12},
                   {"cb_d_w5", "Say 'hi'", 16},
                   {"cb_e_w6", accents.c_str(), 12},
                   {"cb_f_w7", "Op\u00e9rations cl\u00e9", 16}};
        for (const auto& c : cas) {
            // A button's type line occurs twice, first in the forward part without properties,
            // then in its definition. Searching from the end finds the definition, where the label
            // and the size are.
            size_t p = s.rfind(std::string("type ") + c.bouton + " from");
            // Leaves the body when the button is missing, so that substr below is not called with
            // npos.
            ASSERT_NE(p, std::string::npos) << c.bouton;
            const std::string bloc = s.substr(p, s.find("end type", p) - p);
            EXPECT_TRUE(contient(bloc, std::string("string Text=\"") + c.texte + "\"\n")) << bloc;
            EXPECT_TRUE(contient(bloc, "int TextSize=-" + std::to_string(c.taille) + "\n")) << bloc;
        }
    });
}

TEST(DMenus, FontsByVersion)
{
    dans_un_run([](tables& t, const ii& schema) {
        remplir(t, schema, {{"a"}}, {{0, "w1", "A"}});
        // Replaces the setting 6 made by dans_un_run; the test goes back to 6 further down to see
        // the character set line disappear.
        reglages(60);
        std::string s = fenetre_menu();
        const std::string jis = "string FaceName=\"\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9\"\n"
                                "FontCharSet FontCharSet=ShiftJIS!\nFontFamily FontFamily=Roman!\n"
                                "FontPitch FontPitch=Fixed!\n";
        size_t premier = s.find(jis);
        EXPECT_NE(premier, std::string::npos);
        EXPECT_NE(s.find(jis, premier + 1), std::string::npos) << "the button too";
        reglages(6);
        s = fenetre_menu();
        EXPECT_TRUE(contient(s, "string FaceName=\"Time New Roman\"\nFontFamily FontFamily=Roman!\n"
                                "FontPitch FontPitch=Variable!\n"));
        EXPECT_FALSE(contient(s, "FontCharSet"));
    });
}

TEST(DMenus, OpenSubmenuItemsAndTheirTexts)
{
    dans_un_run([](tables& t, const ii& schema) {
        // Without modules and windows, m_open is still written, but its create event ends right
        // after the shortcut, with no Item list.
        remplir(t, schema, {}, {});
        std::string s = menu_principal();
        EXPECT_TRUE(contient(s, "type m_open from menu within m_file\nend type\n"
                                "type m_selectionmenu from menu within m_file\n"))
            << "no window: no member";
        EXPECT_TRUE(contient(s, "this.Shortcut=591\nend on\n\non m_open.destroy\nend on\n")) << s;
        EXPECT_EQ(s.substr(0, 44), "Sub m_main()\n\t' Main Window Menu\nforward\nglo");
    });
    dans_un_run([](tables& t, const ii& schema) {
        // Capitals in the prefix and in the window's name are lowered in the key: "Ord" and "W1"
        // give m_ord_w1.
        remplir(t, schema, {{"Ord"}}, {{0, "W1", "Orders"}});
        std::string s = menu_principal();
        EXPECT_TRUE(contient(s, "this.Shortcut=591\nthis.m_ord_w1=create m_ord_w1\nthis.Item[]={this.m_ord_w1}\nend on\n"));
        // Opening a sheet also stores it in wc, the global variable that the selection window
        // declares.
        EXPECT_TRUE(contient(s, "type m_ord_w1 from menu within m_open\nend type\non clicked;SetPointer(HourGlass!)\n"
                                "OpenSheet(w_ord_w1,ParentWindow,1, layered!)\nwc=w_ord_w1\n"
                                "w_sales.TriggerEvent('set_menu')\nend on\non m_ord_w1.create\n"
                                "this.Text=\"Orders\"\nend on\n\n"));
    });
    dans_un_run([](tables& t, const ii& schema) {
        const std::string titre55(55, 't');
        // With its line break the first line takes 7 characters, so this notice has 40 in all and
        // the next one 41. The first still gives the item its text, "Orders"; with the second the
        // window's own title is used.
        const std::string desc40 = "Orders\n" + std::string(33, 'x');
        const std::string desc41 = desc40 + "x";
        // Module "f" has a notice that is not valid UTF-8: the item falls back on the window's
        // title.
        remplir(t, schema,
                {{"a"}, {"b", "Sales/Orders"}, {"c", "Sales/"}, {"d", "", desc40.c_str()}, {"e", "", desc41.c_str()},
                 {"f", "", "\xE9t\xE9"}},
                {{0, "w1", titre55.c_str()}, {0, "w2", "Say \"hi\""}, {0, "w3", ""}, {1, "w4", "x"}, {2, "w5", "x"},
                 {3, "w6", "x"}, {4, "w7", "own"}, {5, "w8", "own"}});
        std::string s = menu_principal();
        EXPECT_TRUE(contient(s, "this.Item[]={this.m_a_w1,&\nthis.m_a_w2,&\nthis.m_a_w3,&\n"));
        // A title of 55 letters is cut to 40, and an empty one gives way to the window's name, w3.
        // A module title that ends at its slash is different: it gives an empty text, and the
        // window's "x" does not replace it.
        const struct {
            const char* cle;
            std::string texte;
        } cas[] = {{"a_w1", std::string(40, 't')}, {"a_w2", "Say 'hi'"}, {"a_w3", "w3"}, {"b_w4", "Orders"},
                   {"c_w5", ""},           {"d_w6", "Orders"},   {"e_w7", "own"}, {"f_w8", "own"}};
        for (const auto& c : cas)
            EXPECT_TRUE(contient(s, std::string("on m_") + c.cle + ".create\nthis.Text=\"" + c.texte + "\"\n")) << c.cle;
    });
}

}  // namespace

/*
** The NewEra display options: the DB schema form (its "With Number" boxes
** follow their check boxes, Default brings the kind's values back), the reset
** of a SuperView's options by viewpoint, the label-prefix options stored in
** the diagram's fonts, and Set As DB Schema.
*/
#include "newera_test.h"

#include "modeller/commands/voisins_commandes.h"

using namespace essai;

namespace {

/* The diagram's font of a column category, made when missing. */
ii fonte_de(scene_boites& s, uint32_t categorie, const std::string& prefixe)
{
    // A font is recognised by its number, 10125 plus the category, so category 31 is font 10156.
    // One that already exists is returned untouched: neither the prefix passed in nor prefix_disp
    // is applied to it.
    for (const ii& x : voisins(s.b, s.d, "diagramme", "les_fonte"))
        if (entier(s.b, x, "fonte", "numero") == 10125 + categorie) return x;
    bd_log_garde tr(s.b, "font");
    ii x = s.ajouter("fonte");
    lier(s.b, x, "fonte", "le_diagramme", s.d);
    entier_poser(s.b, x, "fonte", "numero", 10125 + categorie);
    texte_poser(s.b, x, "fonte", "prefix", prefixe);
    entier_poser(s.b, x, "fonte", "prefix_disp", 1);
    tr.fin();
    return x;
}

/* The prefixes the test starts from, whatever the diagram's defaults. */
void prefixes_poser(scene_boites& s, std::vector<std::pair<ii, const char*>> v)
{
    // Needed after fonte_de, which leaves the text of an existing font alone; a test that compares
    // exact prefixes must set them here first.
    bd_log_garde tr(s.b, "prefixes");
    for (const auto& [f, p] : v) texte_poser(s.b, f, "fonte", "prefix", p);
    tr.fin();
}

// Reads a calculated option of the diagram as a number. At most four bytes go into a zeroed n, so
// a shorter value leaves no stray bytes, and a null value reads as 0: the callers cannot tell null
// from 0.
uint32_t calcule(scene_boites& s, const char* nom)
{
    bd_valeur v{};
    calc_consulter(s.b, &s.d, ne::calc("diagramme", nom), &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&n, bd_val(&v), std::min<size_t>(4, v.type->longueur));
    return v.type->longueur == 1 ? n & 0xFF : n;
}

// Writes a calculated option in a log guard of its own, so a caller must not count on one being
// open. The changes the option makes to fonts or to stored attributes fall inside the same guard.
void calcule_poser(scene_boites& s, const char* nom, uint32_t n)
{
    bd_log_garde tr(s.b, "option");
    const meta_attr_calc* a = ne::calc("diagramme", nom);
    bd_valeur v{};
    // The type comes from the attribute's descriptor and must be set before the copy, which reads
    // v.type->longueur to know how many bytes to take.
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(4, v.type->longueur));
    calc_modifier(s.b, &s.d, a, &v);
    tr.fin();
}

}  // namespace

TEST(NeweraAffichage, TheDbSchemaFormKeepsEachNumberBoxBehindItsCheckBox)
{
    qor_run r = lancer([] {
        scene_boites s;
        // The %0 in the prefix is what makes the foreign key's With Number box start out checked
        // and enabled; if this font is made here with plain FK, the box has no number to show.
        fonte_de(s, 31, "FK%0");
        fonte_de(s, 35, "X");
        {
            bd_log_garde tr(s.b, "db");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            tr.fin();
        }
        std::string titre;
        // The -1 values are neither of the expected states, so a dialog that never opens fails the
        // checks below instead of passing by chance.
        int avant = -1, apres = -1, coche_apres = -1, defaut = -1, nombre_defaut = -1;
        // The answer runs while the command's dialog is up and stores what it sees by reference;
        // the checks wait until the command has returned. Item 20 is the Foreign Key box, 21 its
        // With Number, 4 is Default and 1 is OK.
        gui_repondre_dialogue([&](fenetre dlg) {
            char t[128] = "";
            fen_get_titre(dlg, t, sizeof t);
            titre = t;
            avant = dlg_est_actif_item(dlg, 21);
            simul_cocher(dlg, 20, 0);
            apres = dlg_est_actif_item(dlg, 21);
            coche_apres = dlg_get_porte(dlg, 21);
            simul_presser(dlg, 4);
            defaut = dlg_est_actif_item(dlg, 21);
            nombre_defaut = dlg_get_porte(dlg, 21);
            simul_presser(dlg, 1);
        });
        /* NewEra > Display... picks the form of the schema's kind. */
        EXPECT_EQ(newera_commande(s.f, 4626), 1);
        EXPECT_EQ(titre, "NewEra - DB Schema Display");
        EXPECT_EQ(avant, 1) << "the foreign keys show their number";
        EXPECT_EQ(apres, 0);
        EXPECT_EQ(coche_apres, 0) << "unchecking Foreign Key clears its With Number";
        EXPECT_EQ(defaut, 1) << "Default enables it again";
        // Enabled and checked are separate states: Default unlocks the box again but leaves it
        // unchecked, although the font started with a number.
        EXPECT_EQ(nombre_defaut, 0);
        /* OK stored the defaults, the hidden rows among them. */
        EXPECT_EQ(calcule(s, "ffknumber"), 0u);
        EXPECT_EQ(calcule(s, "fforeignkey"), 1u);
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_colonne_montre"), 1u);
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_prefix_col_alig"), 1u);

        {
            bd_log_garde tr(s.b, "ordinary");
            // Only the schema's category changes here, and the same command then has to open the
            // other form. The title still holds the DB schema text at this point, so a dialog that
            // does not open would fail the last check.
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", 0);
            tr.fin();
        }
        gui_repondre_dialogue([&](fenetre dlg) {
            char t[128] = "";
            fen_get_titre(dlg, t, sizeof t);
            titre = t;
            simul_presser(dlg, 2);
        });
        newera_commande(s.f, 4626);
        EXPECT_EQ(titre, "NewEra - SuperView Display");
    });
    // The expectations inside the lambda prove nothing unless it ran, hence this check outside it.
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraAffichage, ASuperViewResetFollowsItsViewpoint)
{
    qor_run r = lancer([] {
        scene_boites s;
        // A font made by fonte_de starts with prefix_disp at 1, so the 0 expected after the reset
        // is the work of the viewpoint.
        const ii copie = fonte_de(s, 29, "t(=%0)");
        bd_log_garde tr(s.b, "viewpoint");
        entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SUPERVIEW);
        entier_poser(s.b, s.d, "diagramme", "s_viewpoint", 1);
        newera_affichage_defaut(s.f);
        tr.fin();
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_levelname"), 1u);
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_levelanchor"), 1u);
        EXPECT_EQ(entier(s.b, copie, "fonte", "prefix_disp"), 0u) << "viewpoint 1 hides Copy";
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_colonne_caract"), 3u);
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_coln_copie_montre"), 1u);

        /* Neither kind: nothing changes. */
        bd_log_garde tr2(s.b, "ordinary");
        entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", 0);
        // The first reset left this at 1. It is put back to 0 so that a reset wrongly applied to
        // an ordinary schema would show as a 1.
        entier_poser(s.b, s.d, "diagramme", "s_levelname", 0);
        newera_affichage_defaut(s.f);
        tr2.fin();
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_levelname"), 0u);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraAffichage, PrefixOptionsLiveInTheDiagramsFonts)
{
    qor_run r = lancer([] {
        scene_boites s;
        const ii fk = fonte_de(s, 31, "FK"), nombre = fonte_de(s, 55, "N");
        prefixes_poser(s, {{fk, "FK"}, {nombre, "N"}});
        const ii asc = fonte_de(s, 60, "%0A"), desc = fonte_de(s, 61, "%0D");
        prefixes_poser(s, {{asc, "%0A"}, {desc, "%0D"}});
        EXPECT_EQ(calcule(s, "ffknumber"), 0u);
        calcule_poser(s, "ffknumber", 1);
        EXPECT_EQ(texte(s.b, fk, "fonte", "prefix"), "FK%0");
        // One option reaches three places: the foreign key's prefix, this stored flag and the
        // prefix of font category 55.
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_no_dir_mon"), 1u) << "the direction's number follows";
        // Just the presence of the marker is checked for this font, not its place in the text.
        EXPECT_NE(texte(s.b, nombre, "fonte", "prefix").find("%0"), std::string::npos);
        EXPECT_EQ(calcule(s, "ffknumber"), 1u);
        calcule_poser(s, "ffknumber", 0);
        EXPECT_EQ(texte(s.b, fk, "fonte", "prefix"), "FK");

        /* Sort stands for both directions of sorting. */
        calcule_poser(s, "fsortnumber", 0);
        // The marker is taken out wherever it stands: here it leads, %0A giving A, while in FK%0
        // it came last.
        EXPECT_EQ(texte(s.b, asc, "fonte", "prefix"), "A");
        EXPECT_EQ(texte(s.b, desc, "fonte", "prefix"), "D");
        calcule_poser(s, "fsort", 0);
        // Hiding the sort label works on prefix_disp alone, unlike the number option, which
        // rewrites the prefix text.
        EXPECT_EQ(entier(s.b, asc, "fonte", "prefix_disp"), 0u);
        EXPECT_EQ(entier(s.b, desc, "fonte", "prefix_disp"), 0u);

        /* A category without its font reads as unchanged and ignores a change. */
        {
            // The font is fetched or made first, then destroyed, so the category surely has none
            // afterwards, whether or not the diagram came with one.
            const ii inutile = fonte_de(s, 59, "H");
            bd_log_garde tr(s.b, "no font");
            bdut_detruire(s.b, &inutile);
            tr.fin();
        }
        calcule_poser(s, "fnotused", 1);
        EXPECT_EQ(calcule(s, "fnotused"), 0u);
        /* Nor does the direction's number follow a foreign-key number that has no font. */
        {
            bd_log_garde tr(s.b, "no fk font");
            bdut_detruire(s.b, &fk);
            tr.fin();
        }
        calcule_poser(s, "ffknumber", 1);
        // The flag was 1 after the first switch-on, so a 0 here means that it has been cleared
        // since and that this call did not set it again.
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_no_dir_mon"), 0u);

        calcule_poser(s, "fldir_montre", 1);
        // A single calculated option stands for two stored ones, and setting it writes both.
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_ldirp_montre"), 1u);
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_ldirc_montre"), 1u);
        // Pins the order of the option table at two places, by comparing descriptors: inserting or
        // moving an entry before index 13 shows up here.
        EXPECT_EQ(newera_diagramme_calc[0], ne::calc("diagramme", "falternatekey"));
        EXPECT_EQ(newera_diagramme_calc[13], ne::calc("diagramme", "ftable_caract"));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraAffichage, SetAsDbSchemaAsksFirst)
{
    qor_run r = lancer([] {
        scene_boites s;
        gui_repondre_alerte(REP_NON);
        // A No must return 0 and leave the category at 0; the Yes below returns 1 and changes it.
        EXPECT_EQ(schema_db_definir(s.f), 0);
        EXPECT_TRUE(ne::lire_entier(s.b, &s.m.schema, ne::attr("repres_velq", "s_categorie")) == 0u);
        gui_repondre_alerte(REP_OUI);
        EXPECT_EQ(schema_db_definir(s.f), 1);
        EXPECT_EQ(entier(s.b, s.m.schema, "repres_velq", "s_categorie"), NEWERA_SCHEMA_DB);
        // Reading back() of an empty journal is undefined, so the test stops here when no alert
        // was recorded.
        ASSERT_FALSE(gui_journal().empty());
        EXPECT_NE(gui_journal().back().texte.find("not reversible"), std::string::npos);
    });
    EXPECT_TRUE(r.corps_execute);
}

/*
** The schema pages and the screens' titles: the three title patterns and
** what fills them (a table's project, a root and a sub-schema drawn as
** diagrams); the schema statistics live in memory and on demand in a shared
** repository; the connectors' tables and owners following renames; the
** check of a new schema (sibling, component set, path length at the limit);
** when to offer converting the sub-schemas' target system; screens
** retargeted; the bullet conversions; "Copy to"; the Schemas page's delete
** question and type-ahead; the Schemas and Actions pages opened by their
** screens' names, with their lists.
*/
#include "../ecran_test.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/screens/pages/pages_schema.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "repository/api/ii_membres.h"
#include "repository/store/meta_module.h"


namespace {

using et::entier_poser;

// Adds a bare occurrence of concept `c`; its links and name are left to the caller. Callers here
// have opened a transaction with bd_log_debut_nommer before they come through this function.
ii creer(const char* c)
{
    ii o{};
    bdut_add(et::base(), &o, et::comp(c));
    return o;
}

/* A sub-schema of `parent`, in the caller's transaction. */
ii sous_schema(const et::modele& m, const ii& parent, const char* nom, const char* version, bool diagramme = false)
{
    // The project and the parent are linked separately: being under `parent` does not by itself
    // put the sub-schema in the project's own list of schemas.
    ii s = creer("repres_velq");
    et::lier(s, et::attr("repres_velq", "le_projet"), m.projet);
    et::lier(s, et::attr("repres_velq", "le_repres_velq_su"), parent);
    et::ecrire_texte(s, et::attr("repres_velq", "nom"), nom);
    // The same text goes into `nom` and `s_nom_local`. A test that must tell which of the two is
    // read overwrites the local name afterwards, as the type-ahead test does with ONE and BRAVO.
    et::ecrire_texte(s, et::attr("repres_velq", "s_nom_local"), nom);
    et::ecrire_texte(s, et::attr("repres_velq", "s_vers_local"), version);
    if (diagramme) entier_poser(s, et::attr("repres_velq", "est_diagramme"), 1);
    return s;
}

// Owns the screen opened by ouvrir and frees it at the end of the scope, also when a failed ASSERT
// leaves the test body early. A handle that is zero or no longer valid is skipped, so a screen
// that never opened or is already gone does no harm here.
struct page_test {
    hmem h = 0;
    fenetre f = 0;
    ~page_test()
    {
        if (h && mm_est_valide(h)) ecran_liberer(h);
    }
};
// Opens `occ` in the default screen of concept `c`, at page number `dialogue`, or at the screen's
// first page when it is 0. GoogleTest's ASSERT needs a function returning void, hence the result
// given through `p`.
void ouvrir(page_test& p, const ii& occ, const char* c, int32_t dialogue)
{
    const meta_ecran* e = ecran_ecran_defaut(et::comp(c));
    ASSERT_NE(e, nullptr);
    const meta_page* page = dialogue ? page_trouver(e, dialogue) : e->ppmpage[0];
    ASSERT_NE(page, nullptr) << dialogue;
    // The handle is stored in `p` before the window is looked up: if the window assertion below
    // fails, the destructor of `p` still frees the screen.
    p.h = et::ouvrir(occ, c, page);
    ASSERT_NE(p.h, 0u);
    p.f = ecran_page_fenetre(p.h, page);
    ASSERT_NE(p.f, 0u);
}

// Joins the first `nb_colonnes` cells of row `r` with bars, none before the first. An empty cell
// stays visible as two bars in a row: "PLACES|SALES|CUSTOMER||ORDERS" has nothing in its fourth
// column.
std::string rangee(fenetre f, int32_t item, int32_t r, int nb_colonnes)
{
    std::string t;
    for (int k = 0; k < nb_colonnes; ++k) {
        char x[512] = "";
        liste_get_texte(f, item, r, k, x, sizeof x);
        t += (k ? "|" : "") + std::string(x);
    }
    return t;
}
// The second column of list 36, where the schema's statistics are shown. With two columns rangee
// puts one bar between them, so a row "label|12" gives "12" and a row whose count is not filled,
// "label|", gives an empty text.
std::string nombre(fenetre f, int32_t r)
{
    std::string t = rangee(f, 36, r, 2);
    return t.substr(t.find('|') + 1);
}

std::string titre(fenetre f)
{
    char t[512] = "";
    fen_get_titre(f, t, sizeof t);
    return t;
}
// The page's own part of the title. The tests put the expected prefix in front of it and compare
// with the whole window title, so their expectations do not depend on the page's wording.
std::string titre_page(fenetre f)
{
    char t[512] = "";
    page_titre_copier(f, t, sizeof t);
    return t;
}

// Parses `t` as the type of attribute `a`. The value may hold memory once parsed: whoever calls
// this gives it back with bd_mem_incr_decr and a last argument of 0, or the run ends with blocks
// remaining.
bd_valeur valeur_texte(const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    from_str(et::ctx(), bd_val(&v), a->pmtype, t.c_str());
    return v;
}

/* The diagram window's title and its blank, nothing when no window is open. */
std::string avant(const char* fenetre, const char* blanc) { return *fenetre ? std::string(fenetre) + blanc : ""; }

// Identity is decided on the `objet` field alone, which is enough here as the occurrences compared
// come from the same base.
bool egaux(const ii& a, const ii& b) { return a.objet == b.objet; }

// Marks the base as shared for the length of a scope. The destructor puts back 0 rather than the
// value found, so guards on one base are not to be nested: the inner one would end the sharing for
// the outer one too.
struct partage_garde {
    bd_base* b;
    explicit partage_garde(bd_base* base) : b(base) { b->partage = 1; }
    ~partage_garde() { b->partage = 0; }
};

}  // namespace

// The path is passed in all four combinations but shows in one: it needs both a diagram and a
// sub-schema. A diagram adds a blank after the prefix, and the path goes with its " - " between
// that blank and the "#".
TEST(TitreFormater, ThreePatternsByKindOfOccurrence)
{
    // The scenario runs as a lambda inside qor_lancer, which reports on it in `r`. An ASSERT that
    // fails in there returns from the lambda, not from the TEST.
    qor_run r = qor_lancer({}, [] {
        struct cas {
            bool diagramme, sous;
            const char* attendu;
        };
        for (cas c : {cas{false, false, "P#Page"}, cas{false, true, "P#Page"}, cas{true, false, "P #Page"},
                      cas{true, true, "P A/B - #Page"}})
            EXPECT_EQ(titre_formater(c.diagramme, c.sous, "P", "#", "Page", "A/B"), c.attendu);
        /* No diagram window open: no blank before the rest. */
        EXPECT_EQ(titre_formater(true, false, "", "", "Page", ""), "Page");
        // With an empty prefix the path itself begins the title; a leading blank here would mean
        // that the separator is added without looking at the prefix.
        EXPECT_EQ(titre_formater(true, true, "", "", "Page", "A/B"), "A/B - Page");
        /* A title holds 240 bytes. */
        std::string long_(300, 'x');
        // 300 characters come back as 240. The size of a std::string leaves out the final zero,
        // which is why the title buffers elsewhere in these tests have 241 bytes.
        EXPECT_EQ(titre_formater(false, false, long_.c_str(), "", "", "").size(), 240u);
    });
    EXPECT_EQ(r.statut, 0);
}

// The steps share one model, and the inner blocks matter: each closes its screen before the next
// opens. The domain and the project come before the schema is marked as a diagram; the schema, its
// table and its sub-schema come after, since their titles depend on that mark.
TEST(Titres, ATableScreenIsNamedAfterItsProjectAndASchemaAfterItsDiagramAndPath)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "domain");
        ii d = creer("domaine");
        et::lier(d, et::attr("domaine", "le_projet"), m.projet);
        et::ecrire_texte(d, et::attr("domaine", "nom"), "AMOUNT");
        bd_log_fin2(et::base(), 0);
        {
            /* Outside any schema: the project's label. */
            page_test p;
            ouvrir(p, d, "domaine", 0);
            char libelle[241] = "";
            projet_libelle_get(libelle, int(sizeof libelle), &m.projet, 0);
            // An empty label would let the comparison below succeed with the page's title alone,
            // and prove nothing about the project's prefix.
            ASSERT_NE(libelle[0], 0);
            EXPECT_EQ(titre(p.f), std::string(libelle) + titre_page(p.f));
        }
        {
            /* A project's screen keeps its own title. */
            page_test p;
            ouvrir(p, m.projet, "projet", 0);
            ii occ{};
            EXPECT_FALSE(titre_occ_get(p.f, &occ));
        }
        bd_log_debut_nommer(et::base(), "sub-schema");
        // The root must be drawn as a diagram as well as the sub-schema: the expected titles of
        // the root, of its table and of the sub-schema all start with the diagram window's title.
        entier_poser(m.schema, et::attr("repres_velq", "est_diagramme"), 1);
        ii sous = sous_schema(m, m.schema, "SALES", "2", true);
        bd_log_fin2(et::base(), 0);
        /* %0 is the title of the diagram window of the root schema, when one is open. */
        char fenetre_titre[241] = "";
        // The loop serves to take the first diagram and stops there. When the schema has none,
        // `fenetre_titre` stays empty and `avant` then adds neither a title nor a blank.
        for (const ii& d : ii_membres(et::base(), &m.schema, et::attr("repres_velq", "les_diagramme"))) {
            fen_titre_construire(fenetre_titre, sizeof fenetre_titre, &d, 0);
            break;
        }
        {
            page_test p;
            ouvrir(p, m.schema, "repres_velq", 0);
            EXPECT_EQ(titre(p.f), avant(fenetre_titre, " ") + titre_page(p.f)) << "a root schema: no path";
        }
        {
            /* A table of a schema drawn as a diagram is named like the schema. */
            ii t = et::table(m, "CUSTOMER");
            page_test p;
            ouvrir(p, t, "table", 0);
            EXPECT_EQ(titre(p.f), avant(fenetre_titre, " ") + titre_page(p.f));
            ii occ{};
            EXPECT_TRUE(titre_occ_get(p.f, &occ));
            // titre_occ_get does not give back the table shown but the schema it belongs to, which
            // is what the title is built on. For the project's screen above it returned false.
            EXPECT_TRUE(egaux(occ, m.schema)) << "a table's title occurrence is its schema";
        }
        page_test p;
        ouvrir(p, sous, "repres_velq", 0);
        char chemin[241] = "";
        schema_chemin_texte(et::base(), &sous, chemin, sizeof chemin);
        // An empty path would make the expected title meaningless, so the test stops here rather
        // than compare against " - ".
        ASSERT_NE(chemin[0], 0);
        EXPECT_EQ(titre(p.f), avant(fenetre_titre, " ") + chemin + " - " + titre_page(p.f));
        /* Another name given behind the screen's back: the schema's pages follow when told. */
        fen_set_titre(p.f, "stale");
        // The false title set just before is what gives this check its worth: the expected text is
        // the same as above, and would hold without any update had the window kept its title.
        ecrans_titre_maj(&sous);
        EXPECT_EQ(titre(p.f), avant(fenetre_titre, " ") + chemin + " - " + titre_page(p.f));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The page stays open through the whole test and is not told of anything: the count must move by
// itself, up when a table is created and back when it is deleted.
TEST(DescriptionSchema, CountsFollowTablesAtOnceInAModelInMemory)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        page_test p;
        ouvrir(p, m.schema, "repres_velq", 11001);
        ASSERT_EQ(liste_get_nb(p.f, 36), 20);
        EXPECT_FALSE(dlg_est_montre_item(p.f, 37)) << "counts are live: nothing to ask for";
        uint32_t nb = 0;
        // The starting number is read from the base instead of being taken as 0, and the later
        // expectations are relative to it: `nb`, `nb + 1`, then `nb` again.
        bdut_nb_voisins(et::base(), &m.schema, et::attr("repres_velq", "les_table"), &nb);
        EXPECT_EQ(nombre(p.f, 0), std::to_string(nb)) << "the first row counts tables";
        ii t = et::table(m, "ORDERS");
        EXPECT_EQ(nombre(p.f, 0), std::to_string(nb + 1));
        bd_log_debut_nommer(et::base(), "delete");
        bdut_detruire(et::base(), &t);
        // The deletion is read back after the transaction has ended; the row is not examined while
        // it is still open.
        bd_log_fin2(et::base(), 0);
        EXPECT_EQ(nombre(p.f, 0), std::to_string(nb));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DescriptionSchema, ASharedRepositoryCountsOnlyOnceTheUserConfirms)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        // Declared before `p`, so destroyed after it: the screen opens and closes while the base
        // is marked as shared.
        partage_garde g(et::base());
        page_test p;
        ouvrir(p, m.schema, "repres_velq", 11001);
        EXPECT_TRUE(dlg_est_montre_item(p.f, 37));
        EXPECT_EQ(nombre(p.f, 0), "") << "no count before the user asks";
        // Answers left in the queue would be taken by the button's question in place of the one
        // queued next. The answer must be ready before the button is pressed.
        gui_repondeurs_effacer();
        gui_repondre_alerte(REP_ANNULER);
        simul_presser(p.f, 37);
        EXPECT_EQ(nombre(p.f, 0), "") << "refused: the counts stay empty";
        gui_repondre_alerte(REP_OK);
        simul_presser(p.f, 37);
        // The check asks for some text, not for a number: what matters is that the same button,
        // refused a moment ago, fills the counts once the question is answered with REP_OK.
        EXPECT_NE(nombre(p.f, 0), "");
        gui_repondeurs_effacer();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Builds a connector by hand with its two directions, reads its row, then renames an owner and a
// table and reads the same row again on the page still open.
TEST(Connecteurs, RowsShowBothTablesAndTheirOwnersAndFollowRenames)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii parent = et::table(m, "CUSTOMER"), enfant = et::table(m, "ORDERS");
        bd_log_debut_nommer(et::base(), "connector");
        ii u = creer("user");
        et::lier(u, et::attr("user", "le_projet"), m.projet);
        et::ecrire_texte(u, et::attr("user", "nom"), "SALES");
        // The parent table alone gets an owner. The child's owner cell must then be empty, which
        // tells the two owner columns apart.
        et::lier(parent, et::attr("table", "le_user"), u);
        ii c = creer("connecteur");
        et::lier(c, et::attr("connecteur", "le_repres_velq"), m.schema);
        et::ecrire_texte(c, et::attr("connecteur", "nom"), "PLACES");
        // A connector is seen from both ends: `aller` sits on the child table and points to the
        // parent, `retour` the reverse. They are linked to each other through `le_direction_src`,
        // and `est_enfant` is set on the child's side only.
        ii aller = creer("direction"), retour = creer("direction");
        et::ecrire_texte(aller, et::attr("direction", "nom"), "PLACESA");
        et::ecrire_texte(retour, et::attr("direction", "nom"), "PLACESB");
        et::lier(aller, et::attr("direction", "le_repres_velq"), m.schema);
        et::lier(retour, et::attr("direction", "le_repres_velq"), m.schema);
        et::lier(aller, et::attr("direction", "le_connecteur"), c);
        et::lier(aller, et::attr("direction", "le_table"), enfant);
        et::lier(aller, et::attr("direction", "le_table_etran"), parent);
        entier_poser(aller, et::attr("direction", "est_enfant"), 1);
        et::lier(retour, et::attr("direction", "le_connecteur"), c);
        et::lier(retour, et::attr("direction", "le_table"), parent);
        et::lier(retour, et::attr("direction", "le_table_etran"), enfant);
        et::lier(aller, et::attr("direction", "le_direction_src"), retour);
        et::lier(retour, et::attr("direction", "le_direction_src"), aller);
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, m.schema, "repres_velq", 11080);
        // The row is looked for by the connector's name, as the list may hold others; -1 means not
        // found and stops the test below.
        int32_t ligne = -1;
        for (int32_t i = 0; i < liste_get_nb(p.f, 10); ++i)
            if (rangee(p.f, 10, i, 1) == "PLACES") ligne = i;
        ASSERT_GE(ligne, 0);
        // The columns are the connector, the parent's owner, the parent, the child's owner and the
        // child: ORDERS has no owner, hence the two bars together.
        EXPECT_EQ(rangee(p.f, 10, ligne, 5), "PLACES|SALES|CUSTOMER||ORDERS");
        bd_log_debut_nommer(et::base(), "rename");
        et::ecrire_texte(u, et::attr("user", "nom"), "CRM");
        et::ecrire_texte(enfant, et::attr("table", "nom"), "ORDER_LINES");
        bd_log_fin2(et::base(), 0);
        // The same row index is used again. The two renames leave the connector's own name alone,
        // and the page is neither reopened nor refreshed by the test.
        EXPECT_EQ(rangee(p.f, 10, ligne, 5), "PLACES|CRM|CUSTOMER||ORDER_LINES");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The refusals are told apart by message number, 0 meaning accepted: 21102 for a sibling of the
// same name and version, 21021 for a path that is too long, 21103 for a representation that
// already has the path as its name.
TEST(NouveauSchema, SiblingComponentSetAndPathLengthAtTheLimit)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        bd_log_debut_nommer(b, "sibling");
        sous_schema(m, m.schema, "SALES", "1");
        bd_log_fin2(b, 0);
        const meta_attr* nom = et::attr("repres_velq", "s_nom_local");
        const meta_attr* vers = et::attr("repres_velq", "s_vers_local");
        // Checks a name and a version under the model's schema without creating anything, so it
        // can be called repeatedly on the same state. Both values are released before the message
        // is returned.
        auto verifier = [&](const std::string& n, const std::string& v) {
            bd_valeur vn = valeur_texte(nom, n), vv = valeur_texte(vers, v);
            uint32_t message = schema_nouveau_verifier(b, &m.schema, &vn, &vv);
            bd_mem_incr_decr(et::ctx(), &vn, 0);
            bd_mem_incr_decr(et::ctx(), &vv, 0);
            return message;
        };
        EXPECT_EQ(verifier("SALES", "1"), 21102u);
        EXPECT_EQ(verifier("SALES", "2"), 0u) << "another version is another schema";
        EXPECT_EQ(verifier("STOCK", "1"), 0u);

        /* The path's length around a name of n characters, measured as the check builds it. */
        auto longueur = [&](size_t n) {
            hmem c = schema_chemin_get(b, &m.schema);
            bd_valeur vn = valeur_texte(nom, std::string(n, 'N')), vv = valeur_texte(vers, "1");
            schema_chemin_ajouter(c, &vn, &vv);
            bd_mem_incr_decr(et::ctx(), &vn, 0);
            bd_mem_incr_decr(et::ctx(), &vv, 0);
            hmem t = schema_chemin_formater(c, CHEMIN_SANS_DERNIERE_VERSION, nullptr);
            // The length is taken while the block is still held; the text belongs to `t` and
            // cannot be read after mm_decr_refc.
            size_t l = std::strlen(static_cast<const char*>(mm_ptr(et::ctx(), t)));
            mm_decr_refc(et::ctx(), t);
            schema_chemin_liberer(c);
            return l;
        };
        // What the path holds besides the new name. If a one-letter name gives 21 characters,
        // `fixe` is 20: a name of 220 letters then makes exactly 240 and passes, and one of 221
        // makes 241 and is refused.
        const size_t fixe = longueur(1) - 1;
        // The sizes are unsigned: were `fixe` above 240, the subtractions below would wrap round
        // to a huge length instead of going negative.
        ASSERT_LT(fixe, 200u);
        EXPECT_EQ(verifier(std::string(240 - fixe, 'N'), "1"), 0u) << "240 characters fit";
        EXPECT_EQ(verifier(std::string(241 - fixe, 'N'), "1"), 21021u);

        /* A representation of the project already named like the new schema's path. */
        hmem c = schema_chemin_get(b, &m.schema);
        bd_valeur vn = valeur_texte(nom, "STOCK"), vv = valeur_texte(vers, "1");
        schema_chemin_ajouter(c, &vn, &vv);
        bd_mem_incr_decr(et::ctx(), &vn, 0);
        bd_mem_incr_decr(et::ctx(), &vv, 0);
        hmem t = schema_chemin_formater(c, CHEMIN_SANS_DERNIERE_VERSION, nullptr);
        // Copied into a std::string before the block is released, because the text is needed later
        // to name the representation.
        std::string chemin = static_cast<const char*>(mm_ptr(et::ctx(), t));
        mm_decr_refc(et::ctx(), t);
        schema_chemin_liberer(c);
        bd_log_debut_nommer(b, "component set");
        ii rep = creer("represent");
        et::lier(rep, et::attr("represent", "le_projet"), m.projet);
        et::ecrire_texte(rep, et::attr("represent", "nom"), chemin.c_str());
        et::ecrire_texte(rep, et::attr("represent", "version"), "1");
        bd_log_fin2(b, 0);
        // The same name and version were accepted earlier in this test. The representation added
        // in between is the one thing that changed, so the refusal comes from it.
        EXPECT_EQ(verifier("STOCK", "1"), 21103u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The answer depends on the sub-schemas and not just on the schema asked about: a target system
// equal to the schema's own, one the sub-schemas already have, or the absence of sub-schemas each
// make the question pointless.
TEST(SousSchemas, TheQuestionComesOnlyWhenSomeSubSchemaWouldChange)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        bd_log_debut_nommer(b, "targets");
        auto cible = [&](const char* nom, const char* version) {
            ii s = creer("sgbd");
            et::lier(s, et::attr("sgbd", "le_projet"), m.projet);
            et::ecrire_texte(s, et::attr("sgbd", "nom"), nom);
            et::ecrire_texte(s, et::attr("sgbd", "version"), version);
            return s;
        };
        ii a = cible("ALPHA", "1"), beta = cible("BETA", "2");
        // TOP and LONE both have ALPHA 1, but only TOP gets a sub-schema, LOW, which has BETA 2.
        // The pair separates what comes from the schema's own target system from what comes from
        // having something below it.
        ii haut = sous_schema(m, m.schema, "TOP", "1"), seul = sous_schema(m, m.schema, "LONE", "1");
        et::lier(haut, et::attr("repres_velq", "le_sgbd"), a);
        et::lier(seul, et::attr("repres_velq", "le_sgbd"), a);
        ii bas = sous_schema(m, haut, "LOW", "1");
        et::lier(bas, et::attr("repres_velq", "le_sgbd"), beta);
        bd_log_fin2(b, 0);
        EXPECT_FALSE(sous_schemas_demander(b, &haut, "ALPHA", "1")) << "the target system does not change";
        EXPECT_FALSE(sous_schemas_demander(b, &haut, "BETA", "2")) << "the sub-schemas already have it";
        // LOW has BETA 2, so BETA 3 differs from it by the version alone: name and version are
        // both compared. The new target system is given as text and no such occurrence exists in
        // the model.
        EXPECT_TRUE(sous_schemas_demander(b, &haut, "BETA", "3"));
        EXPECT_FALSE(sous_schemas_demander(b, &seul, "BETA", "3")) << "no sub-schema";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Recibler, OpenPagesOfTheScreenShowTheNewOccurrenceAndTheCallbackRuns)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t1 = et::table(m, "ONE"), t2 = et::table(m, "TWO");
        page_test p;
        ouvrir(p, t1, "table", 0);
        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        // The list of page numbers ends with 0. It holds the page now open, so this one is
        // concerned by the call.
        const int32_t pages[] = {page_no_ress_get(p.f), 0};
        static int appels;
        // The lambda captures nothing and can reach the counter because it is static. A static
        // keeps its value between runs, hence the reset.
        appels = 0;
        recibler_rappel rappel = [](fenetre, const ii*, const ii*) { ++appels; };
        ecrans_recibler(e, &t2, 0, rappel, pages);
        ii montre{};
        ecran_table_principale(p.f, &montre);
        EXPECT_TRUE(egaux(montre, t2));
        EXPECT_EQ(appels, 1);
        ecrans_recibler(e, &t2, 0, rappel, pages);
        EXPECT_EQ(appels, 1) << "a page that shows it already is left alone";
        // Names a page other than the one open. The request for `t1` must then leave the window on
        // `t2`.
        const int32_t autres[] = {1, 0};
        ecrans_recibler(e, &t1, 0, rappel, autres);
        ecran_table_principale(p.f, &montre);
        EXPECT_TRUE(egaux(montre, t2)) << "only the pages named";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The bullet depends on the value being null or not, and not on the number: 0 and 1 both give it.
// The digit makes the other distinction: null and 0 both give "0".
TEST(Conversions, BulletsAndZeroOrOne)
{
    qor_run r = qor_lancer({}, [] {
        const meta_attr* a = et::attr("repres_velq", "est_diagramme");
        struct cas {
            bool nul;
            uint32_t n;
            const char* boulet;
            const char* chiffre;
        };
        for (cas c : {cas{true, 0, "", "0"}, cas{false, 0, "\xE2\x80\xA2", "0"}, cas{false, 1, "\xE2\x80\xA2", "1"}}) {
            bd_valeur v{};
            v.type = a->pmtype;
            v.flags = c.nul ? uint32_t(BD_VAL_NUL) : 0u;
            // Copies no more than the type can hold, nor more than the four bytes of `n`. For a
            // type shorter than that, it takes the first bytes, which carry 0 and 1 on a
            // little-endian machine.
            std::memcpy(bd_val(&v), &c.n, std::min<size_t>(sizeof c.n, v.type->longueur));
            // Starts from "x" so that a conversion that writes nothing for a null value fails
            // against the empty text expected.
            char t[16] = "x";
            texte_to_boulet(t, nullptr, nullptr, &v);
            EXPECT_STREQ(t, c.boulet);
            boulet_to_str(t, nullptr, nullptr, &v);
            EXPECT_STREQ(t, c.chiffre);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

// The schema exists only in the open transaction, without even a name. Opening and closing its
// pages must cope with that and hold no block afterwards.
TEST(PagesSchema, PagesOpenedInsideATransactionOnANewSchemaLeaveNothingBehind)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        bd_log_debut_nommer(b, "new schema");
        ii s{};
        bdut_add(b, &s, et::comp("repres_velq"));
        et::lier(s, et::attr("repres_velq", "le_projet"), m.projet);
        for (int32_t dialogue : {11001, 11080}) {
            SCOPED_TRACE(dialogue);
            // Declared inside the loop, so that the screen is freed before the next page opens
            // and, for the last one, before the rollback takes away the schema it shows.
            page_test p;
            ouvrir(p, s, "repres_velq", dialogue);
        }
        bd_log_rollback(b);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Calls the copy operation directly on the screen's data, without its button. It runs twice, once
// with the choice cancelled and once with OTHER chosen, and the data types of both target systems
// are read afterwards.
TEST(CopierVers, TheSelectedDataTypesGoToTheTargetSystemChosenAmongTheOthers)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        bd_log_debut_nommer(b, "targets");
        auto cible = [&](const char* nom) {
            ii s = creer("sgbd");
            et::lier(s, et::attr("sgbd", "le_projet"), m.projet);
            et::ecrire_texte(s, et::attr("sgbd", "nom"), nom);
            return s;
        };
        ii source = cible("SOURCE");
        ii d = creer("type_base");
        et::lier(d, et::attr("type_base", "le_projet"), m.projet);
        et::lier(d, et::attr("type_base", "le_sgbd"), source);
        et::ecrire_texte(d, et::attr("type_base", "nom"), "MONEY");
        bd_log_fin2(b, 0);
        page_test p;
        ouvrir(p, source, "sgbd", 0);
        auto* s = static_cast<ecran_donnees*>(mm_ptr(et::ctx(), p.h));
        const meta_table* types = et::table_de(s->ecran, "type_base");
        ASSERT_NE(types, nullptr);
        // Puts MONEY in the screen's table of data types as its one occurrence; the operation
        // takes what it copies from there.
        ecran_table_set_occ(s, types, 1, &d, 0, 0);
        const meta_attr* les_types = et::attr("sgbd", "les_type_base");
        // OTHER is created once the page is already open, so the choice offered must come from the
        // base as it is when the operation runs.
        bd_log_debut_nommer(b, "another target");
        ii autre = cible("OTHER");
        bd_log_fin2(b, 0);
        /* Runs the operation; the selection offers `offerts` and takes `voulu` (null: cancelled). */
        auto copier = [&](std::vector<ii>* offerts, const ii* voulu) {
            // The answer is installed before the operation, since the dialogue is handled while
            // the call is still running. It notes the occurrences offered in list 4, then
            // double-clicks the one wanted, or presses 2 when none matches.
            gui_repondre_dialogue([offerts, voulu](fenetre dlg) {
                int32_t pris = -1;
                for (int32_t k = 0; k < liste_get_nb(dlg, 4); ++k) {
                    ii o{};
                    occ_liste_item_ligne_get(dlg, 4, uint32_t(k), &o);
                    offerts->push_back(o);
                    if (voulu && egaux(o, *voulu)) pris = k;
                }
                if (pris >= 0) simul_liste_double_clic(dlg, 4, pris);
                else simul_presser(dlg, 2);
            });
            uint32_t avant = s->compteur_operation;
            // The operation comes in two calls: with 0 outside a transaction, then with 1 inside
            // one. The counter must go up by exactly one on the first, whether or not the choice
            // is cancelled.
            sgbd_copier_vers(s, nullptr, types, 0);
            EXPECT_EQ(s->compteur_operation, avant + 1);
            bd_log_debut_nommer(b, "copy");
            sgbd_copier_vers(s, nullptr, types, 1);
            bd_log_fin2(b, 0);
            gui_repondeurs_effacer();
        };
        auto noms = [&](const ii& sgbd) {
            std::vector<std::string> v;
            for (const ii& x : ii_membres(b, &sgbd, les_types)) v.push_back(et::lire_texte(x, et::attr("type_base", "nom")));
            return v;
        };
        std::vector<ii> offerts;
        copier(&offerts, nullptr);
        EXPECT_TRUE(noms(autre).empty()) << "cancelled: nothing copied";
        // With nothing offered, the loop below would pass without checking anything.
        ASSERT_FALSE(offerts.empty());
        bool autre_offert = false;
        for (const ii& o : offerts) {
            EXPECT_FALSE(egaux(o, source)) << "the target system shown is not offered";
            autre_offert = autre_offert || egaux(o, autre);
        }
        EXPECT_TRUE(autre_offert);
        // `copier` appends to the vector, so the first run's offers are removed before the second.
        offerts.clear();
        copier(&offerts, &autre);
        EXPECT_EQ(noms(autre), std::vector<std::string>{"MONEY"});
        EXPECT_EQ(noms(source), std::vector<std::string>{"MONEY"}) << "the original stays";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The events are handed to p70schemas_exec directly, and the return value 1 is part of what is
// checked, for the button as for the typed text.
TEST(PageSchemas, DeleteAsksAndTypingInTheListFindsASchemaByItsLocalName)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "schemas");
        // The local names share no beginning with ONE and TWO: typing "br" or "AL" can find a row
        // only through `s_nom_local`.
        ii bravo = sous_schema(m, m.schema, "ONE", "1"), alpha = sous_schema(m, m.schema, "TWO", "1");
        et::ecrire_texte(bravo, et::attr("repres_velq", "s_nom_local"), "BRAVO");
        et::ecrire_texte(alpha, et::attr("repres_velq", "s_nom_local"), "ALPHA");
        bd_log_fin2(et::base(), 0);
        const meta_ecran* e = ecran_ecran_defaut(et::comp("projet"));
        const meta_page* page = ecran_page_de_liste(e, et::comp("repres_velq"));
        ASSERT_NE(page, nullptr);
        page_test p;
        ouvrir(p, m.projet, "projet", int32_t(page->no_ressource));
        int32_t liste = -1;
        // The list's number is taken from the page's description, type 20 being that of a list
        // here; with several, the last would be kept.
        for (const meta_item* i : page->ppmitem)
            if (i->type == 20) liste = int32_t(i->no_item);
        ASSERT_GE(liste, 0);
        ASSERT_GE(liste_get_nb(p.f, liste), 2);
        /* Delete asks first; No leaves everything as it was. */
        gui_journal_effacer();
        gui_repondre_alerte(REP_NON);
        fen_evt supprimer{};
        supprimer.w[0] = EV_ITEM;
        supprimer.w[1] = 12;
        EXPECT_EQ(p70schemas_exec(p.f, &supprimer), 1);
        // Exactly one alert must have been raised, which also makes the access to its first entry
        // below valid.
        ASSERT_EQ(gui_journal().size(), 1u);
        EXPECT_NE(gui_journal()[0].texte.find("Do you really want to delete the selected schemas?"), std::string::npos);
        EXPECT_TRUE(bd_pii_existe(et::base(), &bravo));
        gui_repondeurs_effacer();
        // One text is in lower case and the other in upper case, while both local names are in
        // upper case: the search takes no account of case.
        for (auto [tape, voulu] : {std::pair{"br", bravo}, std::pair{"AL", alpha}}) {
            SCOPED_TRACE(tape);
            fen_evt ev{};
            ev.w[0] = EV_LISTE_FRAPPE;
            ev.w[1] = liste;
            ev.w[2] = reinterpret_cast<intptr_t>(tape);
            EXPECT_EQ(p70schemas_exec(p.f, &ev), 1);
            // Starting from -1 gives the first selected row. The row is then turned into its
            // occurrence, so the check does not depend on how the list is sorted.
            int32_t ligne = liste_get_suivant(p.f, liste, -1);
            ASSERT_GE(ligne, 0);
            ii choisi{};
            item_vec_get(p.f, liste, uint32_t(ligne), &choisi);
            EXPECT_TRUE(egaux(choisi, voulu));
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Goes through the page's own buttons, and checks both the project's members in the base and the
// rows on screen after each action.
TEST(PageSchemas, AddAndDeleteWorkOnTheProjectsSchemas)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "schemas");
        ii bravo = sous_schema(m, m.schema, "ONE", "1");
        et::ecrire_texte(bravo, et::attr("repres_velq", "s_nom_local"), "BRAVO");
        bd_log_fin2(et::base(), 0);
        const meta_attr* schemas = et::attr("projet", "les_repres_velq");
        const size_t avant = ii_membres(et::base(), &m.projet, schemas).size();
        page_test p;
        ouvrir(p, m.projet, "projet", 11000);
        const int32_t lignes = liste_get_nb(p.f, 10);

        /* Delete takes the selected schema once Yes is answered. */
        int32_t ligne = -1;
        for (int32_t k = 0; k < lignes && ligne < 0; ++k) {
            ii x{};
            item_vec_get(p.f, 10, uint32_t(k), &x);
            if (egaux(x, bravo)) ligne = k;
        }
        ASSERT_GE(ligne, 0);
        // The selection comes first as it tells the button what to delete, and the answer must be
        // queued before the press that raises the question.
        simul_liste_choisir(p.f, 10, ligne);
        gui_repondre_alerte(REP_OUI);
        simul_presser(p.f, 12);
        gui_repondeurs_effacer();
        EXPECT_FALSE(bd_pii_existe(et::base(), &bravo));
        EXPECT_EQ(ii_membres(et::base(), &m.projet, schemas).size(), avant - 1);
        EXPECT_EQ(liste_get_nb(p.f, 10), lignes - 1);

        /* Add makes a schema of the project with the local name and version typed. */
        simul_saisir(p.f, 13, "DELTA");
        simul_saisir(p.f, 14, "2");
        simul_presser(p.f, 9);
        bool vu = false;
        // Name and version must be found on the same schema; two schemas having one each would not
        // do.
        for (const ii& x : ii_membres(et::base(), &m.projet, schemas))
            vu = vu || (et::lire_texte(x, et::attr("repres_velq", "s_nom_local")) == "DELTA" &&
                        et::lire_texte(x, et::attr("repres_velq", "s_vers_local")) == "2");
        EXPECT_TRUE(vu) << "the new schema belongs to the project";
        // One row went with BRAVO and one came with DELTA, so the count is back to that read at
        // the start.
        EXPECT_EQ(liste_get_nb(p.f, 10), lignes);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Opens the screens by name, without giving a page: the page number checked is the one the screen
// picks by itself.
TEST(PagesListes, SchemasAndActionsOpenAtTheirOwnPagesWhoseListsShowTheMembers)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "ORDERS");
        bd_log_debut_nommer(et::base(), "schema and action");
        sous_schema(m, m.schema, "SALES", "1");
        ii a = creer("action");
        et::lier(a, et::attr("action", "le_table"), t);
        et::lier(a, et::attr("action", "le_repres_velq"), m.schema);
        et::ecrire_texte(a, et::attr("action", "nom"), "LIST ORDERS");
        bd_log_fin2(et::base(), 0);
        struct cas {
            const char* ecran;
            ii occ;
            int32_t page;
            const char* membre;
        };
        for (const cas& c : {cas{"e70schemas", m.projet, 11000, "SALES"}, cas{"e27actions", m.schema, 11090, "LIST ORDERS"}}) {
            SCOPED_TRACE(c.ecran);
            fenetre f = ecran_ouvrir_sur(appli()->bureau, c.ecran, et::base(), &c.occ);
            ASSERT_NE(f, 0u);
            EXPECT_EQ(page_no_ress_get(f), c.page);
            bool vu = false;
            for (int32_t k = 0; k < liste_get_nb(f, 10); ++k) {
                char x[256] = "";
                liste_get_texte(f, 10, k, 0, x, sizeof x);
                vu = vu || std::string(x) == c.membre;
            }
            EXPECT_TRUE(vu) << "the list field of the page shows " << c.membre;
            // These windows come from ecran_ouvrir_sur and have no page_test to free them, so the
            // screens are released here, before the next case and the final count of blocks.
            ecrans_liberer_tous();
        }
        /* The schema list pages' body is bound under its first name too. */
        EXPECT_EQ(meta_callbacks_chercher("p102colonnes_exec(zoq)"), reinterpret_cast<meta_procedure>(&p102colonnes_exec));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

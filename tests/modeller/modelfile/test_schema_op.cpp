/*
** Detach, Attach and the schema chooser inside a real run of qor: a
** sub-schema detached into a new file and attached back gives the same
** hierarchy; a hierarchy attached into another database keeps its links;
** the checks that keep the dialog open; the chooser's entries, titles and
** answers; the colour repair; what the commits leave pending is the
** operation's to report, not shown halfway; nothing they commit propagates;
** the report of a failed detach written whole, or its failure said.
*/
#include "../integration/schemas/schemas_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/integration/integration.h"
#include "modeller/integration/scopes/portees.h"
#include "modeller/modelfile/schema_op.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_temps.h"
#include "platform/base/task.h"

#include <array>
#include <filesystem>
#include <map>

using namespace essai_sch;

namespace {

// Lists the direct sub-schemas only, in the order the enumeration yields them; arbre does the
// descent and the sorting. The enumeration rewrites x at each step, which is why the vector stores
// copies and why x is read only after ii_enum_suivant has returned true.
std::vector<ii> sous(bd_base* b, const ii& s)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &s, attr("repres_velq", "les_repres_velq_so"), &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

/* "NAME[T1(C1),...]{SUB...}" of a schema and its sub-tree. */
std::string arbre(bd_base* b, const ii& s)
{
    // The hierarchy fixture's SUB gives "SUB[T(C1,C2)]{SUB2[U(X)]}": the schema's own tables in
    // brackets, then one entry per sub-schema in braces. Comparing two such strings compares
    // names, tables, columns and nesting at once, but not links such as le_table_su or any keys,
    // which the tests check apart.
    std::string t = texte(b, s, "repres_velq", "s_nom_local") + "[";
    std::vector<std::string> ts = tables(b, s);
    for (size_t i = 0; i < ts.size(); ++i) t += (i ? "," : "") + ts[i];
    t += "]";
    std::vector<std::string> enfants;
    for (const ii& x : sous(b, s)) enfants.push_back(arbre(b, x));
    // The sub-schemas are sorted by their finished text, so a hierarchy detached and attached back
    // compares equal even if its sub-schemas are enumerated in another order.
    std::sort(enfants.begin(), enfants.end());
    // A schema without sub-schemas gets no braces at all, so a root left with only its table reads
    // "R[T1(C1)]", not "R[T1(C1)]{}".
    if (!enfants.empty()) {
        t += "{";
        for (size_t i = 0; i < enfants.size(); ++i) t += (i ? "," : "") + enfants[i];
        t += "}";
    }
    return t;
}

// Creates the table and its columns inside one log guard, so a schema is not committed with half a
// table. Each column is linked both to its table and to the table's schema; both links have to be
// set here.
ii table_ajouter(bd_base* b, const ii& schema, const char* nom, std::initializer_list<const char*> colonnes)
{
    bd_log_garde g(b, "table");
    ii t{};
    bdut_add(b, &t, mf::comp("table"));
    lier(b, t, "table", "le_repres_velq", schema);
    texte_poser(b, t, "table", "nom", nom);
    uint32_t seq = 0;
    for (const char* n : colonnes) {
        ii c{};
        bdut_add(b, &c, mf::comp("colonne"));
        lier(b, c, "colonne", "le_repres_velq", schema);
        lier(b, c, "colonne", "le_table", t);
        texte_poser(b, c, "colonne", "nom", n);
        // The increment happens before the value is stored: the first column gets sequence 10, the
        // second 20, and so on. The columns therefore keep the order of the initializer list.
        entier_poser(b, c, "colonne", "sequence", seq += 10);
    }
    g.fin();
    bd_log_reset(b);
    return t;
}

/* A root R with SUB (T(C1,C2)) and, under SUB, SUB2 (U(X)). */
struct hierarchie {
    // m has to stay declared before b: members are initialised in declaration order and b is read
    // from m.base.
    modele m;
    bd_base* b;
    ii sub{}, sub2{};
    hierarchie() : m(modele_creer(1, 1)), b(m.base)
    {
        // SUB has to exist before SUB2, which takes it as its parent. The root already holds
        // T1(C1), made by modele_creer(1, 1), so the whole tree is three schemas deep with one
        // table in each.
        sub = schema_ajouter(b, m, m.schema, "SUB");
        sub2 = schema_ajouter(b, m, sub, "SUB2");
        table_ajouter(b, sub, "T", {"C1", "C2"});
        table_ajouter(b, sub2, "U", {"X"});
        bd_log_reset(b);
    }
};

// Builds by hand the request the dialog would otherwise fill. It describes the source only: a test
// adds its own target, or nouveau_fichier, and the options it is about, such as supprimer_apres,
// niveaux or copier_tout.
schema_op_rec operation(int mode, bd_base* b, const ii& projet, const ii& schema)
{
    schema_op_rec r{};
    r.mode = mode;
    r.base_source = b;
    r.projet_source = projet;
    r.schema_source = schema;
    schema_racine_get(b, &r.racine_source, &schema);
    // The depth counts the source schema itself: SUB with SUB2 below it gives 2. The check on
    // levels lost by a delete quotes this kind of count in its message.
    r.profondeur = schema_profondeur(b, &schema);
    r.source_prioritaire = r.fusionner_commentaires = 1;
    r.rapport_offert = 1;
    return r;
}

// Reads a key attribute as a 64-bit number, with 0 standing for a null value. An expected 0
// therefore means that no key is recorded, as for ts_super once a table is linked to its super
// table again.
uint64_t ts_de(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    uint64_t t = 0;
    // The flag is tested first because a null value has no content to copy; t then keeps its 0.
    // The bytes are copied with memcpy instead of read through a cast pointer, so neither
    // alignment nor aliasing matters.
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&t, bd_val(&v), sizeof t);
    return t;
}

/* The chooser's list as the user sees it, then the responder's own action. */
struct choix_vu {
    std::string titre;
    std::vector<std::string> lignes;
    // Stays -1 when the list opens with no row selected, which is what the cases without a current
    // schema expect.
    int32_t preselection = -1;
};
// Arms the answer to the next dialog, so it has to be called before schema_choisir_dlg, which
// opens it. vu is kept as a pointer and filled only while the dialog is up: it must outlive that
// call. Rows are appended, so each dialog needs a fresh choix_vu.
void choix_repondre(choix_vu* vu, std::function<void(fenetre)> action)
{
    gui_repondre_dialogue([vu, action](fenetre dlg) {
        char t[256] = "";
        fen_get_titre(dlg, t, sizeof t);
        vu->titre = t;
        for (int32_t i = 0, n = liste_get_nb(dlg, 4); i < n; ++i) {
            char l[512] = "";
            liste_get_texte(dlg, 4, i, 0, l, sizeof l);
            vu->lignes.push_back(l);
        }
        // Searching from -1 gives the first selected row. It is read before the action runs, since
        // the action may choose a row itself and hide what the dialog had preselected.
        vu->preselection = liste_get_suivant(dlg, 4, -1);
        action(dlg);
    });
}

}  // namespace

TEST(SchemaOp, DetachIntoANewFileThenAttachBackGivesTheHierarchyAgain)
{
    /* Every schema with its diagram and window, deleted or copied with it. */
    avec_diagrammes avec;
    qor_run run = lancer([&] {
        hierarchie h;
        bd_base* b = h.b;
        /* SUB's table T is derived from the root's T1. */
        ii t1 = suivre(b, h.m.schema, "repres_velq", "les_table");
        {
            bd_log_garde g(b, "derived");
            // The derivation crosses from SUB to the root inside one project. Detaching SUB has to
            // cut this link, and attaching it back has to restore it; the checks on le_table_su
            // and ts_super below follow it through both.
            lier(b, suivre(b, h.sub, "repres_velq", "les_table"), "table", "le_table_su", t1);
            g.fin();
            bd_log_reset(b);
        }
        // Taken after the set-up and before the detach: the attach at the end has to give exactly
        // this string again.
        const std::string avant = arbre(b, h.m.schema);
        const uint32_t projets = bd_get_nb_projet(b);
        const uint32_t categories = nombre(b, h.m.schema, "repres_velq", "les_categ_action");
        /* Detach SUB with its sub-tree into a new file, deleting it here. */
        schema_op_rec d = operation(SOP_DETACHER, b, h.m.projet, h.sub);
        d.nouveau_fichier = 1;
        d.supprimer_apres = 1;
        EXPECT_EQ(d.profondeur, 2u);
        // The check returns 1 when the operation may go on and 2 when the dialog has to stay open.
        // Nothing is asked here because both levels are copied before SUB is deleted.
        ASSERT_EQ(schema_op_verifier(&d), 1);
        ASSERT_EQ(schema_detacher_executer(&d), 1) << d.rapport;
        const std::string racine = texte(b, h.m.schema, "repres_velq", "s_nom_local");
        // No braces are left after the root's table: SUB was deleted, and SUB2 with it.
        EXPECT_EQ(arbre(b, h.m.schema), racine + "[T1(C1)]");
        ASSERT_EQ(bd_get_nb_projet(b), projets + 1) << "the new file's project is loaded";
        ii detache = d.nouveau_schema;
        // The detached schema is the root of its own project now, so it has no super-schema link.
        // What ties it to its origin is the key in s_ts_super, which the attach further down uses
        // to find its target.
        EXPECT_TRUE(cpt::est_nul(b, &detache, attr("repres_velq", "le_repres_velq_su")));
        EXPECT_EQ(arbre(b, detache), "SUB[T(C1,C2)]{SUB2[U(X)]}");
        EXPECT_EQ(ts_de(b, detache, "repres_velq", "s_ts_super"), bd_get_ts(b, &h.m.schema))
            << "the detached schema remembers its super-schema";
        ii t_detache = suivre(b, detache, "repres_velq", "les_table");
        const ii su_detache = suivre(b, t_detache, "table", "le_table_su");
        EXPECT_TRUE(ii_est_nul(&su_detache)) << "no link across projects";
        EXPECT_EQ(ts_de(b, t_detache, "table", "ts_super"), bd_get_ts(b, &t1)) << "but the key of its super table";
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        EXPECT_EQ(texte(b, t_detache, "table", "id_pont").rfind("ZEBQOR", 0), 0u) << "and its origin's identity";
        ii projet_detache = suivre(b, detache, "repres_velq", "le_projet");
        EXPECT_NE(projet_detache.objet, h.m.projet.objet);

        /* Attach it back: the recorded super-schema is the proposed target. */
        schema_op_rec a = operation(SOP_ATTACHER, b, projet_detache, detache);
        // Sets the target from the key recorded in s_ts_super; the test itself names no target.
        // The root is still loaded in the same database, so the key leads back to it.
        schema_op_cible_defaut(&a);
        EXPECT_EQ(a.base_cible, b);
        EXPECT_EQ(a.schema_cible.objet, h.m.schema.objet);
        ASSERT_EQ(schema_op_verifier(&a), 1);
        // relier is 1 here, where the schema returns to the super-schema it recorded. In the test
        // that attaches into another database it is 0.
        EXPECT_EQ(a.relier, 1u);
        ASSERT_EQ(schema_detacher_executer(&a), 1) << a.rapport;
        EXPECT_EQ(arbre(b, h.m.schema), avant);
        EXPECT_EQ(nombre(b, h.m.schema, "repres_velq", "les_categ_action"), categories)
            << "the action categories that came along are the root's own again";
        ii revenu = a.nouveau_schema;
        // Once the real link to the super-schema exists again, the recorded key is cleared. The
        // same goes for the table's ts_super below, so a schema holds either the link or the key.
        EXPECT_TRUE(cpt::est_nul(b, &revenu, attr("repres_velq", "s_ts_super")));
        EXPECT_EQ(suivre(b, revenu, "repres_velq", "le_projet").objet, h.m.projet.objet);
        ii t_revenu = suivre(b, revenu, "repres_velq", "les_table");
        EXPECT_EQ(suivre(b, t_revenu, "table", "le_table_su").objet, t1.objet) << "the recorded key finds T1 again";
        EXPECT_EQ(ts_de(b, t_revenu, "table", "ts_super"), 0u);
        EXPECT_EQ(arbre(b, detache), "SUB[T(C1,C2)]{SUB2[U(X)]}") << "an attach leaves its source";
    });
    // An ASSERT that fails inside the lambda leaves the lambda only, so these checks still run.
    // corps_execute tells a run that reached the test body from one that merely ended with status
    // 0, and blocs_restants counts the blocks left at the end.
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SchemaOp, TheChooserListsProjectsAndSchemasUnderTheTitleOfWhatItShows)
{
    qor_run run = lancer([&] {
        {
            /* No model open: nothing to list, titled as a schema selection. */
            choix_vu vu;
            // Item 2 is the dialog's Cancel and item 1 its OK, here as in the cases below.
            choix_repondre(&vu, [](fenetre dlg) { simul_presser(dlg, 2); });
            bd_base* base = nullptr;
            ii x{};
            EXPECT_EQ(schema_choisir_dlg(0, &base, &x, nullptr, nullptr, nullptr, 0, nullptr), 0) << "cancelled";
            EXPECT_EQ(vu.titre, "Schema Selection ");
            EXPECT_TRUE(vu.lignes.empty());
        }
        hierarchie h;
        bd_base* b = h.b;
        struct cas {
            const char* nom;
            schema_choix_filtre filtre;
            int mode;
            const ii* courant;
            const char* titre;
            size_t nb;
            int32_t preselection;
            int32_t choix;          /* row chosen, -1 cancels */
        };
        // The chooser offers its "New File" row by calling the filter with a null base, so this
        // filter accepts that call before it looks at any occurrence. Held in a static variable,
        // the converted lambda is one pointer, which the loop compares to recognise this case.
        static const schema_choix_filtre projets_et_nouveau = [](bd_base* base, const ii* o, void*) {
            // The conditional applies to the whole disjunction: (no base, or a project) gives 1,
            // anything else 0. The null test has to come first, as o is not to be read without a
            // base.
            return !base || ii_to_pmcomp(base, o->objet) == mf::comp("projet") ? 1 : 0;
        };
        // The fixture has one project and three schemas. No filter lists all 4; the schema filter
        // lists 3, where SUB2 is row 2 after the root and SUB; projects with New File give 2. In
        // the last case the title says projects though the rows are schemas, because the mode
        // decides the title.
        const cas cas_[] = {
            {"everything", nullptr, 0, nullptr, "Project or Schema Selection ", 4, -1, 2},
            {"schemas, from the current one", &schemas_filtre, 0, &h.sub2, "Schema Selection ", 3, 2, 0},
            {"projects and New File", projets_et_nouveau, 0, nullptr, "Project Selection ", 2, 0, 0},
            {"a nonzero mode titles projects", &schemas_filtre, 1, nullptr, "Project Selection ", 3, -1, -1},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.nom);
            choix_vu vu;
            choix_repondre(&vu, [&](fenetre dlg) {
                if (c.choix < 0) {
                    simul_presser(dlg, 2);
                    return;
                }
                simul_liste_choisir(dlg, 4, c.choix);
                simul_presser(dlg, 1);
            });
            // An impossible address, used only as a marker: the nullptr expected after choosing
            // New File can then come only from the chooser. x starts as the project for the same
            // reason, to show whether it was written.
            bd_base* base = reinterpret_cast<bd_base*>(uintptr_t(1));
            ii x = h.m.projet;
            const int rep = schema_choisir_dlg(0, &base, &x, nullptr, c.courant, c.filtre, c.mode, nullptr);
            EXPECT_EQ(vu.titre, c.titre);
            EXPECT_EQ(vu.lignes.size(), c.nb) << ::testing::PrintToString(vu.lignes);
            EXPECT_EQ(vu.preselection, c.preselection);
            if (c.choix < 0) {
                EXPECT_EQ(rep, 0);
                EXPECT_EQ(x.objet, h.m.projet.objet) << "a cancel leaves the outputs";
                continue;
            }
            EXPECT_EQ(rep, 1);
            const bool nouveau = c.filtre == projets_et_nouveau;
            // New File is the first row exactly when the filter accepts a null base. Passing no
            // filter lists every project and schema but not this row.
            EXPECT_EQ(vu.lignes.front() == "New File", nouveau);
            if (nouveau) {
                EXPECT_EQ(base, nullptr);
                EXPECT_TRUE(ii_est_nul(&x));
            } else {
                EXPECT_EQ(base, b);
                EXPECT_FALSE(ii_est_nul(&x));
            }
        }
        /* The rows: the project, then its schemas depth first, each titled with its path. */
        choix_vu vu;
        choix_repondre(&vu, [](fenetre dlg) { simul_presser(dlg, 2); });
        // Both outputs may be null when the answer is a cancel. The database is given explicitly
        // this time, and neither a filter nor a current schema is set, so the list is the full
        // one.
        schema_choisir_dlg(0, nullptr, nullptr, b, nullptr, nullptr, 0, nullptr);
        ASSERT_EQ(vu.lignes.size(), 4u);
        // " - SUB" is 6 characters and " - SUB/SUB2" 11, so only the end of each row is compared.
        // The path starts below the root, whose name does not appear in it.
        EXPECT_EQ(vu.lignes[2].substr(vu.lignes[2].size() - 6), " - SUB");
        EXPECT_EQ(vu.lignes[3].substr(vu.lignes[3].size() - 11), " - SUB/SUB2");
        // The collected list includes the starting schema: the root, SUB and SUB2 make 3.
        EXPECT_EQ(schemas_sous_collecter(b, &h.m.schema).size(), 3u);
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SchemaOp, ChecksKeepTheDialogOpenOnRefusalsAndAskBeforeGoingOn)
{
    qor_run run = lancer([&] {
        hierarchie h;
        bd_base* b = h.b;
        // A third level below SUB, which is why the message about lost levels says 3. It carries
        // the same name as its parent, and it also serves as a target deep inside the source's own
        // sub-tree.
        ii autre = schema_ajouter(b, h.m, h.sub2, "SUB2");
        struct cas {
            const char* nom;
            ii cible;               /* schema to attach under */
            // supprimer asks for the source to be deleted after the copy. niveaux limits how many
            // levels are copied, counted from the source schema, and 0 sets no limit.
            uint32_t supprimer, niveaux;
            int reponse;            /* the box's answer, 0 none asked */
            int attendu;
            const char* message;    /* start of the box's text */
            // What the request must hold after the check. The first case is refused with its
            // delete option still 1, and a name already taken sets conflit_nom to 1 without
            // stopping the operation.
            uint32_t supprimer_apres, conflit;
        };
        // SUB may not go inside itself when it is deleted afterwards, while a copy there is only
        // confirmed. With one level copied out of three, the delete would lose the two lower ones:
        // No gives 2 and keeps the dialog open, Yes gives 1. The root already has a SUB, hence the
        // name conflict in the fourth case.
        const cas cas_[] = {
            {"inside its own sub-tree, deleting", h.sub2, 1, 0, REP_OK, 2, "The source schema may not be detached", 1, 0},
            {"inside its own sub-tree, copying: cancelled", h.sub2, 0, 0, REP_ANNULER, 2, "The source schema will be copied", 0, 0},
            {"inside its own sub-tree, copying: accepted", autre, 0, 0, REP_OK, 1, "The source schema will be copied", 0, 0},
            {"a name taken under the target", h.m.schema, 0, 0, REP_OK, 1, "A schema with the same name", 0, 1},
            {"levels lost by a delete: No", ii{}, 1, 1, REP_NON, 2, "Sub-schemas will be lost (there is 3 levels", 0, 0},
            {"levels lost by a delete: Yes", ii{}, 1, 1, REP_OUI, 1, "Sub-schemas will be lost", 1, 0},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.nom);
            schema_op_rec r = operation(SOP_DETACHER, b, h.m.projet, h.sub);
            r.supprimer_apres = c.supprimer;
            r.niveaux = c.niveaux;
            // The two cases about lost levels carry a null target and leave the target fields of
            // the request empty.
            if (!ii_est_nul(&c.cible)) {
                r.base_cible = b;
                r.schema_cible = c.cible;
                r.projet_cible = h.m.projet;
            }
            // The journal is emptied for each case, so that its last entry can only be the box
            // raised by this check. The answer is armed before the call because the box opens
            // inside it.
            gui_journal_effacer();
            gui_repondre_alerte(c.reponse);
            EXPECT_EQ(schema_op_verifier(&r), c.attendu);
            ASSERT_FALSE(gui_journal().empty());
            EXPECT_EQ(gui_journal().back().texte.rfind(c.message, 0), 0u) << gui_journal().back().texte;
            EXPECT_EQ(r.supprimer_apres, c.supprimer_apres);
            EXPECT_EQ(r.conflit_nom, c.conflit);
        }
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SchemaOp, AHierarchyAttachedIntoAnotherDatabaseKeepsItsLinks)
{
    qor_run run = lancer([&] {
        // A second modele_creer adds its project to the current database, as the test on a taken
        // root name relies on. Saving B and loading it as a new base is what gives a separate
        // database.
        modele mb = modele_creer(1, 1, "B");
        ASSERT_EQ(sauver(mb, "b.qor"), 1);
        bd_base* b2 = charger("b.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(b2, nullptr);
        modele cible = dernier(b2);
        hierarchie h;
        bd_base* b = h.b;
        ii user{}, t = suivre(b, h.sub, "repres_velq", "les_table");
        ii v = table_ajouter(b, h.sub, "V", {"Y"});
        ii cn{}, dp{}, dc{};
        {
            bd_log_garde g(b, "links");
            // The user belongs to the project and not to SUB. Copying the sub-tree alone would
            // miss it, so the copied table shows whether owners outside the schema are brought
            // along too.
            bdut_add(b, &user, mf::comp("user"));
            lier(b, user, "user", "le_projet", h.m.projet);
            texte_poser(b, user, "user", "nom", "OWNER2");
            lier(b, t, "table", "le_user", user);
            bdut_add(b, &cn, mf::comp("connecteur"));
            lier(b, cn, "connecteur", "le_repres_velq", h.sub);
            texte_poser(b, cn, "connecteur", "nom", "R");
            // Makes the two ends of the connector as mirror images: dp sits on T and faces V with
            // 0 for est_enfant and extremite, dc sits on V and faces T with 1 for both.
            for (auto [d, x, autre, e] : {std::tuple{&dp, t, v, 0u}, {&dc, v, t, 1u}}) {
                bdut_add(b, d, mf::comp("direction"));
                lier(b, *d, "direction", "le_repres_velq", h.sub);
                lier(b, *d, "direction", "le_connecteur", cn);
                lier(b, *d, "direction", "le_table", x);
                lier(b, *d, "direction", "le_table_etran", autre);
                entier_poser(b, *d, "direction", "est_enfant", e);
                entier_poser(b, *d, "direction", "extremite", e);
            }
            // Each direction points at the other, so these links can be set only once the loop has
            // made both.
            lier(b, dp, "direction", "le_direction_src", dc);
            lier(b, dc, "direction", "le_direction_src", dp);
            g.fin();
            bd_log_reset(b);
        }
        const std::string source = arbre(b, h.sub);

        schema_op_rec a = operation(SOP_ATTACHER, b, h.m.projet, h.sub);
        // The target is given in full here: base, project and schema. Nothing recorded in SUB
        // could lead to it, since SUB was not detached from that database.
        a.base_cible = b2;
        a.projet_cible = cible.projet;
        a.schema_cible = cible.schema;
        ASSERT_EQ(schema_op_verifier(&a), 1);
        EXPECT_EQ(a.relier, 0u);
        ASSERT_EQ(schema_detacher_executer(&a), 1) << a.rapport;
        // The new schema lives in the target database, so everything read from it below goes
        // through b2. With b the same identifier would be looked up in the wrong base.
        ii n = a.nouveau_schema;
        EXPECT_EQ(suivre(b2, n, "repres_velq", "le_repres_velq_su").objet, cible.schema.objet);
        EXPECT_EQ(arbre(b2, n), source);
        EXPECT_EQ(arbre(b, h.sub), source) << "the source stays where it was";

        /* The copied connector joins the copied tables, the copied table its copied owner. */
        ii cn2 = suivre(b2, n, "repres_velq", "les_connecteur");
        ASSERT_FALSE(ii_est_nul(&cn2));
        std::vector<std::string> bouts;
        ii d{};
        ii_enum e;
        ii_enum_debut(b2, &e, 0, &cn2, attr("connecteur", "les_direction"), &d);
        while (ii_enum_suivant(&e)) {
            ii x = suivre(b2, d, "direction", "le_table");
            // Checking the schema of each table shows that the connector joins the copies made
            // under n. A name alone would not tell them from other tables called T or V.
            EXPECT_EQ(suivre(b2, x, "table", "le_repres_velq").objet, n.objet);
            EXPECT_EQ(suivre(b2, d, "direction", "le_repres_velq").objet, n.objet);
            bouts.push_back(texte(b2, x, "table", "nom"));
        }
        ii_enum_fin(&e);
        std::sort(bouts.begin(), bouts.end());
        EXPECT_EQ(bouts, (std::vector<std::string>{"T", "V"}));
        ii t2{};
        ii_enum et;
        ii_enum_debut(b2, &et, 0, &n, attr("repres_velq", "les_table"), &t2);
        while (ii_enum_suivant(&et)) {
            // If no table were named T, this loop would check nothing. The names compared just
            // above already show that the new schema has one.
            if (texte(b2, t2, "table", "nom") != "T") continue;
            ii u = suivre(b2, t2, "table", "le_user");
            ASSERT_FALSE(ii_est_nul(&u));
            EXPECT_EQ(texte(b2, u, "user", "nom"), "OWNER2");
            // The copied owner has to belong to the target project, as the original belongs to its
            // own.
            EXPECT_EQ(suivre(b2, u, "user", "le_projet").objet, cible.projet.objet);
        }
        ii_enum_fin(&et);
        // The test loaded this database itself, so it also releases it, before the run counts the
        // blocks left.
        data_base_liberer(b2);
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SchemaOp, DetachThroughItsDialogOffersToDeleteASubSchemaAndANewFile)
{
    /* Every schema with its diagram and window, deleted or copied with it. */
    avec_diagrammes avec;
    qor_run run = lancer([&] {
        hierarchie h;
        bd_base* b = h.b;
        // Stands in for the window the command is called from; only the database, the project, the
        // schema shown and its root are filled.
        fen_repres f{};
        f.base = b;
        f.projet = h.m.projet;
        f.repres = h.sub;
        f.repres_racine = h.m.schema;
        std::string source, cible, niveaux;
        // Neither value can be -1 after the dialog has been read, so a responder that did not run
        // would fail the checks below.
        int supprimer = -1, actif = -1;
        // The responder runs inside schema_operation, while the locals it captures by reference
        // are still alive. It reads the defaults before typing anything, so they are the dialog's
        // own.
        gui_repondre_dialogue([&](fenetre dlg) {
            source = dlg_libelle(dlg, 4);
            cible = dlg_libelle(dlg, 7);
            supprimer = dlg_get_porte(dlg, 14);
            actif = dlg_est_actif_item(dlg, 1);
            simul_saisir(dlg, 13, "1x");
            // Pressing OK runs the checks, and these ask about the level that would be lost. The
            // answer therefore has to be ready before the button is pressed.
            gui_repondre_alerte(REP_OUI);
            niveaux = dlg_libelle(dlg, 13);
            simul_presser(dlg, 1);
        });
        const uint32_t projets = bd_get_nb_projet(b);
        EXPECT_EQ(schema_operation(&f, nullptr, SOP_DETACHER), 1);
        EXPECT_EQ(source.substr(source.size() - 6), " - SUB");
        EXPECT_EQ(cible, "New File");
        EXPECT_EQ(supprimer, 1) << "a sub-schema is deleted after its detach by default";
        EXPECT_EQ(actif, 1);
        EXPECT_EQ(niveaux, "1") << "the levels field takes digits only";
        // SUB and SUB2 are 2 levels and only 1 is asked for, so SUB2 would vanish with the delete.
        // The Yes lets it go on: the new file holds SUB alone, and nothing is left under the root.
        EXPECT_EQ(gui_journal().back().texte.rfind("Sub-schemas will be lost (there is 2 levels", 0), 0u);
        EXPECT_TRUE(sous(b, h.m.schema).empty());
        ASSERT_EQ(bd_get_nb_projet(b), projets + 1);
        modele n = dernier(b);
        EXPECT_EQ(arbre(b, n.schema), "SUB[T(C1,C2)]") << "one level copied";
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SchemaOp, CopyToFileOfASubSchemaSavesTheCopyAndLeavesTheDatabaseAsItWas)
{
    /* Every schema with its diagram and window, deleted or copied with it. */
    avec_diagrammes avec;
    qor_run run = lancer([&] {
        hierarchie h;
        bd_base* b = h.b;
        const uint32_t projets = bd_get_nb_projet(b);
        const std::string avant = arbre(b, h.m.schema);
        schema_op_rec r = operation(SOP_FICHIER, b, h.m.projet, h.sub);
        r.nouveau_fichier = 1;
        r.nom_sauver = "sub.qor";
        ASSERT_EQ(schema_detacher_executer(&r), 1) << r.rapport;
        // The project count is unchanged, so the project made for the copy does not stay loaded.
        // The file itself is checked by loading it into a separate base.
        EXPECT_EQ(bd_get_nb_projet(b), projets);
        EXPECT_EQ(arbre(b, h.m.schema), avant);
        bd_base* b2 = charger("sub.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(b2, nullptr);
        modele copie = dernier(b2);
        EXPECT_EQ(arbre(b2, copie.schema), "SUB[T(C1,C2)]{SUB2[U(X)]}");
        data_base_liberer(b2);
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SchemaOp, ARootNameTakenInTheTargetProjectIsRenamedAtTheCommit)
{
    qor_run run = lancer([&] {
        hierarchie h;
        bd_base* b = h.b;
        modele autre = modele_creer(0, 0);
        // The clash needs both projects in one database, since the target is reached through b
        // below.
        ASSERT_EQ(autre.base, b);
        {
            bd_log_garde g(b, "name");
            texte_poser(b, autre.schema, "repres_velq", "s_nom_local", "SUB");
            g.fin();
            bd_log_reset(b);
        }
        schema_op_rec r = operation(SOP_DETACHER, b, h.m.projet, h.sub);
        r.base_cible = b;
        // With a target project but no target schema, the copy becomes a root of that project. Its
        // name then has to differ from the one of the root already there, which was just set to
        // SUB.
        r.projet_cible = autre.projet;
        /* The sub-schema's model is named by its path below its old root: no clash seen yet. */
        ASSERT_EQ(schema_op_verifier(&r), 1);
        // The check passes without noticing the clash, so the rename happens during the execution.
        // The caller learns of it only through message, which has to be SOP_MSG_RENOMME.
        EXPECT_EQ(r.conflit_nom, 0u);
        ASSERT_EQ(schema_detacher_executer(&r), 1) << r.rapport;
        EXPECT_EQ(suivre(b, r.nouveau_schema, "repres_velq", "le_projet").objet, autre.projet.objet);
        // The newcomer takes the suffix; the schema that already held the name keeps it, as the
        // check on autre shows.
        EXPECT_EQ(texte(b, r.nouveau_schema, "repres_velq", "s_nom_local"), "SUB.1");
        EXPECT_EQ(r.message, uint32_t(SOP_MSG_RENOMME));
        EXPECT_EQ(texte(b, autre.schema, "repres_velq", "s_nom_local"), "SUB");
        EXPECT_EQ(tables(b, r.nouveau_schema), std::vector<std::string>{"T(C1,C2)"});
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SchemaOp, AColourComponentOf0x8000IsStoredBackAs0x7fff)
{
    avec_diagrammes avec;
    qor_run run = lancer([&] {
        hierarchie h;
        bd_base* b = h.b;
        ii d = suivre(b, h.m.schema, "repres_velq", "les_diagramme");
        ASSERT_FALSE(ii_est_nul(&d));
        const meta_attr* couleur = attr("diagramme", "couleur");
        // A colour is three 16-bit components, 6 bytes in all, copied raw into the value. The type
        // has to be set by hand because the value is built here and not read from the base.
        auto poser = [&](std::array<uint16_t, 3> c) {
            bd_log_garde g(b, "colour");
            bd_valeur v{};
            v.type = couleur->pmtype;
            std::memcpy(bd_val(&v), c.data(), 6);
            bdut_modifier(b, &d, couleur, &v);
            g.fin();
        };
        auto lire = [&] {
            bd_valeur v{};
            bdut_consulter(b, &d, couleur, &v);
            std::array<uint16_t, 3> c{};
            std::memcpy(c.data(), bd_val(&v), 6);
            return c;
        };
        // Read as a signed 16-bit number, 0x8000 is -32768, and 0x7fff is 32767, the largest. The
        // 5 in the middle shows that other components are left alone.
        poser({0x8000, 5, 0x8000});
        // The request only tells the repair which base and schema to go through; no detach is
        // executed.
        schema_op_rec r = operation(SOP_DETACHER, b, h.m.projet, h.m.schema);
        couleurs_corriger(&r);
        EXPECT_EQ(lire(), (std::array<uint16_t, 3>{0x7fff, 5, 0x7fff}));
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
}

TEST(SchemaOp, AUserFieldValueTravelsWithItsTableUnderANewKey)
{
    qor_run run = lancer([&] {
        hierarchie h;
        bd_base* b = h.b;
        ii t = suivre(b, h.sub, "repres_velq", "les_table");
        ii champ{};
        {
            // The definition is committed first, in a group of its own, because the value made in
            // the next group refers to it.
            bd_log_garde g(b, "field");
            bdut_add(b, &champ, mf::comp("caracter_cplt"));
            lier(b, champ, "caracter_cplt", "le_projet", h.m.projet);
            texte_poser(b, champ, "caracter_cplt", "nom", "FILE TYPE");
            entier_poser(b, champ, "caracter_cplt", "no_composante", 22500);
            g.fin();
        }
        {
            bd_log_garde g(b, "value");
            const meta_attr* valeur = attr("val_car_cplt", "valeur");
            bd_valeur v{};
            v.type = valeur->pmtype;
            // Converts the text to the attribute's own type, with 0 meaning success. The type has
            // to be set in v beforehand, since the conversion depends on it.
            ASSERT_EQ(from_str(b->ctx, bd_val(&v), v.type, "REF"), 0);
            occ_index_creer_maj(b, &v, &champ, &t, &h.m.projet);
            g.fin();
            bd_log_reset(b);
        }
        ii source = suivre(b, t, "table", "les_val_car_cplt");
        ASSERT_FALSE(ii_est_nul(&source));
        schema_op_rec d = operation(SOP_DETACHER, b, h.m.projet, h.sub);
        d.nouveau_fichier = 1;
        ASSERT_EQ(schema_detacher_executer(&d), 1) << d.rapport;
        ii t2 = suivre(b, d.nouveau_schema, "repres_velq", "les_table");
        ii copie = suivre(b, t2, "table", "les_val_car_cplt");
        ASSERT_FALSE(ii_est_nul(&copie));
        EXPECT_EQ(texte(b, copie, "val_car_cplt", "valeur"), "REF");
        ii champ2 = suivre(b, copie, "val_car_cplt", "le_caracter_cplt");
        EXPECT_NE(champ2.objet, champ.objet) << "the field's definition came along into the new project";
        EXPECT_EQ(texte(b, champ2, "caracter_cplt", "nom"), "FILE TYPE");
        // The test gave no target project: the operation filled projet_cible with the one it made
        // for the new file.
        EXPECT_EQ(suivre(b, champ2, "caracter_cplt", "le_projet").objet, d.projet_cible.objet);
        // The key goes with the pair of table and field definition. Both were copied, so a value
        // that kept its source's key would refer to the originals.
        EXPECT_NE(ts_de(b, copie, "val_car_cplt", "cle"), ts_de(b, source, "val_car_cplt", "cle"));
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* The copy's field definitions join the target project's: one that comes
** to the place (concept and sequence) of another gets a place of its own,
** and that repair is no error for the user to read about. */
TEST(SchemaOp, AFieldDefinitionCopiedOntoATakenPlaceMovesWithoutAReport)
{
    qor_run run = lancer([&] {
        // Puts a definition at one fixed place, the table concept and sequence 10. Called once for
        // each project, it makes THERE and COPIED collide when the second is copied beside the
        // first.
        auto champ = [](bd_base* b, const ii& projet, const char* nom) {
            bd_log_garde g(b, "field");
            ii c{};
            bdut_add(b, &c, mf::comp("caracter_cplt"));
            lier(b, c, "caracter_cplt", "le_projet", projet);
            texte_poser(b, c, "caracter_cplt", "nom", nom);
            entier_poser(b, c, "caracter_cplt", "no_composante", mf::comp("table")->numero);
            entier_poser(b, c, "caracter_cplt", "sequence", 10);
            g.fin();
            bd_log_reset(b);
        };
        modele mb = modele_creer(1, 1, "B");
        champ(mb.base, mb.projet, "THERE");
        ASSERT_EQ(sauver(mb, "b.qor"), 1);
        bd_base* b2 = charger("b.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(b2, nullptr);
        modele cible = dernier(b2);
        hierarchie h;
        champ(h.b, h.m.projet, "COPIED");
        schema_op_rec a = operation(SOP_ATTACHER, h.b, h.m.projet, h.sub);
        a.base_cible = b2;
        a.projet_cible = cible.projet;
        a.schema_cible = cible.schema;
        ASSERT_EQ(schema_op_verifier(&a), 1);
        ASSERT_EQ(schema_detacher_executer(&a), 1) << a.rapport;
        // The move is settled without a message and with an empty report. The checks below still
        // show that it took place.
        EXPECT_EQ(a.message, 0u);
        EXPECT_EQ(a.rapport, "");
        std::map<std::string, std::string> places;
        ii c{};
        ii_enum e;
        ii_enum_debut(b2, &e, 0, &cible.projet, attr("projet", "les_caracter_cplt"), &c);
        while (ii_enum_suivant(&e))
            places[texte(b2, c, "caracter_cplt", "nom")] =
                cpt::est_nul(b2, &c, attr("caracter_cplt", "sequence")) ? "-"
                                                                      : std::to_string(entier(b2, c, "caracter_cplt", "sequence"));
        ii_enum_fin(&e);
        ASSERT_EQ(places.size(), 2u);
        EXPECT_EQ(places["THERE"], "10");
        // A null sequence is listed as "-" and passes as well: what matters is that the copy no
        // longer shares sequence 10, while THERE keeps it.
        EXPECT_NE(places["COPIED"], "10") << "the copy found a place of its own";
        data_base_liberer(b2);
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* "Copy all project occurrences" takes the project's component sets along
** under their own keys, so that attaching the schema back with the same
** option finds the one the target project holds, even renamed, instead of
** bringing it a second time. */
TEST(SchemaOp, ComponentSetsTravelUnderTheirKeysAndAreNotBroughtBackTwice)
{
    qor_run run = lancer([&] {
        hierarchie h;
        bd_base* b = h.b;
        ii ensemble{}, modele_ens{};
        {
            bd_log_garde g(b, "component set");
            bdut_add(b, &ensemble, mf::comp("repres_velq"));
            lier(b, ensemble, "repres_velq", "le_projet", h.m.projet);
            // The 0 has to be written explicitly: the ensembles helper below recognises a
            // component set by a value that is present and equal to 0, and skips schemas where it
            // is null.
            entier_poser(b, ensemble, "repres_velq", "est_diagramme", 0);
            texte_poser(b, ensemble, "repres_velq", "s_nom_local", "CS");
            modele_ens = suivre(b, ensemble, "repres_velq", "le_represent");
            // Creating the set may already have given it a model. One is added only when there is
            // none, so that the set does not end up with two.
            if (ii_est_nul(&modele_ens)) {
                bdut_add(b, &modele_ens, mf::comp("represent"));
                lier(b, modele_ens, "represent", "le_projet", h.m.projet);
                lier(b, modele_ens, "represent", "le_role", ensemble);
            }
            texte_poser(b, modele_ens, "represent", "nom", "CS");
            g.fin();
            bd_log_reset(b);
        }
        ASSERT_EQ(suivre(b, ensemble, "repres_velq", "le_represent").objet, modele_ens.objet);
        // Looks through one project's schemas for component sets. The null test has to come before
        // the read, or a schema with no value could pass for a 0.
        auto ensembles = [&](const ii& projet) {
            std::vector<ii> v;
            ii s{};
            ii_enum e;
            ii_enum_debut(b, &e, 0, &projet, attr("projet", "les_repres_velq"), &s);
            while (ii_enum_suivant(&e))
                if (!cpt::est_nul(b, &s, attr("repres_velq", "est_diagramme")) &&
                    entier(b, s, "repres_velq", "est_diagramme") == 0)
                    v.push_back(s);
            ii_enum_fin(&e);
            return v;
        };

        schema_op_rec d = operation(SOP_DETACHER, b, h.m.projet, h.sub);
        d.nouveau_fichier = 1;
        // Only SUB is deleted after the detach. The component set belongs to the project and stays
        // there, which is what makes a second copy possible on the way back.
        d.supprimer_apres = 1;
        d.copier_tout = 1;
        ASSERT_EQ(schema_detacher_executer(&d), 1) << d.rapport;
        ii projet_detache = suivre(b, d.nouveau_schema, "repres_velq", "le_projet");
        std::vector<ii> copies = ensembles(projet_detache);
        ASSERT_EQ(copies.size(), 1u) << "the component set came along";
        // Unlike the value of a user field, which gets a new key in its copy, a component set
        // keeps the same one. The attach relies on it to recognise the set.
        EXPECT_EQ(bd_get_ts(b, &copies[0]), bd_get_ts(b, &ensemble)) << "under its own key";
        ii modele_copie = suivre(b, copies[0], "repres_velq", "le_represent");
        EXPECT_EQ(bd_get_ts(b, &modele_copie), bd_get_ts(b, &modele_ens)) << "its model too";

        /* Renamed meanwhile: only its key still says it is the same. */
        {
            bd_log_garde g(b, "rename");
            texte_poser(b, ensemble, "repres_velq", "s_nom_local", "CS2");
            texte_poser(b, modele_ens, "represent", "nom", "CS2");
            g.fin();
            bd_log_reset(b);
        }
        schema_op_rec a = operation(SOP_ATTACHER, b, projet_detache, d.nouveau_schema);
        a.base_cible = b;
        a.projet_cible = h.m.projet;
        a.schema_cible = h.m.schema;
        a.copier_tout = 1;
        ASSERT_EQ(schema_op_verifier(&a), 1);
        ASSERT_EQ(schema_detacher_executer(&a), 1) << a.rapport;
        std::vector<ii> apres = ensembles(h.m.projet);
        // The detached project still calls its set CS and the target project calls it CS2. A match
        // by name would have found nothing and brought a second set, giving 2 here.
        ASSERT_EQ(apres.size(), 1u) << "the target project's own is not copied again";
        EXPECT_EQ(apres[0].objet, ensemble.objet);
        EXPECT_EQ(texte(b, ensemble, "repres_velq", "s_nom_local"), "CS2") << "nor written over";
        EXPECT_EQ(texte(b, modele_ens, "represent", "nom"), "CS2");
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* An attach copies a schema under another on purpose: what it commits does
** not propagate to its new super-schema, though that schema accepts what
** the copy passes up (as a later change shows).  The switch is as before once the operation ends,
** whether it succeeded or was cancelled, and stays off when a bulk operation
** around it had turned it off. */
TEST(SchemaOp, NothingADetachOrAttachCommitsPropagatesAndTheSwitchComesBack)
{
    qor_run run = lancer([&] {
        hierarchie h;
        bd_base* b = h.b;
        // SUB2 is detached, so the super-schema it records is SUB, not the root. The default
        // target of both attaches below is therefore SUB.
        schema_op_rec d = operation(SOP_DETACHER, b, h.m.projet, h.sub2);
        d.nouveau_fichier = 1;
        d.supprimer_apres = 1;
        ASSERT_EQ(schema_detacher_executer(&d), 1) << d.rapport;
        EXPECT_EQ(propagation_auto_active, 1);
        const ii detache = d.nouveau_schema;
        const ii projet_detache = suivre(b, detache, "repres_velq", "le_projet");
        /* The detached schema passes everything up; SUB accepts it. */
        {
            bd_log_garde g(b, "options");
            // Three settings make propagation possible: the detached schema passes its changes up,
            // its parameters hold the predefined SCOPE_REMPLACER value, and SUB permits the
            // integration. Without them the test would pass even if the operation did not switch
            // propagation off.
            entier_poser(b, detache, "repres_velq", "s_propage_super", 1);
            bd_valeur v{};
            scope_predefini_valeur(b, &projet_detache, SCOPE_REMPLACER, &v);
            bdut_modifier(b, &detache, attr("repres_velq", "s_params_super"), &v);
            entier_poser(b, h.sub, "repres_velq", "s_integ_permis", 1);
            g.fin();
            bd_log_reset(b);
        }
        // Called twice, once to succeed and once to be cancelled. It returns a value, so it has to
        // use EXPECT: the ASSERT macros return nothing and would not compile here.
        auto attacher = [&] {
            schema_op_rec a = operation(SOP_ATTACHER, b, projet_detache, detache);
            schema_op_cible_defaut(&a);
            EXPECT_EQ(a.schema_cible.objet, h.sub.objet) << "the recorded super-schema";
            EXPECT_EQ(schema_op_verifier(&a), 1);
            // The record is copied into the pair after the operation has run, so the copy carries
            // its message, report and new schema.
            return std::pair{schema_detacher_executer(&a), a};
        };
        auto [fait, a] = attacher();
        ASSERT_EQ(fait, 1) << a.rapport;
        EXPECT_EQ(tables(b, a.nouveau_schema), (std::vector<std::string>{"U(X)"}));
        EXPECT_EQ(tables(b, h.sub), (std::vector<std::string>{"T(C1,C2)"})) << "the attached table did not go up";
        EXPECT_EQ(propagation_auto_active, 1);
        /* Afterwards the attached schema's own changes go up as it asks. */
        table_ajouter(b, a.nouveau_schema, "W", {"Z"});
        // W was committed after the attach and shows up in SUB, while U, which came with the
        // attach, still does not. This proves that the settings work and that the operation alone
        // held U back.
        EXPECT_EQ(tables(b, h.sub), (std::vector<std::string>{"T(C1,C2)", "W(Z)"}));

        /* Cancelled as soon as its progress shows. */
        uint32_t maintenant = 0;
        // The fake clock moves 2000 further at each reading, so the progress appears quickly. It
        // doubles as a hook that is called while the operation runs: as soon as the progress is
        // open, it presses Cancel.
        sys_set_horloge([&] {
            if (progress_cmd(qor_ctx(), PROGRESS_OUVERT)) simul_progression_annuler(qor_ctx());
            return maintenant += 2000;
        });
        auto [annule, c] = attacher();
        // The real clock has to be back before the last part, or the detach below would be
        // cancelled as well.
        sys_set_horloge(nullptr);
        EXPECT_EQ(annule, 0);
        EXPECT_EQ(c.message, uint32_t(SOP_MSG_ANNULE));
        EXPECT_EQ(propagation_auto_active, 1) << "back after a failure too";

        /* Inside a bulk operation that turned it off. */
        propagation_auto_active = 0;
        // Turns the switch on again when the lambda is left, whatever the way out. It is a global,
        // so a 0 left behind would reach the code that runs next.
        a_la_sortie remettre([] { propagation_auto_active = 1; });
        schema_op_rec e = operation(SOP_DETACHER, b, h.m.projet, h.sub);
        e.nouveau_fichier = 1;
        EXPECT_EQ(schema_detacher_executer(&e), 1) << e.rapport;
        EXPECT_EQ(propagation_auto_active, 0) << "the previous value, not 1";
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SchemaOp, ACancelledDetachLeavesTheModelAsItWas)
{
    qor_run run = lancer([&] {
        hierarchie h;
        bd_base* b = h.b;
        const std::string avant = arbre(b, h.m.schema);
        const uint32_t projets = bd_get_nb_projet(b);
        /* Time runs fast, and Cancel is pressed as soon as the progress shows. */
        uint32_t maintenant = 0;
        sys_set_horloge([&] {
            if (progress_cmd(qor_ctx(), PROGRESS_OUVERT)) simul_progression_annuler(qor_ctx());
            return maintenant += 2000;
        });
        schema_op_rec d = operation(SOP_DETACHER, b, h.m.projet, h.sub);
        d.nouveau_fichier = 1;
        d.supprimer_apres = 1;
        const int fait = schema_detacher_executer(&d);
        // Restored before any check, so that nothing after the operation still runs on the fake
        // clock.
        sys_set_horloge(nullptr);
        EXPECT_EQ(fait, 0);
        EXPECT_EQ(d.message, uint32_t(SOP_MSG_ANNULE));
        EXPECT_EQ(arbre(b, h.m.schema), avant);
        // The new file's project had to go as well: a cancel undoes the copy already made, not
        // only the delete that was to follow.
        EXPECT_EQ(bd_get_nb_projet(b), projets);
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

namespace {

/* What the test plants in the target while the copy commits: nothing, a
** comment over its length (repaired, with a conversion message) or a table
** without a schema (a fault no repair fixes). */
enum class plante { rien, commentaire_long, table_orpheline };
// Armed by a test just before the operation and cleared by the trigger once it has planted its
// fault, so one arming gives one fault even when several schemas are copied.
plante g_plante = plante::rien;
// Holds validation_erreurs_traiter as it stood inside the operation. 99 is neither of its expected
// values, so it shows that the trigger has not run.
uint32_t g_traiter_pendant = 99;
ii g_commentee{};

// Runs on schema occurrences and does nothing unless a test has armed it. An occurrence that no
// longer exists is skipped without using up the planted fault, which waits for the next one.
void trig_schema_copie(trig_appel* t)
{
    if (g_plante == plante::rien || !cpt::existe(t->base, t->occurrence)) return;
    g_traiter_pendant = validation_erreurs_traiter;
    if (g_plante == plante::commentaire_long) {
        g_commentee = suivre(t->base, *t->occurrence, "repres_velq", "les_table");
        // 40000 characters exceed the 32767 that remain after the repair. A schema without tables
        // leaves g_commentee null, and the test asserts on that before reading the comment.
        if (!ii_est_nul(&g_commentee)) texte_poser(t->base, g_commentee, "table", "notice", std::string(40000, 'x'));
    } else {
        ii orpheline{};
        bdut_add(t->base, &orpheline, mf::comp("table"));
        texte_poser(t->base, orpheline, "table", "nom", "ORPHAN");
    }
    g_plante = plante::rien;
}

/* The text window on top when it bears that title, else 0. */
fenetre fenetre_texte(const char* titre)
{
    // Looks at the topmost text window only. A window with that title lying under another one
    // gives 0, the same as no window at all.
    fenetre f = fen_get_top(qor_ctx(), FEN_TEXTE);
    char t[128] = {};
    if (f) fen_get_titre(f, t, sizeof t);
    return f && std::string(t) == titre ? f : 0;
}

}  // namespace

/* While a detach runs, what its commits leave pending is its own to report:
** a repaired value opens no "Conversions" window, a fault no "Error Log"
** window (it goes to the operation's report); afterwards, whether the
** operation succeeded or failed, commits show their messages again. */
TEST(SchemaOp, WhatTheCommitsLeavePendingIsReportedByTheOperationNotShownHalfway)
{
    qor_run run = lancer([&] {
        /* A database made now goes through the trap that installs the conversion messages. */
        bd_base* autre = data_base_creer(qor_ctx(), modeleur_meta(), 0, nullptr);
        ASSERT_NE(autre, nullptr);
        // Creating this database was enough to go through the trap; the test itself uses the
        // fixture's.
        data_base_liberer(autre);
        hierarchie h;
        bd_base* b = h.b;
        cpt::trig_enregistrer(0xA081, &trig_schema_copie, {"repres_velq"});
        EXPECT_EQ(validation_erreurs_traiter, 1u) << "on by default";

        g_plante = plante::commentaire_long;
        schema_op_rec d = operation(SOP_DETACHER, b, h.m.projet, h.sub);
        d.nouveau_fichier = 1;
        ASSERT_EQ(schema_detacher_executer(&d), 1) << d.rapport;
        // The trigger saw the switch off during the commits, and it is 1 again after the
        // operation.
        EXPECT_EQ(g_traiter_pendant, 0u);
        ASSERT_FALSE(ii_est_nul(&g_commentee));
        EXPECT_EQ(texte(b, g_commentee, "table", "notice").size(), 32767u) << "repaired all the same";
        EXPECT_EQ(fenetre_texte("Conversions"), 0u);
        EXPECT_EQ(validation_erreurs_traiter, 1u);

        g_plante = plante::table_orpheline;
        // Reset because the first part left a 0 here: without it, the check after the second
        // detach would pass even if the trigger had not run.
        g_traiter_pendant = 99;
        const std::string avant = arbre(b, h.m.schema);
        schema_op_rec e = operation(SOP_DETACHER, b, h.m.projet, h.sub2);
        e.nouveau_fichier = 1;
        EXPECT_EQ(schema_detacher_executer(&e), 0);
        EXPECT_EQ(g_traiter_pendant, 0u);
        EXPECT_EQ(e.message, uint32_t(SOP_MSG_IRRECUPERABLES));
        // The report has to name the faulty table, so that the user can find what stopped the
        // operation.
        EXPECT_NE(e.rapport.find("ORPHAN"), std::string::npos) << e.rapport;
        EXPECT_EQ(e.rapport_offert, 1u) << "the report is offered at the end";
        EXPECT_EQ(fen_get_top(qor_ctx(), FEN_TEXTE), 0u) << "no window of its own";
        EXPECT_EQ(arbre(b, h.m.schema), avant);
        EXPECT_EQ(validation_erreurs_traiter, 1u) << "back after a failure too";

        /* Outside the operation a repaired value shows as ever. */
        ii t = suivre(b, h.m.schema, "repres_velq", "les_table");
        {
            bd_log_garde g(b, "comment");
            // The same overlong comment as the one planted during the detach, now in an ordinary
            // commit. It proves that the missing window earlier was due to the operation and not
            // to messages that were not installed.
            texte_poser(b, t, "table", "notice", std::string(40000, 'y'));
            g.fin();
        }
        fenetre f = fenetre_texte("Conversions");
        EXPECT_NE(f, 0u);
        if (f) fen_detruire(f);
        task_next(qor_ctx());
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* A detach that fails offers its report, and the file the user names gets
** it whole; a disk that refuses the text is told, and the older file stays. */
TEST(SchemaOp, TheReportOfAFailedDetachIsWrittenWholeOrTheFailureIsShown)
{
    avec_diagrammes avec;
    // The same failed detach runs twice, with a disk that accepts the report and with one that is
    // full.
    for (const bool plein : {false, true}) {
        qor_run run = lancer([&] {
            hierarchie h;
            cpt::trig_enregistrer(0xA081, &trig_schema_copie, {"repres_velq"});
            const std::string nom = (std::filesystem::current_path() / "erreurs.txt").string();
            // Older content tells the two outcomes apart: it is replaced by the report when the
            // write succeeds and has to survive whole when it fails.
            ecrire_fichier(nom, "older report");
            fen_repres f{};
            f.base = h.b;
            f.projet = h.m.projet;
            f.repres = h.sub2;
            f.repres_racine = h.m.schema;
            gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
            // Yes to the question whether to save the report. The file name scripted on the next
            // line then answers the request for a file.
            gui_repondre_alerte(REP_OUI);
            fic_script_ajouter(nom.c_str());
            // Fails each write with ENOSPC and lets other operations through. It is installed only
            // once the older report is on the disk, and removed before the file is read back.
            if (plein) fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_ECRIRE ? ENOSPC : 0; });
            g_plante = plante::table_orpheline;
            gui_journal_effacer();
            testing::internal::CaptureStderr();
            EXPECT_EQ(schema_operation(&f, nullptr, SOP_DETACHER), 0);
            const std::string dit = testing::internal::GetCapturedStderr();
            fic_set_injecteur({});
            EXPECT_EQ(fic_script_restant(), 0u) << "the report was offered and a file asked for";
            const std::string ecrit = lire_fichier(nom);
            size_t alertes = 0;
            // Each comparison adds 0 or 1, so this counts the alert boxes. A write failure shown
            // in a box would give 2; it is expected on stderr instead.
            for (const gui_trace& x : gui_journal()) alertes += x.genre == "alerte";
            EXPECT_EQ(alertes, 1u) << "the question of the report";
            if (plein) {
                EXPECT_EQ(ecrit, "older report");
                EXPECT_NE(dit.find("No space left"), std::string::npos) << "the failure is said: " << dit;
            } else {
                EXPECT_NE(ecrit.find("ORPHAN"), std::string::npos) << ecrit;
            }
        });
        EXPECT_EQ(run.statut, 0) << plein;
        EXPECT_TRUE(run.corps_execute) << plein;
    }
}

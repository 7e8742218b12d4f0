/* File > New and what the new occurrences receive: a project, its model and
** root schema with the schema's built-in rows, an empty undo log; New On
** Repository's question and a chosen project; a failed step taken back
** whole; a new diagram's defaults and
** box presentation, undone and redone as one step; a key change that makes
** the schema unverified; a key member without its derivation direction. */
#include "qor_test.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/voisins.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

namespace {

// Counts the occurrences linked to `proprietaire` by the link `lien` of its concept `c`. The count
// starts at 0, so a call that fills in nothing reads as no neighbours.
uint32_t compter(bd_base* b, const ii& proprietaire, const char* c, const char* lien)
{
    uint32_t n = 0;
    bdut_nb_voisins(b, &proprietaire, shell::attr(c, lien), &n);
    return n;
}

// The null test comes first and answers "<null>", so that a test can tell an attribute that was
// never given a value from one that holds an empty text.
std::string texte(bd_base* b, const ii& o, const char* c, const char* a)
{
    if (shell::est_nul(b, &o, shell::attr(c, a))) return "<null>";
    return shell::lire_texte(b, &o, shell::attr(c, a));
}

// A null reads as 0xFFFFFFFF, so an expected 0 or 1 fails on an attribute left null. A stored
// 0xFFFFFFFF could not be told from a null.
uint32_t entier(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, shell::attr(c, a), &v);
    return (v.flags & BD_VAL_NUL) ? 0xFFFFFFFF : shell::entier_de(v);
}

// Follows one link to one occurrence. `x` starts zeroed, so when a link's presence matters, the
// callers check the result with ii_est_nul before they read through it.
ii suivre(bd_base* b, const ii& o, const char* c, const char* lien)
{
    ii x{};
    bdut_join(b, &o, shell::attr(c, lien), &x);
    return x;
}

/* New schemas get their diagrams, as File > New will give them. */
struct diagrammes_par_defaut {
    // Member initializers run before the constructor's body, so `avant` holds the setting as it
    // was before being set to 1. The destructor puts that value back, and later tests in the same
    // process do not inherit this one.
    int avant = schema_diagramme_defaut();
    diagrammes_par_defaut() { schema_diagramme_defaut_poser(1); }
    ~diagrammes_par_defaut() { schema_diagramme_defaut_poser(avant); }
};

/* The last project File > New made, its model and root schema. */
struct nouveau_modele {
    ii projet{}, modele{}, schema{};
};
// The newest project is taken to be the last index, count - 1, so at least one project must exist:
// with none, the subtraction gives no valid index. The model is reached through the schema and not
// from the project directly, so a missing schema leaves the model without a source too.
nouveau_modele dernier(bd_base* b)
{
    nouveau_modele m;
    bd_get_ii_projet(b, bd_get_nb_projet(b) - 1, &m.projet);
    m.schema = suivre(b, m.projet, "projet", "les_repres_velq");
    m.modele = suivre(b, m.schema, "repres_velq", "le_represent");
    return m;
}

// The enumeration places each linked occurrence in `x`, whose address it is given at the start,
// and `cible` names the concept whose "nom" is read from it. Sorting makes the result independent
// of the order of the links, so the expected lists must be written in sorted order.
std::vector<std::string> noms(bd_base* b, const ii& schema, const char* c, const char* lien, const char* cible)
{
    std::vector<std::string> r;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &schema, shell::attr(c, lien), &x);
    while (ii_enum_suivant(&e)) r.push_back(texte(b, x, cible, "nom"));
    // The enumeration is closed before the names are sorted and returned; each ii_enum_debut in
    // these tests has its ii_enum_fin.
    ii_enum_fin(&e);
    std::sort(r.begin(), r.end());
    return r;
}

// Numbering is followed across three projects: start-up makes Untitled1, and each File > New takes
// the next number. The model inside the second project is still Untitled1, since only its own
// project's models count for its name.
TEST(ModeleNouveau, FileNewMakesAProjectAModelAndItsRootSchemaWithTheBuiltInRows)
{
    // The body runs inside the program that qor_lancer starts. A failed ASSERT leaves only this
    // lambda, so the exit status and the remaining blocks are still checked below.
    qor_run r = qor_lancer({}, [] {
        bd_base* b = base_courante();
        ASSERT_NE(b, nullptr) << "a start without files begins with File > New";
        ASSERT_EQ(bd_get_nb_projet(b), 1u);
        EXPECT_EQ(texte(b, dernier(b).projet, "projet", "nom"), "Untitled1");
        // 517 is the menu command for File > New. The answer 1 says it ran, and the project count
        // going from 1 to 2 says what it did.
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        ASSERT_EQ(bd_get_nb_projet(b), 2u);
        nouveau_modele m = dernier(b);
        ASSERT_FALSE(ii_est_nul(&m.schema));
        ASSERT_FALSE(ii_est_nul(&m.modele));
        EXPECT_EQ(texte(b, m.projet, "projet", "nom"), "Untitled2");
        EXPECT_EQ(texte(b, m.modele, "represent", "nom"), "Untitled1") << "a model's name is unique in its project";
        EXPECT_EQ(texte(b, m.modele, "represent", "version"), "1.0");
        EXPECT_NE(texte(b, m.modele, "represent", "createur"), "<null>");
        // `entier` gives 0xFFFFFFFF for a null, so this asks only that a creation date was set,
        // whatever its value.
        EXPECT_NE(entier(b, m.modele, "represent", "date_creation"), 0xFFFFFFFFu);
        EXPECT_EQ(entier(b, m.schema, "repres_velq", "est_diagramme"), 1u);
        EXPECT_EQ(suivre(b, m.modele, "represent", "le_role").objet, m.schema.objet) << "the model's role is its schema";
        EXPECT_EQ(noms(b, m.schema, "repres_velq", "les_symbole", "symbole"),
                  (std::vector<std::string>{"Const", "Copy", "Def", "Fcn", "Seq"}));
        EXPECT_EQ(compter(b, m.schema, "repres_velq", "les_categ_action"), 11u);
        /* A text field takes its string-table entry; a missing one leaves it null. */
        ii_enum e;
        ii s{};
        // The symbols are looked up by name during the walk, because the order in which the link
        // yields them is not part of what is tested.
        ii_enum_debut(b, &e, 0, &m.schema, shell::attr("repres_velq", "les_symbole"), &s);
        while (ii_enum_suivant(&e)) {
            std::string n = texte(b, s, "symbole", "nom");
            std::string notice = texte(b, s, "symbole", "notice");
            if (n == "Fcn") {
                EXPECT_NE(notice.find("computed by a function"), std::string::npos);
            } else if (n == "Copy") {
                EXPECT_EQ(notice, "<null>");
            }
        }
        ii_enum_fin(&e);
        EXPECT_EQ(bd_log_revert_possible(b, BD_REJEU_UNDO), 0u) << "File > New leaves nothing to undo";

        // A second File > New in the same session must go on counting, not find the number of the
        // previous one again.
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        EXPECT_EQ(bd_get_nb_projet(b), 3u);
        EXPECT_EQ(texte(b, dernier(b).projet, "projet", "nom"), "Untitled3");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* File > New gives the root schema the diagram its window shows, named from
** the diagrams' list; a model nobody touched closes without a question. */
TEST(ModeleNouveau, FileNewShowsTheRootsFirstDiagramAndAnUntouchedModelClosesWithoutAQuestion)
{
    // Must be declared before qor_lancer: the program's own start makes a model with File > New,
    // and that model too has to be made with the setting on.
    diagrammes_par_defaut avec;
    qor_run r = qor_lancer({}, [] {
        bd_base* b = base_courante();
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        nouveau_modele m = dernier(b);
        ASSERT_EQ(compter(b, m.schema, "repres_velq", "les_diagramme"), 1u);
        ii d = suivre(b, m.schema, "repres_velq", "les_diagramme");
        // The diagram's name is entry 0 of list 21000 followed by its number. The stem is checked
        // for being empty first, since otherwise a diagram named just "1" would pass.
        const std::string racine = shell::liste(21000, 0);
        ASSERT_FALSE(racine.empty());
        EXPECT_EQ(texte(b, d, "diagramme", "s_nom"), racine + "1");
        fen_repres* f = fen_repres_chercher(b, &d);
        ASSERT_NE(f, nullptr) << "the diagram has its window";
        ASSERT_NE(f->fenetre, 0u);
        EXPECT_TRUE(fen_existe(f->fenetre));
        // The window is reached in two ways, by the diagram's record and by the schema's
        // identifier, and both must lead to the same one. The second lookup serves again after the
        // close, where 0 means no window.
        EXPECT_EQ(fen_repres_trouver(&m.schema), f->fenetre);
        EXPECT_EQ(bd_log_revert_possible(b, BD_REJEU_UNDO), 0u);
        /* Closing every model: the start's and this one, neither touched. */
        gui_journal_effacer();
        // The journal was emptied just before, so the alerts looked for afterwards can come only
        // from this close.
        EXPECT_EQ(projet_fermer(nullptr), 1);
        for (const gui_trace& t : gui_journal()) EXPECT_NE(t.genre, "alerte") << t.texte;
        EXPECT_EQ(fen_repres_trouver(&m.schema), 0u) << "its window closed";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* With a model in its window, File > New copies that model's project for
** its settings and gives the copy a name of its own. */
TEST(ModeleNouveau, FileNewBesideAShownModelNamesItsProjectAnew)
{
    // This test does not hold diagrammes_par_defaut and gives the start's model its shown diagram
    // itself.
    qor_run r = qor_lancer({}, [] {
        bd_base* b = base_courante();
        nouveau_modele depart = dernier(b);
        {
            // The diagram is made, linked to the schema and marked as shown in one step. t.fin()
            // ends that step inside the block, so the diagram is in place when the current schema
            // is asked for.
            bd_log_garde t(b, "diagram");
            ii d{};
            bdut_add(b, &d, shell::comp("diagramme"));
            shell::ecrire_lien(b, &d, shell::attr("diagramme", "le_repres_velq"), &depart.schema);
            shell::ecrire_entier(b, &d, shell::attr("diagramme", "est_montre"), 1);
            t.fin();
        }
        ii courant{};
        // Without a current schema, File > New would have no shown model to copy from, and the
        // names below would prove nothing about the copy.
        ASSERT_TRUE(schema_courant_get(&courant)) << "a model window is in front";
        // Two rounds are needed: a name copied as it stands would come out as Untitled1, and a
        // number given in the first round must not be given again in the second.
        for (const char* attendu : {"Untitled2", "Untitled3"}) {
            ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
            EXPECT_EQ(texte(b, dernier(b).projet, "projet", "nom"), attendu);
        }
        // The project that served as the source keeps its own name; only the copies are renamed.
        EXPECT_EQ(texte(b, depart.projet, "projet", "nom"), "Untitled1");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// A second argument of 0 takes the New On Repository path. With no project given it asks a
// question first; with a project given it adds the model there, without a question and without a
// new project.
TEST(ModeleNouveau, NewOnRepositoryAsksBeforeAProjectAndAddsAModelToAChosenOne)
{
    qor_run r = qor_lancer({}, [] {
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        // The reply is set before the call, because the question is put and answered inside
        // modele_nouveau.
        gui_repondre_alerte(REP_NON);
        EXPECT_EQ(modele_nouveau(nullptr, 0), 0);
        EXPECT_EQ(bd_get_nb_projet(b), 2u) << "No creates nothing";
        gui_repondre_alerte(REP_OUI);
        EXPECT_EQ(modele_nouveau(nullptr, 0), 1);
        EXPECT_EQ(bd_get_nb_projet(b), 3u);
        nouveau_modele m = dernier(b);
        // The project made just above serves as the chosen one. It already holds one model, so its
        // link count reaches 2 while the number of projects stays at 3.
        EXPECT_EQ(modele_nouveau(&m.projet, 0), 1);
        EXPECT_EQ(bd_get_nb_projet(b), 3u) << "the chosen project is not made again";
        EXPECT_EQ(compter(b, m.projet, "projet", "les_repres_velq"), 2u);
        EXPECT_EQ(bd_log_revert_possible(b, BD_REJEU_UNDO), 0u);
    });
    EXPECT_EQ(r.statut, 0);
}

/* The first creation of an occurrence of `nom_comp` fails its transaction
** with a lock conflict, a code the repository's error policy handles (said,
** rolled back). */
struct creation_refusee {
    // Static because the trigger is a plain function that receives nothing to tell one guard from
    // another. All guards therefore share this counter, and only one may be alive at a time.
    static inline int arme = 0;
    static void refuser(trig_appel*)
    {
        // With `arme` at 1, the first creation brings it to 0 and raises the error. Later
        // creations find 0 and stop at the first operand, so the counter never goes below 0 and
        // the error is raised once.
        if (arme && !--arme) raise_erreur_avec_msg(qor_ctx(), BD_ERR_VERROUILLE);
    }
    hmem trigger;
    explicit creation_refusee(const char* nom_comp)
    {
        // Armed before the trigger is added, so the first creation the trigger sees is the one
        // refused.
        arme = 1;
        trigger = bd_trig_add(qor_ctx(), BD_TRIG_LISTE_COMPS | BD_TRIG_COMP | BD_TRIG_MAJ | BD_TRIG_CREE, &refuser, 1,
                              shell::comp(nom_comp));
    }
    // The trigger belongs to the running program's context, so the guard has to end inside the
    // lambda passed to qor_lancer. Removing it also lets the next case create the same concept.
    ~creation_refusee() { bd_trig_del(qor_ctx(), trigger); }
};

/* A model that cannot be created takes back what was made before it: the
** project made for it, or nothing of a chosen project; the undo log is
** empty whatever happened. */
TEST(ModeleNouveau, AModelThatCannotBeCreatedTakesBackTheProjectMadeForIt)
{
    // The cases share one program, so a case that left anything behind would also disturb the
    // following ones, and finally the plain File > New at the end.
    qor_run r = qor_lancer({}, [] {
        bd_base* b = base_courante();
        const nouveau_modele depart = dernier(b);
        // `occ` and `nouveau` are passed to modele_nouveau as they are. Refusing "projet" stops
        // File > New at its first creation; refusing "repres_velq" lets the project be made first,
        // so there is something to take back.
        struct cas {
            const char* nom;
            const ii* occ;
            int nouveau;
            const char* refuse;  /* the concept whose creation fails */
        } cas_[] = {
            {"File > New, the model", nullptr, 1, "repres_velq"},
            {"File > New, the project", nullptr, 1, "projet"},
            {"New On Repository, the model of a new project", nullptr, 0, "repres_velq"},
            {"New On Repository, the model of a chosen project", &depart.projet, 0, "repres_velq"},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.nom);
            // Both counts are taken afresh for each case, just before the call, and must be the
            // same after it.
            const uint32_t nb_projets = bd_get_nb_projet(b);
            const uint32_t nb_schemas = compter(b, depart.projet, "projet", "les_repres_velq");
            gui_journal_effacer();
            // Only New On Repository without a project asks a question. A reply set in the other
            // cases would stay unused and could answer a later alert.
            if (!c.nouveau && !c.occ) gui_repondre_alerte(REP_OUI);
            {
                // The refusal lasts for this block only, so the checks that follow and the next
                // case run without the trigger.
                creation_refusee refus(c.refuse);
                EXPECT_EQ(modele_nouveau(c.occ, c.nouveau), 0);
                // modele_nouveau could answer 0 for some other reason. The counter at 0 proves
                // that the refused creation was really reached; it would still be 1 otherwise.
                EXPECT_EQ(creation_refusee::arme, 0) << "the failure came where the case says";
            }
            EXPECT_EQ(bd_get_nb_projet(b), nb_projets);
            EXPECT_EQ(compter(b, depart.projet, "projet", "les_repres_velq"), nb_schemas);
            EXPECT_TRUE(bd_pii_existe(b, &depart.projet)) << "a chosen project stays";
            EXPECT_EQ(base_courante(), b);
            EXPECT_EQ(bd_log_revert_possible(b, BD_REJEU_UNDO), 0u);
            size_t alertes = 0;
            // Comparing gives 0 or 1, so the sum is the number of alerts. The third case has
            // neither `nouveau` nor `occ` and expects 2, its question and the conflict; the others
            // expect 1.
            for (const gui_trace& t : gui_journal()) alertes += t.genre == "alerte";
            EXPECT_EQ(alertes, c.nouveau || c.occ ? 1u : 2u) << "the conflict is said once (after the question)";
        }
        /* Nothing is left over that a later File > New trips on. */
        EXPECT_EQ(modele_nouveau(nullptr, 1), 1);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Two diagrams are compared: the one File > New makes for the root schema, and one added by hand,
// for which the test writes nothing but the link to its schema. What else the second holds was
// filled in by the program.
TEST(ModeleNouveau, ANewDiagramGetsItsDefaultsAndPresentationInOneUndoableStep)
{
    diagrammes_par_defaut avec;
    qor_run r = qor_lancer({}, [] {
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        nouveau_modele m = dernier(b);
        /* File > New gives the root schema its first diagram, with its presentation. */
        ASSERT_EQ(compter(b, m.schema, "repres_velq", "les_diagramme"), 1u);
        ii premier = suivre(b, m.schema, "repres_velq", "les_diagramme");
        // The name is the stem and the diagram's number in its schema, so the first is Diagram1
        // with `numero` 1 and the next must be Diagram2 with 2.
        EXPECT_EQ(texte(b, premier, "diagramme", "s_nom"), "Diagram1");
        EXPECT_EQ(entier(b, premier, "diagramme", "numero"), 1u);
        ii contenu1 = suivre(b, premier, "diagramme", "le_contenu");
        ASSERT_FALSE(ii_est_nul(&contenu1));
        EXPECT_EQ(texte(b, contenu1, "contenu", "nom"), "Standard");
        // Each presentation has four zones, which gives the 8 expected further down once the
        // schema has two of them.
        EXPECT_EQ(compter(b, contenu1, "contenu", "les_zone"), 4u);

        // The link is written in the same step as the creation. The defaults and the presentation
        // must join that step, or the single undo below would not take them all back.
        bd_log_debut_nommer(b, "Add diagram");
        ii d{};
        bdut_add(b, &d, shell::comp("diagramme"));
        shell::ecrire_lien(b, &d, shell::attr("diagramme", "le_repres_velq"), &m.schema);
        // Everything after this reads the committed diagram, so an error raised by the commit
        // stops the body here.
        ASSERT_EQ(code_leve([&] { bd_log_fin2(b, 0); }), 0);
        EXPECT_EQ(texte(b, d, "diagramme", "s_nom"), "Diagram2");
        EXPECT_EQ(entier(b, d, "diagramme", "numero"), 2u);
        EXPECT_EQ(entier(b, d, "diagramme", "s_colonne_montre"), 1u);
        EXPECT_EQ(entier(b, d, "diagramme", "s_ajouter_rg"), 1u);
        ii contenu = suivre(b, d, "diagramme", "le_contenu");
        ASSERT_FALSE(ii_est_nul(&contenu));
        EXPECT_EQ(compter(b, contenu, "contenu", "les_zone"), 4u);
        // One undo must bring the schema from two diagrams to one and from two presentations to
        // one. The one left is the diagram File > New made, which lies outside the undo log.
        bd_log_undo(b);
        EXPECT_EQ(compter(b, m.schema, "repres_velq", "les_diagramme"), 1u);
        EXPECT_EQ(compter(b, m.schema, "repres_velq", "les_contenu"), 1u) << "the presentation went with it";
        // The redo restores the presentation with its contents as well as the diagram: 2
        // presentations of 4 zones make 8.
        bd_log_redo(b);
        EXPECT_EQ(compter(b, m.schema, "repres_velq", "les_diagramme"), 2u);
        EXPECT_EQ(compter(b, m.schema, "repres_velq", "les_zone"), 8u);
        // No title block exists yet, after two diagrams in the ordinary mode. The 1 found at the
        // end can therefore come only from the diagram added in the other mode.
        EXPECT_EQ(compter(b, m.schema, "repres_velq", "les_cartouche"), 0u);

        /* In the NewEra work mode a new diagram comes with a title block of its representation. */
        mode_travail = MODE_NEWERA;
        bd_log_debut_nommer(b, "Add diagram");
        ii d3{};
        bdut_add(b, &d3, shell::comp("diagramme"));
        shell::ecrire_lien(b, &d3, shell::attr("diagramme", "le_repres_velq"), &m.schema);
        // EXPECT and not ASSERT: an ASSERT would leave the lambda before the next line, and the
        // global work mode would stay set for the tests that follow.
        EXPECT_EQ(code_leve([&] { bd_log_fin2(b, 0); }), 0);
        mode_travail = 0;
        EXPECT_EQ(compter(b, m.schema, "repres_velq", "les_cartouche"), 1u);
    });
    EXPECT_EQ(r.statut, 0);
}

/* Two tables joined by a connector, a key of the first whose member names
** no derivation direction: the meta-model marks that link mandatory, the
** program makes it optional. */
struct schema_cles {
    ii t1{}, t2{}, cle{};
};
// Opens the transaction "Build" and returns with it still open. The caller must end it with
// bd_log_fin2, which is where the commit under test happens.
schema_cles construire(bd_base* b, const ii& schema)
{
    schema_cles s;
    // Every occurrence is attached to the schema as soon as it is made, so the code below writes
    // only what is particular to each.
    auto ajouter = [&](const char* c) {
        ii o{};
        bdut_add(b, &o, shell::comp(c));
        shell::ecrire_lien(b, &o, shell::attr(c, "le_repres_velq"), &schema);
        return o;
    };
    auto table = [&](const char* nom) {
        ii t = ajouter("table");
        shell::ecrire_texte(b, &t, shell::attr("table", "nom"), nom);
        return t;
    };
    bd_log_debut_nommer(b, "Build");
    s.t1 = table("customer");
    s.t2 = table("orders");
    ii col = ajouter("colonne");
    shell::ecrire_texte(b, &col, shell::attr("colonne", "nom"), "id");
    shell::ecrire_lien(b, &col, shell::attr("colonne", "le_table"), &s.t1);
    ii conn = ajouter("connecteur");
    ii aller = ajouter("direction"), retour = ajouter("direction");
    // Each tuple gives a direction, its table and the table at the other end: `aller` goes from
    // orders to customer, `retour` from customer to orders. The loop holds copies of the
    // identifiers, which name the same occurrences.
    for (auto [d, de, vers] : {std::tuple{aller, s.t2, s.t1}, std::tuple{retour, s.t1, s.t2}}) {
        shell::ecrire_lien(b, &d, shell::attr("direction", "le_connecteur"), &conn);
        shell::ecrire_lien(b, &d, shell::attr("direction", "le_table"), &de);
        shell::ecrire_lien(b, &d, shell::attr("direction", "le_table_etran"), &vers);
    }
    // The two directions of the connector name each other, so both links can be written only once
    // both exist.
    shell::ecrire_lien(b, &aller, shell::attr("direction", "le_direction_src"), &retour);
    shell::ecrire_lien(b, &retour, shell::attr("direction", "le_direction_src"), &aller);
    s.cle = ajouter("combinaison");
    shell::ecrire_texte(b, &s.cle, shell::attr("combinaison", "nom"), "pk_customer");
    shell::ecrire_lien(b, &s.cle, shell::attr("combinaison", "le_table"), &s.t1);
    // The category starts at 0, a value the test's table does not use, so its first row is already
    // a change.
    shell::ecrire_entier(b, &s.cle, shell::attr("combinaison", "categorie"), 0);
    // The member receives its key and its column, and no direction. That omission is the case the
    // commit has to accept.
    ii membre = ajouter("comb_coln");
    shell::ecrire_lien(b, &membre, shell::attr("comb_coln", "le_combinaison"), &s.cle);
    shell::ecrire_lien(b, &membre, shell::attr("comb_coln", "le_colonne"), &col);
    return s;
}

// The first part commits what `construire` left open. The second part changes the key's category
// row by row and reads two flags of the schema: one must fall every time, the other only for some
// categories.
TEST(ModeleNouveau, AKeyMemberWithoutItsDirectionCommitsAndAKeyChangeMakesTheSchemaUnverified)
{
    qor_run r = qor_lancer({}, [] {
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        nouveau_modele m = dernier(b);
        schema_cles s = construire(b, m.schema);
        EXPECT_EQ(code_leve([&] { bd_log_fin2(b, 0); }), 0) << "a connector and a key without derivation commit";
        // Reached with a transaction still open only if the commit failed. It is then abandoned,
        // so that the loop can open its own steps.
        if (b->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(b);
        // Categories 2, 3, 5, 6 and 7 leave `s_cle_genere` at 1, while 1 and 4 bring it to 0. No
        // category equals the one before it (0, 2, 3, 5, 6, 7, 1, 4), so each row really changes
        // the key.
        struct cas {
            uint32_t categorie;
            uint32_t cle_genere;        /* s_cle_genere afterwards */
        } cas_[] = {{2, 1}, {3, 1}, {5, 1}, {6, 1}, {7, 1}, {1, 0}, {4, 0}};
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.categorie);
            // Both flags go back to 1 in a step of their own, since the row before has cleared at
            // least one. The category change then starts from 1 and 1, and a 0 read afterwards is
            // its doing.
            bd_log_debut_nommer(b, "Mark");
            shell::ecrire_entier(b, &m.schema, shell::attr("repres_velq", "s_est_verifie"), 1);
            shell::ecrire_entier(b, &m.schema, shell::attr("repres_velq", "s_cle_genere"), 1);
            bd_log_fin2(b, 0);
            bd_log_debut_nommer(b, "Category");
            shell::ecrire_entier(b, &s.cle, shell::attr("combinaison", "categorie"), c.categorie);
            bd_log_fin2(b, 0);
            EXPECT_EQ(entier(b, m.schema, "repres_velq", "s_est_verifie"), 0u);
            EXPECT_EQ(entier(b, m.schema, "repres_velq", "s_cle_genere"), c.cle_genere);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

// Follows values from the base to the words a window's record keeps: first as read for a new
// diagram, then after a change to the diagram, after a change to its schema, and after an undo,
// which must leave the words alone.
TEST(ModeleNouveau, DisplaySettingsReachTheWindowsOfTheirDiagramsButNotFromAnUndo)
{
    qor_run r = qor_lancer({}, [] {
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        nouveau_modele m = dernier(b);
        bd_log_debut_nommer(b, "Add diagram");
        ii d{};
        bdut_add(b, &d, shell::comp("diagramme"));
        shell::ecrire_lien(b, &d, shell::attr("diagramme", "le_repres_velq"), &m.schema);
        bd_log_fin2(b, 0);
        /* The diagram's record, made when the diagram was added. */
        fen_repres* f = fen_repres_chercher(b, &d);
        ASSERT_NE(f, nullptr);
        uint32_t nb = 0;
        // Each row of this table ties an attribute's name to an index among the record's values,
        // so the test needs no index of its own.
        const vue_ligne* table = vue_table(&nb);
        // Reads the record anew at each call, so it shows the value after the latest change. A
        // name the table lacks gives 0xFFFFFFFF, which equals none of the values expected here.
        auto mot = [&](const char* attribut) {
            for (uint32_t i = 0; i < nb; ++i)
                if (std::string(table[i].attribut) == attribut) return f->vue.valeurs[table[i].indice];
            return 0xFFFFFFFFu;
        };
        EXPECT_EQ(mot("s_colonne_montre"), 1u) << "read from the new diagram";
        EXPECT_EQ(f->repres_racine.objet, m.schema.objet) << "the root schema of its schema";
        // Each setting is changed in a step of its own, so the undo further down takes back
        // exactly one of them.
        auto changer = [&](const ii& o, const char* c, const char* a, uint32_t n) {
            bd_log_debut_nommer(b, "Display");
            shell::ecrire_entier(b, &o, shell::attr(c, a), n);
            bd_log_fin2(b, 0);
        };
        // The word was 1 when read from the new diagram, so the 0 expected next can come only from
        // this change.
        changer(d, "diagramme", "s_colonne_montre", 0);
        EXPECT_EQ(mot("s_colonne_montre"), 0u);
        changer(m.schema, "repres_velq", "s_cle_genere", 1);
        EXPECT_EQ(mot("s_cle_genere"), 1u) << "a schema's setting reaches the windows of its diagrams";
        // The last step is the schema's setting, so that is what the undo takes back in the base,
        // while the window's word must stay at 1.
        bd_log_undo(b);
        EXPECT_EQ(mot("s_cle_genere"), 1u) << "replayed by undo: no window changes";
        changer(d, "diagramme", "s_repl_colonne", 2);
        EXPECT_EQ(f->vue.genre_nom, 2u) << "a new name kind chooses the attributes again";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

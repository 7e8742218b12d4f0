/*
** Two sessions of one shared repository opened as Connect opens them, each
** working through the repository layer: what one commits the other lists,
** loads and reads; a rename seen after a rollback with refresh; a chunk
** locked by one refused to the other, its holder named; a chunk used by
** another session shown so until it is unloaded; a change to a chunk
** another session locked refused at the end of its transaction; a table's
** columns taken from its model's list of columns when that one is loaded.
*/
#include "xvq_test.h"

#include "repository/api/bd.h"
#include "repository/api/bdvq_int.h"
#include "repository/store/data_base.h"
#include "repository/store/db_modele.h"
#include "repository/store/meta_lier.h"
#include "repository/store/meta_module.h"
#include "repository/store/vq.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>

namespace {

struct Partage : DepotMeta {
    void SetUp() override { depot_preparer("partage"); }
    void TearDown() override
    {
        depot_finir();
        CoucheSql::TearDown();
    }
    void lier(bd_base* b, const ii& o, const char* c, const char* a, const ii& cible)
    {
        bd_valeur v = bd_valeur_lien(attr(c, a), &cible);
        bdut_modifier(b, &o, attr(c, a), &v);
    }
    /* Ends a named transaction, naming what the validation refused. */
    void fin(bd_base* b)
    {
        try {
            erreur_cadre cadre(ctx());
            bd_log_fin2(b, 0);
        } catch (const erreur_qor& e) {
            hmem l = bd_log_erreurs(b, 0);
            for (uint32_t i = 0, n = l ? vec_get_nb(ctx(), l) : 0; i < n; ++i) {
                auto* x = static_cast<bd_erreur*>(vec_get_ptr(ctx(), l, i));
                ADD_FAILURE() << x->code << " " << (x->feuille ? x->feuille->nom : "?") << " "
                              << (x->attribut ? x->attribut->nom : "-");
            }
            ADD_FAILURE() << "end of transaction: " << e.code;
            bd_log_rollback(b);
        }
    }
    std::string table_de(const char* c) { return comp(c)->oracle; }
    static long valeur(xvq_contexte* s, const std::string& texte) { return Multi::valeur(s, texte); }
    static uint32_t uid(xvq_contexte* s) { return s->etat->base->uid; }
    /* The projects the browser lists, by name. */
    std::vector<std::pair<std::string, db_objet>> projets(bd_base* b)
    {
        std::vector<std::pair<std::string, db_objet>> r;
        ii p{};
        ii_enum en;
        ii_enum_debut(b, &en, II_ENUM_COMP, nullptr, b->pm.projet, &p);
        while (ii_enum_suivant(&en))
            if (!ii_est_nul(&p)) r.push_back({nom(b, p, "projet"), p.objet});
        ii_enum_fin(&en);
        return r;
    }
    /* A model as the program makes one: its membership in the project, and its root schema. */
    ii modele(bd_base* b, const ii& p, const char* n)
    {
        ii r{}, m{};
        bdut_add(b, &r, comp("represent"));
        lier(b, r, "represent", "le_projet", p);
        poser(b, r, "represent", "nom", n);
        bdut_add(b, &m, comp("repres_velq"));
        lier(b, m, "repres_velq", "le_projet", p);
        lier(b, m, "repres_velq", "le_represent", r);
        poser(b, m, "repres_velq", "nom", n);
        bd_valeur v{};
        v.type = attr("repres_velq", "est_diagramme")->pmtype;
        uint32_t un = 1;
        std::memcpy(bd_val(&v), &un, std::min<size_t>(sizeof un, v.type->longueur));
        bdut_modifier(b, &m, attr("repres_velq", "est_diagramme"), &v);
        return m;
    }
    /* The names of what an occurrence's collection holds, read through the collection. */
    std::vector<std::string> membres(bd_base* b, const ii& o, const char* c, const char* a, const char* cm)
    {
        std::vector<std::string> r;
        ii m{};
        ii_enum en;
        ii_enum_debut(b, &en, 0, &o, attr(c, a), &m);
        while (ii_enum_suivant(&en))
            if (!ii_est_nul(&m)) r.push_back(nom(b, m, cm));
        ii_enum_fin(&en);
        std::sort(r.begin(), r.end());
        return r;
    }
    /* An integer attribute written, and read (-1 when it has no value). */
    void entier(bd_base* b, const ii& o, const char* c, const char* a, uint32_t n)
    {
        bd_valeur v{};
        v.type = attr(c, a)->pmtype;
        std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
        bdut_modifier(b, &o, attr(c, a), &v);
    }
    long entier(bd_base* b, const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        if (bdut_consulter(b, &o, attr(c, a), &v) & BD_VAL_NUL) return -1;
        uint32_t n = 0;
        std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
        return long(n);
    }
    /* What `b` commits: the project "ventes", its model "logique", the user "dbo" and the model's
    ** table "client" with its one column "id". */
    struct client_cree {
        ii projet, modele, table;
    };
    client_cree client(bd_base* b)
    {
        bd_log_debut_nommer(b, "data");
        ii p = creer(b, "projet", nullptr);
        poser(b, p, "projet", "nom", "ventes");
        ii m = modele(b, p, "logique");
        ii u = creer(b, "user", &p);
        poser(b, u, "user", "nom", "dbo");
        ii t = creer(b, "table", &m);
        poser(b, t, "table", "nom", "client");
        lier(b, t, "table", "le_user", u);
        ii c = creer(b, "colonne", &m);
        lier(b, c, "colonne", "le_table", t);
        poser(b, c, "colonne", "nom", "id");
        fin(b);
        return {p, m, t};
    }
    /* A column `n` added to table `t` of model `m` by `b`, committed. */
    ii colonne_ajouter(bd_base* b, const ii& m, const ii& t, const char* n)
    {
        bd_log_debut_nommer(b, "ajout");
        ii c = creer(b, "colonne", &m);
        lier(b, c, "colonne", "le_table", t);
        poser(b, c, "colonne", "nom", n);
        fin(b);
        return c;
    }
    /* Two sessions on the model of client(): A made it, B has read it in and uses the model's
    ** chunk, as A does too with `a_aussi`.  False (a failure added) when a session is missing. */
    struct scene {
        bd_base* a = nullptr;
        bd_base* b = nullptr;
        ii p, m, t, mb, tb;
    };
    bool deux_sessions(scene* s, bool a_aussi)
    {
        s->a = connecter();
        s->b = s->a ? connecter() : nullptr;
        if (!s->a || !s->b) {
            ADD_FAILURE() << "a session could not connect";
            return false;
        }
        client_cree c = client(s->a);
        s->p = c.projet;
        s->m = c.modele;
        s->t = c.table;
        bd_log_rollback_refresh(s->b);
        s->mb = chez(s->b, s->a, s->m, "repres_velq");
        s->tb = chez(s->b, s->a, s->t, "table");
        EXPECT_EQ(bd_add_ii_chunk2(s->b, &s->mb, 0), 1u);
        if (a_aussi) {
            EXPECT_EQ(bd_add_ii_chunk2(s->a, &s->m, 0), 1u);
        }
        return true;
    }
    /* The first member of a collection whose name is `n`. */
    ii membre(bd_base* b, const ii& o, const char* c, const char* a, const char* cm, const std::string& n)
    {
        ii m{}, r{};
        ii_enum en;
        ii_enum_debut(b, &en, 0, &o, attr(c, a), &m);
        while (ii_enum_suivant(&en))
            if (!ii_est_nul(&m) && ii_est_nul(&r) && nom(b, m, cm) == n) r = m;
        ii_enum_fin(&en);
        return r;
    }
};

TEST_F(Partage, LesTextesDesObjetsRendusALaFermeture)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    /* Texts written by A and kept through its commit; the same read by B after its refresh. */
    bd_log_debut_nommer(a, "data");
    ii p = creer(a, "projet", nullptr);
    poser(a, p, "projet", "nom", "ventes");
    ii m = creer(a, "repres_velq", &p);
    poser(a, m, "repres_velq", "nom", "logique");
    ii u = creer(a, "user", &p);
    poser(a, u, "user", "nom", "dbo");
    ii t = creer(a, "table", &m);
    poser(a, t, "table", "nom", "client");
    poser(a, t, "table", "nom", "clients");
    lier(a, t, "table", "le_user", u);
    fin(a);
    bd_log_rollback_refresh(b);
    auto lus = projets(b);
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].first, "ventes");
    data_base_liberer(b);
    data_base_liberer(a);
}

TEST_F(Partage, CeQueLUnValideLAutreLeVoitVerrouilleEtRefuse)
{
    std::vector<std::pair<int32_t, std::string>> rapports;
    erreur_set_rapporteur([&](contexte_module*, int32_t code, const char* a, const char* b) {
        rapports.push_back({code, std::string(a ? a : "") + "/" + (b ? b : "")});
    });
    a_la_sortie rapporteur([] { erreur_set_rapporteur(nullptr); });
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    xvq_contexte* sa = xvq_de(a->racine);
    xvq_contexte* sb = xvq_de(b->racine);
    ASSERT_TRUE(sa && sb);

    /* A makes a project, a model, a user, a table with a column. */
    bd_log_debut_nommer(a, "data");
    ii p = creer(a, "projet", nullptr);
    poser(a, p, "projet", "nom", "ventes");
    ii m = creer(a, "repres_velq", &p);
    poser(a, m, "repres_velq", "nom", "logique");
    ii u = creer(a, "user", &p);
    poser(a, u, "user", "nom", "dbo");
    ii t = creer(a, "table", &m);
    poser(a, t, "table", "nom", "client");
    lier(a, t, "table", "le_user", u);
    ii c = creer(a, "colonne", &m);
    lier(a, c, "colonne", "le_table", t);
    poser(a, c, "colonne", "nom", "id");
    fin(a);

    /* B, open since before, learns of the project at its refresh. */
    EXPECT_TRUE(projets(b).empty());
    bd_log_rollback_refresh(b);
    auto lus = projets(b);
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].first, "ventes");
    ii pb = occ(lus[0].second);

    /* B loads the model and reads what it holds. */
    ii mb = chez(b, a, m, "repres_velq"), tb = chez(b, a, t, "table"), cb = chez(b, a, c, "colonne");
    EXPECT_EQ(bd_add_ii_chunk2(b, &mb, 0), 1u);
    EXPECT_EQ(bd_get_nb_projet(b), 1u);
    EXPECT_EQ(bd_get_nb_modele(b, &pb), 1u);
    EXPECT_EQ(valeur(sb, "SELECT COUNT(*) FROM zChkUsed WHERE zTmp = '0' AND zChunkK IN (" +
                             std::to_string(db_x_cle_objet(sb, pb.objet)) + ", " +
                             std::to_string(db_x_cle_objet(sb, mb.objet)) + ") AND zConnectK = " + std::to_string(uid(sb))),
              2)
        << "the project and the model are B's to be told of";
    EXPECT_EQ(nom(b, mb, "repres_velq"), "logique");
    EXPECT_EQ(nom(b, tb, "table"), "client");
    EXPECT_EQ(nom(b, cb, "colonne"), "id");
    ii lie{};
    EXPECT_EQ(bdut_join(b, &cb, attr("colonne", "le_table"), &lie), 1u);
    EXPECT_EQ(lie.objet, tb.objet) << "the column's table is the one B read";

    /* A renames the table; B's rollback with refresh shows it. */
    bd_log_debut_nommer(a, "ren");
    poser(a, t, "table", "nom", "clients");
    fin(a);
    EXPECT_EQ(nom(b, tb, "table"), "client") << "B reads at its baseline";
    bd_log_rollback_refresh(b);
    EXPECT_EQ(nom(b, tb, "table"), "clients");

    /* A locks the project: B is refused and told who holds it. */
    EXPECT_EQ(bd_add_ii_chunk2(a, &p, 0), 1u);
    EXPECT_EQ(bd_lock_ii_chunk(a, &p, BD_CHUNK_VERROU), 1u);
    EXPECT_EQ(bd_get_chunk_locker(a, &p, nullptr), 1u);
    EXPECT_EQ(bd_lock_ii_chunk(b, &pb, BD_CHUNK_VERROU), 0u);
    ASSERT_FALSE(rapports.empty());
    EXPECT_EQ(rapports.back().first, BD_ERR_VERROUILLE);
    char qui[241] = "";
    EXPECT_EQ(bd_get_chunk_locker(b, &pb, qui), 2u);
    EXPECT_EQ(std::string(qui), xvq_user_de_chaine(chaine.c_str()));
    EXPECT_EQ(bd_get_ii_chunk_lock_mode(b, &pb), uint32_t(BD_CHUNK_ECRITURE));

    /* B sees A use the model A made, loaded again too, and not once A unloaded it. */
    char autre[241] = "";
    EXPECT_EQ(bd_is_chunk_used_by_other(b, &mb, autre), 1u);
    EXPECT_EQ(bd_add_ii_chunk2(a, &m, 0), 1u);
    EXPECT_EQ(bd_is_chunk_used_by_other(b, &mb, autre), 1u);
    EXPECT_EQ(std::string(autre), xvq_user_de_chaine(chaine.c_str()));
    bd_remove_ii_chunk2(a, &m, 0);
    EXPECT_EQ(bd_is_chunk_used_by_other(b, &mb, autre), 0u);

    /* B changes the project A locked: the end of its transaction is refused, nothing written. */
    long avant = valeur(sb, "SELECT COUNT(*) FROM " + table_de("projet"));
    bd_log_debut_nommer(b, "alias");
    poser(b, pb, "projet", "alias", "v2");
    const int32_t code = code_leve([&] {
        erreur_cadre cadre(ctx());
        bd_log_fin2(b, 0);
    });
    EXPECT_EQ(code, BD_ERR_VERROUILLE);
    bd_log_rollback(b);
    EXPECT_EQ(valeur(sb, "SELECT COUNT(*) FROM " + table_de("projet")), avant) << "no row written";
    EXPECT_EQ(texte(b, pb, "projet", "alias"), "<null>");

    data_base_liberer(b);
    data_base_liberer(a);
}

/* B reaches A's project's models through the project's collections, read from the server when first
** used; A's deletion of a model reaches B at its refresh; B adds to a collection it never read. */
TEST_F(Partage, LesModelesDuProjetDeLAutreLusParSesCollections)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);

    bd_log_debut_nommer(a, "data");
    ii p = creer(a, "projet", nullptr);
    poser(a, p, "projet", "nom", "ventes");
    ii m1 = modele(a, p, "logique");
    ii m2 = modele(a, p, "physique");
    ii u = creer(a, "user", &p);
    poser(a, u, "user", "nom", "dbo");
    ii t = creer(a, "table", &m1);
    poser(a, t, "table", "nom", "client");
    lier(a, t, "table", "le_user", u);
    ii c = creer(a, "colonne", &m1);
    lier(a, c, "colonne", "le_table", t);
    poser(a, c, "colonne", "nom", "id");
    fin(a);

    bd_log_rollback_refresh(b);
    auto lus = projets(b);
    ASSERT_EQ(lus.size(), 1u);
    ii pb = occ(lus[0].second);
    EXPECT_EQ(membres(b, pb, "projet", "les_repres_velq", "repres_velq"),
              (std::vector<std::string>{"logique", "physique"}));
    ii mb = membre(b, pb, "projet", "les_repres_velq", "repres_velq", "logique");
    ASSERT_FALSE(ii_est_nul(&mb));
    EXPECT_EQ(membres(b, mb, "repres_velq", "les_table", "table"), std::vector<std::string>{"client"});
    ii tb = membre(b, mb, "repres_velq", "les_table", "table", "client");
    ASSERT_FALSE(ii_est_nul(&tb));
    EXPECT_EQ(membres(b, tb, "table", "les_colonne", "colonne"), std::vector<std::string>{"id"});

    /* The browser's level of models, as it lists them for the project. */
    auto listes = [&] {
        std::vector<db_objet> modeles;
        bdvq_modeles_lister(b, &pb, &modeles);
        std::vector<std::string> r;
        for (db_objet o : modeles) r.push_back(nom(b, occ(o), "repres_velq"));
        std::sort(r.begin(), r.end());
        return r;
    };
    EXPECT_EQ(listes(), (std::vector<std::string>{"logique", "physique"}));

    /* A deletes a model; B's refresh applies it and B's lists lose it. */
    xvq_contexte* sa = xvq_de(a->racine);
    uint32_t k2 = db_x_cle_objet(sa, m2.objet);
    db_objet classe_modele = b->lien->classes[comp("repres_velq")->idb_class];
    bd_log_debut_nommer(a, "del");
    bdut_detruire(a, &m2);
    fin(a);
    bd_log_rollback_refresh(b);
    EXPECT_EQ(membres(b, pb, "projet", "les_repres_velq", "repres_velq"), std::vector<std::string>{"logique"});
    EXPECT_EQ(listes(), std::vector<std::string>{"logique"});

    /* The model, known to B by its key only, was destroyed meanwhile: it loads as nothing, and the
    ** chunk table gains nothing. */
    EXPECT_EQ(bd_add_ii_chunk2(b, &mb, 0), 1u);
    EXPECT_EQ(bd_get_nb_modele(b, &pb), 1u);
    ii m2b = occ(db_fid_trouver_ou_creer(b->racine, classe_modele, k2, nullptr));
    EXPECT_EQ(bd_add_ii_chunk2(b, &m2b, 0), 0u);
    EXPECT_EQ(bd_get_nb_modele(b, &pb), 1u);

    /* B adds a user to the project's users, a collection it has not read: its commit goes through. */
    bd_log_debut_nommer(b, "user");
    ii ub = creer(b, "user", &pb);
    poser(b, ub, "user", "nom", "dba");
    fin(b);
    EXPECT_EQ(membres(b, pb, "projet", "les_user", "user"), (std::vector<std::string>{"dba", "dbo"}));
    bd_log_rollback_refresh(a);
    EXPECT_EQ(membres(a, p, "projet", "les_user", "user"), (std::vector<std::string>{"dba", "dbo"}));

    data_base_liberer(b);
    data_base_liberer(a);
}

/* The databases whose transaction changed a diagram's `est_montre`, as the diagram windows' trigger hears it. */
std::vector<bd_base*> g_montres;
void montre_change(trig_appel* t)
{
    if (t->valeur && (t->valeur->flags & BD_VAL_CHANGE)) g_montres.push_back(t->base);
}

/* Whether a diagram is shown and a symbol selected is each session's own, though every commit
** writes both: B reads A's shown diagram and selected symbol as neither shown nor selected, so
** B opening the diagram is a change its window's trigger hears; A's later rows bring A's other
** changes to B's loaded objects and leave B's flags as B set them (and A's as A set them). */
TEST_F(Partage, LesDrapeauxDAffichageRestentAChaqueSession)
{
    hmem trig = bd_trig_add(ctx(), 0x5088, &montre_change, 1, attr("diagramme", "est_montre"));
    a_la_sortie sans_trig([&] { bd_trig_del(ctx(), trig); });
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);

    bd_log_debut_nommer(a, "data");
    ii p = creer(a, "projet", nullptr);
    poser(a, p, "projet", "nom", "ventes");
    ii m = modele(a, p, "logique");
    ii u = creer(a, "user", &p);
    poser(a, u, "user", "nom", "dbo");
    ii t = creer(a, "table", &m);
    poser(a, t, "table", "nom", "client");
    lier(a, t, "table", "le_user", u);
    ii d = creer(a, "diagramme", &m);
    ii g = creer(a, "rep_graphique", &m);
    lier(a, g, "rep_graphique", "le_diagramme", d);
    ii boite = creer(a, "rg_table", &m);
    lier(a, boite, "rg_table", "le_table", t);
    lier(a, boite, "rg_table", "le_rep_graphique", g);
    entier(a, d, "diagramme", "est_montre", 1);
    entier(a, g, "rep_graphique", "est_select", 1);
    fin(a);
    xvq_contexte* sa = xvq_de(a->racine);
    ASSERT_EQ(valeur(sa, "SELECT COUNT(*) FROM " + table_de("diagramme") + " WHERE cEstMontre"), 1)
        << "the stored row carries A's flag";

    bd_log_rollback_refresh(b);
    ii mb = chez(b, a, m, "repres_velq"), db = chez(b, a, d, "diagramme"), gb = chez(b, a, g, "rep_graphique");
    EXPECT_EQ(bd_add_ii_chunk2(b, &mb, 0), 1u);
    EXPECT_EQ(entier(b, db, "diagramme", "est_montre"), 0) << "A's open diagram is not shown in B";
    EXPECT_EQ(entier(b, gb, "rep_graphique", "est_select"), 0) << "A's selection is not B's";

    /* B opens the diagram and selects the symbol: a change, as the window needs to open. */
    g_montres.clear();
    bd_log_debut_nommer(b, "ouvrir");
    entier(b, db, "diagramme", "est_montre", 1);
    entier(b, gb, "rep_graphique", "est_select", 1);
    fin(b);
    EXPECT_EQ(std::count(g_montres.begin(), g_montres.end(), b), 1);

    /* A closes its window, drops its selection and renumbers both; B reads both objects again
    ** from storage (as a refresh re-reads one): the numbers come, B's window stays open and its
    ** symbol selected. */
    bd_log_rollback_refresh(a);
    bd_log_debut_nommer(a, "fermer");
    entier(a, d, "diagramme", "est_montre", 0);
    entier(a, g, "rep_graphique", "est_select", 0);
    entier(a, d, "diagramme", "numero", 7);
    entier(a, g, "rep_graphique", "numero", 8);
    fin(a);
    bd_log_rollback_refresh(b);
    xvq_contexte* sb = xvq_de(b->racine);
    for (auto [o, c] : {std::pair{db, "diagramme"}, std::pair{gb, "rep_graphique"}})
        db_x_objet_charger(sb, b->lien->classes[comp(c)->idb_class], db_x_cle_objet(sb, o.objet), 1);
    EXPECT_EQ(entier(b, db, "diagramme", "numero"), 7);
    EXPECT_EQ(entier(b, gb, "rep_graphique", "numero"), 8);
    EXPECT_EQ(entier(b, db, "diagramme", "est_montre"), 1) << "B's window stays open";
    EXPECT_EQ(entier(b, gb, "rep_graphique", "est_select"), 1);

    data_base_liberer(b);
    data_base_liberer(a);
}

/* B reads a model's list of columns, then its tables' lists: they come from the model's list in
** memory, without a query (a model without columns gives its tables none); a table of a model whose
** list B never read is read from the server.  What A commits later, and what B changes in a
** transaction of its own, show in the lists as they would read from the server. */
TEST_F(Partage, LesColonnesDUneTablePriseDansLaListeDeSonModele)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);

    bd_log_debut_nommer(a, "data");
    ii p = creer(a, "projet", nullptr);
    poser(a, p, "projet", "nom", "ventes");
    ii m[3] = {modele(a, p, "logique"), modele(a, p, "physique"), modele(a, p, "autre")};
    ii u = creer(a, "user", &p);
    poser(a, u, "user", "nom", "dbo");
    struct def {
        int modele;
        const char* nom;
        std::vector<const char*> colonnes;
    };
    const def defs[] = {{0, "client", {"id", "nom"}}, {0, "commande", {"numero"}}, {0, "vide", {}},
                        {0, "ligne", {}},             {1, "stock", {}},             {2, "produit", {"code"}}};
    ii t[6];
    for (size_t i = 0; i < 6; ++i) {
        t[i] = creer(a, "table", &m[defs[i].modele]);
        poser(a, t[i], "table", "nom", defs[i].nom);
        lier(a, t[i], "table", "le_user", u);
        for (const char* n : defs[i].colonnes) {
            ii c = creer(a, "colonne", &m[defs[i].modele]);
            lier(a, c, "colonne", "le_table", t[i]);
            poser(a, c, "colonne", "nom", n);
        }
    }
    fin(a);

    bd_log_rollback_refresh(b);
    ASSERT_EQ(projets(b).size(), 1u);
    ii mb[3], tb[6];
    for (int i = 0; i < 3; ++i) mb[i] = chez(b, a, m[i], "repres_velq");
    for (int i = 0; i < 6; ++i) tb[i] = chez(b, a, t[i], "table");
    /* Brought in by their keys, as the browser reaches them. */
    for (int i = 0; i < 3; ++i) ASSERT_NE(nom(b, mb[i], "repres_velq"), "<null>");
    for (int i = 0; i < 6; ++i) ASSERT_EQ(nom(b, tb[i], "table"), defs[i].nom);
    EXPECT_EQ(membres(b, mb[0], "repres_velq", "les_colonne", "colonne"),
              (std::vector<std::string>{"id", "nom", "numero"}));
    EXPECT_EQ(membres(b, mb[1], "repres_velq", "les_colonne", "colonne"), std::vector<std::string>{});

    xvq_contexte* sb = xvq_de(b->racine);
    db_brut<db_corps_database>(sb, sb->racine)->trace |= 0x20;
    std::string trace;
    err_set_sortie([&](const char* x) { trace += x; });
    auto colonnes = [&](int i) { return membres(b, tb[i], "table", "les_colonne", "colonne"); };
    EXPECT_EQ(colonnes(0), (std::vector<std::string>{"id", "nom"}));
    EXPECT_EQ(colonnes(1), std::vector<std::string>{"numero"});
    EXPECT_EQ(colonnes(2), std::vector<std::string>{});
    EXPECT_EQ(colonnes(4), std::vector<std::string>{}) << "its model has no column";
    EXPECT_EQ(colonnes(5), std::vector<std::string>{"code"}) << "its model's list was never read";
    err_set_sortie(nullptr);
    auto compter = [&](const std::string& x) {
        size_t n = 0;
        for (size_t i = trace.find(x); i != std::string::npos; i = trace.find(x, i + 1)) ++n;
        return n;
    };
    EXPECT_EQ(compter("Loading VVEC (table.les_colonne"), 5u) << trace;
    EXPECT_EQ(compter("Loaded 2 out of 3 records for table.les_colonne from the cache\n"), 1u) << trace;
    EXPECT_EQ(compter("Loaded 1 out of 3 records for table.les_colonne from the cache\n"), 1u) << trace;
    EXPECT_EQ(compter("Loaded 0 out of 3 records for table.les_colonne from the cache\n"), 1u) << trace;
    EXPECT_EQ(compter("from the cache"), 3u) << "a model without columns gives none without a word";
    EXPECT_EQ(compter(" records in "), 1u) << "only the list of the model never read is queried: " << trace;
    db_brut<db_corps_database>(sb, sb->racine)->trace &= ~0x20u;

    /* B's own transaction adds a column to a table whose list it never read: the list taken from
    ** memory holds it, the rollback takes it away. */
    bd_log_debut_nommer(b, "ajout");
    ii z = creer(b, "colonne", &mb[0]);
    lier(b, z, "colonne", "le_table", tb[3]);
    poser(b, z, "colonne", "nom", "z");
    EXPECT_EQ(colonnes(3), std::vector<std::string>{"z"});
    bd_log_rollback(b);
    EXPECT_EQ(colonnes(3), std::vector<std::string>{});

    /* A adds a column to a table B read from memory: after its refresh B reads it. */
    bd_log_debut_nommer(a, "ajout");
    ii c = creer(a, "colonne", &m[0]);
    lier(a, c, "colonne", "le_table", t[0]);
    poser(a, c, "colonne", "nom", "adresse");
    fin(a);
    bd_log_rollback_refresh(b);
    EXPECT_EQ(colonnes(0), (std::vector<std::string>{"adresse", "id", "nom"}));
    EXPECT_EQ(colonnes(1), std::vector<std::string>{"numero"});

    data_base_liberer(b);
    data_base_liberer(a);
}

/* Diagrams and symbols share their numbers with namesakes of another tool's concepts, which the
** binding declares too: what the other session commits on them reaches this one at its refresh, a
** symbol's link to a free-text symbol is read as one, and the merge keeps one row per object. */
TEST_F(Partage, LesDiagrammesEtSymbolesDeLAutreRafraichis)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);

    bd_log_debut_nommer(a, "data");
    ii p = creer(a, "projet", nullptr);
    poser(a, p, "projet", "nom", "ventes");
    ii m = modele(a, p, "logique");
    ii d = creer(a, "diagramme", &m);
    ii g = creer(a, "rep_graphique", &m);
    lier(a, g, "rep_graphique", "le_diagramme", d);
    ii texte_libre = creer(a, "texte_libre", &m);
    ii libre = creer(a, "rg_text_libre", &m);
    lier(a, libre, "rg_text_libre", "le_texte_libre", texte_libre);
    lier(a, libre, "rg_text_libre", "le_rep_graphique", g);
    entier(a, d, "diagramme", "numero", 3);
    entier(a, g, "rep_graphique", "surf_x1", 10);
    fin(a);

    bd_log_rollback_refresh(b);
    ii mb = chez(b, a, m, "repres_velq"), db = chez(b, a, d, "diagramme"), gb = chez(b, a, g, "rep_graphique");
    ii libre_b = chez(b, a, libre, "rg_text_libre");
    EXPECT_EQ(bd_add_ii_chunk2(b, &mb, 0), 1u);
    EXPECT_EQ(entier(b, db, "diagramme", "numero"), 3);
    EXPECT_EQ(entier(b, gb, "rep_graphique", "surf_x1"), 10);
    ii role{};
    EXPECT_EQ(bdut_join(b, &gb, attr("rep_graphique", "le_role"), &role), 1u);
    EXPECT_EQ(role.objet, libre_b.objet) << "the symbol's free text is this program's concept";

    bd_log_rollback_refresh(a);
    bd_log_debut_nommer(a, "deplacer");
    entier(a, d, "diagramme", "numero", 4);
    entier(a, g, "rep_graphique", "surf_x1", 20);
    fin(a);
    bd_log_rollback_refresh(b);
    EXPECT_EQ(entier(b, db, "diagramme", "numero"), 4);
    EXPECT_EQ(entier(b, gb, "rep_graphique", "surf_x1"), 20);

    /* B applied it: A's next commit merges it, one base row left per object. */
    bd_log_debut_nommer(a, "suite");
    entier(a, d, "diagramme", "numero", 5);
    fin(a);
    xvq_contexte* sa = xvq_de(a->racine);
    for (auto [o, c] : {std::pair{d, "diagramme"}, std::pair{g, "rep_graphique"}})
        EXPECT_EQ(valeur(sa, "SELECT COUNT(*) FROM " + table_de(c) + " WHERE zTransNo = 0 AND K = " +
                                 std::to_string(db_x_cle_objet(sa, o.objet))),
                  1)
            << c;
    EXPECT_EQ(valeur(sa, "SELECT COUNT(*) FROM " + table_de("rep_graphique") + " WHERE K = " +
                             std::to_string(db_x_cle_objet(sa, g.objet))),
              1);
    bd_log_rollback_refresh(b);
    EXPECT_EQ(entier(b, db, "diagramme", "numero"), 5);

    data_base_liberer(b);
    data_base_liberer(a);
}

/* B renames a table that A, not refreshed since, gives an alias: A's end of transaction is refused
** as a data conflict (A's alias used to go, written over by B's row as the commit read it in).
** Refreshed, A sees B's name and gives the alias again; B's refresh shows both. */
TEST_F(Partage, UnObjetQueLAutreAChangeEntreTempsRefuseAuConflit)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);

    bd_log_debut_nommer(a, "data");
    ii p = creer(a, "projet", nullptr);
    poser(a, p, "projet", "nom", "ventes");
    ii m = modele(a, p, "logique");
    ii u = creer(a, "user", &p);
    poser(a, u, "user", "nom", "dbo");
    ii t = creer(a, "table", &m);
    poser(a, t, "table", "nom", "client");
    poser(a, t, "table", "alias", "cli");
    lier(a, t, "table", "le_user", u);
    ii t2 = creer(a, "table", &m);
    poser(a, t2, "table", "nom", "commande");
    lier(a, t2, "table", "le_user", u);
    fin(a);
    bd_log_rollback_refresh(b);
    ii mb = chez(b, a, m, "repres_velq"), tb = chez(b, a, t, "table"), t2b = chez(b, a, t2, "table");
    EXPECT_EQ(bd_add_ii_chunk2(b, &mb, 0), 1u);
    EXPECT_EQ(bd_add_ii_chunk2(a, &m, 0), 1u);

    bd_log_debut_nommer(b, "renommer");
    poser(b, tb, "table", "nom", "clients");
    fin(b);

    /* A's change of another table goes through, with B's rename read in. */
    bd_log_debut_nommer(a, "autre");
    poser(a, t2, "table", "alias", "cde");
    fin(a);
    EXPECT_EQ(nom(a, t, "table"), "clients");

    bd_log_rollback_refresh(b);
    bd_log_debut_nommer(b, "renommer");
    poser(b, tb, "table", "nom", "client_s");
    fin(b);
    bd_log_debut_nommer(a, "alias");
    poser(a, t, "table", "alias", "cl");
    const int32_t code = code_leve([&] {
        erreur_cadre cadre(ctx());
        bd_log_fin2(a, 0);
    });
    EXPECT_EQ(code, BD_ERR_CONFLIT);
    bd_log_rollback_refresh(a);
    EXPECT_EQ(nom(a, t, "table"), "client_s");
    EXPECT_EQ(texte(a, t, "table", "alias"), "cli");

    bd_log_debut_nommer(a, "alias");
    poser(a, t, "table", "alias", "cl");
    fin(a);
    bd_log_rollback_refresh(b);
    EXPECT_EQ(texte(b, tb, "table", "alias"), "cl");
    EXPECT_EQ(nom(b, tb, "table"), "client_s");
    EXPECT_EQ(texte(b, t2b, "table", "alias"), "cde");

    data_base_liberer(b);
    data_base_liberer(a);
}

/* B reads a table's columns and adds one: the table's sorted collections, never read, changed
** in B's transaction, are not taken for changed columns (the commit read a column's slots on a
** collection and failed); A reads the column, on its table. */
TEST_F(Partage, UneColonneAjouteeAUneTableLueEstValidee)
{
    scene s;
    ASSERT_TRUE(deux_sessions(&s, false));
    auto [a, b, p, m, t, mb, tb] = s;
    EXPECT_EQ(nom(b, tb, "table"), "client");
    EXPECT_EQ(membres(b, tb, "table", "les_colonne", "colonne"), std::vector<std::string>{"id"});
    ii cb = colonne_ajouter(b, mb, tb, "nom");
    EXPECT_EQ(membres(b, tb, "table", "les_colonne", "colonne"), (std::vector<std::string>{"id", "nom"}));

    bd_log_rollback_refresh(a);
    ii ca = chez(a, b, cb, "colonne");
    EXPECT_EQ(nom(a, ca, "colonne"), "nom");
    ii lie{};
    EXPECT_EQ(bdut_join(a, &ca, attr("colonne", "le_table"), &lie), 1u);
    EXPECT_EQ(lie.objet, t.objet);
    data_base_liberer(b);
    data_base_liberer(a);
}

/* A makes a table and reads its columns from memory; B adds a column: A's refresh drops the list
** it made, which is read again from the server, the new column in it (the dropped list was one
** memory made, which nothing could read: reading it failed). */
TEST_F(Partage, UneListeFaiteEnMemoireLueANouveauApresLeRafraichissement)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    const auto [p, m, t] = client(a);
    EXPECT_EQ(membres(a, t, "table", "les_colonne", "colonne"), std::vector<std::string>{"id"});

    bd_log_rollback_refresh(b);
    ii mb = chez(b, a, m, "repres_velq"), tb = chez(b, a, t, "table");
    EXPECT_EQ(bd_add_ii_chunk2(b, &mb, 0), 1u);
    EXPECT_EQ(bd_add_ii_chunk2(a, &m, 0), 1u);
    EXPECT_EQ(nom(b, tb, "table"), "client");
    colonne_ajouter(b, mb, tb, "nom");

    bd_log_rollback_refresh(a);
    EXPECT_EQ(membres(a, t, "table", "les_colonne", "colonne"), (std::vector<std::string>{"id", "nom"}));
    data_base_liberer(b);
    data_base_liberer(a);
}

/* Both sessions hold a table's column list; B adds a column and commits, then A adds one: A's
** commit meets B's change and is refused, and the rollback leaves A able to go on. */
/* A project and a model a session makes are its own from their commit, as if it had loaded
** them: in its chunk table, lockable, used in the others' eyes, and the others' changes to
** them reach it at its refresh. */
TEST_F(Partage, UnProjetEtUnModeleCreesSontALaSessionDesLeCommit)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    xvq_contexte* sa = xvq_de(a->racine);
    ASSERT_TRUE(sa);
    const auto [p, m, t] = client(a);

    ASSERT_EQ(bd_get_nb_projet(a), 1u);
    ii lu{};
    bd_get_ii_projet(a, 0, &lu);
    EXPECT_EQ(lu.objet, p.objet);
    ASSERT_EQ(bd_get_nb_modele(a, &p), 1u);
    bd_get_ii_modele(a, &p, 0, &lu);
    EXPECT_EQ(lu.objet, m.objet);
    EXPECT_EQ(sa->nouveau_projet, 0u) << "taken by the end of the transaction";
    EXPECT_EQ(valeur(sa, "SELECT COUNT(*) FROM zChkUsed WHERE zTmp = '0' AND zChunkK IN (" +
                             std::to_string(db_x_cle_objet(sa, p.objet)) + ", " +
                             std::to_string(db_x_cle_objet(sa, m.objet)) + ") AND zConnectK = " + std::to_string(uid(sa))),
              2);
    /* A second commit in the project makes no chunk. */
    colonne_ajouter(a, m, t, "nom");
    EXPECT_EQ(bd_get_nb_projet(a), 1u);
    EXPECT_EQ(bd_get_nb_modele(a, &p), 1u);

    bd_log_rollback_refresh(b);
    ii pb = chez(b, a, p, "projet"), mb = chez(b, a, m, "repres_velq"), tb = chez(b, a, t, "table");
    char autre[241] = "";
    EXPECT_EQ(bd_is_chunk_used_by_other(b, &mb, autre), 1u);
    EXPECT_EQ(bd_is_chunk_used_by_other(b, &pb, autre), 1u);

    /* B renames the table: A, a user of the project, is told and reads it at its refresh. */
    EXPECT_EQ(bd_add_ii_chunk2(b, &mb, 0), 1u);
    bd_log_debut_nommer(b, "ren");
    poser(b, tb, "table", "nom", "clients");
    fin(b);
    bd_log_rollback_refresh(a);
    EXPECT_EQ(nom(a, t, "table"), "clients");

    /* A locks the project it made without loading it; B is refused. */
    EXPECT_EQ(bd_lock_ii_chunk(a, &p, BD_CHUNK_VERROU), 1u);
    EXPECT_EQ(bd_lock_ii_chunk(b, &pb, BD_CHUNK_VERROU), 0u);
    data_base_liberer(b);
    data_base_liberer(a);
}

/* A project the session made, then left as a temporary chunk and deleted: its use ends with
** the commit of the deletion. */
TEST_F(Partage, UnChunkTemporaireDetruitNEstPlusUtilise)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    xvq_contexte* sa = xvq_de(a->racine);
    ASSERT_TRUE(sa);
    bd_log_debut_nommer(a, "data");
    ii q = creer(a, "projet", nullptr);
    poser(a, q, "projet", "nom", "vide");
    fin(a);
    ASSERT_EQ(bd_get_nb_projet(a), 1u);
    const std::string usages = "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK = " +
                               std::to_string(db_x_cle_objet(sa, q.objet)) + " AND zConnectK = " + std::to_string(uid(sa));
    bd_change_chunk_type(a, &q, 0, 0);
    EXPECT_EQ(bd_get_nb_projet(a), 0u);
    EXPECT_EQ(valeur(sa, usages + " AND zTmp = '1'"), 1);

    bd_log_debut_nommer(a, "del");
    bdut_detruire(a, &q);
    fin(a);
    EXPECT_EQ(valeur(sa, usages), 0);
    EXPECT_TRUE(sa->etat->chunks.empty()) << "a later serialization failure may be retried again";
    data_base_liberer(a);
}

/* A step stays undoable through the refreshes that follow it; an undo that another session's
** lock on the chunk it would change refuses keeps its step: the user is told, and once the
** lock goes the same step is undone. */
TEST_F(Partage, UnUndoRefuseParUnVerrouGardeSonPas)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    const auto [p, m, t] = client(a);
    bd_log_debut_nommer(a, "ren");
    poser(a, t, "table", "nom", "clients");
    fin(a);
    /* Its refresh meets the rows A wrote and leaves A's objects, and the step, alone. */
    ASSERT_EQ(bd_log_revert_possible(a, BD_REJEU_UNDO), 1u);

    bd_log_rollback_refresh(b);
    ii pb = chez(b, a, p, "projet"), mb = chez(b, a, m, "repres_velq");
    EXPECT_EQ(bd_add_ii_chunk2(b, &mb, 0), 1u);
    EXPECT_EQ(bd_lock_ii_chunk(b, &pb, BD_CHUNK_VERROU), 1u);
    bd_log_undo(a);
    EXPECT_EQ(vq_chunk_refuse(a->racine), p.objet) << "the chunk named to the user";
    EXPECT_EQ(nom(a, t, "table"), "clients");
    EXPECT_EQ(bd_log_revert_possible(a, BD_REJEU_UNDO), 1u) << "the step stays";

    EXPECT_EQ(bd_lock_ii_chunk(b, &pb, BD_CHUNK_ECRITURE), 1u);
    bd_log_undo(a);
    EXPECT_EQ(nom(a, t, "table"), "client");
    EXPECT_EQ(bd_log_revert_possible(a, BD_REJEU_REDO), 1u);
    data_base_liberer(b);
    data_base_liberer(a);
}

/* A chunk use the storage could not record during the transaction (its control transaction
** ended in a rollback) fails the end before the commit, as 289; nothing is written. */
TEST_F(Partage, UnUsageNonEnregistreFaitEchouerLaFin)
{
    bd_base* a = connecter();
    ASSERT_NE(a, nullptr);
    xvq_contexte* sa = xvq_de(a->racine);
    ASSERT_TRUE(sa);
    const auto [p, m, t] = client(a);
    bd_log_debut_nommer(a, "ren");
    poser(a, t, "table", "nom", "clients");
    sa->etat->base->flags |= XSF_CTRL_ROLLBACK;
    int32_t code = 0;
    try {
        erreur_cadre cadre(ctx());
        bd_log_fin2(a, 0);
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    EXPECT_EQ(code, BDVQ_ERR_INTERBLOCAGE);
    EXPECT_EQ(a->trans_etat, uint32_t(BD_ETAT_ECHEC));
    bd_log_rollback(a);
    EXPECT_EQ(a->trans_etat, uint32_t(BD_ETAT_AUCUNE));
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    ii mb = chez(b, a, m, "repres_velq"), tb = chez(b, a, t, "table");
    EXPECT_EQ(bd_add_ii_chunk2(b, &mb, 0), 1u);
    EXPECT_EQ(nom(b, tb, "table"), "client") << "nothing written";
    data_base_liberer(b);
    /* The rollback gave the lost use up with the work: the next transaction commits. */
    bd_log_debut_nommer(a, "ren");
    poser(a, t, "table", "nom", "clients");
    fin(a);
    EXPECT_EQ(nom(a, t, "table"), "clients");
    data_base_liberer(a);
}

TEST_F(Partage, DeuxColonnesAjouteesALaMemeTableParLesDeuxSessions)
{
    scene s;
    ASSERT_TRUE(deux_sessions(&s, true));
    auto [a, b, p, m, t, mb, tb] = s;
    EXPECT_EQ(membres(a, t, "table", "les_colonne", "colonne"), std::vector<std::string>{"id"});
    EXPECT_EQ(nom(b, tb, "table"), "client");
    EXPECT_EQ(membres(b, tb, "table", "les_colonne", "colonne"), std::vector<std::string>{"id"});
    colonne_ajouter(b, mb, tb, "nom");

    bd_log_debut_nommer(a, "ajout a");
    ii ca = creer(a, "colonne", &m);
    lier(a, ca, "colonne", "le_table", t);
    poser(a, ca, "colonne", "nom", "ville");
    int32_t code = 0;
    try {
        erreur_cadre cadre(ctx());
        bd_log_fin2(a, 0);
    } catch (const erreur_qor& e) {
        code = e.code;
        bd_log_rollback(a);
    }
    if (code) {
        bd_log_rollback_refresh(a);
        EXPECT_EQ(membres(a, t, "table", "les_colonne", "colonne"), (std::vector<std::string>{"id", "nom"}));
    } else {
        bd_log_rollback_refresh(b);
        EXPECT_EQ(membres(b, tb, "table", "les_colonne", "colonne"), (std::vector<std::string>{"id", "nom", "ville"}));
    }
    data_base_liberer(b);
    data_base_liberer(a);
}

/* The code the end of a named transaction raised, 0 when it committed. */
int32_t fin_code(bd_base* b)
{
    return code_leve([&] {
        erreur_cadre cadre(ctx());
        bd_log_fin2(b, 0);
    });
}

/* A deletes a table B is renaming: B's end is refused as a data conflict, its refresh loses the
** table, and B goes on. */
TEST_F(Partage, ScenarioSuppressionPendantModification)
{
    scene s;
    ASSERT_TRUE(deux_sessions(&s, false));
    auto [a, b, p, m, t, mb, tb] = s;
    EXPECT_EQ(nom(b, tb, "table"), "client");

    bd_log_debut_nommer(b, "ren");
    poser(b, tb, "table", "nom", "clients");
    bd_log_debut_nommer(a, "del");
    bdut_detruire(a, &t);
    fin(a);
    EXPECT_EQ(fin_code(b), BD_ERR_CONFLIT);
    bd_log_rollback_refresh(b);
    EXPECT_EQ(bd_pii_existe(b, &tb), 0u);
    EXPECT_EQ(membres(b, mb, "repres_velq", "les_table", "table"), std::vector<std::string>{});
    bd_log_debut_nommer(b, "ren");
    poser(b, mb, "repres_velq", "nom", "physique");
    EXPECT_EQ(fin_code(b), 0);
    bd_log_rollback_refresh(a);
    EXPECT_EQ(nom(a, m, "repres_velq"), "physique");
    data_base_liberer(b);
    data_base_liberer(a);
}

/* B renames a table, then A (not refreshed) deletes it: refused; refreshed, A deletes it. */
TEST_F(Partage, ScenarioSuppressionApresModification)
{
    scene s;
    ASSERT_TRUE(deux_sessions(&s, true));
    auto [a, b, p, m, t, mb, tb] = s;
    EXPECT_EQ(nom(b, tb, "table"), "client");
    bd_log_debut_nommer(b, "ren");
    poser(b, tb, "table", "nom", "clients");
    fin(b);
    bd_log_debut_nommer(a, "del");
    bdut_detruire(a, &t);
    EXPECT_EQ(fin_code(a), BD_ERR_CONFLIT);
    bd_log_rollback_refresh(a);
    EXPECT_EQ(nom(a, t, "table"), "clients");
    bd_log_debut_nommer(a, "del");
    bdut_detruire(a, &t);
    EXPECT_EQ(fin_code(a), 0);
    bd_log_rollback_refresh(b);
    EXPECT_EQ(bd_pii_existe(b, &tb), 0u);
    EXPECT_EQ(membres(b, mb, "repres_velq", "les_table", "table"), std::vector<std::string>{});
    data_base_liberer(b);
    data_base_liberer(a);
}

/* A renames a table while B adds a column to it: nothing of either is lost, each sees both. */
TEST_F(Partage, ScenarioRenommageEtColonne)
{
    scene s;
    ASSERT_TRUE(deux_sessions(&s, true));
    auto [a, b, p, m, t, mb, tb] = s;
    EXPECT_EQ(nom(b, tb, "table"), "client");
    EXPECT_EQ(membres(a, t, "table", "les_colonne", "colonne"), std::vector<std::string>{"id"});
    EXPECT_EQ(membres(b, tb, "table", "les_colonne", "colonne"), std::vector<std::string>{"id"});
    bd_log_debut_nommer(a, "ren");
    poser(a, t, "table", "nom", "clients");
    colonne_ajouter(b, mb, tb, "nom");
    /* A's validation counted the table's columns, which B changed: a data conflict; refreshed,
    ** A renames again and commits. */
    EXPECT_EQ(fin_code(a), BD_ERR_CONFLIT);
    bd_log_rollback_refresh(a);
    EXPECT_EQ(nom(a, t, "table"), "client");
    bd_log_debut_nommer(a, "ren");
    poser(a, t, "table", "nom", "clients");
    EXPECT_EQ(fin_code(a), 0);
    bd_log_rollback_refresh(a);
    bd_log_rollback_refresh(b);
    for (auto [s, o] : {std::pair{a, t}, std::pair{b, tb}}) {
        EXPECT_EQ(nom(s, o, "table"), "clients");
        EXPECT_EQ(membres(s, o, "table", "les_colonne", "colonne"), (std::vector<std::string>{"id", "nom"}));
    }
    data_base_liberer(b);
    data_base_liberer(a);
}

/* A renames a table and B deletes it: A's undo of the rename, asked before A's refresh, is
** refused at its commit (B's deletion, read in, comes first); after the refresh nothing is left
** to undo.  A and B both see the table gone. */
TEST_F(Partage, ScenarioUndoDUnObjetSupprimeParLAutre)
{
    scene s;
    ASSERT_TRUE(deux_sessions(&s, true));
    auto [a, b, p, m, t, mb, tb] = s;
    EXPECT_EQ(nom(b, tb, "table"), "client");
    bd_log_debut_nommer(a, "ren a");
    poser(a, t, "table", "nom", "clients");
    fin(a);
    bd_log_rollback_refresh(b);
    bd_log_debut_nommer(b, "del");
    bdut_detruire(b, &tb);
    fin(b);
    bd_log_undo(a);
    EXPECT_EQ(bd_pii_existe(a, &t), 0u);
    EXPECT_EQ(bd_log_revert_possible(a, BD_REJEU_UNDO), 0u);
    EXPECT_EQ(membres(a, m, "repres_velq", "les_table", "table"), std::vector<std::string>{});
    bd_log_rollback_refresh(b);
    EXPECT_EQ(membres(b, mb, "repres_velq", "les_table", "table"), std::vector<std::string>{});
    /* A goes on. */
    bd_log_debut_nommer(a, "ren");
    poser(a, m, "repres_velq", "nom", "physique");
    EXPECT_EQ(fin_code(a), 0);
    bd_log_rollback_refresh(b);
    EXPECT_EQ(nom(b, mb, "repres_velq"), "physique");
    data_base_liberer(b);
    data_base_liberer(a);
}

} // namespace

/* Triggers: which masks fire for which events, in which phase, with what;
** value conditions; data blocks; removal while firing; a trigger that
** destroys its occurrence. */
#include "depot_test.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

struct appel_vu {
    std::string quoi;       /* the concept's or attribute's name */
    uint32_t evenement;
    uint32_t statut;
    bool change;
};
std::vector<appel_vu> g_vus;

void espion(trig_appel* a)
{
    g_vus.push_back({a->attribut ? a->attribut->nom : a->comp->nom, a->evenement, a->statut,
                     a->valeur && (a->valeur->flags & BD_VAL_CHANGE)});
}

struct Trig : DepotTest {
    void SetUp() override
    {
        DepotTest::SetUp();
        donnees();
        g_vus.clear();
    }
    void TearDown() override
    {
        for (hmem h : triggers) bd_trig_del(ctx(), h);
        DepotTest::TearDown();
    }
    hmem sur_comp(uint32_t masque, const char* c, bd_trig_proc proc = &espion)
    {
        triggers.push_back(bd_trig_add(ctx(), masque | BD_TRIG_LISTE_COMPS, proc, 1, comp(c)));
        return triggers.back();
    }
    hmem sur_attr(uint32_t masque, const char* c, const char* a, bd_trig_proc proc = &espion)
    {
        triggers.push_back(bd_trig_add(ctx(), masque | BD_TRIG_LISTE_ATTRS, proc, 1, attr(c, a)));
        return triggers.back();
    }
    /* Runs a transaction and answers the calls seen, as "name:event". */
    template <class F>
    std::vector<std::string> vus(F f)
    {
        g_vus.clear();
        bd_log_debut_nommer(base, "t");
        f();
        bd_log_fin2(base, 0);
        std::vector<std::string> r;
        char buf[64];
        for (const appel_vu& v : g_vus) {
            std::snprintf(buf, sizeof buf, "%s:%x", v.quoi.c_str(), v.evenement);
            r.push_back(buf);
        }
        return r;
    }
    std::vector<hmem> triggers;
};

using V = std::vector<std::string>;

TEST_F(Trig, MasksChooseEventsAndPhases)
{
    sur_comp(0xA081, "table");          /* update phase, created */
    sur_comp(0xA083, "repres_velq");    /* update phase, created or destroyed */
    sur_comp(0xA004, "table");          /* notification phase, modified */
    db_objet t = 0;
    EXPECT_EQ(vus([&] { t = table("t"); }), (V{"table:a081"})) << "a created table, update phase only";
    EXPECT_EQ(vus([&] { nommer(t, "table", "t2"); }), (V{"table:a104"})) << "modified: after the commit";
    db_objet m2 = 0;
    EXPECT_EQ(vus([&] { m2 = modele(p, "m2"); }), (V{"repres_velq:a081"}));
    EXPECT_EQ(vus([&] { db_obj_release(bd(), m2); }), (V{"repres_velq:a082"}));
}

TEST_F(Trig, AttributeTriggersOfCreatedOccurrencesOnlyWhenAsked)
{
    sur_attr(0x5088, "table", "nom");
    hmem cree = sur_attr(0x5288, "table", "nom");
    db_objet t = 0;
    EXPECT_EQ(vus([&] { t = table("t"); }), (V{"nom:5288"}));
    EXPECT_EQ(vus([&] { nommer(t, "table", "t2"); }), (V{"nom:5088", "nom:5088"}));
    ASSERT_EQ(g_vus.size(), 2u);
    EXPECT_EQ(g_vus[0].statut, BD_STATUT_MODIFIE);
    EXPECT_TRUE(g_vus[0].change);
    (void)cree;
}

/* A concept trigger that hangs a trigger on an attribute of its concept:
** the walk of the occurrence's changes goes on after it, so the new chain
** fires for the occurrence it is walking. */
Trig* g_trig = nullptr;
void accrocher_nom(trig_appel* a)
{
    espion(a);
    if (g_trig->triggers.size() == 1) g_trig->sur_attr(0x5288, "table", "nom");
}

TEST_F(Trig, AChainHungByTheConceptsTriggerFiresForTheSameOccurrence)
{
    g_trig = this;
    sur_comp(0xA081, "table", &accrocher_nom);
    EXPECT_EQ(vus([&] { table("t"); }), (V{"table:a081", "nom:5288"}));
    EXPECT_EQ(vus([&] { table("u"); }), (V{"table:a081", "nom:5288"}));
}

/* The same, at the second of two tables made together: the walk had
** already learnt that the first table's name fired nothing. */
int g_tables_vues = 0;
void accrocher_au_second(trig_appel* a)
{
    espion(a);
    if (++g_tables_vues == 2) g_trig->sur_attr(0x5288, "table", "nom");
}

TEST_F(Trig, AChainHungDuringAWalkFiresForTheOccurrencesAfter)
{
    g_trig = this;
    g_tables_vues = 0;
    sur_comp(0xA081, "table", &accrocher_au_second);
    EXPECT_EQ(vus([&] {
                  table("t");
                  table("u");
              }),
              (V{"table:a081", "table:a081", "nom:5288"}));
}

/* What a trigger saw of its event's value: "-" when the walk read none. */
std::vector<std::string> g_valeurs;
void valeur_vue(trig_appel* a)
{
    std::string s = "-";
    if (a->valeur && a->valeur->type) {
        hmem h = 0;
        if (!(a->valeur->flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(a->valeur), sizeof h);
        s = h ? static_cast<const char*>(mm_ptr(a->base->ctx, h)) : "<null>";
    }
    g_valeurs.push_back(s);
}
void renommer_z(trig_appel* a)
{
    valeur_vue(a);
    if (g_trig->nom(a->occurrence->objet, "table") != "z") g_trig->nommer(a->occurrence->objet, "table", "z");
}
void accrocher_valeur_vue(trig_appel* a)
{
    valeur_vue(a);
    if (g_trig->triggers.size() == 1) g_trig->sur_attr(0x5088, "table", "nom", &valeur_vue);
}

TEST_F(Trig, TheEventsValueIsReadForTriggersThatLookAtItAsItWasBeforeTheChainRan)
{
    g_trig = this;
    db_objet t = 0;
    vus([&] { t = table("t"); });
    sur_attr(0x5088 | BD_TRIG_SANS_VALEUR, "table", "nom", &renommer_z);
    g_valeurs.clear();
    vus([&] { nommer(t, "table", "b"); });
    EXPECT_EQ(g_valeurs, (V{"-", "-"})) << "nobody looks: nothing read, in either pass";
    EXPECT_EQ(nom(t, "table"), "z");

    /* One that looks, after one that writes the attribute: both get the
    ** value the pass began with. */
    sur_attr(0x5088, "table", "nom", &valeur_vue);
    g_valeurs.clear();
    vus([&] { nommer(t, "table", "c"); });
    EXPECT_EQ(g_valeurs, (V{"c", "c", "z", "z"}));
}

TEST_F(Trig, AnEntryThatLooksAtTheValueAndJoinsTheChainWhileItFiresGetsIt)
{
    g_trig = this;
    db_objet t = 0;
    vus([&] { t = table("t"); });
    sur_attr(0x5088 | BD_TRIG_SANS_VALEUR, "table", "nom", &accrocher_valeur_vue);
    g_valeurs.clear();
    vus([&] { nommer(t, "table", "b"); });
    EXPECT_EQ(g_valeurs, (V{"-", "b"}));
}

/* Each entry of a walk is told the attributes its own version changed,
** not those of the entry before it. */
TEST_F(Trig, EachOccurrenceIsToldItsOwnChangedAttributes)
{
    db_objet t = 0, u = 0;
    vus([&] {
        t = table("t");
        u = table("u");
    });
    sur_attr(0x5088, "table", "nom");
    sur_attr(0x5088, "table", "alias");
    g_vus.clear();
    vus([&] {
        nommer(t, "table", "t2");
        hmem h = 0;
        str_to_ident(ctx(), &h, "a");
        db_slot_put(bd(), slot("table", "alias"), u, &h);
    });
    std::vector<std::string> r;
    for (const appel_vu& v : g_vus) r.push_back(v.quoi);
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r, (V{"alias", "nom"}));
}

TEST_F(Trig, AnOccurrencesChangedAttributesComeInTheirConceptsOrder)
{
    db_objet t = 0;
    vus([&] { t = table("t"); });
    const std::vector<const char*> noms = {"nom_code", "alias", "nom"};
    for (const char* a : noms) sur_attr(0x5088, "table", a);
    vus([&] {
        for (const char* a : noms) {
            hmem h = 0;
            str_to_ident(ctx(), &h, "x");
            db_slot_put(bd(), slot("table", a), t, &h);
        }
    });
    std::vector<std::string> attendu(noms.begin(), noms.end()), r;
    const meta_comp* c = comp("table");
    auto place = [&](const std::string& nom) {
        uint32_t i = 0;
        while (i < c->ppmattr.nb() && nom != c->ppmattr[i]->nom) ++i;
        return i;
    };
    std::sort(attendu.begin(), attendu.end(), [&](const std::string& x, const std::string& y) { return place(x) < place(y); });
    for (const appel_vu& v : g_vus) r.push_back(v.quoi);
    EXPECT_EQ(r, attendu);
}

/* Per occurrence, the attributes its events named, in the order told. */
std::map<db_objet, std::vector<std::string>> g_par_occurrence;
void espion_occurrence(trig_appel* a)
{
    g_par_occurrence[a->occurrence->objet].push_back(a->attribut->nom);
}

/* The steps over one occurrence's changed attributes go on from one to the
** next; each occurrence starts over, wherever the one before stopped, and an
** attribute changed without a chain on it is passed over. */
TEST_F(Trig, EachOccurrencesStepsStartOverAndPassOverAttributesWithoutAChain)
{
    const std::vector<const char*> noms = {"nom_code", "alias", "nom"};
    const meta_comp* c = comp("table");
    auto place = [&](const std::string& nom) {
        uint32_t i = 0;
        while (i < c->ppmattr.nb() && nom != c->ppmattr[i]->nom) ++i;
        return i;
    };
    std::vector<std::string> ordre(noms.begin(), noms.end());
    std::sort(ordre.begin(), ordre.end(), [&](const std::string& x, const std::string& y) { return place(x) < place(y); });
    /* The first and last in the concept's order have chains; the middle one not. */
    const std::string premier = ordre[0], milieu = ordre[1], dernier = ordre[2];
    struct cas {
        std::vector<std::string> changes;
        std::vector<std::string> attendus;
    };
    const std::vector<cas> table_cas = {
        {{premier, milieu, dernier}, {premier, dernier}},
        {{premier}, {premier}},
        {{milieu, dernier}, {dernier}},
        {{dernier}, {dernier}},
        {{milieu}, {}},
        {{dernier, premier}, {premier, dernier}},
    };
    std::vector<db_objet> occ;
    vus([&] {
        for (size_t i = 0; i < table_cas.size(); ++i) occ.push_back(table(("t" + std::to_string(i)).c_str()));
    });
    sur_attr(0x5088, "table", premier.c_str(), &espion_occurrence);
    sur_attr(0x5088, "table", dernier.c_str(), &espion_occurrence);
    g_par_occurrence.clear();
    vus([&] {
        for (size_t i = 0; i < table_cas.size(); ++i)
            for (const std::string& a : table_cas[i].changes) {
                /* Names are keys: each its own. */
                hmem h = 0;
                str_to_ident(ctx(), &h, ("x" + std::to_string(i)).c_str());
                db_slot_put(bd(), slot("table", a.c_str()), occ[i], &h);
            }
    });
    for (size_t i = 0; i < table_cas.size(); ++i) {
        auto it = g_par_occurrence.find(occ[i]);
        const std::vector<std::string> vus_ici = it == g_par_occurrence.end() ? std::vector<std::string>{} : it->second;
        EXPECT_EQ(vus_ici, table_cas[i].attendus) << "case " << i;
    }
}

/* An attribute's trigger that hangs a trigger on a later attribute of its
** concept: the walk reads the chains as they stand at each step, so the
** new chain fires for the occurrence it is walking, further on. */
std::string g_plus_loin;
void accrocher_plus_loin(trig_appel* a)
{
    espion(a);
    if (g_trig->triggers.size() == 1) g_trig->sur_attr(0x5088, "table", g_plus_loin.c_str());
}

TEST_F(Trig, AChainHungByAnEarlierAttributesTriggerFiresForTheSameOccurrence)
{
    g_trig = this;
    const meta_comp* c = comp("table");
    auto place = [&](const std::string& nom) {
        uint32_t i = 0;
        while (i < c->ppmattr.nb() && nom != c->ppmattr[i]->nom) ++i;
        return i;
    };
    std::vector<std::string> ordre = {"nom_code", "alias", "nom"};
    std::sort(ordre.begin(), ordre.end(), [&](const std::string& x, const std::string& y) { return place(x) < place(y); });
    db_objet t = 0;
    vus([&] { t = table("t"); });
    g_plus_loin = ordre[2];
    sur_attr(0x5088, "table", ordre[0].c_str(), &accrocher_plus_loin);
    vus([&] {
        for (const std::string& a : {ordre[0], ordre[2]}) {
            hmem h = 0;
            str_to_ident(ctx(), &h, "x");
            db_slot_put(bd(), slot("table", a.c_str()), t, &h);
        }
    });
    std::vector<std::string> r;
    for (const appel_vu& v : g_vus) r.push_back(v.quoi);
    EXPECT_EQ(r, (std::vector<std::string>{ordre[0], ordre[2]}));
}

TEST_F(Trig, AValueChangedAndChangedBackNotifiesNobody)
{
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    bd_log_fin2(base, 0);
    sur_attr(0x5088, "table", "nom");   /* update */
    sur_attr(0x5108, "table", "nom");   /* notification */
    EXPECT_EQ(vus([&] {
                  nommer(t, "table", "other");
                  nommer(t, "table", "t");
              }),
              (V{"nom:5088"}));
    EXPECT_FALSE(g_vus[0].change) << "the update trigger sees the value equal to the one before";
}

/* A trigger that destroys its occurrence: the occurrence's other triggers stop. */
void detruire(trig_appel* a)
{
    espion(a);
    db_obj_release(a->base->bd, a->occurrence->objet);
}

TEST_F(Trig, ATriggerThatDestroysItsOccurrenceStopsTheOthers)
{
    sur_comp(0xA081, "table", &detruire);
    sur_comp(0xA081, "table");
    sur_attr(0x5288, "table", "nom");
    db_objet t = 0;
    EXPECT_EQ(vus([&] { t = table("t"); }), (V{"table:a081"}));
    EXPECT_EQ(nom(t, "table", base->racine), "<gone>");
}

/* A trigger that removes the next one of its chain, and then itself. */
hmem g_a_enlever = 0, g_soi = 0;
void enlever_suivant(trig_appel* a)
{
    espion(a);
    if (g_a_enlever) bd_trig_del(ctx(), g_a_enlever);
    g_a_enlever = 0;
    bd_trig_del(ctx(), g_soi);
}

TEST_F(Trig, RemovalsWhileFiringSkipNoEntry)
{
    hmem premier = bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS, &espion, 1, comp("table"));
    g_soi = bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS, &enlever_suivant, 1, comp("table"));
    hmem troisieme = sur_comp(0xA081, "table");
    sur_comp(0xA081, "table");
    /* The first removes nothing; the second removes the first (before it) and itself. */
    g_a_enlever = premier;
    EXPECT_EQ(vus([&] { table("t"); }), (V{"table:a081", "table:a081", "table:a081", "table:a081"}));
    EXPECT_EQ(vus([&] { table("t2"); }), (V{"table:a081", "table:a081"})) << "both are gone from the chain";
    (void)troisieme;
}

/* One trigger removes another, twice over (as a body and then its owner
** might); a later call of the same walk looks at it. */
hmem g_autre = 0;
bool g_autre_a_enlever = false;
std::vector<bool> g_autre_vivant;
void enlever_autre(trig_appel* a)
{
    espion(a);
    if (g_autre_a_enlever) {
        bd_trig_del(ctx(), g_autre);
        bd_trig_del(ctx(), g_autre);
    }
    g_autre_a_enlever = false;
}
void regarder_autre(trig_appel*) { g_autre_vivant.push_back(mm_est_valide(g_autre)); }

TEST_F(Trig, ATriggerRemovedDuringAWalkIsFreedWhenTheWalkEnds)
{
    g_autre_vivant.clear();
    g_autre_a_enlever = true;
    g_autre = bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS, &espion, 1, comp("table"));
    sur_comp(0xA081, "table", &enlever_autre);
    sur_comp(0xA081, "table", &regarder_autre);
    EXPECT_EQ(vus([&] {
                  table("t1");
                  table("t2");
              }),
              (V{"table:a081", "table:a081", "table:a081"}))
        << "it fires for the first table only";
    EXPECT_EQ(g_autre_vivant, (std::vector<bool>{true, true})) << "its block outlives its removal while the walk runs";
    EXPECT_FALSE(mm_est_valide(g_autre)) << "and goes when the walk is over";
    g_autre = 0;
}

/* A trigger that pushes an escape, lets itself go and raises. */
hmem g_leve = 0;
std::vector<std::string> g_echappements;
void noter_echappement(contexte_module*, void*)
{
    g_echappements.push_back(mm_est_valide(g_leve) ? "trigger held" : "trigger gone");
}
void lever(trig_appel* a)
{
    espion(a);
    err_echappement_pousser(ctx(), &noter_echappement, nullptr);
    bd_trig_del(ctx(), g_leve);
    raise_erreur_avec_msg(ctx(), 4012);
}

TEST_F(Trig, ATriggerThatRaisesRunsItsEscapesThenIsLetGoAndEndsItsChain)
{
    g_echappements.clear();
    g_leve = bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS, &lever, 1, comp("table"));
    sur_comp(0xA081, "table");
    int32_t code = 0;
    try {
        bd_log_garde g(base, "t");
        table("t");
        g.fin();
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 4012);
    EXPECT_EQ(g_vus.size(), 1u) << "the entry after it never ran";
    EXPECT_EQ(g_echappements, (std::vector<std::string>{"trigger held"})) << "the escape runs as its call unwinds";
    EXPECT_FALSE(mm_est_valide(g_leve)) << "removed during its call, freed once the call is over";
    EXPECT_EQ(bd_contexte_de(ctx())->trig_chaine, 0u);
    EXPECT_EQ(vus([&] { table("t2"); }), (V{"table:a081"})) << "the chain fires again without it";
}

TEST_F(Trig, AValueConditionFiresForOccurrencesThatReachTheValue)
{
    bd_log_debut_nommer(base, "m2");
    db_objet m2 = modele(p, "m2");
    bd_log_fin2(base, 0);
    bd_valeur v{};
    v.type = bd_type_ii();
    std::memcpy(bd_val(&v), &m2, sizeof m2);
    /* Tables of m2 only: a copy of the value, taken now. */
    triggers.push_back(bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS | BD_TRIG_VALEUR_COPIE, &espion, 1,
                                   comp("table"), 2, attr("table", "le_repres_velq"), &v));
    EXPECT_EQ(vus([&] { table("in m"); }), V{});
    EXPECT_EQ(vus([&] {
                  db_objet t = nouveau("table", "in m2");
                  relier(t, "table", "le_repres_velq", m2);
                  relier(t, "table", "le_user", u);
              }),
              (V{"table:a081"}));
}

struct donnees_trig {
    int n;
    char texte[8];
};
int g_vu_n = 0;
void lire_donnees(trig_appel* a)
{
    g_vu_n = static_cast<donnees_trig*>(a->donnees)->n;
}

TEST_F(Trig, DataBlocksAndUpdates)
{
    donnees_trig d{7, "abc"};
    hmem h = bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS | BD_TRIG_DONNEES, &lire_donnees, 1, comp("table"),
                         uint32_t(sizeof d), &d);
    triggers.push_back(h);
    d.n = 8;
    EXPECT_EQ(bd_trig_get_data(ctx(), h, nullptr), sizeof d);
    donnees_trig copie{};
    bd_trig_get_data(ctx(), h, &copie);
    EXPECT_EQ(copie.n, 7) << "the block was copied at registration";
    vus([&] { table("t"); });
    EXPECT_EQ(g_vu_n, 7);

    /* New data, and the trigger hooked on models too. */
    donnees_trig d2{9, ""};
    bd_trig_upd(ctx(), h, 0xA081 | BD_TRIG_VALEUR_APPELANT | BD_TRIG_LISTE_COMPS, uint32_t(sizeof d2), &d2, 1,
                comp("repres_velq"));
    g_vu_n = 0;
    vus([&] { modele(p, "m2"); });
    EXPECT_EQ(g_vu_n, 9);
}

/* A body that gives another trigger new data: the calls after it in the
** same walk, in the same chain and for the next occurrences, get the new
** block, never what the walk read before. */
std::vector<int> g_vus_n;
hmem g_a_changer = 0;
void noter_donnees(trig_appel* a)
{
    g_vus_n.push_back(static_cast<donnees_trig*>(a->donnees)->n);
}
void changer_donnees(trig_appel* a)
{
    /* A larger block than the one it replaces: its place may move. */
    struct {
        donnees_trig d;
        char suite[256];
    } plus{{int(g_vus_n.size()) + 10, "new"}, {}};
    bd_trig_upd(a->base->ctx, g_a_changer, BD_TRIG_VALEUR_APPELANT, uint32_t(sizeof plus), &plus);
}

TEST_F(Trig, DataChangedByABodyIsWhatTheNextCallsGet)
{
    donnees_trig d{7, "abc"};
    sur_comp(0xA081, "table", &changer_donnees);
    g_a_changer = bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS | BD_TRIG_DONNEES, &noter_donnees, 1, comp("table"),
                              uint32_t(sizeof d), &d);
    triggers.push_back(g_a_changer);
    g_vus_n.clear();
    vus([&] {
        table("t1");
        table("t2");
        table("t3");
    });
    EXPECT_EQ(g_vus_n, (std::vector<int>{10, 11, 12}));
}

/* Commits that found no notification trigger anywhere tell nobody; one
** added afterwards fires, for a change and for its undo, and removing one
** trigger hooked in both phases leaves the other notification in force. */
TEST_F(Trig, NotificationTriggersAddedAfterQuietCommitsFire)
{
    db_objet t = 0;
    EXPECT_EQ(vus([&] { t = table("t"); }), V{});
    EXPECT_EQ(vus([&] { nommer(t, "table", "t1"); }), V{});

    hmem h = sur_comp(0xA004, "table");
    EXPECT_EQ(vus([&] { nommer(t, "table", "t2"); }), (V{"table:a104"}));
    g_vus.clear();
    bd_log_undo(base);
    ASSERT_EQ(g_vus.size(), 1u) << "an undo is told like any commit";
    EXPECT_EQ(nom(t, "table", base->racine), "t1");

    bd_trig_del(ctx(), h);
    triggers.erase(std::find(triggers.begin(), triggers.end(), h));
    EXPECT_EQ(vus([&] { nommer(t, "table", "t3"); }), V{});

    /* An update trigger given a notification entry too, then removed from both chains. */
    hmem deux = bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS, &espion, 1, comp("repres_velq"));
    bd_trig_upd(ctx(), deux, 0xA004 | BD_TRIG_LISTE_COMPS, 1, comp("repres_velq"));
    sur_comp(0xA004, "table");
    bd_trig_del(ctx(), deux);
    EXPECT_EQ(vus([&] { nommer(t, "table", "t4"); }), (V{"table:a104"}));
}

TEST_F(Trig, TriggersDoNotFireForTheImageLoaderWithoutAFirstPass)
{
    sur_comp(0xA081, "table");
    bd_contexte_de(ctx())->chargement = 1;
    EXPECT_EQ(vus([&] { table("t"); }), V{});
    EXPECT_EQ(bd_contexte_de(ctx())->chargement, 0u) << "the load flag lasts one transaction";
    EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_UNDO), 0u) << "a load keeps no undo step";
}

} // namespace

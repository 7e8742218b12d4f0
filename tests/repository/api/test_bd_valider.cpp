/* The validation at the end of a transaction: mandatory values, link
** cardinalities on both sides, value domains and their repair, duplicate
** keys; and the error log it leaves. */
#include "depot_test.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct Valider : DepotTest {
    void SetUp() override
    {
        DepotTest::SetUp();
        donnees();
    }
    struct erreur {
        int32_t code;
        db_objet objet;
        std::string attribut;
        bool operator==(const erreur& o) const = default;
    };
    /* Ends the transaction; the errors it recorded, then a rollback. */
    std::vector<erreur> finir(int32_t code_attendu = BD_ERR_VALIDATION)
    {
        EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), code_attendu);
        std::vector<erreur> r;
        uint32_t n = vec_get_nb(ctx(), base->log_erreurs);
        for (uint32_t i = 0; i < n; ++i) {
            auto* e = static_cast<bd_erreur*>(vec_get_ptr(ctx(), base->log_erreurs, i));
            r.push_back({e->code, e->occurrence.objet, e->attribut ? e->attribut->nom : ""});
        }
        if (code_attendu) bd_log_rollback(base);
        return r;
    }
    using E = std::vector<erreur>;
};

TEST_F(Valider, AMandatoryValueLeftNull)
{
    /* The schema designer's rule: a table has a name. */
    meta_attr* nom_table = const_cast<meta_attr*>(attr("table", "nom"));
    nom_table->flags |= 0x01;
    bd_log_debut_nommer(base, "add");
    db_objet t = table(nullptr);
    EXPECT_EQ(finir(), (E{{BD_ERR_NUL, t, "nom"}})) << "recorded once";
    EXPECT_EQ(nom(t, "table", base->racine), "<gone>");

    bd_log_debut_nommer(base, "add");
    table("named");
    EXPECT_TRUE(finir(0).empty());
    nom_table->flags &= ~0x01;
}

TEST_F(Valider, ALinkToExactlyOneLeftEmpty)
{
    bd_log_debut_nommer(base, "add");
    db_objet t = nouveau("table", "t");
    relier(t, "table", "le_repres_velq", m);
    EXPECT_EQ(finir(), (E{{BD_ERR_CARD_MIN, t, "le_user"}}));

    /* Removed from an existing table: its modification is checked too. */
    bd_log_debut_nommer(base, "add");
    t = table("t");
    bd_log_fin2(base, 0);
    bd_log_debut_nommer(base, "unlink");
    relier(t, "table", "le_user", 0);
    EXPECT_EQ(finir(), (E{{BD_ERR_CARD_MIN, t, "le_user"}}));
}

TEST_F(Valider, ABrokenImportNotesEachMissingLinkOnce)
{
    /* Many occurrences wrong the same way: one entry each. */
    bd_log_debut_nommer(base, "import");
    std::vector<db_objet> attendu;
    for (int i = 0; i < 200; ++i) {
        db_objet t = nouveau("table", ("t" + std::to_string(i)).c_str());
        relier(t, "table", "le_repres_velq", m);
        attendu.push_back(t);
    }
    std::vector<db_objet> notes;
    for (const erreur& e : finir()) {
        EXPECT_EQ(e.code, BD_ERR_CARD_MIN);
        EXPECT_EQ(e.attribut, "le_user");
        notes.push_back(e.objet);
    }
    std::sort(attendu.begin(), attendu.end());
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, attendu);
}

TEST_F(Valider, NewLinksCountOnTheirTargetsSide)
{
    /* A user may own one table: the rule sits on the user's side, and only
    ** the new tables' links reach it. */
    const meta_attr* a = attr("table", "le_user");
    ASSERT_TRUE(a && a->pmdir);
    meta_attr* r = const_cast<meta_attr*>(a->pmdir->pmcoll_dir && a->pmdir->pmcoll_dir->pmattr_role
                                              ? a->pmdir->pmcoll_dir->pmattr_role
                                              : a->pmdir->pmdir_dest ? a->pmdir->pmdir_dest->pmattr : nullptr);
    ASSERT_TRUE(r);
    uint16_t sequence = r->sequence;
    r->sequence |= 0x40;
    meta_dir* d = const_cast<meta_dir*>(r->pmdir);
    meta_coll_dir* cd = d ? nullptr : const_cast<meta_coll_dir*>(r->pmcoll_dir_role);
    ASSERT_TRUE(d || cd);
    auto max_dir = d ? d->card_max : 0;
    auto max_role = cd ? cd->max : 0;
    if (d) d->card_max = 1;
    else cd->max = 1;

    bd_log_debut_nommer(base, "add");
    table("t1");
    EXPECT_TRUE(finir(0).empty()) << "one table is within the bound";
    bd_log_debut_nommer(base, "add");
    table("t2");
    table("t3");
    EXPECT_EQ(finir(), (E{{BD_ERR_CARD_MAX, u, r->nom}})) << "noted once for the user, however many links reach it";

    /* The same when the link itself may stay empty: only the target's side judges it. */
    meta_attr* lien = const_cast<meta_attr*>(a);
    uint16_t sequence_lien = lien->sequence;
    lien->sequence &= ~0x10;
    bd_log_debut_nommer(base, "add");
    table("t2");
    table("t3");
    EXPECT_EQ(finir(), (E{{BD_ERR_CARD_MAX, u, r->nom}})) << "an optional link";
    lien->sequence = sequence_lien;

    r->sequence = sequence;
    if (d) d->card_max = max_dir;
    else cd->max = max_role;
}

TEST_F(Valider, ValuesOutOfTheirDomain)
{
    std::string long_nom(300, 'x');
    bd_log_debut_nommer(base, "add");
    db_objet t = table(long_nom.c_str());
    auto erreurs = finir(BD_ERR_VALIDATION);
    EXPECT_EQ(erreurs, (E{{BD_ERR_LONGUEUR, t, "nom"}}));

    /* A password written as typed, not through its hash, never commits. */
    bd_log_debut_nommer(base, "password");
    ii projet = occ(p);
    bd_valeur v{};
    v.type = attr("projet", "mot_passe_maj")->pmtype;
    hmem h = 0;
    str_to_chaine(ctx(), &h, "in clear");
    std::memcpy(bd_val(&v), &h, sizeof h);
    bdut_modifier(base, &projet, attr("projet", "mot_passe_maj"), &v);
    EXPECT_EQ(finir(), (E{{BD_ERR_CARACTERE, p, "mot_passe_maj"}}));
}

/* An optional value of a new occurrence is checked whoever wrote it: the
** transaction, or a trigger in one of its passes. */
Valider* g_valider = nullptr;
std::string g_code_long;
const char* g_attribut_ecrit = "nom_code";
void code_long(trig_appel* a)
{
    hmem h = 0;
    str_to_ident(ctx(), &h, g_code_long.c_str());
    db_slot_put(g_valider->bd(), g_valider->slot("table", g_attribut_ecrit), a->occurrence->objet, &h);
}

TEST_F(Valider, AnOptionalValueOfANewOccurrenceIsCheckedWhoeverWroteIt)
{
    g_valider = this;
    g_code_long = std::string(300, 'c');
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    hmem h = 0;
    str_to_ident(ctx(), &h, g_code_long.c_str());
    db_slot_put(bd(), slot("table", "nom_code"), t, &h);
    EXPECT_EQ(finir(), (E{{BD_ERR_LONGUEUR, t, "nom_code"}})) << "written by the transaction";

    hmem trigger = bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS, &code_long, 1, comp("table"));
    bd_log_debut_nommer(base, "add");
    t = table("u");
    EXPECT_EQ(finir(), (E{{BD_ERR_LONGUEUR, t, "nom_code"}})) << "written by a trigger";

    g_code_long = "a";
    g_attribut_ecrit = "alias";
    bd_log_debut_nommer(base, "add");
    t = table("w");
    h = 0;
    str_to_ident(ctx(), &h, std::string(300, 'c').c_str());
    db_slot_put(bd(), slot("table", "nom_code"), t, &h);
    EXPECT_EQ(finir(), (E{{BD_ERR_LONGUEUR, t, "nom_code"}})) << "by the transaction, a trigger writing another";
    g_attribut_ecrit = "nom_code";
    bd_trig_del(ctx(), trigger);

    bd_log_debut_nommer(base, "add");
    t = table("v");
    EXPECT_EQ(finir(0), E{}) << "never written: nothing to check";

    /* Each new occurrence's own record says what was written to it, not the
    ** one checked before it. */
    bd_log_debut_nommer(base, "add");
    std::vector<db_objet> fautives;
    for (int i = 0; i < 6; ++i) {
        t = table(("x" + std::to_string(i)).c_str());
        if (i % 3) continue;
        h = 0;
        str_to_ident(ctx(), &h, std::string(300, 'c').c_str());
        db_slot_put(bd(), slot("table", "nom_code"), t, &h);
        fautives.push_back(t);
    }
    std::vector<db_objet> notees;
    for (const erreur& e : finir()) {
        EXPECT_EQ(e.code, BD_ERR_LONGUEUR);
        notees.push_back(e.objet);
    }
    std::sort(notees.begin(), notees.end());
    std::sort(fautives.begin(), fautives.end());
    EXPECT_EQ(notees, fautives);

    /* Every one written, long and short in turns: each value is read from
    ** its own occurrence, not from the one read before it. */
    bd_log_debut_nommer(base, "add");
    fautives.clear();
    for (int i = 0; i < 6; ++i) {
        t = table(("y" + std::to_string(i)).c_str());
        h = 0;
        str_to_ident(ctx(), &h, std::string(i % 2 ? 3 : 300, 'c').c_str());
        db_slot_put(bd(), slot("table", "nom_code"), t, &h);
        if (i % 2 == 0) fautives.push_back(t);
    }
    notees.clear();
    for (const erreur& e : finir()) notees.push_back(e.objet);
    std::sort(notees.begin(), notees.end());
    std::sort(fautives.begin(), fautives.end());
    EXPECT_EQ(notees, fautives);
}

/* A new occurrence's faults come in its concept's order, whichever of its
** values were written and in whatever order. */
TEST_F(Valider, ANewOccurrencesFaultsComeInItsConceptsOrder)
{
    const meta_comp* c = comp("table");
    auto place = [&](const std::string& nom) {
        uint32_t i = 0;
        while (i < c->ppmattr.nb() && nom != c->ppmattr[i]->nom) ++i;
        return i;
    };
    std::vector<std::string> ordre = {"alias", "nom_code", "nom"};
    std::sort(ordre.begin(), ordre.end(), [&](const std::string& x, const std::string& y) { return place(x) < place(y); });
    const std::string trop_long(300, 'c');
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    for (auto a = ordre.rbegin(); a != ordre.rend(); ++a) {
        hmem h = 0;
        str_to_ident(ctx(), &h, trop_long.c_str());
        db_slot_put(bd(), slot("table", a->c_str()), t, &h);
    }
    E attendu;
    for (const std::string& a : ordre) attendu.push_back({BD_ERR_LONGUEUR, t, a});
    EXPECT_EQ(finir(), attendu);
}

/* The program asks for repairs: a value cut to its length is a warning. */
std::vector<int32_t> g_avertissements;
bd_base* g_base = nullptr;
void avertir(void*)
{
    uint32_t n = vec_get_nb(ctx(), g_base->log_erreurs);
    for (uint32_t i = 0; i < n; ++i)
        g_avertissements.push_back(static_cast<bd_erreur*>(vec_get_ptr(ctx(), g_base->log_erreurs, i))->code);
}

TEST_F(Valider, TheDomainRepairCutsAndWarns)
{
    g_base = base;
    g_avertissements.clear();
    bd_contexte* bd = bd_contexte_de(ctx());
    std::string long_texte(40000, 'x');
    auto commenter = [&](db_objet t) {
        bd_valeur v{};
        v.type = attr("table", "notice")->pmtype;
        hmem h = 0;
        str_to_chaine(ctx(), &h, long_texte.c_str());
        std::memcpy(bd_val(&v), &h, sizeof h);
        ii it = occ(t);
        bdut_modifier(base, &it, attr("table", "notice"), &v);
    };
    auto lire = [&](db_objet t) {
        bd_valeur v{};
        ii it = occ(t);
        bdut_consulter(base, &it, attr("table", "notice"), &v);
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        std::string r = (v.flags & BD_VAL_NUL) ? "<null>" : static_cast<const char*>(mm_ptr(ctx(), h));
        bd_mem_incr_decr(ctx(), &v, 0);
        return r;
    };

    /* Without the program's warning hook, a text too long fails. */
    bd_log_debut_nommer(base, "add");
    db_objet t0 = table("t");
    commenter(t0);
    EXPECT_EQ(finir(), (E{{BD_ERR_LONGUEUR, t0, "notice"}}));

    bd->trans.avertir = &avertir;
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    commenter(t);
    bd_log_fin2(base, 0);
    EXPECT_EQ(g_avertissements, (std::vector<int32_t>{BD_ERR_LONGUEUR})) << "the hook is shown the warnings";
    std::string garde = lire(t);
    EXPECT_EQ(garde.size(), 32767u);
    EXPECT_EQ(garde, long_texte.substr(0, garde.size())) << "cut, not replaced";
    EXPECT_EQ(base->log_erreurs, 0u) << "shown, then freed";
    EXPECT_EQ(base->log_avertissements, 0u);
    bd->trans.avertir = nullptr;
}

/* A connector line longer than its limit (240 bytes, 8 a point): the repair
** keeps the whole points that fit and the end returns, whatever the length.
** The line is made once without validation (its other links do not matter
** here); each case then changes its points alone. */
void sans_validation(bd_base*) {}

TEST_F(Valider, TheRepairOfAPointListEnds)
{
    g_base = base;
    bd_contexte* bd = bd_contexte_de(ctx());
    const meta_attr* points = attr("rg_connecteur", "les_points");
    bd_trap_proc avant = nullptr;
    bd_trap_add(ctx(), BD_TRAP_LOG_VALIDER, bd_trap_fn(&sans_validation), &avant);
    bd_log_debut_nommer(base, "line");
    db_objet ligne = nouveau("rg_connecteur");
    bd_log_fin2(base, 0);
    bd_trap_del(ctx(), BD_TRAP_LOG_VALIDER, &avant);

    ii it = occ(ligne);
    auto tracer = [&](size_t taille) {
        bd_valeur v{};
        v.type = points->pmtype;
        hmem h = mm_alloc(ctx(), tag4("TEST"), taille, 1);
        for (size_t i = 0; i < taille; ++i) static_cast<unsigned char*>(mm_ptr(ctx(), h))[i] = uint8_t(i);
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(base, &it, points, &v);
    };
    auto taille_lue = [&] {
        bd_valeur v{};
        bdut_consulter(base, &it, points, &v);
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        size_t n = mm_get_size(ctx(), h);
        bd_mem_incr_decr(ctx(), &v, 0);
        return n;
    };
    struct cas {
        size_t taille;
        size_t gardee;
        bool averti;
    };
    for (cas c : {cas{240, 240, false}, cas{244, 240, true}, cas{248, 240, true}, cas{4000, 240, true}}) {
        SCOPED_TRACE(c.taille);
        g_avertissements.clear();
        bd->trans.avertir = &avertir;
        bd_log_debut_nommer(base, "points");
        tracer(c.taille);
        bd_log_fin2(base, 0);
        EXPECT_EQ(taille_lue(), c.gardee);
        EXPECT_EQ(g_avertissements, c.averti ? std::vector<int32_t>{BD_ERR_LONGUEUR} : std::vector<int32_t>{});
        bd->trans.avertir = nullptr;
    }
    bd_log_debut_nommer(base, "points");
    tracer(244);
    EXPECT_EQ(finir(), (E{{BD_ERR_LONGUEUR, ligne, "les_points"}})) << "without repairs";
}

/* A trigger that puts back every value the repair cut: validation and repair
** would take turns for ever; the end gives up after a bounded number of rounds. */
void rallonger(trig_appel* a)
{
    bd_valeur v{};
    v.type = a->attribut->pmtype;
    hmem h = 0;
    str_to_chaine(ctx(), &h, std::string(40000, 'y').c_str());
    std::memcpy(bd_val(&v), &h, sizeof h);
    bdut_modifier(a->base, a->occurrence, a->attribut, &v);
}

TEST_F(Valider, RepairsThatNeverHoldFailTheTransaction)
{
    g_base = base;
    bd_contexte* bd = bd_contexte_de(ctx());
    hmem h = bd_trig_add(ctx(), 0x5288 | BD_TRIG_LISTE_ATTRS, &rallonger, 1, attr("table", "notice"));
    bd->trans.avertir = &avertir;
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    ii it = occ(t);
    bd_valeur v{};
    v.type = attr("table", "notice")->pmtype;
    hmem n = 0;
    str_to_chaine(ctx(), &n, "short");
    std::memcpy(bd_val(&v), &n, sizeof n);
    bdut_modifier(base, &it, attr("table", "notice"), &v);
    EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), ERR_PRECONDITION);
    EXPECT_EQ(base->trans_etat, BD_ETAT_ECHEC);
    bd_log_rollback(base);
    EXPECT_EQ(nom(t, "table", base->racine), "<gone>");
    bd->trans.avertir = nullptr;
    bd_trig_del(ctx(), h);
}

TEST_F(Valider, DuplicateKeysInACollection)
{
    bd_log_debut_nommer(base, "add");
    db_objet a = table("same");
    db_objet b = table("same");
    db_objet c = table("same");
    table("other");
    EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), BD_ERR_VALIDATION);
    ASSERT_EQ(vec_get_nb(ctx(), base->log_erreurs), 2u) << "every member of the run but the last";
    std::vector<db_objet> nommes;
    db_objet autre = 0;
    for (uint32_t i = 0; i < 2; ++i) {
        auto* e = static_cast<bd_erreur*>(vec_get_ptr(ctx(), base->log_erreurs, i));
        EXPECT_EQ(e->code, BD_ERR_DOUBLON);
        ASSERT_NE(e->collection, nullptr);
        EXPECT_EQ(e->collection->ordre, 2) << "the semantic key";
        EXPECT_EQ(e->feuille, comp("table"));
        if (autre) {
            EXPECT_EQ(e->autre.objet, autre) << "both name the run's last member";
        }
        autre = e->autre.objet;
        nommes.push_back(e->occurrence.objet);
    }
    nommes.push_back(autre);
    std::sort(nommes.begin(), nommes.end());
    std::vector<db_objet> trois{a, b, c};
    std::sort(trois.begin(), trois.end());
    EXPECT_EQ(nommes, trois);
    bd_log_rollback(base);
}

} // namespace

/*
** What a scope answers: the rights of concepts, descriptors and user fields
** under each predefined scope adapted to a project, the scopes that keep no
** index, the combination with a target's restricted scope, and the stored
** scopes of the schemas following a renamed user field.
*/
#include "tests/modeller/integration/scopes/portees_test.h"

#include "modeller/diagram/diagramme.h"

#include <memory>

using namespace pt;

namespace {

// One row of a rights table, put to several scopes in turn. The place in reponses is the loop
// counter of the test that reads it, so the four numbers must keep the order of that test's ids
// array.
struct question {
    const char* quoi;
    const char* nom_concept;
    const char* attribut;   /* null: the concept's rights */
    uint32_t reponses[4];   /* Replace, Merge (skeleton), Merge, Merge (minimal) */
};

// Chooses the getter by whether the row names a descriptor. Both getters answer a bit mask read
// the same way, so one expected number serves for a concept and for a descriptor.
uint32_t demander(const scope_etat& e, const question& q)
{
    return q.attribut ? scope_attr_get(&e, attr(q.nom_concept, q.attribut)) : scope_concept_get(&e, comp(q.nom_concept));
}

}  // namespace

// Builds a state for each predefined scope in turn and puts the same questions to it. The user
// fields are created before any state, because a state takes in the project's fields when it is
// built.
TEST(ScopePredicate, EachPredefinedScopeAnswersItsRights)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii prix = champ(m.projet, "table", "Price");
        ii code = champ(m.projet, "colonne", "Code");
        // Answers are masks: 1 is add, 2 modify, 4 delete. So 7 gives all three, 3 withholds
        // deletion and 0 puts the item out of scope. The column sequence row, {1, 0, 1, 1}, lets
        // the sequence be set on an added column but not changed later, and the skeleton scope
        // refuses even that.
        const question table_cas[] = {
            {"table A/M/D", "table", nullptr, {7, 3, 3, 3}},
            {"column A/M/D", "colonne", nullptr, {7, 0, 3, 3}},
            {"combination column A/M/D", "comb_coln", nullptr, {7, 7, 7, 7}},
            {"target system A/M/D", "sgbd", nullptr, {7, 0, 3, 0}},
            {"database: never", "database", nullptr, {0, 0, 0, 0}},
            {"user A/M", "user", nullptr, {7, 3, 3, 3}},
            {"table name", "table", "nom", {3, 3, 3, 3}},
            {"table alias", "table", "alias", {3, 0, 3, 0}},
            {"column alias", "colonne", "alias", {3, 3, 3, 0}},
            {"table master flag: never", "table", "est_maitresse", {0, 0, 0, 0}},
            {"column sequence: added only", "colonne", "sequence", {1, 0, 1, 1}},
            {"file storage group", "file", "le_stogroup", {0, 0, 3, 0}},
            {"a descriptor no scope names", "table", "cle", {0, 0, 0, 0}},
        };
        // Same order as reponses: k = 0 reads the Replace answers and k = 3 the minimal ones. The
        // user field checks below also test k by number, so a reordering has to touch all three
        // places.
        const uint32_t ids[] = {SCOPE_REMPLACER, SCOPE_FUSION_SQUELETTE, SCOPE_FUSION, SCOPE_FUSION_MINIMALE};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(ids[k]);
            // Zeroed on each turn, so that a non-zero index after the call can only come from
            // building this scope.
            scope_etat e{};
            scope_etat_predefini(&e, base(), &m.projet, ids[k]);
            // These scopes mix different rights, which one common answer could not express, so an
            // index must exist. The assertion leaves the lambda at once, as the questions below
            // mean nothing without it.
            ASSERT_NE(e.index, 0u);
            for (const question& q : table_cas) EXPECT_EQ(demander(e, q), q.reponses[k]) << q.quoi;
            /* A user field takes the rights of its concept's user-fields entry. */
            EXPECT_EQ(scope_champ_get(&e, &prix), k == 1 || k == 3 ? 0u : 3u);
            // A field's rights do not follow those of the concept itself. Under the skeleton scope
            // (k = 1) a column answers 0 in the table above, yet a user field of the column still
            // answers 3. Only the minimal scope refuses it.
            EXPECT_EQ(scope_champ_get(&e, &code), k == 3 ? 0u : 3u);
            // Changes the index in place, so it comes after every question of this turn. Under
            // Merge, for example, the table answered 3 before the call and answers 7 after it.
            scope_concept_set(&e, comp("table"), 7);
            EXPECT_EQ(scope_concept_get(&e, comp("table")), 7u);
            // Each state that was built has to be released. The index goes back to 0, the value of
            // a state that holds none.
            scope_etat_liberer(&e);
            EXPECT_EQ(e.index, 0u);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

// Covers the two uniform cases, which are answered without an index, and the near misses around
// them: one descriptor that differs, a scope with no rows, and no scope at all.
TEST(ScopePredicate, ScopesThatGiveEverythingOrAddAndModifyKeepNoIndex)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii prix = champ(m.projet, "table", "Price");
        // Makes an edit that gives every concept the rights c and every descriptor the rights d.
        // Only the right bits are replaced, three for a concept and two for a descriptor; the
        // others stay. Concept flags of 0x68 with c = 3 become 0x6B.
        auto tout = [](uint32_t c, uint32_t d) {
            return [c, d](scope_rec* s) {
                for (scope_concept_ligne& l : s->concepts) {
                    l.flags = (l.flags & ~7u) | c;
                    for (scope_descr_ligne& x : l.descripteurs) x.flags = (x.flags & ~3u) | d;
                }
            };
        };
        // Each case holds a stored text, whether an index is expected, and the answers for the
        // table concept, its name and its Price field. The texts are made while the array is
        // filled, and the loop releases them.
        struct cas {
            const char* quoi;
            hmem texte;
            bool index;
            uint32_t rep_concept, rep_descripteur, rep_champ;
        } const table_cas[] = {
            {"every right everywhere", modifie(SCOPE_REMPLACER, tout(7, 3)), false, 7, 7, 7},
            {"exactly add and modify everywhere", modifie(SCOPE_REMPLACER, tout(3, 3)), false, 3, 3, 3},
            {"add and modify, one descriptor without", modifie(SCOPE_REMPLACER,
                                                               [&](scope_rec* s) {
                                                                   // Starts from the uniform scope and then takes both
                                                                   // right bits from a single descriptor. That one
                                                                   // difference is enough to need an index, while the
                                                                   // table and its name still answer 3.
                                                                   tout(3, 3)(s);
                                                                   s->concepts[6].descripteurs[1].flags &= ~3u;
                                                               }),
             /* Not adapted: the project's field has no row, so it is out of scope. */
             true, 3, 3, 0},
            {"a scope that names no concept allows nothing", modifie(SCOPE_REMPLACER,
                                                                      [](scope_rec* s) { s->concepts.clear(); }),
             true, 0, 0, 0},
            {"no stored scope allows nothing", 0, false, 0, 0, 0},
        };
        for (const cas& c : table_cas) {
            SCOPED_TRACE(c.quoi);
            scope_etat e{};
            // Reads the text as it is, without first fitting it to the project. A row for Price is
            // therefore not added, which is why the indexed case answers 0 for the field while the
            // uniform ones cover it.
            scope_etat_texte(&e, base(), &m.projet, c.texte, SCOPE_SEL_SUPER);
            // A missing index does not mean that everything is allowed: it goes with 7, with 3
            // and, when there is no text, with 0. The answers below are what tell these cases
            // apart.
            EXPECT_EQ(e.index != 0, c.index);
            EXPECT_EQ(scope_concept_get(&e, comp("table")), c.rep_concept);
            EXPECT_EQ(scope_attr_get(&e, attr("table", "nom")), c.rep_descripteur);
            EXPECT_EQ(scope_champ_get(&e, &prix), c.rep_champ);
            scope_etat_liberer(&e);
            // The loop gives back the reference held on each text once the state is released. The
            // last case has a null handle and nothing to give back.
            if (c.texte) mm_decr_refc(ctx(), c.texte);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

// Follows one Merge text through a project without user fields, then with two of them, then
// damages the scope that was read and has it repaired. The steps build on each other, so their
// order matters.
TEST(ScopeAdapter, APredefinedScopeMeetsTheProjectsUserFields)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        hmem t = scope_texte_charger(SCOPE_FUSION);
        scope_rec* s = nullptr;
        // The record comes back through s and belongs to the caller, who frees it before s is
        // filled again below. The text handle goes in by address and is used again for the second
        // call.
        ASSERT_EQ(scope_texte_maj(&s, &t, base(), &m.projet), 1);
        EXPECT_EQ(s->nom, "Merge") << "a project without user fields leaves it whole";
        EXPECT_EQ(s->flags, SCOPE_PREDEFINI);
        scope_liberer(s);

        champ(m.projet, "table", "Price");
        champ(m.projet, "choix", "Kind");
        ASSERT_EQ(scope_texte_maj(&s, &t, base(), &m.projet), 1);
        // Gaining rows for the project's fields makes the scope differ from the predefined one, so
        // its name gets a suffix and the predefined flag is dropped.
        EXPECT_EQ(s->nom, "Merge (modified)");
        EXPECT_EQ(s->flags, 0u);
        // 0x1B contains the add and modify bits (3) and the shown bit (8), so a new field's row
        // starts both visible and in scope under Merge.
        EXPECT_EQ(nomme(s, "table", "Price"), 0x1B);
        EXPECT_EQ(nomme(s, "choix", "Kind"), 0x1B);

        /* A row of a field the project lacks goes, one differing by case is respelt,
        ** and a missing concept row comes back with the table's default rights. */
        for (scope_concept_ligne& l : s->concepts)
            for (scope_descr_ligne& d : l.descripteurs)
                if (d.nom == "Price") d.nom = "PRICE";
        // Removed by position, which holds only while the concept rows keep their order. The
        // descriptors go with the row, Price among them, so the adapter has to rebuild the whole
        // of it.
        s->concepts.erase(s->concepts.begin() + 6);   /* table */
        // Gives the descriptor rows for editing. The cast is sound because s itself is not const.
        // The concept must have a row, and a reference obtained here would not survive a change to
        // the list of concepts.
        auto lignes = [&](const char* c) -> std::vector<scope_descr_ligne>& {
            return const_cast<scope_concept_ligne*>(ligne(s, c))->descripteurs;
        };
        lignes("colonne").push_back({0x1B, 0, "Gone", nullptr, {}});
        lignes("colonne").erase(lignes("colonne").begin());          /* nom */
        auto& procedure = lignes("procedure");
        // Finds the row by its number in the meta-model, so the test does not depend on where that
        // descriptor stands among the procedure's rows.
        for (size_t i = 0; i < procedure.size(); ++i)
            if (procedure[i].numero == attr("procedure", "le_user")->numero) procedure.erase(procedure.begin() + long(i));
        // Returns 1 because something had to be repaired; the second call below returns 0. A
        // caller can therefore use the result to decide whether the scope has changed.
        EXPECT_EQ(scope_adapter(s, base(), &m.projet), 1);
        EXPECT_EQ(nomme(s, "colonne", "Gone"), -1);
        EXPECT_EQ(descr(s, "colonne", "nom"), 8) << "a missing descriptor comes back shown, out of scope";
        EXPECT_EQ(descr(s, "procedure", "le_user"), 11) << "unless it is always in scope";
        // 0x68 has none of the three right bits: the rebuilt table concept is out of scope,
        // although its alias comes back with 11, which is 8 for shown and 3 for add and modify.
        EXPECT_EQ(ligne(s, "table")->flags, 0x68u);
        EXPECT_EQ(nomme(s, "table", "Price"), 0x1B);
        EXPECT_EQ(descr(s, "table", "alias"), 11);
        EXPECT_EQ(scope_adapter(s, base(), &m.projet), 0) << "an adapted scope stays as it is";
        scope_liberer(s);
        mm_decr_refc(ctx(), t);
    });
    EXPECT_EQ(r.statut, 0);
}

// Stores one readable text in the binary form and one that breaks off early, normalises both in a
// transaction, then checks the bytes of the first and the absence of the second.
TEST(ScopeUpgrade, AStoredScopeIsRewrittenInTheCurrentFormOrMadeNull)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        /* Binary form, with a concept the meta-model no longer has. */
        std::string binaire;
        // In this form each item follows one byte holding its length, so "107" takes four bytes:
        // 3, then the three digits. The items announce two concepts, and 999999 is the number that
        // matches none.
        for (const std::string& i : {std::string("0"), std::string("Old"), std::string("2"), std::string("11"),
                                     std::string("999999"), std::string("0"), std::string("107"), num_comp("table"),
                                     std::string("1"), std::string("59")})
            binaire += char(i.size()) + i;
        poser_texte(m.schema, "s_params_super", bloc(binaire));
        // Announces one concept but ends where the text above goes on to give the concept's
        // number, so it cannot be read to its end.
        poser_texte(m.schema, "s_params_sous", bloc(corps({"0", "Bad", "1", "127"})));
        // Starts at -1, which is neither expected result, so a transaction body that did not run
        // would fail the checks. A result of 1 reports a text that could not be read.
        int illisibles[2] = {-1, -1};
        pt::transaction([&] {
            illisibles[0] = scope_attr_normaliser(base(), &m.schema, attr("repres_velq", "s_params_super"));
            illisibles[1] = scope_attr_normaliser(base(), &m.schema, attr("repres_velq", "s_params_sous"));
        });
        EXPECT_EQ(illisibles[0], 0);
        EXPECT_EQ(illisibles[1], 1);
        bd_valeur v{};
        bdut_consulter(base(), &m.schema, attr("repres_velq", "s_params_super"), &v);
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        // The bytes are copied out while the value still holds the text; only then is the value
        // handed to bd_mem_incr_decr.
        std::string o = octets(h);
        bd_mem_incr_decr(ctx(), &v, 0);
        // The flags and name are kept, the unknown concept has gone and the count has dropped from
        // 2 to 1 to match. The rewritten text ends with a null byte, which corps does not add.
        EXPECT_EQ(o, corps({"0", "Old", "1", "107", num_comp("table"), "1", "59"}) + std::string(1, '\0'));
        EXPECT_EQ(lire_descripteur(m.schema, "s_params_sous"), nullptr);
        EXPECT_TRUE(bdut_is_null(base(), &m.schema, attr("repres_velq", "s_params_sous")));
    });
    EXPECT_EQ(r.statut, 0);
}

/* When a schema's chunk comes into a database, the stored scopes of its tree
** are made to fit its project: a missing one becomes "Merge", one that does
** not read is kept byte for byte. */
TEST(ScopeUpgrade, AnAddedSchemaTreeHasItsScopesFittedToItsProject)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii sous{};
        // Makes a second schema under the first, in the same project. Only the upper one is handed
        // to the rewriting below, so the lower one has to be reached through this link.
        pt::transaction([&] {
            bdut_add(base(), &sous, comp("repres_velq"));
            lier(sous, attr("repres_velq", "le_projet"), m.projet);
            lier(sous, attr("repres_velq", "le_repres_velq_su"), m.schema);
        });
        portees_vider(m.schema);
        portees_vider(sous);
        const std::string illisible = corps({"0", "Bad", "1", "127"});
        poser_texte(m.schema, "s_params_sous", bloc(illisible));
        // Added before the rewriting, so that every scope put in place has to gain a Price row and
        // take the modified name.
        champ(m.projet, "table", "Price");
        pt::transaction([&] { schema_portees_reecrire(base(), &m.schema); });
        for (const ii& s : {m.schema, sous})
            for (const char* a : {"s_params_super", "s_params_sous", "s_acc_params_super", "s_acc_params_sous"}) {
                // The unreadable scope is the one descriptor of the eight that must not become
                // Merge. It is compared by its bytes after the loop.
                if (s.objet == m.schema.objet && std::string(a) == "s_params_sous") continue;
                // Owned by a pointer that frees it, because the assertion below can leave the
                // lambda in the middle of the loop.
                std::unique_ptr<scope_rec, void (*)(scope_rec*)> lu(lire_descripteur(s, a), &scope_liberer);
                ASSERT_NE(lu, nullptr) << a;
                EXPECT_EQ(lu->nom, "Merge (modified)") << a;
                EXPECT_EQ(nomme(lu.get(), "table", "Price"), 0x1B) << a;
            }
        bd_valeur v{};
        bdut_consulter(base(), &m.schema, attr("repres_velq", "s_params_sous"), &v);
        // Checked before the copy, since a null value would hold no handle to read.
        ASSERT_FALSE(v.flags & BD_VAL_NUL);
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        EXPECT_EQ(octets(h), illisible);
        bd_mem_incr_decr(ctx(), &v, 0);
    });
    EXPECT_EQ(r.statut, 0);
}

// The source passes changes up with Merge, and the target holds the minimal scope for what comes
// from below. The same question is asked before and after the target's switch is set, so the
// switch alone explains the difference.
TEST(ScopeState, ASchemasOutgoingScopeIsCombinedWithTheTargetsRestrictedScope)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        modele autre = nouveau();
        portees_vider(m.schema);
        portees_vider(autre.schema);
        bd_valeur v{};
        scope_predefini_valeur(base(), &m.projet, SCOPE_FUSION, &v);
        hmem fusion = 0;
        std::memcpy(&fusion, bd_val(&v), sizeof fusion);
        poser_texte(m.schema, "s_params_super", fusion);
        scope_predefini_valeur(base(), &m.projet, SCOPE_FUSION_MINIMALE, &v);
        hmem minimale = 0;
        std::memcpy(&minimale, bd_val(&v), sizeof minimale);
        poser_texte(autre.schema, "s_acc_params_sous", minimale);

        scope_etat e{};
        // The selector picks the descriptor: SCOPE_SEL_SUPER reads s_params_super, filled above,
        // and SCOPE_SEL_SOUS reads s_params_sous, which was emptied.
        scope_etat_init(&e, base(), &m.schema, SCOPE_SEL_SUPER);
        EXPECT_EQ(scope_attr_get(&e, attr("colonne", "alias")), 3u);
        EXPECT_EQ(scope_concept_get(&e, comp("choix")), 3u);
        scope_etat_liberer(&e);
        scope_etat_init(&e, base(), &m.schema, SCOPE_SEL_SOUS);
        EXPECT_EQ(scope_concept_get(&e, comp("table")), 0u) << "a null scope allows nothing";
        scope_etat_liberer(&e);

        /* Until the target asks to restrict, the source's scope decides alone. */
        scope_etat_combine(&e, base(), &m.schema, &autre.schema, SCOPE_SEL_SUPER);
        EXPECT_EQ(scope_attr_get(&e, attr("colonne", "alias")), 3u);
        scope_etat_liberer(&e);
        // Turns on the target's restriction. The value takes its type from the descriptor it is
        // written to, and the switch itself is a four-byte 1.
        pt::transaction([&] {
            bd_valeur b{};
            b.type = attr("repres_velq", "s_acc_propag_sous")->pmtype;
            uint32_t un = 1;
            std::memcpy(bd_val(&b), &un, sizeof un);
            bdut_modifier(base(), &autre.schema, attr("repres_velq", "s_acc_propag_sous"), &b);
        });
        scope_etat_combine(&e, base(), &m.schema, &autre.schema, SCOPE_SEL_SUPER);
        // A right must be in both scopes. Merge gives the column alias 3 and the minimal scope 0,
        // so nothing is left; the column name has 3 in both and keeps it. The target system falls
        // to 0 in the same way.
        EXPECT_EQ(scope_attr_get(&e, attr("colonne", "alias")), 0u);
        EXPECT_EQ(scope_attr_get(&e, attr("colonne", "nom")), 3u);
        EXPECT_EQ(scope_concept_get(&e, comp("choix")), 3u);
        EXPECT_EQ(scope_concept_get(&e, comp("sgbd")), 0u);
        scope_etat_liberer(&e);
    });
    EXPECT_EQ(r.statut, 0);
}

// Renames, adds and deletes user fields and reads the stored scopes after each step. No scope
// function is called between a change and its check, so the update has to come from the database
// write itself.
TEST(ScopeTriggers, RenamingAUserFieldUpdatesTheStoredScopesOfTheProjectsSchemas)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        portees_vider(m.schema);
        ii prix = champ(m.projet, "table", "Price");
        // One scope for outgoing changes and one that restricts incoming ones, so both kinds are
        // seen to follow the field. Price exists already, so both texts are stored with its row.
        for (const char* a : {"s_params_super", "s_acc_params_sous"}) {
            bd_valeur v{};
            scope_predefini_valeur(base(), &m.projet, SCOPE_FUSION, &v);
            hmem h = 0;
            std::memcpy(&h, bd_val(&v), sizeof h);
            poser_texte(m.schema, a, h);
        }
        pt::transaction([&] { ecrire_texte(prix, attr("caracter_cplt", "nom"), "Cost"); });
        for (const char* a : {"s_params_super", "s_acc_params_sous"}) {
            SCOPED_TRACE(a);
            scope_rec* s = lire_descripteur(m.schema, a);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(nomme(s, "table", "Cost"), 0x1B);
            EXPECT_EQ(nomme(s, "table", "Price"), -1);
            scope_liberer(s);
        }
        EXPECT_EQ(lire_descripteur(m.schema, "s_params_sous"), nullptr) << "a null scope stays null";

        /* A new field gets a number of its own and the rights of its concept's entry. */
        ii code = champ(m.projet, "table", "Code");
        scope_etat e{};
        scope_etat_init(&e, base(), &m.schema, SCOPE_SEL_SUPER);
        EXPECT_EQ(scope_champ_get(&e, &code), 3u);
        scope_etat_liberer(&e);
        scope_rec* s = lire_descripteur(m.schema, "s_params_super");
        EXPECT_EQ(nomme(s, "table", "Code"), 0x1B);
        scope_liberer(s);

        /* A window record keeps the schema's outgoing indexes, read again when a scope changes. */
        auto f = std::make_unique<fen_repres>();
        f->base = base();
        f->repres = m.schema;
        schema_scopes_lire(f.get());
        scope_etat_init(&e, base(), &m.schema, SCOPE_SEL_SUPER);
        EXPECT_EQ(scope_concept_get(&e, comp("colonne")), 3u);
        scope_etat_liberer(&e);
        bd_valeur v{};
        scope_predefini_valeur(base(), &m.projet, SCOPE_REMPLACER, &v);
        hmem remplacer = 0;
        std::memcpy(&remplacer, bd_val(&v), sizeof remplacer);
        // Replaces Merge by Replace while the record holds its indexes. Column rights must go from
        // 3 to 7 in the next state; an index kept from before would still answer 3.
        poser_texte(m.schema, "s_params_super", remplacer);
        scope_etat_init(&e, base(), &m.schema, SCOPE_SEL_SUPER);
        EXPECT_EQ(scope_concept_get(&e, comp("colonne")), 7u);
        EXPECT_EQ(scope_champ_get(&e, &code), 3u);
        scope_etat_liberer(&e);
        schema_scopes_liberer(f.get());

        // The field is now called Cost, so that is the row to look for once it is deleted.
        pt::transaction([&] { bdut_detruire(base(), &prix); });
        s = lire_descripteur(m.schema, "s_params_super");
        EXPECT_EQ(nomme(s, "table", "Cost"), -1) << "a deleted field's row goes";
        scope_liberer(s);
    });
    EXPECT_EQ(r.statut, 0);
}

/*
** A shared repository opened the way Connect opens it (data_base_creer with
** a data source) on the private PostgreSQL, with the program's meta-model:
** the first open of an empty database makes the repository's tables, with
** their key, version and link columns and their indexes; a second session
** finds them and makes nothing; a repository of another version, or one
** that lost a table, is refused and named to the opener.
*/
#include "xvq_test.h"

#include "repository/api/bd.h"
#include "repository/api/bdvq_int.h"
#include "repository/store/data_base.h"
#include "repository/store/data_base_stockage.h"
#include "repository/store/db_modele.h"
#include "repository/store/meta_lier.h"
#include "repository/store/meta_module.h"

#include <algorithm>
#include <cstring>

namespace {

struct Vus {
    int versions = 0;
    std::vector<std::string> manquantes;
};
Vus* vus_depot = nullptr;

const xvq_rappels rappels_depot = {
    283, 286, 282, 287,
    [](rdbms_contexte*) { ++vus_depot->versions; },
    [](rdbms_contexte*, const char* noms) {
        for (const char* n = noms; *n; n += std::strlen(n) + 1) vus_depot->manquantes.push_back(n);
    },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

struct Depot : DepotMeta {
    Vus vus;

    void SetUp() override
    {
        vus_depot = &vus;
        depot_preparer("depot");
    }
    void TearDown() override
    {
        depot_finir();
        vus_depot = nullptr;
        CoucheSql::TearDown();
    }
    void admin(const std::string& texte, const std::string& sur = "") { pg_admin(pg, pilote, texte, sur); }
    bd_base* connecter()
    {
        bd_creation creation{};
        creation.source = chaine.c_str();
        creation.rappels = const_cast<xvq_rappels*>(&rappels_depot);
        return data_base_creer(ctx(), nullptr, 1, &creation);
    }
    /* The code raised by a connection, 0 when it opened (the database is then kept in *b). */
    int32_t connecter_code(bd_base** b)
    {
        try {
            erreur_cadre cadre(ctx());
            *b = connecter();
        } catch (const erreur_qor& e) {
            return e.code;
        }
        return 0;
    }
    static long valeur(xvq_contexte* s, const std::string& texte) { return Multi::valeur(s, texte); }
    static long nb_tables(xvq_contexte* s)
    {
        return valeur(s, "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'public'");
    }
    /* The concept the binding stores under its storage name. */
    const meta_comp* concept_nomme(const char* nom)
    {
        for (const meta_comp& c : meta_records<meta_comp>(mm))
            if (c.tool_filter && std::strcmp(c.nom, nom) == 0) return &c;
        return nullptr;
    }
};

TEST_F(Depot, PremiereConnexionCreeLesTablesLaSecondeLesTrouve)
{
    bd_base* b1 = connecter();
    ASSERT_NE(b1, nullptr);
    xvq_contexte* s1 = xvq_de(b1->racine);
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(b1->partage, 1u);
    EXPECT_STREQ(b1->source, chaine.c_str());
    ASSERT_NE(b1->lien, nullptr);
    EXPECT_EQ(db_rec<db_corps_database>(s1, s1->racine)->is_ram, 0) << "a database kept in its tables";

    /* A table per bound concept and per long-value type, beside the six control tables. */
    size_t concepts = 0;
    for (const meta_comp& c : meta_records<meta_comp>(mm)) concepts += c.tool_filter ? 1 : 0;
    long tables = nb_tables(s1);
    EXPECT_GT(tables, long(concepts + 6));
    EXPECT_EQ(valeur(s1, "SELECT COUNT(*) FROM zModule"), 2) << "one version row per component of the meta-model";

    /* The table of tables: system columns, a plain attribute, a link's key, and their indexes. */
    const meta_comp* table = concept_nomme("table");
    ASSERT_NE(table, nullptr);
    std::string nom_table = table->oracle;
    for (char& c : nom_table) c = char(std::tolower(static_cast<unsigned char>(c)));
    xvq_xclass* xc = db_xvq_get_xclass(s1, b1->lien->classes[table->idb_class]);
    ASSERT_NE(xc, nullptr);
    EXPECT_EQ(xc->number, table->numero);
    EXPECT_NE(xc->delta, nullptr);
    auto colonne = [&](const std::string& nom) {
        return valeur(s1, "SELECT COUNT(*) FROM information_schema.columns WHERE table_name = '" + nom_table +
                              "' AND column_name = '" + nom + "'");
    };
    for (const char* c : {"k", "ztransno", "zstatus"}) EXPECT_EQ(colonne(c), 1) << c;
    size_t fkeys = 0, bases = 0;
    for (xvq_xslot* x : xc->hvec_xslot) {
        if (!x->est_colonne() || x->number <= 3) continue;
        std::string n = x->hname;
        for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(colonne(n), 1) << x->hname;
        fkeys += x->genre == XS_FKEY ? 1 : 0;
        bases += x->genre == XS_BASE ? 1 : 0;
    }
    EXPECT_GT(bases, 3u) << "a table's attributes are columns";
    EXPECT_GT(fkeys, 0u) << "a table reaches its model through a key";
    EXPECT_EQ(valeur(s1, "SELECT COUNT(*) FROM pg_indexes WHERE tablename = '" + nom_table + "' AND indexname = 'i" +
                             nom_table + "l'"),
              1)
        << "the unique index over K and zTransNo";
    EXPECT_GT(valeur(s1, "SELECT COUNT(*) FROM pg_indexes WHERE tablename = '" + nom_table + "' AND indexname LIKE 'i0%'"),
              0)
        << "an index per link column";

    /* Module X reads a whole object of the class in one statement over exactly these columns. */
    size_t nb_colonnes = 0;
    for (xvq_xslot* x : xc->hvec_xslot) nb_colonnes += x->est_colonne() ? 1 : 0;
    db_x_requete* rq = db_x_requete_creer(s1, xc->hclass, XR_SELECT, 1, nullptr, 1);
    ASSERT_NE(rq, nullptr);
    EXPECT_EQ(rq->nb_colonnes, nb_colonnes);
    db_x_requete_liberer(s1, rq);

    /* A long value lives in a table of its own that names its owner's table and key. */
    size_t longues = 0;
    for (db_objet c : b1->lien->longval) {
        xvq_xclass* xl = c ? db_xvq_get_xclass(s1, c) : nullptr;
        if (!xl) continue;
        ++longues;
        std::string n = xl->hname;
        for (char& ch : n) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(valeur(s1, "SELECT COUNT(*) FROM information_schema.columns WHERE table_name = '" + n +
                                 "' AND column_name IN ('tspecconc', 'tspeck', 'longval')"),
                  3)
            << xl->hname;
    }
    EXPECT_GE(longues, 4u) << "TEXTE, PRINT, HPINT, HIMAGE";
    /* A composite value is a group of columns, one per part, all in the table. */
    size_t items = 0;
    for (auto& x : s1->schema->xslots) {
        if (x->genre != XS_ITEM || !x->hxclass) continue;
        std::string t = x->hxclass->hname, n = x->hname;
        for (char& ch : t) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (char& ch : n) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        items += valeur(s1, "SELECT COUNT(*) FROM information_schema.columns WHERE table_name = '" + t +
                                "' AND column_name = '" + n + "'") == 1;
    }
    EXPECT_GT(items, 1u);

    /* A second session of the same repository finds its tables and makes none. */
    bd_base* b2 = connecter();
    ASSERT_NE(b2, nullptr);
    xvq_contexte* s2 = xvq_de(b2->racine);
    ASSERT_NE(s2, nullptr);
    EXPECT_NE(s2->etat->base->uid, s1->etat->base->uid);
    EXPECT_EQ(nb_tables(s2), tables);
    EXPECT_EQ(vus.manquantes.size(), 0u);
    EXPECT_EQ(valeur(s2, "SELECT COUNT(*) FROM zConnect"), 2);
    xvq_xclass* xc2 = db_xvq_get_xclass(s2, b2->lien->classes[table->idb_class]);
    ASSERT_NE(xc2, nullptr);
    EXPECT_TRUE(xc2->flags & XCL_EXISTE);
    data_base_liberer(b2);
    data_base_liberer(b1);
}

TEST_F(Depot, VersionOuTableManquanteRefusees)
{
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    data_base_liberer(b);

    /* Another program's version of the meta-model. */
    std::string mmc(mm->tag_mmc, strnlen(mm->tag_mmc, sizeof mm->tag_mmc));
    admin("UPDATE zModule SET zVersion = '9999 0 2' WHERE zName = '" + mmc + "'", base);
    b = nullptr;
    EXPECT_NE(connecter_code(&b), 0);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(vus.versions, 1);
    EXPECT_EQ(data_base_nb(ctx()), 0u) << "a refused open leaves no database";

    /* The right version, but a table gone: the opener is told which. */
    char texte[64];
    std::snprintf(texte, sizeof texte, "UPDATE zModule SET zVersion = '%d 0 2' WHERE zName = '", int(mm->version_mmc));
    admin(texte + mmc + "'", base);
    const meta_comp* table = concept_nomme("table");
    ASSERT_NE(table, nullptr);
    admin(std::string("DROP TABLE ") + table->oracle, base);
    EXPECT_NE(connecter_code(&b), 0);
    EXPECT_EQ(b, nullptr);
    ASSERT_EQ(vus.manquantes.size(), 1u);
    EXPECT_EQ(vus.manquantes[0], table->oracle);
    EXPECT_EQ(vus.versions, 1);
}

/* The link ends of a stored repository carry the marks through which the chunk code, the
** unload and the commit find the links that may reach other chunks and the collections
** they keep; the binding's character table is the one the connection's probe found. */
TEST_F(Depot, MarquesDesLiensEtJeuDeCaracteres)
{
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    xvq_contexte* s = xvq_de(b->racine);
    ASSERT_NE(s, nullptr);
    meta_lien* lien = b->lien;
    auto selection = [&](db_objet classe, uint16_t masque) {
        db_selection sel{};
        db_obj_select_vec(s, &sel, classe, masque, masque);
        std::vector<db_objet> r(db_vec_get_nb(s, sel.vec));
        if (!r.empty()) db_vec_lire(s, sel.vec, 0, uint32_t(r.size()), r.data());
        db_obj_release(s, sel.vec);
        return r;
    };
    auto contient = [](const std::vector<db_objet>& v, db_objet o) { return std::find(v.begin(), v.end(), o) != v.end(); };
    /* The meta-model flags the links whose two ends may lie in different chunks (a user of
    ** the project and the tables of its models); the other links carry no mark. */
    size_t marques = 0;
    for (const meta_attr& a : meta_records<meta_attr>(mm)) {
        if (!a.tool_filter || !(a.sequence & 2) || a.idb_slot >= lien->nb_slots || !lien->slots[a.idb_slot]) continue;
        db_objet slot = lien->slots[a.idb_slot];
        db_objet bout = db_rec<db_corps_slot_link_1>(s, slot)->hlink;
        const auto* l = db_rec<db_corps_link>(s, bout);
        if (!(a.flags & 0x10)) {
            if (!l->hlink_dest || !(db_rec<db_corps_link>(s, l->hlink_dest)->status & 0x0100)) {
                EXPECT_FALSE(l->status & 0x0100) << a.nom;
            }
            continue;
        }
        ASSERT_TRUE(l->status & DB_LS_N) << a.nom << ": the flagged side keeps the collection";
        ASSERT_NE(l->hlink_dest, 0u) << a.nom;
        const auto* e = db_rec<db_corps_link>(s, l->hlink_dest);
        ASSERT_TRUE(e->status & DB_LS_UN) << a.nom;
        ++marques;
        EXPECT_EQ(l->status & 0x180, 0x180) << a.nom;
        EXPECT_EQ(e->status & 0x180, 0x180) << a.nom;
        EXPECT_EQ(db_classe_corps(s, e->hclass)->status & 0xC0, 0xC0) << a.nom << ": the member's class reaches other chunks";
        EXPECT_TRUE(db_classe_corps(s, l->hclass)->status & 0x100) << a.nom << ": the owner's class keeps such collections";
        EXPECT_TRUE(contient(selection(e->hclass, 0x104), db_rec<db_corps_link_1>(s, l->hlink_dest)->hslot))
            << a.nom << ": a link slot to another chunk";
        EXPECT_TRUE(contient(selection(l->hclass, 0x88), slot)) << a.nom << ": a vector slot";
    }
    EXPECT_GT(marques, 3u);

    /* The probe's answer is what value checks go by. */
    EXPECT_EQ(lien->jeu_restreint != 0, s->etat->cvt_besoin);
    EXPECT_EQ(std::memcmp(lien->jeu, s->etat->cvt_table, 128), 0);
    data_base_liberer(b);
}

/* A data source that keeps text in wide types makes the binding let in fewer characters in
** the values held as text handles, and the columns it declares for them are as long as that. */
TEST_F(Depot, ModeLargeReduitLesLimites)
{
    const meta_type* code = bd_pmtype_from_nom(ctx(), "CODE");
    const meta_type* hpoint = bd_pmtype_from_nom(ctx(), "HPOINT");
    const meta_type* chaine = bd_pmtype_from_nom(ctx(), "CHAINE");
    const meta_type* texte = bd_pmtype_from_nom(ctx(), "TEXTE");
    ASSERT_TRUE(code && hpoint && chaine && texte);
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(meta_lien_limite(b->lien, code->define, false).maximum, 240u) << "PostgreSQL's text types are plain";
    data_base_liberer(b);

    bd_contexte* bc = bd_contexte_ou_nul(ctx());
    const bd_stockage* vrai = bc->stockage;
    bd_stockage large = *vrai;
    static int mode;
    large.caracteres = [](db_contexte*, int* m, bool* courtes) {
        *m = mode;
        *courtes = false;
    };
    struct cas {
        int mode;
        uint32_t code, hpoint, chaine, texte;
    };
    for (cas c : {cas{1, 177, 176, 240, 32767}, cas{2, 177, 176, 240, 24572}}) {
        mode = c.mode;
        bc->stockage = &large;
        b = connecter();
        bc->stockage = vrai;
        ASSERT_NE(b, nullptr);
        meta_lien* l = b->lien;
        EXPECT_EQ(meta_lien_limite(l, code->define, false).maximum, c.code) << "three quarters of 240 - 4";
        EXPECT_EQ(meta_lien_limite(l, hpoint->define, false).maximum, c.hpoint) << "whole points of 4 bytes";
        EXPECT_EQ(meta_lien_limite(l, chaine->define, false).maximum, c.chaine) << "plain strings keep theirs";
        EXPECT_EQ(meta_lien_limite(l, texte->define, false).maximum, c.texte) << "long texts in the second mode";
        /* The columns of those values are declared that long. */
        const xvq_xtype* xt = db_xvq_get_xtype(xvq_de(b->racine), l->atomes[code->define - 1]);
        ASSERT_NE(xt, nullptr);
        EXPECT_EQ(xt->precision, 177u);
        data_base_liberer(b);
    }
}

/* What the data-upgrade check was asked. */
std::vector<std::pair<bd_base*, uint16_t>> g_maj;
int maj_acceptee(bd_base* base, uint32_t, uint16_t permis)
{
    g_maj.push_back({base, permis});
    return 1;
}

TEST_F(Depot, ConnexionSeuleDemandeLaMiseAJourPuisRendLaBase)
{
    bd_base* b = connecter();
    ASSERT_NE(b, nullptr);
    data_base_liberer(b);

    /* Without an installed check, nothing is asked and nothing stays open. */
    g_maj.clear();
    bd_creation creation{};
    creation.source = chaine.c_str();
    creation.connexion_seule = 1;
    EXPECT_EQ(data_base_creer(ctx(), nullptr, 1, &creation), nullptr);
    EXPECT_TRUE(g_maj.empty());
    EXPECT_EQ(data_base_nb(ctx()), 0u);

    bdvq_etat_de(ctx())->maj = maj_acceptee;
    creation = {};
    creation.source = chaine.c_str();
    creation.connexion_seule = 1;
    EXPECT_EQ(data_base_creer(ctx(), nullptr, 1, &creation), nullptr) << "the database goes whatever the answer";
    ASSERT_EQ(g_maj.size(), 1u);
    EXPECT_NE(g_maj[0].first, nullptr);
    EXPECT_EQ(g_maj[0].second, 1) << "nothing in the storage keeps this user from upgrading";
    EXPECT_EQ(data_base_nb(ctx()), 0u);
    bdvq_etat_de(ctx())->maj = nullptr;

    /* The accepted upgrade is recorded: every component's row back in the state "created". */
    b = connecter();
    ASSERT_NE(b, nullptr);
    xvq_contexte* s = xvq_de(b->racine);
    EXPECT_EQ(valeur(s, "SELECT COUNT(*) FROM zModule WHERE zVersion LIKE '% 2'"), 2);
    EXPECT_EQ(valeur(s, "SELECT COUNT(*) FROM zConnect"), 1) << "the check's session is gone";
    data_base_liberer(b);
}

} // namespace

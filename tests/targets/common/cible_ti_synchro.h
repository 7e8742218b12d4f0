/*
** What the synchronisation tests of qor_ter and qor_inf share: a descriptor
** over a model of the test's own with a delta list built by hand and the
** script and report written to files, and the two runs whose checks hold
** for both libraries: the check entries that go with their column and the
** check-name counter continued after the names the database holds, the
** column comparisons; the physical changes of tables and indexes and the
** statements of a changed model (the scripts then differ).
*/
#pragma once

#include "tests/targets/common/cible_ti_essai.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "platform/base/es.h"
#include "platform/base/vec.h"

#include <utility>

namespace cible_ti_essai {

struct banc {
    essai::modele m;
    cible_descripteur* d = nullptr;
    explicit banc(int32_t id) : m(essai::modele_creer(id))
    {
        d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        d->phys_db = m.b;
        d->phys_project_ii = m.projet;
        vec_allouer(qor_ctx(), &d->delta_list, 0, sizeof(cible_delta), 0, 0);
        es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "synchro.sql", nullptr);
        es_ouvrir2(qor_ctx(), nullptr, &d->synchro_report, ES_FICHIER, 0, "synchro.txt", nullptr);
    }
    void ajouter(cible_delta e) { vec_inserer(qor_ctx(), d->delta_list, -1, &e); }
    std::vector<cible_delta> liste()
    {
        std::vector<cible_delta> r(vec_get_nb(qor_ctx(), d->delta_list));
        for (uint32_t i = 0; i < r.size(); ++i) vec_trf(qor_ctx(), d->delta_list, i, &r[i]);
        return r;
    }
    /* Runs the kind row's callback on an entry, as the host does while it writes it. */
    int32_t ecrire(cible_delta e, ii* base, ii* modele)
    {
        d->delta_current = &e;
        int32_t r = d->delta_table[e.genre].rappel(d, base, modele);
        d->delta_current = nullptr;
        bits = e.bits;
        return r;
    }
    uint32_t bits = 0;
    std::pair<std::string, std::string> fermer()
    {
        es_fermer2(qor_ctx(), &d->out);
        es_fermer2(qor_ctx(), &d->synchro_report);
        vec_liberer(qor_ctx(), d->delta_list);
        d->delta_list = 0;
        cible_ti_essai::fermer(d);
        return {essai::lire_fichier("synchro.sql"), essai::lire_fichier("synchro.txt")};
    }
};

/* The check entries that go with their column and the counter of generated names, on a model of target
** `id`; `nom_fonction` is the library's check-name function, `compteur` reads its counter. */
inline void checks_et_noms(int32_t id, const char* nom_fonction, int32_t (*compteur)(cible_descripteur*))
{
    banc b(id);
    essai::modele& m = b.m;
    ii t = m.table("T");
    ii nouvelle = m.colonne(t, "NOUVELLE", "INTEGER");
    ii modifiee = m.colonne(t, "MODIFIEE", "INTEGER");
    ii perdue = m.colonne(t, "PERDUE", "INTEGER");
    ii seule = m.colonne(t, "SEULE", "INTEGER");
    ii ck_nouvelle = m.check(t, "CK_N", "NOUVELLE > 0", &nouvelle);
    ii ck_modifiee = m.check(t, "CK_M", "MODIFIEE > 0", &modifiee);
    ii ck_perdue = m.check(t, "CK_P", "PERDUE > 0", &perdue);
    ii ck_seule = m.check(t, "CK_S", "SEULE > 0", &seule);
    ii ck_table = m.check(t, "CK_T", "1 = 1");
    b.ajouter({nouvelle.objet, 0, CIBLE_DELTA_CREER, CIBLE_COLONNE, 0, 0, 0});
    b.ajouter({ck_nouvelle.objet, 0, CIBLE_DELTA_CREER, CIBLE_CHECK, 0, 0, 0});
    b.ajouter({modifiee.objet, modifiee.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, 0x1, 0, 0});
    b.ajouter({ck_modifiee.objet, ck_modifiee.objet, CIBLE_DELTA_MODIFIER, CIBLE_CHECK, 0, 0, 0});
    b.ajouter({0, perdue.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0});
    b.ajouter({0, ck_perdue.objet, CIBLE_DELTA_DETRUIRE, CIBLE_CHECK, 0, 0, 0});
    b.ajouter({ck_seule.objet, 0, CIBLE_DELTA_CREER, CIBLE_CHECK, 0, 0, 0});
    b.ajouter({ck_table.objet, 0, CIBLE_DELTA_CREER, CIBLE_CHECK, 0, 0, 0});
    /* The names the database holds; only "VQ" and four letters count. */
    m.transaction("check names", [&] {
        rev_udf_check_trouver(b.d);
        rev_udf_check_nom(b.d, nouvelle, "VQAAAZNUM");
        rev_udf_check_nom(b.d, modifiee, "vqaabaNUM");
        rev_udf_check_nom(b.d, perdue, "VQABC");
        rev_udf_check_nom(b.d, seule, "VQAB1CNUM");
    });
    b.d->delta_before_gen(b.d);
    std::vector<cible_delta> l = b.liste();
    std::vector<db_objet> checks;
    uint32_t bits_modifiee = 0;
    for (const cible_delta& e : l) {
        if (e.genre == CIBLE_CHECK) checks.push_back(e.modele ? e.modele : e.base);
        if (e.genre == CIBLE_COLONNE && e.modele == modifiee.objet) bits_modifiee = e.bits;
    }
    EXPECT_EQ(checks, (std::vector<db_objet>{ck_seule.objet, ck_table.objet})) << "those whose column has no entry stay";
    EXPECT_EQ(bits_modifiee, 0x80000001u) << "the modified column writes its check again";
    EXPECT_EQ(compteur(b.d), 26) << "after VQAABA";
    domaine(m, "QTE_DOM", "INTEGER", "1", "9");
    ii qte = m.colonne(t, "QTE", "QTE_DOM");
    EXPECT_EQ(appeler(fonction(b.d, nom_fonction), b.d, m.b, qte), "VQAABBQTE_DOM");

    /* Without the field in the database the names start again. */
    ii_poser(&b.d->check_name_cu, 0);
    b.d->delta_before_gen(b.d);
    EXPECT_EQ(compteur(b.d), -1);
    EXPECT_EQ(appeler(fonction(b.d, nom_fonction), b.d, m.b, qte), "VQAAAAQTE_DOM");
    b.fermer();
}

/* Modified tables' lock mode and next extent, modified indexes' category, on a model of target `id`:
** the script and the report written. */
inline std::pair<std::string, std::string> physique(int32_t id)
{
    banc b(id);
    essai::modele& m = b.m;
    ii sans = m.table("SANS_MODE"), avec = m.table("AVEC_MODE");
    m.transaction("physical", [&] {
        essai::entier(m.b, avec, "table", "lock_mode", 1);
        essai::entier(m.b, avec, "table", "next_extnt", 64);
    });
    ii nouvelle = m.table("NOUVELLE");
    auto table = [&](const ii& t, uint32_t statut, uint32_t bits) {
        ii x = t;
        return b.ecrire({t.objet, t.objet, statut, CIBLE_TABLE, bits, 0, 0}, &x, &x);
    };
    EXPECT_EQ(table(sans, CIBLE_DELTA_MODIFIER, 0x3), 1);
    EXPECT_EQ(table(avec, CIBLE_DELTA_MODIFIER, 0x3), 1);
    EXPECT_EQ(table(nouvelle, CIBLE_DELTA_CREER, 0x80000003), 1);
    EXPECT_EQ(b.bits, 0x80000003u) << "a new table is the host's";
    EXPECT_EQ(table(avec, CIBLE_DELTA_MODIFIER, 0x80000000), 1);
    EXPECT_EQ(b.bits, 0u) << "the library took the change";

    /* Indexes: the category in the database and in the model. */
    ii t = m.table("T");
    ii c = m.colonne(t, "C", "INTEGER");
    ii k1 = m.cle(t, "K1", 3, 1, {c}), k2 = m.cle(t, "K2", 3, 2, {c}), k3 = m.cle(t, "K3", 3, 3, {c});
    ii base_cat = m.index(k1, "BASE_CAT", false, 1), modele_sans = m.index(k2, "MODELE_SANS");
    ii modele_cat = m.index(k3, "MODELE_CAT", false, 2);
    m.transaction("no category", [&] { essai::texte(m.b, modele_sans, "index", "categorie", nullptr); });
    ii base_sans = modele_sans;
    auto index = [&](ii base, ii modele, uint32_t bits) { return b.ecrire({modele.objet, base.objet, CIBLE_DELTA_MODIFIER, CIBLE_INDEX, bits, 0, 0}, &base, &modele); };
    EXPECT_EQ(index(base_cat, modele_sans, 0x1), 1);
    EXPECT_EQ(index(base_sans, modele_cat, 0x1), 1);
    EXPECT_EQ(index(base_cat, modele_cat, 0x40000001), 1) << "re-created: nothing to alter";
    EXPECT_EQ(index(base_cat, modele_cat, 0x0), 1);
    return b.fermer();
}

/* The column comparisons: SERIAL lengths and DATETIME or INTERVAL domains never read as changes, other
** types by their names; `domaines_de_base`: the model gets domains named SERIAL and INTERVAL of its own. */
inline void comparaisons(int32_t id, bool domaines_de_base)
{
    banc b(id);
    essai::modele& m = b.m;
    if (domaines_de_base) domaine(m, "SERIAL", "SERIAL");
    domaine(m, "DATETIME YEAR TO DAY", "DATETIME");
    if (domaines_de_base) domaine(m, "INTERVAL", "INTERVAL");
    ii t = m.table("T");
    ii serie = m.colonne(t, "S", "SERIAL", 4), entier = m.colonne(t, "N", "INTEGER"), texte = m.colonne(t, "V", "VARCHAR", 10);
    ii dt = m.colonne(t, "DT", "DATETIME YEAR TO DAY"), iv = m.colonne(t, "IV", "INTERVAL"), sans = m.colonne(t, "X", nullptr);
    using cmp = int32_t (*)(bd_base*, ii*, bd_base*, ii*, const meta_attr*, void*);
    /* The library's two comparisons close its list: the column's domain, then its length. */
    size_t n = 0;
    while (b.d->synchro_cmp[n].attribut != -1) ++n;
    ASSERT_EQ(n, 20u);
    ASSERT_GE(b.d->synchro_cmp[18].comparaison, CIBLE_LIMITE_SERVICES);
    auto dom = reinterpret_cast<cmp>(b.d->synchro_cmp[18].comparaison);
    auto longueur = reinterpret_cast<cmp>(b.d->synchro_cmp[19].comparaison);
    ASSERT_NE(longueur, nullptr);
    ASSERT_NE(dom, nullptr);
    const meta_attr* a = essai::attr("colonne", "le_domaine");
    EXPECT_EQ(longueur(m.b, &serie, m.b, &serie, a, b.d), 0);
    EXPECT_EQ(longueur(m.b, &texte, m.b, &texte, a, b.d), 1);
    EXPECT_EQ(dom(m.b, &dt, m.b, &dt, a, b.d), 1);
    EXPECT_EQ(dom(m.b, &iv, m.b, &iv, a, b.d), 1);
    EXPECT_EQ(dom(m.b, &sans, m.b, &sans, a, b.d), 1);
    EXPECT_EQ(dom(m.b, &entier, m.b, &entier, a, b.d), 0) << "the same type on both sides";
    EXPECT_EQ(dom(m.b, &entier, m.b, &texte, a, b.d), 1);
    b.fermer();
}

/* The statements the kind rows' templates write for a changed model: a new, a renamed and a dropped
** column, a renamed table, keys, a check and an index named `nom_index`; the script written. */
inline std::string alter(int32_t id, const char* nom_index)
{
    banc b(id);
    essai::modele& m = b.m;
    domaine(m, "QTE_DOM", "INTEGER", "1", "9");
    ii client = m.table("CLIENT");
    ii cid = m.colonne(client, "ID", "INTEGER", -1, false);
    ii pk = m.cle(client, "PK_CLIENT", 0, 0, {cid});
    ii t = m.table("ORDER");
    ii qte = m.colonne(t, "QTE", "QTE_DOM", -1, false);
    ii ref = m.colonne(t, "CLIENT_ID", "INTEGER", -1, true);
    ii fk = m.fk(t, client, pk, "FK_CLIENT", {ref});
    ii ix = m.index(fk, nom_index);
    ii ck = m.check(t, "CK_QTE", "QTE < 5");
    /* The database's side of the renames, under its old names: the host runs a rename template on
    ** it with the new coded name as argument. */
    ii ancienne = m.table("ORDERS");
    ii ancienne_col = m.colonne(ancienne, "CLIENT_NO", "INTEGER");
    const cible_table_delta* l = b.d->delta_table;
    auto ecrire = [&](const char* gabarit, ii o, const char* nouveau = nullptr) {
        const char* args[] = {nouveau};
        templ_exec_v(&b.d->templ, &b.d->out, gabarit, m.b, &o, 0, b.d, nouveau ? 1 : 0, args);
    };
    ecrire(l[CIBLE_COLONNE].creer, qte);
    ecrire(l[CIBLE_COLONNE].renommer, ancienne_col, "CLIENT ID");
    ecrire(l[CIBLE_COLONNE].detruire, ref);
    ecrire(l[CIBLE_TABLE].renommer, ancienne, "ORDER");
    ecrire(l[CIBLE_CLE_ETRANGERE].detruire, fk);
    ecrire(l[CIBLE_CLE_ETRANGERE].creer, fk);
    ecrire(l[CIBLE_CLE_PRIMAIRE].detruire, pk);
    ecrire(l[CIBLE_CLE_PRIMAIRE].creer, pk);
    ecrire(l[CIBLE_CHECK].creer, ck);
    ecrire(l[CIBLE_INDEX].detruire, ix);
    return b.fermer().first;
}

}  // namespace cible_ti_essai

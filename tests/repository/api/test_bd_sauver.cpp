/* Writing repository images: the header and the dictionary as laid out,
** an empty selection, the position word, the link size at its boundary,
** links to occurrences left out, and writes that fail. */
#include "image_test.h"

#include <cerrno>
#include <functional>

namespace {

using rappel = std::function<int32_t(uint32_t, const meta_type*, const meta_type*, bd_valeur*)>;
int32_t appeler(uint32_t requete, void* donnees, const meta_type* t, const meta_type* tc, bd_valeur* v)
{
    return (*static_cast<rappel*>(donnees))(requete, t, tc, v);
}

struct Sauver : ImageTest {
    /* The image of a selection made by `choisir`, written after `avant` bytes. */
    octets image_de(const std::function<void(bd_selection*)>& choisir, size_t avant = 0)
    {
        fs::path p = chemin("choix.img");
        fichier* f = fic_ouvrir_nom(ctx(), p.c_str(), FIC_CREER);
        std::string bourre(avant, 'x');
        if (avant) fic_ecrire(ctx(), f, bourre.data(), avant);
        bd_selection sel{};
        bd_select_begin(base, &sel);
        choisir(&sel);
        bd_sauver(base, f, 0, 0, &sel, nullptr);
        bd_select_end(&sel);
        fic_fermer(ctx(), f);
        octets o = lire_fichier(p);
        return octets(o.begin() + std::ptrdiff_t(avant), o.end());
    }
    /* Where the record counts begin: just after the dictionary. */
    static size_t comptes(const octets& o)
    {
        auto d = dictionnaire(o);
        return d.back().descripteurs.empty() ? d.back().position + 6 : d.back().descripteurs.back() + 4;
    }
};

TEST_F(Sauver, LinksTakeFourBytesFromRecordNumber65536)
{
    /* One user linked to the first of k projects: k + 1 records.  The image
    ** grows by one project record per project, and by two bytes more for
    ** the user's link when the next record number reaches 65536. */
    ii u = nouveau("user");
    std::vector<ii> projets;
    std::vector<size_t> tailles;
    for (uint32_t k : {65532u, 65533u, 65534u}) {
        while (projets.size() < k) projets.push_back(nouveau("projet"));
        if (k == 65532u) lier(u, "user", "le_projet", projets[0]);
        octets o = image_de([&](bd_selection* s) {
            bd_select_one(s, &u, 0);
            for (const ii& p : projets) bd_select_one(s, &p, 0);
        });
        EXPECT_EQ(lire32(o, P_N), k + 2);
        tailles.push_back(o.size());
    }
    size_t projet = tailles[1] - tailles[0];
    EXPECT_EQ(tailles[2] - tailles[1], projet + 2) << "65535 records: 4-byte links";
}

TEST_F(Sauver, AnEmptySelectionGivesTheHeaderTheDictionaryAndZeroCounts)
{
    octets vide = image_de([](bd_selection*) {});
    EXPECT_EQ(vide[P_VERSION], 3);
    EXPECT_EQ(lire32(vide, P_MARQUEUR), 0x12345678u);
    EXPECT_EQ(lire32(vide, P_N), 1u);
    EXPECT_EQ(lire32(vide, P_S), 0u);
    EXPECT_EQ(lire32(vide, P_U), 0u);
    size_t c = comptes(vide);
    EXPECT_EQ(lire16(vide, P_POSITION), c) << "the position just after the dictionary";
    EXPECT_EQ(vide.size(), c + 4 * dictionnaire(vide).size()) << "a zero count per concept, no record";
    for (size_t p = c; p < vide.size(); ++p) EXPECT_EQ(vide[p], 0);

    /* The same written further into a file: only the position word differs. */
    octets loin = image_de([](bd_selection*) {}, 100);
    EXPECT_EQ(lire16(loin, P_POSITION), c + 100);
    poser16(loin, P_POSITION, uint16_t(c));
    EXPECT_EQ(loin, vide);
}

TEST_F(Sauver, TheDictionaryDescribesTypesConceptsAndStoredAttributes)
{
    octets o = image_de([](bd_selection*) {});
    auto types = meta_records<meta_type>(mm);
    ASSERT_EQ(lire16(o, P_T), types.nb) << "every type, whatever the tool filter";
    uint32_t nb_attrs = 0, nb_comps = 0;
    for (const meta_attr& a : meta_records<meta_attr>(mm)) nb_attrs += (a.tool_filter & 3) != 0;
    for (const meta_comp& c : meta_records<meta_comp>(mm)) nb_comps += (c.tool_filter & 3) != 0;
    EXPECT_EQ(lire16(o, P_C), nb_comps);
    EXPECT_EQ(lire16(o, P_A), nb_attrs);
    struct {
        const char* type;
        uint16_t mot;
    } mots[] = {{"UINT", 2 << 2}, {"BOOL", 2 << 2}, {"TS", 6 << 2}, {"DREAL", 8 << 2}, {"CHAINE", 4 << 2 | 2},
                {"RECT", 16 << 2 | 1}, {"FONTE", 12 << 2 | 1}, {"CONN_1", 4 << 2}};
    for (auto& m : mots) {
        const meta_type* t = bd_pmtype_from_nom(ctx(), m.type);
        size_t p = P_TYPES + 6 * size_t(t->define - 1);
        EXPECT_EQ(lire32(o, p), t->type_oracle) << m.type;
        EXPECT_EQ(lire16(o, p + 4), m.mot) << m.type;
    }
    struct {
        const char* comp;
        const char* attr;
        bool stocke;
    } attrs[] = {{"table", "cle", true},         {"table", "le_repres_velq", true}, {"table", "cle_repres_velq", false},
                 {"table", "les_colonne", false}, {"rep_graphique", "surf", false}, {"rep_graphique", "surf_x1", true}};
    for (auto& a : attrs) {
        const meta_attr* pa = attr(a.comp, a.attr);
        uint32_t d = lire32(o, descripteur_de(o, comp(a.comp)->numero, pa->numero));
        EXPECT_EQ(d & 1, a.stocke ? 1u : 0u) << a.attr;
        EXPECT_EQ((d >> 1) & 0x7F, uint32_t(pa->pmtype->define - 1)) << a.attr;
    }
}

TEST_F(Sauver, ALinkToAnOccurrenceLeftOutIsWrittenAsRecordZero)
{
    /* CLIENT alone: its schema and user are not in the image.  Its name is
    ** asked into a record buffer so that request 2 finds the record. */
    octets o = image_de([&](bd_selection* s) { bd_select_one(s, &client, 0); });
    EXPECT_EQ(lire32(o, P_N), 2u);
    bd_base* b = nouvelle_base();
    std::string nom;
    uint32_t schema_nul = 0;
    rappel r = [&](uint32_t requete, const meta_type*, const meta_type*, bd_valeur*) -> int32_t {
        bdls_comp* t = bdls_comp_from_numero(ctx(), comp("table")->numero);
        bdls_attr* a = bdls_attr_from_numero(ctx(), t, attr("table", "nom")->numero);
        if (requete == BD_CVT_DICTIONNAIRE) bdls_charger_attr_dans_rec(ctx(), a);
        if (requete != BD_CVT_FIN) return 0;
        bdls_enum e;
        bdls_enreg* rec = nullptr;
        bdls_enum_rec_debut(ctx(), &e, t, &rec);
        EXPECT_EQ(bdls_enum_rec_suivant(ctx(), &e), 1u);
        bd_valeur v{};
        bdls_consulter(ctx(), rec, a, &v);
        nom = texte_de(v);
        bd_mem_incr_decr(ctx(), &v, 0);
        ii occ{};
        bdls_ii_from_rec(ctx(), &occ, rec);
        schema_nul = bdut_is_null(b, &occ, attr("table", "le_repres_velq"));
        return 0;
    };
    EXPECT_EQ(code_leve([&] { charger(b, o, &appeler, &r); }), BD_ERR_VALIDATION) << "a table without its schema";
    EXPECT_EQ(nom, "CLIENT");
    EXPECT_EQ(schema_nul, 1u);
}

TEST_F(Sauver, AWriteThatFailsIsRaisedAndTheOldFileKept)
{
    enrichir();
    fs::path p = chemin("modele.img");
    octets ancien{'o', 'l', 'd'};
    ecrire_fichier(p, ancien);
    hmem ref = fic_ref_creer(ctx(), p.c_str());
    auto ecrire = [&](fichier* f) {
        bd_selection sel{};
        bd_select_begin(base, &sel);
        bd_select_one(&sel, &projet, 1);
        a_la_sortie fin([&] { bd_select_end(&sel); });
        bd_sauver(base, f, 0, 0, &sel, nullptr);
    };
    /* A disk that fills up at each write in turn. */
    for (int echec = 1;; ++echec) {
        int ecritures = 0;
        fic_set_injecteur([&](fic_op op, size_t*) { return op == FIC_OP_ECRIRE && ++ecritures == echec ? ENOSPC : 0; });
        int32_t code = code_leve([&] { fic_ecrire_par_echange(ctx(), ref, ecrire); });
        fic_set_injecteur(nullptr);
        if (ecritures < echec) {
            EXPECT_EQ(code, 0);
            break;
        }
        ASSERT_EQ(code, ERR_FICHIER_ECRIRE) << "write " << echec;
        EXPECT_EQ(lire_fichier(p), ancien) << "the old file is kept";
        EXPECT_EQ(std::distance(fs::directory_iterator(dossier), fs::directory_iterator{}), 1)
            << "no temporary file left";
        EXPECT_EQ(bd_pii_get_info(base, &client), 0u) << "the numbers are gone";
    }
    octets bon = lire_fichier(p);
    EXPECT_EQ(bon, sauver(base, projet)) << "the save that went through";

    /* Writes the system takes only half of are completed, not lost. */
    ecrire_fichier(p, ancien);
    fic_set_injecteur([&](fic_op op, size_t* n) {
        if (op == FIC_OP_ECRIRE && *n > 1) *n /= 2;
        return 0;
    });
    fic_ecrire_par_echange(ctx(), ref, ecrire);
    fic_set_injecteur(nullptr);
    EXPECT_EQ(lire_fichier(p), bon);
    mm_decr_refc(ctx(), ref);
}

} // namespace

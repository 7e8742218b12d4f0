/*
** The module XVQ: the zDetail format, the row texts, the server time in
** seconds, the storage version check; on PostgreSQL, a repository created
** by its first session and opened by a second, a refused version, the close.
*/
#include "xvq_test.h"

#include <cstring>

namespace {

// An entry takes 12 bytes, three 32-bit words in the order numero, cle, flags, so two entries give
// 24. Decoding yields whole entries: 25 bytes give two, 11 bytes give none rather than a partial
// one.
TEST(XvqDetail, EntreesPetitBoutEtResteIgnore)
{
    std::vector<uint8_t> o = xvq_detail_encoder({{0x01020304, 7, 0x8002}, {12, 0xA0B0C0D0, 0x4000}});
    ASSERT_EQ(o.size(), 24u);
    // The bytes are compared directly because a round trip alone would also pass if both
    // directions shared the same wrong order. The flags 0x8002 become 2, 0x80, 0, 0.
    const uint8_t premier[12] = {4, 3, 2, 1, 7, 0, 0, 0, 2, 0x80, 0, 0};
    EXPECT_EQ(std::memcmp(o.data(), premier, 12), 0) << "each word least significant byte first";
    o.push_back(0xEE);   /* 25 bytes: two entries and a stray byte */
    std::vector<xvq_detail_entree> e = xvq_detail_decoder(o.data(), o.size());
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].numero, 0x01020304u);
    EXPECT_EQ(e[1].cle, 0xA0B0C0D0u);
    EXPECT_EQ(e[1].flags, 0x4000u);
    EXPECT_TRUE(xvq_detail_decoder(o.data(), 11).empty());
}

TEST(XvqTemps, SecondesDepuis1970)
{
    struct cas {
        xvq_timestamp t;
        uint32_t attendu;
    };
    // From 1970 to 2000-01-01 there are 10957 days; adding 31 and 29 gives 11017, times 86400 is
    // 951868800. The last row is 20803 days plus 11045 seconds. The 1960 row gives 5, not 0: the
    // year is raised to 1970 but the time of day still counts.
    const cas table[] = {
        {{1970, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 2, 0, 0, 1, 999}, 86401},            /* the fraction does not count */
        {{1960, 1, 1, 0, 0, 5, 0}, 5},                  /* before 1970 counts as 1970 */
        {{2000, 3, 1, 0, 0, 0, 0}, 951868800},          /* 2000 is a leap year */
        {{1972, 3, 1, 0, 0, 0, 0}, 68256000},           /* 29 days in February 1972 */
        {{2026, 12, 16, 3, 4, 5, 0}, 1797390245},
    };
    for (const cas& c : table) EXPECT_EQ(xvq_secondes(c.t), c.attendu) << c.t.annee << "-" << c.t.mois;
    /* 1900 is no leap year: March 1st 2100 minus February 28th 2100 is one day. */
    EXPECT_EQ(xvq_secondes({2100, 3, 1, 0, 0, 0, 0}) - xvq_secondes({2100, 2, 28, 0, 0, 0, 0}), 86400u);
}

TEST(XvqVersion, DeuxiemeComposant)
{
    const xvq_composant c{"MODELE", 370, 0};
    struct cas {
        int16_t lus[3];
        bool second, accepte;
    };
    // The first number must equal the component's 370, so 371 and 0 are refused. A second number
    // of 5 against the component's 0 passes while the third is 0 or 1 and fails once it is 2, but
    // that same {370, 5, 2} passes when the flag is false.
    const cas table[] = {
        {{370, 0, 0}, true, true},  {{370, 5, 1}, true, true},   {{370, 5, 2}, true, false},
        {{371, 0, 0}, true, false}, {{370, 5, 2}, false, true},  {{0, 0, 0}, true, false},
    };
    for (const cas& t : table)
        EXPECT_EQ(xvq_version_acceptee(c, t.lus, t.second), t.accepte)
            << t.lus[0] << " " << t.lus[1] << " " << t.lus[2] << (t.second ? " (second)" : " (first)");
}

TEST(XvqTextes, LignesDesTablesDeControle)
{
    xvq_xclass xc;
    xc.hname = "zChkTran";
    // Sized once before any address is taken: the lists below hold pointers into this vector,
    // which a reallocation would leave dangling.
    std::vector<xvq_xslot> cols(7);
    const char* noms[] = {"zUid", "zConnectK", "zChunkK", "zTransNo", "zNbUpdate", "zTransName", "zDetail"};
    for (size_t i = 0; i < cols.size(); ++i) cols[i].hname = noms[i];
    // The key columns come first in the call and last in the text. zUid is in both lists, as a
    // column may be searched on and read back. The list breaks after its fifth name.
    EXPECT_EQ(db_xvq_texte_lire(&xc, {{&cols[0], nullptr}, {&cols[1], nullptr}},
                                {{&cols[2], nullptr}, {&cols[3], nullptr}, {&cols[4], nullptr}, {&cols[5], nullptr},
                                 {&cols[6], nullptr}, {&cols[0], nullptr}}),
              "SELECT\n\tzChunkK, zTransNo, zNbUpdate, zTransName, zDetail,\n\tzUid\nFROM zChkTran"
              "\nWHERE zUid = ? AND zConnectK = ?");
    // Seven columns need seven markers, in column order; the names break after five, the markers
    // after two.
    EXPECT_EQ(db_xvq_texte_inserer(&xc, {{&cols[0], nullptr}, {&cols[1], nullptr}, {&cols[2], nullptr},
                                         {&cols[3], nullptr}, {&cols[4], nullptr}, {&cols[5], nullptr},
                                         {&cols[6], nullptr}}),
              "INSERT INTO zChkTran (\n\tzUid, zConnectK, zChunkK, zTransNo, zNbUpdate,\n\tzTransName, zDetail)"
              "\nVALUES (?, ?,\n\t?, ?, ?, ?, ?)");
    // The keys are the first argument, yet their marker comes last in the text: values must be
    // bound for the SET columns first, then for the keys.
    EXPECT_EQ(db_xvq_texte_modifier(&xc, {{&cols[0], nullptr}}, {{&cols[4], nullptr}, {&cols[1], nullptr}}),
              "UPDATE zChkTran SET\n\tzNbUpdate = ?, zConnectK = ?\nWHERE zUid = ?");
    EXPECT_EQ(db_xvq_texte_supprimer(&xc, {{&cols[0], nullptr}}), "DELETE FROM zChkTran\nWHERE zUid = ?");
}

using Module = Multi;

TEST_F(Module, CreationPuisDeuxiemeSession)
{
    xvq_contexte* a = session();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(valeur(a, "SELECT zConnectK FROM zControl WHERE zUid = 1"), 0) << "released after the registration";
    EXPECT_EQ(valeur(a, "SELECT zLastTrans FROM zControl"), 0);
    EXPECT_EQ(uid(a), 2u) << "the first session gets uid 2";
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zModule WHERE zVersion = '370 0 2'"), 1) << "created: state 2";
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zModule WHERE zVersion = '12 0 2'"), 1)
        << "each component keeps its own version";
    EXPECT_EQ(a->chunks_maj, nullptr) << "the updated chunks live until the creation ends";

    xvq_contexte* b = session();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(uid(b), 3u);
    EXPECT_EQ(valeur(b, "SELECT COUNT(*) FROM zConnect"), 2);
    EXPECT_EQ(valeur(b, "SELECT COUNT(*) FROM zChkUsed WHERE zChunkK = 1 AND zTmp = '0'"), 2)
        << "each session uses the root chunk";
    EXPECT_EQ(db_xvq_get_locker(b, uid(a)), pg.utilisateur) << "the user name of the connection string";
    EXPECT_EQ(db_xvq_get_locker(b, 99), "");
    /* The driver's connection speaks UTF-8: the server refuses the single bytes 128 to 255, which
    ** must then be converted, and the registration goes on. */
    EXPECT_TRUE(a->etat->cvt_sonde);
    EXPECT_TRUE(a->etat->cvt_besoin);
    EXPECT_EQ(a->etat->cvt_table[0], '?');
    EXPECT_EQ(valeur(b, "SELECT zConnectK FROM zControl"), 0) << "the refused probe gave its claim up";

    // Counted while both sessions are open, so the difference of one after the close belongs to
    // the second session alone.
    size_t taches = task_nb();
    fermer(ouvertes[1]);
    EXPECT_EQ(task_nb(), taches - 1) << "the keep-alive stops with its session";
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect"), 1) << "the close removed the session";
    // 3 is the uid checked above for the closed session; the query runs on the first session
    // because the second is gone.
    EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zChkUsed WHERE zConnectK = 3"), 0);
}

TEST_F(Module, VersionRefusee)
{
    ASSERT_NE(session(), nullptr);
    xvq_requete x = requete(0, 371);
    // Taken after the first session opened, so its own tasks are already in the count and equality
    // means the refused open added none.
    size_t taches = task_nb();
    int32_t code = code_leve([&] { session(&x); });
    EXPECT_EQ(code, xvq->base_erreur + XVQ_ERR_VERSION);
    EXPECT_EQ(vus.version_refusee, 1);
    EXPECT_EQ(task_nb(), taches) << "nothing of the refused open runs on";
    EXPECT_EQ(valeur(xvq_de(ouvertes[0]), "SELECT COUNT(*) FROM zConnect"), 1) << "and it registered nobody";
}

TEST_F(Module, DetailAllerRetour)
{
    xvq_contexte* a = session();
    ASSERT_NE(a, nullptr);
    xvq_ctrl_classes* c = a->ctrl;
    std::vector<uint8_t> octets = xvq_detail_encoder({{5, 41, 1}, {5, 42, 0x8002}, {9, 41, 0x4000}});
    db_objet bloc = mo_alloc(a->tas, octets.size(), 0);
    // The block receives the decoded structures, not the encoded bytes. Copying octets.size()
    // bytes is right because a structure is three 32-bit words, 12 bytes like its encoded entry.
    std::vector<xvq_detail_entree> hote = xvq_detail_decoder(octets.data(), octets.size());
    std::memcpy(mo_data(a->tas, bloc), hote.data(), octets.size());
    uint32_t k = 77, zero = 0;
    uint16_t n = 1;
    db_xvq_ligne_inserer(a, nullptr, c->chktran,
                         {{c->t_uid, &k}, {c->t_connectk, &zero}, {c->t_chunkk, &zero}, {c->t_transno, &zero},
                          {c->t_nbupdate, &n}, {c->t_detail, &bloc}});
    xvq_commit(a);
    // The caller still owns the block after the insert and frees it; the read below hands back a
    // different block in lu, which the test frees too.
    mo_free(a->tas, bloc);
    db_objet lu = 0;
    ASSERT_EQ(db_xvq_ligne_lire(a, nullptr, c->chktran, {{c->t_uid, &k}}, {{c->t_detail, &lu}}), 1);
    ASSERT_NE(lu, 0u);
    // Three entries of 12 bytes. They share numero 5 or cle 41 in pairs, so the checks on the
    // second and third would show entries swapped or shifted.
    ASSERT_EQ(mo_taille(a->tas, lu), 36u);
    auto* e = static_cast<const xvq_detail_entree*>(mo_data(a->tas, lu));
    EXPECT_EQ(e[1].cle, 42u);
    EXPECT_EQ(e[1].flags, 0x8002u);
    EXPECT_EQ(e[2].numero, 9u);
    mo_free(a->tas, lu);
}

} // namespace

/* The version 2 image, plain and shaped for the dictionary link: occurrences
** left out, values in their older forms, extra attributes of the model. */
#include "image_test.h"

#include <functional>

namespace {

using rappel = std::function<int32_t(uint32_t, const meta_type*, const meta_type*, bd_valeur*)>;
// Lets a plain function pointer call a lambda with captures. The cast is unchecked, so donnees
// must point to an object declared as rappel, not to the bare lambda, and it must outlive the
// load.
int32_t appeler(uint32_t requete, void* donnees, const meta_type* t, const meta_type* tc, bd_valeur* v)
{
    return (*static_cast<rappel*>(donnees))(requete, t, tc, v);
}

struct SauverDic : ImageTest {
    // Clearing the flag here and not at the end of a test covers an ASSERT that returns early.
    void TearDown() override
    {
        bd_set_echange_dic(ctx(), 0);
        ImageTest::TearDown();
    }
    /* The values request 2 finds in the record buffers of a concept's
    ** attribute, by record, as 4-byte words (~0 for null). */
    static std::vector<uint32_t> tampons(uint32_t comp, uint32_t attribut)
    {
        std::vector<uint32_t> r;
        bdls_comp* k = bdls_comp_from_numero(ctx_occ(), comp);
        bdls_attr* a = bdls_attr_from_numero(ctx_occ(), k, attribut);
        bdls_enum e;
        bdls_enreg* rec = nullptr;
        // The enumeration keeps the address of rec and moves it to the next record at each step,
        // so rec must stay in place during the loop.
        bdls_enum_rec_debut(ctx_occ(), &e, k, &rec);
        while (bdls_enum_rec_suivant(ctx_occ(), &e)) {
            bd_valeur v{};
            bdls_consulter(ctx_occ(), rec, a, &v);
            // A stored value of 0xFFFFFFFF would look the same as null, so the tests use small
            // numbers.
            uint32_t m = ~0u;
            if (!(v.flags & BD_VAL_NUL)) std::memcpy(&m, bd_val(&v), 4);
            r.push_back(m);
        }
        return r;
    }
    // Reads a concept's record count from the image. The counts follow the last 4-byte descriptor,
    // one 4-byte word per concept in dictionary order, so the third concept's is at p + 8. The
    // last concept must have a descriptor. A concept absent from the dictionary gives ~0, which
    // can't be mistaken for a count of zero.
    uint32_t compte(const octets& o, const char* c)
    {
        auto d = dictionnaire(o);
        size_t p = d.back().descripteurs.back() + 4;
        for (auto& e : d) {
            if (e.numero == comp(c)->numero) return lire32(o, p);
            p += 4;
        }
        return ~0u;
    }
};

TEST_F(SauverDic, WithoutTheExchangeFlagAPlainVersion2Image)
{
    enrichir();
    octets image = sauver(base, projet, 2);
    EXPECT_EQ(image[P_VERSION], 2);
    auto avant = vidage(base, projet);
    bd_base* b = nouvelle_base();
    // Loading into a new base and comparing the two dumps checks the whole round trip, not just
    // the header.
    charger(b, image);
    EXPECT_EQ(vidage(b, projet_de(b)), avant);
}

TEST_F(SauverDic, TheExchangeLeavesOutRewritesAndAdds)
{
    enrichir();
    bd_log_debut_nommer(base, "exchange");
    ii autre = ajouter("fonte", &schema);
    lier(autre, "fonte", "le_diagramme", diagramme);
    // These values are chosen to be traced after the load: font 10150 stays and 10100 goes, the
    // duplicate number 5 becomes 4, and the diagram's flag 1 comes back in the first record
    // buffer.
    mot(fonte, "fonte", "numero", 10150);
    mot(autre, "fonte", "numero", 10100);
    mot(boite, "rg_table", "no_duplicata", 5);
    mot(diagramme, "diagramme", "s_ajouter_rg", 1);
    bd_log_fin2(base, 0);

    bd_set_echange_dic(ctx(), 1);
    octets image = sauver(base, projet, 2);
    EXPECT_EQ(image[P_VERSION], 2);
    EXPECT_EQ(compte(image, "fonte"), 1u) << "a font numbered 10100 is left out, 10150 is not";
    const meta_type* dreal = bd_pmtype_from_nom(ctx(), "DREAL");
    // A type's entry takes 6 bytes, a 4-byte type number and then a 2-byte word, and define counts
    // from 1. A type whose define is 3 is therefore at P_TYPES + 12.
    size_t t = P_TYPES + 6 * size_t(dreal->define - 1);
    EXPECT_EQ(lire32(image, t), 9507u) << "reals as 4-byte reals";
    EXPECT_EQ(lire16(image, t + 4), 0x20);
    t = P_TYPES + 6 * size_t(bd_pmtype_from_nom(ctx(), "ID_NS")->define - 1);
    EXPECT_EQ(lire32(image, t), bd_pmtype_from_nom(ctx(), "TEXTE")->type_oracle);
    // Both images are saved with the exchange flag on, so the difference also shows that version 3
    // doesn't receive the extra attributes.
    uint32_t extras = lire16(image, P_A) - lire16(sauver(base, projet, 3), P_A);
    EXPECT_EQ(extras, 7u);

    std::vector<uint32_t> diagrammes, boites, deja, compte_fonte;
    rappel r = [&](uint32_t requete, const meta_type*, const meta_type*, bd_valeur*) -> int32_t {
        // The buffers are read at the last request, during the load. Using at(0) makes a missing
        // diagram record raise an exception instead of reading past the end.
        if (requete != BD_CVT_FIN) return 0;
        for (uint32_t a : {22980u, 22957u, 22966u, 22967u}) diagrammes.push_back(tampons(1100, a).at(0));
        boites = tampons(22500, 22509);
        return 0;
    };
    bd_base* b = nouvelle_base();
    charger(b, image, &appeler, &r);
    EXPECT_EQ(diagrammes, (std::vector<uint32_t>{1, ~0u, ~0u, ~0u}))
        << "the model's first diagram's flag; the three it no longer has, null";
    // Sorted because the order of the table records isn't part of the check.
    std::sort(boites.begin(), boites.end());
    EXPECT_EQ(boites, (std::vector<uint32_t>{0, 1, 1})) << "the boxes of each table";

    // Occurrences of the first base can't be used in the new one, so the diagram is reached again
    // by its links, from project to schema to diagram.
    ii p = projet_de(b), s{}, d{}, bt{};
    bdut_join(b, &p, attr("projet", "les_repres_velq"), &s);
    bdut_join(b, &s, attr("repres_velq", "les_diagramme"), &d);
    bd_valeur v{};
    ASSERT_FALSE(bdut_consulter(b, &d, attr("diagramme", "format_imp"), &v) & BD_VAL_NUL);
    hmem h;
    std::memcpy(&h, bd_val(&v), sizeof h);
    EXPECT_EQ(hexa(mm_ptr(ctx(), h), mm_get_size(ctx(), h)), "05060708090a0b0c") << "a print setting without its head";
    // Comes after the bytes have been read, since it gives up the reference to the block that h
    // designates.
    bd_mem_incr_decr(ctx(), &v, 0);
    uint32_t nb = 0;
    bdut_nb_voisins(b, &d, attr("diagramme", "les_fonte"), &nb);
    EXPECT_EQ(nb, 1u);
    std::vector<uint32_t> numeros;
    ii_enum e;
    ii_enum_debut(b, &e, 0, &d, attr("diagramme", "les_rep_graphique"), &bt);
    while (ii_enum_suivant(&e)) {
        ii rt{};
        // Boxes that aren't table boxes are passed over, and so are those with a null number. Only
        // the box set to 5 above is left, and it gives 4.
        if (!bdut_get_ii_hier2(b, &bt, comp("rg_table"), &rt)) continue;
        bd_valeur n{};
        if (bdut_consulter(b, &rt, attr("rg_table", "no_duplicata"), &n) & BD_VAL_NUL) continue;
        uint32_t m;
        std::memcpy(&m, bd_val(&n), 4);
        numeros.push_back(m);
    }
    ii_enum_fin(&e);
    EXPECT_EQ(numeros, (std::vector<uint32_t>{4})) << "a box's duplicate number, one less";
}

TEST_F(SauverDic, AValueTooLongForVersion2IsRefusedNotCut)
{
    /* A picture of 70,000 bytes: through the buffer in one piece both ways
    ** in version 3; no version 2 form. */
    enrichir();
    std::vector<uint8_t> octets_image(70000);
    // The bytes run 0, 7, 14 and wrap at 256, so byte 37 is 259 - 256 = 3. A varied pattern shows
    // misplaced pieces that a constant fill would hide.
    for (size_t i = 0; i < octets_image.size(); ++i) octets_image[i] = uint8_t(i * 7);
    bd_log_debut_nommer(base, "picture");
    ii image = ajouter_hier("rg_image");
    ii dessin = ajouter("image", &schema);
    mot(dessin, "image", "numero", 1);
    lier(image, "rg_image", "le_image", dessin);
    lier(image, "rep_graphique", "le_diagramme", diagramme);
    mot(image, "rep_graphique", "numero", 4);
    bloc(image, "rg_image", "image", octets_image.data(), octets_image.size());
    // The code is kept and asserted only after erreurs_de_validation, which would otherwise be
    // skipped when the commit fails.
    int32_t fin = code_leve([&] { bd_log_fin2(base, 0); });
    erreurs_de_validation();
    ASSERT_EQ(fin, 0);
    auto avant = vidage(base, projet);
    EXPECT_EQ(code_leve([&] { sauver(base, projet, 2); }), ERR_PRECONDITION);
    // A refused save must also clear the record numbers it gave to occurrences, and the version 3
    // save below then starts afresh from the same base.
    EXPECT_EQ(bd_pii_get_info(base, &client), 0u) << "the numbers are gone";

    bd_base* b = nouvelle_base();
    charger(b, sauver(base, projet, 3), nullptr, nullptr, 10);
    EXPECT_EQ(vidage(b, projet_de(b)), avant);
}

} // namespace

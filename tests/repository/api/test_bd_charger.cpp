/* Loading repository images: images of every version written from the
** layout, in both byte orders; the conversion callback renumbering concepts
** and attributes and converting values; values without a place kept in
** record buffers; damaged headers refused with the database untouched. */
#include "image_test.h"

#include <cerrno>
#include <cstdlib>
#include <functional>

namespace {

// Loads repository images into in-memory databases and checks what arrives, what is converted and
// what is refused. Several tests save the project, patch bytes of the image, load it under a
// callback and compare a dump with the one taken before. The callback is asked first with
// BD_CVT_DICTIONNAIRE, when numbers can still be changed, then about changed types and their
// values, and last with BD_CVT_FIN, when values without a place can be read from the record
// buffers. The reading helpers take the database as a parameter because loads go mostly into new
// ones; ctx_base lets a callback reach the one being loaded and has to be set before the load.
struct Charger : ImageTest {
    bd_base* ctx_base = nullptr;
    // The default directory is relative, so without QOR_TEST_FIXTURES the tests have to run from
    // the directory that holds tests/fixtures. A missing or empty file is reported by name.
    octets fixture(const char* nom)
    {
        const char* d = std::getenv("QOR_TEST_FIXTURES");
        octets o = lire_fichier(fs::path(d ? d : "tests/fixtures") / "image" / nom);
        EXPECT_FALSE(o.empty()) << nom;
        return o;
    }
    // Copies the text before dropping the reference the read gave, as the block may go with it.
    std::string texte(bd_base* b, const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        if (bdut_consulter(b, &o, attr(c, a), &v) & BD_VAL_NUL) return "<null>";
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        std::string r = h ? static_cast<const char*>(mm_ptr(ctx(), h)) : "";
        bd_mem_incr_decr(ctx(), &v, 0);
        return r;
    }
    // The reference is dropped before the return, so the result is for comparing handles; it is 0
    // when the attribute is null.
    hmem handle(bd_base* b, const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        if (bdut_consulter(b, &o, attr(c, a), &v) & BD_VAL_NUL) return 0;
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        bd_mem_incr_decr(ctx(), &v, 0);
        return h;
    }
    // Null reads as 0xFFFFFFFF, so a stored value of that size could not be told from it.
    uint32_t mot(bd_base* b, const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        if (bdut_consulter(b, &o, attr(c, a), &v) & BD_VAL_NUL) return 0xFFFFFFFF;
        uint32_t m;
        std::memcpy(&m, bd_val(&v), 4);
        return m;
    }
    // The enumeration rewrites x at each step, hence the copies.
    std::vector<ii> liens(bd_base* b, const ii& o, const char* c, const char* a)
    {
        std::vector<ii> r;
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, 0, &o, attr(c, a), &x);
        while (ii_enum_suivant(&e)) r.push_back(x);
        ii_enum_fin(&e);
        return r;
    }
};

/* A callback made of a lambda: pass `&rappel` as the callback's data. */
using rappel = std::function<int32_t(uint32_t, const meta_type*, const meta_type*, bd_valeur*)>;
// The cast from void* is unchecked: the data must be the address of a rappel object, not of the
// lambda it was made from, and that object has to outlive the load.
int32_t appeler(uint32_t requete, void* donnees, const meta_type* t, const meta_type* tc, bd_valeur* v)
{
    return (*static_cast<rappel*>(donnees))(requete, t, tc, v);
}

/* What request 2 of a load finds in the record buffers. */
struct tampons {
    // The starting values differ from what the fixtures hold, so a value that is not found fails
    // the comparison instead of passing by chance.
    double budget = -1;
    uint32_t sans_octets = 0xFFFFFFFF;
    uint32_t permutee = 0;
    std::vector<uint32_t> requetes;
};

// Notes each request it gets, which lets the test check the first and the last, but looks at the
// buffers just at BD_CVT_FIN. Returning 0 to the other requests declines any conversion.
int32_t lire_tampons(uint32_t requete, void* donnees, const meta_type*, const meta_type*, bd_valeur*)
{
    auto* t = static_cast<tampons*>(donnees);
    t->requetes.push_back(requete);
    if (requete != BD_CVT_FIN) return 0;
    contexte_module* c = ctx_occ();
    t->permutee = bd_image_permutee(c);
    // Pairs of concept and attribute numbers as written in the images; the first value is an
    // 8-byte real, the second is read as four bytes.
    for (auto [comp, attribut] : {std::pair{1200u, 1299u}, std::pair{20400u, 20499u}}) {
        bdls_comp* k = bdls_comp_from_numero(c, comp);
        bdls_attr* a = bdls_attr_from_numero(c, k, attribut);
        bdls_enum e;
        bdls_enreg* r = nullptr;
        bdls_enum_rec_debut(c, &e, k, &r);
        while (bdls_enum_rec_suivant(c, &e)) {
            bd_valeur v{};
            bdls_consulter(c, r, a, &v);
            // A null value leaves the starting value in place.
            if (v.flags & BD_VAL_NUL) continue;
            if (comp == 1200) std::memcpy(&t->budget, bd_val(&v), 8);
            else std::memcpy(&t->sans_octets, bd_val(&v), 4);
        }
    }
    return 0;
}

TEST_F(Charger, ImagesOfEveryVersionAndByteOrderLoad)
{
    struct {
        const char* fichier;
        double budget;
        uint32_t permutee;
    } cas[] = {{"v1.img", 1.5, 0}, {"v2.img", 1.5, 0}, {"v3_be.img", 2.25, 1}};
    for (auto& c : cas) {
        SCOPED_TRACE(c.fichier);
        bd_base* b = nouvelle_base();
        tampons t;
        charger(b, fixture(c.fichier), &lire_tampons, &t);
        EXPECT_EQ(t.requetes.front(), BD_CVT_DICTIONNAIRE);
        EXPECT_EQ(t.requetes.back(), BD_CVT_FIN);
        // 1.5 and 2.25 have exact binary forms, so comparing with == is sound, also after the
        // bytes were swapped.
        EXPECT_EQ(t.budget, c.budget) << "a real the meta-model has no place for, read from its record buffer";
        EXPECT_EQ(t.sans_octets, 0u) << "a legacy type of no bytes";
        EXPECT_EQ(t.permutee, c.permutee);

        ii p = projet_de(b);
        EXPECT_EQ(texte(b, p, "projet", "nom"), "Sales");
        EXPECT_EQ(texte(b, p, "projet", "notice"), "Sold\nand bought");
        EXPECT_EQ(mot(b, p, "projet", "date_creation"), 0x12345678u) << "a legacy 8-byte date";
        // The comparison covers the low 32 bits of the timestamp.
        EXPECT_EQ(bd_get_ts(b, &p) & 0xFFFFFFFF, 0x50000001u);
        auto users = liens(b, p, "projet", "les_user");
        ASSERT_EQ(users.size(), 1u);
        EXPECT_EQ(texte(b, users[0], "user", "nom"), "dbo");
        auto schemas = liens(b, p, "projet", "les_repres_velq");
        ASSERT_EQ(schemas.size(), 1u);
        EXPECT_EQ(texte(b, schemas[0], "repres_velq", "nom"), "Orders");
        auto tables = liens(b, schemas[0], "repres_velq", "les_table");
        ASSERT_EQ(tables.size(), 2u);
        // Joining the names checks their order as well: ALPHA has to come before BETA.
        EXPECT_EQ(texte(b, tables[0], "table", "nom") + texte(b, tables[1], "table", "nom"), "ALPHABETA");
        EXPECT_EQ(texte(b, tables[1], "table", "nom_code"), "SHARED");
        EXPECT_EQ(handle(b, tables[0], "table", "nom_code"), handle(b, tables[1], "table", "nom_code"))
            << "one shared value, one handle";
        auto colonnes = liens(b, tables[0], "table", "les_colonne");
        ASSERT_EQ(colonnes.size(), 1u);
        EXPECT_EQ(texte(b, colonnes[0], "colonne", "nom"), "ID");
        EXPECT_EQ(mot(b, colonnes[0], "colonne", "sequence"), 1u);
        EXPECT_EQ(liens(b, users[0], "user", "les_table").size(), 2u) << "links to later and earlier records";
        // The role is checked for v2.img and v3_be.img.
        if (std::string(c.fichier) == "v1.img") continue;
        /* A role is a record number, like a link to one. */
        auto ensembles = liens(b, p, "projet", "les_represent");
        ASSERT_EQ(ensembles.size(), 1u);
        EXPECT_EQ(texte(b, ensembles[0], "represent", "nom"), "Overview");
        ii role{};
        bdut_join(b, &ensembles[0], attr("represent", "le_role"), &role);
        EXPECT_EQ(role.objet, schemas[0].objet) << "the role names the schema";
    }
}

TEST_F(Charger, TheCallbackRenumbersAConceptAndAnAttributeBeforeTheyAreMatched)
{
    octets image = sauver(base, projet);
    auto avant = vidage(base, projet);
    /* An image of an older meta-model: users were concept 9876, a table's
    ** name was attribute 29999. */
    uint32_t no_user = comp("user")->numero, no_nom = attr("table", "nom")->numero;
    // A concept's entry begins with its number, so writing four bytes at its position renames it.
    poser32(image, comp_de(image, no_user).position, 9876);
    size_t d = descripteur_de(image, comp("table")->numero, no_nom);
    // A descriptor word holds the attribute number above its low byte, which is kept as it was.
    // Number 1216, for example, sits there as 1216 << 8, or 0x4C000.
    poser32(image, d, (lire32(image, d) & 0xFF) | (29999u << 8));

    bd_base* sans = nouvelle_base();
    // Shows that the patch matters: if this load passed, the success of the next one would say
    // nothing about the renumbering.
    EXPECT_NE(code_leve([&] { charger(sans, image); }), 0) << "without renumbering, tables lose their users";

    rappel r = [&](uint32_t requete, const meta_type*, const meta_type*, bd_valeur*) -> int32_t {
        if (requete != BD_CVT_DICTIONNAIRE) return 0;
        EXPECT_NE(bdls_comp_changer_numero(ctx(), 9876, no_user), nullptr);
        EXPECT_EQ(bdls_comp_changer_numero(ctx(), 9876, no_user), nullptr) << "only the first, and it is gone";
        // The lookup goes by number because entries are not yet tied to the meta-model at this
        // request.
        bdls_comp* t = bdls_comp_from_numero(ctx(), comp("table")->numero);
        EXPECT_NE(bdls_attr_changer_numero(ctx(), t, 29999, no_nom), nullptr);
        return 0;
    };
    bd_base* b = nouvelle_base();
    charger(b, image, &appeler, &r);
    EXPECT_EQ(vidage(b, projet_de(b)), avant);
}

TEST_F(Charger, AValueWhoseTypeChangedIsConvertedOrKeptInItsRecordBuffer)
{
    /* Table names written as CHAINE while the meta-model has them IDENT. */
    octets image = sauver(base, projet);
    auto avant = vidage(base, projet);
    const meta_type* chaine = bd_pmtype_from_nom(ctx(), "CHAINE");
    size_t d = descripteur_de(image, comp("table")->numero, attr("table", "nom")->numero);
    // Bits 1 to 7 of the descriptor hold the type as its define less one. A define of 5 would be
    // written as 4 << 1, or 8; bit 0 and the attribute number above are left alone.
    poser32(image, d, (lire32(image, d) & ~0xFEu) | uint32_t(chaine->define - 1) << 1);

    /* Converted one by one. */
    int convertis = 0;
    // Answering 1 to BD_CVT_ATTR asks for the values to be offered one at a time. The value itself
    // is left untouched, since both types hold text by handle.
    rappel convertir = [&](uint32_t requete, const meta_type* t, const meta_type* tc, bd_valeur*) -> int32_t {
        if (requete == BD_CVT_ATTR) {
            EXPECT_EQ(t, chaine);
            EXPECT_EQ(tc, attr("table", "nom")->pmtype);
            return 1;
        }
        if (requete == BD_CVT_ATTR_VALEUR) ++convertis;
        return 0;
    };
    bd_base* b = nouvelle_base();
    charger(b, image, &appeler, &convertir);
    // One request for each of the three tables, whose names are listed at the end of this test.
    EXPECT_EQ(convertis, 3);
    EXPECT_EQ(vidage(b, projet_de(b)), avant);

    /* Refused: the old values wait in record buffers, the occurrences keep
    ** their defaults, and request 2 carries them over itself. */
    std::vector<std::string> lus;
    // Answers 0 to BD_CVT_ATTR, which declines the conversion and sends the old values to the
    // record buffers.
    rappel garder = [&](uint32_t requete, const meta_type*, const meta_type*, bd_valeur*) -> int32_t {
        if (requete != BD_CVT_FIN) return 0;
        bdls_comp* t = bdls_comp_from_pmcomp(ctx(), comp("table"));
        bdls_attr* a = nullptr;
        bdls_enum e;
        // BDLS_SEL_TAMPON narrows the enumeration to attributes kept in buffers. Once it is
        // exhausted, a still points to the attribute found, and the loop over the records relies
        // on that.
        bdls_enum_attr_debut(ctx(), &e, t, &a, BDLS_SEL_TAMPON);
        EXPECT_EQ(bdls_enum_attr_suivant(ctx(), &e), 1u);
        EXPECT_EQ(a->pmattr, attr("table", "nom"));
        EXPECT_EQ(bdls_enum_attr_suivant(ctx(), &e), 0u) << "one attribute changed type";
        bdls_enreg* r = nullptr;
        bdls_enum_rec_debut(ctx(), &e, t, &r);
        while (bdls_enum_rec_suivant(ctx(), &e)) {
            bd_valeur v{};
            bdls_consulter(ctx(), r, a, &v);
            EXPECT_EQ(v.type, chaine) << "typed as written";
            lus.push_back(texte_de(v));
            ii occ{};
            // Leads from a record of the image to the occurrence already made for it, which is
            // where the value is put.
            EXPECT_EQ(bdls_ii_from_rec(ctx(), &occ, r), 1u);
            EXPECT_EQ(bdut_is_null(ctx_base, &occ, attr("table", "nom")), 1u) << "not placed";
            // The value is still typed as written, so it is given the meta-model's type before the
            // write. The write consumes it, so no release follows.
            v.type = a->pmattr->pmtype;
            bdut_modifier(ctx_base, &occ, a->pmattr, &v);
        }
        return 0;
    };
    b = nouvelle_base();
    ctx_base = b;
    charger(b, image, &appeler, &garder);
    EXPECT_EQ(lus, (std::vector<std::string>{"CLIENT", "COMMANDE", "VIDE"}));
    EXPECT_EQ(vidage(b, projet_de(b)), avant);
}

TEST_F(Charger, ACompositeValueIsWrittenOnlyWhenTheImageHoldsAllItsParts)
{
    enrichir();
    octets image = sauver(base, projet);
    const meta_attr* y = attr("diagramme", "pos_y");
    uint32_t no_y = y->numero;
    int32_t vu = 0;
    rappel r = [&](uint32_t requete, const meta_type*, const meta_type*, bd_valeur*) -> int32_t {
        /* Entries are matched to the meta-model after request 1: found by number. */
        bdls_comp* d = bdls_comp_from_numero(ctx(), comp("diagramme")->numero);
        // 99999 is a number the meta-model does not have, so pos_y finds no place and its value
        // goes to the record buffer. The lookup at BD_CVT_FIN has to use the new number.
        if (requete == BD_CVT_DICTIONNAIRE) bdls_attr_changer_numero(ctx(), d, no_y, 99999);
        if (requete != BD_CVT_FIN) return 0;
        bdls_enum e;
        bdls_enreg* rec = nullptr;
        bdls_enum_rec_debut(ctx(), &e, d, &rec);
        while (bdls_enum_rec_suivant(ctx(), &e)) {
            bd_valeur v{};
            bdls_consulter(ctx(), rec, bdls_attr_from_numero(ctx(), d, 99999), &v);
            std::memcpy(&vu, bd_val(&v), 4);
        }
        return 0;
    };
    bd_base* b = nouvelle_base();
    charger(b, image, &appeler, &r);
    EXPECT_EQ(vu, 2540) << "the part without a place, in its record buffer";
    ii s{}, dg{};
    ii p = projet_de(b);
    bdut_join(b, &p, attr("projet", "les_repres_velq"), &s);
    bdut_join(b, &s, attr("repres_velq", "les_diagramme"), &dg);
    ASSERT_FALSE(ii_est_nul(&dg));
    // pos is made of several parts and pos_y is now missing, so the whole stays null instead of
    // being written in part; couleur, whose parts were left alone, is the counterexample.
    EXPECT_EQ(bdut_is_null(b, &dg, attr("diagramme", "pos")), 1u) << "one part missing: no point";
    EXPECT_EQ(bdut_is_null(b, &dg, attr("diagramme", "couleur")), 0u) << "every part there: the colour";
}

/* An image whose concepts store nothing (an older meta-model's concept that
** had links to many alone) has records of no byte; they are records all
** the same, within bounds. */
TEST_F(Charger, RecordsOfNoByteAreRecords)
{
    // Builds a version 3 image, low byte first, from pairs of concept number and record count. The
    // record counter is one more than the sum of the counts: {1200, 2} gives 3. It is summed in 64
    // bits, and the largest case, 0xFFFFFFF0 + 1, still fits the 32-bit field.
    auto image = [](std::vector<std::pair<uint32_t, uint32_t>> comptes) {
        octets o;
        auto u8 = [&](uint32_t v) { o.push_back(uint8_t(v)); };
        auto u16 = [&](uint32_t v) { u8(v & 0xFF), u8(v >> 8); };
        auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
        uint64_t n = 1;
        for (auto& c : comptes) n += c.second;
        u8(3), u32(0x12345678), u32(uint32_t(n)), u32(0), u32(0), u16(0);
        // One descriptor is written per concept, so the same number serves for both counts.
        u16(1), u16(uint32_t(comptes.size())), u16(uint32_t(comptes.size()));
        u32(9515), u16(4 << 2);                        /* CONN_N, never stored */
        /* projet.les_user, or an attribute of a concept no longer known */
        for (auto& c : comptes) u32(c.first), u16(1), u32((c.first == 1200 ? 1216 : c.first * 100 + 16) << 8);
        // The counts end the image: records of no byte add nothing after them.
        for (auto& c : comptes) u32(c.second);
        return o;
    };
    struct cas {
        const char* quoi;
        std::vector<std::pair<uint32_t, uint32_t>> comptes;
        int32_t code;
        uint32_t projets;
    };
    // In the second case the three records of the unknown concept are passed over and the one
    // project remains. In the third the file size cannot bound the count, since the records take
    // no room, so the count itself has to be refused.
    for (const cas& c : {cas{"projects that store nothing", {{1200, 2}}, 0, 2},
                         cas{"a concept the meta-model lacks, at the end", {{1200, 1}, {99900, 3}}, 0, 1},
                         cas{"4 billion records of no byte", {{99900, 0xFFFFFFF0}}, BD_ERR_IMAGE, 0}}) {
        SCOPED_TRACE(c.quoi);
        bd_base* b = nouvelle_base();
        EXPECT_EQ(code_leve([&] { charger(b, image(c.comptes)); }), c.code);
        // After a refusal there is nothing to count.
        if (c.code) continue;
        uint32_t projets = 0;
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, II_ENUM_COMP, nullptr, comp("projet"), &x);
        while (ii_enum_suivant(&e)) ++projets;
        ii_enum_fin(&e);
        EXPECT_EQ(projets, c.projets);
    }
}

TEST_F(Charger, ADamagedImageIsRefusedAndTheDatabaseKeptAsItWas)
{
    enrichir();
    const octets bon = sauver(base, projet);
    // The case that sets the shared count to 0 needs an image with a shared value in it; otherwise
    // it would damage nothing.
    ASSERT_EQ(lire32(bon, P_S), 1u) << "one shared text";
    auto avant = vidage(base, projet);
    uint32_t defaire = bd_log_revert_possible(base, BD_REJEU_UNDO);
    // Baselines taken before the loads: after a refusal the block count and the possibility of an
    // undo must be what they were.
    size_t blocs = blocs_hors_tas();
    auto comps = dictionnaire(bon);
    // Finds where the record counts start: after the last 4-byte descriptor or, when the last
    // concept has none, after its 6-byte entry of a 4-byte number and a 2-byte descriptor count.
    size_t comptes = comps.back().descripteurs.empty() ? comps.back().position + 6
                                                       : comps.back().descripteurs.back() + 4;
    struct {
        const char* quoi;
        std::function<void(octets&)> abimer;
    } cas[] = {
        {"version 0", [](octets& o) { o[P_VERSION] = 0; }},
        {"version 4", [](octets& o) { o[P_VERSION] = 4; }},
        {"a marker of neither order", [](octets& o) { o[P_MARQUEUR] ^= 1; }},
        {"no record counter", [](octets& o) { poser32(o, P_N, 0); }},
        {"one record fewer than counted", [](octets& o) { poser32(o, P_N, lire32(o, P_N) + 1); }},
        {"one record more than counted", [](octets& o) { poser32(o, P_N, lire32(o, P_N) - 1); }},
        {"a record count of 4 billion", [&](octets& o) { poser32(o, comptes, 0xFFFFFFF0); }},
        {"more shared values than the file holds", [](octets& o) { poser32(o, P_S, 0x7FFFFFFF); }},
        {"more unshared values than the file holds", [](octets& o) { poser32(o, P_U, 0x40000000); }},
        {"a shared value beyond those announced", [](octets& o) { poser32(o, P_S, 0); }},
        {"fewer descriptors than the concepts list", [](octets& o) { poser16(o, P_A, uint16_t(lire16(o, P_A) - 1)); }},
        {"a type beyond the types", [&](octets& o) {
             size_t d = comps[0].descripteurs[0];
             // Sets the seven type bits, giving index 127, past the end of the type table.
             poser32(o, d, lire32(o, d) | 0xFE);
         }},
    };
    for (auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Damages a fresh copy, so the cases do not add up.
        octets image = bon;
        c.abimer(image);
        // Loads into the database that holds the project, not a new one, so that damage to
        // existing data would show in the dump at the end.
        EXPECT_EQ(code_leve([&] { charger(base, image); }), BD_ERR_IMAGE);
        EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);
        EXPECT_EQ(blocs_hors_tas(), blocs) << "nothing kept, nothing leaked";
        EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_UNDO), defaire);
    }
    EXPECT_EQ(vidage(base, projet), avant);
}

TEST_F(Charger, AReadThatFailsAnywhereLeavesNothingBehind)
{
    enrichir();
    octets image = sauver(base, projet);
    auto avant = vidage(base, projet);
    fs::path p = chemin("lu.img");
    ecrire_fichier(p, image);
    bd_base* b = nouvelle_base();
    size_t blocs = blocs_hors_tas(b);
    // Makes the first read fail, then the second, and so on, until a load finishes before reaching
    // the chosen one. A load of 5 reads would fail for echec 1 to 5 and succeed at 6, which ends
    // the loop.
    for (int echec = 1;; ++echec) {
        int lectures = 0;
        // The test on the operation comes first, so other file operations are not counted. A
        // nonzero result is the error the operation reports, and 0 lets it through.
        fic_set_injecteur([&](fic_op op, size_t*) { return op == FIC_OP_LIRE && ++lectures == echec ? EIO : 0; });
        fichier* f = fic_ouvrir_nom(ctx(), p.c_str(), FIC_LIRE);
        int32_t code = code_leve([&] { bd_charger(b, f, nullptr, nullptr, nullptr); });
        // The injector refers to lectures, a local of this pass, and must be gone before the pass
        // ends. code_leve has caught the error, so this line is reached after a failed load too.
        fic_set_injecteur(nullptr);
        fic_abandonner(ctx(), f);
        if (lectures < echec) {
            EXPECT_EQ(code, 0) << "no read failed: loaded";
            break;
        }
        ASSERT_EQ(code, ERR_FICHIER_LIRE) << "read " << echec;
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, II_ENUM_COMP, nullptr, comp("projet"), &x);
        EXPECT_EQ(ii_enum_suivant(&e), 0u) << "nothing loaded, read " << echec;
        ii_enum_fin(&e);
        // The enumeration may have opened a transaction; it is closed before the blocks are
        // counted and the next load begins.
        bd_log_rollback(b);
        EXPECT_EQ(blocs_hors_tas(b), blocs) << "read " << echec;
    }
    // The same database took the failed loads before this one, so the dump also shows that they
    // left no trace in it.
    EXPECT_EQ(vidage(b, projet_de(b)), avant);
}

} // namespace

/*
** Graph files: heap blocks saved with their references turned into chains
** and loaded back under new handles.  A small heap (chunks of 256 bytes)
** puts segment boundaries where a few blocks meet them: a block that fits
** exactly, one that needs filler, one longer than a segment, an empty one.
** The reader is given truncated, damaged and foreign files and must refuse
** them without touching the heap.  The engine's default walk saves a whole
** RAM database and loads a copy of it beside the original.
*/
#include "modele_test.h"

#include "repository/store/data_base.h"
#include "repository/store/mo_graph.h"

#include "platform/base/edc.h"
#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

contexte_module* ctx() { return ctx_test(); }

/* A folder of this test's own, gone at its end. */
struct Dossier {
    Dossier()
    {
        const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
        chemin = fs::temp_directory_path() / ("qor_graph_" + std::to_string(getpid()) + "_" + t->name());
        fs::create_directories(chemin);
    }
    ~Dossier()
    {
        std::error_code e;
        fs::remove_all(chemin, e);
    }
    std::string fichier(const char* nom) const { return (chemin / nom).string(); }
    fs::path chemin;
};

std::vector<uint8_t> octets(const std::string& f)
{
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ecrire(const std::string& f, const std::vector<uint8_t>& o, size_t n)
{
    std::ofstream out(f, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(o.data()), std::streamsize(n));
}

/* ---- raw heap blocks and a callback that describes them ---- */

struct Ref {
    uint32_t source, offset;
    bool interne;
    uint32_t valeur;   /* the target's handle, or the outside value */
};

struct Scenario {
    std::vector<uint32_t> blocs;
    std::vector<Ref> refs;
    std::map<uint32_t, uint32_t> users;      /* outside user words to name */
    /* load */
    std::map<uint32_t, uint32_t> valeurs;    /* name -> value */
    uint32_t nb_resolutions = 0;
    std::vector<uint32_t> charges;           /* by block number */
    std::vector<uint32_t> ordre;             /* the saved handles, in block order */
    bool refuser_prefixe = false;
};

uint64_t cle_ext(uint32_t v) { return mo_gs_cle(MO_GS_CLE_PTR, v); }

void commande(mo_gs* gs, uint32_t c, void* arg, void* param)
{
    auto* s = static_cast<Scenario*>(arg);
    switch (c) {
    case MO_GRAPH_COLLECTER:
        for (uint32_t b : s->blocs) mo_gs_add_int(gs, b);
        for (const Ref& r : s->refs)
            if (!r.interne) mo_gs_add_ext(gs, cle_ext(r.valeur), 0, r.valeur);
        break;
    case MO_GRAPH_PREFIXE:
        mo_graph_write(gs, "TESTGRPH", 8);
        break;
    case MO_GRAPH_CHAINER: {
        uint32_t h = *static_cast<uint32_t*>(param);
        s->ordre.push_back(h);
        for (const Ref& r : s->refs) {
            if (r.source != h) continue;
            if (r.interne) mo_gs_chain_int(gs, r.valeur, r.offset);
            else mo_gs_chain_ext(gs, cle_ext(r.valeur), r.offset);
        }
        break;
    }
    case MO_GRAPH_NOMMER: {
        auto* e = static_cast<mo_gs_ext*>(param);
        /* Names stand apart from the values: the reader must go through them. */
        e->nom = 0x4E000000u | uint32_t(e->cle & 0xFFFFFF);
        break;
    }
    case MO_GRAPH_PREFIXE_LIRE: {
        char p[8];
        mo_graph_read(gs, p, 8);
        if (s->refuser_prefixe || std::memcmp(p, "TESTGRPH", 8)) *static_cast<int*>(param) = 0;
        break;
    }
    case MO_GRAPH_RESOUDRE: {
        auto* r = static_cast<mo_gl_ext*>(param);
        ++s->nb_resolutions;
        auto it = s->valeurs.find(r->nom);
        if (it != s->valeurs.end()) {
            r->resultat = it->second;
            r->resolu = 1;
        }
        break;
    }
    case MO_GRAPH_FIN_LOAD:
        for (uint32_t i = 0;; ++i) {
            uint32_t h = mo_gl_i_to_int(gs, i);
            if (!h) break;
            s->charges.push_back(h);
        }
        break;
    default:
        break;
    }
}

struct Tas {
    explicit Tas(uint32_t chunk = 256) : t(mo_tas_creer(ctx(), 64, chunk, 20, 64, 6)) { t->compacter_chaque = 0; }
    ~Tas() { mo_tas_detruire(t); }
    mo_tas* t;
};

uint32_t bloc(mo_tas* t, uint32_t taille, uint8_t graine)
{
    uint32_t h = mo_alloc(t, taille, 0);
    auto* p = static_cast<uint8_t*>(mo_data(t, h));
    for (uint32_t i = 0; i < taille; ++i) p[i] = uint8_t(graine + i);
    return h;
}

void poser(mo_tas* t, uint32_t h, uint32_t offset, uint32_t v)
{
    std::memcpy(static_cast<char*>(mo_data(t, h)) + offset, &v, 4);
}
uint32_t lire(mo_tas* t, uint32_t h, uint32_t offset)
{
    uint32_t v;
    std::memcpy(&v, static_cast<char*>(mo_data(t, h)) + offset, 4);
    return v;
}

void sauver(mo_tas* t, const std::string& f, Scenario& s)
{
    fichier* fic = fic_ouvrir_nom(ctx(), f.c_str(), FIC_CREER);
    try {
        mo_graph_save(t, fic, commande, &s);
    } catch (...) {
        fic_abandonner(ctx(), fic);
        throw;
    }
    fic_fermer(ctx(), fic);
}

/* mo_graph_load_init's answer (the state is then loaded when `charger`). */
bool charger(mo_tas* t, const std::string& f, Scenario& s, bool faire = true)
{
    fichier* fic = fic_ouvrir_nom(ctx(), f.c_str(), FIC_LIRE);
    bool ok = false;
    try {
        mo_gs* gs = mo_graph_load_init(t, fic, commande, &s);
        ok = gs != nullptr;
        if (gs && faire) mo_graph_load(gs);
        else if (gs) mo_graph_abandonner(gs);
    } catch (...) {
        fic_fermer(ctx(), fic);
        throw;
    }
    fic_fermer(ctx(), fic);
    return ok;
}

uint32_t nb_vivants(mo_tas* t)
{
    uint32_t n = 0;
    mo_enum e;
    mo_enum_debut(&e, t);
    while (mo_enum_suivant(&e)) ++n;
    return n;
}

/* Blocks whose places meet the 256-byte segments in each way: 100 then 156
** fill the first segment exactly; 200 does not fit after 60 and starts the
** next one behind filler; 600 spans segments; 0 takes no room.  A user word
** names a handler table outside; references go forwards, backwards, to
** itself, to the same target from several fields, and outside. */
struct Graphe {
    explicit Graphe(mo_tas* t)
    {
        /* The file lays blocks out in handle order: the roles follow it. */
        uint32_t h[6];
        for (uint32_t& x : h) x = mo_alloc(t, 4, 0);
        std::sort(h, h + 6);
        const uint32_t tailles[6] = {100, 156, 60, 200, 600, 0};
        for (int i = 0; i < 6; ++i) {
            mo_realloc(t, h[i], tailles[i], 0);
            auto* p = static_cast<uint8_t*>(mo_data(t, h[i]));
            for (uint32_t k = 0; k < tailles[i]; ++k) p[k] = uint8_t(i + 1 + k);
        }
        a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], z = h[5];
        s.blocs = {a, b, c, d, e, z};
        mo_entree(t, c)->user = 77;
        s.users[77] = 1;
        auto ref = [&](uint32_t src, uint32_t off, bool interne, uint32_t v) {
            poser(t, src, off, v);
            s.refs.push_back({src, off, interne, v});
        };
        ref(a, 0, true, e);
        ref(a, 96, true, a);
        ref(b, 8, true, e);
        ref(e, 596, true, e);
        ref(e, 300, true, z);
        ref(d, 4, true, b);
        ref(d, 196, false, 0xABCDEF);
        ref(c, 12, false, 0xABCDEF);
        ref(e, 0, false, 0x123456);
    }
    uint32_t a, b, c, d, e, z;
    Scenario s;
};

TEST(MoGraph, SavedBlocksLoadBackWithTheirReferencesUnderNewHandles)
{
    Dossier dos;
    std::string f = dos.fichier("g.bin");
    Tas source;
    Graphe g(source.t);
    /* A block that is not saved keeps its marks out of the file. */
    uint32_t reste = bloc(source.t, 16, 9);
    sauver(source.t, f, g.s);
    for (uint32_t h : g.s.blocs) EXPECT_EQ(mo_entree(source.t, h)->taille & 0xFF, MO_ALLOUE) << h;
    EXPECT_EQ(mo_entree(source.t, reste)->taille & 0xFF, MO_ALLOUE);

    Tas cible;
    bloc(cible.t, 24, 0);   /* the loaded blocks take other handles than the saved ones */
    Scenario l;
    l.valeurs = {{0x4E000000u | 0xABCDEF, 0xABCDEF}, {0x4E000000u | 0x123456, 0x123456}, {0x4E000000u | 77, 99}};
    ASSERT_TRUE(charger(cible.t, f, l));
    ASSERT_EQ(l.charges.size(), g.s.blocs.size());
    EXPECT_EQ(l.nb_resolutions, 3u);
    std::map<uint32_t, uint32_t> copie;
    for (size_t i = 0; i < g.s.ordre.size(); ++i) copie[g.s.ordre[i]] = l.charges[i];
    for (uint32_t h : g.s.blocs) {
        uint32_t k = copie[h];
        ASSERT_TRUE(mo_est_vivant(cible.t, k));
        EXPECT_EQ(mo_entree(cible.t, k)->taille & 0xFF, MO_ALLOUE);
        ASSERT_EQ(mo_taille(cible.t, k), mo_taille(source.t, h));
        /* Every byte but the references is the source's. */
        std::vector<uint8_t> attendu(static_cast<uint8_t*>(mo_data(source.t, h)),
                                     static_cast<uint8_t*>(mo_data(source.t, h)) + mo_taille(source.t, h));
        for (const Ref& r : g.s.refs) {
            if (r.source != h) continue;
            uint32_t v = r.interne ? copie[r.valeur] : r.valeur;
            std::memcpy(&attendu[r.offset], &v, 4);
        }
        EXPECT_TRUE(std::equal(attendu.begin(), attendu.end(), static_cast<uint8_t*>(mo_data(cible.t, k)))) << h;
    }
    EXPECT_EQ(mo_entree(cible.t, copie[g.c])->user, 99u) << "the handler table is named, not copied";
    EXPECT_EQ(mo_entree(cible.t, copie[g.a])->user, 0u);
    EXPECT_NE(copie[g.a], g.a);
}

TEST(MoGraph, SegmentsAreFilledOnlyWhereABlockDoesNotFit)
{
    Dossier dos;
    std::string f = dos.fichier("g.bin");
    Tas t;
    Graphe g(t.t);
    sauver(t.t, f, g.s);
    std::vector<uint8_t> o = octets(f);
    /* Prefix, environment line, header: the header follows the first line feed. */
    size_t entete = size_t(std::find(o.begin() + 8, o.end(), '\n') - o.begin()) + 1;
    ASSERT_EQ(lire_le32(&o[entete]), MO_GRAPH_MAGIC);
    EXPECT_EQ(lire_le32(&o[entete + 4]), MO_GRAPH_VERSION);
    EXPECT_EQ(lire_le32(&o[entete + 8]), 256u);
    EXPECT_EQ(lire_le32(&o[entete + 12]), 6u);
    /* a 100 + b 156 = one segment; c 60 and d 200 do not share one: d at 512;
    ** e 600 starts at 768 and owns the segments up to 1536; z is empty there. */
    EXPECT_EQ(lire_le32(&o[entete + 16]), 1536u);
    EXPECT_EQ(lire_le32(&o[entete + 20]), 3u) << "two outside values and the handler table";
    EXPECT_EQ(lire_le32(&o[entete + 24]), 24u);
    EXPECT_EQ(o.size(), entete + 28 + 1536 + 12 * 6 + 8 * 3);
}

TEST(MoGraph, NoOutsideReferenceMeansNoResolution)
{
    Dossier dos;
    std::string f = dos.fichier("g.bin");
    Tas t;
    uint32_t a = bloc(t.t, 8, 1), b = bloc(t.t, 8, 2);
    Scenario s;
    s.blocs = {a, b};
    poser(t.t, a, 4, b);
    s.refs.push_back({a, 4, true, b});
    sauver(t.t, f, s);
    Tas u;
    Scenario l;
    ASSERT_TRUE(charger(u.t, f, l));
    EXPECT_EQ(l.nb_resolutions, 0u);
    ASSERT_EQ(l.charges.size(), 2u);
    size_t ia = s.ordre[0] == a ? 0 : 1;
    EXPECT_EQ(lire(u.t, l.charges[ia], 4), l.charges[1 - ia]);
}

TEST(MoGraph, TruncationAtEveryByteIsRefusedAndLeavesTheHeapAlone)
{
    Dossier dos;
    std::string f = dos.fichier("g.bin"), g2 = dos.fichier("t.bin");
    Tas t;
    Graphe g(t.t);
    sauver(t.t, f, g.s);
    std::vector<uint8_t> o = octets(f);
    Tas u;
    size_t avant = mm_nb_blocs();
    for (size_t n = 0; n < o.size(); ++n) {
        ecrire(g2, o, n);
        Scenario l;
        EXPECT_FALSE(charger(u.t, g2, l)) << n;
    }
    EXPECT_EQ(nb_vivants(u.t), 0u);
    EXPECT_EQ(mm_nb_blocs(), avant);
}

TEST(MoGraph, DamagedOrForeignFilesAreRefused)
{
    Dossier dos;
    std::string f = dos.fichier("g.bin"), g2 = dos.fichier("d.bin");
    Tas t;
    Graphe g(t.t);
    sauver(t.t, f, g.s);
    const std::vector<uint8_t> o = octets(f);
    const size_t entete = size_t(std::find(o.begin() + 8, o.end(), '\n') - o.begin()) + 1;
    const size_t donnees = entete + 28, table = donnees + 1536, ext = table + 12 * 6;
    auto mot = [&](std::vector<uint8_t>& x, size_t at, uint32_t v) { ecrire_le32(&x[at], v); };
    struct Cas {
        const char* nom;
        std::function<void(std::vector<uint8_t>&)> abimer;
    };
    const Cas cas[] = {
        {"another prefix", [&](auto& x) { x[0] = 'X'; }},
        {"another environment", [&](auto& x) { x[9] ^= 0x20; }},
        {"magic", [&](auto& x) { mot(x, entete, 0x87654321); }},
        {"version", [&](auto& x) { mot(x, entete + 4, 0x00020002); }},
        {"chunk size", [&](auto& x) { mot(x, entete + 8, 512); }},
        {"more blocks than the file holds", [&](auto& x) { mot(x, entete + 12, 0x10000000); }},
        {"data size off its blocks", [&](auto& x) { mot(x, entete + 16, 1532); }},
        {"outside table size", [&](auto& x) { mot(x, entete + 24, 16); }},
        {"size word with other flags", [&](auto& x) { mot(x, table + 4, (100u << 8) | 3); }},
        {"block past the section", [&](auto& x) { mot(x, table + 12 * 5 + 4, 5000u << 8); }},
        {"chain head past the file", [&](auto& x) { mot(x, table, 0x7FFFFFF0); }},
        {"chain head off a word", [&](auto& x) { mot(x, table, 2); }},
        {"chain into filler", [&](auto& x) { mot(x, table, 400); }},
        {"chain loops on itself", [&](auto& x) {
             /* a's field at 96 points at a itself: make its link point back to it */
             mot(x, donnees + 96, 96);
         }},
        {"two chains share a field", [&](auto& x) { mot(x, ext, lire_le32(&x[table])); }},
        {"handler word no chain reaches", [&](auto& x) { mot(x, table + 12 * 0 + 8, 4); }},
    };
    Tas u;
    for (const Cas& c : cas) {
        std::vector<uint8_t> x = o;
        c.abimer(x);
        ecrire(g2, x, x.size());
        Scenario l;
        l.valeurs = {{0x4E000000u | 0xABCDEF, 1}, {0x4E000000u | 0x123456, 2}, {0x4E000000u | 77, 3}};
        EXPECT_FALSE(charger(u.t, g2, l)) << c.nom;
    }
    EXPECT_EQ(nb_vivants(u.t), 0u);
    /* The untouched file loads: the cases above damaged only what they name. */
    Scenario l;
    l.valeurs = {{0x4E000000u | 0xABCDEF, 1}, {0x4E000000u | 0x123456, 2}, {0x4E000000u | 77, 3}};
    EXPECT_TRUE(charger(u.t, f, l));
}

TEST(MoGraph, AnOutsideNameNobodyResolvesFailsTheLoadAndFreesItsBlocks)
{
    Dossier dos;
    std::string f = dos.fichier("g.bin");
    Tas t;
    Graphe g(t.t);
    sauver(t.t, f, g.s);
    Tas u;
    Scenario l;
    l.valeurs = {{0x4E000000u | 0xABCDEF, 1}};
    int code = 0;
    try {
        erreur_cadre cadre(ctx());
        charger(u.t, f, l);
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    EXPECT_EQ(code, ERR_FICHIER_LIRE);
    EXPECT_EQ(nb_vivants(u.t), 0u);
}

TEST(MoGraph, ASaveTheFormatCannotHoldRaisesAndLeavesNoMark)
{
    Dossier dos;
    Tas t;
    uint32_t a = bloc(t.t, 8, 1), b = bloc(t.t, 8, 2);
    Scenario s;
    s.blocs = {a, b};
    s.refs.push_back({a, 2, true, b});   /* a field off a word boundary */
    int code = 0;
    try {
        erreur_cadre cadre(ctx());
        sauver(t.t, dos.fichier("g.bin"), s);
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    EXPECT_EQ(code, ERR_PRECONDITION);
    EXPECT_EQ(mo_entree(t.t, a)->taille & 0xFF, MO_ALLOUE);
    EXPECT_EQ(mo_entree(t.t, b)->taille & 0xFF, MO_ALLOUE);
}

TEST(MoGraph, WriterHelpers)
{
    Tas t;
    uint32_t a = bloc(t.t, 8, 1), b = bloc(t.t, 8, 2), c = bloc(t.t, 8, 3);
    mo_gs gs{};
    gs.ctx = ctx();
    gs.tas = t.t;
    gs.internes_tries = true;
    uint32_t i = 5;
    EXPECT_EQ(mo_gs_find_int(&gs, 0, &i), 0);
    EXPECT_EQ(i, DB_FIN);
    mo_gs_add_int(&gs, c);
    mo_gs_add_int(&gs, a);
    mo_gs_add_int(&gs, a);
    EXPECT_EQ(gs.internes.size(), 2u) << "an entry already in the table is not added again";
    EXPECT_EQ(mo_gs_find_int(&gs, a, nullptr), 1);
    EXPECT_EQ(mo_gs_find_int(&gs, b, nullptr), 0);
    EXPECT_EQ(mo_gs_find_int(&gs, b, &i), 0);
    EXPECT_EQ(i, 1u) << "the insertion point between a and c";
    EXPECT_EQ(mo_gs_find_int(&gs, c, &i), 1);
    EXPECT_EQ(mo_gs_i_to_int(&gs, i), c);
    mo_gs_add_ext(&gs, 7, 1, 2);
    mo_gs_add_ext(&gs, 7, 3, 4);
    EXPECT_EQ(gs.externes.size(), 1u);
    EXPECT_EQ(gs.externes.at(7).nom, 1u);
    EXPECT_EQ(mo_gs_find_ext(&gs, 7), 1);
    EXPECT_EQ(mo_gs_find_ext(&gs, 8), 0);
    /* Fields are chained one after the other: each holds the one before. */
    gs.tampon.assign(8, 0);
    gs.position = 40;
    mo_gs_chain_int(&gs, a, 0);
    mo_gs_chain_int(&gs, a, 4);
    EXPECT_EQ(lire_le32(&gs.tampon[0]), MO_GRAPH_FIN_CHAINE);
    EXPECT_EQ(lire_le32(&gs.tampon[4]), 40u);
    uint32_t ia;
    ASSERT_EQ(mo_gs_find_int(&gs, a, &ia), 1);
    EXPECT_EQ(gs.internes[ia].tete, 44u);
    mo_gs_chain_int(&gs, b, 0);   /* not saved: nothing */
    EXPECT_EQ(lire_le32(&gs.tampon[0]), MO_GRAPH_FIN_CHAINE);
    int code = 0;
    try {
        erreur_cadre cadre(ctx());
        mo_gs_chain_ext(&gs, 7, 6);
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    EXPECT_EQ(code, ERR_PRECONDITION) << "a field off a word boundary";
    mo_marques_effacer(t.t);
}

/* ---- the engine's default walk over a whole database ---- */

struct Noms {
    db_contexte* bd;
    std::map<uint32_t, uint64_t> par_nom;
    uint32_t suivant = 1;
    std::vector<uint32_t> ordre, charges;
};

void cmd_engine(mo_gs* gs, uint32_t c, void* arg, void* param)
{
    auto* n = static_cast<Noms*>(arg);
    db_contexte* bd = n->bd;
    switch (c) {
    case MO_GRAPH_NOMMER: {
        auto* e = static_cast<mo_gs_ext*>(param);
        e->nom = n->suivant++;
        n->par_nom[e->nom] = e->cle;
        break;
    }
    case MO_GRAPH_CHAINER:
        n->ordre.push_back(*static_cast<uint32_t*>(param));
        db_graph_cmd(gs, c, bd, param, db_graph_scan);
        break;
    case MO_GRAPH_RESOUDRE: {
        auto* r = static_cast<mo_gl_ext*>(param);
        auto it = n->par_nom.find(r->nom);
        if (it != n->par_nom.end()) {
            r->resultat = uint32_t(it->second);
            r->resolu = 1;
        }
        break;
    }
    case MO_GRAPH_FIN_LOAD:
        for (uint32_t i = 0; uint32_t h = mo_gl_i_to_int(gs, i); ++i) n->charges.push_back(h);
        break;
    default:
        db_graph_cmd(gs, c, bd, param, db_graph_scan);
        break;
    }
}

struct GrapheMoteur : ModeleTest {};

TEST_F(GrapheMoteur, ADatabaseSavedAndLoadedBesideItselfIsEqualObjectForObject)
{
    Dossier dos;
    std::string f = dos.fichier("db.bin");
    db_objet c = db_class_creer(bd, 0, tag4("NOEU"), "noeud", classe(DBC_OB), 0, 0, 0);
    db_objet s_suivant = slot(c, "suivant", DBC_HOB);
    db_objet s_nombre = slot(c, "nombre", DBC_UDINT);
    db_objet s_texte = slot(c, "texte", DBC_HSTRING);
    db_objet s_vec = slot(c, "voisins", DBC_HOB);
    std::vector<db_objet> noeuds;
    for (int i = 0; i < 40; ++i) {
        db_objet o = db_new(bd, c);
        put32(s_nombre, o, 1000 + i);
        put_chaine(s_texte, o, ("noeud " + std::to_string(i)).c_str());
        if (!noeuds.empty()) put_ref(s_suivant, o, noeuds.back());
        noeuds.push_back(o);
    }
    /* A vector of handles, reached from the first node. */
    db_objet v = pvec();
    for (db_objet o : noeuds) db_vec_splice(bd, v, DB_FIN, 0, &o, 1);
    put_ref(s_vec, noeuds[0], v);

    Noms n;
    n.bd = bd;
    fichier* fic = fic_ouvrir_nom(ctx(), f.c_str(), FIC_CREER);
    mo_graph_save(bd->tas, fic, cmd_engine, &n);
    fic_fermer(ctx(), fic);
    ASSERT_GT(n.ordre.size(), 500u) << "the whole database: classes, slots, the objects";

    fic = fic_ouvrir_nom(ctx(), f.c_str(), FIC_LIRE);
    mo_gs* gs = mo_graph_load_init(bd->tas, fic, cmd_engine, &n);
    ASSERT_NE(gs, nullptr);
    mo_graph_load(gs);
    fic_fermer(ctx(), fic);
    ASSERT_EQ(n.charges.size(), n.ordre.size());
    std::map<db_objet, db_objet> copie;
    for (size_t i = 0; i < n.ordre.size(); ++i) copie[n.ordre[i]] = n.charges[i];

    for (size_t i = 0; i < noeuds.size(); ++i) {
        db_objet o = noeuds[i], k = copie.at(o);
        ASSERT_TRUE(db_est_objet(bd, k));
        EXPECT_EQ(db_obj_pfns(bd, k), db_obj_pfns(bd, o)) << "same handler table";
        EXPECT_EQ(u32(s_nombre, k), 1000 + i);
        EXPECT_EQ(chaine(s_texte, k), "noeud " + std::to_string(i));
        EXPECT_NE(ref(s_texte, k), ref(s_texte, o)) << "the string is a copy of its own";
        EXPECT_EQ(ref(s_suivant, k), i ? copie.at(noeuds[i - 1]) : 0u);
    }
    db_objet vk = ref(s_vec, copie.at(noeuds[0]));
    ASSERT_EQ(vk, copie.at(v));
    ASSERT_EQ(db_vec_get_nb(bd, vk), noeuds.size());
    std::vector<db_objet> el(noeuds.size());
    db_vec_lire(bd, vk, 0, uint32_t(el.size()), el.data());
    for (size_t i = 0; i < noeuds.size(); ++i) EXPECT_EQ(el[i], copie.at(noeuds[i])) << i;
    /* The copy of a class names the copies of its record and slots.  (Its
    ** versions hang on the copy of the root transaction, which this context
    ** does not run in: the copy is read raw.) */
    auto record = [&](db_objet o) { return db_pf_delta(db_obj_pfns(bd, o)) ? db_brut<db_corps_dob>(bd, o)->hlob : o; };
    db_objet rc = record(c), rk = record(copie.at(c));
    ASSERT_EQ(rk, copie.at(rc));
    EXPECT_EQ(db_brut<db_corps_classe>(bd, rk)->hvec_slot_base, copie.at(db_brut<db_corps_classe>(bd, rc)->hvec_slot_base));
    /* The copies are ordinary objects: they can be freed. */
    for (db_objet o : noeuds) db_obj_free(bd, copie.at(o), 0);
}

/* A caller's scan that keeps the nodes alone: what they refer to stays
** outside, named, and the loaded copies refer to the originals. */
std::set<db_objet>* gardes = nullptr;

void scan_noeuds(db_contexte* bd, mo_gs* gs, uint32_t mode, db_objet o, db_objet referent, db_objet slot, void* scan)
{
    if (mode == DB_GRAPH_VISITER) {
        if (!db_est_objet(bd, o) || (mo_entree(bd->tas, o)->taille & MO_VISITE)) return;
        mo_entree(bd->tas, o)->taille |= MO_VISITE;
        if (!gardes->count(o)) return;
        mo_entree(bd->tas, o)->taille |= MO_A_SAUVER;
    } else if (mode == DB_GRAPH_COLLECTER && (referent || slot)) {
        uint32_t genre = slot == DB_GRAPH_SLOT_PFNS ? MO_GS_CLE_USER : MO_GS_CLE_HANDLE;
        mo_gs_add_ext(gs, mo_gs_cle(genre, o), 0, 0);
        return;
    }
    db_graph_scan(bd, gs, mode, o, referent, slot, scan);
}

/* The graph commands of a save or load whose collect and chaining go through `scan`. */
template <db_graph_scan_fn scan>
void cmd_par(mo_gs* gs, uint32_t c, void* arg, void* param)
{
    auto* n = static_cast<Noms*>(arg);
    if (c == MO_GRAPH_COLLECTER || c == MO_GRAPH_CHAINER) {
        if (c == MO_GRAPH_CHAINER) n->ordre.push_back(*static_cast<uint32_t*>(param));
        db_graph_cmd(gs, c, n->bd, param, scan);
    } else {
        cmd_engine(gs, c, arg, param);
    }
}

TEST_F(GrapheMoteur, WhatTheCallersScanLeavesOutIsNamedAndResolvedToTheOriginals)
{
    Dossier dos;
    std::string f = dos.fichier("db.bin");
    db_objet c = db_class_creer(bd, 0, tag4("NOEU"), "noeud", classe(DBC_OB), 0, 0, 0);
    db_objet s_suivant = slot(c, "suivant", DBC_HOB);
    db_objet s_texte = slot(c, "texte", DBC_HSTRING);
    db_objet a = db_new(bd, c), b = db_new(bd, c);
    put_ref(s_suivant, a, b);
    put_ref(s_suivant, b, b);
    put_chaine(s_texte, a, "a");
    std::set<db_objet> g{a, b};
    gardes = &g;
    Noms n;
    n.bd = bd;
    fichier* fic = fic_ouvrir_nom(ctx(), f.c_str(), FIC_CREER);
    mo_graph_save(bd->tas, fic, cmd_par<scan_noeuds>, &n);
    fic_fermer(ctx(), fic);
    gardes = nullptr;
    ASSERT_EQ(n.ordre.size(), 2u);
    /* The handler table of the class and the string: two names. */
    EXPECT_EQ(n.par_nom.size(), 2u);
    fic = fic_ouvrir_nom(ctx(), f.c_str(), FIC_LIRE);
    mo_gs* gs = mo_graph_load_init(bd->tas, fic, cmd_par<scan_noeuds>, &n);
    ASSERT_NE(gs, nullptr);
    mo_graph_load(gs);
    fic_fermer(ctx(), fic);
    std::map<db_objet, db_objet> copie{{n.ordre[0], n.charges[0]}, {n.ordre[1], n.charges[1]}};
    db_objet ka = copie.at(a), kb = copie.at(b);
    EXPECT_EQ(ref(s_suivant, ka), kb);
    EXPECT_EQ(ref(s_suivant, kb), kb);
    EXPECT_EQ(ref(s_texte, ka), ref(s_texte, a)) << "the string was not kept: the copy shares it";
    EXPECT_EQ(ref(s_texte, kb), 0u);
    EXPECT_EQ(db_obj_pfns(bd, ka), db_obj_pfns(bd, a));
    /* The copy of `a` shares its string: clear it there before the close frees values. */
    db_objet rien = 0;
    std::memcpy(static_cast<char*>(db_corps(bd, ka)) + db_rec<db_corps_slot_base>(bd, s_texte)->offset, &rien, 4);
}

/* A caller's scan that keeps every object it visits, names what it does
** not keep when its field is chained, hands a kept object met in a field on
** to the engine (as the repository's scan does), and counts what the
** collect asks: at most once per object and once per word of the heap, or
** the walk goes round. */
uint64_t demandes = 0, demandes_max = 0;

void scan_compte(db_contexte* bd, mo_gs* gs, uint32_t mode, db_objet o, db_objet referent, db_objet slot, void* scan)
{
    mo_bloc* e = db_est_objet(bd, o) ? mo_entree(bd->tas, o) : nullptr;
    if (mode == DB_GRAPH_VISITER) {
        if (!e || (e->taille & MO_VISITE)) return;
        e->taille |= MO_VISITE | MO_A_SAUVER;
    } else if (mode == DB_GRAPH_COLLECTER) {
        if (++demandes > demandes_max) raise_erreur_avec_msg(gs->ctx, ERR_PRECONDITION, "the collect asks without end");
        if (slot == DB_GRAPH_SLOT_PFNS || (referent && !(e && (e->taille & MO_A_SAUVER)))) return;
    }
    db_graph_scan(bd, gs, mode, o, referent, slot, scan);
}

/* Pointer ids and handles are both small numbers: a pointer field may hold
** the very number of a kept object, its own included.  It is a pointer,
** named by its key, and the object is walked once. */
TEST_F(GrapheMoteur, APointerEqualToAKeptHandleIsNamedNotWalked)
{
    Dossier dos;
    std::string f = dos.fichier("db.bin");
    db_objet c = db_class_creer(bd, 0, tag4("NOEU"), "noeud", classe(DBC_OB), 0, 0, 0);
    db_objet s_ptr = slot(c, "ptr", DBC_PVOID);
    db_objet s_suivant = slot(c, "suivant", DBC_HOB);
    db_objet a = db_new(bd, c), b = db_new(bd, c);
    put_ref(s_suivant, a, b);
    const uint32_t offset = db_rec<db_corps_slot_base>(bd, s_ptr)->offset;
    auto poser = [&](db_objet o, uint32_t v) { std::memcpy(static_cast<char*>(db_corps(bd, o)) + offset, &v, 4); };
    auto lire = [&](db_objet o) {
        uint32_t v;
        std::memcpy(&v, static_cast<const char*>(db_corps(bd, o)) + offset, 4);
        return v;
    };
    poser(a, a);
    poser(b, a);

    Noms n;
    n.bd = bd;
    demandes = 0;
    demandes_max = bd->tas->nb_bytes_alloc / 4 + 2 * uint64_t(bd->tas->nb_mm_alloc);
    fichier* fic = fic_ouvrir_nom(ctx(), f.c_str(), FIC_CREER);
    int32_t code = 0;
    try {
        erreur_cadre cadre(ctx());
        mo_graph_save(bd->tas, fic, cmd_par<scan_compte>, &n);
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    fic_fermer(ctx(), fic);
    ASSERT_EQ(code, 0) << "asked " << demandes << " times";

    fic = fic_ouvrir_nom(ctx(), f.c_str(), FIC_LIRE);
    mo_gs* gs = mo_graph_load_init(bd->tas, fic, cmd_par<scan_compte>, &n);
    ASSERT_NE(gs, nullptr);
    mo_graph_load(gs);
    fic_fermer(ctx(), fic);
    ASSERT_EQ(n.charges.size(), n.ordre.size());
    std::map<db_objet, db_objet> copie;
    for (size_t i = 0; i < n.ordre.size(); ++i) copie[n.ordre[i]] = n.charges[i];
    db_objet ka = copie.at(a), kb = copie.at(b);
    EXPECT_EQ(lire(ka), a) << "the pointer keeps its value: it is no reference to the copy";
    EXPECT_EQ(lire(kb), a);
    EXPECT_EQ(ref(s_suivant, ka), kb) << "the handle field does refer to the copy";
    for (db_objet o : {a, b, ka, kb}) poser(o, 0);
}

/* ---- the repository's header: a cache belongs to one meta-model ---- */

TEST(GrapheBase, StampsAgreeInTheirUpperFifteenBits)
{
    struct Cas {
        uint32_t cache, magic, courant;
        bool valide;
    };
    const Cas cas[] = {
        {0x12340000, BD_GRAPH_MAGIC, 0x12340000, true},
        {0x12340000, BD_GRAPH_MAGIC, 0x1235FFFF, true},    /* bits 0 to 16 differ */
        {0x12340000, BD_GRAPH_MAGIC, 0x12360000, false},   /* bit 17 */
        {0x92340000, BD_GRAPH_MAGIC, 0x12340000, false},   /* bit 31 */
        {0x12340000, 0x970708, 0x12340000, false},
        {0, 0, 0, false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(bd_db_graph_entete_valide(c.cache, c.magic, c.courant), c.valide) << std::hex << c.cache << " " << c.courant;
}

TEST_F(GrapheMoteur, ACacheOfAnotherMetaModelIsRefused)
{
    Dossier dos;
    std::string f = dos.fichier("cache.bin");
    meta_modele mm{};
    mm.stamp = 0x4A3C0001;
    bd_base base{};
    base.meta = &mm;
    void* avant = bd->proprietaire;
    bd->proprietaire = &base;
    struct Remettre {
        db_contexte* bd;
        void* p;
        ~Remettre() { bd->proprietaire = p; }
    } remettre{bd, avant};
    /* The whole database under the engine's default walk; whether a cache
    ** is taken is decided by its header before anything else is read. */
    bd_graph g;
    g.bd = bd;
    fichier* fic = fic_ouvrir_nom(ctx(), f.c_str(), FIC_CREER);
    mo_graph_save(bd->tas, fic, bd_db_graph_cmd, &g);
    fic_fermer(ctx(), fic);
    std::vector<uint8_t> o = octets(f);
    ASSERT_GE(o.size(), 8u);
    EXPECT_EQ(lire_le32(&o[0]), 0x4A3C0001u);
    EXPECT_EQ(lire_le32(&o[4]), BD_GRAPH_MAGIC);
    auto accepte = [&](uint32_t stamp) {
        mm.stamp = stamp;
        fichier* l = fic_ouvrir_nom(ctx(), f.c_str(), FIC_LIRE);
        bd_graph lu;
        lu.bd = bd;
        mo_gs* gs = mo_graph_load_init(bd->tas, l, bd_db_graph_cmd, &lu);
        if (gs) mo_graph_abandonner(gs);
        fic_fermer(ctx(), l);
        return gs != nullptr;
    };
    EXPECT_TRUE(accepte(0x4A3C0001));
    EXPECT_TRUE(accepte(0x4A3DFFFF)) << "a rebuild of the same records";
    EXPECT_FALSE(accepte(0x4A3E0001)) << "another meta-model";
}

} // namespace

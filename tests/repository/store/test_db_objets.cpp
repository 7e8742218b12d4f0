/*
 * Checks the engine's generic object operations: printing, related objects, duplication, class
 * tests and walks, dropping owned memory, marking, and handles found by fid. The cases make
 * objects or take built-in classes, reach into their bodies through db_brut or db_classe_corps,
 * and compare what the engine then reports. Walks deliver their results through a cell that is
 * rewritten at each step. In the fid cases the class must be given its hc_vob before a handle can
 * be made.
 */
#include "base_test.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

using Objets = BaseTest;

// Reads an enumeration to its end and closes it, so callers must not use e afterwards. The cell is
// overwritten by each step, hence the text is taken before the next one.
std::vector<std::string> noms(BaseTest& t, db_objet e, db_objet* cellule)
{
    std::vector<std::string> r;
    while (db_enum_suivant(t.bd, e)) r.push_back(t.texte(*cellule));
    db_enum_fin(t.bd, e);
    return r;
}

TEST_F(Objets, ObjectsPrintAsTheirClass)
{
    db_objet m = db_new(bd, classe(DBC_MAP_SLOT));
    db_objet lob = classe(DBC_LOB);
    db_objet slot_hc_xxx = db_classe_pfns(bd, lob)->cellules[1];
    db_objet desc = db_classe_corps(bd, classe(DBC_DOB))->hvec_descendent;
    struct { db_objet o; const char* attendu; } cas[] = {
        {bd->racine, "<DATABASE>"},
        {m, "<MAP_SLOT>"},
        {bd->trans_racine, "<TRANS>"},
        {classe(DBC_SLOT), "SLOT"},
        {slot_hc_xxx, "LOB.hc_xxx"},
        {desc, "<LSVEC>(N=2 W=4 P=3) (2) : CLASS.hvec_descendent of DOB"},
    };
    for (auto& c : cas) EXPECT_EQ(texte(c.o), c.attendu);

    std::string t = trace([&] {
        db_trace_obj(bd, bd->racine, "%s\n");
        db_trace_obj(bd, classe(DBC_SLOT), "%s\n");
    });
    EXPECT_EQ(t, "[DATABASE] <DATABASE>\nSLOT\n") << "a light record is traced without its class";
    db_obj_free(bd, m, 0);
}

TEST_F(Objets, RelatedObjectsOfPlainAndVersionedObjects)
{
    db_objet r = bd->racine;
    // An unversioned object stands for its own value, so codes 3 to 5 give the object itself; the
    // class LINK below is versioned and gives its separate value for 3 and 5.
    for (uint32_t code : {3u, 4u, 5u}) EXPECT_EQ(db_obj_get_rel(bd, r, code), r) << code;
    EXPECT_EQ(db_obj_get_rel(bd, r, 6), classe(DBC_DATABASE));
    EXPECT_EQ(db_obj_get_rel(bd, r, 7), db_arg(db_classe_pfns(bd, classe(DBC_DATABASE))));

    db_objet c = classe(DBC_LINK);
    db_objet valeur = db_brut<db_corps_dob>(bd, c)->hlob;
    struct { uint32_t code; db_arg attendu; } cas[] = {
        {0, c}, {1, c}, {2, c}, {3, valeur}, {4, c}, {5, valeur},
        {6, classe(DBC_CLASS)},   /* the class of the value, not VOB */
        {7, db_arg(db_classe_pfns(bd, classe(DBC_CLASS)))},
    };
    for (auto& x : cas) EXPECT_EQ(db_obj_get_rel(bd, c, x.code), x.attendu) << x.code;
}

TEST_F(Objets, DuplicateCopiesTheDataAndSharesTheTable)
{
    db_objet m = db_new(bd, classe(DBC_MAP_SLOT));
    db_brut<db_corps_map_slot>(bd, m)->hslot = 77;
    db_objet copie = db_obj_dupliquer(bd, m);
    EXPECT_NE(copie, m);
    EXPECT_EQ(db_obj_pfns(bd, copie), db_obj_pfns(bd, m));
    // Changing the copy to 5 while the original keeps 77 shows that the bodies are separate,
    // though the handler table is the same one.
    db_brut<db_corps_map_slot>(bd, copie)->hslot = 5;
    EXPECT_EQ(db_brut<db_corps_map_slot>(bd, m)->hslot, 77u);
    for (db_objet o : {m, copie}) db_obj_free(bd, o, 0);
}

TEST_F(Objets, ClassTestsAndHierarchyWalks)
{
    struct { uint16_t c, a; uint16_t attendu; } cas[] = {
        {DBC_CLASS, DBC_META, 1}, {DBC_CLASS, DBC_CLASS, 1}, {DBC_DATABASE, DBC_LOB, 0},
        {DBC_FVSVEC, DBC_VOB, 1}, {DBC_HSTRING, DBC_PVOID, 1}, {DBC_OB, DBC_LOB, 0},
    };
    for (auto& x : cas) EXPECT_EQ(db_class_is_a(bd, classe(x.c), classe(x.a)), x.attendu) << x.c << " " << x.a;

    db_objet cellule = 0;
    // The walk starts with the class itself and climbs to OB, nearest ancestor first. The downward
    // walk below also starts with its class, and gives SLOT_VEC before SLOT_LINK_N, which derives
    // from it.
    auto anc = noms(*this, db_calc_all_anc(bd, 0, classe(DBC_SLOT_LINK_N), &cellule), &cellule);
    EXPECT_EQ(anc, (std::vector<std::string>{"SLOT_LINK_N", "SLOT_VEC", "SLOT_BASE", "SLOT", "META", "LOB", "OB"}));
    auto desc = noms(*this, db_calc_all_desc(bd, 0, classe(DBC_SLOT_BASE), &cellule), &cellule);
    EXPECT_EQ(desc, (std::vector<std::string>{"SLOT_BASE", "SLOT_LINK", "SLOT_LINK_1", "SLOT_VEC", "SLOT_LINK_N",
                                             "SLOT_SVEC"}));
    auto slots = noms(*this, db_calc_all_slot(bd, 0, classe(DBC_LOB), &cellule), &cellule);
    EXPECT_EQ(slots, (std::vector<std::string>{"LOB.hc_xxx", "LOB.hdob", "OB._class"}));

    /* A class with no extent: its instances are found by scanning the heap. */
    db_objet m1 = db_new(bd, classe(DBC_MAP_SLOT)), m2 = db_new(bd, classe(DBC_MAP_SLOT));
    std::vector<db_objet> vus;
    db_objet e = db_calc_instance(bd, 0, classe(DBC_MAP_SLOT), &cellule);
    while (db_enum_suivant(bd, e)) vus.push_back(cellule);
    db_enum_fin(bd, e);
    std::sort(vus.begin(), vus.end());
    EXPECT_EQ(vus, (std::vector<db_objet>{std::min(m1, m2), std::max(m1, m2)}));
    for (db_objet o : {m1, m2}) db_obj_free(bd, o, 0);

    /* And one with an extent lists them: every relation. */
    e = db_calc_all_instance(bd, 0, classe(DBC_REL), &cellule);
    size_t n = 0;
    while (db_enum_suivant(bd, e)) ++n;
    db_enum_fin(bd, e);
    EXPECT_EQ(n, 18u);
}

// Filter for db_obj_liberer_memoire, where returning 0 spares the value: here, the handle stored
// at arg. The value comes as an untyped pointer, hence the copy of its 4 bytes.
int garder_si(db_contexte*, db_objet, void* valeur, void* arg)
{
    db_objet v;
    std::memcpy(&v, valeur, 4);
    return v != *static_cast<db_objet*>(arg);
}

TEST_F(Objets, MemoryOwnedBySlotsIsDroppedThroughTheFilter)
{
    db_objet log = db_new(bd, classe(DBC_TRANS_LOG));
    db_objet nom = db_hstring_creer(bd, "annuler");
    db_brut<db_corps_trans_log>(bd, log)->hname = nom;
    db_obj_liberer_memoire(bd, log, garder_si, &nom);
    EXPECT_TRUE(mo_est_vivant(bd->tas, nom)) << "the filter kept it";
    db_obj_liberer_memoire(bd, log, nullptr, nullptr);
    EXPECT_FALSE(mo_est_vivant(bd->tas, nom));
    // The slot is cleared along with the value, so the free that follows meets no dead handle in
    // it.
    EXPECT_EQ(db_brut<db_corps_trans_log>(bd, log)->hname, 0u);
    db_obj_free(bd, log, 0);
}

TEST_F(Objets, MarkingFollowsLongChainsOnItsOwnStack)
{
    /* 5,000 objects each holding the next in a handle slot. */
    std::vector<db_objet> chaine(5000);
    for (auto& o : chaine) o = db_new(bd, classe(DBC_MAP_SLOT));
    for (size_t i = 0; i + 1 < chaine.size(); ++i) db_brut<db_corps_map_slot>(bd, chaine[i])->hslot = chaine[i + 1];
    db_brut<db_corps_map_slot>(bd, chaine.back())->hslot = 0x7FFFFFF0;   /* not a handle: not followed */
    // Old marks are cleared first, so the count below comes from this walk alone. The last
    // argument of db_marquer sets marks with 1 and takes them off with 0; the mark is a bit within
    // the entry's taille.
    mo_marques_effacer(bd->tas);
    db_marquer(bd, chaine[0], 1);
    size_t marques = 0;
    for (db_objet o : chaine) marques += (db_entree(bd, o)->taille & MO_MARQUE) != 0;
    EXPECT_EQ(marques, chaine.size());
    db_marquer(bd, chaine[0], 0);
    marques = 0;
    for (db_objet o : chaine) marques += (db_entree(bd, o)->taille & MO_MARQUE) != 0;
    EXPECT_EQ(marques, 0u);
    for (db_objet o : chaine) db_obj_free(bd, o, 0);
}

using Etrangers = BaseTest;

TEST_F(Etrangers, OneHandlePerFidInUnsignedOrder)
{
    db_objet m = classe(DBC_MAP_SLOT);
    EXPECT_EQ(code_leve([&] { db_fid_trouver_ou_creer(bd, m, 1, nullptr); }), 32768 + DB_ERR_CLASSE)
        << "a class without versioned counterpart";
    db_classe_corps(bd, m)->hc_vob = classe(DBC_FVOB);

    std::map<uint32_t, db_objet> handles;
    // The fids arrive unsorted, and 0x80000000 would come first if compared as signed; the table
    // must end as 1, 3, 5, 0x80000000.
    for (uint32_t fid : {5u, 0x80000000u, 1u, 3u}) handles[fid] = db_fid_trouver_ou_creer(bd, m, fid, nullptr);
    for (auto [fid, h] : handles) EXPECT_EQ(db_fid_trouver_ou_creer(bd, m, fid, nullptr), h) << fid;

    db_objet table = db_classe_corps(bd, m)->hvec_fid;
    // An element is two words with the fid first, so 4 elements fill 8 words. db_vec_lire counts
    // in elements, hence the halved size, and the loop picks the even words.
    std::vector<uint32_t> lus(2 * db_vec_get_nb(bd, table));
    db_vec_lire(bd, table, 0, uint32_t(lus.size() / 2), lus.data());
    std::vector<uint32_t> fids;
    for (size_t i = 0; i < lus.size(); i += 2) fids.push_back(lus[i]);
    EXPECT_EQ(fids, (std::vector<uint32_t>{1, 3, 5, 0x80000000}));

    uint32_t index = 0;
    // Absent 4 and present 5 both give index 2, after 1 and 3, so the returned handle, not the
    // index, tells whether the fid was found.
    EXPECT_EQ(db_fid_trouver(bd, m, 4, &index), 0u);
    EXPECT_EQ(index, 2u) << "where 4 would go";
    EXPECT_EQ(db_fid_trouver(bd, m, 5, &index), handles[5]);
    EXPECT_EQ(index, 2u);

    db_objet h = handles[3];
    EXPECT_TRUE(db_vob_non_charge(bd, h));
    EXPECT_EQ(db_brut<db_corps_fvob>(bd, h)->fid, 3u);
    EXPECT_EQ(texte(h), "FFVOB : MAP_SLOT");
    EXPECT_EQ(db_obj_get_rel(bd, h, 6), m);
    EXPECT_EQ(db_obj_get_rel(bd, h, 1), 0u);
    EXPECT_EQ(db_obj_get_rel(bd, h, 4), h);
    EXPECT_EQ(db_brut<db_corps_dob>(bd, h)->htrans, bd->trans_racine);
    EXPECT_EQ(db_vob_version_ecriture(bd, h), h) << "it belongs to the current transaction";

    /* Unloading one that is not loaded drops its FID entry and its transaction. */
    db_obj_decharger(bd, h, 0);
    EXPECT_EQ(db_fid_trouver(bd, m, 3, nullptr), 0u);
    EXPECT_EQ(db_brut<db_corps_dob>(bd, h)->htrans, 0u);
    // Unloading left the memory itself allocated; it can go now that the fid table no longer leads
    // to it.
    mo_free(bd->tas, h);
}

TEST_F(Etrangers, AttachUnloadAndDropValues)
{
    db_objet m = classe(DBC_MAP_SLOT);
    db_classe_corps(bd, m)->hc_vob = classe(DBC_FVOB);
    db_objet h = db_fid_trouver_ou_creer(bd, m, 42, nullptr);

    db_objet valeur = db_new(bd, m);
    db_objet ancien = 0;
    db_vob_attacher_val(bd, h, valeur, &ancien);
    // An unloaded handle keeps its class where the value would be, so attaching gives back m as
    // the previous one.
    EXPECT_EQ(ancien, m);
    EXPECT_FALSE(db_vob_non_charge(bd, h));
    EXPECT_EQ(db_obj_record(bd, h), valeur);
    EXPECT_EQ(texte(h), "<MAP_SLOT>");

    db_vob_decharger(bd, h);
    EXPECT_TRUE(db_vob_non_charge(bd, h));
    EXPECT_FALSE(mo_est_vivant(bd->tas, valeur)) << "the value is freed";
    EXPECT_TRUE(db_est_objet(bd, h)) << "the handle stays";
    EXPECT_EQ(texte(h), "FFVOB : MAP_SLOT");
    EXPECT_EQ(db_fid_trouver(bd, m, 42, nullptr), h);

    /* Zombies still not loaded at the end are freed with their FID entry. */
    db_objet z = db_fid_trouver_ou_creer(bd, m, 43, nullptr);
    // h was unloaded again above and z never had a value, so both are still not loaded when the
    // zombies are freed, and the fid table ends empty.
    db_pending_ajouter(bd, h);
    db_pending_ajouter(bd, z);
    db_zombies_liberer(bd);
    EXPECT_FALSE(mo_est_vivant(bd->tas, h));
    EXPECT_FALSE(mo_est_vivant(bd->tas, z));
    EXPECT_EQ(db_fid_trouver(bd, m, 42, nullptr), 0u);
    EXPECT_EQ(db_vec_get_nb(bd, db_classe_corps(bd, m)->hvec_fid), 0u);
    EXPECT_EQ(db_brut<db_corps_trans>(bd, bd->trans_racine)->hvec_fvob_zombies, 0u);
}

} // namespace

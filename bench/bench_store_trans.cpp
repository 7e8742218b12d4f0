/*
** bench/bench_store_trans.cpp  --  a large import as one transaction, committed, undone and redone
**
** Opens a RAM engine database keeping 5 logs (as the repository does),
** defines a class of 10 value slots (6 u32, 2 u16, 2 strings) and two
** relations to owner classes (1,000 owners of 100 members, 10 owners of
** 10,000 members), then in one top-level transaction creates the objects,
** writes their slots and links them; commits it (stop, log, fold into the
** base state), undoes it and redoes it.  Prints the time of each phase;
** run it under /usr/bin/time -v for the peak memory.
**
**   bench_store_trans [number of objects, 100000 by default]
*/
#include "repository/store/store.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;

double ms_depuis(horloge::time_point t) { return std::chrono::duration<double, std::milli>(horloge::now() - t).count(); }

// ru_maxrss is a high-water mark, in kB on Linux, and it never goes down. A later reading
// therefore includes everything before it, and only the difference between two readings says what
// a phase added.
long rss_max_ko()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The schema's handles, filled once by definir and then only read. slots[0..5] hold u32,
// slots[6..7] u16 and slots[8..9] strings; creer relies on this layout. lien_proche and
// lien_lointain are the slots on the object's side, les_proches and les_lointains those on the
// owner's side of the same relations.
struct modele {
    db_objet objet, proche, lointain;
    db_objet slots[10];
    db_objet lien_proche, lien_lointain, les_proches, les_lointains;
    std::vector<db_objet> proches, lointains;
};

// Makes one relation from two links, one per end, then a slot on each class to reach it. The
// parent's link is made with 0 and 0xFFFFFFFF, the child's with 0 and 1: an owner has many
// members, a member one owner. The child's slot is returned and the parent's comes back through
// slot_parent.
db_objet relier(db_contexte* bd, const char* nom, db_objet parent, const char* n_parent, db_objet enfant,
                const char* n_enfant, db_objet* slot_parent)
{
    db_objet rel = db_obj_nomme_creer(bd, nom);
    db_objet bp = db_link_creer(bd, rel, parent, 0, 0, 0xFFFFFFFF);
    db_objet be = db_link_creer(bd, rel, enfant, 1, 0, 1);
    *slot_parent = db_slot_link_creer(bd, parent, n_parent, DB_FIN, bp);
    return db_slot_link_creer(bd, enfant, n_enfant, DB_FIN, be);
}

modele definir(db_contexte* bd)
{
    modele m{};
    /* Collections of these classes are paged: thousands of members. */
    db_objet base = db_class_creer(bd, 0, tag4("BNCH"), "base", bd->classes[DBC_LOB], 0, 0, 1);
    db_classe_extent_poser(bd, base, bd->classes[DBC_LBVEC], bd->classes[DBC_VOB]);
    m.objet = db_class_creer(bd, 0, tag4("BOBJ"), "objet", base, 0, 0, 1);
    m.proche = db_class_creer(bd, 0, tag4("BPRO"), "proche", base, 0, 0, 1);
    m.lointain = db_class_creer(bd, 0, tag4("BLOI"), "lointain", base, 0, 0, 1);
    const char* noms[10] = {"n0", "n1", "n2", "n3", "n4", "n5", "c0", "c1", "s0", "s1"};
    for (int i = 0; i < 10; ++i) {
        // The type follows the index: 5 gives DBC_UDINT, 7 DBC_USINT, 9 DBC_HSTRING. Moving a
        // boundary means changing the loops of creer too, since they pass a buffer of the matching
        // width.
        uint16_t type = i < 6 ? DBC_UDINT : i < 8 ? DBC_USINT : DBC_HSTRING;
        m.slots[i] = db_slot_base_creer(bd, m.objet, noms[i], DB_FIN, 0, bd->classes[type]);
    }
    m.lien_proche = relier(bd, "proche-objet", m.proche, "les_objets", m.objet, "le_proche", &m.les_proches);
    m.lien_lointain = relier(bd, "lointain-objet", m.lointain, "les_objets", m.objet, "le_lointain", &m.les_lointains);
    // The owners are made on bd, before the measured transaction opens, so undoing that
    // transaction takes back the objects and their links but not the owners.
    for (int i = 0; i < 1000; ++i) m.proches.push_back(db_new(bd, m.proche));
    for (int i = 0; i < 10; ++i) m.lointains.push_back(db_new(bd, m.lointain));
    return m;
}

// t must be the context returned by db_trans_debut, not the base: every creation and write here
// goes through it, which is what puts them all in one transaction.
void creer(db_contexte* t, const modele& m, uint32_t nb)
{
    for (uint32_t i = 0; i < nb; ++i) {
        db_objet o = db_new(t, m.objet);
        for (int k = 0; k < 6; ++k) {
            uint32_t v = i * 10 + uint32_t(k);
            db_slot_put(t, m.slots[k], o, &v);
        }
        for (int k = 6; k < 8; ++k) {
            // The cast keeps the low 16 bits: object 65530 with k = 6 stores 0.
            uint16_t v = uint16_t(i + k);
            db_slot_put(t, m.slots[k], o, &v);
        }
        for (int k = 8; k < 10; ++k) {
            char txt[32];
            std::snprintf(txt, sizeof txt, "objet %u.%d", i, k);
            // A string slot holds the handle of a string object, so the string is created first
            // and the address of its handle is what gets written.
            db_objet s = db_hstring_creer(t, txt);
            db_slot_put(t, m.slots[k], o, &s);
        }
        // Owners are dealt out in rotation: object 1234 goes to near owner 234 and far owner 4.
        // With 100,000 objects that makes 100 members per near owner and 10,000 per far owner.
        db_objet p = m.proches[i % m.proches.size()], l = m.lointains[i % m.lointains.size()];
        db_slot_put(t, m.lien_proche, o, &p);
        db_slot_put(t, m.lien_lointain, o, &l);
    }
}

/* Every slot of every object read back, and each far owner's members
** found by walking; the sum keeps the reads from being optimised away. */
uint64_t lire(db_contexte* bd, const modele& m)
{
    uint64_t somme = 0;
    db_objet coll = db_classe_collection(bd, m.objet);
    uint32_t nb = db_vec_get_nb(bd, coll);
    std::vector<db_objet> objets(nb);
    if (nb) db_vec_lire(bd, coll, 0, nb, objets.data());
    for (db_objet o : objets)
        for (int k = 0; k < 10; ++k) {
            // Cleared for each read because a u16 slot is narrower than v. For the two string
            // slots v receives a handle, so the checksum covers handles, not the text.
            uint32_t v = 0;
            db_slot_get(bd, m.slots[k], o, &v);
            somme += v;
        }
    return somme;
}

uint32_t instances(db_contexte* bd, const modele& m)
{
    db_objet coll = db_classe_collection(bd, m.objet);
    // A class whose collection is 0 or DB_FIN counts as having no instances, so the vector is not
    // touched in that case.
    return coll && coll != DB_FIN ? db_vec_get_nb(bd, coll) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    uint32_t nb = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 100000;
    contexte_module* ctx = edc_init(0, nullptr);
    db_noyau* noyau = db_noyau_creer(ctx);
    db_module* ram = db_module_declarer(noyau, db_module_ram);
    db_requete r{};
    db_contexte* bd = db_module_ouvrir(ram, &r);
    db_trans_max_log(bd, 5);
    modele m = definir(bd);
    std::printf("%u objects of 10 slots and 2 links, one transaction\n", nb);
    // Taken after definir, so that the schema and the owners are not counted in what the
    // transaction adds.
    long rss0 = rss_max_ko();

    auto t0 = horloge::now();
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    creer(t, m, nb);
    double d_creer = ms_depuis(t0);
    long rss1 = rss_max_ko();

    t0 = horloge::now();
    // The transaction is stopped before it is committed, and the two are timed apart. A non-zero
    // result ends the program before db_trans_valider is reached.
    if (db_trans_fin(t, nullptr, nullptr) != 0) return 1;
    double d_fin = ms_depuis(t0);
    t0 = horloge::now();
    db_trans_valider(t);
    double d_valider = ms_depuis(t0);
    std::printf("  create and link   %9.1f ms\n  stop (log)        %9.1f ms\n  commit (fold)     %9.1f ms\n", d_creer,
                d_fin, d_valider);
    std::printf("  instances %u, members of the first near owner %u, of the first far owner %u\n", instances(bd, m),
                db_slot_get_nb(bd, m.les_proches, m.proches[0]), db_slot_get_nb(bd, m.les_lointains, m.lointains[0]));

    t0 = horloge::now();
    db_contexte* u = db_trans_debut(bd, DB_TF_TOP | DB_TF_UNDO);
    // The second argument goes with the flag given to db_trans_debut: 1 with DB_TF_UNDO here, 0
    // with DB_TF_REDO below. Both reverting transactions are committed without a call to
    // db_trans_fin.
    db_trans_revert(u, 1);
    double d_undo = ms_depuis(t0);
    t0 = horloge::now();
    db_trans_valider(u);
    double d_undo_valider = ms_depuis(t0);
    std::printf("  undo              %9.1f ms (+ commit %.1f ms), instances %u\n", d_undo, d_undo_valider,
                instances(bd, m));

    t0 = horloge::now();
    db_contexte* re = db_trans_debut(bd, DB_TF_TOP | DB_TF_REDO);
    db_trans_revert(re, 0);
    double d_redo = ms_depuis(t0);
    t0 = horloge::now();
    db_trans_valider(re);
    double d_redo_valider = ms_depuis(t0);
    std::printf("  redo              %9.1f ms (+ commit %.1f ms), instances %u\n", d_redo, d_redo_valider,
                instances(bd, m));
    t0 = horloge::now();
    // Read after the redo, so the slots visited are those the redo brought back, not those creer
    // left.
    uint64_t somme = lire(bd, m);
    std::printf("  read 10 slots each %9.1f ms (checksum %llu)\n", ms_depuis(t0), (unsigned long long)somme);
    // The units differ: the heap is in millions of bytes, while the resident figures are kB
    // divided by 1024 and rounded down.
    std::printf("  heap %.1f MB in use; peak RSS %ld MB (%ld MB before, %ld MB after creating)\n",
                double(bd->tas->nb_bytes_alloc) / 1e6, rss_max_ko() / 1024, rss0 / 1024, rss1 / 1024);

    db_noyau_detruire(noyau);
    return 0;
}

/*
** repository/store/db_trans_dump.cpp  --  the dump of a transaction's contents for traces and diagnostics
**
** Written only when the database's trace word asks for it (commit traces)
** or from the hidden diagnostics menu; it walks the transaction's lists
** once and prints each version with the slots it changed.
**
** Interface (db_trans.h):  db_trans_dump
** Calls:  platform/base (err_print, err_flush)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <cstdio>

namespace {

// The switch matches the whole status value, so anything but exactly one of the four prints as a
// question mark.
char lettre(uint16_t status)
{
    switch (status) {
    case DB_DOB_CREE: return 'A';
    case DB_DOB_CHANGE: return 'M';
    case DB_DOB_DETRUIT: return 'D';
    case DB_DOB_BASE: return 'B';
    default: return '?';
    }
}

// One walk serves the three lists of changes: off is the byte offset of a list's head in the
// transaction's body, and the versions of each list are chained by hnext_in_trans. An empty list
// prints nothing.
void versions(contexte_module* m, db_contexte* ctx, db_objet t, uint32_t off, const char* genre, uint32_t prof)
{
    unsigned long no = db_tr(ctx, t)->no;
    char txt[300], val[300], etat[16];
    for (db_objet v = db_lire32(db_corps(ctx, t), off); v; v = db_dob(ctx, v)->hnext_in_trans) {
        auto* d = db_dob(ctx, v);
        // The state is the status letter, then G when the heap entry carries MO_MARQUE, then the
        // lock count if it is not zero. A changed, marked version with a count of 2 reads MG2; n
        // is the length already written, where the count is appended.
        int n = std::snprintf(etat, sizeof etat, "%c%s", lettre(d->status), (db_entree(ctx, v)->taille & MO_MARQUE) ? "G" : "");
        if (d->nb_lock & DB_LOCK_NB) std::snprintf(etat + n, sizeof etat - size_t(n), "%d", d->nb_lock & DB_LOCK_NB);
        db_objet rec = db_version_valeur(ctx, v);
        db_objet classe = rec ? db_obj_pfns(ctx, rec)->classe : 0;
        txt[0] = 0;
        // The object of a deletion is not turned into text, so its line ends after the class name.
        if (d->status != DB_DOB_DETRUIT) db_obj_to_str(ctx, d->hvob, txt, sizeof txt, nullptr);
        err_print(m, "%*s(%lu) %s %s %s %s\n", int(prof), "", no, genre, etat, db_classe_nom(ctx, classe), txt);
        if (!rec) continue;
        // A record with an element size is printed whole, as one value; it skips the slot by slot
        // part below.
        if (db_obj_pfns(ctx, rec)->taille_elem) {
            db_obj_to_str(ctx, rec, val, sizeof val, nullptr);
            err_print(m, "%*s       %s\n", int(prof), "", val);
            db_objet tete = d->hvob;
            // The length test comes first because hvec_duplicates may be read only from a body
            // long enough to hold a db_corps_vsvec.
            if (db_obj_pfns(ctx, tete)->longueur >= sizeof(db_corps_vsvec) &&
                db_class_is_a(ctx, db_obj_pfns(ctx, tete)->classe, ctx->classes[DBC_VSVEC])) {
                db_objet runs = db_brut<db_corps_vsvec>(ctx, tete)->hvec_duplicates;
                if (runs && db_est_objet(ctx, runs)) {
                    err_print(m, "%*s       Duplicates\n", int(prof), "");
                    uint32_t nb = db_vec_get_nb(ctx, runs);
                    for (uint32_t i = 0; i < nb; ++i) {
                        // Each element of the vector is a pair of bounds: 3 and 7 print as 3 to 7.
                        uint32_t r[2];
                        db_vec_lire(ctx, runs, i, 1, r);
                        err_print(m, "%*s              %4lu to %4lu : %s\n", int(prof), "", (unsigned long)r[0],
                                  (unsigned long)r[1], "");
                    }
                }
            }
            continue;
        }
        // Without bit planes nothing tells which slots changed, so the heading line is all there
        // is.
        if (!(db_obj_pfns(ctx, rec)->flags & DB_PF_BITS)) continue;
        std::vector<db_objet> slots;
        db_classe_liste(ctx, classe, DB_LISTE_BASE, &slots);
        for (db_objet s : slots) {
            auto* sb = db_rec<db_corps_slot_base>(ctx, s);
            // Plane 1 says whether the slot changed and plane 0 whether it has a value. A slot
            // with only its plane 1 bit set prints as NULL, and one without that bit is left out.
            if (!db_plan_bit(ctx, rec, 1, sb->sequence)) continue;
            std::snprintf(val, sizeof val, "NULL");
            if (db_plan_bit(ctx, rec, 0, sb->sequence)) {
                // The value is copied out of the record because its address holds only until the
                // next allocation, which making the text may cause.
                std::string octets(static_cast<const char*>(db_corps(ctx, rec)) + sb->offset, sb->length);
                db_obj_to_str(ctx, sb->htype, val, sizeof val, octets.data());
            }
            err_print(m, "%*s       %-15.15s %s\n", int(prof), "", db_hstring_texte(ctx, sb->hname), val);
        }
    }
}

void objets(contexte_module* m, db_contexte* ctx, db_objet t, bool zombies, uint32_t prof)
{
    unsigned long no = db_tr(ctx, t)->no;
    char txt[300];
    err_print(m, "%*s(%lu) %s\n", int(prof), "", no, zombies ? "Zombies" : "Read-locks");
    std::vector<db_objet> liste;
    if (zombies) {
        for (db_objet v = db_tr(ctx, t)->hnext_zombie_in_trans; v; v = db_dob(ctx, v)->hnext_in_trans) liste.push_back(v);
    } else {
        db_objet cellule = 0;
        // The enumeration writes each locked object into cellule in turn. It is closed before any
        // text is made, since printing works from the collected list.
        db_objet e = db_calc_rlock(ctx, 0, t, &cellule);
        while (db_enum_suivant(ctx, e)) liste.push_back(cellule);
        db_enum_fin(ctx, e);
    }
    for (db_objet o : liste) {
        // A delta is traced back to its object, then to the version t has of it, whose status
        // gives the letter; without one the column stays blank.
        db_objet v = db_est_delta(ctx, o) ? db_version_de(ctx, db_dob(ctx, o)->hvob, t) : 0;
        txt[0] = 0;
        db_obj_to_str(ctx, o, txt, sizeof txt, nullptr);
        err_print(m, "%*s       %c %s\n", int(prof), "", v ? lettre(db_dob(ctx, v)->status) : ' ', txt);
    }
}

} // namespace

void db_trans_dump(contexte_module* m, db_contexte* ctx, db_objet t, uint32_t masque, uint32_t prof)
{
    if (!t) t = ctx->trans_courante;
    char txt[300];
    db_obj_to_str(ctx, t, txt, sizeof txt, nullptr);
    err_print(m, "%*s(%lu) %s\n", int(prof), "", (unsigned long)db_tr(ctx, t)->no, txt);
    if (masque & 1) versions(m, ctx, t, offsetof(db_corps_trans, hnext_meta_in_trans), "Meta", prof);
    if (masque & 2) versions(m, ctx, t, offsetof(db_corps_trans, hnext_dob_in_trans), "Dob ", prof);
    if (masque & 4) versions(m, ctx, t, offsetof(db_corps_trans, hnext_dvec_in_trans), "Dvec", prof);
    if (masque & 0x20) objets(m, ctx, t, false, prof);
    if (masque & 0x10) objets(m, ctx, t, true, prof);
    if (masque & 8) {
        std::vector<db_objet> suivants;
        // These are the transactions whose htrans_chrono is t. Each is dumped with the same mask,
        // one column further in: if B follows A and C follows B, a dump of A at 0 puts B at 1 and
        // C at 2.
        db_vec_elements(ctx, db_tr(ctx, t)->hvec_trans_chrono, &suivants);
        for (db_objet s : suivants) db_trans_dump(m, ctx, s, masque, prof + 1);
    }
    err_flush(m);
}

/*
** repository/sql/storage/stockage_x_requete.cpp  --  module X: the statement of one class's table, and its rows applied
**
** A class's statement lists every column of every slot of the class (a
** slot stored as one column, a key to another object, a key and a table
** number, a group of columns, or the three system columns K, zTransNo and
** zStatus), so that one SELECT reads whole objects and one INSERT writes
** them.  Rows are versions: a reader applies, per object, the rows up to
** its own transaction number, oldest first, and a row already reflected in
** memory is skipped.
**
** Interface (stockage.h):  db_x_slot_colonnes, db_x_requete_*, db_x_param_*, db_x_params_objet,
**                          db_x_cle_lire, db_x_transno_*, db_x_statut_*, db_x_ligne_appliquer,
**                          db_x_ligne_references, db_x_cle_objet
** Calls:  stockage_stmt.cpp, the storage schema, repository/store (slots, objects, FID tables)
*/
#include "repository/sql/storage/stockage.h"

#include "platform/base/erreur.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t ERR_SLOT_INTERDIT = 0xFFF7;   /* a value in a slot that must stay empty in storage */
constexpr int32_t ERR_CLE_FUTURE = 0xFFF8;      /* a reference to a key this session has not been given */

// Must agree with colonnes() for each kind: db_x_requete_creer numbers the cells from this count
// but binds what colonnes() lists, so a mismatch shifts the cells of the slots that follow. Kinds
// without columns give 0, and x may then be null, since it is read only for XK_G.
uint16_t nb_colonnes(const xvq_xslot* x, uint16_t genre)
{
    switch (genre) {
    case XK_B: case XK_F: return 1;
    case XK_A: return 2;
    case XK_G: return uint16_t(x->hvec_xslot_item.size());
    case XK_D: return 3;
    default: return 0;
    }
}

/* The columns of a slot entry, in statement order. */
std::vector<xvq_xslot*> colonnes(const db_x_entree& e)
{
    // The order is a contract. For XK_D, K sits at the entry's first column, zTransNo at +1 and
    // zStatus at +2, which is where db_x_cle_lire, db_x_transno_lire and db_x_statut_lire look.
    // For XK_A the key comes before the table number.
    switch (e.genre) {
    case XK_B: case XK_F: return {e.xslot};
    case XK_A: return {e.xslot, e.xslot->hxslot_class_id};
    case XK_G: return e.xslot->hvec_xslot_item;
    case XK_D: return {e.xslot->hxslot_fid, e.xslot->hxslot_transno, e.xslot->hxslot_status};
    default: return {};
    }
}

// Null when the class has no system columns; the readers built on it then return 0 and the writers
// do nothing.
const db_x_entree* entree_delta(const db_x_requete* r)
{
    for (const db_x_entree& e : r->entrees)
        if (e.genre == XK_D) return &e;
    return nullptr;
}

// Guards the reading of a fid: only classes derived from DBC_FVOB have the db_corps_fvob body that
// holds it.
bool est_stocke(rdbms_contexte* s, db_objet obj)
{
    return db_est_objet(s, obj) && db_class_is_a(s, db_obj_pfns(s, obj)->classe, s->classes[DBC_FVOB]);
}

void verifier_cle(rdbms_contexte* s, uint32_t k)
{
    // The last key given out is itself accepted. Without a session nothing is checked, and a
    // z_last_uid of 0xFFFFFFFF lets every 32-bit key through.
    if (s->session && k > s->session->z_last_uid) raise_erreur_avec_msg(s->ctx, ERR_CLE_FUTURE);
}

/* The object of table `xc` with key `k`, found or made as a not-loaded proxy. */
db_objet objet_de_cle(rdbms_contexte* s, xvq_xclass* xc, uint32_t k)
{
    // An unknown table gives 0, which the caller stores as an empty reference instead of failing
    // the row.
    if (!xc || !xc->hclass) return 0;
    return db_fid_trouver_ou_creer(s, xc->hclass, k, nullptr);
}

/* The proxy class of a collection: X's own, or the class a module stacked on X derived from it
** (its load wraps X's).  The few classes past X's are looked through. */
db_objet classe_proxy(rdbms_contexte* s, uint16_t no)
{
    db_objet x = no < s->nb_classes ? s->classes[no] : 0;
    if (!x) return 0;
    // Only a direct descendant counts, and the lowest-numbered one wins; when none is found, X's
    // own class is used.
    for (uint32_t i = XVC_NB; i < s->nb_classes; ++i)
        if (db_objet c = s->classes[i]; c && db_classe_corps(s, c)->hancestor == x) return c;
    return x;
}

/* Writes from the loader are the storage's, not the user's: they take no log. */
struct chargement {
    // Holds DB_TS_CHARGEMENT on the current transaction for the length of a scope. A nested scope
    // saves a status that already has the bit, so its end leaves the bit on for the outer one.
    rdbms_contexte* s;
    db_objet tr;
    uint16_t avant = 0;
    explicit chargement(rdbms_contexte* c) : s(c), tr(c->trans_courante)
    {
        if (tr) {
            auto* t = db_brut<db_corps_trans>(s, tr);
            avant = t->status;
            t->status |= DB_TS_CHARGEMENT;
        }
    }
    ~chargement()
    {
        // The transaction may have gone while the row was applied, so it is tested and looked up
        // again through its handle before its saved status is put back.
        if (tr && mo_est_vivant(s->tas, tr)) db_brut<db_corps_trans>(s, tr)->status = avant;
    }
};

/* Puts the current row's values into the object's slots. */
/* A row read but not applied gives back the texts its columns were decoded into: only a row
** written into an object hands them over. */
void valeurs_rendre(rdbms_contexte* s, db_x_requete* r)
{
    for (const db_x_entree& e : r->entrees) {
        // A nonzero entry in nuls means the column has a value; zero means NULL. Only XK_B cells
        // are given back here: keys, table numbers and group parts are passed over.
        if (e.genre != XK_B || !e.nb || !r->nuls[e.premiere]) continue;
        db_objet type = db_rec<db_corps_slot_base>(s, e.slot)->htype;
        uint8_t valeur[16] = {};
        std::memcpy(valeur, r->valeurs[e.premiere].data(), 16);
        db_type_val_liberer(s, type, valeur);
    }
}

void valeurs_poser(rdbms_contexte* s, db_x_requete* r, db_objet obj)
{
    for (const db_x_entree& e : r->entrees) {
        if (!e.nb) continue;
        const auto& v0 = r->valeurs[e.premiere];
        // The first column decides for the whole slot: if it is NULL the slot is emptied, even
        // when a later column of a group has a value.
        if (!r->nuls[e.premiere]) {
            db_slot_put(s, e.slot, obj, nullptr);
            continue;
        }
        uint8_t valeur[64] = {};
        switch (e.genre) {
        case XK_B:
            std::memcpy(valeur, v0.data(), 16);
            break;
        // The cell holds a key, the slot an object handle. The target is only looked up or made as
        // a proxy, so setting a reference does not by itself read the target's row.
        case XK_F: {
            uint32_t k;
            std::memcpy(&k, v0.data(), 4);
            db_objet o = objet_de_cle(s, e.xslot->hxclass_to, k);
            std::memcpy(valeur, &o, 4);
            break;
        }
        // The second cell says in which table the key is to be looked up. A number the schema does
        // not know leads to a null handle in the slot.
        case XK_A: {
            uint32_t k, no = 0;
            std::memcpy(&k, v0.data(), 4);
            std::memcpy(&no, r->valeurs[e.premiere + 1].data(), 4);
            auto it = s->schema->par_numero.find(no);
            db_objet o = objet_de_cle(s, it == s->schema->par_numero.end() ? nullptr : it->second, k);
            std::memcpy(valeur, &o, 4);
            break;
        }
        case XK_G: {
            std::vector<xvq_xslot*> items = colonnes(e);
            for (size_t i = 0; i < items.size(); ++i) {
                uint16_t off = items[i]->offset;
                uint16_t taille = db_classe_corps(s, items[i]->htype)->length;
                // Each part lands at its own offset in the zeroed buffer: one of length 4 at
                // offset 8 fills bytes 8 to 11. A NULL part stays zero, and one that would pass
                // the 64 bytes (offset 60, length 8) is left out.
                if (off + taille <= sizeof valeur && r->nuls[e.premiere + i])
                    std::memcpy(valeur + off, r->valeurs[e.premiere + i].data(), std::min<uint16_t>(taille, 16));
            }
            break;
        }
        // Of the three system columns only zTransNo goes into the slot; the key is kept in the
        // object's fid, and the status steers db_x_ligne_appliquer.
        case XK_D:
            std::memcpy(valeur, r->valeurs[e.premiere + 1].data(), 4);
            break;
        default:
            continue;
        }
        db_slot_put(s, e.slot, obj, valeur);
    }
}

/* The committed transaction a row belongs to: the newest whose number is
** not above the row's; 0 (the database itself) when none. */
db_objet transaction_de(rdbms_contexte* s, uint32_t transno)
{
    if (!s->racine) return 0;
    db_objet vec = db_brut<db_corps_database>(s, s->racine)->hvec_trans;
    if (!vec || !db_est_objet(s, vec)) return 0;
    uint32_t nb = db_vec_get_nb(s, vec);
    db_objet meilleur = 0;
    uint32_t no_meilleur = 0;
    // The vector is not taken to be sorted, so it is scanned whole. With marked transactions 5, 9
    // and 12, a row numbered 10 belongs to 9, and a row numbered 4 to none. Testing meilleur first
    // lets a transaction numbered 0 be chosen too.
    for (uint32_t i = 0; i < nb; ++i) {
        db_objet t = 0;
        db_vec_lire(s, vec, i, 1, &t);
        if (!t || !db_est_objet(s, t)) continue;
        const auto* tr = db_brut<db_corps_trans>(s, t);
        if ((tr->status & DB_TS_CHARGEMENT) && tr->no <= transno && (!meilleur || tr->no > no_meilleur)) {
            meilleur = t;
            no_meilleur = tr->no;
        }
    }
    return meilleur;
}

} // namespace

uint32_t db_x_cle_objet(rdbms_contexte* s, db_objet obj)
{
    if (!obj || !est_stocke(s, obj)) return 0;
    // The key is read from the object's identity, not from the handle passed in, so a handle that
    // differs from its identity still gives the identity's key.
    return db_brut<db_corps_fvob>(s, db_obj_identite(s, obj))->fid;
}

uint16_t db_x_slot_colonnes(rdbms_contexte* s, db_objet slot, xvq_xslot** xs)
{
    xvq_xslot* x = db_xvq_get_xslot(s, slot);
    if (xs) *xs = x;
    // A slot with no storage entry has no columns. XK_L sets apart the collections, which get a
    // proxy when their owner's row is applied; XK_N slots are left alone.
    if (!x) return db_obj_classe(s, slot) == s->classes[DBC_SLOT_LINK_N] ? XK_L : XK_N;
    switch (x->genre) {
    case XS_DELTA: return XK_D;
    case XS_GROUP: return XK_G;
    case XS_FKEY: return XK_F;
    case XS_FKEY_ANY: return XK_A;
    default: return XK_B;
    }
}

// Builds the text and the bindings from one walk over the class's slots, so that cell, column and
// parameter numbers agree. For a SELECT, lignes is the number of rows fetched at a time, otherwise
// the number of parameter rows. The caller owns the result and gives it back with
// db_x_requete_liberer.
db_x_requete* db_x_requete_creer(rdbms_contexte* s, db_objet classe, uint16_t genre, int preparer, const char* where,
                                 uint16_t lignes)
{
    auto r = std::make_unique<db_x_requete>();
    r->classe = classe;
    r->xclass = db_xvq_get_xclass(s, classe);
    r->genre = genre;
    if (!r->xclass) db_rdbms_erreur(s, RDBMS_ERR_GENERALE);
    if (r->xclass->delta) r->slot_transno = r->xclass->delta->hmap_slot;

    db_objet slot = 0;
    db_objet e = db_calc_all_slot(s, 0, classe, &slot);
    while (db_enum_suivant(s, e)) {
        // An entry starts at the number of columns counted so far: entries of 3, 1, 0 and 2
        // columns start at 0, 3, 4 and 4. Entries without columns are kept, because
        // db_x_ligne_appliquer needs the collections among them.
        db_x_entree en{slot, 0, r->nb_colonnes, 0, nullptr};
        en.genre = db_x_slot_colonnes(s, slot, &en.xslot);
        en.nb = nb_colonnes(en.xslot, en.genre);
        /* An UPDATE leaves the key, the transaction number and the status as the row has them. */
        if (genre == XR_UPDATE && en.genre == XK_D) en.nb = 0;
        if (en.nb) ++r->nb_slots_colonnes;
        r->nb_colonnes = uint16_t(r->nb_colonnes + en.nb);
        r->entrees.push_back(en);
    }
    db_enum_fin(s, e);

    xvq_flux* f = s->flux;
    // The context has one text buffer, which cles_membres also uses. No other statement may be
    // built between here and db_xvq_stmt_creer, or the two texts would mix.
    f->vider();
    const std::string& table = r->xclass->hname;
    static const char* const tetes[] = {"DELETE FROM %s ", "INSERT INTO %s (", "SELECT\n\t", "UPDATE %s SET\n\t"};
    char t[600];
    // The XR_ value picks the text, so the order of tetes must follow those values.
    std::snprintf(t, sizeof t, tetes[genre & 3], table.c_str());
    f->ajouter(t);
    std::vector<xvq_xslot*> cols;
    if (genre != XR_DELETE) {
        size_t n = 0;
        for (const db_x_entree& en : r->entrees) {
            if (!en.nb) continue;
            for (xvq_xslot* c : colonnes(en)) {
                if (n) f->ajouter(n % 5 == 0 ? ",\n\t" : ", ");
                f->ajouter(c->hname);
                if (genre == XR_UPDATE) f->ajouter("= ?");
                cols.push_back(c);
                ++n;
            }
        }
    }
    if (genre == XR_SELECT) {
        f->ajouter("\nFROM " + table);
    } else if (genre == XR_INSERT) {
        // One mark per column: the first is written here and the loop adds the rest from 1, so
        // seven columns give seven marks.
        f->ajouter(")\nVALUES (?");
        for (size_t i = 1; i < cols.size(); ++i) f->ajouter(i % 5 == 0 ? ",\n\t?" : ", ?");
        f->ajouter(")");
    }
    if (where) {
        f->ajouter("\nWHERE ");
        f->ajouter(where);
    }
    bool select = genre == XR_SELECT;
    r->stmt = db_xvq_stmt_creer(s, f, preparer, nullptr, select ? 1 : lignes, select ? lignes : 1);
    try {
        erreur_cadre cadre(s->ctx);
        if (select) {
            // The cells get their final size before any is bound, since the statement is given
            // their addresses; resizing these vectors later would leave it writing to freed
            // memory.
            r->valeurs.resize(cols.size());
            r->nuls.resize(cols.size());
        }
        for (size_t i = 0; i < cols.size(); ++i) {
            /* A row's values wait in 16-byte cells: wider values are stored as groups of columns. */
            if (!cols[i]->htype || db_classe_corps(s, cols[i]->htype)->length > 16) db_rdbms_erreur(s, RDBMS_ERR_TYPES);
            // For an INSERT or UPDATE only the type is bound here; db_x_params_objet supplies the
            // values, row by row.
            if (select) db_stmt_col_lier(s, r->stmt, uint16_t(i), cols[i]->htype, &r->nuls[i], r->valeurs[i].data());
            else db_stmt_param_lier(s, r->stmt, uint16_t(i), cols[i]->htype, nullptr, nullptr);
        }
    } catch (const erreur_qor&) {
        // Ownership leaves the unique_ptr here, because db_x_requete_liberer frees the statement
        // as well as the request.
        db_x_requete_liberer(s, r.release());
        throw;
    }
    /* The WHERE parameters follow the bound columns. */
    r->nb_colonnes = uint16_t(cols.size());
    return r.release();
}

void db_x_param_lier(rdbms_contexte* s, db_x_requete* r, uint16_t index, db_objet type)
{
    // WHERE parameters are numbered from 0 by the callers. In a SELECT the columns are results, so
    // the index stands; elsewhere they are parameters that come first: with 7 columns, WHERE
    // parameter 1 is statement parameter 8.
    uint16_t i = r->genre == XR_SELECT ? index : uint16_t(r->nb_colonnes + index);
    db_stmt_param_lier(s, r->stmt, i, type, nullptr, nullptr);
}

void db_x_param_valeur(rdbms_contexte* s, db_x_requete* r, uint16_t ligne, uint16_t index, const void* valeur)
{
    uint16_t i = r->genre == XR_SELECT ? index : uint16_t(r->nb_colonnes + index);
    db_stmt_param_valeur(s, r->stmt, ligne, i, valeur);
}

sql_len db_x_requete_executer(rdbms_contexte* s, db_x_requete* r, uint16_t lignes)
{
    return db_stmt_executer(s, r->stmt, lignes);
}

void db_x_requete_ouvrir(rdbms_contexte* s, db_x_requete* r)
{
    db_stmt_enum_debut(s, r->stmt, nullptr);
    // Set only once the enumeration has begun, so that after a failed start on a closed request
    // db_x_requete_suivant returns 0.
    r->ouvert = true;
}

int db_x_requete_suivant(rdbms_contexte* s, db_x_requete* r)
{
    if (!r->ouvert) return 0;
    int n = db_stmt_enum_suivant(s, r->stmt);
    // At the end of the rows the request counts as closed only if the statement is in state 2;
    // otherwise it stays open, so that db_x_requete_fermer still ends the enumeration.
    if (!n) r->ouvert = r->stmt->etat != 2;
    return n;
}

// Ends the enumeration, then, if asked, the control transaction, and last hands over the objects
// the rows brought in. The loaders pass rollback = 1 before they run a query again after a
// serialization error. Calling it on a request already closed is harmless to the statement.
void db_x_requete_fermer(rdbms_contexte* s, db_x_requete* r, int rollback)
{
    if (r->stmt->etat != 2 || r->ouvert) db_stmt_enum_fin(s, r->stmt);
    r->ouvert = false;
    if (rollback && s->session && s->session->ctrl_tenu) {
        // The flag goes up before the hook is called, so that the hook can find it. Without a hook
        // the connection is rolled back directly and ctrl_tenu is cleared here.
        s->session->flags |= XSF_CTRL_ROLLBACK;
        if (s->session_ctrl_fin) {
            s->session_ctrl_fin(s, 0);
        } else {
            sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
            s->session->ctrl_tenu = 0;
        }
    }
    // Objects filled by creation rows wait in charges until the enumeration is over, then go to
    // the hook with their chunk. Those no longer alive are passed over, and the list is emptied so
    // that a reopened query starts afresh.
    for (db_objet o : r->charges)
        if (s->session_chunk_assurer && db_est_objet(s, o)) s->session_chunk_assurer(s, db_obj_get_chunk(s, o), o);
    r->charges.clear();
}

// Used alone on error paths: it does not call db_x_requete_fermer, so objects still waiting in
// charges are not given to the session_chunk_assurer hook.
void db_x_requete_liberer(rdbms_contexte* s, db_x_requete* r)
{
    if (!r) return;
    if (r->stmt) db_stmt_liberer(s, r->stmt);
    delete r;
}

void db_x_params_objet(rdbms_contexte* s, db_x_requete* r, uint16_t ligne, db_objet obj, uint32_t transno)
{
    for (const db_x_entree& e : r->entrees) {
        if (!e.nb) continue;
        uint16_t col = e.premiere;
        uint8_t v[64] = {};
        // The system columns are not read through the slot: they are made below from the object's
        // key, the caller's transno and the object's status. Any other slot without a value sets
        // all its columns to NULL, both key and table number for XK_A.
        bool present = e.genre == XK_D || db_slot_get(s, e.slot, obj, v);
        if (!present) {
            for (uint16_t i = 0; i < e.nb; ++i) db_stmt_param_valeur(s, r->stmt, ligne, uint16_t(col + i), nullptr);
            continue;
        }
        switch (e.genre) {
        case XK_B: {
            if (db_rec<db_corps_slot>(s, e.slot)->status & DB_SS_NUL_INDEX) raise_erreur_avec_msg(s->ctx, ERR_SLOT_INTERDIT);
            db_stmt_param_valeur(s, r->stmt, ligne, col, v);
            break;
        }
        case XK_F: case XK_A: {
            db_objet ref;
            std::memcpy(&ref, v, 4);
            uint32_t k = db_x_cle_objet(s, ref);
            // A null reference has key 0 and so passes the check; it is written as NULL further
            // down, not as 0.
            verifier_cle(s, k);
            if (e.genre == XK_A) {
                xvq_xclass* xc = db_xvq_get_xclass(s, db_obj_classe(s, ref));
                uint32_t no = xc ? xc->number : 0;
                // A target whose class has no table leaves the number column NULL.
                db_stmt_param_valeur(s, r->stmt, ligne, uint16_t(col + 1), xc ? &no : nullptr);
            }
            db_stmt_param_valeur(s, r->stmt, ligne, col, ref ? &k : nullptr);
            break;
        }
        case XK_G: {
            std::vector<xvq_xslot*> items = colonnes(e);
            for (size_t i = 0; i < items.size(); ++i)
                db_stmt_param_valeur(s, r->stmt, ligne, uint16_t(col + i), v + items[i]->offset);
            break;
        }
        case XK_D: {
            uint32_t k = db_x_cle_objet(s, obj);
            verifier_cle(s, k);
            // Only the low three bits of the status are stored; they are what db_x_ligne_appliquer
            // compares with the DB_DOB_ values when the row is read back.
            uint16_t statut = uint16_t(db_obj_statut(s, obj) & 7);
            db_stmt_param_valeur(s, r->stmt, ligne, col, &k);
            db_stmt_param_valeur(s, r->stmt, ligne, uint16_t(col + 1), &transno);
            db_stmt_param_valeur(s, r->stmt, ligne, uint16_t(col + 2), &statut);
            break;
        }
        default:
            break;
        }
    }
}

uint32_t db_x_cle_lire(rdbms_contexte* s, db_x_requete* r)
{
    // Read from the statement's current row, not from the cells; 0 when the class has no system
    // columns.
    const db_x_entree* d = entree_delta(r);
    uint32_t v = 0;
    if (d) db_stmt_col_lire(s, r->stmt, d->premiere, &v);
    return v;
}

uint32_t db_x_transno_lire(rdbms_contexte* s, db_x_requete* r)
{
    const db_x_entree* d = entree_delta(r);
    uint32_t v = 0;
    if (d) db_stmt_col_lire(s, r->stmt, uint16_t(d->premiere + 1), &v);
    return v;
}

uint16_t db_x_statut_lire(rdbms_contexte* s, db_x_requete* r)
{
    const db_x_entree* d = entree_delta(r);
    uint16_t v = 0;
    if (d) db_stmt_col_lire(s, r->stmt, uint16_t(d->premiere + 2), &v);
    return v;
}

// Changes the number in both places it is read from: the statement's column, which
// db_x_transno_lire reads, and the cell, which valeurs_poser copies into the object. Changing one
// alone would make the skip test and the stored number disagree.
void db_x_transno_ecrire(rdbms_contexte* s, db_x_requete* r, uint32_t v)
{
    if (const db_x_entree* d = entree_delta(r)) {
        db_stmt_col_ecrire(s, r->stmt, uint16_t(d->premiere + 1), &v);
        std::memcpy(r->valeurs[d->premiere + 1].data(), &v, 4);
        r->nuls[d->premiere + 1] = 1;
    }
}

// A refresh uses this to turn the newest row into a DB_DOB_CHANGE when the object is already
// loaded, so that its slots are overwritten in place and its value and collection proxies are not
// replaced.
void db_x_statut_ecrire(rdbms_contexte* s, db_x_requete* r, uint16_t v)
{
    if (const db_x_entree* d = entree_delta(r)) {
        db_stmt_col_ecrire(s, r->stmt, uint16_t(d->premiere + 2), &v);
        std::memcpy(r->valeurs[d->premiere + 2].data(), &v, 2);
        r->nuls[d->premiere + 2] = 1;
    }
}

// Applies the current row to memory by its status and returns the object, or 0 when the row
// destroyed it or changes one that memory does not have. Rows must come in rising zTransNo for a
// key, since each is laid over the one before.
db_objet db_x_ligne_appliquer(rdbms_contexte* s, db_x_requete* r, db_objet* trans)
{
    uint32_t k = db_x_cle_lire(s, r);
    uint32_t transno = db_x_transno_lire(s, r);
    uint16_t statut = db_x_statut_lire(s, r);
    if (trans) *trans = transaction_de(s, transno);
    uint32_t index = 0;
    db_objet obj = db_fid_trouver(s, r->classe, k, &index);
    if (obj && !db_vob_non_charge(s, obj) && r->slot_transno) {
        uint32_t deja = 0;
        // With the object at transaction 12, rows 9 and 12 are skipped and row 15 is applied; this
        // is what lets a query be run again from the start. A proxy not yet loaded, or a class
        // without a transaction slot, does not take this way out.
        if (db_slot_get(s, r->slot_transno, obj, &deja) && deja >= transno) {
            valeurs_rendre(s, r);
            return obj;
        }
    }
    chargement c(s);
    /* What the binding keeps of an object memory holds, before the row goes onto it. */
    bool applique = statut == DB_DOB_CREE || statut == DB_DOB_CHANGE;
    // The hook is called twice around the change: with 0 before it, and with 1 after it together
    // with the value returned here.
    uint32_t garde = s->objet_lu && obj && applique ? s->objet_lu(s, obj, 0, 0) : 0;
    switch (statut) {
    case DB_DOB_CREE: {
        if (!obj) {
            // A new object takes the row's key as its fid and enters the FID table at the index
            // the search above gave.
            obj = db_new(s, r->classe);
            if (est_stocke(s, obj)) db_brut<db_corps_fvob>(s, obj)->fid = k;
            db_fid_inserer(s, r->classe, k, obj, index);
        } else {
            // The object already has a handle that others may hold, so it is kept and only its
            // value is replaced, by one taken from a fresh object. Whether it was loaded is noted
            // before the new value is attached, because only a loaded object's old value is freed.
            db_objet neuf = db_new(s, r->classe);
            db_objet valeur = db_vob_liberer_val(s, neuf);
            db_objet ancien = 0;
            bool charge = !db_vob_non_charge(s, obj);
            db_vob_attacher_val(s, obj, valeur, &ancien);
            if (charge && ancien && ancien != valeur && db_est_objet(s, ancien)) db_obj_free(s, ancien, 1);
        }
        /* Collections come in on first use: each gets a not-loaded proxy. */
        for (const db_x_entree& e : r->entrees) {
            if (e.genre != XK_L) continue;
            db_objet proxy = db_fvob_creer(s, e.slot, 0, obj, classe_proxy(s, XVC_VVEC), classe_proxy(s, XVC_VSVEC));
            db_slot_put(s, e.slot, obj, &proxy);
        }
        valeurs_poser(s, r, obj);
        if (s->objet_lu) s->objet_lu(s, obj, 1, garde);
        r->charges.push_back(obj);
        // The whole flags word is saved and put back on both ways out, so bits set earlier, such
        // as XSF_VECTEUR during a collection load, survive.
        uint16_t avant = s->session ? s->session->flags : 0;
        if (s->session) s->session->flags |= XSF_CHARGEMENT;
        try {
            erreur_cadre cadre(s->ctx);
            db_vob_charger(s, obj);
        } catch (const erreur_qor&) {
            if (s->session) s->session->flags = avant;
            throw;
        }
        if (s->session) s->session->flags = avant;
        break;
    }
    case DB_DOB_CHANGE:
        if (obj) {
            valeurs_poser(s, r, obj);
            if (s->objet_lu) s->objet_lu(s, obj, 1, garde);
        } else {
            // A change to an object that memory does not have is dropped, and its decoded texts
            // are given back.
            valeurs_rendre(s, r);
        }
        break;
    case DB_DOB_DETRUIT:
        valeurs_rendre(s, r);
        if (obj) {
            // Taken out of charges before the release, so that db_x_requete_fermer does not hand
            // on a destroyed object; the key leaves the FID table first as well, so no search can
            // find the handle afterwards.
            std::erase(r->charges, obj);
            db_fid_enlever(s, r->classe, k);
            db_obj_release(s, obj);
            obj = 0;
        }
        break;
    default:
        valeurs_rendre(s, r);
        break;
    }
    return obj;
}

// Returns 1 as soon as one reference of the current row leads to an object already loaded. It only
// searches the FID tables and makes no proxy, so asking does not change what memory holds.
int db_x_ligne_references(rdbms_contexte* s, db_x_requete* r)
{
    for (const db_x_entree& e : r->entrees) {
        if ((e.genre != XK_F && e.genre != XK_A) || !r->nuls[e.premiere]) continue;
        uint32_t k;
        std::memcpy(&k, r->valeurs[e.premiere].data(), 4);
        db_objet classe = 0;
        if (e.genre == XK_F) {
            classe = e.xslot->hxclass_to ? e.xslot->hxclass_to->hclass : 0;
        } else {
            uint32_t no;
            std::memcpy(&no, r->valeurs[e.premiere + 1].data(), 4);
            auto it = s->schema->par_numero.find(no);
            // A table number or target without a class gives 0, and the reference then counts as
            // not loaded.
            classe = it == s->schema->par_numero.end() ? 0 : it->second->hclass;
        }
        db_objet cible = classe ? db_fid_trouver(s, classe, k, nullptr) : 0;
        if (!cible || db_vob_non_charge(s, cible)) continue;
        /* The loaded target keeps a reverse collection that this row may change. */
        return 1;
    }
    return 0;
}

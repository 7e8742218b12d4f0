/*
** repository/api/bdvq_connexion.cpp  --  the active shared-repository connection, its dialogs and refresh
**
** One connection at a time: a new one replaces the active one only once it
** is open, so a failed attempt leaves the user where they were.  The
** dialogs are the program's templates (502, 503), opened over the top
** window; each restores the database that was current before it.
**
** Interface (bdvq.h):  bdvq_connexion_active_assigner, bdvq_connexion_active_liberer,
**     bdvq_connexion_get, bdvq_chunk_connexion_existe, bdvq_refresh, bdvq_refresh_dlog,
**     connect_exec, refresh_exec, bdvq_chaine_valeur
** Interface (bdvq_int.h):  bdvq_etat_de, bdvq_exit, bdvq_stockage_poser, bdvq_connexion_ouvrir, bdvq_modeles_ouverts,
**     bdvq_connexion_active_poser, bdvq_famille, bdvq_texte
** Calls:  store/data_base (creation, release, current database), chunks, bd_log (rollback),
**         the SQL layer (the driver's name), the storage modules and the multi-user module (the
**         storage table bd_init hands the database layer), platform/base (dialogs, texts, beeps)
**
** The storage table: the object store may not call the relational storage,
** which stands above it, so this layer (which may) hands it the modules and
** declarations it opens shared repositories and binds their tables with.
*/
#include "repository/api/bdvq_int.h"

#include "repository/sql/dc.h"
#include "repository/sql/multiuser/xvq.h"
#include "repository/sql/storage/stockage.h"
#include "repository/store/data_base_stockage.h"
#include "repository/store/data_base.h"
#include "repository/store/vq.h"

#include "platform/base/env_reglages.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The source string handed to data_base_creer for a new connection. It names no server or user of
// its own; the string of the previous connection only feeds the dialog's display.
constexpr const char* CHAINE_CHOIX = "DSN=\\VQANY";
// Same size as the source field of a database, so copying that field into connect_bloc cannot cut
// it short.
constexpr size_t TAILLE_CHAINE = sizeof(bd_base::source);

/* Items of the connection dialog (503). */
enum : int32_t { C_CONNECTER = 1, C_UTILISATEUR = 5, C_SERVEUR = 7, C_DECONNECTER = 8, C_PILOTE = 9 };
/* Item of the refresh interval dialog (502). */
constexpr int32_t R_INTERVALLE = 5;
// 4294967295, the largest 32-bit value, has ten digits. A longer text is refused before it is
// copied into refresh_bloc::garde, which has room for ten digits and the terminator.
constexpr size_t INTERVALLE_CHIFFRES = 10;

// Shared between bdvq_connexion_ouvrir and connect_exec. The pair (resultat, chaine) carries the
// user's answer: resultat 1 asks for a new connection, an emptied chaine asks to drop the present
// one, and neither change means the dialog was simply closed.
struct connect_bloc {
    contexte_module* ctx;
    int resultat;
    char chaine[TAILLE_CHAINE];
};

// Lives on the stack of bdvq_refresh_dlog for as long as the modal dialog runs; refresh_exec
// reaches it through the window's data.
struct refresh_bloc {
    contexte_module* ctx;
    char garde[INTERVALLE_CHIFFRES + 1];     /* the last text that read as a number */
};

// The dialogs here are created with the address of a block as their data, so the value read back
// is a pointer to it. T must be the type the opener used, since nothing checks the cast.
template <class T>
T* bloc_de(fenetre d)
{
    return reinterpret_cast<T*>(fen_get_data(d, 0));
}

/* The active connection made current for the time of a scope. */
struct courante_garde {
    contexte_module* ctx;
    bd_base* avant;
    // The previous database is read in the initialiser list, before the body switches; the other
    // way round the guard would remember its own base.
    courante_garde(contexte_module* c, bd_base* base) : ctx(c), avant(data_base_courante(c)) { data_base_switch(base); }
    ~courante_garde()
    {
        // The context is looked up again without creating it, as it may have gone during the
        // scope.
        bd_contexte* bd = bd_contexte_ou_nul(ctx);
        if (!bd) return;
        /* The database kept may have been released meanwhile. */
        for (uint32_t i = 0, n = data_base_nb(ctx); i < n; ++i)
            if (data_base_de(ctx, i) == avant) {
                // The kept pointer is only compared with the databases still listed and is used
                // once found among them. If it is no longer there, the current database is left as
                // it stands.
                data_base_switch(avant);
                return;
            }
    }
};

// Trims both ends. The cast to unsigned char is needed because isspace is undefined for negative
// values, which accented characters give where char is signed. A string of blanks ends with a
// equal to b and yields an empty string.
std::string rogner(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The dialog's own title serves as the format and the family name as its argument. It is meant to
// run once per window, at creation, since the formatted title replaces the template.
void titre_famille(contexte_module* ctx, fenetre d)
{
    char titre[256] = {}, final_[300] = {};
    fen_get_titre(d, titre, sizeof titre);
    str_fmt(ctx, final_, sizeof final_, titre, bdvq_famille(ctx));
    fen_set_titre(d, final_);
}

/* The DBMS name of the active connection's data source, when it has one. */
std::string pilote(bd_base* base)
{
    // A database that is absent, has no root or has no SQL connection gives an empty name, so the
    // dialog can be filled without testing for these cases first.
    if (!base || !base->racine) return {};
    rdbms_contexte* s = rdbms_de(base->racine);
    if (!s || !s->connexion) return {};
    char nom[100] = {};
    int16_t n = 0;
    sql_retour r = sql_get_info(s->connexion, 17, nom, sizeof nom, &n);
    // Success with information is accepted too: the driver answers that way when the name was cut
    // to the buffer, and the shortened name can still be shown.
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO ? std::string(nom) : std::string();
}

void intervalle_ecrire(fenetre d, refresh_bloc* b)
{
    dlg_set_libelle(d, R_INTERVALLE, b->garde);
    dlg_set_sel_boite(d, R_INTERVALLE, 0, -1);
}

/* ---- the relational storage as the repository's databases reach it ---- */

rdbms_contexte* rdbms(db_contexte* bd) { return rdbms_de(bd); }

/* ---- the chunk table of a shared repository and the other sessions ---- */

/* The storage key of a chunk; 0 for an object the storage has not keyed yet
** (made in this session and never committed: nobody else can know it). */
uint32_t cle_chunk(xvq_contexte* s, db_objet chunk)
{
    // 0 means that there is no key to work with. Callers test it before they go to the storage.
    if (!s || !s->etat || !s->etat->base) return 0;
    // The root chunk, or no chunk at all, has the fixed key 1; other objects are looked up. The
    // readers below treat 1 as having neither a holder nor other users.
    return chunk && chunk != s->racine_chunk ? db_x_cle_objet(s, chunk) : 1;
}

void nom_copier(char* nom, const std::string& texte)
{
    // nom may be null when the caller wants no name; otherwise it must have room for 241 bytes, as
    // no size is passed. Longer names are cut to 240 characters and the terminator.
    if (nom) std::snprintf(nom, 241, "%s", texte.c_str());
}

uint32_t chunk_verrouiller(db_contexte* bd, db_objet chunk, int prendre, void*)
{
    xvq_contexte* s = xvq_de(bd);
    uint32_t k = cle_chunk(s, chunk);
    // With a key the storage decides. An object not keyed yet is unknown to the other sessions, so
    // taking it answers with this session's own uid and giving it back answers 0, with no exchange
    // with the storage.
    return k ? db_xvq_chunk_verrouiller(s, k, prendre) : (prendre ? s->etat->base->uid : 0);
}

uint32_t chunk_detenteur(db_contexte* bd, db_objet chunk, char* nom, void*)
{
    // Cleared first, so that the early returns leave an empty name and not the caller's old bytes.
    nom_copier(nom, "");
    xvq_contexte* s = xvq_de(bd);
    uint32_t k = cle_chunk(s, chunk);
    if (!k || k == 1) return 0;
    /* Read from the server: another session may have taken it since the table last looked. */
    uint32_t uid = db_xvq_chunk_locker_uid(s, k);
    // The name is looked up only when there is a holder and the caller asked for it.
    if (uid && nom) nom_copier(nom, db_xvq_get_locker(s, uid));
    return uid;
}

uint32_t chunk_utilise_par(db_contexte* bd, db_objet chunk, char* nom, void*)
{
    nom_copier(nom, "");
    xvq_contexte* s = xvq_de(bd);
    uint32_t k = cle_chunk(s, chunk);
    if (!k || k == 1) return 0;
    std::string qui;
    // The user's name is received in a string and copied only on a positive answer; otherwise nom
    // keeps the empty text set above.
    if (!db_xvq_chunk_used_by(s, k, &qui)) return 0;
    nom_copier(nom, qui);
    return 1;
}

void chunk_utiliser(db_contexte* bd, db_objet chunk, void*)
{
    xvq_contexte* s = xvq_de(bd);
    // An object without a key is skipped: there is nothing to register for it. chunk_liberer
    // applies the same test.
    if (uint32_t k = cle_chunk(s, chunk)) db_xvq_chunk_utiliser(s, k);
}

void chunk_liberer(db_contexte* bd, db_objet chunk, int garder, void*)
{
    xvq_contexte* s = xvq_de(bd);
    if (uint32_t k = cle_chunk(s, chunk)) db_xvq_chunk_liberer(s, k, garder);
}

/* A shared repository's chunk table talks to zChkUsed and zConnect through these. */
void chunks_attacher(xvq_contexte* s)
{
    // The members are given by position. The uid is the one under which this session takes locks,
    // and 0 stands in when the state has no database.
    vq_connexions c{chunk_verrouiller, chunk_detenteur, chunk_utilise_par, nullptr,
                    s->etat && s->etat->base ? s->etat->base->uid : 0, chunk_utiliser, chunk_liberer};
    vq_etat_attacher(s, &c, {s->classes[XVQC_VOB], s->classes[XVQC_VVEC], s->classes[XVQC_VSVEC]});
}

db_contexte* depot_ouvrir(db_module* xvq, bd_creation* c)
{
    // rappels travels through bd_creation without its type and gets it back here, so whoever fills
    // the field must put an xvq_rappels there, as bdvq_connexion_ouvrir does.
    db_contexte* bd = db_xvq_depot_ouvrir(xvq, c->source, static_cast<const xvq_rappels*>(c->rappels),
                                          c->base ? c->base->meta : nullptr, c->base);
    // The chunk table is attached before the repository is returned, so its first user already
    // finds the lock and usage functions in place. A failed opening is returned as null and
    // nothing is attached.
    if (xvq_contexte* s = bd ? xvq_de(bd) : nullptr) chunks_attacher(s);
    return bd;
}

uint32_t session_ouvrir(db_contexte* bd)
{
    // Without a multi-user context there is no session to open, and the answer is 0.
    xvq_contexte* s = xvq_de(bd);
    return s ? uint32_t(db_xvq_session_ouvrir(s, nullptr)) : 0;
}

/* Nothing in the storage restricts who upgrades the data. */
uint16_t maj_permise(db_contexte* bd) { return xvq_de(bd) ? 1 : 0; }

void creer_fin(db_contexte* bd, uint16_t reponse)
{
    if (xvq_contexte* s = xvq_de(bd)) db_xvq_creer_fin(s, reponse);
}

int maj_installee(contexte_module* ctx)
{
    // Looks without creating the state. The updater is there only if
    // bdvq_connexion_active_assigner received a data version that is not empty.
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    return bd && bd->bdvq && bd->bdvq->maj ? 1 : 0;
}

int maj(bd_base* base, uint16_t permis)
{
    bdvq_etat* e = bdvq_etat_de(base->ctx);
    // The installed updater gets back the datum stored beside it. Without one the answer is 0 and
    // the data is left alone.
    return e->maj ? e->maj(base, e->maj_datum, permis) : 0;
}

void type(db_contexte* bd, uint32_t numero, db_objet t, int32_t precision)
{
    db_xvq_type_stockage_creer(rdbms(bd), numero, t, uint32_t(precision));
}

xvq_xclass* table(db_contexte* bd, db_objet classe, uint32_t numero, const char* nom)
{
    return db_xvq_xclass_creer(rdbms(bd), classe, numero, nom);
}

xvq_xslot* colonne(db_contexte* bd, xvq_xclass* xc, db_objet slot, uint32_t numero, const char* nom, db_objet t)
{
    return db_xvq_xslot_base_creer(rdbms(bd), xc, slot, numero, nom, t);
}

xvq_xslot* cle(db_contexte* bd, xvq_xclass* xc, uint32_t numero, const char* nom, db_objet t)
{
    // cle, class_id and item receive no slot from their caller, so they pass 0 in the place where
    // colonne passes one.
    return db_xvq_xslot_key_creer(rdbms(bd), xc, 0, numero, nom, t, XS_PKEY);
}

xvq_xslot* fkey(db_contexte* bd, xvq_xclass* xc, db_objet slot, uint32_t numero, const char* nom, db_objet t,
                xvq_xclass* vers)
{
    return db_xvq_xslot_fkey_creer(rdbms(bd), xc, slot, numero, nom, t, vers);
}

xvq_xslot* class_id(db_contexte* bd, xvq_xclass* xc, uint32_t numero, const char* nom, db_objet t)
{
    return db_xvq_xslot_class_id_creer(rdbms(bd), xc, 0, numero, nom, t);
}

xvq_xslot* fkey_any(db_contexte* bd, xvq_xclass* xc, db_objet slot, uint32_t numero, const char* nom, db_objet t,
                    xvq_xslot* id)
{
    return db_xvq_xslot_fkey_any_creer(rdbms(bd), xc, slot, numero, nom, t, id);
}

xvq_xslot* groupe(db_contexte* bd, xvq_xclass* xc, db_objet slot) { return db_xvq_xslot_group_creer(rdbms(bd), xc, slot); }

xvq_xslot* item(db_contexte* bd, xvq_xclass* xc, uint32_t numero, const char* nom, db_objet t, xvq_xslot* g,
                uint16_t offset)
{
    return db_xvq_xslot_item_creer(rdbms(bd), xc, 0, numero, nom, t, g, offset);
}

void delta(db_contexte* bd, xvq_xclass* xc, db_objet slot, xvq_xslot* k, xvq_xslot* tn, xvq_xslot* st)
{
    db_xvq_xslot_delta_creer(rdbms(bd), xc, slot, k, tn, st);
}

void index(db_contexte* bd, xvq_xclass* xc, const char* nom, uint16_t dup, const bd_stockage_cols& cols)
{
    db_xvq_xindex_creer(rdbms(bd), xc, nom, dup, cols);
}

void caracteres(db_contexte* bd, int* mode_large, bool* courtes)
{
    // A database without relational storage reports 0 and false, so both outputs are set in either
    // case.
    rdbms_contexte* s = rdbms(bd);
    *mode_large = s ? s->mode_large : 0;
    *courtes = s && s->chaines_courtes;
}

int connexion_active(db_contexte* bd)
{
    rdbms_contexte* s = rdbms(bd);
    // A connection marked as lost still has its handle, so the handle alone is not enough to call
    // it active.
    return s && s->connexion && !s->connexion_perdue ? 1 : 0;
}

void annuler(db_contexte* bd)
{
    rdbms_contexte* s = rdbms(bd);
    // Rolls back on the server through the driver and ignores the result. The object store's own
    // state is not touched here.
    if (s && s->connexion) sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
}

void perdue_liberer(bd_base* base)
{
    // The active connection must go through bdvq_connexion_active_liberer, which clears the
    // state's pointer before the release. Released directly, it would leave that pointer on a
    // freed database.
    if (base == bdvq_connexion_get(base->ctx)) bdvq_connexion_active_liberer(base->ctx);
    else data_base_liberer(base);
}

// Filled by position, so the order must follow the fields of bd_stockage. The compiler does not
// catch every swap: cle and class_id, for instance, have the same signature. Being static, the
// table can be handed out by address.
const bd_stockage stockage = {
    {db_module_rdbms, db_module_x, db_module_xvq},
    depot_ouvrir, session_ouvrir, maj_permise, creer_fin, maj_installee, maj,
    type, table, colonne, cle, fkey, class_id, fkey_any, groupe, item, delta, index, caracteres,
    connexion_active, annuler, perdue_liberer,
};

/* What the storage reports through, for the connection of the program: the
** repository's error codes and messages, its progress while a commit writes. */
void version_refusee(rdbms_contexte* s) { bdvq_version_refusee(s->ctx); }
void tables_inaccessibles(rdbms_contexte* s, const char* noms) { bdvq_tables_inaccessibles(s->ctx, noms); }
void attendre(contexte_module* ctx)
{
    // This is how a commit in progress is interrupted: when the progress test answers non-zero,
    // the error is raised from inside the storage's wait callback.
    if (bd_test_progress(ctx)) bd_progress_raise_erreur(ctx);
}

// Also filled by position. The four codes at the head are those the storage raises, and
// bdvq_process_db_error has a case for each of them; a code changed here needs its case there.
const xvq_rappels rappels_connexion = {
    BDVQ_ERR_CONFLIT, BDVQ_ERR_SUPPRESSION, BD_ERR_VERROUILLE, BDVQ_ERR_CONNEXION,
    version_refusee, tables_inaccessibles, nullptr, nullptr,
    bd_progress_debut_jauge, attendre, bd_progress_compter, bd_progress_fin_jauge, nullptr,
};

} // namespace

const xvq_rappels* bdvq_rappels()
{
    // The address of a static table: it stays valid for the whole run and the caller has nothing
    // to release.
    return &rappels_connexion;
}

void bdvq_stockage_poser(contexte_module* ctx)
{
    // Only the address is stored. The table is constant and shared by the contexts, so nothing has
    // to be undone on exit.
    bd_contexte_de(ctx)->stockage = &stockage;
}

/* ---- the state ---- */

bdvq_etat* bdvq_etat_de(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    // Created on first use, with its members set to zero or empty by the parentheses. Functions
    // that only ask a question go through bd_contexte_ou_nul instead, so that asking does not
    // create a state.
    if (!bd->bdvq) bd->bdvq = new bdvq_etat();
    return bd->bdvq;
}

void bdvq_exit(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    if (!bd) return;
    // Deletes the state block alone: the database its active member points to is not released with
    // it. The pointer is then cleared, so a second call does no harm and bdvq_connexion_get
    // answers null.
    delete bd->bdvq;
    bd->bdvq = nullptr;
}

const char* bdvq_famille(contexte_module* ctx)
{
    return env_edition_oem(ctx) ? "Brastel" : "VELQUOR";
}

std::string bdvq_texte(contexte_module* ctx, uint32_t liste, uint32_t index)
{
    // Starts zeroed, so an entry that writes nothing comes back as an empty string.
    char t[1024] = {};
    sys_get_str_ind2(ctx, nullptr, t, sizeof t, liste, index);
    return t;
}

// Finds a value in a list of key=value pairs separated by semicolons. Keys match without regard to
// case, blanks around key and value are dropped, and the first match wins. With "DSN=x; uid =
// scott ;DBQ=srv", asking for "UID" gives "scott". A missing key and an empty value both give an
// empty string.
std::string bdvq_chaine_valeur(const char* chaine, const char* cle)
{
    if (!chaine || !cle) return {};
    std::string s(chaine);
    size_t debut = 0;
    // The comparison includes the size itself, where find still works and gives an empty last
    // pair. debut then becomes size + 1 and the loop ends.
    while (debut <= s.size()) {
        size_t fin = s.find(';', debut);
        if (fin == std::string::npos) fin = s.size();
        std::string paire = s.substr(debut, fin - debut);
        size_t egal = paire.find('=');
        // Cutting at the first equals sign keeps later ones in the value: "A=b=c" gives "b=c" for
        // "A". A pair without the sign is skipped.
        if (egal != std::string::npos && strcasecmp(rogner(paire.substr(0, egal)).c_str(), cle) == 0)
            return rogner(paire.substr(egal + 1));
        debut = fin + 1;
    }
    return {};
}

/* ---- the active connection ---- */

void bdvq_connexion_active_poser(contexte_module* ctx, bd_base* base)
{
    // Replaces the pointer without releasing the previous database, which remains the caller's
    // concern.
    bdvq_etat_de(ctx)->active = base;
}

bd_base* bdvq_connexion_get(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    // Null covers three cases alike: no repository context, no state yet, and no connection.
    return bd && bd->bdvq ? bd->bdvq->active : nullptr;
}

int bdvq_connexion_active_liberer(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    // The result is 0 on each path, so it does not tell whether there was a connection to release.
    if (!bd || !bd->bdvq || !bd->bdvq->active) return 0;
    bd_base* base = bd->bdvq->active;
    /* Forgotten first: the release's traps may ask whether a connection is active. */
    bd->bdvq->active = nullptr;
    data_base_liberer(base);
    return 0;
}

int bdvq_chunk_connexion_existe(contexte_module* ctx)
{
    bd_base* base = bdvq_connexion_get(ctx);
    if (!base) return 0;
    // The guard puts back the caller's database on return. A connection that holds no project
    // counts as absent here.
    courante_garde g(ctx, base);
    return bd_get_nb_projet(base) > 0 ? 1 : 0;
}

int bdvq_modeles_ouverts(contexte_module* ctx)
{
    bd_base* base = bdvq_connexion_get(ctx);
    if (!base) return 0;
    courante_garde g(ctx, base);
    for (uint32_t i = 0, n = bd_get_nb_projet(base); i < n; ++i) {
        ii projet{};
        bd_get_ii_projet(base, i, &projet);
        // One model under one project is enough, so the search stops there. The guard restores the
        // caller's database on this early return as well.
        if (bd_get_nb_modele(base, &projet) > 0) return 1;
    }
    return 0;
}

// Stores the program's parameters, prepares the project, member and model components once, then
// opens the connection. The result is that of bdvq_connexion_ouvrir: 1 if the active connection
// changed, 0 if not.
int bdvq_connexion_active_assigner(contexte_module* ctx, const bdvq_connexion_params* params)
{
    bdvq_etat* e = bdvq_etat_de(ctx);
    // Parameters are taken only while no connection is active and no product name has been stored.
    // After that the ones passed in are ignored.
    if (!e->active && !e->params.produit[0] && params) {
        e->params = *params;
        // The last byte of both texts is forced to zero, because the caller's structure is copied
        // as it is and the texts are later read as C strings.
        e->params.version_donnees[sizeof e->params.version_donnees - 1] = 0;
        e->params.produit[sizeof e->params.produit - 1] = 0;
        // An empty data version installs no updater, and maj then answers 0.
        if (e->params.version_donnees[0]) e->maj = bdvq_donnees_mettre_a_jour;
    }
    if (!e->prepare) {
        uint32_t f = bd_contexte_de(ctx)->tool_filter;
        e->comp_projet = bd_pmcomp_from_numero_tf(ctx, 1200, f);
        e->comp_membre = bd_pmcomp_from_numero_tf(ctx, 2100, f);
        e->comp_modele = bd_pmcomp_from_numero_tf(ctx, 1100, f);
        if (e->comp_membre) {
            /* This program's own models come first. */
            int qor = std::strcmp(e->params.produit, "QOR") == 0;
            // The direction of the first key depends on the product: 0 when produit is exactly
            // "QOR", 1 for another name or none. This reads the stored parameters, so it must come
            // after they are copied. The null attribute ends the list of keys.
            ii_enum_sort_prepare(e->tri_membres, bd_pmattr_from_numero_tf(ctx, e->comp_membre, 2165, f), qor ? 0 : 1,
                                 bd_pmattr_from_numero_tf(ctx, e->comp_membre, 2102, f), 1,
                                 bd_pmattr_from_numero_tf(ctx, e->comp_membre, 2103, f), 1,
                                 static_cast<const meta_attr*>(nullptr));
        }
        e->prepare = true;
    }
    return bdvq_connexion_ouvrir(ctx, 0);
}

// With a connection already active, the dialog is shown first and may end the call; without one,
// the opening is tried at once. A non-zero garder means that the old database is not released
// here, only replaced or forgotten as the active one. Returns 1 when the active connection is no
// longer the one found on entry.
int bdvq_connexion_ouvrir(contexte_module* ctx, int garder)
{
    bdvq_etat* e = bdvq_etat_de(ctx);
    bd_base* avant = e->active;
    if (avant) {
        connect_bloc b{ctx, 0, {}};
        std::snprintf(b.chaine, sizeof b.chaine, "%s", avant->source);
        // The window is given the address of the block, not a copy, so the answers connect_exec
        // writes are visible here once the modal dialog returns.
        connect_bloc* adresse = &b;
        fenetre f = 0;
        dlg_creer2(ctx, &f, fen_get_top(ctx, FEN_BUREAU), nullptr, BDVQ_DLG_CONNEXION, DLG_MODAL, connect_exec,
                   sizeof adresse, &adresse);
        // An empty string is the request to disconnect. With garder the state only forgets the
        // database, which stays open for the caller; without it the database is released.
        if (!b.chaine[0]) {
            if (garder)
                e->active = nullptr;
            else
                bdvq_connexion_active_liberer(ctx);
        }
        // Without a request to connect, the work ends here: 1 after a disconnection, 0 when the
        // dialog was closed without a choice.
        if (!b.resultat) return e->active != avant ? 1 : 0;
    }
    bd_creation creation{};
    creation.source = CHAINE_CHOIX;
    // The const is removed only to fit the field; depot_ouvrir puts it back before the callbacks
    // are used.
    creation.rappels = const_cast<xvq_rappels*>(&rappels_connexion);
    bd_base* nouvelle = data_base_creer(ctx, nullptr, 1, &creation);
    // On failure nothing below runs: the old connection is still active and open, and the
    // comparison at the end gives 0.
    if (nouvelle) {
        bd_base* ancienne = e->active;
        e->active = nouvelle;
        // The old database is released only after the new one has taken its place in the state, so
        // anything the release calls finds the new connection. The switch follows the release, so
        // that the new database ends up current.
        if (ancienne && !garder) data_base_liberer(ancienne);
        data_base_switch(nouvelle);
    }
    return e->active != avant ? 1 : 0;
}

void bdvq_refresh(contexte_module* ctx)
{
    bd_base* base = bdvq_connexion_get(ctx);
    if (!base) return;
    // Holds the connection current during the refresh, then returns the program to the database it
    // was working in.
    courante_garde g(ctx, base);
    bd_log_rollback_refresh(base);
}

void bdvq_refresh_dlog(contexte_module* ctx)
{
    bd_base* base = bdvq_connexion_get(ctx);
    if (!base) return;
    // The guard covers the whole modal dialog, so the connection is current both when the delay is
    // read here and when refresh_exec stores the new one.
    courante_garde g(ctx, base);
    refresh_bloc b{ctx, {}};
    // Seeds garde with a number that reads correctly, so the dialog has a value to fall back on
    // even if the user never types a good one.
    std::snprintf(b.garde, sizeof b.garde, "%u", unsigned(bd_get_delay_refresh(ctx)));
    refresh_bloc* adresse = &b;
    fenetre f = 0;
    dlg_creer2(ctx, &f, fen_get_top(ctx, FEN_BUREAU), nullptr, BDVQ_DLG_INTERVALLE, DLG_MODAL, refresh_exec,
               sizeof adresse, &adresse);
}

/* ---- dialog procedures ---- */

int connect_exec(uint32_t d, fen_evt* e)
{
    connect_bloc* b = bloc_de<connect_bloc>(d);
    if (!b) return 0;
    contexte_module* ctx = b->ctx;
    switch (e->w[0]) {
    case EV_CREER:
        b->resultat = 0;
        dlg_set_libelle(d, C_PILOTE, pilote(bdvq_connexion_get(ctx)).c_str());
        titre_famille(ctx, d);
        dlg_set_libelle(d, C_UTILISATEUR, bdvq_chaine_valeur(b->chaine, "UID").c_str());
        dlg_set_libelle(d, C_SERVEUR, bdvq_chaine_valeur(b->chaine, "DBQ").c_str());
        return 1;
    case EV_ITEM:
        // Both buttons give up the present connection, so both ask first when it holds models.
        // Answering no returns 1 without ending the dialog, and the user can choose again.
        if (e->w[1] == C_CONNECTER || e->w[1] == C_DECONNECTER) {
            if (bdvq_modeles_ouverts(ctx)) {
                char q[512] = {};
                sys_get_str2(ctx, nullptr, q, sizeof q, BDVQ_TXT_MODELES_FERMES);
                if (dlg_alerte2(ctx, "", q, ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) == REP_NON) return 1;
            }
            // Connecting sets resultat and leaves the string; disconnecting empties the string and
            // leaves resultat at 0. bdvq_connexion_ouvrir tells the outcomes apart by these two
            // marks.
            if (e->w[1] == C_CONNECTER)
                b->resultat = 1;
            else
                b->chaine[0] = 0;
            dlg_terminer(d);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int refresh_exec(uint32_t d, fen_evt* e)
{
    refresh_bloc* b = bloc_de<refresh_bloc>(d);
    if (!b) return 0;
    contexte_module* ctx = b->ctx;
    switch (e->w[0]) {
    case EV_CREER:
        intervalle_ecrire(d, b);
        dlg_set_focus(d, R_INTERVALLE);
        return 1;
    case EV_CARACTERE_ITEM: {
        if (e->w[1] != R_INTERVALLE) return 0;
        char car[8] = {};
        uint32_t c = uint32_t(e->w[2]);
        // A code above ASCII leaves car empty instead of being cut to one byte, which could turn
        // it into a digit: 0x131 would become 0x31, the character 1.
        if (c < 0x80) car[0] = char(c);
        /* Editing keys pass; anything else that is not a digit is refused (and beeps). */
        if (c < 0x20) return 0;
        return valid_uint_car(ctx, car) ? 0 : 1;
    }
    case EV_ITEM:
        if (e->w[1] == R_INTERVALLE) {
            char t[64] = {};
            dlg_get_libelle(d, R_INTERVALLE, t, sizeof t);
            size_t n = std::strlen(t);
            // A good text becomes the new fallback; n + 1 copies its terminator too. An empty
            // field is neither kept nor refused, so the user can clear it before typing another
            // number.
            if (n > 0 && n <= INTERVALLE_CHIFFRES && valid_udint(ctx, t)) {
                std::memcpy(b->garde, t, n + 1);
            } else if (n > 0) {
                sys_beep();
                dlg_set_libelle(d, R_INTERVALLE, b->garde);
            }
            return 1;
        }
        if (e->w[1] == 1) {
            char t[64] = {};
            dlg_get_libelle(d, R_INTERVALLE, t, sizeof t);
            // The text is checked again when the dialog is accepted, as the field may be empty at
            // that point. The last good number then takes its place.
            if (!t[0] || !valid_udint(ctx, t)) std::snprintf(t, sizeof t, "%s", b->garde);
            unsigned long v = std::strtoul(t, nullptr, 10);
            // Where unsigned long has 64 bits, a value such as 5000000000 would lose its high bits
            // in the cast; it is held at 4294967295 instead.
            bd_set_delay_refresh(ctx, v > 0xFFFFFFFFul ? 0xFFFFFFFFu : uint32_t(v));
        }
        return 0;
    default:
        return 0;
    }
}

/*
** targets/db2m/db2_connexion.cpp  --  qor_db2m's connection check, database choice, extraction-file check and
**                                    extraction script
**
** A connection is accepted when its server calls itself DB2 in a version
** from 2 to 5, which chooses the catalogue query list.  A DB2 subsystem
** holds many databases: the user picks the one to reverse in the library's
** dialog, once per descriptor (a second reverse reuses it), and the owner
** and object queries of the host's scope dialog are bound to it.  An
** extraction file is accepted when the interface version of its header is
** the library's.
**
** Interface (db2_int.h):  db2_rev_connect, db2_extract_vers, db2_rev_gen_extract_script, db2_bases_liberer
** Calls:  sql_get_info, sql_alloc_stmt ... sql_free_stmt, dlg_creer2, dlg_alerte2, es_ouvrir_avec_fa2
*/
#include "targets/db2m/db2_int.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"
#include "repository/sql/dc.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The list and the version string share the number 21691 without clashing: alerter reads the list
// through sys_get_str_ind2 with an entry index, while the version is read through sys_get_str2.
constexpr uint32_t LISTE_MESSAGES = 21691, CHAINE_INTERFACE = 21690, CHAINE_VERSION = 21691;
enum : uint32_t { MSG_NON_SUPPORTE = 0, MSG_VERSION = 1, MSG_INCOMPATIBLE = 2, MSG_SCRIPT_FINI = 35 };
constexpr int32_t DLG_BASES = 21690;
enum : int32_t { I_OK = 1, I_DECONNECTER = 2, I_TITRE = 4, I_LISTE = 7 };
constexpr uint32_t ATTR_FICHIERS = 3026;
constexpr uint16_t INFO_NOM_SGBD = 17, INFO_VERSION_SGBD = 18;

/* A row of the database vector: 16 bytes, {0, the name's text handle}. */
struct ligne_base {
    uint64_t zero;
    // Each row holds one reference on its name. db2_bases_liberer gives it back, so a row must not
    // leave the vector any other way.
    hmem nom;
};
static_assert(sizeof(ligne_base) == 16);

void alerter(cible_descripteur* d, uint32_t entree, int icone = ALERTE_ATTENTION)
{
    char texte[512] = "";
    sys_get_str_ind2(d->ctx, d->lib_handle, texte, sizeof texte, LISTE_MESSAGES, entree);
    dlg_alerte2(d->ctx, "", texte, icone, BOUTONS_OK, 0);
}

// No connection and a failed query both give an empty string. db2_rev_connect then finds no match
// for "DB2" and refuses the server, so neither case needs a test of its own there.
std::string info(cible_descripteur* d, uint16_t type)
{
    char t[241] = "";
    int16_t l = 0;
    auto c = static_cast<sql_connexion*>(d->connection);
    if (!c || sql_get_info(c, type, t, int16_t(sizeof t), &l) < 0) return {};
    t[sizeof t - 1] = 0;
    return t;
}

/* The scope queries bound to the chosen database: its first "$scope_db(expr)" becomes
** "expr = 'name' ". */
std::string lier_base(const char* modele, const char* base)
{
    // With base PAY, "... WHERE $scope_db(DBNAME) ORDER BY CREATOR" becomes "... WHERE DBNAME =
    // 'PAY'  ORDER BY CREATOR". The 10 added to p is the length of "$scope_db(", so expr holds
    // just what stands between the parentheses.
    std::string t = modele;
    size_t p = t.find("$scope_db(");
    // A model without the marker, or with one never closed, comes back unbound, cut to 240
    // characters like the others.
    if (p == std::string::npos) return t.substr(0, 240);
    size_t fin = t.find(')', p);
    if (fin == std::string::npos) return t.substr(0, 240);
    std::string expr = t.substr(p + 10, fin - p - 10);
    std::string nom;
    // A quote inside the name is doubled so that it stays within the SQL literal: A'B is written
    // 'A''B'.
    for (const char* c = base; *c; ++c) nom += *c == '\'' ? std::string("''") : std::string(1, *c);
    t = t.substr(0, p) + expr + " = '" + nom + "' " + t.substr(fin + 1);
    return t.substr(0, 240);
}

// Writes the bound queries into the descriptor's own buffers and points the host's fields at them,
// so the texts last as long as the descriptor. It must run again whenever the chosen database
// changes.
void requetes_portee(cible_descripteur* d, const char* base)
{
    db2_descripteur* o = db2_de(d);
    static const char* const PROPRIETAIRES = "SELECT DISTINCT CREATOR, CREATOR FROM SYSIBM.SYSTABLES WHERE $scope_db(DBNAME) ORDER BY CREATOR";
    // Tables come first, then views. The owner stays a "?" parameter, since only the database is
    // fixed at this stage.
    static const char* const OBJETS[2] = {
        "SELECT NAME FROM SYSIBM.SYSTABLES WHERE CREATOR = ? AND TYPE = 'T' AND $scope_db(DBNAME) ORDER BY NAME",
        "SELECT NAME FROM SYSIBM.SYSTABLES WHERE CREATOR = ? AND TYPE = 'V' AND $scope_db(DBNAME) ORDER BY NAME",
    };
    std::snprintf(o->owner_sql, sizeof o->owner_sql, "%s", lier_base(PROPRIETAIRES, base).c_str());
    for (int i = 0; i < 2; ++i) {
        std::snprintf(o->object_sql[i], sizeof o->object_sql[i], "%s", lier_base(OBJETS[i], base).c_str());
        o->object_sql_ptr[i] = o->object_sql[i];
    }
    // Ends the pointer list after its two queries.
    o->object_sql_ptr[2] = nullptr;
    d->owner_list_sql = o->owner_sql;
    d->object_list_sql = o->object_sql_ptr;
}

}  // namespace

// The names go before the vector, because their handles are stored in its rows. Clearing the field
// makes a second call harmless: db2_rev_connect calls this once the dialog is done and
// target_free_vars calls it again.
void db2_bases_liberer(db2_descripteur* o, contexte_module* ctx)
{
    if (!o->databases) return;
    uint32_t n = vec_get_nb(ctx, o->databases);
    for (uint32_t i = 0; i < n; ++i) mm_decr_refc(ctx, static_cast<ligne_base*>(vec_get_ptr(ctx, o->databases, i))->nom);
    vec_liberer(ctx, o->databases);
    o->databases = 0;
}

namespace {

// An index past the end gives an empty name. A negative row cast to uint32_t is covered too: -1
// becomes 4294967295, which is beyond the count.
std::string nom_base(db2_descripteur* o, contexte_module* ctx, uint32_t i)
{
    if (!o->databases || i >= vec_get_nb(ctx, o->databases)) return {};
    hmem h = static_cast<ligne_base*>(vec_get_ptr(ctx, o->databases, i))->nom;
    return h ? std::string(static_cast<const char*>(mm_ptr(ctx, h))) : std::string();
}

/* The subsystem's databases, read under a wait cursor; an SQL failure is raised. */
void bases_lire(cible_descripteur* d)
{
    contexte_module* ctx = d->ctx;
    db2_descripteur* o = db2_de(d);
    // An SQL error raised during an earlier read leaves its list behind in the descriptor; it is
    // released here before the field is overwritten.
    db2_bases_liberer(o, ctx);
    o->databases = vec_allouer(ctx, nullptr, 0, sizeof(ligne_base), 16, 16);
    auto c = static_cast<sql_connexion*>(d->connection);
    // The vector exists by now, so the caller counts zero databases instead of meeting a null
    // handle.
    if (!c) return;
    bd_curseur_attente_debut(ctx);
    sql_stmt* s = nullptr;
    // Drops the statement and ends the wait cursor on every way out, raised errors included. The
    // statement is held by reference because the guard is built before sql_alloc_stmt fills it in.
    struct fin {
        contexte_module* ctx;
        sql_stmt*& s;
        ~fin()
        {
            if (s) sql_free_stmt(s, SQL_DROP);
            bd_curseur_attente_fin(ctx);
        }
    } garde{ctx, s};
    sql_raise_error(ctx, nullptr, c, nullptr, sql_alloc_stmt(c, &s));
    // One byte more than the longest name, for the terminator: 9 bytes with the max_owner_len of 8
    // set by target_alloc_vars. The column is bound to this storage, so the vector must not be
    // resized while rows are fetched.
    std::vector<char> nom(size_t(d->max_owner_len > 0 ? d->max_owner_len : 8) + 1, 0);
    sql_len indicateur = 0;
    sql_raise_error(ctx, nullptr, c, s, sql_bind_col(s, 1, SQL_C_CHAR, nom.data(), sql_len(nom.size()), &indicateur));
    sql_raise_error(ctx, nullptr, c, s, sql_exec_direct(s, "SELECT DISTINCT NAME FROM SYSIBM.SYSDATABASE ORDER BY NAME", SQL_NTS));
    for (;;) {
        // A null column need not touch the buffer, so it is cleared to keep the previous row's
        // name from showing through.
        std::fill(nom.begin(), nom.end(), 0);
        sql_retour r = sql_fetch(s);
        // Tested before sql_raise_error because the end of the rows is the normal way out of the
        // loop.
        if (r == SQL_NO_DATA_FOUND) break;
        sql_raise_error(ctx, nullptr, c, s, r);
        std::string t = db2_rogner(std::string(nom.data(), strnlen(nom.data(), nom.size())));
        if (indicateur == SQL_NULL_DATA || t.empty()) continue;
        // The terminator is stored as well, since nom_base reads the block back as a C string.
        hmem h = mm_alloc(ctx, tag4("DB2N"), t.size() + 1, 1);
        std::memcpy(mm_ptr(ctx, h), t.c_str(), t.size() + 1);
        ligne_base l{0, h};
        vec_inserer(ctx, o->databases, -1, &l);
    }
}

// The list holds no texts of its own: creation gives it a row count, and each EV_LISTE_TEXTES asks
// for one row, answered by nom_base. The choice is stored as soon as a row is selected, so OK has
// only to close the dialog. 1 means the event was handled, 0 that it was not.
int db2_rev_select_db_proc(fenetre dlg, fen_evt* e)
{
    auto d = reinterpret_cast<cible_descripteur*>(fen_get_data(dlg, 0));
    if (!d) return 0;
    db2_descripteur* o = db2_de(d);
    contexte_module* ctx = d->ctx;
    switch (e->w[0]) {
    case EV_CREER: {
        liste_add_column_from_static2(dlg, I_LISTE, I_TITRE, 200);
        liste_set(dlg, I_LISTE, o->databases ? int32_t(vec_get_nb(ctx, o->databases)) : 0);
        // No row is chosen yet, and OK stays disabled until one is, so OK cannot close the dialog
        // without a selection.
        o->database_chosen = -1;
        dlg_enable_item(dlg, I_OK, 0);
        return 1;
    }
    case EV_LISTE_SELECTION: {
        if (e->w[1] != I_LISTE) return 0;
        int32_t r = liste_get_suivant(dlg, I_LISTE, -1);
        if (r < 0) {
            dlg_enable_item(dlg, I_OK, 0);
            o->database_chosen = -1;
            return 1;
        }
        dlg_enable_item(dlg, I_OK, 1);
        std::string nom = nom_base(o, ctx, uint32_t(r));
        // The sizes are 240 and 128 characters plus a terminator. Both fields must be filled: the
        // queries are bound with database_name, while db2_rev_connect looks at the copy to decide
        // whether to open the dialog.
        std::snprintf(d->database_name, 241, "%s", nom.substr(0, 240).c_str());
        std::snprintf(d->database_name_copy, 129, "%s", nom.substr(0, 128).c_str());
        o->database_chosen = r;
        return 1;
    }
    case EV_LISTE_TEXTES:
        if (e->w[1] != I_LISTE) return 0;
        liste_add_text_str(dlg, I_LISTE, nom_base(o, ctx, uint32_t(e->w[2])).c_str());
        return 1;
    case EV_ITEM:
        if (e->w[1] == I_OK) {
            dlg_terminer(dlg);
            return 1;
        }
        if (e->w[1] == I_DECONNECTER) {
            /* The copy goes too: a next reverse would otherwise skip the dialog and bind its queries to no database. */
            d->database_name[0] = 0;
            d->database_name_copy[0] = 0;
            o->connect_cancelled = 1;
            dlg_terminer(dlg);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

// Identifies the server, picks its catalogue list, then settles the database. r starts at 1 and
// becomes 2 when the server is refused after an alert; the last two lines may replace it with 0.
int32_t db2_rev_connect(cible_descripteur* d)
{
    db2_descripteur* o = db2_de(d);
    contexte_module* ctx = d->ctx;
    o->connect_cancelled = 0;
    int32_t r = 1;
    // An id of 0 stands for an unsupported server and skips the whole database step.
    int32_t id = 0, liste = -1;
    if (strcasecmp(info(d, INFO_NOM_SGBD).c_str(), "DB2") != 0) {
        alerter(d, MSG_NON_SUPPORTE);
        r = 2;
    } else {
        // atoi stops at the first character that is not a digit, so "05.01.0000" gives 5. An empty
        // or unreadable version gives 0, which falls to the default and is refused.
        switch (std::atoi(info(d, INFO_VERSION_SGBD).c_str())) {
        case 2: id = DB2_ID_V21, liste = DB2_LISTE_V21; break;
        case 3: id = DB2_ID_V3, liste = DB2_LISTE_V3; break;
        case 4: id = DB2_ID_V4, liste = DB2_LISTE_V4; break;
        case 5: id = DB2_ID_V5, liste = DB2_LISTE_V5; break;
        default: break;
        }
        if (!id) {
            alerter(d, MSG_NON_SUPPORTE);
            r = 2;
        }
    }
    if (id) {
        d->rev.requetes = db2_requetes(d, liste);
        // When synchronising, the server must have the version the descriptor already carries.
        // Otherwise the server's version replaces it just below.
        if ((d->options & CIBLE_OPT_SYNCHRO) && id != d->dbms_id) {
            alerter(d, MSG_INCOMPATIBLE);
            return 2;
        }
        d->dbms_id = id;
        // A name kept from an earlier connection skips both the catalogue read and the dialog, but
        // the queries are bound again.
        if (d->database_name_copy[0]) {
            requetes_portee(d, d->database_name);
        } else {
            bases_lire(d);
            if (vec_get_nb(ctx, o->databases) == 0) {
                // With nothing to pick from, no dialog opens, and the -1 leads to a return of 0.
                o->database_chosen = -1;
            } else {
                // The dialog's data is the pointer itself, which the dialog procedure reads back
                // with fen_get_data. The dialog is modal, so this local outlives it.
                cible_descripteur* adresse = d;
                fenetre dlg = 0;
                dlg_creer2(ctx, &dlg, 0, d->lib_handle, DLG_BASES, DLG_MODAL, db2_rev_select_db_proc, sizeof adresse, &adresse);
                if (o->connect_cancelled) o->database_chosen = 0;
                else if (o->database_chosen != -1) requetes_portee(d, d->database_name);
            }
            // The list served the dialog only; the chosen name is already in the descriptor.
            db2_bases_liberer(o, ctx);
        }
    }
    if (d->database_name[0]) return r;
    // Reached when no name is stored: a disconnection or the absence of a chosen row gives 0,
    // whatever r holds.
    return (o->connect_cancelled || o->database_chosen == -1) ? 0 : r;
}

// The two checks are independent: a wrong interface version is reported and the DBMS check still
// runs, so a file can raise both alerts. Versions are compared as exact text, not by rank.
int32_t db2_extract_vers(cible_descripteur* d)
{
    char version[15] = "";
    sys_get_str2(d->ctx, d->lib_handle, version, sizeof version, CHAINE_VERSION);
    int32_t r = 1;
    if (std::strcmp(version, d->rev_version) != 0) {
        alerter(d, MSG_VERSION);
        r = 0;
    }
    // The DBMS is compared only when synchronising with a physical target that is really there; a
    // null target or database leaves the version check alone to decide.
    if ((d->options & CIBLE_OPT_SYNCHRO) && !ii_est_nul(&d->phys_target_ii) && d->phys_db) {
        const meta_attr* id = db2_attr(d->ctx, "sgbd", "id");
        if (int32_t(cible_entier(d->phys_db, &d->phys_target_ii, id)) != d->dbms_id) {
            alerter(d, MSG_INCOMPATIBLE);
            return 0;
        }
    }
    return r;
}

void db2_rev_gen_extract_script(cible_descripteur* d)
{
    contexte_module* ctx = d->ctx;
    // A live connection has already had its list chosen by db2_rev_connect. Without one, the list
    // follows the target version in the descriptor.
    if (!(d->options & CIBLE_OPT_LIVE) || !d->rev.requetes) {
        /* The later versions read as version 5, whose list is the nearest. */
        int32_t liste = d->dbms_id == DB2_ID_V21 ? DB2_LISTE_V21 : d->dbms_id == DB2_ID_V3 ? DB2_LISTE_V3
                      : d->dbms_id == DB2_ID_V4 ? DB2_LISTE_V4 : DB2_LISTE_V5;
        d->rev.requetes = db2_requetes(d, liste);
    }
    /* The script goes to a temporary file put in place at the close: a failed write leaves an
    ** older script of that name as it was. */
    fic_attr* types = fic_charger_attr2(ctx, nullptr, ATTR_FICHIERS);
    es_flux flux{};
    int ouvert = es_ouvrir_avec_fa2(ctx, nullptr, &flux, ES_FICHIER, ES_F_DEMANDER, "extract.sql", "Extract Script Generation", types);
    fic_liberer_attr(ctx, types);
    // Nothing is open yet and the file types are already released, so a refused or cancelled file
    // choice can leave here directly.
    if (ouvert != 0) return;

    const std::string n = str_fin_ligne();
    // These labels are read with a null library handle, unlike the interface and version strings,
    // which come from d->lib_handle.
    auto ligne = [&](uint32_t rang) {
        char t[128] = "";
        sys_get_str_ind2(ctx, nullptr, t, sizeof t, 21688, rang);
        return std::string(t);
    };
    char interface[128] = "", version[32] = "";
    sys_get_str2(ctx, d->lib_handle, interface, sizeof interface, CHAINE_INTERFACE);
    sys_get_str2(ctx, d->lib_handle, version, sizeof version, CHAINE_VERSION);
    cible_catalogue_entree e{};
    auto trouver = cible_service<cs_cible_trouver>(d, CS_CIBLE_TROUVER);
    if (trouver) trouver(&e, d->dbms_id);
    std::string script = ligne(0) + n;
    script += ligne(1) + " " + interface + n;
    script += ligne(2) + " " + version + n;
    script += ligne(3) + " " + (d->database_name[0] ? std::string(d->database_name) : std::string("<unspecified>")) + n;
    script += ligne(4) + " " + std::to_string(uint32_t(d->dbms_id)) + n;
    script += ligne(5) + " " + e.nom + " " + e.version + n;
    script += ligne(6) + n;
    try {
        erreur_cadre cadre(ctx);
        // The whole script is assembled in memory and written in one call, so an error while the
        // queries are being built comes before any byte is written.
        script += db2_script_requetes(d);
        es_ecrire_str(ctx, &flux, script.c_str());
    } catch (const erreur_qor& err) {
        // The stream is abandoned before the error is sorted, so a rethrown one does not leave it
        // open. File errors are shown here; the others go on to the caller.
        es_abandonner(ctx, &flux);
        if (err.code != ERR_FICHIER && err.code != ERR_FICHIER_ECRIRE) throw;
        fic_afficher_erreur(ctx, &err);
        return;
    }
    /* A failure found as the file closes was shown there; the completion is not said then. */
    if (es_fermer2(ctx, &flux) != ES_FERME) return;
    alerter(d, MSG_SCRIPT_FINI, ALERTE_INFO);
}

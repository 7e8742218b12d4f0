/*
** repository/sql/sybase/sql_syb_connexion.cpp  --  the Sybase System 10 driver: its table, logon, exchanges
**
** Everything goes to the server as language commands.  Each step that talks
** to the server first points the connection's user data at the queue of
** the handle it serves, so that the client library's two message callbacks
** post there; the step's result is that queue's summary code.  Transactions
** are the driver's own: the server runs unchained, and the first changing
** statement after a logon, a commit or a rollback opens one.
**
** Interface (sql_syb_int.h):  sql_syb_pilote, sql_syb_env_allouer, sql_syb_env_liberer,
**                             sql_syb_echange_debut, sql_syb_resultats, sql_syb_echange_finir,
**                             sql_syb_file_pointer, sql_syb_commande, sql_syb_transact,
**                             sql_syb_texte_vider, sql_syb_texte_ajouter, sql_syb_date_*,
**                             sql_syb_version_lire
*/
#include "repository/sql/sybase/sql_syb_int.h"

#include "platform/base/env_reglages.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

sql_retour poster(sql_connexion* c, const char* etat) { return sql_poster(&c->erreurs, etat); }

/* ---- the two message callbacks --------------------------------------------------------- */

sql_erreur_liste* file_de(CS_CONTEXT* contexte, CS_CONNECTION* con)
{
    // The connection's own user data wins, and the context's, which holds the environment's queue,
    // is the fallback for a message that arrives with no connection or before the connection has
    // been given a queue. Null means that neither is set, and both callbacks then drop the
    // message.
    sql_erreur_liste* l = nullptr;
    CS_INT lu = 0;
    if (con) syb_ct().ct_con_props(con, CS_GET, CS_USERDATA, &l, CS_SIZEOF(l), &lu);
    if (!l && contexte) syb_cs().cs_config(contexte, CS_GET, CS_USERDATA, &l, CS_SIZEOF(l), &lu);
    return l;
}

// Gives the SQLSTATE of a message, cut to five characters. An absent state and "00000" both come
// back empty, which tells the callback to choose a state itself: "42000" stays as it is, while
// "00000" on a real message would read as success.
std::string etat_de(const CS_BYTE* etat, CS_INT longueur)
{
    if (longueur <= 0) return {};
    std::string s(reinterpret_cast<const char*>(etat), size_t(std::min<CS_INT>(longueur, 5)));
    if (s == "00000") return {};
    return s;
}

// Client library callback: turns the library's own message into an entry of the queue file_de
// finds. It returns CS_SUCCEED even when the message is dropped, since a failure return would make
// the library give up the connection.
CS_RETCODE msg_client(CS_CONTEXT* contexte, CS_CONNECTION* con, CS_CLIENTMSG* m)
{
    sql_erreur_liste* l = file_de(contexte, con);
    if (!l) return CS_SUCCEED;
    std::string etat = etat_de(m->sqlstate, m->sqlstatelen);
    if (etat.empty()) {
        // Only the low byte of the packed message number is compared, so 0x0102013F matches 63
        // whatever its upper bytes hold. A number other than 63 or 49 leaves the state empty.
        if ((m->msgnumber & 0xff) == 63) etat = "S1T00";
        else if ((m->msgnumber & 0xff) == 49) etat = "S1000";
    }
    // A message with no state is posted with a null one and keeps its native number. The length is
    // clamped because it comes from the library: a negative value counts as 0, and nothing past
    // the CS_MAX_MSG bytes of the message array is read.
    sql_erreur_poster(l, etat.empty() ? nullptr : etat.c_str(), m->msgnumber, m->msgstring,
                      std::clamp<CS_INT>(m->msgstringlen, 0, CS_MAX_MSG));
    return CS_SUCCEED;
}

// Server message callback, the counterpart of msg_client. Here a missing state is always replaced,
// by severity: 10 gives the warning "01000", 11 gives the error "S1000".
CS_RETCODE msg_serveur(CS_CONTEXT* contexte, CS_CONNECTION* con, CS_SERVERMSG* m)
{
    /* "Changed database context": every "use" says it. */
    if (m->msgnumber == 5701) return CS_SUCCEED;
    sql_erreur_liste* l = file_de(contexte, con);
    if (!l) return CS_SUCCEED;
    std::string etat = etat_de(m->sqlstate, m->sqlstatelen);
    /* Severity 10 and below is information ("Changed language setting" at
    ** logon...): a warning, which must not fail the call that brought it. */
    if (etat.empty()) etat = m->severity <= 10 ? "01000" : "S1000";
    sql_erreur_poster(l, etat.c_str(), m->msgnumber, m->text, std::clamp<CS_INT>(m->textlen, 0, CS_MAX_MSG));
    return CS_SUCCEED;
}

/* ---- connection -------------------------------------------------------------------------- */

sql_retour alloc_connect(sql_env* e, sql_connexion** hdbc)
{
    // Makes the connection usable for a logon without contacting the server: driver block, library
    // connection, its properties, then the command structure. Failures are posted on the
    // environment's queue, not the connection's, which is why connect copies them across when it
    // calls this itself.
    sql_connexion* c = *hdbc;
    sql_syb_env* se = syb_env(e);
    if (!se) return sql_poster(&e->erreurs, "S1000");
    sql_syb_connexion* d = syb_cnx(c);
    if (!d) {
        hmem bloc = 0;
        // The block's members are read below before being set, d->con first of all, so this relies
        // on dc_allouer returning zeroed memory.
        d = static_cast<sql_syb_connexion*>(dc_allouer(e->ctx, sizeof(sql_syb_connexion), &bloc));
        if (!d) return sql_poster(&e->erreurs, "S1001");
        d->bloc = bloc;
        // Attached before the library calls, so the block outlives a failure below: the next call
        // finds it, sees no connection in it and tries again, and free_connect releases it.
        c->donnees[0] = d;
    }
    if (d->con) return SQL_SUCCESS;
    d->sans_transaction = 1;
    const sql_syb_ct& ct = syb_ct();
    // Each step runs only while r is still CS_SUCCEED, so the first failure skips the rest and its
    // code reaches the test at the end.
    CS_RETCODE r = ct.ct_con_alloc(se->contexte, &d->con);
    if (r == CS_SUCCEED) r = ct.ct_con_props(d->con, CS_SET, CS_LOC_PROP, se->locale, CS_UNUSED, nullptr);
    if (r == CS_SUCCEED) {
        char nom[65] = {};
        sys_get_app_info(e->ctx, SYS_INFO_NOM, nom, sizeof nom);
        nom[64] = 0;
        r = ct.ct_con_props(d->con, CS_SET, CS_APPNAME, nom, CS_NULLTERM, nullptr);
    }
    if (r == CS_SUCCEED) {
        // What the library stores is the pointer's own bytes, hence the address of l and the size
        // of a pointer. The queue must therefore stay at this address for as long as the
        // connection can deliver messages.
        sql_erreur_liste* l = &c->erreurs;
        r = ct.ct_con_props(d->con, CS_SET, CS_USERDATA, &l, CS_SIZEOF(l), nullptr);
    }
    if (r == CS_SUCCEED) r = ct.ct_cmd_alloc(d->con, &d->cmd);
    // The command structure is allocated last, so a failure leaves at most the connection to drop.
    // Both handles are reset, because a non-null con is what marks the block as ready.
    if (r != CS_SUCCEED) {
        if (d->con) ct.ct_con_drop(d->con);
        d->con = nullptr;
        d->cmd = nullptr;
        return sql_poster(&e->erreurs, r == CS_MEM_ERROR ? "S1001" : "S1000");
    }
    c->table = &sql_syb_pilote;
    c->pilote = DC_SYBASE;
    return SQL_SUCCESS;
}

// Releases everything alloc_connect made. A failed drop is remembered but does not stop the rest,
// so the memory goes in any case and donnees[0] ends up null, which makes a second call do
// nothing.
sql_retour free_connect(sql_connexion* c)
{
    sql_syb_connexion* d = syb_cnx(c);
    if (!d) return SQL_SUCCESS;
    sql_syb_file_pointer(c, &c->erreurs);
    const sql_syb_ct& ct = syb_ct();
    bool echec = false;
    // The command belongs to the connection and has to be dropped before it.
    if (d->cmd && ct.ct_cmd_drop(d->cmd) != CS_SUCCEED) echec = true;
    d->cmd = nullptr;
    if (d->con && ct.ct_con_drop(d->con) != CS_SUCCEED) echec = true;
    d->con = nullptr;
    if (d->texte_bloc) dc_liberer(c->env->ctx, d->texte_bloc);
    c->donnees[0] = nullptr;
    dc_liberer(c->env->ctx, d->bloc);
    if (echec) return c->erreurs.resume < 0 ? sql_retour(c->erreurs.resume) : sql_poster(&c->erreurs, "S1000");
    return SQL_SUCCESS;
}

sql_retour error(sql_env*, sql_connexion*, sql_stmt*, char*, int32_t*, char*, int16_t, int16_t*) { return SQL_SUCCESS; }

// The queue's summary code, negative once an error has been posted. The functions below read it as
// the outcome of their own step, so the queue must not hold an older error when they start.
sql_retour resume(sql_connexion* c) { return c->erreurs.resume; }

/* The value after `cle` in the data source, up to its ";" or its end; false when too long. */
bool valeur_de(const std::string& source, const char* cle, size_t max, std::string* v)
{
    // The key includes its leading ";", so an attribute at the very start of the source is not
    // found. With ";SERVER=", the source "x;SERVER=alpha;DATABASE=ventes" gives "alpha". A missing
    // key returns true and leaves *v alone, which the caller sees as an empty name.
    size_t p = source.find(cle);
    if (p == std::string::npos) return true;
    p += std::strlen(cle);
    size_t f = source.find(';', p);
    *v = source.substr(p, f == std::string::npos ? std::string::npos : f - p);
    return v->size() <= max;
}

sql_retour connect(sql_connexion* c, const char* dsn, int16_t dsn_len, const char* uid, int16_t uid_len,
                   const char* pwd, int16_t pwd_len)
{
    /* A direct connect may find another driver's data, or no client-library connection yet: it
    ** takes the connection and makes one as SQLDriverConnect does. */
    sql_natif_prendre(c, &sql_syb_pilote);
    // A connection that was closed but not freed still has its handles, and they are used again
    // here. Otherwise alloc_connect builds them on this same connection, h being just the in-out
    // argument it expects.
    if (!syb_cnx(c) || !syb_cnx(c)->con) {
        sql_connexion* h = c;
        sql_retour code = alloc_connect(c->env, &h);
        if (code < 0) {
            sql_erreurs_copier(&c->erreurs, &c->env->erreurs);
            return code;
        }
    }
    sql_syb_connexion* d = syb_cnx(c);
    const sql_syb_ct& ct = syb_ct();
    // From here on, messages must land on this connection's queue, since each test below looks
    // there before posting a general state of its own.
    sql_syb_file_pointer(c, &c->erreurs);
    std::string source(dsn ? dsn : "", dsn ? size_t(std::clamp<int16_t>(dsn_len, 0, 239)) : 0);
    std::string serveur, base;
    /* Longer names are refused, not cut: a cut name would reach another server or database. */
    if (!valeur_de(source, ";SERVER=", 59, &serveur) || !valeur_de(source, ";DATABASE=", 243, &base))
        return poster(c, "S1090");
    if (uid && uid_len > 0 && ct.ct_con_props(d->con, CS_SET, CS_USERNAME, const_cast<char*>(uid), uid_len, nullptr) != CS_SUCCEED)
        return resume(c) < 0 ? resume(c) : poster(c, "S1000");
    // Without a password the property is cleared rather than left alone: the handle may be reused,
    // and would otherwise still carry the password of an earlier logon.
    CS_RETCODE r = pwd && pwd_len > 0
                       ? ct.ct_con_props(d->con, CS_SET, CS_PASSWORD, const_cast<char*>(pwd), pwd_len, nullptr)
                       : ct.ct_con_props(d->con, CS_CLEAR, CS_PASSWORD, nullptr, CS_UNUSED, nullptr);
    if (r != CS_SUCCEED) return resume(c) < 0 ? resume(c) : poster(c, "S1000");
    // With no SERVER in the source, the null name lets the client library pick its default server.
    r = serveur.empty() ? ct.ct_connect(d->con, nullptr, 0)
                        : ct.ct_connect(d->con, const_cast<char*>(serveur.c_str()), CS_NULLTERM);
    if (r != CS_SUCCEED) return resume(c) < 0 ? resume(c) : poster(c, "08001");

    // Once ct_connect has succeeded, each failure must close the logon again. A null state means
    // that the failing call is expected to have posted its message; if the queue shows no error
    // even so, SQL_ERROR is returned, so the caller cannot take the failure for a connection.
    auto echouer = [&](const char* etat) {
        if (etat) poster(c, etat);
        ct.ct_close(d->con, CS_UNUSED);
        sql_retour code = resume(c);
        return code < 0 ? code : sql_retour(SQL_ERROR);
    };
    // All requests are sent as language commands, so a server that does not accept them is of no
    // use to this driver and the logon is given up.
    CS_BOOL oui = CS_FALSE;
    if (ct.ct_capability(d->con, CS_GET, CS_CAP_REQUEST, CS_REQ_LANG, &oui) != CS_SUCCEED || oui != CS_TRUE)
        return echouer("Z1005");
    // The result is not tested. If the version cannot be read it stays 0, which selects the oldest
    // behaviour below: no parameters, and the options set by command text.
    d->version_tds = 0;
    ct.ct_con_props(d->con, CS_GET, CS_TDS_VERSION, &d->version_tds, CS_UNUSED, nullptr);
    d->capacites = 0;
    oui = CS_FALSE;
    /* The client answers from what it asked for at logon; parameters of
    ** language requests exist only from TDS 5.0 on, and sent to an older
    ** server they would be dropped, leaving their names in the text. */
    if (ct.ct_capability(d->con, CS_GET, CS_CAP_REQUEST, CS_REQ_PARAM, &oui) == CS_SUCCEED && oui == CS_TRUE &&
        d->version_tds >= CS_TDS_50)
        d->capacites |= SYB_CAP_PARAMS;
    // Newer protocols take the option through the library, older ones as a command. This limit is
    // TDS 4.6 and the one for the text size is 4.2, so a 4.6 connection sets its date format by
    // command and its text size by option.
    if (d->version_tds > CS_TDS_46) {
        CS_INT ymd = CS_OPT_FMTYMD;
        if (ct.ct_options(d->con, CS_SET, CS_OPT_DATEFORMAT, &ymd, CS_UNUSED, nullptr) != CS_SUCCEED)
            return echouer(nullptr);
    } else if (!sql_syb_commande(c, "set dateformat ymd")) {
        return echouer(nullptr);
    }
    if (d->version_tds > CS_TDS_42) {
        // The largest text or image value the server will return, 2^21 - 1 bytes here, against
        // 32768 for the oldest servers.
        CS_INT taille = 2097151;
        if (ct.ct_options(d->con, CS_SET, CS_OPT_TEXTSIZE, &taille, CS_UNUSED, nullptr) != CS_SUCCEED)
            return echouer(nullptr);
    } else if (!sql_syb_commande(c, "set textsize 32768")) {
        return echouer(nullptr);
    }
    // Chained mode is turned off because the driver opens its transactions itself, through
    // SYB_BEGIN. The result is not tested here, but an error message it brings is caught by the
    // queue test before the return.
    CS_BOOL non = CS_FALSE;
    ct.ct_options(d->con, CS_SET, CS_OPT_CHAINXACTS, &non, CS_UNUSED, nullptr);
    if (!base.empty()) {
        /* A database name is an identifier: brackets or quotes in it would end the command. */
        std::string texte = "use " + base;
        if (base.find_first_of(" \t\r\n;'\"[]") != std::string::npos) return echouer("S1009");
        if (!sql_syb_commande(c, texte.c_str())) return echouer(nullptr);
    }
    // Catches errors posted by calls whose result was not looked at. Without it the logon would
    // stay open while the function returned an error code.
    if (resume(c) < 0) return echouer(nullptr);
    d->sans_transaction = 1;
    return resume(c);
}

sql_retour driver_connect(sql_connexion* c, uint32_t fenetre, const char* in, int16_t len_in, char* out,
                          int16_t max_out, int16_t* len_out, uint16_t completion)
{
    return sql_natif_driver_connect(c, fenetre, in, len_in, out, max_out, len_out, completion, &sql_syb_pilote,
                                    DC_SYBASE, false);
}

sql_retour disconnect(sql_connexion* c)
{
    sql_syb_connexion* d = syb_cnx(c);
    // Nothing is freed here: the connection and command handles stay in the block for a later
    // connect, and only free_connect drops them.
    if (!d || !d->con) return SQL_SUCCESS;
    sql_syb_file_pointer(c, &c->erreurs);
    if (syb_ct().ct_close(d->con, CS_UNUSED) != CS_SUCCEED) {
        /* Pending results keep a connection open: a forced close ends it anyway. */
        if (syb_ct().ct_close(d->con, CS_FORCE_CLOSE) != CS_SUCCEED) return resume(c) < 0 ? resume(c) : poster(c, "S1000");
    }
    // The server ends an open transaction with the connection, so the next logon starts with none.
    d->sans_transaction = 1;
    return SQL_SUCCESS;
}

sql_retour set_connect_option(sql_connexion* c, uint16_t option, sql_ulen valeur)
{
    // The isolation level is the one option handled. Value 2 becomes server level 1 and value 8
    // level 3; 1 and 4 are valid requests that are refused as unsupported (S1C00), and anything
    // else is an invalid argument (S1009).
    if (option != 108) return poster(c, "S1C00");
    sql_syb_connexion* d = syb_cnx(c);
    if (!c->connecte || !d || !d->con) return poster(c, "08003");
    CS_INT niveau;
    switch (valeur) {
    case 2: niveau = 1; break;
    case 8: niveau = 3; break;
    case 1:
    case 4: return poster(c, "S1C00");
    default: return poster(c, "S1009");
    }
    sql_syb_file_pointer(c, &c->erreurs);
    // S1000 is added only when the failed call left no error of its own, so that a more precise
    // message stays the result.
    if (syb_ct().ct_options(d->con, CS_SET, CS_OPT_ISOLATION, &niveau, CS_UNUSED, nullptr) != CS_SUCCEED &&
        resume(c) >= 0)
        return poster(c, "S1000");
    return resume(c);
}

/* Indexed by the ODBC 2 function id: the Oracle driver's, without SQLColumns,
** SQLForeignKeys and SQLPrimaryKeys. */
const char fonctions_sybase[74] = "x11111010111111111011111xxxxxxxxxxxxxxxx0100100100010010000100001000010x1";

sql_retour get_functions(sql_connexion* c, uint16_t f, uint16_t* existe)
{
    return sql_natif_get_functions(c, fonctions_sybase, f, existe);
}

/* ---- SQLGetInfo ------------------------------------------------------------------------------ */

char version_lue[242];

// Binding callback for info_version, called by lignes before the first fetch; returning 1 lets the
// fetch go on. The buffer has 242 bytes and maxlength is 241, so its last byte keeps the zero
// written by info_version. It is shared by all connections and holds one answer at a time.
CS_INT version_lier(sql_syb_echange* e)
{
    CS_DATAFMT f{};
    f.datatype = CS_CHAR_TYPE;
    f.format = CS_FMT_NULLTERM;
    f.maxlength = 241;
    f.count = 1;
    return syb_ct().ct_bind(e->cmd, 1, &f, version_lue, nullptr, nullptr) == CS_SUCCEED ? 1 : 0;
}

sql_retour info_version(sql_connexion* c, uint16_t type, void* tampon, int16_t max, int16_t* longueur)
{
    sql_syb_connexion* d = syb_cnx(c);
    if (!c->connecte || !d || !d->con) return poster(c, "08003");
    sql_syb_echange e;
    if (!sql_syb_echange_debut(&e, c, nullptr, d->cmd)) return resume(c);
    std::memset(version_lue, 0, sizeof version_lue);
    // Set after sql_syb_echange_debut, which zeroes the whole structure and would erase it. Entry
    // 0 is the one in use while the first command's results are read.
    e.entrees[0].lier = version_lier;
    // A local array, since ct_command takes a non-const pointer. The connection's own text buffer
    // is not touched.
    char texte[] = "select @@version";
    if (syb_ct().ct_command(d->cmd, CS_LANG_CMD, texte, CS_NULLTERM, CS_UNUSED) != CS_SUCCEED)
        return resume(c) < 0 ? resume(c) : poster(c, "S1000");
    sql_syb_echange_finir(&e);
    if (resume(c) < 0) return resume(c);
    // A command can fail without posting any message; the exchange's own error count reveals it.
    if (e.erreurs) return poster(c, "S1000");
    std::string nom, version;
    sql_syb_version_lire(version_lue, &nom, &version);
    std::string reponse = nom;
    // Type 18 wants the form ##.##.####: "10.0.2" becomes "10.00.0002". Parts that sscanf does not
    // find stay 0, so "10.0" gives "10.00.0000". Three ints of at most 11 characters, two dots and
    // the zero make 36 bytes, within the 40 of v. Type 17 returns the name.
    if (type == 18) {
        int n[3] = {0, 0, 0};
        std::sscanf(version.c_str(), "%d.%d.%d", &n[0], &n[1], &n[2]);
        char v[40];
        std::snprintf(v, sizeof v, "%02d.%02d.%04d", n[0], n[1], n[2]);
        reponse = v;
    }
    return sql_info_chaine(c, type, tampon, max, longueur, reponse.c_str());
}

sql_retour get_info(sql_connexion* c, uint16_t type, void* tampon, int16_t max, int16_t* longueur)
{
    // Constants answer without the server, so they work before a logon; types 17 and 18 run a
    // query and need an open connection with no pending results.
    switch (type) {
    case 1:
    case 9:
    case 15:
    case 46: return sql_info_entier16(c, type, tampon, max, longueur, 1);
    case 6: return sql_info_chaine(c, type, tampon, max, longueur, "\\VQSYBASE10");
    case 17:
    case 18: return info_version(c, type, tampon, max, longueur);
    case 26: return sql_info_entier32(c, type, tampon, max, longueur, 14);
    case 52: return sql_info_entier32(c, type, tampon, max, longueur, 1);
    case 104: return sql_info_entier32(c, type, tampon, max, longueur, 1962);
    default: return poster(c, "IM001");
    }
}

sql_retour data_sources(sql_env* e, uint16_t, char* dsn, int16_t dsn_max, int16_t* dsn_len, char* descr,
                        int16_t descr_max, int16_t* descr_len)
{
    return sql_natif_source(e, DC_SYBASE, "\\VQSYBASE10", DC_TEXTE_SYBASE, dsn, dsn_max, dsn_len, descr, descr_max, descr_len);
}

// Stands in for the functions this driver does not offer. As a template, its remaining parameters
// are deduced from the type of the table entry it initialises, so one definition fits each
// signature that starts with a statement handle.
template <class... A>
sql_retour absente_stmt(sql_stmt* s, A...) { return sql_poster(&s->erreurs, "IM001"); }
// The same for entries whose first argument is a connection.
template <class... A>
sql_retour absente_cnx(sql_connexion* c, A...) { return sql_poster(&c->erreurs, "IM001"); }

} // namespace

/* ---- environment ------------------------------------------------------------------------------- */

sql_retour sql_syb_env_allouer(sql_env* env)
{
    const sql_syb_cs& cs = syb_cs();
    const sql_syb_ct& ct = syb_ct();
    hmem bloc = 0;
    auto* d = static_cast<sql_syb_env*>(dc_allouer(env->ctx, sizeof(sql_syb_env), &bloc));
    if (!d) return sql_poster(&env->erreurs, "S1001");
    d->bloc = bloc;
    // How far the setup got, which decides what the failure branch undoes: 1 when the context
    // exists, 2 when the client library is initialised on it, 3 when the locale is allocated.
    int etape = 0;
    CS_RETCODE r = cs.cs_ctx_alloc(CS_VERSION_100, &d->contexte);
    if (r == CS_SUCCEED) {
        etape = 1;
        r = ct.ct_init(d->contexte, CS_VERSION_100);
    }
    if (r == CS_SUCCEED) {
        etape = 2;
        // Both callbacks are installed on the context, before any connection exists, because a
        // connection takes over its context's callbacks when it is allocated.
        r = ct.ct_callback(d->contexte, nullptr, CS_SET, CS_CLIENTMSG_CB, reinterpret_cast<CS_VOID*>(msg_client));
    }
    if (r == CS_SUCCEED)
        r = ct.ct_callback(d->contexte, nullptr, CS_SET, CS_SERVERMSG_CB, reinterpret_cast<CS_VOID*>(msg_serveur));
    if (r == CS_SUCCEED) r = cs.cs_loc_alloc(d->contexte, &d->locale);
    if (r == CS_SUCCEED) {
        etape = 3;
        // The environment's queue becomes the context's user data, where file_de looks when a
        // connection gives none.
        sql_erreur_liste* l = &env->erreurs;
        r = cs.cs_config(d->contexte, CS_SET, CS_USERDATA, &l, CS_SIZEOF(l), nullptr);
    }
    if (r == CS_SUCCEED) {
        CS_INT sans_limite = CS_NO_LIMIT;
        r = ct.ct_config(d->contexte, CS_SET, CS_TEXTLIMIT, &sans_limite, CS_UNUSED, nullptr);
    }
    if (r == CS_SUCCEED) {
        // Descriptions prepared once for the whole environment; 8 is the size of a CS_DATETIME,
        // two 4-byte integers.
        d->format_char.datatype = CS_CHAR_TYPE;
        d->format_date.datatype = CS_DATETIME_TYPE;
        d->format_date.maxlength = 8;
        r = cs.cs_locale(d->contexte, CS_SET, d->locale, CS_LC_ALL, nullptr, CS_UNUSED, nullptr);
    }
    if (r == CS_SUCCEED) {
        /* The date conversion format is the client's own: dates cross the driver
        ** as binary values, never through text, so a library that keeps its
        ** default is as good. */
        CS_INT format = CS_DATES_YMD3_YYYY;
        cs.cs_dt_info(d->contexte, CS_SET, d->locale, CS_DT_CONVFMT, CS_UNUSED, &format, CS_SIZEOF(format), nullptr);
    }
    // Undone in the reverse order of creation: the locale needs its context, and the library must
    // be left before the context is dropped.
    if (r != CS_SUCCEED) {
        if (etape >= 3) cs.cs_loc_drop(d->contexte, d->locale);
        if (etape >= 2) ct.ct_exit(d->contexte, CS_FORCE_EXIT);
        if (etape >= 1) cs.cs_ctx_drop(d->contexte);
        dc_liberer(env->ctx, bloc);
        return sql_poster(&env->erreurs, r == CS_MEM_ERROR ? "S1001" : "S1000");
    }
    // Published only when complete. After a failure syb_env stays null, and alloc_connect answers
    // S1000 instead of using a half-built context.
    env->pilote_sybase[0] = d;
    return SQL_SUCCESS;
}

sql_retour sql_syb_env_liberer(sql_env* env)
{
    sql_syb_env* d = syb_env(env);
    if (!d) return SQL_SUCCESS;
    // The forced exit ends connections that are still open, so it comes before the locale and the
    // context they use are dropped. The pointer is then reset, which makes a second call harmless.
    syb_ct().ct_exit(d->contexte, CS_FORCE_EXIT);
    syb_cs().cs_loc_drop(d->contexte, d->locale);
    syb_cs().cs_ctx_drop(d->contexte);
    env->pilote_sybase[0] = nullptr;
    dc_liberer(env->ctx, d->bloc);
    return SQL_SUCCESS;
}

/* ---- exchanges ---------------------------------------------------------------------------------- */

void sql_syb_file_pointer(sql_connexion* c, sql_erreur_liste* l)
{
    // The setting stays until the next call, so an exchange that does not redirect it would post
    // to the handle served before. With no connection there is nothing to set.
    sql_syb_connexion* d = syb_cnx(c);
    if (d && d->con) syb_ct().ct_con_props(d->con, CS_SET, CS_USERDATA, &l, CS_SIZEOF(l), nullptr);
}

bool sql_syb_echange_debut(sql_syb_echange* e, sql_connexion* c, sql_stmt* s, CS_COMMAND* cmd)
{
    // Opens an exchange: chooses the queue, checks that the connection is free and alive, then
    // resets the structure. False means that the reason is already posted and *e must not be used.
    sql_erreur_liste* l = s ? &s->erreurs : &c->erreurs;
    sql_syb_file_pointer(c, l);
    if (sql_stmt* tete = c->stmts) {
        // The statements form a ring, so the walk stops when it is back at its head. The statement
        // being served is not skipped: its own SYB_RESULTAT flag must be cleared before it starts
        // another exchange.
        sql_stmt* t = tete;
        do {
            if (syb_st(t) && (syb_st(t)->flags & SYB_RESULTAT)) {
                /* One connection serves one result set at a time. */
                sql_erreur_poster(l, "S1000", 0, "[VQSYBASE10] another statement of the connection has pending results",
                                  SQL_NTS);
                return false;
            }
            t = t->suivant;
        } while (t != tete);
    }
    sql_syb_connexion* d = syb_cnx(c);
    CS_INT statut = 0;
    if (!d || !d->con ||
        syb_ct().ct_con_props(d->con, CS_GET, CS_CON_STATUS, &statut, CS_UNUSED, nullptr) != CS_SUCCEED ||
        !(statut & CS_CONSTAT_CONNECTED) || (statut & CS_CONSTAT_DEAD)) {
        // Posted on the connection's queue even when a statement is served, since the loss
        // concerns the connection as a whole.
        sql_poster(&c->erreurs, "08S01");
        if (s) sql_poster(&s->erreurs, "08S01");
        return false;
    }
    // Callers here go straight on to sql_syb_resultats without setting etat, so the zero state has
    // to be SYB_ECH_ENVOYER. Callbacks are set in the entries after this point.
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    e->c = c;
    e->s = s;
    e->cmd = cmd;
    return true;
}

namespace {

// The entry of the command whose results are being read. Commands beyond the table's size share
// the last entry.
sql_syb_entree& entree(sql_syb_echange* e) { return e->entrees[std::min<uint32_t>(e->courant, SYB_ENTREES - 1)]; }

void annuler_tout(sql_syb_echange* e)
{
    // When even the cancel fails, the connection is in an unknown state and is closed by force.
    // The next sql_syb_echange_debut then finds it not connected and posts 08S01.
    if (syb_ct().ct_cancel(nullptr, e->cmd, CS_CANCEL_ALL) != CS_SUCCEED) {
        sql_syb_connexion* d = syb_cnx(e->c);
        syb_ct().ct_close(d->con, CS_FORCE_CLOSE);
        e->c->connecte = 0;
    }
}

/* The rows of the current entry: CS_END_DATA at their end, else what stopped them. */
CS_INT lignes(sql_syb_echange* e)
{
    sql_syb_entree& en = entree(e);
    // etat_lignes is 0 before the first fetch, 1 while rows are read and 2 after the last one.
    // Binding must precede the first ct_fetch and is done once, so a call that resumes after a
    // pause goes directly to the loop.
    if (en.etat_lignes == 0) {
        en.etat_lignes = 1;
        if (en.lier) {
            CS_INT v = en.lier(e);
            if (v != 1) {
                /* Rows that cannot be bound are not read: the exchange ends in error. */
                ++e->erreurs;
                en.echec = 1;
                annuler_tout(e);
                e->etat = SYB_ECH_FINI;
                return CS_END_RESULTS;
            }
        }
    }
    for (;;) {
        CS_INT n = 0;
        CS_RETCODE r = syb_ct().ct_fetch(e->cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &n);
        if (r == CS_END_DATA) {
            // Back to 0, because the CS_CMD_DONE that follows adds the server's row count to this
            // field; the size of the last batch would otherwise be counted twice.
            en.lignes = 0;
            en.etat_lignes = 2;
            return CS_END_DATA;
        }
        if (r != CS_SUCCEED && r != CS_ROW_FAIL) {
            ++e->erreurs;
            en.echec = 1;
            en.lignes = 0;
            annuler_tout(e);
            e->etat = SYB_ECH_FINI;
            return CS_END_RESULTS;
        }
        /* A row that could not be copied whole stops the fetch without being
        ** counted: it is in the arrays after the others, its indicator set. */
        if (r == CS_ROW_FAIL) ++n;
        en.lignes = n;
        en.total += n;
        // The callback sees one batch, already in the bound arrays. A value other than 1 leaves
        // the loop with the state still SYB_ECH_LIGNES, so the next sql_syb_resultats continues
        // with the following batch. Without a callback the rows are simply read through to the
        // end.
        if (en.ligne) {
            CS_INT v = en.ligne(e);
            if (v != 1) return v;
        }
    }
}

} // namespace

CS_INT sql_syb_resultats(sql_syb_echange* e)
{
    const sql_syb_ct& ct = syb_ct();
    // Advances the exchange to its next stopping point. CS_ROW_RESULT announces rows not yet
    // fetched, 1 means that the row callback paused the reading, and CS_END_RESULTS means the end,
    // after success or failure alike: e->erreurs tells which.
    switch (e->etat) {
    case SYB_ECH_ENVOYER: {
        CS_RETCODE r = ct.ct_send(e->cmd);
        /* A command whose earlier results were cancelled reports the cancel
        ** once, at its next send, which it then makes. */
        if (r == CS_CANCELED) r = ct.ct_send(e->cmd);
        if (r != CS_SUCCEED) {
            annuler_tout(e);
            ++e->erreurs;
            e->etat = SYB_ECH_FINI;
            return CS_END_RESULTS;
        }
        e->etat = SYB_ECH_RESULTATS;
        break;
    }
    case SYB_ECH_LIGNES: {
        CS_INT v = lignes(e);
        if (v == CS_END_RESULTS) return v;
        if (v != CS_END_DATA) return 1;
        e->etat = SYB_ECH_RESULTATS;
        break;
    }
    // Further calls after the end keep giving the same answer, with no call to the library.
    case SYB_ECH_FINI: return CS_END_RESULTS;
    default: break;
    }
    for (;;) {
        CS_INT type = 0;
        CS_RETCODE r = ct.ct_results(e->cmd, &type);
        if (r == CS_END_RESULTS) {
            e->etat = SYB_ECH_FINI;
            return CS_END_RESULTS;
        }
        if (r != CS_SUCCEED) {
            ++e->erreurs;
            annuler_tout(e);
            e->etat = SYB_ECH_FINI;
            return CS_END_RESULTS;
        }
        switch (type) {
        case CS_ROW_RESULT:
        // Returned before anything is fetched, so that the caller can describe the columns and set
        // its callbacks; the next call does the reading.
        case CS_CURSOR_RESULT: e->etat = SYB_ECH_LIGNES; return CS_ROW_RESULT;
        // Returned parameters are not used, but they must be discarded before ct_results can move
        // on.
        case CS_PARAM_RESULT: ct.ct_cancel(nullptr, e->cmd, CS_CANCEL_CURRENT); break;
        case CS_CMD_DONE: {
            sql_syb_entree& en = entree(e);
            // -1 means that the command has no row count. An update of 3 rows adds 3 to its entry,
            // then courant moves to the next one, unless garder holds it or the last entry is
            // reached.
            CS_INT n = -1;
            if (ct.ct_res_info(e->cmd, CS_ROW_COUNT, &n, CS_UNUSED, nullptr) == CS_SUCCEED && n != -1) en.lignes += n;
            if (!en.garder && e->courant < SYB_ENTREES - 1) ++e->courant;
            break;
        }
        case CS_CMD_FAIL:
            // A failed command does not end the exchange: the remaining results still have to be
            // read before the connection can take another command.
            entree(e).echec = 1;
            ++e->erreurs;
            break;
        default: break;
        }
    }
}

void sql_syb_echange_finir(sql_syb_echange* e)
{
    // Reads to the end, rows included, since results left unread would keep the connection busy.
    // The loop finishes on errors too, as each of them puts the exchange in SYB_ECH_FINI.
    while (sql_syb_resultats(e) != CS_END_RESULTS) {
    }
}

bool sql_syb_commande(sql_connexion* c, const char* texte)
{
    // Runs one command on the connection's own command structure and waits for its end. False does
    // not guarantee that a message was posted, so callers check the queue. The text must not point
    // into d->texte, which is emptied before the copy.
    sql_syb_connexion* d = syb_cnx(c);
    sql_syb_echange e;
    if (!sql_syb_echange_debut(&e, c, nullptr, d->cmd)) return false;
    sql_syb_texte_vider(c);
    if (!sql_syb_texte_ajouter(c, texte, std::strlen(texte))) {
        poster(c, "S1001");
        return false;
    }
    if (syb_ct().ct_command(d->cmd, CS_LANG_CMD, d->texte, CS_NULLTERM, CS_UNUSED) != CS_SUCCEED) return false;
    sql_syb_echange_finir(&e);
    return e.erreurs == 0;
}

sql_retour sql_syb_transact(sql_env*, sql_connexion* c, uint16_t type)
{
    const char* texte = nullptr;
    switch (type) {
    case SQL_COMMIT: texte = "commit transaction"; break;
    case SQL_ROLLBACK: texte = "rollback transaction"; break;
    case SYB_BEGIN: texte = "begin transaction"; break;
    default: return poster(c, "S1012");
    }
    sql_syb_connexion* d = syb_cnx(c);
    if (!d || !d->con) return poster(c, "08003");
    // Set before the command is sent: after a commit or rollback, even a failed one, the driver
    // considers that no transaction is open, and only a successful begin clears the flag.
    d->sans_transaction = 1;
    bool fait = sql_syb_commande(c, texte);
    if (fait && type == SYB_BEGIN) d->sans_transaction = 0;
    /* A command the server failed without a message of its own must not read as done. */
    if (!fait && resume(c) >= 0) return poster(c, "S1000");
    return resume(c);
}

void sql_syb_texte_vider(sql_connexion* c)
{
    sql_syb_connexion* d = syb_cnx(c);
    d->texte_long = 0;
    if (d->texte) d->texte[0] = 0;
}

bool sql_syb_texte_ajouter(sql_connexion* c, const char* texte, size_t n)
{
    sql_syb_connexion* d = syb_cnx(c);
    // The length wanted counts the final zero. The limit keeps it within a signed 32-bit length,
    // and so within the 32-bit fields too.
    size_t voulu = size_t(d->texte_long) + n + 1;
    if (voulu > 0x7fffffffu) return false;
    if (voulu > d->texte_taille) {
        // Rounded up to a multiple of 128 so that small additions do not each reallocate: 100
        // gives 128, 129 gives 256.
        size_t taille = (voulu + 127) / 128 * 128;
        hmem bloc = 0;
        auto* p = static_cast<char*>(dc_allouer(c->env->ctx, taille, &bloc));
        if (!p) return false;
        // The + 1 takes the final zero along. The old block is released only after the copy, and a
        // failed allocation returns earlier, leaving the existing text intact. Since that block
        // goes away here, the text being added must not lie inside it.
        if (d->texte) std::memcpy(p, d->texte, d->texte_long + 1);
        if (d->texte_bloc) dc_liberer(c->env->ctx, d->texte_bloc);
        d->texte = p;
        d->texte_bloc = bloc;
        d->texte_taille = uint32_t(taille);
    }
    std::memcpy(d->texte + d->texte_long, texte, n);
    d->texte_long += uint32_t(n);
    d->texte[d->texte_long] = 0;
    return true;
}

/* ---- dates ------------------------------------------------------------------------------------------ */

namespace {

/* Days from 1970-01-01 of a proleptic Gregorian date, and back. */
int64_t jours_civils(int64_t a, int64_t m, int64_t j)
{
    // Years are counted from March, so that the leap day is the last day of its year: January and
    // February belong to the year before.
    a -= m <= 2;
    // Division rounded down, also for negative years: -1 gives era -1, where plain C++ division
    // would give 0. ae then stays within 0 to 399.
    int64_t ere = (a >= 0 ? a : a - 399) / 400;
    int64_t ae = a - ere * 400;
    // Day within the March-based year, from 0: 1 March gives 0 and 1 January gives (153 * 10 + 2)
    // / 5 = 306.
    int64_t jda = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + j - 1;
    int64_t jde = ae * 365 + ae / 4 - ae / 100 + jda;
    // An era of 400 years has 146097 days, and 719468 is the day number of 1970-01-01. For that
    // date: era 4, ae 369, jda 306, jde 135080, and 584388 + 135080 - 719468 = 0.
    return ere * 146097 + jde - 719468;
}

void date_civile(int64_t z, int64_t* a, int64_t* m, int64_t* j)
{
    // The inverse of jours_civils, step by step. For z = 0: era 4, jde 135080, ae 369, jda 306, mp
    // 10, hence day 1, month 1 and, January moving to the next year, 1970.
    z += 719468;
    int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
    int64_t jde = z - ere * 146097;
    // The three corrections take out the leap days before dividing by 365; without them the last
    // days of a cycle would fall in the following year.
    int64_t ae = (jde - jde / 1460 + jde / 36524 - jde / 146096) / 365;
    int64_t jda = jde - (365 * ae + ae / 4 - ae / 100);
    int64_t mp = (5 * jda + 2) / 153;
    *j = jda - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *a = ae + ere * 400 + (*m <= 2);
}

// Day 0 of the server's datetime, which counts from 1900-01-01: -25567 on the 1970 scale.
const int64_t JOURS_1900 = jours_civils(1900, 1, 1);

} // namespace

CS_DATETIME sql_syb_date_vers(const sql_timestamp& t)
{
    CS_DATETIME d{};
    // Days relative to 1900, so 1900-01-02 gives 1 and earlier dates are negative. The fields are
    // not checked here and must form a real date.
    d.dtdays = CS_INT(jours_civils(t.annee, t.mois, t.jour) - JOURS_1900);
    /* Rounded to the nearest 1/300 s, not cut: a value read back and written again stays the same. */
    int64_t ticks = std::min<int64_t>((int64_t(t.fraction) * 300 + 500000000) / 1000000000, 299);
    // Time since midnight in 1/300 s: noon is 43200 * 300 = 12960000. The cap on ticks matters for
    // a fraction such as .999, which rounds to 300: held at 299 it stays in its second and cannot
    // spill over into the next day.
    d.dttime = CS_INT(((int64_t(t.heure) * 60 + t.minute) * 60 + t.seconde) * 300 + ticks);
    return d;
}

sql_timestamp sql_syb_date_depuis(const CS_DATETIME& d)
{
    sql_timestamp t{};
    int64_t a, m, j;
    date_civile(int64_t(d.dtdays) + JOURS_1900, &a, &m, &j);
    t.annee = int16_t(a);
    t.mois = int16_t(m);
    t.jour = int16_t(j);
    int64_t ticks = uint32_t(d.dttime);
    // Whole seconds; the remaining ticks become milliseconds, cut down. 2 ticks give 6 ms, and
    // sql_syb_date_vers turns 6 ms back into 2 (1.8 + 0.5, cut), so the round trip is stable.
    int64_t secondes = ticks / 300;
    t.heure = int16_t(secondes / 3600 % 24);
    t.minute = int16_t(secondes / 60 % 60);
    t.seconde = int16_t(secondes % 60);
    /* Milliseconds as the server rounds them: 1/300 s steps. */
    t.fraction = uint32_t((ticks % 300) * 10 / 3) * 1000000u;
    return t;
}

void sql_syb_version_lire(const char* texte, std::string* nom, std::string* version)
{
    // Splits a server's version text into name and number. A null text counts as empty and gives
    // two empty strings.
    std::string t = texte ? texte : "";
    size_t b = t.find('/');
    if (b != std::string::npos) {
        *nom = t.substr(0, b);
        // "SQL Server/10.0.2/P" gives "SQL Server" and "10.0.2". With a single slash the version
        // runs to the end of the text.
        size_t b2 = t.find('/', b + 1);
        *version = t.substr(b + 1, b2 == std::string::npos ? std::string::npos : b2 - b - 1);
        return;
    }
    size_t p = t.find('.');
    if (p == std::string::npos) {
        /* Neither shape: the whole text is both. */
        *nom = t;
        *version = t;
        return;
    }
    // Without a slash, the version is the word around the first dot and the name is what stands
    // before it: "Serveur SQL 4.9.2 beta" gives "Serveur SQL" and "4.9.2". If no blank precedes
    // the dot, the name is empty and the version starts the text.
    size_t debut = t.find_last_of(" \t", p);
    *nom = debut == std::string::npos ? std::string() : t.substr(0, debut);
    size_t v = debut == std::string::npos ? 0 : debut + 1;
    size_t f = t.find_first_of(" \t", p);
    *version = t.substr(v, f == std::string::npos ? std::string::npos : f - v);
}

// The entries are positional: each must stay at its index, and a function that is not offered
// keeps its place with one of the absente templates, which answer IM001.
const sql_pilote_table sql_syb_pilote = {
    alloc_connect,                          /* 0 */
    sql_syb_alloc_stmt,                     /* 1 */
    sql_syb_bind_col,                       /* 2 */
    sql_syb_bind_parameter,                 /* 3 */
    sql_syb_cancel,                         /* 4 */
    absente_stmt,                           /* 5 SQLColAttributes */
    connect,                                /* 6 */
    absente_stmt,                           /* 7 SQLDescribeCol */
    disconnect,                             /* 8 */
    error,                                  /* 9 */
    sql_syb_exec_direct,                    /* 10 */
    sql_syb_execute,                        /* 11 */
    sql_syb_fetch,                          /* 12 */
    free_connect,                           /* 13 */
    sql_syb_free_stmt,                      /* 14 */
    sql_syb_get_cursor_name,                /* 15 */
    absente_stmt,                           /* 16 SQLNumResultCols */
    sql_syb_prepare,                        /* 17 */
    sql_syb_row_count,                      /* 18 */
    sql_syb_set_cursor_name,                /* 19 */
    sql_syb_set_param,                      /* 20 */
    sql_syb_transact,                       /* 21 */
    absente_stmt,                           /* 22 SQLColumns */
    driver_connect,                         /* 23 */
    absente_cnx,                            /* 24 SQLGetConnectOption */
    absente_stmt,                           /* 25 SQLGetData */
    get_functions,                          /* 26 */
    get_info,                               /* 27 */
    absente_stmt,                           /* 28 SQLGetStmtOption */
    sql_syb_get_type_info,                  /* 29 */
    absente_stmt,                           /* 30 SQLParamData */
    absente_stmt,                           /* 31 SQLPutData */
    set_connect_option,                     /* 32 */
    sql_syb_set_stmt_option,                /* 33 */
    absente_stmt,                           /* 34 SQLSpecialColumns */
    absente_stmt,                           /* 35 SQLStatistics */
    sql_syb_tables,                         /* 36 */
    absente_cnx,                            /* 37 SQLBrowseConnect */
    absente_stmt,                           /* 38 SQLColumnPrivileges */
    data_sources,                           /* 39 */
    absente_stmt,                           /* 40 SQLDescribeParam */
    sql_syb_extended_fetch,                 /* 41 */
    absente_stmt,                           /* 42 SQLForeignKeys */
    absente_stmt,                           /* 43 SQLMoreResults */
    absente_cnx,                            /* 44 SQLNativeSql */
    absente_stmt,                           /* 45 SQLNumParams */
    sql_syb_param_options,                  /* 46 */
    absente_stmt,                           /* 47 SQLPrimaryKeys */
    absente_stmt,                           /* 48 SQLProcedureColumns */
    absente_stmt,                           /* 49 SQLProcedures */
    absente_stmt,                           /* 50 SQLSetPos */
    sql_syb_set_scroll_options,             /* 51 */
    absente_stmt,                           /* 52 SQLTablePrivileges */
};

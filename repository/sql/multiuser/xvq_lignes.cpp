/*
** repository/sql/multiuser/xvq_lignes.cpp  --  rows of the control tables, the storage version, zControl, server time
**
** The control tables are read and written one row at a time by key, far
** less often than the data tables (a few statements per control
** transaction), so each operation builds its text from the columns it is
** given and binds the caller's variables directly.  Values always travel as
** parameters; the only numbers put into texts are keys the module holds.
**
** Interface (xvq.h):  db_xvq_texte_*, db_xvq_ligne_*, db_xvq_stmt_executer, db_xvq_texte_executer,
**                     xvq_pstr_*, xvq_est_erreur, xvq_commit, db_xvq_version_*, xvq_version_acceptee,
**                     db_xvq_creer_fin, db_xvq_chunk_is_updated, db_xvq_chunk_set_is_updated,
**                     db_xvq_control_init, xvq_secondes, db_xvq_maintenant
** Calls:  repository/sql/storage (statements, the checker, the server's clock)
*/
#include "repository/sql/multiuser/xvq.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "repository/store/db_corps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

/* Column lists: ", " between names, ",\n\t" before every fifth. */
void colonnes(std::string& t, xvq_cols cols, const char* suffixe)
{
    size_t i = 0;
    for (const xvq_col& c : cols) {
        if (i) t += (i % 5 == 0) ? ",\n\t" : ", ";
        t += c.col->hname;
        t += suffixe;
        ++i;
    }
}

// An empty key list adds no WHERE at all, so the statement covers every row of the table.
// db_xvq_version_ecrire relies on this in its unkeyed form.
void condition(std::string& t, xvq_cols cles)
{
    bool premier = true;
    for (const xvq_col& c : cles) {
        t += premier ? "\nWHERE " : " AND ";
        t += c.col->hname;
        t += " = ?";
        premier = false;
    }
}

// The statement is released through the context it keeps in st->s, so the deleter carries no state
// of its own and stmt_ptr can be declared before any statement exists.
struct stmt_libere {
    void operator()(xvq_stmt* st) const
    {
        if (st) db_stmt_liberer(st->s, st);
    }
};
using stmt_ptr = std::unique_ptr<xvq_stmt, stmt_libere>;

/* The given statement, or one built from `texte` and released at the end. */
xvq_stmt* statement(xvq_contexte* s, xvq_stmt* st, const std::string& texte, stmt_ptr& propre)
{
    // A statement passed in stays the caller's: propre remains empty and texte is ignored, which
    // is why callers hand over an empty string in that case.
    if (st) return st;
    xvq_flux f;
    f.texte = texte;
    propre.reset(db_xvq_stmt_creer(s, &f, 1, nullptr, 1, 1));
    return propre.get();
}

// The index i is taken by reference, so successive calls number their parameters in one run. An
// UPDATE with two set columns and one key binds 0 and 1, then 2 for the key, matching the order of
// the question marks in the text.
void parametres(xvq_contexte* s, xvq_stmt* st, uint16_t& i, xvq_cols cols)
{
    for (const xvq_col& c : cols) db_stmt_param_lier(s, st, i++, c.col->htype, nullptr, c.valeur);
}

sql_len executer(xvq_contexte* s, xvq_stmt* st)
{
    db_stmt_params_copier(s, st, 0);
    return db_stmt_executer(s, st, 1);
}

// Fetches at most one row and returns the result of that single fetch, which callers test as zero
// for no row. Parameters and result columns are numbered separately, hence the reset of i between
// the two bindings.
int lire_une(xvq_contexte* s, xvq_stmt* st0, xvq_xclass* xc, xvq_cols cles, xvq_cols sorties)
{
    stmt_ptr propre;
    xvq_stmt* st = statement(s, st0, st0 ? std::string() : db_xvq_texte_lire(xc, cles, sorties), propre);
    uint16_t i = 0;
    parametres(s, st, i, cles);
    i = 0;
    for (const xvq_col& c : sorties) db_stmt_col_lier(s, st, i++, c.col->htype, nullptr, c.valeur);
    db_stmt_enum_debut(s, st, nullptr);
    int lu = db_stmt_enum_suivant(s, st);
    db_stmt_enum_fin(s, st);
    return lu;
}

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool bissextile(int a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

} // namespace

std::string db_xvq_texte_lire(xvq_xclass* xc, xvq_cols cles, xvq_cols sorties)
{
    std::string t = "SELECT\n\t";
    colonnes(t, sorties, "");
    t += "\nFROM " + xc->hname;
    condition(t, cles);
    return t;
}

std::string db_xvq_texte_inserer(xvq_xclass* xc, xvq_cols cols)
{
    std::string t = "INSERT INTO " + xc->hname + " (\n\t";
    colonnes(t, cols, "");
    t += ")\nVALUES (?";
    // The first mark is already in the text, so the loop adds one for each further column; cols
    // must hold at least one. With 7 columns reste runs from 6 to 1 and the line break falls at 5.
    // The breaks are layout only.
    for (size_t reste = cols.size() - 1; reste > 0; --reste) t += (reste % 5 == 0) ? ",\n\t?" : ", ?";
    t += ")";
    return t;
}

std::string db_xvq_texte_modifier(xvq_xclass* xc, xvq_cols cles, xvq_cols cols)
{
    std::string t = "UPDATE " + xc->hname + " SET\n\t";
    // The suffix turns the plain column list into assignments, such as "zVersion = ?".
    colonnes(t, cols, " = ?");
    condition(t, cles);
    return t;
}

std::string db_xvq_texte_supprimer(xvq_xclass* xc, xvq_cols cles)
{
    std::string t = "DELETE FROM " + xc->hname;
    condition(t, cles);
    return t;
}

bool xvq_est_erreur(rdbms_contexte* s, const erreur_qor& e, int32_t code)
{
    // Error codes are relative to the base number of the RDBMS module, so nothing can match while
    // that module is not set.
    return s->module_rdbms && e.code == s->module_rdbms->base_erreur + code;
}

void xvq_commit(rdbms_contexte* s) { db_xvq_sql_verifier(s, nullptr, sql_transact(nullptr, s->connexion, SQL_COMMIT)); }

int db_xvq_ligne_lire(xvq_contexte* s, xvq_stmt* st, xvq_xclass* xc, xvq_cols cles, xvq_cols sorties)
{
    // Repeats without a limit while the server reports a serialisation failure; any other error
    // leaves the loop.
    for (;;) {
        try {
            erreur_cadre cadre(s->ctx);
            return lire_une(s, st, xc, cles, sorties);
        } catch (const erreur_qor& e) {
            // While the control transaction is held, a rollback here would also undo the work
            // already done in it, so the error goes up to its holder instead of being retried.
            bool tenu = s->etat && s->etat->base && s->etat->base->ctrl_tenu;
            if (tenu || !xvq_est_erreur(s, e, RDBMS_ERR_SERIALISATION)) throw;
            /* The server gave up this transaction: it reads again in a new one. */
            sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
        }
    }
}

void db_xvq_ligne_inserer(xvq_contexte* s, xvq_stmt* st0, xvq_xclass* xc, xvq_cols cols)
{
    stmt_ptr propre;
    xvq_stmt* st = statement(s, st0, st0 ? std::string() : db_xvq_texte_inserer(xc, cols), propre);
    uint16_t i = 0;
    parametres(s, st, i, cols);
    executer(s, st);
}

sql_len db_xvq_ligne_modifier(xvq_contexte* s, xvq_stmt* st0, xvq_xclass* xc, xvq_cols cles, xvq_cols cols)
{
    stmt_ptr propre;
    xvq_stmt* st = statement(s, st0, st0 ? std::string() : db_xvq_texte_modifier(xc, cles, cols), propre);
    uint16_t i = 0;
    // Set columns are bound before keys because SET precedes WHERE in the text. A prepared
    // statement passed as st0 must keep the same order.
    parametres(s, st, i, cols);
    parametres(s, st, i, cles);
    return executer(s, st);
}

sql_len db_xvq_ligne_supprimer(xvq_contexte* s, xvq_stmt* st0, xvq_xclass* xc, xvq_cols cles)
{
    stmt_ptr propre;
    xvq_stmt* st = statement(s, st0, st0 ? std::string() : db_xvq_texte_supprimer(xc, cles), propre);
    uint16_t i = 0;
    parametres(s, st, i, cles);
    return executer(s, st);
}

sql_len db_xvq_stmt_executer(xvq_contexte* s, xvq_stmt* st)
{
    // Takes ownership of st: it is released on return and also when the execution throws, so the
    // caller must not use it again.
    stmt_ptr propre(st);
    return executer(s, st);
}

sql_len db_xvq_texte_executer(xvq_contexte* s, const std::string& texte, std::initializer_list<uint32_t> params)
{
    stmt_ptr propre;
    xvq_stmt* st = statement(s, nullptr, texte, propre);
    // The bindings point into this vector, which therefore keeps its size and lives until the
    // execution is over.
    std::vector<uint32_t> valeurs(params);
    for (size_t i = 0; i < valeurs.size(); ++i)
        db_stmt_param_lier(s, st, uint16_t(i), s->classes[DBC_UDINT], nullptr, &valeurs[i]);
    return executer(s, st);
}

uint32_t xvq_pstr_creer(contexte_module* ctx, const std::string& texte)
{
    // One extra byte holds the terminating zero, which xvq_pstr_prendre needs to find the end of
    // the text.
    hmem h = mm_alloc(ctx, tag4("PSTR"), texte.size() + 1, 0);
    std::memcpy(mm_ptr(ctx, h), texte.c_str(), texte.size() + 1);
    return h;
}

std::string xvq_pstr_prendre(contexte_module* ctx, uint32_t& h)
{
    // Since the handle is zeroed once its reference is dropped, a second call on the same variable
    // returns an empty text and releases nothing.
    if (!h) return "";
    std::string t = static_cast<const char*>(mm_ptr(ctx, h));
    mm_decr_refc(ctx, h);
    h = 0;
    return t;
}

/* ---- the storage version ------------------------------------------------ */

sql_len db_xvq_version_ecrire(xvq_contexte* s, int16_t etat)
{
    // With a first component recorded at open, each named row gets its own pair of numbers
    // followed by etat, for example "4 1 2". Both rows are changed before the single commit.
    if (s->etat && !s->etat->composants[0].empty()) {
        sql_len n = 0;
        for (int i = 0; i < 2; ++i) {
            if (s->etat->composants[i].empty()) continue;
            char texte[32];
            std::snprintf(texte, sizeof texte, "%d %d %d", s->etat->numeros[i][0], s->etat->numeros[i][1], etat);
            uint32_t nom = xvq_pstr_creer(s->ctx, s->etat->composants[i]), v = xvq_pstr_creer(s->ctx, texte);
            a_la_sortie liberer([&] {
                xvq_pstr_prendre(s->ctx, nom);
                xvq_pstr_prendre(s->ctx, v);
            });
            n += db_xvq_ligne_modifier(s, nullptr, s->ctrl->module, {{s->ctrl->m_name, &nom}},
                                       {{s->ctrl->m_version, &v}});
        }
        xvq_commit(s);
        return n;
    }
    char texte[32];
    std::snprintf(texte, sizeof texte, "%d %d %d", s->version[0], s->version[1], etat);
    uint32_t v = xvq_pstr_creer(s->ctx, texte);
    a_la_sortie liberer([&] { xvq_pstr_prendre(s->ctx, v); });
    // No key is given, so every row of the module table receives the same triple from s->version.
    sql_len n = db_xvq_ligne_modifier(s, nullptr, s->ctrl->module, {}, {{s->ctrl->m_version, &v}});
    xvq_commit(s);
    return n;
}

int16_t db_xvq_version_lire(xvq_contexte* s, const char* composant, int16_t numeros[3])
{
    numeros[0] = numeros[1] = numeros[2] = 0;
    uint32_t nom = xvq_pstr_creer(s->ctx, composant ? composant : "");
    uint32_t version = 0;
    a_la_sortie liberer([&] {
        xvq_pstr_prendre(s->ctx, nom);
        xvq_pstr_prendre(s->ctx, version);
    });
    if (!db_xvq_ligne_lire(s, nullptr, s->ctrl->module, {{s->ctrl->m_name, &nom}}, {{s->ctrl->m_version, &version}}))
        return 0;
    // This empties version, so the release at exit finds a zero handle and does nothing for it.
    std::string texte = xvq_pstr_prendre(s->ctx, version);
    // Missing trailing numbers stay 0: "4 1" gives 4, 1, 0. The test below 1 covers both
    // unreadable text and an empty one, for which sscanf returns EOF.
    if (std::sscanf(texte.c_str(), "%hd %hd %hd", &numeros[0], &numeros[1], &numeros[2]) < 1) numeros[0] = 0;
    return numeros[0];
}

bool xvq_version_acceptee(const xvq_composant& c, const int16_t numeros[3], bool second_composant)
{
    // For a second component of version 5, stored 5 0 2 and 5 3 1 are accepted and 5 3 2 is
    // refused; as a first component all three pass. A missing row reads as 0 0 0 and fails any
    // non-zero version.
    if (numeros[0] != c.version) return false;
    /* A second number marks a storage whose conversion is under way: only its creation may open it. */
    return !second_composant || numeros[1] == 0 || numeros[2] == 1;
}

void db_xvq_creer_fin(xvq_contexte* s, int drapeau)
{
    // State 2 replaces the 1 written when the rows were created.
    if (drapeau) db_xvq_version_ecrire(s, 2);
    delete s->chunks_maj;
    s->chunks_maj = nullptr;
}

int db_xvq_chunk_is_updated(xvq_contexte* s, uint32_t cle_chunk)
{
    // Without a list, no chunk counts as updated.
    if (!s->chunks_maj) return 0;
    return std::find(s->chunks_maj->begin(), s->chunks_maj->end(), cle_chunk) != s->chunks_maj->end();
}

void db_xvq_chunk_set_is_updated(xvq_contexte* s, uint32_t cle_chunk)
{
    // Only the table is written; the list searched by db_xvq_chunk_is_updated is not touched. The
    // commit ends the connection's current transaction.
    db_xvq_texte_executer(s, "INSERT INTO zChkUpd (zChunkK) VALUES (?)", {cle_chunk});
    xvq_commit(s);
}

/* ---- zControl and the server's clock ------------------------------------ */

void db_xvq_control_init(xvq_contexte* s)
{
    xvq_ctrl_classes* c = s->ctrl;
    uint32_t un = 1, last_trans = 0;
    // The read only tests whether the row exists; the value fetched is not used. An existing row
    // is left as it is.
    if (db_xvq_ligne_lire(s, nullptr, c->control, {{c->c_uid, &un}}, {{c->c_lasttrans, &last_trans}})) return;
    /* Uid 1 is what a session without a uid claims with: the first session gets 2. */
    uint32_t zero = 0, maintenant = db_xvq_maintenant(s);
    db_xvq_ligne_inserer(s, nullptr, c->control,
                         {{c->c_uid, &un}, {c->c_connectk, &zero}, {c->c_lastuid, &un}, {c->c_lasttrans, &zero},
                          {c->c_timeclean, &maintenant}});
    xvq_commit(s);
}

uint32_t xvq_secondes(const xvq_timestamp& t)
{
    static const int mois_jours[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years before 1970 are raised to 1970, and month and day are clamped below so that a zeroed
    // timestamp gives 0 and the table index stays in range.
    int annee = std::max<int>(t.annee, 1970);
    int64_t jours = 365LL * (annee - 1970);
    for (int a = 1970; a < annee; ++a) jours += bissextile(a);
    int mois = std::clamp<int>(t.mois, 1, 12);
    for (int m = 1; m < mois; ++m) jours += mois_jours[m - 1];
    // The table gives February 28 days, so the leap day is added from March on. For 2000-03-01 at
    // midnight: 10957 days to the new year, 59 for two months and 1 here make 11017 days, or
    // 951868800 seconds.
    if (mois > 2 && bissextile(annee)) ++jours;
    jours += std::max<int>(t.jour, 1) - 1;
    int64_t sec = ((jours * 24 + t.heure) * 60 + t.minute) * 60 + t.seconde;
    return uint32_t(sec);
}

uint32_t db_xvq_maintenant(xvq_contexte* s)
{
    xvq_timestamp t{};
    // The server's clock gives all sessions one time base whatever their hosts say; its fields are
    // counted as they stand, with no time zone conversion.
    db_xvq_heure_serveur(s, s->stmt_defaut, &t);
    return xvq_secondes(t);
}

/*
** repository/api/bdvq_erreurs.cpp  --  the shared repository's errors as the user reads them, and who uses a chunk
**
** A refusal names the project or model concerned: the one the storage (or
** the end of the transaction) recorded with the error, never a guess.
** Every call rolls the current database back with a refresh, shown or not,
** so that the caller's next try starts from what the others committed.
**
** Interface (bdvq.h):  bdvq_process_db_error, usage_exec, bdvq_version_refusee,
**     bdvq_tables_inaccessibles, bdvq_chunk_deja_verrouille
** Interface (bdvq_int.h):  bdvq_chunk_refuse, bdvq_chunk_genre, bdvq_usage_ouvrir
** Calls:  store/vq (the chunk recorded), sql/multiuser (the chunk a refused commit
**         named), chunks and locks, the error log printer, platform/base (alerts, streams)
*/
#include "repository/api/bd_log_int.h"
#include "repository/api/bdvq_int.h"

#include "repository/sql/multiuser/xvq.h"
#include "repository/sql/storage/stockage.h"
#include "repository/store/data_base.h"
#include "repository/store/vq.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/vec.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The size expected by functions that fill a name without being told its length; nom_copier, in
// the connection code, writes up to 241 bytes.
constexpr size_t TAILLE_NOM = 241;
constexpr const char* INCONNU = "???";

/* Entries of list 501. */
enum : uint32_t { M_CONFLIT = 0, M_ELEMENT = 1, M_VERROU = 2, M_PROJET = 3, M_MODELE = 4, M_DEJA = 5, M_ROMPUE = 6,
                  // The values are positions in the program's text list, so they must change
                  // together with it. M_PROJET and M_MODELE are words inserted into the other
                  // messages.
                  M_LECTURE = 7, M_INTERBLOCAGE = 8 };
/* Entries of list 9027. */
enum : uint32_t { S_PROJET = 1, S_MODELE = 2, S_UTILISE = 4 };
/* Entries of list 510. */
enum : uint32_t { C_VERSION = 0, C_TABLES = 4 };

void alerte(contexte_module* ctx, const std::string& texte)
{
    dlg_alerte2(ctx, "", texte.c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
}

std::string nom_chunk(bd_base* base, const ii* chunk)
{
    if (ii_est_nul(chunk)) return INCONNU;
    char nom[TAILLE_NOM] = {};
    bd_get_chunk_name(base, chunk, nom);
    return nom;
}

/* Who holds the chunk's lock; "???" when it is not a chunk or nobody is named. */
std::string detenteur(bd_base* base, const ii* chunk)
{
    if (ii_est_nul(chunk)) return INCONNU;
    char nom[TAILLE_NOM] = {};
    try {
        erreur_cadre cadre(base->ctx);
        bd_get_chunk_locker(base, chunk, nom);
    } catch (const erreur_qor&) {
        return INCONNU;
    }
    return nom[0] ? std::string(nom) : std::string(INCONNU);
}

std::string genre_texte(bd_base* base, const ii* chunk, uint32_t liste, uint32_t projet, uint32_t modele)
{
    // A null or unrecognised chunk gets the word for a model, because bdvq_chunk_genre answers 1
    // for a project alone.
    return bdvq_texte(base->ctx, liste, bdvq_chunk_genre(base, chunk) ? projet : modele);
}

// Prints the error log to the caller's stream when there is one, otherwise to a report window
// opened for the purpose. It has the signature of bdvq_err_proc, like the other err_ functions, so
// a caller's handler can replace it.
void err_journal(contexte_module* ctx, int32_t, es_flux* flux)
{
    bd_base* base = data_base_courante(ctx);
    if (!base) return;
    if (flux) {
        afficher_erreurs(base, flux, static_cast<const meta_attr*>(nullptr));
        return;
    }
    es_flux fenetre{};
    std::string titre = bdvq_texte(ctx, BDVQ_LISTE_ERREURS, 4);
    // If the report cannot be opened the log is dropped silently; bdvq_process_db_error still
    // rolls back afterwards.
    if (es_ouvrir2(ctx, nullptr, &fenetre, ES_RAPPORT, 0, nullptr, titre.c_str()) != 0) return;
    try {
        erreur_cadre cadre(ctx);
        afficher_erreurs(base, &fenetre, static_cast<const meta_attr*>(nullptr));
    } catch (const erreur_qor&) {
        // The report is abandoned before the error goes on, otherwise it would stay open with
        // nobody left to close it. bdvq_process_db_error catches what is thrown again here.
        es_abandonner(ctx, &fenetre);
        throw;
    }
    /* A run without a screen (a batch, a script) would show the log to nobody. */
    if (gui_sans_ecran()) std::fprintf(stderr, "qor: %s\n%s", titre.c_str(), es_get_texte(&fenetre).c_str());
    es_fermer2(ctx, &fenetre);
}

void err_verrou(contexte_module* ctx, int32_t, es_flux*)
{
    bd_base* base = data_base_courante(ctx);
    if (!base) return;
    // The refused chunk is read while the error is being told, before bdvq_process_db_error rolls
    // back and refreshes the database.
    ii c = bdvq_chunk_refuse(base);
    std::string genre = genre_texte(base, &c, BDVQ_LISTE_MESSAGES, M_PROJET, M_MODELE);
    std::string nom = nom_chunk(base, &c), qui = detenteur(base, &c);
    std::string f = bdvq_texte(ctx, BDVQ_LISTE_MESSAGES, M_VERROU);
    // The template receives kind, name and holder in this order, so its placeholders must match.
    alerte(ctx, str_fmt_texte(ctx, f.c_str(), genre.c_str(), nom.c_str(), qui.c_str()));
}

void err_conflit(contexte_module* ctx, int32_t, es_flux*)
{
    bd_base* base = data_base_courante(ctx);
    if (!base) return;
    ii c = bdvq_chunk_refuse(base);
    std::string qui = detenteur(base, &c);
    /* The storage records no conflicting item yet: the clause naming it stays empty. */
    std::string element;
    std::string f = bdvq_texte(ctx, BDVQ_LISTE_MESSAGES, M_CONFLIT);
    alerte(ctx, str_fmt_texte(ctx, f.c_str(), qui.c_str(), element.c_str()));
}

// Names the kind and the chunk but no holder: the refusal comes from the chunk being read only,
// not from another session's lock.
void err_lecture_seule(contexte_module* ctx, int32_t, es_flux*)
{
    bd_base* base = data_base_courante(ctx);
    if (!base) return;
    ii c = bdvq_chunk_refuse(base);
    std::string genre = genre_texte(base, &c, BDVQ_LISTE_MESSAGES, M_PROJET, M_MODELE);
    std::string nom = nom_chunk(base, &c);
    std::string f = bdvq_texte(ctx, BDVQ_LISTE_MESSAGES, M_LECTURE);
    alerte(ctx, str_fmt_texte(ctx, f.c_str(), genre.c_str(), nom.c_str()));
}

void err_suppression(contexte_module* ctx, int32_t, es_flux*)
{
    bd_base* base = data_base_courante(ctx);
    if (!base) return;
    ii c = bdvq_chunk_refuse(base);
    std::string genre = genre_texte(base, &c, BDVQ_LISTE_SUPPRESSION, S_PROJET, S_MODELE);
    std::string qui = INCONNU;
    if (!ii_est_nul(&c)) {
        char nom[TAILLE_NOM] = {};
        try {
            erreur_cadre cadre(ctx);
            if (bd_is_chunk_used_by_other(base, &c, nom) && nom[0]) qui = nom;
        } catch (const erreur_qor&) {
        }
    }
    std::string f = bdvq_texte(ctx, BDVQ_LISTE_SUPPRESSION, S_UTILISE);
    alerte(ctx, str_fmt_texte(ctx, f.c_str(), genre.c_str(), qui.c_str()));
}

/* Whether the code is one of the storage's SQL errors on this database. */
bool erreur_stockage(bd_base* base, int32_t code)
{
    // Only a shared database with a root can have raised such an error; the others are ruled out
    // before their storage is looked at.
    if (!base || !base->partage || !base->racine) return false;
    rdbms_contexte* s = rdbms_de(base->racine);
    if (!s || !s->module_rdbms) return false;
    // Dropping the low eight bits compares whole blocks of 256 codes. With a base of 0x500, codes
    // 0x500 to 0x5FF match and 0x600 does not. The casts keep the shift well defined for negative
    // codes.
    return (uint32_t(code) >> 8) == (uint32_t(s->module_rdbms->base_erreur) >> 8);
}

/* ---- the usage dialog ---- */

enum : int32_t { U_NOM = 3, U_LISTE = 4, U_VERROU = 6, U_UTILISATEUR = 8 };

// Built by bdvq_usage_ouvrir on its stack and filled by usage_exec. The usages handle is borrowed:
// nothing here releases it.
struct usage_bloc {
    contexte_module* ctx;
    bd_base* base;
    ii chunk;
    hmem usages;
    std::vector<uint32_t> index;    /* the rows of the chunk in the usage vector */
};

} // namespace

// Gives the chunk that the last refusal was about, or a null identifier when none was recorded;
// callers test it with ii_est_nul before using it.
ii bdvq_chunk_refuse(bd_base* base)
{
    ii r{};
    r.type = bd_type_ii();
    r.flags = II_NUL;
    if (!base || !base->racine) return r;
    db_objet c = 0;
    // The chunk recorded by the multi-user storage comes first. The one kept by the chunk table is
    // consulted only when the storage has none.
    if (xvq_contexte* s = xvq_de(base->racine)) c = s->chunk_verrouille;
    if (!c) c = vq_chunk_refuse(base->racine);
    if (c) ii_poser(&r, c);
    return r;
}

int bdvq_chunk_genre(bd_base* base, const ii* chunk)
{
    if (ii_est_nul(chunk)) return 0;
    const meta_comp* c = ii_to_pmcomp(base, chunk->objet);
    // 1 for a project, the component numbered 1200. Everything else gives 0: a model, a null
    // identifier, or an object whose component is not found.
    return c && c->numero == 1200 ? 1 : 0;
}

// Tells the user about an error, then rolls back and refreshes the current database whatever
// happened while telling. Returns 1 when the error was dealt with and 0 when the caller still has
// to report it. handlers may be null, as may each procedure in it; the default then serves.
int bdvq_process_db_error(contexte_module* ctx, int32_t code, const bdvq_err_handlers* handlers)
{
    es_flux* flux = handlers ? handlers->flux : nullptr;
    auto choisir = [](bdvq_err_proc p, bdvq_err_proc defaut) { return p ? p : defaut; };
    int gere = 0;
    /* A failure of its own while telling must not hide the rollback the caller relies on. */
    try {
        erreur_cadre cadre(ctx);
        // Codes 256 to 511 belong to the repository itself. Those outside this block are tried as
        // SQL errors of the storage.
        if ((uint32_t(code) >> 8) == 1) {
            // Set before the handler runs, so an error raised inside the handler still counts as
            // dealt with. The default case takes it back for a code of this block that has no
            // message.
            gere = 1;
            switch (code) {
            case BD_ERR_VALIDATION:
                choisir(handlers ? handlers->journal : nullptr, err_journal)(ctx, code, flux);
                break;
            case BD_ERR_VERROUILLE:
                choisir(handlers ? handlers->verrou : nullptr, err_verrou)(ctx, code, flux);
                break;
            case BDVQ_ERR_CONFLIT:
                choisir(handlers ? handlers->conflit : nullptr, err_conflit)(ctx, code, flux);
                break;
            case BD_ERR_LECTURE_SEULE:
                // The read-only and deletion errors have no replacement procedure in handlers;
                // their own alerts are used.
                err_lecture_seule(ctx, code, flux);
                break;
            case BDVQ_ERR_SUPPRESSION:
                err_suppression(ctx, code, flux);
                break;
            case BDVQ_ERR_CONNEXION:
                alerte(ctx, bdvq_texte(ctx, BDVQ_LISTE_MESSAGES, M_ROMPUE));
                break;
            case BDVQ_ERR_INTERBLOCAGE:
                alerte(ctx, bdvq_texte(ctx, BDVQ_LISTE_MESSAGES, M_INTERBLOCAGE));
                break;
            default:
                gere = 0;
                break;
            }
        } else if (bd_base* base = data_base_courante(ctx); erreur_stockage(base, code)) {
            if (err_display_msg(ctx)) {
                gere = 1;
                // Puts back the database the error came from, in case showing the message changed
                // the current one, so that the rollback below applies to it.
                data_base_switch(base);
            }
        }
    } catch (const erreur_qor& e) {
        // A cancellation by the user counts as handled, so the caller does not show a second
        // message for it. Other errors leave the result as it was.
        if (e.code == ERR_ANNULE) gere = 1;
    }
    // Outside the try block and asked afresh, because a handler may have changed or released the
    // database that was current on entry.
    if (bd_base* base = data_base_courante(ctx)) bd_log_rollback_refresh(base);
    return gere;
}

void bdvq_version_refusee(contexte_module* ctx)
{
    alerte(ctx, bdvq_texte(ctx, BDVQ_LISTE_CONNEXION, C_VERSION));
}

// noms is a run of strings placed end to end and closed by an empty one: "A", "B", "" adds "A, B."
// to the message. A null pointer or an empty run adds just the full stop.
void bdvq_tables_inaccessibles(contexte_module* ctx, const char* noms)
{
    std::string t = bdvq_texte(ctx, BDVQ_LISTE_CONNEXION, C_TABLES);
    bool premier = true;
    // Each step skips the string and its terminator. Without the closing empty string the loop
    // would read past the end of the list.
    for (const char* n = noms; n && *n; n += std::strlen(n) + 1) {
        if (!premier) t += ", ";
        t += n;
        premier = false;
    }
    t += ".";
    alerte(ctx, t);
}

// The chunk comes from the caller, not from a recorded refusal, and nothing is rolled back here.
void bdvq_chunk_deja_verrouille(bd_base* base, const ii* chunk)
{
    contexte_module* ctx = base->ctx;
    std::string genre = genre_texte(base, chunk, BDVQ_LISTE_MESSAGES, M_PROJET, M_MODELE);
    std::string nom = nom_chunk(base, chunk), qui = detenteur(base, chunk);
    std::string f = bdvq_texte(ctx, BDVQ_LISTE_MESSAGES, M_DEJA);
    alerte(ctx, str_fmt_texte(ctx, f.c_str(), genre.c_str(), nom.c_str(), qui.c_str()));
}

/* ---- who uses a chunk ---- */

void bdvq_usage_ouvrir(bd_base* base, const ii* chunk, hmem usages)
{
    contexte_module* ctx = base->ctx;
    // The chunk identifier is copied while the usage vector is only referred to, so the vector
    // must stay valid until the modal dialog closes.
    usage_bloc b{ctx, base, *chunk, usages, {}};
    usage_bloc* adresse = &b;
    fenetre f = 0;
    dlg_creer2(ctx, &f, fen_get_top(ctx, FEN_BUREAU), nullptr, BDVQ_DLG_USAGE, DLG_MODAL, usage_exec, sizeof adresse,
               &adresse);
}

int usage_exec(uint32_t d, fen_evt* e)
{
    usage_bloc* b = reinterpret_cast<usage_bloc*>(fen_get_data(d, 0));
    if (!b) return 0;
    contexte_module* ctx = b->ctx;
    switch (e->w[0]) {
    case EV_CREER: {
        dlg_set_libelle(d, U_NOM, nom_chunk(b->base, &b->chunk).c_str());
        b->index.clear();
        // A null handle is treated as an empty vector, which shows an empty list.
        uint32_t n = b->usages ? vec_get_nb(ctx, b->usages) : 0;
        bool vu = false;
        for (uint32_t i = 0; i < n; ++i) {
            bd_chunk_usage u{};
            vec_trf(ctx, b->usages, i, &u, VEC_LIRE);
            if (u.objet == b->chunk.objet) {
                b->index.push_back(i);
                vu = true;
            } else if (vu) {
                // Relies on the usages of one chunk standing next to each other, and stops at the
                // first entry after the group. For objects 7, 9, 9, 12 and chunk 9, index becomes
                // {1, 2} and the loop ends at 12.
                break;
            }
        }
        liste_set(d, U_LISTE, int32_t(b->index.size()));
        return 1;
    }
    case EV_LISTE_COLONNES:
        // The columns are created in the order in which EV_LISTE_TEXTES adds its values: the user
        // first, then the lock as a check box. Changing one order means changing the other.
        liste_add_column_from_static2(d, U_LISTE, U_UTILISATEUR, 200);
        liste_add_column_from_static2(d, U_LISTE, U_VERROU, 60, LISTE_COL_COCHE);
        return 1;
    case EV_LISTE_TEXTES: {
        size_t i = size_t(e->w[2]);
        // A row beyond the chunk's entries is answered without adding any text, so index is not
        // read out of range.
        if (i >= b->index.size()) return 1;
        bd_chunk_usage u{};
        // The row number goes through index to reach the usage vector: with index {1, 2}, row 0
        // shows entry 1.
        vec_trf(ctx, b->usages, b->index[i], &u, VEC_LIRE);
        std::string nom;
        if (u.utilisateur) {
            mm_verrou<char> t(ctx, u.utilisateur);
            // The name is copied into a string while the block is locked, since the pointer must
            // not be used after the lock ends with this scope. An entry without a user shows an
            // empty name.
            nom = t.get() ? t.get() : "";
        }
        liste_add_text_str(d, U_LISTE, nom.c_str());
        liste_add_text_bool(d, U_LISTE, u.verrouille ? 1 : 0);
        return 1;
    }
    case EV_DETRUIRE:
        b->index.clear();
        b->index.shrink_to_fit();
        return 0;
    default:
        return 0;
    }
}

/*
** repository/sql/sql_login.cpp  --  the layer's two dialogs: the login dialog and the driver selection
**
** The login dialog asks for a user name, a password and the driver's own
** keys, and connects the connection itself through sql_connect: a failure
** is shown and the dialog stays, so that the user can correct the entries.
** Characters that would change the meaning of the connection string built
** from the fields ("@/;=") are refused as they are typed; the password field
** never shows what is typed, and no text of the layer carries it.
**
** Interface (dc_int.h):  sql_login_dialogue, sql_login_exec, sql_select_driver_exec
*/
#include "repository/sql/dc_int.h"

#include "platform/base/env_reglages.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "repository/api/bd.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

/* The family name the login title names when the data source has no description: the OEM
** edition goes by its own. */
const char* nom_famille(contexte_module* ctx) { return env_edition_oem(ctx) ? "Brastel" : "VELQUOR"; }

// State shared between sql_login_dialogue, which owns the block and the attributes on its stack,
// and the dialog's event handler, which fills them in. The connection is borrowed.
struct login_bloc {
    sql_connexion* hdbc;
    sql_connect_attr* attr;
    // Set by the cancel item, by a close event, or by a nonzero result of the dialog; tested once
    // the dialog is over.
    int annule;
    const sql_login_ligne* ligne;
};

/* The dialog's data slot 0 holds the address of its block. */
login_bloc* bloc_login(fenetre d) { return reinterpret_cast<login_bloc*>(fen_get_data(d, 0)); }
sql_choix_bloc* bloc_choix(fenetre d) { return reinterpret_cast<sql_choix_bloc*>(fen_get_data(d, 0)); }

contexte_module* ctx_de(const login_bloc* b) { return b->hdbc->env->ctx; }

// First field of the given kind in the row, or null. When there is none, index is left as it was,
// so callers preset it to -1. The index serves both champs and attr->valeurs, which run in
// parallel.
const sql_login_champ* champ_de_genre(const sql_login_ligne* l, int genre, int* index = nullptr)
{
    for (int i = 0; i < l->nb_champs; ++i)
        if (l->champs[i].genre == genre) {
            if (index) *index = i;
            return &l->champs[i];
        }
    return nullptr;
}

// Encodes one code point: 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC. A one-byte result means the
// character is below 0x80, which the typing filter relies on.
std::string utf8(uint32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// Item 1 is enabled while the user field holds a valid identifier. A row without a user field
// submits an empty name to the same test.
void connecter_etat(fenetre d, const login_bloc* b)
{
    const sql_login_champ* u = champ_de_genre(b->ligne, SQL_CHAMP_USER);
    std::string nom = u ? dlg_libelle(d, u->controle) : std::string();
    dlg_enable_item(d, 1, valid_ident(ctx_de(b), nom.c_str()) ? 1 : 0);
}

/* The title's %0: the description of the environment's data source of that
** name, else the family name. */
void titre_poser(fenetre d, const login_bloc* b)
{
    contexte_module* ctx = ctx_de(b);
    // The title read from the dialog is itself the format. If a source matches, its description
    // fills %0 here and the second formatting has nothing left to replace; otherwise %0 is still
    // there for the family name.
    char titre[241] = {};
    fen_get_titre(d, titre, sizeof titre);
    if (champ_de_genre(b->ligne, SQL_CHAMP_SOURCE) && *b->attr->source) {
        sql_env* env = b->hdbc->env;
        uint16_t sens = SQL_FETCH_FIRST;
        char nom[SQL_VALEUR_MAX + 1], description[241];
        int16_t l1 = 0, l2 = 0;
        bool trouve = false;
        /* The enumeration goes to its end: a driver left in the middle of its
        ** list would start the next one there. */
        for (;;) {
            sql_retour r = sql_data_sources(env, sens, nom, sizeof nom, &l1, description, sizeof description, &l2);
            sens = SQL_FETCH_NEXT;
            if (r == SQL_NO_DATA_FOUND || r < 0) break;
            if (!trouve && strcasecmp(nom, b->attr->source) == 0) {
                char t[121];
                str_fmt(ctx, t, sizeof t, titre, description);
                str_ncpy(ctx, titre, t, sizeof titre);
                trouve = true;
            }
        }
        // Records left by the enumeration are dropped: a listing that fails costs the description
        // in the title, not the login.
        sql_erreurs_vider(&env->erreurs);
    }
    char final_[241];
    str_fmt(ctx, final_, sizeof final_, titre, nom_famille(ctx));
    fen_set_titre(d, final_);
}

void login_ouvrir(fenetre d, login_bloc* b)
{
    const sql_login_ligne* l = b->ligne;
    for (int i = 0; i < l->nb_champs; ++i) {
        const sql_login_champ& c = l->champs[i];
        if (c.genre == SQL_CHAMP_PASSWORD) dlg_set_password_char(d, c.controle, '*');
        // The source name is kept in its own member of the attributes; the other fields take the
        // value of the same index.
        dlg_set_libelle(d, c.controle, c.genre == SQL_CHAMP_SOURCE ? b->attr->source : b->attr->valeurs[i]);
    }
    titre_poser(d, b);
    int iu = -1;
    const sql_login_champ* u = champ_de_genre(l, SQL_CHAMP_USER, &iu);
    const sql_login_champ* p = champ_de_genre(l, SQL_CHAMP_PASSWORD);
    // With a user name already known, the password is what remains to be typed, so the focus goes
    // there.
    if (u && iu >= 0 && *b->attr->valeurs[iu] && p) dlg_set_focus(d, p->controle);
    else if (u) dlg_set_focus(d, u->controle);
    // Comes after the fields are filled, because it reads the user name back from the control.
    connecter_etat(d, b);
}

// Runs on each press of item 1, so the fields are read afresh after a failed attempt. The dialog
// ends on success and otherwise stays open behind the alert.
void login_connecter(fenetre d, login_bloc* b)
{
    contexte_module* ctx = ctx_de(b);
    const sql_login_ligne* l = b->ligne;
    for (int i = 0; i < l->nb_champs; ++i) {
        std::string v = sql_tailler(dlg_libelle(d, l->champs[i].controle));
        str_ncpy(ctx, b->attr->valeurs[i], v.c_str(), SQL_VALEUR_MAX + 1);
    }
    int iu = -1, ip = -1;
    champ_de_genre(l, SQL_CHAMP_USER, &iu);
    champ_de_genre(l, SQL_CHAMP_PASSWORD, &ip);
    // Must follow the loop above and precede sql_connect, which is given attr->chaine.
    sql_connect_attr_ajouter(b->hdbc, b->attr, 0);
    sql_retour code;
    {
        wait_rec attente;
        wait_init(ctx, &attente);
        code = sql_connect(b->hdbc, b->attr->chaine, SQL_NTS, iu >= 0 ? b->attr->valeurs[iu] : "", SQL_NTS,
                           ip >= 0 ? b->attr->valeurs[ip] : "", SQL_NTS);
        wait_exec(&attente, 2);
    }
    if (code >= 0) {
        dlg_terminer(d);
        return;
    }
    char etat[6] = {};
    // Passing the connection alone selects its queue, which this call empties, so the next attempt
    // does not show old records. etat is not used here but must be supplied: the first record's
    // SQLSTATE is copied to it without a null test, whereas natif may be null.
    hmem texte = sql_all_errors(ctx, nullptr, b->hdbc, nullptr, etat, nullptr);
    {
        // The inner block ends the lock's life before the reference to the text is given up.
        mm_verrou<char> t(ctx, texte);
        dlg_alerte2(ctx, "", t.get(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
    }
    mm_decr_refc(ctx, texte);
}

} // namespace

int sql_login_exec(uint32_t d, fen_evt* e)
{
    login_bloc* b = bloc_login(d);
    switch (e->w[0]) {
    case EV_CREER:
        login_ouvrir(d, b);
        return 1;
    case EV_CARACTERE_ITEM: {
        std::string car = utf8(uint32_t(e->w[2]));
        // Returning 1 refuses the character. The size test limits this to single-byte characters;
        // the rest go to valid_ident_car.
        if (std::strchr("@/;=", car[0]) && car.size() == 1) return 1;
        return valid_ident_car(ctx_de(b), car.c_str()) ? 0 : 1;
    }
    case EV_ITEM:
        if (e->w[1] == 1) {
            login_connecter(d, b);
            return 1;
        }
        if (e->w[1] == 2) {
            b->annule = 1;
            return 0;
        }
        // An event on the user field re-evaluates whether connecting is possible.
        if (const sql_login_champ* u = champ_de_genre(b->ligne, SQL_CHAMP_USER); u && e->w[1] == u->controle)
            connecter_etat(d, b);
        return 0;
    case EV_FERMER:
        b->annule = 1;
        return 0;
    default:
        return 0;
    }
}

int sql_select_driver_exec(uint32_t d, fen_evt* e)
{
    sql_choix_bloc* b = bloc_choix(d);
    constexpr int32_t LISTE = 5;
    // Without a selected row nothing happens and the dialog stays open. The index recorded refers
    // to the entries as sorted at creation.
    auto prendre = [&] {
        int32_t i = liste_get_suivant(d, LISTE, -1);
        if (i < 0) return;
        b->choisie = i;
        dlg_terminer(d);
    };
    switch (e->w[0]) {
    case EV_CREER:
        // Sorts the caller's vector in place, before the list is given its row count, since row
        // numbers index it directly. The order is by bytes, so "Z" precedes "a"; equal
        // descriptions keep their relative order.
        std::stable_sort(b->entrees->begin(), b->entrees->end(), [](const sql_source_entree& x, const sql_source_entree& y) {
            return std::strcmp(x.description, y.description) < 0;
        });
        liste_set_simple(d, LISTE, 1);
        liste_set(d, LISTE, int32_t(b->entrees->size()));
        if (!b->entrees->empty()) liste_select(d, LISTE, 0, 1);
        dlg_set_focus(d, LISTE);
        dlg_enable_item(d, 1, b->entrees->empty() ? 0 : 1);
        return 1;
    case EV_LISTE_COLONNES:
        liste_add_column_standard2(d, LISTE, "", 400);
        return 1;
    case EV_LISTE_TEXTES:
        // A row outside the vector gets no text; a negative number would become a huge size_t and
        // fail the same test.
        if (size_t(e->w[2]) < b->entrees->size()) liste_add_text_str(d, LISTE, (*b->entrees)[size_t(e->w[2])].description);
        return 1;
    case EV_LISTE_SELECTION:
        dlg_enable_item(d, 1, liste_get_suivant(d, LISTE, -1) >= 0 ? 1 : 0);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        prendre();
        return 1;
    case EV_ITEM:
        if (e->w[1] == 1) {
            prendre();
            return 1;
        }
        if (e->w[1] == 2) b->annule = 1;
        return 0;
    case EV_FERMER:
        b->annule = 1;
        return 0;
    default:
        return 0;
    }
}

sql_retour sql_login_dialogue(sql_connexion* hdbc, uint32_t, const char* conn_in, int16_t len_in, char* conn_out,
                              int16_t max_out, int16_t* len_out)
{
    sql_erreur_liste* q = &hdbc->erreurs;
    if (max_out < 0) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
    sql_connect_attr attr;
    sql_retour code = sql_connect_attr_lire(hdbc, &attr, conn_in, len_in);
    if (code < 0) return code;
    contexte_module* ctx = hdbc->env->ctx;
    dc_contexte* dc = dc_contexte_de(ctx);
    const sql_login_ligne* ligne = &sql_login_table()[attr.ligne];
    // remplacant is a pointer to a member of the configuration: a nonzero value there replaces the
    // row's standard dialog, and zero, or no layer context, falls back to it.
    int32_t id = dc ? dc->config.*(ligne->remplacant) : 0;
    if (!id) id = ligne->dialogue;

    login_bloc bloc{hdbc, &attr, 0, ligne};
    // The dialog's data is the address of the block, not a copy, so the handler's changes to
    // annule are seen here. The block outlives its use because the dialog is modal.
    login_bloc* adresse = &bloc;
    fenetre f = 0;
    try {
        erreur_cadre cadre(ctx);
        int32_t fin = dlg_creer2(ctx, &f, fen_get_top(ctx, FEN_BUREAU), nullptr, id, DLG_MODAL, sql_login_exec,
                                 sizeof adresse, &adresse);
        if (fin != 0) bloc.annule = 1;
    } catch (const erreur_qor& e) {
        // An error raised while the dialog runs becomes an S1000 record on the connection, so the
        // caller gets a return code rather than an exception.
        return sql_erreur_poster(q, "S1000", 0, e.what(), SQL_NTS);
    }
    // A cancelled login leaves the output string untouched.
    if (bloc.annule) return SQL_NO_DATA_FOUND;
    sql_connect_attr_ajouter(hdbc, &attr, 1);
    sql_retour r = sql_copier_sortie(q, attr.chaine, conn_out, max_out, len_out);
    // The copy's result wins unless it is a plain success; then a warning from reading the input
    // string, such as SQL_SUCCESS_WITH_INFO, still reaches the caller.
    return r != SQL_SUCCESS ? r : code;
}

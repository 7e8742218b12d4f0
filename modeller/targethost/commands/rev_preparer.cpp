/*
** modeller/targethost/commands/rev_preparer.cpp  --  the reverse preparation and the owner and object scope
**
** Every command that reads a database (reverse, synchronisation, the
** extraction script) first fills the descriptor's reverse record and lets
** the library check its source: the live connection, an extraction file, or
** nothing yet when a script is to be written.  The scope is read from the
** database on demand: the owners once, each owner's objects of one kind
** when the user first looks at them.  Names given to the database go as
** bound parameters or catalogue-function arguments (wildcards escaped where
** the argument is a pattern), never into SQL text.
**
** Interface (cible_reverse.h):  rev_lib_charger, extraction_script_dlg, rev_genres_decoches,
**     portee_proprietaires_lire, portee_objets_lire, portee_compacter,
**     portee_liberer, rev_substitution_hote, rev_avant_requete_hote
** Calls:  cible_lib_charger, the library's connect and version checks,
**         sql_tables, sql_exec_direct, extraction_portee_where
*/
#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/hote_int.h"

#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"
#include "repository/api/rev.h"
#include "repository/sql/dc.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t OPT2_BASE_PARAMETRE = 0x20;
constexpr int32_t NOM_MAX = 128;

/* The record fields the libraries read are sized in bytes: the copy keeps the
** whole characters that fit, never a part of one. */
void copier(char* dest, size_t taille, const std::string& src) { str_ncpy(hote::ctx(), dest, src.c_str(), taille); }

std::string rogner(std::string t)
{
    size_t a = t.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = t.find_last_not_of(" \t\r\n");
    return t.substr(a, b - a + 1);
}

bool egaux_sans_casse(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

size_t longueur_nom(const cible_descripteur* d, bool proprietaire)
{
    int32_t l = proprietaire ? d->max_owner_len : d->max_name_len;
    return l > 0 && l < NOM_MAX ? size_t(l) : size_t(NOM_MAX);
}

/* A statement of the active connection, dropped on both paths. */
struct instruction {
    sql_stmt* s = nullptr;
    instruction()
    {
        sql_connexion* c = cible_connexion_get();
        if (c) sql_raise_error(hote::ctx(), nullptr, c, nullptr, sql_alloc_stmt(c, &s));
    }
    ~instruction()
    {
        if (s) sql_free_stmt(s, SQL_DROP);
    }
};

/* Rows of one or two text columns; false after the SQL layer's message. */
bool lignes_lire(sql_stmt* s, sql_retour code, int colonne1, int colonne2,
                 std::vector<std::pair<std::string, std::string>>& sortie)
{
    contexte_module* ctx = hote::ctx();
    if (!sql_display_error(ctx, nullptr, cible_connexion_get(), s, code)) return false;
    for (;;) {
        sql_retour r = sql_fetch(s);
        if (r == SQL_NO_DATA_FOUND) break;
        if (!sql_display_error(ctx, nullptr, cible_connexion_get(), s, r)) return false;
        char a[NOM_MAX * 2 + 1] = {}, b[NOM_MAX * 2 + 1] = {};
        sql_len la = 0, lb = 0;
        sql_get_data(s, uint16_t(colonne1), SQL_C_CHAR, a, sizeof a, &la);
        if (la == SQL_NULL_DATA) a[0] = 0;
        if (colonne2 > 0) {
            sql_get_data(s, uint16_t(colonne2), SQL_C_CHAR, b, sizeof b, &lb);
            if (lb == SQL_NULL_DATA) b[0] = 0;
        }
        sortie.push_back({a, b});
    }
    sql_free_stmt(s, SQL_CLOSE);
    return true;
}

/* Binds a text as input parameter `n`; the text must outlive the execution. */
void parametre_texte(sql_stmt* s, uint16_t n, const char* texte, sql_len* longueur)
{
    *longueur = SQL_NTS;
    sql_bind_parameter(s, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, NOM_MAX, 0, const_cast<char*>(texte),
                       sql_len(std::strlen(texte) + 1), longueur);
}

void proprietaire_ajouter(contexte_module* ctx, hmem liste, const std::string& nom, const std::string& affiche,
                          int32_t choisi)
{
    portee_proprietaire p{};
    copier(p.nom, sizeof p.nom, nom);
    copier(p.nom_affiche, sizeof p.nom_affiche, affiche.empty() ? nom : affiche);
    p.selectionne = choisi;
    vec_inserer(ctx, liste, -1, &p);
}

const rev_requete* g_requete = nullptr;

}  // namespace

cible_descripteur* rev_lib_charger(int32_t id, const char* extra)
{
    cible_catalogue_entree e{};
    if (!cible_trouver(&e, id) || !e.dll[0]) {
        hote::message(hote::liste_fmt(LISTE_DDL, DDL_NON_INSTALLE, std::to_string(id).c_str()), 3);
        return nullptr;
    }
    /* As for every other command: a library is a file of the target systems folder, not a path. */
    if (!cible_nom_simple(e.dll)) {
        hote::message(hote::liste_fmt(LISTE_DDL, DDL_NON_INSTALLE, e.nom), 3);
        return nullptr;
    }
    char message[CIBLE_TAILLE_MESSAGE] = {};
    if (extra) copier(message, sizeof message, extra);
    cible_descripteur* d = cible_lib_charger(nullptr, cible_lib_fichier(e).c_str(), &e, id, message);
    if (!d) return nullptr;
    d->services = cible_services;
    d->meta_attributs = meta_attributs.data();
    d->dbms_id = id;
    d->root_id = e.id_racine;
    std::memcpy(d->aide_htm, e.aide_htm, sizeof d->aide_htm);
    std::memcpy(d->aide_chm, e.aide_chm, sizeof d->aide_chm);
    return d;
}

uint32_t rev_genres_decoches(uint32_t masque)
{
    uint32_t g = 0;
    if (masque & 0x1) g |= 0x80080u;   /* tables and views */
    if (masque & 0x2) g |= 0x8000u;
    if (masque & 0x4) g |= 0x40000u;
    if (masque & 0x8) g |= 0x20000u;
    return g;
}

int extraction_script_dlg(cible_descripteur* d, uint32_t masque, int32_t* source)
{
    cible_rev& r = d->rev;
    r.meta_attributs = d->meta_attributs;
    r.services = cible_services;
    r.limite_services = CIBLE_LIMITE_SERVICES;
    /* The libraries' script writers call it through cible_where: the shape is checked here. */
    r.expanseur = reinterpret_cast<void*>(static_cast<cible_where>(&extraction_portee_where));
    if (!r.mot_occurrence) r.mot_occurrence = "vq_occurrence_type";
    if (!r.fin_item) r.fin_item = "_vq_e_o_t_";
    if (!r.genres) r.genres = r.genres_offerts;
    /* Unchecked concepts of a synchronisation take their kinds out. */
    r.genres &= ~rev_genres_decoches(masque);
    bool extraction = d->options & CIBLE_OPT_EXTRACTION;
    if (extraction && d->root_id != 2 && d->root_id != 55) {
        if (d->gen_extract_script) d->gen_extract_script(d);
        return 0;
    }
    bool valide = true;
    if (d->options & CIBLE_OPT_LIVE) {
        r.flags |= 0x1;
        if (!cible_est_connecte() && !cible_odbc_connecter()) {
            if (source) *source = 0;
            return 0;
        }
        r.connexion = cible_connexion_get();
        d->connection = r.connexion;
        int32_t reponse = d->connect ? d->connect(d) : 1;
        if (source) *source = reponse == 1 || reponse == 2;
        valide = reponse == 1;
        /* A library that lets the user choose among the server's databases keeps
        ** the choice (and its copy) in the descriptor: the connection's own
        ** database is no name for what it reads. */
        if (!d->database_name_copy[0]) copier(d->database_name, sizeof d->database_name, cible_connexion().base_courante);
    } else if (!(d->options & 0x10) && !extraction) {
        if (d->extract_vers && !d->extract_vers(d)) valide = false;
        if (source) *source = valide;
    }
    r.flags |= 0x2;
    if (extraction && valide) return extraction_build_dlg(d);
    return valide ? 1 : 0;
}

void portee_proprietaires_lire(cible_descripteur* d)
{
    contexte_module* ctx = hote::ctx();
    if (d->owner_scope) return;
    hmem liste = vec_allouer(ctx, &d->owner_scope, 0, sizeof(portee_proprietaire), 0, 0);
    std::vector<std::pair<std::string, std::string>> lignes;
    bool lu = false;
    if (cible_est_connecte()) {
        instruction q;
        if (d->owner_list_sql) {
            sql_len l = 0;
            const char* base = cible_connexion().base_courante;
            if (d->options2 & OPT2_BASE_PARAMETRE) parametre_texte(q.s, 1, base, &l);
            lu = lignes_lire(q.s, sql_exec_direct(q.s, d->owner_list_sql, SQL_NTS), 1, 2, lignes);
            /* No list rather than an empty one: the owners typed by hand stand, and the next look reads again. */
            if (!lu) {
                vec_liberer(ctx, liste);
                d->owner_scope = 0;
                return;
            }
        } else if (d->root_id != 112) {
            sql_retour r = sql_tables(q.s, "", 0, "%", SQL_NTS, "", 0, nullptr, 0);
            if (r >= 0) lu = lignes_lire(q.s, r, 2, 0, lignes);
            if (lu && lignes.empty()) lu = false;
        }
    }
    bool informix = d->root_id == 6;
    std::vector<std::pair<std::string, std::string>> noms;
    size_t n = longueur_nom(d, true);
    for (auto& [nom, affiche] : lignes) {
        std::string a = hote::premiers(rogner(nom), n), b = rogner(affiche);
        if (a.empty() || (informix && a == "informix")) continue;
        noms.push_back({a, b});
    }
    if (!lu || (noms.empty() && !d->owner_list_sql)) {
        proprietaire_ajouter(ctx, liste, hote::liste(LISTE_DDL, DDL_NON_SPECIFIE), "", 1);
        d->options2 |= CIBLE_OPT2_SANS_PROPRIETAIRES;
        return;
    }
    std::string utilisateur = cible_connexion().utilisateur;
    if (informix) proprietaire_ajouter(ctx, liste, "informix", "", egaux_sans_casse("informix", utilisateur));
    for (auto& [a, b] : noms) proprietaire_ajouter(ctx, liste, a, b, egaux_sans_casse(a, utilisateur));
}

hmem portee_objets_lire(cible_descripteur* d, uint32_t indice, int32_t genre)
{
    contexte_module* ctx = hote::ctx();
    if (!d->owner_scope || indice >= vec_get_nb(ctx, d->owner_scope) || genre < 0 || genre > 2) return 0;
    auto p = static_cast<portee_proprietaire*>(vec_get_ptr(ctx, d->owner_scope, indice));
    hmem& liste = p->selections[genre];
    if (liste > PORTEE_AUCUN || d->root_id == 101 || !cible_est_connecte()) return liste > PORTEE_AUCUN ? liste : 0;
    std::string proprietaire = p->nom;
    bool sans_proprietaire = d->options2 & CIBLE_OPT2_SANS_PROPRIETAIRES;
    std::vector<std::pair<std::string, std::string>> lignes;
    {
        instruction q;
        const char* requete = d->object_list_sql ? d->object_list_sql[genre] : nullptr;
        bool lu = false;
        if (requete) {
            sql_len l1 = 0, l2 = 0;
            parametre_texte(q.s, 1, proprietaire.c_str(), &l1);
            if (d->options2 & OPT2_BASE_PARAMETRE) parametre_texte(q.s, 2, cible_connexion().base_courante, &l2);
            lu = lignes_lire(q.s, sql_exec_direct(q.s, requete, SQL_NTS), 1, 0, lignes);
        } else if (genre < 2) {
            const char* type = genre == 0 ? "TABLE" : "VIEW";
            std::string m = sql_motif(cible_connexion_get(), proprietaire);
            sql_retour r = sql_tables(q.s, nullptr, 0, sans_proprietaire ? nullptr : m.c_str(),
                                      sans_proprietaire ? 0 : int16_t(SQL_NTS), "%", SQL_NTS, type, SQL_NTS);
            lu = lignes_lire(q.s, r, 3, 0, lignes);
        }
        if (!lu) return 0;
    }
    /* The owner row may have moved while the vector grew: look it up again. */
    hmem objets = vec_allouer(ctx, nullptr, 0, sizeof(portee_objet), 0, 0);
    size_t n = longueur_nom(d, false);
    for (auto& [nom, _] : lignes) {
        portee_objet o{};
        o.selectionne = 1;
        copier(o.nom, sizeof o.nom, hote::premiers(rogner(nom), n));
        if (o.nom[0]) vec_inserer(ctx, objets, -1, &o);
    }
    p = static_cast<portee_proprietaire*>(vec_get_ptr(ctx, d->owner_scope, indice));
    p->selections[genre] = objets;
    return objets;
}

void portee_compacter(cible_descripteur* d)
{
    contexte_module* ctx = hote::ctx();
    if (!d->owner_scope) return;
    uint32_t nb = vec_get_nb(ctx, d->owner_scope);
    bool table_choisie = false;
    for (uint32_t i = 0; i < nb; i++) {
        auto p = static_cast<portee_proprietaire*>(vec_get_ptr(ctx, d->owner_scope, i));
        for (int32_t g = 0; g < 3; g++) {
            uint32_t sel = portee_selection(ctx, *p, g);
            if (sel == PORTEE_LISTE || p->selections[g] <= PORTEE_AUCUN) continue;
            vec_liberer(ctx, p->selections[g]);
            p->selections[g] = sel;
        }
        if (p->selectionne && p->selections[0] != PORTEE_AUCUN) table_choisie = true;
    }
    if (d->root_id == 101 && !table_choisie) d->rev.genres &= ~cible_bit(CIBLE_TABLE);
}

void portee_liberer(cible_descripteur* d)
{
    contexte_module* ctx = hote::ctx();
    if (!d->owner_scope) return;
    uint32_t nb = vec_get_nb(ctx, d->owner_scope);
    for (uint32_t i = 0; i < nb; i++) {
        auto p = static_cast<portee_proprietaire*>(vec_get_ptr(ctx, d->owner_scope, i));
        for (hmem& l : p->selections)
            if (l > PORTEE_AUCUN) {
                vec_liberer(ctx, l);
                l = PORTEE_TOUS;
            }
    }
    vec_liberer(ctx, d->owner_scope);
    d->owner_scope = 0;
}

void rev_avant_requete_hote(const rev_requete* requete, void* descripteur)
{
    g_requete = requete;
    auto d = static_cast<cible_descripteur*>(descripteur);
    if (d && d->rev.crochet_requete) reinterpret_cast<rev_avant_requete>(d->rev.crochet_requete)(requete, descripteur);
}

int32_t rev_substitution_hote(str_dyn texte, int32_t position, void* descripteur)
{
    auto d = static_cast<cible_descripteur*>(descripteur);
    if (!g_requete || !g_requete->suite) return 0;
    const char* macro = g_requete->suite + position;
    int32_t pris = extraction_portee_where(texte, macro, d);
    if (pris > 0) return position + pris;
    /* A macro that cannot be built is left out; the rest of the query stands. */
    const char* fin = std::strchr(macro, ')');
    return fin ? int32_t(fin + 1 - g_requete->suite) : 0;
}

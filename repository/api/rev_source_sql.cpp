/*
** repository/api/rev_source_sql.cpp  --  the reader of live catalogue queries (rev_source_sql.h)
**
** A catalogue has tens of thousands of columns, so rows come a rowset at a
** time when the driver can fetch several (at most 20, in about 8 KiB of
** bound buffers), and every query reuses one statement.  Bound buffers stay
** locked in place from the bind to the unbind: the driver writes into them.
**
** Interface (rev_source_sql.h):  rev_sql_appels_poser, rev_sql_appels,
**                                rev_sql_debut, rev_sql_lire, rev_sql_fin,
**                                rev_sql_litteral, rev_sql_identifiant
** Calls:  the SQL call layer's table, rev_ligne_*, the progress window
*/
#include "repository/api/rev_source_sql.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str_dyn.h"
#include "platform/base/str_fmt.h"
#include "repository/api/bd_progress_ihm.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t TAG = tag4("REV ");
constexpr int32_t OCTETS_ROWSET = 8192;
constexpr int32_t ROWSET_MAX = 20;
constexpr uint16_t LONGUE = 1023;   /* a longer column has a buffer of its own */

const sql_appels*& table()
{
    static const sql_appels* t = nullptr;
    return t;
}

const sql_appels& appels(contexte_module* ctx)
{
    if (!table()) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "the SQL call layer is not installed");
    return *table();
}

sql_retour verifier(contexte_module* ctx, rev_bloc* b, sql_retour code)
{
    return appels(ctx).raise_error(ctx, nullptr, b->connexion, b->instruction, code);
}

void tourner(contexte_module* ctx)
{
    const bd_progress_ihm& ihm = bd_progress_ihm_courante();
    if (ihm.progress_cmd(ctx, BD_PW_EST_OUVERTE, 0, 0)) ihm.progress_cmd(ctx, BD_PW_TOURNER, 0, 0);
}

const cible_champ_rev& champ_de(const rev_bloc* b, const rev_requete* q, int32_t c)
{
    return b->enregs[q->enreg].champs[q->colonnes[c].champ];
}

/* Bind length of a column: the field's length plus its zero. */
int32_t longueur(const rev_bloc* b, const rev_requete* q, int32_t c)
{
    return int32_t(champ_de(b, q, c).longueur) + 1;
}

int32_t rowset_voulu(const rev_bloc* b, const rev_requete* q)
{
    if (!(b->flags & REV_FETCH_ETENDU) || q->executeur) return 1;
    int32_t somme = 0;
    for (int32_t c = 0; c < q->nb_colonnes; c++) {
        if (champ_de(b, q, c).longueur > LONGUE) {
            somme = OCTETS_ROWSET;
            break;
        }
        somme += longueur(b, q, c);
    }
    int32_t n = somme ? OCTETS_ROWSET / somme : ROWSET_MAX;
    return n < 1 ? 1 : n > ROWSET_MAX ? ROWSET_MAX : n;
}

/* "SELECT " and the columns, then the tail with its "$" markers expanded; false to skip the query. */
bool texte_requete(contexte_module* ctx, rev_bloc* b, const rev_requete* q, std::string& texte)
{
    str_dyn sd = str_dyn_init(ctx, nullptr);
    a_la_sortie fin([&] { str_dyn_free(ctx, sd); });
    str_dyn_cat(ctx, sd, "SELECT ");
    for (int32_t c = 0; c < q->nb_colonnes; c++) {
        if (c) str_dyn_cat(ctx, sd, ", ");
        str_dyn_cat(ctx, sd, q->colonnes[c].expression ? q->colonnes[c].expression : "");
    }
    if (q->suite) {
        str_dyn_cat(ctx, sd, " ");
        const char* t = q->suite;
        size_t n = std::strlen(t), p = 0;
        while (p < n) {
            const char* dollar = static_cast<const char*>(std::memchr(t + p, '$', n - p));
            size_t d = dollar ? size_t(dollar - t) : n;
            str_dyn_catn(ctx, sd, t + p, d - p);
            if (d >= n) break;
            if (!b->substitution) return false;
            int32_t suite = b->substitution(sd, int32_t(d), b->descripteur);
            if (suite <= 0) return false;
            p = size_t(suite) > d ? size_t(suite) : d + 1;
        }
    }
    texte.assign(str_dyn_get_texte(ctx, sd), str_dyn_get_longueur(ctx, sd));
    return true;
}

void liberer_tampons(contexte_module* ctx, rev_sql_etat* e)
{
    if (e->tampon) {
        mm_unlock(ctx, e->tampon);
        mm_decr_refc(ctx, e->tampon);
    }
    e->tampon = 0;
    for (hmem h : e->separes) {
        mm_unlock(ctx, h);
        mm_decr_refc(ctx, h);
    }
    e->separes.clear();
    e->valeurs.clear();
    e->indicateurs.clear();
}

/* The statement is taken again for each query, with its rowset size. */
void preparer(contexte_module* ctx, rev_bloc* b, rev_sql_etat* e, const rev_requete* q)
{
    const sql_appels& s = appels(ctx);
    if (b->instruction) s.free_stmt(b->instruction, REV_SQL_DROP);
    b->instruction = nullptr;
    verifier(ctx, b, s.alloc_stmt(b->connexion, &b->instruction));
    int32_t n = rowset_voulu(b, q);
    if (n > 1 && s.set_scroll_options(b->instruction, REV_SQL_CONCUR_READ_ONLY, REV_SQL_SCROLL_FORWARD_ONLY,
                                      uint16_t(n)) < 0 &&
        s.set_stmt_option(b->instruction, REV_SQL_ROWSET_SIZE, uint32_t(n)) < 0)
        n = 1;
    e->taille_rowset = n;
}

/* The result column bound to entry `c`: 1, 2 ... in order; with a custom
** executor the entry's own number, which stands in its expression word (a
** catalogue function's result has no column texts), else the field's. */
uint16_t numero_colonne(const rev_requete* q, int32_t c)
{
    if (!q->executeur) return uint16_t(c + 1);
    uintptr_t propre = reinterpret_cast<uintptr_t>(q->colonnes[c].expression);
    if (propre && propre < 0x10000) return uint16_t(propre);
    return uint16_t(q->colonnes[c].champ + 1);
}

void lier(contexte_module* ctx, rev_bloc* b, rev_sql_etat* e, const rev_requete* q)
{
    const sql_appels& s = appels(ctx);
    int32_t rs = e->taille_rowset;
    size_t total = 0;
    std::vector<size_t> positions(size_t(q->nb_colonnes), 0);
    for (int32_t c = 0; c < q->nb_colonnes; c++) {
        if (champ_de(b, q, c).longueur > LONGUE) continue;
        positions[size_t(c)] = total;
        size_t zone = size_t(longueur(b, q, c)) * size_t(rs) + sizeof(int32_t) * size_t(rs);
        total += (zone + 3) & ~size_t(3);
    }
    e->tampon = mm_alloc(ctx, TAG, total ? total : 4, 1);
    auto* base = static_cast<char*>(mm_lock(ctx, e->tampon));
    for (int32_t c = 0; c < q->nb_colonnes; c++) {
        int32_t l = longueur(b, q, c);
        char* valeurs;
        int32_t* indicateurs;
        if (champ_de(b, q, c).longueur > LONGUE) {
            hmem h = mm_alloc(ctx, TAG, size_t(l) + sizeof(int32_t) + 4, 1);
            e->separes.push_back(h);
            valeurs = static_cast<char*>(mm_lock(ctx, h));
            indicateurs = reinterpret_cast<int32_t*>(valeurs + ((size_t(l) + 3) & ~size_t(3)));
        } else {
            valeurs = base + positions[size_t(c)];
            indicateurs = reinterpret_cast<int32_t*>(valeurs + ((size_t(l) * size_t(rs) + 3) & ~size_t(3)));
        }
        e->valeurs.push_back(valeurs);
        e->indicateurs.push_back(indicateurs);
        verifier(ctx, b, s.bind_col(b->instruction, numero_colonne(q, c), REV_SQL_C_CHAR, valeurs, l, indicateurs));
        tourner(ctx);
    }
    e->statuts.assign(size_t(rs), 0);
}

/* Puts row `i` of the rowset into the row. */
void livrer(contexte_module* ctx, rev_bloc* b, rev_sql_etat* e, const rev_requete* q, uint32_t i, rev_ligne* ligne)
{
    const cible_enreg_rev& enreg = b->enregs[q->enreg];
    rev_ligne_vider(ctx, ligne, q->enreg, enreg.nb_champs);
    std::string fin = str_fin_ligne();
    for (int32_t c = 0; c < q->nb_colonnes; c++) {
        const cible_champ_rev& ch = champ_de(b, q, c);
        int32_t l = longueur(b, q, c);
        bool separe = ch.longueur > LONGUE;
        size_t rang = separe ? 0 : i;
        int32_t ind = e->indicateurs[size_t(c)][rang];
        tourner(ctx);
        if (ind == 0 || ind == REV_SQL_NULL_DATA) continue;
        const char* p = e->valeurs[size_t(c)] + size_t(l) * rang;
        std::string v(p, strnlen(p, size_t(l - 1)));
        bool fixe = (ch.flags & REV_CHAMP_CONCAT) && !(ch.flags & REV_CHAMP_LIGNES);
        if (!fixe)
            while (!v.empty() && v.back() == ' ')
                v.pop_back();
        if (ch.flags & REV_CHAMP_TEXTE) {
            std::string n;
            for (size_t k = 0; k < v.size(); k++) {
                char x = v[k];
                if (x == '\r' || x == '\n') {
                    n += fin;
                    if (k + 1 < v.size() && (v[k + 1] == '\r' || v[k + 1] == '\n') && v[k + 1] != x) k++;
                } else {
                    n += x;
                }
            }
            v = std::move(n);
        }
        if (!v.empty()) rev_ligne_poser(ctx, ligne, q->colonnes[c].champ, v.data(), v.size(), ch.flags & REV_CHAMP_CONCAT);
    }
}

/* The next rowset: false at the end of the result (the statement is then closed). */
bool chercher(contexte_module* ctx, rev_bloc* b, rev_sql_etat* e)
{
    const sql_appels& s = appels(ctx);
    sql_retour r;
    uint32_t n = 1;
    if (e->taille_rowset > 1) r = s.extended_fetch(b->instruction, REV_SQL_FETCH_NEXT, 0, &n, e->statuts.data());
    else r = s.fetch(b->instruction);
    if (r == REV_SQL_NO_DATA_FOUND) return false;
    verifier(ctx, b, r);
    if (e->taille_rowset > 1)
        for (uint32_t i = 0; i < n && i < e->statuts.size(); i++)
            if (e->statuts[i] == REV_SQL_ROW_ERROR) verifier(ctx, b, REV_SQL_ERROR);
    e->lues = n;
    e->rang = 0;
    return n > 0;
}

/* Starts query `e->requete`: false when it is skipped. */
bool commencer(contexte_module* ctx, rev_bloc* b, rev_sql_etat* e, const rev_requete* q)
{
    const cible_enreg_rev& enreg = b->enregs[q->enreg];
    if (enreg.genre >= 0 && !(b->genres & (1u << enreg.genre))) return false;
    /* The hook sees the query before its text is built: the substitutions
    ** of its "$" markers read their macros from the query it names. */
    if (b->avant_requete) b->avant_requete(q, b->descripteur);
    std::string texte;
    /* A custom executor's columns carry result numbers, not expressions: it has no text. */
    if (!q->executeur && !texte_requete(ctx, b, q, texte)) return false;
    tourner(ctx);
    preparer(ctx, b, e, q);
    lier(ctx, b, e, q);
    const sql_appels& s = appels(ctx);
    if (q->executeur) {
        if (!q->executeur(1, b->descripteur)) {
            s.free_stmt(b->instruction, REV_SQL_UNBIND);
            liberer_tampons(ctx, e);
            return false;
        }
    } else {
        verifier(ctx, b, s.exec_direct(b->instruction, texte.c_str(), int32_t(texte.size())));
    }
    e->active = true;
    e->lues = e->rang = 0;
    return true;
}

} // namespace

const sql_appels* rev_sql_appels_poser(const sql_appels* a)
{
    const sql_appels* avant = table();
    table() = a;
    return avant;
}

const sql_appels* rev_sql_appels()
{
    return table();
}

void rev_sql_debut(contexte_module* ctx, rev_bloc* b, rev_sql_etat* e)
{
    *e = rev_sql_etat{};
    const sql_appels& s = appels(ctx);
    b->instruction = nullptr;
    verifier(ctx, b, s.alloc_stmt(b->connexion, &b->instruction));
    uint16_t existe = 0;
    if (s.get_functions(b->connexion, REV_SQL_API_SQLEXTENDEDFETCH, &existe) >= 0 && existe) b->flags |= REV_FETCH_ETENDU;
}

int rev_sql_lire(contexte_module* ctx, rev_bloc* b, rev_sql_etat* e, rev_ligne* ligne)
{
    while (b->requetes && b->requetes[e->requete]) {
        const rev_requete* q = b->requetes[e->requete];
        if (!e->active) {
            if (!commencer(ctx, b, e, q)) {
                e->requete++;
                continue;
            }
        }
        if (e->rang >= e->lues && !chercher(ctx, b, e)) {
            const sql_appels& s = appels(ctx);
            s.free_stmt(b->instruction, REV_SQL_CLOSE);
            if (q->executeur && q->executeur(0, b->descripteur)) continue;
            s.free_stmt(b->instruction, REV_SQL_UNBIND);
            liberer_tampons(ctx, e);
            e->active = false;
            e->requete++;
            continue;
        }
        tourner(ctx);
        livrer(ctx, b, e, q, e->rang++, ligne);
        return 1;
    }
    return 0;
}

void rev_sql_fin(contexte_module* ctx, rev_bloc* b, rev_sql_etat* e)
{
    if (b->instruction && table()) table()->free_stmt(b->instruction, REV_SQL_DROP);
    b->instruction = nullptr;
    liberer_tampons(ctx, e);
    e->active = false;
}

void rev_sql_litteral(contexte_module* ctx, str_dyn sd, const char* texte, uint32_t lecture)
{
    std::string t = "'";
    for (const char* p = texte ? texte : ""; *p; p++) {
        t += *p;
        if (*p == '\'' || (*p == '\\' && lecture == REV_SQL_LITTERAL_ANTISLASH)) t += *p;
    }
    t += '\'';
    str_dyn_cat(ctx, sd, t.c_str());
}

void rev_sql_identifiant(contexte_module* ctx, str_dyn sd, const char* nom, char guillemet)
{
    if (guillemet != '[') {
        str_enquote_sd(ctx, sd, nom ? nom : "", guillemet);
        return;
    }
    std::string t = "[";
    for (const char* p = nom ? nom : ""; *p; p++) {
        t += *p;
        if (*p == ']') t += ']';
    }
    t += ']';
    str_dyn_cat(ctx, sd, t.c_str());
}

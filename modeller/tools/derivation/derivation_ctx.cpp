/*
** modeller/tools/derivation/derivation_ctx.cpp  --  the derivation context, the folder's helpers, the walks
**
** One context for the run: the tools set its state for one operation, the
** maintenance triggers read its suspension flag at every column change, so
** it is a block found at once rather than rebuilt per call.  A run of the
** modeller ends with its repository context: a context of an ended run is
** dropped, never reused.
**
** Interface (derivation.h):  derivation_ctx_get, derivation_ctx_rendre, derivation_propagation_set,
**                            colonne_origine_trouver, colonnes_liees_collecter,
**                            connectivite_max_lire, connectivite_min_lire
*/
#include "modeller/tools/derivation/derivation_int.h"

#include "modeller/relational/relationnel.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

// Keeps the one derivation context of a run, and provides the short readers and writers the folder
// shares and the walks along copy links. derivation_ctx_get rebuilds the context when the run
// number has changed and counts a hold, which derivation_ctx_rendre must give back. The walks go
// from a column to its members, from there to the combination for its category, then across to the
// opposite member and its column. copie_en_cours is a second name for fk_fusion_en_cours, so
// setting either changes both.
uint32_t& copie_en_cours = fk_fusion_en_cours;

namespace drv {

// The first letter gives the concept the attribute belongs to: C column, K combination, M member,
// D direction, T table, S schema. C_COLONNES_T is the exception, a link of the table.
cpt::ref_attr C_TABLE{"colonne", "le_table"}, C_SCHEMA{"colonne", "le_repres_velq"}, C_NOM{"colonne", "nom"},
    C_NOM_CODE{"colonne", "nom_code"}, C_ALIAS{"colonne", "alias"}, C_ITEM{"colonne", "le_item_commun"},
    C_DERIV_CPY{"colonne", "est_deriv_cpy"}, C_DERIV_FN{"colonne", "est_deriv_fn"}, C_COMB_FN{"colonne", "le_combinaison"},
    C_MEMBRES{"colonne", "les_comb_coln"}, C_TEMPORAIRE{"colonne", "est_temporaire"}, C_CATEGORIE{"colonne", "categorie"},
    C_SEQUENCE{"colonne", "sequence"}, C_SUPER{"colonne", "le_colonne_su"}, C_NULL{"colonne", "null_poss"},
    C_COLONNES_T{"table", "les_colonne"}, K_CATEGORIE{"combinaison", "categorie"}, K_TABLE{"combinaison", "le_table"},
    K_SCHEMA{"combinaison", "le_repres_velq"}, K_COLONNE{"combinaison", "le_colonne"},
    K_DIRECTION{"combinaison", "le_direction"}, K_CV{"combinaison", "le_combinaison_cv"},
    K_LES_CV{"combinaison", "les_combinaison_cv"}, K_MEMBRES{"combinaison", "les_comb_coln"},
    M_CLE{"comb_coln", "le_combinaison"}, M_COLONNE{"comb_coln", "le_colonne"}, M_SEQUENCE{"comb_coln", "sequence"},
    M_DIR_DV{"comb_coln", "le_direction_dv"}, M_CV{"comb_coln", "le_comb_coln_cv"},
    M_LES_CV{"comb_coln", "les_comb_coln_cv "}, M_SCHEMA{"comb_coln", "le_repres_velq"},
    D_TABLE{"direction", "le_table"}, D_ETRAN{"direction", "le_table_etran"}, D_SRC{"direction", "le_direction_src"},
    D_NOM{"direction", "nom"}, D_MIN{"direction", "conn_min"}, D_MAX{"direction", "conn_max"},
    D_ENFANT{"direction", "est_enfant"}, D_COMBINAISONS{"direction", "les_combinaison"},
    T_SCHEMA{"table", "le_repres_velq"}, T_DIRECTIONS{"table", "les_direction"}, S_PROJET{"repres_velq", "le_projet"},
    S_OPT_ITC{"repres_velq", "s_opt_itc_col"};

contexte_module* ctx() { return qor_ctx(); }
bd_base* base() { return data_base_courante(qor_ctx()); }
std::vector<ii> membres(const ii* occ, const meta_attr* l) { return ii_membres(base(), occ, l); }
// The output is marked null whenever false is returned, so callers may ignore the result and test
// the identifier later.
bool lien(const ii* occ, const meta_attr* a, ii* sortie)
{
    if (ii_est_nul(occ)) {
        sortie->flags = II_NUL;
        return false;
    }
    if (cpt::lien(base(), occ, a, sortie)) return true;
    sortie->flags = II_NUL;
    return false;
}
// Null reads as 0; a caller that must tell it from a stored 0 passes nul.
uint32_t entier(const ii* occ, const meta_attr* a, bool* nul)
{
    bool n = true;
    const uint32_t v = ii_est_nul(occ) ? 0 : cpt::lire_entier(base(), occ, a, &n);
    if (nul) *nul = n;
    return n ? 0 : v;
}
bool vrai(const ii* occ, const meta_attr* a) { return entier(occ, a) != 0; }
// Two null identifiers are not the same, so an absent link never matches another absent one.
bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }
bool existe(const ii* occ) { return !ii_est_nul(occ) && bd_pii_existe(base(), occ); }
void ecrire_lien(const ii* occ, const meta_attr* a, const ii* cible) { cpt::ecrire_lien(base(), occ, a, cible); }
void ecrire_entier(const ii* occ, const meta_attr* a, uint32_t n) { cpt::ecrire_entier(base(), occ, a, n); }

// Unlike entier and texte, this does not test for a null source occurrence; the caller must have
// one.
void copier(const ii* de, const ii* vers, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base(), de, a, &v);
    if (!v.type) v.type = a->pmtype;
    cpt::ecrire(base(), vers, a, &v);
}

std::string texte(const ii* occ, const meta_attr* a)
{
    if (ii_est_nul(occ)) return {};
    bd_valeur v{};
    bdut_consulter(base(), occ, a, &v);
    std::string s;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        char t[STR_TAILLE_VALEUR + 16] = "";
        to_str(ctx(), t, v.type, bd_val(&v));
        s = t;
    }
    // The text is already in its own string here, so the value read can be released.
    bd_mem_incr_decr(ctx(), &v, 0);
    return s;
}

// Empty text gives the null value, the reverse of texte, which turns null into empty text.
bd_valeur valeur_texte(const meta_attr* a, const std::string& t)
{
    bd_valeur v = cpt::nul(a);
    if (t.empty()) return v;
    v.flags = 0;
    from_str(ctx(), bd_val(&v), a->pmtype, t.c_str());
    return v;
}

uint32_t categorie(const ii* combinaison, bool* nul) { return entier(combinaison, K_CATEGORIE(), nul); }

// Steps of 10 above the highest number: 10 and 30 give 40, an empty combination gives 10. Gaps are
// not filled.
uint32_t sequence_suivante(const ii* combinaison)
{
    uint32_t plus = 0;
    for (const ii& m : membres(combinaison, K_MEMBRES())) plus = std::max(plus, entier(&m, M_SEQUENCE()));
    return plus + 10;
}

// Runs the work between the opening and closing of a named unit. When process_db_error accepts the
// error the function returns normally, so code after it cannot assume the work was done; a refused
// error is thrown again, and other exception types pass straight through.
void unite(const char* nom, void (*travail)(void*), void* donnees)
{
    bd_base* b = base();
    erreur_cadre cadre(ctx());
    try {
        bd_log_debut_nommer(b, nom);
        travail(donnees);
        bd_log_fin2(b, 0);
    } catch (const erreur_qor& e) {
        if (!process_db_error(e.code, nullptr)) throw;
    }
}

}  // namespace drv

using namespace drv;

namespace {

/* The run's context.  A plain object and not a memory block of the run: a
** run ends by checking that it left no block behind.  Its programs are
** released at the run's end; a context of an ended run is dropped at the
** next use. */
derivation_ctx g_contexte{};
// True while g_contexte has been set up and its run has not released it; the generation must match
// as well.
bool g_pret = false;
// Holds not yet given back. The count only backs the assertion in derivation_ctx_rendre; reaching
// 0 frees nothing.
uint32_t g_verrous = 0;

/* The run ends: its programs are released while their context lives. */
void programmes_liberer()
{
    // Programs are released only in the run that built them; those of an earlier run went with its
    // repository context.
    if (g_pret && g_contexte.generation == comportement_generation())
        for (bd_programme*& p : g_contexte.programmes) {
            if (p) bd_libere(ctx(), p);
            p = nullptr;
        }
    g_pret = false;
}

}  // namespace

derivation_ctx* derivation_ctx_get()
{
    if (!g_pret || g_contexte.generation != comportement_generation()) {
        /* Programs of an ended run went with its repository context. */
        g_contexte = derivation_ctx{};
        g_contexte.generation = comportement_generation();
        // The identifiers start marked null, so that ii_est_nul holds for them until an operation
        // sets them.
        g_contexte.schema.flags = g_contexte.projet.flags = g_contexte.copie_source.flags = II_NUL;
        g_contexte.cible.flags = g_contexte.direction.flags = g_contexte.direction_inverse.flags = II_NUL;
        g_pret = true;
        // Registered when the context is rebuilt, not at every call.
        comportement_oubli_ajouter(&programmes_liberer);
    }
    ++g_verrous;
    return &g_contexte;
}

void derivation_ctx_rendre(derivation_ctx* c)
{
    assert(c == &g_contexte && g_verrous > 0);
    (void)c;
    --g_verrous;
}

void derivation_propagation_set(int32_t marche)
{
    derivation_ctx* c = derivation_ctx_get();
    // A flag and not a count: one call to turn maintenance on undoes any number of calls to turn
    // it off.
    c->suspendu = marche ? 0 : 1;
    derivation_ctx_rendre(c);
}

int32_t connectivite_max_lire(bd_base* b, const ii* direction)
{
    (void)b;
    const std::string t = texte(direction, D_MAX());
    if (t.empty()) return -1;
    errno = 0;
    char* fin = nullptr;
    const long n = std::strtol(t.c_str(), &fin, 10);
    // No digits, trailing characters or a number too large for long all count as unlimited: "N"
    // and "12x" give 999999999, while "5" gives 5 and "0" gives -1.
    if (fin == t.c_str() || *fin || errno) return 999999999;
    return n < 1 ? -1 : int32_t(std::min<long>(n, 999999999));
}

int32_t connectivite_min_lire(bd_base* b, const ii* direction)
{
    (void)b;
    const std::string t = texte(direction, D_MIN());
    if (t.empty()) return -1;
    errno = 0;
    char* fin = nullptr;
    const long n = std::strtol(t.c_str(), &fin, 10);
    // Unlike the maximum, text that is not a number means unknown here. "0" must stay 0 and apart
    // from -1, because colonne_derivee_creer allows nulls on exactly that value.
    if (fin == t.c_str() || *fin || errno || n < 0) return -1;
    return int32_t(std::min<long>(n, 999999999));
}

// Climbs one copy link per turn: for C copied from B copied from A, the output ends on A with 1.
// The output moves only when a source was found, so on 0 it holds the column whose link is
// missing.
int colonne_origine_trouver(const ii* colonne, ii* sortie)
{
    *sortie = *colonne;
    std::unordered_set<db_objet> vues;
    while (vrai(sortie, C_DERIV_CPY())) {
        // A column met twice means a cycle; without this test the loop would not end.
        if (!vues.insert(sortie->objet).second) return 1;
        ii source{};
        bool trouve = false;
        // Only a member in a copy target combination leads to the source, through its
        // corresponding member; the first complete chain wins.
        for (const ii& m : membres(sortie, C_MEMBRES())) {
            ii k{}, o{};
            if (lien(&m, M_CLE(), &k) && categorie(&k) == CLE_COPIE_CIBLE && lien(&m, M_CV(), &o) &&
                lien(&o, M_COLONNE(), &source)) {
                trouve = true;
                break;
            }
        }
        if (!trouve) return 0;
        *sortie = source;
    }
    return 1;
}

// The caller owns the vector returned. The given column comes first, then its copies, each branch
// followed to its end before the next.
hmem colonnes_liees_collecter(const ii* colonne)
{
    contexte_module* x = ctx();
    hmem v = vec_allouer(x, nullptr, 0, sizeof(uint32_t), 16, 4);
    std::unordered_set<db_objet> vues;
    std::vector<ii> a_voir{*colonne};
    while (!a_voir.empty()) {
        const ii c = a_voir.back();
        a_voir.pop_back();
        // The set both drops repeats and ends cycles, since a column already seen is not expanded
        // again.
        if (ii_est_nul(&c) || !vues.insert(c.objet).second) continue;
        const uint32_t mot = uint32_t(c.objet);
        vec_inserer(x, v, -1, &mot);
        std::vector<ii> suivantes;
        for (const ii& m : membres(&c, C_MEMBRES())) {
            ii k{};
            if (!lien(&m, M_CLE(), &k) || categorie(&k) != CLE_COPIE_SOURCE) continue;
            // Only the first opposite member is followed: colonne_copie_deriver makes a new source
            // member for each copy, so several copies of a column show up as several members.
            const std::vector<ii> copies = membres(&m, M_LES_CV());
            ii copie{};
            if (!copies.empty() && lien(&copies.front(), M_COLONNE(), &copie)) suivantes.push_back(copie);
        }
        /* Walked in member order: the last pushed is taken first. */
        a_voir.insert(a_voir.end(), suivantes.rbegin(), suivantes.rend());
    }
    return v;
}

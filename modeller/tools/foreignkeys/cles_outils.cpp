/*
** modeller/tools/foreignkeys/cles_outils.cpp  --  what the foreign-key passes share
**
** Reads and writes on the current database, the walking orders, and the
** creation of keys and members.  Writes compare first: a second run over a
** generated schema must log nothing, or the schema would seem changed and
** its verified flag would drop.  Keys and members are created directly in
** the run's transaction: the run commits or rolls back whole.
**
** Interface (cles_etrangeres_int.h):  fke::* helpers
** Calls:      repository/api, modeller/behaviour (cached look-ups), modeller/relational (programs)
*/
#include "modeller/tools/foreignkeys/cles_etrangeres_int.h"

#include "modeller/relational/edition.h"

#include "platform/base/mm.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

namespace fke {

// Gives the foreign-key passes one vocabulary for the repository: cached component and attribute
// references, null-tolerant reads, writes, ordered walks, and the creation of keys and members.
// The helpers go through base(), the database current at the moment of the call, so switching
// databases in the middle of a pass would redirect them. Walks return vectors collected
// beforehand, which lets a pass create or destroy occurrences while it iterates; existe_encore
// tells whether an element is still there.
cpt::ref_comp COMBINAISON{"combinaison"}, COLONNE{"colonne"};
namespace {
cpt::ref_comp COMB_COLN{"comb_coln"};
cpt::ref_attr K_SCHEMA{"combinaison", "le_repres_velq"}, M_SCHEMA{"comb_coln", "le_repres_velq"},
    D_NUMERO_{"direction", "numero"};
}  // namespace

cpt::ref_attr S_TABLES{"repres_velq", "les_table"}, S_OPT_ITC{"repres_velq", "s_opt_itc_col"},
    S_CLE_GENERE{"repres_velq", "s_cle_genere"}, S_NOM_LOCAL{"repres_velq", "s_nom_local"},
    S_SUPER{"repres_velq", "le_repres_velq_su"}, S_TS_SUPER{"repres_velq", "s_ts_super"};
cpt::ref_attr T_NOM{"table", "nom"}, T_COLONNES{"table", "les_colonne"}, T_CLES{"table", "les_combinaison"},
    T_DIRECTIONS{"table", "les_direction"}, T_CHOIX{"table", "les_choix"}, T_SCHEMA{"table", "le_repres_velq"};
cpt::ref_attr D_NOM{"direction", "nom"}, D_TABLE{"direction", "le_table"}, D_ETRAN{"direction", "le_table_etran"},
    D_SRC{"direction", "le_direction_src"}, D_ENFANT{"direction", "est_enfant"}, D_NON_CLE{"direction", "est_non_cle"},
    D_DERIVE_TOUT{"direction", "derive_tout"}, D_NUMERO{"direction", "numero"}, D_MIN{"direction", "conn_min"},
    D_MAX{"direction", "conn_max"}, D_CLES{"direction", "les_combinaison"}, D_COMB_DIR{"direction", "les_comb_dir"},
    D_COPIE_TEMP{"direction", "copie_est_temp"}, D_CHOIX{"direction", "le_choix"}, D_MEMBRE{"direction", "le_comb_coln"};
cpt::ref_attr K_NOM{"combinaison", "nom"}, K_CATEGORIE{"combinaison", "categorie"}, K_NUMERO{"combinaison", "no_cle"},
    K_TABLE{"combinaison", "le_table"}, K_DIRECTION{"combinaison", "le_direction"}, K_CHOIX{"combinaison", "le_choix"},
    K_CV{"combinaison", "le_combinaison_cv"}, K_MEMBRES{"combinaison", "les_comb_coln"},
    K_COMB_DIR{"combinaison", "les_comb_dir"};
cpt::ref_attr M_CLE{"comb_coln", "le_combinaison"}, M_COLONNE{"comb_coln", "le_colonne"},
    M_SEQUENCE{"comb_coln", "sequence"}, M_CV{"comb_coln", "le_comb_coln_cv"}, M_TRI{"comb_coln", "tri_ascendant"},
    M_PARAM{"comb_coln", "param_recher"}, M_DIRECTIONS{"comb_coln", "les_direction"};
cpt::ref_attr KD_CLE{"comb_dir", "le_combinaison"}, KD_DIRECTION{"comb_dir", "le_direction"},
    KD_SEQUENCE{"comb_dir", "sequence"};
cpt::ref_attr C_NOM{"colonne", "nom"}, C_TABLE{"colonne", "le_table"}, C_CATEGORIE{"colonne", "categorie"},
    C_DERIV_CPY{"colonne", "est_deriv_cpy"}, C_TEMPORAIRE{"colonne", "est_temporaire"}, C_NULL{"colonne", "null_poss"},
    C_ITEM{"colonne", "le_item_commun"}, C_MEMBRES{"colonne", "les_comb_coln"}, C_SEQUENCE{"colonne", "sequence"};
cpt::ref_attr CH_NOM{"choix", "nom"}, CH_TABLE{"choix", "le_table"}, CH_GEN{"choix", "gen_colonne"},
    CH_SPEC{"choix", "est_spec"}, CH_MIN{"choix", "conn_min"}, CH_MAX{"choix", "conn_max"},
    CH_DIRECTIONS{"choix", "les_direction"}, CH_CLE{"choix", "le_combinaison"};

contexte_module* ctx() { return qor_ctx(); }
bd_base* base() { return data_base_courante(ctx()); }

// A null occurrence gives a null result, so calls can be chained, as in lien(lien(m, a), b), with
// one test at the end.
ii lien(const ii& occ, const meta_attr* a)
{
    ii x{};
    if (ii_est_nul(&occ) || !cpt::lien(base(), &occ, a, &x)) return nul();
    return x;
}

std::vector<ii> membres(const ii& occ, const meta_attr* a)
{
    if (ii_est_nul(&occ)) return {};
    return ii_membres(base(), &occ, a);
}

// Null and 0 both return 0 for a null occurrence; a caller that must tell them apart passes
// est_nul.
uint32_t entier(const ii& occ, const meta_attr* a, bool* est_nul)
{
    if (ii_est_nul(&occ)) {
        if (est_nul) *est_nul = true;
        return 0;
    }
    return cpt::lire_entier(base(), &occ, a, est_nul);
}

// A null attribute counts as false, whatever number comes with it.
bool vrai(const ii& occ, const meta_attr* a)
{
    bool n = false;
    return entier(occ, a, &n) != 0 && !n;
}

bool existe_encore(const ii& occ) { return cpt::existe(base(), &occ); }

std::string texte(const ii& occ, const meta_attr* a)
{
    if (ii_est_nul(&occ)) return {};
    bd_valeur v{};
    bdut_consulter(base(), &occ, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL)) {
        hmem h = 0;
        // The value holds a memory handle, not the characters; it is copied out bytewise and then
        // resolved to a pointer.
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) t = static_cast<const char*>(mm_ptr(ctx(), h));
    }
    // The reference is given back only after the text has been copied into t, since the pointer
    // belongs to the value's memory.
    bd_mem_incr_decr(ctx(), &v, 0);
    return t;
}

void ecrire_entier(const ii& occ, const meta_attr* a, uint32_t n) { cpt::ecrire_entier(base(), &occ, a, n); }
void ecrire_nul(const ii& occ, const meta_attr* a) { cpt::ecrire_nul(base(), &occ, a); }

void ecrire_lien(const ii& occ, const meta_attr* a, const ii& cible)
{
    // A null target means cutting the link, and a link already empty is left alone so that nothing
    // is logged.
    if (ii_est_nul(&cible)) {
        if (!absent(lien(occ, a))) ecrire_nul(occ, a);
        return;
    }
    // meme is false as soon as one side is null, so a link that was empty goes on to the write.
    if (meme(lien(occ, a), cible)) return;
    cpt::ecrire_lien(base(), &occ, a, &cible);
}

void copier(const ii& de, const ii& vers, const meta_attr* a)
{
    bd_valeur v{};
    // A null source writes a null to the target rather than leaving its old value in place.
    if (!ii_est_nul(&de)) bdut_consulter(base(), &de, a, &v);
    else v = cpt::nul(a);
    // A value that came back without a type takes the attribute's own, so that the write gets a
    // typed value.
    if (!v.type) v.type = a->pmtype;
    cpt::ecrire(base(), &vers, a, &v);
}

std::vector<ii> tables(const ii& schema)
{
    std::vector<ii> v;
    bd_programme* p = prog_prepare_get(7);
    // Without the prepared program the tables still all come back, but in the link's order instead
    // of by owner and name.
    if (!p) return membres(schema, S_TABLES());
    ii s = schema, t{};
    // s is the program's input and t its output: each step of bd_suivant refills t, hence the copy
    // into the vector.
    bd_programme* run = bd_exec(base(), p, &s, &t);
    while (bd_suivant(run)) v.push_back(t);
    // The run is closed before the list is returned, so no query stays open while the caller
    // changes tables.
    bd_fin(run);
    return v;
}

namespace {

/* The occurrences of a link in the order of a number they carry (unsigned;
** a null number goes first), the link's order between equals. */
std::vector<ii> par_numero(const ii& occ, const meta_attr* lien_, const meta_attr* numero)
{
    std::vector<ii> v = membres(occ, lien_);
    std::vector<std::pair<uint64_t, size_t>> cles;
    for (size_t i = 0; i < v.size(); ++i) {
        bool n = false;
        uint32_t x = entier(v[i], numero, &n);
        // Shifting by one frees 0 for null: null gives 0, number 0 gives 1, and 4294967295 gives
        // 4294967296, which is why the sort key has 64 bits.
        cles.emplace_back(n ? 0 : uint64_t(x) + 1, i);
    }
    // Stability matters: two members with the same sequence keep the link's order, so a run
    // repeated on the same data walks them alike.
    std::stable_sort(cles.begin(), cles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ii> r;
    for (const auto& c : cles) r.push_back(v[c.second]);
    return r;
}

}  // namespace

std::vector<ii> colonnes(const ii& table) { return par_numero(table, T_COLONNES(), C_SEQUENCE()); }
std::vector<ii> membres_cle(const ii& cle) { return par_numero(cle, K_MEMBRES(), M_SEQUENCE()); }
std::vector<ii> liens_cle(const ii& cle) { return par_numero(cle, K_COMB_DIR(), KD_SEQUENCE()); }
std::vector<ii> directions(const ii& table) { return par_numero(table, T_DIRECTIONS(), D_NUMERO_()); }

uint32_t categorie(const ii& cle, bool* est_nul) { return entier(cle, K_CATEGORIE(), est_nul); }

// Returns the first match in the link's order. A key whose category is null is passed over, even
// when category 0 is asked for.
ii cle_de_direction(const ii& direction, uint32_t cat)
{
    for (const ii& k : membres(direction, D_CLES())) {
        bool n = false;
        if (categorie(k, &n) == cat && !n) return k;
    }
    return nul();
}

bd_valeur nom_cle_unique(const ii& table, const std::string& nom)
{
    bd_valeur v = cpt::nul(K_NOM());
    // An empty base gives a null name instead of a generated one, and cle_nouvelle then leaves the
    // name unwritten.
    if (nom.empty()) return v;
    uint32_t compteur = 0;
    // The search is limited to this table's combinations, so two tables may hold keys of the same
    // name.
    bdut_gen_nom_unique(base(), &table, COMBINAISON(), K_NOM(), nom.c_str(), BD_NOM_BASE_D_ABORD | '.', &compteur, &v);
    return v;
}

// The key starts without members; the caller adds them with membre_nouveau. A null direction or
// choice simply leaves that link unset.
ii cle_nouvelle(const ii& schema, const ii& table, const std::string& nom, uint32_t cat, const ii& direction,
                const ii& choix)
{
    ii k{};
    bdut_add(base(), &k, COMBINAISON());
    cpt::ecrire_lien(base(), &k, K_SCHEMA(), &schema);
    cpt::ecrire_lien(base(), &k, K_TABLE(), &table);
    cpt::ecrire_entier(base(), &k, K_CATEGORIE(), cat);
    if (!ii_est_nul(&direction)) cpt::ecrire_lien(base(), &k, K_DIRECTION(), &direction);
    if (!ii_est_nul(&choix)) cpt::ecrire_lien(base(), &k, K_CHOIX(), &choix);
    /* The name last: the value holds a reference that nothing may raise past. */
    bd_valeur n = nom_cle_unique(table, nom);
    if (!(n.flags & BD_VAL_NUL)) bdut_modifier(base(), &k, K_NOM(), &n);
    return k;
}

// The sequence is left null, and membres_cle puts null first: until the caller numbers it, a new
// member comes before the numbered ones.
ii membre_nouveau(const ii& schema, const ii& cle, const ii& colonne)
{
    ii m{};
    bdut_add(base(), &m, COMB_COLN());
    cpt::ecrire_lien(base(), &m, M_SCHEMA(), &schema);
    cpt::ecrire_lien(base(), &m, M_CLE(), &cle);
    cpt::ecrire_lien(base(), &m, M_COLONNE(), &colonne);
    return m;
}

// The text depends on member order as well as content, which is how the report detects a mere
// reordering. A key without members gives an empty string.
std::string liste_colonnes(const ii& cle)
{
    std::string t;
    for (const ii& m : membres_cle(cle)) {
        if (!t.empty()) t += ", ";
        t += texte(lien(m, M_COLONNE()), C_NOM());
    }
    return t;
}

}  // namespace fke

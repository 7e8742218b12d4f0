/*
** modeller/workmodes/synon/synon_outils.cpp  --  Synon/2E small helpers and the connectivity table
**
** The connectivity table names the file-to-file relation of a connector from
** the cardinalities of its two ends; it lives while a Relations Report or an
** SDF export runs (a dozen rows, searched once per connector).  The other
** helpers are the reads and writes every Synon/2E file makes.
**
** Interface (synon.h):      connectivites_charger, connectivites_liberer, connectivite_comparer,
**                           connectivite_trouver, date_sdf_lire, valeur_ident_set,
**                           valeur_chaine_set, texte_blancs_normaliser, occ_nom_trouver,
**                           sdf_ligne_largeur, domaines_annuler_confirmer
** Interface (synon_int.h):  syn::*
** Calls:  repository/api, modeller/shell, platform/base
*/
#include "modeller/workmodes/synon/synon_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace syn {

// Reads and writes repository attributes for the Synon/2E files, and keeps a sorted table that
// gives a connector's relation from its code. The readers turn a null into an empty text, 0, false
// or a null occurrence, and the key helpers are built on them: a direction leads to its table, the
// table to its primary key. The connectivity table is shared state under a user count:
// connectivites_charger comes before connectivite_trouver, and each load is paired with one
// connectivites_liberer. The remaining functions convert dates, names and blanks, measure SDF
// lines and ask for a confirmation.
contexte_module* ctx() { return qor_ctx(); }
const meta_attr* A(const char* comp, const char* nom) { return shell::attr(comp, nom); }
const meta_comp* C(const char* nom) { return shell::comp(nom); }

std::string texte(bd_base* base, const ii& occ, const meta_attr* a, bool* nul)
{
    return cpt::lire_texte(base, &occ, a, nul);
}

// The byte length of the value's type decides the copy: 1 and 2 bytes are widened to 32 bits,
// longer types give at most their first 4 bytes. A null leaves 0, so a caller for whom 0 has a
// meaning must pass `nul`.
uint32_t entier(bd_base* base, const ii& occ, const meta_attr* a, bool* nul)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    uint32_t n = 0;
    const bool vide = (v.flags & BD_VAL_NUL) != 0;
    if (!vide && v.type) {
        const uint32_t l = v.type->longueur;
        if (l == 1) n = *static_cast<const uint8_t*>(bd_val(&v));
        else if (l == 2) {
            uint16_t c = 0;
            std::memcpy(&c, bd_val(&v), 2);
            n = c;
        } else std::memcpy(&n, bd_val(&v), std::min<size_t>(4, l));
    }
    if (nul) *nul = vide;
    return n;
}

bool vrai(bd_base* base, const ii& occ, const meta_attr* a)
{
    bool nul = true;
    const uint32_t n = entier(base, occ, a, &nul);
    return !nul && n != 0;
}

bool lien(bd_base* base, const ii& occ, const meta_attr* a, ii* sortie)
{
    ii x{};
    // A null occurrence stops before the join, and a join that yields a null target counts as no
    // link. The output is cleared on both paths, so callers may read it without testing the
    // result.
    if (ii_est_nul(&occ) || !bdut_join(base, &occ, a, &x) || ii_est_nul(&x)) {
        if (sortie) *sortie = ii{};
        return false;
    }
    if (sortie) *sortie = x;
    return true;
}

std::vector<ii> membres(bd_base* base, const ii& occ, const meta_attr* a) { return ii_membres(base, &occ, a); }

void texte_poser(bd_base* base, const ii& occ, const meta_attr* a, const std::string& t, bool vide_nul)
{
    bd_valeur v{};
    v.type = a->pmtype;
    // A text that from_str refuses is stored as null, like an empty one. With `vide_nul` false, an
    // empty text goes through the conversion instead.
    if ((vide_nul && t.empty()) || from_str(base->ctx, bd_val(&v), v.type, t.c_str()) != 0) v.flags = BD_VAL_NUL;
    bdut_modifier(base, &occ, a, &v);
}

// The number is cut to the attribute's length, so it must fit: 300 written to a one-byte attribute
// is stored as 44.
void entier_poser(bd_base* base, const ii& occ, const meta_attr* a, uint32_t n)
{
    bd_valeur v{};
    v.type = a->pmtype;
    const uint32_t l = v.type->longueur;
    if (l == 2) {
        const uint16_t c = uint16_t(n);
        std::memcpy(bd_val(&v), &c, 2);
    } else if (l == 1) {
        *static_cast<uint8_t*>(bd_val(&v)) = uint8_t(n);
    } else {
        std::memcpy(bd_val(&v), &n, std::min<size_t>(4, l));
    }
    bdut_modifier(base, &occ, a, &v);
}

void lier(bd_base* base, const ii& occ, const meta_attr* a, const ii* cible)
{
    bd_valeur v{};
    // A null pointer and a null occurrence both end in a null link, so either one clears the
    // attribute.
    if (cible && !ii_est_nul(cible)) {
        v = bd_valeur_lien(a, cible);
    } else {
        v.type = a->pmtype;
        v.flags = BD_VAL_NUL;
    }
    bdut_modifier(base, &occ, a, &v);
}

std::string liste(uint32_t l, uint32_t index) { return shell::liste(l, index); }
std::string chaine(uint32_t id) { return shell::chaine(id); }

bool egaux(const std::string& a, const std::string& b)
{
    return str_compare(ctx(), a.c_str(), b.c_str(), STR_SANS_CASSE, 0) == 0;
}

// Two nulls are the same, a null and an occurrence are not. Otherwise the object alone decides.
bool memes(const ii& a, const ii& b)
{
    if (ii_est_nul(&a) || ii_est_nul(&b)) return ii_est_nul(&a) && ii_est_nul(&b);
    return a.objet == b.objet;
}

bool cle_primaire(bd_base* base, const ii& table, ii* cle)
{
    for (const ii& c : membres(base, table, A("table", "les_combinaison"))) {
        bool n1 = true, n2 = true;
        const uint32_t categorie = entier(base, c, A("combinaison", "categorie"), &n1);
        const uint32_t numero = entier(base, c, A("combinaison", "no_cle"), &n2);
        // entier gives 0 for a null, and 0 is the very value sought here. Without n1 and n2, a
        // combination lacking its category or number would pass for the primary key.
        if (!n1 && !n2 && categorie == 0 && numero == 0) {
            if (cle) *cle = c;
            return true;
        }
    }
    if (cle) *cle = ii{};
    return false;
}

// The direction's comb_dir rows are searched for one whose combination is its table's primary key.
// A direction without table, or a table without primary key, is false before that search.
bool direction_dans_cle_primaire(bd_base* base, const ii& direction)
{
    ii table{}, cle{};
    if (!lien(base, direction, A("direction", "le_table"), &table) || !cle_primaire(base, table, &cle)) return false;
    for (const ii& l : membres(base, direction, A("direction", "les_comb_dir"))) {
        ii c{};
        if (lien(base, l, A("comb_dir", "le_combinaison"), &c) && memes(c, cle)) return true;
    }
    return false;
}

}  // namespace syn

using namespace syn;

/* ---- the connectivity table ------------------------------------------------------ */

namespace {

// Null while nobody uses the table, which connectivite_trouver treats as nothing found.
std::vector<connectivite>* g_connectivites = nullptr;
uint32_t g_connectivites_usagers = 0;

}  // namespace

int connectivite_comparer(const connectivite* a, const connectivite* b)
{
    return str_compare(ctx(), a->code, b->code, STR_SANS_CASSE, 0);
}

// Only the first user builds the table, later calls just add to the count. A row reads
// code;genre;premier;second, so "110NN;2;1;0" gives code 110NN, genre 2, premier 1 and second 0.
// The first empty row ends the list, and a number that does not convert becomes 0.
void connectivites_charger()
{
    if (g_connectivites_usagers++ > 0) return;
    auto* table = new std::vector<connectivite>();
    for (uint32_t i = 0;; ++i) {
        std::string ligne = liste(SYN_LISTE_CONNECTIVITES, i);
        if (ligne.empty()) break;
        // Only the first 49 bytes of a row count; whatever follows is lost before the fields are
        // split.
        ligne = ligne.substr(0, 49);
        connectivite c{};
        std::string champs[4];
        size_t n = 0, debut = 0;
        for (; n < 4; ++n) {
            const size_t fin = ligne.find(';', debut);
            champs[n] = ligne.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
            if (fin == std::string::npos) break;
            debut = fin + 1;
        }
        str_ncpy(ctx(), c.code, champs[0].c_str(), sizeof c.code);
        if (str_to_uint(ctx(), &c.genre, champs[1].c_str()) != 0) c.genre = 0;
        if (str_to_int(ctx(), &c.premier, champs[2].c_str()) != 0) c.premier = 0;
        if (str_to_int(ctx(), &c.second, champs[3].c_str()) != 0) c.second = 0;
        table->push_back(c);
    }
    // The order must come from the comparison that connectivite_trouver uses, or its binary search
    // would miss rows. The stable sort keeps rows of equal code in list order, so the first one
    // listed is the one found.
    std::stable_sort(table->begin(), table->end(),
                     [](const connectivite& a, const connectivite& b) { return connectivite_comparer(&a, &b) < 0; });
    g_connectivites = table;
}

// A call with no user left does nothing. The last user frees the table, and with it every row that
// connectivite_trouver has returned.
void connectivites_liberer()
{
    if (g_connectivites_usagers == 0 || --g_connectivites_usagers > 0) return;
    delete g_connectivites;
    g_connectivites = nullptr;
}

const connectivite* connectivite_trouver(const char* code)
{
    if (!g_connectivites) return nullptr;
    connectivite cle{};
    // The searched code is cut to the same size as the loaded ones, so both sides compare alike.
    str_ncpy(ctx(), cle.code, code, sizeof cle.code);
    auto it = std::lower_bound(g_connectivites->begin(), g_connectivites->end(), cle,
                               [](const connectivite& a, const connectivite& b) { return connectivite_comparer(&a, &b) < 0; });
    // lower_bound stops at the first row not below the key, which may hold another code, hence the
    // second comparison.
    if (it == g_connectivites->end() || connectivite_comparer(&*it, &cle) != 0) return nullptr;
    return &*it;
}

/* ---- values and texts ------------------------------------------------------------- */

bool date_sdf_lire(date_sdf* sortie, const char* texte, const char* format)
{
    // The format must hold six conversions to unsigned short, the third being the year. If fewer
    // are read, the result is false and the output stays at its initial value.
    unsigned short n[6] = {};
    *sortie = date_sdf{};
    if (std::sscanf(texte, format, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6) return false;
    // Two-digit years turn at 50: 50 gives 2050 and 51 gives 1951.
    sortie->annee = uint16_t(n[2] <= 50 ? n[2] + 2000 : n[2] + 1900);
    sortie->octets[0] = uint8_t(n[0]);
    sortie->octets[1] = uint8_t(n[1]);
    sortie->octets[2] = uint8_t(n[3]);
    sortie->octets[3] = uint8_t(n[4]);
    sortie->octets[4] = uint8_t(n[5]);
    sortie->octets[5] = 0;
    return true;
}

namespace {

void valeur_set(bd_valeur* v, const char* texte, const char* type, int (*conv)(contexte_module*, void*, const char*))
{
    // The value may arrive marked null, as the output name of synon_info_trouver does; with the
    // flag left on, the new text would still count as null.
    v->flags &= ~uint32_t(BD_VAL_NUL);
    v->type = bd_pmtype_from_nom(ctx(), type);
    conv(ctx(), bd_val(v), texte);
}

bool blanc(char c) { return c == ' ' || c == '\t'; }

/* The bytes of the UTF-8 character at `p` (a stray byte counts as one). */
size_t car_longueur(const char* p)
{
    const char* s = str_next(ctx(), p);
    return s > p ? size_t(s - p) : 1;
}

}  // namespace

void valeur_ident_set(bd_valeur* v, const char* texte) { valeur_set(v, texte, "IDENT", &str_to_ident); }
void valeur_chaine_set(bd_valeur* v, const char* texte) { valeur_set(v, texte, "CHAINE", &str_to_chaine); }

// Each run of blanks keeps its first one; the others, and those at the start, are dropped or
// become the first byte of the replacement. With an empty replacement "  a  b " gives "a b"; with
// a null one the last blank stays. The result points at the closing zero.
char* texte_blancs_normaliser(char* destination, const char* source, const char* remplacement)
{
    char* d = destination;
    bool precedent_blanc = true;     /* a blank at the start counts as redundant */
    bool dernier_blanc = false;
    for (const char* p = source; *p;) {
        const size_t n = car_longueur(p);
        const bool b = n == 1 && blanc(*p);
        if (!b || !precedent_blanc) {
            std::memcpy(d, p, n);
            d += n;
        } else if (remplacement && *remplacement) {
            *d++ = *remplacement;
        }
        precedent_blanc = b;
        dernier_blanc = b;
        p += n;
    }
    if (*source && dernier_blanc && remplacement && d > destination) {
        // The last byte written gives way to the whole replacement, so the destination may need
        // strlen(remplacement) - 1 bytes more than the source.
        --d;
        const size_t l = std::strlen(remplacement);
        std::memcpy(d, remplacement, l);
        d += l;
    }
    *d = 0;
    return d;
}

ii occ_nom_trouver(bd_base* base, const ii* portee, const meta_comp* comp, const char* nom, uint32_t* drapeaux)
{
    /* The scope's links to the concept are few; every concept's name is its "nom". */
    const meta_attr* a_nom = nullptr;
    if (const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), "nom", bd_tool_filter(ctx())))
        a_nom = bd_find_pmattr_tf(ctx(), comp, u, bd_tool_filter(ctx()));
    ii trouve{};
    if (a_nom) {
        bd_valeur v{};
        valeur_ident_set(&v, nom);
        bdut_find_occ_by_id(base, portee, comp, a_nom, &v, &trouve);
        bd_mem_incr_decr(base->ctx, &v, 0);
    }
    // The bit is added without touching the others, so one set of flags can gather the misses of
    // several searches.
    if (ii_est_nul(&trouve) && drapeaux) *drapeaux |= 0x2;
    return trouve;
}

// One column is taken off 72 at each passage between single-byte and multi-byte characters. "aéb"
// enters at é (71) and leaves at b (70).
uint32_t sdf_ligne_largeur(const char* texte)
{
    uint32_t largeur = 72;
    bool dans_multi = false;
    for (const char* p = texte; *p;) {
        const size_t n = car_longueur(p);
        const bool multi = n > 1;
        if (multi != dans_multi) {
            --largeur;
            dans_multi = multi;
        }
        p += n;
    }
    // A text that ends in multi-byte characters never meets the closing passage in the loop, so it
    // is counted here: "aé" also gives 70.
    if (dans_multi) --largeur;
    return largeur;
}

int domaines_annuler_confirmer()
{
    const std::string t = chaine(SYN_CHAINE_ANNULER);
    return dlg_alerte2(ctx(), nullptr, t.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_NON) == REP_OUI ? 1 : 0;
}

/*
** targets/common/cible_commun.cpp  --  a library's descriptor block and lists, the typed service calls, the name
**                                      spaces, the model's reads and writes
**
** Linked into every target library (a static library of its own), so each
** library holds its own copy: nothing here is shared between two libraries
** loaded at once.
**
** Interface (cible_commun.h):  cible_nb_metas, cible_rang_attr, cible_cmp_remplir, cible_bits_remplir,
**     cible_portees_poser, cible_suite_expanser, cible_descripteur_allouer, cible_noms_creer, cible_noms_liberer,
**     cible_texte_valeur, cible_templ, cible_mot, cible_commentaire_objet, cible_commentaire,
**     cible_enum_debut_srv, cible_enum_suivant_srv, cible_texte, cible_entier, cible_nul, cible_joindre,
**     cible_voisins, cible_mots_tries, cible_types_trier, cible_type_chercher,
**     cible_ecrire_texte, cible_ecrire_entier, cible_ecrire_nul, cible_lier
*/
#include "targets/common/cible_commun.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <vector>

// Counts the attributes that pass the tool's filter. cible_cmp_remplir and cible_bits_remplir use
// the result as the length of `metas`, so that array must have been built under the same filter.
uint32_t cible_nb_metas(contexte_module* ctx)
{
    return nb_meta_filtre(ctx, bd_tool_filter(ctx), bd_meta_classe_de(ctx, MC_attr));
}

// Resolves the class and attribute names to one attribute record, then looks for that very pointer
// in `metas`; no names are compared in the loop. Returns -1 when the name is unknown, `metas` is
// null or the record is not among the first n.
int32_t cible_rang_attr(contexte_module* ctx, void* const* metas, uint32_t n, const char* c, const char* a)
{
    const meta_attr* x = bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
    for (uint32_t i = 0; x && metas && i < n; ++i)
        if (metas[i] == x) return int32_t(i);
    return -1;
}

namespace {

/* The position the host's lists give an attribute: 4 times its rank, or -2. */
int32_t position(contexte_module* ctx, void* const* metas, uint32_t n, const cible_ligne_attr& l)
{
    int32_t rang = cible_rang_attr(ctx, metas, n, l.c, l.a);
    // -2 and not -1, because -1 ends these lists: an attribute the model lacks would otherwise cut
    // off every row after it. Rank 5 gives 20.
    return rang < 0 ? -2 : rang * 4;
}

// Static storage, because the descriptor keeps only the pointer. The order is that of the list
// kinds: 0 tables, 1 views, 2 procedures.
const char* const PORTEES[] = {"scope_table", "scope_view", "scope_proc"};

}  // namespace

void cible_portees_poser(cible_descripteur* d)
{
    d->scope_names = PORTEES;
    d->nb_scope_names = int32_t(std::size(PORTEES));
}

// Copies `suite` to `sortie`, handing each "$" marker to the host's expander. With "a $x(b) c",
// two characters are copied, the expander is called at 2 and answers 5, and copying resumes at 7.
// On false, `sortie` already holds the text before the refused marker, so the caller must discard
// it.
bool cible_suite_expanser(cible_descripteur* d, str_dyn sortie, const char* suite)
{
    auto expanseur = reinterpret_cast<cible_where>(d->rev.expanseur);
    const size_t n = std::strlen(suite);
    size_t p = 0;
    while (p < n) {
        const char* dollar = static_cast<const char*>(std::memchr(suite + p, '$', n - p));
        const size_t k = dollar ? size_t(dollar - suite) : n;
        str_dyn_catn(d->ctx, sortie, suite + p, k - p);
        if (k >= n) break;
        // Without an expander a text free of markers still succeeds, and one with a marker is
        // refused.
        const int32_t pris = expanseur ? expanseur(sortie, suite + k, d) : 0;
        // Also what makes the loop end: past this test `p` moves forward by at least one
        // character.
        if (pris <= 0) return false;
        p = k + size_t(pris);
    }
    return true;
}

// `sortie` must have room for nb + 1 rows, the last being the end mark. Values are copied as they
// stand, so a service offset is still an offset here.
void cible_cmp_remplir(contexte_module* ctx, void* const* metas, const cible_ligne_attr* lignes, size_t nb,
                       cible_synchro_cmp* sortie)
{
    uint32_t n = cible_nb_metas(ctx);
    for (size_t i = 0; i < nb; ++i) sortie[i] = {position(ctx, metas, n, lignes[i]), lignes[i].valeur};
    sortie[nb] = {-1, 0};
}

void cible_bits_remplir(contexte_module* ctx, void* const* metas, const cible_ligne_attr* lignes, size_t nb,
                        cible_bits_attr* sortie)
{
    uint32_t n = cible_nb_metas(ctx);
    for (size_t i = 0; i < nb; ++i) sortie[i] = {position(ctx, metas, n, lignes[i]), uint32_t(lignes[i].valeur)};
    sortie[nb] = {-1, 0};
}

// Makes one block of three parts: the descriptor, the library's own state behind it (`taille`
// covers both), then the copy of the comparisons. Returns null, with nothing allocated, for
// another interface version or a size smaller than the descriptor. The block is still locked on
// return, so the pointer can be used directly.
cible_descripteur* cible_descripteur_allouer(contexte_module* ctx, size_t taille, int32_t version,
                                             const cible_synchro_cmp* cmp, size_t nb_cmp)
{
    if (version != CIBLE_VERSION_INTERFACE || taille < sizeof(cible_descripteur)) return nullptr;
    // Rounds up so that the comparison rows are aligned: with an alignment of 8, a size of 9001
    // puts them at 9008.
    size_t debut_cmp = (taille + alignof(cible_synchro_cmp) - 1) / alignof(cible_synchro_cmp) * alignof(cible_synchro_cmp);
    size_t total = debut_cmp + nb_cmp * sizeof(cible_synchro_cmp);
    hmem h = mm_alloc(ctx, TAG_CIBLE, total, 1);
    auto bloc = static_cast<char*>(mm_lock(ctx, h));
    auto d = reinterpret_cast<cible_descripteur*>(bloc);
    d->ctx = ctx;
    d->self_handle = h;
    if (cmp && nb_cmp) {
        // No end mark is added here, so nb_cmp must count the closing -1 row.
        std::memcpy(bloc + debut_cmp, cmp, nb_cmp * sizeof(cible_synchro_cmp));
        d->synchro_cmp = reinterpret_cast<cible_synchro_cmp*>(bloc + debut_cmp);
    }
    return d;
}

hmem cible_noms_creer(contexte_module* ctx) { return vec_allouer(ctx, nullptr, 0, sizeof(cible_nom_valide), 64, 8); }

// The names go first, since their handles are read from the vector's rows. The caller's handle is
// stale afterwards.
void cible_noms_liberer(contexte_module* ctx, hmem noms)
{
    if (!noms) return;
    uint32_t n = vec_get_nb(ctx, noms);
    for (uint32_t i = 0; i < n; ++i) mm_decr_refc(ctx, static_cast<cible_nom_valide*>(vec_get_ptr(ctx, noms, i))->nom);
    vec_liberer(ctx, noms);
}

// `parametre` stands in only when there is no value at all; a null or untyped value gives an empty
// text.
std::string cible_texte_valeur(contexte_module* ctx, const bd_valeur* valeur, const char* parametre)
{
    if (!valeur) return parametre ? parametre : "";
    if ((valeur->flags & BD_VAL_NUL) || !valeur->type) return {};
    uint16_t def = valeur->type->define;
    /* Texts, strings and identifiers hold their text in a handle: read it
    ** there, cut as the type's own conversion cuts it. */
    if (def == 10 /* TEXTE */ || def == 8 /* CHAINE */ || def == 9 /* IDENT */ || def == 21 /* NOCASE */) {
        hmem h = 0;
        std::memcpy(&h, bd_val(valeur), sizeof h);
        if (!h) return {};
        const char* p = static_cast<const char*>(mm_ptr(ctx, h));
        // Bounded by the block's size, so a text without a closing zero is not read past its end.
        size_t n = strnlen(p, mm_get_size(ctx, h));
        if (def != 10 && n > STR_TAILLE_VALEUR - 1) {
            // Steps back while the first byte cut off is a UTF-8 continuation byte, so no
            // character is split. If the limit falls on the second byte of C3 A9, the text ends
            // before C3.
            n = STR_TAILLE_VALEUR - 1;
            while (n && (uint8_t(p[n]) & 0xC0) == 0x80) --n;
        }
        return std::string(p, n);
    }
    std::vector<char> b(STR_TAILLE_VALEUR + 1, 0);
    to_str(ctx, b.data(), valeur->type, bd_val(valeur));
    return b.data();
}

void cible_templ(cible_descripteur* d, const char* nom, ii* occ)
{
    templ_exec(&d->templ, &d->out, nom, d->db, occ, 0, d, 0);
}

std::string cible_mot(cible_descripteur* d, int32_t genre, int pluriel)
{
    // Starts empty, so the result is an empty word if the service writes nothing; its answer is
    // not looked at.
    char mot[241] = "";
    cible_service<cs_cible_mot_objet>(d, CS_CIBLE_MOT_OBJET)(d, mot, sizeof mot, genre, pluriel);
    return mot;
}

void cible_commentaire_objet(cible_descripteur* d, ii* objet, int32_t genre)
{
    cible_service<cs_ddl_objet_commentaire>(d, CS_DDL_OBJET_COMMENTAIRE)(d, objet, genre);
}

void cible_commentaire(cible_descripteur* d, const char* texte, int32_t largeur, uint32_t flags, int force)
{
    cible_service<cs_ddl_commentaire_sortir>(d, CS_DDL_COMMENTAIRE_SORTIR)(d, texte, largeur, flags, force);
}

void cible_enum_debut_srv(cible_descripteur* d, cible_enum* e, int32_t genre_liste)
{
    cible_service<cs_cible_enum_debut>(d, CS_CIBLE_ENUM_DEBUT)(d, e, genre_liste);
}

int32_t cible_enum_suivant_srv(cible_descripteur* d, cible_enum* e, ii* sortie)
{
    return cible_service<cs_cible_enum_suivant>(d, CS_CIBLE_ENUM_SUIVANT)(d, e, sortie);
}

std::string cible_texte(bd_base* db, const ii* o, const meta_attr* a)
{
    if (!a || !o || ii_est_nul(o)) return {};
    bd_valeur v{};
    bdut_consulter(db, o, a, &v);
    std::string t = cible_texte_valeur(db->ctx, &v, nullptr);
    // Must follow the conversion, which reads a text through the handle held in `v`.
    if (!(v.flags & BD_VAL_NUL) && v.type) bd_mem_incr_decr(db->ctx, &v, 0);
    return t;
}

// Returns 0 both for a stored zero and for a value that is null or cannot be read; only `nul`
// tells them apart.
uint32_t cible_entier(bd_base* db, const ii* o, const meta_attr* a, bool* nul)
{
    if (nul) *nul = true;
    if (!a || !o || ii_est_nul(o)) return 0;
    bd_valeur v{};
    bdut_consulter(db, o, a, &v);
    if (nul) *nul = (v.flags & BD_VAL_NUL) != 0;
    if ((v.flags & BD_VAL_NUL) || !v.type) return 0;
    uint32_t n = 0;
    // At most four bytes are taken, without sign extension: a two-byte -1 comes back as 65535.
    std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    if (v.type->longueur == 2) n &= 0xFFFF;
    else if (v.type->longueur == 1) n &= 0xFF;
    return n;
}

// A missing attribute or occurrence counts as null, in agreement with cible_entier.
bool cible_nul(bd_base* db, const ii* o, const meta_attr* a)
{
    return !a || !o || ii_est_nul(o) || bdut_is_null(db, o, a) != 0;
}

bool cible_joindre(bd_base* db, const ii* o, const meta_attr* lien, ii* sortie)
{
    *sortie = ii{};
    // Set before the tests, so that an early return leaves `sortie` a null occurrence.
    sortie->flags = II_NUL;
    if (!lien || !o || ii_est_nul(o)) return false;
    return bdut_join(db, o, lien, sortie) != 0 && !ii_est_nul(sortie);
}

std::vector<ii> cible_voisins(bd_base* db, const ii* o, const meta_attr* lien)
{
    return ii_membres(db, o, lien);
}

// Like the other writers below, does nothing when the attribute is null, so callers may pass one
// the model lacks.
void cible_ecrire_texte(bd_base* db, const ii& o, const meta_attr* a, const std::string& t)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    from_str(db->ctx, bd_val(&v), a->pmtype, t.c_str());
    bdut_modifier(db, &o, a, &v);
}

void cible_ecrire_entier(bd_base* db, const ii& o, const meta_attr* a, uint32_t n)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    // A narrower attribute keeps only the low bytes on a little-endian machine: 300 in a one-byte
    // attribute becomes 44.
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, a->pmtype->longueur));
    bdut_modifier(db, &o, a, &v);
}

void cible_ecrire_nul(bd_base* db, const ii& o, const meta_attr* a)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = BD_VAL_NUL;
    bdut_modifier(db, &o, a, &v);
}

void cible_lier(bd_base* db, const ii& o, const meta_attr* a, const ii& cible)
{
    if (!a) return;
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(db, &o, a, &v);
}

// Sorts pointers only: the words are not copied and must outlive the result.
std::vector<const char*> cible_mots_tries(const char* const* mots, size_t nb)
{
    std::vector<const char*> t(mots, mots + nb);
    std::sort(t.begin(), t.end(), [](const char* a, const char* b) { return strcasecmp(a, b) < 0; });
    return t;
}

// Must use the same case-blind order as the binary search in cible_type_chercher, or that search
// would miss types.
void cible_types_trier(std::vector<cible_type_donnee>& types)
{
    std::sort(types.begin(), types.end(),
              [](const cible_type_donnee& a, const cible_type_donnee& b) { return strcasecmp(a.nom, b.nom) < 0; });
}

const cible_type_donnee* cible_type_chercher(const cible_descripteur* d, const char* nom)
{
    if (!d->data_types || d->nb_data_types <= 0 || !nom) return nullptr;
    const cible_type_donnee* fin = d->data_types + d->nb_data_types;
    const cible_type_donnee* t = std::lower_bound(d->data_types, fin, nom, [](const cible_type_donnee& x, const char* n) {
        return strcasecmp(x.nom, n) < 0;
    });
    // lower_bound gives the first name not below the one sought, which need not be equal. Among
    // CHAR, DATE, INT, "date" finds DATE, while "CLOB" also lands on DATE and yields null.
    return t != fin && strcasecmp(t->nom, nom) == 0 ? t : nullptr;
}

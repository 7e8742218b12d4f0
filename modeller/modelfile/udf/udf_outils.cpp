/*
** modeller/modelfile/udf/udf_outils.cpp  --  small services the migrations share
**
** Reads and writes of descriptors by meta attribute, the fields' values of
** occurrences, the occurrences a row runs over and the named objects a
** handler finds or makes.  Every call works on the current database, where
** the migration's transaction is open.
**
** Interface (udf_int.h):  udfc::*
** Calls:      repository/api, modeller/shell (texts, fields' values), modeller/behaviour (zeroed descriptors)
*/
#include "modeller/modelfile/udf/udf_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/tools/structures/udf.h"

#include "repository/api/ii_membres.h"
#include "repository/store/data_base.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace udfc {

namespace {

contexte_module* ctx() { return qor_ctx(); }

// Compared with a type's `define` number in texte_ecrire, where a match sends the text to
// str_to_code instead of the ordinary conversion.
constexpr uint32_t TYPE_CODE = 27;

// Turns a text into a value of the attribute's type, with three outcomes: an empty text gives a
// value flagged null, an accepted one gives the converted value, and a rejected one sets `refuse`.
// After a refusal the value has already been given back, so the caller must drop it and not write
// it.
bd_valeur de_texte(const meta_attr* a, const std::string& t, bool* refuse)
{
    bd_valeur v{};
    v.type = a->pmtype;
    *refuse = false;
    if (t.empty()) {
        v.flags = BD_VAL_NUL;
        return v;
    }
    // valid_str is asked first, so from_str only runs on a text that passed; a nonzero result from
    // from_str counts as a refusal too.
    if (!valid_str(ctx(), v.type, t.c_str()) || from_str(ctx(), bd_val(&v), v.type, t.c_str()) != 0) {
        bd_mem_incr_decr(ctx(), &v, 0);
        *refuse = true;
    }
    return v;
}

}  // namespace

const meta_attr* A(const char* c, const char* a) { return shell::attr(c, a); }
const meta_comp* C(const char* c) { return shell::comp(c); }
// Looked up again at each call, so a switch made by base_courante takes effect on the very next
// read or write.
bd_base* base() { return data_base_courante(ctx()); }

// Both a null and an empty stored text come back as an empty string; only `est_nul` tells them
// apart.
std::string texte(const ii& occ, const meta_attr* a, bool* est_nul)
{
    bd_valeur v{};
    bdut_consulter(base(), &occ, a, &v);
    const bool vide = (v.flags & BD_VAL_NUL) != 0;
    std::string t;
    if (!vide) {
        std::vector<char> tampon(STR_TAILLE_VALEUR, 0);
        to_str(ctx(), tampon.data(), v.type, bd_val(&v));
        t = tampon.data();
    }
    // Comes after the text was copied into `t`, since to_str still needs the value's contents.
    bd_mem_incr_decr(ctx(), &v, 0);
    if (est_nul) *est_nul = vide;
    return t;
}

void texte_ecrire(const ii& occ, const meta_attr* a, const std::string& t)
{
    // An empty text skips this branch and reaches de_texte, which makes it null, so clearing such
    // a descriptor hashes nothing.
    if (a->pmtype->define == TYPE_CODE && !t.empty()) {
        /* A password: the descriptor keeps its hash, never the text. */
        bd_valeur v{};
        v.type = a->pmtype;
        // When hashing fails nothing is modified, and the descriptor keeps its former content.
        if (str_to_code(ctx(), bd_val(&v), t.c_str()) == 0) bdut_modifier(base(), &occ, a, &v);
        else bd_mem_incr_decr(ctx(), &v, 0);
        return;
    }
    bool refuse = false;
    bd_valeur v = de_texte(a, t, &refuse);
    if (!refuse) bdut_modifier(base(), &occ, a, &v);
}

/* The types stored as a whole number in the value's bytes; others (texts,
** identifiers) take a number through their text form. */
bool type_entier(const meta_attr* a)
{
    // A null attribute or one without a type gives 0, which matches no case, so the answer is
    // false.
    switch (a && a->pmtype ? a->pmtype->define : 0) {
    case 1: case 2: case 3: case 4: case 5: case 12: case 14: case 15: return true;
    default: return false;
    }
}

uint32_t max_de(const meta_attr* a)
{
    // A type that is not a whole number is treated as four bytes, as entier returns 32 bits. A
    // length of 2 gives 65535, and any length other than 1 or 2 gives the full 32-bit limit.
    const uint32_t n = a && a->pmtype && type_entier(a) ? a->pmtype->longueur : 4;
    return n == 1 ? 0xFFu : n == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

uint32_t entier(const ii& occ, const meta_attr* a, bool* est_nul)
{
    if (!type_entier(a)) {
        bool vide = true;
        const std::string t = texte(occ, a, &vide);
        if (est_nul) *est_nul = vide;
        // strtoul stops at the first character that is no digit: "12ab" gives 12 and "abc" gives
        // 0, with `est_nul` still false in both cases.
        return vide ? 0 : uint32_t(std::strtoul(t.c_str(), nullptr, 10));
    }
    bd_valeur v{};
    bdut_consulter(base(), &occ, a, &v);
    const bool vide = (v.flags & BD_VAL_NUL) != 0;
    uint32_t n = 0;
    if (!vide && v.type) {
        // At most four bytes are copied into a zeroed number, so a shorter type never reads past
        // its own length.
        std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
        if (v.type->longueur == 2) n &= 0xFFFF;
        if (v.type->longueur == 1) n &= 0xFF;
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    if (est_nul) *est_nul = vide;
    return n;
}

// The number is not compared with the type's range: on a little-endian machine, 300 written to a
// one-byte type is stored as 44. max_de gives the limit to test beforehand.
void entier_ecrire(const ii& occ, const meta_attr* a, uint32_t n)
{
    if (!type_entier(a)) {
        texte_ecrire(occ, a, std::to_string(n));
        return;
    }
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    bdut_modifier(base(), &occ, a, &v);
}

bool nul(const ii& occ, const meta_attr* a) { return bdut_is_null(base(), &occ, a) != 0; }

void nul_ecrire(const ii& occ, const meta_attr* a)
{
    // A descriptor already null is left alone, which spares a modification in the open
    // transaction.
    if (nul(occ, a)) return;
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = BD_VAL_NUL;
    bdut_modifier(base(), &occ, a, &v);
}

// Null and zero both count as false.
bool vrai(const ii& occ, const meta_attr* a)
{
    bool vide = false;
    const uint32_t n = entier(occ, a, &vide);
    return !vide && n != 0;
}

bool lien(const ii& occ, const meta_attr* a, ii* sortie)
{
    ii x{};
    // The null test comes first, so bdut_join is never called on a null occurrence. `sortie` is
    // written in every case, flagged null on failure.
    const bool oui = !ii_est_nul(&occ) && bdut_join(base(), &occ, a, &x) != 0 && !ii_est_nul(&x);
    *sortie = oui ? x : ii{};
    if (!oui) sortie->flags = II_NUL;
    return oui;
}

void lier(const ii& occ, const meta_attr* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(base(), &occ, a, &v);
}

std::vector<ii> membres(const ii& occ, const meta_attr* a) { return ii_membres(base(), &occ, a); }

const meta_comp* comp_de(const ii& occ) { return ii_est_nul(&occ) ? nullptr : ii_to_pmcomp(base(), occ.objet); }

// Matches on both the concept's number and the exact name, so two concepts may each have a field
// of the same name. When nothing matches and `creer` is false, `sortie` is left untouched.
bool definition(const ii& projet, const char* comp, const std::string& nom, ii* sortie, bool creer)
{
    const meta_comp* c = C(comp);
    for (const ii& d : membres(projet, A("projet", "les_caracter_cplt")))
        if (entier(d, A("caracter_cplt", "no_composante")) == c->numero && texte(d, A("caracter_cplt", "nom")) == nom) {
            *sortie = d;
            return true;
        }
    if (!creer) return false;
    udf_definition_creer(base(), sortie, &projet, c, nom.c_str());
    return true;
}

bool valeur_champ(const ii& def, const ii& occ, std::string* sortie)
{
    bd_valeur v{};
    occ_index_consulter(base(), &v, &def, &occ);
    // A value without a type counts as missing, like a null one; `sortie` then keeps what it held.
    const bool vide = (v.flags & BD_VAL_NUL) != 0 || !v.type;
    if (!vide) {
        std::vector<char> tampon(STR_TAILLE_VALEUR, 0);
        to_str(ctx(), tampon.data(), v.type, bd_val(&v));
        *sortie = tampon.data();
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    return !vide;
}

void champ_ecrire(const ii& projet, const ii& def, const ii& occ, const std::string& t)
{
    // Stopped here because de_texte would accept an empty text as null, and that null would then
    // be recorded for the occurrence.
    if (t.empty()) return;
    bool refuse = false;
    bd_valeur v = de_texte(A("val_car_cplt", "valeur"), t, &refuse);
    if (refuse) return;
    occ_index_creer_maj(base(), &v, &def, &occ, &projet);
}

std::vector<ii> schemas(const ii& projet) { return membres(projet, A("projet", "les_repres_velq")); }

std::vector<ii> occurrences(const ii& projet, const char* comp)
{
    if (std::strcmp(comp, "domaine") == 0) return membres(projet, A("projet", "les_domaine"));
    std::vector<ii> r;
    const bool represent = std::strcmp(comp, "represent") == 0;
    // The collection's name is built from the concept's: "database" reads `les_database`. A
    // concept passed here must therefore have a schema collection named that way.
    const std::string coll = std::string("les_") + comp;
    for (const ii& s : schemas(projet)) {
        if (represent) {
            ii d{};
            if (lien(s, A("repres_velq", "le_represent"), &d)) r.push_back(d);
            continue;
        }
        for (const ii& o : membres(s, A("repres_velq", coll.c_str()))) r.push_back(o);
    }
    return r;
}

// Follows the same routes and order as occurrences, keeping the schema beside each result; a
// concept handled specially in one needs the same in the other.
std::vector<paire> occurrences_s(const ii& projet, const char* comp)
{
    std::vector<paire> r;
    if (std::strcmp(comp, "domaine") == 0) {
        for (const ii& d : membres(projet, A("projet", "les_domaine"))) r.push_back({ii{}, d});
        for (paire& x : r) x.schema.flags = II_NUL;
        return r;
    }
    const std::string coll = std::string("les_") + comp;
    for (const ii& s : schemas(projet)) {
        if (std::strcmp(comp, "represent") == 0) {
            ii d{};
            if (lien(s, A("repres_velq", "le_represent"), &d)) r.push_back({s, d});
            continue;
        }
        for (const ii& o : membres(s, A("repres_velq", coll.c_str()))) r.push_back({s, o});
    }
    return r;
}

// The occurrence must exist before its descriptors can be zeroed or linked; the owner link is
// written last.
ii creer(const char* comp, const char* proprio, const ii& owner)
{
    ii x{};
    bdut_add(base(), &x, C(comp));
    descripteurs_nuls_zero(base(), &x, C(comp));
    lier(x, A(comp, proprio), owner);
    return x;
}

// The comparison is exact, case included, and the first match wins. `proprio` must be the link
// that feeds `coll`, otherwise a later call would not find the new member and would create
// another.
ii nomme(const ii& owner, const meta_attr* coll, const char* comp, const char* proprio, const std::string& nom, bool* cree)
{
    for (const ii& x : membres(owner, coll))
        if (texte(x, A(comp, "nom")) == nom) {
            if (cree) *cree = false;
            return x;
        }
    ii x = creer(comp, proprio, owner);
    texte_ecrire(x, A(comp, "nom"), nom);
    texte_ecrire(x, A(comp, "nom_code"), nom);
    if (cree) *cree = true;
    return x;
}

std::string nom_unique(const ii& owner, const char* comp, const char* attr, const std::string& nom)
{
    bd_valeur v{};
    uint32_t compteur = 0;
    // The counter starts from zero at each call, so nothing is remembered between two requests for
    // a name.
    bdut_gen_nom_unique(base(), &owner, C(comp), A(comp, attr), nom.c_str(), '_' | BD_NOM_BASE_D_ABORD, &compteur, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL)) {
        std::vector<char> tampon(STR_TAILLE_VALEUR, 0);
        to_str(ctx(), tampon.data(), v.type, bd_val(&v));
        t = tampon.data();
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    // If the generator yields null or an empty text, the requested name is returned as it came,
    // without a uniqueness guarantee.
    return t.empty() ? nom : t;
}

// A text with n separators gives n + 1 fields: "a,,b" cut at ',' gives "a", "" and "b", and an
// empty text gives one empty field.
std::vector<std::string> decouper(const std::string& t, char sep)
{
    std::vector<std::string> r;
    size_t d = 0;
    for (;;) {
        const size_t f = t.find(sep, d);
        r.push_back(t.substr(d, f == std::string::npos ? std::string::npos : f - d));
        if (f == std::string::npos) return r;
        d = f + 1;
    }
}

std::string mot(uint32_t i) { return shell::liste(LISTE_MOTS, i); }

bool egal(const std::string& a, const std::string& b) { return str_compare(ctx(), a.c_str(), b.c_str(), 1, 0) == 0; }

std::string rogne(const std::string& t)
{
    size_t d = t.find_first_not_of(' ');
    // A text of blanks alone leaves here, before the positions are used to compute a length.
    if (d == std::string::npos) return {};
    size_t f = t.find_last_not_of(' ');
    // For "  a b ", d is 2 and f is 4, so three characters are kept: "a b". Only spaces are
    // removed; tabs stay.
    return t.substr(d, f - d + 1);
}

void database_creer(ii* sortie, const ii* schema)
{
    // Flagged null before anything else, so the early return for a schema without a local name
    // leaves a result the caller can recognise. `schema` itself must not be null.
    sortie->flags = II_NUL;
    bool sans = true;
    const std::string local = texte(*schema, A("repres_velq", "s_nom_local"), &sans);
    if (sans) return;
    ii db{};
    bdut_add(base(), &db, C("database"));
    texte_ecrire(db, A("database", "nom"), local);
    texte_ecrire(db, A("database", "nom_code"), local);
    lier(db, A("database", "le_repres_velq"), *schema);
    *sortie = db;
}

bool database_de(const ii& schema, ii* sortie, bool creer)
{
    std::vector<ii> d = membres(schema, A("repres_velq", "les_database"));
    if (!d.empty()) {
        *sortie = d.front();
        return true;
    }
    if (!creer) return false;
    database_creer(sortie, &schema);
    // The creator reports failure only through the null flag, which becomes the return value here.
    return !ii_est_nul(sortie);
}

}  // namespace udfc

/*
** modeller/workmodes/newera/ecrans/svw_outils.cpp  --  values, database sides and answers of the SuperView screens
**
** Interface (svw_int.h):  svw::valeur, svw::lire, svw::egales, svw::est_defaut, svw::defaut_de, svw::repondre,
**     svw::notifier, ...
** Also (svw_ecrans.h):  colonne_bd_get, format_defaut_get, nom_alias_texte
*/
#include "modeller/workmodes/newera/ecrans/svw_int.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <cstring>

namespace svw {

namespace {

contexte_module* ctx() { return qor_ctx(); }

// A single observer for the whole process, or null; notifier calls it after the triggers.
observateur_fn g_observateur = nullptr;

cpt::ref_attr C_SU{"colonne", "le_colonne_su"}, C_FORMATS{"colonne", "les_svw_format"},
    F_CONDITION{"svw_format", "checktext"}, S_CATEGORIE{"repres_velq", "s_categorie"};

// Copies the raw structure and takes a reference for the copy. It does not release what d held
// before, so callers must have released or saved that first.
void copier(bd_valeur& d, const bd_valeur& s)
{
    d = s;
    if (!(d.flags & BD_VAL_NUL) && d.type) bd_mem_incr_decr(ctx(), &d, 1);
}

}  // namespace

// Each valeur holds its own reference when it is non-null and typed: copies take one and the
// destructor gives it back.
valeur::valeur(const valeur& o) { copier(v, o.v); }
valeur& valeur::operator=(const valeur& o)
{
    if (this != &o) {
        // The old contents are released only after the new ones have taken their reference. If
        // both share the same memory, releasing first could free it before it is copied.
        bd_valeur ancien = v;
        copier(v, o.v);
        if (!(ancien.flags & BD_VAL_NUL) && ancien.type) bd_mem_incr_decr(ctx(), &ancien, 0);
    }
    return *this;
}
valeur::~valeur()
{
    if (!(v.flags & BD_VAL_NUL) && v.type) bd_mem_incr_decr(ctx(), &v, 0);
}

valeur lire(bd_base* b, const ii* o, const meta_attr* a)
{
    valeur x;
    if (!o || ii_est_nul(o) || !a) return x;
    // The null mark is lifted before the read, which fills in the value. With no occurrence or no
    // attribute the function has already returned an untyped null.
    x.v.flags = 0;
    bdut_consulter(b, o, a, &x.v);
    // The type is filled in from the attribute when the read left none, since entier and
    // est_defaut follow it without a test on a non-null value.
    if (!x.v.type) x.v.type = a->pmtype;
    return x;
}

valeur nulle(const meta_attr* a)
{
    valeur x;
    x.v.type = a ? a->pmtype : nullptr;
    return x;
}

bool egales(const valeur& x, const valeur& y)
{
    // Two nulls are equal and a null differs from any value; bd_compare is reached only with two
    // real values.
    if (x.nul() || y.nul()) return x.nul() && y.nul();
    return bd_compare(ctx(), &x.v, &y.v) == 0;
}

std::string texte(const valeur& x)
{
    if (x.nul()) return {};
    char t[STR_TAILLE_VALEUR + 16] = "";
    to_str(ctx(), t, x.v.type, bd_val(&x.v));
    return t;
}

valeur de_texte(const meta_attr* a, const std::string& t)
{
    valeur x = nulle(a);
    // Empty text is null, not an empty value. Text that from_str refuses also stays null, because
    // the mark is lifted only on success.
    if (t.empty() || !x.v.type) return x;
    if (from_str(ctx(), bd_val(&x.v), x.v.type, t.c_str()) == 0) x.v.flags = 0;
    return x;
}

int64_t entier(const valeur& x)
{
    if (x.nul()) return 0;
    // The type's define code tells signed from unsigned. Two bytes FFFF read as -1 under define 2
    // and as 65535 otherwise; the "default" test on -1 depends on this. A null reads as 0.
    const uint32_t d = x.v.type->define;
    if (x.v.type->longueur == 2) {
        uint16_t n = 0;
        std::memcpy(&n, bd_val(&x.v), 2);
        return d == 2 ? int64_t(int16_t(n)) : int64_t(n);
    }
    uint32_t n = 0;
    std::memcpy(&n, bd_val(&x.v), std::min<size_t>(4, x.v.type->longueur));
    return d == 4 || d == 14 || d == 15 ? int64_t(int32_t(n)) : int64_t(n);
}

valeur de_entier(const meta_attr* a, int64_t n)
{
    valeur x = nulle(a);
    if (!x.v.type) return x;
    x.v.flags = 0;
    if (x.v.type->longueur == 2) {
        // Keeps the low 16 bits: -1 is stored as 65535 and entier reads it back as -1 when the
        // type is signed.
        uint16_t m = uint16_t(n);
        std::memcpy(bd_val(&x.v), &m, 2);
    } else {
        uint32_t m = uint32_t(n);
        std::memcpy(bd_val(&x.v), &m, std::min<size_t>(4, x.v.type->longueur));
    }
    return x;
}

bool existe(bd_base* b, const ii* o) { return o && !ii_est_nul(o) && cpt::existe(b, o); }

bool lien(bd_base* b, const ii* o, const meta_attr* a, ii* sortie) { return ne::lien(b, o, a, sortie); }

std::vector<ii> voisins(bd_base* b, const ii* o, const meta_attr* a) { return ne::voisins(b, o, a); }

uint32_t categorie_de(bd_base* b, const ii* occ, const meta_attr* lien_schema)
{
    ii schema{};
    // No schema gives 0, and so does a schema whose category is null, so a caller cannot tell the
    // two apart.
    if (!lien(b, occ, lien_schema, &schema)) return 0;
    return uint32_t(entier(lire(b, &schema, S_CATEGORIE())));
}

bool schema_db(bd_base* b, const ii* schema)
{
    valeur k = lire(b, schema, S_CATEGORIE());
    // A schema with no category counts as a database schema.
    return k.nul() || entier(k) == NEWERA_SCHEMA_DB;
}

const std::vector<const meta_attr*>& attrs_colext()
{
    static const char* const noms[] = {"label", "title", "autonext", "charcase", "entrydef", "fieldsize", "helpid",
                                       "is_hidden", "noentry", "picture", "querydef", "required", "updateok",
                                       "validate", "verify"};
    static std::vector<const meta_attr*> v;
    static const meta_modele* mm = nullptr;
    static uint32_t generation = 0;
    // The attribute pointers belong to one state of the model, so the list is rebuilt when the
    // current model or its generation changes. Callers get a reference to this same list and
    // should not keep its pointers across such a change.
    if (v.empty() || mm != cpt::modele_courant() || generation != cpt::generation_courante) {
        v.clear();
        for (const char* n : noms) v.push_back(ne::attr("svw_colext", n));
        mm = cpt::modele_courant();
        generation = cpt::generation_courante;
    }
    return v;
}

const std::vector<const meta_attr*>& attrs_format()
{
    static const char* const noms[] = {"align", "charcase", "fontsize", "fontname",
                                       "fontcolor", "formatmask", "format4gl", "fontstyle"};
    static std::vector<const meta_attr*> v;
    static const meta_modele* mm = nullptr;
    static uint32_t generation = 0;
    // Same rule as attrs_colext: the list follows the model and its generation.
    if (v.empty() || mm != cpt::modele_courant() || generation != cpt::generation_courante) {
        v.clear();
        for (const char* n : noms) v.push_back(ne::attr("svw_format", n));
        mm = cpt::modele_courant();
        generation = cpt::generation_courante;
    }
    return v;
}

bool est_defaut(const valeur& x)
{
    if (x.nul()) return true;
    const uint32_t d = x.v.type->define;
    // Numbers are "default" at -1, texts as soon as they start with "*", whatever follows. Other
    // types have no such value and are "default" only when null.
    if (d == 2 || d == 4) return entier(x) == -1;
    if (d == 8 || d == 9) return texte(x).rfind("*", 0) == 0;
    return false;
}

// Builds the value est_defaut recognises for the type: -1, "*" or, for types with neither, null.
valeur defaut_de(const meta_attr* a)
{
    const uint32_t d = a && a->pmtype ? a->pmtype->define : 0;
    if (d == 2 || d == 4) return de_entier(a, -1);
    if (d == 8 || d == 9) return de_texte(a, "*");
    return nulle(a);
}

void repondre(calc_requete* r, const valeur& x)
{
    if (!r->valeur) return;
    // The old answer is released before it is overwritten; both paths below write straight over
    // it.
    if (!(r->valeur->flags & BD_VAL_NUL) && r->valeur->type) bd_mem_incr_decr(ctx(), r->valeur, 0);
    const meta_type* t = r->attribut && r->attribut->pmtype ? r->attribut->pmtype : x.v.type;
    if (x.nul()) {
        std::memset(r->valeur->octets, 0, sizeof r->valeur->octets);
        r->valeur->flags = BD_VAL_NUL;
        r->valeur->type = t;
        return;
    }
    copier(*r->valeur, x.v);
    // Both marks are cleared so that the answer counts as a plain, non-null value.
    r->valeur->flags &= ~uint32_t(BD_VAL_NUL | BD_VAL_CHANGE);
}

valeur bool_de(const meta_attr_calc* a, bool oui)
{
    valeur x;
    x.v.type = a ? a->pmtype : nullptr;
    if (!x.v.type) return x;
    /* The attribute's own type may be a number or a text: "1" and "0" read in both. */
    if (from_str(ctx(), bd_val(&x.v), x.v.type, oui ? "1" : "0") == 0) x.v.flags = 0;
    return x;
}

void repondre_bool(calc_requete* r, bool oui) { repondre(r, bool_de(r->attribut, oui)); }

void notifier(hmem trigger, const ii* occ, const valeur& x)
{
    // Triggers run first, then the observer. Both get a pointer into x, which stays owned by the
    // caller.
    calc_trig_propager(trigger, occ, &x.v);
    if (g_observateur) g_observateur(trigger, occ, &x.v);
}

// Replaces the previous observer; null removes it.
void observateur_poser(observateur_fn f) { g_observateur = f; }

void oubli_inscrire(void (*f)()) { comportement_oubli_ajouter(f); }

std::string liste_texte(uint32_t liste, uint32_t index) { return cpt::liste_texte(liste, index); }

}  // namespace svw

bool colonne_bd_get(bd_base* b, const ii* colonne, ii* sortie) { return svw::lien(b, colonne, svw::C_SU(), sortie); }

bool format_defaut_get(bd_base* b, const ii* colonne, ii* sortie)
{
    // A column's default format is the one with no condition. The first found wins if there are
    // several.
    for (const ii& f : svw::voisins(b, colonne, svw::C_FORMATS()))
        if (svw::lire(b, &f, svw::F_CONDITION()).nul()) {
            *sortie = f;
            return true;
        }
    *sortie = ii{};
    // On failure the result is marked null and not left as it was, so an earlier occurrence in the
    // caller's variable cannot be mistaken for an answer.
    sortie->flags = II_NUL;
    return false;
}

std::string nom_alias_texte(bd_base* b, const ii* occ)
{
    const uint32_t filtre = bd_tool_filter(qor_ctx());
    // Looked up by unified name and not through one component, so the same function serves
    // occurrences of different concepts.
    const meta_attr_uniq* code = bd_find_pmattr_uniq_tf(qor_ctx(), "nom_code", filtre);
    const meta_attr_uniq* alias = bd_find_pmattr_uniq_tf(qor_ctx(), "svw_alias", filtre);
    svw::valeur n, a;
    if (code && occ && !ii_est_nul(occ)) {
        // n and a stay null unless their attribute is known and there is an occurrence to read.
        n.v.flags = 0;
        bdut_consulter(b, occ, code, &n.v);
    }
    if (alias && occ && !ii_est_nul(occ)) {
        a.v.flags = 0;
        bdut_consulter(b, occ, alias, &a.v);
    }
    /* The value writer of "^N" writes nothing for a null value. */
    char t[STR_TAILLE_VALEUR] = "";
    // A coded name CUST with alias Customer gives "CUST <Customer>"; with no alias the brackets
    // stay, empty. The size passed bounds the result to the buffer.
    str_fmt(qor_ctx(), t, sizeof t, "^0 <^1>", &n.v, &a.v);
    return t;
}

/*
** modeller/integration/scopes/portee_adapter.cpp  --  a scope made to fit a project, and user-field numbers
**
** A scope travels: it is predefined, read from a file made for another
** model, or kept from an older meta-model.  Before it is used it is made to
** fit the project: every scope concept gets a row, every compared
** descriptor a row, and the named rows follow the project's user-defined
** fields (dropped when the field is gone, respelt when only the case
** differs, added for a new field with the rights of the concept's
** user-fields entry).  User fields get item numbers per project, kept in a
** run-time attribute so that an index finds a field's word at once.
**
** Interface (portees.h):  scope_adapter, scope_texte_maj, scope_champs_numeroter,
**     scope_predefini_valeur, scope_attr_normaliser, schema_portees_ajuster, schema_portees_reecrire
** Interface (portees_int.h):  scope_champs_du_concept, scope_champ_numero, scope_index_taille
** Calls:  repository/api (enumerations, dynamic attributes), modeller/behaviour (cpt:: lookups)
*/
#include "modeller/integration/scopes/portees_int.h"

#include "modeller/behaviour/comportement.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

cpt::ref_comp PROJET{"projet"}, CHAMP{"caracter_cplt"};
// S_PARAMS_SUPER serves here for its value type alone, which scope_predefini_valeur gives to the
// value it returns.
cpt::ref_attr P_CHAMPS{"projet", "les_caracter_cplt"}, C_NOM{"caracter_cplt", "nom"},
    C_CONCEPT{"caracter_cplt", "no_composante"}, S_PARAMS_SUPER{"repres_velq", "s_params_super"};

/* The run-time slot that holds a user field's item number, and the
** project's index size.  Kept in place, out of transactions: it is a cache
** of the project's collection, renumbered whenever that changes. */
constexpr uint32_t SLOT_NUMERO = 0;

// Finds the run-time attribute of the concept or makes it on first use. Writers come through here;
// lire_slot does not, so reading a number creates nothing.
const meta_attr* slot(bd_base* base, const meta_comp* c)
{
    if (const meta_attr* a = bd_attr_find(base, c, SLOT_NUMERO)) return a;
    meta_attr* a = bd_attr_alloc(base, c, SLOT_NUMERO, scope_type("UDINT"));
    bd_attr_set_is_not_transactioned(base, a, 1);
    return a;
}

// 0 stands for "no number": the occurrence is null, the attribute was not made yet, or no value
// was stored. Callers cannot tell these apart.
uint32_t lire_slot(bd_base* base, const ii* occ, const meta_comp* c)
{
    if (ii_est_nul(occ) || !bd_attr_find(base, c, SLOT_NUMERO)) return 0;
    // bd_info_get fills a value-sized buffer, of which the first four bytes are the number.
    uint8_t tampon[BD_LONGUEUR_MAX] = {};
    if (!bd_info_get(base, occ, SLOT_NUMERO, tampon)) return 0;
    uint32_t n = 0;
    std::memcpy(&n, tampon, sizeof n);
    return n;
}

void ecrire_slot(bd_base* base, const ii* occ, const meta_comp* c, uint32_t n)
{
    // The attribute must exist before bd_info_set writes to it.
    slot(base, c);
    uint8_t tampon[BD_LONGUEUR_MAX] = {};
    std::memcpy(tampon, &n, sizeof n);
    bd_info_set(base, occ, SLOT_NUMERO, tampon);
}

// A null name reads as an empty string. The text is copied into t before the consulted value is
// given back, since the value may hold the memory it was converted from.
std::string lire_nom(bd_base* base, const ii* occ)
{
    bd_valeur v{};
    bdut_consulter(base, occ, C_NOM(), &v);
    if (v.flags & BD_VAL_NUL) return {};
    char t[STR_TAILLE_VALEUR] = "";
    to_str(scope_ctx(), t, v.type, bd_val(&v));
    bd_mem_incr_decr(scope_ctx(), &v, 0);
    return t;
}

// Case is ignored, so a field whose name changed only in case is still the same field;
// champs_suivre then compares exactly to see whether the spelling must follow.
bool meme_nom(const std::string& a, const std::string& b)
{
    return str_compare(scope_ctx(), a.c_str(), b.c_str(), STR_SANS_CASSE, 0) == 0;
}

// A null project calls f for nothing, which reads as a project without user fields. The same champ
// variable is refilled at each step, so f must copy what it wants to keep.
template <class F>
void champs_parcourir(bd_base* base, const ii* projet, F f)
{
    if (ii_est_nul(projet)) return;
    ii champ{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, projet, P_CHAMPS(), &champ);
    while (ii_enum_suivant(&e)) f(champ);
    ii_enum_fin(&e);
}

// A row matches by its meta pointer or, failing that, by the concept's number. The result points
// into r->concepts and is lost when a row is added there.
scope_concept_ligne* ligne_de(scope_rec* r, const scope_ligne& l)
{
    for (scope_concept_ligne& c : r->concepts)
        if (c.meta == l.comp || (l.comp && c.numero == l.comp->numero)) return &c;
    return nullptr;
}

// The entry that stands for the user fields as a group carries both SCOPE_D_NOMME and
// SCOPE_D_CHAMPS; the row of a single user field has SCOPE_D_NOMME without SCOPE_D_CHAMPS. The
// tests on named rows rely on that difference.
scope_descr_ligne entree_champs()
{
    scope_descr_ligne d;
    d.flags = SCOPE_D_AJOUT | SCOPE_D_MODIF | SCOPE_MONTRE | SCOPE_D_NOMME | SCOPE_D_CHAMPS;
    d.nom = scope_nom_champs();
    return d;
}

// Builds a concept's row from the definition table. A line with neither SCOPE_LIGNE_AM nor
// SCOPE_LIGNE_AMD is shown but has no add, modify or delete right. The user fields themselves are
// not added here: scope_adapter calls champs_suivre on the new row afterwards.
bool concept_ajouter(scope_rec* r, const scope_ligne& l)
{
    scope_concept_ligne c;
    c.flags = SCOPE_MONTRE | SCOPE_C_CHAMPS_AJOUT | SCOPE_C_CHAMPS_MODIF;
    if (l.def->flags & SCOPE_LIGNE_AM) c.flags |= SCOPE_C_AJOUT | SCOPE_C_MODIF;
    if (l.def->flags & SCOPE_LIGNE_AMD) c.flags |= SCOPE_C_AJOUT | SCOPE_C_MODIF | SCOPE_C_SUPPR;
    c.numero = l.comp->numero;
    c.meta = l.comp;
    // attrs and def->descripteurs run in parallel, so a null attribute is skipped without shifting
    // the index.
    for (size_t i = 0; i < l.attrs.size(); ++i) {
        if (!l.attrs[i]) continue;
        scope_descr_ligne d;
        // An add-only descriptor lacks SCOPE_MONTRE, so the editor does not list it.
        d.flags = (l.def->descripteurs[i].flags & SCOPE_DESCR_AJOUT_SEUL) ? uint32_t(SCOPE_D_AJOUT)
                                                                         : SCOPE_D_AJOUT | SCOPE_D_MODIF | SCOPE_MONTRE;
        d.numero = l.attrs[i]->numero;
        d.meta = l.attrs[i];
        c.descripteurs.push_back(std::move(d));
    }
    c.descripteurs.push_back(entree_champs());
    r->concepts.push_back(std::move(c));
    return true;
}

// Appends the descriptors the row lacks and leaves the present ones as they are. Unlike in a new
// concept row, a missing descriptor comes in shown but without rights, unless it is marked
// SCOPE_DESCR_TOUJOURS or is a required value.
bool descripteurs_completer(scope_concept_ligne* c, const scope_ligne& l)
{
    bool change = false;
    for (size_t i = 0; i < l.attrs.size(); ++i) {
        const meta_attr* a = l.attrs[i];
        if (!a) continue;
        bool present = false;
        for (const scope_descr_ligne& d : c->descripteurs)
            if (!(d.flags & SCOPE_D_NOMME) && (d.meta == a || d.numero == a->numero)) present = true;
        if (present) continue;
        scope_descr_ligne d;
        d.flags = (l.def->descripteurs[i].flags & SCOPE_DESCR_TOUJOURS) ? SCOPE_D_AJOUT | SCOPE_D_MODIF | SCOPE_MONTRE
                                                                        : uint32_t(SCOPE_MONTRE);
        /* A value every occurrence needs must be set on the ones the scope adds. */
        if (a->flags & 0x01) d.flags |= SCOPE_D_AJOUT;
        d.numero = a->numero;
        d.meta = a;
        c->descripteurs.push_back(std::move(d));
        change = true;
    }
    return change;
}

// Two passes: the first drops or respells the rows of user fields, the second adds the missing
// ones. With a row "color" and a project field "Color", the first pass renames the row and the
// second finds it present.
bool champs_suivre(scope_concept_ligne* c, const std::vector<std::pair<ii, std::string>>& champs)
{
    bool change = false;
    auto& ds = c->descripteurs;
    for (size_t i = 0; i < ds.size();) {
        scope_descr_ligne& d = ds[i];
        if ((d.flags & SCOPE_D_NOMME) && !(d.flags & SCOPE_D_CHAMPS)) {
            const std::string* nom = nullptr;
            for (const auto& ch : champs)
                if (meme_nom(ch.second, d.nom)) nom = &ch.second;
            if (!nom) {
                // d refers to the erased element from here on, and the next row has moved to place
                // i, so the loop continues without advancing.
                ds.erase(ds.begin() + long(i));
                change = true;
                continue;
            }
            if (*nom != d.nom) {
                d.nom = *nom;
                change = true;
            }
        }
        ++i;
    }
    // Rows added by this loop are seen by its later turns, so two fields whose names differ only
    // in case give one row.
    for (const auto& ch : champs) {
        bool present = false;
        for (const scope_descr_ligne& d : ds)
            if ((d.flags & SCOPE_D_NOMME) && !(d.flags & SCOPE_D_CHAMPS) && meme_nom(d.nom, ch.second)) present = true;
        if (present || ch.second.empty()) continue;
        scope_descr_ligne d;
        d.flags = SCOPE_MONTRE | SCOPE_D_NOMME;
        // The rights come from the concept's own flags, which the editor keeps in step with the
        // user-fields entry.
        if (c->flags & SCOPE_C_CHAMPS_AJOUT) d.flags |= SCOPE_D_AJOUT;
        if (c->flags & SCOPE_C_CHAMPS_MODIF) d.flags |= SCOPE_D_MODIF;
        d.nom = ch.second;
        ds.push_back(std::move(d));
        change = true;
    }
    return change;
}

// Puts the old name in place of "%0" in the text model; a model without that mark leaves the name
// unchanged.
std::string nom_modifie(const std::string& ancien)
{
    std::string modele = scope_texte_liste(SCOPE_LISTE_TEXTES, 2);
    size_t p = modele.find("%0");
    if (p == std::string::npos) return ancien;
    return modele.replace(p, 2, ancien);
}

}  // namespace

std::vector<std::pair<ii, std::string>> scope_champs_du_concept(bd_base* base, const ii* projet, uint32_t numero)
{
    std::vector<std::pair<ii, std::string>> champs;
    champs_parcourir(base, projet, [&](const ii& champ) {
        bool nul = false;
        // The read comes first in the test because it sets nul; a field without a concept must not
        // match by the number returned for it.
        if (cpt::lire_entier(base, &champ, C_CONCEPT(), &nul) == numero && !nul)
            champs.emplace_back(champ, lire_nom(base, &champ));
    });
    return champs;
}

// Numbers run on from the base in the order of the collection. A field with no concept, or one
// outside the scope table, gets 0 and uses up no number.
void scope_champs_numeroter(bd_base* base, const ii* projet)
{
    if (ii_est_nul(projet)) return;
    uint32_t n = scope_numero_champs_base();
    champs_parcourir(base, projet, [&](const ii& champ) {
        bool nul = false;
        uint32_t c = cpt::lire_entier(base, &champ, C_CONCEPT(), &nul);
        ecrire_slot(base, &champ, CHAMP(), !nul && scope_ligne_de_numero(c) ? n++ : 0);
    });
    // n is now one past the last number, and the size counts four bytes for each number below it.
    // With a base of 100 and two numbered fields, they get 100 and 101 and the size is 4 * 102 =
    // 408.
    ecrire_slot(base, projet, PROJET(), 4 * n);
}

// Does not start the numbering itself: before scope_champs_numeroter has run, the answer is 0.
uint32_t scope_champ_numero(bd_base* base, const ii* champ) { return lire_slot(base, champ, CHAMP()); }

uint32_t scope_index_taille(bd_base* base, const ii* projet)
{
    uint32_t t = lire_slot(base, projet, PROJET());
    // A size of 0 means the project was not numbered yet, so it is numbered on first demand and
    // read again.
    if (t == 0) {
        scope_champs_numeroter(base, projet);
        t = lire_slot(base, projet, PROJET());
    }
    return t;
}

// Returns 1 when the scope was changed to fit. A predefined scope that had to change is renamed
// and loses its predefined flag, since it no longer equals the text it was loaded from.
int scope_adapter(scope_rec* r, bd_base* base, const ii* projet)
{
    bool change = false;
    for (const scope_ligne& l : scope_lignes()) {
        if (!l.comp) continue;
        scope_concept_ligne* c = ligne_de(r, l);
        if (!c) {
            // The call stands left of the "or" so that it runs even when change is already true;
            // the same holds for the two calls below.
            change = concept_ajouter(r, l) || change;
            // The new row was appended last; the pointer is taken after the insertion, which may
            // have moved the rows.
            c = &r->concepts.back();
        } else {
            change = descripteurs_completer(c, l) || change;
        }
        change = champs_suivre(c, scope_champs_du_concept(base, projet, l.comp->numero)) || change;
    }
    if (change && (r->flags & SCOPE_PREDEFINI)) {
        r->nom = nom_modifie(r->nom);
        r->flags &= ~SCOPE_PREDEFINI;
    }
    return change ? 1 : 0;
}

// Returns 0 and leaves *texte as it was when the text does not read as a scope. On success the
// record goes to the caller through sortie, or is freed here when sortie is null.
int scope_texte_maj(scope_rec** sortie, hmem* texte, bd_base* base, const ii* projet)
{
    if (sortie) *sortie = nullptr;
    scope_rec* r = scope_texte_lire(nullptr, *texte);
    if (!r) return 0;
    scope_adapter(r, base, projet);
    // The old text's reference is dropped once the new text exists; if the writing fails, *texte
    // keeps the old text and the result is still 1.
    if (hmem nouveau = scope_texte_ecrire(r)) {
        mm_decr_refc(scope_ctx(), *texte);
        *texte = nouveau;
    }
    if (sortie) *sortie = r;
    else scope_liberer(r);
    return 1;
}

// Returns 0 on success and 1 with a null value when the text cannot be loaded, the reverse of
// scope_texte_maj.
int scope_predefini_valeur(bd_base* base, const ii* projet, uint32_t id, bd_valeur* sortie)
{
    *sortie = bd_valeur{};
    sortie->type = S_PARAMS_SUPER()->pmtype;
    hmem texte = scope_texte_charger(id);
    if (!texte) {
        sortie->flags = BD_VAL_NUL;
        return 1;
    }
    scope_texte_maj(nullptr, &texte, base, projet);
    // The value holds the text's handle, not its characters, and takes over the reference held
    // here.
    std::memcpy(bd_val(sortie), &texte, sizeof texte);
    return 0;
}

// Reads the stored scope and writes it back in the form scope_texte_ecrire gives. A null value is
// left alone; a text that cannot be read or written again is replaced by null and the result is 1.
int scope_attr_normaliser(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    if (v.flags & BD_VAL_NUL) return 0;
    hmem texte = 0;
    std::memcpy(&texte, bd_val(&v), sizeof texte);
    scope_rec* r = scope_texte_lire(nullptr, texte);
    // The record has been read from the text by now, so the consulted value can be given back.
    bd_mem_incr_decr(scope_ctx(), &v, 0);
    bd_valeur nouveau{};
    nouveau.type = a->pmtype;
    hmem ecrit = r ? scope_texte_ecrire(r) : 0;
    scope_liberer(r);
    if (ecrit) std::memcpy(bd_val(&nouveau), &ecrit, sizeof ecrit);
    else nouveau.flags = BD_VAL_NUL;
    bdut_modifier(base, occ, a, &nouveau);
    return ecrit ? 0 : 1;
}

/* ---- the stored scopes of a schema tree ------------------------------------- */

namespace {

cpt::ref_attr R_PROJET{"repres_velq", "le_projet"}, R_SOUS{"repres_velq", "les_repres_velq_so"};
cpt::ref_attr PORTEES_SCHEMA[4] = {{"repres_velq", "s_params_super"}, {"repres_velq", "s_params_sous"},
                                   {"repres_velq", "s_acc_params_super"}, {"repres_velq", "s_acc_params_sous"}};

// A schema without a stored scope gets the SCOPE_FUSION text, fitted to the project; if that text
// cannot be loaded, nothing is written.
void portee_reecrire(bd_base* base, const ii* schema, const ii* projet, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, schema, a, &v);
    hmem texte = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&texte, bd_val(&v), sizeof texte);
    if (!texte) {
        bd_mem_incr_decr(base->ctx, &v, 0);
        texte = scope_texte_charger(SCOPE_FUSION);
        if (!texte) return;
        v = bd_valeur{};
        v.type = a->pmtype;
    }
    /* The value's reference becomes the text's, then the write's.  A text
    ** that does not read as a scope is kept as it is, never replaced. */
    if (!scope_texte_maj(nullptr, &texte, base, projet)) {
        mm_decr_refc(scope_ctx(), texte);
        return;
    }
    // Drops the flags that came with the consulted value, so that the new text is not stored under
    // them.
    v.flags = 0;
    std::memcpy(bd_val(&v), &texte, sizeof texte);
    bdut_modifier(base, schema, a, &v);
}

}  // namespace

void schema_portees_ajuster(bd_base* base, const ii* schema, const ii* projet)
{
    for (const cpt::ref_attr& a : PORTEES_SCHEMA) portee_reecrire(base, schema, projet, a());
}

// Walks the schema tree with an explicit stack instead of recursion. The project is read once,
// from the top schema, and serves for its sub-schemas too.
void schema_portees_reecrire(bd_base* base, const ii* representation)
{
    if (!base || !representation || ii_est_nul(representation)) return;
    ii projet{};
    const bool avec_projet = cpt::lien(base, representation, R_PROJET(), &projet);
    std::vector<ii> a_faire{*representation};
    std::unordered_set<db_objet> vus;
    while (!a_faire.empty()) {
        const ii schema = a_faire.back();
        a_faire.pop_back();
        /* A damaged model can loop its sub-schema links: each schema once. */
        if (!vus.insert(schema.objet).second) continue;
        schema_portees_ajuster(base, &schema, avec_projet ? &projet : nullptr);
        ii sous{};
        ii_enum e;
        ii_enum_debut(base, &e, 0, &schema, R_SOUS(), &sous);
        while (ii_enum_suivant(&e)) a_faire.push_back(sous);
        ii_enum_fin(&e);
    }
}

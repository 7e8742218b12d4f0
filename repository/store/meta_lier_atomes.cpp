/*
** repository/store/meta_lier_atomes.cpp  --  the value types of the meta-model as engine atom classes
**
** One atom class per value type ("BD_CHAINE" ...), a second one for the
** short values of the text types that have them ("BD_CHAINE2"), under the
** class BD_ATOM of the metaclass C_BD_ATOM, whose `pmtype` slot holds the
** meta type.  Their handlers turn a value into text and order two values
** through the type's own procedures, and count the memory handles that
** value slots take and release.  Comparisons run inside every index search,
** so the meta type of a class is found in the binding record, not through
** a slot read.
**
** Interface (meta_lier.h):  meta_lier_atomes, meta_lier_types, meta_lier_pfns, meta_lier_type_de, meta_lier_ordre
** Calls:  db (classes, slots, handler tables), meta_lier_hm.cpp, platform/base (str, val_types)
*/
#include "repository/store/meta_lier.h"
#include "repository/store/meta_module.h"
#include "repository/store/store_int.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum : uint16_t { TYPE_HANDLE = 0x01, TYPE_COMPOSE = 0x04, TYPE_TEXTE = 0x10 };

constexpr uint32_t PREFIXE_ATOME = (uint32_t('B') << 16) | (uint32_t('D') << 8) | uint32_t(' ');
constexpr uint32_t PREFIXE_COURT = (uint32_t('B') << 16) | (uint32_t('D') << 8) | uint32_t('2');

uint32_t tag_atome(uint32_t prefixe, uint32_t define) { return (prefixe << 8) | ((define - 1) & 0xFF); }

/* The meta type whose atom class `classe` is, in the database's binding. */
const meta_type* type_de(db_contexte* ctx, db_objet classe)
{
    meta_lien* lien = meta_lien_de(ctx);
    return lien ? meta_lier_type_de(lien, classe) : nullptr;
}

template <class F>
F proc_de(const meta_proc* p)
{
    return p && meta_proc_est_construite(p->proc) ? reinterpret_cast<F>(p->proc) : nullptr;
}

int signe(int r) { return r < 0 ? -1 : r > 0; }

} // namespace

int meta_comparer_octets(const void* x, const void* y, uint32_t n)
{
    if (n == 4) {
        uint32_t p, q;
        std::memcpy(&p, x, 4);
        std::memcpy(&q, y, 4);
        return p < q ? -1 : p > q;
    }
    return n ? signe(std::memcmp(x, y, n)) : 0;
}

namespace {

/* 14 and 15: the type's ordering; the case-insensitive one for converted texts. */
int comparer(db_contexte* ctx, db_objet classe, db_args* a, bool sans_casse)
{
    const void* x = reinterpret_cast<const void*>((*a)[0]);
    const void* y = reinterpret_cast<const void*>((*a)[1]);
    const meta_lien* lien = meta_lien_de(ctx);
    int i = lien ? meta_lier_type_indice(lien, classe) : -1;
    const meta_type* t = i >= 0 ? lien->types[i] : nullptr;
    if (!t) return meta_comparer_octets(x, y, db_classe_corps(ctx, classe)->length);
    if (sans_casse && (t->flags & TYPE_TEXTE)) return signe(cmp_nocase(ctx->ctx, x, y));
    if (auto f = proc_de<proc_cmp>(lien->cmp_type[i])) return signe(f(ctx->ctx, x, y));
    return meta_comparer_octets(x, y, t->longueur);
}

db_arg comparer_h(db_contexte* ctx, db_objet classe, db_args* a) { return db_arg(intptr_t(comparer(ctx, classe, a, false))); }
db_arg comparer_ordre_h(db_contexte* ctx, db_objet classe, db_args* a) { return db_arg(intptr_t(comparer(ctx, classe, a, true))); }

/* 12: the value as the type writes it. */
db_arg texte_h(db_contexte* ctx, db_objet classe, db_args* a)
{
    char* buf = reinterpret_cast<char*>((*a)[0]);
    uint32_t len = uint32_t((*a)[1]);
    const void* v = reinterpret_cast<const void*>((*a)[2]);
    if (!len) return 0;
    const meta_type* t = type_de(ctx, classe);
    if (!v || !t) {
        std::snprintf(buf, len, "%s", t && t->nom ? t->nom : "");
        return 0;
    }
    if (auto f = proc_de<proc_to_str>(t->pmto_str)) {
        char sortie[STR_TAILLE_VALEUR] = {};
        f(ctx->ctx, sortie, v);
        std::snprintf(buf, len, "%s", sortie);
    } else {
        uint32_t w = 0;
        std::memcpy(&w, v, t->longueur < 4 ? t->longueur : 4);
        std::snprintf(buf, len, "0x%08lx", (unsigned long)w);
    }
    return 0;
}

/* 19 and 20 of the handle types: a slot takes the value's handle as it is
** given, and drops its reference when it lets the value go. */
db_arg prendre_h(db_contexte* ctx, db_objet, db_args* a)
{
    hmem h;
    std::memcpy(&h, reinterpret_cast<const void*>((*a)[0]), sizeof h);
    bd_hm_compter(ctx->ctx, h, +1);
    return 0;
}

db_arg lacher_h(db_contexte* ctx, db_objet, db_args* a)
{
    hmem h;
    std::memcpy(&h, reinterpret_cast<const void*>((*a)[0]), sizeof h);
    if (!h || !mm_est_valide(h)) return 0;
    bd_hm_compter(ctx->ctx, h, -1);
    mm_decr_refc(ctx->ctx, h);
    return 0;
}

/* A value that holds a handle in its first word: a handle type, or a
** composite one whose first part is (a font's face name).  Its slots own that
** handle, so that an overwritten or deleted value lets it go. */
bool possede_handle(const meta_type* t)
{
    if (t->flags & TYPE_HANDLE) return true;
    if (!(t->flags & TYPE_COMPOSE) || !t->ppmattr.nb()) return false;
    const meta_attr* premier = t->ppmattr[0];
    return premier && premier->pmtype && (premier->pmtype->flags & TYPE_HANDLE);
}

db_objet atome(db_contexte* bd, meta_lien* lien, uint32_t tag, const std::string& nom, const meta_type& t)
{
    db_objet c = db_class_creer(bd, lien->c_bd_atom, tag, nom.c_str(), lien->bd_atom, t.longueur, 0, 0);
    uint32_t id = db_ptr_enregistrer(&t);
    db_slot_put(bd, lien->slot_pmtype, c, &id);
    return c;
}

} // namespace

bool meta_lier_ordre(db_contexte* ctx, db_objet classe, db_pfn fn, meta_ordre* r)
{
    if (fn != comparer_ordre_h) return false;
    const meta_lien* lien = meta_lien_de(ctx);
    int i = lien ? meta_lier_type_indice(lien, classe) : -1;
    const meta_type* t = i >= 0 ? lien->types[i] : nullptr;
    if (!t) *r = {meta_ordre::OCTETS, db_classe_corps(ctx, classe)->length, nullptr};
    else if (t->flags & TYPE_TEXTE) *r = {meta_ordre::TEXTE, 0, nullptr};
    else if (auto f = proc_de<proc_cmp>(lien->cmp_type[i])) *r = {meta_ordre::PROC, 0, f};
    else *r = {meta_ordre::OCTETS, t->longueur, nullptr};
    return true;
}

int meta_lier_type_indice(const meta_lien* lien, db_objet classe)
{
    if (classe && classe == lien->type_classe_vue) return lien->type_vu;
    for (int i = 0; i < META_NB_TYPES; ++i)
        if (lien->atomes[i] == classe || (lien->atomes_courts[i] && lien->atomes_courts[i] == classe)) {
            if (lien->types[i]) {
                lien->type_classe_vue = classe;
                lien->type_vu = i;
            }
            return lien->types[i] ? i : -1;
        }
    return -1;
}

const meta_type* meta_lier_type_de(const meta_lien* lien, db_objet classe)
{
    int i = meta_lier_type_indice(lien, classe);
    return i >= 0 ? lien->types[i] : nullptr;
}

void meta_lier_atomes(db_contexte* bd, meta_lien* lien)
{
    db_objet c_atom = bd->classes[DBC_C_ATOM];
    uint16_t leger = (db_classe_corps(bd, c_atom)->status & DB_CS_LEGER) ? 1 : 0;
    lien->c_bd_atom = db_class_creer(bd, 0, tag4("^BDA"), "C_BD_ATOM", c_atom, 0, 0, leger);
    lien->slot_pmtype = db_slot_base_creer(bd, lien->c_bd_atom, "pmtype", DB_FIN, 0, bd->classes[DBC_PVOID]);
    lien->bd_atom = db_class_creer(bd, lien->c_bd_atom, tag4("BDAT"), "BD_ATOM", bd->classes[DBC_ATOM], 4, 0, 0);

    auto types = meta_records<meta_type>(lien->mm);
    for (uint32_t i = 0; i < types.nb && i < uint32_t(META_NB_TYPES); ++i) {
        meta_type& t = types[i];
        /* Values of a link to many are the vectors of their slots, never atoms. */
        if (!t.nom || !t.define || !t.longueur || std::strcmp(t.nom, "CONN_N") == 0) continue;
        std::string nom = std::string("BD_") + t.nom;
        lien->atomes[i] = atome(bd, lien, tag_atome(PREFIXE_ATOME, t.define), nom, t);
        meta_stocker_type(bd, lien, t, lien->atomes[i], false);
        if ((t.flags & TYPE_HANDLE) && meta_lien_limite(lien, t.define, true).maximum) {
            lien->atomes_courts[i] = atome(bd, lien, tag_atome(PREFIXE_COURT, t.define), nom + "2", t);
            meta_stocker_type(bd, lien, t, lien->atomes_courts[i], true);
        }
    }
}

void meta_lier_types(meta_lien* lien)
{
    auto types = meta_records<meta_type>(lien->mm);
    for (uint32_t i = 0; i < types.nb && i < uint32_t(META_NB_TYPES); ++i) {
        meta_type& t = types[i];
        lien->types[i] = &t;
        if (t.nom && std::strcmp(t.nom, "CHAINE") == 0) lien->cmp_chaine = t.pmcmp_physique;
    }
    /* Case-insensitive names are stored, and so kept unique, as they are written. */
    for (uint32_t i = 0; i < types.nb && i < uint32_t(META_NB_TYPES); ++i) {
        const meta_type& t = types[i];
        lien->cmp_type[i] = t.nom && std::strcmp(t.nom, "NOCASE") == 0 ? lien->cmp_chaine : t.pmcmp_physique;
    }
}

db_pfns* meta_lier_pfns(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    uint32_t prefixe = tag >> 8;
    if (prefixe != PREFIXE_ATOME && prefixe != PREFIXE_COURT) return nullptr;
    meta_lien* lien = meta_lien_de(bd);
    if (!base || !lien) return nullptr;
    db_pfns* t = db_pfns_copier(bd, base);
    t->cellules = nullptr;
    t->pfn[DB_PFN_TO_STR] = texte_h;
    t->pfn[DB_PFN_COMPARE] = comparer_h;
    t->pfn[DB_PFN_COMPARE_ORDRE] = comparer_ordre_h;
    uint32_t i = tag & 0xFF;
    const meta_type* type = i < uint32_t(META_NB_TYPES) ? lien->types[i] : nullptr;
    if (type && possede_handle(type) && t->nb_pfn > 20) {
        t->pfn[19] = prendre_h;
        t->pfn[20] = lacher_h;
    }
    return t;
}

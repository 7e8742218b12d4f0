/*
** modeller/integration/scopes/portee_index.cpp  --  the index of a scope and the state that asks it
**
** Propagation asks a scope about every changed occurrence and every changed
** descriptor of a transaction, so a question must be one array read: the
** index keeps one word per item number.  A scope that gives everything, or
** exactly add and modify everywhere, keeps no index at all: its summary bit
** says so and every question answers the state's default.  Each schema keeps
** the summary and indexes of its two outgoing scopes with its window record;
** a state takes one more reference on the index it uses.
**
** Interface (portees.h):  scope_index_construire, scope_index_combiner, scope_etat_init,
**     scope_etat_combine, scope_etat_predefini, scope_etat_texte, scope_etat_defaut,
**     scope_etat_liberer, scope_concept_get, scope_attr_get, scope_champ_get, scope_attr_est_descripteur,
**     scope_concept_set, scope_attr_set, schema_scopes_lire, schema_scopes_liberer
** Interface (portees_int.h):  scope_fenetres_oublier, scope_fenetres_relire
** Calls:  modeller/diagram (the window record's schema), repository/api, platform/base (mm_)
*/
#include "modeller/integration/scopes/portees_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>
#include <map>

namespace {

constexpr uint32_t TAG_INDEX = 0x5A504958; /* "ZPIX" */

cpt::ref_attr PROJET_DE{"repres_velq", "le_projet"}, PARAMS_SUPER{"repres_velq", "s_params_super"},
    PARAMS_SOUS{"repres_velq", "s_params_sous"}, ACC_SUPER{"repres_velq", "s_acc_params_super"},
    ACC_SOUS{"repres_velq", "s_acc_params_sous"}, PROPAG_ACC_SUPER{"repres_velq", "s_acc_propag_super"},
    PROPAG_ACC_SOUS{"repres_velq", "s_acc_propag_sous"};

/* What a schema's window record keeps of its outgoing scopes. */
struct fenetre_portees {
    uint32_t resume = 0;
    hmem super = 0, sous = 0;
};
std::map<std::pair<const bd_base*, db_objet>, fenetre_portees> g_fenetres;

/* One item that a stored scope names: its number and whether it is a concept's. */
struct item {
    uint32_t numero;
    bool de_concept;
};

/* The words of a stored scope laid out by item number, and the items it
** names; false when the scope cannot be read. */
bool remplir(hmem texte, bd_base* base, const ii* projet, std::vector<uint32_t>* mots, std::vector<item>* items)
{
    scope_rec* r = scope_texte_lire(nullptr, texte);
    if (!r) return false;
    auto poser = [&](uint32_t n, uint32_t bits, bool de_concept) {
        if (n == 0 || n >= mots->size()) return;
        (*mots)[n] = bits;
        items->push_back({n, de_concept});
    };
    for (const scope_concept_ligne& c : r->concepts) {
        const scope_ligne* l = scope_ligne_de(c.meta);
        if (!l) continue;
        poser(l->numero_item, c.flags & 7, true);
        std::vector<std::pair<ii, std::string>> champs;
        bool champs_lus = false;
        for (const scope_descr_ligne& d : c.descripteurs) {
            uint32_t n = 0;
            if ((d.flags & SCOPE_D_NOMME) && (d.flags & SCOPE_D_CHAMPS)) {
                n = l->numero_item + 1;
            } else if (d.flags & SCOPE_D_NOMME) {
                if (!champs_lus) champs = scope_champs_du_concept(base, projet, c.numero);
                champs_lus = true;
                for (const auto& ch : champs)
                    if (str_compare(scope_ctx(), ch.second.c_str(), d.nom.c_str(), STR_SANS_CASSE, 0) == 0)
                        n = scope_champ_numero(base, &ch.first);
            } else {
                int i = scope_descr_de(l, d.meta);
                if (i >= 0) n = l->items[size_t(i)];
            }
            poser(n, d.flags & 3, false);
        }
    }
    scope_liberer(r);
    return true;
}

/* The summary bits of the words of `items`: B<<1 when everything is
** allowed, B<<3 when every concept has exactly A and M.  A scope that names
** no concept gives no summary: it allows nothing, not everything. */
uint32_t resumer(const std::vector<uint32_t>& mots, const std::vector<item>& items, uint32_t b)
{
    uint32_t tous_c = 7, un_c = 0, tous_d = 3;
    bool concepts = false;
    for (const item& i : items) {
        uint32_t m = mots[i.numero];
        if (i.de_concept) {
            concepts = true;
            tous_c &= m;
            un_c |= m;
        } else {
            tous_d &= m;
        }
    }
    if (!concepts) return 0;
    if (tous_c == 7 && tous_d == 3) return b << 1;
    if (tous_c == 3 && un_c == 3 && tous_d == 3) return b << 3;
    return 0;
}

hmem index_de(const std::vector<uint32_t>& mots)
{
    contexte_module* ctx = scope_ctx();
    hmem h = mm_alloc(ctx, TAG_INDEX, mots.size() * sizeof(uint32_t), 1);
    std::memcpy(mm_ptr(ctx, h), mots.data(), mots.size() * sizeof(uint32_t));
    return h;
}

hmem texte_de(bd_base* base, const ii* schema, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, schema, a, &v);
    if (v.flags & BD_VAL_NUL) return 0;
    hmem h = 0;
    std::memcpy(&h, bd_val(&v), sizeof h);
    return h; /* the reference the read gave */
}

bool booleen(bd_base* base, const ii* schema, const meta_attr* a)
{
    bool nul = false;
    return cpt::lire_entier(base, schema, a, &nul) != 0 && !nul;
}

const meta_attr* descripteur_de(uint32_t selection)
{
    switch (selection) {
    case SCOPE_SEL_SUPER: return PARAMS_SUPER();
    case SCOPE_SEL_SOUS: return PARAMS_SOUS();
    case SCOPE_SEL_ACC_SOUS: return ACC_SOUS();
    default: return ACC_SUPER();
    }
}

/* The summary and outgoing indexes of a schema, read from its descriptors. */
fenetre_portees portees_lire(bd_base* base, const ii* schema)
{
    fenetre_portees p;
    ii projet{};
    bdut_join(base, schema, PROJET_DE(), &projet);
    for (uint32_t b : {SCOPE_SEL_SUPER, SCOPE_SEL_SOUS}) {
        hmem texte = texte_de(base, schema, descripteur_de(b));
        hmem index = scope_index_construire(texte, base, &projet, &p.resume, b);
        (b == SCOPE_SEL_SUPER ? p.super : p.sous) = index;
        if (texte) mm_decr_refc(scope_ctx(), texte);
    }
    return p;
}

/* The window record's scopes of a schema, or null when its window record
** has none (no diagram window is open on it). */
fenetre_portees* fenetre_de(bd_base* base, const ii* schema)
{
    auto it = g_fenetres.find(std::make_pair(static_cast<const bd_base*>(base), schema->objet));
    return it == g_fenetres.end() ? nullptr : &it->second;
}

void fenetre_liberer(fenetre_portees& p)
{
    if (p.super) mm_decr_refc(scope_ctx(), p.super);
    if (p.sous) mm_decr_refc(scope_ctx(), p.sous);
    p = {};
}

uint32_t mot(const scope_etat* e, uint32_t n)
{
    if (!e->mots) return e->defaut;
    return n && n < e->nb_mots ? e->mots[n] : 0;
}

void poser(scope_etat* e, uint32_t n, uint32_t bits)
{
    if (e->mots && n && n < e->nb_mots) const_cast<uint32_t*>(e->mots)[n] = bits;
}

void etat_commencer(scope_etat* e, bd_base* base, const ii* schema, uint32_t selection)
{
    scope_etat_liberer(e);
    e->base = base;
    e->selection = selection;
    if (schema) {
        e->schema = *schema;
        bdut_join(base, schema, PROJET_DE(), &e->projet);
    }
}

}  // namespace

void scope_fenetres_relire(bd_base* base, const ii* schema)
{
    for (auto& [cle, p] : g_fenetres) {
        if (cle.first != base || (schema && cle.second != schema->objet)) continue;
        ii s{};
        s.type = bd_type_ii();
        ii_poser(&s, cle.second);
        fenetre_liberer(p);
        p = portees_lire(base, &s);
    }
}

void scope_fenetres_oublier(const bd_base* base, const ii* schema)
{
    for (auto it = g_fenetres.begin(); it != g_fenetres.end();) {
        if (it->first.first == base && (!schema || it->first.second == schema->objet)) {
            fenetre_liberer(it->second);
            it = g_fenetres.erase(it);
        } else {
            ++it;
        }
    }
}

hmem scope_index_construire(hmem texte, bd_base* base, const ii* projet, uint32_t* resume, uint32_t b)
{
    if (!texte) return 0;
    uint32_t taille = scope_index_taille(base, projet);
    std::vector<uint32_t> mots(std::max<uint32_t>(taille / 4, scope_numero_champs_base()), 0);
    std::vector<item> items;
    /* An unreadable scope allows nothing: an index of zeros. */
    if (remplir(texte, base, projet, &mots, &items)) {
        uint32_t r = resumer(mots, items, b);
        if (r) {
            *resume |= r;
            return 0;
        }
    }
    return index_de(mots);
}

void scope_index_combiner(scope_etat* e, hmem source, hmem cible)
{
    contexte_module* ctx = scope_ctx();
    uint32_t taille = scope_index_taille(e->base, &e->projet);
    size_t nb = std::max<uint32_t>(taille / 4, scope_numero_champs_base());
    std::vector<uint32_t> a(nb, 0), b(nb, 0);
    std::vector<item> items, ignores;
    remplir(source, e->base, &e->projet, &a, &items);
    remplir(cible, e->base, &e->projet, &b, &ignores);
    for (size_t i = 0; i < nb; ++i) a[i] &= b[i];
    if (e->mots) mm_unlock(ctx, e->index);
    if (e->index) mm_decr_refc(ctx, e->index);
    e->index = 0;
    e->mots = nullptr;
    e->resume &= ~((e->selection << 1) | (e->selection << 3));
    uint32_t r = resumer(a, items, e->selection);
    e->resume |= r;
    if (!r) e->index = index_de(a);
    scope_etat_defaut(e, e->selection);
}

void scope_etat_init(scope_etat* e, bd_base* base, const ii* schema, uint32_t selection)
{
    etat_commencer(e, base, schema, selection);
    /* Without a window record the state reads the schema's scopes for itself. */
    fenetre_portees lues;
    fenetre_portees* p = fenetre_de(base, schema);
    if (!p) {
        lues = portees_lire(base, schema);
        p = &lues;
    }
    e->resume = p->resume;
    e->index = selection == SCOPE_SEL_SUPER ? p->super : p->sous;
    if (e->index) mm_incr_refc(scope_ctx(), e->index);
    if (p == &lues) fenetre_liberer(lues);
    scope_etat_defaut(e, selection);
}

void scope_etat_combine(scope_etat* e, bd_base* base, const ii* source, const ii* cible, uint32_t selection)
{
    /* The target restricts what it accepts only when it asks to; otherwise
    ** the source's own scope decides alone. */
    const meta_attr* propag = selection == SCOPE_SEL_SUPER ? PROPAG_ACC_SOUS() : PROPAG_ACC_SUPER();
    const meta_attr* acc = selection == SCOPE_SEL_SUPER ? ACC_SOUS() : ACC_SUPER();
    if (!booleen(base, cible, propag)) {
        scope_etat_init(e, base, source, selection);
        return;
    }
    etat_commencer(e, base, source, selection);
    e->resume = selection;
    hmem a = texte_de(base, source, descripteur_de(selection));
    hmem b = texte_de(base, cible, acc);
    e->defaut = 0;
    scope_index_combiner(e, a, b);
    if (a) mm_decr_refc(scope_ctx(), a);
    if (b) mm_decr_refc(scope_ctx(), b);
}

void scope_etat_texte(scope_etat* e, bd_base* base, const ii* projet, hmem texte, uint32_t selection)
{
    etat_commencer(e, base, nullptr, selection);
    e->projet = *projet;
    if (texte) mm_incr_refc(scope_ctx(), texte);
    e->texte = texte;
    e->resume = selection;
    e->index = scope_index_construire(texte, base, projet, &e->resume, selection);
    scope_etat_defaut(e, selection);
}

void scope_etat_predefini(scope_etat* e, bd_base* base, const ii* projet, uint32_t id)
{
    hmem texte = scope_texte_charger(id);
    if (texte) scope_texte_maj(nullptr, &texte, base, projet);
    scope_etat_texte(e, base, projet, texte, SCOPE_SEL_SUPER);
    if (texte) mm_decr_refc(scope_ctx(), texte);
}

void scope_etat_defaut(scope_etat* e, uint32_t selection)
{
    contexte_module* ctx = scope_ctx();
    if (e->index) {
        if (!e->mots) e->mots = static_cast<const uint32_t*>(mm_lock(ctx, e->index));
        e->nb_mots = uint32_t(mm_get_size(ctx, e->index) / sizeof(uint32_t));
        return;
    }
    e->defaut = (e->resume & (selection << 3)) ? 3 : (e->resume & (selection << 1)) ? 7 : 0;
}

void scope_etat_liberer(scope_etat* e)
{
    contexte_module* ctx = scope_ctx();
    if (e->mots) mm_unlock(ctx, e->index);
    if (e->index) mm_decr_refc(ctx, e->index);
    if (e->texte) mm_decr_refc(ctx, e->texte);
    *e = scope_etat{};
}

uint32_t scope_concept_get(const scope_etat* e, const meta_comp* c)
{
    const scope_ligne* l = scope_ligne_de(c);
    return e->mots ? (l ? mot(e, l->numero_item) : 0) : e->defaut;
}

uint32_t scope_attr_get(const scope_etat* e, const meta_attr* a)
{
    if (!e->mots) return e->defaut;
    const scope_ligne* l = a ? scope_ligne_de(a->pmcomp) : nullptr;
    int i = scope_descr_de(l, a);
    return i < 0 ? 0 : mot(e, l->items[size_t(i)]);
}

int scope_attr_est_descripteur(const meta_attr* a)
{
    return a && scope_descr_de(scope_ligne_de(a->pmcomp), a) >= 0 ? 1 : 0;
}

uint32_t scope_champ_get(const scope_etat* e, const ii* champ)
{
    if (!e->mots) return e->defaut;
    return mot(e, scope_champ_numero(e->base, champ));
}

void scope_concept_set(scope_etat* e, const meta_comp* c, uint32_t bits)
{
    if (const scope_ligne* l = scope_ligne_de(c)) poser(e, l->numero_item, bits & 7);
}

void scope_attr_set(scope_etat* e, const meta_attr* a, uint32_t bits)
{
    const scope_ligne* l = a ? scope_ligne_de(a->pmcomp) : nullptr;
    int i = scope_descr_de(l, a);
    if (i >= 0) poser(e, l->items[size_t(i)], bits & 3);
}

void schema_scopes_lire(fen_repres* f)
{
    scope_fenetres_oublier(f->base, &f->repres);
    g_fenetres.emplace(std::make_pair(static_cast<const bd_base*>(f->base), f->repres.objet),
                       portees_lire(f->base, &f->repres));
}

void schema_scopes_liberer(fen_repres* f) { scope_fenetres_oublier(f->base, &f->repres); }

/*
** targets/common/cible_tsql_rev_types.cpp  --  the column and user data type reverse callbacks that the
**                                             SQL Server and Sybase libraries share, and the notes that
**                                             spare them a look-up per column
**
** A column record's type field links the column's domain, and its length
** and precision fields read that domain's base type.  A catalogue gives
** tens of thousands of columns over a few dozen domains, so the run keeps
** what it found: the domain by its name, the base type by its domain.  In a
** run a domain's base type is written only by its user data type record
** (cible_tsql_rev_dom_type), which forgets it, and a domain joins the
** project only through such a record, after which a name a column's type
** field gives may have a newer domain: every one of those records forgets
** the names (cible_tsql_rev_dom_comp).
**
** Interface (cible_tsql.h):  cible_tsql_rev_domaine_note, cible_tsql_rev_domaine_poser,
**                            cible_tsql_rev_domaine_nomme, cible_tsql_rev_type, cible_tsql_rev_col_dom,
**                            cible_tsql_rev_dom_type, cible_tsql_rev_dom_comp
** Calls:  the host's service 23; rev_enreg_numero, rev_execution_numero
*/
#include "targets/common/cible_tsql.h"

#include "repository/api/rev.h"

#include <cctype>
#include <string>
#include <unordered_map>

namespace {

const meta_attr* A(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

using s_trouver = int32_t (*)(cible_descripteur*, const ii*, const meta_comp*, const char*, ii*);

cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }
rev_etat* cellule_de(void* d) { return static_cast<rev_etat*>(D(d)->rev.lecteur); }

std::string majuscules(std::string t)
{
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

/* What a column record gave its column, taken only within the record it
** was noted in, which is the only writer of the column's domain meanwhile. */
struct colonne_notee {
    uint64_t enreg = 0;
    db_objet colonne = 0;
    ii domaine{};
};
colonne_notee g_colonne;

struct type_note {
    bool ok = false;
    std::string nom;
    uint32_t flags = 0;
};
struct notes_execution {
    uint64_t execution = 0;
    std::unordered_map<db_objet, type_note> types;     /* by domain */
    std::unordered_map<std::string, ii> domaines;      /* by name (a type field's text); null: none */
};
notes_execution g_execution;

uint64_t enreg_courant(void* d)
{
    rev_etat* cellule = cellule_de(d);
    return cellule ? rev_enreg_numero(cellule) : 0;
}

/* The current run's notes (null outside a run). */
notes_execution* notes_de(void* d)
{
    rev_etat* cellule = cellule_de(d);
    const uint64_t n = cellule ? rev_execution_numero(cellule) : 0;
    if (!n) return nullptr;
    if (g_execution.execution != n) {
        g_execution.types.clear();
        g_execution.domaines.clear();
        g_execution.execution = n;
    }
    return &g_execution;
}

bool type_lire(const cible_tsql_meta& m, cible_descripteur* d, bd_base* db, const ii& dom, std::string* nom,
               uint32_t* flags)
{
    ii type{};
    if (!cible_joindre(db, &dom, m.domaine_le_type_base, &type)) return false;
    *nom = majuscules(cible_texte(db, &type, m.type_base_nom));
    const cible_type_donnee* t = cible_type_chercher(d, nom->c_str());
    if (!t) return false;
    *flags = t->flags;
    return true;
}

}  // namespace

const ii* cible_tsql_rev_domaine_note(void* d, const ii& colonne)
{
    uint64_t n = enreg_courant(d);
    return n && g_colonne.enreg == n && g_colonne.colonne == colonne.objet ? &g_colonne.domaine : nullptr;
}

void cible_tsql_rev_domaine_poser(const cible_tsql_meta& m, bd_base* db, void* d, const ii& colonne, const ii& dom)
{
    cible_lier(db, colonne, m.colonne_le_domaine, dom);
    uint64_t n = enreg_courant(d);
    g_colonne = colonne_notee{};
    if (!n) return;
    g_colonne.enreg = n;
    g_colonne.colonne = colonne.objet;
    g_colonne.domaine = dom;
}

bool cible_tsql_rev_domaine_nomme(const cible_tsql_meta& m, void* d, const char* nom, ii* dom)
{
    notes_execution* notes = notes_de(d);
    if (notes) {
        auto it = notes->domaines.find(nom);
        if (it != notes->domaines.end()) {
            *dom = it->second;
            return !ii_est_nul(dom);
        }
    }
    auto trouver = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    const bool trouve = trouver(D(d), &D(d)->phys_target_ii, m.domaine, nom, dom) != 0;
    if (!trouve) ii_poser(dom, 0);
    if (notes) notes->domaines.emplace(nom, *dom);
    return trouve;
}

bool cible_tsql_rev_type(const cible_tsql_meta& m, bd_base* db, void* d, const ii& dom, std::string* nom,
                         uint32_t* flags)
{
    if (notes_execution* notes = notes_de(d)) {
        auto [it, neuf] = notes->types.try_emplace(dom.objet);
        type_note& t = it->second;
        if (neuf) t.ok = type_lire(m, D(d), db, dom, &t.nom, &t.flags);
        *nom = t.nom;
        *flags = t.flags;
        return t.ok;
    }
    return type_lire(m, D(d), db, dom, nom, flags);
}

int32_t cible_tsql_rev_col_dom(const cible_tsql_meta& m, bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    ii dom{};
    if (cible_tsql_rev_domaine_nomme(m, d, v, &dom)) cible_tsql_rev_domaine_poser(m, db, d, *occ, dom);
    return 1;
}

int32_t cible_tsql_rev_dom_type(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    /* The names are forgotten here and again as the record ends
    ** (cible_tsql_rev_dom_comp): a record that ends early never reaches
    ** its end phase, and one with an empty type never comes here. */
    if (notes_execution* notes = notes_de(d)) {
        notes->types.erase(occ->objet);
        notes->domaines.clear();
    }
    cible_lier(db, *occ, A(ctx, "domaine", "le_sgbd"), D(d)->phys_target_ii);
    const std::string type = majuscules(v);
    for (const ii& t : cible_voisins(db, &D(d)->phys_target_ii, A(ctx, "sgbd", "les_type_base")))
        if (majuscules(cible_texte(db, &t, A(ctx, "type_base", "nom"))) == type) {
            cible_lier(db, *occ, A(ctx, "domaine", "le_type_base"), t);
            break;
        }
    return 1;
}

int32_t cible_tsql_rev_dom_comp(bd_base*, ii*, int32_t phase, uint32_t, void* d)
{
    if (notes_execution* notes = phase == 1 ? notes_de(d) : nullptr) notes->domaines.clear();
    return 1;
}

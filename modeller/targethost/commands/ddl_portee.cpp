/*
** modeller/targethost/commands/ddl_portee.cpp  --  the scope of forward engineering: users, their objects, what is selected
**
** The users list has a row for objects without user, then one per user of
** the project by coded name; each row holds, built on demand, its lists of
** tables, views and procedures of the schema, each object with its
** selected flag.  A library may hang lists of its own kinds on the rows
** (the sequences of list 3): the same rows, enumerated the same way.  The generation steps walk only what stays selected.  A
** 20,000-table schema is bucketed by user in one walk of its tables.
**
** Interface (ddl_portee.h):  ddl_portee_construire, ddl_portee_liberer, ddl_portee_objets,
**     ddl_portee_nb_users, ddl_portee_user, cible_enum_debut, cible_enum_suivant
*/
#include "modeller/targethost/ddl_portee.h"
#include "modeller/targethost/cible_valider.h"
#include "modeller/targethost/hote_int.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct tri_objet {
    std::string user;            /* the owner's coded name, "" for none */
    std::string nom;
    ii objet;
    bool selectionne;
};

/* The objects of one list kind for every user, in order: (user handle -> rows). */
std::map<db_objet, std::vector<tri_objet>> objets_par_user(cible_descripteur* d, int32_t genre)
{
    const hote::meta_hote& m = hote::m();
    std::map<db_objet, std::vector<tri_objet>> r;
    if (genre < 0 || genre > 2) return r;
    const meta_attr* lien = genre == 2 ? m.schema_les_procedure : m.schema_les_table;
    const meta_attr* le_user = genre == 2 ? m.procedure_le_user : m.table_le_user;
    const meta_attr* nom_code = genre == 2 ? m.procedure_nom_code : m.table_nom_code;
    for (const ii& o : hote::voisins(d->db, &d->schema_ii, lien)) {
        if (genre != 2 && hote::vrai(d->db, &o, m.table_est_vue) != (genre == 1)) continue;
        ii u{};
        bool a_user = hote::joindre(d->db, &o, le_user, &u);
        tri_objet t;
        t.objet = o;
        t.nom = hote::texte(d->db, &o, nom_code);
        t.selectionne = true;
        if (genre != 2 && hote::vrai(d->db, &o, m.table_est_temporaire) && !(d->options & CIBLE_OPT_TEMPORAIRES))
            t.selectionne = false;
        r[a_user ? u.objet : 0].push_back(t);
    }
    for (auto& [u, v] : r)
        std::stable_sort(v.begin(), v.end(), [](const tri_objet& a, const tri_objet& b) { return a.nom < b.nom; });
    return r;
}

ddl_user* ligne_user(cible_descripteur* d, uint32_t i) { return static_cast<ddl_user*>(vec_get_ptr(hote::ctx(), d->users, i)); }

}  // namespace

void ddl_portee_construire(cible_descripteur* d)
{
    if (d->users) return;
    contexte_module* ctx = hote::ctx();
    const hote::meta_hote& m = hote::m();
    hmem users = vec_allouer(ctx, nullptr, 0, sizeof(ddl_user), 16, 4);
    ddl_user premier{};
    premier.user.flags = II_NUL;
    premier.etat_nom = 0;
    premier.selectionne = 1;
    vec_inserer(ctx, users, -1, &premier);
    std::vector<ddl_user> autres;
    for (const ii& u : hote::voisins(d->db, &d->project_ii, m.projet_les_user)) {
        ddl_user l{};
        l.user = u;
        l.selectionne = 1;
        if (hote::nul(d->db, &u, m.user_nom_code)) {
            l.etat_nom = 1;
        } else {
            l.etat_nom = 2;
            std::string n = hote::texte(d->db, &u, m.user_nom_code);
            /* The row's field is shorter than a coded name may be: whole characters only. */
            str_ncpy(ctx, l.nom, n.c_str(), sizeof l.nom);
        }
        autres.push_back(l);
    }
    std::stable_sort(autres.begin(), autres.end(), [](const ddl_user& a, const ddl_user& b) {
        return a.etat_nom != b.etat_nom ? a.etat_nom < b.etat_nom : std::strcmp(a.nom, b.nom) < 0;
    });
    for (const ddl_user& l : autres) vec_inserer(ctx, users, -1, &l);
    d->users = users;
}

void ddl_portee_liberer(cible_descripteur* d)
{
    if (!d->users) return;
    contexte_module* ctx = hote::ctx();
    uint32_t n = vec_get_nb(ctx, d->users);
    for (uint32_t i = 0; i < n; ++i)
        for (hmem& l : ligne_user(d, i)->listes) vec_liberer(ctx, l);
    vec_liberer(ctx, d->users);
    d->users = 0;
}

uint32_t ddl_portee_nb_users(cible_descripteur* d) { return vec_get_nb(hote::ctx(), d->users); }

ddl_user* ddl_portee_user(cible_descripteur* d, uint32_t i) { return ligne_user(d, i); }

hmem ddl_portee_objets(cible_descripteur* d, uint32_t user, int32_t genre)
{
    contexte_module* ctx = hote::ctx();
    ddl_portee_construire(d);
    if (user >= vec_get_nb(ctx, d->users) || genre < 0 || genre >= 6) return 0;
    if (ligne_user(d, user)->listes[genre]) return ligne_user(d, user)->listes[genre];
    /* One walk fills the lists of this kind for every user at once. */
    std::map<db_objet, std::vector<tri_objet>> tous = objets_par_user(d, genre);
    uint32_t n = vec_get_nb(ctx, d->users);
    for (uint32_t i = 0; i < n; ++i) {
        ddl_user* u = ligne_user(d, i);
        if (u->listes[genre]) continue;
        hmem l = vec_allouer(ctx, nullptr, 0, sizeof(ddl_objet), 64, 8);
        db_objet cle = ii_est_nul(&u->user) ? 0 : u->user.objet;
        auto it = tous.find(cle);
        if (it != tous.end())
            for (const tri_objet& t : it->second) {
                ddl_objet o{t.objet, t.selectionne ? 1 : 0};
                vec_inserer(ctx, l, -1, &o);
            }
        ligne_user(d, i)->listes[genre] = l;
    }
    return ligne_user(d, user)->listes[genre];
}

void cible_enum_debut(cible_descripteur* d, cible_enum* e, int32_t genre_liste)
{
    ddl_portee_construire(d);
    *e = cible_enum{};
    e->genre_liste = genre_liste;
    e->user = 0;
    e->nb_users = ddl_portee_nb_users(d);
    e->objets = 0;
    e->objet = 0;
    e->nb_objets = 0;
}

int32_t cible_enum_suivant(cible_descripteur* d, cible_enum* e, ii* sortie)
{
    contexte_module* ctx = hote::ctx();
    if (e->genre_liste < 0 || e->genre_liste >= 6) return 0;
    for (;;) {
        while (e->objets && e->objet < e->nb_objets) {
            auto o = static_cast<const ddl_objet*>(vec_get_ptr(ctx, e->objets, e->objet++));
            if (o->selectionne) {
                *sortie = o->objet;
                return 1;
            }
        }
        if (e->objets) ++e->user;
        e->objets = 0;
        while (e->user < e->nb_users && !ligne_user(d, e->user)->selectionne) ++e->user;
        if (e->user >= e->nb_users) return 0;
        e->objets = ddl_portee_objets(d, e->user, e->genre_liste);
        e->objet = 0;
        e->nb_objets = vec_get_nb(ctx, e->objets);
        if (!e->objets) ++e->user;
    }
}

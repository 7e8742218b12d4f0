/*
** modeller/dictionary/hvk/structure_depot.cpp  --  a data structure turned into relational objects
**
** The walk over a structure hands this file every structure, data element
** and relation; each becomes a table, a column, a connector with its two
** directions, with primary keys from what identifies.  What already bears
** a matching name (case ignored) is reused, so a second run completes the
** schema rather than duplicating it.  A many-to-many relation never stays
** as one connector: it becomes an associative table between the two.
**
** The walk keeps no state for us between callbacks, so the run's state (the
** last table that took columns, its running sequences and primary key)
** travels in the visitor's data and is reset only by a change of table.
**
** Interface (dico.h):  structure_depot_maj, dico_procedures_enregistrer
**           (voisins.h): struct_constantes_init, struct_constante
** Calls:  modeller/tools/structures (the walk), modeller/relational (creators, keys),
**         modeller/tools/integrity (connectivity texts), modeller/shell (sequences, names)
*/
#include "modeller/dictionary/hvk/dico_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/relational/edition.h"
#include "modeller/shell/chaines.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/voisins.h"
#include "modeller/tools/integrity/integrite.h"
#include "modeller/tools/structures/structures.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "repository/store/meta_module.h"

#include <cctype>
#include <cstring>
#include <tuple>

using namespace hvk;

namespace {

/* A format keeps this much of its resource, an argument this much of its value. */
constexpr size_t FORMAT_MAX = 80, ARGUMENT_MAX = 240;
constexpr uint32_t PAS = 10;

struct depot_etat {
    bd_base* base;
    ii schema;
    ii table;                   /* the last table that received columns */
    uint32_t sequence = 0;      /* its next column sequence */
    ii cle;                     /* its primary key once made */
    uint32_t sequence_membre = 0;
};

ii ii_nul()
{
    ii r{};
    r.flags = II_NUL;
    return r;
}

bool nul(const bd_valeur* v) { return !v || (v->flags & BD_VAL_NUL); }

std::string texte(const bd_valeur* v) { return nul(v) ? std::string() : shell::texte_de(ctx(), *v); }

bool egal_sans_casse(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

/* A value made from a text, released when it goes. */
struct valeur_locale {
    bd_valeur v{};
    valeur_locale(const meta_attr* a, const std::string* t)
    {
        v = t ? shell::valeur_de_texte(ctx(), a, t->c_str()) : valeur_nulle(a);
    }
    valeur_locale(const meta_attr* a, uint32_t n) : v(shell::valeur_entiere(a, n)) {}
    ~valeur_locale() { bd_mem_incr_decr(ctx(), &v, 0); }
    valeur_locale(const valeur_locale&) = delete;
    valeur_locale& operator=(const valeur_locale&) = delete;
};

/* A value read from an occurrence, released when it goes. */
struct valeur_lue {
    bd_valeur v{};
    valeur_lue(bd_base* base, const ii* occ, const meta_attr* a) : v(valeur_lire(base, occ, a)) {}
    ~valeur_lue() { bd_mem_incr_decr(ctx(), &v, 0); }
    valeur_lue(const valeur_lue&) = delete;
    valeur_lue& operator=(const valeur_lue&) = delete;
};

/* Writes a value the caller keeps: the write takes a reference of its own. */
void valeur_poser(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* v)
{
    bd_valeur x = *v;
    bd_mem_incr_decr(ctx(), &x, 1);
    valeur_ecrire(base, occ, a, &x);
}

/* The member of `proprietaire`'s collection whose name is `nom`, case ignored; null when none. */
ii membre_nomme(bd_base* base, const ii* proprietaire, const meta_attr* collection, const meta_attr* a,
                const std::string& nom)
{
    for (const ii& x : membres(base, proprietaire, collection))
        if (!shell::est_nul(base, &x, a) && egal_sans_casse(shell::lire_texte(base, &x, a), nom)) return x;
    return ii_nul();
}

uint32_t sequence_suivante_lire(bd_base* base, const ii* proprietaire, const meta_attr* collection)
{
    bd_valeur v{};
    sequence_suivante_defaut(base, proprietaire, collection, &v);
    const uint32_t n = shell::entier_de(v);
    bd_mem_incr_decr(ctx(), &v, 0);
    return n;
}

/* An identifier handed through the walk in a value record. */
ii ii_de(const bd_valeur* v)
{
    ii r = ii_nul();
    if (!v) return r;
    std::memcpy(&r, v, sizeof r);
    if (ii_est_nul(&r)) r = ii_nul();
    return r;
}

void ii_vers(bd_valeur* v, const ii& x)
{
    *v = bd_valeur{};
    std::memcpy(v, &x, sizeof x);
}

/* The name no connector of the schema bears: `voulu`, else `voulu` and a
** number counting up from 1. */
std::string connecteur_nom_unique(depot_etat* e, const std::string& voulu, const ii* sauf = nullptr)
{
    const meta_attr* a = attr("connecteur", "nom");
    ii pris = membre_nomme(e->base, &e->schema, attr("repres_velq", "les_connecteur"), a, voulu);
    if (ii_est_nul(&pris) || (sauf && pris.objet == sauf->objet)) return voulu;
    bd_valeur v{};
    uint32_t compteur = 0;
    bdut_gen_nom_unique(e->base, &e->schema, comp("connecteur"), a, voulu.c_str(), 0, &compteur, &v);
    std::string t = texte(&v);
    bd_mem_incr_decr(ctx(), &v, 0);
    return t;
}

/* The table's primary key (kind 0, number 0), made when absent. */
ii cle_primaire(depot_etat* e, const ii* table)
{
    ii cle{};
    cle_creer_si_absente(&cle, &e->schema, table, nullptr, CLE_IDENTIFIANTE, 0);
    return cle;
}

/* ---- the callbacks ------------------------------------------------------- */

void struct_table_obtenir(ii* sortie, void* donnees, const bd_valeur* nom, const bd_valeur* nom_code,
                          const bd_valeur* alias)
{
    auto* e = static_cast<depot_etat*>(donnees);
    bd_base* base = e->base;
    *sortie = ii_nul();
    bd_valeur t{}, partie{};
    chaine_parenthese_separer(ctx(), nom, &t, &partie);
    std::string n = texte(&t);
    if (n.empty() && !nul(&partie)) n = "(" + texte(&partie) + ")";
    /* Both halves belong to the run's string vector, freed at its end.  A
    ** structure without a name gives nothing to find or to create. */
    if (n.empty()) return;

    const meta_attr* s_tables = attr("repres_velq", "les_table");
    *sortie = membre_nomme(base, &e->schema, s_tables, attr("table", "nom"), n);
    if (!ii_est_nul(sortie)) return;
    /* The coded name and alias are set apart, made unique: taken as given
    ** they could duplicate another table's and the transaction would fail. */
    valeur_locale v(attr("table", "nom"), &n);
    table_creer(sortie, &e->schema, &v.v, nullptr, nullptr, nullptr);
    if (!nul(alias)) occ_nom_unique_lier(base, attr("table", "alias"), sortie, &e->schema, alias);
    if (!nul(nom_code)) occ_nom_unique_lier(base, attr("table", "nom_code"), sortie, &e->schema, nom_code);
}

void struct_colonne_obtenir(ii* sortie, void* donnees, const ii* table, const bd_valeur* nom, const ii* item,
                            const bd_valeur* nom_code, const bd_valeur* alias, const ii* domaine,
                            const bd_valeur* longueur, const bd_valeur* decimales, const bd_valeur* sequence,
                            const bd_valeur* minimum, const bd_valeur*, const bd_valeur* identifiant)
{
    auto* e = static_cast<depot_etat*>(donnees);
    bd_base* base = e->base;
    *sortie = ii_nul();
    if (ii_est_nul(table) || nul(nom)) return;
    if (table->objet != e->table.objet || ii_est_nul(&e->table)) {
        e->table = *table;
        e->sequence = sequence_suivante_lire(base, table, attr("table", "les_colonne"));
        e->cle = ii_nul();
    }
    const meta_attr* item_attr = attr("colonne", "le_item_commun");
    const std::string n = texte(nom);
    *sortie = membre_nomme(base, table, attr("table", "les_colonne"), attr("colonne", "nom"), n);
    if (ii_est_nul(sortie)) {
        const bool nullable = dint_valider(minimum, DINT_MIN) == 0;
        uint32_t seq = e->sequence;
        if (nul(sequence)) e->sequence += PAS;
        else seq = shell::entier_de(*sequence);
        /* The walk's text is of the element's type: the column's name gets its own. */
        valeur_locale v(attr("colonne", "nom"), &n), s(attr("colonne", "sequence"), seq);
        colonne_creer(sortie, &e->schema, table, &v.v, item, nullptr, nullptr, domaine, longueur, decimales, nullptr,
                      &s.v);
        en_transaction(base, nullptr,
                       [&] { shell::ecrire_entier(base, sortie, attr("colonne", "null_poss"), nullable ? 1 : 0); });

        if (!nul(identifiant) && shell::entier_de(*identifiant) != 0) {
            if (ii_est_nul(&e->cle)) {
                e->cle = cle_primaire(e, table);
                e->sequence_membre = sequence_suivante_lire(base, &e->cle, attr("combinaison", "les_comb_coln"));
            }
            valeur_locale m(attr("comb_coln", "sequence"), e->sequence_membre);
            ii membre{};
            cle_colonne_ajouter(&membre, &e->schema, &e->cle, sortie, nullptr, &m.v, nullptr);
            e->sequence_membre += PAS;
        }
        if (!nul(alias)) occ_nom_unique_lier(base, attr("colonne", "alias"), sortie, table, alias);
        if (!nul(nom_code)) occ_nom_unique_lier(base, attr("colonne", "nom_code"), sortie, table, nom_code);
    }
    en_transaction(base, nullptr, [&] { shell::ecrire_lien(base, sortie, item_attr, item); });
}

bool max_egal(bd_base* base, const ii* direction, const bd_valeur* voulu)
{
    const meta_attr* a = attr("direction", "conn_max");
    if (nul(voulu) || shell::est_nul(base, direction, a)) return true;
    return egal_sans_casse(shell::lire_texte(base, direction, a), texte(voulu));
}

int struct_relation_trouver(bd_valeur*, bd_valeur* a, bd_valeur* b, void* donnees, const bd_valeur* nom,
                            const ii* table1, const bd_valeur*, const bd_valeur* max1, const bd_valeur*,
                            const ii* table2, const bd_valeur*, const bd_valeur* max2, const bd_valeur*)
{
    auto* e = static_cast<depot_etat*>(donnees);
    bd_base* base = e->base;
    if (ii_est_nul(table1) || ii_est_nul(table2)) return 0;
    for (const ii& d1 : membres(base, table1, attr("table", "les_direction"))) {
        ii d2{}, t2{}, c{};
        if (!lien(base, &d1, attr("direction", "le_direction_src"), &d2)) continue;
        if (!lien(base, &d2, attr("direction", "le_table"), &t2) || t2.objet != table2->objet) continue;
        lien(base, &d1, attr("direction", "le_connecteur"), &c);
        const bool nom_va = nul(nom) ||
                            (!ii_est_nul(&c) && (entier_lire(base, &c, attr("connecteur", "nom_calcule")) != 0 ||
                                                 egal_sans_casse(shell::lire_texte(base, &c, attr("connecteur", "nom")),
                                                                 texte(nom))));
        if (!nom_va || !max_egal(base, &d1, max1) || !max_egal(base, &d2, max2)) continue;
        ii_vers(a, d1);
        ii_vers(b, d2);
        return 1;
    }
    return 0;
}

/* A connectivity's maximum as a number: null and numbers below 1 count as
** one, a text that is no number as many. */
bool plusieurs(bd_base* base, const ii* direction)
{
    bd_valeur v = valeur_lire(base, direction, attr("direction", "conn_max"));
    const int32_t n = dint_valider(&v, DINT_MAX);
    bd_mem_incr_decr(ctx(), &v, 0);
    return n >= 2;
}

void struct_plusieurs_resoudre(ii* associative, depot_etat* e, const ii* connecteur)
{
    bd_base* base = e->base;
    *associative = ii_nul();
    const std::vector<ii> dirs = membres(base, connecteur, attr("connecteur", "les_direction"));
    if (dirs.size() != 2) return;
    ii tables[2];
    for (int i = 0; i < 2; ++i)
        if (!lien(base, &dirs[i], attr("direction", "le_table"), &tables[i])) return;
    table_creer_depuis(associative, &e->schema, connecteur, 1);
    ii cle = cle_primaire(e, associative);
    const std::string un = "1";
    valeur_locale un_min(attr("direction", "conn_min"), &un), un_max(attr("direction", "conn_max"), &un);
    valeur_locale enfant(attr("direction", "est_enfant"), 1u), parent(attr("direction", "est_enfant"), 0u);
    for (int i = 0; i < 2; ++i) {
        ii c{}, a{}, b{}, lien_cle{};
        connecteur_creer(&c, &e->schema, nullptr);
        direction_creer(&a, &e->schema, associative, &tables[i], nullptr, &un_min.v, &un_max.v, &enfant.v, nullptr, &c,
                        nullptr, nullptr);
        valeur_lue mn(base, &dirs[i], attr("direction", "conn_min")), mx(base, &dirs[i], attr("direction", "conn_max"));
        direction_creer(&b, &e->schema, &tables[i], associative, nullptr, &mn.v, &mx.v, &parent.v, &a, &c, nullptr,
                        nullptr);
        en_transaction(base, nullptr, [&] { shell::ecrire_lien(base, &a, attr("direction", "le_direction_src"), &b); });
        cle_connecteur_creer(&lien_cle, &e->schema, &cle, &a, nullptr);
    }
    en_transaction(base, nullptr, [&] {
        for (const ii& d : dirs) bdut_detruire(base, &d);
        bdut_detruire(base, connecteur);
    });
}

/* A many-to-many relation leaves no connector to find again: what a
** previous run made of it is the associative table named after it (or
** after the two tables) with a child direction to each.  Found, the run
** adds nothing, as it does for any other relation met again. */
bool associative_existe(depot_etat* e, const bd_valeur* nom, const ii* table1, const bd_valeur* max1,
                        const ii* table2, const bd_valeur* max2)
{
    if (dint_valider(max1, DINT_MAX) < 2 || dint_valider(max2, DINT_MAX) < 2) return false;
    bd_base* base = e->base;
    const meta_attr* t_nom = attr("table", "nom");
    const std::string n = nul(nom) ? shell::lire_texte(base, table1, t_nom) + "/" + shell::lire_texte(base, table2, t_nom)
                                   : texte(nom);
    const ii a = membre_nomme(base, &e->schema, attr("repres_velq", "les_table"), t_nom, n);
    if (ii_est_nul(&a)) return false;
    bool vers1 = false, vers2 = false;
    for (const ii& d : membres(base, &a, attr("table", "les_direction"))) {
        ii etrangere{};
        if (!entier_lire(base, &d, attr("direction", "est_enfant")) ||
            !lien(base, &d, attr("direction", "le_table_etran"), &etrangere))
            continue;
        vers1 = vers1 || etrangere.objet == table1->objet;
        vers2 = vers2 || etrangere.objet == table2->objet;
    }
    return vers1 && vers2;
}

void struct_relation_creer(bd_valeur* sortie, bd_valeur* a, bd_valeur* b, void* donnees, const bd_valeur* nom,
                           const ii* table1, const bd_valeur* min1, const bd_valeur* max1, const bd_valeur* ident1,
                           const ii* table2, const bd_valeur* min2, const bd_valeur* max2, const bd_valeur* dep2)
{
    auto* e = static_cast<depot_etat*>(donnees);
    bd_base* base = e->base;
    ii_vers(sortie, ii_nul());
    if (ii_est_nul(table1) || ii_est_nul(table2)) return;
    ii d1 = ii_de(a), d2 = ii_de(b), c = ii_nul();
    const meta_attr* d_conn = attr("direction", "le_connecteur");
    const meta_attr* d_min = attr("direction", "conn_min");
    const meta_attr* d_max = attr("direction", "conn_max");
    const meta_attr* k_nom = attr("connecteur", "nom");
    const bool nouveau = ii_est_nul(&d1) && ii_est_nul(&d2);
    if (nouveau && associative_existe(e, nom, table1, max1, table2, max2)) return;
    if (nouveau) {
        std::string n = nul(nom) ? std::string() : connecteur_nom_unique(e, texte(nom));
        valeur_locale v(k_nom, nul(nom) ? nullptr : &n);
        connecteur_creer(&c, &e->schema, &v.v);
    } else {
        lien(base, ii_est_nul(&d1) ? &d2 : &d1, d_conn, &c);
        if (!ii_est_nul(&d1) && !ii_est_nul(&d2))
            en_transaction(base, nullptr, [&] {
                for (auto [d, mn, mx] : {std::tuple{&d1, min1, max1}, std::tuple{&d2, min2, max2}}) {
                    if (shell::est_nul(base, d, d_min) && !nul(mn)) valeur_poser(base, d, d_min, mn);
                    if (shell::est_nul(base, d, d_max) && !nul(mx)) valeur_poser(base, d, d_max, mx);
                }
            });
    }
    /* Directions about to be resolved into an associative table give the
    ** keys no link: made, it would go with them and leave an empty key. */
    const bool resolue = dint_valider(max1, DINT_MAX) >= 2 && dint_valider(max2, DINT_MAX) >= 2;
    valeur_locale parent(attr("direction", "est_enfant"), 0u), enfant(attr("direction", "est_enfant"), 1u);
    valeur_locale bout0(attr("direction", "extremite"), 0u), bout1(attr("direction", "extremite"), 1u);
    if (ii_est_nul(&d1)) {
        direction_creer(&d1, &e->schema, table1, table2, nullptr, min1, max1, &parent.v, nullptr, &c, &bout0.v,
                        nullptr);
        if (!resolue && !nul(ident1) && shell::entier_de(*ident1) != 0) {
            ii cle = cle_primaire(e, table1), l{};
            cle_connecteur_creer(&l, &e->schema, &cle, &d1, nullptr);
        }
    }
    if (ii_est_nul(&d2)) {
        direction_creer(&d2, &e->schema, table2, table1, nullptr, min2, max2, &enfant.v, &d1, &c, &bout1.v, nullptr);
        en_transaction(base, nullptr, [&] { shell::ecrire_lien(base, &d1, attr("direction", "le_direction_src"), &d2); });
        if (!resolue && !nul(dep2) && shell::entier_de(*dep2) != 0) {
            ii cle = cle_primaire(e, table2), l{};
            cle_connecteur_creer(&l, &e->schema, &cle, &d2, nullptr);
        }
    }
    if (!nouveau) {
        ii c2{};
        lien(base, &d2, d_conn, &c2);
        if (ii_est_nul(&c) || c.objet != c2.objet) return;
        if (!nul(nom) && entier_lire(base, &c, attr("connecteur", "nom_calcule")) != 0) {
            const std::string n = connecteur_nom_unique(e, texte(nom), &c);
            en_transaction(base, nullptr, [&] {
                shell::ecrire_texte(base, &c, k_nom, n.c_str());
                shell::ecrire_entier(base, &c, attr("connecteur", "nom_calcule"), 0);
            });
        }
    }
    if (!plusieurs(base, &d1) || !plusieurs(base, &d2)) {
        ii_vers(sortie, c);
        return;
    }
    if (nul(nom)) {
        const std::string n = connecteur_nom_unique(
            e, shell::lire_texte(base, table1, attr("table", "nom")) + "/" + shell::lire_texte(base, table2, attr("table", "nom")),
            &c);
        en_transaction(base, nullptr, [&] {
            shell::ecrire_texte(base, &c, k_nom, n.c_str());
            shell::ecrire_entier(base, &c, attr("connecteur", "nom_calcule"), 0);
        });
    }
    ii associative{};
    struct_plusieurs_resoudre(&associative, e, &c);
}

}  // namespace

void structure_depot_maj(const ii* structure, fen_repres* f, fenetre progression)
{
    if (!structure || ii_est_nul(structure) || !f || !f->base) return;
    bd_base* base = f->base;
    base_courante_garde garde(base);
    /* The drop hands the structure, the walk wants its root node; a node is taken as it is. */
    ii noeud = *structure, role{};
    const bool est_structure = ii_to_pmcomp(base, structure->objet) == comp("structure");
    if (est_structure && !lien(base, structure, attr("structure", "le_noeud_struct"), &noeud)) return;
    if (!est_structure) lien(base, structure, attr("noeud_struct", "le_role"), &role);
    const ii& nomme = est_structure ? *structure : role;

    if (progression) {
        std::string format = liste(LISTE_STRUCTURE, 0).substr(0, FORMAT_MAX);
        std::string nom;
        if (!ii_est_nul(&nomme))
            nom = shell::lire_texte(base, &nomme, attr(est_structure ? "structure" : "sous_struct", "nom"));
        nom = nom.substr(0, ARGUMENT_MAX);
        valeur_locale v(attr("structure", "nom"), &nom);
        dlg_set_libelle(progression, 1, str_fmt_texte(ctx(), format.c_str(), &v.v).c_str());
    }

    wait_rec attente{};
    wait_init(ctx(), &attente);
    struct fin_attente {
        wait_rec* w;
        ~fin_attente() { wait_exec(w, 2); }
    } fin{&attente};

    depot_etat etat{base, f->repres, ii_nul(), 0, ii_nul(), 0};
    const structure_visiteur visiteur{&etat,
                                      attr("colonne", "le_table"),
                                      attr("direction", "le_table"),
                                      attr("table", "notice"),
                                      attr("colonne", "notice"),
                                      &struct_table_obtenir,
                                      &struct_colonne_obtenir,
                                      &struct_relation_creer,
                                      &struct_relation_trouver};
    /* Names are split into handles by the thousands: they go all at once at
    ** the end, whatever ends the run. */
    chaines_vec_allouer(ctx());
    struct fin_chaines {
        ~fin_chaines() { chaines_vec_liberer(ctx()); }
    } fin_vecteur;
    /* An error of the walk leaves through the guard: rolled back when this
    ** is the outermost transaction, else left to the caller's. */
    bd_log_garde transaction(base, nullptr);
    structure_parcourir(base, &noeud, &visiteur);
    try {
        erreur_cadre cadre(ctx());
        transaction.fin();
    } catch (const erreur_qor& e) {
        if (!process_db_error(e.code, nullptr)) raise_erreur_avec_msg(ctx(), e.code, e.a.c_str(), e.b.c_str(), e.ou);
    }
}

namespace {

/* The identifier values "0", "1" and "N": the outside plug-in is handed
** their addresses, so they stay put for the run and go at its end. */
bd_valeur g_constantes[STRUCT_NB_CONSTANTES];

void constantes_liberer()
{
    for (bd_valeur& v : g_constantes) {
        if (v.type) bd_mem_incr_decr(ctx(), &v, 0);
        v = bd_valeur{};
    }
}

}  // namespace

bd_programme* struct_constantes_init()
{
    constantes_liberer();
    comportement_oubli_ajouter(&constantes_liberer);
    const char* textes[STRUCT_NB_CONSTANTES] = {"0", "1", "N"};
    for (uint32_t i = 0; i < STRUCT_NB_CONSTANTES; ++i) {
        bd_valeur& v = g_constantes[i];
        v.type = bd_pmtype_from_nom(ctx(), "IDENT");
        str_to_ident(ctx(), bd_val(&v), textes[i]);
    }
    return prog_prepare_get(1);
}

const bd_valeur* struct_constante(uint32_t rang)
{
    return rang < STRUCT_NB_CONSTANTES && g_constantes[rang].type ? &g_constantes[rang] : nullptr;
}

void dico_procedures_enregistrer()
{
    meta_callbacks_enregistrer("structure_depot_maj", reinterpret_cast<meta_procedure>(&structure_depot_maj));
}

/*
** modeller/targethost/commands/valid_controles.cpp  --  the generic checks a library runs in its validation (slots 37 to 50)
**
** Each check walks the schema once and writes one message line per
** offending object under its section; the library decides which checks
** run and with which limits.
**
** Interface (cible_valider.h):  valid_type_drapeaux, valid_domaines_type, valid_tables_sans_colonne,
**     valid_colonnes_domaine, valid_colonnes_longueur, valid_colonnes_defaut, valid_tables_type_unique,
**     valid_index_nb_colonnes, valid_index_type_colonne, valid_procedures_vides, valid_triggers_vides,
**     valid_checks_vides, valid_vues_selection, valid_tables_index_cluster
**           (valid_int.h):  valid_tables, valid_procedures
*/
#include "modeller/targethost/cible_valider.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"
#include "modeller/targethost/valid_int.h"

#include "modeller/shell/valeur_afficher.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Section numbers handed to valid_message_ecrire, one for each check below. The values are written
// out and leave a gap at 21, so adding an entry must not renumber the others.
enum : int32_t { S_DOMAINES = 10, S_SANS_DOMAINE = 11, S_LONGUEUR = 12, S_DEFAUT = 13, S_TYPE_UNIQUE = 14,
                 S_TROP_COLONNES = 15, S_TYPE_INDEX = 16, S_TRIGGERS = 17, S_PROCEDURES = 18, S_CHECKS = 19,
                 S_VUES = 20, S_CLUSTER = 22, S_SANS_COLONNE = 23 };

// Sorts by owner name, then object name, so messages come out grouped by owner. Names are compared
// as plain strings, letter case included: "Z" sorts before "a". An object without an owner gets an
// empty owner name and sorts first.
std::vector<ii> par_proprietaire(cible_descripteur* d, const meta_attr* lien, const meta_attr* le_user,
                                 const meta_attr* nom)
{
    // Both sort keys are read once per object here, so the comparison never goes back to the
    // database.
    struct rang {
        std::string user, nom;
        ii o;
    };
    std::vector<rang> r;
    for (const ii& o : hote::voisins(d->db, &d->schema_ii, lien)) {
        ii u{};
        std::string user = hote::joindre(d->db, &o, le_user, &u) ? hote::texte(d->db, &u, hote::m().user_nom) : "";
        r.push_back({user, hote::texte(d->db, &o, nom), o});
    }
    // Stable, so objects with the same owner and name keep the order in which the schema link gave
    // them.
    std::stable_sort(r.begin(), r.end(), [](const rang& a, const rang& b) {
        return a.user != b.user ? a.user < b.user : a.nom < b.nom;
    });
    std::vector<ii> v;
    for (const rang& x : r) v.push_back(x.o);
    return v;
}

// Filters valid_tables without reordering it. Checks that apply to views as well must call
// valid_tables directly.
std::vector<ii> tables_simples(cible_descripteur* d)
{
    std::vector<ii> r;
    for (const ii& t : valid_tables(d))
        if (!hote::vrai(d->db, &t, hote::m().table_est_vue)) r.push_back(t);
    return r;
}

std::vector<ii> colonnes(cible_descripteur* d, const ii& t)
{
    return hote::voisins(d->db, &t, hote::m().table_les_colonne, hote::m().colonne_sequence);
}

// Passes 0 for the list test and drops the type name. A column whose domain, base type or type row
// can't be found gives 0, so the flag tests stay silent about it; valid_colonnes_domaine is what
// reports a missing domain.
uint32_t drapeaux(cible_descripteur* d, ii c)
{
    char nom[64];
    return valid_type_drapeaux(d, &c, nom, sizeof nom, 0);
}

}  // namespace

std::vector<ii> valid_tables(cible_descripteur* d)
{
    const hote::meta_hote& m = hote::m();
    return par_proprietaire(d, m.schema_les_table, m.table_le_user, m.table_nom);
}

std::vector<ii> valid_procedures(cible_descripteur* d)
{
    const hote::meta_hote& m = hote::m();
    return par_proprietaire(d, m.schema_les_procedure, m.procedure_le_user, hote::attr("procedure", "nom"));
}

// Accepts a domain or a column and goes on to the base type, whose code name lands in `sortie`. A
// result of 0 is ambiguous: with an empty name no usable type was reached, with a name the type
// has no row or no flags. Callers that need the difference must look at the name.
uint32_t valid_type_drapeaux(cible_descripteur* d, const ii* occ, char* sortie, size_t taille, int32_t liste)
{
    const hote::meta_hote& m = hote::m();
    if (taille) sortie[0] = 0;
    ii dom = *occ, tb{};
    // A domain stands for itself; any other occurrence is taken as a column and replaced by its
    // domain.
    if (ii_to_pmcomp(d->db, occ->objet) != m.domaine && !hote::joindre(d->db, occ, m.colonne_le_domaine, &dom)) return 0;
    if (!hote::joindre(d->db, &dom, m.domaine_le_type_base, &tb)) return 0;
    std::string nom = hote::texte(d->db, &tb, m.type_base_nom_code);
    str_ncpy(hote::ctx(), sortie, nom.c_str(), taille);
    // With `liste` set, a name absent from types_base is erased again, so the caller sees it
    // exactly like a missing type.
    if (liste && !cible_type_trouver(d->types_base, nom.c_str(), nullptr)) {
        if (taille) sortie[0] = 0;
        return 0;
    }
    // Looks up the full name, not the copy in `sortie`, so a short buffer can't change the flags.
    const cible_type_donnee* t = cible_type_donnee_trouver(d, nom.c_str());
    return t ? t->flags : 0;
}

// Starts from the target system's domains, not from the schema. With `liste` zero the membership
// test is off, and an unlisted type name passes.
void valid_domaines_type(cible_descripteur* d, int32_t liste)
{
    const hote::meta_hote& m = hote::m();
    for (ii dom : hote::voisins(d->db, &d->target_ii, m.sgbd_les_domaine, m.domaine_nom)) {
        char nom[64];
        valid_type_drapeaux(d, &dom, nom, sizeof nom, liste);
        if (*nom) continue;
        ii tb{};
        // An empty name has several causes. A base type that exists but has a null code name is
        // let through here; a domain without base type, or with an unlisted one, is reported.
        if (hote::joindre(d->db, &dom, m.domaine_le_type_base, &tb) && hote::nul(d->db, &tb, m.type_base_nom_code)) continue;
        valid_message_ecrire(d, &dom, S_DOMAINES, CIBLE_DOMAINE, -1);
    }
}

void valid_tables_sans_colonne(cible_descripteur* d)
{
    for (ii t : tables_simples(d))
        if (colonnes(d, t).empty()) valid_message_ecrire(d, &t, S_SANS_COLONNE, CIBLE_TABLE, -1);
}

void valid_colonnes_domaine(cible_descripteur* d)
{
    // Only receives the join's result; the check needs to know whether the link exists, not where
    // it leads.
    ii dom{};
    for (const ii& t : tables_simples(d))
        for (ii c : colonnes(d, t))
            if (!hote::joindre(d->db, &c, hote::m().colonne_le_domaine, &dom))
                valid_message_ecrire(d, &c, S_SANS_DOMAINE, CIBLE_COLONNE, -1);
}

void valid_colonnes_longueur(cible_descripteur* d)
{
    for (const ii& t : tables_simples(d))
        for (ii c : colonnes(d, t))
            if (hote::nul(d->db, &c, hote::m().colonne_longueur) && (drapeaux(d, c) & CIBLE_TYPE_LONGUEUR_REQUISE))
                valid_message_ecrire(d, &c, S_LONGUEUR, CIBLE_COLONNE, -1);
}

void valid_colonnes_defaut(cible_descripteur* d)
{
    for (const ii& t : tables_simples(d))
        for (ii c : colonnes(d, t))
            if (!hote::nul(d->db, &c, hote::m().colonne_val_defaut) && (drapeaux(d, c) & CIBLE_TYPE_SANS_DEFAUT))
                valid_message_ecrire(d, &c, S_DEFAUT, CIBLE_COLONNE, -1);
}

void valid_tables_type_unique(cible_descripteur* d)
{
    for (ii t : tables_simples(d)) {
        int n = 0;
        // The comparison turns the masked bit into 0 or 1; adding the mask itself would count its
        // numeric value.
        for (const ii& c : colonnes(d, t)) n += (drapeaux(d, c) & CIBLE_TYPE_UNIQUE_TABLE) != 0;
        if (n > 1) valid_message_ecrire(d, &t, S_TYPE_UNIQUE, CIBLE_TABLE, -1);
    }
}

// Views are included. With a maximum of 16, a key or index of 16 columns passes and one of 17 is
// reported.
void valid_index_nb_colonnes(cible_descripteur* d, int32_t maximum)
{
    const hote::meta_hote& m = hote::m();
    for (const ii& t : valid_tables(d))
        for (ii k : hote::voisins(d->db, &t, m.table_les_combinaison, m.combinaison_nom)) {
            uint32_t cat = hote::entier(d->db, &k, m.combinaison_categorie);
            // Only categories 0 (keys) and 3 (indexes) are counted. Below, a category 0 entry is
            // the primary key when its key number is 0, otherwise a unique key.
            if (cat != 0 && cat != 3) continue;
            uint32_t n = 0;
            bdut_nb_voisins(d->db, &k, m.combinaison_les_comb_coln, &n);
            // Widened to 64 bits so that a negative maximum isn't converted to a huge unsigned
            // limit.
            if (int64_t(n) <= maximum) continue;
            int32_t genre = cat == 3 ? CIBLE_INDEX
                            : hote::entier(d->db, &k, m.combinaison_no_cle) == 0 ? CIBLE_CLE_PRIMAIRE : CIBLE_CLE_UNIQUE;
            valid_message_ecrire(d, &k, S_TROP_COLONNES, genre, -1);
        }
}

void valid_index_type_colonne(cible_descripteur* d)
{
    for (const ii& t : valid_tables(d))
        for (ii c : colonnes(d, t)) {
            uint32_t n = 0;
            bdut_nb_voisins(d->db, &c, hote::m().colonne_les_comb_coln, &n);
            // One message per column, however many combinations use it; the type is resolved only
            // for columns that are in at least one.
            if (n && (drapeaux(d, c) & CIBLE_TYPE_HORS_INDEX)) valid_message_ecrire(d, &c, S_TYPE_INDEX, CIBLE_COLONNE, -1);
        }
}

void valid_procedures_vides(cible_descripteur* d)
{
    for (ii p : valid_procedures(d))
        if (hote::nul(d->db, &p, hote::m().procedure_definition)) valid_message_ecrire(d, &p, S_PROCEDURES, CIBLE_PROCEDURE, -1);
}

void valid_triggers_vides(cible_descripteur* d)
{
    const hote::meta_hote& m = hote::m();
    for (const ii& t : valid_tables(d))
        for (ii a : hote::voisins(d->db, &t, m.table_les_action, m.action_nom))
            if (hote::nul(d->db, &a, m.action_definition)) valid_message_ecrire(d, &a, S_TRIGGERS, CIBLE_TRIGGER, -1);
}

void valid_checks_vides(cible_descripteur* d)
{
    const hote::meta_hote& m = hote::m();
    for (const ii& t : valid_tables(d))
        for (ii c : hote::voisins(d->db, &t, m.table_les_contrainte, m.contrainte_nom))
            if (hote::nul(d->db, &c, m.contrainte_definition)) valid_message_ecrire(d, &c, S_CHECKS, CIBLE_CHECK, -1);
}

// Looks only at the views, which tables_simples leaves out.
void valid_vues_selection(cible_descripteur* d)
{
    const hote::meta_hote& m = hote::m();
    for (ii t : valid_tables(d))
        if (hote::vrai(d->db, &t, m.table_est_vue) && hote::nul(d->db, &t, m.table_regle_select))
            valid_message_ecrire(d, &t, S_VUES, CIBLE_VUE, -1);
}

void valid_tables_index_cluster(cible_descripteur* d, const char* categorie)
{
    const hote::meta_hote& m = hote::m();
    if (!categorie) return;
    /* The model numbers its index categories, and every reverse writes a
    ** clustered index as 1: the libraries' word for it names that number. */
    const bool cluster = strcasecmp(categorie, "CLUSTER") == 0;
    for (ii t : valid_tables(d)) {
        int n = 0;
        for (const ii& k : hote::voisins(d->db, &t, m.table_les_combinaison, m.combinaison_nom)) {
            ii index{};
            // Combinations without a linked index don't count.
            if (!hote::joindre(d->db, &k, m.combinaison_le_index, &index) || !m.index_categorie) continue;
            bd_valeur v{};
            bdut_consulter(d->db, &index, m.index_categorie, &v);
            char texte[256] = "";
            valeur_afficher_formater(d->db, texte, sizeof texte, m.index_categorie, &v, 0, &index);
            // Released on each pass, once the text has been formatted from it.
            valeur_liberer(hote::ctx(), &v);
            // Adds at most 1 per index, even if both tests hold. For "cluster", a displayed text
            // of "CLUSTER" or "1" counts; for another category only its own name does.
            n += strcasecmp(texte, categorie) == 0 || (cluster && std::strcmp(texte, "1") == 0);
        }
        // One index of the category is allowed; from two on, the table gets a single message.
        if (n >= 2) valid_message_ecrire(d, &t, S_CLUSTER, CIBLE_TABLE, -1);
    }
}

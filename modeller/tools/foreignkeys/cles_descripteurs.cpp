/*
** modeller/tools/foreignkeys/cles_descripteurs.cpp  --  Foreign Keys > Update Descriptors
**
** Each foreign-key column takes the chosen descriptors of the primary-key
** column at the root of its chain of origins, however many levels down it
** lies; a name the user typed stays unless he asks, and then the nearest
** name typed up the chain is the one passed on.  Nullability is computed
** again from the connectivities.  The run is one transaction whose report
** lists each value that changed; Evaluate Impact rolls it back unless the
** user accepts.  The same walk serves the integrity verification as a visitor.
**
** Interface (cles_etrangeres.h):  fk_descripteurs_cases, fk_maj_dlg, fk_maj_descripteurs
** Calls:      modeller/relational (root columns, names made unique), modeller/modelfile (value
**             texts), modeller/tools/derivation (copie_en_cours), modeller/shell (texts, errors)
*/
#include "modeller/tools/foreignkeys/cles_etrangeres_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/coll.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/relational/edition.h"
#include "modeller/relational/tools/outils_relationnels.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/tools/derivation/derivation.h"
#include "modeller/tools/integrity/integrite.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"

#include <cstring>
#include <map>
#include <set>

using namespace fke;

namespace {

// Dialog control numbers. LIGNES repeats them as bare numbers in its first column, so a renumbered
// control must change in both places.
enum : int32_t { B_RENOMMES = 4, B_NOM = 5, B_NOM_CODE = 6, B_ALIAS = 7, B_DEFAUT = 8, B_NULL = 17 };
constexpr int NB_LIGNES = 11;
// Row indexes into LIGNES and the parallel array of boxes, not control numbers: control 4 sits at
// row 3 and control 17 at row 10. A row inserted above them shifts both.
constexpr int L_RENOMMES = 3, L_NULL = 10;

// One check box. `attribut` is null for the box that is an option rather than a descriptor;
// `calcule` names the flag telling a computed identifier from a typed one, and only the three
// identifiers have it.
struct ligne {
    int32_t controle;
    const char* attribut;
    const char* calcule;
};
// Row i goes with box i of fk_descripteurs_cases, so the order here is also the order of that
// array's initial values.
const ligne LIGNES[NB_LIGNES] = {
    {5, "nom", "nom_calcule"},     {6, "nom_code", "nomc_calcule"}, {7, "alias", "alias_calcule"},
    {4, nullptr, nullptr},         {11, "le_domaine", nullptr},     {12, "longueur", nullptr},
    {13, "nb_decimale", nullptr},  {14, "gabarit", nullptr},        {15, "val_defaut", nullptr},
    {16, "case_senstv", nullptr},  {17, "null_poss", nullptr},
};

const meta_attr* A(const char* nom) { return nom ? shell::attr("colonne", nom) : nullptr; }

// The box for renamed identifiers has an effect only on the three identifiers, so it is enabled
// while at least one of them is ticked.
void renommes_activer(fenetre dlg)
{
    dlg_enable_item(dlg, B_RENOMMES,
                    dlg_get_porte(dlg, B_NOM) || dlg_get_porte(dlg, B_NOM_CODE) || dlg_get_porte(dlg, B_ALIAS));
}

// The window's data holds the address of the caller's result, placed there by fk_maj_dlg; while it
// is missing, events are left unhandled.
int dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* resultat = reinterpret_cast<int32_t*>(fen_get_data(dlg, 0));
    if (!resultat) return 0;
    int32_t* cases = fk_descripteurs_cases();
    switch (e->w[0]) {
    case EV_CREER:
        for (int i = 0; i < NB_LIGNES; ++i) dlg_set_porte(dlg, LIGNES[i].controle, cases[i]);
        renommes_activer(dlg);
        return 1;
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item == B_NOM || item == B_NOM_CODE || item == B_ALIAS) {
            renommes_activer(dlg);
            return 0;
        }
        if (item == B_DEFAUT) {
            for (const ligne& l : LIGNES) dlg_set_porte(dlg, l.controle, 1);
            dlg_enable_item(dlg, B_RENOMMES, 1);
            return 1;
        }
        // Only these two buttons copy the boxes into the shared array. Leaving the dialog another
        // way keeps the earlier choice and the caller's FK_ANNULER.
        if (item == FK_GENERER || item == 20) {
            for (int i = 0; i < NB_LIGNES; ++i) cases[i] = dlg_get_porte(dlg, LIGNES[i].controle);
            *resultat = item == 20 ? FK_EVALUER : FK_GENERER;
            dlg_terminer_code(dlg, 0);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

/* One foreign-key membership of the walk. */
struct appartenance {
    // `membre` ties `colonne` to the foreign key `cle`, whose direction is `direction`; `racine`
    // is the column at the top of the chain of origins and is not null once the entry is listed.
    ii table, colonne, membre, cle, direction, racine;
};

// The list is complete before the caller writes anything. A column belonging to two foreign keys
// gives two entries in a row, and colonne_maj relies on that adjacency to recognise the second
// visit.
std::vector<appartenance> appartenances(const ii& schema)
{
    std::vector<appartenance> v;
    for (const ii& t : tables(schema))
        for (const ii& c : colonnes(t)) {
            if (vrai(c, C_DERIV_CPY())) continue;
            for (const ii& m : membres(c, C_MEMBRES())) {
                const ii k = lien(m, M_CLE());
                bool n = false;
                if (categorie(k, &n) != CLE_ETRANGERE || n) continue;
                const ii d = lien(k, K_DIRECTION());
                if (ii_est_nul(&d)) continue;
                ii racine{};
                if (!colonne_table_racine_trouver(&m, &racine) || ii_est_nul(&racine)) continue;
                v.push_back({t, c, m, k, d, racine});
            }
        }
    return v;
}

/* The nearest column up the chain whose identifier the user typed; null when none. */
ii identifiant_tape(const ii& membre, const meta_attr* calcule)
{
    // Members already passed; a chain of origins that loops back ends the walk instead of running
    // forever.
    std::set<db_objet> vus;
    // The walk starts at the member's origin, not at the member, so a name typed on the column
    // itself is not its own source.
    for (ii x = lien(membre, M_CV()); !ii_est_nul(&x) && vus.insert(x.objet).second; x = lien(x, M_CV())) {
        const ii col = lien(x, M_COLONNE());
        bool n = false;
        // Typed means the computed flag is present and 0; a null flag counts as computed.
        if (entier(col, calcule, &n) == 0 && !n) return col;
    }
    return nul();
}

std::string valeur_texte(const bd_valeur* v, const meta_attr* a)
{
    if (v->flags & BD_VAL_NUL) return {};
    char t[1024] = {};
    attr_valeur_texte(t, sizeof t, v, a, 0);
    return t;
}

// Replaces the first ^0 and the first ^1 of a catalogue text. changement_noter passes "%0" and
// "%1" as the values, which turns the text into a format for es_ecrire_fmt.
std::string substituer(std::string t, const std::string& a, const std::string& b = {})
{
    if (size_t i = t.find("^0"); i != std::string::npos) t.replace(i, 2, a);
    if (size_t i = t.find("^1"); i != std::string::npos) t.replace(i, 2, b);
    return t;
}

struct maj {
    es_flux rapport{};
    std::string libelles[3];
    /* The column of the last memberships walked: a column in two foreign
    ** keys is visited twice in a row, and its second visit finds the changes
    ** of the first still differing from the values before the run. */
    db_objet colonne = 0;
    bool entete = false;
    std::map<const meta_attr*, std::string> signales;
};

/* Reports the attribute when this run changed it, unless an earlier visit
** of the same column already reported that value. */
void changement_noter(maj* x, const appartenance& a, const meta_attr* attr)
{
    bd_valeur v{};
    bd_log_consulter_pii(base(), &a.colonne, attr, &v);
    /* A view of the value before the run: its reference is v's, dropped with it. */
    bd_valeur o{};
    bd_new_from_old(ctx(), &o, &v);
    // The old value's nullness is carried by a flag of its own, and must be moved to the ordinary
    // null flag for valeur_texte to return an empty text.
    if (v.flags & BD_VAL_ANCIEN_NUL) o.flags |= BD_VAL_NUL;
    const bool change = (v.flags & BD_VAL_CHANGE) != 0;
    std::string nouveau, ancien;
    if (change) {
        nouveau = valeur_texte(&v, attr);
        ancien = valeur_texte(&o, attr);
    }
    // Both texts are formed by now; `o` borrows from `v`, so releasing `v` any earlier would leave
    // `o` dangling.
    bd_log_liberer(ctx(), &v);
    if (!change) return;
    // Say a length goes from 10 to 20 on the first visit: the second still sees a change, finds 20
    // already noted and stays silent. Had the second visit written 30, it would be reported too,
    // again with 10 as the old value.
    auto deja = x->signales.find(attr);
    if (deja != x->signales.end() && deja->second == nouveau) return;
    x->signales[attr] = nouveau;
    // The heading waits for the first real change, so an unchanged column leaves no trace in the
    // report.
    if (!x->entete) {
        std::string t = substituer(shell::liste(FK_LISTE_MAJ, 4), "%0", "%1");
        es_ecrire_fmt(ctx(), &x->rapport, t.c_str(), texte(a.table, T_NOM()).c_str(), texte(a.colonne, C_NOM()).c_str());
        x->entete = true;
    }
    const std::string libelle = shell::liste(attr->no_ressource, 0);
    es_ecrire_fmt(ctx(), &x->rapport, "\t%0\t%1$n", x->libelles[0].c_str(), libelle.c_str());
    es_ecrire_fmt(ctx(), &x->rapport, "\t%0\t%1$n", x->libelles[1].c_str(), nouveau.c_str());
    es_ecrire_fmt(ctx(), &x->rapport, "\t%0\t%1$n$n", x->libelles[2].c_str(), ancien.c_str());
}

void colonne_maj(maj* x, const appartenance& a)
{
    const int32_t* cases = fk_descripteurs_cases();
    const std::string prefixe = texte(a.direction, D_NOM());
    if (x->colonne != a.colonne.objet) {
        x->colonne = a.colonne.objet;
        x->entete = false;
        x->signales.clear();
    }
    for (int i = 0; i < NB_LIGNES; ++i) {
        const ligne& l = LIGNES[i];
        if (!cases[i] || !l.attribut) continue;
        const meta_attr* attr = A(l.attribut);
        const meta_attr* calcule = A(l.calcule);
        if (calcule) {
            bool n = false;
            const uint32_t c = entier(a.colonne, calcule, &n);
            // A typed identifier is kept unless the box for renamed ones is ticked.
            if (!cases[L_RENOMMES] && !n && c == 0) continue;
        }
        // Nullability is not copied from the root: it depends on the connectivities of the foreign
        // keys this column belongs to.
        if (i == L_NULL) {
            fk_colonne_null_calculer(&a.colonne, &a.cle);
        } else {
            // If the root is ID and the column one level down was typed as CUST, a column two
            // levels down takes CUST; with the box for renamed identifiers ticked it takes ID.
            // Other descriptors come from the root in both cases.
            ii source = a.racine;
            if (calcule && !cases[L_RENOMMES]) {
                const ii tape = identifiant_tape(a.membre, calcule);
                if (!ii_est_nul(&tape)) source = tape;
            }
            bd_valeur v{};
            bdut_consulter(base(), &source, attr, &v);
            if (!v.type) v.type = attr->pmtype;
            bd_valeur actuel{};
            bdut_consulter(base(), &a.colonne, attr, &actuel);
            const bool pareil = bd_compare(ctx(), &actuel, &v) == 0;
            bd_mem_incr_decr(ctx(), &actuel, 0);
            if (pareil) {
                /* Already the source's: cleared and formed again it would come back the same. */
                bd_mem_incr_decr(ctx(), &v, 0);
            } else if (calcule && !(v.flags & BD_VAL_NUL)) {
                // The uniqueness search receives the table but not the column. Left in place, the
                // column's present name could count as taken and push the new one to yet another
                // form.
                ecrire_nul(a.colonne, attr);
                bd_valeur forme{};
                nom_unique_former(&a.table, prefixe.c_str(), attr, &v, &forme);
                bd_mem_incr_decr(ctx(), &v, 0);
                cpt::ecrire(base(), &a.colonne, attr, &forme);
            } else {
                cpt::ecrire(base(), &a.colonne, attr, &v);
            }
        }
        // Called even when this visit wrote nothing, since the comparison is with the value before
        // the run; changement_noter drops the repeats.
        changement_noter(x, a, attr);
    }
}

// A null attribute is passed as a null pointer, which keeps it distinct from an empty text.
int cardinalite_code(const ii& occ, const meta_attr* a)
{
    const std::string t = texte(occ, a);
    return cardinalite_texte_code(cpt::est_nul(base(), &occ, a) ? nullptr : t.c_str(), 0);
}

/* Choice columns follow their choice's connectivities (not reported). */
void choix_nuls(const ii& schema)
{
    for (const ii& t : membres(schema, S_TABLES()))
        for (const ii& ch : membres(t, T_CHOIX())) {
            ii k = lien(ch, CH_CLE());
            // The choice may not be linked to its key yet; the key is then recognised by its
            // category and its link back to the choice.
            if (ii_est_nul(&k))
                for (const ii& x : membres(t, T_CLES()))
                    if (categorie(x) == CLE_CHOIX && meme(lien(x, K_CHOIX()), ch)) k = x;
            const int max = ii_est_nul(&ch) ? 0 : cardinalite_code(ch, CH_MAX());
            if (max == 0) continue;
            // With a maximum of code 1, a minimum of code 0 makes the columns nullable and a
            // minimum of code 1 does not. A maximum of code 0 was skipped above, leaving the
            // columns as they were.
            const bool possible = max == 1 && cardinalite_code(ch, CH_MIN()) != 1;
            for (const ii& m : membres(k, K_MEMBRES())) {
                const ii col = lien(m, M_COLONNE());
                if (!ii_est_nul(&col)) ecrire_entier(col, C_NULL(), possible ? 1 : 0);
            }
        }
}

}  // namespace

// The array is static and handed out for writing: the dialog's choices last from one run to the
// next, and colonne_maj reads the same boxes.
int32_t* fk_descripteurs_cases()
{
    static int32_t cases[NB_LIGNES] = {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1};
    return cases;
}

int32_t fk_maj_dlg(fenetre parent)
{
    int32_t resultat = FK_ANNULER;
    // The dialog receives a copy of this pointer, not of the result. Being modal, it is over
    // before `resultat` goes out of scope.
    int32_t* adresse = &resultat;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, parent, nullptr, FK_DLG_MAJ, DLG_MODAL, &dlg_proc, sizeof adresse, &adresse) != 0)
        return FK_ANNULER;
    return resultat;
}

void fk_maj_descripteurs(fen_repres* f)
{
    if (!f) return;
    data_base_switch(f->base);
    const int32_t commande = fk_maj_dlg(f->fenetre);
    if (commande == FK_ANNULER) return;
    fk_maj_descripteurs(&f->repres, nullptr, commande);
}

void fk_maj_descripteurs(const ii* schema, fk_visiteur* visiteur, int32_t commande)
{
    data_base_switch(ii_to_db(ctx(), schema->objet));
    if (visiteur) {
        // The visitor gets addresses inside a temporary list, valid only during the callback. This
        // path opens neither report nor transaction and ignores `commande`.
        for (const appartenance& a : appartenances(*schema)) visiteur->rappel(&a.colonne, &a.racine, visiteur);
        return;
    }
    bd_base* b = base();
    maj x;
    const std::string titre = substituer(shell::liste(FK_LISTE_MAJ, 0), texte(*schema, S_NOM_LOCAL()));
    // Opened before the transaction, so a failure here can return with nothing to undo.
    if (es_ouvrir2(ctx(), nullptr, &x.rapport, ES_RAPPORT, FK_FENETRE_TEXTE, nullptr, titre.c_str()) != 0) return;
    for (int i = 0; i < 3; ++i) x.libelles[i] = shell::liste(FK_LISTE_MAJ, uint32_t(i) + 1);
    bool accepte = false;
    try {
        erreur_cadre cadre(ctx());
        bd_log_debut_nommer(b, nullptr);
        for (const appartenance& a : appartenances(*schema)) colonne_maj(&x, a);
        if (fk_descripteurs_cases()[L_NULL]) choix_nuls(*schema);
        std::string fin = shell::liste(FK_LISTE_MAJ, commande == FK_EVALUER ? 6 : 5);
        str_upper(ctx(), fin.data());
        es_ecrire_fmt(ctx(), &x.rapport, "$n --------- %0 --------- ", fin.c_str());
        x.rapport.accepter = 0;
        x.rapport.liste_messages = FK_LISTE_MAJ;
        if (commande == FK_EVALUER) {
            x.rapport.evaluation = 1;
            es_fermer2(ctx(), &x.rapport);
            // Closing the report in evaluation mode is what collects the user's answer; `accepter`
            // was cleared beforehand, so without an explicit acceptance the whole run is rolled
            // back.
            if (!x.rapport.accepter) {
                bd_log_rollback(b);
                return;
            }
            accepte = true;
        }
    } catch (const erreur_qor&) {
        es_abandonner(ctx(), &x.rapport);
        // The error may have ended the transaction already, hence the test before rolling back.
        if (b->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(b);
        throw;
    }
    // Raised for the commit alone, and lowered both after it and first thing in the handler, so
    // that it does not stay set for later operations.
    copie_en_cours = 1;
    try {
        erreur_cadre cadre(ctx());
        bd_log_fin2(b, 0);
    } catch (const erreur_qor& e) {
        copie_en_cours = 0;
        es_abandonner(ctx(), &x.rapport);
        if (b->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(b);
        if (process_db_error(e.code, nullptr)) return;
        throw;
    }
    copie_en_cours = 0;
    // An accepted evaluation has already closed its report, so only a message remains to be shown;
    // a direct run closes its report here, after the commit has succeeded.
    if (accepte) message_montrer(shell::liste(FK_LISTE_MAJ, 5) + ".");
    else es_fermer2(ctx(), &x.rapport);
}

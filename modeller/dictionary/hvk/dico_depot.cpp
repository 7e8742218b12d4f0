/*
** modeller/dictionary/hvk/dico_depot.cpp  --  a dictionary component or data structure dropped on a diagram
**
** A component dropped on a table box fits the table to it (its names, its
** columns from the characteristics); dropped on empty space it becomes a new
** table; its data structure dropped on empty space becomes the structure's
** tables.  Each table keeps how it relates to the component through one
** component-table link per category ("Equivalence", "Creation"), replaced
** rather than added, so dropping twice leaves one link.  Everything runs in
** one named transaction; what could not be done as asked (a name extended
** to stay unique, a component without a data structure) goes to a report.
**
** Interface (dico.h):  structure_composantes_maj, composante_colonnes_appliquer, correspondance_creer,
**                      occ_nom_unique_lier, occ_nom_unique_est
** Calls:  modeller/relational (tables and their boxes), modeller/shell (sequences), repository/api,
**         the data-structure walk of the model files (structure_depot_maj, bound by name)
*/
#include "modeller/dictionary/hvk/dico_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/coll.h"
#include "modeller/relational/boite.h"
#include "modeller/relational/edition.h"
#include "modeller/shell/depot_aides.h"
#include "platform/base/es.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "repository/store/meta_module.h"

#include <algorithm>
#include <cstring>

using namespace hvk;

namespace {

/* Flags of the report stream of a drop. */
constexpr int32_t RAPPORT_DRAPEAUX = 0x3800;
/* A unique value keeps this much of the wanted one before its ".n". */
constexpr size_t NOM_GARDE = 236;

// attr_valeur_texte is given no database, so the occurrence's own is made current for the call.
// The buffer starts empty, which leaves an empty text if nothing is written into it.
std::string texte_occ(bd_base* base, const ii* occ)
{
    base_courante_garde garde(base);
    char t[256] = "";
    attr_valeur_texte(t, sizeof t, reinterpret_cast<const bd_valeur*>(occ), nullptr, 0);
    return t;
}

/* The members of the owner that an attribute of `a`'s concept is unique among. */
const meta_attr* collection_unicite(const meta_attr* a)
{
    // Columns are compared within their table and tables within their schema. For other concepts
    // the null result means that no uniqueness is required, and occ_nom_unique_est then answers 1.
    if (a->pmcomp == comp("colonne")) return attr("table", "les_colonne");
    if (a->pmcomp == comp("table")) return attr("repres_velq", "les_table");
    return nullptr;
}

/* The display name of an attribute: entry 0 of its name list. */
std::string attr_nom(const meta_attr* a)
{
    const meta_attr* n = a->pmconn_cle ? a->pmconn_cle : a;
    return liste(n->no_ressource, 0);
}

// Closes the report on leaving the scope, also when an error passes through. The test is needed
// because the stream may not have been opened.
struct rapport_flux {
    es_flux flux{};
    ~rapport_flux()
    {
        if (es_est_ouvert(&flux)) es_fermer2(ctx(), &flux);
    }
};

void lien_copier_nom(bd_base* base, const ii* composante, const ii* table)
{
    en_transaction(base, nullptr, [&] {
        for (const char* n : {"nom", "nom_code", "alias", "notice"})
            attr_copier(base, composante, attr("composante", n), table, attr("table", n));
    });
}

// Finds the first column whose name equals the text exactly, case included; columns with a null
// name are passed over. When none matches, the result carries II_NUL, which the caller tests to
// decide on a new column.
ii colonne_par_nom(bd_base* base, const std::vector<ii>& colonnes, const std::string& nom)
{
    const meta_attr* a = attr("colonne", "nom");
    for (const ii& c : colonnes)
        if (!bdut_is_null(base, &c, a) && shell::lire_texte(base, &c, a) == nom) return c;
    ii r{};
    r.flags = II_NUL;
    return r;
}

// Tells the report that a value was extended to stay unique. Without an open report it does
// nothing, so callers need not check. The alias has its own wording in entry 1; the names share
// entry 0.
void avertir(const composante_application* a, bd_base* base, const meta_attr* at, const ii* colonne)
{
    if (!a->rapport || !es_est_ouvert(a->rapport)) return;
    const bool alias = std::strcmp(at->nom, "alias") == 0;
    const std::string ou = liste(LISTE_EXTENSION, alias ? 1 : 0);
    const std::string nom = attr_nom(at);
    const std::string col = texte_occ(base, colonne);
    es_ecrire_fmt(ctx(), a->rapport, chaine(CHAINE_EXTENSION).c_str(), ou.c_str(), nom.c_str(), "", col.c_str());
}

/* The characteristics of a component in `sequence` order. */
std::vector<ii> caracts_ordonnees(bd_base* base, const ii* composante)
{
    std::vector<ii> v = membres(base, composante, attr("composante", "les_caract"));
    const meta_attr* seq = attr("caract", "sequence");
    // Each sequence is read once and kept beside its characteristic, so the sort does not go back
    // to the database. The sort is stable: sequences 20, 10, 10 come out as the two 10s in their
    // collection order, then 20.
    std::vector<std::pair<uint32_t, ii>> t;
    for (const ii& c : v) t.emplace_back(entier_lire(base, &c, seq), c);
    std::stable_sort(t.begin(), t.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    v.clear();
    for (const auto& p : t) v.push_back(p.second);
    return v;
}

// The table starts with null names and gets its real ones from the component when the request is
// applied. Its box is placed at the point of the drop.
void composante_table_creer(const dico_depot_requete* r, fen_repres* f, es_flux* rapport)
{
    bd_base* base = f->base;
    ii table{};
    bd_valeur nul = valeur_nulle(attr("table", "nom"));
    table_creer(&table, &f->repres, &nul, &nul, &nul, &nul);
    repres_creer(&table, f, &r->pt, nullptr, nullptr);
    // The flags mean name it, record the creation, fit the columns. The new table therefore
    // receives both an Equivalence and a Creation link, and all its columns come from the
    // characteristics.
    composante_application a{rapport, f, r->composante, 1, 1, 1, 0, table};
    composante_colonnes_appliquer(&a);
    (void)base;
}

void composante_table_appliquer(const dico_depot_requete* r, fen_repres* f, es_flux* rapport)
{
    ii table{};
    // The drop names the box, not the table, so the table is reached through the box's link. A box
    // without a table ends the drop quietly.
    lien(f->base, &r->symbole, attr("rg_table", "le_table"), &table);
    if (ii_est_nul(&table)) return;
    // The user's options decide what is applied here. The creation flag stays 0 because the table
    // existed before the drop, and with no option set nothing changes.
    composante_application a{rapport,
                             f,
                             r->composante,
                             (r->options & DEPOT_NOMMER) ? 1 : 0,
                             0,
                             (r->options & DEPOT_EXACT) ? 1 : 0,
                             (r->options & DEPOT_MAJ) ? 1 : 0,
                             table};
    composante_colonnes_appliquer(&a);
}

void structure_tables_creer(const dico_depot_requete* r, fen_repres* f, es_flux* rapport)
{
    bd_base* base = f->base;
    ii structure{};
    // A component without a data structure is not an error: the report says so and the transaction
    // ends normally with nothing added.
    if (!lien(base, &r->composante, attr("composante", "le_structure"), &structure)) {
        if (rapport && es_est_ouvert(rapport)) es_ecrire_fmt(ctx(), rapport, chaine(CHAINE_SANS_STRUCTURE).c_str());
        return;
    }
    using depot_fn = void (*)(const ii* structure, fen_repres* f, fenetre progression);
    // The walk is bound by name at run time, so it may be absent or not yet built, and either case
    // raises an error before anything is made. The cast below requires the bound procedure to have
    // exactly the signature of depot_fn.
    meta_procedure p = meta_callbacks_chercher("structure_depot_maj");
    if (!p || !meta_proc_est_construite(p))
        raise_erreur_avec_msg(ctx(), META_ERR_NON_CONSTRUIT, "the procedure structure_depot_maj is not built yet");
    /* A large structure takes long: the walk names the structure it is processing. */
    struct progression {
        // The destructor takes the dialog down on an error as well. It checks that the window
        // still exists, since it may have been closed during the walk.
        fenetre dlg = 0;
        progression() { dlg_creer2(ctx(), &dlg, fenetre_haute(), nullptr, DLG_STRUCTURE, DLG_NON_MODAL, nullptr, 0, nullptr); }
        ~progression()
        {
            if (dlg && fen_existe(dlg)) dlg_terminer(dlg);
        }
    } progression;
    // The tables present before the walk, kept for comparison: the walk may reuse tables with
    // matching names, and those must not be recorded as created from the component.
    const std::vector<ii> avant = membres(base, &f->repres, attr("repres_velq", "les_table"));
    reinterpret_cast<depot_fn>(p)(&structure, f, progression.dlg);
    for (const ii& t : membres(base, &f->repres, attr("repres_velq", "les_table"))) {
        const bool existait =
            std::any_of(avant.begin(), avant.end(), [&](const ii& x) { return x.objet == t.objet; });
        // A table gets a Creation link when it was not in the earlier list and the log also marks
        // it as created. A reused table fails the first test and keeps the links it has.
        if (!existait && bd_log_get_statut(base, &t) == BD_STATUT_CREE)
            correspondance_creer(base, &r->composante, &t, LISTE_CREATION, CLE_CREATION, 0);
    }
}

}  // namespace

// Chooses by target and kind: a component on a box fits that table, a component on empty space
// makes a table, and a structure on empty space makes its tables. A request whose message is not 1
// is ignored.
void structure_composantes_maj(const dico_depot_requete* r, fen_repres* f)
{
    if (!r || !f || r->message != 1) return;
    bd_base* base = f->base;
    base_courante_garde garde(base);
    rapport_flux rapport;
    const std::string titre =
        str_fmt_texte(ctx(), chaine(CHAINE_COMPOSANTE).c_str(), texte_occ(base, &r->composante).c_str());
    // Opened before the transaction and closed on leaving the function, so the lines written
    // during the drop do not depend on how the transaction ends.
    es_ouvrir2(ctx(), reinterpret_cast<void*>(uintptr_t(fenetre_haute())), &rapport.flux, ES_RAPPORT,
               RAPPORT_DRAPEAUX, nullptr, titre.c_str());
    wait_rec attente{};
    wait_init(ctx(), &attente);
    // Ends the wait display on any way out, errors included. Declared after the report, it is
    // destroyed first, so the wait is over before the report is closed.
    struct fin_attente {
        wait_rec* w;
        ~fin_attente() { wait_exec(w, 2); }
    } fin{&attente};
    en_transaction(base, nullptr, [&] {
        if (!ii_est_nul(&r->symbole)) {
            // Raised inside the transaction, before any change, so the refused drop leaves the
            // diagram as it was.
            if (!r->mode_composante) raise_erreur_avec_msg(ctx(), DICO_ERR_STRUCTURE_SUR_TABLE);
            composante_table_appliquer(r, f, &rapport.flux);
        } else if (r->mode_composante) {
            composante_table_creer(r, f, &rapport.flux);
        } else {
            structure_tables_creer(r, f, &rapport.flux);
        }
    });
}

// Applies a component to a table in independent steps: names, creation link, columns. Either exact
// or maj brings the columns in; the difference is that exact first deletes those no characteristic
// names.
void composante_colonnes_appliquer(const composante_application* a)
{
    fen_repres* f = a->fenetre;
    bd_base* base = f->base;
    base_courante_garde garde(base);
    if (a->nommer) {
        lien_copier_nom(base, &a->composante, &a->table);
        correspondance_creer(base, &a->composante, &a->table, LISTE_EQUIVALENCE, CLE_EQUIVALENCE, 0);
    }
    if (a->creation) correspondance_creer(base, &a->composante, &a->table, LISTE_CREATION, CLE_CREATION, 0);
    if (!a->exact && !a->maj) return;
    const std::vector<ii> caracts = caracts_ordonnees(base, &a->composante);
    const meta_attr* c_nom = attr("caract", "nom");
    en_transaction(base, nullptr, [&] {
        if (a->exact) {
            // The names are gathered before anything is deleted. With characteristics A and B and
            // columns A and C, column C goes and A is kept to be updated.
            std::vector<std::string> noms;
            for (const ii& c : caracts) noms.push_back(shell::lire_texte(base, &c, c_nom));
            for (const ii& col : membres(base, &a->table, attr("table", "les_colonne"))) {
                const std::string n = shell::lire_texte(base, &col, attr("colonne", "nom"));
                if (std::find(noms.begin(), noms.end(), n) == noms.end()) bdut_detruire(base, &col);
            }
        }
        // Read after the deletions, so that a characteristic cannot be matched to a column that
        // was just destroyed.
        std::vector<ii> colonnes = membres(base, &a->table, attr("table", "les_colonne"));
        uint32_t sequence = 0;
        bool premiere = true;
        for (const ii& c : caracts) {
            ii col = colonne_par_nom(base, colonnes, shell::lire_texte(base, &c, c_nom));
            if (ii_est_nul(&col)) {
                // The first new column asks for the table's next sequence, and the following ones
                // go on from it by 10. If the answer is 40, two new columns get 40 and 50. Columns
                // found by name keep the sequence they have.
                if (premiere) {
                    bd_valeur v{};
                    sequence_suivante_defaut(base, &a->table, attr("table", "les_colonne"), &v);
                    sequence = shell::entier_de(v);
                    premiere = false;
                } else {
                    sequence += 10;
                }
                bdut_add(base, &col, comp("colonne"));
                shell::ecrire_lien(base, &col, attr("colonne", "le_table"), &a->table);
                shell::ecrire_lien(base, &col, attr("colonne", "le_repres_velq"), &f->repres);
                shell::ecrire_entier(base, &col, attr("colonne", "sequence"), sequence);
                // Added to the list so that a second characteristic with the same name finds this
                // column and updates it instead of making another.
                colonnes.push_back(col);
            }
            // These properties need not be unique and are copied directly, on found and new
            // columns alike.
            for (const char* n : {"notice", "le_domaine", "le_item_commun", "longueur", "nb_decimale"})
                attr_copier(base, &c, attr("caract", n), &col, attr("colonne", n));
            for (const char* n : {"nom", "nom_code", "alias"}) {
                const meta_attr* at = attr("colonne", n);
                bd_valeur v = valeur_lire(base, &c, attr("caract", n));
                // The three names have to stay unique within the table. The column itself is left
                // out of the comparison, so applying the same component again does not extend a
                // name it already holds.
                const int etendu = occ_nom_unique_lier(base, at, &col, &a->table, &v);
                bd_mem_incr_decr(ctx(), &v, 0);
                if (etendu) avertir(a, base, at, &col);
            }
        }
    });
}

// Records how a table relates to a component, with one link per category. The project comes from
// the component and the schema from the table, so both must already be attached to theirs.
void correspondance_creer(bd_base* base, const ii* composante, const ii* table, uint32_t liste_noms,
                          uint32_t numero, int origine)
{
    base_courante_garde garde(base);
    ii projet{}, categorie{}, schema{};
    lien(base, composante, attr("composante", "le_projet"), &projet);
    lien(base, table, attr("table", "le_repres_velq"), &schema);
    en_transaction(base, nullptr, [&] {
        categ_corresp_assurer(base, &projet, &categorie, numero, liste_noms);
        const meta_attr* l_categ = attr("comp_table", "le_categ_corresp");
        const meta_attr* l_origine = attr("comp_table", "le_composante_origi");
        for (const ii& l : membres(base, table, attr("table", "les_comp_table"))) {
            ii c{}, o{};
            lien(base, &l, l_categ, &c);
            // Links of other categories stay: replacing the Equivalence link does not touch the
            // Creation link.
            if (c.objet != categorie.objet) continue;
            // With origine 0 the category's links go whatever component they name, so dropping A
            // and then B leaves one Equivalence link, to B. With a nonzero origine, links to other
            // components are kept.
            if (origine && (!lien(base, &l, l_origine, &o) || o.objet != composante->objet)) continue;
            bdut_detruire(base, &l);
        }
        ii l{};
        bdut_add(base, &l, comp("comp_table"));
        shell::ecrire_lien(base, &l, attr("comp_table", "le_repres_velq"), &schema);
        shell::ecrire_lien(base, &l, l_origine, composante);
        shell::ecrire_lien(base, &l, l_categ, &categorie);
        shell::ecrire_lien(base, &l, attr("comp_table", "le_table_desti"), table);
    });
}

// Answers 1 when no other member of the owner holds the value. The occurrence is told from the
// others by its object, and null values are passed over, so several members may have no alias.
int occ_nom_unique_est(bd_base* base, const meta_attr* a, const ii* occ, const ii* proprietaire, const char* valeur)
{
    const meta_attr* coll = collection_unicite(a);
    if (!coll) return 1;
    for (const ii& o : membres(base, proprietaire, coll))
        if (o.objet != occ->objet && !bdut_is_null(base, &o, a) && shell::lire_texte(base, &o, a) == valeur) return 0;
    return 1;
}

int occ_nom_unique_lier(bd_base* base, const meta_attr* a, const ii* occ, const ii* proprietaire,
                        const bd_valeur* valeur)
{
    std::string voulu = valeur && !(valeur->flags & BD_VAL_NUL) ? shell::texte_de(ctx(), *valeur) : std::string();
    // A null value is not checked: it is written as null and the function answers 0.
    const bool nul = !valeur || (valeur->flags & BD_VAL_NUL);
    int change = 0;
    if (!nul && !occ_nom_unique_est(base, a, occ, proprietaire, voulu.c_str())) {
        // The cut leaves room for the suffix and affects extended values alone; a long value that
        // is already unique is written whole. A 300-character value in use becomes its first 236
        // characters followed by ".1".
        const std::string racine = voulu.substr(0, NOM_GARDE);
        // Tries the numbers in order until one is free: with X and X.1 taken, the result is X.2.
        // The search ends because the owner has a finite number of members.
        for (uint32_t n = 1;; ++n) {
            std::string essai = racine + "." + std::to_string(n);
            if (occ_nom_unique_est(base, a, occ, proprietaire, essai.c_str())) {
                voulu = essai;
                break;
            }
        }
        change = 1;
    }
    // The value is written in all cases, changed or not, so the caller need not store it; the
    // result merely tells whether to report an extension.
    en_transaction(base, nullptr, [&] { shell::ecrire_texte(base, occ, a, nul ? nullptr : voulu.c_str()); });
    return change;
}

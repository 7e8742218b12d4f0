/*
** modeller/screens/physique/rattacher_n.cpp  --  attaching several files, indexes, tables, tablespaces,
** storage groups to each other through their association concepts
**
** Each operation is one attach request: the rows' concept, the schema's
** list of them, the association it creates and its link back to the
** occurrence shown.  Its selection list and candidates' program are built on
** its first use and kept for the run (the file concept forgets them when a
** run starts, after the meta-model loaded).  The Oracle and Sybase variants
** of files to a tablespace offer only the files their target keeps in
** tablespaces or segments; a free file put in one becomes a data file.
**
** Interface (physique_int.h):  physique_rattn_enregistrer, rattn_marques_effacer
** Calls:  modeller/screens/pages (the shared body), modeller/behaviour
*/
#include "modeller/screens/physique/physique_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/screens/pages/pages_schema.h"

#include "platform/base/vec.h"
#include "repository/store/meta_image.h"

using namespace phy;

namespace {

contexte_module* ctx() { return qor_ctx(); }

/* A file of a tablespace or a segment is a data file. */
void fichiers_donnees(ecran_donnees* s, const meta_table* t, hmem choisis)
{
    const meta_comp* fichier = comp_si("file");
    const meta_attr* cat = attr_si("file", "categorie");
    if (!fichier || !cat) return;
    auto donnee = [&](const ii& f) {
        if (cpt::existe(s->base, &f) && bdut_is_null(s->base, &f, cat)) cpt::ecrire_entier(s->base, &f, cat, 0);
    };
    ii courant{};
    if (t->pmcomp == fichier && table_occ_unique(s, t, &courant)) {
        donnee(courant);
        return;
    }
    for (uint32_t k = 0; k < vec_get_nb(ctx(), choisis); ++k) {
        const ii& f = *static_cast<const ii*>(vec_get_ptr(ctx(), choisis, k));
        if (ii_to_pmcomp(s->base, f.objet) == fichier) donnee(f);
    }
}

const rattn_requete REQUETES[8] = {
    {"file", "les_file", "nom", "file_tabspace", "les_file_tabspace", "le_tablespace", &fichiers_donnees},
    {"index", "les_index", "nom", "indx_tabspace", "les_indx_tabspace", "le_tablespace", nullptr},
    {"table", "les_table", "nom", "tab_tabspace", "les_tab_tabspace", "le_tablespace", nullptr},
    {"tablespace", "les_tablespace", "nom", "indx_tabspace", "les_indx_tabspace", "le_index", nullptr},
    {"tablespace", "les_tablespace", "nom", "tab_tabspace", "les_tab_tabspace", "le_table", nullptr},
    {"tablespace", "les_tablespace", "nom", "file_tabspace", "les_file_tabspace", "le_file", &fichiers_donnees},
    {"file", "les_file", "nom", "file_stogroup", "les_file_stogroup", "le_stogroup", nullptr},
    {"stogroup", "les_stogroup", "nom", "file_stogroup", "les_file_stogroup", "le_file", nullptr},
};

enum regle_fichiers { TOUS, ORACLE, SYBASE };

/* What the target keeps in a tablespace: Oracle a data file of no
** database or a free file, Sybase anything but a log device. */
int fichier_garde(const ii* ligne, const void* donnees)
{
    auto regle = static_cast<regle_fichiers>(reinterpret_cast<intptr_t>(donnees));
    bd_base* b = data_base_courante(ctx());
    bool nul = false;
    uint32_t c = cpt::lire_entier(b, ligne, attr_si("file", "categorie"), &nul);
    if (regle == SYBASE) return nul || c != 1 ? 1 : 0;
    ii db{};
    if (cpt::lien(b, ligne, attr_si("file", "le_database_data"), &db)) return 0;
    return nul || c == 0 ? 1 : 0;
}

/* One operation's request, its list and programs, kept for the run. */
struct operation_rattn {
    int genre;
    regle_fichiers regle;
    bool construit;
    const meta_comp* depart;
    occ_liste_descripteur modele;
    const void* exclus[1];
    bd_programme* prog_assoc;
};

operation_rattn g_ops[] = {
    {0, TOUS, false, nullptr, {}, {}, nullptr},   {0, ORACLE, false, nullptr, {}, {}, nullptr},
    {0, SYBASE, false, nullptr, {}, {}, nullptr}, {1, TOUS, false, nullptr, {}, {}, nullptr},
    {2, TOUS, false, nullptr, {}, {}, nullptr},   {3, TOUS, false, nullptr, {}, {}, nullptr},
    {4, TOUS, false, nullptr, {}, {}, nullptr},   {5, TOUS, false, nullptr, {}, {}, nullptr},
    {6, TOUS, false, nullptr, {}, {}, nullptr},   {7, TOUS, false, nullptr, {}, {}, nullptr},
};
uint32_t g_generation = 0;

/* Drops what the operations built; `liberer` frees the programs too (they
** belong to the run still going). */
void oublier_tout(bool liberer)
{
    for (operation_rattn& o : g_ops) {
        if (liberer && o.modele.prog) bd_libere(ctx(), o.modele.prog);
        if (liberer && o.prog_assoc) bd_libere(ctx(), o.prog_assoc);
        o.construit = false;
        o.depart = nullptr;
        o.modele = occ_liste_descripteur{};
        o.prog_assoc = nullptr;
    }
}
void liberer_tout() { oublier_tout(g_generation == comportement_generation()); }

void construire(operation_rattn& o, const meta_comp* depart)
{
    if (g_generation != comportement_generation()) {
        /* The programs of a run that ended without its clean-up went with its context. */
        oublier_tout(false);
        g_generation = comportement_generation();
    }
    comportement_oubli_ajouter(&liberer_tout);
    if (o.construit && o.depart == depart && o.modele.prog && !bd_prog_invalide(ctx(), o.modele.prog)) return;
    if (o.construit && o.modele.prog && o.depart != depart) bd_libere(ctx(), o.modele.prog);
    if (o.prog_assoc) bd_libere(ctx(), o.prog_assoc);
    const rattn_requete& r = REQUETES[o.genre];
    o.modele = occ_liste_descripteur{};
    o.modele.lignes = comp_si(r.lignes);
    o.exclus[0] = comp_si("repres_velq");
    o.modele.exclus = o.exclus;
    o.modele.nb_exclus = 1;
    o.modele.flags = OCC_LISTE_DISTINCT;
    o.modele.prog = rattn_prog_creer(&r, depart);
    if (o.regle != TOUS) {
        o.modele.filtre = &fichier_garde;
        o.modele.donnees_filtre = reinterpret_cast<const void*>(intptr_t(o.regle));
    }
    o.prog_assoc = nullptr;
    o.depart = depart;
    o.construit = true;
}

/* The operation's table: the one it names, or the table of the field it names. */
const meta_table* table_de(const void* cible)
{
    if (!cible) return nullptr;
    meta_modele* mm = meta_courant(ctx());
    if (mm && meta_table_de(mm, cible) == MC_element) return static_cast<const meta_element*>(cible)->pmtable;
    return static_cast<const meta_table*>(cible);
}

int executer(operation_rattn& o, ecran_donnees* s, const void* cible, int phase)
{
    const meta_table* t = table_de(cible);
    if (!s || !t) return 0;
    if (phase == 0) construire(o, t->pmcomp);
    return rattn_selection_exec(s, t, phase, &o.modele, &REQUETES[o.genre], &o.prog_assoc);
}

template <int N>
int operation(ecran_donnees* s, fen_evt*, const void* cible, int phase)
{
    return executer(g_ops[N], s, cible, phase);
}

}  // namespace

void rattn_marques_effacer() { liberer_tout(); }

void physique_rattn_enregistrer()
{
    using proc = int (*)(ecran_donnees*, fen_evt*, const void*, int);
    auto lier = [](const char* nom, proc f) { meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f)); };
    lier("rattn_files_tabspace", &operation<0>);
    lier("rattn_f_tabspac_ora", &operation<1>);
    lier("rattn_f_tabspac_syb", &operation<2>);
    lier("rattn_indexes_tabspace", &operation<3>);
    lier("rattn_tables_tabspace", &operation<4>);
    lier("rattn_tabspaces_indexe", &operation<5>);
    lier("rattn_tabspaces_table", &operation<6>);
    lier("rattn_tabspaces_file", &operation<7>);
    lier("rattn_files_stogroup", &operation<8>);
    lier("rattn_stogroups_file", &operation<9>);
}

/*
** modeller/screens/physique/operations.cpp  --  attaching and detaching files, devices, procedures, columns
**
** The buttons of the physical screens that attach files to a database or
** a filegroup, columns to a rule or a default, a procedure to a table or a
** column, and that detach devices and files from a database.  Each offers
** only the candidates its target system allows (a log file is no data
** file, a file of a filegroup serves no database) and keeps the file's
** category in line with what it now serves; the generic operations of the
** screen engine do the rest of each phase.  A rule's or a default's
** candidate columns are those of the schemas of its project.
**
** Interface (physique_int.h):  physique_operations_enregistrer (the operations, by their
**                               meta-model names)
** Calls:  modeller/screens (engine operations, selection dialogs), modeller/behaviour
*/
#include "modeller/screens/physique/physique_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/screens/occ_liste.h"

#include "platform/base/vec.h"

#include <cstddef>
#include <cstring>
#include <vector>

using namespace phy;

namespace {

contexte_module* ctx() { return qor_ctx(); }

constexpr uint32_t DONNEES = 0, JOURNAL = 1, MIXTE = 2;

using operation = int (*)(ecran_donnees*, fen_evt*, const void*, int);
int generique(const char* nom, ecran_donnees* s, fen_evt* e, const void* cible, int phase)
{
    auto p = reinterpret_cast<operation>(meta_callbacks_chercher(nom));
    return p ? p(s, e, cible, phase) : 0;
}

const meta_table* table_voisine(const meta_element* e)
{
    if (!e || !e->pmrubrique) return nullptr;
    if (genre_element(e) == GENRE_VOISIN_INTER) return static_cast<const meta_voisin_inter*>(e->pmrubrique)->pmtable;
    if (genre_element(e) == GENRE_VOISIN_INTRA) return static_cast<const meta_voisin_intra*>(e->pmrubrique)->pmtable;
    return nullptr;
}

/* A file's category, -1 when null. */
int64_t categorie(bd_base* b, const ii* f)
{
    bool n = false;
    uint32_t c = cpt::lire_entier(b, f, attr_si("file", "categorie"), &n);
    return n ? -1 : int64_t(c);
}
void categorie_poser(bd_base* b, const ii* f, int64_t c)
{
    const meta_attr* a = attr_si("file", "categorie");
    if (!a) return;
    if (c < 0) cpt::ecrire_nul(b, f, a);
    else cpt::ecrire_entier(b, f, a, uint32_t(c));
}
bool a_lien(bd_base* b, const ii* o, const meta_attr* a)
{
    ii x{};
    return a && cpt::lien(b, o, a, &x);
}
uint32_t nb_placements(bd_base* b, const ii* f)
{
    uint32_t n = 0;
    if (const meta_attr* a = attr_si("file", "les_file_tabspace")) bdut_nb_voisins(b, f, a, &n);
    return n;
}

}  // namespace

namespace phy {

void fichier_base_rattacher(bd_base* b, const ii* f, const meta_attr* lien, const ii* db, int mode)
{
    const meta_attr* data = attr_si("file", "le_database_data");
    cpt::ecrire_lien(b, f, lien, db);
    int64_t c = categorie(b, f);
    switch (mode) {
    case 0:
    case 4: categorie_poser(b, f, DONNEES); break;
    case 1:
    case 5: categorie_poser(b, f, JOURNAL); break;
    case 2: categorie_poser(b, f, c == JOURNAL ? MIXTE : DONNEES); break;
    case 3:
        /* A data device also attached as log serves both sides of the database. */
        if (c == DONNEES) {
            categorie_poser(b, f, MIXTE);
            if (data && !a_lien(b, f, data)) cpt::ecrire_lien(b, f, data, db);
        } else {
            categorie_poser(b, f, JOURNAL);
        }
        break;
    default: break;
    }
}

}  // namespace phy

namespace {

/* ---- candidates ---- */

/* What the row filter of one selection knows: the rule and the element's link. */
struct regle {
    int mode;                   /* files 0 to 5, 6 free files of a filegroup, 7 columns, 10 + m procedures */
    const meta_attr* lien;
};
constexpr int FILEGROUP = 6, COLONNES = 7, PROCEDURES = 10;

int candidat(const ii* ligne, const void* donnees)
{
    const auto* r = static_cast<const regle*>(donnees);
    return candidat_est(data_base_courante(ctx()), ligne, r->mode, r->lien) ? 1 : 0;
}

}  // namespace

namespace phy {

bool candidat_est(bd_base* b, const ii* ligne, int mode, const meta_attr* lien)
{
    const regle r0{mode, lien};
    const regle* r = &r0;
    if (r->lien && a_lien(b, ligne, r->lien)) return 0;
    if (r->mode >= PROCEDURES) {
        bool n = false;
        uint32_t c = cpt::lire_entier(b, ligne, attr_si("procedure", "categorie"), &n);
        return n || int(c) == r->mode - PROCEDURES ? 1 : 0;
    }
    if (r->mode == COLONNES) {
        ii t{};
        if (!cpt::lien(b, ligne, attr_si("colonne", "le_table"), &t)) return 1;
        bool n = false;
        return cpt::lire_entier(b, &t, attr_si("table", "est_vue"), &n) == 0 ? 1 : 0;
    }
    int64_t c = categorie(b, ligne);
    switch (r->mode) {
    case 0: return (c == DONNEES && nb_placements(b, ligne) == 0) || c < 0 ? 1 : 0;
    case 1: return c == JOURNAL || c < 0 ? 1 : 0;
    case 4:
    case 5: return c < 0 && !a_lien(b, ligne, attr_si("file", "le_stogroup")) ? 1 : 0;
    case FILEGROUP:
        return c < 0 && !a_lien(b, ligne, attr_si("file", "le_database_data")) &&
                       !a_lien(b, ligne, attr_si("file", "le_database_log")) &&
                       !a_lien(b, ligne, attr_si("file", "le_stogroup"))
                   ? 1
                   : 0;
    default: return 1;
    }
}

}  // namespace phy

namespace {

/* Phase 0 of an attach-several: the element's candidates that the rule
** keeps, chosen into the element's state. */
bool a_son_etat(const meta_element* e) { return e->offset != offsetof(ecran_donnees, partage); }

/* The columns of the schemas of the project that a rule or a default value
** (argument 0) belongs to, as argument 1.  The column list of a rule's page
** holds no field that a column's key links reach (its table, its schema),
** so the generic lookup of the candidates would start from nothing. */
bd_programme* colonnes_du_projet(const meta_comp* c)
{
    const meta_attr* projet = attr_si(c, "le_projet");
    const meta_attr* schemas = attr_si("projet", "les_repres_velq");
    const meta_attr* colonnes = attr_si("repres_velq", "les_colonne");
    if (!projet || !schemas || !colonnes) return nullptr;
    auto op = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    bd_programme* p = nullptr;
    bd_ouvrir(ctx(), &p);
    bd_global(ctx(), BD_OP_JOIN, bd_arg(0), op(projet), bd_tmp(0));
    bd_global(ctx(), BD_OP_JOIN, bd_tmp(0), op(schemas), bd_tmp(1));
    bd_global(ctx(), BD_OP_JOIN, bd_tmp(1), op(colonnes), bd_arg(1));
    bd_fermer(ctx());
    return p;
}

void choisir(ecran_donnees* s, const meta_element* e, int mode)
{
    if (!a_son_etat(e)) return;
    element_etat* ee = eetat(s, e);
    occ_liste_descripteur d{};
    ii depart = ii_de_objet(0);
    rattacher_liste_preparer(s, e->pmtable, &d, &depart, nullptr, nullptr);
    bd_programme* propre = nullptr;
    a_la_sortie liberer([&] {
        if (propre) bd_libere(ctx(), propre);
    });
    ii montre{};
    const meta_table* voisine = table_voisine(e);
    if (mode == COLONNES && voisine && table_occ_unique(s, voisine, &montre) &&
        (propre = colonnes_du_projet(voisine->pmcomp))) {
        d.prog = propre;
        depart = montre;
    }
    regle r{mode, e->pmattr};
    d.filtre = &candidat;
    d.donnees_filtre = &r;
    bd_valeur arg{};
    std::memcpy(&arg, &depart, sizeof depart);
    hmem choisis = 0;
    selection_n_dlg(&choisis, &d, {&arg});
    if (ee->choisis) vec_liberer(ctx(), ee->choisis);
    ee->choisis = choisis;
    if (choisis && vec_get_nb(ctx(), choisis)) ++s->compteur_operation;
}

std::vector<ii> choisis(ecran_donnees* s, const meta_element* e)
{
    std::vector<ii> v;
    if (!a_son_etat(e)) return v;
    hmem h = eetat(s, e)->choisis;
    for (uint32_t k = 0; h && k < vec_get_nb(ctx(), h); ++k) {
        ii o = *static_cast<const ii*>(vec_get_ptr(ctx(), h, k));
        if (cpt::existe(s->base, &o)) v.push_back(o);
    }
    return v;
}

void oublier(ecran_donnees* s, const meta_element* e)
{
    if (!a_son_etat(e)) return;
    element_etat* ee = eetat(s, e);
    if (ee->choisis) vec_liberer(ctx(), ee->choisis);
    ee->choisis = 0;
}

/* Files attached to a database: the link takes the database shown, the
** category what the file now serves. */
int fichiers_base(ecran_donnees* s, fen_evt* ev, const void* cible, int phase, int mode)
{
    auto* e = static_cast<const meta_element*>(cible);
    if (!e || !e->pmattr) return 0;
    switch (phase) {
    case 0: choisir(s, e, mode); return 0;
    case 1: {
        ii db{};
        const meta_table* voisine = table_voisine(e);
        if (!voisine || !table_occ_unique(s, voisine, &db)) return 0;
        for (const ii& f : choisis(s, e)) fichier_base_rattacher(s->base, &f, e->pmattr, &db, mode);
        return 0;
    }
    case 3:
    case 4: oublier(s, e); return 0;
    default: return generique("ecran_rattacher_n", s, ev, cible, phase);
    }
}

/* Devices detached from a Sybase database, on its data (0) or log (1) side. */
int devices_detacher(ecran_donnees* s, fen_evt* ev, const void* cible, int phase, int mode)
{
    auto* e = static_cast<const meta_element*>(cible);
    if (!e) return 0;
    if (phase == 0 || phase == 3) return generique("ecran_detacher_n", s, ev, cible, phase);
    if (phase != 1 || !e->pmattr) return 0;
    for (const ii& f : table_occs(s, e->pmtable)) {
        if (!cpt::existe(s->base, &f)) continue;
        int64_t c = categorie(s->base, &f);
        bool place = nb_placements(s->base, &f) != 0;
        if (mode == 0) {
            if (c == DONNEES) {
                if (!place) categorie_poser(s->base, &f, -1);
                cpt::ecrire_nul(s->base, &f, e->pmattr);
            } else if (c == MIXTE && !place) {
                categorie_poser(s->base, &f, JOURNAL);
            }
        } else if (c == JOURNAL || c == MIXTE) {
            categorie_poser(s->base, &f, c == JOURNAL ? -1 : int64_t(DONNEES));
            cpt::ecrire_nul(s->base, &f, e->pmattr);
        }
    }
    return 0;
}

/* One procedure of category `m` chosen for the table or column shown. */
int procedure_attacher(ecran_donnees* s, const void* cible, int phase, int m)
{
    auto* e = static_cast<const meta_element*>(cible);
    const meta_table* t = table_voisine(e);
    if (phase != 0 || !t) return 0;
    occ_liste_descripteur d{};
    ii depart = ii_de_objet(0);
    rattacher_liste_preparer(s, t, &d, &depart, nullptr, nullptr);
    std::vector<ii> courantes = table_occs(s, t);
    if (courantes.size() == 1) d.preselection = courantes[0];
    regle r{PROCEDURES + m, nullptr};
    d.filtre = &candidat;
    d.donnees_filtre = &r;
    bd_valeur arg{};
    std::memcpy(&arg, &depart, sizeof depart);
    ii choisi{};
    if (selection_un_dlg(&choisi, &d, {&arg}) && !ii_est_nul(&choisi)) ecran_table_set_occ(s, t, 1, &choisi, 0, 1);
    return 0;
}

int ratt1_validproc_tab_db2(ecran_donnees* s, fen_evt*, const void* c, int p) { return procedure_attacher(s, c, p, 0); }
int ratt1_editproc_tab_db2(ecran_donnees* s, fen_evt*, const void* c, int p) { return procedure_attacher(s, c, p, 1); }
int ratt1_fieldproc_col_db2(ecran_donnees* s, fen_evt*, const void* c, int p) { return procedure_attacher(s, c, p, 2); }

int rattn_dataf_db_ora(ecran_donnees* s, fen_evt* e, const void* c, int p) { return fichiers_base(s, e, c, p, 0); }
int rattn_logf_db_ora(ecran_donnees* s, fen_evt* e, const void* c, int p) { return fichiers_base(s, e, c, p, 1); }
int rattn_dataf_db_syb(ecran_donnees* s, fen_evt* e, const void* c, int p) { return fichiers_base(s, e, c, p, 2); }
int rattn_logf_db_syb(ecran_donnees* s, fen_evt* e, const void* c, int p) { return fichiers_base(s, e, c, p, 3); }
int rattn_dataf_db_srv7(ecran_donnees* s, fen_evt* e, const void* c, int p) { return fichiers_base(s, e, c, p, 4); }
int rattn_logf_db_srv7(ecran_donnees* s, fen_evt* e, const void* c, int p) { return fichiers_base(s, e, c, p, 5); }

int rattn_file_filegrp_srv7(ecran_donnees* s, fen_evt* ev, const void* cible, int phase)
{
    auto* e = static_cast<const meta_element*>(cible);
    if (!e || !e->pmattr) return 0;
    switch (phase) {
    case 0: choisir(s, e, FILEGROUP); return 0;
    case 1: {
        ii groupe{};
        const meta_table* voisine = table_voisine(e);
        if (!voisine || !table_occ_unique(s, voisine, &groupe)) return 0;
        for (const ii& f : choisis(s, e)) {
            cpt::ecrire_lien(s->base, &f, e->pmattr, &groupe);
            categorie_poser(s->base, &f, -1);
        }
        return 0;
    }
    case 3:
    case 4: oublier(s, e); return 0;
    default: return generique("ecran_rattacher_n", s, ev, cible, phase);
    }
}

/* Columns of tables (not of views) not yet linked to a rule or a default. */
int rattn_colonnes(ecran_donnees* s, fen_evt* ev, const void* cible, int phase)
{
    auto* e = static_cast<const meta_element*>(cible);
    if (!e) return 0;
    if (phase == 0) {
        choisir(s, e, COLONNES);
        return 0;
    }
    return generique("ecran_rattacher_n", s, ev, cible, phase);
}

int detach_n_df_db_syb(ecran_donnees* s, fen_evt* e, const void* c, int p) { return devices_detacher(s, e, c, p, 0); }
int detach_n_lf_db_syb(ecran_donnees* s, fen_evt* e, const void* c, int p) { return devices_detacher(s, e, c, p, 1); }

int detach_n_df_lf_db_srv7(ecran_donnees* s, fen_evt* ev, const void* cible, int phase)
{
    auto* e = static_cast<const meta_element*>(cible);
    if (!e) return 0;
    if (phase == 0 || phase == 3) return generique("ecran_detacher_n", s, ev, cible, phase);
    if (phase != 1 || !e->pmattr) return 0;
    for (const ii& f : table_occs(s, e->pmtable)) {
        if (!cpt::existe(s->base, &f)) continue;
        cpt::ecrire_nul(s->base, &f, e->pmattr);
        categorie_poser(s->base, &f, -1);
    }
    return 0;
}

/* Device-segment associations deleted: a free data device that loses its
** last segment is no data device any more. */
int detruire_file_tabspace_syb(ecran_donnees* s, fen_evt*, const void* cible, int phase)
{
    auto* t = static_cast<const meta_table*>(cible);
    if (!t) return 0;
    if (phase == 0) ++s->compteur_operation;
    if (phase == 1) {
        const meta_attr* fichier = attr_si("file_tabspace", "le_file");
        const meta_attr* data = attr_si("file", "le_database_data");
        for (const ii& a : table_occs(s, t)) {
            if (!cpt::existe(s->base, &a)) continue;
            ii f{};
            if (fichier && cpt::lien(s->base, &a, fichier, &f) && cpt::existe(s->base, &f) &&
                categorie(s->base, &f) == DONNEES && !a_lien(s->base, &f, data) && nb_placements(s->base, &f) < 2)
                categorie_poser(s->base, &f, -1);
            bdut_detruire(s->base, &a);
        }
    }
    if (phase == 3) ecran_table_set_occ(s, t, 0, nullptr, 0, 1);
    return 0;
}

}  // namespace

void physique_operations_enregistrer()
{
    auto lier = [](const char* nom, operation f) { meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f)); };
    lier("ratt1_validproc_tab_db2", &ratt1_validproc_tab_db2);
    lier("ratt1_editproc_tab_db2", &ratt1_editproc_tab_db2);
    lier("ratt1_fieldproc_col_db2", &ratt1_fieldproc_col_db2);
    lier("rattn_dataf_db_ora", &rattn_dataf_db_ora);
    lier("rattn_logf_db_ora", &rattn_logf_db_ora);
    lier("rattn_dataf_db_syb", &rattn_dataf_db_syb);
    lier("rattn_logf_db_syb", &rattn_logf_db_syb);
    lier("rattn_dataf_db_srv7", &rattn_dataf_db_srv7);
    lier("rattn_logf_db_srv7", &rattn_logf_db_srv7);
    lier("rattn_file_filegrp_srv7", &rattn_file_filegrp_srv7);
    lier("rattn_columns_rule", &rattn_colonnes);
    lier("rattn_columns_default", &rattn_colonnes);
    lier("detach_n_df_db_syb", &detach_n_df_db_syb);
    lier("detach_n_lf_db_syb", &detach_n_lf_db_syb);
    lier("detach_n_df_lf_db_srv7", &detach_n_df_lf_db_srv7);
    lier("detruire_file_tabspace_syb", &detruire_file_tabspace_syb);
}

/*
** modeller/screens/physique/coherence.cpp  --  kinds of partitions, files and procedures kept in step
**
** A partition is a tablespace, index or table partition, a file a data, log
** or mixed file, a procedure a validation, edit or field procedure: each
** kind goes with links of its own.  Changing a link sets the kind, changing
** the kind drops the links of the others, and a kind left without its own
** link falls back to null: nothing ever reports an error, an inconsistent
** kind is cleared instead.  The file rules depend on the schema's target
** family, and change with it.
**
** Interface (physique.h):  trig_part_sequences_init, trig_fichier_primaire_init,
**                          pages_physiques_fermer, ecran_physique_est
**           (physique_int.h):  trig_coherence_schema_init, trig_coherence_init,
**                              phy::fichier_regle, phy::famille_schema
** Calls:  modeller/behaviour, modeller/targethost (target families), modeller/screens
*/
#include "modeller/screens/physique/physique_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/gui/fen.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <vector>

using namespace phy;

namespace {

/* Target families of the file rules: two where devices serve databases
** on a data and a log side (a device may serve both), one without mixed files. */
constexpr int32_t FAMILLE_DISPOSITIFS = 10, FAMILLE_DISPOSITIFS_2 = 11, FAMILLE_SANS_MIXTES = 23;
/* File categories, procedure kinds, partition kinds. */
constexpr uint32_t FICHIER_DONNEES = 0, FICHIER_JOURNAL = 1, FICHIER_MIXTE = 2;
constexpr uint32_t PROC_VALIDATION = 0, PROC_EDITION = 1, PROC_CHAMP = 2;
constexpr uint32_t PART_TABLESPACE = 0, PART_INDEX = 1, PART_TABLE = 2;

bd_base* base_de(trig_appel* t) { return t->base; }

bool a_lien(bd_base* base, const ii* occ, const meta_attr* a)
{
    ii x{};
    return a && cpt::lien(base, occ, a, &x);
}

uint32_t nb_membres(bd_base* base, const ii* occ, const meta_attr* a)
{
    uint32_t n = 0;
    if (a) bdut_nb_voisins(base, occ, a, &n);
    return n;
}

void nul_si(bd_base* base, const ii* occ, const meta_attr* a)
{
    if (a) cpt::ecrire_nul(base, occ, a);
}

/* ---- files ---- */

struct fichier_attrs {
    const meta_attr *categorie, *data, *log, *placements, *schema, *primaire;
};
fichier_attrs attrs_fichier()
{
    const meta_comp* f = comp_si("file");
    return {attr_si(f, "categorie"), attr_si(f, "le_database_data"), attr_si(f, "le_database_log"),
            attr_si(f, "les_file_tabspace"), attr_si(f, "le_repres_velq"), attr_si(f, "primary_file")};
}

void placements_detruire(bd_base* base, const ii* f, const fichier_attrs& a)
{
    if (!a.placements) return;
    for (const ii& p : ii_membres(base, f, a.placements))
        if (cpt::existe(base, &p)) bdut_detruire(base, &p);
}

/* ---- pages ---- */

bool page_fichier(int32_t d) { return d == 11659 || d == 11721; }
bool page_physique(int32_t d) { return ecran_physique_est(d) != 0; }

/* ---- triggers ---- */

/* A schema's target system changed: its pages close before its files are
** brought in line, so that none shows a link the rule removes. */
void trig_cible_schema(trig_appel* t)
{
    bd_base* base = base_de(t);
    if (!cpt::existe(base, t->occurrence)) return;
    pages_physiques_fermer(&page_physique);
    int32_t famille = famille_schema(base, t->occurrence);
    const meta_attr* fichiers = attr_si("repres_velq", "les_file");
    if (!fichiers) return;
    for (const ii& f : ii_membres(base, t->occurrence, fichiers))
        if (cpt::existe(base, &f)) fichier_regle(base, &f, famille);
}

void trig_fichier_base(trig_appel* t)
{
    if (cpt::existe(base_de(t), t->occurrence)) pages_physiques_fermer(&page_fichier);
}

void trig_fichier_categorie(trig_appel* t)
{
    bd_base* base = base_de(t);
    if (!cpt::existe(base, t->occurrence)) return;
    ii schema{};
    fichier_attrs a = attrs_fichier();
    if (!a.schema || !cpt::lien(base, t->occurrence, a.schema, &schema)) return;
    fichier_regle(base, t->occurrence, famille_schema(base, &schema));
}

void trig_fichier_primaire(trig_appel* t)
{
    bd_base* base = base_de(t);
    fichier_attrs a = attrs_fichier();
    bool n = false;
    if (!a.primaire || !cpt::existe(base, t->occurrence) || cpt::lire_entier(base, t->occurrence, a.primaire, &n) == 0 ||
        n)
        return;
    ii schema{};
    const meta_attr* fichiers = attr_si("repres_velq", "les_file");
    if (!a.schema || !fichiers || !cpt::lien(base, t->occurrence, a.schema, &schema)) return;
    for (const ii& f : ii_membres(base, &schema, fichiers))
        if (f.objet != t->occurrence->objet && cpt::existe(base, &f)) cpt::ecrire_entier(base, &f, a.primaire, 0);
}

/* ---- partitions ---- */

struct part_attrs {
    const meta_attr *choix, *tablespace, *index, *table;
};
part_attrs part()
{
    const meta_comp* p = comp_si("part");
    return {attr_si(p, "choix"), attr_si(p, "le_tablespace"), attr_si(p, "le_index"), attr_si(p, "le_table")};
}

void trig_part_cree(trig_appel* t)
{
    bd_base* base = base_de(t);
    part_attrs a = part();
    if (t->statut != BD_STATUT_CREE || !a.choix || !cpt::existe(base, t->occurrence)) return;
    uint32_t choix = a_lien(base, t->occurrence, a.index)        ? PART_INDEX
                     : a_lien(base, t->occurrence, a.tablespace) ? PART_TABLESPACE
                                                                 : PART_TABLE;
    cpt::ecrire_entier(base, t->occurrence, a.choix, choix);
}

/* A partition's kind changed: the links of the other kinds go; a
** tablespace or index partition without its own link has no kind.  A
** table partition may wait for its table, as a new one without links does. */
void trig_part_choix(trig_appel* t)
{
    bd_base* base = base_de(t);
    part_attrs a = part();
    if (!a.choix || !cpt::existe(base, t->occurrence)) return;
    bool n = false;
    uint32_t choix = cpt::lire_entier(base, t->occurrence, a.choix, &n);
    if (n || choix > PART_TABLE) {
        nul_si(base, t->occurrence, a.tablespace);
        nul_si(base, t->occurrence, a.index);
        nul_si(base, t->occurrence, a.table);
        if (!n) cpt::ecrire_nul(base, t->occurrence, a.choix);
        return;
    }
    const meta_attr* propre = choix == PART_TABLESPACE ? a.tablespace : choix == PART_INDEX ? a.index : a.table;
    for (const meta_attr* x : {a.tablespace, a.index, a.table})
        if (x != propre) nul_si(base, t->occurrence, x);
    if (choix != PART_TABLE && !a_lien(base, t->occurrence, propre)) cpt::ecrire_nul(base, t->occurrence, a.choix);
}

/* A partition's order within its table's or index's partitions. */
void trig_part_sequence(trig_appel* t)
{
    bd_base* base = base_de(t);
    if (!cpt::existe(base, t->occurrence) || !t->attribut) return;
    const bool table = t->attribut == attr_si("part", "le_table");
    const meta_attr* seq = attr_si("part", table ? "sequence_table" : "sequence_index");
    const meta_attr* parts = attr_si(table ? "table" : "index", "les_part");
    ii proprietaire{};
    if (!seq || !parts || !cpt::est_nul(base, t->occurrence, seq) ||
        !cpt::lien(base, t->occurrence, t->attribut, &proprietaire))
        return;
    /* After the last, by tens; a collection that reached the top of the
    ** number's range is renumbered first. */
    std::vector<ii> membres = ii_membres(base, &proprietaire, parts);
    uint32_t haut = 0;
    for (const ii& m : membres) {
        bool n = false;
        uint32_t v = cpt::lire_entier(base, &m, seq, &n);
        if (!n && m.objet != t->occurrence->objet) haut = std::max(haut, v);
    }
    const uint32_t plafond = seq->pmtype && seq->pmtype->longueur < 4 ? (1u << (8 * seq->pmtype->longueur)) - 1 : 0xFFFFFFFFu;
    if (haut > plafond - 10) {
        haut = 0;
        for (const ii& m : membres)
            if (m.objet != t->occurrence->objet && !cpt::est_nul(base, &m, seq)) cpt::ecrire_entier(base, &m, seq, haut += 10);
    }
    cpt::ecrire_entier(base, t->occurrence, seq, haut + 10);
}

/* ---- procedures ---- */

struct proc_attrs {
    const meta_attr *categorie, *tables_edit, *tables_valid, *colonnes, *t_edit, *t_valid, *c_proc;
};
proc_attrs procs()
{
    const meta_comp* p = comp_si("procedure");
    return {attr_si(p, "categorie"),          attr_si(p, "les_table_edit"),          attr_si(p, "les_table_valid"),
            attr_si(p, "les_colonne"),        attr_si("table", "le_procedure_edit"), attr_si("table", "le_procedure_valid"),
            attr_si("colonne", "le_procedure")};
}

void liens_retirer(bd_base* base, const ii* proc, const meta_attr* membres, const meta_attr* lien)
{
    if (!membres || !lien) return;
    for (const ii& m : ii_membres(base, proc, membres))
        if (cpt::existe(base, &m)) cpt::ecrire_nul(base, &m, lien);
}

void trig_proc_lien(trig_appel* t)
{
    bd_base* base = base_de(t);
    proc_attrs a = procs();
    if (!a.categorie || !t->attribut || !cpt::existe(base, t->occurrence)) return;
    uint32_t genre = 0;
    const meta_attr* inverse = nullptr;
    switch (t->attribut->numero) {
    case 20458: genre = PROC_CHAMP; inverse = a.colonnes; break;
    case 22580: genre = PROC_VALIDATION; inverse = a.tables_valid; break;
    case 22582: genre = PROC_EDITION; inverse = a.tables_edit; break;
    default: return;
    }
    ii proc{}, avant{};
    if (cpt::lien(base, t->occurrence, t->attribut, &proc) && cpt::existe(base, &proc))
        cpt::ecrire_entier(base, &proc, a.categorie, genre);
    if (!cpt::lien_ancien(base, t->occurrence, t->attribut, &avant) || !cpt::existe(base, &avant) ||
        avant.objet == proc.objet)
        return;
    /* A procedure that has meanwhile become another kind (linked as a
    ** field procedure, which drops its table links) keeps that kind. */
    bool n = false;
    uint32_t actuel = cpt::lire_entier(base, &avant, a.categorie, &n);
    if (!n && actuel == genre && nb_membres(base, &avant, inverse) == 0) cpt::ecrire_nul(base, &avant, a.categorie);
}

void trig_proc_categorie(trig_appel* t)
{
    bd_base* base = base_de(t);
    proc_attrs a = procs();
    const ii* p = t->occurrence;
    if (!a.categorie || !cpt::existe(base, p)) return;
    bool n = false;
    uint32_t genre = cpt::lire_entier(base, p, a.categorie, &n);
    /* Numbers past the three kinds are another tool's business (a target
    ** number some callers keep there): they are left as they are. */
    if (!n && genre > PROC_CHAMP) return;
    bool edit = n || genre != PROC_EDITION, valid = n || genre != PROC_VALIDATION, champ = n || genre != PROC_CHAMP;
    if (edit) liens_retirer(base, p, a.tables_edit, a.t_edit);
    if (valid) liens_retirer(base, p, a.tables_valid, a.t_valid);
    if (champ) liens_retirer(base, p, a.colonnes, a.c_proc);
    if (n) return;
    const meta_attr* propres = genre == PROC_VALIDATION ? a.tables_valid
                               : genre == PROC_EDITION  ? a.tables_edit
                               : genre == PROC_CHAMP    ? a.colonnes
                                                        : nullptr;
    if (!propres || nb_membres(base, p, propres) == 0) cpt::ecrire_nul(base, p, a.categorie);
}

}  // namespace

namespace phy {

int32_t famille_schema(bd_base* base, const ii* schema)
{
    int32_t famille = 0;
    schema_cible_get(base, schema, &famille, 1);
    return famille;
}

void fichier_regle(bd_base* base, const ii* f, int32_t famille)
{
    if (famille != FAMILLE_DISPOSITIFS && famille != FAMILLE_DISPOSITIFS_2 && famille != FAMILLE_SANS_MIXTES) return;
    fichier_attrs a = attrs_fichier();
    if (!a.categorie) return;
    bool n = false;
    uint32_t c = cpt::lire_entier(base, f, a.categorie, &n);
    auto sans_bases = [&] {
        nul_si(base, f, a.data);
        nul_si(base, f, a.log);
        placements_detruire(base, f, a);
    };
    if (n) {
        sans_bases();
        return;
    }
    bool data = a_lien(base, f, a.data), place = nb_membres(base, f, a.placements) != 0;
    if (c == FICHIER_JOURNAL) {
        placements_detruire(base, f, a);
        nul_si(base, f, a.data);
        return;
    }
    if (famille == FAMILLE_SANS_MIXTES) {
        if (c == FICHIER_DONNEES) {
            if (data && place) {
                nul_si(base, f, a.data);
                placements_detruire(base, f, a);
            }
            nul_si(base, f, a.log);
        } else if (c == FICHIER_MIXTE) {
            /* This family has no mixed files. */
            sans_bases();
            cpt::ecrire_nul(base, f, a.categorie);
        }
        return;
    }
    if (c == FICHIER_DONNEES) {
        if (!data && !place) cpt::ecrire_nul(base, f, a.categorie);
    } else if (c == FICHIER_MIXTE && !data) {
        placements_detruire(base, f, a);
        if (a_lien(base, f, a.log)) cpt::ecrire_entier(base, f, a.categorie, FICHIER_JOURNAL);
        else cpt::ecrire_nul(base, f, a.categorie);
    }
}

}  // namespace phy

int ecran_physique_est(int32_t d)
{
    return d == 11208 || d == 11209 || d == 11425 || d == 11477 || (d >= 11600 && d <= 11999) ? 1 : 0;
}

void pages_physiques_fermer(bool (*quelles)(int32_t dialogue))
{
    /* The windows first: a page that closes may free its screen. */
    std::vector<fenetre> a_fermer;
    std::vector<hmem> ouverts = ecrans_ouverts();
    for (hmem h : ouverts) {
        ecran_vue vue{};
        if (!ecran_donnees_lire(h, &vue) || !vue.ecran) continue;
        for (const meta_page* p : vue.ecran->ppmpage) {
            fenetre f = ecran_page_fenetre(h, p);
            if (f && quelles(int32_t(p->no_ressource))) a_fermer.push_back(f);
        }
    }
    for (fenetre f : a_fermer) {
        if (!fen_existe(f)) continue;
        fen_evt e;
        e.w[0] = EV_FERMER;
        fm_send(f, &e);
    }
}

void trig_coherence_schema_init()
{
    cpt::trig_enregistrer(0x5088, &trig_cible_schema, {}, {"repres_velq.le_sgbd"});
    cpt::trig_enregistrer(0x5088, &trig_fichier_base, {}, {"file.le_database_data"});
}

void trig_coherence_init()
{
    cpt::trig_enregistrer(0xA081, &trig_part_cree, {"part"});
    cpt::trig_enregistrer(0x5088, &trig_proc_lien, {},
                          {"table.le_procedure_edit", "table.le_procedure_valid", "colonne.le_procedure"});
    cpt::trig_enregistrer(0x5288, &trig_proc_categorie, {}, {"procedure.categorie"});
    cpt::trig_enregistrer(0x5088, &trig_part_choix, {}, {"part.choix"});
    cpt::trig_enregistrer(0x5288, &trig_fichier_categorie, {}, {"file.categorie"});
}

void trig_part_sequences_init()
{
    cpt::trig_enregistrer(0x5288, &trig_part_sequence, {}, {"part.le_table", "part.le_index"});
}

void trig_fichier_primaire_init()
{
    cpt::trig_enregistrer(0x5288, &trig_fichier_primaire, {}, {"file.primary_file"});
}

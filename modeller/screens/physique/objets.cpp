/*
** modeller/screens/physique/objets.cpp  --  the physical concepts' answers to the screens
**
** Which pages show an occurrence (a log file has no segments, a data file
** served by a database no tablespaces of its own), which pages a database
** opens on and the menus offer by target family, the start-up registrations
** of partitions and files, the character check of sequence numbers and the
** partition count of a table.
**
** Interface (physique.h):  physique_procedures_enregistrer, seq_ora_valid_num,
**                          zoq_table_fora_nb_parts_calc, zoq_obj_tablespace, obj_config_handler,
**                          obj_cmd_cible_handler, zoq_obj_part, zoq_obj_file, zoq_obj_database,
**                          zoq_obj_sequence
**           (physique_int.h):  phy::triggers_noter
** Calls:  modeller/behaviour, modeller/targethost (target families, names), modeller/screens
*/
#include "modeller/screens/physique/physique_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/targethost/cible_hote.h"

#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace phy;

namespace {

// Resource numbers as page_de returns them. The handlers below test them by value, so a renumbered
// page must be changed here too, or it falls through to the general target check.
constexpr int32_t PAGE_PART_INDEX = 11811, PAGE_PART_TABLESPACE = 11820, PAGE_SEGMENTS = 11659,
                  PAGE_TABLESPACES_FICHIER = 11721;

// The list is a function-local static, built on first use, so a trigger noted during another
// unit's static initialisation still finds it constructed.
std::vector<hmem>& livre()
{
    static std::vector<hmem> l;
    return l;
}

void triggers_oublier()
{
    std::vector<hmem> l;
    // The list is emptied before the first deletion: a handle noted while the loop runs goes into
    // the fresh list instead of disturbing the iteration, and a second call finds nothing to
    // delete twice.
    l.swap(livre());
    for (hmem h : l) bd_trig_del(qor_ctx(), h);
}

bd_base* base() { return data_base_courante(qor_ctx()); }

// message[1] carries the page pointer for the page messages only; COMP_OPERATIONS keeps a mask in
// the same slot, so this must not be called there. A null page gives 0, which equals none of the
// page constants.
int32_t page_de(const intptr_t* message)
{
    const auto* p = reinterpret_cast<const meta_page*>(message[1]);
    return p ? int32_t(p->no_ressource) : 0;
}

int cible(const ii* occ, const intptr_t* message) { return cmd_cible_valide(base(), page_de(message), occ); }

/* ---- the partition count of a table ---- */

hmem g_trig_nb_parts = 0;
// The behaviour generation in which g_trig_nb_parts was obtained. A handle from another generation
// is not reused; the two variables must be set together.
uint32_t g_generation_nb_parts = 0;

void nb_parts_ecrire(bd_valeur* v, uint32_t n)
{
    v->flags &= ~uint32_t(BD_VAL_NUL);
    // Copies no more than the value's type can hold: a 2-byte type receives 2 bytes, an 8-byte one
    // only the 4 of n. Without a type, 4 bytes are written, so the buffer must have room for them.
    std::memcpy(bd_val(v), &n, std::min<size_t>(sizeof n, v->type ? v->type->longueur : sizeof n));
}

// Counts the neighbours through les_part at each call, nothing being stored; a meta-model without
// that attribute gives 0.
uint32_t nb_parts(bd_base* b, const ii* table)
{
    uint32_t n = 0;
    if (const meta_attr* parts = attr_si("table", "les_part")) bdut_nb_voisins(b, table, parts, &n);
    return n;
}

/* A partition came or went: its table's count is shown on the pages
** of the table's indexes. */
void trig_nb_parts(trig_appel* t)
{
    bd_base* b = t->base;
    const meta_attr* lien = attr_si("part", "le_table");
    if (!lien) return;
    ii table{};
    // A destroyed partition's table is read from its former link, any other event's from the
    // current one. Without a table there is no count to refresh.
    if (t->statut == BD_STATUT_DETRUIT) {
        if (!cpt::lien_ancien(b, t->occurrence, lien, &table)) return;
    } else if (!cpt::lien(b, t->occurrence, lien, &table)) {
        return;
    }
    // The table can be gone as well, since destroying a table also destroys its partitions; its
    // indexes then have nothing to show.
    if (!cpt::existe(b, &table)) return;
    const meta_attr* cles = attr_si("table", "les_combinaison");
    const meta_attr* index = attr_si("combinaison", "le_index");
    if (!cles || !index) return;
    bd_valeur v{};
    v.type = bd_pmtype_from_nom(b->ctx, "UDINT");
    // Counted once, after the event, and the same value is sent to every index reached below.
    nb_parts_ecrire(&v, nb_parts(b, &table));
    // Indexes are reached through the table's combinaison occurrences. With three of them, two
    // having an index, two propagations are made and the third is passed over.
    for (const ii& k : ii_membres(b, &table, cles)) {
        ii i{};
        if (cpt::lien(b, &k, index, &i)) calc_trig_propager(t->trigger, &i, &v);
    }
}

}  // namespace

namespace phy {

void triggers_noter(hmem h)
{
    if (!h) return;
    livre().push_back(h);
    // Ties the handles to the behaviour's forgetting step. Registering the callback again does no
    // harm by itself, as triggers_oublier does nothing on an empty list.
    comportement_oubli_ajouter(&triggers_oublier);
}

}  // namespace phy

// Judges the first character only: "7" and "-" give 1, "+" and a letter give 0, as do a null
// pointer and an empty string. The position of the minus sign is not examined.
int seq_ora_valid_num(contexte_module*, const char* car)
{
    if (!car || !*car) return 0;
    unsigned char c = static_cast<unsigned char>(*car);
    return (c >= '0' && c <= '9') || c == '-' ? 1 : 0;
}

uint32_t zoq_table_fora_nb_parts_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_INFO:
        r->argument = 1;
        return 0;
    case CALC_LIRE:
        nb_parts_ecrire(r->valeur, nb_parts(r->base, r->occurrence));
        return 0;
    case CALC_ENREGISTRER:
        // One trigger serves all elements showing the count: the first registration creates it,
        // later ones in the same generation only attach their element to it.
        if (!g_trig_nb_parts || g_generation_nb_parts != comportement_generation()) {
            g_trig_nb_parts = cpt::trig_enregistrer(0xA083, &trig_nb_parts, {"part"});
            g_generation_nb_parts = comportement_generation();
        }
        // The argument is now the element to attach, unlike in CALC_INFO, where it is an output;
        // zero attaches nothing.
        return r->argument ? calc_trig_element_ajouter(g_trig_nb_parts, reinterpret_cast<const meta_element*>(r->argument))
                           : 0;
    default:
        return 0;
    }
}

int zoq_obj_tablespace(const ii* occ, intptr_t* message)
{
    // The two partition pages are decided before the target check, which would otherwise answer
    // for them. obj_config_handler gives the opposite answers in the menu: 11811 is accepted here
    // and refused there, 11820 the reverse.
    switch (message[0]) {
    case COMP_PAGE: return page_de(message) == PAGE_PART_INDEX ? 1 : 0;
    case COMP_PAGE_MENU: {
        int32_t p = page_de(message);
        if (p == PAGE_PART_INDEX) return 1;
        if (p == PAGE_PART_TABLESPACE) return 0;
        return cible(occ, message);
    }
    default: return 0;
    }
}

int obj_config_handler(const ii* occ, intptr_t* message)
{
    if (message[0] != COMP_PAGE_MENU) return 0;
    int32_t p = page_de(message);
    if (p == PAGE_PART_INDEX) return 0;
    if (p == PAGE_PART_TABLESPACE) return 1;
    return cible(occ, message);
}

int obj_cmd_cible_handler(const ii* occ, intptr_t* message)
{
    return message[0] == COMP_PAGE_MENU ? cible(occ, message) : 0;
}

int zoq_obj_part(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT: trig_part_sequences_init(); return 1;
    case COMP_PAGE:
    case COMP_PAGE_MENU: return cible(occ, message);
    default: return 0;
    }
}

int zoq_obj_file(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        trig_fichier_primaire_init();
        rattn_marques_effacer();
        libelle_cible_installer(qor_ctx());
        // Files get their defaults from this registration, since trig_bureau_init leaves "file"
        // out of its own list for defaults.
        cpt::trig_enregistrer(0xA081, [](trig_appel* t) {
            if (t->statut == BD_STATUT_CREE && t->comp && cpt::existe(t->base, t->occurrence))
                descripteurs_defaut_completer(t->base, t->occurrence, t->comp->numero, t->comp, true);
        }, {"file"});
        return 1;
    case COMP_PAGE: {
        int32_t p = page_de(message);
        if (p != PAGE_SEGMENTS && p != PAGE_TABLESPACES_FICHIER) return cible(occ, message);
        const meta_attr* cat = attr_si("file", "categorie");
        bd_base* b = base();
        // From here on the answer depends on the file's category, so both special pages are
        // refused without an occurrence, and below when the category is null.
        if (!occ || ii_est_nul(occ) || !cat) return 0;
        bool n = false;
        uint32_t c = cpt::lire_entier(b, occ, cat, &n);
        if (n) return 0;
        if (p == PAGE_SEGMENTS) return c == 1 ? 1 : 0;
        ii db{};
        return c != 0 || cpt::lien(b, occ, attr_si("file", "le_database_data"), &db) ? 1 : 0;
    }
    default: return 0;
    }
}

int zoq_obj_database(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_OPERATIONS: {
        const auto* t = reinterpret_cast<const meta_table*>(message[3]);
        if (!occ || ii_est_nul(occ) || !t || !t->nom || std::strcmp(t->nom, "t90database") != 0) return 0;
        // Clears the add bit in the caller's operation mask and leaves the others; the 1 returned
        // marks the message as handled. Tables other than t90database keep their mask.
        message[1] &= ~intptr_t(OP_MASQUE_AJOUTER);
        return 1;
    }
    /* The screen opens on the first page the database accepts: each target family's description
    ** comes first on the screen, so accepting them all would open every database on one family's page. */
    case COMP_PAGE:
    case COMP_PAGE_MENU: return cible(occ, message);
    default: return 0;
    }
}

int zoq_obj_sequence(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_PAGE:
    case COMP_PAGE_MENU: return cible(occ, message);
    case COMP_LIEN_UN:
    case COMP_LIEN_N: return classe_prog_preparer(message);
    default: return 0;
    }
}

void physique_procedures_enregistrer()
{
    // The cast erases each function's signature, so the compiler cannot check it: a procedure must
    // have exactly the form its callers expect under that name.
    auto lier = [](const char* nom, auto f) { meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f)); };
    lier("zoq_obj_tablespace", &zoq_obj_tablespace);
    lier("zoq_obj_block_config", &obj_config_handler);
    lier("zoq_obj_stor_config", &obj_config_handler);
    for (const char* n : {"dez_obj_sous_struct", "dez_obj_user", "zoq_obj_file_stogroup", "zoq_obj_file_tabspace",
                          "zoq_obj_indx_tabspace", "zoq_obj_stogroup", "zoq_obj_tab_tabspace"})
        lier(n, &obj_cmd_cible_handler);
    lier("zoq_obj_part", &zoq_obj_part);
    lier("zoq_obj_file", &zoq_obj_file);
    lier("zoq_obj_database", &zoq_obj_database);
    lier("zoq_obj_sequence", &zoq_obj_sequence);
    lier("seq_ora_valid_num", &seq_ora_valid_num);
    lier("zoq_table_fora_nb_parts_calc", &zoq_table_fora_nb_parts_calc);
    lier("databases_exec", &databases_exec);
    lier("db2_notice_db_exec", &db2_notice_db_exec);
    lier("sql7_file_desc_exec", &sql7_file_desc_exec);
    lier("sql7_table_phys_exec", &sql7_table_phys_exec);
    lier("sql7_index_phys_exec", &sql7_index_phys_exec);
    lier("syb_database_desc_exec", &syb_database_desc_exec);
    lier("syb_phys_desc_index_exec", &syb_phys_desc_index_exec);
    lier("parallelisme_exec", &parallelisme_exec);
    lier("p11730_part_indx_ora_exec", &p11730_part_indx_ora_exec);
    lier("p11712_contrainte_desc_exec", &p11712_contrainte_desc_exec);
    lier("p11735_combinaison_desc_exec", &p11735_combinaison_desc_exec);
    physique_operations_enregistrer();
    physique_rattn_enregistrer();
}

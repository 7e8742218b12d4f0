/*
** modeller/targethost/driver/cible_pilote.cpp  --  the target driver: a schema's target library loaded for one command
**
** Opening finds the schema's target system in the catalogue, loads the
** library its ".typ" file names, lets it build its descriptor, completes
** the descriptor, binds the value interface and parses the target's
** template file; closing undoes it all in reverse.  Nothing outlives the
** command: no driver is shared or kept.
**
** The library and template file names come from a ".typ" file, outside
** input: a name that is not a plain file name (a folder in it, a step up)
** is refused, so that a target file can only name neighbours of its own
** folder.
**
** Interface (cible_hote.h):  cible_services, cible_pilote_ouvrir, cible_lib_charger,
**     cible_pilote_fermer, cible_fonction_trouver, cible_condition_trouver,
**     schema_cible_dll_existe, schema_cible_gabarit_existe
** Calls:  cible_trouver, cible_ouvrir, fic_load_library, templ_init, templ_exit, repi_exit
*/
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/cible_synchro.h"
#include "modeller/targethost/cible_valider.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"

#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/fic_lib.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// The functions have different signatures, so each address is stored untyped; whoever fetches a
// slot must cast it back to the right type before calling.
#define S(f) reinterpret_cast<void*>(&f)
// The position is the contract: a library receives this table in target_alloc_vars and names a
// service by slot number times 4, so inserting or reordering an entry would redirect its calls.
// Slot 0 stays null, so offset 0 resolves to no function.
void* const cible_services[CIBLE_NB_SERVICES] = {
    nullptr,
    S(templ_proprietaire_nom), S(templ_base_nom), S(templ_type_longueur), S(templ_check_plage),
    S(templ_valeur_literale),
    /* 6 to 13: reverse field callbacks; 14 to 22: synchronisation's comparisons */
    S(rev_attr_defaut), S(rev_trigger_analyser), S(rev_domaine_commentaire), S(rev_lien_nom_creer1),
    S(rev_lien_nom_creer2), S(rev_texte_extraire1), S(rev_texte_extraire2), S(rev_occ_nom_creer),
    S(synchro_cmp_valeur), S(synchro_cmp_texte), S(synchro_cmp_entier_defaut0), S(synchro_cmp_entier_defaut1),
    S(synchro_cmp_sauf_mode3), S(synchro_cmp_via_lien), S(synchro_cmp_none), S(synchro_cmp_type),
    S(synchro_cmp_type_null),
    S(rev_proprietaire_creer), S(rev_occ_trouver_nom), S(texte_mot_chercher), S(rev_membre_ordonner),
    S(rev_cle_remplacer), S(rev_lien_cle_creer), S(rev_membre_creer), S(rev_check_analyser), S(rev_texte_apres_mot),
    S(ddl_occ_nom),
    S(valid_executer), S(valid_nom_code), S(valid_nom_code_unique), S(valid_message_ecrire), S(valid_type_drapeaux),
    S(valid_domaines_type), S(valid_tables_sans_colonne), S(valid_colonnes_domaine), S(valid_colonnes_longueur),
    S(valid_colonnes_defaut), S(valid_tables_type_unique), S(valid_index_nb_colonnes), S(valid_index_type_colonne),
    S(valid_procedures_vides), S(valid_triggers_vides), S(valid_checks_vides), S(valid_vues_selection),
    S(valid_tables_index_cluster),
    S(cible_enum_debut), S(cible_enum_suivant), S(cible_mot_objet), S(cible_templ_exec), S(ddl_objet_commentaire),
    S(ddl_commentaire_sortir), S(templ_type_colonne), S(cible_trouver), S(cible_type_base_get),
    S(ddl_commentaire_ecrire), S(sequence_suivante_defaut),
};
#undef S
static_assert(sizeof cible_services / sizeof cible_services[0] == CIBLE_NB_SERVICES);

namespace {

// The same message serves a refused library name, a failed load and a template file that cannot be
// read.
void non_installe(const cible_catalogue_entree& e)
{
    hote::message(hote::liste_fmt(LISTE_DDL, DDL_NON_INSTALLE, e.nom), 3);
}

/* The {key, value} list: a service named by its byte offset becomes the service. */
void remapper(cible_descripteur* d)
{
    // The list ends at attribut -1. Offsets count four bytes per slot whatever the pointer size
    // here: 56 / 4 is slot 14, synchro_cmp_valeur. Values at or above the limit are already
    // addresses and stay as they are.
    for (cible_synchro_cmp* l = d->synchro_cmp; l && l->attribut != -1; ++l)
        if (l->comparaison < CIBLE_LIMITE_SERVICES) l->comparaison = reinterpret_cast<uintptr_t>(cible_services[l->comparaison / 4]);
}

/* Template names the file lacks are blanked, in the host's own copy of the kind rows. */
void elaguer(cible_descripteur* d)
{
    // Needs the parsed template file, since templ_exists is asked about each name; a target
    // without kind rows has nothing to prune.
    if (!d->delta_table) return;
    // The size comes from the host's array, so the library's table must hold at least that many
    // rows.
    std::memcpy(d->lignes_delta, d->delta_table, sizeof d->lignes_delta);
    for (cible_table_delta& l : d->lignes_delta)
        for (const char** nom : {&l.creer, &l.detruire, &l.renommer, &l.modifier})
            if (*nom && !templ_exists(&d->templ, *nom)) *nom = nullptr;
    // From here on readers of delta_table see the pruned copy, masque_creer first among them.
    d->delta_table = d->lignes_delta;
}

// Sets bit k of gen_flags for each kind row that still has a creation template, leaving out rows
// 8, 10 and 11. It must follow elaguer, or a kind whose template is absent from the file would
// still get its bit.
void masque_creer(cible_descripteur* d)
{
    if (!d->delta_table) return;
    for (int32_t k = 0; k < CIBLE_NB_LIGNES_DELTA; ++k)
        if (d->delta_table[k].creer && k != 8 && k != 10 && k != 11) d->gen_flags |= cible_bit(k);
}

// False means the name was refused or the file did not open. A parse that fails still returns true
// and leaves templ_analyse at 0, which the caller tests separately.
bool lire_gabarit(cible_descripteur* d, const cible_catalogue_entree& e)
{
    contexte_module* ctx = hote::ctx();
    if (!cible_nom_simple(e.gabarit)) return false;
    // The folder is that of the library actually loaded, which may be the ".typ" file's folder or
    // the target systems folder.
    fs::path lib = fic_library_chemin(d->lib_handle);
    std::string chemin = (lib.parent_path() / e.gabarit).string();
    es_flux flux{};
    if (es_ouvrir2(ctx, nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin.c_str(), nullptr) != 0) return false;
    // The guards run in reverse order on return or exception: the wait cursor ends first, then the
    // stream is dropped.
    a_la_sortie fermer([&] { es_abandonner(ctx, &flux); });
    bd_curseur_attente_debut(ctx);
    a_la_sortie attente([&] { bd_curseur_attente_fin(ctx); });
    // Both lookup callbacks cast their last argument to the descriptor, which is why d is handed
    // to templ_init as the user pointer.
    templ_rappels rappels{cible_fonction_trouver, cible_condition_trouver, d->get_cond};
    d->templ_analyse = templ_init(ctx, &d->templ, &rappels, &d->interface, &flux, d);
    return true;
}

}  // namespace

/* The library file of an entry: beside its ".typ" file, else in the target systems folder. */
bool cible_nom_simple(const char* nom)
{
    // Both separators are refused on every platform. "cible.tpl" passes; "../cible.tpl" and
    // "a\cible.tpl" do not, and neither does an empty name.
    if (!nom || !*nom || std::strcmp(nom, ".") == 0 || std::strcmp(nom, "..") == 0) return false;
    return !std::strchr(nom, '/') && !std::strchr(nom, '\\');
}

// The name must have passed cible_nom_simple first, because joining an absolute path to a folder
// would discard the folder. A name without extension gets ".so"; one that has an extension keeps
// it.
std::string cible_lib_fichier(const cible_catalogue_entree& e)
{
    std::string nom = e.dll;
    std::string ext = fs::path(nom).extension().string();
    if (ext.empty()) nom += ".so";
    std::vector<fs::path> dossiers;
    if (e.fichier) dossiers.push_back(fs::path(fic_nom(hote::ctx(), e.fichier)).parent_path());
    dossiers.push_back(cibles_dossier());
    // With an error code, exists does not throw: a folder that cannot be examined counts as not
    // holding the file.
    std::error_code ec;
    for (const fs::path& d : dossiers) {
        fs::path p = d / nom;
        if (fs::exists(p, ec)) return p.string();
    }
    // Nothing was found, so the first candidate is returned and the load itself reports the
    // failure.
    return (dossiers.front() / nom).string();
}

// Names match with letter case. A value below the limit is a service offset (4 gives slot 1,
// templ_proprietaire_nom); a larger one is the address of the library's own function. An unknown
// name gives null.
void* cible_fonction_trouver(contexte_module*, const char* nom, void* descripteur)
{
    auto d = static_cast<cible_descripteur*>(descripteur);
    for (const cible_fonction* f = d->functions; f && f->nom; ++f)
        if (std::strcmp(f->nom, nom) == 0)
            return f->valeur < CIBLE_LIMITE_SERVICES ? cible_services[f->valeur / 4] : reinterpret_cast<void*>(f->valeur);
    return nullptr;
}

// The result is the name's index in the null-terminated list, so the list's order matters; -1
// means unknown or no list.
int32_t cible_condition_trouver(contexte_module*, const char* nom, void* descripteur)
{
    auto d = static_cast<cible_descripteur*>(descripteur);
    for (int32_t i = 0; d->conditions && d->conditions[i]; ++i)
        if (std::strcmp(d->conditions[i], nom) == 0) return i;
    return -1;
}

// Returns null after a message when the library does not load or declines to build a descriptor;
// an exception from the library's own allocation is passed on once it is unloaded. On success the
// descriptor owns the library handle.
cible_descripteur* cible_lib_charger(hmem* emplacement, const char* nom_lib, const cible_catalogue_entree* entree,
                                     int32_t id, char* message)
{
    contexte_module* ctx = hote::ctx();
    void* lib = nullptr;
    void* point = nullptr;
    try {
        erreur_cadre cadre(ctx);
        const char* noms[] = {"target_alloc_vars"};
        lib = fic_load_library(ctx, nom_lib, noms, &point, 1, emplacement);
    } catch (const erreur_qor&) {
        non_installe(*entree);
        return nullptr;
    }
    auto allouer = reinterpret_cast<target_alloc_vars_fn>(point);
    // The library gets the address of a copy, so lib keeps the handle needed to unload.
    void* cellule = lib;
    cible_descripteur* d = nullptr;
    try {
        d = allouer(ctx, &cellule, cible_services, meta_attributs.data(), uint32_t(id), CIBLE_VERSION_INTERFACE, message);
    } catch (...) {
        fic_unload_library(ctx, lib);
        throw;
    }
    // A null descriptor is reported as an interface version the library does not accept.
    if (!d) {
        hote::message(hote::liste_fmt(LISTE_DDL, DDL_MAUVAISE_VERSION, entree->dll), 3);
        if (emplacement && *emplacement) {
            mm_decr_refc(ctx, *emplacement);
            *emplacement = 0;
        }
        fic_unload_library(ctx, lib);
        return nullptr;
    }
    // lire_gabarit finds the template folder through this handle, and cible_pilote_fermer unloads
    // by it.
    d->lib_handle = lib;
    return d;
}

// The caller owns the result and must give it to cible_pilote_fermer. Null means some step failed,
// and the steps already done have been undone. With avec_gabarits at 0 the descriptor comes back
// without value interface or templates.
cible_descripteur* cible_pilote_ouvrir(bd_base* base, const ii* schema, int avec_gabarits)
{
    hote::m_rafraichir();
    // The domain cache is keyed by object number alone, so entries from an earlier command could
    // answer for another base or an edited model.
    ddl_rappels_oublier();
    const hote::meta_hote& m = hote::m();
    contexte_module* ctx = hote::ctx();
    char message[CIBLE_TAILLE_MESSAGE] = {};
    ii projet{}, sgbd{};
    // The project is optional and may stay null; the target system is required.
    hote::joindre(base, schema, m.schema_le_projet, &projet);
    if (!hote::joindre(base, schema, m.schema_le_sgbd, &sgbd)) return nullptr;
    int32_t id = int32_t(hote::entier(base, &sgbd, m.sgbd_id));
    cible_catalogue_entree e{};
    // An unknown target, or one that names no library, ends here without a message.
    if (!cible_trouver(&e, id) || !e.dll[0]) return nullptr;
    if (!cible_nom_simple(e.dll)) {
        non_installe(e);
        return nullptr;
    }
    cible_descripteur* d = cible_lib_charger(nullptr, cible_lib_fichier(e).c_str(), &e, id, message);
    if (!d) return nullptr;
    d->services = cible_services;
    d->db = base;
    d->project_ii = projet;
    d->schema_ii = *schema;
    d->target_ii = sgbd;
    d->dbms_id = id;
    d->root_id = e.id_racine;
    d->meta_attributs = meta_attributs.data();
    d->valid_section = 1;
    d->valid_severity = 1;
    std::memcpy(d->aide_htm, e.aide_htm, sizeof d->aide_htm);
    std::memcpy(d->aide_chm, e.aide_chm, sizeof d->aide_chm);
    ii modele{};
    if (hote::joindre(base, schema, m.schema_le_represent, &modele)) {
        std::string nom = hote::texte(base, &modele, m.represent_nom);
        /* The field holds fewer bytes than a name may take: whole characters only. */
        str_ncpy(ctx, d->represent_nom, nom.c_str(), sizeof d->represent_nom);
    }
    // Must precede any use of the comparison list, whose entries may still be offsets rather than
    // callable addresses.
    remapper(d);
    try {
        if (!cible_ouvrir(id, &d->types_base, 3)) {
            cible_pilote_fermer(d);
            return nullptr;
        }
        if (!avec_gabarits) return d;
        if (!repi_charger(&d->interface, d)) {
            cible_fermer(d->types_base, 3);
            // Zeroed because cible_pilote_fermer closes a type list that is not 0, and would close
            // this one a second time.
            d->types_base = 0;
            cible_pilote_fermer(d);
            return nullptr;
        }
        if (!lire_gabarit(d, e)) {
            non_installe(e);
            // Called here because cible_pilote_fermer releases the interface only when
            // templ_analyse is set, and it is still 0.
            repi_exit(ctx, &d->interface);
            cible_fermer(d->types_base, 3);
            d->types_base = 0;
            cible_pilote_fermer(d);
            return nullptr;
        }
    } catch (...) {
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        throw;
    }
    // The file was read but not parsed, so the interface is again released by hand.
    if (!d->templ_analyse) {
        repi_exit(ctx, &d->interface);
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        return nullptr;
    }
    if (d->options2 & CIBLE_OPT2_ELAGUER) elaguer(d);
    masque_creer(d);
    return d;
}

// Accepts null and a partly opened driver: each stage is tested before it is undone.
void cible_pilote_fermer(cible_descripteur* d)
{
    if (!d) return;
    ddl_rappels_oublier();
    contexte_module* ctx = hote::ctx();
    if (es_est_ouvert(&d->out)) es_abandonner(ctx, &d->out);
    if (es_est_ouvert(&d->valid_flux)) es_abandonner(ctx, &d->valid_flux);
    if (d->templ_analyse) {
        templ_exit(&d->templ);
        repi_exit(ctx, &d->interface);
        d->templ_analyse = 0;
    }
    /* The target's type list goes with its descriptor, whoever opened it. */
    if (d->types_base) {
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
    }
    // Saved first, since the descriptor that holds it is freed before the unload.
    void* lib = d->lib_handle;
    // free_vars is the library's own code, so it has to run while the library is still loaded.
    if (d->free_vars) {
        d->free_vars(d);
    } else {
        // The handle is copied out because the descriptor lies in the block being unlocked and
        // released.
        hmem h = d->self_handle;
        mm_unlock(ctx, h);
        mm_decr_refc(ctx, h);
    }
    fic_unload_library(ctx, lib);
}

namespace {

// Fills e from the catalogue without loading a library; returns 0 when the schema has no target
// system or the catalogue does not know it.
int schema_cible_entree(bd_base* base, const ii* schema, cible_catalogue_entree* e)
{
    hote::m_rafraichir();
    ii sgbd{};
    if (!hote::joindre(base, schema, hote::m().schema_le_sgbd, &sgbd)) return 0;
    return cible_trouver(e, int32_t(hote::entier(base, &sgbd, hote::m().sgbd_id)));
}

}  // namespace

// Answers from the catalogue entry: 1 means a library is named there, not that its file was found
// on disk.
int schema_cible_dll_existe(bd_base* base, const ii* schema)
{
    cible_catalogue_entree e{};
    return schema_cible_entree(base, schema, &e) && e.dll[0] ? 1 : 0;
}

// Likewise tests the template name in the entry, without opening the file.
int schema_cible_gabarit_existe(bd_base* base, const ii* schema)
{
    cible_catalogue_entree e{};
    return schema_cible_entree(base, schema, &e) && e.gabarit[0] ? 1 : 0;
}

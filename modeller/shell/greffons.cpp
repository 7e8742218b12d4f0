/*
** modeller/shell/greffons.cpp  --  the export library exp_ylx, the outside plug-in psoft, and what add-ins are given
**
** Both libraries are looked for in the program's own folder only; the
** names of the design ("exp_ylx.dll") are read as ours ("exp_ylx.so").
** The service tables hold the program's functions where they exist; a
** slot whose service is still to come holds a function that raises, so
** that a library calling it fails clearly instead of jumping to nothing.
**
** Interface (addins.h, addins_int.h):  export_addin_charger, export_addin_liberer,
**     export_addin_executer, psoft_charger, psoft_deconnecter, psoft_liberer,
**     psoft_menu_etat, psoft_commande, addin_services, greffon_refus_montrer,
**     greffon_chemin
*/
#include "modeller/commands/voisins_commandes.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/modelfile/coll.h"
#include "modeller/modelfile/depot.h"
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/modelfile/schema_op.h"
#include "modeller/options/options.h"
#include "modeller/shell/addin_interface.h"
#include "modeller/shell/addins.h"
#include "modeller/shell/addins_int.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/voisins.h"
#include "modeller/relational/edition.h"
#include "modeller/relational/relationnel.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/tools/foreignkeys/cles_etrangeres.h"
#include "modeller/tools/index/index_generer.h"
#include "modeller/tools/integrity/integrite.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/fic_lib.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>

namespace {

/* A service the program does not offer yet. */
intptr_t service_absent()
{
    raise_erreur_avec_msg(qor_ctx(), ERR_PRECONDITION, "this service of qor is not available yet");
}

template <class F>
void* adresse(F f) { return reinterpret_cast<void*>(f); }

/* The target system's lists, in the shapes add-ins call them (a spare last word). */
int addin_cible_ouvrir(int32_t id, hmem* sortie, int32_t genre, int32_t) { return cible_ouvrir(id, sortie, genre); }
void addin_cible_fermer(hmem liste, int32_t genre) { cible_fermer(liste, genre); }
int addin_cible_type_trouver(hmem liste, const char* nom, void* sortie)
{
    return cible_type_trouver(liste, nom, static_cast<typ_type_ligne*>(sortie));
}
int addin_cible_trouver(cible_catalogue_entree* sortie, int32_t id) { return cible_trouver(sortie, id); }

/* A wizard page's picture, drawn into its item anchored at the lower-left corner. */
void assistant_image_dessiner(fenetre, fen_evt* e, intptr_t image, intptr_t)
{
    if (!e || !image) return;
    point taille{};
    pixmap_get_taille(pixmap_h(image), &taille);
    /* Port units grow upwards: the lower edge is the smaller y. */
    int32_t gauche = int32_t(e->w[3]), bas = int32_t(std::min(e->w[4], e->w[6]));
    rect r{gauche, bas, gauche + taille.x, bas + taille.y};
    pixmap_dessiner(port_h(e->w[2]), pixmap_h(image), &r);
}

/* An add-in's verification context is the one the analyses of its slots
** 30 to 33 read: the schema and a copy of the add-in's open report stream,
** the counters and headers fresh; the add-in copies the stream back after. */
void addin_verif_contexte_init(integrite_ctx* c, const ii* schema, const es_flux* rapport)
{
    new (c) integrite_ctx{};
    c->schema = *schema;
    if (rapport) c->rapport = *rapport;
}

}  // namespace

namespace {

/* Takes back the project File > New made: its chunks unloaded, the project
** destroyed.  A failure here is dropped: the error that brought us here is
** the one to tell. */
void projet_retirer(bd_base* b, const ii* projet, const ii* schema)
{
    contexte_module* ctx = b->ctx;
    erreur_ignorer(ctx, [&] {
        data_base_switch(b);
        bd_log_rollback_refresh(b);
        if (bdut_is_chunk(b, schema)) bd_remove_ii_chunk2(b, schema, 1);
        if (bdut_is_chunk(b, projet)) bd_remove_ii_chunk2(b, projet, 1);
        bd_log_garde t(b, nullptr);
        if (bd_pii_existe(b, projet)) bdut_detruire(b, projet);
        t.fin();
    });
    bd_log_reset(b);
}

}  // namespace

/* A new project with its model and root schema on a target system, for an
** add-in that fills it: the database, the schema.  0 when the target
** system could not be installed or a step failed; the project made is then
** removed and no transaction is left open. */
int projet_modele_creer(bd_base** sortie_base, ii* sortie_schema, int32_t cible, int32_t ajouter_rg, int32_t cles_montrees)
{
    contexte_module* ctx = qor_ctx();
    if (!modele_nouveau(nullptr, 1)) return 0;
    bd_base* b = data_base_courante(ctx);
    ii projet{}, schema{}, sgbd{};
    bd_get_ii_projet(b, bd_get_nb_projet(b) - 1, &projet);
    bdut_join(b, &projet, shell::attr("projet", "les_repres_velq"), &schema);
    bool ok = false;
    erreur_cadre cadre(ctx);
    try {
        ok = cible_installer(cible, &projet, &sgbd, 1, 1, 1, 0, 0, 0) && transaction_depot(b, nullptr, [&] {
            shell::ecrire_lien(b, &schema, shell::attr("repres_velq", "le_sgbd"), &sgbd);
            /* The add-in shows the model it fills: its schema gets a diagram when File > New gave none. */
            ii diagramme{};
            if (!bdut_join(b, &schema, shell::attr("repres_velq", "les_diagramme"), &diagramme)) {
                bdut_add(b, &diagramme, shell::comp("diagramme"));
                shell::ecrire_lien(b, &diagramme, shell::attr("diagramme", "le_repres_velq"), &schema);
            }
            shell::ecrire_entier(b, &diagramme, shell::attr("diagramme", "s_ajouter_rg"), ajouter_rg ? 1 : 0);
            shell::ecrire_entier(b, &diagramme, shell::attr("diagramme", "s_cle_etran_montre"), cles_montrees ? 1 : 0);
        });
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        projet_retirer(b, &projet, &schema);
        erreur_vers_depot(cadre, e, false);
        return 0;
    }
    if (!ok) {
        projet_retirer(b, &projet, &schema);
        return 0;
    }
    /* As after File > New, the making of a model is no step to undo: undoing the
    ** target's installation or the diagram's flags would leave a model half made. */
    bd_log_reset(b);
    *sortie_base = b;
    *sortie_schema = schema;
    return 1;
}

namespace {

/* The key services in the shapes add-ins call them. */
uint32_t addin_cle_numero_libre(ii* cle, const ii* table, uint32_t genre, uint32_t* numero)
{
    cle_numero_requete r{};
    r.table = *table;
    r.genre = genre;
    uint32_t nouveau = cle_numero_libre(&r);
    *cle = r.cle;
    *numero = r.numero;
    return nouveau;
}

/* The diagram's window record, held by its window only (the add-in keeps it no longer). */
fen_repres* addin_fen_repres_get(const ii* diagramme)
{
    fen_repres* f = fen_repres_get(diagramme);
    fen_repres_relacher(f);
    return f;
}

/* ---- exp_ylx ---- */

using exp_ylx_main_fn = void (*)(fen_repres* f);
using exp_ylx_alloc_fn = intptr_t (*)(contexte_module* ctx, void* bibliotheque, exp_ylx_main_fn* principal,
                                      intptr_t* second, void* const* attributs, void* const* composantes,
                                      int32_t version);
struct {
    void* bibliotheque = nullptr;
    exp_ylx_main_fn principal = nullptr;
    intptr_t second = 0;
    intptr_t charge = 0;
} g_export;

/* ---- psoft ---- */

using psoft_alloc_fn = intptr_t (*)(contexte_module* ctx, void* bibliotheque, void** entrees, void* const* services,
                                    void* const* attributs, void* const* composantes, int32_t version);
using psoft_connecter_fn = intptr_t (*)(contexte_module* ctx, intptr_t instance);
using psoft_importer_fn = void (*)(contexte_module* ctx, intptr_t instance, bd_base* base);
struct {
    void* bibliotheque = nullptr;
    intptr_t instance = 0;
    int connecte = 0;
    void* entrees[5] = {};
    void* services[26] = {};
} g_psoft;

enum : int32_t { PS_CONNECTER = 11521, PS_DECONNECTER = 11522, PS_IMPORTER = 11524, PS_APROPOS = 11526 };

/* Slots 7, 8 and 23 name no function of ours: those raise.  Slots 12 to
** 14 are no functions but the data-structure update's identifier values. */
void psoft_services_remplir()
{
    void** s = g_psoft.services;
    for (int i = 0; i < 26; ++i) s[i] = adresse(&service_absent);
    s[0] = adresse(&schema_choisir_dlg);
    s[1] = adresse(&schema_titre_get);
    s[2] = adresse(&schema_courant_get);
    s[3] = adresse(&cle_creer);
    s[4] = adresse(&cle_colonne_creer);
    s[5] = adresse(&connecteur_creer);
    s[6] = adresse(&occ_id_copier);
    s[9] = adresse(&direction_creer);
    s[10] = adresse(&objet_defauts_init);
    s[11] = adresse(&redessin_composante_noter);
    for (uint32_t i = 0; i < STRUCT_NB_CONSTANTES; ++i)
        if (const bd_valeur* v = struct_constante(i)) s[12 + i] = const_cast<bd_valeur*>(v);
    s[15] = adresse(&fen_repres_trouver);
    s[16] = adresse(&addin_fen_repres_get);
    s[17] = adresse(&arrangement_exec);
    s[18] = adresse(&modele_nouveau);
    s[19] = adresse(&depot_ajouter_cmd);
    s[20] = adresse(&sequence_suivante);
    s[21] = adresse(&coll_ouvrir);
    s[22] = adresse(&coll_valeur_texte);
    s[24] = adresse(&coll_fermer);
    s[25] = adresse(&process_db_error);
}

/* Loads `nom` of the program's folder, binding one entry: the handle, or
** null when it is not there (nothing said). */
void* charger(const char* nom, const char* entree, void** adresse_entree)
{
    std::string chemin = greffon_chemin(nom);
    if (chemin.empty()) return nullptr;
    contexte_module* ctx = qor_ctx();
    const char* noms[] = {entree};
    erreur_cadre cadre(ctx);
    try {
        void* lib = fic_load_library(ctx, chemin.c_str(), noms, adresse_entree, 1);
        on_error_pop(ctx, &cadre);
        return lib;
    } catch (const erreur_qor&) {
        cadre.remettre();
        return nullptr;
    }
}

std::string fichier_de(const char* nom)
{
    std::string c = greffon_chemin(nom);
    return c.substr(c.find_last_of('/') + 1);
}

}  // namespace

void* const* addin_services()
{
    static void* table[ADDIN_NB_SERVICES] = {};
    if (!table[ADDIN_RIEN]) {
        for (int i = 1; i < ADDIN_NB_SERVICES - 1; ++i) table[i] = adresse(&service_absent);
        table[ADDIN_CIBLE_OUVRIR] = adresse(&addin_cible_ouvrir);
        table[ADDIN_CIBLE_FERMER] = adresse(&addin_cible_fermer);
        table[ADDIN_CIBLE_TYPE_TROUVER] = adresse(&addin_cible_type_trouver);
        table[ADDIN_CIBLE_TROUVER] = adresse(&addin_cible_trouver);
        table[ADDIN_ASSISTANT_IMAGE_DESSINER] = adresse(&assistant_image_dessiner);
        table[ADDIN_SEQUENCE_SUIVANTE_DEFAUT] = adresse(&sequence_suivante_defaut);
        table[ADDIN_FEN_REPRES_GET] = adresse(&addin_fen_repres_get);
        table[ADDIN_MODELE_SAUVER_DLG] = adresse(&modele_sauver_dlg);
        table[ADDIN_PROJET_MODELE_CREER] = adresse(&projet_modele_creer);
        table[ADDIN_CLE_CONNECTEUR_AJOUTER] = adresse(&cle_connecteur_ajouter);
        table[ADDIN_CLE_NUMERO_LIBRE] = adresse(&addin_cle_numero_libre);
        table[ADDIN_CLE_TROUVER] = adresse(&cle_trouver);
        table[ADDIN_SCHEMA_CHEMIN_GET] = adresse(&schema_chemin_get);
        table[ADDIN_SCHEMA_CHEMIN_LIBERER] = adresse(&schema_chemin_liberer);
        table[ADDIN_SCHEMA_CHEMIN_FORMATER] = adresse(&schema_chemin_formater);
        table[ADDIN_INDEX_PROG_COLONNES_PREPARER] = adresse(&index_prog_colonnes_preparer);
        table[ADDIN_COMB_PROG_COLONNES_PREPARER] = adresse(&comb_prog_table_ref_preparer);
        table[ADDIN_INDEX_EQUIVALENT_EXISTE] = adresse(&index_equivalent_existe);
        table[ADDIN_FK_GENERER] = adresse(&fk_generer);
        table[ADDIN_PROCESS_DB_ERROR] = adresse(&process_db_error);
        table[ADDIN_SCHEMA_RACINE_GET] = adresse(&schema_racine_get);
        table[ADDIN_PROG_PREPARE_GET] = adresse(&prog_prepare_get);
        table[ADDIN_ATTR_VALEUR_TEXTE] = adresse(&attr_valeur_texte);
        table[ADDIN_SCHEMA_NOTATION_APPLIQUER] = adresse(&schema_notation_appliquer);
        table[ADDIN_SCHEMA_COURANT_GET] = adresse(&schema_courant_get);
        table[ADDIN_RIEN] = adresse(&rien);
        table[ADDIN_VERIF_CONTEXTE_INIT] = adresse(&addin_verif_contexte_init);
        table[ADDIN_COLL_OUVRIR] = adresse(&coll_ouvrir);
        table[ADDIN_COLL_VALEUR_TEXTE] = adresse(&coll_valeur_texte);
        table[ADDIN_COLL_FERMER] = adresse(&coll_fermer);
        table[ADDIN_INTEGRITE_VERIFIER_DLG] = adresse(&integrite_verifier_dlg_service);
        table[ADDIN_INTEGRITE_COMBINAISONS] = adresse(&integrite_combinaisons_analyser);
        table[ADDIN_INTEGRITE_DEPENDANCES] = adresse(&integrite_dependances_analyser);
        table[ADDIN_INTEGRITE_CONNECTEURS] = adresse(&integrite_connecteurs_analyser);
        table[ADDIN_INTEGRITE_PROGS_PREPARER] = adresse(&integrite_progs_preparer);
        table[ADDIN_INTEGRITE_DERIVES] = adresse(&integrite_derives_copie_analyser);
    }
    return table;
}

void greffon_refus_montrer(const std::string& fichier)
{
    std::string nom = fichier.substr(0, 100);
    message_montrer(message_texte(LISTE_GREFFONS_SHELL, 29, nom.c_str()));
}

std::string greffon_chemin(const char* nom)
{
    contexte_module* ctx = qor_ctx();
    std::string n = nom ? nom : "";
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dll") == 0) n.replace(n.size() - 4, 4, ".so");
    /* A bare name only: a path never leads out of the program's folder. */
    if (n.empty() || n.find_first_of("/\\") != std::string::npos) return {};
    hmem programme = fic_init_ref(ctx, FIC_REF_PROGRAMME);
    std::string chemin = std::string(fic_nom(ctx, programme)) + n;
    mm_decr_refc(ctx, programme);
    struct stat st;
    return ::stat(chemin.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? chemin : std::string();
}

/* ---- exp_ylx ---- */

int export_addin_charger()
{
    if (g_export.charge) return 1;
    void* entree = nullptr;
    void* lib = charger("exp_ylx.dll", "exp_ylx_alloc", &entree);
    if (!lib) return 0;
    contexte_module* ctx = qor_ctx();
    intptr_t r = reinterpret_cast<exp_ylx_alloc_fn>(entree)(ctx, lib, &g_export.principal, &g_export.second,
                                                            meta_attributs.data(), meta_composantes.data(),
                                                            ADDIN_VERSION);
    if (!r) {
        greffon_refus_montrer(fichier_de("exp_ylx.dll"));
        fic_unload_library(ctx, lib);
        g_export.principal = nullptr;
        return 0;
    }
    g_export.bibliotheque = lib;
    g_export.charge = r;
    return 1;
}

void export_addin_liberer()
{
    if (!g_export.charge) return;
    void* lib = g_export.bibliotheque;
    g_export = {};
    fic_unload_library(qor_ctx(), lib);
}

void export_addin_executer(fen_repres* f)
{
    if (export_addin_charger() && g_export.principal) g_export.principal(f);
}

/* ---- psoft ---- */

int psoft_charger()
{
    if (g_psoft.instance) return 1;
    void* entree = nullptr;
    void* lib = charger("psoft.dll", "psoft_alloc", &entree);
    if (!lib) return 0;
    contexte_module* ctx = qor_ctx();
    psoft_services_remplir();
    for (void*& e : g_psoft.entrees) e = nullptr;
    intptr_t instance = reinterpret_cast<psoft_alloc_fn>(entree)(ctx, lib, g_psoft.entrees, g_psoft.services,
                                                                 meta_attributs.data(), meta_composantes.data(),
                                                                 ADDIN_VERSION);
    if (!instance) {
        greffon_refus_montrer(fichier_de("psoft.dll"));
        fic_unload_library(ctx, lib);
        return 0;
    }
    g_psoft.bibliotheque = lib;
    g_psoft.instance = instance;
    g_psoft.connecte = 0;
    return 1;
}

void psoft_deconnecter()
{
    if (!g_psoft.connecte) return;
    g_psoft.connecte = 0;
    if (auto f = reinterpret_cast<psoft_connecter_fn>(g_psoft.entrees[1])) f(qor_ctx(), g_psoft.instance);
}

void psoft_liberer()
{
    psoft_deconnecter();
    if (!g_psoft.instance) return;
    void* lib = g_psoft.bibliotheque;
    g_psoft.instance = 0;
    g_psoft.bibliotheque = nullptr;
    fic_unload_library(qor_ctx(), lib);
}

void psoft_menu_etat(menu_h menu)
{
    menu_activer(menu, PS_CONNECTER, !g_psoft.connecte);
    menu_activer(menu, PS_DECONNECTER, g_psoft.connecte);
    menu_activer(menu, PS_IMPORTER, g_psoft.connecte);
    menu_activer(menu, PS_APROPOS, g_psoft.instance != 0);
}

int psoft_commande(fen_repres* f, int32_t id)
{
    contexte_module* ctx = qor_ctx();
    if (!g_psoft.instance) return 0;
    auto entree = [](int i) { return g_psoft.entrees[i]; };
    switch (id) {
    case PS_CONNECTER:
        if (auto c = reinterpret_cast<psoft_connecter_fn>(entree(0))) g_psoft.connecte = c(ctx, g_psoft.instance) != 0;
        return 1;
    case PS_DECONNECTER:
        psoft_deconnecter();
        return 1;
    case PS_IMPORTER:
        if (auto i = reinterpret_cast<psoft_importer_fn>(entree(2)))
            i(ctx, g_psoft.instance, f ? f->base : base_travail_get());
        return 1;
    case PS_APROPOS:
        if (auto a = reinterpret_cast<psoft_connecter_fn>(entree(4))) a(ctx, g_psoft.instance);
        return 1;
    default:
        sys_beep();
        return 0;
    }
}

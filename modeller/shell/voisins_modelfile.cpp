/*
** modeller/shell/voisins_modelfile.cpp  --  stand-ins of the model-file subsystem
**
** The least of what the shell relies on from model files and schemas: the
** program-error display, the shared work database, opening a model file
** (which reports that model files cannot be opened yet), schema hierarchy
** walks, and a few attribute and text services.  modeller/modelfile/ replaces
** each function here by its own.
*/
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bd_base* g_base_travail = nullptr;
bd_trap_proc g_trap_creer_precedent = nullptr;

bd_base* trap_base_creer(contexte_module* ctx, meta_modele* meta, uint32_t partage, bd_creation* creation)
{
    return reinterpret_cast<bd_trap_creer>(g_trap_creer_precedent)(ctx, meta, partage, creation);
}

std::string message(uint32_t index, const char* a = nullptr, const char* b = nullptr)
{
    std::string format = shell::liste(LISTE_MESSAGES, index);
    return str_fmt_texte(qor_ctx(), format.c_str(), a ? a : "", b ? b : "");
}

/* The current database's error log as the user reads it. */
std::string journal_texte()
{
    contexte_module* ctx = qor_ctx();
    bd_base* base = data_base_courante(ctx);
    if (!base || !bd_log_erreurs(base, 0)) return {};
    uint32_t regroupement = erreurs_regroupement;
    erreurs_regroupement = 0;
    a_la_sortie remettre([&] { erreurs_regroupement = regroupement; });
    es_flux flux{};
    es_ouvrir2(ctx, nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr);
    a_la_sortie fermer([&] { es_abandonner(ctx, &flux); });
    afficher_erreurs(base, &flux, nullptr);
    return es_get_texte(&flux);
}

void enfants(bd_base* base, const ii* occ, const char* c, const char* lien, std::vector<ii>& sortie)
{
    ii_enum e;
    ii x{};
    ii_enum_debut(base, &e, 0, occ, shell::attr(c, lien), &x);
    while (ii_enum_suivant(&e)) sortie.push_back(x);
    ii_enum_fin(&e);
}

void schema_parcourir(bd_base* base, const ii* schema, int profondeur, uint32_t flags, hierarchie_rappel rappel,
                      void* donnees)
{
    if (flags & 2) rappel(base, schema, profondeur, donnees);
    if (flags & 4) {
        std::vector<ii> diagrammes;
        enfants(base, schema, "repres_velq", "les_diagramme", diagrammes);
        for (const ii& d : diagrammes) rappel(base, &d, profondeur, donnees);
    }
    if (flags & 8) return;
    std::vector<ii> sous;
    enfants(base, schema, "repres_velq", "les_repres_velq_so", sous);
    for (const ii& s : sous) schema_parcourir(base, &s, profondeur + 1, flags, rappel, donnees);
}

}  // namespace

void message_montrer(const std::string& texte)
{
    if (gui_sans_ecran()) {
        std::fprintf(stderr, "qor: %s\n", texte.c_str());
        return;
    }
    std::string titre = shell::liste(LISTE_PRODUIT, 3);
    dlg_alerte2(qor_ctx(), titre.c_str(), texte.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
}

int erreur_afficher(int32_t code, const char* a, const char* b)
{
    switch (code) {
    case ERR_ANNULE:
        return 1;
    case META_ERR_IMAGE:
        message_montrer(message(MSG_METAMODELE, a && *a ? a : "?"));
        return 1;
    case BD_ERR_VALIDATION: {
        std::string journal = journal_texte();
        if (journal.empty()) break;
        message_montrer(shell::liste(LISTE_MESSAGES, MSG_JOURNAL_ERREURS) + "\n" + journal);
        return 1;
    }
    case 287:
        message_montrer(message(MSG_CONNEXION, a, b));
        return 1;
    case ERR_MEMOIRE:
        message_montrer(message(MSG_MEMOIRE, a, b));
        return 1;
    case ERR_FENETRES:
        message_montrer(message(MSG_FENETRES, a, b));
        return 1;
    default:
        break;
    }
    erreur_rapporter(qor_ctx(), code, a, b);
    return 1;
}

bd_base* base_travail_get()
{
    if (!g_base_travail) {
        g_base_travail = data_base_creer(qor_ctx(), modeleur_meta(), 0, nullptr);
        erreurs_regroupement = 1;
    }
    if (g_base_travail) data_base_switch(g_base_travail);
    return g_base_travail;
}

void base_travail_liberer()
{
    if (!g_base_travail) return;
    bd_base* b = g_base_travail;
    g_base_travail = nullptr;
    data_base_liberer(b);
}

fenetre modele_ouvrir(const char* nom, void*, int)
{
    std::FILE* f = std::fopen(nom, "rb");
    if (!f) {
        message_montrer(message(MSG_MODELE_ABSENT, nom, std::strerror(errno)));
        return 0;
    }
    std::fclose(f);
    message_montrer(message(MSG_MODELE_PAS_ENCORE, nom));
    return 0;
}

fenetre modele_ouvrir_dlg() { return 0; }

void modele_trap_base_installer()
{
    bd_trap_add(qor_ctx(), BD_TRAP_BASE_CREER, bd_trap_fn(&trap_base_creer), &g_trap_creer_precedent);
}

void appli_fichiers_init(appli_descripteur*) {}
void stats_trig_installer() {}
void modele_traps_installer() {}
void struct_constantes_init() {}

int schema_racine_get(bd_base* base, ii* racine, const ii* schema)
{
    const meta_attr* su = shell::attr("repres_velq", "le_repres_velq_su");
    *racine = *schema;
    int niveaux = 0;
    ii parent{};
    /* A schema tree is shallow; the bound only stops a loop a damaged model could hold. */
    while (niveaux < 1000 && bdut_join(base, racine, su, &parent)) {
        *racine = parent;
        ++niveaux;
    }
    return niveaux;
}

void hierarchie_parcourir_occ(bd_base* base, const ii* occ, uint32_t flags, hierarchie_rappel rappel, void* donnees)
{
    if (ii_to_pmcomp(base, occ->objet) == shell::comp("projet")) {
        if (flags & 1) rappel(base, occ, 0, donnees);
        std::vector<ii> schemas;
        enfants(base, occ, "projet", "les_repres_velq", schemas);
        const meta_attr* su = shell::attr("repres_velq", "le_repres_velq_su");
        for (const ii& s : schemas)
            if (shell::est_nul(base, &s, su)) schema_parcourir(base, &s, 1, flags, rappel, donnees);
        return;
    }
    schema_parcourir(base, occ, 1, flags, rappel, donnees);
}

int mot_de_passe_demander(bd_base*, const bd_valeur* mot_de_passe, int)
{
    /* Until the Password dialog exists, a protected schema stays closed. */
    return !mot_de_passe || (mot_de_passe->flags & BD_VAL_NUL) ? 1 : 0;
}

int attr_copier_si_nul(bd_base* base, const ii* occ, const meta_attr* a, const ii* autre)
{
    if (!shell::est_nul(base, occ, a)) return 0;
    if (!autre || ii_est_nul(autre)) return 1;
    bd_valeur v{};
    bdut_consulter(base, autre, a, &v);
    if (v.flags & BD_VAL_NUL) return 1;
    v.flags &= ~uint32_t(BD_VAL_CHANGE);
    bdut_modifier(base, occ, a, &v);
    return 0;
}

hmem chaine_concatener(contexte_module* ctx, hmem a, hmem b)
{
    auto texte = [&](hmem h) -> std::string { return h ? static_cast<const char*>(mm_ptr(ctx, h)) : ""; };
    std::string t = texte(a) + texte(b);
    hmem h = mm_alloc(ctx, tag4("TCHN"), t.size() + 1, 0);
    std::memcpy(mm_ptr(ctx, h), t.c_str(), t.size() + 1);
    return h;
}

int schema_ordre(bd_base* base, const ii* a, const ii* b)
{
    if (ii_est_nul(a) || ii_est_nul(b)) return ii_est_nul(a) - ii_est_nul(b);
    const meta_coll* cle = bd_find_pmcoll_type_ordre(base->ctx, shell::comp("repres_velq"), 1, 2);
    return cle ? bdut_pmcoll_compare(base, a, b, cle) : 0;
}

int modele_upgrade_requis(bd_base*, const ii*) { return 0; }
void schema_portees_reecrire(bd_base*, const ii*) {}

/*
** modeller/shell/appli_init.cpp  --  the application descriptor, its completion, the concepts told
**
** Interface (appli.h):  appli, appli_init, noms_meta_lier, appli_concepts_prevenir,
**                       appli_texte_hook
*/
#include "modeller/behaviour/relationnel/comportement_relationnel.h"
#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/dictionary/hvk/dico.h"
#include "modeller/relational/relationnel.h"
#include "modeller/screens/physique/physique.h"
#include "modeller/screens/pages_dico/pages_dico.h"
#include "modeller/screens/pages/pages_schema.h"
#include "modeller/screens/relationnel/relationnel_ecrans.h"
#include "modeller/screens/colonnes/colonnes.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/valeur_afficher.h"
#include "modeller/shell/voisins.h"
#include "modeller/tools/structures/structures.h"
#include "modeller/workmodes/newera/newera.h"
#include "modeller/workmodes/newera/ecrans/svw_ecrans.h"
#include "modeller/workmodes/newera/pages/svw_pages.h"
#include "modeller/workmodes/pmq/ecrans/pmq_ecrans.h"
#include "modeller/screens/cibles/cibles.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/res.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/* The desktop's command ids by action number (0: no command). */
const uint32_t DESKTOP_COMMANDES[58] = {
    32001, 517,  518,  519,  521,  522,  523,  529,  530,  533,  769,  770,   772,   773,  774,
    775,   777,  779,  778,  0,    1037, 0,    1559, 8962, 1027, 1031, 1035,  1036,  0,    1033,
    2561,  2562, 2563, 2564, 1040, 1025, 1538, 525,  0,    1555, 0,    3586,  3585,  0,    0,
    782,   32512, 513, 514,  515,  3844, 3845, 3842, 3850, 3841, 0,    11266, 11269,
};

/* The router's table: the palette tools, then the commands that name an undo step. */
const uint32_t COMMANDES[32][3] = {
    {2000, 0x1, 0},  {2001, 0x1, 1},  {2008, 0x1, 2},  {2003, 0x1, 3},  {2016, 0x1, 4},  {2017, 0x1, 5},
    {2006, 0x1, 6},  {2007, 0x1, 7},  {2018, 0x1, 8},  {2010, 0x1, 10}, {2011, 0x1, 11}, {2013, 0x1, 12},
    {2004, 0x1, 13}, {2015, 0x1, 14}, {2014, 0x1, 15}, {2019, 0x1, 18}, {2012, 0x1, 19}, {2020, 0x1, 20},
    {2021, 0x1, 21}, {3329, 0x8, 22}, {3330, 0x8, 23}, {3331, 0x8, 24}, {1537, 0x8, 26}, {6915, 0x8, 27},
    {6918, 0x8, 28}, {6916, 0x8, 29}, {1553, 0x8, 31}, {6663, 0x8, 32}, {1799, 0xA, 33}, {1802, 0xA, 34},
    {2056, 0x0, 35}, {1538, 0x8, 36},
};

// These two vectors own the arrays that `concepts` and `attributs` of the descriptor point into.
// appli_init sizes them before it takes their addresses, so resizing either one afterwards would
// leave the descriptor with dangling pointers.
std::vector<meta_comp*> g_concepts;
std::vector<meta_attr*> g_attributs;

// Runs as the initializer of g_appli, during static initialization, so it sets constants and
// addresses and leaves whatever needs a module context to appli_init. `d{}` zeroes the record
// first: a field not set here starts as 0 or null, which appli_init relies on when it tests
// `d->meta`.
appli_descripteur descripteur_initial()
{
    appli_descripteur d{};
    d.id_menu_bureau = 1003;
    d.id_menu_second = 1005;
    d.mot11 = 1;
    d.mot12 = 21084;
    d.texte_hook = &appli_texte_hook;
    d.nb_palettes = 11;
    d.palettes = palettes_table();
    d.mots23_26[0] = 21099;
    d.mots27_45[15] = 48;
    d.id_menu_schema = 1000;
    d.desktop_commandes = DESKTOP_COMMANDES;
    d.liste_noms = 8650;
    d.liste_produit = 21002;
    d.liste_cartouche = 21098;
    d.classe.interactif = 1;
    d.classe.cinq = 5;
    d.classe.soixante_sept = 67;
    d.classe.taille_vue = 384;
    d.classe.nouveau = &schema_fen_nouveau;
    d.classe.fermer = &schema_fen_fermer;
    d.classe.relire = &schema_fen_relire;
    // The table is passed as flat words, three to a row, so the 32 counts rows and not words. It
    // must change together with the number of rows in COMMANDES.
    d.commandes = {&COMMANDES[0][0], 32, 20000, {}};
    const intptr_t suite[16] = {25, 10080, 21008, 10999, 10089, 10090, 10095, 43, 10150, 21009, 12, 21015, 21031, 0, 0,
                                21036};
    // The copy takes its size from `suite`, so `suite` and mots83_98 must keep the same element
    // type and the same 16 entries.
    std::memcpy(d.mots83_98, suite, sizeof suite);
    d.version_donnees = "3.0";
    d.cible_racine = &cible_racine_noter;
    return d;
}

appli_descripteur g_appli = descripteur_initial();

using dispatch_fn = int (*)(const ii* occ, intptr_t* message);

}  // namespace

appli_descripteur* appli()
{
    return &g_appli;
}

// The string list is read as groups: the first name after an empty entry is a concept, the names
// that follow are its attributes, and an empty entry closes the group. For example "A", "x", "y",
// "", "B", "z" gives concepts A, B and attributes x, y, z. Slots are handed out in list order, so
// inserting a name shifts the index of the later ones of its kind. The caller must supply arrays
// large enough for the list, since no size is passed.
void noms_meta_lier(meta_comp** concepts, meta_attr** attributs)
{
    contexte_module* ctx = qor_ctx();
    uint32_t nb = sys_get_str_nb2(ctx, nullptr, LISTE_META_NOMS);
    uint32_t nc = 0, na = 0;
    const meta_comp* courant = nullptr;
    for (uint32_t i = 0; i < nb; ++i) {
        std::string nom = shell::liste(LISTE_META_NOMS, i);
        if (nom.empty()) {
            // Forgetting the concept is what makes the next name a concept again; several empty
            // entries in a row do no harm.
            courant = nullptr;
            continue;
        }
        if (!courant) {
            courant = shell::comp(nom.c_str());
            concepts[nc++] = const_cast<meta_comp*>(courant);
            continue;
        }
        const meta_attr* a = bd_pmattr_from_nom_tf(ctx, courant, nom.c_str(), bd_tool_filter(ctx));
        if (!a) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no attribute", (std::string(courant->nom) + "." + nom).c_str());
        attributs[na++] = const_cast<meta_attr*>(a);
    }
}

// Calls each selected procedure with a null occurrence, which marks the message as meant for the
// concept itself and not for one of its occurrences. Without a current meta-model nobody is told.
void appli_concepts_prevenir(int evenement, void* donnees)
{
    contexte_module* ctx = qor_ctx();
    meta_modele* mm = meta_courant(ctx);
    if (!mm) return;
    uint32_t filtre = bd_tool_filter(ctx);
    for (meta_comp& c : meta_records<meta_comp>(mm)) {
        // One shared bit is enough to be told: a concept with filter 4 is called when the
        // program's filter is 6 (4 & 6 = 4) and skipped when it is 3 (4 & 3 = 0).
        if (!(c.tool_filter & filtre) || !c.pmdispatch) continue;
        meta_procedure p = c.pmdispatch->proc;
        /* A concept whose behaviour is not built yet has no triggers to register. */
        if (!p || !meta_proc_est_construite(p)) continue;
        // The message lives on this stack frame for the one call, so a procedure may keep
        // `donnees` but not the address of the message.
        intptr_t message[2] = {evenement, reinterpret_cast<intptr_t>(donnees)};
        reinterpret_cast<dispatch_fn>(p)(nullptr, message);
    }
}

// Completes the record in dependency order: the meta-model, then the handle tables looked up in
// it, then the menus, then the triggers, and last the concepts.
void appli_init(appli_descripteur* d)
{
    contexte_module* ctx = qor_ctx();
    // A meta-model already present in the descriptor is kept; the current one only fills an empty
    // field.
    if (!d->meta) d->meta = meta_courant(ctx);
    // No handler is supplied here: the call serves to reach the cell of the switch hook, and the
    // handler found there is run at once with the descriptor's meta-model.
    reinterpret_cast<meta_hook_switch>(*meta_trap_add(ctx, META_HOOK_SWITCH, nullptr, nullptr))(ctx, d->meta);
    appli_init_fait();

    uint32_t nb = sys_get_str_nb2(ctx, nullptr, LISTE_META_NOMS);
    // An entry of the list yields at most one concept or one attribute, so nb slots suffice for
    // either table. The extra one leaves a null after the last handle and keeps data() usable when
    // the list is empty.
    g_concepts.assign(nb + 1, nullptr);
    g_attributs.assign(nb + 1, nullptr);
    d->concepts = g_concepts.data();
    d->attributs = g_attributs.data();
    noms_meta_lier(d->concepts, d->attributs);
    appli_fichiers_init(d);

    /* The graphic concepts answer through the diagram's drawing handlers. */
    graphique_dispatch_lier();

    menu_get(ctx, &d->menu_bureau, nullptr, int32_t(d->id_menu_bureau));
    menu_get(ctx, &d->menu_schema, nullptr, int32_t(d->id_menu_schema));
    menu_get(ctx, &d->menu_second, nullptr, int32_t(d->id_menu_second));

    schema_descripteur_init(d);
    trig_vues_installer();
    stats_trig_installer();
    menus_index_construire(d);
    // Comes last so that the concepts receive a descriptor whose handles and menus are already
    // filled in.
    appli_concepts_prevenir(1, d);
}

// `donnees` must have exactly the layout of requete_texte, because the cast checks nothing.
// Request 1 answers yes or no about the occurrence, request 2 asks for the text of a value, and
// other requests return 0, as do a missing base or occurrence.
int appli_texte_hook(int requete, void* donnees)
{
    struct requete_texte {
        bd_base* base;
        const ii* occ;
        const meta_attr* attribut;
        char* texte;
        size_t taille;
    };
    auto* r = static_cast<requete_texte*>(donnees);
    if (!r || !r->base || !r->occ) return 0;
    const meta_comp* c = ii_to_pmcomp(r->base, r->occ->objet);
    if (requete == 1) {
        if (c != shell::comp_si("categ_action") && c != shell::comp_si("symbole")) return 0;
        ii schema{}, racine{};
        if (!bdut_join(r->base, r->occ, c->pmetoile, &schema)) return 0;
        // The root itself is not used; only the return code counts, and 0 from schema_racine_get
        // becomes the answer 1.
        return schema_racine_get(r->base, &racine, &schema) == 0 ? 1 : 0;
    }
    if (requete != 2) return 0;
    /* A value's text is the same in a report as in a screen's list. */
    rapport_requete q{};
    q.operation = RAPPORT_CB_VALEUR;
    q.base = r->base;
    q.occ = r->occ;
    q.attribut = r->attribut;
    q.texte = r->texte;
    q.taille = r->taille;
    return appli_rapport_cb(&q);
}

// Ties the procedure names to their addresses. The strings are the lookup keys, so renaming a C++
// function does not require changing its string, while changing the string breaks the link. The
// casts hide the real signatures, so a caller must cast back to the exact type.
void shell_procedures_enregistrer()
{
    meta_callbacks_enregistrer("ecran_page_exec", reinterpret_cast<meta_procedure>(&ecran_page_exec));
    meta_callbacks_enregistrer("zoq_obj_diagramme", reinterpret_cast<meta_procedure>(&zoq_obj_diagramme));
    relationnel_procedures_enregistrer();
    relationnel_comportement_enregistrer();
    formes_procedures_enregistrer();
    structures_procedures_enregistrer();
    pages_dico_procedures_enregistrer();
    pages_schema_procedures_enregistrer();
    ecrans_relationnels_enregistrer();
    colonnes_procedures_enregistrer();
    newera_procedures_enregistrer();
    svw_procedures_enregistrer();
    svw_pages_procedures_enregistrer();
    pmq_procedures_enregistrer();
    cibles_procedures_enregistrer();
    dico_procedures_enregistrer();
    dictionnaire_procedures_enregistrer();
    physique_procedures_enregistrer();
}

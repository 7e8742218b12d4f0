/*
** addins/uniface/uni_entree.cpp  --  the add-in's three entries, its module state, and the dialog loop
**
** The one command opens the four-page wizard.  The wizard is shown again
** after a validation, after a forward run that did not complete (its file
** dialog cancelled, its generation failed) and after a reverse run that
** asks for it, each time on the page the user left; a finished run ends
** the command with its message.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/port.h"
#include "platform/base/sys_str.h"

#include <cstring>

uni_globaux g_uni;

std::string uni_liste(uint32_t liste, uint32_t indice, size_t max)
{
    char t[1024] = "";
    sys_get_str_ind2(g_uni.ctx, g_uni.module, t, sizeof t, liste, indice);
    std::string s = t;
    if (s.size() > max) s.resize(max);
    return s;
}

uint32_t uni_liste_nb(uint32_t liste) { return sys_get_str_nb2(g_uni.ctx, g_uni.module, liste); }

std::string uni_chaine(uint32_t id, size_t max)
{
    char t[1024] = "";
    sys_get_str2(g_uni.ctx, g_uni.module, t, sizeof t, id);
    std::string s = t;
    if (s.size() > max) s.resize(max);
    return s;
}

void uni_image_dessiner(fenetre dlg, fen_evt* e, pixmap_h image)
{
    using dessiner_fn = void (*)(fenetre, fen_evt*, intptr_t, intptr_t);
    uni_service<dessiner_fn>(ADDIN_ASSISTANT_IMAGE_DESSINER)(dlg, e, intptr_t(image), 0);
}

int uni_cible_uniface(const ii& schema)
{
    bd_base* b = g_uni.base;
    if (!b || ii_est_nul(&schema)) return 0;
    const meta_attr* le_sgbd = depot_attr(g_uni.ctx, "repres_velq", "le_sgbd");
    const meta_attr* id = depot_attr(g_uni.ctx, "sgbd", "id");
    ii sgbd = depot_joindre(b, schema, le_sgbd);
    if (ii_est_nul(&sgbd)) return 0;
    bool nul = false;
    int64_t numero = depot_entier(b, sgbd, id, &nul);
    if (nul) return 0;
    uni_catalogue_entree entree{};
    using trouver_fn = int (*)(uni_catalogue_entree*, int32_t);
    if (!uni_service<trouver_fn>(ADDIN_CIBLE_TROUVER)(&entree, int32_t(numero))) return 0;
    return entree.id_racine == UNI_RACINE_CIBLE;
}

namespace {

void message(const char* texte)
{
    std::string titre = uni_chaine(UNI_CHAINE_TITRE, 19);
    dlg_alerte2(g_uni.ctx, titre.c_str(), texte, 3, 1, 1, 0, 0);
}

/* Brings the window of the new schema's diagram to the front, when it has one. */
void schema_montrer(const ii& schema)
{
    ii diagramme = depot_joindre(g_uni.base, schema, depot_attr(g_uni.ctx, "repres_velq", "les_diagramme"));
    if (ii_est_nul(&diagramme)) return;
    using fen_repres_get_fn = addin_appelant* (*)(const ii*);
    addin_appelant* f = uni_service<fen_repres_get_fn>(ADDIN_FEN_REPRES_GET)(&diagramme);
    if (!f || !f->fen_parent) return;
    /* The diagram's window is the parent's child whose record is this one. */
    fenetre parent = f->fen_parent;
    for (int i = 0; i < fen_nb_enfants(parent); ++i) {
        fenetre w = fen_enfant(parent, i);
        if (w && hmem(fen_get_data(w, 0)) == f->handle) {
            fen_set_active(parent, w);
            return;
        }
    }
}

/* Runs the wizard until the user cancels it or a run has finished. */
void dialogue_boucle(uni_choix& choix, onglet_descripteur& d)
{
    for (;;) {
        int fini = onglet_do(&d, fen_get_top(g_uni.ctx, 1));
        d.page_initiale = d.page_courante;
        if (!fini && choix.sens != SENS_VALIDER) return;
        if (choix.inverse_resultat == 1) {
            choix.inverse_resultat = 0;
            d.page_initiale = 3;
            choix.sens = SENS_INVERSE;
            continue;
        }
        if (choix.options_directes && choix.options_directes->refaire) {
            choix.options_directes->refaire = 0;
            if (choix.sens == SENS_VALIDER) {
                d.page_initiale = 2;
                choix.sens = SENS_DIRECT;
            }
            continue;
        }
        if (choix.sens == SENS_VALIDER) {
            uni_valider(&choix);
            d.page_initiale = 2;
            choix.sens = SENS_DIRECT;
            continue;
        }
        if (choix.sens == SENS_DIRECT) message(uni_liste(UNI_LISTE_DIRECT, 1).c_str());
        if (choix.sens == SENS_INVERSE && !ii_est_nul(&g_uni.schema_cree)) {
            schema_montrer(g_uni.schema_cree);
            message(uni_liste(UNI_LISTE_MESSAGES, 1, 39).c_str());
        }
        return;
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int addins_alloc(contexte_module*, addin_bloc*, int32_t version)
{
    return version == ADDIN_VERSION ? 1 : 0;
}

__attribute__((visibility("default"))) void addins_main(contexte_module* ctx, fen_repres* appelant,
                                                         addin_bloc* bloc)
{
    g_uni.ctx = ctx;
    g_uni.bloc = bloc;
    g_uni.module = bloc->bibliotheque;
    g_uni.meta_attributs = bloc->meta_attributs;
    g_uni.meta_composantes = bloc->meta_composantes;
    auto* a = reinterpret_cast<addin_appelant*>(appelant);
    g_uni.base = a ? a->base : nullptr;

    uni_choix choix;
    choix.sens = a ? SENS_DIRECT : SENS_INVERSE;
    choix.appelant = a;
    pixmap_load(ctx, &choix.image_directe, nullptr, UNI_BITMAP_DIRECT);
    pixmap_load(ctx, &choix.image_inverse, nullptr, UNI_BITMAP_INVERSE);
    g_uni.schema_cree = ii{};
    g_uni.schema_cree.flags = II_NUL;

    onglet_page pages[4];
    const int32_t ids[4] = {UNI_DLG_ACCUEIL, UNI_DLG_AVERTISSEMENT, UNI_DLG_DIRECT, UNI_DLG_INVERSE};
    const fen_proc procs[4] = {uni_accueil_proc, uni_avertissement_proc, options_page_proc, uni_inverse_proc};
    int (*const oks[4])(void*) = {nullptr, nullptr, forward_ok, reverse_ok};
    for (int i = 0; i < 4; ++i) pages[i] = onglet_page{ids[i], procs[i], oks[i], &choix, g_uni.module};
    onglet_descripteur d;
    d.ctx = ctx;
    d.style = ONGLET_ASSISTANT;
    d.page_initiale = 0;
    d.nb_pages = 4;
    d.pages = pages;

    struct nettoyer {
        uni_choix& c;
        ~nettoyer()
        {
            options_liberer(c.options_directes);
            c.options_directes = nullptr;
            if (c.image_directe) pixmap_detruire(c.image_directe);
            if (c.image_inverse) pixmap_detruire(c.image_inverse);
        }
    } fin{choix};
    dialogue_boucle(choix, d);
}

/* The add-in keeps nothing between commands. */
__attribute__((visibility("default"))) void addins_dealloc(contexte_module*, addin_bloc*) {}

}

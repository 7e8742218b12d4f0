/*
** modeller/diagram/fenetres.cpp  --  the open diagram windows as a set: Window menu, titles, closing
**
** Titles are built from the project's number and the name its file was
** opened under (work attribute 9001 of the project), or the shared
** repository's project and model numbers.  Closing the last shown diagram
** of a model closes the model, asking first when it changed; closing any
** other only hides its diagram, so that the representation keeps one.
**
** Interface (diagramme.h):  menu_fenetres_maj, menu_fenetre_activer, fen_titre_construire,
**     fen_titre_complet, fen_titre_maj, fen_titres_projet_maj, projet_nom_defaut,
**     fen_fermer, projet_fermer, diagrammes_collecter, fen_repres_montres_nb,
**     schema_courant_get, fen_top_base_activer
*/
#include "modeller/diagram/diagram_int.h"
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

/* The Window menu's state: its static items and the first window id. */
struct menu_fenetres_etat {
    menu_h menu = 0;
    // -1 means the static items have not been counted yet, which makes the next menu_fenetres_maj
    // measure the menu.
    int nb_statiques = -1;
    // The item with this id stands for no window; the window numbered n gets the id premier + n.
    int32_t premier = 0;
    int nb_ajoutes = 0;
} g_menu;

std::string nom_fichier_projet(bd_base* base, const ii* projet)
{
    const meta_comp* c = dg::comp("projet");
    // Not all bases have this attribute, so its presence is tested before the read. An empty
    // result covers both a missing attribute and a project without a name.
    if (!bd_attr_find(base, c, ATTR_FICHIER_PROJET)) return {};
    uint8_t tampon[BD_LONGUEUR_MAX] = {};
    if (!bd_info_get(base, projet, ATTR_FICHIER_PROJET, tampon)) return {};
    hmem h = 0;
    // The buffer holds a memory handle rather than the text itself; memcpy takes it out without
    // assuming the buffer's alignment.
    std::memcpy(&h, tampon, sizeof h);
    /* The read handed over one reference of the text. */
    std::string nom = h && mm_est_valide(h) ? std::string(static_cast<const char*>(mm_ptr(base->ctx, h))) : std::string();
    // Released only after the text has been copied into the string, since the pointer from mm_ptr
    // belongs to this handle.
    if (h && mm_est_valide(h)) mm_decr_refc(base->ctx, h);
    return nom;
}

/* Every diagram window, front first. */
std::vector<::fenetre> fenetres_diagramme()
{
    std::vector<::fenetre> v;
    ::fenetre bureau = fen_get_top(dg::ctx(), FEN_BUREAU);
    if (!bureau) return v;
    for (int i = 0; i < fen_nb_enfants(bureau); ++i) {
        ::fenetre w = fen_enfant(bureau, i);
        // Both tests are needed: the desktop can hold other documents, and callers read the window
        // data of these results as a record handle.
        if (fen_get_type(w) == FEN_DOCUMENT && fen_get_proc(w) == &schema_fen_proc) v.push_back(w);
    }
    return v;
}

}  // namespace

/* ---- the Window menu ------------------------------------------------------- */

void menu_fenetres_maj(menu_h menu)
{
    // Without a menu from the caller, the submenu is looked up in the application's diagram menu,
    // and created there if the entry exists but has none.
    if (!menu) {
        appli_descripteur* d = appli();
        if (!d->menu_schema) return;
        if (menu_get_menu(d->menu_schema, GROUPE_FENETRES, &menu) != 1 || !menu) {
            /* The Window popup has no static items, so its submenu is made on first use. */
            if (!menu_valid_id(d->menu_schema, GROUPE_FENETRES)) return;
            menu_creer_avec_texte(dg::ctx(), &menu, "", 0);
            menu_set_menu(d->menu_schema, GROUPE_FENETRES, menu);
        }
    }
    // On the first call, or for another menu, the items present are taken as the static ones. They
    // must therefore be counted before any window is added, otherwise the windows would become
    // permanent entries.
    if (g_menu.menu != menu || g_menu.nb_statiques < 0) {
        g_menu = menu_fenetres_etat{};
        g_menu.menu = menu;
        g_menu.nb_statiques = menu_get_nb_item(menu);
        // New ids follow the last static one. If that is 105, premier is 106 and the windows get
        // 107, 108 and so on. An empty menu starts from GROUPE_FENETRES instead.
        int32_t dernier = g_menu.nb_statiques ? menu_get_id(menu, g_menu.nb_statiques - 1) : int32_t(GROUPE_FENETRES);
        g_menu.premier = dernier + 1;
    } else {
        while (menu_get_nb_item(menu) > g_menu.nb_statiques) menu_retirer(menu, menu_get_nb_item(menu) - 1);
    }
    menu_ajouter(menu, -1, g_menu.premier, 2, 0, nullptr);
    ::fenetre bureau = fen_get_top(dg::ctx(), FEN_BUREAU), active = 0;
    if (bureau) fen_get_active(bureau, &active);
    int n = 0;
    // The children are walked from last to first, the reverse of fenetres_diagramme.
    if (bureau)
        for (int i = fen_nb_enfants(bureau); i-- > 0;) {
            ::fenetre w = fen_enfant(bureau, i);
            int genre = fen_get_type(w);
            // Skipped before n is incremented, so the numbers shown and the ids have no gaps.
            if (genre == FEN_BUREAU || genre == FEN_PALETTE || genre == FEN_TEXTE) continue;
            ++n;
            char titre[242] = {};
            fen_get_titre(w, titre, sizeof titre);
            // The first nine windows get a digit as mnemonic, such as "&3 " before the title; from
            // the tenth on the title stands alone.
            std::string texte = n <= 9 ? "&" + std::to_string(n) + " " + titre : std::string(titre);
            /* 241 characters in all, counted whole: the number before the title
            ** must not leave half a letter at the end of a long one. */
            const char* fin = str_car_fin(dg::ctx(), texte.c_str(), 241);
            texte.resize(size_t(fin - texte.c_str()));
            // The window handle travels as the item's extra value, which menu_fenetre_activer
            // reads back.
            menu_ajouter(menu, -1, g_menu.premier + n, 1, w == active, texte.c_str(), 0, intptr_t(w));
        }
    g_menu.nb_ajoutes = n;
}

int menu_fenetre_activer(::fenetre, int32_t id)
{
    // Accepts only the ids given to windows by the last update: with premier 106 and three
    // windows, 107 to 109. A 0 result tells the caller that the id was not handled.
    if (!g_menu.menu || id <= g_menu.premier || id > g_menu.premier + g_menu.nb_ajoutes) return 0;
    ::fenetre w = ::fenetre(menu_get_extra(g_menu.menu, id));
    // The window may have been destroyed since the menu was filled.
    if (!w || !fen_existe(w)) return 0;
    fen_set_active(fen_get_parent(w), w);
    return 1;
}

/* ---- titles --------------------------------------------------------------------- */

void fen_titre_construire(char* tampon, size_t taille, const ii* diagramme, int detail)
{
    if (!taille) return;
    // The buffer is emptied first, so an empty title is how callers learn that no record was
    // found.
    tampon[0] = 0;
    // The record is searched in the current base, so a caller must have made the diagram's base
    // current beforehand.
    bd_base* base = data_base_courante(dg::ctx());
    fen_repres* f = base ? fen_repres_chercher(base, diagramme) : nullptr;
    if (!f) return;
    contexte_module* c = dg::ctx();
    // A project without a chunk of its own is shown with number 0.
    uint32_t no_projet = bdut_is_chunk(base, &f->projet) ? bd_get_no_projet(base, &f->projet) : 0;
    std::string t;
    // A shared base takes its title from the project and model numbers plus a mark, and detail has
    // no effect there. Otherwise detail chooses whether the file name is added to the project
    // number.
    if (base->partage) {
        uint32_t no_modele = bdut_is_chunk(base, &f->repres_racine) ? bd_get_no_modele(base, &f->repres_racine, nullptr) : 0;
        std::string marque = dg::chaine(CHAINE_VERROU);
        t = str_fmt_texte(c, dg::liste(LISTE_TITRES, 5).c_str(), &no_projet, &no_modele, marque.c_str());
    } else if (detail) {
        std::string nom = nom_fichier_projet(base, &f->projet);
        t = str_fmt_texte(c, dg::liste(LISTE_TITRES, 2).c_str(), &no_projet, nom.c_str());
    } else {
        t = str_fmt_texte(c, dg::liste(LISTE_TITRES, 4).c_str(), &no_projet);
    }
    std::strncpy(tampon, t.c_str(), taille - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set here.
    tampon[taille - 1] = 0;
}

void fen_titre_complet(char* tampon, size_t taille, const ii* diagramme, int detail)
{
    fen_titre_construire(tampon, taille, diagramme, detail);
    /* No record, no window to title. */
    if (!taille || !tampon[0]) return;
    char nom[512] = "";
    appli_descripteur* d = appli();
    // The application can supply a name through this optional hook. If it leaves nom empty, the
    // title built above stands unchanged.
    if (d && d->classe.titre) d->classe.titre(nom, sizeof nom, diagramme);
    if (!nom[0]) return;
    constexpr uint32_t LISTE_PRODUIT = 21002, ENTREE_ESPACE = 9;   /* "%0 %1" */
    const std::string titre = tampon;
    std::string n = nom, t;
    /* A name ending in '-' is marks without a path: they follow the title with a blank only. */
    if (n.back() == '-') {
        // The final '-' is only a signal and is not shown: the name "abc-" appears after the title
        // as "abc".
        n.pop_back();
        t = str_fmt_texte(dg::ctx(), dg::liste(LISTE_PRODUIT, ENTREE_ESPACE).c_str(), titre.c_str(), n.c_str());
    } else {
        t = str_fmt_texte(dg::ctx(), dg::liste(LISTE_TITRES, 1).c_str(), titre.c_str(), n.c_str());
    }
    std::strncpy(tampon, t.c_str(), taille - 1);
    tampon[taille - 1] = 0;
}

void fen_titre_maj(const ii* diagramme)
{
    bd_base* base = data_base_courante(dg::ctx());
    fen_repres* f = base ? fen_repres_chercher(base, diagramme) : nullptr;
    if (!f || !f->fenetre || !fen_existe(f->fenetre)) return;
    char titre[512];
    fen_titre_complet(titre, sizeof titre, diagramme, 1);
    fen_set_titre(f->fenetre, titre);
}

void fen_titres_projet_maj(bd_base* base, const ii* projet)
{
    fen_repres* tous[1024];
    // The result is capped at the array's size, so the loop stays inside it even if a larger
    // number is returned.
    uint32_t n = std::min<uint32_t>(fen_repres_enumerer(tous, 1024), 1024);
    // Handles are kept instead of pointers, because a record may disappear while another title is
    // being built; each one is resolved again just before use.
    std::vector<hmem> handles;
    for (uint32_t i = 0; i < n; ++i)
        if (tous[i]->base == base && (!projet || dg::meme(tous[i]->projet, *projet)) && tous[i]->fenetre)
            handles.push_back(tous[i]->handle);
    // fen_titre_maj searches the current base, so the given base is made current for the loop and
    // the earlier one is restored afterwards.
    bd_base* avant = data_base_switch(base);
    for (hmem h : handles) {
        try {
            erreur_cadre cadre(dg::ctx());
            fen_repres* f = fen_repres_de_handle(h);
            if (f && bd_pii_existe(base, &f->diagramme)) fen_titre_maj(&f->diagramme);
        } catch (const erreur_qor&) {
            /* One window's title that cannot be built leaves the others retitled. */
        }
    }
    if (avant) data_base_switch(avant);
}

void fen_titres_maj(bd_base* base, const ii* projet) { fen_titres_projet_maj(base, projet); }

// Gives the project the default name with the lowest number no other project uses. If the names
// ending in 1 and 3 are taken, it gets 2. Shared bases, and bases without the file attribute, are
// left alone.
void projet_nom_defaut(bd_base* base, const ii* projet)
{
    const meta_comp* c = dg::comp("projet");
    if (base->partage || !bd_attr_find(base, c, ATTR_FICHIER_PROJET)) return;
    std::vector<std::string> pris;
    for (uint32_t i = 0; i < bd_get_nb_projet(base); ++i) {
        ii p{};
        bd_get_ii_projet(base, i, &p);
        // The project's own name is left out, so it does not block the number it already has.
        if (!dg::meme(p, *projet)) pris.push_back(nom_fichier_projet(base, &p));
    }
    std::string base_nom = dg::liste(LISTE_TITRES, 0);
    // The list of taken names is finite, so a free number is found after at most one more try than
    // there are names.
    for (uint32_t n = 1;; ++n) {
        std::string nom = base_nom + std::to_string(n);
        if (std::find(pris.begin(), pris.end(), nom) == pris.end()) {
            fic_nom_projet_ecrire(base, projet, nom.c_str());
            return;
        }
    }
}

/* ---- closing --------------------------------------------------------------------- */

uint32_t fen_repres_montres_nb(bd_base* base, const ii* representation)
{
    uint32_t n = 0;
    const meta_attr* montre = dg::ad("est_montre");
    // The flag 1 asks for diagrams, including those of the representations below this one. The
    // vector belongs to this function, which frees it before returning.
    hmem v = diagrammes_collecter(base, representation, 1);
    for (uint32_t i = 0; i < vec_get_nb(base->ctx, v); ++i) {
        ii d = dg::ii_de(*static_cast<db_objet*>(vec_get_ptr(base->ctx, v, i)));
        // A diagram whose est_montre has no value counts as shown.
        if (dg::lire_bool(base, &d, montre, true)) ++n;
    }
    vec_liberer(base->ctx, v);
    return n;
}

int fen_fermer(fen_repres* f, int fermeture_fenetre)
{
    bd_base* base = f->base;
    data_base_switch(base);
    // Done before anything is hidden or closed, while the record and its window are still there.
    fen_textes_valider(f);
    int r = 1;
    // Hiding applies only to the closing of a window, and only if the shown count is not exactly
    // 1. With two diagrams shown the first is hidden; closing the second then goes through
    // projet_fermer.
    if (fermeture_fenetre && fen_repres_montres_nb(base, &f->repres_racine) != 1) {
        const ii d = f->diagramme;
        r = dg::transaction(base, nullptr, [&] { dg::ecrire_entier(base, &d, dg::ad("est_montre"), 0); }) ? 1 : 0;
    } else {
        r = projet_fermer(f);
    }
    // The record may be gone after projet_fermer, so f is not used from here on; the base to make
    // current is found from the front window.
    fen_top_base_activer();
    return r;
}

// Returns 0 when the closing was refused or cancelled and 1 when it may be taken as done. A null
// record closes the models one after another by calling itself, and stops at the first refusal.
int projet_fermer(fen_repres* f)
{
    contexte_module* c = dg::ctx();
    if (!f) {
        /* Every model of every record, until one refuses. */
        for (;;) {
            fen_repres* tous[1];
            // The enumeration restarts on each pass, since closing one model may remove several
            // records. The work is done when no record is left.
            if (fen_repres_enumerer(tous, 1) == 0) return 1;
            fen_repres_garde g(tous[0]);
            ++tous[0]->verrous;
            data_base_switch(tous[0]->base);
            if (!projet_fermer(tous[0])) return 0;
        }
    }
    fen_repres_garde garde(f);
    ++f->verrous;
    bd_base* base = f->base;
    data_base_switch(base);
    if (f->fenetre) {
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        // The child windows are asked first, and one that refuses stops the closing before any
        // question about saving.
        if (fen_nb_enfants(f->fenetre) && !fm_send_enfants(f->fenetre, &fermer, 0)) return 0;
    }
    // A change in either the model or its project is enough to ask.
    bool change = (bdut_is_chunk(base, &f->repres_racine) && bd_chunk_has_changed(base, &f->repres_racine)) ||
                  (bdut_is_chunk(base, &f->projet) && bd_chunk_has_changed(base, &f->projet));
    if (change && !base->partage) {
        char titre[512];
        fen_titre_construire(titre, sizeof titre, &f->diagramme, 1);
        std::string q = str_fmt_texte(c, dg::chaine(CHAINE_MODIFICATIONS).c_str(), titre);
        int rep = dlg_alerte2(c, nullptr, q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_OUI);
        // Cancel keeps the model open. Yes goes on only if the check passes and the save does not
        // return 2. No passes both tests and closes without saving.
        if (rep == REP_ANNULER) return 0;
        if (rep == REP_OUI) {
            if (!modele_sauver_verifier(f)) return 0;
            if (modele_sauver_dlg(f, 0, 0) == 2) return 0;
            // The save may have made the record disappear. Nothing is then left to close, and f
            // must not be read again.
            if (!fen_repres_de_handle(garde.get() ? garde.get()->handle : 0)) return 1;
        }
    }
    // Copied out of the record, because closing the model can take the record with it.
    const ii projet = f->projet, modele = f->repres_racine;
    fic_info_ecrire(base, &projet, &modele, nullptr, 1);
    // The steps above may have made another base current, so the model's base is selected again
    // before the closing.
    data_base_switch(base);
    modele_fermer_base(&modele);
    return 1;
}

// Walks the representation and those below it, depth first, starting with the object itself. A
// nonzero drapeau collects the diagrams of each, zero the representations themselves. The caller
// owns the returned vector and must release it with vec_liberer.
hmem diagrammes_collecter(bd_base* base, const ii* objet, int drapeau)
{
    contexte_module* c = base->ctx;
    hmem v = 0;
    vec_allouer(c, &v, 0, sizeof(db_objet), 64, 4);
    const meta_attr* so = dg::attr("repres_velq", "les_repres_velq_so");
    const meta_attr* diagrammes = dg::attr("repres_velq", "les_diagramme");
    // An explicit stack replaces recursion, so a deep hierarchy does not use up the call stack.
    std::vector<ii> pile{*objet};
    while (!pile.empty()) {
        ii r = pile.back();
        pile.pop_back();
        if (drapeau) {
            ii d{};
            ii_enum e;
            ii_enum_debut(base, &e, 0, &r, diagrammes, &d);
            while (ii_enum_suivant(&e)) vec_inserer(c, v, -1, &d.objet);
            ii_enum_fin(&e);
        } else {
            vec_inserer(c, v, -1, &r.objet);
        }
        ii s{};
        ii_enum e;
        std::vector<ii> sous;
        ii_enum_debut(base, &e, 0, &r, so, &s);
        while (ii_enum_suivant(&e)) sous.push_back(s);
        ii_enum_fin(&e);
        // Pushed in reverse so that the first child is popped first. For a root R with children A
        // and B, where A has a child C, the order is R, A, C, B.
        for (auto it = sous.rbegin(); it != sous.rend(); ++it) pile.push_back(*it);
    }
    return v;
}

int schema_courant_get(ii* representation)
{
    // Set to null first, so the caller gets a defined value even when 0 is returned.
    if (representation) *representation = ii{II_NUL, bd_type_ii(), 0, 0};
    std::vector<::fenetre> v = fenetres_diagramme();
    if (v.empty()) return 0;
    fen_repres* f = fen_repres_de_handle(hmem(fen_get_data(v.front(), 0)));
    if (!f) return 0;
    if (representation) *representation = f->repres;
    // As a side effect, the base of the front diagram becomes the current one.
    if (f->base) data_base_switch(f->base);
    return 1;
}

void fen_top_base_activer()
{
    std::vector<::fenetre> v = fenetres_diagramme();
    if (v.empty()) return;
    fen_repres* f = fen_repres_de_handle(hmem(fen_get_data(v.front(), 0)));
    // A front window whose base is marked unusable, or which has no base, leaves the current base
    // as it is; the windows behind it are not tried.
    if (f && f->base && !fen_base_inutilisable(f)) data_base_switch(f->base);
}

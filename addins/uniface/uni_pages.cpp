/*
** addins/uniface/uni_pages.cpp  --  the wizard's pages: first choice, warning, forward options, reverse
**
** Page 0 chooses the direction; Next leads to the forward options only
** when the schema is bound to the Uniface target system, else to the
** warning page, whose one way out is Back.  Back from either options page
** returns to page 0 without passing the warning.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

namespace {

/* Items. */
enum : int32_t {
    ACC_DIRECT = 4, ACC_INVERSE = 5, ACC_IMAGE = 6,
    AV_TEXTE = 5, AV_IMAGE = 4,
    // The radio groups are passed as first and last item, so OPT_X to OPT_U must stay consecutive.
    // The CIF version pair has no entry here: VERSION_CIF1 (14) and VERSION_CIF2 (15) serve both
    // as item numbers and as the stored value.
    OPT_DEFAUT = 4, OPT_VALIDER = 5, OPT_X = 6, OPT_XC = 7, OPT_I = 8, OPT_U = 9, OPT_DECL_ENTITES = 10,
    OPT_DECL_CHAMPS = 11, OPT_PATRONS = 12, OPT_COMMENTAIRES = 13, OPT_NOM = 20, OPT_IMAGE = 26,
    INV_IMAGE = 25, INV_CHOISIR = 4, INV_DEFAUT = 10, INV_FICHIER = 15, INV_VERSION = 16, INV_SCHEMA = 17,
    INV_CASE_PREMIERE = 5, INV_V6 = 21, INV_V7 = 22,
};

// Data word 0 of a page window holds the tab descriptor; callers test the result for null before
// using it.
onglet_descripteur* onglet_de(fenetre dlg) { return reinterpret_cast<onglet_descripteur*>(fen_get_data(dlg, 0)); }

// Sets the controls only; the option record follows when the caller runs options_lire next.
void options_defaut(fenetre dlg)
{
    for (int32_t i : {OPT_COMMENTAIRES, OPT_PATRONS, OPT_DECL_ENTITES, OPT_DECL_CHAMPS}) dlg_set_porte(dlg, i, 1);
    dlg_set_choix(dlg, OPT_X, OPT_U, OPT_X);
    dlg_set_choix(dlg, VERSION_CIF1, VERSION_CIF2, VERSION_CIF2);
}

void options_lire(fenetre dlg, options_cif* o)
{
    int32_t code = dlg_get_choix(dlg, OPT_X, OPT_U);
    // OPT_X and OPT_XC both store 'X', and opt_nettoyage alone tells them apart: item 7 gives 'X'
    // with 1, item 6 gives 'X' with 0, item 8 gives 'I' with 0.
    o->code_modif[0] = code == OPT_I ? 'I' : code == OPT_U ? 'U' : 'X';
    o->opt_nettoyage = code == OPT_XC;
    o->version_cif = dlg_get_choix(dlg, VERSION_CIF1, VERSION_CIF2) == VERSION_CIF2 ? VERSION_CIF2 : VERSION_CIF1;
    // The line limit has no control of its own, so it is derived again at each reading: 130 for
    // CIF2, 80 for CIF1.
    o->ligne_max = o->version_cif == VERSION_CIF2 ? 130 : 80;
    o->opt_commentaires = dlg_get_porte(dlg, OPT_COMMENTAIRES);
    o->opt_patrons = dlg_get_porte(dlg, OPT_PATRONS);
    o->opt_decl_entites = dlg_get_porte(dlg, OPT_DECL_ENTITES);
    o->opt_decl_champs = dlg_get_porte(dlg, OPT_DECL_CHAMPS);
}

void options_afficher(fenetre dlg, const options_cif* o)
{
    dlg_set_libelle(dlg, OPT_NOM, o->nom_code.c_str());
    dlg_set_choix(dlg, VERSION_CIF1, VERSION_CIF2, o->version_cif);
    dlg_set_porte(dlg, OPT_COMMENTAIRES, o->opt_commentaires);
    dlg_set_porte(dlg, OPT_PATRONS, o->opt_patrons);
    dlg_set_porte(dlg, OPT_DECL_ENTITES, o->opt_decl_entites);
    dlg_set_porte(dlg, OPT_DECL_CHAMPS, o->opt_decl_champs);
    // Inverse of the decoding in options_lire: the cleanup flag is looked at only once 'I' and 'U'
    // are ruled out.
    int32_t code = o->code_modif[0] == 'I' ? OPT_I : o->code_modif[0] == 'U' ? OPT_U : o->opt_nettoyage ? OPT_XC : OPT_X;
    dlg_set_choix(dlg, OPT_X, OPT_U, code);
}

// The caller stores the record in uni_choix, where it outlives each showing of the wizard;
// addins_main releases it through options_liberer when the command ends.
options_cif* options_creer(uni_choix* c)
{
    auto* o = new options_cif;
    if (c->appelant) {
        o->projet_ii = c->appelant->projet;
        o->schema_ii = c->appelant->repres;
    }
    // Both joins start from schema_ii, so they must come after the caller's schema has been
    // copied.
    o->sgbd_ii = depot_joindre(g_uni.base, o->schema_ii, depot_attr(g_uni.ctx, "repres_velq", "le_sgbd"));
    o->represent_ii = depot_joindre(g_uni.base, o->schema_ii, depot_attr(g_uni.ctx, "repres_velq", "le_represent"));
    return o;
}

void options_initialiser(fenetre dlg, options_cif* o)
{
    o->ligne_max = 130;
    // The defaults go through the controls and are read back, so page and record agree from the
    // start.
    options_defaut(dlg);
    options_lire(dlg, o);
    noms_schema_lire(o);
    dlg_set_libelle(dlg, OPT_NOM, o->nom_code.c_str());
}

/* Check boxes 5 to 9 are the first five reverse options; the radio pair the platform. */
void inverse_options_afficher(fenetre dlg)
{
    // The bound INV_VERSION_7 is 5, giving items 5 to 9. A sixth check box would land on item 10,
    // which is INV_DEFAUT.
    for (int i = 0; i < INV_VERSION_7; ++i) dlg_set_porte(dlg, INV_CASE_PREMIERE + i, g_inverse.options[i]);
    dlg_set_choix(dlg, INV_V6, INV_V7, g_inverse.options[INV_VERSION_7] ? INV_V7 : INV_V6);
}

void inverse_options_lire(fenetre dlg)
{
    for (int i = 0; i < INV_VERSION_7; ++i) g_inverse.options[i] = dlg_get_porte(dlg, INV_CASE_PREMIERE + i);
    g_inverse.options[INV_VERSION_7] = dlg_get_choix(dlg, INV_V6, INV_V7) == INV_V7;
}

}  // namespace

// Null when the window has no descriptor or no pages. addins_main gives all four pages the same
// record, so the result does not depend on which page is current.
uni_choix* uni_choix_de(fenetre dlg)
{
    onglet_descripteur* d = onglet_de(dlg);
    if (!d || !d->pages) return nullptr;
    return static_cast<uni_choix*>(d->pages[d->page_courante].donnees);
}

int uni_accueil_proc(fenetre dlg, fen_evt* e)
{
    uni_choix* c = uni_choix_de(dlg);
    if (!c) return 0;
    switch (e->w[0]) {
    case EV_CREER:
    case EV_ACTIVER:
        dlg_set_choix(dlg, ACC_DIRECT, ACC_INVERSE, c->sens == SENS_DIRECT ? ACC_DIRECT : ACC_INVERSE);
        // The forward run needs the schema of the calling window. Without one, addins_main starts
        // with SENS_INVERSE, so the disabled choice is not the selected one.
        dlg_enable_item(dlg, ACC_DIRECT, c->appelant != nullptr);
        return 1;
    case EV_ITEM: {
        if (e->w[1] != ACC_DIRECT && e->w[1] != ACC_INVERSE) return 0;
        c->sens = e->w[1] == ACC_DIRECT ? SENS_DIRECT : SENS_INVERSE;
        dlg_set_choix(dlg, ACC_DIRECT, ACC_INVERSE, c->sens == SENS_DIRECT ? ACC_DIRECT : ACC_INVERSE);
        // The picture depends on the direction; invalidating its rectangle brings an
        // EV_ITEM_DESSINER that draws the other image.
        rect r{};
        dlg_get_item_rect(dlg, ACC_IMAGE, &r);
        fen_invalide(dlg, &r);
        return 1;
    }
    case EV_ITEM_DESSINER:
        if (e->w[1] != ACC_IMAGE) return 0;
        uni_image_dessiner(dlg, e, c->sens == SENS_DIRECT ? c->image_directe : c->image_inverse);
        return 1;
    case EV_ASSISTANT_PAGE:
        if (e->w[1] != BOUTON_SUIVANT) return 0;
        // w[2] is the page to go to, 1 after page 0. Reverse makes it 1 + 2 = 3, forward with a
        // Uniface target 1 + 1 = 2; otherwise it stays 1, the warning.
        if (c->sens == SENS_INVERSE) e->w[2] += 2;
        else if (c->appelant && uni_cible_uniface(c->appelant->repres)) e->w[2] += 1;
        return 1;
    default:
        return 0;
    }
}

int uni_avertissement_proc(fenetre dlg, fen_evt* e)
{
    uni_choix* c = uni_choix_de(dlg);
    if (!c) return 1;
    switch (e->w[0]) {
    case EV_CREER:
        dlg_set_libelle(dlg, AV_TEXTE, uni_chaine(UNI_CHAINE_AVERTISSEMENT, 240).c_str());
        break;
    case EV_ITEM_DESSINER:
        if (e->w[1] == AV_IMAGE) uni_image_dessiner(dlg, e, c->image_directe);
        break;
    case EV_ACTIVER:
        // The buttons belong to the wizard window that the pages share, so each page sets them
        // again whenever it becomes active.
        if (onglet_descripteur* d = onglet_de(dlg)) wizard_enable_buttons(d->assistant, 1, 0, 0, 0);
        break;
    default:
        break;
    }
    return 1;
}

int options_page_proc(fenetre dlg, fen_evt* e)
{
    uni_choix* c = uni_choix_de(dlg);
    if (!c) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        // The wizard may be shown several times in one command. The record is created on the first
        // showing, and later ones display the choices kept in it.
        if (!c->options_directes) {
            c->options_directes = options_creer(c);
            options_initialiser(dlg, c->options_directes);
        } else {
            options_afficher(dlg, c->options_directes);
        }
        return 1;
    case EV_ITEM:
        if (!c->options_directes) return 0;
        if (e->w[1] == OPT_DEFAUT) {
            options_defaut(dlg);
            options_lire(dlg, c->options_directes);
            return 1;
        }
        // Read at every item event, so the record handed to forward_ok through uni_choix holds the
        // current choices.
        options_lire(dlg, c->options_directes);
        if (e->w[1] == OPT_VALIDER) {
            c->schema = c->options_directes->schema_ii;
            c->nom_choisi = 1;
            // This value tells dialogue_boucle to go on even when onglet_do returns 0: it runs
            // uni_valider, sets the direction back to SENS_DIRECT and reopens the wizard on page
            // 2.
            c->sens = SENS_VALIDER;
            if (onglet_descripteur* d = onglet_de(dlg)) dlg_terminer(d->assistant);
            return 0;
        }
        return 1;
    case EV_ITEM_DESSINER:
        if (e->w[1] != OPT_IMAGE) return 0;
        uni_image_dessiner(dlg, e, c->image_directe);
        return 1;
    case EV_ACTIVER:
        if (onglet_descripteur* d = onglet_de(dlg)) {
            wizard_enable_buttons(d->assistant, 1, 0, 1, 1);
            dlg_set_libelle(d->assistant, 1, uni_liste(UNI_LISTE_DIRECT, 3).c_str());
        }
        return 1;
    case EV_ASSISTANT_PAGE:
        // Back from page 2 proposes page 1; subtracting 1 gives page 0 and skips the warning.
        if (e->w[1] == BOUTON_PRECEDENT && c->sens == SENS_DIRECT) e->w[2] -= 1;
        return 1;
    default:
        return 0;
    }
}

int uni_inverse_proc(fenetre dlg, fen_evt* e)
{
    uni_choix* c = uni_choix_de(dlg);
    if (!c) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        // g_inverse is global and outlives the dialog, so the file choice is cleared at each
        // creation. Unlike the forward page, this one starts again from its defaults.
        g_inverse.fichier_valide = 0;
        g_inverse.chemin.clear();
        inverse_options_defaut();
        dlg_set_libelle(dlg, INV_FICHIER, uni_liste(UNI_LISTE_ENTETE, 3).c_str());
        dlg_set_libelle(dlg, INV_SCHEMA, uni_liste(UNI_LISTE_ENTETE, 4).c_str());
        dlg_set_libelle(dlg, INV_VERSION, uni_liste(UNI_LISTE_ENTETE, 4).c_str());
        inverse_options_afficher(dlg);
        return 1;
    case EV_ITEM:
        if (e->w[1] == INV_CHOISIR) {
            inverse_fichier_choisir(dlg);
        } else if (e->w[1] == INV_DEFAUT) {
            // Here the defaults go into the record first and then to the controls, so nothing
            // needs reading back.
            inverse_options_defaut();
            inverse_options_afficher(dlg);
            return 1;
        }
        inverse_options_lire(dlg);
        return 1;
    case EV_ACTIVER:
        if (onglet_descripteur* d = onglet_de(dlg)) {
            // The last button depends on fichier_valide, so it stays disabled on activation until
            // a valid file has been chosen.
            wizard_enable_buttons(d->assistant, 1, 0, 1, g_inverse.fichier_valide);
            dlg_set_libelle(d->assistant, 1, uni_liste(UNI_LISTE_INVERSE, 1).c_str());
        }
        return 1;
    case EV_ITEM_DESSINER:
        if (e->w[1] != INV_IMAGE) return 0;
        uni_image_dessiner(dlg, e, c->image_inverse);
        return 1;
    case EV_ASSISTANT_PAGE:
        // Back from page 3 proposes page 2; subtracting 2 gives page 0, past both the forward
        // options and the warning.
        if (e->w[1] == BOUTON_PRECEDENT && c->sens == SENS_INVERSE) e->w[2] -= 2;
        return 1;
    default:
        return 0;
    }
}

/*
** modeller/screens/genres.cpp  --  the control kinds: one descriptor per meta table a control lives in
**
** The engine calls a kind's procedures at fixed moments of a screen's life
** (value set-up and release, item set-up and tear-down, page (de)activation,
** show, take, load, write, status, enable).  A null
** procedure does nothing at that moment.  A kind no descriptor knows is an
** inconsistency of the meta-model: the compiler refuses such screens, and a
** screen that still has one raises 5632 when it opens or is released.
**
** Interface (ecran_int.h):  genres_init, genre_de, genre_item, element_du_controle,
**                           items_du_controle, genre_a_descripteur
*/
#include "modeller/screens/genres.h"

#include <cstddef>
#include <cstring>

namespace {

// Also serves as a marker: genre_a_descripteur recognises an unknown kind by finding this address
// in valeur_init. A real descriptor must therefore not use it there.
[[noreturn]] void sans_descripteur(ecran_donnees*, void*, void*)
{
    raise_erreur_avec_msg(ecr_ctx(), ECRAN_ERR_META, "ECRAN : meta-dictionnaire");
}

element_genre g_defaut;
// Indexed by the kind's number, 0 to 40. genre_de holds the same upper bound as a literal, so a
// new kind above 40 changes both places.
element_genre g_genres[41];
// Answers for GENRE_AUCUN and -1: the shared load, write and status procedures apply, but there is
// no control record to find an element in.
element_genre g_aucun;
bool g_prets = false;

// Overwrites the load, write and status slots of the copy it receives and leaves the others as
// they are. A kind that needs its own procedure in one of those slots must set it afterwards, or
// it is lost.
element_genre avec_partage(element_genre g)
{
    g.valeur_charger = &partage_charger;
    g.valeur_ajouter = g.valeur_modifier = &partage_ecrire;
    g.etat_calculer = &partage_etat;
    return g;
}

} // namespace

void genres_init()
{
    if (g_prets) return;
    g_prets = true;
    g_defaut = {};
    // -1 says that the control record holds no element pointer. 0 is a real offset: a descriptor
    // that leaves the field at zero has its element pointer read at the very start of the record.
    g_defaut.decalage_element = -1;
    g_defaut.valeur_init = &sans_descripteur;
    g_defaut.valeur_liberer = &sans_descripteur;
    // Must come before the assignments below. A kind they do not touch keeps this copy, and raises
    // when its value is set up or released.
    for (element_genre& g : g_genres) g = g_defaut;

    g_aucun = avec_partage({});
    g_aucun.decalage_element = -1;

    element_genre& action = g_genres[GENRE_ACTION];
    // Clearing the entry first removes the two refusing procedures. Without it the button would
    // raise at value set-up and be reported as having no descriptor.
    action = {};
    action.decalage_element = -1;
    action.item_creer = &action_item_creer;

    element_genre& colonne = g_genres[GENRE_COLONNE];
    colonne = {};
    // The element pointer is found by offset, so it follows the record's layout if members of
    // meta_attr_liste move.
    colonne.decalage_element = int32_t(offsetof(meta_attr_liste, pmelement));
    colonne.item_creer = &colonne_item_creer;

    element_genre texte{};
    texte.taille_valeur = TAILLE_TEXTE;
    texte.valeur_init = &texte_init;
    texte.item_creer = &texte_item_creer;
    texte.valeur_montrer = &texte_montrer;
    texte.valeur_prendre = &texte_prendre;
    texte.activer = &partage_activer;
    g_genres[GENRE_TEXTE] = avec_partage(texte);

    element_genre choix{};
    choix.taille_valeur = sizeof(zone_choix);
    choix.valeur_init = &choix_init;
    choix.item_creer = &choix_item_creer;
    choix.valeur_montrer = &choix_montrer;
    choix.valeur_prendre = &choix_prendre;
    g_genres[GENRE_CHOIX] = avec_partage(choix);
    // avec_partage does not touch activer, so setting it on the stored entry has the same effect
    // as setting it before the call.
    g_genres[GENRE_CHOIX].activer = &choix_activer;

    element_genre& libelle = g_genres[GENRE_LIBELLE];
    libelle = {};
    libelle.decalage_element = -1;
    libelle.item_creer = &libelle_item_creer;
    libelle.item_detruire = &libelle_item_detruire;

    // The list has no write or status procedure: its selection goes to the table through
    // ecran_table_set_occ, not through a value written by this kind.
    element_genre& liste = g_genres[GENRE_LISTE];
    liste = {};
    liste.taille_valeur = sizeof(zone_liste);
    liste.valeur_init = &liste_valeur_init;
    liste.valeur_liberer = &liste_valeur_liberer;
    liste.item_creer = &liste_item_creer;
    liste.valeur_montrer = &liste_valeur_montrer;
    liste.valeur_charger = &liste_valeur_charger;

    element_genre multi{};
    multi.taille_valeur = sizeof(zone_multi);
    multi.valeur_init = &multi_init;
    multi.valeur_liberer = &multi_liberer;
    multi.valeur_montrer = &multi_montrer;
    multi.valeur_prendre = &multi_prendre;
    g_genres[GENRE_MULTI] = avec_partage(multi);
    g_genres[GENRE_MULTI].activer = &multi_activer;

    element_genre& multi_val = g_genres[GENRE_MULTI_VAL];
    multi_val = {};
    multi_val.decalage_element = -1;
    multi_val.item_creer = &multi_val_item_creer;
    multi_val.item_detruire = &multi_val_item_detruire;

    // The notice takes the shared load but has its own write and status procedures, so it is
    // filled slot by slot instead of going through avec_partage.
    element_genre notice{};
    notice.taille_valeur = sizeof(zone_notice);
    notice.valeur_init = &notice_init;
    notice.valeur_liberer = &notice_liberer;
    notice.item_creer = &notice_item_creer;
    notice.page_desactiver = &notice_page_desactiver;
    notice.valeur_montrer = &notice_montrer;
    notice.valeur_charger = &partage_charger;
    notice.valeur_ajouter = notice.valeur_modifier = &notice_ecrire;
    notice.etat_calculer = &notice_etat;
    notice.activer = &partage_activer;
    g_genres[GENRE_NOTICE] = notice;

    element_genre& popup = g_genres[GENRE_POPUP];
    popup = {};
    popup.decalage_element = -1;
    popup.item_creer = &popup_item_creer;
    popup.item_detruire = &popup_item_detruire;

    // No procedure at all, yet the kind is a known one: its null valeur_init differs from the
    // refusing procedure, and the offset lets element_du_controle find its element.
    element_genre& popup_item = g_genres[GENRE_POPUP_ITEM];
    popup_item = {};
    popup_item.decalage_element = int32_t(offsetof(meta_popup_item, pmelement));

    element_genre porte{};
    porte.taille_valeur = sizeof(uint32_t);
    porte.valeur_init = &porte_init;
    porte.item_creer = &porte_item_creer;
    porte.valeur_montrer = &porte_montrer;
    porte.valeur_prendre = &porte_prendre;
    porte.activer = &partage_activer;
    g_genres[GENRE_PORTE] = avec_partage(porte);

    element_genre& sel = g_genres[GENRE_SEL_LISTE];
    sel = {};
    sel.decalage_element = int32_t(offsetof(meta_sel_liste, pmelement));
    sel.valeur_montrer = &sel_liste_montrer;

    element_genre& titre = g_genres[GENRE_TITRE];
    titre = {};
    titre.decalage_element = int32_t(offsetof(meta_titre, pmelement));
    titre.valeur_init = &titre_init;
    titre.valeur_montrer = &titre_montrer;
    titre.valeur_charger = &partage_charger;

    element_genre& user = g_genres[GENRE_USER_ITEM];
    user = {};
    user.taille_valeur = sizeof(uint32_t);
    user.decalage_element = int32_t(offsetof(meta_user_item, pmelement));
    user.valeur_init = &user_item_init;
    user.valeur_montrer = &user_item_montrer;
    user.valeur_charger = &partage_charger;

    // Adding and modifying part ways here: vinter_ajouter has to work out the target occurrence,
    // while a modification goes to the shared writer. voisin_inter_charger has another signature
    // and is not in the table, so valeur_charger stays null.
    element_genre& vinter = g_genres[GENRE_VOISIN_INTER];
    vinter = {};
    vinter.valeur_init = &vinter_init;
    vinter.valeur_ajouter = &vinter_ajouter;
    vinter.valeur_modifier = &partage_ecrire;
    vinter.etat_calculer = &partage_etat;

    element_genre& vintra = g_genres[GENRE_VOISIN_INTRA];
    vintra = {};
    vintra.valeur_montrer = &vintra_montrer;
    vintra.valeur_charger = &partage_charger;
    // One procedure serves both slots, because vintra_ecrire tells the two operations apart by bit
    // 0x100 of its flags.
    vintra.valeur_ajouter = vintra.valeur_modifier = &vintra_ecrire;
    vintra.etat_calculer = &vintra_etat;
    vintra.activer = &vintra_activer;

    // Neither load nor write is set, so showing and taking are this kind's exchanges with its
    // value. The combo box below uses the same zone_vp but adds the shared procedures.
    element_genre vp{};
    vp.taille_valeur = sizeof(zone_vp);
    vp.valeur_init = &vp_init;
    vp.item_creer = &vp_item_creer;
    vp.valeur_montrer = &vp_montrer;
    vp.valeur_prendre = &vp_prendre;
    g_genres[GENRE_VP] = vp;

    element_genre combo{};
    combo.taille_valeur = sizeof(zone_vp);
    combo.valeur_init = &combo_init;
    combo.item_creer = &combo_item_creer;
    combo.valeur_montrer = &combo_montrer;
    combo.valeur_prendre = &combo_prendre;
    combo.activer = &partage_activer;
    g_genres[GENRE_COMBO] = avec_partage(combo);
}

const element_genre& genre_de(int genre)
{
    // The table is filled on first use, so a caller may ask for a kind before genres_init has been
    // called.
    if (!g_prets) genres_init();
    // Must come before the range test, which would answer -1 with the refusing default.
    if (genre == GENRE_AUCUN || genre == -1) return g_aucun;
    if (genre < 0 || genre > 40) return g_defaut;
    return g_genres[genre];
}

/* Unset kinds below 41 hold copies of the default, so the test is on what it does, not where it lives. */
bool genre_a_descripteur(int genre) { return genre_de(genre).valeur_init != &sans_descripteur; }

int genre_item(const meta_item* i)
{
    // Such an item belongs to a control that carries the real kind in 16 bits, where 0xFFFF stands
    // for no kind. Without the conversion it would become 65535, and genre_de would answer with
    // the default that raises.
    if (i->type == GENRE_MULTI_VAL && i->pm) {
        uint16_t t = static_cast<const meta_multi_val*>(i->pm)->type;
        return t == 0xFFFF ? int(GENRE_AUCUN) : int(t);
    }
    return genre_item_brut(i);
}

const meta_element* element_du_controle(int genre, const void* ctl)
{
    // A null record or a negative offset gives no element. Otherwise the pointer is copied out of
    // the record at that offset, so one function serves records of different types.
    int32_t d = genre_de(genre).decalage_element;
    if (!ctl || d < 0) return nullptr;
    const meta_element* e = nullptr;
    std::memcpy(&e, static_cast<const char*>(ctl) + d, sizeof e);
    return e;
}

// The item vector sits at a different place in each record type, so the kind decides the cast. A
// kind passed with another kind's record would read the wrong member.
meta_vec<meta_item> items_du_controle(int genre, const void* ctl)
{
    if (!ctl) return {nullptr};
    switch (genre) {
    case GENRE_ACTION: return static_cast<const meta_action*>(ctl)->ppmitem;
    case GENRE_COLONNE: return static_cast<const meta_attr_liste*>(ctl)->ppmitem;
    case GENRE_TEXTE: return static_cast<const meta_boite*>(ctl)->ppmitem;
    case GENRE_CHOIX: return static_cast<const meta_choix*>(ctl)->ppmitem;
    case GENRE_LIBELLE: return static_cast<const meta_libelle*>(ctl)->ppmitem;
    case GENRE_LISTE: return static_cast<const meta_liste*>(ctl)->ppmitem;
    case GENRE_MULTI_VAL: return static_cast<const meta_multi_val*>(ctl)->ppmitem;
    case GENRE_NOTICE: return static_cast<const meta_notice*>(ctl)->ppmitem;
    case GENRE_POPUP: return static_cast<const meta_popup*>(ctl)->ppmitem;
    case GENRE_PORTE: return static_cast<const meta_porte*>(ctl)->ppmitem;
    case GENRE_USER_ITEM: return static_cast<const meta_user_item*>(ctl)->ppmitem;
    case GENRE_VP:
    case GENRE_COMBO: return static_cast<const meta_vp*>(ctl)->ppmitem;
    // Kinds without a case, such as the title or the multi-valued field, give an empty vector, so
    // callers loop over the result without testing the kind.
    default: return {nullptr};
    }
}

/*
** modeller/screens/table_occ.cpp  --  screen tables: their current occurrences, values, keys and first field
**
** A screen table shows occurrences of one concept: none, one, or several (a
** selection in a list, which disables its fields).  ecran_table_set_occ is
** the one way callers change them; it loads the fields' values through the
** table's value program (one run, one row), then the neighbour and key
** fields and the lists that depend on the table.  A table whose occurrence
** is designated by key fields finds it with its key program, and asks
** whether to create it when it is missing.
**
** Interface (ecran_int.h):  table_etat_init, table_etat_liberer, ecran_table_set_occ,
**     table_liste_attacher, table_valeurs_charger, table_champs_activer, table_occ_nettoyer,
**     table_cle_chercher, champ_premier_selectionner, table_occs, table_occ_unique
*/
#include "modeller/screens/ecran_int.h"

#include "platform/base/str_fmt.h"

#include <cstring>

namespace {

contexte_module* ctx() { return ecr_ctx(); }


/* The page whose dialog is active, when it shows the table's fields. */
const meta_page* page_active(ecran_donnees* s) { return s->page_courante; }

} // namespace

// The memset frees nothing, so te must not hold a list or a vector when it comes here. The
// registration made by table_trig_inscrire is undone in table_etat_liberer.
void table_etat_init(ecran_donnees* s, const meta_table* t, table_etat* te)
{
    std::memset(te, 0, sizeof *te);
    te->table = t;
    te->scratch = ii_de_objet(0);
    te->occ = ii_de_objet(0);
    te->etat = TE_VALIDITE | TE_ACTIF;
    uint32_t nb = 0;
    prog_valeurs(t, &nb);
    table_trig_inscrire(s, t);
}

// The list goes through table_liste_attacher, which finds the state again with tetat, so the table
// must still be reachable from the screen at this point. The handles are set to 0 once released.
void table_etat_liberer(ecran_donnees* s, table_etat* te)
{
    table_liste_attacher(s, te->table, 0);
    if (te->vecteur) vec_liberer(ctx(), te->vecteur);
    te->vecteur = 0;
    if (te->choisis) vec_liberer(ctx(), te->choisis);
    te->choisis = 0;
    table_trig_retirer(s, te->table);
}

// The table takes over liste and releases the one it held; 0 just detaches.
void table_liste_attacher(ecran_donnees* s, const meta_table* t, hmem liste)
{
    table_etat* te = tetat(s, t);
    // Attaching the list already held must do nothing: going on would free it and then keep the
    // dead handle.
    if (te->liste == liste) return;
    if (te->liste) occ_liste_liberer(te->liste);
    te->liste = liste;
}

// Writes occ on success alone, so callers start from a null one. The occurrence is not checked
// against the repository here, unlike in table_occs.
bool table_occ_unique(ecran_donnees* s, const meta_table* t, ii* occ)
{
    table_etat* te = tetat(s, t);
    if (te->nb != 1 || ii_est_nul(&te->occ)) return false;
    *occ = te->occ;
    return true;
}

// Null occurrences and those gone from the repository are left out, so the result can be shorter
// than te->nb, or empty. The table's own state is not changed.
std::vector<ii> table_occs(ecran_donnees* s, const meta_table* t)
{
    std::vector<ii> r;
    table_etat* te = tetat(s, t);
    if (te->nb == 1) {
        if (!ii_est_nul(&te->occ) && bd_pii_existe(s->base, &te->occ)) r.push_back(te->occ);
    } else if (te->nb > 1) {
        for (uint32_t i = 0; i < vec_get_nb(ctx(), te->vecteur); ++i) {
            ii o = *static_cast<const ii*>(vec_get_ptr(ctx(), te->vecteur, i));
            if (!ii_est_nul(&o) && bd_pii_existe(s->base, &o)) r.push_back(o);
        }
    }
    return r;
}

void table_champs_activer(ecran_donnees* s, const meta_table* t, int actif)
{
    table_etat* te = tetat(s, t);
    bool etait = te->etat & TE_ACTIF;
    // Without a change of the table's bit the fields are left as they are, including any state set
    // on one of them by other means.
    if (etait == bool(actif)) return;
    te->etat = actif ? (te->etat | TE_ACTIF) : (te->etat & ~TE_ACTIF);
    for (const meta_element* e : t->ppmelement) {
        // Either flag is enough to keep a field out of the switch.
        if (e->flags & (EF_SANS_ETAT | EF_MODIF_N)) continue;
        element_etat* ee = eetat(s, e);
        ee->etat = actif ? (ee->etat | EE_ACTIF) : (ee->etat & ~EE_ACTIF);
        if (auto activer = genre_de(genre_element(e)).activer) activer(s, e->pmrubrique, actif);
    }
}

// Every field with a loader receives a value, a null one when there is no single occurrence or no
// row. Emptying a table and filling it therefore take the same path.
void table_valeurs_charger(ecran_donnees* s, const meta_table* t, int)
{
    table_etat* te = tetat(s, t);
    table_trig_maj(s, t);
    uint32_t nb_colonnes = 0;
    bd_programme* prog = prog_valeurs(t, &nb_colonnes);
    // Columns are numbered from 1, hence the extra slot: with 3 columns, args[0] is the occurrence
    // given to the program and args[1] to args[3] point to colonnes[1] to colonnes[3]. A field
    // with numero 2 reads colonnes[2]; one with numero 0 or 4 stays null.
    std::vector<bd_valeur> colonnes(size_t(nb_colonnes) + 1);
    bool lignes = false;
    bd_programme* run = nullptr;
    /* The run's values are borrowed until it ends: each field copies what it keeps. */
    a_la_sortie fin([&] { bd_fin(run); });
    ii occ{};
    if (table_occ_unique(s, t, &occ) && prog) {
        std::vector<void*> args(colonnes.size());
        args[0] = &occ;
        for (uint32_t k = 1; k <= nb_colonnes; ++k) {
            colonnes[k] = valeur_nulle(nullptr);
            args[k] = &colonnes[k];
        }
        run = bd_exec_indirect(s->base, prog, args.data());
        lignes = bd_suivant(run);
    }
    for (const meta_element* e : t->ppmelement) {
        const element_genre& g = genre_de(genre_element(e));
        if (!g.valeur_charger || e->offset == offsetof(ecran_donnees, partage)) continue;
        element_etat* ee = eetat(s, e);
        bd_valeur v = valeur_nulle(ee->type);
        bool calc_a_liberer = false;
        if (lignes && e->numero && e->numero <= nb_colonnes) {
            const bd_valeur& c = colonnes[e->numero];
            // For a computed attribute the column holds the occurrence to compute from, not the
            // value itself. A null column or a null occurrence leaves the field null.
            if (e->pmattr_calc) {
                ii bout{};
                if (!(c.flags & BD_VAL_NUL)) std::memcpy(&bout, &c, sizeof bout);
                if (!ii_est_nul(&bout)) {
                    calc_consulter(s->base, &bout, e->pmattr_calc, &v);
                    calc_a_liberer = e->pmattr_calc->flags & 2;
                }
            } else {
                v = c;
                v.type = ee->type;
            }
        }
        g.valeur_charger(s, e, ee, &v);
        // A computed value may belong to this loop rather than to the run. It is emptied after the
        // field's loader has taken what it needs, not before.
        if (calc_a_liberer) valeur_vider(&v);
    }
    for (const meta_voisin_inter* vi : t->ppmvoisin_inter)
        if (vi->pmelement) voisin_inter_charger(s, vi->pmelement);
    for (const meta_voisin_intra* vi : t->ppmvoisin_intra)
        if (vi->pmelement) voisin_intra_charger(s, vi->pmelement);
    // Lists that depend on the table receive its single occurrence as their value, and null when
    // it shows none or several.
    for (const meta_liste* l : t->ppmliste_dep) {
        const meta_element* e = l->pmelement;
        if (!e || e->offset == offsetof(ecran_donnees, partage)) continue;
        element_etat* ee = eetat(s, e);
        bd_valeur v = valeur_nulle(ee->type);
        ii o{};
        if (table_occ_unique(s, t, &o)) {
            std::memcpy(bd_val(&v), &o.objet, sizeof o.objet);
            v.flags &= ~BD_VAL_NUL;
        }
        element_valeur_set(s, ee, &v, 1);
    }
    (void)te;
}

// When nb is 0 or above 1 the table takes over vecteur, which is kept or freed here. An nb above 1
// just means "see the vector", whose real size decides: called with 2, a vector of 5 gives 5, of 1
// a single occurrence, of 0 an empty table. occ must not point to te->occ, which is reset before
// the copy.
void ecran_table_set_occ(ecran_donnees* s, const meta_table* t, uint32_t nb, const ii* occ, hmem vecteur,
                         int redessiner)
{
    table_etat* te = tetat(s, t);
    if (nb == 1 && ii_est_nul(occ)) nb = 0;
    // The vector already held may be passed back in; it must then survive this release.
    if (te->vecteur && te->vecteur != vecteur) vec_liberer(ctx(), te->vecteur);
    te->vecteur = 0;
    te->occ = ii_de_objet(0);
    if (nb > 1) {
        uint32_t n = vec_get_nb(ctx(), vecteur);
        if (n == 1) {
            // The occurrence is copied out before its vector is freed.
            te->occ = *static_cast<const ii*>(vec_get_ptr(ctx(), vecteur, 0));
            vec_liberer(ctx(), vecteur);
            nb = ii_est_nul(&te->occ) ? 0 : 1;
        } else if (n == 0) {
            vec_liberer(ctx(), vecteur);
            nb = 0;
        } else {
            te->vecteur = vecteur;
            nb = n;
        }
    } else if (nb == 1) {
        te->occ = *occ;
        te->occ.type = bd_type_ii();
    } else if (vecteur) {
        vec_liberer(ctx(), vecteur);
    }
    te->nb = nb;
    bool refus = false;
    if (nb == 1) {
        // The first list field with an attribute is compared with the occurrence that attribute
        // links to. This comes before the load, while ee->courante still has the list's earlier
        // value. If they differ, the concept is asked, and an answer of 0 refuses: the occurrence
        // stays shown but its fields are disabled.
        for (const meta_element* e : t->ppmelement) {
            if (genre_element(e) != GENRE_LISTE || !e->pmrubrique || !e->pmattr) continue;
            element_etat* ee = eetat(s, e);
            ii lie{};
            bdut_join(s->base, &te->occ, e->pmattr, &lie);
            bd_valeur lv = valeur_nulle(ee->type);
            if (!ii_est_nul(&lie)) {
                std::memcpy(bd_val(&lv), &lie.objet, sizeof lie.objet);
                lv.flags &= ~BD_VAL_NUL;
            }
            if (bd_compare(ctx(), &lv, &ee->courante) != 0) {
                intptr_t m[3] = {COMP_LISTE_LIEE, reinterpret_cast<intptr_t>(e), reinterpret_cast<intptr_t>(&ee->courante)};
                refus = comp_envoyer(s->base, nullptr, &te->occ, m) == 0;
            }
            break;
        }
    }
    // An empty table keeps its fields enabled; several occurrences disable them.
    bool actif = nb <= 1 && !refus;
    table_valeurs_charger(s, t, redessiner);
    table_actions_activer(s, t);
    table_champs_activer(s, t, actif);
}

// With none or one occurrence the table is emptied outright. With several, the null entries are
// dropped and the rest shown again.
void table_occ_nettoyer(ecran_donnees* s, const meta_table* t)
{
    table_etat* te = tetat(s, t);
    te->etat &= ~TE_DISPARUS;
    if (te->nb <= 1) {
        ecran_table_set_occ(s, t, 0, nullptr, 0, 1);
        return;
    }
    // The survivors go into a new vector because ecran_table_set_occ frees the old one.
    hmem reste = vec_allouer(ctx(), nullptr, 0, sizeof(ii), 16, 4);
    for (uint32_t i = 0; i < vec_get_nb(ctx(), te->vecteur); ++i) {
        const ii* o = static_cast<const ii*>(vec_get_ptr(ctx(), te->vecteur, i));
        if (!ii_est_nul(o)) vec_inserer(ctx(), reste, -1, o);
    }
    // The 2 stands for "several", and the vector's size settles the count: of 4 entries with 3
    // null, one remains and the table becomes a single-occurrence one with its fields enabled,
    // unless the linked list is refused.
    ecran_table_set_occ(s, t, 2, nullptr, reste, 1);
}

// The tables this one links to are searched first, each by the same method, so an error raised for
// one of them stops the search before this table is touched.
void table_cle_chercher(ecran_donnees* s, const meta_table* t, int creer)
{
    for (const meta_element* e : t->ppmelement)
        if (genre_element(e) == GENRE_VOISIN_INTRA)
            if (auto* v = static_cast<const meta_voisin_intra*>(e->pmrubrique); v && v->pmtable && v->pmtable != t) {
                /* A link that may stay empty and is empty names nothing to look up. */
                if ((e->flags & EF_VIDE_PERMIS) && e->offset != offsetof(ecran_donnees, partage) &&
                    (eetat(s, e)->courante.flags & BD_VAL_NUL))
                    continue;
                // Creation is offered for a linked table if the caller allows it and the link
                // propagates it.
                table_cle_chercher(s, v->pmtable, creer && v->propage);
            }
    table_etat* te = tetat(s, t);
    if (!(te_validite(te->etat) & 1)) {
        /* Keys not all given: the table shows nothing. */
        ecran_table_set_occ(s, t, 0, nullptr, 0, 0);
        return;
    }
    ii trouve{};
    bool a = false;
    // The program's arguments are the place for the result, then the key values in the order of
    // the table's fields; two keys give trouve, key 1, key 2.
    if (bd_programme* p = prog_cle(t)) {
        std::vector<bd_valeur> valeurs;
        std::vector<void*> args;
        args.push_back(&trouve);
        for (const meta_element* e : t->ppmelement)
            if ((e->flags & EF_CLE) && e->pmattr && e->offset != offsetof(ecran_donnees, partage))
                valeurs.push_back(eetat(s, e)->courante);
        // Addresses are taken once valeurs is complete, since a push_back may move its elements.
        for (bd_valeur& v : valeurs) args.push_back(&v);
        a = bd_exec_indirect_et_lire(s->base, p, args.data()) && !ii_est_nul(&trouve);
    }
    if (a) {
        intptr_t m[2] = {COMP_CLE_TROUVEE, reinterpret_cast<intptr_t>(t)};
        // Here a nonzero answer refuses, the reverse of COMP_LISTE_LIEE. The error is raised
        // before the table changes, so it keeps what it showed.
        if (comp_envoyer(s->base, nullptr, &trouve, m)) raise_erreur_avec_msg(ctx(), ECRAN_ERR_REFUS);
        ecran_table_set_occ(s, t, 1, &trouve, 0, 0);
        return;
    }
    // The variant, 0 to 2, picks the wording: variant 1 asks with text 5003 and informs with text
    // 5006.
    uint32_t v = variante_comp(t->pmcomp);
    std::string nom = meta_nom(BD_NOM_COMP, t->pmcomp);
    if (creer) {
        std::string q = str_fmt_texte(ctx(), texte_chaine(5002 + v).c_str(), nom.c_str());
        if (dlg_alerte2(ctx(), "", q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) == REP_OUI) {
            if (const meta_operation* op = op_ajouter()) operation_executer(s, t, op);
            return;
        }
        raise_erreur_avec_msg(ctx(), ECRAN_ERR_REFUS);
    }
    std::string m = str_fmt_texte(ctx(), texte_chaine(5005 + v).c_str(), nom.c_str());
    dlg_alerte2(ctx(), "", m.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
    raise_erreur_avec_msg(ctx(), ECRAN_ERR_REFUS);
}

// A field on a semantic attribute wins over the others; between equals the lowest item number
// wins. With items 12 and 9 ordinary and 15 semantic, the focus goes to 15 whatever their order.
void champ_premier_selectionner(ecran_donnees* s, const meta_table* t)
{
    const meta_page* page = page_active(s);
    if (!page) return;
    page_etat* pe = petat(s, page);
    if (!(pe->flags & PE_EXISTE)) return;
    fenetre f = pe->fen;
    int32_t meilleur = -1;
    bool meilleur_nomme = false;
    for (const meta_element* e : t->ppmelement) {
        // A field qualifies if it has an attribute, plain or computed, and can be entered on
        // adding or on modifying.
        if (!(e->pmattr || e->pmattr_calc) || !(e->flags & (EF_AJOUT | EF_MODIF))) continue;
        int genre = genre_element(e);
        if (genre != GENRE_TEXTE && genre != GENRE_MULTI) continue;
        bool nomme = e->pmattr && bd_is_pmattr_semantique(ctx(), e->pmattr);
        auto candidat = [&](int32_t id) {
            if (!dlg_item_existe(f, id) || !dlg_est_montre_item(f, id)) return;
            if (meilleur < 0 || (nomme && !meilleur_nomme) || (nomme == meilleur_nomme && id < meilleur)) {
                meilleur = id;
                meilleur_nomme = nomme;
            }
        };
        if (genre == GENRE_TEXTE) {
            for (const meta_item* i : items_du_controle(genre, e->pmrubrique))
                if (i->pmpage == page) candidat(int32_t(i->no_item));
        } else if (auto* m = static_cast<const meta_multi*>(e->pmrubrique)) {
            // This word is an index into the group's values; a negative or too large one gives no
            // candidate. Just that value's items are tried, and they must be enabled too.
            int32_t k = int32_t(static_cast<const zone_multi*>(zone(s, e))->mots[4]);
            if (k >= 0 && uint32_t(k) < m->ppmmulti_val.nb())
                for (const meta_item* i : m->ppmmulti_val[uint32_t(k)]->ppmitem)
                    if (i->pmpage == page && dlg_est_actif_item(f, int32_t(i->no_item))) candidat(int32_t(i->no_item));
        }
    }
    if (meilleur >= 0) {
        dlg_set_focus(f, meilleur);
        dlg_set_sel_boite(f, meilleur, 0, 0x7FFF);
        return;
    }
    // With no field to enter, the focus falls back to the visible notice with the lowest item
    // number, with an empty selection at its start.
    int32_t notice = -1;
    for (const meta_item* i : page->ppmitem)
        if (i->type == GENRE_NOTICE && dlg_item_existe(f, int32_t(i->no_item)) && dlg_est_montre_item(f, int32_t(i->no_item)))
            if (notice < 0 || int32_t(i->no_item) < notice) notice = int32_t(i->no_item);
    if (notice >= 0) {
        dlg_set_focus(f, notice);
        dlg_set_sel_boite(f, notice, 0, 0);
    }
}

/*
** modeller/screens/selection.cpp  --  the selection dialog: one occurrence, or several, out of a list
**
** The program's one chooser.  The dialog (5001 for a single choice, 5002
** "Link" for several, or the caller's) shows an occurrence list; OK takes
** the selected rows in list order (a single choice takes the first of them),
** a double click is OK, Cancel chooses nothing.  Its title names the rows'
** concept ("Table Selection", "Columns to Link"), every word but the joining
** ones capitalised when the base library's title mode asks it.  The record (tag "ECSI")
** lives until the modal dialog returns; a chosen vector is the caller's.
**
** Interface (occ_liste.h):  selection_un_dlg, selection_n_dlg, selection_dlg, occ_liste_dlg_proc
*/
#include "modeller/screens/ecran_int.h"

#include "platform/base/env_reglages.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <cstring>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

constexpr uint32_t TAG_SELECTION = 0x45435349; /* "ECSI" */
// Start value of the record's count. confirmer overwrites it even with 0, so a cancelled dialog
// can be told from an OK with no row selected.
constexpr uint32_t NON_CONFIRME = 0x80000000u;

// The record shared by selection_dlg, which fills it and reads the outcome, and the dialog
// procedure. The descriptor and the arguments are borrowed from the caller; the vector belongs to
// the record until selection_dlg hands it over.
struct selection_rec {
    selection_options o;
    const occ_liste_descripteur* d;
    const std::vector<const bd_valeur*>* args;
    uint32_t compte;
    ii choisi;
    int32_t indice;
    hmem vecteur;
};

selection_rec* rec_de(fenetre dlg)
{
    // Slot 1 is the second word of the creation data that selection_dlg passes; slot 0 carries the
    // caller's own data.
    hmem h = hmem(fen_get_data(dlg, 1));
    return h && mm_est_valide(h) ? static_cast<selection_rec*>(mm_ptr(ctx(), h)) : nullptr;
}

bool un_ou_plusieurs(const selection_rec* r) { return r->o.flags & (SEL_UN | SEL_N); }

// OK follows the selection only when the options ask for one or several rows; with neither flag
// its state is left as the dialog has it.
void ok_activer(fenetre dlg, const selection_rec* r)
{
    if (un_ou_plusieurs(r) && dlg_item_existe(dlg, r->o.ok))
        dlg_enable_item(dlg, r->o.ok, liste_get_nb_select(dlg, r->o.liste) > 0);
}

// The descriptor's rows pointer has no fixed type: it may be a collection, a concept or, when the
// meta-model does not know the address (negative table), a concept's name as text. Any other kind
// gives null, and so no built title.
const meta_comp* comp_lignes(const occ_liste_descripteur* d)
{
    const void* l = d->lignes;
    meta_modele* mm = meta_courant(ctx());
    if (!l) return nullptr;
    if (meta_table_de(mm, l) == MC_coll) return static_cast<const meta_coll*>(l)->pmcomp;
    if (meta_table_de(mm, l) == MC_comp) return static_cast<const meta_comp*>(l);
    if (meta_table_de(mm, l) < 0) return bd_pmcomp_from_nom_tf(ctx(), static_cast<const char*>(l), 0xFFFFFFFF);
    return nullptr;
}

/* Every word capitalised, but the small words that join them. */
std::string casse_titre(std::string t)
{
    contexte_module* c = ctx();
    // Lowering the whole text first lets the small words match whatever their case: "COLUMNS TO
    // LINK" becomes "columns to link", then "Columns to Link".
    str_lower(c, t.data());
    std::string r;
    const char* p = t.c_str();
    bool debut = true;
    while (*p) {
        // One character may take several bytes, so it is cut out whole before being put in
        // capitals.
        const char* suite = str_next(c, p);
        std::string car(p, size_t(suite - p));
        if (debut) {
            bool petit = false;
            // The space is part of the match, so "orders" is not taken for "or"; a small word that
            // ends the text has no space after it and gets its capital.
            for (const char* mot : {"to ", "by ", "or ", "of ", "and "})
                if (!std::strncmp(p, mot, std::strlen(mot))) petit = true;
            if (!petit) str_upper(c, car.data());
        }
        // Must be read before p moves on: the character just copied decides whether the next one
        // starts a word.
        debut = *p == ' ';
        r += car;
        p = suite;
    }
    return r;
}

std::string titre(const selection_rec* r)
{
    const meta_comp* c = comp_lignes(r->d);
    // Without a concept the title is empty, and the dialog then keeps the one it already has.
    if (!c) return {};
    bool plusieurs = r->o.flags & SEL_N;
    /* The list's first argument is usually its owner: it tells which target names the rows. */
    const bd_valeur* premier = r->args && !r->args->empty() ? r->args->front() : nullptr;
    std::string nom = meta_nom_valeur(plusieurs ? (BD_NOM_COMP | BD_NOM_PLURIEL) : BD_NOM_COMP, c, premier);
    // Entry 2 is the wording for several rows; for a single choice the concept's variant picks
    // entry 1 (variants 1 and 2) or entry 0.
    uint32_t entree = 2;
    if (!plusieurs) {
        uint32_t v = variante_comp(c);
        entree = (v == 1 || v == 2) ? 1 : 0;
    }
    std::string format = texte_liste(5010, entree);
    std::string t = str_fmt_texte(ctx(), format.c_str(), nom.c_str());
    return get_titre_mode(ctx()) == 1 ? casse_titre(t) : t;
}

// Gives the typing search the name of a row: returns 1 with the text in tampon, or 0 when the row
// has no existing occurrence or no name to compare.
int correspondance(fenetre dlg, int32_t item, int32_t ligne, char* tampon, size_t taille, void*)
{
    ii occ{};
    occ_liste_item_ligne_get(dlg, item, uint32_t(ligne), &occ);
    bd_base* base = data_base_courante(ctx());
    if (ii_est_nul(&occ) || !bd_pii_existe(base, &occ)) return 0;
    const meta_comp* c = ii_to_pmcomp(base, occ.objet);
    // The first of the two attributes that the concept has decides: when "nom" exists but is null,
    // "name" is not tried.
    for (const char* nom : {"nom", "name"}) {
        const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), nom, 0xFFFFFFFF);
        const meta_attr* a = u && c ? bd_find_pmattr_tf(ctx(), c, u, 0xFFFFFFFF) : nullptr;
        if (!a) continue;
        bd_valeur v{};
        bdut_consulter(base, &occ, a, &v);
        if (v.flags & BD_VAL_NUL) return 0;
        char t[STR_TAILLE_VALEUR + 16] = "";
        chaine_to_str(ctx(), t, bd_val(&v));
        bd_mem_incr_decr(ctx(), &v, 0);
        // The text is built in a local buffer and then copied under the caller's size, which may
        // be smaller.
        str_ncpy(ctx(), tampon, t, taille);
        return 1;
    }
    return 0;
}

// Moves the list's selection into the record. It must run while the dialog is still open, since it
// reads the rows from the list item.
void confirmer(fenetre dlg, selection_rec* r)
{
    contexte_module* c = ctx();
    hmem lignes = occ_liste_item_lignes_vec(dlg, r->o.liste);
    uint32_t compte = 0;
    bool indices = r->o.flags & SEL_INDICES;
    hmem v = 0;
    for (int32_t k = liste_get_suivant(dlg, r->o.liste, -1); k >= 0; k = liste_get_suivant(dlg, r->o.liste, k)) {
        // The row number indexes the vector of row objects; a row past its end gives object 0
        // instead of a read out of bounds.
        ii o = ii_de_objet(uint32_t(k) < vec_get_nb(c, lignes) ? *static_cast<const db_objet*>(vec_get_ptr(c, lignes, uint32_t(k))) : 0);
        if (r->o.flags & SEL_N) {
            // The vector is made at the first selected row, so an empty selection leaves no vector
            // and a count of 0. Its elements are row numbers with SEL_INDICES, occurrences
            // otherwise.
            if (!v) v = vec_allouer(c, nullptr, 0, indices ? sizeof(int32_t) : sizeof(ii), 16, 4);
            if (indices) vec_inserer(c, v, -1, &k);
            else vec_inserer(c, v, -1, &o);
            ++compte;
            continue;
        }
        // A single choice keeps both the occurrence and the row number; selection_dlg returns the
        // one the flags ask for.
        r->choisi = o;
        r->indice = k;
        compte = 1;
        break;
    }
    // A vector left by an earlier confirmation is freed before the new one takes its place.
    if (r->vecteur) vec_liberer(c, r->vecteur);
    r->vecteur = v;
    r->compte = compte;
}

} // namespace

int occ_liste_dlg_proc(fenetre dlg, fen_evt* e)
{
    selection_rec* r = rec_de(dlg);
    // Events that come without a valid record are left unhandled.
    if (!r) return 0;
    int32_t item = int32_t(e->w[1]);
    switch (e->w[0]) {
    case EV_CREER: {
        occ_liste_remplir(dlg, r->o.liste, r->d, *r->args);
        if (r->o.flags & SEL_UN) liste_set_simple(dlg, r->o.liste, 0);
        // The list is filled first, so OK reflects whatever selection the filling left.
        ok_activer(dlg, r);
        std::string t;
        if (r->o.titre) t = (r->o.flags & SEL_TITRE_LISTE) ? texte_liste(r->o.titre, r->o.titre_index) : texte_chaine(r->o.titre);
        else t = titre(r);
        if (!t.empty()) fen_set_titre(dlg, t.c_str());
        if (r->o.ok_texte && dlg_item_existe(dlg, r->o.ok)) {
            std::string ok = (r->o.flags & SEL_OK_LISTE) ? texte_liste(r->o.ok_texte, r->o.ok_index) : texte_chaine(r->o.ok_texte);
            dlg_set_libelle(dlg, r->o.ok, ok.c_str());
        }
        return 1;
    }
    case EV_ITEM:
        if (item == r->o.ok) {
            // The selection is read before the dialog ends, because EV_DETRUIRE releases the
            // list's rows.
            confirmer(dlg, r);
            dlg_terminer(dlg);
            return 1;
        }
        if (item == r->o.annuler) {
            // The count is left at NON_CONFIRME, which is how selection_dlg knows of the cancel.
            dlg_terminer(dlg);
            return 1;
        }
        return 0;
    case EV_DETRUIRE:
        occ_liste_item_liberer(dlg, r->o.liste);
        return 1;
    case EV_LISTE_DESSINER: return occ_liste_redessiner(dlg, e);
    case EV_LISTE_SELECTION:
        ok_activer(dlg, r);
        return 1;
    case EV_LISTE_DOUBLE_CLIC: {
        fen_evt ok;
        ok.w[0] = EV_ITEM;
        ok.w[1] = r->o.ok;
        // Sent through the window rather than calling confirmer, so that a double click takes the
        // same path as the OK button.
        return fm_send(dlg, &ok);
    }
    case EV_LISTE_FRAPPE:
        // The search compares occurrence names, so it is skipped when the rows are chosen by
        // number.
        if (!(r->o.flags & SEL_INDICES) && e->w[2])
            fen_exec_liste_match(dlg, item, reinterpret_cast<const char*>(e->w[2]), &correspondance);
        // The search may have changed the selection, so OK is brought up to date.
        ok_activer(dlg, r);
        return 1;
    case EV_LISTE_COLONNES:
        occ_liste_colonnes(dlg, e);
        return 1;
    case EV_LISTE_TEXTES:
        occ_liste_lignes(dlg, e);
        return 1;
    default:
        return 0;
    }
}

uint32_t selection_dlg(void* sortie, const selection_options* options, const occ_liste_descripteur* d,
                       const std::vector<const bd_valeur*>& args)
{
    contexte_module* c = ctx();
    hmem h = mm_alloc(c, TAG_SELECTION, sizeof(selection_rec), 1);
    auto* r = static_cast<selection_rec*>(mm_lock(c, h));
    // Runs on every return: it frees a vector that was not handed over, then unlocks the record
    // and drops its reference.
    a_la_sortie liberer([&] {
        if (r->vecteur) vec_liberer(c, r->vecteur);
        mm_unlock(c, h);
        mm_decr_refc(c, h);
    });
    // The defaults are filled into a copy, so the caller's options stay as they were.
    selection_options o = options ? *options : selection_options{};
    if (!o.flags) o.flags = SEL_UN;
    // Item numbers and the modal mode are set here only for the standard dialogs; a caller that
    // names its own dialog must give them itself.
    if (!o.dialogue) {
        o.modal = 1;
        o.liste = 4;
        o.ok = 1;
        o.annuler = 2;
        o.dialogue = (o.flags & SEL_N) ? 5002 : 5001;
    }
    if (!o.proc) o.proc = &occ_liste_dlg_proc;
    r->o = o;
    r->d = d;
    r->args = &args;
    r->compte = NON_CONFIRME;
    r->choisi = ii_de_objet(0);
    r->indice = -1;
    // The order matters: rec_de looks for the record's handle in the second word.
    intptr_t creation[2] = {o.donnees, intptr_t(h)};
    fenetre dlg = 0;
    dlg_creer2(c, &dlg, 0, nullptr, o.dialogue, int(o.modal), o.proc, sizeof creation, creation);
    if (o.modal != 1) return 0;
    bool indices = o.flags & SEL_INDICES;
    bool annule = r->compte == NON_CONFIRME;
    uint32_t compte = annule ? 0 : r->compte;
    // The flags fix the type behind sortie: hmem for SEL_N, int32_t for SEL_INDICES alone, ii
    // otherwise. SEL_N is tested first, so with both flags the result is a vector of row numbers.
    if (o.flags & SEL_N) {
        *static_cast<hmem*>(sortie) = compte ? r->vecteur : 0;
        // Clearing the field passes the vector to the caller; otherwise the clean-up above would
        // free it.
        if (compte) r->vecteur = 0;
    } else if (indices) {
        *static_cast<int32_t*>(sortie) = compte ? r->indice : -1;
    } else {
        ii* occ = static_cast<ii*>(sortie);
        *occ = compte ? r->choisi : ii_de_objet(0);
        if (!compte) occ->flags |= II_NUL;
    }
    // A raw caller gets 0x80000000 on cancel and 0 on an OK with no row; the others get 0 in both
    // cases.
    if (d->flags & OCC_LISTE_BRUT) return r->compte;
    return compte;
}

uint32_t selection_un_dlg(ii* occ, const occ_liste_descripteur* d, const std::vector<const bd_valeur*>& args)
{
    // Null options mean SEL_UN and the standard dialog, so the result is 1 with an occurrence, or
    // 0 with a null one, unless the descriptor asks for the raw count.
    return selection_dlg(occ, nullptr, d, args);
}

// The caller must free the vector; the handle is 0 when nothing was chosen.
uint32_t selection_n_dlg(hmem* vecteur, const occ_liste_descripteur* d, const std::vector<const bd_valeur*>& args)
{
    selection_options o{};
    o.flags = SEL_N;
    return selection_dlg(vecteur, &o, d, args);
}

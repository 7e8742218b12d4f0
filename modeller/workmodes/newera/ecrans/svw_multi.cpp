/*
** modeller/workmodes/newera/ecrans/svw_multi.cpp  --  multi-valued fields of the SuperView screens
**
** One attribute shown through several controls.  An inherited field pairs
** the value with an "as in the DB schema" box: set, the stored value stays
** null and the database value shows.  A format field pairs it with a
** "default" box (the value is -1 or "*": the column's default format
** decides) and, on conditional formats and a SuperView column's own default
** format, an "inherited" box whose source is the column's default format,
** then the database column's.  The screen engine keeps one cell per control
** and shows text and check-box cells itself; these procedures convert
** between the stored value and the cells and drive the other controls.
**
** Interface (svw_ecrans.h):  table_svw_alias_multi, colonne_svw_alias_multi, svw_colext_multi,
**     svw_format_defaut_multi, svw_format_disp_multi, svw_format_niveaux_multi, valeur_col_valeurs_multi
** Also (svw_int.h):  svw::couleur_index, svw::couleur_valeur
*/
#include "modeller/workmodes/newera/ecrans/svw_int.h"

#include "modeller/screens/ecran_int.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/str.h"

#include <cstring>

namespace svw {

/* The nine named colours, as red + 256 green + 65536 blue. */
constexpr uint32_t COULEURS[] = {0, 16711680, 128, 12632256, 65280, 8388736, 255, 16777215, 65535};
// Positions in the colour popup after the nine named entries 0 to 8: 9 is a separator line and 10
// opens the colour chooser. NB_COULEURS counts all eleven, so the three must change together.
constexpr int32_t COULEUR_SEPARATEUR = 9, COULEUR_AUTRE = 10;

// Linear search of the palette, giving the popup position of a packed colour. For instance 255
// (pure red) gives 6, while 33023, which is not in the table, gives 10, the entry that stands for
// a custom colour.
int32_t couleur_index(uint32_t c)
{
    for (int32_t i = 0; i < 9; ++i)
        if (COULEURS[i] == c) return i;
    return COULEUR_AUTRE;
}

// Inverse of couleur_index for positions 0 to 8 only. Positions 9 and 10 carry no colour of their
// own and give 0, which is also black, so a caller has to sort them out first, as evenement_valeur
// does.
uint32_t couleur_valeur(int32_t index) { return index >= 0 && index < 9 ? COULEURS[index] : 0; }

}  // namespace svw

namespace {

using namespace svw;

cpt::ref_attr T_SU{"table", "le_table_su"}, C_SU{"colonne", "le_colonne_su"}, C_EXT{"colonne", "le_svw_colext"},
    C_ALIAS{"colonne", "alias"}, C_NOM_CODE{"colonne", "nom_code"}, C_NOM{"colonne", "nom"},
    X_COLONNE{"svw_colext", "le_colonne"}, F_COLONNE{"svw_format", "le_colonne"}, F_CONDITION{"svw_format", "checktext"};

// Sizes of the text lists behind the popups. They bound both the filling of the menus and the
// check on the position a command brings back, so each must agree with its list.
constexpr int32_t NB_FORMATS = 11, NB_MASQUES = 18, NB_COULEURS = 11;
// One bit per style check box, in the order of the controls: box i of the group, at index v0 + i,
// stands for BITS_STYLE[i].
constexpr uint32_t BITS_STYLE[] = {0x1, 0x2, 0x4, 0x8, 0x10};

/* The parts of a request: sub-value k's record, cell, control. */
struct champ {
    multi_requete* r;
    uint32_t nb = 0;
    // Without a multi-valued description nb stays 0; the accessors below then answer null, 0 or
    // empty for any index, so callers need not test the request themselves.
    explicit champ(multi_requete* req) : r(req)
    {
        if (r->multi) nb = r->multi->ppmmulti_val.nb();
    }
    const meta_multi_val* mv(uint32_t k) const { return k < nb ? r->multi->ppmmulti_val[k] : nullptr; }
    void* zone(uint32_t k) const { return r->zones && k < nb ? r->zones[k] : nullptr; }
    const meta_item* item(uint32_t k) const
    {
        return r->items && k < nb ? reinterpret_cast<const meta_item*>(r->items[k]) : nullptr;
    }
    // 0 means that sub-value k has no control; sur_page relies on it.
    int32_t id(uint32_t k) const { return item(k) ? int32_t(item(k)->no_item) : 0; }
    // Guard for the dialog calls on a sub-value: the page, the control number and the item itself
    // must all exist. Without them only the cell is updated, so the same procedures work with no
    // page open.
    bool sur_page(uint32_t k) const { return r->page && id(k) && dlg_item_existe(r->page, id(k)); }
    // An index past the end gives GENRE_AUCUN, which makes the cell readers and writers below do
    // nothing instead of touching a cell that is not there.
    uint32_t genre(uint32_t k) const { return mv(k) ? uint32_t(mv(k)->type) : uint32_t(GENRE_AUCUN); }
    const meta_attr* attribut() const { return r->multi && r->multi->pmelement ? r->multi->pmelement->pmattr : nullptr; }
    const meta_element* element() const { return r->multi ? r->multi->pmelement : nullptr; }
    // The words kept with the field from one call to the next, or null when the engine supplies no
    // field zone. Word 0 belongs to herite, word 1 to split_noter, so callers must cope with a
    // null answer.
    uintptr_t* etat() const { return r->zone_champ ? static_cast<zone_multi*>(r->zone_champ)->mots : nullptr; }

    /* Check-box and number cells. */
    uint32_t nombre(uint32_t k) const
    {
        // The cell is an untyped pointer: its kind is checked before four bytes are copied,
        // because a text or choice cell has another layout. Any other kind reads as 0.
        uint32_t n = 0;
        if (void* z = zone(k); z && (genre(k) == GENRE_PORTE || genre(k) == GENRE_USER_ITEM)) std::memcpy(&n, z, sizeof n);
        return n;
    }
    void poser_nombre(uint32_t k, uint32_t n) const
    {
        if (void* z = zone(k); z && (genre(k) == GENRE_PORTE || genre(k) == GENRE_USER_ITEM)) std::memcpy(z, &n, sizeof n);
    }
    bool coche(uint32_t k) const { return nombre(k) != 0; }
    /* A box as the user left it: the control when there is one. */
    bool coche_dlg(uint32_t k) const
    {
        // The control's state is copied into the cell first, so that later calls that look only at
        // the cell, such as composing the value or enabling controls, see what the user has just
        // clicked.
        if (sur_page(k)) poser_nombre(k, dlg_get_porte(r->page, id(k)) ? 1 : 0);
        return coche(k);
    }
    void cocher(uint32_t k, bool oui) const
    {
        // Cell and control are set together; writing one alone would let the composed value differ
        // from what is on the screen.
        poser_nombre(k, oui ? 1 : 0);
        if (sur_page(k)) dlg_set_porte(r->page, id(k), oui ? 1 : 0);
    }

    std::string texte_cellule(uint32_t k) const
    {
        if (void* z = zone(k); z && genre(k) == GENRE_TEXTE) return static_cast<const char*>(z);
        return {};
    }
    void poser_texte(uint32_t k, const std::string& t) const
    {
        // The copy is bounded by TAILLE_TEXTE, the size of a text cell. A label has no text cell,
        // so for GENRE_LIBELLE only the control changes.
        if (void* z = zone(k); z && genre(k) == GENRE_TEXTE) str_ncpy(qor_ctx(), static_cast<char*>(z), t.c_str(), TAILLE_TEXTE);
        if (sur_page(k) && (genre(k) == GENRE_TEXTE || genre(k) == GENRE_LIBELLE)) dlg_set_libelle(r->page, id(k), t.c_str());
    }

    /* A value into and out of a cell of any kind the fields use. */
    void poser(uint32_t k, const valeur& x) const
    {
        switch (genre(k)) {
        case GENRE_TEXTE:
        case GENRE_LIBELLE: poser_texte(k, texte(x)); break;
        case GENRE_PORTE:
        case GENRE_USER_ITEM:
            // entier gives 0 for a null, so a null clears a box or a number cell. The check box is
            // set directly, while a user item has to be invalidated to be drawn again from its
            // cell.
            poser_nombre(k, uint32_t(entier(x)));
            if (sur_page(k) && genre(k) == GENRE_PORTE) dlg_set_porte(r->page, id(k), entier(x) ? 1 : 0);
            if (sur_page(k) && genre(k) == GENRE_USER_ITEM) dlg_inval_item(r->page, id(k));
            break;
        case GENRE_CHOIX:
            if (auto* c = static_cast<zone_choix*>(zone(k)))
                for (uint32_t i = 0; i < c->nb; ++i)
                    if (!x.nul() && c->valeurs[i]->valeur == uint32_t(entier(x))) c->indice = int32_t(i);
            break;
        case GENRE_VP:
        case GENRE_COMBO:
            if (auto* v = static_cast<zone_vp*>(zone(k)); v && mv(k)) {
                // The selection is dropped before the search, so a null or a value missing from
                // the list leaves nothing chosen and prendre then returns null.
                v->indice = -1;
                v->choisi = nullptr;
                for (uint32_t i = 0; i < mv(k)->ppmval_possible.nb(); ++i)
                    if (!x.nul() && mv(k)->ppmval_possible[i]->valeur == uint32_t(entier(x))) {
                        v->indice = int32_t(i);
                        v->choisi = mv(k)->ppmval_possible[i];
                    }
            }
            break;
        default: break;
        }
    }
    valeur prendre(uint32_t k, const meta_attr* a) const
    {
        // Reverse of poser: turns the cell into a value of the attribute's type. An empty or
        // unreadable text, a choice index out of range or a list with nothing chosen gives null,
        // and so does a label, which holds no input.
        switch (genre(k)) {
        case GENRE_TEXTE: return de_texte(a, texte_cellule(k));
        case GENRE_PORTE:
        case GENRE_USER_ITEM: return de_entier(a, nombre(k));
        case GENRE_CHOIX:
            if (auto* c = static_cast<zone_choix*>(zone(k)); c && c->indice >= 0 && uint32_t(c->indice) < c->nb)
                return de_entier(a, c->valeurs[c->indice]->valeur);
            return nulle(a);
        case GENRE_VP:
        case GENRE_COMBO:
            if (auto* v = static_cast<zone_vp*>(zone(k)); v && v->choisi) return de_entier(a, v->choisi->valeur);
            return nulle(a);
        default: return nulle(a);
        }
    }
    void activer(uint32_t k, bool oui) const
    {
        if (sur_page(k)) dlg_enable_item(r->page, id(k), oui ? 1 : 0);
    }
    void focus(uint32_t k) const
    {
        // Only text controls take the focus here; on other kinds the call does nothing, so callers
        // can ask without testing the kind.
        if (sur_page(k) && genre(k) == GENRE_TEXTE) dlg_set_focus(r->page, id(k));
    }
    bool evenement(int type) const { return r->evt && r->evt->w[0] == type; }
};

/* ---- inherited fields ---- */

using lecteur_bd = bool (*)(multi_requete* r, valeur* sortie);

/* The occurrence of the element's concept the field shows, or the current one. */
ii porteur(const multi_requete* r)
{
    return !ii_est_nul(&r->porteur) ? r->porteur : r->courant;
}

/* A column's database column's alias, else coded name, else name. */
valeur nom_de_repli(bd_base* b, const ii* bd, const meta_attr* a)
{
    // The order of the list is the priority, and the first non-null value wins. It goes through
    // text because the source attribute and the field's attribute may have different types.
    for (const meta_attr* x : {C_ALIAS(), C_NOM_CODE(), C_NOM()}) {
        valeur v = lire(b, bd, x);
        if (!v.nul()) return de_texte(a, texte(v));
    }
    return nulle(a);
}

// One of the three readers herite accepts. The result says whether a database side exists,
// whatever its value; a null sortie asks only that question and skips the read.
bool bd_table(multi_requete* r, valeur* sortie)
{
    ii t = porteur(r), bd{};
    if (!lien(r->base, &t, T_SU(), &bd)) return false;
    if (sortie) *sortie = lire(r->base, &bd, r->multi->pmelement->pmattr);
    return true;
}

/* The column the field belongs to: the occurrence itself, or the column of an extension. */
bool colonne_du_champ(multi_requete* r, ii* col)
{
    ii o = porteur(r);
    if (ii_est_nul(&o)) return false;
    // The kind of occurrence is told by comparing its component with the one that owns the
    // column's database link. A column is returned as it is; anything else is followed through its
    // extension link.
    if (ii_to_pmcomp(r->base, o.objet) == C_SU()->pmcomp) {
        *col = o;
        return true;
    }
    if (lien(r->base, &o, X_COLONNE(), col)) return true;
    /* An extension not made yet: the screen's column. */
    if (!ii_est_nul(&r->courant) && ii_to_pmcomp(r->base, r->courant.objet) == C_SU()->pmcomp) {
        *col = r->courant;
        return true;
    }
    return false;
}

// Reads the same attribute on the database column, then falls back on that column's names when it
// is null. It still returns true when all of them are null: the database column exists, only its
// value is missing.
bool bd_colonne(multi_requete* r, valeur* sortie)
{
    ii col{}, bd{};
    if (!colonne_du_champ(r, &col) || !colonne_bd_get(r->base, &col, &bd)) return false;
    if (!sortie) return true;
    const meta_attr* a = r->multi->pmelement->pmattr;
    *sortie = lire(r->base, &bd, a);
    if (sortie->nul()) *sortie = nom_de_repli(r->base, &bd, a);
    return true;
}

bool bd_extension(multi_requete* r, valeur* sortie)
{
    ii col{}, bd{};
    // False means there is no database column at all. A database column without an extension still
    // answers true, with a null value unless the name fallback applies.
    if (!colonne_du_champ(r, &col) || !colonne_bd_get(r->base, &col, &bd)) return false;
    if (!sortie) return true;
    const meta_attr* a = r->multi->pmelement->pmattr;
    ii ext{};
    *sortie = lien(r->base, &bd, C_EXT(), &ext) ? lire(r->base, &ext, a) : nulle(a);
    /* Only an attribute the column has under the same unified name falls back on its names. */
    const meta_comp* colonne = C_SU()->pmcomp;
    if (sortie->nul() && a->pmattr_uniq &&
        bd_find_pmattr_tf(qor_ctx(), colonne, a->pmattr_uniq, bd_tool_filter(qor_ctx())))
        *sortie = nom_de_repli(r->base, &bd, a);
    return true;
}

// Returns an owned copy of the request's value. A null or untyped one becomes a null typed by the
// attribute, so that callers can format and compare it.
valeur stockee(const multi_requete* r, const meta_attr* a)
{
    valeur v = nulle(a);
    if (r->valeur && !(r->valeur->flags & BD_VAL_NUL) && r->valeur->type) {
        v.v = *r->valeur;
        // The raw structure was copied, so a reference is taken for the copy; the valeur
        // destructor gives it back. Without it the request's own value would be released too
        // early.
        bd_mem_incr_decr(qor_ctx(), &v.v, 1);
    }
    return v;
}

// Replaces the request's value with x. The old contents are released before being overwritten, and
// the new ones get a reference of their own because x is usually a local that dies in the caller.
void composer(multi_requete* r, const valeur& x)
{
    if (!r->valeur) return;
    if (!(r->valeur->flags & BD_VAL_NUL) && r->valeur->type) bd_mem_incr_decr(qor_ctx(), r->valeur, 0);
    const meta_type* t = r->valeur->type;
    if (x.nul()) {
        std::memset(r->valeur->octets, 0, sizeof r->valeur->octets);
        r->valeur->flags = BD_VAL_NUL;
        // A null keeps the type the request already had and takes that of x only when there was
        // none, so the value stays typed for whoever reads it next.
        r->valeur->type = t ? t : x.v.type;
        return;
    }
    r->valeur->flags = x.v.flags;
    r->valeur->type = x.v.type;
    std::memcpy(r->valeur->octets, x.v.octets, sizeof r->valeur->octets);
    bd_mem_incr_decr(qor_ctx(), r->valeur, 1);
}

// Common procedure of the inherited fields: cell 0 is the box, cell 1 the value, and lire_bd finds
// the database side. Code 5 splits the stored value into cells, 4 composes it back, 2, 6 and 8
// refresh the controls, and 7 handles an event on the control numbered r->part.
int herite(multi_requete* r, lecteur_bd lire_bd)
{
    champ c(r);
    const meta_attr* a = c.attribut();
    if (!a || c.nb < 2) return 0;
    uintptr_t* etat = c.etat();
    // The answer found while splitting is reused when the field has a state; otherwise the link is
    // followed again. Either way the box can be offered only where there is something to inherit
    // from.
    auto bd_existe = [&] { return etat ? etat[0] != 0 : lire_bd(r, nullptr); };
    switch (r->code) {
    case 5: {
        const bool existe_bd = !ii_est_nul(&r->courant) && lire_bd(r, nullptr);
        if (etat) etat[0] = existe_bd ? 1 : 0;
        c.poser_nombre(0, 0);
        const valeur s = stockee(r, a);
        valeur bd;
        // Inheriting needs both a null stored value and a non-null database value. Stored null
        // with "Customer" in the database sets the box and shows "Customer"; stored "Client"
        // clears the box and shows "Client"; null on both sides clears the box and shows an empty
        // value.
        if (s.nul() && existe_bd && lire_bd(r, &bd) && !bd.nul()) {
            c.poser_nombre(0, 1);
            c.poser(1, bd);
        } else {
            c.poser(1, s);
        }
        return 0;
    }
    case 4:
        /* The box set: the stored value stays null and inherits. */
        if (!c.coche(0)) composer(r, c.prendre(1, a));
        return 0;
    case 2:
    case 6:
    case 8: {
        // A label has no cell that could have been filled by code 5, so its text is worked out
        // again here, from the database or from the stored value according to the box.
        if (c.genre(1) == GENRE_LIBELLE) {
            valeur bd;
            if (c.coche(0)) lire_bd(r, &bd);
            c.poser_texte(1, texte(c.coche(0) ? bd : stockee(r, a)));
            if (r->code == 2) c.activer(0, false);
            return 0;
        }
        // Box and value exclude each other: with the box set the value control is disabled, since
        // what it shows belongs to the database side. An inactive field disables both.
        c.activer(0, r->actif && bd_existe());
        c.activer(1, r->actif && !c.coche(0));
        return 0;
    }
    case 7: {
        // Only the box changes the state of the field; events from the value control need no work
        // here.
        if (r->part != 0) return 0;
        const bool oui = c.coche_dlg(0);
        c.activer(1, !oui);
        // Setting the box shows the database value at once. Clearing it leaves the shown text in
        // place as a starting point for the user, and moves the caret there.
        if (oui) {
            valeur bd;
            lire_bd(r, &bd);
            c.poser(1, bd);
        } else {
            c.focus(1);
        }
        return 0;
    }
    default: return 0;
    }
}

/* ---- format fields ---- */

enum class genre_format { nom, taille, couleur, style, choix, masque };

// The attribute's name decides which controls the field has. Anything not listed, a null attribute
// included, is a plain choice; accepting null matters because format_champ calls this before its
// users test the attribute.
genre_format genre_de(const meta_attr* a)
{
    const std::string n = a && a->nom ? a->nom : "";
    if (n == "fontname") return genre_format::nom;
    if (n == "fontsize") return genre_format::taille;
    if (n == "fontcolor") return genre_format::couleur;
    if (n == "fontstyle") return genre_format::style;
    if (n == "formatmask" || n == "format4gl") return genre_format::masque;
    return genre_format::choix;
}

// These four kinds have a "default" check box of their own, which shifts their value controls by
// one position. Choices and masks do not, and their controls start one index earlier.
bool avec_boite_defaut(genre_format g)
{
    return g == genre_format::nom || g == genre_format::taille || g == genre_format::couleur || g == genre_format::style;
}

// Must choose between the two lists on the same test as nb_liste, or a menu would be filled past
// the end of its list or cut short.
uint32_t liste_de(const meta_attr* a) { return std::strcmp(a->nom, "format4gl") == 0 ? SVW_LISTE_FORMATS : SVW_LISTE_MASQUES; }
int32_t nb_liste(const meta_attr* a) { return std::strcmp(a->nom, "format4gl") == 0 ? NB_FORMATS : NB_MASQUES; }

// A colour outside the nine shows the text of position 10, the custom entry.
std::string couleur_nom(uint32_t c) { return liste_texte(SVW_LISTE_COULEURS, uint32_t(couleur_index(c))); }

/* The value controls of a format field, from index `v0`. */
struct format_champ {
    champ c;
    const meta_attr* a;
    genre_format g;
    uint32_t v0;
    // Members are initialised in the order they are declared: a comes from c, and g from a. Moving
    // the declarations would read them before they are set.
    format_champ(multi_requete* r, uint32_t premier) : c(r), a(c.attribut()), g(genre_de(a)), v0(premier) {}
    // Number of consecutive controls from v0 to enable or disable together. Names have a text and
    // a font button, masks a text and a popup, colours a swatch and a popup, styles one box per
    // bit.
    uint32_t nb_valeurs() const
    {
        switch (g) {
        case genre_format::nom: return 2;
        case genre_format::taille: return 1;
        case genre_format::couleur: return 2;
        case genre_format::style: return 5;
        case genre_format::choix: return 1;
        case genre_format::masque: return 2;
        }
        return 1;
    }
    /* The effective value shown; "default" shows cleared controls. */
    void montrer(const valeur& x) const
    {
        const bool defaut = est_defaut(x);
        switch (g) {
        case genre_format::nom:
        case genre_format::taille:
        case genre_format::masque: c.poser_texte(v0, defaut ? std::string() : texte(x)); break;
        case genre_format::couleur: {
            // "Default" shows as colour 0, black. The controls alone cannot tell it from a real
            // black; the "default" box does.
            const uint32_t k = defaut ? 0 : uint32_t(entier(x));
            c.poser_nombre(v0, k);
            // The swatch paints itself from its cell on a draw event, so it only needs
            // invalidating once the cell is set; the popup needs its title set explicitly.
            if (c.sur_page(v0)) dlg_inval_item(c.r->page, c.id(v0));
            if (c.sur_page(v0 + 1)) dlg_set_popup_texte(c.r->page, c.id(v0 + 1), couleur_nom(k).c_str());
            break;
        }
        case genre_format::style: {
            // Each box takes its own bit: a stored 5 ticks boxes 0 and 2 and clears the other
            // three.
            const uint32_t bits = defaut ? 0 : uint32_t(entier(x));
            for (uint32_t i = 0; i < 5; ++i) c.cocher(v0 + i, (bits & BITS_STYLE[i]) != 0);
            break;
        }
        case genre_format::choix: c.poser(v0, defaut ? de_entier(a, 0) : x); break;
        }
    }
    /* The value the controls hold; empty or unreadable gives "default". */
    valeur lire_valeurs() const
    {
        valeur x;
        switch (g) {
        case genre_format::nom:
        case genre_format::taille:
        case genre_format::masque: x = de_texte(a, c.texte_cellule(v0)); break;
        case genre_format::couleur: x = de_entier(a, c.nombre(v0)); break;
        case genre_format::style: {
            // Rebuilds the bit set from the boxes, the reverse of montrer: boxes 0 and 2 ticked
            // give 0x1 | 0x4 = 5. No box ticked gives 0, a plain style, which is a value and not
            // "default".
            uint32_t bits = 0;
            for (uint32_t i = 0; i < 5; ++i)
                if (c.coche(v0 + i)) bits |= BITS_STYLE[i];
            x = de_entier(a, bits);
            break;
        }
        case genre_format::choix: x = c.prendre(v0, a); break;
        }
        // An emptied text control therefore means "default" even when the box was not ticked.
        return x.nul() ? defaut_de(a) : x;
    }
    void activer_valeurs(bool oui) const
    {
        for (uint32_t i = 0; i < nb_valeurs(); ++i) c.activer(v0 + i, oui);
    }
    void vider() const { montrer(de_entier(a, g == genre_format::style || g == genre_format::couleur ? 0 : -1)); }
    void remplir_popups() const
    {
        // Menus can only be attached to controls, so nothing is built without a page.
        if (!c.r->page) return;
        if (g == genre_format::couleur && c.sur_page(v0 + 1)) {
            menu_h m = 0;
            if (menu_creer_avec_texte(qor_ctx(), &m, "", 0) == 0 && m) {
                // Each entry's command number is its list position plus one; evenement_valeur
                // subtracts the one again. The two must stay in step.
                for (int32_t i = 0; i < NB_COULEURS; ++i)
                    menu_ajouter(m, -1, i + 1, i == COULEUR_SEPARATEUR ? MENU_SEPARATEUR : MENU_ITEM, 0,
                                 liste_texte(SVW_LISTE_COULEURS, uint32_t(i)).c_str());
                dlg_set_popup(c.r->page, c.id(v0 + 1), m);
            }
        }
        if (g == genre_format::masque && c.sur_page(v0 + 1)) {
            menu_h m = 0;
            if (menu_creer_avec_texte(qor_ctx(), &m, "", 0) == 0 && m) {
                for (int32_t i = 0; i < nb_liste(a); ++i) {
                    std::string t = liste_texte(liste_de(a), uint32_t(i));
                    /* "&" marks a menu's mnemonic: doubled, it shows as itself. */
                    for (size_t p = 0; (p = t.find('&', p)) != std::string::npos; p += 2) t.insert(p, 1, '&');
                    menu_ajouter(m, -1, i + 1, MENU_ITEM, 0, t.c_str());
                }
                dlg_set_popup(c.r->page, c.id(v0 + 1), m);
            }
        }
    }
    /* Events of the value controls: colour popup and swatch, "...", format list. */
    void evenement_valeur() const
    {
        multi_requete* r = c.r;
        if (!r->evt || !r->page) return;
        if (g == genre_format::couleur && r->part == v0 + 1 && c.evenement(EV_POPUP_COMMANDE)) {
            // Back from the command number to the list position. 0 to 8 are named colours and 10
            // the chooser; the separator or any other number returns without changing the field.
            const int32_t index = int32_t(r->evt->w[2]) - 1;
            uint32_t k = c.nombre(v0);
            if (index >= 0 && index < 9) {
                k = couleur_valeur(index);
            } else if (index == COULEUR_AUTRE) {
                // The chooser opens on the current colour, unpacked with red in the low byte, then
                // green, then blue.
                couleur choisie{k & 0xFF, (k >> 8) & 0xFF, (k >> 16) & 0xFF};
                /* The chooser answers nonzero when a colour was chosen; cancelled, nothing changes. */
                if (!couleur_select(qor_ctx(), r->page, &choisie)) return;
                // Packs the answer the same way, each part cut to eight bits: red 255, green 128,
                // blue 0 gives 255 + 128 * 256 = 33023.
                k = (choisie.r & 0xFF) | ((choisie.g & 0xFF) << 8) | ((choisie.b & 0xFF) << 16);
            } else {
                return;
            }
            // Passing through montrer updates the cell, the swatch and the popup title in one go.
            montrer(de_entier(a, k));
        } else if (g == genre_format::couleur && r->part == v0 && c.evenement(EV_ITEM_DESSINER)) {
            const uint32_t k = c.nombre(v0);
            port_h p = port_h(r->evt->w[2]);
            rect z{int32_t(r->evt->w[3]), int32_t(r->evt->w[4]), int32_t(r->evt->w[5]), int32_t(r->evt->w[6])};
            // The port's state is saved here and restored by g_pop, so the colours set for the
            // swatch do not leak into later drawing on the same port.
            g_push(p);
            /* Fills take the background colour, frames the foreground one. */
            const couleur fond{k & 0xFF, (k >> 8) & 0xFF, (k >> 16) & 0xFF}, cadre{};
            g_set_bgnd_couleur(p, &fond);
            rect_fill(p, &z);
            g_set_fgnd_couleur(p, &cadre);
            rect_frame(p, &z);
            g_pop(p);
        } else if (g == genre_format::nom && r->part == v0 + 1 && c.evenement(EV_ITEM)) {
            // The chooser opens on the name in the cell, with 9 as a starting size. Only the name
            // is kept from the answer, since the size is a separate attribute with its own field.
            fonte f{};
            str_ncpy(qor_ctx(), f.nom, c.texte_cellule(v0).c_str(), sizeof f.nom);
            f.taille = 9;
            if (fonte_select(qor_ctx(), r->page, &f)) c.poser_texte(v0, f.nom);
        } else if (g == genre_format::masque && r->part == v0 + 1 && c.evenement(EV_POPUP_COMMANDE)) {
            const int32_t index = int32_t(r->evt->w[2]) - 1;
            if (index < 0 || index >= nb_liste(a)) return;
            const std::string t = liste_texte(liste_de(a), uint32_t(index));
            // The first character of a list entry is left out of the mask. The empty case is
            // tested because substr(1) on an empty string throws.
            c.poser_texte(v0, t.empty() ? t : t.substr(1));
        }
    }
};

/* The field state's second word: the value last split was null.  Null is "default" already, so a
** field left at "default" composes null back instead of -1 or "*": a screen that opens on no
** format, or on one whose value is null, changes nothing until the user does.  A field with a
** default text of its own composes -1 or "*", which the screen takes for that default. */
void split_noter(const champ& c, const valeur& s)
{
    if (uintptr_t* etat = c.etat()) etat[1] = s.nul() ? 1 : 0;
}
valeur defaut_compose(const champ& c, const meta_attr* a)
{
    // Gives null only when the field has a state, the value last split was null and the element
    // has no default text. So a font size that opened on null composes null, while one that opened
    // on 12 and was set to "default" composes -1.
    const uintptr_t* etat = c.etat();
    const meta_element* e = c.element();
    return etat && etat[1] && !(e && e->val_def) ? nulle(a) : defaut_de(a);
}

// Procedure of the format fields with a single level. affichage_seul serves the variant that only
// shows the format: it never composes a value and takes no input.
int defaut_champ(multi_requete* r, bool affichage_seul)
{
    format_champ f(r, 0);
    if (!f.a) return 0;
    const bool boite = avec_boite_defaut(f.g);
    // The position of the value controls depends on the kind, which is known only once f is built;
    // hence the 0 given first and corrected here.
    f.v0 = boite ? 1 : 0;
    const champ& c = f.c;
    switch (r->code) {
    case 5: {
        const valeur s = stockee(r, f.a);
        split_noter(c, s);
        // The box follows the stored value: null, -1 or a text starting with "*" ticks it, and
        // montrer then shows cleared controls.
        if (boite) c.poser_nombre(0, est_defaut(s) ? 1 : 0);
        f.montrer(s);
        return 0;
    }
    case 4: {
        if (affichage_seul) return 0;
        // The box wins over whatever the value controls still hold. Any "default", from the box or
        // from an empty control, then goes through defaut_compose, so that an untouched null stays
        // null.
        const valeur x = boite && c.coche(0) ? defaut_de(f.a) : f.lire_valeurs();
        composer(r, est_defaut(x) ? defaut_compose(c, f.a) : x);
        return 0;
    }
    case 2:
    case 6:
    case 8:
        if (affichage_seul) {
            const valeur s = stockee(r, f.a);
            // The text is worked out from the stored value and not from the cells. A "default"
            // colour takes the name of colour 0, other kinds an empty text.
            const std::string t = f.g == genre_format::couleur ? couleur_nom(est_defaut(s) ? 0 : uint32_t(entier(s)))
                                                               : est_defaut(s) ? std::string() : texte(s);
            for (uint32_t k = 0; k < c.nb; ++k) {
                if (r->code == 2) c.activer(k, false);
            }
            /* Style boxes show the bits themselves: their own labels ("B", "I" ...) stay. */
            if (f.g == genre_format::style) f.montrer(s);
            else if (c.sur_page(f.v0) && c.genre(f.v0) != GENRE_USER_ITEM) dlg_set_libelle(r->page, c.id(f.v0), t.c_str());
            else if (c.sur_page(f.v0 + 1)) dlg_set_popup_texte(r->page, c.id(f.v0 + 1), t.c_str());
            return 0;
        }
        // Popups are built once, on code 2; codes 6 and 8 come back only to adjust what is enabled
        // and the popup title.
        if (r->code == 2) f.remplir_popups();
        if (boite) c.activer(0, r->actif);
        f.activer_valeurs(r->actif && !(boite && c.coche(0)));
        if (f.g == genre_format::couleur && c.sur_page(f.v0 + 1))
            dlg_set_popup_texte(r->page, c.id(f.v0 + 1), couleur_nom(c.nombre(f.v0)).c_str());
        return 0;
    case 7:
        /* Shown only, the field still draws its swatch. */
        if (affichage_seul) {
            if (c.evenement(EV_ITEM_DESSINER)) f.evenement_valeur();
            return 0;
        }
        if (boite && r->part == 0) {
            // The cell is brought up to date before the value controls follow: setting the box
            // disables and clears them, clearing it enables them and moves the caret to the first.
            const bool oui = c.coche_dlg(0);
            f.activer_valeurs(!oui);
            if (oui) f.vider();
            else c.focus(f.v0);
            return 0;
        }
        f.evenement_valeur();
        return 0;
    default: return 0;
    }
}

/* How a two-level field inherits: a SuperView column's own default format
** (null inherits the database column's default format), or a conditional
** format ("default" inherits the column's default format, then, on a
** SuperView column, the database column's). */
struct niveaux {
    // True for a column's own default format, where null inherits and -1 or "*" is a choice in
    // itself; false for a conditional format, where both mean "inherited".
    bool format_defaut = false;
    // The formats to inherit from, nearest first; effective stops at the first that decides. Empty
    // when there is nothing to inherit from.
    std::vector<ii> sources;
};

niveaux niveaux_de(multi_requete* r)
{
    niveaux n;
    bd_base* b = r->base;
    ii f = porteur(r), col{};
    // A format with no column link takes its column from the request's key link.
    if (!lien(b, &f, F_COLONNE(), &col)) col = r->lien_cle;
    const char* table = r->multi->pmelement->pmtable ? r->multi->pmelement->pmtable->nom : nullptr;
    const std::string t = table ? table : "";
    ii bd{}, defaut{};
    const bool a_bd = colonne_bd_get(b, &col, &bd);
    // The table name settles the kind for the screens that show only one sort of format. For any
    // other table the format itself decides: it is a default format when it exists and has no
    // condition.
    if (t == "t93svw_format_def") n.format_defaut = true;
    else if (t != "t94svw_format_cond" && t != "t93svw_format_cond")
        n.format_defaut = !ii_est_nul(&f) && lire(b, &f, F_CONDITION()).nul();
    if (n.format_defaut) {
        if (a_bd && format_defaut_get(b, &bd, &defaut)) n.sources.push_back(defaut);
        return n;
    }
    // The comparison of objects keeps a format from being its own source, which would make it
    // inherit the very value being edited.
    if (format_defaut_get(b, &col, &defaut) && defaut.objet != f.objet) n.sources.push_back(defaut);
    if (t != "t94svw_format_cond" && a_bd && format_defaut_get(b, &bd, &defaut)) n.sources.push_back(defaut);
    return n;
}

// Returns the first source value that is not "default". Sources holding -1 then 12 give 12; -1
// then -1 gives the last -1; no source at all gives null, which est_defaut also takes as
// "default".
valeur effective(bd_base* b, const niveaux& n, const meta_attr* a)
{
    valeur x = nulle(a);
    for (const ii& s : n.sources) {
        x = lire(b, &s, a);
        if (!est_defaut(x)) return x;
    }
    return x;
}

// Procedure of the two-level fields: cell 0 is the "inherited" box, cell 1 the "default" box for
// the kinds that have one, and the value controls follow. The codes are those of defaut_champ.
int niveaux_champ(multi_requete* r)
{
    format_champ f(r, 1);
    if (!f.a || f.c.nb < 2) return 0;
    const bool boite = avec_boite_defaut(f.g);
    f.v0 = boite ? 2 : 1;
    const champ& c = f.c;
    // Worked out again on each call, so a source format added or removed in the meantime is taken
    // into account.
    const niveaux n = niveaux_de(r);
    auto herite_de = [&](const valeur& s) { return n.format_defaut ? s.nul() : est_defaut(s); };
    switch (r->code) {
    case 5: {
        const valeur s = stockee(r, f.a);
        split_noter(c, s);
        const bool h = herite_de(s);
        // The boxes and controls show the effective value, not the stored one. A conditional
        // format storing -1 over a column default of 12 has "inherited" ticked, "default" clear
        // and 12 in the text.
        const valeur x = h ? effective(r->base, n, f.a) : s;
        c.poser_nombre(0, h ? 1 : 0);
        if (boite) c.poser_nombre(1, est_defaut(x) ? 1 : 0);
        f.montrer(x);
        return 0;
    }
    case 4: {
        // On a default format, inheriting is stored as null whatever the "default" box shows; -1
        // or "*" would instead fix the format at "default" and cut it off from the database
        // column.
        if (c.coche(0) && n.format_defaut) {
            composer(r, nulle(f.a));
            return 0;
        }
        // On a conditional format "inherited" is stored as "default", so either box leads to the
        // same value. Otherwise the controls are read.
        const valeur x = c.coche(0) || (boite && c.coche(1)) ? defaut_de(f.a) : f.lire_valeurs();
        composer(r, est_defaut(x) ? defaut_compose(c, f.a) : x);
        return 0;
    }
    case 2:
    case 6:
    case 8:
        if (r->code == 2) f.remplir_popups();
        c.activer(0, r->actif);
        // The "default" box can be operated only on a default format. On a conditional one it
        // would be stored exactly as "inherited" is, so there it only reports the inherited value.
        if (boite) c.activer(1, n.format_defaut && r->actif && !c.coche(0));
        f.activer_valeurs(r->actif && !c.coche(0) && !(boite && c.coche(1)));
        if (f.g == genre_format::couleur && c.sur_page(f.v0 + 1))
            dlg_set_popup_texte(r->page, c.id(f.v0 + 1), couleur_nom(c.nombre(f.v0)).c_str());
        return 0;
    case 7:
        if (r->part == 0) {
            const bool oui = c.coche_dlg(0);
            if (oui) {
                // Ticking "inherited" shows at once what the sources give, "default" box included,
                // before the controls are disabled.
                const valeur x = effective(r->base, n, f.a);
                if (boite) c.cocher(1, est_defaut(x));
                f.montrer(x);
            }
            if (boite) c.activer(1, n.format_defaut && r->actif && !oui);
            f.activer_valeurs(r->actif && !oui && !(boite && c.coche(1)));
            return 0;
        }
        if (boite && r->part == 1) {
            // Only the "default" box is read from the screen here; the value controls are open
            // exactly when it is clear and the field is active.
            const bool oui = c.coche_dlg(1);
            if (oui) f.vider();
            f.activer_valeurs(r->actif && !oui);
            return 0;
        }
        f.evenement_valeur();
        return 0;
    default: return 0;
    }
}

/* ---- value ranges ---- */

constexpr int32_t ECART = 4;

// Lays out a range field: box 0 says whether there is a range, control 1 is the first end, control
// 2 the second, and 3 and 4 are shown only with the range. When courant is set the caret goes to
// the last end in use.
void intervalle_disposer(const champ& c, bool courant)
{
    multi_requete* r = c.r;
    const bool plage = c.coche(0);
    c.activer(0, r->actif);
    c.activer(1, r->actif);
    c.activer(2, r->actif && plage);
    // Moves things only when the visible state differs from the box, so repeated refreshes leave
    // the controls alone.
    if (r->page && c.sur_page(2) && (dlg_est_montre_item(r->page, c.id(2)) != 0) != plage) {
        for (uint32_t k : {2u, 3u, 4u})
            if (c.sur_page(k)) dlg_montrer_item(r->page, c.id(k), plage ? 1 : 0);
        if (c.sur_page(1) && c.sur_page(3) && c.sur_page(4)) {
            rect de{}, r3{}, r4{}, r5{};
            // The rectangle names count from one: r3, r4 and r5 belong to controls 2, 3 and 4.
            dlg_get_item_rect(r->page, c.id(1), &de);
            dlg_get_item_rect(r->page, c.id(2), &r3);
            dlg_get_item_rect(r->page, c.id(3), &r4);
            dlg_get_item_rect(r->page, c.id(4), &r5);
            if (plage) {
                // As a range, the first end is squeezed between controls 3 and 4: with r4.x2 = 40
                // and r5.x1 = 120 it runs from 44 to 116. Alone, it stretches over the whole
                // group, from the left of control 3 to the right of control 2.
                de.x1 = r4.x2 + ECART;
                de.x2 = r5.x1 - ECART;
            } else {
                de.x1 = r4.x1;
                de.x2 = r3.x2;
            }
            dlg_set_item_rect(r->page, c.id(1), &de);
        }
    }
    if (courant) c.focus(plage ? 2 : 1);
}

}  // namespace

// The three inherited fields differ only in the reader they hand to herite.
int table_svw_alias_multi(multi_requete* r) { return herite(r, &bd_table); }
int colonne_svw_alias_multi(multi_requete* r) { return herite(r, &bd_colonne); }
int svw_colext_multi(multi_requete* r) { return herite(r, &bd_extension); }
int svw_format_defaut_multi(multi_requete* r) { return defaut_champ(r, false); }
int svw_format_disp_multi(multi_requete* r) { return defaut_champ(r, true); }
int svw_format_niveaux_multi(multi_requete* r) { return niveaux_champ(r); }

int valeur_col_valeurs_multi(multi_requete* r)
{
    champ c(r);
    // The box and both ends are needed; with fewer controls nothing is done.
    if (c.nb < 3) return 0;
    switch (r->code) {
    case 2:
    case 6:
    case 8: intervalle_disposer(c, r->code == 2); return 0;
    case 4: {
        // Both ends empty stores null. Otherwise the two texts are joined into one and parsed as
        // the attribute's type.
        const bool nuls = c.texte_cellule(1).empty() && c.texte_cellule(2).empty();
        const meta_attr* a = c.attribut();
        if (!r->valeur) return 0;
        const meta_type* t = a ? a->pmtype : r->valeur->type;
        valeur x;
        // x stays null unless the parse succeeds, so an unreadable range is stored as null.
        x.v.type = t;
        if (!nuls && t &&
            from_str(qor_ctx(), bd_val(&x.v), t, svw_intervalle_joindre(c.texte_cellule(1), c.texte_cellule(2)).c_str()) == 0)
            x.v.flags = 0;
        composer(r, x);
        return 0;
    }
    case 5: {
        std::string de, a;
        const valeur s = stockee(r, c.attribut());
        if (!s.nul()) svw_intervalle_scinder(texte(s), &de, &a);
        c.poser_texte(1, de);
        c.poser_texte(2, a);
        c.poser_nombre(0, a.empty() ? 0 : 1);
        // The box is not stored: it is deduced from the second end, which is empty for a single
        // value.
        return 0;
    }
    case 7: {
        /* Only the range box moves things: typing in an end must keep the caret there. */
        if (r->part != 0) return 0;
        c.coche_dlg(0);
        // Clearing the box empties the second end as well; left there, hidden, it would still be
        // joined into the stored value.
        if (!c.coche(0)) c.poser_texte(2, "");
        intervalle_disposer(c, false);
        // The caret goes to the second end only when a range is wanted and the first is already
        // filled, otherwise to the first. That is why the layout call above is told not to move
        // it.
        c.focus(c.coche(0) && !c.texte_cellule(1).empty() ? 2 : 1);
        return 0;
    }
    default: return 0;
    }
}

/*
** modeller/options/options_lignes.cpp  --  option rows: what binds items, preferences and attributes
**
** Five static tables, one a page or dialog, and the few operations every
** page runs over them: read the attributes into the block, write them
** back, save and load them as preferences.  A slot holds exactly the
** attribute's own value record, so a value is read and written with the
** type's length (these attributes are 16-bit) and never as a wider word.
** A few dozen rows: no performance concern.
**
** Interface (options_int.h):  TABLE_AFFICHAGE, TABLE_LIBELLES, TABLE_DIVERS, TABLE_NOTATION,
**     TABLE_SYMBOLES, opt::*
*/
#include "modeller/options/options_int.h"

#include "modeller/diagram/diagram_int.h"
#include "modeller/shell/prefs.h"

#include "platform/base/gui/dlg.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* D = "diagramme";
// occurrence compares a row's component with this same text, and a component that differs from it
// is taken as the diagram.
constexpr const char* R = "repres_velq";

// The two rows of item 4 share slot 0 but name different attributes. lire runs over both, so the
// slot ends up with s_caract_montre, and ecrire writes that one value to both. The row of item 5
// has neither preference nor attribute, so only ligne_item finds it.
const option_ligne AFFICHAGE[] = {
    {10030, 4, 0, 0, D, "s_colonne_caract", 0},
    {10030, 4, 0, 0, D, "s_caract_montre", 0},
    {0, 5, 0, 0, nullptr, nullptr, 0},
    {10032, 6, 1, 1, D, "s_ident_montre", 1},
    {10031, 7, 1, 2, D, "s_colonne_montre", 1},
    {10033, 8, 0, 3, D, "s_cle_etran_montre", 1},
    {10034, 9, 1, 4, D, "s_coln_copie_montre", 1},
    {10035, 10, 0, 5, D, "s_action_montre", 1},
    {10036, 11, 0, 6, D, "s_index_montre", 1},
    {10045, 12, 1, 7, D, "s_ndx_cat_montre", 1},
    {10046, 13, 1, 8, D, "s_ndx_uniq_montre", 1},
    {10059, 14, 0, 9, D, "s_user_montre", 1},
    {10058, 15, 1, 10, D, "s_cadrer_auto", 1},
    {10057, 16, 0, 11, D, "s_repl_colonne", 1},
    {10056, 17, 1, 12, D, "s_repl_libelle", 1},
    {10037, 18, 0, 13, D, "s_domaine_montre", 1},
    {10038, 19, 1, 14, D, "s_type_montre", 1},
    {10039, 20, 1, 15, D, "s_longueur_montre", 1},
    {10040, 21, 0, 16, D, "s_nul_poss_montre", 1},
    {10041, 22, 0, 17, D, "s_defaut_montre", 1},
    {10042, 23, 0, 18, D, "s_gabarit_montre", 1},
    {10043, 24, 0, 19, D, "s_no_dir_mon", 1},
    {10044, 25, 0, 20, D, "s_spec_montre", 1},
    {10060, 39, 0, 21, D, "s_desc_tab_extra", 0},
    {10061, 41, 0, 22, D, "s_desc_col_extra", 0},
};

// Slots count from 0 here and become block slots through the table's offset: s_cspec_montre, slot
// 8, lands in 23 + 8 = 31, the last of the OPT_NB_SLOTS. One more row with a slot of its own would
// need a larger block.
const option_ligne LIBELLES[] = {
    {10048, 4, 0, 0, D, "s_ldirp_montre", 1},  {10049, 5, 0, 1, D, "s_ldirc_montre", 1},
    {10050, 6, 0, 2, D, "s_lchoix_montre", 1}, {10051, 7, 0, 3, D, "s_lspec_montre", 1},
    {10047, 8, 0, 4, D, "s_lconn_montre", 1},  {10052, 9, 1, 5, D, "s_cdirp_montre", 1},
    {10053, 10, 1, 6, D, "s_cdirc_montre", 1}, {10054, 11, 1, 7, D, "s_cchoix_montre", 1},
    {10055, 12, 1, 8, D, "s_cspec_montre", 1},
};

// The default directory row has a preference but no attribute, so sauver and charger pass over it
// and its text has to be handled outside these loops.
const option_ligne DIVERS[] = {
    {10070, 4, 0, 0, D, "s_ajouter_rg", 1},
    {10071, 6, 0, 1, R, "s_opt_itc_col", 1},
    {10072, 5, 0, 2, R, "s_gen_colonne", 1},
    {10073, 12, 0, 3, R, "s_opt_itc_col_cop", 1},
    {0, 14, 0, 0, nullptr, nullptr, 0},
    {PREF_DOSSIER_DEFAUT, 15, 0, OPT_SLOT_DOSSIER, nullptr, nullptr, 0},
    {0, 16, 0, 0, nullptr, nullptr, 0},
};

// Radio buttons take one row each with the same preference, slot and attribute. Such rows must
// stay next to each other, because repete and ecrire compare a row only with the one before it.
const option_ligne NOTATION[] = {
    {10080, 4, 0, 0, D, "s_min_montre_t", 1},
    {10081, 5, 0, 1, D, "s_max_montre_t", 1},
    {10082, 6, 0, 2, D, "s_pos_conn_t", 0},
    {10082, 7, 0, 2, D, "s_pos_conn_t", 0},
    {10083, 8, 0, 3, D, "s_min_montre_g", 1},
    {10084, 9, 0, 4, D, "s_max_montre_g", 1},
    {10085, 10, 0, 5, D, "s_connect_div", 1},
    {10086, 11, 0, 6, D, "s_pos_conn_g", 0},
    {10086, 12, 0, 6, D, "s_pos_conn_g", 0},
    {10086, 13, 0, 6, D, "s_pos_conn_g", 0},
    {10087, 14, 0, 7, D, "s_pos_enfant_g", 0},
    {10087, 15, 0, 7, D, "s_pos_enfant_g", 0},
};

// These slots are already positions in the Notation block, 8 to 14, right after the slots 0 to 7
// of NOTATION, hence the table offset of 0.
const option_ligne SYMBOLES[] = {
    {10088, 4, 0, 8, D, "s_bout_min_0", 0},  {10089, 6, 0, 9, D, "s_bout_min_1", 0},
    {10090, 8, 0, 10, D, "s_bout_min_n", 0}, {10091, 10, 0, 11, D, "s_bout_max_1", 0},
    {10092, 12, 0, 12, D, "s_bout_max_n", 0}, {10093, 14, 0, 13, D, "s_bout_enfant", 0},
    {10094, 16, 0, 14, D, "s_bout_dependant", 0},
};

/* A row shares its slot with the row before it (radio buttons, or one value written to two attributes). */
bool repete(const option_table& t, size_t i)
{
    // Items 11, 12 and 13 of NOTATION show the chain: 12 repeats 11 and 13 repeats 12, so only 11
    // is saved and loaded. The test on preference 0 keeps rows without a preference from counting
    // as repeats of one another.
    return i > 0 && t.lignes[i - 1].slot == t.lignes[i].slot && t.lignes[i - 1].pref == t.lignes[i].pref &&
           t.lignes[i].pref != 0;
}

}  // namespace

const option_table TABLE_AFFICHAGE{AFFICHAGE, std::size(AFFICHAGE), 0};
const option_table TABLE_LIBELLES{LIBELLES, std::size(LIBELLES), OPT_SLOT_LIBELLES};
const option_table TABLE_DIVERS{DIVERS, std::size(DIVERS), 0};
const option_table TABLE_NOTATION{NOTATION, std::size(NOTATION), 0};
const option_table TABLE_SYMBOLES{SYMBOLES, std::size(SYMBOLES), 0};

namespace opt {

contexte_module* ctx() { return dg::ctx(); }
std::string liste(uint32_t l, uint32_t i) { return dg::liste(l, i); }
std::string chaine(uint32_t id) { return dg::chaine(id); }

const meta_attr* attribut(const option_ligne& l) { return l.attr ? dg::attr(l.comp, l.attr) : nullptr; }

// The row must have a component, since strcmp cannot take null; lire and ecrire call this only
// once attribut has returned an attribute.
const ii* occurrence(fen_repres* f, const option_ligne& l)
{
    return std::strcmp(l.comp, "repres_velq") == 0 ? &f->repres : &f->diagramme;
}

uint32_t mot(const bd_valeur& v)
{
    if (v.flags & BD_VAL_NUL) return 0;
    // Without a type the value is taken as a full 4-byte word; a longer type is cut to 4 bytes so
    // that the copy cannot overrun x.
    const size_t n = v.type ? std::min<size_t>(v.type->longueur, 4) : 4;
    if (n == 2) {
        // Going through a 16-bit variable gives the right number whatever the byte order. The
        // result is zero-extended: a stored 0xFFFF comes back as 65535, not -1.
        uint16_t x = 0;
        std::memcpy(&x, bd_val(&v), 2);
        return x;
    }
    uint32_t x = 0;
    std::memcpy(&x, bd_val(&v), n);
    return x;
}

void poser(bd_valeur* v, const meta_attr* a, uint32_t x)
{
    // The type is set before the length is worked out from it. With a null attribute the slot
    // keeps the type it had.
    if (a) v->type = a->pmtype;
    v->flags &= ~uint32_t(BD_VAL_NUL);
    const size_t n = v->type ? std::min<size_t>(v->type->longueur, 4) : 4;
    if (n == 2) {
        // Only the low 16 bits are kept: 70000 would be stored as 4464.
        const uint16_t y = uint16_t(x);
        std::memcpy(bd_val(v), &y, 2);
    } else {
        std::memcpy(bd_val(v), &x, n);
    }
}

void lire(options_bloc* b, const option_table& t)
{
    for (size_t i = 0; i < t.nb; ++i) {
        const option_ligne& l = t.lignes[i];
        const meta_attr* a = attribut(l);
        if (!a) continue;
        bd_valeur& v = b->slots[t.decalage + l.slot];
        // Starts from an empty record so that nothing of an earlier read remains in the slot.
        v = bd_valeur{};
        bdut_consulter(b->f->base, occurrence(b->f, l), a, &v);
        // A slot with a type counts as filled; without this, ecrire would skip the row.
        if (!v.type) v.type = a->pmtype;
    }
}

void ecrire(options_bloc* b, const option_table& t)
{
    for (size_t i = 0; i < t.nb; ++i) {
        const option_ligne& l = t.lignes[i];
        const meta_attr* a = attribut(l);
        // Radio rows repeat the attribute name of the row before, so the attribute is written
        // once. repete would not do here: it would also drop the second row of item 4 in the
        // Display table, whose attribute is a different one.
        if (!a || (i > 0 && t.lignes[i - 1].attr && std::strcmp(t.lignes[i - 1].attr, l.attr) == 0)) continue;
        // Works on a copy, so the type set below for this row's attribute does not alter the
        // block, where another row may share the slot.
        bd_valeur v = b->slots[t.decalage + l.slot];
        if (!v.type) continue;
        v.type = a->pmtype;
        bdut_modifier(b->f->base, occurrence(b->f, l), a, &v);
    }
}

void sauver(const options_bloc* b, const option_table& t)
{
    for (size_t i = 0; i < t.nb; ++i) {
        const option_ligne& l = t.lignes[i];
        if (!l.pref || !l.attr || repete(t, i)) continue;
        // mot gives 0 for a null slot, so null is saved as 0 or false, and loading that preference
        // later gives a 0 that is no longer null.
        const uint32_t x = mot(b->slots[t.decalage + l.slot]);
        if (l.booleen) {
            const int32_t vrai = x ? 1 : 0;
            prefs_ecrire(PREF_BOOL, l.pref, &vrai, 1);
        } else {
            prefs_ecrire(PREF_UINT, l.pref, &x, 1);
        }
    }
}

void charger(options_bloc* b, const option_table& t)
{
    for (size_t i = 0; i < t.nb; ++i) {
        const option_ligne& l = t.lignes[i];
        if (!l.pref || !l.attr || repete(t, i)) continue;
        uint32_t x = 0;
        if (l.booleen) {
            int32_t vrai = 0;
            if (prefs_lire(PREF_BOOL, l.pref, &vrai, sizeof vrai) != PREFS_OK) continue;
            x = vrai ? 1 : 0;
        } else if (prefs_lire(PREF_UINT, l.pref, &x, sizeof x) != PREFS_OK) {
            continue;
        }
        // For a shared slot the type comes from the first of its rows; ecrire sets the type again
        // for each attribute it writes.
        poser(&b->slots[t.decalage + l.slot], attribut(l), x);
    }
}

// The first match wins, so item 4 of the Display table gives the s_colonne_caract row. Item
// numbers recur from table to table, so the caller must pass the table of the dialog the item
// belongs to.
const option_ligne* ligne_item(const option_table& t, uint32_t item)
{
    for (size_t i = 0; i < t.nb; ++i)
        if (t.lignes[i].item == item) return &t.lignes[i];
    return nullptr;
}

void appliquer_permettre(fenetre page)
{
    auto* d = reinterpret_cast<onglet_descripteur*>(fen_get_data(page, 0));
    if (d && d->assistant && dlg_item_existe(d->assistant, ONGLET_ITEM_APPLIQUER))
        dlg_enable_item(d->assistant, ONGLET_ITEM_APPLIQUER, 1);
}

// The flag lives in the state shared by the sheet's pages. If a change on the first page has
// enabled Apply, creating a second page finds apply_pose set and leaves the button enabled. The
// flag is set only once the button has been found, so until then each new page tries again. The
// descriptor's arg must point to an options_feuille_etat.
void page_creee(fenetre page)
{
    auto* d = reinterpret_cast<onglet_descripteur*>(fen_get_data(page, 0));
    auto* etat = d ? static_cast<options_feuille_etat*>(d->arg) : nullptr;
    if (!etat || etat->apply_pose || !d->assistant || !dlg_item_existe(d->assistant, ONGLET_ITEM_APPLIQUER)) return;
    etat->apply_pose = true;
    dlg_enable_item(d->assistant, ONGLET_ITEM_APPLIQUER, 0);
}

}  // namespace opt

// Pages are searched from the last to the first, so if two had the same dialog number the later
// one would be returned. The result is null when the window carries no descriptor or no page
// matches, and the donnees of a matching page must be an options_page_rec.
options_page_rec* options_page_de(fenetre page, int32_t dialogue)
{
    auto* d = reinterpret_cast<onglet_descripteur*>(fen_get_data(page, 0));
    if (!d) return nullptr;
    for (int32_t i = d->nb_pages - 1; i >= 0; --i)
        if (d->pages[i].dlg_id == dialogue) return static_cast<options_page_rec*>(d->pages[i].donnees);
    return nullptr;
}

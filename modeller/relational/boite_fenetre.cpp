/*
** modeller/relational/boite_fenetre.cpp  --  what a table box needs of its window: presentation, elements, settings
**
** A window loads its diagram's presentation once, on the first box it lays
** out, and keeps it in its record's presentation slot until the record goes;
** display settings are applied to it at each layout, since they change in
** the window's own block.  The display elements (fonts, prefixes) are read
** from the record's slots for each box, so a changed font shows at once.
**
** Interface (boite.h):  fen_presentation_charger, presentation_recharger, boite_forme, boite_contour,
**                       boites_module_init
** Interface (boite_int.h):  fenetre_format_remplir, options_lire, presentation_de
*/
#include "modeller/relational/boite_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/appli.h"

#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

using namespace bx;

namespace {

/* The presentation slot of each window record, by the record's handle. */
std::unordered_map<hmem, std::unique_ptr<presentation>>& slots()
{
    static std::unordered_map<hmem, std::unique_ptr<presentation>> s;
    return s;
}

std::unordered_map<hmem, struct elements_fen>& elements_slots();

// Drops what is kept here under this record's handle. It leaves vue.presentation_chargee as it
// was, so a caller that goes on using the record must clear it, as presentation_recharger does.
void slot_liberer(fen_repres* f)
{
    dispositions_oublier(false);
    superview_liste_liberer(f);
    elements_slots().erase(f->handle);
    auto it = slots().find(f->handle);
    if (it == slots().end()) return;
    // The presentation's contents are released while the slot still owns the object; erasing first
    // would destroy it and leave this call a dangling pointer.
    presentation_liberer(it->second.get());
    slots().erase(it);
}

/* The naming settings read 0 none, 1 nom, 2 nom_code, 3 alias. */
uint32_t nommage(uint32_t v) { return v <= 3 ? v : 0; }

// Gives a copy of the prefix text, or an empty string when the slot has no prefix, the record has
// no base or the handle is not valid. prefixe_egal must keep the same three tests.
std::string prefixe_de(const fen_repres* f, const fen_slot& s)
{
    if (!s.prefix || !f->base || !mm_est_valide(s.prefix)) return {};
    const char* t = static_cast<const char*>(mm_ptr(ctx(), s.prefix));
    // The length is bounded by the size of the memory block, so a text that fills its block
    // without a terminating zero is not read past its end.
    return std::string(t, strnlen(t, mm_get_size(ctx(), s.prefix)));
}

/* A window's display elements as the formatters read them, made from its
** font slots.  Every box of a paint reads them: they are made again only
** when a slot or a prefix text differs from what they were made from. */
struct elements_fen {
    bool fait = false;
    // The slots as they were at the last build, kept for a byte comparison. They hold the prefix
    // handles and not their texts, which is why elements_lire compares the texts separately.
    fen_slot brut[FEN_NB_FONTES]{};
    std::vector<element_affichage> elements;
    uint64_t empreinte = 0;
};
std::unordered_map<hmem, elements_fen>& elements_slots()
{
    static std::unordered_map<hmem, elements_fen> s;
    return s;
}

// Compares in place, without building a string for each slot at each box. A prefix that cannot be
// read counts as empty, just as prefixe_de stores it; if the two disagreed, the elements would be
// made again at every call.
bool prefixe_egal(const fen_repres* f, const fen_slot& s, const std::string& t)
{
    if (!s.prefix || !f->base || !mm_est_valide(s.prefix)) return t.empty();
    const char* p = static_cast<const char*>(mm_ptr(ctx(), s.prefix));
    const size_t n = strnlen(p, mm_get_size(ctx(), s.prefix));
    return n == t.size() && std::memcmp(p, t.data(), n) == 0;
}

// Folds the bytes in one at a time, xor then multiply, in the manner of FNV-1a. Fields are hashed
// one by one because the whole struct would bring in the string's internal pointers, which differ
// between equal texts.
uint64_t empreinte_calculer(const std::vector<element_affichage>& v)
{
    uint64_t h = 1469598103934665603ull;
    auto octets = [&](const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    };
    for (const element_affichage& e : v) {
        octets(&e.police, sizeof e.police);
        octets(&e.style, sizeof e.style);
        octets(&e.montre, sizeof e.montre);
        // The length goes in before the text, so that the end of one prefix cannot be confused
        // with the start of the next element's fields.
        const uint64_t n = e.prefixe.size();
        octets(&n, sizeof n);
        octets(e.prefixe.data(), e.prefixe.size());
    }
    return h;
}

const elements_fen& elements_lire(const fen_repres* f)
{
    // The first call for a handle creates the entry with fait false. References into an
    // unordered_map survive the insertion of other windows, so the result holds until slot_liberer
    // erases this entry.
    elements_fen& e = elements_slots()[f->handle];
    // fait is tested first: a new entry has a zeroed brut, which would otherwise match a record
    // whose slots are all zero and return an empty vector.
    bool memes = e.fait && std::memcmp(e.brut, f->fontes, sizeof e.brut) == 0;
    // A prefix can be rewritten under the same handle, which the byte comparison above misses. The
    // loop stops at the smaller of the two sizes, since k indexes both arrays.
    for (uint32_t k = 0; memes && k < ELEMENTS_NB && k < FEN_NB_FONTES; ++k)
        memes = prefixe_egal(f, f->fontes[k], e.elements[k].prefixe);
    if (memes) return e;
    std::memcpy(e.brut, f->fontes, sizeof e.brut);
    // Always gives ELEMENTS_NB entries; those with no matching font slot keep their default
    // values.
    e.elements.assign(ELEMENTS_NB, element_affichage{});
    for (uint32_t k = 0; k < ELEMENTS_NB && k < FEN_NB_FONTES; ++k) {
        const fen_slot& s = f->fontes[k];
        element_affichage& x = e.elements[k];
        x.police = s.police;
        x.style = s.style_add;
        x.prefixe = prefixe_de(f, s);
        x.montre = s.prefix_disp;
    }
    e.empreinte = empreinte_calculer(e.elements);
    e.fait = true;
    return e;
}

cpt::ref_attr D_CONTENU{"diagramme", "le_contenu"}, C_DIAGRAMME{"contenu", "le_diagramme"},
    B_NO{"rg_table", "no_duplicata"}, B_NB{"rg_table", "nb_duplicata"};

}  // namespace

presentation_options bx::options_lire(const fen_repres* f)
{
    presentation_options o{};
    struct {
        uint32_t presentation_options::*champ;
        const char* nom;
    } const lignes[] = {
        {&presentation_options::s_colonne_montre, "s_colonne_montre"},
        {&presentation_options::s_ident_montre, "s_ident_montre"},
        {&presentation_options::s_cle_etran_montre, "s_cle_etran_montre"},
        {&presentation_options::s_coln_copie_montre, "s_coln_copie_montre"},
        {&presentation_options::s_no_dir_mon, "s_no_dir_mon"},
        {&presentation_options::s_action_montre, "s_action_montre"},
        {&presentation_options::s_prefix_col_alig, "s_prefix_col_alig"},
        {&presentation_options::s_spec_montre, "s_spec_montre"},
        {&presentation_options::s_domaine_montre, "s_domaine_montre"},
        {&presentation_options::s_type_montre, "s_type_montre"},
        {&presentation_options::s_longueur_montre, "s_longueur_montre"},
        {&presentation_options::s_nul_poss_montre, "s_nul_poss_montre"},
        {&presentation_options::s_defaut_montre, "s_defaut_montre"},
        {&presentation_options::s_gabarit_montre, "s_gabarit_montre"},
        {&presentation_options::s_index_montre, "s_index_montre"},
        {&presentation_options::s_ndx_cat_montre, "s_ndx_cat_montre"},
        {&presentation_options::s_ndx_uniq_montre, "s_ndx_uniq_montre"},
        {&presentation_options::s_levelno, "s_levelno"},
        {&presentation_options::s_levelname, "s_levelname"},
        {&presentation_options::s_anchor_copied, "s_anchor_copied"},
        {&presentation_options::s_anchor_notused, "s_anchor_notused"},
        {&presentation_options::s_neighor_copied, "s_neighor_copied"},
    };
    /* Each layout reads them: their words in the window's block are found once. */
    constexpr size_t NB = sizeof lignes / sizeof lignes[0];
    // One place for each row of lignes, plus three for settings whose names or treatment differ
    // from the table's. The positions are static, so they serve every window, while the values are
    // read from each record.
    static int32_t indices[NB + 3];
    static bool trouves = false;
    if (!trouves) {
        uint32_t nb = 0;
        const vue_ligne* t = vue_table(&nb);
        auto indice = [&](const char* nom) {
            for (uint32_t i = 0; i < nb; ++i)
                if (std::strcmp(t[i].attribut, nom) == 0) return int32_t(t[i].indice);
            // A name absent from the table gets -1, which mot turns into 0 instead of indexing the
            // window's values.
            return int32_t(-1);
        };
        for (size_t i = 0; i < NB; ++i) indices[i] = indice(lignes[i].nom);
        indices[NB] = indice("s_desc_col_extra");
        indices[NB + 1] = indice("s_desc_tab_extra");
        indices[NB + 2] = indice("s_user_montre");
        trouves = true;
    }
    auto mot = [&](size_t i) { return indices[i] < 0 ? 0u : f->vue.valeurs[indices[i]]; };
    for (size_t i = 0; i < NB; ++i) o.*lignes[i].champ = mot(i);
    // The two naming settings go through nommage, so a stored 2 stays 2 but a stored 7 becomes 0,
    // no naming.
    o.nommage_colonne = nommage(mot(NB));
    o.nommage_second = nommage(mot(NB + 1));
    o.proprietaire_montre = mot(NB + 2);
    o.numeroter_doubles = 1;
    // The conjunction is evaluated before the conditional: the result is 1 only when the mode bit
    // is set and the window has a superview list.
    o.superview_newera = (mode_travail & MODE_NEWERA) && fen_superview_tables(f) ? 1 : 0;
    return o;
}

// Looks up without loading. A slot may exist with a null id after a failed load, so both cases
// give nullptr.
presentation* bx::presentation_de(const fen_repres* f)
{
    auto it = slots().find(f->handle);
    return it == slots().end() || ii_est_nul(&it->second->id) ? nullptr : it->second.get();
}

presentation* fen_presentation_charger(fen_repres* f)
{
    if (!f || !f->base) return nullptr;
    // The slot is created here even if the load then fails. The map owns the presentation; callers
    // get a borrowed pointer that ends with slot_liberer.
    std::unique_ptr<presentation>& p = slots()[f->handle];
    if (!p) {
        p = std::make_unique<presentation>();
        // Marks the new object as not loaded, the state that the tests on id here and in
        // presentation_de rely on.
        p->id.flags = II_NUL;
    }
    // Both conditions are needed: the flag belongs to the record and the id to the slot, and a
    // slot just created has a null id whatever the flag says.
    if (f->vue.presentation_chargee && !ii_est_nul(&p->id)) return p.get();
    ii contenu{};
    if (!cpt::lien(f->base, &f->diagramme, D_CONTENU(), &contenu)) return nullptr;
    presentation_charger(p.get(), &contenu, zone_routine_fournir, attr_routine_fournir, nullptr, 0);
    // Success is judged by the id that the load leaves. On failure the flag is not set, so the
    // next call tries again.
    if (ii_est_nul(&p->id)) return nullptr;
    const presentation_options o = options_lire(f);
    presentation_options_appliquer(p.get(), &o);
    f->vue.presentation_chargee = 1;
    return p.get();
}

void presentation_recharger(bd_base* base, const ii* contenu)
{
    ii diagramme{};
    if (!base || !cpt::lien(base, contenu, C_DIAGRAMME(), &diagramme)) return;
    // With no window record found for the diagram there is nothing to reload; a later
    // fen_presentation_charger will read the content then.
    fen_repres* f = fen_repres_chercher(base, &diagramme);
    if (!f) return;
    slot_liberer(f);
    // Cleared before loading, so that a failed load does not leave the record marked as loaded.
    f->vue.presentation_chargee = 0;
    fen_presentation_charger(f);
}

void bx::fenetre_format_remplir(fen_repres* f, const ii* boite, fenetre_format* x)
{
    const elements_fen& e = elements_lire(f);
    format_fenetre& fen = x->fen;
    fen = format_fenetre{};
    // Points into the cached elements and is not a copy: the format must not be used after
    // slot_liberer, and a later rebuild changes what it shows.
    fen.elements = e.elements.data();
    x->empreinte_elements = e.empreinte;
    fen.base = f->base;
    fen.options = options_lire(f);
    fen.attribut_nom = f->vue.nom_table;
    bool nul = false;
    fen.numero_boite = cpt::lire_entier(f->base, boite, B_NO(), &nul);
    // A null or zero number counts as 1, so a box without duplicate data reads as box 1 of 1.
    if (nul || !fen.numero_boite) fen.numero_boite = 1;
    fen.nb_boites = cpt::lire_entier(f->base, boite, B_NB(), &nul);
    if (nul || !fen.nb_boites) fen.nb_boites = 1;
    if (const std::vector<superview_ligne>* sv = fen_superview_tables(f)) {
        fen.superview = sv->data();
        fen.nb_superview = uint32_t(sv->size());
        ii table{};
        const superview_ligne* l = table_de(f->base, boite, &table)
                                       ? superview_ligne_trouver(sv->data(), uint32_t(sv->size()), table.objet)
                                       : nullptr;
        if (l) {
            // 1 when the line found has appartenance set, 2 when it has not. If the box has no
            // table, or its table is not in the list, the field keeps its default.
            fen.superview_membre = l->appartenance ? 1 : 2;
            fen.superview_niveau = l->niveau;
        }
    }
}

int boite_forme(fen_repres* f)
{
    presentation* p = fen_presentation_charger(f);
    // Without a presentation the shape is 1, which boite_contour draws as a rectangle through its
    // default case.
    return p ? int(p->forme) : 1;
}

int boite_contour(fen_repres* f, const rect& r, point* pts, int max)
{
    // The shape functions write into a full-size buffer, so a caller's smaller array is never
    // overrun; only the points that fit are copied.
    point tampon[SYMBOLE_POINTS_MAX];
    int n = 0;
    switch (boite_forme(f)) {
    case 3: n = 0; break;      /* an ellipse: lines cross it through symbole_intersection */
    case 4: n = losange_points(&r, tampon, 0); break;
    case 5: n = triangle_points(&r, tampon); break;
    case 6: n = triangle_inverse_points(&r, tampon); break;
    case 7: n = hexagone_points(&r, tampon); break;
    case 9: n = octogone_points(&r, tampon); break;
    case 14: n = nuage_points(&r, tampon); break;
    case 15: n = acteur_ecran_intersection_points(&r, tampon); break;
    case 16: n = acteur_socle_points(&r, tampon); break;
    case 20: n = dossier_points(&r, tampon); break;
    case 21: n = note_contour_points(&r, tampon); break;
    default: n = rectangle_points(&r, tampon); break;
    }
    // Points beyond max are dropped without notice: a shape of 8 points with max 5 returns 5 and
    // an open outline. SYMBOLE_POINTS_MAX avoids this.
    n = std::min(n, max);
    for (int i = 0; i < n; ++i) pts[i] = tampon[i];
    return n;
}

namespace {

/* The outline of a table box's shape, for what draws or crosses it as a rectangle. */
bool contour_boite(const ii* graphique, const rect& surf, rect* contour)
{
    bd_base* base = base_courante();
    if (!base || !bd_pii_existe(base, graphique)) return false;
    // Graphics with another type_role are refused, leaving contour untouched.
    if (cpt::lire_entier(base, graphique, cpt::ref_attr{"rep_graphique", "type_role"}()) != 22200) return false;
    ii d{};
    if (!cpt::lien(base, graphique, cpt::ref_attr{"rep_graphique", "le_diagramme"}(), &d)) return false;
    fen_repres* f = fen_repres_chercher(base, &d);
    if (!f) return false;
    point pts[SYMBOLE_POINTS_MAX];
    const int n = boite_contour(f, surf, pts, SYMBOLE_POINTS_MAX);
    // An ellipse gives 0 points and so returns false here, with contour unchanged.
    if (n < 2) return false;
    *contour = points_rect(pts, n);
    return true;
}

}  // namespace

// Installs this module's hooks. Until it has run, contour_boite and slot_liberer are not reached
// through them.
void boites_module_init()
{
    forme_symbole_contour_poser(&contour_boite);
    meta_callbacks_enregistrer("zoq_obj_rg_table", reinterpret_cast<meta_procedure>(&zoq_obj_rg_table));
    redessin_rafraichir_poser(&rafraichir);
    // The maps are keyed by handle and do not follow the record's life by themselves; this hook is
    // what ties their entries to its release.
    fen_repres_liberation_poser(&slot_liberer);
}

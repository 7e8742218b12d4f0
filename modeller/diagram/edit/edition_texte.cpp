/*
** modeller/diagram/edit/edition_texte.cpp  --  renaming a table, its columns, actions and indexes where they are drawn
**
** Idle -> armed (hover over an editable text at full size with the Pointer)
** -> active (press) -> idle (Return, Escape, Tab, the field losing focus).
** One edit in the program: the text field of one window at a time.  The
** edited occurrence may go while the field is open (an undo, another
** window): a trigger on its concept then drops the edit, so nothing is
** written to an occurrence that no longer exists.
**
** Return on a column or an action writes the name and opens the next one,
** created at once; Escape on that new one deletes it again, so a user who
** pressed Return once too often loses nothing and keeps no empty column.
**
** Interface (edition_texte.h):  edition_armer, clic_traiter, edition_demarrer, edition_terminer,
**     edition_touche, libelle_edition_suivant, editable_trouver, edition_attribut, edition_erreur,
**     edition_texte_etat, edition_oublier
*/
#include "modeller/diagram/edit/edition_texte.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/boite.h"
#include "modeller/relational/edition.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/voisins.h"

#include "repository/api/bdvq.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row serves the whole program. `arme` means a hover or a keyboard move has filled it,
// `active` that the text field is open; edition_demarrer turns the first into the second. The
// occurrence can turn null while the other fields keep their values, so it is tested before use.
edition_texte g_etat;
// Remembers that edition_armer set the text cursor, so survol_traiter puts the arrow back once, on
// leaving the text, and not at every mouse move.
bool g_curseur_texte = false;

constexpr uint16_t OUTIL_POINTEUR = 2011;
constexpr uint32_t TYPE_RG_TABLE = 22200;
// OPT_BORD_GAUCHE widens the field in etat_prendre, OPT_RETOUR_GARDE makes edition_touche leave
// Return alone, OPT_CLAVIER marks an edit opened by libelle_edition_suivant, and OPT_CHAMP is
// added just before the field opens.
constexpr int OPT_BORD_GAUCHE = 4, OPT_RETOUR_GARDE = 0x10, OPT_CLAVIER = 0x20, OPT_CHAMP = 0x40;

/* The editable texts: owner concept, concept, attribute, the part (the
** sub-zone sequence of the cell in our presentation), the edit options.
** The action's name is the first sub-zone of our actions zone. */
struct editable {
    // Null means that the owner is not tested; otherwise the box's table must be of this concept.
    const char* proprietaire;
    const char* nom_concept;
    const char* attribut;
    uint32_t partie;
    int options;
};
// The order of the rows counts: editable_trouver rewrites the part of row 1, the column, which is
// also why the table is not const.
editable g_editables[] = {
    {nullptr, "table", "nom", 2, OPT_BORD_GAUCHE},
    {"table", "colonne", "nom", 0, 1},
    {"table", "action", "nom", 0, 1},
    {"table", "index", "nom", 1, 1},
};

// Nullness and existence are tested before the handle is used to find the concept. An unknown
// concept name gives false.
bool est_de(bd_base* base, const ii& occ, const char* nom_concept)
{
    const meta_comp* c = dg::comp_si(nom_concept);
    return c && !ii_est_nul(&occ) && bd_pii_existe(base, &occ) && ii_to_pmcomp(base, occ.objet) == c;
}

// Returns 0 both for a setting that holds 0 and for one that cannot be read; `nul` tells the two
// apart.
uint32_t reglage(fen_repres* f, const char* nom, bool* nul = nullptr)
{
    uint32_t v = 0;
    const meta_attr* a = dg::attr_si("diagramme", nom);
    const bool lu = a && dg::lire_entier(f->base, &f->diagramme, a, &v);
    if (nul) *nul = !lu;
    return lu ? v : 0;
}

std::string texte_lire(bd_base* base, const ii& occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        char tampon[STR_TAILLE_VALEUR] = "";
        to_str(dg::ctx(), tampon, v.type, bd_val(&v));
        t = tampon;
    }
    // Comes after the conversion: `t` holds its own copy of the text and no longer depends on `v`.
    bd_mem_incr_decr(dg::ctx(), &v, 0);
    return t;
}

// The trigger watches a whole concept, so the handle is compared to ignore changes to other
// occurrences. `active` is cleared before the field closes: if closing it leads back to
// edition_terminer, that call finds no edit and writes nothing.
void trig_edition(trig_appel* t)
{
    if (!g_etat.active || ii_est_nul(&g_etat.occurrence) || t->occurrence->objet != g_etat.occurrence.objet) return;
    g_etat.occurrence.flags = II_NUL;
    g_etat.cree_par_retour = false;
    g_etat.active = false;
    if (g_etat.fenetre && fen_existe(g_etat.fenetre)) fen_exit_texte(g_etat.fenetre);
}

// May be called with no trigger set. Without a database context there is nothing to remove it
// from, but the number is still forgotten.
void trigger_oter()
{
    if (!g_etat.trigger) return;
    if (bd_contexte_ou_nul(dg::ctx())) bd_trig_del(dg::ctx(), g_etat.trigger);
    g_etat.trigger = 0;
}

// Removing the previous trigger first keeps at most one alive. The concept is looked up in
// g_etat.base, which must therefore be set before the call.
void trigger_poser(const ii& occ)
{
    trigger_oter();
    const meta_comp* c[1] = {ii_to_pmcomp(g_etat.base, occ.objet)};
    if (c[0]) g_etat.trigger = bd_trig_add(dg::ctx(), 0xA002, &trig_edition, -1, c);
}

bool table_de_boite(bd_base* base, const ii& boite, ii* table)
{
    const meta_attr* a = dg::attr_si("rg_table", "le_table");
    return a && dg::lire_lien(base, &boite, a, table);
}

/* Takes the row for the item, with the cell's rectangle and font. */
void etat_prendre(fen_repres* f, const ii& boite, const ii& item, const rect& texte, const rect& ligne, const fonte& police,
                  int options, const meta_attr* a)
{
    g_etat.arme = true;
    g_etat.base = f->base;
    g_etat.boite = boite;
    const meta_attr* ga = dg::attr_si("rg_table", "le_rep_graphique");
    // A box without a readable graphic gets a null identifier, so that the graphic of the box
    // edited before does not linger in the row.
    if (!ga || !dg::lire_lien(f->base, &boite, ga, &g_etat.graphique)) g_etat.graphique = ii{II_NUL, bd_type_ii(), 0, 0};
    g_etat.occurrence = item;
    g_etat.attribut = a;
    g_etat.options = options;
    g_etat.r = texte;
    // Only the left edge moves: a text from x 40 to 90 on a line starting at 10 gives a field from
    // 10 to 90.
    if (options & OPT_BORD_GAUCHE) g_etat.r.x1 = ligne.x1;
    g_etat.police = police;
    g_etat.fenetre = f->fenetre;
}

/* The value as the attribute's type reads it (the write takes what it holds); false when the text is not valid. */
bool valeur_de(const meta_attr* a, const std::string& texte, bd_valeur* v)
{
    *v = bd_valeur{};
    v->type = a->pmtype;
    // Blank text becomes a null value only when the attribute's flag bit 1 is clear. With the bit
    // set, it goes through the same validity check as other text.
    if (str_est_blanc(dg::ctx(), texte.c_str()) && !(a->flags & 1)) {
        v->flags = BD_VAL_NUL;
        return true;
    }
    if (!valid_str(dg::ctx(), a->pmtype, texte.c_str())) return false;
    return from_str(dg::ctx(), bd_val(v), a->pmtype, texte.c_str()) == 0;
}

/* The new column or action after `occ` in its table, its sequence right after occ's. */
ii suivant_creer(bd_base* base, const ii& occ, bool colonne)
{
    const char* nom_concept = colonne ? "colonne" : "action";
    ii table{}, schema{}, nouveau{};
    // Only the edited item is known, so its table is read first, then the schema from that table;
    // the creation call takes both.
    dg::lire_lien(base, &occ, dg::attr(nom_concept, "le_table"), &table);
    dg::lire_lien(base, &table, dg::attr("table", "le_repres_velq"), &schema);
    if (colonne) {
        colonne_creer(&nouveau, &schema, &table, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr);
    } else {
        action_creer(base, &nouveau, &schema, &table, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    /* Right after the edited one: those after it move down one step. */
    const meta_attr* seq = dg::attr_si(nom_concept, "sequence");
    const meta_attr* liste = dg::attr_si("table", colonne ? "les_colonne" : "les_action");
    // Without the sequence or the list attribute the new item is returned with the place its
    // creation gave it.
    if (!seq || !liste) return nouveau;
    uint32_t s = 0;
    dg::lire_entier(base, &occ, seq, &s);
    // The followers are gathered first and renumbered once the enumeration has ended, so no
    // sequence changes while the list is being walked.
    std::vector<ii> apres;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &table, liste, &x);
    while (ii_enum_suivant(&e)) {
        uint32_t sx = 0;
        if (x.objet != occ.objet && x.objet != nouveau.objet && dg::lire_entier(base, &x, seq, &sx) && sx > s)
            apres.push_back(x);
    }
    ii_enum_fin(&e);
    for (const ii& y : apres) {
        uint32_t sy = 0;
        dg::lire_entier(base, &y, seq, &sy);
        // With the edited item at 20 and followers at 30 and 40, the followers go to 40 and 50 and
        // the new item takes 30. The gaps between followers stay the same.
        dg::ecrire_entier(base, &y, seq, sy + 10);
    }
    dg::ecrire_entier(base, &nouveau, seq, s + 10);
    return nouveau;
}

}  // namespace

const edition_texte& edition_texte_etat() { return g_etat; }

// Only the table's name is redirected: setting 1 edits `nom_code`, setting 2 `alias`. Any other
// attribute or setting, or a failed lookup, gives back the attribute passed in.
const meta_attr* edition_attribut(fen_repres* f, const meta_attr* a)
{
    const meta_attr* nom = dg::attr_si("table", "nom");
    if (!a || !nom || a->pmattr_uniq != nom->pmattr_uniq) return a;
    const uint32_t mode = reglage(f, "s_caract_montre");
    if (mode != 1 && mode != 2) return a;
    const meta_attr* voulu = dg::attr_si("table", mode == 1 ? "nom_code" : "alias");
    if (!voulu || !voulu->pmattr_uniq) return a;
    const meta_attr* x = bd_find_pmattr_tf(dg::ctx(), a->pmcomp, voulu->pmattr_uniq, bd_tool_filter(dg::ctx()));
    return x ? x : a;
}

// Returns the row's index in g_editables, or -1. The output pointers may be null and are written
// only on a match, so callers must test the result before using them.
int editable_trouver(fen_repres* f, const ii* boite, const ii* item, uint32_t* partie, int* options, const meta_attr** attribut)
{
    bd_base* base = f->base;
    ii proprietaire = *boite;
    ii table{};
    if (est_de(base, *boite, "rg_table") && table_de_boite(base, *boite, &table)) proprietaire = table;
    /* The column's part follows where the key markers stand. */
    bool nul = false;
    const uint32_t aligne = reglage(f, "s_prefix_col_alig", &nul);
    // The part is 2 when `s_prefix_col_alig` is 1 or `s_desc_col_extra` is not zero, else 0. When
    // the first setting cannot be read, the part keeps the value of the previous call.
    if (!nul) g_editables[1].partie = aligne == 1 || reglage(f, "s_desc_col_extra") ? 2 : 0;
    for (int i = 0; i < int(sizeof g_editables / sizeof g_editables[0]); ++i) {
        const editable& r = g_editables[i];
        if (r.proprietaire && !est_de(base, proprietaire, r.proprietaire)) continue;
        if (!est_de(base, *item, r.nom_concept)) continue;
        const meta_attr* a = dg::attr_si(r.nom_concept, r.attribut);
        if (!a) continue;
        if (partie) *partie = r.partie;
        if (options) *options = r.options;
        if (attribut) *attribut = a;
        return i;
    }
    return -1;
}

// Disarms first, so each refusal below leaves nothing for a press to open. Returns 1 only when the
// point is on the editable cell of an item.
int edition_armer(fen_repres* f, const point& pt)
{
    g_etat.arme = false;
    bd_base* avant = data_base_switch(f->base);
    // The destructor restores the previous database on each of the early returns.
    struct retour {
        bd_base* b;
        ~retour() { if (b) data_base_switch(b); }
    } retour_base{avant};
    const uint16_t outil = f->outil_b1.id;
    if ((outil != OUTIL_POINTEUR && outil != 0) || (mode_travail & MODE_NEWERA) || !f->zoom_normal) return 0;
    ii g{};
    if (!fen_objet_au_point(f, pt, &g)) return 0;
    uint32_t type = 0;
    ii boite{};
    // The role's type is checked before the role is read as a table box, since a graphic can stand
    // for something else.
    if (!dg::lire_entier(f->base, &g, dg::attr("rep_graphique", "type_role"), &type) || type != TYPE_RG_TABLE ||
        !dg::lire_lien(f->base, &g, dg::attr("rep_graphique", "le_role"), &boite))
        return 0;
    boite_item item;
    if (!boite_contenu_dessiner(f, &boite, BOITE_TOUCHER, const_cast<point*>(&pt), &g, &item) || ii_est_nul(&item.occurrence))
        return 0;
    uint32_t partie = 0;
    int options = 0;
    const meta_attr* a = nullptr;
    // Being on the item is not enough: the cell hit must be the editable part. With a column's
    // part at 2, a point on its cell 0 does not arm.
    if (!rect_pt_in(&item.cellule, &pt) || editable_trouver(f, &boite, &item.occurrence, &partie, &options, &a) < 0 ||
        partie != item.sequence_sz)
        return 0;
    etat_prendre(f, boite, item.occurrence, item.texte, item.ligne, item.police, options, a);
    curseur_set(dg::ctx(), CURSEUR_TEXTE);
    g_curseur_texte = true;
    return 1;
}

// At full size a hover arms an edit; at other zooms it goes to the table tooltip and returns 0.
int survol_traiter(fen_repres* f, const fen_evt* e)
{
    const point pt{int32_t(e->w[1]), int32_t(e->w[2])};
    if (f->zoom_normal) {
        const int arme = edition_armer(f, pt);
        if (!arme && g_curseur_texte) {
            curseur_set(dg::ctx(), CURSEUR_FLECHE);
            g_curseur_texte = false;
        }
        return arme;
    }
    infobulle_table(f, pt, uint32_t(e->w[3]));
    return 0;
}

// Needs a row filled by etat_prendre and uses up `arme`, so a second call without arming again
// does nothing.
void edition_demarrer(fen_repres* f, const point& pt, int)
{
    if (!g_etat.arme || !f->fenetre) return;
    g_etat.arme = false;
    g_etat.active = true;
    g_etat.base = f->base;
    g_etat.fenetre = f->fenetre;
    trigger_poser(g_etat.occurrence);
    // Swapped before the value is read, so that the field shows the same attribute that
    // edition_terminer will write.
    g_etat.attribut = edition_attribut(f, g_etat.attribut);
    const std::string valeur = texte_lire(f->base, g_etat.occurrence, g_etat.attribut);
    g_etat.options |= OPT_CHAMP;
    fen_set_texte(f->fenetre, valeur.c_str(), &g_etat.police, &g_etat.r, &pt, g_etat.options);
    fen_invalide(f->fenetre, &g_etat.r);
}

/* A window going away takes its edit with it, and the trigger that watched the renamed occurrence. */
void edition_oublier(fen_repres* f)
{
    if (!f || !f->fenetre || g_etat.fenetre != f->fenetre) return;
    // Must come before the reset, which would lose the trigger's number.
    trigger_oter();
    g_etat = edition_texte{};
}

// Returns 1 when the press opened the field, and 0 to leave it to the tool. The point is tested
// against the stored rectangle, which for a table name reaches the line's left edge.
int clic_traiter(fen_repres* f, const point& pt, int genre)
{
    if (!g_etat.arme || (genre & 0x100) || g_etat.fenetre != f->fenetre || !rect_pt_in(&g_etat.r, &pt)) return 0;
    /* The trigger watches only an open edit: a name armed on hover may have
    ** been deleted since (a key, another window), and the press is then the tool's. */
    if (ii_est_nul(&g_etat.occurrence) || !bd_pii_existe(f->base, &g_etat.occurrence)) {
        g_etat.arme = false;
        return 0;
    }
    bd_base* avant = data_base_switch(f->base);
    edition_demarrer(f, pt, genre);
    if (avant) data_base_switch(avant);
    return 1;
}

// Nonzero means the error was dealt with; callers rethrow on 0. Code 2818 rolls the log back and
// refreshes instead of going through the general handler.
int edition_erreur(bd_base* base, int32_t code)
{
    if (code == 2818) {
        bd_log_rollback_refresh(base);
        return 1;
    }
    return bdvq_process_db_error(dg::ctx(), code, nullptr);
}

int edition_terminer(fen_repres* f, bool* traite, int pas, bool retour, bool annule)
{
    // Removed before anything else, so that deleting an unwanted new item below does not fire
    // trig_edition.
    trigger_oter();
    if (!g_etat.active) return 0;
    // Cleared before the field closes, so a nested call during the closing returns 0 and the name
    // is not written twice.
    g_etat.active = false;
    bd_base* base = g_etat.base ? g_etat.base : f->base;
    bd_base* avant = data_base_switch(base);
    struct retour_base {
        bd_base* b;
        ~retour_base() { if (b) data_base_switch(b); }
    } rb{avant};
    const bool fenetre_la = g_etat.fenetre && fen_existe(g_etat.fenetre);
    // Copied, as `boite` is further down, because opening the next edit overwrites the shared row.
    const ii edite = g_etat.occurrence;
    bool rester = false;
    if (!annule && fenetre_la && !ii_est_nul(&edite) && bd_pii_existe(base, &edite)) {
        std::vector<char> tampon(STR_TAILLE_VALEUR * 4, '\0');
        // The text has to be fetched while the field is still open.
        fen_get_texte(g_etat.fenetre, tampon.data(), tampon.size());
        fen_exit_texte(g_etat.fenetre);
        bd_valeur v{};
        // Invalid text writes nothing: it beeps, and the same item is opened again below.
        if (!valeur_de(g_etat.attribut, tampon.data(), &v)) {
            sys_beep();
            rester = true;
        } else {
            try {
                erreur_cadre cadre(dg::ctx());
                bd_log_garde t(base, "Rename");
                bdut_modifier(base, &edite, g_etat.attribut, &v);
                // Reached only if the write did not throw, so a failed rename never gets to `fin`.
                t.fin();
            } catch (const erreur_qor& e) {
                if (!edition_erreur(base, e.code)) throw;
                if (e.code == 272) rester = true;
            }
        }
        if (traite) *traite = true;
    } else {
        // Reached on Escape, or when the window or the occurrence is gone. `pas` and `retour` are
        // ignored on this path, which ends by returning 1.
        if (fenetre_la) fen_exit_texte(g_etat.fenetre);
        if (g_etat.cree_par_retour && !ii_est_nul(&edite) && bd_pii_existe(base, &edite)) {
            try {
                erreur_cadre cadre(dg::ctx());
                bd_log_garde t(base, "Delete");
                bdut_detruire(base, &edite);
                t.fin();
            } catch (const erreur_qor& e) {
                if (!edition_erreur(base, e.code)) throw;
            }
        }
        g_etat.cree_par_retour = false;
        if (traite) *traite = true;
        return 1;
    }
    g_etat.cree_par_retour = false;
    const ii boite = g_etat.boite;
    if (rester) {
        libelle_edition_suivant(f, &boite, &edite, 0);
        return 1;
    }
    const bool colonne = est_de(base, edite, "colonne"), action = est_de(base, edite, "action");
    // Return on a table or an index name simply ends the edit; only columns and actions chain to a
    // new one.
    if (retour && (colonne || action)) {
        ii nouveau{};
        try {
            erreur_cadre cadre(dg::ctx());
            bd_log_garde t(base, colonne ? "Add Column" : "Add Action");
            nouveau = suivant_creer(base, edite, colonne);
            // The box is adjusted inside the same log unit as the creation, before `fin`.
            msg_ajuster m{MSG_AJUSTER, &g_etat.graphique, f};
            zoq_obj_rg_table(&boite, reinterpret_cast<intptr_t*>(&m));
            t.fin();
        } catch (const erreur_qor& e) {
            if (!bd_log_is_empty(base)) bd_log_rollback(base);
            if (!edition_erreur(base, e.code)) throw;
            if (traite) *traite = true;
            return 1;
        }
        libelle_edition_suivant(f, &boite, &nouveau, 0);
        // Set after the call, because closing an edit clears it. `active` tells whether a field
        // really opened; if not, the new item is not marked for deletion on Escape.
        g_etat.cree_par_retour = g_etat.active;
        return 1;
    }
    if (pas) libelle_edition_suivant(f, &boite, &edite, pas);
    return 1;
}

// Returns 0 for a key it does not handle. Tab and Ctrl+Down step forward, Shift+Tab and Ctrl+Up
// step back; Return and Escape are accepted with any modifier.
int edition_touche(fen_repres* f, const fen_evt* e, int* resultat)
{
    if (!g_etat.active) return 0;
    const int vk = int(e->w[1]), mods = int(e->w[3]);
    int pas = 0;
    bool retour = false, annule = false;
    if ((vk == VK_TAB && mods == 0) || (vk == VK_BAS && mods == MOD_CTRL)) pas = 1;
    else if ((vk == VK_TAB && mods == MOD_MAJ) || (vk == VK_HAUT && mods == MOD_CTRL)) pas = -1;
    else if (vk == VK_ENTREE && !(g_etat.options & OPT_RETOUR_GARDE)) retour = true;
    else if (vk == VK_ECHAP) annule = true;
    else return 0;
    bool traite = false;
    edition_terminer(f, &traite, pas, retour, annule);
    if (resultat) *resultat = 1;
    return 1;
}

void libelle_edition_suivant(fen_repres* f, const ii* boite, const ii* item, int pas)
{
    if (!f || !f->zoom_normal || !f->fenetre || !boite || !item) return;
    // An edit still open is written first, with no step and no new item. The lines are read
    // afterwards, so they reflect that write.
    if (g_etat.active) {
        bool traite = false;
        edition_terminer(f, &traite, 0, false, false);
    }
    bd_base* avant = data_base_switch(f->base);
    struct retour {
        bd_base* b;
        ~retour() { if (b) data_base_switch(b); }
    } retour_base{avant};
    const std::vector<boite_ligne> lignes = boite_lignes_lire(f, boite);
    const int n = int(lignes.size());
    int i = -1;
    for (int k = 0; k < n && i < 0; ++k)
        if (!ii_est_nul(&lignes[k].occurrence) && lignes[k].occurrence.objet == item->objet) i = k;
    if (i < 0 || n == 0) return;
    uint32_t partie = 0;
    int options = 0;
    const meta_attr* a = nullptr;
    /* From the item, `pas` at a time and wrapping round, to the first item that edits;
    ** with no step, the item itself. */
    int trouve = -1;
    for (int essais = 0; essais < n; ++essais) {
        // The double modulo keeps the index in range when stepping back: with 5 lines, from 0 with
        // a step of -1, it gives -1, then 4. The last of the `n` tries lands on the starting item,
        // so a lone editable item opens again.
        if (pas != 0) i = ((i + pas) % n + n) % n;
        const boite_ligne& l = lignes[i];
        if (!ii_est_nul(&l.occurrence) && editable_trouver(f, boite, &l.occurrence, &partie, &options, &a) >= 0) {
            trouve = i;
            break;
        }
        if (pas == 0) break;
    }
    if (trouve < 0) return;
    const boite_ligne& l = lignes[trouve];
    const boite_cellule* cel = nullptr;
    for (const boite_cellule& c : l.cellules)
        if (c.sequence_sz == partie) cel = &c;
    // When no cell carries the editable part, the line's first cell lends its rectangle and font;
    // a line without cells opens nothing.
    if (!cel && !l.cellules.empty()) cel = &l.cellules.front();
    if (!cel) return;
    etat_prendre(f, *boite, l.occurrence, cel->texte, l.r, cel->police, options | OPT_CLAVIER, a);
    // etat_prendre has just set `arme`, which this call requires. There was no click, so the point
    // is a plain zero.
    edition_demarrer(f, point{0, 0}, 0);
}

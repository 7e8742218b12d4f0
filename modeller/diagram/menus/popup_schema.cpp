/*
** modeller/diagram/menus/popup_schema.cpp  --  the right-click menus of the diagram windows
**
** One menu resource per kind of object; a request trims it for the object
** and the window (items removed, disabled, check-marked, kept in the request's
** lists) and shows it; the command comes back as event 17 and runs on the
** object the request hit.  Commands that change the model are each one
** unnamed logged transaction, so one undo step.  The commands every diagram
** object shares (colours, hide, highlight, arrange ...) belong to the object
** context menu's handler and are left to it (answer 0).
**
** Interface (popup_schema.h):  schema_popup, schema_popup_construire, schema_popup_desactiver,
**     popup_listes_get, popup_contexte_get, popup_table_ajouter, popup_colonne_ajouter,
**     popup_action_ajouter, connecteur_forme_appliquer, connecteur_type_appliquer,
**     popup_libelles_cacher
** Calls:  modeller/diagram (private helpers, graphics), modeller/relational (the box
**         engine, the creators), modeller/commands (description screens), repository/
*/
#include "modeller/diagram/menus/popup_schema.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/boite.h"
#include "modeller/relational/edition.h"
#include "modeller/relational/presentation/presentation.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "repository/store/meta_module.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Written when a menu is requested and read again when its command arrives as a later event, so it
// has to outlive the request.
popup_contexte g_contexte{};
// What the trimming decided for the current request; schema_popup_desactiver applies it to the
// loaded menu.
popup_listes g_listes{};

/* Concept numbers of the symbols that have a menu. */
enum : uint32_t {
    // Compared with the concept number of the role behind the object hit, which contexte_poser
    // stores in the context.
    C_CHOIX = 21800, C_LIBELLE = 21900, C_CONNECTEUR = 22000, C_IMAGE = 22100, C_TABLE = 22200,
    C_TEXTE_LIBRE = 22300, C_CARTOUCHE = 22400, C_CONN = 22800, C_FIGURE = 23000, C_LIGNE = 23100,
};

/* Items the trimming names. */
enum : int32_t {
    // These are resource ids, so they must match the menus. An id also known to popup_objet_type
    // runs there and never reaches commande: T_DESCRIPTION, 7681, is 0x1E01 in that table.
    I_SCHEMA = 7424, I_TOUT_MONTRER = 7428, I_AJOUTER_TABLE = 7429, I_FEUILLE = 7431, I_FONTES = 7432,
    I_ZOOM_PLUS = 7436, I_ZOOM_MOINS = 7437,
    I_TABLE = 7680, T_DESCRIPTION = 7681, T_COLONNES = 7682, T_INDEX = 7683, T_ACTIONS = 7684,
    T_DEFAUT = 7687, T_SURLIGNER = 7689, T_NE_PLUS = 7690, T_AJOUTER_COLONNE = 7691, T_AJOUTER_ACTION = 7692,
    I_CONNECTEUR = 7936, K_FORME = 7940, K_TYPE = 7941, K_LIBELLES = 7943, K_SURLIGNER = 7946, K_NE_PLUS = 7947,
    I_CHOIX = 9216, H_DESCRIPTION = 9218, H_DEFAUT = 9221, H_SURLIGNER = 9223, H_NE_PLUS = 9224,
    I_LIBELLE = 9472, L_DESCRIPTION = 9473, L_DIRECTIONS = 9474, L_REPOSITIONNER = 9477,
    I_IMAGE = 9728, I_FIGURE = 9984, F_SURLIGNER = 9988, F_NE_PLUS = 9989,
    I_TEXTE = 10240, I_CARTOUCHE = 11008,
    S_FOND = 8193, S_CADRE = 8194, S_TEXTE = 8195, S_ANGULAIRE = 8449, S_COURBE = 8450, S_DROIT = 8451,
    S_CACHER_LIBELLES = 10497, S_MONTRER_LIBELLES = 10498, S_PLACER_LIBELLES = 10499,
    S_NORMAL = 13057, S_JOINTURE = 13058,
};

// One attachment: within the main menu `menu`, the sub-menu loaded from `ressource` hangs under
// `item`.
struct sous_menu {
    int32_t menu, ressource, item;
};
// A main menu may have several rows, as 7936 has four, and one resource may serve several menus,
// as 8192 does. schema_popup_construire goes through the whole table and takes the rows of its
// menu.
const sous_menu SOUS_MENUS[13] = {
    {7680, 8192, 7694},  {7936, 8192, 7949},  {9216, 8192, 9226}, {11008, 8192, 11013}, {9984, 8192, 9992},
    {10240, 8192, 10246}, {10240, 10752, 10243}, {9472, 8192, 9479}, {7936, 8448, 7940}, {7936, 13056, 7941},
    {7936, 10496, 7943}, {9984, 10752, 9990}, {9728, 10752, 9733},
};

/* View settings of the labels and connectivities shown, by their word in the window record. */
enum : uint32_t { V_LDIRC = 15, V_LDIRP = 16, V_LCONN = 17, V_CDIRC = 18, V_CDIRP = 19 };

// The capacity comes from the array's own type. Once the list is full, further ids are dropped and
// the count stays at N, so the loops that read it stay within bounds.
template <size_t N>
void ajouter(uint32_t& nb, int32_t (&liste)[N], int32_t id)
{
    if (nb < N) liste[nb++] = id;
}
void enlever(int32_t id) { ajouter(g_listes.nb_enleves, g_listes.enleves, id); }
void desactiver(int32_t id) { ajouter(g_listes.nb_inactifs, g_listes.inactifs, id); }
void marquer(int32_t id) { ajouter(g_listes.nb_marques, g_listes.marques, id); }

void surlignage(bd_base* b, int32_t surligner, int32_t ne_plus)
{
    // Greys the entry that would change nothing: the highlighting one when the object is already
    // highlighted, the other when it is not.
    desactiver(dg::lire_bool(b, &g_contexte.objet, dg::attr("rep_graphique", "est_evidence"), false) ? surligner : ne_plus);
}

uint32_t entier(bd_base* b, const ii& o, const char* comp, const char* a)
{
    uint32_t n = 0;
    dg::lire_entier(b, &o, dg::attr(comp, a), &n);
    return n;
}

/* A label's category as its text and its showing read it: a model file may
** store one that does not fit the object the label names, and the menu
** then offers and hides by what the window shows. */
uint32_t categorie_libelle(bd_base* b, const ii& libelle)
{
    ii objet{};
    // The cast turns a negative answer into a very large number: -1 becomes 4294967295, which
    // fails the callers' upper-bound tests instead of indexing their arrays.
    return uint32_t(libelle_cible_lire(b, &libelle, &objet, nullptr));
}

// Takes a copy of the list and closes the enumeration, so callers can change the members while
// they loop. Null occurrences are left out.
std::vector<ii> membres(bd_base* b, const ii& o, const meta_attr* a)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &o, a, &x);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

/* The name of a zone's list attribute (les_colonne, les_action, le_index ...). */
std::string zone_nom(const void* a)
{
    // The zone comes as an untyped pointer. The meta-model tells which table it belongs to, and
    // only then is it cast; anything else gives an empty name.
    meta_modele* mm = meta_courant(dg::ctx());
    if (!a || !mm) return {};
    const int t = meta_table_de(mm, a);
    if (t == MC_attr) return static_cast<const meta_attr*>(a)->nom ? static_cast<const meta_attr*>(a)->nom : "";
    if (t == MC_attr_uniq) return static_cast<const meta_attr_uniq*>(a)->nom ? static_cast<const meta_attr_uniq*>(a)->nom : "";
    return {};
}

void table_trimmer(fen_repres* f, bd_base* b)
{
    boite_item item;
    // A copy, because the hit test takes a modifiable pointer and the context's point is still
    // needed when the command runs.
    point pt = g_contexte.pt;
    const void* zone = nullptr;
    // The zone under the click is preferred. When the hit test names none, the last zone of the
    // window's presentation serves.
    if (boite_contenu_dessiner(f, &g_contexte.role, BOITE_TOUCHER, &pt, nullptr, &item) && item.attribut_liste)
        zone = item.attribut_liste;
    else if (presentation* p = fen_presentation_charger(f))
        zone = presentation_zone_derniere(p);
    surlignage(b, T_SURLIGNER, T_NE_PLUS);
    const std::string z = zone_nom(zone);
    // Each branch removes what does not suit the zone. Columns and actions keep their own entry
    // and its Add, the index zone keeps T_INDEX alone, and with no known zone the table's
    // T_DESCRIPTION remains.
    if (z == "les_colonne")
        for (int32_t id : {T_DESCRIPTION, T_INDEX, T_ACTIONS, T_AJOUTER_ACTION}) enlever(id);
    else if (z == "les_action")
        for (int32_t id : {T_DESCRIPTION, T_INDEX, T_COLONNES, T_AJOUTER_COLONNE}) enlever(id);
    else if (z == "le_index")
        for (int32_t id : {T_DESCRIPTION, T_COLONNES, T_AJOUTER_COLONNE, T_ACTIONS, T_AJOUTER_ACTION}) enlever(id);
    else
        for (int32_t id : {T_COLONNES, T_AJOUTER_COLONNE, T_INDEX, T_ACTIONS, T_AJOUTER_ACTION}) enlever(id);
}

// Trims the connector menu by the labels the window really shows, so that no label command is
// offered where it would have no effect.
void connecteur_trimmer(fen_repres* f, bd_base* b)
{
    surlignage(b, K_SURLIGNER, K_NE_PLUS);
    const uint32_t* v = f->vue.valeurs;
    // Indexed by label category: 0, 1 and 2 stand for the settings V_LDIRP, V_LDIRC and V_LCONN,
    // in that order. popup_libelles_cacher uses the same table.
    const bool montre[3] = {v[V_LDIRP] != 0, v[V_LDIRC] != 0, v[V_LCONN] != 0};
    const uint32_t nb_montres = uint32_t(montre[0]) + montre[1] + montre[2];
    const uint32_t cartes = uint32_t(v[V_CDIRP] != 0) + uint32_t(v[V_CDIRC] != 0);
    uint32_t caches = 0;
    for (const ii& l : membres(b, g_contexte.role, dg::attr("rg_connecteur", "les_rg_libelle"))) {
        const uint32_t cat = categorie_libelle(b, l);
        ii g{};
        // The category is tested first, which keeps the index within the three entries. Labels of
        // a kind the window does not show count neither as shown nor as hidden.
        if (cat > 2 || !montre[cat] || !dg::lire_lien(b, &l, dg::attr("rg_libelle", "le_rep_graphique"), &g)) continue;
        if (dg::lire_bool(b, &g, dg::attr("rep_graphique", "est_cache"), false)) ++caches;
    }
    // With no label and no connectivity displayed, the whole entry is greyed. Otherwise placing
    // and hiding are greyed when no label kind is shown or all are already hidden: two kinds shown
    // and two labels hidden grey them, one hidden does not.
    if (nb_montres + cartes == 0) desactiver(K_LIBELLES);
    else if (nb_montres == 0 || caches == nb_montres) {
        desactiver(S_PLACER_LIBELLES);
        desactiver(S_CACHER_LIBELLES);
    }
    // Of the colour entries only the frame is left for a connector.
    enlever(S_FOND);
    enlever(S_TEXTE);
    const uint32_t cat = entier(b, g_contexte.role, "rg_connecteur", "categorie");
    // Any category other than 1 or 2 is marked as S_ANGULAIRE. commande maps the entries back to
    // the same numbers.
    marquer(cat == 1 ? S_DROIT : cat == 2 ? S_COURBE : S_ANGULAIRE);
    enlever(K_TYPE);
}

/* Fills the lists for the object of the context; answers the menu id, 0 for none. */
int32_t trimmer(fen_repres* f)
{
    bd_base* b = f->base;
    // An object without a readable role has code 0 and ends in the default, so it gets no menu.
    switch (g_contexte.code) {
    case C_TABLE:
        table_trimmer(f, b);
        return I_TABLE;
    case C_CHOIX:
        surlignage(b, H_SURLIGNER, H_NE_PLUS);
        enlever(S_TEXTE);
        return I_CHOIX;
    case C_LIBELLE:
    case C_CONN: {
        const bool conn = g_contexte.code == C_CONN;
        enlever(S_CADRE);
        if (conn) enlever(L_REPOSITIONNER);
        // Labels and C_CONN objects share a menu but not their category: the first is worked out
        // from the object the label names, the second is read as stored.
        const uint32_t cat = conn ? entier(b, g_contexte.role, "rg_conn", "categorie") : categorie_libelle(b, g_contexte.role);
        // At most one of the two entries goes. Categories 0 and 1 lose L_DIRECTIONS; a label of 2
        // to 4, or a C_CONN of 3 or 4, loses L_DESCRIPTION; the rest keep both. A label of
        // category 3 thus offers directions but no description.
        if (cat <= 1) enlever(L_DIRECTIONS);
        else if (conn ? (cat == 3 || cat == 4) : cat <= 4) enlever(L_DESCRIPTION);
        return I_LIBELLE;
    }
    case C_CONNECTEUR:
        connecteur_trimmer(f, b);
        return I_CONNECTEUR;
    case C_FIGURE:
    case C_LIGNE:
        surlignage(b, F_SURLIGNER, F_NE_PLUS);
        enlever(S_TEXTE);
        // Lines share the figures' menu, but the fill colour is taken out for them.
        if (g_contexte.code == C_LIGNE) enlever(S_FOND);
        return I_FIGURE;
    case C_TEXTE_LIBRE:
        enlever(S_CADRE);
        return I_TEXTE;
    case C_IMAGE:
        return I_IMAGE;
    case C_CARTOUCHE:
        return I_CARTOUCHE;
    default:
        return 0;
    }
}

// Starts a request afresh: finds the object under the point, its role and the role's concept
// number.
void contexte_poser(fen_repres* f, const point& pt)
{
    g_contexte = popup_contexte{};
    g_contexte.pt = pt;
    // Both are flagged null by hand, since ii_est_nul is how the other functions tell empty ground
    // from an object.
    g_contexte.objet.flags = g_contexte.role.flags = II_NUL;
    // Without this reset, the entries trimmed for the previous request would be carried over to
    // this menu.
    g_listes = popup_listes{};
    ii o{};
    // On empty ground the object stays null, which later selects the menu of the diagram itself.
    if (!fen_objet_au_point(f, pt, &o)) return;
    g_contexte.objet = o;
    if (!dg::lire_lien(f->base, &o, dg::attr("rep_graphique", "le_role"), &g_contexte.role)) return;
    if (const meta_comp* c = ii_to_pmcomp(f->base, g_contexte.role.objet)) g_contexte.code = c->numero;
}

// The guard of the commands: they run only if the request hit the kind of object they work on.
bool contexte_est(uint32_t code) { return g_contexte.code == code && !ii_est_nul(&g_contexte.role); }

}  // namespace

// A reference to the live lists, so what the caller sees changes with the next request.
const popup_listes& popup_listes_get() { return g_listes; }
const popup_contexte& popup_contexte_get() { return g_contexte; }

void schema_popup_desactiver(bd_base*, menu_h menu, const popup_listes* l)
{
    for (uint32_t i = 0; i < l->nb_inactifs; ++i) menu_activer(menu, l->inactifs[i], 0);
    for (uint32_t i = 0; i < l->nb_marques; ++i) menu_marquer(menu, l->marques[i], 1);
    // Removal comes after greying and marking, so those two still find the complete menu.
    for (uint32_t i = 0; i < l->nb_enleves; ++i) menu_enlever(menu, l->enleves[i]);
}

// Builds the menu for a point: context, then trimming, then loading, then applying the lists. The
// caller owns the menu returned and destroys it, as schema_popup does.
menu_h schema_popup_construire(fen_repres* f, const point& pt)
{
    contexte_poser(f, pt);
    int32_t id = 0;
    if (!ii_est_nul(&g_contexte.objet)) {
        id = trimmer(f);
    } else {
        // The statistics are asked for first, as the tests below read the zoom state and the
        // number of hidden objects from the window record.
        fen_stats_get(f);
        id = I_SCHEMA;
        if (f->zoom_normal) desactiver(I_ZOOM_PLUS);
        if (f->zoom_ajuste) desactiver(I_ZOOM_MOINS);
        if (f->nb_caches == 0) desactiver(I_TOUT_MONTRER);
    }
    g_listes.menu = id;
    // An object of a kind without a menu stops here, before a resource is loaded.
    if (!id) return 0;
    menu_h m = 0;
    menu_get(dg::ctx(), &m, nullptr, id);
    // Sub-menus are attached before the lists are applied, because the lists also name entries
    // inside them, such as S_FOND or S_CACHER_LIBELLES.
    for (const sous_menu& s : SOUS_MENUS) {
        if (s.menu != id) continue;
        menu_h sm = 0;
        menu_get(dg::ctx(), &sm, nullptr, s.ressource);
        menu_set_menu(m, s.item, sm);
    }
    schema_popup_desactiver(f->base, m, &g_listes);
    return m;
}

void popup_table_ajouter(fen_repres* f, const point& pt, ii* table)
{
    ii t{};
    t.flags = II_NUL;
    // The table and its box on the diagram share one transaction, so a single undo takes back
    // both.
    dg::transaction(f->base, nullptr, [&] {
        table_creer(&t, &f->repres, nullptr, nullptr, nullptr, nullptr);
        repres_creer(&t, f, &pt, nullptr, nullptr);
    });
    // The result is optional: the menu command passes null.
    if (table) *table = t;
}

void popup_colonne_ajouter(fen_repres* f, const ii* boite)
{
    ii table{}, colonne{};
    // The box is only the drawing; the column goes to the table it links to. Without that link
    // nothing is done and no transaction opens.
    if (!dg::lire_lien(f->base, boite, dg::attr("rg_table", "le_table"), &table)) return;
    dg::transaction(f->base, nullptr, [&] {
        colonne_creer(&colonne, &f->repres, &table, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr);
    });
}

void popup_action_ajouter(fen_repres* f, const ii* boite)
{
    ii table{}, action{};
    // Same path as for a column: from the box to its table, or nothing.
    if (!dg::lire_lien(f->base, boite, dg::attr("rg_table", "le_table"), &table)) return;
    dg::transaction(f->base, nullptr, [&] {
        action_creer(f->base, &action, &f->repres, &table, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

// Sets the shape of a connector. Only shape 1 touches the stored points; the others change the
// category alone.
void connecteur_forme_appliquer(fen_repres* f, const ii* ligne, uint32_t genre)
{
    bd_base* b = f->base;
    const meta_attr* a_points = dg::attr("rg_connecteur", "les_points");
    dg::transaction(b, nullptr, [&] {
        if (genre == 1) {
            int32_t nb = 0;
            if (hmem h = points_lire(b, ligne, a_points, &nb); h && nb > 0) {
                const point* p = static_cast<const point*>(mm_ptr(dg::ctx(), h));
                /* Right angles may need one point more than the line has. */
                std::vector<point> pts(p, p + nb);
                // Given back once the points are copied, as p must not be used after that.
                mm_decr_refc(dg::ctx(), h);
                // Makes room for the extra point: a line of 2 points gets an array of 3, since
                // points_inserer works in place.
                pts.resize(size_t(nb) + 1);
                const point marge{f->dessin.x2 - f->dessin.x1, f->dessin.y2 - f->dessin.y1};
                const int32_t n = points_inserer(pts.data(), nb, &marge, 1);
                // A count of zero or less leaves the stored points as they were; the category is
                // still written below.
                if (n > 0) {
                    hmem bloc = points_creer(pts.data(), n);
                    points_ecrire(b, ligne, a_points, bloc);
                }
            } else if (h) {
                // A block holding no points still has to be given back.
                mm_decr_refc(dg::ctx(), h);
            }
        }
        dg::ecrire_entier(b, ligne, dg::attr("rg_connecteur", "categorie"), genre);
    });
}

void connecteur_type_appliquer(fen_repres* f, const ii* ligne, uint32_t genre)
{
    bd_base* b = f->base;
    ii c{};
    if (!dg::lire_lien(b, ligne, dg::attr("rg_connecteur", "le_connecteur"), &c)) return;
    // The direction list is read before the transaction, so a connector without directions adds no
    // undo step.
    const std::vector<ii> d = membres(b, c, dg::attr("connecteur", "les_direction"));
    if (d.empty()) return;
    // The flag goes to the first direction of the list and to no other.
    dg::transaction(b, nullptr, [&] { dg::ecrire_entier(b, &d.front(), dg::attr("direction", "est_non_cle"), genre); });
}

// Hides the labels of the kinds the window shows, the same ones connecteur_trimmer counts, so the
// menu then finds them all hidden and greys the command. Labels of kinds not shown keep their
// flags.
void popup_libelles_cacher(fen_repres* f, const ii* ligne)
{
    bd_base* b = f->base;
    const uint32_t* v = f->vue.valeurs;
    const bool montre[3] = {v[V_LDIRP] != 0, v[V_LDIRC] != 0, v[V_LCONN] != 0};
    const std::vector<ii> libelles = membres(b, *ligne, dg::attr("rg_connecteur", "les_rg_libelle"));
    dg::transaction(b, nullptr, [&] {
        for (const ii& l : libelles) {
            const uint32_t cat = categorie_libelle(b, l);
            ii g{};
            if (cat > 2 || !montre[cat] || !dg::lire_lien(b, &l, dg::attr("rg_libelle", "le_rep_graphique"), &g)) continue;
            dg::ecrire_entier(b, &g, dg::attr("rep_graphique", "est_cache"), 1);
            // A hidden label also leaves the selection, so it is not still selected when it can no
            // longer be seen.
            dg::ecrire_entier(b, &g, dg::attr("rep_graphique", "est_select"), 0);
        }
    });
}

namespace {

// Runs a command on the role found by the request, not on what lies under the pointer now. Answer
// 0 means the id belongs to someone else.
int commande(fen_repres* f, int32_t id)
{
    const ii& role = g_contexte.role;
    switch (id) {
    case 7425:
        schema_description_ecran(f);
        return 1;
    case I_AJOUTER_TABLE:
        popup_table_ajouter(f, g_contexte.pt, nullptr);
        return 1;
    case T_DEFAUT:
    case H_DEFAUT:
        // symboles_action is not told which object to treat; by now schema_popup has made the
        // clicked one the only one selected.
        symboles_action(f, 101);
        return 1;
    case T_AJOUTER_COLONNE:
        // The answer is 1 even if the context does not fit: the id belongs to this menu, and
        // passing it on would serve nothing.
        if (contexte_est(C_TABLE)) popup_colonne_ajouter(f, &role);
        return 1;
    case T_AJOUTER_ACTION:
        if (contexte_est(C_TABLE)) popup_action_ajouter(f, &role);
        return 1;
    case S_ANGULAIRE:
    case S_COURBE:
    case S_DROIT:
        // The reverse of the marking in connecteur_trimmer: S_ANGULAIRE gives 0, S_DROIT 1 and
        // S_COURBE 2.
        if (contexte_est(C_CONNECTEUR)) connecteur_forme_appliquer(f, &role, id == S_ANGULAIRE ? 0 : id == S_DROIT ? 1 : 2);
        return 1;
    case H_DESCRIPTION:
        if (contexte_est(C_CHOIX)) choix_description_ecran(f, &role);
        return 1;
    case L_REPOSITIONNER:
        // The transaction is opened here, around the helper, so the move can be undone in one
        // step.
        if (contexte_est(C_LIBELLE)) dg::transaction(f->base, nullptr, [&] { libelle_partie_redessiner(&role, f); });
        return 1;
    case S_CACHER_LIBELLES:
        if (contexte_est(C_CONNECTEUR)) popup_libelles_cacher(f, &role);
        return 1;
    case S_MONTRER_LIBELLES:
        symboles_action(f, 102);
        return 1;
    case S_PLACER_LIBELLES:
        symboles_action(f, 22);
        return 1;
    case S_NORMAL:
    case S_JOINTURE:
        // S_JOINTURE writes 1 to the direction's est_non_cle, S_NORMAL writes 0.
        if (contexte_est(C_CONNECTEUR)) connecteur_type_appliquer(f, &role, id == S_JOINTURE ? 1 : 0);
        return 1;
    default:
        /* Sheet and Fonts are the window's own commands. */
        return 0;
    }
}

}  // namespace

// Handles both halves of a context menu: the request builds and shows it, and the command event
// later runs on the context the request left. Other events get 0.
int schema_popup(fen_repres* f, fen_evt* e)
{
    if (e->w[0] == EV_POPUP_DEMANDE) {
        const point pt{int32_t(e->w[1]), int32_t(e->w[2])};
        menu_h m = schema_popup_construire(f, pt);
        // With no menu to show, the request still counts as handled and the selection is not
        // changed.
        if (!m) return 1;
        /* The menu acts on the object clicked: it becomes the only one selected. */
        if (!ii_est_nul(&g_contexte.objet)) {
            const ii o = g_contexte.objet;
            // Done before the menu appears, so commands that work on the selection find the
            // clicked object there. Only objects that are actually selected are written to.
            dg::transaction(f->base, nullptr, [&] {
                const meta_attr* sel = dg::attr("rep_graphique", "est_select");
                for (const ii& g : membres(f->base, f->diagramme, dg::ad("les_rep_graphique")))
                    if (!dg::meme(g, o) && dg::lire_bool(f->base, &g, sel, false)) dg::ecrire_entier(f->base, &g, sel, 0);
                dg::ecrire_entier(f->base, &o, dg::attr("rep_graphique", "est_select"), 1);
            });
        }
        fen_menu_contexte(f->fenetre, -1, nullptr, 0, m, 0);
        // The menu was built for this one request, so it is destroyed here; the next request loads
        // a new one.
        menu_detruire(m);
        return 1;
    }
    // The -1 is the same value that was passed to fen_menu_contexte above.
    if (e->w[0] == EV_POPUP_COMMANDE && e->w[1] == -1) {
        const int32_t id = int32_t(e->w[2]);
        /* The ids the menus share with the object commands run there; the rest have a body here. */
        if (popup_objet_type(id)) return popup_objet_commande(f, e, g_contexte.pt, &g_contexte.objet);
        return commande(f, id);
    }
    return 0;
}

/*
** modeller/workmodes/newera/ecrans/svw_calculs.cpp  --  what the SuperView screens show and no attribute stores
**
** The SuperView length, alias, label and title of a column as inherited, the
** "name <alias>" texts of tables, columns and a connector's two tables, the
** flags that tell whether a column's input or display attributes differ from
** the defaults, and a column value's range as one text ("from", byte 1,
** "to").  Each keeps open screens current through a trigger of its own: the
** screen engine pushes a trigger's value into every field registered with
** it, so two attributes with different values never share one.
**
** Interface (svw_ecrans.h):  zoq_colonne_fsvw_*_calc, zoq_table_fsvw_*_calc, zoq_connecteur_f*_calc,
**     zoq_valeur_col_fval_val_sup_calc, valeur_col_valeurs_to_str, svw_format_sequence_to_str, null_to_str,
**     nom_alias_texte, svw_intervalle_joindre, svw_intervalle_scinder
*/
#include "modeller/workmodes/newera/ecrans/svw_int.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "repository/store/data_base.h"

#include <cstring>

namespace {

using namespace svw;

// Computes values for columns, tables, connectors and value ranges from stored attributes, and
// pushes new ones when those attributes change. The calc entries answer requests: CALC_LIRE
// computes the value, and CALC_ENREGISTRER ties a screen element to a trigger that is made once
// and kept in a trig_calc. When a watched attribute changes, the trigger's procedure works back to
// the occurrences that depend on it and sends each its value through notifier. Reading goes up to
// the source of a value and notifying comes down from it, so a change to one path must be matched
// in the other.
cpt::ref_attr C_LONGUEUR{"colonne", "longueur"}, C_DOMAINE{"colonne", "le_domaine"}, D_LONGUEUR{"domaine", "longueur"},
    D_TYPE{"domaine", "le_type_base"}, D_COLONNES{"domaine", "les_colonne"}, TB_LONGUEUR{"type_base", "longueur"},
    TB_DOMAINES{"type_base", "les_domaine"}, K_DIRECTIONS{"connecteur", "les_direction"},
    D_ENFANT{"direction", "est_enfant"}, D_SOURCE{"direction", "le_direction_src"}, D_TABLE{"direction", "le_table"},
    D_NOM{"direction", "nom"}, D_NON_CLE{"direction", "est_non_cle"}, D_CONNECTEUR{"direction", "le_connecteur"},
    T_DIRECTIONS{"table", "les_direction"}, T_SVW_ALIAS{"table", "svw_alias"}, T_SU{"table", "le_table_su"},
    T_SO{"table", "les_table_so"}, C_SVW_ALIAS{"colonne", "svw_alias"}, C_SU{"colonne", "le_colonne_su"},
    C_SO{"colonne", "les_colonne_so"}, C_EXT{"colonne", "le_svw_colext"}, C_SCHEMA{"colonne", "le_repres_velq"},
    C_FORMATS{"colonne", "les_svw_format"}, X_COLONNE{"svw_colext", "le_colonne"}, X_LABEL{"svw_colext", "label"},
    X_TITLE{"svw_colext", "title"}, F_COLONNE{"svw_format", "le_colonne"}, F_CONDITION{"svw_format", "checktext"},
    V_VALEUR{"valeur_col", "valeur"}, V_SUP{"valeur_col", "valeur_sup"}, S_CATEGORIE{"repres_velq", "s_categorie"};

/* The value as the calculated attribute's type holds it. */
valeur en_type(const meta_attr_calc* c, const valeur& x)
{
    // Stays null when the input is null, when the attribute has no type, or when from_str refuses
    // the text.
    valeur r;
    r.v.type = c ? c->pmtype : nullptr;
    if (x.nul() || !r.v.type) return r;
    // The same type needs no round trip through text.
    if (x.v.type == r.v.type) return x;
    if (from_str(qor_ctx(), bd_val(&r.v), r.v.type, texte(x).c_str()) == 0) r.v.flags = 0;
    return r;
}

// Does for a text built here what en_type does for a value that was read. With `nul` the result is
// a typed null and the text is not looked at.
valeur texte_en_type(const meta_attr_calc* c, const std::string& t, bool nul = false)
{
    valeur r;
    r.v.type = c ? c->pmtype : nullptr;
    if (nul || !r.v.type) return r;
    if (from_str(qor_ctx(), bd_val(&r.v), r.v.type, t.c_str()) == 0) r.v.flags = 0;
    return r;
}

const meta_attr_calc* calc_nomme(const char* comp, const char* nom) { return ne::calc(comp, nom); }

/* One trigger per calculated attribute, made at its first step 3. */
struct trig_calc {
    hmem h = 0;
};
trig_calc g_longueur, g_dir_parent, g_table_parent, g_table_enfant, g_table_nom, g_colonne_nom, g_table_alias,
    g_colonne_alias, g_colonne_label, g_colonne_title, g_saisie, g_affichage, g_intervalle;

// Given to oubli_inscrire: zeroes the handles, freeing nothing, so that the next registration
// makes new triggers instead of using old handles. A trig_calc added above must be listed here
// too.
void oublier()
{
    for (trig_calc* t : {&g_longueur, &g_dir_parent, &g_table_parent, &g_table_enfant, &g_table_nom, &g_colonne_nom,
                         &g_table_alias, &g_colonne_alias, &g_colonne_label, &g_colonne_title, &g_saisie, &g_affichage,
                         &g_intervalle})
        t->h = 0;
}

// Makes the trigger on the first call, then adds the screen element to it. For this request
// r->argument carries the element's address, whereas for CALC_INFO it is a number the entry fills
// in. Without an element the trigger is still made and 0 is returned.
template <class F>
uint32_t enregistrer(calc_requete* r, trig_calc& t, F creer)
{
    if (!t.h) {
        t.h = creer();
        oubli_inscrire(&oublier);
    }
    return r->argument ? calc_trig_element_ajouter(t.h, reinterpret_cast<const meta_element*>(r->argument)) : 0;
}

/* ---- length ---- */

valeur longueur_type(bd_base* b, const ii* domaine)
{
    ii t{};
    return lien(b, domaine, D_TYPE(), &t) ? lire(b, &t, TB_LONGUEUR()) : valeur{};
}
valeur longueur_domaine(bd_base* b, const ii* domaine)
{
    valeur v = lire(b, domaine, D_LONGUEUR());
    return v.nul() ? longueur_type(b, domaine) : v;
}
// Searches three levels: the column, its domain, the domain's base type. With a null column
// length, a domain of 12 gives 12; if the domain is null too, a base type of 30 gives 30. Only a
// null sends the search on, so a stored 0 counts as a length.
valeur longueur_colonne(bd_base* b, const ii* col)
{
    valeur v = lire(b, col, C_LONGUEUR());
    if (!v.nul()) return v;
    ii d{};
    return lien(b, col, C_DOMAINE(), &d) ? longueur_domaine(b, &d) : valeur{};
}

void longueur_notifier(bd_base* b, const ii* col)
{
    notifier(g_longueur.h, col, en_type(calc_nomme("colonne", "fsvw_longueur"), longueur_colonne(b, col)));
}

// Columns with a length of their own do not depend on the domain and are left alone.
void domaine_notifier(bd_base* b, const ii* d)
{
    for (const ii& c : voisins(b, d, D_COLONNES()))
        if (lire(b, &c, C_LONGUEUR()).nul()) longueur_notifier(b, &c);
}

// Goes down the levels longueur_colonne goes up, from whichever one changed. A level is crossed
// only where the lower one is null: a new base type length reaches the domains without a length,
// then the columns of those domains without one.
void trig_longueur(trig_appel* t)
{
    bd_base* b = t->base;
    if (!existe(b, t->occurrence)) return;
    // Sent without a test for null: when the column's own length is cleared, the inherited one has
    // to appear.
    if (t->attribut == C_LONGUEUR()) longueur_notifier(b, t->occurrence);
    else if (t->attribut == C_DOMAINE()) {
        if (lire(b, t->occurrence, C_LONGUEUR()).nul()) longueur_notifier(b, t->occurrence);
    } else if (t->attribut == D_LONGUEUR()) domaine_notifier(b, t->occurrence);
    else if (t->attribut == D_TYPE()) {
        if (lire(b, t->occurrence, D_LONGUEUR()).nul()) domaine_notifier(b, t->occurrence);
    } else if (t->attribut == TB_LONGUEUR()) {
        for (const ii& d : voisins(b, t->occurrence, TB_DOMAINES()))
            if (lire(b, &d, D_LONGUEUR()).nul()) domaine_notifier(b, &d);
    }
}

/* ---- connectors ---- */

/* The connector's parent direction (`parent`) or child direction. */
bool direction_de(bd_base* b, const ii* connecteur, bool parent, ii* dir)
{
    std::vector<ii> d = voisins(b, connecteur, K_DIRECTIONS());
    if (d.empty()) return false;
    // Only the first direction is read. When it is the child and the parent is wanted, or the
    // parent and the child is wanted, the two flags are equal and the opposite direction is taken;
    // otherwise the first is already the right one.
    const bool enfant = entier(lire(b, &d.front(), D_ENFANT())) != 0;
    if (enfant == parent) return lien(b, &d.front(), D_SOURCE(), dir);
    *dir = d.front();
    return true;
}

// A connector without the wanted direction, or a direction without a table, gives a typed null
// rather than an empty text.
valeur table_texte(bd_base* b, const ii* connecteur, bool parent, const meta_attr_calc* c)
{
    ii dir{}, table{};
    if (!direction_de(b, connecteur, parent, &dir) || !lien(b, &dir, D_TABLE(), &table)) return texte_en_type(c, "", true);
    return texte_en_type(c, nom_alias_texte(b, &table));
}

// The attribute shows the parent direction alone, so a new name on a child direction is dropped at
// once.
void trig_dir_parent(trig_appel* t)
{
    bd_base* b = t->base;
    if (!existe(b, t->occurrence) || entier(lire(b, t->occurrence, D_ENFANT())) != 0) return;
    ii k{};
    if (!lien(b, t->occurrence, D_CONNECTEUR(), &k)) return;
    notifier(g_dir_parent.h, &k, en_type(calc_nomme("connecteur", "fnom_dir_parent"), lire(b, t->occurrence, D_NOM())));
}

/* A table's name changed: the connectors that have it on the side the trigger serves. */
void tables_connecteur(trig_appel* t, bool parent)
{
    bd_base* b = t->base;
    if (!existe(b, t->occurrence)) return;
    const meta_attr_calc* c = calc_nomme("connecteur", parent ? "fnom_table_parent" : "fnom_table_enfant");
    for (const ii& d : voisins(b, t->occurrence, T_DIRECTIONS())) {
        ii k{}, dir{}, table{};
        if (!lien(b, &d, D_CONNECTEUR(), &k)) continue;
        if (!direction_de(b, &k, parent, &dir) || !lien(b, &dir, D_TABLE(), &table)) continue;
        // The changed table may sit on the other side of this connector, which this trigger does
        // not serve. A table joined to itself passes, and its connector may then be notified twice
        // with the same value.
        if (table.objet != t->occurrence->objet) continue;
        notifier(parent ? g_table_parent.h : g_table_enfant.h, &k, texte_en_type(c, nom_alias_texte(b, &table)));
    }
}
void trig_table_parent(trig_appel* t) { tables_connecteur(t, true); }
void trig_table_enfant(trig_appel* t) { tables_connecteur(t, false); }

/* ---- names and aliases ---- */

void trig_table_nom(trig_appel* t)
{
    if (!existe(t->base, t->occurrence)) return;
    notifier(g_table_nom.h, t->occurrence,
             texte_en_type(calc_nomme("table", "fsvw_nom"), nom_alias_texte(t->base, t->occurrence)));
}

void trig_colonne_nom(trig_appel* t)
{
    if (!existe(t->base, t->occurrence)) return;
    notifier(g_colonne_nom.h, t->occurrence,
             texte_en_type(calc_nomme("colonne", "fsvw_nom"), nom_alias_texte(t->base, t->occurrence)));
}

// The table's own alias, or else its super table's. The search stops there: a super table without
// an alias gives null.
valeur table_alias(bd_base* b, const ii* table)
{
    valeur v = lire(b, table, T_SVW_ALIAS());
    ii su{};
    if (v.nul() && lien(b, table, T_SU(), &su)) v = lire(b, &su, T_SVW_ALIAS());
    return v;
}

void trig_table_alias(trig_appel* t)
{
    bd_base* b = t->base;
    if (!existe(b, t->occurrence)) return;
    const meta_attr_calc* c = calc_nomme("table", "fsvw_alias");
    notifier(g_table_alias.h, t->occurrence, en_type(c, table_alias(b, t->occurrence)));
    const valeur v = lire(b, t->occurrence, T_SVW_ALIAS());
    // Sub-tables without an alias show this table's own one, even when it is null, and not one it
    // inherits, because table_alias looks a single level up.
    for (const ii& so : voisins(b, t->occurrence, T_SO()))
        if (lire(b, &so, T_SVW_ALIAS()).nul()) notifier(g_table_alias.h, &so, en_type(c, v));
}

/* A column's own value of an inherited text: `colonne.svw_alias`, or the
** label or title of its extension. */
valeur texte_propre(bd_base* b, const ii* col, const meta_attr* a)
{
    // The alias is stored on the column, the label and the title on its extension; without an
    // extension those two are null.
    if (a == C_SVW_ALIAS()) return lire(b, col, a);
    ii ext{};
    return lien(b, col, C_EXT(), &ext) ? lire(b, &ext, a) : valeur{};
}

// The column's own text wins, and only a null one sends the search to the column colonne_bd_get
// finds, whose own text is then taken as it is.
valeur texte_herite(bd_base* b, const ii* col, const meta_attr* a)
{
    valeur v = texte_propre(b, col, a);
    ii bd{};
    if (v.nul() && colonne_bd_get(b, col, &bd)) v = texte_propre(b, &bd, a);
    return v;
}

// Shared by the alias, label and title triggers. The attribute, the trigger and the calculated
// attribute's name must belong to the same text, or fields of another text would receive the
// value.
void texte_change(trig_appel* t, const meta_attr* a, trig_calc& tc, const char* nom_calc)
{
    bd_base* b = t->base;
    if (!existe(b, t->occurrence)) return;
    ii col = *t->occurrence;
    // An alias changes on the column itself, a label or title on the extension, from which the
    // column must first be reached.
    if (a != C_SVW_ALIAS() && !lien(b, t->occurrence, X_COLONNE(), &col)) return;
    const meta_attr_calc* c = calc_nomme("colonne", nom_calc);
    notifier(tc.h, &col, en_type(c, texte_herite(b, &col, a)));
    // The sub-columns are sent the column's own text, null included, not the one it may inherit.
    const valeur v = texte_propre(b, &col, a);
    for (const ii& so : voisins(b, &col, C_SO()))
        if (texte_propre(b, &so, a).nul()) notifier(tc.h, &so, en_type(c, v));
}

void trig_colonne_alias(trig_appel* t) { texte_change(t, C_SVW_ALIAS(), g_colonne_alias, "fsvw_alias"); }
void trig_colonne_label(trig_appel* t) { texte_change(t, X_LABEL(), g_colonne_label, "fsvw_label"); }
void trig_colonne_title(trig_appel* t) { texte_change(t, X_TITLE(), g_colonne_title, "fsvw_title"); }

/* ---- input and display flags ---- */

struct attr_defaut {
    const char* nom;
    // In SAISIE this is the default itself. In AFFICHAGE it is a mark: 0 for a default that
    // depends on the kind of schema, 1 for one that is -1 in both.
    int64_t defaut;
};
// Each name must also be watched by zoq_colonne_fsvw_att_input_calc, or changing that attribute
// would not refresh the flag. The next table is tied to zoq_colonne_fsvw_att_display_calc in the
// same way.
constexpr attr_defaut SAISIE[] = {{"autonext", 0}, {"charcase", 0}, {"entrydef", 0}, {"fieldsize", 0},
                                  {"helpid", 0},   {"validate", 0}, {"noentry", 0},  {"picture", 0},
                                  {"querydef", 0}, {"required", 0}, {"updateok", 1}, {"verify", 0}};
/* The flag makes the default -1 even in a database schema. */
constexpr attr_defaut AFFICHAGE[] = {{"align", 0},    {"charcase", 0},  {"fontcolor", 0}, {"fontname", 1},
                                     {"fontsize", 0}, {"fontstyle", 1}, {"format4gl", 1}, {"formatmask", 0}};

// Types whose define is 1 to 5 are treated as integers, and the others are compared as text. A
// null value is neither.
bool genre_entier(const valeur& x) { return !x.nul() && x.v.type->define >= 1 && x.v.type->define <= 5; }

bool egal_entier(const valeur& x, int64_t n)
{
    if (!genre_entier(x)) return false;
    if (entier(x) == n) return true;
    /* -1 in an unsigned attribute: all its bits set. */
    if (n != -1) return false;
    // For 2 bytes this is (1 << 16) - 1 = 65535, so a stored 65535 passes for -1. From 4 bytes on,
    // the low 32 bits decide, which also avoids shifting an 8-byte type by 64 bits.
    const uint64_t tous = x.v.type->longueur >= 4 ? 0xFFFFFFFFull : (1ull << (8 * x.v.type->longueur)) - 1;
    return (uint64_t(entier(x)) & tous) == tous;
}

// Tells whether the column's extension sets an input attribute away from its default; null
// attributes, or no extension at all, count as defaults. In a database schema values are compared
// with SAISIE, while elsewhere any value counts: `required` at 0 is the default in the first case
// and a difference in the second.
bool drapeau_saisie(bd_base* b, const ii* col)
{
    ii ext{};
    if (!lien(b, col, C_EXT(), &ext)) return false;
    ii schema{};
    // A column without a schema is judged as one of a database schema.
    const bool db = !lien(b, col, C_SCHEMA(), &schema) || schema_db(b, &schema);
    for (const attr_defaut& d : SAISIE) {
        const valeur v = lire(b, &ext, ne::attr("svw_colext", d.nom));
        if (v.nul()) continue;
        if (!db) return true;
        // A value that is not an integer has no default to match, so being set is enough.
        if (!(genre_entier(v) && egal_entier(v, d.defaut))) return true;
    }
    return false;
}

// Goes through the column's formats and stops at the first difference: a condition, or one
// attribute away from its default, in any of them is enough.
bool drapeau_affichage(bd_base* b, const ii* col)
{
    ii schema{};
    const bool db = !lien(b, col, C_SCHEMA(), &schema) || schema_db(b, &schema);
    for (const ii& f : voisins(b, col, C_FORMATS())) {
        if (!lire(b, &f, F_CONDITION()).nul()) return true;
        for (const attr_defaut& d : AFFICHAGE) {
            const valeur v = lire(b, &f, ne::attr("svw_format", d.nom));
            if (v.nul()) continue;
            // The default is 0 only in a database schema and for an attribute marked 0. So `align`
            // at 0 is the default there but a difference elsewhere, where -1 is expected, and
            // `fontstyle` is compared with -1 in both.
            const int64_t defaut = db && d.defaut == 0 ? 0 : -1;
            if (genre_entier(v) && egal_entier(v, defaut)) continue;
            // In a text attribute "*" is the default, whatever the schema.
            if (!genre_entier(v) && texte(v) == "*") continue;
            return true;
        }
    }
    return false;
}

void trig_saisie(trig_appel* t)
{
    bd_base* b = t->base;
    if (!existe(b, t->occurrence)) return;
    ii col = *t->occurrence;
    // The trigger fires on the column when its extension link changes, and on the extension for
    // the other attributes. The component of the changed attribute tells the two apart; the flag
    // belongs to the column, so an extension is followed to it.
    if (t->attribut && t->attribut->pmcomp == X_COLONNE()->pmcomp && !lien(b, t->occurrence, X_COLONNE(), &col)) return;
    notifier(g_saisie.h, &col, bool_de(calc_nomme("colonne", "fsvw_att_input"), drapeau_saisie(b, &col)));
}

void trig_affichage(trig_appel* t)
{
    bd_base* b = t->base;
    ii col{};
    // This trigger also watches the formats themselves, so the occurrence may already be deleted;
    // only its former column can then be reached.
    const bool vivant = existe(b, t->occurrence);
    if (vivant) lien(b, t->occurrence, F_COLONNE(), &col);
    /* A format deleted or moved to another column: its former column. */
    if (!vivant || (t->attribut == F_COLONNE() && t->statut != BD_STATUT_CREE)) {
        ii ancien{};
        // If the former column is also the present one, it is left to the last line, which
        // notifies it once. A former column that is itself deleted is skipped.
        if (cpt::lien_ancien(b, t->occurrence, F_COLONNE(), &ancien) && existe(b, &ancien) && ancien.objet != col.objet)
            notifier(g_affichage.h, &ancien,
                     bool_de(calc_nomme("colonne", "fsvw_att_display"), drapeau_affichage(b, &ancien)));
    }
    if (ii_est_nul(&col) || !existe(b, &col)) return;
    notifier(g_affichage.h, &col, bool_de(calc_nomme("colonne", "fsvw_att_display"), drapeau_affichage(b, &col)));
}

/* ---- value ranges ---- */

valeur intervalle_lire(bd_base* b, const ii* v, const meta_attr_calc* c)
{
    const valeur de = lire(b, v, V_VALEUR()), a = lire(b, v, V_SUP());
    // Null only when both ends are. With a single end set the separator is still written, so that
    // splitting the text puts that end back on its own side.
    if (de.nul() && a.nul()) return texte_en_type(c, "", true);
    return texte_en_type(c, svw_intervalle_joindre(texte(de), texte(a)));
}

void trig_intervalle(trig_appel* t)
{
    if (!existe(t->base, t->occurrence)) return;
    const meta_attr_calc* c = calc_nomme("valeur_col", "fval_val_sup");
    notifier(g_intervalle.h, t->occurrence, intervalle_lire(t->base, t->occurrence, c));
}

// Turns one half of a range text into a value for its attribute. An empty half, or one valid_ident
// refuses, becomes a null that clears the attribute.
valeur bout(const meta_attr* a, const std::string& t)
{
    if (t.empty() || !valid_ident(qor_ctx(), t.c_str())) return nulle(a);
    return de_texte(a, t);
}

}  // namespace

// The separator is written even when `a` is empty. The text is cut again at its first byte 1, so
// `de` must not contain one.
std::string svw_intervalle_joindre(const std::string& de, const std::string& a) { return de + '\x01' + a; }

void svw_intervalle_scinder(const std::string& t, std::string* de, std::string* a)
{
    // Without a separator the whole text is the lower end: "10" gives "10" and "", while "10",
    // byte 1, "20" gives "10" and "20".
    const size_t p = t.find('\x01');
    *de = t.substr(0, p);
    *a = p == std::string::npos ? std::string() : t.substr(p + 1);
}

uint32_t zoq_colonne_fsvw_longueur_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 1; return 0;
    case CALC_LIRE: repondre(r, en_type(r->attribut, longueur_colonne(r->base, r->occurrence))); return 0;
    case CALC_ENREGISTRER:
        return enregistrer(r, g_longueur, [] {
            // These five attributes are the ones trig_longueur has a branch for; another one added
            // here would fire without effect until it had its own.
            return cpt::trig_enregistrer(0x5008, &trig_longueur, {},
                                         {"colonne.longueur", "colonne.le_domaine", "domaine.longueur",
                                          "domaine.le_type_base", "type_base.longueur"});
        });
    default: return 0;
    }
}

// Reads the flag from the connector's first direction, or gives null when it has none. No trigger
// goes with it: a request to register is answered with 0.
uint32_t zoq_connecteur_fest_non_cle_calc(calc_requete* r)
{
    if (r->requete == CALC_INFO) r->argument = 1;
    if (r->requete != CALC_LIRE) return 0;
    std::vector<ii> d = voisins(r->base, r->occurrence, K_DIRECTIONS());
    repondre(r, d.empty() ? valeur{} : en_type(r->attribut, lire(r->base, &d.front(), D_NON_CLE())));
    return 0;
}

uint32_t zoq_connecteur_fnom_dir_parent_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 1; return 0;
    case CALC_LIRE: {
        ii dir{};
        repondre(r, direction_de(r->base, r->occurrence, true, &dir) ? en_type(r->attribut, lire(r->base, &dir, D_NOM()))
                                                                     : valeur{});
        return 0;
    }
    case CALC_ENREGISTRER:
        return enregistrer(r, g_dir_parent,
                           [] { return cpt::trig_enregistrer(0x5008, &trig_dir_parent, {}, {"direction.nom"}); });
    default: return 0;
    }
}

namespace {
// Serves both sides of a connector. `parent` chooses the value read, the stored trigger and its
// procedure together, so the three cannot get out of step.
uint32_t table_connecteur(calc_requete* r, bool parent)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 3; return 0;
    case CALC_LIRE: repondre(r, table_texte(r->base, r->occurrence, parent, r->attribut)); return 0;
    case CALC_ENREGISTRER:
        return enregistrer(r, parent ? g_table_parent : g_table_enfant, [parent] {
            return cpt::trig_enregistrer(0x5008, parent ? &trig_table_parent : &trig_table_enfant, {},
                                         {"table.nom_code", "table.svw_alias"});
        });
    default: return 0;
    }
}

// `tc`, `proc` and `table` must speak of the same concept. `table` only chooses which attribute
// names are watched; the reading is the same for both.
uint32_t nom_propre(calc_requete* r, trig_calc& tc, bd_trig_proc proc, bool table)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 3; return 0;
    case CALC_LIRE: repondre(r, texte_en_type(r->attribut, nom_alias_texte(r->base, r->occurrence))); return 0;
    case CALC_ENREGISTRER:
        // Capturing by reference is enough, since enregistrer calls the lambda before it returns
        // and does not keep it.
        return enregistrer(r, tc, [&] {
            return table ? cpt::trig_enregistrer(0x5008, proc, {}, {"table.nom_code", "table.svw_alias"})
                         : cpt::trig_enregistrer(0x5008, proc, {}, {"colonne.nom_code", "colonne.svw_alias"});
        });
    default: return 0;
    }
}

// `a` is the attribute that is read and `nom` the same one as the trigger watches it; if they
// differed, changes to the text shown would go unnoticed.
uint32_t texte_colonne(calc_requete* r, const meta_attr* a, trig_calc& tc, bd_trig_proc proc, const char* nom)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 1; return 0;
    case CALC_LIRE: repondre(r, en_type(r->attribut, texte_herite(r->base, r->occurrence, a))); return 0;
    case CALC_ENREGISTRER:
        return enregistrer(r, tc, [&] { return cpt::trig_enregistrer(0x5008, proc, {}, {nom}); });
    default: return 0;
    }
}
}  // namespace

uint32_t zoq_connecteur_fnom_table_parent_calc(calc_requete* r) { return table_connecteur(r, true); }
uint32_t zoq_connecteur_fnom_table_enfant_calc(calc_requete* r) { return table_connecteur(r, false); }
uint32_t zoq_table_fsvw_nom_calc(calc_requete* r) { return nom_propre(r, g_table_nom, &trig_table_nom, true); }
uint32_t zoq_colonne_fsvw_nom_calc(calc_requete* r) { return nom_propre(r, g_colonne_nom, &trig_colonne_nom, false); }

uint32_t zoq_table_fsvw_alias_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 1; return 0;
    case CALC_LIRE: repondre(r, en_type(r->attribut, table_alias(r->base, r->occurrence))); return 0;
    case CALC_ENREGISTRER:
        return enregistrer(r, g_table_alias,
                           [] { return cpt::trig_enregistrer(0x5008, &trig_table_alias, {}, {"table.svw_alias"}); });
    default: return 0;
    }
}

uint32_t zoq_colonne_fsvw_alias_calc(calc_requete* r)
{
    return texte_colonne(r, C_SVW_ALIAS(), g_colonne_alias, &trig_colonne_alias, "colonne.svw_alias");
}
uint32_t zoq_colonne_fsvw_label_calc(calc_requete* r)
{
    return texte_colonne(r, X_LABEL(), g_colonne_label, &trig_colonne_label, "svw_colext.label");
}
uint32_t zoq_colonne_fsvw_title_calc(calc_requete* r)
{
    return texte_colonne(r, X_TITLE(), g_colonne_title, &trig_colonne_title, "svw_colext.title");
}

uint32_t zoq_colonne_fsvw_att_input_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 1; return 0;
    case CALC_LIRE: repondre_bool(r, drapeau_saisie(r->base, r->occurrence)); return 0;
    case CALC_ENREGISTRER:
        return enregistrer(r, g_saisie, [] {
            // The link to the extension is watched besides the extension's attributes, because
            // gaining or losing an extension can change the flag by itself.
            return cpt::trig_enregistrer(0x5008, &trig_saisie, {},
                {"colonne.le_svw_colext", "svw_colext.autonext", "svw_colext.charcase", "svw_colext.entrydef",
                 "svw_colext.fieldsize", "svw_colext.helpid", "svw_colext.validate", "svw_colext.noentry",
                 "svw_colext.picture", "svw_colext.querydef", "svw_colext.required", "svw_colext.updateok",
                 "svw_colext.verify"});
        });
    default: return 0;
    }
}

uint32_t zoq_colonne_fsvw_att_display_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 1; return 0;
    case CALC_LIRE: repondre_bool(r, drapeau_affichage(r->base, r->occurrence)); return 0;
    case CALC_ENREGISTRER:
        return enregistrer(r, g_affichage, [] {
            // svw_format itself is named before its attributes: a deleted format must reach
            // trig_affichage too, so that the column it leaves is worked out again.
            return cpt::trig_enregistrer(0xF00B, &trig_affichage, {"svw_format"},
                {"svw_format.le_colonne", "svw_format.checktext", "svw_format.align", "svw_format.charcase",
                 "svw_format.fontcolor", "svw_format.fontname", "svw_format.fontsize", "svw_format.fontstyle",
                 "svw_format.format4gl", "svw_format.formatmask"});
        });
    default: return 0;
    }
}

// The one entry here that can also be written: the text is split and its two halves are stored in
// `valeur` and `valeur_sup`.
uint32_t zoq_valeur_col_fval_val_sup_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 2; return 0;
    case CALC_LIRE: repondre(r, intervalle_lire(r->base, r->occurrence, r->attribut)); return 0;
    case CALC_ECRIRE: {
        std::string de, a;
        // A null value skips the split and leaves both halves empty, which clears both ends.
        if (r->valeur && !(r->valeur->flags & BD_VAL_NUL) && r->valeur->type) {
            valeur x;
            // Copies the record, not what it refers to: until it is marked null below, x shares
            // the caller's storage.
            x.v = *r->valeur;
            x.v.flags &= ~uint32_t(BD_VAL_CHANGE);
            svw_intervalle_scinder(texte(x), &de, &a);
            x.v.flags = BD_VAL_NUL;   /* the caller keeps its value */
        }
        valeur vd = bout(V_VALEUR(), de), va = bout(V_SUP(), a);
        // Both ends are written each time. Entering "10" over a range of 10 to 20 thus leaves no
        // old 20 behind.
        cpt::ecrire(r->base, r->occurrence, V_VALEUR(), &vd.v);
        cpt::ecrire(r->base, r->occurrence, V_SUP(), &va.v);
        vd.v.flags = va.v.flags = BD_VAL_NUL;   /* consumed by the writes */
        return 0;
    }
    case CALC_ENREGISTRER:
        return enregistrer(r, g_intervalle, [] {
            return cpt::trig_enregistrer(0x5008, &trig_intervalle, {}, {"valeur_col.valeur", "valeur_col.valeur_sup"});
        });
    default: return 0;
    }
}

// Shows both ends through a format from the message list, or the lower end alone when there is no
// upper one. The output must have room for STR_TAILLE_VALEUR characters; a null value leaves it
// empty.
void valeur_col_valeurs_to_str(char* texte_sortie, const ii*, const meta_element*, const bd_valeur* v)
{
    texte_sortie[0] = 0;
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return;
    char t[STR_TAILLE_VALEUR + 16] = "";
    to_str(qor_ctx(), t, v->type, bd_val(v));
    std::string de, a;
    svw_intervalle_scinder(t, &de, &a);
    const std::string format = liste_texte(SVW_LISTE_TEXTES, SVW_TEXTE_INTERVALLE);
    if (!a.empty()) str_fmt(qor_ctx(), texte_sortie, STR_TAILLE_VALEUR, format.c_str(), de.c_str(), a.c_str());
    else str_ncpy(qor_ctx(), texte_sortie, de.c_str(), STR_TAILLE_VALEUR);
}

// Ignores the value it is given and shows the kind of schema the occurrence belongs to, database
// or SuperView. Another category, or a step that finds nothing on the way to the schema, leaves
// the text empty.
void svw_format_sequence_to_str(char* texte_sortie, const ii* occ, const meta_element*, const bd_valeur*)
{
    texte_sortie[0] = 0;
    bd_base* b = data_base_courante(qor_ctx());
    if (!b || !occ || ii_est_nul(occ)) return;
    const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(qor_ctx(), "le_repres_velq", bd_tool_filter(qor_ctx()));
    ii schema{};
    if (!u || !bdut_join(b, occ, u, &schema) || ii_est_nul(&schema)) return;
    const int64_t k = entier(lire(b, &schema, S_CATEGORIE()));
    if (k == NEWERA_SCHEMA_DB || k == NEWERA_SUPERVIEW)
        str_ncpy(qor_ctx(), texte_sortie, liste_texte(SVW_LISTE_TEXTES, k == NEWERA_SCHEMA_DB ? SVW_TEXTE_DB : SVW_TEXTE_SV).c_str(),
                 STR_TAILLE_VALEUR);
}

// Gives a null value a wording from the message list, so that it does not look like an empty text;
// other values are printed by to_str as usual.
void null_to_str(char* texte_sortie, const ii*, const meta_element*, const bd_valeur* v)
{
    texte_sortie[0] = 0;
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) {
        str_ncpy(qor_ctx(), texte_sortie, liste_texte(SVW_LISTE_TEXTES, SVW_TEXTE_NUL).c_str(), STR_TAILLE_VALEUR);
        return;
    }
    to_str(qor_ctx(), texte_sortie, v->type, bd_val(v));
}

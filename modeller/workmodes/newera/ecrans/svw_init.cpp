/*
** modeller/workmodes/newera/ecrans/svw_init.cpp  --  the SuperView screens' set-up: fields, lists, refreshes
**
** A SuperView column shows what it inherits from its database column: its
** extension's null values, its formats' "default" values, and the database
** column's formats and values beside its own unless it keeps only its own.
** Screens re-read those inherited values when the database side changes:
** the triggers here signal, for each SuperView column concerned, a change of
** the attributes or lists that show them.
**
** Interface (svw_ecrans.h):  ecrans_svw_init, svw_table_comparer_noms, svw_table_comparer_cle,
**     svw_colonne_comparer_noms, svw_colonne_comparer_cle, svw_connecteur_comparer_noms,
**     svw_connecteur_comparer_cle
*/
#include "modeller/workmodes/newera/ecrans/svw_int.h"

#include "modeller/screens/ecran_int.h"
#include "modeller/tools/derivation/derivation.h"
#include "platform/base/vec.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_image.h"

#include <cstring>

namespace {

using namespace svw;

// The first letter tells the owner: C_ for colonne, X_ for svw_colext, F_ for svw_format, V_ for
// valeur_col, and so on. Calling the object, as in C_SO(), gives the attribute itself.
cpt::ref_attr C_SO{"colonne", "les_colonne_so"}, C_EXT{"colonne", "le_svw_colext"}, C_FORMATS{"colonne", "les_svw_format"},
    C_VALEURS{"colonne", "les_valeur_col"}, C_TABLE{"colonne", "le_table"}, C_SEQUENCE{"colonne", "sequence"},
    X_COLONNE{"svw_colext", "le_colonne"}, X_SCHEMA{"svw_colext", "le_repres_velq"},
    X_FORMATS_SVW{"svw_colext", "formats_from_svw_only"}, X_VALEURS_SVW{"svw_colext", "values_from_svw_only"},
    F_COLONNE{"svw_format", "le_colonne"}, F_SCHEMA{"svw_format", "le_repres_velq"}, F_CONDITION{"svw_format", "checktext"},
    V_COLONNE{"valeur_col", "le_colonne"}, V_SCHEMA{"valeur_col", "le_repres_velq"}, T_NOM_CODE{"table", "nom_code"},
    T_SVW_ALIAS{"table", "svw_alias"}, K_DIRECTIONS{"connecteur", "les_direction"}, K_SCHEMA{"connecteur", "le_repres_velq"},
    D_ENFANT{"direction", "est_enfant"}, D_SOURCE{"direction", "le_direction_src"}, D_TABLE{"direction", "le_table"},
    R_SU{"repres_velq", "le_repres_velq_su"}, S_CATEGORIE{"repres_velq", "s_categorie"};

bd_base* base() { return data_base_courante(qor_ctx()); }

// Wraps a bare object number as an occurrence so that lire, lien and voisins can take it; the type
// is set before ii_poser puts the object in.
ii ii_de(db_objet o)
{
    ii x{};
    x.type = bd_type_ii();
    ii_poser(&x, o);
    return x;
}

int signe(int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

// Total order with nulls first: null against 5 gives -1, 5 against null gives 1, two nulls give 0.
// bd_compare therefore only receives two real values, and its result is cut down to -1, 0 or 1.
int comparer_valeurs(const valeur& a, const valeur& b)
{
    if (a.nul() || b.nul()) return a.nul() == b.nul() ? 0 : a.nul() ? -1 : 1;
    return signe(bd_compare(qor_ctx(), &a.v, &b.v));
}

/* The parent table of a connector: its first direction, or that direction's
** source when it is the child side. */
bool table_parent(bd_base* b, const ii* connecteur, ii* table)
{
    std::vector<ii> d = voisins(b, connecteur, K_DIRECTIONS());
    if (d.empty()) return false;
    // A direction that is not the child side is used as it stands; the test below then stops
    // before the link is read and dir keeps this copy.
    ii dir = d.front();
    // The source is read from d.front(), not from dir, because dir receives the answer. A child
    // direction without a source gives no parent table.
    if (entier(lire(b, &dir, D_ENFANT())) != 0 && !lien(b, &d.front(), D_SOURCE(), &dir)) return false;
    return lien(b, &dir, D_TABLE(), table);
}

// The tables decide first, by the order passed in, and the sequence only separates columns whose
// tables compare equal: sequences 2 and 5 in one table give -1.
int colonnes(bd_base* b, db_objet x, db_objet y, int (*tables)(bd_base*, db_objet, db_objet))
{
    ii a = ii_de(x), c = ii_de(y), ta{}, tc{};
    lien(b, &a, C_TABLE(), &ta);
    lien(b, &c, C_TABLE(), &tc);
    if (int n = tables(b, ta.objet, tc.objet)) return n;
    return comparer_valeurs(lire(b, &a, C_SEQUENCE()), lire(b, &c, C_SEQUENCE()));
}

// Only the parent tables count, so two connectors with the same parent compare as equal and this
// order says nothing about which comes first.
int connecteurs(bd_base* b, db_objet x, db_objet y, int (*tables)(bd_base*, db_objet, db_objet))
{
    ii a = ii_de(x), c = ii_de(y), ta{}, tc{};
    table_parent(b, &a, &ta);
    table_parent(b, &c, &tc);
    return tables(b, ta.objet, tc.objet);
}

// The sort hands over untyped pointers to its elements; copying the bytes avoids assuming anything
// about their alignment.
db_objet objet_de(const void* p)
{
    db_objet o{};
    std::memcpy(&o, p, sizeof o);
    return o;
}

// The sort callback receives no database, hence the current one from base().
int tri_connecteurs(const void* a, const void* b) { return svw_connecteur_comparer_noms(base(), objet_de(a), objet_de(b)); }

/* ---- lists ---- */

/* The column a list of the screen shows the members of: the current
** occurrence of one of the screen's tables of columns. */
bool colonne_du_ecran(ecran_donnees* s, ii* col)
{
    // Tables are matched by concept, the one that owns C_TABLE (colonne), not by screen name. The
    // first such table with a non-null current occurrence wins.
    for (const meta_table* t : s->ecran->ppmtable)
        if (t->pmcomp == C_TABLE()->pmcomp && table_occ_unique(s, t, col) && !ii_est_nul(col)) return true;
    return false;
}

bool sans_condition(const ii* f) { return lire(base(), f, F_CONDITION()).nul(); }

// The exact opposite of choix_avec_condition: a format with a null checktext gets 1 here and 0
// there, so the default and conditional lists never both accept the same format.
int filtre_sans_condition(const ii* occ, int) { return sans_condition(occ) ? 1 : 0; }
int choix_avec_condition(void*, const meta_element*, const ii* ligne) { return sans_condition(ligne) ? 0 : 1; }
int choix_superview(void*, const meta_element*, const ii* ligne)
{
    return entier(lire(base(), ligne, S_CATEGORIE())) == NEWERA_SUPERVIEW ? 1 : 0;
}

/* The column's own members, then, unless it keeps only its own, its
** database column's. */
void heritage_construire(ecran_donnees* s, hmem* lignes, const meta_attr* membres, const meta_attr* seul_svw,
                         bool conditions)
{
    bd_base* b = s->base;
    ii col{};
    // Without a current column the list is left as it was received, and the builders below still
    // return 1.
    if (!colonne_du_ecran(s, &col)) return;
    // With `conditions` set, formats lacking a checktext are skipped, since a column's default
    // format belongs to another list. Values are added without that test.
    auto ajouter = [&](const ii* c) {
        for (const ii& m : voisins(b, c, membres))
            if (!conditions || !sans_condition(&m)) vec_inserer(qor_ctx(), *lignes, -1, &m.objet);
    };
    ajouter(&col);
    ii ext{}, bd{};
    // A column that has no extension cannot have asked to keep only its own members, so it
    // inherits.
    const bool seul = lien(b, &col, C_EXT(), &ext) && entier(lire(b, &ext, seul_svw)) != 0;
    if (!seul && colonne_bd_get(b, &col, &bd)) ajouter(&bd);
}

int formats_construire(void* ecran, const meta_element*, hmem* lignes)
{
    heritage_construire(static_cast<ecran_donnees*>(ecran), lignes, C_FORMATS(), X_FORMATS_SVW(), true);
    return 1;
}
int valeurs_construire(void* ecran, const meta_element*, hmem* lignes)
{
    heritage_construire(static_cast<ecran_donnees*>(ecran), lignes, C_VALEURS(), X_VALEURS_SVW(), false);
    return 1;
}

/* ---- refreshes of inherited values ---- */

/* The schema and column an occurrence had or has; false when either is gone. */
bool schema_colonne(trig_appel* t, const meta_attr* schema_de, const meta_attr* colonne_de, ii* schema, ii* col)
{
    bd_base* b = t->base;
    // Only the deletion of the whole occurrence counts here; a call that names an attribute goes
    // through the current links below.
    const bool detruit = t->statut == BD_STATUT_DETRUIT && !t->attribut;
    if (detruit) {
        // A deleted occurrence no longer has current links, so its former ones are read. Both ends
        // must still exist: when the column went away too, nothing is left to refresh.
        if (!cpt::lien_ancien(b, t->occurrence, schema_de, schema) || !existe(b, schema)) return false;
        return cpt::lien_ancien(b, t->occurrence, colonne_de, col) && existe(b, col);
    }
    if (!existe(b, t->occurrence)) return false;
    return lien(b, t->occurrence, schema_de, schema) && lien(b, t->occurrence, colonne_de, col);
}

/* Every SuperView column derived from the column, and the columns linked to each. */
std::vector<ii> derivees(bd_base* b, const ii* col)
{
    // The result is not freed of duplicates: a column linked to two derived columns appears twice
    // and is simply signalled twice.
    std::vector<ii> r;
    for (const ii& so : voisins(b, col, C_SO())) {
        hmem v = colonnes_liees_collecter(&so);
        for (uint32_t i = 0, n = vec_get_nb(qor_ctx(), v); i < n; ++i) {
            uint32_t mot = 0;
            vec_trf(qor_ctx(), v, i, &mot);
            r.push_back(ii_de(db_objet(mot)));
        }
        // The collected vector belongs to this loop and is released on each turn, after its object
        // numbers have been copied out.
        vec_liberer(qor_ctx(), v);
    }
    return r;
}

// The link value names `col`, which need not be the column the occurrence is really linked to: for
// a derived column it tells the lists of that column that an inherited member changed.
void signaler_lien(const ii* occ, const meta_attr* lien_attr, const ii* col)
{
    bd_valeur v = bd_valeur_lien(lien_attr, col);
    calc_attr_propager(occ, lien_attr, &v);
}

// Null is sent even when the stored value is another "default" marker such as -1 or "*". `n` owns
// the value's handles and must outlive the call.
void signaler_nul(const ii* occ, const meta_attr* a)
{
    const valeur n = nulle(a);
    calc_attr_propager(occ, a, &n.v);
}

// Works in two directions. The two "from_svw_only" switches concern the lists of the SuperView
// column itself; the other attributes matter only on a database extension, whose changes go down
// to the derived columns.
void heritage_extension(trig_appel* t)
{
    bd_base* b = t->base;
    ii schema{}, col{};
    if (!schema_colonne(t, X_SCHEMA(), X_COLONNE(), &schema, &col)) return;
    const bool db = schema_db(b, &schema);
    if (t->attribut == X_FORMATS_SVW() || t->attribut == X_VALEURS_SVW()) {
        if (!db) signaler_lien(t->occurrence, t->attribut == X_FORMATS_SVW() ? F_COLONNE() : V_COLONNE(), &col);
        return;
    }
    if (!db) return;
    // Only null values are inherited, so only they are signalled: after a new database label, a
    // derived column with its own label is left alone and one with a null label is refreshed.
    // Without an attribute (a whole extension) every inherited attribute is tested.
    for (const ii& c : derivees(b, &col)) {
        ii ext{};
        if (!lien(b, &c, C_EXT(), &ext)) continue;
        for (const meta_attr* a : attrs_colext())
            if ((!t->attribut || a == t->attribut) && lire(b, &ext, a).nul()) signaler_nul(&ext, a);
    }
}

/* Each changed attribute (every one for a whole format) that is "default" on the format. */
void formats_defaut_signaler(bd_base* b, const ii* f, const meta_attr* change)
{
    for (const meta_attr* a : attrs_format())
        if ((!change || a == change) && est_defaut(lire(b, f, a))) signaler_nul(f, a);
}

// A default format supplies values to other formats, while a conditional one is only a row in
// lists. The first therefore leads to attribute signals, the second to list signals on the derived
// columns.
void heritage_format(trig_appel* t)
{
    bd_base* b = t->base;
    ii schema{}, col{};
    if (!schema_colonne(t, F_SCHEMA(), F_COLONNE(), &schema, &col)) return;
    bool condition = false;
    // A deleted format can no longer be read, so whether it had a condition comes from the old
    // value in the log, which must be released afterwards.
    if (t->statut == BD_STATUT_DETRUIT && !t->attribut) {
        bd_valeur v{};
        bd_log_consulter_pii(b, t->occurrence, F_CONDITION(), &v);
        condition = !(v.flags & BD_VAL_ANCIEN_NUL);
        bd_log_liberer(qor_ctx(), &v);
    } else {
        condition = !sans_condition(t->occurrence);
    }
    // The conditional formats of the same column take their "default" values from its default
    // format, in a SuperView as in a database schema, so this step comes before the schema test.
    if (!condition)
        for (const ii& f : voisins(b, &col, C_FORMATS()))
            if (!sans_condition(&f)) formats_defaut_signaler(b, &f, t->attribut);
    if (!schema_db(b, &schema)) return;
    for (const ii& c : derivees(b, &col)) {
        if (condition) {
            signaler_lien(t->occurrence, F_COLONNE(), &c);
            continue;
        }
        // No filter on the condition here: both the default and the conditional formats of a
        // derived column may show the changed value.
        for (const ii& f : voisins(b, &c, C_FORMATS())) formats_defaut_signaler(b, &f, t->attribut);
    }
}

// Values are inherited as whole rows, never attribute by attribute, so a signal on the list link
// of each derived column is enough.
void heritage_valeurs(trig_appel* t)
{
    bd_base* b = t->base;
    ii schema{}, col{};
    if (!schema_colonne(t, V_SCHEMA(), V_COLONNE(), &schema, &col) || !schema_db(b, &schema)) return;
    for (const ii& c : derivees(b, &col)) signaler_lien(t->occurrence, V_COLONNE(), &c);
}

/* ---- element defaults ---- */

bool sur(const meta_element* e, const char* table) { return e->pmtable && e->pmtable->nom && std::strcmp(e->pmtable->nom, table) == 0; }

// Changes the meta-model's screen elements in place. Flags are only added and defaults are
// constant texts, so a second call gives the same result. The attributes named here must exist in
// the meta-model, as their elements are read directly.
void elements_poser()
{
    auto el = [](const char* c, const char* a) { return ne::attr(c, a)->ppmelement; };
    for (const char* a : {"formats_from_svw_only", "values_from_svw_only"})
        for (meta_element* e : el("svw_colext", a)) {
            e->flags |= 0x40;
            e->val_def = "0";
        }
    /* A column's own case field (the SuperView column's, whatever its screen table is called)
    ** shows a null case as inherited, not as the "mixed" that a default would store. */
    for (meta_element* e : el("svw_colext", "charcase")) {
        if (sur(e, "t93colonne") || (e->pmtable && e->pmtable->pmcomp == C_TABLE()->pmcomp)) e->flags |= 0x20;
        else e->val_def = "0";
        e->flags |= 0x40;
    }
    for (meta_element* e : el("svw_colext", "updateok"))
        if (e->type == 28) e->val_def = "1";
    for (const char* a : {"align", "charcase"})
        for (meta_element* e : el("svw_format", a)) {
            // Conditional formats start at -1, the "default" marker, and so inherit from the
            // default format at once; elsewhere a new format starts with a real 0. The
            // t93svw_format_def fields get no default text, so their null stays null.
            if (sur(e, "t93svw_format_def")) e->flags |= 0x20;
            else if (sur(e, "t93svw_format_cond") || sur(e, "t94svw_format_cond")) e->val_def = "-1";
            else e->val_def = "0";
            e->flags |= 0x40;
        }
    // "*" is the "default" marker for texts, as -1 is for integers in the loop above.
    for (const char* a : {"formatmask", "format4gl"})
        for (meta_element* e : el("svw_format", a))
            if (!sur(e, "t93svw_format_def") && e->type != 34) e->val_def = "*";
    // These elements are picked by screen table and element type instead of by attribute, so every
    // element of the model is walked.
    if (meta_modele* mm = meta_courant(qor_ctx()))
        for (meta_element& e : meta_records<meta_element>(mm)) {
            if (!sur(&e, "t96rel_coln") && !sur(&e, "t97rel_coln")) continue;
            if (e.type == 38) e.flags |= 0x4;
            if (e.type == 39) {
                e.flags |= 0x40;
                e.val_def = "0";
            }
        }
}

const meta_table* table_nommee(const char* nom)
{
    if (meta_modele* mm = meta_courant(qor_ctx()))
        for (const meta_table& t : meta_records<meta_table>(mm))
            if (t.nom && std::strcmp(t.nom, nom) == 0) return &t;
    return nullptr;
}

/* The list callbacks of the SuperView screen tables the meta-model has. */
void listes_lier()
{
    // Each binding is skipped when the meta-model lacks the table, so a model with only some of
    // these screens is accepted.
    if (const meta_table* t = table_nommee("t99connecteur")) liste_pfn_sort_lier(t, K_SCHEMA(), &tri_connecteurs);
    for (const char* n : {"t94svw_format_def", "t93svw_format_def", "t93svw_format_def_su"})
        if (const meta_table* t = table_nommee(n)) voisin_filtre_lier(t, F_COLONNE(), &filtre_sans_condition);
    for (const char* n : {"t94svw_format_cond", "t93svw_format_cond"})
        if (const meta_table* t = table_nommee(n)) liste_pfn_select_lier(t, F_COLONNE(), &choix_avec_condition);
    if (const meta_table* t = table_nommee("t98repres_velq0")) liste_pfn_select_lier(t, R_SU(), &choix_superview);
    // This table also has choix_avec_condition bound to it above; the builder applies the same
    // condition test to the rows it adds, so the two must stay in agreement.
    if (const meta_table* t = table_nommee("t93svw_format_cond")) liste_pfn_build_lier(t, F_COLONNE(), &formats_construire);
    if (const meta_table* t = table_nommee("t93valeur_col")) liste_pfn_build_lier(t, V_COLONNE(), &valeurs_construire);
}

// Trigger handles in the order extension, format, values. Zero means not registered; oublier puts
// all three back to zero so that the next ecrans_svw_init registers them again.
hmem g_refresh[3] = {};
void oublier() { g_refresh[0] = g_refresh[1] = g_refresh[2] = 0; }

}  // namespace

// The alias separates tables with the same code name: with aliases null and "b", the table without
// an alias comes first.
int svw_table_comparer_noms(bd_base* b, db_objet x, db_objet y)
{
    ii a = ii_de(x), c = ii_de(y);
    if (int n = comparer_valeurs(lire(b, &a, T_NOM_CODE()), lire(b, &c, T_NOM_CODE()))) return n;
    return comparer_valeurs(lire(b, &a, T_SVW_ALIAS()), lire(b, &c, T_SVW_ALIAS()));
}

// Orders by a calculated attribute. If the meta-model has none, every pair compares as equal.
int svw_table_comparer_cle(bd_base* b, db_objet x, db_objet y)
{
    newera_meta_ids_copier();
    const meta_attr_calc* cle = newera_table_calc[2];
    if (!cle) return 0;
    ii a = ii_de(x), c = ii_de(y);
    // Both start as null and stay so for a zero object, which therefore sorts before any table
    // with a key. The null flag is cleared before each calculation so that its answer is not taken
    // for null.
    valeur va, vc;
    if (x) {
        va.v.flags = 0;
        calc_consulter(b, &a, cle, &va.v);
    }
    if (y) {
        vc.v.flags = 0;
        calc_consulter(b, &c, cle, &vc.v);
    }
    return comparer_valeurs(va, vc);
}

int svw_colonne_comparer_noms(bd_base* b, db_objet x, db_objet y) { return colonnes(b, x, y, &svw_table_comparer_noms); }
int svw_colonne_comparer_cle(bd_base* b, db_objet x, db_objet y) { return colonnes(b, x, y, &svw_table_comparer_cle); }
int svw_connecteur_comparer_noms(bd_base* b, db_objet x, db_objet y) { return connecteurs(b, x, y, &svw_table_comparer_noms); }
int svw_connecteur_comparer_cle(bd_base* b, db_objet x, db_objet y) { return connecteurs(b, x, y, &svw_table_comparer_cle); }

// Elements and lists are set on every call, but the triggers only once per run: g_refresh[0]
// stands for all three, which are registered and forgotten together.
void ecrans_svw_init()
{
    elements_poser();
    listes_lier();
    if (!g_refresh[0]) {
        // The attributes listed must cover those heritage_extension handles, including the two
        // "from_svw_only" switches; one left out would change without refreshing the derived
        // columns.
        g_refresh[0] = cpt::trig_enregistrer(0xF00B, &heritage_extension, {"svw_colext"},
            {"svw_colext.label", "svw_colext.title", "svw_colext.autonext", "svw_colext.charcase", "svw_colext.entrydef",
             "svw_colext.fieldsize", "svw_colext.helpid", "svw_colext.is_hidden", "svw_colext.noentry",
             "svw_colext.picture", "svw_colext.querydef", "svw_colext.required", "svw_colext.updateok",
             "svw_colext.validate", "svw_colext.verify", "svw_colext.formats_from_svw_only",
             "svw_colext.values_from_svw_only"});
        g_refresh[1] = cpt::trig_enregistrer(0xF00B, &heritage_format, {"svw_format"},
            {"svw_format.align", "svw_format.charcase", "svw_format.fontsize", "svw_format.fontname",
             "svw_format.fontcolor", "svw_format.formatmask", "svw_format.format4gl", "svw_format.fontstyle"});
        g_refresh[2] = cpt::trig_enregistrer(0xA003, &heritage_valeurs, {"valeur_col"});
        oubli_inscrire(&oublier);
    }
}

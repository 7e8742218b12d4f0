/*
** addins/pbuilder/b1_application.cpp  --  application pass over rules, modules, windows and fields
**
** When application code is generated the model is walked once more: the
** business rules of the root schema, then each sub-schema as one module with
** its windows, their fields and field rules, the window actions and their
** properties, then the navigation targets and window references, then the
** rules of each module.  Everything goes into the generation tables; no file
** is written here.  Typical load: tens of tables a module, a few modules.
**
** Interface (pb_int.h):  application_passe
** Calls:                 the readers of the generation tables (registration
**                        operations of the other files), repository reads
*/
#include "addins/pbuilder/pb_int.h"

#include "addins/common/depot_lire.h"
#include "platform/base/gui/attente.h"
#include "platform/base/mm.h"
#include "repository/api/repi.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/* The text of an attribute cut to `n` characters, "" when null. */
std::string lire(const ii& o, const char* comp, const char* nom, size_t n)
{
    // Null and empty both come back as "", so a caller that must tell them apart asks nul() first.
    // The cut counts bytes.
    std::string t = depot_texte(g_pb.base, o, depot_attr(g_pb.ctx, comp, nom));
    if (t.size() > n) t.resize(n);
    return t;
}

bool nul(const ii& o, const char* comp, const char* nom) { return depot_nul(g_pb.base, o, depot_attr(g_pb.ctx, comp, nom)) != 0; }

int64_t entier(const ii& o, const char* comp, const char* nom) { return depot_entier(g_pb.base, o, depot_attr(g_pb.ctx, comp, nom)); }

// Follows a link to a single occurrence; callers that depend on the target test the result with
// ii_est_nul.
ii joindre(const ii& o, const char* comp, const char* nom) { return depot_joindre(g_pb.base, o, depot_attr(g_pb.ctx, comp, nom)); }

std::vector<ii> voisins(const ii& o, const char* comp, const char* nom)
{
    return depot_voisins(g_pb.base, o, depot_attr(g_pb.ctx, comp, nom));
}

/* The occurrences of a link in `sequence` order. */
std::vector<ii> en_sequence(const ii& o, const char* comp, const char* nom, const char* comp_dest)
{
    std::vector<ii> v = voisins(o, comp, nom);
    // `comp` owns the link, but the sort key is an attribute of the linked occurrences, hence the
    // separate `comp_dest`.
    depot_trier_entier(g_pb.base, v, depot_attr(g_pb.ctx, comp_dest, "sequence"));
    return v;
}

/* The characteristics of an occurrence: name and value. */
struct caracteristique {
    std::string nom, valeur;
};
std::vector<caracteristique> caracteristiques(const ii& o, const char* comp, size_t n_nom, size_t n_valeur)
{
    std::vector<caracteristique> r;
    for (const ii& v : voisins(o, comp, "les_val_car_cplt")) {
        caracteristique c;
        // The name sits one link further away than the value: the value row points to the
        // characteristic that it fills. Names are cut to `n_nom` before callers compare them.
        c.nom = lire(joindre(v, "val_car_cplt", "le_caracter_cplt"), "caracter_cplt", "nom", n_nom);
        c.valeur = lire(v, "val_car_cplt", "valeur", n_valeur);
        r.push_back(std::move(c));
    }
    return r;
}

/* A name normalised in a buffer of the identifier's size. */
std::string normaliser(const std::string& t)
{
    // nom_normaliser rewrites its argument in place, so the text goes through a local array rather
    // than the string's own storage.
    char buf[256];
    str_ncpy(g_pb.ctx, buf, t.c_str(), sizeof buf);
    nom_normaliser(buf);
    return buf;
}

std::string minuscules(std::string t)
{
    str_lower(g_pb.ctx, t.data());
    // The conversion works in the string's own buffer; cutting at the terminator keeps size() in
    // step with the text, which later comparisons and concatenations rely on.
    t.resize(std::strlen(t.c_str()));
    return t;
}

std::string majuscules(std::string t)
{
    str_upper(g_pb.ctx, t.data());
    t.resize(std::strlen(t.c_str()));
    return t;
}

// A text shorter than the prefix does not match: "DE" does not begin with "DER".
bool commence(const std::string& t, const char* debut) { return t.compare(0, std::strlen(debut), debut) == 0; }

/* A text attribute, null kept apart from empty, for the texts a row owns. */
struct texte_ou_rien {
    bool present = false;
    std::string t;
    // The pointer belongs to this object and dies with it, so callers keep the object in a named
    // variable until the call that receives the pointer has returned.
    const char* c() const { return present ? t.c_str() : nullptr; }
};
texte_ou_rien lire_ou_rien(const ii& o, const char* comp, const char* nom)
{
    texte_ou_rien r;
    r.present = !nul(o, comp, nom);
    if (r.present) r.t = lire(o, comp, nom, std::string::npos);
    return r;
}

/* A user-defined property of an occurrence (or of its project or owner) as
** text cut to `n` characters, "" when it has none. */
std::string udf_lire(const ii& o, const char* nom, size_t n)
{
    // Zeroed first: if the read leaves no type in the value, the test below skips the conversion
    // and the result is "".
    bd_valeur v{};
    ii occ = o;
    repi_get_udf_val(nullptr, nom, g_pb.base, &occ, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        // For these type codes the value area holds a memory handle, not the text itself; the
        // other types are converted by to_str.
        if (v.type->define == 8 || v.type->define == 9 || v.type->define == 10 || v.type->define == 21) {
            hmem h = 0;
            std::memcpy(&h, bd_val(&v), sizeof h);
            if (h) {
                const char* p = static_cast<const char*>(mm_ptr(g_pb.ctx, h));
                // The read stops at the first terminator or at the end of the block, whichever
                // comes first, so a text that fills its block without a terminator is not overrun.
                t.assign(p, strnlen(p, mm_get_size(g_pb.ctx, h)));
            }
        } else {
            char buf[512] = "";
            to_str(g_pb.ctx, buf, v.type, bd_val(&v));
            t = buf;
        }
    }
    bd_mem_incr_decr(g_pb.ctx, &v, 0);
    if (t.size() > n) t.resize(n);
    return t;
}

// One step forward. application_passe takes one after the root rules and one after each module, so
// a pass makes the number of modules plus one.
void progresser() { progress_cmd(g_pb.ctx, PROGRESS_AVANCER, 1); }

// Records one rule and its parameters. `genre` is 1 for a rule of the root schema and 2 for a rule
// of a module; `module` is the module's rank from 0, and root rules pass 0.
void contrainte_lire(const ii& c, int32_t genre, int32_t module, size_t n_code_table)
{
    ii table = joindre(c, "contrainte", "le_table");
    std::string nom = lire(c, "contrainte", "nom", 80);
    texte_ou_rien notice = lire_ou_rien(c, "contrainte", "notice");
    std::string table_nom = lire(table, "table", "nom", 40);
    std::string table_code = lire(table, "table", "nom_code", n_code_table);
    std::string code = lire(c, "contrainte", "nom_code", 40);
    contrainte_ajouter(nom.c_str(), notice.c(), table_nom.c_str(), table_code.c_str(), genre, module, code.c_str());
    // The parameter call names no rule, so it has to stay right behind contrainte_ajouter, before
    // another rule is recorded.
    for (const caracteristique& x : caracteristiques(c, "contrainte", 30, 254))
        if (x.nom == "PB CONSTRAINT PARM") parametres_enregistrer(1, x.nom.c_str(), x.valeur.c_str());
}

/* The constraints that the program reads have a table: a constraint without
** one is no rule of a window. */
std::vector<ii> contraintes(const ii& schema)
{
    std::vector<ii> r;
    for (const ii& c : voisins(schema, "repres_velq", "les_contrainte")) {
        ii t = joindre(c, "contrainte", "le_table");
        if (!ii_est_nul(&t)) r.push_back(c);
    }
    return r;
}

/* The test of an entry action's name: a window word among its first characters. */
bool nom_entree(const std::string& nom)
{
    char t[512];
    str_ncpy(g_pb.ctx, t, nom.c_str(), sizeof t);
    str_ascii(g_pb.ctx, t);
    // Only the first 29 characters are put in upper case, enough for a six-letter word that starts
    // at the last tried position: 23 + 6 = 29.
    for (size_t i = 0; i < 29 && t[i]; ++i)
        if (t[i] >= 'a' && t[i] <= 'z') t[i] = char(t[i] - 'a' + 'A');
    // A word may start at positions 0 to 23. Empty entries of the word list are passed over,
    // because a comparison over zero characters would match at once.
    for (size_t pos = 0; pos <= 23 && pos < std::strlen(t); ++pos)
        for (const char* mot : mots_cles_fenetre)
            if (*mot && std::strncmp(t + pos, mot, std::strlen(mot)) == 0) return true;
    return false;
}

// Expects upper case, which table_lire provides; the English and French names of the two reading
// categories are both accepted.
bool categorie_entree(const std::string& c)
{
    return c == "QUERY" || c == "DISPLAY" || c == "INTERROGATION" || c == "AFFICHAGE";
}

/* 1 when the current window is the window of that name in the current module. */
bool fenetre_courante_est(const std::string& nom)
{
    // The index can be negative or past the end when no window is current, so it is checked before
    // the row is read.
    if (gen_fenetre_courante < 0 || gen_fenetre_courante >= gen_nb(gen_fenetre)) return false;
    const gen_fenetre_ligne f = gen_lire<gen_fenetre_ligne>(gen_fenetre, gen_fenetre_courante);
    // The module is compared as well as the name, so a window of the same name left current by an
    // earlier module does not pass.
    return f.module == gen_module_courant && nom == f.nom;
}

// What table_lire shares with colonne_lire for one table: the root name that columns fall back on,
// the vector given to each copy search, and the running field count.
struct table_module {
    ii table;
    std::string table_racine;      /* coded name of the related root-schema table */
    // Allocated once per table and released by the guard in table_lire; colonne_lire only passes
    // it on.
    hmem directions = 0;
    int32_t nb_champs = 0;
};

/* One column of a module table: its field, the field's domain, its rules. */
void colonne_lire(table_module& tm, const ii& c)
{
    contexte_module* ctx = g_pb.ctx;
    ii domaine = joindre(c, "colonne", "le_domaine");
    ii type = joindre(domaine, "domaine", "le_type_base");
    // Without a domain and a base type there is nothing to derive the field's type from, so the
    // column gives no field and is not counted.
    if (ii_est_nul(&domaine) || ii_est_nul(&type)) return;

    std::string nom_domaine = lire(domaine, "domaine", "nom", 30);
    // The coded name wins and the plain name replaces it only when the code is null. The result is
    // normalised, then put in lower case.
    std::string code = nul(c, "colonne", "nom_code") ? lire(c, "colonne", "nom", 30) : lire(c, "colonne", "nom_code", 30);
    code = minuscules(normaliser(code));
    std::string nom = lire(c, "colonne", "nom", 60);
    // A writable array is needed here: champ_ajouter puts the type name in upper case in place.
    char nom_type[64];
    str_ncpy(ctx, nom_type, lire(type, "type_base", "nom_code", 30).c_str(), sizeof nom_type);
    // Zero means not set, and the first non-zero length wins: column, then domain, then base type.
    // A column at 0 in a domain at 30 gives 30, whatever the base type says.
    int32_t longueur = int32_t(entier(c, "colonne", "longueur"));
    if (!longueur) longueur = int32_t(entier(domaine, "domaine", "longueur"));
    if (!longueur) longueur = int32_t(entier(type, "type_base", "longueur"));
    const int32_t decimales = int32_t(entier(c, "colonne", "nb_decimale"));
    bool null_nul = false;
    const int64_t null_poss = depot_entier(g_pb.base, c, depot_attr(ctx, "colonne", "null_poss"), &null_nul);
    // Only an explicit 0 makes the field mandatory; a null attribute leaves it optional.
    const int32_t obligatoire = !null_nul && null_poss == 0;
    const int32_t copie = entier(c, "colonne", "est_deriv_cpy") != 0;
    const int32_t fonction = entier(c, "colonne", "est_deriv_fn") != 0;
    const int32_t temporaire = entier(c, "colonne", "est_temporaire") != 0;
    ii su = joindre(c, "colonne", "le_colonne_su");

    auto nom_source = [&](const ii& x) { return minuscules(normaliser(lire(x, "colonne", "nom_code", 30))); };
    auto table_source = [&](const ii& x) {
        return minuscules(normaliser(lire(joindre(x, "colonne", "le_table"), "table", "nom_code", 30)));
    };

    std::string source, table;
    int32_t arg_copie = 0, arg_temporaire = temporaire;
    bool appel = true;
    // Chooses the source column and table by the first case that holds: a copied column, a column
    // linked to a root column, a column that is not temporary, and last a temporary one, which
    // gets the root table but no source column.
    if (copie) {
        int32_t indice = 0;
        ii s = colonne_source_copie(c, tm.directions, 0, &indice);
        // The copy search comes first and the reference is its fallback; when both fail the copied
        // column has no source and produces no field.
        if (ii_est_nul(&s)) s = colonne_source_reference(c);
        if (ii_est_nul(&s)) {
            appel = false;
        } else {
            source = nom_source(s);
            table = table_source(s);
        }
        arg_copie = copie;
    } else if (!ii_est_nul(&su)) {
        source = nom_source(su);
        // The link leads straight to the root column, so the root table already found by
        // table_lire is used without another read.
        table = tm.table_racine;
    } else if (!temporaire) {
        ii s = colonne_source_reference(c);
        if (!ii_est_nul(&s)) {
            char nom_col[256], nom_tab[256];
            str_ncpy(ctx, nom_col, nom_source(s).c_str(), sizeof nom_col);
            str_ncpy(ctx, nom_tab, table_source(s).c_str(), sizeof nom_tab);
            // The pair is resolved in place: both buffers go in with the referenced names and are
            // read back below.
            colonne_reference_resoudre(nom_col, nom_tab);
            source = nom_col;
            table = nom_tab;
        } else {
            // No reference either: the source name stays empty, so champ_ajouter will find no root
            // column and decides by the field's class.
            table = tm.table_racine;
        }
        arg_temporaire = 0;
    } else {
        table = tm.table_racine;
    }

    /* A column that gives no field keeps its domain and its rules to itself:
    ** they would otherwise land on the field added before it. */
    if (!appel) return;
    // Counted before the call, so a column that champ_ajouter refuses is still in the total given
    // to fenetre_champs_fixer.
    ++tm.nb_champs;
    if (!champ_ajouter(code.c_str(), source.c_str(), nom.c_str(), longueur, decimales, nom_domaine.c_str(), nom_type,
                       obligatoire, arg_copie, fonction, arg_temporaire, table.c_str()))
        return;
    // Only the domain name is passed, not the field, so this must directly follow a successful
    // champ_ajouter.
    champ_domaine_lier(nom_domaine.c_str());

    std::vector<ii> symboles = voisins(c, "colonne", "les_action_col");
    const char* specs[] = {"spec_query", "spec_insert", "spec_update"};
    // The number and the attribute go together: 1 is spec_query, 2 spec_insert, 3 spec_update.
    // Reordering the array would change the kind under which each text is analysed.
    for (int genre = 1; genre <= 3; ++genre) {
        if (nul(c, "colonne", specs[genre - 1])) continue;
        char texte[241];
        str_ncpy(ctx, texte, lire(c, "colonne", specs[genre - 1], 240).c_str(), sizeof texte);
        texte_ou_rien code_symbole;
        for (const ii& s : symboles) {
            // The whole symbol must equal the specification text. The search goes on past a symbol
            // whose own specification is null, and if none is found the analyser receives a null
            // pointer.
            if (lire(s, "action_col", "symbole", std::string::npos) != texte) continue;
            code_symbole = lire_ou_rien(s, "action_col", "specification");
            if (code_symbole.present) break;
        }
        specification_analyser(genre, texte, code_symbole.c());
    }
}

void table_lire(const ii& t)
{
    contexte_module* ctx = g_pb.ctx;
    table_module tm;
    tm.table = t;

    std::vector<ii> graphiques = voisins(t, "table", "les_rg_table");
    int32_t evidence = 0;
    if (!graphiques.empty()) {
        // Only the first graphical link counts; a table without one is not highlighted.
        ii rep = joindre(graphiques.front(), "rg_table", "le_rep_graphique");
        evidence = entier(rep, "rep_graphique", "est_evidence") != 0;
    }

    vec_allouer(ctx, &tm.directions, 0, 4, 4096, 1);
    // Releases the vector on every way out, including the early return when the window was
    // refused. It is declared after `tm`, so it runs while the handle it refers to still exists.
    struct liberer_vec {
        hmem& v;
        ~liberer_vec() { vec_liberer(g_pb.ctx, v); }
    } garde{tm.directions};

    std::string description = lire(t, "table", "notice", 80);
    std::string nom_table = lire(t, "table", "nom", 40);
    ii su = joindre(t, "table", "le_table_su");
    if (!ii_est_nul(&su)) {
        tm.table_racine = normaliser(lire(su, "table", "nom_code", 40));
    } else {
        // When there is no direct link to a root table, the name comes from table_su_nom_lire; if
        // that fails too the root name stays empty.
        char r[31] = "";
        if (table_su_nom_lire(t, r)) tm.table_racine = r;
    }
    std::string code = normaliser(lire(t, "table", "nom_code", 30));
    date_rec creation{}, modif{};
    pkdate_to_date(ctx, uint32_t(entier(t, "table", "date_creation")), &creation);
    pkdate_to_date(ctx, uint32_t(entier(t, "table", "date_modif")), &modif);

    // The order matters twice: the first entry action that fits defines the window, and the
    // actions are later recorded in this same order.
    std::vector<ii> actions = en_sequence(t, "table", "les_action", "action");
    std::string entree;
    for (const ii& a : actions) {
        std::string categorie = majuscules(lire(joindre(a, "action", "le_categ_action"), "categ_action", "nom", 30));
        if (!categorie_entree(categorie) || nul(a, "action", "nom")) continue;
        std::string nom = lire(a, "action", "nom", 511);
        // The category alone is not enough: the name must also hold a window word, otherwise the
        // search moves on to the next action.
        if (!nom_entree(nom)) continue;
        entree = nom;
        if (categorie == "DISPLAY" || categorie == "AFFICHAGE") {
            // The entry action replaces the table's notice as description: a display action
            // supplies its own property, a query action leaves it empty. The notice survives only
            // when no entry action is found.
            description = udf_lire(a, "PB WINDOW DESC", 80);
        } else {
            description.clear();
        }
        break;
    }

    // Lower case is applied before the window is added, because fenetre_dates_fixer and
    // fenetre_courante_est are given this same spelling afterwards.
    nom_table = minuscules(nom_table);
    code = minuscules(code);
    tm.table_racine = minuscules(tm.table_racine);

    size_t debut = entree.find_first_not_of(' ');
    if (!entree.empty() && debut != std::string::npos) {
        // With an entry action the window is built from its text, taken from the first character
        // that is not a space; otherwise a plain window is built from the table alone.
        fenetre_action_ajouter(nom_table.c_str(), code.c_str(), description.c_str(), tm.table_racine.c_str(),
                               evidence, entree.c_str() + debut);
    } else {
        fenetre_table_ajouter(nom_table.c_str(), description.c_str(), tm.table_racine.c_str());
    }
    uint32_t mots_creation[2], mots_modif[2];
    static_assert(sizeof mots_creation == sizeof creation, "a date is two words");
    std::memcpy(mots_creation, &creation, sizeof mots_creation);
    std::memcpy(mots_modif, &modif, sizeof mots_modif);
    fenetre_dates_fixer(nom_table.c_str(), mots_creation, mots_modif);
    /* A statement the parser refused makes no window: what follows would
    ** otherwise land on the window made current before, another table's. */
    if (!fenetre_courante_est(nom_table)) return;

    // A table without actions gets no fields from its columns.
    if (!actions.empty())
        for (const ii& c : en_sequence(t, "table", "les_colonne", "colonne")) colonne_lire(tm, c);
    // Must come after the last column and before another window is opened, since it looks for the
    // current window's fields at the end of the field table. The hidden keys it adds are not in
    // nb_champs.
    champs_cles_ajouter();
    fenetre_champs_fixer(tm.nb_champs);

    for (const ii& a : actions) {
        ii categ = joindre(a, "action", "le_categ_action");
        if (ii_est_nul(&categ)) continue;
        char categorie[50], nom_code[41];
        str_ncpy(ctx, categorie, lire(categ, "categ_action", "nom", 49).c_str(), sizeof categorie);
        str_upper(ctx, categorie);
        std::string nom = lire(a, "action", "nom", 99);
        // An action without a coded name is recorded under its plain name, cut to the buffer.
        str_ncpy(ctx, nom_code, (nul(a, "action", "nom_code") ? nom : lire(a, "action", "nom_code", 40)).c_str(),
                 sizeof nom_code);
        const std::string cat = categorie;
        // These three prefixes must stay the same as in categorie_coder, which makes the choice
        // again: a rule becomes a function there, with its notice as body and no conditions.
        const bool regle = commence(cat, "DER") || commence(cat, "COM") || commence(cat, "CAL");
        int r;
        if (regle) {
            texte_ou_rien notice = lire_ou_rien(a, "action", "notice");
            r = action_fenetre_ajouter(nom.c_str(), categorie, notice.c(), nullptr, nullptr, nom_code);
        } else {
            texte_ou_rien def = lire_ou_rien(a, "action", "definition");
            texte_ou_rien pre = lire_ou_rien(a, "action", "pre_condition");
            texte_ou_rien post = lire_ou_rien(a, "action", "post_condition");
            r = action_fenetre_ajouter(nom.c_str(), categorie, def.c(), pre.c(), post.c(), nom_code);
        }
        for (const caracteristique& x : caracteristiques(a, "action", 30, 254)) {
            if (regle) {
                // Bit 1 is set only when the function was really added. The parameters do not say
                // which function they belong to, so without this test a duplicate's would go
                // astray.
                if (commence(x.nom, "PB ACTION PARM") && (r & 1))
                    parametres_enregistrer(2, x.nom.c_str(), x.valeur.c_str());
            } else if (commence(x.nom, "PB ACTION MODE")) {
                // The owner is given by category name, with -1 in place of a row number; the value
                // is cut to 10 characters.
                propriete_enregistrer(7, -1, categorie, x.nom.c_str(), x.valeur.substr(0, 10).c_str());
            }
        }
    }

    for (const caracteristique& x : caracteristiques(t, "table", 30, 81)) {
        char proprietaire[64];
        str_ncpy(ctx, proprietaire, code.c_str(), sizeof proprietaire);
        // The table's properties are filed under its own coded name in lower case, not under the
        // root table's name.
        propriete_enregistrer(2, -1, proprietaire, x.nom.c_str(), x.valeur.c_str());
    }
}

}  // namespace

void application_passe(const ii& racine)
{
    contexte_module* ctx = g_pb.ctx;
    curseur_set(ctx, CURSEUR_ATTENTE);

    for (const ii& c : contraintes(racine)) {
        // A rule without a coded name is left out, here and in the module loop below.
        if (nul(c, "contrainte", "nom_code")) continue;
        contrainte_lire(c, 1, 0, 40);
    }
    progresser();

    // Read once and used by both loops, so that the rank counted in the second loop matches the
    // order in which the modules were added.
    const std::vector<ii> sous_schemas = voisins(racine, "repres_velq", "les_repres_velq_so");
    for (const ii& s : sous_schemas) {
        ii rep = joindre(s, "repres_velq", "le_represent");
        std::string nom = lire(rep, "represent", "nom", 80);
        texte_ou_rien notice = lire_ou_rien(rep, "represent", "notice");
        char alias[10];
        str_ncpy(ctx, alias, lire(rep, "represent", "alias", 9).c_str(), sizeof alias);
        std::string local = lire(s, "repres_velq", "s_nom_local", 80);
        // The module is added before its tables, as the window check in table_lire compares
        // against the current module.
        module_ajouter(local.c_str(), nom.c_str(), notice.c(), alias, s);
        for (const ii& t : voisins(s, "repres_velq", "les_table")) table_lire(t);
        progresser();
    }

    // Runs once the windows of all the modules are recorded, so a target may lie in a module that
    // comes after the one that names it.
    navigation_resoudre();
    fenetre_refs_resoudre();

    int32_t module = 0;
    for (const ii& s : sous_schemas) {
        ii rep = joindre(s, "repres_velq", "le_represent");
        const std::string alias = lire(rep, "represent", "alias", 9);
        // A module whose alias begins with a slash or backslash keeps its windows but gives no
        // rules.
        const bool genere = !(commence(alias, "/") || commence(alias, "\\"));
        if (genere) {
            for (const ii& c : contraintes(s)) {
                if (nul(c, "contrainte", "nom_code")) continue;
                ii su = joindre(c, "contrainte", "le_contrainte_su");
                // A rule that has the same name as the rule it derives from is skipped; one that
                // was renamed in the module is recorded as its own.
                if (!ii_est_nul(&su) && lire(su, "contrainte", "nom", 80) == lire(c, "contrainte", "nom", 80)) continue;
                contrainte_lire(c, 2, module, 30);
            }
        }
        // Advances for skipped modules too. With aliases "a", "/b" and "c", the rules of the third
        // are recorded under module 2, its place in the module list.
        ++module;
    }
}

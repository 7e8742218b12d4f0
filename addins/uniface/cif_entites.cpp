/*
** addins/uniface/cif_entites.cpp  --  entities, their subtypes, fields and triggers
**
** Tables become entities and columns fields, each field taking what its
** domain's template gives.  The model's actions become triggers when their
** category bears one of Uniface's trigger names; the categories are those
** of the outermost schema, where a model keeps them.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/str.h"

#include <cstdlib>

namespace {

/* Trigger number by key (row of list 25007 + 1); 0: none. */
int numero_declencheur(int cle)
{
    // Indexed by the key: 4 gives 13, 8 gives 1. A 0 marks a list row that has no trigger number
    // and so gives no type.
    static const int entite[23] = {0, 0, 0, 0, 13, 0, 0, 0, 1, 2, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    if (cle >= 0 && cle <= 22) return entite[cle];
    // Field keys 23 to 32 give 1 to 10, and 33 to 37 give 22 to 26. The same number can thus
    // belong to an entity trigger and to a field trigger, so the two lists of types must stay
    // apart.
    if (cle >= 23 && cle <= 32) return cle - 22;
    if (cle >= 33 && cle <= 37) return cle - 11;
    return 0;
}

bool est_vrai(const ii& o, const char* comp, const char* attr)
{
    return depot_entier(g_uni.base, o, uni_attr(comp, attr)) != 0;
}

// The first type whose category matches settles the matter: if it is for CIF2 only and the file is
// CIF1, nothing is added and the search stops. An action whose category matches no type is dropped
// without a word.
void declencheur_ajouter(const cif_generation* g, const std::vector<declencheur_type>& types, const ii& categorie,
                         const std::string& texte_, std::vector<declencheur>* sortie)
{
    for (const declencheur_type& t : types) {
        if (t.categorie.objet != categorie.objet) continue;
        if (cif2(g) || !t.cif2_seulement) sortie->push_back({t.code, texte_cif(texte_)});
        return;
    }
}

// Rows premier to dernier, both included, are matched by name with the categories of the outermost
// schema. A category gives at most one type.
std::vector<declencheur_type> declencheurs_types_lire(const ii& schema, uint32_t premier, uint32_t dernier)
{
    std::vector<declencheur_type> v;
    ii haut = schema;
    // Climbs until there is no schema above; a schema with none above it is its own outermost one.
    for (;;) {
        ii su = depot_joindre(g_uni.base, haut, uni_attr("repres_velq", "le_repres_velq_su"));
        if (ii_est_nul(&su)) break;
        haut = su;
    }
    std::string devenue = uni_liste(UNI_LISTE_DEVENUE_ACTIVE, 0);
    // Without a ";" find gives npos and the whole row is kept.
    devenue = devenue.substr(0, devenue.find(';'));
    std::vector<std::string> lignes;
    for (uint32_t r = premier; r <= dernier; ++r) lignes.push_back(uni_liste(UNI_LISTE_TYPES_DECL, r));
    for (const ii& c : depot_voisins(g_uni.base, haut, uni_attr("repres_velq", "les_categ_action"))) {
        texte nom = valeur_lire(c, "nom");
        if (!nom) continue;
        for (uint32_t r = premier; r <= dernier; ++r) {
            const std::string& l = lignes[r - premier];
            size_t p = l.find(';');
            // A row reads "name;n": with "ABC;2" p is 3 and only the name "ABC" matches, letter
            // case included. A row without ";" is compared whole.
            bool egal = l.compare(0, p, *nom) == 0 && nom->size() == std::min(p, l.size());
            // Row 17 also answers to the name read from the other list.
            if (!egal && r == 17 && *nom == devenue) egal = true;
            if (!egal) continue;
            int numero = numero_declencheur(int(r) + 1);
            // A matching row without a number adds no type, yet still ends the search at the break
            // below.
            if (numero) {
                char code[8];
                // The code carries its own "#" and blanks because declencheurs_ecrire puts it in
                // the record as it stands: 9 gives " #09 ", 13 gives " #13 ".
                std::snprintf(code, sizeof code, numero < 10 ? " #0%d " : " #%d ", numero);
                // The figure after ";" is 1 for both formats and 2 for CIF2 only: 2 - 1 leaves 1,
                // which declencheur_ajouter takes as true. Without ";" the trigger goes to both.
                int cif2 = p == std::string::npos ? 0 : std::atoi(l.c_str() + p + 1) - 1;
                v.push_back({c, code, cif2});
            }
            break;
        }
    }
    return v;
}

// Receives one property value and its number from udf_parcourir; a number not listed here is
// ignored.
void entite_udf(entite_ligne* e, const texte& v, int i)
{
    switch (i) {
    case PROP_DANS_BASE: udf_stocker(e->dans_base, v, i); break;
    case PROP_INTERFACE: udf_stocker(e->interface, v, i); break;
    case PROP_OCC_MIN: udf_stocker(e->minimum, v, i); break;
    case PROP_MODIFIABLE: udf_stocker(e->modifiable, v, i); break;
    case PROP_SGBD: udf_stocker(e->sgbd_utilise, v, i); break;
    case PROP_SOUS_TYPES:
        if (v) {
            std::string t;
            for (char c : *v)
                if (c != ' ') t += c;
            // The cut to 240 comes after the blanks are gone and before the split, so blanks do
            // not count. "A, B,,C" becomes "A,B,,C" and gives A, B and C, the empty piece being
            // skipped.
            t = t.substr(0, 240);
            size_t d = 0;
            while (d <= t.size()) {
                size_t f = t.find(',', d);
                if (f == std::string::npos) f = t.size();
                if (f > d) e->sous_types.push_back(t.substr(d, f - d));
                d = f + 1;
            }
        }
        break;
    // The first alias met is kept; a later one does not replace it.
    case 22: if (!e->noms.ext_alias) e->noms.ext_alias = v; break;
    default: break;
    }
}

void champ_udf(champ_ligne* c, const texte& v, int i)
{
    switch (i) {
    case PROP_DANS_BASE_XB: udf_stocker(c->dans_base, v, i); break;
    case PROP_PACKING: udf_stocker(c->code_stockage, v, i); break;
    case PROP_SYNTAXE: udf_stocker(c->syntaxe, v, i); break;
    case PROP_MISE_EN_PAGE: udf_stocker(c->mise_en_page, v, i); break;
    case PROP_WIDGET: udf_stocker(c->type_widget, v, i); break;
    case PROP_WIDGET_PROPRIETES: udf_stocker(c->proprietes_widget, v, i); break;
    case PROP_VALEURS: udf_stocker(c->liste_valeurs, v, i); break;
    case PROP_VALEUR_INITIALE: udf_stocker(c->valeur_initiale, v, i); break;
    case 20: if (!c->noms.ext_nom) c->noms.ext_nom = v; break;
    case 22: if (!c->noms.ext_alias) c->noms.ext_alias = v; break;
    default: break;
    }
}

// The properties are walked before the in-base default and the names, so that an explicit value
// wins over the default and noms holds any ext_alias when noms_lire receives it.
void entite_lire(cif_generation* g, entite_ligne* e)
{
    const ii& t = e->table_ii;
    if (texte m = valeur_lire(t, "volume_max")) e->maximum = *m;
    if (g->o->opt_commentaires) {
        std::string c;
        if (commentaire_lire(&c, t)) e->commentaire = c;
    }
    udf_parcourir(t, [e](const texte& v, int i) { entite_udf(e, v, i); });
    if (!e->dans_base) e->dans_base = est_vrai(t, "table", "est_temporaire") ? "N" : "Y";
    noms_lire(t, &e->noms, "????");
}

void declencheurs_entite_lire(cif_generation* g, entite_ligne* e)
{
    for (const ii& a : depot_voisins(g_uni.base, e->table_ii, uni_attr("table", "les_action"))) {
        texte def = valeur_lire(a, "definition");
        if (!def) continue;
        ii cat = depot_joindre(g_uni.base, a, uni_attr("action", "le_categ_action"));
        declencheur_ajouter(g, g->types_entite, cat, *def, &e->declencheurs);
    }
}

// The text is held by the link between column and action, not by the action as for an entity; only
// the category is reached through the action.
void declencheurs_champ_lire(cif_generation* g, champ_ligne* c)
{
    for (const ii& ac : depot_voisins(g_uni.base, c->colonne_ii, uni_attr("colonne", "les_action_col"))) {
        texte spec = valeur_lire(ac, "specification");
        if (!spec) continue;
        ii a = depot_joindre(g_uni.base, ac, uni_attr("action_col", "le_action"));
        ii cat = depot_joindre(g_uni.base, a, uni_attr("action", "le_categ_action"));
        declencheur_ajouter(g, g->types_champ, cat, *spec, &c->declencheurs);
    }
}

// Must come first for a column: champs_lire then tests a_domaine and computes the interface from
// the length and decimals set here.
void champ_domaine_lire(cif_generation* g, champ_ligne* c)
{
    c->domaine_ii = depot_joindre(g_uni.base, c->colonne_ii, uni_attr("colonne", "le_domaine"));
    c->a_domaine = !ii_est_nul(&c->domaine_ii);
    c->type_donnee = type_uniface_lire(c->domaine_ii, "????");
    if (g->o->opt_commentaires) {
        std::string t;
        if (commentaire_lire(&t, c->colonne_ii)) c->commentaire = t;
    }
    c->longueur_texte = nombre_texte(c->colonne_ii, "longueur");
    // The column's own length wins. With none on the column and 30 on the domain, the field takes
    // 30. Decimals follow the same rule separately, so one may come from the column and the other
    // from the domain.
    if (c->longueur_texte.empty() && c->a_domaine) c->longueur_texte = nombre_texte(c->domaine_ii, "longueur");
    c->decimales_texte = nombre_texte(c->colonne_ii, "nb_decimale");
    if (c->decimales_texte.empty() && c->a_domaine) c->decimales_texte = nombre_texte(c->domaine_ii, "nb_decimale");
    if (g->o->opt_decl_champs) declencheurs_champ_lire(g, c);
}

void champs_lire(cif_generation* g, entite_ligne* e)
{
    std::vector<ii> colonnes = depot_voisins(g_uni.base, e->table_ii, uni_attr("table", "les_colonne"));
    // The order reaches the file: champs_ecrire numbers the fields as they stand in this vector.
    depot_trier_entier(g_uni.base, colonnes, uni_attr("colonne", "sequence"));
    for (const ii& col : colonnes) {
        progression_pas();
        texte code = valeur_lire(col, "nom_code");
        // Both conditions are needed to drop a column; one whose code begins with VQ_FK_ but whose
        // category is not 1 stays a field.
        if (code && code->compare(0, 6, "VQ_FK_") == 0 && depot_entier(g_uni.base, col, uni_attr("colonne", "categorie")) == 1)
            continue;
        champ_ligne c;
        c.colonne_ii = col;
        champ_domaine_lire(g, &c);
        udf_parcourir(col, [&c](const texte& v, int i) { champ_udf(&c, v, i); });
        noms_lire(col, &c.noms, "????");
        if (c.a_domaine) patron_heriter(g, &c);
        // Computed only once the domain, the properties and the template have been applied, since
        // it starts from values they may set.
        if (!c.interface) c.interface = code_stockage_calculer(c.code_stockage, c.longueur_texte, c.decimales_texte);
        if (!c.dans_base) c.dans_base = est_vrai(col, "colonne", "est_temporaire") ? "N" : "Y";
        e->champs.push_back(std::move(c));
    }
}

// PROP_TEXTE writes no code of its own, so the code added first and the text form one property.
// The text goes whole, in its own letter case.
void declencheurs_ecrire(const cif_generation* g, cif_tampon* t, const std::vector<declencheur>& v)
{
    for (const declencheur& d : v) {
        cif_tampon_ajouter(t, d.code.c_str());
        cif_propriete_ecrire(g->w, d.texte_.c_str(), t, PROP_TEXTE);
    }
}

void entite_enreg_ecrire(cif_generation* g, const entite_ligne* e)
{
    const options_cif* o = g->o;
    const cif_ecrivain* w = g->w;
    cif_tampon t;
    cif_enreg_debut('E', o->code_modif, &t);
    cif_propriete_ecrire(w, e->noms.nom_code.c_str(), &t, PROP_NOM);
    if (cif2(g)) cif_propriete_ecrire(w, p(e->noms.alias), &t, PROP_ALIAS);
    if (o->opt_commentaires) cif_propriete_ecrire(w, p(e->commentaire), &t, PROP_COMMENTAIRE);
    // The interface goes out as PROP_FORMAT because cif_propriete_ecrire writes nothing for
    // PROP_INTERFACE.
    cif_proprietes_ecrire(w, &t, {{p(e->interface), PROP_FORMAT}, {p(e->minimum), PROP_OCC_MIN},
                                  {p(e->maximum), PROP_OCC_MAX}, {p(e->modifiable), PROP_MODIFIABLE},
                                  {p(e->sgbd_utilise), PROP_SGBD}, {p(e->dans_base), PROP_DANS_BASE}});
    if (o->opt_decl_entites) declencheurs_ecrire(g, &t, e->declencheurs);
    cif_enreg_ecrire(w, &t);
}

void sous_types_ecrire(cif_generation* g, const entite_ligne* e)
{
    // A subtype is an E record of its own, named with its entity: "retail" under CUSTOMER gives
    // RETAIL(CUSTOMER). The part in parentheses comes from w->entite_courante; the modifiable and
    // DBMS values are those of the entity.
    for (const std::string& s : e->sous_types) {
        cif_tampon t;
        cif_enreg_debut('E', g->o->code_modif, &t);
        cif_nom_ecrire(g->w, &t, s.c_str(), 1);
        cif_proprietes_ecrire(g->w, &t, {{p(e->modifiable), PROP_MODIFIABLE}, {p(e->sgbd_utilise), PROP_SGBD}});
        cif_enreg_ecrire(g->w, &t);
    }
}

void champs_ecrire(cif_generation* g, const entite_ligne* e)
{
    const options_cif* o = g->o;
    const cif_ecrivain* w = g->w;
    // Restarts at 1 for each entity. Columns dropped by champs_lire are not in the vector, so they
    // leave no gap in the #X numbers.
    int n = 1;
    for (const champ_ligne& c : e->champs) {
        progression_pas();
        cif_tampon t;
        cif_enreg_debut('F', o->code_modif, &t);
        // The entity comes second: column NAME of CUSTOMER gives NAME.CUSTOMER.
        cif_nom_qualifie_ecrire(w, &t, c.noms.nom_code.c_str(), e->noms.nom_code.c_str());
        if (cif2(g)) cif_propriete_ecrire(w, p(c.noms.alias), &t, PROP_ALIAS);
        cif_propriete_ecrire(w, p(c.noms.nom), &t, PROP_NOM_LONG);
        if (o->opt_commentaires) cif_propriete_ecrire(w, p(c.commentaire), &t, PROP_COMMENTAIRE);
        cif_proprietes_ecrire(w, &t, {{p(c.interface), PROP_FORMAT}, {p(c.mise_en_page), PROP_MISE_EN_PAGE},
                                      {p(c.syntaxe), PROP_SYNTAXE}, {p(c.type_donnee), PROP_TYPE_DONNEE},
                                      {p(c.dans_base), PROP_DANS_BASE_XB}});
        std::string x = " #X " + std::to_string(n++);
        cif_tampon_ajouter(&t, x.c_str());
        if (o->opt_decl_champs) declencheurs_ecrire(g, &t, c.declencheurs);
        if (cif2(g))
            cif_proprietes_ecrire(w, &t, {{p(c.type_widget), PROP_WIDGET}, {p(c.proprietes_widget), PROP_WIDGET_PROPRIETES},
                                          {p(c.liste_valeurs), PROP_VALEURS}, {p(c.valeur_initiale), PROP_VALEUR_INITIALE}});
        cif_enreg_ecrire(w, &t);
    }
}

}  // namespace

// Has to run before entites_ecrire, whose triggers are looked up in these two lists: left empty,
// they would give none. Rows 0 to 21 become keys 1 to 22 and rows 22 to 36 keys 23 to 37, the
// ranges numero_declencheur tells apart.
void declarations_types_lire(cif_generation* g)
{
    g->types_entite = declencheurs_types_lire(g->o->schema_ii, 0, 21);
    g->types_champ = declencheurs_types_lire(g->o->schema_ii, 22, 36);
}

void entites_ecrire(cif_generation* g)
{
    for (const ii& table : depot_voisins(g_uni.base, g->o->schema_ii, uni_attr("repres_velq", "les_table"))) {
        progression_pas();
        entite_ligne e;
        e.table_ii = table;
        entite_lire(g, &e);
        if (g->o->opt_decl_entites) declencheurs_entite_lire(g, &e);
        champs_lire(g, &e);
        cles_lire(g, &e);
        // Set before the records are written, since cif_nom_ecrire takes the entity in parentheses
        // from here; a stale value would attach subtypes to the previous table.
        g->w->entite_courante = e.noms.nom_code;
        entite_enreg_ecrire(g, &e);
        sous_types_ecrire(g, &e);
        champs_ecrire(g, &e);
        cles_ecrire(g, &e);
    }
}

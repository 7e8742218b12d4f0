/*
** addins/uniface/cif_patrons.cpp  --  templates made from the target system's domains
**
** The templates are collected on every run, written or not, because the
** fields inherit from the template of their domain.  A domain named after
** one of Uniface's own data types is the type itself, not a template.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/gui/attente.h"
#include "platform/base/str.h"

#include <algorithm>

namespace {

// Builds one row for each usable domain of the target system, writes those rows as template
// records and lets fields inherit from them. patrons_collecter fills g->patrons and must run
// before patrons_ecrire and patron_heriter, which both read it. patron_lire combines plain
// attributes with the extra properties that patron_udf sorts into the row. The row's `sorte` then
// decides which record letter and properties are written, and whether a field receives copied
// values or a reference.
void patron_udf(patron_ligne* r, const texte& v, int i)
{
    switch (i) {
    case PROP_DANS_BASE: udf_stocker(r->dans_base_yn, v, i); break;
    case PROP_DANS_BASE_XB: udf_stocker(r->dans_base, v, i); break;
    case PROP_PACKING: udf_stocker(r->code_stockage, v, i); break;
    case PROP_SYNTAXE: udf_stocker(r->syntaxe, v, i); break;
    case PROP_WIDGET: udf_stocker(r->type_widget, v, i); break;
    case PROP_WIDGET_PROPRIETES: udf_stocker(r->proprietes_widget, v, i); break;
    case PROP_VALEURS: udf_stocker(r->liste_valeurs, v, i); break;
    case PROP_VALEUR_INITIALE: udf_stocker(r->valeur_initiale, v, i); break;
    // The place of the matching word in the list becomes the kind, 0 to 3, which patrons_ecrire
    // uses as an index into its four letters. An unknown word leaves the kind as it was.
    case PROP_TYPE_PATRON:
        if (v)
            for (uint32_t k = 0; k < 4; ++k)
                if (str_compare(g_uni.ctx, v->c_str(), uni_liste(UNI_LISTE_SORTES_PATRON, k).c_str(), STR_SANS_CASSE, 0) == 0)
                    r->sorte = int32_t(k);
        break;
    // Entries 20 to 22 are the extension flags that nom_extension_couper tests, so they are kept
    // as read, without "#" doubling.
    case 20: if (!r->noms.ext_nom) r->noms.ext_nom = v; break;
    case 21: if (!r->noms.ext_code) r->noms.ext_code = v; break;
    case 22: if (!r->noms.ext_alias) r->noms.ext_alias = v; break;
    default: break;
    }
}

int patron_lire(cif_generation* g, patron_ligne* r, const std::vector<std::string>& types_uniface)
{
    texte nom = valeur_lire(r->domaine_ii, "nom");
    // The comparison is exact, including case. Returning 0 keeps the domain out of the collection,
    // so patron_heriter finds nothing for its fields either.
    if (nom && std::find(types_uniface.begin(), types_uniface.end(), *nom) != types_uniface.end()) return 0;
    r->type_donnee = type_uniface_lire(r->domaine_ii, "");
    if (texte gab = valeur_lire(r->domaine_ii, "gabarit")) r->gabarit = diese_doubler(*gab);
    if (g->o->opt_commentaires) {
        std::string c;
        if (commentaire_lire(&c, r->domaine_ii)) r->commentaire = c;
    }
    r->longueur_texte = nombre_texte(r->domaine_ii, "longueur");
    r->decimales_texte = nombre_texte(r->domaine_ii, "nb_decimale");
    r->uniforme = depot_entier(g_uni.base, r->domaine_ii, uni_attr("domaine", "valeur_unif")) != 0;
    // This has to come before the lines below: they use the storage code, the two database values
    // and the extension flags that the walk puts into the row.
    udf_parcourir(r->domaine_ii, [r](const texte& v, int i) { patron_udf(r, v, i); });
    // The two database properties have separate slots, so the result does not depend on the order
    // they are met in: dans_base wins, and dans_base_yn fills in when it is absent.
    if (!r->dans_base) r->dans_base = r->dans_base_yn;
    r->interface = code_stockage_calculer(r->code_stockage, r->longueur_texte, r->decimales_texte);
    noms_remplir(nom, valeur_lire(r->domaine_ii, "nom_code"), valeur_lire(r->domaine_ii, "alias"), &r->noms, "????");
    // noms_remplir has already tried the point. If it cut there, the flag is gone and this does
    // nothing; if the code had no point, it is cut at its last "_".
    nom_extension_couper(r->noms.ext_code, r->noms.nom_code, '_');
    return 1;
}

/* Replaces (over) or fills the field's value with the template's. */
void prendre(texte& champ, const texte& patron, bool dessus)
{
    // When replacing, a value the template lacks is copied as well, so the field's own value is
    // cleared. When filling, a field value that is present but empty counts as set.
    if (dessus) champ = patron;
    else if (!champ) champ = patron;
}

}  // namespace

void patrons_collecter(cif_generation* g)
{
    std::vector<std::string> types_uniface;
    uint32_t n = uni_liste_nb(UNI_LISTE_TYPES_UNIFACE);
    for (uint32_t i = 0; i < n; ++i) types_uniface.push_back(uni_liste(UNI_LISTE_TYPES_UNIFACE, i));
    // Emptied first, so that a second run does not add to the rows of the one before.
    g->patrons.clear();
    for (const ii& d : depot_voisins(g_uni.base, g->o->sgbd_ii, uni_attr("sgbd", "les_domaine"))) {
        patron_ligne r;
        r.domaine_ii = d;
        if (!patron_lire(g, &r, types_uniface)) continue;
        g->patrons.push_back(std::move(r));
        progression_pas();
    }
    // Higher kinds come first, and templates of one kind keep the order in which the model gave
    // them.
    std::stable_sort(g->patrons.begin(), g->patrons.end(),
                     [](const patron_ligne& a, const patron_ligne& b) { return a.sorte > b.sorte; });
}

// Writes one record per row: the coded name, the properties of its kind, then the comment if asked
// for.
void patrons_ecrire(cif_generation* g)
{
    const options_cif* o = g->o;
    const cif_ecrivain* w = g->w;
    static const char lettres[] = {'D', 'Y', 'L', 'I'};
    for (const patron_ligne& r : g->patrons) {
        progression_pas();
        // Without cif2, field templates alone are written. The others are still in g->patrons, and
        // progress has already been counted for them.
        if (!cif2(g) && r.sorte != PATRON_CHAMP) continue;
        cif_tampon t;
        cif_enreg_debut(lettres[r.sorte], o->code_modif, &t);
        cif_propriete_ecrire(w, r.noms.nom_code.c_str(), &t, PROP_NOM);
        if (cif2(g)) cif_propriete_ecrire(w, p(r.noms.alias), &t, PROP_ALIAS);
        switch (r.sorte) {
        case PATRON_CHAMP:
            cif_proprietes_ecrire(w, &t, {{p(r.noms.nom), PROP_NOM_LONG}, {p(r.dans_base), PROP_DANS_BASE_XB},
                                          {p(r.interface), PROP_FORMAT}, {p(r.gabarit), PROP_MISE_EN_PAGE},
                                          {p(r.syntaxe), PROP_SYNTAXE}, {p(r.type_donnee), PROP_TYPE_DONNEE}});
            if (cif2(g))
                cif_proprietes_ecrire(w, &t, {{p(r.type_widget), PROP_WIDGET}, {p(r.proprietes_widget), PROP_WIDGET_PROPRIETES},
                                              {p(r.liste_valeurs), PROP_VALEURS}, {p(r.valeur_initiale), PROP_VALEUR_INITIALE}});
            break;
        case PATRON_SYNTAXE: cif_propriete_ecrire(w, p(r.syntaxe), &t, PROP_SYNTAXE); break;
        case PATRON_MISE_EN_PAGE: cif_propriete_ecrire(w, p(r.gabarit), &t, PROP_MISE_EN_PAGE); break;
        default: cif_propriete_ecrire(w, p(r.interface), &t, PROP_FORMAT); break;
        }
        if (o->opt_commentaires) cif_propriete_ecrire(w, p(r.commentaire), &t, PROP_COMMENTAIRE);
        cif_enreg_ecrire(w, &t);
    }
}

// Returns 1 if the field's domain has a template and 0 if not, in which case the field is
// unchanged. `uniforme` on the domain chooses between overwriting the field's values and filling
// the gaps.
int patron_heriter(cif_generation* g, champ_ligne* c)
{
    auto it = std::find_if(g->patrons.begin(), g->patrons.end(), [c](const patron_ligne& r) {
        return r.domaine_ii.objet == c->domaine_ii.objet;
    });
    if (it == g->patrons.end()) return 0;
    const patron_ligne& r = *it;
    bool dessus = r.uniforme != 0;
    if (r.sorte == PATRON_CHAMP) {
        prendre(c->mise_en_page, r.gabarit, dessus);
        prendre(c->syntaxe, r.syntaxe, dessus);
        prendre(c->type_widget, r.type_widget, dessus);
        prendre(c->proprietes_widget, r.proprietes_widget, dessus);
        prendre(c->liste_valeurs, r.liste_valeurs, dessus);
        prendre(c->valeur_initiale, r.valeur_initiale, dessus);
        // The template's raw storage code is passed on, not the `interface` computed from it with
        // the domain's length and decimals.
        prendre(c->code_stockage, r.code_stockage, dessus);
        if (dessus || !c->dans_base) c->dans_base = r.dans_base;
        return 1;
    }
    // The other kinds give the field a reference instead of a copy: coded name "ADDR" becomes
    // "@ADDR", placed in the one slot that suits the kind. A template without a coded name gives
    // an absent reference.
    texte ref;
    if (!r.noms.nom_code.empty()) ref = "@" + r.noms.nom_code.substr(0, 240);
    texte& cible = r.sorte == PATRON_SYNTAXE ? c->syntaxe : r.sorte == PATRON_MISE_EN_PAGE ? c->mise_en_page : c->interface;
    // Here a present but empty field value is also filled, unlike in prendre.
    if (dessus) cible = ref;
    else if (!cible || cible->empty()) cible = ref;
    return 1;
}

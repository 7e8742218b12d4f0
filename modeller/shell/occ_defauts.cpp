/*
** modeller/shell/occ_defauts.cpp  --  the defaults of new projects, models, schemas and diagrams
**
** Run by the update trigger on every new project, model, schema and diagram
** (whatever made it: File > New, a copy, an import), so only attributes left
** null are filled.  A new root schema receives its built-in rows (symbols and
** action categories), a new diagram its box presentation and the display
** settings of the diagram it is derived from.
**
** Interface (depot_aides.h):  occ_defauts_base_init, occ_nouvelle_init
*/
#include "modeller/integration/schemas/schemas.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/occs_listes.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Fills what a new occurrence still has null, in two passes: occ_defauts_base_init writes the
// attributes that many concepts share, then occ_nouvelle_init adds the part special to schemas or
// diagrams. Attributes are mostly looked up by name, and nul answers false for an absent one, so
// the first pass serves concepts that lack some of them. The diagram pass draws on the parent
// schema's first diagram before the built-in defaults, and both special passes may create further
// rows through the data lists.
bool nul(bd_base* base, const ii* occ, const meta_attr* a)
{
    return a && shell::est_nul(base, occ, a);
}

/* The next free `numero` among the owner's members of the same concept. */
uint32_t numero_libre(bd_base* base, const ii* occ, const meta_comp* c, const meta_attr* numero)
{
    // Without an owner link, an owner or a member attribute there is nothing to count against, and
    // the number is 1.
    ii proprietaire{};
    if (!c->pmetoile || !bdut_join(base, occ, c->pmetoile, &proprietaire)) return 1;
    const meta_attr* membres = c->pmetoile->pmdir && c->pmetoile->pmdir->pmdir_dest ? c->pmetoile->pmdir->pmdir_dest->pmattr
                                                                                     : nullptr;
    if (!membres) return 1;
    // The result is one above the highest number in use, so gaps are not filled again: siblings 1,
    // 2 and 5 give 6, and an only member gets 1. The occurrence itself is passed over by its
    // object.
    uint32_t max = 0;
    ii_enum e;
    ii x{};
    ii_enum_debut(base, &e, 0, &proprietaire, membres, &x);
    while (ii_enum_suivant(&e)) {
        if (x.objet == occ->objet) continue;
        bd_valeur v{};
        bdut_consulter(base, &x, numero, &v);
        max = std::max(max, shell::entier_de(v));
    }
    ii_enum_fin(&e);
    return max + 1;
}

void ecrire_fonte(bd_base* base, const ii* occ, const meta_attr* a, const val_fonte& f)
{
    bd_valeur v{};
    v.type = a->pmtype;
    val_fonte copie = f;
    // The name goes through text so that the copy holds an identifier obtained from this base's
    // context; the shared default behind f is left as it was.
    char face[STR_TAILLE_VALEUR] = "";
    ident_to_str(base->ctx, face, &f.nom);
    str_to_ident(base->ctx, &copie.nom, face);
    std::memcpy(bd_val(&v), &copie, sizeof copie);
    bdut_modifier(base, occ, a, &v);
}

void ecrire_couleur(bd_base* base, const ii* occ, const meta_attr* a, const val_couleur& c)
{
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &c, sizeof c);
    bdut_modifier(base, occ, a, &v);
}

/* The first diagram of the parent representation of `r`, or a null identifier. */
ii diagramme_source(bd_base* base, const ii* r)
{
    ii parent{}, source{};
    // Flagged null before the first join, so a root schema, which has no parent, returns a null
    // identifier straight away.
    source.flags = II_NUL;
    if (!bdut_join(base, r, shell::attr("repres_velq", "le_repres_velq_su"), &parent)) return source;
    bdut_join(base, &parent, shell::attr("repres_velq", "les_diagramme"), &source);
    return source;
}

/* A presentation serves one diagram, and the schema's presentations are
** found by name: a second diagram of the schema would find the first one's
** "Standard" and be left without any.  Its rows take the first free name. */
void contenu_creer(bd_base* base, const ii* r, const ii* d)
{
    const meta_comp* contenu = shell::comp("contenu");
    const meta_attr* nom = shell::attr("contenu", "nom");
    std::string texte = shell::liste(LISTE_CONTENU_PREMIERE, 1);
    bd_valeur libre{};
    uint32_t compteur = 0;
    bdut_gen_nom_unique(base, r, contenu, nom, texte.c_str(), ' ' | BD_NOM_BASE_D_ABORD, &compteur, &libre);
    libre.type = nom->pmtype;
    char choisi[STR_TAILLE_VALEUR] = "";
    to_str(base->ctx, choisi, libre.type, bd_val(&libre));
    // The generated value is released once its text is in choisi; from here on the name travels as
    // plain characters.
    bd_mem_incr_decr(base->ctx, &libre, 0);
    occs_map* map = occs_map_allouer();
    a_la_sortie liberer([&] { occs_map_liberer(map); });
    // Row 0 is the key occs_listes_lire gives to a list that holds a single occurrence. The name
    // must be in the map before the load, because it is applied just before the row's key is
    // sought.
    occs_map_nom_poser(map, LISTE_CONTENU_PREMIERE, 0, choisi);
    occs_listes_charger(base, map, nullptr, LISTE_CONTENU_PREMIERE, LISTE_CONTENU_DERNIERE, r, d);
}

void diagramme_init(bd_base* base, const ii* d)
{
    const meta_attr* le_repres = shell::attr("diagramme", "le_repres_velq");
    ii r{};
    // A diagram not yet linked to a schema gets none of these defaults.
    if (!bdut_join(base, d, le_repres, &r)) return;
    const meta_attr* s_nom = shell::attr("diagramme", "s_nom");
    if (nul(base, d, s_nom)) {
        bd_valeur nom{};
        uint32_t compteur = 0;
        std::string texte = shell::liste(LISTE_DIAGRAMME_NOMS, 0);
        bdut_gen_nom_unique(base, &r, shell::comp("diagramme"), s_nom, texte.c_str(), 0, &compteur, &nom);
        nom.type = s_nom->pmtype;
        bdut_modifier(base, d, s_nom, &nom);
    }
    ii source = diagramme_source(base, &r);
    uint32_t nb = 0;
    const vue_ligne* table = vue_table(&nb);
    for (uint32_t i = 0; i < nb; ++i) {
        // The table holds rows for other concepts too; only the diagram's own are taken.
        if (std::strcmp(table[i].nom_concept, "diagramme") != 0) continue;
        const meta_attr* a = shell::attr_si("diagramme", table[i].attribut);
        if (!a || !nul(base, d, a)) continue;
        // The source diagram has priority: the table's default is written only when
        // attr_copier_si_nul returns non-zero, and a zero result ends this attribute's turn.
        if (!attr_copier_si_nul(base, d, a, &source)) continue;
        if (a->pmtype->define == 8 || a->pmtype->define == 9) continue; /* no default text */
        shell::ecrire_entier(base, d, a, table[i].defaut);
    }
    // Same precedence as in the loop above, but with a fixed default of 1.
    const meta_attr* ajouter = shell::attr("diagramme", "s_ajouter_rg");
    if (nul(base, d, ajouter) && attr_copier_si_nul(base, d, ajouter, &source)) shell::ecrire_entier(base, d, ajouter, 1);
    repres_notation_defaut_ecrire(base, d);
    if (shell::est_nul(base, d, shell::attr("diagramme", "le_contenu"))) contenu_creer(base, &r, d);
}

void schema_init(bd_base* base, const ii* r)
{
    const meta_attr* est_diagramme = shell::attr("repres_velq", "est_diagramme");
    bd_valeur v{};
    bdut_consulter(base, r, est_diagramme, &v);
    bool nulle = v.flags & BD_VAL_NUL;
    // Three cases: an explicit 0 stops here with nothing created, a null becomes 1, and any other
    // value is kept as it is.
    if (!nulle && shell::entier_de(v) == 0) return;
    if (nulle) shell::ecrire_entier(base, r, est_diagramme, 1);
    schema_creer_defauts(base, r);
    // Schemas that have a parent stop here; the built-in rows below belong to the root alone.
    if (!shell::est_nul(base, r, shell::attr("repres_velq", "le_repres_velq_su"))) return;
    uint32_t nb = 0;
    // A root that already has action categories, such as a copied one, receives neither the
    // symbols nor the categories a second time.
    bdut_nb_voisins(base, r, shell::attr("repres_velq", "les_categ_action"), &nb);
    if (nb) return;
    // Both loads share one map so that a category row can link to a symbol row. The symbols have
    // to come first, since champ leaves a link null when its row is not in the map yet.
    occs_map* map = occs_map_allouer();
    a_la_sortie liberer([&] { occs_map_liberer(map); });
    occs_listes_charger(base, map, nullptr, LISTE_SYMBOLES, LISTE_SYMBOLES, r);
    occs_listes_charger(base, map, nullptr, LISTE_CATEG_PREMIERE, LISTE_CATEG_DERNIERE, r);
}

}  // namespace

void occ_defauts_base_init(bd_base* base, const ii* occ, uint32_t liste_noms, uint32_t liste_produit)
{
    contexte_module* ctx = base->ctx;
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    if (!c) return;
    auto a = [&](const char* nom) { return bd_pmattr_from_nom_tf(ctx, c, nom, bd_tool_filter(ctx)); };
    if (const meta_attr* nom = a("nom"); nul(base, occ, nom)) {
        ii proprietaire{};
        bool a_proprio = c->pmetoile && bdut_join(base, occ, c->pmetoile, &proprietaire);
        bd_valeur v{};
        // With an owner the name is generated against that owner; without one, a null owner is
        // passed.
        nom_unique_generer(base, a_proprio ? &proprietaire : nullptr, c, liste_noms, &v);
        bdut_modifier(base, occ, nom, &v);
    }
    uint32_t aujourdhui = today_to_pkdate(ctx);
    for (const char* date : {"date_creation", "date_modif"})
        if (const meta_attr* d = a(date); nul(base, occ, d)) shell::ecrire_entier(base, occ, d, aujourdhui);
    if (const meta_attr* u = a("unite_mesure"); nul(base, occ, u)) shell::ecrire_entier(base, occ, u, env().unite);
    if (const meta_attr* v = a("version"); nul(base, occ, v)) {
        std::string t = shell::liste(liste_produit, 1);
        // An empty product entry leaves the version null instead of writing an empty text.
        if (!t.empty()) shell::ecrire_texte(base, occ, v, t.c_str());
    }
    for (meta_attr* x : c->ppmattr) {
        if (!x->pmtype || x->pmcomposante || !nul(base, occ, x)) continue;
        // The choice rests on the attribute's type, not its name: every null attribute of type 18
        // takes the default font and of type 19 the default colour, unless it has a pmcomposante.
        if (x->pmtype->define == 18) ecrire_fonte(base, occ, x, env().fonte_defaut);
        else if (x->pmtype->define == 19) ecrire_couleur(base, occ, x, env().couleur_defaut);
    }
    if (const meta_attr* n = a("numero"); nul(base, occ, n)) shell::ecrire_entier(base, occ, n, numero_libre(base, occ, c, n));
}

void occ_nouvelle_init(bd_base* base, const ii* occ)
{
    occ_defauts_base_init(base, occ, LISTE_NOMS_DEFAUT, LISTE_PRODUIT);
    // Concepts are compared by descriptor address. Any concept other than these two, a project or
    // a model for instance, is finished after the shared defaults.
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    if (c == shell::comp("repres_velq")) schema_init(base, occ);
    else if (c == shell::comp("diagramme")) diagramme_init(base, occ);
}

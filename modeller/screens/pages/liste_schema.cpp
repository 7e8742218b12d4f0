/*
** modeller/screens/pages/liste_schema.cpp  --  lists whose rows belong to schemas: the current one first
**
** A user, a domain or a category is shared by the schemas of a project, so
** the lists of what uses it mix rows of several schemas, even of several
** models.  The rows of the schema the screen shows come first; the others
** follow in their own order, named with their model and project, and cannot
** be selected: editing them from here would change another schema behind the
** user's back.  Typical load: tens of rows, one schema read per row.
**
** Interface (pages_schema.h):  liste_lignes_schema, listes_schema_lier
** Calls:  modeller/screens (the list's default rows, its row procedure), modeller/diagram (the
**         current schema)
*/
#include "modeller/screens/pages/pages_int.h"

#include "modeller/diagram/diagramme.h"

#include "platform/base/str_fmt.h"
#include "repository/store/meta_image.h"

#include <cstring>
#include <vector>

using namespace psch;

namespace {

constexpr uint32_t TEXTE_AUTRE_SCHEMA = 8012;   /* " (^0, ^1)": the row's model and project */

/* The schema the screen shows: the single occurrence of its table of schemas; a
** screen without one follows the diagram in front. */
bool schema_de_l_ecran(ecran_donnees* s, ii* schema)
{
    *schema = ii_de_objet(0);
    if (const meta_table* t = table_non_primaire(s->ecran, C("repres_velq")))
        return table_occ_unique(s, t, schema) && !ii_est_nul(schema);
    return schema_courant_get(schema) && !ii_est_nul(schema);
}

/* Whether a row belongs to a schema other than `courant`; a row without a
** schema counts as the screen's own. */
bool d_un_autre_schema(bd_base* b, const ii& ligne, const ii& courant, ii* schema = nullptr)
{
    ii x{};
    if (!suivre(b, ligne, lien_schema(comp_de(b, ligne)), &x)) return false;
    if (schema) *schema = x;
    return !meme(x, courant);
}

ii ligne_de(ecran_donnees* s, const meta_element* liste, uint32_t k)
{
    auto* z = static_cast<zone_liste*>(zone(s, liste));
    if (k >= z->nb_lignes || !z->lignes) return ii_de_objet(0);
    return ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(ctx(), z->lignes, k)));
}

/* " (model, project)" of a schema, from the resources. */
std::string suffixe(bd_base* b, const ii& schema)
{
    ii modele{}, projet{};
    bd_modele_from_repvlq(b, &modele, &schema);
    bd_get_ii_projet_from_ii(b, &projet, &schema);
    bd_valeur nm{}, np{};
    nm.flags = np.flags = BD_VAL_NUL;
    if (!ii_est_nul(&modele)) bdut_consulter(b, &modele, A("repres_velq", "nom"), &nm);
    if (!ii_est_nul(&projet)) bdut_consulter(b, &projet, A("projet", "nom"), &np);
    const bd_valeur* am = (nm.flags & BD_VAL_NUL) ? nullptr : &nm;
    const bd_valeur* ap = (np.flags & BD_VAL_NUL) ? nullptr : &np;
    std::string t = str_fmt_texte(ctx(), shell::chaine(TEXTE_AUTRE_SCHEMA).c_str(), am, ap);
    bd_mem_incr_decr(ctx(), &nm, 0);
    bd_mem_incr_decr(ctx(), &np, 0);
    return t;
}

int ligne_proc(ecran_donnees* s, const meta_element* liste, int message, void* donnees)
{
    ii courant{};
    if (!schema_de_l_ecran(s, &courant)) return 1;
    switch (message) {
    case LIGNE_TEXTE: {
        auto* lt = static_cast<ligne_texte*>(donnees);
        if (!(lt->colonne->flags & EF_COLONNE)) return 1;
        ii o = ligne_de(s, liste, lt->ligne), schema{};
        if (!ii_est_nul(&o) && bd_pii_existe(s->base, &o) && d_un_autre_schema(s->base, o, courant, &schema))
            *lt->texte += suffixe(s->base, schema);
        return 1;
    }
    case LIGNE_CHOISIR: {
        ii o = ligne_de(s, liste, *static_cast<const uint32_t*>(donnees));
        return ii_est_nul(&o) || !bd_pii_existe(s->base, &o) || !d_un_autre_schema(s->base, o, courant) ? 1 : 0;
    }
    default: return 1;
    }
}

/* The lists of what uses a shared occurrence, by the link of their rows. */
constexpr const char* LISTES[][2] = {
    {"colonne", "le_domaine"},        {"colonne", "le_item_commun"},   {"comp_table", "le_composante_origi"},
    {"comp_table", "le_categ_corresp"}, {"action", "le_categ_action"}, {"colonne", "le_defaut"},
    {"colonne", "le_rule"},           {"table", "le_user"},            {"index", "le_user"},
    {"procedure", "le_user"},         {"sequence", "le_user"},
};

}  // namespace

int liste_lignes_schema(void* ecran, const meta_element* liste, hmem* lignes)
{
    auto* s = static_cast<ecran_donnees*>(ecran);
    if (!s || !liste || !lignes || !*lignes) return 0;
    liste_lignes_defaut(s, liste, *lignes);
    liste_lignes_trier(s, liste, *lignes);
    auto* z = static_cast<zone_liste*>(zone(s, liste));
    z->proc_ligne = nullptr;
    ii courant{};
    if (!schema_de_l_ecran(s, &courant)) return LISTE_LIGNES_ORDONNEES;
    contexte_module* c = ctx();
    std::vector<db_objet> propres, autres;
    for (uint32_t k = 0; k < vec_get_nb(c, *lignes); ++k) {
        db_objet x = *static_cast<const db_objet*>(vec_get_ptr(c, *lignes, k));
        (d_un_autre_schema(s->base, ii_de_objet(x), courant) ? autres : propres).push_back(x);
    }
    if (autres.empty()) return LISTE_LIGNES_ORDONNEES;
    uint32_t k = 0;
    for (const std::vector<db_objet>* groupe : {&propres, &autres})
        for (db_objet x : *groupe) *static_cast<db_objet*>(vec_get_ptr(c, *lignes, k++)) = x;
    z->proc_ligne = &ligne_proc;
    return LISTE_LIGNES_ORDONNEES;
}

void listes_schema_lier()
{
    meta_modele* mm = meta_courant(ctx());
    if (!mm) return;
    std::vector<const meta_attr*> liens;
    for (const auto& l : LISTES)
        if (const meta_attr* a = A(l[0], l[1])) liens.push_back(a);
    for (const meta_table& t : meta_records<meta_table>(mm))
        for (const meta_element* e : t.ppmelement) {
            if (e->type != GENRE_LISTE || !e->pmrubrique) continue;
            for (const meta_attr* a : liens)
                if (e->pmattr == a) liste_pfn_build_lier(&t, a, &liste_lignes_schema);
        }
}

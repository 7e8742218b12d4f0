/*
** targets/common/cible_tsql_generer.cpp  --  the kinds the SQL Server and Sybase libraries generate alike
**
** Rules and defaults are created then bound, or unbound then dropped,
** through the library's own binding (the two differ there); user data
** types are the target's domains named apart from their base type.
**
** Interface (cible_tsql.h):  cible_tsql_regles_ou_defauts, cible_tsql_gen_user_data_type
*/
#include "targets/common/cible_tsql.h"

#include <vector>

/* Rules and defaults: created then bound, or unbound then dropped. */
void cible_tsql_regles_ou_defauts(cible_descripteur* d, int32_t creer, int32_t genre, bool lies, const meta_attr* les,
                                  const char* t_creer, const char* t_detruire,
                                  void (*lier)(cible_descripteur*, const meta_attr*, int32_t),
                                  const meta_attr* par_domaines, const meta_attr* par_colonnes)
{
    if (!(d->gen_flags & cible_bit(genre))) return;
    std::vector<ii> tous = cible_voisins(d->db, &d->project_ii, les);
    if (creer) {
        for (ii r : tous) {
            cible_commentaire_objet(d, &r, genre);
            cible_templ(d, t_creer, &r);
        }
        if (lies) {
            lier(d, par_domaines, 1);
            lier(d, par_colonnes, 1);
        }
        return;
    }
    if (lies) {
        lier(d, par_domaines, 0);
        lier(d, par_colonnes, 0);
    }
    for (ii r : tous) {
        cible_commentaire_objet(d, &r, genre);
        cible_templ(d, t_detruire, &r);
    }
}

/* The user data types of the target's domains: every domain named apart from its type when `tous_types_user`. */
void cible_tsql_gen_user_data_type(const cible_tsql_meta& m, cible_descripteur* d, int32_t creer, bool tous_types_user)
{
    if (!(d->gen_flags & cible_bit(CIBLE_DOMAINE))) return;
    for (ii dom : cible_voisins(d->db, &d->target_ii, m.sgbd_les_domaine)) {
        ii tb{};
        if (cible_nul(d->db, &dom, m.domaine_nom_code) || !cible_joindre(d->db, &dom, m.domaine_le_type_base, &tb) ||
            cible_nul(d->db, &tb, m.type_base_nom_code))
            continue;
        if (cible_texte(d->db, &dom, m.domaine_nom_code) == cible_texte(d->db, &tb, m.type_base_nom_code)) continue;
        bool utilisateur = tous_types_user || !cible_texte(d->db, &dom, m.domaine_s_user_type).empty();
        if (!utilisateur) continue;
        cible_commentaire_objet(d, &dom, CIBLE_DOMAINE);
        cible_templ(d, creer ? "create_user_type" : "drop_user_type", &dom);
    }
}

/*
** modeller/shell/fontes_upgrade.cpp  --  model upgrade steps that fill font rows
**
** Models written before a diagram's fonts carried their own faces, prefixes
** and styles get them here: the environment's fonts for the faces left null,
** and the prefixes and styles of a range of font numbers from a string list
** (six entries per font: entry 3's second character is the style digit,
** entry 4 the prefix).
**
** Interface (occs_listes.h):  fontes_upgrade_defauts, fontes_upgrade_table
*/
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/occs_listes.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/str.h"
#include "platform/base/vec.h"
#include "repository/api/ii_membres.h"

#include <cstring>
#include <vector>

namespace {

/* Every font of every diagram of every schema of the model. */
std::vector<ii> fontes_du_modele(bd_base* base, const ii* modele)
{
    std::vector<ii> fontes;
    ii role{}, racine{};
    if (!bdut_join(base, modele, shell::attr("represent", "le_role"), &role)) return fontes;
    schema_racine_get(base, &racine, &role);
    hmem famille = bd_allouer_vec_repvlq(base, &racine);
    a_la_sortie liberer([&] { vec_liberer(base->ctx, famille); });
    for (uint32_t i = 0; i < vec_get_nb(base->ctx, famille); ++i) {
        ii schema{};
        schema.type = bd_type_ii();
        ii_poser(&schema, *static_cast<db_objet*>(vec_get_ptr(base->ctx, famille, i)));
        for (const ii& d : ii_membres(base, &schema, shell::attr("repres_velq", "les_diagramme")))
            for (const ii& f : ii_membres(base, &d, shell::attr("diagramme", "les_fonte"))) fontes.push_back(f);
    }
    return fontes;
}

}  // namespace

void fontes_upgrade_defauts(bd_base* base, const ii* modele)
{
    const meta_attr* fonte = shell::attr("fonte", "fonte");
    const meta_attr* style = shell::attr("fonte", "style_add");
    for (const ii& f : fontes_du_modele(base, modele)) {
        if (shell::est_nul(base, &f, fonte)) {
            bd_valeur v{};
            v.type = fonte->pmtype;
            val_fonte copie = env().fonte_dialogue;
            char face[STR_TAILLE_VALEUR] = "";
            ident_to_str(base->ctx, face, &copie.nom);
            str_to_ident(base->ctx, &copie.nom, face);
            std::memcpy(bd_val(&v), &copie, sizeof copie);
            bdut_modifier(base, &f, fonte, &v);
        }
        if (shell::est_nul(base, &f, style)) shell::ecrire_entier(base, &f, style, env().style_defaut);
    }
}

void fontes_upgrade_table(bd_base* base, const ii* modele, uint32_t nb, uint32_t premier, uint32_t liste)
{
    const meta_attr* numero = shell::attr("fonte", "numero");
    const meta_attr* prefix = shell::attr("fonte", "prefix");
    const meta_attr* style = shell::attr("fonte", "style_add");
    const meta_attr* montre = shell::attr("fonte", "prefix_disp");
    for (const ii& f : fontes_du_modele(base, modele)) {
        bd_valeur n{}, s{};
        bdut_consulter(base, &f, numero, &n);
        bdut_consulter(base, &f, style, &s);
        uint32_t no = shell::entier_de(n);
        bool dans = !(n.flags & BD_VAL_NUL) && no >= premier && no < premier + nb;
        if (!dans || !shell::est_nul(base, &f, prefix) || shell::entier_de(s) != 0) {
            shell::ecrire_entier(base, &f, montre, 1);
            continue;
        }
        shell::ecrire_entier(base, &f, montre, 0);
        uint32_t base_entree = (no - premier) * 6;
        std::string texte = shell::liste(liste, base_entree + 4);
        if (!texte.empty()) shell::ecrire_texte(base, &f, prefix, texte.c_str());
        std::string st = shell::liste(liste, base_entree + 3);
        if (st.size() >= 2 && st[1] >= '0' && st[1] <= '9') shell::ecrire_entier(base, &f, style, uint32_t(st[1] - '0'));
    }
}

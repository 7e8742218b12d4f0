/*
** addins/pbuilder/pb_tables.cpp  --  allocation and release of the generation tables
**
** A run (and a Validate) copies the model into these tables between one
** tables_generation_allouer and one tables_generation_liberer; between two
** runs no table exists, so a run never sees the rows of the one before.
** The conversion buffer of the output writer is taken with them and stays
** locked for the run.
**
** Interface (pb_int.h, pb_tables.h):  tables_generation_allouer,
**     tables_generation_liberer, the tables gen_*, the current indexes,
**     gen_tampon_mthd
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/mm.h"

#include <cstdlib>

hmem gen_table, gen_colonne, gen_module, gen_action, gen_fenetre, gen_action_fenetre, gen_texte, gen_contrainte,
    gen_champ, gen_regle_champ, gen_domaine, gen_domaine_valeur, gen_lien, gen_navigation, gen_fonction,
    gen_parametre, gen_propriete, gen_propriete_colonne;
int32_t gen_module_courant = -1, gen_table_courante, gen_fenetre_courante, gen_action_courante;
char* gen_tampon_mthd;

namespace {

constexpr uint32_t TAG_MTHD = 0x4D544844;   /* "MTHD" */
hmem g_mthd;

/* Room grows by as many rows as fit in 16384 bytes. */
hmem creer(uint32_t taille)
{
    hmem v = 0;
    vec_allouer(g_pb.ctx, &v, 0, taille, 16384 / taille, 0);
    return v;
}

void liberer(hmem& table)
{
    vec_liberer(g_pb.ctx, table);
    table = 0;
}

template <class T>
void textes_liberer(hmem table)
{
    for (int32_t i = 0, n = gen_nb(table); i < n; ++i) {
        T* ligne = static_cast<T*>(vec_get_ptr(g_pb.ctx, table, uint32_t(i)));
        std::free(ligne->texte);
        ligne->texte = nullptr;
    }
}

}  // namespace

int16_t tables_generation_allouer()
{
    /* Tables a failed run left behind are not carried into this one. */
    if (gen_table || g_mthd) tables_generation_liberer();
    gen_table = creer(sizeof(gen_table_ligne));
    gen_colonne = creer(sizeof(gen_colonne_ligne));
    gen_module = creer(sizeof(gen_module_ligne));
    gen_action = creer(sizeof(gen_action_ligne));
    gen_fenetre = creer(sizeof(gen_fenetre_ligne));
    gen_action_fenetre = creer(sizeof(gen_action_fenetre_ligne));
    gen_texte = creer(sizeof(gen_texte_ligne));
    gen_contrainte = creer(sizeof(gen_contrainte_ligne));
    gen_champ = creer(sizeof(gen_champ_ligne));
    gen_regle_champ = creer(sizeof(gen_regle_champ_ligne));
    gen_domaine = creer(sizeof(gen_domaine_ligne));
    gen_domaine_valeur = creer(sizeof(gen_domaine_valeur_ligne));
    gen_lien = creer(sizeof(gen_lien_ligne));
    gen_navigation = creer(sizeof(gen_navigation_ligne));
    gen_fonction = creer(sizeof(gen_fonction_ligne));
    gen_parametre = creer(sizeof(gen_parametre_ligne));
    gen_propriete = creer(sizeof(gen_propriete_ligne));
    gen_propriete_colonne = creer(sizeof(gen_propriete_ligne));
    g_mthd = mm_alloc(g_pb.ctx, TAG_MTHD, GEN_TAMPON_MTHD, 1);
    gen_tampon_mthd = g_mthd ? static_cast<char*>(mm_lock(g_pb.ctx, g_mthd)) : nullptr;
    if (!gen_tampon_mthd) return 0;
    gen_module_courant = -1;
    gen_table_courante = 0;
    gen_fenetre_courante = 0;
    gen_action_courante = 0;
    return 1;
}

void tables_generation_liberer()
{
    liberer(gen_table);
    liberer(gen_colonne);
    for (int32_t i = 0, n = gen_nb(gen_module); i < n; ++i) {
        gen_module_ligne* m = static_cast<gen_module_ligne*>(vec_get_ptr(g_pb.ctx, gen_module, uint32_t(i)));
        std::free(m->notice);
        m->notice = nullptr;
    }
    liberer(gen_module);
    liberer(gen_action);
    liberer(gen_fenetre);
    liberer(gen_action_fenetre);
    textes_liberer<gen_texte_ligne>(gen_texte);
    textes_liberer<gen_contrainte_ligne>(gen_contrainte);
    liberer(gen_texte);
    liberer(gen_contrainte);
    liberer(gen_champ);
    liberer(gen_regle_champ);
    liberer(gen_domaine);
    liberer(gen_domaine_valeur);
    liberer(gen_lien);
    liberer(gen_navigation);
    liberer(gen_fonction);
    liberer(gen_parametre);
    liberer(gen_propriete);
    liberer(gen_propriete_colonne);
    if (g_mthd) {
        if (gen_tampon_mthd) mm_unlock(g_pb.ctx, g_mthd);
        mm_decr_refc(g_pb.ctx, g_mthd);
    }
    g_mthd = 0;
    gen_tampon_mthd = nullptr;
}

/*
** modeller/modelfile/modele_fermer.cpp  --  a model's chunks unloaded; the project's word delimiters
**
** Closing the last model of the shared work database frees the database:
** the next model opened from a file makes a new one.  The delimiters of a
** project are the word breaks the user adds to the application's; old
** model files carried them in a section of their own, they now live in
** the project's `delim`.
**
** Interface (modele_fic.h):  modele_fermer_base, wordbreaks_modele_lire, wordbreaks_modele_appliquer,
**     wordbreaks_utilisateur_get, wordbreaks_modele_ecrire
** Calls:  repository (chunks, transactions), car_plateforme.cpp, modeller/shell (process_db_error)
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstring>

namespace {

constexpr size_t DELIM_MODELE_MAX = 240;

}  // namespace

void modele_fermer_base(const ii* modele)
{
    contexte_module* ctx = mf::ctx();
    bd_base* base = data_base_courante(ctx);
    if (!base || !modele || ii_est_nul(modele)) return;
    ii projet{};
    bdut_join(base, modele, mf::attr("repres_velq", "le_projet"), &projet);
    bool liberer = base == mf::base_travail_si() && bd_get_nb_projet(base) == 1 && !ii_est_nul(&projet) &&
                   bd_get_nb_modele(base, &projet) == 1;
    if (bdut_is_chunk(base, modele)) {
        bd_remove_ii_chunk2(base, modele, 1);
        data_base_switch(base);
    }
    if (!ii_est_nul(&projet) && bdut_is_chunk(base, &projet) && bd_get_nb_modele(base, &projet) == 0)
        bd_remove_ii_chunk2(base, &projet, 1);
    if (liberer) base_travail_liberer();
}

std::string wordbreaks_modele_lire(bd_base* base, const ii* projet)
{
    bd_valeur v{};
    bdut_consulter(base, projet, mf::attr("projet", "delim"), &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL)) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h && mm_est_valide(h)) t = static_cast<const char*>(mm_ptr(mf::ctx(), h));
    }
    bd_mem_incr_decr(mf::ctx(), &v, 0);
    return t.substr(0, DELIM_MODELE_MAX);
}

std::string wordbreaks_modele_appliquer(bd_base* base, const ii* projet)
{
    voisin::add_wordbreaks(wordbreaks_modele_lire(base, projet).c_str(), 0);
    return voisin::get_wordbreaks();
}

std::string wordbreaks_utilisateur_get(bd_base* base, const ii* projet)
{
    voisin::add_wordbreaks(wordbreaks_modele_lire(base, projet).c_str(), 0);
    return voisin::get_userwordbreaks();
}

int wordbreaks_modele_ecrire(bd_base* base, const ii* projet, const char* texte)
{
    contexte_module* ctx = mf::ctx();
    const meta_attr* a = mf::attr("projet", "delim");
    data_base_switch(base);
    erreur_cadre cadre(ctx);
    try {
        bd_log_debut_nommer(base, nullptr);
        bd_valeur v{};
        v.type = a->pmtype;
        if (!texte || !*texte || from_str(ctx, bd_val(&v), v.type, texte) != 0) v.flags = BD_VAL_NUL;
        bdut_modifier(base, projet, a, &v);
        bd_log_fin2(base, 0);
        on_error_pop(ctx, &cadre);
        return 1;
    } catch (const erreur_qor& e) {
        return erreur_vers_depot(cadre, e);
    }
}

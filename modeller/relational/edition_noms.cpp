/*
** modeller/relational/edition_noms.cpp  --  names of copies, name marks, identifier copies, alerts
**
** Interface (edition.h):  occ_id_copier, marqueur_get, nom_unique_former, alerte_fmt
** Also (relationnel_int): ed::nom_libre
*/
#include "modeller/relational/edition_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstring>
#include <string>

namespace ed {

std::string remplacer(std::string texte, const char* marque, const std::string& par)
{
    size_t i = texte.find(marque);
    if (i != std::string::npos) texte.replace(i, std::strlen(marque), par);
    return texte;
}

std::string nom_libre(bd_base* base, const ii* proprietaire, const meta_attr* collection, const meta_attr* a,
                      const std::string& debut, const char* separateur, uint32_t premier, const ii* sauf)
{
    /* The repository's generator cuts the beginning, on a character's
    ** boundary, so that the number fits what the attribute stores, and
    ** looks names up as they are stored: a name cut here by bytes came back
    ** cut again when written, the number gone, and was refused as a
    ** duplicate when the transaction ended.  The occurrence being named has
    ** no name yet, so it meets no other. */
    const meta_comp* membres = collection && collection->pmdir ? collection->pmdir->pmcomp_dest : nullptr;
    if (membres && (!separateur[0] || !separateur[1]) && premier > 0) {
        uint32_t compteur = premier - 1;
        bd_valeur v{};
        bdut_gen_nom_unique(base, proprietaire, membres, a, debut.c_str(), uint8_t(separateur[0]), &compteur, &v);
        std::string nom = texte(base, v);
        bd_mem_incr_decr(base->ctx, &v, 0);
        return nom;
    }
    for (uint32_t n = premier;; ++n) {
        std::string suffixe = separateur + std::to_string(n);
        std::string tete = debut.substr(0, BD_NOM_UNIQUE_MAX - std::min<size_t>(BD_NOM_UNIQUE_MAX, suffixe.size()));
        std::string nom = tete + suffixe;
        if (!membre_avec(base, proprietaire, collection, a, nom, sauf)) return nom;
    }
}

}  // namespace ed

void occ_id_copier(bd_valeur* destination, const bd_valeur* source)
{
    *destination = *source;
    bd_mem_incr_decr(qor_ctx(), destination, 1);
}

char* marqueur_get(char* sortie, int genre)
{
    sortie[0] = '\0';
    if (genre >= 1 && genre <= 3) str_ncpy(qor_ctx(), sortie, marques_noms(genre - 1), 5);
    return sortie;
}

void nom_unique_former(const ii* table, const char* prefixe, const meta_attr* attribut, const bd_valeur* voulu,
                       bd_valeur* sortie)
{
    bd_base* base = base_courante();
    contexte_module* ctx = base->ctx;
    if (!voulu || (voulu->flags & BD_VAL_NUL)) {
        *sortie = cpt::nul(attribut);
        return;
    }
    const meta_attr* colonnes = cpt::ref_attr{"table", "les_colonne"}();
    std::string nom = ed::texte(base, *voulu);
    if (!ed::membre_avec(base, table, colonnes, attribut, nom, nullptr)) {
        occ_id_copier(sortie, voulu);
        return;
    }
    bool code = attribut == cpt::ref_attr{"colonne", "nom_code"}();
    std::string forme = cpt::liste_texte(LISTE_NOMS_COPIE, code ? 1 : 0);
    std::string t = ed::remplacer(ed::remplacer(forme, "^0", nom), "^1", prefixe ? prefixe : "");
    /* Looked up as it will be stored: a prefixed name of full length is cut
    ** when written, and uncut it met no column though its cut form was taken. */
    bd_valeur stocke = cpt::nul(attribut);
    stocke.flags = 0;
    if (from_str(ctx, bd_val(&stocke), attribut->pmtype, t.c_str()) == 0) {
        t = ed::texte(base, stocke);
        bd_mem_incr_decr(ctx, &stocke, 0);
    }
    if (ed::membre_avec(base, table, colonnes, attribut, t, nullptr)) t = ed::nom_libre(base, table, colonnes, attribut, t, "", 1, nullptr);
    *sortie = cpt::nul(attribut);
    sortie->flags = 0;
    if (from_str(ctx, bd_val(sortie), attribut->pmtype, t.c_str()) != 0) *sortie = cpt::nul(attribut);
}

int alerte_fmt(int32_t liste, int32_t titre, int32_t message, int boutons, int defaut, int annuler, const char* a0,
               const char* a1, const char* a2)
{
    contexte_module* ctx = qor_ctx();
    auto texte = [&](int32_t index) {
        char brut[1024] = "";
        if (liste == -1) sys_get_str2(ctx, nullptr, brut, sizeof brut, uint32_t(index));
        else sys_get_str_ind2(ctx, nullptr, brut, sizeof brut, uint32_t(liste), uint32_t(index));
        char t[241] = "";
        str_fmt(ctx, t, sizeof t, brut, a0 ? a0 : "", a1 ? a1 : "", a2 ? a2 : "");
        return std::string(t);
    };
    std::string t = titre == -1 ? std::string() : texte(titre);
    std::string m = texte(message);
    return dlg_alerte2(ctx, titre == -1 ? nullptr : t.c_str(), m.c_str(), 0, boutons, defaut, annuler);
}

/*
** addins/uniface/inv_patrons.cpp  --  template records (D, Y, L, I): domains of the new DBMS and base types
**
** A template becomes a domain that columns find by name; its Uniface data
** type becomes a base type of the project, made once for all the
** templates that share it.
*/
#include "addins/uniface/uni_int.h"

#include <cstring>

namespace {

// Reads one template record and stores it as a domain of the new DBMS. cif_gabarit_lire gathers
// the properties into this struct, then cif_domaine_creer finds or makes the base type, adds the
// domain and links the two. The final name comes back through the struct, since it may have been
// altered to be unique, and is used to apply the user properties. Field records look domains up by
// name, so templates have to be read before them.
struct patron_valeurs : cif_valeurs_communes {
    std::string type_nom, type_code, gabarit;
};

/* 1 when a base type was made. */
int cif_domaine_creer(patron_valeurs& v, cif_requete* r)
{
    int cree = 0;
    ii type{};
    const ii& projet = g_inverse.projet;
    if (!v.type_nom.empty()) {
        // The base type is settled in a transaction ahead of the domain's, so that `type` is
        // filled when the domain links to it. Without a type name this is skipped and the domain
        // gets no base type.
        inv_transaction([&] {
            type = inv_par_nom(projet, "type_base", "les_type_base", "nom", v.type_nom);
            // An existing type is reused as it stands, its nom_code included, and cree stays 0 so
            // that it is not counted again.
            if (!ii_est_nul(&type)) return;
            type = inv_ajouter("type_base", projet);
            inv_texte(type, "type_base", "nom", v.type_nom);
            inv_texte(type, "type_base", "nom_code", v.type_code);
            inv_lien(type, "type_base", "le_sgbd", g_inverse.sgbd);
            inv_lien(type, "type_base", "le_projet", projet);
            cree = 1;
        }, INV_ERR_TYPE_DOUBLON, INV_ERR_TYPE);
    }
    inv_transaction([&] {
        const ii& sgbd = g_inverse.sgbd;
        std::string nom, code;
        // The name and the code are made unique separately among the DBMS's domains, so one may
        // change while the other does not.
        cif_nom_unique(sgbd, "les_domaine", "domaine", "nom", v.nom, '.', &nom, r, EXT_NOM);
        cif_nom_unique(sgbd, "les_domaine", "domaine", "nom_code", v.nom_code, '.', &code, r, EXT_CODE);
        v.nom = nom;
        v.nom_code = code;
        ii d = inv_ajouter("domaine", projet);
        inv_texte(d, "domaine", "nom", nom);
        inv_texte(d, "domaine", "nom_code", code);
        inv_lien(d, "domaine", "le_projet", projet);
        inv_lien(d, "domaine", "le_sgbd", sgbd);
        if (!v.type_nom.empty()) inv_lien(d, "domaine", "le_type_base", type);
        if (v.alias) {
            std::string alias;
            cif_nom_unique(sgbd, "les_domaine", "domaine", "alias", *v.alias, '.', &alias, r, EXT_ALIAS);
            inv_texte(d, "domaine", "alias", alias);
        }
        if (v.longueur) inv_entier(d, "domaine", "longueur", v.longueur);
        // As for columns, decimals without a length are dropped.
        if (v.decimales && v.longueur) inv_entier(d, "domaine", "nb_decimale", v.decimales);
        if (v.commentaire) inv_texte(d, "domaine", "notice", *v.commentaire);
        if (!v.gabarit.empty()) inv_texte(d, "domaine", "gabarit", v.gabarit);
    }, INV_ERR_DOMAINE_DOUBLON, INV_ERR_DOMAINE);
    return cree;
}

}  // namespace

int cif_gabarit_lire(const char* texte_, char lettre)
{
    static const char lettres[] = "DYLI";
    // The letter's place gives the row, 'Y' giving 1. The caller must pass one of the four
    // letters, because strchr returns null for others and the subtraction would mean nothing.
    const uint32_t sorte = uint32_t(std::strchr(lettres, lettre) - lettres);
    patron_valeurs v;
    cif_requete r;
    r.genre = 2;
    r.comp_objet = "domaine";
    r.collection = "les_domaine";
    r.lignes.push_back({udf_nom(PROP_TYPE_PATRON), uni_liste(UNI_LISTE_SORTES_PATRON, sorte)});
    std::string jeton, valeur;
    const char* t = cif_jeton_lire(texte_, &v.nom);
    if (!t) return 0;
    v.nom_code = v.nom;
    // Keeps the name as the file writes it for warnings, whatever later happens to v.nom.
    const std::string objet = v.nom;
    for (;;) {
        int code = 0;
        t = cif_propriete_lire(t, &code, &jeton, &valeur);
        if (!t || code == CIF_P_FIN) break;
        if (code == CIF_P_AUCUNE) return 0;
        if (cif_declencheur(code)) continue;
        // Properties shared with fields are taken here first; the switch sees only what this call
        // declines.
        if (cif_propriete_commune(code, valeur, objet.c_str(), &v, &r)) continue;
        switch (code) {
        case 'L':
            v.gabarit = valeur.substr(0, 128);
            break;
        case 'T':
            v.type_code = valeur;
            v.type_nom = cif_type_trouver(valeur).substr(0, BD_NOM_UNIQUE_MAX);
            break;
        default:
            if (!cif_udf_interface(code, valeur, "domaine", objet, r.lignes)) cif_avertir(INV_AV_PROPRIETE, jeton.c_str());
            break;
        }
    }
    int32_t code = inv_garde([&] {
        // Both counters move after the creation has returned, so a domain that failed is not
        // counted.
        if (cif_domaine_creer(v, &r)) ++g_inverse.statistiques[STAT_TYPES];
        ++g_inverse.statistiques[STAT_PATRONS];
    }, {INV_ERR_DOMAINE, INV_ERR_TYPE});
    if (code) {
        cif_avertir(code, v.nom.c_str());
        return 1;
    }
    r.nom_objet = v.nom;
    cif_udf_appliquer(&r);
    return 1;
}

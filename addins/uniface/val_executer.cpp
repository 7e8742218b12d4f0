/*
** addins/uniface/val_executer.cpp  --  the validation run: its lists, its report file, its checks in order
**
** The run changes nothing in the repository.  Findings go to the report;
** an error raised by a check (a repository error, or Cancel on the
** progress window) ends the checks only: the report keeps what was
** written and is closed as usual.  A report left empty means a correct
** schema.
*/
#include "addins/uniface/val_int.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

namespace {

using cible_ouvrir_fn = int (*)(int32_t, hmem*, int32_t, int32_t);
using cible_fermer_fn = void (*)(hmem, int32_t);

enum : int32_t { CIBLE_TYPES = 3, CIBLE_CHAMPS = 5 };

/* The tables of a link of `proprio`, sorted by their `nom`. */
std::vector<ii> par_nom(const ii& proprio, const char* comp_proprio, const char* lien, const char* comp)
{
    std::vector<ii> v = depot_voisins(g_uni.base, proprio, uni_attr(comp_proprio, lien));
    depot_trier_texte(g_uni.base, v, uni_attr(comp, "nom"));
    return v;
}

/* 0 when the target system's lists cannot be had. */
int listes_lire(uni_validation* v)
{
    bd_base* b = g_uni.base;
    int32_t id = int32_t(depot_entier(b, v->sgbd, uni_attr("sgbd", "id")));
    auto ouvrir = uni_service<cible_ouvrir_fn>(ADDIN_CIBLE_OUVRIR);
    if (!ouvrir(id, &v->cible_champs, CIBLE_CHAMPS, 1)) {
        v->cible_champs = 0;
        return 0;
    }
    projet_champs_lire(&v->projet_champs, v->projet);
    if (!ouvrir(id, &v->cible_types, CIBLE_TYPES, 1)) {
        v->cible_types = 0;
        return 0;
    }
    for (const ii& t : par_nom(v->sgbd, "sgbd", "les_type_base", "type_base"))
        v->sgbd_types.push_back(depot_texte(b, t, uni_attr("type_base", "nom")));
    return 1;
}

void listes_liberer(uni_validation* v)
{
    auto fermer = uni_service<cible_fermer_fn>(ADDIN_CIBLE_FERMER);
    if (v->cible_champs) fermer(v->cible_champs, CIBLE_CHAMPS);
    if (v->cible_types) fermer(v->cible_types, CIBLE_TYPES);
    v->cible_champs = v->cible_types = 0;
    v->projet_champs.clear();
    v->sgbd_types.clear();
}

void etapes(uni_validation* v)
{
    void (*const erreurs[])(uni_validation*) = {
        val_cles_generees, val_colonnes_sans_domaine, val_types, val_identifiants, val_regles, val_dans_base,
        val_champs_manquants, val_sous_types_connecteurs, val_connecteurs_recursifs, val_entites_connecteurs,
        val_paires, val_relations_uniques, val_caracteres_sous_types, val_tables_sous_types,
        val_sous_types_partages, val_sous_types_repetes, val_occurrences, val_codes_colonnes, val_formats_tables,
        val_codes_domaines, val_longueurs, val_caracteres,
    };
    for (auto etape : erreurs) etape(v);
    v->avertissements = true;
    val_champs_superflus(v);
}

/* False when an error ended the checks early. */
bool verifier(uni_validation* v)
{
    contexte_module* ctx = g_uni.ctx;
    bd_base* b = g_uni.base;
    v->entete_erreurs = v->entete_avertissements = true;
    v->avertissements = v->bd_colonne_absent = v->bd_table_absent = false;
    uint32_t colonnes = depot_nb_voisins(b, v->schema, uni_attr("repres_velq", "les_colonne"));
    uint32_t connecteurs = depot_nb_voisins(b, v->schema, uni_attr("repres_velq", "les_connecteur"));
    curseur_h avant{};
    curseur_get(ctx, &avant);
    curseur_set(ctx, CURSEUR_ATTENTE);
    try {
        progres_debut(uni_liste(UNI_LISTE_ENTETE, 5).c_str(), 0);
    } catch (const erreur_qor&) {
        curseur_set(ctx, avant);
        return false;
    }
    try {
        progress_cmd(ctx, PROGRESS_JAUGE, int32_t(120 + 5 * connecteurs + 4 * colonnes), 1);
        etapes(v);
        progress_cmd(ctx, PROGRESS_JAUGE_FIN);
        curseur_set(ctx, avant);
        progres_fin();
        return true;
    } catch (const erreur_qor&) {
        /* The findings written so far stay in the report, which the caller closes. */
        curseur_set(ctx, avant);
        progres_abandon();
        return false;
    }
}

}  // namespace

void progression(uni_validation*, int32_t pas) { progress_cmd(g_uni.ctx, PROGRESS_AVANCER, pas); }

void uni_valider(uni_choix* choix)
{
    bd_base* b = g_uni.base;
    contexte_module* ctx = g_uni.ctx;
    if (!b || ii_est_nul(&choix->schema)) return;
    uni_validation v;
    v.choix = choix;
    v.schema = choix->schema;
    v.sgbd = depot_joindre(b, v.schema, uni_attr("repres_velq", "le_sgbd"));
    choix->sgbd = v.sgbd;
    v.projet = depot_joindre(b, v.schema, uni_attr("repres_velq", "le_projet"));
    v.attr_nom = choix->nom_choisi == 1 ? "nom_code" : choix->nom_choisi == 2 ? "alias" : "nom";
    struct liberer {
        uni_validation* v;
        ~liberer()
        {
            listes_liberer(v);
            es_abandonner(g_uni.ctx, &v->rapport);
        }
    } fin{&v};
    if (ii_est_nul(&v.sgbd) || !listes_lire(&v)) return;
    if (es_ouvrir2(ctx, nullptr, &v.rapport, ES_RAPPORT, 0x3801, nullptr, uni_liste(UNI_LISTE_VAL, 0).c_str()) != 0)
        return;
    es_set_fin_ligne(&v.rapport, "\r\n");
    for (uint32_t i = 0, n = uni_liste_nb(UNI_LISTE_VAL_MESSAGES); i < n; ++i)
        v.messages.push_back(uni_liste(UNI_LISTE_VAL_MESSAGES, i));
    for (uint32_t i = 0, n = uni_liste_nb(UNI_LISTE_VAL_LIGNES); i < n; ++i)
        v.lignes.push_back(uni_liste(UNI_LISTE_VAL_LIGNES, i));
    v.tables = par_nom(v.schema, "repres_velq", "les_table", "table");
    v.domaines = par_nom(v.sgbd, "sgbd", "les_domaine", "domaine");
    v.connecteurs = par_nom(v.schema, "repres_velq", "les_connecteur", "connecteur");
    bool complete = verifier(&v);
    listes_liberer(&v);
    /* An empty report says the schema is correct only when every check ran. */
    if (es_fermer2(ctx, &v.rapport, nullptr, 0) == ES_VIDE && complete) {
        std::string t = uni_liste(UNI_LISTE_VAL, 2);
        dlg_alerte2(ctx, "", t.c_str(), 3, 1, 1, 0, 0);
    }
}

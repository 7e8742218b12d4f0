/*
** modeller/dictionary/hvk/dico_fichiers.cpp  --  HVK dictionary files: New, Open and Save
**
** A dictionary file is a model file ("VERSION", "CVT", "APPL", "DB") whose
** version record reads "DIC", "D", "2.1" and whose image is the
** repository's dictionary form (version 2).  Its one saved chunk is the
** project, which carries the dictionary's identity, its passwords and its
** target systems.  Saves go through the model files' temporary name, so a
** failed save leaves the old file as it was.  Open accepts only dictionary
** files: a component set ("DIC", "M") is refused by the version check.
**
** Interface (dico.h):  dico_nouveau, dico_ouvrir, dico_sauver, dico_charge_hook, dico_fichier_charger
** Calls:  modeller/modelfile (load, save, version check, passwords), modeller/diagram (current
**         schema), modeller/targethost (a project's default target system), modeller/behaviour
**         (one target system, domain values renumbered), dico_fenetre.cpp
*/
#include "modeller/dictionary/hvk/dico_int.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/fichier_modele.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/voisins.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

using namespace hvk;

namespace {

/* The number the catalogue gives the generic target system: a project
** without any takes it. */
constexpr int32_t CIBLE_GENERIQUE = 18;

const uint32_t VERSIONS_DICO[] = {LISTE_VERSION_DICO, 0};

/* The file types of a dictionary, released on both paths. */
struct types_fichier {
    fic_attr* a;
    explicit types_fichier(uint32_t liste) : a(fic_charger_attr2(ctx(), nullptr, liste)) {}
    ~types_fichier() { fic_liberer_attr(ctx(), a); }
    types_fichier(const types_fichier&) = delete;
    types_fichier& operator=(const types_fichier&) = delete;
};

/* A database released unless kept. */
struct base_provisoire {
    bd_base* base = nullptr;
    ~base_provisoire()
    {
        if (base) data_base_liberer(base);
    }
    bd_base* garder()
    {
        bd_base* b = base;
        base = nullptr;
        return b;
    }
};

/* The copy program of a concept, emptied on both paths. */
struct programme_copie {
    bdut_prog_copie p{};
    explicit programme_copie(const meta_comp* c)
    {
        p.comp = c;
        bdut_build_prog(ctx(), &p);
    }
    ~programme_copie() { bdut_free_prog(ctx(), &p); }
    programme_copie(const programme_copie&) = delete;
    programme_copie& operator=(const programme_copie&) = delete;
};

ii projet_de(bd_base* base)
{
    ii projet{};
    projet.flags = II_NUL;
    if (bd_get_nb_projet(base)) bd_get_ii_projet(base, 0, &projet);
    return projet;
}

/* The project chunk of a loaded dictionary, with nothing left to save. */
void projet_enregistrer(bd_base* base, const ii* projet)
{
    if (!bdut_is_chunk(base, projet)) bd_add_ii_chunk2(base, projet, 1);
    bd_chunk_has_changed_reset(base, projet);
    bd_log_reset(base);
}

/* The update password, asked when the project has one and this save needs it. */
bool mot_de_passe_maj_donne(dico_fen_rec* r, const ii* projet)
{
    /* Unset counts as "on the first save only", as for models. */
    const meta_attr* a_premiere = attr("projet", "mp_prem_sauve");
    const bool premiere = bdut_is_null(r->base, projet, a_premiere) || entier_lire(r->base, projet, a_premiere) != 0;
    if (premiere && !r->mdp_maj_attendu) return true;
    bd_valeur mdp = valeur_lire(r->base, projet, attr("projet", "mot_passe_maj"));
    const bool nul = (mdp.flags & BD_VAL_NUL) != 0;
    const int donne = nul ? 1 : mot_de_passe_demander(r->base, &mdp, MDP_SAUVER);
    bd_mem_incr_decr(ctx(), &mdp, 0);
    if (!donne) return false;
    if (!nul) r->mdp_maj_attendu = 0;
    return true;
}

/* The model-file writer in the dictionary form, its flag down whatever happens. */
int fichier_ecrire(bd_base* base, const char* nom, uint32_t version, modele_fic_contexte* c, const bd_valeur* mdp)
{
    base_courante_garde garde(base);
    struct drapeau_dic {
        drapeau_dic()
        {
            bd_set_echange_dic(ctx(), 1);
            sauver_format_ancien = 1;
        }
        ~drapeau_dic()
        {
            bd_set_echange_dic(ctx(), 0);
            sauver_format_ancien = 0;
        }
    } drapeau;
    return modele_sauver_fic(nom, version, &appl_ecrire, const_cast<bd_valeur*>(mdp), c);
}

}  // namespace

void dico_nouveau()
{
    fen_nb_possible_verifier();
    base_provisoire nouvelle;
    nouvelle.base = data_base_creer(ctx(), modeleur_meta(), 0, nullptr);
    if (!nouvelle.base) return;
    ii schema{}, projet{};
    bd_base* source = nullptr;
    ii source_projet{};
    if (schema_courant_get(&schema) && !ii_est_nul(&schema)) {
        source = data_base_courante(ctx());
        lien(source, &schema, attr("repres_velq", "le_projet"), &source_projet);
    }
    data_base_switch(nouvelle.base);
    {
        bd_log_garde t(nouvelle.base, nullptr);
        if (source && !ii_est_nul(&source_projet)) {
            programme_copie prog(comp("projet"));
            projet.flags = II_NUL;
            projet.type = bd_type_ii();
            bdut_copy_occ(source, &source_projet, nouvelle.base, &projet, &prog.p, BDUT_COPIE_CREER | BDUT_COPIE_TS);
            data_base_switch(nouvelle.base);
        } else {
            bdut_add(nouvelle.base, &projet, comp("projet"));
        }
        t.fin();
    }
    projet_enregistrer(nouvelle.base, &projet);
    dico_fen_creer(nouvelle.garder(), 0, 1, DICO_GENRE_DICTIONNAIRE);
}

void dico_ouvrir()
{
    fen_nb_possible_verifier();
    types_fichier types(LISTE_TYPES_DICO);
    hmem ref = 0;
    if (!fic_dlg_ouvrir2(ctx(), nullptr, &ref, nullptr, types.a, nullptr) || !ref) return;
    struct ref_garde {
        hmem h;
        ~ref_garde()
        {
            if (h) mm_decr_refc(ctx(), h);
        }
    } garde{ref};
    const std::string nom = fic_nom(ctx(), ref);
    if (!fic_version_controler(nom.c_str(), VERSIONS_DICO, CHAINE_APPLI, nullptr)) return;
    base_provisoire chargee;
    chargee.base = dico_fichier_charger(nom.c_str(), VERSIONS_DICO);
    if (!chargee.base) return;
    fic_infos info{};
    fic_get_info(ctx(), ref, &info);
    garde.h = 0;
    dico_fen_creer(chargee.garder(), ref, (info.attributs & FIC_INFO_LECTURE_SEULE) ? 1 : 0,
                   DICO_GENRE_DICTIONNAIRE);
}

bd_base* dico_fichier_charger(const char* nom, const uint32_t* acceptees)
{
    modele_fic_contexte c{};
    modele_fic_contexte_init(&c, nullptr, nullptr);
    base_provisoire chargee;
    chargee.base = modele_charger(nom, nullptr, BASE_NOUVELLE, acceptees, CHAINE_APPLI, &appl_lire, nullptr, &c);
    if (!chargee.base) return nullptr;
    const ii projet = projet_de(chargee.base);
    if (!ii_est_nul(&projet)) {
        dico_charge_hook(2, chargee.base, &projet);
        projet_enregistrer(chargee.base, &projet);
    }
    bd_log_reset(chargee.base);
    return chargee.garder();
}

int dico_charge_hook(int evenement, bd_base* base, const ii* projet)
{
    if (evenement != 2) return 0;
    base_courante_garde garde(base);
    bd_log_garde t(base, nullptr);
    const meta_attr* les_sgbd = attr("projet", "les_sgbd");
    std::vector<ii> cibles = membres(base, projet, les_sgbd);
    ii cible{};
    if (cibles.empty()) cible_occ_creer(CIBLE_GENERIQUE, projet, &cible);
    else cible = cibles.front();
    const meta_attr* le_sgbd = attr("repres_velq", "le_sgbd");
    if (!ii_est_nul(&cible))
        for (const ii& schema : membres(base, projet, attr("projet", "les_repres_velq")))
            if (bdut_is_null(base, &schema, le_sgbd)) shell::ecrire_lien(base, &schema, le_sgbd, &cible);
    /* A file may hold its ordered values in any numbering: they are read back in steps of 10. */
    dictionnaire::sequences_renumeroter(base, projet);
    t.fin();
    return 1;
}

int dico_sauver(dico_fen_rec* r, int sauver_sous)
{
    base_courante_garde garde(r->base);
    const ii projet = projet_de(r->base);
    if (ii_est_nul(&projet)) return 0;
    if (!mot_de_passe_maj_donne(r, &projet)) return 0;
    std::string nom = r->fichier ? fic_nom(ctx(), r->fichier) : std::string();
    hmem nouveau = 0;
    if (r->sans_titre || sauver_sous || nom.empty()) {
        types_fichier types(LISTE_TYPES_DICO);
        const std::string propose = r->sans_titre || !r->fichier ? chaine(CHAINE_SANS_TITRE) : nom;
        if (!fic_dlg_sauver2(ctx(), nullptr, &nouveau, nullptr, propose.c_str(), types.a, nullptr) || !nouveau)
            return 0;
        nom = fic_nom(ctx(), nouveau);
    }
    struct ref_garde {
        hmem h;
        ~ref_garde()
        {
            if (h) mm_decr_refc(ctx(), h);
        }
    } garde_ref{nouveau};
    const bool date = en_transaction(r->base, nullptr, [&] {
        /* A dictionary is saved on one target system; the choice, when asked and refused, keeps them all. */
        sgbd_changer(r->base, &projet, 0, nullptr, 0, nullptr);
        data_base_switch(r->base);
        bd_valeur v = shell::valeur_entiere(attr("projet", "date_modif"), today_to_pkdate(ctx()));
        bdut_modifier(r->base, &projet, attr("projet", "date_modif"), &v);
    });
    if (!date) return 0;
    data_base_switch(r->base);
    bd_valeur mdp = valeur_lire(r->base, &projet, attr("projet", "mot_passe_lec"));
    modele_fic_contexte c{};
    modele_fic_contexte_init(&c, &projet, nullptr);
    int ecrit = 0;
    try {
        ecrit = fichier_ecrire(r->base, nom.c_str(), LISTE_VERSION_DICO, &c,
                               (mdp.flags & BD_VAL_NUL) ? nullptr : &mdp);
    } catch (...) {
        bd_mem_incr_decr(ctx(), &mdp, 0);
        throw;
    }
    bd_mem_incr_decr(ctx(), &mdp, 0);
    if (!ecrit) return 0;
    if (nouveau) {
        if (r->fichier) mm_decr_refc(ctx(), r->fichier);
        r->fichier = nouveau;
        garde_ref.h = 0;
    }
    r->sans_titre = 0;
    r->compteur_sauve = r->base->trans_compteur;
    dico_titre_maj(r);
    return 1;
}

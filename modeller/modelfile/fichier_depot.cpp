/*
** modeller/modelfile/fichier_depot.cpp  --  Copy File to Repository: a model file loaded into the repository and integrated
**
** The file is loaded like any model, into the repository's database, and
** integrated inside the load's own transaction (the end-of-transaction
** hook), so that the load, the renaming, the merge and the clean-up are
** validated and committed together or not at all.  Without a chosen
** project the file's project becomes a new one with unique names; with
** one, the file's project-level occurrences that equal existing ones (by
** key) are merged onto them, what depended on them follows, and the rest
** moves into the chosen project before the file's project is destroyed.
**
** The load's phase callback has no data word of its own, so the operation
** under way is kept here for the time of the load: the command is modal,
** one load at a time.
**
** Interface (schema_op.h):  fichier_depot_copier
** Interface (schema_fichier.h):  fichier_depot_charge_cb, fichier_depot_integrer, cles_renouveler,
**             nom_rendre_unique, fichier_depot_doublons_reunir, fichier_depot_chunk_basculer,
**             projet_noms_liens_filtre, inutiles_detruire_cb, fichier_depot_collecter_cb
** Calls:      modele_charger.cpp (the load), copie_occ*.cpp (the copy record, value copy,
**             reverse links), schema_fichier_apparier.cpp (key matching), schema_op.cpp
**             (error policy), modeller/diagram (window records), repository/ (vqdb40)
*/
#include "modeller/modelfile/copie_occ.h"
#include "modeller/modelfile/copie_occ_int.h"
#include "modeller/modelfile/fichier_depot_int.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/modelfile/schema_fichier.h"
#include "modeller/modelfile/schema_fichier_int.h"

#include "modeller/diagram/diagramme.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum : int { ATTENTE_DEBUT = 8, ATTENTE_FIN = 10 };
constexpr uint32_t TITRE_FICHIER_DEPOT = 4;
constexpr uint32_t SEPARATEUR_NOM = BD_NOM_BASE_D_ABORD | '.';

/* The load under way (see the head of the file). */
struct depot_etat {
    schema_op_rec* r = nullptr;
    sfic::progression* progression = nullptr;
    wait_rec* attente = nullptr;
    modele_cvt_rappel appli = nullptr;
};
depot_etat g_etat;

contexte_module* ctx() { return mf::ctx(); }

std::vector<ii> enumerer(bd_base* base, uint32_t flags, const ii* proprietaire, const void* meta)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, flags, proprietaire, meta, &x);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

void chunk_ajoute(bd_base* base, const ii* occ)
{
    if (auto f = bd_trap<void (*)(bd_base*, const ii*)>(base->ctx, BD_TRAP_CHUNK_AJOUTER)) f(base, occ);
}

/* The concepts whose occurrences the project owns through their star attribute. */
template <class F>
void concepts_du_projet(F f)
{
    contexte_module* c = ctx();
    const bd_meta_classe* classe = bd_meta_classe_de(c, MC_comp);
    const uint32_t filtre = bd_tool_filter(c);
    const meta_comp* projet = mf::comp("projet");
    for (uint32_t i = 0, n = nb_meta_filtre(c, filtre, classe); i < n; ++i) {
        auto* k = static_cast<const meta_comp*>(ptr_meta_filtre(c, filtre, classe, i));
        const meta_attr* etoile = k->pmetoile;
        const meta_comp* dest = etoile && etoile->pmdir ? etoile->pmdir->pmcomp_dest : nullptr;
        if (dest && (dest == projet || bd_pmcomp_is_under_pmc2(c, projet, dest))) f(k);
    }
}

/* A name as the file brought it, whatever its length: the unique name is
** cut to what the attribute stores, not this copy. */
std::string texte_de(const bd_valeur* v)
{
    if (v->flags & BD_VAL_NUL) return {};
    hmem h = 0;
    std::memcpy(&h, bd_val(v), sizeof h);
    if (!h) return {};
    const char* p = static_cast<const char*>(mm_ptr(ctx(), h));
    return std::string(p, strnlen(p, mm_get_size(ctx(), h)));
}

void texte_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* v)
{
    bd_valeur copie = *v;
    bd_mem_incr_decr(base->ctx, &copie, 1);
    copie.flags &= ~uint32_t(BD_VAL_CHANGE);
    bdut_modifier(base, occ, a, &copie);
}

}  // namespace

/* ---- R5 to R9: pieces of the integration ----------------------------------------------- */

void cles_renouveler(schema_op_rec* r, const meta_comp* comp)
{
    bd_base* d = r->base_cible;
    const meta_attr* cle = comp->pmcle;
    if (!cle) return;
    ii chunk{};
    bdut_get_chunk(d, &r->nouveau_schema, &chunk);
    for (const ii& o : enumerer(d, II_ENUM_COMP, &r->projet_source, comp)) {
        ii k{};
        bdut_get_chunk(d, &o, &k);
        if (!meme(k, chunk)) continue;
        bd_ts ts = ts_generer(ctx());
        bd_valeur v{};
        v.type = cle->pmtype;
        std::memcpy(bd_val(&v), &ts, sizeof ts);
        bdut_modifier(d, &o, cle, &v);
    }
}

int nom_rendre_unique(schema_op_rec* r, const meta_attr* nom)
{
    bd_base* d = r->base_cible;
    const bool projet = nom->pmcomp == mf::comp("projet");
    ii occ = projet ? r->projet_source : ii{};
    if (!projet) bdut_join(d, &r->nouveau_schema, mf::attr("repres_velq", "le_represent"), &occ);
    if (ii_est_nul(&occ)) return 0;
    bd_valeur avant{};
    bdut_consulter(d, &occ, nom, &avant);
    a_la_sortie rendre([&] { bd_mem_incr_decr(ctx(), &avant, 0); });
    if (avant.flags & BD_VAL_NUL) return 0;
    const std::string texte = texte_de(&avant);
    if (projet) {
        /* The project itself holds the name: it must not count as taken. */
        bd_valeur nul{};
        nul.type = nom->pmtype;
        nul.flags = BD_VAL_NUL;
        bdut_modifier(d, &occ, nom, &nul);
    }
    bd_valeur unique{};
    uint32_t compteur = 0;
    bdut_gen_nom_unique(d, projet ? nullptr : &r->projet_cible, nom->pmcomp, nom, texte.c_str(), SEPARATEUR_NOM,
                        &compteur, &unique);
    a_la_sortie rendre_unique([&] { bd_mem_incr_decr(ctx(), &unique, 0); });
    const bool change = bd_compare(ctx(), &unique, &avant) != 0;
    texte_ecrire(d, &occ, nom, &unique);
    if (nom == mf::attr("represent", "nom")) {
        bd_valeur local = unique;
        local.type = mf::attr("repres_velq", "s_nom_local")->pmtype;
        texte_ecrire(d, &r->nouveau_schema, mf::attr("repres_velq", "s_nom_local"), &local);
    }
    return change ? 1 : 0;
}

int projet_noms_liens_filtre(const meta_attr* a)
{
    return a == mf::attr("projet", "alias") || a == mf::attr("projet", "nom") || a == mf::attr("projet", "nom_code") ||
                   copie::est_lien(a)
               ? 1
               : 0;
}

void fichier_depot_doublons_reunir(schema_op_rec* r)
{
    copie_occ* c = r->copie;
    bd_base* d = r->base_cible;
    const copie_attr_filtre filtre{[](const meta_attr* a, void*) { return projet_noms_liens_filtre(a); }, nullptr};
    for (uint32_t i = 0; i < c->nb_lignes && !c->echec; ++i) {
        const meta_comp* k = c->lignes[i].comp;
        if (!(k->tool_filter & 3) || k == mf::comp("projet") || !c->lignes[i].collectes) continue;
        copie_valeurs v;
        if (r->source_prioritaire) copie_valeurs_preparer(c, &v, k, &filtre);
        a_la_sortie liberer([&] { copie_valeurs_liberer(&v); });
        ii o{};
        copie_occ_enum e;
        copie_occ_enum_debut(&e, c, k, &o);
        while (copie_occ_enum_suivant(&e)) {
            ii h{};
            copie_occ_pii_get(c, &h, &o);
            if (ii_est_nul(&h)) continue;
            liens_inverses_rediriger(d, &o, &h);
            if (r->source_prioritaire) copie_valeurs_occ(&v, &o, &h);
        }
        copie_occ_enum_fin(&e);
    }
}

void fichier_depot_chunk_basculer(schema_op_rec* r)
{
    copie_occ* c = r->copie;
    ii o{};
    copie_occ_enum e;
    copie_occ_parcours_debut(&e, c, &o);
    while (copie_occ_parcours_suivant(&e)) {
        const meta_comp* k = ii_to_pmcomp(r->base_cible, o.objet);
        if (!k || !(k->tool_filter & 3)) continue;
        ii h{};
        copie_occ_pii_get(c, &h, &o);
        if (ii_est_nul(&h) && !meme(o, r->projet_source)) bdut_switch_chunk(r->base_cible, &o, &r->projet_cible);
    }
    copie_occ_parcours_fin(&e);
}

void fichier_depot_collecter_cb(const ii* occ, void* donnees)
{
    copie_occ_ajouter(static_cast<schema_op_rec*>(donnees)->copie, occ, nullptr);
}

int inutiles_detruire_cb(const ii* occ, void* donnees, int question)
{
    bd_base* d = static_cast<schema_op_rec*>(donnees)->base_cible;
    switch (question) {
    case 0:
        return bd_log_get_statut(d, occ) == BD_STATUT_INTACT ? 1 : 0;
    case 1:
        return 1;
    default:
        bdut_detruire(d, occ);
        return 0;
    }
}

/* ---- the end-of-load hook ----------------------------------------------------------------- */

namespace {

/* R5: the file's project merged into the chosen one. */
void fusionner(schema_op_rec* r)
{
    bd_base* d = r->base_cible;
    copie_occ copie;
    copie_occ_init(&copie, d, d, r->source_prioritaire, r->fusionner_commentaires);
    a_la_sortie liberer([&] {
        copie_occ_liberer(&copie);
        r->copie = nullptr;
    });
    copie.attente = g_etat.attente;
    r->copie = &copie;
    if (r->annule) copie.echec = 1;
    bd_preload(d, &r->projet_cible, 0);
    for (const char* n : {"represent", "repres_velq", "val_car_cplt"}) cles_renouveler(r, mf::comp(n));
    if (nom_rendre_unique(r, mf::attr("represent", "nom"))) r->message = SOP_MSG_RENOMME;
    nom_rendre_unique(r, mf::attr("represent", "alias"));
    nom_rendre_unique(r, mf::attr("represent", "nom_code"));

    fichier_depot_collecter_cb(&r->projet_source, r);
    concepts_du_projet([&](const meta_comp* k) {
        for (const ii& o : enumerer(d, II_ENUM_COMP, &r->projet_source, k)) fichier_depot_collecter_cb(&o, r);
    });
    schema_copie_apparier(&copie, r);
    if (copie.echec) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
    fichier_depot_doublons_reunir(r);
    fichier_depot_chunk_basculer(r);

    const ii& s = r->nouveau_schema;
    const meta_attr* maj = mf::attr("repres_velq", "mot_passe_maj");
    if (ii_est_nul(&s)) {
        bdut_detruire(d, &r->projet_source);
        return;
    }
    if (bdut_is_null(d, &s, maj)) {
        bd_valeur lec{};
        bdut_consulter(d, &s, mf::attr("repres_velq", "mot_passe_lec"), &lec);
        lec.flags &= ~uint32_t(BD_VAL_CHANGE);
        bdut_modifier(d, &s, maj, &lec);
    }
    bd_valeur vrai{};
    vrai.type = mf::attr("repres_velq", "mp_prem_sauve")->pmtype;
    const uint32_t un = 1;
    std::memcpy(bd_val(&vrai), &un, std::min<size_t>(sizeof un, vrai.type->longueur));
    bdut_modifier(d, &s, mf::attr("repres_velq", "mp_prem_sauve"), &vrai);
    bdut_detruire(d, &r->projet_source);
}

/* R9: component sets rebuilt later, and what the file brought that nothing uses. */
void nettoyer(schema_op_rec* r)
{
    bd_base* d = r->base_cible;
    for (const ii& s : enumerer(d, 0, &r->projet_cible, mf::attr("projet", "les_repres_velq")))
        if (sfic::lire_booleen(d, &s, mf::attr("repres_velq", "est_diagramme")) == 0) bdut_detruire(d, &s);
    if (r->copier_tout) return;
    objets_inutiles_parcourir(d, &r->projet_cible, &inutiles_detruire_cb, r, mf::attr("sgbd", "les_repres_velq"),
                              mf::attr("item_commun", "les_colonne"), static_cast<const meta_attr*>(nullptr));
    for (const ii& x : enumerer(d, 0, &r->projet_cible, mf::attr("projet", "les_structure")))
        if (bd_log_get_statut(d, &x) != BD_STATUT_INTACT) bdut_detruire(d, &x);
}

}  // namespace

void fichier_depot_integrer(bd_base* base, void* donnees)
{
    auto* r = static_cast<schema_op_rec*>(donnees);
    r->base_cible = r->base_source = base;
    data_base_switch(base);
    if (ii_est_nul(&r->projet_cible)) {
        r->projet_cible = r->projet_source;
        bd_ts ts = ts_generer(ctx());
        bd_valeur v{};
        v.type = mf::attr("projet", "cle")->pmtype;
        std::memcpy(bd_val(&v), &ts, sizeof ts);
        bdut_modifier(base, &r->projet_source, mf::attr("projet", "cle"), &v);
        if (nom_rendre_unique(r, mf::attr("projet", "nom"))) r->message = SOP_MSG_PROJET_RENOMME;
        nom_rendre_unique(r, mf::attr("projet", "alias"));
        nom_rendre_unique(r, mf::attr("projet", "nom_code"));
    } else {
        fusionner(r);
    }
    nettoyer(r);
}

/* ---- R1 to R3: the load ------------------------------------------------------------------ */

int32_t fichier_depot_charge_cb(uint32_t phase, upgrade_rec* u)
{
    int32_t resultat = g_etat.appli ? g_etat.appli(phase, u) : 0;
    schema_op_rec* r = g_etat.r;
    if (phase != BD_CVT_FIN || !r || !u || !u->contexte || !u->contexte->base || !*u->contexte->base) return resultat;
    bd_base* d = *u->contexte->base;
    r->base_cible = r->base_source = d;
    r->projet_source = u->projet;
    r->schema_source = r->racine_source = r->nouveau_schema = r->racine_cible = u->modele;
    if (ii_est_nul(&r->projet_cible)) chunk_ajoute(d, &r->projet_source);
    bd_contexte* bd = bd_contexte_de(d->ctx);
    bd->trans.premiere_passe = &fichier_depot_integrer;
    bd->trans.arg_premiere_passe = r;
    modele_fic_contexte_poser(u->contexte, ii_est_nul(&r->projet_cible) ? &r->projet_source : &r->projet_cible,
                              &r->nouveau_schema);
    bd->trans.reparer = &schema_copie_valider;
    bd->trans.arg_reparer = r;
    if (g_etat.progression) g_etat.progression->etape(SOP_ETAPE_MAJ);
    if (g_etat.attente) wait_exec(g_etat.attente, ATTENTE_DEBUT, -2);
    return resultat;
}

namespace fdep {

void copier(schema_op_rec* r, int mode)
{
    std::unique_ptr<erreur_qor> echec;
    erreur_cadre cadre(ctx());
    try {
        sfic::progression p(TITRE_FICHIER_DEPOT);
        uint32_t nb_fenetres = 0;
        fen_repres_nb(&nb_fenetres);
        modele_fic_contexte c{};
        if (const modele_fic_contexte* appli = appli_modele_contexte()) c = *appli;
        g_etat = depot_etat{r, &p, p.attente(), c.conversion};
        p.etape(SOP_ETAPE_CHARGER);
        a_la_sortie oublier([&] {
            g_etat = depot_etat{};
            /* A load that failed between its data and its end leaves the hooks
            ** set on the context; they must not outlive the operation record. */
            bd_contexte* bd = bd_contexte_de(ctx());
            if (bd->trans.arg_premiere_passe == r) {
                bd->trans.premiere_passe = nullptr;
                bd->trans.arg_premiere_passe = nullptr;
            }
            if (bd->trans.arg_reparer == r) {
                bd->trans.reparer = nullptr;
                bd->trans.arg_reparer = nullptr;
            }
        });
        c.conversion = &fichier_depot_charge_cb;
        c.progress = p.attente();
        const uint32_t* versions = appli_fichiers() ? appli_fichiers()->versions_modele : versions_modele;
        bd_base* d = modele_charger(r->fichier.c_str(), nullptr, mode, versions, 0, &appl_lire, nullptr, &c);
        if (!d) {
            fen_repres_liberer_depuis(&nb_fenetres);
            r->rapport_offert = 0;
            if (!r->message) r->message = SOP_MSG_ANNULE;
        }
        fen_base_exclue_reset();
        if (d) {
            /* The schema's windows and states come with its chunk, once the model is in. */
            erreur_cadre cadre_chunk(ctx());
            try {
                bd_log_debut_nommer(d, nullptr);
                chunk_ajoute(d, &c.modele);
                bd_log_fin2(d, 0);
                on_error_pop(ctx(), &cadre_chunk);
            } catch (const erreur_qor&) {
                on_error_pop(ctx(), &cadre_chunk);
                bd_log_rollback(d);
                throw;
            }
        }
        on_error_pop(ctx(), &cadre);
    } catch (const erreur_qor& e) {
        on_error_pop(ctx(), &cadre);
        if (!schema_op_erreur(r, e.code)) echec = std::make_unique<erreur_qor>(e);
        cadre.remettre();
    }
    if (echec) throw *echec;
}

}  // namespace fdep

void fichier_depot_copier(schema_op_rec* r) { fdep::copier(r, BASE_CONNEXION); }

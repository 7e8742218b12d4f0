/*
** modeller/modelfile/fichier_commandes.cpp  --  File > Open and File > Save of diagram windows, and the
**                                              file a loaded model came from
**
** Save asks for a name when the model has no file yet, came from an older
** version, comes from a read-only file, or for Save As; it stamps the
** modification dates and count and the place of every window of the model
** in one transaction (an undo step the save then forgets), writes through a
** temporary file (modele_sauver_fic) and marks the model unchanged.  A
** model's file is kept in a 'DGFF' block {flags, path} of work attribute
** 9000, never saved; naming the project retitles its windows; the block holds the path rather than a file reference
** so that dropping the block (a model closed, a database freed) frees all.
** Save As also offers a design extract, and Open imports one, while the
** outside exchange library loads (jqm.cpp).  A file saved (but a dictionary) or
** opened from File > Open enters the recent files.  An add-in's file hook in
** the application descriptor may stop an open, or a save under a new name.
**
** Interface (fichier_commandes.h):  fic_info_lire, fic_info_ecrire, fic_nom_projet_ecrire,
**     modele_sauver_dlg, modele_fichier_noter, fen_textes_valider, fen_changements_effacer,
**     schemas_attrs_maj, modele_attr_maj
** Interface (voisins.h):  modele_ouvrir_dlg, modele_trap_base_installer, fen_nb_possible_verifier
*/
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/commands/commandes.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/dictionary/hvk/dico.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint32_t TAG_DGFF = tag4("DGFF");
constexpr uint32_t TYPE_MODELE = 21070, TYPE_MODELE_VQ = 21073, TYPE_CLONE = 21084, TYPE_TEXTE = 3025, TYPE_SQL = 3026;
/* The design extract, offered only while its outside library loads (jqm.cpp). */
constexpr uint32_t TYPE_EXTRAIT = 21090;
/* The component set an HVK dictionary reads (modeller/dictionary/hvk). */
constexpr uint32_t TYPE_ENSEMBLE_DICO = 23001;
/* Save As offers the kinds of file from the second on (the first is Save's own). */
constexpr int32_t INDEX_TYPE_DEFAUT = 1;
/* The release whose format a copy is exported in, and the one a chooser's unknown type means. */
constexpr uint32_t VERSION_2_3 = 21054;

bd_trap_proc g_trap_creer = nullptr;

/* An add-in may stop an open (request 0) or a save under a chosen name (1). */
bool fichier_hook_refuse(int requete, int32_t index_type, const char* nom)
{
    auto hook = appli()->fichier_hook;
    return hook && hook(requete, index_type, nom) != 0;
}

/* The stored block: flags, then the path (zero-ended). */
struct dggf_bloc {
    uint32_t flags;
    char chemin[1];
};

bool travail(bd_base* base, const char* nom, void (*f)(void*), void* d)
{
    try {
        erreur_cadre cadre(mf::ctx());
        bd_log_garde t(base, nom);
        f(d);
        t.fin();
        return true;
    } catch (const erreur_qor& e) {
        if (process_db_error(e.code, nullptr)) return false;
        throw;
    }
}

template <class F>
bool en_transaction(bd_base* base, F f)
{
    return travail(base, nullptr, [](void* d) { (*static_cast<F*>(d))(); }, &f);
}

bd_base* trap_base_creer(contexte_module* ctx, meta_modele* meta, uint32_t partage, bd_creation* creation)
{
    bd_base* base = reinterpret_cast<bd_trap_creer>(g_trap_creer)(ctx, meta, partage, creation);
    if (!base) return base;
    const meta_comp* projet = bd_pmcomp_from_nom_tf(ctx, "projet", bd_tool_filter(ctx));
    const meta_comp* repres = bd_pmcomp_from_nom_tf(ctx, "repres_velq", bd_tool_filter(ctx));
    const meta_type* hm = bd_pmtype_from_nom(ctx, "HM");
    const meta_type* ident = bd_pmtype_from_nom(ctx, "IDENT");
    if (!projet || !repres || !hm || !ident) return base;
    bd_base* avant = data_base_switch(base);
    {
        bd_log_garde t(base, nullptr);
        bd_attr_alloc(base, repres, ATTR_FIC_INFO, hm);
        bd_attr_alloc(base, projet, ATTR_FICHIER_PROJET, ident);
        t.fin();
    }
    if (avant) data_base_switch(avant);
    return base;
}

std::string nom_projet(bd_base* base, const ii* projet)
{
    if (!bd_attr_find(base, mf::comp("projet"), ATTR_FICHIER_PROJET)) return {};
    uint8_t t[BD_LONGUEUR_MAX] = {};
    if (!bd_info_get(base, projet, ATTR_FICHIER_PROJET, t)) return {};
    hmem h = 0;
    std::memcpy(&h, t, sizeof h);
    /* The read handed over one reference of the text. */
    std::string nom = h && mm_est_valide(h) ? std::string(static_cast<const char*>(mm_ptr(base->ctx, h))) : std::string();
    if (h && mm_est_valide(h)) mm_decr_refc(base->ctx, h);
    return nom;
}

fic_attr* types_charger(const std::vector<uint32_t>& listes)
{
    contexte_module* c = mf::ctx();
    fic_attr* a = file_allouer_fic_attr(c);
    for (uint32_t l : listes) {
        file_append_fic_attr(c, a, mf::liste(l, 0).c_str(), mf::liste(l, 1).c_str(), mf::liste(l, 2).c_str(),
                             mf::liste(l, 3).c_str());
    }
    return a;
}

void positions_stocker(bd_base* base, const ii* modele)
{
    fen_repres* tous[1024];
    uint32_t n = std::min<uint32_t>(fen_repres_enumerer(tous, 1024), 1024);
    for (uint32_t i = 0; i < n; ++i) {
        fen_repres* f = tous[i];
        if (!f->fenetre || !fen_existe(f->fenetre) || f->base != base || f->repres_racine.objet != modele->objet) continue;
        rect r{};
        uint32_t etat = 0;
        fen_get_pos(f->fenetre, &r, &etat);
        const meta_attr* pos = mf::attr("diagramme", "pos");
        bd_valeur v{};
        v.type = pos->pmtype;
        val_point p{r.x1, r.y1};
        std::memcpy(bd_val(&v), &p, sizeof p);
        bdut_modifier(base, &f->diagramme, pos, &v);
        const meta_attr* pe = mf::attr("diagramme", "pos_etat");
        bd_valeur e{};
        e.type = pe->pmtype;
        std::memcpy(bd_val(&e), &etat, std::min<size_t>(4, e.type->longueur));
        bdut_modifier(base, &f->diagramme, pe, &e);
    }
}

void entier_ecrire(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n)
{
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(4, v.type->longueur));
    bdut_modifier(base, occ, a, &v);
}

}  // namespace

/* ---- the file of a model ---------------------------------------------------------- */

void modele_trap_base_installer()
{
    bd_trap_add(qor_ctx(), BD_TRAP_BASE_CREER, bd_trap_fn(&trap_base_creer), &g_trap_creer);
}

void fic_nom_projet_ecrire(bd_base* base, const ii* projet, const char* nom)
{
    if (!bd_attr_find(base, mf::comp("projet"), ATTR_FICHIER_PROJET)) return;
    uint8_t t[BD_LONGUEUR_MAX] = {};
    hmem h = 0;
    if (nom) str_to_ident(base->ctx, &h, nom);
    std::memcpy(t, &h, sizeof h);
    bd_info_set(base, projet, ATTR_FICHIER_PROJET, nom ? t : nullptr);
    /* The windows of the project show its file's name. */
    fen_titres_projet_maj(base, projet);
}

int fic_info_lire(bd_base* base, const ii* modele, fic_info* info)
{
    *info = fic_info{};
    if (!bd_attr_find(base, mf::comp("repres_velq"), ATTR_FIC_INFO)) return 0;
    uint8_t t[BD_LONGUEUR_MAX] = {};
    if (!bd_info_get(base, modele, ATTR_FIC_INFO, t)) return 0;
    hmem h = 0;
    std::memcpy(&h, t, sizeof h);
    if (!h || !mm_est_valide(h)) return 0;
    const dggf_bloc* b = static_cast<const dggf_bloc*>(mm_ptr(base->ctx, h));
    info->flags = b->flags;
    info->fichier = fic_ref_creer(base->ctx, b->chemin);
    mm_decr_refc(base->ctx, h);
    return 1;
}

void fic_info_ecrire(bd_base* base, const ii* projet, const ii* modele, const fic_info* info, int nommer)
{
    if (base->partage || !bd_attr_find(base, mf::comp("repres_velq"), ATTR_FIC_INFO)) return;
    contexte_module* c = base->ctx;
    en_transaction(base, [&] {
        if (!info) {
            bd_info_set(base, modele, ATTR_FIC_INFO, nullptr);
            return;
        }
        std::string chemin = fic_nom(c, info->fichier);
        uint32_t flags = info->flags;
        fic_infos fi{};
        if (fic_get_info(c, info->fichier, &fi) && (fi.attributs & FIC_INFO_LECTURE_SEULE)) flags |= 1;
        hmem h = mm_alloc(c, TAG_DGFF, sizeof(uint32_t) + chemin.size() + 1, 1);
        dggf_bloc* b = static_cast<dggf_bloc*>(mm_ptr(c, h));
        b->flags = flags;
        std::memcpy(b->chemin, chemin.c_str(), chemin.size() + 1);
        uint8_t t[BD_LONGUEUR_MAX] = {};
        std::memcpy(t, &h, sizeof h);
        bd_info_set(base, modele, ATTR_FIC_INFO, t);
        if (nommer) fic_nom_projet_ecrire(base, projet, chemin.c_str());
    });
}

/* ---- stamps ---------------------------------------------------------------------- */

int schemas_attrs_maj(bd_base* base, const ii* schema, uint32_t date, const uint32_t* compte)
{
    return en_transaction(base, [&] {
        std::vector<ii> pile{*schema};
        /* A damaged model can loop its sub-schemas: each schema is stamped once. */
        std::unordered_set<db_objet> vus;
        const meta_attr* so = mf::attr("repres_velq", "les_repres_velq_so");
        while (!pile.empty()) {
            ii s = pile.back();
            pile.pop_back();
            if (!vus.insert(s.objet).second) continue;
            if (compte) entier_ecrire(base, &s, mf::attr("repres_velq", "nb_modif"), *compte);
            ii r{};
            if (bdut_join(base, &s, mf::attr("repres_velq", "le_represent"), &r) && !ii_est_nul(&r))
                entier_ecrire(base, &r, mf::attr("represent", "date_modif"), date);
            ii x{};
            ii_enum e;
            ii_enum_debut(base, &e, 0, &s, so, &x);
            while (ii_enum_suivant(&e)) pile.push_back(x);
            ii_enum_fin(&e);
        }
    }) ? 1 : 0;
}

int modele_attr_maj(bd_base* base, const ii* projet, uint32_t date)
{
    return en_transaction(base, [&] { entier_ecrire(base, projet, mf::attr("projet", "date_modif"), date); }) ? 1 : 0;
}

void fen_changements_effacer(bd_base* base, const ii* projet, const ii* modele)
{
    if (bdut_is_chunk(base, modele)) bd_chunk_has_changed_reset(base, modele);
    if (bdut_is_chunk(base, projet)) bd_chunk_has_changed_reset(base, projet);
    bd_log_reset(base);
}

void fen_textes_valider(fen_repres* f)
{
    fen_repres* tous[1024];
    uint32_t n = std::min<uint32_t>(fen_repres_enumerer(tous, 1024), 1024);
    for (uint32_t i = 0; i < n; ++i) {
        fen_repres* x = tous[i];
        if (x->base != f->base || x->repres_racine.objet != f->repres_racine.objet || !x->fenetre) continue;
        if (fen_existe(x->fenetre) && fen_texte_actif(x->fenetre)) {
            fen_evt e;
            e.w[0] = EV_FIN_TEXTE;
            fm_send(x->fenetre, &e);
        }
    }
}

void fen_nb_possible_verifier()
{
    if (fen_get_nb_possible(qor_ctx()) <= 0) raise_erreur_avec_msg(qor_ctx(), 2248);
}

/* ---- Save ------------------------------------------------------------------------------ */

int modele_sauver_dlg(fen_repres* f, int save_as, int32_t version_liste)
{
    contexte_module* c = mf::ctx();
    bd_base* base = f->base;
    data_base_switch(base);
    const ii projet = f->projet, modele = f->repres_racine;
    /* A copy in the 2.3 format leaves the model's file and change markers as they are. */
    const bool copie = version_liste == SAUVER_COPIE_2_3;
    uint32_t liste = version_liste > 0 ? uint32_t(version_liste) : 0;
    fic_info info{};
    bool a_info = fic_info_lire(base, &modele, &info) != 0;
    std::string chemin = a_info ? fic_nom(c, info.fichier) : std::string();
    if (info.fichier) mm_decr_refc(c, info.fichier);
    int32_t type = 0;
    /* A copy always asks where: written over the model's own file, the older format would lose what it cannot hold. */
    if (!a_info || info.flags || save_as || copie) {
        std::vector<uint32_t> listes{TYPE_MODELE};
        if (save_as) listes = {TYPE_MODELE, TYPE_MODELE_VQ, TYPE_CLONE, TYPE_ENSEMBLE_DICO};
        /* A shared repository's model is exchanged by its own means, not through a file. */
        if (save_as && !base->partage && jqm_disponible()) listes.push_back(TYPE_EXTRAIT);
        fic_attr* types = types_charger(listes);
        hmem ref = 0;
        int32_t index = save_as ? INDEX_TYPE_DEFAUT : -1;
        std::string propose = nom_projet(base, &projet);
        int ok = fic_dlg_sauver2(c, nullptr, &ref, nullptr, propose.c_str(), types, save_as ? &index : nullptr);
        fic_liberer_attr(c, types);
        if (!ok) return 2;
        chemin = fic_nom(c, ref);
        mm_decr_refc(c, ref);
        if (copie) {
            index = 0;
        } else if (save_as && index == -1) {
            /* A type the chooser cannot name is the oldest format it offers. */
            index = 0;
            liste = VERSION_2_3;
        }
        type = save_as && index >= 0 && size_t(index) < listes.size() ? int32_t(listes[size_t(index)]) : TYPE_MODELE;
        /* A clone that was not written (its message was shown) would leave the
        ** recent files a name that opens nothing, or an older file of that name. */
        if (type == TYPE_CLONE) {
            bool ecrit = false;
            clone_sauver(f, chemin.c_str(), &ecrit);
            if (!ecrit) return 2;
            fichiers_recents_ajouter(chemin.c_str());
            return 3;
        }
        /* A dictionary is no model to open again: it stays out of the recent files. */
        if (type == TYPE_ENSEMBLE_DICO) {
            modele_verifier_dico(0, f->fenetre, chemin.c_str());
            return 3;
        }
        /* An extract is a copy: the model keeps its file and its change markers. */
        if (type == TYPE_EXTRAIT) {
            if (!jqm_exporter(&f->repres, chemin.c_str())) return 2;
            fichiers_recents_ajouter(chemin.c_str());
            return 3;
        }
        if (fichier_hook_refuse(1, save_as ? index : 0, chemin.c_str())) return 2;
        if (copie) {
            liste = VERSION_2_3;
        } else {
            fic_info nouvelle{0, fic_ref_creer(c, chemin.c_str())};
            fic_info_ecrire(base, &projet, &modele, &nouvelle);
            mm_decr_refc(c, nouvelle.fichier);
        }
    }
    const uint32_t aujourdhui = today_to_pkdate(c);
    bool stampe = en_transaction(base, [&] {
        if (bdut_is_chunk(base, &modele) && bd_chunk_has_changed(base, &modele)) {
            uint32_t compte = 0;
            bool nouveau = false;
            if (!(f->etats & ETAT_MODIFS_COMPTEES)) {
                bd_valeur v{};
                bdut_consulter(base, &modele, mf::attr("repres_velq", "nb_modif"), &v);
                if (!(v.flags & BD_VAL_NUL)) std::memcpy(&compte, bd_val(&v), std::min<size_t>(4, v.type->longueur));
                bd_mem_incr_decr(c, &v, 0);
                ++compte;
                nouveau = true;
                f->etats |= ETAT_MODIFS_COMPTEES;
            }
            schemas_attrs_maj(base, &modele, aujourdhui, nouveau ? &compte : nullptr);
        }
        if (bdut_is_chunk(base, &projet) && bd_chunk_has_changed(base, &projet)) modele_attr_maj(base, &projet, aujourdhui);
        positions_stocker(base, &modele);
    });
    if (!stampe) return 2;
    bd_log_reset(base);
    modele_fic_contexte* contexte = appli_modele_contexte();
    modele_fic_contexte_poser(contexte, &projet, &modele);
    contexte->progress = nullptr;
    bd_valeur mdp{};
    bdut_consulter(base, &modele, mf::attr("repres_velq", "mot_passe_lec"), &mdp);
    const bool sans = (mdp.flags & BD_VAL_NUL) != 0;
    int ecrit = 0;
    try {
        erreur_cadre cadre(c);
        /* The writer brings the model down to the older format in a transaction it
        ** rolls back once the file is written (and clears the flag). */
        if (liste) sauver_format_ancien = 1;
        ecrit = modele_sauver_fic(chemin.c_str(), liste ? liste : versions_modele[0], &appl_ecrire, sans ? nullptr : &mdp,
                                  contexte);
    } catch (const erreur_qor&) {
        bd_mem_incr_decr(c, &mdp, 0);
        throw;
    }
    bd_mem_incr_decr(c, &mdp, 0);
    if (!ecrit) return 2;
    if (!copie) fen_changements_effacer(base, &projet, &modele);
    fichiers_recents_ajouter(chemin.c_str());
    return 3;
}

/* ---- Open ------------------------------------------------------------------------------ */

void modele_fichier_noter(const char* nom, modele_fic_contexte* contexte)
{
    contexte_module* c = mf::ctx();
    bd_base* base = data_base_courante(c);
    if (!base || ii_est_nul(&contexte->modele)) return;
    hmem ref = fic_ref_creer(c, nom);
    fic_info info{contexte->version_ancienne ? 2u : 0u, ref};
    fic_info_ecrire(base, &contexte->projet, &contexte->modele, &info);
    mm_decr_refc(c, ref);
    /* A model of an older version stays marked as changed: its file is not yet
    ** in the current format, and closing it asks.  The load has reset its
    ** markers, and noting the file (a work descriptor) changes nothing saved. */
    if (contexte->version_ancienne) {
        bd_log_reset(base);
        if (bdut_is_chunk(base, &contexte->modele)) bd_chunk_has_changed_simulate(base, &contexte->modele);
    } else {
        fen_changements_effacer(base, &contexte->projet, &contexte->modele);
    }
}

fenetre modele_ouvrir_dlg()
{
    contexte_module* c = mf::ctx();
    fen_nb_possible_verifier();
    std::vector<uint32_t> listes{TYPE_MODELE, TYPE_MODELE_VQ, TYPE_TEXTE, TYPE_SQL};
    if (jqm_disponible()) listes.push_back(TYPE_EXTRAIT);
    fic_attr* types = types_charger(listes);
    hmem ref = 0;
    int32_t index = 1;
    int ok = fic_dlg_ouvrir2(c, nullptr, &ref, nullptr, types, &index);
    fic_liberer_attr(c, types);
    if (!ok) return 0;
    std::string nom = fic_nom(c, ref);
    mm_decr_refc(c, ref);
    if (fichier_hook_refuse(0, index, nom.c_str())) return 0;
    bd_base* base = modele_ouvrir_fichier(nom.c_str(), index >= 0 && size_t(index) < listes.size() && listes[size_t(index)] == TYPE_TEXTE);
    if (!base) return 0;
    fichiers_recents_ajouter(nom.c_str());
    fenetre bureau = appli()->bureau;
    return bureau ? bureau : fenetre(1);
}

/*
** repository/api/bdvq_navigateur.cpp  --  the project and model browser of the shared repository
**
** Open, New and Delete on the repository all choose through one dialog: the
** repository's projects as a tree (projects, their models, the models'
** schemas), what other connections use marked.  The chosen occurrence is
** handed to the caller's action only after a reload of what the others
** committed; one another user deleted meanwhile never reaches the action,
** the list is rebuilt with a notice instead.  A trigger on projects and
** models counts what the reload and the action create or destroy, so that a
** deletion that removed exactly the chosen row and its descendants leaves the
** rest of the tree as the user expanded it.
**
** Interface (bdvq.h):  bdvq_action_proj_mod, action_proj_mod_exec, trig_apm
** Calls:  enumerations, occurrence reads, collection keys, chunks and usage
**         rows, triggers, bd_log (the reload), the usage dialog (bdvq_erreurs.cpp),
**         platform/base (dialogs, lists, texts, alerts)
*/
#include "repository/api/bdvq_int.h"

#include "repository/sql/multiuser/xvq.h"
#include "repository/store/data_base.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

/* Items of templates 500 and 505. */
enum : int32_t { I_ACTION = 1, I_ANNULER = 2, I_TITRE_LISTE = 3, I_LISTE = 4, I_EXPLICATION = 5, I_USAGE = 6,
                 I_BASCULER = 8, I_TITRE_USAGE = 9, I_OPTIONS = 10 };
/* Entries of list 500 and of list 502. */
enum : uint32_t { T_OUVRIR = 0, T_FERMER = 1, T_MODELE_UTILISE = 2, T_PROJET_UTILISE = 3 };
enum : uint32_t { P_QOR = 0, P_AUTRE = 1 };
/* Concept and attribute numbers the browser reads. */
constexpr uint32_t C_PROJET = 1200, C_MODELE = 1100;
constexpr uint32_t A_LE_PROJET = 1116, A_LE_REPRESENT = 1126, A_LE_SU = 22946;
constexpr int32_t RETRAIT = 3;          /* characters of indentation a level */
constexpr uint32_t TAILLE_LIBELLE = 241;
constexpr int32_t LARGEUR_NOM = 380, LARGEUR_USAGE = 100;

struct apm_ligne {
    db_objet objet;
    uint32_t niveau;            /* 0 project, 1 model, 2 and more schemas */
    uint32_t replie;
    uint32_t nb_descendants;    /* rows below it in the tree */
    uint32_t charge;            /* its children were looked for */
};
struct apm_visible {
    uint32_t index;             /* its row in the tree */
    uint32_t nb_visibles;       /* visible descendants */
};
/* What trig_apm counts while an action runs. */
struct apm_trig {
    ii choix;                   /* II_NUL when nothing is chosen */
    uint32_t nb_choix;          /* deletions that concern the choice */
    uint32_t nb_tous;           /* every change reported */
    uint32_t nb_detruits;       /* of which deletions */
};

struct apm_dialogue {
    contexte_module* ctx;
    bd_base* base;
    fenetre dlg;
    apm_requete req;
    std::vector<apm_ligne> arbre;
    std::vector<apm_visible> visibles;
    hmem usages;
    hmem options;
    std::string textes[4];
    bool choisi;                /* ended by the action button; anything else cancels */
    ii choix;
    int32_t ligne_choisie;      /* the tree row of the choice, -1 none */
    int32_t preselection;       /* the visible row found at opening, -1 none */
    apm_trig trig;
};

const meta_attr* attr_numero(bd_base* base, const meta_comp* c, uint32_t numero)
{
    return c ? bd_pmattr_from_numero_tf(base->ctx, c, numero, BD_FILTRE_TOUS) : nullptr;
}

ii occ_de(db_objet o)
{
    ii r{};
    r.type = bd_type_ii();
    if (o)
        ii_poser(&r, o);
    else
        r.flags = II_NUL;
    return r;
}

ii ii_nul()
{
    return occ_de(0);
}

uint32_t comp_numero(bd_base* base, db_objet o)
{
    const meta_comp* c = o ? ii_to_pmcomp(base, o) : nullptr;
    return c ? c->numero : 0;
}

/* ---- the tree ---- */

/* Every model of this repository is this program's: the meta-model names no
** other product for a membership, so none is labelled or refused as foreign. */
bool autre_produit(apm_dialogue*, db_objet)
{
    return false;
}

/* The children rows of `objet` (one level deeper), each followed by its own, recursively. */
void apm_enfants_inserer(apm_dialogue* a, db_objet objet, uint32_t niveau, std::vector<apm_ligne>* sortie,
                         uint32_t profondeur = 0)
{
    if (!a->req.enfants || autre_produit(a, objet)) return;
    /* A damaged model could name a schema among its own descendants. */
    if (profondeur > 64) return;
    std::vector<db_objet> enfants;
    ii occ = occ_de(objet);
    a->req.enfants(a->base, &occ, &enfants);
    for (db_objet e : enfants) {
        size_t ici = sortie->size();
        sortie->push_back({e, niveau + 1, 0, 0, 1});
        apm_enfants_inserer(a, e, niveau + 1, sortie, profondeur + 1);
        (*sortie)[ici].nb_descendants = uint32_t(sortie->size() - ici - 1);
    }
}

/* Adds `n` descendants to the row at `index` and to each of its ancestors. */
void ancetres_ajuster(apm_dialogue* a, size_t index, int64_t n)
{
    uint32_t niveau = a->arbre[index].niveau;
    a->arbre[index].nb_descendants = uint32_t(int64_t(a->arbre[index].nb_descendants) + n);
    for (size_t i = index; i-- > 0 && niveau > 0;)
        if (a->arbre[i].niveau < niveau) {
            niveau = a->arbre[i].niveau;
            a->arbre[i].nb_descendants = uint32_t(int64_t(a->arbre[i].nb_descendants) + n);
        }
}

void usages_objets(apm_dialogue* a);

/* The rows a project's listed models give: theirs and, expanded, their children's. */
void apm_modeles_inserer(apm_dialogue* a, size_t index)
{
    bd_base* base = a->base;
    ii projet = occ_de(a->arbre[index].objet);
    a->arbre[index].charge = 1;
    uint32_t nb = 0;
    bdut_nb_voisins(base, &projet, base->pm.projet ? attr_numero(base, base->pm.projet, 1240) : nullptr, &nb);
    std::vector<db_objet> modeles;
    bdvq_modeles_lister(base, &projet, &modeles);
    uint32_t n = a->req.niveaux;
    bool ouverts = (n & APM_MODELES_OUVRABLES) && ((n & APM_MODELES_OUVERTS) || modeles.size() == 1);
    std::vector<apm_ligne> lignes;
    for (db_objet m : modeles) {
        size_t ici = lignes.size();
        lignes.push_back({m, 1, ouverts ? 0u : 1u, 0, ouverts ? 1u : 0u});
        if (ouverts) {
            apm_enfants_inserer(a, m, 1, &lignes);
            lignes[ici].nb_descendants = uint32_t(lignes.size() - ici - 1);
        }
    }
    a->arbre.insert(a->arbre.begin() + std::ptrdiff_t(index + 1), lignes.begin(), lignes.end());
    ancetres_ajuster(a, index, int64_t(lignes.size()));
    /* Who uses the models now shown is read again (tree building reads it once, after). */
    if (a->usages) {
        bd_refresh_vec_chunk_used(base, a->usages);
        usages_objets(a);
    }
}

/* The visible rows: the tree in order, without what collapsed rows hold. */
void apm_lignes_construire(apm_dialogue* a)
{
    a->visibles.clear();
    std::vector<size_t> pile;   /* visible ancestors of the row being placed */
    for (size_t i = 0; i < a->arbre.size();) {
        const apm_ligne& l = a->arbre[i];
        while (!pile.empty() && a->arbre[a->visibles[pile.back()].index].niveau >= l.niveau) pile.pop_back();
        for (size_t p : pile) ++a->visibles[p].nb_visibles;
        a->visibles.push_back({uint32_t(i), 0});
        pile.push_back(a->visibles.size() - 1);
        i += l.replie ? 1 + l.nb_descendants : 1;
    }
}

int usage_comparer(const void* x, const void* y)
{
    db_objet a = static_cast<const bd_chunk_usage*>(x)->objet, b = static_cast<const bd_chunk_usage*>(y)->objet;
    return a < b ? -1 : a > b ? 1 : 0;
}

/* The rows of chunks not loaded here name no object: the projects and models
** of the tree give theirs, so that their marks show; then sorted on the chunk. */
void usages_objets(apm_dialogue* a)
{
    if (!a->usages) return;
    if (xvq_contexte* s = a->base && a->base->racine ? xvq_de(a->base->racine) : nullptr) {
        std::vector<db_objet> chunks;
        for (const apm_ligne& l : a->arbre)
            if (l.niveau <= 1) chunks.push_back(l.objet);
        bdvq_usages_objets(a->ctx, s, a->usages, chunks);
    }
    vec_trier(a->ctx, a->usages, usage_comparer);
}

void usages_liberer(apm_dialogue* a)
{
    if (a->usages) bd_free_vec_chunk_used(a->ctx, a->usages);
    a->usages = 0;
}

void apm_arbre_construire(apm_dialogue* a)
{
    bd_base* base = a->base;
    a->arbre.clear();
    std::vector<db_objet> projets;
    {
        ii p{};
        ii_enum en;
        ii_enum_debut(base, &en, II_ENUM_COMP, nullptr, base->pm.projet, &p);
        while (ii_enum_suivant(&en))
            if (!ii_est_nul(&p)) projets.push_back(p.objet);
        ii_enum_fin(&en);
    }
    uint32_t n = a->req.niveaux;
    bool ouverts = (n & APM_PROJETS_OUVRABLES) && ((n & APM_PROJETS_OUVERTS) || projets.size() == 1);
    for (db_objet p : projets) {
        size_t ici = a->arbre.size();
        a->arbre.push_back({p, 0, ouverts ? 0u : 1u, 0, 0});
        if (ouverts) apm_modeles_inserer(a, ici);
    }
    apm_lignes_construire(a);
    usages_liberer(a);
    a->usages = bd_get_vec_chunk_used(base);
    usages_objets(a);
}

/* ---- texts of a row ---- */

/* The occurrence's key as text, without the parts the links given bring
** (a link in a key shows as its target's own key). */
std::string cle_texte(bd_base* base, db_objet o, std::initializer_list<const meta_attr*> liens)
{
    const meta_comp* c = o ? ii_to_pmcomp(base, o) : nullptr;
    const meta_coll* cle = c ? bd_find_pmcoll_type_ordre(base->ctx, c, 1, 2) : nullptr;
    if (!cle) return {};
    std::vector<const meta_attr*> exclus;
    for (const meta_attr* l : liens) {
        const meta_comp* cible = l && l->pmdir ? l->pmdir->pmcomp_dest : nullptr;
        const meta_coll* sa_cle = cible ? bd_find_pmcoll_type_ordre(base->ctx, cible, 1, 2) : nullptr;
        if (!sa_cle) continue;
        for (const meta_attr_coll* m : sa_cle->ppmattr_coll)
            if (m && m->pmattr) exclus.push_back(m->pmattr);
    }
    exclus.push_back(nullptr);
    ii occ = occ_de(o);
    hmem h = bdut_coll_allouer(base, &occ, cle);
    a_la_sortie liberer([&] { bdut_coll_liberer(base->ctx, h); });
    char t[TAILLE_LIBELLE] = {};
    bdut_coll_fmt_indirect(base->ctx, t, TAILLE_LIBELLE, h, exclus.data());
    return t;
}

std::string apm_occurrence_libelle(apm_dialogue* a, db_objet o)
{
    bd_base* base = a->base;
    if (comp_numero(base, o) == C_PROJET) return cle_texte(base, o, {});
    const meta_comp* schema = base->pm.repres_velq;
    std::string t = cle_texte(base, o, {attr_numero(base, schema, A_LE_PROJET), attr_numero(base, schema, A_LE_REPRESENT)});
    if (autre_produit(a, o))
        t = str_fmt_texte(a->ctx, "(%0) %1", bdvq_texte(a->ctx, BDVQ_LISTE_PRODUITS, P_AUTRE).c_str(), t.c_str());
    return t;
}

bool usage_tient(apm_dialogue* a, db_objet chunk)
{
    if (!a->usages) return false;
    bd_chunk_usage cle{};
    cle.objet = chunk;
    uint32_t i = 0;
    return vec_trouver_dicho(a->ctx, a->usages, &cle, usage_comparer, &i) != 0;
}

void apm_ligne_texte(apm_dialogue* a, fenetre d, uint32_t visible)
{
    if (visible >= a->visibles.size()) return;
    const apm_ligne& l = a->arbre[a->visibles[visible].index];
    std::string t(size_t(RETRAIT) * l.niveau, ' ');
    t += apm_occurrence_libelle(a, l.objet);
    liste_add_text_str(d, I_LISTE, t.c_str());
    liste_add_style(d, I_LISTE, l.niveau == 0 ? 2 : 0);
    if (l.niveau <= 1 && usage_tient(a, l.objet)) {
        liste_add_text_str(d, I_LISTE, a->textes[l.niveau == 0 ? T_PROJET_UTILISE : T_MODELE_UTILISE].c_str());
        liste_add_style(d, I_LISTE, 1);
    } else {
        liste_add_text_str(d, I_LISTE, "");
    }
}

/* ---- the buttons ---- */

void apm_sans_selection(apm_dialogue* a, fenetre d)
{
    dlg_set_libelle(d, I_BASCULER, a->textes[T_OUVRIR].c_str());
    dlg_enable_item(d, I_BASCULER, 0);
    dlg_enable_item(d, I_USAGE, 0);
    dlg_set_libelle(d, I_ACTION, a->req.libelle_projet);
    dlg_enable_item(d, I_ACTION, a->req.sans_selection && bdvq_connexion_get(a->ctx) ? 1 : 0);
}

int32_t visible_choisie(fenetre d)
{
    return liste_get_suivant(d, I_LISTE, -1);
}

void selection_maj(apm_dialogue* a, fenetre d)
{
    int32_t v = visible_choisie(d);
    if (v < 0 || size_t(v) >= a->visibles.size()) {
        apm_sans_selection(a, d);
        return;
    }
    const apm_ligne& l = a->arbre[a->visibles[size_t(v)].index];
    dlg_enable_item(d, I_USAGE, l.niveau <= 1 ? 1 : 0);
    bool action = false, ouvrable = false;
    if (l.niveau == 0) {
        action = a->req.projet != 0;
        dlg_set_libelle(d, I_ACTION, a->req.libelle_projet);
        ouvrable = (a->req.niveaux & APM_PROJETS_OUVRABLES) != 0;
    } else {
        action = !(l.niveau == 1 && autre_produit(a, l.objet));
        dlg_set_libelle(d, I_ACTION, a->req.libelle_modele);
        /* A schema row comes from the children procedure, and its sub-schemas
        ** with it: it folds and unfolds as its model does. */
        ouvrable = (a->req.niveaux & APM_MODELES_OUVRABLES) && action;
    }
    dlg_enable_item(d, I_ACTION, action ? 1 : 0);
    dlg_enable_item(d, I_BASCULER, ouvrable ? 1 : 0);
    bool ouvert = l.nb_descendants > 0 && !l.replie;
    dlg_set_libelle(d, I_BASCULER, a->textes[ouvert ? T_FERMER : T_OUVRIR].c_str());
}

/* Expands or collapses the visible row `v`; the selection stays on it. */
void apm_basculer(apm_dialogue* a, fenetre d, int32_t v)
{
    if (v < 0 || size_t(v) >= a->visibles.size()) return;
    size_t index = a->visibles[size_t(v)].index;
    apm_ligne& l = a->arbre[index];
    if (l.niveau > 1 && !a->req.enfants) return;
    if (!l.charge) {
        if (l.niveau == 0) {
            apm_modeles_inserer(a, index);
        } else {
            std::vector<apm_ligne> lignes;
            apm_enfants_inserer(a, l.objet, l.niveau, &lignes);
            a->arbre[index].charge = 1;
            a->arbre.insert(a->arbre.begin() + std::ptrdiff_t(index + 1), lignes.begin(), lignes.end());
            ancetres_ajuster(a, index, int64_t(lignes.size()));
        }
        a->arbre[index].replie = 0;
    } else {
        a->arbre[index].replie = a->arbre[index].replie ? 0 : 1;
    }
    apm_lignes_construire(a);
    liste_set(d, I_LISTE, int32_t(a->visibles.size()));
    liste_select(d, I_LISTE, -1, 0);
    liste_select(d, I_LISTE, v, 1);
    selection_maj(a, d);
    /* Show what opened below the row, never scrolling the row itself out at the top. */
    if (!a->arbre[index].replie) {
        rect liste{}, ligne{};
        dlg_get_item_rect(d, I_LISTE, &liste);
        if (liste_get_rect(d, I_LISTE, v, &ligne) && ligne.y2 > ligne.y1) {
            int32_t hauteur = ligne.y2 - ligne.y1;
            int32_t place = std::max(1, (liste.y2 - liste.y1) / hauteur - 1);
            int32_t haut = liste_get_top(d, I_LISTE);
            int32_t dernier = v + int32_t(a->visibles[size_t(v)].nb_visibles);
            if (dernier >= haut + place) liste_set_top(d, I_LISTE, std::min(v, dernier - place + 1));
        }
    }
}

void apm_choix_noter(apm_dialogue* a, fenetre d)
{
    int32_t v = visible_choisie(d);
    if (v < 0 || size_t(v) >= a->visibles.size()) {
        a->choix = ii_nul();
        a->ligne_choisie = -1;
        return;
    }
    a->ligne_choisie = int32_t(a->visibles[size_t(v)].index);
    a->choix = occ_de(a->arbre[size_t(a->ligne_choisie)].objet);
}

/* The key the usage rows give this connection (its session in the control
** tables); 0 for a repository in memory, which has no usage rows. */
uint32_t connexion_cle(bd_base* base)
{
    xvq_contexte* s = base && base->racine ? xvq_de(base->racine) : nullptr;
    return s && s->etat && s->etat->base ? s->etat->base->uid : 0;
}

/* This connection's own usage row of a chunk goes (the chunk left it). */
void apm_usage_enlever(apm_dialogue* a, db_objet chunk)
{
    if (!a->usages) return;
    uint32_t propre = connexion_cle(a->base);
    if (!propre) return;
    for (uint32_t i = vec_get_nb(a->ctx, a->usages); i-- > 0;) {
        auto* u = static_cast<bd_chunk_usage*>(vec_get_ptr(a->ctx, a->usages, i));
        if (u->objet != chunk || u->cle_connexion != propre) continue;
        if (u->utilisateur) mm_decr_refc(a->ctx, u->utilisateur);
        vec_enlever(a->ctx, a->usages, i);
    }
}

void apm_liberer(apm_dialogue* a)
{
    a->arbre.clear();
    a->visibles.clear();
    usages_liberer(a);
    if (a->options && mm_est_valide(a->options)) mm_decr_refc(a->ctx, a->options);
    a->options = 0;
}

/* The choice's row and its descendants leave the tree; the ancestors count fewer. */
void ligne_enlever(apm_dialogue* a, size_t index)
{
    uint32_t n = 1 + a->arbre[index].nb_descendants;
    for (size_t i = index; i-- > 0;)
        if (a->arbre[i].niveau < a->arbre[index].niveau) {
            ancetres_ajuster(a, i, -int64_t(n));
            break;
        }
    a->arbre.erase(a->arbre.begin() + std::ptrdiff_t(index), a->arbre.begin() + std::ptrdiff_t(index + n));
    apm_lignes_construire(a);
}

/* The model whose deletion may leave its project empty, when both are loaded here. */
db_objet suppression_modele(apm_dialogue* a)
{
    bd_base* base = a->base;
    if (a->req.genre != APM_SUPPRIMER || ii_est_nul(&a->choix) || comp_numero(base, a->choix.objet) != C_MODELE)
        return 0;
    if (!bd_global(a->ctx, BD_OP_IS_CHUNK, &a->choix)) return 0;
    ii projet{};
    if (!bdut_join(base, &a->choix, attr_numero(base, base->pm.repres_velq, A_LE_PROJET), &projet) ||
        ii_est_nul(&projet))
        return 0;
    return bd_global(a->ctx, BD_OP_IS_CHUNK, &projet) ? projet.objet : 0;
}

fenetre ouvrir(apm_dialogue* a)
{
    std::string explication =
        a->req.liste_textes ? bdvq_texte(a->ctx, a->req.liste_textes, a->req.genre) : std::string();
    int32_t modele = explication.empty() ? BDVQ_DLG_NAVIGATEUR_COURT : BDVQ_DLG_NAVIGATEUR;
    apm_dialogue* adresse = a;
    fenetre f = 0;
    dlg_creer2(a->ctx, &f, fen_get_top(a->ctx, FEN_BUREAU), nullptr, modele, DLG_MODAL, action_proj_mod_exec,
               sizeof adresse, &adresse);
    return f;
}

void alerte_rafraichie(contexte_module* ctx)
{
    char t[512] = {};
    sys_get_str2(ctx, nullptr, t, sizeof t, BDVQ_TXT_RAFRAICHI);
    dlg_alerte2(ctx, "", t, ALERTE_INFO, BOUTONS_OK, REP_OK);
}

/* Whether the database is still one the context holds (an action may release it). */
bool base_existe(contexte_module* ctx, bd_base* base)
{
    for (uint32_t i = 0, n = data_base_nb(ctx); i < n; ++i)
        if (data_base_de(ctx, i) == base) return true;
    return false;
}

} // namespace

void trig_apm(trig_appel* appel)
{
    if (!appel->donnees) return;
    apm_trig* t = *static_cast<apm_trig**>(appel->donnees);
    if (!t) return;
    ++t->nb_tous;
    if (appel->statut != BD_STATUT_DETRUIT) return;
    ++t->nb_detruits;
    if (ii_est_nul(&t->choix)) {
        ++t->nb_choix;
    } else if (appel->occurrence && appel->occurrence->objet == t->choix.objet) {
        t->nb_choix = 1;
    }
}

int bdvq_action_proj_mod(contexte_module* ctx, const apm_requete* requete)
{
    bdvq_etat* e = bdvq_etat_de(ctx);
    if (!bdvq_connexion_get(ctx) || !requete) return 0;
    ++e->navigateurs;
    apm_dialogue a{};
    a.ctx = ctx;
    a.req = *requete;
    a.choix = ii_nul();
    a.trig.choix = ii_nul();
    a.ligne_choisie = -1;
    a.preselection = -1;
    for (uint32_t i = 0; i < 4; ++i) a.textes[i] = bdvq_texte(ctx, BDVQ_LISTE_NAVIGATEUR, i);
    apm_trig* adresse = &a.trig;
    const meta_comp* projet = e->comp_projet ? e->comp_projet : bd_pmcomp_from_numero_tf(ctx, C_PROJET, BD_FILTRE_TOUS);
    const meta_comp* modele = e->comp_modele ? e->comp_modele : bd_pmcomp_from_numero_tf(ctx, C_MODELE, BD_FILTRE_TOUS);
    hmem trigger = bd_trig_add(ctx, 0xA843, &trig_apm, 2, projet, modele, uint32_t(sizeof adresse), &adresse);
    bd_base* gardee = data_base_courante(ctx);
    bool fait = false;
    a_la_sortie fin([&] {
        apm_liberer(&a);
        bd_trig_del(ctx, trigger);
        if ((a.req.genre == APM_SUPPRIMER || !fait) && gardee && base_existe(ctx, gardee)) data_base_switch(gardee);
        --e->navigateurs;
    });

    bool change = false, premiere = true;
    for (;;) {
        a.base = bdvq_connexion_get(ctx);
        if (!a.base) break;
        if (change) {
            a.arbre.clear();
            a.visibles.clear();
            a.req.preselection = 0;
            alerte_rafraichie(ctx);
        } else if (!premiere) {
            a.req.preselection = ii_est_nul(&a.choix) ? 0 : a.choix.objet;
        }
        premiere = false;
        a.choisi = false;
        a.choix = ii_nul();
        a.ligne_choisie = -1;
        ouvrir(&a);
        if (!a.choisi) break;

        bd_base* base = bdvq_connexion_get(ctx);
        if (!base) break;
        a.base = base;
        data_base_switch(base);
        bool rester = a.req.rester != 0;
        change = false;
        bool avec_choix = !ii_est_nul(&a.choix);
        a.trig = apm_trig{avec_choix ? a.choix : ii_nul(), 0, 0, 0};
        if (avec_choix) {
            bd_log_rollback_refresh(base);
            /* Deleted by another connection meanwhile: never handed to the action. */
            if (a.trig.nb_choix || !bd_pii_existe(base, &a.choix)) {
                change = true;
                continue;
            }
        }
        db_objet projet_memo = suppression_modele(&a);
        if (!a.req.action || !a.req.action(avec_choix ? &a.choix : nullptr, 0, a.options)) {
            if (a.trig.nb_tous) change = true;
            continue;
        }
        fait = true;
        /* The action may have released the connection. */
        if (!bdvq_connexion_get(ctx)) break;
        if (projet_memo) {
            ii p = occ_de(projet_memo);
            if (bd_pii_existe(base, &p) && bd_get_nb_modele(base, &p) == 0) {
                bd_change_chunk_type(base, &p, 0, 1);
                apm_usage_enlever(&a, projet_memo);
            }
        }
        if (!change) {
            bool en_place = false;
            if (a.req.genre == APM_SUPPRIMER && avec_choix && a.ligne_choisie >= 0 &&
                size_t(a.ligne_choisie) < a.arbre.size() && a.arbre[size_t(a.ligne_choisie)].objet == a.choix.objet) {
                uint32_t rangees = 1 + a.arbre[size_t(a.ligne_choisie)].nb_descendants;
                en_place = a.trig.nb_choix == 1 && a.trig.nb_tous == rangees && a.trig.nb_detruits == a.trig.nb_tous;
                if (en_place) {
                    ligne_enlever(&a, size_t(a.ligne_choisie));
                    a.choix = ii_nul();
                    a.ligne_choisie = -1;
                }
            }
            if (!en_place && rester) change = true;
        }
        if (!rester) break;
    }
    return fait ? 1 : 0;
}

int action_proj_mod_exec(fenetre d, fen_evt* e)
{
    auto* a = reinterpret_cast<apm_dialogue*>(fen_get_data(d, 0));
    if (!a) return 0;
    contexte_module* ctx = a->ctx;
    if (!bdvq_connexion_get(ctx)) return 0;
    switch (e->w[0]) {
    case EV_CREER: {
        a->dlg = d;
        a->base = bdvq_connexion_get(ctx);
        data_base_switch(a->base);
        dlg_montrer_item(d, I_BASCULER, a->req.niveaux & (APM_MODELES_OUVRABLES | APM_PROJETS_OUVRABLES) ? 1 : 0);
        if (a->req.liste_textes) {
            dlg_set_libelle(d, I_TITRE_LISTE, bdvq_texte(ctx, a->req.liste_textes, 0).c_str());
            if (dlg_item_existe(d, I_EXPLICATION))
                dlg_set_libelle(d, I_EXPLICATION, bdvq_texte(ctx, a->req.liste_textes, a->req.genre).c_str());
        }
        dlg_enable_item(d, I_OPTIONS, a->req.options_proc ? 1 : 0);
        char titre[256] = {}, final_[300] = {};
        fen_get_titre(d, titre, sizeof titre);
        str_fmt(ctx, final_, sizeof final_, titre, bdvq_famille(ctx));
        fen_set_titre(d, final_);
        if (a->arbre.empty()) apm_arbre_construire(a);
        a->preselection = -1;
        if (a->req.preselection)
            for (size_t v = 0; v < a->visibles.size(); ++v)
                if (a->arbre[a->visibles[v].index].objet == a->req.preselection) a->preselection = int32_t(v);
        liste_set(d, I_LISTE, int32_t(a->visibles.size()));
        if (a->preselection >= 0) {
            liste_select(d, I_LISTE, a->preselection, 1);
            selection_maj(a, d);
            liste_montrer_select(d, I_LISTE);
        } else {
            apm_sans_selection(a, d);
        }
        return 1;
    }
    case EV_LISTE_SELECTION:
        if (e->w[1] != I_LISTE) return 0;
        selection_maj(a, d);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        if (e->w[1] != I_LISTE) return 0;
        if (dlg_est_actif_item(d, I_BASCULER) && visible_choisie(d) >= 0) apm_basculer(a, d, visible_choisie(d));
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_ACTION:
            /* A disabled button may still be reached (a default key). */
            if (!dlg_est_actif_item(d, I_ACTION)) return 1;
            apm_choix_noter(a, d);
            a->choisi = true;
            dlg_terminer(d);
            return 1;
        case I_ANNULER:
            a->choisi = false;
            dlg_terminer(d);
            return 1;
        case I_USAGE: {
            int32_t v = visible_choisie(d);
            if (v < 0 || size_t(v) >= a->visibles.size()) return 1;
            ii chunk = occ_de(a->arbre[a->visibles[size_t(v)].index].objet);
            bdvq_usage_ouvrir(a->base, &chunk, a->usages);
            return 1;
        }
        case I_BASCULER:
            apm_basculer(a, d, visible_choisie(d));
            return 1;
        case I_OPTIONS: {
            if (!a->req.options_proc) return 1;
            hmem* cellule = &a->options;
            fenetre f = 0;
            dlg_creer2(ctx, &f, fen_get_top(ctx, FEN_BUREAU), nullptr, a->req.options_modele, DLG_MODAL,
                       a->req.options_proc, sizeof cellule, &cellule);
            return 1;
        }
        default:
            return 0;
        }
    case EV_LISTE_COLONNES:
        if (e->w[1] != I_LISTE) return 0;
        liste_add_column_from_static2(d, I_LISTE, I_TITRE_LISTE, LARGEUR_NOM);
        liste_add_column_from_static2(d, I_LISTE, I_TITRE_USAGE, LARGEUR_USAGE);
        return 1;
    case EV_LISTE_TEXTES:
        if (e->w[1] != I_LISTE) return 0;
        apm_ligne_texte(a, d, uint32_t(e->w[2]));
        return 1;
    default:
        return 0;
    }
}

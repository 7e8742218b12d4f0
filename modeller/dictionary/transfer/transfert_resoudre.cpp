/*
** modeller/dictionary/transfer/transfert_resoudre.cpp  --  the import's resolution of keys and links
**
** After the reading, every record is a new occurrence with the keys it had
** in the file.  An occurrence of the model with the same key, or with the
** same semantic key under the same owner, is what the record stands for:
** the record's values go into it and the new occurrence is dropped.  The
** others stay, keeping their exported keys, so that a second import of the
** same file finds them.  Links are then set from the keys read: to an
** occurrence of the file, else to one of the model with that key.  What
** cannot be placed is listed in the Transfer Log and deleted; the import
** goes on.  Identification repeats while a pass places something more,
** since an owner may come later in the file than what it owns.
** Typical load: a few thousand entries; look-ups by file key are linear.
**
** Interface (transfert_int.h):  cle_enregistrer, resolution_executer
** Calls:  repository (indexes, links, reads and writes of occurrences)
*/
#include "modeller/dictionary/transfer/transfert_int.h"

#include "modeller/shell/messages.h"

#include <cstring>

namespace trf {

namespace {

const meta_coll* collection(const meta_comp* c, int ordre)
{
    if (!c) return nullptr;
    for (const meta_coll* k : c->ppmcoll)
        if (k && k->type == 1 && k->ordre == ordre) return k;
    return nullptr;
}

/* The concept that owns the collection's entries (its sorting link leads there). */
const meta_comp* proprietaire_de(const meta_coll* k) { return k && k->pmdir_tri ? k->pmdir_tri->pmcomp_dest : nullptr; }

bool est_sous(const meta_comp* c, const meta_comp* ancetre)
{
    return c && ancetre && bd_pmcomp_is_under_pmc2(ctx(), c, ancetre);
}

const meta_comp* concept_de(bd_base* base, const ii& o) { return ii_est_nul(&o) ? nullptr : bd_get_ii_leaf(base, &o, nullptr); }

/* Looks `cle` up in the key index of `c` under `proprietaire`. */
bool chercher_par_cle(bd_base* base, const meta_comp* c, const ii& proprietaire, const val_ts& cle, ii* sortie)
{
    const meta_coll* k = collection(c, 1);
    if (!k || ii_est_nul(&proprietaire) || !est_sous(concept_de(base, proprietaire), proprietaire_de(k))) return false;
    const void* cles[1] = {&cle};
    return bdut_find_in_index_indirect(base, &proprietaire, k, sortie, cles) != 0;
}

/* The occurrence an entry stands for, once it is placed. */
const ii* occurrence_de(const entree_resolution& x)
{
    switch (x.etat) {
    case E_EXISTANTE:
    case E_FUSIONNEE: return &x.resolue;
    case E_NOUVELLE:
    case E_COMPLETE: return ii_est_nul(&x.resolue) ? &x.nouvelle : &x.resolue;
    default: return nullptr;
    }
}

bool outil_dictionnaire(const meta_comp* c) { return c && c->outil && std::strcmp(c->outil, "DEZ") == 0; }

/* The target of a link from its key.  0 not found; 1 found; -1 not yet
** known (the entry of that key is not placed yet). */
int cible_trouver(import_etat& e, const meta_attr* lien, const val_ts& cle, ii* sortie)
{
    *sortie = ii{};
    const meta_comp* cible = cible_lien(lien);
    if (cible && cible->numero == C_PROJET) {
        *sortie = e.projet;
        return 1;
    }
    if (cle.date == 0 && cle.nombre == 0) return 0;
    for (const entree_resolution& x : e.table) {
        if (!cles_egales(x.cle_fichier, cle) || (x.cle_fichier.date == 0 && x.cle_fichier.nombre == 0)) continue;
        const ii* o = occurrence_de(x);
        if (x.etat == E_LU) return -1;
        if (!o) return 0;
        if (cible && !est_sous(concept_de(e.base, *o), cible)) return 0;
        *sortie = *o;
        return 1;
    }
    if (!cible) return 0;
    const ii& proprietaire = outil_dictionnaire(cible) ? e.projet
                             : (cible->flags & COMP_DIAGRAMME) && !ii_est_nul(&e.diagramme) ? e.diagramme
                                                                                             : e.schema;
    return chercher_par_cle(e.base, cible, proprietaire, cle, sortie) ? 1 : 0;
}

/* The key read for a link, by its key descriptor. */
const val_ts* cle_du_lien(const entree_resolution& x, const meta_attr* lien)
{
    for (const auto& [attr, cle] : x.liens)
        if (attr->pmconn_cle == lien) return &cle;
    return nullptr;
}

/* A link's target for an entry: the project, the schema, or by the key read. */
int lien_resoudre(import_etat& e, const entree_resolution& x, const meta_attr* lien, ii* sortie)
{
    const meta_comp* cible = cible_lien(lien);
    if (cible && cible->numero == C_PROJET) {
        *sortie = e.projet;
        return 1;
    }
    if (cible && cible->numero == C_SCHEMA) {
        *sortie = (lien->flags & ATTR_DIAGRAMME) && !ii_est_nul(&e.diagramme) ? e.diagramme : e.schema;
        return 1;
    }
    const val_ts* cle = cle_du_lien(x, lien);
    if (!cle) {
        *sortie = ii{};
        return 0;
    }
    return cible_trouver(e, lien, *cle, sortie);
}

bool est_lien(const meta_attr* a)
{
    const uint32_t g = genre(a);
    return g == 7 || g == 20;   /* CONN_1, ROLE */
}

/* Pass 1 for one ordinary entry: identified by its semantic key under its owner. */
void identifier(import_etat& e, entree_resolution& x)
{
    const meta_comp* c = x.tc->comp;
    if (c->nom && std::strcmp(c->nom, "diagramme") == 0) {
        /* A schema has its diagram: the record stands for it rather than adding a second one. */
        const meta_attr* lien = bd_pmattr_from_nom_tf(ctx(), c, "le_repres_velq", BD_FILTRE_TOUS);
        const meta_attr* coll = collection_proprietaire(c);
        ii proprietaire{}, d{};
        if (!lien || !coll || lien_resoudre(e, x, lien, &proprietaire) != 1) {
            x.etat = E_NOUVELLE;
            return;
        }
        ii_enum en;
        ii_enum_debut(e.base, &en, 0, &proprietaire, coll, &d);
        bool trouve = false;
        while (!trouve && ii_enum_suivant(&en)) trouve = d.objet != x.nouvelle.objet;
        ii_enum_fin(&en);
        x.etat = trouve ? E_EXISTANTE : E_NOUVELLE;
        if (trouve) {
            x.resolue = d;
            const uint64_t ts = bd_get_ts(e.base, &d);
            std::memcpy(&x.cle_resolue, &ts, sizeof x.cle_resolue);
        }
        return;
    }
    const meta_coll* k = collection(c, 2);
    if (!k || !k->pmdir_tri || (c->nom && std::strncmp(c->nom, "rg_", 3) == 0) ||
        (c->nom && std::strcmp(c->nom, "rep_graphique") == 0)) {
        x.etat = E_NOUVELLE;
        return;
    }
    ii proprietaire{};
    if (lien_resoudre(e, x, k->pmdir_tri->pmattr, &proprietaire) != 1) return;   /* not yet, or never */
    std::vector<ii> liens;
    std::vector<bd_valeur> valeurs;
    liens.reserve(k->ppmattr_coll.nb());
    valeurs.reserve(k->ppmattr_coll.nb());
    std::vector<const void*> cles;
    struct liberer {
        std::vector<bd_valeur>& v;
        ~liberer() { for (bd_valeur& b : v) bd_mem_incr_decr(ctx(), &b, 0); }
    } garde{valeurs};
    for (const meta_attr_coll* ac : k->ppmattr_coll) {
        if (!ac || !ac->ordre_tri) continue;
        const meta_attr* a = ac->pmattr;
        if (est_lien(a)) {
            ii cible{};
            if (lien_resoudre(e, x, a, &cible) == -1) return;
            liens.push_back(cible);
            cles.push_back(ii_est_nul(&liens.back()) ? nullptr : &liens.back());
        } else {
            valeurs.push_back(bd_valeur{});
            bdut_consulter(e.base, &x.nouvelle, a, &valeurs.back());
            cles.push_back((valeurs.back().flags & BD_VAL_NUL) ? nullptr : bd_val(&valeurs.back()));
        }
    }
    ii trouvee{};
    if (bdut_find_in_index_indirect(e.base, &proprietaire, k, &trouvee, cles.data()) && trouvee.objet != x.nouvelle.objet) {
        x.etat = E_EXISTANTE;
        x.resolue = trouvee;
        const uint64_t ts = bd_get_ts(e.base, &trouvee);
        std::memcpy(&x.cle_resolue, &ts, sizeof x.cle_resolue);
    } else {
        x.etat = E_NOUVELLE;
    }
}

/* Attributes an identified record never overwrites in the occurrence it merges into. */
bool garde_identite(const meta_attr* a)
{
    if (a->numero == 20503) return false;
    for (uint32_t n : {1004u, 20506u, 20508u, 22968u})
        if (a->numero == n) return true;
    return bd_is_pmattr_semantique(ctx(), a) != 0;
}

/* Pass 2 for a new occurrence: its links.  false when a link it must have is missing. */
bool liens_ecrire(import_etat& e, entree_resolution& x)
{
    bool complet = true;
    for (const transfert_descripteur& d : x.tc->descripteurs) {
        const meta_attr* lien = lien_de_cle(d.attr);
        if (!lien || d.attr == x.tc->comp->pmcle) continue;
        const meta_comp* cible = cible_lien(lien);
        const bool fixe = cible && (cible->numero == C_PROJET || cible->numero == C_SCHEMA);
        if (!fixe && !d.transfere) continue;
        ii t{};
        const bool trouve = lien_resoudre(e, x, lien, &t) == 1;
        bd_valeur v = bd_valeur_lien(lien, trouve ? &t : nullptr);
        bdut_modifier(e.base, &x.nouvelle, lien, &v);
        const bool obligatoire = (lien->flags & ATTR_OBLIGATOIRE) || (lien->pmdir && lien->pmdir->card_min >= 1);
        if (!trouve && obligatoire) complet = false;
    }
    return complet;
}

/* Pass 2 for a record that stands for an existing occurrence: its values go there. */
void valeurs_copier(import_etat& e, entree_resolution& x)
{
    for (const transfert_descripteur& d : x.tc->descripteurs) {
        if (!d.transfere || d.attr == x.tc->comp->pmcle) continue;
        if (!x.trouvee && garde_identite(d.attr)) continue;
        if (const meta_attr* lien = lien_de_cle(d.attr)) {
            ii t{};
            const bool trouve = lien_resoudre(e, x, lien, &t) == 1;
            bd_valeur v = bd_valeur_lien(lien, trouve ? &t : nullptr);
            bdut_modifier(e.base, &x.resolue, lien, &v);
            continue;
        }
        if (d.attr->pmcoll_dir_type || (d.attr->sequence & 0x4)) continue;
        bd_valeur v{};
        bdut_consulter(e.base, &x.nouvelle, d.attr, &v);
        if (!v.type) v.type = d.attr->pmtype;
        bdut_modifier(e.base, &x.resolue, d.attr, &v);
    }
}

void rejet_noter(import_etat& e, const entree_resolution& x)
{
    if (!e.rejets_annonces) {
        e.rejets_annonces = true;
        journal_ligne(e, liste_texte(LISTE_JOURNAL, 7));
        message(MSG_NON_RESOLUES);
    }
    std::string l = liste_texte(LISTE_JOURNAL, 5);
    size_t debut = 0;
    for (auto [motif, v] : {std::pair<const char*, std::string>{"%0", x.tc->nom}, {"%1", cle_texte(x.cle_fichier)}}) {
        const size_t p = l.find(motif, debut);
        if (p == std::string::npos) continue;
        l.replace(p, 2, v);
        debut = p + v.size();
    }
    journal_ligne(e, l);
}

void pomper(import_etat& e, size_t i)
{
    if (i % 20 == 0) progres_pomper(e.p);
}

}  // namespace

void cle_enregistrer(import_etat& e, entree_resolution& x, const ii& proprietaire)
{
    const uint64_t ts = bd_get_ts(e.base, &x.nouvelle);
    std::memcpy(&x.cle_resolue, &ts, sizeof x.cle_resolue);
    x.resolue = x.nouvelle;
    x.etat = E_LU;
    x.trouvee = false;
    if (x.cle_fichier.date == 0) return;
    const meta_comp* c = x.tc->comp;
    ii trouvee{};
    if (chercher_par_cle(e.base, c, proprietaire, x.cle_fichier, &trouvee) && trouvee.objet != x.nouvelle.objet) {
        x.trouvee = true;
        x.resolue = trouvee;
        x.cle_resolue = x.cle_fichier;
        return;
    }
    if (c->pmcle) {
        /* The new occurrence takes over the exported key. */
        bd_valeur v{};
        v.type = c->pmcle->pmtype;
        std::memcpy(bd_val(&v), &x.cle_fichier, std::min<size_t>(sizeof x.cle_fichier, v.type ? v.type->longueur : 0));
        bdut_modifier(e.base, &x.nouvelle, c->pmcle, &v);
        x.cle_resolue = x.cle_fichier;
    }
}

void resolution_executer(import_etat& e)
{
    /* Pass 1: keys and identification, until nothing more is placed. */
    for (bool change = true; change && !transfert_abandon;) {
        change = false;
        for (size_t i = 0; i < e.table.size() && !transfert_abandon; ++i) {
            entree_resolution& x = e.table[i];
            pomper(e, i);
            if (x.etat != E_LU || x.particuliere) continue;
            if (x.trouvee) x.etat = E_EXISTANTE;
            else identifier(e, x);
            change = change || x.etat != E_LU;
        }
    }
    /* Pass 2: links of the new occurrences, values of the merged ones. */
    for (size_t i = 0; i < e.table.size() && !transfert_abandon; ++i) {
        entree_resolution& x = e.table[i];
        pomper(e, i);
        if (x.particuliere) continue;
        if (x.etat == E_NOUVELLE) {
            x.etat = liens_ecrire(e, x) ? E_COMPLETE : E_REJETEE;
        } else if (x.etat == E_EXISTANTE) {
            valeurs_copier(e, x);
            x.etat = E_FUSIONNEE;
        }
    }
    /* Pass 3: what is merged or could not be placed goes. */
    for (size_t i = 0; i < e.table.size() && !transfert_abandon; ++i) {
        entree_resolution& x = e.table[i];
        pomper(e, i);
        if (x.particuliere || x.etat == E_COMPLETE) continue;
        if (x.etat == E_FUSIONNEE) {
            occurrence_detruire(e.base, &x.nouvelle);
            continue;
        }
        if (!bd_pii_existe(e.base, &x.nouvelle)) continue;
        const char* nom = x.tc->comp->nom;
        if (!nom || std::strcmp(nom, "rep_graphique") != 0) rejet_noter(e, x);
        occurrence_detruire(e.base, &x.nouvelle);
        x.etat = E_REJETEE;
    }
    /* Pass 4: a role or a diagram that must be set. */
    for (size_t i = 0; i < e.table.size() && !transfert_abandon; ++i) {
        entree_resolution& x = e.table[i];
        if (x.particuliere || x.etat != E_COMPLETE || !bd_pii_existe(e.base, &x.nouvelle)) continue;
        const meta_comp* c = x.tc->comp;
        const bool graphique = c->nom && std::strcmp(c->nom, "rep_graphique") == 0;
        const meta_attr* a = bd_pmattr_from_nom_tf(ctx(), c, graphique ? "le_diagramme" : "le_role", BD_FILTRE_TOUS);
        if (!a || (!graphique && !(a->pmdir && a->pmdir->card_min >= 1))) continue;
        if (!bdut_is_null(e.base, &x.nouvelle, a)) continue;
        rejet_noter(e, x);
        occurrence_detruire(e.base, &x.nouvelle);
        x.etat = E_REJETEE;
    }
}

}  // namespace trf

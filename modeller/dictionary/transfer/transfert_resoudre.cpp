/*
** modeller/dictionary/transfer/transfert_resoudre.cpp  --  the import's resolution of keys and links
**
** After the reading, every record is a new occurrence with the keys it had
** in the file.  An occurrence of the model with the same key, or with the
** same identifying values under the same owner (transfert_idents.cpp), is
** what the record stands for: the record's values go into it and the new
** occurrence is dropped.  The
** others stay, keeping their exported keys, so that a second import of the
** same file finds them.  Links are then set from the keys read: to an
** occurrence of the file, else to one of the model with that key.  What
** cannot be placed is listed in the Transfer Log and deleted; the import
** goes on.  Identification repeats while a pass places something more,
** since an owner may come later in the file than what it owns.  A record
** whose written values would repeat another occurrence's unique key is
** listed and changed until it no longer does: the repository would refuse
** the whole import at its end for that one record.  The same holds for the
** project, schema and component-set records, which write into the current
** ones.  A graphic object is made with its representation, into which its
** representation record goes.
** Typical load: a few thousand entries; look-ups by file key are linear,
** unique keys are looked up in their indexes.
**
** Interface (transfert_int.h):  cle_enregistrer, resolution_executer
** Calls:  repository (indexes, links, reads and writes of occurrences),
**         modeller/targethost (the project's logical target system)
*/
#include "modeller/dictionary/transfer/transfert_int.h"

#include "modeller/shell/messages.h"
#include "modeller/targethost/cible_hote.h"

#include <algorithm>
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

/* Whether an occurrence of `c` may be what `lien` leads to: a link of one
** destination leads to that concept and those under it, a role to those its
** directions name (a concept's role directions carry no attribute of their
** own).  Anything else would hold a reference that no other side knows of,
** which nothing would clear when that occurrence goes.  A link whose
** destinations the meta-model does not list is taken at its word. */
bool cible_admise(const meta_attr* lien, const meta_comp* c)
{
    if (const meta_comp* cible = cible_lien(lien)) return est_sous(c, cible);
    if (!c) return false;
    if (!lien || !lien->pmcomp) return true;
    const bool role = genre(lien) == K_ROLE;
    bool dirige = false;
    for (const meta_dir* d : lien->pmcomp->ppmdir_orig) {
        if (!d || !(d->pmattr == lien || (role && !d->pmattr))) continue;
        dirige = true;
        if (est_sous(c, d->pmcomp_dest)) return true;
    }
    return !dirige;
}

/* Both null, or the same occurrence whatever level each names. */
bool meme_occurrence(bd_base* base, const ii& a, const ii& b)
{
    if (ii_est_nul(&a) || ii_est_nul(&b)) return ii_est_nul(&a) && ii_est_nul(&b);
    ii fa{}, fb{};
    bd_get_ii_leaf(base, &a, &fa);
    bd_get_ii_leaf(base, &b, &fb);
    return fa.objet == fb.objet;
}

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
        if (!cible_admise(lien, concept_de(e.base, *o))) return 0;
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
    return g == K_CONN_1 || g == K_ROLE || g == K_CHOIX;
}

/* Attributes an identified record never overwrites in the occurrence it merges into. */
bool garde_identite(const meta_attr* a)
{
    if (a->numero == 20503) return false;
    for (uint32_t n : {1004u, 20506u, 20508u, 22968u})
        if (a->numero == n) return true;
    return bd_is_pmattr_semantique(ctx(), a) != 0;
}

bool calcule(const meta_attr* a) { return a->pmcoll_dir_type || (a->sequence & 0x4); }
bool obligatoire(const meta_attr* a) { return (a->flags & ATTR_OBLIGATOIRE) || (a->pmdir && a->pmdir->card_min >= 1); }

bool parmi(const std::vector<const meta_attr*>& v, const meta_attr* a) { return std::find(v.begin(), v.end(), a) != v.end(); }

/* The transferred descriptor of an attribute, or of a link through its key descriptor. */
const transfert_descripteur* descripteur_de(const transfert_concept* tc, const meta_attr* a)
{
    for (const transfert_descripteur& d : tc->descripteurs)
        if (d.transfere && (d.attr == a || lien_de_cle(d.attr) == a)) return &d;
    return nullptr;
}

/* Whether the record's value of a descriptor goes into the occurrence it stands for. */
bool copiee(const entree_resolution& x, const transfert_descripteur& d)
{
    return d.transfere && d.attr != x.tc->comp->pmcle && (x.trouvee || !garde_identite(d.attr));
}

/* Pass 2 for a new occurrence: its links (those in `nuls` written null).
** false when a link it must have is missing. */
bool liens_ecrire(import_etat& e, entree_resolution& x, const std::vector<const meta_attr*>& nuls)
{
    bool complet = true;
    for (const transfert_descripteur& d : x.tc->descripteurs) {
        const meta_attr* lien = lien_de_cle(d.attr);
        if (!lien || d.attr == x.tc->comp->pmcle) continue;
        const meta_comp* cible = cible_lien(lien);
        const bool fixe = cible && (cible->numero == C_PROJET || cible->numero == C_SCHEMA);
        if (!fixe && !d.transfere) continue;
        ii t{};
        const bool trouve = !parmi(nuls, lien) && lien_resoudre(e, x, lien, &t) == 1;
        bd_valeur v = bd_valeur_lien(lien, trouve ? &t : nullptr);
        bdut_modifier(e.base, &x.nouvelle, lien, &v);
        if (!trouve && obligatoire(lien)) complet = false;
    }
    return complet;
}

/* The record's values written into `cible`, an occurrence it stands for;
** the attributes in `gardes` keep what `cible` holds. */
void valeurs_copier(import_etat& e, entree_resolution& x, const ii& cible, const std::vector<const meta_attr*>& gardes)
{
    for (const transfert_descripteur& d : x.tc->descripteurs) {
        if (!copiee(x, d)) continue;
        if (const meta_attr* lien = lien_de_cle(d.attr)) {
            if (parmi(gardes, lien)) continue;
            ii t{};
            const bool trouve = lien_resoudre(e, x, lien, &t) == 1;
            bd_valeur v = bd_valeur_lien(lien, trouve ? &t : nullptr);
            bdut_modifier(e.base, &cible, lien, &v);
            continue;
        }
        if (calcule(d.attr) || parmi(gardes, d.attr)) continue;
        bd_valeur v{};
        bdut_consulter(e.base, &x.nouvelle, d.attr, &v);
        if (!v.type) v.type = d.attr->pmtype;
        bdut_modifier(e.base, &cible, d.attr, &v);
    }
}

/* ---- unique keys ---------------------------------------------------------- */

/* Fills a line of the Transfer Log's list: %0 and %1 in turn.  What a value
** brings is never read as a placeholder: values come from the file. */
std::string ligne(uint32_t index, const std::string& a, const std::string& b)
{
    std::string l = liste_texte(LISTE_JOURNAL, index);
    size_t debut = 0;
    for (auto [motif, v] : {std::pair<const char*, const std::string&>{"%0", a}, {"%1", b}}) {
        const size_t p = l.find(motif, debut);
        if (p == std::string::npos) continue;
        l.replace(p, 2, v);
        debut = p + v.size();
    }
    return l;
}

/* One key attribute as the occurrence will hold it once the record is written. */
struct valeur_cle {
    const meta_attr* attr = nullptr;
    bool lien = false;
    ii cible{};
    bd_valeur v{};
    bool nulle() const { return lien ? ii_est_nul(&cible) : (v.flags & BD_VAL_NUL) != 0; }
};

struct valeurs_cle {
    std::vector<valeur_cle> v;
    valeurs_cle() = default;
    valeurs_cle(const valeurs_cle&) = delete;
    valeurs_cle& operator=(const valeurs_cle&) = delete;
    ~valeurs_cle()
    {
        for (valeur_cle& c : v)
            if (!c.lien) bd_mem_incr_decr(ctx(), &c.v, 0);
    }
};

/* ---- identification ------------------------------------------------------- */

const transfert_ident* ident_de(const import_etat& e, const meta_comp* c)
{
    for (const transfert_ident& x : e.idents)
        if (x.pmcomp == c) return &x;
    return nullptr;
}

/* Data types and domains belong to a target system, and every project has
** its logical one, which takes those that nothing else places.  A record
** that names no target system (no key read, or a key of 0, which names
** nothing) is therefore looked for among the logical one's. */
constexpr int32_t CIBLE_LOGIQUE = 18;

bool sans_cible(const entree_resolution& x, const meta_attr* lien)
{
    const meta_comp* c = x.tc->comp;
    if (!c->nom || (std::strcmp(c->nom, "type_base") != 0 && std::strcmp(c->nom, "domaine") != 0)) return false;
    const meta_attr* cle = bd_pmattr_from_nom_tf(ctx(), c, "cle_sgbd", BD_FILTRE_TOUS);
    if (!cle || !lien || lien_de_cle(cle) != lien) return false;
    const val_ts* lue = cle_du_lien(x, lien);
    return !lue || (lue->date == 0 && lue->nombre == 0);
}

/* An owner or an identifying link of a record, as lien_resoudre gives it,
** but for the target system a data type or a domain does not name: the
** project's logical one, where the record is looked for (and nothing when
** the project has none). */
int argument_resoudre(import_etat& e, const entree_resolution& x, const meta_attr* lien, ii* sortie)
{
    if (!sans_cible(x, lien)) return lien_resoudre(e, x, lien, sortie);
    return cible_occ_trouver(CIBLE_LOGIQUE, &e.projet, sortie) ? 1 : 0;
}

/* The record's identifying values: a link as its target through the
** resolution table.  false while a target is not placed yet. */
bool valeurs_identifiantes(import_etat& e, const entree_resolution& x, const transfert_ident& id, valeurs_cle* sortie)
{
    for (const meta_attr* a : id.attrs) {
        valeur_cle& c = sortie->v.emplace_back();
        c.attr = a;
        c.lien = est_lien(a);
        if (c.lien) {
            const int r = argument_resoudre(e, x, a, &c.cible);
            if (r == -1) return false;
            if (r == 0) c.cible = ii{};
        } else {
            bdut_consulter(e.base, &x.nouvelle, a, &c.v);
            if (!c.v.type) c.v.type = a->pmtype;
        }
    }
    return true;
}

bool memes_valeurs(bd_base* base, const ii& o, const valeurs_cle& cles)
{
    for (const valeur_cle& c : cles.v) {
        if (c.lien) {
            ii t{};
            bdut_join(base, &o, c.attr, &t);
            if (!meme_occurrence(base, t, c.cible)) return false;
            continue;
        }
        bd_valeur v{};
        bdut_consulter(base, &o, c.attr, &v);
        if (!v.type) v.type = c.attr->pmtype;
        const bool egal = bd_compare(ctx(), &c.v, &v) == 0;
        bd_mem_incr_decr(ctx(), &v, 0);
        if (!egal) return false;
    }
    return true;
}

/* The link by which an occurrence of `c` belongs to a schema (or the
** window's diagram), when that is not its owner. */
const meta_attr* lien_schema(const meta_comp* c, const meta_attr* proprietaire)
{
    for (const meta_attr* a : c->ppmattr) {
        const meta_comp* cible = a && a != proprietaire && genre(a) == K_CONN_1 ? cible_lien(a) : nullptr;
        if (cible && cible->numero == C_SCHEMA) return a;
    }
    return nullptr;
}

/* The first occurrence under `proprietaire`, other than the record's own,
** whose identifying values are the record's.  A graphic object drawn in
** another schema is not one of this schema's: merging the record into it
** would carry it over here.  1 found, 0 none, -1 not known yet. */
int candidat_chercher(import_etat& e, const entree_resolution& x, const transfert_ident& id, const ii& proprietaire,
                      ii* sortie)
{
    const meta_comp* c = x.tc->comp;
    valeurs_cle cles;
    if (!valeurs_identifiantes(e, x, id, &cles)) return -1;
    if (id.index) {
        std::vector<const void*> p;
        for (valeur_cle& k : cles.v)
            p.push_back(k.nulle() ? nullptr : k.lien ? static_cast<const void*>(&k.cible) : bd_val(&k.v));
        return bdut_find_in_index_indirect(e.base, &proprietaire, id.index, sortie, p.data()) &&
               !meme_occurrence(e.base, *sortie, x.nouvelle);
    }
    const meta_attr* coll = id.genre == 1 || !id.coll_proprietaire
                                ? ident_coll_trouver(concept_de(e.base, proprietaire), c)
                                : id.coll_proprietaire;
    if (!coll) return 0;
    const meta_attr* schema = lien_schema(c, id.lien_proprietaire);
    ii ici{};
    if (schema) lien_resoudre(e, x, schema, &ici);
    ii y{};
    ii_enum en;
    ii_enum_debut(e.base, &en, 0, &proprietaire, coll, &y);
    bool trouve = false;
    while (!trouve && ii_enum_suivant(&en)) {
        if (meme_occurrence(e.base, y, x.nouvelle) || !est_sous(concept_de(e.base, y), c)) continue;
        if (schema) {
            ii la{};
            bdut_join(e.base, &y, schema, &la);
            if (!meme_occurrence(e.base, la, ici)) continue;
        }
        trouve = memes_valeurs(e.base, y, cles);
    }
    ii_enum_fin(&en);
    if (trouve) *sortie = y;
    return trouve ? 1 : 0;
}

/* Pass 1 for one ordinary entry: recognised under its owner by the
** identification table, or new. */
void identifier(import_etat& e, entree_resolution& x)
{
    const meta_comp* c = x.tc->comp;
    const transfert_ident* id = ident_de(e, c);
    if (!id) {
        x.etat = E_NOUVELLE;
        return;
    }
    ii proprietaire{}, trouvee{};
    if (argument_resoudre(e, x, id->lien_proprietaire, &proprietaire) != 1) return;   /* not yet, or never */
    const int r = candidat_chercher(e, x, *id, proprietaire, &trouvee);
    if (r == -1) return;
    if (r == 0) {
        x.etat = E_NOUVELLE;
        return;
    }
    /* Same name, other role: the record is something else than the
    ** occurrence it would merge into, and merging would move that one. */
    for (const meta_attr* a : c->ppmattr) {
        if (!a || genre(a) != K_ROLE || !cle_du_lien(x, a)) continue;
        ii cible{}, actuelle{};
        const int rr = lien_resoudre(e, x, a, &cible);
        if (rr == -1) return;
        bdut_join(e.base, &trouvee, a, &actuelle);
        if (!meme_occurrence(e.base, rr == 1 ? cible : ii{}, actuelle)) {
            x.etat = E_REJETEE;
            return;
        }
    }
    x.etat = E_EXISTANTE;
    x.resolue = trouvee;
    const uint64_t ts = bd_get_ts(e.base, &trouvee);
    std::memcpy(&x.cle_resolue, &ts, sizeof x.cle_resolue);
}

/* What the written occurrence will hold for `a`: the record's value, or,
** for a record that stands for `existante`, that occurrence's own where
** the record does not write (or `retenus` keeps it); for a new occurrence
** an attribute in `retenus` is null. */
void valeur_predire(import_etat& e, const entree_resolution& x, const meta_attr* a, const ii* existante,
                    const std::vector<const meta_attr*>& retenus, valeur_cle* sortie)
{
    sortie->attr = a;
    sortie->lien = est_lien(a);
    const transfert_descripteur* d = descripteur_de(x.tc, a);
    if (sortie->lien) {
        const meta_comp* cible = cible_lien(a);
        const bool fixe = cible && (cible->numero == C_PROJET || cible->numero == C_SCHEMA);
        const bool ecrit = !parmi(retenus, a) && (existante ? d && copiee(x, *d) : fixe || d);
        if (ecrit) {
            if (lien_resoudre(e, x, a, &sortie->cible) != 1) sortie->cible = ii{};
        } else if (existante) {
            bdut_join(e.base, existante, a, &sortie->cible);
        }
        return;
    }
    const bool ecrit = !existante || (d && copiee(x, *d) && !calcule(a) && !parmi(retenus, a));
    bdut_consulter(e.base, ecrit ? &x.nouvelle : existante, a, &sortie->v);
    if (!sortie->v.type) sortie->v.type = a->pmtype;
}

std::string valeur_texte(bd_base* base, const valeur_cle& c)
{
    if (c.nulle()) return "";
    if (c.lien) {
        const uint64_t ts = bd_get_ts(base, &c.cible);
        val_ts cle{};
        std::memcpy(&cle, &ts, sizeof cle);
        return cle_texte(cle);
    }
    char t[STR_TAILLE_VALEUR + 16] = "";
    to_str(ctx(), t, c.v.type, bd_val(&c.v));
    return t;
}

/* The unique collections a written occurrence must not repeat: every index
** but the time-stamp one (the key registration keeps that) whose entries
** are unique, at least when none of their keys is null.  The semantic key
** is checked for new occurrences too: two records of the same file that
** name the same thing are not seen by the identification, which looks at
** the model only. */
bool controle(const meta_coll* k)
{
    return k && k->type == 1 && k->ordre >= 2 && k->duplicate != 1 && k->pmdir_tri && k->pmdir_tri->pmattr;
}

/* Whether the record, written into `existante` (or its new occurrence),
** would repeat another occurrence's key on `k`; its key values then go to `cles`. */
bool doublon(import_etat& e, const entree_resolution& x, const meta_coll* k, const ii* existante,
             const std::vector<const meta_attr*>& retenus, valeurs_cle* cles)
{
    if (!est_lien(k->pmdir_tri->pmattr)) return false;
    valeur_cle proprietaire;
    valeur_predire(e, x, k->pmdir_tri->pmattr, existante, retenus, &proprietaire);
    if (proprietaire.nulle()) return false;
    for (const meta_attr_coll* ac : k->ppmattr_coll)
        if (ac && ac->ordre_tri && ac->pmattr) valeur_predire(e, x, ac->pmattr, existante, retenus, &cles->v.emplace_back());
    if (cles->v.empty()) return false;
    std::vector<const void*> p;
    bool une_nulle = false;
    for (valeur_cle& c : cles->v) {
        une_nulle = une_nulle || c.nulle();
        p.push_back(c.nulle() ? nullptr : c.lien ? static_cast<const void*>(&c.cible) : bd_val(&c.v));
    }
    /* A key with a null part never clashes where the index allows that. */
    if (une_nulle && k->duplicate == 2) return false;
    ii autre{};
    if (!bdut_find_in_index_indirect(e.base, &proprietaire.cible, k, &autre, p.data())) return false;
    return !meme_occurrence(e.base, autre, x.nouvelle) && !(existante && meme_occurrence(e.base, autre, *existante));
}

void doublon_noter(import_etat& e, const entree_resolution& x, const valeurs_cle& cles)
{
    std::string noms, contenus;
    for (const valeur_cle& c : cles.v) {
        noms += (noms.empty() ? "" : ", ") + nom_attr(c.attr);
        contenus += (&c == &cles.v.front() ? "" : ", ") + valeur_texte(e.base, c);
    }
    journal_ligne(e, ligne(5, x.tc->nom, cle_texte(x.cle_fichier)));
    journal_ligne(e, ligne(6, noms.substr(0, TRANSFERT_TEXTE_MAX), contenus.substr(0, TRANSFERT_TEXTE_MAX)));
}

/* ---- project, schema and component-set records ----------------------------- */

bd_valeur lue_convertir(import_etat& e, const std::pair<const transfert_descripteur*, std::optional<std::string>>& l)
{
    if (l.second) return valeur_convertir(e.p, *l.first, *l.second);
    bd_valeur v{};
    v.type = l.first->attr->pmtype;
    v.flags = BD_VAL_NUL;
    return v;
}

/* Whether a unique index of these records' concepts is one to keep: the
** project's own index has no owner, the whole database holds it. */
bool controle_particulier(const meta_comp* c, const meta_coll* k)
{
    return k && k->type == 1 && k->ordre >= 2 && k->duplicate != 1 &&
           ((k->pmdir_tri && k->pmdir_tri->pmattr) || !c->pmetoile);
}

/* A project, schema or component-set record writes into the current one.
** Where the values read would give it another one's unique key, the clash
** is listed and the current one keeps its own key values; the rest is
** written.  Its links are the current ones' already and stay as they are. */
void particulier_ecrire(import_etat& e, entree_resolution& x)
{
    const ii cible = x.resolue;
    if (x.lues.empty() || ii_est_nul(&cible) || !bd_pii_existe(e.base, &cible)) return;
    const meta_comp* c = x.tc->comp;
    auto lue_de = [&](const meta_attr* a) {
        for (const auto& l : x.lues)
            if (l.first->attr == a) return &l;
        return static_cast<const std::pair<const transfert_descripteur*, std::optional<std::string>>*>(nullptr);
    };
    std::vector<const meta_attr*> retenus;
    for (const meta_coll* k : c->ppmcoll) {
        if (!controle_particulier(c, k)) continue;
        ii proprietaire = cible;
        if (k->pmdir_tri && k->pmdir_tri->pmattr && !bdut_join(e.base, &cible, k->pmdir_tri->pmattr, &proprietaire))
            continue;
        valeurs_cle cles;
        bool lue = false;
        for (const meta_attr_coll* ac : k->ppmattr_coll) {
            if (!ac || !ac->ordre_tri || !ac->pmattr) continue;
            valeur_cle& v = cles.v.emplace_back();
            v.attr = ac->pmattr;
            v.lien = est_lien(v.attr);
            const auto* l = v.lien ? nullptr : lue_de(v.attr);
            lue = lue || l;
            if (v.lien) bdut_join(e.base, &cible, v.attr, &v.cible);
            else if (l) v.v = lue_convertir(e, *l);
            else bdut_consulter(e.base, &cible, v.attr, &v.v);
            if (!v.lien && !v.v.type) v.v.type = v.attr->pmtype;
        }
        if (!lue || cles.v.empty()) continue;
        std::vector<const void*> p;
        bool une_nulle = false;
        for (valeur_cle& v : cles.v) {
            une_nulle = une_nulle || v.nulle();
            p.push_back(v.nulle() ? nullptr : v.lien ? static_cast<const void*>(&v.cible) : bd_val(&v.v));
        }
        if (une_nulle && k->duplicate == 2) continue;
        ii autre{};
        if (!bdut_find_in_index_indirect(e.base, &proprietaire, k, &autre, p.data()) ||
            meme_occurrence(e.base, autre, cible))
            continue;
        doublon_noter(e, x, cles);
        for (const valeur_cle& v : cles.v)
            if (!calcule(v.attr)) retenus.push_back(v.attr);
    }
    for (const auto& l : x.lues) {
        if (parmi(retenus, l.first->attr)) continue;
        bd_valeur v = lue_convertir(e, l);
        bdut_modifier(e.base, &cible, l.first->attr, &v);
    }
    x.lues.clear();
}

/* The unique checks of a record about to be written, each clash listed and
** removed: a record that stands for an existing occurrence leaves that
** one's key as it is (`retenus` gets the attributes not to write); a new
** occurrence has its key emptied where the index then lets it be, and
** `retenus` gets the links to write null.  false when a new occurrence
** cannot be made unique: it is not imported. */
bool doublons_traiter(import_etat& e, entree_resolution& x, const ii* existante, std::vector<const meta_attr*>* retenus)
{
    for (const meta_coll* k : x.tc->comp->ppmcoll) {
        if (!controle(k)) continue;
        valeurs_cle cles;
        if (!doublon(e, x, k, existante, *retenus, &cles)) continue;
        doublon_noter(e, x, cles);
        bool videe = false;
        for (const valeur_cle& c : cles.v) {
            const meta_attr* a = c.attr;
            if (calcule(a)) continue;
            if (existante) {
                retenus->push_back(a);
                continue;
            }
            /* These two name their occurrence for the user, who could not tell it from the other. */
            if (a->numero == 3003 || a->numero == 2103 || obligatoire(a)) continue;
            if (c.lien) {
                retenus->push_back(a);
            } else {
                bd_valeur v{};
                v.type = a->pmtype;
                v.flags = BD_VAL_NUL;
                bdut_modifier(e.base, &x.nouvelle, a, &v);
            }
            videe = true;
        }
        if (!existante && !(videe && k->duplicate == 2)) return false;
    }
    return true;
}

/* ---- graphic records -------------------------------------------------------- */

bool graphique(const meta_comp* c) { return c->nom && std::strncmp(c->nom, "rg_", 3) == 0; }

/* The graphic representation record a graphic record names by
** `cle_rep_graphique`, while nothing else has taken it; its link in `lien`. */
entree_resolution* representation_de(import_etat& e, const entree_resolution& x, const meta_attr** lien)
{
    const meta_comp* c = x.tc->comp;
    *lien = graphique(c) ? bd_pmattr_from_nom_tf(ctx(), c, "le_rep_graphique", BD_FILTRE_TOUS) : nullptr;
    const val_ts* cle = *lien ? cle_du_lien(x, *lien) : nullptr;
    if (!cle || (cle->date == 0 && cle->nombre == 0)) return nullptr;
    for (entree_resolution& r : e.table) {
        if (!cles_egales(r.cle_fichier, *cle)) continue;
        const char* nom = r.tc ? r.tc->comp->nom : nullptr;
        if (r.particuliere || !nom || std::strcmp(nom, "rep_graphique") != 0) return nullptr;
        if (r.etat != E_LU && r.etat != E_NOUVELLE && r.etat != E_EXISTANTE) return nullptr;
        return &r;
    }
    return nullptr;
}

void representation_prendre(import_etat& e, entree_resolution& r, const ii& g)
{
    r.resolue = g;
    const uint64_t ts = bd_get_ts(e.base, &g);
    std::memcpy(&r.cle_resolue, &ts, sizeof r.cle_resolue);
    r.etat = E_FUSIONNEE;
}

/* A graphic record that stands for an existing one: the graphic
** representation record it names by `cle_rep_graphique` goes into that
** occurrence's representation instead of making a second one. */
void graphique_reporter(import_etat& e, entree_resolution& x)
{
    const meta_attr* lien = nullptr;
    entree_resolution* r = representation_de(e, x, &lien);
    ii g{};
    if (!r || !bdut_join(e.base, &x.resolue, lien, &g)) return;
    valeurs_copier(e, *r, g, {});
    representation_prendre(e, *r, g);
}

/* A new graphic object is made with its representation: the record of that
** representation gives it its values, its links and its key, and is not
** made a second time, since the engine lets a graphic object have one
** representation only.  false when a link the representation must have
** (its diagram) finds nothing: the graphic object cannot be drawn. */
bool graphique_nouveau(import_etat& e, entree_resolution& x)
{
    const meta_attr* lien = nullptr;
    entree_resolution* r = representation_de(e, x, &lien);
    ii g{};
    if (!r || !bdut_join(e.base, &x.nouvelle, lien, &g)) return true;
    bool complet = true;
    for (const transfert_descripteur& d : r->tc->descripteurs) {
        if (!d.transfere || d.attr == r->tc->comp->pmcle) continue;
        if (const meta_attr* l = lien_de_cle(d.attr)) {
            if (genre(l) == K_ROLE) continue;   /* the graphic object itself */
            ii t{};
            const bool trouve = lien_resoudre(e, *r, l, &t) == 1;
            bd_valeur v = bd_valeur_lien(l, trouve ? &t : nullptr);
            bdut_modifier(e.base, &g, l, &v);
            if (!trouve && obligatoire(l)) complet = false;
            continue;
        }
        if (calcule(d.attr)) continue;
        bd_valeur v{};
        bdut_consulter(e.base, &r->nouvelle, d.attr, &v);
        if (!v.type) v.type = d.attr->pmtype;
        bdut_modifier(e.base, &g, d.attr, &v);
    }
    const meta_comp* rc = r->tc->comp;
    if (rc->pmcle && r->cle_fichier.date != 0) {
        bd_valeur v{};
        v.type = rc->pmcle->pmtype;
        std::memcpy(bd_val(&v), &r->cle_fichier, std::min<size_t>(sizeof r->cle_fichier, v.type ? v.type->longueur : 0));
        bdut_modifier(e.base, &g, rc->pmcle, &v);
    }
    representation_prendre(e, *r, g);
    if (!complet) r->etat = E_REJETEE;
    return complet;
}

void rejet_noter(import_etat& e, const entree_resolution& x)
{
    if (!e.rejets_annonces) {
        e.rejets_annonces = true;
        journal_ligne(e, liste_texte(LISTE_JOURNAL, 7));
        message(MSG_NON_RESOLUES);
    }
    journal_ligne(e, ligne(5, x.tc->nom, cle_texte(x.cle_fichier)));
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
    /* Pass 2: links of the new occurrences, values of the merged ones.  The
    ** graphic representations of merged graphic records first: whichever
    ** comes first in the file, theirs must not be made anew. */
    for (size_t i = 0; i < e.table.size() && !transfert_abandon; ++i) {
        entree_resolution& x = e.table[i];
        pomper(e, i);
        if (x.particuliere) continue;
        if (x.etat == E_EXISTANTE) graphique_reporter(e, x);
        else if (x.etat == E_NOUVELLE && graphique(x.tc->comp) && !graphique_nouveau(e, x)) x.etat = E_REJETEE;
    }
    for (size_t i = 0; i < e.table.size() && !transfert_abandon; ++i) {
        entree_resolution& x = e.table[i];
        pomper(e, i);
        if (x.particuliere) {
            particulier_ecrire(e, x);
            continue;
        }
        std::vector<const meta_attr*> retenus;
        if (x.etat == E_NOUVELLE) {
            if (!doublons_traiter(e, x, nullptr, &retenus)) x.etat = E_REJETEE;
            else x.etat = liens_ecrire(e, x, retenus) ? E_COMPLETE : E_REJETEE;
        } else if (x.etat == E_EXISTANTE) {
            doublons_traiter(e, x, &x.resolue, &retenus);
            valeurs_copier(e, x, x.resolue, retenus);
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

/*
** modeller/reports/rapport_concepts.cpp  --  the report's contents built from the meta-model
**
** A fresh Report Parameters window lists every concept the tool filter
** shows, each with one descriptor per reportable attribute: plain values,
** links to one occurrence printed through the target's key, lists printed
** as sub-tables, choices, and the schema's user-defined fields.  Built once
** per window (about a hundred concepts, a few thousand attributes); nothing
** here is on a hot path.
**
** The meta-model has no flag of its own for "reportable": an attribute is
** reported when it holds a user's value, i.e. it is stored, it is not a
** time-stamp key, the owner link or a drawing handle, and it is not one of
** the many reverse lists (lists are reported where the extension concepts
** name them).
**
** Interface (rapport.h):  rapport_params_creer, rapport_concepts_construire, rapport_champs_ajouter,
**                         rapport_champs_synchroniser,
**                         rapport_defaut_appliquer, rapport_fonte_defaut, occ_reel_copier
** Calls:  repository/api (meta records, joins, enumerations), modeller/shell (labels), platform/base
*/
#include "modeller/reports/rapport_int.h"

#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "platform/base/mm.h"
#include "repository/store/meta_image.h"
#include "repository/store/meta_module.h"

#include <algorithm>
#include <cstring>

namespace rap {

contexte_module* ctx() { return qor_ctx(); }

std::string libelle_concept(const meta_comp* c)
{
    std::string s = c && c->no_ressource ? shell::liste(c->no_ressource, 0) : "";
    return s.empty() && c && c->nom ? c->nom : s;
}
std::string libelle_attr(const meta_attr* a)
{
    std::string s = a && a->no_ressource ? shell::liste(a->no_ressource, 0) : "";
    return s.empty() && a && a->nom ? a->nom : s;
}
std::string libelle_court(const meta_attr* a)
{
    std::string s = a && a->no_ressource ? shell::liste(a->no_ressource, 7) : "";
    return s.empty() ? libelle_attr(a) : s;
}

std::string casse_titre(std::string s)
{
    bool debut = true;
    for (char& c : s) {
        if (debut && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        debut = c == ' ' || c == '\t' || c == '-' || c == '_';
    }
    return s;
}

void copier_libelle(char* dst, size_t max, const std::string& s)
{
    size_t n = std::min(max, s.size());
    /* Never split a multibyte character. */
    while (n > 0 && n < s.size() && (uint8_t(s[n]) & 0xC0) == 0x80) --n;
    std::memcpy(dst, s.data(), n);
    dst[n] = 0;
}

uint32_t type_de(const meta_attr* a) { return a && a->pmtype ? a->pmtype->define : 0; }

bool filtre_passe(uint32_t tool_filter) { return (tool_filter & bd_tool_filter(ctx()) & 0xFFFF) != 0; }

}  // namespace rap

using namespace rap;

namespace {

/* The attributes numbered in the meta-model whose descriptors are not plain
** values: the composition of a data structure and `les_composante` of a
** component set, which its own concept reports. */
constexpr uint32_t NO_COMPOSANTE_REPRESENT = 2131;

const meta_attr* attr_nom(const meta_comp* c, const char* nom)
{
    return c ? bd_pmattr_from_nom_tf(ctx(), c, nom, bd_tool_filter(ctx())) : nullptr;
}

/* The data structure's composition (kind 7) and the one particular
** attribute printed like a plain value (kind 6), bound once. */
const meta_attr* attr_composition()
{
    return attr_nom(shell::comp_si("structure"), "le_noeud_struct");
}

bool rapportable(const meta_comp* c, const meta_attr* a)
{
    if (!a || !filtre_passe(a->tool_filter)) return false;
    if (a == c->pmcle || a == c->pmetoile || (a->sequence & 0x04)) return false;
    switch (type_de(a)) {
    case T_TS: case T_HM: case T_RECT: case T_POINT: case T_FONTE: case T_COULEUR: case T_PRINT:
    case T_HPINT: case T_HPOINT: case T_HIMAGE: case T_CONN_N: case T_ROLE:
        return false;
    default: return true;
    }
}

const meta_comp* cible_de(const meta_attr* a) { return a && a->pmdir ? a->pmdir->pmcomp_dest : nullptr; }

const meta_coll* cle_collection(const meta_comp* c)
{
    return c ? bd_find_pmcoll_type_ordre(ctx(), c, 1, 2) : nullptr;
}

/* The key attributes of a target, as sub-columns of width 100: links to the
** project or the schema say nothing in a report of one schema. */
std::vector<rapport_colonne> cle_colonnes(const meta_comp* cible)
{
    std::vector<rapport_colonne> v;
    const meta_coll* k = cle_collection(cible);
    if (!k) return v;
    for (const meta_attr_coll* ac : k->ppmattr_coll) {
        const meta_attr* a = ac->pmattr;
        if (!a || !filtre_passe(a->tool_filter)) continue;
        const meta_comp* dest = cible_de(a);
        if (dest && (std::strcmp(dest->nom, "projet") == 0 || std::strcmp(dest->nom, "repres_velq") == 0)) continue;
        rapport_colonne col;
        col.largeur_relative = 100;
        col.index = uint32_t(v.size());
        col.genre = type_de(a) == T_CHOIX ? RDESC_CHOIX : RDESC_SIMPLE;
        col.attr = a;
        v.push_back(col);
    }
    return v;
}

int32_t genre_de(const meta_attr* a)
{
    if (a == attr_composition()) return RDESC_COMPOSITION;
    switch (type_de(a)) {
    case T_CHOIX: return RDESC_CHOIX;
    case T_CONN_N: return RDESC_MULTI;
    case T_CONN_1: return cle_collection(cible_de(a)) ? RDESC_LIEN : RDESC_SIMPLE;
    default: return RDESC_SIMPLE;
    }
}

void descripteur_ajouter(rapport_concept& rc, const meta_attr* a, const meta_attr* lien)
{
    rapport_descripteur d;
    copier_libelle(d.libelle, RAPPORT_LIBELLE_MAX, libelle_attr(a));
    d.options = RDESC_IMPRIME;
    d.attr = a;
    d.lien = lien;
    d.genre = genre_de(a);
    if (d.genre == RDESC_LIEN) {
        d.sous_colonnes = cle_colonnes(cible_de(a));
    } else if (d.genre == RDESC_MULTI) {
        /* A list's elements: the key of its members, or their name. */
        d.sous_colonnes = cle_colonnes(cible_de(a));
        if (d.sous_colonnes.empty()) {
            const meta_attr* nom = attr_nom(cible_de(a), "nom");
            if (nom) {
                rapport_colonne col;
                col.largeur_relative = 100;
                col.attr = nom;
                d.sous_colonnes.push_back(col);
            }
        }
        /* Of the column list only the name stays; of the accepted values only the value. */
        const bool colonnes = std::strcmp(a->nom, "les_colonne") == 0;
        const bool valeurs = std::strcmp(a->nom, "les_valeur_col") == 0;
        if ((colonnes && d.sous_colonnes.size() > 1) || (valeurs && !d.sous_colonnes.empty())) {
            rapport_colonne garde = d.sous_colonnes[colonnes ? 1 : 0];
            garde.largeur_relative = 100;
            d.sous_colonnes = {garde};
        }
    }
    rc.descripteurs.push_back(std::move(d));
}

/* A link to a concept without key: its target's own attributes, reached
** through it, take its place. */
void attributs_ajouter(rapport_concept& rc, const meta_comp* c)
{
    for (const meta_attr* a : c->ppmattr) {
        if (!rapportable(c, a)) continue;
        if (type_de(a) == T_CONN_1 && genre_de(a) == RDESC_SIMPLE) {
            const meta_comp* cible = cible_de(a);
            if (!cible) continue;
            for (const meta_attr* b : cible->ppmattr) {
                if (!rapportable(cible, b) || b->numero == NO_COMPOSANTE_REPRESENT) continue;
                /* The way back to where we came from says nothing. */
                if (a->pmdir && b->pmdir && a->pmdir->pmdir_dest == b->pmdir) continue;
                if (type_de(b) == T_CONN_1 && genre_de(b) == RDESC_SIMPLE) continue;
                descripteur_ajouter(rc, b, a);
            }
            continue;
        }
        descripteur_ajouter(rc, a, nullptr);
    }
}

struct extension {
    const char* nom_concept;
    const char* lien;
    const char* cible;
    std::vector<const char*> attributs;
};

/* The master-file extensions report the occurrence they extend. */
void extensions_ajouter(rapport_concept& rc)
{
    static const extension ext[] = {
        {"pmq_col_ext", "le_colonne", "colonne",
         {"nom", "alias", "gabarit", "est_deriv_fn", "regle_deriv", "notice", "les_valeur_col"}},
        {"pmq_table_ext", "le_table", "table", {"notice", "les_colonne"}},
        {"pmq_dir_ext", "le_direction", "direction", {"notice"}},
    };
    for (const extension& e : ext) {
        if (std::strcmp(rc.pmcomp->nom, e.nom_concept) != 0) continue;
        const meta_attr* lien = attr_nom(rc.pmcomp, e.lien);
        const meta_comp* cible = shell::comp_si(e.cible);
        if (!lien || !cible) return;
        for (const char* nom : e.attributs)
            if (const meta_attr* a = attr_nom(cible, nom)) descripteur_ajouter(rc, a, lien);
    }
}

std::string texte_lire(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL)) {
        char tampon[512] = "";
        to_str(ctx(), tampon, v.type, bd_val(&v));
        t = tampon;
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

uint32_t entier_lire(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    bd_mem_incr_decr(base->ctx, &v, 0);
    return n;
}

rapport_descripteur champ_descripteur(const std::string& nom, const meta_attr* lien)
{
    rapport_descripteur d;
    copier_libelle(d.libelle, RAPPORT_LIBELLE_MAX, nom);
    d.nom = nom;
    d.genre = RDESC_CHAMP_UTILISATEUR;
    d.lien = lien;
    d.position = 9999;
    d.options = RDESC_IMPRIME;
    d.fonte_valeur = rapport_fonte_defaut();
    d.fonte_libelle = rapport_fonte_defaut();
    d.fonte_libelle.style |= FONTE_GRAS;
    return d;
}

/* The screen place of an attribute: screen table times 256 plus its field's
** place, the first place that shows it; none when no screen does. */
bool place_ecran(const meta_comp* c, const meta_attr* a, uint32_t* place)
{
    bool trouve = false;
    for (uint32_t t = 0; t < c->ppmtable.nb(); ++t) {
        const meta_table* tab = c->ppmtable[t];
        for (uint32_t i = 0; i < tab->ppmelement.nb(); ++i) {
            if (tab->ppmelement[i]->pmattr != a) continue;
            uint32_t p = t * 256 + i;
            if (!trouve || p < *place) *place = p;
            trouve = true;
            break;
        }
    }
    return trouve;
}

uint32_t position_defaut(const meta_comp* c, const rapport_descripteur& d)
{
    if (d.genre == RDESC_CHAMP_UTILISATEUR) return uint32_t(-1);
    if (d.genre == RDESC_MULTI) return uint32_t(-2);
    uint32_t place = 0;
    if (!d.lien && place_ecran(c, d.attr, &place)) return place;
    if (d.lien && place_ecran(c, d.lien, &place)) return place;
    uint32_t t = type_de(d.attr);
    return t == T_CONN_1 || t == T_ROLE || t == T_CHOIX ? uint32_t(-4) : uint32_t(-3);
}

}  // namespace

fonte& rapport_fonte_defaut()
{
    static fonte f = [] {
        fonte x;
        fonte_defaut(&x);
        return x;
    }();
    return f;
}

void occ_reel_copier(bd_base* base, const ii* source, ii* destination)
{
    *destination = *source;
    if (ii_est_nul(source) || !base) return;
    const meta_comp* c = ii_to_pmcomp(base, source->objet);
    /* A star link leads to the occurrence this one stands for; follow it to its end. */
    for (int garde = 0; c && c->pmetoile && type_de(c->pmetoile) == T_CONN_1 && garde < 16; ++garde) {
        const meta_comp* cible = cible_de(c->pmetoile);
        if (!cible || cible != c) break;
        ii suivant{};
        if (!bdut_join(base, destination, c->pmetoile, &suivant) || ii_est_nul(&suivant)) break;
        destination->objet = suivant.objet;
    }
}

void rapport_champs_ajouter(rapport_params* p, rapport_concept* rc)
{
    if (!p->base || !(rc->pmcomp->flags & 0x08)) return;
    ii projet{};
    bd_get_ii_projet_from_ii(p->base, &projet, &p->schema_reel);
    const meta_attr* les_udf = attr_nom(shell::comp_si("projet"), "les_caracter_cplt");
    const meta_comp* c_udf = shell::comp_si("caracter_cplt");
    const meta_attr* no_comp = attr_nom(c_udf, "no_composante");
    const meta_attr* nom = attr_nom(c_udf, "nom");
    if (ii_est_nul(&projet) || !les_udf || !no_comp || !nom) return;
    std::vector<std::string> noms;
    ii def{};
    ii_enum e;
    ii_enum_debut(p->base, &e, 0, &projet, les_udf, &def);
    while (ii_enum_suivant(&e))
        if (entier_lire(p->base, &def, no_comp) == rc->pmcomp->numero) noms.push_back(texte_lire(p->base, &def, nom));
    ii_enum_fin(&e);
    for (const std::string& n : noms) rc->descripteurs.push_back(champ_descripteur(n, nullptr));
    /* The same fields for the concepts this one's roles reach. */
    for (const meta_attr* a : rc->pmcomp->ppmattr) {
        if (type_de(a) != T_ROLE || !filtre_passe(a->tool_filter) || !a->pmcoll_dir_role) continue;
        for (const meta_dir* d : a->pmcoll_dir_role->ppmdir) {
            int32_t i = rapport_concept_trouver(p, d->pmcomp_orig);
            if (i < 0 || &p->concepts[size_t(i)] == rc) continue;
            for (const std::string& n : noms) p->concepts[size_t(i)].descripteurs.push_back(champ_descripteur(n, a));
        }
    }
}

void rapport_champs_synchroniser(rapport_params* p)
{
    /* What the project defines now, concept by concept, in the order the
    ** fields are added; descriptors of fields still defined keep their options. */
    rapport_params frais;
    frais.base = p->base;
    frais.schema_reel = p->schema_reel;
    for (const rapport_concept& rc : p->concepts) {
        rapport_concept c;
        c.pmcomp = rc.pmcomp;
        frais.concepts.push_back(std::move(c));
    }
    for (size_t i = 0; i < frais.concepts.size(); ++i) rapport_champs_ajouter(&frais, &frais.concepts[i]);
    for (size_t i = 0; i < p->concepts.size(); ++i) {
        auto& actuels = p->concepts[i].descripteurs;
        const auto& voulus = frais.concepts[i].descripteurs;
        auto defini = [&](const rapport_descripteur& d) {
            return std::any_of(voulus.begin(), voulus.end(),
                               [&](const rapport_descripteur& v) { return v.nom == d.nom && v.lien == d.lien; });
        };
        actuels.erase(std::remove_if(actuels.begin(), actuels.end(),
                                     [&](const rapport_descripteur& d) {
                                         return d.genre == RDESC_CHAMP_UTILISATEUR && !defini(d);
                                     }),
                      actuels.end());
        for (const rapport_descripteur& v : voulus) {
            bool present = std::any_of(actuels.begin(), actuels.end(), [&](const rapport_descripteur& d) {
                return d.genre == RDESC_CHAMP_UTILISATEUR && d.nom == v.nom && d.lien == v.lien;
            });
            if (!present) actuels.push_back(v);
        }
    }
}

void rapport_concepts_construire(rapport_params* p)
{
    meta_modele* mm = meta_courant(ctx());
    p->concepts.clear();
    if (!mm) return;
    for (meta_comp& c : meta_records<meta_comp>(mm)) {
        if (!filtre_passe(c.tool_filter)) continue;
        rapport_concept rc;
        rc.pmcomp = &c;
        copier_libelle(rc.libelle, RAPPORT_LIBELLE_MAX, libelle_concept(&c));
        attributs_ajouter(rc, &c);
        extensions_ajouter(rc);
        p->concepts.push_back(std::move(rc));
    }
    for (size_t i = 0; i < p->concepts.size(); ++i) rapport_champs_ajouter(p, &p->concepts[i]);
}

void rapport_defaut_appliquer(rapport_params* p)
{
    rapport_params_defaut(p);
    std::stable_sort(p->concepts.begin(), p->concepts.end(), [](const rapport_concept& a, const rapport_concept& b) {
        return std::strcmp(a.libelle, b.libelle) < 0;
    });
    uint32_t n = 0;
    for (rapport_concept& rc : p->concepts) {
        rc.options = (rc.options & RC_DISPONIBLE) | RC_NOUVELLE_PAGE;
        rc.position = ++n;
        for (rapport_descripteur& d : rc.descripteurs) {
            d.options = RDESC_IMPRIME;
            d.position = position_defaut(rc.pmcomp, d);
        }
        std::stable_sort(rc.descripteurs.begin(), rc.descripteurs.end(),
                         [](const rapport_descripteur& a, const rapport_descripteur& b) {
                             if (a.position != b.position) return a.position < b.position;
                             if (a.genre == RDESC_CHAMP_UTILISATEUR && b.genre == RDESC_CHAMP_UTILISATEUR)
                                 return a.nom < b.nom;
                             return std::strcmp(a.libelle, b.libelle) < 0;
                         });
        uint32_t k = 0;
        for (rapport_descripteur& d : rc.descripteurs) d.position = ++k;
    }
    rapport_fonte_appliquer(p, &rapport_fonte_defaut());
    rapport_portees_toutes(p, RPORTEE_RETENIR);
}

rapport_params* rapport_params_creer(bd_base* base, const ii* schema, int32_t unite)
{
    rapport_params* p = rapport_params_nouveau(unite);
    try {
        p->base = base;
        p->schema = *schema;
        occ_reel_copier(base, schema, &p->schema_reel);
        rapport_concepts_construire(p);
        rapport_portees_init(p);
        rapport_defaut_appliquer(p);
    } catch (...) {
        rapport_params_detruire(p);
        throw;
    }
    return p;
}

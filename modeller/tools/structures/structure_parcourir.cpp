/*
** modeller/tools/structures/structure_parcourir.cpp  --  the breadth-first walk over a data structure
**
** Every node is handed to the visitor before any node of the next level:
** the callers build tables level by level and link each to its parent, so
** a parent's table always exists when a child's link is made.  The walk
** itself creates nothing; it forms the display texts of elements that share
** a common item, and merges comments into what the visitor returns.  Typical
** load: tens of nodes, so the queue is a vector whose entries also remember
** their parent, which lets the walk refuse a link into a node the path
** already holds (a damaged model would otherwise make it endless).
**
** Interface (structures.h):  structure_parcourir
** Calls:      repository/api, modeller/shell (comment merge, bracketed parts)
*/
#include "modeller/tools/structures/structures_int.h"

#include "modeller/shell/chaines.h"

#include "platform/base/mm.h"

#include <cstring>

using namespace st;

namespace {

contexte_module* ctx() { return qor_ctx(); }

/* A value read from an occurrence, released when it goes. */
struct valeur_lue {
    bd_valeur v{};
    valeur_lue() = default;
    valeur_lue(bd_base* base, const ii* occ, const meta_attr* a) { bdut_consulter(base, occ, a, &v); }
    ~valeur_lue() { bd_mem_incr_decr(ctx(), &v, 0); }
    valeur_lue(const valeur_lue&) = delete;
    valeur_lue& operator=(const valeur_lue&) = delete;
    bool nul() const { return (v.flags & BD_VAL_NUL) != 0; }
};

struct entree {
    ii occurrence;          /* what the structure callback returned for the node */
    ii noeud;
    size_t parent;          /* the entry of the node above, SANS for the start */
};
constexpr size_t SANS = size_t(-1);

struct parcours {
    bd_base* base;
    const structure_visiteur* v;
    std::vector<entree> file;
};

bool sur_le_chemin(const parcours& p, size_t i, db_objet noeud)
{
    for (; i != SANS; i = p.file[i].parent)
        if (p.file[i].noeud.objet == noeud) return true;
    return false;
}

void notice_fusionner(bd_base* base, const ii* source, const meta_attr* notice_source, const ii* cible,
                      const meta_attr* attr)
{
    if (!attr || ii_est_nul(cible) || nul(base, source, notice_source)) return;
    attr_texte_joindre(base, source, cible, attr, notice_source);
}

/* Hands a node to the structure callback and queues it; false for a node
** that nothing owns (a damaged model), which is left out. */
bool visiter(parcours* p, const ii& noeud, size_t parent)
{
    bd_base* base = p->base;
    ii role{};
    if (!lien(base, &noeud, A("noeud_struct", "le_role"), &role)) return false;
    const char* c = comp_de(base, &role) == shell::comp("structure") ? "structure" : "sous_struct";
    valeur_lue nom(base, &role, A(c, "nom")), alias(base, &role, A(c, "alias")), code(base, &role, A(c, "nom_code"));
    ii retour{};
    retour.flags = II_NUL;
    if (p->v->structure) p->v->structure(&retour, p->v->donnees, &nom.v, &code.v, &alias.v);
    notice_fusionner(base, &role, A(c, "notice"), &retour, p->v->notice_structure);
    p->file.push_back(entree{retour, noeud, parent});
    return true;
}

/* The part in brackets at the end of a name, from its first "(" to its
** last ")": empty when there is none. */
std::string partie(const std::string& nom)
{
    size_t o = nom.find('('), f = nom.rfind(')');
    if (o == std::string::npos || f == std::string::npos || f < o) return {};
    return nom.substr(o + 1, f - o - 1);
}

/* A text value (of the comment-free text type), null when empty. */
bd_valeur valeur_chaine(const std::string& t) { return valeur_de_texte(A("sous_struct", "prefixe"), t.c_str()); }

void lien_visiter(parcours* p, size_t i, const ii& ss, const std::vector<ii>& freres)
{
    bd_base* base = p->base;
    ii s{}, enfant{};
    bool ref = lien(base, &ss, A("sous_struct", "le_structure"), &s);
    if (!(ref && lien(base, &s, A("structure", "le_noeud_struct"), &enfant)) &&
        !lien(base, &ss, A("sous_struct", "le_noeud_struct"), &enfant))
        return;
    if (sur_le_chemin(*p, i, enfant.objet) || !visiter(p, enfant, i)) return;
    const ii occ_enfant = p->file.back().occurrence;
    const ii parent = p->file[i].occurrence;

    std::string nom = texte(base, &ss, A("sous_struct", "nom"));
    std::string q = partie(nom);
    if (q.empty() && ref)
        for (const ii& f : freres) {
            ii fs{};
            if (!egaux(f, ss) && lien(base, &f, A("sous_struct", "le_structure"), &fs) && egaux(fs, s)) q = nom;
        }
    bd_valeur qual = valeur_chaine(q);
    const bd_valeur* qualificatif = &qual;
    valeur_lue pmin(base, &ss, A("sous_struct", "prefix_min")), pmax(base, &ss, A("sous_struct", "prefix_max"));
    valeur_lue pid(base, &ss, A("sous_struct", "prefix_ident")), smin(base, &ss, A("sous_struct", "suffix_min"));
    valeur_lue smax(base, &ss, A("sous_struct", "suffix_max")), sdep(base, &ss, A("sous_struct", "suffix_dep"));
    bd_valeur sortie{}, a{}, b{};
    bd_valeur faux{};
    faux.type = A("sous_struct", "prefix_ident")->pmtype;
    if (p->v->lien_verifier &&
        p->v->lien_verifier(&sortie, &a, &b, p->v->donnees, qualificatif, &parent, &pmin.v, &pmax.v, &faux, &occ_enfant,
                            &smin.v, &smax.v, &faux) == 0) {
        a = bd_valeur{};
        a.flags = BD_VAL_NUL;
        b = bd_valeur{};
        b.flags = BD_VAL_NUL;
    }
    if (p->v->lien)
        p->v->lien(&sortie, &a, &b, p->v->donnees, qualificatif, &parent, &pmin.v, &pmax.v, &pid.v, &occ_enfant,
                   &smin.v, &smax.v, &sdep.v);
    bd_mem_incr_decr(ctx(), &qual, 0);
}

void element_visiter(parcours* p, size_t i, const ii& ss, const std::vector<ii>& freres)
{
    bd_base* base = p->base;
    ii item{}, domaine{};
    bool avec_item = lien(base, &ss, A("sous_struct", "le_item_commun"), &item);
    lien(base, &ss, A("sous_struct", "le_domaine"), &domaine);
    valeur_lue nom(base, &ss, A("sous_struct", "nom"));
    std::string t = valeur_texte(nom.v);
    if (avec_item) {
        t = texte(base, &item, A("item_commun", "nom"));
        bool autre = false;
        for (const ii& f : freres) {
            ii fi{};
            if (!egaux(f, ss) && lien(base, &f, A("sous_struct", "le_item_commun"), &fi) && egaux(fi, item)) autre = true;
        }
        if (autre) {
            std::string p = partie(valeur_texte(nom.v));
            t += " (" + (p.empty() ? valeur_texte(nom.v) : p) + ")";
        }
    }
    bd_valeur vt = valeur_chaine(t);
    valeur_lue code(base, &ss, A("sous_struct", "nom_code")), alias(base, &ss, A("sous_struct", "alias"));
    valeur_lue lg(base, &ss, A("sous_struct", "longueur")), dec(base, &ss, A("sous_struct", "nb_decimale"));
    valeur_lue pmin(base, &ss, A("sous_struct", "prefix_min")), pmax(base, &ss, A("sous_struct", "prefix_max"));
    valeur_lue pid(base, &ss, A("sous_struct", "prefix_ident"));
    bd_valeur valeur_nulle{};
    valeur_nulle.flags = BD_VAL_NUL;
    ii retour{};
    retour.flags = II_NUL;
    const ii parent = p->file[i].occurrence;
    if (p->v->element)
        p->v->element(&retour, p->v->donnees, &parent, &vt, avec_item ? &item : nullptr, &code.v, &alias.v,
                      ii_est_nul(&domaine) ? nullptr : &domaine, &lg.v, &dec.v, &valeur_nulle, &pmin.v, &pmax.v, &pid.v);
    bd_mem_incr_decr(ctx(), &vt, 0);
    notice_fusionner(base, &ss, A("sous_struct", "notice"), &retour, p->v->notice_element);
}

}  // namespace

void structure_parcourir(bd_base* base, const ii* noeud, const structure_visiteur* visiteur)
{
    if (ii_est_nul(noeud) || !visiteur) return;
    parcours p{base, visiteur, {}};
    p.file.reserve(512);
    if (!visiter(&p, *noeud, SANS)) return;
    for (size_t i = 0; i < p.file.size(); ++i) {
        const ii n = p.file[i].noeud;
        std::vector<ii> freres = enfants(base, &n);
        for (const ii& ss : freres) {
            if (entier(base, &ss, A("sous_struct", "categorie")) == SS_SOUS_STRUCTURE)
                lien_visiter(&p, i, ss, freres);
            else
                element_visiter(&p, i, ss, freres);
        }
    }
}

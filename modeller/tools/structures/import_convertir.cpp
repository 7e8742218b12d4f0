/*
** modeller/tools/structures/import_convertir.cpp  --  imported external structures into compositions
**
** The text transfer import brings data structures as flat rows (`struct_ext`):
** a parent name and one child with its descriptors.  The rows come parent
** before child, in the order of the components, so a path from the outermost
** structure down to the current substructure is enough to place every row:
** a parent name found on the path (case ignored) cuts the path there, one
** not on it starts a new structure (or reuses the project's of that name).
** A component that exists already is updated, so importing twice never
** duplicates.  Runs inside the import's transaction; each row is deleted
** once converted.
**
** Interface (structures.h):  structures_import_convertir
** Calls:      repository/api, platform/base (busy cursor)
*/
#include "modeller/tools/structures/structures_int.h"

#include "repository/api/ii_membres.h"

#include "platform/base/gui/attente.h"
#include "platform/base/str.h"

using namespace st;

namespace {

contexte_module* ctx() { return qor_ctx(); }

const meta_attr* X(const char* a) { return A("struct_ext", a); }
const meta_attr* S(const char* a) { return A("sous_struct", a); }

struct curseur_occupe {
    wait_rec w{};
    curseur_occupe() { wait_init(ctx(), &w); }
    ~curseur_occupe() { wait_exec(&w, 2); }
};

struct etape_chemin {
    std::string nom;
    ii noeud;
};

struct conversion {
    bd_base* base = nullptr;
    ii projet{};
    std::vector<etape_chemin> chemin;
    ii noeud{};
    std::string parent;
    bool avec_noeud = false;
};

bool egal_casse(const std::string& a, const std::string& b)
{
    return str_compare(ctx(), a.c_str(), b.c_str(), STR_SANS_CASSE, 0) == 0;
}

void parent_situer(conversion* c, const ii& ligne, const std::string& p)
{
    for (size_t i = 0; i < c->chemin.size(); ++i)
        if (egal_casse(c->chemin[i].nom, p)) {
            c->noeud = c->chemin[i].noeud;
            c->parent = p;
            c->avec_noeud = true;
            c->chemin.resize(i + 1);
            return;
        }
    c->chemin.clear();
    ii s{};
    structure_trouver_creer(c->base, &c->projet, p.c_str(), &s);
    texte_ecrire(c->base, &s, A("structure", "alias"), texte(c->base, &ligne, X("pere_alias")));
    texte_ecrire(c->base, &s, A("structure", "nom_code"), texte(c->base, &ligne, X("pere_nom_code")));
    structure_noeud_assurer(c->base, &s, &c->noeud);
    c->avec_noeud = !ii_est_nul(&c->noeud);
    c->parent = p;
    if (c->avec_noeud) c->chemin.push_back({p, c->noeud});
}

/* The project's occurrence of link `les` named `nom`, case ignored. */
bool trouver(bd_base* base, const ii* projet, const char* les, const char* comp, const std::string& nom, ii* sortie)
{
    for (const ii& x : ii_membres(base, projet, A("projet", les)))
        if (egal_casse(texte(base, &x, A(comp, "nom")), nom)) {
            *sortie = x;
            return true;
        }
    return false;
}

/* A base type belongs to a target system: new ones go to the project's
** first.  A project without one cannot take the type, and the validation
** then refuses the import as a whole rather than losing the type's name. */
void sgbd_lier(conversion* c, const ii& occ, const char* comp)
{
    std::vector<ii> v = ii_membres(c->base, &c->projet, A("projet", "les_sgbd"));
    if (!v.empty()) lier(c->base, &occ, A(comp, "le_sgbd"), &v[0]);
}

ii domaine_assurer(conversion* c, const std::string& t)
{
    bd_base* b = c->base;
    ii type{}, dom{};
    if (!trouver(b, &c->projet, "les_type_base", "type_base", t, &type)) {
        bdut_add(b, &type, shell::comp("type_base"));
        texte_ecrire(b, &type, A("type_base", "nom"), t);
        lier(b, &type, A("type_base", "le_projet"), &c->projet);
        sgbd_lier(c, type, "type_base");
    }
    if (trouver(b, &c->projet, "les_domaine", "domaine", t, &dom)) return dom;
    bdut_add(b, &dom, shell::comp("domaine"));
    texte_ecrire(b, &dom, A("domaine", "nom"), t);
    lier(b, &dom, A("domaine", "le_type_base"), &type);
    lier(b, &dom, A("domaine", "le_projet"), &c->projet);
    sgbd_lier(c, dom, "domaine");
    return dom;
}

/* Creates the row's child under the current node, or finds the sibling of
** that name and category, and gives it the next sequence of its siblings. */
ii composant_placer(conversion* c, const std::string& nom, uint32_t categorie)
{
    ii ss{};
    sous_struct_creer(c->base, &c->projet, &c->noeud, 0, nom.c_str(), categorie, &ss);
    uint32_t dernier = 0;
    bool aucun = true;
    for (const ii& e : enfants(c->base, &c->noeud)) {
        bool vide = false;
        uint32_t s = entier(c->base, &e, S("sequence"), &vide);
        if (egaux(e, ss) || vide) continue;
        if (aucun || s > dernier) dernier = s;
        aucun = false;
    }
    /* A sequence is a short integer: past its largest value the siblings are
    ** renumbered first, so that the component still comes last. */
    if (!aucun && dernier + 10 > 0xFFFF) {
        dernier = 0;
        for (const ii& e : enfants(c->base, &c->noeud))
            if (!egaux(e, ss)) entier_ecrire(c->base, &e, S("sequence"), dernier += 10);
    }
    entier_ecrire(c->base, &ss, S("sequence"), aucun ? 10 : dernier + 10);
    return ss;
}

void copier_texte(bd_base* b, const ii& ligne, const char* de, const ii& ss, const char* vers)
{
    texte_ecrire(b, &ss, S(vers), texte(b, &ligne, X(de)));
}

void copier_valeur(bd_base* b, const ii& ligne, const char* de, const ii& ss, const char* vers)
{
    bd_valeur v{};
    bdut_consulter(b, &ligne, X(de), &v);
    if (v.flags & BD_VAL_NUL) {
        bd_mem_incr_decr(ctx(), &v, 0);
        nul_ecrire(b, &ss, S(vers));
        return;
    }
    v.type = S(vers)->pmtype;
    bdut_modifier(b, &ss, S(vers), &v);  /* the write keeps the read's reference */
}

void connectivites(conversion* c, const ii& ligne, const ii& ss, uint32_t categorie)
{
    bd_base* b = c->base;
    bool nul_pmin = false, nul_pmax = false, nul_smin = false, nul_smax = false, nul_ident = false, nul_dep = false;
    std::string pmin = texte(b, &ligne, X("prefix_min"), &nul_pmin), pmax = texte(b, &ligne, X("prefix_max"), &nul_pmax);
    std::string smin = texte(b, &ligne, X("suffix_min"), &nul_smin), smax = texte(b, &ligne, X("suffix_max"), &nul_smax);
    uint32_t ident = entier(b, &ligne, X("prefix_ident"), &nul_ident), dep = entier(b, &ligne, X("suffix_dep"), &nul_dep);
    const bool identifie = !nul_ident && ident != 0, dependant = !nul_dep && dep != 0;
    if (categorie == SS_ELEMENT) {
        texte_ecrire(b, &ss, S("prefix_min"), identifie || nul_pmin ? "1" : pmin);
        texte_ecrire(b, &ss, S("prefix_max"), identifie || nul_pmax ? "1" : pmax);
        if (!nul_ident) booleen_ecrire(b, &ss, S("prefix_ident"), identifie);
        return;
    }
    auto decider = [](bool absent, const std::string& lu, const std::string& sinon, bool force1) {
        return absent ? sinon : force1 ? std::string("1") : lu;
    };
    texte_ecrire(b, &ss, S("prefix_max"), decider(nul_pmax, pmax, !nul_smax && smax == "1" ? "N" : "1", identifie));
    texte_ecrire(b, &ss, S("suffix_max"), decider(nul_smax, smax, !nul_pmax && pmax == "1" ? "N" : "1", dependant));
    texte_ecrire(b, &ss, S("prefix_min"), decider(nul_pmin, pmin, !nul_pmax && pmax == "1" ? "1" : "0", identifie));
    texte_ecrire(b, &ss, S("suffix_min"), decider(nul_smin, smin, !nul_smax && smax == "1" ? "1" : "0", dependant));
    if (!nul_ident) booleen_ecrire(b, &ss, S("prefix_ident"), identifie);
    if (!nul_dep) booleen_ecrire(b, &ss, S("suffix_dep"), dependant);
}

/* One row; false when it stops the pass. */
bool ligne_convertir(conversion* c, const ii& ligne)
{
    bd_base* b = c->base;
    bool sans_cat = false;
    uint32_t cat = entier(b, &ligne, X("categorie"), &sans_cat);
    if (sans_cat) return false;
    bool sans_pere = false;
    std::string pere = texte(b, &ligne, X("pere_nom"), &sans_pere);
    std::string fils = texte(b, &ligne, X("fils_nom"));
    ii domaine{};
    domaine.flags = II_NUL;
    if (cat != SS_SOUS_STRUCTURE) {
        std::string type = texte(b, &ligne, X("fils_type"));
        if (!type.empty()) domaine = domaine_assurer(c, type);
    }
    if (cat == SS_SOUS_STRUCTURE && pere.empty()) return false;
    if (!pere.empty() && (!c->avec_noeud || pere != c->parent)) parent_situer(c, ligne, pere);
    /* A row whose parent is unknown has nowhere to go. */
    if (!c->avec_noeud || fils.empty()) return false;
    ii ss = composant_placer(c, fils, cat == SS_SOUS_STRUCTURE ? SS_SOUS_STRUCTURE : SS_ELEMENT);
    copier_texte(b, ligne, "fils_alias", ss, "alias");
    copier_texte(b, ligne, "fils_nom_code", ss, "nom_code");
    copier_valeur(b, ligne, "notice", ss, "notice");
    if (cat == SS_SOUS_STRUCTURE) {
        ii propre{};
        lien(b, &ss, S("le_noeud_struct"), &propre);
        c->noeud = propre;
        c->parent = fils;
        c->chemin.push_back({fils, propre});
    } else {
        copier_valeur(b, ligne, "fils_longueur", ss, "longueur");
        copier_valeur(b, ligne, "fils_nb_dec", ss, "nb_decimale");
        if (ii_est_nul(&domaine))
            delier(b, &ss, S("le_domaine"));
        else
            lier(b, &ss, S("le_domaine"), &domaine);
    }
    connectivites(c, ligne, ss, cat == SS_SOUS_STRUCTURE ? SS_SOUS_STRUCTURE : SS_ELEMENT);
    bdut_detruire(b, &ligne);
    return true;
}

}  // namespace

int structures_import_convertir(uint32_t statut[2], const ii* projet)
{
    statut[0] = statut[1] = 0;
    bd_base* base = data_base_courante(ctx());
    std::vector<ii> lignes = ii_membres(base, projet, A("projet", "les_struct_ext"));
    if (lignes.empty()) return 1;
    statut[0] = 1;
    curseur_occupe occupe;
    conversion c;
    c.base = base;
    c.projet = *projet;
    c.noeud.flags = II_NUL;
    for (const ii& l : lignes)
        if (!ligne_convertir(&c, l)) {
            statut[1] = 1;
            break;
        }
    return 1;
}

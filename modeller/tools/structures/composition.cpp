/*
** modeller/tools/structures/composition.cpp  --  the composition of data structures: creation, links, rows
**
** A data structure owns one root node; every component owns one node and is
** the child of one parent node, ordered by `sequence`.  Creation refuses two
** children of one node with the same category and names equal without regard
** to case; renaming only refuses an exact equal, so that a user can change a
** name's case.  No structure may contain itself, directly or through the
** structures its components reference: the recursion test walks every own
** composition and referenced structure below a node, guarding against a
** damaged model that already loops.  Everything runs inside the caller's
** transaction, except the root node that a structure is given on demand.
**
** Interface (structures.h):  sous_struct_creer, structure_trouver_creer, item_commun_trouver_creer,
**             structure_noeud_assurer, sous_struct_lier_structure, sous_struct_lier_item,
**             composition_contient, composition_lignes_construire, sous_struct_genre,
**             sequences_renumeroter, sequence_entre, sous_struct_nom_unique
** Calls:      repository/api, modeller/shell (texts, errors), platform/base
*/
#include "modeller/tools/structures/structures_int.h"

#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"

#include "repository/api/ii_membres.h"

#include "platform/base/str.h"

#include <set>

using namespace st;

namespace {

contexte_module* ctx() { return qor_ctx(); }

bool meme_nom(const std::string& a, const std::string& b, int mode)
{
    return str_compare(ctx(), a.c_str(), b.c_str(), mode, 0) == 0;
}

/* The first child of `parent` of that category whose name equals `nom`. */
bool frere_trouver(bd_base* base, const ii* parent, const std::string& nom, uint32_t categorie, int mode,
                   const ii* ignorer, ii* sortie)
{
    for (const ii& e : ii_membres(base, parent, A("noeud_struct", "les_sous_struct_fils"))) {
        if (ignorer && egaux(e, *ignorer)) continue;
        if (entier(base, &e, A("sous_struct", "categorie")) != categorie) continue;
        if (!meme_nom(texte(base, &e, A("sous_struct", "nom")), nom, mode)) continue;
        if (sortie) *sortie = e;
        return true;
    }
    return false;
}

/* The occurrence of the project's link `les` whose `nom` equals the name, case ignored. */
bool par_nom(bd_base* base, const ii* projet, const char* les, const char* comp, const std::string& nom, ii* sortie)
{
    for (const ii& x : ii_membres(base, projet, A("projet", les)))
        if (meme_nom(texte(base, &x, A(comp, "nom")), nom, STR_SANS_CASSE)) {
            *sortie = x;
            return true;
        }
    return false;
}

/* The node a substructure's composition lies under: its referenced
** structure's root, else its own node. */
bool noeud_compose(bd_base* base, const ii& ss, ii* sortie)
{
    ii s{};
    if (lien(base, &ss, A("sous_struct", "le_structure"), &s) && lien(base, &s, A("structure", "le_noeud_struct"), sortie))
        return true;
    return lien(base, &ss, A("sous_struct", "le_noeud_struct"), sortie);
}

int contient(bd_base* base, const ii& noeud, const ii& ss, std::set<db_objet>* vus)
{
    if (!vus->insert(noeud.objet).second) return 0;
    std::vector<ii> v = ii_membres(base, &noeud, A("noeud_struct", "les_sous_struct_fils"));
    for (const ii& e : v)
        if (egaux(e, ss)) return 1;
    for (const ii& e : v) {
        if (entier(base, &e, A("sous_struct", "categorie")) != SS_SOUS_STRUCTURE) continue;
        ii n{};
        if (noeud_compose(base, e, &n) && contient(base, n, ss, vus)) return 1;
    }
    return 0;
}

uint32_t lignes(bd_base* base, std::vector<composition_ligne>* v, const ii& noeud, uint32_t herite, uint32_t profondeur,
                size_t position, std::vector<db_objet>* chemin)
{
    /* A node already on the path would make the rows endless. */
    for (db_objet o : *chemin)
        if (o == noeud.objet) return 0;
    chemin->push_back(noeud.objet);
    uint32_t nb = 0;
    for (const ii& e : enfants(base, &noeud)) {
        ii ref{};
        uint32_t genre = sous_struct_genre(base, &e, &ref);
        v->insert(v->begin() + std::ptrdiff_t(position + nb), composition_ligne{e, profondeur, herite, ref});
        ++nb;
        ii sous{};
        uint32_t n = 0;
        if (genre == SS_GENRE_PROPRE && lien(base, &e, A("sous_struct", "le_noeud_struct"), &sous))
            n = lignes(base, v, sous, herite, profondeur + 1, position + nb, chemin);
        else if (genre == SS_GENRE_REF_STRUCTURE && lien(base, &ref, A("structure", "le_noeud_struct"), &sous))
            n = lignes(base, v, sous, 1, profondeur + 1, position + nb, chemin);
        nb += n;
    }
    chemin->pop_back();
    return nb;
}

}  // namespace

int sous_struct_creer(bd_base* base, const ii* projet, const ii* parent, uint32_t sequence, const char* nom,
                      uint32_t categorie, ii* sortie)
{
    std::string n = nom ? nom : "";
    if (frere_trouver(base, parent, n, categorie, STR_SANS_CASSE, nullptr, sortie)) return 0;
    std::string h = ligne_hierar(base, texte(base, parent, A("noeud_struct", "nom_hierar")), n, categorie);
    /* Appended now rather than by the end-of-transaction trigger: that one
    ** sees the new components of a transaction newest first, which would
    ** give several components added at once the reverse of their order. */
    if (!sequence) {
        bd_valeur v{};
        sequence_suivante_defaut(base, parent, A("noeud_struct", "les_sous_struct_fils"), &v);
        sequence = valeur_entier(v);
    }
    ii noeud = noeud_creer(base, projet, h);
    ii ss{};
    bdut_add(base, &ss, shell::comp("sous_struct"));
    lier(base, &ss, A("sous_struct", "le_projet"), projet);
    texte_ecrire(base, &ss, A("sous_struct", "nom"), n);
    entier_ecrire(base, &ss, A("sous_struct", "categorie"), categorie);
    entier_ecrire(base, &ss, A("sous_struct", "sequence"), sequence);
    lier(base, &ss, A("sous_struct", "le_noeud_struct"), &noeud);
    lier(base, &ss, A("sous_struct", "le_noeud_struct_pere"), parent);
    if (sortie) *sortie = ss;
    return 1;
}

int structure_trouver_creer(bd_base* base, const ii* projet, const char* nom, ii* sortie)
{
    if (par_nom(base, projet, "les_structure", "structure", nom ? nom : "", sortie)) return 0;
    ii s{};
    bdut_add(base, &s, shell::comp("structure"));
    lier(base, &s, A("structure", "le_projet"), projet);
    texte_ecrire(base, &s, A("structure", "nom"), nom ? nom : "");
    ii n = noeud_creer(base, projet, nom ? nom : "");
    lier(base, &s, A("structure", "le_noeud_struct"), &n);
    *sortie = s;
    return 1;
}

int item_commun_trouver_creer(bd_base* base, const ii* projet, const char* nom, ii* sortie)
{
    if (par_nom(base, projet, "les_item_commun", "item_commun", nom ? nom : "", sortie)) return 0;
    ii i{};
    bdut_add(base, &i, shell::comp("item_commun"));
    lier(base, &i, A("item_commun", "le_projet"), projet);
    texte_ecrire(base, &i, A("item_commun", "nom"), nom ? nom : "");
    *sortie = i;
    return 1;
}

void structure_noeud_assurer(bd_base* base, const ii* structure, ii* noeud)
{
    if (lien(base, structure, A("structure", "le_noeud_struct"), noeud)) return;
    try {
        bd_log_garde t(base, nullptr);
        ii projet{};
        lien(base, structure, A("structure", "le_projet"), &projet);
        *noeud = noeud_creer(base, &projet, texte(base, structure, A("structure", "nom")));
        lier(base, structure, A("structure", "le_noeud_struct"), noeud);
        t.fin();
    } catch (const erreur_qor& e) {
        if (!process_db_error(e.code, nullptr)) throw;
        noeud->flags = II_NUL;
    }
}

int sous_struct_lier_structure(bd_base* base, const ii* ss, const ii* structure, int verifier)
{
    if (verifier) {
        ii racine{};
        if (lien(base, structure, A("structure", "le_noeud_struct"), &racine) &&
            composition_contient(base, &racine, ss))
            return 0;
    }
    lier(base, ss, A("sous_struct", "le_structure"), structure);
    return 1;
}

int sous_struct_lier_item(bd_base* base, const ii* ss, const ii* item)
{
    lier(base, ss, A("sous_struct", "le_item_commun"), item);
    return 1;
}

int composition_contient(bd_base* base, const ii* noeud, const ii* ss)
{
    if (ii_est_nul(noeud) || ii_est_nul(ss)) return 0;
    std::set<db_objet> vus;
    return contient(base, *noeud, *ss, &vus);
}

uint32_t composition_lignes_construire(bd_base* base, std::vector<composition_ligne>* v, const ii* noeud,
                                       uint32_t herite, uint32_t profondeur, size_t position, uint32_t* nb)
{
    std::vector<db_objet> chemin;
    uint32_t n = ii_est_nul(noeud) ? 0 : lignes(base, v, *noeud, herite, profondeur, std::min(position, v->size()), &chemin);
    if (nb) *nb = n;
    return n;
}

uint32_t sous_struct_genre(bd_base* base, const ii* ss, ii* reference)
{
    ii ref{};
    ref.flags = II_NUL;
    uint32_t genre;
    if (entier(base, ss, A("sous_struct", "categorie")) == SS_SOUS_STRUCTURE)
        genre = lien(base, ss, A("sous_struct", "le_structure"), &ref) ? SS_GENRE_REF_STRUCTURE : SS_GENRE_PROPRE;
    else
        genre = lien(base, ss, A("sous_struct", "le_item_commun"), &ref) ? SS_GENRE_REF_ITEM : SS_GENRE_SEUL;
    if (reference) *reference = ref;
    return genre;
}

void sequences_renumeroter(bd_base* base, const ii* noeud)
{
    uint32_t s = 10;
    for (const ii& e : enfants(base, noeud)) {
        bool vide = false;
        if (entier(base, &e, A("sous_struct", "sequence"), &vide) != s || vide)
            entier_ecrire(base, &e, A("sous_struct", "sequence"), s);
        s += 10;
    }
}

uint32_t sequence_entre(bd_base* base, const ii* noeud, const ii* precedent, const ii* suivant)
{
    const meta_attr* seq = A("sous_struct", "sequence");
    bool avec_prec = !ii_est_nul(precedent);
    uint32_t a = avec_prec ? entier(base, precedent, seq) : 0;
    uint32_t b = ii_est_nul(suivant) ? a + 20 : entier(base, suivant, seq);
    uint32_t m = (a + b) / 2;
    if (m != a) return m;
    sequences_renumeroter(base, noeud);
    return (avec_prec ? entier(base, precedent, seq) : 0) + 5;
}

int sous_struct_nom_unique(bd_base* base, const char* nom, uint32_t categorie, const ii* parent, const ii* ignorer)
{
    if (!frere_trouver(base, parent, nom ? nom : "", categorie, STR_EXACT, ignorer, nullptr)) return 1;
    message(categorie == SS_ELEMENT ? 0 : 1);
    return 0;
}

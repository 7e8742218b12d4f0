/*
** modeller/targethost/catalogue/objets_copier.cpp  --  target-system objects copied from one project into another
**
** A data type, domain, target system, common item or user-defined field
** copied into another project (possibly of another database) brings along
** what it depends on: its target system, data type, logical domain, domain
** values and user-defined field values.  What already has a counterpart in
** the destination is reused, never copied twice: a target system by its
** number, the others by time stamp (a copy keeps its source's), then by
** semantic key.  A domain or data type is looked for under its own target
** system only: two targets of one project often have types of one name.
**
** Interface (cible_hote.h):  occ_copier_projet, occ_liens_copier, occ_valeurs_egales
*/
#include "modeller/targethost/hote_int.h"

#include "platform/base/erreur.h"
#include "repository/store/meta_image.h"

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t ERR_CONCEPT_NON_COPIABLE = 6154;

/* The copy programs of one top-level copy, built for each concept it meets. */
struct programmes {
    contexte_module* ctx;
    std::map<const meta_comp*, bdut_prog_copie> p;
    explicit programmes(contexte_module* c) : ctx(c) {}
    ~programmes()
    {
        for (auto& [c, d] : p) bdut_free_prog(ctx, &d);
    }
    programmes(const programmes&) = delete;
    programmes& operator=(const programmes&) = delete;
    bdut_prog_copie* de(const meta_comp* c)
    {
        auto it = p.find(c);
        if (it != p.end()) return &it->second;
        bdut_prog_copie d{};
        d.comp = c;
        bdut_build_prog(ctx, &d);
        return &p.emplace(c, d).first->second;
    }
};

enum genre_copie { ITEM_COMMUN, DOMAINE, TYPE_BASE, SGBD, CARACTER_CPLT };

const char* const NOMS[] = {"item_commun", "domaine", "type_base", "sgbd", "caracter_cplt"};

genre_copie genre_de(bd_base* base, const ii* occ)
{
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    for (int g = ITEM_COMMUN; g <= CARACTER_CPLT; ++g)
        if (c && c == hote::comp(NOMS[g])) return genre_copie(g);
    raise_erreur_avec_msg(hote::ctx(), ERR_CONCEPT_NON_COPIABLE, c && c->nom ? c->nom : "?");
}

void lier(bd_base* b, const ii* o, const meta_attr* a, const ii* cible)
{
    if (!a) return;
    bd_valeur v = bd_valeur_lien(a, cible);
    bdut_modifier(b, o, a, &v);
}

/* The value of `a` of the source into the same attribute of the copy. */
void valeur_copier(bd_base* src, const ii* occ, bd_base* dst, const ii* copie, const meta_attr* a)
{
    if (!a) return;
    bd_valeur v{};
    bdut_consulter(src, occ, a, &v);
    bdut_modifier(dst, copie, a, &v);
}

void nul(ii* o)
{
    *o = ii{};
    o->flags = II_NUL;
}

ii sgbd_de_projet(bd_base* dst, const ii* projet, int32_t id)
{
    const meta_attr* a_id = hote::m().sgbd_id;
    for (const ii& s : hote::voisins(dst, projet, hote::attr("projet", "les_sgbd"))) {
        bool n = true;
        uint32_t v = hote::entier(dst, &s, a_id, &n);
        if (!n && int32_t(v) == id) return s;
    }
    ii r{};
    nul(&r);
    return r;
}

/* The counterpart of a domain or data type under the destination's target system. */
bool sous_cible_trouver(bd_base* src, const ii* occ, bd_base* dst, const ii* projet, const ii* sgbd, genre_copie g,
                        ii* sortie)
{
    const char* c = NOMS[g];
    const meta_attr* le_sgbd = hote::attr(c, "le_sgbd");
    ii trouve{};
    if (bdut_find_occ_ts_sem(src, occ, dst, projet, nullptr, &trouve)) {
        ii s{};
        if (hote::joindre(dst, &trouve, le_sgbd, &s) && s.objet == sgbd->objet) {
            *sortie = trouve;
            return true;
        }
    }
    /* By name under the target: the semantic key of a domain is kept per project. */
    const meta_attr* nom = hote::attr(c, "nom");
    std::string n = hote::texte(src, occ, nom);
    for (const ii& x : hote::voisins(dst, sgbd, hote::attr("sgbd", g == DOMAINE ? "les_domaine" : "les_type_base")))
        if (hote::texte(dst, &x, nom) == n) {
            *sortie = x;
            return true;
        }
    return false;
}

/* A new occurrence under the destination project with the source's attributes and time stamp. */
ii copie_creer(programmes& p, bd_base* src, const ii* occ, bd_base* dst, const ii* projet, const char* nom_concept)
{
    const meta_comp* c = hote::comp(nom_concept);
    ii copie{};
    bdut_add_hier(dst, &copie, c, projet);
    bdut_copy_occ(src, occ, dst, &copie, p.de(c), BDUT_COPIE_TS);
    lier(dst, &copie, hote::attr(nom_concept, "le_projet"), projet);
    return copie;
}

int copier(programmes& p, bd_base* src, const ii* occ, bd_base* dst, const ii* projet, ii* sortie, int creer);

void liens_copier(programmes& p, bd_base* src, const ii* occ, bd_base* dst, const ii* copie);

/* The copy's link `lien` to the counterpart of what the source's names (found or created). */
void dependance_copier(programmes& p, bd_base* src, const ii* occ, bd_base* dst, const ii* projet, const ii* copie,
                       const char* nom_concept, const char* lien)
{
    const meta_attr* a = hote::attr(nom_concept, lien);
    ii x{}, y{};
    if (!a || !hote::joindre(src, occ, a, &x)) return;
    copier(p, src, &x, dst, projet, &y, 1);
    if (!ii_est_nul(&y)) lier(dst, copie, a, &y);
}

int copier(programmes& p, bd_base* src, const ii* occ, bd_base* dst, const ii* projet, ii* sortie, int creer)
{
    nul(sortie);
    const genre_copie g = genre_de(src, occ);
    const char* c = NOMS[g];
    ii sgbd_dst{};
    nul(&sgbd_dst);
    switch (g) {
    case DOMAINE:
    case TYPE_BASE: {
        ii sgbd_src{};
        bool cible_existait = false;
        if (hote::joindre(src, occ, hote::attr(c, "le_sgbd"), &sgbd_src)) {
            cible_existait = copier(p, src, &sgbd_src, dst, projet, &sgbd_dst, creer) == 1;
            if (cible_existait && sous_cible_trouver(src, occ, dst, projet, &sgbd_dst, g, sortie)) return 1;
        } else if (bdut_find_occ_ts_sem(src, occ, dst, projet, g == DOMAINE ? projet : nullptr, sortie)) {
            /* A data type's semantic key is kept under its target: without one, its time stamp only. */
            return 1;
        }
        break;
    }
    case SGBD: {
        bool n = true;
        uint32_t id = hote::entier(src, occ, hote::m().sgbd_id, &n);
        if (!n) {
            *sortie = sgbd_de_projet(dst, projet, int32_t(id));
            if (!ii_est_nul(sortie)) return 1;
        }
        break;
    }
    case ITEM_COMMUN:
    case CARACTER_CPLT:
        if (bdut_find_occ_ts_sem(src, occ, dst, projet, projet, sortie)) return 1;
        break;
    }
    nul(sortie);
    if (!creer) return 0;

    ii copie = copie_creer(p, src, occ, dst, projet, c);
    if ((g == DOMAINE || g == TYPE_BASE) && !ii_est_nul(&sgbd_dst))
        lier(dst, &copie, hote::attr(c, "le_sgbd"), &sgbd_dst);
    liens_copier(p, src, occ, dst, &copie);
    switch (g) {
    case ITEM_COMMUN:
    case CARACTER_CPLT:
        dependance_copier(p, src, occ, dst, projet, &copie, c, "le_domaine");
        break;
    case DOMAINE: {
        dependance_copier(p, src, occ, dst, projet, &copie, c, "le_domaine_logiq");
        dependance_copier(p, src, occ, dst, projet, &copie, c, "le_type_base");
        const meta_attr* les_valeurs = hote::attr("domaine", "les_valeur_dom");
        for (const ii& v : hote::voisins(src, occ, les_valeurs)) {
            ii w = copie_creer(p, src, &v, dst, projet, "valeur_dom");
            valeur_copier(src, &v, dst, &w, hote::attr("valeur_dom", "sequence"));
            lier(dst, &w, hote::attr("valeur_dom", "le_domaine"), &copie);
            liens_copier(p, src, &v, dst, &w);
        }
        break;
    }
    case TYPE_BASE:
    case SGBD:
        break;
    }
    *sortie = copie;
    return 0;
}

void liens_copier(programmes& p, bd_base* src, const ii* occ, bd_base* dst, const ii* copie)
{
    /* Only concepts that carry user-defined fields have their values. */
    const meta_attr* les_valeurs = hote::attr_de(src, occ, "les_val_car_cplt");
    if (!les_valeurs) return;
    std::vector<ii> sources = hote::voisins(src, occ, les_valeurs);
    if (sources.empty()) return;
    const meta_attr* le_udf = hote::attr("val_car_cplt", "le_caracter_cplt");
    const meta_attr* valeur = hote::attr("val_car_cplt", "valeur");
    const meta_attr* le_projet = hote::attr("val_car_cplt", "le_projet");
    ii projet_src{}, projet_dst{};
    hote::joindre(src, occ, hote::attr_de(src, occ, "le_projet"), &projet_src);
    hote::joindre(dst, copie, hote::attr_de(dst, copie, "le_projet"), &projet_dst);
    const bool meme_projet = src == dst && projet_src.objet == projet_dst.objet;
    /* The values the copy has already, by field. */
    std::map<uint64_t, ii> existantes;
    for (const ii& v : hote::voisins(dst, copie, les_valeurs)) {
        ii u{};
        if (hote::joindre(dst, &v, le_udf, &u)) existantes[u.objet] = v;
    }
    for (const ii& v : sources) {
        ii udf{}, udf_dst{};
        if (!hote::joindre(src, &v, le_udf, &udf)) continue;
        if (meme_projet) udf_dst = udf;
        else copier(p, src, &udf, dst, &projet_dst, &udf_dst, 1);
        if (ii_est_nul(&udf_dst)) continue;
        ii cible{};
        auto it = existantes.find(udf_dst.objet);
        if (it != existantes.end()) {
            cible = it->second;
        } else {
            bdut_add_hier(dst, &cible, hote::comp("val_car_cplt"), &projet_dst);
            lier(dst, &cible, le_projet, &projet_dst);
            lier(dst, &cible, le_udf, &udf_dst);
            lier(dst, &cible, hote::attr("val_car_cplt", "le_choix"), copie);
            existantes[udf_dst.objet] = cible;
        }
        valeur_copier(src, &v, dst, &cible, valeur);
    }
}

bool egales(bd_base* b1, const ii* o1, bd_base* b2, const ii* o2, int profondeur)
{
    const meta_comp* c = ii_to_pmcomp(b1, o1->objet);
    if (!c || c != ii_to_pmcomp(b2, o2->objet)) return false;
    const meta_coll* cle = bd_find_pmcoll_type_ordre(b1->ctx, c, 1, 2);
    if (!cle) return false;
    const meta_comp* projet = hote::comp("projet");
    const meta_comp* schema = hote::comp("repres_velq");
    for (const meta_attr_coll* ac : cle->ppmattr_coll) {
        const meta_attr* a = ac->pmattr;
        if (!a) continue;
        if (a->pmdir) {
            const meta_comp* vers = a->pmdir->pmcomp_dest;
            if (vers == projet || vers == schema) continue;
            ii x{}, y{};
            bool jx = hote::joindre(b1, o1, a, &x), jy = hote::joindre(b2, o2, a, &y);
            if (jx != jy) return false;
            if (jx && (profondeur > 8 || !egales(b1, &x, b2, &y, profondeur + 1))) return false;
            continue;
        }
        bd_valeur v1{}, v2{};
        bdut_consulter(b1, o1, a, &v1);
        bdut_consulter(b2, o2, a, &v2);
        bool eq = bd_compare(b1->ctx, &v1, &v2) == 0;
        bd_mem_incr_decr(b1->ctx, &v1, 0);
        bd_mem_incr_decr(b2->ctx, &v2, 0);
        if (!eq) return false;
    }
    return true;
}

}  // namespace

int occ_copier_projet(bd_base* source, const ii* occ, bd_base* destination, const ii* projet, ii* sortie, int creer)
{
    hote::m_rafraichir();
    if (!occ || ii_est_nul(occ)) {
        nul(sortie);
        return 0;
    }
    programmes p(hote::ctx());
    return copier(p, source, occ, destination, projet, sortie, creer);
}

void occ_liens_copier(bd_base* source, const ii* occ, bd_base* destination, const ii* copie)
{
    hote::m_rafraichir();
    programmes p(hote::ctx());
    liens_copier(p, source, occ, destination, copie);
}

int occ_valeurs_egales(bd_base* b1, const ii* o1, bd_base* b2, const ii* o2)
{
    hote::m_rafraichir();
    if (ii_est_nul(o1) || ii_est_nul(o2)) return 0;
    return egales(b1, o1, b2, o2, 0) ? 1 : 0;
}

/* The real meta-model holds together: every record that one record names
** names it back, as the repository expects when it binds the image, so that
** a concept, attribute or link added by hand to the sources and forgotten on
** one side fails here rather than at run time.  Also: every label a record
** names exists in the program's string lists. */
#include "platform/base/edc.h"
#include "platform/base/res.h"
#include "repository/store/meta_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

struct image {
    meta_modele* mm;
    image()
    {
        mm = meta_image_charger(ctx(), meta_source_module, ctx(), META_ID_IMAGE);
        meta_image_verrouiller(ctx(), mm, nullptr, 0);
    }
    ~image() { meta_image_liberer(ctx(), mm); }
};

template <class T>
bool contient(const meta_vec<T>& v, const T* x)
{
    for (T* e : v)
        if (e == x) return true;
    return false;
}

std::string nom(const meta_attr* a) { return std::string(a->pmcomp->nom) + "." + a->nom; }

bool est_lien(const meta_type* t) { return t->flags & 0x02; }

/* Entry n of a string list of the program; null when the list or the entry is missing. */
const char* entree(uint32_t liste, uint32_t n)
{
    const res_entree* e = res_trouver(ctx(), nullptr, RES_LISTE, liste);
    return e ? res_liste_entree(e->octets, e->taille, n) : nullptr;
}

std::string libelle(uint32_t liste)
{
    const char* t = entree(liste, 0);
    return t ? t : "";
}

const meta_attr* attribut(meta_modele* mm, const char* comp, const char* nom)
{
    for (meta_attr& a : meta_records<meta_attr>(mm))
        if (std::strcmp(a.pmcomp->nom, comp) == 0 && std::strcmp(a.nom, nom) == 0) return &a;
    return nullptr;
}

TEST(MetamodeleCoherence, AttributesAndTheirConcepts)
{
    image im;
    for (meta_attr& a : meta_records<meta_attr>(im.mm)) {
        ASSERT_NE(a.pmcomp, nullptr) << a.nom;
        ASSERT_NE(a.pmtype, nullptr) << nom(&a);
        EXPECT_TRUE(contient(a.pmcomp->ppmattr, &a)) << nom(&a) << " is not in its concept's list";
        ASSERT_NE(a.pmattr_uniq, nullptr) << nom(&a);
        EXPECT_STREQ(a.pmattr_uniq->nom, a.nom);
        EXPECT_TRUE(contient(a.pmattr_uniq->ppmattr, &a)) << nom(&a);
        if (a.pm_cle) {
            EXPECT_EQ(a.pm_cle->pmconn_cle, &a) << nom(&a);
            EXPECT_STREQ(a.pm_cle->pmtype->nom, "TS") << nom(&a);
        }
        if (a.pmconn_cle) {
            EXPECT_EQ(a.pmconn_cle->pm_cle, &a) << nom(&a);
        }
        for (meta_attr* p : a.ppmcompose) EXPECT_EQ(p->pmcomposante, &a) << nom(p);
        if (a.pmtype->flags & 0x04) {
            EXPECT_GT(a.ppmcompose.nb(), 0u) << nom(&a) << " has no parts to hold its value";
        }
        for (meta_attr_coll* ac : a.ppmattr_coll) EXPECT_EQ(ac->pmattr, &a) << nom(&a);
    }
    for (meta_comp& c : meta_records<meta_comp>(im.mm))
        for (meta_attr* a : c.ppmattr) EXPECT_EQ(a->pmcomp, &c) << c.nom << " lists " << a->nom;
    for (meta_attr_uniq& u : meta_records<meta_attr_uniq>(im.mm)) {
        EXPECT_GT(u.ppmattr.nb(), 0u) << u.nom;
        for (meta_attr* a : u.ppmattr) EXPECT_EQ(a->pmattr_uniq, &u) << u.nom;
    }
    for (meta_type& t : meta_records<meta_type>(im.mm)) {
        /* A composite type lists the parts of one value of its own type. */
        EXPECT_EQ(t.ppmattr.nb() > 0, (t.flags & 0x04) != 0) << t.nom;
        for (meta_attr* p : t.ppmattr) EXPECT_EQ(p->pmcomposante->pmtype, &t) << t.nom;
    }
}

TEST(MetamodeleCoherence, LinksGoBothWays)
{
    image im;
    for (meta_dir& d : meta_records<meta_dir>(im.mm)) {
        std::string quoi = std::string(d.pmcomp_orig->nom) + " -> " + d.pmcomp_dest->nom +
                           (d.pmattr ? std::string(" by ") + d.pmattr->nom : std::string());
        ASSERT_NE(d.pmdir_dest, nullptr) << quoi;
        EXPECT_EQ(d.pmdir_dest->pmdir_dest, &d) << quoi;
        EXPECT_EQ(d.pmdir_dest->pmcomp_orig, d.pmcomp_dest) << quoi;
        EXPECT_EQ(d.pmdir_dest->pmcomp_dest, d.pmcomp_orig) << quoi;
        EXPECT_TRUE(contient(d.pmcomp_orig->ppmdir_orig, &d)) << quoi;
        EXPECT_TRUE(d.card_max == 1 || d.card_max == -1) << quoi;
        if (d.pmattr) {
            EXPECT_EQ(d.pmattr->pmdir, &d) << nom(d.pmattr);
            EXPECT_EQ(d.pmattr->pmcomp, d.pmcomp_orig) << nom(d.pmattr);
            EXPECT_STREQ(d.pmattr->pmtype->nom, d.card_max == 1 ? "CONN_1" : "CONN_N") << nom(d.pmattr);
        } else {
            /* A direction without attribute is the way back of a role link. */
            ASSERT_NE(d.pmdir_dest->pmcoll_dir, nullptr) << quoi;
            EXPECT_EQ(d.pmdir_dest->pmcoll_dir->pmcomp, d.pmcomp_orig) << quoi;
        }
        for (meta_coll* k : d.ppmcoll_tri) EXPECT_EQ(k->pmdir_tri, &d) << quoi;
    }
    for (meta_comp& c : meta_records<meta_comp>(im.mm))
        for (meta_dir* d : c.ppmdir_orig) EXPECT_EQ(d->pmcomp_orig, &c) << c.nom;
    for (meta_attr& a : meta_records<meta_attr>(im.mm)) {
        bool role = a.pmcoll_dir_role != nullptr;
        EXPECT_EQ(est_lien(a.pmtype), a.pmdir != nullptr || role) << nom(&a);
        if (role) {
            EXPECT_EQ(a.pmcoll_dir_role->pmattr_role, &a) << nom(&a);
        }
        if (a.pmcoll_dir_type) {
            EXPECT_EQ(a.pmcoll_dir_type->pmattr_type, &a) << nom(&a);
        }
    }
    for (meta_coll_dir& cd : meta_records<meta_coll_dir>(im.mm)) {
        EXPECT_TRUE(contient(cd.pmcomp->ppmcoll_dir, &cd)) << cd.pmcomp->nom;
        EXPECT_EQ(cd.pmattr_role->pmcomp, cd.pmcomp);
        EXPECT_EQ(cd.pmattr_type->pmcomp, cd.pmcomp);
        EXPECT_GT(cd.ppmdir.nb(), 0u);
        for (meta_dir* d : cd.ppmdir) {
            EXPECT_EQ(d->pmcoll_dir, &cd) << nom(cd.pmattr_role);
            EXPECT_EQ(d->pmcomp_dest, cd.pmcomp) << nom(cd.pmattr_role);
        }
    }
}

TEST(MetamodeleCoherence, EveryConceptHasItsKeyOwnerAndCollections)
{
    image im;
    int produit = 0;
    for (meta_comp& c : meta_records<meta_comp>(im.mm)) {
        if (!(c.tool_filter & 3)) continue;
        ++produit;
        /* Creating an occurrence writes a time stamp into pmcle; every concept
        ** but the project hangs from its owner through pmetoile. */
        ASSERT_NE(c.pmcle, nullptr) << c.nom;
        EXPECT_STREQ(c.pmcle->nom, "cle");
        EXPECT_EQ(c.pmcle->pmcomp, &c);
        if (std::strcmp(c.nom, "projet") == 0) {
            EXPECT_EQ(c.pmetoile, nullptr);
        } else {
            ASSERT_NE(c.pmetoile, nullptr) << c.nom;
            EXPECT_EQ(c.pmetoile->pmcomp, &c);
            ASSERT_NE(c.pmetoile->pmdir, nullptr) << c.nom;
            std::string proprio = c.pmetoile->pmdir->pmcomp_dest->nom;
            EXPECT_TRUE(proprio == "projet" || proprio == "repres_velq") << c.nom;
        }
        /* Rank 1 the time-stamp index, rank 2 the semantic key. */
        ASSERT_GE(c.ppmcoll.nb(), 2u) << c.nom;
        EXPECT_EQ(c.ppmcoll[0]->type, 1);
        EXPECT_EQ(c.ppmcoll[0]->ordre, 1);
        EXPECT_EQ(c.ppmcoll[1]->type, 1);
        EXPECT_EQ(c.ppmcoll[1]->ordre, 2);
        meta_vec<meta_attr_coll> k1 = c.ppmcoll[0]->ppmattr_coll;
        EXPECT_EQ(k1[k1.nb() - 1]->pmattr, c.pmcle) << c.nom;
        for (meta_coll* k : c.ppmcoll) {
            EXPECT_EQ(k->pmcomp, &c);
            ASSERT_GT(k->ppmattr_coll.nb(), 0u) << c.nom;
            /* A collection under an owner sorts along the link to it, its first key. */
            if (c.pmetoile) {
                ASSERT_NE(k->pmdir_tri, nullptr) << c.nom;
                EXPECT_EQ(k->pmdir_tri->pmcomp_orig, &c);
                EXPECT_EQ(k->ppmattr_coll[0]->pmattr, k->pmdir_tri->pmattr) << c.nom;
                EXPECT_EQ(k->ppmattr_coll[0]->ordre_tri, 0u);
            }
            for (meta_attr_coll* ac : k->ppmattr_coll) {
                EXPECT_EQ(ac->pmcoll, k);
                EXPECT_EQ(ac->pmattr->pmcomp, &c);
                EXPECT_EQ(ac->pmtype, ac->pmattr->pmtype);
                EXPECT_TRUE(contient(ac->pmattr->ppmattr_coll, ac));
            }
        }
        for (meta_attr_calc* f : c.ppmattr_calc) EXPECT_EQ(f->pmcomp, &c);
    }
    EXPECT_EQ(produit, 100);
}

TEST(MetamodeleCoherence, EveryLabelExists)
{
    image im;
    for (meta_comp& c : meta_records<meta_comp>(im.mm)) EXPECT_NE(libelle(c.no_ressource), "") << c.nom;
    for (meta_attr& a : meta_records<meta_attr>(im.mm)) EXPECT_NE(libelle(a.no_ressource), "") << nom(&a);
    /* A master-file section in use shows a blank, the one possible value without a label. */
    const meta_domaine* blanc = nullptr;
    for (meta_attr_calc& f : meta_records<meta_attr_calc>(im.mm)) {
        EXPECT_NE(libelle(f.no_ressource), "") << f.nom;
        if (std::strcmp(f.pmcomp->nom, "pmq_section") == 0 && std::strcmp(f.nom, "funused") == 0)
            for (meta_domaine* v : f.ppmval_possible)
                if (v->valeur == 1) blanc = v;
    }
    ASSERT_NE(blanc, nullptr);
    EXPECT_NE(entree(blanc->no_ress_trans, 0), nullptr);
    for (meta_domaine& v : meta_records<meta_domaine>(im.mm))
        if (&v != blanc) EXPECT_NE(libelle(v.no_ress_trans), "") << v.valeur;
    /* The transfer names each concept's file by entry 4 of its list. */
    for (meta_comp& c : meta_records<meta_comp>(im.mm)) {
        if (!(c.flags & 0x04)) continue;
        const res_entree* e = res_trouver(ctx(), nullptr, RES_LISTE, c.no_ressource);
        const char* ext = e ? res_liste_entree(e->octets, e->taille, 4) : nullptr;
        EXPECT_TRUE(ext && *ext) << c.nom;
    }
}

/* The categories the program writes read as texts, never as bare numbers: the key rule gives a
** column 0 to 3 (3 under a specialization), a combination is of kind 0 to 7, a label of 0 to 4.
** Within an attribute each value has a code of its own, the one a transfer writes. */
TEST(MetamodeleCoherence, EveryCategoryWrittenHasItsLabelAndCode)
{
    image im;
    const struct {
        const char* comp;
        const char* attr;
        std::set<uint32_t> valeurs;
    } cas[] = {
        {"colonne", "categorie", {0, 1, 2, 3}},
        {"combinaison", "categorie", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"rg_libelle", "categorie", {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.comp) + "." + c.attr);
        const meta_attr* a = attribut(im.mm, c.comp, c.attr);
        ASSERT_NE(a, nullptr);
        std::set<uint32_t> valeurs;
        std::set<std::string> codes;
        for (const meta_domaine* d : a->ppmval_possible) {
            valeurs.insert(d->valeur);
            EXPECT_NE(libelle(d->no_ress_trans), "") << d->valeur;
            const char* code = entree(d->no_ress_trans, 1);
            ASSERT_TRUE(code && *code) << d->valeur;
            EXPECT_TRUE(codes.insert(code).second) << code;
        }
        EXPECT_EQ(valeurs, c.valeurs);
    }
}

} // namespace

/* The program's whole meta-model through the occurrence interface: one
** occurrence of every concept of the product's tools, every attribute given
** a value of its type (links an occurrence of their destination), and every
** value read back as it was written; then every occurrence destroyed, and
** every block the values held given back. */
#include "occ_test.h"

#include "platform/base/val_types.h"

#include <map>

namespace {

constexpr uint32_t OUTILS = 3;

struct Metamodele : OccTest {
    /* A value of the attribute's type, different for each attribute. */
    bd_valeur valeur_de(const meta_attr* a)
    {
        const meta_type* t = a->pmtype;
        bd_valeur v{};
        v.type = t;
        uint32_t n = a->numero;
        uint8_t* o = static_cast<uint8_t*>(bd_val(&v));
        auto mot = [&](uint32_t m) { std::memcpy(o, &m, 4); };
        auto texte = [&](const std::string& s) {
            hmem h = 0;
            str_to_chaine(ctx(), &h, s.c_str());
            mot(h);
        };
        switch (t->define) {
        case 1: mot(n % 65536); break;                                  /* UINT */
        case 2: mot(uint32_t(-int32_t(n % 30000))); break;              /* INT */
        case 5: mot(1); break;                                          /* BOOL */
        case 6: { double d = n + 0.25; std::memcpy(o, &d, 8); break; }  /* DREAL */
        case 8: case 9: case 10: case 21: case 24: case 31:             /* texts */
            texte("v" + std::to_string(n));
            break;
        case 13: case 22: case 28: case 29: case 30: {                  /* blocks */
            hmem h = mm_alloc(ctx(), tag4("TEST"), 16, 0);
            std::memset(mm_ptr(ctx(), h), int(n & 0x7F), 16);
            mot(h);
            break;
        }
        case 27: {                                                      /* CODE */
            hmem h = 0;
            str_to_code(ctx(), &h, "pass");
            mot(h);
            break;
        }
        case 16: { int32_t r[4] = {int32_t(n), 2, 3, 4}; std::memcpy(o, r, 16); break; }
        case 17: { int32_t p[2] = {int32_t(n), -5}; std::memcpy(o, p, 8); break; }
        case 18: {                                                      /* FONTE */
            val_fonte f{0, n % 72, 1};
            str_to_ident(ctx(), &f.nom, "Arial");
            std::memcpy(o, &f, sizeof f);
            break;
        }
        case 19: { uint32_t c[3] = {n % 65536, 2, 3}; std::memcpy(o, c, 12); break; }
        case 25: { uint32_t ts[2] = {0x20240101, n}; std::memcpy(o, ts, 8); break; }
        case 26: mot(0x3C410000u + (n % 28)); break;                    /* PKDATE */
        default: mot(n); break;                                         /* the other numbers */
        }
        return v;
    }

    /* A copy that owns its own references, for the comparison at the end. */
    bd_valeur garder(const bd_valeur& v)
    {
        bd_valeur c = v;
        bd_mem_incr_decr(ctx(), &c, 1);
        return c;
    }

    /* The part `partie` of the whole expected, at `d`, is now `v`. */
    void partie_poser(bd_valeur& tout, uint32_t d, const meta_attr* partie, const bd_valeur& v)
    {
        bd_valeur ancienne{};
        ancienne.type = partie->pmtype;
        std::memcpy(bd_val(&ancienne), static_cast<uint8_t*>(bd_val(&tout)) + d, partie->pmtype->longueur);
        bd_mem_incr_decr(ctx(), &ancienne, 0);
        bd_valeur nouvelle = v;
        bd_mem_incr_decr(ctx(), &nouvelle, 1);
        std::memcpy(static_cast<uint8_t*>(bd_val(&tout)) + d, bd_val(&nouvelle), partie->pmtype->longueur);
    }

    /* The concept an occurrence a link leads to. */
    static const meta_comp* destination(const meta_attr* a)
    {
        if (a->pmcoll_dir_role) {
            const meta_coll_dir* cd = a->pmcoll_dir_role;
            for (const meta_dir* d : cd->ppmdir)
                if (d->pmcomp_orig && (d->pmcomp_orig->tool_filter & OUTILS)) return d->pmcomp_orig;
            return nullptr;
        }
        const meta_comp* c = a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
        return c && (c->tool_filter & OUTILS) ? c : nullptr;
    }
};

TEST_F(Metamodele, EveryConceptTakesAValueOfEveryAttributeAndGivesItBack)
{
    uint32_t nb_concepts = 0, nb_valeurs = 0, nb_liens = 0, nb_cles = 0;
    for (meta_comp& c : meta_records<meta_comp>(mm)) {
        if (!(c.tool_filter & OUTILS)) continue;
        ++nb_concepts;
        ii o{};
        bdut_add(base, &o, &c);
        ASSERT_FALSE(ii_est_nul(&o)) << c.nom;
        std::map<const meta_attr*, bd_valeur> attendu;
        std::map<const meta_attr*, db_objet> cibles;

        for (meta_attr* a : c.ppmattr) {
            if (!(a->tool_filter & OUTILS) || !a->pmtype) continue;
            if (a->pmconn_cle || a->pmcoll_dir_type) continue;   /* shown from a link, checked below */
            if (a->sequence & 0x02) {
                if (!(a->sequence & 0x20)) continue;              /* a link to many is the other side's */
                const meta_comp* d = destination(a);
                if (!d) continue;
                ii cible{};
                bdut_add(base, &cible, d);
                bd_valeur v = bd_valeur_lien(a, &cible);
                bdut_modifier(base, &o, a, &v);
                cibles[a] = cible.objet;
                continue;
            }
            bd_valeur v = valeur_de(a);
            bd_valeur copie = garder(v);
            bdut_modifier(base, &o, a, &v);
            SCOPED_TRACE(std::string(c.nom) + "." + a->nom);
            /* A part changes its whole, a whole its parts. */
            if (const meta_attr* tout = a->pmcomposante) {
                auto it = attendu.find(tout);
                if (it != attendu.end()) {
                    uint32_t d = uint32_t(a->offset) - tout->offset;
                    partie_poser(it->second, d, a, copie);
                }
            }
            for (meta_attr* p : a->ppmcompose) {
                auto it = attendu.find(p);
                if (it == attendu.end()) continue;
                uint32_t d = uint32_t(p->offset) - a->offset;
                bd_mem_incr_decr(ctx(), &it->second, 0);
                it->second = bd_valeur{};
                it->second.type = p->pmtype;
                std::memcpy(bd_val(&it->second), static_cast<uint8_t*>(bd_val(&copie)) + d, p->pmtype->longueur);
                bd_mem_incr_decr(ctx(), &it->second, 1);
            }
            auto ancien = attendu.find(a);
            if (ancien != attendu.end()) bd_mem_incr_decr(ctx(), &ancien->second, 0);
            attendu[a] = copie;
        }

        for (auto& [a, v] : attendu) {
            bd_valeur lu{};
            bdut_consulter(base, &o, a, &lu);
            EXPECT_FALSE(lu.flags & BD_VAL_NUL) << c.nom << '.' << a->nom;
            EXPECT_EQ(bd_compare(ctx(), &lu, &v), 0) << c.nom << '.' << a->nom;
            bd_mem_incr_decr(ctx(), &lu, 0);
            bd_mem_incr_decr(ctx(), &v, 0);
            ++nb_valeurs;
        }
        for (auto& [a, cible] : cibles) {
            ii x{};
            EXPECT_EQ(bdut_join(base, &o, a, &x), 1u) << c.nom << '.' << a->nom;
            EXPECT_EQ(x.objet, cible) << c.nom << '.' << a->nom;
            ++nb_liens;
        }
        /* The keys links show are their targets' stamps. */
        for (meta_attr* a : c.ppmattr) {
            if (!(a->tool_filter & OUTILS) || !a->pmconn_cle || !cibles.count(a->pmconn_cle)) continue;
            ii cible{};
            ii_poser(&cible, cibles[a->pmconn_cle]);
            bd_valeur lu{};
            bdut_consulter(base, &o, a, &lu);
            uint64_t ts = 0;
            std::memcpy(&ts, bd_val(&lu), 8);
            EXPECT_EQ(ts, bd_get_ts(base, &cible)) << c.nom << '.' << a->nom;
            ++nb_cles;
        }
        /* Destroyed with everything it was given; the check of every block comes at the end. */
        bdut_detruire(base, &o);
        for (auto& [a, cible] : cibles) {
            ii x{};
            ii_poser(&x, cible);
            bdut_detruire(base, &x);
        }
        terminer();
    }
    EXPECT_GE(nb_concepts, 100u);
    EXPECT_GT(nb_valeurs, 1000u);
    EXPECT_GT(nb_liens, 300u);
    EXPECT_GT(nb_cles, 300u);
}

} // namespace

/*
** repository/api/bd_sauver_dic.cpp  --  the repository image in version 2, and the dictionary exchange
**
** The dictionary link reads version 2 images written for an older reader:
** while the context's exchange flag is set, the zones of sub-schemas and
** some fonts are left out, reals, pictures and hierarchical names take
** their older forms, and four concepts carry attributes computed from the
** model.  Without the flag the image is a plain version 2 one.  The rules
** are keyed by the fixed numbers of concepts and attributes that the
** dictionary side knows; a number the meta-model no longer has reads as a
** null value.  Run on a command, over one model: lookups are made once.
**
** Interface (bd.h):  bd_sauver_dic
** Calls:  bd_sauver.cpp (the writer), bdut_consulter, bdut_join, bdut_nb_voisins, lookups
*/
#include "repository/api/bd_image.h"
#include "repository/api/bd_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstring>

namespace {

enum : uint32_t {
    COMP_TABLE = 22500, COMP_MODELE = 1100, COMP_RG_CONNECTEUR = 22000, COMP_RG_CHOIX = 21800,
    COMP_ZONE = 24200, COMP_ACCES_ZONE = 24600, COMP_CONTENU = 24700, COMP_SOUS_ZONE = 24100,
    COMP_ACCES_SZ = 23800, COMP_FONTE = 21400, COMP_RG_TABLE = 22200,
};
/* The zone kind that marks a zone left out, and the rules of sub-zones. */
constexpr uint32_t ZONE_EXCLUE = 4;

enum : uint32_t {
    FORME_REEL4_DOUBLE = 1,     /* a DREAL as a 4-byte real, twice */
    FORME_SANS_ENTETE = 2,      /* a picture block without its first 4 bytes */
    FORME_NOM_HIERAR = 3,       /* a hierarchical name in its older form */
};

const meta_attr* attr_de(contexte_module* ctx, uint32_t comp, uint32_t numero)
{
    const meta_comp* c = bd_pmcomp_from_numero_tf(ctx, comp, BD_FILTRE_TOUS);
    const meta_attr* a = c ? bd_pmattr_from_numero_tf(ctx, c, numero, BD_FILTRE_TOUS) : nullptr;
    return a && a->pmcomp == c ? a : nullptr;
}

/* The hierarchical name's lines run together, "/" inside a line doubled:
** the form the dictionary side reads. */
std::string nom_hierar_ancien(const char* texte, size_t n)
{
    std::string r;
    bool premiere = true;
    size_t i = 0;
    while (i <= n) {
        size_t fin = i;
        while (fin < n && texte[fin] != '\n' && texte[fin] != '\0') ++fin;
        std::string_view ligne(texte + i, fin - i);
        if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
        if (!premiere) {
            if (!ligne.empty() && ligne.front() == '/') {
                r += '/';
                ligne.remove_prefix(1);
            } else {
                r += '\n';
            }
        }
        for (char c : ligne) {
            if (c == '/') r += '/';
            r += c;
        }
        premiere = false;
        if (fin >= n || texte[fin] == '\0') break;
        i = fin + 1;
    }
    return r;
}

class echange final : public bd_sauver_regles {
public:
    explicit echange(bd_base* base) : base_(base), ctx_(base->ctx)
    {
        comp_table_ = bd_pmcomp_from_numero_tf(ctx_, COMP_TABLE, bd_contexte_de(ctx_)->tool_filter) != nullptr;
        diagramme_lien_ = attr_de(ctx_, COMP_MODELE, 22921);
        table_voisins_ = attr_de(ctx_, COMP_TABLE, 22535);
        zone_genre_ = attr_de(ctx_, COMP_ZONE, 24203);
        acces_zone_ = attr_de(ctx_, COMP_ACCES_ZONE, 24608);
        sous_zone_valeur_ = attr_de(ctx_, COMP_SOUS_ZONE, 24103);
        sous_zone_zone_ = attr_de(ctx_, COMP_SOUS_ZONE, 24123);
        acces_sz_ = attr_de(ctx_, COMP_ACCES_SZ, 23807);
        fonte_genre_ = attr_de(ctx_, COMP_FONTE, 21407);
        fonte_prefixe_ = attr_de(ctx_, COMP_FONTE, 21412);
        fonte_prefixe_montre_ = attr_de(ctx_, COMP_FONTE, 21414);
        rg_table_ = attr_de(ctx_, COMP_RG_TABLE, 22203);
        sous_schema_ = base->pm.le_repres_velq_su;
    }

    uint32_t nb_extras() const override { return comp_table_ ? 7 : 0; }

    std::vector<std::pair<uint32_t, uint32_t>> extras(const meta_comp* comp) const override
    {
        if (!comp_table_) return {};
        switch (comp->numero) {
        case COMP_TABLE: return {{22509, 1}};
        case COMP_MODELE: return {{22980, 5}, {22957, 5}, {22966, 5}, {22967, 5}};
        case COMP_RG_CONNECTEUR: return {{22013, 1}};
        case COMP_RG_CHOIX: return {{21820, 1}};
        default: return {};
        }
    }

    void type_entree(const meta_type& t, uint32_t* numero, uint16_t* mot) const override
    {
        if (t.define == DEF_DREAL) {
            *numero = TN_REEL4;
            *mot = 8 << 2;
        } else if (t.define == DEF_ID_NS) {
            const meta_type* texte = bd_contexte_de(ctx_)->types[DEF_TEXTE - 1];
            if (texte) *numero = texte->type_oracle;
        }
    }

    bool exclure(bd_base*, const ii& occ, const meta_comp* comp) const override
    {
        switch (comp->numero) {
        case COMP_ZONE:
            if (egal(occ, zone_genre_, ZONE_EXCLUE)) return true;
            break;
        case COMP_ACCES_ZONE:
            if (egal(suivre(occ, acces_zone_), zone_genre_, ZONE_EXCLUE)) return true;
            break;
        case COMP_CONTENU: break;
        case COMP_SOUS_ZONE:
            if (sous_zone_exclue(occ)) return true;
            break;
        case COMP_ACCES_SZ:
            if (sous_zone_exclue(suivre(occ, acces_sz_))) return true;
            break;
        case COMP_FONTE: {
            uint32_t g;
            return lire(occ, fonte_genre_, &g) && ((g >= 10095 && g <= 10149) || (g >= 10184 && g <= 10249));
        }
        default: return false;
        }
        /* The owner test: what belongs to a sub-schema stays out. */
        ii proprietaire = suivre(occ, comp->pmetoile);
        return !ii_est_nul(&proprietaire) && sous_schema_ && !bdut_is_null(base_, &proprietaire, sous_schema_);
    }

    void valeur(bd_sauver_etat&, const ii& occ, const meta_attr* a, bd_valeur_image* v) const override
    {
        if (v->nul) return;
        const meta_type* t = a->pmtype;
        if (a == fonte_prefixe_) {
            uint32_t montre;
            if (lire(occ, fonte_prefixe_montre_, &montre) && montre == 0) v->nul = true;
        } else if (a == rg_table_) {
            uint32_t n;
            std::memcpy(&n, v->octets, 4);
            n -= 1;
            std::memcpy(v->octets, &n, 4);
        }
        switch (t->define) {
        case DEF_HPINT: v->nul = true; break;
        case DEF_DREAL: v->forme = FORME_REEL4_DOUBLE; break;
        case DEF_PRINT:
        case DEF_HIMAGE: v->forme = FORME_SANS_ENTETE; break;
        case DEF_ID_NS: v->forme = FORME_NOM_HIERAR; break;
        default: break;
        }
    }

    void ecrire(bd_sauver_etat& s, const bd_valeur_image& v) const override
    {
        if (v.forme == FORME_REEL4_DOUBLE) {
            double d;
            std::memcpy(&d, v.octets, 8);
            float r = float(d);
            uint32_t bits;
            std::memcpy(&bits, &r, 4);
            s.f->ecrire32(bits);
            s.f->ecrire32(bits);
            return;
        }
        hmem h;
        std::memcpy(&h, v.octets, sizeof h);
        size_t taille = h ? mm_get_size(ctx_, h) : 0;
        ++s.nb_uniques;
        if (v.forme == FORME_SANS_ENTETE) {
            size_t reste = taille > 4 ? taille - 4 : 0;
            longueur(s, reste);
            if (reste) {
                mm_verrou<uint8_t> p(ctx_, h);
                s.f->ecrire(p.get() + 4, reste);
            }
            return;
        }
        std::string ancien;
        if (taille) {
            mm_verrou<char> p(ctx_, h);
            ancien = nom_hierar_ancien(p.get(), taille);
        }
        /* Written as a text block: the text and its zero. */
        longueur(s, ancien.size() + 1);
        s.f->ecrire(ancien.c_str(), ancien.size() + 1);
    }

    void extras_nuls(bd_sauver_etat& s, const ii& occ, const meta_comp* comp, std::vector<uint8_t>* nuls,
                     size_t premier) const override
    {
        s.extras.clear();
        auto un = [&](bool nul, uint32_t valeur) {
            size_t i = premier + s.extras.size();
            if (nul) (*nuls)[i / 8] |= uint8_t(0x80 >> (i % 8));
            s.extras.push_back({nul, valeur});
        };
        switch (comp->numero) {
        case COMP_TABLE: {
            uint32_t nb = 0;
            if (table_voisins_) bdut_nb_voisins(base_, &occ, table_voisins_, &nb);
            un(false, nb);
            break;
        }
        case COMP_MODELE: {
            ii diagramme = suivre(occ, diagramme_lien_);
            const meta_comp* d = ii_est_nul(&diagramme) ? nullptr : ii_to_pmcomp(base_, diagramme.objet);
            for (uint32_t numero : {21083u, 21084u, 21085u, 21086u}) {
                const meta_attr* a = d ? bd_pmattr_from_numero_tf(ctx_, d, numero, BD_FILTRE_TOUS) : nullptr;
                uint32_t valeur = 0;
                bool nul = !a || a->pmcomp != d || !lire(diagramme, a, &valeur);
                un(nul, valeur);
            }
            break;
        }
        case COMP_RG_CONNECTEUR:
        case COMP_RG_CHOIX: un(false, 1); break;
        default: break;
        }
    }

    void extras_valeurs(bd_sauver_etat& s, const ii&, const meta_comp*) const override
    {
        for (const auto& [nul, valeur] : s.extras)
            if (!nul) s.f->ecrire16(uint16_t(valeur));
    }

private:
    void longueur(bd_sauver_etat& s, size_t n) const
    {
        if (n >= 0xFFFE)
            raise_erreur_avec_msg(ctx_, ERR_PRECONDITION, "a value too long for a version 2 repository image");
        s.f->ecrire16(uint16_t(n));
    }

    /* The 4-byte value of an attribute; false when null or missing. */
    bool lire(const ii& occ, const meta_attr* a, uint32_t* valeur) const
    {
        if (!a || ii_est_nul(&occ)) return false;
        const meta_comp* c = ii_to_pmcomp(base_, occ.objet);
        if (!c || !bd_is_descendent_of(base_, c, a->pmcomp)) return false;
        bd_valeur v{};
        if (bdut_consulter(base_, &occ, a, &v) & BD_VAL_NUL) return false;
        std::memcpy(valeur, bd_val(&v), 4);
        bd_mem_incr_decr(ctx_, &v, 0);
        return true;
    }
    bool egal(const ii& occ, const meta_attr* a, uint32_t attendu) const
    {
        uint32_t v;
        return lire(occ, a, &v) && v == attendu;
    }
    ii suivre(const ii& occ, const meta_attr* lien) const
    {
        ii r{};
        r.flags = II_NUL;
        if (lien && !ii_est_nul(&occ)) bdut_join(base_, &occ, lien, &r);
        return r;
    }
    /* A sub-zone of an excluded zone, or whose value does not suit its zone's kind. */
    bool sous_zone_exclue(const ii& sz) const
    {
        if (ii_est_nul(&sz)) return false;
        uint32_t genre;
        if (!lire(suivre(sz, sous_zone_zone_), zone_genre_, &genre)) return false;
        uint32_t v;
        bool a_valeur = lire(sz, sous_zone_valeur_, &v);
        return genre == ZONE_EXCLUE || (genre == 1 && a_valeur && v == 0) || (genre == 2 && a_valeur && v > 4);
    }

    bd_base* base_;
    contexte_module* ctx_;
    bool comp_table_ = false;
    const meta_attr* diagramme_lien_ = nullptr;
    const meta_attr* table_voisins_ = nullptr;
    const meta_attr* zone_genre_ = nullptr;
    const meta_attr* acces_zone_ = nullptr;
    const meta_attr* sous_zone_valeur_ = nullptr;
    const meta_attr* sous_zone_zone_ = nullptr;
    const meta_attr* acces_sz_ = nullptr;
    const meta_attr* fonte_genre_ = nullptr;
    const meta_attr* fonte_prefixe_ = nullptr;
    const meta_attr* fonte_prefixe_montre_ = nullptr;
    const meta_attr* rg_table_ = nullptr;
    const meta_attr* sous_schema_ = nullptr;
};

} // namespace

void bd_sauver_dic(bd_base* base, fichier* f, uint32_t mot1, uint32_t mot2, bd_selection* selection,
                   wait_rec* attente)
{
    if (!base) return;
    data_base_switch(base);
    if (!bd_contexte_de(base->ctx)->echange_dic) {
        bd_sauver_image(base, f, mot1, mot2, selection, attente, 2, nullptr);
        return;
    }
    echange regles(base);
    bd_sauver_image(base, f, mot1, mot2, selection, attente, 2, &regles);
}

/*
** modeller/relational/presentation/colonne_cles.cpp  --  the key analysis of a column row, and the column filter
**
** A column's markers and whether its box lists it both come from the keys it
** belongs to.  The analysis runs once per column row and fills the columns
** zone's private block; the filter and the markers formatter then read it.
** A column belongs to a handful of keys, so its members are walked directly.
**
** Interface (presentation.h):  cles_analyser, colonne_filtre, zone_routine_fournir
*/
#include "modeller/relational/presentation/presentation_int.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace pz;

namespace {

cpt::ref_attr C_MEMBRES{"colonne", "les_comb_coln"}, C_SVW{"colonne", "le_svw_colext"}, SV_CACHE{"svw_colext", "is_hidden"};
cpt::ref_attr M_COMB{"comb_coln", "le_combinaison"}, M_COPIES{"comb_coln", "les_comb_coln_cv "},
    M_SEQUENCE{"comb_coln", "sequence"}, M_TRI{"comb_coln", "tri_ascendant"};
cpt::ref_attr K_CATEGORIE{"combinaison", "categorie"}, K_NO{"combinaison", "no_cle"}, K_INDEX{"combinaison", "le_index"},
    K_DIRECTION{"combinaison", "le_direction"}, K_CHOIX{"combinaison", "le_choix"}, K_MEMBRES{"combinaison", "les_comb_coln"};
cpt::ref_attr D_NUMERO{"direction", "numero"}, CH_SPEC{"choix", "est_spec"}, T_COLONNES{"table", "les_colonne"};
cpt::ref_attr M_COLONNE{"comb_coln", "le_colonne"}, C_TABLE{"colonne", "le_table"};

/* The member's place among its key's members in `sequence` order. */
uint32_t position(bd_base* base, const ii* cle, const ii* membre)
{
    std::vector<std::pair<uint32_t, ii>> membres;
    for (const ii& m : ii_membres(base, cle, K_MEMBRES())) membres.emplace_back(cpt::lire_entier(base, &m, M_SEQUENCE()), m);
    std::stable_sort(membres.begin(), membres.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (uint32_t i = 0; i < membres.size(); ++i)
        if (membres[i].second.objet == membre->objet) return i;
    return 0;
}

/* The number of the key's index, when it has one and that number is set. */
bool index_numero(bd_base* base, const ii* cle)
{
    ii index{};
    if (!cpt::lien(base, cle, K_INDEX(), &index)) return false;
    const meta_attr_calc* fnumero = bd_pmattr_calc_from_nom_tf(ctx(), cpt::ref_comp{"index"}(), "fnumero", bd_tool_filter(ctx()));
    if (!fnumero) return false;
    bd_valeur v{};
    calc_consulter(base, &index, fnumero, &v);
    bool nul = (v.flags & BD_VAL_NUL) != 0;
    bd_mem_incr_decr(ctx(), &v, 0);
    return !nul;
}

}  // namespace

void cles_analyser(format_fenetre* fen, format_rec* f)
{
    if (!f->bloc) return;
    bd_base* base = fen->base;
    colonne_bloc* b = static_cast<colonne_bloc*>(f->bloc);
    std::memset(b, 0, sizeof *b);
    const ii& c = f->occurrence;
    for (const ii& m : ii_membres(base, &c, C_MEMBRES())) {
        ii cle{};
        if (!cpt::lien(base, &m, M_COMB(), &cle)) continue;
        uint32_t categorie = cpt::lire_entier(base, &cle, K_CATEGORIE()), no = cpt::lire_entier(base, &cle, K_NO());
        bool indexe = index_numero(base, &cle);
        ii direction{};
        uint32_t no_dir = cpt::lien(base, &cle, K_DIRECTION(), &direction) ? cpt::lire_entier(base, &direction, D_NUMERO()) : 0;
        auto mettre = [&](uint32_t ensemble, uint32_t n) {
            numeros_ajouter(&b->ensembles[ensemble][0], n);
            if (indexe) numeros_ajouter(&b->ensembles[ensemble][1], n);
        };
        uint32_t nb_copies = 0;
        switch (categorie) {
        case 0:
            mettre(0, no);
            if ((bdut_nb_voisins(base, &m, M_COPIES(), &nb_copies), nb_copies)) b->source_copie = 1;
            break;
        case 6: b->source_copie = 1; break;
        case 1: mettre(1, no_dir); break;
        case 2:
            if (no == 1) {
                uint32_t p = position(base, &cle, &m);
                bool nul = false;
                uint32_t asc = cpt::lire_entier(base, &m, M_TRI(), &nul);
                numeros_ajouter(&b->ensembles[6][0], p);
                if (nul || asc) numeros_ajouter(&b->ensembles[6][1], p);
            }
            break;
        case 3: mettre(2, no); break;
        case 4: {
            ii choix{};
            bool spec = cpt::lien(base, &cle, K_CHOIX(), &choix) && cpt::lire_entier(base, &choix, CH_SPEC());
            mettre(spec ? 5 : 4, no);
            break;
        }
        case 7: mettre(3, no_dir); break;
        default: break;
        }
    }
    b->sv_membre = fen->superview_membre == 1;
    b->sv_niveau = fen->superview_niveau;
    b->sv_membre_zero = fen->superview_membre == 2;
    ii ext{};
    b->sv_cache = cpt::lien(base, &c, C_SVW(), &ext) && cpt::lire_entier(base, &ext, SV_CACHE());
}

const superview_ligne* superview_ligne_trouver(const superview_ligne* lignes, uint32_t nb, db_objet table)
{
    for (uint32_t i = 0; lignes && i < nb; ++i)
        if (lignes[i].table == table) return &lignes[i];
    return nullptr;
}

namespace {

/* The column and, without repeats, every column copied from it, and from those
** copies in turn: through its members of copy-source keys (category 6), the
** first copied member of each. */
std::vector<ii> colonnes_liees(bd_base* base, const ii* colonne)
{
    std::vector<ii> v{*colonne};
    for (size_t i = 0; i < v.size(); ++i)
        for (const ii& m : ii_membres(base, &v[i], C_MEMBRES())) {
            ii cle{}, col{};
            if (!cpt::lien(base, &m, M_COMB(), &cle) || cpt::lire_entier(base, &cle, K_CATEGORIE()) != 6) continue;
            const std::vector<ii> copies = ii_membres(base, &m, M_COPIES());
            if (copies.empty() || !cpt::lien(base, &copies.front(), M_COLONNE(), &col)) continue;
            if (std::none_of(v.begin(), v.end(), [&](const ii& x) { return x.objet == col.objet; })) v.push_back(col);
        }
    return v;
}

/* A neighbour's column hands on to the SuperView: one of its copies lies in a member table. */
bool copiee_vers_membre(const format_fenetre* fen, const ii* colonne)
{
    for (const ii& c : colonnes_liees(fen->base, colonne)) {
        ii table{};
        if (!cpt::lien(fen->base, &c, C_TABLE(), &table)) continue;
        const superview_ligne* l = superview_ligne_trouver(fen->superview, fen->nb_superview, table.objet);
        if (l && l->appartenance) return true;
    }
    return false;
}

}  // namespace

uint32_t colonne_filtre(format_fenetre* fen, format_rec* ligne)
{
    cles_analyser(fen, ligne);
    const colonne_bloc* b = static_cast<const colonne_bloc*>(ligne->bloc);
    if (!b) return 1;
    const presentation_options& o = fen->options;
    bool pk = b->ensembles[0][0].nb != 0;
    bool rel = b->ensembles[1][0].nb || b->ensembles[4][0].nb || b->ensembles[5][0].nb;
    bool copie = b->ensembles[3][0].nb != 0;
    uint32_t montrer_copies = o.s_coln_copie_montre;
    if (b->sv_membre) {
        montrer_copies = o.s_anchor_copied;
        if (b->sv_cache && !o.s_anchor_notused) return 0;
    } else if (b->sv_membre_zero && o.s_neighor_copied) {
        /* A neighbour of the SuperView shows only the columns it hands on. */
        return b->source_copie && !copie && copiee_vers_membre(fen, &ligne->occurrence) ? 1 : 0;
    }
    return (o.s_ident_montre && pk && !rel) || (o.s_cle_etran_montre && rel) || (montrer_copies && copie) ||
                   (o.s_colonne_montre && !pk && !rel && !copie)
               ? 1
               : 0;
}

zone_filtre zone_routine_fournir(const void* attribut_liste, uint32_t, uint32_t* taille_bloc, intptr_t)
{
    *taille_bloc = 0;
    if (!attribut_liste || attribut_liste != static_cast<const void*>(T_COLONNES())) return nullptr;
    *taille_bloc = sizeof(colonne_bloc);
    return colonne_filtre;
}

/*
** modeller/tools/foreignkeys/cles_choix_copies.cpp  --  the choice pass and the copy pass
**
** A choice that asks for generated columns gets one column per direction
** (one only, named after the choice, when at most one direction applies);
** a connector whose child direction derives all columns copies every column
** of its parent into the child through a copy source and a copy target,
** parents before children so that a chain of copies is built from the top.
**
** Interface (cles_etrangeres.h):  choix_colonnes_generer, copies_generer, copie_source_completer
** Calls:      modeller/relational (names made unique in a table), modeller/shell (member sequences),
**             modeller/tools/integrity (connectivity numbers)
*/
#include "modeller/tools/foreignkeys/cles_etrangeres_int.h"

#include "modeller/relational/edition.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/tools/integrity/integrite.h"

#include <algorithm>

using namespace fke;

ii fk_deriver(fk_rapport* r, const ii& schema, const ii& enfant, const ii& parent, const ii& direction, uint32_t cat);

namespace {

cpt::ref_attr C_SCHEMA{"colonne", "le_repres_velq"}, M_DIR_DV{"comb_coln", "le_direction_dv"};

/* A column name free in the table: the name itself, else made unique there. */
void nom_colonne_poser(const ii& table, const ii& colonne, const std::string& nom)
{
    if (nom.empty() || texte(colonne, C_NOM()) == nom) return;
    bd_valeur voulu = cpt::nul(C_NOM());
    voulu.flags = 0;
    if (from_str(ctx(), bd_val(&voulu), C_NOM()->pmtype, nom.c_str()) != 0) return;
    bd_valeur forme{};
    nom_unique_former(&table, nullptr, C_NOM(), &voulu, &forme);
    bd_mem_incr_decr(ctx(), &voulu, 0);
    cpt::ecrire(base(), &colonne, C_NOM(), &forme);
}

ii choix_cle(const ii& schema, const ii& table, const ii& choix, const std::string& nom)
{
    ii k = lien(choix, CH_CLE());
    if (!ii_est_nul(&k)) return k;
    for (const ii& x : membres(table, T_CLES())) {
        bool n = false;
        if (categorie(x, &n) == CLE_CHOIX && !n && meme(lien(x, K_CHOIX()), choix)) k = x;
    }
    if (ii_est_nul(&k)) k = cle_nouvelle(schema, table, nom, CLE_CHOIX, nul(), choix);
    ecrire_lien(choix, CH_CLE(), k);
    return k;
}

void choix_generer(fk_rapport* r, const ii& schema, const ii& table, const ii& choix)
{
    const std::string nom = texte(choix, CH_NOM());
    const uint32_t cat_colonne = vrai(choix, CH_SPEC()) ? 3 : 2;
    const ii cle = choix_cle(schema, table, choix, nom);
    const bool un = dint_valider(texte(choix, CH_MAX()).c_str(), DINT_MAX) == 1;
    if (un && membres(cle, K_MEMBRES()).size() == 1) return;
    for (const ii& d : membres(choix, CH_DIRECTIONS())) {
        const ii m = lien(d, D_MEMBRE());
        ii col = lien(m, M_COLONNE());
        if (!ii_est_nul(&col)) {
            ecrire_entier(col, C_CATEGORIE(), cat_colonne);
        } else {
            bdut_add(base(), &col, COLONNE());
            ecrire_lien(col, C_SCHEMA(), schema);
            ecrire_lien(col, C_TABLE(), table);
            ecrire_entier(col, C_CATEGORIE(), cat_colonne);
            ecrire_entier(col, C_NULL(), 0);
            nom_colonne_poser(table, col, texte(d, D_NOM()));
            const ii nouveau = membre_nouveau(schema, cle, col);
            ecrire_lien(d, D_MEMBRE(), nouveau);
            fk_rapport_noter(r, &col, FK_R_COLONNE_AJOUTEE);
        }
        if (un) {
            nom_colonne_poser(table, col, nom);
            return;
        }
    }
}

}  // namespace

void choix_colonnes_generer(fk_rapport* r, const ii* schema)
{
    for (const ii& t : membres(*schema, S_TABLES()))
        for (const ii& ch : membres(t, T_CHOIX()))
            if (vrai(ch, CH_GEN())) choix_generer(r, *schema, t, ch);
}

void copie_source_completer(const ii* schema, const ii* parent, const ii* direction, ii* sortie)
{
    const ii opposee = lien(*direction, D_SRC());
    ii source = cle_de_direction(opposee, CLE_COPIE_SOURCE);
    if (ii_est_nul(&source)) source = cle_nouvelle(*schema, *parent, texte(opposee, D_NOM()), CLE_COPIE_SOURCE, opposee, nul());
    std::vector<ii> tenues;
    for (const ii& m : membres(source, K_MEMBRES()))
        if (absent(lien(m, M_DIR_DV()))) tenues.push_back(lien(m, M_COLONNE()));
    for (const ii& c : membres(*parent, T_COLONNES())) {
        if (std::any_of(tenues.begin(), tenues.end(), [&](const ii& x) { return meme(x, c); })) continue;
        bd_valeur seq{};
        sequence_suivante_defaut(base(), &source, K_MEMBRES(), &seq);
        const ii m = membre_nouveau(*schema, source, c);
        seq.type = M_SEQUENCE()->pmtype;
        cpt::ecrire(base(), &m, M_SEQUENCE(), &seq);
    }
    *sortie = source;
}

void copies_generer(fk_rapport* r, const ii* schema)
{
    struct copiante {
        ii table;
        std::vector<ii> directions;
        bool faite = false;
    };
    std::vector<copiante> cs;
    for (const ii& t : membres(*schema, S_TABLES())) {
        std::vector<ii> ds;
        for (const ii& d : directions(t))
            if (vrai(d, D_ENFANT()) && vrai(d, D_DERIVE_TOUT())) ds.push_back(d);
        if (!ds.empty()) cs.push_back({t, ds});
    }
    auto attend = [&](const ii& parent) {
        for (const copiante& x : cs)
            if (meme(x.table, parent)) return !x.faite;
        return false;
    };
    /* A "Derive all" loop (refused by the verification) ends the walk when a
    ** whole round makes no table ready. */
    for (bool avance = true; avance;) {
        avance = false;
        for (copiante& x : cs) {
            if (x.faite || std::any_of(x.directions.begin(), x.directions.end(),
                                       [&](const ii& d) { return attend(lien(d, D_ETRAN())); }))
                continue;
            for (const ii& d : x.directions) {
                const ii parent = lien(d, D_ETRAN());
                ii source{};
                copie_source_completer(schema, &parent, &d, &source);
                fk_deriver(r, *schema, x.table, parent, d, CLE_COPIE_CIBLE);
            }
            x.faite = true;
            avance = true;
        }
    }
}

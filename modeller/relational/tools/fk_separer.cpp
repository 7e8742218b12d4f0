/*
** modeller/relational/tools/fk_separer.cpp  --  Unmerge Foreign Keys: a merged column split again
**
** A column that stands for several foreign keys gets one new column per
** foreign key but the first, each derived from that key's parent column;
** a primary-key column tied to a split foreign key takes its new column
** into the primary key and splits the children that inherited it.  The new
** columns come from the column-derivation tools, reached by name: until
** they register, the split stops with their "not built yet" error and the
** transaction leaves the model as it was.
**
** Interface (outils_relationnels.h):  fk_separer_outil, colonne_fk_analyser
*/
#include "modeller/relational/tools/fk_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/relational/boite.h"

#include "platform/base/sys_temps.h"

using namespace fk;

namespace {

// A click is resolved to a column, which is first analysed without writing anything: its key
// memberships decide whether it can be split, how many foreign memberships stay on it, and which
// memberships derive from its primary one. The recursive split then runs in one transaction. At
// the top level it moves existing memberships to new columns; below that it adds new memberships
// beside the old ones. The membership written into a primary key links the levels, serving as
// origin for the dependent columns' new memberships.
cpt::ref_attr M_DERIVES{"comb_coln", "les_comb_coln_cv "}, M_INFO_PONT{"comb_coln", "info_pont"},
    M_SCHEMA{"comb_coln", "le_repres_velq"}, C_TABLE{"colonne", "le_table"}, T_SCHEMA{"table", "le_repres_velq"};

using deriver_fn = void (*)(uint32_t genre, const ii* origine, const ii* direction, ii* nouvelle);

// Appends one entry per membership derived from the given primary membership, provided its
// combination is key number 0 of the identifying kind or a foreign key. Others, such as an
// identifying key numbered 1, are skipped.
void dependants_collecter(bd_base* base, const ii& membre_primaire, std::vector<fk_dependant>* v)
{
    for (const ii& d : ot::membres(base, &membre_primaire, M_DERIVES())) {
        ii cle{}, colonne{};
        if (!lien(&d, M_CLE(), &cle) || !lien(&d, M_COLONNE(), &colonne)) continue;
        bool nul = false;
        const uint32_t genre = genre_de(&cle, &nul);
        static cpt::ref_attr K_NUMERO{"combinaison", "no_cle"};
        const bool pk = !nul && genre == CLE_IDENTIFIANTE && cpt::lire_entier(base, &cle, K_NUMERO()) == 0;
        if (!pk && (nul || !genre_etranger(genre))) continue;
        fk_dependant e{};
        // The null flags tell the two cases apart later: a primary entry fills cle_primaire and
        // membre_primaire, a foreign one only cle_etrangere.
        e.cle_primaire.flags = e.membre_primaire.flags = e.cle_etrangere.flags = II_NUL;
        cpt::lien(base, &colonne, C_TABLE(), &e.table);
        e.colonne = colonne;
        if (pk) {
            e.cle_primaire = cle;
            e.membre_primaire = d;
        } else {
            e.cle_etrangere = cle;
        }
        v->push_back(e);
    }
}

// Creates the membership that ties a column to a key; `sortie` receives it, so the caller can pass
// it on as the origin of the next level.
void membre_ajouter(bd_base* base, const ii* cle, const ii* colonne, const ii* origine, const ii* schema, ii* sortie)
{
    static cpt::ref_comp COMB_COLN{"comb_coln"};
    bdut_add(base, sortie, COMB_COLN());
    cpt::ecrire_lien(base, sortie, M_CLE(), cle);
    cpt::ecrire_lien(base, sortie, M_COLONNE(), colonne);
    cpt::ecrire_lien(base, sortie, M_ORIGINE(), origine);
    cpt::ecrire_lien(base, sortie, M_SCHEMA(), schema);
    cpt::ecrire_nul(base, sortie, M_INFO_PONT());
}

// A null `origine` marks the top level. `garder` counts the foreign memberships left on x, and `k`
// is the primary key holding x, or null. `dependants` must have been collected from x's primary
// membership.
void separer(bd_base* base, const ii& x, int32_t garder, const ii* k, const std::vector<fk_dependant>& dependants,
             const ii* origine, int profondeur)
{
    auto deriver = reinterpret_cast<deriver_fn>(ot::procedure_requise("fk_colonne_deriver"));
    ii table{}, schema{};
    cpt::lien(base, &x, C_TABLE(), &table);
    cpt::lien(base, &table, T_SCHEMA(), &schema);
    const bool haut = origine == nullptr;
    // The rows are a copy taken before the loop, so memberships moved or added below do not
    // disturb the walk.
    for (const ot::rangee_cle& r : ot::rangees_cle(base, &x)) {
        if (r.genre_nul || !genre_etranger(r.genre)) continue;
        // With `garder` 1 and three ordinary foreign rows, the first stays and the other two get
        // new columns. A CLE_COPIE_CIBLE row is split without using up the count when x is in a
        // primary key.
        if (garder > 0 && !(r.genre == CLE_COPIE_CIBLE && k)) {
            --garder;
            continue;
        }
        ii d{}, o{}, colonne_o{}, nouvelle{};
        if (!lien(&r.cle, K_DIRECTION(), &d)) continue;
        if (haut) {
            // The new column derives from the column of the membership's origin, not from x;
            // without an origin the row is left as it is.
            if (!lien(&r.membre, M_ORIGINE(), &o) || !lien(&o, M_COLONNE(), &colonne_o)) continue;
            deriver(r.genre, &colonne_o, &d, &nouvelle);
            static cpt::ref_attr M_COL{"comb_coln", "le_colonne"};
            cpt::ecrire_lien(base, &r.membre, M_COL(), &nouvelle);
            cpt::ecrire_nul(base, &r.membre, M_INFO_PONT());
            // Identifying keys other than number 0 hold x through their own memberships, so those
            // whose connector test answers 0 for this direction must follow to the new column.
            if (r.genre == CLE_ETRANGERE)
                for (const ot::rangee_cle& a : ot::rangees_cle(base, &x)) {
                    ii l{};
                    if (!a.genre_nul && a.genre == CLE_IDENTIFIANTE && a.numero != 0 && cle_connecteur_existe(&l, &a.cle, &d) == 0)
                        cpt::ecrire_lien(base, &a.membre, M_COL(), &nouvelle);
                }
        } else {
            o = *origine;
            if (!lien(&o, M_COLONNE(), &colonne_o)) continue;
            deriver(r.genre, &colonne_o, &d, &nouvelle);
            // The old membership keeps its column here; the key gains a second one for the derived
            // column.
            ii m{};
            membre_ajouter(base, &r.cle, &nouvelle, &o, &schema, &m);
        }
        colonne_recalculer(base, &nouvelle);
        ii lien_k{};
        if (k && r.genre != CLE_COPIE_CIBLE && cle_connecteur_existe(&lien_k, k, &d) == 0) {
            ii mk{};
            membre_ajouter(base, k, &nouvelle, &o, &schema, &mk);
            /* A cycle of origins in a model file would split forever. */
            if (profondeur < 64)
                for (const fk_dependant& e : dependants) {
                    std::vector<fk_dependant> suivants;
                    // A dependent column in a primary key has dependents of its own, gathered here
                    // before its split; one in a foreign key only passes an empty list.
                    if (!ii_est_nul(&e.membre_primaire)) dependants_collecter(base, e.membre_primaire, &suivants);
                    const ii* ke = ii_est_nul(&e.cle_primaire) ? nullptr : &e.cle_primaire;
                    separer(base, e.colonne, 0, ke, suivants, &mk, profondeur + 1);
                }
        }
    }
    // x has lost memberships or its keys have gained some, so it is recomputed after the new
    // columns.
    colonne_recalculer(base, &x);
}

}  // namespace

// Answers 1 when the column can be split. `cle_primaire` is reset first and may be filled even on
// a 0 answer, while `garder` is written only once a split case is recognised. `dependants` may be
// null, and is appended to only on success.
int colonne_fk_analyser(const ii* colonne, ii* cle_primaire, std::vector<fk_dependant>* dependants, int32_t* garder)
{
    bd_base* base = base_courante();
    cle_primaire->flags = II_NUL;
    ii membre_primaire{}, dernier{};
    membre_primaire.flags = dernier.flags = II_NUL;
    uint32_t nb_etrangers = 0;
    for (const ot::rangee_cle& r : ot::rangees_cle(base, colonne)) {
        if (r.genre_nul) continue;
        if (r.genre == CLE_IDENTIFIANTE && r.numero == 0) {
            *cle_primaire = r.cle;
            membre_primaire = r.membre;
            dernier = r.membre;
        } else if (genre_etranger(r.genre)) {
            ++nb_etrangers;
            dernier = r.membre;
        }
    }
    int ok = 0;
    // Two foreign memberships suffice: one stays on the column.
    if (nb_etrangers >= 2) {
        *garder = 1;
        ok = 1;
    } else if (nb_etrangers == 1 && !ii_est_nul(cle_primaire)) {
        // A single foreign key can still be separated from the primary key: the column stays for
        // the latter, so no foreign membership is kept. A column of category 1 qualifies only if
        // its root column lies in the same table.
        ii racine{};
        if (colonne_table_racine_trouver(&dernier, &racine)) {
            ii t1{}, t2{};
            const bool meme_table = cpt::lien(base, &racine, C_TABLE(), &t1) && cpt::lien(base, colonne, C_TABLE(), &t2) &&
                                    ot::meme(t1, t2);
            ok = cpt::lire_entier(base, colonne, C_CATEGORIE()) != 1 || meme_table;
            *garder = 0;
        }
    }
    if (ok && dependants && !ii_est_nul(&membre_primaire)) dependants_collecter(base, membre_primaire, dependants);
    return ok;
}

int fk_separer_outil(fen_repres* f, const point& pt)
{
    bd_base* base = f->base;
    // The analysis below takes its base from base_courante(), not from the window.
    data_base_switch(base);
    ii role{}, x{}, k{};
    std::string nom_concept;
    std::vector<fk_dependant> dependants;
    int32_t garder = 0;
    if (!ot::role_au_point(f, pt, nullptr, &role, &nom_concept) || nom_concept != "rg_table" ||
        !colonne_au_point(&x, &role, nullptr, f, pt) || !colonne_fk_analyser(&x, &k, &dependants, &garder)) {
        sys_beep();
        return 0;
    }
    ot::attente attente;
    fusion drapeau;
    // False means the error was handled and the changes rolled back; an unhandled one is raised
    // again past this function.
    const bool fait = ot::transaction(base, ot::outil_nom(2018), [&] {
        separer(base, x, garder, ii_est_nul(&k) ? nullptr : &k, dependants, nullptr, 0);
    });
    if (!fait) sys_beep();
    return fait ? 1 : 0;
}

/*
** modeller/tools/derivation/derivation_colonne.cpp  --  derived columns and derivation links created
**
** A copy takes its source's descriptors, names formed so that they do not
** clash in the child table, and its source's user-defined values, column
** values and NewEra extension and formats; the pair of members that ties it
** to its source carries one number in both combinations.  Creation runs in
** the caller's transaction, in named units of its own so that a failure
** handled by process_db_error leaves the caller going on.
**
** Interface (derivation.h):  derivation_paire_copie_creer, derivation_appliquer, colonne_deriver_copie,
**                            fk_colonne_deriver
** Also (derivation_int.h):   colonne_derivee_creer, colonne_copie_deriver, derivation_combinaison_creer,
**                            derivation_copie_comb_trouver
*/
#include "modeller/tools/derivation/derivation_int.h"

#include "modeller/relational/relationnel.h"

#include <cstring>

using namespace drv;

namespace {

// Creates a column that copies another one, with the combinations and members that record where it
// came from. colonne_derivee_creer makes the column itself; colonne_copie_deriver calls it, then
// ties source and copy with one member each. colonne_deriver_copie first fills the context and
// finds or makes the pair of combinations, while fk_colonne_deriver makes the column without such
// members. The context is the shared state: its schema, direction, copie_source and cible must be
// set before colonne_copie_deriver runs. derivation_appliquer serves functions, by adding a member
// to an existing combination.
cpt::ref_comp COMBINAISON{"combinaison"}, COLONNE{"colonne"}, ITEM_COMMUN{"item_commun"};

/* Descriptors a copy takes from its source as they stand. */
const char* const DESCRIPTEURS[] = {"regle_deriv", "notice", "nb_decimale", "longueur", "case_senstv", "gabarit",
                                    "val_defaut"};

// The look-up passes through the tool filter and may give null, so callers test the result before
// using it.
const meta_attr* attr_colonne(const char* nom)
{
    return bd_pmattr_from_nom_tf(ctx(), COLONNE(), nom, bd_tool_filter(ctx()));
}

// A null occurrence gives the attribute's null value without a read. The type is filled in when
// still empty, so the result carries one either way; the caller releases the value with
// bd_mem_incr_decr.
bd_valeur lire(const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    if (!ii_est_nul(occ)) bdut_consulter(base(), occ, a, &v);
    else v = cpt::nul(a);
    if (!v.type) v.type = a->pmtype;
    return v;
}

/* The user-defined values of an occurrence given to another (program 6 does
** it for columns only). */
void valeurs_udf_copier(const ii* source, const ii* cible)
{
    static cpt::ref_attr I_VALEURS{"item_commun", "les_val_car_cplt"}, V_CARAC{"val_car_cplt", "le_caracter_cplt"},
        V_VALEUR{"val_car_cplt", "valeur"}, V_CHOIX{"val_car_cplt", "le_choix"}, V_PROJET{"val_car_cplt", "le_projet"};
    static cpt::ref_comp VAL{"val_car_cplt"};
    for (const ii& v : membres(source, I_VALEURS())) {
        ii x{};
        bdut_add(base(), &x, VAL());
        copier(&v, &x, V_CARAC());
        copier(&v, &x, V_VALEUR());
        copier(&v, &x, V_PROJET());
        // Characteristic, value and project come from the source's entry; this link alone is
        // written with the receiving occurrence.
        ecrire_lien(&x, V_CHOIX(), cible);
    }
}

/* The common item a renamed copy takes: the source's, copied under the new name. */
void item_commun_copier(const ii* source, const std::string& nom, ii* sortie)
{
    static cpt::ref_attr I_NOM{"item_commun", "nom"}, I_PROJET{"item_commun", "le_projet"},
        I_DOMAINE{"item_commun", "le_domaine"}, I_LONGUEUR{"item_commun", "longueur"},
        I_DECIMALES{"item_commun", "nb_decimale"}, I_RESPONSABLE{"item_commun", "responsable"};
    // One unit covers the new item and its user-defined values. The source item is only read, so
    // its own name stays as it was.
    unite(nullptr, [&] {
        bdut_add(base(), sortie, ITEM_COMMUN());
        bd_valeur n = valeur_texte(I_NOM(), nom);
        cpt::ecrire(base(), sortie, I_NOM(), &n);
        for (const meta_attr* a : {I_LONGUEUR(), I_DECIMALES(), I_RESPONSABLE(), I_PROJET(), I_DOMAINE()})
            copier(source, sortie, a);
        valeurs_udf_copier(source, sortie);
    });
}

/* Copies the occurrences of a link of the source column to the new one (NewEra extension, formats, values). */
void occurrences_copier(derivation_ctx* c, const ii* source, const ii* nouvelle, const ii* schema)
{
    // The index ties three arrays together: link LIENS[i] leads to occurrences of CONCEPTS[i],
    // copied with c->copies[i]. Thus 1 stands for les_svw_format, svw_format and copies[1].
    static const char* const LIENS[3] = {"le_svw_colext", "les_svw_format", "les_valeur_col"};
    static const char* const CONCEPTS[3] = {"svw_colext", "svw_format", "valeur_col"};
    for (int i = 0; i < 3; ++i) {
        const meta_attr* l = attr_colonne(LIENS[i]);
        // Building a copy program is pointless for a source without occurrences, so the test comes
        // before it.
        if (!l || membres(source, l).empty()) continue;
        bdut_prog_copie* d = &c->copies[i];
        *d = bdut_prog_copie{};
        d->comp = bd_pmcomp_from_nom_tf(ctx(), CONCEPTS[i], 0xFFFFFFFF);
        if (!d->comp) continue;
        bdut_build_prog(ctx(), d);
        // The guard is set only once the program is built, and frees it on every way out of this
        // turn, an exception included.
        struct liberer {
            bdut_prog_copie* d;
            ~liberer() { bdut_free_prog(ctx(), d); }
        } garde{d};
        // The three concepts need not all have these attributes; one that is not found is null and
        // its step is skipped below.
        const meta_attr* proprietaire = bd_pmattr_from_nom_tf(ctx(), d->comp, "le_colonne", bd_tool_filter(ctx()));
        const meta_attr* modele = bd_pmattr_from_nom_tf(ctx(), d->comp, "le_repres_velq", bd_tool_filter(ctx()));
        const meta_attr* sequence = bd_pmattr_from_nom_tf(ctx(), d->comp, "sequence", bd_tool_filter(ctx()));
        for (const ii& o : membres(source, l)) {
            ii x{};
            /* Flag 1: the copy makes the new occurrence itself. */
            bdut_copy_occ(base(), &o, base(), &x, d, 1);
            // Owner and schema are written after the copy, so that the new occurrence hangs from
            // the new column and not from the source's.
            if (proprietaire) ecrire_lien(&x, proprietaire, nouvelle);
            if (modele) ecrire_lien(&x, modele, schema);
            if (sequence) copier(&o, &x, sequence);
        }
    }
}

}  // namespace

// Makes a combination in the schema of its table. Direction, corresponding combination and column
// are optional: a null one is simply not written. It opens no unit, so the caller must provide one
// where it needs it.
void derivation_combinaison_creer(ii* sortie, const ii* table, uint32_t cat, const ii* direction,
                                  const ii* correspondante, const ii* colonne)
{
    ii schema{};
    lien(table, T_SCHEMA(), &schema);
    bdut_add(base(), sortie, COMBINAISON());
    ecrire_lien(sortie, K_SCHEMA(), &schema);
    ecrire_lien(sortie, K_TABLE(), table);
    ecrire_entier(sortie, K_CATEGORIE(), cat);
    if (!ii_est_nul(direction)) ecrire_lien(sortie, K_DIRECTION(), direction);
    if (!ii_est_nul(correspondante)) ecrire_lien(sortie, K_CV(), correspondante);
    if (!ii_est_nul(colonne)) ecrire_lien(sortie, K_COLONNE(), colonne);
    /* A function's column names its combination back. */
    if (cat == CLE_DERIVATION && !ii_est_nul(colonne)) ecrire_lien(colonne, C_COMB_FN(), sortie);
}

// Returns 1 with both outputs set only when the direction has a target combination whose source
// still exists. On 0 the outputs are untouched and the caller makes a new pair.
int derivation_copie_comb_trouver(const ii* direction, ii* source, ii* cible)
{
    bd_programme* p = derivation_prog(0);
    ii a0 = *direction, k{}, s{};
    void* const args[3] = {&a0, &k, &s};
    if (!bd_exec_indirect_et_lire(base(), p, args) || ii_est_nul(&k)) return 0;
    /* A target whose source went is no pair: a new one is made beside it. */
    if (ii_est_nul(&s) || !existe(&s)) return 0;
    *cible = k;
    *source = s;
    return 1;
}

void derivation_paire_copie_creer(ii* copie_source, ii* copie_cible, const ii* direction_inverse, const ii* direction)
{
    unite(nullptr, [&] {
        ii source_table{}, cible_table{};
        lien(direction_inverse, D_TABLE(), &source_table);
        lien(direction, D_TABLE(), &cible_table);
        // The source combination comes first because the target names it as its corresponding one.
        // Each lies in the table its own direction departs from.
        derivation_combinaison_creer(copie_source, &source_table, CLE_COPIE_SOURCE, direction_inverse, nullptr, nullptr);
        derivation_combinaison_creer(copie_cible, &cible_table, CLE_COPIE_CIBLE, direction, copie_source, nullptr);
    });
}

void derivation_appliquer(const ii* combinaison, const ii* source, const ii* direction)
{
    unite(nullptr, [&] {
        ii schema{};
        lien(combinaison, K_SCHEMA(), &schema);
        // The null value supplies the type; clearing the flags makes it a real value, and the copy
        // below is bounded by the type's length.
        bd_valeur seq = cpt::nul(M_SEQUENCE());
        seq.flags = 0;
        const uint32_t n = sequence_suivante(combinaison);
        std::memcpy(bd_val(&seq), &n, std::min<size_t>(sizeof n, seq.type->longueur));
        ii m{};
        cle_colonne_creer(&m, &schema, combinaison, source, ii_est_nul(direction) ? nullptr : direction, &seq, nullptr);
    });
}

// Makes the column in the table the direction departs from. The output is assigned as the last
// step, so after a failure that the unit absorbed it still holds what the caller had put there.
void colonne_derivee_creer(derivation_ctx* c, const ii* direction, const ii* source, ii* nouvelle, uint32_t temporaire)
{
    unite(nullptr, [&] {
        ii schema{}, item{}, table{};
        lien(source, C_SCHEMA(), &schema);
        lien(source, C_ITEM(), &item);
        lien(direction, D_TABLE(), &table);
        ii schema_cible{};
        lien(&table, T_SCHEMA(), &schema_cible);
        const std::string qualifiant = texte(direction, D_NOM());

        /* Names: the source's when free in the target table, else qualified by the direction. */
        bd_valeur nom{}, nom_code{}, alias{};
        bd_valeur v_nom = lire(source, C_NOM()), v_code = lire(source, C_NOM_CODE()), v_alias = lire(source, C_ALIAS());
        ii item_nouveau = item;
        // Without the schema's option the copy shares the source's common item whatever name it
        // gets. With it, a changed name calls for an item of its own, since name and item go
        // together.
        if (!vrai(&schema_cible, S_OPT_ITC())) {
            nom_unique_former(&table, qualifiant.c_str(), C_NOM(), &v_nom, &nom);
        } else {
            colonne_nom_requete r{};
            r.table = table;
            const std::string ancien = texte(source, C_NOM());
            r.ancien = ancien.c_str();
            // The request was zeroed, so copying one character less than the buffer holds leaves
            // the name terminated even when it is cut.
            std::strncpy(r.nom, ancien.c_str(), sizeof r.nom - 1);
            r.prefixe = qualifiant.c_str();
            const int autre = colonne_nom_derive(&r);
            nom = valeur_texte(C_NOM(), r.nom);
            if (autre && !ii_est_nul(&item)) item_commun_copier(&item, r.nom, &item_nouveau);
        }
        nom_unique_former(&table, qualifiant.c_str(), C_NOM_CODE(), &v_code, &nom_code);
        nom_unique_former(&table, qualifiant.c_str(), C_ALIAS(), &v_alias, &alias);
        bd_mem_incr_decr(ctx(), &v_nom, 0);
        bd_mem_incr_decr(ctx(), &v_code, 0);
        bd_mem_incr_decr(ctx(), &v_alias, 0);

        /* A direction that may have no partner lets the copy be null. */
        const bool nul_permis = connectivite_min_lire(base(), direction) == 0;

        ii x{};
        bdut_add(base(), &x, COLONNE());
        for (const char* n : DESCRIPTEURS)
            if (const meta_attr* a = attr_colonne(n)) copier(source, &x, a);
        // A minimum of "0" gives 0 and forces null to be allowed; "1", or no minimum at all (-1),
        // keeps the source's own setting.
        if (nul_permis) ecrire_entier(&x, C_NULL(), 1);
        else copier(source, &x, C_NULL());
        ecrire_entier(&x, C_TEMPORAIRE(), temporaire ? 1 : 0);
        // Category 0 is the starting value; fk_colonne_deriver raises it to 1 afterwards for a
        // foreign-key column.
        ecrire_entier(&x, C_CATEGORIE(), 0);
        cpt::ecrire(base(), &x, C_NOM(), &nom);
        cpt::ecrire(base(), &x, C_NOM_CODE(), &nom_code);
        cpt::ecrire(base(), &x, C_ALIAS(), &alias);
        if (!ii_est_nul(&item_nouveau)) ecrire_lien(&x, C_ITEM(), &item_nouveau);
        static cpt::ref_attr C_DOMAINE{"colonne", "le_domaine"};
        copier(source, &x, C_DOMAINE());
        ecrire_lien(&x, C_SCHEMA(), &schema);
        ecrire_lien(&x, C_TABLE(), &table);

        if (bd_programme* p = derivation_prog(6)) {
            ii a0 = *source;
            bd_exec_et_lire(base(), p, &a0, &x);
        }
        // A calculated alias is not carried over, as it belongs to the source. If the flag
        // attribute is not found, the alias counts as entered by hand.
        if (const meta_attr* a = attr_colonne("svw_alias")) {
            const meta_attr* calcule = attr_colonne("svw_alias_calcule");
            if (!cpt::est_nul(base(), source, a) && (!calcule || !vrai(source, calcule))) copier(source, &x, a);
        }
        occurrences_copier(c, source, &x, &schema);
        *nouvelle = x;
    });
}

void colonne_copie_deriver(derivation_ctx* c, const ii* source, ii* nouvelle, uint32_t temporaire)
{
    colonne_derivee_creer(c, &c->direction, source, nouvelle, temporaire);
    // The number is taken before either member exists and serves both. With members 10 and 20 in
    // the source combination, both new ones get 30; a second call after the first member was made
    // would give 40.
    const uint32_t n = sequence_suivante(&c->copie_source);
    bd_valeur seq = cpt::nul(M_SEQUENCE());
    seq.flags = 0;
    std::memcpy(bd_val(&seq), &n, std::min<size_t>(sizeof n, seq.type->longueur));
    ii ms{}, mc{};
    cle_colonne_creer(&ms, &c->schema, &c->copie_source, source, nullptr, &seq, nullptr);
    cle_colonne_creer(&mc, &c->schema, &c->cible, nouvelle, nullptr, &seq, nullptr);
    // This link from target member to source member is what colonne_origine_trouver follows
    // upwards and colonnes_liees_collecter follows back down.
    unite(nullptr, [&] { ecrire_lien(&mc, M_CV(), &ms); });
}

// Sets the whole context for one copy, in order: the inverse direction must be known before a pair
// can be made, and the pair before the members.
void colonne_deriver_copie(const ii* direction, const ii* source, ii* nouvelle)
{
    derivation_ctx* c = derivation_ctx_get();
    try {
        c->genre = DERIVATION_COPIE;
        lien(source, C_SCHEMA(), &c->schema);
        lien(&c->schema, S_PROJET(), &c->projet);
        c->direction = *direction;
        lien(direction, D_SRC(), &c->direction_inverse);
        // An existing pair is reused, so successive copies through one direction gather in the
        // same two combinations.
        if (!derivation_copie_comb_trouver(direction, &c->copie_source, &c->cible))
            derivation_paire_copie_creer(&c->copie_source, &c->cible, &c->direction_inverse, direction);
        colonne_copie_deriver(c, source, nouvelle, 1);
    } catch (...) {
        // The hold on the context is given back before the exception goes on, which keeps the
        // count balanced.
        derivation_ctx_rendre(c);
        throw;
    }
    derivation_ctx_rendre(c);
}

// Accepts kinds 1 and 7 only; for another kind the output stays null. No combination or member is
// written here.
void fk_colonne_deriver(uint32_t genre, const ii* parent, const ii* direction, ii* nouvelle)
{
    nouvelle->flags = II_NUL;
    unite(nullptr, [&] {
        // Leaves the unit's work, not the function; the unit is still closed in the normal way.
        if (genre != CLE_ETRANGERE && genre != CLE_COPIE_CIBLE) return;
        derivation_ctx* c = derivation_ctx_get();
        try {
            // A foreign-key column is temporary exactly when its parent is, whereas an inherited
            // copy always is.
            const uint32_t temporaire = genre == CLE_ETRANGERE ? (vrai(parent, C_TEMPORAIRE()) ? 1 : 0) : 1;
            colonne_derivee_creer(c, direction, parent, nouvelle, temporaire);
        } catch (...) {
            derivation_ctx_rendre(c);
            throw;
        }
        derivation_ctx_rendre(c);
        if (genre == CLE_ETRANGERE) {
            // These writes must follow the creation, which had set category 0. With the copy flag
            // at 0, colonne_origine_trouver stops at a foreign-key column instead of looking for
            // its copy source.
            ecrire_entier(nouvelle, C_CATEGORIE(), 1);
            ecrire_entier(nouvelle, C_DERIV_CPY(), 0);
        }
    });
}

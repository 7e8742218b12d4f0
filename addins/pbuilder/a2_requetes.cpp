/*
** addins/pbuilder/a2_requetes.cpp  --  the query programs of a generation run
**
** A run reads the model only through these programs: compiled once when
** it starts, run once per occurrence they start from, freed at its end.
** Each takes its start as argument 0 and gives its results in the next
** arguments, in the order the readers expect them; intermediate
** occurrences live in temporaries.  Filters compare with constants of the
** attribute's own value type, so that the comparison is the repository's.
**
** Interface (pb_int.h):  programme_projet_compiler, programmes_generation_compiler,
**                        programmes_generation_liberer, listes_generation_creer,
**                        listes_generation_liberer
*/
#include "addins/pbuilder/a2_int.h"

#include "platform/base/erreur.h"

#include <algorithm>

#include <cstring>

namespace {

uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }

const meta_attr* A(const char* c, const char* a) { return pb_attr(c, a); }

void g(int32_t code, uintptr_t a, uintptr_t b, uintptr_t c) { bd_global(g_pb.ctx, code, a, b, c); }
void joindre(uintptr_t de, const char* c, const char* a, uintptr_t vers) { g(BD_OP_JOIN, de, op(A(c, a)), vers); }
void lire(uintptr_t de, const char* c, const char* a, uintptr_t vers) { g(BD_OP_CONSULTER, de, op(A(c, a)), vers); }
/* The members of a link in the order of their `sequence`. */
void joindre_en_ordre(uintptr_t de, const char* c, const char* a, const char* membre, uintptr_t vers)
{
    const meta_coll* ordre = bd_find_pmcoll(g_pb.ctx, A(c, a), A(membre, "sequence"), 1, static_cast<const meta_attr*>(nullptr));
    if (!ordre) raise_erreur_avec_msg(g_pb.ctx, ERR_PRECONDITION, c, a);
    g(BD_OP_SJOIN, de, op(ordre), vers);
}
void optionnel() { bd_global(g_pb.ctx, BD_OP_OUTER); }

/* A constant of the attribute's value type holding `n` (false is 0). */
uintptr_t constante(const char* c, const char* a, uint32_t n)
{
    bd_valeur v{};
    v.type = A(c, a)->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return bd_constant(g_pb.ctx, &v);
}

/* Compiles one program into its cell: `corps` records the operations. */
template <class F>
void compiler(bd_programme** cellule, F corps)
{
    if (*cellule) return;
    bd_ouvrir(g_pb.ctx, cellule);
    corps();
    bd_fermer(g_pb.ctx);
}

void liberer(bd_programme** cellule)
{
    if (*cellule) bd_libere(g_pb.ctx, *cellule);
    *cellule = nullptr;
}

const uintptr_t a0 = bd_arg(0), a1 = bd_arg(1), a2 = bd_arg(2), a3 = bd_arg(3), a4 = bd_arg(4), a5 = bd_arg(5),
                a6 = bd_arg(6), a7 = bd_arg(7), a8 = bd_arg(8), a9 = bd_arg(9), a10 = bd_arg(10),
                a11 = bd_arg(11), a12 = bd_arg(12), a13 = bd_arg(13), a14 = bd_arg(14);
const uintptr_t t0 = bd_tmp(0), t1 = bd_tmp(1), t2 = bd_tmp(2), t3 = bd_tmp(3);

/* (owner; value, characteristic's name) */
void proprietes(const char* composant)
{
    joindre(a0, composant, "les_val_car_cplt", t0);
    lire(t0, "val_car_cplt", "valeur", a1);
    joindre(t0, "val_car_cplt", "le_caracter_cplt", t1);
    lire(t1, "caracter_cplt", "nom", a2);
}

}  // namespace

void programme_projet_compiler()
{
    compiler(&gen_prog.proprietes_projet, [] { proprietes("projet"); });
}

void programmes_generation_compiler()
{
    programme_projet_compiler();
    compiler(&gen_prog.proprietes_table, [] { proprietes("table"); });
    compiler(&gen_prog.proprietes_colonne, [] { proprietes("colonne"); });
    compiler(&gen_prog.proprietes_domaine, [] { proprietes("domaine"); });
    compiler(&gen_prog.proprietes_contrainte, [] { proprietes("contrainte"); });
    compiler(&gen_prog.proprietes_action, [] { proprietes("action"); });
    /* (project; domain, nom, est_discret, valeur_max, valeur_min, regle_valid, base type's nom_code,
    **  longueur, nb_decimale) */
    compiler(&gen_prog.domaines, [] {
        joindre(a0, "projet", "les_type_base", t0);
        joindre(t0, "type_base", "les_domaine", a1);
        lire(a1, "domaine", "nom", a2);
        lire(a1, "domaine", "est_discret", a3);
        lire(a1, "domaine", "valeur_max", a4);
        lire(a1, "domaine", "valeur_min", a5);
        lire(a1, "domaine", "regle_valid", a6);
        lire(t0, "type_base", "nom_code", a7);
        lire(a1, "domaine", "longueur", a8);
        lire(a1, "domaine", "nb_decimale", a9);
    });
    /* (domain; valeur, description) */
    compiler(&gen_prog.valeurs_domaine, [] {
        joindre(a0, "domaine", "les_valeur_dom", t0);
        lire(t0, "valeur_dom", "valeur", a1);
        lire(t0, "valeur_dom", "description", a2);
    });
    /* (schema; constraint, nom, notice, table's nom, table's nom_code, nom_code) */
    compiler(&gen_prog.contraintes, [] {
        joindre(a0, "repres_velq", "les_contrainte", a1);
        lire(a1, "contrainte", "nom", a2);
        lire(a1, "contrainte", "notice", a3);
        joindre(a1, "contrainte", "le_table", t0);
        lire(t0, "table", "nom", a4);
        lire(t0, "table", "nom_code", a5);
        lire(a1, "contrainte", "nom_code", a6);
    });
    /* (schema; table, nom, nom_code, alias, cle) */
    compiler(&gen_prog.tables, [] {
        joindre(a0, "repres_velq", "les_table", a1);
        lire(a1, "table", "nom", a2);
        lire(a1, "table", "nom_code", a3);
        lire(a1, "table", "alias", a4);
        lire(a1, "table", "cle", a5);
    });
    /* (table; column, nom, nom_code, null_poss, domain, domain's nom, base type, categorie, cle,
    **  sequence, longueur, nb_decimale, base type's nom_code), temporary columns left out */
    compiler(&gen_prog.colonnes, [] {
        joindre_en_ordre(a0, "table", "les_colonne", "colonne", a1);
        lire(a1, "colonne", "est_temporaire", t0);
        g(BD_OP_EQ, t0, constante("colonne", "est_temporaire", 0), 0);
        bd_global(g_pb.ctx, BD_OP_CONTINUE);
        lire(a1, "colonne", "nom", a2);
        lire(a1, "colonne", "nom_code", a3);
        lire(a1, "colonne", "null_poss", a4);
        joindre(a1, "colonne", "le_domaine", a5);
        lire(a5, "domaine", "nom", a6);
        joindre(a5, "domaine", "le_type_base", a7);
        lire(a1, "colonne", "categorie", a8);
        lire(a1, "colonne", "cle", a9);
        lire(a1, "colonne", "sequence", a10);
        lire(a1, "colonne", "longueur", a11);
        lire(a1, "colonne", "nb_decimale", a12);
        lire(a7, "type_base", "nom_code", a13);
    });
    /* (schema; direction's nom_code, direction's nom, column, its nom_code, referenced column, its
    **  nom_code, table's nom_code, referenced table's nom, its nom_code), foreign keys only */
    compiler(&gen_prog.cles_etrangeres, [] {
        joindre(a0, "repres_velq", "les_table", t0);
        joindre(t0, "table", "les_combinaison", t1);
        lire(t1, "combinaison", "categorie", t2);
        lire(t1, "combinaison", "no_cle", t3);
        g(BD_OP_EQ, t2, constante("combinaison", "categorie", 1), 0);
        bd_global(g_pb.ctx, BD_OP_CONTINUE);
        joindre(t1, "combinaison", "le_direction", bd_tmp(4));
        lire(bd_tmp(4), "direction", "nom_code", a1);
        lire(bd_tmp(4), "direction", "nom", a2);
        joindre_en_ordre(t1, "combinaison", "les_comb_coln", "comb_coln", bd_tmp(5));
        joindre(bd_tmp(5), "comb_coln", "le_colonne", a3);
        lire(a3, "colonne", "nom_code", a4);
        joindre(bd_tmp(5), "comb_coln", "le_comb_coln_cv", bd_tmp(6));
        joindre(bd_tmp(6), "comb_coln", "le_colonne", a5);
        lire(a5, "colonne", "nom_code", a6);
        lire(t0, "table", "nom_code", a7);
        joindre(t1, "combinaison", "le_combinaison_cv", bd_tmp(7));
        joindre(bd_tmp(7), "combinaison", "le_table", bd_tmp(8));
        lire(bd_tmp(8), "table", "nom", a8);
        lire(bd_tmp(8), "table", "nom_code", a9);
    });
    /* (schema; index, nom, nom_code, unique, table's nom_code, combination's categorie) */
    compiler(&gen_prog.index, [] {
        joindre(a0, "repres_velq", "les_index", a1);
        lire(a1, "index", "nom", a2);
        lire(a1, "index", "nom_code", a3);
        lire(a1, "index", "unique", a4);
        joindre(a1, "index", "le_combinaison", t0);
        joindre(t0, "combinaison", "le_table", t1);
        lire(t1, "table", "nom_code", a5);
        lire(t0, "combinaison", "categorie", a6);
    });
    /* (index; column's nom_code) in the combination's order */
    compiler(&gen_prog.colonnes_index, [] {
        joindre(a0, "index", "le_combinaison", t0);
        joindre_en_ordre(t0, "combinaison", "les_comb_coln", "comb_coln", t1);
        joindre(t1, "comb_coln", "le_colonne", t2);
        lire(t2, "colonne", "nom_code", a1);
    });
    /* (schema; sub-schema, s_nom_local) */
    compiler(&gen_prog.sous_schemas, [] {
        joindre(a0, "repres_velq", "les_repres_velq_so", a1);
        lire(a1, "repres_velq", "s_nom_local", a2);
    });
    /* (schema; table, notice, nom, super table (optional), its nom_code, est_temporaire) */
    compiler(&gen_prog.tables_schema, [] {
        joindre(a0, "repres_velq", "les_table", a1);
        lire(a1, "table", "notice", a2);
        lire(a1, "table", "nom", a3);
        joindre(a1, "table", "le_table_su", a4);
        optionnel();
        lire(a4, "table", "nom_code", a5);
        lire(a1, "table", "est_temporaire", a6);
    });
    /* (table; column, nom, nom_code, est_deriv_cpy, est_deriv_fn, super column (optional),
    **  est_temporaire, null_poss, domain, base type's nom_code, domain's longueur, longueur,
    **  nb_decimale, base type's longueur) */
    compiler(&gen_prog.colonnes_module, [] {
        joindre_en_ordre(a0, "table", "les_colonne", "colonne", a1);
        lire(a1, "colonne", "nom", a2);
        lire(a1, "colonne", "nom_code", a3);
        lire(a1, "colonne", "est_deriv_cpy", a4);
        lire(a1, "colonne", "est_deriv_fn", a5);
        joindre(a1, "colonne", "le_colonne_su", a6);
        optionnel();
        lire(a1, "colonne", "est_temporaire", a7);
        lire(a1, "colonne", "null_poss", a8);
        joindre(a1, "colonne", "le_domaine", a9);
        joindre(a9, "domaine", "le_type_base", t0);
        lire(t0, "type_base", "nom_code", a10);
        lire(a9, "domaine", "longueur", a11);
        lire(a1, "colonne", "longueur", a12);
        lire(a1, "colonne", "nb_decimale", a13);
        lire(t0, "type_base", "longueur", a14);
    });
    /* (table; pre_condition, post_condition, definition, nom, category's nom, notice, action,
    **  nom_code) in the actions' order */
    compiler(&gen_prog.actions, [] {
        joindre_en_ordre(a0, "table", "les_action", "action", a7);
        lire(a7, "action", "pre_condition", a1);
        lire(a7, "action", "post_condition", a2);
        lire(a7, "action", "definition", a3);
        lire(a7, "action", "nom", a4);
        joindre(a7, "action", "le_categ_action", t0);
        lire(t0, "categ_action", "nom", a5);
        lire(a7, "action", "notice", a6);
        lire(a7, "action", "nom_code", a8);
    });
    /* (column; symbole, specification) */
    compiler(&gen_prog.symboles_action, [] {
        joindre(a0, "colonne", "les_action_col", t0);
        lire(t0, "action_col", "symbole", a1);
        lire(t0, "action_col", "specification", a2);
    });
    /* (column; corresponding column) */
    compiler(&gen_prog.colonnes_correspondantes, [] {
        joindre(a0, "colonne", "les_comb_coln", t0);
        joindre(t0, "comb_coln", "le_comb_coln_cv", t1);
        joindre(t1, "comb_coln", "le_colonne", a1);
    });
}

void programmes_generation_liberer()
{
    for (bd_programme** c : {&gen_prog.proprietes_projet, &gen_prog.domaines, &gen_prog.valeurs_domaine,
                             &gen_prog.contraintes, &gen_prog.tables, &gen_prog.colonnes, &gen_prog.cles_etrangeres,
                             &gen_prog.index, &gen_prog.colonnes_index, &gen_prog.sous_schemas,
                             &gen_prog.tables_schema, &gen_prog.colonnes_module, &gen_prog.actions,
                             &gen_prog.symboles_action, &gen_prog.colonnes_correspondantes, &gen_prog.proprietes_table,
                             &gen_prog.proprietes_colonne, &gen_prog.proprietes_domaine,
                             &gen_prog.proprietes_contrainte, &gen_prog.proprietes_action})
        liberer(c);
}

namespace {

void liste_creer(hmem* liste, uint32_t taille, uint32_t place)
{
    if (!*liste) vec_allouer(g_pb.ctx, liste, 0, taille, place, 16);
}

void liste_liberer(hmem* liste)
{
    if (*liste) vec_liberer(g_pb.ctx, *liste);
    *liste = 0;
}

}  // namespace

void listes_generation_creer()
{
    liste_creer(&gen_cle_primaire, sizeof(gen_cle_primaire_ligne), 240);
    liste_creer(&gen_cle_etrangere, sizeof(gen_cle_etrangere_ligne), 48);
    liste_creer(&gen_table_referencee, sizeof(gen_table_referencee_ligne), 409);
    liste_creer(&gen_instruction_differee, sizeof(gen_instruction_differee_ligne), 32);
    liste_creer(&gen_table_sql, sizeof(gen_table_sql_ligne), 455);
    liste_creer(&gen_colonne_sql, sizeof(gen_colonne_sql_ligne), 146);
    liste_creer(&gen_reference, sizeof(gen_reference_ligne), 264);
}

void listes_generation_liberer()
{
    sources_programmes_liberer();
    for (hmem* l : {&gen_cle_primaire, &gen_cle_etrangere, &gen_table_referencee, &gen_instruction_differee,
                    &gen_table_sql, &gen_colonne_sql, &gen_reference})
        liste_liberer(l);
}

/*
** modeller/relational/edition_programmes.cpp  --  the cache of prepared query programs, kinds 0 to 8
**
** Lookups that run once per occurrence (key numbering, data-structure
** updates, drops from palettes) run a program compiled once per meta-model;
** add-ins reach the same programs by number.
**
** Interface (edition.h):  prog_prepare_get
*/
#include "modeller/relational/edition_int.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// One slot per kind, filled the first time that kind is asked for. The cache owns these programs,
// and the pointers hold good only while g_generation equals comportement_generation().
bd_programme* g_programmes[9];
uint32_t g_generation = 0;

contexte_module* ctx() { return qor_ctx(); }

// bd_global takes its operands as integers, so attributes, types, collections and even a plain
// string pass through this cast; the compiler cannot check that an operand suits its opcode.
uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }

const meta_attr* A(const char* c, const char* a) { return cpt::ref_attr{c, a}(); }
const meta_comp* C(const char* c) { return cpt::ref_comp{c}(); }

/* The concept's first ordered collection under its owner. */
const meta_coll* collection_ordonnee(const char* c)
{
    return bd_find_pmcoll_type_ordre(ctx(), C(c), 1, 1);
}

uintptr_t constante(const bd_valeur& v) { return bd_constant(ctx(), &v); }

bd_valeur valeur_bool(const meta_attr* a, uint32_t n)
{
    // Starting from the attribute's null value gives the constant the right type and length;
    // clearing the flags then makes it non-null. The copy stops at the shorter of four bytes and
    // that length.
    bd_valeur v = cpt::nul(a);
    v.flags = 0;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

// Writes into whichever program the context has open, so it must run between bd_ouvrir and
// bd_fermer. A kind not listed emits nothing.
void emettre(uint32_t genre)
{
    contexte_module* c = ctx();
    const meta_type* nocase = bd_pmtype_from_nom(c, "NOCASE");
    switch (genre) {
    case 0:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(A("colonne", "les_comb_coln")), bd_arg(1));
        bd_global(c, BD_OP_JOIN, bd_arg(1), op(A("comb_coln", "le_combinaison")), bd_arg(2));
        bd_global(c, BD_OP_CONSULTER, bd_arg(2), op(A("combinaison", "categorie")), bd_arg(3));
        bd_global(c, BD_OP_CONSULTER, bd_arg(2), op(A("combinaison", "no_cle")), bd_arg(4));
        break;
    // The link and the attribute to compare are themselves arguments 1 and 2, so the program is
    // not tied to one concept; the occurrence reached lands in argument 4.
    case 1:
        bd_global(c, BD_OP_JOIN, bd_arg(0), bd_arg(1), bd_arg(4));
        bd_global(c, BD_OP_CONSULTER, bd_arg(4), bd_arg(2), bd_tmp(0));
        bd_global(c, BD_OP_CAST, bd_tmp(1), op(nocase), bd_tmp(0));
        bd_global(c, BD_OP_CAST, bd_tmp(2), op(nocase), bd_arg(3));
        bd_global(c, BD_OP_EQ, bd_tmp(1), bd_tmp(2));
        break;
    case 2: {
        const meta_coll* coll = bd_find_pmcoll(c, A("repres_velq", "les_repres_velq_so"),
                                               A("repres_velq", "s_nom_local"), 1, A("repres_velq", "s_vers_local"), 1,
                                               static_cast<const meta_attr*>(nullptr));
        bd_global(c, BD_OP_SJOIN, bd_arg(0), op(coll), bd_arg(1));
        bd_global(c, BD_OP_REVERSE);
        break;
    }
    case 3: {
        bd_valeur type_schema = cpt::nul(A("represent", "type_role"));
        type_schema.flags = 0;
        uint32_t numero = C("repres_velq")->numero;
        std::memcpy(bd_val(&type_schema), &numero, std::min<size_t>(sizeof numero, type_schema.type->longueur));
        bd_valeur vrai = valeur_bool(A("repres_velq", "est_diagramme"), 1);
        bd_valeur aucun = cpt::nul(A("repres_velq", "le_repres_velq_su"));
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(A("projet", "les_represent")), bd_tmp(0));
        // The role's type is tested before le_role is followed, because the later steps read
        // attributes of repres_velq.
        bd_global(c, BD_OP_CONSULTER, bd_tmp(0), op(A("represent", "type_role")), bd_tmp(1));
        bd_global(c, BD_OP_EQ, bd_tmp(1), constante(type_schema));
        bd_global(c, BD_OP_CONTINUE);
        bd_global(c, BD_OP_JOIN, bd_tmp(0), op(A("represent", "le_role")), bd_arg(1));
        bd_global(c, BD_OP_CONSULTER, bd_arg(1), op(A("repres_velq", "est_diagramme")), bd_tmp(2));
        bd_global(c, BD_OP_EQ, bd_tmp(2), constante(vrai));
        bd_global(c, BD_OP_CONTINUE);
        bd_global(c, BD_OP_JOIN, bd_arg(1), op(A("repres_velq", "le_repres_velq_su")), bd_tmp(3));
        // Without the outer join a repres_velq with no parent would yield no row, and those are
        // the very ones the comparison with null has to keep.
        bd_global(c, BD_OP_OUTER);
        bd_global(c, BD_OP_EQ, bd_tmp(3), constante(aucun));
        break;
    }
    case 4: {
        bd_valeur vrai = valeur_bool(A("rep_graphique", "est_select"), 1);
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(A("diagramme", "les_rep_graphique")), bd_arg(1));
        bd_global(c, BD_OP_JOIN, bd_arg(1), op(A("rep_graphique", "le_role")), bd_arg(2));
        bd_global(c, BD_OP_CONSULTER, bd_arg(1), op(A("rep_graphique", "est_select")), bd_tmp(0));
        bd_global(c, BD_OP_EQ, bd_tmp(0), constante(vrai));
        break;
    }
    case 5:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(A("projet", "les_represent")), bd_tmp(0));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(0), op(A("represent", "nom")), bd_tmp(1));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(0), op(A("represent", "version")), bd_tmp(2));
        bd_global(c, BD_OP_CAST, bd_tmp(3), op(nocase), bd_tmp(1));
        bd_global(c, BD_OP_CAST, bd_tmp(4), op(nocase), bd_tmp(2));
        bd_global(c, BD_OP_CAST, bd_tmp(5), op(nocase), bd_arg(1));
        bd_global(c, BD_OP_CAST, bd_tmp(6), op(nocase), bd_arg(2));
        bd_global(c, BD_OP_EQ, bd_tmp(3), bd_tmp(5));
        bd_global(c, BD_OP_EQ, bd_tmp(4), bd_tmp(6));
        // Name and version must both match, each without regard to case: "Sales", "v1" finds
        // "SALES", "V1".
        bd_global(c, BD_OP_AND);
        break;
    case 6:
        bd_global(c, BD_OP_JOIN, bd_arg(0), bd_arg(2), bd_arg(3));
        // The component reached depends on the link passed in argument 2, so no single attribute
        // can be resolved here and the operand is the bare name.
        bd_global(c, BD_OP_JOIN, bd_arg(3), op("le_rep_graphique"), bd_tmp(0));
        bd_global(c, BD_OP_JOIN, bd_tmp(0), op(A("rep_graphique", "le_diagramme")), bd_tmp(1));
        bd_global(c, BD_OP_EQ, bd_tmp(1), bd_arg(1));
        break;
    case 7:
        bd_global(c, BD_OP_SJOIN, bd_arg(0), op(collection_ordonnee("table")), bd_arg(1));
        break;
    case 8:
        bd_global(c, BD_OP_SJOIN, bd_arg(0), op(collection_ordonnee("procedure")), bd_arg(1));
        break;
    default:
        break;
    }
}

}  // namespace

// Frees the programs only while their generation is current; after that the slots are merely
// emptied, since the context that held the programs is gone.
void programmes_liberer()
{
    for (bd_programme*& x : g_programmes) {
        if (x && g_generation == comportement_generation()) bd_libere(ctx(), x);
        x = nullptr;
    }
}

// genre must lie between 0 and 8. The cache keeps ownership: the caller must not free the result,
// and should ask again rather than keep it, since a new generation or an invalidated program
// changes the pointer.
bd_programme* prog_prepare_get(uint32_t genre)
{
    assert(genre < 9);
    if (g_generation != comportement_generation()) {
        /* Programs of an ended run went with its repository context. */
        for (bd_programme*& x : g_programmes) x = nullptr;
        g_generation = comportement_generation();
    }
    bd_programme*& p = g_programmes[genre];
    if (p && !bd_prog_invalide(ctx(), p)) return p;
    p = nullptr;
    bd_ouvrir(ctx(), &p);
    emettre(genre);
    bd_fermer(ctx());
    return p;
}

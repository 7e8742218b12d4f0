/*
** addins/pbuilder/a2_environnement.cpp  --  Setup Environment: a model made ready for the Prototype Builder
**
** The schema is bound to the prototype's target system, the diagram moves
** its columns with their tables and takes connector notation 0, and the
** user-defined properties and action categories that the generators read
** are created where they are missing; running it again creates nothing.
** Everything happens in one transaction: an error inside rolls it back
** so that no half-prepared model is left behind.
**
** Interface (pb_int.h):  environnement_preparer
*/
#include "addins/pbuilder/a2_int.h"

#include "addins/common/depot_lire.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

namespace {

enum : uint32_t { SGBD_PROTOTYPE = 28 };

struct propriete_due {
    const char* composant;
    const char* nom;
};
const propriete_due PROPRIETES[] = {
    {"projet", "PB APPL NAME"}, {"domaine", "PB EDIT STYLE"}, {"action", "PB WINDOW DESC"}, {"colonne", "PB EDIT STYLE"}};
const char* const CATEGORIES[] = {"Navigation", "Computation"};

uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }
/* While a program is built, bd_modifier_n takes operand codes in the place of
** its records.  A written value is read as a whole value record, so a link
** is given as one (bd_valeur_lien), never as a bare identifier. */
const ii* occ(uintptr_t code) { return reinterpret_cast<const ii*>(code); }
bd_valeur* val(uintptr_t code) { return reinterpret_cast<bd_valeur*>(code); }

/* A value record of the attribute's type holding a number. */
bd_valeur nombre(const char* c, const char* a, uint32_t n)
{
    bd_valeur v{};
    v.type = pb_attr(c, a)->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

/* An identifier value (the caller drops its handle). */
bd_valeur identifiant(const char* c, const char* a, const char* texte)
{
    bd_valeur v{};
    v.type = pb_attr(c, a)->pmtype;
    str_to_ident(g_pb.ctx, bd_val(&v), texte);
    return v;
}

struct programmes {
    bd_programme* propriete_ajouter = nullptr;
    bd_programme* propriete_existe = nullptr;
    bd_programme* categorie_ajouter = nullptr;
    bd_programme* categorie_existe = nullptr;

    programmes()
    {
        contexte_module* c = g_pb.ctx;
        bd_ouvrir(c, &propriete_ajouter);
        bd_global(c, BD_OP_AJOUTER, bd_arg(0), op(bd_pmcomp_from_nom_tf(c, "caracter_cplt", bd_tool_filter(c))));
        bd_modifier_n(c, occ(bd_arg(0)), pb_attr("caracter_cplt", "le_projet"), val(bd_arg(1)),
                      pb_attr("caracter_cplt", "no_composante"), val(bd_arg(2)), pb_attr("caracter_cplt", "nom"),
                      val(bd_arg(3)), pb_attr("caracter_cplt", "sequence"), val(bd_arg(4)), nullptr);
        bd_fermer(c);
        bd_ouvrir(c, &propriete_existe);
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(pb_attr("projet", "les_caracter_cplt")), bd_tmp(0));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(0), op(pb_attr("caracter_cplt", "no_composante")), bd_tmp(1));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(0), op(pb_attr("caracter_cplt", "nom")), bd_tmp(2));
        bd_global(c, BD_OP_EQ, bd_tmp(1), bd_arg(1));
        bd_global(c, BD_OP_EQ, bd_tmp(2), bd_arg(2));
        bd_global(c, BD_OP_AND);
        bd_fermer(c);
        bd_ouvrir(c, &categorie_ajouter);
        bd_global(c, BD_OP_AJOUTER, bd_arg(0), op(bd_pmcomp_from_nom_tf(c, "categ_action", bd_tool_filter(c))));
        bd_modifier_n(c, occ(bd_arg(0)), pb_attr("categ_action", "le_repres_velq"), val(bd_arg(1)),
                      pb_attr("categ_action", "nom"), val(bd_arg(2)), pb_attr("categ_action", "sequence"), val(bd_arg(3)),
                      nullptr);
        bd_fermer(c);
        bd_ouvrir(c, &categorie_existe);
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(pb_attr("repres_velq", "les_categ_action")), bd_tmp(0));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(0), op(pb_attr("categ_action", "nom")), bd_tmp(1));
        bd_global(c, BD_OP_EQ, bd_tmp(1), bd_arg(1));
        bd_fermer(c);
    }
    ~programmes()
    {
        for (bd_programme* p : {propriete_ajouter, propriete_existe, categorie_ajouter, categorie_existe})
            if (p) bd_libere(g_pb.ctx, p);
    }
    programmes(const programmes&) = delete;
    programmes& operator=(const programmes&) = delete;
};

/* The largest sequence of the composant's properties plus 10, at least 10. */
uint32_t sequence_suivante(const ii& projet, uint32_t numero)
{
    uint32_t s = 10;
    for (const ii& c : depot_voisins(g_pb.base, projet, pb_attr("projet", "les_caracter_cplt"))) {
        if (uint32_t(depot_entier(g_pb.base, c, pb_attr("caracter_cplt", "no_composante"))) != numero) continue;
        const uint32_t x = uint32_t(depot_entier(g_pb.base, c, pb_attr("caracter_cplt", "sequence")));
        if (s <= x) s = x + 10;
    }
    return s;
}

void proprietes_creer(programmes& p, const ii& projet)
{
    for (const propriete_due& d : PROPRIETES) {
        const uint32_t numero = bd_pmcomp_from_nom_tf(g_pb.ctx, d.composant, bd_tool_filter(g_pb.ctx))->numero;
        const uint32_t sequence = sequence_suivante(projet, numero);
        ii proj = projet;
        bd_valeur no = nombre("caracter_cplt", "no_composante", numero);
        bd_valeur nom = identifiant("caracter_cplt", "nom", d.nom);
        bd_valeur seq = nombre("caracter_cplt", "sequence", sequence);
        try {
            void* test[] = {&proj, &no, &nom};
            if (!bd_exec_indirect_et_lire(g_pb.base, p.propriete_existe, test)) {
                ii nouvelle{};
                bd_valeur lien = bd_valeur_lien(pb_attr("caracter_cplt", "le_projet"), &projet);
                void* args[] = {&nouvelle, &lien, &no, &nom, &seq};
                bd_fin(bd_exec_indirect(g_pb.base, p.propriete_ajouter, args));
            }
        } catch (...) {
            bd_mem_incr_decr(g_pb.ctx, &nom, 0);
            throw;
        }
        bd_mem_incr_decr(g_pb.ctx, &nom, 0);
    }
}

void categories_creer(programmes& p, const ii& schema)
{
    uint32_t sequence = 10 + 10 * uint32_t(depot_voisins(g_pb.base, schema, pb_attr("repres_velq", "les_categ_action")).size());
    for (const char* nom_categorie : CATEGORIES) {
        ii s = schema;
        bd_valeur nom = identifiant("categ_action", "nom", nom_categorie);
        bd_valeur seq = nombre("categ_action", "sequence", sequence);
        try {
            void* test[] = {&s, &nom};
            if (!bd_exec_indirect_et_lire(g_pb.base, p.categorie_existe, test)) {
                ii nouvelle{};
                bd_valeur lien = bd_valeur_lien(pb_attr("categ_action", "le_repres_velq"), &schema);
                void* args[] = {&nouvelle, &lien, &nom, &seq};
                bd_fin(bd_exec_indirect(g_pb.base, p.categorie_ajouter, args));
                sequence += 10;
            }
        } catch (...) {
            bd_mem_incr_decr(g_pb.ctx, &nom, 0);
            throw;
        }
        bd_mem_incr_decr(g_pb.ctx, &nom, 0);
    }
}

void modele_preparer(addin_appelant* a)
{
    bd_valeur sgbd = nombre("repres_velq", "s_sgbd", SGBD_PROTOTYPE);
    bdut_modifier(g_pb.base, &a->repres, pb_attr("repres_velq", "s_sgbd"), &sgbd);
    bd_valeur appl = nombre("repres_velq", "s_gen_appl", 0);
    bdut_modifier(g_pb.base, &a->repres, pb_attr("repres_velq", "s_gen_appl"), &appl);
    bd_valeur vrai = nombre("diagramme", "s_repl_colonne", 1);
    bdut_modifier(g_pb.base, &a->diagramme, pb_attr("diagramme", "s_repl_colonne"), &vrai);
    /* The program applies a notation to the diagram of a window record: the caller's. */
    using notation_fn = int (*)(addin_appelant*, int);
    reinterpret_cast<notation_fn>(pb_service(ADDIN_SCHEMA_NOTATION_APPLIQUER))(a, 0);
    programmes p;
    proprietes_creer(p, a->projet);
    categories_creer(p, a->repres_racine);
}

}  // namespace

void environnement_preparer(addin_appelant* appelant)
{
    if (!appelant || !g_pb.base) return;
    contexte_module* c = g_pb.ctx;
    bd_base* base = g_pb.base;
    curseur_h curseur = 0;
    curseur_get(c, &curseur);
    curseur_set(c, CURSEUR_ATTENTE);
    struct curseur_remettre {
        contexte_module* c;
        curseur_h h;
        ~curseur_remettre() { curseur_set(c, h); }
    } remettre{c, curseur};
    bd_log_debut_nommer(base, nullptr);
    try {
        modele_preparer(appelant);
    } catch (...) {
        if (base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
        throw;
    }
    erreur_cadre cadre(c);
    try {
        bd_log_fin2(base, 0);
        on_error_pop(c, &cadre);
    } catch (const erreur_qor& e) {
        if (!pb_process_db_error(e.code)) throw;
        cadre.remettre();
    }
}

/*
** modeller/integration/schemas/schemas_outils.cpp  --  lookups, whole texts and the global identifier
**
** Interface (schemas_int.h):  sch::comp, sch::attr, sch::texte_de, sch::lire_texte,
**     sch::valeur_texte, sch::ecrire_texte, sch::liste, sch::ii_de, sch::super_de,
**     sch::diagramme_de, sch::ident_global_generer
** Calls:  modeller/behaviour (cpt::), repository/ (vqdb40), platform/base
*/
#include "modeller/integration/schemas/schemas_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <cstring>

namespace sch {

cpt::ref_comp SCHEMA{"repres_velq"}, REPRESENT{"represent"}, DIAGRAMME{"diagramme"}, PROJET{"projet"};
cpt::ref_attr SU{"repres_velq", "le_repres_velq_su"}, SO{"repres_velq", "les_repres_velq_so"},
    NOM_LOCAL{"repres_velq", "s_nom_local"}, VERS_LOCAL{"repres_velq", "s_vers_local"},
    LE_REPRESENT{"repres_velq", "le_represent"}, LE_PROJET{"repres_velq", "le_projet"},
    LES_DIAGRAMME{"repres_velq", "les_diagramme"}, EST_DIAGRAMME{"repres_velq", "est_diagramme"},
    REPRESENT_NOM{"represent", "nom"}, REPRESENT_VERSION{"represent", "version"},
    REPRESENT_PROJET{"represent", "le_projet"}, REPRESENT_ROLE{"represent", "le_role"},
    TYPE_ROLE{"represent", "type_role"}, DIAGRAMME_SCHEMA{"diagramme", "le_repres_velq"},
    DIAGRAMME_MONTRE{"diagramme", "est_montre"}, PROJET_SCHEMAS{"projet", "les_repres_velq"},
    PROJET_REPRESENTS{"projet", "les_represent"};

const meta_comp* comp(const char* nom) { return cpt::ref_comp{nom}(); }
const meta_attr* attr(const char* c, const char* a) { return cpt::ref_attr{c, a}(); }

std::string texte_de(const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type) return {};
    /* Text and identifier values hold a handle; any other type goes through its own text form. */
    if (v.type->define == 8 || v.type->define == 9) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (!h || !mm_est_valide(h)) return {};
        return static_cast<const char*>(mm_ptr(ctx(), h));
    }
    char t[STR_TAILLE_VALEUR] = "";
    to_str(ctx(), t, v.type, bd_val(&v));
    return t;
}

std::string lire_texte(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    std::string t = texte_de(v);
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

bd_valeur valeur_texte(const meta_attr* a, const char* texte)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (!texte) {
        v.flags = BD_VAL_NUL;
        return v;
    }
    /* Whole, whatever its length: the store's own check judges a long one. */
    int r = a->pmtype->define == 9 ? str_to_ident(ctx(), bd_val(&v), texte) : str_to_chaine(ctx(), bd_val(&v), texte);
    if (r != 0) v.flags = BD_VAL_NUL;
    return v;
}

void ecrire_texte(bd_base* base, const ii* occ, const meta_attr* a, const std::string& texte)
{
    bd_valeur v = valeur_texte(a, texte.c_str());
    cpt::ecrire(base, occ, a, &v, true);
}

std::string liste(uint32_t l, uint32_t index) { return cpt::liste_texte(l, index); }

ii ii_de(db_objet objet)
{
    ii x{};
    x.type = bd_type_ii();
    ii_poser(&x, objet);
    return x;
}

bool super_de(bd_base* base, const ii* schema, ii* super) { return cpt::lien(base, schema, SU(), super); }

bool diagramme_de(bd_base* base, const ii* schema, ii* diagramme)
{
    return bdut_join(base, schema, LES_DIAGRAMME(), diagramme) && !ii_est_nul(diagramme);
}

namespace {

/* A link as the transaction's log sees it: its value now, else the one before. */
db_objet lien_log(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bd_log_consulter_pii(base, occ, a, &v);
    db_objet cible = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&cible, bd_val(&v), sizeof cible);
    else if (!(v.flags & BD_VAL_ANCIEN_NUL)) std::memcpy(&cible, bd_val_ancien(&v), sizeof cible);
    bd_log_liberer(base->ctx, &v);
    return cible;
}

/* A value as the log sees it: the one before the transaction for a destroyed occurrence. */
std::string texte_log(bd_base* base, const ii* occ, const meta_attr* a, bool detruite, bool* nul)
{
    bd_valeur v{};
    bd_log_consulter_pii(base, occ, a, &v);
    /* A view of the value before the transaction: its reference is v's, dropped with it. */
    bd_valeur avant{};
    bd_new_from_old(base->ctx, &avant, &v);
    const bd_valeur& lu = detruite ? avant : v;
    *nul = (lu.flags & BD_VAL_NUL) != 0;
    std::string t;
    if (!*nul) {
        if (a->pmtype->define == 8 || a->pmtype->define == 9) {
            t = texte_de(lu);
        } else {
            char x[STR_TAILLE_VALEUR] = "";
            ts_to_str(base->ctx, x, bd_val(&lu));
            t = x;
        }
    }
    bd_log_liberer(base->ctx, &v);
    return t;
}

}  // namespace

bool ident_global_generer(bd_base* base, const ii* occ, std::string* sortie)
{
    contexte_module* c = base->ctx;
    const meta_comp* c_occ = ii_to_pmcomp(base, occ->objet);
    if (!c_occ) return false;
    /* The project dictionary's concepts keep theirs under another name. */
    const bool dictionnaire = c_occ->outil && std::strcmp(c_occ->outil, "DEZ") == 0;
    const meta_attr* id = bd_pmattr_from_nom_tf(c, c_occ, dictionnaire ? "s_id_pont" : "id_pont", bd_tool_filter(c));
    if (!id) return false;
    std::string nom_su = std::string("le_") + c_occ->nom + "_su";
    const meta_attr* su = bd_pmattr_from_nom_tf(c, c_occ, nom_su.c_str(), bd_tool_filter(c));
    /* The origin: up the super links; a cycle, which the model forbids, stops the walk. */
    ii origine = *occ;
    for (int i = 0; su && i < 10000; ++i) {
        db_objet haut = lien_log(base, &origine, su);
        if (!haut || haut == occ->objet) break;
        origine = ii_de(haut);
    }
    const bool detruite = bd_log_get_statut(base, &origine) == BD_STATUT_DETRUIT;
    bool nul = true;
    std::string t = texte_log(base, &origine, id, detruite, &nul);
    if (nul || t.empty()) {
        const meta_attr* cle = bd_pmattr_from_nom_tf(c, c_occ, "cle", bd_tool_filter(c));
        bool cle_nulle = true;
        t = "ZEBQOR" + (cle ? texte_log(base, &origine, cle, detruite, &cle_nulle) : std::string());
    }
    *sortie = t;
    return true;
}

}  // namespace sch

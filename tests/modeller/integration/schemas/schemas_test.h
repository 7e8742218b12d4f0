/*
** What the schema hierarchy tests share: a model made by File > New inside a
** real run of qor, sub-schemas added under it as Add Schema adds them (a
** schema with its project and super link, the rest left to the defaults),
** and reads of names, versions and counts.
*/
#pragma once

#include "../../modelfile/modelfile_test.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/integration/schemas/schemas.h"

#include <string>

namespace essai_sch {

using namespace essai;

/* New schemas get their diagrams (and windows), whatever an earlier test left. */
struct avec_diagrammes {
    int avant = schema_diagramme_defaut();
    avec_diagrammes() { schema_diagramme_defaut_poser(1); }
    ~avec_diagrammes() { schema_diagramme_defaut_poser(avant); }
};

inline ii schema_ajouter(bd_base* b, const modele& m, const ii& super, const char* nom = nullptr,
                         const char* version = nullptr)
{
    bd_log_garde t(b, "schema");
    ii s{};
    bdut_add(b, &s, mf::comp("repres_velq"));
    lier(b, s, "repres_velq", "le_projet", m.projet);
    lier(b, s, "repres_velq", "le_repres_velq_su", super);
    if (nom) texte_poser(b, s, "repres_velq", "s_nom_local", nom);
    if (version) texte_poser(b, s, "repres_velq", "s_vers_local", version);
    t.fin();
    return s;
}

inline uint32_t nombre(bd_base* b, const ii& o, const char* c, const char* lien)
{
    uint32_t n = 0;
    bdut_nb_voisins(b, &o, attr(c, lien), &n);
    return n;
}

inline uint32_t entier(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    uint32_t n = 0xFFFFFFFF;
    if (!(v.flags & BD_VAL_NUL)) {
        n = 0;
        std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    }
    return n;
}

/* The name of a schema's representation. */
inline std::string nom_represent(bd_base* b, const ii& schema)
{
    ii r = suivre(b, schema, "repres_velq", "le_represent");
    return ii_est_nul(&r) ? "<none>" : texte(b, r, "represent", "nom");
}

inline std::string chemin_texte(bd_base* b, const ii& schema)
{
    char t[1024] = "";
    schema_chemin_texte(b, &schema, t, sizeof t);
    return t;
}

template <class F>
int32_t transaction(bd_base* b, F f)
{
    return code_leve([&] {
        bd_log_garde t(b, "test");
        f();
        t.fin();
    });
}

}  // namespace essai_sch

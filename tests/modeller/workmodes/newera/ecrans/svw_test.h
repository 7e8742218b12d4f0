/*
** What the SuperView screen tests share: a DB table and column and the
** SuperView table and column derived from them (in the model's one schema,
** whose category each test sets), their extensions and formats, reads of
** calculated attributes, and the notifications the module sent.
*/
#pragma once

#include "../newera_test.h"

#include "modeller/workmodes/newera/ecrans/svw_ecrans.h"
#include "modeller/workmodes/newera/ecrans/svw_int.h"

#include <cstring>
#include <string>
#include <vector>

namespace essai {

/* A notification heard: the occurrence and the value as text. */
struct avis {
    hmem trigger;
    db_objet objet;
    std::string texte;
};
inline std::vector<avis>& avis_entendus()
{
    static std::vector<avis> v;
    return v;
}
inline void avis_ecouter(hmem t, const ii* occ, const bd_valeur* v)
{
    char x[STR_TAILLE_VALEUR + 16] = "";
    if (!(v->flags & BD_VAL_NUL) && v->type) to_str(qor_ctx(), x, v->type, bd_val(v));
    avis_entendus().push_back({t, occ->objet, (v->flags & BD_VAL_NUL) ? "<null>" : x});
}
/* The texts of the notifications heard for an occurrence. */
inline std::vector<std::string> avis_de(const ii& o)
{
    std::vector<std::string> r;
    for (const avis& a : avis_entendus())
        if (a.objet == o.objet) r.push_back(a.texte);
    return r;
}

struct ecoute {
    ecoute()
    {
        avis_entendus().clear();
        svw::observateur_poser(&avis_ecouter);
    }
    ~ecoute() { svw::observateur_poser(nullptr); }
};

inline void nul_poser(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    v.type = mf::attr(c, a)->pmtype;
    v.flags = BD_VAL_NUL;
    bdut_modifier(b, &o, mf::attr(c, a), &v);
}

/* A calculated attribute's value as text ("<null>" when null). */
/* A value as text ("<null>" when null), the value given back. */
inline std::string texte_et_liberer(bd_valeur& v)
{
    std::string t = "<null>";
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        char x[STR_TAILLE_VALEUR + 16] = "";
        to_str(qor_ctx(), x, v.type, bd_val(&v));
        t = x;
    }
    bd_mem_incr_decr(qor_ctx(), &v, 0);
    return t;
}

inline std::string calcule(bd_base* b, const ii& o, const char* c, const char* nom)
{
    bd_valeur v{};
    calc_consulter(b, &o, ne::calc(c, nom), &v);
    return texte_et_liberer(v);
}

/* Registers the calculated attribute's triggers, as a screen showing it would. */
inline void calc_installer(const char* c, const char* nom) { calc_trig(qor_ctx(), ne::calc(c, nom), 0); }

struct scene_svw : scene_boites {
    ii t_db{}, t_sv{}, c_db{}, c_sv{};

    explicit scene_svw(uint32_t categorie = NEWERA_SUPERVIEW) : scene_boites(0)
    {
        bd_log_garde tr(b, "superview");
        if (categorie) entier_poser(b, m.schema, "repres_velq", "s_categorie", categorie);
        std::vector<ii> a, s;
        t_db = table("ORDERS", {"ORDNO"}, &a);
        t_sv = table("ORDERS_SV", {"ORDNO"}, &s);
        c_db = a[0];
        c_sv = s[0];
        lier(b, t_sv, "table", "le_table_su", t_db);
        lier(b, c_sv, "colonne", "le_colonne_su", c_db);
        tr.fin();
    }

    /* The column's extension, made when missing, in the caller's transaction. */
    ii extension(const ii& col)
    {
        ii x = suivre(b, col, "colonne", "le_svw_colext");
        if (!ii_est_nul(&x)) return x;
        x = ajouter("svw_colext");
        lier(b, x, "svw_colext", "le_colonne", col);
        return x;
    }
    /* A new format of the column (a condition makes it conditional), in the caller's transaction. */
    ii format(const ii& col, const char* condition = nullptr)
    {
        ii x = ajouter("svw_format");
        lier(b, x, "svw_format", "le_colonne", col);
        if (condition) texte_poser(b, x, "svw_format", "checktext", condition);
        return x;
    }
};

}  // namespace essai

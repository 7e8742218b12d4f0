/*
** modeller/tools/views/vues_regle.cpp  --  the selection rule of a view
**
** "(columns) AS SELECT expressions FROM tables WHERE joins": each column of
** the view-source table is read in the super-schema, directly through its
** super column, through the directions of its function derivation, or at
** the end of its chain of copy derivations; every direction crossed adds
** a table to FROM with its join.  A table met twice gets an alias made of
** its coded name, "_" and its number.  What the model lacks is reported
** once per view and "????" stands in for it, so that the rule still shows
** the user where the gap is.
**
** Interface (vues_int.h):  regle_former
** Calls:      repository/api (occurrences), platform/base (streams, texts)
*/
#include "modeller/tools/views/vues_int.h"

#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace vues {

namespace {

contexte_module* ctx() { return qor_ctx(); }

const char* const INCONNU = "????";

/* A value read for a report line, released when it goes. */
struct valeur_lue {
    bd_valeur v{};
    valeur_lue(bd_base* base, const ii& occ, const meta_attr* a)
    {
        v.flags = BD_VAL_NUL;
        if (!ii_est_nul(&occ)) bdut_consulter(base, &occ, a, &v);
    }
    valeur_lue(const valeur_lue&) = delete;
    valeur_lue& operator=(const valeur_lue&) = delete;
    ~valeur_lue() { bd_mem_incr_decr(ctx(), &v, 0); }
};

/* The table an occurrence reported for a code belongs to (columns and
** directions name it), null for the others. */
ii table_de(bd_base* base, const ii& occ, uint32_t code)
{
    ii t{};
    t.flags = II_NUL;
    switch (code) {
    case MQ_COL_CODE: case MQ_SUPER_COL_CODE: case MQ_SOURCE: case MQ_COL_SUPER: case MQ_REGLE_FN:
        lien(base, occ, m().c_table, &t);
        break;
    case MQ_DIR_SUPER:
        lien(base, occ, m().d_table, &t);
        break;
    default: break;
    }
    return t;
}

const meta_attr* nom_de(uint32_t code)
{
    switch (code) {
    case MQ_USER_CODE: return m().u_nom;
    case MQ_SUPER_TABLE_CODE: case MQ_SANS_PRIMAIRE: return m().t_nom;
    case MQ_DIR_SUPER: return m().d_nom;
    default: return m().c_nom;
    }
}

/* Reports one piece of missing information, once per view. */
void manque(generation& g, const ii* occ, uint32_t code)
{
    db_objet objet = occ && !ii_est_nul(occ) ? occ->objet : 0;
    for (const auto& [o, c] : g.manques)
        if (o == objet && c == code) return;
    g.manques.emplace_back(objet, code);
    if (!g.manques_annonces) {
        g.manques_annonces = true;
        valeur_lue nom(g.base, g.source, m().t_nom);
        std::string entete = liste_texte(g.liste, M_MANQUES);
        es_ecrire_fmt(ctx(), g.rapport, entete.c_str(), &nom.v);
    }
    std::string ligne = liste_texte(LISTE_VALIDER, code);
    if (!objet) {
        es_ecrire_fmt(ctx(), g.rapport, ligne.c_str());
        return;
    }
    ii table = table_de(g.base, *occ, code);
    const meta_attr* a = nom_de(code);
    valeur_lue nom(g.base, *occ, a), nom_table(g.base, table, m().t_nom);
    es_ecrire_fmt(ctx(), g.rapport, ligne.c_str(), &nom.v, &nom_table.v);
}

/* A coded name, or "????" with its code recorded. */
std::string code_ou_manque(generation& g, const ii& occ, const meta_attr* a, uint32_t code)
{
    bool nul = false;
    std::string t = texte(g.base, occ, a, &nul);
    if (!nul && !t.empty()) return t;
    manque(g, &occ, code);
    return INCONNU;
}

std::string suffixe(int alias) { return alias > 1 ? "_" + std::to_string(alias) : std::string(); }

/* Registers the table a sub-schema direction reaches: the alias number of
** its FROM entry, or 0 when the direction has no super-direction. */
int from_enregistrer(generation& g, const ii& direction, int alias_ref)
{
    ii sup{};
    if (!lien(g.base, direction, m().d_su, &sup)) {
        manque(g, &direction, MQ_DIR_SUPER);
        return 0;
    }
    for (const entree_from& e : g.from)
        if (!ii_est_nul(&e.direction) && e.direction.objet == sup.objet && e.alias_ref == alias_ref) return e.alias;
    entree_from e;
    e.direction = sup;
    lien(g.base, sup, m().d_etran, &e.table);
    e.code = texte(g.base, e.table, m().t_code, &e.code_nul);
    e.alias_ref = alias_ref;
    for (const entree_from& x : g.from)
        if (x.code_nul == e.code_nul && strcasecmp(x.code.c_str(), e.code.c_str()) == 0) ++e.alias;
    g.from.push_back(e);
    return e.alias;
}

/* "code.colonne" of a super column, its table carrying an alias number. */
std::string colonne_super(generation& g, const ii& colonne, const ii* table_alias, int alias)
{
    ii sup{};
    if (!lien(g.base, colonne, m().c_su, &sup)) {
        manque(g, &colonne, MQ_COL_SUPER);
        return INCONNU;
    }
    ii table = table_alias ? *table_alias : ii{};
    if (!table_alias) lien(g.base, sup, m().c_table, &table);
    std::string t = code_ou_manque(g, table, m().t_code, MQ_SUPER_TABLE_CODE) + suffixe(alias);
    return t + "." + code_ou_manque(g, sup, m().c_code, MQ_SUPER_COL_CODE);
}

/* The column's membership in a copy target, and that target's direction. */
bool cible_copie(generation& g, const ii& colonne, ii* membre, ii* direction)
{
    for (const ii& mb : ii_membres(g.base, &colonne, m().c_membres)) {
        ii cle{};
        if (!lien(g.base, mb, m().m_cle, &cle)) continue;
        bool nul = false;
        if (cpt::lire_entier(g.base, &cle, m().k_categorie, &nul) != 7 || nul) continue;
        *membre = mb;
        return lien(g.base, cle, m().k_direction, direction);
    }
    return false;
}

std::string expression(generation& g, const ii& colonne)
{
    if (vrai(g.base, colonne, m().c_fn)) {
        bool nul = false;
        std::string regle = texte(g.base, colonne, m().c_regle, &nul);
        if (nul) {
            manque(g, &colonne, MQ_REGLE_FN);
            return INCONNU;
        }
        ii fonction{};
        if (lien(g.base, colonne, m().c_fonction, &fonction))
            for (const ii& mb : par_sequence(g.base, fonction, m().k_membres, m().m_sequence)) {
                ii d{};
                if (lien(g.base, mb, m().m_dv, &d)) from_enregistrer(g, d, 1);
            }
        return regle;
    }
    if (!vrai(g.base, colonne, m().c_cpy)) return colonne_super(g, colonne, &g.super, 1);
    ii c = colonne;
    int alias = 1;
    while (vrai(g.base, c, m().c_cpy)) {
        ii membre{}, direction{}, origine{};
        if (!cible_copie(g, c, &membre, &direction)) {
            manque(g, &c, MQ_SOURCE);
            return INCONNU;
        }
        alias = from_enregistrer(g, direction, alias);
        if (!alias) return INCONNU;
        if (!lien(g.base, membre, m().m_cv, &origine) || !lien(g.base, origine, m().m_colonne, &c)) {
            manque(g, &c, MQ_SOURCE);
            return INCONNU;
        }
    }
    return colonne_super(g, c, nullptr, alias);
}

/* The foreign key of a super-schema direction, members in sequence order. */
bool cle_etrangere(generation& g, const ii& direction, ii* cle)
{
    for (const ii& k : ii_membres(g.base, &direction, m().d_cles)) {
        bool nul = false;
        if (cpt::lire_entier(g.base, &k, m().k_categorie, &nul) == 1 && !nul) {
            *cle = k;
            return true;
        }
    }
    return false;
}

bool primaire_avec_membres(generation& g, const ii& table)
{
    for (const ii& k : ii_membres(g.base, &table, m().t_cles)) {
        bool nul_c = false, nul_n = false;
        uint32_t c = cpt::lire_entier(g.base, &k, m().k_categorie, &nul_c);
        uint32_t n = cpt::lire_entier(g.base, &k, m().k_no, &nul_n);
        if (!nul_c && !nul_n && c == 0 && n == 0) return !ii_membres(g.base, &k, m().k_membres).empty();
    }
    return false;
}

std::string jointure(generation& g, const entree_from& e)
{
    ii d = e.direction;
    int a = e.alias, b = e.alias_ref;
    if (!vrai(g.base, d, m().d_enfant)) {
        ii opposee{};
        lien(g.base, d, m().d_opposee, &opposee);
        d = opposee;
        std::swap(a, b);
    }
    ii enfant{}, parent{}, cle{};
    lien(g.base, d, m().d_table, &enfant);
    lien(g.base, d, m().d_etran, &parent);
    std::vector<ii> membres;
    if (cle_etrangere(g, d, &cle)) membres = par_sequence(g.base, cle, m().k_membres, m().m_sequence);
    if (membres.empty()) {
        if (primaire_avec_membres(g, parent)) manque(g, nullptr, MQ_CLES_ETRANGERES);
        else manque(g, &parent, MQ_SANS_PRIMAIRE);
        return INCONNU;
    }
    std::string t2 = code_ou_manque(g, parent, m().t_code, MQ_SUPER_TABLE_CODE) + suffixe(a);
    std::string t1 = code_ou_manque(g, enfant, m().t_code, MQ_SUPER_TABLE_CODE) + suffixe(b);
    std::string s;
    for (const ii& mb : membres) {
        if (!s.empty()) s += " AND ";
        ii origine{}, col_parent{}, col{};
        std::string p = INCONNU;
        if (lien(g.base, mb, m().m_cv, &origine) && lien(g.base, origine, m().m_colonne, &col_parent))
            p = code_ou_manque(g, col_parent, m().c_code, MQ_SUPER_COL_CODE);
        else
            manque(g, nullptr, MQ_CLES_ETRANGERES);
        lien(g.base, mb, m().m_colonne, &col);
        s += t2 + "." + p + " = " + t1 + "." + code_ou_manque(g, col, m().c_code, MQ_SUPER_COL_CODE);
    }
    return s;
}

std::string table_from(generation& g, const entree_from& e)
{
    std::string s;
    ii user{};
    if (g.options->avec_proprietaire && lien(g.base, e.table, m().t_user, &user)) {
        std::string u = code_ou_manque(g, user, m().u_code, MQ_USER_CODE);
        s += g.id_racine == 6 ? "'" + u + "'." : u + ".";
    }
    std::string code = e.code_nul || e.code.empty() ? code_ou_manque(g, e.table, m().t_code, MQ_SUPER_TABLE_CODE) : e.code;
    s += code;
    if (g.options->avec_proprietaire || e.alias > 1) s += " " + code + suffixe(e.alias);
    return s;
}

}  // namespace

std::string regle_former(generation& g)
{
    g.from.clear();
    entree_from premiere;
    premiere.table = g.super;
    premiere.code = texte(g.base, g.super, m().t_code, &premiere.code_nul);
    g.from.push_back(premiere);

    std::vector<ii> colonnes = par_sequence(g.base, g.source, m().t_colonnes, m().c_sequence);
    std::string s = "(";
    for (size_t i = 0; i < colonnes.size(); ++i)
        s += (i ? ", " : "") + code_ou_manque(g, colonnes[i], m().c_code, MQ_COL_CODE);
    s += ")\nAS SELECT\n  ";
    for (size_t i = 0; i < colonnes.size(); ++i) s += (i ? ", " : "") + expression(g, colonnes[i]);
    s += "\nFROM\n  ";
    for (size_t i = 0; i < g.from.size(); ++i) s += (i ? ", " : "") + table_from(g, g.from[i]);
    for (size_t i = 1; i < g.from.size(); ++i) s += (i == 1 ? "\nWHERE\n  " : " AND ") + jointure(g, g.from[i]);
    bool nul = false;
    std::string regle = texte(g.base, g.source, m().t_regle, &nul);
    if (!nul) s += (g.from.size() == 1 ? "\nWHERE\n  " : "\n  AND ") + regle;
    return s;
}

}  // namespace vues

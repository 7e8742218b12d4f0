/*
** modeller/relational/edition_creer.cpp  --  creators of tables, columns, actions, connectors, directions
**
** Each creator adds one occurrence and writes its descriptors in one fixed
** order inside an unnamed logged transaction: the command that calls it
** names the undo step.  An error raised by the writes leaves the transaction
** open for the caller's rollback; an error of the end goes to
** process_db_error first.
**
** Interface (edition.h):  table_creer, table_creer_depuis, colonne_creer,
**     colonne_creer_depuis, action_creer, direction_creer, connecteur_creer
*/
#include "modeller/relational/edition_int.h"

#include "platform/base/str.h"

#include <string>

namespace ed {

// Creates tables, columns, actions, directions and connectors from values and links given by the
// caller, or copied from a similar occurrence. Each creator opens a transaction, adds the
// occurrence, writes its descriptors through champ_ecrire and lien_ecrire, and closes with
// transaction_finir. The two creators that work from a source first read it through the attributes
// of its own concept, settle names already taken, then hand over to the plain creator. Values read
// on the way hold references, which the reader must release; the ed helpers are shared with the
// other relational files.
void champ_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* v)
{
    bd_valeur x = v ? *v : cpt::nul(a);
    // The copy takes a reference of its own, so the caller's value stays the caller's to release,
    // as the valeurs lists below do after the creator returns.
    if (v) bd_mem_incr_decr(base->ctx, &x, 1);
    if (!x.type) x.type = a->pmtype;
    bdut_modifier(base, occ, a, &x);
}

// Both a null pointer and a null identifier end as the attribute's null value, so callers can pass
// an optional link without testing it first.
void lien_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const ii* cible)
{
    bd_valeur x = ii_est_nul(cible) ? cpt::nul(a) : bd_valeur_lien(a, cible);
    bdut_modifier(base, occ, a, &x);
}

// Guards only the end of the transaction; errors from the writes before it pass straight through.
// When process_db_error answers nonzero the error counts as handled and the creator returns
// normally, so a return alone does not prove that the end succeeded. Otherwise the same code,
// texts and place are raised again.
void transaction_finir(bd_base* base)
{
    contexte_module* ctx = base->ctx;
    try {
        erreur_cadre cadre(ctx);
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        if (!process_db_error(e.code, nullptr)) raise_erreur_avec_msg(ctx, e.code, e.a.c_str(), e.b.c_str(), e.ou);
    }
}

// The value returned belongs to the caller, who gives it back with bd_mem_incr_decr and 0. A null
// occurrence is not consulted and reads as the attribute's null value.
bd_valeur lire(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    if (a && !ii_est_nul(occ)) bdut_consulter(base, occ, a, &v);
    else if (a) v = cpt::nul(a);
    return v;
}

const meta_attr* attr_pareil(const meta_comp* c, const meta_attr* modele)
{
    contexte_module* ctx = qor_ctx();
    if (!c || !modele) return nullptr;
    // The universal attribute decides when the model has one, which finds the counterpart even
    // under a different name. The name is tried only for a model without one, not as a second
    // chance after a failed search.
    if (modele->pmattr_uniq) return bd_find_pmattr_tf(ctx, c, modele->pmattr_uniq, bd_tool_filter(ctx));
    return bd_pmattr_from_nom_tf(ctx, c, modele->nom, bd_tool_filter(ctx));
}

/* Equal as the repository's names are, letter case aside beyond ASCII too:
** a name free by a narrower fold ("clé" beside "CLÉ") was refused as a
** duplicate when the transaction ended. */
bool texte_egal_sans_casse(const std::string& a, const std::string& b)
{
    return str_compare(qor_ctx(), a.c_str(), b.c_str(), STR_SANS_CASSE, 0) == 0;
}

std::string texte(bd_base* base, const bd_valeur& v)
{
    // Null and untyped values must stop here, as there is nothing for to_str to convert. The
    // result is the same as for an empty text, so callers who care test the null flag themselves.
    if ((v.flags & BD_VAL_NUL) || !v.type) return {};
    char t[STR_TAILLE_VALEUR] = "";
    to_str(base->ctx, t, v.type, bd_val(&v));
    return t;
}

// Walks the collection until the first match. A null member value matches nothing, not even an
// empty text, and each value read is released before the next. Passing null for `sauf` compares
// every member, which suits an occurrence not yet created.
bool membre_avec(bd_base* base, const ii* proprietaire, const meta_attr* collection, const meta_attr* a,
                 const std::string& valeur, const ii* sauf)
{
    ii x{};
    ii_enum e;
    bool trouve = false;
    ii_enum_debut(base, &e, 0, proprietaire, collection, &x);
    // `trouve` is tested first so that the enumeration does not advance after a match; the loop
    // then still reaches ii_enum_fin, which closes it.
    while (!trouve && ii_enum_suivant(&e)) {
        if (sauf && x.objet == sauf->objet) continue;
        bd_valeur v = lire(base, &x, a);
        trouve = !(v.flags & BD_VAL_NUL) && texte_egal_sans_casse(texte(base, v), valeur);
        bd_mem_incr_decr(base->ctx, &v, 0);
    }
    ii_enum_fin(&e);
    return trouve;
}

}  // namespace ed

using namespace ed;

namespace {

cpt::ref_comp TABLE{"table"}, COLONNE{"colonne"}, ACTION{"action"}, DIRECTION{"direction"}, CONNECTEUR{"connecteur"};
cpt::ref_comp ITEM_COMMUN{"item_commun"}, DOMAINE{"domaine"};
// S_TABLES and T_COLONNES are not written by the creators: they are the collections searched for
// names already taken.
cpt::ref_attr T_SCHEMA{"table", "le_repres_velq"}, T_NOM{"table", "nom"}, T_NOM_CODE{"table", "nom_code"},
    T_ALIAS{"table", "alias"}, T_NOTICE{"table", "notice"}, S_TABLES{"repres_velq", "les_table"},
    T_COLONNES{"table", "les_colonne"};
cpt::ref_attr C_SCHEMA{"colonne", "le_repres_velq"}, C_TABLE{"colonne", "le_table"}, C_NOM{"colonne", "nom"},
    C_ITEM{"colonne", "le_item_commun"}, C_NOM_CODE{"colonne", "nom_code"}, C_ALIAS{"colonne", "alias"},
    C_DOMAINE{"colonne", "le_domaine"}, C_LONGUEUR{"colonne", "longueur"}, C_DECIMALES{"colonne", "nb_decimale"},
    C_NOTICE{"colonne", "notice"}, C_SEQUENCE{"colonne", "sequence"};
cpt::ref_attr A_SCHEMA{"action", "le_repres_velq"}, A_TABLE{"action", "le_table"}, A_NOM{"action", "nom"},
    A_NOM_CODE{"action", "nom_code"}, A_ALIAS{"action", "alias"}, A_SEQUENCE{"action", "sequence"},
    A_CATEGORIE{"action", "le_categ_action"}, A_NOTICE{"action", "notice"};
cpt::ref_attr D_SCHEMA{"direction", "le_repres_velq"}, D_TABLE{"direction", "le_table"},
    D_TABLE_ETRAN{"direction", "le_table_etran"}, D_NOM{"direction", "nom"}, D_NOM_CALCULE{"direction", "nom_calcule"},
    D_MIN{"direction", "conn_min"}, D_MAX{"direction", "conn_max"}, D_ENFANT{"direction", "est_enfant"},
    D_SOURCE{"direction", "le_direction_src"}, D_CONNECTEUR{"direction", "le_connecteur"},
    D_EXTREMITE{"direction", "extremite"}, D_CHOIX{"direction", "le_choix"}, D_DERIVE{"direction", "derive_tout"};
cpt::ref_attr K_SCHEMA{"connecteur", "le_repres_velq"}, K_NOM{"connecteur", "nom"},
    K_NOM_CALCULE{"connecteur", "nom_calcule"};

/* `nom_calcule` of a new connector or direction: null without a name, false with one. */
void nom_calcule_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* nom)
{
    if (!nom || (nom->flags & BD_VAL_NUL)) champ_ecrire(base, occ, a, nullptr);
    else cpt::ecrire_entier(base, occ, a, 0);
}

/* A value of `source` read through the attribute of the same name on its concept. */
bd_valeur lire_pareil(bd_base* base, const ii* source, const meta_attr* modele)
{
    return lire(base, source, attr_pareil(ii_to_pmcomp(base, source->objet), modele));
}

/* Null when a member of the owner's collection already bears the text. */
void nul_si_pris(bd_base* base, const ii* proprietaire, const meta_attr* collection, const meta_attr* a, bd_valeur* v)
{
    if (v->flags & BD_VAL_NUL) return;
    // No member is excepted, because this runs before the new occurrence is added.
    if (!membre_avec(base, proprietaire, collection, a, texte(base, *v), nullptr)) return;
    // The old text is released before the null overwrites it, otherwise its reference would be
    // lost.
    bd_mem_incr_decr(base->ctx, v, 0);
    *v = cpt::nul(a);
}

/* The occurrence reached from `source` through the descriptor like `modele`,
** or `source` itself when it is of concept `c`. */
ii voisin_pareil(bd_base* base, const ii* source, const meta_attr* modele, const meta_comp* c)
{
    ii r{};
    const meta_comp* sc = ii_to_pmcomp(base, source->objet);
    // A source of the wanted concept, or of one descended from it, is its own answer: a common
    // item copied into a column becomes that column's item, while a column passes on the item it
    // is linked to. With neither case the result stays null and no link is written.
    if (sc == c || (sc && c && bd_is_descendent_of(base, sc, c))) return *source;
    if (const meta_attr* a = attr_pareil(sc, modele)) cpt::lien(base, source, a, &r);
    return r;
}

// Owns the values read from a source and releases them on leaving the scope, also when a creator
// raises an error. It must not be copied, since both copies would release the same references.
struct valeurs {
    bd_base* base;
    std::vector<bd_valeur> v;
    ~valeurs()
    {
        for (bd_valeur& x : v) bd_mem_incr_decr(base->ctx, &x, 0);
    }
};

}  // namespace

// `table` receives the new identifier from bdut_add, and every later write relies on it, so the
// addition comes first. Null values are written as nulls, not skipped.
void table_creer(ii* table, const ii* schema, const bd_valeur* nom, const bd_valeur* nom_code, const bd_valeur* alias,
                 const bd_valeur* notice)
{
    bd_base* base = base_courante();
    bd_log_debut_nommer(base, nullptr);
    bdut_add(base, table, TABLE());
    lien_ecrire(base, table, T_SCHEMA(), schema);
    champ_ecrire(base, table, T_NOM(), nom);
    champ_ecrire(base, table, T_NOM_CODE(), nom_code);
    champ_ecrire(base, table, T_ALIAS(), alias);
    champ_ecrire(base, table, T_NOTICE(), notice);
    transaction_finir(base);
}

// All reading and name searching is done before table_creer opens its transaction. Without
// `unique` the name is passed on even if taken, while the coded name and alias are checked in both
// cases.
void table_creer_depuis(ii* table, const ii* schema, const ii* source, uint32_t unique)
{
    bd_base* base = base_courante();
    valeurs l{base, {lire_pareil(base, source, T_NOM()), lire_pareil(base, source, T_NOM_CODE()),
                     lire_pareil(base, source, T_ALIAS()), lire_pareil(base, source, T_NOTICE())}};
    // A reference into the list, so the name generated below replaces the first value and is
    // released with the others.
    bd_valeur& nom = l.v[0];
    if (unique && !(nom.flags & BD_VAL_NUL) && membre_avec(base, schema, S_TABLES(), T_NOM(), texte(base, nom), nullptr)) {
        // The text is taken out before the value is released, because the generator still needs it
        // as its starting point.
        std::string t = texte(base, nom);
        bd_mem_incr_decr(base->ctx, &nom, 0);
        nom = bd_valeur{};
        bdut_gen_nom_unique(base, schema, TABLE(), T_NOM(), t.c_str(), '.', nullptr, &nom);
    }
    // A coded name or alias is dropped rather than numbered: copying a table coded CLI within its
    // own schema gives a table with a null coded name.
    nul_si_pris(base, schema, S_TABLES(), T_NOM_CODE(), &l.v[1]);
    nul_si_pris(base, schema, S_TABLES(), T_ALIAS(), &l.v[2]);
    table_creer(table, schema, &l.v[0], &l.v[1], &l.v[2], &l.v[3]);
}

void colonne_creer(ii* colonne, const ii* schema, const ii* table, const bd_valeur* nom, const ii* item_commun,
                   const bd_valeur* nom_code, const bd_valeur* alias, const ii* domaine, const bd_valeur* longueur,
                   const bd_valeur* nb_decimale, const bd_valeur* notice, const bd_valeur* sequence)
{
    bd_base* base = base_courante();
    bd_log_debut_nommer(base, nullptr);
    bdut_add(base, colonne, COLONNE());
    lien_ecrire(base, colonne, C_SCHEMA(), schema);
    lien_ecrire(base, colonne, C_TABLE(), table);
    champ_ecrire(base, colonne, C_NOM(), nom);
    lien_ecrire(base, colonne, C_ITEM(), item_commun);
    champ_ecrire(base, colonne, C_NOM_CODE(), nom_code);
    champ_ecrire(base, colonne, C_ALIAS(), alias);
    lien_ecrire(base, colonne, C_DOMAINE(), domaine);
    champ_ecrire(base, colonne, C_LONGUEUR(), longueur);
    champ_ecrire(base, colonne, C_DECIMALES(), nb_decimale);
    champ_ecrire(base, colonne, C_NOTICE(), notice);
    champ_ecrire(base, colonne, C_SEQUENCE(), sequence);
    transaction_finir(base);
}

void colonne_creer_depuis(ii* colonne, const ii* schema, const ii* table, const ii* source)
{
    bd_base* base = base_courante();
    valeurs l{base, {lire_pareil(base, source, C_NOM()), lire_pareil(base, source, C_NOM_CODE()),
                     lire_pareil(base, source, C_ALIAS()), lire_pareil(base, source, C_LONGUEUR()),
                     lire_pareil(base, source, C_DECIMALES()), lire_pareil(base, source, C_NOTICE())}};
    // Item and domain are found separately, so a source that is itself a domain gives its own
    // identifier as the domain and may still lead to an item.
    ii item = voisin_pareil(base, source, C_ITEM(), ITEM_COMMUN());
    ii domaine = voisin_pareil(base, source, C_DOMAINE(), DOMAINE());
    nul_si_pris(base, table, T_COLONNES(), C_NOM_CODE(), &l.v[1]);
    nul_si_pris(base, table, T_COLONNES(), C_ALIAS(), &l.v[2]);
    // The name goes through as read, with no search for a duplicate, and the order is passed as
    // null instead of the source's, whose place belongs to another list.
    colonne_creer(colonne, schema, table, &l.v[0], &item, &l.v[1], &l.v[2], &domaine, &l.v[3], &l.v[4], &l.v[5],
                  nullptr);
}

// Works in the base it is given, where the other creators take the current one, so the links
// passed must be identifiers of that base.
void action_creer(bd_base* base, ii* action, const ii* schema, const ii* table, const bd_valeur* nom,
                  const bd_valeur* nom_code, const bd_valeur* alias, const bd_valeur* sequence, const ii* categorie,
                  const bd_valeur* notice)
{
    bd_log_debut_nommer(base, nullptr);
    bdut_add(base, action, ACTION());
    lien_ecrire(base, action, A_SCHEMA(), schema);
    lien_ecrire(base, action, A_TABLE(), table);
    champ_ecrire(base, action, A_NOM(), nom);
    champ_ecrire(base, action, A_NOM_CODE(), nom_code);
    champ_ecrire(base, action, A_ALIAS(), alias);
    champ_ecrire(base, action, A_SEQUENCE(), sequence);
    lien_ecrire(base, action, A_CATEGORIE(), categorie);
    champ_ecrire(base, action, A_NOTICE(), notice);
    transaction_finir(base);
}

void direction_creer(ii* direction, const ii* schema, const ii* table, const ii* table_etrangere, const bd_valeur* nom,
                     const bd_valeur* conn_min, const bd_valeur* conn_max, const bd_valeur* est_enfant,
                     const ii* direction_source, const ii* connecteur, const bd_valeur* extremite, const ii* choix)
{
    bd_base* base = base_courante();
    bd_log_debut_nommer(base, nullptr);
    bdut_add(base, direction, DIRECTION());
    lien_ecrire(base, direction, D_SCHEMA(), schema);
    lien_ecrire(base, direction, D_TABLE(), table);
    lien_ecrire(base, direction, D_TABLE_ETRAN(), table_etrangere);
    champ_ecrire(base, direction, D_NOM(), nom);
    // Follows from the name just written, so a direction created without one is told apart from a
    // direction named by its caller.
    nom_calcule_ecrire(base, direction, D_NOM_CALCULE(), nom);
    champ_ecrire(base, direction, D_MIN(), conn_min);
    champ_ecrire(base, direction, D_MAX(), conn_max);
    champ_ecrire(base, direction, D_ENFANT(), est_enfant);
    lien_ecrire(base, direction, D_SOURCE(), direction_source);
    lien_ecrire(base, direction, D_CONNECTEUR(), connecteur);
    champ_ecrire(base, direction, D_EXTREMITE(), extremite);
    lien_ecrire(base, direction, D_CHOIX(), choix);
    // Always starts at 0; no parameter sets it, so a caller wanting another value must write it
    // afterwards.
    cpt::ecrire_entier(base, direction, D_DERIVE(), 0);
    transaction_finir(base);
}

// Makes the connector alone. Its directions come from direction_creer, which takes the identifier
// returned here as its `connecteur`, so this call goes first.
void connecteur_creer(ii* connecteur, const ii* schema, const bd_valeur* nom)
{
    bd_base* base = base_courante();
    bd_log_debut_nommer(base, nullptr);
    bdut_add(base, connecteur, CONNECTEUR());
    lien_ecrire(base, connecteur, K_SCHEMA(), schema);
    champ_ecrire(base, connecteur, K_NOM(), nom);
    nom_calcule_ecrire(base, connecteur, K_NOM_CALCULE(), nom);
    transaction_finir(base);
}

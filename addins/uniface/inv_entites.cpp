/*
** addins/uniface/inv_entites.cpp  --  entity and field records: tables, columns, subtypes and triggers
**
** An entity becomes a table, or, written as a subtype of another, a note
** on its supertype's table that the relationship records read later.  A
** field becomes a column of its entity; Uniface triggers become the
** table's actions and the specifications of its columns in them.
*/
#include "addins/uniface/uni_int.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns one entity or field record of the file into rows of the new schema. cif_entite_lire and
// cif_champ_lire parse the whole record into a local struct before writing, so a record that
// breaks off among its properties creates no table or column. Entities must come before their
// fields: the column needs its table, and a field that names no entity falls back on
// g_inverse.entite_courante, set by the last entity that was not a subtype. Subtypes are kept in
// g_inverse.sous_types for the relationship records. Failures given back by inv_garde become
// warnings in the report.
bool blanc(const std::string& v) { return v.find_first_not_of(" \t\r\n") == std::string::npos; }

/* The row of list 25007 of an entity trigger number, -1 when the number is passed over. */
int rangee_entite(int n)
{
    // Indexed by trigger number: 9 gives row 9, 13 gives row 3, 14 gives row 13, and 3 to 8 give
    // -1. Sixteen numbers have a row.
    static const int rangees[27] = {-1, 7, 8, -1, -1, -1, -1, -1, -1, 9, 10, 11, 12, 3,
                                    13, 14, 15, 16, 17, 18, 19, 20, 21, -1, -1, -1, -1};
    return n >= 0 && n <= 26 ? rangees[n] : -1;
}
int rangee_champ(int n)
{
    // Field triggers use other rows of the same list than entity triggers: 1 to 10 give 22 to 31,
    // and 22 to 26 give 32 to 36. A result of 0 or more also proves that the number fits
    // champ_valeurs::declencheurs.
    if (n >= 1 && n <= 10) return 21 + n;
    if (n >= 22 && n <= 26) return 10 + n;
    return -1;
}

// The name is what stands before the first ';' of the list row. A row without one is returned
// whole, since substr takes npos as "to the end".
std::string categorie_nom(int rangee)
{
    std::string e = uni_liste(UNI_LISTE_TYPES_DECL, uint32_t(rangee));
    return e.substr(0, e.find(';'));
}

/* 36-character names, as the subtype rows keep them. */
bool egal36(const std::string& a, const char* b) { return a.substr(0, 35) == std::string(b).substr(0, 35); }

// What the property loop gathers before anything is written. An unset alias or commentaire, or a
// maximum of 0, means that the attribute is left out of the table.
struct entite_valeurs {
    std::string nom;
    texte alias, commentaire;
    uint32_t maximum = 0;
    std::vector<std::pair<int, std::string>> declencheurs;  /* row, text */
};

// Adds the table under the name the file gives. That name is not made unique, unlike the alias, so
// a second entity of the same name is left to the transaction's duplicate code.
void cif_table_creer(const entite_valeurs& v, cif_requete* r)
{
    inv_transaction([&] {
        const ii& s = g_uni.schema_cree;
        ii t = inv_ajouter("table", s);
        inv_lien(t, "table", "le_repres_velq", s);
        inv_texte(t, "table", "nom", v.nom);
        inv_texte(t, "table", "nom_code", v.nom);
        inv_texte(t, "table", "periode", "Year");
        inv_entier(t, "table", "est_temporaire", 0);
        if (v.commentaire) inv_texte(t, "table", "notice", *v.commentaire);
        if (v.maximum) inv_texte(t, "table", "volume_max", std::to_string(v.maximum));
        if (v.alias) {
            std::string alias;
            cif_nom_unique(s, "les_table", "table", "alias", *v.alias, '.', &alias, r, EXT_ALIAS);
            inv_texte(t, "table", "alias", alias);
        }
    }, INV_ERR_TABLE_DOUBLON, INV_ERR_TABLE);
}

/* The table's action of a category, made when missing; a null ii when the schema has no such category. */
ii action_trouver(const ii& table, const std::string& categorie, bool creer, const std::string& definition)
{
    // With creer true the search is skipped and a new action is added at once; with creer false an
    // action of the same category is reused, and one is still added when none is found.
    const ii& s = g_uni.schema_cree;
    ii c = inv_par_nom(s, "categ_action", "les_categ_action", "nom", categorie);
    if (ii_est_nul(&c)) return ii{};
    if (!creer)
        for (const ii& a : inv_voisins(table, "table", "les_action"))
            if (inv_joindre(a, "action", "le_categ_action").objet == c.objet) return a;
    // Taken before the new action is linked to the table, so that it follows from the actions
    // already there.
    uint32_t sequence = inv_sequence_suivante(table, "table", "les_action");
    ii a = inv_ajouter("action", s);
    inv_lien(a, "action", "le_repres_velq", s);
    inv_lien(a, "action", "le_table", table);
    inv_lien(a, "action", "le_categ_action", c);
    inv_texte(a, "action", "nom", categorie);
    inv_entier(a, "action", "sequence", sequence);
    // Only a new action receives the definition; one that was found keeps its own.
    if (!definition.empty()) inv_texte(a, "action", "definition", definition);
    return a;
}

// One entity trigger becomes one new action carrying the trigger text. A missing table raises,
// while a category unknown to the schema gives a null action and is passed over without an error.
void cif_action_table_creer(const std::string& table, const std::string& categorie, const std::string& texte_)
{
    inv_transaction([&] {
        ii t = inv_table(table);
        if (ii_est_nul(&t)) raise_erreur_avec_msg(g_uni.ctx, INV_ERR_TABLE_DECL);
        action_trouver(t, categorie, true, texte_);
    }, INV_ERR_ACTION_DOUBLON, INV_ERR_ACTION, {INV_ERR_TABLE_DECL});
}

// A field trigger is stored in two steps: the table's action for the category is found or made
// without a definition, then an action_col row ties it to the column and holds the text. Several
// fields with the same trigger therefore share one action.
void cif_action_colonne_creer(const std::string& table, const std::string& colonne, int rangee,
                              const std::string& texte_)
{
    if (texte_.empty()) return;
    inv_transaction([&] {
        ii t = inv_table(table);
        if (ii_est_nul(&t)) raise_erreur_avec_msg(g_uni.ctx, INV_ERR_TABLE_DECL);
        ii a = action_trouver(t, categorie_nom(rangee), false, {});
        if (ii_est_nul(&a)) return;
        // Looked up by nom_code, not by nom, because cif_colonne_creer may have altered nom to
        // make it unique.
        ii c = inv_colonne_code(t, colonne);
        if (ii_est_nul(&c)) return;
        const ii& s = g_uni.schema_cree;
        ii ac = inv_ajouter("action_col", s);
        inv_lien(ac, "action_col", "le_repres_velq", s);
        inv_lien(ac, "action_col", "le_action", a);
        inv_lien(ac, "action_col", "le_colonne", c);
        inv_texte(ac, "action_col", "specification", texte_);
    }, INV_ERR_ACTION_DOUBLON, INV_ERR_ACTION, {INV_ERR_TABLE_DECL});
}

// Adds to the common values what only a field has. A numero of 0 stands for a field without a
// number, which cif_champ_lire refuses.
struct champ_valeurs : cif_valeurs_communes {
    std::string entite, type_code, domaine;
    uint32_t numero = 0;
    bool type_vu = false;
    // Indexed directly by trigger number, so entry 0 stays unused; a repeated trigger replaces the
    // earlier text.
    std::string declencheurs[27];
};

// Adds the column to its entity's table, which must exist already. The name and alias are made
// unique among that table's columns; nom_code goes in as the file gives it.
void cif_colonne_creer(champ_valeurs& v, cif_requete* r)
{
    inv_transaction([&] {
        ii t = inv_table(v.entite);
        if (ii_est_nul(&t)) raise_erreur_avec_msg(g_uni.ctx, INV_ERR_ENTITE_CHAMP);
        std::string nom;
        cif_nom_unique(t, "les_colonne", "colonne", "nom", v.nom.empty() ? v.nom_code : v.nom, '.', &nom, r, EXT_NOM);
        // Written back for the caller, which needs the final name to find the column when it
        // applies the user properties.
        v.nom = nom;
        const ii& s = g_uni.schema_cree;
        ii c = inv_ajouter("colonne", s);
        inv_lien(c, "colonne", "le_repres_velq", s);
        inv_lien(c, "colonne", "le_table", t);
        inv_texte(c, "colonne", "nom", nom);
        inv_texte(c, "colonne", "nom_code", v.nom_code);
        // Field number 3 gets sequence 30.
        inv_entier(c, "colonne", "sequence", v.numero * 10);
        inv_entier(c, "colonne", "categorie", 0);
        for (const char* a : {"est_deriv_fn", "est_deriv_cpy", "est_temporaire", "null_poss"}) inv_entier(c, "colonne", a, 0);
        if (v.alias) {
            std::string alias;
            cif_nom_unique(t, "les_colonne", "colonne", "alias", *v.alias, '.', &alias, r, EXT_ALIAS);
            inv_texte(c, "colonne", "alias", alias);
        }
        if (v.commentaire) inv_texte(c, "colonne", "notice", *v.commentaire);
        if (v.longueur) inv_entier(c, "colonne", "longueur", v.longueur);
        // Decimals are written only beside a length; without one they are dropped.
        if (v.decimales && v.longueur) inv_entier(c, "colonne", "nb_decimale", v.decimales);
        if (!v.domaine.empty()) {
            // Domains are searched by name in the DBMS that the template records fill, so
            // templates must be read first. A name not found leaves the column without a domain
            // and raises nothing.
            ii d = inv_par_nom(g_inverse.sgbd, "domaine", "les_domaine", "nom", v.domaine);
            if (!ii_est_nul(&d)) inv_lien(c, "colonne", "le_domaine", d);
        }
    }, INV_ERR_COLONNE_DOUBLON, INV_ERR_COLONNE, {INV_ERR_ENTITE_CHAMP});
}

}  // namespace

void cif_sous_type_noter(const std::string& super_type, const std::string& sous_type, const std::string& champ)
{
    contexte_module* ctx = g_uni.ctx;
    try {
        erreur_cadre cadre(ctx);
        inv_transaction([&] {
            ii t = inv_table(super_type);
            if (ii_est_nul(&t)) raise_erreur_avec_msg(ctx, INV_ERR_TABLE_DECL);
            const uint32_t no = inv_comp("table")->numero;
            // Ends at the first field that is empty for this table or still has room; a newly
            // defined field is expected to be empty, so it ends there at the latest.
            for (int n = 0;; ++n) {
                std::string nom = n ? champ + "." + std::to_string(n) : champ;
                ii d = cif_udf_trouver(nom, no);
                if (ii_est_nul(&d)) {
                    /* Defined in a transaction of its own, inside this one. */
                    cif_udf_definir(no, nom);
                    d = cif_udf_trouver(nom, no);
                    if (ii_est_nul(&d)) raise_erreur_avec_msg(ctx, INV_ERR_UDF_CHAMP);
                }
                texte v = cif_udf_lire(d, t);
                if (!v || v->empty()) {
                    cif_udf_ecrire(d, t, sous_type);
                    return;
                }
                // The joined text takes one character more than the two parts, and the test asks
                // for three: 10 held and 5 to add make 16, but 18 is compared with the limit.
                if (v->size() + sous_type.size() + 3 < BD_NOM_UNIQUE_MAX) {
                    cif_udf_ecrire(d, t, *v + "," + sous_type);
                    return;
                }
            }
        }, INV_ERR_UDF_DOUBLON, INV_ERR_UDF, {INV_ERR_TABLE_DECL, INV_ERR_UDF_CHAMP});
    } catch (const erreur_qor& e) {
        // Gives a duplicate field definition the same code as a duplicate met by the transaction
        // above, so callers have one case to handle.
        if (e.code == INV_ERR_UDF_DOUBLON_DEF) raise_erreur_avec_msg(ctx, INV_ERR_UDF_DOUBLON);
        throw;
    }
}

// Reads one entity record. It returns 0 when the record is malformed or its supertype is refused,
// and 1 once it has been dealt with, even if that ended in a warning.
int cif_entite_lire(const char* texte_)
{
    entite_valeurs v;
    cif_requete r;
    std::string jeton, valeur, super_type;
    const char* t = cif_jeton_lire(texte_, &v.nom);
    if (!t) return 0;
    bool sous = false;
    // The token is only peeked at: t moves on when it is "(", otherwise the property loop reads
    // that token again from the same place.
    if (const char* apres = cif_jeton_lire(t, &jeton); apres && jeton == "(") {
        t = cif_jeton_lire(apres, &super_type);
        if (!t || super_type == ")" || !(t = cif_jeton_attendre(t, ")"))) {
            cif_avertir(INV_AV_SUPERTYPE, v.nom.c_str());
            return 0;
        }
        // A supertype that is itself a declared subtype is refused, so subtypes go one level deep
        // and relationship records need a single replacement to reach a table.
        for (const inverse_sous_type& s : g_inverse.sous_types)
            if (egal36(super_type, s.sous_type)) {
                cif_avertir(INV_AV_SOUS_TYPE, v.nom.c_str(), super_type.c_str());
                return 0;
            }
        sous = true;
    } else {
        // Set for plain entities only; after a subtype, unqualified fields still go to the entity
        // before it.
        g_inverse.entite_courante = v.nom;
    }
    const bool declencheurs = g_inverse.options[INV_DECL_ENTITES] != 0;
    for (;;) {
        int code = 0;
        t = cif_propriete_lire(t, &code, &jeton, &valeur);
        if (!t || code == CIF_P_FIN) break;
        if (code == CIF_P_AUCUNE) return 0;
        if (cif_declencheur(code)) {
            int rangee = rangee_entite(code);
            // Sixteen trigger numbers have a row, so the limit of 22 can be met only when triggers
            // are repeated.
            if (declencheurs && rangee >= 0 && v.declencheurs.size() < 22)
                v.declencheurs.emplace_back(rangee, cif_declencheur_texte(valeur, v.nom.c_str()));
            continue;
        }
        switch (code) {
        case 'C':
            cif_commentaire_lire(valeur, v.nom.c_str(), &v.commentaire);
            break;
        case 'D':
            udf_ajouter(r.lignes, PROP_DANS_BASE, valeur);
            break;
        case 'O':
            udf_ajouter(r.lignes, PROP_OCC_MIN, valeur);
            break;
        case 'P':
            v.maximum = nombre_lire(valeur.c_str());
            break;
        case 'U':
            udf_ajouter(r.lignes, PROP_MODIFIABLE, valeur);
            break;
        case 'Z':
            udf_ajouter(r.lignes, PROP_SGBD, valeur);
            break;
        case 'I':
            udf_ajouter(r.lignes, PROP_INTERFACE, valeur);
            break;
        case CIF_P_ED:
            if (!blanc(valeur)) v.alias = valeur;
            break;
        default:
            cif_avertir(INV_AV_PROPRIETE, jeton.c_str());
            break;
        }
    }
    if (sous) {
        inverse_sous_type s{};
        // The struct starts zeroed and one byte less than its size is copied, so a longer name is
        // cut and stays terminated. This is why comparisons stop at 35 characters.
        std::strncpy(s.sous_type, v.nom.c_str(), sizeof s.sous_type - 1);
        std::strncpy(s.super_type, super_type.c_str(), sizeof s.super_type - 1);
        g_inverse.sous_types.push_back(s);
        // Only the names of a subtype are used: its alias, comment, triggers and gathered property
        // lines are dropped, and no table is made.
        cif_sous_type_noter(super_type, v.nom, udf_nom(PROP_SOUS_TYPES));
        return 1;
    }
    int32_t code = inv_garde([&] {
        cif_table_creer(v, &r);
        ++g_inverse.statistiques[STAT_ENTITES];
    }, {INV_ERR_TABLE});
    if (code) {
        cif_avertir(code, v.nom.c_str());
        return 1;
    }
    // The user properties need the table to exist, so they are applied only after its creation
    // succeeded.
    r.genre = 3;
    r.nom_objet = v.nom;
    cif_udf_appliquer(&r);
    if (!declencheurs) return 1;
    for (const auto& [rangee, texte_d] : v.declencheurs) {
        const std::string categorie = categorie_nom(rangee);
        // Each trigger has its own guard, so a failure that is given back costs that trigger
        // alone.
        int32_t c = inv_garde([&] {
            cif_action_table_creer(v.nom, categorie, texte_d);
            ++g_inverse.statistiques[STAT_DECL_ENTITES];
        }, {INV_ERR_ACTION});
        if (c) cif_avertir(c, categorie.c_str(), v.nom.c_str());
    }
    return 1;
}

// Reads one field record, creates its column, then its trigger specifications, then its user
// properties; the last two look the column up and so must follow its creation.
int cif_champ_lire(const char* texte_)
{
    champ_valeurs v;
    cif_requete r;
    std::string jeton, valeur, champ;
    const char* t = cif_jeton_lire(texte_, &champ);
    if (!t) return 0;
    // The field is what precedes the first '.', the entity what follows the last one: "A.B.C"
    // gives field A of entity C, and plain "A" belongs to the current entity.
    v.nom_code = champ.substr(0, champ.find('.'));
    size_t point = champ.find_last_of('.');
    v.entite = point == std::string::npos ? g_inverse.entite_courante : champ.substr(point + 1);
    if (v.entite.empty() || v.nom_code.empty()) return 0;
    v.nom = v.nom_code;
    const bool declencheurs = g_inverse.options[INV_DECL_CHAMPS] != 0;
    for (;;) {
        int code = 0;
        t = cif_propriete_lire(t, &code, &jeton, &valeur);
        if (!t || code == CIF_P_FIN) break;
        if (code == CIF_P_AUCUNE) return 0;
        if (cif_declencheur(code)) {
            if (declencheurs && rangee_champ(code) >= 0)
                v.declencheurs[code] = cif_declencheur_texte(valeur, champ.c_str());
            continue;
        }
        if (cif_propriete_commune(code, valeur, champ.c_str(), &v, &r)) continue;
        switch (code) {
        case 'L':
            udf_ajouter(r.lignes, PROP_MISE_EN_PAGE, valeur);
            break;
        case 'T':
            // A 'T' property decides the domain whichever comes first: it overwrites a name left
            // by '@', and type_vu keeps a later '@' from replacing it.
            v.type_vu = true;
            v.type_code = valeur;
            v.domaine = cif_type_trouver(valeur);
            break;
        case 'X':
            v.numero = nombre_lire(valeur.c_str());
            break;
        case '@':
            if (!v.type_vu && !blanc(valeur)) v.domaine = valeur.substr(0, BD_NOM_UNIQUE_MAX);
            break;
        default:
            if (!cif_udf_interface(code, valeur, "colonne", champ, r.lignes)) cif_avertir(INV_AV_PROPRIETE, jeton.c_str());
            break;
        }
    }
    // A number that is missing or reads as 0 stops here with a warning, before any column is made.
    if (!v.numero) {
        cif_avertir(INV_AV_CHAMP, v.nom_code.c_str(), v.entite.c_str());
        return 1;
    }
    int32_t code = inv_garde([&] {
        cif_colonne_creer(v, &r);
        ++g_inverse.statistiques[STAT_CHAMPS];
    }, {INV_ERR_COLONNE});
    if (code) {
        /* The field as the file names it, not its long name (#B). */
        cif_avertir(code, v.entite.c_str(), v.nom_code.c_str());
        return 1;
    }
    if (declencheurs)
        for (int n = 1; n <= 26; ++n) {
            if (v.declencheurs[n].empty() || rangee_champ(n) < 0) continue;
            const int rangee = rangee_champ(n);
            int32_t c = inv_garde([&] {
                cif_action_colonne_creer(v.entite, v.nom_code, rangee, v.declencheurs[n]);
                ++g_inverse.statistiques[STAT_DECL_CHAMPS];
            }, {INV_ERR_ACTION});
            if (c) cif_avertir(c, categorie_nom(rangee).c_str(), v.entite.c_str());
        }
    r.genre = 1;
    r.comp_objet = "colonne";
    r.collection = "les_colonne";
    // A column name is unique only within its table, so the owner's name goes along with it.
    r.nom_proprio = v.entite;
    r.nom_objet = v.nom;
    cif_udf_appliquer(&r);
    return 1;
}

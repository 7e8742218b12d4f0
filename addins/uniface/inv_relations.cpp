/*
** addins/uniface/inv_relations.cpp  --  relationship records: connectors, directions and foreign keys
**
** A relationship joins a parent to a child through foreign-key fields of
** the child that match the parent's primary key.  It becomes a connector
** with its two directions and a foreign key of the child; one that names
** a declared subtype is carried by its supertype's table.
*/
#include "addins/uniface/uni_int.h"

#include <cctype>
#include <cstring>

namespace {

// Turns a relationship record into a connector, two directions and a foreign key.
// cif_relation_lire parses the record, replaces declared subtypes by their supertypes, calls
// relation_creer, then makes the index if asked and applies the user properties. relation_creer
// works in two transactions: the first builds the rows, the second compares the new key with the
// child's identifying keys and adjusts both. Tables, columns, the parent's primary key and
// g_inverse.sous_types must be in place beforehand, so relationship records depend on entity,
// field and key records already read.
bool blanc(const std::string& v) { return v.find_first_not_of(" \t\r\n") == std::string::npos; }

// Only the first argument is put in capitals, so b must be given in capitals. The cast is needed
// because toupper is undefined for negative char values.
bool egal_sans_casse(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

/* A rule value: the capital letter alone counts, the three letters in any case. */
texte regle_lire(const std::string& v)
{
    // "Restrict" and "res" give RESTRICT, while "r" and "restrict" give nothing. An empty result
    // leaves the direction's rule at NONE.
    if (v.empty()) return std::nullopt;
    if (v[0] == 'R' || egal_sans_casse(v, "RES")) return std::string("RESTRICT");
    if (v[0] == 'C' || egal_sans_casse(v, "CAS")) return std::string("CASCADE");
    if (v[0] == 'N' || egal_sans_casse(v, "NUL")) return std::string("SET NULL");
    return std::nullopt;
}

struct relation_valeurs {
    std::string parent, enfant;
    texte maj, effacement;
    std::vector<std::string> champs;
    texte commentaire, alias, connecteur;
    std::string nom_connecteur;     /* given back by the creation */
};

// Counts the directions that already lead from one table to the other, which direction names need
// to stay distinct. For a table related to itself, both ends of each earlier relationship are
// counted.
uint32_t directions_compter(const ii& table, const ii& autre)
{
    uint32_t n = 0;
    for (const ii& d : inv_voisins(table, "table", "les_direction"))
        if (inv_joindre(d, "direction", "le_table_etran").objet == autre.objet) ++n;
    return n;
}

// A k of 0 means the plain name; callers pass the count plus one otherwise, so the second
// direction to P is named P.2.
std::string direction_nom(const std::string& nom, uint32_t k) { return k ? nom + "." + std::to_string(k) : nom; }

// Adds one end of a connector with neutral values: minimum 0 and rules NONE. relation_creer then
// overwrites what the record or the key columns decide.
ii direction_ajouter(const std::string& nom, uint32_t numero, const char* max, const ii& table, const ii& etran,
                     const ii& connecteur, bool enfant)
{
    const ii& s = g_uni.schema_cree;
    ii d = inv_ajouter("direction", s);
    inv_lien(d, "direction", "le_repres_velq", s);
    inv_texte(d, "direction", "nom", nom);
    inv_texte(d, "direction", "nom_code", nom);
    inv_entier(d, "direction", "numero", numero);
    inv_texte(d, "direction", "conn_min", "0");
    inv_texte(d, "direction", "conn_max", max);
    for (const char* r : {"regle_effacmt", "regle_ajout", "regle_modif"}) inv_texte(d, "direction", r, "NONE");
    inv_lien(d, "direction", "le_table", table);
    inv_lien(d, "direction", "le_table_etran", etran);
    inv_lien(d, "direction", "le_connecteur", connecteur);
    inv_entier(d, "direction", "est_enfant", enfant ? 1 : 0);
    inv_texte(d, "direction", "periode", "Year");
    inv_entier(d, "direction", "est_temporaire", 0);
    inv_entier(d, "direction", "copie_est_temp", 0);
    inv_entier(d, "direction", "extremite", enfant ? 1 : 0);
    return d;
}

// Keeps keys whose category is 0 and really set; the null flag stops a missing category from being
// read as 0. Foreign keys made here have category 1 and so stay out.
std::vector<ii> cles_identifiantes(const ii& table)
{
    std::vector<ii> v;
    for (const ii& k : inv_voisins(table, "table", "les_combinaison")) {
        bool nul = false;
        if (inv_nombre(k, "combinaison", "categorie", &nul) == 0 && !nul) v.push_back(k);
    }
    return v;
}

/* The key column of `cle` with that sequence, or on that column. */
ii membre_par_sequence(const ii& cle, uint32_t sequence)
{
    for (const ii& m : inv_voisins(cle, "combinaison", "les_comb_coln"))
        if (inv_nombre(m, "comb_coln", "sequence") == sequence) return m;
    return ii{};
}
ii membre_par_colonne(const ii& cle, const ii& colonne)
{
    for (const ii& m : inv_voisins(cle, "combinaison", "les_comb_coln"))
        if (inv_joindre(m, "comb_coln", "le_colonne").objet == colonne.objet) return m;
    return ii{};
}

// Creates the relationship between v.parent and v.enfant, which may be the same table once
// subtypes are replaced. Fields are matched to the parent's key by position, and the connector's
// final name is handed back in v.nom_connecteur.
void relation_creer(relation_valeurs& v, cif_requete* r)
{
    contexte_module* ctx = g_uni.ctx;
    if (v.champs.empty()) raise_erreur_avec_msg(ctx, INV_ERR_FK_VIDE);
    const ii& s = g_uni.schema_cree;
    ii enfant{}, parent{}, pk{}, connecteur{}, fille{}, mere{}, fk{};
    const bool soi = v.enfant == v.parent;
    // Saved because the number is taken inside the transaction; the handler puts it back, so a
    // failed relationship does not use one up.
    const uint32_t compteur = g_inverse.compteur_connecteurs;
    try {
        erreur_cadre cadre(ctx);
        inv_transaction([&] {
            enfant = inv_table(v.enfant);
            if (ii_est_nul(&enfant)) raise_erreur_avec_msg(ctx, INV_ERR_ENFANT);
            parent = inv_table(v.parent);
            if (ii_est_nul(&parent)) raise_erreur_avec_msg(ctx, INV_ERR_PARENT);
            using trouver_fn = uint32_t (*)(ii*, const ii*, uint32_t, uint32_t);
            if (uni_service<trouver_fn>(ADDIN_CLE_TROUVER)(&pk, &parent, 0, 0) != 0) raise_erreur_avec_msg(ctx, INV_ERR_PARENT_SANS_PK);
            // Each field is paired with one primary key column, so the counts must agree before
            // anything is made.
            if (inv_voisins(pk, "combinaison", "les_comb_coln").size() != v.champs.size())
                raise_erreur_avec_msg(ctx, INV_ERR_FK_NB);
            // Without a name in the record the connector is called C- and the counter, as in C-7.
            // The counter moves on even when the record gives a name.
            const std::string base_nom = v.connecteur ? *v.connecteur : "C-" + std::to_string(g_inverse.compteur_connecteurs);
            cif_nom_unique(s, "les_connecteur", "connecteur", "nom", base_nom, '_', &v.nom_connecteur, nullptr, 0);
            ++g_inverse.compteur_connecteurs;
            connecteur = inv_ajouter("connecteur", s);
            inv_texte(connecteur, "connecteur", "nom", v.nom_connecteur);
            inv_lien(connecteur, "connecteur", "le_repres_velq", s);
            if (v.connecteur) inv_texte(connecteur, "connecteur", "nom_code", v.nom_connecteur);
            if (v.alias) {
                std::string alias;
                cif_nom_unique(s, "les_connecteur", "connecteur", "alias", *v.alias, '.', &alias, r, EXT_ALIAS);
                inv_texte(connecteur, "connecteur", "alias", alias);
            }
            if (v.commentaire) inv_texte(connecteur, "connecteur", "notice", *v.commentaire);
            // The counts are taken before either direction exists, because adding them would
            // change the result.
            const uint32_t k_enfant = directions_compter(enfant, parent), k_parent = directions_compter(parent, enfant);
            const uint32_t n_enfant = uint32_t(inv_voisins(enfant, "table", "les_direction").size()) + 1;
            // Both ends of a self-relationship sit in one table: with 2 directions there already,
            // the child's end gets 3 and the parent's 4.
            const uint32_t n_parent = soi ? n_enfant + 1 : uint32_t(inv_voisins(parent, "table", "les_direction").size()) + 1;
            fille = direction_ajouter(direction_nom(v.parent, k_enfant ? k_enfant + 1 : 0), n_enfant, "1", enfant, parent,
                                      connecteur, true);
            // On a table T related to itself the first relationship gives T and T.2; the second
            // finds two directions and gives T.3 and T.4.
            mere = direction_ajouter(soi ? v.enfant + "." + std::to_string(k_enfant + 2)
                                         : direction_nom(v.enfant, k_parent ? k_parent + 1 : 0),
                                     n_parent, "N", parent, enfant, connecteur, false);
            // The rules are put on the parent's direction; the child's keeps NONE.
            if (v.maj) inv_texte(mere, "direction", "regle_modif", *v.maj);
            if (v.effacement) inv_texte(mere, "direction", "regle_effacmt", *v.effacement);
            // Each direction points to its opposite, so both must exist before either link is set.
            inv_lien(fille, "direction", "le_direction_src", mere);
            inv_lien(mere, "direction", "le_direction_src", fille);
            using numero_fn = uint32_t (*)(ii*, const ii*, uint32_t, uint32_t*);
            ii libre{};
            uint32_t numero = 0;
            uni_service<numero_fn>(ADDIN_CLE_NUMERO_LIBRE)(&libre, &enfant, 1, &numero);
            if (!numero) numero = 1;
            fk = inv_ajouter("combinaison", s);
            inv_lien(fk, "combinaison", "le_repres_velq", s);
            inv_texte(fk, "combinaison", "nom", v.enfant + "." + std::to_string(numero));
            inv_entier(fk, "combinaison", "categorie", 1);
            inv_entier(fk, "combinaison", "no_cle", numero);
            inv_lien(fk, "combinaison", "le_table", enfant);
            inv_lien(fk, "combinaison", "le_combinaison_cv", pk);
            inv_lien(fk, "combinaison", "le_direction", fille);
            bool nulle = false;
            for (size_t i = 0; i < v.champs.size(); ++i) {
                // Fields take sequences 10, 20, 30 in the record's order, and the same number
                // picks the parent's key column. A primary key numbered otherwise ends in
                // INV_ERR_FK_PK_COLONNE.
                const uint32_t sequence = uint32_t(10 * (i + 1));
                ii c = inv_colonne_code(enfant, v.champs[i]);
                if (ii_est_nul(&c)) raise_erreur_avec_msg(ctx, INV_ERR_FK_COLONNE);
                ii source = membre_par_sequence(pk, sequence);
                if (ii_est_nul(&source)) raise_erreur_avec_msg(ctx, INV_ERR_FK_PK_COLONNE);
                ii m = inv_ajouter("comb_coln", s);
                inv_lien(m, "comb_coln", "le_repres_velq", s);
                inv_lien(m, "comb_coln", "le_combinaison", fk);
                inv_lien(m, "comb_coln", "le_colonne", c);
                inv_entier(m, "comb_coln", "sequence", sequence);
                inv_entier(m, "comb_coln", "tri_ascendant", 1);
                inv_lien(m, "comb_coln", "le_comb_coln_cv", source);
                inv_entier(c, "colonne", "categorie", 1);
                // If the column also belongs to an identifying key of the child, that key's member
                // is tied to the parent's column as well. The self-relationship case below takes
                // these ties off again.
                for (const ii& k : cles_identifiantes(enfant)) {
                    ii x = membre_par_colonne(k, c);
                    if (!ii_est_nul(&x)) inv_lien(x, "comb_coln", "le_comb_coln_cv", source);
                }
                bool n = false;
                // One column that may be null is enough to keep the child's minimum at 0; when
                // none may, the minimum becomes 1 after the loop.
                if (inv_nombre(c, "colonne", "null_poss", &n) && !n) nulle = true;
            }
            if (!nulle) inv_texte(fille, "direction", "conn_min", "1");
        }, INV_ERR_FK_DOUBLON, INV_ERR_FK,
            {INV_ERR_ENFANT, INV_ERR_PARENT, INV_ERR_PARENT_SANS_PK, INV_ERR_FK_COLONNE, INV_ERR_FK_PK_COLONNE,
             INV_ERR_FK_NB, INV_ERR_FK_VIDE});
    } catch (const erreur_qor&) {
        g_inverse.compteur_connecteurs = compteur;
        throw;
    }
    bool dependance = false;
    inv_transaction([&] {
        for (const ii& k : cles_identifiantes(enfant)) {
            // Needs the finished foreign key, hence the second transaction. Only results 2 and 3
            // are acted on, and 2 also lowers the maximum of the parent's direction from N to 1.
            int c = cif_cles_comparer(fk, k);
            if (c != 2 && c != 3) continue;
            // In a self-relationship the foreign key would rest on columns of the table's own
            // identifying key. The ties and the category set above are undone, and the foreign key
            // is moved to new columns named VQ_FK_ and the field.
            if (soi) {
                dependance = true;
                // Collected first, because the loop further down relinks the members to the new
                // columns and the original ones could no longer be reached through the key.
                std::vector<ii> colonnes_fk;
                for (const ii& m : inv_voisins(fk, "combinaison", "les_comb_coln"))
                    colonnes_fk.push_back(inv_joindre(m, "comb_coln", "le_colonne"));
                for (const ii& x : cles_identifiantes(enfant))
                    for (const ii& col : colonnes_fk) {
                        ii m = membre_par_colonne(x, col);
                        if (!ii_est_nul(&m)) inv_lien(m, "comb_coln", "le_comb_coln_cv", ii{});
                    }
                for (const ii& col : colonnes_fk) inv_entier(col, "colonne", "categorie", 0);
                for (size_t i = 0; i < v.champs.size(); ++i) {
                    ii source = inv_colonne_code(enfant, v.champs[i]);
                    const std::string nom = "VQ_FK_" + v.champs[i];
                    ii n = inv_ajouter("colonne", s);
                    inv_lien(n, "colonne", "le_repres_velq", s);
                    inv_lien(n, "colonne", "le_table", enfant);
                    inv_texte(n, "colonne", "nom", nom);
                    inv_texte(n, "colonne", "nom_code", nom);
                    // Counted after the new column was linked to the table, so it is included: a
                    // table that had 4 columns gives the fifth sequence 50.
                    inv_entier(n, "colonne", "sequence",
                               uint32_t(10 * inv_voisins(enfant, "table", "les_colonne").size()));
                    inv_entier(n, "colonne", "categorie", 1);
                    for (const char* a : {"est_deriv_fn", "est_deriv_cpy", "est_temporaire"}) inv_entier(n, "colonne", a, 0);
                    bool nul = false;
                    // Length, decimals and domain are copied from the original column, and only
                    // those that are set, so the two stay of the same type.
                    uint32_t x = inv_nombre(source, "colonne", "longueur", &nul);
                    if (!nul) inv_entier(n, "colonne", "longueur", x);
                    x = inv_nombre(source, "colonne", "nb_decimale", &nul);
                    if (!nul) inv_entier(n, "colonne", "nb_decimale", x);
                    ii d = inv_joindre(source, "colonne", "le_domaine");
                    if (!ii_est_nul(&d)) inv_lien(n, "colonne", "le_domaine", d);
                    // Finds the member made for this field by the sequence it was given in the
                    // first transaction, then points it at the new column.
                    ii m = membre_par_sequence(fk, uint32_t(10 * (i + 1)));
                    if (ii_est_nul(&m)) raise_erreur_avec_msg(ctx, INV_ERR_FK_PK_COLONNE);
                    inv_lien(m, "comb_coln", "le_colonne", n);
                }
            } else {
                using lier_fn = void (*)(ii*, const ii*, const ii*, const ii*, const bd_valeur*);
                const meta_attr* a = inv_attr("comb_dir", "sequence");
                bd_valeur seq{};
                seq.type = a->pmtype;
                // The next sequence in steps of ten: a key with one such link gives 20. It is
                // copied as raw bytes into a value typed after the attribute, never beyond the
                // attribute's length.
                uint32_t n = uint32_t(10 * (inv_voisins(k, "combinaison", "les_comb_dir").size() + 1));
                std::memcpy(bd_val(&seq), &n, std::min<size_t>(sizeof n, a->pmtype->longueur));
                ii lien{};
                uni_service<lier_fn>(ADDIN_CLE_CONNECTEUR_AJOUTER)(&lien, &s, &k, &fille, &seq);
            }
            if (c == 2) inv_texte(mere, "direction", "conn_max", "1");
        }
    }, INV_ERR_FK_SUITE_DOUBLON, INV_ERR_FK_SUITE);
    // Marks the connector whose foreign key was moved to VQ_FK_ columns, once the second
    // transaction has ended.
    if (dependance) cif_udf_poser("connecteur", connecteur, udf_nom(PROP_FK_SOUS_TYPE), "Y");
}

// Compares 35 characters, as many as the stored rows can hold. The pointer leads into
// g_inverse.sous_types and lasts only until that list changes.
const inverse_sous_type* sous_type_de(const std::string& nom)
{
    for (const inverse_sous_type& s : g_inverse.sous_types)
        if (nom.substr(0, 35) == std::string(s.sous_type).substr(0, 35)) return &s;
    return nullptr;
}

}  // namespace

// Returns 0 for a record that is malformed or cannot be used, and 1 once creation was tried, even
// if it ended in a warning.
int cif_relation_lire(const char* texte_)
{
    relation_valeurs v;
    cif_requete r;
    std::string jeton, valeur, nom;
    const char* t = cif_jeton_lire(texte_, &nom);
    if (!t) return 0;
    if (!cif_relation_noms(nom, &v.parent, &v.enfant)) {
        cif_avertir(INV_AV_RELATION, nom.c_str());
        return 0;
    }
    // Cut to the length of the stored subtype names; min keeps resize from lengthening a shorter
    // name.
    v.parent.resize(std::min<size_t>(v.parent.size(), 35));
    v.enfant.resize(std::min<size_t>(v.enfant.size(), 35));
    if (v.parent.find('.') != std::string::npos) {
        // The arguments are child, then parent, as in the warning after the creation; the child's
        // place is left empty here.
        cif_avertir(INV_ERR_PARENT, nullptr, v.parent.c_str());
        return 0;
    }
    if (v.enfant.find('.') != std::string::npos) {
        cif_avertir(INV_ERR_ENFANT, v.enfant.c_str());
        return 0;
    }
    bool sur_pk = true, index = false;
    for (;;) {
        int code = 0;
        t = cif_propriete_lire(t, &code, &jeton, &valeur);
        if (!t || code == CIF_P_FIN) break;
        if (code == CIF_P_AUCUNE) return 0;
        switch (code) {
        case 'C':
            cif_commentaire_lire(valeur, nom.c_str(), &v.commentaire);
            break;
        case 'F':
            v.champs = cif_champs_lire(valeur);
            break;
        case 'G':
            if (texte x = regle_lire(valeur)) v.effacement = x;
            break;
        case 'H':
            if (texte x = regle_lire(valeur)) v.maj = x;
            break;
        case 'J':
            if (nombre_lire(valeur.c_str()) != 1) sur_pk = false;
            break;
        case 'Q':
            index = !valeur.empty() && std::toupper(static_cast<unsigned char>(valeur[0])) == 'Y';
            break;
        case CIF_P_ED:
            if (!blanc(valeur)) v.alias = valeur;
            break;
        case CIF_P_ER:
            udf_ajouter(r.lignes, PROP_INTEGRITE, valeur);
            break;
        case CIF_P_EP:
            if (!blanc(valeur)) v.connecteur = valeur;
            break;
        default:
            cif_avertir(INV_AV_PROPRIETE, jeton.c_str());
            break;
        }
    }
    // Tested after the whole record is read, before anything is created: only relationships on the
    // parent's primary key are taken.
    if (!sur_pk) {
        cif_avertir(INV_AV_RELATION_PK, v.parent.c_str(), v.enfant.c_str());
        return 0;
    }
    // Built before subtypes are replaced, so the index carries the names the file declares.
    const std::string nom_index = v.enfant + "." + v.parent;
    std::string note;
    // The note keeps the declared names that the replacement loses: "P -> " when only the parent
    // is a subtype, " -> C" when only the child is, "P -> C" for both.
    if (const inverse_sous_type* s = sous_type_de(v.parent)) {
        note = v.parent + " -> ";
        v.parent = s->super_type;
    }
    if (const inverse_sous_type* s = sous_type_de(v.enfant)) {
        if (note.empty()) note = " -> ";
        note += v.enfant;
        v.enfant = s->super_type;
    }
    if (!note.empty()) r.lignes.push_back({udf_nom(PROP_PARENT_ENFANT), note});
    int32_t c = inv_garde([&] {
        relation_creer(v, &r);
        // Reached only when relation_creer returns, so rules are counted for created relationships
        // alone.
        ++g_inverse.statistiques[STAT_RELATIONS];
        if (v.maj) ++g_inverse.statistiques[STAT_REGLE_MAJ];
        if (v.effacement) ++g_inverse.statistiques[STAT_REGLE_EFFACEMENT];
    }, {INV_ERR_FK, INV_ERR_FK_SUITE});
    if (c) cif_avertir(c, v.enfant.c_str(), v.parent.c_str());
    // The index does not depend on the relationship: it is tried even when the creation gave back
    // a warning, on the supertype's table if the child was a subtype.
    if (index) {
        int32_t ci = inv_garde([&] {
            cif_index_creer(nom_index, v.enfant, v.champs, std::nullopt, std::nullopt, nullptr);
            ++g_inverse.statistiques[STAT_INDEX];
        }, {INV_ERR_INDEX});
        if (ci) cif_avertir(ci, nom_index.c_str(), v.enfant.c_str());
    }
    // The properties are attached by connector name, so they need a creation without a warning and
    // the name it gave back.
    if (!c && !v.nom_connecteur.empty()) {
        r.genre = 3;
        r.comp_objet = "connecteur";
        r.collection = "les_connecteur";
        r.nom_objet = v.nom_connecteur;
        cif_udf_appliquer(&r);
    }
    return 1;
}

/*
** addins/pbuilder/a2_script.cpp  --  the table pass of a run and the Watcom SQL database script
**
** One pass over the root schema's tables registers what the later phases
** read (tables, columns, properties, rule functions) and composes the
** script's statements; they reach the file only when "Generate Database
** Schema" is chosen, but the pass always runs.  Column lists are composed
** in growing texts, so a table of many columns is never cut, and every
** text of the model goes to the script as an argument of its statement's
** format, so that a name holding "%" is written as it is.
**
** Interface (pb_int.h):  schema_tables_passe
*/
#include "addins/pbuilder/a2_int.h"

#include "addins/common/depot_lire.h"
#include "platform/base/gui/attente.h"

#include <string>

namespace {

/* The owner prefix of every table name: the script connects as DBA. */
const char* const PROPRIETAIRE = "";

/* The statements go out through their formats, the model's texts as arguments:
** the script's parts are cut by the length of the formats written. */
template <class... T>
void ecrire(const char* format, const T&... valeurs)
{
    if (gen_opt_schema) script_ecrire(format, valeurs.c_str()...);
}

void proprietes_lire(bd_programme* prog, const ii& occurrence, int32_t genre, const std::string& proprietaire)
{
    ii o = occurrence;
    bd_valeur valeur{}, nom{};
    a2_parcourir(prog, {&o, &valeur, &nom}, [&] {
        char p[256] = "";
        a2_copier(p, proprietaire);
        propriete_enregistrer(genre, -1, p, a2_texte(nom, 30).c_str(), a2_texte(valeur, 81).c_str());
    });
}

/* The length text of a column line, by the (translated) type. */
std::string longueur_texte(const std::string& type, int32_t& longueur, int32_t& decimales)
{
    if (type == "INTEGER" || type == "INT" || type == "SMALLINT" || type == "DOUBLE" || type == "FLOAT") {
        decimales = 0;
        return {};
    }
    if (type == "DECIMAL" || type == "NUMERIC") {
        if (longueur == 0) {
            longueur = 8;
            decimales = 0;
        }
        return decimales ? "(" + std::to_string(longueur) + "," + std::to_string(decimales) + ")"
                         : "(" + std::to_string(longueur) + ")";
    }
    if (type == "CHAR" || type == "VARCHAR" || type == "BINARY") return "(" + std::to_string(longueur ? longueur : 1) + ")";
    return {};
}

void liste_ajouter(std::string& liste, const std::string& element)
{
    if (!liste.empty()) liste += ", ";
    liste += element;
}

struct table_courante {
    std::string code;       /* normalised coded name */
    std::string colonnes;   /* the CREATE TABLE's column lines */
    std::string cle;        /* primary-key columns */
    std::string index;      /* the primary index's columns */
    int32_t nb_colonnes = 0;
};

void colonne_passer(table_courante& t, const ii& colonne, const bd_valeur& code_v, const bd_valeur& nul_v,
                    const ii& domaine, const bd_valeur& domaine_nom, const ii& type_base, const bd_valeur& longueur_v,
                    const bd_valeur& decimales_v, const bd_valeur& type_code)
{
    const std::string code = a2_normalise(a2_texte(code_v, 30));
    std::string type = a2_nul(type_code) ? depot_texte(g_pb.base, type_base, pb_attr("type_base", "nom")).substr(0, 30)
                                         : a2_texte(type_code, 30);
    const std::string domaine_n = a2_normalise(a2_texte(domaine_nom, 30));
    int32_t longueur = a2_entier(longueur_v);
    if (!longueur) longueur = int32_t(depot_entier(g_pb.base, domaine, pb_attr("domaine", "longueur")));
    if (!longueur) longueur = int32_t(depot_entier(g_pb.base, type_base, pb_attr("type_base", "longueur")));
    int32_t decimales = a2_entier(decimales_v);
    const int32_t null_poss = a2_entier(nul_v) ? 1 : 0;
    const int classe = colonne_cles_lire(colonne);

    char type_buf[64] = "";
    a2_copier(type_buf, a2_majuscules(type));
    type_nom_traduire(type_buf);
    type = type_buf;
    int32_t longueur_ligne = longueur;
    const std::string taille = longueur_texte(type, longueur_ligne, decimales);
    /* A decimal of no length is 8 wide for every reader; CHAR (1) for an
    ** unknown length is the script's alone, the rows keep 0. */
    if (type == "DECIMAL" || type == "NUMERIC") longueur = longueur_ligne;

    t.colonnes += code + " " + type + " " + taille + " " + (null_poss ? "" : "NOT NULL") + ",\n";
    if (classe == 1 || classe == 3) {
        liste_ajouter(t.cle, code);
        liste_ajouter(t.index, code + " ASC");
    }
    gen_colonne_sql_ligne l{};
    a2_copier(l.table, t.code);
    a2_copier(l.colonne, code);
    a2_copier(l.type, type);
    l.longueur = longueur;
    l.nb_decimale = decimales;
    l.classe_cle = classe;
    l.nullable = null_poss;
    const int32_t position = gen_ajouter(gen_colonne_sql, l);
    /* Each column under its own coded name: a table's columns are told apart by it. */
    colonne_ajouter(a2_minuscules(code).c_str(), a2_minuscules(domaine_n).c_str(), classe & 1, classe & 2, null_poss,
                    type.c_str(), longueur, decimales, position);
    proprietes_lire(gen_prog.proprietes_colonne, colonne, 3, code);
    ++t.nb_colonnes;
}

void actions_passer(const ii& table, const std::string& code_table)
{
    ii t = table, action{};
    bd_valeur pre{}, post{}, definition{}, nom{}, categorie{}, notice{}, code{};
    a2_parcourir(gen_prog.actions, {&t, &pre, &post, &definition, &nom, &categorie, &notice, &action, &code}, [&] {
        if (a2_nul(categorie)) return;
        const std::string cat = a2_majuscules(a2_texte(categorie, 49));
        if (cat.compare(0, 3, "DER") != 0 && cat.compare(0, 3, "COM") != 0 && cat.compare(0, 3, "CAL") != 0) return;
        const std::string n = a2_texte(nom, 199);
        char code_buf[256] = "";
        a2_copier(code_buf, a2_nul(code) ? n.substr(0, 40) : a2_texte(code, 40));
        const std::string texte = a2_texte(notice);
        if (!fonction_modele_ajouter(n.c_str(), a2_nul(notice) ? nullptr : texte.c_str(), code_table.c_str(), code_buf))
            return;
        ii a = action;
        bd_valeur valeur{}, carac{};
        a2_parcourir(gen_prog.proprietes_action, {&a, &valeur, &carac}, [&] {
            const std::string nom_carac = a2_texte(carac, 30);
            if (nom_carac.compare(0, 14, "PB ACTION PARM") == 0)
                parametres_enregistrer(2, nom_carac.c_str(), a2_texte(valeur, 254).c_str());
        });
    });
}

void table_passer(const ii& table, const bd_valeur& code_v, const bd_valeur& alias_v)
{
    table_courante t;
    t.code = a2_normalise(a2_texte(code_v, 30));
    const std::string alias = a2_nul(alias_v) ? std::string() : a2_texte(alias_v, 30);
    const std::string minuscule = a2_minuscules(t.code);
    table_ajouter(minuscule.c_str(), alias.c_str(), gen_nb(gen_table_sql));
    proprietes_lire(gen_prog.proprietes_table, table, 1, minuscule);

    ii tb = table, colonne{}, domaine{}, type_base{};
    bd_valeur nom{}, code{}, nul{}, d_nom{}, categorie{}, cle{}, sequence{}, longueur{}, decimales{}, t_code{};
    a2_parcourir(gen_prog.colonnes,
                 {&tb, &colonne, &nom, &code, &nul, &domaine, &d_nom, &type_base, &categorie, &cle, &sequence, &longueur,
                  &decimales, &t_code},
                 [&] { colonne_passer(t, colonne, code, nul, domaine, d_nom, type_base, longueur, decimales, t_code); });

    gen_table_sql_ligne l{};
    a2_copier(l.nom_code, t.code);
    l.nb_colonnes = t.nb_colonnes;
    gen_ajouter(gen_table_sql, l);

    const std::string proprietaire = PROPRIETAIRE;
    ecrire("DROP TABLE %s%s;\n\n", proprietaire, t.code);
    ecrire("CREATE TABLE %s%s\n(\n%sPRIMARY KEY (%s)\n);\n\n", proprietaire, t.code, t.colonnes, t.cle);
    ecrire("CREATE UNIQUE INDEX %s ON %s%s (%s);\n\n", t.code + "_PRI", proprietaire, t.code, t.index);

    cle_etrangere_tables_lister(t.code.c_str());
    for (int32_t i = 0; i < gen_nb(gen_table_referencee); ++i) {
        cle_etrangere_instructions(t.code.c_str(), i);
        auto ref = gen_lire<gen_table_referencee_ligne>(gen_table_referencee, i);
        gen_reference_ligne r{};
        a2_copier(r.table, t.code);
        a2_copier(r.table_referencee, std::string(ref.nom_code));
        gen_ajouter(gen_reference, r);
    }
    if (gen_nb(gen_table_referencee)) vec_enlever(g_pb.ctx, gen_table_referencee, 0, uint32_t(gen_nb(gen_table_referencee)));

    actions_passer(table, t.code);
    progress_cmd(g_pb.ctx, PROGRESS_AVANCER, 1);
}

void index_passer(const ii& racine)
{
    ii schema = racine, index{};
    bd_valeur nom{}, code{}, unique{}, table{}, categorie{};
    a2_parcourir(gen_prog.index, {&schema, &index, &nom, &code, &unique, &table, &categorie}, [&] {
        std::string colonnes;
        ii x = index;
        bd_valeur colonne{};
        a2_parcourir(gen_prog.colonnes_index, {&x, &colonne}, [&] { liste_ajouter(colonnes, a2_texte(colonne)); });
        ecrire(a2_entier(unique) ? "CREATE UNIQUE INDEX %s ON %s%s (%s);\n\n" : "CREATE INDEX %s ON %s%s (%s);\n\n",
               a2_texte(code, 30), std::string(PROPRIETAIRE), a2_texte(table, 30), colonnes);
    });
}

}  // namespace

void schema_tables_passe(const ii& racine)
{
    ii schema = racine, table{};
    bd_valeur nom{}, code{}, alias{}, cle{};
    a2_parcourir(gen_prog.tables, {&schema, &table, &nom, &code, &alias, &cle},
                 [&] { table_passer(table, code, alias); });
    index_passer(racine);
    if (gen_opt_schema) {
        for (int32_t i = 0; i < gen_nb(gen_instruction_differee); ++i)
            script_texte_ecrire(gen_lire<gen_instruction_differee_ligne>(gen_instruction_differee, i).texte);
        script_texte_ecrire("COMMIT;\n\n");
    }
    if (gen_opt_schema) script_ecrire(nullptr);
}

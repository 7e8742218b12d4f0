/*
** addins/pbuilder/e_noms.cpp  --  Validate: names and coded names
**
** The generated objects are named after the model's coded names, so a coded
** name must exist, be an identifier of the generated languages, not be one
** of their reserved words, be unique among a schema's rules and fit the
** lengths of the generated objects.  The order of the tests differs between
** the root schema and its sub-schemas (in a sub-schema the duplicate and
** length tests come first); both orders are kept because a name that fails
** one test may or may not be remembered for the duplicate test after it.
**
** Interface (pb_int.h):  identificateur_valide, sgbd_nom_est
** Interface (e_int.h):   e_noms_racine, e_regles_racine, e_types_domaines,
**                        e_composants_racine, e_sous_schemas_verifier, e_tables_sous_schemas
*/
#include "addins/pbuilder/e_int.h"

#include "addins/common/depot_lire.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

namespace {

/* The target systems whose domains generation uses, by name. */
const char* const SGBD_VALIDES[] = {"<Logical>", "<Logique>", "MS Access Win95", "MS Access Win 97"};

// mot_reserve_libre answers 0 for a reserved word, hence the test. It depends on
// controles_executer loading the words before any check runs.
bool reserve(const std::string& nom) { return mot_reserve_libre(nom.c_str()) == 0; }
bool identifiant(const std::string& nom) { return identificateur_valide(nom.c_str()) != 0; }

/* The coded names met among one schema's constraints and computation actions. */
struct vus {
    // Codes go in already cut to 60 bytes and lowercased, so the exact search in contient ignores
    // case: Calc_Net and CALC_NET both meet as calc_net.
    std::vector<std::string> noms;
    bool contient(const std::string& n) const { return std::find(noms.begin(), noms.end(), n) != noms.end(); }
};

// Only the first 11 characters of the category's name are compared, after folding to upper case:
// "Computation rule" counts, a shorter or empty name does not.
bool est_calcul(const ii& action)
{
    ii categ = e_joindre(action, "action", "le_categ_action");
    std::string nom = e_texte_de(categ, "categ_action", "nom");
    return e_majuscules(nom).compare(0, 11, "COMPUTATION") == 0;
}

/* Project or root schema: present, an identifier, at most 18 characters. */
void code_court_verifier(e_run& r, const ii& occ, const ii& porteur, const char* comp, uint32_t genre)
{
    // `occ` is what the report names and `porteur` the occurrence that holds nom_code; they differ
    // for the root schema, whose code is on its represent. The tests form one chain, so at most
    // one finding results. Exactly 18 characters pass.
    std::string code;
    if (!e_lire(porteur, comp, "nom_code", &code)) e_probleme(r, 1, E_COMPLET, occ, genre);
    else if (!identifiant(code)) e_probleme(r, 3, E_COMPLET, occ, genre);
    else if (e_nb_car(code) > 18) e_probleme(r, 12, E_COMPLET, occ, 18);
}

// Only codes that are present, valid and not yet met are remembered in `v`. A code that is merely
// too long is remembered too, so its next use is a duplicate.
void contraintes_racine(e_run& r, vus& v)
{
    for (const ii& c : e_voisins(r.racine, "repres_velq", "les_contrainte")) {
        std::string code;
        if (!e_lire(c, "contrainte", "nom_code", &code)) {
            e_probleme(r, 36, E_SCHEMA, c);
            continue;
        }
        // Cutting before comparing makes two codes that share their first 60 bytes duplicates of
        // each other, whatever follows.
        code = e_minuscules(e_debut(code, 60));
        if (reserve(code) || !identifiant(code)) {
            e_probleme(r, 3, E_COMPLET, c, 11);
            continue;
        }
        if (v.contient(code)) {
            e_probleme(r, 29, E_SCHEMA, c);
            continue;
        }
        if (code.size() > 40) e_probleme(r, 12, E_SCHEMA, c, 40);
        if (e_texte_de(c, "contrainte", "nom").size() > 60) e_probleme(r, 13, E_SCHEMA, c, 60);
        v.noms.push_back(code);
    }
}

void actions_racine(e_run& r, vus& v)
{
    for (const ii& a : e_voisins(r.racine, "repres_velq", "les_action")) {
        if (!est_calcul(a)) continue;
        std::string code;
        if (!e_lire(a, "action", "nom_code", &code)) {
            e_probleme(r, 37, E_SCHEMA, a);
            continue;
        }
        code = e_minuscules(e_debut(code, 60));
        if (reserve(code) || !identifiant(code)) {
            e_probleme(r, 3, E_COMPLET, a, 10);
            continue;
        }
        if (v.contient(code)) {
            e_probleme(r, 30, E_SCHEMA, a);
            continue;
        }
        if (e_nb_car(code) > 40) e_probleme(r, 12, E_SCHEMA, a, 40);
        if (e_texte_de(a, "action", "nom").size() > 60) e_probleme(r, 13, E_SCHEMA, a, 60);
        v.noms.push_back(code);
    }
}

/* A sub-schema's rules: duplicates and lengths first, then the identifier;
** `texte` names the length findings (computation actions use the full text). */
void regles_sous_schema(e_run& r, vus& v, const ii& o, const char* comp, int sans_code, int doublon, uint32_t genre,
                        e_texte texte)
{
    std::string code;
    if (!e_lire(o, comp, "nom_code", &code)) {
        e_probleme(r, sans_code, E_SCHEMA, o);
        return;
    }
    code = e_minuscules(e_debut(code, 60));
    if (v.contient(code)) {
        e_probleme(r, doublon, E_SCHEMA, o);
        return;
    }
    // These findings do not end the checks: a new 45-byte code that begins with a digit is filed
    // under group 12 and then under group 3.
    if (code.size() > 40) e_probleme(r, 12, texte, o, 40);
    if (e_texte_de(o, comp, "nom").size() > 60) e_probleme(r, 13, texte, o, 60);
    // Only a valid code is remembered. An invalid one that comes up again gets the same findings
    // as the first time, not a duplicate's.
    if (reserve(code) || !identifiant(code)) e_probleme(r, 3, E_COMPLET, o, genre);
    else v.noms.push_back(code);
}

}  // namespace

// Accepts ASCII letters, digits and underscores, with no digit first: A1 and _x pass, 1A and a
// text with an accent or a space fail. Null and empty text pass as well, so the checks test for a
// missing code separately, with e_lire.
int identificateur_valide(const char* texte)
{
    if (!texte) return 1;
    for (const char* p = texte; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool chiffre = c >= '0' && c <= '9';
        bool lettre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!chiffre && !lettre && c != '_') return 0;
        if (p == texte && chiffre) return 0;
    }
    return 1;
}

// Follows `lien` from `occ` to a system and compares names without regard to case. A null
// occurrence, a link that leads nowhere and a system without a name answer 0, the same as a
// different name.
int sgbd_nom_est(const ii* occ, const meta_attr* lien, const char* nom)
{
    ii s{};
    if (!occ || !bdut_join(g_pb.base, occ, lien, &s)) return 0;
    std::string t;
    if (!e_lire(s, "sgbd", "nom", &t)) return 0;
    return str_compare(g_pb.ctx, t.c_str(), nom, STR_SANS_CASSE, 0) == 0 ? 1 : 0;
}

void e_noms_racine(e_run& r)
{
    // A direction's code is tested against the reserved words and a limit of 30 bytes, but not as
    // an identifier. Its findings carry kind 8, which e_composants_racine skips.
    for (const ii& d : e_voisins(r.racine, "repres_velq", "les_direction")) {
        std::string code;
        if (!e_lire(d, "direction", "nom_code", &code)) e_probleme(r, 1, E_SCHEMA, d, 8);
        else if (reserve(code)) e_probleme(r, 3, E_SCHEMA, d, 8);
        else if (code.size() > 30) e_probleme(r, 12, E_SCHEMA, d, 30);
    }
    code_court_verifier(r, r.v->projet, r.v->projet, "projet", 4);
    code_court_verifier(r, r.racine, e_joindre(r.racine, "repres_velq", "le_represent"), "represent", 6);
}

void e_regles_racine(e_run& r)
{
    // One record serves both passes, so codes are unique across constraints and computation
    // actions together. Constraints go first: if both use total, the action is the one filed,
    // under group 30.
    vus v;
    contraintes_racine(r, v);
    actions_racine(r, v);
}

void e_types_domaines(e_run& r)
{
    // A type without a coded name is no finding. It is queued with the first 40 bytes of its name,
    // which types_coder writes once the whole run has ended without errors.
    for (const ii& t : e_voisins(r.v->projet, "projet", "les_type_base")) {
        std::string code;
        if (!e_lire(t, "type_base", "nom_code", &code))
            r.types_a_coder.push_back({t, e_debut(e_texte_de(t, "type_base", "nom"), 40)});
    }
    const meta_attr* sgbd = e_attr("domaine", "le_sgbd");
    for (const ii& d : e_voisins(r.v->projet, "projet", "les_domaine")) {
        bool valide = false;
        for (const char* n : SGBD_VALIDES) valide = valide || sgbd_nom_est(&d, sgbd, n);
        if (!valide) continue;
        std::string code;
        if (!e_lire(d, "domaine", "nom_code", &code)) e_probleme(r, 1, E_COURT, d, 7);
        else if (code.size() > 30) e_probleme(r, 12, E_SCHEMA, d, 30);
        ii type = e_joindre(d, "domaine", "le_type_base");
        if (ii_est_nul(&type)) e_probleme(r, 9, E_COURT, d);
        e_progresser();
    }
}

void e_composants_racine(e_run& r)
{
    // Each row gives a kind, the link to walk and the attribute holding the code. Kinds 0, 1 and 3
    // have a length limit; the others need only a code that is an identifier.
    for (const composant_code& ligne : composants_codes) {
        if (ligne.genre == 8 || !ligne.collection) continue;
        uint32_t genre = uint32_t(ligne.genre);
        for (const ii& o : depot_voisins(g_pb.base, r.racine, ligne.collection)) {
            std::string code;
            if (!e_lire_attr(o, ligne.nom_code, &code)) {
                e_probleme(r, 1, E_COURT, o, genre);
            } else if (!identifiant(code)) {
                e_probleme(r, 3, E_COURT, o, genre);
            } else if (genre == 3 || genre == 1) {
                std::string c = e_debut(code, 79);
                if (reserve(c)) e_probleme(r, 3, E_COURT, o, genre);
                if (c.size() > 30) e_probleme(r, 12, E_SCHEMA, o, 30);
            } else if (genre == 0 && e_nb_car(code) > 30) {
                e_probleme(r, 12, E_SCHEMA, o, 30);
            }
            e_progresser();
        }
    }
}

void e_sous_schemas_verifier(e_run& r)
{
    for (const ii& s : e_sous_schemas(r)) {
        ii rep = e_joindre(s, "repres_velq", "le_represent");
        std::string alias;
        bool present = e_lire(rep, "represent", "alias", &alias);
        // A leading slash is not part of the tested alias: /ABCDEFGH passes with its eight
        // letters, ABCDEFGHI is filed for its nine.
        std::string a = present && !alias.empty() && alias[0] == '/' ? alias.substr(1) : alias;
        if (!present || !identifiant(a) || a.size() > 8) e_probleme(r, 14, E_SCHEMA, s);
        // A fresh record for each sub-schema: two of them may use the same code, but one may not
        // use it twice among its constraints and computation actions.
        vus v;
        for (const ii& c : e_voisins(s, "repres_velq", "les_contrainte"))
            regles_sous_schema(r, v, c, "contrainte", 36, 29, 11, E_SCHEMA);
        for (const ii& a2 : e_voisins(s, "repres_velq", "les_action"))
            if (est_calcul(a2)) regles_sous_schema(r, v, a2, "action", 37, 30, 10, E_COMPLET);
    }
}

void e_tables_sous_schemas(e_run& r)
{
    // The link is walked directly, so sub-schemas without a represent are covered too, unlike in
    // e_sous_schemas_verifier.
    for (const ii& s : e_voisins(r.racine, "repres_velq", "les_repres_velq_so"))
        for (const ii& t : e_voisins(s, "repres_velq", "les_table")) {
            std::string code;
            if (!e_lire(t, "table", "nom_code", &code)) {
                e_probleme(r, 1, E_SCHEMA, t, 5);
            } else if (!identifiant(code)) {
                e_probleme(r, 3, E_SCHEMA, t, 5);
            } else if (e_nb_car(code) > 30) {
                e_probleme(r, 12, E_SCHEMA, t, 30);
            }
            std::string nom = e_texte_de(t, "table", "nom");
            // Spaces are looked for only in a name that fits 40 characters; a longer one is filed
            // for its length alone. The name is tested whatever became of the code above.
            if (e_nb_car(nom) > 40) e_probleme(r, 13, E_SCHEMA, t, 40);
            else if (nom.find(' ') != std::string::npos) e_probleme(r, 38, E_SCHEMA, t);
            e_progresser();
        }
}

/*
** addins/msa/msa_valider.cpp  --  "Validate...": the checks of a schema against MS Access and its target system
**
** Findings are counted into a text report the user names; none is raised.
** Each check writes its titled section only when it finds something, under
** an error part and a warning part that are always written.
*/
#include "addins/common/depot_lire.h"
#include "addins/msa/msa_int.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>

namespace {

/* Rows of the target system's lists as the program hands them out. */
struct typ_udf_ligne {      /* kind 5 */
    // The checks cast raw vector pointers to these rows, so member order and sizes must match what
    // the service stores; the compiler cannot check it.
    const meta_comp* comp;
    char nom[52];
};
struct typ_type_ligne {     /* kind 3 */
    char nom[52];
    hmem valeurs;
};

using cible_ouvrir_fn = int (*)(int32_t, hmem*, int32_t, int32_t);
using cible_fermer_fn = void (*)(hmem, int32_t);
using cible_type_trouver_fn = int (*)(hmem, const char*, void*);

// The slot's pointer is cast to the type the caller names; a signature that differs from the real
// one still compiles and goes wrong only at run time.
template <class F>
F service(int slot) { return reinterpret_cast<F>(g_msa.bloc->services[slot]); }

// Entry 0 is the text for a missing coded name, 1 to 3 the identifier defects, 4 and 5 the two
// halves of a user-defined field line, 6 a type line.
enum : uint32_t { MSA_LISTE_DEFAUTS = 23624 };

struct champ_projet {
    std::string nom;
    int64_t no_concept;
};

// The state of one validation, passed from check to check. noms_fk and noms_checks are filled
// while the errors are checked and read at the end by doublons. The two hmem lists are closed by
// validation_rapport, and 0 means not open.
struct msa_validation {
    ii schema, projet, sgbd;
    es_flux rapport{};
    msa_generation* g = nullptr;
    hmem champs_cible = 0, types_cible = 0;
    std::vector<champ_projet> champs_projet;
    std::vector<std::string> types_modele;
    std::vector<std::string> noms_fk, noms_checks;
    std::vector<std::string> messages, defauts, identifiant;
};

void ecrire(msa_validation* v, const std::string& t) { es_ecrire(g_msa.ctx, &v->rapport, t.data(), t.size()); }
void fmt(msa_validation* v, const char* f, const char* a0 = nullptr, const char* a1 = nullptr)
{
    const void* args[2] = {a0, a1};
    es_ecrire_fmt_indirect(g_msa.ctx, &v->rapport, f, args, 2);
}
const std::string& message(msa_validation* v, size_t i)
{
    // Returned by reference, so the empty text has to outlive the call. An index past the end of
    // the list gives this text, as messages is not padded like the other lists.
    static const std::string vide;
    return i < v->messages.size() ? v->messages[i] : vide;
}

/* A message's "^0" and "^1" filled with texts. */
std::string valeurs(std::string t, const std::string& a, const std::string& b = {})
{
    // "^0.^1" with "T" and "C" gives "T.C". A final "^" ends the loop and stays as it is.
    for (size_t p = t.find('^'); p != std::string::npos && p + 1 < t.size(); p = t.find('^', p)) {
        const std::string* x = t[p + 1] == '0' ? &a : t[p + 1] == '1' ? &b : nullptr;
        if (!x) {
            // Another character after "^": step over the mark, or the search would find it again
            // for ever.
            ++p;
            continue;
        }
        t.replace(p, 2, *x);
        // Going on after the inserted text keeps a "^" inside a name from being expanded.
        p += x->size();
    }
    return t;
}

void titre_ecrire(msa_validation* v, size_t m)
{
    fmt(v, "%0$n", message(v, 59).c_str());
    ecrire(v, str_fmt_texte(g_msa.ctx, message(v, m).c_str(), ""));
    fmt(v, "$n%0$n", message(v, 59).c_str());
}

/* The defects of an identifier: 2 too long, 4 an illegal character, 8 a leading digit. */
int msa_identifiant_verifier(msa_validation* v, const std::string& t)
{
    // The list gives the limits: entry 0 the length as a number in text, entry 1 the illegal
    // characters, entry 2 those not allowed first. The bits add up: with a limit of 10 and "1" in
    // entry 2, "1ABCDEFGHIJ" has 11 characters and gives 2 + 8 = 10.
    int d = 0;
    if (str_nb_char(g_msa.ctx, t.c_str()) > size_t(std::atoi(v->identifiant[0].c_str()))) d |= 2;
    if (t.find_first_of(v->identifiant[1]) != std::string::npos) d |= 4;
    if (!t.empty() && v->identifiant[2].find(t[0]) != std::string::npos) d |= 8;
    return d;
}

/* The text after an object line: a missing coded name, or each defect; then the line end. */
void defauts_ecrire(msa_validation* v, const std::string& code, int d)
{
    if (code.empty()) {
        char nom[241] = "";
        sys_get_str_ind2(g_msa.ctx, nullptr, nom, sizeof nom, A("table", "nom_code")->no_ressource, 0);
        fmt(v, v->defauts[0].c_str(), nom);
    } else {
        if (d & 2) ecrire(v, v->defauts[1]);
        if (d & 4) ecrire(v, v->defauts[2]);
        if (d & 8) ecrire(v, v->defauts[3]);
    }
    fmt(v, "$n");
}

/* One check: its title before its first line, "$n$n" after its last. */
struct section {
    msa_validation* v;
    size_t titre;
    bool ouverte = false;
    void ligne(const std::string& objet)
    {
        if (!ouverte) titre_ecrire(v, titre);
        ouverte = true;
        ecrire(v, objet);
    }
    // Runs at the end of the enclosing block, so each check needs a block of its own; otherwise
    // its closing gap would come after the next title.
    ~section()
    {
        if (ouverte) fmt(v, "$n$n");
    }
};

std::vector<ii> tables_portee(msa_validation* v)
{
    // Temporary tables are kept, so the checks cover them even when option 19 is off.
    std::vector<ii> t;
    size_t c = 0;
    ii x{};
    while (portee_suivant(v->g->portee_, &c, &x, PORTEE_TABLE)) t.push_back(x);
    return t;
}

// genre selects the indexes: 0 all, 1 those of primary keys, 2 alternate keys, 3 foreign keys of
// tables that are not views. The caller runs all four, so a primary key's faulty index is listed
// under title 25 and again under title 33.
void identifiants_index(msa_validation* v, size_t titre, int genre)
{
    section s{v, titre};
    for (const ii& t : tables_portee(v)) {
        std::vector<ii> cles = depot_voisins(g_msa.base, t, A("table", "les_combinaison"));
        depot_trier_texte(g_msa.base, cles, A("combinaison", "nom"));
        std::string tn = T(t, A("table", "nom"));
        for (const ii& k : cles) {
            ii x = J(k, A("combinaison", "le_index"));
            if (ii_est_nul(&x)) continue;
            int64_t cat = N(k, A("combinaison", "categorie")), no = N(k, A("combinaison", "no_cle"));
            if (genre == 1 && !(cat == 0 && no == 0)) continue;
            if (genre == 2 && !(cat == 0 && no != 0)) continue;
            if (genre == 3 && (cat != 1 || N(t, A("table", "est_vue")))) continue;
            std::string code = T(x, A("index", "nom_code")), nom = T(x, A("index", "nom"));
            // A foreign key's index is tested without what follows the first point, the same cut
            // relation_ecrire makes on the key's name.
            std::string teste = genre == 3 ? code.substr(0, code.find('.')) : code;
            // Collected before the filter below, so that doublons also sees names without defects.
            // Pass 0 meets the same indexes and must not add them, or each foreign name would
            // become a duplicate of itself.
            if (genre == 3 && !code.empty()) v->noms_fk.push_back(code);
            int d = code.empty() ? 0 : msa_identifiant_verifier(v, teste);
            if (!code.empty() && !d) continue;
            std::string objet;
            if (genre == 0) objet = valeurs(message(v, 3), code.empty() ? nom : code);
            else if (genre == 2 && code.empty()) objet = valeurs(message(v, 0), tn, nom);
            else objet = valeurs(message(v, 2), tn, code.empty() ? nom : code);
            s.ligne(objet);
            defauts_ecrire(v, code, d);
        }
    }
}

// Counts each name within its own list, itself included, so 2 is the first count that means a
// duplicate. Case is ignored: "FK_A" and "fk_a" each reach 2 and each get a line. One title serves
// both lists.
void doublons(msa_validation* v)
{
    bool titre = false;
    const std::vector<std::string>* listes[2] = {&v->noms_fk, &v->noms_checks};
    std::vector<std::string> concepts = msa_liste(MSA_LISTE_CONCEPTS);
    concepts.resize(7);
    const std::string* etiquettes[2] = {&concepts[6], &concepts[4]};
    for (int l = 0; l < 2; ++l) {
        bool premier = true;
        for (const std::string& n : *listes[l]) {
            size_t fois = 0;
            for (const std::string& m : *listes[l])
                if (str_compare(g_msa.ctx, n.c_str(), m.c_str(), STR_SANS_CASSE, 0) == 0) ++fois;
            if (fois < 2) continue;
            // The blank line separates the two lists and is written only if the first one already
            // reported something.
            if (!titre) titre_ecrire(v, 45);
            else if (premier && l == 1) fmt(v, "$n");
            titre = true;
            premier = false;
            ecrire(v, str_fmt_texte(g_msa.ctx, message(v, 46).c_str(), n.c_str(), etiquettes[l]->c_str()));
            fmt(v, "$n");
        }
    }
}

// Domains come first, then columns, indexes and table constraints. doublons has to stay last,
// since identifiants_index with 3 and the constraint loop fill the lists it reads.
void erreurs_controler(msa_validation* v)
{
    auto exige_longueur = [&](const ii& domaine) {
        return msa_dans_liste(MSA_LISTE_TYPES_LONGUEUR + 1, T(J(domaine, A("domaine", "le_type_base")), A("type_base", "nom_code")));
    };
    std::vector<ii> domaines = depot_voisins(g_msa.base, v->sgbd, A("sgbd", "les_domaine"));
    depot_trier_texte(g_msa.base, domaines, A("domaine", "nom"));
    {
        section s{v, 4};
        for (const ii& d : domaines) {
            ii tb = J(d, A("domaine", "le_type_base"));
            // Only a domain used by at least one column is reported here; the length check that
            // follows takes unused ones too.
            if (depot_nb_voisins(g_msa.base, d, A("domaine", "les_colonne")) && ii_est_nul(&tb))
                s.ligne(valeurs(message(v, 3), T(d, A("domaine", "nom"))) + "\r\n");
        }
    }
    {
        section s{v, 15};
        for (const ii& d : domaines)
            if (exige_longueur(d) && depot_nul(g_msa.base, d, A("domaine", "longueur")))
                s.ligne(valeurs(message(v, 3), T(d, A("domaine", "nom"))) + "\r\n");
    }
    if (N(v->schema, A("repres_velq", "s_cle_genere")) == 0) {
        ecrire(v, str_fmt_texte(g_msa.ctx, message(v, 6).c_str(), ""));
        fmt(v, "$n$n");
    }
    std::vector<ii> tables = tables_portee(v);
    auto colonnes = [&](const ii& t) { return depot_voisins(g_msa.base, t, A("table", "les_colonne")); };
    {
        section s{v, 14};
        for (const ii& t : tables)
            for (const ii& c : colonnes(t))
                if (ii d = J(c, A("colonne", "le_domaine")); ii_est_nul(&d))
                    s.ligne(valeurs(message(v, 0), T(t, A("table", "nom")), T(c, A("colonne", "nom"))) + "\r\n");
    }
    {
        section s{v, 16};
        for (const ii& t : tables)
            for (const ii& c : colonnes(t)) {
                ii d = J(c, A("colonne", "le_domaine"));
                // A column without a domain was already listed under title 14. The length tested
                // is the column's own; the domain's has been checked above.
                if (!ii_est_nul(&d) && exige_longueur(d) && depot_nul(g_msa.base, c, A("colonne", "longueur")))
                    s.ligne(valeurs(message(v, 0), T(t, A("table", "nom")), T(c, A("colonne", "nom"))) + "\r\n");
            }
    }
    {
        section s{v, 12};
        for (const ii& t : tables)
            for (const ii& c : colonnes(t)) {
                std::string code = T(c, A("colonne", "nom_code"));
                int d = code.empty() ? 0 : msa_identifiant_verifier(v, code);
                if (!code.empty() && !d) continue;
                s.ligne(valeurs(message(v, 0), T(t, A("table", "nom")), code.empty() ? T(c, A("colonne", "nom")) : code));
                defauts_ecrire(v, code, d);
            }
    }
    identifiants_index(v, 25, 0);
    identifiants_index(v, 33, 1);
    identifiants_index(v, 35, 2);
    identifiants_index(v, 34, 3);
    {
        section s{v, 38};
        for (const ii& t : tables) {
            std::vector<ii> cs = depot_voisins(g_msa.base, t, A("table", "les_contrainte"));
            depot_trier_texte(g_msa.base, cs, A("contrainte", "nom"));
            for (const ii& c : cs) {
                ii col = J(c, A("contrainte", "le_colonne"));
                // A constraint tied to a column is left out: only the table's own are checked and
                // gathered.
                if (!ii_est_nul(&col)) continue;
                std::string code = T(c, A("contrainte", "nom_code"));
                if (!code.empty()) v->noms_checks.push_back(code);
                int d = code.empty() ? 0 : msa_identifiant_verifier(v, code);
                if (!code.empty() && !d) continue;
                s.ligne(valeurs(message(v, 0), T(t, A("table", "nom")), code.empty() ? T(c, A("contrainte", "nom")) : code));
                defauts_ecrire(v, code, d);
            }
        }
    }
    doublons(v);
}

std::string concept_nom(const meta_comp* c)
{
    char t[241] = "";
    if (c) sys_get_str_ind2(g_msa.ctx, nullptr, t, sizeof t, c->no_ressource, 0);
    return t;
}

void avertissements_controler(msa_validation* v)
{
    {
        section s{v, 17};
        // Goes through the whole schema and not only the tables in scope.
        for (const ii& c : depot_occurrences(g_msa.base, v->schema, "contrainte")) {
            ii t = J(c, A("contrainte", "le_table"));
            if (N(t, A("table", "est_vue")) || !T(c, A("contrainte", "definition")).empty()) continue;
            s.ligne(valeurs(message(v, 3), T(c, A("contrainte", "nom"))) + "\r\n");
        }
    }
    bool une = false;
    for (const msa_instruction& i : *v->g->instructions) une = une || i.choisie;
    // With no statement selected, nothing would be written in any order, so this check is skipped.
    if (une) {
        // The same ordering as the generation; only the tables forced ahead matter, so the two
        // outputs stay null.
        std::vector<ii> avant = tables_ordonner(v->g, nullptr, nullptr);
        bool rapporte = false;
        for (const ii& t : avant) {
            std::vector<ii> ecrites;
            for (const ii& k : cles_etrangeres(t)) {
                ii p = cle_table_referencee(k);
                bool repete = !relation_possible(v->g, k, ecrites) && portee_contient(v->g->portee_, p, PORTEE_TABLE);
                ecrites.push_back(k);
                if (repete || portee_contient(v->g->portee_, p, PORTEE_TABLE)) continue;
                if (!rapporte) titre_ecrire(v, 57);
                rapporte = true;
                fmt(v, "%0 ", nom_code(p).c_str());
            }
        }
        if (!avant.empty()) fmt(v, "$n$n ");
        if (rapporte) fmt(v, "$n$n");
    }
    /* User-defined fields: the target's that the project lacks, then the project's that the target lacks. */
    uint32_t nb = v->champs_cible ? vec_get_nb(g_msa.ctx, v->champs_cible) : 0;
    {
        bool titre = false;
        for (uint32_t i = 0; i < nb; ++i) {
            auto* l = static_cast<typ_udf_ligne*>(vec_get_ptr(g_msa.ctx, v->champs_cible, i));
            bool connu = std::any_of(v->champs_projet.begin(), v->champs_projet.end(), [&](const champ_projet& p) {
                return str_compare(g_msa.ctx, p.nom.c_str(), l->nom, STR_SANS_CASSE, 0) == 0;
            });
            if (connu) continue;
            if (!titre) titre_ecrire(v, 8);
            titre = true;
            fmt(v, v->defauts[4].c_str(), concept_nom(l->comp).c_str());
            fmt(v, v->defauts[5].c_str(), l->nom);
        }
        titre = false;
        for (const champ_projet& p : v->champs_projet) {
            bool connu = false;
            for (uint32_t i = 0; i < nb && !connu; ++i) {
                auto* l = static_cast<typ_udf_ligne*>(vec_get_ptr(g_msa.ctx, v->champs_cible, i));
                // The concept has to match as well as the name, while the pass above looks at the
                // name alone. A field X on one concept in the target and on another in the project
                // is known above and listed here. A row without comp never matches.
                connu = l->comp && int64_t(l->comp->numero) == p.no_concept &&
                        str_compare(g_msa.ctx, p.nom.c_str(), l->nom, STR_SANS_CASSE, 0) == 0;
            }
            if (connu) continue;
            if (!titre) titre_ecrire(v, 9);
            titre = true;
            fmt(v, v->defauts[4].c_str(),
                concept_nom(bd_pmcomp_from_numero_tf(g_msa.ctx, uint32_t(p.no_concept), bd_tool_filter(g_msa.ctx))).c_str());
            fmt(v, v->defauts[5].c_str(), p.nom.c_str());
        }
        fmt(v, "$n$n");
    }
    for (const std::string& t : v->types_modele)
        for (const char* vieux : {"AutoNumber/LongInteger", "Date/Time", "Long Integer", "Ole Object", "Yes/No"})
            if (str_compare(g_msa.ctx, t.c_str(), vieux, STR_SANS_CASSE, 0) == 0) {
                titre_ecrire(v, 60);
                // One old type word is enough: leaving both loops keeps the title from being
                // written again.
                goto fin_anciens;
            }
fin_anciens: {
        section s{v, 10};
        uint32_t n = vec_get_nb(g_msa.ctx, v->types_cible);
        for (uint32_t i = 0; i < n; ++i) {
            auto* l = static_cast<typ_type_ligne*>(vec_get_ptr(g_msa.ctx, v->types_cible, i));
            bool connu = std::any_of(v->types_modele.begin(), v->types_modele.end(), [&](const std::string& t) {
                return str_compare(g_msa.ctx, t.c_str(), l->nom, STR_SANS_CASSE, 0) == 0;
            });
            if (!connu) s.ligne(str_fmt_texte(g_msa.ctx, v->defauts[6].c_str(), l->nom));
        }
    }
    {
        section s{v, 11};
        for (const std::string& t : v->types_modele) {
            typ_type_ligne l{};
            // The opposite direction goes through the service's own search; l is only there to
            // receive the row and is not read.
            if (!service<cible_type_trouver_fn>(ADDIN_CIBLE_TYPE_TROUVER)(v->types_cible, t.c_str(), &l))
                s.ligne(str_fmt_texte(g_msa.ctx, v->defauts[6].c_str(), t.c_str()));
        }
    }
}

void validation_controler(msa_validation* v)
{
    // The cursor found on entry is put back at the end, so an early return added between the two
    // would leave the waiting cursor.
    curseur_h avant{};
    curseur_get(g_msa.ctx, &avant);
    curseur_set(g_msa.ctx, CURSEUR_ATTENTE);
    titre_ecrire(v, 22);
    erreurs_controler(v);
    titre_ecrire(v, 23);
    avertissements_controler(v);
    curseur_set(g_msa.ctx, avant);
}

// Opens the target's two lists, 5 for fields and 3 for types, and reads the project's fields and
// the model's types to compare them with. A result of 0 ends the validation; a list already open
// is left for the guard in validation_rapport.
int validation_cible_ouvrir(msa_validation* v)
{
    int32_t id = int32_t(N(v->sgbd, A("sgbd", "id")));
    if (!service<cible_ouvrir_fn>(ADDIN_CIBLE_OUVRIR)(id, &v->champs_cible, 5, 1)) {
        char t[241] = "";
        sys_get_str_ind2(g_msa.ctx, nullptr, t, sizeof t, 4651, 4);
        dlg_alerte2(g_msa.ctx, "", t, 3, 1, 1);
        v->champs_cible = 0;
        return 0;
    }
    for (const ii& c : depot_occurrences(g_msa.base, v->projet, "caracter_cplt"))
        v->champs_projet.push_back({T(c, A("caracter_cplt", "nom")), N(c, A("caracter_cplt", "no_composante"))});
    if (!service<cible_ouvrir_fn>(ADDIN_CIBLE_OUVRIR)(id, &v->types_cible, 3, 1)) {
        v->types_cible = 0;
        return 0;
    }
    std::vector<ii> types = depot_voisins(g_msa.base, v->sgbd, A("sgbd", "les_type_base"));
    depot_trier_texte(g_msa.base, types, A("type_base", "nom"));
    for (const ii& t : types) v->types_modele.push_back(T(t, A("type_base", "nom")));
    return 1;
}

void validation_rapport(msa_validation* v, fenetre)
{
    // Declared before anything is opened, so each return below releases what exists by then. The
    // lists are closed with the same kind numbers, 5 and 3, that opened them.
    struct liberer {
        msa_validation* v;
        ~liberer()
        {
            if (v->champs_cible) service<cible_fermer_fn>(ADDIN_CIBLE_FERMER)(v->champs_cible, 5);
            if (v->types_cible) service<cible_fermer_fn>(ADDIN_CIBLE_FERMER)(v->types_cible, 3);
            es_abandonner(g_msa.ctx, &v->rapport);
        }
    } fin{v};
    // Comes before the report file is opened: without the target's lists the user is not asked for
    // a name.
    if (!validation_cible_ouvrir(v)) return;
    std::vector<std::string> rapport = msa_liste(MSA_LISTE_RAPPORT);
    rapport.resize(1);
    if (es_ouvrir2(g_msa.ctx, nullptr, &v->rapport, ES_FICHIER, ES_F_DEMANDER, nullptr, rapport[0].c_str()) != 0)
        return;
    // Some lines end with a literal "\r\n" and others with "$n"; this setting makes the two agree.
    es_set_fin_ligne(&v->rapport, "\r\n");
    validation_controler(v);
    es_fermer2(g_msa.ctx, &v->rapport);
}

}  // namespace

void msa_valider(msa_dialogue* d, fenetre parent)
{
    if (!g_msa.base) return;
    // The checks borrow a generation context because relation_possible and tables_ordonner need
    // the scope and options it carries.
    msa_generation* g = generation_ctx_creer(d);
    struct liberer {
        msa_dialogue* d;
        ~liberer() { generation_ctx_liberer(d); }
    } fin{d};
    // Declared after the guard and so destroyed before it: v.g stays valid for the whole life of
    // v.
    msa_validation v;
    v.g = g;
    v.schema = g->schema;
    v.projet = J(v.schema, A("repres_velq", "le_projet"));
    v.sgbd = J(v.schema, A("repres_velq", "le_sgbd"));
    v.messages = msa_liste(MSA_LISTE_VALIDATION);
    v.defauts = msa_liste(MSA_LISTE_DEFAUTS);
    // Padding keeps the fixed subscripts valid, up to defauts[6] here and identifiant[2] below,
    // when a list is shorter.
    v.defauts.resize(7);
    v.identifiant = msa_liste(MSA_LISTE_IDENTIFIANT);
    v.identifiant.resize(3);
    validation_rapport(&v, parent);
}

/*
** modeller/targethost/commands/rev_analyses.cpp  --  reverse services that read model structure out of catalogue texts
**
** A database the modeller generated carries the model in its texts: the
** referential triggers name their tables and keys in a comment, the check
** constraints of domains carry the domain's name, bounds, pattern and
** values.  These services read them back; anything they do not recognise
** is left as the catalogue gave it (the trigger keeps its text, the check
** constraint stays), and whatever a failed analysis created is deleted
** before it returns.  The others link reversed objects by name: tablespaces,
** domains of user-defined types, procedure texts.
**
** Interface (cible_reverse.h):  rev_trigger_analyser, rev_domaine_commentaire,
**     rev_lien_nom_creer1, rev_lien_nom_creer2, rev_texte_extraire1,
**     rev_occ_nom_creer, rev_check_analyser, rev_cles_categorisees, rev_cles_deduire, rev_udf_check_nom
** Calls:  rev_occ_trouver_nom, rev_membre_ordonner, rev_lien_cle_creer,
**         texte_mot_chercher, sequence_suivante_defaut
*/
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/cible_synchro.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"

#include "modeller/shell/depot_aides.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Short form for attribute lookups. The result may be null for some callers' purposes, which is
// why si_nul tests its attribute before using it.
const meta_attr* A(const char* c, const char* a) { return hote::attr(c, a); }
// The services receive the descriptor as an untyped pointer. The cast is unchecked, so whoever
// registers or calls them must pass a cible_descripteur.
cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }

using hote::ecrire_texte;
using hote::ecrire_entier;
using hote::lier;
using hote::creer;

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The cast to unsigned char matters for accented catalogue text: a negative char passed to isalnum
// is undefined behaviour. majuscules casts for the same reason.
bool mot_car(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
std::string rogner(const std::string& t)
{
    size_t a = 0, b = t.size();
    while (a < b && blanc(t[a])) a++;
    while (b > a && blanc(t[b - 1])) b--;
    return t.substr(a, b - a);
}
std::string majuscules(std::string t)
{
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

/* A cursor over a catalogue text. */
struct lecteur {
    // Held by reference, not copied, so the text must outlive the reader. Callers therefore keep
    // it in a named string, as regle_lire does with reste.
    const std::string& t;
    // Offset of the next unread character. Callers read it, and rev_check_analyser also moves it,
    // to mix tokens with plain searches on the same text.
    size_t p = 0;
    bool fini() const { return p >= t.size(); }
    void blancs()
    {
        while (!fini() && blanc(t[p])) p++;
    }
    /* A word, a quoted literal, a run of operator characters, or one character. */
    std::string jeton()
    {
        // Leading blanks are dropped, and an empty result means the end of the text. Quotes and
        // brackets stay in the token, so 'A' comes back with its quotes.
        blancs();
        if (fini()) return {};
        size_t d = p;
        char c = t[p];
        // An opening comment mark is returned alone, without the comment's content, so that
        // rev_check_analyser can recognise it and find the end of the comment itself.
        if (c == '/' && p + 1 < t.size() && t[p + 1] == '*') {
            p += 2;
        } else if (c == '\'') {
            p++;
            while (!fini() && t[p] != '\'') p++;
            if (!fini()) p++;
        } else if (std::strchr("<>=!", c)) {
            while (!fini() && std::strchr("<>=!", t[p])) p++;
        } else if (mot_car(c) || c == '"' || c == '[' || c == '.' || c == '-' || c == '+') {
            while (!fini() && !blanc(t[p]) && !std::strchr("(),<>=!'", t[p])) p++;
        } else {
            // Anything else, such as a parenthesis or a comma, is consumed as one character, so a
            // call makes progress unless the text is finished.
            p++;
        }
        return t.substr(d, p - d);
    }
    /* The text up to the next ')' (not taken); a value of blanks alone stays as it is. */
    std::string jusqua_parenthese()
    {
        // Without a closing parenthesis the value runs to the end of the text. The cursor stops on
        // the parenthesis, where a following ouvrante can search on for the next clause.
        size_t f = t.find(')', p);
        if (f == std::string::npos) f = t.size();
        std::string v = t.substr(p, f - p);
        p = f;
        std::string r = rogner(v);
        // For a value made only of blanks, the first one counts as the separator after the
        // operator and is dropped if others follow: three blanks give two, while a single blank is
        // kept. Trimming alone would turn a blank pattern into an empty one.
        return r.empty() && !v.empty() ? v.substr(v.size() > 1 ? 1 : 0) : r;
    }
    /* Skips to after the next run of '('; false when none is left. */
    bool ouvrante()
    {
        // Whatever stands before the parenthesis is skipped unread, including words such as AND
        // between two clauses. Adjacent parentheses count as one opening, so "((A" leaves the
        // cursor on A.
        size_t f = t.find('(', p);
        if (f == std::string::npos) return false;
        p = f;
        while (!fini() && t[p] == '(') p++;
        return true;
    }
};

/* A bound or pattern as stored: quoted when empty or starting with a blank. */
std::string valeur_stockee(const std::string& v)
{
    // Without the quotes an empty or blank-led value could not be told from a missing or trimmed
    // one: an empty string becomes '' and a single blank becomes ' '. Other values are stored
    // unchanged.
    return v.empty() || blanc(v[0]) ? "'" + v + "'" : v;
}

void si_nul(bd_base* db, const ii& o, const meta_attr* a, const std::string& v)
{
    // Only a null attribute is filled, so a value the domain already has, including one copied
    // from the column's former domain, wins over the one read from the check.
    if (a && hote::nul(db, &o, a)) ecrire_texte(db, o, a, valeur_stockee(v));
}

/* Lines of a text, without their ends. */
std::vector<std::string> lignes(const std::string& t)
{
    std::vector<std::string> r;
    size_t d = 0;
    for (;;) {
        // CR, LF and the pair CR LF each end one line. "a\r\nb" gives "a" and "b", a final line
        // end adds an empty last line, and an empty text gives one empty line, so the result is
        // not empty.
        size_t f = t.find_first_of("\r\n", d);
        r.push_back(t.substr(d, f == std::string::npos ? std::string::npos : f - d));
        if (f == std::string::npos) break;
        d = f + 1;
        if (t[f] == '\r' && d < t.size() && t[d] == '\n') d++;
    }
    return r;
}

std::string apres_deux_points(const std::string& l)
{
    // The cut is at the first colon, so a later colon stays in the value. A line without a colon
    // gives an empty string, which callers then use as a name to look up.
    size_t p = l.find(':');
    return p == std::string::npos ? std::string() : rogner(l.substr(p + 1));
}

/* The tablespace of that name in the destination schema, linked by `lien_concept`. */
void tablespace_lier(bd_base* db, ii* occ, const char* valeur, void* d, const char* notion, const char* lien)
{
    if (!occ || ii_est_nul(occ) || !valeur || !*valeur) return;
    ii ts{};
    // The lookup comes before any creation, so an unknown tablespace name leaves the object
    // without a link and no half-filled association behind.
    if (!rev_occ_trouver_nom(D(d), &D(d)->phys_schema_ii, hote::comp("tablespace"), valeur, &ts)) return;
    ii x = creer(db, notion, D(d)->phys_schema_ii);
    lier(db, x, A(notion, "le_repres_velq"), D(d)->phys_schema_ii);
    lier(db, x, A(notion, lien), *occ);
    lier(db, x, A(notion, "le_tablespace"), ts);
}

/* Every value of the domain `de` into `vers` (its key, links and names are
** the new domain's own): a domain check's domain starts as a copy of the
** column's, bounds, rules and physical flags included. */
void domaine_valeurs_copier(bd_base* db, const ii& de, const ii& vers)
{
    contexte_module* ctx = hote::ctx();
    const meta_comp* c = hote::comp("domaine");
    if (!c) return;
    const uint32_t filtre = bd_tool_filter(ctx);
    for (const meta_attr* a : c->ppmattr) {
        if (!a->nom || a->pmdir || (a->sequence & 0x01) || a == c->pmcle) continue;
        // The attribute must be the one its own name resolves to under the current tool filter.
        // One that the filter hides, or that shares its name with another, is not copied.
        if (bd_pmattr_from_nom_tf(ctx, c, a->nom, filtre) != a) continue;
        if (!std::strcmp(a->nom, "nom") || !std::strcmp(a->nom, "nom_code")) continue;
        bd_valeur v{};
        bdut_consulter(db, &de, a, &v);
        // A null source value is not written, so the new domain keeps whatever it has for that
        // attribute.
        if (v.flags & BD_VAL_NUL) bd_mem_incr_decr(ctx, &v, 0);
        else bdut_modifier(db, &vers, a, &v);
    }
}

/* ---- trigger analysis ---- */

bool regle_lire(const std::string& ligne, std::string& cote, std::string& action, std::string& regle)
{
    // What precedes the colon is ignored. For "Rule: PARENT DELETE SET NULL" the side is PARENT,
    // the action DELETE and the rule SET NULL: the rule is the whole rest of the line, so one of
    // several words survives.
    size_t p = ligne.find(':');
    if (p == std::string::npos) return false;
    std::string reste = ligne.substr(p + 1);
    lecteur l{reste};
    cote = majuscules(l.jeton());
    action = majuscules(l.jeton());
    if (cote != "PARENT" && cote != "CHILD") return false;
    if (action != "INSERT" && action != "UPDATE" && action != "DELETE") return false;
    regle = rogner(reste.substr(l.p));
    return true;
}

/* Member lines of a key block from `i`: the column names; `i` ends after them. */
std::vector<std::string> membres_lire(const std::vector<std::string>& ls, size_t& i, const char* prefixe)
{
    std::vector<std::string> r;
    for (; i < ls.size(); i++) {
        std::string l = ls[i];
        // When the target has a line comment mark, a member line must start with it, and the first
        // line that does not ends the list. Without a mark, lines are taken as they stand.
        if (prefixe && *prefixe) {
            l = rogner(l);
            if (l.compare(0, std::strlen(prefixe), prefixe) != 0) break;
            l = l.substr(std::strlen(prefixe));
        }
        // A star or a colon marks the next heading or the end of the comment. The line is not
        // consumed, so trigger_bloc finds the second key's heading at the index left here.
        if (l.find('*') != std::string::npos || l.find(':') != std::string::npos) break;
        l = rogner(l);
        if (l.empty()) break;
        r.push_back(l);
    }
    return r;
}

/* A key of `table` named `nom`, or a new one with the members named; null when a column is missing. */
bool cle_obtenir(cible_descripteur* d, const ii& table, const std::string& nom, const std::vector<std::string>& cols,
                 ii* cle, bool* creee)
{
    bd_base* db = d->phys_db;
    *creee = false;
    // An existing key with exactly this name is used as it is; the column names read from the
    // trigger are not compared with its members.
    for (const ii& k : hote::voisins(db, &table, A("table", "les_combinaison")))
        if (hote::texte(db, &k, A("combinaison", "nom")) == nom) {
            *cle = k;
            return true;
        }
    // All columns are resolved before anything is created, so a missing one makes the method fail
    // with nothing to undo.
    std::vector<ii> colonnes;
    for (const std::string& c : cols) {
        ii col{};
        if (!rev_occ_trouver_nom(d, &table, hote::comp("colonne"), c.c_str(), &col)) return false;
        colonnes.push_back(col);
    }
    *cle = creer(db, "combinaison", d->phys_schema_ii);
    lier(db, *cle, A("combinaison", "le_repres_velq"), d->phys_schema_ii);
    lier(db, *cle, A("combinaison", "le_table"), table);
    ecrire_texte(db, *cle, A("combinaison", "nom"), nom);
    ecrire_texte(db, *cle, A("combinaison", "nom_code"), nom);
    if (d->options & CIBLE_OPT_REV_ALIAS) ecrire_texte(db, *cle, A("combinaison", "alias"), nom);
    // Members are numbered 10, 20, 30 in the order of the trigger's lines.
    uint32_t seq = 10;
    for (const ii& col : colonnes) {
        ii m = creer(db, "comb_coln", d->phys_schema_ii);
        lier(db, m, A("comb_coln", "le_repres_velq"), d->phys_schema_ii);
        lier(db, m, A("comb_coln", "le_combinaison"), *cle);
        lier(db, m, A("comb_coln", "le_colonne"), col);
        ecrire_entier(db, m, A("comb_coln", "sequence"), seq);
        ecrire_entier(db, m, A("comb_coln", "tri_ascendant"), 1);
        seq += 10;
    }
    *creee = true;
    return true;
}

void cle_detruire(bd_base* db, const ii& cle)
{
    // Removes a key together with the relation that hangs on it. The connector and the source
    // direction are reached through the key's direction, so both are looked up before that
    // direction is destroyed; a key without a relation is simply deleted.
    ii dir{}, conn{};
    if (hote::joindre(db, &cle, A("combinaison", "le_direction"), &dir)
        && hote::joindre(db, &dir, A("direction", "le_connecteur"), &conn)) {
        ii src{};
        if (hote::joindre(db, &dir, A("direction", "le_direction_src"), &src)) bdut_detruire(db, &src);
        bdut_detruire(db, &dir);
        bdut_detruire(db, &conn);
    }
    bdut_detruire(db, &cle);
}

/* One marker's blocks from line `i`; false ends the analysis. */
bool trigger_bloc(cible_descripteur* d, const std::vector<std::string>& ls, size_t& i)
{
    // The lines come in a fixed order: the rule, two tables, an optional direction, then twice a
    // key name followed by its members. The index advances as they are taken, and
    // rev_trigger_analyser uses its final value to resume its search.
    bd_base* db = d->phys_db;
    std::string cote, action, regle;
    if (i >= ls.size() || !regle_lire(ls[i], cote, action, regle)) return false;
    // Moves to the first table line and requires the second one to exist, since both are read just
    // below.
    if (++i + 1 >= ls.size()) return false;
    ii t1{}, t2{};
    if (!rev_occ_trouver_nom(d, nullptr, hote::comp("table"), apres_deux_points(ls[i]).c_str(), &t1)
        || !rev_occ_trouver_nom(d, nullptr, hote::comp("table"), apres_deux_points(ls[i + 1]).c_str(), &t2))
        return false;
    i += 2;
    // The word is looked for only before the colon, so a table or key whose name contains it is
    // not mistaken for this optional line.
    if (i < ls.size() && ls[i].substr(0, ls[i].find(':')).find("Direction") != std::string::npos) i++;
    const char* prefixe = d->line_comment;
    if (i >= ls.size()) return false;
    std::string nom1 = apres_deux_points(ls[i++]);
    std::vector<std::string> m1 = membres_lire(ls, i, prefixe);
    if (i >= ls.size()) return false;
    std::string nom2 = apres_deux_points(ls[i++]);
    std::vector<std::string> m2 = membres_lire(ls, i, prefixe);
    ii k1{}, k2{};
    bool creee1 = false, creee2 = false;
    // From here on objects may be created. The two flags record which keys are new, so that a
    // failure deletes those and leaves keys that were already in the schema.
    if (!cle_obtenir(d, t1, nom1, m1, &k1, &creee1)) return false;
    if (creee1) rev_membre_ordonner(db, &k1, 1);
    if (!cle_obtenir(d, t2, nom2, m2, &k2, &creee2)) {
        if (creee1) bdut_detruire(db, &k1);
        return false;
    }
    if (creee2) {
        // Only a new second key gets a relation to the first; one that existed keeps the relation
        // it has.
        rev_lien_cle_creer(db, &k1, &k2);
        // Both ends of a relation must have the same number of columns. With two members on one
        // side and three on the other, the new key and its relation are removed, then the first
        // key if it was also created here.
        if (hote::voisins(db, &k1, A("combinaison", "les_comb_coln")).size()
            != hote::voisins(db, &k2, A("combinaison", "les_comb_coln")).size()) {
            cle_detruire(db, k2);
            if (creee1) bdut_detruire(db, &k1);
            return false;
        }
    }
    ii dir{};
    // A second key without a relation has nowhere to store the rule. The block still counts as
    // read, so later markers are analysed.
    if (!hote::joindre(db, &k2, A("combinaison", "le_direction"), &dir)) return true;
    // The second key's own direction holds the child side's rules; the parent side's rules belong
    // to the source direction opposite it.
    if (cote == "PARENT") {
        ii src{};
        if (!hote::joindre(db, &dir, A("direction", "le_direction_src"), &src)) return true;
        dir = src;
    }
    const char* attr = action == "INSERT" ? "regle_ajout" : action == "UPDATE" ? "regle_modif" : "regle_effacmt";
    ecrire_texte(db, dir, A("direction", attr), regle);
    // The connector is flagged as enforced by trigger once one rule has been read from a trigger,
    // whichever side that rule was for.
    ii conn{};
    if (hote::joindre(db, &dir, A("direction", "le_connecteur"), &conn))
        ecrire_entier(db, conn, A("connecteur", "est_par_trig"), 1);
    return true;
}

/* The next marker at or after `debut`, followed by white space (or the text end); npos when none. */
size_t marque_chercher(const std::string& t, size_t debut, const std::string& marque, bool strict)
{
    for (size_t p = t.find(marque, debut); p != std::string::npos; p = t.find(marque, p + 1)) {
        // In strict mode a longer word that merely begins with the marker is passed over and the
        // search goes on one character further.
        size_t f = p + marque.size();
        if (!strict || f >= t.size() || blanc(t[f])) return p;
    }
    return std::string::npos;
}

}  // namespace

int32_t rev_trigger_analyser(bd_base* db, ii* occ, int32_t valeur, uint32_t, void* d)
{
    // The return value is 1 on every path: a trigger that cannot be analysed is not an error, and
    // its text is not changed here.
    if (valeur != 1 || !occ || ii_est_nul(occ)) return 1;
    std::string texte = hote::texte(db, occ, A("action", "definition"));
    std::string marque = "VELQUOR_TRIGGER";
    bool strict = true;
    // The second marker is tried only for this root id and only when the first is absent. Its
    // match is not strict, since other characters may follow it directly.
    if (marque_chercher(texte, 0, marque, true) == std::string::npos && D(d)->root_id == 23) {
        marque = "QOR for ORACLE";
        strict = false;
    }
    for (size_t p = marque_chercher(texte, 0, marque, strict); p != std::string::npos;) {
        size_t ligne_suivante = texte.find('\n', p);
        // The block starts on the line after the marker, so a marker on the last line has nothing
        // to read.
        if (ligne_suivante == std::string::npos) break;
        std::vector<std::string> ls = lignes(texte.substr(ligne_suivante + 1));
        size_t i = 0;
        // A block that fails stops the whole trigger, but the rules and keys obtained from earlier
        // markers stay.
        if (!trigger_bloc(D(d), ls, i)) break;
        /* Past the lines the blocks took. */
        size_t pos = ligne_suivante + 1;
        // trigger_bloc counts lines while the marker search needs an offset, so the lines taken
        // are counted again in the full text. CR LF is one line in both counts.
        for (size_t k = 0; k < i && pos < texte.size(); k++) {
            size_t f = texte.find('\n', pos);
            pos = f == std::string::npos ? texte.size() : f + 1;
        }
        p = marque_chercher(texte, pos, marque, strict);
    }
    return 1;
}

int32_t rev_check_analyser(cible_descripteur* d, const ii* domaine, const ii* colonne, const char* texte)
{
    // Each round of the loop reads one parenthesised clause as a column, an operator and its
    // operands. The result is 0 at the first operator not known here. Values written by earlier
    // clauses are not withdrawn, so a caller that created the domain for this text has to delete
    // it.
    bd_base* db = d->phys_db;
    std::string t = texte ? texte : "";
    lecteur l{t};
    bool valeurs_lues = false;
    while (l.ouvrante()) {
        std::string col = l.jeton();
        if (col == "/*") {
            size_t f = t.find('/', l.p);
            std::string regle = f == std::string::npos ? std::string() : t.substr(f + 1);
            regle = rogner(regle);
            if (!regle.empty() && regle.back() == ')') regle.pop_back();
            si_nul(db, *domaine, A("domaine", "regle_valid"), rogner(regle));
            return 1;
        }
        std::string op = majuscules(l.jeton());
        if (op == ">=") {
            si_nul(db, *domaine, A("domaine", "valeur_min"), l.jusqua_parenthese());
        } else if (op == "<=") {
            si_nul(db, *domaine, A("domaine", "valeur_max"), l.jusqua_parenthese());
        } else if (op == "BETWEEN") {
            // For "(AGE BETWEEN 1 AND 120)" the first token is the minimum 1, the next one skips
            // AND, and the rest up to the parenthesis is the maximum 120.
            std::string min = l.jeton();
            l.jeton();
            si_nul(db, *domaine, A("domaine", "valeur_min"), min);
            si_nul(db, *domaine, A("domaine", "valeur_max"), l.jusqua_parenthese());
        } else if (op == "LIKE") {
            std::string motif = l.jusqua_parenthese();
            // With a column given, the pattern is stored on the column and replaces the one it
            // has; only without a column does it go to the domain, and then only if the domain has
            // none.
            if (colonne && !ii_est_nul(colonne)) ecrire_texte(db, *colonne, A("colonne", "gabarit"), valeur_stockee(motif));
            else si_nul(db, *domaine, A("domaine", "gabarit"), motif);
        } else if (op == "IN") {
            if (!l.ouvrante()) return 0;
            size_t f = t.find(')', l.p);
            std::string liste = t.substr(l.p, f == std::string::npos ? std::string::npos : f - l.p);
            l.p = f == std::string::npos ? t.size() : f;
            // Values are created only for a domain that has none, so a domain shared by several
            // columns does not receive the same list once per check.
            bool deja = valeurs_lues || !hote::voisins(db, domaine, A("domaine", "les_valeur_dom")).empty();
            if (!deja) {
                ii projet{};
                hote::joindre(db, domaine, A("domaine", "le_projet"), &projet);
                // For IN ('A','B') the value 'A' gets sequence 10 and 'B' gets 20, quotes
                // included.
                uint32_t seq = 10;
                size_t d0 = 0;
                for (;;) {
                    size_t v = liste.find(',', d0);
                    std::string x = rogner(liste.substr(d0, v == std::string::npos ? std::string::npos : v - d0));
                    ii val = creer(db, "valeur_dom", projet);
                    lier(db, val, A("valeur_dom", "le_domaine"), *domaine);
                    lier(db, val, A("valeur_dom", "le_projet"), projet);
                    ecrire_texte(db, val, A("valeur_dom", "valeur"), x);
                    ecrire_entier(db, val, A("valeur_dom", "sequence"), seq);
                    seq += 10;
                    if (v == std::string::npos) break;
                    d0 = v + 1;
                }
            }
            valeurs_lues = true;
        } else {
            return 0;
        }
    }
    return 1;
}

int32_t rev_domaine_commentaire(bd_base* db, ii* occ, int32_t valeur, uint32_t argument, void* dv)
{
    cible_descripteur* d = D(dv);
    if (valeur != 1 || !occ || ii_est_nul(occ)) return 1;
    // Turns a generated check constraint into a domain on its column. The definition must hold the
    // marker, a colon, the domain name ended by a star, then a parenthesis opening on the column.
    // If any of these is missing, the constraint stays untouched.
    std::string def = hote::texte(db, occ, A("contrainte", "definition"));
    /* The record's argument is a number: the name comes from the text. */
    (void)argument;
    std::string nom_dom;
    size_t debut = 0;
    size_t p = def.find("VQ_DOMAIN");
    if (p == std::string::npos) return 1;
    size_t c = def.find(':', p);
    if (c == std::string::npos) return 1;
    size_t f = def.find('*', c);
    nom_dom = rogner(def.substr(c + 1, f == std::string::npos ? std::string::npos : f - c - 1));
    debut = f == std::string::npos ? def.size() : f;
    if (nom_dom.empty()) return 1;
    size_t parenthese = def.find('(', debut);
    if (parenthese == std::string::npos) return 1;
    // Reading starts at the first parenthesis after the name, and rev_check_analyser later gets
    // the text from that same place, so the marker comment is not parsed as a clause.
    lecteur l{def, parenthese};
    l.ouvrante();
    std::string nom_col = l.jeton();
    ii table{}, col{};
    if (!hote::joindre(db, occ, A("contrainte", "le_table"), &table)
        || !rev_occ_trouver_nom(d, &table, hote::comp("colonne"), nom_col.c_str(), &col))
        return 1;
    ii dom{}, ancien{}, type{};
    bool nouveau = false;
    // The first check that names a domain creates it; later checks with the same name find it and
    // attach their column to it.
    if (!rev_occ_trouver_nom(d, nullptr, hote::comp("domaine"), nom_dom.c_str(), &dom)) {
        nouveau = true;
        hote::joindre(db, &col, A("colonne", "le_domaine"), &ancien);
        dom = creer(db, "domaine", d->phys_project_ii);
        if (!ii_est_nul(&ancien)) {
            domaine_valeurs_copier(db, ancien, dom);
            // The base type is a link, which the value copy leaves out, so it is fetched here and
            // attached separately.
            hote::joindre(db, &ancien, A("domaine", "le_type_base"), &type);
        }
        ecrire_texte(db, dom, A("domaine", "nom_code"), nom_dom);
        ecrire_texte(db, dom, A("domaine", "nom"), nom_dom);
        if (!ii_est_nul(&type)) lier(db, dom, A("domaine", "le_type_base"), type);
        lier(db, dom, A("domaine", "le_sgbd"), d->phys_target_ii);
        lier(db, dom, A("domaine", "le_projet"), d->phys_project_ii);
    }
    // On an unknown form only a domain created above is deleted. The column keeps its former
    // domain and the constraint remains as the catalogue gave it.
    if (!rev_check_analyser(d, &dom, &col, def.c_str() + parenthese)) {
        if (nouveau) bdut_detruire(db, &dom);
        return 1;
    }
    lier(db, col, A("colonne", "le_domaine"), dom);
    // The constraint's name is saved on the column before the constraint is destroyed, since it
    // could not be read afterwards. The caller's identifier is then cleared so that it does not
    // refer to a deleted object.
    rev_udf_check_nom(d, col, hote::texte(db, occ, A("contrainte", "nom")).c_str());
    bdut_detruire(db, occ);
    ii_poser(occ, 0);
    return 1;
}

int32_t rev_lien_nom_creer1(bd_base* db, ii* occ, const char* valeur, uint32_t, void* d)
{
    tablespace_lier(db, occ, valeur, d, "tab_tabspace", "le_table");
    return 1;
}

int32_t rev_lien_nom_creer2(bd_base* db, ii* occ, const char* valeur, uint32_t, void* d)
{
    tablespace_lier(db, occ, valeur, d, "indx_tabspace", "le_index");
    return 1;
}

int32_t rev_texte_extraire1(bd_base* db, ii* occ, const char* valeur, uint32_t, void*)
{
    if (!occ || ii_est_nul(occ) || !valeur || !*valeur) return 1;
    // The name is used to locate the text to keep, so the procedure must already have its name
    // when this service runs.
    std::string nom = hote::texte(db, occ, A("procedure", "nom"));
    ecrire_texte(db, *occ, A("procedure", "definition"), rev_texte_apres(valeur, nom.c_str()));
    return 1;
}

int32_t rev_occ_nom_creer(bd_base* db, ii* occ, const char* valeur, uint32_t, void* dv)
{
    cible_descripteur* d = D(dv);
    if (!occ || ii_est_nul(occ) || !valeur || !*valeur) return 1;
    ii dom{};
    // A known domain is linked as it is, and its base type is not looked at. Only a new domain
    // needs a type.
    if (!rev_occ_trouver_nom(d, nullptr, hote::comp("domaine"), valeur, &dom)) {
        dom = creer(db, "domaine", d->phys_project_ii);
        lier(db, dom, A("domaine", "le_projet"), d->phys_project_ii);
        lier(db, dom, A("domaine", "le_sgbd"), d->phys_target_ii);
        ecrire_texte(db, dom, A("domaine", "nom"), valeur);
        ecrire_texte(db, dom, A("domaine", "nom_code"), valeur);
        ii type{};
        bool trouve = false;
        // The type is searched among the target's own base types by exact name, and one is created
        // under the same name if none matches, so a new domain has a base type in either case.
        for (const ii& t : hote::voisins(db, &d->phys_target_ii, A("sgbd", "les_type_base")))
            if (hote::texte(db, &t, A("type_base", "nom")) == valeur) {
                type = t;
                trouve = true;
                break;
            }
        if (!trouve) {
            type = creer(db, "type_base", d->phys_project_ii);
            lier(db, type, A("type_base", "le_projet"), d->phys_project_ii);
            lier(db, type, A("type_base", "le_sgbd"), d->phys_target_ii);
            ecrire_texte(db, type, A("type_base", "nom"), valeur);
            ecrire_texte(db, type, A("type_base", "nom_code"), valeur);
        }
        lier(db, dom, A("domaine", "le_type_base"), type);
    }
    lier(db, *occ, A("colonne", "le_domaine"), dom);
    return 1;
}

void rev_udf_check_nom(cible_descripteur* d, const ii& colonne, const char* nom)
{
    bd_base* db = d->phys_db;
    // Without the characteristic set by rev_udf_check_trouver the name is silently not kept, so
    // that method has to run first.
    if (ii_est_nul(&d->check_name_cu) || !nom || !*nom) return;
    ii v = creer(db, "val_car_cplt", d->phys_project_ii);
    ecrire_texte(db, v, A("val_car_cplt", "valeur"), nom);
    lier(db, v, A("val_car_cplt", "le_projet"), d->phys_project_ii);
    lier(db, v, A("val_car_cplt", "le_choix"), colonne);
    lier(db, v, A("val_car_cplt", "le_caracter_cplt"), d->check_name_cu);
}

void rev_udf_check_trouver(cible_descripteur* d)
{
    bd_base* db = d->phys_db;
    const meta_comp* col = hote::comp("colonne");
    // Cleared first so that an early return leaves a null identifier, which turns
    // rev_udf_check_nom into a no-op instead of using one from an earlier run.
    ii_poser(&d->check_name_cu, 0);
    if (!col) return;
    // Both the component number and the name must match, because a characteristic of the same name
    // may exist for another kind of object. Reusing it keeps a repeated reverse from adding a
    // second one.
    for (const ii& u : hote::voisins(db, &d->phys_project_ii, A("projet", "les_caracter_cplt")))
        if (hote::entier(db, &u, A("caracter_cplt", "no_composante")) == col->numero
            && hote::texte(db, &u, A("caracter_cplt", "nom")) == CIBLE_UDF_CHECK) {
            d->check_name_cu = u;
            return;
        }
    ii u = creer(db, "caracter_cplt", d->phys_project_ii);
    ecrire_entier(db, u, A("caracter_cplt", "no_composante"), col->numero);
    lier(db, u, A("caracter_cplt", "le_projet"), d->phys_project_ii);
    ecrire_texte(db, u, A("caracter_cplt", "nom"), CIBLE_UDF_CHECK);
    d->check_name_cu = u;
}

namespace {

/* rev_cles_deduire for one table, given its keys that have a category, in order, with it. */
void cles_deduire_table(bd_base* db, const std::vector<std::pair<ii, uint32_t>>& cles)
{
    const meta_attr* col_cat = A("colonne", "categorie");
    const meta_attr* membres = A("combinaison", "les_comb_coln");
    const meta_attr* le_col = A("comb_coln", "le_colonne");
    const meta_attr* ref = A("comb_coln", "le_comb_coln_cv");
    for (const auto& [k, c] : cles) {
        // Only keys of category 0 or 3 are completed here; those of category 1 serve below as the
        // candidates to link to them.
        if (c != 0 && c != 3) continue;
        /* The key's members, read once: nothing below changes them before the key is done. */
        const std::vector<ii> ms = hote::voisins(db, &k, membres);
        std::vector<db_objet> cols_cle;
        for (const ii& m : ms) {
            ii col{};
            if (hote::joindre(db, &m, le_col, &col)) cols_cle.push_back(col.objet);
        }
        bool fait = false;
        // Looks for a member whose column has category 1 but which has no counterpart member yet.
        // Once one such member has led to a link, the key's remaining members are skipped.
        for (const ii& m : ms) {
            ii col{}, r{};
            if (fait || !hote::joindre(db, &m, le_col, &col) || hote::entier(db, &col, col_cat) != 1
                || hote::joindre(db, &m, ref, &r))
                continue;
            for (const auto& [fk, categorie_fk] : cles) {
                if (categorie_fk != 1) continue;
                std::vector<db_objet> cols_fk;
                for (const ii& mf : hote::voisins(db, &fk, membres)) {
                    ii x{};
                    if (hote::joindre(db, &mf, le_col, &x)) cols_fk.push_back(x.objet);
                }
                // The candidate must contain this column and have all its columns inside the key.
                // For a key on columns 1, 2, 3, a candidate on 1, 2 is accepted, and one on 2, 4
                // is refused because 4 lies outside.
                if (std::find(cols_fk.begin(), cols_fk.end(), col.objet) == cols_fk.end()) continue;
                bool inclus = std::all_of(cols_fk.begin(), cols_fk.end(), [&](db_objet o) {
                    return std::find(cols_cle.begin(), cols_cle.end(), o) != cols_cle.end();
                });
                if (!inclus) continue;
                ii dir{};
                // A matching candidate without a direction ends the search for this member only;
                // the key's next member is still tried.
                if (!hote::joindre(db, &fk, A("combinaison", "le_direction"), &dir)) break;
                bool lie = false;
                // The association may already exist, in which case it is not duplicated, but the
                // members are still paired below.
                for (const ii& cd : hote::voisins(db, &k, A("combinaison", "les_comb_dir"))) {
                    ii x{};
                    if (hote::joindre(db, &cd, A("comb_dir", "le_direction"), &x) && x.objet == dir.objet) lie = true;
                }
                if (!lie) {
                    ii schema_k{};
                    hote::joindre(db, &k, A("combinaison", "le_repres_velq"), &schema_k);
                    ii cd = creer(db, "comb_dir", schema_k);
                    lier(db, cd, A("comb_dir", "le_repres_velq"), schema_k);
                    lier(db, cd, A("comb_dir", "le_combinaison"), k);
                    lier(db, cd, A("comb_dir", "le_direction"), dir);
                    bd_valeur s{};
                    sequence_suivante_defaut(db, &k, A("combinaison", "les_comb_dir"), &s);
                    bdut_modifier(db, &cd, A("comb_dir", "sequence"), &s);
                }
                rev_cle_membres_apparier(db, &fk);
                fait = true;
                break;
            }
        }
    }
}

}  // namespace

void rev_cles_categorisees(bd_base* db, const ii& table, std::vector<std::pair<ii, uint32_t>>* cles)
{
    const meta_attr* cat = A("combinaison", "categorie");
    for (const ii& k : hote::voisins(db, &table, A("table", "les_combinaison"))) {
        // The null flag is needed because 0 is a real category: a key with a stored 0 is kept, one
        // with no category is left out. Results are appended, so the caller empties the list
        // between tables.
        bool nul;
        uint32_t c = hote::entier(db, &k, cat, &nul);
        if (!nul) cles->emplace_back(k, c);
    }
}

void rev_cles_deduire(bd_base* db, const ii* schema)
{
    /* Neither the tables' keys nor their categories change here: each table's are read at its turn. */
    std::vector<std::pair<ii, uint32_t>> cles;
    for (const ii& t : hote::voisins(db, schema, A("repres_velq", "les_table"))) {
        cles.clear();
        rev_cles_categorisees(db, t, &cles);
        cles_deduire_table(db, cles);
    }
}

void rev_cles_deduire(bd_base* db, const std::vector<std::vector<std::pair<ii, uint32_t>>>& cles)
{
    // For callers that already hold the categories. Each inner list must cover one table, in the
    // form rev_cles_categorisees gives, since keys are only compared within their list.
    for (const auto& t : cles) cles_deduire_table(db, t);
}

/*
** bench/chargeur_schema.h  --  the benchmarks' generated model: a schema.json read and built in a repository
**
** The large models of the benchmarks come from a generator's neutral JSON
** (tables with their columns {name, type, nullable}, primary key, foreign
** keys).  schema_lire reads that file (only the shapes the generator
** writes: objects, arrays, strings, numbers, booleans, null); schema_creer
** builds a project, a user, a schema and every table with its columns
** (name, sequence, null allowed) through the repository API, in one named
** transaction, as the program would.  Keys are read and kept for the
** benchmarks that build them.
**
** Header only: each benchmark is one program.
*/
#pragma once

#include "repository/api/bd.h"

#include "platform/base/str.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// A column whose JSON has no "nullable" member stays false, that is, null not allowed.
struct schema_colonne {
    std::string nom, type;
    bool nullable = false;
};
// The two column lists are read independently, and nothing here checks that they have the same
// length or that the referenced table exists.
struct schema_cle_etrangere {
    std::string nom, reference;
    std::vector<std::string> colonnes, colonnes_ref;
};
struct schema_table {
    std::string nom;
    std::vector<schema_colonne> colonnes;
    std::vector<std::string> cle_primaire;
    std::vector<schema_cle_etrangere> cles_etrangeres;
};
struct schema_json {
    std::vector<schema_table> tables;
    size_t nb_colonnes() const
    {
        size_t n = 0;
        for (const schema_table& t : tables) n += t.colonnes.size();
        return n;
    }
};

namespace chargeur_detail {

/* A reader of the JSON the generator writes, by recursive descent. */
class lecteur {
public:
    // The reader owns the whole text and keeps one position, i_, which only moves forward. There
    // is no going back, so each value must be consumed once, by the method that fits its kind or
    // by sauter.
    explicit lecteur(std::string texte) : s_(std::move(texte)) {}

    // Calls membre with each key once the colon has been passed. The callback must consume exactly
    // the value: if it returns without reading it, the next character is neither a comma nor a
    // brace and attendre throws. An empty object makes no call.
    template <class F>
    void objet(F membre)
    {
        attendre('{');
        if (accepter('}')) return;
        do {
            std::string cle = chaine();
            attendre(':');
            membre(cle);
        } while (accepter(','));
        attendre('}');
    }
    // Same contract as objet: element is called with the position before a value and must leave it
    // just after. An empty array makes no call.
    template <class F>
    void tableau(F element)
    {
        attendre('[');
        if (accepter(']')) return;
        do element();
        while (accepter(','));
        attendre(']');
    }
    std::string chaine()
    {
        attendre('"');
        std::string r;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\' && i_ < s_.size()) {
                char e = s_[i_++];
                // Only n and t are translated; any other escaped character stands for itself,
                // which covers the quote, the backslash and the slash.
                r += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                r += c;
            }
        }
        // If the text ended before the closing quote, the loop stops at the end and this call
        // throws.
        attendre('"');
        return r;
    }
    bool booleen()
    {
        blancs();
        if (s_.compare(i_, 4, "true") == 0) return i_ += 4, true;
        if (s_.compare(i_, 5, "false") == 0) return i_ += 5, false;
        // erreur does not return, so this path needs no return value.
        erreur("a boolean");
    }
    std::vector<std::string> chaines()
    {
        std::vector<std::string> r;
        tableau([&] { r.push_back(chaine()); });
        return r;
    }
    /* Skips a value of any kind. */
    void sauter()
    {
        blancs();
        // At the end of the text c is 0 and the last branch consumes nothing; the caller's next
        // attendre then reports the error. For a number or null, that branch stops before the
        // comma, bracket or blank, leaving the separator to the enclosing objet or tableau.
        char c = i_ < s_.size() ? s_[i_] : 0;
        if (c == '{') objet([&](const std::string&) { sauter(); });
        else if (c == '[') tableau([&] { sauter(); });
        else if (c == '"') chaine();
        else while (i_ < s_.size() && !std::strchr(",}] \n\r\t", s_[i_])) ++i_;
    }

private:
    void blancs()
    {
        while (i_ < s_.size() && std::strchr(" \n\r\t", s_[i_])) ++i_;
    }
    // Consumes c only when it comes next. On a mismatch just the blanks are passed, so the caller
    // can test for another character.
    bool accepter(char c)
    {
        blancs();
        if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
        return false;
    }
    void attendre(char c)
    {
        if (!accepter(c)) erreur(std::string("'") + c + "'");
    }
    [[noreturn]] void erreur(const std::string& quoi)
    {
        throw std::runtime_error("schema.json: " + quoi + " expected at byte " + std::to_string(i_));
    }
    std::string s_;
    size_t i_ = 0;
};

// Adds an object of the component named c, looked up under tool filter 3, and returns the identity
// that bdut_add fills in.
inline ii ajouter(bd_base* base, const char* c)
{
    ii o{};
    bdut_add(base, &o, bd_pmcomp_from_nom_tf(base->ctx, c, 3));
    return o;
}
// The names must exist in the meta-model under filter 3: nommer and mot read pmtype from the
// result at once.
inline const meta_attr* attribut(bd_base* base, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(base->ctx, bd_pmcomp_from_nom_tf(base->ctx, c, 3), a, 3);
}
inline void lier(bd_base* base, const ii& o, const char* c, const char* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(attribut(base, c, a), &cible);
    bdut_modifier(base, &o, attribut(base, c, a), &v);
}
inline void nommer(bd_base* base, const ii& o, const char* c, const std::string& nom)
{
    bd_valeur v{};
    v.type = attribut(base, c, "nom")->pmtype;
    hmem h = 0;
    // The value of a name is a handle to an identifier, not characters: str_to_ident makes it from
    // the text and the handle's own bytes are copied into v.
    str_to_ident(base->ctx, &h, nom.c_str());
    std::memcpy(bd_val(&v), &h, sizeof h);
    bdut_modifier(base, &o, attribut(base, c, "nom"), &v);
}
inline void mot(bd_base* base, const ii& o, const char* c, const char* a, uint32_t valeur)
{
    bd_valeur v{};
    v.type = attribut(base, c, a)->pmtype;
    // Copies as many bytes as the attribute holds, four at most. On a little-endian machine a
    // narrower attribute gets the low bytes: 258 in a two-byte attribute stays 258. A wider one
    // keeps the zeros of v{} above them.
    std::memcpy(bd_val(&v), &valeur, v.type->longueur < 4 ? v.type->longueur : 4);
    bdut_modifier(base, &o, attribut(base, c, a), &v);
}

} // namespace chargeur_detail

inline schema_json schema_lire(const std::string& chemin)
{
    // Binary mode keeps the bytes as they are in the file, so the offset in an error message can
    // be looked up there directly.
    std::ifstream f(chemin, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + chemin);
    std::stringstream ss;
    ss << f.rdbuf();
    chargeur_detail::lecteur l(ss.str());
    schema_json s;
    l.objet([&](const std::string& cle) {
        if (cle != "tables") return l.sauter();
        l.tableau([&] {
            // The reference stays valid while the table is read, because s.tables does not grow
            // again until this callback returns. The columns and foreign keys below rely on the
            // same rule with their own vectors.
            schema_table& t = s.tables.emplace_back();
            l.objet([&](const std::string& k) {
                // Members may come in any order and an absent one leaves its default. Unknown
                // members must still go through sauter, or the reader would stop on their value.
                if (k == "name") t.nom = l.chaine();
                else if (k == "primary_key") t.cle_primaire = l.chaines();
                else if (k == "columns")
                    l.tableau([&] {
                        schema_colonne& c = t.colonnes.emplace_back();
                        l.objet([&](const std::string& kc) {
                            if (kc == "name") c.nom = l.chaine();
                            else if (kc == "type") c.type = l.chaine();
                            else if (kc == "nullable") c.nullable = l.booleen();
                            else l.sauter();
                        });
                    });
                else if (k == "foreign_keys")
                    l.tableau([&] {
                        schema_cle_etrangere& fk = t.cles_etrangeres.emplace_back();
                        l.objet([&](const std::string& kf) {
                            if (kf == "name") fk.nom = l.chaine();
                            else if (kf == "references") fk.reference = l.chaine();
                            else if (kf == "columns") fk.colonnes = l.chaines();
                            else if (kf == "ref_columns") fk.colonnes_ref = l.chaines();
                            else l.sauter();
                        });
                    });
                else l.sauter();
            });
        });
    });
    return s;
}

/* What schema_creer made. */
struct modele_charge {
    // tables follows the order of schema_json::tables, so tables[i] is the object made from the
    // i-th table read, which lets a caller add keys afterwards.
    ii projet{}, user{}, schema{};
    std::vector<ii> tables;
    size_t nb_colonnes = 0;
};

/* Builds the schema in the database, in one named transaction.  The tool
** filter must be 3 and the program's meta-model current. */
inline modele_charge schema_creer(bd_base* base, const schema_json& s)
{
    using namespace chargeur_detail;
    modele_charge m;
    bd_log_debut_nommer(base, "load");
    // The project comes first because the user and the schema link to it; the tables then link to
    // both, and the columns to their table. Each target must exist before lier can name it.
    m.projet = ajouter(base, "projet");
    nommer(base, m.projet, "projet", "BENCH");
    m.user = ajouter(base, "user");
    lier(base, m.user, "user", "le_projet", m.projet);
    nommer(base, m.user, "user", "OWNER");
    m.schema = ajouter(base, "repres_velq");
    lier(base, m.schema, "repres_velq", "le_projet", m.projet);
    nommer(base, m.schema, "repres_velq", "SCHEMA");
    for (const schema_table& t : s.tables) {
        ii table = ajouter(base, "table");
        lier(base, table, "table", "le_repres_velq", m.schema);
        lier(base, table, "table", "le_user", m.user);
        nommer(base, table, "table", t.nom);
        // Restarts for each table and is incremented before use, so columns are numbered from 1 in
        // the order of the file.
        uint32_t sequence = 0;
        for (const schema_colonne& c : t.colonnes) {
            ii col = ajouter(base, "colonne");
            // A column is linked to the schema as well as to its table. Its type text is not
            // written here; it stays in s for the caller.
            lier(base, col, "colonne", "le_repres_velq", m.schema);
            lier(base, col, "colonne", "le_table", table);
            nommer(base, col, "colonne", c.nom);
            mot(base, col, "colonne", "sequence", ++sequence);
            mot(base, col, "colonne", "null_poss", c.nullable ? 1 : 0);
            ++m.nb_colonnes;
        }
        m.tables.push_back(table);
    }
    bd_log_fin2(base, 0);
    return m;
}

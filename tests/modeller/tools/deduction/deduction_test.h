/*
** What the deduction tests share: a schema made table by table with
** columns (name, domain, length, nullability), keys and indexes, in one
** transaction; the run of the deduction into a memory report; and the
** reads the cases compare: a table's keys and foreign keys as text, the
** connectors' names.
*/
#pragma once

#include "../../../modeller/modelfile/modelfile_test.h"

#include "modeller/tools/deduction/deduction.h"

#include "platform/base/es.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace essai {

/* A whole number attribute; -1 when null. */
inline int64_t entier(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    int64_t n = -1;
    // A null value, or one without a type, skips the copy and leaves -1.
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        // Cleared first because the stored value may be shorter than four bytes: on a
        // little-endian machine a 2-byte 300 fills the low half and the rest stays 0. Longer
        // values are cut to four bytes. As x is unsigned, a stored value never reads as -1, which
        // is thus reserved for null.
        uint32_t x = 0;
        std::memcpy(&x, bd_val(&v), std::min<size_t>(sizeof x, v.type->longueur));
        n = x;
    }
    // Placed outside the test so that null values pass here too, and after the copy because n is
    // taken from v's bytes.
    bd_mem_incr_decr(b->ctx, &v, 0);
    return n;
}

// The helpers that write (domaine, table, cle, index) open no transaction, so the caller must hold
// a bd_log_garde around them. Those that read return sorted text, which makes results comparable
// whatever order the base enumerates in; membres alone keeps that order.
struct schema_deduction {
    modele m;
    // Initialised from m.base, so it has to stay after m in the declaration order.
    bd_base* b = nullptr;
    // The one owner that table() gives to each table it makes.
    ii user{};
    std::map<std::string, ii> domaines;
    std::map<std::string, ii> t;   /* tables by name */
    std::map<std::string, ii> c;   /* columns by "TABLE.COLUMN" */

    schema_deduction() : m(modele_creer(0, 0)), b(m.base)
    {
        bd_log_garde g(b, "owner");
        bdut_add(b, &user, mf::comp("user"));
        lier(b, user, "user", "le_projet", m.projet);
        texte_poser(b, user, "user", "nom", "DEDUCER");
        g.fin();
    }

    // Finds or creates. Two columns written "ID:INT" in different tables get the same domain
    // object, while "ID:CHAR" gets another; the key cases depend on this to make columns match or
    // differ.
    ii domaine(const std::string& nom)
    {
        auto it = domaines.find(nom);
        if (it != domaines.end()) return it->second;
        ii d{};
        bdut_add(b, &d, mf::comp("domaine"));
        lier(b, d, "domaine", "le_projet", m.projet);
        texte_poser(b, d, "domaine", "nom", nom);
        return domaines[nom] = d;
    }
    /* Columns as "NAME:DOMAIN:LENGTH:NULL" (DOMAIN, LENGTH and NULL optional). */
    ii table(const std::string& nom, std::initializer_list<std::string> colonnes, bool vue = false)
    {
        // Also records the table and its columns in the maps t and c, where cle() looks them up. A
        // second table of the same name would replace the first one's entries.
        ii x{};
        bdut_add(b, &x, mf::comp("table"));
        lier(b, x, "table", "le_repres_velq", m.schema);
        lier(b, x, "table", "le_user", user);
        texte_poser(b, x, "table", "nom", nom);
        if (vue) entier_poser(b, x, "table", "est_vue", 1);
        uint32_t seq = 0;
        for (const std::string& d : colonnes) {
            std::vector<std::string> p;
            size_t debut = 0;
            // Runs one step past the end so that the last field is pushed as well. "ID:INT" gives
            // ID and INT; "A:::1" gives A, two empty fields and 1. The comma keeps both actions
            // under the if, so debut moves only at a separator.
            for (size_t i = 0; i <= d.size(); ++i)
                if (i == d.size() || d[i] == ':') p.push_back(d.substr(debut, i - debut)), debut = i + 1;
            ii col{};
            bdut_add(b, &col, mf::comp("colonne"));
            lier(b, col, "colonne", "le_repres_velq", m.schema);
            lier(b, col, "colonne", "le_table", x);
            texte_poser(b, col, "colonne", "nom", p[0]);
            // 10, 20, 30 in the order given, which is the order cles() later restores.
            entier_poser(b, col, "colonne", "sequence", seq += 10);
            // A missing or empty domain field leaves the column without a domain link.
            if (p.size() > 1 && !p[1].empty()) lier(b, col, "colonne", "le_domaine", domaine(p[1]));
            if (p.size() > 2 && !p[2].empty()) entier_poser(b, col, "colonne", "longueur", uint32_t(std::stoul(p[2])));
            /* Mandatory unless said: "1" nullable. */
            std::string nul = p.size() > 3 ? p[3] : "0";
            entier_poser(b, col, "colonne", "null_poss", nul == "1" ? 1 : 0);
            c[nom + "." + p[0]] = col;
        }
        return t[nom] = x;
    }
    // genre 0 is an identifying key, primary when no is 0 and alternate otherwise; 1 is a foreign
    // key and 3 another combination. The table and its columns must exist already: operator[] on
    // the maps would insert a null ii for an unknown name and link to it.
    ii cle(const std::string& table, uint32_t genre, uint32_t no, std::initializer_list<const char*> colonnes)
    {
        ii k{};
        bdut_add(b, &k, mf::comp("combinaison"));
        lier(b, k, "combinaison", "le_repres_velq", m.schema);
        lier(b, k, "combinaison", "le_table", t[table]);
        entier_poser(b, k, "combinaison", "categorie", genre);
        entier_poser(b, k, "combinaison", "no_cle", no);
        uint32_t s = 0;
        for (const char* nom : colonnes) {
            ii mb{};
            bdut_add(b, &mb, mf::comp("comb_coln"));
            lier(b, mb, "comb_coln", "le_repres_velq", m.schema);
            lier(b, mb, "comb_coln", "le_combinaison", k);
            lier(b, mb, "comb_coln", "le_colonne", c[table + "." + nom]);
            entier_poser(b, mb, "comb_coln", "sequence", s += 10);
        }
        return k;
    }
    /* A unique index on a new "other" combination (category 3) of the columns. */
    ii index(const std::string& table, const std::string& nom, std::initializer_list<const char*> colonnes,
             bool unique = true)
    {
        // Shared by all tables and schemas, so the combinations made here never repeat a number,
        // even between cases.
        static uint32_t numero = 0;
        ii k = cle(table, 3, ++numero, colonnes);
        ii x{};
        bdut_add(b, &x, mf::comp("index"));
        lier(b, x, "index", "le_repres_velq", m.schema);
        // The index has no link to the table itself; the table is reached through the combination.
        lier(b, x, "index", "le_combinaison", k);
        entier_poser(b, x, "index", "unique", unique ? 1 : 0);
        texte_poser(b, x, "index", "nom", nom);
        return x;
    }

    /* A table's keys of a category, each "no:COL,COL", in number order. */
    std::vector<std::string> cles(const std::string& table, uint32_t genre) const
    {
        std::vector<std::pair<uint32_t, std::string>> v;
        for (const ii& k : membres(t.at(table), "table", "les_combinaison")) {
            // entier gives -1 for a null category, which no genre equals, so such a key is left
            // out.
            if (entier(b, k, "combinaison", "categorie") != int64_t(genre)) continue;
            std::vector<std::pair<uint32_t, std::string>> cols;
            for (const ii& mb : membres(k, "combinaison", "les_comb_coln"))
                cols.emplace_back(uint32_t(entier(b, mb, "comb_coln", "sequence")),
                                  texte(b, suivre(b, mb, "comb_coln", "le_colonne"), "colonne", "nom"));
            // Pairs compare by sequence first, so the columns come out in key order; the name only
            // settles equal sequences.
            std::sort(cols.begin(), cols.end());
            std::string s;
            for (const auto& [q, n] : cols) s += (s.empty() ? "" : ",") + n;
            uint32_t no = uint32_t(entier(b, k, "combinaison", "no_cle"));
            // The number is kept beside the text so that keys sort by value: key 10 follows key 9,
            // where text alone would put "10:" before "9:".
            v.emplace_back(no, std::to_string(no) + ":" + s);
        }
        std::sort(v.begin(), v.end());
        std::vector<std::string> r;
        for (const auto& [n, s] : v) r.push_back(s);
        return r;
    }
    ii cle_primaire(const std::string& table) const
    {
        // at() throws for a table that table() did not make, unlike the operator[] used when
        // writing.
        for (const ii& k : membres(t.at(table), "table", "les_combinaison"))
            if (entier(b, k, "combinaison", "categorie") == 0 && entier(b, k, "combinaison", "no_cle") == 0) return k;
        // Null when the table has no key of category 0 with number 0, so callers test with
        // ii_est_nul.
        return ii{};
    }
    std::string primaire(const std::string& table) const
    {
        for (const std::string& k : cles(table, 0))
            if (k.rfind("0:", 0) == 0) return k.substr(2);
        return "";
    }
    /* The table's foreign keys as "COLS>PARENT" with the referenced table's name. */
    std::vector<std::string> etrangeres(const std::string& table) const
    {
        std::vector<std::string> r;
        for (const ii& k : membres(t.at(table), "table", "les_combinaison")) {
            if (entier(b, k, "combinaison", "categorie") != 1) continue;
            std::string s;
            std::vector<std::pair<uint32_t, std::string>> cols;
            for (const ii& mb : membres(k, "combinaison", "les_comb_coln"))
                cols.emplace_back(uint32_t(entier(b, mb, "comb_coln", "sequence")),
                                  texte(b, suivre(b, mb, "comb_coln", "le_colonne"), "colonne", "nom"));
            std::sort(cols.begin(), cols.end());
            for (const auto& [q, n] : cols) s += (s.empty() ? "" : ",") + n;
            // The parent is reached through the referenced key and then that key's table. If the
            // key refers to nothing, the text ends at ">", as in "ID>".
            ii ref = suivre(b, k, "combinaison", "le_combinaison_cv");
            std::string parent;
            if (!ii_est_nul(&ref)) parent = texte(b, suivre(b, ref, "combinaison", "le_table"), "table", "nom");
            r.push_back(s + ">" + parent);
        }
        // The text carries no key number, so the order is by columns and then by parent.
        std::sort(r.begin(), r.end());
        return r;
    }
    std::vector<std::string> connecteurs() const
    {
        std::vector<std::string> r;
        for (const ii& x : membres(m.schema, "repres_velq", "les_connecteur")) r.push_back(texte(b, x, "connecteur", "nom"));
        std::sort(r.begin(), r.end());
        return r;
    }
    std::vector<ii> membres(const ii& o, const char* comp, const char* lien) const
    {
        std::vector<ii> v;
        ii x{};
        ii_enum e;
        // Each ii_enum_suivant puts the next member in x, so x is copied into v before the
        // following step.
        ii_enum_debut(b, &e, 0, &o, attr(comp, lien), &x);
        while (ii_enum_suivant(&e)) v.push_back(x);
        ii_enum_fin(&e);
        return v;
    }
};

/* The options the command fills, with the three deductions as given. */
inline deduction_options options(bool primaires, bool etrangeres, bool alternatives, int32_t racine = 0)
{
    deduction_options o;
    o.primaires = primaires;
    o.etrangeres = etrangeres;
    o.alternatives = alternatives;
    o.resultat = 0;
    // Called after the three choices are set, with the options otherwise as the type initialises
    // them.
    deduction_options_remplir(&o, racine);
    return o;
}

/* The deduction into a memory report: its result and the report's text. */
inline std::pair<int, std::string> deduire(schema_deduction& s, const deduction_options& o)
{
    es_flux f{};
    es_ouvrir2(qor_ctx(), nullptr, &f, ES_MEMOIRE, 0, nullptr, nullptr);
    int r = deduction_executer(s.b, &s.m.schema, &f, &o);
    // The report is copied into a std::string before the stream is abandoned, so the returned pair
    // does not depend on f.
    std::string texte = es_get_texte(&f);
    es_abandonner(qor_ctx(), &f);
    return {r, texte};
}

inline bool contient(const std::string& texte, const std::string& morceau)
{
    // An empty morceau is found in any text and gives true.
    return texte.find(morceau) != std::string::npos;
}

}  // namespace essai

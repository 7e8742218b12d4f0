/*
** What the index tests share: a parent table P (primary key PK_P on P1, P2;
** alternate key AK_P on P3) and a child table C (primary key PK_C with an
** index IX_C that is not unique; FK1 on C1, C2 and FK2 on C2, C1 both
** referencing PK_P through one-to-many connectors; FK3 on C3 referencing
** AK_P through a one-to-one connector; an "other" key OK_C on C4), and the
** schema's indexes by name.
*/
#pragma once

#include "../../../modeller/modelfile/modelfile_test.h"

#include "modeller/tools/index/index_generer.h"

#include <map>
#include <string>

namespace essai {

// The constructor builds the whole schema and keeps a handle to each table, key and index the
// tests name. The helper methods open no transaction themselves: they are called under a
// bd_log_garde, as the constructor and the tests do.
struct schema_index {
    // Must stay declared before b: members are initialised in declaration order, and b is read
    // from m.base.
    modele m;
    bd_base* b = nullptr;
    ii user{};
    ii p{}, c{}, pk_p{}, ak_p{}, pk_c{}, fk1{}, fk2{}, fk3{}, ok_c{}, ix_c{};

    ii table(const char* nom)
    {
        ii t{};
        bdut_add(b, &t, mf::comp("table"));
        lier(b, t, "table", "le_repres_velq", m.schema);
        // Every table belongs to the single user DBO, which is why generated indexes are expected
        // with that owner.
        lier(b, t, "table", "le_user", user);
        texte_poser(b, t, "table", "nom", nom);
        return t;
    }
    ii colonne(const ii& t, const char* nom, uint32_t seq)
    {
        ii col{};
        bdut_add(b, &col, mf::comp("colonne"));
        lier(b, col, "colonne", "le_repres_velq", m.schema);
        lier(b, col, "colonne", "le_table", t);
        texte_poser(b, col, "colonne", "nom", nom);
        entier_poser(b, col, "colonne", "sequence", seq);
        return col;
    }
    // The genre is 0 for an identifying key, 1 for a foreign key and 3 for an "other" key; among
    // identifying keys, number 0 is the primary key and 1 the alternate one.
    ii cle(const ii& t, const char* nom, uint32_t genre, uint32_t no, std::initializer_list<ii> colonnes)
    {
        ii k{};
        bdut_add(b, &k, mf::comp("combinaison"));
        lier(b, k, "combinaison", "le_repres_velq", m.schema);
        lier(b, k, "combinaison", "le_table", t);
        entier_poser(b, k, "combinaison", "categorie", genre);
        entier_poser(b, k, "combinaison", "no_cle", no);
        texte_poser(b, k, "combinaison", "nom", nom);
        uint32_t s = 0;
        for (const ii& col : colonnes) {
            ii mb{};
            bdut_add(b, &mb, mf::comp("comb_coln"));
            lier(b, mb, "comb_coln", "le_repres_velq", m.schema);
            lier(b, mb, "comb_coln", "le_combinaison", k);
            lier(b, mb, "comb_coln", "le_colonne", col);
            // Members are numbered 10, 20 and so on in the order of the list, whatever the
            // columns' own sequence: FK2, given {c2, c1}, has C2 at 10 and C1 at 20.
            entier_poser(b, mb, "comb_coln", "sequence", s += 10);
        }
        return k;
    }
    /* The connector of a foreign key: the parent end's maximum as given. */
    void connecteur(const ii& fk, const ii& enfant, const ii& parent, const ii& reference, const char* max_parent)
    {
        ii conn{};
        bdut_add(b, &conn, mf::comp("connecteur"));
        lier(b, conn, "connecteur", "le_repres_velq", m.schema);
        ii fille{}, mere{};
        bdut_add(b, &fille, mf::comp("direction"));
        bdut_add(b, &mere, mf::comp("direction"));
        // The tuples copy the handles, so both directions must have been added before this loop.
        // The child end runs from child to parent with est_enfant 1, the parent end the other way
        // with 0.
        for (auto [d, de, vers, est_enfant] : {std::tuple{fille, enfant, parent, 1u}, std::tuple{mere, parent, enfant, 0u}}) {
            lier(b, d, "direction", "le_repres_velq", m.schema);
            lier(b, d, "direction", "le_connecteur", conn);
            lier(b, d, "direction", "le_table", de);
            lier(b, d, "direction", "le_table_etran", vers);
            entier_poser(b, d, "direction", "est_enfant", est_enfant);
        }
        texte_poser(b, fille, "direction", "conn_max", "1");
        // The child end's maximum is fixed at "1", so this value alone decides the kind: "N" gives
        // one-to-many, "1" gives one-to-one, for which a unique index is expected.
        texte_poser(b, mere, "direction", "conn_max", max_parent);
        // Each end points to the other, so the connector can be followed from either side.
        lier(b, fille, "direction", "le_direction_src", mere);
        lier(b, mere, "direction", "le_direction_src", fille);
        // The key hangs on the child's end and names the parent key it references, for example FK1
        // to PK_P.
        lier(b, fk, "combinaison", "le_direction", fille);
        lier(b, fk, "combinaison", "le_combinaison_cv", reference);
    }
    // No user is linked, so an index made here reads back with owner "-", which tells it apart
    // from a generated one.
    ii index(const char* nom, const ii& k, bool unique)
    {
        ii x{};
        bdut_add(b, &x, mf::comp("index"));
        lier(b, x, "index", "le_repres_velq", m.schema);
        lier(b, x, "index", "le_combinaison", k);
        // Written even when false, so that it reads back as "-" and not as "null".
        entier_poser(b, x, "index", "unique", unique ? 1 : 0);
        texte_poser(b, x, "index", "nom", nom);
        return x;
    }

    schema_index() : m(modele_creer(0, 0)), b(m.base)
    {
        bd_log_garde t(b, "keys");
        bdut_add(b, &user, mf::comp("user"));
        lier(b, user, "user", "le_projet", m.projet);
        texte_poser(b, user, "user", "nom", "DBO");
        p = table("P");
        c = table("C");
        ii p1 = colonne(p, "P1", 10), p2 = colonne(p, "P2", 20), p3 = colonne(p, "P3", 30);
        ii c1 = colonne(c, "C1", 10), c2 = colonne(c, "C2", 20), c3 = colonne(c, "C3", 30), c4 = colonne(c, "C4", 40);
        pk_p = cle(p, "PK_P", 0, 0, {p1, p2});
        ak_p = cle(p, "AK_P", 0, 1, {p3});
        pk_c = cle(c, "PK_C", 0, 0, {c1});
        fk1 = cle(c, "FK1", 1, 1, {c1, c2});
        // Same columns as FK1 in the opposite order and the same referenced key, which makes it
        // the repeated key that must get no index.
        fk2 = cle(c, "FK2", 1, 2, {c2, c1});
        fk3 = cle(c, "FK3", 1, 3, {c3});
        ok_c = cle(c, "OK_C", 3, 1, {c4});
        connecteur(fk1, c, p, pk_p, "N");
        connecteur(fk2, c, p, pk_p, "N");
        connecteur(fk3, c, p, ak_p, "1");
        // Deliberately not unique on a primary key, so that a partial run has an existing index to
        // make unique.
        ix_c = index("IX_C", pk_c, false);
        t.fin();
        // Comes after the transaction has ended, so that the undos in the tests bear on their own
        // runs and not on this construction.
        bd_log_reset(b);
    }

    /* Each index of the schema: name -> "key name, unique flag, owner name". */
    std::map<std::string, std::string> index_tous() const
    {
        // Keyed by name: two indexes of the same name would show as one entry.
        std::map<std::string, std::string> r;
        ii x{};
        ii_enum e;
        // x is the receiver of the enumeration: each successful ii_enum_suivant leaves the next
        // index in it.
        ii_enum_debut(b, &e, 0, &m.schema, attr("repres_velq", "les_index"), &x);
        while (ii_enum_suivant(&e)) {
            ii k = suivre(b, x, "index", "le_combinaison"), u = suivre(b, x, "index", "le_user");
            std::string cle_nom = ii_est_nul(&k) ? "-" : texte(b, k, "combinaison", "nom");
            std::string owner = ii_est_nul(&u) ? "-" : texte(b, u, "user", "nom");
            bd_valeur v{};
            bdut_consulter(b, &x, attr("index", "unique"), &v);
            // The null flag is tested before the value is read, which keeps an unset flag distinct
            // from a false one.
            std::string unique = (v.flags & BD_VAL_NUL) ? "null" : static_cast<const uint8_t*>(bd_val(&v))[0] ? "U" : "-";
            // The index built by the constructor gives "IX_C" -> "PK_C,-,-".
            r[texte(b, x, "index", "nom")] = cle_nom + "," + unique + "," + owner;
        }
        ii_enum_fin(&e);
        return r;
    }
};

// Sets all four kinds explicitly, so the default choice of primary keys does not carry over:
// choix(0, 0, 1, 0) means foreign keys only, in partial mode.
inline index_options choix(int primaire, int alternative, int etrangere, int autre, int complet = 0)
{
    index_options o;
    o.resultat = 1;
    o.complet = complet;
    o.primaire = primaire;
    o.alternative = alternative;
    o.etrangere = etrangere;
    o.autre = autre;
    return o;
}

}  // namespace essai

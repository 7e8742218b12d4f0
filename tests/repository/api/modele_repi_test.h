/*
** A small relational model on the program's meta-model, for the tests of the
** value interface, template runs and reverse runs: a project with a target
** system and its data types and domains, a schema, tables with columns in
** sequence, keys and their members.  Values are written from text through
** each type's own conversion, as a user types them.
*/
#pragma once

#include "occ_test.h"

#include "platform/base/fic_lib.h"
#include "repository/api/repi.h"

#include <map>

struct ModeleRepiTest : OccTest {
    void SetUp() override
    {
        OccTest::SetUp();
        bd_meta_classe_de(ctx(), MC_attr);
        uint32_t n = nb_meta_filtre(ctx(), 3, bd_meta_classe_de(ctx(), MC_attr));
        metas.assign(n, nullptr);
        bd_meta_map(ctx(), MC_attr, 3, metas.data());
    }

    /* The byte offset of an attribute in the array of attribute handles. */
    int16_t off(const char* c, const char* a)
    {
        const meta_attr* m = attr(c, a);
        for (size_t i = 0; i < metas.size(); i++)
            if (metas[i] == m) return int16_t(i * sizeof(void*));
        ADD_FAILURE() << c << '.' << a << " is not in the array";
        return -1;
    }

    /* An occurrence of `c` under `parent`, with its levels. */
    ii creer(const char* c, const ii& parent)
    {
        ii o{};
        bdut_add_hier(base, &o, comp(c), &parent);
        return o;
    }
    /* Writes any attribute from its text (null for none). */
    void poser(const ii& o, const char* c, const char* a, const char* texte)
    {
        meta_attr* m = attr(c, a);
        bd_valeur v{};
        v.type = m->pmtype;
        if (!texte) v.flags = BD_VAL_NUL;
        else ASSERT_EQ(from_str(ctx(), bd_val(&v), m->pmtype, texte), 0) << c << '.' << a << " = " << texte;
        bdut_modifier(base, &o, m, &v);
    }
    ii table(const char* nom, const char* nom_code = nullptr)
    {
        ii t = creer("table", schema);
        poser(t, "table", "nom", nom);
        poser(t, "table", "nom_code", nom_code ? nom_code : nom);
        return t;
    }
    ii colonne(const ii& t, const char* nom, int sequence, const ii* dom = nullptr, bool nul = true)
    {
        ii c = creer("colonne", schema);
        lier(c, "colonne", "le_table", t);
        poser(c, "colonne", "nom", nom);
        poser(c, "colonne", "nom_code", nom);
        poser(c, "colonne", "sequence", std::to_string(sequence).c_str());
        poser(c, "colonne", "null_poss", nul ? "1" : "0");
        if (dom) lier(c, "colonne", "le_domaine", *dom);
        return c;
    }
    ii domaine(const char* nom, const char* type)
    {
        ii tb = creer("type_base", projet);
        poser(tb, "type_base", "nom", type);
        poser(tb, "type_base", "nom_code", type);
        ii d = creer("domaine", projet);
        poser(d, "domaine", "nom", nom);
        poser(d, "domaine", "nom_code", nom);
        lier(d, "domaine", "le_type_base", tb);
        return d;
    }
    /* A key of the table (category 0, number `no`) over columns, in order. */
    ii cle(const ii& t, const char* nom, int no, std::initializer_list<ii> colonnes)
    {
        ii k = creer("combinaison", schema);
        lier(k, "combinaison", "le_table", t);
        poser(k, "combinaison", "nom", nom);
        poser(k, "combinaison", "nom_code", nom);
        poser(k, "combinaison", "categorie", "0");
        poser(k, "combinaison", "no_cle", std::to_string(no).c_str());
        int s = 1;
        for (const ii& c : colonnes) {
            ii m = creer("comb_coln", schema);
            lier(m, "comb_coln", "le_combinaison", k);
            lier(m, "comb_coln", "le_colonne", c);
            poser(m, "comb_coln", "sequence", std::to_string(s++).c_str());
        }
        return k;
    }
    /* The project, its schema "ventes", and nothing else. */
    void schema_vide()
    {
        projet = nouveau("projet");
        poser(projet, "projet", "nom", "p");
        schema = creer("repres_velq", projet);
        poser(schema, "repres_velq", "nom", "ventes");
        poser(schema, "repres_velq", "nom_code", "VENTES");
    }
    /* The schema with two tables: CLIENT (id, nom, ville) keyed on id, and COMMANDE (no, client). */
    void modele()
    {
        schema_vide();
        ii entier = domaine("entier", "INTEGER");
        ii texte = domaine("texte", "VARCHAR");
        client = table("client", "CLIENT");
        ii id = colonne(client, "ID", 1, &entier, false);
        colonne(client, "VILLE", 3, &texte);
        colonne(client, "NOM", 2, &texte, false);
        cle(client, "PK_CLIENT", 0, {id});
        commande = table("commande", "COMMANDE");
        colonne(commande, "NO", 1, &entier, false);
        colonne(commande, "CLIENT", 2);
    }

    /* The text of a value record (its type's text form), "<null>" for none. */
    std::string texte(bd_valeur& v)
    {
        if (v.flags & BD_VAL_NUL) return "<null>";
        char t[STR_TAILLE_VALEUR] = "";
        to_str(ctx(), t, v.type, bd_val(&v));
        bd_mem_incr_decr(ctx(), &v, 0);
        return t;
    }

    std::vector<void*> metas;
    ii projet{}, schema{}, client{}, commande{};
};

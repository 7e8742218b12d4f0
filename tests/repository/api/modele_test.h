/*
** A small committed model for the tests of query programs and the services
** built on them: a project with a user and a schema, three tables (CLIENT
** and COMMANDE with columns, VIDE without), made through the repository
** API as the program makes them.
**
**   CLIENT    ID (seq 1), NOM (seq 2), VILLE (seq 3)
**   COMMANDE  DATE (seq 3), ID (seq 1), CLIENT_ID (seq 2)   -- created out of sequence order
**   VIDE
*/
#pragma once

#include "occ_test.h"

#include "repository/api/bd.h"

struct ModeleTest : OccTest {
    void SetUp() override
    {
        OccTest::SetUp();
        bd_log_debut_nommer(base, "model");
        projet = nouveau("projet");
        ecrire_texte(projet, "projet", "nom", "P");
        user = nouveau("user");
        lier(user, "user", "le_projet", projet);
        ecrire_texte(user, "user", "nom", "U");
        schema = nouveau("repres_velq");
        lier(schema, "repres_velq", "le_projet", projet);
        ecrire_texte(schema, "repres_velq", "nom", "M");
        client = table("CLIENT", {{"ID", 1}, {"NOM", 2}, {"VILLE", 3}});
        commande = table("COMMANDE", {{"DATE", 3}, {"ID", 1}, {"CLIENT_ID", 2}});
        vide = table("VIDE", {});
        bd_log_fin2(base, 0);
    }

    struct col {
        const char* nom;
        uint16_t sequence;
    };
    ii table(const char* nom, std::initializer_list<col> colonnes)
    {
        ii t = nouveau("table");
        lier(t, "table", "le_repres_velq", schema);
        lier(t, "table", "le_user", user);
        ecrire_texte(t, "table", "nom", nom);
        for (const col& c : colonnes) colonne(t, c.nom, c.sequence);
        return t;
    }
    ii colonne(const ii& t, const char* nom, uint16_t sequence)
    {
        ii c = nouveau("colonne");
        lier(c, "colonne", "le_repres_velq", schema);
        lier(c, "colonne", "le_table", t);
        ecrire_texte(c, "colonne", "nom", nom);
        ecrire_seq(c, sequence);
        return c;
    }
    void ecrire_seq(const ii& c, uint16_t sequence)
    {
        bd_valeur v{};
        v.type = attr("colonne", "sequence")->pmtype;
        std::memcpy(bd_val(&v), &sequence, sizeof sequence);
        bdut_modifier(base, &c, attr("colonne", "sequence"), &v);
    }
    uint16_t lire_seq(const ii& c)
    {
        bd_valeur v{};
        if (bdut_consulter(base, &c, attr("colonne", "sequence"), &v) & BD_VAL_NUL) return 0;
        uint16_t s;
        std::memcpy(&s, bd_val(&v), sizeof s);
        return s;
    }
    /* A text value (IDENT unless told), for constants and searches; the
    ** caller releases it with bd_mem_incr_decr(ctx, &v, 0). */
    bd_valeur texte(const char* s, const char* type = "IDENT")
    {
        bd_valeur v{};
        v.type = bd_pmtype_from_nom(ctx(), type);
        hmem h = 0;
        str_to_chaine(ctx(), &h, s);
        std::memcpy(bd_val(&v), &h, sizeof h);
        return v;
    }
    /* The text of a value record ("<null>" when null). */
    std::string texte_de(const bd_valeur& v)
    {
        if (v.flags & BD_VAL_NUL) return "<null>";
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        return h ? static_cast<const char*>(mm_ptr(ctx(), h)) : "";
    }
    std::string nom_de(const ii& o) { return ii_est_nul(&o) ? "<null>" : lire_texte(o, bd_find_pmattr_uniq_tf(ctx(), "nom", 3)); }

    ii projet{}, user{}, schema{}, client{}, commande{}, vide{};
};

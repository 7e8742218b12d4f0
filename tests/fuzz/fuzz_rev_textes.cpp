/*
** libFuzzer target: the catalogue texts that reverse engineering reads model
** structure out of (referential trigger comments, domain check constraints,
** check texts).  The program runs for real on a thread of its own, with a
** small schema (two tables, a trigger, a check constraint); each input
** becomes the trigger's text, the constraint's text and a check text, is
** analysed inside a transaction, and the transaction is rolled back.  Any
** text must be analysed or left alone, never crash or write astray.
*/
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "tests/fuzz/fuzz_programme.h"

#include "platform/base/mm.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

struct schema_essai {
    bd_base* b = nullptr;
    ii projet{}, schema{}, parent{}, enfant{}, trigger{}, check{};
};

const meta_attr* A(const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(qor_ctx(), c, a, bd_tool_filter(qor_ctx()));
}
ii ajouter(bd_base* b, const char* c, const ii& parent)
{
    ii o{};
    bdut_add_hier(b, &o, bd_pmcomp_from_nom_tf(qor_ctx(), c, bd_tool_filter(qor_ctx())), &parent);
    return o;
}
void texte(bd_base* b, const ii& o, const char* c, const char* a, const std::string& t)
{
    const meta_attr* x = A(c, a);
    bd_valeur v{};
    v.type = x->pmtype;
    from_str(b->ctx, bd_val(&v), x->pmtype, t.c_str());
    bdut_modifier(b, &o, x, &v);
}
void lien(bd_base* b, const ii& o, const char* c, const char* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(A(c, a), &cible);
    bdut_modifier(b, &o, A(c, a), &v);
}
ii table(schema_essai& s, const char* nom, const char* colonne)
{
    ii t = ajouter(s.b, "table", s.schema);
    lien(s.b, t, "table", "le_repres_velq", s.schema);
    texte(s.b, t, "table", "nom", nom);
    texte(s.b, t, "table", "nom_code", nom);
    ii c = ajouter(s.b, "colonne", s.schema);
    lien(s.b, c, "colonne", "le_repres_velq", s.schema);
    lien(s.b, c, "colonne", "le_table", t);
    texte(s.b, c, "colonne", "nom", colonne);
    texte(s.b, c, "colonne", "nom_code", colonne);
    return t;
}

schema_essai construire()
{
    schema_essai s;
    modele_nouveau(nullptr, 1);
    s.b = data_base_courante(qor_ctx());
    bd_get_ii_projet(s.b, bd_get_nb_projet(s.b) - 1, &s.projet);
    bdut_join(s.b, &s.projet, A("projet", "les_repres_velq"), &s.schema);
    bd_log_debut_nommer(s.b, "fuzz");
    s.parent = table(s, "parent", "id");
    s.enfant = table(s, "enfant", "pid");
    s.trigger = ajouter(s.b, "action", s.schema);
    lien(s.b, s.trigger, "action", "le_repres_velq", s.schema);
    lien(s.b, s.trigger, "action", "le_table", s.parent);
    texte(s.b, s.trigger, "action", "nom", "td");
    s.check = ajouter(s.b, "contrainte", s.schema);
    lien(s.b, s.check, "contrainte", "le_repres_velq", s.schema);
    lien(s.b, s.check, "contrainte", "le_table", s.enfant);
    texte(s.b, s.check, "contrainte", "nom", "ck");
    texte(s.b, s.check, "contrainte", "nom_code", "ck");
    bd_log_fin2(s.b, 0);
    return s;
}

void essayer(schema_essai& s, const uint8_t* donnees, size_t taille)
{
    std::string t(reinterpret_cast<const char*>(donnees), strnlen(reinterpret_cast<const char*>(donnees), taille));
    if (t.size() > 4000) t.resize(4000);
    cible_descripteur d{};
    d.ctx = qor_ctx();
    d.services = cible_services;
    d.phys_db = s.b;
    d.phys_project_ii = s.projet;
    d.phys_schema_ii = s.schema;
    d.root_id = t.size() % 2 ? 23 : 0;
    bd_log_debut_nommer(s.b, "fuzz");
    try {
        rev_udf_check_trouver(&d);
        texte(s.b, s.trigger, "action", "definition", t);
        ii trigger = s.trigger, check = s.check;
        rev_trigger_analyser(s.b, &trigger, 1, 0, &d);
        texte(s.b, s.check, "contrainte", "definition", t);
        rev_domaine_commentaire(s.b, &check, 1, 0, &d);
        ii dom = ajouter(s.b, "domaine", s.projet);
        lien(s.b, dom, "domaine", "le_projet", s.projet);
        rev_check_analyser(&d, &dom, nullptr, t.c_str());
    } catch (const erreur_qor&) {
        /* A repository refusal (a name too long, a duplicate) is an answer, not a fault. */
    }
    bd_log_rollback(s.b);
}

/* Once, on the program's thread: what every input needs. */
fuzz_programme::essai preparer()
{
    auto s = std::make_shared<schema_essai>(construire());
    return [s](const uint8_t* donnees, size_t taille) { essayer(*s, donnees, taille); };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}

/*
** What the tests of qor_syb share: the test's target systems folder with
** the Sybase library and its files, the objects of a Sybase model the
** common model builder lacks (rules, defaults, user messages), and a bench
** for the synchronisation callbacks on delta lists built by hand.
*/
#pragma once

#include "tests/modeller/targethost/modele_cible.h"

#include "platform/base/es.h"
#include "platform/base/str_dyn.h"
#include "platform/base/vec.h"
#include "targets/syb/syb_int.h"

#include <cstring>
#include <string>
#include <vector>

namespace syb_essai {

/* Adaptive Server Enterprise 12.5 is target 73, SQL Server 11 target 45. */
constexpr int32_t ID_125 = 73, ID_11 = 45;

inline void dossier_sybase()
{
    essai::dossier_cibles();
    essai::fs::path bin = essai::fs::path(QOR_BIN_DIR) / "target_s";
    for (const char* f : {"qor_syb.so", "syb.tpl", "syb11.typ", "syb115.typ", "syb125.typ", "syb15.typ"})
        essai::fs::copy_file(bin / f, essai::fs::path("app/target_s") / f, essai::fs::copy_options::overwrite_existing);
    cibles_dossier_poser("app");
}

inline std::vector<ii> voisins(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> r;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, a), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

/* A rule or a default object of the project (`c` "rule" or "defaut"). */
inline ii objet_projet(essai::modele& m, const char* c, const char* nom, const char* expression)
{
    ii o{};
    m.transaction(c, [&] {
        o = m.ajouter(c, &m.projet);
        essai::lien(m.b, o, c, "le_projet", m.projet);
        m.nommer(o, c, nom);
        essai::texte(m.b, o, c, "expression", expression);
    });
    return o;
}

/* A user message of the schema. */
inline ii message(essai::modele& m, uint32_t numero, const char* texte)
{
    ii o{};
    m.transaction("message", [&] {
        o = m.ajouter("msg_erreur", &m.schema);
        essai::lien(m.b, o, "msg_erreur", "le_repres_velq", m.schema);
        essai::entier(m.b, o, "msg_erreur", "numero", numero);
        essai::texte(m.b, o, "msg_erreur", "texte", texte);
    });
    return o;
}

inline void lier(essai::modele& m, const ii& o, const char* c, const char* a, const ii& cible)
{
    m.transaction("link", [&] { essai::lien(m.b, o, c, a, cible); });
}

inline void fermer(cible_descripteur* d)
{
    cible_fermer(d->types_base, 3);
    d->types_base = 0;
    cible_pilote_fermer(d);
}

/* The synchronisation callbacks on hand-made entries, the model's occurrences standing for both sides. */
struct banc {
    essai::modele m;
    cible_descripteur* d = nullptr;
    explicit banc(int32_t id = ID_125) : m(essai::modele_creer(id))
    {
        d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        d->phys_db = m.b;
        d->phys_project_ii = m.projet;
        d->phys_schema_ii = m.schema;
        vec_allouer(qor_ctx(), &d->delta_list, 0, sizeof(cible_delta), 0, 0);
        es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "synchro.sql", nullptr);
    }
    void ajouter(cible_delta e) { vec_inserer(qor_ctx(), d->delta_list, -1, &e); }
    std::vector<cible_delta> liste()
    {
        std::vector<cible_delta> r(vec_get_nb(qor_ctx(), d->delta_list));
        for (uint32_t i = 0; i < r.size(); ++i) vec_trf(qor_ctx(), d->delta_list, i, &r[i]);
        return r;
    }
    /* Runs the kind row's callback on an entry, as the host does while it writes it. */
    int32_t ecrire(cible_delta e, ii* base, ii* modele)
    {
        d->delta_current = &e;
        int32_t r = d->delta_table[e.genre].rappel(d, base, modele);
        d->delta_current = nullptr;
        return r;
    }
    /* The script written so far, and a new one started. */
    std::string script()
    {
        es_fermer2(qor_ctx(), &d->out);
        std::string t = essai::lire_fichier("synchro.sql");
        es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "synchro.sql", nullptr);
        return t;
    }
    void fermer()
    {
        es_fermer2(qor_ctx(), &d->out);
        if (d->delta_after_gen) d->delta_after_gen(d);
        vec_liberer(qor_ctx(), d->delta_list);
        d->delta_list = 0;
        syb_essai::fermer(d);
    }
};

}  // namespace syb_essai

/*
** What the dictionary-link tests share: the open dictionary window and its
** record, a project's name, the components of a model by name, and the
** report a drop writes, caught from the report viewer.
*/
#pragma once

#include "../../diagram/diagramme_test.h"

#include "modeller/dictionary/hvk/dico.h"
#include "modeller/shell/shell_int.h"

#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace essai {

inline fenetre dico_fenetre()
{
    fenetre f = 0;
    dico_fen_trouver(&f);
    return f;
}

inline dico_fen_rec* dico_rec() { return dico_fen_de(dico_fenetre()); }

inline ii premier_projet(bd_base* b)
{
    ii p{};
    bd_get_ii_projet(b, 0, &p);
    return p;
}

inline std::string titre(fenetre f)
{
    char t[256] = "";
    fen_get_titre(f, t, sizeof t);
    return t;
}

inline std::string libelle(fenetre dlg, int32_t item)
{
    char t[256] = "";
    dlg_get_libelle(dlg, item, t, sizeof t);
    return t;
}

/* A model with its diagram shown in a window in front: the current diagram. */
inline fen_repres* diagramme_montrer(const modele& m) { return record(diagramme_ajouter(m.base, m, 1)); }

/* Any value as its type writes it ("" when null). */
inline std::string valeur(bd_base* b, const ii& o, const char* c, const char* a)
{
    return shell::lire_texte(b, &o, attr(c, a));
}

inline std::string chemin(const char* nom) { return (std::filesystem::current_path() / nom).string(); }

/* Runs `f` in a named transaction of the database. */
template <class F>
void changer(bd_base* b, F f)
{
    data_base_switch(b);
    bd_log_garde t(b, "test");
    f();
    t.fin();
}

inline size_t nb_occurrences(bd_base* b, const ii& proprietaire, const char* comp, const char* lien)
{
    size_t n = 0;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &proprietaire, attr(comp, lien), &x);
    while (ii_enum_suivant(&e)) ++n;
    ii_enum_fin(&e);
    return n;
}

/* The members of an occurrence through a collection, sorted by the text of `attribut`. */
inline std::vector<std::string> noms(bd_base* b, const ii& o, const char* c, const char* coll, const char* cc,
                                     const char* attribut = "nom")
{
    std::vector<std::string> r;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &o, attr(c, coll), &x);
    while (ii_enum_suivant(&e)) r.push_back(texte(b, x, cc, attribut));
    ii_enum_fin(&e);
    std::sort(r.begin(), r.end());
    return r;
}

/* Catches the text of every report stream closed while it lives. */
struct rapports_captures {
    std::vector<std::string> textes;
    rapports_captures()
    {
        es_set_visionneuse({[](contexte_module*, es_flux*, void*, const char*, int32_t) -> void* { return nullptr; },
                            [this](contexte_module*, es_flux*, const std::string& t) { textes.push_back(t); }});
    }
    ~rapports_captures() { es_set_visionneuse({}); }
};

}  // namespace essai

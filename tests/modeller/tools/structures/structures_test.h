/*
** What the data-structure tests share: a project of a new model, components
** made through the folder's own operations, and readers of a node's
** children and of hierarchical names.
*/
#pragma once

#include "../../modelfile/modelfile_test.h"

#include "modeller/tools/structures/structures_int.h"

#include <array>

#include "repository/api/ii_membres.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/vec.h"
#include "platform/base/gui/gui_script.h"

namespace essai {

inline std::vector<ii> voisins(bd_base* b, const ii& o, const char* c, const char* a)
{
    return ii_membres(b, &o, attr(c, a));
}

/* Ends the transaction; a refusal is reported with what the validation found. */
inline void finir(bd_base* b, bd_log_garde& g)
{
    try {
        g.fin();
    } catch (const erreur_qor& e) {
        uint32_t nb = vec_get_nb(b->ctx, b->log_erreurs);
        for (uint32_t i = 0; i < nb; ++i) {
            auto* x = static_cast<bd_erreur*>(vec_get_ptr(b->ctx, b->log_erreurs, i));
            ADD_FAILURE() << "refused " << x->code << " " << (x->feuille ? x->feuille->nom : "") << "."
                          << (x->attribut ? x->attribut->nom : "");
        }
        throw;
    }
}

inline ii racine(bd_base* b, const ii& structure) { return suivre(b, structure, "structure", "le_noeud_struct"); }
inline ii noeud_de(bd_base* b, const ii& ss) { return suivre(b, ss, "sous_struct", "le_noeud_struct"); }

/* A component under `parent`, in the caller's transaction. */
inline ii composant(bd_base* b, const modele& m, const ii& parent, const char* nom, uint32_t categorie,
                    uint32_t sequence = 0)
{
    ii s{};
    EXPECT_EQ(sous_struct_creer(b, &m.projet, &parent, sequence, nom, categorie, &s), 1) << nom;
    return s;
}

inline ii structure(bd_base* b, const modele& m, const char* nom)
{
    ii s{};
    structure_trouver_creer(b, &m.projet, nom, &s);
    return s;
}

/* The children of a node as "name:sequence", in order. */
inline std::vector<std::string> fils(bd_base* b, const ii& noeud)
{
    std::vector<std::string> r;
    for (const ii& e : st::enfants(b, &noeud))
        r.push_back(texte(b, e, "sous_struct", "nom") + ":" + valeur_texte(e, "sous_struct", "sequence"));
    return r;
}

inline std::string hierar(bd_base* b, const ii& noeud) { return texte(b, noeud, "noeud_struct", "nom_hierar"); }

/* Queues answers to the next message boxes; the texts of the boxes shown since. */
struct reponses {
    explicit reponses(std::vector<int> r = {})
    {
        gui_repondeurs_effacer();
        gui_journal_effacer();
        for (int x : r) gui_repondre_alerte(x);
    }
    ~reponses() { gui_repondeurs_effacer(); }
    std::vector<std::string> vus() const
    {
        std::vector<std::string> v;
        for (const gui_trace& t : gui_journal())
            if (t.genre == "alerte") v.push_back(t.texte);
        return v;
    }
};

}  // namespace essai

/*
** What the user-defined fields tests share: fields given values in a new
** model, occurrences made with their owner, the migration run for one target
** family, and the texts of the message boxes shown.
*/
#pragma once

#include "../modelfile_test.h"

#include "modeller/modelfile/udf/udf_cibles.h"
#include "modeller/modelfile/udf/udf_int.h"
#include "modeller/shell/depot_aides.h"

#include "repository/api/ii_membres.h"

#include "platform/base/str_fmt.h"

#include <map>

namespace essai {

/* The value of field `nom` of concept `comp` on an occurrence (its definition made when missing). */
inline void champ(const modele& m, const char* comp, const char* nom, const ii& occ, const std::string& t)
{
    ii def{};
    udfc::definition(m.projet, comp, nom, &def, true);
    udfc::champ_ecrire(m.projet, def, occ, t);
}

/* The occurrence's text of a field, "<none>" without definition or value. */
inline std::string champ_lu(const modele& m, const char* comp, const char* nom, const ii& occ)
{
    ii def{};
    std::string t;
    if (!udfc::definition(m.projet, comp, nom, &def)) return "<none>";
    return udfc::valeur_champ(def, occ, &t) ? t : "<none>";
}

inline ii nouvel(const char* comp, const char* proprio, const ii& owner, const char* nom = nullptr)
{
    ii x = udfc::creer(comp, proprio, owner);
    if (nom) udfc::texte_ecrire(x, udfc::A(comp, "nom"), nom);
    return x;
}

inline std::string lu(const ii& o, const char* c, const char* a)
{
    bool sans = true;
    std::string t = udfc::texte(o, udfc::A(c, a), &sans);
    return sans ? "<null>" : t;
}
inline void poser(const ii& o, const char* c, const char* a, const std::string& t) { udfc::texte_ecrire(o, udfc::A(c, a), t); }

inline std::vector<ii> membres(const ii& o, const char* c, const char* a) { return udfc::membres(o, udfc::A(c, a)); }

/* The forward migration for a target family. */
inline void migrer(const modele& m, uint32_t cible)
{
    udf_migration_params p{};
    p.cible = cible;
    udf_tables_cible(m.base, &m.projet, &p);
}

/* Queues answers to the next message boxes; the texts of the boxes shown since. */
struct boites {
    explicit boites(std::vector<int> r = {})
    {
        gui_repondeurs_effacer();
        gui_journal_effacer();
        for (int x : r) gui_repondre_alerte(x);
    }
    ~boites() { gui_repondeurs_effacer(); }
    std::vector<std::string> vus() const
    {
        std::vector<std::string> v;
        for (const gui_trace& t : gui_journal())
            if (t.genre == "alerte") v.push_back(t.texte);
        return v;
    }
};

}  // namespace essai

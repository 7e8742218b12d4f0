/*
** modeller/relational/connectors/direction_noms.cpp  --  generated names of directions
**
** A generated direction is named after the table it leads to; when several
** lead there from one table they are numbered.  The count per origin table
** is kept in that table's scratch word for the length of one naming, so
** the word is cleared on every way out, a raised error included: a word
** left behind would make the next naming count from a stale value.
**
** Interface (connecteurs.h):  directions_nommer, direction_nom_former
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "platform/base/str.h"

#include <string>
#include <vector>

namespace {

/* Letter case aside as the repository keys the names, beyond ASCII too: a
** table "Clé" reached from a table with a direction "CLÉ" refused the whole
** transaction as a duplicate. */
bool egal_sans_casse(bd_base* base, const std::string& x, const std::string& y)
{
    return str_compare(base->ctx, x.c_str(), y.c_str(), STR_SANS_CASSE, 0) == 0;
}

/* True when a direction of the table other than `sauf` is named `nom`. */
bool nom_pris(bd_base* base, const ii* table, const ii* sauf, const std::string& nom)
{
    const meta_attr* a_nom = cn::a("direction", "nom");
    for (const ii& d : cn::membres(base, table, cn::a("table", "les_direction"))) {
        if (cn::meme(d, *sauf)) continue;
        bool nul = false;
        const std::string t = cn::texte(base, &d, a_nom, &nul);
        if (!nul && egal_sans_casse(base, t, nom)) return true;
    }
    return false;
}

/* Clears the scratch words of the tables it was given, however the naming ends. */
struct mots_garde {
    bd_base* base;
    std::vector<ii> tables;
    ~mots_garde()
    {
        for (const ii& t : tables)
            if (bd_pii_existe(base, &t) == 1) bd_pii_set_info(base, &t, 0);
    }
};

}  // namespace

void direction_nom_former(bd_base* base, const ii* table_origine, const ii* direction, const std::string& nom,
                          uint32_t* compteur)
{
    const meta_attr* a_nom = cn::a("direction", "nom");
    if (!compteur && !nom_pris(base, table_origine, direction, nom)) {
        cn::texte_ecrire(base, direction, a_nom, nom.c_str());
        return;
    }
    /* The repository's generator cuts the table's name so that the number
    ** fits what a name stores: numbered by hand, a table name of full length
    ** gave every direction the same stored name, refused as a duplicate. */
    bd_valeur v{};
    bdut_gen_nom_unique(base, table_origine, cn::c("direction"), a_nom, nom.c_str(), '_', compteur, &v);
    v.type = a_nom->pmtype;
    cpt::ecrire(base, direction, a_nom, &v);
}

void directions_nommer(bd_base* base, const ii* table, const std::string& nom)
{
    const meta_attr* calc = cn::a("direction", "nom_calcule");
    const meta_attr* propre = cn::a("direction", "le_table");
    struct arrivee {
        ii direction, origine;
    };
    std::vector<arrivee> v;
    mots_garde garde{base, {}};
    for (const ii& d : cn::membres(base, table, cn::a("table", "les_direction_oppose"))) {
        bool nul = false;
        const uint32_t c = cn::entier(base, &d, calc, &nul);
        if (!nul && c == 0) continue;
        ii origine{};
        if (!cn::lien(base, &d, propre, &origine)) continue;
        v.push_back({d, origine});
        garde.tables.push_back(origine);
        cn::texte_ecrire(base, &d, cn::a("direction", "nom"), nullptr);
        cpt::ecrire_entier(base, &d, calc, 1);
        bd_pii_set_info(base, &origine, bd_pii_get_info(base, &origine) + 1);
    }
    for (const arrivee& x : v) {
        const int32_t c = int32_t(bd_pii_get_info(base, &x.origine));
        uint32_t compteur = 0;
        if (c < 0) compteur = uint32_t(c) & 0xFFFF;
        direction_nom_former(base, &x.origine, &x.direction, nom, c == 1 ? nullptr : &compteur);
        bd_pii_set_info(base, &x.origine, compteur | 0x80000000u);
    }
}

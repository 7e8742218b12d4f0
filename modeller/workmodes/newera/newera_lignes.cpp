/*
** modeller/workmodes/newera/newera_lignes.cpp  --  a column's formats, input attributes and values as rows
**
** The same rows describe a column of the database (syscol*) and a column of
** a SuperView (syssvw*); only their keys differ, which the caller sets.  A
** column's formats are conditional ones, numbered from 1, and at most one
** default format, which always takes the last priority.
**
** Interface (newera_dico.h):  colonne_formats_ecrire, colonne_saisie_ecrire,
**     colonne_valeurs_ecrire, par_sequence
*/
#include "modeller/workmodes/newera/newera_dico.h"

#include <algorithm>

using namespace ne;

// Reads each member's sequence once, then sorts the pairs on that number alone. The sort is
// stable, so members with equal sequences keep the collection's order: sequences 20, 10, 20 come
// out as second, first, third.
std::vector<ii> par_sequence(bd_base* b, const ii* o, const char* comp, const char* lien_nom, const char* comp_membre)
{
    std::vector<std::pair<uint32_t, ii>> v;
    const meta_attr* seq = attr(comp_membre, "sequence");
    for (const ii& x : voisins(b, o, attr(comp, lien_nom))) v.push_back({lire_entier(b, &x, seq), x});
    std::stable_sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<ii> r;
    for (const auto& x : v) r.push_back(x.second);
    return r;
}

// Writes one row per svw_format of the column, in sequence order. A format with an empty checktext
// counts as the default one; the numbering relies on there being at most one, since two would take
// the same priority.
void colonne_formats_ecrire(dico_insertion& ins, bd_base* b, const ii* colonne, bool superview)
{
    const std::vector<ii> formats = par_sequence(b, colonne, "colonne", "les_svw_format", "svw_format");
    dico_rangee& r = ins.rangee;
    int32_t conditionnels = 0;
    for (const ii& f : formats) {
        const std::string condition = lire_texte(b, &f, attr("svw_format", "checktext"));
        const bool defaut = condition.empty();
        // False only for the default format of a SuperView; conditional formats, and the default
        // format of a database column, pass true.
        const bool vide = !superview || !defaut;
        // The counter moves only on conditional formats, so the default leaves no gap wherever it
        // stands: for default, C1, C2 the priorities written are 3, 1, 2.
        r.entier("priority", defaut ? int32_t(formats.size()) : ++conditionnels);
        newera_valeur_ecrire(r, "typeface", b, &f, attr("svw_format", "fontname"), nullptr, vide);
        newera_valeur_ecrire(r, "fontsize", b, &f, attr("svw_format", "fontsize"), nullptr, vide);
        newera_valeur_ecrire(r, "fontstyle", b, &f, attr("svw_format", "fontstyle"), nullptr, vide);
        newera_valeur_ecrire(r, "fontcolor", b, &f, attr("svw_format", "fontcolor"), nullptr, vide);
        newera_valeur_ecrire(r, "formatmask", b, &f, attr("svw_format", "formatmask"), nullptr, vide);
        newera_valeur_ecrire(r, "format4gl", b, &f, attr("svw_format", "format4gl"), nullptr, vide);
        newera_valeur_ecrire(r, "align", b, &f, attr("svw_format", "align"), &CONV_ALIGNEMENT, vide);
        newera_valeur_ecrire(r, "case", b, &f, attr("svw_format", "charcase"), &CONV_CASSE, vide);
        r.nul("aidfa");
        r.texte("ruletype", defaut ? "D" : "C");
        r.texte("checktext", defaut ? "Default" : condition);
        ins.executer();
    }
}

void colonne_saisie_ecrire(dico_insertion& ins, bd_base* b, const ii* extension, bool superview)
{
    for (uint32_t i = 0; i < 12; ++i) {
        std::string valeur;
        // The index i names the attribute here and in SAISIE_ATTRIBUTS below, so both must keep
        // the same order. An attribute for which saisie_texte answers false gets no row.
        if (!saisie_texte(b, extension, i, !superview, &valeur)) continue;
        ins.rangee.texte("attrname", SAISIE_ATTRIBUTS[i].nom);
        ins.rangee.texte("attrval", valeur);
        ins.executer();
    }
}

void colonne_valeurs_ecrire(dico_insertion& ins, bd_base* b, const ii* colonne)
{
    int32_t priorite = 0;
    for (const ii& v : par_sequence(b, colonne, "colonne", "les_valeur_col", "valeur_col")) {
        const std::string valeur = lire_texte(b, &v, attr("valeur_col", "valeur"));
        const std::string sup = lire_texte(b, &v, attr("valeur_col", "valeur_sup"));
        // Priorities are counted afresh from 1; the stored sequences only give the order.
        ins.rangee.entier("priority", ++priorite);
        ins.rangee.texte("extvalue", valeur);
        // Without an upper bound the value stands in both columns: "10" alone gives 10, 10, "n",
        // while "10" with valeur_sup "20" gives 10, 20, "y".
        ins.rangee.texte("intvalue", sup.empty() ? valeur : sup);
        ins.rangee.texte("range", sup.empty() ? "n" : "y");
        ins.executer();
    }
}

/*
** addins/pbuilder/a2_captures.cpp  --  what a run captures before its passes: domains, primary-key
**                                     columns and named foreign keys
**
** Only the domains of the logical and MS Access target systems describe
** the prototype's values; the others belong to the physical models.  A
** foreign key whose direction still bears a generated name ("Primary...",
** "Foreign-...") was never named by the user and gets no statement.
**
** Interface (pb_int.h):  domaines_capturer, cles_primaires_lister, cles_etrangeres_nommees_lire
*/
#include "addins/pbuilder/a2_int.h"

#include "addins/common/depot_lire.h"
#include "platform/base/str.h"

#include <cstring>

namespace {

// A domain linked to no target system is refused, just like one whose target system has another
// name. The list holds the name in both languages because the comparison ignores case but not
// wording.
bool domaine_du_prototype(const ii& domaine)
{
    static const char* const cibles[] = {"<Logical>", "<Logique>", "MS Access Win95", "MS Access Win 97"};
    ii sgbd = depot_joindre(g_pb.base, domaine, pb_attr("domaine", "le_sgbd"));
    if (ii_est_nul(&sgbd)) return false;
    std::string nom = depot_texte(g_pb.base, sgbd, pb_attr("sgbd", "nom"));
    for (const char* c : cibles)
        if (str_compare(g_pb.ctx, nom.c_str(), c, STR_SANS_CASSE, 0) == 0) return true;
    return false;
}

/* Trailing blanks and control characters go; the first character stays. */
std::string fin_nettoyee(std::string t)
{
    while (t.size() > 1 && static_cast<unsigned char>(t.back()) <= 32) t.pop_back();
    return t;
}

// Each non-null value is sent on as its own piece, made of value, tab, label and slash: value M
// described as Male gives M, tab, Male/.
void domaine_valeurs_capturer(const ii& domaine)
{
    ii d = domaine;
    bd_valeur valeur{}, description{};
    a2_parcourir(gen_prog.valeurs_domaine, {&d, &valeur, &description}, [&] {
        if (a2_nul(valeur)) return;
        std::string v = a2_texte(valeur, 80);
        std::string l = a2_texte(description, 80);
        // A value without a description serves as its own label, so the part after the tab is not
        // left blank.
        if (l.empty()) l = v;
        domaine_completer(2, (v + "\t" + l + "/").c_str());
    });
}

// Works for whatever program yields value and name in that operand order, which is the reverse of
// the order propriete_enregistrer takes them in. The owner's name is copied into a fresh buffer
// for each row.
void proprietes_capturer(bd_programme* prog, const ii& occurrence, int32_t genre, const std::string& proprietaire)
{
    ii o = occurrence;
    bd_valeur valeur{}, nom{};
    a2_parcourir(prog, {&o, &valeur, &nom}, [&] {
        char p[256] = "";
        a2_copier(p, proprietaire);
        propriete_enregistrer(genre, -1, p, a2_texte(nom, 30).c_str(), a2_texte(valeur, 81).c_str());
    });
}

}  // namespace

void domaines_capturer(const ii& projet)
{
    ii p = projet, domaine{};
    bd_valeur nom{}, discret{}, vmax{}, vmin{}, regle{}, type_code{}, longueur{}, decimales{};
    a2_parcourir(gen_prog.domaines, {&p, &domaine, &nom, &discret, &vmax, &vmin, &regle, &type_code, &longueur, &decimales},
                 [&] {
        if (!domaine_du_prototype(domaine)) return;
        const std::string n = a2_texte(nom, 30);
        const std::string code = depot_texte(g_pb.base, domaine, pb_attr("domaine", "nom_code")).substr(0, 30);
        // The domain must be added before anything below: the domaine_completer calls carry no
        // domain name, so they rely on coming after the domaine_ajouter of the domain they
        // describe.
        domaine_ajouter(n.c_str(), code.c_str(), a2_texte(type_code, 30).c_str(), a2_entier(longueur),
                        a2_entier(decimales));
        if (a2_entier(discret)) {
            domaine_valeurs_capturer(domaine);
        } else {
            // The tab marks which bound is which, so it is kept when one is absent. Bounds 1 and 9
            // give 1, tab, 9; a lone maximum gives tab, 9; a lone minimum gives 1, tab; with
            // neither, nothing is stored.
            std::string intervalle;
            if (!a2_nul(vmin)) intervalle = a2_texte(vmin, 80);
            if (!a2_nul(vmax)) intervalle += "\t" + a2_texte(vmax, 80);
            else if (!intervalle.empty()) intervalle += "\t";
            if (!intervalle.empty()) domaine_completer(1, intervalle.c_str());
        }
        if (!a2_nul(regle)) {
            std::string r = fin_nettoyee(a2_texte(regle)).substr(0, 240);
            if (!r.empty()) domaine_completer(0, r.c_str());
        }
        // The properties are filed under the same shortened name that was given to
        // domaine_ajouter, so both records agree on their owner.
        proprietes_capturer(gen_prog.proprietes_domaine, domaine, 5, n);
    });
}

void cles_primaires_lister(const ii& racine)
{
    ii schema = racine, table{};
    bd_valeur t_nom{}, t_code{}, t_alias{}, t_cle{};
    a2_parcourir(gen_prog.tables, {&schema, &table, &t_nom, &t_code, &t_alias, &t_cle}, [&] {
        // One record serves all the columns of a table: the table code is set once, and the column
        // and flag are rewritten before each row is added.
        gen_cle_primaire_ligne ligne{};
        a2_copier(ligne.table, a2_normalise(a2_texte(t_code, 30)));
        ii colonne{}, domaine{}, type{};
        bd_valeur nom{}, code{}, nul{}, d_nom{}, categorie{}, cle{}, sequence{}, longueur{}, decimales{}, t_type{};
        a2_parcourir(gen_prog.colonnes,
                     {&table, &colonne, &nom, &code, &nul, &domaine, &d_nom, &type, &categorie, &cle, &sequence,
                      &longueur, &decimales, &t_type},
                     [&] {
            int classe = colonne_cles_lire(colonne);
            if (classe != 1 && classe != 3) return;
            a2_copier(ligne.colonne, a2_normalise(a2_texte(code)));
            // Reset for every column, otherwise a class 3 column would leave its flag on the class
            // 1 columns that follow it.
            ligne.referencant = 0;
            if (classe == 3) {
                /* Listed under the key column it stands for. */
                ii c = colonne, correspondante{};
                // If no corresponding column is found, the row keeps the column's own code but is
                // still flagged as referencing.
                if (a2_premier(gen_prog.colonnes_correspondantes, {&c, &correspondante}) && !ii_est_nul(&correspondante))
                    a2_copier(ligne.colonne,
                              a2_normalise(depot_texte(g_pb.base, correspondante, pb_attr("colonne", "nom_code"))));
                ligne.referencant = 1;
            }
            gen_ajouter(gen_cle_primaire, ligne);
        });
        // Counts one step per table, including tables that gave no key column.
        ++gen_nb_pas;
    });
}

void cles_etrangeres_nommees_lire(const ii& racine)
{
    ii schema = racine, colonne{}, colonne_ref{};
    bd_valeur d_code{}, d_nom{}, c_code{}, r_code{}, t_code{}, rt_nom{}, rt_code{};
    a2_parcourir(gen_prog.cles_etrangeres,
                 {&schema, &d_code, &d_nom, &colonne, &c_code, &colonne_ref, &r_code, &t_code, &rt_nom, &rt_code}, [&] {
        if (a2_nul(d_code)) return;
        const std::string brut = a2_texte(d_code);
        // The prefixes are tested on the raw text, with case and punctuation significant:
        // Foreign-12 is skipped, while ForeignKey counts as a user's name.
        if (brut.compare(0, 7, "Primary") == 0 || brut.compare(0, 8, "Primaire") == 0 ||
            brut.compare(0, 8, "Foreign-") == 0 || brut.compare(0, 8, "Alternat") == 0)
            return;
        gen_cle_etrangere_ligne l{};
        const std::string direction = a2_normalise(a2_texte(d_code, 30));
        // A direction named like its referenced table leaves the name empty, but the row is still
        // added. cle_etrangere_instructions groups rows by name within a table pair, so such rows
        // of one pair end up in one statement.
        if (direction != a2_normalise(a2_texte(rt_nom, 30))) a2_copier(l.nom, direction);
        a2_copier(l.table_referencee, a2_normalise(a2_texte(rt_code, 30)));
        a2_copier(l.table_referencant, a2_normalise(a2_texte(t_code, 30)));
        a2_copier(l.colonne_referencee, a2_normalise(a2_texte(r_code, 30)));
        a2_copier(l.colonne_referencant, a2_normalise(a2_texte(c_code, 30)));
        l.ii_referencant = colonne;
        l.ii_referencee = colonne_ref;
        gen_ajouter(gen_cle_etrangere, l);
    });
    /* A referenced column that itself references another table's column
    ** (a chain of keys) is replaced by the column at the chain's next link. */
    const int32_t nb = gen_nb(gen_cle_etrangere);
    // This pass needs the complete list, since the next link may stand before or after the row. If
    // A.x references B.y and B.y references C.z, the first row's identifier becomes that of C.z.
    for (int32_t i = 0; i < nb; ++i) {
        auto li = gen_lire<gen_cle_etrangere_ligne>(gen_cle_etrangere, i);
        for (int32_t j = 0; j < nb; ++j) {
            if (j == i) continue;
            auto lj = gen_lire<gen_cle_etrangere_ligne>(gen_cle_etrangere, j);
            // A row starting at the referenced column but pointing to the same table is a self
            // reference, not a link to another table, so it is not followed.
            if (std::strcmp(lj.table_referencee, li.table_referencee) == 0) continue;
            if (lj.ii_referencant.objet != li.ii_referencee.objet) continue;
            // Only the identifier moves. The table and column codes still name the direct
            // reference, and those are what the ALTER TABLE statements are built from.
            li.ii_referencee = lj.ii_referencee;
            gen_ecrire(gen_cle_etrangere, i, li);
            // The first matching row ends the search, so a row is rewritten at most once.
            break;
        }
    }
}

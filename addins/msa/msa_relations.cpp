/*
** addins/msa/msa_relations.cpp  --  "create relation": one Access relation per foreign key
**
** A key that repeats one already written for its table (same parent, same
** number of members, all its columns among the new key's) is left out: two
** such relations would be the same constraint in Access.
*/
#include "addins/common/depot_lire.h"
#include "addins/msa/msa_int.h"

#include "platform/base/gui/attente.h"
#include "platform/base/str.h"

#include <algorithm>

namespace {

std::vector<ii> membres_de(const ii& cle)
{
    std::vector<ii> v = depot_voisins(g_msa.base, cle, A("combinaison", "les_comb_coln"));
    depot_trier_entier(g_msa.base, v, A("comb_coln", "sequence"));
    return v;
}

std::vector<ii> colonnes_de(const ii& cle)
{
    std::vector<ii> c;
    for (const ii& m : membres_de(cle)) c.push_back(J(m, A("comb_coln", "le_colonne")));
    return c;
}

// Compares by column identity and ignores order. With columns (A, B) already written towards a
// parent, a key (B, A) to that parent has the same size and finds both columns, so it repeats; (A)
// or (A, C) does not. A key whose referenced table is null is never a repeat.
bool repete(const ii& cle, const std::vector<ii>& ecrites)
{
    ii ref = cle_table_referencee(cle);
    if (ii_est_nul(&ref)) return false;
    std::vector<ii> mes_colonnes = colonnes_de(cle);
    for (const ii& e : ecrites) {
        ii r = cle_table_referencee(e);
        if (ii_est_nul(&r) || r.objet != ref.objet) continue;
        std::vector<ii> siennes = colonnes_de(e);
        if (siennes.size() != mes_colonnes.size()) continue;
        bool toutes = std::all_of(siennes.begin(), siennes.end(), [&](const ii& c) {
            return std::any_of(mes_colonnes.begin(), mes_colonnes.end(), [&](const ii& m) { return m.objet == c.objet; });
        });
        if (toutes) return true;
    }
    return false;
}

// Reaches the parent through the key's direction, while cle_table_referencee goes through the
// matching key; a change to one path does not reach the other.
ii parent_de(const ii& cle) { return J(J(cle, A("combinaison", "le_direction")), A("direction", "le_table_etran")); }

void relation_ecrire(msa_generation* g, const ii& cle)
{
    progress_cmd(g_msa.ctx, PROGRESS_TOURNER);
    std::vector<ii> membres = membres_de(cle);
    // Leaves before any text is written and before a relation number is used up.
    if (membres.empty()) return;
    std::string nom = nom_code(cle);
    // Keeps the part before the first point: "FK_A.2" becomes "FK_A". Without a point, find
    // returns npos and the whole name stays.
    nom = nom.substr(0, nom.find('.'));
    ii direction = J(cle, A("combinaison", "le_direction"));
    ii opposee = J(direction, A("direction", "le_direction_dst"));
    std::string parent = nom_code(J(direction, A("direction", "le_table_etran")));
    std::string enfant = nom_code(J(direction, A("direction", "le_table")));
    if (g->commentaires) {
        msa_ecrire(g, str_fmt_texte(g_msa.ctx, msa_texte(MSA_TEXTE_RELATION).c_str(), nom.c_str(), parent.c_str(),
                                    enfant.c_str()));
        msa_fmt(g, "$n");
    }
    // The running number keeps names apart, even when the cut above makes two keys alike: with the
    // counter at 7, "FK_A" gives "R7_FK_A".
    msa_fmt(g, "%0(\"R%i4_%1\", \"%2\", \"%3\")$n", msa_sql(g, 48), nom.c_str(), parent.c_str(), enfant.c_str(),
            &g_msa.no_relation);
    ++g_msa.no_relation;
    bool ligne = false, unique = false, maj = false;
    auto commencer = [&] {
        if (!ligne) msa_fmt(g, "%0 ", msa_sql(g, 49));
        ligne = true;
    };
    std::string max_d = T(direction, A("direction", "conn_max"));
    std::string max_o = T(opposee, A("direction", "conn_max"));
    // A maximum of "1" in both directions means one-to-one, which is what sets the unique
    // attribute.
    if (max_d == max_o && max_o == "1") {
        commencer();
        msa_fmt(g, "%0 ", msa_sql(g, 56));
        unique = true;
    }
    // With option 16 on, the attributes are joined by "+" and a relation that has none gets no
    // attribute line. With it off, the line is always written and ends with text 57, after text 56
    // if the relation is unique.
    if (g->mot[16]) {
        // The rules come from the opposite direction, and each cascade also needs its own option:
        // 18 for update, 17 for delete.
        if (g->mot[18] && regle_cascade(T(opposee, A("direction", "regle_modif")))) {
            commencer();
            msa_fmt(g, unique ? "+ %0" : "%0", msa_sql(g, 55));
            maj = true;
        }
        if (g->mot[17] && regle_cascade(T(opposee, A("direction", "regle_effacmt")))) {
            commencer();
            msa_fmt(g, maj || unique ? "+ %0" : "%0", msa_sql(g, 54));
        }
        if (ligne) msa_fmt(g, "$n");
    } else if (unique) {
        msa_fmt(g, "+ %0$n", msa_sql(g, 57));
    } else {
        msa_fmt(g, "%0 %1$n", msa_sql(g, 49), msa_sql(g, 57));
    }
    for (const ii& m : membres) {
        ii colonne = J(m, A("comb_coln", "le_colonne"));
        // The member's counterpart in the referenced key gives the parent column; the field is
        // named after it, and the child column goes in as its value.
        ii parente = J(J(m, A("comb_coln", "le_comb_coln_cv")), A("comb_coln", "le_colonne"));
        msa_fmt(g, "%0(\"%1\")$n", msa_sql(g, 50), nom_code(parente).c_str());
        msa_fmt(g, "%0 \"%1\"$n", msa_sql(g, 51), nom_code(colonne).c_str());
        msa_fmt(g, "%0$n$n", msa_sql(g, 52));
    }
    msa_fmt(g, "%0$n$n", msa_sql(g, 53));
    module_decouper(g, 1, 0);
}

}  // namespace

// Matches anywhere in the text and minds case: "ON DELETE CASCADE" gives 1, "cascade" gives 0.
int regle_cascade(const std::string& regle) { return !regle.empty() && regle.find("CASCADE") != std::string::npos; }

std::vector<ii> cles_etrangeres(const ii& table)
{
    std::vector<ii> v;
    if (N(table, A("table", "est_vue"))) return v;
    for (const ii& k : depot_voisins(g_msa.base, table, A("table", "les_combinaison")))
        if (N(k, A("combinaison", "categorie")) == 1) v.push_back(k);
    // The order decides which of two repeated keys survives: the callers keep the first, so the
    // one with the lower number.
    depot_trier_entier(g_msa.base, v, A("combinaison", "no_cle"));
    return v;
}

ii cle_table_referencee(const ii& cle) { return J(J(cle, A("combinaison", "le_combinaison_cv")), A("combinaison", "le_table")); }

int relation_possible(msa_generation* g, const ii& cle, const std::vector<ii>& ecrites)
{
    // The parent must exist, lie in the scope and, unless option 19 is set, not be temporary;
    // otherwise the relation would name a table that the module leaves out.
    ii parent = parent_de(cle);
    if (ii_est_nul(&parent)) return 0;
    if (N(parent, A("table", "est_temporaire")) && !g->mot[19]) return 0;
    if (!portee_contient(g->portee_, parent, PORTEE_TABLE)) return 0;
    return repete(cle, ecrites) ? 0 : 1;
}

void relations_table_ecrire(msa_generation* g, const ii& table)
{
    std::vector<ii> ecrites;
    for (const ii& k : cles_etrangeres(table)) {
        if (!relation_possible(g, k, ecrites)) continue;
        relation_ecrire(g, k);
        ecrites.push_back(k);
    }
}

void relation_instruction_exec(msa_generation* g)
{
    // With tables selected, table_ecrire writes relations right after the tables, so this pass
    // would duplicate them.
    if (instr_choisie(g, INSTR_TABLE)) return;
    bool commentaire = false;
    size_t curseur = 0;
    ii t{};
    while (portee_suivant(g->portee_, &curseur, &t, PORTEE_TABLE)) {
        if (!g->mot[19] && N(t, A("table", "est_temporaire"))) continue;
        std::vector<ii> ecrites;
        for (const ii& k : cles_etrangeres(t)) {
            if (!relation_possible(g, k, ecrites)) continue;
            if (!commentaire && g->commentaires) {
                msa_fmt(g, "$n");
                commentaire_ecrire(g, msa_chaine(MSA_CHAINE_TABLE).c_str(), depot_nom_texte(g_msa.base, t, 0));
            }
            commentaire = true;
            msa_fmt(g, "$n");
            relation_ecrire(g, k);
            ecrites.push_back(k);
        }
    }
}

/*
** addins/msa/msa_index.cpp  --  "create index": the indexes of the keys, by the kinds the dialog lets through
*/
#include "addins/common/depot_lire.h"
#include "addins/msa/msa_int.h"

#include "platform/base/gui/attente.h"

namespace {

/* The option word of the key's kind: primary 3, alternate 5, foreign 4, other 2. */
int mot_du_genre(int64_t categorie, int64_t numero)
{
    // The result indexes g->mot. Category 0 splits on the key number: (0, 0) gives 3 while (0, 2)
    // gives 5; the number plays no part for the other categories.
    if (categorie == 0) return numero == 0 ? 3 : 5;
    if (categorie == 1) return 4;
    return 2;
}

void index_nuls_ecrire(msa_generation* g, const ii& index)
{
    std::vector<std::string> udf = msa_liste(MSA_LISTE_UDF);
    udf.resize(10);
    std::string v;
    if (udf_valeur_lire(g_msa.base, index, udf[9].c_str(), &v)) msa_fmt(g, "%0 = %1$n", msa_sql(g, 46), v.c_str());
}

void index_ecrire(msa_generation* g, const ii& cle, const ii& index)
{
    progress_cmd(g_msa.ctx, PROGRESS_TOURNER);
    int64_t categorie = N(cle, A("combinaison", "categorie"));
    int64_t numero = N(cle, A("combinaison", "no_cle"));
    bool permis = g->mot[mot_du_genre(categorie, numero)] != 0;
    ii table = J(cle, A("combinaison", "le_table"));
    std::vector<ii> membres = depot_voisins(g_msa.base, cle, A("combinaison", "les_comb_coln"));
    // The column lines below follow this order, and column order is part of an index's definition.
    depot_trier_entier(g_msa.base, membres, A("comb_coln", "sequence"));
    std::vector<ii> colonnes;
    for (const ii& m : membres) colonnes.push_back(J(m, A("comb_coln", "le_colonne")));
    /* A key without members still gives the index's one row, without a column. */
    if (colonnes.empty()) colonnes.push_back(ii{II_NUL, nullptr, 0, 0});
    bool compte = false, ecrit = false;
    for (const ii& c : colonnes) {
        bool avec_colonne = !ii_est_nul(&c);
        compte = permis;
        // A column of a temporary table is passed over unless option 19 is set. The null row of a
        // key without members has no table to ask, so it skips this test.
        if (compte && avec_colonne && !g->mot[19] && N(J(c, A("colonne", "le_table")), A("table", "est_temporaire")))
            compte = false;
        if (!compte) continue;
        // The index is opened only at the first column that counts, so a key whose kind is
        // switched off leaves neither a comment nor an opening line.
        if (!ecrit) {
            if (g->commentaires) {
                msa_fmt(g, "$n");
                commentaire_ecrire(g, msa_chaine(MSA_CHAINE_INDEX).c_str(), depot_nom_texte(g_msa.base, index, 0));
            }
            msa_fmt(g, "%0(\"%1\")$n", msa_sql(g, 31), nom_code(table).c_str());
            msa_fmt(g, "%0(\"%1\")$n", msa_sql(g, 41), nom_code(index).c_str());
            ecrit = true;
        }
        if (avec_colonne) {
            msa_fmt(g, "%0(\"%1\")$n", msa_sql(g, 42), nom_code(c).c_str());
            msa_fmt(g, "%0$n", msa_sql(g, 43));
        }
    }
    if (compte) {
        // Only the primary key, category 0 with number 0, gets text 44; an alternate key can still
        // get text 45 from the index's own unique flag.
        if (numero == 0 && categorie == 0) msa_fmt(g, "%0$n", msa_sql(g, 44));
        if (N(index, A("index", "unique"))) msa_fmt(g, "%0$n", msa_sql(g, 45));
        index_nuls_ecrire(g, index);
        msa_fmt(g, "%0$n$n", msa_sql(g, 47));
    }
    module_decouper(g, 1, 0);
}

}  // namespace

void index_table_ecrire(msa_generation* g, const ii& table)
{
    std::vector<ii> cles = depot_voisins(g_msa.base, table, A("table", "les_combinaison"));
    depot_trier_texte(g_msa.base, cles, A("combinaison", "nom"));
    // A key without an index writes nothing. The sort by name fixes the order of the output,
    // whatever order the repository returns.
    for (const ii& k : cles) {
        ii index = J(k, A("combinaison", "le_index"));
        if (!ii_est_nul(&index)) index_ecrire(g, k, index);
    }
}

void index_instruction_exec(msa_generation* g)
{
    // With tables selected as well, table_ecrire calls index_table_ecrire after each definition,
    // so going on here would write the indexes twice.
    if (instr_choisie(g, INSTR_TABLE)) return;
    bool banniere = false;
    size_t curseur = 0;
    ii t{};
    while (portee_suivant(g->portee_, &curseur, &t, PORTEE_TABLE)) {
        // Tested before the banner, so a scope holding only temporary tables leaves no empty
        // section.
        if (!g->mot[19] && N(t, A("table", "est_temporaire"))) continue;
        if (!banniere) section_banniere_ecrire(g, MSA_TEXTE_INDEX);
        banniere = true;
        if (g->commentaires) {
            msa_fmt(g, "$n");
            commentaire_ecrire(g, msa_chaine(MSA_CHAINE_TABLE).c_str(), depot_nom_texte(g_msa.base, t, 0));
        }
        index_table_ecrire(g, t);
    }
}

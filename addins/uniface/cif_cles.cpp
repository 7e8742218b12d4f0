/*
** addins/uniface/cif_cles.cpp  --  key records of an entity, relationship records of the schema
**
** Identifying combinations become the primary key (number 0) and candidate
** keys, each followed by its index when it has one; other combinations are
** written only as indexes.  Each connector is written once, from its
** parent's side, with the foreign-key fields of the child.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/str.h"

#include <algorithm>
#include <set>

namespace {

bd_base* B() { return g_uni.base; }

// Returns the columns in key order: the position is held by the comb_coln rows, so these are
// sorted by sequence before the link from each to its column is followed. Callers write the list
// as it comes, so this sort decides the field order in the file.
std::vector<ii> membres(const ii& comb)
{
    std::vector<ii> v = depot_voisins(B(), comb, uni_attr("combinaison", "les_comb_coln"));
    depot_trier_entier(B(), v, uni_attr("comb_coln", "sequence"));
    std::vector<ii> colonnes;
    for (const ii& m : v) colonnes.push_back(depot_joindre(B(), m, uni_attr("comb_coln", "le_colonne")));
    return colonnes;
}

std::string nom_code(const ii& o)
{
    texte t = valeur_lire(o, "nom_code");
    return t ? *t : std::string("????");
}

// Meant as a udf_parcourir callback: values at positions other than 22 are ignored, and the first
// one found is kept.
void ext_alias(cif_noms* n, const texte& v, int i)
{
    if (i == 22 && !n->ext_alias) n->ext_alias = v;
}

/* One K record over `rows` (all of one key), with the letter of its kind. */
void cle_ecrire(cif_generation* g, const entite_ligne* e, const std::vector<const ligne_cle*>& rows, char lettre, int k)
{
    const cif_ecrivain* w = g->w;
    cif_tampon t;
    cif_enreg_debut('K', g->o->code_modif, &t);
    std::string n = std::to_string(k) + ".";
    cif_tampon_ajouter(&t, n.c_str());
    cif_propriete_ecrire(w, e->noms.nom_code.c_str(), &t, PROP_NOM);
    // The closing 0 makes this a C string; for a primary key it reads " #Y P".
    const char y[] = {' ', '#', 'Y', ' ', lettre, 0};
    cif_tampon_ajouter(&t, y);
    // Needs at least one row; cles_ecrire passes only numbers returned by numeros, which come from
    // existing rows. The index names and both comments were copied from one model row by
    // cles_lire, so the first row speaks for the whole key.
    const ligne_cle& r = *rows.front();
    bool index = lettre == 'I';
    if (cif2(g)) {
        cif_propriete_ecrire(w, index ? p(r.index_noms.alias) : p(r.noms.alias), &t, PROP_ALIAS);
        if (g->o->opt_commentaires)
            cif_propriete_ecrire(w, index ? p(r.index_commentaire) : p(r.commentaire), &t, PROP_COMMENTAIRE);
    }
    cif_propriete_ecrire(w, r.noms.nom_code.c_str(), &t, PROP_LISTE_CHAMPS);
    for (size_t i = 1; i < rows.size(); ++i) {
        cif_tampon_ajouter(&t, ",");
        cif_propriete_ecrire(w, rows[i]->noms.nom_code.c_str(), &t, PROP_NOM);
    }
    cif_enreg_ecrire(w, &t);
}

// The pointers lead into e->cles and hold only while that list is not added to. Rows keep their
// stored order, which is the column order of the key.
std::vector<const ligne_cle*> rangees(const entite_ligne* e, uint32_t categorie, uint32_t numero)
{
    std::vector<const ligne_cle*> v;
    for (const ligne_cle& r : e->cles)
        if (r.categorie_comb == categorie && r.numero_cle == numero) v.push_back(&r);
    return v;
}

// The set drops the repeats (one row per column) and yields numbers in ascending order, so 0, the
// primary key, comes first. A combination without columns left no row and thus gets no record.
std::set<uint32_t> numeros(const entite_ligne* e, uint32_t categorie)
{
    std::set<uint32_t> s;
    for (const ligne_cle& r : e->cles)
        if (r.categorie_comb == categorie) s.insert(r.numero_cle);
    return s;
}

// Sorts one connector property into the place relations_ecrire will read it from. For positions 21
// and 22 the first value met wins.
void relation_udf(cif_noms* n, texte* parent_enfant, texte* integrite, const texte& v, int i)
{
    switch (i) {
    case PROP_PARENT_ENFANT: udf_stocker(*parent_enfant, v, i); break;
    case PROP_INTEGRITE: udf_stocker(*integrite, v, i); break;
    case 21: if (!n->ext_code) n->ext_code = v; break;
    case 22: if (!n->ext_alias) n->ext_alias = v; break;
    default: break;
    }
}

/* The connector's "FK SUBTYPE DEPENDENCY? (Y/N)" is "Y". */
int dependance_sous_type(const ii& connecteur)
{
    std::string v;
    // A connector without the property counts as not dependent; the comparison ignores case, so
    // "y" is accepted too.
    if (!udf_valeur_lire(B(), connecteur, "FK SUBTYPE DEPENDENCY? (Y/N)", &v)) return 0;
    return str_compare(g_uni.ctx, v.c_str(), "Y", STR_SANS_CASSE, 0) == 0;
}

}  // namespace

std::string regle_code(const texte& regle)
{
    if (!regle) return "RES";
    // Parallel to UNI_LISTE_REGLES by position: a rule equal to entry 3 of that list gives "CAS",
    // one equal to entry 0 gives "NUL". Reordering the list without this array changes the codes
    // written. The bound of 10 in the loop keeps the index inside the array if the list is longer,
    // and an absent or unknown rule falls back to "RES".
    static const char* const codes[] = {"NUL", "RES", "RES", "CAS", "RES", "CAS", "NUL", "RES", "CAS", "NUL"};
    uint32_t n = uni_liste_nb(UNI_LISTE_REGLES);
    for (uint32_t i = 0; i < n && i < 10; ++i)
        if (uni_liste(UNI_LISTE_REGLES, i) == *regle) return codes[i];
    return "RES";
}

void cles_lire(cif_generation* g, entite_ligne* e)
{
    bool commentaires = g->o->opt_commentaires != 0;
    std::vector<ii> combs = depot_voisins(B(), e->table_ii, uni_attr("table", "les_combinaison"));
    // The lesser key is sorted first: order by number within a category rests on the second sort
    // leaving equal rows in place. The record order does not depend on it, since cles_ecrire goes
    // through sorted sets of numbers.
    depot_trier_entier(B(), combs, uni_attr("combinaison", "no_cle"));
    depot_trier_entier(B(), combs, uni_attr("combinaison", "categorie"));
    for (const ii& c : combs) {
        uint32_t categorie = uint32_t(depot_entier(B(), c, uni_attr("combinaison", "categorie")));
        ii index = depot_joindre(B(), c, uni_attr("combinaison", "le_index"));
        bool a_index = !ii_est_nul(&index);
        // Category 0 is kept with or without an index, category 3 only with one, and the rest are
        // left out. Category 1, for instance, is read by relations_ecrire from the connector's
        // side.
        if (categorie != 0 && !(categorie == 3 && a_index)) continue;
        // Holds what is common to the combination; each column below gets a copy with its own
        // name, so a combination of three columns adds three rows.
        ligne_cle modele;
        udf_parcourir(c, [&](const texte& v, int i) { ext_alias(&modele.noms, v, i); });
        modele.numero_cle = uint32_t(depot_entier(B(), c, uni_attr("combinaison", "no_cle")));
        modele.categorie_comb = categorie;
        modele.a_index = a_index;
        if (a_index) {
            udf_parcourir(index, [&](const texte& v, int i) { ext_alias(&modele.index_noms, v, i); });
            noms_remplir(std::nullopt, std::nullopt, valeur_lire(index, "alias"), &modele.index_noms, "");
            std::string t;
            if (commentaires && commentaire_lire(&t, index)) modele.index_commentaire = t;
        }
        std::string t;
        // Read only for the version in which cle_ecrire writes comments.
        if (commentaires && cif2(g) && commentaire_lire(&t, c)) modele.commentaire = t;
        texte alias = valeur_lire(c, "alias");
        for (const ii& col : membres(c)) {
            ligne_cle r = modele;
            noms_remplir(std::nullopt, valeur_lire(col, "nom_code"), alias, &r.noms, "????");
            e->cles.push_back(std::move(r));
        }
    }
}

void cles_ecrire(cif_generation* g, entite_ligne* e)
{
    // One counter runs through keys and indexes alike. With an indexed primary key 0, a candidate
    // key 1 without index and an index-only combination 4, the records are 1 P, 2 I, 3 C and 4 I.
    int k = 1;
    for (uint32_t m : numeros(e, 0)) {
        std::vector<const ligne_cle*> rows = rangees(e, 0, m);
        cle_ecrire(g, e, rows, m == 0 ? 'P' : 'C', k++);
        // The index repeats the field list of its key, so the same rows serve; only the letter,
        // alias and comment differ.
        if (rows.front()->a_index) cle_ecrire(g, e, rows, 'I', k++);
    }
    for (uint32_t m : numeros(e, 3)) cle_ecrire(g, e, rangees(e, 3, m), 'I', k++);
    // Written even when the entity has no key at all.
    es_ecrire(g_uni.ctx, g->w->flux, "\r\n", 2);
}

void relations_ecrire(cif_generation* g)
{
    const options_cif* o = g->o;
    const cif_ecrivain* w = g->w;
    bool commentaires = o->opt_commentaires && cif2(g);
    for (const ii& d : depot_voisins(B(), o->schema_ii, uni_attr("repres_velq", "les_direction"))) {
        if (depot_entier(B(), d, uni_attr("direction", "est_enfant")) != 0) continue;
        progression_pas();
        ii conn = depot_joindre(B(), d, uni_attr("direction", "le_connecteur"));
        texte commentaire;
        std::string c;
        if (commentaires && commentaire_lire(&c, conn)) commentaire = c;
        ii table = depot_joindre(B(), d, uni_attr("direction", "le_table"));
        ii etran = depot_joindre(B(), d, uni_attr("direction", "le_table_etran"));
        std::string parent = nom_code(table), enfant = nom_code(etran);
        std::vector<std::string> champs;
        int avec_index = 0;
        // Only a table related to itself, with the dependency property set, loses the prefix:
        // VQ_FK_CODE is then written as CODE. The prefix test is case-sensitive.
        bool sans_prefixe = table.objet == etran.objet && dependance_sous_type(conn);
        // The foreign-key columns belong to the child, so they are reached through the opposite
        // direction; of its combinations only category 1 counts.
        ii dst = depot_joindre(B(), d, uni_attr("direction", "le_direction_dst"));
        for (const ii& comb : depot_voisins(B(), dst, uni_attr("direction", "les_combinaison"))) {
            if (depot_entier(B(), comb, uni_attr("combinaison", "categorie")) != 1) continue;
            ii index = depot_joindre(B(), comb, uni_attr("combinaison", "le_index"));
            // One indexed combination is enough for " #Q Y" on the whole relationship.
            if (!ii_est_nul(&index)) avec_index = 1;
            for (const ii& col : membres(comb)) {
                std::string n = nom_code(col);
                if (sans_prefixe && n.compare(0, 6, "VQ_FK_") == 0) n.erase(0, 6);
                champs.push_back(n);
            }
        }
        cif_noms noms;
        texte parent_enfant, integrite;
        udf_parcourir(conn, [&](const texte& v, int i) { relation_udf(&noms, &parent_enfant, &integrite, v, i); });
        // Kept apart from noms because its presence, not the filled-in name, decides below whether
        // the connector's name is written.
        texte code = valeur_lire(conn, "nom_code");
        noms_remplir(std::nullopt, code, valeur_lire(conn, "alias"), &noms, "");
        // A property of the form "A -> B" can replace the entity names. Spaces are dropped first,
        // then the text is cut at the first arrow; without an arrow it is ignored.
        if (parent_enfant) {
            std::string pe;
            for (char ch : *parent_enfant)
                if (ch != ' ') pe += ch;
            size_t fleche = pe.find("->");
            if (fleche != std::string::npos) {
                std::string avant = pe.substr(0, fleche), apres = pe.substr(fleche + 2);
                // Anything from a second arrow on is cut: "A->B->C" gives A and B. With no second
                // arrow, find returns npos and substr keeps the whole text.
                apres = apres.substr(0, apres.find("->"));
                // An empty side keeps the model's name, so "->B" changes the child only. A name
                // differing just in case is not replaced either, which preserves the model's
                // spelling.
                if (fleche > 0 && str_compare(g_uni.ctx, avant.c_str(), parent.c_str(), STR_SANS_CASSE, 0) != 0) parent = avant;
                if (!apres.empty() && str_compare(g_uni.ctx, apres.c_str(), enfant.c_str(), STR_SANS_CASSE, 0) != 0) enfant = apres;
            }
        }
        cif_tampon t;
        cif_enreg_debut('R', o->code_modif, &t);
        cif_propriete_ecrire(w, parent.c_str(), &t, PROP_NOM);
        cif_tampon_ajouter(&t, "->");
        cif_propriete_ecrire(w, enfant.c_str(), &t, PROP_NOM);
        if (cif2(g)) cif_propriete_ecrire(w, p(noms.alias), &t, PROP_ALIAS);
        cif_propriete_ecrire(w, regle_code(valeur_lire(d, "regle_effacmt")).c_str(), &t, PROP_REGLE_EFFACEMENT);
        if (!cif2(g)) cif_propriete_ecrire(w, regle_code(valeur_lire(d, "regle_modif")).c_str(), &t, PROP_REGLE_MAJ);
        // Without foreign-key fields, the list and the #J and #Q entries that go with it are left
        // out together.
        if (!champs.empty()) {
            cif_propriete_ecrire(w, champs.front().c_str(), &t, PROP_LISTE_CHAMPS);
            for (size_t i = 1; i < champs.size(); ++i) {
                cif_tampon_ajouter(&t, ",");
                cif_propriete_ecrire(w, champs[i].c_str(), &t, PROP_NOM);
            }
            cif_tampon_ajouter(&t, " #J 1");
            cif_tampon_ajouter(&t, avec_index ? " #Q Y" : " #Q N");
        }
        if (commentaires) cif_propriete_ecrire(w, p(commentaire), &t, PROP_COMMENTAIRE);
        if (cif2(g)) {
            cif_propriete_ecrire(w, p(integrite), &t, PROP_INTEGRITE);
            cif_propriete_ecrire(w, code ? noms.nom_code.c_str() : nullptr, &t, PROP_CONNECTEUR);
        }
        cif_enreg_ecrire(w, &t);
    }
}

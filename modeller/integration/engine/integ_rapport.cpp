/*
** modeller/integration/engine/integ_rapport.cpp  --  the integration report
**
** The run writes what it does (or would do) to the request's stream:
** added, deleted and modified occurrences nested under their owners, and,
** when asked, each changed descriptor with its new and old value.  A path
** stack of the owners last written keeps an owner's line from being
** written twice when several of its components change.
**
** Interface (integ_int.h):  rapport_chemin, rapport_valeur, rapport_fin, valeur_montree,
**                           nom_concept, nom_attr, rapport_nombres
** Interface (integ.h):      integ_rapport_reprendre, integ_rapport_changements, integ_difference_rapporter
** Calls:  repository/api (display names), platform/base (streams)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace itg {

namespace {

// True when a report line may be written now; with `valeurs`, the option for value lines must be
// on as well. The stream is tested for null before it is asked whether it is open.
bool actif(bool valeurs)
{
    etat& e = E();
    if (!e.rapport || !es_est_ouvert(e.rapport)) return false;
    if (!(e.rapport_opts & INTEG_R_RAPPORT) || (e.rapport_opts & INTEG_R_MUET)) return false;
    return !valeurs || (e.rapport_opts & INTEG_R_VALEURS);
}

// Does not test the stream itself, so a caller must have passed `actif` first.
void ecrire(const std::string& t) { es_ecrire_str(qor_ctx(), E().rapport, t.c_str()); }

/* The word of an operation in the report (list 21651), "" for none. */
std::string action(int32_t op)
{
    // The operations of a run and the kinds of a recorded difference share three words. Anything
    // else, such as the INTEG_AUCUNE given to owner lines, yields an empty word.
    switch (op) {
    case INTEG_AJOUTER: case INTEG_DIFF_DEST: return cpt::liste_texte(LISTE_ACTIONS, 0);
    case INTEG_SUPPRIMER: case INTEG_DIFF_SOURCE: return cpt::liste_texte(LISTE_ACTIONS, 1);
    case INTEG_INTEGRER: case INTEG_MODIFIER: case INTEG_DIFF_INTERACTIF: case INTEG_DIFF_DESCR:
        return cpt::liste_texte(LISTE_ACTIONS, 2);
    default: return {};
    }
}

std::string libelle(uint32_t l, bd_base* base, const ii& o)
{
    std::string t;
    if (l == INTEG_TABLE && entier(base, o, m().t_est_vue))
        t = cpt::liste_texte(LISTE_LIBELLES, 0);
    else if (l == INTEG_CONNECTEUR && f(INTEG_O_PHYSIQUE))
        t = cpt::liste_texte(LISTE_LIBELLES, 1);
    else
        t = nom_concept(L(l).comp);
    // Being temporary is added after the label, so a temporary view keeps its view label and gains
    // the suffix.
    bool temp = (l == INTEG_TABLE && entier(base, o, m().t_est_temp)) ||
                (l == INTEG_COLONNE && entier(base, o, m().col_temp));
    if (temp) t += cpt::liste_texte(LISTE_LIBELLES, 3);
    return t;
}

void rapport_occ(uint32_t l, bd_base* base, const ii& o, int32_t op, int niveau)
{
    std::string pre;
    // One "- " per level: an occurrence two owners deep starts with "- - ".
    for (int i = 0; i < niveau; ++i) pre += "- ";
    std::string lib = libelle(l, base, o), nom = designation_user(l, base, o), mot = action(op);
    ecrire(pre);
    es_ecrire_fmt(qor_ctx(), E().rapport, chaine(CHAINE_OCC).c_str(), lib.c_str(), nom.c_str(), mot.c_str());
}

void entete_colonnes()
{
    etat& e = E();
    // Written once per report, and only when value lines will follow; integ_rapport_reprendre
    // rearms it.
    if (e.entete_colonnes || !(e.rapport_opts & INTEG_R_VALEURS)) return;
    e.entete_colonnes = true;
    es_ecrire_fmt(qor_ctx(), e.rapport, chaine(CHAINE_COLONNES).c_str());
}

}  // namespace

std::string nom_concept(const meta_comp* c, bool pluriel)
{
    char t[256] = "";
    if (c) bon_pmobject_to_str(qor_ctx(), t, sizeof t, BD_NOM_COMP | (pluriel ? uint32_t(BD_NOM_PLURIEL) : 0u), c, nullptr);
    return t;
}

std::string nom_attr(const meta_attr* a)
{
    if (!a) return {};
    /* A key's members are shown as the table's columns, its directions as a choice's. */
    const meta_attr* montre = a;
    if (a->pmcomp == m().combinaison && !std::strcmp(a->nom, "les_comb_dir"))
        montre = attr_si(L(28).comp, "les_direction");
    else if (a->pmcomp == m().combinaison && !std::strcmp(a->nom, "les_comb_coln"))
        montre = m().t_colonnes;
    // The substitute may be missing from the meta-model; the attribute's own name is shown then.
    if (!montre) montre = a;
    char t[256] = "";
    bon_pmobject_to_str(qor_ctx(), t, sizeof t, BD_NOM_ATTR, montre, nullptr);
    return t;
}

std::string valeur_montree(uint32_t l, const meta_attr* a, bd_base* base, const ii& o, bool complete)
{
    if (!a || ii_est_nul(&o)) return {};
    // Must come before the link test, since est_lien is also true for a collection.
    if (est_collection(a)) return liste_membres(base, o, a);
    if (est_lien(a)) {
        ii c = suivre(base, o, a);
        if (ii_est_nul(&c)) return {};
        int lc = ligne_de_lien(a);
        // A target concept with a row is shown by its designation; without one, the link's raw
        // value is put into text.
        if (lc >= 0) return designation_user(uint32_t(lc), base, c);
        valeur v(base, o, a);
        return valeur_texte(base, &v.v, a);
    }
    valeur v(base, o, a);
    if (v.nul()) return {};
    std::string t = valeur_texte(base, &v.v, a);
    // Unless the complete text is asked for, it is cut at the first line break: "abc\r\ndef" gives
    // "abc".
    if (!complete) {
        size_t n = t.find_first_of("\r\n");
        if (n != std::string::npos) t.resize(n);
    }
    // Category 0 alone does not tell the two kinds of key apart, so a suffix chosen by `k_no_cle`
    // is added. A null category has already returned above.
    if (l == INTEG_COMBINAISON && a == m().k_categorie && entier(base, o, a) == 0)
        t += cpt::liste_texte(LISTE_LIBELLES, entier(base, o, m().k_no_cle) == 0 ? 4 : 5);
    return t;
}

void rapport_chemin(uint32_t l, bd_base* base, const ii& o, int32_t op)
{
    if (!actif(false)) return;
    etat& e = E();
    /* The chain of owners up to the schema or the project, outermost first. */
    std::vector<std::pair<uint32_t, ii>> chaine_occ{{l, o}};
    for (int n = 0; n < 4; ++n) {
        // A copy, not a reference: the insertion at the front below would invalidate a reference
        // into the vector.
        auto [lc, x] = chaine_occ.front();
        const meta_attr* lien = integ_concept_lien_get(lc, base, &x);
        if (!lien || lien == m().s_projet) break;
        int lo = ligne_de_lien(lien);
        if (lo < 0) break;
        ii p = suivre(base, x, lien);
        if (ii_est_nul(&p)) break;
        chaine_occ.insert(chaine_occ.begin(), {uint32_t(lo), p});
    }
    int profondeur = int(chaine_occ.size()) - 1;
    // `chemin` has four slots, so levels 0 to 3 fit; the loop above can build a chain of five,
    // which is not reported.
    if (profondeur > 3) return;
    // The occurrence last written is not named again, even when the operation differs; this lets
    // several values follow a single line.
    if (e.profondeur == profondeur && e.chemin[profondeur] == o.objet) return;
    entete_colonnes();
    int arret = -1;
    // Climbs from the occurrence towards the root, storing the new path until an owner already on
    // it is met. With S, T1, C1 on the path and S, T1, C2 to report, C2 is stored, T1 matches and
    // `arret` is 1, so only level 2 is written. Without a match it stays -1 and the whole chain is
    // written. The occurrence's own level is never taken as a match.
    for (int i = profondeur; i >= 0; --i) {
        if (i < profondeur && e.chemin[i] == chaine_occ[size_t(i)].second.objet) {
            arret = i;
            break;
        }
        e.chemin[i] = chaine_occ[size_t(i)].second.objet;
    }
    // Counts the occurrence reported, not the owner lines written to place it.
    ++e.changements;
    for (int i = arret + 1; i <= profondeur; ++i)
        rapport_occ(chaine_occ[size_t(i)].first, base, chaine_occ[size_t(i)].second,
                    i == profondeur ? op : INTEG_AUCUNE, i);
    e.profondeur = profondeur;
}

void rapport_valeur(uint32_t l, const meta_attr* a, const ii& source, const ii& destination)
{
    etat& e = E();
    // Names the owner occurrence first; further values of the same destination find the path
    // unchanged and add only their own lines.
    rapport_chemin(l, e.base_d, destination, INTEG_INTEGRER);
    if (!actif(true)) return;
    // The new value is read from the source and the old one from the destination, so this must run
    // before the destination is overwritten.
    std::string t = "\t" + nom_attr(a) + "\t" + valeur_montree(l, a, e.base_s, source) + "\t" +
                    valeur_montree(l, a, e.base_d, destination);
    ecrire(t);
    es_ecrire_fmt(qor_ctx(), e.rapport, "$n");
}

void rapport_nombres(const std::string& nom, const std::string& nouveau, const std::string& ancien)
{
    // Writes no path, unlike rapport_valeur: the caller has to report the occurrence first, or the
    // line falls under the previous one.
    if (!actif(true)) return;
    ecrire("\t" + nom + "\t" + nouveau + "\t" + ancien);
    es_ecrire_fmt(qor_ctx(), E().rapport, "$n");
}

void rapport_fin()
{
    etat& e = E();
    // INTEG_R_MUET is not tested here, so the closing line is written even when it silences the
    // others.
    if (!e.rapport || !es_est_ouvert(e.rapport) || !(e.rapport_opts & INTEG_R_RAPPORT)) return;
    std::string t = cpt::liste_texte(LISTE_FIN, f(INTEG_O_EVALUER) ? 1 : 0);
    // toupper is undefined for negative values, which accented characters can be in a signed char.
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    es_ecrire_fmt(qor_ctx(), e.rapport, "$n --------- %0 --------- $n", t.c_str());
}

}  // namespace itg

using namespace itg;

// To be called before a new report: a depth of -1 and an empty path make the first occurrence come
// out with all its owners, and the count restarts.
void integ_rapport_reprendre()
{
    etat& e = E();
    e.profondeur = -1;
    e.entete_colonnes = false;
    e.changements = 0;
    for (db_objet& o : e.chemin) o = 0;
}

// Stays at 0 while the report is inactive, because rapport_chemin returns before counting.
uint32_t integ_rapport_changements() { return E().changements; }

void integ_difference_rapporter(const integ_difference& x)
{
    etat& e = E();
    if (x.ligne >= INTEG_NB_DESCR) return;
    // A descriptor difference with both sides present gives one value line per descriptor; with
    // value lines off, only the occurrence is named.
    if (x.operation == INTEG_DIFF_DESCR && x.source && x.destination) {
        for (const meta_attr* a : x.descripteurs) rapport_valeur(x.ligne, a, occ(x.source), occ(x.destination));
        return;
    }
    // The source side names the occurrence when it exists; one found only in the destination is
    // read from that database instead.
    if (x.source)
        rapport_chemin(x.ligne, e.base_s, occ(x.source), x.operation);
    else if (x.destination)
        rapport_chemin(x.ligne, e.base_d, occ(x.destination), x.operation);
}

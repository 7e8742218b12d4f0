/*
** modeller/dictionary/sync/synchro_rapport.cpp  --  the update or evaluation report ("updt_rep.txt")
**
** Every run ends with a text report: the two sides, the match method, the
** date and the elapsed time, optionally the run's options, then the
** additions, modifications, deletions and rejections by concept in the
** report order of the working set (owners' semantic order, deletions by
** label), with the changed values and the values in conflict when asked.
** A failed run writes one error line.  The report options dialog (23104)
** chooses the sections.
**
** Interface (synchro_int.h):  rapport_init, rapport_liberer, rapport_ouvrir, synchro_rapport_ecrire,
**                             rapport_erreur_ecrire, duree_calculer, duree_formater, occ_texte,
**                             valeur_texte, occ_titre_get, rapport_options_dlg
** Calls:  synchro_selection.cpp (report order), modeller/modelfile (value texts), modeller/diagram
**         (schema titles), platform/base (streams, dialogs)
*/
#include "modeller/dictionary/sync/synchro_int.h"

#include "modeller/dictionary/hvk/dico.h"
#include "modeller/modelfile/coll.h"
#include "platform/base/es.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str_fmt.h"
#include "platform/base/tr.h"

#include <algorithm>
#include <cstring>

namespace synchro {

namespace {

/* Entries of the report's own lists (23101 and 23102). */
enum : uint32_t { R_TITRE = 0, R_OPTIONS = 1, R_ANCIEN = 2, R_NOUVEAU = 3, R_ANNULE = 4, R_FINI = 5 };
/* Entries of list 23110. */
enum : uint32_t {
    // The values are positions in the resource list read by t(), so they must follow its order.
    // 20, 21 and 36 have no name here.
    T_AJOUTS = 0, T_MODIFS = 1, T_REJETS = 2, T_SUPPRESSIONS = 3, T_DATE = 4, T_INTERNES = 5, T_SEMANTIQUES = 6,
    T_SUPPRESSION = 7, T_AJOUT = 8, T_MODIFICATION = 9, T_PORTEE = 10, T_PAR_CONCEPT = 11, T_COMMENTAIRES = 12,
    T_VALEUR_SOURCE = 13, T_VALEUR_CIBLE = 14, T_CONFLIT = 15, T_OUI = 16, T_NON = 17, T_FICHIER = 18, T_DUREE = 19,
    T_AUCUNE = 22, T_AUCUN = 23, T_NUL = 24, T_ELIDE = 25, T_NON_VQ = 26, T_REMPLACER = 27, T_FUSIONNER = 28,
    T_OPTION = 29, T_VQ_DICOS = 30, T_VQ_AUTRES = 31, T_VQ_COURANT = 32, T_SEPARATEUR = 33, T_TOUTES = 34,
    T_SELECTION = 35, T_ERREUR = 37, T_COMPTE = 38, T_OCCURRENCE = 39, T_OCCURRENCES = 40,
};
/* Entries of list 23100. */
enum : uint32_t { L_JOURS = 0, L_JOUR = 1, L_SOURCE_MODELE = 2, L_CIBLE_MODELE = 3, L_SOURCE_DICO = 4, L_CIBLE_DICO = 5 };

// Writing helper for one report: it borrows the record and the report, owns nothing, and expects
// the stream to be open already.
struct ecrivain {
    dico_synchro_rec* d;
    synchro_rapport* r;

    void texte(const std::string& t)
    {
        try {
            es_ecrire_str(ctx(), r->flux, t.c_str());
        } catch (const erreur_qor& e) {
            // The high byte of a code is its family: 1283 is 5 * 256 + 3, hence family 5. Errors
            // of that family become the report's own write error; others, such as a cancellation,
            // pass through unchanged.
            if ((e.code >> 8) == 5) raise_erreur_avec_msg(ctx(), ERR_RAPPORT_ECRIRE);
            throw;
        }
    }
    void ligne(const std::string& t = "", uint32_t retrait = 0) { texte(std::string(retrait, ' ') + t + "\n"); }
    // Reads the list chosen by rapport_ouvrir, which differs between update and evaluation; t()
    // reads the texts common to both.
    std::string l(uint32_t i) const { return liste(r->liste, i); }
};

std::string t(uint32_t i) { return liste(LISTE_TEXTES, i); }
std::string oui_non(int v) { return t(v ? T_OUI : T_NON); }

// Zero takes the singular, like one.
std::string compte(uint32_t n)
{
    const std::string nombre = std::to_string(n);
    const std::string mot = t(n <= 1 ? T_OCCURRENCE : T_OCCURRENCES);
    return str_fmt_texte(ctx(), t(T_COMPTE).c_str(), nombre.c_str(), mot.c_str());
}

// The result indexes r->categories and selects the branch in details and section: 0 addition, 1
// modification, 2 deletion, 3 rejection, 4 not reported. The tests are exclusive, since additions
// and modifications require no conflict and no reason while a rejection requires one of them.
int categorie_de(const synchro_occ& o)
{
    const bool libre = !o.conflits && !o.raison;
    if (o.etat == ETAT_AJOUTER && libre && (o.flags & OF_AJOUT) && (o.flags & OF_TRANSFERE)) return 0;
    if (o.etat == ETAT_APPARIE && libre && o.changes && (o.flags & OF_MODIF) && (o.flags & OF_TRANSFERE)) return 1;
    // Deletions do not look at conflicts or reasons.
    if (o.etat == ETAT_SUPPRIMER && (o.flags & OF_SUPPR)) return 2;
    // Only occurrences in scope count as rejected. Reasons 9, 10 and 11 send the occurrence to 4
    // even when it also has conflicts.
    if ((o.conflits || o.raison) && (o.flags & OF_PORTEE) && o.etat != ETAT_SUPPRIMER && o.raison != 9 &&
        o.raison != 10 && o.raison != 11)
        return 3;
    return 4;
}

void entete(ecrivain& w)
{
    dico_synchro_rec* d = w.d;
    const std::string titre = w.l(R_TITRE);
    w.ligne(titre, 10);
    // The underline is cut to the length of the title, whose text varies with the list.
    w.ligne(std::string(titre.size(), '='), 10);
    w.ligne();
    w.ligne();
    std::string ls, lc, ns, nc;
    // The model side is named after the scope (d->portee), the dictionary side after its root. The
    // default branch is the direction where both sides are dictionaries.
    switch (d->execution.sens) {
    case SENS_VERS_DICO:
        ls = liste(LISTE_LIBELLES, L_SOURCE_MODELE), lc = liste(LISTE_LIBELLES, L_CIBLE_DICO);
        ns = occ_titre_get(d->base_source, &d->portee), nc = occ_titre_get(d->base_cible, &d->racine_cible);
        break;
    case SENS_VERS_MODELE:
        ls = liste(LISTE_LIBELLES, L_SOURCE_DICO), lc = liste(LISTE_LIBELLES, L_CIBLE_MODELE);
        ns = occ_titre_get(d->base_source, &d->racine_source), nc = occ_titre_get(d->base_cible, &d->portee);
        break;
    default:
        ls = liste(LISTE_LIBELLES, L_SOURCE_DICO), lc = liste(LISTE_LIBELLES, L_CIBLE_DICO);
        ns = occ_titre_get(d->base_source, &d->racine_source), nc = occ_titre_get(d->base_cible, &d->racine_cible);
        break;
    }
    // Both labels are padded to the longer one plus a space so that the names line up: lengths 12
    // and 15 both become 16.
    const size_t largeur = std::max(ls.size(), lc.size()) + 1;
    ls.resize(largeur, ' ');
    lc.resize(largeur, ' ');
    w.ligne(ls + ns);
    w.ligne(lc + nc);
    w.ligne();
    w.ligne(t(d->execution.semantique ? T_SEMANTIQUES : T_INTERNES));
    w.ligne();
    char date[64] = "";
    date_to_str(ctx(), &d->execution.debut, date, sizeof date);
    w.ligne(t(T_DATE) + ": " + date);
    w.ligne();
    // The end time must already be in d->execution when the report is written.
    w.ligne(t(T_DUREE) + ": " + duree_formater(duree_calculer(d->execution.debut, d->execution.fin)));
    w.ligne();
}

void parametres(ecrivain& w)
{
    dico_synchro_rec* d = w.d;
    synchro_options* o = d->options;
    const uint8_t s = d->execution.sens;
    w.ligne(w.l(R_OPTIONS));
    w.ligne();
    w.ligne(t(T_PORTEE) + t(d->etat.portee ? T_SELECTION : T_TOUTES), 5);
    const synchro_ligne* vq = ensemble_vq_get(o, s);
    const uint32_t texte_vq = s == 0 ? T_VQ_COURANT : s == 1 ? T_VQ_AUTRES : T_VQ_DICOS;
    // Answers yes as soon as the set row for this direction adds or modifies.
    w.ligne(t(texte_vq) + oui_non(vq && (vq->volets[s].ajout || vq->volets[s].modif)), 5);
    const synchro_ligne* non_vq = ensemble_non_vq_get(o);
    const bool avec = non_vq && (non_vq->volets[s].ajout || non_vq->volets[s].modif);
    w.ligne(t(T_NON_VQ) + oui_non(avec), 5);
    // Looking for deletions in the target is what separates replacing from merging, hence the test
    // on chercher_suppr.
    if (avec) w.ligne(t(T_OPTION) + t(non_vq->volets[s].chercher_suppr ? T_REMPLACER : T_FUSIONNER), 10);
    w.ligne(t(T_COMMENTAIRES) + oui_non(d->execution.commentaires), 5);
    w.ligne();
    w.ligne(t(T_PAR_CONCEPT), 5);
    w.ligne();
    std::vector<const synchro_ligne*> listees;
    // A row needs both a non-zero display order and the liste flag of this direction. That is how
    // sub-row 9 appears while its parent categ_comp does not.
    for (uint32_t i = 0; i < o->nb_lignes; ++i)
        if (o->lignes[i].ordre_affichage && o->lignes[i].volets[s].liste) listees.push_back(&o->lignes[i]);
    // Rows with the same display order keep their position order.
    std::stable_sort(listees.begin(), listees.end(),
                     [](const synchro_ligne* a, const synchro_ligne* b) { return a->ordre_affichage < b->ordre_affichage; });
    for (const synchro_ligne* l : listees) {
        std::vector<std::string> ops;
        const synchro_volet& v = l->volets[s];
        if (v.ajout) ops.push_back(t(T_AJOUT));
        if (v.modif) ops.push_back(t(T_MODIFICATION));
        // Deletion is announced only when the run covers everything, not a selection, even if the
        // row allows it.
        if (v.suppr && d->etat.portee == 0) ops.push_back(t(T_SUPPRESSION));
        std::string texte;
        for (size_t i = 0; i < ops.size(); ++i) texte += (i ? t(T_SEPARATEUR) : "") + ops[i];
        // The word follows a colon, so it is put in lower case.
        if (ops.empty()) texte = minuscule(t(T_AUCUNE));
        w.ligne(majuscule(ligne_nom_get(l)) + ": " + texte, 10);
    }
    w.ligne();
    w.ligne();
}

std::string texte_entree(dico_synchro_rec* d, const synchro_occ& o)
{
    // The source side gives the text whenever there is one, except for a deletion, which is named
    // from the target.
    if (o.source && o.etat != ETAT_SUPPRIMER) {
        const ii s = ii_de(o.source);
        return occ_texte(d->base_source, &s);
    }
    const ii c = ii_de(o.cible);
    return occ_texte(d->base_cible, &c);
}

// Writes one occurrence under its concept heading. The row is used without a null test because
// section has already discarded occurrences without one.
void details(ecrivain& w, int categorie, const synchro_occ& o)
{
    dico_synchro_rec* d = w.d;
    synchro_rapport* r = w.r;
    const synchro_ligne* l = ligne_get(d->options, o.ligne);
    switch (categorie) {
    case 0: w.ligne(texte_entree(d, o), 10); break;
    case 1:
        w.ligne(texte_entree(d, o), 10);
        if (!r->valeurs[0]) break;
        for (const meta_attr* a : l->comp->ppmattr) {
            const attr_entree* f = a && (a->tool_filter & filtre()) ? attr_filtre_get(a) : nullptr;
            // Positions number the bits of the 64-bit changes mask. A position of 64 or more has
            // no bit, and shifting by it would be undefined, so such attributes are left out.
            if (!f || !(f->flags & AF_RAPPORT) || !f->position || f->position >= 64) continue;
            if (!(o.changes & (uint64_t(1) << f->position))) continue;
            const valeur_changee* v = nullptr;
            if (o.textes)
                for (const valeur_changee& x : *o.textes)
                    if (x.attribut == a) v = &x;
            std::string ancien, nouveau;
            // Attributes without a text form still get their two lines, with the elision mark on
            // both sides.
            if (!(f->flags & AF_TEXTE)) ancien = nouveau = t(T_ELIDE);
            else if (v) ancien = v->ancien, nouveau = v->nouveau;
            else {
                /* Changed by a trigger: the value as it stands is all there is. */
                const ii c = ii_de(o.cible);
                ancien = t(T_ELIDE);
                // The target is read only in update mode; in an evaluation both texts end up as
                // the elision mark and the test below drops the attribute.
                nouveau = d->etat.mode == MODE_MAJ ? valeur_texte(d->base_cible, &c, a) : t(T_ELIDE);
            }
            // Two values can differ and still print the same. Nothing useful could be shown, so
            // they are skipped; attributes without a text form are equal by construction and must
            // stay.
            if (ancien == nouveau && (f->flags & AF_TEXTE)) continue;
            w.ligne(titre_casse(concept_nom_get(a)), 15);
            w.ligne(w.l(R_ANCIEN) + ancien, 20);
            w.ligne(w.l(R_NOUVEAU) + nouveau, 20);
        }
        break;
    // The label kept with the occurrence is preferred to reading the target, where the object may
    // be gone by the time the report is written.
    case 2: w.ligne(o.libelle ? *o.libelle : texte_entree(d, o), 10); break;
    case 3:
        w.ligne(texte_entree(d, o), 10);
        if (o.conflits && r->conflits[0]) {
            w.ligne(t(T_CONFLIT), 15);
            const ii s = ii_de(o.source), c = ii_de(o.cible);
            // Bit k of conflits stands for key k of the row, hence the limit of 32: a mask of 5
            // shows the attributes of keys 0 and 2.
            for (size_t k = 0; k < l->cles.size() && k < 32; ++k) {
                if (!(o.conflits & (1u << k))) continue;
                for (const meta_attr* a : l->cles[k]->attributs) {
                    const attr_entree* f = attr_filtre_get(a);
                    if (!f || !(f->flags & AF_RAPPORT) || !f->position) continue;
                    w.ligne(titre_casse(concept_nom_get(a)), 20);
                    w.ligne(t(T_VALEUR_SOURCE) + valeur_texte(d->base_source, &s, a), 25);
                    // An addition has no matched target to compare with, so only the source value
                    // is shown.
                    if ((o.flags & OF_TRANSFERE) && o.etat != ETAT_AJOUTER && o.cible)
                        w.ligne(t(T_VALEUR_CIBLE) + valeur_texte(d->base_cible, &c, a), 25);
                }
            }
        } else if (o.raison) {
            w.ligne(liste(LISTE_RAISONS, o.raison), 15);
        }
        break;
    default: break;
    }
}

// Writes one category: its title, then either the empty text or the total followed by a heading
// per concept. The counts come from synchro_rapport_ecrire, which must have filled them with the
// same tests as the loop below. When the detail option is off, the headings and counts remain and
// only the occurrences disappear.
void section(ecrivain& w, int c)
{
    synchro_rapport* r = w.r;
    dico_synchro_rec* d = w.d;
    const synchro_categorie& cat = r->categories[c];
    const int detail = c == 0 ? r->ajouts : c == 1 ? r->modifs : c == 2 ? r->suppressions : r->rejets;
    w.ligne();
    w.texte(t(cat.titre));
    if (!cat.total) {
        w.ligne();
        w.ligne();
        w.ligne(t(cat.vide), 5);
        w.ligne();
        return;
    }
    w.ligne(compte(cat.total));
    if (!detail) w.ligne();
    // No row has this number, so the first occurrence always opens a heading.
    int ligne = -1;
    for (const synchro_occ& o : d->etat.occs) {
        const synchro_ligne* l = ligne_get(d->options, o.ligne);
        if (!l || !l->rapporte || categorie_de(o) != c) continue;
        // One step per occurrence kept, which matches the gauge, sized on the sum of the four
        // totals.
        progress_pas();
        // A heading is written each time the row changes. This relies on the report sort keeping a
        // row's occurrences together; scattered ones would repeat the heading with the same full
        // count.
        if (int(o.ligne) != ligne) {
            ligne = o.ligne;
            if (detail) w.ligne();
            w.ligne(majuscule(ligne_nom_get(l)) + ": " + compte(cat.par_ligne[o.ligne]), 5);
            if (detail) w.ligne();
        }
        if (detail) details(w, c, o);
    }
    w.ligne();
}

}  // namespace

// Turns every section on, with conflicts shown and changed values hidden, and prepares the
// counters. An existing stream is kept, so r->flux must be null or valid on entry.
void rapport_init(synchro_rapport* r, uint32_t nb_lignes)
{
    r->parametres = r->ajouts = r->modifs = r->suppressions = r->rejets = 1;
    r->valeurs[0] = r->valeurs[1] = 0;
    r->conflits[0] = r->conflits[1] = 1;
    // Same order as the results of categorie_de. The fifth entry only collects what is not
    // reported, and section is not called for it.
    const uint32_t titres[5] = {T_AJOUTS, T_MODIFS, T_SUPPRESSIONS, T_REJETS, 0};
    const uint32_t vides[5] = {T_AUCUN, T_AUCUNE, T_AUCUNE, T_AUCUN, 0};
    for (int i = 0; i < 5; ++i) {
        r->categories[i].titre = titres[i];
        r->categories[i].vide = vides[i];
        r->categories[i].par_ligne.assign(nb_lignes, 0);
        r->categories[i].total = 0;
    }
    if (!r->flux) r->flux = new es_flux{};
    r->ouvert = 0;
}

// A stream still open means the report was not finished, so it is abandoned rather than closed.
// Resetting the pointer makes a second call harmless and lets rapport_ouvrir create a new stream.
void rapport_liberer(synchro_rapport* r)
{
    if (r->flux && es_est_ouvert(r->flux)) es_abandonner(ctx(), r->flux);
    delete r->flux;
    r->flux = nullptr;
}

// Must come before any writing: it sets the list that ecrivain::l reads as well as the stream.
// Returns 1 when the stream is open.
int rapport_ouvrir(synchro_rapport* r, uint8_t mode)
{
    r->mode = mode;
    r->liste = mode == MODE_MAJ ? LISTE_RAPPORT_MAJ : LISTE_RAPPORT_EVAL;
    if (!r->flux) r->flux = new es_flux{};
    // A report left open by an earlier run is dropped before the stream is reused.
    if (es_est_ouvert(r->flux)) es_abandonner(ctx(), r->flux);
    const std::string nom = t(T_FICHIER), titre = liste(r->liste, R_TITRE);
    r->ouvert = es_ouvrir2(ctx(), nullptr, r->flux, ES_FICHIER, ES_F_FICHIER | ES_F_DEMANDER | 0x1000, nom.c_str(),
                           titre.c_str()) == 0
                    ? 1
                    : 0;
    return r->ouvert;
}

void synchro_rapport_ecrire(dico_synchro_rec* d)
{
    synchro_rapport* r = &d->rapport;
    wait_rec attente;
    wait_init(ctx(), &attente);
    // Ends the wait from a destructor, so it also stops when writing throws.
    struct fin_attente {
        wait_rec* w;
        ~fin_attente() { wait_exec(w, 2); }
    } fin{&attente};
    // Counters are cleared and resized for each run, as the same report record can serve several.
    for (synchro_categorie& c : r->categories) {
        c.total = 0;
        c.par_ligne.assign(d->options->nb_lignes, 0);
    }
    // A first pass only counts, because each section prints its total and its count per concept
    // before the occurrences themselves.
    for (const synchro_occ& o : d->etat.occs) {
        const synchro_ligne* l = ligne_get(d->options, o.ligne);
        if (!l || !l->rapporte) continue;
        const int c = categorie_de(o);
        ++r->categories[c].total;
        ++r->categories[c].par_ligne[o.ligne];
    }
    ecrivain w{d, r};
    entete(w);
    if (progress_cmd(ctx(), PROGRESS_OUVERT))
        progress_cmd(ctx(), PROGRESS_JAUGE,
                     int32_t(r->categories[0].total + r->categories[1].total + r->categories[2].total +
                             r->categories[3].total),
                     1);
    // Must precede the sections, which detect a new concept by comparing each occurrence with the
    // previous one.
    occ_trier(&d->etat, ORDRE_RAPPORT);
    if (r->parametres) parametres(w);
    for (int c = 0; c < 4; ++c) section(w, c);
    // Cleared before closing: if the close fails, rapport_erreur_ecrire sees the report as closed
    // and does not write to it.
    r->ouvert = 0;
    const int fin_code = es_fermer2(ctx(), r->flux);
    if (fin_code == ES_ECHEC) raise_erreur_avec_msg(ctx(), ERR_RAPPORT_FERMER);
}

void rapport_erreur_ecrire(dico_synchro_rec* d, int32_t code, uint8_t mode)
{
    synchro_rapport* r = &d->rapport;
    // Errors of family 5 are the ones ecrivain::texte meets when writing to the stream, so no
    // further line is attempted after them.
    if (!r->ouvert || !r->flux || !es_est_ouvert(r->flux) || (code >> 8) == 5) return;
    try {
        erreur_cadre cadre(ctx());
        ecrivain w{d, r};
        // Takes the list from the mode received rather than from r->liste.
        const std::string l = liste(mode == MODE_MAJ ? LISTE_RAPPORT_MAJ : LISTE_RAPPORT_EVAL, R_ANNULE);
        std::string texte;
        if (code == ERR_ANNULE) texte = l;
        else if (code == 1027 || code == 1031) texte = chaine(CHAINE_MEMOIRE);
        else {
            // Shows the code as its two bytes: 770 is 3 * 256 + 2 and gives "3" and "2".
            const std::string a = std::to_string((code >> 8) & 0xFF), b = std::to_string(code & 0xFF);
            texte = l + " " + str_fmt_texte(ctx(), t(T_ERREUR).c_str(), a.c_str(), b.c_str());
        }
        w.ligne();
        w.ligne("### " + texte);
    } catch (const erreur_qor&) {
        /* The line is a courtesy: the run's own error goes on. */
    }
}

duree duree_calculer(const date_rec& debut, const date_rec& fin)
{
    auto jour = [](const date_rec& d) {
        /* Days since a fixed origin of the Gregorian calendar. */
        int64_t a = d.annee, m = d.mois;
        // January and February count as months 13 and 14 of the previous year, which puts the leap
        // day at the end of the counted year. From 28 February to 1 March 2024 the difference is
        // then 2 days, the 29th included.
        if (m <= 2) {
            a -= 1;
            m += 12;
        }
        // The term with 153 gives the days elapsed since 1 March: 0 for March, 31 for April, 61
        // for May. Only differences of this number are meaningful.
        return 365 * a + a / 4 - a / 100 + a / 400 + (153 * (m - 3) + 2) / 5 + d.jour;
    };
    int64_t jours = jour(fin) - jour(debut);
    int64_t secondes = (fin.heure * 3600 + fin.minute * 60 + fin.seconde) -
                       (debut.heure * 3600 + debut.minute * 60 + debut.seconde);
    // Borrows a day when the end hour is earlier than the start hour: from 23:59:50 to 00:00:10
    // the next day gives 1 day and -86380 seconds, which becomes 0 days and 20 seconds.
    if (secondes < 0) {
        secondes += 86400;
        --jours;
    }
    // An end before the start, for instance after a clock change, counts as zero instead of
    // wrapping round in the unsigned result.
    if (jours < 0) jours = 0, secondes = 0;
    return {uint32_t(jours), uint32_t(secondes)};
}

// Days appear only when there are some: 3725 seconds give "01:02:05". The hours stay below 24
// because duree_calculer moves whole days to the other field.
std::string duree_formater(const duree& d)
{
    std::string s;
    if (d.jours) s = std::to_string(d.jours) + " " + liste(LISTE_LIBELLES, d.jours == 1 ? L_JOUR : L_JOURS) + " ";
    // This local hides the function t() from here to the end.
    char t[16];
    std::snprintf(t, sizeof t, "%02u:%02u:%02u", d.secondes / 3600, (d.secondes / 60) % 60, d.secondes % 60);
    return s + t;
}

std::string occ_texte(bd_base* base, const ii* occ)
{
    if (ii_est_nul(occ)) return "";
    base_garde garde(base);
    char texte[241] = "";
    // The identifier itself is passed as the value, with no attribute, to get the text of the
    // occurrence as a whole. The buffer holds 240 characters and the terminator.
    attr_valeur_texte(texte, sizeof texte, reinterpret_cast<const bd_valeur*>(occ), nullptr, 1);
    return texte;
}

// A null identifier or attribute gives an empty string, while a null value gives the T_NUL text,
// so the report can show a value that was emptied.
std::string valeur_texte(bd_base* base, const ii* occ, const meta_attr* a)
{
    if (ii_est_nul(occ) || !a) return "";
    base_garde garde(base);
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    if (v.flags & BD_VAL_NUL) {
        bd_mem_incr_decr(ctx(), &v, 0);
        return t(T_NUL);
    }
    char texte[241] = "";
    attr_valeur_texte(texte, sizeof texte, &v, a, 1);
    // Released only after the text has been built from it; the null branch above makes its own
    // release.
    bd_mem_incr_decr(ctx(), &v, 0);
    return texte;
}

// An occurrence that leads to a repres_velq is titled "name - label", or by the label alone when
// the name is empty. Without one, it is read as a project and its name is used.
std::string occ_titre_get(bd_base* base, const ii* occ)
{
    if (ii_est_nul(occ)) return "";
    base_garde garde(base);
    ii schema{};
    if (!bdut_get_ii_hier2(base, occ, comp("repres_velq"), &schema))
        return shell::lire_texte(base, occ, attr("projet", "nom"));
    // From here occ designates the local schema, no longer the caller's identifier.
    occ = &schema;
    std::string t;
    dico_base_libelle(&t, base, occ);
    const std::string nom = shell::lire_texte(base, occ, attr("repres_velq", "nom"));
    return nom.empty() ? t : nom + " - " + t;
}

/* ---- the report options dialog ---- */

namespace {

// Item numbers of the dialog resource; they have to match it.
enum : int32_t {
    I_OK = 1, I_ANNULER = 2, I_PARAMETRES = 4, I_AJOUTS = 5, I_MODIFS = 6, I_VALEURS = 7, I_SUPPRESSIONS = 8,
    I_REJETS = 9, I_CONFLITS = 10,
};

// Lives on the stack of rapport_options_dlg. The copy feeds the initial display, and the real
// report is written only on OK.
struct options_dlg {
    synchro_rapport copie;
    synchro_rapport* rapport;
    uint8_t mode;
    int ok;
};

// Keeps dependent boxes consistent: changed values make no sense without modifications, nor
// conflicts without rejections. Called on opening and after each click on one of the two parent
// boxes.
void options_etat(fenetre dlg)
{
    const int modifs = dlg_get_porte(dlg, I_MODIFS);
    if (!modifs) dlg_set_porte(dlg, I_VALEURS, 0);
    dlg_enable_item(dlg, I_VALEURS, modifs);
    if (!dlg_get_porte(dlg, I_REJETS)) dlg_set_porte(dlg, I_CONFLITS, 0);
}

int options_proc(fenetre dlg, fen_evt* e)
{
    // The window data holds the address given by rapport_options_dlg when creating the dialog.
    auto* d = reinterpret_cast<options_dlg*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER: {
        fen_set_titre(dlg, liste(LISTE_TITRES_RAPPORT, d->mode == MODE_MAJ ? 1 : 0).c_str());
        const synchro_rapport& c = d->copie;
        dlg_set_porte(dlg, I_PARAMETRES, c.parametres);
        dlg_set_porte(dlg, I_AJOUTS, c.ajouts);
        dlg_set_porte(dlg, I_MODIFS, c.modifs);
        dlg_set_porte(dlg, I_VALEURS, c.valeurs[0]);
        dlg_set_porte(dlg, I_SUPPRESSIONS, c.suppressions);
        dlg_set_porte(dlg, I_REJETS, c.rejets);
        dlg_set_porte(dlg, I_CONFLITS, c.conflits[0]);
        // Needs the boxes already set, since it reads their state.
        options_etat(dlg);
        return 1;
    }
    case EV_ITEM:
        if (e->w[1] == I_OK) {
            synchro_rapport* r = d->rapport;
            r->parametres = dlg_get_porte(dlg, I_PARAMETRES);
            r->ajouts = dlg_get_porte(dlg, I_AJOUTS);
            r->modifs = dlg_get_porte(dlg, I_MODIFS);
            // Both entries are kept equal; the display and details read the first.
            r->valeurs[0] = r->valeurs[1] = dlg_get_porte(dlg, I_VALEURS);
            r->suppressions = dlg_get_porte(dlg, I_SUPPRESSIONS);
            r->rejets = dlg_get_porte(dlg, I_REJETS);
            r->conflits[0] = r->conflits[1] = dlg_get_porte(dlg, I_CONFLITS);
            d->ok = 1;
            dlg_terminer(dlg);
        } else if (e->w[1] == I_ANNULER) {
            dlg_terminer(dlg);
        } else if (e->w[1] == I_MODIFS || e->w[1] == I_REJETS) {
            options_etat(dlg);
        }
        return 1;
    case EV_FERMER: dlg_terminer(dlg); return 1;
    default: return 0;
    }
}

}  // namespace

// Returns 1 if the choices were accepted with OK, 0 if the dialog was cancelled or closed, in
// which case the report options are unchanged.
int rapport_options_dlg(dico_synchro_rec* d, uint8_t mode, fenetre parent)
{
    options_dlg o;
    o.rapport = &d->rapport;
    // Only the fields that the dialog displays are copied; the stream and counters of the copy
    // stay unused.
    o.copie.parametres = d->rapport.parametres;
    o.copie.ajouts = d->rapport.ajouts;
    o.copie.modifs = d->rapport.modifs;
    o.copie.valeurs[0] = d->rapport.valeurs[0];
    o.copie.suppressions = d->rapport.suppressions;
    o.copie.rejets = d->rapport.rejets;
    o.copie.conflits[0] = d->rapport.conflits[0];
    o.mode = mode;
    o.ok = 0;
    options_dlg* adresse = &o;
    fenetre dlg = 0;
    // The data passed is the address of o, not its content. o is a local variable, so the dialog
    // has to be modal: o must outlive it, and o.ok is read right after.
    dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_RAPPORT, DLG_MODAL, &options_proc, sizeof adresse, &adresse);
    return o.ok;
}

}  // namespace synchro

/*
** addins/uniface/inv_executer.cpp  --  the reverse run: its file choice, its report, its end
**
** A run never changes the model it was started from: the file's schema
** record makes a new one, which stays whatever later records do.  The
** report says what could not be used; an error that ends the run is said
** once, in the report and in an alert, and cancelling the progress window
** brings the reverse page back.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"

#include <cstdio>
#include <cstring>

namespace {

// Drives one reverse run from the wizard page to the closing of the report.
// inverse_fichier_choisir checks a file and leaves its header, title and path in g_inverse;
// reverse_ok then calls inverse_executer, which opens the report, writes the header, lets cif_lire
// read the records and prints the counters. An error that reaches inverse_executer goes to
// inverse_erreur_signaler, whose result travels back in uni_choix. The choice must come first,
// because the run uses the title and header without checking them again, and each run uses the
// choice up.
enum : int32_t { INV_FICHIER = 15, INV_VERSION = 16, INV_SCHEMA = 17 };

/* Rows of list 25001. */
enum : uint32_t { F_ANNULE = 7, F_CLIQUER = 8, F_ERREUR = 9, F_ABANDON = 10, F_TITRE = 11, F_INVALIDE = 13,
                  F_NOM_INVALIDE = 14, F_DISQUE = 20 };

void alerte(const std::string& titre, const std::string& texte)
{
    dlg_alerte2(g_uni.ctx, titre.c_str(), texte.c_str(), 3, 1, 1, 0, 0);
}

std::string rapport_liste(uint32_t i) { return uni_liste(UNI_LISTE_RAPPORT, i); }

void remplacer(std::string& t, const char* quoi, const std::string& par)
{
    // Replaces the first occurrence only and leaves the text alone when the mark is absent.
    if (size_t p = t.find(quoi); p != std::string::npos) t.replace(p, std::strlen(quoi), par);
}

// Needs the report open and g_inverse.entete filled by the file choice. It runs before cif_lire,
// so that the warnings of the records follow it.
void entete_ecrire()
{
    const cif_entete& e = g_inverse.entete;
    cif_rapport_ligne(rapport_liste(0).c_str());
    std::string version = rapport_liste(1);
    remplacer(version, "%0", uni_chaine(UNI_CHAINE_VERSION));
    cif_rapport_ligne(version.c_str());
    cif_rapport_ligne(nullptr);
    cif_rapport_ligne(rapport_liste(2).c_str());
    cif_rapport_ligne(rapport_liste(0).c_str());
    std::string cif = rapport_liste(23);
    remplacer(cif, "%s", uni_liste(UNI_LISTE_VERSIONS_CIF, e.cif2 ? 1 : 0));
    cif_rapport_ligne(cif.c_str());
    cif_rapport_ligne(nullptr);
    std::string schema = rapport_liste(22);
    remplacer(schema, "%s", e.schema);
    cif_rapport_ligne(schema.c_str());
    cif_rapport_ligne(nullptr);
}

void statistiques_ecrire()
{
    struct ligne {
        uint32_t rangee;
        int compteur;
        bool sous;
    };
    // Pairs a label row of the report list with its counter, in printing order. An entry with sous
    // set has its count in parentheses, as a part of the line above it.
    static const ligne lignes[] = {
        {4, STAT_TYPES, false}, {5, STAT_PATRONS, false}, {6, STAT_ENTITES, false},
        {7, STAT_CLES_PRIMAIRES, true}, {8, STAT_CLES_CANDIDATES, false}, {9, STAT_CHAMPS, false},
        {10, STAT_RELATIONS, false}, {11, STAT_REGLE_MAJ, true}, {12, STAT_REGLE_EFFACEMENT, true},
        {13, STAT_INDEX, false}, {14, STAT_DECL_ENTITES, false}, {15, STAT_DECL_CHAMPS, false},
    };
    cif_rapport_ligne(nullptr);
    cif_rapport_ligne(rapport_liste(3).c_str());
    cif_rapport_ligne(nullptr);
    for (const ligne& l : lignes) {
        /* Update rules are a CIF1 property only. */
        if (l.compteur == STAT_REGLE_MAJ && g_inverse.entete.cif2) continue;
        char t[160];
        // The label is padded to 37 characters, so one of 20 is followed by 17 spaces and the
        // counts line up. The temporary string behind c_str() lives until the call ends.
        std::snprintf(t, sizeof t, l.sous ? " %-37s(%u)" : " %-37s %u", rapport_liste(l.rangee).c_str(),
                      g_inverse.statistiques[l.compteur]);
        cif_rapport_ligne(t);
    }
}

void rapport_fermer()
{
    contexte_module* ctx = g_uni.ctx;
    if (!es_est_ouvert(&g_inverse.rapport)) return;
    // Starts as a failure, so that a throw from es_fermer2 leads to the same alert as a failed
    // return.
    int r = ES_ECHEC;
    try {
        erreur_cadre cadre(ctx);
        r = es_fermer2(ctx, &g_inverse.rapport);
    } catch (const erreur_qor&) {
        // After a failed close the stream is abandoned, so it is not left open for the next run.
        es_abandonner(ctx, &g_inverse.rapport);
    }
    if (r == ES_ECHEC)
        alerte(uni_liste(UNI_LISTE_MESSAGES, 0), uni_liste(UNI_LISTE_FATALES, F_DISQUE));
}

/* Shows the file chosen, or the message of a refused one. */
void fichier_refuser(fenetre page, uint32_t message)
{
    // Refusing a file also forgets the one accepted before it, so the page cannot go on with the
    // old path. The buttons differ from the accepted case in the last argument alone.
    g_inverse.fichier_valide = 0;
    g_inverse.chemin.clear();
    if (onglet_descripteur* d = reinterpret_cast<onglet_descripteur*>(fen_get_data(page, 0)))
        wizard_enable_buttons(d->assistant, 1, 0, 1, 0);
    alerte("Error:", uni_liste(UNI_LISTE_FATALES, message));
}

}  // namespace

// Sets all options on, among them the two that make entity and field records keep their triggers.
void inverse_options_defaut()
{
    for (int i = 0; i < INV_NB_OPTIONS; ++i) g_inverse.options[i] = 1;
}

// Returns 1 when a usable file is held. The header is read into a local and copied to g_inverse
// only once it has passed, so a failed read leaves no half-filled header there.
int inverse_fichier_choisir(fenetre page)
{
    contexte_module* ctx = g_uni.ctx;
    fic_attr* types = fic_charger_attr2(ctx, g_uni.module, UNI_LISTE_TYPES_FICHIER);
    hmem ref = 0;
    int choisi = fic_dlg_ouvrir2(ctx, nullptr, &ref, uni_liste(UNI_LISTE_MESSAGES, 3).c_str(), types, nullptr);
    fic_liberer_attr(ctx, types);
    // Cancelling the dialog changes nothing: the earlier choice, if there is one, stays valid.
    if (!choisi) return g_inverse.fichier_valide;
    std::string chemin = fic_nom(ctx, ref);
    // The path has been copied into a string by now, so the reference can be given up.
    mm_decr_refc(ctx, ref);
    curseur_h curseur = 0;
    curseur_get(ctx, &curseur);
    curseur_set(ctx, CURSEUR_ATTENTE);
    // Without a '/', find_last_of gives npos and adding 1 wraps to 0, which keeps the whole path
    // as the name.
    std::string nom = chemin.substr(chemin.find_last_of('/') + 1);
    size_t point = nom.find_last_of('.');
    uint32_t message = 0;
    cif_entete e;
    // A name needs a dot that is not its first character: "a" and ".cif" are refused, while
    // "a.b.cif" passes and gives the title "a.b".
    if (point == std::string::npos || point == 0) {
        message = F_NOM_INVALIDE;
    } else {
        bool trouve = false;
        try {
            erreur_cadre cadre(ctx);
            trouve = cif_entete_lire(chemin, &e) != 0;
        } catch (const erreur_qor&) {
            trouve = false;
        }
        if (!trouve) message = F_INVALIDE;
    }
    // Reading errors are caught above, so the cursor is restored before any alert appears.
    curseur_set(ctx, curseur);
    if (message) {
        fichier_refuser(page, message);
        return 0;
    }
    g_inverse.entete = e;
    g_inverse.titre = nom.substr(0, point);
    g_inverse.chemin = chemin;
    g_inverse.fichier_valide = 1;
    dlg_set_libelle(page, INV_SCHEMA, e.schema.c_str());
    dlg_set_libelle(page, INV_VERSION, uni_liste(UNI_LISTE_VERSIONS_CIF, e.cif2 ? 1 : 0).c_str());
    dlg_set_libelle(page, INV_FICHIER, e.fichier.c_str());
    if (onglet_descripteur* d = reinterpret_cast<onglet_descripteur*>(fen_get_data(page, 0)))
        wizard_enable_buttons(d->assistant, 1, 0, 1, 1);
    return 1;
}

// Returns 1 for a cancelled run and 0 for an error. The text goes into the report only if that is
// open, since opening the report can itself be what failed.
int inverse_erreur_signaler(int32_t code)
{
    if (code == ERR_ANNULE) {
        std::string t = uni_liste(UNI_LISTE_FATALES, F_ANNULE);
        if (es_est_ouvert(&g_inverse.rapport)) {
            cif_rapport_ligne(nullptr);
            cif_rapport_ligne(t.c_str());
        }
        alerte(uni_liste(UNI_LISTE_MESSAGES, 0), t + uni_liste(UNI_LISTE_FATALES, F_CLIQUER));
        return 1;
    }
    static const std::pair<int32_t, uint32_t> connus[] = {
        {1285, 19}, {INV_ERR_TABLE, 0}, {INV_ERR_DOMAINE, 1}, {INV_ERR_TYPE, 2}, {INV_ERR_COLONNE, 3},
        {INV_ERR_INDEX, 4}, {INV_ERR_PK, 5}, {INV_ERR_FK, 6},
    };
    std::string t;
    for (auto [c, rangee] : connus)
        if (c == code) t = uni_liste(UNI_LISTE_FATALES, rangee);
    if (t.empty()) {
        char x[200];
        // A code without a message of its own is shown as its quotient and remainder by 256: 1290
        // gives "5, 10".
        std::snprintf(x, sizeof x, "%d, %d", code / 256, code % 256);
        t = uni_liste(UNI_LISTE_FATALES, F_ERREUR);
        remplacer(t, "%d, %d", x);
    }
    t += uni_liste(UNI_LISTE_FATALES, F_ABANDON);
    if (es_est_ouvert(&g_inverse.rapport)) cif_rapport_ligne(t.c_str());
    alerte(uni_liste(UNI_LISTE_FATALES, F_TITRE), t);
    return 0;
}

// Counters and subtypes are cleared first because g_inverse outlives a run. The clean-up after the
// handler runs on success and error alike, and it clears the chosen file, so another run needs a
// new choice.
int inverse_executer(int)
{
    contexte_module* ctx = g_uni.ctx;
    for (uint32_t& s : g_inverse.statistiques) s = 0;
    curseur_h curseur = 0;
    curseur_get(ctx, &curseur);
    g_inverse.sous_types.clear();
    int resultat = 0;
    try {
        erreur_cadre cadre(ctx);
        g_inverse.rapport = es_flux{};
        int r = es_ouvrir2(ctx, nullptr, &g_inverse.rapport, ES_RAPPORT, 0x3801, g_inverse.titre.c_str(),
                           g_inverse.titre.c_str());
        if (r) raise_erreur_avec_msg(ctx, r);
        entete_ecrire();
        bool abandon = cif_lire() == -1;
        if (!abandon && !ii_est_nul(&g_uni.schema_cree)) {
            // The new schema is marked as having generated keys when at least one relationship was
            // created, which is known only after the reading ends.
            const bool relations = g_inverse.statistiques[STAT_RELATIONS] > 0;
            inv_transaction([&] { inv_entier(g_uni.schema_cree, "repres_velq", "s_cle_genere", relations ? 1 : 0); },
                            INV_ERR_MODELE, INV_ERR_MODELE);
            curseur_set(ctx, CURSEUR_ATTENTE);
            statistiques_ecrire();
        }
    } catch (const erreur_qor& e) {
        resultat = inverse_erreur_signaler(e.code);
    }
    curseur_set(ctx, curseur);
    g_inverse.sous_types.clear();
    rapport_fermer();
    g_inverse.chemin.clear();
    g_inverse.fichier_valide = 0;
    return resultat;
}

// The outcome is passed in inverse_resultat and the return value is 1 in either direction; a
// choice that is not a reverse run is left untouched.
extern "C" __attribute__((visibility("default"))) int reverse_ok(void* donnees)
{
    auto* c = static_cast<uni_choix*>(donnees);
    if (c->sens != SENS_INVERSE) return 1;
    c->inverse_resultat = inverse_executer(1);
    /* The reader's buffers live for one run. */
    g_inverse.enreg = cif_enreg{};
    g_inverse.lecteur = cif_lecteur{};
    return 1;
}

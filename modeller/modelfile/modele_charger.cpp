/*
** modeller/modelfile/modele_charger.cpp  --  a model file read into a repository database
**
** The sections are read in their one order.  Every check of the file comes
** before the image is loaded (the "DB" section's end, the "DELIM" section
** after it and the end of the file), and the image's own end is checked
** inside the load's transaction (modele_cvt), so that a file refused for
** any reason leaves the receiving database as it was: "This file is
** corrupted." and nothing loaded.  Models opened from files share one work
** database, made on first use and freed with its last model.
**
** Typical load: a model of 2,000 tables is some 4 MB; the framing reads a
** few hundred bytes and seeks twice, the image reads the rest once.
**
** Interface (modele_fic.h):  modele_charger, modele_base_choisir,
**     connexion_params_preparer, db_lire, base_exclue, modele_fic_contexte_init,
**     modele_fic_contexte_poser, appli_modele_contexte
** Interface (voisins.h):  base_travail_get, base_travail_liberer
** Calls:  section.cpp, version.cpp, sections_modele.cpp, modele_cvt.cpp, erreur_afficher.cpp,
**         repository (bd_charger, chunks, transactions), modeller/shell (process_db_error)
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/modelfile/upgrade/upgrade.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"

#include <cstring>

/* The shell's grouping of error-log entries by schema, on while the work database lives. */
extern uint32_t erreurs_regroupement;

bd_base* base_exclue = nullptr;

namespace {

bd_base* g_base_travail = nullptr;
/* The application's models go through the version upgrade. */
modele_fic_contexte g_appli_contexte{&modele_upgrade};

ii ii_nul() { return ii{II_NUL, bd_type_ii(), 0, 0}; }

/* The last project the database lists, so that a load can tell its own:
** the list keeps every project the database ever held, in the order they
** came, and a load's come after it. */
db_objet projet_dernier(bd_base* base)
{
    ii p{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COMP | II_ENUM_ARRIERE, nullptr, mf::comp("projet"), &p);
    db_objet r = ii_enum_suivant(&e) ? p.objet : 0;
    ii_enum_fin(&e);
    return r;
}

/* What a load refuses before the image: it stops, after its own message. */
struct arret {};

/* Steps 3 to 6 up to the password: the version, the platform question, "APPL". */
void entete_lire(fichier* f, modele_fic_contexte* c, const uint32_t* acceptees, uint32_t id_appli,
                 section_lecteur lecteur, void* donnees)
{
    version_rec courante{};
    version_rec_init(&courante, acceptees[0]);
    if (!version_verifier(c->version_fichier, acceptees, id_appli, nullptr, c->version_trouvee, 1)) throw arret{};
    switch (version_plus_ancienne_avertir(&courante, c->version_fichier)) {
    case 1: c->version_ancienne = 1; break;
    case 2: throw arret{};
    default: break;
    }
    if (!section_lire(f, "CVT", &cvt_lire, nullptr)) {
        /* Before asking about characters, the file must be whole enough to
        ** go on: an "APPL" section next. */
        int64_t ici = fic_set_curseur(mf::ctx(), f, 0, FIC_COURANT);
        if (!section_lire(f, "APPL", nullptr, nullptr))
            raise_erreur_avec_msg(mf::ctx(), MODELE_ERR_CORROMPU, "a model file without its \"APPL\" section");
        fic_set_curseur(mf::ctx(), f, ici, FIC_DEBUT);
        int entree = std::strcmp(c->version_trouvee->plateforme, c->version_fichier->plateforme) != 0
                         ? int(CHARGER_AUTRE_PLATEFORME)
                         : !voisin::conversion_off() ? int(CHARGER_CONVERSION) : -1;
        if (entree >= 0 && !mf::question(mf::liste(LISTE_CHARGER, uint32_t(entree)))) throw arret{};
    }
    appl_donnees d{donnees, c};
    int64_t ici = fic_set_curseur(mf::ctx(), f, 0, FIC_COURANT);
    if (!section_lire(f, "APPL", lecteur ? lecteur : &appl_lire, &d)) {
        /* Absent, the file is not whole; present, the user did not give the password. */
        if (fic_set_curseur(mf::ctx(), f, 0, FIC_COURANT) == ici)
            raise_erreur_avec_msg(mf::ctx(), MODELE_ERR_CORROMPU, "a model file without its \"APPL\" section");
        throw arret{};
    }
}

/* Where the "DB" payload lies; the file then stands at its end. */
struct db_place {
    int64_t debut = 0, fin = 0;
};
int db_reperer(fichier* f, void* donnees, int64_t fin)
{
    auto* p = static_cast<db_place*>(donnees);
    p->debut = fic_set_curseur(mf::ctx(), f, 0, FIC_COURANT);
    p->fin = fin;
    fic_set_curseur(mf::ctx(), f, fin, FIC_DEBUT);
    return 1;
}

/* The "DB" section, checked with what follows it before the image is read. */
void db_charger(fichier* f, modele_fic_contexte* c, char* delim, bool* delim_lu)
{
    contexte_module* ctx = mf::ctx();
    db_place p;
    if (!section_lire(f, "DB", &db_reperer, &p))
        raise_erreur_avec_msg(ctx, MODELE_ERR_CORROMPU, "a model file without its \"DB\" section");
    *delim_lu = section_lire(f, "DELIM", &delim_lire, delim) != 0;
    if (fic_set_curseur(ctx, f, 0, FIC_COURANT) != fic_get_taille(ctx, f))
        raise_erreur_avec_msg(ctx, MODELE_ERR_CORROMPU, "bytes after the model's last section");
    fic_set_curseur(ctx, f, p.debut, FIC_DEBUT);
    db_charge d{c, p.fin, projet_dernier(*c->base)};
    db_lire(f, &d, p.fin);
}

/* After a raised code: what the user is shown, then the database abandoned. */
void modele_charger_erreur(bd_base** cellule, int mode, const erreur_qor& e, bool travail_cree)
{
    contexte_module* ctx = mf::ctx();
    int32_t code = e.code;
    /* The repository's processing of a code rolls back what the current
    ** database has open: that must be the load's own database.  A file
    ** refused before the load made one (its header) has nothing of the
    ** repository's to tell, and the model the user had current keeps the
    ** transaction it has open. */
    bool traite = false;
    if (*cellule) {
        data_base_switch(*cellule);
        traite = process_db_error(code, nullptr) != 0;
    }
    if (!traite) {
        switch (code) {
        case ERR_MEMOIRE:
            erreur_afficher(ERR_MEMOIRE);
            break;
        case BD_ERR_VALIDATION:
            base_exclue = *cellule;
            texte_rapport_proposer(LISTE_CHARGER, CHARGER_RAPPORT, CHARGER_FICHIER_ERREURS, CHARGER_OUVRIR);
            break;
        case ERR_ANNULE:
            break;
        default:
            /* A file the system could not read is told by the file layer, after. */
            if ((code & 0xFF00) != 0x500)
                mf::alerte(mf::liste(LISTE_CHARGER, CHARGER_CORROMPU), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
            break;
        }
    }
    bd_base* base = *cellule;
    *cellule = nullptr;
    if (!base) return;
    if (mode == BASE_NOUVELLE) {
        data_base_liberer(base);
    } else {
        bd_log_rollback(base);
        /* A work database made for this load alone holds nothing now. */
        if (mode == BASE_TRAVAIL && travail_cree && base == g_base_travail && bd_get_nb_projet(base) == 0)
            base_travail_liberer();
    }
    (void)ctx;
}

/* Step 9: the loaded model as a chunk, its delimiters, its markers. */
void charges_enregistrer(bd_base* base, modele_fic_contexte* c, const char* delim, bool delim_lu)
{
    data_base_switch(base);
    if (!ii_est_nul(&c->modele)) {
        if (!bdut_is_chunk(base, &c->modele)) bd_add_ii_chunk2(base, &c->modele, 1);
    } else if (!ii_est_nul(&c->projet) && !bdut_is_chunk(base, &c->projet)) {
        bd_add_ii_chunk2(base, &c->projet, 1);
    }
    if (delim_lu && !ii_est_nul(&c->projet)) {
        voisin::add_wordbreaks("", 0);
        voisin::add_wordbreaks(delim, 1);
        wordbreaks_modele_ecrire(base, &c->projet, delim);
    }
    if (!ii_est_nul(&c->projet)) bd_chunk_has_changed_reset(base, &c->projet);
    if (!ii_est_nul(&c->modele)) bd_chunk_has_changed_reset(base, &c->modele);
    bd_log_reset(base);
}

}  // namespace

void modele_fic_contexte_init(modele_fic_contexte* c, const ii* projet, const ii* modele)
{
    *c = modele_fic_contexte{};
    modele_fic_contexte_poser(c, projet, modele);
}

void modele_fic_contexte_poser(modele_fic_contexte* c, const ii* projet, const ii* modele)
{
    c->projet = projet && !ii_est_nul(projet) ? *projet : ii_nul();
    c->modele = modele && !ii_est_nul(modele) ? *modele : ii_nul();
}

modele_fic_contexte* appli_modele_contexte() { return &g_appli_contexte; }

namespace mf {
bd_base* base_travail_si() { return g_base_travail; }
}  // namespace mf

bd_base* base_travail_get()
{
    if (!g_base_travail) {
        g_base_travail = data_base_creer(mf::ctx(), modeleur_meta(), 0, nullptr);
        erreurs_regroupement = 1;
    }
    if (g_base_travail) data_base_switch(g_base_travail);
    return g_base_travail;
}

void base_travail_liberer()
{
    if (!g_base_travail) return;
    bd_base* b = g_base_travail;
    g_base_travail = nullptr;
    if (base_exclue == b) base_exclue = nullptr;
    data_base_liberer(b);
}

void connexion_params_preparer(connexion_requete* r)
{
    *r = connexion_requete{};
    const char* version = appli()->version_donnees ? appli()->version_donnees : "";
    str_ncpy(mf::ctx(), r->version, version, sizeof r->version);
    r->conversion = *version ? appli_modele_contexte()->conversion : nullptr;
    str_ncpy(mf::ctx(), r->outil, mf::liste(LISTE_PRODUIT_MF, 3).c_str(), sizeof r->outil);
}

bd_base* modele_base_choisir(int mode, bd_creation* creation)
{
    switch (mode) {
    case BASE_NOUVELLE: {
        bd_base* b = data_base_creer(mf::ctx(), modeleur_meta(), 0, creation);
        if (b) data_base_switch(b);
        return b;
    }
    case BASE_TRAVAIL:
        return base_travail_get();
    case BASE_CONNEXION:
        return connexion_active_get(0);
    default:
        return nullptr;
    }
}

int db_lire(fichier* f, void* donnees, int64_t fin)
{
    auto* d = static_cast<db_charge*>(donnees);
    d->fin = fin;
    modele_fic_contexte* c = d->contexte;
    bd_charger(*c->base, f, &modele_cvt, d, c->progress);
    if (fic_set_curseur(mf::ctx(), f, 0, FIC_COURANT) != fin)
        raise_erreur_avec_msg(mf::ctx(), MODELE_ERR_CORROMPU, "the image does not end at its section's end");
    return 1;
}

bd_base* modele_charger(const char* nom, bd_creation* creation, int mode, const uint32_t* acceptees, uint32_t id_appli,
                        section_lecteur lecteur, void* donnees, modele_fic_contexte* contexte)
{
    contexte_module* ctx = mf::ctx();
    bd_base* avant = data_base_courante(ctx);
    modele_fic_contexte local{};
    if (!contexte) {
        modele_fic_contexte_init(&local, nullptr, nullptr);
        contexte = &local;
    }
    bd_base* resultat = nullptr;
    version_rec trouvee{}, fic{};
    contexte->base = &resultat;
    contexte->version_ancienne = 0;
    contexte->version_trouvee = &trouvee;
    contexte->version_fichier = &fic;
    a_la_sortie oublier([&] {
        contexte->base = nullptr;
        contexte->version_trouvee = contexte->version_fichier = nullptr;
    });
    /* A file read now starts from this platform's conversions. */
    cvt_drapeaux = 0;
    voisin::cvt_table_fichier_poser(voisin::to_ansi());
    voisin::cvt_marqueur_fichier_poser(voisin::texte_marqueur());

    bool travail_cree = mode == BASE_TRAVAIL && !g_base_travail;
    fichier* f = nullptr;
    char delim[DELIM_MAX + 1] = {};
    bool delim_lu = false;
    std::unique_ptr<erreur_qor> echec;
    std::unique_ptr<mf::progression> progres;
    erreur_cadre cadre(ctx);
    try {
        f = fic_ouvrir_nom(ctx, nom, FIC_LIRE);
        if (section_lire(f, "VERSION", &version_rec_lire, &fic)) {
            entete_lire(f, contexte, acceptees, id_appli, lecteur, donnees);
            resultat = modele_base_choisir(mode, creation);
            if (!resultat) throw arret{};
            progres = std::make_unique<mf::progression>(contexte, 0);
            db_charger(f, contexte, delim, &delim_lu);
        } else {
            if (!tete_ancienne_lire(f, acceptees, id_appli, nullptr, &trouvee, &fic, 1, 1)) throw arret{};
            if (version_plus_ancienne_avertir(nullptr, &fic) != 1) throw arret{};
            contexte->version_ancienne = 1;
            resultat = modele_base_choisir(mode, creation);
            if (!resultat) throw arret{};
            progres = std::make_unique<mf::progression>(contexte, 0);
            db_charge d{contexte, fic_get_taille(ctx, f), projet_dernier(resultat)};
            bd_charger(resultat, f, &modele_cvt, &d, contexte->progress);
            if (fic_set_curseur(ctx, f, 0, FIC_COURANT) != d.fin)
                raise_erreur_avec_msg(ctx, MODELE_ERR_CORROMPU, "bytes after the model's image");
        }
        on_error_pop(ctx, &cadre);
    } catch (const arret&) {
        on_error_pop(ctx, &cadre);
        resultat = nullptr;
    } catch (const erreur_qor& e) {
        on_error_pop(ctx, &cadre);
        echec = std::make_unique<erreur_qor>(e);
    }
    if (echec) modele_charger_erreur(&resultat, mode, *echec, travail_cree);
    if (f) fic_abandonner(ctx, f);
    bool propre = progres && progres->propre();
    progres.reset();
    if (propre && resultat) data_base_switch(resultat);
    if (echec && (echec->code & 0xFF00) == 0x500) fic_afficher_erreur(ctx, echec.get());
    if (resultat) charges_enregistrer(resultat, contexte, delim, delim_lu);
    cadre.remettre();
    if (!resultat) data_base_switch(avant);
    return resultat;
}

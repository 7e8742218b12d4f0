/*
** modeller/reports/rapport_sortie.cpp  --  where a report lands: printer pages, a text file, an RTF file
**
** Production speaks in a few operations (start and end a page, move down,
** place a text, draw a rule, open and close a styled paragraph); each means
** something different on each output.  The printer has pages with margins,
** a header and a footer, and a page range that is laid out whole but only
** partly printed; a text file is tab-separated lines; an RTF file is
** paragraphs of six styles written through the RTF writer.
**
** Files are written through a stream to a temporary name and only then put
** in place, so a report that stops (an error, a cancellation) leaves no
** file behind and never half-replaces an older one.
**
** Interface (rapport_int.h):  sortie_ouvrir, sortie_fermer, page_debut, page_fin, page_suivante,
**                             lignes_avancer, avancer, texte_placer, ligne_tracer, texte_ecrire,
**                             lignes_ecrire, rtf_paragraphe, rtf_paragraphe_fin, rtf_par, rtf_page,
**                             page_titre, entete_imprimer, fonte_poser, fontes_poser, fonte_hauteur,
**                             fonte_choisir,
**                             largeur_texte_mesurer,
**                             concept_entete_ecrire, colonnes_entete_ecrire, liste_entete_ecrire
**                             (rapport_production.h): rapport_texte_tenir
** Calls:  platform/base (print jobs, ports, streams, file choosers), modeller/reports (RTF writer)
*/
#include "modeller/reports/rapport_entete.h"
#include "modeller/reports/rapport_int.h"
#include "modeller/reports/rapport_production.h"

#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace rap;

namespace {

constexpr uint32_t LISTE_FIC_TEXTE = 1105, LISTE_FIC_RTF = 1106, LISTE_PAGE_TITRE = 1102;
constexpr uint32_t CHAINE_EDITEUR = 3020;

bool dans_plage()
{
    production& pr = prod();
    return !(pr.mode & MODE_ARRET) && int32_t(pr.page) >= pr.premiere && int32_t(pr.page) <= pr.derniere;
}

bool imprimante() { return (prod().mode & MODE_IMPRIMANTE) != 0; }
bool en_rtf() { return (prod().mode & MODE_RTF) != 0; }
bool en_texte() { return (prod().mode & MODE_TEXTE) != 0; }

int32_t facteur()
{
    return prod().p->unite == RAPPORT_CENTIMETRES ? 1000 : 2540;
}

/* A margin in 0.01 mm.  The user's or a definition file's value may lie
** beyond any page; held to a hundred metres, the page geometry built on it
** stays within 32 bits (such a page has no room, and each line takes one). */
int32_t marge_unites(double marge)
{
    constexpr double LIMITE = 1e7;
    const double v = facteur() * marge;
    return int32_t(std::isfinite(v) ? std::clamp(v, -LIMITE, LIMITE) : 0.0);
}

/* A file write that fails is shown once and stops the production. */
template <class F>
void ecrire_garde(F f)
{
    production& pr = prod();
    if (pr.mode & MODE_ARRET) return;
    try {
        erreur_cadre cadre(ctx());
        f();
    } catch (const erreur_qor& e) {
        fic_afficher_erreur(ctx(), &e);
        pr.mode |= MODE_ARRET;
    }
}

void flux_ecrire(const char* t)
{
    ecrire_garde([t] { es_ecrire_str(ctx(), &prod().flux, t); });
}

void fin_ligne()
{
    flux_ecrire(es_fin_ligne(&prod().flux));
}

/* Starting a page may fail (the job cancelled, the device gone): the production stops. */
void job_page(bool debut)
{
    production& pr = prod();
    try {
        erreur_cadre cadre(ctx());
        int r = debut ? print_page_debut(pr.port, int32_t(pr.page)) : print_page_fin(pr.port);
        if (r != 0) pr.mode |= MODE_ARRET;
    } catch (const erreur_qor&) {
        pr.mode |= MODE_ARRET;
    }
}

void regle(int32_t x1, int32_t x2, int32_t y)
{
    production& pr = prod();
    move_abs(pr.port, x1, y);
    line_abs(pr.port, x2, y);
}

void metriques(const fonte* f, int32_t* hauteur, int32_t* decalage)
{
    production& pr = prod();
    g_set_fonte(pr.port, f);
    int32_t asc = 0, desc = 0, inter = 0;
    fonte_metriques(pr.port, &asc, &desc, &inter);
    *hauteur = asc + desc + inter;
    *decalage = desc + inter;
}

entete_valeurs valeurs_page()
{
    production& pr = prod();
    entete_valeurs v;
    v.modele = pr.modele_nom;
    v.version = pr.modele_version;
    v.createur = pr.modele_createur;
    v.page = pr.page;
    char t[128] = "";
    fmt_date(ctx(), &pr.moment, sys_get_format_date(ctx(), 2), t, sizeof t);
    v.heure = t;
    fmt_date(ctx(), &pr.moment, sys_get_format_date(ctx(), 1), t, sizeof t);
    v.date = t;
    if (pr.courant) v.type = casse_titre(pr.courant->libelle);
    fic_info info{};
    if (fic_info_lire(pr.p->base, &pr.schema, &info)) {
        if (info.fichier) {
            const char* nom = fic_nom(ctx(), info.fichier);
            v.fichier = nom ? nom : "";
            mm_decr_refc(ctx(), info.fichier);
        }
    }
    return v;
}

/* The coded header or footer, segment by segment, on the line whose bottom is `bas`. */
void entete_dessiner(const std::string& code, const fonte* f, int32_t bas)
{
    production& pr = prod();
    int32_t hauteur = 0, decalage = 0;
    metriques(f, &hauteur, &decalage);
    const entete_valeurs v = valeurs_page();
    size_t curseur = 0;
    while (curseur < code.size()) {
        char alignement = '<';
        std::string t = entete_segment_developper(&alignement, code, &curseur, v);
        int32_t l = largeur_texte_mesurer(f, t.c_str());
        int32_t x = alignement == 'c' ? pr.gauche + (pr.largeur_texte - l) / 2 : alignement == '>' ? pr.droite - l : pr.gauche;
        x = std::max(x, pr.gauche);
        move_abs(pr.port, x, bas + decalage);
        string_fit2(pr.port, t.c_str(), -1, pr.droite - x, 0);
    }
}

void rtf_ouvrir()
{
    production& pr = prod();
    const int32_t marges[4] = {marge_unites(pr.p->marge_gauche), marge_unites(pr.p->marge_bas),
                               marge_unites(pr.p->marge_droite), marge_unites(pr.p->marge_haut)};
    rtf_ecrivain_init(&pr.rtf, ctx(), &pr.flux, marges);
    fonte normale = rapport_fonte_defaut(), grasse = normale;
    grasse.style |= FONTE_GRAS;
    pr.rtf_fontes[0] = rtf_fonte_creer(&pr.rtf, 0, &normale);
    pr.rtf_fontes[1] = rtf_fonte_creer(&pr.rtf, 1, &grasse);
    static const struct {
        const char* nom;
        uint32_t fonte;
        int32_t alignement;
    } styles[6] = {{"Concept", 1, RTF_GAUCHE},    {"Concept Title", 1, RTF_CENTRE}, {"Attribute", 0, RTF_GAUCHE},
                   {"List Attribute", 1, RTF_CENTRE}, {"Header Row", 1, RTF_GAUCHE}, {"Value Row", 0, RTF_GAUCHE}};
    for (uint32_t i = 0; i < 6; ++i)
        pr.rtf_styles[i] = rtf_style_creer(&pr.rtf, i, styles[i].nom, pr.rtf_fontes[styles[i].fonte],
                                           styles[i].alignement, 0, nullptr, nullptr);
    rtf_entete(&pr.rtf, 2, pr.rtf_fontes, 6, pr.rtf_styles);
    rtf_mot_ecrire(&pr.rtf, RTF_SECTD);
    /* Nothing written yet: the first concept needs no page break. */
    pr.mode |= MODE_RTF_PAGE;
}

void rtf_liberer()
{
    production& pr = prod();
    for (hmem& s : pr.rtf_styles)
        if (s) rtf_style_liberer(ctx(), s), s = 0;
    for (hmem& f : pr.rtf_fontes)
        if (f) rtf_fonte_liberer(ctx(), f), f = 0;
}

int32_t fichier_ouvrir(bool rtf)
{
    production& pr = prod();
    const std::string nom = pr.chemin_impose.empty() ? shell::liste(LISTE_RAPPORT_DEFAUTS, RD_NOM_RAPPORT) : pr.chemin_impose;
    fic_attr* types = fic_charger_attr2(ctx(), nullptr, rtf ? LISTE_FIC_RTF : LISTE_FIC_TEXTE);
    int32_t flags = ES_F_FICHIER | (pr.chemin_impose.empty() ? ES_F_DEMANDER : 0);
    int r = es_ouvrir_avec_fa2(ctx(), nullptr, &pr.flux, ES_FICHIER, flags, nom.c_str(), nullptr, types);
    fic_liberer_attr(ctx(), types);
    if (r != 0) return 0;
    pr.flux_ouvert = true;
    pr.premiere = pr.derniere = pr.copies = 1;
    if (rtf) {
        try {
            erreur_cadre cadre(ctx());
            rtf_ouvrir();
        } catch (const erreur_qor& e) {
            fic_afficher_erreur(ctx(), &e);
            rtf_liberer();
            es_abandonner(ctx(), &pr.flux);
            pr.flux_ouvert = false;
            return 0;
        }
    }
    return 1;
}

int32_t imprimante_ouvrir()
{
    production& pr = prod();
    contexte_module* c = ctx();
    pr.job = impression_job{};
    pr.job.format = mm_copy(c, pr.p->impression);
    str_ncpy(c, pr.job.titre, pr.modele_nom.c_str(), std::min<size_t>(sizeof pr.job.titre, 31));
    pr.job.sonder = [](impression_job*) { return bd_test_progress(qor_ctx()) ? 1 : 0; };
    if (!print_dlg(c, &pr.job, 2)) {
        print_liberer(c, pr.job.format);
        pr.job.format = 0;
        return 0;
    }
    try {
        erreur_cadre cadre(c);
        port_ouvrir(c, &pr.port, PORT_IMPRESSION, intptr_t(&pr.job), 1, 1, 1000);
    } catch (const erreur_qor&) {
        pr.port = 0;
    }
    if (!pr.port) {
        print_liberer(c, pr.job.format);
        pr.job.format = 0;
        return 0;
    }
    /* The chosen set-up is kept for the next print. */
    if (pr.p->impression) print_liberer(c, pr.p->impression);
    pr.p->impression = mm_copy(c, pr.job.format);
    int32_t l = 0, h = 0;
    print_surface(c, pr.job.format, &l, &h);
    pr.gauche = marge_unites(pr.p->marge_gauche);
    pr.bas = marge_unites(pr.p->marge_bas);
    pr.droite = l - marge_unites(pr.p->marge_droite);
    pr.haut = h - marge_unites(pr.p->marge_haut);
    pr.largeur_texte = pr.droite - pr.gauche;
    int32_t hauteur = 0, decalage = 0;
    metriques(&pr.p->fonte_entete, &hauteur, &decalage);
    pr.corps_haut = pr.haut - hauteur - 500;
    metriques(&pr.p->fonte_pied, &hauteur, &decalage);
    pr.corps_bas = pr.bas + hauteur + 500;
    point delta{0, 100};
    g_corriger_delta(pr.port, &delta);
    pr.interligne = delta.y ? delta.y : 100;
    pr.y = pr.corps_haut;
    pr.premiere = pr.job.premiere;
    pr.derniere = pr.job.derniere;
    pr.copies = std::max(1, pr.job.copies);
    return pr.copies;
}

}  // namespace

namespace rap {

int32_t sortie_ouvrir()
{
    production& pr = prod();
    if (pr.mode & MODE_IMPRIMANTE) return imprimante_ouvrir();
    return fichier_ouvrir((pr.mode & MODE_RTF) != 0);
}

void sortie_fermer()
{
    production& pr = prod();
    contexte_module* c = ctx();
    if (imprimante()) {
        if (pr.port) {
            if (pr.mode & MODE_ARRET && !(pr.mode & MODE_PLAGE_FINIE)) print_abandonner(pr.port);
            else port_fermer(pr.port);
        }
        pr.port = 0;
        if (pr.job.format) print_liberer(c, pr.job.format);
        pr.job.format = 0;
        return;
    }
    if (!pr.flux_ouvert) return;
    pr.flux_ouvert = false;
    if (en_rtf() && !(pr.mode & MODE_ARRET)) {
        ecrire_garde([&] {
            rtf_mot_ecrire(&pr.rtf, RTF_SECT);
            rtf_mot_ecrire(&pr.rtf, RTF_FIN);
        });
    }
    if (en_texte()) fin_ligne();
    if (en_rtf()) rtf_liberer();
    if (pr.mode & MODE_ARRET) {
        es_abandonner(c, &pr.flux);
        return;
    }
    if (es_fermer2(c, &pr.flux) == ES_ECHEC) pr.mode |= MODE_ARRET;
}

void fonte_poser(const fonte* f)
{
    production& pr = prod();
    if (!imprimante() || !pr.port) return;
    metriques(f, &pr.hauteur_ligne, &pr.decalage_ligne);
}

void fontes_poser(const fonte* libelle, const fonte* valeur)
{
    production& pr = prod();
    if (!imprimante() || !pr.port) return;
    int32_t h = 0, d = 0;
    metriques(valeur, &h, &d);
    /* The label's metrics last: its font is the one the line starts with. */
    metriques(libelle, &pr.hauteur_ligne, &pr.decalage_ligne);
    pr.hauteur_ligne = std::max(pr.hauteur_ligne, h);
    pr.decalage_ligne = std::max(pr.decalage_ligne, d);
}

void fonte_hauteur(const fonte* f, int32_t* hauteur, int32_t* decalage)
{
    *hauteur = *decalage = 0;
    if (imprimante() && prod().port) metriques(f, hauteur, decalage);
}

void fonte_choisir(const fonte* f)
{
    production& pr = prod();
    if (imprimante() && pr.port) g_set_fonte(pr.port, f);
}

int32_t largeur_texte_mesurer(const fonte* f, const char* texte)
{
    production& pr = prod();
    if (!pr.port) return 0;
    g_set_fonte(pr.port, f);
    point taille{};
    string_extent(pr.port, texte, -1, &taille);
    /* The measure is rounded to the unit while string_fit2 cuts at the exact
    ** width: one unit more, and a text placed in its own measure (a column at
    ** its natural width, a right-aligned footer) keeps its last character. */
    return taille.x > 0 ? taille.x + 1 : taille.x;
}

void page_debut()
{
    production& pr = prod();
    if (imprimante()) {
        if (dans_plage()) {
            job_page(true);
            if (!(pr.mode & MODE_ARRET)) entete_imprimer(1);
        }
        pr.y = pr.corps_haut;
        pr.haut_de_page = true;
    } else if (en_texte()) {
        lignes_ecrire(3);
    } else {
        rtf_page();
    }
}

void page_fin()
{
    production& pr = prod();
    if (!imprimante()) return;
    if (dans_plage()) {
        entete_imprimer(0);
        job_page(false);
        if (int32_t(pr.page) >= pr.derniere) pr.mode |= MODE_ARRET | MODE_PLAGE_FINIE;
    }
    ++pr.page;
}

void page_suivante()
{
    production& pr = prod();
    if (en_rtf()) {
        rtf_page();
        return;
    }
    if (!imprimante() || pr.haut_de_page) return;
    int32_t h = pr.hauteur_ligne, d = pr.decalage_ligne;
    page_fin();
    page_debut();
    if (pr.courant && (pr.courant->options & RC_EN_COLONNES)) colonnes_entete_ecrire();
    else if (pr.liste_en_cours) liste_entete_ecrire(pr.liste_en_cours);
    pr.hauteur_ligne = h;
    pr.decalage_ligne = d;
}

void lignes_avancer(int32_t lignes, int32_t besoin)
{
    production& pr = prod();
    if (en_texte()) {
        fin_ligne();
        return;
    }
    if (!imprimante()) return;
    /* The position is the bottom of the last line written, so that lines of
    ** different heights follow each other without overlapping; the first
    ** line of a page has its top at the body's top. */
    auto premiere = [&] {
        pr.haut_de_page = false;
        pr.y = pr.corps_haut - pr.hauteur_ligne;
    };
    if (pr.haut_de_page) return premiere();
    pr.y -= lignes * pr.hauteur_ligne;
    if (pr.y - besoin * pr.hauteur_ligne >= pr.corps_bas) return;
    page_suivante();
    /* The line that did not fit opens the new page, under the heading written again. */
    if (pr.haut_de_page) premiere();
    else pr.y -= pr.hauteur_ligne;
}

void avancer(int32_t distance)
{
    production& pr = prod();
    if (en_texte()) fin_ligne();
    else if (imprimante()) pr.y -= distance, pr.haut_de_page = false;
}

void texte_placer(const char* texte, int32_t x, int32_t largeur)
{
    production& pr = prod();
    if (imprimante()) {
        if (!dans_plage() || !pr.port) return;
        move_abs(pr.port, x, pr.y + pr.decalage_ligne);
        string_fit2(pr.port, texte, -1, std::max(largeur, 0), 0);
    } else if (en_texte()) {
        flux_ecrire(texte);
    } else {
        ecrire_garde([&] { rtf_texte_ecrire(&pr.rtf, texte); });
    }
}

void ligne_tracer(int32_t x1, int32_t x2, int32_t y)
{
    if (imprimante() && dans_plage() && prod().port) regle(x1, x2, y);
}

void texte_ecrire(const char* texte)
{
    if (en_texte()) flux_ecrire(texte);
    else if (en_rtf()) ecrire_garde([&] { rtf_texte_ecrire(&prod().rtf, texte); });
}

void lignes_ecrire(int32_t nombre)
{
    for (int32_t i = 0; i < nombre; ++i) fin_ligne();
}

void rtf_paragraphe(uint32_t style)
{
    production& pr = prod();
    if (!en_rtf() || style >= 6) return;
    ecrire_garde([&] { rtf_paragraphe_debut(&pr.rtf, nullptr, 0, nullptr, 0, pr.rtf_styles[style]); });
    pr.mode &= ~uint32_t(MODE_RTF_PAGE);
}

void rtf_paragraphe_fin()
{
    if (en_rtf()) ecrire_garde([] { ::rtf_paragraphe_fin(&prod().rtf); });
}

void rtf_par()
{
    if (en_rtf()) ecrire_garde([] { rtf_mot_ecrire(&prod().rtf, RTF_PAR); });
}

void rtf_page()
{
    production& pr = prod();
    if (!en_rtf() || (pr.mode & MODE_RTF_PAGE)) return;
    ecrire_garde([&] { rtf_mot_ecrire(&pr.rtf, RTF_PAGE); });
    pr.mode |= MODE_RTF_PAGE;
}

void entete_imprimer(int entete)
{
    production& pr = prod();
    if (!pr.port) return;
    int32_t hauteur = 0, decalage = 0;
    if (entete) {
        metriques(&pr.p->fonte_entete, &hauteur, &decalage);
        int32_t bas = pr.haut - hauteur;
        entete_dessiner(pr.p->entete_code, &pr.p->fonte_entete, bas);
        regle(pr.gauche, pr.droite, bas);
    } else {
        metriques(&pr.p->fonte_pied, &hauteur, &decalage);
        regle(pr.gauche, pr.droite, pr.bas + hauteur + pr.interligne);
        entete_dessiner(pr.p->pied_code, &pr.p->fonte_pied, pr.bas);
    }
}

void page_titre()
{
    production& pr = prod();
    if (!imprimante() || !dans_plage() || !pr.port || !pr.courant) return;
    job_page(true);
    if (pr.mode & MODE_ARRET) return;
    fonte grasse = pr.p->fonte_titre;
    grasse.style |= FONTE_GRAS;
    int32_t h = 0, d = 0;
    metriques(&grasse, &h, &d);
    const int32_t milieu = (pr.corps_haut + pr.corps_bas) / 2 + 1500;
    std::string titre = casse_titre(pr.courant->libelle);
    int32_t l = largeur_texte_mesurer(&grasse, titre.c_str());
    move_abs(pr.port, pr.gauche + (pr.largeur_texte - l) / 2, milieu);
    string_fit2(pr.port, titre.c_str(), -1, pr.largeur_texte, 0);
    /* Two "label:  value" pairs, each centred as a whole. */
    auto paire = [&](const std::string& libelle, const std::string& valeur, int32_t y) {
        std::string gauche = libelle + "  ";
        int32_t lg = largeur_texte_mesurer(&pr.p->fonte_titre, gauche.c_str());
        int32_t lv = largeur_texte_mesurer(&grasse, valeur.c_str());
        int32_t x = std::max(pr.gauche, pr.gauche + (pr.largeur_texte - lg - lv) / 2);
        g_set_fonte(pr.port, &pr.p->fonte_titre);
        move_abs(pr.port, x, y);
        string_dessiner(pr.port, gauche.c_str());
        g_set_fonte(pr.port, &grasse);
        move_abs(pr.port, x + lg, y);
        string_fit2(pr.port, valeur.c_str(), -1, std::max(0, pr.droite - x - lg), 0);
    };
    char t[256] = "";
    std::string modele = casse_titre(libelle_concept(shell::comp_si("repres_velq")));
    str_fmt(ctx(), t, sizeof t, shell::liste(LISTE_PAGE_TITRE, 0).c_str(), modele.c_str());
    paire(t, pr.modele_nom, milieu - 4 * h);
    char date[128] = "";
    date_to_str(ctx(), &pr.moment, date, sizeof date);
    paire(shell::liste(LISTE_PAGE_TITRE, 1), date, milieu - 6 * h);
    g_set_fonte(pr.port, &pr.p->fonte_titre);
    move_abs(pr.port, pr.gauche, pr.bas);
    string_dessiner(pr.port, shell::chaine(CHAINE_EDITEUR).c_str());
    int32_t lt = largeur_texte_mesurer(&pr.p->fonte_titre, pr.modele_texte.c_str());
    move_abs(pr.port, std::max(pr.gauche, pr.droite - lt), pr.bas);
    string_dessiner(pr.port, pr.modele_texte.c_str());
    job_page(false);
}

void concept_entete_ecrire()
{
    production& pr = prod();
    if (!pr.courant) return;
    const std::string titre = casse_titre(pr.courant->libelle);
    if (en_rtf()) {
        rtf_paragraphe(0);
        texte_placer(titre.c_str(), pr.gauche, pr.largeur_texte);
        rtf_paragraphe_fin();
        return;
    }
    fonte_poser(&pr.p->fonte_entete);
    lignes_avancer(1, 1);
    texte_placer(titre.c_str(), pr.gauche, pr.largeur_texte);
    if (imprimante()) {
        ligne_tracer(pr.gauche, pr.droite, pr.y);
        ligne_tracer(pr.gauche, pr.droite, pr.y - pr.interligne);
        avancer(2 * pr.interligne);
    }
}

void colonnes_entete_ecrire()
{
    production& pr = prod();
    rapport_concept* rc = pr.courant;
    if (!rc) return;
    if (!imprimante()) {
        const std::string titre = casse_titre(rc->libelle);
        if (en_rtf()) {
            rtf_paragraphe(1);
            texte_placer(titre.c_str(), 0, 0);
            rtf_paragraphe_fin();
            rtf_paragraphe(4);
        } else {
            lignes_avancer(1, 1);
            texte_placer(titre.c_str(), 0, 0);
            lignes_avancer(1, 1);
        }
        bool premier = true;
        for (const rapport_descripteur& d : rc->descripteurs) {
            if (!(d.options & RDESC_IMPRIME)) continue;
            if (!premier) texte_ecrire("\t");
            premier = false;
            texte_placer(casse_titre(d.attr ? libelle_court(d.attr) : d.nom).c_str(), 0, 0);
        }
        rtf_paragraphe_fin();
        return;
    }
    /* The line of titles is as high as the largest label font. */
    pr.hauteur_ligne = rc->hauteur_titre;
    pr.decalage_ligne = rc->decalage_titre;
    lignes_avancer(1, 2);
    for (const rapport_descripteur& d : rc->descripteurs) {
        if (!(d.options & RDESC_IMPRIME)) continue;
        fonte_choisir(&d.fonte_libelle);
        texte_placer(casse_titre(d.attr ? libelle_court(d.attr) : d.nom).c_str(), d.x, d.largeur);
    }
    ligne_tracer(pr.gauche, pr.droite, pr.y);
    avancer(pr.interligne);
}

void liste_entete_ecrire(const rapport_descripteur* d)
{
    production& pr = prod();
    auto* cols = const_cast<std::vector<rapport_colonne>*>(&d->sous_colonnes);
    /* Sub-columns share the text width in proportion to their relative widths. */
    uint32_t total = 0;
    for (const rapport_colonne& c : *cols) total += std::max<uint32_t>(c.largeur_relative, 1);
    int32_t n = int32_t(cols->size());
    int32_t place = std::max<int32_t>(pr.largeur_texte - 500 * std::max(n - 1, 0), 0);
    int32_t x = pr.gauche;
    for (rapport_colonne& c : *cols) {
        c.x = x;
        c.largeur = total ? int32_t(int64_t(place) * std::max<uint32_t>(c.largeur_relative, 1) / total) : 0;
        x += c.largeur + 500;
    }
    if (en_rtf()) {
        rtf_paragraphe(3);
        texte_placer(d->libelle, 0, 0);
        rtf_paragraphe_fin();
        rtf_par();
        rtf_paragraphe(4);
    } else {
        fonte_poser(&d->fonte_libelle);
        lignes_avancer(1, 1);
        int32_t l = largeur_texte_mesurer(&d->fonte_libelle, d->libelle);
        texte_placer(d->libelle, pr.gauche + std::max(0, (pr.largeur_texte - l) / 2), pr.largeur_texte);
        ligne_tracer(pr.gauche, pr.droite, pr.y);
        lignes_avancer(1, 1);
    }
    for (size_t i = 0; i < cols->size(); ++i) {
        if (i > 0 && !imprimante()) texte_ecrire("\t");
        const rapport_colonne& c = (*cols)[i];
        texte_placer(casse_titre(libelle_court(c.attr)).c_str(), c.x, c.largeur);
    }
    if (en_rtf()) rtf_paragraphe_fin();
    else ligne_tracer(pr.gauche, pr.droite, pr.y);
}

}  // namespace rap

size_t rapport_texte_tenir(const std::string& texte, int32_t largeur, const fonte* f)
{
    /* The longest whole-character prefix that fits; at least one character
    ** so that a line always moves on. */
    size_t bas = 0, haut = texte.size();
    while (bas < haut) {
        size_t milieu = (bas + haut + 1) / 2;
        if (largeur_texte_mesurer(f, texte.substr(0, milieu).c_str()) <= largeur) bas = milieu;
        else haut = milieu - 1;
    }
    while (bas > 0 && bas < texte.size() && (uint8_t(texte[bas]) & 0xC0) == 0x80) --bas;
    if (bas == 0 && !texte.empty()) {
        bas = 1;
        while (bas < texte.size() && (uint8_t(texte[bas]) & 0xC0) == 0x80) ++bas;
    }
    return bas;
}

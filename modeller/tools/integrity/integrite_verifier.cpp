/*
** modeller/tools/integrity/integrite_verifier.cpp  --  Tools > Verify Integrity: dialog, driver, report
**
** The dialog run and the run made before foreign keys are generated share
** one driver: it runs the analyses of the context's level, section by
** section, title by title, and writes a header only before the first
** finding below it, so an analysis that finds nothing leaves no trace.
** The verified flag is written in a transaction of its own at the end.
** Typical load: a schema of some hundred tables, a few thousand reads.
**
** Interface (integrite.h):  integrite_verifier_dlg, integrite_verifier_fen,
**     integrite_verifier_dlg_service, integrite_verifier_lot, integrite_verifier_exec, integrite_message_ecrire_indirect,
**     integrite_analyse_poser
** Calls:      repository/api (reads, the flag's transaction), modeller/shell (texts,
**             errors), platform/base (report stream, dialog, alerts)
*/
#include "modeller/tools/integrity/integrite_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str_fmt.h"

#include <cctype>
#include <cstring>
#include <exception>

using namespace integ;

namespace {

/* A report window: the text goes to a window, never to a file the user
** would be asked for. */
constexpr int32_t ES_FENETRE_TEXTE = 0x3800;
enum : int32_t { RADIO_MAXIMUM = 7, RADIO_MINIMUM = 8, BOUTON_VERIFIER = 1 };

/* The dialog's last choice, for the process only. */
int32_t g_choix = RADIO_MAXIMUM;

/* The analyses of integrite_contenus.cpp hold their slots from the start. */
integrite_analyse_fn g_analyses[IA_NB] = {
    &integrite_derives_copie_analyser, &fonctions_sans_source, &fonctions_identifiantes, &fonctions_sans_regle,
    &sources_super_schema, &cible_colonnes, &cible_domaines, &cible_stockage, &regles_analyser, &choix_nuls,
    &min_nuls, &fk_descripteurs,
};

contexte_module* ctx() { return qor_ctx(); }
std::string texte(uint32_t index) { return shell::liste(INTEGRITE_LISTE, index); }

void titre_former(integrite_ctx* c, const std::string& format)
{
    valeur nom(c->base, c->schema, m().s_nom_local);
    const void* args[] = {&nom.v};
    str_fmt_indirect(ctx(), c->ligne, sizeof c->ligne, format.c_str(), args, 1);
}

void contexte_init(integrite_ctx* c, bd_base* base, const ii* schema, int32_t niveau)
{
    c->schema = *schema;
    c->base = base;
    c->niveau = niveau;
    c->erreurs = c->avertissements = 0;
    regles_table_init(&c->regles);
}

/* ---- the driver's steps ---- */

void section_poser(integrite_ctx* c, uint32_t message)
{
    if (c->section_message == message) return;
    c->section_message = message;
    c->section_ecrite = 0;
}

struct etape {
    integrite_ctx* c;
    int32_t* compteur;
    etape(integrite_ctx* x, int32_t* n, uint32_t titre) : c(x), compteur(n)
    {
        c->titre_message = titre;
        c->titre_ecrit = 0;
    }
    ~etape()
    {
        /* Nothing is written while an error leaves: the report is abandoned then. */
        if (c->titre_ecrit && std::uncaught_exceptions() == 0) es_ecrire_fmt(ctx(), &c->rapport, "$n$n");
    }
    void operator()(uint32_t n) { *compteur += int32_t(n); }
    void operator()(integrite_analyse a)
    {
        if (g_analyses[a]) *compteur += int32_t(g_analyses[a](c));
    }
};

void choix_etape(integrite_ctx* c, int32_t* compteur)
{
    etape e(c, compteur, 32);
    uint32_t n = integrite_choix_spec_analyser(c, 0x0F);
    /* Inherited keys are judged only on choices whose shape is sound. */
    if (n == 0) n = integrite_choix_spec_analyser(c, 0xF0);
    e(n);
}

void maximum(integrite_ctx* c)
{
    int32_t* err = &c->erreurs;
    {
        etape e(c, err, 4);
        e(integrite_connecteurs_analyser(c, 0x0F));
        e(integrite_dependances_analyser(c));
    }
    choix_etape(c, err);
    { etape e(c, err, 5); e(integrite_combinaisons_analyser(c, 0x7F)); }
    { etape e(c, err, 45); e(IA_COPIES_SANS_SOURCE); }
    { etape e(c, err, 83); e(IA_CIBLE_COLONNES); e(IA_CIBLE_DOMAINES); }
    section_poser(c, 68);
    int32_t* av = &c->avertissements;
    {
        etape e(c, av, 45);
        e(IA_FONCTIONS_SANS_SOURCE);
        e(IA_FONCTIONS_IDENTIFIANTES);
        e(IA_FONCTIONS_SANS_REGLE);
        e(IA_SOURCES_SUPER_SCHEMA);
    }
    { etape e(c, av, 69); e(IA_REGLES_DIRECTIONS); }
    { etape e(c, av, 76); e(IA_CHOIX_NULS); e(IA_MIN_NULS); }
    { etape e(c, av, 73); e(IA_FK_DESCRIPTEURS); }
    { etape e(c, av, 83); e(IA_CIBLE_STOCKAGE); }
}

void minimum(integrite_ctx* c)
{
    int32_t* err = &c->erreurs;
    { etape e(c, err, 4); e(integrite_dependances_analyser(c)); }
    { etape e(c, err, 5); e(integrite_combinaisons_analyser(c, COMB_BOUCLE)); }
    if (c->niveau == INTEGRITE_AVANT_FK) return;
    section_poser(c, 68);
    int32_t* av = &c->avertissements;
    { etape e(c, av, 4); e(integrite_connecteurs_analyser(c, 0x0F)); }
    choix_etape(c, av);
    { etape e(c, av, 5); e(integrite_combinaisons_analyser(c, 0x5F)); }
    {
        etape e(c, av, 45);
        e(IA_COPIES_SANS_SOURCE);
        e(IA_FONCTIONS_IDENTIFIANTES);
        e(IA_FONCTIONS_SANS_REGLE);
        e(IA_SOURCES_SUPER_SCHEMA);
    }
}

void verifie_ecrire(integrite_ctx* c)
{
    bd_base* base = c->base;
    bool ouverte = false;
    try {
        erreur_cadre cadre(ctx());
        bd_log_debut_nommer(base, nullptr);
        ouverte = true;
        bd_valeur v{};
        v.type = m().s_est_verifie->pmtype;
        v.octets[0] = c->erreurs == 0 ? 1 : 0;
        bdut_modifier(base, &c->schema, m().s_est_verifie, &v);
        ouverte = false;
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        if (ouverte && base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
        if (process_db_error(e.code, nullptr)) return;
        throw;
    }
}

/* ---- the dialog ---- */

int dialogue_proc(fenetre dlg, fen_evt* e)
{
    auto* c = reinterpret_cast<integrite_ctx*>(fen_get_data(dlg, 0));
    if (!c) return 0;
    if (e->w[0] == EV_CREER) {
        dlg_set_porte(dlg, RADIO_MAXIMUM, g_choix == RADIO_MAXIMUM);
        dlg_set_porte(dlg, RADIO_MINIMUM, g_choix != RADIO_MAXIMUM);
        return 1;
    }
    if (e->w[0] == EV_ITEM && (e->w[1] == RADIO_MAXIMUM || e->w[1] == RADIO_MINIMUM)) {
        dlg_set_porte(dlg, RADIO_MAXIMUM, e->w[1] == RADIO_MAXIMUM);
        dlg_set_porte(dlg, RADIO_MINIMUM, e->w[1] == RADIO_MINIMUM);
        return 1;
    }
    if (e->w[0] == EV_ITEM && e->w[1] == BOUTON_VERIFIER) {
        g_choix = dlg_get_porte(dlg, RADIO_MINIMUM) ? RADIO_MINIMUM : RADIO_MAXIMUM;
        c->erreurs = 0;
        dlg_terminer_code(dlg, 0);
        return 1;
    }
    return 0;
}

/* Runs the driver with the report open; the report goes when an error leaves. */
void executer_ouvert(integrite_ctx* c)
{
    try {
        integrite_verifier_exec(c);
    } catch (...) {
        es_abandonner(ctx(), &c->rapport);
        throw;
    }
}

}  // namespace

integrite_analyse_fn integrite_analyse_poser(integrite_analyse a, integrite_analyse_fn f)
{
    if (a >= IA_NB) return nullptr;
    integrite_analyse_fn avant = g_analyses[a];
    g_analyses[a] = f;
    return avant;
}

void integrite_message_ecrire_indirect(integrite_ctx* c, uint32_t liste, uint32_t index, const void* const* args,
                                       size_t nb_args)
{
    if (!c->section_ecrite) {
        es_ecrire_fmt(ctx(), &c->rapport, texte(c->section_message).c_str());
        c->section_ecrite = 1;
    }
    if (!c->titre_ecrit) {
        es_ecrire_fmt(ctx(), &c->rapport, texte(c->titre_message).c_str());
        c->titre_ecrit = 1;
    }
    /* The line buffer would cut the longer texts: the message is read whole. */
    std::string format = shell::liste(liste, index);
    es_ecrire_fmt_indirect(ctx(), &c->rapport, format.c_str(), args, nb_args);
}

void integrite_verifier_exec(integrite_ctx* c)
{
    integrite_progs_preparer();
    contexte_completer(c);
    c->section_message = 67;
    c->section_ecrite = 0;
    if (c->niveau == INTEGRITE_MAXIMUM) maximum(c);
    else minimum(c);
    verifie_ecrire(c);
}

int integrite_verifier_dlg(fenetre parent, bd_base* base, const ii* schema)
{
    integrite_progs_preparer();
    integrite_ctx c;
    contexte_init(&c, base, schema, INTEGRITE_MAXIMUM);
    c.erreurs = 1;
    integrite_ctx* adresse = &c;
    fenetre dlg = 0;
    dlg_creer2(ctx(), &dlg, parent, nullptr, INTEGRITE_DLG, DLG_MODAL, &dialogue_proc, sizeof adresse, &adresse);
    if (c.erreurs == 1) return 0;
    titre_former(&c, texte(0).substr(0, 99));
    if (es_ouvrir2(ctx(), nullptr, &c.rapport, ES_RAPPORT, ES_FENETRE_TEXTE, nullptr, c.ligne) != 0) return 0;
    c.niveau = g_choix == RADIO_MAXIMUM ? INTEGRITE_MAXIMUM : INTEGRITE_MINIMUM;
    executer_ouvert(&c);
    if (c.erreurs || c.avertissements) {
        std::string fin = texte(98);
        for (char& x : fin) x = char(std::toupper(static_cast<unsigned char>(x)));
        const char* marque = " --------- ";
        es_ecrire_str(ctx(), &c.rapport, (marque + fin + marque).c_str());
    } else {
        dlg_alerte2(ctx(), "", texte(2).c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
    }
    es_fermer2(ctx(), &c.rapport);
    return 1;
}

int integrite_verifier_dlg_service(fenetre parent, const ii* schema)
{
    if (ii_est_nul(schema)) return 0;
    bd_base* base = ii_to_db(ctx(), schema->objet);
    return base ? integrite_verifier_dlg(parent, base, schema) : 0;
}

void integrite_verifier_fen(fen_repres* f)
{
    if (!f) return;
    integrite_verifier_dlg(f->fenetre, f->base, &f->repres);
}

int integrite_verifier_lot(bd_base* base, const ii* schema)
{
    integrite_progs_preparer();
    if (vrai(base, *schema, m().s_est_verifie)) return 1;
    integrite_ctx c;
    contexte_init(&c, base, schema, INTEGRITE_AVANT_FK);
    std::string titre = texte(96);
    titre = titre.substr(0, titre.find('$'));
    titre_former(&c, titre);
    if (es_ouvrir2(ctx(), nullptr, &c.rapport, ES_RAPPORT, ES_FENETRE_TEXTE, nullptr, c.ligne) != 0) return 0;
    executer_ouvert(&c);
    if (c.erreurs) {
        valeur nom(base, *schema, m().s_nom_local);
        const void* args[] = {&nom.v};
        std::string alerte;
        str_fmt_ajouter(ctx(), alerte, texte(97).c_str(), args, 1);
        dlg_alerte2(ctx(), nullptr, alerte.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
    }
    es_fermer2(ctx(), &c.rapport);
    return c.erreurs == 0 ? 1 : 0;
}

/*
** addins/uniface/cif_directe.cpp  --  forward engineering: the run behind "Generate..."
**
** The file is asked for, the progress total counted, then the file is
** written in one go: version line, header, schema record, templates,
** entities with their subtypes, fields and keys, relationships, and the
** closing schema record of a cleanup run.  Whatever fails, the error is
** caught here: the wizard comes back with the same options.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/env_reglages.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

namespace {

const meta_attr* A(const char* comp, const char* nom) { return depot_attr(g_uni.ctx, comp, nom); }

// A null object counts as 0, so an unset link simply adds nothing to the total.
uint32_t nb(const ii& o, const char* comp, const char* lien)
{
    return ii_est_nul(&o) ? 0 : depot_nb_voisins(g_uni.base, o, A(comp, lien));
}

// Columns weigh double: 10 tables, 50 columns and 8 connectors without templates give 10 + 100 + 8
// = 118. With templates and few domains the sum can fall to zero or below; directe_generer then
// sets the gauge to 1.
int32_t progression_compter(const options_cif* o)
{
    int32_t total = 0;
    if (o->opt_patrons) total += 2 * int32_t(nb(o->sgbd_ii, "sgbd", "les_domaine")) - 26;
    total += int32_t(nb(o->schema_ii, "repres_velq", "les_table"));
    total += 2 * int32_t(nb(o->schema_ii, "repres_velq", "les_colonne"));
    total += int32_t(nb(o->schema_ii, "repres_velq", "les_connecteur"));
    return total;
}

// The list texts are used as format strings. Entry 0 receives four strings in a fixed order:
// schema name, date, tool text, version; entry 1 frames it above and below and receives none.
void entete_ecrire(options_cif* o)
{
    contexte_module* ctx = g_uni.ctx;
    es_flux* f = &o->flux_cif;
    if (o->version_cif == VERSION_CIF2) es_ecrire_fmt(ctx, f, uni_liste(UNI_LISTE_ENTETE, 2).c_str());
    std::string etoiles = uni_liste(UNI_LISTE_ENTETE, 1);
    char date[64] = "";
    uint32_t aujourdhui = today_to_pkdate(ctx);
    pkdate_to_str(ctx, date, &aujourdhui);
    char version[12] = "";
    sys_get_app_info(ctx, SYS_INFO_VERSION, version, sizeof version);
    std::string outil = uni_chaine(UNI_CHAINE_VERSION);
    es_ecrire_fmt(ctx, f, etoiles.c_str());
    es_ecrire_fmt(ctx, f, uni_liste(UNI_LISTE_ENTETE, 0).c_str(), o->nom_code.c_str(), date, outil.c_str(), version);
    es_ecrire_fmt(ctx, f, etoiles.c_str());
}

void directe_generer(options_cif* o)
{
    contexte_module* ctx = g_uni.ctx;
    curseur_h curseur = 0;
    curseur_get(ctx, &curseur);
    // Declared outside the try so that the handler can tell how far the run got.
    bool progres = false, fermeture_dite = false;
    try {
        erreur_cadre cadre(ctx);
        progres_debut(uni_liste(UNI_LISTE_ENTETE, 6).c_str(), 0);
        progres = true;
        curseur_set(ctx, CURSEUR_ATTENTE);
        progress_cmd(ctx, PROGRESS_JAUGE, o->progression_total > 0 ? o->progression_total : 1, 1);
        cif_ecrivain w;
        cif_ecrivain_init(&w, &o->flux_cif, o->ligne_max);
        cif_generation g{o, &w, {}, {}, {}};
        declarations_types_lire(&g);
        entete_ecrire(o);
        schema_enreg_ecrire(&g, o->code_modif);
        progress_cmd(ctx, PROGRESS_AVANCER, 1);
        // Runs even when templates are not wanted; the option governs only their writing.
        patrons_collecter(&g);
        if (o->opt_patrons) patrons_ecrire(&g);
        es_ecrire(ctx, &o->flux_cif, "\r\n", 2);
        entites_ecrire(&g);
        relations_ecrire(&g);
        if (o->opt_nettoyage) {
            es_ecrire(ctx, &o->flux_cif, "\r\n", 2);
            schema_enreg_ecrire(&g, "C");
        }
        // The close is checked inside the try so that its failure takes the same path as a failed
        // write. The flag is set before raising, to keep the handler from showing a second
        // message.
        if (es_fermer2(ctx, &o->flux_cif) == ES_ECHEC) {
            fermeture_dite = true;
            raise_erreur_avec_msg(ctx, ERR_FICHIER_ECRIRE);
        }
        progress_cmd(ctx, PROGRESS_JAUGE_FIN);
        curseur_set(ctx, curseur);
        progres_fin();
    } catch (const erreur_qor& e) {
        // The cursor is restored here as on the normal path. Only error codes 0x500 to 0x5FF can
        // lead to a message below; other errors just bring the wizard back through refaire.
        curseur_set(ctx, curseur);
        o->refaire = 1;
        // After a failed close the stream may no longer be open, hence the test.
        if (es_est_ouvert(&o->flux_cif)) es_abandonner(ctx, &o->flux_cif);
        if (progres) progres_abandon();
        /* A file the disk refused part-way is said, or the wizard would come back
        ** with no reason given; a refused close has said so itself. */
        if ((e.code & 0xFF00) == 0x500 && !fermeture_dite) fic_afficher_erreur(ctx, &e);
    }
}

void directe_executer(options_cif* o)
{
    contexte_module* ctx = g_uni.ctx;
    fic_attr* types = fic_charger_attr2(ctx, g_uni.module, UNI_LISTE_TYPES_FICHIER);
    std::string invite = uni_liste(UNI_LISTE_DIRECT, 0), nom = uni_liste(UNI_LISTE_DIRECT, 2);
    // The options outlive a run, so the stream is reset before being opened again.
    o->flux_cif = es_flux{};
    int r = es_ouvrir_avec_fa2(ctx, nullptr, &o->flux_cif, ES_FICHIER, ES_F_DEMANDER, nom.c_str(), invite.c_str(),
                               types);
    fic_liberer_attr(ctx, types);
    // With no file opened there is nothing to undo, and the wizard returns with its options. The
    // file types have already been freed on both paths.
    if (r != 0) {
        o->refaire = 1;
        return;
    }
    es_set_fin_ligne(&o->flux_cif, "\r\n");
    // Cleared before the run because directe_generer only ever sets it to 1.
    o->refaire = 0;
    o->progression_total = progression_compter(o);
    directe_generer(o);
}

}  // namespace

bool cif2(const cif_generation* g) { return g->o->version_cif == VERSION_CIF2; }

void progression_pas() { progress_cmd(g_uni.ctx, PROGRESS_AVANCER, 1); }

// Must have run before generation: entete_ecrire takes the schema name from nom_code and
// schema_enreg_ecrire from noms. The reset keeps names of an earlier read from remaining.
void noms_schema_lire(options_cif* o)
{
    o->noms = cif_noms{};
    noms_lire(o->represent_ii, &o->noms, uni_liste(UNI_LISTE_ENTETE, 4).c_str());
    o->nom_code = o->noms.nom_code;
}

// The code is a parameter because a cleanup run writes this record twice, first with the chosen
// code and at the end with "C".
void schema_enreg_ecrire(cif_generation* g, const char* code)
{
    options_cif* o = g->o;
    cif_tampon t;
    cif_enreg_debut('S', code, &t);
    cif_propriete_ecrire(g->w, o->noms.nom_code.c_str(), &t, PROP_NOM);
    if (o->version_cif == VERSION_CIF2) cif_propriete_ecrire(g->w, o->noms.alias_ptr(), &t, PROP_ALIAS);
    if (o->opt_commentaires) {
        std::string c;
        if (commentaire_lire(&c, o->represent_ii)) cif_propriete_ecrire(g->w, c.c_str(), &t, PROP_COMMENTAIRE);
    }
    cif_enreg_ecrire(g->w, &t);
}

// Returns 1 whatever happens; a failed or abandoned run is reported through refaire in the
// options. Another direction or absent options leave everything untouched.
extern "C" __attribute__((visibility("default"))) int forward_ok(void* donnees)
{
    auto* c = static_cast<uni_choix*>(donnees);
    if (c->sens == SENS_DIRECT && c->options_directes) directe_executer(c->options_directes);
    return 1;
}

// Takes ownership of an object made with new; null is accepted. A stream still open is abandoned
// first, while its structure exists.
void options_liberer(options_cif* o)
{
    if (!o) return;
    if (es_est_ouvert(&o->flux_cif)) es_abandonner(g_uni.ctx, &o->flux_cif);
    delete o;
}

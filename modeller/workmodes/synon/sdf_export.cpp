/*
** modeller/workmodes/synon/sdf_export.cpp  --  Synon > Export Specifications and the field records
**
** The command shows whether the schema's specifications were validated (the
** export is offered only then), asks for comments and for the file, and
** writes the SDF file: one field record per common item of the project that
** has a domain (the full form when the domain bears the item's name, else
** a short form naming the domain), one for every key member whose bridge
** information names a field the project lacks, then one file record per
** table.  A model of a few thousand items and columns: every record is
** written as it is read, nothing is kept.
**
** Interface (synon.h):  sdf_export_dlg, sdf_export_executer, schema_specs_valides
** Interface (sdf_int.h): sdf_exporter
** Calls:  repository/api, modeller/targethost (base types), modeller/shell,
**         platform/base (dialogs, streams, progress)
*/
#include "modeller/workmodes/synon/sdf_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/typ.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/tr.h"

#include <cstring>

using namespace syn;

namespace {

// These numbers have to match the items of the dialog SYN_DLG_EXPORT. Only ITEM_VALIDER is handled
// by the dialog procedure; ITEM_EXPORTER is merely enabled or disabled here, and its click gets
// the answer 0 like any other item.
enum : int32_t { ITEM_EXPORTER = 1, ITEM_VALIDER = 4, ITEM_STATUT = 5 };
/* The event the dialog sends itself after a validation. */
constexpr int EV_RAFRAICHIR = 0x7A01;
// Passed to schema_specs_valides, where an odd value makes the search climb to the topmost schema
// before the flag is read.
constexpr uint32_t BIT_VALIDE = 1;
// Counted in characters. The same bound cuts the base type's name before it is looked up in the
// target's types and the TYPE value before it is written.
constexpr size_t TYPE_MAX = 14;
// Bridge information is a field name, this byte, then an identifier: "QTY", 127, "A1" reads as
// name QTY and identifier A1. Without the byte the whole text is the name and the identifier is
// empty.
constexpr char SEPARATEUR_PONT = 127;
// Codes for target values that have no attribute in the repository. They are asked for with a null
// attribute, whereas a value that has one is asked for with its attribute and code 0.
enum : int32_t { CHAMP_TYPE = -1000, CHAMP_DECIMALES = -1001 };

/* Any value as its text, "" when null. */
std::string valeur_texte(bd_base* base, const ii& occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        char tampon[STR_TAILLE_VALEUR] = "";
        // A failed conversion leaves the text empty, so callers treat it like a null and go on to
        // their next source for the value.
        if (to_str(base->ctx, tampon, v.type, bd_val(&v)) == 0) t = tampon;
    }
    // Reached for a null too, and only after the text has been copied into t.
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

/* Bounded in characters: a byte count would keep fewer accented letters and
** could write half of one into the file. */
std::string borne(const std::string& t)
{
    // The pointer lies inside t's own buffer, so its distance from the start is the number of
    // bytes to keep, which may exceed 14 when characters take several bytes.
    const char* fin = str_car_fin(ctx(), t.c_str(), TYPE_MAX);
    return t.substr(0, size_t(fin - t.c_str()));
}

// Names the types whose field record carries no DECIMALS line, whatever number the domain or the
// target gives.
bool type_date(const std::string& t)
{
    for (const char* d : {"DT#", "TM#", "TS#"})
        if (egaux(t, d)) return true;
    return false;
}

/* ---- the dialog ---- */

struct export_dlg {
    // Borrowed from the caller of sdf_export_dlg, which keeps it for as long as the modal dialog
    // runs.
    fen_repres* f;
    int valide;
};

// Reads the flag again from the repository each time instead of trusting the last answer, because
// a validation started from the dialog can change it. The status text is entry 0 when valid and
// entry 1 otherwise.
void dlg_rafraichir(fenetre dlg, export_dlg* d)
{
    d->valide = schema_specs_valides(d->f->base, &d->f->repres, BIT_VALIDE) ? 1 : 0;
    dlg_enable_item(dlg, ITEM_EXPORTER, d->valide);
    dlg_set_libelle(dlg, ITEM_STATUT, liste(SYN_LISTE_EXPORT, d->valide ? 0 : 1).c_str());
}

int export_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* d = reinterpret_cast<export_dlg*>(fen_get_data(dlg, 0));
    if (!d) return 0;
    switch (e->w[0]) {
    case EV_CREER:
    case EV_RAFRAICHIR:
        dlg_rafraichir(dlg, d);
        return 1;
    case EV_ITEM:
        if (e->w[1] == ITEM_VALIDER) {
            // Validation runs while the dialog stays open. The event sent afterwards takes the
            // same path as creation, so button and status follow the new result.
            specs_valider(d->f);
            fen_evt r{};
            r.w[0] = EV_RAFRAICHIR;
            fm_send(dlg, &r);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

/* ---- field records ---- */

void date_pont_ecrire(sdf_export_ctx* x, const ii& occ, const meta_attr* a, bool heure)
{
    // Starts as null so that a date which cannot be read is left out; a stored 0 also counts as no
    // date.
    bool nul = true;
    const uint32_t d = entier(x->base, occ, a, &nul);
    sdf_date_ecrire(x, nul || d == 0, d, heure);
}

// The short form carries only the domain, dates, name, identifier and comment, leaving type and
// length to the domain's own record. The caller passes raw texts: domain and name are escaped
// here, the identifier is written as it comes.
void champ_court_ecrire(sdf_export_ctx* x, const std::string& domaine, const std::string& nom, const std::string& id,
                        bool date_nulle, uint32_t date, const std::string& note)
{
    const std::string d = sdf_texte_echapper(domaine, x->remplacement);
    const std::string n = sdf_texte_echapper(nom, x->remplacement);
    es_ecrire_fmt(ctx(), x->flux, ":%0$n    %1 = '%2'$n", sdf_mot(x, SDF_ATTRIB), sdf_mot(x, SDF_DOMAIN), d.c_str());
    // The date and the time come from the same stamp but stand on separate lines, one before the
    // name and one after the identifier. Both calls must get the same null flag, or half a stamp
    // is written.
    sdf_date_ecrire(x, date_nulle, date, false);
    es_ecrire_fmt(ctx(), x->flux, "    %0 = '%1'$n    %2 = '%3'$n", sdf_mot(x, SDF_NAME), n.c_str(), sdf_mot(x, SDF_OBJECTID),
                  id.c_str());
    sdf_date_ecrire(x, date_nulle, date, true);
    sdf_commentaire_ecrire(x, note);
    es_ecrire_fmt(ctx(), x->flux, ":%0$n", sdf_mot(x, SDF_EATTRIB));
}

std::string masque_ecrire(std::string m)
{
    // Takes off one enclosing pair of apostrophes, since the writer adds its own: '99/99' becomes
    // 99/99. A lone apostrophe is kept by the size test and doubled. No replacement character is
    // passed, so a mask keeps that character where a name would get a blank.
    if (m.size() > 1 && m.front() == '\'' && m.back() == '\'') m = m.substr(1, m.size() - 2);
    return sdf_texte_echapper(m, nullptr);
}

// Each property is looked for in turn, and the first text that is not empty wins: the domain, then
// its base type where that has the property, then the target's own table. A domain length of 10
// therefore hides a base type length of 20. Properties still empty at the end lose their line,
// except TYPE, which is always written.
void champ_complet_ecrire(sdf_export_ctx* x, const ii& item, const ii& domaine, const std::string& id)
{
    bd_base* base = x->base;
    ii type{};
    lien(base, domaine, A("domaine", "le_type_base"), &type);
    const std::string type_nom = ii_est_nul(&type) ? std::string() : texte(base, type, A("type_base", "nom"));
    typ_type_ligne ligne{};
    // Without an open target, a type name or a matching row, connu is false and defaut answers an
    // empty text for every property.
    const bool connu = x->types && !type_nom.empty() && cible_type_trouver(x->types, borne(type_nom).c_str(), &ligne);
    auto defaut = [&](const meta_attr* a, int32_t code) {
        char t[STR_TAILLE_VALEUR] = "";
        if (!connu || !cible_type_champ_trouver(&ligne, a, code, t, sizeof t)) return std::string();
        return std::string(t);
    };
    // A name the target knows is written cut to 14 characters, the form in which it was found; an
    // unknown one is written whole and escaped.
    const std::string attrtype = connu ? borne(type_nom) : sdf_texte_echapper(type_nom, x->remplacement);
    std::string decimales = valeur_texte(base, domaine, A("domaine", "nb_decimale"));
    if (decimales.empty()) decimales = defaut(nullptr, CHAMP_DECIMALES);
    std::string masque = texte(base, domaine, A("domaine", "gabarit"));
    if (masque.empty() && !ii_est_nul(&type)) masque = texte(base, type, A("type_base", "gabarit"));
    if (masque.empty()) masque = defaut(A("type_base", "gabarit"), 0);
    std::string longueur = valeur_texte(base, domaine, A("domaine", "longueur"));
    if (longueur.empty() && !ii_est_nul(&type)) longueur = valeur_texte(base, type, A("type_base", "longueur"));
    if (longueur.empty()) longueur = defaut(A("type_base", "longueur"), 0);
    std::string type_s2e = synon_valeur_lire(base, &x->car.domaine, &domaine);
    if (type_s2e.empty() && !ii_est_nul(&type)) type_s2e = synon_valeur_lire(base, &x->car.type_base, &type);
    if (type_s2e.empty()) type_s2e = defaut(nullptr, CHAMP_TYPE);
    type_s2e = borne(type_s2e);

    bool date_nulle = true;
    uint32_t date = entier(base, item, A("item_commun", "s_date_pont"), &date_nulle);
    date_nulle = date_nulle || date == 0;
    const std::string n = sdf_texte_echapper(texte(base, domaine, A("domaine", "nom")), x->remplacement);
    es_ecrire_fmt(ctx(), x->flux, ":%0$n    %1 = '%2'$n", sdf_mot(x, SDF_ATTRIB), sdf_mot(x, SDF_ATTRTYPE), attrtype.c_str());
    sdf_date_ecrire(x, date_nulle, date, false);
    if (!decimales.empty() && !type_date(attrtype))
        es_ecrire_fmt(ctx(), x->flux, "    %0 = %1$n", sdf_mot(x, SDF_DECIMALS), decimales.c_str());
    if (!masque.empty())
        es_ecrire_fmt(ctx(), x->flux, "    %0 = '%1'$n", sdf_mot(x, SDF_EDITMASK2), masque_ecrire(masque).c_str());
    if (!longueur.empty()) es_ecrire_fmt(ctx(), x->flux, "    %0 = %1$n", sdf_mot(x, SDF_LENGTH), longueur.c_str());
    es_ecrire_fmt(ctx(), x->flux, "    %0 = '%1'$n    %2 = '%3'$n", sdf_mot(x, SDF_NAME), n.c_str(), sdf_mot(x, SDF_OBJECTID),
                  id.c_str());
    sdf_date_ecrire(x, date_nulle, date, true);
    es_ecrire_fmt(ctx(), x->flux, "    %0 = %1$n", sdf_mot(x, SDF_TYPE), type_s2e.c_str());
    sdf_commentaire_ecrire(x, texte(base, item, A("item_commun", "notice")));
    es_ecrire_fmt(ctx(), x->flux, ":%0$n", sdf_mot(x, SDF_EATTRIB));
}

void champs_ecrire(sdf_export_ctx* x)
{
    bd_base* base = x->base;
    for (const ii& item : membres(base, x->projet, A("projet", "les_item_commun"))) {
        ii domaine{};
        // An item without a domain writes no record but still advances the gauge, because the
        // total counts every item.
        if (lien(base, item, A("item_commun", "le_domaine"), &domaine)) {
            const std::string id = sdf_identifiant(base, item, A("item_commun", "s_id_pont"));
            const std::string nom = texte(base, item, A("item_commun", "nom"));
            // The names are compared before escaping. An item QTY on domain QTY gets the full
            // form; an item ORDER_QTY on the same domain gets the short form that refers to QTY.
            if (texte(base, domaine, A("domaine", "nom")) == nom) {
                champ_complet_ecrire(x, item, domaine, id);
            } else {
                bool nul = true;
                const uint32_t date = entier(base, item, A("item_commun", "s_date_pont"), &nul);
                champ_court_ecrire(x, texte(base, domaine, A("domaine", "nom")), nom, id, nul || date == 0, date,
                                   texte(base, item, A("item_commun", "notice")));
            }
        }
        sdf_progression_avancer(x);
    }
}

/* Key members whose bridge information names a field the project lacks. */
void membres_pont_ecrire(sdf_export_ctx* x)
{
    bd_base* base = x->base;
    // Identifiers that already have a record or need none. It starts with those of all the
    // project's items and grows with each record written below, so two key members naming the same
    // field give one record.
    std::vector<std::string> ids;
    for (const ii& item : membres(base, x->projet, A("projet", "les_item_commun")))
        ids.push_back(sdf_identifiant(base, item, A("item_commun", "s_id_pont")));
    for (const ii& m : membres(base, x->schema, A("repres_velq", "les_comb_coln"))) {
        const std::string pont = texte(base, m, A("comb_coln", "info_pont"));
        if (pont.empty()) continue;
        const size_t sep = pont.find(SEPARATEUR_PONT);
        const std::string nom = pont.substr(0, sep);
        const std::string id = sep == std::string::npos ? std::string() : pont.substr(sep + 1);
        bool deja = false;
        for (const std::string& i : ids) deja = deja || i == id;
        if (deja) continue;
        ii colonne{}, item{}, domaine{};
        // The domain is reached through the member's column and that column's common item. If one
        // link is absent there is no domain to name, and the member is passed over.
        if (!lien(base, m, A("comb_coln", "le_colonne"), &colonne) ||
            !lien(base, colonne, A("colonne", "le_item_commun"), &item) ||
            !lien(base, item, A("item_commun", "le_domaine"), &domaine))
            continue;
        // Bridge information holds no date, so the record takes today's.
        champ_court_ecrire(x, texte(base, domaine, A("domaine", "nom")), nom, id, false, today_to_pkdate(ctx()), "");
        ids.push_back(id);
        sdf_progression_avancer(x);
    }
}

uint32_t nb_de(bd_base* base, const ii& occ, const meta_attr* a)
{
    uint32_t n = 0;
    bdut_nb_voisins(base, &occ, a, &n);
    return n;
}

// Sets the text and the gauge before turning progression on, because sdf_progression_avancer does
// nothing while that flag is false.
void phase_ouvrir(sdf_export_ctx* x, uint32_t phase, uint32_t total)
{
    progress_cmd(ctx(), PROGRESS_TEXTE, liste(SYN_LISTE_PROGRESSION, phase).c_str());
    progress_cmd(ctx(), PROGRESS_JAUGE, int32_t(total), 1);
    x->progression = true;
}

}  // namespace

uint32_t schema_specs_valides(bd_base* base, const ii* schema, uint32_t bit)
{
    ii s = *schema;
    if (bit & 1) {
        ii racine{};
        // Climbs parent links until there is none. The limit of 1000 steps keeps a loop in the
        // links from hanging the export.
        for (int i = 0; i < 1000 && lien(base, s, A("repres_velq", "le_repres_velq_su"), &racine); ++i) s = racine;
    }
    bool nul = true;
    const uint32_t mot = entier(base, s, A("repres_velq", "s_est_valide_ga"), &nul);
    // A flag never set counts as not validated, so a new schema keeps the export button disabled.
    if (nul) return 0;
    return mot & 0x2;
}

// Expects the stream, words, values and target types to be in place already. The characteristics
// and the replacement character are read first because every record uses them, and fields are
// written before the files that refer to them.
void sdf_exporter(sdf_export_ctx* x)
{
    bd_base* base = x->base;
    synon_caracteristiques_trouver(base, &x->car, &x->projet);
    ii represent{};
    if (lien(base, x->schema, A("repres_velq", "le_represent"), &represent)) {
        const std::string r = synon_valeur_lire(base, &x->car.represent, &represent);
        if (!r.empty()) {
            const char* s = str_next(ctx(), r.c_str());
            // Copies just the first character of the value: for a single byte the size is 2, the
            // byte and its terminator, and it never exceeds the buffer.
            str_ncpy(ctx(), x->remplacement, r.c_str(), std::min<size_t>(sizeof x->remplacement, size_t(s - r.c_str()) + 1));
        }
    }
    tr_debutt(ctx());
    progress_cmd(ctx(), PROGRESS_OUVRIR, 1, 1);
    progress_cmd(ctx(), PROGRESS_TEXTE, liste(SYN_LISTE_PROGRESSION, 0).c_str());
    try {
        // Counts the members that have bridge information, not the records they will give, so the
        // gauge's total is an upper bound for the first phase.
        uint32_t ponts = 0;
        for (const ii& m : membres(base, x->schema, A("repres_velq", "les_comb_coln")))
            if (!texte(base, m, A("comb_coln", "info_pont")).empty()) ++ponts;
        phase_ouvrir(x, 1, nb_de(base, x->projet, A("projet", "les_item_commun")) + ponts);
        champs_ecrire(x);
        membres_pont_ecrire(x);
        phase_ouvrir(x, 2, nb_de(base, x->schema, A("repres_velq", "les_colonne")) +
                               nb_de(base, x->schema, A("repres_velq", "les_direction")));
        for (const ii& t : membres(base, x->schema, A("repres_velq", "les_table"))) {
            sdf_table_ecrire(x, t);
            sdf_progression_avancer(x);
        }
    } catch (...) {
        // A cancel confirmed in sdf_progression_avancer arrives here as an exception. The gauge
        // and the transaction are both ended before it goes on to sdf_export_executer, which still
        // has the file to close.
        x->progression = false;
        progress_cmd(ctx(), PROGRESS_ABANDON);
        tr_abort(ctx());
        throw;
    }
    x->progression = false;
    progress_cmd(ctx(), PROGRESS_FERMER);
    tr_fin(ctx());
}

int sdf_export_executer(fen_repres* f)
{
    const std::string question = chaine(SYN_CHAINE_COMMENTAIRES);
    const int r = dlg_alerte2(ctx(), nullptr, question.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_OUI);
    if (r != REP_OUI && r != REP_NON) return ERR_ANNULE;
    sdf_export_ctx x;
    x.base = f->base;
    x.schema = f->repres;
    x.projet = f->projet;
    x.commentaires = r == REP_OUI;
    es_flux flux{};
    fic_attr* genres = file_allouer_fic_attr(ctx());
    file_append_fic_attr(ctx(), genres, liste(SYN_LISTE_FILTRE, 0).c_str(), liste(SYN_LISTE_FILTRE, 1).c_str(),
                         liste(SYN_LISTE_FILTRE, 2).c_str(), liste(SYN_LISTE_FILTRE, 3).c_str());
    const int ouvert = es_ouvrir_avec_fa2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_DEMANDER, liste(SYN_LISTE_FICHIERS, 1).c_str(),
                                          liste(SYN_LISTE_FICHIERS, 0).c_str(), genres);
    file_liberer_fic_attr(ctx(), genres);
    if (ouvert != 0) return ouvert;
    x.flux = &flux;
    // The target is opened after the file has been chosen, so a failure here has to give up the
    // open stream rather than close it normally.
    if (!cible_ouvrir(CIBLE_SYNON, &x.types, SYN_LISTE_TYPES_BASE)) {
        /* Nothing was exported: an older file of that name is not emptied. */
        es_abandonner(ctx(), &flux);
        return 0;
    }
    // The position in the list is the index given to sdf_mot, so the list's order must follow the
    // SDF_ constants. The values below run up to and including SDF_V_REF.
    for (uint32_t i = 0; i < SDF_NB_MOTS; ++i) x.mots.push_back(liste(SYN_LISTE_MOTS, i));
    for (uint32_t i = 0; i <= SDF_V_REF; ++i) x.valeurs.push_back(liste(SYN_LISTE_VALEURS, i));
    x.egal = chaine(SYN_CHAINE_EGAL);
    int32_t code = 0;
    std::string a, b;
    try {
        erreur_cadre cadre(ctx());
        sdf_exporter(&x);
    } catch (const erreur_qor& e) {
        code = e.code;
        a = e.a;
        b = e.b;
    }
    /* What was written stays: the file is closed in any case. */
    es_fermer2(ctx(), &flux);
    cible_fermer(x.types, SYN_LISTE_TYPES_BASE);
    // Raised again only once the stream and the target are closed. The texts were copied from the
    // exception, which no longer exists here, and a cancel ends quietly with 0.
    if (code && code != ERR_ANNULE) raise_erreur_avec_msg(ctx(), code, a.empty() ? nullptr : a.c_str(), b.empty() ? nullptr : b.c_str());
    return 0;
}

void sdf_export_dlg(fen_repres* f)
{
    export_dlg d{f, 0};
    // The address of this pointer is passed with the pointer's size, so the dialog keeps the
    // pointer and not a copy of d. Since the dialog is modal, d outlives it.
    export_dlg* adresse = &d;
    fenetre dlg = 0;
    if (dlg_creer2(ctx(), &dlg, f->fenetre, nullptr, SYN_DLG_EXPORT, DLG_MODAL, &export_dlg_proc, sizeof adresse, &adresse) != 0)
        return;
    sdf_export_executer(f);
}

/*
** modeller/dictionary/transfer/transfert_importer.cpp  --  Import-Export > Import: reading the
**                                                          data file into new occurrences
**
** The import reads exactly what the export writes with the same parameters.
** Each record becomes a new occurrence holding the values read; its own key
** and the keys of its links are kept beside it in the resolution table, so
** that the resolution (transfert_resoudre.cpp) can decide afterwards what
** stands for what.  Records of the project, the schema and its component
** set make nothing new: they stand for the current ones.  The whole import
** is one outermost transaction, committed by the repair at the end or
** rolled back; nothing half-read ever reaches the model.  A bad value stops
** the import: going on would link what follows to the wrong occurrences.
**
** Interface (transfert.h):  transfert_importer_fichier, transfert_importer
** Calls:  repository (occurrences, transactions), modeller/relational (the import flag),
**         modeller/diagram (current schema), modeller/shell (process_db_error: a refused end
**         reported into the Transfer Log), platform/base (files, streams, dialogs)
*/
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/dictionary/transfer/transfert_int.h"
#include "modeller/dictionary/transfer/transfert_lecteur.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/relational/relationnel.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/mm.h"
#include "repository/api/bdvq.h"

#include <cstring>

using namespace trf;

namespace trf {

// Turns a text file into repository occurrences inside one transaction. transfert_importer asks
// for the files and finds the target model; transfert_importer_fichier then sets up the shared
// import_etat and runs reading, resolution and repair in that order. concept_lire cuts the records
// of one concept into fields, checks them and passes those it keeps to occurrence_creer, which
// writes plain values and sets link keys aside in the table for the resolution. Table entries 0
// and 1 are reserved for the current project and schema. A refused value or a cancel leads to a
// rollback.
void journal_ligne(import_etat& e, const std::string& ligne)
{
    if (!e.journal) return;
    es_ecrire_str(ctx(), e.journal, ligne.c_str());
    es_ecrire_fmt(ctx(), e.journal, "$n");
}

// Writes a key in whichever of the two forms cle_lire accepts. A zero date marks a plain number,
// so nombre 42 with date 0 gives "42"; otherwise the timestamp's own text is used.
std::string cle_texte(const val_ts& cle)
{
    if (cle.date == 0) return std::to_string(cle.nombre);
    char t[STR_TAILLE_VALEUR] = "";
    ts_to_str(ctx(), t, &cle);
    return t;
}

// Destroys an occurrence at the levels of its concept's hierarchy. The identifiers are collected
// first, because they could no longer be looked up from occ once part of it is gone.
void occurrence_detruire(bd_base* base, const ii* occ)
{
    if (!bd_pii_existe(base, occ)) return;
    const meta_comp* feuille = bd_get_ii_leaf(base, occ, nullptr);
    meta_comp* niveaux[5] = {};
    const uint32_t nb = feuille ? bd_get_spec_hier(ctx(), feuille, niveaux) : 0;
    std::vector<ii> v;
    for (uint32_t i = 0; i < nb; ++i) {
        ii x{};
        if (bdut_get_ii_hier2(base, occ, niveaux[i], &x)) v.push_back(x);
    }
    // With no level found, the occurrence itself is the one to destroy. The loop below tests
    // existence again each time, since destroying one level may already have removed another.
    if (v.empty()) v.push_back(*occ);
    for (const ii& x : v)
        if (bd_pii_existe(base, &x)) bdut_detruire(base, &x);
}

}  // namespace trf

namespace {

/* Fills a format's placeholders in order: "%-5u", "%u", "%s", "%0", "%1".
** What a value brings is never read as a placeholder: values come from the file. */
std::string remplir(std::string f, std::initializer_list<std::string> args)
{
    size_t debut = 0;
    for (const std::string& a : args) {
        // Looks for the placeholder that comes earliest in the text, whatever its kind, so the
        // arguments are used in reading order and not in the order of the motifs.
        size_t best = std::string::npos, n = 0;
        for (const char* motif : {"%-5u", "%u", "%s", "%0", "%1"}) {
            size_t p = f.find(motif, debut);
            if (p < best) best = p, n = std::strlen(motif);
        }
        if (best == std::string::npos) break;
        std::string v = a;
        // "%-5u" is the one motif four characters long, so n == 4 stands for it: the value is
        // padded on the right to five characters, and "12" gets three blanks.
        if (n == 4 && v.size() < 5) v.append(5 - v.size(), ' ');
        f.replace(best, n, v);
        // The search resumes after the inserted value, which keeps a "%s" inside a concept name
        // from taking the next argument.
        debut = best + v.size();
    }
    return f;
}

std::string ligne_journal(uint32_t index, std::initializer_list<std::string> args)
{
    std::string t = remplir(liste_texte(LISTE_JOURNAL, index), args);
    /* "$n" ends a line in the log's own line ends. */
    for (size_t p; (p = t.find("$n")) != std::string::npos;) t.replace(p, 2, str_fin_ligne());
    return t;
}

const meta_comp* comp_num(uint32_t numero) { return bd_pmcomp_from_numero_tf(ctx(), numero, BD_FILTRE_TOUS); }

// Checks that the separators allow the file to be cut up without ambiguity. Fixed-length fields
// need none, except a concept separator when everything is in one file. Otherwise the field and
// record separators and both text markers must be present, the two separators must differ, and in
// a single file the concept separator must differ from both.
bool separateurs_valides(const transfert_params* p)
{
    const std::string* t = p->textes;
    if (p->longueur_fixe) return !p->fichier_unique || !t[TT_SEP_CONCEPT].empty();
    if (t[TT_SEP_CHAMP].empty() || t[TT_SEP_ENREG].empty()) return false;
    bool dynamique = false;
    transfert_texte_developper(t[TT_SEP_ENREG], 0, &dynamique);
    // A record separator whose expansion is reported as dynamic is refused: fichier_lire expands
    // it once for the whole reading, so it has to stay the same text from record to record.
    if (dynamique) return false;
    if (t[TT_SEP_CHAMP] == t[TT_SEP_ENREG]) return false;
    if (t[TT_DEBUT_TEXTE].empty() || t[TT_FIN_TEXTE].empty()) return false;
    if (p->fichier_unique && (t[TT_SEP_CONCEPT].empty() || t[TT_SEP_CONCEPT] == t[TT_SEP_CHAMP] ||
                              t[TT_SEP_CONCEPT] == t[TT_SEP_ENREG]))
        return false;
    return true;
}

// Loads the whole file into memory, where the reader works by position. A negative size counts as
// empty. The file is closed after a good read and abandoned when an error is thrown on.
std::string lire_fichier(const std::string& nom)
{
    fichier* f = fic_ouvrir_nom(ctx(), nom.c_str(), FIC_LIRE);
    std::string s;
    try {
        erreur_cadre cadre(ctx());
        const int64_t taille = fic_get_taille(ctx(), f);
        s.resize(size_t(std::max<int64_t>(taille, 0)));
        if (!s.empty()) fic_lire(ctx(), f, s.data(), s.size());
    } catch (const erreur_qor&) {
        fic_abandonner(ctx(), f);
        throw;
    }
    fic_fermer(ctx(), f);
    return s;
}

/* ---- values --------------------------------------------------------------- */

std::string rogne(const std::string& v)
{
    // Strips blanks and tabs at both ends; a value made of nothing else becomes empty, where
    // find_first_not_of returns npos.
    size_t a = v.find_first_not_of(" \t"), b = v.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : v.substr(a, b - a + 1);
}

// Decides whether a field may be converted; a null pointer means that the record gave no value,
// which a mandatory attribute refuses. Texts, point lists and hierarchical names pass unchecked.
// Where the descriptor lists values, the trimmed text must equal one of them exactly, and the
// type's own check is not consulted.
bool valeur_valide(const transfert_descripteur& d, const std::string* valeur)
{
    const uint32_t g = genre(d.attr);
    /* A null font is written as an empty field and reads back as null like any
    ** other value: a presentation's sub-zones hold one when they draw in their
    ** display element's font, so refusing it would stop every model with a
    ** diagram from travelling. */
    if (!valeur) return !(d.attr->flags & ATTR_OBLIGATOIRE);
    if (g == K_TEXTE || g == K_HPOINT || g == K_ID_NS) return true;
    const std::string t = rogne(*valeur);
    if (!d.valeurs.empty()) {
        for (const transfert_valeur& v : d.valeurs)
            if (v.texte == t) return true;
        return false;
    }
    if (g == K_COORD_X || g == K_COORD_Y) return valid_dreal(ctx(), t.c_str()) != 0;
    // A timestamp attribute takes either a timestamp or a plain number, the two forms cle_lire can
    // read.
    if (g == K_TS) return valid_ts(ctx(), t.c_str()) != 0 || valid_udint(ctx(), t.c_str()) != 0;
    const meta_type* type = d.attr->pmtype;
    if (!type || (type->flags & 0x10)) return true;
    if (!type->pmvalid_str) return true;
    return valid_str(ctx(), type, t.c_str()) != 0;
}

// Converts a length to the model's integer units: 2.5 cm gives 2500 and 1.5 inches gives 3810.
// Otherwise the value is divided by the ratio first, so 48 with a ratio of 96 gives 500. The
// fraction is cut off, not rounded.
int32_t position_lire(const std::string& t, uint32_t unites, double* ratio)
{
    double r = 0;
    str_to_dreal(ctx(), &r, t.c_str());
    double pos;
    switch (unites) {
    case UNITE_CM: pos = r * 1000; break;
    case UNITE_POUCE: pos = r * 2540; break;
    default:
        // Avoids dividing by zero. The pointer leads to the ratio in the caller's parameters, so
        // the 1 stays there for the values that follow.
        if (*ratio == 0) *ratio = 1;
        pos = r / *ratio * 1000;
    }
    // Clamps before the cast, since converting an out-of-range double to an integer is undefined.
    // The tests are written as negations so that a NaN, which fails any comparison, ends at
    // INT32_MIN.
    if (!(pos > -2147483648.0)) return INT32_MIN;
    if (!(pos < 2147483647.0)) return INT32_MAX;
    return int32_t(pos);
}

// Tries the text as a timestamp, then as a plain number. The structure is cleared in between so
// that a failed attempt leaves no date behind: a zero date is how cle_texte recognises a number.
val_ts cle_lire(const std::string& t)
{
    val_ts c{};
    const std::string r = rogne(t);
    if (valid_ts(ctx(), r.c_str()) && str_to_ts(ctx(), &c, r.c_str()) == 0) return c;
    c = val_ts{};
    str_to_udint(ctx(), &c.nombre, r.c_str());
    return c;
}

}  // namespace

/* Handles made here are the record's. */
bd_valeur trf::valeur_convertir(transfert_params* p, const transfert_descripteur& d, const std::string& texte)
{
    bd_valeur v{};
    v.type = d.attr->pmtype;
    // The value starts as null, and a branch clears the flag only once it has something to store.
    // A conversion that fails therefore yields a null value, not an error.
    v.flags = BD_VAL_NUL;
    const uint32_t g = genre(d.attr);
    if (!d.valeurs.empty()) {
        const std::string t = rogne(texte);
        for (const transfert_valeur& tv : d.valeurs)
            if (tv.texte == t) {
                // A listed text with no possible value behind it stands for null, so the flag
                // stays set.
                if (tv.valeur_possible) {
                    const uint32_t n = tv.valeur_possible->valeur;
                    // Copies no more bytes than the type holds, so a type shorter than four bytes
                    // is not overrun; without a type nothing is copied.
                    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type ? v.type->longueur : 0));
                    v.flags = 0;
                }
                break;
            }
        return v;
    }
    switch (g) {
    case K_COORD_X:
    case K_COORD_Y: {
        int32_t c = position_lire(rogne(texte), p->unites, g == K_COORD_X ? &p->ratio_h : &p->ratio_v);
        std::memcpy(bd_val(&v), &c, sizeof c);
        v.flags = 0;
        break;
    }
    case K_TS: {
        val_ts c = cle_lire(texte);
        std::memcpy(bd_val(&v), &c, sizeof c);
        v.flags = 0;
        break;
    }
    case K_HPOINT: {
        std::vector<int32_t> coords;
        size_t i = 0;
        // Each number must be followed by a blank, and what comes after the last blank is not
        // read. In centimetres "1 2 " gives 1000 and 2000. Numbers alternate between horizontal
        // and vertical, so the parity of the count so far picks the ratio.
        while (i < texte.size()) {
            size_t blanc = texte.find(' ', i);
            if (blanc == std::string::npos) break;
            coords.push_back(position_lire(texte.substr(i, blanc - i), p->unites,
                                           coords.size() % 2 == 0 ? &p->ratio_h : &p->ratio_v));
            i = blanc + 1;
        }
        hmem h = mm_alloc(ctx(), tag4("YT04"), coords.size() * sizeof(int32_t), 1);
        if (!coords.empty()) std::memcpy(mm_ptr(ctx(), h), coords.data(), coords.size() * sizeof(int32_t));
        std::memcpy(bd_val(&v), &h, sizeof h);
        v.flags = 0;
        break;
    }
    case K_ID_NS:
        /* A hierarchical name may come in its older one-line form: converted
        ** as a model file's is, whatever procedure the type names. */
        if (str_to_id_ns(ctx(), bd_val(&v), texte.c_str()) == 0) v.flags = 0;
        break;
    default:
        /* A type with no conversion from text (a print format's handle) cannot be
        ** read back: the value stays null instead of an empty handle the
        ** repository's validation refuses at the end of the import. */
        if (v.type && v.type->pmfrom_str && from_str(ctx(), bd_val(&v), v.type, texte.c_str()) == 0) v.flags = 0;
    }
    return v;
}

namespace {

/* ---- records -------------------------------------------------------------- */

struct lecture {
    // State of one reading, shared by the concepts. The reader keeps its position from one concept
    // to the next in a single file and is reloaded for each concept otherwise. The footers are
    // kept as lengths, which the reader needs to tell the end of the data from another record.
    import_etat& e;
    transfert_lecteur l;
    size_t pied_fichier = 0;
    size_t pied_concept = 0;
    // Cleared after the first project, schema or component-set record. There is one current
    // occurrence of each, so later records are counted but not applied.
    bool premier_projet = true, premier_schema = true, premier_represent = true;
};

bool particulier(uint32_t n) { return n == C_PROJET || n == C_SCHEMA || n == C_REPRESENT; }

/* The values a project, schema or component-set record gives the current
** one: kept until the resolution has checked them against the unique keys
** of the others (links are the current ones' already, derived values are
** not written). */
void particulier_garder(entree_resolution* x, const transfert_concept& tc, const std::vector<const std::string*>& valeurs)
{
    x->lues.clear();
    for (size_t i = 0; i < tc.descripteurs.size(); ++i) {
        const transfert_descripteur& d = tc.descripteurs[i];
        // Skips what must not overwrite the current occurrence: attributes not transferred, its
        // own key, its links and derived values.
        if (!d.transfere || d.attr == tc.comp->pmcle || lien_de_cle(d.attr) || d.attr->pmcoll_dir_type) continue;
        // An absent value is kept as nullopt, distinct from an empty text, so the resolution can
        // tell a null from an empty string.
        x->lues.emplace_back(&d, valeurs[i] ? std::optional<std::string>(*valeurs[i]) : std::nullopt);
    }
}

/* A new occurrence for one record (or the current one it stands for). */
void occurrence_creer(lecture& lc, const transfert_concept& tc, const std::vector<const std::string*>& valeurs)
{
    import_etat& e = lc.e;
    const uint32_t n = tc.comp->numero;
    entree_resolution x;
    x.tc = &tc;
    for (size_t i = 0; i < tc.descripteurs.size(); ++i)
        if (valeurs[i] && tc.descripteurs[i].attr == tc.comp->pmcle) x.cle_fichier = cle_lire(*valeurs[i]);
    if (particulier(n)) {
        // Project and schema fill the entries reserved for them in the table; the component set
        // has none and is appended below. No occurrence is added to the model in any of these
        // cases.
        entree_resolution& y = n == C_PROJET ? e.table[0] : n == C_SCHEMA ? e.table[1] : x;
        y.cle_fichier = x.cle_fichier;
        y.tc = &tc;
        y.particuliere = true;
        particulier_garder(&y, tc, valeurs);
        if (n == C_REPRESENT) {
            y.resolue = e.represent;
            // Without a current component set the record has nothing to stand for and is rejected;
            // otherwise it is already complete.
            y.etat = ii_est_nul(&e.represent) ? E_REJETEE : E_COMPLETE;
            e.table.push_back(y);
        }
        return;
    }
    bdut_add_hier(e.base, &x.nouvelle, tc.comp, nullptr);
    if (n == C_STRUCT_EXT) {
        if (const meta_attr* a = bd_pmattr_from_nom_tf(ctx(), tc.comp, "le_projet", BD_FILTRE_TOUS)) {
            bd_valeur v = bd_valeur_lien(a, &e.projet);
            bdut_modifier(e.base, &x.nouvelle, a, &v);
        }
    }
    // The owner is the project unless a descriptor links to the schema. Such a link gives the
    // schema, or the current diagram when the link is flagged ATTR_DIAGRAMME and there is a
    // diagram. If several links qualify, the last one decides.
    ii proprietaire = e.projet;
    for (const transfert_descripteur& d : tc.descripteurs) {
        const meta_attr* lien = lien_de_cle(d.attr);
        const meta_comp* cible = cible_lien(lien);
        if (cible && cible->numero == C_SCHEMA) proprietaire = (lien->flags & ATTR_DIAGRAMME) && !ii_est_nul(&e.diagramme) ? e.diagramme : e.schema;
    }
    for (size_t i = 0; i < tc.descripteurs.size(); ++i) {
        const transfert_descripteur& d = tc.descripteurs[i];
        if (!d.transfere || !valeurs[i] || d.attr == tc.comp->pmcle) continue;
        if (lien_de_cle(d.attr)) {
            // A link is not written now: its value is a key from the file, and the record it names
            // may not have been read yet. The resolution replaces it later.
            x.liens.emplace_back(d.attr, cle_lire(*valeurs[i]));
            continue;
        }
        if (d.attr->pmcoll_dir_type || (d.attr->sequence & 0x4)) continue;   /* derived, nothing to write */
        bd_valeur v = valeur_convertir(e.p, d, *valeurs[i]);
        bdut_modifier(e.base, &x.nouvelle, d.attr, &v);
    }
    // Must come before the move below, which empties x.
    cle_enregistrer(e, x, proprietaire);
    e.table.push_back(std::move(x));
}

enum { RES_OK = 0, RES_INVALIDE = 6 };

/* One concept's records; RES_INVALIDE stops the import. */
int concept_lire(lecture& lc, const transfert_concept& tc)
{
    import_etat& e = lc.e;
    size_t nb_transferes = 0;
    for (const transfert_descripteur& d : tc.descripteurs) nb_transferes += d.transfere ? 1 : 0;
    // The shape of the fields is the same for all records of the concept, so it is worked out
    // once. Prefixes and suffixes are reduced to their lengths.
    std::vector<champ_lu> champs(tc.descripteurs.size());
    for (size_t i = 0; i < tc.descripteurs.size(); ++i) {
        const transfert_descripteur& d = tc.descripteurs[i];
        const uint32_t g = genre(d.attr);
        champs[i].texte = genre_texte(g);
        champs[i].points = g == K_HPOINT;
        champs[i].nom_hierarchique = g == K_ID_NS;
        champs[i].prefixe_long = transfert_texte_developper(d.prefixe, -1).size();
        champs[i].suffixe_long = transfert_texte_developper(d.suffixe, -1).size();
        champs[i].suffixe = champs[i].suffixe_long > 0;
        champs[i].longueur = d.longueur;
    }
    uint64_t compte = 0;
    bool nouvelle_creee = false;
    // Entries from this position on were appended by this concept; the check after the loop looks
    // at those alone.
    const size_t debut_table = e.table.size();
    // The valeurs pointers aim into this vector. Its size is fixed before the loop so that they
    // stay valid for the whole record; the strings are reused by the next one.
    std::vector<std::string> lus(tc.descripteurs.size());
    for (;;) {
        // A cancel is returned as RES_OK, because the file is not at fault. The callers test
        // transfert_abandon themselves.
        if (transfert_abandon) return RES_OK;
        if (lecteur_fin_concept(&lc.l, lc.pied_concept, lc.pied_fichier)) break;
        const size_t avant = lc.l.position;
        std::vector<const std::string*> valeurs(tc.descripteurs.size(), nullptr);
        bool une_valeur = false;
        if (nb_transferes) {
            for (size_t i = 0; i < tc.descripteurs.size(); ++i) {
                if (!tc.descripteurs[i].transfere) continue;
                if (lecteur_champ_lire(&lc.l, champs[i], lc.pied_concept, lc.pied_fichier, &lus[i])) {
                    valeurs[i] = &lus[i];
                    une_valeur = true;
                }
                if (lc.l.statut == LECT_INVALIDE) return RES_INVALIDE;
                const int32_t s = lc.l.statut;
                // A record may end before its last field. With three fields expected and a
                // separator after the second, the third pointer stays null and is checked as a
                // missing value.
                if (s == LECT_SEP_CONCEPT || s == LECT_SEP_ENREG || s == LECT_FIN_FICHIER) break;
            }
        } else {
            /* No value to read: the record is whatever lies before its separator. */
            std::string rien;
            lecteur_valeur(&lc.l, 0, &rien);
            lecteur_separateur(&lc.l);
        }
        // Noted now so that the last record is still handled before the loop is left.
        const bool dernier = lc.l.statut == LECT_SEP_CONCEPT || lc.l.statut == LECT_FIN_FICHIER;
        /* A record that moves nothing would loop for ever. */
        if (lc.l.position == avant && !dernier) return RES_INVALIDE;
        // A record in which no field was read makes nothing and is not counted.
        if (une_valeur) {
            for (size_t i = 0; i < tc.descripteurs.size(); ++i) {
                const transfert_descripteur& d = tc.descripteurs[i];
                if (!d.transfere) continue;
                if (!valeur_valide(d, valeurs[i])) {
                    std::string contenu = valeurs[i] ? valeurs[i]->substr(0, TRANSFERT_TEXTE_MAX) : "";
                    // The number logged is that of the records kept so far plus one; empty and
                    // excluded records do not advance it.
                    journal_ligne(e, ligne_journal(3, {tc.nom, std::to_string(compte + 1)}) +
                                         ligne_journal(4, {d.nom, contenu}));
                    return RES_INVALIDE;
                }
            }
            // One value marked as not transferred leaves out the whole record, not just that
            // field.
            bool exclu = false;
            for (size_t i = 0; i < tc.descripteurs.size() && !exclu; ++i) {
                if (!valeurs[i]) continue;
                const std::string t = rogne(*valeurs[i]);
                for (const transfert_valeur& v : tc.descripteurs[i].valeurs)
                    if (!v.transfere && v.texte == t) exclu = true;
            }
            if (!exclu) {
                ++compte;
                progres_compter(e.p, compte);
                progres_pomper(e.p);
                const uint32_t n = tc.comp->numero;
                bool *premier = n == C_PROJET ? &lc.premier_projet : n == C_SCHEMA ? &lc.premier_schema
                                : n == C_REPRESENT ? &lc.premier_represent : nullptr;
                if (!premier || *premier) {
                    occurrence_creer(lc, tc, valeurs);
                    if (premier) *premier = false;
                }
            }
        }
        if (dernier) break;
    }
    for (size_t i = debut_table; i < e.table.size(); ++i)
        if (!e.table[i].trouvee && !e.table[i].particuliere) nouvelle_creee = true;
    // These checks matter only if the concept made something new, which is known once its records
    // are read. A mandatory attribute left out of the transfer, or a transferred value with no
    // text, refuses the import; the rollback then removes what was created.
    if (nouvelle_creee) {
        for (const transfert_descripteur& d : tc.descripteurs) {
            bool manque = (d.attr->flags & ATTR_OBLIGATOIRE) && !d.transfere;
            for (const transfert_valeur& v : d.valeurs) manque = manque || (v.transfere && v.texte.empty());
            if (manque) {
                message(MSG_DESCRIPTEUR_MANQUANT, tc.nom, d.nom);
                return RES_INVALIDE;
            }
        }
    }
    std::string nom = tc.nom;
    journal_ligne(e, ligne_journal(2, {std::to_string(compte), nom.substr(0, 120)}));
    // Warns in the log that several records were found where just the first could be applied.
    if (particulier(tc.comp->numero) && compte > 1) journal_ligne(e, ligne_journal(8, {tc.nom}));
    return RES_OK;
}

/* Opens one data file into the reader and skips its header. */
void fichier_ouvrir(lecture& lc, const std::string& nom, size_t entete)
{
    lc.l.donnees = lire_fichier(nom);
    lc.l.position = 0;
    lc.l.statut = LECT_RIEN;
    journal_ligne(lc.e, ligne_journal(0, {nom}));
    // A file shorter than its header is placed at its end, so it reads as holding no record.
    if (!lecteur_sauter(&lc.l, entete)) lc.l.position = lc.l.donnees.size();
}

/* The whole reading; RES_INVALIDE when the file is refused. */
int fichier_lire(import_etat& e, const std::string& nom)
{
    transfert_params* p = e.p;
    // Expands the separators once, then reads the transferred concepts in the order of
    // p->concepts. In a single file that order is the only thing telling which concept comes next,
    // so it must match the one used to write the file.
    lecture lc{e, {}};
    lc.l.fichier_unique = p->fichier_unique != 0;
    lc.l.longueur_fixe = p->longueur_fixe != 0;
    lc.l.sep_champ = transfert_texte_developper(p->textes[TT_SEP_CHAMP], -1);
    lc.l.sep_enreg = transfert_texte_developper(p->textes[TT_SEP_ENREG], 1);
    lc.l.sep_concept = transfert_texte_developper(p->textes[TT_SEP_CONCEPT], -1);
    lc.l.debut_texte = transfert_texte_developper(p->textes[TT_DEBUT_TEXTE], -1);
    lc.l.fin_texte = transfert_texte_developper(p->textes[TT_FIN_TEXTE], -1);
    // Headers and footers are used by length alone: they are skipped, and their contents are not
    // compared with the parameters.
    const size_t entete = transfert_texte_developper(p->textes[TT_ENTETE_FICHIER], 1).size();
    lc.pied_fichier = transfert_texte_developper(p->textes[TT_PIED_FICHIER], 1).size();
    if (p->fichier_unique) fichier_ouvrir(lc, nom, entete);
    int r = RES_OK;
    for (const transfert_concept& tc : p->concepts) {
        if (!tc.transfere || transfert_abandon) continue;
        progres_concept(p, &tc);
        // With one file per concept, the reader is reloaded here and the file header skipped
        // again; the concept's own header follows in both arrangements.
        if (!p->fichier_unique) fichier_ouvrir(lc, fichier_concept_nom(nom, tc.extension), entete);
        if (!lecteur_sauter(&lc.l, transfert_texte_developper(tc.entete, 1).size())) lc.l.position = lc.l.donnees.size();
        lc.pied_concept = transfert_texte_developper(tc.pied, 1).size();
        r = concept_lire(lc, tc);
        if (r == RES_INVALIDE) break;
        progres_pomper(p);
    }
    // The refusal is reported here, so the caller adds no message of its own for it. A cancel is
    // left for the caller to log.
    if (r == RES_INVALIDE) {
        journal_ligne(e, "\r\n*** Import was aborted. ***");
        message(MSG_FICHIER_INVALIDE);
    } else if (!transfert_abandon) {
        journal_ligne(e, ligne_journal(1, {}));
    }
    return r;
}

}  // namespace

// Imports nom into the model of schema and returns 1 if the result was kept, 0 if it was refused
// or rolled back. The journal may be null for the lines written here, which journal_ligne then
// drops.
int transfert_importer_fichier(transfert_params* p, bd_base* base, const ii* schema, const char* nom, es_flux* journal)
{
    // Raises the import flag for the length of the call. The destructor lowers it on each way out,
    // including the early returns and an exception.
    struct drapeau {
        drapeau() { transfert_import_en_cours = 1; }
        ~drapeau() { transfert_import_en_cours = 0; }
    } en_cours;
    bool quelque_chose = false;
    for (const transfert_concept& c : p->concepts) quelque_chose = quelque_chose || c.transfere;
    if (!quelque_chose) {
        message(MSG_RIEN_A_TRANSFERER);
        return 0;
    }
    if (!separateurs_valides(p)) {
        message(MSG_SEPARATEURS_INVALIDES);
        return 0;
    }
    import_etat e;
    e.p = p;
    e.base = base;
    e.journal = journal;
    e.schema = *schema;
    data_base_switch(base);
    const meta_comp* cs = comp_num(C_SCHEMA);
    bdut_join(base, schema, bd_pmattr_from_nom_tf(ctx(), cs, "le_projet", BD_FILTRE_TOUS), &e.projet);
    bdut_join(base, schema, bd_pmattr_from_nom_tf(ctx(), cs, "le_represent", BD_FILTRE_TOUS), &e.represent);
    // The diagram is known only if a window shows this schema; otherwise it stays null and the
    // schema serves as owner instead.
    if (fen_repres* fr = fen_repres_de_repres(base, schema)) e.diagramme = fr->diagramme;
    p->schema = e.schema;
    p->projet = e.projet;
    p->diagramme = e.diagramme;
    // Entries 0 and 1 must exist before reading: occurrence_creer writes to them by position. They
    // are complete from the start because they stand for occurrences the model already has.
    e.table.resize(2);
    e.table[0].resolue = e.table[0].nouvelle = e.projet;
    e.table[1].resolue = e.table[1].nouvelle = e.schema;
    e.table[0].etat = e.table[1].etat = E_COMPLETE;
    e.table[0].particuliere = e.table[1].particuliere = true;

    transfert_idents_preparer(p, &e.idents);

    // Cleared for each import, or a cancel left over from the previous one would stop this one
    // before its first record.
    transfert_abandon = 0;
    transfert_annule = 0;
    // Opens the transaction that the rollback below undoes. Nothing that writes to the model may
    // come before it.
    bd_log_debut_nommer(base, nullptr);
    progres_ouvrir(p, 1);
    int lu = RES_OK;
    bool erreur_depot = false;
    try {
        erreur_cadre cadre(ctx());
        lu = fichier_lire(e, nom);
        if (lu != RES_INVALIDE && !transfert_abandon) {
            progres_phase(p, DLG_RESOLUTION);
            resolution_executer(e);
        }
    } catch (const erreur_qor& err) {
        e.erreur = true;
        // A file error is shown at once; any other is remembered so that the message sending the
        // user to the log comes after the rollback.
        if ((err.code & 0xFF00) == 0x500) fic_afficher_erreur(ctx(), &err);
        else erreur_depot = true;
    }
    progres_fermer(p);
    // A refused file and a cancel come back without an exception, so they are turned into an error
    // here. That skips the repair and leads to the rollback.
    if (lu == RES_INVALIDE || transfert_abandon) e.erreur = true;
    // The repair's result: 1 means it failed and the import is rolled back, 2 that the import is
    // kept but the user is told of rejects.
    int r = 0;
    if (!e.erreur) {
        progres_phase(p, DLG_DICTIONNAIRE);
        try {
            erreur_cadre cadre(ctx());
            r = transfert_import_reparer(base, &e.projet, &e.schema, journal);
        } catch (const erreur_qor& err) {
            progres_fermer(p);
            /* What the repository refused goes into the Transfer Log, which
            ** the message then sends the user to. */
            bdvq_err_handlers gestion{journal, nullptr, nullptr, nullptr};
            if (!process_db_error(err.code, &gestion)) throw;
            r = 1;
        }
        progres_fermer(p);
        if (r == 1) e.erreur = erreur_depot = true;
    }
    if (e.erreur) {
        bd_log_rollback_refresh(base);
        curseur_normal_set(ctx());
        // A refused file matches neither branch, since fichier_lire has already logged and
        // announced it.
        if (transfert_annule) {
            journal_ligne(e, "*** Import was aborted by user. ***\r\n");
        } else if (erreur_depot) {
            journal_ligne(e, "\r\n*** Import was aborted. ***");
            message(MSG_IMPORT_AVORTE);
        }
        return 0;
    }
    curseur_normal_set(ctx());
    if (r == 2) message(MSG_IMPORT_REJETS);
    return 1;
}

// Makes the same two checks as transfert_importer_fichier, but before the dialogs, so the user
// does not choose files for an import that cannot start.
void transfert_importer(fenetre, transfert_params* p)
{
    bool quelque_chose = false;
    for (const transfert_concept& c : p->concepts) quelque_chose = quelque_chose || c.transfere;
    if (!quelque_chose) {
        message(MSG_RIEN_A_TRANSFERER);
        return;
    }
    if (!separateurs_valides(p)) {
        message(MSG_SEPARATEURS_INVALIDES);
        return;
    }
    fic_attr* types = fic_charger_attr2(ctx(), nullptr, LISTE_FICHIERS_TEXTE);
    hmem ref = 0;
    const int r = fic_dlg_ouvrir2(ctx(), nullptr, &ref, liste_texte(LISTE_TRANSFERT_DEFAUTS, 17).c_str(), types, nullptr);
    if (types) fic_liberer_attr(ctx(), types);
    if (r != 1 || !ref) return;
    // The name is taken while the file reference is still held, since the reference is released on
    // the next line and the import works by name.
    const std::string nom = fic_nom(ctx(), ref);
    mm_decr_refc(ctx(), ref);
    es_flux journal{};
    // The log is opened before a model is looked for or created, so declining it ends the command
    // with the repository untouched.
    if (es_ouvrir2(ctx(), nullptr, &journal, ES_FICHIER, ES_F_DEMANDER, liste_texte(LISTE_TRANSFERT_DEFAUTS, 14).c_str(),
                   liste_texte(LISTE_TRANSFERT_DEFAUTS, 13).c_str()) != 0)
        return;
    ii schema{};
    /* Without a diagram window the file goes into a new model. */
    if ((!schema_courant_get(&schema) || ii_est_nul(&schema)) &&
        (!modele_nouveau(nullptr, 1) || !schema_courant_get(&schema) || ii_est_nul(&schema))) {
        es_abandonner(ctx(), &journal);
        return;
    }
    try {
        erreur_cadre cadre(ctx());
        transfert_importer_fichier(p, base_de(&schema), &schema, nom.c_str(), &journal);
    } catch (const erreur_qor&) {
        // The log is closed, not abandoned, even after an error, so that the lines explaining the
        // failure remain for the user.
        es_fermer2(ctx(), &journal);
        throw;
    }
    es_fermer2(ctx(), &journal);
}

/*
** modeller/workmodes/synon/sdf_construire.cpp  --  the temporary schema built from the SDF reader's actions
**
** The reader hands one {code, text} at a time; the record being read is kept
** in working records and becomes occurrences when it ends (a field) or when
** the next record of its file begins (an entity attribute, a relation, a
** virtual attribute), because only then is it whole.  Files hold a few
** thousand records: every occurrence is made at once, nothing is collected.
** What the completion needs later (the DOMAIN of short-form fields, the
** other side of a relation) stays in the context's side tables, keyed by
** occurrence, for the run's life.
**
** Interface (sdf_import_int.h):  sdf_import_courant, sdf_import_preparer, sdf_import_liberer, sdf_action
** Calls:  repository/api, modeller/relational (creations, keys), modeller/shell, platform/base
*/
#include "modeller/workmodes/synon/sdf_import_int.h"

#include "modeller/relational/edition.h"
#include "modeller/shell/depot_aides.h"

#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>

using namespace syn;

namespace {

/* Widths of the working records' texts, their terminating zero included. */
constexpr size_t L_NOM = 60, L_NOMBRE = 15, L_TYPE_S2E = 18, L_TYPE = 16, L_CLE = 4, L_MASQUE = 241;
// Indexes into x->valeurs, in the order of SYN_LISTE_VALEURS. sdf_import_preparer loads them up to
// V_REF, so a value added after it must also move that loop's bound.
enum : uint32_t { V_Y = 0, V_N = 1, V_PRV = 2, V_NXT = 3, V_M = 4, V_EXTENDEDBY = 5, V_INCLUDES = 6, V_REF = 7 };

// Holds the one import context of the process, null between runs.
std::unique_ptr<sdf_import_ctx>& courant()
{
    static std::unique_ptr<sdf_import_ctx> x;
    return x;
}

/* The record's width holds the terminating zero; the cut keeps whole characters,
** or a name ending in half a letter would reach the schema as no text. */
std::string borner(const std::string& t, size_t largeur)
{
    const char* p = t.c_str();
    // Advances one whole character at a time while its end still fits in largeur - 1 bytes. With
    // width 4, PRVX gives PRV, and AB followed by a two-byte letter gives AB, since that letter
    // would end at byte 4.
    for (const char* q; *p && size_t((q = str_next(ctx(), p)) - t.c_str()) <= largeur - 1;) p = q;
    return t.substr(0, size_t(p - t.c_str()));
}

/* A name text: redundant blanks replaced, then cut to the width. */
std::string nom_texte(const sdf_import_ctx* x, const std::string& t, size_t largeur)
{
    std::vector<char> tampon(2 * t.size() + x->remplacement.size() + 1);
    texte_blancs_normaliser(tampon.data(), t.c_str(), x->remplacement.c_str());
    // The cut comes after the blanks are replaced, so the width applies to the final text.
    return borner(tampon.data(), largeur);
}

// An index past the list answers a static empty text, so the reference stays valid for the caller.
const std::string& valeur(const sdf_import_ctx* x, uint32_t i)
{
    static const std::string vide;
    return i < x->valeurs.size() ? x->valeurs[i] : vide;
}

/* A value of the attribute's own type made from a text, null when empty. */
struct valeur_t {
    bd_valeur v{};
    valeur_t(const meta_attr* a, const std::string& t)
    {
        v.type = a->pmtype;
        // A text that from_str cannot convert becomes null, just like an empty one, and no error
        // is raised.
        if (t.empty() || from_str(ctx(), bd_val(&v), v.type, t.c_str()) != 0) v.flags = BD_VAL_NUL;
    }
    ~valeur_t() { bd_mem_incr_decr(ctx(), &v, 0); }
    // Copying is barred because the destructor calls bd_mem_incr_decr once for the value it holds;
    // two copies would do it twice.
    valeur_t(const valeur_t&) = delete;
    valeur_t& operator=(const valeur_t&) = delete;
};

/* DATE and TIME of a record as a bridge date; false unless both are given and read. */
bool date_pont(const std::string& date, const std::string& heure, uint32_t* sortie)
{
    if (date.empty() || heure.empty()) return false;
    date_sdf d{};
    const std::string t = date + " " + heure;
    if (!date_sdf_lire(&d, t.c_str(), "%02hu/%02hu/%02hu %02hu:%02hu:%02hu")) return false;
    date_rec r{};
    r.annee = d.annee;
    r.mois = d.octets[0];
    r.jour = d.octets[1];
    r.heure = d.octets[2];
    r.minute = d.octets[3];
    r.seconde = d.octets[4];
    // Checks each part against its own range: month 13 or hour 24 answers false and leaves *sortie
    // untouched, and callers then write no date.
    if (r.mois < 1 || r.mois > 12 || r.jour < 1 || r.jour > 31 || r.heure > 23 || r.minute > 59 || r.seconde > 59)
        return false;
    *sortie = date_to_pkdate(ctx(), &r);
    return true;
}

void valeur_s2e_poser(sdf_import_ctx* x, const ii& caracteristique, const ii& occ, const std::string& t)
{
    // Neither an empty text nor a characteristic missing from the project creates an index entry.
    if (t.empty() || ii_est_nul(&caracteristique)) return;
    bd_valeur v{};
    valeur_chaine_set(&v, t.c_str());
    // The type is set after the text, replacing whatever valeur_chaine_set put there.
    v.type = A("val_car_cplt", "valeur")->pmtype;
    occ_index_creer_maj(x->base, &v, &caracteristique, &occ, &x->projet);
}

/* ---- fields ---- */

ii type_base_assurer(sdf_import_ctx* x)
{
    bd_base* base = x->base;
    const auto& c = x->champ;
    // Base types are shared by name within the project. The first field with a given ATTRTYPE
    // fixes its length, mask and type; later fields with the same one reuse it unchanged.
    for (const ii& t : membres(base, x->projet, A("projet", "les_type_base")))
        if (texte(base, t, A("type_base", "nom")) == c.attrtype) return t;
    ii t{};
    bdut_add(base, &t, C("type_base"));
    texte_poser(base, t, A("type_base", "nom"), c.attrtype);
    texte_poser(base, t, A("type_base", "nom_code"), c.attrtype);
    texte_poser(base, t, A("type_base", "alias"), c.attrtype);
    lier(base, t, A("type_base", "le_projet"), &x->projet);
    lier(base, t, A("type_base", "le_sgbd"), &x->sgbd);
    if (!c.longueur.empty()) texte_poser(base, t, A("type_base", "longueur"), c.longueur);
    if (!c.masque.empty()) texte_poser(base, t, A("type_base", "gabarit"), "'" + c.masque + "'");
    valeur_s2e_poser(x, x->car.type_base, t, c.type);
    return t;
}

void champ_finir(sdf_import_ctx* x)
{
    bd_base* base = x->base;
    const auto& c = x->champ;
    ii domaine{};
    // A field without DOMAIN is in long form and gets a domain of its own, named after it. One
    // with DOMAIN refers to another field's domain and creates only the item.
    if (c.domaine.empty()) {
        const ii type = type_base_assurer(x);
        bdut_add(base, &domaine, C("domaine"));
        texte_poser(base, domaine, A("domaine", "nom"), c.nom);
        if (!c.masque.empty()) texte_poser(base, domaine, A("domaine", "gabarit"), "'" + c.masque + "'");
        texte_poser(base, domaine, A("domaine", "longueur"), c.longueur);
        texte_poser(base, domaine, A("domaine", "nb_decimale"), c.decimales);
        entier_poser(base, domaine, A("domaine", "valeur_unif"), 1);
        lier(base, domaine, A("domaine", "le_type_base"), &type);
        lier(base, domaine, A("domaine", "le_projet"), &x->projet);
        lier(base, domaine, A("domaine", "le_sgbd"), &x->sgbd);
        valeur_s2e_poser(x, x->car.domaine, domaine, c.type);
    }
    ii item{};
    bdut_add(base, &item, C("item_commun"));
    texte_poser(base, item, A("item_commun", "nom"), c.nom);
    texte_poser(base, item, A("item_commun", "s_id_pont"), c.id);
    texte_poser(base, item, A("item_commun", "notice"), c.note);
    lier(base, item, A("item_commun", "le_projet"), &x->projet);
    if (!ii_est_nul(&domaine)) lier(base, item, A("item_commun", "le_domaine"), &domaine);
    else x->item_domaine[item.objet] = c.domaine;
    uint32_t date = 0;
    if (date_pont(c.date, c.heure, &date)) entier_poser(base, item, A("item_commun", "s_date_pont"), date);
}

void champ_propriete(sdf_import_ctx* x, int32_t code, const std::string& t)
{
    auto& c = x->champ;
    switch (code) {
    case 101: c.attrtype = nom_texte(x, t, L_NOMBRE); break;
    case 102: c.date = nom_texte(x, t, L_NOM); break;
    case 103: c.decimales = borner(t, L_NOMBRE); break;
    case 104: c.domaine = nom_texte(x, t, L_NOM); break;
    // The mask, like the length and the decimals, is only cut to its width: nom_texte would
    // replace blanks that belong to it.
    case 105: c.masque = borner(t, L_MASQUE); break;
    case 106: c.longueur = borner(t, L_NOMBRE); break;
    case 107: c.nom = nom_texte(x, t, L_NOM); break;
    case 108: c.id = nom_texte(x, t, L_NOM); break;
    case 109: c.heure = nom_texte(x, t, L_NOM); break;
    case 110: c.type = nom_texte(x, t, L_TYPE_S2E); break;
    default: break;
    }
}

/* ---- files, entity attributes ---- */

void table_assurer(sdf_import_ctx* x)
{
    auto& f = x->fichier;
    // Called from several places, so only the first call creates the table. By then the file's own
    // properties must be read, since later ones would not reach it.
    if (!ii_est_nul(&f.table)) return;
    bd_base* base = x->base;
    valeur_t nom(A("table", "nom"), f.nom), note(A("table", "notice"), f.note);
    table_creer(&f.table, &x->schema, &nom.v, nullptr, nullptr, &note.v);
    texte_poser(base, f.table, A("table", "id_pont"), f.id);
    uint32_t date = 0;
    if (date_pont(f.date, f.heure, &date)) entier_poser(base, f.table, A("table", "date_pont"), date);
    // A file without a type takes the REF entry of the value list.
    valeur_s2e_poser(x, x->car.table, f.table, f.type.empty() ? valeur(x, V_REF) : f.type);
}

void entattr_finir(sdf_import_ctx* x)
{
    auto& e = x->entattr;
    if (!e.en_attente) return;
    // Cleared at once so that the next call, from a relation or from the end of the file, does not
    // create the column a second time.
    e.en_attente = false;
    table_assurer(x);
    bd_base* base = x->base;
    const ii& table = x->fichier.table;
    valeur_t nom(A("colonne", "nom"), e.nom), note(A("colonne", "notice"), e.note);
    bd_valeur sequence{};
    // The new column goes after those the table already has, which keeps the order of the file.
    sequence_suivante_defaut(base, &table, A("table", "les_colonne"), &sequence);
    ii colonne{};
    colonne_creer(&colonne, &x->schema, &table, &nom.v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &note.v,
                  &sequence);
    texte_poser(base, colonne, A("colonne", "id_pont"), e.id);
    // An ordinary attribute ends here; only the key ones go on.
    if (egaux(e.cle, valeur(x, V_N))) return;
    ii cle{}, membre{};
    // The first key attribute creates the identifying key, and the following ones join it.
    cle_creer_si_absente(&cle, &x->schema, &table, nullptr, CLE_IDENTIFIANTE, 0);
    cle_colonne_ajouter(&membre, &x->schema, &cle, &colonne, nullptr, nullptr, nullptr);
    if (egaux(e.cle, valeur(x, V_Y))) return;
    // Plain key columns (Y) leave param_recher unset; PRV gives 0, and what remains, NXT among it,
    // gives 1.
    entier_poser(base, membre, A("comb_coln", "param_recher"), egaux(e.cle, valeur(x, V_PRV)) ? 0 : 1);
}

/* ---- relations, virtual attributes ---- */

void direction_assurer(sdf_import_ctx* x)
{
    auto& r = x->relation;
    // The direction is created once, at the first virtual attribute completed or at the end of the
    // relation, whichever comes first.
    if (!ii_est_nul(&r.direction)) return;
    table_assurer(x);
    bd_base* base = x->base;
    const ii& table = x->fichier.table;
    // EXTENDEDBY is declared by the parent, so it gets no connector: apparier_declarees later puts
    // it in the child's. Other types are child sides and open a connector, which waits for its
    // second direction.
    const bool extension = egaux(r.type, valeur(x, V_EXTENDEDBY));
    ii connecteur{};
    if (!extension) connecteur_creer(&connecteur, &x->schema, nullptr);
    valeur_t nom(A("direction", "nom"), r.nom);
    bd_valeur mn{}, mx{};
    // This side's own bounds: an optional relation has minimum 0, others 1, and the maximum is 1.
    // The MIN and MAX read from the file are kept in info for the other side.
    valeur_ident_set(&mn, r.optionnel ? "0" : "1");
    mn.type = A("direction", "conn_min")->pmtype;
    valeur_ident_set(&mx, "1");
    mx.type = A("direction", "conn_max")->pmtype;
    ii d{};
    direction_creer(&d, &x->schema, &table, nullptr, &nom.v, &mn, &mx, nullptr, nullptr,
                    extension ? nullptr : &connecteur, nullptr, nullptr);
    bd_mem_incr_decr(ctx(), &mn, 0);
    bd_mem_incr_decr(ctx(), &mx, 0);
    r.direction = d;
    entier_poser(base, d, A("direction", "est_enfant"), extension ? 0 : 1);
    entier_poser(base, d, A("direction", "extremite"), extension ? 1 : 0);
    if (extension) {
        // Temporary until sdf_directions_permanentes clears it.
        entier_poser(base, d, A("direction", "est_temporaire"), 1);
    } else {
        const bool inclut = egaux(r.type, valeur(x, V_INCLUDES));
        entier_poser(base, d, A("direction", "derive_tout"), inclut ? 1 : 0);
        // Exactly one of the two flags is set at this point; a key-dependent relation clears
        // copie_est_temp further down.
        entier_poser(base, d, A("direction", "copie_est_temp"), inclut ? 0 : 1);
    }
    uint32_t numero = 0;
    for (const ii& autre : membres(base, table, A("table", "les_direction")))
        if (!memes(autre, d)) numero = std::max(numero, entier(base, autre, A("direction", "numero")));
    entier_poser(base, d, A("direction", "numero"), numero + 1);
    texte_poser(base, d, A("direction", "notice"), r.note);
    texte_poser(base, d, A("direction", "id_pont"), r.id);
    // Must follow the flags above, or copie_est_temp would be set again. The cleared flag is also
    // what lets apparier_declarees choose this child.
    if (r.keydep) {
        ii cle{}, l{};
        cle_creer_si_absente(&cle, &x->schema, &table, nullptr, CLE_IDENTIFIANTE, 0);
        cle_connecteur_ajouter(&l, &x->schema, &cle, &d, nullptr);
        entier_poser(base, d, A("direction", "copie_est_temp"), 0);
    }
    sdf_relation_info info;
    info.autre_fichier = r.entite;
    // Only child sides keep bounds, since apparier_enfants reads them for children alone. The
    // file's M is stored as N.
    if (!extension) {
        info.min = r.min;
        info.max = egaux(r.max, valeur(x, V_M)) ? std::string("N") : r.max;
    }
    x->relations[d.objet] = info;
    // Each list has its own allocation, so its address holds when x->listes grows; both the
    // direction and r.lignes keep that raw pointer.
    x->listes.push_back(std::make_unique<std::vector<sdf_ventattr_ligne>>());
    r.lignes = x->listes.back().get();
    synon_info_liste_poser(base, &d, r.lignes);
}

void ventattr_finir(sdf_import_ctx* x)
{
    auto& v = x->ventattr;
    if (!v.en_attente) return;
    v.en_attente = false;
    // Must precede the push below, because creating the direction is what sets relation.lignes.
    direction_assurer(x);
    // The row starts with a null membre, which is how the completion knows that its column is
    // still to be derived.
    sdf_ventattr_ligne l{};
    str_ncpy(ctx(), l.entattr, v.entattr.c_str(), sizeof l.entattr);
    str_ncpy(ctx(), l.nom, v.nom.c_str(), sizeof l.nom);
    str_ncpy(ctx(), l.source, v.source.c_str(), sizeof l.source);
    x->relation.lignes->push_back(l);
}

void note_poser(sdf_import_ctx* x, const std::string& note)
{
    if (note.empty()) return;
    // The note goes to the working record of the kind being read. That record has not become an
    // occurrence yet, so the note is written when it does.
    switch (x->genre) {
    case 100: x->champ.note = note; break;
    case 200: x->fichier.note = note; break;
    case 300: x->entattr.note = note; break;
    case 400: x->relation.note = note; break;
    default: return;            /* a virtual attribute's note, or one between records */
    }
    // Set only when the note was kept, not when it was empty or had no record to go to.
    x->note_lue = true;
}

}  // namespace

sdf_import_ctx* sdf_import_courant() { return courant().get(); }

sdf_import_ctx* sdf_import_preparer(bd_base* base, const ii& schema, const std::string& remplacement)
{
    // Replaces any context still held, so a pointer taken from an earlier call must no longer be
    // used.
    courant() = std::make_unique<sdf_import_ctx>();
    sdf_import_ctx* x = courant().get();
    x->base = base;
    x->schema = schema;
    x->remplacement = remplacement;
    lien(base, schema, A("repres_velq", "le_projet"), &x->projet);
    lien(base, schema, A("repres_velq", "le_sgbd"), &x->sgbd);
    // Needs the project, so it comes after the links above. A characteristic left null makes
    // valeur_s2e_poser do nothing.
    synon_caracteristiques_trouver(base, &x->car, &x->projet);
    // Loaded in the order of the V_ indexes, which valeur uses directly as positions.
    for (uint32_t i = 0; i <= V_REF; ++i) x->valeurs.push_back(liste(SYN_LISTE_VALEURS, i));
    sdf_import_en_cours = 1;
    return x;
}

void sdf_import_liberer()
{
    sdf_import_ctx* x = courant().get();
    if (x) {
        // Directions hold raw pointers to lists owned by the context, so each is detached before
        // the reset frees them. The repository must therefore still be open at this point.
        for (const auto& [objet, info] : x->relations) {
            ii d{};
            d.objet = objet;
            synon_info_liste_poser(x->base, &d, nullptr);
        }
    }
    courant().reset();
    sdf_import_en_cours = 0;
}

void sdf_action(sdf_import_ctx* x, int32_t code, const std::string& t)
{
    // Notes share one code for every kind of record; x->genre, set by the record codes below, says
    // whose it is.
    if (code == 1000) {
        note_poser(x, t);
        return;
    }
    switch (code) {
    case 100: x->champ = {}; x->genre = 100; return;
    // Genre 2000 means between records: a note arriving now is dropped.
    case 111: champ_finir(x); x->genre = 2000; return;
    case 200:
        x->fichier = {};
        // Also drops a pending attribute, so nothing passes from one file to the next.
        x->entattr = {};
        x->aucun_fichier = false;
        x->genre = 200;
        return;
    case 201: x->fichier.date = nom_texte(x, t, L_NOM); return;
    case 202: x->fichier.nom = nom_texte(x, t, L_NOM); return;
    case 203: x->fichier.id = nom_texte(x, t, L_NOM); return;
    case 204: x->fichier.type = nom_texte(x, t, L_TYPE); return;
    case 205: x->fichier.heure = nom_texte(x, t, L_NOM); return;
    case 206:
        // The last attribute has no successor to finish it, so the end of the file does.
        // table_assurer still follows, for a file without attributes.
        entattr_finir(x);
        table_assurer(x);
        x->genre = 2000;
        return;
    case 300:
        entattr_finir(x);
        x->entattr = {};
        // An attribute for which no key code arrives is an ordinary column.
        x->entattr.cle = valeur(x, V_N);
        x->entattr.en_attente = true;
        x->genre = 300;
        return;
    case 301: x->entattr.cle = borner(t, L_CLE); return;
    case 302: x->entattr.nom = nom_texte(x, t, L_NOM); return;
    case 303: x->entattr.id = nom_texte(x, t, L_NOM); return;
    case 400:
        // The first relation closes the file's last attribute. From here the table exists, so the
        // relation has an owner.
        entattr_finir(x);
        table_assurer(x);
        x->relation = {};
        x->ventattr = {};
        x->genre = 400;
        return;
    case 401: x->relation.entite = nom_texte(x, t, L_NOM); return;
    case 402: x->relation.keydep = egaux(t, valeur(x, V_Y)); return;
    case 403: x->relation.max = borner(t, L_NOMBRE); return;
    case 404: x->relation.min = borner(t, L_NOMBRE); return;
    case 405: x->relation.nom = nom_texte(x, t, L_NOM); return;
    case 406: x->relation.id = nom_texte(x, t, L_NOM); return;
    case 407: x->relation.optionnel = egaux(t, valeur(x, V_Y)); return;
    case 408: x->relation.type = borner(t, L_TYPE); return;
    case 409:
        // Called first on its own because a relation without virtual attributes must still become
        // a direction; ventattr_finir then adds the last row, if one is pending.
        direction_assurer(x);
        ventattr_finir(x);
        x->genre = 2000;
        return;
    case 500:
        // Each new row closes the one before it. With two rows, the first 500 finds nothing
        // pending, the second creates the direction and stores row one, and 409 stores row two.
        ventattr_finir(x);
        x->ventattr = {};
        x->ventattr.en_attente = true;
        x->genre = 500;
        return;
    case 501: x->ventattr.entattr = nom_texte(x, t, L_NOM); return;
    case 502: x->ventattr.nom = nom_texte(x, t, L_NOM); return;
    case 503: x->ventattr.source = nom_texte(x, t, L_NOM); return;
    default:
        // Codes 101 to 110 are field properties; any other unknown code is ignored without a
        // message.
        if (code > 100 && code < 111) champ_propriete(x, code, t);
        return;
    }
}

/*
** modeller/targethost/commands/cible_valider.cpp  --  Target System Plug-In > Validate: the command, its report, the name checks
**
** The host opens the driver without templates, writes the report's opening
** and hands over to the library, which runs the checks its DBMS needs
** through the host's services with its own limits.  Every message goes
** through one writer, which groups them under section titles and under an
** error part and a warning part.  Names that come from the model are
** written as texts, never as formats.
**
** Interface (cible_hote.h):  cible_valider (on a schema, on a diagram window)
**           (cible_valider.h):  valid_executer, valid_nom_code, valid_nom_code_unique,
**                               valid_message_ecrire
*/
#include "modeller/targethost/cible_valider.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"
#include "modeller/targethost/valid_int.h"

#include "modeller/relational/edition.h"
#include "modeller/shell/voisins.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Values are positions in the LISTE_VALIDATION resource, so they must follow its order. 1 and 2
// have a second role: held in valid_severity, they mean that the error or warning heading is still
// to be written.
enum : int32_t { V_CADRE = 0, V_ERREURS = 1, V_AVERTISSEMENTS = 2, V_CLES = 3, V_NOMS = 4, V_MANQUANT = 5,
                 V_TROP_LONG = 6, V_CARACTERES = 7, V_RESERVE = 8, V_DEJA = 9 };

// Text is dropped when the report is not open. The length is passed explicitly, so a percent sign
// in a model name stays plain text.
void ecrire(cible_descripteur* d, const std::string& t)
{
    if (es_est_ouvert(&d->valid_flux)) es_ecrire(hote::ctx(), &d->valid_flux, t.data(), t.size());
}

/* A text of the resources, "$n" read as a line end. */
std::string texte_message(cible_descripteur* d, int32_t n)
{
    // Numbers from 1000 up belong to the target library's own list: 1003 reads entry 3 of
    // LISTE_LIB_VALIDATION through lib_handle, while 3 reads the host's entry 3.
    std::string t = n >= 1000 ? hote::liste(LISTE_LIB_VALIDATION, uint32_t(n - 1000), d->lib_handle)
                              : hote::liste(LISTE_VALIDATION, uint32_t(n));
    std::string r;
    for (size_t i = 0; i < t.size(); ++i) {
        // Just the pair "$n" is converted; a "$" before another letter, or as the last character,
        // is copied unchanged.
        if (t[i] == '$' && i + 1 < t.size() && t[i + 1] == 'n') {
            r += '\n';
            ++i;
        } else {
            r += t[i];
        }
    }
    return r;
}

// Wraps title n in the frame text by replacing its first "%0". A frame without that mark is
// written as it stands, without the title.
void cadre(cible_descripteur* d, int32_t n)
{
    std::string f = texte_message(d, V_CADRE);
    std::string titre = texte_message(d, n);
    size_t p = f.find("%0");
    if (p != std::string::npos) f.replace(p, 2, titre);
    ecrire(d, f);
}

std::string mot(cible_descripteur* d, int32_t genre, bool majuscule)
{
    char m[241];
    cible_mot_objet(d, m, sizeof m, genre, 0);
    std::string t = m;
    // The cast matters: toupper is undefined for a negative char, which an accented letter can be.
    if (majuscule && !t.empty()) t[0] = char(std::toupper(static_cast<unsigned char>(t[0])));
    return t;
}

// Prefers nom_code and falls back to nom when that attribute is missing from the class or null, so
// that an object reported for having no code can still be named.
std::string nom_ou_nom_code(bd_base* db, const ii* o)
{
    const meta_attr* nc = hote::attr_de(db, o, "nom_code");
    if (nc && !hote::nul(db, o, nc)) return hote::texte(db, o, nc);
    return hote::texte(db, o, hote::attr_de(db, o, "nom"));
}

/* An object's name with its owner, as the report shows it. */
std::string nom_affiche(cible_descripteur* d, const ii* o)
{
    const hote::meta_hote& m = hote::m();
    bd_base* db = d->db;
    std::string nom = nom_ou_nom_code(db, o);
    const meta_comp* c = ii_to_pmcomp(db, o->objet);
    ii p{};
    if (c == m.part) {
        // A partition hangs from a table, an index or a tablespace, tried in that order; the first
        // join that succeeds gives the word in parentheses. Partition P1 of table T reads as the
        // word for a table in parentheses, then T.P1.
        int32_t genre = -1;
        if (hote::joindre(db, o, m.part_le_table, &p)) genre = CIBLE_TABLE;
        else if (hote::joindre(db, o, m.part_le_index, &p)) genre = CIBLE_INDEX;
        else if (hote::joindre(db, o, m.part_le_tablespace, &p)) genre = CIBLE_TABLESPACE;
        if (genre < 0) return nom;
        return "(" + mot(d, genre, false) + ")" + nom_ou_nom_code(db, &p) + "." + nom;
    }
    if (c == m.index) {
        ii k{};
        // An index has no direct link to its table here: the path goes through its combinaison,
        // and if either join fails the bare name is returned.
        if (hote::joindre(db, o, m.index_le_combinaison, &k) && hote::joindre(db, &k, m.combinaison_le_table, &p))
            return nom_ou_nom_code(db, &p) + "." + nom;
        return nom;
    }
    // Any other class is qualified by its table if it has a le_table attribute that leads
    // somewhere; columns and triggers need no case of their own.
    const meta_attr* t = hote::attr_de(db, o, "le_table");
    if (t && hote::joindre(db, o, t, &p)) return nom_ou_nom_code(db, &p) + "." + nom;
    return nom;
}

// Orders the name lists by owner, then by name without regard to case. Kind and object are left
// out, so two kinds sharing a list clash when owner and name agree, and T1 equals t1. Searching
// and inserting both depend on this one order.
int comparer_entree(const void* a, const void* b)
{
    auto x = static_cast<const cible_nom_valide*>(a);
    auto y = static_cast<const cible_nom_valide*>(b);
    if (x->proprietaire != y->proprietaire) return x->proprietaire < y->proprietaire ? -1 : 1;
    const char* nx = x->nom ? static_cast<const char*>(mm_ptr(hote::ctx(), x->nom)) : "";
    const char* ny = y->nom ? static_cast<const char*>(mm_ptr(hote::ctx(), y->nom)) : "";
    return strcasecmp(nx, ny);
}

bool car_permis(const cible_descripteur* d, char c, bool premier)
{
    unsigned char u = static_cast<unsigned char>(c);
    // The test against 0x80 keeps the locale from admitting accented letters; those pass through
    // ident_extra_chars or not at all.
    if (u < 0x80 && (std::isalpha(u) || c == '_')) return true;
    if (!premier && u < 0x80 && std::isdigit(u)) return true;
    // The extra characters are accepted in first position too. The test on c is needed because
    // strchr would find the string's own terminator for a zero character.
    return d->ident_extra_chars && c && std::strchr(d->ident_extra_chars, c);
}

// Binary search, which needs reserved_words sorted in strcasecmp order. With 5 words the first
// probe is index 2; a smaller name then leaves 0 to 1 and probes 0. A count of zero starts with
// haut at -1 and finds nothing.
bool reserve(const cible_descripteur* d, const std::string& nom)
{
    // Comparison stops at the first 128 bytes of the name.
    std::string cle = nom.substr(0, 128);
    int32_t bas = 0, haut = d->nb_reserved_words - 1;
    while (d->reserved_words && bas <= haut) {
        int32_t milieu = (bas + haut) / 2;
        int c = strcasecmp(cle.c_str(), d->reserved_words[milieu]);
        if (c == 0) return true;
        if (c < 0) haut = milieu - 1;
        else bas = milieu + 1;
    }
    return false;
}

// Returns null when the library gives no rules or the kind is outside the table; callers treat
// that like a rule with no flags, meaning no check.
const cible_valid_regle* regle(const cible_descripteur* d, int32_t genre)
{
    return d->valid_rules && genre >= 0 && genre < CIBLE_NB_REGLES_VALID ? &d->valid_rules[genre] : nullptr;
}

void verifier(cible_descripteur* d, ii o, int32_t genre, const ii* proprietaire)
{
    const cible_valid_regle* r = regle(d, genre);
    if (r && r->flags) valid_nom_code(d, &o, genre, r, proprietaire);
}

// The rule is looked up once for the whole list, whereas the owner is joined object by object. An
// object without an owner is checked with a null one.
void verifier_tous(cible_descripteur* d, const std::vector<ii>& objets, int32_t genre, const meta_attr* lien_proprio)
{
    const cible_valid_regle* r = regle(d, genre);
    if (!r || !r->flags) return;
    for (ii o : objets) {
        ii p{};
        bool a = lien_proprio && hote::joindre(d->db, &o, lien_proprio, &p);
        valid_nom_code(d, &o, genre, r, a ? &p : nullptr);
    }
}

}  // namespace

// Headings appear lazily, on a change of section. Starting from valid_severity 1, a message in
// section 4 writes the error heading, sets CIBLE_OPT_ERREURS, writes heading 4 and stores 4; a
// second one in section 4 adds its line alone. Sections 1 and 2 must not be passed, since they are
// the pending states. Section -1 has no heading of its own.
void valid_message_ecrire(cible_descripteur* d, const ii* occ, int32_t section, int32_t genre, int32_t message)
{
    if (section != d->valid_severity) {
        if (d->valid_severity == 1) {
            cadre(d, V_ERREURS);
            d->options |= CIBLE_OPT_ERREURS;
        } else if (d->valid_severity == 2) {
            cadre(d, V_AVERTISSEMENTS);
            d->options |= CIBLE_OPT_AVERTISSEMENTS;
        }
        if (section != -1) cadre(d, section);
        d->valid_severity = section;
    }
    std::string ligne;
    // Each part is optional: a kind of -1 drops the leading word, a null object drops the name,
    // and a message of -1 just ends the line. With a real message no space or line end is added,
    // so the resource text has to carry them.
    if (genre >= 0) ligne += mot(d, genre, true) + " ";
    if (occ && !ii_est_nul(occ)) ligne += nom_affiche(d, occ);
    ligne += message >= 0 ? texte_message(d, message) : std::string("\n");
    ecrire(d, ligne);
}

// Reports at most one fault per name, in the order missing, too long, bad character, reserved,
// duplicate. A name that fails an earlier test returns before the uniqueness check and so is never
// entered in the list.
void valid_nom_code(cible_descripteur* d, ii* occ, int32_t genre, const cible_valid_regle* r, const ii* proprietaire)
{
    if (!r || !r->flags) return;
    const meta_attr* nc = hote::attr_de(d->db, occ, "nom_code");
    // A missing code is reported for any rule with a flag set, even without CIBLE_VALID_NOM.
    if (!nc || hote::nul(d->db, occ, nc)) {
        valid_message_ecrire(d, occ, V_NOMS, genre, V_MANQUANT);
        return;
    }
    std::string nom = hote::texte(d->db, occ, nc);
    if (r->flags & CIBLE_VALID_NOM) {
        // The rule's own limit wins over the descriptor's general one; if the result is 0, length
        // is not checked.
        int32_t maximum = r->longueur_max ? int32_t(r->longueur_max) : d->max_name_len;
        int32_t message = -1;
        if (maximum > 0 && int32_t(str_nb_char(hote::ctx(), nom.c_str())) > maximum) message = V_TROP_LONG;
        // The condition on message both skips this scan for a name already too long and stops it
        // at the first character refused.
        for (size_t i = 0; message < 0 && i < nom.size(); ++i)
            if (!car_permis(d, nom[i], i == 0)) message = V_CARACTERES;
        if (message < 0 && reserve(d, nom)) message = V_RESERVE;
        if (message >= 0) {
            valid_message_ecrire(d, occ, V_NOMS, genre, message);
            return;
        }
    }
    if (r->espace_noms) valid_nom_code_unique(d, occ, genre, r, proprietaire, nom.c_str());
}

// Keeps one sorted list per namespace and reports a name already in it. espace_noms is the byte
// offset, inside the descriptor, of the list's handle; kinds given the same offset share one
// namespace. Offset 0 means that no uniqueness is required.
void valid_nom_code_unique(cible_descripteur* d, ii* occ, int32_t genre, const cible_valid_regle* r,
                           const ii* proprietaire, const char* nom)
{
    if (!r || !r->espace_noms || !nom) return;
    hmem liste = 0;
    std::memcpy(&liste, reinterpret_cast<const char*>(d) + r->espace_noms, sizeof liste);
    // A handle of 0 means no list was set up, and the check is skipped.
    if (!liste) return;
    contexte_module* ctx = hote::ctx();
    cible_nom_valide cle{};
    cle.genre = genre;
    cle.objet = occ->objet;
    // Objects without an owner all take 0 and therefore compete with one another.
    cle.proprietaire = proprietaire && !ii_est_nul(proprietaire) ? proprietaire->objet : 0;
    size_t n = std::strlen(nom);
    // The entry outlives the caller's string, so the name is copied, terminator included, into a
    // block of its own.
    cle.nom = mm_alloc(ctx, tag4("VNOM"), n + 1, 0);
    std::memcpy(mm_ptr(ctx, cle.nom), nom, n + 1);
    uint32_t i = 0;
    // On a match i is the entry found; otherwise it is where the new entry must go to keep the
    // list sorted. The copied name is released on a match, as no entry will hold it.
    if (vec_trouver_dicho(ctx, liste, &cle, comparer_entree, &i)) {
        mm_decr_refc(ctx, cle.nom);
        cible_nom_valide autre = *static_cast<const cible_nom_valide*>(vec_get_ptr(ctx, liste, i));
        // The later object gets the message and the earlier one is named after it. The first entry
        // stays in the list, so a third object of that name is also reported against the first.
        valid_message_ecrire(d, occ, V_NOMS, genre, V_DEJA);
        ii o{};
        o.type = occ->type;
        ii_poser(&o, autre.objet);
        ecrire(d, mot(d, autre.genre, false) + " " + nom_affiche(d, &o) + "\n");
        return;
    }
    // The list's entry takes over the name block, which is why it is not released here.
    vec_inserer(ctx, liste, int32_t(i), &cle);
}

// Walks the project, the schema, the target and then each table with its parts. The order matters
// for duplicates: whichever object comes second is the one reported. Kinds whose rule has no flags
// are passed over.
void valid_executer(cible_descripteur* d)
{
    const hote::meta_hote& m = hote::m();
    bd_base* db = d->db;
    verifier_tous(d, hote::voisins(db, &d->project_ii, m.projet_les_user, m.user_nom), CIBLE_USER, nullptr);
    std::vector<ii> bases = hote::voisins(db, &d->schema_ii, m.schema_les_database);
    // One database is checked, the first linked to the schema.
    if (!bases.empty()) verifier(d, bases.front(), CIBLE_DATABASE, nullptr);
    verifier_tous(d, hote::voisins(db, &d->schema_ii, m.schema_les_tablespace, m.tablespace_nom), CIBLE_TABLESPACE, nullptr);
    verifier_tous(d, hote::voisins(db, &d->schema_ii, m.schema_les_file, hote::attr("file", "nom")), CIBLE_FILE, nullptr);
    verifier_tous(d, hote::voisins(db, &d->schema_ii, m.schema_les_stogroup, hote::attr("stogroup", "nom")), CIBLE_STOGROUP,
                  nullptr);
    verifier_tous(d, hote::voisins(db, &d->schema_ii, m.schema_les_part), CIBLE_PARTITION, nullptr);
    // A base type is checked only if it is also found in types_base; other types recorded under
    // the target are left out.
    if (const cible_valid_regle* r = regle(d, CIBLE_TYPE_BASE); r && r->flags)
        for (ii t : hote::voisins(db, &d->target_ii, m.sgbd_les_type_base, m.type_base_nom))
            if (cible_type_trouver(d->types_base, hote::texte(db, &t, m.type_base_nom).c_str(), nullptr))
                valid_nom_code(d, &t, CIBLE_TYPE_BASE, r, nullptr);
    if (const cible_valid_regle* r = regle(d, CIBLE_DOMAINE); r && r->flags)
        for (ii dom : hote::voisins(db, &d->target_ii, m.sgbd_les_domaine, m.domaine_nom)) {
            ii tb{};
            // A domain bearing exactly the name of its base type is skipped; the comparison is
            // case sensitive.
            if (hote::joindre(db, &dom, m.domaine_le_type_base, &tb) &&
                hote::texte(db, &dom, m.domaine_nom) == hote::texte(db, &tb, m.type_base_nom))
                continue;
            valid_nom_code(d, &dom, CIBLE_DOMAINE, r, nullptr);
        }
    for (ii t : valid_tables(d)) {
        ii proprio{};
        // The table's owner is handed down to its columns, keys, triggers and checks, which are
        // thus compared within that owner.
        bool a_proprio = hote::joindre(db, &t, m.table_le_user, &proprio);
        const ii* p = a_proprio ? &proprio : nullptr;
        bool vue = hote::vrai(db, &t, m.table_est_vue);
        verifier(d, t, vue ? CIBLE_VUE : CIBLE_TABLE, p);
        if (vue) continue;
        for (ii c : hote::voisins(db, &t, m.table_les_colonne, m.colonne_sequence)) verifier(d, c, CIBLE_COLONNE, p);
        for (ii k : hote::voisins(db, &t, m.table_les_combinaison, m.combinaison_nom)) {
            // Category 0 is a key, primary when its number is 0 and unique otherwise; 1 is a
            // foreign key. Other categories get no name check, but the index joined below is still
            // checked.
            uint32_t cat = hote::entier(db, &k, m.combinaison_categorie);
            if (cat == 0) verifier(d, k, hote::entier(db, &k, m.combinaison_no_cle) == 0 ? CIBLE_CLE_PRIMAIRE : CIBLE_CLE_UNIQUE, p);
            else if (cat == 1) verifier(d, k, CIBLE_CLE_ETRANGERE, p);
            ii index{};
            if (hote::joindre(db, &k, m.combinaison_le_index, &index)) {
                ii pi{};
                // An index is checked under its own owner, which may differ from the table's, or
                // under none.
                bool a = hote::joindre(db, &index, m.index_le_user, &pi);
                verifier(d, index, CIBLE_INDEX, a ? &pi : nullptr);
            }
        }
        for (ii a : hote::voisins(db, &t, m.table_les_action, m.action_nom)) verifier(d, a, CIBLE_TRIGGER, p);
        for (ii c : hote::voisins(db, &t, m.table_les_contrainte, m.contrainte_nom)) verifier(d, c, CIBLE_CHECK, p);
    }
    verifier_tous(d, valid_procedures(d), CIBLE_PROCEDURE, m.procedure_le_user);
    verifier_tous(d, hote::voisins(db, &d->schema_ii, m.schema_les_sequence), CIBLE_SEQUENCE, m.sequence_le_user);
    verifier_tous(d, hote::voisins(db, &d->project_ii, m.projet_les_rule), CIBLE_RULE, nullptr);
    verifier_tous(d, hote::voisins(db, &d->project_ii, m.projet_les_defaut), CIBLE_DEFAUT, nullptr);
}

void cible_valider(bd_base* base, const ii* schema)
{
    cible_descripteur* d = cible_pilote_ouvrir(base, schema, 0);
    if (!d) return;
    contexte_module* ctx = hote::ctx();
    // Registered as soon as the driver is open, so that the early return below and any exception
    // also close it. The types are closed before the driver, whose descriptor holds their handle.
    a_la_sortie fermer([&] {
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        /* The programs stay the relational module's, which rebuilds them when stale. */
        d->tables_prog = d->procs_prog = nullptr;
        cible_pilote_fermer(d);
    });
    /* The libraries walk the schema's tables (views among them, told by
    ** est_vue) and procedures through these. */
    d->tables_prog = prog_prepare_get(7);
    d->procs_prog = prog_prepare_get(8);
    const hote::meta_hote& m = hote::m();
    std::string nom_cible = hote::texte(base, &d->target_ii, m.sgbd_nom);
    // The schema's local name is preferred, with the general name used when it is empty.
    std::string nom_schema = hote::texte(base, schema, m.schema_s_nom_local);
    if (nom_schema.empty()) nom_schema = hote::texte(base, schema, m.schema_nom);
    std::string titre = hote::liste_fmt(LISTE_DDL, DDL_VALID_TITRE, nom_cible.c_str(), nom_schema.c_str());
    std::replace(titre.begin(), titre.end(), '/', '_');
    // If the report cannot be opened the command ends without a closing message; the guard still
    // closes the driver.
    if (es_ouvrir2(ctx, nullptr, &d->valid_flux, ES_RAPPORT, 0, nullptr, titre.c_str()) != 0) return;
    // Must precede the first message: it arms the error heading that valid_message_ecrire writes
    // when something is reported.
    d->valid_severity = 1;
    /* The value is tested as it is stored: a null flag reads as 0. */
    if (hote::entier(base, schema, m.schema_s_cle_genere) == 0) valid_message_ecrire(d, nullptr, -1, -1, V_CLES);
    if (d->validate) d->validate(d);
    es_fermer2(ctx, &d->valid_flux);
    // Errors take precedence over warnings. Both bits are set by valid_message_ecrire, so the
    // verdict reflects what was actually reported.
    uint32_t n = (d->options & CIBLE_OPT_ERREURS) ? DDL_VALID_ERREURS
                 : (d->options & CIBLE_OPT_AVERTISSEMENTS) ? DDL_VALID_AVERTISSEMENTS : DDL_VALID_CORRECT;
    hote::message(hote::liste(LISTE_DDL, n), 1);
}

void cible_valider(fen_repres* f)
{
    if (!f || !f->base) return;
    cible_valider(f->base, &f->repres);
}

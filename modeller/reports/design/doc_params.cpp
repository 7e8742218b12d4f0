/*
** modeller/reports/design/doc_params.cpp  --  design-document parameters: sections, header codes, the file
**
** The section rows come from the kind's string list (five ";"-separated
** fields a row); only their flags travel in a parameter file, the names
** are always the list's, so a file never renames a section.  The tree shows
** a copy of some rows: expanding and collapsing change only that copy, the
** included flags are kept in both.
**
** Interface (documents.h):  doc_sections_charger, doc_sections_visibles, doc_section_deplier,
**                           doc_inclusions_copier, bandeau_champs_lister, bandeau_decoder,
**                           bandeau_coder, bandeau_code_ajouter, bandeau_champ_code,
**                           doc_params_ecrire, doc_params_valeurs_ecrire, doc_params_sauver_dlg,
**                           doc_params_lire, doc_params_valeurs_lire, doc_params_fermer_confirmer
** Calls:  platform/base (files, choosers, conversions, formatter, alerts), modeller/shell (texts)
*/
#include "modeller/reports/design/doc_int.h"
#include "modeller/reports/rapport_int.h"

#include "modeller/shell/textes_meta.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "platform/base/val_types.h"

#include <cstring>

using namespace doc;

namespace {

/* The field codes, in the order of the labels of list 21714. */
constexpr char CODES[] = {'c', '<', '>', 'f', 'j', 'm', 'v', 'a', 'h', 'd', 'p', 'r', 's'};
// A char is one byte, so sizeof gives the number of codes, 13. A new code needs its label at the
// same position in the list, since codes and labels are paired by index alone.
constexpr uint32_t NB_CODES = sizeof CODES;
/* A value line of the file. */
constexpr size_t LIGNE = 256;
/* The display text and the code of a header are kept within this many bytes:
** a code stored whole in its file line, never cut in a literal. */
constexpr size_t BANDEAU_MAX = DOC_NOM_MAX;

// Falls back to the concept's own name when it has no resource list or the list gives an empty
// text; an unknown concept gives an empty string.
std::string libelle_concept(const char* nom)
{
    const meta_comp* c = shell::comp_si(nom);
    std::string s = c && c->no_ressource ? shell::liste(c->no_ressource, 0) : "";
    return s.empty() && c && c->nom ? c->nom : s;
}

/* Cut after a whole character, at most `max` bytes. */
std::string borner(const std::string& s, size_t max)
{
    if (s.size() <= max) return s;
    // The test looks at the first byte left out. If that byte continues a character, the cut moves
    // back to the character's lead byte, so the whole character goes: a two-byte character at
    // bytes 239 and 240 with max 240 leaves 239 bytes.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// Splits a row such as "Title;1;1;1;0" into name, level 1, collapsed, has children, not included.
// The index does not come from the text: it is the row's place in the list, given by the caller.
doc_section section_de(const std::string& entree, uint32_t index)
{
    doc_section s;
    std::vector<std::string> champs;
    size_t debut = 0;
    for (;;) {
        size_t fin = entree.find(';', debut);
        champs.push_back(entree.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    // A short row gets empty strings for its absent fields and a long one loses the surplus, so
    // the fixed indexes 1 to 4 below exist whatever the text holds.
    champs.resize(5);
    s.nom = borner(champs[0], DOC_NOM_MAX);
    uint32_t v = 0;
    str_to_uint(ctx(), &v, champs[1].c_str());
    s.niveau = v;
    // The pointers follow the order of fields 2, 3 and 4; reordering them would swap the flags.
    int32_t* drapeaux[3] = {&s.replie, &s.a_enfants, &s.inclus};
    for (int i = 0; i < 3; ++i) {
        uint32_t b = 0;
        str_to_bool(ctx(), &b, champs[size_t(2 + i)].c_str());
        *drapeaux[i] = b ? 1 : 0;
    }
    s.index = index;
    return s;
}

/* The name of row `index` of a kind's list: its first field. */
std::string nom_de_ligne(uint32_t liste, uint32_t index)
{
    // Without a ";" find gives npos, and substr then takes the whole row as the name.
    const std::string e = shell::liste(liste, index);
    return borner(e.substr(0, e.find(';')), DOC_NOM_MAX);
}

/* ---- values of the file ---- */

void ecrire_texte(fichier* f, const char* texte) { fic_ecrire_str(ctx(), f, texte); }
// The number writers go through typed conversions, and the reader must use the matching one for
// the same line: str_to_uint here, str_to_udint for the row count, str_to_bool for flags.
void ecrire_uint(fichier* f, uint32_t v)
{
    char t[STR_TAILLE_VALEUR] = "";
    // Only the low 16 bits are written. The list numbers 21710 and 21711 that mark the kind fit in
    // that range.
    uint32_t mot = v & 0xFFFF;
    uint_to_str(ctx(), t, &mot);
    ecrire_texte(f, t);
}
void ecrire_udint(fichier* f, uint32_t v)
{
    char t[STR_TAILLE_VALEUR] = "";
    udint_to_str(ctx(), t, &v);
    ecrire_texte(f, t);
}
void ecrire_bool(fichier* f, int32_t b)
{
    char t[STR_TAILLE_VALEUR] = "";
    // Flags are held as int32_t; any nonzero value is reduced to 1 before the conversion.
    uint32_t v = b ? 1 : 0;
    bool_to_str(ctx(), t, &v);
    ecrire_texte(f, t);
}

/* One line through a conversion: 0 when the line reads and converts.  The
** end of the data raises, as every read of the file does. */
int lire_valeur(fichier* f, int (*conv)(contexte_module*, void*, const char*), void* valeur)
{
    char ligne[LIGNE];
    fic_lire_str(ctx(), f, ligne, sizeof ligne);
    return conv(ctx(), valeur, ligne);
}

// The caller owns the result and gives it back with fic_liberer_attr; both choosers do so before
// testing whether the user cancelled.
fic_attr* types_fichier() { return fic_charger_attr2(ctx(), nullptr, LISTE_DOC_FICHIER); }

}  // namespace

/* ---- sections --------------------------------------------------------------- */

void doc_sections_charger(doc_params* p, uint32_t liste)
{
    // Row i gets index i, which doc_section_deplier relies on to find a shown row's children in
    // sections. The visible copy is not rebuilt here; that takes a call to doc_sections_visibles.
    p->sections.clear();
    const uint32_t nb = sys_get_str_nb2(ctx(), nullptr, liste);
    for (uint32_t i = 0; i < nb; ++i) p->sections.push_back(section_de(shell::liste(liste, i), i));
}

void doc_sections_visibles(doc_params* p)
{
    p->visibles.clear();
    // The deepest level that may appear next. For levels 0 (collapsed), 1, 0 (open), 1: the first
    // row leaves the limit at 0, so the level 1 row is skipped; the third raises it to 1, so the
    // last row shows. Skipped rows do not change the limit, which keeps whole subtrees hidden.
    uint32_t limite = 0;
    for (const doc_section& s : p->sections) {
        if (s.niveau > limite) continue;
        p->visibles.push_back(s);
        limite = s.niveau + (s.replie ? 0 : 1);
    }
}

// Toggles one row of the visible copy. Here position counts shown rows, while s.index counts rows
// of the full list; the two differ as soon as something above is collapsed. A position past the
// end is ignored.
void doc_section_deplier(doc_params* p, uint32_t position)
{
    if (position >= p->visibles.size()) return;
    doc_section& s = p->visibles[position];
    const bool ouvrir = s.replie != 0;
    s.replie = ouvrir ? 0 : 1;
    // The level is copied and the flag changed before the vector is altered, because insert and
    // erase may invalidate the reference s.
    const uint32_t niveau = s.niveau;
    if (ouvrir) {
        std::vector<doc_section> enfants;
        // Rows are stored parent first, so the subtree starts just after the row and ends at the
        // first row of the same or a lower level. Only the next level down is inserted; deeper
        // rows are passed over.
        for (size_t i = size_t(s.index) + 1; i < p->sections.size(); ++i) {
            const doc_section& r = p->sections[i];
            if (r.niveau <= niveau) break;
            if (r.niveau == niveau + 1) enfants.push_back(r);
        }
        p->visibles.insert(p->visibles.begin() + position + 1, enfants.begin(), enfants.end());
        return;
    }
    // Finds the end of the shown subtree. With levels 1, 2, 3, 2, 1 and position 0, fin stops at 4
    // and rows 1 to 3 are erased. If nothing deeper follows, the erased range is empty.
    size_t fin = size_t(position) + 1;
    while (fin < p->visibles.size() && p->visibles[fin].niveau > niveau) ++fin;
    p->visibles.erase(p->visibles.begin() + position + 1, p->visibles.begin() + long(fin));
}

void doc_inclusions_copier(doc_params* p)
{
    // Both kinds share one array: ADM rows take entries 0 to 45 and ISM rows 46 to 93, so ISM row
    // 3 is entry 49. doc_inclus computes the same offset, and the two must change together.
    const uint32_t base = p->adm ? 0 : DOC_NB_ADM;
    const uint32_t nb = p->adm ? DOC_NB_ADM : DOC_NB_ISM;
    for (size_t i = 0; i < p->sections.size() && i < nb; ++i) p->inclusions[base + i] = p->sections[i].inclus ? 1 : 0;
}

/* ---- header and footer -------------------------------------------------------- */

std::vector<std::string> bandeau_champs_lister(uint32_t liste, const ii*)
{
    // The coder and the decoder both take their labels from here, so a field's label is recognised
    // in the text exactly as it was shown.
    const std::string projet = libelle_concept("projet"), schema = libelle_concept("repres_velq");
    std::vector<std::string> v;
    const uint32_t nb = sys_get_str_nb2(ctx(), nullptr, liste);
    for (uint32_t i = 0; i < nb; ++i)
        v.push_back(str_fmt_texte(ctx(), shell::liste(liste, i).c_str(), projet.c_str(), schema.c_str()));
    return v;
}

// An index past the last code gives 0, which is not a field code.
char bandeau_champ_code(uint32_t index) { return index < NB_CODES ? CODES[index] : 0; }

void bandeau_code_ajouter(const std::vector<std::string>& libelles, std::string* texte, char code)
{
    // A code that is not in the table, or has no label in the list, adds nothing to the text.
    for (uint32_t i = 0; i < NB_CODES && i < libelles.size(); ++i)
        if (CODES[i] == code) {
            texte->append(libelles[i]);
            return;
        }
}

// Turns the stored code into the text shown to the user. For example, p"a ""b""" gives the label
// at index 10 followed by a "b": outside quotes one character is one field, inside them it is
// plain text.
void bandeau_decoder(std::string* texte, const std::string& code, const ii* schema)
{
    const std::vector<std::string> libelles = bandeau_champs_lister(LISTE_DOC_CHAMPS, schema);
    std::string t;
    for (size_t i = 0; i < code.size();) {
        if (code[i] != '"') {
            bandeau_code_ajouter(libelles, &t, code[i]);
            ++i;
            continue;
        }
        /* A literal run: multi-byte characters go whole, "" stands for one quote. */
        ++i;
        while (i < code.size()) {
            if (code[i] == '"') {
                // Two quotes in a row stand for one and the run goes on; a lone quote ends it. A
                // run without a closing quote extends to the end of the code.
                if (i + 1 < code.size() && code[i + 1] == '"') {
                    t.push_back('"');
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            const char* p = code.c_str() + i;
            const char* suivant = str_next(ctx(), p);
            // Counts at least one byte even if str_next does not move forward, so the loop always
            // advances.
            size_t n = suivant > p ? size_t(suivant - p) : 1;
            t.append(p, n);
            i += n;
        }
    }
    *texte = borner(t, BANDEAU_MAX);
}

// The inverse of bandeau_decoder: labels are searched for in the text, and whatever lies between
// them becomes quoted literals. Typed text that happens to equal a label is therefore coded as
// that field.
void bandeau_coder(std::string* code, const std::string& texte, const ii* schema)
{
    const std::vector<std::string> libelles = bandeau_champs_lister(LISTE_DOC_CHAMPS, schema);
    std::string c;
    size_t pos = 0;
    while (pos < texte.size()) {
        size_t meilleur = std::string::npos;
        uint32_t indice = 0;
        for (uint32_t i = 0; i < NB_CODES && i < libelles.size(); ++i) {
            // An empty label would be found at pos itself and add no length, so the loop would
            // never advance.
            if (libelles[i].empty()) continue;
            size_t t = texte.find(libelles[i], pos);
            // The earliest label wins, and on a tie the one with the lower index, because the
            // comparison is strict. npos is the largest size_t, so a label that is not found never
            // replaces the current best.
            if (t < meilleur) {
                meilleur = t;
                indice = i;
            }
        }
        // The literal runs up to the next label, or to the end of the text. A field code always
        // stands between two literals, so a closing quote is never followed directly by an opening
        // one, which would read as a doubled quote.
        const size_t fin = meilleur == std::string::npos ? texte.size() : meilleur;
        if (fin > pos) {
            c.push_back('"');
            for (size_t k = pos; k < fin; ++k) {
                if (texte[k] == '"') c.push_back('"');
                c.push_back(texte[k]);
            }
            c.push_back('"');
        }
        if (meilleur == std::string::npos) break;
        c.push_back(CODES[indice]);
        pos = meilleur + libelles[indice].size();
    }
    /* A code cut in a literal would swallow what follows: keep whole items only. */
    if (c.size() > BANDEAU_MAX) {
        std::string court;
        size_t i = 0;
        while (i < c.size()) {
            size_t fin = i + 1;
            if (c[i] == '"') {
                while (fin < c.size()) {
                    // Only a quote without a second one behind it closes the literal; a doubled
                    // pair is stepped over as two bytes.
                    if (c[fin] == '"' && !(fin + 1 < c.size() && c[fin + 1] == '"')) break;
                    fin += c[fin] == '"' ? 2 : 1;
                }
                ++fin;
            }
            // The first item that would end past 240 bytes is dropped with all that follows it. If
            // one item ends at 236 and a 10-byte literal comes next, the result stops at 236.
            if (fin > BANDEAU_MAX) break;
            court.append(c, i, fin - i);
            i = fin;
        }
        c = court;
    }
    *code = c;
}

/* ---- the parameter file ---------------------------------------------------------- */

void doc_params_valeurs_ecrire(fichier* f, const doc_params* p)
{
    // The order of the lines is the file format: kind, header code, footer code, row count, then
    // level, collapsed, has children, included and index for each row. doc_params_valeurs_lire
    // reads by position, so a change here must be made there too.
    ecrire_uint(f, p->adm ? LISTE_DOC_ADM : LISTE_DOC_ISM);
    ecrire_texte(f, borner(p->entete_code, DOC_NOM_MAX).c_str());
    ecrire_texte(f, borner(p->pied_code, DOC_NOM_MAX).c_str());
    ecrire_udint(f, uint32_t(p->sections.size()));
    for (const doc_section& s : p->sections) {
        ecrire_uint(f, s.niveau);
        ecrire_bool(f, s.replie);
        ecrire_bool(f, s.a_enfants);
        ecrire_bool(f, s.inclus);
        ecrire_uint(f, s.index);
    }
}

void doc_params_ecrire(doc_params* p)
{
    if (!p->fichier) raise_erreur_avec_msg(ctx(), ERR_PRECONDITION, "doc_params_ecrire: no file");
    rapport_fichier_remplacer(p->fichier, [&](fichier* f) {
        // The texts are the reference while the user edits; the codes are recomputed from them
        // just before writing, replacing whatever the record held.
        bandeau_coder(&p->entete_code, p->entete_texte, &p->schema);
        bandeau_coder(&p->pied_code, p->pied_texte, &p->schema);
        doc_params_valeurs_ecrire(f, p);
    });
}

// Returns 1 once the file is written, and 0 for a cancelled chooser as well as for an error. The
// chooser appears for "save as", while a name is still required, or when the record has no file
// yet.
int doc_params_sauver_dlg(fenetre, doc_params* p, int enregistrer_sous)
{
    try {
        erreur_cadre cadre(ctx());
        if (enregistrer_sous || p->nom_requis || !p->fichier) {
            fic_attr* types = types_fichier();
            hmem ref = 0;
            int choisi = fic_dlg_sauver2(ctx(), nullptr, &ref, nullptr, p->nom_fichier.c_str(), types, nullptr);
            fic_liberer_attr(ctx(), types);
            if (!choisi) return 0;
            // The record holds one reference to its file: the old one is released before the
            // chosen one takes its place.
            if (p->fichier) mm_decr_refc(ctx(), p->fichier);
            p->fichier = ref;
            const char* nom = fic_nom(ctx(), ref);
            p->nom_fichier = borner(nom ? nom : "", DOC_NOM_MAX);
        }
        doc_params_ecrire(p);
        // Cleared only after the write has succeeded, so a failed first save still asks for a name
        // next time.
        p->nom_requis = 0;
        return 1;
    } catch (const erreur_qor& e) {
        if (((e.code >> 8) & 0xFF) == 5) fic_afficher_erreur(ctx(), &e);
        return 0;
    }
}

int doc_params_valeurs_lire(fichier* f, doc_params* p)
{
    // Rows gather here and move into the record after the last one, so an error on the way leaves
    // p->sections as it was.
    std::vector<doc_section> lues;
    try {
        erreur_cadre cadre(ctx());
        uint32_t genre = 0;
        /* A record always has one of the two kinds: a file naming another is corrupted. */
        if (lire_valeur(f, str_to_uint, &genre) || (genre != LISTE_DOC_ADM && genre != LISTE_DOC_ISM))
            raise_erreur_avec_msg(ctx(), ERR_FICHIER_LIRE, "doc_params_valeurs_lire: kind");
        p->adm = genre == LISTE_DOC_ADM ? 1 : 0;
        p->ism = genre == LISTE_DOC_ISM ? 1 : 0;
        char ligne[LIGNE];
        fic_lire_str(ctx(), f, ligne, sizeof ligne);
        p->entete_code = ligne;
        fic_lire_str(ctx(), f, ligne, sizeof ligne);
        p->pied_code = ligne;
        uint32_t nb = 0;
        lire_valeur(f, str_to_udint, &nb);
        /* Only as many rows as the kind has include flags; a file that names
        ** more is read up to there. */
        const uint32_t max = genre == LISTE_DOC_ADM ? DOC_NB_ADM : genre == LISTE_DOC_ISM ? DOC_NB_ISM : 0;
        // The count comes from the file and is capped by the kind: an ADM file announcing 60 rows
        // is read up to 46.
        for (uint32_t i = 0; i < nb && i < max; ++i) {
            doc_section s;
            s.nom = nom_de_ligne(genre, i);
            uint32_t niveau = 0, replie = 0, enfants = 0, inclus = 0, index = 0;
            try {
                erreur_cadre ligne_cadre(ctx());
                // The order matches the writer's, and || stops at the first line that does not
                // convert. The incomplete row is then dropped and the earlier ones are kept.
                if (lire_valeur(f, str_to_uint, &niveau) || lire_valeur(f, str_to_bool, &replie) ||
                    lire_valeur(f, str_to_bool, &enfants) || lire_valeur(f, str_to_bool, &inclus) ||
                    lire_valeur(f, str_to_uint, &index))
                    break;
            } catch (const erreur_qor& e) {
                /* A file that ends among the rows keeps the rows read. */
                if (e.code != ERR_FICHIER_LIRE) throw;
                break;
            }
            s.niveau = niveau;
            s.replie = replie ? 1 : 0;
            s.a_enfants = enfants ? 1 : 0;
            s.inclus = inclus ? 1 : 0;
            s.index = index;
            lues.push_back(std::move(s));
        }
    } catch (const erreur_qor&) {
        return 0;
    }
    p->sections = std::move(lues);
    return 1;
}

// Returns 0 when no file was chosen or it could not be opened. A file whose values do not read
// gives the alert and still returns 1.
int doc_params_lire(doc_params* p)
{
    fic_attr* types = types_fichier();
    hmem ref = 0;
    int choisi = fic_dlg_ouvrir2(ctx(), nullptr, &ref, nullptr, types, nullptr);
    fic_liberer_attr(ctx(), types);
    if (!choisi) return 0;
    fichier* f = nullptr;
    try {
        erreur_cadre cadre(ctx());
        f = fic_ouvrir(ctx(), ref, FIC_LIRE);
    } catch (const erreur_qor& e) {
        // The record has not taken the reference yet, so it must be released here.
        mm_decr_refc(ctx(), ref);
        if (((e.code >> 8) & 0xFF) == 5) fic_afficher_erreur(ctx(), &e);
        return 0;
    }
    const int lu = doc_params_valeurs_lire(f, p);
    fic_abandonner(ctx(), f);
    const char* nom = fic_nom(ctx(), ref);
    p->nom_fichier = borner(nom ? nom : "", DOC_NOM_MAX);
    if (p->fichier) mm_decr_refc(ctx(), p->fichier);
    p->fichier = ref;
    if (lu) {
        // The file holds only codes and the full rows; the texts and the visible rows are derived
        // from them and must be rebuilt after a successful read.
        bandeau_decoder(&p->entete_texte, p->entete_code, &p->schema);
        bandeau_decoder(&p->pied_texte, p->pied_code, &p->schema);
        doc_sections_visibles(p);
        p->nom_requis = 0;
    } else {
        dlg_alerte2(ctx(), nullptr, shell::liste(LISTE_DOC_DEFAUTS, DD_CORROMPU).c_str(), ALERTE_ATTENTION, BOUTONS_OK,
                    REP_OK);
    }
    return 1;
}

// Returns 1 when the dialog may close and 0 when it must stay open. Yes saves first, asking for a
// name only if one is needed; a cancelled chooser or a failed save then counts as staying open. No
// returns 1 without saving.
int doc_params_fermer_confirmer(fenetre dlg, doc_params* p)
{
    int r = dlg_alerte2(ctx(), nullptr, shell::liste(LISTE_DOC_DEFAUTS, DD_FERMER).c_str(), ALERTE_QUESTION,
                        BOUTONS_OUI_NON_ANNULER, REP_OUI);
    if (r == REP_ANNULER) return 0;
    if (r == REP_NON) return 1;
    try {
        erreur_cadre cadre(ctx());
        if (!doc_params_sauver_dlg(dlg, p, 0)) return 0;
    } catch (const erreur_qor&) {
        return 0;
    }
    p->modifie = 0;
    return 1;
}

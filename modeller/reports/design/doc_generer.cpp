/*
** modeller/reports/design/doc_generer.cpp  --  the design-document generator: frame, vocabulary, header and footer
**
** One document is one pass forwards through the RTF writer: the fonts and
** styles of lists 21799 and 21796 first, then the kind's sections in their
** fixed order, each an RTF section with its own header and footer.  The
** document goes through a stream that replaces the file only when it is
** complete, so a generation that fails half-way leaves the old file alone.
**
** Interface (documents.h, doc_int.h):  doc_conception_generer, doc_fenetre_existe, doc::*,
**                                      doc_lignes_vides, doc_attr_ecrire, doc_cellules_lire,
**                                      doc_note_lien_perdu, doc_bandeaux_ecrire,
**                                      doc_bandeau_composer, doc_fonte_lire, doc_style_creer
** Calls:  modeller/reports (RTF writer), modeller/modelfile (file information), platform/base
**         (streams, string lists, progress), the repository (reads, a dynamic attribute)
*/
#include "modeller/reports/design/doc_int.h"

#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/reports/design/spec.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/tr.h"
#include "repository/api/ii_membres.h"

#include <cstdlib>
#include <cstring>

namespace {

/* Page margins, 0.01 mm: left, bottom, right, top. */
constexpr int32_t MARGES[4] = {2000, 2000, 2000, 2000};
/* The column attribute that marks, during the data section, a column already described. */
constexpr uint32_t ATTR_COLONNE_DECRITE = 22000;
constexpr int32_t NB_PROGRES = 250;

/* Rows consulted by the frame. */
enum : uint32_t {
    // The two kinds of document number their rows differently, so a shared part such as the header
    // must choose its row by kind: 46 for one, 44 for the other.
    ISM_INTRODUCTION = 0, ISM_PRINCIPALE = 6, ISM_APERCU = 7, ISM_COMPOSITION = 13, ISM_DONNEES = 27,
    ISM_BANDEAUX = 45, ISM_ENTETE = 46, ISM_PIED = 47,
    ADM_INTRODUCTION = 0, ADM_DONNEES = 7, ADM_BANDEAUX = 43, ADM_ENTETE = 44, ADM_PIED = 45,
};
/* Entries of list 21795 the frame writes. */
enum : uint32_t {
    // T_MODULE and T_ADM travel as the genre of a document, and T_APERCU, T_COMPOSITION and the
    // two T_DONNEES entries as its section names; the header and footer code turns them into text.
    T_FICHIER = 0, T_APERCU = 2, T_COMPOSITION = 3, T_MODULE = 5, T_MARQUE = 31, T_SEPARATEUR = 45, T_ADM = 98,
    T_DONNEES_ADM = 118, T_DONNEES_ISM = 119, T_SANS_FENETRE = 164, T_TITRE = 170,
};

// Empty fields are kept and the result has at least one element: "" gives one empty field, "a;"
// gives "a" and an empty one. doc_style_creer reads element 0 without a test because of this.
std::vector<std::string> champs(const std::string& s, char separateur)
{
    std::vector<std::string> v;
    size_t debut = 0;
    for (;;) {
        size_t fin = s.find(separateur, debut);
        v.push_back(s.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) return v;
        debut = fin + 1;
    }
}

// A text that does not begin with a number yields 0, which is how absent list entries fall back to
// zero.
int32_t nombre(const std::string& s) { return int32_t(std::strtol(s.c_str(), nullptr, 10)); }

/* A column of a header or footer: raw RTF words and texts, in order. */
struct morceau {
    // True sends the text straight to the stream as RTF; false sends it through the writer's text
    // function.
    bool brut;
    std::string texte;
};
// Left, centre and right pieces of the band composed last. doc_bandeau_composer refills them and
// colonnes_ecrire reads them, so each band must be written before the next one is composed.
std::vector<morceau> g_colonnes[3];

// Each piece is stored twice: p->colonnes holds the joined text and sets the length limit, while
// g_colonnes remembers which pieces are raw.
void colonne_ajouter(doc_params* p, int c, const std::string& t, bool brut)
{
    if (t.empty()) return;
    char* tampon = p->colonnes[c];
    const size_t place = DOC_COLONNE_MAX - std::strlen(tampon);
    // Text beyond the remaining room is cut. With 3 bytes left, "abé" (four bytes in UTF-8) first
    // gives "ab" plus half of the accented letter, and the loop below drops that half.
    std::string s = t.substr(0, std::min(place, t.size()));
    /* Cut after a whole character. */
    while (!s.empty() && s.size() < t.size() && (static_cast<unsigned char>(t[s.size()]) & 0xC0) == 0x80) s.pop_back();
    if (s.empty()) return;
    std::strcat(tampon, s.c_str());
    g_colonnes[c].push_back({brut, s});
}

/* A field's RTF word with the blank that ends it: the vocabulary's time
** field has none, and a text written right after it would be read as part
** of the word (the field lost, or its blank taken). */
std::string champ_mot(uint32_t index)
{
    std::string mot = shell::liste(LISTE_RTF_MOTS, index);
    if (!mot.empty() && mot.back() != ' ') mot += ' ';
    return mot;
}

}  // namespace

/* ---- helpers ------------------------------------------------------------------ */

namespace doc {

contexte_module* ctx() { return qor_ctx(); }
bd_base* base() { return data_base_courante(qor_ctx()); }
const meta_attr* attr(const char* comp, const char* nom) { return shell::attr_si(comp, nom); }

// Any attribute as text. An unknown attribute, a null occurrence and a null value all give an
// empty string, so callers can chain reads without testing each step.
std::string texte(const ii& o, const char* comp, const char* a)
{
    const meta_attr* at = attr(comp, a);
    if (!at || ii_est_nul(&o)) return {};
    bd_valeur v{};
    bdut_consulter(base(), &o, at, &v);
    std::string s;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        char t[STR_TAILLE_VALEUR + 16] = "";
        to_str(ctx(), t, v.type, bd_val(&v));
        s = t;
    }
    // Placed after to_str has put the text into t, and reached for null values as well.
    bd_mem_incr_decr(ctx(), &v, 0);
    return s;
}

// An attribute unknown to the metamodel counts as null, in line with the empty string that texte
// returns for it.
bool est_nul(const ii& o, const char* comp, const char* a)
{
    const meta_attr* at = attr(comp, a);
    return !at || ii_est_nul(&o) || bdut_is_null(base(), &o, at) != 0;
}

// sortie is written in all cases: on failure it holds a null occurrence, which texte, membres and
// lien itself accept.
bool lien(const ii& o, const char* comp, const char* a, ii* sortie)
{
    *sortie = ii_nul();
    const meta_attr* at = attr(comp, a);
    if (!at || ii_est_nul(&o)) return false;
    if (!bdut_join(base(), &o, at, sortie) || ii_est_nul(sortie)) {
        *sortie = ii_nul();
        return false;
    }
    return true;
}

// Failure gives an empty list, so loops over the members simply do not run.
std::vector<ii> membres(const ii& o, const char* comp, const char* a)
{
    const meta_attr* at = attr(comp, a);
    if (!at || ii_est_nul(&o)) return {};
    return ii_membres(base(), &o, at);
}

// Reads the number through its text form. Null and zero both return 0; pass nul where the
// difference matters, as the key functions do.
uint32_t entier(const ii& o, const char* comp, const char* a, bool* nul)
{
    const std::string t = texte(o, comp, a);
    if (nul) *nul = t.empty();
    return uint32_t(std::strtoul(t.c_str(), nullptr, 10));
}

ii ii_nul()
{
    ii n{};
    n.flags = II_NUL;
    n.type = bd_type_ii();
    return n;
}

// Two null occurrences are not the same object, so a pair of missing links never matches.
bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

void progres() { progress_cmd(ctx(), PROGRESS_TOURNER); }

// Style numbers start at 1 and the array at 0. A number out of range gives a null handle instead
// of reading outside the array.
hmem style(const doc_params* p, uint32_t numero) { return numero >= 1 && numero <= DOC_NB_STYLES ? p->styles[numero - 1] : 0; }
hmem police(const doc_params* p, uint32_t numero)
{
    // fontes points to an array local to the generator and is null outside a generation, hence the
    // extra test.
    return p->fontes && numero >= 1 && numero <= DOC_NB_FONTES ? p->fontes[numero - 1] : 0;
}

void paragraphe(doc_params* p, uint32_t s, uint32_t nb_bordures, const rtf_bordure* bordures)
{
    rtf_paragraphe_debut(p->rtf, nullptr, nb_bordures, bordures, 0, style(p, s));
}
void par_fin(doc_params* p) { rtf_paragraphe_fin(p->rtf); }
void ecrire(doc_params* p, const std::string& t) { rtf_texte_ecrire(p->rtf, t.c_str()); }
void ecrire_mot(doc_params* p, uint32_t n) { rtf_texte_liste_ecrire(p->rtf, LISTE_DOC_TEXTES, n); }
void ecrire_rtf(doc_params* p, uint32_t n) { rtf_mot_ecrire(p->rtf, n); }
void cellule_fin(doc_params* p) { rtf_mot_ecrire(p->rtf, RTF_CELLULE); }
// cells.data() is passed as it is, so the vector has to live through the call; a temporary in the
// argument list does.
void ligne_tableau(doc_params* p, const std::vector<rtf_cellule>& cellules, int32_t retrait)
{
    rtf_ligne_tableau(p->rtf, 0, 0, retrait, uint32_t(cellules.size()), cellules.data());
}
void ligne_fin(doc_params* p) { rtf_ligne_fin(p->rtf); }

}  // namespace doc

using namespace doc;

// With fermer at 0 the paragraphs are opened but not closed, which leaves that to what the caller
// writes next.
void doc_lignes_vides(doc_params* p, int fermer, int n)
{
    for (int i = 0; i < n; ++i) {
        paragraphe(p, STYLE_LIGNE_VIDE);
        if (fermer) par_fin(p);
    }
}

// Returns 1 if something was written and 0 for a null attribute, so the caller can decide on
// separators. A null font handle means the current font.
int doc_attr_ecrire(doc_params* p, const ii& occ, const char* comp, const char* a, hmem f)
{
    if (est_nul(occ, comp, a)) return 0;
    const std::string t = texte(occ, comp, a);
    if (f) rtf_texte_fonte_ecrire(p->rtf, f, t.c_str());
    else ecrire(p, t);
    return 1;
}

// Right edges start one entry after premiere: two cells from 67 read entries 68 and 69. The
// borders are shared by pointer among all cells, so the caller's array must outlive the result.
std::vector<rtf_cellule> doc_cellules_lire(uint32_t nb, uint32_t premiere, uint32_t nb_bordures, const rtf_bordure* bordures)
{
    std::vector<rtf_cellule> v(nb);
    for (uint32_t i = 0; i < nb; ++i) {
        v[i].bord_droit = nombre(shell::liste(LISTE_DOC_CELLULES, premiere + 1 + i));
        v[i].nb_bordures = nb_bordures;
        v[i].bordures = bordures;
    }
    return v;
}

void doc_note_lien_perdu(doc_params* p, bool perdu, uint32_t n)
{
    if (!perdu) return;
    paragraphe(p, STYLE_NOTE);
    ecrire(p, p->marque);
    ecrire_mot(p, n);
    par_fin(p);
}

// A font takes four list entries, of which the last three are read here: face, then two numbers.
// The caller therefore steps by 4.
void doc_fonte_lire(fonte* f, uint32_t entree)
{
    const std::string face = shell::liste(LISTE_DOC_FONTES, entree + 1);
    fonte_set(f, face.c_str(), nombre(shell::liste(LISTE_DOC_FONTES, entree + 2)),
              uint32_t(nombre(shell::liste(LISTE_DOC_FONTES, entree + 3))));
}

// A style takes five consecutive entries: name, font, alignment, tabs, indents. The fonts must
// have been created first, since the style takes its handle from p->fontes.
hmem doc_style_creer(doc_params* p, uint32_t premiere, uint32_t numero)
{
    const std::string nom = shell::liste(LISTE_DOC_STYLES, premiere);
    const uint32_t fonte_index = uint32_t(nombre(shell::liste(LISTE_DOC_STYLES, premiere + 1)));
    const int32_t alignement = nombre(shell::liste(LISTE_DOC_STYLES, premiere + 2));
    std::vector<rtf_tabulation> tabs;
    const std::vector<std::string> t = champs(shell::liste(LISTE_DOC_STYLES, premiere + 3), ';');
    // The first field is the number of tabs, each later field one tab of three numbers.
    // "2;0,1000,0;1,2000,0" gives two tabs. A count larger than the list stops at its end, and
    // incomplete triples are skipped.
    const int32_t nb_tabs = nombre(t[0]);
    for (int32_t i = 1; i <= nb_tabs && size_t(i) < t.size(); ++i) {
        const std::vector<std::string> x = champs(t[size_t(i)], ',');
        if (x.size() < 3) continue;
        tabs.push_back(rtf_tabulation{uint32_t(nombre(x[0])), nombre(x[1]), uint32_t(nombre(x[2]))});
    }
    rtf_retraits r{};
    const std::string ind = shell::liste(LISTE_DOC_STYLES, premiere + 4);
    const bool avec_retraits = !ind.empty();
    if (avec_retraits) {
        std::vector<std::string> x = champs(ind, ';');
        // Missing fields are padded with empty ones, which read as switched off and 0. An empty
        // entry is different: no indents at all are passed to the writer.
        x.resize(6);
        r.premiere_on = x[0] == "1";
        r.premiere = nombre(x[1]);
        r.gauche_on = x[2] == "1";
        r.gauche = nombre(x[3]);
        r.droite_on = x[4] == "1";
        r.droite = nombre(x[5]);
    }
    // The list counts fonts from 0 and police from 1, so font 0 of the list is asked for as 1.
    return rtf_style_creer(p->rtf, numero, nom.c_str(), police(p, fonte_index + 1), alignement, uint32_t(tabs.size()),
                           tabs.empty() ? nullptr : tabs.data(), avec_retraits ? &r : nullptr);
}

/* ---- header and footer ------------------------------------------------------------ */

void doc_bandeau_composer(doc_params* p, uint32_t section, uint32_t genre, int entete)
{
    // Both stores are emptied together; otherwise pieces of the previous band would reappear in
    // this one.
    for (int c = 0; c < 3; ++c) {
        p->colonnes[c][0] = 0;
        g_colonnes[c].clear();
    }
    // Codes that come before any column mark go to the left column.
    int courante = 0;
    const std::string& code = entete ? p->entete_code : p->pied_code;
    // The index advances inside the body, since a quoted text uses up several characters in one
    // turn.
    for (size_t i = 0; i < code.size();) {
        const char c = code[i++];
        switch (c) {
        case '"': {
            std::string lit;
            while (i < code.size()) {
                // A doubled quote stands for one quote: "a""b" in the code gives a"b. A text with
                // no closing quote runs to the end of the code.
                if (code[i] == '"') {
                    if (i + 1 < code.size() && code[i + 1] == '"') {
                        lit.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                lit.push_back(code[i++]);
            }
            colonne_ajouter(p, courante, lit, false);
            break;
        }
        case '<': case 'c': case '>':
            // Selecting a column also empties it, so naming the same column twice keeps only what
            // follows the second mark.
            courante = c == '<' ? 0 : c == 'c' ? 1 : 2;
            p->colonnes[courante][0] = 0;
            g_colonnes[courante].clear();
            break;
        case 'j': colonne_ajouter(p, courante, texte(p->projet, "projet", "nom"), false); break;
        case 'm': colonne_ajouter(p, courante, texte(p->modele, "represent", "nom"), false); break;
        case 'a': colonne_ajouter(p, courante, texte(p->modele, "represent", "createur"), false); break;
        case 'v': colonne_ajouter(p, courante, texte(p->schema, "repres_velq", "s_vers_local"), false); break;
        case 'f': {
            fic_info info{};
            if (fic_info_lire(base(), &p->schema, &info) && info.fichier) {
                const char* nom = fic_nom(ctx(), info.fichier);
                // A missing name is turned into an empty text, which colonne_ajouter ignores. The
                // file reference is dropped only after the name has been used.
                colonne_ajouter(p, courante, nom ? nom : "", false);
                mm_decr_refc(ctx(), info.fichier);
            }
            break;
        }
        // Date, time and page number are field words for the RTF reader to evaluate, so they must
        // reach the stream unaltered.
        case 'd': colonne_ajouter(p, courante, champ_mot(RTF_DATE), true); break;
        case 'h': colonne_ajouter(p, courante, champ_mot(RTF_HEURE), true); break;
        case 'p': colonne_ajouter(p, courante, champ_mot(RTF_NO_PAGE), true); break;
        case 'r': colonne_ajouter(p, courante, shell::liste(LISTE_DOC_TEXTES, genre), false); break;
        case 's':
            // The introduction passes 0 as its section and gets no section name.
            if (section) colonne_ajouter(p, courante, shell::liste(LISTE_DOC_TEXTES, section), false);
            break;
        // Unknown characters, blanks between the codes included, are ignored.
        default: break;
        }
    }
    // The tabs are added even to empty columns, so a text meant for the centre or the right keeps
    // its position when nothing stands before it.
    colonne_ajouter(p, 0, "\t", false);
    colonne_ajouter(p, 1, "\t", false);
}

namespace {

void colonnes_ecrire(doc_params* p)
{
    for (const auto& col : g_colonnes)
        for (const morceau& m : col) {
            // The raw branch bypasses the writer's text function, which is meant for document text
            // and not for control words.
            if (m.brut) es_ecrire_str(ctx(), p->rtf->flux, m.texte.c_str());
            else ecrire(p, m.texte);
        }
}

}  // namespace

void doc_bandeaux_ecrire(doc_params* p, uint32_t section, uint32_t genre, int ism)
{
    // Section properties are reset before the header and footer are defined, as a reset placed
    // after them would act on the section being set up.
    ecrire_rtf(p, RTF_SECTD);
    if (doc_inclus(p, ism ? ISM_ENTETE : ADM_ENTETE)) {
        ecrire_rtf(p, RTF_ENTETE_PAGE);
        const rtf_bordure b[2] = {{3, 5}, {4, 5}};
        paragraphe(p, STYLE_ENTETE, 2, b);
        // Composed inside the open header paragraph and written at once, because the footer below
        // reuses the same columns.
        doc_bandeau_composer(p, section, genre, 1);
        colonnes_ecrire(p);
        par_fin(p);
        ecrire_rtf(p, RTF_ENTETE_PAGE_FIN);
    }
    if (doc_inclus(p, ism ? ISM_PIED : ADM_PIED)) {
        ecrire_rtf(p, RTF_PIED_PAGE);
        const rtf_bordure b[1] = {{3, 5}};
        paragraphe(p, STYLE_PIED, 1, b);
        doc_bandeau_composer(p, section, genre, 0);
        colonnes_ecrire(p);
        par_fin(p);
        ecrire_rtf(p, RTF_PIED_PAGE_FIN);
    }
}

/* ---- the frame ------------------------------------------------------------------------ */

int doc_fenetre_existe(const ii* schema)
{
    const spec_mots_vec mots = mots_liste_charger(LISTE_SPEC_FENETRE);
    // One action whose name matches a word of the window list is enough; the search stops there.
    for (const ii& a : membres(*schema, "repres_velq", "les_action"))
        if (spec_mot_contient(mots, texte(a, "action", "nom"), 1)) return 1;
    return 0;
}

namespace {

/* Header and footer of a section when the kind's "Header and Footer" row is included. */
void bandeaux(doc_params* p, uint32_t section, uint32_t genre)
{
    // Two levels of choice: this row switches header and footer together, then doc_bandeaux_ecrire
    // tests one row for each.
    if (doc_inclus(p, p->ism ? ISM_BANDEAUX : ADM_BANDEAUX)) doc_bandeaux_ecrire(p, section, genre, p->ism);
}

// Every section has the same shape: header and footer, content, section end. The header has to
// come first because it belongs to the section that it opens.
void ism_ecrire(doc_params* p)
{
    progres();
    if (doc_inclus(p, ISM_INTRODUCTION)) {
        bandeaux(p, 0, T_MODULE);
        doc_introduction_ecrire(p, 1);
        ecrire_rtf(p, RTF_SECT);
    }
    if (!doc_inclus(p, ISM_PRINCIPALE)) return;
    if (doc_inclus(p, ISM_APERCU)) {
        bandeaux(p, T_APERCU, T_MODULE);
        doc_apercu_ecrire(p);
        ecrire_rtf(p, RTF_SECT);
    }
    if (doc_inclus(p, ISM_COMPOSITION)) {
        bandeaux(p, T_COMPOSITION, T_MODULE);
        doc_composition_ecrire(p);
        ecrire_rtf(p, RTF_SECT);
    }
    if (doc_inclus(p, ISM_DONNEES)) {
        bandeaux(p, T_DONNEES_ISM, T_MODULE);
        // A null table and number 0 stand in for a particular table; the flag 1 selects this kind
        // of document.
        doc_colonnes_ecrire(p, 1, ii_nul(), 0);
        ecrire_rtf(p, RTF_SECT);
    }
}

void adm_ecrire(doc_params* p)
{
    if (doc_inclus(p, ADM_INTRODUCTION)) {
        bandeaux(p, 0, T_ADM);
        doc_introduction_ecrire(p, 0);
        ecrire_rtf(p, RTF_SECT);
    }
    // Leaving here avoids creating the dynamic attribute for a document that would not use it.
    if (!doc_inclus(p, ADM_DONNEES)) return;
    bd_base* b = base();
    const meta_comp* colonne = shell::comp_si("colonne");
    const meta_type* booleen = bd_pmtype_from_nom(ctx(), "BOOL");
    {
        // The attribute is declared in a log scope of its own, finished before the scope that
        // covers the marks is opened.
        bd_log_garde t(b, nullptr);
        bd_attr_alloc(b, colonne, ATTR_COLONNE_DECRITE, booleen);
        t.fin();
    }
    // Frees the attribute on normal return and on exceptions alike. It is declared before the
    // second log scope, so that scope is destroyed first and the attribute outlives the changes
    // made with it.
    struct liberer {
        bd_base* b;
        const meta_comp* c;
        ~liberer()
        {
            // A destructor is noexcept by default, so an erreur_qor leaving it would end the
            // program; it is absorbed here.
            try {
                erreur_cadre cadre(qor_ctx());
                bd_log_garde t(b, nullptr);
                if (meta_attr* a = bd_attr_find(b, c, ATTR_COLONNE_DECRITE)) bd_attr_free(b, a);
                t.fin();
            } catch (const erreur_qor&) {
            }
        }
    } garde{b, colonne};
    bd_log_garde t(b, nullptr);
    /* The value is read whole, BD_LONGUEUR_MAX bytes. */
    const uint8_t zero[BD_LONGUEUR_MAX] = {};
    // All columns of the schema are zeroed before writing starts, since cle_etrangere_ecrire skips
    // any column whose mark is not zero.
    for (const ii& c : membres(p->schema, "repres_velq", "les_colonne")) bd_info_set(b, &c, ATTR_COLONNE_DECRITE, zero);
    bandeaux(p, T_DONNEES_ADM, T_ADM);
    doc_donnees_ecrire(p);
    ecrire_rtf(p, RTF_SECT);
    t.fin();
}

}  // namespace

// Returns 1 for a finished document, and 0 when the kind is refused, the file is not opened or the
// close fails. Exceptions are passed on after the clean-up.
int doc_conception_generer(doc_params* p)
{
    contexte_module* c = ctx();
    // The window is required only when the module document is asked for alone; with adm set the
    // test is skipped. Asking for neither kind also ends in the alert.
    if (!p->adm && (!p->ism || !doc_fenetre_existe(&p->schema))) {
        dlg_alerte2(c, "", shell::liste(LISTE_DOC_TEXTES, T_SANS_FENETRE).c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
        return 0;
    }
    str_ncpy(c, p->marque, shell::liste(LISTE_DOC_TEXTES, T_MARQUE).c_str(), sizeof p->marque);
    str_ncpy(c, p->separateur, shell::liste(LISTE_DOC_TEXTES, T_SEPARATEUR).c_str(), sizeof p->separateur);

    es_flux flux{};
    const std::string nom = p->chemin_impose.empty() ? shell::liste(LISTE_DOC_TEXTES, T_FICHIER) : p->chemin_impose;
    fic_attr* types = fic_charger_attr2(c, nullptr, LISTE_DOC_FIC_RTF);
    // An imposed path is opened directly; without one, the listed name serves as a proposal and
    // the user is asked.
    const int32_t flags = ES_F_FICHIER | (p->chemin_impose.empty() ? ES_F_DEMANDER : 0);
    const int r = es_ouvrir_avec_fa2(c, nullptr, &flux, ES_FICHIER, flags, nom.c_str(), nullptr, types);
    // Freed before the result is tested, so both outcomes are covered. Nothing else is held yet,
    // which makes the plain return possible.
    fic_liberer_attr(c, types);
    if (r != 0) return 0;

    rtf_ecrivain e{};
    rtf_ecrivain_init(&e, c, &flux, MARGES);
    // p now points to objects on this stack frame; liberer must reset both pointers before the
    // function is left.
    p->rtf = &e;
    hmem fontes[DOC_NB_FONTES] = {};
    p->fontes = fontes;
    wait_rec attente{};
    // Each flag is set right after its step succeeds, so the clean-up undoes just what was begun.
    bool progression = false, transaction = false;
    // Shared by the success and failure paths. Handles are zeroed once freed, and the progress
    // display is closed before the transaction that was opened ahead of it.
    auto liberer = [&] {
        for (hmem& s : p->styles)
            if (s) rtf_style_liberer(c, s), s = 0;
        for (hmem& f : fontes)
            if (f) rtf_fonte_liberer(c, f), f = 0;
        p->fontes = nullptr;
        p->rtf = nullptr;
        spec_mots_liberer();
        if (progression) progress_cmd(c, PROGRESS_FERMER);
        if (transaction) tr_fin(c);
        if (attente.actif) wait_exec(&attente, 2);
        progression = transaction = false;
    };
    try {
        // Fonts come before styles, because doc_style_creer looks up its font in the array filled
        // here.
        for (uint32_t k = 0; k < DOC_NB_FONTES; ++k) {
            fonte f;
            doc_fonte_lire(&f, 4 * k);
            fontes[k] = rtf_fonte_creer(&e, k + 1, &f);
        }
        for (uint32_t k = 0; k < DOC_NB_STYLES; ++k) p->styles[k] = doc_style_creer(p, 5 * k, k + 1);
        wait_init(c, &attente);
        spec_mots_charger();
        tr_debutt(c);
        transaction = true;
        progress_cmd(c, PROGRESS_OUVRIR, 1, 1);
        progression = true;
        progress_cmd(c, PROGRESS_TEXTE, shell::liste(LISTE_DOC_TEXTES, T_TITRE).c_str());
        progress_cmd(c, PROGRESS_ANIMATION, NB_PROGRES);
        // The font and style tables have to precede any text that refers to them.
        rtf_entete(&e, DOC_NB_FONTES, fontes, DOC_NB_STYLES, p->styles);
        // Both kinds may go into one document, the module part first; the closing word is written
        // once, after the last section.
        if (p->ism) ism_ecrire(p);
        if (p->adm) adm_ecrire(p);
        ecrire_rtf(p, RTF_FIN);
    } catch (...) {
        liberer();
        // The stream is abandoned rather than closed, so the unfinished text does not replace the
        // existing file.
        es_abandonner(c, &flux);
        throw;
    }
    // Styles and fonts can go now that all text has been written; the stream itself is still open
    // and is closed next.
    liberer();
    /* The close has shown its own failure. */
    if (es_fermer2(c, &flux) == ES_ECHEC) return 0;
    return 1;
}

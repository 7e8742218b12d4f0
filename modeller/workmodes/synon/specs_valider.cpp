/*
** modeller/workmodes/synon/specs_valider.cpp  --  Synon > Validate Specifications: the run and its error file
**
** The model's integrity analyses run first; only a schema they find sound
** gets the 54 Synon/2E error checks and the 4 warning checks, every finding
** written as a block of the error file.  The outcome is kept as bit 1 of the
** schema's validity word, which the export reads and which later changes
** clear (synon_validite.cpp).  A schema of a few hundred tables: each check
** walks the schema or the project once.
**
** Interface (synon.h):      specs_valider
** Interface (specs_int.h):  specs_texte, specs_bloc, specs_largeur, specs_nom, specs_colonne,
**                           specs_ligne_*, specs_classe_*, specs_type_cible, specs_limite, specs_domaines,
**                           specs_types, specs_tables, specs_colonnes, specs_directions, specs_valeur,
**                           specs_domaine_item
** Calls:  repository/api, modeller/tools/integrity, modeller/targethost, modeller/shell, platform/base
*/
#include "modeller/workmodes/synon/specs_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/vec.h"

#include <cctype>

using namespace syn;

/* ---- texts and blocks ------------------------------------------------------------------ */

std::string specs_texte(uint32_t index, std::initializer_list<std::string> args)
{
    // Fetches a message by its index and fills in its arguments. The list entry is rewritten first
    // because its placeholders come in several spellings while the arguments here are all strings;
    // leaving a numeric form in place would have a string pointer read as a number.
    std::string f = liste(SPECS_LISTE, index);
    /* Every argument here is a text: "^N", "%uiN" and "%diN" read as "%N". */
    std::string g;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '^' && i + 1 < f.size() && std::isdigit(static_cast<unsigned char>(f[i + 1]))) {
            g += '%';
        } else if (f[i] == '%' && (f.compare(i, 3, "%ui") == 0 || f.compare(i, 3, "%di") == 0) && i + 3 < f.size() &&
                   std::isdigit(static_cast<unsigned char>(f[i + 3]))) {
            g += '%';
            // Skips the two letters so the loop's own increment lands on the digit: "%ui2" becomes
            // "%2". A "%" or "^" not followed by such a form is copied unchanged.
            i += 2;
        } else {
            g += f[i];
        }
    }
    std::vector<const void*> tab;
    // Only pointers are stored. They stay valid because the strings in args outlive this call.
    for (const std::string& a : args) tab.push_back(a.c_str());
    std::string r;
    str_fmt_ajouter(ctx(), r, g.c_str(), tab.data(), tab.size());
    return r;
}

// Writes one finding block and returns false, or writes nothing and returns true when there are no
// lines. A caller whose whole text is in the heading passes seul to force the block. The counters
// go up by one per block, not per line.
bool specs_bloc(specs_validation_ctx* x, const std::string& entete, const std::vector<std::string>& lignes, bool seul)
{
    if (lignes.empty() && !seul) return true;
    es_flux* f = &x->ic.rapport;
    // The section title is written just before the section's first block, so a section without
    // findings leaves no title. Whoever changes x->section must also reset section_ecrite.
    if (!x->section_ecrite) {
        es_ecrire_str(ctx(), f, specs_texte(x->section).c_str());
        x->section_ecrite = true;
    }
    es_ecrire_str(ctx(), f, entete.c_str());
    for (const std::string& l : lignes) es_ecrire_str(ctx(), f, l.c_str());
    es_ecrire_fmt(ctx(), f, "$n$n");
    // Section 13 holds the errors; blocks in any other section count as warnings.
    if (x->section == 13) ++x->erreurs;
    else ++x->avertissements;
    return false;
}

// Corrects the byte length by the amount sdf_ligne_largeur departs from 72. A three-byte name for
// which it returns 72 gives 3; if it returns 70 the result is 5, which is over the limit of 3 in
// check 43.
size_t specs_largeur(const std::string& nom) { return nom.size() + (72 - sdf_ligne_largeur(nom.c_str())); }

// Works for an occurrence of any component: the component is found from the object, then its
// attribute "nom". A null occurrence, or a component without that attribute, gives an empty
// string, so message builders need no test of their own.
std::string specs_nom(specs_validation_ctx* x, const ii& occ)
{
    if (ii_est_nul(&occ)) return {};
    const meta_comp* c = ii_to_pmcomp(x->base, occ.objet);
    const meta_attr* a = c ? bd_pmattr_from_nom_tf(ctx(), c, "nom", bd_tool_filter(ctx())) : nullptr;
    return a ? texte(x->base, occ, a) : std::string();
}

std::string specs_colonne(specs_validation_ctx* x, const ii& colonne)
{
    ii table{};
    lien(x->base, colonne, A("colonne", "le_table"), &table);
    return specs_texte(0, {specs_nom(x, table), specs_nom(x, colonne)});
}

std::string specs_ligne_colonne(specs_validation_ctx* x, const ii& colonne)
{
    return "\t" + specs_colonne(x, colonne) + str_fin_ligne();
}

std::string specs_ligne_occ(specs_validation_ctx* x, const ii& occ)
{
    return "\t" + specs_texte(6, {specs_nom(x, occ)}) + str_fin_ligne();
}

// Names the direction and the tables at both ends. Unlike the two functions above, it adds neither
// a tab nor a line end around the text of the list.
std::string specs_ligne_direction(specs_validation_ctx* x, const ii& direction)
{
    ii t{}, e{};
    lien(x->base, direction, A("direction", "le_table"), &t);
    lien(x->base, direction, A("direction", "le_table_etran"), &e);
    return specs_texte(31, {specs_nom(x, direction), specs_nom(x, t), specs_nom(x, e)});
}

// Converts a code to its class number. SPECS_LISTE_CLASSES alternates code and number, and an
// empty code ends it; that end mark must stay, because the loop has no other bound. Zero means the
// code is unknown.
uint32_t specs_classe_texte(const std::string& code)
{
    for (uint32_t i = 0;; i += 2) {
        const std::string c = liste(SPECS_LISTE_CLASSES, i);
        if (c.empty()) return 0;
        if (egaux(c, code)) {
            uint32_t n = 0;
            str_to_uint(ctx(), &n, liste(SPECS_LISTE_CLASSES, i + 1).c_str());
            return n;
        }
    }
}

bool specs_type_cible(specs_validation_ctx* x, const std::string& nom, typ_type_ligne* ligne)
{
    // The tests before the search cover a type table that is not open and a type without a name;
    // both count as not found, and *ligne is then left as the caller set it.
    return x->types && !nom.empty() && cible_type_trouver(x->types, nom.c_str(), ligne);
}

// Takes the value entered on the type if there is one, otherwise the value the target's row gives
// under code -1000. The result is 0 for a null type, for a type with neither value and for an
// unknown code.
uint32_t specs_classe_type(specs_validation_ctx* x, const ii& type)
{
    if (ii_est_nul(&type)) return 0;
    std::string v = synon_valeur_lire(x->base, &x->car.type_base, &type);
    if (v.empty()) {
        typ_type_ligne l{};
        char t[STR_TAILLE_VALEUR] = "";
        if (specs_type_cible(x, specs_nom(x, type), &l) && cible_type_champ_trouver(&l, nullptr, -1000, t, sizeof t)) v = t;
    }
    return specs_classe_texte(v);
}

uint32_t specs_classe_domaine(specs_validation_ctx* x, const ii& domaine)
{
    const std::string v = synon_valeur_lire(x->base, &x->car.domaine, &domaine);
    // A value on the domain wins even when its code is unknown: the result is then 0, with no
    // fallback to the base type.
    if (!v.empty()) return specs_classe_texte(v);
    ii type{};
    lien(x->base, domaine, A("domaine", "le_type_base"), &type);
    return specs_classe_type(x, type);
}

int32_t specs_limite(uint32_t index)
{
    int32_t n = 0;
    str_to_dint(ctx(), &n, liste(SPECS_LISTE, index).c_str());
    return n;
}

// Empty unless the schema's target is Synon/2E. The checks that loop over domains or types then
// find nothing to report, while those on tables, columns and directions still run.
std::vector<ii> specs_domaines(specs_validation_ctx* x)
{
    return x->synon ? membres(x->base, x->sgbd, A("sgbd", "les_domaine")) : std::vector<ii>{};
}
std::vector<ii> specs_types(specs_validation_ctx* x)
{
    return x->synon ? membres(x->base, x->sgbd, A("sgbd", "les_type_base")) : std::vector<ii>{};
}
std::vector<ii> specs_tables(specs_validation_ctx* x) { return membres(x->base, x->schema, A("repres_velq", "les_table")); }
std::vector<ii> specs_colonnes(specs_validation_ctx* x)
{
    return membres(x->base, x->schema, A("repres_velq", "les_colonne"));
}
std::vector<ii> specs_directions(specs_validation_ctx* x)
{
    return membres(x->base, x->schema, A("repres_velq", "les_direction"));
}

// Gives any attribute as text whatever its stored type, and an empty string when it is null or
// cannot be converted. Callers use the empty string as "not set".
std::string specs_valeur(specs_validation_ctx* x, const ii& occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(x->base, &occ, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        char tampon[STR_TAILLE_VALEUR] = "";
        if (to_str(x->base->ctx, tampon, v.type, bd_val(&v)) == 0) t = tampon;
    }
    // Must come after the conversion, which reads the value; the text returned is already a
    // separate copy.
    bd_mem_incr_decr(x->base->ctx, &v, 0);
    return t;
}

// The domain of a column's common item, which may differ from the column's own domain; the first
// warning compares the two. The result is null if the column has no common item or the item no
// domain.
ii specs_domaine_item(specs_validation_ctx* x, const ii& colonne)
{
    ii item{}, dom{};
    if (lien(x->base, colonne, A("colonne", "le_item_commun"), &item)) lien(x->base, item, A("item_commun", "le_domaine"), &dom);
    return dom;
}

/* ---- the run ------------------------------------------------------------------------------- */

namespace {

/* Bit 1 of the schema's validity word, which the export reads. */
void validite_ecrire(specs_validation_ctx* x, bool valide)
{
    bool au_commit = false;
    try {
        erreur_cadre cadre(ctx());
        bd_log_debut_nommer(x->base, nullptr);
        bool nul = true;
        const uint32_t mot = entier(x->base, x->schema, A("repres_velq", "s_est_valide_ga"), &nul);
        // Only bit 1 changes and the other bits of the word are kept: 5 becomes 7 when valid, and
        // 7 becomes 5 when not.
        entier_poser(x->base, x->schema, A("repres_velq", "s_est_valide_ga"), valide ? (mot | 2u) : (mot & ~2u));
        // Separates a failure of the commit from an earlier one. Only an error raised by the
        // commit is offered to process_db_error, and it is dropped if that call returns true; the
        // rest are thrown on after the rollback.
        au_commit = true;
        bd_log_fin2(x->base, 0);
    } catch (const erreur_qor& e) {
        if (x->base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(x->base);
        if (au_commit && process_db_error(e.code, nullptr)) return;
        throw;
    }
}

void specs_valider_exec(specs_validation_ctx* x)
{
    if (!cible_ouvrir(CIBLE_SYNON, &x->types, SYN_LISTE_TYPES_BASE)) {
        /* Nothing was checked: an earlier "valid" must not let the export through. */
        x->silencieux = true;
        validite_ecrire(x, false);
        return;
    }
    // The guards run in reverse order on any exit, exceptions included: the wait cursor is ended
    // first, then the type table is closed. The rows must not be used after this function returns.
    a_la_sortie fermer([&] { cible_fermer(x->types, SYN_LISTE_TYPES_BASE); });
    wait_rec attente;
    wait_init(ctx(), &attente);
    a_la_sortie curseur([&] { wait_exec(&attente, 2); });
    for (uint32_t i = 0; i < vec_get_nb(ctx(), x->types); ++i) {
        const auto* l = static_cast<const typ_type_ligne*>(vec_get_ptr(ctx(), x->types, i));
        // A missing row still adds an empty name, so that indexes in types_noms stay equal to row
        // numbers in the type table.
        x->types_noms.push_back(l ? l->nom : "");
    }
    integrite_progs_preparer();
    uint32_t n = integrite_connecteurs_analyser(&x->ic, 15);
    const uint32_t choix = integrite_choix_spec_analyser(&x->ic, 15);
    n += choix;
    // The second analysis of the specification choices runs only if the first found nothing.
    if (choix == 0) n += integrite_choix_spec_analyser(&x->ic, 240);
    n += integrite_combinaisons_analyser(&x->ic, 7);
    x->erreurs += int(n);
    bool valide = false;
    // Integrity findings stop the run here: the Synon/2E checks are skipped, and valide stays
    // false.
    if (n == 0) {
        synon_caracteristiques_trouver(x->base, &x->car, &x->projet);
        x->egal = chaine(SYN_CHAINE_EGAL);
        // The two results are held in separate variables so that the second series runs even when
        // the first has failed.
        const bool a = specs_erreurs_verifier(x);
        const bool b = specs_suite_verifier(x);
        // Switches the report to the warnings. Both assignments are needed before the next call,
        // one so that blocks are counted as warnings and the other so that the new title is
        // written.
        x->section = 14;
        x->section_ecrite = false;
        specs_avertissements_verifier(x);
        valide = a && b && x->erreurs == 0;
    }
    // Written after an unsuccessful run as well, so that an earlier "valid" mark does not survive
    // it.
    validite_ecrire(x, valide);
}

/* Verify Integrity first, when the schema is not marked verified: true when it is afterwards. */
bool prealable(fen_repres* f)
{
    if (vrai(f->base, f->repres, A("repres_velq", "s_est_verifie"))) return true;
    const std::string q = liste(SPECS_LISTE_CMD, 8);
    if (dlg_alerte2(ctx(), nullptr, q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) != REP_OUI) return false;
    integrite_verifier_dlg(f->fenetre, f->base, &f->repres);
    // The mark is read again instead of assuming success, since the dialog may end without the
    // schema having been verified.
    return vrai(f->base, f->repres, A("repres_velq", "s_est_verifie"));
}

}  // namespace

// Entry point of the command. Order matters: the schema must be marked verified, then the report
// file is chosen, and only then does the run start. Declining either step returns before the
// validity word is touched.
void specs_valider(fen_repres* f)
{
    if (!prealable(f)) return;
    specs_validation_ctx x;
    x.base = f->base;
    x.schema = f->repres;
    x.projet = f->projet;
    x.ic.schema = f->repres;
    x.ic.base = f->base;
    lien(x.base, x.schema, A("repres_velq", "le_sgbd"), &x.sgbd);
    // Decides whether specs_domaines and specs_types return anything. A schema with no target
    // system counts as not Synon.
    x.synon = !ii_est_nul(&x.sgbd) && entier(x.base, x.sgbd, A("sgbd", "id")) == uint32_t(CIBLE_SYNON);
    const std::string invite = liste(SPECS_LISTE_CMD, 0), defaut = liste(SPECS_LISTE_CMD, 1);
    if (es_ouvrir2(ctx(), nullptr, &x.ic.rapport, ES_FICHIER, ES_F_DEMANDER, defaut.c_str(), invite.c_str()) != 0) return;
    // The name is taken while the stream is open, because it is needed after closing to remove an
    // empty report.
    const std::string nom = es_get_nom(&x.ic.rapport);
    try {
        specs_valider_exec(&x);
    } catch (...) {
        es_abandonner(ctx(), &x.ic.rapport);
        throw;
    }
    if (es_fermer2(ctx(), &x.ic.rapport) == ES_ECHEC) return;
    if (!x.silencieux) {
        // Selects the closing message: 2 for no findings, 3 for errors only, 5 for warnings only,
        // 4 for both. Three errors and no warning give 3.
        const uint32_t message = x.erreurs == 0 && x.avertissements == 0 ? 2 : x.avertissements == 0 ? 3 : x.erreurs == 0 ? 5 : 4;
        message_montrer(liste(SPECS_LISTE_CMD, message));
    }
    // With no findings the report has no content worth keeping, so the file is removed once it is
    // closed. The reference is released whether or not the file was there.
    if (x.erreurs == 0 && x.avertissements == 0 && !nom.empty()) {
        hmem ref = fic_ref_creer(ctx(), nom.c_str());
        if (fic_existe(ctx(), ref)) fic_detruire(ctx(), ref);
        mm_decr_refc(ctx(), ref);
    }
}

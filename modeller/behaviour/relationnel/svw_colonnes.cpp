/*
** modeller/behaviour/relationnel/svw_colonnes.cpp  --  NewEra column extensions and display formats
**
** A column of a NewEra database schema carries an extension (input
** attributes, a label and a title) and display formats, one unconditional
** and any number with a condition.  The label and title follow the
** column's name until the user edits them; a conditional format never
** stands alone.  Defaults are written into null attributes only.
**
** Interface (comportement_relationnel.h):  zoq_obj_svw_colext, zoq_obj_svw_format
** Calls:      modeller/behaviour, modeller/screens (ecran.h: the operation mask)
*/
#include "modeller/behaviour/relationnel/comportement_relationnel.h"
#include "modeller/behaviour/relationnel/rel_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/workmodes/newera/newera.h"

#include "repository/api/ii_membres.h"

#include <cstring>

using namespace rel;

namespace {

/* What a format's text attributes hold when they take the display's default. */
const char* const DEFAUT_IDENT = "*";

bool g_colext_inscrits = false, g_format_inscrits = false;

bool schema_base_de_donnees(bd_base* b, const ii* schema)
{
    bool nul = false;
    return cpt::existe(b, schema) && cpt::lire_entier(b, schema, A("repres_velq", "s_categorie"), &nul) == NEWERA_SCHEMA_DB && !nul;
}

bool colonne_en_base_de_donnees(bd_base* b, const ii* colonne)
{
    ii schema{};
    return cpt::lien(b, colonne, A("colonne", "le_repres_velq"), &schema) && schema_base_de_donnees(b, &schema);
}

/* A flag's default; an attribute this meta-model keeps as a text (`validate`
** holds the validation expression) is not a flag and keeps its null. */
void booleen_si_nul(bd_base* b, const ii* occ, const meta_attr* a, uint32_t v)
{
    constexpr uint32_t TYPE_BOOLEEN = 5;
    if (a && a->pmtype && a->pmtype->define == TYPE_BOOLEEN) cpt::ecrire_si_nul(b, occ, a, v);
}

/* ---- trigger C: a new extension ------------------------------------------- */

void trig_extension_creee(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* e = t->occurrence;
    if (!cpt::existe(b, e)) return;
    for (const char* a : {"formats_from_svw_only", "values_from_svw_only", "is_hidden"})
        booleen_si_nul(b, e, A("svw_colext", a), 0);
    ii schema{};
    if (!cpt::lien(b, e, A("svw_colext", "le_repres_velq"), &schema) || !schema_base_de_donnees(b, &schema)) return;
    for (const char* a : {"autonext", "noentry", "required", "validate", "verify"}) booleen_si_nul(b, e, A("svw_colext", a), 0);
    cpt::ecrire_si_nul(b, e, A("svw_colext", "updateok"), 1);
    cpt::ecrire_si_nul(b, e, A("svw_colext", "charcase"), 0);
    ii colonne{};
    if (!cpt::lien(b, e, A("svw_colext", "le_colonne"), &colonne)) return;
    const std::string nom = texte(b, &colonne, A("colonne", "nom"));
    for (const char* a : {"label", "title"}) {
        if (!cpt::est_nul(b, e, A("svw_colext", a))) continue;
        texte_ecrire(b, e, A("svw_colext", a), nom);
        cpt::ecrire_entier(b, e, A("svw_colext", std::strcmp(a, "label") == 0 ? "label_calcule" : "title_calcule"), 1);
    }
}

/* ---- trigger D: names and labels ------------------------------------------ */

void colonne_renommee(bd_base* b, const ii* colonne)
{
    if (!cpt::existe(b, colonne) || !colonne_en_base_de_donnees(b, colonne)) return;
    ii e{};
    if (!cpt::lien(b, colonne, A("colonne", "le_svw_colext"), &e) || !cpt::existe(b, &e)) return;
    const std::string nom = texte(b, colonne, A("colonne", "nom"));
    const char* const textes[2][2] = {{"label", "label_calcule"}, {"title", "title_calcule"}};
    for (const auto& p : textes) {
        const meta_attr* a = A("svw_colext", p[0]);
        if (!vrai(b, &e, A("svw_colext", p[1])) || change_dans_transaction(b, &e, a)) continue;
        texte_ecrire(b, &e, a, nom);
    }
}

void trig_noms(trig_appel* t)
{
    bd_base* b = t->base;
    if (t->attribut == A("colonne", "nom")) {
        colonne_renommee(b, t->occurrence);
        return;
    }
    /* Only the user's own edit stops the text following the name: a later
    ** pass's write is the rename above. */
    if (!cpt::existe(b, t->occurrence) || !cpt::passe_premiere(b)) return;
    const char* drapeau = t->attribut == A("svw_colext", "label") ? "label_calcule" : "title_calcule";
    cpt::ecrire_entier(b, t->occurrence, A("svw_colext", drapeau), 0);
}

/* ---- triggers E and F: formats ------------------------------------------- */

void format_numeroter(bd_base* b, const ii* f)
{
    numeroter(b, f, A("svw_format", "sequence"), A("svw_format", "le_colonne"), A("colonne", "les_svw_format"));
}

void trig_format_cree(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* f = t->occurrence;
    if (!cpt::existe(b, f)) return;
    ii colonne{}, schema{};
    cpt::lien(b, f, A("svw_format", "le_colonne"), &colonne);
    const meta_attr* a_schema = A("svw_format", "le_repres_velq");
    if (!cpt::lien(b, f, a_schema, &schema) && !ii_est_nul(&colonne) &&
        cpt::lien(b, &colonne, A("colonne", "le_repres_velq"), &schema))
        cpt::ecrire_lien(b, f, a_schema, &schema);
    const bool en_base = !ii_est_nul(&schema) && schema_base_de_donnees(b, &schema);
    const bool conditionnel = !cpt::est_nul(b, f, A("svw_format", "checktext"));
    format_numeroter(b, f);
    if (conditionnel && !ii_est_nul(&colonne) && ii_membres(b, &colonne, A("colonne", "les_svw_format")).size() == 1) {
        /* A condition needs the format that applies otherwise; its own trigger completes it. */
        ii compagnon = creer(b, C("svw_format"));
        cpt::ecrire_lien(b, &compagnon, A("svw_format", "le_colonne"), &colonne);
        if (!ii_est_nul(&schema)) cpt::ecrire_lien(b, &compagnon, a_schema, &schema);
    }
    if (!en_base && !conditionnel) return;
    /* "-1" (take the unconditional format's value) is a null here: the stored
    ** attributes are unsigned and refuse it, and null reads the same way. */
    if (!conditionnel) {
        cpt::ecrire_si_nul(b, f, A("svw_format", "align"), 0);
        cpt::ecrire_si_nul(b, f, A("svw_format", "charcase"), 0);
    }
    for (const char* a : {"fontname", "format4gl", "formatmask"}) texte_si_nul(b, f, A("svw_format", a), DEFAUT_IDENT);
}

void trig_format_sequence(trig_appel* t) { format_numeroter(t->base, t->occurrence); }

/* Step P: a database schema shows its conditional formats but does not change them. */
int operations_format(const ii* f, intptr_t* message)
{
    const auto* table = reinterpret_cast<const meta_table*>(message[3]);
    if (!table || !table->nom || std::strcmp(table->nom, "t93svw_format_cond") != 0 || !f || ii_est_nul(f)) return 1;
    if (!(message[1] & (OP_MASQUE_MODIFIER | OP_MASQUE_DETRUIRE))) return 1;
    ii colonne{};
    if (cpt::lien(base(), f, A("svw_format", "le_colonne"), &colonne) && colonne_en_base_de_donnees(base(), &colonne))
        message[1] &= ~intptr_t(OP_MASQUE_MODIFIER | OP_MASQUE_DETRUIRE);
    return 1;
}

}  // namespace

int zoq_obj_svw_colext(const ii*, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (!g_colext_inscrits) {
            g_colext_inscrits = true;
            comportement_oubli_ajouter([] { g_colext_inscrits = false; });
            cpt::trig_enregistrer(0xA081, &trig_extension_creee, {"svw_colext"});
            cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_noms, {}, {"colonne.nom", "svw_colext.label", "svw_colext.title"});
        }
        return 1;
    case COMP_FIN: return 1;
    default: return 0;
    }
}

int zoq_obj_svw_format(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case COMP_DEBUT:
        if (!g_format_inscrits) {
            g_format_inscrits = true;
            comportement_oubli_ajouter([] { g_format_inscrits = false; });
            cpt::trig_enregistrer(0xA081, &trig_format_cree, {"svw_format"});
            cpt::trig_enregistrer(0x5288, &trig_format_sequence, {}, {"svw_format.sequence"});
        }
        return 1;
    case COMP_FIN: return 1;
    case COMP_OPERATIONS: return operations_format(occ, message);
    default: return 0;
    }
}

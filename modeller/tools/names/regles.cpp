/*
** modeller/tools/names/regles.cpp  --  the concept rules of the coded names: their strings, targets and walks
**
** A rule is read from two strings of one list index: its settings
** ("concept;status;replacement;length;chars per word;case" and up to two
** "attribute;value" conditions, "!" before a value meaning "not equal")
** and its names ("template;order[;display name][;target ...]").  The
** user's settings are kept as the same settings string under the rule's
** own preference, so that a saved rule reads back as a default does.
** Concepts and attributes are written as their meta-model numbers, which
** stay when the meta-model is renamed.
**
** The walks give a rule's occurrences under its parent (project or
** schema): through the concept's owning collection, from each owner when
** the concept lies deeper, with the rule's conditions tested on each; six
** concepts have walks of their own.  44 rules, tens of thousands of
** occurrences in a large model: the walks read two attributes an occurrence.
**
** Interface (noms_codes_int.h):  noms_codes_regle_decoder_texte, noms_codes_regle_texte,
**             noms_codes_concept_exclu, noms_codes_programme_preparer, noms_codes_regle_ecrire,
**             noms_codes_regle_libelle, noms_codes_regles_liberer, noms_codes_proprietaires,
**             noms_codes_occurrences, nc_occurrences_liberer
** Calls:      repository/api (meta look-ups, enumerations, values), modeller/shell (preferences, texts)
*/
#include "modeller/tools/names/noms_codes_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/str.h"

#include <cstring>

namespace {

constexpr uint32_t CIBLE_LOGIQUE = 18;

/* A ";" replacement is the fields' own separator: written as is, it would
** cut the string there and lose the settings and conditions after it. */
const char* const REMPLACEMENT_SEPARATEUR = "%3B";

contexte_module* ctx() { return qor_ctx(); }
uint32_t filtre() { return bd_tool_filter(ctx()); }

std::vector<std::string> champs(const char* texte)
{
    std::vector<std::string> v;
    std::string t = texte ? texte : "";
    size_t debut = 0;
    for (;;) {
        size_t p = t.find(';', debut);
        std::string c = t.substr(debut, p == std::string::npos ? std::string::npos : p - debut);
        /* An empty field ends the list. */
        if (c.empty()) break;
        v.push_back(c);
        if (p == std::string::npos) break;
        debut = p + 1;
    }
    return v;
}

bool nombre(const std::string& t, uint32_t* n)
{
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 9) return false;
    *n = uint32_t(std::stoul(t));
    return true;
}

uint32_t nombre_ou(const std::vector<std::string>& v, size_t i, uint32_t defaut)
{
    uint32_t n = defaut;
    if (i < v.size() && !nombre(v[i], &n)) n = defaut;
    return n;
}

bool est(const meta_comp* c, const char* nom) { return c && c->nom && std::strcmp(c->nom, nom) == 0; }

const meta_attr* attribut(const meta_comp* c, const char* nom)
{
    return c ? bd_pmattr_from_nom_tf(ctx(), c, nom, filtre()) : nullptr;
}

const meta_attr* attribut(const char* c, const char* nom) { return shell::attr_si(c, nom); }

/* The owner concept of an owning collection: where its first key points. */
const meta_comp* proprietaire_de(const meta_coll* coll)
{
    return coll && coll->pmdir_tri ? coll->pmdir_tri->pmcomp_dest : nullptr;
}

void enumerer(bd_base* base, uint32_t flags, const ii& proprietaire, const void* meta, std::vector<ii>* sortie)
{
    if (!meta || ii_est_nul(&proprietaire)) return;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, flags, &proprietaire, meta, &x);
    while (ii_enum_suivant(&e)) sortie->push_back(x);
    ii_enum_fin(&e);
}

bool booleen_vrai(bd_base* base, const ii& occ, const meta_attr* a)
{
    if (!a) return false;
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    bool vrai = !(v.flags & BD_VAL_NUL) && v.type && bd_val(&v) && static_cast<const uint8_t*>(bd_val(&v))[0] != 0;
    bd_mem_incr_decr(ctx(), &v, 0);
    return vrai;
}

std::vector<ii> composantes(bd_base* base, const ii& projet)
{
    std::vector<ii> tout, sortie;
    enumerer(base, 0, projet, attribut("projet", "les_composante"), &tout);
    const meta_attr* categorie = attribut("composante", "le_categ_comp");
    const meta_attr* systeme = attribut("categ_comp", "est_velquor");
    for (const ii& c : tout) {
        ii cat{};
        if (categorie && bdut_join(base, &c, categorie, &cat) && booleen_vrai(base, cat, systeme)) continue;
        sortie.push_back(c);
    }
    return sortie;
}

uintptr_t op(const void* meta) { return reinterpret_cast<uintptr_t>(meta); }

/* The name and coded name of the occurrence in `occ`, into arguments 2 and 3. */
void noms_lire(contexte_module* c, const noms_codes_regle* r, uintptr_t occ)
{
    bd_global(c, BD_OP_CONSULTER, occ, op(r->attr_nom), bd_arg(2));
    bd_global(c, BD_OP_CONSULTER, occ, op(r->attr_nom_code), bd_arg(3));
}

}  // namespace

int noms_codes_regle_decoder_texte(bd_base* base, noms_codes_regle* r, const char* reglages, const char* noms,
                                   uint32_t niveau)
{
    (void)base;
    std::vector<std::string> n = champs(noms);
    str_ncpy(ctx(), r->gabarit, n.empty() ? "" : n[0].c_str(), sizeof r->gabarit);
    r->ordre = nombre_ou(n, 1, 0);
    size_t i = 2;
    uint32_t x = 0;
    if (i < n.size() && !nombre(n[i], &x)) str_ncpy(ctx(), r->libelle, n[i++].c_str(), sizeof r->libelle);
    for (size_t k = 0; k < 7; ++k) r->cibles[k] = 0;
    for (size_t k = 0; k < 7 && i < n.size(); ++i)
        if (nombre(n[i], &x)) r->cibles[k++] = x;
    r->niveau = niveau;

    std::vector<std::string> s = champs(reglages);
    uint32_t no_concept = 0;
    if (s.empty() || !nombre(s[0], &no_concept)) return 0;
    r->comp = bd_pmcomp_from_numero_tf(ctx(), no_concept, filtre());
    if (!r->comp) return 0;
    r->statut = nombre_ou(s, 1, NC_DESACTIVE);
    if (r->statut > NC_COMPLET) r->statut = NC_DESACTIVE;
    std::memset(r->remplacement, 0, sizeof r->remplacement);
    /* The replacement keeps 3 bytes, never part of a character, which would
    ** go into every coded name; an empty field would end the list, so a rule
    ** without replacement is written with a blank one. */
    if (s.size() > 2 && s[2] != " ")
        str_ncpy(ctx(), r->remplacement, s[2] == REMPLACEMENT_SEPARATEUR ? ";" : s[2].c_str(), sizeof r->remplacement);
    r->longueur = std::min<uint32_t>(nombre_ou(s, 3, 18), uint32_t(NC_TEXTE_MAX));
    r->car_par_mot = std::min<uint32_t>(nombre_ou(s, 4, 3), uint32_t(NC_TEXTE_MAX));
    r->casse = nombre_ou(s, 5, NC_CASSE_INCHANGEE);
    if (r->casse > NC_CASSE_MIN) r->casse = NC_CASSE_INCHANGEE;
    for (int c = 0; c < 2; ++c) {
        r->attr_conditions[c] = nullptr;
        r->conditions[c] = bd_valeur{};
        r->egal[c] = 1;
    }
    for (int c = 0; c < 2; ++c) {
        size_t j = 6 + size_t(c) * 2;
        uint32_t no_attr = 0;
        if (j + 1 >= s.size() || !nombre(s[j], &no_attr)) break;
        const meta_attr* a = bd_pmattr_from_numero_tf(ctx(), r->comp, no_attr, filtre());
        if (!a) break;
        std::string valeur = s[j + 1];
        uint32_t egal = 1;
        if (!valeur.empty() && valeur[0] == '!') {
            egal = 0;
            valeur.erase(0, 1);
        }
        bd_valeur v{};
        v.type = a->pmtype;
        if (from_str(ctx(), bd_val(&v), v.type, valeur.c_str()) != 0) break;
        r->attr_conditions[c] = a;
        r->conditions[c] = v;
        r->egal[c] = egal;
    }
    return 1;
}

std::string noms_codes_regle_texte(bd_base* base, const noms_codes_regle& r)
{
    (void)base;
    std::string remplacement(r.remplacement, strnlen(r.remplacement, 3));
    if (remplacement.empty()) remplacement = " ";
    else if (remplacement == ";") remplacement = REMPLACEMENT_SEPARATEUR;
    std::string t = std::to_string(r.comp ? r.comp->numero : 0) + ";" + std::to_string(r.statut) + ";" +
                    remplacement + ";" +
                    std::to_string(r.longueur) + ";" + std::to_string(r.car_par_mot) + ";" + std::to_string(r.casse);
    for (int c = 0; c < 2 && r.attr_conditions[c]; ++c) {
        char valeur[STR_TAILLE_VALEUR] = {};
        to_str(ctx(), valeur, r.conditions[c].type, bd_val(&r.conditions[c]));
        t += ";" + std::to_string(r.attr_conditions[c]->numero) + ";" + (r.egal[c] ? "" : "!") + valeur;
    }
    return t;
}

int noms_codes_concept_exclu(uint32_t cible, const noms_codes_regle& r)
{
    if (std::strcmp(r.gabarit, "CNG_NewEraCombination") == 0 && !(mode_travail & MODE_NEWERA)) return 1;
    if (cible == CIBLE_LOGIQUE) {
        for (uint32_t c : r.cibles) {
            if (c == 0) break;
            if (c != CIBLE_LOGIQUE) return 1;
        }
        return 0;
    }
    if (r.cibles[0] == 0) return 0;
    for (uint32_t c : r.cibles)
        if (c == cible) return 0;
    return 1;
}

void noms_codes_programme_preparer(bd_base* base, noms_codes_regle* r)
{
    (void)base;
    contexte_module* c = ctx();
    r->programme = NC_PROG_AUCUN;
    r->prog_occurrences = r->prog_proprietaires = nullptr;
    r->attr_nom_code = attribut(r->comp, "nom_code");
    r->attr_nom = attribut(r->comp, "nom");
    const meta_comp* comp = r->comp;
    if (est(comp, "projet")) {
        r->programme = NC_PROG_PROJET;
        return;
    }
    if (est(comp, "composante") || est(comp, "caract")) {
        r->programme = est(comp, "composante") ? NC_PROG_COMPOSANTES : NC_PROG_CARACT;
        return;
    }
    if (est(comp, "repres_velq") || est(comp, "autre_repres")) {
        /* Their names are those of their representation. */
        r->attr_nom_code = attribut("represent", "nom_code");
        r->attr_nom = attribut("represent", "nom");
        const meta_attr* rep = attribut(comp->nom, "le_represent");
        const meta_attr* autres = attribut("projet", "les_autre_repres");
        if (!rep || !r->attr_nom_code || !r->attr_nom || (est(comp, "autre_repres") && !autres)) return;
        bd_ouvrir(c, &r->prog_occurrences);
        if (est(comp, "repres_velq")) {
            bd_global(c, BD_OP_JOIN, bd_arg(0), op(rep), bd_arg(1));
        } else {
            bd_global(c, BD_OP_JOIN, bd_arg(0), op(autres), bd_tmp(0));
            bd_global(c, BD_OP_JOIN, bd_tmp(0), op(rep), bd_arg(1));
        }
        noms_lire(c, r, bd_arg(1));
        bd_fermer(c);
        r->programme = est(comp, "repres_velq") ? NC_PROG_SCHEMA : NC_PROG_AUTRES_REPRES;
        return;
    }
    if (!r->attr_nom_code || !r->attr_nom) return;
    const meta_coll* coll = bd_find_pmcoll_type_ordre(c, comp, 1, 2);
    if (!coll) return;
    /* Owners between the parent and the occurrences, from the bottom up. */
    std::vector<const meta_coll*> chaine;
    const meta_comp* p = proprietaire_de(coll);
    for (int profondeur = 0; p && !est(p, "projet") && !est(p, "repres_velq"); ++profondeur) {
        const meta_coll* au_dessus = profondeur < 4 ? bd_find_pmcoll_type_ordre(c, p, 1, 2) : nullptr;
        if (!au_dessus) return;
        chaine.push_back(au_dessus);
        p = proprietaire_de(au_dessus);
    }
    if (!p) return;
    /* The table rule's condition on `est_vue` also takes a null as false. */
    bool tables = est(comp, "table") && r->attr_conditions[0] && r->egal[0] &&
                  static_cast<const uint8_t*>(bd_val(&r->conditions[0]))[0] == 0;
    bd_ouvrir(c, &r->prog_occurrences);
    bd_global(c, BD_OP_SJOIN, bd_arg(0), op(coll), bd_arg(1));
    if (tables) {
        bd_valeur nul = r->conditions[0];
        nul.flags = BD_VAL_NUL;
        bd_global(c, BD_OP_CONSULTER, bd_arg(1), op(r->attr_conditions[0]), bd_tmp(0));
        bd_global(c, BD_OP_EQ, bd_tmp(0), bd_constant(c, &r->conditions[0]));
        bd_global(c, BD_OP_EQ, bd_tmp(0), bd_constant(c, &nul));
        bd_global(c, BD_OP_OR);
        bd_global(c, BD_OP_CONTINUE);
    } else {
        /* The second condition joins the first with "and"; the test stays on
        ** the program's stack, which ends with the one condition. */
        for (uint32_t i = 0; i < 2 && r->attr_conditions[i]; ++i) {
            bd_global(c, BD_OP_CONSULTER, bd_arg(1), op(r->attr_conditions[i]), bd_tmp(i));
            bd_global(c, r->egal[i] ? BD_OP_EQ : BD_OP_NE, bd_tmp(i), bd_constant(c, &r->conditions[i]));
            if (i == 1) bd_global(c, BD_OP_AND);
        }
        if (r->attr_conditions[0]) bd_global(c, BD_OP_CONTINUE);
    }
    noms_lire(c, r, bd_arg(1));
    bd_fermer(c);
    if (!chaine.empty()) {
        bd_ouvrir(c, &r->prog_proprietaires);
        uintptr_t depuis = bd_arg(0);
        for (size_t i = chaine.size(); i-- > 0;) {
            uintptr_t vers = i == 0 ? bd_arg(1) : bd_tmp(uint32_t(i));
            bd_global(c, BD_OP_SJOIN, depuis, op(chaine[i]), vers);
            depuis = vers;
        }
        bd_fermer(c);
    }
    r->programme = tables ? NC_PROG_TABLES : NC_PROG_COLLECTION;
}

void noms_codes_programmes_liberer(contexte_module* c, noms_codes_regle* r)
{
    if (r->prog_occurrences) bd_libere(c, r->prog_occurrences);
    if (r->prog_proprietaires) bd_libere(c, r->prog_proprietaires);
    r->prog_occurrences = r->prog_proprietaires = nullptr;
}

void noms_codes_regle_ecrire(bd_base* base, const noms_codes_regle& r)
{
    std::string t = noms_codes_regle_texte(base, r);
    prefs_ecrire(PREF_TEXTE, r.preference, t.c_str(), 1);
}

std::string noms_codes_regle_libelle(const noms_codes_regle& r)
{
    if (r.libelle[0]) return r.libelle;
    const meta_comp* c = r.comp;
    if (!c) return "";
    std::string n = c->no_ressource ? shell::liste(c->no_ressource, 0) : "";
    return n.empty() ? std::string(c->nom ? c->nom : "") : n;
}

void noms_codes_regles_liberer(contexte_module* c, std::vector<noms_codes_regle>* regles)
{
    for (noms_codes_regle& r : *regles) {
        noms_codes_programmes_liberer(c, &r);
        for (bd_valeur& v : r.conditions) bd_mem_incr_decr(c, &v, 0);
    }
    regles->clear();
}

std::vector<ii> noms_codes_proprietaires(bd_base* base, const noms_codes_regle& r, const ii& parent)
{
    if (r.programme == NC_PROG_CARACT) return composantes(base, parent);
    if (!r.prog_proprietaires) return {parent};
    std::vector<ii> sortie;
    ii depuis = parent, proprietaire{};
    bd_run_garde run(bd_exec(base, r.prog_proprietaires, &depuis, &proprietaire));
    while (bd_suivant(run.get())) sortie.push_back(proprietaire);
    return sortie;
}

std::vector<nc_occurrence> noms_codes_occurrences(bd_base* base, const noms_codes_regle& r, const ii& proprietaire)
{
    std::vector<nc_occurrence> sortie;
    auto ajouter = [&](const ii& o) {
        nc_occurrence x{};
        x.occ = o;
        bdut_consulter(base, &o, r.attr_nom, &x.nom);
        bdut_consulter(base, &o, r.attr_nom_code, &x.nom_code);
        sortie.push_back(x);
    };
    if (!r.attr_nom || !r.attr_nom_code) return sortie;
    switch (r.programme) {
    case NC_PROG_PROJET:
        ajouter(proprietaire);
        return sortie;
    case NC_PROG_COMPOSANTES:
        for (const ii& o : composantes(base, proprietaire)) ajouter(o);
        return sortie;
    case NC_PROG_CARACT: {
        std::vector<ii> occs;
        enumerer(base, 0, proprietaire, attribut("composante", "les_caract"), &occs);
        for (const ii& o : occs) ajouter(o);
        return sortie;
    }
    default:
        break;
    }
    if (!r.prog_occurrences) return sortie;
    ii depuis = proprietaire;
    nc_occurrence x{};
    bd_run_garde run(bd_exec(base, r.prog_occurrences, &depuis, &x.occ, &x.nom, &x.nom_code));
    while (bd_suivant(run.get())) {
        /* The run's values are borrowed until its next row: each kept one takes its reference. */
        nc_occurrence garde = x;
        bd_mem_incr_decr(ctx(), &garde.nom, 1);
        bd_mem_incr_decr(ctx(), &garde.nom_code, 1);
        sortie.push_back(garde);
    }
    return sortie;
}

void nc_occurrences_liberer(contexte_module* c, std::vector<nc_occurrence>* v)
{
    for (nc_occurrence& x : *v) {
        bd_mem_incr_decr(c, &x.nom, 0);
        bd_mem_incr_decr(c, &x.nom_code, 0);
    }
    v->clear();
}

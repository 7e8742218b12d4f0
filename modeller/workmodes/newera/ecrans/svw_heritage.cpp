/*
** modeller/workmodes/newera/ecrans/svw_heritage.cpp  --  "as in the DB schema": the calculated flags and their triggers
**
** Each flag tells whether a SuperView value equals its database value: the
** alias of a table or column, an attribute of a column extension (against
** the database column's extension) or of a format (against the database
** column's default format).  A side that cannot be reached makes the flag
** false.  Open screens hear of changes on either side through one trigger
** per compared attribute: the engine pushes a trigger's value into every
** field registered with it, so two flags of different attributes never
** share one (a format's "_asdb" and "_asdef" flags are one value and do).
**
** Interface (svw_ecrans.h):  zoq_*_asdb_calc, zoq_*_asdef_calc
*/
#include "modeller/workmodes/newera/ecrans/svw_int.h"

#include <cstring>
#include <map>
#include <string>

namespace {

using namespace svw;

cpt::ref_attr T_ALIAS{"table", "alias"}, T_SU{"table", "le_table_su"}, T_SO{"table", "les_table_so"},
    C_ALIAS{"colonne", "alias"}, C_SU{"colonne", "le_colonne_su"}, C_SO{"colonne", "les_colonne_so"},
    C_EXT{"colonne", "le_svw_colext"}, X_COLONNE{"svw_colext", "le_colonne"}, F_COLONNE{"svw_format", "le_colonne"},
    F_SEQUENCE{"svw_format", "sequence"};

hmem g_trig_table = 0, g_trig_colonne = 0, g_lien_colext = 0, g_lien_format = 0;
std::map<const meta_attr*, hmem> g_trig_attr;

void oublier()
{
    g_trig_table = g_trig_colonne = g_lien_colext = g_lien_format = 0;
    g_trig_attr.clear();
}

/* ---- the database sides ---- */

bool table_bd(bd_base* b, const ii* t, ii* s) { return lien(b, t, T_SU(), s); }
bool colonne_bd(bd_base* b, const ii* c, ii* s) { return colonne_bd_get(b, c, s); }

bool extension_bd(bd_base* b, const ii* ext, ii* sortie)
{
    ii col{}, bd{};
    return lien(b, ext, X_COLONNE(), &col) && colonne_bd_get(b, &col, &bd) && lien(b, &bd, C_EXT(), sortie);
}

bool format_bd(bd_base* b, const ii* format, ii* sortie)
{
    ii col{}, bd{};
    return lien(b, format, F_COLONNE(), &col) && colonne_bd_get(b, &col, &bd) && format_defaut_get(b, &bd, sortie);
}

using cote_bd = bool (*)(bd_base*, const ii*, ii*);

bool comparer(bd_base* b, const ii* occ, const meta_attr* a, cote_bd bd_de)
{
    ii bd{};
    if (!bd_de(b, occ, &bd)) return false;
    return egales(lire(b, occ, a), lire(b, &bd, a));
}

/* ---- notifications ---- */

/* The flag of a compared attribute: "f<name>_asdb" of its concept. */
const meta_attr_calc* drapeau_de(const meta_attr* a)
{
    return ne::calc(a->pmcomp->nom, (std::string("f") + a->nom + "_asdb").c_str());
}

void annoncer(const meta_attr* a, const ii* occ, bool oui)
{
    auto it = g_trig_attr.find(a);
    if (it != g_trig_attr.end() && it->second) notifier(it->second, occ, bool_de(drapeau_de(a), oui));
}

/* An alias changed: the changed occurrence against its database side, then
** the SuperView occurrences derived from it against it. */
void alias_change(trig_appel* t, const meta_attr* alias, const meta_attr* su, const meta_attr* so)
{
    bd_base* b = t->base;
    if (!existe(b, t->occurrence)) return;
    const valeur v = lire(b, t->occurrence, alias);
    ii bd{};
    if (lien(b, t->occurrence, su, &bd)) annoncer(alias, t->occurrence, egales(v, lire(b, &bd, alias)));
    for (const ii& s : voisins(b, t->occurrence, so)) annoncer(alias, &s, egales(lire(b, &s, alias), v));
}

void trig_table(trig_appel* t) { alias_change(t, T_ALIAS(), T_SU(), T_SO()); }
void trig_colonne(trig_appel* t) { alias_change(t, C_ALIAS(), C_SU(), C_SO()); }

/* What a family of an extension or a format needs: its column, its
** database side, and the same occurrence of a derived SuperView column. */
struct famille {
    const meta_attr* (*colonne)();
    cote_bd bd_de;
    bool (*de_colonne)(bd_base*, const ii*, ii*);
    const std::vector<const meta_attr*>& (*attrs)();
};

bool extension_de(bd_base* b, const ii* col, ii* s) { return lien(b, col, C_EXT(), s); }

const famille EXTENSIONS{[] { return X_COLONNE(); }, &extension_bd, &extension_de, &attrs_colext};
const famille FORMATS{[] { return F_COLONNE(); }, &format_bd, &format_defaut_get, &attrs_format};

/* The changed occurrence against its database side, then the same
** occurrence of each SuperView column derived from its column against the
** changed value (`v`, null for a deleted one). */
void membre_change(bd_base* b, const famille& f, const ii* occ, const ii* col, const meta_attr* a, const valeur& v,
                   bool comparer_lui)
{
    ii bd{};
    if (comparer_lui && f.bd_de(b, occ, &bd)) annoncer(a, occ, egales(v, lire(b, &bd, a)));
    for (const ii& so : voisins(b, col, C_SO())) {
        ii x{};
        if (f.de_colonne(b, &so, &x)) annoncer(a, &x, egales(lire(b, &x, a), v));
    }
}

void attr_change(trig_appel* t, const famille& f)
{
    bd_base* b = t->base;
    if (!existe(b, t->occurrence) || !t->attribut) return;
    ii col{};
    if (!lien(b, t->occurrence, f.colonne(), &col)) return;
    const valeur v = lire(b, t->occurrence, t->attribut);
    /* Derived columns compare with the default format only: a conditional
    ** format is no database side of theirs. */
    bool source = true;
    if (&f == &FORMATS) {
        ii defaut{};
        source = format_defaut_get(b, &col, &defaut) && defaut.objet == t->occurrence->objet;
    }
    ii bd{};
    if (f.bd_de(b, t->occurrence, &bd)) annoncer(t->attribut, t->occurrence, egales(v, lire(b, &bd, t->attribut)));
    if (source) membre_change(b, f, t->occurrence, &col, t->attribut, v, false);
}

bool sequence_hors_liste(bd_base* b, const ii* format)
{
    const valeur s = lire(b, format, F_SEQUENCE());
    if (s.nul()) return false;
    const uint64_t tous = s.v.type->longueur >= 4 ? 0xFFFFFFFFull : (1ull << (8 * s.v.type->longueur)) - 1;
    return (uint64_t(entier(s)) & tous) == tous;
}

void lien_change(trig_appel* t, const famille& f)
{
    bd_base* b = t->base;
    if (t->statut != BD_STATUT_DETRUIT) {
        if (!existe(b, t->occurrence)) return;
        if (&f == &FORMATS && !sequence_hors_liste(b, t->occurrence)) return;
        ii col{};
        if (!lien(b, t->occurrence, f.colonne(), &col)) return;
        for (const meta_attr* a : f.attrs()) {
            if (!g_trig_attr.count(a)) continue;
            membre_change(b, f, t->occurrence, &col, a, lire(b, t->occurrence, a), true);
        }
        return;
    }
    ii col{};
    if (!cpt::lien_ancien(b, t->occurrence, f.colonne(), &col) || !existe(b, &col)) return;
    ii bd{}, x{};
    for (const meta_attr* a : f.attrs()) {
        if (!g_trig_attr.count(a)) continue;
        const valeur nul = nulle(a);
        if (colonne_bd_get(b, &col, &bd) && f.de_colonne(b, &bd, &x)) annoncer(a, &x, egales(nul, lire(b, &x, a)));
        membre_change(b, f, t->occurrence, &col, a, nul, false);
    }
}

void trig_attr_colext(trig_appel* t) { attr_change(t, EXTENSIONS); }
void trig_attr_format(trig_appel* t) { attr_change(t, FORMATS); }
void trig_lien_colext(trig_appel* t) { lien_change(t, EXTENSIONS); }
void trig_lien_format(trig_appel* t) { lien_change(t, FORMATS); }

hmem trig_attr(const meta_attr* a, bd_trig_proc proc)
{
    hmem& h = g_trig_attr[a];
    if (!h) {
        const std::string nom = std::string(a->pmcomp->nom) + "." + a->nom;
        h = cpt::trig_enregistrer(0x5008, proc, {}, {nom.c_str()});
    }
    return h;
}

/* The triggers of a family, made on first use. */
void installer(bool formats)
{
    if (formats) {
        for (const meta_attr* a : attrs_format()) trig_attr(a, &trig_attr_format);
        if (!g_lien_format) g_lien_format = cpt::trig_enregistrer(0x5608, &trig_lien_format, {}, {"svw_format.le_colonne"});
    } else {
        for (const meta_attr* a : attrs_colext())
            if (std::strcmp(a->nom, "is_hidden") != 0) trig_attr(a, &trig_attr_colext);
        if (!g_lien_colext) g_lien_colext = cpt::trig_enregistrer(0x5608, &trig_lien_colext, {}, {"svw_colext.le_colonne"});
    }
    oubli_inscrire(&oublier);
}

/* ---- the procedures ---- */

uint32_t drapeau(calc_requete* r, const meta_attr* a, cote_bd bd_de, int famille_formats)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 1; return 0;
    case CALC_LIRE: repondre_bool(r, comparer(r->base, r->occurrence, a, bd_de)); return 0;
    case CALC_ENREGISTRER: {
        hmem t = 0;
        if (famille_formats < 0) {
            const bool table = a == T_ALIAS();
            hmem& h = table ? g_trig_table : g_trig_colonne;
            if (!h) {
                h = cpt::trig_enregistrer(0x5008, table ? &trig_table : &trig_colonne, {},
                                          {table ? "table.alias" : "colonne.alias"});
                g_trig_attr[a] = h;
                oubli_inscrire(&oublier);
            }
            t = h;
        } else {
            installer(famille_formats == 1);
            t = g_trig_attr[a];
        }
        return r->argument ? calc_trig_element_ajouter(t, reinterpret_cast<const meta_element*>(r->argument)) : 0;
    }
    default: return 0;
    }
}

uint32_t colext(calc_requete* r, const char* nom) { return drapeau(r, ne::attr("svw_colext", nom), &extension_bd, 0); }
uint32_t format(calc_requete* r, const char* nom) { return drapeau(r, ne::attr("svw_format", nom), &format_bd, 1); }

}  // namespace

uint32_t zoq_table_falias_asdb_calc(calc_requete* r) { return drapeau(r, T_ALIAS(), &table_bd, -1); }
uint32_t zoq_colonne_falias_asdb_calc(calc_requete* r) { return drapeau(r, C_ALIAS(), &colonne_bd, -1); }

uint32_t zoq_svw_colext_flabel_asdb_calc(calc_requete* r) { return colext(r, "label"); }
uint32_t zoq_svw_colext_ftitle_asdb_calc(calc_requete* r) { return colext(r, "title"); }
uint32_t zoq_svw_colext_fautonext_asdb_calc(calc_requete* r) { return colext(r, "autonext"); }
uint32_t zoq_svw_colext_fcharcase_asdb_calc(calc_requete* r) { return colext(r, "charcase"); }
uint32_t zoq_svw_colext_fentrydef_asdb_calc(calc_requete* r) { return colext(r, "entrydef"); }
uint32_t zoq_svw_colext_ffieldsize_asdb_calc(calc_requete* r) { return colext(r, "fieldsize"); }
uint32_t zoq_svw_colext_fhelpid_asdb_calc(calc_requete* r) { return colext(r, "helpid"); }
uint32_t zoq_svw_colext_fnoentry_asdb_calc(calc_requete* r) { return colext(r, "noentry"); }
uint32_t zoq_svw_colext_fpicture_asdb_calc(calc_requete* r) { return colext(r, "picture"); }
uint32_t zoq_svw_colext_fquerydef_asdb_calc(calc_requete* r) { return colext(r, "querydef"); }
uint32_t zoq_svw_colext_frequired_asdb_calc(calc_requete* r) { return colext(r, "required"); }
uint32_t zoq_svw_colext_fupdateok_asdb_calc(calc_requete* r) { return colext(r, "updateok"); }
uint32_t zoq_svw_colext_fvalidate_asdb_calc(calc_requete* r) { return colext(r, "validate"); }
uint32_t zoq_svw_colext_fverify_asdb_calc(calc_requete* r) { return colext(r, "verify"); }

uint32_t zoq_svw_format_falign_asdb_calc(calc_requete* r) { return format(r, "align"); }
uint32_t zoq_svw_format_fcharcase_asdb_calc(calc_requete* r) { return format(r, "charcase"); }
uint32_t zoq_svw_format_ffontcolor_asdb_calc(calc_requete* r) { return format(r, "fontcolor"); }
uint32_t zoq_svw_format_ffontname_asdb_calc(calc_requete* r) { return format(r, "fontname"); }
uint32_t zoq_svw_format_ffontsize_asdb_calc(calc_requete* r) { return format(r, "fontsize"); }
uint32_t zoq_svw_format_ffontstyle_asdb_calc(calc_requete* r) { return format(r, "fontstyle"); }
uint32_t zoq_svw_format_fformat4gl_asdb_calc(calc_requete* r) { return format(r, "format4gl"); }
uint32_t zoq_svw_format_fformatmask_asdb_calc(calc_requete* r) { return format(r, "formatmask"); }
uint32_t zoq_svw_format_falign_asdef_calc(calc_requete* r) { return format(r, "align"); }
uint32_t zoq_svw_format_fcharcase_asdef_calc(calc_requete* r) { return format(r, "charcase"); }
uint32_t zoq_svw_format_ffontcolor_asdef_calc(calc_requete* r) { return format(r, "fontcolor"); }
uint32_t zoq_svw_format_ffontname_asdef_calc(calc_requete* r) { return format(r, "fontname"); }
uint32_t zoq_svw_format_ffontsize_asdef_calc(calc_requete* r) { return format(r, "fontsize"); }
uint32_t zoq_svw_format_ffontstyle_asdef_calc(calc_requete* r) { return format(r, "fontstyle"); }
uint32_t zoq_svw_format_fformat4gl_asdef_calc(calc_requete* r) { return format(r, "format4gl"); }
uint32_t zoq_svw_format_fformatmask_asdef_calc(calc_requete* r) { return format(r, "formatmask"); }

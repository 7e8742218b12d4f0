/*
** modeller/screens/occ_liste.cpp  --  occurrence lists: rows from a query, columns from another
**
** A list record (tag "ECSL") holds the caller's descriptor, what was
** resolved from it (the input concept, the link, the rows' concept), the
** query and column programs (built when the caller gives none, and then the
** list's to free), the input arguments (each keeps one reference to its
** handles), the columns and the rows (db_objet of each occurrence).  Rows
** are asked of the query again by occ_liste_executer; texts are read one row
** at a time when the control asks for them.
**
** Interface (occ_liste.h):  the occ_liste_* calls, colonne_format_get, coche_to_str,
**                           occ_liste_tri_donnees
*/
#include "modeller/screens/ecran_int.h"

#include "platform/base/gui/liste.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Runs queries that yield occurrences and turns the rows into list control cells. occ_liste_creer
// resolves a descriptor into concepts, link, programs and argument slots; the arguments are then
// set and occ_liste_executer fills the row vector. occ_liste_remplir chains these steps for a
// dialog item and stores the handle in the item's data, where occ_liste_colonnes and
// occ_liste_lignes find it when laying out columns and supplying texts. Fixed lists take their
// rows from the caller's vector instead of a query. occ_liste_liberer frees what the record is
// marked as owning.
contexte_module* ctx() { return ecr_ctx(); }
uintptr_t op(const void* m) { return reinterpret_cast<uintptr_t>(m); }

// Column k matches entry k - 1 of the descriptor's columns and argument k of the column program.
struct colonne {
    occ_colonne_def def{};
    const void* attribut = nullptr;     /* meta_attr* or meta_attr_calc* */
    const meta_type* type = nullptr;
    bd_valeur valeur{};
    // Horizontal limits relative to the list's left edge, computed by occ_liste_colonnes.
    int32_t gauche = 0, droite = 0;
    bool semantique = false, version = false;
};

// Lives in a block from mm_alloc, so it is constructed with placement new and its destructor is
// called by hand in occ_liste_liberer.
struct occ_liste_rec {
    occ_liste_descripteur d{};
    bd_base* base = nullptr;
    const meta_comp* comp_entree = nullptr;
    const void* lien = nullptr;
    const meta_comp* comp_lignes = nullptr;
    const meta_coll* coll_lignes = nullptr;
    // Starts as a copy of the descriptor's flags and gains the OL_ bits while the columns are
    // resolved. OCC_LISTE_PRESELECT is cleared in d.flags and not here, so the two words can
    // differ.
    uint32_t flags = 0;
    bd_programme* prog = nullptr;
    // Ownership mark: a program supplied in the descriptor stays the caller's and is not freed
    // with the list.
    bool prog_propre = false;
    bd_programme* prog_colonnes = nullptr;
    bool colonnes_propres = false;
    // Arguments of the row program: inputs first, then the output, which takes two slots for a
    // distinct list and one otherwise.
    std::vector<bd_valeur> args;
    // Private copy of the sort data, made when the descriptor gives its size; when empty, the
    // caller's pointer is used and must stay valid for later executions.
    std::vector<uint8_t> tri;
    std::vector<colonne> colonnes;      /* column 0: the row itself, never shown */
    hmem lignes = 0;
    // False once occ_liste_item_lignes_remplacer has installed a caller's vector, which the list
    // then must not free.
    bool lignes_propres = true;
};

constexpr uint32_t TAG_LISTE = 0x4543534C; /* "ECSL" */
// These share a word with the OCC_LISTE_ flags, so their values must not overlap.
constexpr uint32_t OL_DESSINEE = 0x40, OL_COCHES = 0x80;

// Sort data of the sort in progress, through which a comparison function reaches it by
// occ_liste_tri_donnees. occ_liste_executer sets it around the sort and puts the former value
// back.
const void* g_tri = nullptr;

// Makes no check of its own, so calls that take the handle from a dialog item test it with
// mm_est_valide beforehand.
occ_liste_rec* rec(hmem h) { return static_cast<occ_liste_rec*>(mm_ptr(ctx(), h)); }

meta_modele* mm() { return meta_courant(ctx()); }

bool est_record(const void* p, int table) { return p && meta_table_de(mm(), p) == table; }

const meta_comp* comp_de(const void* p)
{
    if (!p) return nullptr;
    if (est_record(p, MC_comp)) return static_cast<const meta_comp*>(p);
    // A negative table number means the pointer is no meta-model record, and it is then read as a
    // C string naming the concept. A record of another kind gives null.
    if (meta_table_de(mm(), p) < 0) return bd_pmcomp_from_nom_tf(ctx(), static_cast<const char*>(p), 0xFFFFFFFF);
    return nullptr;
}

/* The collection of a concept that has no sorting direction and rank 2. */
const meta_coll* coll_libre(const meta_comp* c)
{
    if (!c) return nullptr;
    for (const meta_coll* k : c->ppmcoll)
        if (!k->pmdir_tri && k->ordre == 2) return k;
    return nullptr;
}

// An exclusion may be the attribute, its unique attribute, the concept a link leads to, or a name.
// A match on a link also drops the columns that would be read through it.
bool exclu(const occ_liste_descripteur& d, const meta_attr* a)
{
    const meta_comp* vers = a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
    for (uint32_t k = 0; k < d.nb_exclus; ++k) {
        const void* x = d.exclus[k];
        if (x == a) return true;
        if (est_record(x, MC_attr_uniq) && x == a->pmattr_uniq) return true;
        if (est_record(x, MC_comp) && x == vers) return true;
        if (meta_table_de(mm(), x) < 0) {
            const char* nom = static_cast<const char*>(x);
            // A name beginning with "le_" is compared with the attribute's own name, any other
            // with the name of the link's target. So "le_client" drops the attribute of that name,
            // while "client" drops links to that concept and has no effect on plain attributes.
            if (!std::strncmp(nom, "le_", 3) && a->nom && !std::strcmp(nom, a->nom)) return true;
            if (std::strncmp(nom, "le_", 3) && vers && vers->nom && !std::strcmp(nom, vers->nom)) return true;
        }
    }
    return false;
}

/* The column program: the rows' ordered attributes, a link's target's read through it. */
void colonnes_compiler(const occ_liste_descripteur& d, const meta_comp* c, uintptr_t depuis, uint32_t& arg,
                       uint32_t& tmp, int profondeur)
{
    const meta_coll* ordre = c ? bd_find_pmcoll_type_ordre(ctx(), c, 1, 2) : nullptr;
    // Links are followed through depths 0 to 4, so circular links end and deep ones are cut.
    if (!ordre || profondeur > 4) return;
    for (const meta_attr_coll* ac : ordre->ppmattr_coll) {
        const meta_attr* a = ac->pmattr;
        if (!a || exclu(d, a)) continue;
        // An attribute with no key is a plain value and takes the next output argument. arg is
        // shared by reference through the recursion, so columns are numbered depth first, in key
        // order.
        if (!a->pm_cle) {
            bd_global(ctx(), BD_OP_CONSULTER, depuis, op(a), bd_arg(arg++));
            continue;
        }
        // A key attribute with no direction leads nowhere to read from, so the program cannot be
        // built; occ_liste_creer frees the record and passes the error on.
        if (!a->pmdir) raise_erreur_avec_msg(ctx(), ECRAN_ERR_META, a->nom);
        // Each link gets its own temporary, since tmp is shared by the whole recursion; the
        // target's attributes are then read from it.
        uintptr_t t = bd_tmp(tmp++);
        bd_global(ctx(), BD_OP_JOIN, depuis, op(a), t);
        bd_global(ctx(), BD_OP_OUTER);
        colonnes_compiler(d, a->pmdir->pmcomp_dest, t, arg, tmp, profondeur + 1);
    }
}

// A null value gives an empty text, whereas "?" marks a value that cannot be shown because it has
// no type or its type has no conversion.
std::string texte_defaut(const meta_type* t, const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL)) return {};
    if (!t) return "?";
    if (t->define == 5) {
        // Two bytes are copied, so b starts at zero to keep the rest of it defined.
        uint32_t b = 0;
        std::memcpy(&b, bd_val(v), sizeof(uint16_t));
        return b ? "1" : "0";
    }
    if (t->define == 10) return "+";
    if (!proc_de(t->pmto_str)) return "?";
    return valeur_texte(t, v);
}

std::string texte_colonne(const colonne& c, const bd_valeur* v)
{
    if (c.def.texte) {
        if (!v || (v->flags & BD_VAL_NUL)) return {};
        // The column's own text function must fit its result in this buffer. It is not called for
        // null values, which have been answered above.
        char t[STR_TAILLE_VALEUR + 16] = "";
        c.def.texte(ctx(), t, bd_val(v));
        return t;
    }
    return texte_defaut(c.type, v);
}

void colonnes_resoudre(occ_liste_rec& r, uint32_t nb)
{
    r.colonnes.assign(nb, colonne{});
    const meta_comp* comp = r.comp_lignes;
    for (uint32_t k = 1; k < nb; ++k) {
        colonne& c = r.colonnes[k];
        // nb can exceed the number of described columns when it comes from the program's
        // arguments; the extra columns keep a default definition.
        if (r.d.colonnes && k - 1 < r.d.nb_colonnes) c.def = r.d.colonnes[k - 1];
        const void* a = c.def.attribut;
        // With no attribute given, the one that feeds argument k of the column program is used.
        if (!a && r.prog_colonnes) a = bd_prog_pm_from_arg(ctx(), r.prog_colonnes, bd_arg(k));
        // A name is looked up among the real attributes first, then among the calculated ones.
        if (a && meta_table_de(mm(), a) < 0 && comp) {
            const char* nom = static_cast<const char*>(a);
            const void* x = bd_pmattr_from_nom_tf(ctx(), comp, nom, 0xFFFFFFFF);
            if (!x) x = bd_pmattr_calc_from_nom_tf(ctx(), comp, nom, 0xFFFFFFFF);
            a = x;
        } else if (a && est_record(a, MC_attr_uniq) && comp) {
            a = bd_find_pmattr_tf(ctx(), comp, static_cast<const meta_attr_uniq*>(a), 0xFFFFFFFF);
        }
        c.attribut = a;
        // The type comes from the definition, else from the attribute or calculated attribute,
        // else it falls back to CHAINE.
        const meta_type* type = c.def.type;
        if (!type && a && est_record(a, MC_attr)) type = static_cast<const meta_attr*>(a)->pmtype;
        if (!type && a && est_record(a, MC_attr_calc)) type = static_cast<const meta_attr_calc*>(a)->pmtype;
        if (!type) type = bd_pmtype_from_nom(ctx(), "CHAINE");
        c.type = type;
        c.valeur = valeur_nulle(type);
        if (c.def.dessin) {
            // Bit 4 marks an owner-drawn column and keeps the boolean default below from turning
            // it into a check box.
            c.def.flags |= 4;
            if (!c.def.texte) r.flags |= OL_DESSINEE;
        }
        const char* nom = a && est_record(a, MC_attr) ? static_cast<const meta_attr*>(a)->nom : nullptr;
        c.version = nom && !std::strcmp(nom, "version");
        c.semantique = a && est_record(a, MC_attr) && bd_is_pmattr_semantique(ctx(), static_cast<const meta_attr*>(a));
        // A weight of zero means not given: 25 for an attribute named "version", otherwise the
        // weight of the type.
        if (!c.def.poids) c.def.poids = c.version ? 25 : colonne_format_get(type);
        // A boolean column with none of the three style bits set becomes a check column without a
        // frame.
        if (!(c.def.flags & 7) && type && type->define == 5) c.def.flags |= 2;
        if (c.def.flags & 3) r.flags |= OL_COCHES;
    }
}

void args_poser(occ_liste_rec& r, uint32_t no, bd_base* base, const bd_valeur* v)
{
    if (no >= r.args.size()) return;
    // The base is replaced when argument 0 is set with a base; for other arguments the one passed
    // is ignored.
    if (no == 0 && base) r.base = base;
    // The old value gives up its handles before the slot is overwritten, otherwise their
    // references would be lost.
    valeur_vider(&r.args[no]);
    r.args[no] = valeur_nulle(nullptr);
    if (v) valeur_copier(&r.args[no], v);
    if (v && !r.args[no].type) r.args[no].type = v->type;
}

// With 3 arguments a plain list has 2 inputs and a distinct one has 1. A program with nothing
// beyond its outputs has 0.
uint32_t nb_entrees(const occ_liste_rec& r)
{
    uint32_t n = uint32_t(r.args.size());
    uint32_t sorties = (r.flags & OCC_LISTE_DISTINCT) ? 2 : 1;
    return n > sorties ? n - sorties : 0;
}

} // namespace

const void* occ_liste_tri_donnees() { return g_tri; }

// Relative weights, not pixels: occ_liste_colonnes scales them to the width of the list. A null
// type gets the default of 50.
uint32_t colonne_format_get(const meta_type* t)
{
    switch (t ? t->define : 0) {
    case 1: return 14;
    case 2: return 16;
    case 3: return 20;
    case 4: return 22;
    case 5:
    case 10: return 5;
    case 6: return 24;
    default: return 50;
    }
}

// Takes the same arguments as a column's text function is called with, so it can serve as one. A
// set value writes three bytes and a terminator, which the output must have room for.
int coche_to_str(contexte_module*, char* sortie, const void* valeur)
{
    uint32_t v = 0;
    std::memcpy(&v, valeur, sizeof(uint16_t));
    std::strcpy(sortie, v ? "\xE2\x9C\x93" : "");
    return 0;
}

// The caller owns the returned handle and releases it with occ_liste_liberer. If an erreur_qor is
// raised on the way, the partly built record is freed and the error is thrown again.
hmem occ_liste_creer(const occ_liste_descripteur* d)
{
    contexte_module* c = ctx();
    hmem h = mm_alloc(c, TAG_LISTE, sizeof(occ_liste_rec), 1);
    auto* r = new (mm_lock(c, h)) occ_liste_rec;
    try {
        erreur_cadre cadre(c);
        r->d = *d;
        r->base = d->base ? d->base : data_base_courante(c);
        r->flags = d->flags;
        r->comp_entree = comp_de(d->comp_entree);
        const void* lien = d->lien;
        const meta_attr* cle = nullptr;
        // A calculated attribute cannot be followed as a link, so it is dropped and the list is
        // built as if none were given.
        if (lien && est_record(lien, MC_attr_calc)) lien = nullptr;
        if (lien && est_record(lien, MC_coll)) {
            auto* k = static_cast<const meta_coll*>(lien);
            // For a collection, the attribute at the other end of its sorting direction is kept,
            // because the rows' concept may have to be derived from it.
            if (k->pmdir_tri && k->pmdir_tri->pmdir_dest) cle = k->pmdir_tri->pmdir_dest->pmattr;
        } else if (lien && est_record(lien, MC_attr_uniq)) {
            lien = r->comp_entree ? bd_find_pmattr_tf(c, r->comp_entree, static_cast<const meta_attr_uniq*>(lien), 0xFFFFFFFF)
                                  : nullptr;
        } else if (lien && meta_table_de(mm(), lien) < 0) {
            /* Outside the meta-model's tables: a name. */
            lien = r->comp_entree ? bd_pmattr_from_nom_tf(c, r->comp_entree, static_cast<const char*>(lien), 0xFFFFFFFF)
                                  : nullptr;
        }
        if (lien && !est_record(lien, MC_coll)) {
            auto* a = static_cast<const meta_attr*>(lien);
            cle = a;
            const meta_dir* retour = a->pmdir ? a->pmdir->pmdir_dest : nullptr;
            // If the opposite direction has a type 1 collection of rank 2, it replaces the
            // attribute, so that the rows are read through SJOIN on that collection. cle keeps the
            // attribute for finding the rows' concept.
            if (retour)
                for (const meta_coll* k : retour->ppmcoll_tri)
                    if (k->type == 1 && k->ordre == 2) {
                        lien = k;
                        break;
                    }
        }
        r->lien = lien;
        // Rows named by the descriptor take precedence over the concept the link leads to.
        if (d->lignes) {
            if (est_record(d->lignes, MC_coll)) {
                r->coll_lignes = static_cast<const meta_coll*>(d->lignes);
                r->comp_lignes = r->coll_lignes->pmcomp;
            } else {
                r->comp_lignes = comp_de(d->lignes);
                r->coll_lignes = coll_libre(r->comp_lignes);
            }
        } else if (cle && cle->pmdir) {
            r->comp_lignes = cle->pmdir->pmcomp_dest;
        }
        if (!(d->flags & OCC_LISTE_FIXES) && !d->prog) {
            // Set before the program is opened, so that an error while building it still lets
            // occ_liste_liberer free what exists.
            r->prog_propre = true;
            bd_ouvrir(c, &r->prog);
            // The most specific source wins: ordered collection, plain link, sorted table, whole
            // table, and failing those a copy of the input. The row comes out in the last
            // argument; STABLE has that argument alone, so such a list has no input.
            if (r->lien && est_record(r->lien, MC_coll)) bd_global(c, BD_OP_SJOIN, bd_arg(0), op(r->lien), bd_arg(1));
            else if (r->lien) bd_global(c, BD_OP_JOIN, bd_arg(0), op(r->lien), bd_arg(1));
            else if (r->coll_lignes) bd_global(c, BD_OP_STABLE, op(r->coll_lignes), bd_arg(0));
            else if (r->comp_lignes) bd_global(c, BD_OP_TABLE, bd_arg(0), op(r->comp_lignes), bd_arg(1));
            else bd_global(c, BD_OP_DUPL, bd_arg(1), bd_arg(0));
            bd_fermer(c);
        } else {
            r->prog = d->prog;
        }
        uint32_t nb_args = r->prog ? bd_prog_nb_arg(c, r->prog) : 0;
        // The vector must have its final size before nb_entrees is asked, since the input count is
        // derived from it.
        r->args.assign(nb_args, valeur_nulle(nullptr));
        /* Input arguments read as true until the caller sets them. */
        const meta_type* booleen = bd_pmtype_from_nom(c, "BOOL");
        for (uint32_t k = 0; k < nb_entrees(*r); ++k) {
            r->args[k] = valeur_nulle(booleen);
            uint32_t un = 1;
            std::memcpy(bd_val(&r->args[k]), &un, sizeof un);
            // The value started out null, and writing its bytes does not change that flag.
            r->args[k].flags &= ~BD_VAL_NUL;
        }
        if (d->taille_tri && d->tri) {
            const auto* o = static_cast<const uint8_t*>(d->tri);
            r->tri.assign(o, o + d->taille_tri);
        }
        if (!(d->flags & OCC_LISTE_SANS_COLONNES)) {
            uint32_t nb = d->nb_colonnes + 1;
            if (d->prog_colonnes) {
                r->prog_colonnes = d->prog_colonnes;
                // When there is a column program its argument count decides the number of columns,
                // not the descriptor; argument 0 is the row and counts as column 0.
                nb = bd_prog_nb_arg(c, r->prog_colonnes);
            } else if (!(d->flags & OCC_LISTE_FIXES) && r->comp_lignes) {
                r->colonnes_propres = true;
                bd_ouvrir(c, &r->prog_colonnes);
                // Argument 0 is the row's occurrence, so output starts at 1.
                uint32_t arg = 1, tmp = 0;
                colonnes_compiler(*d, r->comp_lignes, bd_arg(0), arg, tmp, 0);
                // No attribute produced a column, so the row itself is copied out as the single
                // one.
                if (arg == 1) bd_global(c, BD_OP_DUPL, bd_arg(1), bd_arg(0));
                bd_fermer(c);
                nb = bd_prog_nb_arg(c, r->prog_colonnes);
            }
            colonnes_resoudre(*r, nb);
        }
    } catch (const erreur_qor&) {
        mm_unlock(c, h);
        occ_liste_liberer(h);
        throw;
    }
    mm_unlock(c, h);
    return h;
}

// A zero or no longer valid handle is ignored, so callers need not test it.
void occ_liste_liberer(hmem h)
{
    contexte_module* c = ctx();
    if (!h || !mm_est_valide(h)) return;
    occ_liste_rec* r = rec(h);
    if (r->colonnes_propres && r->prog_colonnes) bd_libere(c, r->prog_colonnes);
    if (r->prog_propre && r->prog) bd_libere(c, r->prog);
    for (bd_valeur& v : r->args) valeur_vider(&v);
    for (colonne& col : r->colonnes) valeur_vider(&col.valeur);
    if (r->lignes && r->lignes_propres) vec_liberer(c, r->lignes);
    // Releasing the memory block does not run C++ destructors, so the vectors are destroyed here,
    // after the last use of r.
    r->~occ_liste_rec();
    mm_decr_refc(c, h);
}

void occ_liste_item_liberer(fenetre dlg, int32_t item)
{
    if (!fen_existe(dlg) || !dlg_item_existe(dlg, item)) return;
    hmem h = hmem(fen_get_item_data(dlg, item));
    // Cleared before the list is freed, so that a later request from the control finds no handle
    // and returns.
    fen_set_item_data(dlg, item, 0);
    occ_liste_liberer(h);
}

// Values beyond the program's inputs are ignored, which protects the output slots. The base is
// replaced even when no value is given.
void occ_liste_args_set(hmem h, bd_base* base, const std::vector<const bd_valeur*>& args)
{
    occ_liste_rec* r = rec(h);
    if (base) r->base = base;
    for (uint32_t k = 0; k < args.size() && k < nb_entrees(*r); ++k) args_poser(*r, k, nullptr, args[k]);
}

void occ_liste_arg_set(hmem h, uint32_t no, bd_base* base, const bd_valeur* v) { args_poser(*rec(h), no, base, v); }

// Hands out a copy, or a null value when the list has no program or the number is out of range.
void occ_liste_arg_get(hmem h, uint32_t no, bd_valeur* v)
{
    occ_liste_rec* r = rec(h);
    *v = valeur_nulle(nullptr);
    if (!r->prog || no >= r->args.size()) return;
    valeur_copier(v, &r->args[no]);
}

uint32_t occ_liste_nb_args(hmem h) { return uint32_t(rec(h)->args.size()); }

uint32_t occ_liste_executer(hmem h)
{
    contexte_module* c = ctx();
    occ_liste_rec* r = rec(h);
    if (!r->prog) return vec_get_nb(c, r->lignes);
    // Handles obtained earlier from occ_liste_lignes_vec die here if the list owned the vector. A
    // vector installed by a caller is left to that caller, and the list owns the new one.
    if (r->lignes && r->lignes_propres) vec_liberer(c, r->lignes);
    r->lignes = vec_allouer(c, nullptr, 0, sizeof(db_objet), 256, 16);
    r->lignes_propres = true;
    std::vector<void*> ptrs(r->args.size());
    uint32_t n = uint32_t(r->args.size());
    for (uint32_t k = 0; k < n; ++k) {
        // Outputs start from null at each run, while inputs keep what was set, so the list can be
        // run again without setting them.
        if (k >= nb_entrees(*r)) r->args[k] = valeur_nulle(nullptr);
        // The program writes its results straight into r->args through these pointers, so the
        // vector must not be resized while the run is open.
        ptrs[k] = &r->args[k];
    }
    bd_programme* run = bd_exec_indirect(r->base, r->prog, ptrs.data());
    bd_run_garde garde(run);
    bool distinct = r->flags & OCC_LISTE_DISTINCT;
    ii groupe = ii_de_objet(0);
    bool groupe_garde = true, en_groupe = false;
    // Null occurrences are dropped before the caller's filter sees them.
    auto ajouter = [&](const ii& o) {
        if (ii_est_nul(&o)) return;
        if (r->d.filtre && !r->d.filtre(&o, r->d.donnees_filtre)) return;
        vec_inserer(c, r->lignes, -1, &o.objet);
    };
    while (bd_suivant(run)) {
        if (!n) break;
        if (!distinct) {
            ii o{};
            std::memcpy(&o, &r->args[n - 1], sizeof o);
            ajouter(o);
            continue;
        }
        if (n < 2) break;
        ii candidat{}, partenaire{}, entree{};
        std::memcpy(&candidat, &r->args[n - 2], sizeof candidat);
        std::memcpy(&partenaire, &r->args[n - 1], sizeof partenaire);
        std::memcpy(&entree, &r->args[0], sizeof entree);
        // Rows of a distinct list arrive as candidate and partner, and a candidate is kept unless
        // one of its partners is the input itself. With input E, the rows (A,X), (A,E), (B,Y) keep
        // B alone. Equal candidates must arrive next to each other, or one could be added twice.
        if (!en_groupe || !ii_egaux(&candidat, &groupe)) {
            if (en_groupe && groupe_garde) ajouter(groupe);
            groupe = candidat;
            groupe_garde = true;
            en_groupe = true;
        }
        if (ii_egaux(&partenaire, &entree)) groupe_garde = false;
    }
    // A group is closed when the next candidate appears, so the last one has to be closed after
    // the loop.
    if (distinct && en_groupe && groupe_garde) ajouter(groupe);
    if (r->d.comparer && vec_get_nb(c, r->lignes) > 1) {
        const void* avant = g_tri;
        g_tri = r->tri.empty() ? r->d.tri : r->tri.data();
        // Restored on leaving the block, even through an exception, so a sort started from within
        // another one does not lose the outer data.
        a_la_sortie remettre([&] { g_tri = avant; });
        vec_trier(c, r->lignes, r->d.comparer);
    }
    return vec_get_nb(c, r->lignes);
}

// For a fixed list this is the caller's vector; for the others it is 0 until the first execution.
hmem occ_liste_lignes_vec(hmem h)
{
    occ_liste_rec* r = rec(h);
    if (r->flags & OCC_LISTE_FIXES) return r->d.fixes;
    return r->lignes;
}

hmem occ_liste_item_lignes_vec(fenetre dlg, int32_t item)
{
    hmem h = hmem(fen_get_item_data(dlg, item));
    return h && mm_est_valide(h) ? occ_liste_lignes_vec(h) : 0;
}

void occ_liste_item_ligne_get(fenetre dlg, int32_t item, uint32_t ligne, ii* occ)
{
    *occ = ii_de_objet(0);
    hmem v = occ_liste_item_lignes_vec(dlg, item);
    if (ligne < vec_get_nb(ctx(), v)) *occ = ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(ctx(), v, ligne)));
}

void occ_liste_item_lignes_remplacer(fenetre dlg, int32_t item, hmem vecteur)
{
    hmem h = hmem(fen_get_item_data(dlg, item));
    if (!h || !mm_est_valide(h)) return;
    occ_liste_rec* r = rec(h);
    // The comparison with vecteur lets a caller pass back the vector already in place without
    // having it freed.
    if (r->lignes && r->lignes_propres && r->lignes != vecteur) vec_liberer(ctx(), r->lignes);
    r->lignes = vecteur;
    r->lignes_propres = false;
    int32_t nb = int32_t(vec_get_nb(ctx(), vecteur));
    // With an unchanged row count a repaint is enough, and the control's position is not touched.
    if (liste_get_nb(dlg, item) == nb) {
        liste_invalide(dlg, item);
        return;
    }
    int32_t haut = liste_get_top(dlg, item);
    liste_set(dlg, item, nb);
    // The scroll position is kept within the new rows: top 40 with 10 rows becomes 9, and with no
    // rows 0.
    liste_set_top(dlg, item, std::min(haut, std::max(0, nb - 1)));
}

void occ_liste_descripteur_get(hmem h, occ_liste_descripteur* d) { *d = rec(h)->d; }

uint32_t occ_liste_remplir(fenetre dlg, int32_t item, const occ_liste_descripteur* d,
                           const std::vector<const bd_valeur*>& args)
{
    contexte_module* c = ctx();
    hmem h = occ_liste_creer(d);
    // Must precede the column layout below, which finds the list through the item's data. A list
    // already held by the item is not released here; occ_liste_item_liberer does that.
    fen_set_item_data(dlg, item, intptr_t(h));
    occ_liste_rec* r = rec(h);
    // The current base, when there is one, takes the place of the base given in the descriptor.
    occ_liste_args_set(h, data_base_courante(c), args);
    uint32_t nb = r->prog ? occ_liste_executer(h) : vec_get_nb(c, occ_liste_lignes_vec(h));
    if (r->flags & OL_COCHES) liste_has_check(dlg, item, 0);
    // The layout is requested through a made-up column event, so filling and a real event from the
    // control share one path. It comes before the row count is set, so the columns exist when rows
    // are asked for.
    fen_evt colonnes{};
    colonnes.w[0] = EV_LISTE_COLONNES;
    colonnes.w[1] = item;
    occ_liste_colonnes(dlg, &colonnes);
    liste_set(dlg, item, int32_t(nb));
    if (r->d.flags & OCC_LISTE_PRESELECT) {
        // Preselection happens once; the flag is cleared in the list's own copy of the descriptor,
        // not in the caller's.
        r->d.flags &= ~OCC_LISTE_PRESELECT;
        int32_t indice = -1;
        if (r->d.flags & OCC_LISTE_PREMIERE) {
            indice = nb ? 0 : -1;
        } else if (r->flags & OCC_LISTE_FIXES) {
            indice = d->ligne_preselection;
        } else if (!ii_est_nul(&r->d.preselection)) {
            db_objet o = r->d.preselection.objet;
            indice = vec_trouver(c, r->lignes, &o);
        }
        r->d.ligne_preselection = indice;
        // Covers both a row that was not found and a preset index beyond the rows.
        if (indice >= 0 && uint32_t(indice) < nb) {
            liste_select(dlg, item, indice, 1);
            liste_montrer_select(dlg, item);
            dlg_set_focus(dlg, item);
        }
    }
    return nb;
}

void occ_liste_colonnes(fenetre dlg, const fen_evt* e)
{
    int32_t item = int32_t(e->w[1]);
    hmem h = hmem(fen_get_item_data(dlg, item));
    if (!h || !mm_est_valide(h)) return;
    occ_liste_rec* r = rec(h);
    liste_reset_columns(dlg, item);
    // Column 0 is the row itself, so fewer than two columns leaves nothing to lay out.
    if (r->colonnes.size() < 2) return;
    rect lr{};
    dlg_get_item_rect(dlg, item, &lr);
    int32_t gauche = 0, droite = lr.x2 - lr.x1;
    uint32_t ecart = r->d.poids_ecart ? r->d.poids_ecart : 1;
    uint32_t nb = uint32_t(r->colonnes.size()) - 1;
    // Gaps between columns count as weight too. Weights 50, 14 and 5 with a gap of 1 total 71; in
    // a list 718 wide, 710 are shared out, giving widths 500, 140 and 50 with gaps of 10, placed
    // at 4, 514 and 664.
    uint32_t total = ecart * (nb > 1 ? nb - 1 : 0);
    for (uint32_t k = 1; k <= nb; ++k) total += r->colonnes[k].def.poids;
    int32_t largeur = std::max(1, droite - gauche - 8);
    bool entetes = false;
    for (uint32_t k = 1; k <= nb; ++k) entetes = entetes || (r->colonnes[k].def.entete && dlg_item_existe(dlg, r->colonnes[k].def.entete));
    int32_t x = gauche + 4;
    for (uint32_t k = 1; k <= nb; ++k) {
        colonne& col = r->colonnes[k];
        // A column whose header item exists in the dialog takes that item's left and right edges;
        // the others still follow the weights, and x does not advance for aligned columns.
        if (entetes && col.def.entete && dlg_item_existe(dlg, col.def.entete)) {
            rect er{};
            dlg_get_item_rect(dlg, col.def.entete, &er);
            col.gauche = er.x1 - lr.x1;
            col.droite = er.x2 - lr.x1;
        } else {
            col.gauche = x;
            // The product is taken in 64 bits to avoid overflow, and a total of zero is replaced
            // by 1 to avoid dividing by it.
            col.droite = x + int32_t(int64_t(col.def.poids) * largeur / std::max<uint32_t>(total, 1));
            x = col.droite + int32_t(int64_t(ecart) * largeur / std::max<uint32_t>(total, 1));
        }
        std::string titre;
        if (col.def.entete && dlg_item_existe(dlg, col.def.entete)) titre = dlg_libelle(dlg, col.def.entete);
        else if (col.attribut && est_record(col.attribut, MC_attr)) titre = meta_nom(BD_NOM_ATTR, col.attribut);
        uint32_t options = col.def.flags & 3 ? (LISTE_COL_COCHE | ((col.def.flags & 2) ? uint32_t(LISTE_COL_SANS_CADRE) : 0u)) : 0;
        // A check column is 24 wide whatever its weight or header.
        liste_add_column(dlg, item, col.gauche, (col.def.flags & 3) ? 24 : col.droite - col.gauche, options, titre.c_str());
    }
}

// Supplies one text for each shown column in order, blanks included, because the texts are added
// one after another and a skipped one would shift the rest of the row.
void occ_liste_lignes(fenetre dlg, const fen_evt* e)
{
    contexte_module* c = ctx();
    int32_t item = int32_t(e->w[1]);
    uint32_t ligne = uint32_t(e->w[2]);
    hmem h = hmem(fen_get_item_data(dlg, item));
    if (!h || !mm_est_valide(h)) return;
    occ_liste_rec* r = rec(h);
    uint32_t nb = uint32_t(r->colonnes.size());
    if (nb < 2) return;
    if (r->flags & OCC_LISTE_FIXES) {
        hmem fixes = r->d.fixes;
        if (ligne >= vec_get_nb(c, fixes)) return;
        const auto* ligne_rec = static_cast<const uint8_t*>(vec_get_ptr(c, fixes, ligne));
        for (uint32_t k = 1; k < nb; ++k) {
            colonne& col = r->colonnes[k];
            bd_valeur v = valeur_nulle(col.type);
            // Fixed rows are raw records: the value is read at the column's offset, over its
            // type's length or 4 bytes without a type.
            std::memcpy(bd_val(&v), ligne_rec + col.def.decalage, col.type ? col.type->longueur : 4);
            v.flags &= ~BD_VAL_NUL;
            liste_add_text_str(dlg, item, texte_colonne(col, &v).c_str());
        }
        return;
    }
    ii occ{};
    if (ligne < vec_get_nb(c, r->lignes)) occ = ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(c, r->lignes, ligne)));
    // The occurrence may have been deleted since the query ran, so its existence is checked again
    // and blank cells are given in that case.
    if (ii_est_nul(&occ) || !bd_pii_existe(r->base, &occ) || !r->prog_colonnes) {
        for (uint32_t k = 1; k < nb; ++k) liste_add_text_str(dlg, item, "");
        return;
    }
    std::vector<bd_valeur> valeurs(nb);
    std::vector<void*> ptrs(nb);
    // Argument 0 carries the row's occurrence; the remaining slots receive the column values.
    std::memcpy(&valeurs[0], &occ, sizeof occ);
    for (uint32_t k = 0; k < nb; ++k) {
        if (k) valeurs[k] = valeur_nulle(nullptr);
        ptrs[k] = &valeurs[k];
    }
    bd_programme* run = bd_exec_indirect(r->base, r->prog_colonnes, ptrs.data());
    bd_run_garde garde(run);
    bool a = bd_suivant(run);
    for (uint32_t k = 1; k < nb; ++k) {
        // One result is read per row; if the program yields none, the cells are treated as null
        // and come out empty.
        bd_valeur v = a ? valeurs[k] : valeur_nulle(r->colonnes[k].type);
        // The type settled in colonnes_resoudre replaces the program's own, so a type given in the
        // column definition governs the text.
        if (!(v.flags & BD_VAL_NUL) && r->colonnes[k].type) v.type = r->colonnes[k].type;
        liste_add_text_str(dlg, item, texte_colonne(r->colonnes[k], &v).c_str());
    }
}

int occ_liste_redessiner(fenetre, const fen_evt*)
{
    /* Cells are drawn by the control from their texts; owner-drawn columns draw through their texts too. */
    return 0;
}

/*
** addins/pbuilder/pb_modele.cpp  --  the base rows of the generation model tables
**
** Tables and columns of the root schema, modules, table windows and
** constraints, added in the driver's reading order.  Texts are copied bounded
** to their fields, so a long name from the model is cut, never overrun.  The
** current indexes chain the steps: a column goes to the current table, a
** window to the current module, dates and field counts to the current window.
**
** Interface (pb_int.h):  colonne_cles_lire, table_ajouter, colonne_ajouter,
**     module_ajouter, table_su_nom_lire, fenetre_table_ajouter,
**     fenetre_dates_fixer, fenetre_champs_fixer, contrainte_ajouter,
**     pb_valeur_entier
*/
#include "addins/common/depot_lire.h"
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Prepared once and kept between calls: table_su_nom_lire rebuilds it when bd_prog_invalide says
// so. Its address is given to gen_programme_garder, so it must stay a variable of static lifetime.
bd_programme* g_prog_table_su;

// A null source is stored as an empty string, so callers may pass optional texts without a test.
void copier(char* dest, const char* source, size_t taille) { str_ncpy(g_pb.ctx, dest, source ? source : "", taille); }

// Returns a heap copy that the caller must own, or null when the allocation fails. The extra
// zeroed byte from calloc is the terminator, as memcpy copies only the n characters.
char* tas_copie(const char* texte)
{
    size_t n = std::strlen(texte);
    char* p = static_cast<char*>(std::calloc(n + 1, 1));
    if (p) std::memcpy(p, texte, n);
    return p;
}

bool prefixe(const char* texte, const char* debut) { return std::strncmp(texte, debut, std::strlen(debut)) == 0; }

}  // namespace

bd_valeur pb_valeur_entier(const meta_attr* a, uint32_t n)
{
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = 0;
    // The copy is bounded by both sizes: a one-byte attribute receives one byte of n, and a type
    // longer than four bytes still reads no more than the four that n holds.
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

// Folds the key rows of a column into a bit mask: 1 for a row with category 0 and number 0, 2 for
// a row with category 1. Rows (0,0) then (1,4) give 1 | 2 = 3, and reading stops there since no
// further row can add a bit. A null category sets nothing.
int colonne_cles_lire(const ii& colonne)
{
    bd_programme* prog = pb_prog_prepare_get(0);
    ii membre{}, combinaison{};
    bd_valeur categorie{}, no_cle{};
    int cles = 0;
    bd_run_garde run(bd_exec(g_pb.base, prog, const_cast<ii*>(&colonne), &membre, &combinaison, &categorie, &no_cle));
    while (cles != 3 && bd_suivant(run.get())) {
        bool nul_cat = false, nul_no = false;
        int64_t cat = depot_valeur_entier(categorie, &nul_cat);
        int64_t no = depot_valeur_entier(no_cle, &nul_no);
        if (!nul_cat && cat == 0 && !nul_no && no == 0) cles |= 1;
        if (!nul_cat && cat == 1) cles |= 2;
    }
    return cles;
}

void table_ajouter(const char* nom_code, const char* alias, int32_t no_table)
{
    // A nom_code already present adds no row and leaves gen_table_courante as it was.
    for (int32_t i = 0, n = gen_nb(gen_table); i < n; ++i)
        if (std::strcmp(gen_lire<gen_table_ligne>(gen_table, i).nom_code, nom_code) == 0) return;
    gen_table_ligne t{};
    t.no_table = no_table;
    copier(t.alias, alias, sizeof t.alias);
    copier(t.nom_code, nom_code, sizeof t.nom_code);
    gen_table_courante = gen_ajouter(gen_table, t);
}

void colonne_ajouter(const char* nom_code, const char* domaine, int32_t cle_primaire, int32_t cle_etrangere,
                     int32_t null_poss, const char* type, int32_t longueur, int32_t nb_decimale, int32_t no_colonne)
{
    for (int32_t i = 0, n = gen_nb(gen_colonne); i < n; ++i) {
        gen_colonne_ligne c = gen_lire<gen_colonne_ligne>(gen_colonne, i);
        // Names are unique per table only: the same nom_code under another table is still added.
        if (c.table == gen_table_courante && std::strcmp(c.nom_code, nom_code) == 0) return;
    }
    char t[256];
    copier(t, type, sizeof t);
    // The prefixes below are in capitals, so the type is raised first, in a local copy because the
    // caller's text is const.
    str_upper(g_pb.ctx, t);
    int32_t classe;
    // The longer prefixes must be tested first: "DATETIME" also starts with "DATE" and "TIMESTAMP"
    // with "TIME", and would otherwise get 5 and 6 instead of 3. LONG is compared whole, so "LONG
    // VARCHAR" falls to the last branch, where the length decides: 255 gives 2, 256 gives 4.
    if (prefixe(t, "DATETIME") || prefixe(t, "TIMEST")) classe = 3;
    else if (prefixe(t, "DATE")) classe = 5;
    else if (prefixe(t, "TIME")) classe = 6;
    else if (prefixe(t, "NUM") || prefixe(t, "SHO") || prefixe(t, "INT") || prefixe(t, "DEC") || prefixe(t, "SMA"))
        classe = 1;
    else if (std::strcmp(t, "LONG") == 0) classe = 1;
    else if (prefixe(t, "BOO") || prefixe(t, "DOU") || prefixe(t, "FLO") || prefixe(t, "REA") || prefixe(t, "AUT"))
        classe = 1;
    else classe = longueur <= 255 ? 2 : 4;
    gen_colonne_ligne c{};
    c.no_colonne = no_colonne;
    c.table = gen_table_courante;
    copier(c.nom_code, nom_code, sizeof c.nom_code);
    copier(c.domaine, domaine, sizeof c.domaine);
    c.est_cle_primaire = cle_primaire;
    c.est_cle_etrangere = cle_etrangere;
    c.null_poss = null_poss;
    c.classe_type = classe;
    c.longueur = longueur;
    c.nb_decimale = nb_decimale;
    gen_ajouter(gen_colonne, c);
}

void module_ajouter(const char* nom_local, const char* nom, const char* notice, char* alias, const ii& schema)
{
    // Taken before the row is appended, the count is the index the new row will have. With two
    // modules present it is 2, and a module without alias gets the prefix "3".
    gen_module_courant = gen_nb(gen_module);
    gen_module_ligne m{};
    if (!alias || !alias[0]) {
        std::snprintf(m.prefixe, sizeof m.prefixe, "%d", gen_module_courant + 1);
    } else {
        // Lowered in place, so the caller's alias must be writable and is changed on return.
        str_lower(g_pb.ctx, alias);
        size_t k = 0;
        for (const char* p = alias; *p && k < 10; ++p)
            if (static_cast<signed char>(*p) > 32) m.prefixe[k++] = *p;
        m.prefixe[k] = 0;
    }
    copier(m.nom_local, nom_local, sizeof m.nom_local);
    copier(m.nom, nom, sizeof m.nom);
    m.notice = notice ? tas_copie(notice) : nullptr;
    m.schema = schema;
    gen_ajouter(gen_module, m);
}

// Returns 1 with the name in resultat, or 0 with resultat untouched when there is no row or the
// name is null. Only the first row is read.
int table_su_nom_lire(const ii& table, char resultat[31])
{
    if (bd_prog_invalide(g_pb.ctx, g_prog_table_su)) {
        g_prog_table_su = nullptr;
        contexte_module* c = g_pb.ctx;
        bd_valeur vrai = pb_valeur_entier(pb_attr("direction", "est_temporaire"), 1);
        bd_ouvrir(c, &g_prog_table_su);
        // The program goes from the table through les_direction, keeps the directions whose
        // est_temporaire equals 1, then follows le_table_etran and le_table_su to nom_code.
        bd_global(c, BD_OP_JOIN, bd_arg(0), uintptr_t(pb_attr("table", "les_direction")), bd_tmp(0));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(0), uintptr_t(pb_attr("direction", "est_temporaire")), bd_tmp(1));
        bd_global(c, BD_OP_EQ, bd_tmp(1), bd_constant(c, &vrai));
        bd_global(c, BD_OP_JOIN, bd_tmp(0), uintptr_t(pb_attr("direction", "le_table_etran")), bd_tmp(2));
        bd_global(c, BD_OP_JOIN, bd_tmp(2), uintptr_t(pb_attr("table", "le_table_su")), bd_tmp(3));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(3), uintptr_t(pb_attr("table", "nom_code")), bd_arg(1));
        bd_fermer(c);
        gen_programme_garder(&g_prog_table_su);
    }
    /* The coded name the run reads belongs to the run: it is copied before
    ** the run ends, and its reference is the run's to drop. */
    bd_valeur nom{};
    int r = 0;
    bd_run_garde run(bd_exec(g_pb.base, g_prog_table_su, const_cast<ii*>(&table), &nom));
    if (run.get() && bd_suivant(run.get()) && !depot_valeur_nulle(nom)) {
        copier(resultat, depot_valeur_texte(g_pb.ctx, nom).c_str(), 31);
        r = 1;
    }
    return r;
}

void fenetre_table_ajouter(const char* nom, const char*, const char* nom_code_racine)
{
    // Reset first so that an unknown root table leaves -1 in the window row, not the table of an
    // earlier step. This index changes even when the window turns out to exist already.
    gen_table_courante = -1;
    for (int32_t i = 0, n = gen_nb(gen_table); i < n; ++i) {
        if (std::strcmp(gen_lire<gen_table_ligne>(gen_table, i).nom_code, nom_code_racine) == 0) {
            gen_table_courante = i;
            break;
        }
    }
    for (int32_t i = 0, n = gen_nb(gen_fenetre); i < n; ++i) {
        gen_fenetre_ligne w = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        if (w.module == gen_module_courant && std::strcmp(w.nom, nom) == 0) return;
    }
    gen_fenetre_ligne w{};
    w.module = gen_module_courant;
    w.action = -1;
    copier(w.nom, nom, sizeof w.nom);
    w.table = gen_table_courante;
    w.genre = -1;
    w.mode = 0;
    w.est_table = 1;
    gen_ajouter(gen_fenetre, w);
}

// Also selects the window for fenetre_champs_fixer, so it must be called before it. The row read
// is a copy and has to be written back; if no window of the current module has this name,
// gen_fenetre_courante keeps its value.
void fenetre_dates_fixer(const char* nom, const uint32_t creation[2], const uint32_t modif[2])
{
    for (int32_t i = 0, n = gen_nb(gen_fenetre); i < n; ++i) {
        gen_fenetre_ligne w = gen_lire<gen_fenetre_ligne>(gen_fenetre, i);
        if (w.module != gen_module_courant || std::strcmp(w.nom, nom) != 0) continue;
        std::memcpy(w.date_creation, creation, sizeof w.date_creation);
        std::memcpy(w.date_modif, modif, sizeof w.date_modif);
        gen_ecrire(gen_fenetre, i, w);
        gen_fenetre_courante = i;
        return;
    }
}

void fenetre_champs_fixer(int32_t nb_champs)
{
    if (gen_fenetre_courante < 0 || gen_fenetre_courante >= gen_nb(gen_fenetre)) return;
    gen_fenetre_ligne w = gen_lire<gen_fenetre_ligne>(gen_fenetre, gen_fenetre_courante);
    w.nb_champs = nb_champs;
    // A window without fields is detached, not removed, so the indexes of the other rows stay
    // valid. With module -1, the searches by current module no longer match it.
    if (nb_champs == 0) {
        w.module = -1;
        w.action = -1;
        w.table = -1;
    }
    gen_ecrire(gen_fenetre, gen_fenetre_courante, w);
}

// Unlike the other additions, this one looks for no duplicate and uses no current index: the
// module comes from the caller. Both code names are normalised after copying, in the row's own
// fields, so the const arguments stay unchanged.
void contrainte_ajouter(const char* nom, const char* texte, const char*, const char* table_nom_code, int32_t genre,
                        int32_t module, const char* nom_code)
{
    gen_contrainte_ligne c{};
    copier(c.nom, nom, sizeof c.nom);
    copier(c.nom_code, nom_code, sizeof c.nom_code);
    str_ascii(g_pb.ctx, c.nom_code);
    copier(c.table_nom_code, table_nom_code, sizeof c.table_nom_code);
    str_lower(g_pb.ctx, c.table_nom_code);
    c.genre = genre;
    c.module = module;
    c.texte = texte ? tas_copie(texte) : nullptr;
    gen_ajouter(gen_contrainte, c);
}

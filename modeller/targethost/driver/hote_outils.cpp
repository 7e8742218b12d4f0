/*
** modeller/targethost/driver/hote_outils.cpp  --  texts, messages, lookups and value reads the host's files share
*/
#include "modeller/targethost/hote_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/shell/shell.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "repository/store/meta_module.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Set through cible_mode_lot and read by message(), which then writes to stderr instead of opening
// an alert.
bool lot = false;

// Reads a value's raw bytes as an unsigned number. A null value or one without a type gives 0, so
// callers that must tell 0 from null have to look at the flags themselves. Nothing is
// sign-extended: a two-byte value of FFFF comes back as 65535.
uint32_t entier_de(const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type) return 0;
    uint32_t n = 0;
    // At most four bytes are copied, and no more than the type holds. A wider type gives only its
    // first four bytes.
    std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    if (v.type->longueur == 2) n &= 0xFFFF;
    else if (v.type->longueur == 1) n &= 0xFF;
    return n;
}

}  // namespace

void cible_mode_lot(int actif) { lot = actif != 0; }
int cible_est_mode_lot() { return lot ? 1 : 0; }

namespace hote {

contexte_module* ctx() { return qor_ctx(); }

// The text passes through a stack buffer of 1024 bytes, and the returned string is a copy that
// outlives it.
std::string liste(uint32_t l, uint32_t index, void* module)
{
    char tampon[1024];
    sys_get_str_ind2(ctx(), module, tampon, sizeof tampon, l, index);
    return tampon;
}

std::string chaine(uint32_t id, void* module)
{
    char tampon[1024];
    sys_get_str2(ctx(), module, tampon, sizeof tampon, id);
    return tampon;
}

// The cut is found by str_car_fin and not by adding n to the pointer, because a character may take
// several bytes. The result can therefore be longer than n bytes.
std::string premiers(const std::string& t, size_t n)
{
    const char* fin = str_car_fin(ctx(), t.c_str(), n);
    return std::string(t.c_str(), fin);
}

// Edits its own copy in place: "^0 of %d1" becomes "%0 of %1". A caret or a "%d" with no digit
// after it stays as it is. The loop tests i + 1 < size so that an empty string does not wrap below
// zero.
std::string format_textes(std::string f)
{
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        if (f[i] == '^' && f[i + 1] >= '0' && f[i + 1] <= '9') f[i] = '%';
        /* A date given as its text. */
        if (f[i] == '%' && f[i + 1] == 'd' && i + 2 < f.size() && f[i + 2] >= '0' && f[i + 2] <= '9') f.erase(i + 1, 1);
    }
    return f;
}

// In batch mode the icon is ignored and the call returns without waiting for an answer.
void message(const std::string& texte, int icone)
{
    if (lot) {
        std::fprintf(stderr, "qor: %s\n", texte.c_str());
        return;
    }
    dlg_alerte2(ctx(), "QOR", texte.c_str(), icone, BOUTONS_OK, REP_OK);
}

// The order of the two names is the order of preference: the HTM file is looked at only when the
// CHM one is passed over or absent. Neither pointer may be null, since the first byte of each is
// read.
std::string fichier_aide(const char* chm, const char* htm)
{
    hmem ref = fic_init_ref(ctx(), FIC_REF_PROGRAMME);
    // The path is copied out of the reference before the reference is given back on the next line.
    std::filesystem::path dossier = fic_nom(ctx(), ref);
    mm_decr_refc(ctx(), ref);
    for (const char* n : {chm, htm}) {
        if (!*n || std::strchr(n, '/') || std::strchr(n, '\\')) continue;
        std::error_code ec;
        // The overload with an error code does not throw, so a path that cannot be examined counts
        // as a file that is not there.
        if (std::filesystem::is_regular_file(dossier / n, ec)) return (dossier / n).string();
    }
    return {};
}

// Asks the meta-model on every call and remembers nothing; attr and m() are the ways to avoid
// repeated searches.
const meta_comp* comp(const char* nom) { return bd_pmcomp_from_nom_tf(ctx(), nom, bd_tool_filter(ctx())); }

namespace {
/* Attributes found by name, for the reverse services and scripts that name
** them on every row: by their concept's name and their own, or by concept
** and name.  Good while the meta-model, the modeller run and the tool
** filter are the ones they were found under (a miss still asks the
** meta-model). */
struct attrs_nommes {
    // These three values identify what the stored attributes were found under. nommes compares
    // them on each access and empties the stores when one differs.
    const meta_modele* mm = nullptr;
    uint32_t generation = 0;
    uint32_t filtre = 0;
    // Keyed by concept and attribute joined with a dot, such as "table.nom". A null result is
    // stored as well, so an unknown name is not searched again until the stores are emptied.
    std::unordered_map<std::string, const meta_attr*> par_noms;
    // Keyed by the concept's address, which means something only within one meta-model. The
    // entries must go when the meta-model changes.
    std::map<std::pair<const meta_comp*, std::string>, const meta_attr*> par_concept;
    /* In front of par_noms, by the addresses of the two names (callers
    ** name them with the same literals on every row): an entry answers only
    ** while the texts at those addresses are still the ones it was made for. */
    struct recent {
        const char* c = nullptr;
        const char* nom = nullptr;
        // Copies of the texts, needed because a caller's buffer can be refilled with another name
        // at the same address.
        std::string texte_c, texte_nom;
        const meta_attr* a = nullptr;
    };
    // Each pair of addresses has one possible slot, and a newer pair simply replaces the older
    // one. A collision costs a search in par_noms, not a wrong answer.
    static constexpr size_t NB_RECENTS = 128;
    recent recents[NB_RECENTS];

    // The modulo keeps only the low seven bits, so higher bits are folded in first. Addresses
    // 0x1000 and 0x2000 give h = 0x21000, which alone would land in slot 0; folded it is 0x21430,
    // slot 48.
    static size_t place(const char* c, const char* nom)
    {
        uintptr_t h = reinterpret_cast<uintptr_t>(c) * 31 + reinterpret_cast<uintptr_t>(nom);
        return (h ^ (h >> 7) ^ (h >> 13)) % NB_RECENTS;
    }
    void oublier()
    {
        par_noms.clear();
        par_concept.clear();
        for (recent& r : recents) r = recent{};
    }
};
attrs_nommes g_nommes;
// Starts at 1, so a caller whose saved copy begins at 0 sees a difference the first time it
// compares.
uint64_t g_epoque = 1;

// The way in to the stores for attr and attr_de. The check comes before any search, so an
// attribute found under another meta-model, generation or filter is not returned.
attrs_nommes& nommes(contexte_module* x)
{
    const uint32_t filtre = bd_tool_filter(x);
    const meta_modele* mm = meta_courant(x);
    if (g_nommes.mm != mm || g_nommes.generation != comportement_generation() || g_nommes.filtre != filtre) {
        g_nommes.oublier();
        ++g_epoque;
        g_nommes.mm = mm;
        g_nommes.generation = comportement_generation();
        g_nommes.filtre = filtre;
    }
    return g_nommes;
}
}  // namespace

// Tries the slot for the two addresses, then the joined name, then the meta-model. What is found
// later is written back to the earlier stages.
const meta_attr* attr(const char* c, const char* nom)
{
    contexte_module* x = ctx();
    attrs_nommes& n = nommes(x);
    attrs_nommes::recent& r = n.recents[attrs_nommes::place(c, nom)];
    // The addresses are compared first because that is cheap; the texts then confirm them. An
    // unused slot holds null addresses and cannot match a real name.
    if (r.c == c && r.nom == nom && r.texte_c == c && r.texte_nom == nom) return r.a;
    std::string cle = c;
    cle += '.';
    cle += nom;
    auto it = n.par_noms.find(cle);
    const meta_attr* a;
    if (it != n.par_noms.end()) {
        a = it->second;
    } else {
        const meta_comp* k = comp(c);
        // An unknown concept gives a null attribute, remembered like any other answer.
        a = k ? bd_pmattr_from_nom_tf(x, k, nom, n.filtre) : nullptr;
        n.par_noms.emplace(std::move(cle), a);
    }
    r.c = c;
    r.nom = nom;
    r.texte_c = c;
    r.texte_nom = nom;
    r.a = a;
    return a;
}

uint64_t attrs_epoque()
{
    // Called for its check alone: a change since the last lookup must raise the counter before it
    // is read.
    nommes(ctx());
    return g_epoque;
}

// For callers that hold an occurrence and not its concept's name. A null occurrence or an
// unresolved concept gives null and is not remembered.
const meta_attr* attr_de(bd_base* base, const ii* occ, const char* nom)
{
    if (ii_est_nul(occ)) return nullptr;
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    if (!c) return nullptr;
    contexte_module* x = ctx();
    attrs_nommes& n = nommes(x);
    auto cle = std::make_pair(c, std::string(nom));
    auto it = n.par_concept.find(cle);
    if (it != n.par_concept.end()) return it->second;
    const meta_attr* a = bd_pmattr_from_nom_tf(x, c, nom, n.filtre);
    n.par_concept.emplace(std::move(cle), a);
    return a;
}

std::string texte(bd_base* base, const ii* occ, const meta_attr* a)
{
    if (!a || ii_est_nul(occ)) return {};
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    if ((v.flags & BD_VAL_NUL) || !v.type) return {};
    std::string t;
    uint16_t def = v.type->define;
    /* Texts, strings and identifiers hold their text in a handle (cut as their conversion cuts it). */
    if (def == 10 /* TEXTE */ || def == 8 /* CHAINE */ || def == 9 /* IDENT */ || def == 21 /* NOCASE */) {
        // The value's bytes are a memory handle here, not characters. A zero handle leaves the
        // result empty.
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) {
            const char* p = static_cast<const char*>(mm_ptr(base->ctx, h));
            // The block's size bounds the search for the terminator, so a block without one is not
            // read past its end.
            size_t n = strnlen(p, mm_get_size(base->ctx, h));
            if (def != 10 && n > STR_TAILLE_VALEUR - 1) {
                // p[n] is the first byte dropped; if it continues a UTF-8 character, the cut steps
                // back to that character's start. With a limit of 10 and a two-byte character at
                // bytes 9 and 10, n goes to 9 and the character is left out whole.
                n = STR_TAILLE_VALEUR - 1;
                while (n && (uint8_t(p[n]) & 0xC0) == 0x80) --n;
            }
            t.assign(p, n);
        }
    } else {
        std::vector<char> b(STR_TAILLE_VALEUR + 1, 0);
        to_str(base->ctx, b.data(), v.type, bd_val(&v));
        t = b.data();
    }
    // Gives back the references the read took. It must follow the copy into t, which reads from
    // the value's memory.
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

uint32_t entier(bd_base* base, const ii* occ, const meta_attr* a, bool* est_nul)
{
    // Set before the early return, so a missing attribute or occurrence is reported as null.
    if (est_nul) *est_nul = true;
    if (!a || ii_est_nul(occ)) return 0;
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    if (est_nul) *est_nul = (v.flags & BD_VAL_NUL) != 0;
    return entier_de(v);
}

bool nul(bd_base* base, const ii* occ, const meta_attr* a)
{
    if (!a || ii_est_nul(occ)) return true;
    return bdut_is_null(base, occ, a) != 0;
}

bool vrai(bd_base* base, const ii* occ, const meta_attr* a)
{
    bool n;
    // n needs no initial value: entier writes it on every path, and the left operand is evaluated
    // first.
    return entier(base, occ, a, &n) != 0 && !n;
}

bool joindre(bd_base* base, const ii* occ, const meta_attr* lien, ii* sortie)
{
    *sortie = ii{};
    // The output is already a null occurrence before anything can fail. It is written before occ
    // is tested, so the two must not be the same object.
    sortie->flags = II_NUL;
    if (!lien || ii_est_nul(occ)) return false;
    return bdut_join(base, occ, lien, sortie) != 0 && !ii_est_nul(sortie);
}

const char* concept_de(bd_base* base, const ii* occ)
{
    const meta_comp* c = ii_est_nul(occ) ? nullptr : ii_to_pmcomp(base, occ->objet);
    // Gives an empty string rather than null, so the result can be compared directly.
    return c && c->nom ? c->nom : "";
}

std::vector<ii> voisins(bd_base* base, const ii* occ, const meta_attr* lien, const meta_attr* ordre)
{
    std::vector<ii> r;
    if (!lien || ii_est_nul(occ)) return r;
    /* Room for a table's keys or a key's members at the first one: grown one
    ** by one, the list cost more than the walk itself. */
    auto ajouter = [&r](const ii& o) {
        if (r.empty()) r.reserve(8);
        r.push_back(o);
    };
    ii_enum e;
    ii x{};
    // A link that can hold only one member skips the count and goes straight to the walk.
    if (ordre && lien->pmdir && lien->pmdir->card_max != 1) {
        /* Most keys of a catalogue have one member, which needs no order:
        ** the collection's count, dead members with the live, says when
        ** there can be no second, and the first live one is then the link's
        ** own look-up, without an engine walk made and ended for it. */
        uint32_t nb = 0;
        bdut_nb_voisins(base, occ, lien, &nb);
        if (nb <= 1) {
            if (bdut_join(base, occ, lien, &x) && !ii_est_nul(&x)) ajouter(x);
            return r;
        }
    }
    // The walk is given the address of x and refills it at each step, so x must live until
    // ii_enum_fin and ajouter must copy it.
    ii_enum_debut(base, &e, 0, occ, lien, &x);
    if (ordre) {
        ii_enum_tri tri[II_ENUM_TRI_MAX + 1];
        ii_enum_sort_prepare(tri, ordre, 1, nullptr);
        // The order is set before the first step of the walk.
        ii_enum_sort(&e, tri);
    }
    while (ii_enum_suivant(&e)) ajouter(x);
    ii_enum_fin(&e);
    return r;
}

namespace {
meta_hote cache;
bool cache_rempli = false;
}  // namespace

void ecrire_texte(bd_base* db, const ii& o, const meta_attr* a, const std::string& t)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    from_str(db->ctx, bd_val(&v), a->pmtype, t.c_str());
    bdut_modifier(db, &o, a, &v);
}

// The counterpart of entier_de: as many bytes as the type holds, four at most. On a little-endian
// machine, 70000 written to a two-byte attribute is stored as 4464.
void ecrire_entier(bd_base* db, const ii& o, const meta_attr* a, uint32_t n)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, a->pmtype->longueur));
    bdut_modifier(db, &o, a, &v);
}

void lier(bd_base* db, const ii& o, const meta_attr* a, const ii& cible)
{
    if (!a) return;
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(db, &o, a, &v);
}

ii creer(bd_base* db, const char* c, const ii& parent)
{
    ii o{};
    // A null parent occurrence is passed as a null pointer, which asks for an occurrence with no
    // parent.
    bdut_add_hier(db, &o, comp(c), ii_est_nul(&parent) ? nullptr : &parent);
    return o;
}

// Fills the record on first use only. The reference is to the one shared record, so a later
// m_rafraichir changes what its holders read.
const meta_hote& m()
{
    if (!cache_rempli) m_rafraichir();
    return cache;
}

void m_rafraichir()
{
    meta_hote& x = cache;
    x = meta_hote{};
    // Without this, the attr calls below could answer from the stores when the three identifying
    // values have not changed.
    g_nommes.oublier();
#define C(champ, nom) x.champ = comp(nom)
// A name the meta-model lacks leaves a null member; the read and write helpers above accept a null
// attribute.
#define A(champ, c, a) x.champ = attr(c, a)
    C(table, "table"); C(colonne, "colonne"); C(domaine, "domaine"); C(type_base, "type_base");
    C(combinaison, "combinaison"); C(index, "index"); C(user, "user"); C(repres_velq, "repres_velq");
    C(sgbd, "sgbd"); C(msg_erreur, "msg_erreur"); C(contrainte, "contrainte"); C(action, "action");
    C(procedure, "procedure"); C(part, "part"); C(tablespace, "tablespace"); C(projet, "projet");
    C(sequence, "sequence"); C(rule, "rule"); C(defaut, "defaut");
    A(table_le_user, "table", "le_user"); A(table_nom_code, "table", "nom_code"); A(table_est_vue, "table", "est_vue");
    A(table_est_temporaire, "table", "est_temporaire"); A(table_les_colonne, "table", "les_colonne");
    A(table_les_combinaison, "table", "les_combinaison"); A(table_les_contrainte, "table", "les_contrainte");
    A(table_les_action, "table", "les_action"); A(table_regle_select, "table", "regle_select");
    A(table_notice, "table", "notice"); A(table_nom, "table", "nom"); A(table_le_repres_velq, "table", "le_repres_velq");
    A(colonne_le_table, "colonne", "le_table"); A(colonne_le_domaine, "colonne", "le_domaine");
    A(colonne_longueur, "colonne", "longueur"); A(colonne_nb_decimale, "colonne", "nb_decimale");
    A(colonne_nom_code, "colonne", "nom_code"); A(colonne_sequence, "colonne", "sequence");
    A(colonne_val_defaut, "colonne", "val_defaut"); A(colonne_null_poss, "colonne", "null_poss");
    A(colonne_les_comb_coln, "colonne", "les_comb_coln"); A(colonne_nom, "colonne", "nom");
    A(domaine_le_type_base, "domaine", "le_type_base"); A(domaine_longueur, "domaine", "longueur");
    A(domaine_nb_decimale, "domaine", "nb_decimale"); A(domaine_nom_code, "domaine", "nom_code");
    A(domaine_valeur_min, "domaine", "valeur_min"); A(domaine_valeur_max, "domaine", "valeur_max");
    A(domaine_nom, "domaine", "nom");
    A(type_base_nom_code, "type_base", "nom_code"); A(type_base_nom, "type_base", "nom");
    A(combinaison_categorie, "combinaison", "categorie"); A(combinaison_no_cle, "combinaison", "no_cle");
    A(combinaison_le_index, "combinaison", "le_index"); A(combinaison_le_direction, "combinaison", "le_direction");
    A(combinaison_nom_code, "combinaison", "nom_code"); A(combinaison_le_table, "combinaison", "le_table");
    A(combinaison_les_comb_coln, "combinaison", "les_comb_coln"); A(combinaison_nom, "combinaison", "nom");
    // Concepts such as comb_coln have no member of their own in the record; attr finds them by
    // name.
    A(comb_coln_le_colonne, "comb_coln", "le_colonne"); A(direction_le_connecteur, "direction", "le_connecteur");
    A(connecteur_est_par_trig, "connecteur", "est_par_trig");
    A(index_nom_code, "index", "nom_code"); A(index_categorie, "index", "categorie");
    A(index_le_combinaison, "index", "le_combinaison"); A(index_le_user, "index", "le_user"); A(index_nom, "index", "nom");
    A(user_nom_code, "user", "nom_code"); A(user_nom, "user", "nom");
    // The schema_ members are attributes of the concept repres_velq.
    A(schema_le_projet, "repres_velq", "le_projet"); A(schema_le_sgbd, "repres_velq", "le_sgbd");
    A(schema_le_represent, "repres_velq", "le_represent"); A(schema_les_table, "repres_velq", "les_table");
    A(schema_les_procedure, "repres_velq", "les_procedure"); A(schema_les_database, "repres_velq", "les_database");
    A(schema_les_file, "repres_velq", "les_file"); A(schema_les_stogroup, "repres_velq", "les_stogroup");
    A(schema_les_tablespace, "repres_velq", "les_tablespace"); A(schema_les_part, "repres_velq", "les_part");
    A(schema_les_sequence, "repres_velq", "les_sequence");
    A(schema_s_cle_genere, "repres_velq", "s_cle_genere"); A(schema_s_nom_local, "repres_velq", "s_nom_local");
    A(schema_nom, "repres_velq", "nom");
    A(represent_nom, "represent", "nom"); A(represent_nom_code, "represent", "nom_code");
    A(sgbd_id, "sgbd", "id"); A(sgbd_nom, "sgbd", "nom"); A(sgbd_les_domaine, "sgbd", "les_domaine");
    A(sgbd_les_type_base, "sgbd", "les_type_base");
    A(projet_les_user, "projet", "les_user"); A(projet_les_rule, "projet", "les_rule"); A(projet_les_defaut, "projet", "les_defaut");
    A(contrainte_nom_code, "contrainte", "nom_code"); A(contrainte_le_colonne, "contrainte", "le_colonne");
    A(contrainte_definition, "contrainte", "definition"); A(contrainte_nom, "contrainte", "nom");
    A(action_nom_code, "action", "nom_code"); A(action_definition, "action", "definition"); A(action_nom, "action", "nom");
    A(procedure_nom_code, "procedure", "nom_code"); A(procedure_le_user, "procedure", "le_user");
    A(procedure_definition, "procedure", "definition");
    A(msg_erreur_numero, "msg_erreur", "numero");
    A(part_le_table, "part", "le_table"); A(part_le_index, "part", "le_index"); A(part_le_tablespace, "part", "le_tablespace");
    A(tablespace_nom_code, "tablespace", "nom_code"); A(tablespace_nom, "tablespace", "nom");
    A(sequence_le_user, "sequence", "le_user");
#undef C
#undef A
    cache_rempli = true;
}

}  // namespace hote

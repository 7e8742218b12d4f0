/*
** addins/uniface/inv_schema.cpp  --  the schema record, the new model, and what every record reader shares
**
** The schema record makes a new database with its project, model and
** schema through the program; every later record fills that model, one
** repository transaction per object, so that a record that fails takes
** back only its own work.  Names that clash are made unique with a
** number, and the object then says so in a user-defined value.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <cstring>

namespace {

bd_base* base() { return g_uni.base; }

// Text that from_str can't convert to the attribute's type becomes a null value and raises
// nothing, so a caller of inv_texte or cif_udf_ecrire gets no sign that the text was refused.
bd_valeur valeur_texte(const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (from_str(g_uni.ctx, bd_val(&v), a->pmtype, t.c_str()) != 0) v.flags = BD_VAL_NUL;
    return v;
}

bool egal_sans_casse(const std::string& a, const std::string& b)
{
    return str_compare(g_uni.ctx, a.c_str(), b.c_str(), STR_SANS_CASSE, 0) == 0;
}

/* The name without its last "." part. */
std::string nom_base(const std::string& n)
{
    size_t p = n.find_last_of('.');
    return p == std::string::npos ? n : n.substr(0, p);
}

}  // namespace

/* ---- repository helpers ---- */

const meta_attr* inv_attr(const char* comp, const char* nom) { return depot_attr(g_uni.ctx, comp, nom); }

// An unknown component raises ERR_PRECONDITION, which is why callers such as cif_udf_poser read
// ->numero from the result without testing it.
const meta_comp* inv_comp(const char* comp)
{
    const meta_comp* c = bd_pmcomp_from_nom_tf(g_uni.ctx, comp, bd_tool_filter(g_uni.ctx));
    if (!c) raise_erreur_avec_msg(g_uni.ctx, ERR_PRECONDITION, comp);
    return c;
}

// Adds the object under its parent and returns its identifier. The callers here also write the
// link back to the owner themselves (le_projet, le_repres_velq), within the same transaction.
ii inv_ajouter(const char* comp, const ii& parent)
{
    ii o{};
    bdut_add_hier(base(), &o, inv_comp(comp), &parent);
    return o;
}

void inv_texte(const ii& o, const char* comp, const char* attr, const std::string& t)
{
    const meta_attr* a = inv_attr(comp, attr);
    bd_valeur v = valeur_texte(a, t);
    bdut_modifier(base(), &o, a, &v);
}

// The copy is limited to the width of the attribute's type, so n has to fit that width; for a
// narrower attribute the remaining bytes of n are not stored.
void inv_entier(const ii& o, const char* comp, const char* attr, uint32_t n)
{
    const meta_attr* a = inv_attr(comp, attr);
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, a->pmtype->longueur));
    bdut_modifier(base(), &o, a, &v);
}

void inv_lien(const ii& o, const char* comp, const char* attr, const ii& cible)
{
    const meta_attr* a = inv_attr(comp, attr);
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(base(), &o, a, &v);
}

std::string inv_lire(const ii& o, const char* comp, const char* attr)
{
    return depot_texte(base(), o, inv_attr(comp, attr));
}

uint32_t inv_nombre(const ii& o, const char* comp, const char* attr, bool* nul)
{
    return uint32_t(depot_entier(base(), o, inv_attr(comp, attr), nul));
}

ii inv_joindre(const ii& o, const char* comp, const char* attr) { return depot_joindre(base(), o, inv_attr(comp, attr)); }

std::vector<ii> inv_voisins(const ii& o, const char* comp, const char* attr)
{
    return depot_voisins(base(), o, inv_attr(comp, attr));
}

// Walks the owner's collection and returns the first object whose attribute equals nom exactly,
// case included, unlike cif_nom_unique, which ignores case. A null owner, a collection unknown to
// the owner's component or no match gives an empty ii, which callers test with ii_est_nul.
ii inv_par_nom(const ii& proprio, const char* comp, const char* coll, const char* attr, const std::string& nom)
{
    const meta_attr* lien = bd_pmattr_from_nom_tf(g_uni.ctx, ii_to_pmcomp(base(), proprio.objet), coll,
                                                  bd_tool_filter(g_uni.ctx));
    if (!lien || ii_est_nul(&proprio)) return ii{};
    const meta_attr* a = inv_attr(comp, attr);
    for (const ii& o : depot_voisins(base(), proprio, lien))
        if (depot_texte(base(), o, a) == nom) return o;
    return ii{};
}

ii inv_table(const std::string& nom) { return inv_par_nom(g_uni.schema_cree, "table", "les_table", "nom", nom); }

ii inv_colonne_code(const ii& table, const std::string& nom_code)
{
    return inv_par_nom(table, "colonne", "les_colonne", "nom_code", nom_code);
}

// Runs f between the start and the end of a repository transaction and turns failures into the
// caller's own codes: a validation error becomes doublon, any other becomes autre. ERR_ANNULE and
// the codes listed in garder pass through unchanged, so callers further up can still recognise
// them.
void inv_transaction_fn(void (*f)(void*), void* a, int32_t doublon, int32_t autre, std::initializer_list<int32_t> garder)
{
    contexte_module* ctx = g_uni.ctx;
    bd_base* b = base();
    try {
        erreur_cadre cadre(ctx);
        bd_log_debut_nommer(b, nullptr);
        // The closing call stays inside the try, so an error raised while the transaction ends is
        // rolled back and translated like one raised by f.
        f(a);
        bd_log_fin2(b, 0);
    } catch (const erreur_qor& e) {
        // The state is tested first because the transaction may already be over, for instance when
        // f ran a nested inv_transaction that failed, as cif_udf_poser can through
        // cif_udf_definir.
        if (b->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(b);
        if (e.code == ERR_ANNULE) throw;
        for (int32_t c : garder)
            if (c == e.code) throw;
        raise_erreur_avec_msg(ctx, e.code == BD_ERR_VALIDATION ? doublon : autre, e.a.c_str(), e.b.c_str());
    }
}

// The number comes from a service looked up at run time. A null or untyped result gives 0.
uint32_t inv_sequence_suivante(const ii& proprio, const char* comp, const char* coll)
{
    using sequence_fn = void (*)(bd_base*, const ii*, const meta_attr*, bd_valeur*);
    bd_valeur v{};
    uni_service<sequence_fn>(ADDIN_SEQUENCE_SUIVANTE_DEFAUT)(base(), &proprio, inv_attr(comp, coll), &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    return n;
}

/* ---- unique names ---- */

int cif_nom_unique(const ii& proprio, const char* coll, const char* comp, const char* attr, const std::string& nom,
                   char separateur, std::string* sortie, cif_requete* r, int sorte)
{
    // The kind is recorded even when the name turns out to be free; the "Y" line further down is
    // added only after a real rename.
    if (r) r->extension = sorte;
    // sortie is emptied before nom is read, so the two must not be the same string. An empty name
    // returns 0 and leaves sortie empty.
    sortie->clear();
    if (nom.empty()) return 0;
    *sortie = nom;
    std::vector<std::string> pris;
    // With a null owner or an unknown collection no names are gathered, so the requested name
    // counts as free. The names are read once, before any candidate is tried.
    const meta_attr* lien = ii_est_nul(&proprio) ? nullptr
        : bd_pmattr_from_nom_tf(g_uni.ctx, ii_to_pmcomp(base(), proprio.objet), coll, bd_tool_filter(g_uni.ctx));
    if (lien)
        for (const ii& o : depot_voisins(base(), proprio, lien)) pris.push_back(inv_lire(o, comp, attr));
    auto libre = [&](const std::string& n) {
        for (const std::string& x : pris)
            if (egal_sans_casse(x, n)) return false;
        return true;
    };
    if (libre(nom)) return 0;
    // Numbers are tried from 1 upwards. With separator '.', and "Client" and "CLIENT.1" already
    // taken, "Client" becomes "Client.2", since case is ignored.
    for (uint32_t n = 1;; ++n) {
        std::string suffixe = std::string(1, separateur) + std::to_string(n);
        // The name is shortened, not the suffix, so that both together stay within
        // BD_NOM_UNIQUE_MAX and the number that makes the name unique survives.
        std::string essai = nom.substr(0, BD_NOM_UNIQUE_MAX - std::min<size_t>(suffixe.size(), BD_NOM_UNIQUE_MAX)) + suffixe;
        if (libre(essai)) {
            *sortie = essai;
            break;
        }
    }
    if (r && sorte) r->lignes.push_back({udf_nom(sorte), std::string("Y")});
    return 1;
}

/* ---- user-defined values ---- */

ii cif_udf_trouver(const std::string& nom, uint32_t no_comp)
{
    for (const ii& d : inv_voisins(g_inverse.projet, "projet", "les_caracter_cplt")) {
        bool nul = false;
        // inv_nombre has to run before nul is read, as it sets the flag. The component number is
        // part of the key: a field of the same name on another component is no match.
        if (inv_nombre(d, "caracter_cplt", "no_composante", &nul) != no_comp || nul) continue;
        if (egal_sans_casse(inv_lire(d, "caracter_cplt", "nom"), nom)) return d;
    }
    return ii{};
}

// Defines a field for one component and picks its sequence so that numbered parts of one value
// (nom, nom.1, nom.2) stay together. Fields with a new base name go to the next multiple of ten
// after the existing ones.
void cif_udf_definir(uint32_t no_comp, const std::string& nom)
{
    inv_transaction([&] {
        std::vector<ii> champs;
        for (const ii& d : inv_voisins(g_inverse.projet, "projet", "les_caracter_cplt")) {
            bool nul = false;
            if (inv_nombre(d, "caracter_cplt", "no_composante", &nul) == no_comp && !nul) champs.push_back(d);
        }
        // The count of fields ahead of the family depends on this order; unsorted, avant would be
        // arbitrary.
        depot_trier_entier(base(), champs, inv_attr("caracter_cplt", "sequence"));
        const std::string b = nom_base(nom);
        uint32_t avant = 0, memes = 0;
        bool vu = false;
        for (const ii& d : champs) {
            if (nom_base(inv_lire(d, "caracter_cplt", "nom")) == b) {
                vu = true;
                ++memes;
            } else if (!vu) {
                ++avant;
            }
        }
        // With fields A, W and W.1 in order, adding W.2 finds avant = 1 and memes = 2, giving 10 +
        // 10 + 2 = 22, right after W.1 at 21. Adding an unrelated B instead gives 10 + 10 * 3 =
        // 40. The gap of ten holds a base name plus parts .1 to .9, which is as many as
        // cif_udf_decouper produces.
        uint32_t sequence = vu ? 10 + 10 * avant + memes : 10 + 10 * uint32_t(champs.size());
        ii d = inv_ajouter("caracter_cplt", g_inverse.projet);
        inv_lien(d, "caracter_cplt", "le_projet", g_inverse.projet);
        inv_entier(d, "caracter_cplt", "no_composante", no_comp);
        inv_texte(d, "caracter_cplt", "nom", nom);
        inv_entier(d, "caracter_cplt", "sequence", sequence);
    }, INV_ERR_UDF_DOUBLON_DEF, INV_ERR_MODELE);
}

void cif_udf_ecrire(const ii& champ, const ii& o, const std::string& valeur)
{
    bd_valeur v = valeur_texte(inv_attr("val_car_cplt", "valeur"), valeur);
    bd_cu_set_valeur(base(), &o, &champ, &v);
}

// Returns nullopt when the object has no value for the field, and an empty string when a value
// exists but carries no type or a zero handle. Callers can thus tell absent from empty.
texte cif_udf_lire(const ii& champ, const ii& o)
{
    bd_valeur v{};
    if (!bd_cu_get_valeur(base(), &o, &champ, &v)) return std::nullopt;
    char tampon[1024] = "";
    std::string r;
    // For this type the value holds a memory handle instead of the text, so it goes through mm_ptr
    // and is not bound by the size of tampon.
    if (v.type && v.type->define == 10) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        r = h ? static_cast<const char*>(mm_ptr(g_uni.ctx, h)) : "";
    } else if (v.type) {
        to_str(g_uni.ctx, tampon, v.type, bd_val(&v));
        r = tampon;
    }
    // The text has been copied into r by now; the value's memory is not read after this call.
    bd_mem_incr_decr(g_uni.ctx, &v, 0);
    return r;
}

void cif_udf_poser(const char* comp, const ii& o, const std::string& champ, const std::string& valeur)
{
    inv_transaction([&] {
        const uint32_t no = inv_comp(comp)->numero;
        ii d = cif_udf_trouver(champ, no);
        /* A target system that does not define the field gets it, as a record's values do. */
        if (ii_est_nul(&d)) {
            // cif_udf_definir returns nothing, so the field is looked up again. If it is still not
            // found, INV_ERR_UDF_CHAMP is raised and reaches the caller unchanged because it is in
            // the list of codes to keep.
            cif_udf_definir(no, champ);
            d = cif_udf_trouver(champ, no);
        }
        if (ii_est_nul(&d)) raise_erreur_avec_msg(g_uni.ctx, INV_ERR_UDF_CHAMP);
        cif_udf_ecrire(d, o, valeur);
    }, INV_ERR_UDF_DOUBLON, INV_ERR_UDF, {INV_ERR_UDF_CHAMP});
}

// Writes the values gathered in the request once their object exists. The object is found by its
// stored name, so nom_objet must hold the final name, after any change made by cif_nom_unique.
void cif_udf_appliquer(cif_requete* r)
{
    if (r->lignes.empty()) return;
    contexte_module* ctx = g_uni.ctx;
    try {
        erreur_cadre cadre(ctx);
        ii proprio{};
        if (r->genre == 2) {
            proprio = g_inverse.sgbd;
        } else if (r->genre == 3) {
            proprio = g_uni.schema_cree;
        } else {
            proprio = inv_table(r->nom_proprio);
            // A missing table ends the work quietly, while a missing object inside an owner that
            // was found raises INV_ERR_UDF_OBJET.
            if (ii_est_nul(&proprio)) return;
        }
        ii objet = inv_par_nom(proprio, r->comp_objet, r->collection, "nom", r->nom_objet);
        if (ii_est_nul(&objet)) raise_erreur_avec_msg(ctx, INV_ERR_UDF_OBJET);
        const uint32_t no = inv_comp(r->comp_objet)->numero;
        for (const udf_ligne& l : r->lignes) {
            ii d = cif_udf_trouver(l.nom, no);
            if (ii_est_nul(&d)) {
                cif_udf_definir(no, l.nom);
                d = cif_udf_trouver(l.nom, no);
                if (ii_est_nul(&d)) raise_erreur_avec_msg(ctx, INV_ERR_UDF_CHAMP);
            }
            // A line without a value still gets its field defined above, but writes nothing. Each
            // write has its own transaction, so values already written stay when a later line
            // fails.
            if (l.valeur) inv_transaction([&] { cif_udf_ecrire(d, objet, *l.valeur); }, INV_ERR_UDF_DOUBLON, INV_ERR_UDF);
        }
    } catch (const erreur_qor& e) {
        // These codes are already in the form callers expect. Without this test the raise below
        // would flatten them to INV_ERR_UDF.
        if (e.code == ERR_ANNULE || e.code == INV_ERR_UDF_OBJET || e.code == INV_ERR_UDF_CHAMP ||
            e.code == INV_ERR_UDF_DOUBLON || e.code == INV_ERR_UDF)
            throw;
        raise_erreur_avec_msg(ctx, e.code == BD_ERR_VALIDATION || e.code == INV_ERR_UDF_DOUBLON_DEF ? INV_ERR_UDF_DOUBLON
                                                                                                  : INV_ERR_UDF);
    }
}

// Handles the properties that several records share and returns false for a code it doesn't know,
// leaving the caller to deal with it. Values with a column of their own go to v; the others become
// user-defined lines in r.
bool cif_propriete_commune(int code, const std::string& valeur, const char* objet, cif_valeurs_communes* v,
                           cif_requete* r)
{
    const bool vide = valeur.find_first_not_of(" \t\r\n") == std::string::npos;
    switch (code) {
    case 'C': cif_commentaire_lire(valeur, objet, &v->commentaire); return true;
    case 'D': udf_ajouter(r->lignes, PROP_DANS_BASE_XB, valeur); return true;
    // A blank name falls back on nom_code, so nom_code must be filled in before this property is
    // read.
    case 'B': v->nom = vide ? v->nom_code : valeur.substr(0, BD_NOM_UNIQUE_MAX); return true;
    case 'I': {
        std::string lettres;
        if (cif_format_lire(valeur, &lettres, &v->longueur, &v->decimales)) udf_ajouter(r->lignes, PROP_PACKING, lettres);
        return true;
    }
    case 'S': udf_ajouter(r->lignes, PROP_SYNTAXE, valeur); return true;
    case CIF_P_ED:
        if (!vide) v->alias = valeur;
        return true;
    default: return false;
    }
}

// Same convention as cif_propriete_commune: false means the code was not consumed. Two of the
// values go through cif_udf_decouper because they may need several fields; the other two are
// stored as one line.
bool cif_udf_interface(int code, const std::string& valeur, const char* comp, const std::string& objet,
                       std::vector<udf_ligne>& lignes)
{
    switch (code) {
    case CIF_P_EW: udf_ajouter(lignes, PROP_WIDGET, valeur); return true;
    case CIF_P_EC: cif_udf_decouper(valeur, PROP_WIDGET_PROPRIETES, comp, objet, lignes); return true;
    case CIF_P_EB: cif_udf_decouper(valeur, PROP_VALEURS, comp, objet, lignes); return true;
    case CIF_P_EI: udf_ajouter(lignes, PROP_VALEUR_INITIALE, valeur); return true;
    default: return false;
    }
}

// Stores a long value over up to ten fields named nom, nom.1 ... nom.9, cutting after an escape
// character (27) where it can so that list items stay whole. A blank value adds no line.
void cif_udf_decouper(const std::string& valeur, int sorte, const char* comp, const std::string& objet,
                      std::vector<udf_ligne>& lignes)
{
    if (valeur.find_first_not_of(" \t\r\n") == std::string::npos) return;
    const std::string nom = udf_nom(sorte);
    // Applied to the pieces after cutting, because the search for a cut needs the escape
    // characters still in place. It swaps one character for one, so lengths don't change.
    auto convertir = [](std::string t) {
        for (char& c : t)
            if (c == 27) c = ';';
        return t;
    };
    if (valeur.size() <= BD_NOM_UNIQUE_MAX) {
        lignes.push_back({nom, convertir(valeur)});
        return;
    }
    size_t debut = 0;
    for (int piece = 0; piece < 10 && debut < valeur.size(); ++piece) {
        size_t reste = valeur.size() - debut, n = reste;
        if (reste > BD_NOM_UNIQUE_MAX) {
            // The last escape among the first 239 characters ends the piece and stays in it: found
            // at index 200, it gives n = 201 and the next piece starts just after it. With no
            // escape in that range the cut falls at BD_NOM_UNIQUE_MAX, possibly inside an item.
            // Either way n is at least 1, so the loop advances.
            size_t esc = valeur.substr(debut, 239).find_last_of(char(27));
            n = esc == std::string::npos ? BD_NOM_UNIQUE_MAX : esc + 1;
        }
        lignes.push_back({piece ? nom + "." + std::to_string(piece) : nom, convertir(valeur.substr(debut, n))});
        debut += n;
    }
    // Whatever is left after the tenth piece is dropped, and the warning names the field and the
    // object, as "label(object)".
    if (debut < valeur.size()) {
        char libelle[256] = "";
        sys_get_str_ind2(g_uni.ctx, nullptr, libelle, sizeof libelle, inv_comp(comp)->no_ressource, 0);
        std::string texte2 = std::string(libelle) + "(" + objet + ")";
        cif_avertir(INV_AV_TROP_LONG, nom.c_str(), texte2.c_str());
    }
}

/* ---- the schema record and the new model ---- */

int cif_modele_creer(int32_t cible, const std::string& schema, const texte& alias)
{
    contexte_module* ctx = g_uni.ctx;
    using creer_fn = int (*)(bd_base**, ii*, int32_t, int32_t, int32_t);
    bd_base* b = nullptr;
    ii s{};
    try {
        erreur_cadre cadre(ctx);
        if (!uni_service<creer_fn>(ADDIN_PROJET_MODELE_CREER)(&b, &s, cible, 0, 1) || !b) {
            g_uni.schema_cree = ii{};
            g_uni.schema_cree.flags = II_NUL;
            return 0;
        }
        // The base must be set before any inv_ helper is called, since they all take it from g_uni
        // through base(). The three joins below in turn supply the owners that later lookups start
        // from.
        g_uni.base = b;
        g_uni.schema_cree = s;
        data_base_switch(b);
        g_inverse.projet = inv_joindre(s, "repres_velq", "le_projet");
        g_inverse.represent = inv_joindre(s, "repres_velq", "le_represent");
        g_inverse.sgbd = inv_joindre(s, "repres_velq", "le_sgbd");
        // The alias is made unique among the project's existing ones before the transaction opens.
        // No request is passed, so a changed alias leaves no user-defined mark.
        std::string unique;
        if (alias)
            cif_nom_unique(g_inverse.projet, "les_represent", "represent", "alias", *alias, '.', &unique, nullptr, 0);
        inv_transaction([&] {
            if (alias) inv_texte(g_inverse.represent, "represent", "alias", unique);
            inv_texte(g_inverse.represent, "represent", "nom_code", schema);
            inv_texte(g_uni.schema_cree, "repres_velq", "s_nom_local", schema);
        }, INV_ERR_MODELE_CREER, INV_ERR_MODELE_CREER);
    } catch (const erreur_qor& e) {
        if (e.code == ERR_ANNULE) throw;
        raise_erreur_avec_msg(ctx, INV_ERR_MODELE_CREER);
    }
    return 1;
}

void cif_categories_creer()
{
    contexte_module* ctx = g_uni.ctx;
    // The loop relies on fixed positions in the list, so a list of any other length is refused
    // before a category is created.
    if (uni_liste_nb(UNI_LISTE_TYPES_DECL) != 37) raise_erreur_avec_msg(ctx, INV_ERR_CATEGORIES);
    for (uint32_t i = 7; i < 37; ++i) {
        std::string nom = uni_liste(UNI_LISTE_TYPES_DECL, i);
        // Keeps the part before the first ';', or the whole entry if there is none. Entries whose
        // name is blank are skipped.
        nom = nom.substr(0, nom.find(';'));
        if (nom.find_first_not_of(' ') == std::string::npos) continue;
        // One transaction per category: a failure undoes that category and stops the loop, but the
        // earlier ones remain.
        inv_transaction([&] {
            const ii& s = g_uni.schema_cree;
            ii c = inv_ajouter("categ_action", s);
            inv_lien(c, "categ_action", "le_repres_velq", s);
            inv_texte(c, "categ_action", "nom", nom);
            inv_entier(c, "categ_action", "sequence", inv_sequence_suivante(s, "repres_velq", "les_categ_action"));
        }, INV_ERR_CATEGORIE_DOUBLON, INV_ERR_CATEGORIE);
    }
}

// Reads the whole record before creating anything, so a malformed one returns -1 with no database
// made. Comment and alias are held back meanwhile, as the objects that receive them don't exist
// yet. Returns 1 on success.
int cif_schema_lire(const char* texte_)
{
    std::string nom, jeton, valeur;
    const char* t = cif_jeton_lire(texte_, &nom);
    if (!t) return -1;
    if (nom.size() > CIF_JETON_MAX) nom.resize(CIF_JETON_MAX);
    texte commentaire, alias;
    for (;;) {
        int code = 0;
        t = cif_propriete_lire(t, &code, &jeton, &valeur);
        // A null position ends the list just as the end code does, and must be tested before the
        // code, as the next turn would read from t.
        if (!t || code == CIF_P_FIN) break;
        if (code == CIF_P_AUCUNE) return -1;
        if (code == 'C') {
            cif_commentaire_lire(valeur, nom.c_str(), &commentaire);
        } else if (code == CIF_P_ED) {
            // A blank alias counts as none, so cif_modele_creer leaves the alias attribute alone.
            if (valeur.find_first_not_of(" \t") != std::string::npos) alias = valeur;
        } else {
            cif_avertir(INV_AV_PROPRIETE, jeton.c_str());
        }
    }
    g_inverse.compteur_connecteurs = 1;
    if (!cif_modele_creer(g_inverse.options[INV_VERSION_7] ? 50 : 38, nom, alias)) return -1;
    cif_categories_creer();
    // Has to follow cif_modele_creer, which sets g_inverse.represent. It runs in its own
    // transaction, so a failure here leaves the new model and its categories in place.
    if (commentaire)
        inv_transaction([&] { inv_texte(g_inverse.represent, "represent", "notice", *commentaire); }, INV_ERR_MODELE,
                        INV_ERR_MODELE);
    // Counts the base types found under the new model's sgbd, which is known only once the model
    // exists.
    g_inverse.statistiques[STAT_TYPES] = uint32_t(inv_voisins(g_inverse.sgbd, "sgbd", "les_type_base").size());
    return 1;
}

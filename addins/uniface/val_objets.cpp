/*
** addins/uniface/val_objets.cpp  --  the validation's checks of objects, names and user-defined fields
**
** Foreign keys generated, columns without a domain, data types against the
** target system, identifiers of the schema, tables, columns and domains,
** the rules of parent directions, the "In Database" letters, the fields
** the target system expects (missing ones are errors, extraneous ones
** warnings), descriptor lengths and characters outside 7-bit ASCII.  An
** empty attribute is no finding, except a missing name under test.
*/
#include "addins/uniface/val_int.h"

#include "platform/base/vec.h"

#include <algorithm>

namespace {

/* Rows of the target system's lists as the program hands them out. */
struct typ_udf_ligne {      /* kind 5 */
    // Rows are read in place by casting what vec_get_ptr returns, so the fields, their order and
    // sizes must match the list that holds them. A null concept is allowed here: cible_a then
    // matches nothing.
    const meta_comp* comp;
    char nom[52];
};
struct typ_type_ligne {     /* kinds 3 and 4 */
    // The lookup service receives such a row as a plain void pointer in val_types, so the compiler
    // cannot check this layout either.
    char nom[52];
    hmem valeurs;
};
using cible_type_trouver_fn = int (*)(hmem, const char*, void*);

// Indices for champ_nom, except the extension flag: udf_parcourir's entry number is compared with
// this index plus one.
enum : uint32_t { CHAMP_DANS_BASE = 0, CHAMP_DANS_BASE_XB = 1, CHAMP_EXT_CODE = 20, CHAMP_VALEURS = 15 };

const meta_attr* A(const char* c, const char* a) { return uni_attr(c, a); }
// Reaches the concept through its "nom" attribute and does not test the lookup, so it suits only
// concepts known to have that attribute.
const meta_comp* C(const char* c) { return A(c, "nom")->pmcomp; }
std::vector<ii> voisins(const ii& o, const char* c, const char* lien) { return depot_voisins(g_uni.base, o, A(c, lien)); }

/* A name cut before its last ".". */
std::string sans_suffixe(const std::string& n)
{
    // "A.B.C" gives "A.B", a name without a dot comes back whole, and ".X" gives an empty text.
    size_t p = n.rfind('.');
    return p == std::string::npos ? n : n.substr(0, p);
}

/* Bytes of a character outside 7-bit ASCII that is not double-byte: the
** two-byte UTF-8 characters (what single-byte code pages hold above 127). */
bool non_ascii(const std::string& t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (c < 0x80) continue;
        // The bytes C3 A9 end the scan at C3 with true.
        if ((c & 0xE0) == 0xC0) return true;
        // Longer sequences are stepped over whole: for E2 82 AC the index moves by two here and by
        // one in the loop, landing after AC. Otherwise the byte 82 would be taken for a stray one,
        // and the last branch would report the text.
        if ((c & 0xF0) == 0xE0) i += 2;
        else if ((c & 0xF8) == 0xF0) i += 3;
        else return true;
    }
    return false;
}

/* The "In Database" value of an object as the forward run takes it. */
texte dans_base_lire(const ii& o, int entree)
{
    // Stays absent when no entry has the wanted number, which val_dans_base treats as nothing to
    // check.
    texte t;
    udf_parcourir(o, [&](const texte& v, int i) {
        if (i == entree) udf_stocker(t, v, i);
    });
    return t;
}

// Both names lose their suffix before the comparison, so "Size.a" and "SIZE.b" match when their
// concept numbers agree.
bool cible_a(const typ_udf_ligne* l, const projet_champ& p)
{
    return l->comp && l->comp->numero == p.no_composante &&
           egal_sans_casse(sans_suffixe(l->nom), sans_suffixe(p.nom));
}

std::vector<const typ_udf_ligne*> lignes_cible(uni_validation* v)
{
    // The result holds pointers to the rows, not copies, so it must not outlive v->cible_champs,
    // which listes_liberer closes.
    std::vector<const typ_udf_ligne*> r;
    uint32_t n = v->cible_champs ? vec_get_nb(g_uni.ctx, v->cible_champs) : 0;
    for (uint32_t i = 0; i < n; ++i) r.push_back(static_cast<const typ_udf_ligne*>(vec_get_ptr(g_uni.ctx, v->cible_champs, i)));
    return r;
}

// Unlike cible_a, this compares the whole name, suffix included, with letter case aside. A null
// concept gives false.
bool projet_a(uni_validation* v, const meta_comp* c, const std::string& nom)
{
    return std::any_of(v->projet_champs.begin(), v->projet_champs.end(), [&](const projet_champ& p) {
        return c && p.no_composante == c->numero && egal_sans_casse(p.nom, nom);
    });
}

void champ_ligne_ecrire(uni_validation* v, const meta_comp* c, const std::string& nom)
{
    fmt(v, ligne(v, VL_CONCEPT), concept_nom(c).c_str());
    fmt(v, ligne(v, VL_CHAMP), nom.c_str());
}

}  // namespace

void val_cles_generees(uni_validation* v)
{
    bool nul = false;
    int64_t n = depot_entier(g_uni.base, v->schema, A("repres_velq", "s_cle_genere"), &nul);
    // An attribute that was never set counts like a zero: either way the keys are reported as not
    // generated. The heading is the whole finding, so the blank lines follow directly.
    if (nul || n == 0) {
        rapport_section(v, 4, 0);
        fmt(v, "$n$n");
    }
    progression(v, 5);
}

void val_colonnes_sans_domaine(uni_validation* v)
{
    bd_base* b = g_uni.base;
    // The heading is written by the first call to ouvrir, so a schema whose columns all have a
    // domain adds nothing to the report.
    val_section s{v, 14};
    for (const ii& c : voisins(v->schema, "repres_velq", "les_colonne")) {
        ii d = depot_joindre(b, c, A("colonne", "le_domaine"));
        if (!ii_est_nul(&d)) continue;
        s.ouvrir();
        ii t = depot_joindre(b, c, A("colonne", "le_table"));
        ecrire(v, ligne(v, VL_TABLE_COLONNE) + valeurs(message(v, 0), nom_de(t), nom_de(c)));
        fmt(v, "$n");
    }
    s.fermer();
    progression(v, 5);
}

// Compares the two type lists in both directions: first the target types the DBMS lacks, then the
// DBMS types the target does not know. The first pass needs the full v->sgbd_types and must stay
// ahead of the narrowing below.
void val_types(uni_validation* v)
{
    contexte_module* ctx = g_uni.ctx;
    uint32_t n = v->cible_types ? vec_get_nb(ctx, v->cible_types) : 0;
    val_section manquants{v, 8};
    for (uint32_t i = 0; i < n; ++i) {
        auto* l = static_cast<const typ_type_ligne*>(vec_get_ptr(ctx, v->cible_types, i));
        bool trouve = std::any_of(v->sgbd_types.begin(), v->sgbd_types.end(),
                                  [&](const std::string& t) { return egal_sans_casse(t, l->nom); });
        if (trouve) continue;
        manquants.ouvrir();
        fmt(v, ligne(v, VL_TYPE), l->nom);
    }
    manquants.fermer();
    std::vector<std::string> restants;
    for (const std::string& t : v->sgbd_types) {
        typ_type_ligne l{};
        if (!uni_service<cible_type_trouver_fn>(ADDIN_CIBLE_TYPE_TROUVER)(v->cible_types, t.c_str(), &l))
            restants.push_back(t);
    }
    // From here on the list holds only the types the target system refused; a later check can no
    // longer use it as the full list of the DBMS.
    v->sgbd_types = restants;
    val_section invalides{v, 9};
    for (const std::string& t : v->sgbd_types) {
        invalides.ouvrir();
        fmt(v, ligne(v, VL_TYPE), t.c_str());
    }
    invalides.fermer();
}

void val_identifiants(uni_validation* v)
{
    bd_base* b = g_uni.base;
    /* The schema's model. */
    {
        ii r = depot_joindre(b, v->schema, A("repres_velq", "le_represent"));
        texte n = nom_teste(v, r);
        // -1 marks a missing name, 0 a good one, and any other value is the first defect found.
        // defaut_ecrire takes the same code.
        int d = !n ? -1 : identifiant_verifier(*n);
        progression(v, 1);
        if (d) {
            rapport_section(v, 10, 0);
            ecrire(v, valeurs(message(v, 2), n ? *n : nom_de(r)));
            fmt(v, "$n");
            // The model may be null, in which case its name is absent too and no concept can be
            // derived from it.
            defaut_ecrire(v, d, ii_est_nul(&r) ? nullptr : ii_to_pmcomp(b, r.objet));
            fmt(v, "$n$n");
        }
        progression(v, 5);
    }
    /* Tables and domains share the heading of identifier sections. */
    auto objets = [&](const std::vector<ii>& liste, const meta_comp* comp, bool extension) {
        // The heading comes from rapport_section_identifiants, not rapport_section, so val_section
        // cannot be used and the opened state is kept by hand.
        bool ouverte = false;
        for (const ii& o : liste) {
            texte n = nom_teste(v, o);
            // The check works on this copy, while the report prints the name as stored, before any
            // extension handling.
            std::string essai = n.value_or(std::string());
            if (n && extension) {
                texte drapeau;
                udf_parcourir(o, [&](const texte& x, int i) {
                    // The first value present wins; later entries with the same number are
                    // ignored.
                    if (i == int(CHAMP_EXT_CODE) + 1 && x && !drapeau) drapeau = x;
                });
                nom_extension_couper(drapeau, essai, '_');
            }
            int d = !n ? -1 : identifiant_verifier(essai);
            if (!d) continue;
            if (!ouverte) rapport_section_identifiants(v, comp);
            ouverte = true;
            ecrire(v, valeurs(message(v, 2), n ? *n : nom_de(o)));
            fmt(v, "$n");
            defaut_ecrire(v, d, comp);
        }
        if (ouverte) fmt(v, "$n$n");
        progression(v, 5);
    };
    objets(voisins(v->schema, "repres_velq", "les_table"), C("table"), false);
    {
        val_section s{v, 11};
        for (const ii& c : voisins(v->schema, "repres_velq", "les_colonne")) {
            // The gauge in verifier allows four steps per column: this loop takes one,
            // val_dans_base one, and the two passes of val_codes_colonnes the others. A new loop
            // that advances per column needs that total raised.
            progression(v, 1);
            texte n = nom_teste(v, c);
            int d = !n ? -1 : identifiant_verifier(*n);
            if (!d) continue;
            s.ouvrir();
            ii t = depot_joindre(b, c, A("colonne", "le_table"));
            ecrire(v, ligne(v, VL_TABLE_COLONNE) + valeurs(message(v, 0), nom_de(t), n ? *n : nom_de(c)));
            fmt(v, "$n");
            defaut_ecrire(v, d, C("colonne"));
        }
        s.fermer();
        progression(v, 5);
    }
    // Only domains go through the extension handling; tables are tested under their full name.
    objets(v->domaines, C("domaine"), true);
}

void val_regles(uni_validation* v)
{
    bd_base* b = g_uni.base;
    std::vector<std::string> regles;
    for (uint32_t i = 0, n = uni_liste_nb(UNI_LISTE_REGLES); i < n; ++i) regles.push_back(uni_liste(UNI_LISTE_REGLES, i));
    auto fausse = [&](const texte& r) {
        // An absent rule is no finding; a present one must equal an entry of the list, letter case
        // aside.
        return r && std::none_of(regles.begin(), regles.end(), [&](const std::string& x) { return egal_sans_casse(x, *r); });
    };
    val_section s{v, 26};
    for (const ii& d : voisins(v->schema, "repres_velq", "les_direction")) {
        // Advances before the child test, so that skipped directions move the gauge as well.
        progression(v, 1);
        if (depot_entier(b, d, A("direction", "est_enfant"))) continue;
        texte modif = valeur_lire(d, "regle_modif"), effac = valeur_lire(d, "regle_effacmt");
        bool fm = fausse(modif), fe = fausse(effac);
        if (!fm && !fe) continue;
        s.ouvrir();
        ii t = depot_joindre(b, d, A("direction", "le_table"));
        ecrire(v, ligne(v, VL_TABLE) + valeurs(message(v, 2), nom_de(t)));
        fmt(v, "$n");
        ecrire(v, ligne(v, VL_DIRECTION) + valeurs(message(v, 2), nom_de(d)));
        fmt(v, "$n");
        // Only the faulty rule is printed: with a bad modification rule and a good deletion rule,
        // the direction gets one rule line.
        if (fm) fmt(v, ligne(v, VL_REGLE_MODIF), modif->c_str());
        if (fe) fmt(v, ligne(v, VL_REGLE_EFFACEMENT), effac->c_str());
        fmt(v, "$n");
    }
    s.fermer();
    progression(v, 5);
}

void val_dans_base(uni_validation* v)
{
    bd_base* b = g_uni.base;
    auto passe = [&](const std::vector<ii>& objets, const meta_comp* comp, bool colonne) {
        bool table = comp == C("table");
        // Tables have their own set of accepted letters; domains and columns share the other.
        const std::string& lettres = message(v, table ? 43 : 42);
        bool ouverte = false;
        for (const ii& o : objets) {
            if (colonne) progression(v, 1);
            texte t = dans_base_lire(o, table ? PROP_DANS_BASE : PROP_DANS_BASE_XB);
            // Only the first character counts, and its case matters: if the letters were "YN",
            // "Yes" would pass and "yes" would be reported. An absent value passes, but a present,
            // empty one is a finding.
            if (!t || (!t->empty() && lettres.find((*t)[0]) != std::string::npos)) continue;
            if (!ouverte) rapport_section_fmt(v, 46, concept_nom(comp).c_str(), message(v, table ? 44 : 45).c_str(), 72);
            ouverte = true;
            // An object reported here may itself lack the name under test, so a fixed text takes
            // its place.
            std::string l = nom_teste(v, o).value_or(ligne(v, VL_MANQUANT));
            if (colonne) l += "." + nom_teste(v, depot_joindre(b, o, A("colonne", "le_table"))).value_or(ligne(v, VL_MANQUANT));
            ecrire(v, l);
            fmt(v, "$n");
        }
        if (ouverte) fmt(v, "$n");
    };
    passe(v->domaines, C("domaine"), false);
    progression(v, 5);
    passe(voisins(v->schema, "repres_velq", "les_colonne"), C("colonne"), true);
    progression(v, 5);
    passe(v->tables, C("table"), false);
}

// Looks for target fields the project lacks. The "In Database" fields of columns and tables are
// not errors: they only raise flags, which val_champs_superflus later turns into warnings.
void val_champs_manquants(uni_validation* v)
{
    val_section s{v, 6};
    bool une = false;
    const meta_comp* colonne = C("colonne");
    const meta_comp* table = C("table");
    const meta_comp* domaine = C("domaine");
    std::string xb = champ_nom(CHAMP_DANS_BASE_XB), yn = champ_nom(CHAMP_DANS_BASE);
    for (const typ_udf_ligne* l : lignes_cible(v)) {
        if (std::any_of(v->projet_champs.begin(), v->projet_champs.end(), [&](const projet_champ& p) { return cible_a(l, p); }))
            continue;
        if (l->comp == colonne && egal_sans_casse(l->nom, xb)) {
            v->bd_colonne_absent = true;
            continue;
        }
        if (l->comp == table && egal_sans_casse(l->nom, yn)) {
            v->bd_table_absent = true;
            continue;
        }
        // A domain may carry either of the two "In Database" fields, so having the other one is
        // enough.
        if (l->comp == domaine && egal_sans_casse(l->nom, xb) && projet_a(v, domaine, yn)) continue;
        if (!l->nom[0]) continue;
        s.ouvrir();
        une = true;
        champ_ligne_ecrire(v, l->comp, l->nom);
    }
    if (une) fmt(v, "$n");
    progression(v, 5);
}

// Must run after val_champs_manquants, which sets the two absence flags read at the end.
void val_champs_superflus(uni_validation* v)
{
    const meta_comp* domaine = C("domaine");
    std::string xb = champ_nom(CHAMP_DANS_BASE_XB), yn = champ_nom(CHAMP_DANS_BASE);
    std::vector<const typ_udf_ligne*> cible = lignes_cible(v);
    val_section s{v, 7};
    for (const projet_champ& p : v->projet_champs) {
        if (std::any_of(cible.begin(), cible.end(), [&](const typ_udf_ligne* l) { return cible_a(l, p); })) continue;
        bool domaine_yn = domaine && p.no_composante == domaine->numero && egal_sans_casse(p.nom, yn);
        // Mirrors the exception for domains in val_champs_manquants: the field is accepted when it
        // stands alone and is extraneous when the project also has the other one.
        if (domaine_yn && !projet_a(v, domaine, xb)) continue;
        s.ouvrir();
        // A project field keeps only the number of its concept, so the concept is looked up again
        // for its display name.
        champ_ligne_ecrire(v, bd_pmcomp_from_numero_tf(g_uni.ctx, p.no_composante, bd_tool_filter(g_uni.ctx)), p.nom);
    }
    s.fermer("$n");
    if (v->bd_colonne_absent) {
        rapport_section(v, 47, 0);
        fmt(v, "$n");
    }
    if (v->bd_table_absent) {
        rapport_section(v, 48, 0);
        fmt(v, "$n");
    }
    progression(v, 5);
}

void val_longueurs(uni_validation* v)
{
    struct rangee {
        const char* proprio_comp;
        const char* lien;
        const char* comp;
        const char* attr;
        // Compared with std::string::size, so the limit is in bytes and inclusive: an alias of 25
        // bytes passes, one of 26 is noted.
        size_t max;
    };
    const rangee rangees[] = {
        {"sgbd", "les_domaine", "domaine", "alias", 25},       {"sgbd", "les_domaine", "domaine", "gabarit", 128},
        {"repres_velq", "les_table", "table", "alias", 25},    {"repres_velq", "les_colonne", "colonne", "alias", 25},
        {"repres_velq", "les_connecteur", "connecteur", "alias", 25},
        {"repres_velq", "les_connecteur", "connecteur", "nom_code", 32},
        {"repres_velq", "les_index", "index", "alias", 25},    {"repres_velq", "les_combinaison", "combinaison", "alias", 25},
    };
    val_section s{v, 41};
    for (const rangee& r : rangees) {
        // Domains hang from the DBMS, the other objects from the schema; a row with any other
        // owner name would be read from the schema.
        const ii& proprio = std::string(r.proprio_comp) == "sgbd" ? v->sgbd : v->schema;
        const meta_attr* a = A(r.comp, r.attr);
        for (const ii& o : voisins(proprio, r.proprio_comp, r.lien)) {
            if (depot_nul(g_uni.base, o, a)) continue;
            if (depot_texte(g_uni.base, o, a).size() > r.max) objets_noter(v, &s, a, o);
        }
    }
    // Findings are gathered across all the rows first and listed together here, before the section
    // is closed.
    objets_ecrire(v);
    s.fermer();
    progression(v, 5);
}

void val_caracteres(uni_validation* v)
{
    bd_base* b = g_uni.base;
    val_section s{v, 37};
    // Each group is listed before the next one is gathered, and a blank line follows only if the
    // group had findings.
    auto groupe = [&](const std::vector<ii>& objets) {
        bool note = false;
        for (const ii& o : objets) {
            texte n = nom_teste(v, o);
            if (!n || !non_ascii(*n)) continue;
            const meta_comp* c = ii_to_pmcomp(b, o.objet);
            // The attribute depends on the object's concept, because the name under test is known
            // only as text. It stays null when the concept cannot be found.
            objets_noter(v, &s, c ? bd_pmattr_from_nom_tf(g_uni.ctx, c, v->attr_nom, bd_tool_filter(g_uni.ctx)) : nullptr, o);
            note = true;
        }
        objets_ecrire(v);
        if (note) fmt(v, "$n");
    };
    ii r = depot_joindre(b, v->schema, A("repres_velq", "le_represent"));
    groupe(ii_est_nul(&r) ? std::vector<ii>{} : std::vector<ii>{r});
    // These lists are read again from the repository, so findings follow the order of the link,
    // not the name order of v->domaines and v->tables.
    groupe(voisins(v->sgbd, "sgbd", "les_domaine"));
    groupe(voisins(v->schema, "repres_velq", "les_table"));
    groupe(voisins(v->schema, "repres_velq", "les_colonne"));
    groupe(voisins(v->schema, "repres_velq", "les_connecteur"));
    std::string exclu = champ_nom(CHAMP_VALEURS);
    const meta_attr* valeur = A("val_car_cplt", "valeur");
    for (const projet_champ& p : v->projet_champs) {
        // This field's values are left out of the check; the comparison is exact, letter case
        // included.
        if (p.nom == exclu) continue;
        for (const ii& x : voisins(p.champ, "caracter_cplt", "les_val_car_cplt")) {
            if (depot_nul(b, x, valeur) || !non_ascii(depot_texte(b, x, valeur))) continue;
            // Values are written at once, without objets_noter, because each line also names the
            // field. The section is shared with the groups above, so the heading appears once at
            // most.
            s.ouvrir();
            ii o = depot_joindre(b, x, A("val_car_cplt", "le_choix"));
            const meta_comp* c = ii_est_nul(&o) ? nullptr : ii_to_pmcomp(b, o.objet);
            fmt(v, ligne(v, VL_VALEUR_NON_ASCII), concept_nom(c).c_str(), nom_teste(v, o).value_or(ligne(v, VL_MANQUANT)).c_str(),
                p.nom.c_str());
        }
    }
    s.fermer();
}

/*
** modeller/relational/presentation/formateurs.cpp  --  attribute formatters of the table box
**
** Before a cell is measured its formatter may rewrite its text, pick its
** font, put markers in front (short texts in their own fonts, such as the key
** markers "FK2" or "<0>"), show a picture instead, or suppress it.  They run
** once per cell per layout, a few thousand times on a large diagram, so they
** read the few attributes they need directly.
**
** Interface (presentation.h):  zone_attr_formateurs, formateur_trouver, marque_ajouter,
**     format_rec_vider, attr_routine_fournir
*/
#include "modeller/relational/presentation/presentation_int.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstring>

using namespace pz;

namespace {

/* Pictures of the table categories Fact (1) and Dimension (2). */
constexpr uint32_t PIXMAP_FAIT = 9951, PIXMAP_DIMENSION = 9950;
constexpr uint32_t LISTE_ACTION_CONDITIONS = 21020, CHAINE_NON_UNIQUE = 21130;

cpt::ref_attr T_TEMP{"table", "est_temporaire"}, T_VUE{"table", "est_vue"}, T_MAITRESSE{"table", "est_maitresse"},
    T_CATEGORIE{"table", "categorie"}, T_SU{"table", "le_table_su"}, T_SO{"table", "les_table_so"},
    T_USER{"table", "le_user"}, T_NOM{"table", "nom"}, T_NOM_CODE{"table", "nom_code"}, T_ALIAS{"table", "alias"},
    T_LEVELNAME{"table", "svw_levelname"}, U_NOM{"user", "nom"};
cpt::ref_attr C_NOM{"colonne", "nom"}, C_NOM_CODE{"colonne", "nom_code"}, C_ALIAS{"colonne", "alias"},
    C_LONGUEUR{"colonne", "longueur"}, C_DECIMALES{"colonne", "nb_decimale"};
cpt::ref_attr A_PRE{"action", "pre_condition"}, A_POST{"action", "post_condition"};
cpt::ref_attr DC_REFERENCE{"colonne", "reference"}, DC_DOMAINE{"colonne", "le_domaine"};

/* The row's table: the occurrence itself, or the table a box shows. */
ii table_de(bd_base* base, const format_rec* f)
{
    ii t = f->occurrence;
    const meta_comp* c = ii_est_nul(&t) ? nullptr : ii_to_pmcomp(base, t.objet);
    ii x{};
    // A rg_table whose link to a table is not set falls through, and the occurrence itself is
    // returned.
    if (c && c == cpt::ref_comp{"rg_table"}() && cpt::lien(base, &t, cpt::ref_attr{"rg_table", "le_table"}(), &x)) t = x;
    return t;
}

// The text is copied out before the value is released, so the result does not depend on the
// database's memory. Pass nul to tell a null from an empty text.
std::string lire_texte(bd_base* base, const ii* occ, const void* a, bool* nul = nullptr)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    if (nul) *nul = (v.flags & BD_VAL_NUL) != 0;
    std::string t = texte(v);
    bd_mem_incr_decr(ctx(), &v, 0);
    return t;
}

void texte_poser(format_rec* f, const std::string& t)
{
    str_ncpy(ctx(), f->texte, t.c_str(), sizeof f->texte);
}

// Appends a piece of text with its own font. The two vectors stay parallel, and their lengths add
// up to the whole text only if the text was emptied before the first run, so callers do that
// first.
void run_ajouter(format_rec* f, const fonte& police, const std::string& t)
{
    if (!f->runs_fontes) {
        f->runs_fontes = new std::vector<fonte>;
        f->runs_longueurs = new std::vector<uint32_t>;
    }
    size_t deja = std::strlen(f->texte);
    // One byte is kept for the terminator: a 16-byte field already holding 10 characters takes 5
    // more. Text beyond that is cut, and a full field still records a run of length 0.
    size_t place = sizeof f->texte - 1 - deja;
    size_t n = std::min(place, t.size());
    std::memcpy(f->texte + deja, t.data(), n);
    f->texte[deja + n] = 0;
    f->runs_fontes->push_back(police);
    f->runs_longueurs->push_back(uint32_t(n));
}

// Works on a copy, so the window's shared element keeps its own style; bits are added, none
// removed.
fonte avec_style(const element_affichage& e, uint32_t style)
{
    fonte p = e.police;
    p.style |= style;
    return p;
}

// Sets the font alone. The 0 it returns is what the formatters here give when they leave the text
// as it was; those that rewrite it return 1.
uint32_t defaut(format_fenetre* fen, format_rec* f, uint32_t element)
{
    if (fen && fen->elements && element < ELEMENTS_NB) f->police = fen->elements[element].police;
    return 0;
}

const zone_attr_formateur* ligne_de(const format_rec* f)
{
    return formateur_trouver(numero_de(f->attribut));
}

uint32_t f_defaut(format_fenetre* fen, format_rec* f, uint32_t)
{
    return defaut(fen, f, ligne_de(f)->element);
}

/* ---- tables ---- */

uint32_t f_table_nom(format_fenetre* fen, format_rec* f, uint32_t)
{
    bd_base* base = fen->base;
    const presentation_options& o = fen->options;
    ii t = table_de(base, f);
    // The incoming name is saved because the text is emptied further down and rebuilt from runs.
    // Box 2 of 3 of ORDERS, with owner sales and second name T1, becomes "T1   sales.ORDERS
    // (2/3)".
    std::string nom = f->texte;
    if (o.numeroter_doubles && fen->nb_boites > 1)
        nom += " (" + std::to_string(fen->numero_boite) + "/" + std::to_string(fen->nb_boites) + ")";
    /* The names the box shows are the ones compared and prefixed. */
    const meta_attr* nommage = fen->attribut_nom ? static_cast<const meta_attr*>(fen->attribut_nom) : T_NOM();
    ii user{};
    if (o.proprietaire_montre && cpt::lien(base, &t, T_USER(), &user)) {
        /* The owner is a user, not a table: its name of the same kind is reached through the universal. */
        const void* nom_user = nommage->pmattr_uniq ? static_cast<const void*>(nommage->pmattr_uniq) : U_NOM();
        bool nul = false;
        std::string proprio = lire_texte(base, &user, nom_user, &nul);
        if (!nul) nom = proprio + "." + nom;
    }
    // Indexed directly by the option's value; entry 0 is a filler that the 1 to 3 test keeps out
    // of reach.
    const meta_attr* second[] = {nullptr, T_NOM(), T_NOM_CODE(), T_ALIAS()};
    if (o.nommage_second >= 1 && o.nommage_second <= 3) {
        bool nul = false;
        std::string s = lire_texte(base, &t, second[o.nommage_second], &nul);
        if (!nul) nom = s + "   " + nom;
    }
    texte_poser(f, "");
    uint32_t style = 0, marques = 0;
    // Collects two things: the style bits of the elements shown, with or without a prefix, and the
    // number of runs really added.
    auto marque = [&](uint32_t e) { marques += marque_ajouter(f, &style, fen, e, nullptr); };
    marque(cpt::lire_entier(base, &t, T_TEMP()) ? 43 : 42);
    if (cpt::lire_entier(base, &t, T_VUE())) marque(62);
    if (cpt::lire_entier(base, &t, T_MAITRESSE())) marque(63);
    uint32_t categorie = cpt::lire_entier(base, &t, T_CATEGORIE());
    if (categorie == 1) marque(64);
    if (categorie == 2) marque(65);
    ii su{};
    bool a_su = cpt::lien(base, &t, T_SU(), &su);
    if (a_su) marque(44);
    uint32_t nb_so = 0;
    // Whether the element is shown is tested first, so neighbours are counted only when the answer
    // matters; the comma makes the call fill nb_so before it is read.
    if (fen->elements[45].montre && (bdut_nb_voisins(base, &t, T_SO(), &nb_so), nb_so)) marque(45);
    // Both names are read through nommage, the attribute the box displays, so the marker agrees
    // with what the user sees.
    if (fen->elements[46].montre && a_su && lire_texte(base, &su, nommage) != lire_texte(base, &t, nommage)) marque(46);
    const element_affichage& e0 = fen->elements[0];
    // The blank separates markers from the name, so it is left out when no marker produced text.
    // It takes the plain font, without the style the markers give the name.
    if (marques) run_ajouter(f, e0.police, " ");
    run_ajouter(f, avec_style(e0, style), nom);
    f->police = avec_style(e0, style);
    return 1;
}

// Outside a SuperView the cell is suppressed. A member gets "M" at level 0 and "L" at other
// levels, a neighbour "N". With numbers and names on, a level 2 member named Region gives "L2
// Region"; "M" takes no number and "N" no name.
uint32_t f_superview_lettre(format_fenetre* fen, format_rec* f, uint32_t)
{
    defaut(fen, f, 0);
    if (!fen->superview_membre) {
        f->supprimer = 1;
        return 0;
    }
    bool membre = fen->superview_membre == 1;
    const char* lettre = membre ? (fen->superview_niveau == 0 ? "M" : "L") : "N";
    std::string t = lettre;
    if (fen->options.s_levelno && t != "M") t += std::to_string(fen->superview_niveau);
    if (fen->options.s_levelname && membre) {
        bool nul = false;
        ii table = table_de(fen->base, f);
        std::string niveau = lire_texte(fen->base, &table, T_LEVELNAME(), &nul);
        if (!nul) t += " " + niveau;
    }
    texte_poser(f, t);
    return 1;
}

uint32_t f_categorie_pixmap(format_fenetre*, format_rec* f, uint32_t)
{
    // The cell's text arrives as the category number in digits. Empty or non-numeric text converts
    // to 0, which has no picture and leaves the cell blank.
    uint32_t categorie = static_cast<uint32_t>(std::strtoul(f->texte, nullptr, 10));
    texte_poser(f, "");
    if (categorie == 1 || categorie == 2) {
        f->pixmap = 1;
        f->pixmap_ids[0] = f->pixmap_ids[1] = categorie == 1 ? PIXMAP_FAIT : PIXMAP_DIMENSION;
    }
    return 1;
}

/* ---- columns ---- */

uint32_t f_colonne_nom(format_fenetre* fen, format_rec* f, uint32_t sequence_sz)
{
    const colonne_bloc* b = static_cast<const colonne_bloc*>(f->bloc);
    // The style comes from the row's block, where f_colonne_marques stores it, so the marker cell
    // has to be formatted before the name cell for the name to pick it up.
    f->police = avec_style(fen->elements[1], b ? b->style : 0);
    if (sequence_sz != 1) return 0;
    const meta_attr* noms[] = {nullptr, C_NOM(), C_NOM_CODE(), C_ALIAS()};
    uint32_t n = fen->options.nommage_colonne;
    // Starts true so that an option outside 1 to 3, for which nothing is read, gives an empty
    // name.
    bool nul = true;
    std::string t = n >= 1 && n <= 3 ? lire_texte(fen->base, &f->occurrence, noms[n], &nul) : std::string();
    texte_poser(f, nul ? "" : t);
    return 1;
}

// Serves two neighbouring cells that read as one. Length 10 with 2 decimals gives "(10," then
// "2)"; without decimals the length closes itself as "(10)". Decimals without a length are
// blanked, as no parenthesis was opened.
uint32_t f_longueur(format_fenetre* fen, format_rec* f, uint32_t)
{
    defaut(fen, f, 18);
    if (!f->texte[0]) return 0;
    std::string valeur = f->texte;
    if (numero_de(f->attribut) == C_LONGUEUR()->numero) {
        bool sans = cpt::est_nul(fen->base, &f->occurrence, C_DECIMALES());
        texte_poser(f, "(" + valeur + (sans ? ")" : ","));
    } else {
        bool sans = cpt::est_nul(fen->base, &f->occurrence, C_LONGUEUR());
        texte_poser(f, sans ? "" : valeur + ")");
    }
    return 1;
}

uint32_t f_null(format_fenetre* fen, format_rec* f, uint32_t)
{
    defaut(fen, f, 19);
    // Empty text counts as zero here, so an unset value reads "NOT NULL".
    texte_poser(f, f->texte[0] && f->texte[0] != '0' ? "NULL" : "NOT NULL");
    return 1;
}

uint32_t f_gabarit(format_fenetre* fen, format_rec* f, uint32_t)
{
    // Text that already starts with a quote is left alone, font included; otherwise 999 becomes
    // '999'.
    if (!f->texte[0] || f->texte[0] == '"' || f->texte[0] == '\'') return 0;
    defaut(fen, f, 21);
    texte_poser(f, "'" + std::string(f->texte) + "'");
    return 1;
}

uint32_t f_domaine_ref(format_fenetre* fen, format_rec* f, uint32_t)
{
    ii domaine{};
    // The domain's font is applied only when the column has one; the REF wrapping below is decided
    // separately.
    if (cpt::lien(fen->base, &f->occurrence, DC_DOMAINE(), &domaine)) defaut(fen, f, 16);
    if (!cpt::lire_entier(fen->base, &f->occurrence, DC_REFERENCE())) return 0;
    texte_poser(f, "REF(" + std::string(f->texte) + ")");
    return 1;
}

/* ---- actions and indexes ---- */

uint32_t f_action_nom(format_fenetre* fen, format_rec* f, uint32_t)
{
    defaut(fen, f, 13);
    bool pre = !lire_texte(fen->base, &f->occurrence, A_PRE()).empty();
    bool post = !lire_texte(fen->base, &f->occurrence, A_POST()).empty();
    if (!pre && !post) return 0;
    std::string t = (pre ? cpt::liste_texte(LISTE_ACTION_CONDITIONS, 0) : "") + f->texte +
                    (post ? cpt::liste_texte(LISTE_ACTION_CONDITIONS, 1) : "");
    texte_poser(f, t);
    return 1;
}

uint32_t f_index_unique(format_fenetre* fen, format_rec* f, uint32_t)
{
    // Loaded at the first index that is not unique and then kept for the life of the process, so
    // the resource is not read again for each cell.
    static std::string non_unique;
    defaut(fen, f, 24);
    if (f->texte[0] && f->texte[0] != '0') {
        texte_poser(f, "Unique");
        return 1;
    }
    if (non_unique.empty()) {
        char t[241] = "";
        sys_get_str2(ctx(), nullptr, t, sizeof t, CHAINE_NON_UNIQUE);
        non_unique = t;
    }
    texte_poser(f, non_unique);
    return 1;
}

// Declared ahead because the table below points to it, while its body needs helpers defined after
// that table.
uint32_t f_colonne_marques(format_fenetre* fen, format_rec* f, uint32_t);

}  // namespace

// Each row gives an attribute number, the display element whose font it uses, and a formatter; a
// null formatter means the font alone is set. The zero row ends the search, so new rows go before
// it, and the size of 39 counts it.
const zone_attr_formateur zone_attr_formateurs[39] = {
    {20406, 1, f_colonne_marques}, {29301, 0, f_superview_lettre}, {20409, 1, f_colonne_nom},
    {22510, 0, f_table_nom},       {20006, 13, f_action_nom},      {20411, 1, f_colonne_nom},
    {22511, 0, f_table_nom},       {20007, 13, f_action_nom},      {20401, 1, f_colonne_nom},
    {22501, 0, f_table_nom},       {20001, 13, f_action_nom},      {20468, 1, f_colonne_nom},
    {29306, 0, f_table_nom},       {20473, 1, f_colonne_nom},      {20474, 1, f_colonne_nom},
    {20475, 1, f_colonne_nom},     {29310, 0, f_table_nom},        {131784, 0, f_categorie_pixmap},
    {20443, 14, nullptr},          {20440, 11, nullptr},           {20441, 12, nullptr},
    {410, 16, f_domaine_ref},      {411, 16, f_domaine_ref},       {401, 16, f_domaine_ref},
    {504, 17, nullptr},            {505, 17, nullptr},             {501, 17, nullptr},
    {20407, 18, f_longueur},       {20408, 18, f_longueur},        {20413, 19, f_null},
    {20455, 20, nullptr},          {20456, 21, f_gabarit},         {21578, 22, nullptr},
    {21503, 22, nullptr},          {21518, 22, nullptr},           {21517, 22, nullptr},
    {21505, 23, nullptr},          {21506, 24, f_index_unique},    {0, 0, nullptr},
};

// Returns a row in every case: an unknown number gets DEFAUT, whose element is 0, so callers need
// no null check.
const zone_attr_formateur* formateur_trouver(uint32_t numero)
{
    static const zone_attr_formateur DEFAUT = {0, 0, nullptr};
    for (const zone_attr_formateur* r = zone_attr_formateurs; r->numero; ++r)
        if (r->numero == numero) return r;
    return &DEFAUT;
}

zone_formateur attr_routine_fournir(const void* attribut, intptr_t)
{
    const zone_attr_formateur* r = formateur_trouver(numero_de(attribut));
    return r->formateur ? r->formateur : f_defaut;
}

// Returns how many runs were added, 0 or 1, which callers sum to learn whether a separator is
// needed. An element that is hidden or out of range changes neither text nor style.
uint32_t marque_ajouter(format_rec* f, uint32_t* style, const format_fenetre* fen, uint32_t element, const uint32_t* numero)
{
    if (!fen->elements || element >= ELEMENTS_NB) return 0;
    const element_affichage& e = fen->elements[element];
    if (!e.montre) return 0;
    *style |= e.style;
    // The style was already merged above, so an element with no prefix can still restyle the name
    // without adding a marker.
    if (e.prefixe.empty()) return 0;
    std::string n = numero ? std::to_string(*numero) : std::string();
    // The prefix is itself the format string, and the number reaches it as text, not as an
    // integer.
    char t[241] = "";
    if (numero) str_fmt(ctx(), t, sizeof t, e.prefixe.c_str(), n.c_str());
    else str_fmt(ctx(), t, sizeof t, e.prefixe.c_str());
    run_ajouter(f, e.police, t);
    return 1;
}

// Has to run before a record is laid out again, since run_ajouter would otherwise append to the
// previous runs. Nulling the pointers lets it allocate afresh and makes a second call harmless.
void format_rec_vider(format_rec* f)
{
    delete f->runs_fontes;
    delete f->runs_longueurs;
    f->runs_fontes = nullptr;
    f->runs_longueurs = nullptr;
}

namespace {

/* Sets 1, 3, 4 and 5: one marker per number when numbers are shown, else one without. */
uint32_t ensemble_marquer(format_rec* f, uint32_t* style, const format_fenetre* fen, const numeros_ensemble& e,
                          uint32_t element, bool requis)
{
    if (!fen->elements[element].montre) return 0;
    uint32_t n = 0;
    // With the set {1, 3}, numbers shown give two markers and numbers hidden give one. An empty
    // set gives one unnumbered marker if requis is true, else none.
    if (!e.nb || !fen->options.s_no_dir_mon) {
        if (e.nb || requis) n += marque_ajouter(f, style, fen, element, nullptr);
        return n;
    }
    for (uint32_t k = 0; k < 256; ++k)
        if (numeros_contient(&e, k)) n += marque_ajouter(f, style, fen, element, &k);
    return n;
}

cpt::ref_attr K_TEMP{"colonne", "est_temporaire"}, K_FN{"colonne", "est_deriv_fn"}, K_CPY{"colonne", "est_deriv_cpy"},
    K_CATEGORIE{"colonne", "categorie"}, K_SU{"colonne", "le_colonne_su"}, K_SO{"colonne", "les_colonne_so"},
    K_NULL{"colonne", "null_poss"}, K_MEMBRES{"colonne", "les_comb_coln"}, K_NESTED{"colonne", "nested_table"}, M_RED{"comb_coln", "le_colonne_red "};

uint32_t f_colonne_marques(format_fenetre* fen, format_rec* f, uint32_t)
{
    bd_base* base = fen->base;
    colonne_bloc local{};
    // Without a block cles_analyser returns at once, so the zeroed local stands in: the key sets
    // are empty and only the column's own attributes produce markers.
    colonne_bloc* b = f->bloc ? static_cast<colonne_bloc*>(f->bloc) : &local;
    cles_analyser(fen, f);
    const ii& c = f->occurrence;
    texte_poser(f, "");
    uint32_t style = 0, marques = 0;
    auto marque = [&](uint32_t e, const uint32_t* n = nullptr) { marques += marque_ajouter(f, &style, fen, e, n); };
    ii domaine{};
    if (cpt::lien(base, &c, DC_DOMAINE(), &domaine)) {
        if (cpt::lire_entier(base, &c, DC_REFERENCE())) marque(66);
        if (cpt::lire_entier(base, &c, K_NESTED())) marque(67);
    }
    bool temp = cpt::lire_entier(base, &c, K_TEMP()), fn = cpt::lire_entier(base, &c, K_FN()),
         cpy = cpt::lire_entier(base, &c, K_CPY());
    // A copied column that is not computed gets nothing here; its marker comes from set 3 below,
    // where cpy forces one even without a key number.
    if (fn) marque(temp ? 30 : 27);
    else if (!cpy) marque(temp ? 28 : 25);
    const uint32_t zero = 0;
    // Key number 0 has its own element and comes ahead of the foreign-type sets; the other numbers
    // of set 0 follow later with element 33.
    if (numeros_contient(&b->ensembles[0][0], 0)) marque(32, &zero);
    uint32_t categorie = cpt::lire_entier(base, &c, K_CATEGORIE());
    marques += ensemble_marquer(f, &style, fen, b->ensembles[4][0], 36, categorie == 2);
    marques += ensemble_marquer(f, &style, fen, b->ensembles[5][0], 37, categorie == 3);
    marques += ensemble_marquer(f, &style, fen, b->ensembles[3][0], temp ? 29 : 26, cpy);
    marques += ensemble_marquer(f, &style, fen, b->ensembles[1][0], 31, categorie == 1);
    for (uint32_t k = 1; k < 256; ++k)
        if (numeros_contient(&b->ensembles[0][0], k)) marque(33, &k);
    for (uint32_t k = 0; k < 256; ++k)
        if (numeros_contient(&b->ensembles[2][0], k)) marque(34, &k);
    // Slot 1 of these sets holds the numbers whose key has a numbered index. Set 6 is left out
    // because its slot 1 means something else: the positions sorted in ascending order.
    for (uint32_t s : {0u, 1u, 2u, 5u, 4u, 3u})
        for (uint32_t k = 0; k < 256; ++k)
            if (numeros_contient(&b->ensembles[s][1], k)) marque(35, &k);
    for (uint32_t p = 0; p < 256; ++p)
        if (numeros_contient(&b->ensembles[6][0], p)) {
            // Positions are stored from 0 and shown from 1, so the key's first column reads 1.
            // Element 60 marks ascending, which includes an unset direction, and 61 descending.
            uint32_t n = p + 1;
            marque(numeros_contient(&b->ensembles[6][1], p) ? 60 : 61, &n);
        }
    ii su{};
    bool a_su = cpt::lien(base, &c, K_SU(), &su);
    if (a_su) marque(38);
    uint32_t nb_so = 0;
    if (fen->elements[39].montre && (bdut_nb_voisins(base, &c, K_SO(), &nb_so), nb_so)) marque(39);
    // Names are compared through C_NOM whatever naming option is in force, unlike the table
    // version.
    if (fen->elements[40].montre && a_su && lire_texte(base, &su, C_NOM()) != lire_texte(base, &c, C_NOM())) marque(40);
    if (cpt::lire_entier(base, &c, K_NULL())) marque(41);
    if (fen->elements[58].montre) {
        bool redondant = false;
        ii m{};
        ii_enum e;
        ii_enum_debut(base, &e, 0, &c, K_MEMBRES(), &m);
        while (!redondant && ii_enum_suivant(&e)) redondant = !cpt::est_nul(base, &m, M_RED());
        // Reached on an early stop too, so the enumeration is closed even when a redundant member
        // ends the loop.
        ii_enum_fin(&e);
        if (redondant) marque(58);
    }
    if (b->sv_cache) marque(59);
    // Stored last because cles_analyser clears the whole block at the start; f_colonne_nom reads
    // it from there.
    b->style = style;
    f->police = avec_style(fen->elements[1], style);
    if (marques && !fen->options.s_prefix_col_alig) run_ajouter(f, fen->elements[1].police, " ");
    return 1;
}

}  // namespace

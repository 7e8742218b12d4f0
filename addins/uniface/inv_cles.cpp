/*
** addins/uniface/inv_cles.cpp  --  key records: primary keys, candidate keys and indexes
**
** A key record names its columns by coded name.  The primary key is the
** table's identifier key number 0, candidate keys its alternate keys
** 1, 2 ...; an index rests on a key of its own, or on an existing key with
** exactly its columns that carries no index yet.
*/
#include "addins/uniface/uni_int.h"

#include <algorithm>
#include <cctype>

namespace {

// Reads a key record and creates the primary key, candidate key or index it describes, together
// with its column rows. cif_cle_lire parses the record, picks the kind and calls one of three
// creators, which share cle_ajouter, colonnes_ajouter and alias_poser. Creation runs inside
// inv_transaction, and inv_garde turns a failure into a code that becomes a warning. New objects
// go into g_uni.schema_cree. A cif_requete travels along and is handed to cif_udf_appliquer at the
// end if it holds lines.
bool blanc(const std::string& v) { return v.find_first_not_of(" \t\r\n") == std::string::npos; }

/* The foreign-key program of the relationship reader shares these. */
ii cle_ajouter(const ii& table, const std::string& nom, uint32_t categorie)
{
    // The new key is linked to both the schema and the table. An empty name is left unset, which
    // cle_candidate_creer uses because its name is known later.
    const ii& s = g_uni.schema_cree;
    ii k = inv_ajouter("combinaison", s);
    inv_lien(k, "combinaison", "le_repres_velq", s);
    inv_lien(k, "combinaison", "le_table", table);
    if (!nom.empty()) inv_texte(k, "combinaison", "nom", nom);
    inv_entier(k, "combinaison", "categorie", categorie);
    return k;
}

// `manquante` sets the policy for a column the table lacks: an error code is raised, while 0 skips
// the column.
void colonnes_ajouter(const ii& k, const ii& table, const std::vector<std::string>& champs, int32_t manquante)
{
    uint32_t sequence = 0;
    for (const std::string& f : champs) {
        ii c = inv_colonne_code(table, f);
        if (ii_est_nul(&c)) {
            if (manquante) raise_erreur_avec_msg(g_uni.ctx, manquante);
            continue;
        }
        // Advanced after the check, so a skipped column leaves no gap: for A, an unknown X and B,
        // the sequences are A 10 and B 20.
        sequence += 10;
        const ii& s = g_uni.schema_cree;
        ii m = inv_ajouter("comb_coln", s);
        inv_lien(m, "comb_coln", "le_repres_velq", s);
        inv_lien(m, "comb_coln", "le_combinaison", k);
        inv_lien(m, "comb_coln", "le_colonne", c);
        inv_entier(m, "comb_coln", "sequence", sequence);
        inv_entier(m, "comb_coln", "tri_ascendant", 1);
    }
}

void alias_poser(const ii& proprio, const char* coll, const ii& o, const char* comp, const texte& alias, cif_requete* r)
{
    if (!alias) return;
    std::string unique;
    cif_nom_unique(proprio, coll, comp, "alias", *alias, '.', &unique, r, EXT_ALIAS);
    inv_texte(o, comp, "alias", unique);
}

// Gives the key's columns as object ids; a member row without a column is left out.
std::vector<uint64_t> colonnes_de(const ii& k)
{
    std::vector<uint64_t> v;
    for (const ii& m : inv_voisins(k, "combinaison", "les_comb_coln")) {
        ii c = inv_joindre(m, "comb_coln", "le_colonne");
        if (!ii_est_nul(&c)) v.push_back(uint64_t(c.objet));
    }
    return v;
}

// `numero` starts at 0 and stays so if the service sets nothing; cif_index_creer replaces that 0
// by 1.
uint32_t service_cle_numero_libre(const ii& table, uint32_t categorie)
{
    using numero_fn = uint32_t (*)(ii*, const ii*, uint32_t, uint32_t*);
    ii cle{};
    uint32_t numero = 0;
    uni_service<numero_fn>(ADDIN_CLE_NUMERO_LIBRE)(&cle, &table, categorie, &numero);
    return numero;
}

void cle_primaire_creer(const std::string& table, const texte& alias, const std::vector<std::string>& champs,
                        const texte& commentaire, cif_requete* r)
{
    contexte_module* ctx = g_uni.ctx;
    // Checked before the transaction opens, so nothing has been created when this is raised.
    if (champs.empty()) raise_erreur_avec_msg(ctx, INV_ERR_PK_VIDE);
    inv_transaction([&] {
        ii t = inv_table(table);
        if (ii_est_nul(&t)) raise_erreur_avec_msg(ctx, INV_ERR_PK_TABLE);
        using trouver_fn = uint32_t (*)(ii*, const ii*, uint32_t, uint32_t);
        ii existante{};
        // A result of 0 from the service means that key 0 of category 0 was found, and a table may
        // have just one.
        if (uni_service<trouver_fn>(ADDIN_CLE_TROUVER)(&existante, &t, 0, 0) == 0) raise_erreur_avec_msg(ctx, INV_ERR_PK_DOUBLE);
        ii k = cle_ajouter(t, "Primary", 0);
        inv_entier(k, "combinaison", "no_cle", 0);
        if (commentaire) inv_texte(k, "combinaison", "notice", *commentaire);
        colonnes_ajouter(k, t, champs, INV_ERR_PK_COLONNE);
        alias_poser(t, "les_combinaison", k, "combinaison", alias, r);
    }, INV_ERR_PK_DOUBLON, INV_ERR_PK, {INV_ERR_PK_COLONNE, INV_ERR_PK_TABLE, INV_ERR_PK_DOUBLE, INV_ERR_PK_VIDE});
}

// The key is made without name or number, because both come from counting the keys the table
// already has. The chosen name goes back through `nom`.
void cle_candidate_creer(std::string* nom, const std::string& table, const texte& alias,
                         const std::vector<std::string>& champs, const texte& commentaire, cif_requete* r)
{
    contexte_module* ctx = g_uni.ctx;
    inv_transaction([&] {
        ii t = inv_table(table);
        if (ii_est_nul(&t)) raise_erreur_avec_msg(ctx, INV_ERR_CK_TABLE);
        ii k = cle_ajouter(t, {}, 0);
        if (commentaire) inv_texte(k, "combinaison", "notice", *commentaire);
        colonnes_ajouter(k, t, champs, INV_ERR_CK_COLONNE);
        alias_poser(t, "les_combinaison", k, "combinaison", alias, r);
        bool primaire = false;
        uint32_t n = 0;
        for (const ii& x : inv_voisins(t, "table", "les_combinaison")) {
            bool nul = false;
            if (inv_nombre(x, "combinaison", "categorie", &nul) != 0 || nul) continue;
            // The new key has no number yet, and a null must not be read as 0, or the key would
            // pass for the primary key it requires.
            bool no_nul = false;
            if (inv_nombre(x, "combinaison", "no_cle", &no_nul) == 0 && !no_nul) primaire = true;
            // The primary key is counted too: with it alone n is 1 and the name "Alternate-1",
            // with one alternate key besides it n is 2.
            if (x.objet != k.objet) ++n;
        }
        *nom = "Alternate-" + std::to_string(n);
        inv_texte(k, "combinaison", "nom", *nom);
        // Raised from within the transaction, after the key and its columns were made: a table
        // needs its primary key before any candidate key.
        if (!primaire) raise_erreur_avec_msg(ctx, INV_ERR_CK_SANS_PK);
        inv_entier(k, "combinaison", "no_cle", n);
    }, INV_ERR_CK_DOUBLON, INV_ERR_CK, {INV_ERR_CK_SANS_PK, INV_ERR_CK_COLONNE, INV_ERR_CK_TABLE});
}

/* The names of a field list: tokens separated by ",". */
std::vector<std::string> champs_lire(const std::string& valeur)
{
    std::vector<std::string> v;
    std::string j;
    const char* t = valeur.c_str();
    while ((t = cif_jeton_lire(t, &j))) {
        if (j == ",") continue;
        // Brackets and quotes are not filtered out, so the value must be a bare list; "A, B" gives
        // A and B. Each name is cut to 35 characters.
        v.push_back(j.substr(0, 35));
    }
    return v;
}

}  // namespace

std::vector<std::string> cif_champs_lire(const std::string& valeur) { return champs_lire(valeur); }

// Compares column sets without regard to order. 4 means one key has no columns, 1 that `b` lacks a
// column of `a`, 2 that both have the same ones, and 3 that `b` has more. Columns {1, 2} against
// {2, 1} give 2, against {1, 2, 3} give 3.
int cif_cles_comparer(const ii& a, const ii& b)
{
    std::vector<uint64_t> ca = colonnes_de(a), cb = colonnes_de(b);
    if (ca.empty() || cb.empty()) return 4;
    if (cb.size() < ca.size()) return 1;
    for (uint64_t c : ca)
        if (std::find(cb.begin(), cb.end(), c) == cb.end()) return 1;
    return cb.size() == ca.size() ? 2 : 3;
}

// Works in three steps: make a key for the index, drop it if an equal key is free, then create the
// index on the key that remains. The first step is needed because cif_cles_comparer works on
// stored keys.
void cif_index_creer(const std::string& nom, const std::string& table, const std::vector<std::string>& champs,
                     const texte& alias, const texte& commentaire, cif_requete* r)
{
    contexte_module* ctx = g_uni.ctx;
    if (champs.empty()) raise_erreur_avec_msg(ctx, INV_ERR_INDEX_VIDE);
    const ii& s = g_uni.schema_cree;
    std::string unique;
    // Declared outside the lambdas because the later steps go on using the table and the key.
    ii t{}, k{};
    inv_transaction([&] {
        cif_nom_unique(s, "les_index", "index", "nom", nom, '_', &unique, nullptr, 0);
        t = inv_table(table);
        if (ii_est_nul(&t)) raise_erreur_avec_msg(ctx, INV_ERR_INDEX_TABLE);
        uint32_t numero = service_cle_numero_libre(t, 3);
        k = cle_ajouter(t, unique, 3);
        inv_entier(k, "combinaison", "no_cle", numero ? numero : 1);
        // The 0 makes an unknown column be skipped here, whereas primary and candidate keys raise
        // an error for it.
        colonnes_ajouter(k, t, champs, 0);
    }, INV_ERR_INDEX_DOUBLON, INV_ERR_INDEX, {INV_ERR_INDEX_TABLE, INV_ERR_INDEX_VIDE});
    for (const ii& x : inv_voisins(t, "table", "les_combinaison")) {
        // The new key is itself among the table's keys and must be passed over. Only 2, the same
        // set of columns, will do; a key that merely contains them does not.
        if (x.objet == k.objet || cif_cles_comparer(x, k) != 2) continue;
        ii deja = inv_joindre(x, "combinaison", "le_index");
        if (!ii_est_nul(&deja)) continue;
        /* The existing key carries the index: the one just made goes again. */
        inv_transaction([&] {
            // The member rows go before the key, since they are found through it.
            for (const ii& m : inv_voisins(k, "combinaison", "les_comb_coln")) bdut_detruire(g_uni.base, &m);
            bdut_detruire(g_uni.base, &k);
        }, INV_ERR_INDEX_DOUBLON, INV_ERR_INDEX);
        // From here on `k` is the existing key, so the link made below attaches the index to that
        // one.
        k = x;
        break;
    }
    inv_transaction([&] {
        ii x = inv_ajouter("index", s);
        inv_lien(x, "index", "le_repres_velq", s);
        inv_texte(x, "index", "nom", unique);
        inv_texte(x, "index", "nom_code", unique);
        inv_entier(x, "index", "unique", 0);
        inv_lien(k, "combinaison", "le_index", x);
        alias_poser(s, "les_index", x, "index", alias, r);
        if (commentaire) inv_texte(x, "index", "notice", *commentaire);
    }, INV_ERR_INDEX_DOUBLON, INV_ERR_INDEX);
    // The name may differ from the one asked for, so the caller gets the one really stored, for
    // applying the properties to this index.
    if (r) r->nom_objet = unique;
}

// Returns 0 when the record cannot be read as a key, and 1 once it has been, even if creating the
// key failed or was switched off. "2.CUSTOMER" means key 2 of CUSTOMER; a bare "2" belongs to the
// current entity.
int cif_cle_lire(const char* texte_)
{
    std::string jeton, valeur, nom, entite;
    const char* t = cif_jeton_lire(texte_, &nom);
    if (!t) return 0;
    const std::string token = nom;
    if (!cif_nom_qualifie(&nom, &entite)) {
        cif_avertir(INV_AV_CLE, token.c_str(), g_inverse.entite_courante.c_str());
        return 0;
    }
    if (entite.empty()) entite = g_inverse.entite_courante;
    if (entite.empty()) return 0;
    const uint32_t numero = nombre_lire(nom.c_str());
    // Number 1 defaults to the primary key and any other number to an index. Property Y overrides
    // this with the first letter of its value.
    char genre = numero == 1 ? 'P' : 'I';
    texte alias, commentaire;
    std::vector<std::string> champs;
    cif_requete r;
    for (;;) {
        int code = 0;
        t = cif_propriete_lire(t, &code, &jeton, &valeur);
        if (!t || code == CIF_P_FIN) break;
        // cif_propriete_lire does not advance on text that is no property, so staying in the loop
        // would never end.
        if (code == CIF_P_AUCUNE) return 0;
        switch (code) {
        case 'C':
            cif_commentaire_lire(valeur, token.c_str(), &commentaire);
            break;
        case 'Y':
            if (!valeur.empty()) genre = char(std::toupper(static_cast<unsigned char>(valeur[0])));
            break;
        case 'F':
            champs = champs_lire(valeur);
            break;
        case CIF_P_ED:
            // A blank alias counts as none, so alias_poser leaves the attribute unset.
            if (!blanc(valeur)) alias = valeur;
            break;
        default:
            cif_avertir(INV_AV_PROPRIETE, jeton.c_str());
            break;
        }
    }
    bool index = false, echec = false;
    std::string nom_cle;
    if (genre == 'C') {
        // With the option off nothing is created and no warning is given; `echec` then keeps the
        // properties from being applied to a key that does not exist.
        if (g_inverse.options[INV_CLES_CANDIDATES]) {
            int32_t c = inv_garde([&] {
                cle_candidate_creer(&nom_cle, entite, alias, champs, commentaire, &r);
                // Counted after the creation call, so a key that raised an error does not enter
                // the statistics.
                ++g_inverse.statistiques[STAT_CLES_CANDIDATES];
            }, {INV_ERR_CK});
            if (c) cif_avertir(c, entite.c_str());
            echec = c != 0;
        } else {
            echec = true;
        }
    } else if (genre == 'I') {
        // Key 2 of CUSTOMER asks for the name "CUSTOMER.index2"; cif_index_creer may store a
        // different, unique one.
        const std::string nom_index = entite + ".index" + std::to_string(numero);
        int32_t c = inv_garde([&] {
            cif_index_creer(nom_index, entite, champs, alias, commentaire, &r);
            ++g_inverse.statistiques[STAT_INDEX];
        }, {INV_ERR_INDEX});
        if (c) cif_avertir(c, nom_index.c_str(), entite.c_str());
        index = c == 0;
        echec = c != 0;
    } else if (genre == 'P') {
        nom_cle = "Primary";
        int32_t c = inv_garde([&] {
            cle_primaire_creer(entite, alias, champs, commentaire, &r);
            ++g_inverse.statistiques[STAT_CLES_PRIMAIRES];
        }, {INV_ERR_PK});
        if (c) cif_avertir(c, entite.c_str());
        echec = c != 0;
    } else {
        echec = true;
    }
    // Applying needs both lines in the request and an object that was really created.
    if (r.lignes.empty() || echec) return 1;
    // An index is already named, by cif_index_creer. A key is looked up under its table instead,
    // so the owner and the key name are filled in here.
    if (index) {
        r.genre = 3;
        r.comp_objet = "index";
        r.collection = "les_index";
    } else {
        r.genre = 1;
        r.comp_objet = "combinaison";
        r.collection = "les_combinaison";
        r.nom_proprio = entite;
        r.nom_objet = nom_cle;
    }
    cif_udf_appliquer(&r);
    return 1;
}

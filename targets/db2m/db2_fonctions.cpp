/*
** targets/db2m/db2_fonctions.cpp  --  what the DB2 templates call: named functions and the synonym step
**
** The template file asks the library for a column's default clause, which
** depends on the DB2 version and the column's nullability, the data type,
** where a table is placed (database and tablespace), the synonyms kept as
** a list of "owner.name" items on the table, a foreign key's name without
** the table suffix the model adds, a partition's limit values paired with
** its index's key columns, and the physical attributes the host's template
** vocabulary has no word for.  Keywords follow the lower-case option; the
** names it writes itself are delimited when they must be, as the
** templates' are, so that a blank, a quote or "--" in one stays in it.
**
** Interface (db2_int.h):  the template functions of word 11, db2_gen_synonym, db2_target_format_comment
*/
#include "targets/db2m/db2_int.h"

#include "platform/base/str.h"
#include "platform/base/str_dyn.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* INCONNU = "????";

void ajouter(str_dyn s, contexte_module* ctx, const std::string& t)
{
    if (!t.empty()) str_dyn_catn(ctx, s, t.data(), t.size());
}

const meta_attr* A(bd_base* db, const char* c, const char* a) { return db2_attr(db->ctx, c, a); }

/* A keyword in the case the user asked for. */
std::string mot(const cible_descripteur* d, std::string t)
{
    if (d->options & CIBLE_OPT_MINUSCULES)
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

std::string nom_code(bd_base* db, const ii* o, const char* notion)
{
    const meta_attr* a = A(db, notion, "nom_code");
    return cible_nul(db, o, a) ? std::string(INCONNU) : cible_texte(db, o, a);
}

/* A name as the dialect reads it, delimited when it must be, as the templates write theirs; the mark of a
** null name stays as it is. */
std::string identifiant(const cible_descripteur* d, const std::string& nom)
{
    return nom == INCONNU ? nom : cible_identifiant(d, nom.c_str());
}

templ_fonction service(const cible_descripteur* d, int32_t slot)
{
    return reinterpret_cast<templ_fonction>(d->services[slot]);
}

/* The host's literal writer on a text of the library's own. */
void valeur_citee(str_dyn s, bd_base* db, ii* occ, const std::string& texte, void* user)
{
    templ_fonction f = service(static_cast<cible_descripteur*>(user), CS_TEMPL_VALEUR_LITERALE);
    if (f) f(s, db, occ, nullptr, texte.c_str(), user);
    else ajouter(s, db->ctx, texte);
}

/* The items "owner.synonym" of a table's synonym list, those without a "." left out. */
std::vector<std::pair<std::string, std::string>> synonymes(bd_base* db, ii* table)
{
    std::vector<std::pair<std::string, std::string>> r;
    const meta_attr* a = A(db, "table", "synonym");
    if (cible_nul(db, table, a)) return r;
    std::string liste = cible_texte(db, table, a);
    size_t debut = 0;
    while (debut <= liste.size()) {
        size_t fin = liste.find(',', debut);
        if (fin == std::string::npos) fin = liste.size();
        std::string item = db2_rogner(liste.substr(debut, fin - debut)).substr(0, 240);
        size_t point = item.find('.');
        if (point != std::string::npos) r.push_back({item.substr(0, point), item.substr(point + 1)});
        debut = fin + 1;
    }
    return r;
}

/* The comment that goes before a synonym's statement. */
void commentaire_synonyme(str_dyn s, cible_descripteur* d, const std::string& synonyme)
{
    if (!(d->options & CIBLE_OPT_ENTETES)) return;
    contexte_module* ctx = d->ctx;
    char format[256] = "";
    sys_get_str_ind2(ctx, nullptr, format, sizeof format, 21670, 21);
    std::string genre = cible_mot(d, CIBLE_SYSKEYS).substr(0, 49);
    std::string texte = str_fmt_texte(ctx, format, genre.c_str(), synonyme.c_str());
    db2_target_format_comment(d, s, texte.c_str(), 100, 7);
}

}  // namespace

int32_t db2_fwd_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    contexte_module* ctx = db->ctx;
    const cible_descripteur* d = static_cast<const cible_descripteur*>(user);
    const meta_attr* a = A(db, "colonne", "val_defaut");
    if (cible_nul(db, occ, a)) return 1;
    bool v4 = db2_v4_ou_plus(d->dbms_id);
    bool nul = true;
    uint32_t n = cible_entier(db, occ, A(db, "colonne", "null_poss"), &nul);
    bool nullable = nul || n != 0;
    std::string v = db2_rogner(cible_texte(db, occ, a).substr(0, 240));
    if (strcasecmp(v.c_str(), "N") == 0) return 1;
    if (strcasecmp(v.c_str(), "B") == 0) {
        ajouter(s, ctx, mot(d, "WITH DEFAULT"));
    } else if (strcasecmp(v.c_str(), "Y") == 0) {
        if (!nullable) ajouter(s, ctx, mot(d, "WITH DEFAULT"));
        else if (v4) ajouter(s, ctx, mot(d, "WITH DEFAULT NULL"));
    } else if (v4) {
        ajouter(s, ctx, mot(d, "DEFAULT "));
        ii dom{};
        if (cible_joindre(db, occ, A(db, "colonne", "le_domaine"), &dom)) valeur_citee(s, db, occ, v, user);
        else ajouter(s, ctx, v);
    } else if (!nullable) {
        ajouter(s, ctx, mot(d, "WITH DEFAULT"));
    }
    return 1;
}

int32_t db2_fwd_col_type_long(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    ii dom{}, type{};
    if (!cible_joindre(db, occ, A(db, "colonne", "le_domaine"), &dom)) return 1;
    if (!cible_joindre(db, &dom, A(db, "domaine", "le_type_base"), &type)) return 1;
    if (cible_nul(db, &type, A(db, "type_base", "nom_code"))) return 1;
    templ_fonction f = service(static_cast<cible_descripteur*>(user), CS_TEMPL_TYPE_LONGUEUR);
    return f ? f(s, db, occ, v, p, user) : 1;
}

int32_t db2_fwd_tab_phy(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    contexte_module* ctx = db->ctx;
    auto d = static_cast<cible_descripteur*>(user);
    std::string base, espace;
    ii schema{};
    if (cible_joindre(db, occ, A(db, "table", "le_repres_velq"), &schema)) {
        std::vector<ii> bases = cible_voisins(db, &schema, A(db, "repres_velq", "les_database"));
        if (!bases.empty() && !cible_nul(db, &bases.front(), A(db, "database", "nom_code")))
            base = cible_texte(db, &bases.front(), A(db, "database", "nom_code"));
    }
    ii tbsp = db2_premier_tablespace(d, db, occ, false);
    if (!ii_est_nul(&tbsp) && !cible_nul(db, &tbsp, A(db, "tablespace", "nom_code")))
        espace = cible_texte(db, &tbsp, A(db, "tablespace", "nom_code"));
    const std::string debut = std::string(str_fin_ligne()) + "  " + mot(d, "IN") + " ";
    base = identifiant(d, base);
    espace = identifiant(d, espace);
    if (!espace.empty() && !base.empty()) ajouter(s, ctx, debut + base + "." + espace);
    else if (!espace.empty()) ajouter(s, ctx, debut + espace);
    else if (!base.empty()) ajouter(s, ctx, debut + mot(d, "DATABASE") + " " + base);
    return 1;
}

int32_t db2_fwd_create_synonym(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    contexte_module* ctx = db->ctx;
    auto d = static_cast<cible_descripteur*>(user);
    std::string table = identifiant(d, nom_code(db, occ, "table"));
    const std::string n = str_fin_ligne();
    for (const auto& [proprio, synonyme] : synonymes(db, occ)) {
        commentaire_synonyme(s, d, synonyme);
        ajouter(s, ctx, n + mot(d, "CREATE SYNONYM") + " " + identifiant(d, synonyme));
        ajouter(s, ctx, n + "  " + mot(d, "FOR") + " " + identifiant(d, proprio) + "." + table + ";" + n);
    }
    return 1;
}

int32_t db2_fwd_drop_synonym(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    auto d = static_cast<cible_descripteur*>(user);
    const std::string n = str_fin_ligne();
    for (const auto& [proprio, synonyme] : synonymes(db, occ)) {
        commentaire_synonyme(s, d, synonyme);
        ajouter(s, db->ctx, n + mot(d, "DROP SYNONYM") + " " + identifiant(d, synonyme) + ";" + n);
    }
    return 1;
}

int32_t db2_fwd_fk_gen_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*)
{
    std::string nom = nom_code(db, occ, "combinaison");
    ii table{};
    std::string t = cible_joindre(db, occ, A(db, "combinaison", "le_table"), &table) ? nom_code(db, &table, "table") : INCONNU;
    size_t p = nom.rfind("." + t);
    if (p != std::string::npos) nom.resize(p);
    ajouter(s, db->ctx, nom);
    return 1;
}

int32_t db2_fwd_part_values(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    auto d = static_cast<cible_descripteur*>(user);
    const meta_attr* a = A(db, "part", "valeurs");
    if (cible_nul(db, occ, a)) return 1;
    std::string valeurs = cible_texte(db, occ, a);
    if (valeurs.empty()) return 1;
    std::vector<std::string> v;
    for (size_t debut = 0;;) {
        size_t fin = valeurs.find(',', debut);
        v.push_back(valeurs.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    ii index{}, cle{};
    std::vector<ii> colonnes;
    if (cible_joindre(db, occ, A(db, "part", "le_index"), &index) && cible_joindre(db, &index, A(db, "index", "le_combinaison"), &cle))
        colonnes = db2_colonnes_cle(d, db, &cle);
    const std::string separateur = "," + std::string(str_fin_ligne()) + "        ";
    for (size_t i = 0; i < v.size() && i < colonnes.size(); ++i) {
        if (i) ajouter(s, db->ctx, separateur);
        std::string t = db2_rogner(v[i]);
        if (!t.empty()) valeur_citee(s, db, &colonnes[i], t, user);
    }
    return 1;
}

namespace {

/* The value at the end of `chemin` from `o`: links followed, a collection's members each read and joined
** by ", "; "" when a link is missing or the value is null. */
std::string valeur_chemin(bd_base* db, const ii& o, const std::string& chemin)
{
    const meta_comp* c = ii_to_pmcomp(db, o.objet);
    if (!c) return {};
    size_t point = chemin.find('.');
    std::string nom = chemin.substr(0, point);
    const meta_attr* a = db2_attr(db->ctx, c->nom, nom.c_str());
    if (!a) return {};
    if (point == std::string::npos) return cible_nul(db, &o, a) ? std::string() : cible_texte(db, &o, a);
    std::string reste = chemin.substr(point + 1);
    constexpr uint16_t DEF_CONN_N = 11;
    if (a->pmtype && a->pmtype->define == DEF_CONN_N) {
        std::string r;
        for (const ii& m : cible_voisins(db, &o, a)) {
            std::string v = valeur_chemin(db, m, reste);
            if (!v.empty()) r += (r.empty() ? "" : ", ") + v;
        }
        return r;
    }
    ii suivant{};
    return cible_joindre(db, &o, a, &suivant) ? valeur_chemin(db, suivant, reste) : std::string();
}

}  // namespace

int32_t db2_fwd_attr(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char* p, void*)
{
    /* PARM names an attribute of the current occurrence's concept, or links then an attribute
    ** ("le_stogroup.nom_code"); a null value or a missing link writes nothing. */
    if (!p || !*p || !occ || ii_est_nul(occ)) return 1;
    ajouter(s, db->ctx, valeur_chemin(db, *occ, p));
    return 1;
}

void db2_gen_synonym(cible_descripteur* d, int32_t creer)
{
    if (!(d->gen_flags & cible_bit(CIBLE_SYSKEYS))) return;
    const char* gabarit = creer ? "create_synonym" : "drop_synonym";
    if (!templ_exists(&d->templ, gabarit)) return;
    for (ii t : cible_voisins(d->db, &d->schema_ii, db2_attr(d->ctx, "repres_velq", "les_table")))
        templ_exec(&d->templ, &d->out, gabarit, d->db, &t, 0, d, 0);
}

void db2_target_format_comment(cible_descripteur* d, str_dyn sortie, const char* texte, int32_t largeur, uint32_t flags)
{
    contexte_module* ctx = d->ctx;
    const std::string n = str_fin_ligne();
    const std::string etoiles(58, '*');
    std::string r;
    if (flags & CIBLE_BLOC_LIGNE_VIDE) r += n;
    std::string lignes;
    if (d->line_comment && *d->line_comment) {
        std::string prefixe = d->line_comment;
        if (flags & CIBLE_BLOC_REGLE_AVANT) r += prefixe + etoiles + n;
        str_wrap_text(ctx, texte ? texte : "", size_t(largeur > 0 ? largeur : 100), (prefixe.substr(0, 3) + "\t").c_str(), lignes);
        r += lignes;
        if (flags & CIBLE_BLOC_REGLE_APRES) r += n + prefixe + etoiles;
    } else {
        r += (flags & CIBLE_BLOC_REGLE_AVANT) ? "/*" + etoiles + n : "/*";
        str_wrap_text(ctx, texte ? texte : "", size_t(largeur > 0 ? largeur : 100), "\t", lignes);
        r += lignes;
        r += (flags & CIBLE_BLOC_REGLE_APRES) ? n + etoiles + "*/" : n + "*/";
    }
    r += n;
    ajouter(sortie, ctx, r);
}

/*
** modeller/targethost/driver/ddl_rappels.cpp  --  what templates and libraries ask of the host: names, types, literals, comments
**
** The services only the host can give: an object's owner or schema name, a
** column's data type with its length, a range check, a literal quoted for
** its type, the word of an object kind, and comment blocks in the target's
** comment syntax.  They run once or more per column of a script, so the
** attributes they read are looked up once per command (hote::m()).
**
** A comment block holds texts that come from the model (names,
** descriptions): inside a "/" "*" block, a text that closes or opens a
** block is broken apart, so that no description can end the comment early
** and turn the rest of itself into statements.
**
** Interface (ddl_rappels.h):  templ_proprietaire_nom, templ_base_nom, templ_type_longueur,
**     templ_check_plage, templ_valeur_literale, texte_mot_chercher, cible_mot_objet,
**     ddl_objet_nom, ddl_commentaire_ecrire, ddl_commentaire_sortir,
**     ddl_objet_commentaire, templ_type_colonne, cible_type_base_get,
**     cible_type_donnee_trouver, cible_valeur_reservee
*/
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

cible_descripteur* desc(void* user) { return static_cast<cible_descripteur*>(user); }

void ajouter(str_dyn s, const std::string& t)
{
    if (!t.empty()) str_dyn_catn(hote::ctx(), s, t.data(), t.size());
}

bool est_de(bd_base* db, const ii* occ, const meta_comp* c)
{
    return c && !ii_est_nul(occ) && ii_to_pmcomp(db, occ->objet) == c;
}

/* The text of a value record ("" when null). */
std::string texte_valeur(contexte_module* ctx, const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return {};
    if (v->type->define == 10 /* TEXTE */) {
        hmem h = 0;
        std::memcpy(&h, bd_val(v), sizeof h);
        return h ? std::string(static_cast<const char*>(mm_ptr(ctx, h))) : std::string();
    }
    std::vector<char> b(STR_TAILLE_VALEUR + 1, 0);
    to_str(ctx, b.data(), v->type, bd_val(v));
    return b.data();
}

/* The owner pattern of slots 1 and 2: `lien` on the object, else through its table; the name is
** read on what `lien` reaches, or on what that reaches through `relais` when one is given. */
void nom_par_lien(str_dyn sortie, bd_base* db, ii* occ, cible_descripteur* d, const char* lien,
                  const meta_attr* nom_code, const meta_attr* relais = nullptr)
{
    if (!(d->options & CIBLE_OPT_PROPRIETAIRE)) return;
    const meta_attr* a = hote::attr_de(db, occ, lien);
    ii porteur = *occ;
    if (!a) {
        const meta_attr* t = hote::attr_de(db, occ, "le_table");
        if (!t) return;
        if (!hote::joindre(db, occ, t, &porteur)) {
            ajouter(sortie, d->default_owner ? d->default_owner : "");
            return;
        }
        a = hote::attr_de(db, &porteur, lien);
        if (!a) return;
    }
    ii proprio{};
    if (!hote::joindre(db, &porteur, a, &proprio)) {
        ajouter(sortie, d->default_owner ? d->default_owner : "");
        return;
    }
    if (relais) {
        ii relaye{};
        if (!hote::joindre(db, &proprio, relais, &relaye)) {
            ajouter(sortie, "????");
            return;
        }
        proprio = relaye;
    }
    if (hote::nul(db, &proprio, nom_code)) ajouter(sortie, "????");
    else ajouter(sortie, hote::texte(db, &proprio, nom_code));
}

/* The latest column's domain while a script is written. */
struct domaine_recent {
    bool actif = false, connu = false, trouve = false;
    bd_base* db = nullptr;
    db_objet colonne = 0;
    ii dom{};
    /* The word of each object kind the comment blocks name, by kind. */
    std::unordered_map<int32_t, std::string> mots;
};
domaine_recent& recent()
{
    static domaine_recent r;
    return r;
}

/* The domain of a column or the domain itself. */
bool domaine_de(bd_base* db, const ii* occ, ii* dom)
{
    const hote::meta_hote& m = hote::m();
    domaine_recent& r = recent();
    if (r.actif && r.connu && r.db == db && !ii_est_nul(occ) && r.colonne == occ->objet) {
        *dom = r.dom;
        return r.trouve;
    }
    const meta_comp* c = ii_est_nul(occ) ? nullptr : ii_to_pmcomp(db, occ->objet);
    if (c && c == m.domaine) {
        *dom = *occ;
        return true;
    }
    const meta_attr* a = c == m.colonne ? m.colonne_le_domaine : hote::attr_de(db, occ, "le_domaine");
    bool trouve = a && hote::joindre(db, occ, a, dom);
    if (r.actif && c == m.colonne) {
        r.connu = true;
        r.trouve = trouve;
        r.db = db;
        r.colonne = occ->objet;
        r.dom = *dom;
    }
    return trouve;
}

/* What a command reads of a domain, once: a script reads the same few
** domains for every column, and the model does not change while it is written. */
struct info_domaine {
    std::string type;                   /* its data type's coded name */
    bool a_min = false, a_max = false;
    std::string min, max;
};
std::unordered_map<db_objet, info_domaine>& domaines_lus()
{
    static std::unordered_map<db_objet, info_domaine> m;
    return m;
}

const info_domaine& info(bd_base* db, const ii* dom)
{
    auto it = domaines_lus().find(dom->objet);
    if (it != domaines_lus().end()) return it->second;
    const hote::meta_hote& m = hote::m();
    info_domaine i;
    ii tb{};
    if (hote::joindre(db, dom, m.domaine_le_type_base, &tb)) i.type = hote::texte(db, &tb, m.type_base_nom_code);
    i.a_min = !hote::nul(db, dom, m.domaine_valeur_min);
    i.a_max = !hote::nul(db, dom, m.domaine_valeur_max);
    if (i.a_min) i.min = hote::texte(db, dom, m.domaine_valeur_min);
    if (i.a_max) i.max = hote::texte(db, dom, m.domaine_valeur_max);
    return domaines_lus().emplace(dom->objet, std::move(i)).first->second;
}

/* The coded name of a domain's data type ("" when none). */
std::string nom_type(bd_base* db, const ii* dom) { return info(db, dom).type; }

/* A whole number attribute read once: -1 when null. */
int64_t nombre(bd_base* db, const ii* occ, const meta_attr* a)
{
    if (!a) return -1;
    bd_valeur v{};
    bdut_consulter(db, occ, a, &v);
    if ((v.flags & BD_VAL_NUL) || !v.type) return -1;
    uint32_t n = 0;
    std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    if (v.type->longueur == 2) n &= 0xFFFF;
    return n;
}

/* Binary search of a sorted table of texts, letter case ignored, up to `n` bytes of the key. */
int chercher_texte(const char* const* table, int32_t nb, const char* cle)
{
    int32_t bas = 0, haut = nb - 1;
    while (bas <= haut) {
        int32_t milieu = (bas + haut) / 2;
        int c = strcasecmp(cle, table[milieu]);
        if (c == 0) return milieu;
        if (c < 0) haut = milieu - 1;
        else bas = milieu + 1;
    }
    return -1;
}

/* The lines of a text cut at `largeur` characters (at a blank when one is near). */
std::vector<std::string> couper(const char* texte, int32_t largeur)
{
    std::vector<std::string> lignes;
    size_t l = largeur > 8 ? size_t(largeur) : 8;
    std::string t = texte ? texte : "";
    size_t debut = 0;
    for (;;) {
        size_t fin = t.find('\n', debut);
        std::string ligne = t.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
        if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
        while (ligne.size() > l) {
            size_t coupe = ligne.rfind(' ', l);
            if (coupe == std::string::npos || coupe == 0) {
                coupe = l;
                while (coupe > 0 && (uint8_t(ligne[coupe]) & 0xC0) == 0x80) --coupe;
                if (coupe == 0) coupe = l;
                lignes.push_back(ligne.substr(0, coupe));
                ligne.erase(0, coupe);
            } else {
                lignes.push_back(ligne.substr(0, coupe));
                ligne.erase(0, coupe + 1);
            }
        }
        lignes.push_back(ligne);
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    return lignes;
}

/* A text that can stand inside a block comment. */
std::string dans_bloc(std::string s)
{
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if ((s[i] == '*' && s[i + 1] == '/') || (s[i] == '/' && s[i + 1] == '*')) s.insert(i + 1, 1, ' ');
    return s;
}

bool car_mot(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

void ddl_rappels_oublier()
{
    domaines_lus().clear();
    recent() = domaine_recent{};
}

void ddl_rappels_ecriture(int actif)
{
    recent() = domaine_recent{};
    recent().actif = actif != 0;
}

const cible_type_donnee* cible_type_donnee_trouver(const cible_descripteur* d, const char* nom)
{
    if (!d->data_types || !nom || !*nom) return nullptr;
    char cle[32];
    str_ncpy(hote::ctx(), cle, nom, sizeof cle);
    int32_t bas = 0, haut = d->nb_data_types - 1;
    while (bas <= haut) {
        int32_t milieu = (bas + haut) / 2;
        int c = strcasecmp(cle, d->data_types[milieu].nom);
        if (c == 0) return &d->data_types[milieu];
        if (c < 0) haut = milieu - 1;
        else bas = milieu + 1;
    }
    return nullptr;
}

int cible_valeur_reservee(const cible_descripteur* d, const char* valeur)
{
    if (!d->sql_functions || !valeur) return 0;
    std::string cle = valeur;
    size_t p = cle.find('(');
    if (p != std::string::npos) cle.resize(p + 1);
    return chercher_texte(d->sql_functions, d->nb_sql_functions, cle.c_str()) >= 0;
}

/* ---- template functions (slots 1 to 5) ---- */

int32_t templ_proprietaire_nom(str_dyn sortie, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    nom_par_lien(sortie, db, occ, desc(user), "le_user", hote::m().user_nom_code);
    return 1;
}

int32_t templ_base_nom(str_dyn sortie, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    /* The keyspace is the model's coded name: the keyspace statements run on the model and a
    ** reverse names the model after the keyspace it read, so a table is prefixed by that name. */
    const hote::meta_hote& m = hote::m();
    nom_par_lien(sortie, db, occ, desc(user), "le_repres_velq", m.represent_nom_code, m.schema_le_represent);
    return 1;
}

int32_t templ_type_longueur(str_dyn sortie, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    cible_descripteur* d = desc(user);
    const hote::meta_hote& m = hote::m();
    ii dom{};
    const meta_attr *longueur = nullptr, *decimales = nullptr;
    if (est_de(db, occ, m.colonne)) {
        longueur = m.colonne_longueur;
        decimales = m.colonne_nb_decimale;
    } else if (est_de(db, occ, m.domaine)) {
        longueur = m.domaine_longueur;
        decimales = m.domaine_nb_decimale;
    }
    if (!domaine_de(db, occ, &dom)) return 1;
    const std::string& type = nom_type(db, &dom);
    if (type.empty()) return 1;
    ajouter(sortie, type);
    const cible_type_donnee* t = cible_type_donnee_trouver(d, type.c_str());
    if (!t || !(t->flags & CIBLE_TYPE_LONGUEUR)) return 1;
    int64_t l = nombre(db, occ, longueur);
    if (l < 0) return 1;
    std::string f = "(" + std::to_string(l);
    int64_t n = (t->flags & CIBLE_TYPE_DECIMALES) ? nombre(db, occ, decimales) : -1;
    if (n >= 0) f += "," + std::to_string(n);
    ajouter(sortie, f + ")");
    return 1;
}

namespace {

/* A bound of a range check as templ_valeur_literale writes it. */
void ecrire_borne(str_dyn sortie, bd_base* db, ii* occ, const std::string& texte, cible_descripteur* d)
{
    templ_valeur_literale(sortie, db, occ, nullptr, texte.c_str(), d);
}

}  // namespace

int32_t templ_check_plage(str_dyn sortie, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    cible_descripteur* d = desc(user);
    const hote::meta_hote& m = hote::m();
    ii dom{};
    if (!domaine_de(db, occ, &dom)) return 1;
    const info_domaine& i = info(db, &dom);
    bool sans_min = !i.a_min, sans_max = !i.a_max;
    if (sans_min && sans_max) return 1;
    const meta_attr* nom_code = est_de(db, occ, m.colonne) ? m.colonne_nom_code : hote::attr_de(db, occ, "nom_code");
    std::string nom = hote::texte(db, occ, nom_code);
    std::string min = i.min, max = i.max;
    bool minuscules = d->options & CIBLE_OPT_MINUSCULES;
    if (sans_min) {
        ajouter(sortie, nom + " <= ");
        ecrire_borne(sortie, db, occ, max, d);
    } else if (sans_max) {
        ajouter(sortie, nom + " >= ");
        ecrire_borne(sortie, db, occ, min, d);
    } else {
        ajouter(sortie, nom + (minuscules ? " between " : " BETWEEN "));
        ecrire_borne(sortie, db, occ, min, d);
        ajouter(sortie, minuscules ? " and " : " AND ");
        ecrire_borne(sortie, db, occ, max, d);
    }
    return 1;
}

int32_t templ_valeur_literale(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* valeur, const char* parametre,
                              void* user)
{
    cible_descripteur* d = desc(user);
    std::string t = valeur ? texte_valeur(hote::ctx(), valeur) : std::string(parametre ? parametre : "");
    if (valeur && ((valeur->flags & BD_VAL_NUL) || !valeur->type)) return 1;
    if (t.empty() && !valeur) return 1;
    bool guillemets = false;
    ii dom{};
    if (domaine_de(db, occ, &dom)) {
        const cible_type_donnee* type = cible_type_donnee_trouver(d, nom_type(db, &dom).c_str());
        guillemets = type && (type->flags & CIBLE_TYPE_CARACTERES);
    }
    if (guillemets && cible_valeur_reservee(d, t.c_str())) guillemets = false;
    if (guillemets && t.size() >= 2 && (t[0] == '\'' || t[0] == '"') && t.back() == t[0]) guillemets = false;
    if (guillemets) str_enquote_sd(hote::ctx(), sortie, t.c_str(), '\'');
    else ajouter(sortie, t);
    return 1;
}

/* ---- other services ---- */

const char* texte_mot_chercher(const char* texte, size_t longueur, const char* mot)
{
    if (!texte || !mot || !*mot) return nullptr;
    size_t n = std::strlen(mot);
    size_t l = strnlen(texte, longueur);
    for (size_t i = 0; i + n <= l; ++i) {
        if (strncasecmp(texte + i, mot, n) != 0) continue;
        if (i > 0 && car_mot(texte[i - 1])) continue;
        if (i + n < l && car_mot(texte[i + n])) continue;
        return texte + i;
    }
    return nullptr;
}

int32_t cible_mot_objet(cible_descripteur* d, char* sortie, size_t taille, int32_t genre, int32_t pluriel)
{
    if (!taille) return 0;
    sortie[0] = 0;
    if (d->rename_object) {
        char mot[241] = "";
        if (d->rename_object(d, mot, sizeof mot, genre)) {
            str_ncpy(hote::ctx(), sortie, mot, taille);
            return 0;
        }
    }
    std::string ligne = genre >= 0 ? hote::liste(LISTE_LIB_MOTS, uint32_t(genre), d->lib_handle) : std::string();
    size_t p1 = ligne.find(';');
    std::string mot = ligne.substr(0, p1);
    int32_t chiffre = 0;
    std::string pluriel_texte;
    if (p1 != std::string::npos) {
        if (p1 + 1 < ligne.size() && std::isdigit(static_cast<unsigned char>(ligne[p1 + 1]))) chiffre = ligne[p1 + 1] - '0';
        size_t p2 = ligne.find(';', p1 + 1);
        if (p2 != std::string::npos) pluriel_texte = ligne.substr(p2 + 1);
    }
    if (pluriel) mot = pluriel_texte.empty() ? mot + "s" : pluriel_texte;
    str_ncpy(hote::ctx(), sortie, mot.c_str(), taille);
    return chiffre;
}

std::string ddl_objet_nom(bd_base* db, const ii* objet)
{
    const hote::meta_hote& m = hote::m();
    if (est_de(db, objet, m.msg_erreur)) return hote::texte(db, objet, m.msg_erreur_numero);
    std::string nom = hote::texte(db, objet, hote::attr_de(db, objet, "nom_code"));
    if (est_de(db, objet, m.colonne)) {
        ii table{};
        if (hote::joindre(db, objet, m.colonne_le_table, &table))
            return hote::texte(db, &table, m.table_nom_code) + "." + nom;
    }
    return nom;
}

void ddl_commentaire_ecrire(cible_descripteur* d, str_dyn sortie, const char* texte, int32_t largeur, uint32_t flags)
{
    const std::string fin = "\n";
    const std::string regle(58, '*');
    std::string o;
    std::vector<std::string> lignes = couper(texte, largeur);
    if (flags & CIBLE_BLOC_LIGNE_VIDE) o += fin;
    if (d->line_comment && *d->line_comment) {
        std::string p = d->line_comment;
        std::string p2 = p.substr(0, 2);
        if (flags & CIBLE_BLOC_REGLE_AVANT) o += p + regle + fin;
        for (size_t i = 0; i < lignes.size(); ++i) o += (i ? fin : "") + p2 + "\t" + lignes[i];
        if (flags & CIBLE_BLOC_REGLE_APRES) o += fin + p + regle;
    } else {
        o += "/*";
        if (flags & CIBLE_BLOC_REGLE_AVANT) o += regle + fin;
        for (size_t i = 0; i < lignes.size(); ++i) o += (i ? fin : "") + "\t" + dans_bloc(lignes[i]);
        o += fin;
        if (flags & CIBLE_BLOC_REGLE_APRES) o += regle;
        o += "*/";
    }
    o += fin;
    ajouter(sortie, o);
}

void ddl_commentaire_sortir(cible_descripteur* d, const char* texte, int32_t largeur, uint32_t flags, int32_t force)
{
    if (!force && !(d->options & CIBLE_OPT_ENTETES)) return;
    if (!es_est_ouvert(&d->out)) return;
    contexte_module* ctx = hote::ctx();
    str_dyn s = str_dyn_init(ctx, nullptr);
    a_la_sortie liberer([&] { str_dyn_free(ctx, s); });
    ddl_commentaire_ecrire(d, s, texte, largeur, flags);
    es_ecrire(ctx, &d->out, str_dyn_get_texte(ctx, s), str_dyn_get_longueur(ctx, s));
}

void ddl_objet_commentaire(cible_descripteur* d, ii* objet, int32_t genre)
{
    if (!(d->options & CIBLE_OPT_ENTETES)) return;
    domaine_recent& r = recent();
    auto connu = r.actif ? r.mots.find(genre) : r.mots.end();
    if (connu == r.mots.end()) {
        char lu[241];
        cible_mot_objet(d, lu, sizeof lu, genre, 0);
        connu = r.mots.emplace(genre, lu).first;
    }
    std::string mot = connu->second;
    if (!r.actif) r.mots.clear();
    std::string nom = ddl_objet_nom(d->db, objet);
    std::string texte = hote::liste_fmt(LISTE_DDL, DDL_OBJET, mot.c_str(), nom.c_str());
    if (d->options & CIBLE_OPT_COMMENTAIRES) {
        const meta_attr* notice = hote::attr_de(d->db, objet, "notice");
        if (notice && !hote::nul(d->db, objet, notice)) texte += "\n\n" + hote::texte(d->db, objet, notice);
    }
    ddl_commentaire_sortir(d, texte.c_str(), CIBLE_LARGEUR_BLOC, CIBLE_BLOC_REGLE_AVANT | CIBLE_BLOC_REGLE_APRES | CIBLE_BLOC_LIGNE_VIDE, 0);
}

int32_t cible_type_base_get(cible_descripteur* d, bd_base* db, const ii* type)
{
    if (ii_est_nul(type)) return 0;
    std::string nom = hote::texte(db, type, hote::m().type_base_nom);
    return !nom.empty() && cible_type_trouver(d->types_base, nom.c_str(), nullptr) ? 1 : 0;
}

int32_t templ_type_colonne(cible_descripteur* d, bd_base* db, const ii* colonne)
{
    ii dom{}, tb{};
    if (!hote::joindre(db, colonne, hote::m().colonne_le_domaine, &dom)) return 0;
    if (!hote::joindre(db, &dom, hote::m().domaine_le_type_base, &tb)) return 0;
    return cible_type_base_get(d, db, &tb);
}

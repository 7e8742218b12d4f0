/*
** repository/api/bd_rpt.cpp  --  the developer report generator: a small template language
**
** A template is copied to its output with "~" commands filled from the
** engine's schema: loops over the classes, their slots, their indexes and
** the indexes' fields; conditions on fields; fields of the template's own;
** and nested templates, each writing a file of its own.  Templates are a
** few kilobytes and a repository has a few hundred classes, so a run
** collects each loop's items into a std::vector and walks the text once.
**
** A template is outside input: every command is checked (a condition or a
** loop without its end, an unknown loop, too many open conditions, a
** format that is not one text conversion, a nested file outside the
** folders of the first run), reported on the trace output, and ends the
** run with what was written so far; nothing writes past the field table.
**
** Interface (db_hidcom.h):  bd_rpt, bd_rpt_executer_texte, bd_rpt_set_field_name,
**                           bd_rpt_set_field_value, bd_rpt_field_type
** Calls:                    repository/store (classes, slots, indexes, the
**                           meta-model header), repository/sql/storage (the
**                           column types of a shared database), platform/base
*/
#include "repository/api/db_hidcom.h"

#include "repository/api/bd_contexte.h"
#include "repository/sql/storage/stockage.h"
#include "repository/store/data_base.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/meta_lier.h"
#include "repository/store/meta_module.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr size_t TAILLE_VALEUR = 244;        /* 243 characters and the zero */
constexpr size_t TAILLE_MODELE_MAX = 100000;
constexpr int NB_CONDITIONS = 5;
constexpr int PROFONDEUR_MAX = 16;          /* nested templates */
constexpr int RENVOIS_MAX = 42;             /* "~" values naming fields */
/* Steps of one run (characters and commands), nested templates included:
** loops nested in loops multiply, and a template is not trusted to stop. */
constexpr uint64_t PAS_MAX = 20000000;

enum : int {
    F_INCONNU, F_PATH_IN, F_PATH_OUT, F_FNAME, F_FILENAME, F_DATE, F_DEZ_NAME, F_DEZ_VERSION, F_TOOL_NAME,
    F_TOOL_VERSION, F_NB, F_TABLE_NAME, F_INDEX_NAME, F_FIELD_NAME, F_FIELD_TYPE, F_IS_FIRST, F_IS_LAST,
    F_FIELD_IS_NULLABLE, F_INDEX_IS_UNIQUE, F_INDEX_IS_PRIMARY, F_INDEX_FIELD_IS_A2Z, F_TABLE,
    F_TABLE_INCLUDING_Z, F_TABLE_EXCEPT_ZMODULE, F_TABLE_FIELD, F_TABLE_INDEX, F_INDEX_FIELD, F_IF0,
    F_USER0 = 32, F_NB_CHAMPS = 42,
};

struct champ {
    char nom[TAILLE_VALEUR];
    char valeur[TAILLE_VALEUR];
};

champ g_champs[F_NB_CHAMPS];

const char* const NOMS[F_USER0] = {
    "????????", "PATH_IN", "PATH_OUT", "FNAME", "FILENAME", "DATE", "DEZ_NAME", "DEZ_VERSION", "TOOL_NAME",
    "TOOL_VERSION", "NB", "TABLE_NAME", "INDEX_NAME", "FIELD_NAME", "FIELD_TYPE", "IS_FIRST", "IS_LAST",
    "FIELD_IS_NULLABLE", "INDEX_IS_UNIQUE", "INDEX_IS_PRIMARY", "INDEX_FIELD_IS_A2Z", "TABLE",
    "TABLE_INCLUDING_Z", "TABLE_EXCEPT_ZMODULE", "TABLE_FIELD", "TABLE_INDEX", "INDEX_FIELD", "IF0", "IF1",
    "IF2", "IF3", "IF4",
};

void copier(char* dest, const char* src)
{
    std::snprintf(dest, TAILLE_VALEUR, "%s", src ? src : "");
}

void noms_initialiser()
{
    for (int i = 0; i < F_USER0; ++i) copier(g_champs[i].nom, NOMS[i]);
    for (int i = F_USER0; i < F_NB_CHAMPS; ++i)
        if (!g_champs[i].nom[0]) std::snprintf(g_champs[i].nom, TAILLE_VALEUR, "USER%d", i - F_USER0);
}

void poser(int f, const char* texte) { copier(g_champs[f].valeur, texte); }
/* Flags read by the conditions: a 32-bit 1 is a non-empty value, 0 an empty one. */
void poser_drapeau(int f, uint32_t v)
{
    std::memset(g_champs[f].valeur, 0, sizeof g_champs[f].valeur);
    std::memcpy(g_champs[f].valeur, &v, sizeof v);
}

/* The names are set once per run (lancer): a template looks a field up at
** every reference, inside loops nested over every class. */
int champ_chercher(const std::string& nom)
{
    for (int i = 1; i < F_NB_CHAMPS; ++i)
        if (nom == g_champs[i].nom) return i;
    return F_INCONNU;
}

/* ---- loops ---------------------------------------------------------------- */

struct boucle {
    int genre;                  /* F_TABLE .. F_INDEX_FIELD */
    size_t corps;               /* where the body starts */
    size_t apres;               /* behind the end marker */
    std::vector<db_objet> items;
    size_t suivant = 0;
    uint32_t nb_item = 0;       /* NB of the current item */
};

/* The members of a built-in link collection of an engine object (the
** classes of the database, the key parts of an index), in its order. */
std::vector<db_objet> membres(db_contexte* bd, uint16_t no_classe, const char* nom_slot, db_objet obj)
{
    std::vector<db_objet> v;
    if (!obj) return v;
    db_objet slot = db_slot_noyau(bd, db_cellule_noyau(no_classe, nom_slot));
    db_objet o = 0;
    db_objet e = db_slot_venum_debut(bd, slot, obj, &o);
    while (db_enum_suivant(bd, e)) v.push_back(o);
    db_enum_fin(bd, e);
    return v;
}

std::vector<db_objet> slots_de(db_contexte* bd, db_objet classe)
{
    std::vector<db_objet> v;
    if (!classe) return v;
    db_objet s = 0;
    db_objet e = db_calc_all_slot(bd, 0, classe, &s);
    while (db_enum_suivant(bd, e)) v.push_back(s);
    db_enum_fin(bd, e);
    return v;
}

std::string slot_nom(db_contexte* bd, db_objet slot)
{
    return db_hstring_texte(bd, db_rec<db_corps_slot>(bd, slot)->hname);
}

/* The indexes of a class: those of its many-end link slots. */
std::vector<db_objet> index_de(db_contexte* bd, db_objet classe)
{
    std::vector<db_objet> v;
    db_objet c_link_n = bd->classes[DBC_SLOT_LINK_N];
    for (db_objet s : slots_de(bd, classe)) {
        if (!db_class_is_a(bd, db_obj_classe(bd, s), c_link_n)) continue;
        if (db_objet ix = db_rec<db_corps_slot_link_n>(bd, s)->hindex) v.push_back(ix);
    }
    return v;
}

/* ---- the run -------------------------------------------------------------- */

struct condition {
    char etiquette;
    size_t apres;               /* behind the closing marker */
};

struct arret {
    std::string raison;
};

struct etat {
    db_contexte* bd = nullptr;
    contexte_module* ctx = nullptr;
    std::string dossier_in, dossier_out;    /* folders nested templates stay in */
    int profondeur = 0;
    uint32_t nb = 0;                        /* the item counter */
    std::vector<boucle> boucles;
    db_objet classe = 0, index = 0;         /* the current TABLE and TABLE_INDEX items */
    uint64_t pas = 0;
};

/* Finds "~<mot><c>" followed by a non-blank from `debut`; npos when none. */
size_t marque_chercher(const std::string& t, size_t debut, const char* mot, char c)
{
    std::string m = std::string("~") + mot + c;
    for (size_t p = t.find(m, debut); p != std::string::npos; p = t.find(m, p + 1))
        if (p + m.size() < t.size() && t[p + m.size()] != ' ') return p;
    return std::string::npos;
}

/* A field reference: the text up to the next "~", which is consumed. */
std::string reference_lire(const std::string& t, size_t& p, bool comme_champ = true)
{
    /* Conditions and loops also take the reference written as a field, "~NAME~". */
    if (comme_champ && p < t.size() && t[p] == '~') ++p;
    size_t fin = t.find('~', p);
    if (fin == std::string::npos) throw arret{"field reference without its closing ~"};
    std::string nom = t.substr(p, fin - p);
    p = fin + 1;
    return nom;
}

/* The value a field writes: "~" values name another field. */
const char* valeur_suivre(int f)
{
    for (int n = 0; n < RENVOIS_MAX && g_champs[f].valeur[0] == '~'; ++n) {
        std::string nom(g_champs[f].valeur + 1);
        if (size_t fin = nom.find('~'); fin != std::string::npos) nom.resize(fin);
        f = champ_chercher(nom);
        if (f == F_INCONNU) break;
    }
    return g_champs[f].valeur;
}

/* Only one text conversion with flags, width and precision: the format is the template's. */
bool format_sur(const std::string& f)
{
    if (f.size() < 2 || f[0] != '%' || f.back() != 's') return false;
    size_t i = 1;
    while (i < f.size() && std::strchr("-+ #0", f[i])) ++i;
    size_t chiffres = 0;
    while (i < f.size() && std::isdigit(uint8_t(f[i]))) ++i, ++chiffres;
    if (chiffres > 3) return false;
    if (f[i] == '.') {
        ++i;
        chiffres = 0;
        while (i < f.size() && std::isdigit(uint8_t(f[i]))) ++i, ++chiffres;
        if (chiffres > 3) return false;
    }
    return i == f.size() - 1;
}

void champ_ecrire(FILE* out, const std::string& t, size_t& p, const std::string& nom)
{
    int f = champ_chercher(nom);
    std::string format = "%s";
    if (p < t.size() && t[p] == '%') {
        size_t fin = t.find('%', p + 1);
        if (fin == std::string::npos) throw arret{"format without its closing %"};
        format = "%" + t.substr(p + 1, fin - p - 1);
        p = fin + 1;
        if (!format_sur(format)) throw arret{"format other than one text conversion: " + format};
    }
    if (f == F_INCONNU) {
        std::string s = "???" + nom + "???";
        std::fprintf(out, format.c_str(), s.c_str());
        return;
    }
    std::fprintf(out, format.c_str(), valeur_suivre(f));
}

bool condition_vraie(const std::string& t, size_t& p)
{
    if (p < t.size() && t[p] == '!') {
        ++p;
        return valeur_suivre(champ_chercher(reference_lire(t, p)))[0] == 0;
    }
    if (p < t.size() && t[p] == '=') {
        ++p;
        size_t blanc = t.find(' ', p);
        if (blanc == std::string::npos) throw arret{"comparison without its field"};
        std::string mot = t.substr(p, blanc - p);
        p = blanc + 1;
        return strcasecmp(mot.c_str(), valeur_suivre(champ_chercher(reference_lire(t, p)))) == 0;
    }
    return valeur_suivre(champ_chercher(reference_lire(t, p)))[0] != 0;
}

/* Items of a loop, collected and filtered. */
std::vector<db_objet> items_collecter(etat& e, int genre)
{
    db_contexte* bd = e.bd;
    std::vector<db_objet> v;
    switch (genre) {
    case F_TABLE: case F_TABLE_INCLUDING_Z: case F_TABLE_EXCEPT_ZMODULE: {
        for (db_objet c : membres(bd, DBC_DATABASE, "hvec_class", bd->racine)) {
            const char* nom = db_classe_nom(bd, c);
            if (genre == F_TABLE && nom[0] == 'z') continue;
            if (genre == F_TABLE_EXCEPT_ZMODULE && std::strcmp(nom, "zModule") == 0) continue;
            v.push_back(c);
        }
        break;
    }
    case F_TABLE_FIELD: v = slots_de(bd, e.classe); break;
    case F_TABLE_INDEX: if (e.classe) v = index_de(bd, e.classe); break;
    case F_INDEX_FIELD:
        v = membres(bd, DBC_INDEX, "hvec_index_slot", e.index);
        break;
    }
    return v;
}

void item_poser(etat& e, boucle& b, db_objet o)
{
    db_contexte* bd = e.bd;
    char texte[TAILLE_VALEUR];
    switch (b.genre) {
    case F_TABLE: case F_TABLE_INCLUDING_Z: case F_TABLE_EXCEPT_ZMODULE:
        e.classe = o;
        poser(F_TABLE_NAME, db_classe_nom(bd, o));
        break;
    case F_TABLE_FIELD:
        poser(F_FIELD_NAME, slot_nom(bd, o).c_str());
        bd_rpt_field_type(bd, o, texte, sizeof texte);
        poser(F_FIELD_TYPE, texte);
        poser_drapeau(F_FIELD_IS_NULLABLE, !(db_rec<db_corps_slot>(bd, o)->status & 0x08));
        break;
    case F_TABLE_INDEX: {
        e.index = o;
        auto* ix = db_rec<db_corps_index>(bd, o);
        poser(F_INDEX_NAME, ix->hslot_link_n ? slot_nom(bd, ix->hslot_link_n).c_str() : "");
        poser_drapeau(F_INDEX_IS_UNIQUE, ix->duplicate == 0);
        poser_drapeau(F_INDEX_IS_PRIMARY, b.suivant == 1);
        break;
    }
    case F_INDEX_FIELD: {
        auto* is = db_rec<db_corps_index_slot>(bd, o);
        poser(F_FIELD_NAME, is->hslot ? slot_nom(bd, is->hslot).c_str() : "");
        poser_drapeau(F_INDEX_FIELD_IS_A2Z, is->a2z);
        break;
    }
    }
}

void compteurs_poser(const boucle& b)
{
    char texte[32];
    std::snprintf(texte, sizeof texte, "%ld", long(b.nb_item));
    poser(F_NB, texte);
    poser_drapeau(F_IS_FIRST, b.suivant == 1);
    poser_drapeau(F_IS_LAST, b.suivant == b.items.size());
}

/* Answers where reading goes on: the body again, or behind the end. */
size_t boucle_avancer(etat& e)
{
    boucle& b = e.boucles.back();
    if (b.suivant < b.items.size()) {
        db_objet o = b.items[b.suivant++];
        b.nb_item = ++e.nb;
        compteurs_poser(b);
        item_poser(e, b, o);
        return b.corps;
    }
    size_t apres = b.apres;
    e.boucles.pop_back();
    if (!e.boucles.empty()) compteurs_poser(e.boucles.back());
    return apres;
}

/* Where nested templates may be read or written: relative, without "..". */
bool chemin_relatif_sur(const std::string& c)
{
    if (c.empty() || c[0] == '/' || c[0] == '\\' || (c.size() > 1 && c[1] == ':')) return false;
    size_t debut = 0;
    while (debut <= c.size()) {
        size_t fin = c.find_first_of("/\\", debut);
        if (fin == std::string::npos) fin = c.size();
        if (c.compare(debut, fin - debut, "..") == 0) return false;
        debut = fin + 1;
    }
    return true;
}

std::string dossier_de(const std::string& chemin)
{
    size_t p = chemin.find_last_of("/\\");
    return p == std::string::npos ? std::string() : chemin.substr(0, p + 1);
}

void noms_sortie_poser(const std::string& sortie)
{
    size_t p = sortie.find_last_of("/\\");
    std::string nom = p == std::string::npos ? sortie : sortie.substr(p + 1);
    poser(F_FILENAME, nom.c_str());
    nom = nom.substr(0, nom.find('.'));
    poser(F_FNAME, nom.c_str());
}

bool fichier_lire(const std::string& chemin, std::string& texte)
{
    FILE* f = std::fopen(chemin.c_str(), "r");
    if (!f) return false;
    texte.assign(TAILLE_MODELE_MAX, '\0');
    size_t n = std::fread(texte.data(), 1, TAILLE_MODELE_MAX, f);
    std::fclose(f);
    texte.resize(n);
    return true;
}

void executer(etat& e, const std::string& t, FILE* out);

void parse(etat& e, const std::string& modele, const std::string& sortie)
{
    std::string in = std::string(g_champs[F_PATH_IN].valeur) + modele;
    std::string nom_out = std::string(g_champs[F_PATH_OUT].valeur) + (sortie.empty() ? modele : sortie);
    if (!chemin_relatif_sur(in) || !chemin_relatif_sur(nom_out))
        throw arret{"nested template or output outside the report's folders: " + in + " " + nom_out};
    if (e.profondeur >= PROFONDEUR_MAX) throw arret{"templates nested too deep"};
    std::string texte;
    if (!fichier_lire(e.dossier_in + in, texte)) {
        err_print(e.ctx, "File not found : %s\n", (e.dossier_in + in).c_str());
        return;
    }
    std::string chemin_out = e.dossier_out + nom_out;
    FILE* out = std::fopen(chemin_out.c_str(), "w");
    if (!out) {
        err_print(e.ctx, "File not found : %s\n", chemin_out.c_str());
        return;
    }
    noms_sortie_poser(chemin_out);
    std::vector<boucle> boucles;
    boucles.swap(e.boucles);
    ++e.profondeur;
    try {
        executer(e, texte, out);
    } catch (...) {
        --e.profondeur;
        e.boucles.swap(boucles);
        std::fclose(out);
        throw;
    }
    --e.profondeur;
    e.boucles.swap(boucles);
    std::fclose(out);
}

/* Reads "<mot> " up to "~" pieces of ~NEW, ~SET and ~PARSE. */
std::string mot_lire(const std::string& t, size_t& p, char fin)
{
    size_t f = t.find(fin, p);
    if (f == std::string::npos) throw arret{"command without its end"};
    std::string m = t.substr(p, f - p);
    p = f + 1;
    return m;
}

/* Closes the innermost condition: reading goes on behind its end, which
** must lie ahead (a loop may have carried the condition past it). */
size_t sauter(std::vector<condition>& conditions, size_t p)
{
    if (conditions.empty()) throw arret{"condition end without a condition"};
    size_t apres = conditions.back().apres;
    conditions.pop_back();
    if (apres < p) throw arret{"condition ends before where it is closed"};
    return apres;
}

void executer(etat& e, const std::string& t, FILE* out)
{
    std::vector<condition> conditions;
    size_t profondeur_boucles = e.boucles.size();
    size_t p = 0;
    while (p < t.size()) {
        if (++e.pas > PAS_MAX) throw arret{"template runs too long"};
        char c = t[p];
        if (c != '~') {
            std::fputc(c, out);
            ++p;
            continue;
        }
        ++p;
        auto commence = [&](const char* mot) {
            size_t n = std::strlen(mot);
            if (t.compare(p, n, mot) != 0) return false;
            p += n;
            return true;
        };
        if (commence("IF")) {
            if (p + 1 < t.size() && t[p + 1] == ' ') {
                char etiquette = t[p];
                size_t fin = marque_chercher(t, p, "IF", etiquette);
                if (fin == std::string::npos) throw arret{std::string("condition without its end ~IF") + etiquette};
                if (conditions.size() >= NB_CONDITIONS) throw arret{"more than 5 open conditions"};
                size_t sinon = marque_chercher(t, p, "ELSE", etiquette);
                if (sinon != std::string::npos && sinon > fin) sinon = std::string::npos;
                size_t apres = fin + 4 + 1;
                p += 2;
                condition k{etiquette, apres};
                if (condition_vraie(t, p)) {
                    conditions.push_back(k);
                } else if (sinon != std::string::npos) {
                    conditions.push_back(k);
                    p = sinon + 6 + 1;
                } else {
                    p = apres;
                }
                continue;
            }
            /* The end of a branch: behind the condition's end. */
            if (conditions.empty()) {
                p = std::min(t.size(), p + 2);
                continue;
            }
            p = sauter(conditions, p);
            continue;
        }
        if (commence("ELSE")) {
            if (conditions.empty()) throw arret{"~ELSE without a condition"};
            p = sauter(conditions, p);
            continue;
        }
        if (commence("FOR")) {
            if (p + 1 < t.size() && t[p + 1] == ' ') {
                char etiquette = t[p];
                p += 2;
                std::string nom = reference_lire(t, p);
                int genre = champ_chercher(nom);
                if (genre < F_TABLE || genre > F_INDEX_FIELD) throw arret{"unknown loop " + nom};
                size_t fin = marque_chercher(t, p, "FOR", etiquette);
                if (fin == std::string::npos) throw arret{std::string("loop without its end ~FOR") + etiquette};
                if (etiquette == '0') e.nb = 0;
                else if (e.nb) --e.nb;
                boucle b;
                b.genre = genre;
                b.corps = p;
                b.apres = std::min(t.size(), fin + 5 + 1);
                b.items = items_collecter(e, genre);
                e.boucles.push_back(std::move(b));
                p = boucle_avancer(e);
                continue;
            }
            if (e.boucles.size() <= profondeur_boucles) throw arret{"loop end without a loop"};
            p = boucle_avancer(e);
            continue;
        }
        if (commence("NEW ")) {
            std::string n = mot_lire(t, p, ' ');
            std::string nom = mot_lire(t, p, '~');
            if (n.size() != 1 || !std::isdigit(uint8_t(n[0]))) throw arret{"~NEW takes a field number 0 to 9"};
            bd_rpt_set_field_name(n[0] - '0', nom.c_str());
            continue;
        }
        if (commence("SET ")) {
            std::string nom = mot_lire(t, p, ' ');
            int f = champ_chercher(nom);
            std::string valeur;
            if (p < t.size() && t[p] == '~') {
                ++p;
                int g = champ_chercher(reference_lire(t, p));
                valeur = g_champs[g].valeur;
                if (p < t.size() && t[p] == '~') ++p;
            } else {
                valeur = mot_lire(t, p, '~');
            }
            if (f != F_INCONNU) poser(f, valeur.c_str());
            continue;
        }
        if (commence("REM")) {
            size_t fin = t.find('\n', p);
            p = fin == std::string::npos ? t.size() : fin + 1;
            continue;
        }
        if (commence("PARSE ")) {
            std::string modele = mot_lire(t, p, ' ');
            std::string sortie = mot_lire(t, p, '~');
            parse(e, modele, sortie);
            continue;
        }
        champ_ecrire(out, t, p, reference_lire(t, p, false));
    }
    if (e.boucles.size() > profondeur_boucles) throw arret{"template ends inside a loop"};
}

int lancer(db_contexte* bd, const std::string& texte, const std::string& dossier_in, const char* sortie)
{
    contexte_module* ctx = bd->ctx;
    noms_initialiser();
    time_t maintenant = time(nullptr);
    struct tm jour;
    localtime_r(&maintenant, &jour);
    char date[32];
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", jour.tm_year % 100, jour.tm_mon + 1, jour.tm_mday);
    poser(F_DATE, date);
    meta_modele* mm = nullptr;
    if (bd_base* base = meta_base_de(bd)) mm = base->meta;
    if (!mm) mm = meta_courant(ctx);
    char v[16];
    poser(F_DEZ_NAME, mm ? std::string(mm->tag_outil, strnlen(mm->tag_outil, META_TAILLE_TAG)).c_str() : "");
    std::snprintf(v, sizeof v, "%d", mm ? int(mm->version_outil) : 0);
    poser(F_DEZ_VERSION, mm ? v : "");
    poser(F_TOOL_NAME, mm ? std::string(mm->tag_mmc, strnlen(mm->tag_mmc, META_TAILLE_TAG)).c_str() : "");
    std::snprintf(v, sizeof v, "%d", mm ? int(mm->version_mmc) : 0);
    poser(F_TOOL_VERSION, mm ? v : "");
    poser(F_PATH_IN, "");
    poser(F_PATH_OUT, "");
    FILE* out = std::fopen(sortie, "w");
    if (!out) {
        err_print(ctx, "File not found : %s\n", sortie);
        return 0;
    }
    etat e;
    e.bd = bd;
    e.ctx = ctx;
    e.dossier_in = dossier_in;
    e.dossier_out = dossier_de(sortie);
    noms_sortie_poser(sortie);
    int ok = 1;
    try {
        executer(e, texte, out);
    } catch (const arret& a) {
        err_print(ctx, "Template error: %s\n", a.raison.c_str());
        ok = 0;
    } catch (...) {
        std::fclose(out);
        throw;
    }
    std::fclose(out);
    return ok;
}

} // namespace

void bd_rpt_set_field_name(int n, const char* texte)
{
    if (n < 0 || n > F_NB_CHAMPS - 1 - F_USER0) return;
    copier(g_champs[F_USER0 + n].nom, texte);
    g_champs[F_USER0 + n].valeur[0] = 0;
}

void bd_rpt_set_field_value(int n, const char* texte)
{
    if (n < -F_USER0 || n > F_NB_CHAMPS - 1 - F_USER0) return;
    copier(g_champs[F_USER0 + n].valeur, texte);
}

void bd_rpt_field_type(db_contexte* bd, db_objet slot, char* sortie, size_t taille)
{
    if (!taille) return;
    sortie[0] = 0;
    auto* s = db_rec<db_corps_slot>(bd, slot);
    /* A shared database stores the slot in a column of a chosen SQL type. */
    if (rdbms_contexte* r = rdbms_de(bd); r && r->schema) {
        xvq_xslot* x = db_xvq_get_xslot(r, slot);
        if (x && x->hxtype && x->hxtype->hxodbc_type) {
            const xvq_odbc_type* t = x->hxtype->hxodbc_type;
            if (!(t->flags & 0x01)) std::snprintf(sortie, taille, "%s", t->hname.c_str());
            else if (!(t->flags & 0x02)) std::snprintf(sortie, taille, "%s(%ld)", t->hname.c_str(), long(x->precision));
            else
                std::snprintf(sortie, taille, "%s(%ld, %d)", t->hname.c_str(), long(x->precision), int(x->scale));
            return;
        }
    }
    std::snprintf(sortie, taille, "%s", s->htype ? db_classe_nom(bd, s->htype) : "");
}

int bd_rpt_executer_texte(db_contexte* bd, const std::string& texte, const char* dossier, const char* sortie)
{
    std::string d = dossier ? dossier : "";
    if (!d.empty() && d.back() != '/') d += '/';
    return lancer(bd, texte.substr(0, TAILLE_MODELE_MAX), d, sortie);
}

int bd_rpt(db_contexte* bd, const char* modele, const char* sortie)
{
    std::string texte;
    if (!fichier_lire(modele, texte)) {
        err_print(bd->ctx, "File not found : %s\n", modele);
        return 0;
    }
    return lancer(bd, texte, dossier_de(modele), sortie);
}

/*
** addins/uniface/cif_lire.cpp  --  the reverse run's pass over a CIF file: records to their readers, warnings
**
** Lines are gathered into logical records, and each record goes to the
** reader of its kind once the next one begins.  A record or a property
** that cannot be used is a warning of the report, never a stop: only a
** refused schema record ends the reading, and the errors the readers do
** not turn into warnings leave through the progress window's abandon.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace {

/* The format's "%s", "%d" and "%ld" take the arguments in order. */
std::string composer(const std::string& format, const std::vector<std::string>& args)
{
    std::string r;
    size_t n = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            r += format[i];
            continue;
        }
        size_t j = i + 1;
        if (format[j] == 'l') ++j;
        if (j < format.size() && (format[j] == 's' || format[j] == 'd')) {
            if (n < args.size()) r += args[n];
            ++n;
            i = j;
        } else if (format[j] == '%') {
            r += '%';
            i = j;
        } else {
            r += '%';
        }
    }
    return r;
}

/* Warnings: the row of list 25000 and its arguments (d the duplicate text, 1 and 2 the texts). */
struct avertissement {
    int32_t id;
    uint32_t rangee;
    // One character per argument, in the order the format takes them: "21" puts the second text
    // first.
    const char* args;
};
// {20491, 2, "d1"} fills the format of row 2 with the text of row 0, then with texte1.
constexpr avertissement AVERTISSEMENTS[] = {
    {20491, 2, "d1"}, {20496, 3, "d1"}, {20501, 4, "d1"}, {20505, 13, "21"}, {20507, 27, "12"},
    {20520, 28, "12"}, {20522, 6, "d2"}, {20525, 15, "1"}, {20526, 16, "1"}, {20527, 17, "1"},
    {20529, 7, "d1"}, {20530, 21, "1"}, {20531, 22, "2"}, {20533, 10, "1"}, {20534, 12, "2"},
    {20535, 26, "12"}, {20537, 8, "d12"}, {20540, 18, "21"}, {20544, 9, "d1"}, {20576, 33, "1"},
    {20577, 35, "21"}, {20578, 34, "12"}, {20586, 36, "1"}, {20604, 38, "1"}, {20605, 39, "1"},
    {20616, 20, "12"}, {20617, 24, "1"}, {20626, 11, "1"}, {20627, 37, "12"}, {20632, 29, "1"},
    {20633, 30, "12"}, {20634, 31, "12"}, {20635, 40, "12"}, {20636, 41, "1"}, {INV_AV_COMMENTAIRE, 42, "1"},
};
constexpr uint32_t RANGEE_GENERALE = 23, RANGEE_DOUBLON = 0, RANGEE_LIGNE = 49;

// The cast is needed because toupper is undefined for a negative char, which an accented letter
// may be.
char maj(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

/* The second token of the record being read (its object), for the size warning. */
std::string objet_enreg(const std::string& texte)
{
    std::string j;
    // The record code read first is overwritten by the second token: "EX CUSTOMER" gives CUSTOMER.
    const char* r = cif_jeton_lire(texte.c_str(), &j);
    cif_jeton_lire(r, &j);
    return j;
}

/* The first 30 characters of the record and "...". */
void enreg_invalide()
{
    std::string debut = g_inverse.enreg.texte.substr(0, 30) + "...";
    cif_avertir(INV_AV_ENREG, debut.c_str());
}

/* Handles the record in the buffer, on the line it began on. */
int enreg_finir()
{
    cif_enreg& e = g_inverse.enreg;
    if (e.texte.empty()) return 0;
    // Set before the record is handled, since cif_avertir prints this number; the reader's own
    // line is already that of the next record.
    g_inverse.ligne_enreg = e.premiere_ligne;
    return cif_enreg_traiter();
}

int fichier_lire(fichier* f, int64_t taille)
{
    contexte_module* ctx = g_uni.ctx;
    int64_t lu = 0;
    // Never asks the file for more than is left: for 20000 bytes taken by 16000 it gives 16000,
    // 4000, then 0, which ends the reading. It refers to locals of this function, so
    // g_inverse.lecteur must not be read from after the return.
    cif_lecture_init(&g_inverse.lecteur, [&](char* t, size_t n) -> size_t {
        size_t k = size_t(std::min<int64_t>(int64_t(n), taille - lu));
        if (k) fic_lire(ctx, f, t, k);
        lu += int64_t(k);
        return k;
    });
    cif_enreg& e = g_inverse.enreg;
    cif_enreg_vider(&e);
    e.premiere_ligne = 0;
    // True until a record line begins with S: up to there a ";" line is a comment, afterwards it
    // is a line like others.
    bool entete = true;
    int resultat = 0;
    uint64_t avance = 0;
    std::string ligne;
    while (cif_ligne_lire(&g_inverse.lecteur, &ligne)) {
        const uint32_t numero = g_inverse.lecteur.ligne;
        int tronque = 0;
        // The order of the tests counts. An empty line closes an open continuation, while a
        // comment line leaves it open. "-" is tested before suite, so that a text line written
        // "--total" comes back as "-total".
        if (ligne.empty()) {
            e.suite = false;
        } else if (ligne[0] == ';' && entete) {
        } else if (ligne[0] == '*') {
        } else if (ligne[0] == '-') {
            tronque = cif_ligne_ajouter(&e, ligne.data() + 1, ligne.size() - 1);
        } else if (e.suite) {
            tronque = cif_ligne_ajouter(&e, ligne.data(), ligne.size());
        } else {
            if (maj(ligne[0]) == 'S') entete = false;
            if (!e.texte.empty()) {
                // The previous record is known to be complete only now that another begins. A -1
                // leaves the rest of the file unread.
                resultat = enreg_finir();
                if (resultat == -1) return -1;
            }
            cif_enreg_vider(&e);
            e.premiere_ligne = numero;
            tronque = cif_ligne_ajouter(&e, ligne.data(), ligne.size());
        }
        if (tronque) {
            // This record has not gone through enreg_finir yet, so its line number must be set
            // here for the warning.
            g_inverse.ligne_enreg = e.premiere_ligne;
            std::string objet = objet_enreg(e.texte);
            cif_avertir(INV_AV_TRONQUE, objet.c_str());
        }
        uint64_t octets = cif_octets_lus(&g_inverse.lecteur);
        // The gauge takes steps, not positions: 250 bytes read after 100 advance it by 150. The
        // inner min keeps the unsigned subtraction from wrapping.
        progress_cmd(ctx, PROGRESS_AVANCER, int32_t(std::min<uint64_t>(octets - std::min(avance, octets), INT32_MAX)));
        avance = std::max(avance, octets);
    }
    // No line follows the last record to set off its handling.
    if (!e.texte.empty()) resultat = enreg_finir();
    return resultat;
}

}  // namespace

std::string udf_nom(int sorte)
{
    // Kinds count from 1 and rows from 0, so sorte must be at least 1: 0 would wrap to the largest
    // row number.
    std::string e = uni_liste(UNI_LISTE_PROPRIETES, uint32_t(sorte - 1));
    return e.substr(0, e.find(';'));
}

void udf_ajouter(std::vector<udf_ligne>& v, int sorte, const std::string& valeur)
{
    if (valeur.find_first_not_of(" \t\r\n") == std::string::npos) return;
    v.push_back({udf_nom(sorte), valeur});
}

// The line printed is g_inverse.ligne_enreg, which the caller must have set. A null text counts as
// empty.
void cif_avertir(int32_t id, const char* texte1, const char* texte2)
{
    std::string t1 = texte1 ? texte1 : "", t2 = texte2 ? texte2 : "";
    const avertissement* a = nullptr;
    for (const avertissement& x : AVERTISSEMENTS)
        if (x.id == id) a = &x;
    std::string message;
    if (!a) {
        // An id absent from the table is shown as two numbers: 20490 gives 80 and 10, since 80 *
        // 256 + 10 = 20490.
        message = composer(uni_liste(UNI_LISTE_AVERTISSEMENTS, RANGEE_GENERALE),
                           {std::to_string(id / 256), std::to_string(id % 256), t1});
    } else {
        std::vector<std::string> args;
        for (const char* c = a->args; *c; ++c)
            args.push_back(*c == 'd' ? uni_liste(UNI_LISTE_AVERTISSEMENTS, RANGEE_DOUBLON) : *c == '1' ? t1 : t2);
        message = composer(uni_liste(UNI_LISTE_AVERTISSEMENTS, a->rangee), args);
    }
    cif_rapport_ligne(nullptr);
    cif_rapport_texte(composer(uni_liste(UNI_LISTE_AVERTISSEMENTS, RANGEE_LIGNE),
                               {std::to_string(g_inverse.ligne_enreg)}).c_str());
    cif_rapport_ligne(message.c_str());
}

std::string cif_type_trouver(const std::string& code)
{
    uint32_t nb = uni_liste_nb(UNI_LISTE_TYPES_DONNEES);
    // The rows go in pairs, the type and then its code; with an odd count no pairing holds and
    // nothing is found.
    if (nb % 2) return {};
    for (uint32_t i = 0; i + 1 < nb; i += 2) {
        std::string c = uni_liste(UNI_LISTE_TYPES_DONNEES, i + 1);
        // The sizes are compared first because std::equal reads as many characters of code as c
        // has.
        if (c.size() == code.size() &&
            std::equal(c.begin(), c.end(), code.begin(), [](char a, char b) { return maj(a) == maj(b); }))
            return uni_liste(UNI_LISTE_TYPES_DONNEES, i);
    }
    return {};
}

int cif_commentaire_lire(const std::string& valeur, const char* objet, texte* sortie)
{
    // An answer of 0 leaves sortie untouched; 1 means that a comment was stored, even a shortened
    // one.
    if (!g_inverse.options[INV_COMMENTAIRES]) return 0;
    if (valeur.find_first_not_of(" \t\r\n") == std::string::npos) return 0;
    *sortie = valeur;
    if (valeur.size() >= CIF_TEXTE_MAX) {
        (*sortie)->resize(CIF_TEXTE_MAX);
        cif_avertir(INV_AV_COMMENTAIRE, objet);
    }
    return 1;
}

std::string cif_declencheur_texte(const std::string& valeur, const char* objet)
{
    // A long trigger is shortened with a warning, not refused, so the caller has a text to store
    // either way.
    if (valeur.size() < CIF_TEXTE_MAX) return valeur;
    cif_avertir(INV_AV_DECLENCHEUR, objet);
    return valeur.substr(0, CIF_TEXTE_MAX);
}

int cif_enreg_traiter()
{
    // reste points into this text, so the readers must not change the record buffer while they use
    // it.
    const std::string& t = g_inverse.enreg.texte;
    std::string code;
    const char* reste = cif_jeton_lire(t.c_str(), &code);
    if (!reste || code.size() != 2) {
        enreg_invalide();
        return 0;
    }
    char modif = maj(code[1]);
    // Another modification letter is passed over without a warning: 1 counts the record as
    // handled.
    if (modif != 'X' && modif != 'I') return 1;
    const char genre = maj(code[0]);
    /* Nothing but a schema record may come before the model exists. */
    if (genre != 'S' && ii_est_nul(&g_uni.schema_cree)) {
        enreg_invalide();
        return 0;
    }
    int r = 0;
    switch (genre) {
    case 'S':
        r = cif_schema_lire(reste);
        break;
    case 'D':
    case 'Y':
    case 'L':
    case 'I':
        r = cif_gabarit_lire(reste, genre);
        break;
    case 'E':
        r = cif_entite_lire(reste);
        break;
    case 'F':
        r = cif_champ_lire(reste);
        break;
    case 'K':
        r = cif_cle_lire(reste);
        break;
    case 'R':
        // Answers 1, not 0, so that a relation the user left out does not raise the invalid record
        // warning.
        if (!g_inverse.options[INV_RELATIONS]) return 1;
        r = cif_relation_lire(reste);
        break;
    default:
        r = 0;
        break;
    }
    if (r == -1) return -1;
    if (r == 0) enreg_invalide();
    return r;
}

int cif_lire()
{
    contexte_module* ctx = g_uni.ctx;
    fichier* f = fic_ouvrir_nom(ctx, g_inverse.chemin.c_str(), FIC_LIRE);
    progres_debut(uni_liste(UNI_LISTE_INVERSE, 0).c_str(), 1);
    int r = 0;
    try {
        int64_t taille = fic_get_taille(ctx, f);
        fic_set_curseur(ctx, f, 0, FIC_FIN);
        fic_set_curseur(ctx, f, 0, FIC_DEBUT);
        // The gauge takes an int32_t: an empty file gives 1, and a size above INT32_MAX is held
        // there.
        progress_cmd(ctx, PROGRESS_JAUGE, int32_t(std::clamp<int64_t>(taille, 1, INT32_MAX)), 1);
        // A name left by an earlier run must not serve for the records of this one.
        g_inverse.entite_courante.clear();
        r = fichier_lire(f, taille);
        progres_fin();
    } catch (...) {
        // Both the file and the progress window are given up before the error goes on to the
        // caller.
        fic_abandonner(ctx, f);
        progres_abandon();
        throw;
    }
    fic_fermer(ctx, f);
    return r;
}

// Looks only at the head of the file, with a reader of its own, so g_inverse is left as it was.
// Lines are taken singly, not joined into records: the schema name must stand on the same line as
// its SX code.
int cif_entete_lire(const std::string& chemin, cif_entete* e)
{
    contexte_module* ctx = g_uni.ctx;
    *e = cif_entete{};
    fichier* f = fic_ouvrir_nom(ctx, chemin.c_str(), FIC_LIRE);
    a_la_sortie fermer([&] { fic_abandonner(ctx, f); });
    int64_t taille = fic_get_taille(ctx, f), lu = 0;
    cif_lecteur l;
    cif_lecture_init(&l, [&](char* t, size_t n) -> size_t {
        size_t k = size_t(std::min<int64_t>(int64_t(n), taille - lu));
        if (k) fic_lire(ctx, f, t, k);
        lu += int64_t(k);
        return k;
    });
    std::string ligne, jeton;
    while (cif_ligne_lire(&l, &ligne)) {
        const char* r = cif_jeton_lire(ligne.c_str(), &jeton);
        if (!r) continue;
        if (jeton.size() == 2 && maj(jeton[0]) == 'S' && maj(jeton[1]) == 'X') {
            std::string nom;
            if (!cif_jeton_lire(r, &nom)) continue;
            e->trouve = 1;
            e->schema = nom;
            // Without a "/" find_last_of gives npos, and npos + 1 is 0: the whole path is kept.
            // "dir/a.cif" gives "a.cif".
            e->fichier = chemin.substr(chemin.find_last_of('/') + 1);
            return 1;
        }
        if (jeton[0] == '*') {
            // A "*" line marks the file as CIF2; the mark stays in e even when no schema is found
            // afterwards.
            e->cif2 = 1;
            continue;
        }
        if (jeton[0] == ';') continue;
        // The first line that is neither a comment nor an SX record ends the search, so a schema
        // placed after other records is not found.
        break;
    }
    return 0;
}

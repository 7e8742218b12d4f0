/*
** modeller/modelfile/version.cpp  --  the version record of versioned files, the accepted lists, the checks
**
** Each version a release wrote is a string list of the program {acronym,
** kind code, version, compatible version[, kind list]}; a file kind accepts
** a 0-ended array of them, the first being the one written.  Files carry
** the kind's upper name ("MODEL"), found in the kind list's triples.  The
** comparison is exact and ignores the platform, which only decides the
** conversions of a load.
**
** Interface (fichier_modele.h):  versions_modele, versions_rapport, versions_transfert,
**     version_rec_init, version_type_liste, version_type_trouver, version_rec_ecrire,
**     version_rec_lire, version_comparer, version_verifier, version_refus_afficher,
**     version_plus_ancienne_avertir, version_fic_lire, tete_ancienne_lire,
**     fic_version_controler, fichier_est_du_type, plateforme_differe
** Calls:  section.cpp, mot_de_passe.cpp (the old head's password), platform/base (fic, str, str_fmt)
*/
#include "modeller/modelfile/modelfile_int.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstring>

// Decides whether a model, report or transfer file was written by a release this program accepts.
// Each id in these arrays names a string list that version_rec_init turns into a record, and
// version_verifier compares the file's record with them in array order until one matches. The
// record comes from the VERSION section or, failing that, from an old head that may also carry a
// password hash. version_fic_lire clears the global cvt_drapeaux before it reads, and
// plateforme_differe consults it afterwards, so that order of calls matters.
const uint32_t versions_modele[] = {21105, 21102, 21092, 21091, 21087, 21082, 21079, 21068, 21074,
                                    21072, 21071, 21054, 21053, 21050, 21051, 21052, 0};
const uint32_t versions_rapport[] = {21108, 21104, 21094, 21089, 21081, 21067, 21059, 21058, 21057, 21055, 21056, 0};
// Position counts here, not the size of the id: 21060 stands before 21061. version_verifier
// returns the position in *index, so an inserted entry shifts the index of those after it, and the
// closing 0 is what ends its loop.
const uint32_t versions_transfert[] = {21107, 21103, 21093, 21088, 21086, 21083, 21080,
                                       21066, 21065, 21064, 21063, 21062, 21060, 21061, 0};

namespace {

constexpr uint32_t LISTE_TYPES_DEFAUT = 9008;
/* A version field's line, escapes and all; it is read into 31 bytes. */
constexpr size_t CHAMP_BRUT_MAX = 2 * 255 + 1;

// The limit of 31 is fixed here and not passed in, so every destination must hold at least 31
// bytes.
void champ(char* dest, const std::string& texte)
{
    str_ncpy(mf::ctx(), dest, texte.c_str(), 31);
}

/* The five fields in record order; false when one is not a text of ours. */
bool champs_lire(fichier* f, version_rec* rec)
{
    // The version comes before the kind in the file, unlike in the string lists.
    // version_rec_ecrire writes in this same order, so the two must change together.
    for (char* c : {rec->acronyme, rec->version, rec->genre, rec->compatible, rec->plateforme})
        if (texte_lire(f, c, 31, CHAMP_BRUT_MAX) < 0) return false;
    return true;
}

}  // namespace

// The fifth string of a version list, when present, is the number of its own kind list. A list of
// four strings or fewer, an empty fifth string or one that does not convert gives the default
// list.
uint32_t version_type_liste(uint32_t liste)
{
    contexte_module* ctx = mf::ctx();
    if (sys_get_str_nb2(ctx, nullptr, liste) <= 4) return LISTE_TYPES_DEFAUT;
    uint32_t n = 0;
    std::string texte = mf::liste(liste, 4);
    if (texte.empty() || str_to_udint(ctx, &n, texte.c_str()) != 0) return LISTE_TYPES_DEFAUT;
    return n;
}

// Searches one column of the triples: 0 is the code, 1 the upper name, 2 the lower name. The
// result is the triple's index, so in a list of 9 strings index 1 covers strings 3 to 5. Null
// outputs are skipped, and on -1 none is touched.
int version_type_trouver(uint32_t liste_types, const char* texte, int colonne, char* code, char* nom_haut,
                         char* nom_bas)
{
    if (colonne < 0 || colonne > 2 || !texte) return -1;
    uint32_t nb = sys_get_str_nb2(mf::ctx(), nullptr, liste_types) / 3;
    for (uint32_t i = 0; i < nb; ++i) {
        if (mf::liste(liste_types, 3 * i + uint32_t(colonne)) != texte) continue;
        if (code) champ(code, mf::liste(liste_types, 3 * i));
        if (nom_haut) champ(nom_haut, mf::liste(liste_types, 3 * i + 1));
        if (nom_bas) champ(nom_bas, mf::liste(liste_types, 3 * i + 2));
        return int(i);
    }
    return -1;
}

int version_rec_init(version_rec* rec, uint32_t liste)
{
    std::memset(rec, 0, sizeof *rec);
    champ(rec->acronyme, mf::liste(liste, 0));
    champ(rec->genre, mf::liste(liste, 1));
    champ(rec->version, mf::liste(liste, 2));
    champ(rec->compatible, mf::liste(liste, 3));
    champ(rec->plateforme, voisin::plateforme_nom());
    char haut[31];
    // The list gives the kind as a code but files carry its upper name, so the code is replaced
    // before any comparison. An unknown code stays as it is, and haut, still unset then, is not
    // read.
    int k = version_type_trouver(version_type_liste(liste), rec->genre, 0, nullptr, haut, nullptr);
    if (k >= 0) std::memcpy(rec->genre, haut, sizeof haut);
    return k;
}

void version_rec_ecrire(fichier* f, const version_rec* rec)
{
    contexte_module* ctx = mf::ctx();
    for (const char* c : {rec->acronyme, rec->version, rec->genre, rec->compatible, rec->plateforme})
        fic_ecrire_str(ctx, f, c);
}

int version_rec_lire(fichier* f, void* donnees, int64_t)
{
    auto* rec = static_cast<version_rec*>(donnees);
    std::memset(rec, 0, sizeof *rec);
    if (!champs_lire(f, rec)) raise_erreur_avec_msg(mf::ctx(), MODELE_ERR_CORROMPU, "a version field is not a text");
    return 1;
}

// One bit for each field that differs, 0 when all four match: a record that differs in version and
// compatible version gives 4 + 8 = 12.
uint32_t version_comparer(const version_rec* a, const version_rec* b)
{
    uint32_t bits = 0;
    if (std::strcmp(a->acronyme, b->acronyme) != 0) bits |= 1;
    if (std::strcmp(a->genre, b->genre) != 0) bits |= 2;
    if (std::strcmp(a->version, b->version) != 0) bits |= 4;
    if (std::strcmp(a->compatible, b->compatible) != 0) bits |= 8;
    return bits;
}

// Returns 1 at the first match, with its position in *index. On refusal *index is left alone and
// *trouvee holds the last candidate tried, so neither may be used unless the result is 1.
int version_verifier(const version_rec* fic, const uint32_t* acceptees, uint32_t id_appli, int* index,
                     version_rec* trouvee, int avertir)
{
    version_rec local{};
    version_rec* rec = trouvee ? trouvee : &local;
    for (int i = 0; acceptees && acceptees[i]; ++i) {
        version_rec_init(rec, acceptees[i]);
        if (version_comparer(fic, rec) == 0) {
            if (index) *index = i;
            return 1;
        }
    }
    if (avertir) version_refus_afficher(fic, id_appli);
    return 0;
}

void version_refus_afficher(const version_rec*, uint32_t id_appli)
{
    std::string appli = id_appli ? mf::chaine(id_appli) : mf::liste(LISTE_PRODUIT_MF, 3);
    mf::alerte(mf::liste(LISTE_REFUS, 0) + appli, ALERTE_ERREUR, BOUTONS_OK, REP_OK);
}

// Returns 0 when no question is needed, 1 when the user agrees and 2 when not. Only the version
// bit counts, and a null courante makes it ask in every case.
int version_plus_ancienne_avertir(const version_rec* courante, const version_rec* fic)
{
    if (courante && !(version_comparer(courante, fic) & 4)) return 0;
    std::string format = mf::liste(LISTE_CHARGER, CHARGER_ANCIENNE);
    return mf::question(str_fmt_texte(mf::ctx(), format.c_str(), fic->version)) ? 1 : 2;
}

int version_fic_lire(fichier* f, const uint32_t* acceptees, uint32_t id_appli, int* index, version_rec* trouvee,
                     version_rec* fic, int avertir)
{
    contexte_module* ctx = mf::ctx();
    std::memset(fic, 0, sizeof *fic);
    cvt_drapeaux = 0;
    bool lu = false;
    try {
        erreur_cadre cadre(ctx);
        lu = champs_lire(f, fic);
    } catch (const erreur_qor& e) {
        // Only codes whose second-lowest byte is 05 are absorbed, 0x512 for example; the file is
        // then refused like one without a head. Any other error goes on to the caller.
        if ((e.code & 0xFF00) != 0x500) throw;
    }
    if (!lu) {
        /* Shorter than a head, or no texts at all: not a file of ours. */
        if (avertir) version_refus_afficher(fic, id_appli);
        return 0;
    }
    return version_verifier(fic, acceptees, id_appli, index, trouvee, avertir);
}

int tete_ancienne_lire(fichier* f, const uint32_t* acceptees, uint32_t id_appli, int* index, version_rec* trouvee,
                       version_rec* fic, int avertir, int mdp)
{
    // The version is checked first, so a refused file never leads to a password question.
    if (!version_fic_lire(f, acceptees, id_appli, index, trouvee, fic, avertir)) return 0;
    char ignore[256], mot[256];
    // These three texts are read only to move on to the fourth, the password hash.
    for (int i = 0; i < 3; ++i)
        if (texte_lire(f, ignore, sizeof ignore, CHAMP_BRUT_MAX) < 0)
            raise_erreur_avec_msg(mf::ctx(), MODELE_ERR_CORROMPU, "an old head is cut");
    if (texte_lire(f, mot, sizeof mot, CHAMP_BRUT_MAX) < 0)
        raise_erreur_avec_msg(mf::ctx(), MODELE_ERR_CORROMPU, "an old head is cut");
    size_t n = std::strlen(mot);
    // An empty text means no password. The check runs even when mdp is 0, so a damaged hash raises
    // an error although nobody would be asked.
    if (n && !mf::empreinte_acceptable(mot, n))
        raise_erreur_avec_msg(mf::ctx(), MODELE_ERR_CORROMPU, "an Open password that is not a hash of ours");
    if (!mdp || n == 0) return 1;
    return mot_de_passe_saisir(fen_get_top(mf::ctx(), FEN_BUREAU), nullptr, mot, n, MDP_OUVRIR, nullptr);
}

namespace {

int controler(const char* nom, const uint32_t* acceptees, uint32_t id_appli, int* index, bool avertir)
{
    contexte_module* ctx = mf::ctx();
    fichier* f = nullptr;
    try {
        erreur_cadre cadre(ctx);
        f = fic_ouvrir_nom(ctx, nom, FIC_LIRE);
        version_rec fic{};
        // avertir is also passed as mdp: a caller that wants no refusal message gets no password
        // dialog either.
        int r = section_lire(f, "VERSION", &version_rec_lire, &fic)
                    ? version_verifier(&fic, acceptees, id_appli, index, nullptr, avertir)
                    : tete_ancienne_lire(f, acceptees, id_appli, index, nullptr, &fic, avertir, avertir);
        fichier* g = f;
        // f is cleared before the close, so that an error raised by fic_fermer does not make the
        // handler abandon the same file a second time.
        f = nullptr;
        fic_fermer(ctx, g);
        return r;
    } catch (const erreur_qor& e) {
        if (f) fic_abandonner(ctx, f);
        if ((e.code & 0xFF00) != 0x500) throw;
        fic_afficher_erreur(ctx, &e);
        return 0;
    }
}

}  // namespace

int fic_version_controler(const char* nom, const uint32_t* acceptees, uint32_t id_appli, int* index)
{
    return controler(nom, acceptees, id_appli, index, true);
}

int fichier_est_du_type(const char* nom, const uint32_t* acceptees)
{
    return controler(nom, acceptees, 0, nullptr, false);
}

// Equal platform names settle the matter with 0, except "OS2": two "OS2" records still depend on
// whether the load left conversion flags in cvt_drapeaux.
int plateforme_differe(const version_rec* trouvee, const version_rec* fic)
{
    if (std::strcmp(trouvee->plateforme, fic->plateforme) == 0 && std::strcmp(trouvee->plateforme, "OS2") != 0)
        return 0;
    return cvt_drapeaux != 0 ? 1 : 0;
}

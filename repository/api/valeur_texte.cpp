/*
** repository/api/valeur_texte.cpp  --  typed values as text in file lines and stream strings
**
** Parameter files of reports, transfers and templates hold one value a
** line; model and exchange files hold values as length-prefixed strings.
** A few dozen values per file: each goes through its type's to-text and
** from-text procedures, so a file reads back exactly what was written.
**
** Interface (valeur_texte.h):  valeur_lire, valeur_ecrire, valeur_es_lire, valeur_es_ecrire,
**                              chaine_ligne_lire, chaine_ligne_ecrire, texte_ligne_concatener,
**                              version_es_ecrire, version_es_lire
** Calls:  to_str, from_str, valid_str (bd_valid.cpp), platform/base (fic, es, mm, str)
*/
#include "repository/api/valeur_texte.h"
#include "repository/api/bd_occ_int.h"
#include "repository/store/meta_module.h"

#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <cstring>
#include <string>

namespace {

/* The from-text answer, the value typed and not null once converted. */
int convertir(contexte_module* ctx, bd_valeur* valeur, const meta_type* type, const char* texte)
{
    valeur->type = type;
    int r = from_str(ctx, bd_val(valeur), type, texte);
    if (r == 0) valeur->flags &= ~BD_VAL_NUL;
    return r;
}

/* A type whose text is taken as it comes: texts, and types without a check. */
bool sans_controle(const meta_type* type)
{
    const meta_proc* p = type->pmvalid_str;
    return (type->flags & TYPE_TEXTE) || !p || !p->proc || !meta_proc_est_construite(p->proc);
}

const meta_type* type_texte_et_mots(contexte_module* ctx)
{
    const meta_type* t = bd_contexte_de(ctx)->types[DEF_FONTE - 1];
    if (!t) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no meta-model is loaded");
    return t;
}

} // namespace

int valeur_lire(contexte_module* ctx, fichier* f, bd_valeur* valeur, const meta_type* type)
{
    char ligne[VALEUR_TAILLE_LIGNE];
    fic_lire_str(ctx, f, ligne, sizeof ligne);
    return convertir(ctx, valeur, type, ligne);
}

void valeur_ecrire(contexte_module* ctx, fichier* f, const bd_valeur* valeur, const meta_type* type)
{
    char texte[VALEUR_TAILLE_LIGNE] = {};
    to_str(ctx, texte, type, bd_val(valeur));
    fic_ecrire_str(ctx, f, texte);
}

int valeur_es_ecrire(contexte_module* ctx, es_flux* flux, const meta_type* type, const bd_valeur* valeur)
{
    char texte[VALEUR_TAILLE_LIGNE] = {};
    to_str(ctx, texte, type, bd_val(valeur));
    return es_ecrire_len_str(ctx, flux, texte);
}

int valeur_es_lire(contexte_module* ctx, es_flux* flux, const meta_type* type, bd_valeur* valeur)
{
    /* Room for the text converted from another platform: a byte there may be three here. */
    char texte[3 * VALEUR_TAILLE_FLUX + 3] = {};
    if (int r = es_lire_len_str(ctx, flux, texte, VALEUR_TAILLE_FLUX + 1)) return r;
    if ((type->flags & TYPE_HANDLE) && (es_get_drapeaux(flux) & ES_D_AUTRE_PLATEFORME))
        str_nxlate(ctx, texte, sizeof texte);
    if (!sans_controle(type) && !valid_str(ctx, type, texte)) return VALEUR_REFUSEE;
    return convertir(ctx, valeur, type, texte);
}

void chaine_ligne_ecrire(contexte_module* ctx, fichier* f, const chaine_texte* valeur)
{
    const meta_type* type = type_texte_et_mots(ctx);
    bd_valeur v{};
    v.type = type;
    val_fonte c{};
    str_to_chaine(ctx, &c.nom, valeur->texte);
    c.taille = valeur->mots[0];
    c.style = valeur->mots[1];
    std::memcpy(bd_val(&v), &c, sizeof c);
    a_la_sortie lacher([&] { mm_decr_refc(ctx, c.nom); });
    valeur_ecrire(ctx, f, &v, type);
}

int chaine_ligne_lire(contexte_module* ctx, fichier* f, chaine_texte* valeur)
{
    const meta_type* type = type_texte_et_mots(ctx);
    bd_valeur v{};
    int r = valeur_lire(ctx, f, &v, type);
    val_fonte c;
    std::memcpy(&c, bd_val(&v), sizeof c);
    a_la_sortie lacher([&] { mm_decr_refc(ctx, c.nom); });
    if (r) return r;
    chaine_to_str(ctx, valeur->texte, &c.nom);
    valeur->mots[0] = c.taille;
    valeur->mots[1] = c.style;
    return 0;
}

void texte_ligne_concatener(contexte_module* ctx, bd_valeur* sortie, const bd_valeur* texte, const bd_valeur* nom,
                            uint32_t donnee)
{
    constexpr size_t LIGNE_MAX = 244;
    auto contenu = [&](const bd_valeur* v) -> std::string {
        if (!v || (v->flags & BD_VAL_NUL)) return {};
        hmem h;
        std::memcpy(&h, bd_val(v), sizeof h);
        return h ? std::string(static_cast<const char*>(mm_ptr(ctx, h))) : std::string();
    };
    std::string ligne = donnee == 1 ? "/D " : "/";
    ligne += contenu(nom);
    if (ligne.size() > LIGNE_MAX - 1) {
        /* Cut after a whole character. */
        size_t n = LIGNE_MAX - 1;
        while (n > 0 && (uint8_t(ligne[n]) & 0xC0) == 0x80) --n;
        ligne.resize(n);
    }
    std::string tout = contenu(texte);
    if (!tout.empty()) tout += '\n';
    tout += ligne;
    hmem h = mm_alloc(ctx, tag4("TCHN"), tout.size() + 1, 0);
    std::memcpy(mm_ptr(ctx, h), tout.c_str(), tout.size() + 1);
    *sortie = bd_valeur{};
    sortie->type = texte ? texte->type : nullptr;
    std::memcpy(bd_val(sortie), &h, sizeof h);
}

int version_es_ecrire(contexte_module* ctx, es_flux* flux, const version_rec* version)
{
    int r = 0;
    for (const char* champ : {version->acronyme, version->version, version->genre, version->version_compatible,
                              version->application})
        r |= es_ecrire_len_str(ctx, flux, champ);
    return r;
}

int version_es_lire(contexte_module* ctx, es_flux* flux, version_rec* lu, version_controle controle, void* attendu)
{
    uint64_t depart = es_get_position(ctx, flux);
    version_rec v{};
    bool bloc = true;
    for (char* champ : {v.acronyme, v.version, v.genre, v.version_compatible, v.application})
        if (es_lire_len_str(ctx, flux, champ, sizeof v.acronyme) != 0) {
            bloc = false;
            break;
        }
    if (bloc && controle && controle(ctx, &v, attendu)) {
        *lu = v;
        return 1;
    }
    es_set_position(ctx, flux, depart);
    return 0;
}

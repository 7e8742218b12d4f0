/*
** modeller/integration/scopes/portee_fichier.cpp  --  scope files: "Save As..." and "Open..." of a scope
**
** A scope file lets a scope be reused in other schemas and models: the
** version record of integration parameters (list 21121), the writer's
** character table, then the scope's stream form.  A file written on another
** platform has its names converted as they are read.  A file is written to a
** temporary name and put in place only when complete (the base library's
** file streams), so a failed save never damages the old file.
**
** Interface (portees.h):  scope_fichier_ecrire, scope_fichier_lire
** Calls:  modeller/modelfile (the version record and its check), platform/base (es_, file
**         choosers, message boxes)
*/
#include "modeller/integration/scopes/portees_int.h"

#include "modeller/modelfile/fichier_modele.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"

#include <cstring>

namespace {

const uint32_t VERSIONS[] = {SCOPE_LISTE_VERSION, 0};

int version_ecrire(es_flux* f)
{
    contexte_module* ctx = scope_ctx();
    version_rec v{};
    version_rec_init(&v, SCOPE_LISTE_VERSION);
    int r = 0;
    for (const char* champ : {v.acronyme, v.version, v.genre, v.compatible, v.plateforme})
        r |= es_ecrire_len_str(ctx, f, champ);
    return r;
}

/* 1 when the record read is one of ours; the refusal is shown otherwise. */
int version_lire(es_flux* f)
{
    contexte_module* ctx = scope_ctx();
    version_rec v{};
    for (char* champ : {v.acronyme, v.version, v.genre, v.compatible, v.plateforme})
        if (es_lire_len_str(ctx, f, champ, sizeof v.acronyme) != 0) {
            version_refus_afficher(&v, 0);
            return 0;
        }
    return version_verifier(&v, VERSIONS, 0, nullptr, nullptr, 1);
}

/* The conversion block: this platform's table of characters 128 to 255. */
int cvt_ecrire(es_flux* f)
{
    char table[129] = {};
    std::memcpy(table, to_ansi(), 128);
    return es_ecrire_len_str(scope_ctx(), f, table);
}

/* Reads the writer's table; a table unlike ours makes the stream convert
** the names it reads.  0, or the read's error. */
int cvt_lire(es_flux* f, bool* autre)
{
    contexte_module* ctx = scope_ctx();
    char table[130] = {};
    if (int r = es_lire_len_str(ctx, f, table, sizeof table)) return r;
    if (std::strlen(table) != 128) return ERR_SCOPE_ILLISIBLE;
    *autre = std::memcmp(table, to_ansi(), 128) != 0;
    if (*autre) {
        str_cvt_set_table(ctx, reinterpret_cast<const uint8_t*>(table));
        es_set_drapeaux(f, ES_D_AUTRE_PLATEFORME);
    }
    return 0;
}

void corrompu()
{
    std::string t = scope_texte_liste(SCOPE_LISTE_TEXTES, 4);
    dlg_alerte2(scope_ctx(), nullptr, t.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
}

int ouvrir(void* parent, es_flux* f, int32_t flags, const char* chemin, const std::string& propose)
{
    contexte_module* ctx = scope_ctx();
    fic_attr* types = fic_charger_attr2(ctx, nullptr, SCOPE_LISTE_FICHIERS);
    int r = es_ouvrir_avec_fa2(ctx, parent, f, ES_FICHIER, flags | (chemin ? 0 : ES_F_DEMANDER),
                               chemin ? chemin : propose.c_str(), nullptr, types);
    fic_liberer_attr(ctx, types);
    return r;
}

}  // namespace

int scope_fichier_ecrire(void* parent, const scope_rec* r, const char* chemin)
{
    contexte_module* ctx = scope_ctx();
    if (!r || !valid_ident(ctx, r->nom.c_str())) return ERR_PRECONDITION;
    es_flux f{};
    if (int e = ouvrir(parent, &f, 0, chemin, r->nom)) return e;
    int e = version_ecrire(&f);
    if (!e) e = cvt_ecrire(&f);
    if (!e) e = scope_ecrire(&f, r);
    if (e) {
        es_abandonner(ctx, &f);
        return e;
    }
    return es_fermer2(ctx, &f) == ES_FERME ? 0 : ERR_FICHIER_ECRIRE;
}

scope_rec* scope_fichier_lire(void* parent, const char* chemin, bd_base* base, const ii* projet, int32_t* code)
{
    contexte_module* ctx = scope_ctx();
    int32_t local = 0;
    int32_t& c = code ? *code : local;
    c = 0;
    es_flux f{};
    if (int e = ouvrir(parent, &f, ES_F_LIRE, chemin, {})) {
        c = e;
        return nullptr;
    }
    if (!version_lire(&f)) {
        es_abandonner(ctx, &f);
        c = SCOPE_FICHIER_REFUSE;
        return nullptr;
    }
    bool autre = false;
    scope_rec* r = cvt_lire(&f, &autre) == 0 ? scope_lire(parent, &f, 0) : nullptr;
    if (autre) str_cvt_set_table(ctx, nullptr);
    es_abandonner(ctx, &f);
    if (!r) {
        c = ERR_SCOPE_ILLISIBLE;
        corrompu();
        return nullptr;
    }
    scope_adapter(r, base, projet);
    r->flags &= ~SCOPE_PREDEFINI;
    return r;
}

/*
** libFuzzer target: the reader of stored scopes and scope files.  The
** program runs for real on a thread of its own, with a project that has
** user fields on a table and a column.  Each input is read as a stored scope
** (text or binary form by its first byte); one that reads is adapted to the
** project, written and read again (which must succeed), indexed and asked;
** its names are converted as a scope of another platform.  The same input
** is then read as a scope file, whole, and behind a valid version record
** and conversion block so that the body's reader is reached.  Any input must
** be read or refused, never crash or write astray.
*/
#include "modeller/integration/scopes/portees.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "tests/fuzz/fuzz_programme.h"

#include "platform/base/mm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct projet_essai {
    bd_base* b = nullptr;
    ii projet{}, champ{};
};

const meta_attr* A(const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(qor_ctx(), c, a, bd_tool_filter(qor_ctx()));
}
const meta_comp* C(const char* c) { return bd_pmcomp_from_nom_tf(qor_ctx(), c, bd_tool_filter(qor_ctx())); }

void champ(projet_essai& p, const char* concept_nom, const char* nom, ii* sortie)
{
    bdut_add(p.b, sortie, C("caracter_cplt"));
    bd_valeur v = bd_valeur_lien(A("caracter_cplt", "le_projet"), &p.projet);
    bdut_modifier(p.b, sortie, A("caracter_cplt", "le_projet"), &v);
    bd_valeur n{};
    n.type = A("caracter_cplt", "no_composante")->pmtype;
    uint32_t numero = C(concept_nom)->numero;
    std::memcpy(bd_val(&n), &numero, sizeof numero);
    bdut_modifier(p.b, sortie, A("caracter_cplt", "no_composante"), &n);
    bd_valeur t{};
    t.type = A("caracter_cplt", "nom")->pmtype;
    from_str(qor_ctx(), bd_val(&t), t.type, nom);
    bdut_modifier(p.b, sortie, A("caracter_cplt", "nom"), &t);
}

projet_essai construire()
{
    projet_essai p;
    modele_nouveau(nullptr, 1);
    p.b = data_base_courante(qor_ctx());
    bd_get_ii_projet(p.b, bd_get_nb_projet(p.b) - 1, &p.projet);
    bd_log_debut_nommer(p.b, "fuzz");
    ii autre{};
    champ(p, "table", "Price", &p.champ);
    champ(p, "colonne", "Code", &autre);
    bd_log_fin2(p.b, 0);
    return p;
}

hmem bloc(const std::string& o)
{
    hmem h = mm_alloc(qor_ctx(), 0x54455854, o.size(), 0);
    if (!o.empty()) std::memcpy(mm_ptr(qor_ctx(), h), o.data(), o.size());
    return h;
}

void comme_texte(projet_essai& p, const std::string& o)
{
    contexte_module* ctx = qor_ctx();
    hmem h = bloc(o);
    if (scope_rec* r = scope_texte_lire(nullptr, h)) {
        scope_adapter(r, p.b, &p.projet);
        hmem ecrit = scope_texte_ecrire(r);
        scope_rec* relu = scope_texte_lire(nullptr, ecrit);
        /* What the writer wrote, the reader reads. */
        if (ecrit && !relu) std::abort();
        scope_liberer(relu);
        scope_liberer(r);
        scope_etat e{};
        scope_etat_texte(&e, p.b, &p.projet, ecrit, SCOPE_SEL_SUPER);
        scope_concept_get(&e, C("table"));
        scope_attr_get(&e, A("table", "nom"));
        scope_champ_get(&e, &p.champ);
        scope_etat_liberer(&e);
        if (ecrit) mm_decr_refc(ctx, ecrit);
    }
    scope_texte_traduire(h);
    scope_liberer(scope_texte_lire(nullptr, h));
    mm_decr_refc(ctx, h);
}

void comme_fichier(projet_essai& p, const std::string& o)
{
    std::FILE* f = std::fopen("fuzz.rip", "wb");
    if (!f) return;
    std::fwrite(o.data(), 1, o.size(), f);
    std::fclose(f);
    scope_liberer(scope_fichier_lire(nullptr, "fuzz.rip", p.b, &p.projet));
}

void essayer(projet_essai& p, const std::string& entete, const uint8_t* donnees, size_t taille)
{
    std::string o(reinterpret_cast<const char*>(donnees), std::min<size_t>(taille, 64 * 1024));
    try {
        comme_texte(p, o);
        comme_fichier(p, o);
        comme_fichier(p, entete + o);
    } catch (const erreur_qor&) {
        /* A refusal raised to the caller is an answer, not a fault. */
    }
}

/* Once, on the program's thread: the project, and the head of a valid file. */
fuzz_programme::essai preparer()
{
    auto p = std::make_shared<projet_essai>(construire());
    scope_rec vide;
    vide.nom = "S";
    scope_fichier_ecrire(nullptr, &vide, "entete.rip");
    std::string entete;
    if (std::FILE* f = std::fopen("entete.rip", "rb")) {
        char t[4096];
        size_t n = std::fread(t, 1, sizeof t, f);
        std::fclose(f);
        /* The body of an empty scope is "10" "1S" "10": 6 bytes. */
        if (n > 6) entete.assign(t, n - 6);
    }
    return [p, entete](const uint8_t* donnees, size_t taille) { essayer(*p, entete, donnees, taille); };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}

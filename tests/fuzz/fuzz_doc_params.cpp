/*
** libFuzzer target: the readers of design-document inputs.  Each input is
** read as a design-document parameter file: a file that reads is written,
** read again and written again, and the two files must be the same bytes;
** its header and footer codes are decoded and coded back.  The same input
** is also taken as specification text: split into words and tokens, and
** each word analysed as a column-symbol term.  Any input must be read or
** refused, never crash or write astray.
*/
#include "modeller/reports/design/documents.h"
#include "modeller/reports/design/spec.h"
#include "modeller/shell/shell.h"
#include "tests/fuzz/fuzz_programme.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

contexte_module* ctx() { return qor_ctx(); }

std::string lire_tout(const char* nom)
{
    std::string s;
    if (std::FILE* f = std::fopen(nom, "rb")) {
        char t[4096];
        size_t n;
        while ((n = std::fread(t, 1, sizeof t, f)) > 0) s.append(t, n);
        std::fclose(f);
    }
    return s;
}

void ecrire_tout(const char* nom, const std::string& o)
{
    if (std::FILE* f = std::fopen(nom, "wb")) {
        std::fwrite(o.data(), 1, o.size(), f);
        std::fclose(f);
    }
}

int lire(doc_params* p, const char* nom)
{
    fichier* f = fic_ouvrir_nom(ctx(), nom, FIC_LIRE);
    const int r = doc_params_valeurs_lire(f, p);
    fic_abandonner(ctx(), f);
    return r;
}

void ecrire(doc_params* p, const char* nom)
{
    if (p->fichier) mm_decr_refc(ctx(), p->fichier);
    p->fichier = fic_ref_creer(ctx(), nom);
    doc_params_ecrire(p);
}

void parametres(const std::string& o)
{
    ecrire_tout("fuzz.dpr", o);
    doc_params p;
    p.adm = 1;
    doc_sections_charger(&p, LISTE_DOC_ADM);
    struct liberer {
        doc_params* p;
        ~liberer() { if (p->fichier) mm_decr_refc(qor_ctx(), p->fichier); }
    } garde{&p};
    if (!lire(&p, "fuzz.dpr")) return;
    if (!p.adm && !p.ism) return;
    /* The codes as a dialog shows and saves them. */
    bandeau_decoder(&p.entete_texte, p.entete_code, &p.schema);
    bandeau_decoder(&p.pied_texte, p.pied_code, &p.schema);
    ecrire(&p, "un.dpr");
    doc_params q;
    struct liberer_q {
        doc_params* q;
        ~liberer_q() { if (q->fichier) mm_decr_refc(qor_ctx(), q->fichier); }
    } garde_q{&q};
    if (!lire(&q, "un.dpr")) std::abort();
    bandeau_decoder(&q.entete_texte, q.entete_code, &q.schema);
    bandeau_decoder(&q.pied_texte, q.pied_code, &q.schema);
    ecrire(&q, "deux.dpr");
    if (lire_tout("un.dpr") != lire_tout("deux.dpr")) std::abort();
}

void specification(const std::string& o)
{
    enonce_jetons_decouper(o);
    spec_enonce_decouper(o);
    enonce_argument_lire(o);
    ii schema{}, cellule{};
    schema.flags = cellule.flags = II_NUL;
    for (std::string mot : texte_mots_decouper(o)) {
        std::string phrase, notice;
        int defaut = 0, selection = 0;
        spec_analyser(schema, &mot, &defaut, &phrase, &selection, cellule, &notice);
    }
}

fuzz_programme::essai preparer()
{
    spec_mots_charger();
    return [](const uint8_t* donnees, size_t taille) {
        const std::string o(reinterpret_cast<const char*>(donnees), std::min<size_t>(taille, 64 * 1024));
        parametres(o);
        specification(o);
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}

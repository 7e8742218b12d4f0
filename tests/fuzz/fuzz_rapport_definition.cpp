/*
** libFuzzer target: the reader of report definition files.  The program
** runs for real on a thread of its own; a report's contents are made from
** its meta-model (the table with its name, notice and a user field, the
** column with its name and its table's name).  Each input is read as a
** whole file and again behind a valid version record, so that the body's
** reader is reached.  A record that reads is written, read again and
** written again: the two files must be the same bytes.  Its header and
** footer codes are decoded, encoded and expanded for a page.  Any input must be
** read or refused, never crash or write astray.
*/
#include "modeller/modelfile/fichier_modele.h"
#include "modeller/reports/rapport.h"
#include "modeller/reports/rapport_entete.h"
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
const meta_comp* C(const char* c) { return bd_pmcomp_from_nom_tf(ctx(), c, bd_tool_filter(ctx())); }
const meta_attr* A(const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx(), C(c), a, bd_tool_filter(ctx())); }

rapport_descripteur desc(const meta_attr* a, const meta_attr* lien = nullptr)
{
    rapport_descripteur d;
    d.attr = a;
    d.lien = lien;
    d.options = RDESC_IMPRIME;
    return d;
}

rapport_params* contenu()
{
    /* Inches: no conversion, so that a margin reads back to the same bits. */
    rapport_params* p = rapport_params_nouveau(RAPPORT_POUCES);
    rapport_params_defaut(p);
    rapport_concept t;
    t.pmcomp = C("table");
    rapport_descripteur champ = desc(nullptr);
    champ.genre = RDESC_CHAMP_UTILISATEUR;
    champ.nom = "Price";
    t.descripteurs = {desc(A("table", "nom")), desc(A("table", "notice")), champ};
    rapport_concept c;
    c.pmcomp = C("colonne");
    c.descripteurs = {desc(A("colonne", "nom")), desc(A("table", "nom"), A("colonne", "le_table"))};
    p->concepts = {t, c};
    return p;
}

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

/* 1 when the file's version is accepted and its lines read into `p`. */
int ouvrir(rapport_params* p, const char* nom)
{
    fichier* f = fic_ouvrir_nom(ctx(), nom, FIC_LIRE);
    struct fermer {
        fichier* f;
        ~fermer() { fic_abandonner(ctx(), f); }
    } garde{f};
    version_rec trouvee{}, lu{};
    int index = -1;
    if (!version_fic_lire(f, versions_rapport, 0, &index, &trouvee, &lu, 0)) return 0;
    rapport_lire(f, p, lu.version);
    return 1;
}

void lire_et_recrire(const std::string& o)
{
    rapport_params* p = contenu();
    struct liberer {
        rapport_params* p;
        ~liberer() { rapport_params_detruire(p); }
    } garde{p};
    ecrire_tout("fuzz.rpt", o);
    try {
        erreur_cadre cadre(ctx());
        if (!ouvrir(p, "fuzz.rpt")) return;
    } catch (const erreur_qor&) {
        /* A file cut short is refused by a raise: an answer, not a fault. */
        return;
    }
    /* The header and footer a file holds are read by the page expansion and
    ** shown decoded; a decoded text encodes to a code that decodes the same. */
    for (const std::string* code : {&p->entete_code, &p->pied_code}) {
        const std::string affiche = entete_decoder(*code);
        if (entete_decoder(entete_coder(affiche)) != affiche) std::abort();
        entete_valeurs v;
        size_t curseur = 0;
        while (curseur < code->size()) {
            char alignement = 0;
            size_t avant = curseur;
            entete_segment_developper(&alignement, *code, &curseur, v);
            if (curseur <= avant) std::abort();
        }
    }
    p->fichier = fic_ref_creer(ctx(), "un.rpt");
    rapport_ecrire(p);
    rapport_params* q = contenu();
    struct liberer_q {
        rapport_params* q;
        ~liberer_q() { rapport_params_detruire(q); }
    } garde_q{q};
    /* What the writer wrote, the reader reads, and it writes the same again. */
    if (!ouvrir(q, "un.rpt")) std::abort();
    q->fichier = fic_ref_creer(ctx(), "deux.rpt");
    rapport_ecrire(q);
    if (lire_tout("un.rpt") != lire_tout("deux.rpt")) std::abort();
}

fuzz_programme::essai preparer()
{
    rapport_params* p = contenu();
    p->fichier = fic_ref_creer(ctx(), "entete.rpt");
    rapport_ecrire(p);
    rapport_params_detruire(p);
    /* The five lines of the version record. */
    std::string tout = lire_tout("entete.rpt"), entete;
    size_t fin = 0;
    for (int i = 0; i < 5 && fin != std::string::npos; ++i) fin = tout.find('\n', fin + (i ? 1 : 0));
    if (fin != std::string::npos) entete = tout.substr(0, fin + 1);
    return [entete](const uint8_t* donnees, size_t taille) {
        std::string o(reinterpret_cast<const char*>(donnees), std::min<size_t>(taille, 64 * 1024));
        lire_et_recrire(o);
        lire_et_recrire(entete + o);
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}

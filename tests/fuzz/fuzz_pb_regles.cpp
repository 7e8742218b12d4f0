/*
** libFuzzer target: the Prototype Builder's rewriting of rule calls in the
** business-rule statements of a model (EXECUTE / CHECK and their other
** forms).  Any statement must come back unchanged or as one commented call
** of a rule function the tables hold, ending with its line end, and the
** parameter list read for it must stay within its 240 characters.
*/
#include "addins/pbuilder/pb_int.h"
#include "platform/base/edc.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdlib>
#include <cstring>
#include <string>

/* The add-in's cells that the rewriting reads. */
pb_contexte g_pb;
hmem gen_fonction, gen_contrainte, gen_parametre;
char mots_cles_verifier[3][12] = {"CHECK", "VERIFIER", "****"};
char mots_cles_executer[3][12] = {"EXECUTE", "EXECUTER", "****"};

namespace {

/* One rule function a_by_b (f_ab), one constraint c (ck_c), a parameter list for each. */
void tables_remplir()
{
    g_pb.ctx = edc_init(0, nullptr);
    vec_allouer(g_pb.ctx, &gen_fonction, 0, sizeof(gen_fonction_ligne), 4, 4);
    vec_allouer(g_pb.ctx, &gen_contrainte, 0, sizeof(gen_contrainte_ligne), 4, 4);
    vec_allouer(g_pb.ctx, &gen_parametre, 0, sizeof(gen_parametre_ligne), 4, 4);
    gen_fonction_ligne f{};
    std::strcpy(f.premiere_partie, "a");
    std::strcpy(f.seconde_partie, "b");
    std::strcpy(f.nom_code, "f_ab");
    gen_ajouter(gen_fonction, f);
    gen_contrainte_ligne c{};
    std::strcpy(c.nom, "c");
    std::strcpy(c.nom_code, "ck_c");
    gen_ajouter(gen_contrainte, c);
    gen_parametre_ligne p{};
    p.genre = 2;
    std::memset(p.parametres, 'x', sizeof p.parametres - 1);
    p.parametres[10] = ',';
    gen_ajouter(gen_parametre, p);
    p.genre = 1;
    std::strcpy(p.parametres, "ref long n, string s");
    gen_ajouter(gen_parametre, p);
    /* The tables live for the whole run: given back at its end, so that the
    ** leak check at exit reports only what a rewriting leaves behind. */
    std::atexit([] {
        for (hmem v : {gen_fonction, gen_contrainte, gen_parametre}) vec_liberer(g_pb.ctx, v);
    });
}

bool finit_par(const std::string& s, const std::string& fin)
{
    return s.size() >= fin.size() && s.compare(s.size() - fin.size(), fin.size(), fin) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static const bool prets = (tables_remplir(), true);
    (void)prets;
    /* The generators hand a line of at most 499 characters in a 500-byte work area. */
    char ligne[500];
    const size_t n = taille < sizeof ligne - 1 ? taille : sizeof ligne - 1;
    std::memcpy(ligne, donnees, n);
    ligne[n] = 0;
    const std::string avant = ligne;
    regle_appel_commenter(ligne, 1);
    verifier(strnlen(ligne, sizeof ligne) < sizeof ligne);
    const std::string apres = ligne;
    if (apres != avant) {
        verifier(apres.rfind("//  if f_ab(", 0) == 0 || apres.rfind("//  if ck_c(", 0) == 0);
        verifier(finit_par(apres, ") = FALSE then return FALSE\n"));
    }
    verifier(std::strlen(regle_parametres_lire(avant.c_str(), 1)) <= 240);
    verifier(std::strlen(regle_parametres_lire(avant.c_str(), 2)) <= 240);
    return 0;
}

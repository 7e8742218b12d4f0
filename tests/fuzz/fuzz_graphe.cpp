/*
** libFuzzer target: graph cache files.  The first byte's low bit chooses
** whether the rest is a whole file (prefix and environment line included)
** or what follows them, which the target then writes first, so that the
** header, the tables and the chains are reached at once.  Any bytes must be
** refused or loaded, never read past, and a load must leave the heap as it
** found it when it fails (here: names with the low bit set never resolve);
** a loaded graph is freed block by block and the heap must end empty.
*/
#include "repository/store/mo_graph.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr char PREFIXE[] = "FUZZGRPH";

std::vector<uint32_t> charges;

void commande(mo_gs* gs, uint32_t c, void*, void* param)
{
    if (c == MO_GRAPH_PREFIXE_LIRE) {
        char p[8];
        mo_graph_read(gs, p, 8);
        if (std::memcmp(p, PREFIXE, 8)) *static_cast<int*>(param) = 0;
    } else if (c == MO_GRAPH_RESOUDRE) {
        auto* r = static_cast<mo_gl_ext*>(param);
        if (!(r->nom & 1)) {
            r->resultat = r->nom;
            r->resolu = 1;
        }
    } else if (c == MO_GRAPH_FIN_LOAD) {
        for (uint32_t i = 0; uint32_t h = mo_gl_i_to_int(gs, i); ++i) charges.push_back(h);
    }
}

uint32_t vivants(mo_tas* t)
{
    uint32_t n = 0;
    mo_enum e;
    mo_enum_debut(&e, t);
    while (mo_enum_suivant(&e)) ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = edc_init(0, nullptr);
    static mo_tas* tas = mo_tas_creer(ctx, 64, 256, 20, 64, 6);
    static const std::string chemin = fichier_de_travail("fuzz_graphe", ".bin");
    if (taille < 1) return 0;
    /* The environment line as the writer puts it, read back from a save of nothing. */
    static std::string entete = [] {
        fichier* f = fic_ouvrir_nom(ctx, chemin.c_str(), FIC_CREER);
        mo_graph_save(tas, f, [](mo_gs* gs, uint32_t c, void*, void*) {
            if (c == MO_GRAPH_PREFIXE) mo_graph_write(gs, PREFIXE, 8);
        }, nullptr);
        fic_fermer(ctx, f);
        std::string s;
        if (FILE* in = std::fopen(chemin.c_str(), "rb")) {
            int ch;
            while ((ch = std::fgetc(in)) != EOF && ch != '\n') s += char(ch);
            s += '\n';
            std::fclose(in);
        }
        return s;
    }();
    if (FILE* out = std::fopen(chemin.c_str(), "wb")) {
        if (!(donnees[0] & 1)) std::fwrite(entete.data(), 1, entete.size(), out);
        std::fwrite(donnees + 1, 1, taille - 1, out);
        std::fclose(out);
    }
    fichier* f = fic_ouvrir_nom(ctx, chemin.c_str(), FIC_LIRE);
    charges.clear();
    bool leve = false;
    try {
        erreur_cadre cadre(ctx);
        if (mo_gs* gs = mo_graph_load_init(tas, f, commande, nullptr)) mo_graph_load(gs);
    } catch (const erreur_qor& e) {
        verifier(e.code == ERR_FICHIER_LIRE);
        leve = true;
    }
    fic_fermer(ctx, f);
    verifier(!leve || vivants(tas) == 0);
    verifier(vivants(tas) == charges.size());
    for (uint32_t h : charges) mo_free(tas, h);
    verifier(vivants(tas) == 0);
    return 0;
}

/*
** libFuzzer target: the graph cache of repository databases.  The first
** byte's low bit chooses whether the rest is a whole cache file or what
** follows its prefix (the meta-model's stamp and magic) and environment
** line, which the target then writes first, so that the graph, the names of
** outside references and the lists that follow reach the repository's
** reader at once.  The target seals the file as the writer does, so that
** the seal never stops the input.  A database on the program's meta-model
** is then opened from it: whatever the bytes, the open must load or build
** a database that has its binding and classes, never crash or leak, and
** the release must give back every block.
*/
#include "platform/base/crc32.h"
#include "platform/base/edc.h"
#include "platform/base/endian.h"
#include "platform/base/mm.h"
#include "repository/api/bd.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_lier.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

contexte_module* ctx;
bd_base* courante;
std::string nom_cache;
std::vector<uint8_t> entete;
std::filesystem::path dossier;

/* Cache files are named relative to the current folder: this run's own
** while the engine works, the fuzzer's again before it writes its corpus. */
struct dans_le_dossier {
    std::filesystem::path origine = std::filesystem::current_path();
    dans_le_dossier() { std::filesystem::current_path(dossier); }
    ~dans_le_dossier() { std::filesystem::current_path(origine); }
};

void initialiser()
{
    ctx = edc_init(0, nullptr);
    bd_init(ctx, &courante);
    bd_tool_filter_set(ctx, 3);
    meta_load(ctx, META_ID_IMAGE, meta_callbacks, nullptr);
    dossier = fichier_de_travail("fuzz_cache_graphe", "");
    std::filesystem::create_directories(dossier);
    dans_le_dossier ici;
    bd_creation c{};
    c.cache = 1;
    data_base_liberer(data_base_creer(ctx, nullptr, 0, &c));
    nom_cache = c.fichier_cache;
    std::ifstream in(nom_cache, std::ios::binary);
    std::vector<uint8_t> o{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    /* The prefix, then the environment line up to its line feed. */
    size_t fin = 8;
    while (fin < o.size() && o[fin] != '\n') ++fin;
    entete.assign(o.begin(), o.begin() + long(std::min(fin + 1, o.size())));
}

} // namespace

/* The context and meta-model kept from input to input live for the whole
** run, by handle, which the leak sanitizer cannot follow at exit; what each
** open leaves behind is counted in the base library's own blocks instead. */
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static const bool pret = (initialiser(), true);
    (void)pret;
    if (taille < 1) return 0;
    dans_le_dossier ici;
    std::vector<uint8_t> o;
    if (!(donnees[0] & 1)) o = entete;
    o.insert(o.end(), donnees + 1, donnees + taille);
    uint8_t sceau[4];
    ecrire_le32(sceau, crc32_calculer(o.data(), o.size()));
    o.insert(o.end(), sceau, sceau + 4);
    {
        std::ofstream out(nom_cache, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(o.data()), std::streamsize(o.size()));
    }
    size_t avant = mm_nb_blocs();
    bd_creation c{};
    bd_base* b = data_base_creer(ctx, nullptr, 0, &c);
    verifier(b && b->racine && b->lien && b->lien->cl_projet);
    data_base_liberer(b);
    verifier(mm_nb_blocs() == avant);
    return 0;
}

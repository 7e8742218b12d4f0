/*
** libFuzzer target: repository images.  The first byte chooses whether the
** load has a conversion callback (one that keeps every changed type in
** record buffers and reads them all back in request 2); the rest is the
** image, read from a file into a database on the program's meta-model.
** Any bytes must load or raise, never crash, write astray or leak, and a
** load that raises must leave the database as it was.
**
** A load runs whole, validation included, but never commits: once the
** validation has passed, one more error entry fails its end, so that the
** loader rolls it back and the database stays empty for the next input,
** which is far faster than making a new database each time.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "repository/api/bd.h"
#include "repository/store/db.h"
#include "repository/store/mo_tas.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

contexte_module* ctx;
bd_base* courante;
bd_base* base;

int32_t tout_lire(uint32_t requete, void*, const meta_type*, const meta_type*, bd_valeur*)
{
    if (requete != BD_CVT_FIN) return 0;
    bdls_enum ec;
    bdls_comp* c = nullptr;
    bdls_enum_comp_debut(ctx, &ec, &c);
    while (bdls_enum_comp_suivant(ctx, &ec)) {
        bdls_enum er;
        bdls_enreg* r = nullptr;
        bdls_enum_rec_debut(ctx, &er, c, &r);
        while (bdls_enum_rec_suivant(ctx, &er)) {
            ii occ{};
            bdls_ii_from_rec(ctx, &occ, r);
            bdls_enum ea;
            bdls_attr* a = nullptr;
            bdls_enum_attr_debut(ctx, &ea, c, &a, BDLS_SEL_TAMPON);
            while (bdls_enum_attr_suivant(ctx, &ea)) {
                bd_valeur v{};
                bdls_consulter(ctx, r, a, &v);
                bd_mem_incr_decr(ctx, &v, 0);
            }
        }
    }
    return 0;
}

constexpr int32_t ACCEPTE = 0x7FFF;   /* the entry that marks a load the validation accepted */
bd_trap_proc valider_avant = nullptr;

void refuser_apres_validation(bd_base* b)
{
    reinterpret_cast<void (*)(bd_base*)>(valider_avant)(b);
    if (!b->log_erreurs) bd_log_add_err_warn(b, 0, ACCEPTE, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
}

/* The blocks the database's heap keeps for its layout once it has grown
** (a chunk's record, a block of entries) until a compaction gives them
** back: a large input leaves them to the next one, as a long session
** does; they are the heap's, not a leak of the load. */
size_t blocs_du_tas()
{
    const mo_tas* t = base->bd->tas;
    return size_t(t->tot_chunk) + t->nb_sub_cur;
}

uint32_t nb_projets()
{
    ii p{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COMP, nullptr, bd_pmcomp_from_nom_tf(ctx, "projet", 3), &p);
    uint32_t n = 0;
    while (ii_enum_suivant(&e)) ++n;
    ii_enum_fin(&e);
    bd_log_rollback(base);
    return n;
}

} // namespace

/* The database kept from input to input holds its blocks by handle, which
** the leak sanitizer cannot follow; leaks are counted here instead, in the
** base library's own blocks, after every load that failed. */
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    /* The image goes to a file in memory: a file on disk costs more than the load. */
    static int fd = memfd_create("fuzz_image", 0);
    static std::string chemin = [] {
        ctx = edc_init(0, nullptr);
        bd_init(ctx, &courante);
        bd_tool_filter_set(ctx, 3);
        meta_load(ctx, META_ID_IMAGE, meta_callbacks, nullptr);
        base = data_base_creer(ctx, nullptr, 0, nullptr);
        bd_trap_add(ctx, BD_TRAP_LOG_VALIDER, bd_trap_fn(&refuser_apres_validation), &valider_avant);
        /* The first walk of a concept makes what later walks keep in the
        ** heap: made here, so that every input finds it made. */
        nb_projets();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    if (taille < 1) return 0;
    verifier(fd >= 0 && ftruncate(fd, 0) == 0);
    verifier(pwrite(fd, donnees + 1, taille - 1, 0) == ssize_t(taille - 1));

    size_t avant = mm_nb_blocs() - blocs_du_tas();
    uint32_t objets = base->bd->tas->nb_mm_alloc;
    fichier* f = fic_ouvrir_nom(ctx, chemin.c_str(), FIC_LIRE);
    try {
        bd_charger(base, f, donnees[0] & 1 ? &tout_lire : nullptr, nullptr, nullptr);
        verifier(false);   /* no load commits */
    } catch (const erreur_qor& e) {
        /* A model the validation refused (or accepted) leaves its error log
        ** for the caller's report, until the next transaction begins. */
        if (e.code == BD_ERR_VALIDATION) {
            bd_log_debut_nommer(base, nullptr);
            bd_log_rollback(base);
        }
    }
    fic_abandonner(ctx, f);
    verifier(base->trans_etat == BD_ETAT_AUCUNE);
    verifier(mm_nb_blocs() - blocs_du_tas() == avant);
    /* Nor may a load leave an object of its own in the heap. */
    verifier(base->bd->tas->nb_mm_alloc == objets);
    verifier(nb_projets() == 0);
    return 0;
}

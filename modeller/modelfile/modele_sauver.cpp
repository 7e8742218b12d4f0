/*
** modeller/modelfile/modele_sauver.cpp  --  a model written to a model file, through a temporary file
**
** The new file is written in full under a unique name beside the old one,
** closed, synced and only then renamed over it (the base library's safe
** replace, which also follows a symbolic link to the file it names).  A
** failure at any point, a cancel included, deletes the temporary and
** leaves the old file byte-identical; a file that did not exist before
** does not exist after.  What a save writes is a selection: the project's
** own occurrences and the model's, not those of the project's other models.
**
** Typical save: 2,000 tables select in a few ms; the image is most of the
** cost; the framing writes five small headers and patches four words.
**
** Interface (modele_fic.h):  modele_sauver_fic, modele_sauver, db_ecrire, modele_selection_defaut,
**     modele_chunks_selectionner, sauver_format_ancien
** Calls:  section.cpp, version.cpp, sections_modele.cpp, udf/ (the older format's downgrade),
**         repository (bd_sauver, selection sets, chunks),
**         platform/base (fic)
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/modelfile/udf/udf_cibles.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"

#include <cstring>
#include <unordered_map>

uint32_t sauver_format_ancien = 0;

namespace {

void version_ecrivain(fichier* f, void* rec) { version_rec_ecrire(f, static_cast<const version_rec*>(rec)); }

/* The sections, in their one order. */
void sections_ecrire(fichier* f, uint32_t liste, section_ecrivain ecrivain, void* donnees, modele_fic_contexte* c)
{
    version_rec rec{};
    version_rec_init(&rec, liste);
    section_ecrire(f, "VERSION", &version_ecrivain, &rec);
    if (!voisin::conversion_off()) section_ecrire(f, "CVT", &cvt_ecrire, nullptr);
    section_ecrire(f, "APPL", ecrivain ? ecrivain : &appl_ecrire, donnees);
    c->version_trouvee = &rec;
    a_la_sortie oublier([&] { c->version_trouvee = nullptr; });
    mf::progression progres(c, 1);
    section_ecrire(f, "DB", &db_ecrire, c);
}

/* The chunk an occurrence lies in: the first loaded chunk up its owner
** links (a diagram schema's owner is its parent schema, as the store has
** it).  A model's root schema is a chunk of its own, which the store's own
** answer (the project, or none) does not tell; this walk does.  Owners
** already met are remembered: a model's thousands of columns share a few. */
class chunks {
public:
    explicit chunks(bd_base* base)
        : base_(base), schema_(mf::comp("repres_velq")), represent_(mf::comp_si("represent")),
          diagramme_(mf::attr("repres_velq", "est_diagramme")), su_(mf::attr("repres_velq", "le_repres_velq_su")),
          role_(mf::attr_si("represent", "le_role"))
    {
    }

    db_objet de(const ii& occ)
    {
        if (bdut_is_chunk(base_, &occ)) return occ.objet;
        ii x = occ, y{};
        if (!proprietaire(x, &y)) return 0;
        auto it = memo_.find(y.objet);
        if (it != memo_.end()) return it->second;
        db_objet c = 0, premier = y.objet;
        x = y;
        /* An owner chain is short; the bound only stops a loop a damaged model could hold. */
        for (int n = 0; n < 64 && !c; ++n) {
            if (bdut_is_chunk(base_, &x)) c = x.objet;
            else if (!proprietaire(x, &y)) break;
            else x = y;
        }
        memo_[premier] = c;
        return c;
    }

private:
    bool proprietaire(const ii& x, ii* y)
    {
        const meta_comp* c = ii_to_pmcomp(base_, x.objet);
        const meta_attr* lien = c ? c->pmetoile : nullptr;
        if (c == schema_) {
            bd_valeur d{};
            bdut_consulter(base_, &x, diagramme_, &d);
            uint32_t oui = 0;
            std::memcpy(&oui, bd_val(&d), std::min<size_t>(sizeof oui, d.type ? d.type->longueur : 0));
            ii parent{};
            if (!(d.flags & BD_VAL_NUL) && oui && bdut_join(base_, &x, su_, &parent)) {
                *y = parent;
                return true;
            }
        } else if (c == represent_ && role_ && bdut_join(base_, &x, role_, y)) {
            return true;
        }
        return lien && bdut_join(base_, &x, lien, y) != 0;
    }

    bd_base* base_;
    const meta_comp* schema_, *represent_;
    const meta_attr* diagramme_, *su_, *role_;
    std::unordered_map<db_objet, db_objet> memo_;
};

bool dans(db_objet chunk, const ii* a, const ii* b)
{
    return chunk && ((a && !ii_est_nul(a) && a->objet == chunk) || (b && !ii_est_nul(b) && b->objet == chunk));
}

}  // namespace

void modele_chunks_selectionner(bd_selection* selection, const ii* a, const ii* b)
{
    bd_base* base = selection->base;
    contexte_module* ctx = base->ctx;
    chunks ch(base);
    if (dans(ch.de(*a), a, b)) bd_select_one(selection, a, 0);
    const meta_comp* ca = ii_to_pmcomp(base, a->objet);
    for (void* p : meta_composantes) {
        const meta_comp* c = static_cast<const meta_comp*>(p);
        const meta_attr* etoile = c ? c->pmetoile : nullptr;
        const meta_comp* dest = etoile && etoile->pmdir ? etoile->pmdir->pmcomp_dest : nullptr;
        if (!dest || (dest != ca && !bd_pmcomp_is_under_pmc2(ctx, ca, dest))) continue;
        /* Under a schema, the walk takes in the schemas below it too. */
        ii x{};
        ii_enum e;
        ii_enum_debut(base, &e, II_ENUM_COMP, a, c, &x);
        while (ii_enum_suivant(&e))
            if (dans(ch.de(x), a, b)) bd_select_one(selection, &x, 0);
        ii_enum_fin(&e);
    }
}

void modele_selection_defaut(bd_selection* selection, void* donnees)
{
    auto* c = static_cast<modele_fic_contexte*>(donnees);
    const ii* modele = ii_est_nul(&c->modele) ? nullptr : &c->modele;
    if (!ii_est_nul(&c->projet)) modele_chunks_selectionner(selection, &c->projet, modele);
    if (modele) modele_chunks_selectionner(selection, modele, nullptr);
}

void db_ecrire(fichier* f, void* donnees)
{
    auto* c = static_cast<modele_fic_contexte*>(donnees);
    bd_base* base = data_base_courante(mf::ctx());
    if (!base) raise_erreur_avec_msg(mf::ctx(), ERR_PRECONDITION, "a save without a current database");
    bd_selection selection{};
    bd_select_begin(base, &selection);
    a_la_sortie fin([&] { bd_select_end(&selection); });
    if (c->selection) c->selection(&selection, c->selection_donnees);
    else modele_selection_defaut(&selection, c);
    if (sauver_format_ancien) bd_sauver_dic(base, f, 0, 0, &selection, c->progress);
    else bd_sauver(base, f, 0, 0, &selection, c->progress);
}

void modele_sauver(const char* nom, uint32_t liste, section_ecrivain ecrivain, void* donnees,
                   modele_fic_contexte* contexte)
{
    contexte_module* ctx = mf::ctx();
    fichier* f = fic_ouvrir_nom(ctx, nom, FIC_CREER);
    try {
        sections_ecrire(f, liste, ecrivain, donnees, contexte);
    } catch (...) {
        fic_abandonner(ctx, f);
        throw;
    }
    fic_fermer(ctx, f);
}

int modele_sauver_fic(const char* nom, uint32_t liste, section_ecrivain ecrivain, void* donnees,
                      modele_fic_contexte* contexte)
{
    contexte_module* ctx = mf::ctx();
    hmem ref = fic_ref_creer(ctx, nom);
    a_la_sortie liberer([&] {
        mm_decr_refc(ctx, ref);
        sauver_format_ancien = 0;
    });
    erreur_cadre cadre(ctx);
    try {
        /* A new file goes through a temporary name too: a save that fails
        ** leaves no half-written model under the user's name. */
        auto ecrire = [&] {
            fic_ecrire_par_echange(ctx, ref, [&](fichier* f) { sections_ecrire(f, liste, ecrivain, donnees, contexte); });
        };
        /* An older format holds less: the model is brought down to it in a
        ** transaction undone once the file is written. */
        bd_base* descente = sauver_format_ancien && !bd_get_echange_dic(ctx) && contexte && !ii_est_nul(&contexte->modele)
                                ? data_base_courante(ctx) : nullptr;
        if (descente) {
            bd_log_debut_nommer(descente, nullptr);
            try {
                specs_physiques_migrer(descente, &contexte->modele);
                ecrire();
            } catch (...) {
                bd_log_rollback_refresh(descente);
                throw;
            }
            bd_log_rollback_refresh(descente);
        } else {
            ecrire();
        }
        on_error_pop(ctx, &cadre);
        return 1;
    } catch (const erreur_qor& e) {
        on_error_pop(ctx, &cadre);
        if (e.code == ERR_ANNULE) {
            cadre.remettre();
            return 0;
        }
        if ((e.code & 0xFF00) == 0x500) {
            fic_afficher_erreur(ctx, &e);
            cadre.remettre();
            return 0;
        }
        throw;
    }
}

/*
** modeller/modelfile/schema_fichier.cpp  --  Copy Schemas to File of a whole root hierarchy, straight from its database
**
** A root schema and everything below it are saved into a new model file
** without copying a single occurrence: the save's selection takes the
** project and the schema with what belongs to their two chunks, then drops
** the components of other models, the user-field definitions of concepts
** this view does not show, and (unless "Copy all project occurrences")
** the DBMS definitions and common items that nothing selected uses.
**
** Interface (schema_fichier.h):  schema_fichier_copier, schema_fichier_selectionner,
**             objets_inutiles_concept, objets_inutiles_parcourir, selection_inutiles_cb
** Calls:      modele_sauver.cpp (the save and its chunk walk), schema_op.cpp (the error
**             policy), repository/ (selection sets, preload)
*/
#include "modeller/modelfile/schema_fichier.h"
#include "modeller/modelfile/schema_fichier_int.h"
#include "modeller/modelfile/modelfile_int.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// These values are the requests avancer switches on in schema_fichier_progres.cpp, which declares
// its own copy, so a number changed here must change there too.
enum : int { ATTENTE_DEBUT = 8, ATTENTE_FIN = 10 };
constexpr uint32_t TITRE_FICHIER = 2;
constexpr uint32_t DELAI_PRECHARGER_MS = 5000;

// Two nulls do not count as equal, which schema_fichier_selectionner relies on when a model has no
// chunk.
bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

// The enumerator writes each occurrence into x, and the copies make a snapshot, so a caller may
// deselect what it is walking over.
std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* lien)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, occ, lien, &x);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

// A null value gives 0, and at most four bytes are copied, so a shorter type fills only part of
// the zeroed result.
uint32_t entier_de(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type ? v.type->longueur : 0));
    return n;
}

}  // namespace

void objets_inutiles_concept(bd_base* base, const ii* proprietaire, const meta_attr* lien, inutiles_decision decision,
                             void* donnees)
{
    const meta_comp* comp = lien->pmcomp;
    if (!comp || !comp->pmetoile) return;
    /* Collected first: dropping one changes the owner's list being walked. */
    std::vector<ii> occs;
    ii q{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COMP, proprietaire, comp, &q);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&q)) occs.push_back(q);
    ii_enum_fin(&e);
    for (const ii& o : occs) {
        // A nonzero answer to question 0 settles the case, and neither the links nor question 2
        // are looked at.
        if (decision(&o, donnees, 0)) continue;
        bool utilise = false;
        // One used link is enough to keep the occurrence. With no links at all question 1 is not
        // asked, and the occurrence is dropped.
        for (const ii& x : membres(base, &o, lien))
            if (decision(&x, donnees, 1)) {
                utilise = true;
                break;
            }
        if (!utilise) decision(&o, donnees, 2);
    }
}

// The links are handled in the order given, so a later concept is judged on what the drops for the
// earlier ones left.
void objets_inutiles_parcourir(bd_base* base, const ii* proprietaire, inutiles_decision decision, void* donnees, ...)
{
    std::vector<const meta_attr*> liens;
    va_list ap;
    va_start(ap, donnees);
    while (const meta_attr* a = va_arg(ap, const meta_attr*)) liens.push_back(a);
    va_end(ap);
    for (const meta_attr* a : liens) objets_inutiles_concept(base, proprietaire, a, decision, donnees);
}

// Nothing is kept beforehand, and an occurrence is used when it is itself still in the selection.
// The walk ignores what question 2 returns.
int selection_inutiles_cb(const ii* occ, void* donnees, int question)
{
    auto* selection = static_cast<bd_selection*>(donnees);
    switch (question) {
    case 0:
        return 0;
    case 1:
        return int(bd_select_find(selection, occ));
    default:
        bd_deselect_one(selection, occ, 1);
        return 0;
    }
}

// Runs in two stages: both chunks are taken in first, then the unwanted occurrences are taken out
// one by one.
void schema_fichier_selectionner(bd_selection* selection, void* donnees)
{
    auto* r = static_cast<schema_op_rec*>(donnees);
    bd_base* b = selection->base;
    contexte_module* ctx = b->ctx;
    modele_chunks_selectionner(selection, &r->projet_source, &r->schema_source);
    modele_chunks_selectionner(selection, &r->schema_source, nullptr);

    ii chunk_schema{};
    bdut_get_chunk(b, &r->schema_source, &chunk_schema);
    for (const ii& k : membres(b, &r->projet_source, mf::attr("projet", "les_composante"))) {
        ii modele{}, chunk{};
        if (bdut_join(b, &k, mf::attr("composante", "le_represent"), &modele)) bdut_get_chunk(b, &modele, &chunk);
        // With the project P and the schema's chunk S, a component whose model lies in P or S
        // stays, and one in another chunk T goes. A component without a model leaves chunk null,
        // matches neither and goes as well.
        if (!meme(chunk, r->projet_source) && !meme(chunk, chunk_schema)) bd_deselect_one(selection, &k, 1);
    }
    const uint32_t filtre = bd_tool_filter(ctx);
    for (const ii& d : membres(b, &r->projet_source, mf::attr("projet", "les_caracter_cplt"))) {
        uint32_t no = entier_de(b, &d, mf::attr("caracter_cplt", "no_composante"));
        // A definition whose concept number is not found under the current tool filter is dropped.
        if (!bd_pmcomp_from_numero_tf(ctx, no, filtre)) bd_deselect_one(selection, &d, 1);
    }
    // This comes last because use is judged on the selection as the drops above left it. The
    // closing null is cast since va_arg reads it back as a pointer.
    if (!r->copier_tout)
        objets_inutiles_parcourir(b, &r->projet_source, &selection_inutiles_cb, selection,
                                  mf::attr("sgbd", "les_repres_velq"), mf::attr("item_commun", "les_colonne"),
                                  static_cast<const meta_attr*>(nullptr));
}

void schema_fichier_copier(schema_op_rec* r)
{
    contexte_module* ctx = mf::ctx();
    bd_base* b = r->base_source;
    data_base_switch(b);
    std::unique_ptr<erreur_qor> echec;
    erreur_cadre cadre(ctx);
    try {
        // Declared inside the try, so the progress display is closed by the unwinding before the
        // handler below reports anything.
        sfic::progression p(TITRE_FICHIER);
        wait_rec* w = p.attente();
        p.etape(SOP_ETAPE_SELECTION);
        // The negative total makes the indicator indeterminate.
        wait_exec(w, ATTENTE_DEBUT, -2);
        {
            bd_progress_garde precharger(ctx, BD_TXT_UPDATE, 0, DELAI_PRECHARGER_MS);
            bd_preload(b, &r->schema_source, 1);
            bd_preload(b, &r->projet_source, 0);
        }
        wait_exec(w, ATTENTE_FIN);

        p.etape(SOP_ETAPE_SAUVER);
        modele_fic_contexte c{};
        modele_fic_contexte_init(&c, &r->projet_source, &r->schema_source);
        // The save calls this back with r to fill its selection, so r must stay valid until
        // modele_sauver_fic returns.
        c.selection = &schema_fichier_selectionner;
        c.selection_donnees = r;
        c.progress = w;
        bd_valeur mdp{};
        bdut_consulter(b, &r->schema_source, mf::attr("repres_velq", "mot_passe_lec"), &mdp);
        // Runs when the block is left, so the password value outlives the save that is given its
        // address, even if that save throws.
        a_la_sortie rendre([&] { bd_mem_incr_decr(ctx, &mdp, 0); });
        data_base_switch(b);
        const bool sans = mdp.flags & BD_VAL_NUL;
        // A false return is recorded as a cancel, and schema_operation then returns 0.
        if (!modele_sauver_fic(r->nom_sauver.c_str(), versions_modele[0], &appl_ecrire, sans ? nullptr : &mdp, &c))
            r->message = SOP_MSG_ANNULE;
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        // The frame is popped before the error policy runs, as it is on the normal path.
        on_error_pop(ctx, &cadre);
        // An error the policy did not handle is kept as a copy and thrown at the end, once the
        // file name is cleared and the source base is current again.
        if (!schema_op_erreur(r, e.code)) echec = std::make_unique<erreur_qor>(e);
        cadre.remettre();
    }
    r->nom_sauver.clear();
    data_base_switch(b);
    if (echec) throw *echec;
}

/*
** modeller/modelfile/schema_deplacer.cpp  --  the work of Detach, Attach and the partial copies
**
** The schema (its hierarchy down to the levels asked, its diagrams and
** graphics, the objects its root owns at project level, and all project
** occurrences on request) is collected into the occurrence-copy engine, the
** selection is completed along the links with a handler that knows which
** links lead out of the schema, then copied into the target.  The copy is
** then finished in the target: super links recorded or resolved, owners,
** passwords, names, diagram display; both databases commit, or both roll
** back.  A validation hook repairs what a copy into a populated project
** duplicates (names, keys) and reports the rest.  Automatic propagation is
** off for the whole run.
**
** Interface (schema_op.h):  schema_detacher_executer, schema_copie_valider, schema_liens_super,
**                           projet_noms_filtre
*/
#include "modeller/modelfile/copie_occ.h"
#include "modeller/modelfile/fichier_modele.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/modelfile/schema_fichier_int.h"
#include "modeller/modelfile/schema_op.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/integration/engine/integ.h"
#include "modeller/integration/integration.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Pairs a concept with the link from one of its occurrences to the counterpart in the
// super-schema. The null pair ends the table: the loops below test only the concept's name, so it
// must stay last. A new row takes effect in super_memoriser, super_rattacher and
// ident_pont_generer at once.
const schema_lien_super schema_liens_super[] = {
    {"action", "le_action_su"},         {"block_config", "le_block_config_su"}, {"choix", "le_choix_su"},
    {"colonne", "le_colonne_su"},       {"combinaison", "le_combinaison_su"},   {"contrainte", "le_contrainte_su"},
    {"direction", "le_direction_su"},   {"file", "le_file_su"},                 {"part", "le_part_su"},
    {"procedure", "le_procedure_su"},   {"rg_table", "le_rg_table_su"},         {"rollback_seg", "le_rollback_seg_su"},
    {"sequence", "le_sequence_su"},     {"stogroup", "le_stogroup_su"},         {"stor_config", "le_stor_config_su"},
    {"svw_format", "le_svw_format_su"}, {"table", "le_table_su"},               {"tablespace", "le_tablespace_su"},
    {"msg_erreur", "le_msg_erreur_su"}, {nullptr, nullptr},
};

namespace {

contexte_module* ctx() { return qor_ctx(); }

const cpt::ref_comp SCHEMA{"repres_velq"}, REPRESENT{"represent"}, DIAGRAMME{"diagramme"},
    COMP_TABLE{"comp_table"}, COMPOSANTE{"composante"}, VAL_CAR_CPLT{"val_car_cplt"};
const cpt::ref_attr SU{"repres_velq", "le_repres_velq_su"}, SO{"repres_velq", "les_repres_velq_so"},
    LE_REPRESENT{"repres_velq", "le_represent"}, DIAGRAMMES{"repres_velq", "les_diagramme"},
    EST_DIAGRAMME{"repres_velq", "est_diagramme"}, TS_SUPER{"repres_velq", "s_ts_super"},
    NOM_LOCAL{"repres_velq", "s_nom_local"}, ROLE{"represent", "le_role"},
    CARACTERES{"projet", "les_caracter_cplt"}, VALEURS_CC{"caracter_cplt", "les_val_car_cplt"},
    COMPOSANTE_ORIGINE{"comp_table", "le_composante_origi"}, COMPOSANTE_MODELE{"composante", "le_represent"},
    EST_MONTRE{"diagramme", "est_montre"}, PROJET_NOM{"projet", "nom"}, PROJET_ALIAS{"projet", "alias"},
    PROJET_NOM_CODE{"projet", "nom_code"}, MP_LEC{"repres_velq", "mot_passe_lec"},
    MP_MAJ{"repres_velq", "mot_passe_maj"}, MP_SUP{"repres_velq", "mot_passe_sup"},
    MP_PREM{"repres_velq", "mp_prem_sauve"};

/* Concepts that a root schema owns at project level (bit set at start). */
constexpr uint32_t COMP_NIVEAU_PROJET = 0x10;
/* Links the closure never follows (their attribute flag). */
constexpr uint32_t ATTR_NON_SUIVI = 0x10;

// Null never matches, not even another null. Only the object number is compared, so both
// identifiers must come from the same database; callers that may hold two databases compare these
// first.
bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

bool outil_dez(const meta_comp* c) { return c && c->outil && std::strcmp(c->outil, "DEZ") == 0; }

bool niveau_projet(const meta_comp* c) { return c && (c->flags & COMP_NIVEAU_PROJET); }

// Compares the tail only: "les_table_so" ends in "_so", while a name shorter than the ending fails
// the length test before any pointer arithmetic.
bool nom_finit(const char* nom, const char* fin)
{
    if (!nom) return false;
    const size_t n = std::strlen(nom), f = std::strlen(fin);
    return n >= f && std::strcmp(nom + n - f, fin) == 0;
}

// Returns a snapshot, so that callers can write links, delete or recurse while they go through the
// result without disturbing an open enumeration. A null link gives an empty list, which lets
// callers pass an attribute that the dictionary may not have.
std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* lien)
{
    std::vector<ii> v;
    if (!lien) return v;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, occ, lien, &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

// Declared ahead because the selection needs it before its definition among the finishing helpers.
const meta_attr* lien_schema(const char* comp);

/* Every concept that passes the program's view (tool bits 1 or 2). */
template <class F>
void concepts_parcourir(F f)
{
    contexte_module* c = ctx();
    const bd_meta_classe* classe = bd_meta_classe_de(c, MC_comp);
    const uint32_t filtre = bd_tool_filter(c);
    for (uint32_t i = 0, n = nb_meta_filtre(c, filtre, classe); i < n; ++i) {
        const auto* comp = static_cast<const meta_comp*>(ptr_meta_filtre(c, filtre, classe, i));
        if (comp && (comp->tool_filter & 0x3)) f(comp);
    }
}

/* The state of one run, for the handlers the engine calls back. */
struct travail {
    schema_op_rec* r;
    copie_occ* c;
    // Filled once the source database is current and before the closure starts, since the handler
    // tests linked occurrences against both.
    ii chunk_projet, chunk_schema;      /* the source project's and the source schema's chunks */
    bool cible_depot;                   /* the target is a repository database */
    bool meme_projet;
    // Filled by hierarchie_collecter, then read twice: before the copy to store window places, and
    // after it to find the counterparts to show or hide.
    std::vector<ii> diagrammes;         /* collected diagrams, in order */
};

// An occurrence without a chunk is refused, because meme rejects null identifiers. What lies in
// the chunk of another schema is thereby kept out of the closure.
bool chunk_admis(travail* t, const ii* occ)
{
    ii chunk{};
    bdut_get_chunk(t->r->base_source, occ, &chunk);
    return meme(chunk, t->chunk_projet) || meme(chunk, t->chunk_schema);
}

// A null flag counts as a diagram schema; only an explicit 0 makes the schema a component set.
// Callers rely on this default to tell the two kinds apart.
bool est_diagramme(bd_base* base, const ii* schema)
{
    bool nul = false;
    const uint32_t v = cpt::lire_entier(base, schema, EST_DIAGRAMME(), &nul);
    return nul || v != 0;
}

/* ---- selection ------------------------------------------------------------------ */

void projet_collecter(travail* t)
{
    schema_op_rec* r = t->r;
    bd_base* b = r->base_source;
    if (t->meme_projet) {
        copie_occ_ajouter(t->c, &r->projet_source, &r->projet_source);
        for (const ii& d : membres(b, &r->projet_source, CARACTERES())) {
            copie_occ_ajouter(t->c, &d, &d);
            for (const ii& v : membres(b, &d, VALEURS_CC())) copie_occ_ajouter(t->c, &v, &v);
        }
        return;
    }
    copie_occ_ajouter_nouveau(t->c, &r->projet_source);
    for (const ii& d : membres(b, &r->projet_source, CARACTERES())) {
        copie_occ_ajouter(t->c, &d, nullptr);
        for (const ii& v : membres(b, &d, VALEURS_CC())) copie_occ_ajouter_nouveau(t->c, &v);
    }
}

// Walks the hierarchy depth first from level 1, taking the schema, its model and its diagrams
// before its sub-schemas.
void hierarchie_collecter(travail* t, const ii& s, uint32_t niveau)
{
    bd_base* b = t->r->base_source;
    copie_occ_ajouter(t->c, &s, nullptr);
    ii modele{};
    if (cpt::lien(b, &s, LE_REPRESENT(), &modele)) copie_occ_ajouter(t->c, &modele, nullptr);
    for (const ii& d : membres(b, &s, DIAGRAMMES())) {
        copie_occ_ajouter(t->c, &d, nullptr);
        t->diagrammes.push_back(d);
    }
    // Zero means no limit. With niveaux = 2, the source schema at level 1 goes on to its children,
    // which are collected at level 2 and stop there; with niveaux = 1 only the source schema
    // itself is taken.
    if (t->r->niveaux && niveau >= t->r->niveaux) return;
    // Bounds the recursion should the sub-schema links ever form a loop.
    if (niveau > 1000) return;
    for (const ii& x : membres(b, &s, SO())) hierarchie_collecter(t, x, niveau + 1);
}

// Takes what the source root owns even when the schema being copied lies deeper in the hierarchy,
// since these objects hang from the root alone.
void objets_racine_collecter(travail* t)
{
    bd_base* b = t->r->base_source;
    concepts_parcourir([&](const meta_comp* c) {
        if (!niveau_projet(c) || !c->pmetoile || !c->nom) return;
        /* The root's link to them ("les_<concept>"), the reverse of their star attribute. */
        for (const ii& o : membres(b, &t->r->racine_source, lien_schema(c->nom))) copie_occ_ajouter(t->c, &o, nullptr);
    });
}

// Adds the project's shared occurrences, concept by concept, then the component sets with their
// models. It must run after the other collectors, because it skips what already carries copy
// information.
void projet_tout_collecter(travail* t)
{
    // Concepts left out of the general sweep. The project, its user fields and their values come
    // from projet_collecter, and schemas with their models are handled separately below, where
    // diagram schemas can be told from component sets.
    static const char* const exclus[] = {"projet", "caracter_cplt", "val_car_cplt", "represent", "composante", "categ_comp",
                                         "correspond", "categ_corresp", "caract", "repres_item_c", "repres_dom", "repres_rep",
                                         "repres_comp", "repres_struct", "repres_type", "repres_velq"};
    schema_op_rec* r = t->r;
    bd_base* b = r->base_source;
    concepts_parcourir([&](const meta_comp* c) {
        if (!outil_dez(c)) return;
        for (const char* n : exclus)
            if (c->nom && std::strcmp(c->nom, n) == 0) return;
        // The enumeration is completed before anything is added, so the engine's registration does
        // not run inside an open enumeration.
        std::vector<ii> objets;
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, II_ENUM_COMP, &r->projet_source, c, &x);
        while (ii_enum_suivant(&e)) objets.push_back(x);
        ii_enum_fin(&e);
        for (const ii& o : objets) {
            // Nonzero information means that the run already knows this occurrence; adding it
            // again could replace the counterpart chosen earlier.
            if (bd_pii_get_info(b, &o)) continue;
            copie_occ_ajouter(t->c, &o, t->meme_projet ? &o : nullptr);
        }
    });
    // A repository target receives no component sets here, in line with the handler, which refuses
    // links to them for such a target.
    if (t->cible_depot) return;
    /* Component sets travel with their models. */
    std::vector<ii> schemas;
    {
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, II_ENUM_COMP, &r->projet_source, SCHEMA(), &x);
        while (ii_enum_suivant(&e)) schemas.push_back(x);
        ii_enum_fin(&e);
    }
    /* Attached back, a component set the target project already holds (by
    ** key, which copies keep) is not brought a second time. */
    std::vector<uint64_t> cles_cible;
    // Keys are gathered only when attaching across projects to a known target project. In the
    // other cases the list stays empty and the search below excludes nothing.
    if (r->mode == SOP_ATTACHER && !t->meme_projet && r->base_cible && !ii_est_nul(&r->projet_cible))
        for (const ii& x : membres(r->base_cible, &r->projet_cible, cpt::ref_attr{"projet", "les_repres_velq"}()))
            cles_cible.push_back(bd_get_ts(r->base_cible, &x));
    for (const ii& s : schemas) {
        // Diagram schemas are not shared project occurrences: the wanted ones came in through the
        // hierarchy, and the others must stay behind.
        if (est_diagramme(b, &s) || bd_pii_get_info(b, &s)) continue;
        if (std::find(cles_cible.begin(), cles_cible.end(), bd_get_ts(b, &s)) != cles_cible.end()) continue;
        ii modele{};
        cpt::lien(b, &s, LE_REPRESENT(), &modele);
        // Within one project the component set and its model stand for themselves, so the copied
        // schema goes on using the existing ones.
        if (t->meme_projet) {
            copie_occ_ajouter(t->c, &s, &s);
            if (!ii_est_nul(&modele)) copie_occ_ajouter(t->c, &modele, &modele);
            continue;
        }
        copie_occ_ajouter(t->c, &s, nullptr);
        if (!ii_est_nul(&modele)) copie_occ_ajouter(t->c, &modele, nullptr);
    }
}

/* The windows' places go into their diagrams, so that the copies open where the sources were. */
void positions_lire(travail* t)
{
    bd_base* b = t->r->base_source;
    const meta_attr* pos = cpt::ref_attr{"diagramme", "pos"}();
    const meta_attr* etat_attr = cpt::ref_attr{"diagramme", "pos_etat"}();
    for (const ii& d : t->diagrammes) {
        fen_repres* f = fen_repres_chercher(b, &d);
        // A diagram without an open window keeps the place already stored in it.
        if (!f || !f->fenetre || !fen_existe(f->fenetre)) continue;
        rect r{};
        uint32_t etat = 0;
        fen_get_pos(f->fenetre, &r, &etat);
        bd_valeur v{};
        v.type = pos->pmtype;
        // Bounded by both the structure and the attribute's length, so neither side is overrun if
        // the two sizes differ.
        std::memcpy(bd_val(&v), &r, std::min<size_t>(sizeof r, v.type->longueur));
        bdut_modifier(b, &d, pos, &v);
        cpt::ecrire_entier(b, &d, etat_attr, etat);
    }
}

/* ---- the closure's handler ------------------------------------------------------- */

const char* const NON_SUIVIS[][2] = {
    {"categ_action", "les_action"},    {"item_commun", "les_repres_item_c"}, {"type_base", "les_repres_type"},
    {"domaine", "les_repres_dom"},     {"structure", "les_repres_struct"},   {"represent", "les_repres_rep_dans"},
    {"represent", "les_repres_rep_pres"}, {"composante", "les_repres_comp"}, {"represent", "les_repres_comp"},
};

// Decides, link by link, whether the closure takes the linked occurrence. It first rejects links
// by name or flag, then resolves where the link finally leads, and judges that end by target and
// chunk. Returning 0 leaves the occurrence out; otherwise it is added and its own links are
// followed in turn.
uint32_t gestionnaire(const ii* source, const meta_attr* lien, const ii* lie, const meta_comp* comp, void* donnees)
{
    (void)source;
    auto* t = static_cast<travail*>(donnees);
    schema_op_rec* r = t->r;
    bd_base* b = r->base_source;
    // Sub and super links would pull in the rest of the hierarchy. Levels are chosen by
    // hierarchie_collecter, and super links are handled after the copy.
    if (nom_finit(lien->nom, "_so") || nom_finit(lien->nom, "_su")) return 0;
    if (lien->flags & ATTR_NON_SUIVI) return 0;
    for (const auto& n : NON_SUIVIS)
        if (lien->pmcomp && lien->pmcomp->nom && std::strcmp(lien->pmcomp->nom, n[0]) == 0 && std::strcmp(lien->nom, n[1]) == 0)
            return 0;
    // y moves along to the occurrence finally reached, while k keeps the concept of the one
    // directly linked. For a comp_table the steps are its original composante, that one's
    // represent, then the schema in le_role.
    ii y = *lie;
    const meta_comp* k = ii_to_pmcomp(b, lie->objet);
    // Records that the schema was reached through a component rather than named by the link
    // itself; the tests on schemas differ for the two cases.
    bool indirect = false;
    // A component table is accepted only from the chunks of the project or the source schema,
    // before its origin is even looked at.
    if (k == COMP_TABLE()) {
        if (!chunk_admis(t, lie)) return 0;
        ii o{};
        cpt::lien(b, lie, COMPOSANTE_ORIGINE(), &o);
        y = o;
        indirect = true;
    }
    if (!ii_est_nul(&y) && ii_to_pmcomp(b, y.objet) == COMPOSANTE()) {
        ii m{};
        cpt::lien(b, &y, COMPOSANTE_MODELE(), &m);
        y = m;
        indirect = true;
    }
    if (!ii_est_nul(&y) && ii_to_pmcomp(b, y.objet) == REPRESENT()) {
        ii s{};
        cpt::lien(b, &y, ROLE(), &s);
        y = s;
    }
    if (!ii_est_nul(&y) && ii_to_pmcomp(b, y.objet) == SCHEMA()) {
        const bool diagramme = est_diagramme(b, &y);
        // A component set is not carried along into a repository, however it was reached.
        if (!diagramme && t->cible_depot) return 0;
        // Reached through a component, a diagram schema is accepted only for a repository target,
        // and in both cases the schema must lie in an admitted chunk.
        if (indirect) {
            if (diagramme && !t->cible_depot) return 0;
            // Reached directly, a diagram schema is refused, and a component set is followed only
            // when the copy goes to a new file; an existing target does not get it through this
            // path.
            if (!chunk_admis(t, &y)) return 0;
        } else if (diagramme || (r->base_cible && !r->nouveau_fichier)) {
            return 0;
        }
    }
    // Diagrams were picked explicitly with the hierarchy, so no link may bring in another one.
    if (k == DIAGRAMME()) return 0;
    // For a link of type CONN_N to a project concept, the direction's reverse end is examined. If
    // its minimum cardinality is 0 the linked occurrence can exist without this link, and it is
    // not pulled in.
    if (lien->pmtype && lien->pmtype->nom && std::strcmp(lien->pmtype->nom, "CONN_N") == 0 && outil_dez(comp)) {
        const meta_dir* d = lien->pmdir;
        const meta_dir* inverse = d ? d->pmdir_dest : nullptr;
        if (d && !(d->flags & 4) && inverse && inverse->card_min == 0) return 0;
    }
    // Towards another project everything that got this far is copied. Within the same project,
    // ordinary schema objects and user-field values are still copied, while shared project
    // concepts go on to the next line.
    if (!t->meme_projet || !outil_dez(k) || k == VAL_CAR_CPLT()) return COPIE_AJOUTER | COPIE_SUIVRE;
    // A shared occurrence of the same project becomes its own counterpart, so copied objects point
    // to the original. It is registered once and its links are not followed.
    if (!ii_est_nul(&y) && bd_pii_get_info(b, &y) == 0) copie_occ_ajouter(t->c, &y, &y);
    return 0;
}

/* ---- finishing --------------------------------------------------------------------- */

bool ts_lire(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    *v = bd_valeur{};
    bdut_consulter(base, occ, a, v);
    return !(v->flags & BD_VAL_NUL);
}

/* The concept's link from a schema to its occurrences ("les_<concept>"). */
const meta_attr* lien_schema(const char* comp)
{
    return shell::attr_si("repres_velq", (std::string("les_") + comp).c_str());
}

/* S1: a detached schema remembers its super-schema and each object's super counterpart by key. */
void super_memoriser(travail* t)
{
    schema_op_rec* r = t->r;
    bd_base* bs = r->base_source;
    bd_base* bc = r->base_cible;
    ii super{};
    if (cpt::lien(bs, &r->schema_source, SU(), &super)) {
        bd_valeur v{};
        if (ts_lire(bs, &super, cpt::ref_attr{"repres_velq", "cle"}(), &v)) bdut_modifier(bc, &r->nouveau_schema, TS_SUPER(), &v);
    }
    for (const schema_lien_super* l = schema_liens_super; l->comp; ++l) {
        const meta_attr* les = lien_schema(l->comp);
        const meta_attr* su = shell::attr_si(l->comp, l->lien);
        const meta_attr* ts = shell::attr_si(l->comp, "ts_super");
        const meta_attr* cle = shell::attr_si(l->comp, "cle");
        // A concept takes part only if the dictionary has its link and both key attributes;
        // otherwise its row is passed over.
        if (!les || !su || !ts || !cle) continue;
        for (const ii& o : membres(bs, &r->schema_source, les)) {
            ii sup{}, homologue{};
            if (!cpt::lien(bs, &o, su, &sup)) continue;
            // An object of the source schema that the selection or the matching left without
            // counterpart has nowhere to record the key.
            copie_occ_pii_get(t->c, &homologue, &o);
            if (ii_est_nul(&homologue)) continue;
            bd_valeur v{};
            if (ts_lire(bs, &sup, cle, &v)) bdut_modifier(bc, &homologue, ts, &v);
        }
    }
}

/* S2: under the target schema; with relink, the recorded keys find their super counterparts again. */
void super_rattacher(travail* t)
{
    schema_op_rec* r = t->r;
    bd_base* bc = r->base_cible;
    // The recorded super key is dropped as the true link is written, so the schema does not carry
    // both.
    cpt::ecrire_nul(bc, &r->nouveau_schema, TS_SUPER());
    cpt::ecrire_lien(bc, &r->nouveau_schema, SU(), &r->schema_cible);
    for (const schema_lien_super* l = schema_liens_super; l->comp; ++l) {
        const meta_attr* les = lien_schema(l->comp);
        const meta_attr* su = shell::attr_si(l->comp, l->lien);
        const meta_attr* ts = shell::attr_si(l->comp, "ts_super");
        if (!les || !su || !ts) continue;
        std::vector<ii> cibles;
        // Read once per concept and only for relinking; without it the keys are cleared and no
        // counterpart is searched.
        if (r->relier) cibles = membres(bc, &r->schema_cible, les);
        for (const ii& o : membres(bc, &r->nouveau_schema, les)) {
            bd_valeur v{};
            if (!ts_lire(bc, &o, ts, &v)) continue;
            if (r->relier) {
                uint64_t cle = 0;
                // The key starts at zero and takes at most eight bytes of the stored value, so
                // that it can be compared as a number with bd_get_ts. A value without type copies
                // nothing.
                std::memcpy(&cle, bd_val(&v), std::min<size_t>(sizeof cle, v.type ? v.type->longueur : 0));
                for (const ii& x : cibles) {
                    if (bd_get_ts(bc, &x) != cle) continue;
                    cpt::ecrire_lien(bc, &o, su, &x);
                    break;
                }
            }
            // Cleared whether or not a counterpart was found, so an object with no match is left
            // without super link and without remembered key.
            cpt::ecrire_nul(bc, &o, ts);
        }
    }
}

/* B1: an object of the new hierarchy without super counterpart keeps its
** source's bridge identity (the source's origin's identifier). */
void ident_pont_generer(travail* t, const ii& schema, uint32_t niveau)
{
    schema_op_rec* r = t->r;
    bd_base* bs = r->base_source;
    bd_base* bc = r->base_cible;
    if (niveau > 1000) return;
    for (const schema_lien_super* l = schema_liens_super; l->comp; ++l) {
        const meta_attr* les = lien_schema(l->comp);
        const meta_attr* su = shell::attr_si(l->comp, l->lien);
        const meta_attr* id = shell::attr_si(l->comp, "id_pont");
        if (!les || !su || !id) continue;
        for (const ii& o : membres(bc, &schema, les)) {
            // An object with a super counterpart is skipped; super_rattacher has therefore to run
            // first when the schema is attached.
            if (!cpt::est_nul(bc, &o, su)) continue;
            ii source{};
            source.type = bd_type_ii();
            // The copy's information holds the object number of its source. Zero means that the
            // engine did not make this object, so there is no identity to carry over.
            source.objet = bd_pii_get_info(bc, &o);
            if (!source.objet) continue;
            std::string ident;
            if (!sch::ident_global_generer(bs, &source, &ident)) continue;
            // The identifier was generated from the source database; the target is made current
            // again before the text is converted and written.
            data_base_switch(bc);
            bd_valeur v = cpt::nul(id);
            // cpt::nul returns a value marked null, so the mark has to be removed or the converted
            // identifier would still be written as null.
            v.flags = 0;
            if (from_str(ctx(), bd_val(&v), id->pmtype, ident.c_str()) != 0) continue;
            bdut_modifier(bc, &o, id, &v);
        }
    }
    for (const ii& x : membres(bc, &schema, SO())) ident_pont_generer(t, x, niveau + 1);
}

/* P1: a new root keeps the source root's passwords (stored as they are). */
void mots_de_passe_copier(travail* t)
{
    schema_op_rec* r = t->r;
    bd_base* bs = r->base_source;
    bd_base* bc = r->base_cible;
    bd_valeur lec{}, maj{}, sup{};
    bdut_consulter(bs, &r->racine_source, MP_LEC(), &lec);
    bdut_consulter(bs, &r->racine_source, MP_MAJ(), &maj);
    bdut_consulter(bs, &r->racine_source, MP_SUP(), &sup);
    // When the schema goes from an unshared to a shared database and has no update password, the
    // read password is used as the update password too. The null value first read is released
    // before being replaced.
    if (!bs->partage && bc->partage && (maj.flags & BD_VAL_NUL)) {
        bd_mem_incr_decr(ctx(), &maj, 0);
        bdut_consulter(bs, &r->racine_source, MP_LEC(), &maj);
    }
    for (bd_valeur* v : {&lec, &maj, &sup}) v->flags &= ~uint32_t(BD_VAL_CHANGE);
    bdut_modifier(bc, &r->nouveau_schema, MP_LEC(), &lec);
    bdut_modifier(bc, &r->nouveau_schema, MP_MAJ(), &maj);
    bdut_modifier(bc, &r->nouveau_schema, MP_SUP(), &sup);
    cpt::ecrire_entier(bc, &r->nouveau_schema, MP_PREM(), 1);
}

/* What the target transaction made at project level belongs to the target root. */
void racine_rattacher(travail* t)
{
    schema_op_rec* r = t->r;
    bd_base* bc = r->base_cible;
    // The list is complete before the first link is written, because each write may itself add to
    // the log being enumerated.
    std::vector<std::pair<ii, const meta_comp*>> touches;
    bd_log_enum e{};
    bd_log_enum_debut(bc, &e);
    while (bd_log_enum_suivant(&e))
        if (e.statut != BD_STATUT_DETRUIT && niveau_projet(e.comp) && e.comp->pmetoile) touches.push_back({e.occurrence, e.comp});
    bd_log_enum_fin(&e);
    for (const auto& [o, c] : touches) {
        ii actuel{};
        // Links that are already right are left alone, which avoids needless changes in the
        // transaction.
        if (cpt::lien(bc, &o, c->pmetoile, &actuel) && meme(actuel, r->racine_cible)) continue;
        cpt::ecrire_lien(bc, &o, c->pmetoile, &r->racine_cible);
    }
}

/* W1: the new schema's first diagram is shown; the others as long as windows remain. */
void diagrammes_montrer(travail* t)
{
    schema_op_rec* r = t->r;
    bd_base* bc = r->base_cible;
    ii premier{};
    std::vector<ii> nouveaux = membres(bc, &r->nouveau_schema, DIAGRAMMES());
    if (!nouveaux.empty()) {
        premier = nouveaux.front();
        cpt::ecrire_entier(bc, &premier, EST_MONTRE(), 1);
    }
    // One window is set aside for the first diagram. If 3 are possible, n starts at 2: two more
    // shown diagrams bring it to 1 and then 0, and a fourth shown one is set to hidden.
    int32_t n = fen_get_nb_possible(ctx()) - 1;
    for (const ii& d : t->diagrammes) {
        ii h{};
        copie_occ_pii_get(t->c, &h, &d);
        if (ii_est_nul(&h) || meme(h, premier)) continue;
        bool nul = false;
        const bool montre = cpt::lire_entier(bc, &h, EST_MONTRE(), &nul) != 0 && !nul;
        if (!montre) continue;
        if (n > 0) --n;
        else cpt::ecrire_entier(bc, &h, EST_MONTRE(), 0);
    }
}

/* The counterpart takes its source's key. */
void copie_cle_recopier(bd_base* bs, const ii& source, bd_base* bc, const ii& homologue)
{
    const meta_comp* comp = ii_to_pmcomp(bs, source.objet);
    if (!comp || !comp->pmcle || comp != ii_to_pmcomp(bc, homologue.objet)) return;
    bd_valeur v{};
    bdut_consulter(bs, &source, comp->pmcle, &v);
    v.flags &= ~uint32_t(BD_VAL_CHANGE);
    bdut_modifier(bc, &homologue, comp->pmcle, &v);
    bd_mem_incr_decr(ctx(), &v, 0);
}

/* K1: a user-field value the copy made names its occurrence afresh, unless
** it belongs to a shared project occurrence or a component set, whose keys
** travel with them. */
void cles_valeurs_maj(travail* t)
{
    schema_op_rec* r = t->r;
    bd_base* bc = r->base_cible;
    const meta_attr* cle = shell::attr("val_car_cplt", "cle");
    const meta_attr* choix = shell::attr("val_car_cplt", "le_choix");
    for (const ii& v : membres(bc, &r->projet_cible, shell::attr("projet", "les_val_car_cplt"))) {
        // Values that were in the target project before the copy keep their keys; only those
        // created in this transaction are considered.
        if (bd_log_get_statut(bc, &v) != BD_STATUT_CREE) continue;
        ii x{};
        if (cpt::lien(bc, &v, choix, &x)) {
            const meta_comp* k = ii_to_pmcomp(bc, x.objet);
            // A value attached to a model is judged by the schema the model represents, so that
            // component sets and diagram schemas can be told apart.
            if (k == REPRESENT()) {
                ii role{};
                if (cpt::lien(bc, &x, ROLE(), &role)) x = role;
                k = ii_to_pmcomp(bc, x.objet);
            }
            // Values of shared occurrences keep their key, and so do those of component sets by
            // the next test. Values of diagram schemas and of schema objects, or without an owner,
            // get a new one.
            if (outil_dez(k) && k != SCHEMA()) continue;
            if (k == SCHEMA() && !est_diagramme(bc, &x)) continue;
        }
        bd_valeur n = cpt::nul(cle);
        const bd_ts ts = ts_generer(ctx());
        std::memcpy(bd_val(&n), &ts, std::min<size_t>(sizeof ts, n.type ? n.type->longueur : 0));
        n.flags = 0;
        bdut_modifier(bc, &v, cle, &n);
    }
    if (!r->copier_tout) return;
    /* The component sets that came with all project occurrences, and their
    ** models, keep their source's keys: a later copy finds them by key. */
    std::vector<std::pair<ii, ii>> modeles;
    ii m{};
    copie_occ_enum e;
    copie_occ_enum_debut(&e, t->c, REPRESENT(), &m);
    while (copie_occ_enum_suivant(&e)) {
        ii h{};
        copie_occ_pii_get(t->c, &h, &m);
        if (!ii_est_nul(&h)) modeles.push_back({m, h});
    }
    copie_occ_enum_fin(&e);
    data_base_switch(bc);
    for (const auto& [source, homologue] : modeles) {
        ii role{};
        const bool a_role = cpt::lien(bc, &homologue, ROLE(), &role);
        // Models of diagram schemas are left with the key they have; repeating the source's key is
        // meant for shared component sets only.
        if (a_role && est_diagramme(bc, &role)) continue;
        copie_cle_recopier(r->base_source, source, bc, homologue);
        ii role_source{};
        if (a_role && cpt::lien(r->base_source, &source, ROLE(), &role_source))
            copie_cle_recopier(r->base_source, role_source, bc, role);
    }
}

/* Under a target schema, the action categories the copy brought join the
** target root's of the same predefined category; the report says which. */
void categories_reunir(travail* t)
{
    schema_op_rec* r = t->r;
    contexte_module* c = ctx();
    es_flux journal{};
    if (es_ouvrir2(c, nullptr, &journal, ES_MEMOIRE, 0, nullptr, nullptr) != 0) return;
    a_la_sortie fermer([&] { es_abandonner(c, &journal); });
    if (!liens_combinaison_reparer(r->base_cible, &journal, &r->racine_cible)) return;
    r->rapport += es_get_texte(&journal) + "\n";
    // An earlier message is kept, as the first one noted takes precedence at this point.
    if (!r->message) r->message = SOP_MSG_CORRIGEES;
}

/* ---- the validation hook ------------------------------------------------------------ */

void erreur_rapporter(bd_base* base, schema_op_rec* r, const bd_erreur& e)
{
    contexte_module* c = ctx();
    es_flux flux{};
    if (es_ouvrir2(c, nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr) != 0) return;
    bdut_fmt_msg_erreur(base, &flux, nullptr, &e);
    r->rapport += es_get_texte(&flux);
    es_abandonner(c, &flux);
}

/* A name that ends in "." and a number gets the next number; another gets ".1". */
std::string nom_suivant(const std::string& nom)
{
    const size_t p = nom.rfind('.');
    // The distance includes the dot, so at most eight digits are read as a number, which
    // std::stoul can hold. A longer run of digits counts as plain text and gets ".1" appended.
    if (p != std::string::npos && p + 1 < nom.size() && nom.size() - p < 10) {
        bool chiffres = true;
        for (size_t i = p + 1; i < nom.size(); ++i) chiffres = chiffres && nom[i] >= '0' && nom[i] <= '9';
        if (chiffres) return nom.substr(0, p + 1) + std::to_string(std::stoul(nom.substr(p + 1)) + 1);
    }
    return nom + ".1";
}

// Settles a duplicate among models by renaming the root of the schema concerned, not the model
// itself. Returns false if no role is found or the new name does not convert, which leaves the
// error to be reported.
bool renommer_racine(bd_base* base, schema_op_rec* r, bool* renomme, const bd_erreur& e)
{
    ii modele = e.occurrence;
    // The error names two occurrences. The first is used if it represents a diagram schema;
    // otherwise the other one is tried.
    if (!ii_est_nul(&e.autre)) {
        ii role{};
        const bool plain = cpt::lien(base, &modele, ROLE(), &role) && est_diagramme(base, &role);
        if (!plain) modele = e.autre;
    }
    ii role{};
    if (!cpt::lien(base, &modele, ROLE(), &role)) return false;
    ii racine{};
    schema_racine_get(base, &racine, &role);
    // One new root name answers for the whole validation pass. Further duplicates of this kind
    // count as repaired without renaming again, so the number goes up by one, not once per error.
    if (*renomme) return true;
    const std::string nom = cpt::lire_texte(base, &racine, NOM_LOCAL());
    bd_valeur v = cpt::nul(NOM_LOCAL());
    v.flags = 0;
    if (from_str(ctx(), bd_val(&v), NOM_LOCAL()->pmtype, nom_suivant(nom).c_str()) != 0) return false;
    bdut_modifier(base, &racine, NOM_LOCAL(), &v);
    *renomme = true;
    if (!r->message) r->message = SOP_MSG_RENOMME;
    return true;
}

}  // namespace

// Goes through the errors found at the target's commit, repairs duplicates where it can, and
// reports the rest. Returns 1 only if nothing is left unrepaired; a single remaining error gives
// 0, even when others were repaired.
int schema_copie_valider(void* donnees)
{
    auto* r = static_cast<schema_op_rec*>(donnees);
    bd_base* base = r->base_cible;
    contexte_module* c = ctx();
    // The errors are copied out first, because repaired entries are deleted from the same log
    // further down.
    std::vector<bd_erreur> entrees;
    if (hmem log = bd_log_erreurs(base, 0))
        for (uint32_t i = 0, n = vec_get_nb(c, log); i < n; ++i) {
            bd_erreur e{};
            vec_trf(c, log, i, &e);
            entrees.push_back(e);
        }
    bool renomme = false, reste = false;
    for (bd_erreur& e : entrees) {
        bool repare = false;
        // Only duplicates in a known collection can be repaired; any other error goes straight to
        // the report.
        if (e.code == BD_ERR_DOUBLON && e.collection) {
            const meta_coll* k = e.collection;
            if (k->pmcomp == REPRESENT() && k->type == 1 && k->ordre == 2) {
                repare = renommer_racine(base, r, &renomme, e);
            } else if (k->ordre == 1) {
                const meta_comp* comp = ii_to_pmcomp(base, e.occurrence.objet);
                if (comp && comp->pmcle) {
                    bd_valeur v = cpt::nul(comp->pmcle);
                    bd_ts ts = ts_generer(c);
                    std::memcpy(bd_val(&v), &ts, std::min<size_t>(sizeof ts, v.type ? v.type->longueur : 0));
                    v.flags = 0;
                    bdut_modifier(base, &e.occurrence, comp->pmcle, &v);
                    repare = true;
                }
            } else {
                /* Two field definitions of one concept at the same place: the
                ** copied one loses its place, which is nothing to report. */
                const bool place_champ = k->pmcomp == cpt::ref_comp{"caracter_cplt"}();
                // Looks for the first UINT attribute of the collection that is not a key and sets
                // it to null on the reported occurrence, which takes it out of the clash. Without
                // such an attribute the error stays unrepaired.
                for (const meta_attr_coll* a : k->ppmattr_coll) {
                    const meta_attr* x = a->pmattr;
                    if (!x || x->pm_cle || !x->pmtype || !x->pmtype->nom || std::strcmp(x->pmtype->nom, "UINT") != 0) continue;
                    cpt::ecrire_nul(base, &e.occurrence, x);
                    repare = true;
                    // Leaves before the message and the report, so that the lost place of a field
                    // definition stays silent; for other concepts the correction is reported.
                    if (place_champ) break;
                    if (!r->message) r->message = SOP_MSG_CORRIGEES;
                    erreur_rapporter(base, r, e);
                    break;
                }
            }
        }
        if (repare) {
            // A repaired error has to leave the log, or it would still stand against the commit.
            bd_log_del_err_warn(base, 0, &e);
        } else {
            erreur_rapporter(base, r, e);
            reste = true;
        }
    }
    if (reste) {
        // Replaces an earlier message about renaming or corrections, since an error that cannot be
        // repaired outweighs them.
        r->message = SOP_MSG_IRRECUPERABLES;
        return 0;
    }
    bd_contexte* bd = bd_contexte_de(c);
    // The hook and its argument are set again before success is returned, so that they are in
    // place if the transaction is validated once more.
    bd->trans.reparer = &schema_copie_valider;
    bd->trans.arg_reparer = r;
    return 1;
}

namespace {

/* ---- the run --------------------------------------------------------------------------- */

/* The save of mode 2 writes what the copy made: every counterpart it created. */
void copie_selectionner(bd_selection* selection, void* donnees)
{
    auto* t = static_cast<travail*>(donnees);
    std::vector<ii> homologues;
    ii x{};
    copie_occ_enum e;
    copie_occ_parcours_debut(&e, t->c, &x);
    while (copie_occ_parcours_suivant(&e)) {
        ii h{};
        copie_occ_pii_get(t->c, &h, &x);
        if (!ii_est_nul(&h)) homologues.push_back(h);
    }
    copie_occ_parcours_fin(&e);
    data_base_switch(t->r->base_cible);
    for (const ii& h : homologues)
        if (bd_log_get_statut(t->r->base_cible, &h) != BD_STATUT_DETRUIT) bd_select_one(selection, &h, 0);
}

/* Mode 2: the copy, validated but not committed, is saved to the chosen file. */
bool sauver(travail* t)
{
    schema_op_rec* r = t->r;
    bd_base* bc = r->base_cible;
    data_base_switch(bc);
    modele_fic_contexte contexte{};
    modele_fic_contexte_init(&contexte, &r->projet_cible, &r->racine_cible);
    contexte.selection = &copie_selectionner;
    contexte.selection_donnees = t;
    bd_valeur mdp{};
    bdut_consulter(bc, &r->nouveau_schema, MP_LEC(), &mdp);
    a_la_sortie lacher([&] { bd_mem_incr_decr(ctx(), &mdp, 0); });
    // The new schema's read password is passed on for the file; a null one is passed as no
    // password at all rather than as an empty value.
    const bool sans = (mdp.flags & BD_VAL_NUL) != 0;
    return modele_sauver_fic(r->nom_sauver.c_str(), versions_modele[0], &appl_ecrire, sans ? nullptr : &mdp, &contexte) != 0;
}

// Makes the new project and root known to the target as loaded chunks. Each flag is set as soon as
// its chunk is added, so that the caller's error path removes only what this run added, even if
// the second addition fails.
void chunks_charger(travail* t, bool* projet_ajoute, bool* racine_ajoutee)
{
    schema_op_rec* r = t->r;
    bd_base* bc = r->base_cible;
    if (r->nouveau_fichier && !bdut_is_chunk(bc, &r->projet_cible)) {
        if (!bd_add_ii_chunk2(bc, &r->projet_cible, 0)) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
        *projet_ajoute = true;
    }
    if (!bdut_is_chunk(bc, &r->racine_cible)) {
        if (!bd_add_ii_chunk2(bc, &r->racine_cible, 1)) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
        *racine_ajoutee = true;
    }
    // A newly added root is marked as changed, while a newly added project is reset to unchanged.
    // A chunk that was already loaded keeps its state.
    if (*racine_ajoutee) {
        bd_chunk_has_changed_reset(bc, &r->racine_cible);
        bd_chunk_has_changed_simulate(bc, &r->racine_cible);
    }
    if (*projet_ajoute) bd_chunk_has_changed_reset(bc, &r->projet_cible);
    bd_log_reset(bc);
    if (r->mode == SOP_DETACHER) fen_titres_projet_maj(bc, &r->projet_cible);
}

}  // namespace

// The three attributes that name a project. The engine gets this filter when the source takes
// priority over a repository target.
int projet_noms_filtre(const meta_attr* a)
{
    return a && (a == PROJET_ALIAS() || a == PROJET_NOM() || a == PROJET_NOM_CODE()) ? 1 : 0;
}

// Runs the whole operation in order: selection, closure, matching, copy, finishing, then the
// target's commit and the source's. A failure anywhere in between leads to the single catch, which
// rolls back both databases. Returns 1 on success and 0 on a missing precondition or a failure
// already dealt with; other errors are thrown on.
int schema_detacher_executer(schema_op_rec* r)
{
    contexte_module* c = ctx();
    // Has to be worked out before the next lines fill in a working database, after which
    // base_cible would no longer tell whether the caller chose a target.
    const bool cible_choisie = r->base_cible != nullptr && !r->nouveau_fichier;
    if (r->nouveau_fichier || !r->base_cible) {
        r->nouveau_fichier = 1;
        r->base_cible = base_travail_get();
    }
    bd_base* bs = r->base_source;
    bd_base* bc = r->base_cible;
    // Leaves before any switch, transaction or guard exists, so there is nothing to undo.
    if (!bs || !bc || ii_est_nul(&r->schema_source)) return 0;
    bd_base* avant = data_base_courante(c);
    copie_occ copie{};
    travail t{};
    t.r = r;
    t.c = &copie;
    t.cible_depot = bc->partage != 0;
    // The databases are compared first because object numbers mean something only within one
    // database.
    t.meme_projet = bs == bc && meme(r->projet_cible, r->projet_source);
    r->copie = &copie;
    r->echec = 0;
    bool copie_ouverte = false, projet_ajoute = false, racine_ajoutee = false;
    const std::string titre = shell::liste(SCHEMA_OP_LISTE, uint32_t(r->mode)).substr(0, 60);
    /* What the commits leave pending goes to the operation's own report, not
    ** to windows opening halfway through; the switch comes back on every path. */
    const uint32_t traiter = validation_erreurs_traiter;
    validation_erreurs_traiter = 0;
    a_la_sortie remettre_traiter([traiter] { validation_erreurs_traiter = traiter; });
    /* The copy, and the source it may delete, are what the user asked for:
    ** none of it goes on to the schemas around the source or the target.
    ** The previous value comes back, so a bulk operation around this one
    ** keeps propagation off. */
    const int propager = propagation_auto_active;
    propagation_auto_active = 0;
    a_la_sortie remettre_propager([propager] { propagation_auto_active = propager; });
    bd_curseur_attente_debut(c);
    // Frees the engine only if it was opened, clears the caller's pointer to this local object,
    // and makes the previously current database current again. Being a guard, it also runs when an
    // exception is passed on.
    a_la_sortie fin([&] {
        if (copie_ouverte) copie_occ_liberer(&copie);
        r->copie = nullptr;
        bd_curseur_attente_fin(c);
        data_base_switch(avant);
    });
    /* The progress of the copy's phases; its Cancel reaches the engine as 2818. */
    sfic::progression progression(uint32_t(r->mode));
    // Code 0 stands for a stop that needs no further message and counts as dealt with. For another
    // code, schema_op_erreur tells whether it handled the error; the result decides between
    // returning 0 and throwing on.
    auto echouer = [&](int32_t code) -> bool {
        const bool gere = code == 0 || schema_op_erreur(r, code) != 0;
        r->echec = 1;
        return gere;
    };
    try {
        /* G2: one named transaction a database. */
        if (bs != bc) {
            data_base_switch(bs);
            bd_log_debut_nommer(bs, titre.c_str());
        }
        data_base_switch(bc);
        bd_log_debut_nommer(bc, titre.c_str());
        copie_occ_init(&copie, bs, bc, r->source_prioritaire, r->fusionner_commentaires);
        copie_ouverte = true;
        copie.attente = progression.attente();
        progression.etape(SOP_ETAPE_SELECTION);
        // Attached under a schema, the copy belongs to that schema's root. Otherwise the root is
        // still unknown here and becomes the new schema itself after the copy.
        if (!ii_est_nul(&r->schema_cible)) schema_racine_get(bc, &r->racine_cible, &r->schema_cible);
        else r->racine_cible = ii{};
        /* G3: the selection. */
        data_base_switch(bs);
        // A shared source is loaded in advance: the schema's chunk, plus the project when all its
        // occurrences are to be copied.
        if (bs->partage) {
            ii chunk{};
            bdut_get_chunk(bs, &r->schema_source, &chunk);
            if (!ii_est_nul(&chunk)) bd_preload(bs, &chunk, r->niveaux != 1);
            if (r->copier_tout) bd_preload(bs, &r->projet_source, 0);
        }
        schema_racine_get(bs, &r->racine_source, &r->schema_source);
        bdut_get_chunk(bs, &r->projet_source, &t.chunk_projet);
        bdut_get_chunk(bs, &r->schema_source, &t.chunk_schema);
        projet_collecter(&t);
        hierarchie_collecter(&t, r->schema_source, 1);
        objets_racine_collecter(&t);
        if (r->copier_tout) projet_tout_collecter(&t);
        positions_lire(&t);
        /* G4, G5, G6: closure, matching, copy. */
        const copie_occ_gestionnaire g{&gestionnaire, &t};
        data_base_switch(bs);
        copie_occ_fermeture(&copie, &g);
        // Matching against existing occurrences makes sense only in a target that the caller
        // chose; a new file has nothing to match.
        if (!copie.echec && cible_choisie) {
            progression.etape(SOP_ETAPE_APPARIER);
            schema_copie_apparier(&copie, r);
        }
        progression.etape(SOP_ETAPE_COPIE);
        if (!copie.echec) {
            // Copies to a file or a repository keep the keys of every concept. The other modes
            // keep those of shared project concepts, and then switch this off for models and
            // schemas, so that order matters.
            if (r->mode == SOP_FICHIER || r->mode == SOP_DEPOT) {
                concepts_parcourir([&](const meta_comp* k) { copie_occ_garder_cle(&copie, k, 1); });
            } else {
                copie_occ_garder_cle_dez(&copie);
                copie_occ_garder_cle(&copie, REPRESENT(), 0);
                copie_occ_garder_cle(&copie, SCHEMA(), 0);
                concepts_parcourir([&](const meta_comp* k) {
                    if (niveau_projet(k) && !outil_dez(k)) copie_occ_garder_cle(&copie, k, 1);
                });
            }
            const copie_attr_filtre filtre{[](const meta_attr* a, void*) { return projet_noms_filtre(a); }, nullptr};
            copie_occ_executer(&copie, t.cible_depot && r->source_prioritaire ? &filtre : nullptr);
        }
        // The engine reports failure and cancellation through a flag, not an exception; raising
        // here takes both to the common rollback.
        if (copie.echec) raise_erreur_avec_msg(c, ERR_ANNULE);
        /* G7: finishing in the target. */
        progression.etape(SOP_ETAPE_MAJ);
        data_base_switch(bc);
        // For a new file the target project exists only now, as the counterpart of the source
        // project; an existing target came with the request.
        if (r->nouveau_fichier) copie_occ_pii_get(&copie, &r->projet_cible, &r->projet_source);
        copie_occ_pii_get(&copie, &r->nouveau_schema, &r->schema_source);
        if (ii_est_nul(&r->nouveau_schema)) raise_erreur_avec_msg(c, ERR_ANNULE);
        // Without a target schema the copy is a root of its own, and racine_cible must be set here
        // because racine_rattacher and the chunk loading use it.
        if (ii_est_nul(&r->schema_cible)) {
            r->racine_cible = r->nouveau_schema;
            super_memoriser(&t);
        } else {
            super_rattacher(&t);
            if (r->relier) schemas_apparier(bc, &r->nouveau_schema, bc, &r->schema_cible, 0, 0);
        }
        // Comes after the super links are settled, since only objects without one receive an
        // identifier, and before the source may be deleted, since it is computed from the source.
        ident_pont_generer(&t, r->nouveau_schema, 0);
        data_base_switch(bc);
        if (r->supprimer_apres) bdut_detruire(bs, &r->schema_source);
        if (ii_est_nul(&r->schema_cible)) mots_de_passe_copier(&t);
        racine_rattacher(&t);
        diagrammes_montrer(&t);
        cles_valeurs_maj(&t);
        if (r->conflit_nom) cpt::ecrire_nul(bc, &r->nouveau_schema, NOM_LOCAL());
        if (!ii_est_nul(&r->schema_cible)) categories_reunir(&t);
        /* G8: the target's commit, repaired by the hook. */
        data_base_switch(bc);
        // The hook is installed just before the commit, so that duplicates created by the copy are
        // repaired during validation.
        bd_contexte* bd = bd_contexte_de(c);
        bd->trans.reparer = &schema_copie_valider;
        bd->trans.arg_reparer = r;
        bd_log_fin2(bc, r->mode == SOP_FICHIER ? 1 : 0);
        if (r->mode == SOP_FICHIER) {
            progression.etape(SOP_ETAPE_SAUVER);
            if (!sauver(&t)) raise_erreur_avec_msg(c, ERR_ANNULE);
            // The copy was needed in the database only to be written out. Once the file is saved,
            // the transaction is undone and the working database returns to its earlier state.
            bd_log_rollback_refresh(bc);
        } else {
            chunks_charger(&t, &projet_ajoute, &racine_ajoutee);
        }
        /* G11: the source's commit. */
        if (bs != bc) {
            data_base_switch(bs);
            bd_log_fin2(bs, 0);
            bd_log_reset(bs);
        }
    } catch (const erreur_qor& e) {
        // A cancellation raised because the engine had already stopped is passed as 0, so that it
        // is not handled as a new error.
        const bool gere = echouer(e.code == ERR_ANNULE && copie.echec ? 0 : e.code);
        bd_log_rollback_refresh(bc);
        if (bs != bc) bd_log_rollback_refresh(bs);
        if (!r->message) r->message = SOP_MSG_ANNULE;
        // Rolling back does not replace this step: chunks added by this run are taken out
        // explicitly, and a root that was loaded beforehand stays.
        if (racine_ajoutee && !ii_est_nul(&r->racine_cible)) bd_remove_ii_chunk2(bc, &r->racine_cible, 1);
        if ((projet_ajoute || r->chunk_ajoute) && !ii_est_nul(&r->projet_cible) && bdut_is_chunk(bc, &r->projet_cible))
            bd_remove_ii_chunk2(bc, &r->projet_cible, 1);
        if (!gere) throw;
        return 0;
    }
    return 1;
}

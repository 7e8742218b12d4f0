/*
** modeller/dictionary/sync/synchro_attributs.cpp  --  attribute flags, value rows, keys and nom_concept programs
**
** What is read, compared, written on creation, followed by the selection,
** searched for deletions and shown in the report is decided per attribute
** from the meta-model alone, then adjusted by fixed lists.  Each nom_concept row
** gets a value row (two copies: the source's values, the target's), its key
** descriptors, and four programs compiled from the flags: read, create,
** update and the owner path that orders the report.  Programs are compiled
** lazily before a run and dropped after a failed one.  A few hundred
** attributes: the table is built once, found by a hash of the record.
**
** Interface (synchro_int.h):  attr_filtre_creer, attr_filtre_get, attr_filtre_notice, attr_filtre_cle,
**                             ligne_valeurs_creer, ligne_programmes_creer, ligne_programmes_liberer,
**                             programme_liberer, valeurs_lire, valeurs_differences, programme_creer_exec,
**                             programme_maj_exec, concept_nom_get, concept_titre_lire
** Calls:  repository/api
*/
#include "modeller/dictionary/sync/synchro_int.h"

#include <cstring>
#include <initializer_list>

namespace synchro {

namespace {

// Both are tests on the low bits of a meta attribute's sequence: 0x04 denies the attribute a value
// slot, 0x08 makes a dictionary attribute read even when it is a reference.
constexpr uint16_t SEQ_SANS_VALEUR = 0x04, SEQ_OBLIGATOIRE = 0x08;

// The table that attr_filtre_get searches, set by the latest attr_filtre_creer. It does not own
// the table: the caller holds it and gives it back through attr_filtre_oublier, which also resets
// this pointer.
synchro_attr_filtre* g_table = nullptr;

bool dez(const meta_attr* a) { return nom_est(a->outil, "DEZ"); }
// True for an attribute that carries a direction itself and for one that is the role of a
// collection direction.
bool reference(const meta_attr* a) { return a->pmdir || a->pmcoll_dir_role; }
bool cle_du_concept(const meta_attr* a) { return a->pmcomp && a->pmcomp->pmcle == a; }

// Later tests read bits set by earlier ones (AF_COMPARE needs AF_CREATION, AF_TEXTE needs
// AF_RAPPORT), so the order of the statements matters. The fixed lists run afterwards and change
// just the bit they are given: clearing AF_RAPPORT there leaves AF_TEXTE as set here.
uint32_t flags_calculer(const meta_attr* a, uint8_t* position)
{
    // sequence packs low flag bits and, from bit 7 up, a slot rank. For 0x188, bit 0x08 is set,
    // bit 0x04 is not, and 0x188 >> 7 is 3, so the position is 4. With 0x18C bit 0x04 is set and
    // the position is 0, which means no slot.
    const uint16_t s = a->sequence;
    uint32_t f = 0;
    if (reference(a)) f |= AF_REFERENCE;
    if (dez(a) && !a->pmcoll_dir_type && !a->pmcomposante) f |= AF_DICO;
    // A plain value is read by default. A reference, or an attribute with pmconn_cle, needs the
    // 0x08 bit here or an entry in the AF_LU lists.
    if ((f & AF_DICO) && ((s & SEQ_OBLIGATOIRE) || (!(f & AF_REFERENCE) && !a->pmconn_cle))) f |= AF_LU;
    *position = (f & AF_DICO) && !(s & SEQ_SANS_VALEUR) ? uint8_t(1 + (s >> 7)) : 0;
    const bool projet = mene_au_projet(a);
    if (*position && !a->pmcoll_dir_role && !a->pmconn_cle) f |= AF_CREATION;
    // est_velquor and date_creation can be written on creation but are kept out of the comparison,
    // and so out of the update program, which is built from AF_COMPARE.
    if ((f & AF_CREATION) && !nom_est(a->nom, "est_velquor") && !nom_est(a->nom, "date_creation") && !projet)
        f |= AF_COMPARE;
    const bool de_projet = a->pmcomp && nom_est(a->pmcomp->nom, "projet");
    if (nom_est(a->nom, de_projet ? "les_val_car_cplt_cc" : "les_val_car_cplt")) f |= AF_SUIVI_TOUS;
    // Picks a direct link whose opposite direction has a nonzero minimum cardinality. Attributes
    // of projet are left out here; attr_filtre_listes puts some of them back one by one.
    if (a->pmdir && !a->pmdir->pmcoll_dir && a->pmdir->pmdir_dest && a->pmdir->pmdir_dest->card_min != 0 && !de_projet)
        f |= AF_SUPPRESSIONS;
    if (*position && !a->pmconn_cle && !projet && !nom_est(a->nom, "date_creation") && !cle_du_concept(a))
        f |= AF_RAPPORT;
    if (nom_est(a->nom, "date_modif")) f |= AF_DATE_MODIF;
    if ((f & AF_DICO) && a->pmdir && a->pmdir->card_min == 1 && !projet) f |= AF_OBLIGATOIRE;
    if ((f & AF_RAPPORT) && !nom_est(a->nom, "notice")) f |= AF_TEXTE;
    return f;
}

struct liste_fixe {
    const char* nom_concept;
    std::initializer_list<const char*> attributs;
};

// Sets the bit when poser is true and clears it otherwise, leaving the other bits alone. A name
// that the meta-model or the tool filter does not provide is skipped silently, so a misspelt entry
// has no effect and gives no message.
void appliquer(synchro_attr_filtre* t, std::initializer_list<liste_fixe> l, uint32_t bit, bool poser)
{
    for (const liste_fixe& x : l)
        for (const char* n : x.attributs) {
            const meta_attr* a = attr(x.nom_concept, n);
            auto i = a ? t->index.find(a) : t->index.end();
            if (i == t->index.end()) continue;
            uint32_t& f = t->entrees[i->second].flags;
            f = poser ? (f | bit) : (f & ~bit);
        }
}

// Corrects the computed flags by name. The calls run in order and a later one wins on the same
// bit, so an exception has to stay below the rule it narrows.
void attr_filtre_listes(synchro_attr_filtre* t)
{
    // AF_LU alone does not bring an attribute into a program: ligne_programmes_creer also asks for
    // a nonzero position.
    appliquer(t,
              {{"represent", {"les_composante"}}, {"composante", {"les_caract", "le_structure"}},
               {"categ_comp", {"les_composante"}}, {"categ_corresp", {"les_correspond"}},
               {"noeud_struct", {"les_sous_struct_fils"}},
               {"sous_struct", {"le_domaine", "le_item_commun", "le_structure"}}, {"item_commun", {"le_domaine"}},
               {"domaine", {"le_type_base", "les_valeur_dom"}}, {"caract", {"le_item_commun", "le_domaine"}},
               {"caracter_cplt", {"le_domaine"}}},
              AF_LU, true);
    /* Optional in this meta-model, yet what the category hooks and the
    ** classification read on both sides: without them a component would
    ** reach the other side without its category and be rejected next time. */
    appliquer(t, {{"composante", {"le_categ_comp"}}, {"correspond", {"le_categ_corresp"}}}, AF_LU, true);
    // Without AF_COMPARE an attribute neither counts as a difference nor enters the update
    // program. It may still be written on creation, which depends on AF_CREATION.
    appliquer(t,
              {{"autre_repres", {"cle"}},
               {"repres_velq", {"cle", "mot_passe_lec", "mot_passe_maj", "mp_prem_sauve", "est_diagramme"}},
               {"categ_comp", {"struct_itc", "date_modif"}},
               {"projet", {"mot_passe_lec", "mot_passe_maj", "mp_prem_sauve", "cle"}},
               {"categ_corresp", {"date_modif"}}, {"caracter_cplt", {"sequence"}}, {"represent", {"formalisme_vq"}}},
              AF_COMPARE, false);
    /* Passwords are never handed to the other side, not even on creation. */
    appliquer(t, {{"repres_velq", {"mot_passe_lec", "mot_passe_maj", "mp_prem_sauve"}},
                  {"projet", {"mot_passe_lec", "mot_passe_maj", "mp_prem_sauve"}}},
              AF_CREATION, false);
    appliquer(t,
              {{"composante", {"les_caract", "le_categ_comp", "les_correspond_orig"}},
               {"correspond", {"le_categ_corresp"}}, {"domaine", {"les_valeur_dom"}},
               {"noeud_struct", {"les_sous_struct_fils"}},
               {"represent", {"les_composante", "le_role", "les_repres_item_c", "les_repres_type", "les_repres_comp",
                              "les_repres_dom", "les_repres_struct", "les_repres_rep_pres"}},
               {"sous_struct", {"le_noeud_struct"}}, {"structure", {"le_noeud_struct"}},
               {"projet", {"les_domaine", "les_sgbd", "les_item_commun", "les_represent", "les_structure",
                           "les_type_base", "les_categ_corresp", "les_categ_comp", "les_caracter_cplt"}},
               {"caracter_cplt", {"le_domaine"}}, {"val_car_cplt", {"le_caracter_cplt"}}},
              AF_SUIVI_TOUS, true);
    appliquer(t,
              {{"composante", {"les_repres_comp", "les_correspond_desti"}}, {"domaine", {"les_repres_dom"}},
               {"type_base", {"les_repres_type"}}, {"item_commun", {"les_repres_item_c"}},
               {"structure", {"les_repres_struct"}}, {"represent", {"les_repres_rep_pres"}},
               {"categ_comp", {"les_composante"}}, {"categ_corresp", {"les_correspond"}}},
              AF_SUPPRESSIONS, false);
    // flags_calculer refuses AF_SUPPRESSIONS to every attribute of projet, so these collections
    // get it by name.
    appliquer(t, {{"projet", {"les_categ_comp", "les_categ_corresp", "les_item_commun", "les_represent", "les_structure"}}},
              AF_SUPPRESSIONS, true);
    // AF_MEMBRES, AF_PROPRIETAIRE and AF_SUIVI_SELECTION are not computed in flags_calculer. They
    // come from these lists alone, so a new concept has none of them until it is added here.
    appliquer(t,
              {{"composante", {"les_caract", "les_correspond_desti", "les_correspond_orig"}},
               {"domaine", {"les_valeur_dom"}}, {"noeud_struct", {"les_sous_struct_fils"}},
               {"represent", {"le_role", "les_composante"}}, {"structure", {"le_noeud_struct"}},
               {"sous_struct", {"le_noeud_struct"}}},
              AF_MEMBRES, true);
    appliquer(t,
              {{"caract", {"le_composante"}}, {"composante", {"le_represent"}},
               {"sous_struct", {"le_noeud_struct_pere"}}, {"noeud_struct", {"le_role"}},
               {"valeur_dom", {"le_domaine"}}, {"val_car_cplt", {"le_choix"}}},
              AF_PROPRIETAIRE, true);
    appliquer(t,
              {{"represent", {"les_val_car_cplt", "le_projet", "les_composante", "le_role"}},
               {"domaine", {"les_val_car_cplt", "le_projet", "le_sgbd", "le_type_base", "les_valeur_dom"}},
               {"item_commun", {"les_val_car_cplt", "le_projet", "le_domaine"}},
               {"structure", {"les_val_car_cplt", "le_projet", "le_noeud_struct"}},
               {"sous_struct", {"les_val_car_cplt", "le_noeud_struct", "le_item_commun", "le_domaine"}},
               {"type_base", {"les_val_car_cplt", "le_projet", "le_sgbd"}}, {"caracter_cplt", {"le_domaine"}},
               {"val_car_cplt", {"le_caracter_cplt"}}, {"sgbd", {"le_projet"}}, {"projet", {"les_sgbd"}},
               {"composante", {"les_caract", "le_structure", "le_categ_comp", "les_correspond_orig"}},
               {"correspond", {"le_categ_corresp"}}, {"caract", {"le_item_commun", "le_domaine"}},
               {"noeud_struct", {"les_sous_struct_fils"}}},
              AF_SUIVI_SELECTION, true);
    appliquer(t, {{"val_car_cplt", {"le_choix"}}}, AF_CREATION, true);
    // flags_calculer gives AF_SUIVI_TOUS to les_val_car_cplt on every concept but projet; this
    // takes it back for caracter_cplt.
    appliquer(t, {{"caracter_cplt", {"les_val_car_cplt"}}}, AF_SUIVI_TOUS, false);
    appliquer(t, {{"sous_struct", {"sequence"}}, {"caract", {"sequence"}}}, AF_RAPPORT, false);

    /* Two values every program writes as they are. */
    auto fixer = [t](const char* c, const char* n, const bd_valeur* v) {
        const meta_attr* a = attr(c, n);
        auto i = a ? t->index.find(a) : t->index.end();
        if (i != t->index.end()) t->entrees[i->second].fixe = v;
    };
    // The entries will point at faux and nul inside the table itself, so the table must stay at
    // one address for as long as its entries are used.
    if (const meta_attr* a = attr("repres_velq", "est_diagramme")) t->faux = shell::valeur_entiere(a, 0);
    if (const meta_attr* a = attr("caracter_cplt", "sequence")) {
        t->nul.type = a->pmtype;
        t->nul.flags = BD_VAL_NUL;
    }
    fixer("repres_velq", "est_diagramme", &t->faux);
    fixer("caracter_cplt", "sequence", &t->nul);
}

bool attr_passe(const meta_attr* a) { return a && (a->tool_filter & filtre()); }

/* Its key attribute with a value slot, reached through a reference. */
uint8_t position_de(const meta_attr* a)
{
    // 0 stands both for an attribute absent from the table and for one without a slot.
    const attr_entree* e = attr_filtre_get(a);
    return e ? e->position : 0;
}

// The new key is handed to o->cles at once, so the options hold it and the row's pointers to it
// are borrowed.
synchro_cle* cle_creer(synchro_options* o, const meta_comp* c, const meta_coll* coll)
{
    auto* k = new synchro_cle;
    o->cles.push_back(k);
    k->collection = coll;
    k->dest = coll->pmdir_tri ? coll->pmdir_tri->pmcomp_dest : nullptr;
    for (const meta_attr_coll* ac : coll->ppmattr_coll) {
        if (!ac || !ac->pmattr) continue;
        if (ac->ordre_tri == 0) {
            // An attribute with ordre_tri 0 is not part of the sort. The first one that is a link,
            // in a concept with pmetoile and a collection without a sort direction, gives the
            // owner link, and jointure is the role at the collection end when there is one.
            if (!k->lien_proprio && c->pmetoile && !coll->pmdir_tri && ac->pmattr->pmdir) {
                k->lien_proprio = ac->pmattr;
                if (const meta_coll_dir* cd = ac->pmattr->pmdir->pmcoll_dir)
                    k->jointure = cd->pmattr_role;
            }
            continue;
        }
        // attributs and positions are filled together and share their indexes, so a position of 0
        // is stored too when the attribute has no slot.
        k->attributs.push_back(ac->pmattr);
        const uint8_t p = position_de(ac->pmattr);
        k->positions.push_back(p);
        // The bits are numbered as in valeurs_differences, so the two masks can be intersected to
        // see whether a key changed. Positions 2 and 5 give 0x24. The upper bound keeps the shift
        // within 64 bits.
        if (p && p < 64) k->ensemble |= uint64_t(1) << p;
        if (nom_est(ac->pmattr->nom, "sequence")) k->sequence = ac->pmattr;
    }
    return k;
}

void slot_vider(synchro_slot& s)
{
    // The value's storage is given back before the slot is overwritten; in the other order the
    // reference to it would be lost.
    bd_mem_incr_decr(ctx(), &s.valeur, 0);
    s = synchro_slot{};
}

}  // namespace

// Emptying the slots goes through ctx(), so the rows' values must be destroyed while the database
// context still exists.
synchro_valeurs::~synchro_valeurs()
{
    vider(0);
    vider(1);
}

// The slots are reset but the vector keeps its size, so the positions held by compiled programs
// remain valid indexes.
void synchro_valeurs::vider(int copie)
{
    for (synchro_slot& s : copies[copie]) slot_vider(s);
}

// A null x gives the defaults: notices left out, concept keys compared.
void attr_filtre_creer(synchro_attr_filtre** sortie, const synchro_execution* x)
{
    auto* t = new synchro_attr_filtre;
    g_table = t;
    const bd_meta_classe* classe = bd_meta_classe_de(ctx(), MC_attr);
    for (uint32_t i = 0, n = nb_meta_filtre(ctx(), filtre(), classe); i < n; ++i) {
        auto* a = static_cast<const meta_attr*>(ptr_meta_filtre(ctx(), filtre(), classe, i));
        if (!a) continue;
        attr_entree e{a, 0, 0, nullptr};
        e.flags = flags_calculer(a, &e.position);
        // The index is taken before the push, so it is the place the entry is about to occupy.
        t->index[a] = uint32_t(t->entrees.size());
        t->entrees.push_back(e);
    }
    attr_filtre_listes(t);
    // These two come after the fixed lists, so on notice and key attributes their choice replaces
    // what the lists left in the bits they touch.
    attr_filtre_notice(t, x ? x->commentaires : 0);
    attr_filtre_cle(t, x ? x->sens_non_0 : 1);
    *sortie = t;
}

// The pointer leads into the table's vector. It holds because entries are added only in
// attr_filtre_creer, and it dies with the table.
const attr_entree* attr_filtre_get(const meta_attr* a)
{
    if (!g_table || !a) return nullptr;
    auto i = g_table->index.find(a);
    return i == g_table->index.end() ? nullptr : &g_table->entrees[i->second];
}

void attr_filtre_oublier(synchro_attr_filtre* t)
{
    // The shared pointer is reset only if it designates this table, so dropping an older one
    // leaves the current one in use. A null t has no effect.
    if (g_table == t) g_table = nullptr;
    delete t;
}

// Programs take their operations from the flags when they are compiled, so a row compiled before
// this call keeps its old reads and writes until ligne_programmes_creer runs again.
void attr_filtre_notice(synchro_attr_filtre* t, int oui)
{
    for (attr_entree& e : t->entrees)
        if ((e.flags & AF_DICO) && nom_est(e.attribut->nom, "notice")) {
            if (oui) e.flags |= AF_LU | AF_COMPARE | AF_CREATION;
            else e.flags &= ~(AF_LU | AF_COMPARE | AF_CREATION);
        }
}

// Turns the comparison of concept keys on or off; reading them and writing them on creation do not
// change.
void attr_filtre_cle(synchro_attr_filtre* t, int oui)
{
    for (attr_entree& e : t->entrees)
        if ((e.flags & AF_DICO) && cle_du_concept(e.attribut)) {
            if (oui) e.flags |= AF_COMPARE;
            else e.flags &= ~AF_COMPARE;
        }
}

// The value row belongs to o->valeurs and the row borrows it. The attribute table must already
// exist, since positions come from it; the programs are left blank for a later compilation.
void ligne_valeurs_creer(synchro_options* o, synchro_ligne* l)
{
    auto* v = new synchro_valeurs;
    o->valeurs.push_back(v);
    l->valeurs = v;
    l->creation = l->maj = l->lecture = l->chemin = synchro_programme{};
    uint32_t max = 0;
    for (const meta_attr* a : l->comp->ppmattr)
        if (attr_passe(a)) {
            const uint8_t p = position_de(a);
            if (p > max) max = p;
            if (p && nom_est(a->nom, "date_modif")) v->slot_date_modif = p;
            if (p && nom_est(a->nom, "est_velquor")) v->slot_est_velquor = p;
            if (p && cle_du_concept(a)) v->slot_cle = p;
        }
    // Slots are indexed directly by position, and slot 0 stays unused because position 0 means
    // none. Positions 1, 4 and 9 give ten slots.
    v->nb_slots = max + 1;
    v->copies[0].resize(v->nb_slots);
    v->copies[1].resize(v->nb_slots);

    l->par_cle_interne = l->par_cle_semantique = 1;
    for (const meta_coll* c : l->comp->ppmcoll) {
        if (!c || c->duplicate == 1) continue;
        synchro_cle* k = cle_creer(o, l->comp, c);
        l->cles.push_back(k);
        // The first type 1 collection with ordre 1 becomes the internal key, the first with ordre
        // 2 the semantic key. Collections marked duplicate 1 were skipped above and can be
        // neither.
        if (c->type == 1 && c->ordre == 1 && !l->cle_interne) l->cle_interne = k;
        if (c->type == 1 && c->ordre == 2 && !l->cle_semantique) l->cle_semantique = k;
    }
}

void programme_liberer(synchro_programme* p) { *p = synchro_programme{}; }

void ligne_programmes_liberer(synchro_ligne* l)
{
    // The owner path goes too, unlike in ligne_programmes_creer, which rebuilds the three others
    // and keeps a path already compiled.
    programme_liberer(&l->chemin);
    programme_liberer(&l->lecture);
    programme_liberer(&l->creation);
    programme_liberer(&l->maj);
}

// Compiling means listing, per program, the attributes whose flags ask for it. With progress set,
// it steps the bar three times, and a fourth when the owner path is built.
void ligne_programmes_creer(synchro_ligne* l, int progress)
{
    programme_liberer(&l->lecture);
    programme_liberer(&l->creation);
    programme_liberer(&l->maj);
    auto pas = [&] {
        if (progress) progress_pas();
    };
    for (const meta_attr* a : l->comp->ppmattr) {
        const attr_entree* e = attr_passe(a) ? attr_filtre_get(a) : nullptr;
        // This gate stands before all three programs: AF_CREATION or AF_COMPARE without AF_LU, or
        // without a slot, writes nothing.
        if (!e || !(e->flags & AF_LU) || !e->position) continue;
        // An attribute with a fixed value is not read, so it cannot count as a difference either:
        // valeurs_differences walks the read program. The constant goes straight into the write
        // programs.
        if (!e->fixe) l->lecture.ops.push_back({a, e->position, nullptr});
        if (e->flags & AF_CREATION) l->creation.ops.push_back({a, e->position, e->fixe});
        if (e->flags & AF_COMPARE) l->maj.ops.push_back({a, e->position, e->fixe});
    }
    // Set even when no operation was listed, so that the lazy checks before execution do not
    // compile an empty program again.
    l->lecture.compile = true;
    pas();
    l->creation.compile = true;
    pas();
    l->maj.compile = true;
    pas();
    if (l->rapporte && !l->chemin.compile) {
        /* The chain of semantic keys up to the project, walked down from it. */
        const meta_comp* projet = comp("projet");
        const meta_comp* c = l->comp;
        // Climbs by the sort direction of each semantic key, ten levels at most so that a loop in
        // the meta-model ends. For A under B under projet, the first pass stores A's key and the
        // second puts B's in front, giving B then A.
        for (int n = 0; n < 10 && c && c != projet; ++n) {
            const meta_coll* k = bd_find_pmcoll_type_ordre(ctx(), c, 1, 2);
            if (!k || !k->pmdir_tri) break;
            l->chemin.chemin.insert(l->chemin.chemin.begin(), k);
            c = k->pmdir_tri->pmcomp_dest;
        }
        // A climb that stopped before the project would give a partial path, so it is dropped. For
        // projet itself the loop does not run and the path is empty as well.
        if (c != projet) l->chemin.chemin.clear();
        l->chemin.compile = true;
        l->mode_arguments = 2;
        pas();
    }
}

// Fills copy 0 or 1 of the row from one occurrence, after emptying that copy. Writing takes its
// values from copy 0, so what is to be transferred must be read there.
void valeurs_lire(synchro_ligne* l, bd_base* base, const ii* occ, int copie)
{
    synchro_valeurs* v = l->valeurs;
    v->vider(copie);
    if (!l->lecture.compile) ligne_programmes_creer(l, 0);
    for (const synchro_op& op : l->lecture.ops) {
        synchro_slot& s = v->copies[copie][op.position];
        if (attr_filtre_get(op.attribut)->flags & AF_REFERENCE) {
            s.reference = true;
            s.valeur.type = op.attribut->pmtype;
            // The linked occurrence is kept for writing, and its bd_get_ts value for comparing:
            // valeurs_differences looks at cle and at nullness, not at the occurrence itself.
            if (lien(base, occ, op.attribut, &s.occ)) s.cle = bd_get_ts(base, &s.occ);
            s.valeur.flags = ii_est_nul(&s.occ) ? uint32_t(BD_VAL_NUL) : 0u;
        } else {
            bdut_consulter(base, occ, op.attribut, &s.valeur);
        }
    }
}

// Returns a mask with one bit per differing position: differences at positions 3 and 5 give 0x28,
// and 0 means none was found. Both copies must have been read first. AF_COMPARE is tested again
// here, so a flag changed since compilation counts at once.
uint64_t valeurs_differences(synchro_ligne* l)
{
    uint64_t r = 0;
    synchro_valeurs* v = l->valeurs;
    for (const synchro_op& op : l->lecture.ops) {
        const attr_entree* e = attr_filtre_get(op.attribut);
        if (!(e->flags & AF_COMPARE)) continue;
        const synchro_slot& a = v->copies[0][op.position];
        const synchro_slot& b = v->copies[1][op.position];
        bool differe;
        // Nullness is compared apart from the key, so a link set on one side and empty on the
        // other differs whatever the keys hold.
        if (a.reference) differe = a.cle != b.cle || ii_est_nul(&a.occ) != ii_est_nul(&b.occ);
        else differe = bd_compare(ctx(), &a.valeur, &b.valeur) != 0;
        if (differe && op.position < 64) r |= uint64_t(1) << op.position;
    }
    return r;
}

namespace {

// Writes every operation of the program, whatever valeurs_differences found; the choice to write
// at all is the caller's.
void ecrire(synchro_ligne* l, const synchro_programme& p, bd_base* base, const ii* occ, bool sans_references)
{
    for (const synchro_op& op : p.ops) {
        const synchro_slot& s = l->valeurs->copies[0][op.position];
        // Skips links so that plain values can be written alone. The test comes before the fixed
        // value, but a fixed attribute is not read and its slot is not marked as a reference.
        if (sans_references && s.reference) continue;
        bd_valeur v{};
        if (op.fixe) {
            v = *op.fixe;
            bd_mem_incr_decr(ctx(), &v, 1);
        } else if (s.reference) {
            // The link is written with the occurrence found in the slot. Nothing here maps it to
            // base, so the slot must hold the right occurrence before the call. An empty one
            // writes a null link.
            v = bd_valeur_lien(op.attribut, ii_est_nul(&s.occ) ? nullptr : &s.occ);
        } else {
            v = s.valeur;
            // A slot without a type holds no value, so it is written as an explicit null of the
            // attribute's own type.
            if (!v.type) {
                v.type = op.attribut->pmtype;
                v.flags = BD_VAL_NUL;
            }
            // The copied value shares its storage with the slot, so a count is added for it; the
            // slot's own is given back later by slot_vider.
            bd_mem_incr_decr(ctx(), &v, 1);
        }
        bdut_modifier(base, occ, op.attribut, &v);
    }
}

}  // namespace

// The occurrence is added first because the writes need it: bdut_add fills sortie, which then
// serves as their target. Links are included, so their slots must be ready by then.
void programme_creer_exec(synchro_ligne* l, bd_base* base, ii* sortie)
{
    if (!l->creation.compile) ligne_programmes_creer(l, 0);
    bdut_add(base, sortie, l->comp);
    ecrire(l, l->creation, base, sortie, false);
}

void programme_maj_exec(synchro_ligne* l, bd_base* base, const ii* occ, bool sans_references)
{
    if (!l->maj.compile) ligne_programmes_creer(l, 0);
    ecrire(l, l->maj, base, occ, sans_references);
}

// An attribute with pmconn_cle takes its label from that one. Without a text resource the result
// falls back to the nom of the attribute passed in, then to an empty string.
std::string concept_nom_get(const meta_attr* a)
{
    if (!a) return "";
    const meta_attr* n = a->pmconn_cle ? a->pmconn_cle : a;
    return n->no_ressource ? liste(n->no_ressource, 0) : (a->nom ? a->nom : "");
}

std::string concept_titre_lire(const meta_comp* c) { return comp_nom(c); }

}  // namespace synchro

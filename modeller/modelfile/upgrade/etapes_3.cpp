/*
** modeller/modelfile/upgrade/etapes_3.cpp  --  the steps of the 3.x releases: domain values
** renumbered, the table box's zones and sub-zones, the index zone, the files' storage groups,
** colours, default descriptors
**
** The box presentation grew release after release; a zone is completed only
** when it lacks what the release added (a sub-zone of that sequence, or the
** count the release left), so that a model converted once is not changed
** again.  From 3.2 on every step answers 1 in phase 1: the loader then
** reads the file's dictionary through the renumbering.
**
** Interface (upgrade_int.h):  upg::etape_3_2l, upg::etape_3_2, upg::etape_3_2_1, upg::etape_3_3_1,
**                             upg::etape_3_4, upg::etape_3_5, upg::etape_3_6
*/
#include "modeller/modelfile/upgrade/upgrade_int.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/prefs.h"

#include "platform/base/str_fmt.h"
#include "platform/base/val_types.h"

#include <string>

namespace upg {

namespace {

// Brings a loaded model forward through the releases from 3.2L to 3.6, one function for each
// release that needs work. Phase 1 concerns the file's dictionary, before records are read; phase
// 2 edits the loaded occurrences, starting from the project and the model in the load's record,
// either of which may be null. The steps share no state but the database, and later ones build on
// earlier ones: 3.2 adds rows to the zones of sequence 2, whose sub-zones 3.3.1 then shifts. They
// must therefore run in table order, and each presentation change first tests whether it has
// already been made.
constexpr uint32_t SEQUENCE_A_OTER = 10003;
constexpr uint32_t PREF_GEN_COLONNE = 10072;
constexpr uint32_t LISTE_CATEG_ACTION = 21251;  /* + the category: its row (1 the standard name) */

// Finds the schema to hand to listes_ajouter for a zone or a contenu: the one the occurrence is
// linked to, or the model when that link is null.
ii schema_de(const ii& occ, const char* c, const ii& modele)
{
    ii s = suivre(occ, c, "le_repres_velq");
    return est_nul(s) ? modele : s;
}

// Returns a separate vector, so callers may add or delete sub-zones while they walk it. A zone
// whose sequence is null never matches, whatever number mot gives back for it.
std::vector<ii> zones_de_sequence(const ii& modele, uint32_t sequence)
{
    std::vector<ii> r;
    for (const ii& z : occurrences(modele, "zone")) {
        bool nul = false;
        if (mot(z, "zone", "sequence", &nul) == sequence && !nul) r.push_back(z);
    }
    return r;
}

// A null value reads as an empty text, so callers cannot tell the two apart.
std::string texte_lire(const ii& occ, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(base(), &occ, mf::attr(c, a), &v);
    char t[STR_TAILLE_VALEUR] = {};
    if (!(v.flags & BD_VAL_NUL)) to_str(base()->ctx, t, v.type, bd_val(&v));
    bd_mem_incr_decr(base()->ctx, &v, 0);
    return t;
}

// The text is converted to the attribute's own type before it is stored. A text that does not
// convert is written as null, which replaces the former value instead of keeping it.
void texte_poser(const ii& occ, const char* c, const char* a, const std::string& texte)
{
    const meta_attr* x = mf::attr(c, a);
    bd_valeur v{};
    v.type = x->pmtype;
    if (from_str(base()->ctx, bd_val(&v), v.type, texte.c_str()) != 0) v.flags = BD_VAL_NUL;
    bdut_modifier(base(), &occ, x, &v);
}

// Makes sure the model has an action category for each number from 7 to 10. Categories are matched
// by name, so one that already bears the name is kept and only has its number set; otherwise a new
// one is created. Running it again finds the same names and adds nothing.
void categories_action_assurer(const ii& modele)
{
    // The name comes from row 1 of list LISTE_CATEG_ACTION + categorie: 21251 + 7 = 21258 for the
    // first, 21261 for the last.
    for (uint32_t categorie = 7; categorie <= 10; ++categorie) {
        std::string nom = mf::liste(LISTE_CATEG_ACTION + categorie, 1);
        /* The name as an identifier stores it: compared in its stored form. */
        bd_valeur v{};
        v.type = mf::attr("categ_action", "nom")->pmtype;
        char t[STR_TAILLE_VALEUR] = {};
        // The name goes to the stored type and back to text, because texte_lire gives the names in
        // the database in that same form. Comparing the raw list text could miss a match and
        // create a duplicate category.
        if (from_str(base()->ctx, bd_val(&v), v.type, nom.c_str()) == 0) to_str(base()->ctx, t, v.type, bd_val(&v));
        bd_mem_incr_decr(base()->ctx, &v, 0);
        std::string forme = t;
        ii trouvee = ii_nul();
        for (const ii& c : liens(modele, "repres_velq", "les_categ_action"))
            if (texte_lire(c, "categ_action", "nom") == forme) {
                trouvee = c;
                break;
            }
        if (est_nul(trouvee)) {
            bd_valeur sequence{};
            // The sequence is obtained before the new category exists and is linked to the model,
            // so the newcomer plays no part in the computation.
            sequence_suivante_defaut(base(), &modele, mf::attr("repres_velq", "les_categ_action"), &sequence);
            bdut_add(base(), &trouvee, mf::comp("categ_action"));
            lien_poser(trouvee, "categ_action", "le_repres_velq", modele);
            texte_poser(trouvee, "categ_action", "nom", forme);
            bdut_modifier(base(), &trouvee, mf::attr("categ_action", "sequence"), &sequence);
        }
        // Runs for a category that was found as well as for a new one, so an existing name with
        // another number is corrected.
        mot_poser(trouvee, "categ_action", "categorie", categorie);
    }
}

/* The files' storage groups that 3.2 kept on the file itself. */
void stogroups_fichiers()
{
    contexte_module* ctx = mf::ctx();
    bdls_comp* fichier = bdls_comp_from_numero(ctx, 26600);
    bdls_attr* groupe = fichier ? bdls_attr_from_numero(ctx, fichier, 26616) : nullptr;
    bdls_attr* schema = fichier ? bdls_attr_from_numero(ctx, fichier, 26618) : nullptr;
    // A file whose dictionary lacks the component or either attribute has nothing to carry over,
    // and the step goes on without an error.
    if (!groupe || !schema) return;
    struct ajout {
        ii fichier, groupe, schema;
    };
    // The records are read to the end before the first occurrence is added, so the enumeration
    // does not run while the database changes.
    std::vector<ajout> ajouts;
    bdls_enreg* e = nullptr;
    bdls_enum en{};
    bdls_enum_rec_debut(ctx, &en, fichier, &e);
    // Reads one link of the current record. A null value, a type whose define is not 7, or an
    // object number of 0 gives a null identifier, so the caller has a single case to test.
    auto lien_lu = [&](bdls_attr* a) {
        bd_valeur v{};
        bdls_consulter(ctx, e, a, &v);
        ii x = ii_nul();
        if (!(v.flags & BD_VAL_NUL) && v.type && v.type->define == 7) {
            db_objet o = 0;
            std::memcpy(&o, bd_val(&v), sizeof o);
            if (o) {
                ii_poser(&x, o);
                x.type = bd_type_ii();
            }
        }
        bd_mem_incr_decr(ctx, &v, 0);
        return x;
    };
    while (bdls_enum_rec_suivant(ctx, &en)) {
        ajout a{ii_nul(), lien_lu(groupe), lien_lu(schema)};
        // Only the group and the file's own identifier are required. A record with a null schema
        // is still kept, and that null goes to lien_poser below.
        if (est_nul(a.groupe) || !bdls_ii_from_rec(ctx, &a.fichier, e)) continue;
        ajouts.push_back(a);
    }
    for (const ajout& a : ajouts) {
        ii fs{};
        bdut_add(base(), &fs, mf::comp("file_stogroup"));
        lien_poser(fs, "file_stogroup", "le_file", a.fichier);
        lien_poser(fs, "file_stogroup", "le_stogroup", a.groupe);
        lien_poser(fs, "file_stogroup", "le_repres_velq", a.schema);
    }
}

/* 32768 was the old releases' "no colour" in each component. */
void couleur_reparer(const ii& g, const char* nom)
{
    const meta_attr* a = mf::attr("rep_graphique", nom);
    bd_valeur v{};
    bdut_consulter(base(), &g, a, &v);
    if (v.flags & BD_VAL_NUL) return;
    val_couleur c{};
    std::memcpy(&c, bd_val(&v), sizeof c);
    bool change = false;
    for (uint32_t* x : {&c.rouge, &c.vert, &c.bleu})
        if (*x == 32768) {
            *x = 32767;
            change = true;
        }
    if (!change) return;
    std::memcpy(bd_val(&v), &c, sizeof c);
    bdut_modifier(base(), &g, a, &v);
}

}  // namespace

// Does nothing in phase 1, where a 3.2L file gets its answer of 1 from the later steps. In phase
// 2, a zone of sequence 1 is completed only while it has no sub-zone 0, which keeps a second run
// from adding the rows twice.
int32_t etape_3_2l(uint32_t phase, upgrade_rec* u)
{
    if (phase != 2) return 0;
    /* Older numbering of a domain's values is not trusted: they take the order of their text. */
    if (!est_nul(u->projet)) dictionnaire::sequences_renumeroter(base(), &u->projet);
    if (!est_nul(u->modele))
        for (const ii& z : zones_de_sequence(u->modele, 1))
            if (!sous_zone_de_sequence(z, 0))
                listes_ajouter(schema_de(z, "zone", u->modele), z, LISTES_PREFIXE_TABLE, LISTES_PREFIXE_TABLE_FIN);
    return 1;
}

int32_t etape_3_2(uint32_t phase, upgrade_rec* u)
{
    if (phase == 1) {
        // The renumbering text fits only files written as 3.2L. Older models also pass through
        // this step, so the version is tested here instead of relying on the row reached.
        if (std::strcmp(u->version, "3.2L") == 0) table_renumerotation(TEXTE_RENUMEROTATION_32L);
        return 1;
    }
    if (phase != 2) return 0;
    if (est_nul(u->modele)) return 1;
    const ii& m = u->modele;
    // Sub-zone 5 is the mark of this addition: a zone of sequence 2 that has one is left as it is.
    for (const ii& z : zones_de_sequence(m, 2))
        if (!sous_zone_de_sequence(z, 5)) listes_ajouter(schema_de(z, "zone", m), z, LISTES_COLONNE_32, LISTES_COLONNE_32_FIN);
    // Within each contenu, the old zone 3 moves to sequence 4 to free its place before the index
    // rows are added. Zones 1, 2, 3 become 1, 2, 4. A contenu that already has a zone 4 was
    // converted before, and one without a zone 3 has nothing to move.
    for (const ii& c : occurrences(m, "contenu")) {
        ii trois = ii_nul();
        bool quatre = false;
        for (const ii& z : liens(c, "contenu", "les_zone")) {
            bool nul = false;
            uint32_t s = mot(z, "zone", "sequence", &nul);
            if (nul) continue;
            if (s == 4) quatre = true;
            if (s == 3 && est_nul(trois)) trois = z;
        }
        if (quatre || est_nul(trois)) continue;
        mot_poser(trois, "zone", "sequence", 4);
        mot_poser(trois, "zone", "ligne", 0);
        listes_ajouter(schema_de(c, "contenu", m), c, LISTES_ZONE_INDEX, LISTES_ZONE_INDEX_FIN);
    }
    stogroups_fichiers();
    for (const ii& d : occurrences(m, "diagramme"))
        for (const char* a : {"s_type_montre", "s_longueur_montre"}) {
            // Only a null flag is set to 0; a value already chosen in the diagram is kept.
            bool nul = false;
            mot(d, "diagramme", a, &nul);
            if (nul) mot_poser(d, "diagramme", a, 0);
        }
    std::vector<ii> categories;
    std::vector<ii> tous = schemas(m);
    // Starts at 1 because schemas() puts the model first: the model keeps its action categories,
    // and only those of its sub-schemas are gathered for deletion.
    for (size_t i = 1; i < tous.size(); ++i)
        for (const ii& c : liens(tous[i], "repres_velq", "les_categ_action")) categories.push_back(c);
    for (const ii& c : categories) bdut_detruire(base(), &c);
    return 1;
}

int32_t etape_3_2_1(uint32_t phase, upgrade_rec* u)
{
    if (phase == 1) return 1;
    if (phase != 2) return 0;
    if (est_nul(u->modele)) return 1;
    const ii& m = u->modele;
    bool refaite = false;
    for (const ii& z : zones_de_sequence(m, 1)) {
        // Three sub-zones mean the zone already has this release's layout. Any other count has the
        // whole set replaced.
        if (nb_voisins(z, "zone", "les_sous_zone") == 3) continue;
        refaite = true;
        std::vector<ii> anciennes = liens(z, "zone", "les_sous_zone");
        /* Renamed first: the added sub-zones must not be taken for them. */
        uint32_t n = 0;
        for (const ii& sz : anciennes) {
            // The temporary sequence marks the old sub-zones for deletion, and the counter gives
            // each a different name. They are deleted only after the new rows are in.
            mot_poser(sz, "sous_zone", "sequence", SEQUENCE_A_OTER);
            texte_poser(sz, "sous_zone", "nom", str_fmt_texte(mf::ctx(), "%0%ui1", "toto", &n));
            ++n;
        }
        listes_ajouter(schema_de(z, "zone", m), z, LISTES_ZONE_TABLE, LISTES_ZONE_TABLE_FIN);
        for (const ii& sz : liens(z, "zone", "les_sous_zone")) {
            bool nul = false;
            if (mot(sz, "sous_zone", "sequence", &nul) == SEQUENCE_A_OTER && !nul) bdut_detruire(base(), &sz);
        }
    }
    // The settings below are applied only when a zone was rebuilt, so a model already converted
    // keeps its own column generation choices.
    if (!refaite) return 1;
    int32_t pref = 0;
    // The preference is reduced to 0 or 1; when it cannot be read, generation is on.
    uint32_t genere = prefs_lire(PREF_BOOL, PREF_GEN_COLONNE, &pref, sizeof pref) == PREFS_OK ? (pref ? 1 : 0) : 1;
    std::vector<ii> tous = schemas(m);
    for (const ii& s : tous) {
        mot_poser(s, "repres_velq", "s_gen_colonne", genere);
        for (const ii& c : liens(s, "repres_velq", "les_choix")) mot_poser(c, "choix", "gen_colonne", genere);
    }
    categories_action_assurer(m);
    for (const ii& s : tous)
        for (const ii& t : liens(s, "repres_velq", "les_table")) {
            bool nul = false;
            mot(t, "table", "est_vue", &nul);
            if (nul) mot_poser(t, "table", "est_vue", 0);
        }
    return 1;
}

int32_t etape_3_3_1(uint32_t phase, upgrade_rec* u)
{
    if (phase == 1) return 1;
    if (phase != 2) return 0;
    if (est_nul(u->modele)) return 1;
    for (const ii& z : zones_de_sequence(u->modele, 2)) {
        // Thirteen sub-zones mean the shift was done. Without this test a second run would delete
        // sub-zone 1 again and move the others once more.
        if (nb_voisins(z, "zone", "les_sous_zone") == 13) continue;
        std::vector<std::pair<uint32_t, ii>> montent;
        for (const ii& sz : liens(z, "zone", "les_sous_zone")) {
            bool nul = false;
            uint32_t s = mot(sz, "sous_zone", "sequence", &nul);
            if (nul) continue;
            // Sub-zone 1 is removed and those above it move up by one, so 2, 3, 4 become 3, 4, 5
            // and leave 1 and 2 free for the rows added below. A sub-zone of sequence 0, or with a
            // null one, stays where it is.
            if (s == 1) bdut_detruire(base(), &sz);
            else if (s > 1) montent.emplace_back(s, sz);
        }
        /* Highest first, so that no two sub-zones share a sequence on the way. */
        std::sort(montent.begin(), montent.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [s, sz] : montent) mot_poser(sz, "sous_zone", "sequence", s + 1);
        listes_ajouter(schema_de(z, "zone", u->modele), z, LISTES_ZONE_COLONNE, LISTES_ZONE_COLONNE_FIN);
    }
    return 1;
}

// Unlike its neighbours it answers 0 in phase 2, even after changing the model. The caller
// combines the answers with OR, so this does not cancel a 1 from another step. The project's
// defaults are filled even when there is no model.
int32_t etape_3_4(uint32_t phase, upgrade_rec* u)
{
    if (phase == 1) return 1;
    if (phase != 2) return 0;
    if (!est_nul(u->projet)) defauts_remplir(u->projet);
    if (est_nul(u->modele)) return 0;
    const ii& m = u->modele;
    for (const ii& e : occurrences(m, "msg_erreur")) {
        // The flag of an error message is passed on to its constraints only when it is set;
        // otherwise the constraints keep their own value.
        if (!mot(e, "msg_erreur", "not_for_replication")) continue;
        for (const ii& c : liens(e, "msg_erreur", "les_contrainte")) mot_poser(c, "contrainte", "not_for_replication", 1);
    }
    /* The pictures of that release are Windows metafiles, which this platform
    ** cannot play: they stay as they are, as a picture that fails to repack does. */
    defauts_remplir(m);
    for (const ii& s : liens(m, "repres_velq", "les_repres_velq_so")) defauts_remplir(s);
    for (const ii& g : occurrences(m, "rep_graphique"))
        for (const char* a : {"couleur", "coul_bgd", "coul_txt"}) couleur_reparer(g, a);
    return 0;
}

// No occurrence needs converting from here on; the step exists for its answer of 1 in phase 1.
int32_t etape_3_5(uint32_t phase, upgrade_rec*) { return phase == 1 ? 1 : 0; }

int32_t etape_3_6(uint32_t phase, upgrade_rec*) { return phase == 1 ? 1 : 0; }

}  // namespace upg

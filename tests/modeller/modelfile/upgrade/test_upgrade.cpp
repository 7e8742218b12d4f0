/*
** The model version upgrade: a model of each older release the program
** converts loads as the current data; a current model is not changed; a
** model of a newer release is refused and leaves nothing behind.  Older files are the program's own
** saves under an older version, their presentation put back as that release
** left it.
*/
#include "../../diagram/diagramme_test.h"

#include "modeller/modelfile/upgrade/upgrade.h"

#include <map>

using namespace essai;

namespace {

// Collects the objects linked to o through attribute a of component c. The enumerator writes each
// one into x and the loop copies it out, so the returned list no longer depends on the
// enumeration. Callers may therefore destroy or modify the linked objects while they walk the
// result, as comme_321 does.
std::vector<ii> liens(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> r;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &o, attr(c, a), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

// Reads a numeric attribute as 32 bits. A null value comes back as 0xFFFFFFFF, which keeps it
// distinct from a stored 0; the est_vue check after a load depends on this.
uint32_t mot(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    uint32_t n = 0;
    // Copies no more bytes than the type holds. The rest of n stays zero, so a two-byte 3 reads as
    // 3 on a little-endian machine.
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&n, bd_val(&v), std::min<size_t>(4, v.type->longueur));
    return (v.flags & BD_VAL_NUL) ? 0xFFFFFFFFu : n;
}

// Goes from the schema to its diagram and from there to the contenu that holds the zones. The
// model must already have a diagram, which is why the tests that read a presentation call
// diagramme_ajouter first.
ii contenu(bd_base* b, const ii& schema)
{
    ii d = suivre(b, schema, "repres_velq", "les_diagramme");
    return suivre(b, d, "diagramme", "le_contenu");
}

/* The boxes' presentation: zone sequence -> "name" and its sub-zones
** "sequence name", in sequence order. */
std::map<uint32_t, std::vector<std::string>> presentation(bd_base* b, const ii& schema)
{
    // Duplicates are kept visible: two zones on one sequence append to the same list, and two
    // sub-zones on one sequence join their names, so "A" and "B" both on 1 give "1 AB". A
    // conversion that adds something twice then fails the comparison.
    std::map<uint32_t, std::vector<std::string>> r;
    for (const ii& z : liens(b, contenu(b, schema), "contenu", "les_zone")) {
        std::map<uint32_t, std::string> sz;
        for (const ii& s : liens(b, z, "zone", "les_sous_zone"))
            sz[mot(b, s, "sous_zone", "sequence")] += valeur_texte(s, "sous_zone", "nom");
        std::vector<std::string>& v = r[mot(b, z, "zone", "sequence")];
        v.push_back(valeur_texte(z, "zone", "nom"));
        for (auto& [n, nom] : sz) v.push_back(std::to_string(n) + " " + nom);
    }
    return r;
}

// Returns the first zone with this sequence, or a zeroed ii when none has it. Sequences are the
// only key used, so renumbering a zone changes what later calls find.
ii zone(bd_base* b, const ii& schema, uint32_t sequence)
{
    for (const ii& z : liens(b, contenu(b, schema), "contenu", "les_zone"))
        if (mot(b, z, "zone", "sequence") == sequence) return z;
    return ii{};
}

// Same search one level down, with the same zeroed result when the sequence is absent.
ii sous_zone(bd_base* b, const ii& z, uint32_t sequence)
{
    for (const ii& s : liens(b, z, "zone", "les_sous_zone"))
        if (mot(b, s, "sous_zone", "sequence") == sequence) return s;
    return ii{};
}

// Takes its object by value so that the result of zone or sous_zone can be passed directly, since
// bdut_detruire wants an address.
void detruire(bd_base* b, ii x) { bdut_detruire(b, &x); }

/* Moves sub-zones of sequences [de, a] by `pas` (in an order that never
** puts two on one sequence). */
void decaler(bd_base* b, const ii& z, uint32_t de, uint32_t a, int pas)
{
    // Needs a >= de, as the difference is unsigned. The sequences that the range moves onto must
    // be free beforehand.
    for (uint32_t i = 0; i <= a - de; ++i) {
        // A negative step starts from the low end and a positive one from the high end. With de 3,
        // a 12 and pas -1, 3 becomes 2, then 4 becomes 3, up to 12 becoming 11; starting at 12
        // would put two sub-zones on 11, and the next lookup by sequence could pick the wrong one.
        uint32_t s = pas < 0 ? de + i : a - i;
        entier_poser(b, sous_zone(b, z, s), "sous_zone", "sequence", uint32_t(int(s) + pas));
    }
}

/* What each older release left, applied from the newest back: a model of a
** release carries the differences of every later one. */
void comme_331(bd_base* b, const ii& s)
{
    // Zone 2 loses sub-zones 1 and 2 and gains a single one in their place. Destroying both comes
    // first because the shift moves 3 onto 2.
    ii z = zone(b, s, 2);
    detruire(b, (sous_zone(b, z, 1)));
    detruire(b, (sous_zone(b, z, 2)));
    decaler(b, z, 3, 12, -1);
    // After the shift the old 3 to 12 occupy 2 to 11, which leaves sequence 1 free for the
    // replacement.
    ii nouvelle{};
    bdut_add(b, &nouvelle, mf::comp("sous_zone"));
    lier(b, nouvelle, "sous_zone", "le_zone", z);
    lier(b, nouvelle, "sous_zone", "le_repres_velq", s);
    texte_poser(b, nouvelle, "sous_zone", "nom", "Old Column Name");
    entier_poser(b, nouvelle, "sous_zone", "sequence", 1);
}
// Takes away sub-zone 2 of zone 1 and the action category 8, and makes est_vue null on each table.
// No renumbering follows, so zone 1 keeps a gap at 2.
void comme_321(bd_base* b, const ii& s)
{
    detruire(b, (sous_zone(b, zone(b, s, 1), 2)));
    for (const ii& c : liens(b, s, "repres_velq", "les_categ_action"))
        if (mot(b, c, "categ_action", "categorie") == 8) bdut_detruire(b, &c);
    for (const ii& t : liens(b, s, "repres_velq", "les_table")) {
        // A null is written as a value that carries the attribute's type and the null flag, with
        // no content. Setting 0 instead would leave the load nothing to convert.
        bd_valeur v{};
        v.type = attr("table", "est_vue")->pmtype;
        v.flags = BD_VAL_NUL;
        bdut_modifier(b, &t, attr("table", "est_vue"), &v);
    }
}
// Relies on comme_331 having run: sequences 5 to 11 here are the sub-zones that the current
// presentation numbers 6 to 12. On an unshifted zone the loop would remove the wrong ones and
// leave 12 behind.
void comme_32(bd_base* b, const ii& s)
{
    ii z = zone(b, s, 2);
    for (uint32_t q = 5; q <= 11; ++q) detruire(b, (sous_zone(b, z, q)));
    // The index zone must go before zone 4 takes its number; otherwise two zones would share
    // sequence 3 and a lookup could return either.
    ii index = zone(b, s, 3);
    bdut_detruire(b, &index);
    entier_poser(b, zone(b, s, 4), "zone", "sequence", 3);
}
/* Any release: an index zone from before index numbers were shown. */
void sans_numero_index(bd_base* b, const ii& s) { detruire(b, (sous_zone(b, zone(b, s, 3), 0))); }
// Zone 1 loses its sub-zone 0, in addition to the sub-zone 2 that comme_321 removed.
void comme_32l(bd_base* b, const ii& s) { detruire(b, (sous_zone(b, zone(b, s, 1), 0))); }

}  // namespace

// Calls the conversion directly with a bare version record. Phase 1 returns 1 for a version that
// has a row and 0 for one that does not, while phase 3 returns 0 for both kinds.
TEST(Upgrade, TheWalkRunsFromTheModelsOwnRowAndComparesWholeTexts)
{
    qor_run r = lancer([&] {
        // Ties the direct calls below to the load path: the function they exercise is the one the
        // application's context carries.
        EXPECT_EQ(appli_modele_contexte()->conversion, &modele_upgrade);
        struct cas {
            const char* version;
            int32_t phase1;
        } cas_[] = {
            {"3.6", 1}, {"3.5", 1}, {"3.3", 1}, {"3.2", 1}, {"3.1", 1},
            /* No row: no step, whatever resembles a version. */
            {"3.2 ", 0}, {"3.20", 0}, {"3.6.1", 0}, {"", 0}, {"3.2l", 0},
        };
        for (const cas& c : cas_) {
            // The record starts zeroed and the copy stops one byte short, so the version text is
            // terminated whatever its length.
            upgrade_rec u{};
            std::strncpy(u.version, c.version, sizeof u.version - 1);
            EXPECT_EQ(modele_upgrade(1, &u), c.phase1) << '"' << c.version << '"';
            EXPECT_EQ(modele_upgrade(3, &u), 0) << c.version;
        }
    });
    EXPECT_EQ(r.statut, 0);
}

// Takes the presentation of a fresh model as the reference. Each case then ages a second,
// identical model, saves it under an older version, loads the file and expects the reference back.
TEST(Upgrade, AModelOfEachOlderReleaseLoadsAsTheCurrentPresentation)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(2, 2);
        diagramme_ajouter(m.base, m, 1);
        const auto attendu = presentation(m.base, m.schema);
        const std::vector<std::string> tables_attendues = tables(m.base, m.schema);
        // Fixes the shape of the reference, so that two empty presentations cannot pass as equal.
        // Zone 2 counts 14 entries: its own name and 13 sub-zones.
        ASSERT_EQ(attendu.size(), 4u);
        ASSERT_EQ(attendu.at(2).size(), 14u);

        using f = void (*)(bd_base*, const ii&);
        // The steps in avant run in the order listed, newest release first, because comme_32
        // counts on the numbering that comme_331 leaves. An empty list means that only the version
        // differs. The second 3.6 row shows that a missing index number is restored even in a file
        // of the current version.
        struct cas {
            const char* version;
            uint32_t liste;
            std::vector<f> avant;
        } cas_[] = {
            {"3.6", 21105, {}},
            {"3.6", 21105, {&sans_numero_index}},
            {"3.5", 21102, {}},
            {"3.4", 21092, {}},
            {"3.3.1", 21091, {&comme_331}},
            {"3.2.1", 21082, {&comme_331, &comme_321}},
            {"3.2", 21079, {&comme_331, &comme_321, &comme_32}},
            {"3.2L", 21068, {&comme_331, &comme_321, &comme_32, &comme_32l}},
            {"3.1", 21074, {&comme_331, &comme_321, &comme_32, &comme_32l}},
        };
        for (const cas& c : cas_) {
            modele n = modele_creer(2, 2);
            diagramme_ajouter(n.base, n, 1);
            {
                bd_log_garde g(n.base, "older");
                for (f etape : c.avant) etape(n.base, n.schema);
                g.fin();
            }
            // Checks that the ageing steps changed something; without it, a step that found no
            // object would let the comparison after the load succeed for no reason.
            if (!c.avant.empty()) {
                ASSERT_NE(presentation(n.base, n.schema), attendu) << c.version;
            }
            std::string fichier = std::string("v") + c.version + ".qor";
            ASSERT_EQ(sauver(n, fichier.c_str(), c.liste), 1) << c.version;
            modele_fermer_base(&n.schema);

            gui_journal_effacer();
            // An older version raises one question, so a yes is queued for it. A 3.6 file must
            // load without asking, which the alert count below confirms.
            if (std::strcmp(c.version, "3.6") != 0) gui_repondre_alerte(REP_OUI);
            bd_base* b = charger(fichier.c_str(), appli_modele_contexte());
            ASSERT_NE(b, nullptr) << c.version;
            modele l = dernier(b);
            EXPECT_EQ(presentation(b, l.schema), attendu) << c.version;
            EXPECT_EQ(tables(b, l.schema), tables_attendues) << c.version;
            EXPECT_EQ(alertes().size(), std::strcmp(c.version, "3.6") ? 1u : 0u) << c.version;
            /* What the load changed is the file's content, not the user's: nothing to save. */
            EXPECT_EQ(bd_chunk_has_changed(b, &l.projet), 0u) << c.version;
            EXPECT_EQ(bd_chunk_has_changed(b, &l.schema), 0u) << c.version;

            /* What the rebuilt zones come with. */
            ii alias = sous_zone(b, zone(b, l.schema, 2), 1);
            std::vector<ii> regles = liens(b, alias, "sous_zone", "les_acces_sz");
            ASSERT_EQ(regles.size(), 1u) << c.version;
            EXPECT_EQ(mot(b, regles[0], "acces_sz", "argument"), 20401u) << c.version;
            std::vector<uint32_t> categories;
            for (const ii& k : liens(b, l.schema, "repres_velq", "les_categ_action"))
                categories.push_back(mot(b, k, "categ_action", "categorie"));
            // Exactly one: comme_321 removed category 8 and it has to return, while files that
            // still had it must not receive a second.
            EXPECT_EQ(std::count(categories.begin(), categories.end(), 8u), 1) << c.version;
            // A value left null by comme_321 would read as 0xFFFFFFFF here, so 0 proves that the
            // load filled it in.
            for (const ii& t : liens(b, l.schema, "repres_velq", "les_table"))
                EXPECT_EQ(mot(b, t, "table", "est_vue"), 0u) << c.version;
            modele_fermer_base(&l.schema);
        }
        modele_fermer_base(&m.schema);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Saves one model under five older versions and compares only its tables after each load. It then
// raises the version in a current file and checks that the load is refused without adding a
// project.
TEST(Upgrade, EveryOlderReleaseLoadsAndNewerReleasesAreRefusedLeavingNothing)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        const std::vector<std::string> attendues = tables(m.base, m.schema);
        for (auto [version, liste] : {std::pair{"2.0", 21052u}, {"2.1", 21051u}, {"2.2", 21050u}, {"2.3.1", 21071u},
                                      {"3.0", 21072u}}) {
            std::string fichier = std::string("v") + version + ".qor";
            ASSERT_EQ(sauver(m, fichier.c_str(), liste), 1);
            gui_journal_effacer();
            gui_repondre_alerte(REP_OUI);
            bd_base* b = charger(fichier.c_str(), appli_modele_contexte());
            ASSERT_NE(b, nullptr) << version;
            /* Only the question about the older version. */
            EXPECT_EQ(alertes().size(), 1u) << version;
            modele l = dernier(b);
            EXPECT_EQ(tables(b, l.schema), attendues) << version;
            modele_fermer_base(&l.schema);
            // The source model stays open through the loop, so its base is made current again
            // before the next save.
            data_base_switch(m.base);
        }

        /* A newer release than the program's: its version record is refused. */
        ASSERT_EQ(sauver(m, "v36.qor"), 1);
        std::string octets = lire_fichier("v36.qor");
        std::vector<section> s = sections(octets);
        ASSERT_FALSE(s.empty());
        // Turns "3.6\n" into "3.7\n" within the first section only. One digit replaces another, so
        // the file keeps its length and the positions of its sections.
        for (size_t p = s[0].debut; p + 4 <= s[0].fin; ++p)
            if (octets.compare(p, 4, "3.6\n") == 0) octets[p + 2] = '7';
        ecrire_fichier("v37.qor", octets);
        gui_journal_effacer();
        // Counted before the refused load, so that a project left behind by it would show as a
        // difference.
        uint32_t avant = bd_get_nb_projet(m.base);
        EXPECT_EQ(charger("v37.qor", appli_modele_contexte()), nullptr);
        EXPECT_EQ(alertes().size(), 1u);
        EXPECT_EQ(bd_get_nb_projet(m.base), avant);
        modele_fermer_base(&m.schema);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Saves the same model as 3.2 and as 3.5, then compares the loads. The 3.2 file has its colours
// adjusted and its sub-schema's categories dropped; the 3.5 file keeps both as they were.
TEST(Upgrade, OlderReleasesColoursAndSubSchemaCategoriesAreConverted)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        ii d = diagramme_ajouter(m.base, m, 1);
        // Each of the three numbers is treated on its own, and only the exact value 32768 changes,
        // to 32767. The second row shows that 32769 is left as it is, and the third that the
        // middle position is converted too.
        struct cas {
            const char* avant;
            const char* apres;
        } cas_[] = {
            {"32768,10,32768", "32767,10,32767"},
            {"32769,0,0", "32769,0,0"},
            {"0,32768,5", "0,32767,5"},
        };
        bd_log_garde g(m.base, "older");
        for (const cas& c : cas_) {
            ii texte{};
            bdut_add_hier(m.base, &texte, mf::comp("rg_text_libre"), &m.schema);
            ii libre{};
            bdut_add(m.base, &libre, mf::comp("texte_libre"));
            lier(m.base, libre, "texte_libre", "le_repres_velq", m.schema);
            lier(m.base, texte, "rg_text_libre", "le_texte_libre", libre);
            // The colours are attributes of the rep_graphique linked to the text, not of the
            // rg_text_libre itself, so that object has to be fetched before they are set.
            ii rg = suivre(m.base, texte, "rg_text_libre", "le_rep_graphique");
            lier(m.base, rg, "rep_graphique", "le_diagramme", d);
            texte_poser(m.base, rg, "rep_graphique", "couleur", c.avant);
            texte_poser(m.base, rg, "rep_graphique", "coul_txt", c.avant);
            // Confirms that 32768 was stored unaltered, so a 32767 seen later can only come from
            // the save and load.
            ASSERT_EQ(valeur_texte(rg, "rep_graphique", "couleur"), c.avant);
        }
        /* A sub-schema's own action categories went with 3.2. */
        ii sous{};
        bdut_add(m.base, &sous, mf::comp("repres_velq"));
        lier(m.base, sous, "repres_velq", "le_projet", m.projet);
        // This link makes SUB a sub-schema of the main one; after the load it is found again from
        // the other end, through les_repres_velq_so.
        lier(m.base, sous, "repres_velq", "le_repres_velq_su", m.schema);
        texte_poser(m.base, sous, "repres_velq", "nom", "SUB");
        ii k{};
        bdut_add(m.base, &k, mf::comp("categ_action"));
        lier(m.base, k, "categ_action", "le_repres_velq", sous);
        texte_poser(m.base, k, "categ_action", "nom", "Sub_Only");
        g.fin();
        // Counts the main schema's own categories before saving. Both loads must give the same
        // number, which shows that the removal stops at the sub-schema.
        const size_t categories = liens(m.base, m.schema, "repres_velq", "les_categ_action").size();
        ASSERT_EQ(sauver(m, "v32.qor", 21079), 1);
        ASSERT_EQ(sauver(m, "v35.qor", 21102), 1);
        modele_fermer_base(&m.schema);

        for (const char* fichier : {"v32.qor", "v35.qor"}) {
            const bool ancien = std::strcmp(fichier, "v32.qor") == 0;
            gui_repondre_alerte(REP_OUI);
            bd_base* b = charger(fichier, appli_modele_contexte());
            ASSERT_NE(b, nullptr) << fichier;
            modele l = dernier(b);
            std::vector<std::string> couleurs;
            for (const ii& rg : liens(b, l.schema, "repres_velq", "les_rep_graphique"))
                couleurs.push_back(valeur_texte(rg, "rep_graphique", "couleur") + "/" +
                                   valeur_texte(rg, "rep_graphique", "coul_txt"));
            std::vector<std::string> attendu;
            for (const cas& c : cas_) attendu.push_back(ancien ? std::string(c.apres) + "/" + c.apres
                                                              : std::string(c.avant) + "/" + c.avant);
            // Both lists are sorted because the order of enumeration need not match the order of
            // the cases.
            std::sort(couleurs.begin(), couleurs.end());
            std::sort(attendu.begin(), attendu.end());
            EXPECT_EQ(couleurs, attendu) << fichier;
            std::vector<ii> sous_schemas = liens(b, l.schema, "repres_velq", "les_repres_velq_so");
            ASSERT_EQ(sous_schemas.size(), 1u) << fichier;
            EXPECT_EQ(liens(b, sous_schemas[0], "repres_velq", "les_categ_action").size(), ancien ? 0u : 1u) << fichier;
            EXPECT_EQ(liens(b, l.schema, "repres_velq", "les_categ_action").size(), categories) << fichier;
            modele_fermer_base(&l.schema);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

namespace {

/* A current file's dictionary put back to what a 3.2L release wrote for the
** attribute sets: the component 29500 and its old attribute numbers. */
bool ensembles_anciens(std::string& octets)
{
    // Maps current attribute numbers to old ones. It is not a constant shift: 29704 goes to 29507
    // while 29705 goes to 29504, so the load has to match numbers rather than positions.
    const std::map<uint32_t, uint32_t> anciens = {{29701, 29501}, {29702, 29502}, {29703, 29503}, {29704, 29507},
                                                  {29705, 29504}, {29706, 29505}, {29707, 29506}, {29708, 29508}};
    size_t db = octets.find("DB\n");
    // Tries each byte offset after the "DB" marker, since the record's position is not known in
    // advance. If the marker is absent the loop is skipped and the function returns false.
    for (size_t p = db; p != std::string::npos && p + 6 < octets.size(); ++p) {
        if (le32(octets, p) != 29700) continue;
        // The record is read as a four-byte component number, a two-byte count with the low byte
        // first, then one four-byte word per attribute. The uint8_t casts keep bytes above 127
        // from being sign-extended.
        uint32_t n = uint8_t(octets[p + 4]) | uint32_t(uint8_t(octets[p + 5])) << 8;
        // Eight attributes need 6 + 4 * 8 = 38 bytes from p, so a match too near the end is passed
        // over before its words are read.
        if (n != anciens.size() || p + 6 + 4 * n > octets.size()) continue;
        bool tous = true;
        // The number 29700 may also occur by chance in other data. The record is accepted only if
        // all eight words carry a known attribute number in their upper 24 bits.
        for (uint32_t i = 0; i < n; ++i) tous = tous && anciens.count(le32(octets, p + 6 + 4 * i) >> 8);
        if (!tous) continue;
        poser_le32(octets, p, 29500);
        for (uint32_t i = 0; i < n; ++i) {
            size_t q = p + 6 + 4 * i;
            uint32_t d = le32(octets, q);
            // Replaces the attribute number and keeps the low byte. Each word is rewritten in
            // place, so nothing after it moves.
            poser_le32(octets, q, anciens.at(d >> 8) << 8 | (d & 0xFF));
        }
        return true;
    }
    return false;
}

}  // namespace

// Stores three flags in an attribute set, rewrites the saved file's dictionary to the old numbers,
// and expects the load to put each flag back under its own name.
TEST(Upgrade, A32LModelsAttributeSetsComeBackUnderTheirCurrentNumbers)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(0, 0);
        {
            bd_log_garde g(m.base, "attribute set");
            ii a{};
            bdut_add(m.base, &a, mf::comp("attribute_set"));
            lier(m.base, a, "attribute_set", "le_repres_velq", m.schema);
            entier_poser(m.base, a, "attribute_set", "read_only", 1);
            // Required is 0 while the other two are 1, so exchanging it with either would show. A
            // value lost to null would show as well, because mot does not return 0 for it.
            entier_poser(m.base, a, "attribute_set", "required", 0);
            entier_poser(m.base, a, "attribute_set", "transliterate", 1);
            g.fin();
        }
        ASSERT_EQ(sauver(m, "v32l.qor", 21068), 1);
        std::string octets = lire_fichier("v32l.qor");
        // Without this check a dictionary that was not found would leave a current file, and the
        // test would pass without converting anything.
        ASSERT_TRUE(ensembles_anciens(octets));
        ecrire_fichier("v32l.qor", octets);
        modele_fermer_base(&m.schema);

        gui_repondre_alerte(REP_OUI);
        bd_base* b = charger("v32l.qor", appli_modele_contexte());
        ASSERT_NE(b, nullptr);
        modele l = dernier(b);
        std::vector<ii> ensembles = liens(b, l.schema, "repres_velq", "les_attribute_set");
        ASSERT_EQ(ensembles.size(), 1u);
        /* 29504 became 29705 and 29507 29704: each value under its own descriptor. */
        EXPECT_EQ(mot(b, ensembles[0], "attribute_set", "read_only"), 1u);
        EXPECT_EQ(mot(b, ensembles[0], "attribute_set", "required"), 0u);
        EXPECT_EQ(mot(b, ensembles[0], "attribute_set", "transliterate"), 1u);
        modele_fermer_base(&l.schema);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Gives one domain three values, saves it under 3.2L and under 3.2, and checks that only the first
// load renumbers them, in steps of ten.
TEST(Upgrade, A32LModelsDomainValuesAreRenumberedInTheOrderOfTheirText)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(0, 0);
        {
            bd_log_garde g(m.base, "values");
            ii d{};
            bdut_add(m.base, &d, mf::comp("domaine"));
            lier(m.base, d, "domaine", "le_projet", m.projet);
            texte_poser(m.base, d, "domaine", "nom", "COLOUR");
            // The numbers run opposite to the text: red 5, green 6, Blue 7. Renumbering by the old
            // sequence would give red 10, whereas the text order gives it 30.
            for (auto [valeur, sequence] : {std::pair{"red", 5u}, {"Blue", 7u}, {"green", 6u}}) {
                ii v{};
                bdut_add(m.base, &v, mf::comp("valeur_dom"));
                lier(m.base, v, "valeur_dom", "le_projet", m.projet);
                lier(m.base, v, "valeur_dom", "le_domaine", d);
                texte_poser(m.base, v, "valeur_dom", "valeur", valeur);
                entier_poser(m.base, v, "valeur_dom", "sequence", sequence);
            }
            g.fin();
        }
        struct cas {
            const char* version;
            uint32_t liste;
            std::map<std::string, uint32_t> attendu;
        } cas_[] = {
            /* Case ignored: Blue first. */
            {"3.2L", 21068, {{"Blue", 10}, {"green", 20}, {"red", 30}}},
            /* A later release's values keep their numbers. */
            {"3.2", 21079, {{"Blue", 7}, {"green", 6}, {"red", 5}}},
        };
        for (const cas& c : cas_) {
            std::string fichier = std::string("d") + c.version + ".qor";
            ASSERT_EQ(sauver(m, fichier.c_str(), c.liste), 1) << c.version;
            gui_repondre_alerte(REP_OUI);
            bd_base* b = charger(fichier.c_str(), appli_modele_contexte());
            ASSERT_NE(b, nullptr) << c.version;
            modele l = dernier(b);
            std::map<std::string, uint32_t> lus;
            // The domain was linked to the project rather than to the schema, so the values are
            // read back from l.projet.
            for (const ii& d : liens(b, l.projet, "projet", "les_domaine"))
                for (const ii& v : liens(b, d, "domaine", "les_valeur_dom"))
                    lus[valeur_texte(v, "valeur_dom", "valeur")] = mot(b, v, "valeur_dom", "sequence");
            // Comparing whole maps also catches a value that is missing or one that was added
            // under another text.
            EXPECT_EQ(lus, c.attendu) << c.version;
            modele_fermer_base(&l.schema);
            data_base_switch(m.base);
        }
        modele_fermer_base(&m.schema);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

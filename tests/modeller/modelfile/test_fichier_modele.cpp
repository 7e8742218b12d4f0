/* The bytes of a model file and its round trip: the sections as designed
** ("VERSION" ... "DB" ending at the file's size), the same occurrences back
** in a new run and in another process, what a save selects, and the
** questions a load asks of older versions and files without a character
** table; the sample model opens with its diagram, whose boxes Qt paints. */
#include "modelfile_test.h"
#include "../diagram/qt_prise.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/depot_aides.h"
#include "platform/base/gui/fen.h"
#include "platform/base/val_types.h"
#include "repository/api/ii_membres.h"

#include <map>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace essai;

// Two saves of one model differ by the conversion switch alone: with voisin::conversion_off at 1
// the CVT section is left out, so the second file has three sections and APPL follows VERSION
// directly. The switch goes back to 0 before the bytes are read.
TEST(FichierModele, AFileWrittenNowIsFramedAsDesigned)
{
    // Declared outside the run because the checks on the bytes come after it has ended and its
    // status is known.
    std::string octets, sans_cvt;
    qor_run r = lancer([&] {
        modele m = modele_creer(3, 2);
        ASSERT_EQ(sauver(m, "m.qor"), 1);
        voisin::conversion_off_poser(1);
        ASSERT_EQ(sauver(m, "sans_cvt.qor"), 1);
        voisin::conversion_off_poser(0);
        octets = lire_fichier("m.qor");
        sans_cvt = lire_fichier("sans_cvt.qor");
    });
    ASSERT_EQ(r.statut, 0);
    std::vector<section> s = sections(octets);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].tag, "VERSION");
    EXPECT_EQ(s[1].tag, "CVT");
    EXPECT_EQ(s[2].tag, "APPL");
    EXPECT_EQ(s[3].tag, "DB");
    /* Each end is where the next tag starts; the last is the file's size. */
    for (size_t i = 0; i + 1 < s.size(); ++i) EXPECT_EQ(s[i].fin, s[i + 1].debut) << s[i].tag;
    EXPECT_EQ(s[3].fin, octets.size());
    EXPECT_EQ(octets.substr(0, 8), "VERSION\n");
    // The tag and its line end take bytes 0 to 7 and a four-byte field bytes 8 to 11, so the text
    // starts at 12. Its five lines are 4 + 4 + 6 + 4 + 4 = 22 bytes long, which puts the end of
    // the section at 34.
    EXPECT_EQ(octets.substr(12, s[0].fin - 12), "QOR\n3.6\nMODEL\n3.6\nWIN\n");
    /* No password: FF 00. */
    EXPECT_EQ(octets.substr(s[2].champ + 4, 2), std::string("\xFF\x00", 2));
    // Four bytes at champ plus the two password bytes make 6, so APPL holds nothing else.
    EXPECT_EQ(s[2].fin, s[2].champ + 6);
    /* The character table: 128, then the 128 bytes. */
    EXPECT_EQ(uint8_t(octets[s[1].champ + 4]), 128);
    std::vector<section> t = sections(sans_cvt);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].tag, "APPL");
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

namespace {

// Makes two dumps comparable whatever the order of their lines. Repeated lines are kept, so a
// value missing once still shows. A text value holding line ends is cut into pieces as well, in
// the same way on both sides. "b\na\n" gives {"a", "b"}, with no empty line for the final line
// end.
std::vector<std::string> lignes_triees(const std::string& texte)
{
    std::vector<std::string> v;
    size_t p = 0;
    while (p < texte.size()) {
        size_t nl = texte.find('\n', p);
        // A last line without a line end runs to the end of the text; p then becomes size + 1 and
        // the loop stops.
        if (nl == std::string::npos) nl = texte.size();
        v.push_back(texte.substr(p, nl - p));
        p = nl + 1;
    }
    std::sort(v.begin(), v.end());
    return v;
}

// base_dump leaves its result in the current directory as bd_dump.txt, so the file is renamed at
// once, before a later dump uses the same name. The ASSERT returns from this helper alone: the
// caller goes on after a failure.
void dump_vers(bd_base* b, const char* nom)
{
    base_dump(nullptr, b, BASE_DUMP_BASE | BASE_DUMP_FICHIER, nullptr);
    ASSERT_EQ(std::rename("bd_dump.txt", nom), 0);
}

// The file is written in one run and read in a second, then in a forked child. Each reading is
// compared through its dump, and the second run also through the list of tables.
TEST(FichierModele, ASavedModelReadsBackTheSameInANewRunAndInAnotherProcess)
{
    std::vector<std::string> avant, apres;
    qor_run r = lancer([&] {
        modele m = modele_creer(4, 3);
        ii t = suivre(m.base, m.schema, "repres_velq", "les_table");
        bd_log_garde g(m.base, "notice");
        texte_poser(m.base, t, "table", "notice", "two\nlines, and a \\ backslash");
        g.fin();
        ASSERT_EQ(sauver(m, "m.qor"), 1);
        avant = tables(m.base, m.schema);
        dump_vers(m.base, "avant.txt");
    });
    ASSERT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    r = lancer([&] {
        bd_base* b = charger("m.qor");
        ASSERT_NE(b, nullptr);
        modele m = dernier(b);
        apres = tables(b, m.schema);
        EXPECT_EQ(bdut_is_chunk(b, &m.schema), 1u);
        EXPECT_EQ(bdut_is_chunk(b, &m.projet), 1u);
        EXPECT_EQ(bd_chunk_has_changed(b, &m.schema), 0u);
        EXPECT_EQ(bd_log_revert_possible(b, 1), 0u) << "a model opened is not a step to undo";
        dump_vers(b, "apres.txt");
    });
    ASSERT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(apres, avant);
    // Four tables were asked of modele_creer; the count keeps two empty lists from passing as
    // equal.
    EXPECT_EQ(apres.size(), 4u);
    std::string d_avant = lire_fichier("avant.txt"), d_apres = lire_fichier("apres.txt");
    // Equal dumps would not reveal a text lost from both, so the notice is looked for by itself,
    // with its real line end and its single backslash.
    EXPECT_NE(d_apres.find("two\nlines, and a \\ backslash"), std::string::npos);
    EXPECT_EQ(lignes_triees(d_apres), lignes_triees(d_avant)) << "every value of every occurrence comes back";

    // The child works in its own directory because the dump has a fixed name; from there the model
    // is reached as ../m.qor.
    ASSERT_EQ(mkdir("enfant", 0777), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // Failures recorded by the test framework in the child stay in the child's memory, so the
    // parent relies on the exit code and the dump file. The code starts at 1 and becomes 0 once
    // the model is loaded and dumped. _exit keeps the child from returning into the test runner
    // and running the remaining tests a second time.
    if (pid == 0) {
        int statut = 1;
        if (chdir("enfant") == 0) {
            qor_run e = lancer([&] {
                bd_base* b = charger("../m.qor");
                if (!b) return;
                base_dump(nullptr, b, BASE_DUMP_BASE | BASE_DUMP_FICHIER, nullptr);
                statut = 0;
            });
            // A run that ends badly after its body set 0 still counts as a failure.
            if (e.statut != 0) statut = 1;
        }
        _exit(statut);
    }
    int etat = 0;
    ASSERT_EQ(waitpid(pid, &etat, 0), pid);
    // The exit code has a meaning only for a child that exited; one killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(etat));
    EXPECT_EQ(WEXITSTATUS(etat), 0);
    // Compared unsorted, unlike the dumps before and after the save: both readings start from the
    // same file, so even the order of the lines must agree.
    EXPECT_EQ(lire_fichier("enfant/bd_dump.txt"), d_apres) << "another process reads the same model";
}

/* What a user puts into a model beyond names: a text longer than any
** buffer, a user field's value, a font, a picture, a line's points, and
** several diagrams over a root and a sub-schema; each comes back as it was. */
TEST(FichierModele, EveryKindOfValueAUserEntersComesBackFromTheFile)
{
    /* Just under the longest text a descriptor holds (32767 bytes). */
    std::string long_texte;
    // The size is tested before each append, so the text may pass 32700 by less than one line.
    // Lines are 13 to 16 bytes long according to the digits of i; the text stops at 32714 bytes,
    // still under the limit.
    for (int i = 0; long_texte.size() < 32700; ++i) long_texte += "line " + std::to_string(i) + " \xC3\xA9t\xC3\xA9\n";
    std::vector<uint8_t> image(5000);
    // As 7 is odd, the pattern runs through the 256 byte values before repeating: i = 0 gives 3,
    // 36 gives 255, 37 wraps to 6 and 219 gives 0. A copy that stopped at a zero byte would
    // therefore come back short.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 3);
    const std::vector<point> points{{10, 20}, {300, 20}, {300, 400}};
    // The attribute's value is a memory handle, not the bytes themselves. The block is copied into
    // the vector before bd_mem_incr_decr is called on the value, so the result can outlive both
    // the block and the run. A null value or a zero handle gives an empty vector.
    auto hm_octets = [](bd_base* b, const ii& o, const char* c, const char* a) {
        bd_valeur v{};
        bdut_consulter(b, &o, attr(c, a), &v);
        std::vector<uint8_t> r;
        hmem h = 0;
        if (!(v.flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) {
            const uint8_t* p = static_cast<const uint8_t*>(mm_ptr(b->ctx, h));
            r.assign(p, p + mm_get_size(b->ctx, h));
        }
        bd_mem_incr_decr(b->ctx, &v, 0);
        return r;
    };
    auto fonte = [](bd_base* b, const ii& o) {
        char t[STR_TAILLE_VALEUR] = {};
        bd_valeur v{};
        bdut_consulter(b, &o, attr("texte_libre", "fonte"), &v);
        fonte_to_str(b->ctx, t, bd_val(&v));
        bd_mem_incr_decr(b->ctx, &v, 0);
        return std::string(t);
    };
    std::vector<uint8_t> points_avant;
    qor_run r = lancer([&] {
        modele m = modele_creer(2, 1);
        bd_base* b = m.base;
        bd_log_garde g(b, "contents");
        ii sub{};
        bdut_add(b, &sub, mf::comp("repres_velq"));
        lier(b, sub, "repres_velq", "le_projet", m.projet);
        lier(b, sub, "repres_velq", "le_repres_velq_su", m.schema);
        texte_poser(b, sub, "repres_velq", "s_nom_local", "SUB");
        entier_poser(b, sub, "repres_velq", "est_diagramme", 1);
        ii ts{};
        bdut_add(b, &ts, mf::comp("table"));
        lier(b, ts, "table", "le_repres_velq", sub);
        texte_poser(b, ts, "table", "nom", "TS");
        std::vector<ii> diagrammes;
        // The root is listed twice, so diagrams 0 and 1 belong to it and diagram 2 to the
        // sub-schema. The picture is later placed on diagram 2 and the line on diagram 0.
        for (const ii* s : {&m.schema, &m.schema, &sub}) {
            ii d{};
            bdut_add(b, &d, mf::comp("diagramme"));
            lier(b, d, "diagramme", "le_repres_velq", *s);
            diagrammes.push_back(d);
        }
        ii t1 = suivre(b, m.schema, "repres_velq", "les_table");
        texte_poser(b, t1, "table", "notice", long_texte);
        ii tl{};
        bdut_add(b, &tl, mf::comp("texte_libre"));
        lier(b, tl, "texte_libre", "le_repres_velq", sub);
        texte_poser(b, tl, "texte_libre", "texte", "free text");
        texte_poser(b, tl, "texte_libre", "fonte", "Courier,14,3");
        // A picture on a diagram takes three occurrences: the image, its rg_image role that
        // carries the bytes, and the rep_graphique that ties the role to a diagram. The line below
        // follows the same pattern with ligne, rg_ligne and rep_graphique.
        ii im{}, rg{}, gr{};
        bdut_add(b, &im, mf::comp("image"));
        lier(b, im, "image", "le_repres_velq", sub);
        bdut_add(b, &rg, mf::comp("rg_image"));
        lier(b, rg, "rg_image", "le_repres_velq", sub);
        lier(b, rg, "rg_image", "le_image", im);
        bdut_add(b, &gr, mf::comp("rep_graphique"));
        lier(b, gr, "rep_graphique", "le_diagramme", diagrammes[2]);
        lier(b, gr, "rep_graphique", "le_repres_velq", sub);
        lier(b, gr, "rep_graphique", "le_role", rg);
        hmem h = mm_alloc(b->ctx, tag4("PICT"), image.size(), 0);
        std::memcpy(mm_ptr(b->ctx, h), image.data(), image.size());
        bd_valeur v{};
        v.type = attr("rg_image", "image")->pmtype;
        // The handle is what goes into the value, hence sizeof h and not the size of the picture.
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(b, &rg, attr("rg_image", "image"), &v);
        ii li{}, rl{}, gl{};
        bdut_add(b, &li, mf::comp("ligne"));
        lier(b, li, "ligne", "le_repres_velq", m.schema);
        bdut_add(b, &rl, mf::comp("rg_ligne"));
        lier(b, rl, "rg_ligne", "le_repres_velq", m.schema);
        lier(b, rl, "rg_ligne", "le_ligne", li);
        bdut_add(b, &gl, mf::comp("rep_graphique"));
        lier(b, gl, "rep_graphique", "le_diagramme", diagrammes[0]);
        lier(b, gl, "rep_graphique", "le_repres_velq", m.schema);
        lier(b, gl, "rep_graphique", "le_role", rl);
        h = points_creer(points.data(), int32_t(points.size()));
        // Emptied before reuse, so that neither flags nor bytes of the picture's value pass into
        // the points' value.
        v = bd_valeur{};
        v.type = attr("rg_ligne", "les_points")->pmtype;
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(b, &rl, attr("rg_ligne", "les_points"), &v);
        ii champ{};
        bdut_add(b, &champ, mf::comp("caracter_cplt"));
        lier(b, champ, "caracter_cplt", "le_projet", m.projet);
        texte_poser(b, champ, "caracter_cplt", "nom", "OWNER CODE");
        entier_poser(b, champ, "caracter_cplt", "no_composante", 22500);
        v = bd_valeur{};
        v.type = attr("val_car_cplt", "valeur")->pmtype;
        ASSERT_EQ(from_str(b->ctx, bd_val(&v), v.type, "X42"), 0);
        // Ties the value X42 to both the user field and the table TS; the second run checks it by
        // going from the table to its value, then from the value to the field's name.
        occ_index_creer_maj(b, &v, &champ, &ts, &m.projet);
        g.fin();
        // Taken from the database rather than from the array above, so the two runs compare the
        // stored form of the points, whatever points_creer adds to the coordinates.
        points_avant = hm_octets(b, rl, "rg_ligne", "les_points");
        ASSERT_EQ(sauver(m, "tout.qor"), 1);
        dump_vers(b, "tout_avant.txt");
    });
    ASSERT_EQ(r.statut, 0);
    r = lancer([&] {
        bd_base* b = charger("tout.qor");
        ASSERT_NE(b, nullptr);
        modele m = dernier(b);
        std::vector<ii> sous;
        ii x{};
        ii_enum e;
        // The enumeration is bound to x: each successful ii_enum_suivant leaves the next neighbour
        // there, so x must be copied before the next step. ii_enum_fin has to close it before e is
        // used again.
        ii_enum_debut(b, &e, 0, &m.schema, attr("repres_velq", "les_repres_velq_so"), &x);
        while (ii_enum_suivant(&e)) sous.push_back(x);
        ii_enum_fin(&e);
        ASSERT_EQ(sous.size(), 1u) << "the sub-schema comes back under its root";
        const ii sub = sous[0];
        uint32_t n = 0;
        bdut_nb_voisins(b, &m.schema, attr("repres_velq", "les_diagramme"), &n);
        EXPECT_EQ(n, 3u) << "File > New's diagram and the two added";
        bdut_nb_voisins(b, &sub, attr("repres_velq", "les_diagramme"), &n);
        EXPECT_EQ(n, 1u);
        EXPECT_EQ(tables(b, sub), (std::vector<std::string>{"TS()"}));
        ii t1{};
        ii_enum_debut(b, &e, 0, &m.schema, attr("repres_velq", "les_table"), &x);
        while (ii_enum_suivant(&e))
            if (texte(b, x, "table", "nom") == "T1") t1 = x;
        ii_enum_fin(&e);
        // Compared inside EXPECT_TRUE, so a failure prints this message instead of two texts of
        // some 32 KB.
        EXPECT_TRUE(texte(b, t1, "table", "notice") == long_texte) << "the long text comes back whole";
        ii tl = suivre(b, sub, "repres_velq", "les_texte_libre");
        EXPECT_EQ(texte(b, tl, "texte_libre", "texte"), "free text");
        EXPECT_EQ(fonte(b, tl), "Courier,14,3");
        ii rg = suivre(b, sub, "repres_velq", "les_rg_image");
        EXPECT_EQ(hm_octets(b, rg, "rg_image", "image"), image);
        ii gr = suivre(b, rg, "rg_image", "le_rep_graphique");
        EXPECT_FALSE(ii_est_nul(&gr)) << "the picture keeps its place on its diagram";
        ii rl = suivre(b, m.schema, "repres_velq", "les_rg_ligne");
        EXPECT_EQ(hm_octets(b, rl, "rg_ligne", "les_points"), points_avant);
        ii ts = suivre(b, sub, "repres_velq", "les_table");
        ii val = suivre(b, ts, "table", "les_val_car_cplt");
        ASSERT_FALSE(ii_est_nul(&val)) << "the user field's value comes back with its table";
        EXPECT_EQ(texte(b, val, "val_car_cplt", "valeur"), "X42");
        ii champ = suivre(b, val, "val_car_cplt", "le_caracter_cplt");
        EXPECT_EQ(texte(b, champ, "caracter_cplt", "nom"), "OWNER CODE");
        dump_vers(b, "tout_apres.txt");
    });
    ASSERT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(lignes_triees(lire_fichier("tout_apres.txt")), lignes_triees(lire_fichier("tout_avant.txt")));
}

/* One occurrence of every concept of the meta-model, each linked to one of
** every concept its links reach, each text typed as a user might (quotes,
** the targets' delimiters and comment markers, accented letters, several
** lines): a model no sample holds, built in one transaction. */
struct modele_complet {
    bd_base* b;
    const modele& m;
    // The occurrence that links to a concept will reach. Project and schema are not in it: de()
    // takes them from m. The key is a pointer, so going through the map follows addresses, not
    // names or creation order.
    std::map<const meta_comp*, ii> un;
    // Also holds the rep_graphique made for the roles, which are absent from un; the texts are set
    // from this list.
    std::vector<std::pair<const meta_comp*, ii>> toutes;
    // Links that no target satisfied and concepts left without an owner. The test expects it
    // empty, so a failure names the concept and attribute concerned.
    std::vector<std::string> refus;

    // Concepts the general pass must not create: modele_creer already made the project and the
    // schema, and a rep_graphique is made for each graphic role instead.
    static bool fixe(const meta_comp* c)
    {
        return c == mf::comp("projet") || c == mf::comp("repres_velq") || c == mf::comp("rep_graphique");
    }

    // Gives an empty ii for a concept not built yet; construire and liens test its objet to tell
    // whether the target exists.
    ii de(const meta_comp* c) const
    {
        if (c == mf::comp("projet")) return m.projet;
        if (c == mf::comp("repres_velq")) return m.schema;
        auto it = un.find(c);
        return it == un.end() ? ii{} : it->second;
    }

    // Turns a refused link into false, so that liens can try another target or note the refusal.
    // The error frame is popped on the success path, before the return. lier_a does the same write
    // but lets the error out, for links that must succeed.
    bool essayer(const ii& o, const meta_attr* a, const ii& cible)
    {
        try {
            erreur_cadre cadre(b->ctx);
            bd_valeur v = bd_valeur_lien(a, &cible);
            bdut_modifier(b, &o, a, &v);
            on_error_pop(b->ctx, &cadre);
            return true;
        } catch (const erreur_qor&) {
            return false;
        }
    }

    // The owner link is set as soon as the occurrence exists, so the owner must have been created
    // first; construire sees to that order.
    ii creer(const meta_comp* c)
    {
        ii o{};
        bdut_add(b, &o, c);
        if (const meta_attr* etoile = c->pmetoile; etoile && etoile->pmdir) lier_a(o, etoile, de(etoile->pmdir->pmcomp_dest));
        toutes.push_back({c, o});
        return o;
    }

    void lier_a(const ii& o, const meta_attr* a, const ii& cible)
    {
        bd_valeur v = bd_valeur_lien(a, &cible);
        bdut_modifier(b, &o, a, &v);
    }

    void liens(const meta_comp* c, const ii& o)
    {
        for (const meta_attr* a : c->ppmattr) {
            // The owner link was set by creer and must not be set again here.
            if (!a || !a->pmtype || a == c->pmetoile) continue;
            uint16_t d = a->pmtype->define;
            const meta_comp* dest = a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
            // Links towards rep_graphique are left out because construire sets them from the other
            // end, through le_role. A link whose destination was not built is passed over without
            // an entry in refus.
            if (d == 7 && dest && dest != mf::comp("rep_graphique")) {
                ii cible = de(dest);
                if (cible.objet && !essayer(o, a, cible)) refus.push_back(std::string(c->nom) + "." + a->nom);
            } else if (d == 20 || d == 23) {
                /* A choice takes the first concept it accepts. */
                bool fait = false;
                // The concept itself is skipped, so an occurrence is not linked to its own
                // concept's sample. The assignment inside the condition keeps the last result for
                // the test after the loop.
                for (auto& [x, cible] : un)
                    if (x != c && (fait = essayer(o, a, cible))) break;
                if (!fait) refus.push_back(std::string(c->nom) + "." + a->nom);
            }
        }
    }

    // n is shared by the calls, so each text carries a different number and two exchanged values
    // cannot look alike. If a type refuses the long text for number 12, Name_12 is tried; if that
    // is refused too, the attribute stays unset and refus says nothing.
    void textes(const meta_comp* c, const ii& o, int& n)
    {
        for (const meta_attr* a : c->ppmattr) {
            uint16_t d = a && a->pmtype ? a->pmtype->define : 0;
            if (d != 8 && d != 9 && d != 10 && d != 21) continue;
            std::string t = "Na\xC3\xAFve 'q' \"d\" `b` [c] ;-- /*x*/ #" + std::to_string(++n) + " " + c->nom + "." + a->nom;
            // Real line ends, an empty line and the two characters backslash and n stand in one
            // text, so reading must tell an escaped line end from one the user typed as
            // characters.
            if (d == 10) t += "\r\nline two\n\n\\n not a line end\t";
            bd_valeur v{};
            v.type = a->pmtype;
            /* What a type refuses, a user could not type either. */
            if (from_str(b->ctx, bd_val(&v), v.type, t.c_str()) != 0) {
                t = "Name_" + std::to_string(n);
                if (from_str(b->ctx, bd_val(&v), v.type, t.c_str()) != 0) continue;
            }
            bdut_modifier(b, &o, a, &v);
        }
    }

    // The order matters: owners before what they own, then the graphic roles' drawings, then the
    // links, which need their targets to exist, and the texts last.
    void construire()
    {
        std::vector<const meta_comp*> reste;
        for (void* p : meta_composantes)
            if (auto* c = static_cast<const meta_comp*>(p); c && !fixe(c)) reste.push_back(c);
        /* Owners first: a concept waits for the concept that owns it. */
        for (bool avance = true; avance && !reste.empty();) {
            // A pass that creates nothing ends the loop, so concepts owning each other in a circle
            // cannot keep it running. If A is owned by B and comes first in the list, the first
            // pass skips A and creates B, and the second creates A.
            avance = false;
            for (auto it = reste.begin(); it != reste.end();) {
                const meta_attr* etoile = (*it)->pmetoile;
                if (etoile && etoile->pmdir && !de(etoile->pmdir->pmcomp_dest).objet) {
                    ++it;
                    continue;
                }
                un[*it] = creer(*it);
                // erase returns the next element, so the iterator is not advanced on this path.
                it = reste.erase(it);
                avance = true;
            }
        }
        for (const meta_comp* c : reste) refus.push_back(std::string(c->nom) + " has no owner");
        // Copied before the drawings are added to toutes: liens then leaves them alone, their
        // links being set by hand below, while textes still reaches them.
        std::vector<std::pair<const meta_comp*, ii>> liables = toutes;
        /* Every graphic role is drawn once, on the diagram made here. */
        for (auto& [c, o] : std::vector<std::pair<const meta_comp*, ii>>(un.begin(), un.end())) {
            // A search limited to position 0 is a prefix test: rg_table gives 0 and goes on, image
            // gives npos and is skipped.
            if (std::string(c->nom).rfind("rg_", 0) != 0) continue;
            ii g = creer(mf::comp("rep_graphique"));
            lier_a(g, attr("rep_graphique", "le_diagramme"), de(mf::comp("diagramme")));
            lier_a(g, attr("rep_graphique", "le_role"), o);
        }
        for (auto& [c, o] : liables) liens(c, o);
        int n = 0;
        for (auto& [c, o] : toutes) textes(c, o, n);
    }
};

// Three files form a chain: a.qor from the model as built, b.qor from a.qor read back, c.qor from
// b.qor read back. The dumps compare the values, the files compare the bytes.
TEST(FichierModele, OneOccurrenceOfEveryConceptComesBackAndSavesAgainToTheSameBytes)
{
    size_t concepts = 0;
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        modele_complet x{m.base, m, {}, {}, {}};
        bd_log_garde g(m.base, "every concept");
        x.construire();
        g.fin();
        bd_log_reset(m.base);
        EXPECT_EQ(x.refus, std::vector<std::string>{});
        concepts = x.un.size();
        ASSERT_EQ(sauver(m, "a.qor"), 1);
        dump_vers(m.base, "avant.txt");
    });
    ASSERT_EQ(r.statut, 0);
    // Guards against a build that quietly made few occurrences, for which the comparisons below
    // would prove little.
    EXPECT_GT(concepts, 90u);
    r = lancer([&] {
        bd_base* b = charger("a.qor");
        ASSERT_NE(b, nullptr);
        dump_vers(b, "apres.txt");
        ASSERT_EQ(sauver(dernier(b), "b.qor"), 1);
    });
    ASSERT_EQ(r.statut, 0);
    const std::string avant = lire_fichier("avant.txt");
    EXPECT_GT(avant.size(), 10000u) << "the dump went through";
    EXPECT_EQ(lignes_triees(lire_fichier("apres.txt")), lignes_triees(avant));
    r = lancer([&] {
        bd_base* b = charger("b.qor");
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(sauver(dernier(b), "c.qor"), 1);
    });
    ASSERT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_TRUE(lire_fichier("c.qor") == lire_fichier("b.qor")) << "a model opened and saved again gives the same bytes";
    EXPECT_TRUE(lire_fichier("a.qor") == lire_fichier("b.qor"));
}

TEST(FichierModele, ASaveWritesTheProjectAndThisModelOnly)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(2, 1);
        bd_base* b = m.base;
        ASSERT_EQ(modele_nouveau(&m.projet, 0), 1);
        ASSERT_EQ(bd_get_nb_modele(b, &m.projet), 2u);
        ii autre{};
        // Positions count from 0, so 1 is the model just added to the same project.
        bd_get_ii_modele(b, &m.projet, 1, &autre);
        bd_log_garde g(b, "autre");
        ii t{};
        bdut_add(b, &t, mf::comp("table"));
        lier(b, t, "table", "le_repres_velq", autre);
        texte_poser(b, t, "table", "nom", "AUTRE");
        g.fin();
        ASSERT_EQ(sauver(m, "un.qor"), 1);
        // Both models are closed so that the load below starts from a new database and its counts
        // come from the file alone. From here on b and m refer to a freed database.
        modele_fermer_base(&autre);
        modele_fermer_base(&m.schema);
        EXPECT_EQ(mf::base_travail_si(), nullptr) << "the last model closed frees the work database";

        bd_base* c = charger("un.qor");
        ASSERT_NE(c, nullptr);
        modele n = dernier(c);
        EXPECT_EQ(bd_get_nb_modele(c, &n.projet), 1u);
        uint32_t schemas = 0;
        bdut_nb_voisins(c, &n.projet, attr("projet", "les_repres_velq"), &schemas);
        EXPECT_EQ(schemas, 1u) << "the other model's schema is not in the file";
        EXPECT_EQ(tables(c, n.schema), (std::vector<std::string>{"T1(C1)", "T2(C1)"}));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The sample as scripts/run opens it. */
std::string echantillon() { return std::string(std::getenv("QOR_TEST_FIXTURES")) + "/../../samples/demo.qor"; }

std::vector<ii> membres(bd_base* b, const ii& o, const char* c, const char* lien) { return ii_membres(b, &o, attr(c, lien)); }

// A null value gives a rectangle of zeros, which the sample's test then rejects as a box without
// width or height.
rect rect_lire(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    val_rect x{};
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&x, bd_val(&v), sizeof x);
    return rect{x.x0, x.y0, x.x1, x.y1};
}

point point_lire(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    val_point x{};
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&x, bd_val(&v), sizeof x);
    return point{x.x, x.y};
}

/* What a diagram shows: its boxes by table name with their rectangles (a
** table shown twice counts twice in `nb_boites`), and for each connector
** line its connector's name and the tables of the boxes at its two ends. */
struct dessin {
    std::map<std::string, rect> boites;
    size_t nb_boites = 0;
    struct ligne {
        std::string connecteur, bout1, bout2;
    };
    std::vector<ligne> lignes;
};

// The concept of each graphic's role decides what it is: rg_table is a box, rg_connecteur a line,
// and other roles or a missing one are passed over. A table shown twice keeps the rectangle read
// last, and a line's end without a box gives an empty name.
dessin dessin_lire(bd_base* b, const ii& diagramme)
{
    dessin d;
    auto table_de = [&](const ii& boite) { return texte(b, suivre(b, boite, "rg_table", "le_table"), "table", "nom"); };
    for (const ii& g : membres(b, diagramme, "diagramme", "les_rep_graphique")) {
        ii role = suivre(b, g, "rep_graphique", "le_role");
        const meta_comp* c = ii_est_nul(&role) ? nullptr : ii_to_pmcomp(b, role.objet);
        if (c == mf::comp("rg_table")) {
            d.boites[table_de(role)] = rect_lire(b, g, "rep_graphique", "surf");
            ++d.nb_boites;
        } else if (c == mf::comp("rg_connecteur")) {
            ii connecteur = suivre(b, role, "rg_connecteur", "le_connecteur");
            ii b1 = suivre(b, role, "rg_connecteur", "le_choix_b1"), b2 = suivre(b, role, "rg_connecteur", "le_choix_b2");
            d.lignes.push_back({texte(b, connecteur, "connecteur", "nom"), ii_est_nul(&b1) ? "" : table_de(b1),
                                ii_est_nul(&b2) ? "" : table_de(b2)});
        }
    }
    return d;
}

TEST(FichierModele, TheSampleModelOpens)
{
    // The model is opened by the program from its argument before the body runs, so the body looks
    // up the work database instead of loading a file.
    qor_run r = qor_lancer({echantillon()}, [&] {
        bd_base* b = mf::base_travail_si();
        ASSERT_NE(b, nullptr) << "the program opened the model named on its command line";
        modele m = dernier(b);
        std::vector<std::string> t = tables(b, m.schema);
        EXPECT_EQ(t.size(), 13u);
        EXPECT_NE(std::find(t.begin(), t.end(), "V_ORDER_TOTAL(ORDER_ID,TOTAL)"), t.end());
        uint32_t cles = 0, connecteurs = 0;
        bdut_nb_voisins(b, &m.schema, attr("repres_velq", "les_combinaison"), &cles);
        bdut_nb_voisins(b, &m.schema, attr("repres_velq", "les_connecteur"), &connecteurs);
        EXPECT_EQ(cles, 22u) << "twelve primary keys and ten foreign keys";
        EXPECT_EQ(connecteurs, 10u);
        uint32_t domaines = 0;
        bdut_nb_voisins(b, &m.projet, attr("projet", "les_domaine"), &domaines);
        EXPECT_EQ(domaines, 1u);

        /* One diagram: a box for every table and the view, a line for every connector. */
        std::vector<ii> diagrammes = membres(b, m.schema, "repres_velq", "les_diagramme");
        ASSERT_EQ(diagrammes.size(), 1u);
        const ii& d = diagrammes[0];
        dessin x = dessin_lire(b, d);
        EXPECT_EQ(x.nb_boites, 13u);
        std::vector<std::string> montrees;
        for (const auto& [nom, boite] : x.boites) montrees.push_back(nom);
        std::vector<std::string> noms;
        // Cuts the columns off: V_ORDER_TOTAL(ORDER_ID,TOTAL) becomes V_ORDER_TOTAL. The names
        // shown come out of a map in ascending order while noms keeps the order of tables(), so
        // the equality below also needs that order to be ascending.
        for (const std::string& n : t) noms.push_back(n.substr(0, n.find('(')));
        EXPECT_EQ(montrees, noms);
        std::vector<std::string> lignes;
        for (const dessin::ligne& l : x.lignes) {
            lignes.push_back(l.connecteur);
            /* The sample names a connector after its child and its parent. */
            EXPECT_TRUE(l.connecteur == l.bout1 + "_" + l.bout2 || l.connecteur == l.bout2 + "_" + l.bout1)
                << l.connecteur << " drawn between " << l.bout1 << " and " << l.bout2;
        }
        // Byte order puts S before the underscore, which is why the ORDERS_ names come before the
        // ORDER_LINE_ ones in the expected list.
        std::sort(lignes.begin(), lignes.end());
        EXPECT_EQ(lignes, (std::vector<std::string>{"ADDRESS_CUSTOMER", "EMPLOYEE_DEPARTMENT", "INVOICE_ORDERS",
                                                    "ORDERS_CUSTOMER", "ORDERS_EMPLOYEE", "ORDER_LINE_ORDERS",
                                                    "ORDER_LINE_PRODUCT", "PAYMENT_INVOICE", "PRODUCT_CATEGORY",
                                                    "PRODUCT_SUPPLIER"}));

        /* Readable: every box measured, inside the drawing, and a centimetre clear of every other. */
        const point page = point_lire(b, d, "diagramme", "page"), pages = point_lire(b, d, "diagramme", "nb_page");
        // Heights grow upwards from the bottom of the drawing to 0 at its top, so y is negative on
        // the sheet. A page of 10 by 20 with 2 pages across and 3 down gives {0, -60, 20, 0}.
        const rect feuille{0, -page.y * pages.y, page.x * pages.x, 0};
        for (auto i = x.boites.begin(); i != x.boites.end(); ++i) {
            const rect& a = i->second;
            EXPECT_TRUE(a.x1 < a.x2 && a.y1 < a.y2) << i->first;
            EXPECT_TRUE(a.x1 >= feuille.x1 && a.x2 <= feuille.x2 && a.y1 >= feuille.y1 && a.y2 <= feuille.y2) << i->first;
            for (auto j = std::next(i); j != x.boites.end(); ++j) {
                const rect& c = j->second;
                // Two boxes are too close when their ranges, widened by 1000, overlap on both
                // axes. If one box ends at x = 4000, another starting at 4999 is close when their
                // heights meet too, while one starting at 5000 is clear.
                const bool proches = a.x1 < c.x2 + 1000 && c.x1 < a.x2 + 1000 && a.y1 < c.y2 + 1000 && c.y1 < a.y2 + 1000;
                EXPECT_FALSE(proches) << i->first << " and " << j->first;
            }
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Shown on Qt at the fit reduction, each box of the sample is painted where
** its rectangle is (its frame and its texts), and where the grid has no box
** the sheet shows. */
TEST(FichierModele, OnQtTheSampleDiagramPaintsItsBoxes)
{
    // Set before the program starts and removed right after the run, so later tests do not inherit
    // it. A failed ASSERT in the body leaves the lambda alone, so the removal still takes place.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise image;
    std::map<std::string, rect> boites;
    qor_run r = qor_lancer({echantillon()}, [&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        bd_base* b = mf::base_travail_si();
        ASSERT_NE(b, nullptr);
        modele m = dernier(b);
        std::vector<ii> diagrammes = membres(b, m.schema, "repres_velq", "les_diagramme");
        ASSERT_EQ(diagrammes.size(), 1u);
        fen_repres* f = fen_repres_chercher(b, &diagrammes[0]);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->fenetre, 0u) << "the opened model shows its diagram";
        essai_qt::fenetre_placer(f, 33, false);
        boites = dessin_lire(b, diagrammes[0]).boites;
        image = essai_qt::capturer(f, "echantillon.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(image.im.l, 0);
    ASSERT_EQ(boites.size(), 13u);
    auto sombre = [&](int x, int y) {
        // A point outside the picture counts as not dark, which keeps px within the picture when a
        // box touches its edge.
        if (x < 0 || y < 0 || x >= image.im.l || y >= image.im.h) return false;
        const uint8_t* p = image.im.px(x, y);
        return p[0] < 110 && p[1] < 110 && p[2] < 110;
    };
    // Allows one pixel of difference around the point, since turning model coordinates into pixels
    // rounds them.
    auto sombre_autour = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (sombre(x + dx, y + dy)) return true;
        return false;
    };
    for (const auto& [nom, v] : boites) {
        SCOPED_TRACE(nom);
        const double cx = (v.x1 + v.x2) / 2.0, cy = (v.y1 + v.y2) / 2.0;
        EXPECT_TRUE(sombre_autour(image.x(v.x1), image.y(cy))) << "left side of the frame";
        EXPECT_TRUE(sombre_autour(image.x(v.x2), image.y(cy))) << "right side of the frame";
        EXPECT_TRUE(sombre_autour(image.x(cx), image.y(v.y2))) << "top of the frame";
        int textes = 0;
        // Pixel rows grow downwards while model heights grow upwards, so the loop goes from y2,
        // the top, to y1. The margins of 2 and 1 pixels keep the frame's own lines out of the
        // count.
        for (int y = image.y(v.y2) + 2; y < image.y(v.y1) - 1; ++y)
            for (int x = image.x(v.x1) + 2; x < image.x(v.x2) - 1; ++x) textes += sombre(x, y);
        EXPECT_GT(textes, 20) << "the name and column rows";
    }
    /* Between SUPPLIER and WAREHOUSE the grid's last column is empty: the sheet shows. */
    const rect& haut = boites["SUPPLIER"], &bas = boites["WAREHOUSE"];
    // The point lies at the middle of WAREHOUSE's width, halfway between SUPPLIER's bottom and
    // WAREHOUSE's top: with a bottom at -4000 and a top at -8000, y is -6000. The 7 by 7 pixels
    // around it must be blank.
    const int vide_x = image.x((bas.x1 + bas.x2) / 2.0), vide_y = image.y((haut.y1 + bas.y2) / 2.0);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) EXPECT_TRUE(image.im.blanc(vide_x + dx, vide_y + dy)) << dx << "," << dy;
}

}  // namespace

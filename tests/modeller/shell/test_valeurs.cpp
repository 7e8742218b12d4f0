/* Values as the texts of lists and titles, and the handle strings of the
** copies into the repository, from tables of cases: every kind of value,
** empty values, texts cut inside a character, parentheses in names, merged
** notices. */
#include "qor_test.h"

#include "modeller/shell/chaines.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/valeur_afficher.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <cstring>

namespace {

/* A symbol of the schema File > New made. */
ii symbole(bd_base* b, const char* nom)
{
    // All three identities start zeroed, and s stays zero when no symbol has that name. The search
    // covers only the project at index 0.
    ii projet{}, schema{}, s{};
    bd_get_ii_projet(b, 0, &projet);
    bdut_join(b, &projet, shell::attr("projet", "les_repres_velq"), &schema);
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &schema, shell::attr("repres_velq", "les_symbole"), &x);
    // There is no early exit: the enumeration runs to its end before ii_enum_fin closes it, and if
    // two symbols shared a name the last one read would be returned.
    while (ii_enum_suivant(&e))
        if (shell::lire_texte(b, &x, shell::attr("symbole", "nom")) == nom) s = x;
    ii_enum_fin(&e);
    return s;
}

// Builds a value of the attribute's own type by writing the text through str_to_chaine. The type
// has to be set because the readers of a value go by it, and whoever receives the result has to
// release it with valeur_liberer.
bd_valeur texte_long(const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    str_to_chaine(qor_ctx(), bd_val(&v), t.c_str());
    return v;
}

// Tells whether a text was cut inside a character. It walks from lead byte to lead byte, taking
// each one's length from its high bits: 0xC3 announces two bytes, so a text ending right after it
// fails the size test, and a stray continuation byte gives length 0 and fails too. An empty text
// passes.
bool utf8_entier(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!n || i + n > s.size()) return false;
        i += n;
    }
    return true;
}

TEST(Valeurs, EachKindOfValueShowsItsShortText)
{
    qor_run r = qor_lancer({}, [] {
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        contexte_module* ctx = qor_ctx();
        const meta_type* domaine = bd_pmtype_from_numero(ctx, 9517);
        std::string eacute;
        // 130 two-byte characters after an "a" make 261 bytes, more than the 240 that fit beside
        // the terminator in the 241-byte output. 119 characters and the "a" take 239 bytes and one
        // more would need 241, hence the 238 bytes of accents expected below.
        for (int i = 0; i < 130; ++i) eacute += "\xc3\xa9";
        struct cas {
            const char* nom;
            const meta_attr* attr;
            bd_valeur valeur;
            uint32_t flags;
            std::string attendu;
        } cas_[] = {
            {"identifier", shell::attr("symbole", "nom"), shell::valeur_de_texte(ctx, shell::attr("symbole", "nom"), "Copy"), 0, "Copy"},
            {"text: first line", shell::attr("symbole", "notice"), texte_long(shell::attr("symbole", "notice"), "first\nsecond"), 0, "first"},
            {"text cut on a character", shell::attr("symbole", "notice"), texte_long(shell::attr("symbole", "notice"), "a" + eacute), 0,
             "a" + eacute.substr(0, 238)},
            {"possible value", shell::attr("categ_action", "categorie"), shell::valeur_entiere(shell::attr("categ_action", "categorie"), 2), 0, "Insert"},
            {"its second form", shell::attr("categ_action", "categorie"), shell::valeur_entiere(shell::attr("categ_action", "categorie"), 2), VAL_AFF_SECONDE, "INS"},
            {"a value with no such possible value", shell::attr("categ_action", "categorie"), shell::valeur_entiere(shell::attr("categ_action", "categorie"), 42), 0, "42"},
            {"concept number", nullptr, bd_valeur{0, domaine, {}}, 0, "schema"},
            {"attribute number", nullptr, bd_valeur{0, domaine, {}}, 0, "project.name"},
            {"identifier lines", shell::attr("colonne", "nom"), bd_valeur{}, 0, "ORDER/LINE"},
            {"unsigned", shell::attr("symbole", "sequence"), shell::valeur_entiere(shell::attr("symbole", "sequence"), 42), 0, "42"},
            {"null", shell::attr("symbole", "nom"), bd_valeur{BD_VAL_NUL, shell::attr("symbole", "nom")->pmtype, {}}, 0, ""},
        };
        uint32_t n1100 = 1100, n1201 = shell::attr("projet", "nom")->numero;
        // The initialisers of rows 6, 7 and 8 leave the payload empty, so it is filled here by
        // position. A row inserted before them in the table shifts these indices.
        std::memcpy(bd_val(&cas_[6].valeur), &n1100, 4);
        std::memcpy(bd_val(&cas_[7].valeur), &n1201, 4);
        // When this type number is not known the row keeps a null type, and the loop skips it.
        cas_[8].valeur.type = bd_pmtype_from_numero(ctx, 9537);
        // The line break disappears and both lines are shown, unlike the text row above, where
        // only the first line remains.
        if (cas_[8].valeur.type) str_to_id_ns(ctx, bd_val(&cas_[8].valeur), "ORDER\n/LINE");
        // The rows are taken by non-const reference because each value is released at the end of
        // its turn.
        for (cas& c : cas_) {
            SCOPED_TRACE(c.nom);
            if (!c.valeur.type) continue;
            // The output has to start as an empty string: the formatter adds to what the buffer
            // already holds, as the "x" cases further down show.
            char sortie[241] = "";
            valeur_afficher_formater(b, sortie, sizeof sortie, c.attr, &c.valeur, c.flags, nullptr);
            EXPECT_EQ(std::string(sortie), c.attendu);
            EXPECT_TRUE(utf8_entier(sortie));
            valeur_liberer(ctx, &c.valeur);
        }
        /* A second form that is empty shows the first. */
        meta_attr* categorie = const_cast<meta_attr*>(shell::attr("categ_action", "categorie"));
        meta_domaine* d = categorie->ppmval_possible[2];
        // The domain belongs to the shared description of the attribute, not to this test. Its
        // number is therefore saved, and put back right after the formatting, so that later
        // readers find the usual second form.
        uint16_t liste = d->no_ress_trans;
        d->no_ress_trans = 29130;
        bd_valeur deux = shell::valeur_entiere(categorie, 2);
        char sortie[64] = "";
        valeur_afficher_formater(b, sortie, sizeof sortie, categorie, &deux, VAL_AFF_SECONDE, nullptr);
        d->no_ress_trans = liste;
        EXPECT_STREQ(sortie, "Solo");

        /* Parts after the first are separated; the whole is cut to the buffer. */
        bd_valeur v = shell::valeur_de_texte(ctx, shell::attr("symbole", "nom"), "abcdefghij");
        // "x, abcdefghij" would need 14 bytes with its terminator. With 12, eleven characters
        // remain: the "x", the separator and the first eight letters.
        char petit[12] = "x";
        valeur_afficher_formater(b, petit, sizeof petit, shell::attr("symbole", "nom"), &v, 0, nullptr);
        EXPECT_STREQ(petit, "x, abcdefgh");
        char blanc[32] = "x";
        valeur_afficher_formater(b, blanc, sizeof blanc, shell::attr("symbole", "nom"), &v, VAL_AFF_BLANC, nullptr);
        EXPECT_STREQ(blanc, "x abcdefghij");
        valeur_liberer(ctx, &v);

        /* An attribute reached through the symbol's schema; one no link reaches. */
        ii s = symbole(b, "Copy");
        char t[128] = "";
        occ_valeur_formater(b, t, sizeof t, &s, shell::attr("repres_velq", "nom"), 60, 0);
        EXPECT_STREQ(t, "Untitled1");
        // No link leads from a symbol to a table, so the call raises an error instead of writing
        // an empty text. code_leve turns that error into a code to compare.
        EXPECT_EQ(code_leve([&] { occ_valeur_formater(b, t, sizeof t, &s, shell::attr("table", "nom"), 60, 0); }),
                  ERR_VAL_AFF_LIEN);
        char occ[128] = "";
        occ_valeur_texte(b, occ, sizeof occ, &s, nullptr, 60, 0);
        EXPECT_STREQ(occ, "Copy") << "the schema is left out";
        char avec[128] = "";
        occ_valeur_texte(b, avec, sizeof avec, &s, nullptr, 60, VAL_AFF_REPRES);
        EXPECT_NE(std::string(avec).find("Copy"), std::string::npos);
        EXPECT_GT(std::strlen(avec), std::strlen(occ)) << "the schema's key comes with it";

        // The code is replaced in place by its unit. A code without a unit becomes empty, while an
        // attribute that holds no time unit, such as table.nom, keeps its text.
        struct unite { const char* c; const char* a; const char* code; const char* attendu; } unites[] = {
            {"table", "periode", "1", "Sec."}, {"table", "periode", "3", "Hrs."}, {"action", "frequence", "2", "/ Min."},
            {"table", "periode", "H", ""},     {"table", "periode", "9", ""},    {"table", "nom", "1", "1"},
        };
        for (auto& u : unites) {
            // An attribute absent from the model gives null here, and its row is passed over.
            const meta_attr* a = shell::attr_si(u.c, u.a);
            if (!a) continue;
            // The buffer must be larger than the code, since the suffix is written over it: "2"
            // takes two bytes, "/ Min." takes seven.
            char code[241];
            std::strcpy(code, u.code);
            unite_temps_suffixe(a, code);
            EXPECT_STREQ(code, u.attendu) << u.c << "." << u.a << " " << u.code;
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// A null handle reads as "<null>", the same word the tables use, so that a null value and an empty
// text cannot be confused. The characters are copied into the returned string at once.
std::string lire(hmem h) { return h ? static_cast<const char*>(mm_ptr(qor_ctx(), h)) : "<null>"; }

// Makes a handle string with room for its terminator. Nobody frees the handles one by one: the
// test relies on the releases at its end, so it calls this only while the vector exists.
hmem chaine(const char* t)
{
    hmem h = 0;
    chaine_allouer(qor_ctx(), &h, std::strlen(t) + 1, tag4("TEST"));
    std::strcpy(static_cast<char*>(mm_ptr(qor_ctx(), h)), t);
    return h;
}

TEST(Valeurs, HandleStringsSplitJoinAndCutOnWholeCharacters)
{
    qor_run r = qor_lancer({}, [] {
        contexte_module* ctx = qor_ctx();
        // Counted before the vector is allocated, so that the final comparison covers the vector
        // as well as the strings.
        size_t avant = mm_nb_blocs();
        chaines_vec_allouer(ctx);
        struct cas {
            const char* source;
            const char* texte;      /* "<null>" for a null value */
            const char* partie;
        } cas_[] = {
            {"Customer (main)", "Customer", "main"},
            {"a (b) c (d)", "a", "b) c (d"},
            {"Name (x (y)) tail", "Name  tail", "x (y)"},
            {"(x)", "<null>", "x"},
            {"no parentheses", "no parentheses", "<null>"},
            {"open ( only", "open ( only", "<null>"},
            {"a) b (c", "a) b (c", "<null>"},
            {"Caf\xc3\xa9 (\xc3\xa9t\xc3\xa9)", "Caf\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        };
        const meta_type* ident = bd_pmtype_from_numero(ctx, 9512);
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.source);
            bd_valeur source{0, ident, {}}, texte{}, partie{};
            hmem h = chaine(c.source);
            std::memcpy(bd_val(&source), &h, sizeof h);
            // The cut runs from the first "(" to the last ")": "a (b) c (d)" gives "b) c (d" as
            // its part. Blanks are trimmed at the ends of the remaining text but not where the
            // part was removed, hence the two blanks in "Name  tail". If the last ")" comes before
            // the first "(", nothing is split.
            chaine_parenthese_separer(ctx, &source, &texte, &partie);
            auto lu = [](const bd_valeur& v) {
                hmem x = 0;
                // The null flag is tested before the payload is read, and a null value is passed
                // on as handle 0.
                if (!(v.flags & BD_VAL_NUL)) std::memcpy(&x, bd_val(&v), sizeof x);
                return lire(x);
            };
            EXPECT_EQ(lu(texte), c.texte);
            EXPECT_EQ(lu(partie), c.partie);
            EXPECT_EQ(texte.type, ident) << "the text keeps its type";
        }
        hmem a = chaine("a"), b = chaine("b"), vide = chaine("");
        // The same "a" serves three joins and each starts from the bare letter, so a join must
        // leave its operands as they were.
        EXPECT_EQ(lire(chaine_ajouter(ctx, a, b, 1)), "a b");
        EXPECT_EQ(lire(chaine_ajouter(ctx, a, vide, 1)), "a") << "no blank before an empty text";
        EXPECT_EQ(lire(chaine_ajouter(ctx, a, b, 0)), "ab");
        hmem h = chaine("h\xc3\xa9llo");
        // Positions count characters from 0, not bytes: "ll" is at 2 although the accented letter
        // before it takes two bytes, which puts it at byte 3.
        EXPECT_EQ(chaine_position(ctx, chaine("LL"), h), 2u);
        EXPECT_EQ(chaine_position(ctx, chaine("\xc3\x89"), h), 1u) << "compared in upper case";
        EXPECT_EQ(chaine_position(ctx, chaine("z"), h), CHAINE_ABSENTE);
        EXPECT_EQ(lire(chaine_droite(ctx, h, 3)), "llo");
        // Asking for more characters than the text has returns the whole text.
        EXPECT_EQ(lire(chaine_droite(ctx, h, 9)), "h\xc3\xa9llo");
        EXPECT_EQ(lire(chaine_extraire(ctx, h, 1, 2)), "\xc3\xa9l");
        // The three characters from position 1 go out and the two of "ey" come in, so the length
        // may change.
        EXPECT_EQ(lire(chaine_remplacer(ctx, h, 1, 3, chaine("ey"))), "heyo");
        EXPECT_EQ(lire(chaine_elaguer(ctx, chaine("  x y \t"))), "x y");
        chaines_vec_liberer(ctx);
        chaines_constantes_liberer(ctx);
        EXPECT_EQ(mm_nb_blocs(), avant) << "the vector's release frees every handle made";
        // This has to stay after the release above: the missing vector is what the expected error
        // reports.
        EXPECT_EQ(code_leve([&] { chaine_ajouter(ctx, 0, 0, 0); }), ERR_PRECONDITION) << "not without the vector";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Valeurs, AMergedNoticeKeepsBothTextsOnce)
{
    qor_run r = qor_lancer({}, [] {
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        const meta_attr* notice = shell::attr("symbole", "notice");
        ii copie = symbole(b, "Copy"), fcn = symbole(b, "Fcn"), seq = symbole(b, "Seq");
        // Null is tested first, so that a notice never set reads differently from an empty one.
        auto lire_notice = [&](const ii& o) { return shell::est_nul(b, &o, notice) ? std::string("<null>") : shell::lire_texte(b, &o, notice); };
        // Each change is wrapped in its own named transaction, opened and closed here, so none is
        // open when the merge is called.
        auto poser = [&](const ii& o, const std::string& t) {
            bd_log_debut_nommer(b, nullptr);
            bd_valeur v = texte_long(notice, t);
            bdut_modifier(b, &o, notice, &v);
            bd_log_fin2(b, 0);
        };
        std::string fcn_texte = lire_notice(fcn);
        attr_texte_joindre(b, &fcn, &copie, notice, nullptr);
        EXPECT_EQ(lire_notice(copie), fcn_texte) << "an empty target takes the source's text";
        attr_texte_joindre(b, &fcn, &copie, notice, nullptr);
        EXPECT_EQ(lire_notice(copie), fcn_texte) << "an equal text is not repeated";
        poser(seq, "second");
        poser(copie, "first");
        attr_texte_joindre(b, &seq, &copie, notice, nullptr);
        // The target's text comes first, then a line break, then the source's.
        EXPECT_EQ(lire_notice(copie), "first\nsecond");
        // 31990 bytes joined to the 12 of "first\nsecond" with a line break make 32003, just past
        // the limit. The target must then stay whole, not receive a shortened text.
        poser(seq, std::string(31990, 'x'));
        attr_texte_joindre(b, &seq, &copie, notice, nullptr);
        EXPECT_EQ(lire_notice(copie), "first\nsecond") << "a merge of 32000 bytes or more is not made";
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace

/*
** The multi-valued fields of the SuperView screens, driven headless through
** their requests: the stored value split into the controls' cells and
** composed back, with the "as in the DB schema", "default" and "inherited"
** boxes; the colour table; the value range field.
*/
#include "svw_test.h"

#include "modeller/screens/ecran_int.h"

using namespace essai;

namespace {

/* A field of the given sub-value kinds over an attribute, outside any page:
** its cells live here. */
struct champ_essai {
    meta_element element{};
    meta_table table{};
    meta_multi multi{};
    std::vector<meta_multi_val> mvs;
    std::vector<void*> tab;
    std::vector<std::vector<uint8_t>> cellules;
    std::vector<void*> zones;
    zone_multi etat{};
    multi_requete r{};
    // Shared with the handler through r.valeur: requests read the stored value here and leave the
    // composed one here.
    bd_valeur valeur{};

    // Wires the field, its cells and its request together by pointers into this same object. It
    // must therefore stay where it was built: a copy's r, multi and element would still point into
    // the source.
    champ_essai(const meta_attr* a, std::vector<uint16_t> genres, const char* nom_table = "tg_colonne")
    {
        table.nom = nom_table;
        element.pmattr = const_cast<meta_attr*>(a);
        element.pmtable = &table;
        multi.pmelement = &element;
        // Sized once before the loop, because tab keeps the addresses of these entries and a later
        // growth would move them.
        mvs.resize(genres.size());
        // The list is laid out as a count followed by its pointers. Three kinds give {3, &mvs[0],
        // &mvs[1], &mvs[2]}.
        tab.push_back(reinterpret_cast<void*>(uintptr_t(genres.size())));
        for (size_t k = 0; k < genres.size(); ++k) {
            mvs[k].type = genres[k];
            mvs[k].pmmulti = &multi;
            tab.push_back(&mvs[k]);
            // Growing the outer vector moves the inner ones without moving their buffers, so the
            // addresses already put in zones stay valid.
            cellules.emplace_back(TAILLE_TEXTE, 0);
            // A label has no value to exchange and gets a null zone. Its cell is still allocated,
            // so index k means the same sub-value in mvs, cellules and zones.
            zones.push_back(genres[k] == GENRE_LIBELLE ? nullptr : cellules.back().data());
        }
        // Taken after the last push_back, which could have moved the array. It skips the count,
        // which then sits just before the first element.
        multi.ppmmulti_val.elements = tab.data() + 1;
        r.multi = &multi;
        r.zones = zones.data();
        r.zone_champ = &etat;
        r.valeur = &valeur;
        r.actif = 1;
        r.courant = ii_de_objet_nul();
        r.porteur = ii_de_objet_nul();
        r.lien_cle = ii_de_objet_nul();
        valeur.type = a->pmtype;
        valeur.flags = BD_VAL_NUL;
    }
    ~champ_essai() { vider(); }
    static ii ii_de_objet_nul()
    {
        ii x{};
        x.type = bd_type_ii();
        x.flags = II_NUL;
        return x;
    }
    void vider()
    {
        // Gives up what a stored value holds, and only when there is one. The null flag set next
        // keeps a second call, such as the destructor's, from releasing it twice.
        if (!(valeur.flags & BD_VAL_NUL) && valeur.type) bd_mem_incr_decr(qor_ctx(), &valeur, 0);
        valeur.flags = BD_VAL_NUL;
    }
    void stocker(const std::string& t)
    {
        vider();
        // from_str answers 0 on success. On failure the value stays null, so stocke() shows
        // "<null>" and not a half-read value.
        if (from_str(qor_ctx(), bd_val(&valeur), valeur.type, t.c_str()) == 0) valeur.flags = 0;
    }
    void stocker_entier(int64_t n)
    {
        vider();
        svw::valeur x = svw::de_entier(element.pmattr, n);
        valeur = x.v;
        // The copy above hands the value to this field; marking x null leaves vider() alone to
        // release it.
        x.v.flags = BD_VAL_NUL;
    }
    std::string stocke() const
    {
        // A visible marker keeps a null apart from an empty text, a difference several tests rest
        // on.
        if (valeur.flags & BD_VAL_NUL) return "<null>";
        char t[STR_TAILLE_VALEUR + 16] = "";
        to_str(qor_ctx(), t, valeur.type, bd_val(&valeur));
        return t;
    }
    // Reads the cell as a number, which makes sense for a box only; texte() reads the same bytes
    // as a C string.
    uint32_t& nombre(size_t k) { return *reinterpret_cast<uint32_t*>(cellules[k].data()); }
    std::string texte(size_t k) const { return reinterpret_cast<const char*>(cellules[k].data()); }
    void saisir(size_t k, const std::string& t) { str_ncpy(qor_ctx(), reinterpret_cast<char*>(cellules[k].data()), t.c_str(), TAILLE_TEXTE); }
    // Code 5 splits the stored value into the cells, code 4 composes the cells back into it. The
    // handler's return value is not looked at.
    void demander(intptr_t code, int (*proc)(multi_requete*))
    {
        r.code = code;
        proc(&r);
    }
};

/* How a field stores "default" for the attribute: -1 or "*", else null. */
std::string defaut_texte(const meta_attr* a)
{
    const svw::valeur d = svw::defaut_de(a);
    // Spelled as stocke() spells it, so the two results can be compared directly.
    return d.nul() ? "<null>" : svw::texte(d);
}

}  // namespace

TEST(SvwMulti, TheColourTableNamesNineColoursAndSendsOthersToTheChooser)
{
    qor_run r = lancer([] {
        struct cas {
            uint32_t valeur;
            int32_t index;
        };
        for (const cas& c : {cas{0, 0}, cas{16711680, 1}, cas{128, 2}, cas{12632256, 3}, cas{65280, 4}, cas{8388736, 5},
                             cas{255, 6}, cas{16777215, 7}, cas{65535, 8}, cas{0x123456, 10}}) {
            EXPECT_EQ(svw::couleur_index(c.valeur), c.index) << c.valeur;
            // Index 10 is the chooser's entry and names no fixed colour, so the way back from
            // index to value is checked for 0 to 8 only.
            if (c.index < 9) {
                EXPECT_EQ(svw::couleur_valeur(c.index), c.valeur);
            }
        }
        EXPECT_EQ(svw::liste_texte(SVW_LISTE_COULEURS, 10), "Other...");
        EXPECT_EQ(svw::liste_texte(SVW_LISTE_MASQUES, 3), " \"$\"-#,.00");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwMulti, AnInheritedAliasShowsTheDatabaseValueAndStaysNullWhileTheBoxIsSet)
{
    qor_run r = lancer([] {
        scene_svw s;
        {
            bd_log_garde tr(s.b, "alias");
            texte_poser(s.b, s.c_db, "colonne", "svw_alias", "O_ordno");
            tr.fin();
        }
        champ_essai c(mf::attr("colonne", "svw_alias"), {GENRE_PORTE, GENRE_TEXTE});
        c.r.base = s.b;
        c.r.courant = c.r.porteur = s.c_sv;
        c.demander(5, &colonne_svw_alias_multi);
        EXPECT_EQ(c.nombre(0), 1u);
        EXPECT_EQ(c.texte(1), "O_ordno");
        // The cells still hold 1 and "O_ordno". With the box set that text is only displayed:
        // storing it would freeze the alias and cut the column off from later changes on the
        // database side.
        c.demander(4, &colonne_svw_alias_multi);
        EXPECT_EQ(c.stocke(), "<null>") << "inherits";
        /* Cleared and typed over: the field's own value. */
        c.nombre(0) = 0;
        c.saisir(1, "Mine");
        c.demander(4, &colonne_svw_alias_multi);
        EXPECT_EQ(c.stocke(), "Mine");
        c.demander(5, &colonne_svw_alias_multi);
        EXPECT_EQ(c.nombre(0), 0u);
        EXPECT_EQ(c.texte(1), "Mine");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwMulti, TheLabelFallsBackOnTheDatabaseColumnsNamesAndNeedsADatabaseColumn)
{
    qor_run r = lancer([] {
        scene_svw s;
        champ_essai c(mf::attr("svw_colext", "label"), {GENRE_PORTE, GENRE_TEXTE});
        c.r.base = s.b;
        c.r.courant = s.c_sv;
        struct cas {
            const char* alias;
            const char* code;
            const char* attendu;
        };
        // Each case takes away one more name, which shows the order of preference: alias, then
        // nom_code, then ORDNO.
        for (const cas& k : {cas{"Alias", "code", "Alias"}, cas{nullptr, "code", "code"}, cas{nullptr, nullptr, "ORDNO"}}) {
            bd_log_garde tr(s.b, "names");
            if (k.alias) texte_poser(s.b, s.c_db, "colonne", "alias", k.alias);
            else nul_poser(s.b, s.c_db, "colonne", "alias");
            if (k.code) texte_poser(s.b, s.c_db, "colonne", "nom_code", k.code);
            else nul_poser(s.b, s.c_db, "colonne", "nom_code");
            tr.fin();
            // Nothing is ever composed in this test, so the field's own value stays null and the
            // box is set each time.
            c.demander(5, &svw_colext_multi);
            EXPECT_EQ(c.texte(1), k.attendu);
            EXPECT_EQ(c.nombre(0), 1u);
        }
        /* A column of the DB schema has no database column: nothing inherited. */
        c.r.courant = s.c_db;
        c.saisir(1, "");
        c.demander(5, &svw_colext_multi);
        // The box cell still held 1 from the loop, so this 0 has to be written by the request
        // itself.
        EXPECT_EQ(c.nombre(0), 0u);
        EXPECT_EQ(c.etat.mots[0], 0u) << "the box stays disabled";
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwMulti, ADefaultFormatFieldStoresDefaultAsMinusOneOrStar)
{
    qor_run r = lancer([] {
        scene_svw s;
        champ_essai taille(mf::attr("svw_format", "fontsize"), {GENRE_PORTE, GENRE_TEXTE}, "t94svw_format_def");
        taille.r.base = s.b;
        taille.stocker_entier(12);
        taille.demander(5, &svw_format_defaut_multi);
        EXPECT_EQ(taille.nombre(0), 0u);
        EXPECT_EQ(taille.texte(1), "12");
        taille.saisir(1, "");
        taille.demander(4, &svw_format_defaut_multi);
        const std::string defaut = defaut_texte(taille.element.pmattr);
        EXPECT_EQ(taille.stocke(), defaut) << "an empty size is the default";
        taille.nombre(0) = 1;
        taille.saisir(1, "14");
        taille.demander(4, &svw_format_defaut_multi);
        EXPECT_EQ(taille.stocke(), defaut) << "the box wins";

        champ_essai masque(mf::attr("svw_format", "formatmask"), {GENRE_TEXTE, GENRE_TEXTE}, "t94svw_format_def");
        masque.r.base = s.b;
        // The star is the text form of "default", where the numeric size above uses a number.
        masque.stocker("*");
        masque.demander(5, &svw_format_defaut_multi);
        EXPECT_EQ(masque.texte(0), "") << "a default mask shows empty";
        masque.saisir(0, "-#.00");
        masque.demander(4, &svw_format_defaut_multi);
        EXPECT_EQ(masque.stocke(), "-#.00");

        champ_essai style(mf::attr("svw_format", "fontstyle"),
                          {GENRE_PORTE, GENRE_PORTE, GENRE_PORTE, GENRE_PORTE, GENRE_PORTE, GENRE_PORTE}, "t94svw_format_def");
        style.r.base = s.b;
        // Box k stands for bit k-1: 1 + 4 sets boxes 1 and 3 and leaves box 2 clear. Ticking box 5
        // further down adds 16, so 21 is stored.
        style.stocker_entier(0x1 | 0x4);
        style.demander(5, &svw_format_defaut_multi);
        EXPECT_EQ((std::vector<uint32_t>{style.nombre(1), style.nombre(2), style.nombre(3)}), (std::vector<uint32_t>{1, 0, 1}));
        style.nombre(5) = 1;
        style.demander(4, &svw_format_defaut_multi);
        EXPECT_EQ(style.stocke(), std::to_string(0x1 | 0x4 | 0x10));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwMulti, AConditionalFormatInheritsTheDatabaseDefaultSizeWhenItsColumnsIsDefault)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii cond{}, defaut_sv{}, defaut_db{};
        {
            bd_log_garde tr(s.b, "formats");
            defaut_db = s.format(s.c_db);
            entier_poser(s.b, defaut_db, "svw_format", "fontsize", 11);
            defaut_sv = s.format(s.c_sv);
            // Neither this format nor defaut_sv gets a size, so the search goes from the condition
            // to the column's default and ends at the 11 on the database column.
            cond = s.format(s.c_sv, "x > 0");
            tr.fin();
        }
        champ_essai c(mf::attr("svw_format", "fontsize"), {GENRE_PORTE, GENRE_PORTE, GENRE_TEXTE}, "t93svw_format_cond");
        c.r.base = s.b;
        c.r.courant = c.r.porteur = cond;
        c.demander(5, &svw_format_niveaux_multi);
        EXPECT_EQ(c.nombre(0), 1u) << "null is default on a conditional format: inherited";
        EXPECT_EQ(c.texte(2), "11") << "the column's default format is default too: the database column's";
        // The 11 on show is not stored, so a later change of the database size would still reach
        // this format.
        c.demander(4, &svw_format_niveaux_multi);
        EXPECT_EQ(c.stocke(), defaut_texte(c.element.pmattr)) << "inherit stores default";

        /* The SuperView column's own default format: null inherits. */
        champ_essai d(mf::attr("svw_format", "fontsize"), {GENRE_PORTE, GENRE_PORTE, GENRE_TEXTE}, "t93svw_format_def");
        d.r.base = s.b;
        d.r.courant = d.r.porteur = defaut_sv;
        d.demander(5, &svw_format_niveaux_multi);
        EXPECT_EQ(d.nombre(0), 1u);
        EXPECT_EQ(d.texte(2), "11");
        d.demander(4, &svw_format_niveaux_multi);
        EXPECT_EQ(d.stocke(), "<null>");
        d.nombre(0) = 0;
        d.saisir(2, "8");
        d.demander(4, &svw_format_niveaux_multi);
        EXPECT_EQ(d.stocke(), "8");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwMulti, TheValueRangeFieldSplitsAndJoinsItsEnds)
{
    qor_run r = lancer([] {
        champ_essai c(mf::attr("valeur_col", "valeur"), {GENRE_PORTE, GENRE_TEXTE, GENRE_TEXTE});
        c.stocker(svw_intervalle_joindre("A", "Z"));
        c.demander(5, &valeur_col_valeurs_multi);
        EXPECT_EQ(c.nombre(0), 1u);
        EXPECT_EQ(c.texte(1), "A");
        EXPECT_EQ(c.texte(2), "Z");
        // The range box stays set, so emptying the second end gives a range open at the top, which
        // differs from the single value "A".
        c.saisir(2, "");
        c.demander(4, &valeur_col_valeurs_multi);
        EXPECT_EQ(c.stocke(), svw_intervalle_joindre("A", ""));
        c.stocker("B");
        c.demander(5, &valeur_col_valeurs_multi);
        EXPECT_EQ(c.nombre(0), 0u) << "one end: no range";
        // With no range and nothing typed, the field composes to null and not to an empty text.
        c.saisir(1, "");
        c.demander(4, &valeur_col_valeurs_multi);
        EXPECT_EQ(c.stocke(), "<null>");
    });
    EXPECT_TRUE(r.corps_execute);
}

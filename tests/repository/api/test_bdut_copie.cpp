/* Copies: a concept's pair of programs between two databases (values kept,
** time stamps on request, a buffer that moved), and the attribute-by-
** attribute copy with its switches. */
#include "modele_test.h"

namespace {

// The fixture adds nothing of its own. The tests below work on the model and through the helpers
// of ModeleTest.
struct Copie : ModeleTest {};

TEST_F(Copie, ATableAndItsColumnsCopiedToAnotherDatabaseKeepTheirValuesAndLinks)
{
    /* Some values worth copying. */
    bd_log_debut_nommer(base, "t");
    // null_poss is set to 1 on the source columns so that the copies have a value to show: it is
    // the last figure in "DATE:0:1" further down.
    ii col{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &commande, attr("table", "les_colonne"), &col);
    while (ii_enum_suivant(&e)) ecrire_mot(col, "colonne", "null_poss", 1);
    ii_enum_fin(&e);
    ecrire_texte(commande, "table", "notice", "orders of the clients");
    bd_log_fin2(base, 0);

    bd_base* autre = data_base_creer(ctx(), nullptr, 0, nullptr);
    bd_base* ici = base;
    // The helpers nouveau, lier and ecrire_texte take no database argument, so base points at the
    // destination while its occurrences are made. The copy calls name both databases explicitly,
    // and ici keeps the source until base is put back.
    base = autre;
    bd_log_debut_nommer(autre, "copy");
    ii p2 = nouveau("projet"), s2 = nouveau("repres_velq"), u2 = nouveau("user");
    ecrire_texte(p2, "projet", "nom", "P2");
    lier(s2, "repres_velq", "le_projet", p2);
    ecrire_texte(s2, "repres_velq", "nom", "M2");
    lier(u2, "user", "le_projet", p2);
    ecrire_texte(u2, "user", "nom", "U2");

    // Only the concept is given. bdut_build_prog fills in the programs and the block of values,
    // which then serve for as many copies as wanted until bdut_free_prog.
    bdut_prog_copie tables{comp("table"), nullptr, nullptr, 0}, colonnes{comp("colonne"), nullptr, nullptr, 0};
    bdut_build_prog(ctx(), &tables);
    bdut_build_prog(ctx(), &colonnes);
    // The block holds one entry for each argument of the reading program. The lock taken here must
    // be released before the block can be resized further down.
    EXPECT_EQ(bd_prog_nb_arg(ctx(), colonnes.lire), bdut_lock_val(ctx(), colonnes.valeurs)->nb);
    mm_unlock(ctx(), colonnes.valeurs);
    ii t2{};
    // t2 goes in null and comes out naming the new occurrence. The programs carry values but no
    // links, so the model and the user are linked by hand, and t2 must exist before its columns
    // can be linked to it.
    bdut_copy_occ(ici, &commande, autre, &t2, &tables, BDUT_COPIE_CREER | BDUT_COPIE_TS);
    lier(t2, "table", "le_repres_velq", s2);
    lier(t2, "table", "le_user", u2);
    /* The buffer is a movable block: a move between two copies changes nothing. */
    size_t taille = mm_get_size(ctx(), colonnes.valeurs);
    void* avant = mm_ptr(ctx(), colonnes.valeurs);
    // Growing the block by 1 MiB is meant to force it to another address. The assertion that
    // follows matters: if the block stayed put, the copies below would prove nothing about stale
    // pointers.
    mm_resize(ctx(), colonnes.valeurs, taille + (1u << 20));
    ASSERT_NE(mm_ptr(ctx(), colonnes.valeurs), avant) << "the block moved";
    ii c2{};
    ii_enum_debut(ici, &e, 0, &commande, attr("table", "les_colonne"), &col);
    // c2 is overwritten at each turn, so after the loop it names the copy of the last column. The
    // check on argument 0 relies on this.
    while (ii_enum_suivant(&e)) {
        bdut_copy_occ(ici, &col, autre, &c2, &colonnes, BDUT_COPIE_CREER);
        lier(c2, "colonne", "le_table", t2);
        lier(c2, "colonne", "le_repres_velq", s2);
    }
    ii_enum_fin(&e);
    bdut_valeurs* vals = bdut_lock_val(ctx(), colonnes.valeurs);
    auto* debut = reinterpret_cast<char*>(vals);
    // The arguments are plain addresses inside the very block that holds them, so a move makes
    // them stale unless they are set again. The lower bound is strict because the block starts
    // with its own header.
    for (uint64_t i = 0; i < vals->nb; ++i)
        EXPECT_TRUE(static_cast<char*>(vals->args[i]) > debut &&
                    static_cast<char*>(vals->args[i]) < debut + mm_get_size(ctx(), colonnes.valeurs))
            << "argument " << i << " lies in the block where it is now";
    // Argument 0 is the occurrence being worked on, here the last one written.
    EXPECT_EQ(static_cast<ii*>(vals->args[0])->objet, c2.objet);
    mm_unlock(ctx(), colonnes.valeurs);
    bd_log_fin2(autre, 0);

    EXPECT_EQ(nom_de(t2), "COMMANDE");
    EXPECT_EQ(lire_texte(t2, attr("table", "notice")), "orders of the clients");
    EXPECT_EQ(bd_get_ts(autre, &t2), bd_get_ts(ici, &commande)) << "the time stamp on request";
    std::vector<std::string> vus;
    ii_enum_debut(autre, &e, 0, &t2, attr("table", "les_colonne"), &col);
    // Each entry reads name:sequence:flag, and the mask keeps only the low byte of the flag's
    // word.
    while (ii_enum_suivant(&e))
        vus.push_back(nom_de(col) + ":" + std::to_string(lire_seq(col)) + ":" +
                      std::to_string(lire_mot(col, "colonne", "null_poss") & 0xFF));
    ii_enum_fin(&e);
    EXPECT_EQ(vus, (std::vector<std::string>{"DATE:0:1", "ID:0:1", "CLIENT_ID:0:1"}))
        << "names and flags copied; the sequence is no copyable attribute";
    ii c_ici{}, c_la{};
    bdut_join(ici, &commande, attr("table", "les_colonne"), &c_ici);
    bdut_join(autre, &t2, attr("table", "les_colonne"), &c_la);
    EXPECT_NE(bd_get_ts(autre, &c_la), bd_get_ts(ici, &c_ici)) << "without the flag, a time stamp of its own";
    ii trouve{};
    // With no owner given, the semantic key has nothing to search under, so this succeeds only
    // because the table was copied with BDUT_COPIE_TS.
    EXPECT_EQ(bdut_find_occ_ts_sem(ici, &commande, autre, &s2, nullptr, &trouve), 1u) << "found by its time stamp";
    EXPECT_EQ(trouve.objet, t2.objet);
    base = ici;
    bdut_free_prog(ctx(), &tables);
    bdut_free_prog(ctx(), &colonnes);
}

TEST_F(Copie, AConceptWithOnlyLinksGetsEmptyProgramsAndTheHollowCopyHasSwitches)
{
    const meta_attr* le_table = attr("colonne", "le_table");
    // One path made of a single attribute. The descriptor starts empty, and its concept is worked
    // out from that attribute.
    const meta_attr* const* liens[] = {&le_table};
    bdut_prog_copie d{};
    bdut_build_prog2(ctx(), &d, liens, 1);
    EXPECT_EQ(d.comp, comp("colonne"));
    bdut_free_prog(ctx(), &d);

    /* A combination direction is nothing but links. */
    bdut_prog_copie liens_seuls{comp("comb_dir"), nullptr, nullptr, 0};
    bdut_build_prog(ctx(), &liens_seuls);
    EXPECT_EQ(bd_prog_nb_arg(ctx(), liens_seuls.lire), 0u) << "no operation";
    // With no attribute to read, the program counts 0 arguments, yet the block keeps its entry for
    // the occurrence. The copy below therefore still creates one.
    EXPECT_EQ(bdut_lock_val(ctx(), liens_seuls.valeurs)->nb, 1u) << "the occurrence alone";
    mm_unlock(ctx(), liens_seuls.valeurs);
    bd_log_debut_nommer(base, "t");
    ii a = nouveau("comb_dir"), b{};
    bdut_copy_occ(base, &a, base, &b, &liens_seuls, BDUT_COPIE_CREER);
    EXPECT_FALSE(ii_est_nul(&b));
    bd_log_rollback(base);
    bdut_free_prog(ctx(), &liens_seuls);

    /* Attribute by attribute, in the same database: the links and the
    ** sequence only when asked. */
    bd_log_debut_nommer(base, "t");
    ii id{}, copie{}, copie2{};
    bdut_join(base, &client, attr("table", "les_colonne"), &id);
    bdut_copy_hollow(base, &id, base, &copie, BDUT_COPIE_CREER | BDUT_COPIE_LIENS | BDUT_COPIE_SEQUENCE);
    EXPECT_EQ(nom_de(copie), "ID");
    EXPECT_EQ(lire_seq(copie), 1u);
    ii t{};
    bdut_join(base, &copie, le_table, &t);
    EXPECT_EQ(t.objet, client.objet) << "linked to the same table";
    // Same source without the two switches: the sequence stays at 0 instead of 1 and the table
    // link stays empty.
    bdut_copy_hollow(base, &id, base, &copie2, BDUT_COPIE_CREER);
    EXPECT_EQ(nom_de(copie2), "ID");
    EXPECT_EQ(lire_seq(copie2), 0u);
    bdut_join(base, &copie2, le_table, &t);
    EXPECT_TRUE(ii_est_nul(&t));

    /* A source destroyed in the transaction gives its values before it. */
    ii copie3{};
    bdut_detruire(base, &id);
    // No creation flag here, so the destination is made first. The assignment yields copie3
    // itself, whose address is passed.
    bdut_copy_hollow2(base, &id, base, &(copie3 = nouveau("colonne")), comp("colonne"), 0);
    EXPECT_EQ(nom_de(copie3), "ID");
    bd_log_rollback(base);
}

/* Attribute by attribute into another database, links included: a link
** names the occurrence of the other database that matches its target (by
** time stamp, else by semantic key, under the match of its owner), never the
** source's handle; a target with no match leaves the link empty. */
TEST_F(Copie, HollowCopiesToAnotherDatabaseLinkToTheMatchingOccurrences)
{
    bd_base* ici = base;
    bd_base* autre = data_base_creer(ctx(), nullptr, 0, nullptr);
    base = autre;
    const uint32_t flags = BDUT_COPIE_CREER | BDUT_COPIE_TS | BDUT_COPIE_LIENS | BDUT_COPIE_SEQUENCE;
    bd_log_debut_nommer(autre, "copy");
    /* Occurrences of the other database that a handle from here could name. */
    ii p0 = nouveau("projet"), s0 = nouveau("repres_velq");
    ecrire_texte(p0, "projet", "nom", "P0");
    lier(s0, "repres_velq", "le_projet", p0);
    ecrire_texte(s0, "repres_velq", "nom", "M0");
    // None of these names matches a source table, so neither stamp nor key leads to them. A source
    // handle written as it stands could land on one and would show up as a wrong target.
    for (int i = 0; i < 8; ++i) {
        ii t = nouveau("table");
        lier(t, "table", "le_repres_velq", s0);
        ecrire_texte(t, "table", "nom", ("LEURRE" + std::to_string(i)).c_str());
    }
    ii p2{}, s2{}, t2{}, c2{}, orpheline{};
    // Owners are copied before what they own, since a link is resolved against what the other
    // database holds at that moment: project, schema, table, then column.
    bdut_copy_hollow(ici, &projet, autre, &p2, flags);
    bdut_copy_hollow(ici, &schema, autre, &s2, flags);
    bdut_copy_hollow(ici, &client, autre, &t2, flags);
    ii id{}, date{};
    bdut_join(ici, &client, attr("table", "les_colonne"), &id);
    bdut_join(ici, &commande, attr("table", "les_colonne"), &date);
    bdut_copy_hollow(ici, &id, autre, &c2, flags);
    // This column belongs to commande, which is not copied, so its table link has no match.
    bdut_copy_hollow(ici, &date, autre, &orpheline, flags);

    // t starts null, so an empty link gives 0, the value expected for the orphan column.
    auto cible = [&](const ii& o, const char* c, const char* a) {
        ii t{};
        bdut_join(autre, &o, attr(c, a), &t);
        return t.objet;
    };
    struct cas {
        const char* quoi;
        db_objet lue, attendue;
    };
    for (const cas& c : {cas{"schema -> project", cible(s2, "repres_velq", "le_projet"), p2.objet},
                         cas{"table -> schema", cible(t2, "table", "le_repres_velq"), s2.objet},
                         cas{"column -> table", cible(c2, "colonne", "le_table"), t2.objet},
                         cas{"column -> schema", cible(c2, "colonne", "le_repres_velq"), s2.objet},
                         cas{"a table not copied", cible(orpheline, "colonne", "le_table"), 0}})
        EXPECT_EQ(c.lue, c.attendue) << c.quoi;
    EXPECT_EQ(nom_de(c2), "ID");
    bd_log_rollback(autre);
    base = ici;
}

} // namespace

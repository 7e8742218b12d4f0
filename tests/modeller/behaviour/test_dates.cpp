/*
** Dates stamped by triggers, on a fixed day: a new occurrence gets both
** dates unless it came with a creation date, a change stamps the
** modification date unless the transaction wrote it, and nothing is stamped
** while the dictionary synchronisation runs.  Also the guarded write that
** reuses the value its caller has just read.
*/
#include "tests/modeller/screens/ecran_test.h"

#include "modeller/behaviour/comportement.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace et;

// Reads an attribute of up to four bytes as a number. A null gives 0, so a caller can't tell it
// from a stored zero; the copy is bounded by the type's length, and the bytes not filled stay
// zero.
uint32_t lire(const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(base(), &o, attr(c, a), &v);
    uint32_t r = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&r, bd_val(&v), std::min<size_t>(sizeof r, v.type->longueur));
    return r;
}

}  // namespace

TEST(Dates, StampedOnCreationAndChangeUnlessGiven)
{
    /* 2024-03-05 at noon, UTC. */
    sys_set_maintenant([] { return int64_t(1709640000); });
    qor_run r = qor_lancer({}, [] {
        // Both triggers are registered before the model is built, so that the first table made
        // below already goes through them.
        cpt::trig_enregistrer(0xA081, &dates_estampiller, {"table"});
        cpt::trig_enregistrer(0xA084, &date_modif_estampiller, {"table"});
        uint32_t jour = today_to_pkdate(ctx());
        date_rec d{};
        pkdate_to_date(ctx(), jour, &d);
        // Confirms that the fixed clock is the one in use before any stamp is compared with
        // `jour`.
        ASSERT_EQ(d.annee, 2024u) << "the test's own day";
        modele m = nouveau();
        ii t = table(m, "T");
        EXPECT_EQ(lire(t, "table", "date_creation"), jour);
        EXPECT_EQ(lire(t, "table", "date_modif"), jour);

        ii donnee{};
        transaction([&] {
            bdut_add(base(), &donnee, comp("table"));
            lier(donnee, attr("table", "le_repres_velq"), m.schema);
            // The two dates get different offsets, so a stamp over either one, or a mix-up between
            // them, would show.
            poser(donnee, "table", "date_creation", jour - 40);
            poser(donnee, "table", "date_modif", jour - 30);
        });
        EXPECT_EQ(lire(donnee, "table", "date_creation"), jour - 40) << "a given creation date keeps both dates";
        EXPECT_EQ(lire(donnee, "table", "date_modif"), jour - 30);

        transaction([&] { ecrire_texte(donnee, attr("table", "nom"), "RENAMED"); });
        EXPECT_EQ(lire(donnee, "table", "date_modif"), jour) << "a change stamps the modification date";
        // The rename alone would stamp `jour`, as the step before showed; writing `jour - 5` in
        // the same transaction is what keeps the stamp away.
        transaction([&] {
            ecrire_texte(donnee, attr("table", "nom"), "AGAIN");
            poser(donnee, "table", "date_modif", jour - 5);
        });
        EXPECT_EQ(lire(donnee, "table", "date_modif"), jour - 5) << "a date the transaction wrote wins";

        // The flag has to cover the whole making of the table, and is lowered at once so that it
        // doesn't outlast this step. The date then reads as 0, which is also what `lire` gives for
        // a null.
        dico_synchro_en_cours = 1;
        ii calme = table(m, "QUIET");
        dico_synchro_en_cours = 0;
        EXPECT_EQ(lire(calme, "table", "date_creation"), 0u);
    });
    // The clock was set outside the run, so it is put back outside it too; otherwise the fixed day
    // would carry over into later tests.
    sys_set_maintenant({});
    EXPECT_EQ(r.statut, 0);
}

namespace {
// The counters are globals because the trigger handlers are plain functions and can't capture the
// test's variables.
int g_anciennes = 0, g_toutes = 0;
void compter_anciennes(trig_appel*) { ++g_anciennes; }
void compter_toutes(trig_appel*) { ++g_toutes; }
}  // namespace

TEST(Triggers, AnAttributeMaskWithout0x0200IgnoresTheValuesOfANewOccurrence)
{
    qor_run r = qor_lancer({}, [] {
        // The two masks differ by 0x0200 alone and watch the same attribute, so any difference
        // between the counts comes from that bit.
        cpt::trig_enregistrer(0x5088, &compter_anciennes, {}, {"table.nom"});
        cpt::trig_enregistrer(0x5288, &compter_toutes, {}, {"table.nom"});
        modele m = nouveau();
        struct cas {
            const char* quoi;
            bool nouvelle;
            int anciennes, toutes;
        } const table_cas[] = {{"a new table's name", true, 0, 1}, {"an existing table renamed", false, 1, 1}};
        // Kept outside the loop because the second case renames the table made by the first; the
        // order of the rows matters.
        ii t{};
        for (const cas& c : table_cas) {
            SCOPED_TRACE(c.quoi);
            // Clears what earlier steps counted, so that each case sees its own calls only.
            g_anciennes = g_toutes = 0;
            if (c.nouvelle) t = table(m, "T");
            else transaction([&] { ecrire_texte(t, attr("table", "nom"), "RENAMED"); });
            EXPECT_EQ(g_anciennes, c.anciennes);
            EXPECT_EQ(g_toutes, c.toutes);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

/* A write after a read: no write when the value read is the one asked for,
** whatever the attribute's width; a write when it differs or was null. */
TEST(GuardedWrites, AWriteAfterAReadComparesWithTheValueRead)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii c = colonne(m, t, "C");
        // `avant` is unused when `nul` is set. In the last row 70000 and 135536 share their low
        // two bytes (4464), so a comparison cut to 16 bits would wrongly find them equal and skip
        // the write.
        struct cas {
            const char* quoi;
            const char* attribut;
            bool nul;
            uint32_t avant, apres;
            bool ecrit;
        } const table_cas[] = {
            {"same flag", "null_poss", false, 1, 1, false},
            {"flag changed", "null_poss", false, 1, 0, true},
            {"null length given 0", "longueur", true, 0, 0, true},
            {"same length", "longueur", false, 70000, 70000, false},
            {"length changed above two bytes", "longueur", false, 70000, 70000 + 65536, true},
        };
        for (const cas& k : table_cas) {
            SCOPED_TRACE(k.quoi);
            const meta_attr* a = attr("colonne", k.attribut);
            // The starting value is committed first, so the guarded write is measured against a
            // stored value and not against a pending one.
            transaction([&] {
                if (k.nul) {
                    bd_valeur v = cpt::nul(a);
                    bdut_modifier(base(), &c, a, &v);
                } else {
                    poser(c, "colonne", k.attribut, k.avant);
                }
            });
            bool ecrit = false;
            transaction([&] {
                bool nul = false;
                // The value and its null state are both handed to the write. The state is needed
                // for the null length given 0: the number alone could pass for the 0 asked for,
                // yet a write is expected.
                const uint32_t lu = cpt::lire_entier(base(), &c, a, &nul);
                ecrit = cpt::ecrire_entier_lu(base(), &c, a, nul, lu, k.apres);
            });
            EXPECT_EQ(ecrit, k.ecrit);
            // The value expected is cut to the attribute's width: one byte keeps the low 8 bits,
            // two bytes the low 16. Four bytes are handled apart, since shifting a 32-bit 1 by 32
            // is undefined.
            EXPECT_EQ(lire(c, "colonne", k.attribut), k.apres & ((a->pmtype->longueur >= 4) ? ~0u : (1u << (8 * a->pmtype->longueur)) - 1));
        }
    });
    EXPECT_EQ(r.statut, 0);
}

/* A number written while the trigger passes run (where the write itself
** compares) and in the user's own transaction: the same answer, the same
** value stored. */
namespace {
// Carries a request to the trigger and its answer back. A null `a` means that nothing is asked;
// `faite` tells a write that answered false from one that was never tried.
struct ecriture_demandee {
    const meta_attr* a = nullptr;
    uint32_t n = 0;
    bool faite = false, ecrit = false;
} g_demande;
void ecrire_dans_la_passe(trig_appel* t)
{
    // The trigger stays registered for the whole run, so it also meets names set while no request
    // is pending. `faite` is raised before the write, which keeps a further call from repeating
    // it.
    if (!g_demande.a || g_demande.faite) return;
    g_demande.faite = true;
    g_demande.ecrit = cpt::ecrire_entier(t->base, t->occurrence, g_demande.a, g_demande.n);
}
}  // namespace

TEST(GuardedWrites, ANumberWrittenByATriggerOrByTheUserGivesTheSameAnswer)
{
    qor_run r = qor_lancer({}, [] {
        cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &ecrire_dans_la_passe, {}, {"colonne.nom"});
        modele m = nouveau();
        ii t = table(m, "T");
        ii c = colonne(m, t, "C");
        // `lu` is the value expected on reading back, apart from `apres` because the two can
        // differ: a flag given 2 over 1 answers that it wrote, yet still reads as 1.
        struct cas {
            const char* quoi;
            const char* attribut;
            bool nul;
            uint32_t avant, apres, lu;
            bool ecrit;
        } const table_cas[] = {
            {"same flag", "null_poss", false, 1, 1, 1, false},
            {"flag changed", "null_poss", false, 1, 0, 0, true},
            {"null flag given 0", "null_poss", true, 0, 0, 0, true},
            {"flag given 2 over 1", "null_poss", false, 1, 2, 1, true},
            {"same length", "longueur", false, 70000, 70000, 70000, false},
            {"length changed above two bytes", "longueur", false, 70000, 70000 + 65536, 70000 + 65536, true},
        };
        int nom = 0;
        for (const cas& k : table_cas) {
            // Each case runs both ways from the same start, which is set again every time because
            // the first way may have changed it: "flag changed" leaves 0 where the second way
            // needs 1.
            for (bool passe : {false, true}) {
                SCOPED_TRACE(std::string(k.quoi) + (passe ? ", in a trigger pass" : ", by the user"));
                const meta_attr* a = attr("colonne", k.attribut);
                transaction([&] {
                    if (k.nul) {
                        bd_valeur v = cpt::nul(a);
                        bdut_modifier(base(), &c, a, &v);
                    } else {
                        poser(c, "colonne", k.attribut, k.avant);
                    }
                });
                // Armed only after the starting value is committed, so that the set-up can't use
                // up the request.
                g_demande = {a, k.apres, false, false};
                transaction([&] {
                    // The pass is provoked by renaming the column, with a new number each time
                    // (C1, C2 and so on) so that the name really changes. The user's way makes the
                    // same call directly and raises `faite` itself.
                    if (passe) ecrire_texte(c, attr("colonne", "nom"), ("C" + std::to_string(++nom)).c_str());
                    else g_demande.faite = true, g_demande.ecrit = cpt::ecrire_entier(base(), &c, a, k.apres);
                });
                g_demande.a = nullptr;
                // Without this check, a trigger that never ran would leave `ecrit` false and
                // satisfy the cases that expect no write.
                EXPECT_TRUE(g_demande.faite);
                EXPECT_EQ(g_demande.ecrit, k.ecrit);
                EXPECT_EQ(lire(c, "colonne", k.attribut), k.lu);
            }
        }
    });
    EXPECT_EQ(r.statut, 0);
}

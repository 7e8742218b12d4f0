/*
** The design-extract library on its own: a schema of the test's making
** written and read back through its entries, every kind of bad line refused
** with its number before anything is created, and a failed export leaving
** the old extract as it was.
*/
#include "platform/jd/jd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The seven champs stand in the order of source::mots from index 2 on, so texte finds a column's
// field at f - 2 without a range check; a column must therefore be given all seven, empty ones
// included.
struct colonne {
    std::vector<std::string> champs;    /* nom, nom_code, domaine, type, longueur, nb_decimale, null_poss ("" null) */
};
struct table {
    std::string nom, nom_code;
    std::vector<colonne> colonnes;
};

/* ---- a schema read through jd_lecture: occurrences are the test's own records ---- */

struct source {
    // The addresses of these elements and of their columns are the occurrences handed out, so the
    // vectors must not change while an export runs.
    std::vector<table> tables;
    // The position of a word is its field number: 0 and 1 name the two walks, 2 and up name texts.
    std::vector<std::string> mots{"tables", "colonnes", "nom", "nom_code", "domaine", "type", "longueur",
                                  "nb_decimale", "null_poss"};
    bool lecture_echoue = false;
    // Raised by debut and lowered by fin; zero after an export shows that the two were paired,
    // even when the export failed.
    int parcours_ouverts = 0;
};
struct schema_occ {};
struct parcours {
    std::vector<const void*> occs;
    size_t i = 0;
};
// Only its address counts: debut compares it to recognise the root of the walk over tables.
schema_occ le_schema;

// Answers -1 for a word that is not in the list, which the last test brings about by renaming
// "tables".
int32_t champ(void* u, const char* mot, int)
{
    auto* s = static_cast<source*>(u);
    for (size_t i = 0; i < s->mots.size(); ++i)
        if (s->mots[i] == mot) return int32_t(i);
    return -1;
}

// Finds the owner of occ by comparing addresses, then picks the text by field number: for a
// column, f = 6 ("longueur") reads champs[4]. Answers 1 with a text, 0 with an empty one, and -1
// before touching sortie when a failed read is being played.
int texte(void* u, int32_t f, const void* occ, char* sortie, size_t taille)
{
    auto* s = static_cast<source*>(u);
    if (s->lecture_echoue) return -1;
    std::string t;
    for (const table& tb : s->tables) {
        if (occ == &tb) t = f == 2 ? tb.nom : f == 3 ? tb.nom_code : "";
        for (const colonne& c : tb.colonnes)
            if (occ == &c && f >= 2) t = c.champs[size_t(f - 2)];
    }
    snprintf(sortie, taille, "%s", t.c_str());
    return t.empty() ? 0 : 1;
}

// Collects the pointers of the whole walk at once: field 0 under le_schema gives the tables, field
// 1 under a table gives its columns, and another pairing gives an empty walk. The result is owned
// by the caller until it passes it to fin.
void* debut(void* u, int32_t f, const void* occ)
{
    auto* s = static_cast<source*>(u);
    auto* p = new parcours;
    ++s->parcours_ouverts;
    for (const table& tb : s->tables) {
        if (f == 0 && occ == &le_schema) p->occs.push_back(&tb);
        if (f == 1 && occ == &tb)
            for (const colonne& c : tb.colonnes) p->occs.push_back(&c);
    }
    return p;
}

// The index stops at the end, so further calls keep answering null.
const void* suivant(void*, void* x)
{
    auto* p = static_cast<parcours*>(x);
    return p->i < p->occs.size() ? p->occs[p->i++] : nullptr;
}

int fin(void* u, void* x)
{
    --static_cast<source*>(u)->parcours_ouverts;
    delete static_cast<parcours*>(x);
    return 0;
}

// Exports s from le_schema down. The callback table lives only for this call, and sgbd is the
// target number that getSGBD_ID later finds in the extract.
int32_t exporter(source& s, const char* fichier, int32_t sgbd = 18)
{
    jd_lecture l{JD_VERSION, nullptr, &s, sgbd, &champ, &texte, &debut, &suivant, &fin};
    return zoq_ooj(nullptr, &l, nullptr, &le_schema, fichier);
}

/* ---- an import into the test's records, refusing tables named "REFUSE" ---- */

struct cible {
    std::vector<table> tables;
};

// Turns a null field into an empty text, so that absent and empty compare alike with the source
// records.
std::string ou_vide(const char* t) { return t ? t : ""; }

// The address of the new element is the handle that colonne_creer gets back as t; a null answer is
// the refusal that importer reports as JD_ERR_REFUS.
void* table_creer(void* u, const jd_table* t)
{
    auto* c = static_cast<cible*>(u);
    if (ou_vide(t->nom) == "REFUSE") return nullptr;
    c->tables.push_back({ou_vide(t->nom), ou_vide(t->nom_code), {}});
    return &c->tables.back();
}

int colonne_creer(void*, void* t, const jd_colonne* c)
{
    // The order must be that of colonne::champs, since the round trip compares the two lists
    // whole.
    static_cast<table*>(t)->colonnes.push_back({{ou_vide(c->nom), ou_vide(c->nom_code), ou_vide(c->domaine),
                                                 ou_vide(c->type), ou_vide(c->longueur), ou_vide(c->nb_decimale),
                                                 ou_vide(c->null_poss)}});
    return 1;
}

int32_t importer(cible& c, const char* fichier, uint32_t* ligne = nullptr)
{
    // This holds for 64 tables in one cible: one more would move the vector and leave
    // table_creer's earlier handles dangling.
    c.tables.reserve(64);           /* the handles given out stay valid */
    jd_import i{nullptr, nullptr, JD_VERSION, &c, &table_creer, &colonne_creer, 0, nullptr};
    int32_t r = ooj_zoq(nullptr, &i, fichier);
    // The import writes the number of the line it stopped on into its own structure, so it is
    // copied out after the call.
    if (ligne) *ligne = i.ligne;
    return r;
}

void ecrire(const char* nom, const std::string& octets)
{
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // next read. Binary mode keeps \r, \n and zero bytes as given.
    std::ofstream(nom, std::ios::binary | std::ios::trunc) << octets;
}

std::string lire(const char* nom)
{
    std::ifstream f(nom, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Extrait, ASchemaComesBackWholeWithItsTargetAndItsAwkwardNames)
{
    source s;
    s.tables = {
        {"CLIENT", "CLI", {{{"NO", "NO_CLI", "D_ID", "INTEGER", "10", "", "0"}},
                           {{"NOM\tCOMPLET", "", "", "CHAR", "40", "2", "1"}},
                           {{"NOTE \\ 1\nsuite\r", "", "", "", "", "", ""}}}},
        {"VIDE", "", {}},
        {"", "SANS_NOM", {{{"X", "", "", "", "", "", ""}}}},                    /* no name: not written */
    };
    // 42 differs from the default of exporter, so the target read back below must have come from
    // this export.
    ASSERT_EQ(exporter(s, "a.vqx", 42), JD_OK);
    EXPECT_EQ(s.parcours_ouverts, 0);
    EXPECT_EQ(getSGBD_ID(nullptr, "a.vqx"), 42);

    cible c;
    ASSERT_EQ(importer(c, "a.vqx"), JD_OK);
    ASSERT_EQ(c.tables.size(), 2u);
    // The table without a name is not in the extract, so it is dropped from the expected list
    // before the comparison by index.
    s.tables.pop_back();
    for (size_t i = 0; i < s.tables.size(); ++i) {
        EXPECT_EQ(c.tables[i].nom, s.tables[i].nom);
        EXPECT_EQ(c.tables[i].nom_code, s.tables[i].nom_code);
        ASSERT_EQ(c.tables[i].colonnes.size(), s.tables[i].colonnes.size());
        for (size_t k = 0; k < s.tables[i].colonnes.size(); ++k)
            EXPECT_EQ(c.tables[i].colonnes[k].champs, s.tables[i].colonnes[k].champs);
    }
    /* Ends of line written elsewhere read the same. */
    std::string crlf;
    // Each \n byte becomes \r\n, and the same two tables must still be read.
    for (char ch : lire("a.vqx")) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    ecrire("crlf.vqx", crlf);
    cible d;
    ASSERT_EQ(importer(d, "crlf.vqx"), JD_OK);
    EXPECT_EQ(d.tables.size(), 2u);
}

TEST(Extrait, ABadLineRefusesTheFileWithItsNumberBeforeAnythingIsMade)
{
    const std::string h = "QOR-JD\t1\t18\n";
    const std::string t = "T\tA\t\n";
    // The zero byte case gives its length, 7, because a plain literal would end at that byte. In
    // the case with two empty lines the bad one is 1 + 2 + 1 = 4.
    struct cas {
        std::string octets;
        int32_t code;
        uint32_t ligne;
    } cas_[] = {
        {"", JD_ERR_ENTETE, 1},
        {"QOR-JD\t2\t18\n", JD_ERR_ENTETE, 1},              /* another version of the format */
        {"QOR-JD\t1\t-3\n", JD_ERR_ENTETE, 1},
        {"QOR-JD\t1\t1234567890\n", JD_ERR_ENTETE, 1},
        {h + "C\tX\t\t\t\t\t\t\n", JD_ERR_LIGNE, 2},           /* a column before any table */
        {h + t + "T\t\tCODE\n", JD_ERR_LIGNE, 3},              /* a table without a name */
        {h + t + "T\tA\n", JD_ERR_LIGNE, 3},                   /* a field short */
        {h + t + "C\tX\t\t\t\t\t\t\t\n", JD_ERR_LIGNE, 3},     /* a field over */
        {h + t + "C\tX\t\t\t\t1x\t\t\n", JD_ERR_LIGNE, 3},     /* a length that is no number */
        {h + t + "C\tX\t\t\t\t1234567890\t\t\n", JD_ERR_LIGNE, 3},
        {h + t + "C\tX\t\t\t\t\t\tY\n", JD_ERR_LIGNE, 3},      /* an unknown flag */
        {h + "T\tA\\q\t\n", JD_ERR_LIGNE, 2},                  /* an unknown escape */
        {h + "T\tA\t\\", JD_ERR_LIGNE, 2},                     /* an escape cut by the end */
        {h + std::string("T\tA\0B\t\n", 7), JD_ERR_LIGNE, 2},  /* a zero byte */
        {h + "\n\nZ\tA\t\n", JD_ERR_LIGNE, 4},                 /* an unknown kind; empty lines count */
        {h + "T\t" + std::string(70000, 'x') + "\t\n", JD_ERR_LIGNE, 2},
        {h + t + "T\tREFUSE\t\n" + t, JD_ERR_REFUS, 3},        /* the program's refusal */
    };
    for (const cas& c : cas_) {
        // The trace is cut to 60 bytes because one case holds a name of 70000.
        SCOPED_TRACE(c.octets.substr(0, 60));
        ecrire("x.vqx", c.octets);
        cible d;
        uint32_t ligne = 0;
        EXPECT_EQ(importer(d, "x.vqx", &ligne), c.code);
        EXPECT_EQ(ligne, c.ligne);
        if (c.code != JD_ERR_REFUS) {
            EXPECT_TRUE(d.tables.empty());
        }
        if (c.code == JD_ERR_ENTETE) {
            EXPECT_EQ(getSGBD_ID(nullptr, "x.vqx"), -1);
        }
    }
    cible d;
    EXPECT_EQ(importer(d, "absent.vqx"), JD_ERR_FICHIER);
    EXPECT_EQ(getSGBD_ID(nullptr, "absent.vqx"), -1);
    // x.vqx still holds the last case, whose header is good, so the answer can only come from the
    // version in the structure.
    jd_import ancien{nullptr, nullptr, JD_VERSION + 1, &d, &table_creer, &colonne_creer, 0, nullptr};
    EXPECT_EQ(ooj_zoq(nullptr, &ancien, "x.vqx"), JD_ERR_VERSION);
}

TEST(Extrait, AFailedExportLeavesTheOldExtractAndNoTemporary)
{
    source s;
    s.tables = {{"A", "", {}}};
    ASSERT_EQ(exporter(s, "e.vqx"), JD_OK);
    const std::string avant = lire("e.vqx");
    // The schema now differs from the exported one, so an extract replaced by mistake would show
    // in the comparison with avant.
    s.tables = {{"B", "", {}}};
    s.lecture_echoue = true;
    EXPECT_EQ(exporter(s, "e.vqx"), JD_ERR_REFUS);
    EXPECT_EQ(s.parcours_ouverts, 0) << "every walk begun is ended";
    s.lecture_echoue = false;
    EXPECT_EQ(exporter(s, "dossier_absent/e.vqx"), JD_ERR_FICHIER);
    // champ now answers -1 for "tables", so the export must stop for want of a field rather than
    // for a failed read.
    s.mots[0] = "autre";
    EXPECT_EQ(exporter(s, "e.vqx"), JD_ERR_REFUS) << "an interface without the words it reads";
    EXPECT_EQ(lire("e.vqx"), avant);
    size_t nb = 0;
    // Counts the names that begin with e.vqx, so a leftover temporary named after the target would
    // make 2.
    for (const auto& e : std::filesystem::directory_iterator(".")) nb += e.path().filename().string().rfind("e.vqx", 0) == 0;
    EXPECT_EQ(nb, 1u);
}

/*
** The SDF reader: which files it accepts, the actions it hands the import
** and their texts (quoted texts, numbers, dates, notes joined across lines).
*/
#include "synon_test.h"

#include "modeller/workmodes/synon/sdf_lecteur.h"

using namespace essai;

namespace {

/* The actions of a reading as "code:text" lines, or "refused" after them. */
std::string lire(const std::string& fichier)
{
    std::string r;
    sdf_rappels rap;
    rap.action = [&](int32_t code, const std::string& t) { r += std::to_string(code) + ":" + t + "\n"; };
    if (sdf_analyser(qor_ctx(), fichier.data(), fichier.size(), rap) != 0) r += "refused\n";
    return r;
}

}  // namespace

TEST(SdfLecteur, FichiersAcceptesEtRefuses)
{
    qor_run r = lancer([] {
        /* The file the export writes for two fields and one table. */
        EXPECT_EQ(lire(":ATTRIB\n    ATTRTYPE = 'CHA'\n    LENGTH = 6\n    NAME = 'Customer code'\n    OBJECTID = 'CU0001'\n"
                       "    TYPE = CHA\n:EATTRIB\n:ATTRIB\n    DOMAIN = 'Customer code'\n    NAME = 'Ship-to customer'\n"
                       "    OBJECTID = 'CU0002'\n:EATTRIB\n:ENTITY\n    NAME = 'Customer'\n    OBJECTID = 'CU0003'\n"
                       "    TYPE = REF\n:ENTATTR\n    KEY = Y\n    NAME = 'Customer code'\n    OBJECTID = 'CU0004'\n:EENTITY\n"),
                  "100:ATTRIB\n101:CHA\n106:6\n107:Customer code\n108:CU0001\n110:CHA\n111:EATTRIB\n"
                  "100:ATTRIB\n104:Customer code\n107:Ship-to customer\n108:CU0002\n111:EATTRIB\n"
                  "200:ENTITY\n202:Customer\n203:CU0003\n204:REF\n300:ENTATTR\n301:Y\n302:Customer code\n303:CU0004\n"
                  "206:EENTITY\n");
        struct cas {
            const char *fichier, *attendu;
        } cas_[] = {
            {"", ""},
            /* Keywords in any case, with or without the colon. */
            {":attrib name = 'A' eattrib", "100:attrib\n107:A\n111:eattrib\n"},
            /* A TYPE without value takes the next opener as its value: refused. */
            {":ATTRIB\n    NAME = 'A'\n    TYPE = \n:EATTRIB\n", "100:ATTRIB\n107:A\nrefused\n"},
            /* Numbers, dates and times are single tokens of their kind. */
            {":ATTRIB DECIMALS = -12 DATE = 12/31/99 TIME = 14:05:30 X = -.5 Y = 1E5 Z = 12E :EATTRIB\n",
             "100:ATTRIB\n103:-12\n102:12/31/99\n109:14:05:30\n111:EATTRIB\n"},
            {":ATTRIB LENGTH = 1E5 :EATTRIB\n", "100:ATTRIB\nrefused\n"},
            {":ATTRIB X = - 1 :EATTRIB\n", "100:ATTRIB\nrefused\n"},
            {":ATTRIB NAME = 'O''Hara' :EATTRIB\n", "100:ATTRIB\n107:O'Hara\n111:EATTRIB\n"},
            {":ATTRIB NAME = 'open", "100:ATTRIB\nrefused\n"},
            /* Unknown properties anywhere; a known keyword where the record does not take it is refused. */
            {":ENTITY COLOUR = 'red' NAME = 'T' :ENTATTR COLOUR = 3 KEY = N :RELATION COLOUR = red ENTITY = 'U' "
             ":VENTATTR COLOUR = 1.5 ENTATTR = 'K' :ERELATION :EENTITY\n",
             "200:ENTITY\n202:T\n300:ENTATTR\n301:N\n400:RELATION\n401:U\n500:VENTATTR\n501:K\n409:ERELATION\n206:EENTITY\n"},
            {":ATTRIB KEY = Y :EATTRIB\n", "100:ATTRIB\nrefused\n"},
            /* Condition blocks in fields only. */
            {":ATTRIB NAME = 'A' :COND LENGTH = 1 X = 'b' :OR NAME = 'c' :ECOND :EATTRIB\n",
             "100:ATTRIB\n107:A\n111:EATTRIB\n"},
            {":ENTITY NAME = 'T' :COND X = 1 :ECOND :EENTITY\n", "200:ENTITY\n202:T\nrefused\n"},
            /* A note after a closer is read and handed over. */
            {":ENTITY NAME = 'T'\n.about T\n:EENTITY\n.after\n", "200:ENTITY\n202:T\n1000:about T\n206:EENTITY\n1000:after\n"},
            {":ENTITY :EENTITY\n", "200:ENTITY\nrefused\n"},
        };
        for (const cas& c : cas_) EXPECT_EQ(lire(c.fichier), c.attendu) << c.fichier;
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SdfLecteur, NotesSurPlusieursLignes)
{
    qor_run r = lancer([] {
        const std::string a71(70, 'a');
        /* 72 characters ending with X: the note goes on without the X. */
        EXPECT_EQ(lire(":ENTITY NAME = 'T'\n." + a71 + "X\nbcd\n:EENTITY\n"),
                  "200:ENTITY\n202:T\n1000:" + a71 + "bcd\n206:EENTITY\n");
        /* The same line ending with a blank ends the note. */
        EXPECT_EQ(lire(":ENTITY NAME = 'T'\n." + a71 + " \n:EENTITY\n"),
                  "200:ENTITY\n202:T\n1000:" + a71 + " \n206:EENTITY\n");
        /* Long notes come back in pieces of 76 characters. */
        const std::string b(80, 'b');
        EXPECT_EQ(lire(":ENTITY NAME = 'T'\n." + b + "\n:EENTITY\n"),
                  "200:ENTITY\n202:T\n1000:" + b.substr(0, 76) + "\n" + b.substr(76) + "\n206:EENTITY\n");
    });
    EXPECT_EQ(r.statut, 0);
}

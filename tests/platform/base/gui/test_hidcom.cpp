/*
** Hidden commands: a typed sequence arms a service, the next two characters
** choose its request; request 0 comes once, before the first; anything
** else typed drops the sequence; registrations are checked.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/hidcom.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

std::vector<int32_t> g_requetes;

intptr_t service(contexte_module*, int32_t requete)
{
    g_requetes.push_back(requete);
    return 100 + requete;
}

/* Types a text as characters; answers the last nonzero answer. */
intptr_t taper(const std::string& t)
{
    intptr_t r = 0;
    for (char c : t) {
        fen_evt e;
        e.w[0] = EV_CARACTERE;
        e.w[1] = uint8_t(c);
        if (intptr_t x = hidcom_match(ctx(), &e)) r = x;
    }
    return r;
}

intptr_t ctrl(int touche)
{
    fen_evt e;
    e.w[0] = EV_TOUCHE;
    e.w[1] = touche;
    e.w[3] = MOD_CTRL;
    return hidcom_match(ctx(), &e);
}

TEST(Hidcom, ASequenceThenACodeSendsItsRequestAndRequestZeroComesOnce)
{
    hidcom_install(ctx(), "DB", &service, "7a7a1c1c", "1A", "2B", "3C", "4D", "5E", nullptr);
    g_requetes.clear();
    struct cas {
        const char* tape;
        bool ctrl_avant;             /* the two Ctrl+\ typed as keys after "zz" */
        intptr_t reponse;
        std::vector<int32_t> requetes;
    } cas_[] = {
        {"zz\x1c\x1c" "1A", false, 101, {0, 1}},
        {"zz\x1c\x1c" "5E", false, 105, {5}},
        {"hello zz\x1c\x1c" "3C", false, 103, {3}},
        {"3C", true, 103, {3}},                    /* Ctrl+\ as key events */
        {"zz\x1c\x1c" "9Z" "1A", false, 0, {}},     /* a wrong code drops the sequence */
        {"zz\x1c" "1A", false, 0, {}},              /* an incomplete sequence */
        {"zz\x1c\x1c" "1a", false, 0, {}},          /* letter case counts */
    };
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.tape);
        g_requetes.clear();
        intptr_t r = 0;
        if (c.ctrl_avant) {
            taper("zz");
            ctrl('\\');
            ctrl('\\');
        }
        r = taper(c.tape);
        EXPECT_EQ(r, c.reponse);
        EXPECT_EQ(g_requetes, c.requetes);
    }
    fen_evt autre;
    autre.w[0] = EV_SOURIS;
    EXPECT_EQ(hidcom_match(ctx(), &autre), 0);
    hidcom_desinstaller(ctx(), "DB");
    g_requetes.clear();
    EXPECT_EQ(taper("zz\x1c\x1c" "1A"), 0);
    EXPECT_TRUE(g_requetes.empty()) << "a removed service hears nothing";
}

TEST(Hidcom, MalformedRegistrationsAreRefused)
{
    auto code = [](auto f) {
        try {
            f();
        } catch (const erreur_qor& e) {
            return e.code;
        }
        return 0;
    };
    EXPECT_EQ(code([] { hidcom_install(ctx(), "X", &service, "7a7", "1A", "2B", "3C", "4D", "5E", nullptr); }),
              ERR_PRECONDITION);
    EXPECT_EQ(code([] { hidcom_install(ctx(), "X", &service, "zz", "1A", "2B", "3C", "4D", "5E", nullptr); }),
              ERR_PRECONDITION);
    EXPECT_EQ(code([] { hidcom_install(ctx(), "X", &service, "7a", "1A", "2B", nullptr); }), ERR_PRECONDITION);
    EXPECT_EQ(code([] { hidcom_install(ctx(), "X", nullptr, "7a", "1A", "2B", "3C", "4D", "5E", nullptr); }),
              ERR_PRECONDITION);
}

}  // namespace

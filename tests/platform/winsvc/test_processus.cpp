/*
 * Starts real programs and judges them by their exit status and by the files they leave. The
 * launch calls answer 0 or an errno value, while the program's own status comes back through a
 * pointer, either at once or later from processus_attendre. For the opener and the journal, a test
 * puts in its own program or output function, then sets it back to null before it ends.
 */
#include "platform/winsvc/journal.h"
#include "platform/winsvc/processus.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <filesystem>
#include <syslog.h>

namespace fs = std::filesystem;

namespace {

TEST(Processus, ArgumentsReachTheProgramUnchanged)
{
    fs::path d = fs::current_path() / "processus_args";
    // Files left by an earlier run would be listed with the new ones and spoil the comparison.
    fs::remove_all(d);
    fs::create_directories(d);
    /* touch creates one file per argument: each name must come out whole. */
    std::vector<std::string> noms = {"with space", "double\"quote", "single'quote", "$(id);echo x", "*", "back\\slash"};
    std::vector<std::string> chemins;
    for (auto& n : noms) chemins.push_back((d / n).string());
    std::vector<const char*> argv{"touch"};
    // argv only points into chemins, which is therefore filled completely first: a later push_back
    // could move the strings.
    for (auto& c : chemins) argv.push_back(c.c_str());
    argv.push_back(nullptr);
    int code = -1;
    ASSERT_EQ(processus_lancer(argv.data(), 1, &code, nullptr), 0);
    EXPECT_EQ(code, 0);
    std::vector<std::string> crees;
    for (auto& e : fs::directory_iterator(d)) crees.push_back(e.path().filename());
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::sort(crees.begin(), crees.end());
    std::sort(noms.begin(), noms.end());
    EXPECT_EQ(crees, noms);
}

TEST(Processus, ExitStatusAndFailuresToStart)
{
    const char* faux[] = {"false", nullptr};
    int code = 0;
    // Starting worked, hence 0, although the program itself ended with 1.
    EXPECT_EQ(processus_lancer(faux, 1, &code, nullptr), 0);
    EXPECT_EQ(code, 1);
    const char* absent[] = {"/nonexistent/pbtool", "x", nullptr};
    EXPECT_EQ(processus_lancer(absent, 1, &code, nullptr), ENOENT);
    const char* vide[] = {nullptr};
    EXPECT_EQ(processus_lancer(vide, 1, &code, nullptr), EINVAL);
    const char* dormir[] = {"sleep", "0", nullptr};
    pid_t pid = 0;
    // With 0 as second argument the call returns the pid without a status, and processus_attendre
    // then collects it.
    ASSERT_EQ(processus_lancer(dormir, 0, nullptr, &pid), 0);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(processus_attendre(pid, &code), 0);
    EXPECT_EQ(code, 0);
}

TEST(ShellOuvrir, TargetGoesToTheOpenerAsOneArgumentNeverAsAnOption)
{
    fs::path d = fs::current_path() / "shell_ouvrir";
    fs::remove_all(d);
    fs::create_directories(d);
    // The relative target -r must land in d, so the working directory moves there; it goes back to
    // the parent below.
    fs::current_path(d);
    // With touch as the opener, each argument received becomes a file. A bare -r would be taken as
    // its option for a reference file and create nothing.
    shell_set_programme("touch");
    EXPECT_EQ(shell_ouvrir((d / "help file.htm").c_str()), 0);
    EXPECT_EQ(shell_ouvrir("-r"), 0) << "opened as ./-r, not taken as an option";
    shell_set_programme(nullptr);
    fs::current_path(d.parent_path());
    EXPECT_TRUE(fs::exists(d / "help file.htm"));
    EXPECT_TRUE(fs::exists(d / "-r"));
    EXPECT_EQ(shell_ouvrir(""), EINVAL);
}

TEST(Journal, ReverseRunsAreReportedUnderTheirSourceNames)
{
    std::vector<std::string> vus;
    // The function keeps a reference to vus, so it has to be removed before the test returns.
    journal_set_sortie([&](const char* source, int priorite, const std::string& message) {
        vus.push_back(std::string(source) + "|" + std::to_string(priorite) + "|" + message);
    });
    journal_signaler("QOR-REVERSE-BEGIN", JOURNAL_INFORMATION, 0, 1);
    const char* textes[] = {"schema S1", "3 tables"};
    // The category comes before the event number, and the texts are joined with "; " after the
    // colon.
    journal_signaler("QOR-REVERSE-END", JOURNAL_ERREUR, 2, 7, textes, 2);
    journal_set_sortie(nullptr);
    EXPECT_EQ(vus, (std::vector<std::string>{
                       "QOR-REVERSE-BEGIN|" + std::to_string(LOG_INFO) + "|event 1, category 0",
                       "QOR-REVERSE-END|" + std::to_string(LOG_ERR) + "|event 7, category 2: schema S1; 3 tables"}));
}

} // namespace

// What `cmake --install` puts under a prefix for the desktop and for man: the build is
// installed once into a prefix with a blank in its path, as a user's may have. The desktop
// entry passes desktop-file-validate and starts the installed qel, its icon is there, and every
// program has a manual page that man renders without a warning and that names every option of
// the program's syntax: the text the program prints with no words, and its lines in the guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kPrograms = {
    "qel",      "qel_task", "qel_jobq", "qel_evnt", "qel_hldy", "qel_sgnl", "qeltolog", "qel_link",
    "qel_flsh", "qel_blkq", "qel_idbd", "qel_tcnt", "qelstop",  "qelmig",   "qelreorg"};

bool OnPath(const std::string& program) {
    const qeltest::RunResult which = qeltest::Workspace().Run({"/bin/sh", {"-c", "command -v " + program}});
    return which.exited && which.exitCode == 0;
}

std::string Squeezed(const std::string& text) {
    std::string out;
    std::istringstream words(text);
    for (std::string word; words >> word;) out += (out.empty() ? "" : " ") + word;
    return out;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The sections of the guide that show the programs' command lines: qel's (3) and the
// front-ends' (5 to 8).
std::string GuideProgramSections() {
    const std::string guide = qeltest::ReadText(QEL_USERS_GUIDE);
    std::string text;
    for (int number : {3, 5, 6, 7, 8}) {
        const size_t start = guide.find("\n## " + std::to_string(number) + ". ");
        if (start == std::string::npos) continue;
        text += guide.substr(start, guide.find("\n## ", start + 1) - start);
    }
    return text;
}

// The lines of those sections that show a program's command line: indented by four blanks,
// starting with the program's name, with the indented lines that continue them; a comment in
// parentheses cut off.
std::vector<std::string> GuideSyntax(const std::string& program) {
    std::vector<std::string> lines;
    std::istringstream in(GuideProgramSections());
    std::string line;
    bool continuing = false;
    while (std::getline(in, line)) {
        const bool starts = line.rfind("    " + program, 0) == 0 &&
                            (line.size() == 4 + program.size() || line[4 + program.size()] == ' ');
        if (starts) {
            lines.push_back(line.substr(0, line.find(" (")));
            continuing = true;
        } else if (continuing && line.rfind("             ", 0) == 0) {
            lines.back() += " " + line;
        } else {
            continuing = false;
        }
    }
    for (std::string& text : lines) text = Squeezed(text);
    return lines;
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        workspace_ = new qeltest::Workspace;
        prefix_ = workspace_->root() + "/the prefix";
        install_ = workspace_->Run({QEL_CMAKE_COMMAND, {"--install", QEL_BUILD_DIR, "--prefix", prefix_}, {}, {}, 120s});
    }
    static void TearDownTestSuite() {
        delete workspace_;
        workspace_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(install_.exited && install_.exitCode == 0) << install_.out << install_.err;
    }

    // man's rendering of a page, in plain ASCII, and what it wrote to standard error.
    static qeltest::RunResult Man(const std::string& page) {
        qeltest::Program man{"man", {"--warnings", "-l", page}};
        man.env = {{"LC_ALL", "C"}, {"MANWIDTH", "100"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}};
        return workspace_->Run(man);
    }

    static qeltest::Workspace* workspace_;
    static std::string prefix_;
    static qeltest::RunResult install_;
};

qeltest::Workspace* Installed::workspace_ = nullptr;
std::string Installed::prefix_;
qeltest::RunResult Installed::install_;

TEST_F(Installed, TheDesktopEntryValidatesAndStartsTheInstalledQelWithItsIcon) {
    if (!OnPath("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    const std::string entry = prefix_ + "/share/applications/qel.desktop";
    const qeltest::RunResult check = workspace_->Run({"desktop-file-validate", {entry}});
    EXPECT_TRUE(check.exited && check.exitCode == 0) << check.out << check.err;
    EXPECT_EQ(check.out + check.err, "");

    // Exec names the installed qel by its full path, quoted for the blank in the prefix.
    const std::string text = qeltest::ReadText(entry);
    EXPECT_NE(text.find("\nExec=\"" + prefix_ + "/bin/qel\"\n"), std::string::npos) << text;
    EXPECT_EQ(::access((prefix_ + "/bin/qel").c_str(), X_OK), 0);
    EXPECT_NE(text.find("\nIcon=qel\n"), std::string::npos) << text;
    const std::string icon = qeltest::ReadText(prefix_ + "/share/icons/hicolor/32x32/apps/qel.png");
    EXPECT_EQ(icon.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(Installed, EveryProgramHasAManualPageThatManRendersWithoutAWarning) {
    if (!OnPath("man")) GTEST_SKIP() << "man is not installed (man-db)";
    std::set<std::string> pages;
    if (DIR* dir = ::opendir((prefix_ + "/share/man/man1").c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') pages.insert(entry->d_name);
        ::closedir(dir);
    }
    std::set<std::string> expected;
    for (const std::string& program : kPrograms) expected.insert(program + ".1");
    EXPECT_EQ(pages, expected);
    for (const std::string& program : kPrograms) {
        const qeltest::RunResult man = Man(prefix_ + "/share/man/man1/" + program + ".1");
        EXPECT_TRUE(man.exited && man.exitCode == 0) << program << ": " << man.err;
        EXPECT_EQ(man.err, "") << program;
        EXPECT_NE(man.out.find("\nNAME\n       " + program + " - "), std::string::npos) << man.out;
    }
}

TEST_F(Installed, EveryManualPageNamesEveryOptionOfItsProgramsSyntax) {
    if (!OnPath("man")) GTEST_SKIP() << "man is not installed (man-db)";
    for (const std::string& program : kPrograms) {
        const std::string page = Man(prefix_ + "/share/man/man1/" + program + ".1").out;
        const std::string synopsis = Squeezed(page.substr(0, page.find("\nDESCRIPTION\n")));
        // The command lines of the guide, as they stand there.
        const std::vector<std::string> lines = GuideSyntax(program);
        const bool toolWithoutWords = program == "qelmig" || program == "qelreorg";
        EXPECT_EQ(lines.empty(), toolWithoutWords) << program;
        for (const std::string& line : lines)
            EXPECT_NE(synopsis.find(line), std::string::npos) << program << ": " << line << "\n" << synopsis;
        // The options of the syntax text the program prints with no words, each in the page's
        // synopsis and in its list of options.
        if (program != "qel_task" && program != "qel_jobq") continue;
        const qeltest::RunResult syntax = workspace_->Run({prefix_ + "/bin/" + program, {}});
        const std::string options = page.substr(page.find("\nOPTIONS\n"));
        int named = 0;
        for (std::string word : Words(syntax.out)) {
            word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == '[' || c == ']'; }), word.end());
            if (word.size() < 2 || word[0] != '/') continue;
            ++named;
            EXPECT_NE(synopsis.find(word), std::string::npos) << program << " " << word;
            EXPECT_NE(options.find(word), std::string::npos) << program << " " << word;
        }
        EXPECT_GT(named, 10) << syntax.out;
    }
}

}  // namespace

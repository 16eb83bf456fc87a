// The programs as the package installs them: this build installed with CMake into a test
// folder, then run from other folders with a user's folders of the test's own.
#include "CliTestHelpers.h"
#include "Core/Commands/FileFormats.h"
#include "Core/Common/Text.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <spawn.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// Checks the programs as a user gets them: the suite fixture installs the build into one temporary
// tree, and the tests look at that tree or run programs from it. Console runs go through a shell
// line, built from a controlled environment prefix and a quoted program path, and then runFrom.
// The window has to be watched while it runs, so it is spawned directly and polled. Each test that
// converts or opens a record makes its own work folder and home, because the installed tree is
// shared and must stay as it was installed.
extern char **environ;

namespace {

// Every one of the programs' user variables unset, then `assignments` ("NAME='value' …").
std::string withEnvironment(const std::string &assignments) {
    // The env command takes its -u options first, then the assignments, then the program, so a
    // variable named in both places ends up set: HOME is unset, then given the test's value. The
    // text ends with a space because callers append the program directly.
    return "env -u ORVANE_CONFIG -u XDG_CONFIG_HOME -u HOME -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
           assignments + " ";
}

// Single quotes keep spaces and other shell characters of a path literal. The path itself must
// hold no single quote, which would end the quoting early.
std::string quoted(const std::string &path) {
    return "'" + path + "'";
}

// A generated GSI8 record of 8 spans, 4 to a traverse: enough for a conversion to have something
// to write, and quick to make for each test.
std::string smallRecord() {
    RecordOptions o;
    o.kind = RecordKind::GSI8;
    o.spans = 8;
    o.spansPerTraverse = 4;
    return generateRecord(o).text;
}

// Settings of the test's own, as a file holds them.
std::string settingsText(const ordered_json &overrides) {
    // The overrides go through nivTable and sit under the key "niv". The last argument of dump
    // keeps accented letters as UTF-8 instead of escaping them.
    ordered_json root;
    root["niv"] = nivTable(overrides);
    return root.dump(4, ' ', false);
}

// Installing is slow next to the tests themselves, so it is done once for the suite and its result
// kept in static members. A test may read the tree or run programs from it, but must not change
// it, since the tests after it use the same one.
class InstalledProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new TempDir;
        // Output and errors both go to install.log; "2>&1" has to follow the file redirection, or
        // the errors would still go to the terminal.
        const std::string command = quoted(ORVANE_CMAKE) + " --install " + quoted(ORVANE_BUILD_DIR) + " --prefix " +
                                    quoted(root_->file("usr")) + " >" + quoted(root_->file("install.log")) + " 2>&1";
        // The result is only stored here. SetUp asserts it, so that a failed installation is
        // reported in each test, with the log.
        installed_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        // The folder is held by a plain static pointer, so it has to be deleted here; the path
        // helpers below cannot be used after this point.
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // tree installed in part.
        ASSERT_TRUE(installed_) << readAll(root_->file("install.log"));
    }

    // Paths inside the installed tree, by name under the prefix, the program folder or the data
    // folder. They read root_, so they work only between the suite's set-up and tear-down. An
    // empty name gives the folder itself, with a final slash.
    static std::string installed(const std::string &name) { return root_->file("usr/" + name); }
    static std::string program(const std::string &name) { return installed(std::string(ORVANE_BIN_DIR) + "/" + name); }
    static std::string data(const std::string &name) { return installed(std::string(ORVANE_DATA_DIR) + "/" + name); }

    static TempDir *root_;
    static bool installed_;
};

TempDir *InstalledProgram::root_ = nullptr;
bool InstalledProgram::installed_ = false;

TEST_F(InstalledProgram, EveryPieceLandsWhereTheDesktopLooksForIt) {
    for (const std::string &name :
         {std::string(ORVANE_BIN_DIR) + "/orvane", std::string(ORVANE_BIN_DIR) + "/orvane-cli",
          std::string(ORVANE_DATA_DIR) + "/Ressources/Documentation.html",
          std::string(ORVANE_DATA_DIR) + "/Ressources/Information.md",
          std::string(ORVANE_DATA_DIR) + "/Ressources/Icons/Orvane.png",
          std::string(ORVANE_DATA_DIR) + "/ConfigFile/config.json", std::string("share/applications/orvane.desktop"),
          std::string("share/mime/packages/orvane.xml"), std::string("share/metainfo/orvane.metainfo.xml"),
          std::string("share/icons/hicolor/48x48/apps/orvane.png"),
          std::string("share/icons/hicolor/128x128/apps/orvane.png"), std::string("share/man/man1/orvane.1.gz"),
          std::string("share/man/man1/orvane-cli.1.gz")})
        EXPECT_TRUE(fs::is_regular_file(installed(name))) << name;
    // The settings file must be installed byte for byte: later tests compare the user's first copy
    // with this installed one.
    EXPECT_EQ(readAll(data("ConfigFile/config.json")),
              readAll(std::string(ORVANE_SOURCE_DIR) + "/ConfigFile/config.json"));
    // Nothing of the tests or of the source folder goes with the programs.
    std::set<std::string> programs;
    for (const auto &entry : fs::directory_iterator(installed(ORVANE_BIN_DIR)))
        programs.insert(entry.path().filename().string());
    // Comparing whole sets makes the folder's reading order irrelevant and fails on an extra
    // program as well as on a missing one.
    EXPECT_EQ(programs, (std::set<std::string>{"orvane", "orvane-cli"}));
    EXPECT_FALSE(fs::exists(data("ConfigFile/Config.cpp")));
}

TEST_F(InstalledProgram, TheDesktopEntryOpensEveryFileTypeTheProgramReads) {
    const std::string entry = readAll(installed("share/applications/orvane.desktop"));
    std::smatch m;
    // The newlines around the pattern make it match a whole line, so a longer Exec line does not
    // pass. %F is the desktop entry code for a list of files.
    ASSERT_TRUE(std::regex_search(entry, m, std::regex("\nExec=orvane %F\n"))) << entry;
    ASSERT_TRUE(std::regex_search(entry, m, std::regex("\nMimeType=([^\n]*)\n"))) << entry;
    std::set<std::string> opened;
    // A list that ends with a semicolon gives an empty last piece, which must not count as a type:
    // "a;b;" gives a and b.
    for (const std::string &type : splitOn(m[1].str(), ';'))
        if (!type.empty())
            opened.insert(type);

    // Each type the package defines is opened by the entry, and each of its patterns names
    // an extension the window opens, with the same case.
    const std::string mime = readAll(installed("share/mime/packages/orvane.xml"));
    std::set<std::string> defined, patterns;
    // The glob pattern captures what follows "*.", so pattern="*.GSI" gives "GSI". It also
    // requires case-sensitive="true" right after the pattern; a glob written without it is not
    // collected and the comparison of patterns below fails.
    const std::regex type("<mime-type type=\"([^\"]+)\">"), glob("<glob pattern=\"\\*\\.([^\"]+)\" case-sensitive=\"true\"/>");
    for (auto it = std::sregex_iterator(mime.begin(), mime.end(), type); it != std::sregex_iterator(); ++it)
        defined.insert((*it)[1].str());
    for (auto it = std::sregex_iterator(mime.begin(), mime.end(), glob); it != std::sregex_iterator(); ++it) {
        patterns.insert((*it)[1].str());
        EXPECT_TRUE(formatOfExtension((*it)[1].str())) << (*it)[1].str();
    }
    // Equality works both ways: a type defined but not opened fails, and so does a type opened but
    // not defined by the package.
    EXPECT_EQ(opened, defined);
    // The loop above only shows that the patterns found are known to the program. This list also
    // catches one that has been dropped or added.
    EXPECT_EQ(patterns, (std::set<std::string>{"GSI", "gsi", "DAT", "dat", "carnet", "obs", "cor"}));
}

TEST_F(InstalledProgram, EveryPieceShowsTheProjectsVersion) {
    const CliRun cli = runFrom(*root_, "/", withEnvironment("") + quoted(program("orvane-cli")) + " --version");
    // ORVANE_VERSION is a string literal, so the compiler joins it to its neighbours. The whole
    // output is compared, final newline included.
    EXPECT_EQ(cli.out, "orvane-cli " ORVANE_VERSION "\n");
    // The window answers without a display.
    const CliRun window = runFrom(*root_, "/", withEnvironment("") + quoted(program("orvane")) + " --version");
    EXPECT_EQ(window.status, 0) << window.err;
    EXPECT_EQ(window.out, "orvane " ORVANE_VERSION "\n");
    // The searched text stops after the version's closing quote, so other attributes of the
    // release may follow it.
    EXPECT_NE(readAll(installed("share/metainfo/orvane.metainfo.xml")).find("<release version=\"" ORVANE_VERSION "\""),
              std::string::npos);
    // With -c, gzip writes the page to standard output and leaves the installed file as it is.
    const CliRun page = runFrom(*root_, "/", "gzip -dc " + quoted(installed("share/man/man1/orvane-cli.1.gz")));
    EXPECT_NE(page.out.find("\"Orvane " ORVANE_VERSION "\""), std::string::npos) << page.out;
}

TEST_F(InstalledProgram, TheToolConvertsFromAnyFolderWithTheUsersOwnSettings) {
    // HOME is set in both cases. The second therefore also shows that XDG_CONFIG_HOME wins over it
    // when the two are present.
    const struct {
        const char *what;
        bool xdg;               // XDG_CONFIG_HOME set to the home's folder "xdg"
        std::string userFolder; // the settings folder, under the test's home
    } cases[] = {
        {"HOME", false, ".config/orvane"},
        {"XDG_CONFIG_HOME", true, "xdg/orvane"},
    };
    for (const auto &c : cases) {
        TempDir work;
        const std::string home = work.file("home");
        fs::create_directories(home);
        work.write("chantier/ligne.GSI", smallRecord());
        // A settings folder where the tool runs is the source folder's way: the installed tool
        // does not read it.
        work.write("chantier/ConfigFile/config.json", "{");
        // The settings file in the record's folder is a lone brace, which is not valid JSON, so a
        // tool that read it would not get usable settings from it.
        std::string variables = "HOME=" + quoted(home);
        if (c.xdg)
            variables += " XDG_CONFIG_HOME=" + quoted(work.file("home/xdg"));
        const std::string tool = withEnvironment(variables) + quoted(program("orvane-cli"));

        // The home is still empty here, so this run has to make the settings folder as well as the
        // file.
        const CliRun first = runFrom(work, work.file("chantier"), tool + " convertir ligne.GSI");
        ASSERT_EQ(first.status, 0) << c.what << ": " << first.err;
        const std::string user = "home/" + c.userFolder + "/config.json";
        EXPECT_EQ(readAll(work.file(user)), readAll(data("ConfigFile/config.json")))
            << c.what << ": copied on the first run";
        // The default folder must exist in the HOME case and be absent in the XDG case: settings
        // made in both places would fail here.
        EXPECT_EQ(fs::exists(work.file("home/.config")), !c.xdg) << c.what;
        EXPECT_NE(readAll(work.file("chantier/ligne.obs")).find("Sigma pondéré sur la distance"), std::string::npos)
            << c.what;

        // A setting changed in the user's file is the one the next run uses.
        work.write(user, settingsText({{"methodeSigma", "nbPortees"}}));
        // The same command writes ligne.obs again. The first run left the distance wording there,
        // so finding the other wording shows that the changed setting took effect.
        const CliRun second = runFrom(work, work.file("chantier"), tool + " convertir ligne.GSI");
        ASSERT_EQ(second.status, 0) << c.what << ": " << second.err;
        EXPECT_NE(readAll(work.file("chantier/ligne.obs")).find("Sigma pondéré sur le nombre de portées"),
                  std::string::npos)
            << c.what;
    }
}

// Both cases name a file whose weighting differs from the installed default, so the wording in the
// result tells which settings were read. In the second, the variable names a broken file: the run
// can only succeed if the option is preferred.
TEST_F(InstalledProgram, AFileNamedByTheOptionOrTheVariableIsReadInstead) {
    TempDir work;
    const std::string home = work.file("home");
    fs::create_directories(home);
    work.write("ligne.GSI", smallRecord());
    const std::string other = work.write("chantier.json", settingsText({{"methodeSigma", "nbPortees"}}));
    const std::string broken = work.write("casse.json", "{");
    // This string hides the helper function cli for the rest of the test; the runs here go through
    // runFrom with the installed program.
    const std::string cli = quoted(program("orvane-cli"));
    const struct {
        const char *what;
        std::string command;
    } cases[] = {
        {"ORVANE_CONFIG", withEnvironment("HOME=" + quoted(home) + " ORVANE_CONFIG=" + quoted(other)) + cli +
                              " convertir ligne.GSI"},
        {"--config before ORVANE_CONFIG",
         withEnvironment("HOME=" + quoted(home) + " ORVANE_CONFIG=" + quoted(broken)) + cli +
             " convertir ligne.GSI --config chantier.json"},
    };
    for (const auto &c : cases) {
        const CliRun r = runFrom(work, work.path(), c.command);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_NE(readAll(work.file("ligne.obs")).find("Sigma pondéré sur le nombre de portées"), std::string::npos)
            << c.what;
        EXPECT_TRUE(fs::is_empty(home)) << c.what << ": the user's own settings are not made";
    }
    // With no user folder at all, the message says how to name a settings file.
    const CliRun lost = runFrom(work, work.path(), withEnvironment("") + cli + " convertir ligne.GSI");
    // Status 1 is that of a run that failed; the command line itself was well formed.
    EXPECT_EQ(lost.status, 1);
    EXPECT_NE(lost.err.find("ORVANE_CONFIG"), std::string::npos) << lost.err;
}

// Starts `argv` from `folder` with `environment`, its standard output and error into files.
pid_t start(const std::vector<std::string> &argv, const std::string &folder, const std::vector<std::string> &environment,
            const std::string &out, const std::string &err) {
    // No shell is involved, so arguments need no quoting and the returned pid is the program's
    // own, ready for waitpid and kill. The result is -1 when the spawn fails; otherwise the caller
    // has to wait for the process. argv must not be empty, and argv[0] must be a path, since
    // posix_spawn does not search PATH.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added: both output files are opened before the
    // change of folder, so it does not affect how their paths are resolved.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // These arrays only borrow the characters of argv and environment, which outlive the call. The
    // casts are there because the interface takes char pointers without const; both arrays must
    // end with a null pointer.
    std::vector<char *> args, env;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string &e : environment)
        env.push_back(const_cast<char *>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number rather than setting errno, and the pid has no defined
    // value after a failure, hence the reset.
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST_F(InstalledProgram, TheWindowStartsFromTheRootFolderWithItsResourcesAndTheUsersSettings) {
    TempDir work;
    const std::string home = work.file("home");
    fs::create_directories(home);
    const std::string record = work.write("ligne.GSI", smallRecord());
    // This list is the whole environment of the process, with nothing inherited from the test run.
    // Qt's offscreen platform lets the window start without a display.
    const std::vector<std::string> environment = {"HOME=" + home, "QT_QPA_PLATFORM=offscreen",
                                                  "PATH=/usr/bin:/bin"};
    const pid_t pid =
        start({program("orvane"), record}, "/", environment, work.file("window.out"), work.file("window.err"));
    ASSERT_GT(pid, 0);
    // The window says its resource prefix as it starts, then makes the user's settings file;
    // it is still up once both are there.
    const std::string user = home + "/.config/orvane/config.json";
    std::string said;
    int status = 0;
    bool stillRunning = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The order of the conditions matters: the process is polled only while something is still
    // awaited. waitpid with WNOHANG gives 0 as long as it runs; once it has ended, that call also
    // collects it and the loop stops.
    while ((said.find('\n') == std::string::npos || !fs::exists(user)) && std::chrono::steady_clock::now() < deadline &&
           (stillRunning = ::waitpid(pid, &status, WNOHANG) == 0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        said = readAll(work.file("window.out"));
    }
    // A short extra wait, so that a window that ends just after making its files is noticed too.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The && keeps waitpid from being called again on a process the loop has already collected.
    stillRunning = stillRunning && ::waitpid(pid, &status, WNOHANG) == 0;
    // The window is ended and collected before the assertions below, because a failing ASSERT
    // leaves the test at once and would leave the process running.
    if (stillRunning) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(stillRunning) << readAll(work.file("window.err"));
    ASSERT_NE(said.find('\n'), std::string::npos) << readAll(work.file("window.err"));
    // Only the first line is taken, without its newline. Both sides are resolved, so a link in the
    // temporary path does not make them differ.
    EXPECT_EQ(fs::weakly_canonical(said.substr(0, said.find('\n'))), fs::weakly_canonical(data("")));
    EXPECT_EQ(readAll(user), readAll(data("ConfigFile/config.json")));

    // A settings file named on the command line that cannot be read stops the start, and
    // says which file it is.
    const std::string missing = work.file("absent.json");
    const pid_t refused = start({program("orvane"), "--config", missing}, "/", environment, work.file("refused.out"),
                                work.file("refused.err"));
    ASSERT_GT(refused, 0);
    // This wait blocks, unlike the polling above, because the refused start is expected to end by
    // itself.
    ASSERT_EQ(::waitpid(refused, &status, 0), refused);
    // The exit code has a meaning only after a normal exit, so WIFEXITED is tested first; an end
    // by a signal fails the check.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(readAll(work.file("refused.err")).find(missing), std::string::npos) << readAll(work.file("refused.err"));
}

TEST_F(InstalledProgram, TheMovedTreeStillFindsItsResources) {
    TempDir moved;
    // The tree is copied rather than moved, since the rest of the suite still needs it. The empty
    // name stands for the whole prefix, whose content becomes the folder "opt".
    fs::copy(installed(""), moved.file("opt"), fs::copy_options::recursive);
    TempDir work;
    fs::create_directories(work.file("home"));
    work.write("ligne.GSI", smallRecord());
    const CliRun r = runFrom(work, work.path(),
                             withEnvironment("HOME=" + quoted(work.file("home"))) +
                                 quoted(moved.file("opt/" ORVANE_BIN_DIR "/orvane-cli")) + " convertir ligne.GSI");
    // The program is started by its path under "opt", and the settings it makes in the empty home
    // are then compared with the file of that same copy.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readAll(work.file("home/.config/orvane/config.json")),
              readAll(moved.file("opt/" ORVANE_DATA_DIR "/ConfigFile/config.json")));
}

} // namespace

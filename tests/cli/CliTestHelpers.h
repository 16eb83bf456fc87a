#pragma once

// Runs the built orvane-cli in a test folder and keeps what it printed.

#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

struct CliRun {
    int status;
    std::string out;
    std::string err;

    // Both streams, standard output first.
    std::string all() const { return out + err; }
};

// Runs the shell command line `command` from the folder `folder`; what it prints is kept
// for a moment in `dir`.
inline CliRun runFrom(const TempDir &dir, const std::string &folder, const std::string &command) {
    const std::string out = dir.file("cli.out"), err = dir.file("cli.err");
    const std::string cmd = "cd '" + folder + "' && " + command + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(cmd.c_str());
    CliRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(out), readAll(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

// Runs orvane-cli with `args` from the folder `sub` of `dir` (the test folder itself by default).
inline CliRun cli(const TempDir &dir, const std::string &args, const std::string &sub = "") {
    return runFrom(dir, dir.file(sub), "'" ORVANE_CLI "' " + args);
}

#pragma once

#include <string>
#include <vector>

// The tools on observation and coordinate files, from a terminal: "fermeture", "comparer",
// "concatener" and "suffixer".

// Whether `command` names one of them.
bool isObsToolCommand(const std::string &command);

// Runs the tool named by args[0] with the rest of `args`.
// Exit status: 0 success, 1 a file failed, 2 a usage error.
int runObsTool(const std::vector<std::string> &args);

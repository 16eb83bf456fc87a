#pragma once

#include <string>
#include <vector>

// "orvane-cli profil FICHIER [--png|--pdf SORTIE]": the picture of "Profil du cheminement"
// written without a display. A build without the profile pictures (ORVANE_CLI_PROFILE off,
// no Qt) says so and fails.
// Exit status: 0 written, 1 the file gave no profile or could not be written, 2 a usage error.
int runProfileCommand(const std::vector<std::string> &args);

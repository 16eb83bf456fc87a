#include "Core/Common/Errors.h"

#include "Core/Common/Quote.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

ValueError notANumber(std::string_view text, int lineNumber) {
    if (lineNumber > 0)
        return ValueError(fmt::format("Ligne {} : « {} » n'est pas un nombre.", lineNumber, shortQuote(text)),
                          lineNumber);
    return ValueError(fmt::format("« {} » n'est pas un nombre.", shortQuote(text)));
}

ValueError badValue(std::string_view text, std::string_view rule, int lineNumber) {
    return badLine(fmt::format("« {} » refusé : {}.", shortQuote(text), rule), lineNumber);
}

ValueError badPointName(std::string_view name, int lineNumber) {
    // After "Ligne 12 : " the sentence goes on in lower case; alone it starts with a capital.
    return badLine(fmt::format("{} nom de point « {} » ne peut pas figurer dans une colonne du carnet ni du "
                               "fichier d'observations : un nom de point ne contient ni blanc, ni tabulation, "
                               "ni « * », et ne commence ni par « @ » ni par « ### ».",
                               lineNumber > 0 ? "le" : "Le", shortQuote(name)),
                   lineNumber);
}

ValueError badLine(std::string_view what, int lineNumber) {
    if (lineNumber > 0)
        return ValueError(fmt::format("Ligne {} : {}", lineNumber, what), lineNumber);
    return ValueError(std::string(what));
}

std::string systemErrorText(int errnum) {
    switch (errnum) {
    case ENOENT: return "fichier ou dossier introuvable";
    case EACCES:
    case EPERM: return "permission refusée";
    case EISDIR: return "c'est un dossier";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case ENOSPC: return "plus de place sur le disque";
    case EROFS: return "système de fichiers en lecture seule";
    case EEXIST: return "le fichier existe déjà";
    case ENAMETOOLONG: return "nom de fichier trop long";
    case EIO: return "erreur d'entrée-sortie";
    default: return std::strerror(errnum);
    }
}

/*
 * Builds the French wording of failures, as exception objects or plain text. The functions that
 * make a ValueError or FileError return it without throwing, so the throw is left to the caller.
 * badValue, badPointName and tooManyWords pass their sentence to badLine, which adds the line
 * prefix, while notANumber words both of its forms itself. No state is kept between calls.
 */
#include "Core/Common/Errors.h"

#include "Core/Common/Quote.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <new>
#include <stdexcept>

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
    // Zero or a negative number means the line is unknown: the exception then holds no line at
    // all, so line() is empty rather than 0.
    if (lineNumber > 0)
        return ValueError(fmt::format("Ligne {} : {}", lineNumber, what), lineNumber);
    return ValueError(std::string(what));
}

FileError changedWhileReading(const std::string &path) {
    // The second argument is the reason alone, without the path, for callers that name the file
    // themselves.
    return FileError(fmt::format("Le fichier {} a changé pendant sa lecture (un autre programme l'a modifié ou "
                                 "tronqué) : rien n'en a été utilisé ; relancez la commande une fois le fichier "
                                 "complet.",
                                 path),
                     "il a changé pendant sa lecture");
}

ValueError tooManyWords(int lineNumber) {
    return badLine(fmt::format("{} de {} mots sur une seule ligne : aucun niveau n'en écrit autant, ce n'est pas "
                               "une ligne de relevé (fichier endommagé ou d'un autre genre ?).",
                               lineNumber > 0 ? "plus" : "Plus", kMostWordsOnALevelLine),
                   lineNumber);
}

// With `most` = 64, a line under 129 bytes is answered from its length alone.
bool holdsMoreWordsThan(std::string_view line, std::size_t most, bool barSeparates) {
    // `most` + 1 words need as many characters and a separator between each two: the lines
    // of a record are shorter, and are not looked at.
    if (line.size() < 2 * most + 1)
        return false;
    std::size_t words = 0;
    bool inWord = false;
    for (const char c : line) {
        // Without barSeparates, "a|b" is one word; with it, two.
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || (barSeparates && c == '|');
        // The increment must stay last before the comparison: it runs only on a word's first
        // character. With `most` = 1, "a bc" counts 1 at "a" and 2 at "b", and returns there
        // without reading "c".
        if (!blank && !inWord && ++words > most)
            return true;
        inWord = !blank;
    }
    return false;
}

std::string failureText(const std::exception &e) {
    // Casting pointers gives null on a mismatch instead of throwing, so other exceptions fall
    // through to their own text.
    if (dynamic_cast<const std::bad_alloc *>(&e) || dynamic_cast<const std::length_error *>(&e))
        return "Mémoire insuffisante pour terminer l'opération : elle a été interrompue sans laisser de fichier à "
               "moitié écrit. Le fichier lu est peut-être trop grand pour la mémoire de cette machine, ou n'est pas "
               "du genre attendu.";
    return e.what();
}

// Takes the error number as an argument instead of reading errno, so a caller can also pass a
// constant such as EISDIR when no call has failed.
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
    // The text is copied into the returned string at once, since strerror may reuse its buffer.
    default: return std::strerror(errnum);
    }
}

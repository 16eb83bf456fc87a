#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A value that cannot be read as a number stops a parse; the shell shows the message
// under "Erreurs rencontrées au parsing du fichier". The line of the file it stands on,
// when known, is kept beside the message, so that the window can lead there.
class ValueError : public std::runtime_error {
public:
    explicit ValueError(const std::string &message, std::optional<int> line = std::nullopt)
        : std::runtime_error(message), line_(line) {}
    // The line of the file, 1 for the first; nothing when the value is not on a line read.
    const std::optional<int> &line() const { return line_; }

private:
    std::optional<int> line_;
};

// "Ligne 12 : « abc » n'est pas un nombre." — lineNumber counts from 1 in the file;
// 0 leaves the line out. A long text is quoted by its first 80 characters and "…".
ValueError notANumber(std::string_view text, int lineNumber);

// "Ligne 12 : « inf » refusé : <rule>." — a number that reads but cannot stand where it is.
ValueError badValue(std::string_view text, std::string_view rule, int lineNumber);

// "Ligne 12 : le nom de point « A B » ne peut pas figurer ..." — a point name that would
// break the columns of the field book (see fitsColumn).
ValueError badPointName(std::string_view name, int lineNumber);

// A reading or a line the program cannot use, reported the same way: "Ligne 12 : <what>".
ValueError badLine(std::string_view what, int lineNumber);

// A file that cannot be read, created or written: the whole message, and the reason alone.
class FileError : public std::runtime_error {
public:
    FileError(const std::string &message, std::string reason = {})
        : std::runtime_error(message), reason_(std::move(reason)) {}
    const std::string &reason() const { return reason_; }

private:
    std::string reason_;
};

// The reason of a failed system call, in French for the usual cases.
std::string systemErrorText(int errnum);

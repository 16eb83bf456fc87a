#include "Core/Formats/OBS/EpochSuffix.h"

#include "ConfigFile/Config.h"
#include "Core/Common/Encoding.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Text.h"
#include "Core/Formats/OBS/OBS.h"
#include "Core/Formats/ToolFiles.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fmt/format.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t';
}

bool endsField(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool listed(const std::vector<std::string> &exceptions, std::string_view point) {
    return std::find(exceptions.begin(), exceptions.end(), point) != exceptions.end();
}

std::string withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return std::string(line);
}

std::string_view withoutLeadingSpace(std::string_view line) {
    while (!line.empty() &&
           (line.front() == ' ' || line.front() == '\t' || line.front() == '\f' || line.front() == '\v'))
        line.remove_prefix(1);
    return line;
}

std::string withoutTrailingSpace(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\n' ||
                             line.back() == '\r' || line.back() == '\f' || line.back() == '\v'))
        line.remove_suffix(1);
    return std::string(line);
}

// Appends the suffix to the field that starts at `at` in `s`, unless listed; the blank or tab
// on each side of a renamed field becomes one blank. Returns where the field ends.
std::size_t suffixField(std::string &s, std::size_t at, const std::string &suffix,
                        const std::vector<std::string> &exceptions) {
    std::size_t end = at;
    while (end < s.size() && !endsField(s[end]))
        ++end;
    if (listed(exceptions, std::string_view(s).substr(at, end - at)))
        return end;
    if (at > 0 && isSeparator(s[at - 1]))
        s[at - 1] = ' ';
    s.insert(end, suffix);
    end += suffix.size();
    if (end < s.size() && isSeparator(s[end]))
        s[end] = ' ';
    return end;
}

// Where the next field begins after `from`, past blanks and tabs; npos when the line ends first.
std::size_t nextField(const std::string &s, std::size_t from) {
    while (from < s.size() && isSeparator(s[from]))
        ++from;
    return from < s.size() && !endsField(s[from]) ? from : std::string::npos;
}

// The real path of `name` taken inside `folder`, or nothing when it leads outside it
// (through "..", an absolute name or a link): the tool changes files of the copy only.
std::optional<std::string> insideFolder(const std::string &folder, const std::string &name) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
    if (ec)
        return std::nullopt;
    const fs::path target = fs::weakly_canonical(fs::path(folder + "/" + name), ec);
    if (ec)
        return std::nullopt;
    const std::string b = base.string(), t = target.string();
    if (t.size() <= b.size() + 1 || t.compare(0, b.size(), b) != 0 || t[b.size()] != '/')
        return std::nullopt;
    return t;
}

const std::vector<std::string> kPointCodes = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "14", "15"};
const std::vector<std::string> kPointFileCodes = {"11", "12", "19"};

// Renames the copy, file by file, each file once.
class SuffixRenamer {
public:
    SuffixRenamer(OBS &obs, const SuffixChoice &choice, std::string folder, SuffixReport &report,
                  DiagnosticSink &out)
        : obs_(obs), choice_(choice), folder_(std::move(folder)), report_(report), out_(out) {}

    void renameObs(const std::string &name, const std::string &calledFrom);

private:
    void renamePointFile(const std::string &name, const std::string &calledFrom);
    void problem(std::string text) { report_.problems.push_back(std::move(text)); }

    OBS &obs_;
    const SuffixChoice &choice_;
    std::string folder_;
    SuffixReport &report_;
    DiagnosticSink &out_;
};

void SuffixRenamer::renameObs(const std::string &name, const std::string &calledFrom) {
    const std::string path = folder_ + "/" + name;
    const std::optional<std::string> real = insideFolder(folder_, name);
    if (!real) {
        problem(fmt::format("{} : le fichier {} est hors du dossier {} ; il n'est pas suffixé.", calledFrom,
                            name, folder_));
        return;
    }
    // A file named by several include lines is renamed once: a second pass would suffix its
    // points twice. This also ends include lines that call each other in a loop.
    if (!report_.renamedObs.insert(*real).second)
        return;
    FollowedFile file;
    try {
        file = readFollowedFile(path, calledFrom.empty() ? std::string() : "appelé " + calledFrom);
    } catch (const ToolError &e) {
        problem(fmt::format("{} Il n'est pas suffixé.", e.what()));
        return;
    }
    const std::vector<std::string> lines = linesOfText(file.text);
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string &line = lines[k];
        const std::string where = fmt::format("à la ligne {} de {}", k + 1, path);
        const std::vector<std::string> fields = splitWhitespace(line);
        if (fields.empty())
            continue; // rewritten files have no blank lines
        std::string kept = line;
        const std::string_view start = withoutLeadingSpace(line);
        if (start.front() == '*') {
            if (!withoutLeadingSpace(start.substr(1)).empty() &&
                withoutLeadingSpace(start.substr(1)).front() == '@') {
                out_.say(fmt::format("Dans le fichier {} l'appel au fichier suivant est désactivé : {}", path,
                                     withoutLineEnd(line)));
                obs_.desabled_lines.emplace_back(path, line);
            }
        } else if (fields[0].front() == '@') {
            const std::string call = withoutLineEnd(start).substr(1);
            const std::size_t last = call.rfind(".obs");
            if (last == std::string::npos)
                problem(fmt::format(
                    "Dans le fichier {}, ligne {} : la ligne d'appel « {} » ne nomme aucun fichier "
                    ".obs ; elle n'est pas suivie.",
                    path, k + 1, withoutLineEnd(start)));
            else
                renameObs(call.substr(0, last + 4), where);
        } else if (listed(kPointCodes, fields[0])) {
            kept = rewrite_line(line, choice_.suffix, choice_.exceptions);
        } else if (listed(kPointFileCodes, fields[0])) {
            if (fields.size() < 3) {
                problem(fmt::format(
                    "Dans le fichier {}, ligne {} : la ligne « {} » n'a pas de fichier de points ; "
                    "elle n'est pas suffixée.",
                    path, k + 1, withoutLineEnd(start)));
            } else {
                if (!listed(choice_.exceptions, fields[1])) {
                    std::vector<std::string> renamed = fields;
                    renamed[1] += choice_.suffix;
                    kept.clear();
                    for (std::size_t i = 0; i < renamed.size(); ++i)
                        kept += (i ? "\t" : "") + renamed[i];
                    kept += "\n";
                }
                renamePointFile(fields[2].substr(1), where);
            }
        }
        out += withoutLineEnd(kept);
        out += '\n';
    }
    const std::string bytes = encodeTo(out, file.encoding);
    if (decodeWith(bytes, file.encoding) != out) {
        problem(fmt::format(
            "Le fichier {} ne peut pas recevoir le suffixe {} dans son encodage {} ; il n'est pas "
            "suffixé.",
            path, choice_.suffix, file.encoding));
        return;
    }
    try {
        writeFileAtomically(path, bytes);
        report_.rewritten.push_back(path);
    } catch (const FileError &e) {
        problem(fmt::format("{} ; il n'est pas suffixé.", e.what()));
    }
}

void SuffixRenamer::renamePointFile(const std::string &name, const std::string &calledFrom) {
    const std::optional<std::string> real = insideFolder(folder_, name);
    if (!real) {
        problem(fmt::format("{} : le fichier de points {} est hors du dossier {} ; il n'est pas suffixé.",
                            calledFrom, name, folder_));
        return;
    }
    if (!report_.renamedPointFiles.insert(*real).second)
        return;
    const std::string path = folder_ + "/" + name;
    try {
        rewrite_laser(path, choice_.suffix, choice_.exceptions);
        report_.rewritten.push_back(path);
    } catch (const std::exception &e) {
        problem(fmt::format("{} (fichier de points appelé {}) Il n'est pas suffixé.", e.what(), calledFrom));
    }
}

} // namespace

std::string record_suffix(const std::string &typed) {
    if (typed.empty())
        throw ToolError("Choisir un suffixe");
    if (typed.find_first_of("/\\") != std::string::npos)
        throw ToolError("Le suffixe ne peut pas contenir « / » ni « \\ » : il nommerait un autre dossier.");
    return "_" + typed;
}

std::vector<std::string> record_exception(const std::string &path) {
    std::string text;
    try {
        if (path.empty())
            throw ToolError("no file");
        text = readPlatformTextFile(path, "");
    } catch (const ToolError &) {
        throw ToolError("Problème de lecture du fichier texte");
    }
    std::vector<std::string> points;
    for (const std::string &line : linesOfText(text))
        points.push_back(withoutLineEnd(line));
    return points;
}

std::string suffixFolderOf(const std::string &dirPath, const std::string &suffix) {
    std::string folder = dirPath;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + suffix;
}

void create_suffix_folder(const std::string &sourceFolder, const std::string &suffixFolder,
                          const std::string &suffix) {
    if (::mkdir(suffixFolder.c_str(), 0777) != 0) {
        const int err = errno;
        std::string message =
            fmt::format("Impossible de créer le dossier {} : {}", suffixFolder, systemErrorText(err));
        if (err == EEXIST)
            message += fmt::format("\n\nLe suffixe {} est déjà utilisé. Les fichiers ne seront pas réécrits.",
                                   suffix);
        throw ToolError(message);
    }
    std::error_code ec;
    // Links are copied as links: a link to a parent folder must not make the copy endless.
    fs::copy(sourceFolder, suffixFolder, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(suffixFolder, ignored);
        throw ToolError(
            fmt::format("La copie du dossier {} dans {} a échoué : {}. Le dossier {} a été retiré.",
                        sourceFolder, suffixFolder, systemErrorText(ec.value()), suffixFolder));
    }
}

std::string rewrite_line(const std::string &line, const std::string &suffix,
                         const std::vector<std::string> &exceptions) {
    std::string s(withoutLeadingSpace(line));
    std::size_t at = 0;
    while (at < s.size() && !endsField(s[at]))
        ++at; // the code
    for (int field = 0; field < 2; ++field) {
        const std::size_t start = nextField(s, at);
        if (start == std::string::npos)
            break; // missing fields are left alone
        at = suffixField(s, start, suffix, exceptions);
    }
    return s;
}

void rewrite_laser(const std::string &path, const std::string &suffix,
                   const std::vector<std::string> &exceptions) {
    const std::string text = readPlatformTextFile(path, "");
    std::string out;
    for (const std::string &line : linesOfText(text)) {
        std::string kept = line;
        const std::string_view start = withoutLeadingSpace(line);
        if (!trimmed(start).empty() && start.front() != '*') {
            const std::string first = splitWhitespace(start).front();
            if (!listed(exceptions, first))
                kept.insert(line.find(first) + first.size(), suffix);
        }
        out += withoutTrailingSpace(kept);
        out += '\n';
    }
    writeFileAtomically(path, out);
}

std::string warningFilesNotSuffixedText(const std::vector<std::pair<std::string, std::string>> &lines) {
    if (lines.empty())
        return {};
    const std::string blanks(12, ' ');
    std::string text =
        "Dans les fichiers suivants, les lignes correspondantes sont désactivées. Les sous-fichiers "
        "qu'elles appellent ne seront pas suffixés.\n" +
        blanks +
        "\nPour que ces fichiers soient suffixés, décommenter leurs appels et relancer le "
        "traitement.\n" +
        blanks + "\n\nFichier -> Ligne désactivée\n";
    for (const auto &[file, line] : lines)
        text += "\n" + file + " -> " + line;
    return text;
}

std::string suffixProblemsText(const std::vector<std::string> &problems) {
    if (problems.empty())
        return {};
    std::string text = "Les fichiers et lignes suivants sont restés tels quels dans le dossier suffixé :\n";
    for (const std::string &p : problems)
        text += "\n" + p + "\n";
    return text;
}

std::string configSuffixPath(const std::string &settingsPath) {
    const fs::path folder = fs::path(settingsPath).parent_path();
    return folder.empty() ? std::string("config_suffix.json") : (folder / "config_suffix.json").string();
}

void emptyConfigSuffix(const std::string &path, DiagnosticSink &out) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec)
        return; // empty already: nothing to write
    try {
        writeFileAtomically(path, "");
    } catch (const FileError &) {
        out.say("Erreur lors de l'écriture du fichier");
    }
}

void writeConfigSuffix(const std::string &path, const SuffixChoice &choice, DiagnosticSink &out) {
    std::error_code ignored;
    fs::remove(path, ignored);
    std::string text;
    try {
        ordered_json root;
        root["suffix"] = choice.suffix;
        root["exception"] = choice.exceptions;
        text = root.dump(2);
    } catch (const nlohmann::json::exception &e) {
        out.say(std::string("Erreur de type lors de la sérialisation en JSON : ") + e.what());
        return;
    }
    try {
        writeFileAtomically(path, text);
    } catch (const FileError &) {
        out.say("Erreur lors de l'écriture du fichier");
    }
}

SuffixChoice readConfigSuffix(const std::string &path) {
    try {
        const ordered_json root = ordered_json::parse(readFileBytes(path));
        return {root.at("suffix").get<std::string>(), root.at("exception").get<std::vector<std::string>>()};
    } catch (const std::exception &e) {
        throw ToolError(fmt::format("Le choix du suffixe n'a pas pu être relu dans {} : {}", path, e.what()));
    }
}

SuffixReport suffixCopiedTree(OBS &obs, const SuffixChoice &choice, DiagnosticSink &out) {
    SuffixReport report;
    obs.desabled_lines.clear();
    const std::string folder = suffixFolderOf(obs.dir_path, choice.suffix);
    // The master's copy under its own file name (a name holding several dots included).
    const std::size_t slash = obs.path.rfind('/');
    obs.write_suffix(choice.exceptions, choice.suffix,
                     slash == std::string::npos ? obs.path : obs.path.substr(slash + 1), folder, report, out);
    return report;
}

void OBS::write_suffix(const std::vector<std::string> &exceptions, const std::string &suffix,
                       const std::string &fileName, const std::string &suffixFolder, SuffixReport &report,
                       DiagnosticSink &out) {
    const SuffixChoice choice{suffix, exceptions};
    SuffixRenamer(*this, choice, suffixFolder, report, out).renameObs(fileName, "");
}

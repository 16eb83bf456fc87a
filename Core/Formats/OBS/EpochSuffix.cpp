#include "Core/Formats/OBS/EpochSuffix.h"

#include "ConfigFile/Config.h"
#include "Core/Common/Encoding.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Text.h"
#include "Core/Formats/IncludeTree.h"
#include "Core/Formats/OBS/OBS.h"
#include "Core/Formats/ToolFiles.h"
#include "Core/Platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fmt/format.h>
#include <memory>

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

// Where the tree being renamed ends: the real path of the suffix folder.
class SuffixFolder {
public:
    explicit SuffixFolder(std::string folder) : folder_(std::move(folder)) {
        std::error_code ec;
        const fs::path base = fs::weakly_canonical(platform::pathOf(folder_), ec);
        if (!ec)
            base_ = platform::textOf(base);
    }
    const std::string &path() const { return folder_; }
    // The real path of the file at `path`, or nothing when it leads outside the folder
    // (through "..", an absolute name or a link): the tool changes files of the copy only.
    std::optional<std::string> inside(const std::string &path) const {
        if (base_.empty())
            return std::nullopt;
        std::error_code ec;
        const fs::path target = fs::weakly_canonical(platform::pathOf(path), ec);
        if (ec)
            return std::nullopt;
        std::string t = platform::textOf(target);
        if (!holds(t))
            return std::nullopt;
        return t;
    }
    // Whether the file whose real path is `real` is in the folder.
    bool holds(const std::string &real) const {
        return !base_.empty() && real.size() > base_.size() + 1 && real.compare(0, base_.size(), base_) == 0 &&
               platform::isSeparator(real[base_.size()]);
    }

private:
    std::string folder_;
    std::string base_;
};

const std::vector<std::string> kPointCodes = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "14", "15"};
const std::vector<std::string> kPointFileCodes = {"11", "12", "19"};

// The first field of a line: its code.
std::string_view firstField(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && (isSeparator(line[at]) || endsField(line[at]) || line[at] == '\f' || line[at] == '\v'))
        ++at;
    std::size_t end = at;
    while (end < line.size() && !(isSeparator(line[end]) || endsField(line[end]) || line[end] == '\f' ||
                                  line[end] == '\v'))
        ++end;
    return line.substr(at, end - at);
}

// A file rewritten while it is walked: its lines are encoded and handed to a file written
// beside it by blocks, so that a file of millions of lines is never held twice, and the file
// replaces the copy only once its last line is written.
class RewrittenFile {
public:
    RewrittenFile(std::string path, std::string encoding, std::string suffix)
        : path_(std::move(path)), encoding_(std::move(encoding)), suffix_(std::move(suffix)) {}

    const std::string &path() const { return path_; }
    bool failed() const { return !failure_.empty(); }
    const std::string &failure() const { return failure_; }

    // Appends `text` (UTF-8); writes the lines gathered once they make a block.
    void add(std::string_view text) {
        if (failed())
            return;
        pending_ += text;
        if (pending_.size() >= kBlock)
            writePending();
    }
    // Writes what is left and puts the file in place of the copy. Returns false, leaving the
    // copy as it was, when a line could not be written (see failure()).
    bool commit() {
        writePending();
        if (failed())
            return false;
        try {
            if (!file_)
                file_ = std::make_unique<AtomicFile>(path_, AtomicFile::Sync::Never, breaks());
            file_->commit();
        } catch (const FileError &e) {
            failure_ = fmt::format("{} ; il n'est pas suffixé.", e.what());
            file_.reset();
            return false;
        }
        return true;
    }
    // Why the file cannot be written in its encoding, when it is a matter of encoding.
    void refuse(std::string why) {
        failure_ = std::move(why);
        pending_.clear();
        pending_.shrink_to_fit();
        file_.reset(); // what was written beside is removed
    }

private:
    // Text in UTF-8 gets the platform's line breaks as it is written; text in another
    // encoding gets them before it is encoded.
    AtomicFile::LineBreaks breaks() const {
        return encoding_ == "UTF-8" ? AtomicFile::LineBreaks::Platform : AtomicFile::LineBreaks::AsGiven;
    }
    void writePending() {
        if (failed() || pending_.empty())
            return;
        try {
            if (encoding_ == "UTF-8") {
                if (!file_)
                    file_ = std::make_unique<AtomicFile>(path_, AtomicFile::Sync::Never, breaks());
                file_->write(pending_);
            } else {
                // The line breaks are made before the encoding: a "\n" of UTF-16 is two bytes.
                const std::string text = AtomicFile::withPlatformLineBreaks(pending_);
                const std::string bytes = encodeTo(text, encoding_);
                if (decodeWith(bytes, encoding_) != text)
                    return refuse(fmt::format("Le fichier {} ne peut pas recevoir le suffixe {} dans son encodage {} ; "
                                              "il n'est pas suffixé.",
                                              path_, suffix_, encoding_));
                if (!file_)
                    file_ = std::make_unique<AtomicFile>(path_, AtomicFile::Sync::Never, breaks());
                file_->write(bytes);
            }
        } catch (const FileError &e) {
            return refuse(fmt::format("{} ; il n'est pas suffixé.", e.what()));
        }
        pending_.clear();
    }

    static constexpr std::size_t kBlock = 1 << 20;
    std::string path_;
    std::string encoding_;
    std::string suffix_; // for the message
    std::string pending_;
    // Opened at the first block written: a chain of thousands of small files being walked
    // holds no open file each.
    std::unique_ptr<AtomicFile> file_;
    std::string failure_;
};

// Renames the copy, file by file, each file once, walking the include lines from the master
// down; an include line, and the point file a line names, is taken in the folder of the file
// that holds the line.
class SuffixRenamer {
public:
    SuffixRenamer(OBS &obs, const SuffixChoice &choice, std::string folder, SuffixReport &report,
                  DiagnosticSink &out)
        : obs_(obs), choice_(choice), folder_(std::move(folder)), report_(report), out_(out) {}

    // The observation file `name` of the suffix folder and every file it leads to.
    void rename(const std::string &name);

private:
    void renameLine(const IncludeStep &step);
    void follow(IncludeWalk &walk, const IncludeStep &step);
    void renamePointFile(const IncludeStep &step, const std::string &name);
    void keep(std::string_view line) {
        files_.back().add(withoutLineEnd(line));
        files_.back().add("\n");
    }
    void finish();
    void problem(std::string text) { report_.problems.push_back(std::move(text)); }
    std::string where(const IncludeStep &step) const {
        return fmt::format("à la ligne {} de {}", step.lineNumber, step.file->path);
    }

    OBS &obs_;
    const SuffixChoice &choice_;
    SuffixFolder folder_;
    SuffixReport &report_;
    DiagnosticSink &out_;
    std::vector<RewrittenFile> files_; // the files being walked, the master first
};

void SuffixRenamer::rename(const std::string &name) {
    const std::string path = folder_.path() + "/" + name;
    const std::optional<std::string> real = folder_.inside(path);
    if (!real) {
        // The master's copy, named by no include line: the message says where it is and,
        // for a link, where the link leads.
        std::error_code ec;
        const fs::path target = fs::weakly_canonical(platform::pathOf(path), ec);
        if (!ec && fs::is_symlink(fs::symlink_status(platform::pathOf(path), ec)))
            problem(fmt::format("Le fichier {} est un lien qui mène hors du dossier {}, vers {} ; il n'est pas "
                                "suffixé.",
                                path, folder_.path(), platform::textOf(target)));
        else
            problem(fmt::format("Le fichier {} est hors du dossier {} ; il n'est pas suffixé.", path, folder_.path()));
        return;
    }
    // A file named by several include lines is renamed once: a second pass would suffix its
    // points twice. This also ends include lines that call each other in a loop.
    if (!report_.renamedObs.insert(*real).second)
        return;
    FollowedFile file;
    try {
        file = readFollowedFile(path, "");
    } catch (const ToolError &e) {
        problem(fmt::format("{} Il n'est pas suffixé.", e.what()));
        return;
    }
    const std::string encoding = file.encoding;
    IncludeWalk walk(path, TextLines::fromText(std::move(file.text)),
                     {".obs", IncludeSyntax::FirstField, IncludeRepeat::Once}, encoding);
    files_.emplace_back(path, encoding, choice_.suffix);
    while (const std::optional<IncludeStep> step = walk.next()) {
        switch (step->kind) {
        case IncludeStep::Kind::Line:
            renameLine(*step);
            break;
        case IncludeStep::Kind::Include:
            keep(step->text);
            follow(walk, *step);
            break;
        case IncludeStep::Kind::BadInclude:
            problem(step->message.substr(0, step->message.size() - 1) + " ; elle n'est pas suivie.");
            keep(step->text);
            break;
        case IncludeStep::Kind::End:
            finish();
            break;
        }
    }
}

void SuffixRenamer::follow(IncludeWalk &walk, const IncludeStep &step) {
    const std::string &real = walk.realPath();
    if (!folder_.holds(real)) {
        problem(fmt::format("{} : le fichier {} est hors du dossier {} ; il n'est pas suffixé.", where(step), step.name,
                            folder_.path()));
        return;
    }
    if (!report_.renamedObs.insert(real).second)
        return;
    try {
        if (walk.enter())
            files_.emplace_back(walk.current().path, walk.current().encoding, choice_.suffix);
    } catch (const ToolError &e) {
        problem(fmt::format("{} Il n'est pas suffixé.", e.what()));
    }
}

void SuffixRenamer::finish() {
    RewrittenFile &file = files_.back();
    if (file.commit())
        report_.rewritten.push_back(file.path());
    else
        problem(file.failure());
    files_.pop_back();
}

void SuffixRenamer::renameLine(const IncludeStep &step) {
    const std::string_view line = step.text;
    const std::string_view code = firstField(line);
    if (code.empty())
        return; // rewritten files have no blank lines
    const std::string_view start = withoutLeadingSpace(line);
    if (start.front() == '*') {
        const std::string_view after = withoutLeadingSpace(start.substr(1));
        if (!after.empty() && after.front() == '@') {
            out_.say(fmt::format("Dans le fichier {} l'appel au fichier suivant est désactivé : {}", step.file->path,
                                 withoutLineEnd(line)));
            obs_.desabled_lines.emplace_back(step.file->path, std::string(line));
        }
        keep(line);
    } else if (listed(kPointCodes, code)) {
        keep(rewrite_line(std::string(line), choice_.suffix, choice_.exceptions));
    } else if (listed(kPointFileCodes, code)) {
        const std::vector<std::string> fields = splitWhitespace(line);
        if (fields.size() < 3) {
            problem(fmt::format("Dans le fichier {}, ligne {} : la ligne « {} » n'a pas de fichier de points ; "
                                "elle n'est pas suffixée.",
                                step.file->path, step.lineNumber, withoutLineEnd(start)));
            keep(line);
            return;
        }
        if (listed(choice_.exceptions, fields[1])) {
            keep(line);
        } else {
            std::string renamed;
            for (std::size_t i = 0; i < fields.size(); ++i)
                renamed += (i ? "\t" : "") + (i == 1 ? fields[i] + choice_.suffix : fields[i]);
            keep(renamed);
        }
        renamePointFile(step, fields[2].substr(1));
    } else {
        keep(line);
    }
}

void SuffixRenamer::renamePointFile(const IncludeStep &step, const std::string &name) {
    const std::string path = step.file->folder + "/" + name;
    const std::optional<std::string> real = folder_.inside(path);
    if (!real) {
        problem(fmt::format("{} : le fichier de points {} est hors du dossier {} ; il n'est pas suffixé.", where(step),
                            name, folder_.path()));
        return;
    }
    if (!report_.renamedPointFiles.insert(*real).second)
        return;
    try {
        rewrite_laser(path, choice_.suffix, choice_.exceptions);
        report_.rewritten.push_back(path);
    } catch (const std::exception &e) {
        problem(fmt::format("{} (fichier de points appelé {}) Il n'est pas suffixé.", e.what(), where(step)));
    }
}

// What a file of a kind that cannot be copied is, in the user's words.
std::string specialFileKind(fs::file_type type) {
    switch (type) {
    case fs::file_type::fifo:
        return "un tube nommé";
    case fs::file_type::socket:
        return "une socket";
    case fs::file_type::block:
    case fs::file_type::character:
        return "un périphérique";
    default:
        return "un fichier spécial";
    }
}

// Copies the content of `from` into the folder `to`, which exists: folders, files, and links
// as links (a link to a parent folder must not make the copy endless). Gives why it stopped,
// naming the file at fault, or nothing when everything was copied.
std::optional<std::string> copyTree(const std::string &from, const std::string &to) {
    std::error_code ec;
    fs::recursive_directory_iterator it(platform::pathOf(from), fs::directory_options::none, ec);
    if (ec)
        return fmt::format("le dossier {} ne peut pas être lu ({})", from, systemErrorText(ec.value()));
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::path source = it->path();
        const fs::path target = platform::pathOf(to) / source.lexically_relative(platform::pathOf(from));
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            return fmt::format("le fichier {} ne peut pas être lu ({})", platform::textOf(source), systemErrorText(ec.value()));
        switch (status.type()) {
        case fs::file_type::symlink:
            fs::copy_symlink(source, target, ec);
            break;
        case fs::file_type::directory:
            fs::create_directory(target, source, ec);
            break;
        case fs::file_type::regular:
            fs::copy_file(source, target, ec);
            break;
        default:
            return fmt::format("le fichier {} est {}, qui ne peut pas être copié", platform::textOf(source),
                               specialFileKind(status.type()));
        }
        if (ec)
            return fmt::format("le fichier {} ne peut pas être copié ({})", platform::textOf(source),
                               systemErrorText(ec.value()));
    }
    if (ec)
        return fmt::format("le dossier {} ne peut pas être lu jusqu'au bout ({})", from, systemErrorText(ec.value()));
    return std::nullopt;
}

} // namespace

std::string record_suffix(const std::string &typed) {
    if (typed.empty())
        throw ToolError("Choisir un suffixe");
    if (typed.find_first_of("/\\") != std::string::npos)
        throw ToolError("Le suffixe ne peut pas contenir « / » ni « \\ » : il nommerait un autre dossier.");
    // A point name ends at a blank, a tab or a line break: a suffix holding one would cut
    // every renamed point in two. Spaces that do not break a line count as well.
    static const char *const kSpaces[] = {
        " ", "\t", "\n", "\r", "\f", "\v",
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",                                             // U+0085, U+00A0, U+1680
        "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", // U+2000 to
        "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",                 // U+200A
        "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};             // U+2028, U+2029, U+202F, U+205F, U+3000
    const bool spaced = std::any_of(std::begin(kSpaces), std::end(kSpaces),
                                    [&](const char *space) { return typed.find(space) != std::string::npos; });
    if (spaced)
        throw ToolError("Le suffixe ne peut pas contenir d'espace, de tabulation ni de saut de ligne : les noms de "
                        "points suffixés seraient coupés en deux.");
    if (typed.find_first_of("*@") != std::string::npos)
        throw ToolError("Le suffixe ne peut pas contenir « * » ni « @ » : dans un fichier d'observations, ils "
                        "commencent un commentaire ou un appel de fichier.");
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
    if (!folder.empty() && platform::isSeparator(folder.back()))
        folder.pop_back();
    return folder + suffix;
}

void create_suffix_folder(const std::string &sourceFolder, const std::string &suffixFolder,
                          const std::string &suffix) {
    if (!platform::makeFolder(suffixFolder, false)) {
        const int err = errno;
        std::string message =
            fmt::format("Impossible de créer le dossier {} : {}", suffixFolder, systemErrorText(err));
        if (err == EEXIST)
            message += fmt::format("\n\nLe suffixe {} est déjà utilisé. Les fichiers ne seront pas réécrits.",
                                   suffix);
        throw ToolError(message);
    }
    if (const std::optional<std::string> why = copyTree(sourceFolder, suffixFolder)) {
        std::error_code ignored;
        fs::remove_all(platform::pathOf(suffixFolder), ignored);
        throw ToolError(fmt::format("La copie du dossier {} dans {} a échoué : {}. Le dossier {} a été retiré.",
                                    sourceFolder, suffixFolder, *why, suffixFolder));
    }
}

bool removeSuffixFolder(const std::string &suffixFolder) {
    std::error_code ec;
    fs::remove_all(platform::pathOf(suffixFolder), ec);
    return !ec && !fs::exists(fs::symlink_status(platform::pathOf(suffixFolder), ec));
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
    // A file of the suffix folder, which the tool has just copied (see AtomicFile::Sync).
    AtomicFile file(path, AtomicFile::Sync::Never);
    BlockWriter out(file);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t nl = text.find('\n', at);
        const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end;
        const std::string_view start = withoutLeadingSpace(line);
        const std::string_view first = firstField(start);
        std::string &kept = out.buffer();
        if (!first.empty() && start.front() != '*' && !listed(exceptions, first)) {
            // The suffix goes after the first occurrence of the name's text in the line.
            const std::size_t after = line.find(first) + first.size();
            kept += line.substr(0, after);
            kept += suffix;
            kept += withoutTrailingSpace(line.substr(after));
        } else {
            kept += withoutTrailingSpace(line);
        }
        kept += '\n';
        out.flushIfFull();
    }
    out.flush();
    file.commit();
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

std::string suffixProblemsText(const std::vector<std::string> &problems, const std::string &removedFolder) {
    if (problems.empty())
        return {};
    std::string text = removedFolder.empty()
                           ? std::string("Les fichiers et lignes suivants n'ont pas pu être suffixés :\n")
                           : fmt::format("Les fichiers et lignes suivants n'ont pas pu être suffixés. Pour ne pas "
                                         "laisser une copie suffixée en partie, le dossier {} a été retiré ; "
                                         "corriger ces fichiers et relancer le traitement.\n",
                                         removedFolder);
    for (const std::string &p : problems)
        text += "\n" + p + "\n";
    return text;
}

std::string configSuffixPath(const std::string &settingsPath) {
    const fs::path folder = platform::pathOf(settingsPath).parent_path();
    return folder.empty() ? std::string("config_suffix.json") : platform::textOf(folder / "config_suffix.json");
}

void emptyConfigSuffix(const std::string &path, DiagnosticSink &out) {
    std::error_code ec;
    if (fs::is_regular_file(platform::pathOf(path), ec) && fs::file_size(platform::pathOf(path), ec) == 0 && !ec)
        return; // empty already: nothing to write
    try {
        writeFileAtomically(path, "");
    } catch (const FileError &) {
        out.say("Erreur lors de l'écriture du fichier");
    }
}

void writeConfigSuffix(const std::string &path, const SuffixChoice &choice, DiagnosticSink &out) {
    std::error_code ignored;
    fs::remove(platform::pathOf(path), ignored);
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
    const std::size_t slash = platform::lastSeparator(obs.path);
    try {
        obs.write_suffix(choice.exceptions, choice.suffix,
                         slash == std::string::npos ? obs.path : obs.path.substr(slash + 1), folder, report, out);
    } catch (const std::exception &e) {
        report.problems.push_back(fmt::format("Le renommage s'est arrêté : {}", e.what()));
    }
    // A copy renamed in part would tie points of the new epoch to the old one's names
    // without a word downstream: a run that could not rename everything keeps nothing.
    if (!report.problems.empty()) {
        report.rewritten.clear();
        if (removeSuffixFolder(folder))
            report.removedFolder = folder;
        else
            report.problems.push_back(fmt::format("Le dossier {} n'a pas pu être retiré entièrement.", folder));
    }
    return report;
}

void OBS::write_suffix(const std::vector<std::string> &exceptions, const std::string &suffix,
                       const std::string &fileName, const std::string &suffixFolder, SuffixReport &report,
                       DiagnosticSink &out) {
    const SuffixChoice choice{suffix, exceptions};
    SuffixRenamer(*this, choice, suffixFolder, report, out).rename(fileName);
}

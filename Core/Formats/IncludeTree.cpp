/*
 * Flattens a master text and the files its "@" lines name into one sequence of steps, keeping the
 * open files in a chain instead of recursing. next() takes a line from the last file of the chain,
 * classifies it and remembers an include step; enter() then reads that file and pushes it, so the
 * following next() starts on its first line. Without enter(), the include is passed over. A
 * finished file stays on the chain until the call after its End step, which still points to it.
 * walkIncludeTree() runs this loop and hands ordinary lines to a callback.
 */
#include "Core/Formats/IncludeTree.h"

#include "Core/Common/FileSystem.h"
#include "Core/Platform/Platform.h"

#include <filesystem>
#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

std::string_view withoutLeadingBlanks(std::string_view line) {
    while (!line.empty() &&
           (line.front() == ' ' || line.front() == '\t' || line.front() == '\f' || line.front() == '\v'))
        line.remove_prefix(1);
    return line;
}

std::string folderOfPath(const std::string &path) {
    const std::size_t slash = platform::lastSeparator(path);
    if (slash == std::string::npos)
        return ".";
    // A separator at index 0 means the root, which substr(0, 0) would turn into an empty folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::string canonicalFileName(const std::string &path) {
    std::error_code ec;
    // The part of the path that exists is resolved and the rest only normalised, so a missing file
    // still gets a name here and is reported when it is read.
    const fs::path p = fs::weakly_canonical(platform::pathOf(path), ec);
    return ec ? absoluteNormalPath(path) : platform::textOf(p);
}

IncludeWalk::IncludeWalk(std::string path, TextLines lines, IncludeWalkOptions options, std::string encoding)
    : options_(std::move(options)), master_(std::move(lines)) {
    Walked master;
    master.file.folder = folderOfPath(path);
    master.file.path = std::move(path);
    master.file.encoding = std::move(encoding);
    master.canonical = canonicalFileName(master.file.path);
    // The master is registered before any line is read, so an include line leading back to it is
    // recognised. Only the set that belongs to the repeat mode is filled.
    if (options_.repeat == IncludeRepeat::EveryTime)
        onChain_.insert(master.canonical);
    else
        walked_.insert(master.canonical);
    chain_.push_back(std::move(master));
}

std::optional<std::string_view> IncludeWalk::nextLine(Walked &w) {
    if (w.file.depth == 0) { // the master, as given
        if (w.at >= master_.size())
            return std::nullopt;
        return master_.line(w.at++, room_);
    }
    if (w.at >= w.text.size())
        return std::nullopt;
    const std::size_t nl = w.text.find('\n', w.at);
    // With "a\nb" the lines are "a\n" (end 2), then "b" (end 3, the size). A final "\n" adds no
    // empty line after it.
    const std::size_t end = nl == std::string::npos ? w.text.size() : nl + 1;
    const std::string_view line = std::string_view(w.text).substr(w.at, end - w.at);
    w.at = end;
    return line;
}

IncludeStep IncludeWalk::classify(const Walked &w, std::string_view line) const {
    IncludeStep step;
    step.file = &w.file;
    step.lineNumber = w.lineNumber;
    step.text = line;
    const std::string &ext = options_.extension;
    std::string_view call; // the text after the "@"
    std::size_t end = std::string_view::npos;
    if (options_.syntax == IncludeSyntax::AtLineStart) {
        if (line.empty() || line.front() != '@')
            return step;
        call = line.substr(1);
        end = call.find(ext);
    } else {
        const std::string_view start = withoutLeadingBlanks(line);
        if (start.empty() || start.front() != '@')
            return step;
        call = withoutLineEnd(start.substr(1));
        end = call.rfind(ext);
    }
    // The search is case-sensitive: with ".obs", a line "@a.OBS" ends up here.
    if (end == std::string_view::npos) {
        step.kind = IncludeStep::Kind::BadInclude;
        step.message = fmt::format("Dans le fichier {}, ligne {} : la ligne d'appel « {} » ne nomme aucun fichier {}.",
                                   w.file.path, w.lineNumber, withoutLeadingBlanks(withoutLineEnd(line)), ext);
        return step;
    }
    step.kind = IncludeStep::Kind::Include;
    // For "@a.obs b.obs", AtLineStart finds the extension at 1 and names "a.obs"; FirstField finds
    // it at 7 and names "a.obs b.obs".
    step.name = std::string(call.substr(0, end + ext.size()));
    step.path = w.file.folder + "/" + step.name;
    return step;
}

std::optional<IncludeStep> IncludeWalk::next() {
    pending_.reset();
    pendingReal_.reset();
    // Only files still open count as a loop, so removing the name lets a later line include the
    // same file again. The name is read from the chain's last entry, hence before the pop.
    if (endGiven_) {
        // The file ended at the last step is let go now that its step has been used.
        if (options_.repeat == IncludeRepeat::EveryTime)
            onChain_.erase(chain_.back().canonical);
        chain_.pop_back();
        endGiven_ = false;
    }
    if (chain_.empty())
        return std::nullopt;
    Walked &w = chain_.back();
    const std::optional<std::string_view> line = nextLine(w);
    if (!line) {
        endGiven_ = true;
        IncludeStep end;
        end.kind = IncludeStep::Kind::End;
        end.file = &w.file;
        return end;
    }
    ++w.lineNumber;
    IncludeStep step = classify(w, *line);
    if (step.kind == IncludeStep::Kind::Include)
        pending_ = step;
    return step;
}

// Empty when no include step is pending. The result is cached so that enter() does not resolve the
// path again; the reference holds only until the next call to next() or enter().
const std::string &IncludeWalk::realPath() {
    static const std::string none;
    if (!pending_)
        return none;
    if (!pendingReal_)
        pendingReal_ = canonicalFileName(pending_->path);
    return *pendingReal_;
}

bool IncludeWalk::enter() {
    if (!pending_)
        return false;
    // A copy, since the reference leads into pendingReal_, which is reset below.
    std::string canonical = realPath();
    // The step is used up before anything can throw, so a second enter() gives false and next()
    // carries on in the holding file.
    const IncludeStep call = std::move(*pending_);
    pending_.reset();
    pendingReal_.reset();
    const std::string &holder = call.file->path;
    if (options_.repeat == IncludeRepeat::Once) {
        if (!walked_.insert(canonical).second)
            return false;
    } else if (onChain_.count(canonical)) {
        throw ToolError(fmt::format("Dans le fichier {}, ligne {} : le fichier {} s'appelle lui-même, directement ou "
                                    "par d'autres fichiers. {}",
                                    holder, call.lineNumber, call.path, options_.endless),
                        holder, call.lineNumber);
    }
    FollowedFile read;
    try {
        const std::string calledFrom = fmt::format("appelé à la ligne {} de {}", call.lineNumber, holder);
        if (options_.encoding == IncludeEncoding::Platform)
            read = {readPlatformTextFile(call.path, calledFrom), "UTF-8"};
        else
            read = readFollowedFile(call.path, calledFrom);
    } catch (const ToolError &e) {
        // Keeps the reader's message but places the error at the include line.
        throw ToolError(e.what(), holder, call.lineNumber);
    }
    Walked included;
    included.file.path = call.path;
    included.file.folder = folderOfPath(call.path);
    included.file.encoding = std::move(read.encoding);
    // Taken before the push: with only the master open the size is 1, the depth of its includes.
    included.file.depth = chain_.size();
    included.text = std::move(read.text);
    // Added only after a successful read, so a failed one leaves no name behind without its file.
    if (options_.repeat == IncludeRepeat::EveryTime)
        onChain_.insert(canonical);
    included.canonical = std::move(canonical);
    chain_.push_back(std::move(included));
    return true;
}

void walkIncludeTree(const std::string &path, const IncludeWalkOptions &options, const IncludeTreeLine &use) {
    FollowedFile master;
    try {
        master = options.encoding == IncludeEncoding::Platform ? FollowedFile{readPlatformTextFile(path, ""), "UTF-8"}
                                                               : readFollowedFile(path, "");
    } catch (const ToolError &e) {
        throw ToolError(e.what(), path);
    }
    IncludeWalk walk(path, TextLines::fromText(std::move(master.text)), options, std::move(master.encoding));
    while (const std::optional<IncludeStep> step = walk.next()) {
        switch (step->kind) {
        case IncludeStep::Kind::Line:
            use(*step->file, step->lineNumber, step->text);
            break;
        case IncludeStep::Kind::Include:
            // A false result needs no handling: the next step is then simply the holding file's
            // next line.
            walk.enter();
            break;
        case IncludeStep::Kind::BadInclude:
            throw step->error();
        case IncludeStep::Kind::End:
            break;
        }
    }
}

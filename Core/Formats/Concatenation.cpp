/*
 * Flattens a master file and its includes into one text: the walk hands over steps in order, lines
 * are copied, and an include becomes a numbered banner before the walk enters it.
 */
#include "Core/Formats/Concatenation.h"

#include "Core/Common/FileSystem.h"
#include "Core/Formats/IncludeTree.h"

#include <fmt/format.h>

Concatenation::Concatenation(std::string extension) : extension_(std::move(extension)) {}

std::string Concatenation::concatenate(const File &master) {
    // Restarted on each call, so the first included file is number 1; the master gets no banner.
    counter_ = 1;
    // No separator is inserted here, so dir_path must already end with one.
    const std::string path = master.dir_path + master.name + "_concat" + extension_;
    // Written beside and renamed over the destination at the end: a tree that stops on a bad
    // include line leaves no file.
    AtomicFile file(path);
    BlockWriter out(file);
    IncludeWalkOptions options;
    options.extension = extension_;
    options.endless = "La concaténation ne finirait pas.";
    IncludeWalk walk(master.path, master.current_content, std::move(options));
    while (const std::optional<IncludeStep> step = walk.next()) {
        switch (step->kind) {
        case IncludeStep::Kind::Line:
            out.add(step->text);
            break;
        case IncludeStep::Kind::Include:
            read_call_file_line(out, walk, *step);
            break;
        case IncludeStep::Kind::BadInclude:
            throw step->error();
        case IncludeStep::Kind::End:
            break;
        }
    }
    // Before commit(), so text still buffered in `out` reaches the file that replaces the
    // destination.
    out.flush();
    file.commit();
    return path;
}

void Concatenation::read_call_file_line(BlockWriter &out, IncludeWalk &walk, const IncludeStep &step) {
    const std::string stars(23, '*');
    out.add(fmt::format("\n\n{} fichier numéro {} {}\n* {}\n\n", stars, counter_, stars, step.path));
    ++counter_;
    walk.enter();
}

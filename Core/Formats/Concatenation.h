#pragma once

#include "Core/AbstractClasses/File.h"

#include <string>
#include <vector>

// Concatenation of a master observation or coordinate file with the files its include
// lines name, depth first, each included file after a numbered banner.
class Concatenation {
public:
    // `extension` is ".obs" or ".cor": the kind of file the include lines name.
    explicit Concatenation(std::string extension);

    // Writes the master's current lines with its included files as
    // dir_path + name + "_concat" + extension and returns that path. Throws ToolError, and
    // leaves no file, on an include line without the extension, an included file that is
    // missing or cannot be decoded, or a file that includes itself directly or through others.
    std::string concatenate(const File &master);

    // The include line `line`, number `lineNumber` of the file `holder` in folder `folder`
    // (without final "/"): its banner, its path line and its file, appended to `out`.
    void read_call_file_line(std::string &out, const std::string &line, const std::string &folder,
                             const std::string &holder, int lineNumber);
    // The included file at `path`, followed through its own include lines, appended to `out`.
    void concat_sub_file(const std::string &path, std::string &out, const std::string &holder,
                         int lineNumber);

    // The number the next banner takes.
    int counter() const { return counter_; }

private:
    void copyLines(const std::vector<std::string> &lines, const std::string &folder,
                   const std::string &holder, std::string &out);

    std::string extension_;
    int counter_ = 1;
    std::vector<std::string> following_; // files being copied, outermost first, as canonical paths
};

// The folder of a file object without its final "/": "." when its path names no folder.
std::string folderOf(const File &file);

// Walking a master file and the files its include lines name: every line depth first, in
// order, with the file holding it and its line; names taken in the folder of that file; files
// named again; the errors that stop a walk and what comes after them; and a chain far deeper
// than a walk on the call stack would bear.

#include "Core/Formats/IncludeTree.h"
#include "support/IncludeTrees.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// `path` without the test folder in front of it.
std::string shortName(const std::string &path, const std::string &dir) {
    // The slash after `dir` is part of the test, so a folder "/t/a" does not claim "/t/ab/x.obs".
    // With it, "/t/a/sub/x.obs" gives "sub/x.obs", and a path outside the folder comes back whole.
    return path.rfind(dir + "/", 0) == 0 ? path.substr(dir.size() + 1) : path;
}

// Drops every "\n" at the end, not just one, and leaves a text without a line end as it is. A "\r"
// would stay and show up in the comparison. The result is a copy, so it can be kept after the walk
// has moved on.
std::string withoutLineEnd(std::string_view text) {
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    return std::string(text);
}

// The steps of a walk, one line each, every include line entered: "m.obs:2 @ sub/a.obs",
// "sub/a.obs:1 4 A B", "end sub/a.obs", "m.obs:3 refused: <message>" for an include line that
// cannot be followed.
std::vector<std::string> picture(IncludeWalk &walk, const std::string &dir) {
    std::vector<std::string> out;
    // next() gives an empty optional once the master itself has ended. An include line is only
    // announced by its step: the file it names is walked when enter() is called before the
    // following next().
    while (const std::optional<IncludeStep> step = walk.next()) {
        const std::string at = shortName(step->file->path, dir) + ":" + std::to_string(step->lineNumber) + " ";
        switch (step->kind) {
        case IncludeStep::Kind::Line:
            out.push_back(at + withoutLineEnd(step->text));
            break;
        case IncludeStep::Kind::Include:
            out.push_back(at + "@ " + shortName(step->path, dir));
            // enter() has three outcomes. True: the next steps come from the named file. False:
            // the file is not walked again, written "passed". ToolError: the file is refused, and
            // its message is kept in the picture. In the last two cases the loop simply goes on
            // with the line after the include.
            try {
                if (!walk.enter())
                    out.push_back("passed " + shortName(step->path, dir));
            } catch (const ToolError &e) {
                out.push_back(at + "refused: " + e.what());
            }
            break;
        case IncludeStep::Kind::BadInclude:
            out.push_back(at + "bad: " + step->message);
            break;
        case IncludeStep::Kind::End:
            out.push_back("end " + shortName(step->file->path, dir));
            break;
        }
    }
    return out;
}

// The master's text is handed over already read, with the encoding it was read in. Its path is
// still needed: names are taken beside it and errors quote it.
IncludeWalk walkOf(const TempDir &dir, const std::string &master, IncludeWalkOptions options) {
    const std::string path = dir.file(master);
    return IncludeWalk(path, TextLines::fromText(readAll(path)), std::move(options), "UTF-8");
}

} // namespace

TEST(IncludeWalk, LinesComeDepthFirstWithTheirFileAndLineAndNamesAreTakenBesideTheirHolder) {
    TempDir dir;
    dir.write("m.obs", "* m\n@sub/a.obs\n4 M N\n@b.obs\n");
    dir.write("sub/a.obs", "4 A B\n@c.obs\n\n");
    // No line end after the only line: it must still be given before the end of the file.
    dir.write("sub/c.obs", "4 C D");
    dir.write("c.obs", "4 WRONG C\n"); // the same name at the top: not the one sub/a.obs names
    dir.write("b.obs", "4 B E\n");
    // Only the extension is given; syntax, repetition and encoding keep their defaults.
    IncludeWalk walk = walkOf(dir, "m.obs", {".obs"});
    EXPECT_EQ(picture(walk, dir.path()), (std::vector<std::string>{
                                             "m.obs:1 * m",
                                             "m.obs:2 @ sub/a.obs",
                                             "sub/a.obs:1 4 A B",
                                             "sub/a.obs:2 @ sub/c.obs",
                                             "sub/c.obs:1 4 C D",
                                             "end sub/c.obs",
                                             "sub/a.obs:3 ",
                                             "end sub/a.obs",
                                             "m.obs:3 4 M N",
                                             "m.obs:4 @ b.obs",
                                             "b.obs:1 4 B E",
                                             "end b.obs",
                                             "end m.obs",
                                         }));
}

// AtLineStart wants the "@" as the very first character and cuts the name at the first extension:
// "@x.obs.obs" names x.obs. FirstField passes over leading blanks and takes the rest of the line,
// so the same text names x.obs.obs, and "x.obs * then y.obs" is one name, blanks included. A line
// whose "@" stands where the syntax does not look for it is a plain line, not an error.
TEST(IncludeWalk, IncludeLinesAreReadAsEachSyntaxWritesThem) {
    const struct {
        const char *line;
        IncludeSyntax syntax;
        const char *extension;
        std::string seen; // "line", "@ <name>" or "bad"
    } cases[] = {
        {"@x.obs\n", IncludeSyntax::AtLineStart, ".obs", "@ x.obs"},
        {"@x.obs\n", IncludeSyntax::FirstField, ".obs", "@ x.obs"},
        {"  @x.obs\n", IncludeSyntax::AtLineStart, ".obs", "line"},
        {"  @x.obs\n", IncludeSyntax::FirstField, ".obs", "@ x.obs"},
        {"\t@sub/x.obs\n", IncludeSyntax::FirstField, ".obs", "@ sub/x.obs"},
        {"@x.obs * then y.obs\n", IncludeSyntax::AtLineStart, ".obs", "@ x.obs"},
        {"@x.obs * then y.obs\n", IncludeSyntax::FirstField, ".obs", "@ x.obs * then y.obs"},
        {"@x.obs.obs\n", IncludeSyntax::AtLineStart, ".obs", "@ x.obs"},
        {"@x.obs.obs\n", IncludeSyntax::FirstField, ".obs", "@ x.obs.obs"},
        {"*@x.obs\n", IncludeSyntax::AtLineStart, ".obs", "line"},
        {"* @x.obs\n", IncludeSyntax::FirstField, ".obs", "line"},
        {"4 A @x.obs\n", IncludeSyntax::FirstField, ".obs", "line"},
        {"@x\n", IncludeSyntax::AtLineStart, ".obs", "bad"},
        {"  @x\n", IncludeSyntax::FirstField, ".obs", "bad"},
        {"@x.obs\n", IncludeSyntax::AtLineStart, ".cor", "bad"},
        {"@more.cor\n", IncludeSyntax::AtLineStart, ".cor", "@ more.cor"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The master is a text under a made-up path and nothing is entered, so no file is needed:
        // next() alone sorts the line and puts the folder "d/" in front of the name.
        IncludeWalk walk("d/m.obs", TextLines::fromText(c.line), {c.extension, c.syntax}, "UTF-8");
        const std::optional<IncludeStep> step = walk.next();
        ASSERT_TRUE(step);
        EXPECT_EQ(step->lineNumber, 1);
        // Each kind checks `seen` against its own form, so a line sorted wrongly fails whichever
        // branch it lands in.
        switch (step->kind) {
        case IncludeStep::Kind::Line:
            EXPECT_EQ(c.seen, "line");
            break;
        case IncludeStep::Kind::Include:
            EXPECT_EQ(c.seen, "@ " + step->name);
            EXPECT_EQ(step->path, "d/" + step->name);
            break;
        case IncludeStep::Kind::BadInclude: {
            EXPECT_EQ(c.seen, "bad");
            // A bad include line is a step, not an exception: the caller decides whether to throw
            // the error that the step builds. That error carries the file and line as fields
            // besides naming them in its message.
            const ToolError e = step->error();
            // The message quotes the line without its leading blanks. The offset 2 fits the one
            // indented bad row, "  @x"; a bad row indented otherwise would need another offset.
            EXPECT_EQ(e.what(), "Dans le fichier d/m.obs, ligne 1 : la ligne d'appel « " +
                                    withoutLineEnd(std::string_view(c.line).substr(c.line[0] == '@' ? 0 : 2)) +
                                    " » ne nomme aucun fichier " + c.extension + ".");
            EXPECT_EQ(e.file(), "d/m.obs");
            EXPECT_EQ(e.line(), 1);
            break;
        }
        case IncludeStep::Kind::End:
            // The text has one line, so a first step that ends the file means the line was lost.
            ADD_FAILURE() << "the line was not seen";
        }
    }
}

// "x.obs" and "sub/../x.obs" are two spellings of one file. Once must recognise it behind the
// second spelling, while the steps keep the path as it was built, without shortening it.
TEST(IncludeWalk, AFileNamedAgainIsWalkedEachTimeOrOnceAsAsked) {
    TempDir dir;
    dir.write("m.obs", "@x.obs\n@sub/../x.obs\n");
    dir.write("x.obs", "4 X Y\n");
    // Nothing includes this file. It makes the folder sub exist, since "sub/../x.obs" cannot be
    // opened on systems that look up each folder of a path in turn.
    dir.write("sub/y.obs", "");
    IncludeWalk everyTime = walkOf(dir, "m.obs", {".obs", IncludeSyntax::AtLineStart, IncludeRepeat::EveryTime});
    EXPECT_EQ(picture(everyTime, dir.path()),
              (std::vector<std::string>{"m.obs:1 @ x.obs", "x.obs:1 4 X Y", "end x.obs", "m.obs:2 @ sub/../x.obs",
                                        "sub/../x.obs:1 4 X Y", "end sub/../x.obs", "end m.obs"}));
    // On the second naming enter() gives false: the include line is still reported, but neither a
    // line nor an end of the file follows.
    IncludeWalk once = walkOf(dir, "m.obs", {".obs", IncludeSyntax::AtLineStart, IncludeRepeat::Once});
    EXPECT_EQ(picture(once, dir.path()),
              (std::vector<std::string>{"m.obs:1 @ x.obs", "x.obs:1 4 X Y", "end x.obs", "m.obs:2 @ sub/../x.obs",
                                        "passed sub/../x.obs", "end m.obs"}));
}

// m.obs calls l.obs, which calls sub/k.obs, which calls both of them again while they are still
// being walked. Walked every time, that would never finish, so both calls are refused. Walked
// once, they are files already seen and are passed without error. The master counts among them
// although it was never entered.
TEST(IncludeWalk, AFileIncludingItselfStopsOnlyWhenWalkedEachTime) {
    TempDir dir;
    dir.write("m.obs", "@l.obs\n* after\n");
    dir.write("l.obs", "@sub/k.obs\n4 L M\n");
    dir.write("sub/k.obs", "@../l.obs\n@../m.obs\n");
    IncludeWalk everyTime = walkOf(dir, "m.obs", {".obs"});
    // A template with two gaps, the line number first and the file name second. The paths keep
    // "sub/../" because sub/k.obs writes "../l.obs" and the name is joined to its folder as it
    // stands.
    const std::string looped = "Dans le fichier " + dir.file("sub/k.obs") + ", ligne {} : le fichier " +
                               dir.file("sub/../{}.obs") +
                               " s'appelle lui-même, directement ou par d'autres fichiers. La lecture ne "
                               "finirait pas.";
    // Fills the gaps from left to right: once the first "{}" is replaced, find() lands on the
    // second. loop("1", "l") gives "ligne 1" and "sub/../l.obs".
    const auto loop = [&](const char *line, const char *name) {
        std::string text = looped;
        text.replace(text.find("{}"), 2, line);
        text.replace(text.find("{}"), 2, name);
        return text;
    };
    // Each refusal names the line at fault; the walk goes on after it.
    EXPECT_EQ(picture(everyTime, dir.path()),
              (std::vector<std::string>{"m.obs:1 @ l.obs", "l.obs:1 @ sub/k.obs", "sub/k.obs:1 @ sub/../l.obs",
                                        "sub/k.obs:1 refused: " + loop("1", "l"), "sub/k.obs:2 @ sub/../m.obs",
                                        "sub/k.obs:2 refused: " + loop("2", "m"), "end sub/k.obs", "l.obs:2 4 L M",
                                        "end l.obs", "m.obs:2 * after", "end m.obs"}));
    // Same files, but no refusal: "passed" stands where the errors were, and the other steps are
    // unchanged.
    IncludeWalk once = walkOf(dir, "m.obs", {".obs", IncludeSyntax::AtLineStart, IncludeRepeat::Once});
    EXPECT_EQ(picture(once, dir.path()),
              (std::vector<std::string>{"m.obs:1 @ l.obs", "l.obs:1 @ sub/k.obs", "sub/k.obs:1 @ sub/../l.obs",
                                        "passed sub/../l.obs", "sub/k.obs:2 @ sub/../m.obs", "passed sub/../m.obs",
                                        "end sub/k.obs", "l.obs:2 4 L M", "end l.obs", "m.obs:2 * after",
                                        "end m.obs"}));
}

// Three includes, two of them refused. The error is placed at the include line in m.obs, not in
// the file that could not be read, and each refusal leaves the walk able to reach the next
// include.
TEST(IncludeWalk, FilesThatCannotBeReadAreRefusedWithTheLineThatNamesThem) {
    TempDir dir;
    dir.write("m.obs", "@absent.obs\n@broken.obs\n@latin.obs\n");
    // Valid UTF-8 accents together with \xFF, a byte that UTF-8 never uses. Such a mixture is
    // refused rather than read as Windows-1252.
    dir.write("broken.obs", "* caf\xC3\xA9 \xC3\xA9t\xC3\xA9 \xFF\n");
    // A lone \xE8 before an "r" is not UTF-8 either, but this file is read as Windows-1252, where
    // it is "è".
    dir.write("latin.obs", "* rep\xE8re\r\n");
    IncludeWalk walk = walkOf(dir, "m.obs", {".obs"});
    const std::string m = dir.file("m.obs");
    std::vector<std::string> errors;
    std::vector<std::string> lines;
    // Written out rather than left to picture(), as the encoding and depth of walk.current() are
    // wanted at each line, and the fields of each error.
    while (const std::optional<IncludeStep> step = walk.next()) {
        if (step->kind == IncludeStep::Kind::Line)
            lines.push_back(withoutLineEnd(step->text) + " (" + walk.current().encoding + ", depth " +
                            std::to_string(walk.current().depth) + ")");
        if (step->kind != IncludeStep::Kind::Include)
            continue;
        try {
            walk.enter();
        } catch (const ToolError &e) {
            errors.push_back(e.what());
            EXPECT_EQ(e.file(), m);
            EXPECT_EQ(e.line(), step->lineNumber);
        }
    }
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Le fichier " + dir.file("absent.obs") + " appelé à la ligne 1 de " + m + " est introuvable.");
    // Only the start of this message is fixed here, with the name, the calling line and the
    // verdict; what follows is left free.
    EXPECT_NE(errors[1].find("broken.obs appelé à la ligne 2 de " + m + " ne peut pas être décodé"), std::string::npos)
        << errors[1];
    // A file in another encoding is read in it, with its line ends as "\n".
    EXPECT_EQ(lines, (std::vector<std::string>{"* repère (WINDOWS-1252, depth 1)"}));
}

TEST(IncludeWalk, AChainOfThousandsOfFilesIsWalkedToItsEnd) {
    TempDir dir{TempDir::InMemory{}};
    // `depth` includes below the master make depth + 1 files. The master is at depth 0, so the
    // deepest file is at `depth` itself.
    const int depth = kDeepChain;
    const std::string master = writeIncludeChain(dir, "chain", depth);
    // No file of the chain is named twice, so both ways of repeating must give the same walk, and
    // enter() must be true throughout.
    for (IncludeRepeat repeat : {IncludeRepeat::EveryTime, IncludeRepeat::Once}) {
        IncludeWalk walk(master, TextLines::fromText(readAll(master)), {".obs", IncludeSyntax::AtLineStart, repeat});
        std::size_t lines = 0, ends = 0, deepest = 0;
        std::string last;
        while (const std::optional<IncludeStep> step = walk.next()) {
            // ASSERT leaves the test at the first include that is not entered, instead of
            // reporting failures by the thousand.
            if (step->kind == IncludeStep::Kind::Include)
                ASSERT_TRUE(walk.enter());
            else if (step->kind == IncludeStep::Kind::End)
                ++ends;
            else if (step->kind == IncludeStep::Kind::Line) {
                ++lines;
                deepest = std::max(deepest, step->file->depth);
                last = withoutLineEnd(step->text);
            }
        }
        EXPECT_EQ(lines, std::size_t(depth) + 1);
        // One end for each file, the master included: the walk must climb all the way back up, not
        // stop at the deepest line.
        EXPECT_EQ(ends, std::size_t(depth) + 1);
        EXPECT_EQ(deepest, std::size_t(depth));
        EXPECT_EQ(last, "4 P_last FIN 0.1 0.001 0 0 0");
    }
}

TEST(IncludeTree, EveryLineOfACoordinateTreeComesWithItsFileAndNumber) {
    TempDir dir;
    dir.write("base.cor", "1 R1 0 0 100\n@sub/a.cor\n1 R9 0 0 109\n");
    dir.write("sub/a.cor", "1 R2 0 0 101\n@b.cor\n");
    dir.write("sub/b.cor", "1 R3 0 0 102");
    dir.write("b.cor", "1 WRONG 0 0 0\n");
    std::vector<std::string> seen;
    walkIncludeTree(dir.file("base.cor"), {".cor", IncludeSyntax::AtLineStart, IncludeRepeat::EveryTime,
                                           IncludeEncoding::Platform},
                    [&](const IncludedFile &file, int number, std::string_view line) {
                        seen.push_back(shortName(file.path, dir.path()) + ":" + std::to_string(number) + " " +
                                       std::string(line));
                    });
    EXPECT_EQ(seen, (std::vector<std::string>{"base.cor:1 1 R1 0 0 100\n", "sub/a.cor:1 1 R2 0 0 101\n",
                                              "sub/b.cor:1 1 R3 0 0 102", "base.cor:3 1 R9 0 0 109\n"}));
}

// Where IncludeWalk lets its caller go on, walkIncludeTree throws at the first bad include line,
// refused file or cycle. Lines already given stay given, so a caller has to expect part of a tree
// before the error.
TEST(IncludeTree, AWalkThatCannotGoOnNamesTheFileAndTheLine) {
    const struct {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files; // base.cor first
        IncludeEncoding encoding;
        std::string faultFile;
        // Empty for a missing master, as no line calls it.
        std::optional<int> faultLine;
        std::string inMessage;
        // In "a missing include" these are R1 and the empty first line of sub/a.cor; the include
        // line itself is not given.
        int linesBefore; // lines given before the walk stopped
    } cases[] = {
        {"a missing master", {}, IncludeEncoding::Platform, "base.cor", std::nullopt, "base.cor est introuvable.", 0},
        {"a missing include",
         {{"base.cor", "1 R1 0 0 100\n@sub/a.cor\n"}, {"sub/a.cor", "\n@absent.cor\n"}},
         IncludeEncoding::Platform,
         "sub/a.cor",
         2,
         "sub/absent.cor appelé à la ligne 2 de ",
         2},
        {"an include line naming no .cor",
         {{"base.cor", "@a.obs\n"}},
         IncludeEncoding::Platform,
         "base.cor",
         1,
         "la ligne d'appel « @a.obs » ne nomme aucun fichier .cor.",
         0},
        {"a cycle",
         {{"base.cor", "@sub/a.cor\n"}, {"sub/a.cor", "1 R2 0 0 101\n@../base.cor\n"}},
         IncludeEncoding::Platform,
         "sub/a.cor",
         2,
         "s'appelle lui-même",
         1},
        {"a Latin-1 include read as UTF-8",
         {{"base.cor", "@l.cor\n"}, {"l.cor", "* rep\xE8re\n"}},
         IncludeEncoding::Platform,
         "base.cor",
         1,
         "l.cor appelé à la ligne 1 de ",
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that no file of an earlier row can stand in for one that
        // must be missing.
        TempDir dir;
        for (const auto &[name, text] : c.files)
            dir.write(name, text);
        int given = 0;
        try {
            walkIncludeTree(dir.file("base.cor"),
                            {".cor", IncludeSyntax::AtLineStart, IncludeRepeat::EveryTime, c.encoding},
                            [&](const IncludedFile &, int, std::string_view) { ++given; });
            ADD_FAILURE() << "no error";
        } catch (const ToolError &e) {
            EXPECT_EQ(shortName(e.file(), dir.path()), c.faultFile);
            EXPECT_EQ(e.line(), c.faultLine);
            EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
        }
        // Outside the try, so that the count is checked whether or not the walk threw.
        EXPECT_EQ(given, c.linesBefore);
    }
    // The same Latin-1 file is read in its own encoding when asked.
    TempDir dir;
    dir.write("base.cor", "@l.cor\n");
    dir.write("l.cor", "* rep\xE8re\n");
    std::string text;
    // With the default encoding instead of Platform, the byte \xE8 is accepted and reaches the
    // callback as UTF-8, \xC3\xA8, while file.encoding names what the file was read in.
    walkIncludeTree(dir.file("base.cor"), {".cor"},
                    [&](const IncludedFile &file, int, std::string_view line) { text += file.encoding + " " + std::string(line); });
    EXPECT_EQ(text, "WINDOWS-1252 * rep\xC3\xA8re\n");
}

// Every command of the window reads the text of its tab's editor, saved or not, character for
// character as it was loaded, and runs the very command orvane-cli runs: a record, a field
// book and an observation file edited without saving give results that follow the edit, and
// any text, however odd its characters, gives the window the files the tool writes.
#include "GuiTestSupport.h"

#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/FileSystem.h"
#include "Gui/Editor.h"

#include <QTextCursor>

#include <filesystem>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace {

// Replaces the first `from` of the tab's editor by `to`, as the user would type it: one edit.
void typeOver(FileTab *tab, const QString &from, const QString &to) {
    QTextCursor found = tab->editor->document()->find(from);
    QVERIFY2(!found.isNull(), qPrintable(from));
    found.insertText(to);
}

// An edit that leaves the text as it was: a character typed at the end, then taken back.
void touch(FileTab *tab) {
    QTextCursor end(tab->editor->document());
    end.movePosition(QTextCursor::End);
    end.insertText("x");
    end.deletePreviousChar();
}

// The files of `dir` but `source`, their folder and the dates of their writing put aside.
std::map<std::string, std::string> writtenIn(const std::string &dir, const std::string &source) {
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == source || !entry.is_regular_file())
            continue;
        std::string out;
        for (std::string line : linesWithEnds(readAll(entry.path().string()))) {
            for (std::size_t at; (at = line.find(dir)) != std::string::npos;)
                line.replace(at, dir.size(), "<dossier>");
            out += line.find("fichier créé le") != std::string::npos ? "<date>\n" : line;
        }
        files[name] = out;
    }
    return files;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines)
        out += l;
    return out;
}

} // namespace

class EditedTextTest : public QObject {
    Q_OBJECT
private slots:
    // A record, a field book and an observation file edited and not saved: each command
    // reads the edited text, and the files on disk stay as they were.
    void everyCommandFollowsTheEditedText() {
        WindowUnderTest t;
        t.replaceAnswer = true;

        // The record: its first backsight read on the staff as 1.6 instead of 1.5.
        const std::string record = fixture("conversion/line_through_turning_point.GSI");
        t.w().file_open(t.write("L.GSI", record));
        typeOver(t.current(), "331.08+00150000", "331.08+00160000");
        t.onDialog = press("carnet");
        t.w().launch_convertion_niv();
        QCOMPARE(t.current()->file_name, QString("L.carnet"));
        QVERIFY2(readAll(t.dir.file("L.carnet")).find("1.60000") != std::string::npos, "record edit lost");
        QCOMPARE(readAll(t.dir.file("L.GSI")), record);

        // The field book, in its tab: a foresight read 1.0 instead of 1.2, then reduced.
        FileTab *book = t.current();
        const std::string written = readAll(t.dir.file("L.carnet"));
        typeOver(book, "1.20000", "1.00000");
        t.onDialog = press("obs");
        t.w().launch_convertion_niv();
        QCOMPARE(t.current()->file_name, QString("L.obs"));
        const std::string obs = readAll(t.dir.file("L.obs"));
        // 1.6 - 1.0 from the backsight edited in the record and the foresight edited here.
        QVERIFY2(obs.find("0.60000") != std::string::npos, obs.c_str());
        QCOMPARE(readAll(t.dir.file("L.carnet")), written);

        // The observation file: a value edited, the closure check, the comparison and the
        // concatenation all read it.
        const std::string forwardBack = "4 A B 0.12345 0.0004 0 0 0 * RA - Total Dist : 30.00m\n"
                                        "4 B A -0.12301 0.0004 0 0 0 * RA - Total Dist : 30.00m\n";
        t.w().file_open(t.write("ar.obs", forwardBack));
        FileTab *ar = t.current();
        typeOver(ar, "0.12345", "0.19345");
        t.w().come_back();
        const std::string report = readAll(t.dir.file("ar.AR"));
        QVERIFY2(report.find("0.19345") != std::string::npos, report.c_str());
        QVERIFY2(report.find("0.12345") == std::string::npos, report.c_str());
        QVERIFY2(report.find("** Mauvais") != std::string::npos, report.c_str()); // 70.44 mm, not 0.44 "Bon"

        t.w().editor->setCurrentWidget(ar);
        t.coordinateFiles = {t.write("base.cor", "1 A 0 0 100.000\n1 B 0 0 100.193\n")};
        t.w().check_reprise();
        const std::string dn = readAll(t.dir.file("ar.dn"));
        QVERIFY2(dn.find("0.19345") != std::string::npos, dn.c_str());
        QVERIFY2(dn.find("0.45           A") != std::string::npos, dn.c_str()); // (0.19345 - 0.193) mm

        t.w().editor->setCurrentWidget(ar);
        t.w().concat_action();
        QVERIFY(readAll(t.dir.file("ar_concat.obs")).find("0.19345") != std::string::npos);
        QCOMPARE(readAll(t.dir.file("ar.obs")), forwardBack);
    }

    // Points named with a no-break space stay two points: the text the command reads is the
    // one loaded, not the editor's plain text, which would make them both "R".
    void noBreakSpacesAndOtherRareCharactersReachTheCommandAsLoaded() {
        const std::string record = "410001+?......1 \n"
                                   "110002+0000R\xC2\xA0" "1 83..08+01000000 \n"
                                   "110003+0000R\xC2\xA0" "1 32...8+02000000 331.08+00150000 \n"
                                   "110004+0000R\xC2\xA0" "2 32...8+02000000 332.08+00120000 \n";
        for (const bool edited : {false, true}) {
            WindowUnderTest t;
            t.w().file_open(t.write("nbsp.GSI", record));
            if (edited)
                touch(t.current());
            t.onDialog = press("obs");
            t.w().launch_convertion_niv();
            const std::string obs = readAll(t.dir.file("nbsp.obs"));
            QVERIFY2(obs.find("R\xC2\xA0" "1") != std::string::npos && obs.find("R\xC2\xA0" "2") != std::string::npos,
                     obs.c_str());
            QVERIFY2(t.texts().filter("même point de départ").isEmpty(), qPrintable(t.texts().join('\n')));
        }
    }

    // Records and field books with rare characters put in them at random: through the window
    // (left alone, or edited and edited back) they give exactly the files the tool gives
    // from the same file on disk.
    void theWindowWritesWhatTheToolWritesForAnyText() {
        // Characters that the editor's plain text would change or that end a line for it.
        const std::vector<std::string> rare = {"\xC2\xA0", "\v", "\f", "\x1C", "\x1D", "\x1E", "\xC2\x85",
                                               "\xE2\x80\xA8", "\t", "\r", "\r\n", " ", "\xE2\x80\xA9"};
        std::vector<std::pair<std::string, std::string>> sources; // name, bytes
        for (const char *name : {"gsi/single_run_intermediate.gsi", "gsi/double_run_station.gsi",
                                 "gsi/single_run_alternating.gsi", "conversion/line_through_turning_point.GSI",
                                 "dat/french_raar.dat", "dat/english_bf_intermediate.dat", "dat/mixed_vocabulary.dat",
                                 "carnet/hand_edited.carnet", "carnet/turning_point.carnet",
                                 "conversion/loop_on_same_point.carnet"})
            sources.emplace_back(fs::path(name).filename().string(), fixture(name));
        std::mt19937 random(20261216);
        std::vector<std::pair<std::string, std::string>> inputs;
        for (const auto &[name, bytes] : sources) {
            inputs.emplace_back(name, bytes);
            std::vector<std::string> lines = linesWithEnds(bytes);
            for (int variant = 0; variant < 14; ++variant) {
                std::vector<std::string> changed = lines;
                for (int k = 0; k < 3; ++k) {
                    std::string &line = changed[random() % changed.size()];
                    const std::string &c = rare[random() % rare.size()];
                    // Mostly in the first word (the point), else anywhere in the line.
                    const std::size_t word = std::min(line.find(' '), line.size());
                    const std::size_t at = random() % 2 ? random() % (word + 1) : random() % (line.size() + 1);
                    line.insert(std::min(at, line.size()), c);
                }
                inputs.emplace_back(name, joined(changed));
            }
        }
        std::size_t converted = 0;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const auto &[name, bytes] = inputs[i];
            const std::string format = extensionOf(name) == "carnet" ? "carnet" : extensionOf(name) == "dat" ? "DAT" : "GSI";
            // The tool: the file read from disk through a map, converted to an observation file.
            TempDir tool;
            Config config(writeConfig(tool));
            {
                RunContext run;
                run.setReading(FileReading::Mapped);
                const std::string path = tool.write(name, bytes);
                convert(loadSource(path, format, config, run), conversionPlan(format, "obs"), false, config, run);
            }
            const auto expected = writtenIn(tool.path(), name);
            converted += expected.empty() ? 0 : 1;
            // An edit changes what the editor gives back only where it shows a paragraph
            // separator of the file as a line break.
            const bool editable = bytes.find("\xE2\x80\xA9") == std::string::npos;
            for (const bool edited : {false, true}) {
                if (edited && !editable)
                    continue;
                WindowUnderTest t;
                t.saveAnswers = {Prompts::SaveAnswer::Discard};
                t.w().file_open(t.write(name, bytes));
                if (edited)
                    touch(t.current());
                t.onDialog = press("obs");
                t.w().launch_convertion_niv();
                const auto got = writtenIn(t.dir.path(), name);
                QVERIFY2(got == expected, qPrintable(QString("entrée %1 (%2)%3 : les fichiers diffèrent")
                                                         .arg(i)
                                                         .arg(QString::fromStdString(name))
                                                         .arg(edited ? ", modifiée" : "")));
            }
        }
        QVERIFY2(converted > inputs.size() / 2, "too few inputs converted to prove anything");
    }
};

ORVANE_GUI_TEST_MAIN(EditedTextTest)
#include "EditedTextTest.moc"

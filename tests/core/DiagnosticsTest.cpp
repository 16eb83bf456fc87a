// Diagnostic lines: written word for word on the run's stream, and kept for the window with
// the file being read and the line they are about, as a field. Each run is its own: two runs
// never see each other's lines.

#include "Core/Common/Diagnostics.h"
#include "Core/Common/RunContext.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

// Follows a line from the moment it is said: its first word gives its severity, the text goes to
// the stream of its own run, and a record is kept with the source and line number in force. The
// cases give a RunContext a string stream, or use a CapturedDiagnostics, then compare the written
// text with the kept records. Later cases cover the bound on kept records, lines gathered in a
// SaidLines and replayed into a run, and the progress reports through which a cancellation takes
// effect.
TEST(Diagnostics, SeverityFromTheFirstWord) {
    using S = Diagnostic::Severity;
    const struct {
        const char *text;
        S severity;
    } cases[] = {
        {"WARNING : Il manque un numéro de point!!", S::Warning},
        {"WARNING ! avant 1 et arrière 2 : pas le même point ! nouveau cheminement", S::Warning},
        {"ERROR : Aucune dénivelée calculable, 0 portée dans ce cheminement !", S::Error},
        {"ERROR ! La ligne n'est pas une dénivelée. Lecture impossible.", S::Error},
        {"Erreur à la lecture de la ligne :  x", S::Error},
        {"Type de cheminement : RAAR", S::Information},
        {"Pas d'altitude associée au point R1 a priori", S::Information},
        {" WARNING indented", S::Information},
    };
    // The word must open the text: a blank before WARNING is enough to make the line Information.
    // ERROR and Erreur both give Error.
    for (const auto &c : cases)
        EXPECT_EQ(severityOf(c.text), c.severity) << c.text;
}

TEST(Diagnostics, KeptLinesStillGoToTheStreamWordForWord) {
    std::ostringstream stream;
    RunContext run(&stream);
    // Said before setSource, so its record has an empty file name; the next one carries /d/L.dat.
    run.say("Type de cheminement : RAAR");
    run.setSource("/d/L.dat");
    run.say("WARNING : ligne 4 ignorée : champ de type vide", 4);
    run.say("WARNING : mot 110012 sans donnée lisible : ignoré", 17);
    run.say("ERROR : Aucune dénivelée calculable, 0 portée dans ce cheminement !");

    EXPECT_EQ(stream.str(), "Type de cheminement : RAAR\n"
                            "WARNING : ligne 4 ignorée : champ de type vide\n"
                            "WARNING : mot 110012 sans donnée lisible : ignoré\n"
                            "ERROR : Aucune dénivelée calculable, 0 portée dans ce cheminement !\n");
    const std::vector<Diagnostic> &d = run.collected().diagnostics();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].file, "");
    EXPECT_EQ(d[0].severity, Diagnostic::Severity::Information);
    EXPECT_EQ(d[1].file, "/d/L.dat");
    EXPECT_EQ(d[1].line, 4);
    EXPECT_EQ(d[2].line, 17);
    // A line named in the text is not read back out of it: only the field counts.
    EXPECT_EQ(d[3].line, std::nullopt);
    EXPECT_EQ(run.collected().warningCount(), 2u);
    EXPECT_EQ(run.collected().errorCount(), 1u);
    EXPECT_TRUE(run.collected().hasNews());
}

TEST(Diagnostics, TwoRunsNeverSeeEachOthersLines) {
    std::ostringstream first, second;
    RunContext a(&first);
    RunContext b(&second);
    a.say("WARNING : avant");
    b.say("WARNING : ailleurs");
    // A line noted for the window is not written on the stream.
    a.note({Diagnostic::Severity::Error, "Ligne 2 : valeur illisible", "/d/c.carnet", 2});
    EXPECT_EQ(first.str(), "WARNING : avant\n");
    EXPECT_EQ(second.str(), "WARNING : ailleurs\n");
    EXPECT_EQ(a.collected().diagnostics().size(), 2u);
    EXPECT_EQ(a.collected().errorCount(), 1u);
    EXPECT_EQ(b.collected().diagnostics().size(), 1u);
    RunContext quiet;
    EXPECT_FALSE(quiet.collected().hasNews());
}

TEST(Diagnostics, ARunKeepsABoundedNumberOfLinesAndCountsTheRest) {
    std::ostringstream stream;
    // The bound is three records. Ten warnings and one error make eleven lines, so 11 - 3 = 8 are
    // counted as dropped.
    RunContext run(&stream, 3);
    for (int i = 1; i <= 10; ++i)
        run.say("WARNING : ligne " + std::to_string(i) + " ignorée : champ de type vide", i);
    run.say("ERROR : fin");
    const DiagnosticCollector &collected = run.collected();
    EXPECT_EQ(collected.diagnostics().size(), 3u);
    EXPECT_EQ(collected.diagnostics().back().line, 3);
    EXPECT_EQ(collected.droppedCount(), 8u);
    // Counted all the same: the status bar tells how many there were.
    EXPECT_EQ(collected.warningCount(), 10u);
    EXPECT_EQ(collected.errorCount(), 1u);
    EXPECT_EQ(CapturedDiagnostics().lines().size(), 0u);
    const std::string text = stream.str();
    // The bound touches the records alone: all 10 + 1 = 11 lines still reach the stream.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
}

TEST(Diagnostics, LinesKeptOnAnotherThreadAreSaidLaterWithTheirLine) {
    CapturedDiagnostics run;
    SaidLines said;
    // Applies to lines said without a number of their own: the first record gets 12, while the 3
    // given with the second wins over it.
    said.setLine(12);
    said.say("WARNING : mot 110012 sans donnée lisible : ignoré");
    said.say("WARNING : ligne 3 ignorée : champ de type vide", 3);
    // Moves the lines out and leaves said empty. They reach the run at sayTo, in the order they
    // were said.
    SaidLines taken = said.take();
    EXPECT_TRUE(said.empty());
    taken.sayTo(run);
    EXPECT_EQ(run.lines(), (std::vector<std::string>{"WARNING : mot 110012 sans donnée lisible : ignoré",
                                                     "WARNING : ligne 3 ignorée : champ de type vide"}));
    EXPECT_EQ(run.collected().diagnostics()[0].line, 12);
    EXPECT_EQ(run.collected().diagnostics()[1].line, 3);

    // A reader taking the lines of a file says what it says about the line it is at.
    LineSink at(run, 40);
    at.say("WARNING ! avant A et arrière B : pas le même point ! nouveau cheminement");
    // With the line cleared, what follows concerns the file as a whole and its record has no line
    // number.
    at.setLine(std::nullopt);
    at.say("WARNING : aucune lecture reconnue dans le fichier x.GSI");
    EXPECT_EQ(run.collected().diagnostics()[2].line, 40);
    EXPECT_EQ(run.collected().diagnostics()[3].line, std::nullopt);
}

TEST(Diagnostics, ProgressIsReportedAndACancellationEndsTheNextReport) {
    RunContext run;
    std::vector<std::size_t> seen;
    run.setProgressListener([&](ProgressStage, std::size_t done, std::size_t) { seen.push_back(done); });
    // Steps that are multiples of 4096 reach the listener, starting with 0; the next one, 12288,
    // lies past the 10000 steps.
    for (std::size_t i = 0; i < 10000; ++i)
        run.progressEvery(ProgressStage::Reading, i, 10000);
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 4096, 8192}));
    // Cancelling raises a request and throws nothing here; the exception comes out of the next
    // progress call, in the code doing the work.
    run.cancel();
    EXPECT_TRUE(run.cancelRequested());
    EXPECT_THROW(run.progress(ProgressStage::Writing, 1, 2), CommandCancelled);
}

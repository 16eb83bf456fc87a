// Diagnostic lines: written word for word on the diagnostic stream, and collected for the
// window with the file being read, the line they name, and the files a command wrote.

#include "Core/Common/Diagnostics.h"

#include "Core/Common/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(Diagnostics, LineNumberNamedInTheText) {
    const struct {
        const char *text;
        std::optional<int> line;
    } cases[] = {
        {"WARNING : ligne 12 ignorée : champ de type vide", 12},
        {"Ligne 3 : valeur illisible", 3},
        {"valeur illisible à la ligne 7.", 7},
        {"ligne 5, colonne 2", 5},
        // No number after the word, or a word that is not "ligne".
        {"WARNING ! arrière R1 : nivellement simple et double dans la même ligne ! nouveau cheminement",
         std::nullopt},
        {"Erreur à la lecture de la ligne :  12 34", std::nullopt},
        {"Pas de ligne arrière dans le cheminement 3.", std::nullopt},
        {"lignes 4 à 6", std::nullopt},
        {"aligne 4", std::nullopt},
        // Not a line number: a decimal, a name, zero, a number too large for a file.
        {"ligne 12.5", std::nullopt},
        {"ligne 12a", std::nullopt},
        {"ligne 0", std::nullopt},
        {"ligne 99999999999", std::nullopt},
        // The first line number named.
        {"ligne x, puis ligne 9", 9},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lineNumberIn(c.text), c.line) << c.text;
}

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
    for (const auto &c : cases)
        EXPECT_EQ(severityOf(c.text), c.severity) << c.text;
}

TEST(Diagnostics, CollectedLinesStillGoToTheStreamWordForWord) {
    CapturedDiagnostics out;
    DiagnosticCollector collected;
    diag("Type de cheminement : RAAR");
    setDiagnosticSource("/d/L.dat");
    diag("WARNING : ligne 4 ignorée : champ de type vide");
    diag("WARNING : mot 110012 sans donnée lisible : ignoré", 17);
    diag("ERROR : Aucune dénivelée calculable, 0 portée dans ce cheminement !");

    EXPECT_EQ(out.text(), "Type de cheminement : RAAR\n"
                          "WARNING : ligne 4 ignorée : champ de type vide\n"
                          "WARNING : mot 110012 sans donnée lisible : ignoré\n"
                          "ERROR : Aucune dénivelée calculable, 0 portée dans ce cheminement !\n");
    const std::vector<Diagnostic> &d = collected.diagnostics();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].file, "");
    EXPECT_EQ(d[0].severity, Diagnostic::Severity::Information);
    EXPECT_EQ(d[1].file, "/d/L.dat");
    EXPECT_EQ(d[1].line, 4);
    EXPECT_EQ(d[2].line, 17); // given by the reader, not named in the text
    EXPECT_EQ(d[3].line, std::nullopt);
    EXPECT_EQ(collected.warningCount(), 2u);
    EXPECT_EQ(collected.errorCount(), 1u);
    EXPECT_TRUE(collected.hasNews());
}

TEST(Diagnostics, NestedCollectorsEachSeeTheLinesSaidWhileTheyLive) {
    CapturedDiagnostics out;
    DiagnosticCollector outer;
    diag("WARNING : avant");
    {
        DiagnosticCollector inner;
        diag("WARNING : pendant");
        noteDiagnostic({Diagnostic::Severity::Error, "Ligne 2 : valeur illisible", "/d/c.carnet", 2});
        EXPECT_EQ(inner.diagnostics().size(), 2u);
        EXPECT_EQ(inner.errorCount(), 1u);
    }
    diag("WARNING : après");
    EXPECT_EQ(outer.diagnostics().size(), 4u);
    EXPECT_EQ(outer.warningCount(), 3u);
    // A line noted for the window is not written on the stream.
    EXPECT_EQ(out.lines(),
              (std::vector<std::string>{"WARNING : avant", "WARNING : pendant", "WARNING : après"}));
}

TEST(Diagnostics, NothingCollectedWithoutACollector) {
    CapturedDiagnostics out;
    { DiagnosticCollector ended; }
    diag("WARNING : personne n'écoute");
    DiagnosticCollector later;
    EXPECT_TRUE(later.diagnostics().empty());
    EXPECT_FALSE(later.hasNews());
    EXPECT_EQ(out.lines(), std::vector<std::string>{"WARNING : personne n'écoute"});
}

TEST(Diagnostics, ACollectorKeepsABoundedNumberOfLinesAndCountsTheRest) {
    CapturedDiagnostics out;
    DiagnosticCollector collected(3);
    for (int i = 1; i <= 10; ++i)
        diag("WARNING : ligne " + std::to_string(i) + " ignorée : champ de type vide");
    diag("ERROR : fin");
    EXPECT_EQ(collected.diagnostics().size(), 3u);
    EXPECT_EQ(collected.diagnostics().back().line, 3);
    EXPECT_EQ(collected.droppedCount(), 8u);
    // Counted all the same: the status bar tells how many there were.
    EXPECT_EQ(collected.warningCount(), 10u);
    EXPECT_EQ(collected.errorCount(), 1u);
    EXPECT_EQ(out.lines().size(), 11u);
}

TEST(Diagnostics, FilesWrittenDuringACommandAreRecorded) {
    TempDir dir;
    DiagnosticCollector collected;
    writeFileAtomically(dir.file("a.carnet"), "x\n");
    {
        // A write that fails before its commit records nothing.
        AtomicFile abandoned(dir.file("b.obs"));
        abandoned.write("y\n");
    }
    AtomicFile f(dir.file("c.obs"));
    f.write("z\n");
    f.commit();
    EXPECT_EQ(collected.writtenFiles(), (std::vector<std::string>{dir.file("a.carnet"), dir.file("c.obs")}));
    EXPECT_TRUE(collected.diagnostics().empty());
    EXPECT_TRUE(collected.hasNews());
}

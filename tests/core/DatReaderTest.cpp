// The DAT leveling reader (DiNi M5 records in the level's French/German words).
#include "Core/Common/Errors.h"
#include "Core/Formats/DAT/DAT.h"
#include "Core/Formats/DAT/DATline.h"
#include "ReaderTestHelpers.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace readertest;

// One M5 line: address, type field, reading, distance and altitude fields.
std::string m5(const std::string &typeField, const std::string &f4 = "", const std::string &f5 = "",
               const std::string &f6 = "") {
    // The counter is shared by all the tests of this file and is never reset. The operands of +
    // may also be evaluated in any order, so addresses need not rise along a record and no
    // expected value can depend on them.
    static int adr = 0;
    return fmt::format("For M5|Adr {:>5}|{:<30}|{:<22}|{:<22}|{:<22}| \n", ++adr, typeField, f4, f5, f6);
}
std::string Start(const std::string &type) {
    // The type is the word that follows "Chem.", and it is passed on as given, so a type the
    // reader does not handle, such as RAR, can be tested too.
    return m5("TO  Debut du Chem. " + type + "     7");
}
std::string kd1(const std::string &pt) {
    return fmt::format("KD1 {:>10}      09:02:151   7", pt);
}
std::string Lr(const std::string &pt, const std::string &v, const std::string &d = "10.000") {
    // Values are passed as text so that the record holds exactly the decimals given. With the
    // default distance on both sides a station adds nothing to the distance balance; tests of the
    // balance pass their own.
    return m5(kd1(pt), "Lr " + v + " m", "HD " + d + " m");
}
std::string Lv(const std::string &pt, const std::string &v, const std::string &d = "10.000") {
    return m5(kd1(pt), "Lv " + v + " m", "HD " + d + " m");
}
std::string Z(const std::string &pt, const std::string &alt) {
    return m5(kd1(pt), "", "", "Z " + alt + " m");
}

TEST(DatReader, TraversesOfARecord) {
    struct Case {
        const char *what;
        std::string record;
        Strings expected;
        Strings diags;
    };
    // In the case with foresight 7 and backsight 8, the start line and the mismatch both call for
    // a new traverse, yet only two are expected: a traverse left without a station is not kept. In
    // the case with two foresights the later one wins, so A->2 replaces A->1 and does not add to
    // it.
    const std::vector<Case> cases = {
        {"no traverse start: one RA traverse",
         Z("A", "10.0") + Lr("A", "1.5") + Lv("1", "0.5") + Lr("1", "1.4") + Lv("B", "0.4"),
         {"RA: A->1, 1->B"},
         {}},
        {"every start opens a traverse",
         Start("RA") + Lr("A", "1.5") + Lv("1", "0.5") + Start("RA") + Lr("1", "1.4") + Lv("B", "0.4"),
         {"RA: A->1", "RA: 1->B"},
         {"Type de cheminement : RA", "Type de cheminement : RA"}},
        {"another traverse type keeps its type, its foresights are not recorded",
         Start("RAR") + Lr("A", "1.5") + Lv("1", "0.5") + Lr("1", "1.4"),
         {"RAR: A->?, 1->?"},
         {"Type de cheminement : RAR", "Le type de portée RAR n'est pas pris en compte.",
          "WARNING : lecture avant 1 ignorée dans un cheminement RAR"}},
        {"a foresight given twice keeps the later one and names the first",
         Lr("A", "1.5") + Lv("1", "0.5") + Lv("2", "0.6"),
         {"RA: A->2"},
         {"WARNING ! Lecture avant 1 remplacée par la lecture avant 2 : première lecture abandonnée"}},
        {"a backsight on another point than the foresight before it, in a traverse starting with a foresight",
         Lr("A", "1.5") + Lv("1", "0.5") + Start("RA") + Lv("7", "0.4") + Lr("8", "1.4"),
         {"RA: A->1", "RA: 8->7"},
         {"Type de cheminement : RA",
          "WARNING ! avant 7 et arrière 8 : pas le même point ! nouveau cheminement"}},
        {"a reading whose unit is neither the metre nor the foot is ignored and named",
         Lr("A", "1.5") + m5(kd1("1"), "Lv 0.5 mm", "HD 10.000 m") + Lv("2", "0.5"),
         {"RA: A->2"},
         {"WARNING : lecture 1 ignorée : unité autre que le mètre"}},
        {"other type words are passed over silently",
         Lr("A", "1.5") + m5("KD2 1 2 7", "Db 1.0 m", "Df 1.0 m", "") + m5("XYZ") + Lv("1", "0.5"),
         {"RA: A->1"},
         {}},
    };
    for (const Case &c : cases) {
        const ParsedDat p = parseDat(c.record);
        EXPECT_EQ(traverses(p.content), c.expected) << c.what;
        // The messages are compared even when none is expected, so a line that should be passed
        // over silently fails its case if it is reported.
        EXPECT_EQ(p.diags, c.diags) << c.what;
    }
}

TEST(DatReader, DoubleRunTraverse) {
    // The readings of the first station differ slightly, 1.50000 and 1.50012 back, 0.50000 and
    // 0.50010 fore. Each of the four slots can thus be told apart, and a swap of first and second
    // reading would show.
    const ParsedDat p = parseDat(Start("RAAR") + Z("A", "10.00000") + Lr("A", "1.50000", "10.0") +
                           Lv("1", "0.50000", "11.0") + Lv("1", "0.50010", "11.5") +
                           Lr("A", "1.50012", "10.5") + Z("1", "11.00006") + Lr("1", "1.40000") +
                           Lv("B", "0.40000") + Lv("B", "0.40002") + Lr("1", "1.40004") + Z("B", "12.00007"));
    ASSERT_EQ(traverses(p.content), Strings{"RAAR: A->1, 1->B"});
    const PorteeNiv &s = p.content.listeCheminements[0].portees[0];
    EXPECT_EQ(s.type, "RAAR");
    EXPECT_TRUE(s.checkifvalid());
    EXPECT_DOUBLE_EQ(s.lectArr.lectureMire, 1.5);
    EXPECT_DOUBLE_EQ(s.lectAvt.lectureMire, 0.5);
    EXPECT_DOUBLE_EQ(s.lectAvt2->lectureMire, 0.5001);
    EXPECT_DOUBLE_EQ(s.lectArr2->lectureMire, 1.50012);
    EXPECT_EQ(s.lectAvt2->typeObs, "Foresight");
    EXPECT_EQ(s.lectArr2->typeObs, "Backsight");
    EXPECT_EQ(s.altiDep->idPt, "A");
    EXPECT_EQ(s.recap.idPt, "1");
    // The altitude is taken from the Z line and not computed again. The mean readings would give
    // 10 + 1.50006 - 0.50005 = 11.00001.
    EXPECT_DOUBLE_EQ(*s.recap.alti, 11.00006);
    // Back minus fore distances of the station: 10 - 11 - 11.5 + 10.5.
    EXPECT_DOUBLE_EQ(s.recap.ddist->toDouble(), -2.0);
    EXPECT_EQ(p.content.listeCheminements[0].portees[1].recap.idPt, "B");
    EXPECT_EQ(p.diags, Strings{"Type de cheminement : RAAR"});
}

TEST(DatReader, IncompleteDoubleRunStationIsLeftOut) {
    // Station A lacks its second foresight and is dropped, so the traverse starts at 1. Station B
    // to C is cut short by the end of the record, which shows that the last station is also
    // checked when no line follows it.
    const ParsedDat p =
        parseDat(Start("RAAR") + Lr("A", "1.5") + Lv("1", "0.5") + Lr("A", "1.5") + Lr("1", "1.4") +
              Lv("B", "0.4") + Lv("B", "0.4") + Lr("1", "1.4") + Lr("B", "1.3") + Lv("C", "0.3"));
    EXPECT_EQ(traverses(p.content), Strings{"RAAR: 1->B"});
    EXPECT_EQ(p.diags,
              (Strings{"Type de cheminement : RAAR",
                       "WARNING ! Portée double arrière A et avant 1 incomplète : portée abandonnée",
                       "WARNING ! Portée double arrière B et avant C incomplète : portée abandonnée"}));
}

TEST(DatReader, DistanceBalanceRunsOverTheWholeRecord) {
    // The first station brings the balance to 10 - 12.5 = -2.5. The second start line does not
    // reset it: the next station adds 20 - 19 and ends at -1.5.
    const ParsedDat p = parseDat(Start("RA") + Z("A", "10.0") + Lr("A", "1.5", "10.0") + Lv("1", "0.5", "12.5") +
                           Z("1", "11.0") + Start("RA") + Z("1", "11.0") + Lr("1", "1.5", "20.0") +
                           Lv("2", "0.5", "19.0") + Z("2", "12.0"));
    ASSERT_EQ(p.content.listeCheminements.size(), 2u);
    const PorteeNiv &first = p.content.listeCheminements[0].portees[0];
    EXPECT_EQ(*first.altiDep->ddist, Number::whole(0));
    EXPECT_EQ(*first.recap.ddist, Number::decimal(-2.5));
    const PorteeNiv &second = p.content.listeCheminements[1].portees[0];
    EXPECT_EQ(*second.altiDep->ddist, Number::decimal(-2.5));
    EXPECT_EQ(*second.recap.ddist, Number::decimal(-1.5));
    EXPECT_FALSE(first.recap.sumdist);
}

TEST(DatReader, ReadingsTakeTheDeviationOfTheSettingsFileAsItIsOnDisk) {
    TempDir dir;
    Config config(writeConfig(dir, {{"ref_stdv", 0.5}}));
    DAT dat(dir.write("ligne.DAT", Lr("A", "1.5") + Lv("1", "0.5")), config);
    CapturedDiagnostics diags;
    dat.parse_niv(diags);
    const PorteeNiv &s = dat.contenu_niv->listeCheminements.at(0).portees.at(0);
    // The setting is divided by 1000, so 0.5 becomes 0.0005 for backsight and foresight alike.
    EXPECT_DOUBLE_EQ(s.lectArr.stdDev, 0.0005);
    EXPECT_DOUBLE_EQ(s.lectAvt.stdDev, 0.0005);
    EXPECT_EQ(nbMesuresText(s.lectArr.nbMesures), "nan");
    // The settings dialog rewrote the file: the next parse reads it again.
    writeConfig(dir, {{"ref_stdv", 2}});
    // The same reader and the same Config are used again, so the new value can come only from the
    // file. The span is looked up afresh because the second parse replaces the content to which s
    // refers. Were the traverses appended instead, the first would still show 0.0005.
    dat.parse_niv(diags);
    EXPECT_DOUBLE_EQ(dat.contenu_niv->listeCheminements.at(0).portees.at(0).lectArr.stdDev, 0.002);
}

TEST(DatReader, SummaryLines) {
    // Two altitude lines follow the station. The one for point 1 is in mm and leaves the altitude
    // empty without a message. The one for point 9 does not match the last foresight, so it is
    // dropped with a warning and the summary keeps point 1.
    const ParsedDat p = parseDat(Z("A", "10.0") + Lr("A", "1.5") + Lv("1", "0.5") +
                           m5(kd1("1"), "", "", "Z 36.0 mm") + Z("9", "3.0"));
    const PorteeNiv &s = p.content.listeCheminements.at(0).portees.at(0);
    EXPECT_EQ(s.recap.idPt, "1");
    EXPECT_FALSE(s.recap.alti);
    EXPECT_EQ(
        p.diags,
        Strings{"WARNING ! Dernière lecture 1 et récapitulatif 9 : pas le même point ! Recap abandonné"});
}

TEST(DatReader, Comments) {
    struct Case {
        std::string line;
        std::string written;
    };
    // A comment is written without the bars, with runs of spaces reduced to one. The leading KD1
    // or TO goes, and so does the 7 that ends the type field, while the point name, the time and
    // the readings stay.
    const std::vector<Case> cases = {
        {"For M5|Adr    12|KD1       101#####     09:03:441   7|Lv        0.98765 m   |HD          6.307 m   "
         "|          "
         "            | \n",
         "101##### 09:03:441 Lv 0.98765 m HD 6.307 m"},
        {"# remarque   de  l'opérateur |  deux |\n", "# remarque de l'opérateur deux"},
        {"For M5|Adr     1|TO  chantier.dat               |                      |                      |    "
         "   "
         "               | \n",
         "chantier.dat"},
    };
    for (const Case &c : cases) {
        const ParsedDat p = parseDat(c.line);
        // Only the first message is compared, because a record without readings also gets the
        // closing warning that nothing was recognised.
        EXPECT_EQ(p.diags.at(0), c.written);
        EXPECT_TRUE(p.content.listeCheminements.empty());
        DATline line;
        CapturedDiagnostics diags;
        line.readDATline(c.line, diags);
        EXPECT_EQ(line.type, "commentaire");
        EXPECT_EQ(line.commentaires, c.written);
    }
}

TEST(DatReader, LinesTooShortForTheirKindArePassedOver) {
    struct Case {
        std::string line;
        std::string why;
    };
    // Fields are found by their bars and not by column, so these short lines are enough to reach
    // each check. A distance in mm gets the same message as one without a unit or one that is
    // missing.
    const std::vector<Case> cases = {
        {"For M5|Adr 2\n", "moins de trois champs séparés par « | »"},
        {"For M5|Adr 2|   |\n", "champ de type vide"},
        {"For M5|Adr 2|TO Debut du|\n", "début de cheminement sans type"},
        {"For M5|Adr 2|TO Start-Line|\n", "début de ligne sans méthode"},
        {"For M5|Adr 2|KD1|Lv 0.5 m|HD 1.0 m|\n", "mesure sans nom de point"},
        {"For M5|Adr 2|KD1 5 7|Lv 0.5|HD 1.0 m|\n", "lecture sans valeur ou sans unité"},
        {"For M5|Adr 2|KD1 5 7|Lv 0.5 m|HD 1.0|\n", "lecture sans distance en mètres"},
        {"For M5|Adr 2|KD1 5 7|Lv 0.5 m|HD 1.0 mm|\n", "lecture sans distance en mètres"},
        {"For M5|Adr 2|KD1 5 7|Lv 0.5 m\n", "lecture sans distance en mètres"},
        {"For M5|Adr 2|KD1 5 7|||Z 10.0|\n", "altitude sans valeur ou sans unité"},
    };
    for (const Case &c : cases) {
        // The line stands between a backsight and a foresight that still make their span.
        const ParsedDat p = parseDat(Lr("A", "1.5") + c.line + Lv("1", "0.5"));
        EXPECT_EQ(traverses(p.content), Strings{"RA: A->1"}) << c.line;
        // The number is the position of the line in the record. A warning does not stop the parse:
        // the readings on both sides still join into A->1.
        const Strings expected = {"WARNING : ligne 2 ignorée : " + c.why};
        EXPECT_EQ(p.diags, expected) << c.line;
    }
}

TEST(DatReader, LinesWithoutAKindArePassedOverSilently) {
    for (const std::string line :
         {"For M5|Adr 2|KD1 5 7|||\n", "For M5|Adr 2|KD1 5 7|Sh 0.1 m|dz 0.1 m|   |\n",
          "For M5|Adr 2|KD1 5 7\n", "     \n"}) {
        TempDir dir;
        Config config(writeConfig(dir));
        DAT dat(dir.write("ligne.DAT", ""), config);
        // The lines are handed over directly and the file on disk is empty, so the span A->1 can
        // come only from this content.
        dat.setCurrentContent(TextLines({Lr("A", "1.5"), line, Lv("1", "0.5")}));
        CapturedDiagnostics diags;
        dat.parse_niv(diags);
        EXPECT_EQ(traverses(*dat.contenu_niv), Strings{"RA: A->1"}) << line;
        EXPECT_EQ(diags.text(), "") << line;
    }
}

TEST(DatReader, NumberThatDoesNotReadFailsTheParse) {
    struct Case {
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"For M5|Adr 2|KD1 5 7|Lv 0,5 m|HD 1.0 m|\n", "Ligne 3 : « 0,5 » n'est pas un nombre."},
        {"For M5|Adr 2|KD1 5 7|Lv 0.5 m|HD 1.O m|\n", "Ligne 3 : « 1.O » n'est pas un nombre."},
        {"For M5|Adr 2|KD1 5 7|||Z 1O.0 m|\n", "Ligne 3 : « 1O.0 » n'est pas un nombre."},
    };
    for (const Case &c : cases) {
        TempDir dir;
        Config config(writeConfig(dir));
        DAT dat(dir.write("ligne.DAT", Lr("A", "1.5") + "\n" + c.line), config);
        CapturedDiagnostics diags;
        try {
            dat.parse_niv(diags);
            // Reached only when nothing was thrown. A malformed number ends the whole parse,
            // whereas a line that is too short is skipped with a warning.
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const ValueError &e) {
            EXPECT_EQ(e.what(), c.message);
        }
        // After the error the content stays unset, so the backsight already read is not left
        // behind as a partial result.
        EXPECT_FALSE(dat.contenu_niv);
    }
}

TEST(DatReader, RecordWithoutReadingsSaysSo) {
    for (const std::string &record : {std::string(), Z("A", "10.0") + m5("TO  Fin du Chem.")}) {
        TempDir dir;
        Config config(writeConfig(dir));
        const std::string path = dir.write("vide.DAT", record);
        DAT dat(path, config);
        CapturedDiagnostics diags;
        dat.parse_niv(diags);
        // The content is set but holds no traverse, unlike after a malformed number, where it is
        // not set at all. Callers must therefore test for an empty list as well.
        EXPECT_TRUE(dat.contenu_niv->listeCheminements.empty());
        const std::string expected = "WARNING : aucune lecture reconnue dans le fichier " + path;
        // The warning comes last, after comments such as the end of the traverse, since it can be
        // decided only once all the lines are read.
        EXPECT_EQ(diags.lines().back(), expected);
        EXPECT_EQ(dat.notices, Strings{expected});
    }
}

TEST(DatReader, ParseOfTheTopometricSideIsNotImplemented) {
    TempDir dir;
    Config config(writeConfig(dir));
    DAT dat(dir.write("ligne.DAT", Lr("A", "1.5")), config);
    CapturedDiagnostics diags;
    dat.parse(diags);
    EXPECT_EQ(diags.lines(), Strings{"Non implémenté"});
    // The record holds a backsight, yet parse leaves the leveling content unset. Only parse_niv
    // fills it.
    EXPECT_FALSE(dat.contenu_niv);
}

} // namespace

#pragma once

#include "Core/Common/Diagnostics.h"
#include "Core/Common/Text.h"
#include "Core/Nivellement/ObservationNiv.h"
#include "Core/Nivellement/RecapitulatifNiv.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of a DiNi M5 record: fields separated by "|", words inside a field separated
// by white space. Readings and line starts are understood in the French/German words of
// the level ("Lr", "Lv", "TO Debut ...") and in its English ones ("Rb", "Rf", "Rz",
// "TO Start-Line <method>").
class DATline {
public:
    // "nouvChem", "alti", "lecture", "commentaire", or nothing for a line passed over.
    std::optional<std::string> type;
    std::optional<std::string> nom_pt;
    // "arrière", "avant" or "intermédiaire".
    std::optional<std::string> type_lecture;
    std::optional<double> lecture;
    std::optional<double> distance;
    std::optional<double> altitude;
    // Traverse type of a "nouvChem" line: the type word of a French/German start, or
    // "RA"/"RAAR" for an English method.
    std::optional<std::string> type_cheminement;
    // The method or type word as the line writes it.
    std::optional<std::string> methode;
    // English alternating methods (aBF, aBFFB, aBFBF): every second station is measured
    // foresight first.
    bool alternee = false;
    std::string commentaires;
    bool commentaire_manuel = false;
    // A reading, distance or altitude of the line was given in feet ("ft"), now in metres.
    bool enPieds = false;

    // Reads one line. A number that does not read, or cannot stand for what it measures,
    // and a point name that could not stand in a column of the field book throw ValueError
    // naming the text and `lineNumber`; a line too short for its kind is passed over with one
    // diagnostic line. Values in metres ("m") are taken as they are, in feet ("ft") converted
    // to metres; a value in another unit is left out.
    void readDATline(std::string_view line, DiagnosticSink &out, int lineNumber = 0);

    // Gathers the words of a comment line into `commentaires` and writes them out.
    void litCommentaires(const std::vector<std::string> &fields, DiagnosticSink &out);
    void ajoutCommentaire(const std::string &text);

    // The line as a summary, or as a reading whose kind is "Backsight" for "arrière",
    // "Foresight" for "avant" and "Intermediate" for "intermédiaire".
    RecapitulatifNiv parseToRecapitulatifNiv() const &;
    ObservationNiv parseToObservationNiv() const &;
    // The same, the point name and comments moved out of the line.
    RecapitulatifNiv parseToRecapitulatifNiv() &&;
    ObservationNiv parseToObservationNiv() &&;

private:
    void passOver(DiagnosticSink &out, int lineNumber, const std::string &why);
    // The value of a word in metres, by its unit word; nothing for another unit.
    std::optional<double> lengthValue(std::string_view value, std::string_view unit, Measure what,
                                      int lineNumber);
    void checkPointName(int lineNumber) const;
};

#pragma once

#include "Core/Common/Number.h"

#include <optional>
#include <string>
#include <variant>

// Count of measurements of a reading: the field book's column text, or the level's number.
using NbMesures = std::variant<std::string, Number>;

// Text of a count as the field book prints it: a text verbatim, a number in shortest form.
std::string nbMesuresText(const NbMesures &n);

// One staff reading.
class ObservationNiv {
public:
    std::optional<std::string> idPt;    // point the staff stands on
    std::optional<std::string> typeObs; // "Backsight", "Foresight", "Intermediate", "B2", "F2"
    double lectureMire = 0;             // value read on the staff, metres
    double distance = 0;                // level to staff, metres
    NbMesures nbMesures = std::string("nan");
    double stdDev = 0; // deviation reported by the level, metres
    std::string comment;

    // A reading slot is filled exactly when its reading names a point.
    bool isFilled() const { return idPt.has_value(); }

    const std::optional<std::string> &getIdPt() const { return idPt; }
    const std::optional<std::string> &getTypeObs() const { return typeObs; }
    double getLectureMire() const { return lectureMire; }
    double getDistance() const { return distance; }
    const NbMesures &getNbMesures() const { return nbMesures; }
    double getStdDev() const { return stdDev; }
    const std::string &getComment() const { return comment; }

    void setIdPt(std::optional<std::string> v) { idPt = std::move(v); }
    void setTypeObs(std::optional<std::string> v) { typeObs = std::move(v); }
    void setLectureMire(double v) { lectureMire = v; }
    void setDistance(double v) { distance = v; }
    void setNbMesures(NbMesures v) { nbMesures = std::move(v); }
    void setStdDev(double v) { stdDev = v; }
    void setComment(std::string v) { comment = std::move(v); }
};

#pragma once

// Small builders shared by the leveling model, height difference and reduction tests.

#include "Core/Nivellement/CheminementNiv.h"
#include "Core/Nivellement/Denivelee.h"
#include "Core/Nivellement/PorteeNiv.h"

#include <optional>
#include <string>
#include <vector>

namespace nivtest {

inline ObservationNiv reading(std::optional<std::string> id, double lecture = 1.0, double distance = 30.0,
                              double stdDev = 0.0001) {
    ObservationNiv o;
    o.idPt = std::move(id);
    o.lectureMire = lecture;
    o.distance = distance;
    o.stdDev = stdDev;
    return o;
}

// A reading of a given kind, as a reader or the field book makes it.
inline ObservationNiv typedReading(const std::string &id, const std::string &kind, double value,
                                   double distance = 10, NbMesures count = Number::whole(2), double stdDev = 0.0001,
                                   const std::string &comment = "") {
    ObservationNiv o;
    o.idPt = id;
    o.typeObs = kind;
    o.lectureMire = value;
    o.distance = distance;
    o.nbMesures = std::move(count);
    o.stdDev = stdDev;
    o.comment = comment;
    return o;
}

// A span "RA" from `arr` to `avt`, backsight 1.5 and foresight 0.5 by default.
inline PorteeNiv spanRA(const std::string &arr, const std::string &avt, double lArr = 1.5, double lAvt = 0.5) {
    PorteeNiv p;
    p.lectArr = reading(arr, lArr);
    p.lectAvt = reading(avt, lAvt);
    return p;
}

// A span "RAAR" from `arr` to `avt`: both halves on the same points.
inline PorteeNiv spanRAAR(const std::string &arr, const std::string &avt) {
    PorteeNiv p;
    p.type = "RAAR";
    p.lectArr = reading(arr, 1.5, 30.0, 0.0001);
    p.lectAvt = reading(avt, 0.5, 31.0, 0.0002);
    p.lectAvt2 = reading(avt, 0.6, 31.5, 0.0003);
    p.lectArr2 = reading(arr, 1.6, 30.5, 0.0004);
    return p;
}

// A span "RA" with intermediate readings, each on its own staff value.
inline PorteeNiv spanWithInt(const std::string &arr, const std::vector<std::optional<std::string>> &ints,
                             const std::string &avt) {
    PorteeNiv p = spanRA(arr, avt, 2.0, 0.5);
    const double values[] = {1.9, 1.8, 1.7, 1.6, 1.4, 1.3};
    std::size_t k = 0;
    for (const auto &id : ints)
        p.addLectInt(reading(id, values[k++ % 6]));
    return p;
}

inline CheminementNiv traverse(std::vector<PorteeNiv> spans, const std::string &type = "RA") {
    CheminementNiv c;
    c.type = type;
    c.setPortees(std::move(spans));
    return c;
}

// "origin>target type count" of a height difference; an empty type shows as "-".
inline std::string describe(const Denivelee &dn) {
    return dn.origin.value_or("?") + ">" + dn.target.value_or("?") + " " + (dn.type.empty() ? "-" : dn.type) +
           " " + dn.nbPortees.text();
}

inline std::vector<std::string> describe(const std::vector<Denivelee> &dns) {
    std::vector<std::string> out;
    for (const auto &dn : dns)
        out.push_back(describe(dn));
    return out;
}

} // namespace nivtest

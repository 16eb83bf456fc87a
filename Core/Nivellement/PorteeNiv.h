#pragma once

#include "Core/Common/OptionalBox.h"
#include "Core/Nivellement/ObservationNiv.h"
#include "Core/Nivellement/RecapitulatifNiv.h"

#include <optional>
#include <string>
#include <vector>

// One span: the set-up of the level between a backsight and a foresight.
class PorteeNiv {
public:
    std::string type = "RA"; // "RA" or "RAAR"
    ObservationNiv lectArr;  // (first) backsight
    ObservationNiv lectAvt;  // (first) foresight
    std::vector<ObservationNiv> lectInt;
    std::vector<RecapitulatifNiv> recapInt;
    ObservationNiv lectAvt2; // second foresight, RAAR only
    ObservationNiv lectArr2; // second backsight, RAAR only
    RecapitulatifNiv recap;  // summary at the end of the span
    // Starting altitude, first span of a traverse only: boxed, so the other spans do not
    // carry the room of a summary.
    OptionalBox<RecapitulatifNiv> altiDep;

    // Accepts "RA" or "RAAR"; any other text keeps the type and writes a diagnostic line.
    void setType(const std::string &t);

    // A span of type "RA" on the two readings.
    static PorteeNiv from_2lect(const ObservationNiv &arr, const ObservationNiv &avt);

    // Backsight and foresight filled; for "RAAR" also both second readings, on the same points.
    bool checkifvalid() const;

    // Backsight and foresight both among "A1", "A2", "B1", "B2": a collimation span.
    bool isCollim() const;

    bool hasBacksight() const { return lectArr.isFilled(); }

    const std::string &getType() const { return type; }
    const ObservationNiv &getLectArr() const { return lectArr; }
    const ObservationNiv &getLectAvt() const { return lectAvt; }
    const std::vector<ObservationNiv> &getLectInt() const { return lectInt; }
    const std::vector<RecapitulatifNiv> &getRecapInt() const { return recapInt; }
    const ObservationNiv &getLectAvt2() const { return lectAvt2; }
    const ObservationNiv &getLectArr2() const { return lectArr2; }
    const RecapitulatifNiv &getRecap() const { return recap; }
    const OptionalBox<RecapitulatifNiv> &getAltiDep() const { return altiDep; }

    void setLectArr(ObservationNiv o) { lectArr = std::move(o); }
    void setLectAvt(ObservationNiv o) { lectAvt = std::move(o); }
    void setLectArr2(ObservationNiv o) { lectArr2 = std::move(o); }
    void setLectAvt2(ObservationNiv o) { lectAvt2 = std::move(o); }
    void setRecap(RecapitulatifNiv r) { recap = std::move(r); }
    void setAltiDep(std::optional<RecapitulatifNiv> r) { altiDep = std::move(r); }
    void setLectInt(ObservationNiv o) { lectInt.push_back(std::move(o)); }
    void addLectInt(ObservationNiv o) { lectInt.push_back(std::move(o)); }
    void setRecapInt(RecapitulatifNiv r) { recapInt.push_back(std::move(r)); }
};

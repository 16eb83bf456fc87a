#pragma once

#include "Core/Common/Diagnostics.h"
#include "Core/Common/OptionalBox.h"
#include "Core/Nivellement/ObservationNiv.h"
#include "Core/Nivellement/RecapitulatifNiv.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The slot of a second reading of a double-run span ("RAAR"). Single-run spans, most of a
// record, never fill it: it costs one pointer until a reading is put in, and reads as an
// empty reading until then. It converts to the reading; `->` reaches its fields (writing
// through it puts an empty reading in first).
class ReadingSlot {
public:
    ReadingSlot() = default;
    ReadingSlot(const ObservationNiv &o) : p_(std::make_unique<ObservationNiv>(o)) {}       // NOLINT
    ReadingSlot(ObservationNiv &&o) : p_(std::make_unique<ObservationNiv>(std::move(o))) {} // NOLINT
    ReadingSlot(const ReadingSlot &o) : p_(o.p_ ? std::make_unique<ObservationNiv>(*o.p_) : nullptr) {}
    ReadingSlot(ReadingSlot &&o) noexcept = default;
    ReadingSlot &operator=(const ReadingSlot &o) {
        if (this != &o)
            p_ = o.p_ ? std::make_unique<ObservationNiv>(*o.p_) : nullptr;
        return *this;
    }
    ReadingSlot &operator=(ReadingSlot &&o) noexcept = default;
    ReadingSlot &operator=(const ObservationNiv &o) {
        edit() = o;
        return *this;
    }
    ReadingSlot &operator=(ObservationNiv &&o) {
        edit() = std::move(o);
        return *this;
    }

    // The reading, or an empty one while the slot holds none.
    const ObservationNiv &get() const { return p_ ? *p_ : empty(); }
    operator const ObservationNiv &() const { return get(); } // NOLINT: reads as its reading
    const ObservationNiv *operator->() const { return &get(); }
    // The reading, an empty one put in first when the slot holds none.
    ObservationNiv &edit() {
        if (!p_)
            p_ = std::make_unique<ObservationNiv>();
        return *p_;
    }
    ObservationNiv *operator->() { return &edit(); }
    bool isFilled() const { return p_ && p_->isFilled(); }

private:
    static const ObservationNiv &empty();
    std::unique_ptr<ObservationNiv> p_;
};

// One span: the set-up of the level between a backsight and a foresight.
class PorteeNiv {
public:
    std::string type = "RA"; // "RA" or "RAAR"
    ObservationNiv lectArr;  // (first) backsight
    ObservationNiv lectAvt;  // (first) foresight
    std::vector<ObservationNiv> lectInt;
    std::vector<RecapitulatifNiv> recapInt;
    ReadingSlot lectAvt2;    // second foresight, RAAR only
    ReadingSlot lectArr2;    // second backsight, RAAR only
    RecapitulatifNiv recap;  // summary at the end of the span
    // Starting altitude, first span of a traverse only: boxed, so the other spans do not
    // carry the room of a summary.
    OptionalBox<RecapitulatifNiv> altiDep;

    // Made again as a span just made, where it stands: a reader's open span, once its
    // readings are handed over, without a new span moved over it.
    void reset() {
        std::destroy_at(this);
        std::construct_at(this);
    }

    // Accepts "RA" or "RAAR"; any other text keeps the type and writes a diagnostic line.
    void setType(const std::string &t, DiagnosticSink &out);

    // A span of type "RA" on the two readings.
    static PorteeNiv from_2lect(const ObservationNiv &arr, const ObservationNiv &avt);

    // Backsight and foresight filled; for "RAAR" also both second readings, on the same points.
    bool checkifvalid() const;

    // Backsight and foresight both among "A1", "A2", "B1", "B2": a collimation span.
    bool isCollim() const;

    bool hasBacksight() const { return lectArr.isFilled(); }
    // The four readings of a double-run station are all filled.
    bool hasAllFourReadings() const {
        return lectArr.isFilled() && lectAvt.isFilled() && lectAvt2.isFilled() && lectArr2.isFilled();
    }
    // A double-run span lacking one of its readings is left out by the readers: the field
    // book pairs the readings of double-run sections four by four. True when it must be
    // left out; writes the warning when it held any reading at all.
    bool dropIfIncompleteDoubleRun(DiagnosticSink &out) const;

    const std::string &getType() const { return type; }
    const ObservationNiv &getLectArr() const { return lectArr; }
    const ObservationNiv &getLectAvt() const { return lectAvt; }
    const std::vector<ObservationNiv> &getLectInt() const { return lectInt; }
    const std::vector<RecapitulatifNiv> &getRecapInt() const { return recapInt; }
    const ObservationNiv &getLectAvt2() const { return lectAvt2.get(); }
    const ObservationNiv &getLectArr2() const { return lectArr2.get(); }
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

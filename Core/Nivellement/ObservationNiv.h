#pragma once

#include "Core/Common/Number.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Count of measurements of a reading: the field book's column text, or the level's number.
using NbMesures = std::variant<std::string, Number>;

// Text of a count as the field book prints it: a text verbatim, a number in shortest form.
std::string nbMesuresText(const NbMesures &n);

// The kind of a reading: "Backsight", "Foresight", "Intermediate", "B2", "F2", any other
// text (carried unchanged), or none. It reads like an optional text; the five kinds the
// readers make are shared texts, so the field costs one pointer in a reading.
class ReadingKind {
public:
    enum Known : unsigned char { None, Backsight, Foresight, Intermediate, B2, F2, Other };

    ReadingKind() = default;
    ReadingKind(std::nullopt_t) {}                                                // NOLINT: as std::optional
    ReadingKind(Known k) : v_(k == Other ? None : k) {}                           // NOLINT
    ReadingKind(const char *text) : ReadingKind(std::string_view(text)) {}        // NOLINT
    ReadingKind(const std::string &text) : ReadingKind(std::string_view(text)) {} // NOLINT
    ReadingKind(const std::optional<std::string> &text);                          // NOLINT
    ReadingKind(const ReadingKind &o);
    ReadingKind(ReadingKind &&o) noexcept : v_(o.v_) { o.v_ = None; }
    ReadingKind &operator=(const ReadingKind &o);
    ReadingKind &operator=(ReadingKind &&o) noexcept;
    ~ReadingKind() { release(); }

    bool has_value() const { return v_ != None; }
    explicit operator bool() const { return v_ != None; }
    const std::string &operator*() const { return text(); }
    const std::string *operator->() const { return &text(); }
    const std::string &value() const;
    std::string value_or(std::string other) const { return v_ != None ? text() : std::move(other); }
    void reset() { release(); }
    // The kind as a number, for the readers' tests in their loops.
    Known known() const { return v_ <= F2 ? static_cast<Known>(v_) : Other; }
    operator std::optional<std::string>() const { // NOLINT: as the optional text it stands for
        return v_ != None ? std::optional<std::string>(text()) : std::nullopt;
    }

    friend bool operator==(const ReadingKind &a, const ReadingKind &b);
    friend bool operator==(const ReadingKind &a, const char *b) { return a.v_ != None && a.text() == b; }
    friend bool operator==(const ReadingKind &a, const std::string &b) {
        return a.v_ != None && a.text() == b;
    }
    friend bool operator==(const ReadingKind &a, const std::optional<std::string> &b) {
        return b ? a == *b : a.v_ == None;
    }
    friend bool operator==(const ReadingKind &a, std::nullopt_t) { return a.v_ == None; }

private:
    explicit ReadingKind(std::string_view text);
    const std::string &text() const; // the kind must be present
    void release();
    // None, one of the known kinds, or the address of a text of its own (never that small).
    std::uintptr_t v_ = None;
};

std::ostream &operator<<(std::ostream &out, const ReadingKind &kind);

// One staff reading.
class ObservationNiv {
public:
    std::optional<std::string> idPt;    // point the staff stands on
    ReadingKind typeObs;                // "Backsight", "Foresight", "Intermediate", "B2", "F2"
    int line = 0;                       // field-book line it was read from (0: not from a field book)
    double lectureMire = 0;             // value read on the staff, metres
    double distance = 0;                // level to staff, metres
    NbMesures nbMesures = std::string("nan");
    double stdDev = 0; // deviation reported by the level, metres
    std::string comment;

    // A reading slot is filled exactly when its reading names a point.
    bool isFilled() const { return idPt.has_value(); }

    const std::optional<std::string> &getIdPt() const { return idPt; }
    const ReadingKind &getTypeObs() const { return typeObs; }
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

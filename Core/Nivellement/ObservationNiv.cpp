/*
 * Keeps a reading's kind in one integer: zero for none, one to five for the shared texts,
 * otherwise the address of a heap string the object owns. Access and release go through known() to
 * tell an address from a small number. Copies duplicate an owned string and moves hand it over.
 */
#include "Core/Nivellement/ObservationNiv.h"

#include <array>
#include <ostream>

namespace {

// The texts of the known kinds, in the order of ReadingKind::Known from Backsight.
const std::array<std::string, 5> &knownTexts() {
    static const std::array<std::string, 5> texts = {"Backsight", "Foresight", "Intermediate", "B2", "F2"};
    return texts;
}

} // namespace

ReadingKind::ReadingKind(std::string_view text) {
    const auto &known = knownTexts();
    for (std::size_t i = 0; i < known.size(); ++i)
        if (known[i] == text) {
            // The table must keep the enum's order: "F2" at index 4 gives 1 + 4 = 5.
            v_ = Backsight + i;
            return;
        }
    v_ = reinterpret_cast<std::uintptr_t>(new std::string(text));
}

ReadingKind::ReadingKind(const std::optional<std::string> &text) {
    if (text)
        *this = ReadingKind(std::string_view(*text));
}

ReadingKind::ReadingKind(const ReadingKind &o)
    : v_(o.known() == Other ? reinterpret_cast<std::uintptr_t>(new std::string(o.text())) : o.v_) {}

ReadingKind &ReadingKind::operator=(const ReadingKind &o) {
    if (this != &o) {
        // Copied before anything is released, so a failed allocation leaves the old kind in place.
        ReadingKind copy(o);
        *this = std::move(copy);
    }
    return *this;
}

ReadingKind &ReadingKind::operator=(ReadingKind &&o) noexcept {
    if (this != &o) {
        release();
        v_ = o.v_;
        o.v_ = None;
    }
    return *this;
}

const std::string &ReadingKind::text() const {
    if (known() == Other)
        return *reinterpret_cast<const std::string *>(v_);
    return knownTexts()[v_ - Backsight];
}

void ReadingKind::release() {
    if (known() == Other)
        delete reinterpret_cast<std::string *>(v_);
    v_ = None;
}

const std::string &ReadingKind::value() const {
    if (v_ == None)
        throw std::bad_optional_access();
    return text();
}

bool operator==(const ReadingKind &a, const ReadingKind &b) {
    if (a.v_ == b.v_)
        return true;
    // Equal owned texts have different addresses, so the characters decide; none is ruled out
    // first because text() needs a kind.
    return a.v_ != ReadingKind::None && b.v_ != ReadingKind::None && a.text() == b.text();
}

std::ostream &operator<<(std::ostream &out, const ReadingKind &kind) {
    return kind ? out << *kind : out << "(aucun)";
}

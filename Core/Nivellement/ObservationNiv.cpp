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

ReadingKind::ReadingKind(Known k) {
    if (k != None && k != Other)
        p_ = &knownTexts()[k - Backsight];
}

ReadingKind::ReadingKind(std::string_view text) {
    const auto &known = knownTexts();
    for (const std::string &t : known)
        if (t == text) {
            p_ = &t;
            return;
        }
    p_ = new std::string(text);
}

ReadingKind::ReadingKind(const std::optional<std::string> &text) {
    if (text)
        *this = ReadingKind(std::string_view(*text));
}

ReadingKind::ReadingKind(const ReadingKind &o) : p_(o.p_ && !o.shared() ? new std::string(*o.p_) : o.p_) {}

ReadingKind &ReadingKind::operator=(const ReadingKind &o) {
    if (this != &o) {
        ReadingKind copy(o);
        *this = std::move(copy);
    }
    return *this;
}

ReadingKind &ReadingKind::operator=(ReadingKind &&o) noexcept {
    if (this != &o) {
        release();
        p_ = o.p_;
        o.p_ = nullptr;
    }
    return *this;
}

bool ReadingKind::shared() const {
    for (const std::string &t : knownTexts())
        if (p_ == &t)
            return true;
    return false;
}

void ReadingKind::release() {
    if (p_ && !shared())
        delete p_;
    p_ = nullptr;
}

const std::string &ReadingKind::value() const {
    if (!p_)
        throw std::bad_optional_access();
    return *p_;
}

ReadingKind::Known ReadingKind::known() const {
    if (!p_)
        return None;
    const auto &known = knownTexts();
    for (std::size_t i = 0; i < known.size(); ++i)
        if (p_ == &known[i])
            return static_cast<Known>(Backsight + i);
    return Other;
}

bool operator==(const ReadingKind &a, const ReadingKind &b) {
    if (a.p_ == b.p_)
        return true;
    return a.p_ && b.p_ && *a.p_ == *b.p_;
}

std::ostream &operator<<(std::ostream &out, const ReadingKind &kind) {
    return kind ? out << *kind : out << "(aucun)";
}

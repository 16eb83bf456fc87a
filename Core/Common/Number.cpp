/*
 * Adds, subtracts, negates and prints a number without losing its kind: the variant's current
 * member picks integer or floating-point arithmetic.
 */
#include "Core/Common/Number.h"

#include "Core/Common/Text.h"

double Number::toDouble() const {
    return isWhole() ? static_cast<double>(wholeValue()) : std::get<double>(v_);
}

Number Number::operator+(const Number &o) const {
    if (isWhole() && o.isWhole())
        return Number(wholeValue() + o.wholeValue());
    // The whole side is rounded to a double, exact up to 2^53: 9007199254740993 plus 0.0 gives
    // 9007199254740992.0.
    return Number(toDouble() + o.toDouble());
}

Number Number::operator-(const Number &o) const {
    if (isWhole() && o.isWhole())
        return Number(wholeValue() - o.wholeValue());
    return Number(toDouble() - o.toDouble());
}

Number Number::operator-() const {
    if (isWhole())
        return Number(-wholeValue());
    return Number(-std::get<double>(v_));
}

std::string Number::text() const {
    if (isWhole())
        return std::to_string(wholeValue());
    return shortestText(std::get<double>(v_));
}

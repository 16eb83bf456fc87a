#pragma once

#include <string>
#include <variant>

// A figure as a source wrote it: a whole number or a decimal number.
// Counts and balances keep that distinction all the way to the files:
// three measurements print as 3, a half span summed twice as 1.0.
class Number {
public:
    Number() : v_(0LL) {}
    static Number whole(long long v) { return Number(v); }
    static Number decimal(double v) { return Number(v); }

    bool isWhole() const { return std::holds_alternative<long long>(v_); }
    long long wholeValue() const { return std::get<long long>(v_); }
    double toDouble() const;

    // Whole plus whole stays whole; anything with a decimal side becomes decimal.
    Number operator+(const Number &o) const;
    Number operator-(const Number &o) const;
    Number operator-() const;
    Number &operator+=(const Number &o) { return *this = *this + o; }

    // Shortest text: whole as its digits, decimal in shortest round-trip form with
    // at least one decimal (3, 1.5, 2.0, -0.0, 1e-05).
    std::string text() const;

    // Same kind and same value.
    bool operator==(const Number &o) const { return v_ == o.v_; }

private:
    explicit Number(long long v) : v_(v) {}
    explicit Number(double v) : v_(v) {}
    std::variant<long long, double> v_;
};

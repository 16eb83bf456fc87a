#pragma once

#include <memory>
#include <optional>
#include <utility>

// An optional value kept on the heap: it costs one pointer while empty, which suits a field
// that most objects of a large list leave empty (the start altitude that only the first span
// of a traverse has). It reads like std::optional and copies its value, as std::optional does.
template <class T> class OptionalBox {
public:
    OptionalBox() = default;
    OptionalBox(std::nullopt_t) {}                                // NOLINT: as std::optional
    OptionalBox(const T &v) : p_(std::make_unique<T>(v)) {}       // NOLINT
    OptionalBox(T &&v) : p_(std::make_unique<T>(std::move(v))) {} // NOLINT
    OptionalBox(const std::optional<T> &v) : p_(v ? std::make_unique<T>(*v) : nullptr) {}       // NOLINT
    OptionalBox(std::optional<T> &&v) : p_(v ? std::make_unique<T>(std::move(*v)) : nullptr) {} // NOLINT
    OptionalBox(const OptionalBox &o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    OptionalBox(OptionalBox &&o) noexcept = default;
    OptionalBox &operator=(const OptionalBox &o) {
        if (this != &o)
            p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    OptionalBox &operator=(OptionalBox &&o) noexcept = default;
    OptionalBox &operator=(std::nullopt_t) {
        p_.reset();
        return *this;
    }

    bool has_value() const { return p_ != nullptr; }
    explicit operator bool() const { return p_ != nullptr; }
    const T &operator*() const { return *p_; }
    T &operator*() { return *p_; }
    const T *operator->() const { return p_.get(); }
    T *operator->() { return p_.get(); }
    const T &value() const {
        if (!p_)
            throw std::bad_optional_access();
        return *p_;
    }
    void reset() { p_.reset(); }
    template <class... Args> T &emplace(Args &&...args) {
        p_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *p_;
    }
    // The value as a std::optional (a copy).
    std::optional<T> toOptional() const { return p_ ? std::optional<T>(*p_) : std::nullopt; }

private:
    std::unique_ptr<T> p_;
};

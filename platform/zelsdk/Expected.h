// A value or the reason why there is none: how the library's parts report
// failure to each other, so that only the exported functions print.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zelsdk {

struct Failure {
    std::string reason;
};

template <class T>
class Expected {
public:
    Expected(T value) : state_(std::move(value)) {}
    Expected(Failure failure) : state_(std::move(failure)) {}

    explicit operator bool() const { return std::holds_alternative<T>(state_); }
    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    const std::string& reason() const { return std::get<Failure>(state_).reason; }

private:
    std::variant<T, Failure> state_;
};

// For operations that give nothing but success or a reason.
struct Done {};
using Status = Expected<Done>;

inline Failure fail(std::string reason) { return Failure{std::move(reason)}; }

}  // namespace zelsdk

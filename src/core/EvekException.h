#pragma once
#include <stdexcept>
#include <string>

namespace vek {

// The system's one exception type: the text is what the user sees.
class EvekException : public std::runtime_error {
public:
    explicit EvekException(const std::string& message) : std::runtime_error(message) {}
};

// A number that does not fit where it must go (rounding to 32 bits, chain positions).
class ERangeError : public EvekException {
public:
    explicit ERangeError(const std::string& message) : EvekException(message) {}
};

// A text that is not a valid number; the message is the conversion text.
class EConvertError : public EvekException {
public:
    explicit EConvertError(const std::string& message) : EvekException(message) {}
};

// A file that cannot be created, read or written.
class EInOutError : public EvekException {
public:
    explicit EInOutError(const std::string& message) : EvekException(message) {}
};

}  // namespace vek

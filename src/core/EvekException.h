#pragma once
// The system's exceptions: one base type whose text is what the user sees,
// and three kinds that callers may tell apart. An error raised deep down
// gathers context on its way up (the file and line being read, the specimen,
// the option): each layer that knows something adds a line with
// AddContext and rethrows the same object. what() shows the message as
// raised, unchanged, then every context line, innermost first.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vek {

class EvekException : public std::runtime_error {
public:
    explicit EvekException(const std::string& message) : std::runtime_error(message), text_(message) {}

    // The text as raised, without context.
    const char* message() const noexcept { return std::runtime_error::what(); }
    const std::vector<std::string>& context() const noexcept { return context_; }
    // Adds a line below the message and the lines added before; empty lines are left out.
    EvekException& AddContext(std::string line) {
        if (line.empty()) return *this;
        text_ += "\n" + line;
        context_.push_back(std::move(line));
        return *this;
    }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
    std::vector<std::string> context_;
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

// Runs work(); an EvekException that leaves it gets the line context()
// returns added (context is called only then: it may be costly to make).
// Other exceptions, cancellation among them, pass unchanged.
template <class Work, class Context>
decltype(auto) WithContext(Context&& context, Work&& work) {
    try {
        return work();
    } catch (EvekException& e) {
        e.AddContext(context());
        throw;
    }
}

}  // namespace vek

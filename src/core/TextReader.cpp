/*
 * Loads a whole input, by mapping or by reading it into a string, and serves lines, fields and
 * characters as it moves one position forward. The returned views point into that storage, so they
 * must not outlive the reader. Each read also notes where it began, which Where turns into a line
 * number for messages.
 */
#include "TextReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "EvekException.h"

namespace vek {

// A read-only private mapping of a whole regular file.
struct TextReader::Mapping {
    void* address = nullptr;
    std::size_t length = 0;
    ~Mapping() {
        if (address) munmap(address, length);
    }
};

// Defined here because unique_ptr needs the complete Mapping type to destroy it.
TextReader::~TextReader() = default;

TextReader::TextReader(TextReader&& other) noexcept { *this = std::move(other); }

TextReader& TextReader::operator=(TextReader&& other) noexcept {
    if (this == &other) return *this;
    // A view into other's own string must follow the string's new buffer.
    const bool owned = !other.mapping_;
    // The owned flag had to be taken first: once mapping_ is moved from, other looks like a reader
    // without a mapping.
    owned_ = std::move(other.owned_);
    // Releases any mapping this reader held before, which ends the views taken from it.
    mapping_ = std::move(other.mapping_);
    text_ = owned ? std::string_view(owned_) : other.text_;
    pos_ = other.pos_;
    lastRead_ = other.lastRead_;
    other.text_ = {};
    other.pos_ = 0;
    other.lastRead_ = 0;
    return *this;
}

void TextReader::setText(std::string_view text) {
    text_ = text;
    pos_ = 0;
    if (text_.size() >= 3 && static_cast<unsigned char>(text_[0]) == 0xEF &&
        static_cast<unsigned char>(text_[1]) == 0xBB && static_cast<unsigned char>(text_[2]) == 0xBF)
        pos_ = 3;
}

TextReader TextReader::FromText(std::string text) {
    TextReader r;
    r.owned_ = std::move(text);
    // The view must be made from r.owned_ after the move; a view of the parameter would dangle on
    // return.
    r.setText(r.owned_);
    return r;
}

TextReader TextReader::FromFile(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError("Cannot open file " + fileName + ": " + std::strerror(errno));
    // Closes the descriptor on every return and throw. A mapping stays valid after its descriptor
    // is closed.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EInOutError("Cannot read file " + fileName + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw EInOutError("Cannot read file " + fileName + ": it is a folder");

    TextReader r;
    // mmap rejects a length of 0, and some special files report size 0 yet have content, so both
    // go to the read loop.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // Mapping is several times faster than copying into fresh memory.
        const auto length = static_cast<std::size_t>(st.st_size);
        void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (address != MAP_FAILED) {
            r.mapping_ = std::make_unique<Mapping>();
            r.mapping_->address = address;
            r.mapping_->length = length;
            r.setText(std::string_view(static_cast<const char*>(address), length));
            return r;
        }
    }
    // Pipes, devices and anything that cannot be mapped are read in chunks.
    char buf[1 << 16];
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) != 0) {
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EInOutError("Error reading file " + fileName + ": " + std::strerror(errno));
        }
        r.owned_.append(buf, static_cast<std::size_t>(got));
    }
    r.setText(r.owned_);
    return r;
}

// A CR ends a line only before an LF or at the end of the text; elsewhere it is an ordinary
// character.
bool TextReader::Eoln() const {
    if (pos_ >= text_.size()) return true;
    char c = text_[pos_];
    if (c == '\n') return true;
    return c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] == '\n');
}

std::string TextReader::Where(const std::string& fileName) const {
    const std::size_t at = std::min(lastRead_, text_.size());
    const long line = 1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    return "in " + fileName + ", line " + std::to_string(line) + (at >= text_.size() ? " (end of file)" : "");
}

// For "a\r\nb" the LF is at 2, the line is "a" and the next read starts at 3. A blank line and the
// end of input both return an empty view, so test Eof() first to tell them apart.
std::string_view TextReader::ReadLine() {
    lastRead_ = pos_;
    if (pos_ >= text_.size()) return {};
    const char* begin = text_.data() + pos_;
    const void* nl = std::memchr(begin, '\n', text_.size() - pos_);
    std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data()) : text_.size();
    std::size_t lineEnd = end;
    if (lineEnd > pos_ && text_[lineEnd - 1] == '\r') --lineEnd;
    std::string_view line(begin, lineEnd - pos_);
    pos_ = nl ? end + 1 : end;
    return line;
}

bool TextReader::SeekEof() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
        ++pos_;
    }
    return true;
}

bool TextReader::SeekEoln() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    return Eoln();
}

std::string_view TextReader::ReadField() {
    const bool end = SeekEof();
    // Noted after the skipping, so Where names the line of the field and not that of the blanks
    // before it.
    lastRead_ = pos_;
    if (end) return {};
    std::size_t b = pos_;
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
        ++pos_;
    }
    // The delimiter stays unread, so Eoln or SkipLine can still act on the field's own line.
    return text_.substr(b, pos_ - b);
}

// Line ends come back as ordinary characters.
char TextReader::ReadChar() {
    lastRead_ = pos_;
    if (pos_ >= text_.size()) return '\0';
    return text_[pos_++];
}

void TextReader::SkipLine() { ReadLine(); }

}  // namespace vek

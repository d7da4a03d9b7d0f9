#include "TextReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "EvekException.h"
#include "Progress.h"
#include "StopRequest.h"

namespace vek {

namespace {

// Large reads go in parts, so that a stop request is seen on the way.
constexpr std::size_t kPart = std::size_t(64) << 20;

struct Fd {
    int fd;
    ~Fd() { ::close(fd); }
};

[[noreturn]] void readFailed(const std::string& fileName, int error) {
    throw EInOutError("Error reading file " + fileName + ": " + std::strerror(error));
}

[[noreturn]] void changedWhileRead(const std::string& fileName) {
    throw EInOutError("The file " + fileName +
                      " changed while it was read (shortened, extended or rewritten): read it again once it is "
                      "complete.");
}

bool sameVersion(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ino == b.st_ino;
}

// Waits until fd has data or its end, or a stop is requested.
void waitReadable(int fd, const std::string& fileName) {
    for (;;) {
        if (StopRequested()) throw CancelledException();
        pollfd p[2] = {{fd, POLLIN, 0}, {StopRequestFd(), POLLIN, 0}};
        const int n = ::poll(p, p[1].fd >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            readFailed(fileName, errno);
        }
        if (StopRequested()) throw CancelledException();
        if (p[0].revents != 0) return;
    }
}

}  // namespace

// Memory for a whole file, not zeroed first as a string's would be. A large
// one comes from the system with its pages in place, in one call rather
// than a fault per page.
struct TextReader::FileBytes {
    char* data = nullptr;
    std::size_t length = 0;
    bool mapped = false;

    explicit FileBytes(std::size_t n) : length(n) {
        constexpr std::size_t kLarge = std::size_t(4) << 20;
        if (n >= kLarge) {
            void* a = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (a != MAP_FAILED) {
                data = static_cast<char*>(a);
                mapped = true;
                return;
            }
        }
        data = new char[n];
    }
    ~FileBytes() {
        if (mapped)
            ::munmap(data, length);
        else
            delete[] data;
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
};

// Defined here because unique_ptr needs the complete Mapping type to destroy it.
TextReader::~TextReader() = default;

TextReader::TextReader(TextReader&& other) noexcept { *this = std::move(other); }

TextReader& TextReader::operator=(TextReader&& other) noexcept {
    if (this == &other) return *this;
    // A view into other's own string must follow the string's new buffer.
    const bool owned = !other.file_;
    owned_ = std::move(other.owned_);
    file_ = std::move(other.file_);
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
    // Not blocking: a FIFO without a writer yet is waited for below, where a
    // stop request can end the wait.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw EInOutError("Cannot open file " + fileName + ": " + std::strerror(errno));
    const Fd closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EInOutError("Cannot read file " + fileName + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw EInOutError("Cannot read file " + fileName + ": it is a folder");

    TextReader r;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // Read into memory of its own: a mapping would turn a file shortened
        // meanwhile into a bus error at the first line past its new end.
        const auto length = static_cast<std::size_t>(st.st_size);
        r.file_ = std::make_unique<FileBytes>(length);
        std::size_t got = 0;
        while (got < length) {
            if (StopRequested()) throw CancelledException();
            const ssize_t n = ::read(fd, r.file_->data + got, std::min(kPart, length - got));
            if (n < 0) {
                if (errno == EINTR) continue;
                readFailed(fileName, errno);
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        char more;
        const ssize_t extra = got == length ? ::read(fd, &more, 1) : 0;
        struct stat after {};
        if (got == length && extra == 0 && ::fstat(fd, &after) == 0 && sameVersion(st, after)) {
            r.setText(std::string_view(r.file_->data, length));
            return r;
        }
        if (::fstat(fd, &after) != 0 || !sameVersion(st, after)) changedWhileRead(fileName);
        // A file of the system's (/sys) whose size is only a guess: as it comes.
        r.owned_.assign(r.file_->data, got);
        if (extra > 0) r.owned_.push_back(more);
        r.file_.reset();
    }
    // Pipes, devices and files of unknown length are read as they come, once.
    const bool stream = !S_ISREG(st.st_mode);
    char buf[1 << 16];
    for (;;) {
        if (stream) waitReadable(fd, fileName);
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            readFailed(fileName, errno);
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
    // A line holding carriage returns that end no line: the file's lines
    // end with a CR alone, which is read as no line end at all.
    const std::size_t begin = at == 0 ? 0 : text_.rfind('\n', at - 1) + 1;
    const std::size_t end = std::min(text_.find('\n', at), text_.size());
    const std::size_t cr = text_.substr(begin, end - begin).find('\r');
    const bool crAlone = cr != std::string_view::npos && begin + cr + 1 < end;
    return "in " + fileName + ", line " + std::to_string(line) + (at >= text_.size() ? " (end of file)" : "") +
           (crAlone ? "; its lines end with a carriage return alone: save it with line feeds (LF or CR LF)" : "");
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

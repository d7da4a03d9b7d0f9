#include "TextReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "EvekException.h"

namespace vek {

TextReader::TextReader(std::string text) : text_(std::move(text)) {
    if (text_.size() >= 3 && static_cast<unsigned char>(text_[0]) == 0xEF &&
        static_cast<unsigned char>(text_[1]) == 0xBB && static_cast<unsigned char>(text_[2]) == 0xBF)
        pos_ = 3;
}

TextReader TextReader::FromText(std::string text) { return TextReader(std::move(text)); }

TextReader TextReader::FromFile(const std::string& fileName) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!f) throw EInOutError("Cannot open file " + fileName + ": " + std::strerror(errno));
    std::string text;
    char buf[1 << 16];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, got);
    if (std::ferror(f.get())) throw EInOutError("Error reading file " + fileName);
    return TextReader(std::move(text));
}

bool TextReader::Eoln() const {
    if (pos_ >= text_.size()) return true;
    char c = text_[pos_];
    if (c == '\n') return true;
    return c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] == '\n');
}

std::string_view TextReader::ReadLine() {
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
    if (SeekEof()) return {};
    std::size_t b = pos_;
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
        ++pos_;
    }
    return std::string_view(text_).substr(b, pos_ - b);
}

char TextReader::ReadChar() {
    if (pos_ >= text_.size()) return '\0';
    return text_[pos_++];
}

void TextReader::SkipLine() { ReadLine(); }

}  // namespace vek

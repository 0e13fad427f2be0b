#include "export/LineWriter.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace brelunt {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

// A character that XML 1.0 does not allow in a document: the control characters other than TAB, LF, CR.
bool forbiddenInXml(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

LineWriter::~LineWriter() { CloseAfterFailure(); }

void LineWriter::Create(const std::string& path) {
  CloseAfterFailure();
  path_ = path;
  errno = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) fail("Cannot create", path, errno);
}

void LineWriter::WriteLine(const std::string& line) {
  if (file_ == nullptr) throw std::runtime_error("No output file is open for the line: " + line);
  std::string whole;
  whole.reserve(line.size() + 2);
  whole += line;
  whole += "\r\n";
  errno = 0;
  if (std::fwrite(whole.data(), 1, whole.size(), file_) != whole.size()) fail("Cannot write", path_, errno);
}

void LineWriter::Close() {
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  const bool flushed = std::fflush(file) == 0;
  const int flushError = errno;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  const int closeError = errno;
  if (!flushed) fail("Cannot write", path_, flushError);
  if (!closed) fail("Cannot close", path_, closeError);
}

void LineWriter::CloseAfterFailure() noexcept {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

std::string LineWriter::Element(int indent, const std::string& name, const std::string& value) {
  std::string line(static_cast<std::size_t>(indent), '\t');
  line += '<';
  line += name;
  line += '>';
  line += Escape(value);
  line += "</";
  line += name;
  line += '>';
  return line;
}

std::string LineWriter::Tag(int indent, const std::string& text) {
  return std::string(static_cast<std::size_t>(indent), '\t') + text;
}

std::string LineWriter::Escape(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>' && i >= 2 && value[i - 1] == ']' && value[i - 2] == ']') {
      out += "&gt;";  // "]]>" may not stand in character data
    } else if (c == '\r') {
      out += "&#13;";  // a line end inside a value would split the item's line; a reader keeps the reference
    } else if (c == '\n') {
      out += "&#10;";
    } else if (forbiddenInXml(c)) {
      out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace brelunt

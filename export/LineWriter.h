#pragma once

#include <cstdio>
#include <string>

namespace brelunt {

// The export's output file: one file open for writing at a time. Every line is written as it is
// produced, as UTF-8 with CR LF and without a byte-order mark. Any failure to create, write or
// close the file throws std::runtime_error.
class LineWriter {
public:
  LineWriter() = default;
  ~LineWriter();  // closes a file still open, without reporting
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Creates (or replaces) the file and makes it the output file.
  void Create(const std::string& path);
  void WriteLine(const std::string& line);
  void Close();
  // Closes a file still open without reporting a failure: used once a run has already failed, so
  // that the lines written so far stay on disk as they are.
  void CloseAfterFailure() noexcept;
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }

  // An element line: indent TABs, "<name>", the escaped value, "</name>".
  static std::string Element(int indent, const std::string& name, const std::string& value);
  // A tag or fixed text after indent TABs.
  static std::string Tag(int indent, const std::string& text);
  // The value as the line rules write it: "&" as "&amp;", "<" as "&lt;", ">" after "]]" as "&gt;",
  // CR as "&#13;" and LF as "&#10;" (the item keeps its one line and its exact text), a character
  // XML 1.0 forbids as a blank.
  static std::string Escape(const std::string& value);

private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace brelunt

#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace brelunt {

// The export's output file: one file open for writing at a time. Every line is written as it is
// produced, as UTF-8 with CR LF and without a byte-order mark. Any failure to create, write, sync
// or close the file throws std::runtime_error.
//
// While a file is open no other run can have it: it is locked exclusively from its opening until it
// is closed, and a file that another program holds locked is left as it is. A symbolic link at the
// file's own name is never followed. Close makes the file durable; SyncFolders then makes the names
// of the files created durable as well.
class LineWriter {
public:
  // Who may read a file the writer creates or replaces.
  enum class Access {
    OwnerOnly,  // 0600: files with personal data; an existing file that grants more is narrowed
    Usual,      // 0666 less the umask for a new file; an existing file keeps its mode
  };

  LineWriter() = default;
  ~LineWriter();  // closes a file still open, without reporting
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Creates (or replaces) the file and makes it the output file: opens it without truncating,
  // locks it without waiting, and only then empties it.
  void Create(const std::string& path, Access access = Access::OwnerOnly);
  void WriteLine(const std::string& line);
  // Flushes, syncs and closes the file, which releases its lock.
  void Close();
  // Closes a file still open without reporting a failure: used once a run has already failed, so
  // that the lines written so far stay on disk as they are.
  void CloseAfterFailure() noexcept;
  // Syncs, once each, the folders in which files were created since the last call, so that their
  // names survive a power cut as well as their content.
  void SyncFolders();
  bool IsOpen() const { return file_ != nullptr; }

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
  std::vector<std::string> foldersToSync_;
};

}  // namespace brelunt

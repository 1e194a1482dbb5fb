#pragma once
// The HTML error log "ErrorLog.Htm": a file of Windows-1252 bytes, CR LF line
// ends, that is only ever appended to. The writing functions keep the names
// the handler's description uses; the file itself is owned by HtmlLogFile.

#include <string>
#include <string_view>
#include <utility>

#include "platform/files/files.h"

namespace errors {

// The log's name, in the current working directory at the time of an error.
inline constexpr const char* kErrorLogName = "ErrorLog.Htm";
inline constexpr const char* kErrorLogTitle = "TK Errorlog File";

// An open log file, or none: when the file could not be opened or created
// every write on it does nothing. Closed by its destructor.
class HtmlLogFile {
 public:
  HtmlLogFile() = default;
  explicit HtmlLogFile(platform::files::File file) : file_(std::move(file)) {}

  bool isOpen() const { return file_.isOpen(); }
  // Writes the bytes as they are (nothing when the file is not open). The
  // log is the last word of a program that is ending: a write that fails
  // is not reported.
  void write(std::string_view bytes) { file_.write(bytes); }
  void close() { file_.close(); }

 private:
  platform::files::File file_;
};

// Opens "ErrorLog.Htm" in the current folder for appending; a file that does
// not exist yet is created with its head (HTML_INI, then a separator).
HtmlLogFile HTML_ERRORLOG();

// Creates or replaces the file (a Windows-1252 name) with the first two
// lines of the head with the title, and opens it for appending.
HtmlLogFile HTML_INI(const std::string& fileName, const std::string& title);

// A text line: the text without its trailing blanks, then "<BR>" CR LF.
void HTML_LINETEXT(HtmlLogFile& log, const std::string& text);

// A separator line: "<HR>" CR LF.
void HTML_LINE(HtmlLogFile& log);

// The text with &, < and > written as HTML entities, so that a name that
// carries markup is shown as it is instead of being read as markup.
std::string htmlEscape(std::string_view text);

}  // namespace errors

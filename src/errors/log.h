#pragma once
// The HTML error log "ErrorLog.Htm": a file of Windows-1252 bytes, CR LF line
// ends, that is only ever appended to. The writing functions keep the names
// the handler's description uses; the file itself is owned by HtmlLogFile.

#include <string>
#include <string_view>

namespace errors {

// The log's name, in the current working directory at the time of an error.
inline constexpr const char* kErrorLogName = "ErrorLog.Htm";
inline constexpr const char* kErrorLogTitle = "TK Errorlog File";

// An open log file, or none: when the file could not be opened or created
// every write on it does nothing. Closed by its destructor.
class HtmlLogFile {
 public:
  HtmlLogFile() = default;
  explicit HtmlLogFile(int descriptor) : descriptor_(descriptor) {}
  ~HtmlLogFile() { close(); }
  HtmlLogFile(HtmlLogFile&& other) noexcept : descriptor_(other.descriptor_) {
    other.descriptor_ = -1;
  }
  HtmlLogFile& operator=(HtmlLogFile&& other) noexcept;
  HtmlLogFile(const HtmlLogFile&) = delete;
  HtmlLogFile& operator=(const HtmlLogFile&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }
  // Writes the bytes as they are (nothing when the file is not open).
  void write(std::string_view bytes);
  void close();

 private:
  int descriptor_ = -1;
};

// Opens "ErrorLog.Htm" in the current folder for appending; a file that does
// not exist yet is created with its head (HTML_INI, then a separator).
HtmlLogFile HTML_ERRORLOG();

// Creates or truncates the file (a Windows-1252 name) and writes the first
// two lines of the head with the title.
HtmlLogFile HTML_INI(const std::string& fileName, const std::string& title);

// A text line: the text without its trailing blanks, then "<BR>" CR LF.
void HTML_LINETEXT(HtmlLogFile& log, const std::string& text);

// A separator line: "<HR>" CR LF.
void HTML_LINE(HtmlLogFile& log);

// The text with &, < and > written as HTML entities, so that a name that
// carries markup is shown as it is instead of being read as markup.
std::string htmlEscape(std::string_view text);

}  // namespace errors

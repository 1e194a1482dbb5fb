#include "errors/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/text/cp1252.h"

namespace errors {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

constexpr std::string_view kStyle =
    "<style> body{ font-family: sans-serif;background-color: #ffffff;font-size: 75%;"
    "color: #000000;}h1{font-family: sans-serif;font-size: 150%;color: #0000cc;"
    "font-weight: bold;background-color: #f0f0f0;}.updated{font-family: sans-serif;"
    "color: #cc0000;font-size: 110%;}.normaltext{font-family: sans-serif;font-size: 100%;"
    "color: #000000;font-weight: normal;text-transform: none;text-decoration: none;}</style>";

HtmlLogFile openFile(const std::string& fileName, int flags) {
  const std::string path = platform::text::toFileName(fileName);
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return HtmlLogFile(descriptor);
}

}  // namespace

HtmlLogFile& HtmlLogFile::operator=(HtmlLogFile&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
  }
  return *this;
}

void HtmlLogFile::write(std::string_view bytes) {
  while (isOpen() && !bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a full disk or a lost device: the log is best effort
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void HtmlLogFile::close() {
  if (isOpen()) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

HtmlLogFile HTML_INI(const std::string& fileName, const std::string& title) {
  HtmlLogFile log = openFile(fileName, O_WRONLY | O_CREAT | O_TRUNC);
  const std::string shownTitle = htmlEscape(title);
  std::string head;
  head.append("<HTML><HEAD><TITLE>").append(shownTitle).append("</TITLE></HEAD>");
  head.append(kStyle).append("<BODY>").append(kLineEnd);
  head.append("<H1 Align=Center>").append(shownTitle).append("</H1><BR>").append(kLineEnd);
  log.write(head);
  return log;
}

HtmlLogFile HTML_ERRORLOG() {
  std::error_code ignored;
  if (std::filesystem::exists(kErrorLogName, ignored)) {
    // Appending only: what earlier runs wrote is never touched.
    return openFile(kErrorLogName, O_WRONLY | O_APPEND);
  }
  HtmlLogFile log = HTML_INI(kErrorLogName, kErrorLogTitle);
  HTML_LINE(log);
  return log;
}

void HTML_LINETEXT(HtmlLogFile& log, const std::string& text) {
  std::string_view kept = text;
  while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
  std::string line(kept);
  line.append("<BR>").append(kLineEnd);
  log.write(line);
}

void HTML_LINE(HtmlLogFile& log) {
  std::string line("<HR>");
  line.append(kLineEnd);
  log.write(line);
}

std::string htmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace errors

#include "errors/log.h"

#include <filesystem>

#include "platform/files/files.h"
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

HtmlLogFile openToAppend(const std::string& fileName) {
  platform::files::File file;
  platform::files::openToAppend(platform::text::toFileName(fileName), file);
  return HtmlLogFile(std::move(file));
}

}  // namespace

HtmlLogFile HTML_INI(const std::string& fileName, const std::string& title) {
  const std::string shownTitle = htmlEscape(title);
  std::string head;
  head.append("<HTML><HEAD><TITLE>").append(shownTitle).append("</TITLE></HEAD>");
  head.append(kStyle).append("<BODY>").append(kLineEnd);
  head.append("<H1 Align=Center>").append(shownTitle).append("</H1><BR>").append(kLineEnd);
  // The head appears whole or not at all; what follows is appended.
  if (!platform::files::replaceFile(platform::text::toFileName(fileName), head)) return {};
  return openToAppend(fileName);
}

HtmlLogFile HTML_ERRORLOG() {
  std::error_code ignored;
  if (std::filesystem::exists(kErrorLogName, ignored)) {
    // Appending only: what earlier runs wrote is never touched.
    return openToAppend(kErrorLogName);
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

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/system/services.h"
#include "platform/text/cp1252.h"

namespace platform {

StandardErrorServices::StandardErrorServices(std::string program) : program_(std::move(program)) {}

BoxAnswer StandardErrorServices::messageBox(const MessageBoxRequest& request) {
  ++boxes_;
  QString text = text::toQString(request.title.empty() ? request.text : request.title + ": " + request.text);
  // The boxes break their lines the platform's way; a line on its own for
  // each, so that every line of the report says whose it is.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QByteArray prefix = QByteArray::fromStdString(program_) + ": ";
  QByteArray report;
  for (const QString& line : text.split(QLatin1Char('\n'))) report += prefix + line.toUtf8() + '\n';
  std::fwrite(report.constData(), 1, static_cast<std::size_t>(report.size()), stderr);
  std::fflush(stderr);
  return request.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
}

}  // namespace platform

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

// The line "PROGRAM: page N of M", each step written over the last; a box
// or the end of the work ends the line.
class StandardErrorServices::Line final : public Progress {
 public:
  Line(StandardErrorServices& owner, int steps) : owner_(owner), steps_(steps) {}
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  ~Line() override { owner_.endProgressLine(); }
  bool advance(int step, const std::string&) override {
    std::fprintf(stderr, "\r%s: page %d of %d", owner_.program_.c_str(), step, steps_);
    std::fflush(stderr);
    owner_.lineOpen_ = true;
    return true;
  }

 private:
  StandardErrorServices& owner_;
  int steps_;
};

std::unique_ptr<Progress> StandardErrorServices::progress(const ProgressRequest& request) {
  if (!progressShown_) return Services::progress(request);
  return std::make_unique<Line>(*this, request.steps);
}

void StandardErrorServices::endProgressLine() {
  if (!lineOpen_) return;
  lineOpen_ = false;
  // The counter is no message: the line is cleared for what follows.
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

BoxAnswer StandardErrorServices::messageBox(const MessageBoxRequest& request) {
  endProgressLine();
  const std::string whole = request.title.empty() ? request.text : request.title + ": " + request.text;
  QString text = !request.commandText.empty() ? QString::fromStdString(request.commandText)
                 : request.utf8             ? QString::fromStdString(whole)
                                            : text::toQString(whole);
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

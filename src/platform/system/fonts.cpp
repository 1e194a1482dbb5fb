#include "platform/system/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace platform {
namespace {
constexpr const char* kWineFontFolder = "/usr/share/wine/fonts/";
}

bool registerFonts() {
  // Qt's list of families reads every font on the machine, but the first
  // font any window uses has Qt read them all the same: asking fontconfig
  // for the one family instead made start-up no faster.
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)) return true;
  bool ok = true;
  for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
    ok = QFontDatabase::addApplicationFont(QString::fromLatin1(kWineFontFolder) +
                                           QString::fromLatin1(file)) >= 0 && ok;
  }
  return ok;
}

QString resolvedFamily(const QString& requested) {
  QFont font(requested);
  font.setStyleStrategy(QFont::NoFontMerging);
  return QFontInfo(font).family();
}

}  // namespace platform

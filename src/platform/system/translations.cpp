#include "platform/system/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace platform {

namespace {

// The one translator in force; the application keeps a pointer to it.
std::unique_ptr<QTranslator>& installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

bool useQtTranslations(const std::string& language) {
  if (!QCoreApplication::instance()) return false;
  if (installed()) {
    QCoreApplication::removeTranslator(installed().get());
    installed().reset();
  }
  auto translator = std::make_unique<QTranslator>();
  // qtbase_<lang>.qm holds the words of the dialogs and buttons Qt draws.
  const QLocale locale(QString::fromLatin1(language.data(), static_cast<qsizetype>(language.size())).toLower());
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  installed() = std::move(translator);
  return true;
}

}  // namespace platform

// Fonts and DrawTextW's line layout, as the recorder measures them.

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "platform/emf/internal.h"

namespace platform::emf::internal {

QFont qtFont(const gdi::LogFont& font) {
  QFont f;
  if (!font.faceName.empty()) {
    const std::size_t n = std::min<std::size_t>(font.faceName.size(), 31);
    f.setFamily(QString::fromUtf16(font.faceName.data(), static_cast<qsizetype>(n)));
  }
  f.setStyleStrategy(QFont::PreferOutline);
  f.setKerning(false);  // GDI places characters by their advances alone
  f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight == 0 ? 400 : font.weight, 100, 900)));
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeOut);
  int pixels = 16;
  if (font.height < 0) {
    pixels = -font.height;  // the character height, leading excluded: the em size
  } else if (font.height > 0) {
    // The cell height (ascent + descent) asked for: scale the em size to it.
    QFont probe = f;
    probe.setPixelSize(100);
    const QFontMetricsF m(probe);
    const double cell = m.ascent() + m.descent();
    pixels = cell > 0 ? static_cast<int>(std::lround(font.height * 100.0 / cell)) : font.height;
  }
  f.setPixelSize(std::clamp(pixels, 1, 1 << 16));
  return f;
}

std::vector<TextLine> layoutDrawText(std::u16string_view text, const gdi::Rect& box,
                                     unsigned format, const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = box.right - box.left;
  QString all = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  all.replace(QLatin1Char('\r'), QLatin1Char('\n'));

  std::vector<QString> lines;
  for (const QString& paragraph : all.split(QLatin1Char('\n'))) {
    if (!(format & gdi::DT_WORDBREAK)) {
      lines.push_back(paragraph);
      continue;
    }
    // Greedy: as many words as fit; a word wider than the box stands alone.
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    lines.push_back(line);
  }

  std::vector<TextLine> out;
  for (QString& line : lines) {
    if ((format & gdi::DT_END_ELLIPSIS) && metrics.horizontalAdvance(line) > width) {
      const QString dots = QStringLiteral("...");
      while (!line.isEmpty() && metrics.horizontalAdvance(line + dots) > width) line.chop(1);
      line += dots;
    }
    const int advance = metrics.horizontalAdvance(line);
    int x = box.left;
    if (format & gdi::DT_CENTER) x = box.left + (width - advance) / 2;
    else if (format & gdi::DT_RIGHT) x = box.right - advance;
    out.push_back({line, x});
  }
  return out;
}

}  // namespace platform::emf::internal

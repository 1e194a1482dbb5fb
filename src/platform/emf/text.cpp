// Fonts and DrawTextW's line layout, as the recorder measures them.

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "platform/emf/internal.h"
#include "platform/gdi/painter_dc.h"

namespace platform::emf::internal {

QFont qtFont(const gdi::LogFont& font) {
  // The raster backends' own mapping, so that measuring here agrees with
  // drawing there.
  return gdi::internal::qtFont(font);
}

namespace {

// DrawText without DT_NOPREFIX: "&x" shows as x, "&&" as &.
QString withoutPrefixes(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace

std::vector<TextLine> layoutDrawText(std::u16string_view text, const gdi::Rect& box,
                                     unsigned format, const QFont& font) {
  const QFontMetricsF metrics(font);
  const double limit = std::abs(box.right - box.left);
  QString all = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  if (!(format & gdi::DT_NOPREFIX)) all = withoutPrefixes(all);
  all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

  // A line that does not fit is cut and ended with "..." when asked.
  auto ellipsised = [&](QString line) {
    if (!(format & gdi::DT_END_ELLIPSIS) || metrics.horizontalAdvance(line) <= limit) return line;
    while (!line.isEmpty() && metrics.horizontalAdvance(line + QStringLiteral("...")) > limit) {
      line.chop(1);
    }
    return line + QStringLiteral("...");
  };

  std::vector<QString> lines;
  for (const QString& paragraph : all.split(u'\n')) {
    if (!(format & gdi::DT_WORDBREAK)) {
      lines.push_back(ellipsised(paragraph));
      continue;
    }
    // Greedy: as many words as fit; a word wider than the box stands alone.
    QString line;
    for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
      const QString candidate = line.isEmpty() ? word : line + u' ' + word;
      if (line.isEmpty() || metrics.horizontalAdvance(candidate) <= limit) {
        line = candidate;
      } else {
        lines.push_back(ellipsised(line));
        line = word;
      }
    }
    lines.push_back(ellipsised(line));
  }

  std::vector<TextLine> out;
  const int left = std::min(box.left, box.right);
  for (const QString& line : lines) {
    const double width = metrics.horizontalAdvance(line);
    double x = left;
    if (format & gdi::DT_CENTER) x += (limit - width) / 2;
    else if (format & gdi::DT_RIGHT) x += limit - width;
    out.push_back({line, static_cast<int>(std::lround(x))});
  }
  return out;
}

}  // namespace platform::emf::internal

#pragma once
// Shared between the recorder and the player of page files.

#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/emf/emf.h"

namespace platform::emf::internal {

// Zero bytes kept after the end of every open metafile, so that libUEMF's
// record checks, which read a record's fixed fields before comparing them
// with the record's size, never leave the buffer.
constexpr std::size_t kPadding = 1024;

// The bytes of an open metafile (followed by kPadding zeros).
struct MetaFileBytes {
  std::vector<std::uint8_t> padded;
  std::size_t size = 0;
  std::span<const std::uint8_t> bytes() const { return {padded.data(), size}; }
};
// Shared so that a playback keeps them alive even if the handle goes.
using Bytes = std::shared_ptr<const MetaFileBytes>;

// Registers the bytes of a metafile whose header has been checked.
Handle registerMetaFile(std::vector<std::uint8_t> bytes);
Bytes metaFileBytes(Handle metafile);

// The face a logical font asks for, as Qt draws it (sizes in pixels).
QFont qtFont(const gdi::LogFont& font);

// The lines DrawTextW draws for text in a box: each line's text and the
// x of its left end; lines are one cell height apart from box.top.
struct TextLine {
  QString text;
  int x = 0;
};
std::vector<TextLine> layoutDrawText(std::u16string_view text, const gdi::Rect& box,
                                     unsigned format, const QFont& font);

}  // namespace platform::emf::internal

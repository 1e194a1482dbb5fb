// Plays arbitrary bytes as a page file onto a bitmap: whatever the input,
// the player must neither crash, leak, nor take long.

#include <QApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/system/fonts.h"

namespace gdi = platform::gdi;
namespace emf = platform::emf;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A QApplication: the system services take the style from it.
  static auto* app = new QApplication(*argc, *argv);  // lives as long as the process
  (void)app;
  platform::registerFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  emf::MetaFile metafile(emf::SetEnhMetaFileBits(data, size));
  if (!metafile) return 0;
  emf::EnhMetaHeader header;
  emf::GetEnhMetaFileHeader(metafile.get(), header);
  const gdi::Handle bitmap = gdi::CreateDIBSection24(160, 120);
  const gdi::Handle dc = gdi::CreateCompatibleDC(0);
  const gdi::Handle previous = gdi::SelectObject(dc, bitmap);
  emf::PlayEnhMetaFile(dc, metafile.get(), gdi::Rect{10, 10, 150, 110});
  gdi::SelectObject(dc, previous);
  gdi::DeleteDC(dc);
  gdi::DeleteObject(bitmap);
  return 0;
}

// The EMF recorder as one more backend of the cross-backend scenes: the
// scene is recorded into a page file against a reference context of the
// page's resolution, then played onto an image of the same size.

#include <QImage>

#include <filesystem>

#include "backends.h"
#include "platform/emf/emf.h"
#include "support/scripted_services.h"

namespace gdi = platform::gdi;
namespace emf = platform::emf;

namespace {

QImage recordThenPlay(int width, int height, int dpi, const gdi_testing::Scene& scene) {
  testing_support::ScriptedServices services;
  QImage reference(1, 1, QImage::Format_RGB888);
  gdi::Handle referenceDc = gdi::CreatePaintDeviceDC(&reference, gdi_testing::pageCaps(width, height, dpi));
  const std::string file = services.temp + "scene.emf";
  const gdi::DeviceCaps caps = gdi_testing::pageCaps(width, height, dpi);
  const gdi::Rect frame{0, 0, caps.horzSize * 100, caps.vertSize * 100};
  gdi::Handle recording = emf::CreateEnhMetaFileW(referenceDc, file, &frame, "");
  if (!recording) return {};
  scene(recording);
  emf::DeleteEnhMetaFile(emf::CloseEnhMetaFile(recording));
  gdi::DeleteDC(referenceDc);

  return gdi_testing::renderOnImage(width, height, dpi, [&](gdi::Handle dc) {
    gdi::Handle page = emf::GetEnhMetaFileW(file);
    // As a printer plays a page: its frame onto the whole printable area,
    // which maps the recorded device pixels one to one.
    emf::PlayEnhMetaFile(dc, page, gdi::Rect{0, 0, width, height});
    emf::DeleteEnhMetaFile(page);
  });
}

}  // namespace

namespace gdi_testing {
INSTANTIATE_TEST_SUITE_P(Emf, CrossBackend, ::testing::Values(Backend{"emf", recordThenPlay}), backendName);
}  // namespace gdi_testing

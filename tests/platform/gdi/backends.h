#pragma once
// The table of backends that the cross-backend tests run on: each row makes
// a device context of a given size and resolution, lets a scene draw on it
// and turns what was drawn into an image. Another backend joins by
// instantiating the CrossBackend suite with its own row:
//
//   INSTANTIATE_TEST_SUITE_P(Emf, CrossBackend, ::testing::Values(Backend{"emf", render}),
//                            backendName);
//
// linking the target gdi_cross_backend_cases.

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi_testing {

using Scene = std::function<void(platform::gdi::Handle dc)>;

using Render = std::function<QImage(int width, int height, int dpi, const Scene& scene)>;

struct Backend {
  std::string name;
  // What the scene drew on a width x height context at dpi; a null image
  // when the backend has no context of that resolution.
  Render render;
  // A backend whose output is a page description that must be rasterised
  // again (a PDF page) may name a second rasteriser: no rasteriser is exact
  // everywhere (poppler's Splash draws every picture a device pixel larger,
  // blending across its edges; Cairo smooths the edges of shapes), so the
  // page draws what the reference draws when one of the two shows it.
  Render alsoRender = nullptr;
};

// The backend's renderings of the scene that exist: none when it has no
// context of that resolution.
std::vector<QImage> renderings(const Backend& backend, int width, int height, int dpi, const Scene& scene);

inline std::ostream& operator<<(std::ostream& out, const Backend& b) { return out << b.name; }

// Each row's tests are named after its backend, so that one can be run alone.
inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) { return info.param.name; }

// The capabilities of a page of width x height pixels at dpi.
platform::gdi::DeviceCaps pageCaps(int width, int height, int dpi);

// Painting onto an image through CreatePaintDeviceDC: the reference.
QImage renderOnImage(int width, int height, int dpi, const Scene& scene);

// The bitmap (96 dpi only), the window being painted and the PDF page.
std::vector<Backend> standardBackends();

// The share of pixels of a that no pixel of b within one pixel matches
// (each channel within tolerance), taken both ways, the larger one.
double mismatch(const QImage& a, const QImage& b, int tolerance = 64);

class CrossBackend : public ::testing::TestWithParam<Backend> {};

}  // namespace gdi_testing

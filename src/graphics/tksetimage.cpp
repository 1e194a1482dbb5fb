// GX_TKSETIMAGE: a bitmap shown by an image control of the toolkit.

#include "graphics/graphics.h"
#include "toolkit/toolkit.h"

namespace graphics {

void GX_TKSETIMAGE(const std::string& window, const std::string& control, Handle bitmap, bool release) {
  toolkit::internal::setImageBitmap(window, control, bitmap, release);
}

}  // namespace graphics

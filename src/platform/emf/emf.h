#pragma once
// Page files: enhanced metafiles (the published EMF format) recorded from
// drawing calls and played back onto any device context.
//
// A recording context is an ordinary gdi device context (it implements
// gdi::DeviceContext) that writes every drawing call as EMF records and
// reports its reference device's capabilities to whoever draws on it.
// Metafiles opened for playback travel as integer handles, 0 meaning none,
// like every other object of the device layer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/files.h"
#include "platform/gdi/gdi.h"

namespace platform::emf {

using gdi::Handle;

// What the header record of a metafile says.
struct EnhMetaHeader {
  gdi::Rect bounds;            // what was drawn, device pixels, inclusive
  gdi::Rect frame;             // the picture frame, 0.01 mm, inclusive
  std::uint32_t bytes = 0;     // size of the file as the header states it
  std::uint32_t records = 0;
  std::uint16_t handles = 0;   // object table size, index 0 included
  int deviceWidth = 0, deviceHeight = 0;            // reference device, pixels
  int millimetresWidth = 0, millimetresHeight = 0;  // reference device, mm
  std::u16string description;  // as stored (empty when there is none)
};

// Creates the file at once (exclusively, never through a symbolic link,
// readable by its owner only) and returns a device context that records
// into it. reference: the device whose capabilities the recording reports
// (0: the screen, 96 dpi). frame: the picture frame in 0.01 mm, stored as
// given (null: computed from the bounds of what was drawn). file and
// description are Windows-1252 texts. 0 when the file cannot be created or
// reference is not a device context; outcome, when given, receives why.
Handle CreateEnhMetaFileW(Handle reference, const std::string& file, const gdi::Rect* frame,
                          const std::string& description, files::Result* outcome = nullptr);

// Completes the file of a recording context and ends the context. Returns a
// metafile handle of the finished file (free it with DeleteEnhMetaFile), 0
// when dc is not a recording context or the file could not be written
// whole (a failed or short write, a failed close), in which case the file
// is removed; outcome, when given, receives why. A recording context
// deleted without this call completes its file the same way.
Handle CloseEnhMetaFile(Handle dc, files::Result* outcome = nullptr);

// Opens a metafile from a file (a Windows-1252 name) or from bytes in
// memory. 0 when it cannot be read or does not start with a valid header.
Handle GetEnhMetaFileW(const std::string& file);
Handle SetEnhMetaFileBits(const void* data, std::size_t size);

bool GetEnhMetaFileHeader(Handle metafile, EnhMetaHeader& header);

// The size of a metafile's data in bytes (0 for a handle that is none);
// when buffer is given and size is at least that, the data is copied there.
std::size_t GetEnhMetaFileBits(Handle metafile, std::size_t size, void* buffer);

// Replays the metafile onto dc, mapping its frame onto target (logical units
// of dc, right and bottom exclusive). Records are checked against their own
// size and the end of the file; unknown records are skipped; a malformed
// record ends the playback (false). The context's state is as before after.
bool PlayEnhMetaFile(Handle dc, Handle metafile, const gdi::Rect& target);

bool DeleteEnhMetaFile(Handle metafile);

// Owns a metafile handle.
class MetaFile {
 public:
  MetaFile() = default;
  explicit MetaFile(Handle handle) : handle_(handle) {}
  ~MetaFile() { reset(); }
  MetaFile(MetaFile&& other) noexcept : handle_(other.release()) {}
  MetaFile& operator=(MetaFile&& other) noexcept {
    if (this != &other) { reset(); handle_ = other.release(); }
    return *this;
  }
  MetaFile(const MetaFile&) = delete;
  MetaFile& operator=(const MetaFile&) = delete;
  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != 0; }
  Handle release() { Handle h = handle_; handle_ = 0; return h; }
  void reset() { if (handle_) DeleteEnhMetaFile(handle_); handle_ = 0; }

 private:
  Handle handle_ = 0;
};

}  // namespace platform::emf

#include "platform/spooler/libcups.h"

#include <dlfcn.h>

namespace platform::spooler::internal {

namespace {

// The library stays loaded for the life of the process: its functions keep
// state (the last error, the server's address) between calls.
const LibCups* load() {
  void* handle = dlopen(kLibCupsName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static LibCups functions;
  bool complete = true;
#define LABELSHEET_LIBCUPS_BIND(name)                                                \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(handle, #name)); \
  complete = complete && functions.name != nullptr;
  LABELSHEET_LIBCUPS_FUNCTIONS(LABELSHEET_LIBCUPS_BIND)
#undef LABELSHEET_LIBCUPS_BIND
  if (complete) return &functions;
  dlclose(handle);
  return nullptr;
}

}  // namespace

const LibCups* libcups() {
  static const LibCups* const loaded = load();
  return loaded;
}

}  // namespace platform::spooler::internal

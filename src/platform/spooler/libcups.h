#pragma once
// libcups, loaded the first time the printing system is asked anything:
// --help, --version, a refused command line and the window until a job
// starts never load it, nor the libraries it brings (TLS, Kerberos, Avahi).
//
// The functions keep libcups' own names and types; libcups() gives them once
// the library is loaded, or nullptr when it cannot be (the printing system
// is then as unreachable as a server that does not answer).

#include <cups/cups.h>

namespace platform::spooler::internal {

// clang-format off
#define LABELSHEET_LIBCUPS_FUNCTIONS(X) \
  X(cupsAddOption) X(cupsCancelDestJob) X(cupsCheckDestSupported) X(cupsConnectDest) \
  X(cupsCopyDest) X(cupsCopyDestInfo) X(cupsCreateDestJob) X(cupsDoRequest) \
  X(cupsEncryption) X(cupsFindDestDefault) X(cupsFindDestSupported) X(cupsFreeDestInfo) \
  X(cupsFreeDests) X(cupsFreeOptions) X(cupsGetDestMediaByName) X(cupsGetDestMediaBySize) \
  X(cupsGetDests2) X(cupsGetNamedDest) X(cupsGetResponse) X(cupsLastErrorString) \
  X(cupsServer) X(cupsStartDestDocument) X(cupsWriteRequestData) X(httpClose) \
  X(httpConnect2) X(httpSetTimeout) X(ippDelete) X(ippGetCount) \
  X(ippGetInteger) X(ippGetResolution) X(ippGetStatusCode) X(ippGetString) \
  X(ippNewRequest) X(ippPort)
// clang-format on

struct LibCups {
#define LABELSHEET_LIBCUPS_POINTER(name) decltype(&::name) name = nullptr;
  LABELSHEET_LIBCUPS_FUNCTIONS(LABELSHEET_LIBCUPS_POINTER)
#undef LABELSHEET_LIBCUPS_POINTER
};

// The library's functions, loaded on the first call (by one thread, the
// others wait); nullptr when libcups or one of its functions is missing.
const LibCups* libcups();

// The soname loaded, for messages.
inline constexpr const char* kLibCupsName = "libcups.so.2";

}  // namespace platform::spooler::internal

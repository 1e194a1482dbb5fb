#pragma once
// One job on a printer, in two steps: the job is created on the printer at
// once (so that its id is known while the document is still being drawn),
// and the finished document is sent on it later. A job whose document never
// goes is cancelled when it is dropped, so nothing of it is printed.
//
// Every request runs on a connection of its own with connection and I/O
// timeouts: a spooler that went away makes the calls fail within seconds.

#include <cups/cups.h>

#include <memory>
#include <string>

#include "platform/spooler/devmode.h"

namespace platform::spooler {
class PrinterConnection;
}

namespace platform::spooler::internal {

struct DestinationFree {
  void operator()(cups_dest_t* dest) const;
};
using DestinationPtr = std::unique_ptr<cups_dest_t, DestinationFree>;

// Where documents for a printer go: the built-in printer, or a copy of a
// CUPS destination. It holds no connection, and using it needs no lookup by
// name (a lookup that fails falls back to an enumeration without timeouts).
struct PrinterTarget {
  bool builtin = false;
  std::string name;  // the queue's own name (UTF-8)
  DestinationPtr dest;
};
PrinterTarget targetOf(const PrinterConnection& printer);

// Records why a document could not be started or sent (documentError).
void setDocumentError(std::string reason);

class SpoolJob {
 public:
  // Creates the job titled title for the target, with the settings' job
  // options; nothing when refused.
  static std::unique_ptr<SpoolJob> create(const PrinterTarget& target, const DevMode& settings,
                                          const std::string& title);
  ~SpoolJob();
  SpoolJob(const SpoolJob&) = delete;
  SpoolJob& operator=(const SpoolJob&) = delete;

  int id() const { return id_; }

  // Sends the PDF document at pdfPath as the job's one document; false when
  // the spooler refused it (the job is then cancelled). Once only.
  bool send(const std::string& pdfPath);

  // Drops the job: nothing of it is printed.
  void cancel();

 private:
  SpoolJob() = default;

  bool builtin_ = false;
  bool finished_ = false;
  int id_ = 0;
  std::string title_;  // UTF-8
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
};

}  // namespace platform::spooler::internal

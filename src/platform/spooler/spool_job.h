#pragma once
// One job on a printer, in two steps: the printer is looked up and asked
// for what it offers when the document starts (so that a printer that
// cannot be used is known before anything is drawn), and the job is created
// only with its finished document, which goes on it at once. A document
// that is abandoned, stopped or empty so never makes a job: nothing reaches
// the printer's queue. A job whose document could not be sent is cancelled.
//
// Every request runs on a connection of its own with connection and I/O
// timeouts: a spooler that went away makes the calls fail within seconds.

#include <cups/cups.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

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
  // The job titled title for the target, with the settings' job options,
  // ready to be created; nothing when the printer cannot be reached.
  static std::unique_ptr<SpoolJob> create(const PrinterTarget& target, const DevMode& settings,
                                          const std::string& title);
  ~SpoolJob();
  SpoolJob(const SpoolJob&) = delete;
  SpoolJob& operator=(const SpoolJob&) = delete;

  // The document's number in this process (> 0), known from the start.
  int number() const { return number_; }
  // The job's id once its document has been sent (the number for the
  // built-in printer); 0 before.
  int id() const { return id_; }

  // Creates the job and sends the PDF document at pdfPath as its one
  // document; false when the spooler refused either (a job created is then
  // cancelled). Once only.
  bool send(const std::string& pdfPath);

  // Drops the job: nothing of it is printed.
  void cancel();

  // The file the built-in printer wrote the document into; "" for a printer.
  const std::string& writtenFile() const { return writtenFile_; }

 private:
  SpoolJob() = default;

  bool builtin_ = false;
  bool finished_ = false;
  int number_ = 0;
  int id_ = 0;
  std::vector<std::pair<std::string, std::string>> options_;  // the job's IPP options
  std::string title_;  // UTF-8
  std::string writtenFile_;
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
};

}  // namespace platform::spooler::internal

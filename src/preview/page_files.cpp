// The job's page files in the temporary folder: listed by the job's stamp,
// and deleted when the preview closes.

#include "preview/page_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/text/cp1252.h"
#include "preview/common.h"
#include "preview/preview.h"
#include "print/job.h"

namespace preview::internal {

namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// The names on disk in the temporary folder that a job's stamp and the
// page file pattern match: <stamp>_tk_print_preview_*.Emf.
std::vector<std::string> matchingNames(const std::string& stamp) {
  const std::string stem = stamp + print::kPageFileInfix;
  const std::string suffix = ".Emf";
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirectoryCloser> directory(
      ::opendir(platform::text::toFileName(print::GETTEMPFOLDER()).c_str()));
  if (!directory) return names;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string name = entry->d_name;
    if (name.size() >= stem.size() + suffix.size() && name.compare(0, stem.size(), stem) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(name);
    }
  }
  // A directory lists in no particular order; the names carry the page number.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> listPageFiles() {
  std::vector<std::string> files;
  const std::string folder = print::GETTEMPFOLDER();
  const std::string onDisk = platform::text::toFileName(folder);
  for (const std::string& name : matchingNames(job().job_stamp.value_or(""))) {
    // Only the program's own kind of file: never a link planted in a
    // shared folder, a pipe or a device in a page file's place.
    struct stat status {};
    if (::lstat((onDisk + name).c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_uid == ::getuid()) {
      files.push_back(folder + platform::text::fromQString(QString::fromUtf8(name)));
    }
  }
  return files;
}

void deletePageFiles(const std::string& stamp) {
  const std::string onDisk = platform::text::toFileName(print::GETTEMPFOLDER());
  // A file that cannot be deleted stays where it is: the preview closes anyway.
  for (const std::string& name : matchingNames(stamp)) ::unlink((onDisk + name).c_str());
}

void TK_PRINTER_CLEANPREVIEW() { deletePageFiles(job().job_stamp.value_or("")); }

}  // namespace preview::internal

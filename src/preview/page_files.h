#pragma once
// The job's page files as the temporary folder holds them.

#include <string>
#include <vector>

namespace preview::internal {

// The job's page files (full names), in page order: the regular files of
// the user's own whose names the job's stamp and the page file pattern match.
std::vector<std::string> listPageFiles();

// Deletes the page files of the job stamped stamp from the temporary folder.
void deletePageFiles(const std::string& stamp);

}  // namespace preview::internal

#pragma once
// The resident memory of a process of the program under benchmark.

#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench_support {

// VmRSS from /proc/<pid>/status, in KiB; 0 when it cannot be read.
inline long residentKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace bench_support

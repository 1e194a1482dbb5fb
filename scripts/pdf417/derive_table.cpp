// Derives PDF417's symbol-character table from the zint program and writes
// it as a source file: derive_table OUTPUT. Fails, writing nothing, unless
// the table passes every check.

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "pdf417/derivation.h"

using namespace pdf417_derivation;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  const std::vector<Input> inputs = derivationInputs();
  std::vector<Reading> readings;
  std::size_t unread = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    auto reading = read(inputs[i], "symbol " + std::to_string(i));
    if (reading) {
      readings.push_back(std::move(*reading));
    } else {
      ++unread;
    }
  }
  const Derivation d = derive(readings);
  int fewest = 1 << 30;
  for (const auto& cluster : d.confirmations) fewest = std::min(fewest, *std::min_element(cluster.begin(), cluster.end()));
  const std::string summary = std::to_string(readings.size()) + " symbols lined up with ours, " +
                              std::to_string(d.dropped.size()) + " dropped for disagreeing, every entry seen in " +
                              std::to_string(fewest) + " or more";
  std::fprintf(stderr, "%zu inputs, %zu not lined up; %s\n", inputs.size(), unread, summary.c_str());
  for (std::size_t i : d.dropped) std::fprintf(stderr, "dropped: %s\n", readings[i].name.c_str());
  const std::vector<std::string> problems = tableProblems(d.table, &d.confirmations);
  for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  if (!problems.empty()) return 1;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << generatedSource(d.table, summary);
  out.close();
  if (!out) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

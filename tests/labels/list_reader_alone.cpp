// The list reader on its own, linked with nothing but the label model: it
// prints the labels of the list named by its argument, a line each, or
// why the list is refused. The labels test reads what it needs to run.

#include <cstdio>
#include <string>

#include "labels/label_list.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string bytes;
  const labels::ListFileFailure failure = labels::readListFile(argv[1], bytes);
  if (failure.kind != labels::ListFileFailure::Kind::None) {
    std::printf("%s\n", labels::listFileFailureText(failure, labels::Language::English).c_str());
    return 5;
  }
  const labels::LabelList list = labels::readLabelList(bytes);
  if (const std::string problems = labels::listProblemsText(list, argv[1], labels::Language::English);
      !problems.empty()) {
    std::printf("%s\n", problems.c_str());
    return 3;
  }
  for (const labels::ListLabel& label : list.labels) std::printf("%s|%s\n", label.description.c_str(), label.code.c_str());
  return 0;
}

// The architecture as the build must keep it: every #include in src/ points
// down the table of layers (or stays in its own folder), and every library
// links each layer its code includes, none above it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/scripted_services.h"

namespace {

namespace fs = std::filesystem;

// The layers, highest first, as the README draws them: a layer may use the
// layers after it, never one before it.
// clang-format off
const std::vector<std::string> kLayers = {
    "app", "preview", "print", "barcode", "graphics", "toolkit", "errors", "labels",
    "platform/spooler", "platform/images", "platform/emf", "platform/gdi", "platform/system",
    "platform/text", "platform/files"};
// clang-format on

// The layers the README's table names, in its order: the rows of the table
// under "## Architecture" whose first cell is a folder in backquotes.
std::vector<std::string> readmeLayers() {
  std::ifstream readme(std::string(LABELSHEET_SOURCE_DIR) + "/README.md");
  static const std::regex kRow(R"re(^\| `([a-z/_]+)` \|)re");
  std::vector<std::string> layers;
  bool inArchitecture = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) inArchitecture = line == "## Architecture";
    std::smatch row;
    if (inArchitecture && std::regex_search(line, row, kRow)) layers.push_back(row[1]);
  }
  return layers;
}

std::optional<std::size_t> rankOf(const std::string& layer) {
  const auto found = std::find(kLayers.begin(), kLayers.end(), layer);
  if (found == kLayers.end()) return std::nullopt;
  return static_cast<std::size_t>(found - kLayers.begin());
}

// The layer a path below src/ belongs to: its first folder, or the first two
// under platform/. "" for a path without a folder.
std::string layerOf(const std::string& path) {
  const std::size_t first = path.find('/');
  if (first == std::string::npos) return "";
  if (path.compare(0, first, "platform") != 0) return path.substr(0, first);
  const std::size_t second = path.find('/', first + 1);
  return second == std::string::npos ? "" : path.substr(0, second);
}

struct Include {
  std::string file;  // below src/
  int line = 0;
  std::string header;  // as written
  std::string from;    // the file's layer
  std::string to;      // the header's layer; "" for one of the same folder
};

// Every #include "..." of the sources below root.
std::vector<Include> includesBelow(const fs::path& root) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::string file = fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch match;
      if (!std::regex_search(text, match, kInclude)) continue;
      const std::string header = match[1].str();
      found.push_back(
          {file, line, header, layerOf(file), header.find('/') == std::string::npos ? "" : layerOf(header)});
    }
  }
  return found;
}

// What breaks the table, one line each; empty when the includes keep it.
std::vector<std::string> layerViolations(const fs::path& root) {
  std::vector<std::string> problems;
  std::set<std::string> unknown;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string layer = layerOf(fs::relative(entry.path(), root).generic_string());
    if (!rankOf(layer) && unknown.insert(layer).second) {
      problems.push_back("src/" + (layer.empty() ? entry.path().filename().string() : layer) +
                         " is not a layer of the table");
    }
  }
  for (const Include& include : includesBelow(root)) {
    if (include.to.empty() || include.to == include.from) continue;
    const std::string where =
        "src/" + include.file + ":" + std::to_string(include.line) + " includes \"" + include.header + "\"";
    const std::optional<std::size_t> from = rankOf(include.from), to = rankOf(include.to);
    if (!to) {
      problems.push_back(where + ", which is in no layer");
    } else if (from && *to < *from) {
      problems.push_back(where + ": " + include.from + " may not use " + include.to + ", a layer above it");
    }
  }
  return problems;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Layers, EveryIncludeInSrcPointsDownTheTable) {
  const std::vector<std::string> problems = layerViolations(fs::path(LABELSHEET_SOURCE_DIR) / "src");
  EXPECT_TRUE(problems.empty()) << joined(problems);
  EXPECT_GT(includesBelow(fs::path(LABELSHEET_SOURCE_DIR) / "src").size(), 100u);  // it did read them
}

// The check itself, on small source trees: each row is one file and the
// header it includes.
struct TreeCase {
  const char* name;
  const char* file;
  const char* header;
  bool breaks;
};

void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }

class LayerCheck : public ::testing::TestWithParam<TreeCase> {
 protected:
  testing_support::ScriptedServices services;  // a fresh folder
};

TEST_P(LayerCheck, FindsEveryBackEdgeAndOnlyThose) {
  const fs::path root = fs::path(services.temp) / "src";
  const fs::path file = root / GetParam().file;
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "#include <QString>\n\n  #  include \"" << GetParam().header << "\"  // why\n";
  const std::vector<std::string> problems = layerViolations(root);
  EXPECT_EQ(problems.size(), GetParam().breaks ? 1u : 0u) << joined(problems);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, LayerCheck,
    ::testing::Values(TreeCase{"TextUsingTheToolkit", "platform/text/cp1252.cpp", "toolkit/toolkit.h", true},
                      TreeCase{"ErrorsUsingThePrintEngine", "errors/log.h", "print/job.h", true},
                      TreeCase{"GraphicsUsingTheBarcodeKit", "graphics/save.cpp", "barcode/symbol.h", true},
                      TreeCase{"FilesUsingText", "platform/files/files.cpp", "platform/text/cp1252.h", true},
                      TreeCase{"EmfUsingImages", "platform/emf/player.cpp", "platform/images/images.h", true},
                      TreeCase{"AHeaderOfNoLayer", "print/job.cpp", "nowhere/thing.h", true},
                      TreeCase{"AFolderThatIsNoLayer", "extras/thing.cpp", "platform/text/cp1252.h", true},
                      TreeCase{"AppUsingFiles", "app/barcode_image_job.cpp", "platform/files/files.h", false},
                      TreeCase{"BarcodeUsingGraphics", "barcode/pictures.h", "graphics/graphics.h", false},
                      TreeCase{"TheSameFolder", "platform/emf/recorder.cpp", "platform/emf/internal.h",
                               false},
                      TreeCase{"AHeaderBesideIt", "toolkit/controls.cpp", "widgets.h", false}),
    [](const auto& info) { return std::string(info.param.name); });

// "layer:target;target;..." per line, as the build wrote them.
std::map<std::string, std::set<std::string>> linkedLayers() {
  std::map<std::string, std::set<std::string>> links;
  std::ifstream in(LABELSHEET_LAYER_LINKS);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::set<std::string>& linked = links[line.substr(0, colon)];
    std::stringstream targets(line.substr(colon + 1));
    std::string target;
    while (std::getline(targets, target, ';')) {
      // Library targets are named after their folder, '/' written '_'.
      for (const std::string& layer : kLayers) {
        std::string name = layer;
        std::replace(name.begin(), name.end(), '/', '_');
        if (name == target) linked.insert(layer);
      }
    }
  }
  return links;
}

TEST(Layers, EveryLibraryLinksTheLayersItsCodeIncludesAndNoneAboveIt) {
  const std::map<std::string, std::set<std::string>> links = linkedLayers();
  ASSERT_EQ(links.size(), kLayers.size()) << "the build wrote no links for some layer";
  std::map<std::string, std::set<std::string>> used;
  for (const Include& include : includesBelow(fs::path(LABELSHEET_SOURCE_DIR) / "src")) {
    if (!include.to.empty() && include.to != include.from) used[include.from].insert(include.to);
  }
  for (const std::string& layer : kLayers) {
    SCOPED_TRACE(layer);
    const std::set<std::string>& linked = links.at(layer);
    for (const std::string& included : used[layer]) {
      EXPECT_TRUE(linked.count(included)) << layer << " includes " << included << " without linking it";
    }
    for (const std::string& target : linked) {
      EXPECT_GT(*rankOf(target), *rankOf(layer)) << layer << " links " << target << ", a layer above it";
    }
  }
}

}  // namespace

namespace {

// Every library folder of src/ (a folder with a CMakeLists.txt), as the
// layers name them.
std::vector<std::string> libraryFolders() {
  const fs::path src = fs::path(LABELSHEET_SOURCE_DIR) / "src";
  std::vector<std::string> folders;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (entry.path().filename() == "CMakeLists.txt" && entry.path().parent_path() != src) {
      folders.push_back(fs::relative(entry.path().parent_path(), src).string());
    }
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

TEST(Layers, TheReadmeTableTheTestsTableAndTheFoldersOfSrcAgree) {
  EXPECT_EQ(readmeLayers(), kLayers) << "the README's table, in its order";
  std::vector<std::string> layers = kLayers;
  std::sort(layers.begin(), layers.end());
  EXPECT_EQ(libraryFolders(), layers) << "every library folder is a layer, and every layer a folder";
}

}  // namespace

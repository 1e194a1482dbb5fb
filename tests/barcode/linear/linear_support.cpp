#include "linear_support.h"

#include <QDir>
#include <QString>

#include <cctype>
#include <sstream>

#include "picture_file.h"
#include "readers.h"

namespace linear_testing {

using namespace barcode;

namespace {
std::string outputFolder() {
  const std::string folder = std::string(LABELSHEET_BINARY_DIR) + "/tests/barcode/linear/pictures";
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}
}  // namespace

Symbol encode(Encoder encoder, const std::string& text, int flags) {
  return Symbol(encoder(text.data(), static_cast<std::uint32_t>(text.size()), flags));
}

std::string keptCode(const BarcodeSymbol& sym) { return sym.code ? std::string(sym.code) : std::string(); }

std::string moduleString(const BarcodeSymbol& sym) {
  std::string s;
  if (!sym.bits) return s;
  for (std::uint32_t i = 0; i < bk_bitbuffer_len(sym.bits); ++i) s += bk_bitbuffer_get(sym.bits, i) ? '1' : '0';
  return s;
}

std::string safeName(const std::string& label) {
  std::string s;
  for (unsigned char c : label) s += std::isalnum(c) ? static_cast<char>(c) : '_';
  return s.substr(0, 60);
}

Readings readPicture(const std::string& type, const std::string& input, int flags, const std::string& name,
                     const std::string& zxingFormat, const std::string& zbarSymbologies, int quietModules,
                     int moduleWidth, int height) {
  Readings r;
  barcode_testing::BarcodePicture picture{type, input, flags, static_cast<double>(moduleWidth),
                                          static_cast<double>(height), true};
  // File names start with the type so that tables of different types never
  // write the same file.
  const auto files = barcode_testing::writeBarcodePicture(picture, outputFolder(), safeName(type + "_" + name),
                                                          quietModules * moduleWidth);
  if (!files) return r;
  r.png = files->padded;
  if (!zxingFormat.empty()) r.zxing = barcode_testing::readWithZxing(r.png, zxingFormat);
  if (!zbarSymbologies.empty()) r.zbar = readWithZbarSettings(r.png, zbarSymbologies, {});
  return r;
}

std::optional<std::string> readWithZbarSettings(const std::string& pngPath, const std::string& symbologies,
                                                const std::vector<std::string>& settings) {
  std::vector<std::string> args = {"--quiet", "--raw", "--nodbus", "-Sdisable"};
  std::string::size_type from = 0;
  while (from <= symbologies.size()) {
    std::string::size_type comma = symbologies.find(',', from);
    if (comma == std::string::npos) comma = symbologies.size();
    args.push_back("-S" + symbologies.substr(from, comma - from) + ".enable");
    from = comma + 1;
  }
  for (const auto& s : settings) args.push_back("-S" + s);
  args.push_back(pngPath);
  auto r = barcode_testing::runProgram("zbarimg", args);
  if (r.status != 0) return std::nullopt;
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

std::optional<std::string> zintModules(const std::string& symbology, const std::string& data, int version) {
  std::vector<std::string> args = {"-b", symbology, "--dump", "-d", data};
  if (version > 0) args.push_back("--vers=" + std::to_string(version));
  auto r = barcode_testing::runProgram("zint", args);
  if (r.status != 0 || r.out.empty()) return std::nullopt;
  std::string modules;
  std::istringstream in(r.out);
  std::string group;
  in >> group;  // one row: hexadecimal groups, the most significant bit first
  do {
    for (char c : group) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      const int v = std::stoi(std::string(1, c), nullptr, 16);
      for (int b = 3; b >= 0; --b) modules += (v >> b) & 1 ? '1' : '0';
    }
  } while (in >> group);
  while (!modules.empty() && modules.back() == '0') modules.pop_back();
  return modules;
}

}  // namespace linear_testing

namespace linear_testing {

std::string rescaleRuns(const std::string& modules, int narrow, int wide) {
  std::string out;
  for (std::size_t i = 0; i < modules.size();) {
    std::size_t j = i;
    while (j < modules.size() && modules[j] == modules[i]) ++j;
    const std::size_t run = j - i;
    if (run != 1 && run != 2) return "run of " + std::to_string(run);
    out.append(run == 1 ? narrow : wide, modules[i]);
    i = j;
  }
  return out;
}

}  // namespace linear_testing

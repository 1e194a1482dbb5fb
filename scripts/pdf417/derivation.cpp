#include "pdf417/derivation.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "barcode/pdf417.h"

namespace pdf417_derivation {
namespace {

namespace kit = barcode::pdf417;

constexpr char kStart[] = "11111111010101000";
constexpr char kStop[] = "111111101000101001";
constexpr int kModules = 17;

int widthOf(int columns) { return kModules * (columns + 4) + 1; }

int eccCount(int level) { return 1 << (level + 1); }

// The most data codewords that fit a symbol of the level and columns: the
// length descriptor and a mode latch take one each.
int dataCapacity(int level, int columns) {
  return std::min(kit::kMaxCodewords, kit::kMaxRows * columns) - eccCount(level) - 2;
}

// Bytes the raw output of a seeded engine gives alike on every platform
// (the standard distributions do not).
std::string highBytes(std::mt19937& random, std::size_t count) {
  std::string s(count, '\0');
  for (char& c : s) c = static_cast<char>(128 + random() % 128);
  return s;
}

std::string digits(std::mt19937& random, std::size_t count) {
  std::string s(count, '0');
  for (char& c : s) c = static_cast<char>('0' + random() % 10);
  return s;
}

bool fits(const Input& input) {
  return kit::layout(input.data.data(), static_cast<std::uint32_t>(input.data.size()), flagsOf(input)).has_value();
}

// The longest prefix of the input's data that the kit lays out in its shape.
void shrinkToFit(Input& input) {
  while (!input.data.empty() && !fits(input)) input.data.resize(input.data.size() * 9 / 10);
}

std::uint32_t patternOf(const std::string& row, std::size_t at) {
  std::uint32_t p = 0;
  for (std::size_t i = at; i < at + kModules; ++i) p = (p << 1) | (row[i] == '1' ? 1u : 0u);
  return p;
}

// Widths of the runs of a 17-module pattern, the leftmost first.
std::vector<int> elementWidths(std::uint32_t pattern) {
  std::vector<int> widths;
  int previous = -1;
  for (int bit = kModules - 1; bit >= 0; --bit) {
    const int b = static_cast<int>((pattern >> bit) & 1u);
    if (b == previous) {
      ++widths.back();
    } else {
      widths.push_back(1);
    }
    previous = b;
  }
  return widths;
}

std::string entryName(int cluster, int value) {
  return "cluster " + std::to_string(3 * cluster) + " value " + std::to_string(value);
}

std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%05X", v);
  return text;
}

}  // namespace

int flagsOf(const Input& input) { return kit::flagsForLevel(input.level) | kit::flagsForColumns(input.columns); }

std::vector<Input> derivationInputs() {
  std::mt19937 random(417);
  std::vector<Input> inputs;
  // Values 900 to 928 are only error correction (and the odd latch or pad),
  // so the high levels, rich in it, come more often.
  constexpr int kLevels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 8, 6, 8, 7, 8};
  constexpr int kSymbols = 320;
  for (int i = 0; i < kSymbols; ++i) {
    Input input;
    input.level = kLevels[static_cast<std::size_t>(i) % std::size(kLevels)];
    input.columns = 1 + static_cast<int>(random() % kit::kMaxColumns);
    const int capacity = dataCapacity(input.level, input.columns);
    if (capacity < 1) continue;
    // Every fourth symbol is as large as its shape allows.
    const int codewords = i % 4 == 0 ? capacity : 1 + static_cast<int>(random() % static_cast<unsigned>(capacity));
    if (i % 3 == 2) {
      // numeric compaction: a codeword carries about 2.9 digits, 13 at least make it worth a latch
      input.data = digits(random, std::max<std::size_t>(13, static_cast<std::size_t>(codewords) * 29 / 10));
    } else {
      input.data = highBytes(random, std::max<std::size_t>(1, static_cast<std::size_t>(codewords) * 6 / 5));
    }
    shrinkToFit(input);
    if (!input.data.empty()) inputs.push_back(std::move(input));
  }
  return inputs;
}

std::optional<std::vector<std::string>> zintRows(const Input& input, int rows, int columns) {
  QString escaped;
  for (unsigned char c : input.data) escaped += QString::asprintf("\\x%02X", c);
  QProcess zint;
  zint.start("zint", {"-b", "55", "--dump", "--binary", "--esc", "--secure=" + QString::number(input.level),
                      "--cols=" + QString::number(columns), "--rows=" + QString::number(rows), "-d", escaped});
  if (!zint.waitForFinished(60000) || zint.exitStatus() != QProcess::NormalExit || zint.exitCode() != 0) {
    return std::nullopt;
  }
  const std::size_t width = static_cast<std::size_t>(widthOf(columns));
  std::vector<std::string> out;
  for (const QString& line : QString::fromLatin1(zint.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    std::string modules;
    // Bytes in hexadecimal, the last one cut to a single digit when four
    // modules are all that is left of the row.
    for (const QString& digits : line.split(' ', Qt::SkipEmptyParts)) {
      bool ok = false;
      const unsigned v = digits.toUInt(&ok, 16);
      if (!ok || digits.size() > 2) return std::nullopt;
      for (int bit = 4 * static_cast<int>(digits.size()) - 1; bit >= 0; --bit) {
        modules.push_back((v >> bit) & 1u ? '1' : '0');
      }
    }
    // Past the symbol's width the last digit is filled with spaces.
    if (modules.size() < width || modules.find('1', width) != std::string::npos) return std::nullopt;
    modules.resize(width);
    out.push_back(std::move(modules));
  }
  return out;
}

std::optional<std::vector<Observation>> observe(const Input& input, const std::vector<std::string>& rows) {
  const auto l = kit::layout(input.data.data(), static_cast<std::uint32_t>(input.data.size()), flagsOf(input));
  if (!l || rows.size() != static_cast<std::size_t>(l->rows)) return std::nullopt;
  const std::size_t width = static_cast<std::size_t>(widthOf(l->columns));
  std::vector<Observation> observations;
  for (int r = 0; r < l->rows; ++r) {
    const std::string& row = rows[static_cast<std::size_t>(r)];
    if (row.size() != width || row.compare(0, kModules, kStart) != 0 ||
        row.compare(width - (kModules + 1), kModules + 1, kStop) != 0) {
      return std::nullopt;
    }
    const int cluster = r % 3;
    std::vector<int> values{kit::leftIndicator(*l, r)};
    for (int c = 0; c < l->columns; ++c) values.push_back(l->codewords[static_cast<std::size_t>(r * l->columns + c)]);
    values.push_back(kit::rightIndicator(*l, r));
    for (std::size_t k = 0; k < values.size(); ++k) {
      observations.push_back({cluster, values[k], patternOf(row, kModules * (k + 1))});
    }
  }
  return observations;
}

std::optional<Reading> read(const Input& input, const std::string& name) {
  const auto l = kit::layout(input.data.data(), static_cast<std::uint32_t>(input.data.size()), flagsOf(input));
  if (!l) return std::nullopt;
  const auto rows = zintRows(input, l->rows, l->columns);
  if (!rows) return std::nullopt;
  auto observations = observe(input, *rows);
  if (!observations) return std::nullopt;
  return Reading{name, std::move(*observations)};
}

Derivation derive(const std::vector<Reading>& readings) {
  using Entry = std::tuple<int, int, std::uint32_t>;  // cluster, value, pattern
  // What each reading shows, once per symbol however often it shows it.
  std::vector<std::set<Entry>> shown(readings.size());
  for (std::size_t i = 0; i < readings.size(); ++i) {
    for (const Observation& o : readings[i].observations) {
      if (o.cluster >= 0 && o.cluster < kClusters && o.value >= 0 && o.value < kValues) {
        shown[i].insert({o.cluster, o.value, o.pattern});
      }
    }
  }
  std::vector<bool> kept(readings.size(), true);
  Derivation d;
  for (;;) {
    std::map<std::pair<int, int>, std::map<std::uint32_t, int>> patternVotes;  // (cluster, value)
    std::map<std::pair<int, std::uint32_t>, std::map<int, int>> valueVotes;     // (cluster, pattern)
    for (std::size_t i = 0; i < readings.size(); ++i) {
      if (!kept[i]) continue;
      for (const auto& [cluster, value, pattern] : shown[i]) {
        ++patternVotes[{cluster, value}][pattern];
        ++valueVotes[{cluster, pattern}][value];
      }
    }
    // The one choice with more votes than any other; none on a tie.
    auto winner = [](const auto& votes) -> std::optional<typename std::decay_t<decltype(votes)>::key_type> {
      std::optional<typename std::decay_t<decltype(votes)>::key_type> best;
      int bestCount = 0;
      bool tie = false;
      for (const auto& [choice, count] : votes) {
        if (count > bestCount) {
          best = choice;
          bestCount = count;
          tie = false;
        } else if (count == bestCount) {
          tie = true;
        }
      }
      return tie ? std::nullopt : best;
    };
    std::vector<std::size_t> disagreeing;
    for (std::size_t i = 0; i < readings.size(); ++i) {
      if (!kept[i]) continue;
      for (const auto& [cluster, value, pattern] : shown[i]) {
        if (winner(patternVotes[{cluster, value}]) != pattern || winner(valueVotes[{cluster, pattern}]) != value) {
          disagreeing.push_back(i);
          break;
        }
      }
    }
    if (disagreeing.empty()) {
      for (const auto& [entry, votes] : patternVotes) {
        const auto& [cluster, value] = entry;
        const auto& [pattern, count] = *votes.begin();  // one pattern each once all agree
        d.table[static_cast<std::size_t>(cluster)][static_cast<std::size_t>(value)] = pattern;
        d.confirmations[static_cast<std::size_t>(cluster)][static_cast<std::size_t>(value)] = count;
      }
      break;
    }
    for (std::size_t i : disagreeing) {
      kept[i] = false;
      d.dropped.push_back(i);
    }
  }
  std::sort(d.dropped.begin(), d.dropped.end());
  d.kept = static_cast<std::size_t>(std::count(kept.begin(), kept.end(), true));
  return d;
}

int clusterNumber(std::uint32_t pattern) {
  const std::vector<int> w = elementWidths(pattern);
  if (w.size() != 8) return -1;
  return ((w[0] - w[2] + w[4] - w[6]) % 9 + 9) % 9;
}

std::vector<std::string> tableProblems(const Table& table, const Confirmations* confirmations) {
  std::vector<std::string> problems;
  for (int cluster = 0; cluster < kClusters; ++cluster) {
    std::map<std::uint32_t, int> firstValueOf;
    for (int value = 0; value < kValues; ++value) {
      const std::uint32_t p = table[static_cast<std::size_t>(cluster)][static_cast<std::size_t>(value)];
      const std::string name = entryName(cluster, value);
      if (p == 0) {
        problems.push_back(name + ": missing");
        continue;
      }
      if (confirmations) {
        const int seen = (*confirmations)[static_cast<std::size_t>(cluster)][static_cast<std::size_t>(value)];
        if (seen < kMinConfirmations) {
          problems.push_back(name + ": seen in " + std::to_string(seen) + " symbol(s) only");
        }
      }
      const std::vector<int> w = elementWidths(p);
      if (p >> kModules != 0 || (p >> (kModules - 1)) == 0 || w.size() != 8) {
        problems.push_back(name + ": " + hex(p) + " is not 4 bars and 4 spaces in 17 modules");
      } else if (*std::max_element(w.begin(), w.end()) > 6) {
        problems.push_back(name + ": " + hex(p) + " has an element wider than 6 modules");
      } else if (clusterNumber(p) != 3 * cluster) {
        problems.push_back(name + ": " + hex(p) + " belongs to cluster " + std::to_string(clusterNumber(p)));
      }
      const auto [it, first] = firstValueOf.emplace(p, value);
      if (!first) problems.push_back(name + ": " + hex(p) + " is also value " + std::to_string(it->second));
    }
  }
  return problems;
}

std::string generatedSource(const Table& table, const std::string& summary) {
  std::string s;
  s += "// PDF417's symbol characters, written by scripts/pdf417/derive_table.sh: regenerate with\n";
  s += "// `bash scripts/pdf417/derive_table.sh`, do not edit. Read off symbols that the zint program\n";
  s += "// drew for codewords of the kit's own encoder:\n// " + summary + ".\n";
  s += "\n#include \"barcode/pdf417.h\"\n\n";
  s += "namespace barcode::pdf417::internal {\n\n";
  s += "// 17 modules each, the leftmost the most significant bit, by cluster (0, 3, 6) and value.\n";
  s += "const SymbolCharacterTable kSymbolCharacters{{\n";
  for (int cluster = 0; cluster < kClusters; ++cluster) {
    s += "    {{  // cluster " + std::to_string(3 * cluster) + "\n";
    for (int value = 0; value < kValues; value += 8) {
      s += "        ";
      for (int k = value; k < std::min(kValues, value + 8); ++k) {
        s += hex(table[static_cast<std::size_t>(cluster)][static_cast<std::size_t>(k)]) + ",";
        if (k + 1 < std::min(kValues, value + 8)) s += " ";
      }
      s += "\n";
    }
    s += "    }},\n";
  }
  s += "}};\n\n}  // namespace barcode::pdf417::internal\n";
  return s;
}

}  // namespace pdf417_derivation

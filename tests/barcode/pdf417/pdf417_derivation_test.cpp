// The derivation of PDF417's symbol characters: the committed table is what
// the generator derives from the zint program, zint draws symbols it never
// saw with the same patterns, a symbol whose codewords disagree is dropped,
// and the checks find every kind of bad table.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "barcode/pdf417.h"
#include "pdf417/derivation.h"

using namespace pdf417_derivation;

namespace {

const Table& committed() { return barcode::pdf417::internal::kSymbolCharacters; }

std::vector<Reading> readAll(const std::vector<Input>& inputs) {
  std::vector<Reading> readings;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    auto reading = read(inputs[i], "symbol " + std::to_string(i));
    EXPECT_TRUE(reading.has_value()) << "symbol " << i << " did not line up with zint's";
    if (reading) readings.push_back(std::move(*reading));
  }
  return readings;
}

TEST(Pdf417Derivation, CommittedTableIsWhatTheGeneratorDerives) {
  const std::vector<Input> inputs = derivationInputs();
  const std::vector<Reading> readings = readAll(inputs);
  ASSERT_EQ(readings.size(), inputs.size());
  const Derivation d = derive(readings);
  EXPECT_TRUE(d.dropped.empty());
  EXPECT_EQ(d.kept, readings.size());
  EXPECT_TRUE(tableProblems(d.table, &d.confirmations).empty());
  for (int cluster = 0; cluster < kClusters; ++cluster) {
    for (int value = 0; value < kValues; ++value) {
      const auto c = static_cast<std::size_t>(cluster);
      const auto v = static_cast<std::size_t>(value);
      ASSERT_EQ(d.table[c][v], committed()[c][v]) << "cluster " << 3 * cluster << " value " << value;
    }
  }
}

// Inputs of another seed and of lengths and shapes the generator's list does
// not hold: every pattern zint draws for them is the table's.
TEST(Pdf417Derivation, ZintDrawsUnseenSymbolsWithTheTablesPatterns) {
  std::mt19937 random(20261215);
  struct Shape {
    int level, columns;
    std::size_t bytes;
  };
  const std::vector<Shape> shapes = {{0, 1, 3}, {1, 2, 50}, {4, 9, 333}, {5, 17, 601}, {8, 30, 400}, {3, 26, 901}};
  for (const Shape& s : shapes) {
    Input input{std::string(s.bytes, '\0'), s.level, s.columns};
    for (char& c : input.data) c = static_cast<char>(128 + random() % 128);
    const auto reading = read(input, "unseen");
    ASSERT_TRUE(reading.has_value()) << s.bytes << " bytes at level " << s.level;
    for (const Observation& o : reading->observations) {
      EXPECT_EQ(o.pattern, committed()[static_cast<std::size_t>(o.cluster)][static_cast<std::size_t>(o.value)])
          << "cluster " << 3 * o.cluster << " value " << o.value;
    }
  }
}

// An observation of a whose entry b shows as well.
Observation sharedEntry(const Reading& a, const Reading& b) {
  for (const Observation& o : a.observations) {
    for (const Observation& p : b.observations) {
      if (o.cluster == p.cluster && o.value == p.value) return o;
    }
  }
  ADD_FAILURE() << a.name << " and " << b.name << " share no entry";
  return a.observations.front();
}

TEST(Pdf417Derivation, ASymbolWhoseCodewordsDisagreeIsDropped) {
  const std::vector<Input> all = derivationInputs();
  const std::vector<Input> inputs(all.begin(), all.begin() + 6);
  std::vector<Reading> readings = readAll(inputs);
  ASSERT_EQ(readings.size(), 6u);

  // Two symbols whose codewords would differ from zint's: one draws another
  // pattern for a value, one gives a value's pattern to another value. Each
  // spoils an entry that a sound symbol shows too.
  Reading otherPattern = readings[1];
  otherPattern.name = "other pattern";
  const Observation spoiled = sharedEntry(otherPattern, readings[0]);
  for (Observation& o : otherPattern.observations) {
    if (o.cluster == spoiled.cluster && o.value == spoiled.value) o.pattern ^= 0x3;
  }
  Reading otherValue = readings[2];
  otherValue.name = "other value";
  const Observation renamed = sharedEntry(otherValue, readings[0]);
  for (Observation& o : otherValue.observations) {
    if (o.cluster == renamed.cluster && o.value == renamed.value) o.value = (o.value + 1) % kValues;
  }
  std::vector<Reading> withBad = readings;
  withBad.push_back(otherPattern);
  withBad.push_back(otherValue);

  const Derivation clean = derive(readings);
  const Derivation d = derive(withBad);
  EXPECT_EQ(d.dropped, (std::vector<std::size_t>{6, 7}));
  EXPECT_EQ(d.kept, 6u);
  EXPECT_EQ(d.table, clean.table);
}

TEST(Pdf417Derivation, ATieDropsBothSides) {
  const Observation shown{1, 5, committed()[1][5]};
  Observation other = shown;
  other.pattern = committed()[1][6];
  const Derivation d = derive({{"a", {shown}}, {"b", {other}}});
  EXPECT_EQ(d.dropped, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(d.kept, 0u);
  EXPECT_EQ(d.table[1][5], 0u);
}

struct FaultCase {
  const char* name;
  void (*spoil)(Table&, Confirmations&);
  const char* problem;  // the words the one problem reported must hold
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const std::vector<FaultCase> kFaults = {
    {"missing", [](Table& t, Confirmations&) { t[0][17] = 0; }, "cluster 0 value 17: missing"},
    {"seen_once", [](Table&, Confirmations& c) { c[2][900] = 1; }, "cluster 6 value 900: seen in 1 symbol"},
    {"five_bars", [](Table& t, Confirmations&) { t[1][3] = 0b10101010111000000; }, "not 4 bars and 4 spaces"},
    {"eighteen_modules", [](Table& t, Confirmations&) { t[1][3] <<= 1; }, "not 4 bars and 4 spaces"},
    {"starts_with_space", [](Table& t, Confirmations&) { t[1][3] >>= 1; }, "not 4 bars and 4 spaces"},
    {"seven_modules_wide", [](Table& t, Confirmations&) { t[0][40] = 0b11111110101010000; },
     "element wider than 6"},
    {"other_cluster", [](Table& t, Confirmations&) { t[0][40] = committed()[1][929 - 1]; }, "belongs to cluster 3"},
    {"used_twice", [](Table& t, Confirmations&) { t[2][928] = t[2][0]; }, "is also value 0"},
};

class Pdf417TableChecks : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Pdf417TableChecks, FindTheFault) {
  Table table = committed();
  Confirmations confirmations{};
  for (auto& cluster : confirmations) cluster.fill(kMinConfirmations);
  ASSERT_TRUE(tableProblems(table, &confirmations).empty());
  GetParam().spoil(table, confirmations);
  const std::vector<std::string> problems = tableProblems(table, &confirmations);
  ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0] + "; " + problems.back());
  EXPECT_NE(problems[0].find(GetParam().problem), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(Faults, Pdf417TableChecks, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The player: a recorded page played at several sizes looks like the page
// drawn directly; malformed files stop the playback cleanly.

#include <gtest/gtest.h>

#include <QDir>

#include <cstring>
#include <functional>

#include "emf_support.h"
#include "platform/emf/format.h"
#include "support/scripted_services.h"

namespace emf = platform::emf;
namespace gdi = platform::gdi;
using namespace emf_support;

namespace {

class PlayerTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return services.temp + name; }

  // The sample page recorded against a 400 x 300 device at 96 dpi whose frame
  // is its whole area.
  std::string recordSample(const std::string& name) {
    Reference device(small96());
    const gdi::Rect frame{0, 0, 10600, 7900};
    gdi::Handle dc = emf::CreateEnhMetaFileW(device.dc, path(name), &frame, "");
    EXPECT_NE(dc, 0);
    drawSamplePage(dc);
    emf::MetaFile closed(emf::CloseEnhMetaFile(dc));
    EXPECT_TRUE(closed);
    return path(name);
  }

  testing_support::ScriptedServices services;
};

void saveForViewing(const QImage& image, const std::string& name) {
  const QString folder = QStringLiteral(LABELSHEET_BINARY_DIR "/test-output/emf");
  QDir().mkpath(folder);
  image.save(folder + QLatin1Char('/') + QString::fromStdString(name));
}

TEST_F(PlayerTest, RecordedPagePlaysLikeThePageDrawnDirectly) {
  const std::string file = recordSample("sample.Emf");
  struct Case {
    const char* name;
    int canvasWidth, canvasHeight;
    gdi::Rect target;
  } cases[] = {
      {"same size", 400, 300, {0, 0, 400, 300}},
      {"half size", 200, 150, {0, 0, 200, 150}},
      {"one and a half", 600, 450, {0, 0, 600, 450}},
      {"moved into a larger area", 500, 400, {60, 50, 460, 350}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double sx = (c.target.right - c.target.left) / 400.0;
    const double sy = (c.target.bottom - c.target.top) / 300.0;
    QTransform scale;
    scale.translate(c.target.left, c.target.top);
    scale.scale(sx, sy);

    Canvas direct(c.canvasWidth, c.canvasHeight);
    gdi::deviceContext(direct.dc)->setWorldTransform(scale);
    drawSamplePage(direct.dc, scale);
    gdi::deviceContext(direct.dc)->setWorldTransform(QTransform());

    Canvas played(c.canvasWidth, c.canvasHeight);
    emf::MetaFile metafile(emf::GetEnhMetaFileW(file));
    ASSERT_TRUE(metafile);
    EXPECT_TRUE(emf::PlayEnhMetaFile(played.dc, metafile.get(), c.target));

    saveForViewing(direct.image(), std::string("direct-") + c.name + ".png");
    saveForViewing(played.image(), std::string("played-") + c.name + ".png");
    EXPECT_LT(differingShare(direct.image(), played.image()), 0.01);
    // Something was drawn at all: the page is not blank.
    EXPECT_GT(differingShare(played.image(), Canvas(c.canvasWidth, c.canvasHeight).image()), 0.05);
  }
}

TEST_F(PlayerTest, PlaybackLeavesTheTargetAsItFoundIt) {
  const std::string file = recordSample("state.Emf");
  Canvas canvas(400, 300);
  gdi::SetTextColor(canvas.dc, gdi::rgb(1, 2, 3));
  gdi::SetBkMode(canvas.dc, gdi::OPAQUE);
  gdi::SetTextAlign(canvas.dc, gdi::TA_RIGHT);
  gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, 1, gdi::rgb(9, 9, 9));
  gdi::SelectObject(canvas.dc, pen);
  emf::MetaFile metafile(emf::GetEnhMetaFileW(file));
  ASSERT_TRUE(emf::PlayEnhMetaFile(canvas.dc, metafile.get(), gdi::Rect{0, 0, 400, 300}));
  EXPECT_EQ(gdi::SetTextColor(canvas.dc, 0), gdi::rgb(1, 2, 3));
  EXPECT_EQ(gdi::SetBkMode(canvas.dc, gdi::OPAQUE), gdi::OPAQUE);
  EXPECT_EQ(gdi::GetTextAlign(canvas.dc), gdi::TA_RIGHT);
  EXPECT_TRUE(gdi::deviceContext(canvas.dc)->worldTransform().isIdentity());
  EXPECT_EQ(gdi::SelectObject(canvas.dc, gdi::GetStockObject(gdi::BLACK_PEN)), pen);
  gdi::DeleteObject(pen);
}

TEST_F(PlayerTest, AnEmptyFrameFallsBackOnTheBoundsOfTheDrawing) {
  // The no-printer path records against the screen with a 0 x 0 frame.
  const gdi::Rect frame{0, 0, 0, 0};
  gdi::Handle dc = emf::CreateEnhMetaFileW(0, path("noframe.Emf"), &frame, "");
  ASSERT_NE(dc, 0);
  gdi::FillRect(dc, gdi::Rect{100, 100, 200, 150}, gdi::GetStockObject(gdi::BLACK_BRUSH));
  emf::MetaFile metafile(emf::CloseEnhMetaFile(dc));
  Canvas canvas(50, 25);
  EXPECT_TRUE(emf::PlayEnhMetaFile(canvas.dc, metafile.get(), gdi::Rect{0, 0, 50, 25}));
  EXPECT_EQ(canvas.image().pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.image().pixel(48, 23), qRgb(0, 0, 0));
}

// ---- malformed files ------------------------------------------------------------

// Offsets of the records of a file.
std::vector<std::size_t> recordOffsets(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::size_t> at;
  emf::format::RecordReader reader(bytes);
  std::size_t offset = 0;
  while (auto r = reader.next()) {
    at.push_back(offset);
    offset += r->bytes.size();
  }
  return at;
}

std::size_t firstOfType(const std::vector<std::uint8_t>& bytes, std::uint32_t type) {
  for (std::size_t at : recordOffsets(bytes)) {
    std::uint32_t t;
    std::memcpy(&t, bytes.data() + at, 4);
    if (t == type) return at;
  }
  ADD_FAILURE() << "no record of type " << type;
  return 0;
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  std::memcpy(bytes.data() + at, &value, 4);
}

TEST_F(PlayerTest, MalformedFilesAreRefusedOrStopThePlaybackCleanly) {
  const auto good = readFile(recordSample("good.Emf"));
  const auto records = recordOffsets(good);
  ASSERT_GT(records.size(), 20u);
  constexpr std::uint32_t kExtTextOutW = 84, kStretchDiBits = 81;

  enum Outcome { Refused, Stops, Plays };
  struct Case {
    const char* what;
    std::function<std::vector<std::uint8_t>()> make;
    Outcome outcome;
  } cases[] = {
      {"empty file", [] { return std::vector<std::uint8_t>{}; }, Refused},
      {"only part of the header", [&] { return std::vector<std::uint8_t>(good.begin(), good.begin() + 60); }, Refused},
      {"wrong signature", [&] { auto b = good; put32(b, 40, 0x12345678); return b; }, Refused},
      {"first record not a header", [&] { auto b = good; put32(b, 0, 27); return b; }, Refused},
      {"header smaller than its fields", [&] { auto b = good; put32(b, 4, 40); return b; }, Refused},
      {"truncated in the middle of a record",
       [&] { return std::vector<std::uint8_t>(good.begin(), good.begin() + records[records.size() / 2] + 6); }, Stops},
      {"a record whose size runs past the end",
       [&] { auto b = good; put32(b, records[5] + 4, 0x7FFFFFF0); return b; }, Stops},
      {"a record of size 0", [&] { auto b = good; put32(b, records[5] + 4, 0); return b; }, Stops},
      {"a size that is no multiple of 4", [&] { auto b = good; put32(b, records[5] + 4, 10); return b; }, Stops},
      {"text whose characters lie outside its record",
       [&] { auto b = good; put32(b, firstOfType(b, kExtTextOutW) + 48, 0xFFFFFF00); return b; }, Stops},
      {"text claiming a billion characters",
       [&] { auto b = good; put32(b, firstOfType(b, kExtTextOutW) + 44, 1000000000); return b; }, Stops},
      {"picture whose bits lie outside its record",
       [&] { auto b = good; put32(b, firstOfType(b, kStretchDiBits) + 56, 0x7FFFFFFF); return b; }, Stops},
      {"picture claiming a huge size",
       [&] { auto b = good; std::size_t at = firstOfType(b, kStretchDiBits); std::uint32_t off;
             std::memcpy(&off, b.data() + at + 48, 4); put32(b, at + off + 4, 100000); put32(b, at + off + 8, 100000);
             return b; }, Stops},
      {"an unknown record is skipped",
       [&] { auto b = good; put32(b, records[3], 0x7777); return b; }, Plays},
      {"no EMR_EOF at the end",
       [&] { return std::vector<std::uint8_t>(good.begin(), good.begin() + records.back()); }, Plays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> bytes = c.make();
    const std::string name = path("bad.Emf");
    writeFile(name, bytes);
    emf::MetaFile fromFile(emf::GetEnhMetaFileW(name));
    emf::MetaFile fromMemory(emf::SetEnhMetaFileBits(bytes.data(), bytes.size()));
    if (c.outcome == Refused) {
      EXPECT_FALSE(fromFile);
      EXPECT_FALSE(fromMemory);
      continue;
    }
    ASSERT_TRUE(fromFile);
    Canvas canvas(400, 300);
    EXPECT_EQ(emf::PlayEnhMetaFile(canvas.dc, fromFile.get(), gdi::Rect{0, 0, 400, 300}),
              c.outcome == Plays);
    // The context still works afterwards.
    EXPECT_TRUE(gdi::Rectangle(canvas.dc, 0, 0, 5, 5));
  }
}

// Files the fuzzer found: headers that map the page hundreds of times wider
// than high, text squeezed to nothing or turned and flattened, clip
// rectangles wider than an int. They play without failing and leave the
// context usable.
TEST_F(PlayerTest, FilesThatOnceFailedPlayAndLeaveTheContextUsable) {
  for (const char* file : {"emf/seeds/squeezed-text.emf", "emf/seeds/uneven-text.emf",
                           "images/seeds/uneven-text.emf", "images/seeds/huge-clip.emf"}) {
    SCOPED_TRACE(file);
    emf::MetaFile page(emf::GetEnhMetaFileW(std::string(LABELSHEET_TEST_DATA) + "/" + file));
    ASSERT_TRUE(page);
    Canvas canvas(400, 300);
    emf::PlayEnhMetaFile(canvas.dc, page.get(), gdi::Rect{0, 0, 400, 300});
    EXPECT_TRUE(gdi::Rectangle(canvas.dc, 0, 0, 5, 5));
  }
}

TEST_F(PlayerTest, HandlesOfNothingFailQuietly) {
  Canvas canvas(10, 10);
  EXPECT_EQ(emf::GetEnhMetaFileW(path("missing.Emf")), 0);
  EXPECT_EQ(emf::GetEnhMetaFileW(services.temp), 0) << "a folder is no metafile";
  EXPECT_FALSE(emf::PlayEnhMetaFile(canvas.dc, 0, gdi::Rect{0, 0, 10, 10}));
  EXPECT_FALSE(emf::DeleteEnhMetaFile(0));
  emf::EnhMetaHeader h;
  EXPECT_FALSE(emf::GetEnhMetaFileHeader(0, h));
  emf::MetaFile metafile(emf::GetEnhMetaFileW(recordSample("ok.Emf")));
  EXPECT_FALSE(emf::PlayEnhMetaFile(0, metafile.get(), gdi::Rect{0, 0, 10, 10}));
  const gdi::Handle h2 = metafile.release();
  EXPECT_TRUE(emf::DeleteEnhMetaFile(h2));
  EXPECT_FALSE(emf::DeleteEnhMetaFile(h2)) << "twice";
}

}  // namespace

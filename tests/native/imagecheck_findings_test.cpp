#include "tools/imagecheck/findings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

TEST(TallyPixel, JudgesWhitenessByHowFarThePixelMovesTheDrawnColour) {
  struct Case {
    uint32_t argb;
    bool visible, offWhite, coloured;
  } cases[] = {
      {0xFFFFFFFF, true, false, false},
      {0x80FFFFFF, true, false, false},   // a half-covered white edge
      {0xFFE8E8E8, true, false, false},   // 232: within the tolerance
      {0xFFFFFFE7, true, false, false},   // one channel at 231, shift 24: still within
      {0xFFE6E6E6, true, true, false},    // 230: a grey
      {0xFF808080, true, true, false},
      {0xFFFF0000, true, true, true},
      {0xFFFFFF00, true, true, true},     // yellow: only blue is short, but all of it
      {0x10000000, true, false, false},   // faint black edge of a matte blend: passes
      {0x40000000, true, true, false},    // a quarter-opaque black fringe shows
      {0x20FF0000, true, true, true},     // red at alpha 32
      {0x00FF0000, false, false, false},  // transparent: its colour never shows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.argb);
    PixelTally t;
    TallyPixel(&t, 3, 4, c.argb);
    EXPECT_EQ(t.visible, c.visible ? 1u : 0u);
    EXPECT_EQ(t.offWhite, c.offWhite ? 1u : 0u);
    EXPECT_EQ(t.coloured, c.coloured ? 1u : 0u);
    if (c.offWhite) {
      EXPECT_EQ(t.worstX, 3);
      EXPECT_EQ(t.worstY, 4);
      EXPECT_EQ(t.worstArgb, c.argb);
    }
  }
}

TEST(TallyPixel, KeepsTheWorstPixel) {
  PixelTally t;
  TallyPixel(&t, 0, 0, 0xFFC0C0C0);
  TallyPixel(&t, 1, 0, 0xFF0000FF);
  TallyPixel(&t, 2, 0, 0xFF808080);
  TallyPixel(&t, 3, 0, 0xFFFFFFFF);
  EXPECT_EQ(t.visible, 4u);
  EXPECT_EQ(t.offWhite, 3u);
  EXPECT_EQ(t.coloured, 1u);
  EXPECT_EQ(t.worstX, 1);
  EXPECT_EQ(t.worstArgb, 0xFF0000FFu);
  EXPECT_EQ(t.worstShift, 255u);
}

TEST(LinearLuminance, FollowsTheSrgbCurve) {
  EXPECT_DOUBLE_EQ(LinearLuminance(0xFFFFFFFF), 1.0);
  EXPECT_DOUBLE_EQ(LinearLuminance(0xFF000000), 0.0);
  EXPECT_NEAR(LinearLuminance(0xFF808080), 0.2159, 1e-3);
  EXPECT_NEAR(LinearLuminance(0x00FF0000), 0.2126, 1e-9);  // alpha is not looked at
  EXPECT_NEAR(LinearLuminance(0xFF00FF00), 0.7152, 1e-9);
}

// A set that passes: ten white 28 x 44 digits, a 128 x 128 background and gloss, light
// behind the digits.
ImageSetFacts GoodSet() {
  ImageSetFacts facts;
  facts.folderName = u"icons";
  for (PictureFacts& d : facts.digits) {
    d.state = FileState::Read;
    d.width = 28;
    d.height = 44;
    d.pixels.visible = 600;
  }
  facts.background = {FileState::Read, 128, 128, {}};
  facts.gloss = {FileState::Read, 128, 128, {}};
  facts.backdrop = {true, 0.8, 1.0};
  return facts;
}

const char* KindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::FolderName: return "FolderName";
    case FindingKind::MissingDigits: return "MissingDigits";
    case FindingKind::Unreadable: return "Unreadable";
    case FindingKind::DrawsNothing: return "DrawsNothing";
    case FindingKind::Transparent: return "Transparent";
    case FindingKind::IntoNeighbour: return "IntoNeighbour";
    case FindingKind::IntoRowBelow: return "IntoRowBelow";
    case FindingKind::OffFace: return "OffFace";
    case FindingKind::NotWhite: return "NotWhite";
    case FindingKind::MixedSizes: return "MixedSizes";
    case FindingKind::MissingBackground: return "MissingBackground";
    case FindingKind::BackgroundSize: return "BackgroundSize";
    case FindingKind::DarkBackdrop: return "DarkBackdrop";
    case FindingKind::MissingGloss: return "MissingGloss";
    case FindingKind::GlossSize: return "GlossSize";
  }
  return "?";
}

// "F:Kind:file" or "N:Kind:file" for each finding, separated by spaces.
std::string Describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    if (!out.empty()) out += ' ';
    out += std::string(f.severity == Severity::Fault ? "F:" : "N:") + KindName(f.kind) + ":" + f.file;
  }
  return out;
}

void Size(PictureFacts* p, uint32_t w, uint32_t h) {
  p->width = w;
  p->height = h;
}

TEST(JudgeImageSet, FindsEachFaultAndNote) {
  struct Case {
    const char* name;
    std::function<void(ImageSetFacts*)> change;
    const char* expected;
    const char* phrase;  // a piece of the first finding's text, or null
  } cases[] = {
      {"a good set", [](ImageSetFacts*) {}, "", nullptr},
      {"two digits missing",
       [](ImageSetFacts* f) { f->digits[3].state = f->digits[7].state = FileState::Missing; },
       "F:MissingDigits:3.png, 7.png", "Missing digits: 3.png, 7.png."},
      {"every digit missing",
       [](ImageSetFacts* f) {
         for (PictureFacts& d : f->digits) d = PictureFacts();
       },
       "F:MissingDigits:0.png, 1.png, 2.png, 3.png, 4.png, 5.png, 6.png, 7.png, 8.png, 9.png",
       nullptr},
      {"an unreadable digit", [](ImageSetFacts* f) { f->digits[5].state = FileState::Unreadable; },
       "F:Unreadable:5.png", "cannot be read"},
      // Halved to 16: too wide for the 15 of the hours and seconds, where only 0 to 2 and
      // 0 to 5 stand; the days and minutes give 16.
      {"digits 32 wide",
       [](ImageSetFacts* f) {
         for (PictureFacts& d : f->digits) d.width = 32;
       },
       "F:IntoNeighbour:0.png F:IntoNeighbour:1.png F:IntoNeighbour:2.png "
       "F:IntoNeighbour:3.png F:IntoNeighbour:4.png F:IntoNeighbour:5.png",
       "as the tens of hours, at (75, 36), it runs 1 pixel into the units of hours at x 90"},
      {"a 7 of 32 never stands where that is too wide",
       [](ImageSetFacts* f) { f->digits[7].width = 32; }, "N:MixedSizes:", "7.png is 32 x 44"},
      {"a 3 of 32 stands in the tens of seconds",
       [](ImageSetFacts* f) { f->digits[3].width = 32; },
       "F:IntoNeighbour:3.png N:MixedSizes:", "as the tens of seconds, at (75, 76)"},
      {"a 2 of 31 just fits", [](ImageSetFacts* f) { f->digits[2].width = 31; },
       "N:MixedSizes:", nullptr},
      {"an 8 of 34 is too wide for the days",
       [](ImageSetFacts* f) { f->digits[8].width = 34; },
       "F:IntoNeighbour:8.png N:MixedSizes:", "as the hundreds of days, at (23, 36), it runs 1 pixel"},
      {"digits 82 high run into the lower row",
       [](ImageSetFacts* f) {
         for (PictureFacts& d : f->digits) d.height = 82;
       },
       "F:IntoRowBelow:0.png F:IntoRowBelow:1.png F:IntoRowBelow:2.png F:IntoRowBelow:3.png "
       "F:IntoRowBelow:4.png F:IntoRowBelow:5.png F:IntoRowBelow:6.png F:IntoRowBelow:7.png "
       "F:IntoRowBelow:8.png F:IntoRowBelow:9.png",
       "in the row at y 36 it runs 1 pixel into the row at y 76"},
      {"digits 81 high, 40 halved, just fit",
       [](ImageSetFacts* f) {
         for (PictureFacts& d : f->digits) d.height = 81;
       },
       "", nullptr},
      {"a 6 of 106 reaches past the bottom",
       [](ImageSetFacts* f) { Size(&f->digits[6], 28, 106); },
       "F:IntoRowBelow:6.png F:OffFace:6.png N:MixedSizes:", nullptr},
      {"a huge 1",
       [](ImageSetFacts* f) { Size(&f->digits[1], 4000, 4000); },
       "F:IntoNeighbour:1.png F:IntoRowBelow:1.png F:OffFace:1.png N:MixedSizes:", nullptr},
      {"a digit a pixel wide", [](ImageSetFacts* f) { Size(&f->digits[4], 1, 44); },
       "F:DrawsNothing:4.png N:MixedSizes:", "halved, a side is 0 pixels"},
      {"a transparent digit", [](ImageSetFacts* f) { f->digits[4].pixels = PixelTally(); },
       "F:Transparent:4.png", nullptr},
      {"a grey digit",
       [](ImageSetFacts* f) {
         f->digits[6].pixels.offWhite = 600;
         f->digits[6].pixels.worstArgb = 0xFF808080;
       },
       "F:NotWhite:6.png", "600 of its 600 visible pixels are not white (they are grey)"},
      {"a red digit",
       [](ImageSetFacts* f) {
         f->digits[6].pixels.offWhite = f->digits[6].pixels.coloured = 600;
         f->digits[6].pixels.worstArgb = 0xFFFF0000;
       },
       "F:NotWhite:6.png", "they have a colour of their own"},
      {"no background", [](ImageSetFacts* f) { f->background = PictureFacts(); },
       "F:MissingBackground:background.png", "background.png is missing"},
      {"an unreadable background",
       [](ImageSetFacts* f) { f->background.state = FileState::Unreadable; },
       "F:Unreadable:background.png", nullptr},
      {"a small background", [](ImageSetFacts* f) { Size(&f->background, 64, 64); },
       "N:BackgroundSize:background.png", "is 64 x 64, not 128 x 128"},
      {"a dark backdrop", [](ImageSetFacts* f) { f->backdrop = {true, 0.02, 1.0}; },
       "N:DarkBackdrop:background.png", "by only 1.4 to 1"},
      // Mostly transparent: the dock's own backdrop shows there, which the check
      // cannot know.
      {"a dark but faint backdrop", [](ImageSetFacts* f) { f->backdrop = {true, 0.004, 0.2}; },
       "", nullptr},
      {"a mid-grey backdrop half covered reads as its opaque part",
       [](ImageSetFacts* f) { f->backdrop = {true, 0.108, 0.5}; }, "", nullptr},
      {"no gloss", [](ImageSetFacts* f) { f->gloss = PictureFacts(); },
       "N:MissingGloss:gloss.png", "It is optional"},
      {"an unreadable gloss", [](ImageSetFacts* f) { f->gloss.state = FileState::Unreadable; },
       "F:Unreadable:gloss.png", nullptr},
      {"a gloss of 127", [](ImageSetFacts* f) { Size(&f->gloss, 127, 127); }, "", nullptr},
      {"an oblong gloss", [](ImageSetFacts* f) { Size(&f->gloss, 64, 32); },
       "N:GlossSize:gloss.png", "scaled, and unevenly"},
      {"a folder name the docklet cannot narrow",
       [](ImageSetFacts* f) { f->folderName = u"glas\u0100"; }, "F:FolderName:", nullptr},
      {"a Latin-1 folder name", [](ImageSetFacts* f) { f->folderName = u"caf\u00e9"; }, "",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageSetFacts facts = GoodSet();
    c.change(&facts);
    const std::vector<Finding> findings = JudgeImageSet(facts);
    EXPECT_EQ(Describe(findings), c.expected);
    if (c.phrase) {
      ASSERT_FALSE(findings.empty());
      EXPECT_NE(findings[0].text.find(c.phrase), std::string::npos) << findings[0].text;
    }
  }
}

TEST(JudgeImageSet, OffTheFaceNamesTheEdges) {
  ImageSetFacts facts = GoodSet();
  struct Case {
    uint32_t digit, w, h;
    const char* expected;
  } cases[] = {
      // Halved 45 x 55: 7 past the right at x 90; 3 past the bottom in the lower row,
      // where a 9 first stands in the units of minutes.
      {9, 90, 110,
       "9.png is drawn 45 x 55 on the face (half of 90 x 110): as the units of hours, at "
       "(90, 36), it reaches 7 pixels past the right edge, and as the units of minutes, at "
       "(47, 76), 3 pixels past the bottom of the 128 x 128 face, where it is cut off."},
      {5, 28, 106,
       "5.png is drawn 14 x 53 on the face (half of 28 x 106): as the tens of minutes, at "
       "(31, 76), it reaches 1 pixel past the bottom of the 128 x 128 face, where it is cut "
       "off."},
      {8, 78, 44,
       "8.png is drawn 39 x 22 on the face (half of 78 x 44): as the units of hours, at (90, "
       "36), it reaches 1 pixel past the right edge of the 128 x 128 face, where it is cut "
       "off."},
      {0, 300, 300,
       "0.png is drawn 150 x 150 on the face (half of 300 x 300): as the units of hours, at "
       "(90, 36), it reaches 112 pixels past the right edge, and as the tens of minutes, at "
       "(31, 76), 98 pixels past the bottom of the 128 x 128 face, where it is cut off."},
  };
  for (const Case& c : cases) {
    ImageSetFacts facts = GoodSet();
    Size(&facts.digits[c.digit], c.w, c.h);
    std::string off;
    for (const Finding& f : JudgeImageSet(facts)) {
      if (f.kind == FindingKind::OffFace) off += f.text;
    }
    EXPECT_EQ(off, c.expected);
  }
}

TEST(UnderDigits, CoversTheLargestDigitEachPlaceCanShow) {
  ImageSetFacts facts = GoodSet();
  Size(&facts.digits[9], 60, 44);   // never in the tens of hours or seconds
  facts.digits[3].state = FileState::Unreadable;
  std::string got;
  for (const FaceRect& r : UnderDigits(facts))
    got += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h) + "; ";
  EXPECT_EQ(got,
            "23,36 30x22; 39,36 30x22; 55,36 30x22; 75,36 14x22; 90,36 30x22; "
            "31,76 14x22; 47,76 30x22; 75,76 14x22; 90,76 30x22; ");

  Size(&facts.digits[0], 4000, 4000);  // cut to the face
  const std::vector<FaceRect> cut = UnderDigits(facts);
  ASSERT_EQ(cut.size(), 9u);
  EXPECT_EQ(cut[0].w, 105);
  EXPECT_EQ(cut[0].h, 92);
  EXPECT_EQ(cut[8].w, 38);
  EXPECT_EQ(cut[8].h, 52);

  ImageSetFacts none;
  EXPECT_TRUE(UnderDigits(none).empty());
}

TEST(ExplainFinding, GivesThePlacesAsTheLayoutHasThem) {
  const std::string places = ExplainFinding(FindingKind::IntoNeighbour);
  EXPECT_NE(places.find("in the row at y 36, the hundreds of days at x 23, the tens of days at "
                        "x 39, the units of days at x 55, the tens of hours at x 75 (only 0 to "
                        "2), the units of hours at x 90; in the row at y 76, the tens of "
                        "minutes at x 31 (only 0 to 5), the units of minutes at x 47, the tens "
                        "of seconds at x 75 (only 0 to 5), the units of seconds at x 90."),
            std::string::npos)
      << places;
  EXPECT_EQ(ExplainFinding(FindingKind::OffFace), places);
  EXPECT_EQ(ExplainFinding(FindingKind::MissingDigits), "");
}

TEST(FormatReport, ExplainsEachKindOnceAndClosesWithTheCount) {
  ImageSetFacts facts = GoodSet();
  std::string good = FormatReport("icons", facts, JudgeImageSet(facts));
  EXPECT_EQ(good.find("Image set \"icons\"\nDigits: 28 x 44, drawn 14 x 22 on the face (half of "
                      "28 x 44). background.png: 128 x 128."),
            0u)
      << good;
  EXPECT_NE(good.find("\nNo faults: the set is ready to use.\n"), std::string::npos) << good;
  EXPECT_EQ(good.find("Faults:"), std::string::npos);

  facts.gloss = PictureFacts();
  for (int d : {1, 2}) {
    facts.digits[d].pixels.offWhite = 5;
    Size(&facts.digits[d], 4000, 44);
  }
  const std::string bad = FormatReport("icons", facts, JudgeImageSet(facts));
  auto count = [&](const std::string& piece) {
    int n = 0;
    for (size_t at = bad.find(piece); at != std::string::npos; at = bad.find(piece, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Whiteness:"), 1) << bad;
  EXPECT_EQ(count("Places:"), 1) << bad;
  EXPECT_EQ(count("\nFaults:\n"), 1);
  EXPECT_EQ(count("\nNotes:\n"), 1);
  EXPECT_NE(bad.find("\n6 faults, 2 notes.\n"), std::string::npos) << bad;
  size_t start = 0;
  while (start < bad.size()) {
    size_t end = bad.find('\n', start);
    EXPECT_LE(end - start, 88u) << bad.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace

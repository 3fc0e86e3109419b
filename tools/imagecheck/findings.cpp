#include "tools/imagecheck/findings.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>

#include "render/face_layout.h"

namespace {

const char* const PlaceNames[FacePlaceCount] = {
    "hundreds of days", "tens of days",    "units of days",
    "tens of hours",    "units of hours",  "tens of minutes",
    "units of minutes", "tens of seconds", "units of seconds",
};

// What a place allows: which digits can stand there and how much room it has before
// the next place in its row and before the row below.
struct PlaceReach {
  uint32_t digits = 0;  // bit d: the digit d can be drawn here
  int next = -1;        // the next place to the right in the same row
  int32_t roomRight = 0;
  int32_t roomBelow = -1;  // -1 in the lowest row
};

int PlaceAt(int32_t x, int32_t y) {
  for (int i = 0; i < FacePlaceCount; ++i)
    if (FacePlaces[i].x == x && FacePlaces[i].y == y) return i;
  return -1;
}

void MarkDigits(PlaceReach* reach, const UptimeBreakdown& uptime, int zeros) {
  const FaceLayout layout = LayoutFaceDigits(uptime, zeros);
  for (int i = 0; i < layout.count; ++i) {
    const DigitPlacement& p = layout.placements[i];
    const int place = PlaceAt(p.x, p.y);
    if (place >= 0 && p.value < SetDigitCount) reach[place].digits |= 1u << p.value;
  }
}

// Taken from the layout itself, so the check follows the face: which digits fall where
// comes from running the layout over every value each field of an uptime can hold
// (each group's digits depend on its own field only).
struct Reaches {
  PlaceReach place[FacePlaceCount];
  Reaches() {
    for (int zeros = 0; zeros < 2; ++zeros) {
      UptimeBreakdown uptime = {};
      for (uint32_t d = 0; d <= 1000; ++d) {
        uptime.days = d;
        MarkDigits(place, uptime, zeros);
      }
      uptime = {};
      for (uint32_t h = 0; h < 24; ++h) {
        uptime.hours = h;
        MarkDigits(place, uptime, zeros);
      }
      uptime = {};
      for (uint32_t m = 0; m < 60; ++m) {
        uptime.minutes = m;
        MarkDigits(place, uptime, zeros);
      }
      uptime = {};
      for (uint32_t s = 0; s < 60; ++s) {
        uptime.seconds = s;
        MarkDigits(place, uptime, zeros);
      }
    }
    for (int i = 0; i < FacePlaceCount; ++i) {
      const FacePlace& a = FacePlaces[i];
      int32_t below = -1;
      for (int j = 0; j < FacePlaceCount; ++j) {
        const FacePlace& b = FacePlaces[j];
        if (b.y == a.y && b.x > a.x &&
            (place[i].next < 0 || b.x < FacePlaces[place[i].next].x)) {
          place[i].next = j;
          place[i].roomRight = b.x - a.x;
        }
        if (b.y > a.y && (below < 0 || b.y - a.y < below)) below = b.y - a.y;
      }
      place[i].roomBelow = below;
    }
  }
};

const Reaches& PlaceReaches() {
  static const Reaches reaches;
  return reaches;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string Pixels(int64_t n) { return Format("%lld pixel%s", static_cast<long long>(n), n == 1 ? "" : "s"); }

std::string DigitFile(int d) { return Format("%d.png", d); }

std::string Size(const PictureFacts& p) { return Format("%u x %u", p.width, p.height); }

// "drawn 14 x 22 on the face (half of 28 x 44)"
std::string Drawn(const PictureFacts& p) {
  return Format("drawn %u x %u on the face (half of %u x %u)", p.width / 2, p.height / 2,
                p.width, p.height);
}

std::string DigitList(uint32_t mask) {
  int low = -1, high = -1;
  for (int d = 0; d < SetDigitCount; ++d)
    if (mask & (1u << d)) {
      if (low < 0) low = d;
      high = d;
    }
  return Format("%d to %d", low, high);
}

void Add(std::vector<Finding>* out, Severity severity, FindingKind kind, std::string file,
         std::string text) {
  out->push_back(Finding{severity, kind, std::move(file), std::move(text)});
}

// The room each place gives a digit picture, and where it overruns.
void JudgeDigitGeometry(int d, const PictureFacts& p, std::vector<Finding>* out) {
  const int64_t w = p.width / 2, h = p.height / 2;
  const std::string file = DigitFile(d);
  if (w == 0 || h == 0) {
    Add(out, Severity::Fault, FindingKind::DrawsNothing, file,
        file + " is " + Size(p) + ": halved, a side is 0 pixels, so nothing of it shows.");
    return;
  }
  int neighbourPlace = -1, belowPlace = -1, rightPlace = -1, bottomPlace = -1;
  int64_t neighbourOver = 0, belowOver = 0, rightOver = 0, bottomOver = 0;
  const Reaches& reaches = PlaceReaches();
  for (int i = 0; i < FacePlaceCount; ++i) {
    const PlaceReach& r = reaches.place[i];
    if (!(r.digits & (1u << d))) continue;
    const FacePlace& at = FacePlaces[i];
    if (r.next >= 0 && w - r.roomRight > neighbourOver) {
      neighbourOver = w - r.roomRight;
      neighbourPlace = i;
    }
    if (r.roomBelow >= 0 && h - r.roomBelow > belowOver) {
      belowOver = h - r.roomBelow;
      belowPlace = i;
    }
    if (at.x + w - FaceSize > rightOver) {
      rightOver = at.x + w - FaceSize;
      rightPlace = i;
    }
    if (at.y + h - FaceSize > bottomOver) {
      bottomOver = at.y + h - FaceSize;
      bottomPlace = i;
    }
  }
  if (neighbourPlace >= 0) {
    const FacePlace& at = FacePlaces[neighbourPlace];
    const int next = reaches.place[neighbourPlace].next;
    Add(out, Severity::Fault, FindingKind::IntoNeighbour, file,
        Format("%s is %s: as the %s, at (%d, %d), it runs %s into the %s at x %d, "
               "which is %d pixels on.",
               file.c_str(), Drawn(p).c_str(), PlaceNames[neighbourPlace], at.x, at.y,
               Pixels(neighbourOver).c_str(), PlaceNames[next], FacePlaces[next].x,
               reaches.place[neighbourPlace].roomRight));
  }
  if (belowPlace >= 0) {
    const FacePlace& at = FacePlaces[belowPlace];
    Add(out, Severity::Fault, FindingKind::IntoRowBelow, file,
        Format("%s is %s: in the row at y %d it runs %s into the row at y %d.", file.c_str(),
               Drawn(p).c_str(), at.y, Pixels(belowOver).c_str(),
               at.y + reaches.place[belowPlace].roomBelow));
  }
  if (rightPlace >= 0 || bottomPlace >= 0) {
    auto as = [](int place) {
      return Format("as the %s, at (%d, %d), ", PlaceNames[place], FacePlaces[place].x,
                    FacePlaces[place].y);
    };
    std::string past;
    if (rightPlace >= 0) past = as(rightPlace) + "it reaches " + Pixels(rightOver) + " past the right edge";
    if (bottomPlace >= 0) {
      if (rightPlace < 0) past = as(bottomPlace) + "it reaches ";
      else if (bottomPlace == rightPlace) past += " and ";
      else past += ", and " + as(bottomPlace);
      past += Pixels(bottomOver) + " past the bottom";
    }
    Add(out, Severity::Fault, FindingKind::OffFace, file,
        Format("%s is %s: %s of the %d x %d face, where it is cut off.", file.c_str(),
               Drawn(p).c_str(), past.c_str(), FaceSize, FaceSize));
  }
}

void JudgeDigitPixels(int d, const PictureFacts& p, std::vector<Finding>* out) {
  const std::string file = DigitFile(d);
  const PixelTally& t = p.pixels;
  if (t.visible == 0) {
    Add(out, Severity::Fault, FindingKind::Transparent, file,
        file + " is fully transparent: nothing of it shows on the face.");
    return;
  }
  if (t.offWhite == 0) return;
  Add(out, Severity::Fault, FindingKind::NotWhite, file,
      Format("%s: %u of its %u visible pixels are not white (%s); the most off, at (%d, %d), "
             "is #%08X (alpha, red, green, blue). The tint turns them darker than the "
             "chosen colour%s.",
             file.c_str(), t.offWhite, t.visible,
             t.coloured ? (t.coloured == t.offWhite ? "they have a colour of their own"
                                                    : "some have a colour of their own")
                        : "they are grey",
             t.worstX, t.worstY, t.worstArgb, t.coloured ? " or another hue" : ""));
}

bool SameSize(const PictureFacts& a, const PictureFacts& b) {
  return a.width == b.width && a.height == b.height;
}

int FirstReadDigit(const ImageSetFacts& facts) {
  for (int d = 0; d < SetDigitCount; ++d)
    if (facts.digits[d].state == FileState::Read) return d;
  return -1;
}

// WCAG's contrast ratio of black on a colour of this linear luminance.
double ContrastWithBlack(double luminance) { return (luminance + 0.05) / 0.05; }
const double ReadableContrast = 4.5;

}  // namespace

uint32_t WhiteShift(uint32_t argb) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  const uint32_t darkest = std::min(r, std::min(g, b));
  return ((255 - darkest) * a + 127) / 255;
}

void TallyPixel(PixelTally* t, int32_t x, int32_t y, uint32_t argb) {
  const uint32_t a = argb >> 24;
  if (a == 0) return;
  ++t->visible;
  const uint32_t shift = WhiteShift(argb);
  if (shift <= WhiteTolerance) return;
  ++t->offWhite;
  const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  const uint32_t spread = std::max(r, std::max(g, b)) - std::min(r, std::min(g, b));
  if ((spread * a + 127) / 255 > WhiteTolerance) ++t->coloured;
  if (shift > t->worstShift) {
    t->worstShift = shift;
    t->worstX = x;
    t->worstY = y;
    t->worstArgb = argb;
  }
}

double LinearLuminance(uint32_t argb) {
  auto linear = [](uint32_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear((argb >> 16) & 0xFF) + 0.7152 * linear((argb >> 8) & 0xFF) +
         0.0722 * linear(argb & 0xFF);
}

std::vector<FaceRect> UnderDigits(const ImageSetFacts& facts) {
  std::vector<FaceRect> rects;
  const Reaches& reaches = PlaceReaches();
  for (int i = 0; i < FacePlaceCount; ++i) {
    uint32_t w = 0, h = 0;
    for (int d = 0; d < SetDigitCount; ++d)
      if ((reaches.place[i].digits & (1u << d)) && facts.digits[d].state == FileState::Read) {
        w = std::max(w, facts.digits[d].width / 2);
        h = std::max(h, facts.digits[d].height / 2);
      }
    const FacePlace& at = FacePlaces[i];
    w = std::min<uint32_t>(w, FaceSize - at.x);
    h = std::min<uint32_t>(h, FaceSize - at.y);
    if (w && h) rects.push_back(FaceRect{at.x, at.y, static_cast<int32_t>(w), static_cast<int32_t>(h)});
  }
  return rects;
}

std::vector<Finding> JudgeImageSet(const ImageSetFacts& facts) {
  std::vector<Finding> out;

  std::basic_string<char> narrowed(facts.folderName.size() + 1, '\0');
  if (!facts.folderName.empty() &&
      !WideToLatin1(&narrowed[0], narrowed.size(), facts.folderName.c_str()))
    Add(&out, Severity::Fault, FindingKind::FolderName, "",
        "The folder's name has characters beyond U+00FF; the docklet builds its picture "
        "paths from 8-bit text and cannot load a set of that name. Rename the folder.");

  std::string missing;
  int missingCount = 0;
  for (int d = 0; d < SetDigitCount; ++d)
    if (facts.digits[d].state == FileState::Missing) {
      missing += (missing.empty() ? "" : ", ") + DigitFile(d);
      ++missingCount;
    }
  if (missingCount)
    Add(&out, Severity::Fault, FindingKind::MissingDigits, missing,
        Format("Missing digit%s: %s. The face leaves %s out wherever %s fall%s.",
               missingCount == 1 ? "" : "s", missing.c_str(),
               missingCount == 1 ? "that digit" : "those digits",
               missingCount == 1 ? "it" : "they", missingCount == 1 ? "s" : ""));

  for (int d = 0; d < SetDigitCount; ++d) {
    const PictureFacts& p = facts.digits[d];
    if (p.state == FileState::Unreadable)
      Add(&out, Severity::Fault, FindingKind::Unreadable, DigitFile(d),
          DigitFile(d) + " cannot be read as a picture (damaged, empty, not a picture, or "
                         "not a file): the docklet leaves that digit out.");
    if (p.state != FileState::Read) continue;
    JudgeDigitGeometry(d, p, &out);
    JudgeDigitPixels(d, p, &out);
  }

  const int first = FirstReadDigit(facts);
  if (first >= 0) {
    std::string others;
    for (int d = first + 1; d < SetDigitCount; ++d) {
      const PictureFacts& p = facts.digits[d];
      if (p.state == FileState::Read && !SameSize(p, facts.digits[first]))
        others += (others.empty() ? "" : ", ") + DigitFile(d) + " is " + Size(p);
    }
    if (!others.empty())
      Add(&out, Severity::Note, FindingKind::MixedSizes, "",
          Format("The digits are not all one size: %s is %s, but %s. Each is drawn from the "
                 "top-left corner of its place, so they will not line up.",
                 DigitFile(first).c_str(), Size(facts.digits[first]).c_str(), others.c_str()));
  }

  const PictureFacts& bg = facts.background;
  if (bg.state == FileState::Missing)
    Add(&out, Severity::Fault, FindingKind::MissingBackground, "background.png",
        "background.png is missing: the dock shows nothing behind the face.");
  else if (bg.state == FileState::Unreadable)
    Add(&out, Severity::Fault, FindingKind::Unreadable, "background.png",
        "background.png cannot be read as a picture: the dock shows nothing behind the face.");
  else if (bg.width != FaceSize || bg.height != FaceSize)
    Add(&out, Severity::Note, FindingKind::BackgroundSize, "background.png",
        Format("background.png is %s, not %d x %d: the dock stretches it to its icon size "
               "like the face, so what it draws for the digits lands %s.",
               Size(bg).c_str(), FaceSize, FaceSize,
               bg.width == bg.height ? "where it would at 128 x 128, only scaled"
                                     : "stretched unevenly"));
  if (bg.state == FileState::Read && facts.backdrop.known && facts.backdrop.opacity >= 0.5) {
    const double contrast = ContrastWithBlack(facts.backdrop.luminance / facts.backdrop.opacity);
    if (contrast < ReadableContrast)
      Add(&out, Severity::Note, FindingKind::DarkBackdrop, "background.png",
          Format("Behind the digits the background is dark: black, the colour a new item "
                 "starts with, stands out from it by only %.1f to 1 (text wants %.1f to 1). "
                 "Users must choose a light colour to read the digits.",
                 contrast, ReadableContrast));
  }

  const PictureFacts& gloss = facts.gloss;
  if (gloss.state == FileState::Missing)
    Add(&out, Severity::Note, FindingKind::MissingGloss, "gloss.png",
        "gloss.png is missing. It is optional: the face is drawn without a gloss.");
  else if (gloss.state == FileState::Unreadable)
    Add(&out, Severity::Fault, FindingKind::Unreadable, "gloss.png",
        "gloss.png cannot be read as a picture: the face is drawn without a gloss.");
  else if (!((gloss.width == 127 && gloss.height == 127) ||
             (gloss.width == FaceSize && gloss.height == FaceSize)))
    Add(&out, Severity::Note, FindingKind::GlossSize, "gloss.png",
        "gloss.png is " + Size(gloss) +
            ": the docklet stretches it to 127 x 127 over the face, so it is scaled" +
            (gloss.width == gloss.height ? "." : ", and unevenly."));
  return out;
}

std::string DescribeImageSet(const ImageSetFacts& facts) {
  std::string text;
  const int first = FirstReadDigit(facts);
  int read = 0;
  bool oneSize = true;
  for (int d = 0; d < SetDigitCount; ++d)
    if (facts.digits[d].state == FileState::Read) {
      ++read;
      oneSize = oneSize && SameSize(facts.digits[d], facts.digits[first]);
    }
  if (read == 0)
    text = "Digits: none read.";
  else if (oneSize)
    text = Format("Digits: %s%s, %s.", read == SetDigitCount ? "" : Format("%d of 10, ", read).c_str(),
                  Size(facts.digits[first]).c_str(), Drawn(facts.digits[first]).c_str());
  else
    text = Format("Digits: %d read, of several sizes.", read);
  auto picture = [](const char* name, const PictureFacts& p) {
    return std::string(" ") + name + ": " +
           (p.state == FileState::Read ? Size(p)
                                       : p.state == FileState::Missing ? "missing" : "unreadable") +
           ".";
  };
  return text + picture("background.png", facts.background) + picture("gloss.png", facts.gloss);
}

std::string ExplainFinding(FindingKind kind) {
  switch (kind) {
    case FindingKind::IntoNeighbour:
    case FindingKind::IntoRowBelow:
    case FindingKind::OffFace: {
      const Reaches& reaches = PlaceReaches();
      std::string rows;
      int32_t row = -1;
      for (int i = 0; i < FacePlaceCount; ++i) {
        const FacePlace& at = FacePlaces[i];
        if (at.y != row) {
          rows += Format("%sin the row at y %d, ", row < 0 ? "" : "; ", at.y);
          row = at.y;
        } else {
          rows += ", ";
        }
        rows += Format("the %s at x %d", PlaceNames[i], at.x);
        if (reaches.place[i].digits != (1u << SetDigitCount) - 1)
          rows += Format(" (only %s)", DigitList(reaches.place[i].digits).c_str());
      }
      return Format("Places: the face is %d x %d pixels, and each digit is drawn at half its "
                    "picture's size (remainders dropped) with its top-left corner at its "
                    "place: ",
                    FaceSize, FaceSize) +
             rows +
             ". A digit may take, halved, the room up to the next place in its row and up "
             "to the row below, and no more than the face; only the digits that can stand "
             "at a place are judged there.";
    }
    case FindingKind::NotWhite:
      return Format(
          "Whiteness: the docklet colours a digit by multiplying each pixel's red, green "
          "and blue by the chosen colour's, so only white pixels come out in that colour. "
          "A pixel is judged by how far it can move the drawn colour from what white would "
          "give: (255 - its darkest channel) x its opacity; more than %d of 255 counts as "
          "not white. Faint edge pixels, whose colour hardly shows, pass, so edges blended "
          "with an editor's matte colour do too. Draw the digits white and put their shape "
          "in the alpha channel.",
          WhiteTolerance);
    default:
      return std::string();
  }
}

int CountFaults(const std::vector<Finding>& findings) {
  int n = 0;
  for (const Finding& f : findings) n += f.severity == Severity::Fault;
  return n;
}

namespace {
// Words run on to lines of at most `width` characters, each after `indent`, the first
// after `first` instead.
std::string Wrap(const std::string& text, const std::string& first, const std::string& indent,
                 size_t width = 88) {
  std::string out, line = first;
  bool empty = true;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!empty && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = indent;
      empty = true;
    }
    if (!empty) line += ' ';
    line += word;
    empty = false;
  }
  return out + line + "\n";
}
}  // namespace

std::string FormatReport(const std::string& setName, const ImageSetFacts& facts,
                         const std::vector<Finding>& findings) {
  std::string out = "Image set \"" + setName + "\"\n" + Wrap(DescribeImageSet(facts), "", "");
  for (Severity severity : {Severity::Fault, Severity::Note}) {
    bool heading = false;
    for (const Finding& f : findings) {
      if (f.severity != severity) continue;
      if (!heading) out += severity == Severity::Fault ? "\nFaults:\n" : "\nNotes:\n";
      heading = true;
      out += Wrap(f.text, "  - ", "    ");
    }
  }
  std::vector<std::string> explained;
  for (const Finding& f : findings) {
    const std::string why = ExplainFinding(f.kind);
    if (why.empty() || std::find(explained.begin(), explained.end(), why) != explained.end())
      continue;
    if (explained.empty()) out += "\nAbout these findings:\n";
    explained.push_back(why);
    out += Wrap(why, "  ", "  ");
  }
  const int faults = CountFaults(findings);
  const int notes = static_cast<int>(findings.size()) - faults;
  if (faults == 0)
    out += Format("\nNo faults%s: the set is ready to use.\n",
                  notes ? Format(" (%d note%s)", notes, notes == 1 ? "" : "s").c_str() : "");
  else
    out += Format("\n%d fault%s, %d note%s.\n", faults, faults == 1 ? "" : "s", notes,
                  notes == 1 ? "" : "s");
  return out;
}

// Pure: what the image-set check concludes from what was read of a set's folder. The
// command reads the files and pictures; everything it judges them by is here, so the
// rules build and are tested natively.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "core/text.h"

enum { SetDigitCount = 10 };

// How far a digit pixel, tinted and drawn, can move the face's colour away from what a
// white pixel of the same opacity gives, in units of 0 to 255: the tint scales each
// channel by the chosen colour's, so a channel short of 255 comes out that much darker
// (at most), and the pixel's opacity decides how much of that shows.
uint32_t WhiteShift(uint32_t argb);
// Shifts up to this are let through: the anti-aliased edges that editors blend with
// their matte colour, and rounding, stay within it.
enum { WhiteTolerance = 24 };

// What the command gathers from a digit picture's pixels, one TallyPixel per pixel.
struct PixelTally {
  uint32_t visible = 0;   // alpha above 0
  uint32_t offWhite = 0;  // WhiteShift above the tolerance
  uint32_t coloured = 0;  // of those, the ones whose channels differ (a hue, not a grey)
  uint32_t worstShift = 0;
  int32_t worstX = -1, worstY = -1;
  uint32_t worstArgb = 0;
};
void TallyPixel(PixelTally* tally, int32_t x, int32_t y, uint32_t argb);

// Linear-light luminance of a pixel's colour, 0 to 1 (its alpha is not looked at).
double LinearLuminance(uint32_t argb);

enum class FileState { Missing, Unreadable, Read };

struct PictureFacts {
  FileState state = FileState::Missing;
  uint32_t width = 0, height = 0;
  PixelTally pixels;  // digit pictures only
};

struct FaceRect {
  int32_t x, y, w, h;
};

// What the background looks like behind the digits, as the dock shows it at 128 x 128:
// the average over UnderDigits' rectangles of each pixel's linear luminance weighted by
// its opacity, and the average opacity.
struct BackdropFacts {
  bool known = false;
  double luminance = 0;
  double opacity = 0;
};

struct ImageSetFacts {
  std::basic_string<wchar16> folderName;  // the set's own name, as the docklet stores it
  PictureFacts digits[SetDigitCount];
  PictureFacts gloss;
  PictureFacts background;
  BackdropFacts backdrop;
};

// Where digits can be drawn: per place, the rectangle of the largest halved digit
// picture that can fall there, cut to the face; places without a readable picture
// are left out.
std::vector<FaceRect> UnderDigits(const ImageSetFacts& facts);

enum class Severity { Fault, Note };

enum class FindingKind {
  FolderName,         // a name the docklet cannot store in its 8-bit paths
  MissingDigits,      // one finding listing every missing digit
  Unreadable,         // a file that is there but is not a picture GDI+ can read
  DrawsNothing,       // halved, a side is 0 pixels
  Transparent,        // not one visible pixel
  IntoNeighbour,      // wider, halved, than the room to the next place in its row
  IntoRowBelow,       // higher, halved, than the room to the lower row
  OffFace,            // reaches past the face's right or bottom edge
  NotWhite,           // pixels the tint cannot turn into the chosen colour
  MixedSizes,         // the digits are not all one size
  MissingBackground,
  BackgroundSize,     // not 128 x 128
  DarkBackdrop,       // black, the default colour, is hard to read on it
  MissingGloss,
  GlossSize,          // not 127 x 127 or 128 x 128
};

struct Finding {
  Severity severity;
  FindingKind kind;
  std::string file;  // "3.png", "background.png"; empty for the set as a whole
  std::string text;  // a plain sentence or two for the author
};

// Every finding, faults and notes, in the order of the files: digits, background,
// gloss.
std::vector<Finding> JudgeImageSet(const ImageSetFacts& facts);

// One line on what the set holds: the digits' size and their size on the face, the
// background's and the gloss's sizes.
std::string DescribeImageSet(const ImageSetFacts& facts);

// What a kind of finding means and how it was judged, for the end of the report; empty
// when the finding says it all.
std::string ExplainFinding(FindingKind kind);

// The whole report: the description, the faults, the notes, the explanations of the
// kinds found, and a closing line.
std::string FormatReport(const std::string& setName, const ImageSetFacts& facts,
                         const std::vector<Finding>& findings);

int CountFaults(const std::vector<Finding>& findings);

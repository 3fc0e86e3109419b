// The configuration dialog's rules for what the disk, the settings file and the user give
// it, each against a plain statement of the rule:
//  - a listed entry is an image set when it is a folder other than "." and "..";
//  - a picked set replaces the current one only when it is not empty and differs in more
//    than the case of A to Z (no other unit folds, whatever its low byte);
//  - the search pattern is the folder, of at most 259 units, then "*.*", whole or not at
//    all, never past its buffer;
//  - the label's marks mirror its bits, and OK gives back: a marked title 2, else a marked
//    uptime 1, else the old value whole; then a marked "Hide Label" flips bit 4. What the
//    label shows: hidden before title before uptime, none of them leaves it alone.
//
// Input: which rule (1 byte), then what it takes: texts as UTF-16 units up to a 0 unit,
// 4-byte numbers, a capacity of 2 bytes (up to 599), a byte of bits for absent texts and
// the marks.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/label_bits.h"
#include "core/text.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/guarded_buffer.h"
#include "ui/dialog_rules.h"

namespace {

const uint32_t FolderAttribute = 0x10;  // FILE_ATTRIBUTE_DIRECTORY
const size_t ListedFolderRoom = 259;    // a widened docklet folder, without its terminator

void CheckFolderEntry(FuzzInput& in) {
  const uint32_t attributes = in.Word();
  const bool absent = in.Byte() & 1;
  const WideText name = in.Wide();
  const WideText dot(1, '.'), dots(2, '.');
  const bool listed =
      !absent && !name.empty() && name != dot && name != dots && (attributes & FolderAttribute);
  Expect(IsImageSetFolder(absent ? nullptr : name.c_str(), attributes) == listed,
         "\"" + Shown(name) + "\" with attributes " + std::to_string(attributes) +
             (listed ? " is listed" : " is not listed"));
}

WideText Folded(const WideText& text) {
  WideText folded = text;
  for (wchar16& u : folded)
    if (u >= 'A' && u <= 'Z') u = static_cast<wchar16>(u - 'A' + 'a');
  return folded;
}

void CheckPick(FuzzInput& in) {
  const uint8_t absent = in.Byte();
  const WideText picked = in.Wide(), current = in.Wide();
  const bool same = Folded(picked) == Folded(current);
  const std::string names = "\"" + Shown(picked) + "\" and \"" + Shown(current) + "\"";
  Expect(EqualsIgnoreAsciiCase(picked.c_str(), current.c_str()) == same,
         names + (same ? " are equal" : " differ") + " but for the case of A to Z");
  Expect(EqualsIgnoreAsciiCase(current.c_str(), picked.c_str()) == same, names + ", either way");
  const bool noPicked = absent & 1, noCurrent = absent & 2;
  // No current set compares as the empty name.
  const bool changes = !noPicked && !picked.empty() && (noCurrent ? true : !same);
  Expect(ImageSetPickChanges(noPicked ? nullptr : picked.c_str(),
                             noCurrent ? nullptr : current.c_str()) == changes,
         "picking " + names + (changes ? " changes the set" : " changes nothing"));
}

void CheckPattern(FuzzInput& in) {
  const size_t capacity = in.Unit() % 600;
  const bool absent = in.Byte() & 1;
  const WideText folder = in.Wide();
  const WideText wildcard = {'*', '.', '*'};
  const WideText expected = folder + wildcard;
  const bool builds =
      !absent && folder.size() <= ListedFolderRoom && expected.size() + 1 <= capacity;
  GuardedBuffer<wchar16> out(capacity, {&expected});
  const std::string what = "the pattern of " + std::to_string(folder.size()) + " units into " +
                           std::to_string(capacity);
  Expect(BuildImageSetPattern(out.out(), capacity, absent ? nullptr : folder.c_str()) == builds,
         what + (builds ? " is built" : " is refused"));
  Expect(out.GuardsIntact(), what + ": nothing written at or past the capacity");
  if (capacity == 0) return;
  Expect(out.Terminated(), what + ": terminated");
  Expect(out.text() == (builds ? expected : WideText()), what + ": the whole pattern or none");
}

void CheckLabel(FuzzInput& in) {
  const int labelData = static_cast<int>(in.Word());
  const uint8_t marks = in.Byte();
  const std::string what = "labelData " + std::to_string(labelData);

  const LabelChecks shown = LabelChecksFor(labelData);
  Expect(shown.title == ((labelData & 2) != 0) && shown.uptime == ((labelData & 1) != 0) &&
             shown.hidden == ((labelData & 4) != 0),
         what + ": each mark shows its own bit");

  LabelChecks user;
  user.title = marks & 1;
  user.uptime = marks & 2;
  user.hidden = marks & 4;
  int expected = user.title ? 2 : user.uptime ? 1 : labelData;
  if (user.hidden) expected ^= 4;
  Expect(LabelDataFromChecks(user, labelData) == expected,
         what + " with marks " + std::to_string(marks & 7) + " gives " + std::to_string(expected));

  const LabelContent content = labelData & 4   ? LabelEmptied
                               : labelData & 2 ? LabelShowsTitle
                               : labelData & 1 ? LabelShowsUptime
                                               : LabelLeftAlone;
  Expect(LabelContentFor(labelData) == content, what + ": what the label shows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  switch (in.Byte() % 4) {
    case 0:
      CheckFolderEntry(in);
      break;
    case 1:
      CheckPick(in);
      break;
    case 2:
      CheckPattern(in);
      break;
    case 3:
      CheckLabel(in);
      break;
  }
  return 0;
}

// The resources inside the built Kestrune.dll, read back byte by byte: the two dialog
// templates, the emblem, the version block and the manifest.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/win32_objects.h"
#include "tests/wine/support.h"

#include <commctrl.h>

namespace {

// MAKELANGID puts the sublanguage above the low ten bits, which hold the primary language. Mexican
// Spanish is sublanguage 2 of language 0x0A, so 2 << 10 | 0x0A gives 0x080A.
const WORD SpanishMexico = MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MEXICAN);  // 0x080A
const WORD EnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);           // 0x0409

// A view that owns nothing: `data` points into the mapped module and stays valid only while that
// module is loaded. A null `data` means that the resource could not be reached.
struct Bytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Finds one resource by type, number and language and returns a view of it, or an empty view when
// the lookup or the load fails. Callers check `data` or `size` before they parse. Resource memory
// belongs to the module, so nothing is released here.
Bytes Resource(const wchar_t* type, int id, WORD language) {
  Bytes out;
  HMODULE module = testing_support::Docklet();
  HRSRC found = FindResourceExW(module, type, MAKEINTRESOURCEW(id), language);
  if (!found) return out;
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return out;
  out.data = static_cast<const uint8_t*>(LockResource(loaded));
  out.size = SizeofResource(module, found);
  return out;
}

// Called once for each language of the resource. The LONG_PTR carries the address of the caller's
// vector, and TRUE keeps the enumeration going so that a second language is not missed.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
  reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
  return TRUE;
}

// A resource that does not exist leaves the list empty, since the callback then never runs. The
// enumeration's own result is not needed for that.
std::vector<WORD> LanguagesOf(const wchar_t* type, int id) {
  std::vector<WORD> languages;
  EnumResourceLanguagesW(testing_support::Docklet(), type, MAKEINTRESOURCEW(id), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

// Reads little-endian fields from a resource and never past its end: a read beyond
// it marks the reader failed and yields zeros.
class Reader {
 public:
  // Keeps the view, not a copy of the bytes. `at_` never passes `b_.size`, because each move is
  // checked first, so the subtraction in left() cannot wrap.
  explicit Reader(Bytes b) : b_(b) {}
  bool failed() const { return failed_; }
  size_t offset() const { return at_; }
  // Reports zero after a failure, which makes each later read of one byte or more fail too. A
  // parser can therefore read a run of fields and test failed() once at the end.
  size_t left() const { return failed_ ? 0 : b_.size - at_; }

  // When Take() refuses, it leaves `v` untouched, so the zero set beforehand is what the caller
  // gets. The other number readers work the same way.
  uint16_t Word() {
    uint16_t v = 0;
    Take(&v, 2);
    return v;
  }
  uint32_t Dword() {
    uint32_t v = 0;
    Take(&v, 4);
    return v;
  }
  uint8_t Byte() {
    uint8_t v = 0;
    Take(&v, 1);
    return v;
  }
  std::wstring String() {  // UTF-16 up to its terminator
    std::wstring s;
    for (;;) {
      uint16_t c = Word();
      // A failed read also yields 0, so text without a terminator ends here as well, with the part
      // read so far and the reader marked failed.
      if (failed_ || c == 0) return s;
      s += static_cast<wchar_t>(c);
    }
  }
  void Align(size_t base = 0) {  // to the next DWORD counted from `base`
    size_t rel = at_ - base;
    // The outer modulo turns a full step of 4 into 0: from offset 10 it skips 2 to reach 12, and
    // from 12 it skips nothing. Padding that would run past the end fails the reader.
    Skip((4 - rel % 4) % 4);
  }
  void Skip(size_t n) {
    // Compares with what is left rather than adding `n` to the offset, so a huge `n` cannot
    // overflow the sum.
    if (n > left()) {
      failed_ = true;
      return;
    }
    at_ += n;
  }
  // The end itself is a valid position, from which the next read fails. Seeking back does not
  // clear an earlier failure.
  void Seek(size_t to) {
    if (to > b_.size) failed_ = true;
    else at_ = to;
  }

 private:
  // All or nothing: when fewer than `n` bytes are left, it copies none and does not move.
  void Take(void* out, size_t n) {
    if (n > left()) {
      failed_ = true;
      return;
    }
    memcpy(out, b_.data + at_, n);
    at_ += n;
  }
  Bytes b_;
  size_t at_ = 0;
  bool failed_ = false;
};

// A name or number field of a dialog template: 0xFFFF and an ordinal, or a string.
struct NameOrOrdinal {
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::wstring name;
  bool operator==(const NameOrOrdinal& o) const {
    return isOrdinal == o.isOrdinal && ordinal == o.ordinal && name == o.name;
  }
};
NameOrOrdinal Ordinal(uint16_t n) { return {true, n, L""}; }
NameOrOrdinal Named(const wchar_t* s) { return {false, 0, s}; }

// Gives both forms a printable text, used to compare as well as to report. Ordinal 128 becomes
// #128 while a name is put in quotes, so a control named "#128" still differs from the ordinal.
// Characters are narrowed one by one, which suits the ASCII captions used here.
std::string Show(const NameOrOrdinal& v) {
  if (v.isOrdinal) return "#" + std::to_string(v.ordinal);
  return "\"" + std::string(v.name.begin(), v.name.end()) + "\"";
}

NameOrOrdinal ReadNameOrOrdinal(Reader& r) {
  NameOrOrdinal v;
  size_t start = r.offset();
  uint16_t first = r.Word();
  if (first == 0xFFFF) {
    v.isOrdinal = true;
    v.ordinal = r.Word();
    return v;
  }
  // The word just read was the first character of a name, so go back and read it again as part of
  // the string. For an empty name that word is the terminator, and String() consumes just those
  // two bytes.
  r.Seek(start);
  v.name = r.String();
  return v;
}

// The fields follow the order in the template. `id` is signed so that a label's 0xFFFFFFFF reads
// as -1, and positions and sizes are in dialog units, not pixels.
struct Item {
  uint32_t helpId, exStyle, style;
  int16_t x, y, cx, cy;
  int32_t id;
  NameOrOrdinal windowClass, text;
  uint16_t extraCount;
};

struct Dialog {
  uint16_t version, signature;
  uint32_t helpId, exStyle, style;
  // The number of controls the header announces. `items` holds those that were really read, and is
  // shorter when the template is cut off.
  uint16_t count;
  int16_t x, y, cx, cy;
  NameOrOrdinal menu, windowClass, title;
  uint16_t pointSize, weight;
  uint8_t italic, charset;
  std::wstring typeface;
  std::vector<Item> items;
  bool complete = false;  // every field read, nothing left over but padding
};

// DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items, each item on a DWORD boundary of
// the template, as the dialog manager reads them.
Dialog ParseDialog(Bytes b) {
  Dialog d = {};
  Reader r(b);
  d.version = r.Word();
  d.signature = r.Word();
  // These two values mark the extended template form. Any other start has a different layout, so
  // parsing stops with `complete` still false.
  if (d.version != 1 || d.signature != 0xFFFF) return d;
  d.helpId = r.Dword();
  d.exStyle = r.Dword();
  d.style = r.Dword();
  d.count = r.Word();
  d.x = r.Word();
  d.y = r.Word();
  d.cx = r.Word();
  d.cy = r.Word();
  d.menu = ReadNameOrOrdinal(r);
  d.windowClass = ReadNameOrOrdinal(r);
  d.title = ReadNameOrOrdinal(r);
  // The font fields exist only when this style bit is set. Reading them without it would swallow
  // the start of the first control.
  if (d.style & DS_SETFONT) {
    d.pointSize = r.Word();
    d.weight = r.Word();
    d.italic = r.Byte();
    d.charset = r.Byte();
    d.typeface = r.String();
  }
  // Testing failed() as well keeps a large count in a truncated template from looping on zeros.
  for (int i = 0; i < d.count && !r.failed(); ++i) {
    r.Align();
    Item it = {};
    it.helpId = r.Dword();
    it.exStyle = r.Dword();
    it.style = r.Dword();
    it.x = r.Word();
    it.y = r.Word();
    it.cx = r.Word();
    it.cy = r.Word();
    it.id = static_cast<int32_t>(r.Dword());
    it.windowClass = ReadNameOrOrdinal(r);
    it.text = ReadNameOrOrdinal(r);
    it.extraCount = r.Word();
    // Creation data is counted in bytes and stepped over, since the tests only require its length
    // to be zero.
    r.Skip(it.extraCount);
    // A control cut off midway is dropped instead of being stored with zeros in its last fields.
    if (!r.failed()) d.items.push_back(it);
  }
  // left() is 0 after a failure, so failed() has to be tested on its own. Up to three trailing
  // bytes pass as padding; four or more would be stray data.
  d.complete = !r.failed() && r.left() < 4;
  return d;
}

// Here `style` comes before `exStyle`, the reverse of their order in the template. Keep that in
// mind when copying values from a dump into the tables.
struct ExpectedDialog {
  int resourceId;
  uint32_t style, exStyle;
  int16_t x, y, cx, cy;
  const wchar_t* title;
  uint16_t pointSize, weight;
  uint8_t italic, charset;
  const wchar_t* typeface;
};

// Help id, extended style and creation data have no place here because the test demands zero for
// each control.
struct ExpectedItem {
  int32_t id;
  NameOrOrdinal windowClass;
  NameOrOrdinal text;
  uint32_t style;
  int16_t x, y, cx, cy;
};

// The system's predefined control classes are stored as ordinals, while the up-down control comes
// from the common controls library and has to be named. These constants must stay above the tables
// that copy them, since objects in one file are initialised in the order they are written.
const NameOrOrdinal Button = Ordinal(0x0080);
const NameOrOrdinal Edit = Ordinal(0x0081);
const NameOrOrdinal Static = Ordinal(0x0082);
const NameOrOrdinal ComboBox = Ordinal(0x0085);
const NameOrOrdinal UpDown = Named(L"msctls_updown32");

// The style 0x80C800C8 joins WS_POPUP, WS_CAPTION and WS_SYSMENU with DS_MODALFRAME, DS_SETFONT
// and DS_FIXEDSYS. DS_SETFONT is the 0x40 bit that makes ParseDialog read the font fields.
const ExpectedDialog About = {102,  0x80C800C8, 0, 0, 0, 181, 73, L"About Kestrune v0.1a",
                              8,    400,        0, 1, L"MS Shell Dlg"};
// The last control has SS_BITMAP in its style, so its text is no caption but the number of a
// bitmap: 1006, the emblem tested further down.
const ExpectedItem AboutItems[] = {
    {1, Button, Named(L"OK"), 0x50010001, 131, 56, 43, 12},
    {1005, Static, Named(L"Simple Kestrune"), 0x50020001, 80, 6, 94, 17},
    {1007, Static, Ordinal(1006), 0x5000100E, 6, 6, 67, 62},
};

const ExpectedDialog Configure = {166, 0x80C808C0, 0x00010000, 0, 0, 233, 214,
                                  L"Configure Kestrune", 8, 0, 0, 0, L"MS Sans Serif"};
// The order is part of the design, as it fixes the tab order and which field the spin control
// binds to: 1036 must come directly after 1034. Labels share the id -1. The last button lacks
// WS_VISIBLE (0x40010000 against 0x50010000) and so starts hidden.
const ExpectedItem ConfigureItems[] = {
    {-1, Static, Named(L"Title:"), 0x50020000, 7, 6, 216, 8},
    {1025, Edit, Named(L""), 0x50810080, 7, 15, 216, 14},
    {-1, Static, Named(L"Image Set:"), 0x50020000, 7, 38, 49, 8},
    {1008, ComboBox, Named(L""), 0x50210103, 56, 36, 167, 30},
    {-1, Static, Named(L"Docklet Info:"), 0x50020000, 7, 60, 49, 8},
    {1044, Button, Named(L"Show Title"), 0x50010003, 56, 59, 167, 10},
    {1043, Button, Named(L"Show Leading Zeros"), 0x50010003, 56, 72, 167, 10},
    {-1, Static, Named(L"Docklet Label:"), 0x50020000, 7, 94, 49, 8},
    {1040, Button, Named(L"Show Title"), 0x50010009, 56, 94, 81, 10},
    {1041, Button, Named(L"Show Uptime"), 0x50010009, 56, 105, 81, 10},
    {1042, Button, Named(L"Hide Label"), 0x50010003, 137, 94, 86, 10},
    {1, Button, Named(L"OK"), 0x50010001, 117, 193, 50, 14},
    {2, Button, Named(L"Cancel"), 0x50010001, 173, 193, 50, 14},
    {-1, Static, Named(L"Docklet Font:"), 0x50020000, 7, 126, 49, 8},
    {1031, ComboBox, Named(L""), 0x50210103, 56, 124, 168, 30},
    {-1, Static, Named(L"Font Size:"), 0x50020000, 56, 147, 36, 8},
    {1034, Edit, Named(L""), 0x50812080, 92, 144, 32, 14},
    {1036, UpDown, Named(L""), 0x50000036, 127, 145, 11, 12},
    {-1, Static, Named(L"Font Color:"), 0x50020000, 56, 166, 36, 8},
    {1027, Button, Named(L"&Choose..."), 0x50010000, 92, 164, 50, 14},
    {1037, Static, Named(L""), 0x5000020E, 152, 143, 72, 33},
    {1030, Button, Named(L"&Font"), 0x40010000, 7, 192, 50, 14},
};

// `items` points to the first element and carries no length, so `count` has to match the table.
struct DialogCase {
  const char* name;
  const ExpectedDialog* dialog;
  const ExpectedItem* items;
  size_t count;
};

// GoogleTest finds this by argument lookup and prints the short name instead of the raw bytes of
// the struct.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogTemplate : public ::testing::TestWithParam<DialogCase> {};

// Parses the template once and compares it with its table, header first and then control by
// control. Most checks are EXPECT, so one run lists all the differing fields; ASSERT is kept for
// what later lines depend on.
TEST_P(DialogTemplate, EveryFieldAsDesigned) {
  const DialogCase& c = GetParam();
  const ExpectedDialog& e = *c.dialog;
  Bytes b = Resource(RT_DIALOG, e.resourceId, SpanishMexico);
  ASSERT_NE(b.data, nullptr) << "dialog " << e.resourceId << " in language 0x080A";
  Dialog d = ParseDialog(b);
  EXPECT_TRUE(d.complete) << "template cut short or followed by stray bytes";
  EXPECT_EQ(d.version, 1);
  EXPECT_EQ(d.signature, 0xFFFF);
  EXPECT_EQ(d.helpId, 0u);
  EXPECT_EQ(d.exStyle, e.exStyle);
  EXPECT_EQ(d.style, e.style);
  EXPECT_EQ(d.x, e.x);
  EXPECT_EQ(d.y, e.y);
  EXPECT_EQ(d.cx, e.cx);
  EXPECT_EQ(d.cy, e.cy);
  EXPECT_EQ(Show(d.menu), Show(Named(L""))) << "no menu";
  EXPECT_EQ(Show(d.windowClass), Show(Named(L""))) << "the default dialog class";
  EXPECT_EQ(Show(d.title), Show(Named(e.title)));
  EXPECT_EQ(d.pointSize, e.pointSize);
  EXPECT_EQ(d.weight, e.weight);
  EXPECT_EQ(d.italic, e.italic);
  EXPECT_EQ(d.charset, e.charset);
  EXPECT_EQ(d.typeface, e.typeface);

  ASSERT_EQ(d.count, c.count);
  // The first check compares the announced count, this one the controls actually read. Both must
  // hold before the loop indexes the two lists side by side.
  ASSERT_EQ(d.items.size(), c.count);
  for (size_t i = 0; i < c.count; ++i) {
    const Item& got = d.items[i];
    const ExpectedItem& want = c.items[i];
    SCOPED_TRACE("control #" + std::to_string(i + 1) + " (id " + std::to_string(want.id) + ")");
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(Show(got.windowClass), Show(want.windowClass));
    EXPECT_EQ(Show(got.text), Show(want.text));
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    EXPECT_EQ(got.helpId, 0u);
    EXPECT_EQ(got.exStyle, 0u);
    EXPECT_EQ(got.extraCount, 0) << "no creation data";
  }
}

// The counts 3 and 22 are written by hand: adding a row to a table without raising its count would
// make the test expect too few controls.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogTemplate,
                         ::testing::Values(DialogCase{"About", &About, AboutItems, 3},
                                           DialogCase{"Configure", &Configure, ConfigureItems,
                                                      22}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                           // The name becomes part of the test's name, so it may hold only
                           // letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// Each resource exists once, in its own language and in no other.
TEST(Resources, EachInItsLanguageOnly) {
  struct Case {
    const wchar_t* type;
    int id;
    WORD language;
  } cases[] = {
      {RT_DIALOG, 102, SpanishMexico}, {RT_DIALOG, 166, SpanishMexico},
      {RT_BITMAP, 1006, SpanishMexico}, {RT_VERSION, 1, SpanishMexico},
      {RT_MANIFEST, 2, EnglishUs},
  };
  for (const Case& c : cases) {
    // The RT_ constants are small numbers cast to pointers, not strings. They are printed as
    // numbers, RT_DIALOG as 5, because following them would crash.
    SCOPED_TRACE("type " + std::to_string(reinterpret_cast<uintptr_t>(c.type)) + " id " +
                 std::to_string(c.id));
    // Comparing whole lists catches both errors: a missing resource gives an empty list, and a
    // second language gives a longer one.
    EXPECT_EQ(LanguagesOf(c.type, c.id), std::vector<WORD>{c.language});
  }
}

// FALSE means "not handled", so each message gets the dialog manager's default treatment and the
// window shows what the template alone produces.
INT_PTR CALLBACK LeaveToDialogManager(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The template must also make sense to the dialog manager: the controls are created in
// the table's order with the system's classes, and the spin control takes the size
// field as its buddy because the field comes just before it.
TEST(ConfigureTemplate, DialogManagerBuildsItWithTheSpinBoundToTheSizeField) {
  // The up-down class must be registered before the dialog is created. Otherwise the dialog
  // manager meets an unknown class in the template and creation fails.
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  auto init = reinterpret_cast<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>(
      reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
  ASSERT_NE(init, nullptr);
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_UPDOWN_CLASS};
  ASSERT_TRUE(init(&icc));

  // A modeless dialog, so the call returns at once and the test can inspect the controls without
  // running a message loop.
  HWND dialog = CreateDialogParamW(testing_support::Docklet(), MAKEINTRESOURCEW(166), nullptr,
                                   LeaveToDialogManager, 0);
  ASSERT_NE(dialog, nullptr) << GetLastError();
  const wchar_t* classes[] = {L"Button", L"Edit", L"Static", L"ComboBox", L"msctls_updown32"};
  // Runs parallel to `classes`: the same index gives the template's form of a class and the name
  // the window reports. A new class needs an entry in both and a higher bound in the loop below.
  const NameOrOrdinal* ordinals[] = {&Button, &Edit, &Static, &ComboBox, &UpDown};
  size_t i = 0;
  // Walks the children from the top of the Z order downwards, which for a dialog is the order of
  // the template.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++i) {
    // Stops at a surplus child before the table is read past its end. The check of `i` after the
    // loop catches the opposite case, too few children.
    ASSERT_LT(i, sizeof ConfigureItems / sizeof ConfigureItems[0]);
    const ExpectedItem& want = ConfigureItems[i];
    SCOPED_TRACE("control #" + std::to_string(i + 1));
    // Only the low 16 bits are compared, so a label's id matches whether the system reports it as
    // -1 or as 0xFFFF.
    EXPECT_EQ(static_cast<int16_t>(GetDlgCtrlID(child)), static_cast<int16_t>(want.id));
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    const wchar_t* expected = nullptr;
    for (size_t k = 0; k < 5; ++k)
      if (*ordinals[k] == want.windowClass) expected = classes[k];
    ASSERT_NE(expected, nullptr);
    // Window class names do not depend on case, so the reported spelling may differ.
    EXPECT_EQ(lstrcmpiW(name, expected), 0) << "class";
    // Reads the style bit instead of asking IsWindowVisible, which also looks at the parents: the
    // dialog itself is not shown, so it would answer no for each control.
    EXPECT_EQ((GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0,
              (want.style & WS_VISIBLE) != 0);
  }
  EXPECT_EQ(i, sizeof ConfigureItems / sizeof ConfigureItems[0]);
  HWND spin = GetDlgItem(dialog, 1036);
  ASSERT_NE(spin, nullptr);
  // The spin control has the UDS_AUTOBUDDY style and picks the window before it in the Z order, so
  // moving either row of the template would change the answer.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)),
            GetDlgItem(dialog, 1034));
  DestroyWindow(dialog);
}

// ---- the emblem ----

struct Rgb {
  uint8_t r, g, b;
};

// A pixel of a bottom-up 24-bit DIB, by its place in the picture (top row 0).
Rgb EmblemPixel(Bytes b, int x, int y) {
  // After the 40-byte header each row takes 96 * 3 = 288 bytes, already a multiple of 4 and so
  // without padding. Row 95 is stored first: pixel (0, 95) lies at 40 and pixel (0, 0) at 40 + 95
  // * 288 = 27400. Both coordinates must be within 0 to 95.
  size_t at = 40 + static_cast<size_t>(95 - y) * 288 + static_cast<size_t>(x) * 3;
  // Data that is too short yields black, which would pass as a dark pixel. The test therefore
  // asserts the full size before it samples.
  if (at + 3 > b.size) return {0, 0, 0};
  return {b.data[at + 2], b.data[at + 1], b.data[at]};
}

TEST(Emblem, HeaderIsA96By96TrueColourDibWithoutColourTable) {
  Bytes b = Resource(RT_BITMAP, 1006, SpanishMexico);
  ASSERT_NE(b.data, nullptr);
  // 96 rows of 288 bytes make 27648. The exact size rules out a colour table and also guarantees
  // that the header copy below has its 40 bytes.
  ASSERT_EQ(b.size, 40u + 27648u) << "header and pixels, nothing else";
  BITMAPINFOHEADER h;
  memcpy(&h, b.data, sizeof h);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 96);
  EXPECT_EQ(h.biHeight, 96) << "positive: stored bottom-up";
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(h.biSizeImage, 27648u);
  // 3780 pixels per metre is 96 dots per inch, rounded.
  EXPECT_EQ(h.biXPelsPerMeter, 3780);
  EXPECT_EQ(h.biYPelsPerMeter, 3780);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biClrImportant, 0u);
}

// A few places of the picture, which also show that its rows are stored bottom-up
// and its bytes in blue-green-red order: the fan is above, the medallion green.
TEST(Emblem, BackgroundMedallionEyeAndFanWhereExpected) {
  Bytes b = Resource(RT_BITMAP, 1006, SpanishMexico);
  ASSERT_EQ(b.size, 40u + 27648u);
  // The kinds are tested by relations between channels, not exact colours, except for the
  // background. Only BlueGrey treats red and blue differently, so it is the one that would notice
  // swapped bytes. A flipped picture would give row 79 where row 16 is asked for.
  enum Kind { Background, Green, Dark, BlueGrey };
  struct Case {
    int x, y;
    Kind kind;
  } cases[] = {
      {0, 0, Background},  {95, 0, Background}, {0, 95, Background}, {95, 95, Background},
      {48, 3, Background}, {48, 74, Green},     {48, 55, Dark},      {48, 16, BlueGrey},
      {8, 50, BlueGrey},   {88, 50, BlueGrey},
  };
  for (const Case& c : cases) {
    Rgb p = EmblemPixel(b, c.x, c.y);
    SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y) + " = " +
                 std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b));
    switch (c.kind) {
      case Background:
        EXPECT_TRUE(p.r == 254 && p.g == 254 && p.b == 254);
        break;
      case Green:
        // Green must lead both other channels by more than 40: (30, 120, 60) passes, as 120
        // exceeds 70 and 100, while (30, 95, 60) does not.
        EXPECT_TRUE(p.g > p.r + 40 && p.g > p.b + 40);
        break;
      case Dark:
        EXPECT_TRUE(p.r < 48 && p.g < 48 && p.b < 48);
        break;
      case BlueGrey:
        EXPECT_TRUE(p.b > p.r + 15 && p.b >= p.g && p.r > 40 && p.b < 230);
        break;
    }
  }
}

// ---- the version block ----

// One node of VS_VERSIONINFO: length, value length, type, key, value, children, each
// part on a DWORD boundary of the block.
struct VersionNode {
  std::wstring key;
  uint16_t type = 0;
  std::vector<uint8_t> value;  // raw bytes; for text nodes UTF-16 with terminator
  std::vector<VersionNode> children;
  // False until the node and all its descendants have been read. When it is false, the other
  // fields may be partly filled and should not be used.
  bool ok = false;
};

// Reads the node at `start` and calls itself for its children. Each call gets the whole block
// rather than a slice, because alignment counts from the block's start. The root shows the layout:
// 6 bytes of numbers and 32 of key end at 38, the value starts at 40, and its 52 bytes end at 92,
// where the first child begins.
VersionNode ParseVersionNode(Bytes block, size_t start) {
  VersionNode n;
  Reader r(block);
  r.Seek(start);
  uint16_t length = r.Word();
  uint16_t valueLength = r.Word();
  n.type = r.Word();
  n.key = r.String();
  // Six bytes are the three leading words, the least a node can have. This check also keeps the
  // caller's loop moving, since it steps on by this length.
  if (r.failed() || length < 6 || start + length > block.size) return n;
  size_t end = start + length;
  r.Align();
  // Text values count UTF-16 units, binary values bytes.
  size_t valueBytes = n.type == 1 ? valueLength * 2u : valueLength;
  // The value must fit inside this node, not merely inside the block, or it would take in bytes of
  // the next one.
  if (r.offset() + valueBytes > end) return n;
  n.value.assign(block.data + r.offset(), block.data + r.offset() + valueBytes);
  r.Skip(valueBytes);
  r.Align();
  // Fewer than six bytes before the end cannot hold another child and count as padding.
  while (!r.failed() && r.offset() + 6 <= end) {
    VersionNode child = ParseVersionNode(block, r.offset());
    if (!child.ok) return n;
    uint16_t childLength = 0;  // at least 6, checked by the child's parse
    memcpy(&childLength, block.data + r.offset(), 2);
    // Steps over the child with everything nested in it, since the recursive call used a reader of
    // its own and did not move this one.
    r.Skip(childLength);
    r.Align();
    n.children.push_back(child);
  }
  n.ok = !r.failed();
  return n;
}

// Joins byte pairs, low byte first, so 0x4B 0x00 becomes K. It stops at the terminator, or at the
// end of the value if there is none, and ignores an odd last byte.
std::wstring TextValue(const VersionNode& n) {
  std::wstring s;
  for (size_t i = 0; i + 1 < n.value.size(); i += 2) {
    wchar_t c = static_cast<wchar_t>(n.value[i] | (n.value[i + 1] << 8));
    if (!c) break;
    s += c;
  }
  return s;
}

// Returns the first child with exactly this key, or null. The pointer leads into the parent's own
// list, so the tree must outlive it and stay unchanged.
const VersionNode* Child(const VersionNode& n, const wchar_t* key) {
  for (const VersionNode& c : n.children)
    if (c.key == key) return &c;
  return nullptr;
}

TEST(VersionBlock, FixedPart) {
  Bytes b = Resource(RT_VERSION, 1, SpanishMexico);
  ASSERT_NE(b.data, nullptr);
  VersionNode root = ParseVersionNode(b, 0);
  ASSERT_TRUE(root.ok);
  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  // Has to be an ASSERT, because the copy below reads that many bytes from the value.
  ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO f;
  memcpy(&f, root.value.data(), sizeof f);
  EXPECT_EQ(f.dwSignature, 0xFEEF04BDu);
  // Each half packs two numbers, the major one in the upper 16 bits. 0x00000001 and 0x00000002
  // together read as version 0.1.0.2.
  EXPECT_EQ(f.dwFileVersionMS, 0x00000001u) << "0.1";
  EXPECT_EQ(f.dwFileVersionLS, 0x00000002u) << "0.2";
  EXPECT_EQ(f.dwProductVersionMS, 0x00000001u);
  EXPECT_EQ(f.dwProductVersionLS, 0x00000002u);
  EXPECT_EQ(f.dwFileFlagsMask, 0x17u);
  EXPECT_EQ(f.dwFileFlags, 0u);
  EXPECT_EQ(f.dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(f.dwFileType, static_cast<DWORD>(VFT_DLL));
  EXPECT_EQ(f.dwFileSubtype, 0u);
  EXPECT_EQ(f.dwFileDateMS, 0u);
  EXPECT_EQ(f.dwFileDateLS, 0u);
}

TEST(VersionBlock, OneStringTableInOrderAndTheTranslation) {
  Bytes b = Resource(RT_VERSION, 1, SpanishMexico);
  ASSERT_NE(b.data, nullptr);
  VersionNode root = ParseVersionNode(b, 0);
  ASSERT_TRUE(root.ok);
  const VersionNode* strings = Child(root, L"StringFileInfo");
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->children.size(), 1u) << "one string table";
  const VersionNode& table = strings->children[0];
  // The key is the language and the code page in hexadecimal: 080a, then 04b0, which is 1200,
  // UTF-16. It must agree with the Translation value below, from which readers build the path to
  // the strings.
  EXPECT_EQ(table.key, L"080a04b0");

  struct Entry {
    const wchar_t* key;
    const wchar_t* value;
  } expected[] = {
      {L"FileDescription", L"Kestrune"},
      {L"FileVersion", L"0.1.0.2b"},
      {L"InternalName", L"Kestrune"},
      {L"LegalCopyright", L"Copyright (C) 2026 Aldervane"},
      {L"OriginalFilename", L"Kestrune.dll"},
      {L"ProductName", L"Kestrune"},
      {L"ProductVersion", L"0.1.0.2b"},
  };
  ASSERT_EQ(table.children.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < table.children.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(table.children[i].key, expected[i].key);
    EXPECT_EQ(table.children[i].type, 1) << "text";
    EXPECT_EQ(TextValue(table.children[i]), expected[i].value);
  }

  const VersionNode* vars = Child(root, L"VarFileInfo");
  ASSERT_NE(vars, nullptr);
  ASSERT_EQ(vars->children.size(), 1u);
  EXPECT_EQ(vars->children[0].key, L"Translation");
  EXPECT_EQ(vars->children[0].type, 0) << "binary";
  // Two little-endian words, 0x080A and 0x04B0: the same pair as in the string table's key.
  EXPECT_EQ(vars->children[0].value, (std::vector<uint8_t>{0x0A, 0x08, 0xB0, 0x04}));
  EXPECT_EQ(root.children.size(), 2u) << "StringFileInfo and VarFileInfo only";
}

// What Explorer's properties page shows comes through the system's own reader.
TEST(VersionBlock, SystemReaderFindsTheStrings) {
  const OwnedModule version(LoadLibraryW(L"version.dll"));
  ASSERT_TRUE(version.valid());
  auto sizeOf = reinterpret_cast<DWORD(WINAPI*)(LPCWSTR, LPDWORD)>(
      reinterpret_cast<void*>(GetProcAddress(version.get(), "GetFileVersionInfoSizeW")));
  auto infoOf = reinterpret_cast<BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID)>(
      reinterpret_cast<void*>(GetProcAddress(version.get(), "GetFileVersionInfoW")));
  auto query = reinterpret_cast<BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT)>(
      reinterpret_cast<void*>(GetProcAddress(version.get(), "VerQueryValueW")));
  ASSERT_TRUE(sizeOf && infoOf && query);
  wchar_t path[MAX_PATH];
  // The version functions take a file's path, not a module handle, so the loaded module is asked
  // where it came from.
  ASSERT_GT(GetModuleFileNameW(testing_support::Docklet(), path, MAX_PATH), 0u);
  DWORD size = sizeOf(path, nullptr);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> info(size);
  ASSERT_TRUE(infoOf(path, 0, size, info.data()));

  struct Case {
    const wchar_t* query;
    const wchar_t* value;
  } cases[] = {
      {L"\\StringFileInfo\\080a04b0\\FileDescription", L"Kestrune"},
      {L"\\StringFileInfo\\080a04b0\\LegalCopyright", L"Copyright (C) 2026 Aldervane"},
      {L"\\StringFileInfo\\080a04b0\\OriginalFilename", L"Kestrune.dll"},
      {L"\\StringFileInfo\\080a04b0\\ProductVersion", L"0.1.0.2b"},
  };
  for (const Case& c : cases) {
    void* value = nullptr;
    UINT length = 0;
    // The result points into `info` and is not a copy, so the buffer must stay alive and unchanged
    // while it is read.
    ASSERT_TRUE(query(info.data(), c.query, &value, &length)) << c.query;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), c.value);
  }
  void* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(query(info.data(), L"\\VarFileInfo\\Translation", &translation, &length));
  // For this binary value the length is in bytes: four make exactly one pair of language and code
  // page.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(static_cast<const WORD*>(translation)[0], 0x080A);
  EXPECT_EQ(static_cast<const WORD*>(translation)[1], 1200);
}

// ---- the manifest ----

// The elements of an XML text in document order, with their attributes as written;
// enough for a manifest, which has no text content that matters.
struct Element {
  std::string name;
  std::string attributes;
};

// Scans from each '<' to the next '>' and keeps opening tags only, so the result is flat and shows
// no nesting. It does not look at quotes: a '>' inside an attribute value would end the tag early.
// An unfinished tag ends the scan.
std::vector<Element> Elements(const std::string& xml) {
  std::vector<Element> out;
  size_t at = 0;
  while ((at = xml.find('<', at)) != std::string::npos) {
    size_t end = xml.find('>', at);
    if (end == std::string::npos) break;
    std::string tag = xml.substr(at + 1, end - at - 1);
    at = end + 1;
    if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag[0] == '!') continue;
    // Drops the slash of a self-closing tag, so that both ways of writing an empty element give
    // the same name and attributes.
    if (tag.back() == '/') tag.pop_back();
    size_t space = tag.find_first_of(" \t\r\n");
    Element e;
    e.name = tag.substr(0, space);
    if (space != std::string::npos) {
      // Attributes with their spacing normalised to single spaces.
      bool gap = true;
      // `gap` starts true, which swallows the blanks before the first attribute. Each later run of
      // blanks or line breaks adds one space, and a last one is removed after the loop. Line
      // breaks in the manifest therefore do not affect the comparison.
      for (size_t i = space; i < tag.size(); ++i) {
        bool blank = tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\r' || tag[i] == '\n';
        if (blank) {
          if (!gap) e.attributes += ' ';
          gap = true;
        } else {
          e.attributes += tag[i];
          gap = false;
        }
      }
      if (!e.attributes.empty() && e.attributes.back() == ' ') e.attributes.pop_back();
    }
    out.push_back(e);
  }
  return out;
}

TEST(Manifest, AsInvokerTrustInfoAndNothingElse) {
  Bytes b = Resource(RT_MANIFEST, 2, EnglishUs);
  ASSERT_NE(b.data, nullptr);
  // The length is passed explicitly because resource data carries no terminator.
  std::string xml(reinterpret_cast<const char*>(b.data), b.size);
  // Searching backwards from position 0 can match only at the very start, so even a byte order
  // mark before the declaration fails.
  EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << "starts with the XML declaration";
  std::vector<Element> elements = Elements(xml);
  struct Want {
    const char* name;
    const char* attributes;
  } expected[] = {
      {"assembly", "xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\""},
      {"trustInfo", "xmlns=\"urn:schemas-microsoft-com:asm.v3\""},
      {"security", ""},
      {"requestedPrivileges", ""},
      {"requestedExecutionLevel", "level=\"asInvoker\" uiAccess=\"false\""},
  };
  // The count must match before the loop indexes `expected`, and it also makes any additional
  // element in the manifest fail the test.
  ASSERT_EQ(elements.size(), sizeof expected / sizeof expected[0]) << xml;
  for (size_t i = 0; i < elements.size(); ++i) {
    EXPECT_EQ(elements[i].name, expected[i].name);
    EXPECT_EQ(elements[i].attributes, expected[i].attributes);
  }
}

}  // namespace

// Settings against real INI files through the platform's profile functions.
#include <gtest/gtest.h>

#include <string>

#include "core/ansi_text.h"
#include "core/settings.h"
#include "tests/wine/support.h"

using testing_support::TempDir;

namespace {

struct Record {
  DockletInstance* p = NewInstanceRecord();
  ~Record() { FreeInstanceRecord(p); }
  DockletInstance* operator->() { return p; }
};

std::wstring W(const wchar16* s) { return std::wstring(s); }

void ExpectDefaults(DockletInstance* d) {
  EXPECT_EQ(W(d->title), L"Uptime");
  EXPECT_EQ(W(d->imagesFolder), L"icons");
  EXPECT_EQ(d->labelData, 1);
  EXPECT_EQ(d->showTitle, 1);
  EXPECT_EQ(d->showLeadingZeros, 0);
  EXPECT_EQ(W(d->fontName), L"Tahoma");
  EXPECT_EQ(d->fontSize, 8);
  EXPECT_EQ(d->fontColor, 0u);
}

TEST(LoadSettings, DefaultsWithoutPathOrGroupAndNothingRead) {
  TempDir dir;
  std::string ini = dir / "d.ini";
  testing_support::WriteBytes(ini, "[g]\r\nTitle=FromFile\r\nLabelData=7\r\n");
  {
    Record r;
    LoadSettings(r.p, ini.c_str(), nullptr);
    ExpectDefaults(r.p);
  }
  {
    Record r;
    LoadSettings(r.p, nullptr, "g");
    ExpectDefaults(r.p);
  }
  {
    Record r;
    LoadSettings(r.p, nullptr, nullptr);
    ExpectDefaults(r.p);
  }
}

TEST(LoadSettings, MissingFileSectionOrKeysGiveDefaults) {
  TempDir dir;
  std::string ini = dir / "d.ini";
  {
    Record r;
    LoadSettings(r.p, (dir / "absent.ini").c_str(), "g");
    ExpectDefaults(r.p);
  }
  testing_support::WriteBytes(ini, "[other]\r\nTitle=Elsewhere\r\n");
  {
    Record r;
    LoadSettings(r.p, ini.c_str(), "g");
    ExpectDefaults(r.p);
  }
}

TEST(LoadSettings, ReadsEveryKeyAndParsesIntegersLoosely) {
  TempDir dir;
  std::string ini = dir / "d.ini";
  testing_support::WriteBytes(ini,
                              "[g]\r\nTitle=Server\r\nImagesFolder=Big\r\nLabelData=7\r\n"
                              "ShowTitle=0\r\nShowLeadingZeros=abc\r\nFontName=Arial\r\n"
                              "FontSize= 12pt\r\nFontColor=-1\r\n");
  Record r;
  LoadSettings(r.p, ini.c_str(), "g");
  EXPECT_EQ(W(r->title), L"Server");
  EXPECT_EQ(W(r->imagesFolder), L"Big");
  EXPECT_EQ(r->labelData, 7);
  EXPECT_EQ(r->showTitle, 0);
  EXPECT_EQ(r->showLeadingZeros, 0);
  EXPECT_EQ(W(r->fontName), L"Arial");
  EXPECT_EQ(r->fontSize, 12);
  EXPECT_EQ(r->fontColor, 0xFFFFFFFFu);
}

TEST(LoadSettings, EmptyValuesAreNotDefaults) {
  TempDir dir;
  std::string ini = dir / "d.ini";
  testing_support::WriteBytes(ini,
                              "[g]\r\nTitle=\r\nImagesFolder=\r\nLabelData=\r\nShowTitle=\r\n"
                              "FontName=\r\nFontSize=\r\n");
  Record r;
  LoadSettings(r.p, ini.c_str(), "g");
  EXPECT_EQ(W(r->title), L"");
  EXPECT_EQ(W(r->imagesFolder), L"");
  EXPECT_EQ(r->labelData, 0);
  EXPECT_EQ(r->showTitle, 0);
  EXPECT_EQ(W(r->fontName), L"");
  EXPECT_EQ(r->fontSize, 0);
  EXPECT_EQ(r->showLeadingZeros, 0);  // absent: its default
}

TEST(LoadSettings, LongValuesAreCutToTheReadCapacity) {
  TempDir dir;
  std::string ini = dir / "d.ini";
  std::string title(300, 't'), folder(280, 'f'), font(40, 'n');
  testing_support::WriteBytes(ini, "[g]\r\nTitle=" + title + "\r\nImagesFolder=" + folder +
                                       "\r\nFontName=" + font + "\r\n");
  Record r;
  LoadSettings(r.p, ini.c_str(), "g");
  EXPECT_EQ(W(r->title), std::wstring(259, L't'));
  EXPECT_EQ(W(r->imagesFolder), std::wstring(259, L'f'));
  EXPECT_EQ(W(r->fontName), std::wstring(31, L'n'));
}

TEST(LoadSettings, GroupOf259CharactersIsAcceptedAndLongerGetsDefaults) {
  TempDir dir;
  std::string ini = dir / "d.ini";
  std::string group259(259, 'G'), group260(260, 'G');
  testing_support::WriteBytes(ini, "[" + group259 + "]\r\nTitle=Long\r\n[" + group260 +
                                       "]\r\nTitle=Longer\r\n");
  Record r;
  LoadSettings(r.p, ini.c_str(), group259.c_str());
  EXPECT_EQ(W(r->title), L"Long");
  Record r2;
  LoadSettings(r2.p, ini.c_str(), group260.c_str());
  ExpectDefaults(r2.p);
}

TEST(LoadSettings, Latin1GroupAndValues) {
  TempDir dir;
  std::string ini = dir / "d.ini";
  // Written by the platform itself, so the file's encoding is the profile functions' own.
  WritePrivateProfileStringW(L"Gr\u00fcn", L"Title", L"Caf\u00e9", std::wstring(ini.begin(), ini.end()).c_str());
  Record r;
  LoadSettings(r.p, ini.c_str(), "Gr\xfcn");
  EXPECT_EQ(W(r->title), L"Caf\u00e9");
}

// The host names its INI file in the ANSI code page; under code page 1252 the byte 0x80
// is the euro sign, which Latin-1 does not have.
bool AnsiIs1252() { return GetACP() == 1252; }
const char SkipNot1252[] =
    "the ANSI code page here is not 1252, so byte 0x80 is not the euro sign";

TEST(AnsiToWide, DecodesByTheAnsiCodePageAndRefusesWhatDoesNotFit) {
  if (!AnsiIs1252()) GTEST_SKIP() << SkipNot1252 << " (it is " << GetACP() << ")";
  wchar16 out[5] = {L'x'};
  EXPECT_TRUE(AnsiToWide(out, 4, "a\x80\xe9"));
  EXPECT_EQ(W(out), L"a\u20ac\u00e9");
  out[0] = L'x';
  EXPECT_FALSE(AnsiToWide(out, 4, "abcd"));  // needs 5 units with the terminator
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(AnsiToWide(out, 5, "abcd"));
  out[0] = L'x';
  EXPECT_FALSE(AnsiToWide(out, 5, nullptr));
  EXPECT_EQ(out[0], 0);
  EXPECT_FALSE(AnsiToWide(out, 0, "a"));
}

TEST(HostFolderInTheAnsiCodePage, SettingsUnderAEuroFolderAreReadAndSavedInPlace) {
  if (!AnsiIs1252()) GTEST_SKIP() << SkipNot1252 << " (it is " << GetACP() << ")";
  TempDir dir;
  const std::string folder = dir / "Caf\x80\\", ini = folder + "items.ini", group = "Gr\x80n";
  ASSERT_TRUE(testing_support::MakeDir(folder));
  std::wstring wideIni(ini.size() + 1, L'\0');
  wideIni.resize(MultiByteToWideChar(CP_ACP, 0, ini.c_str(), -1, &wideIni[0],
                                     static_cast<int>(wideIni.size())) - 1);
  ASSERT_NE(wideIni.find(L"Caf\u20ac\\items.ini"), std::wstring::npos);
  WritePrivateProfileStringW(L"Gr\u20acn", L"Title", L"Server", wideIni.c_str());
  WritePrivateProfileStringW(L"Gr\u20acn", L"LabelData", L"6", wideIni.c_str());
  WritePrivateProfileStringW(L"Gr\u20acn", L"FontColor", L"255", wideIni.c_str());

  testing_support::TestWindow window;
  {
    testing_support::DockletItem item(window.get(), ini.c_str(), group.c_str());
    ASSERT_NE(item.get(), nullptr);
    EXPECT_EQ(W(item.get()->title), L"Server");
    EXPECT_EQ(item.get()->labelData, 6);
    EXPECT_EQ(item.get()->fontColor, 255u);

    ASSERT_TRUE(DeleteFileW(wideIni.c_str()));
    item.Save(ini.c_str(), group.c_str());
  }
  // Written again to that same file, under that same group.
  wchar_t value[64] = L"";
  GetPrivateProfileStringW(L"Gr\u20acn", L"Title", L"absent", value, 64, wideIni.c_str());
  EXPECT_EQ(std::wstring(value), L"Server");
  GetPrivateProfileStringW(L"Gr\u20acn", L"FontColor", L"absent", value, 64, wideIni.c_str());
  EXPECT_EQ(std::wstring(value), L"255");
  GetPrivateProfileStringW(L"Gr\u20acn", L"ImagesFolder", L"absent", value, 64, wideIni.c_str());
  EXPECT_EQ(std::wstring(value), L"icons");
}


TEST(OnSave, WritesEightKeysInOrderToANewFile) {
  auto onSave = testing_support::DockletExport<OnSaveFn>("OnSave");
  ASSERT_NE(onSave, nullptr);
  TempDir dir;
  std::string ini = dir / "new.ini";
  Record r;
  SetDefaultSettings(r.p);
  r->labelData = 5;
  r->showTitle = 0;
  r->fontColor = 0xFF0000;
  onSave(r.p, const_cast<char*>(ini.c_str()), const_cast<char*>("Item1"), FALSE);
  std::string text = testing_support::ReadBytes(ini);
  const char* keys[] = {"Title=Uptime", "ImagesFolder=icons", "LabelData=5", "ShowTitle=0",
                        "ShowLeadingZeros=0", "FontName=Tahoma", "FontSize=8",
                        "FontColor=16711680"};
  size_t at = text.find("[Item1]");
  ASSERT_NE(at, std::string::npos) << text;
  for (const char* key : keys) {
    size_t next = text.find(key, at);
    ASSERT_NE(next, std::string::npos) << key << " in\n" << text;
    at = next;
  }
}

TEST(OnSave, RoundTripsNegativeColourAndLongTitle) {
  auto onSave = testing_support::DockletExport<OnSaveFn>("OnSave");
  ASSERT_NE(onSave, nullptr);
  TempDir dir;
  std::string ini = dir / "rt.ini";
  Record r;
  SetDefaultSettings(r.p);
  r->fontColor = 0xFFFFFFFF;
  std::wstring title(400, L'x');
  CopyWide(r->title, TitleCapacity, title.c_str());
  onSave(r.p, const_cast<char*>(ini.c_str()), const_cast<char*>("g"), TRUE);
  EXPECT_NE(testing_support::ReadBytes(ini).find("FontColor=-1"), std::string::npos);
  EXPECT_NE(testing_support::ReadBytes(ini).find("Title=" + std::string(400, 'x')),
            std::string::npos);  // saved whole
  Record back;
  LoadSettings(back.p, ini.c_str(), "g");
  EXPECT_EQ(back->fontColor, 0xFFFFFFFFu);
  EXPECT_EQ(W(back->title), std::wstring(259, L'x'));  // cut at the next creation
}

TEST(OnSave, WithoutPathOrGroupWritesNothing) {
  auto onSave = testing_support::DockletExport<OnSaveFn>("OnSave");
  ASSERT_NE(onSave, nullptr);
  TempDir dir;
  std::string ini = dir / "none.ini";
  Record r;
  SetDefaultSettings(r.p);
  onSave(r.p, const_cast<char*>(ini.c_str()), nullptr, FALSE);
  onSave(r.p, nullptr, const_cast<char*>("g"), FALSE);
  std::string tooLong(300, 'G');
  onSave(r.p, const_cast<char*>(ini.c_str()), const_cast<char*>(tooLong.c_str()), FALSE);
  EXPECT_EQ(GetFileAttributesA(ini.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

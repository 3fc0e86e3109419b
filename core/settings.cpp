#include "core/settings.h"

#include <stddef.h>
#include <string.h>

#include "core/ansi_text.h"

namespace {
enum SettingKind { TextSetting, IntSetting };

// One setting: its key, where it lives in the record, its default as the file would
// hold it, and how many units a read takes in, terminator included. A text is read
// straight into its field; an integer through a scratch text and parsed.
struct SettingRow {
  SettingId id;
  const wchar16* key;
  SettingKind kind;
  size_t field;         // offset in DockletInstance
  size_t textCapacity;  // a text field's own capacity; 0 for an integer
  const wchar16* fallback;
  DWORD readCapacity;
};

constexpr SettingRow Settings[SettingCount] = {
    {TitleSetting, L"Title", TextSetting, offsetof(DockletInstance, title), TitleCapacity,
     L"Uptime", IniTextReadCapacity},
    {ImagesFolderSetting, L"ImagesFolder", TextSetting, offsetof(DockletInstance, imagesFolder),
     ImagesFolderCapacity, L"icons", IniTextReadCapacity},
    {LabelDataSetting, L"LabelData", IntSetting, offsetof(DockletInstance, labelData), 0, L"1",
     IntSettingCapacity},
    {ShowTitleSetting, L"ShowTitle", IntSetting, offsetof(DockletInstance, showTitle), 0, L"1",
     IntSettingCapacity},
    {ShowLeadingZerosSetting, L"ShowLeadingZeros", IntSetting,
     offsetof(DockletInstance, showLeadingZeros), 0, L"0", IntSettingCapacity},
    {FontNameSetting, L"FontName", TextSetting, offsetof(DockletInstance, fontName),
     FontNameCapacity, L"Tahoma", FontNameCapacity},
    {FontSizeSetting, L"FontSize", IntSetting, offsetof(DockletInstance, fontSize), 0, L"8",
     IntSettingCapacity},
    {FontColorSetting, L"FontColor", IntSetting, offsetof(DockletInstance, fontColor), 0, L"0",
     IntSettingCapacity},
};

constexpr bool RowsAreWellFormed() {
  for (size_t i = 0; i < SettingCount; ++i) {
    const SettingRow& row = Settings[i];
    if (row.id != static_cast<SettingId>(i)) return false;
    // A read never writes past its field, nor an integer's past the scratch.
    if (row.kind == TextSetting && (row.readCapacity > row.textCapacity || row.textCapacity == 0))
      return false;
    if (row.kind == IntSetting && row.readCapacity > IntSettingCapacity) return false;
  }
  return true;
}
static_assert(RowsAreWellFormed(), "each setting in its place, each read within its buffer");
// The integer fields, the colour included, are 32 bits as the file's values are.
static_assert(sizeof(int) == sizeof(int32_t) && sizeof(COLORREF) == sizeof(int32_t),
              "32-bit integer settings");

wchar16* TextField(DockletInstance* instance, const SettingRow& row) {
  return reinterpret_cast<wchar16*>(reinterpret_cast<char*>(instance) + row.field);
}

int32_t IntField(const DockletInstance* instance, const SettingRow& row) {
  int32_t value;
  memcpy(&value, reinterpret_cast<const char*>(instance) + row.field, sizeof value);
  return value;
}

void SetIntField(DockletInstance* instance, const SettingRow& row, int32_t value) {
  memcpy(reinterpret_cast<char*>(instance) + row.field, &value, sizeof value);
}

void ReadSetting(DockletInstance* instance, const SettingRow& row, const wchar16* group,
                 const wchar16* path) {
  if (row.kind == TextSetting) {
    GetPrivateProfileStringW(group, row.key, row.fallback, TextField(instance, row),
                             row.readCapacity, path);
    return;
  }
  wchar16 scratch[IntSettingCapacity] = {};
  GetPrivateProfileStringW(group, row.key, row.fallback, scratch, row.readCapacity, path);
  SetIntField(instance, row, ParseSettingInt(scratch));
}

void WriteSetting(DockletInstance* instance, const SettingRow& row, const wchar16* group,
                  const wchar16* path) {
  if (row.kind == TextSetting)
    WritePrivateProfileStringW(group, row.key, TextField(instance, row), path);
  else
    WriteIntSetting(group, row.key, IntField(instance, row), path);
}

// The group and path in the ANSI code page, as the host itself would open the file.
// One that does not fit is not the host's group or file any more, so it gives false.
bool WidenNames(wchar16 (&group)[IniNameCapacity], wchar16 (&path)[IniNameCapacity],
                const char* iniGroup, const char* iniPath) {
  return iniPath && iniGroup && AnsiToWide(group, iniGroup) && AnsiToWide(path, iniPath);
}
}  // namespace

int32_t IntSettingDefault(SettingId id) { return ParseSettingInt(Settings[id].fallback); }

void SetDefaultSettings(DockletInstance* instance) {
  for (const SettingRow& row : Settings) {
    if (row.kind == TextSetting)
      CopyWide(TextField(instance, row), row.textCapacity, row.fallback);
    else
      SetIntField(instance, row, ParseSettingInt(row.fallback));
  }
}

void LoadSettings(DockletInstance* instance, const char* iniPath, const char* iniGroup) {
  wchar16 group[IniNameCapacity], path[IniNameCapacity];
  // Reading a cut name could pick up another item's settings, so such an item gets the
  // defaults, as one without a group or path does.
  if (!WidenNames(group, path, iniGroup, iniPath)) {
    SetDefaultSettings(instance);
    return;
  }
  for (const SettingRow& row : Settings) ReadSetting(instance, row, group, path);
}

void WriteIntSetting(const wchar16* group, const wchar16* key, int value, const wchar16* iniPath) {
  wchar16 text[100];
  FormatDecimal(text, value);
  WritePrivateProfileStringW(group, key, text, iniPath);
}

void SaveSettings(DockletInstance* instance, const char* iniPath, const char* iniGroup) {
  wchar16 group[IniNameCapacity], path[IniNameCapacity];
  // Without a whole group and path there is nowhere safe to write: a missing path would
  // send the keys to win.ini, a cut one to some other file or group.
  if (!instance || !WidenNames(group, path, iniGroup, iniPath)) return;
  for (const SettingRow& row : Settings) WriteSetting(instance, row, group, path);
}

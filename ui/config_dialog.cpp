#include "ui/config_dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <memory>
#include <new>

#include "core/ansi_text.h"
#include "core/host_services.h"
#include "core/settings.h"
#include "render/image_set.h"
#include "platform/win32_objects.h"
#include "resources/resource.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_rules.h"
#include "ui/font_preview.h"
#include "ui/open_ui.h"

static_assert(sizeof(CHOOSECOLORW) == 36, "the colour chooser's record of 32-bit Windows");

namespace {

const wchar_t InstanceProperty[] = L"lpData";
const wchar_t DialogProperty[] = L"Kestrune.dialog";

void SetCheck(HWND window, int id, bool on) {
  SendMessageW(GetDlgItem(window, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool IsChecked(HWND window, int id) {
  return SendMessageW(GetDlgItem(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Keeps a window from taking input while it lives, then gives it back the state it had.
class InputDisabled {
 public:
  explicit InputDisabled(HWND window)
      : window_(window), wasDisabled_(EnableWindow(window, FALSE) != 0) {}
  ~InputDisabled() {
    if (wasDisabled_) return;
    EnableWindow(window_, TRUE);
    // The chooser gave activation away while the dialog could not take it; a dialog
    // already ended (hidden) is not brought back.
    if (IsWindowVisible(window_) && GetActiveWindow() != window_) SetActiveWindow(window_);
  }
  InputDisabled(const InputDisabled&) = delete;
  InputDisabled& operator=(const InputDisabled&) = delete;

 private:
  HWND window_;
  bool wasDisabled_;
};

// The colour chooser over the docklet window, opening at `initial`. True, with the pick
// in `chosen`, when a colour was chosen.
bool ChooseSampleColor(HWND owner, COLORREF initial, COLORREF* chosen) {
  // Custom colours last only as long as the chooser: every opening starts all black.
  COLORREF custom[16] = {};
  CHOOSECOLORW chooser = {};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = owner;
  chooser.rgbResult = initial;
  chooser.lpCustColors = custom;
  chooser.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorW(&chooser)) return false;
  *chosen = chooser.rgbResult;
  return true;
}

struct Choices {
  wchar16 title[TitleCapacity];
  wchar16 imageSet[ImagesFolderCapacity];
  bool showTitle;
  bool leadingZeros;
  LabelChecks labels;
  wchar16 font[FontNameCapacity];
  int32_t size;
};

// One open dialog, bound to its window from WM_INITDIALOG to WM_DESTROY. A host runs
// its own messages inside our host calls and the chooser's modal loop, so a handler may
// be under way when the window goes: the record then outlives it until that handler
// returns.
struct ConfigDialog {
  HWND window;
  // As "lpData" holds it: null for a dialog made without one, and once the item is going
  // away. A handler that calls the host reads it once, at its start.
  DockletInstance* instance = nullptr;
  PreviewState preview = {};
  int running = 0;      // handlers under way
  bool closed = false;  // off its window: freed when `running` is back at 0
  // A dialog the host made itself with our procedure is on the item's list on its own,
  // from WM_INITDIALOG to WM_DESTROY, so OnDestroy ends it and the record outlives it.
  DockletInstance* enteredFor = nullptr;
  OpenUiEntry hostsEntry = {};
};

ConfigDialog* BoundDialog(HWND window) {
  return static_cast<ConfigDialog*>(GetPropW(window, DialogProperty));
}

// Takes the record off its window; the last of its handlers under way frees it.
void Unbind(ConfigDialog& dialog) {
  RemovePropW(dialog.window, DialogProperty);
  dialog.closed = true;
  if (DockletInstance* item = dialog.enteredFor) {
    dialog.enteredFor = nullptr;
    LeaveHostsDialog(item, &dialog.hostsEntry);  // may end the item
  }
}

// A new record for the window, in place of any it had; null when there is no memory for
// one or the window takes no property.
ConfigDialog* Bind(HWND window) {
  std::unique_ptr<ConfigDialog> made(new (std::nothrow) ConfigDialog{window});
  if (ConfigDialog* old = BoundDialog(window)) {
    Unbind(*old);
    if (old->running == 0) delete old;
  }
  if (!made || !SetPropW(window, DialogProperty, made.get())) return nullptr;
  return made.release();
}

void DetachInstance(ConfigDialog& dialog) {
  dialog.instance = nullptr;
  RemovePropW(dialog.window, InstanceProperty);
}

// The dialog of an item that is going away ends with nothing stored. The instance is
// taken off it, so that no later message of a dialog the host made itself with our
// procedure reaches a record that may be freed by then.
INT_PTR EndAsGone(ConfigDialog& dialog) {
  DetachInstance(dialog);
  EndDialog(dialog.window, 0);
  return TRUE;
}

void Close(ConfigDialog& dialog) {
  DetachInstance(dialog);
  ReleaseFontPreview(dialog.window, IDC_PREVIEW);
  Unbind(dialog);
}

// The size as the field holds it now, read by the sample and by OK alike.
int32_t SizeInField(const ConfigDialog& dialog) {
  wchar16 text[FontSizeTextCapacity];
  ReadControlText(GetDlgItem(dialog.window, IDC_FONT_SIZE), text);
  return ParseFontSizeText(text, IntSettingDefault(FontSizeSetting));
}

void ShowSample(const ConfigDialog& dialog, const wchar16* fontName, int size, COLORREF color) {
  RenderFontPreview(dialog.window, IDC_PREVIEW, fontName, size, color);
}

// The sub-folders of folderPath (ANSI, ending in its separator) in listing order, the one
// named currentName (Latin-1, A to Z case ignored) selected. Null folderPath: empty list.
void FillImageSetList(const char* folderPath, HWND list, const char* currentName) {
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  // The folder is in the ANSI code page, as the host names it; one that does not fit is
  // not listed at all rather than cut to some other folder.
  wchar16 folder[ListFolderCapacity];
  wchar16 pattern[SearchPatternCapacity];
  if (!AnsiToWide(folder, folderPath) || !BuildImageSetPattern(pattern, folder)) return;
  // A name that does not fit is compared as empty, and no folder is named that.
  wchar16 current[ImageSetCompareCapacity];
  Latin1ToWide(current, currentName);

  WIN32_FIND_DATAW entry;
  FindHandle search(FindFirstFileW(pattern, &entry));
  if (!search.valid()) return;
  WPARAM inserted = 0;
  do {
    entry.cFileName[MAX_PATH - 1] = 0;
    if (!IsImageSetFolder(entry.cFileName, entry.dwFileAttributes)) continue;
    // Inserting at a position does not sort, so the list keeps the listing's order.
    LRESULT at =
        SendMessageW(list, CB_INSERTSTRING, inserted, reinterpret_cast<LPARAM>(entry.cFileName));
    if (at < 0) continue;
    if (EqualsIgnoreAsciiCase(entry.cFileName, current))
      SendMessageW(list, CB_SETCURSEL, inserted, 0);
    ++inserted;
  } while (FindNextFileW(search.get(), &entry));
}

int CALLBACK AddFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM list) {
  if (!font || !(fontType & TRUETYPE_FONTTYPE)) return 1;
  wchar16 face[LF_FACESIZE];
  CopyWide(face, font->lfFaceName);
  if (!face[0]) return 1;
  HWND box = reinterpret_cast<HWND>(list);
  // A prefix search: one family reported for several character sets is listed once.
  if (SendMessageW(box, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face)) ==
      CB_ERR)
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  return 1;
}

void FillFontList(DockletInstance* instance, HWND list) {
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  if (!instance) return;
  const WindowDc dc = GetDcOf(instance->dockletWindow);
  if (!dc.get()) return;
  LOGFONTW query = {};
  query.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc.get(), &query, AddFontFamily, reinterpret_cast<LPARAM>(list), 0);
}

// Only this thread writes the settings, so they are read here without the lock.
INT_PTR Open(ConfigDialog& dialog, LPARAM lParam) {
  HWND window = dialog.window;
  SetPropW(window, InstanceProperty, reinterpret_cast<HANDLE>(lParam));
  dialog.instance = static_cast<DockletInstance*>(GetPropW(window, InstanceProperty));
  DockletInstance* const item = dialog.instance;
  if (!item) return TRUE;
  // Also for a dialog the host made itself: the record outlives a destruction inside the
  // host's answers below.
  ItemHold keep(item);
  bool ours;
  // The item went away while the modal call was disabling the owner.
  if (DialogMade(window, OpenUiKind::ConfigDialog, item, &ours)) return EndAsGone(dialog);
  if (!ours) {
    if (!EnterHostsDialog(item, &dialog.hostsEntry, window, OpenUiKind::ConfigDialog))
      return EndAsGone(dialog);
    dialog.enteredFor = item;
  }
  if (IsDestroying(item)) return EndAsGone(dialog);

  SetWindowTextW(GetDlgItem(window, IDC_TITLE), item->title);

  char folder[HostFolderCapacity];
  bool haveFolder;
  {
    const HostCall call(item);
    if (!call.entered()) return EndAsGone(dialog);
    haveFolder = DockletFolder(item, folder);
  }
  // The host destroyed the item from inside one of its answers (OnDestroy has ended the
  // dialog already): the opening stops here, and the dialog is never shown.
  if (IsDestroying(item)) return EndAsGone(dialog);

  // The record's values as the controls show them, read in one go: no host code runs
  // while the controls are filled.
  char currentSet[ImagesFolderCapacity];
  NarrowedSetName(item, currentSet);
  const LabelChecks checks = LabelChecksFor(item->labelData);
  CopyWide(dialog.preview.fontName, item->fontName);
  wchar16 sizeText[SizeTextCapacity];
  FormatDecimal(sizeText, item->fontSize);

  FillImageSetList(haveFolder ? folder : nullptr, GetDlgItem(window, IDC_IMAGE_SET), currentSet);
  SetCheck(window, IDC_SHOW_TITLE, item->showTitle != 0);
  SetCheck(window, IDC_LEADING_ZEROS, item->showLeadingZeros != 0);
  SetCheck(window, IDC_LABEL_TITLE, checks.title);
  SetCheck(window, IDC_LABEL_UPTIME, checks.uptime);
  SetCheck(window, IDC_HIDE_LABEL, checks.hidden);

  HWND fonts = GetDlgItem(window, IDC_FONT);
  FillFontList(item, fonts);
  if (item->fontName[0]) {
    LRESULT found = SendMessageW(fonts, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(item->fontName));
    if (found != CB_ERR) SendMessageW(fonts, CB_SETCURSEL, found, 0);
  }

  // Without a range the spin control counts from 100 down to 0, so its up arrow made
  // the size smaller. Range and position go in before the size text: the position is
  // written into the field, and the stored size, in range or not, then replaces it.
  HWND spin = GetDlgItem(window, IDC_FONT_SIZE_SPIN);
  SendMessageW(spin, UDM_SETRANGE32, FontSizeSpinLowest, FontSizeSpinHighest);
  SendMessageW(spin, UDM_SETPOS32, 0,
               std::clamp<int>(item->fontSize, FontSizeSpinLowest, FontSizeSpinHighest));

  // Setting the size text redraws the preview through the field's change notification;
  // the drawing below then shows the instance's own font, size and colour.
  dialog.preview.size = item->fontSize;
  SetWindowTextW(GetDlgItem(window, IDC_FONT_SIZE), sizeText);

  dialog.preview.color = item->fontColor;
  ShowSample(dialog, item->fontName, item->fontSize, item->fontColor);
  return FALSE;  // the platform puts no focus on the first control
}

// ---- the sample: the dialog reads its controls and hands the preview values ----

void FontPicked(ConfigDialog& dialog) {
  PreviewState& preview = dialog.preview;
  wchar16 picked[FontNameCapacity];
  ReadListSelection(GetDlgItem(dialog.window, IDC_FONT), picked);
  if (picked[0]) CopyWide(preview.fontName, picked);
  ShowSample(dialog, preview.fontName, preview.size, preview.color);
}

void SizeChanged(ConfigDialog& dialog) {
  PreviewState& preview = dialog.preview;
  preview.size = SizeInField(dialog);
  ShowSample(dialog, preview.fontName, preview.size, preview.color);
}

void ColorChosen(ConfigDialog& dialog, DockletInstance* item) {
  if (!item) return;
  PreviewState& preview = dialog.preview;
  COLORREF chosen;
  bool picked = false;
  {
    // Entered before the dialog is disabled: disabling sends messages, and a host that
    // answers one by destroying the item then finds the chooser to end before it opens.
    OpenDialog open(item, OpenUiKind::ColorChooser);
    if (!open.entered()) return;
    // The chooser's owner is the docklet window, which the dialog has disabled already;
    // the dialog itself would stay open to input behind it (a second chooser, or OK
    // while the first is up, and the colour picked after that dropped).
    InputDisabled whileChoosing(dialog.window);
    if (!open.ended()) {
      open.WatchForChooser();
      picked = ChooseSampleColor(item->dockletWindow, preview.color, &chosen);
    }
  }
  // Ended by OnDestroy, the chooser's answer belongs to no item any more; a dialog that
  // closed during the chooser's modal loop shows nothing more.
  if (!picked || IsDestroying(item) || dialog.closed) return;
  preview.color = chosen;
  ShowSample(dialog, preview.fontName, preview.size, preview.color);
}

Choices ReadChoices(const ConfigDialog& dialog) {
  HWND window = dialog.window;
  Choices c;
  ReadControlText(GetDlgItem(window, IDC_TITLE), c.title);
  ReadListSelection(GetDlgItem(window, IDC_IMAGE_SET), c.imageSet);
  c.showTitle = IsChecked(window, IDC_SHOW_TITLE);
  c.leadingZeros = IsChecked(window, IDC_LEADING_ZEROS);
  c.labels.title = IsChecked(window, IDC_LABEL_TITLE);
  c.labels.uptime = IsChecked(window, IDC_LABEL_UPTIME);
  c.labels.hidden = IsChecked(window, IDC_HIDE_LABEL);
  ReadListSelection(GetDlgItem(window, IDC_FONT), c.font);
  c.size = SizeInField(dialog);
  return c;
}

INT_PTR Accept(ConfigDialog& dialog, DockletInstance* item) {
  if (!item) return FALSE;
  // Entered with the going-away mark read, and held across the set switch's host calls:
  // OnDestroy on another thread waits for them. The host destroyed the item while its
  // dialog was open: there is nothing left to store the choices in, and the dialog is on
  // its way out already.
  const HostCall call(item);
  if (!call.entered()) return EndAsGone(dialog);

  const Choices choices = ReadChoices(dialog);

  // Every choice is stored in one step, before the host is called for a new set: a host
  // that saves the item, or draws it, from inside one of those calls sees all of this OK
  // or none of it, and the pictures of one set (none, while they load).
  // Destroyed from a message that reading the controls sent. An OnDestroy on another
  // thread from here on waits for this call, and the load stops asking at once.
  if (IsDestroying(item)) return EndAsGone(dialog);
  bool switchSet = false;
  ImageSetLoad load;
  {
    InstanceLock lock(item);
    switchSet = ImageSetPickChanges(choices.imageSet, item->imagesFolder);
    CopyWide(item->title, choices.title);
    item->showTitle = choices.showTitle ? 1 : 0;
    item->showLeadingZeros = choices.leadingZeros ? 1 : 0;
    item->labelData = LabelDataFromChecks(choices.labels, item->labelData);
    if (choices.font[0]) CopyWide(item->fontName, choices.font);
    item->fontSize = choices.size;
    item->fontColor = dialog.preview.color;
    if (switchSet) {
      CopyWide(item->imagesFolder, choices.imageSet);
      load = BeginImageSetLoad(item);
    }
  }
  if (switchSet) FinishImageSetLoad(item, load, true);
  // Destroyed from inside one of the host's answers to the switch.
  if (IsDestroying(item)) return EndAsGone(dialog);
  EndDialog(dialog.window, 0);
  return TRUE;
}

// `item` as the message found it: an end inside a host call takes it off the record,
// not off the handler under way.
INT_PTR Command(ConfigDialog& dialog, DockletInstance* item, WPARAM wParam) {
  const int id = LOWORD(wParam);
  const int notification = HIWORD(wParam);
  switch (id) {
    case IDOK:
      return Accept(dialog, item);
    case IDCANCEL:
      EndDialog(dialog.window, 0);
      return TRUE;
    case IDC_CHOOSE_COLOR:
      ColorChosen(dialog, item);
      return FALSE;
    case IDC_FONT:
      if (notification == CBN_SELENDOK) FontPicked(dialog);
      return FALSE;
    case IDC_FONT_SIZE:
      if (notification == EN_CHANGE) SizeChanged(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR Handle(ConfigDialog& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return Open(dialog, lParam);
    case WM_COMMAND:
      return Command(dialog, dialog.instance, wParam);
    case EndForGoingAwayMessage:
      return EndAsGone(dialog);
    case WM_DESTROY:
      Close(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR Run(ConfigDialog* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ++dialog->running;
  const INT_PTR result = Handle(*dialog, message, wParam, lParam);
  if (--dialog->running == 0 && dialog->closed) delete dialog;
  return result;
}

}  // namespace

int ShowConfigDialog(DockletInstance* instance, DLGPROC procedure) {
  if (!instance) return -1;
  OpenDialog open(instance, OpenUiKind::ConfigDialog);
  if (!open.entered()) return 0;  // going away: as if ended at once
  return static_cast<int>(DialogBoxParamW(instance->moduleInstance,
                                          MAKEINTRESOURCEW(IDD_CONFIGURE), instance->dockletWindow,
                                          procedure, reinterpret_cast<LPARAM>(instance)));
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ConfigDialog* bound = message == WM_INITDIALOG ? Bind(dialog) : BoundDialog(dialog);
  if (bound) return Run(bound, message, wParam, lParam);
  if (message != WM_INITDIALOG) return FALSE;
  // Without its own state the dialog cannot work: it ends at once as one that could not
  // be shown.
  EndDialog(dialog, -1);
  return TRUE;
}

PreviewState* PreviewStateOf(HWND dialog) {
  ConfigDialog* bound = BoundDialog(dialog);
  return bound ? &bound->preview : nullptr;
}

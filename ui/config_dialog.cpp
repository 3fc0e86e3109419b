#include "ui/config_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "core/ansi_text.h"
#include "core/host_services.h"
#include "core/settings.h"
#include "render/image_set.h"
#include "render/win32_objects.h"
#include "resources/resource.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_rules.h"
#include "ui/font_preview.h"
#include "ui/open_ui.h"

namespace {

const wchar_t InstanceProperty[] = L"lpData";

DockletInstance* AttachedInstance(HWND dialog) {
  return static_cast<DockletInstance*>(GetPropW(dialog, InstanceProperty));
}

void SetCheck(HWND dialog, int id, bool on) {
  SendMessageW(GetDlgItem(dialog, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool IsChecked(HWND dialog, int id) {
  return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The dialog of an item that is going away ends with nothing stored. The instance is
// taken off it, so that no later message of a dialog the host made itself with our
// procedure reaches a record that may be freed by then.
INT_PTR EndAsGone(HWND dialog) {
  RemovePropW(dialog, InstanceProperty);
  EndDialog(dialog, 0);
  return TRUE;
}

// The size as the field holds it now, read by the sample and by OK alike.
int32_t SizeInField(HWND dialog) {
  wchar16 text[FontSizeTextCapacity];
  ReadControlText(GetDlgItem(dialog, IDC_FONT_SIZE), text);
  return ParseFontSizeText(text, IntSettingDefault(FontSizeSetting));
}

// Only this thread writes the settings, so they are read here without the lock.
INT_PTR Open(HWND dialog, LPARAM lParam) {
  // The sample's state is this dialog's own; without it the dialog cannot work, and it
  // ends at once as one that could not be shown.
  PreviewState* preview = AttachPreviewState(dialog);
  if (!preview) {
    EndDialog(dialog, -1);
    return TRUE;
  }
  SetPropW(dialog, InstanceProperty, reinterpret_cast<HANDLE>(lParam));
  DockletInstance* instance = AttachedInstance(dialog);
  if (!instance) return TRUE;
  // Also for a dialog the host made itself: the record outlives a destruction inside the
  // host's answers below.
  ItemHold keep(instance);
  // The item went away while the modal call was disabling the owner.
  if (DialogMade(dialog, ConfigDialogUi, instance) || IsDestroying(instance))
    return EndAsGone(dialog);

  SetWindowTextW(GetDlgItem(dialog, IDC_TITLE), instance->title);

  char folder[HostFolderCapacity];
  const bool haveFolder = DockletFolder(instance, folder);
  // The host destroyed the item from inside one of its answers (OnDestroy has ended the
  // dialog already): the opening stops here, and the dialog is never shown.
  if (IsDestroying(instance)) return EndAsGone(dialog);
  char currentSet[ImagesFolderCapacity];
  NarrowedSetName(instance, currentSet);
  FillImageSetList(haveFolder ? folder : nullptr, GetDlgItem(dialog, IDC_IMAGE_SET), currentSet);

  SetCheck(dialog, IDC_SHOW_TITLE, instance->showTitle != 0);
  SetCheck(dialog, IDC_LEADING_ZEROS, instance->showLeadingZeros != 0);
  LabelChecks checks = LabelChecksFor(instance->labelData);
  SetCheck(dialog, IDC_LABEL_TITLE, checks.title);
  SetCheck(dialog, IDC_LABEL_UPTIME, checks.uptime);
  SetCheck(dialog, IDC_HIDE_LABEL, checks.hidden);

  HWND fonts = GetDlgItem(dialog, IDC_FONT);
  FillFontList(instance, fonts);
  CopyWide(preview->fontName, instance->fontName);
  if (instance->fontName[0]) {
    LRESULT found = SendMessageW(fonts, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(instance->fontName));
    if (found != CB_ERR) SendMessageW(fonts, CB_SETCURSEL, found, 0);
  }

  // Without a range the spin control counts from 100 down to 0, so its up arrow made
  // the size smaller. Range and position go in before the size text: the position is
  // written into the field, and the stored size, in range or not, then replaces it.
  HWND spin = GetDlgItem(dialog, IDC_FONT_SIZE_SPIN);
  SendMessageW(spin, UDM_SETRANGE32, FontSizeSpinLowest, FontSizeSpinHighest);
  SendMessageW(spin, UDM_SETPOS32, 0,
               std::clamp<int>(instance->fontSize, FontSizeSpinLowest, FontSizeSpinHighest));

  // Setting the size text redraws the preview through the field's change notification;
  // the drawing below then shows the instance's own font, size and colour.
  preview->size = instance->fontSize;
  wchar16 sizeText[SizeTextCapacity];
  FormatDecimal(sizeText, instance->fontSize);
  SetWindowTextW(GetDlgItem(dialog, IDC_FONT_SIZE), sizeText);

  preview->color = instance->fontColor;
  RenderFontPreview(dialog, IDC_PREVIEW, instance->fontName, instance->fontSize,
                    instance->fontColor);
  return FALSE;  // the platform puts no focus on the first control
}

// ---- the sample: the dialog reads its controls and hands the preview values ----

void ShowSample(HWND dialog, const PreviewState& preview) {
  RenderFontPreview(dialog, IDC_PREVIEW, preview.fontName, preview.size, preview.color);
}

void FontPicked(HWND dialog) {
  PreviewState* preview = PreviewStateOf(dialog);
  if (!preview) return;
  wchar16 picked[FontNameCapacity];
  ReadListSelection(GetDlgItem(dialog, IDC_FONT), picked);
  if (picked[0]) CopyWide(preview->fontName, picked);
  ShowSample(dialog, *preview);
}

void SizeChanged(HWND dialog) {
  PreviewState* preview = PreviewStateOf(dialog);
  if (!preview) return;
  preview->size = SizeInField(dialog);
  ShowSample(dialog, *preview);
}

void ColorChosen(HWND dialog, DockletInstance* instance) {
  const PreviewState* opening = PreviewStateOf(dialog);
  if (!instance || IsDestroying(instance) || !opening) return;
  COLORREF chosen;
  if (!ChooseSampleColor(dialog, instance, opening->color, &chosen)) return;
  // Ended by OnDestroy, the chooser's answer belongs to no item any more.
  if (IsDestroying(instance)) return;
  // Looked up again: the dialog may have gone during the chooser's modal loop.
  PreviewState* preview = PreviewStateOf(dialog);
  if (!preview) return;
  preview->color = chosen;
  ShowSample(dialog, *preview);
}

// The choices as the controls hold them at OK.
struct Choices {
  wchar16 title[TitleCapacity];
  wchar16 imageSet[ImagesFolderCapacity];
  bool showTitle;
  bool leadingZeros;
  LabelChecks labels;
  wchar16 font[FontNameCapacity];
  int32_t size;
};

void ReadChoices(HWND dialog, Choices* c) {
  ReadControlText(GetDlgItem(dialog, IDC_TITLE), c->title);
  ReadListSelection(GetDlgItem(dialog, IDC_IMAGE_SET), c->imageSet);
  c->showTitle = IsChecked(dialog, IDC_SHOW_TITLE);
  c->leadingZeros = IsChecked(dialog, IDC_LEADING_ZEROS);
  c->labels.title = IsChecked(dialog, IDC_LABEL_TITLE);
  c->labels.uptime = IsChecked(dialog, IDC_LABEL_UPTIME);
  c->labels.hidden = IsChecked(dialog, IDC_HIDE_LABEL);
  ReadListSelection(GetDlgItem(dialog, IDC_FONT), c->font);
  c->size = SizeInField(dialog);
}

INT_PTR Accept(HWND dialog, DockletInstance* instance) {
  if (!instance) return FALSE;
  // The host destroyed the item while its dialog was open: there is nothing left to store
  // the choices in, and the dialog is on its way out already.
  if (IsDestroying(instance)) return EndAsGone(dialog);
  ItemHold keep(instance);  // across the set switch's host calls

  Choices choices;
  ReadChoices(dialog, &choices);
  const PreviewState* preview = PreviewStateOf(dialog);
  const COLORREF color = preview ? preview->color : instance->fontColor;

  // Every choice is stored in one step, before the host is called for a new set: a host
  // that saves the item, or draws it, from inside one of those calls sees all of this OK
  // or none of it, and the pictures of one set (none, while they load).
  bool switchSet = false;
  ImageSetLoad load;
  {
    InstanceLock lock(instance);
    CopyWide(instance->title, choices.title);
    instance->showTitle = choices.showTitle ? 1 : 0;
    instance->showLeadingZeros = choices.leadingZeros ? 1 : 0;
    instance->labelData = LabelDataFromChecks(choices.labels, instance->labelData);
    if (choices.font[0]) CopyWide(instance->fontName, choices.font);
    instance->fontSize = choices.size;
    instance->fontColor = color;
    if (ImageSetPickChanges(choices.imageSet, instance->imagesFolder)) {
      CopyWide(instance->imagesFolder, choices.imageSet);
      load = BeginImageSetLoad(instance);
      switchSet = true;
    }
  }
  if (switchSet) FinishImageSetLoad(instance, &load, true);
  // Destroyed from inside one of the host's answers to the switch.
  if (IsDestroying(instance)) return EndAsGone(dialog);
  EndDialog(dialog, 0);
  return TRUE;
}

INT_PTR Command(HWND dialog, DockletInstance* instance, WPARAM wParam) {
  const int id = LOWORD(wParam);
  const int notification = HIWORD(wParam);
  switch (id) {
    case IDOK:
      return Accept(dialog, instance);
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case IDC_CHOOSE_COLOR:
      ColorChosen(dialog, instance);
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

// Everything the dialog took, given back as it goes.
void Close(HWND dialog) {
  RemovePropW(dialog, InstanceProperty);
  ReleaseFontPreview(dialog, IDC_PREVIEW);
  ReleasePreviewState(dialog);
}

}  // namespace

int ShowConfigDialog(DockletInstance* instance, DLGPROC procedure) {
  if (!instance) return -1;
  OpenDialog open(instance, ConfigDialogUi);
  return static_cast<int>(DialogBoxParamW(instance->moduleInstance,
                                          MAKEINTRESOURCEW(IDD_CONFIGURE),
                                          instance->dockletWindow, procedure,
                                          reinterpret_cast<LPARAM>(instance)));
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DockletInstance* instance = AttachedInstance(dialog);
  switch (message) {
    case WM_INITDIALOG:
      return Open(dialog, lParam);
    case WM_COMMAND:
      return Command(dialog, instance, wParam);
    case EndForGoingAwayMessage:
      return EndAsGone(dialog);
    case WM_DESTROY:
      Close(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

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
    LRESULT at = SendMessageW(list, CB_INSERTSTRING, inserted,
                              reinterpret_cast<LPARAM>(entry.cFileName));
    if (at < 0) continue;
    if (EqualsIgnoreAsciiCase(entry.cFileName, current))
      SendMessageW(list, CB_SETCURSEL, inserted, 0);
    ++inserted;
  } while (FindNextFileW(search.get(), &entry));
}

void FillFontList(DockletInstance* instance, HWND list) {
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  if (!instance) return;
  const WindowDc dc(instance->dockletWindow);
  if (!dc.get()) return;
  LOGFONTW query = {};
  query.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc.get(), &query, AddFontFamily, reinterpret_cast<LPARAM>(list), 0);
}

int CALLBACK AddFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType,
                           LPARAM list) {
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

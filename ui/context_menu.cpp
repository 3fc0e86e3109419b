#include "ui/context_menu.h"

#include "core/host_services.h"
#include "platform/win32_objects.h"
#include "ui/about.h"
#include "ui/config_dialog.h"
#include "ui/menu_model.h"
#include "ui/open_ui.h"
#include "update/item_life.h"
#include "update/worker.h"

static_assert(MenuFlagString == MF_STRING && MenuFlagChecked == MF_CHECKED &&
                  MenuFlagSeparator == MF_SEPARATOR,
              "menu flags are the platform's");

namespace {

// The three settings the menu marks and changes. The caller holds the instance's lock.
MenuSettings MenuSettingsOf(const DockletInstance* instance) {
  return {instance->showTitle, instance->showLeadingZeros, instance->labelData};
}

void StoreMenuSettings(DockletInstance* instance, const MenuSettings& settings) {
  instance->showTitle = settings.showTitle;
  instance->showLeadingZeros = settings.showLeadingZeros;
  instance->labelData = settings.labelData;
}

// Shows the menu and gives the chosen id, 0 when none. The menu is gone and the mouse
// effect unlocked again when this returns, so whatever follows has the screen to itself.
int TrackMenu(DockletInstance* instance, const MenuSettings& settings) {
  const OwnedMenu menu(CreatePopupMenu());
  if (!menu.valid()) return 0;
  MenuEntry entries[MenuEntryCount];
  BuildMenuEntries(settings, entries);
  for (const MenuEntry& entry : entries) {
    wchar16 text[64];
    Latin1ToWide(text, entry.text);
    AppendMenuW(menu.get(), entry.flags, entry.id, text);
  }
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  // No menu for an item already going away (a host that asks for one from inside the
  // item's dialog after destroying it), nor for one destroyed inside the mouse-effect lock
  // or at the making of the menu's window: the host is asked nothing more for it.
  OpenMenu open(instance);  // so that OnDestroy inside the menu's loop can end it
  if (!open.entered() || IsDestroying(instance)) return 0;
  // `open` undoes the lock as it goes, unless OnDestroy undid it in the menu's place (and
  // the caller then applies no choice).
  return static_cast<int>(TrackPopupMenu(menu.get(), TPM_RETURNCMD, cursor.x, cursor.y, 0,
                                         instance->dockletWindow, nullptr));
}

}  // namespace

void ShowContextMenu(DockletInstance* instance, const DockletDialogs& dialogs) {
  if (!instance) return;
  ItemHold keep(instance);  // the record outlives an OnDestroy inside the menu or a dialog
  MenuSettings shown;
  {
    InstanceLock lock(instance);
    shown = MenuSettingsOf(instance);
  }
  int chosen = TrackMenu(instance, shown);
  if (IsDestroying(instance)) return;
  MenuOutcome outcome;
  {
    // Workers read these while they snapshot the settings. The host runs its own
    // messages inside the menu's loop, so the choice applies to the values as they are
    // now, not as they were shown.
    InstanceLock lock(instance);
    outcome = ApplyMenuChoice(MenuSettingsOf(instance), chosen);
    StoreMenuSettings(instance, outcome.settings);
  }
  if (outcome.openConfigure) ShowConfigDialog(instance, dialogs.configure);
  if (outcome.openAbout) ShowAboutDialog(instance, dialogs.about);
  if (outcome.startUpdate) StartUpdateWorker(instance);
}

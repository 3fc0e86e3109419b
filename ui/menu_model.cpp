/*
 * Turns settings into menu rows, and a chosen id into new settings plus the action to take.
 * ShowContextMenu appends the rows in table order, then applies the choice to settings read afresh
 * under the lock, stores the result and acts on the flags once the lock is released.
 */
#include "ui/menu_model.h"

#include "core/label_bits.h"

namespace {
unsigned Check(bool on) { return on ? MenuFlagChecked : MenuFlagString; }
}  // namespace

void BuildMenuEntries(const MenuSettings& s, MenuEntry (&entries)[MenuEntryCount]) {
  // The configuration dialog reads its label boxes through the same function, so menu and dialog
  // tick alike.
  const LabelChecks label = LabelChecksFor(s.labelData);
  const MenuEntry table[MenuEntryCount] = {
      {MenuConfigure, MenuFlagString, "Kestrune Settings..."},
      {MenuUpdateNow, MenuFlagString, "Update Now"},
      {MenuAbout, MenuFlagString, "About Kestrune"},
      {MenuFirstSeparator, MenuFlagSeparator, ""},
      {MenuShowTitle, Check(s.showTitle != 0), "Show Title"},
      {MenuShowLeadingZeros, Check(s.showLeadingZeros != 0), "Show Leading Zeros"},
      {MenuSecondSeparator, MenuFlagSeparator, ""},
      {MenuLabelTitle, Check(label.title), "Show Title at Docklet Label"},
      {MenuLabelUptime, Check(label.uptime), "Show Uptime at Docklet Label"},
      {MenuHideLabel, Check(label.hidden), "Hide Docklet Label"},
  };
  for (int i = 0; i < MenuEntryCount; ++i) entries[i] = table[i];
}

MenuOutcome ApplyMenuChoice(const MenuSettings& settings, int id) {
  // Starts as an unchanged copy with no action, so an id without a case, such as 0 for a dismissed
  // menu, stores back what was there.
  MenuOutcome out = {settings, false, false, false};
  MenuSettings& s = out.settings;
  switch (id) {
    case MenuConfigure:
      out.openConfigure = true;
      break;
    case MenuAbout:
      out.openAbout = true;
      break;
    case MenuUpdateNow:
      out.startUpdate = true;
      break;
    case MenuShowTitle:
      // Any nonzero value counts as on: 5 becomes 0, and the next choice makes it 1.
      s.showTitle = s.showTitle == 0 ? 1 : 0;
      out.startUpdate = true;
      break;
    case MenuShowLeadingZeros:
      s.showLeadingZeros = s.showLeadingZeros == 0 ? 1 : 0;
      out.startUpdate = true;
      break;
    case MenuLabelTitle:
      // Every other bit goes; only the hidden bit survives the switch of content.
      s.labelData = LabelTitle | (s.labelData & LabelHidden);
      out.startUpdate = true;
      break;
    case MenuLabelUptime:
      // Assigned, not toggled: choosing this row twice gives the same value as choosing it once.
      s.labelData = LabelUptime | (s.labelData & LabelHidden);
      out.startUpdate = true;
      break;
    case MenuHideLabel:
      // Flips the hidden bit alone, so the title or uptime choice is still there when the label is
      // shown again.
      s.labelData ^= LabelHidden;
      out.startUpdate = true;
      break;
    default:  // dismissed, a separator, or an id the menu never had
      break;
  }
  return out;
}

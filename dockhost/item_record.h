// What the host side reads out of an item's record (the OnCreate result, whose layout
// core/instance.h gives): its settings as plain values, to compare a record before and
// after a dialog, a menu choice or a fault, and whether a worker is running.
#pragma once
#include <windows.h>

#include <string>

struct DockletInstance;

namespace dockhost {

struct ItemSettings {
  std::wstring title, imagesFolder, fontName;
  int showTitle, showLeadingZeros, labelData, fontSize;
  COLORREF fontColor;
  bool operator==(const ItemSettings& o) const {
    return title == o.title && imagesFolder == o.imagesFolder && fontName == o.fontName &&
           showTitle == o.showTitle && showLeadingZeros == o.showLeadingZeros &&
           labelData == o.labelData && fontSize == o.fontSize && fontColor == o.fontColor;
  }
  bool operator!=(const ItemSettings& o) const { return !(*this == o); }
};

// Read under the record's lock, so a worker of the item may be running.
ItemSettings SettingsOf(DockletInstance* instance);

// A worker of the item has started and not yet closed its handle. The worker closes it
// just after its hand-over; a tick before that queues one more update behind it
// instead of starting a new worker.
bool WorkerRunning(DockletInstance* instance);

}  // namespace dockhost

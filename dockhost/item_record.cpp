#include "dockhost/item_record.h"

#include "core/instance.h"

namespace dockhost {

ItemSettings SettingsOf(DockletInstance* d) {
  InstanceLock lock(d);
  return {d->title,     d->imagesFolder, d->fontName, d->showTitle, d->showLeadingZeros,
          d->labelData, d->fontSize,     d->fontColor};
}

bool WorkerRunning(DockletInstance* d) {
  WorkerLock lock(d);
  return d->workerThread != nullptr;
}

}  // namespace dockhost

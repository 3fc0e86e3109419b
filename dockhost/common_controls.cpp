#include "dockhost/common_controls.h"

#include <windows.h>
#include <commctrl.h>

namespace dockhost {

void RegisterDockControls() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
}

}  // namespace dockhost

// The docklet's right-click menu.
#pragma once
#include "core/instance.h"

// The host passes the cursor and the docklet's size as well; neither is needed, the
// menu opens where the cursor is when it is built. Always TRUE.
extern "C" BOOL WINAPI OnRightButtonClick(DockletInstance* instance, POINT* cursor, SIZE* size);

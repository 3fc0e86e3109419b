// The 128 x 128 face, the caller's; the caller holds the instance's lock across the call.
#pragma once
#include "core/instance.h"
#include "platform/msvc_image.h"

MsvcImage* RenderFace(DockletInstance* instance);

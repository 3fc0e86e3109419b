// The 128 x 128 face. The caller holds the instance's lock across the call and owns the
// result.
#pragma once
#include "core/instance.h"
#include "platform/msvc_image.h"

MsvcImage* RenderFace(DockletInstance* instance);

// The 128 x 128 face. The caller holds the instance's lock while it renders, so the
// pictures and texts cannot change under it; the result belongs to the caller.
#pragma once
#include "core/instance.h"
#include "platform/msvc_image.h"

MsvcImage* RenderFace(DockletInstance* instance);

// The item window's update timer; the host passes its ticks on with the window's messages.
#pragma once
#include "core/instance.h"
#include "platform/host_abi.h"  // UpdateTimerId

enum : UINT { UpdateTimerPeriod = 1000 };

void StartUpdateTimer(DockletInstance* instance);
void StopUpdateTimer(DockletInstance* instance);

// The timer's tick starts an update; any other message is left alone.
void HandleTimerMessage(DockletInstance* instance, UINT message, WPARAM wParam);

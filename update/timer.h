// The item window's timer that drives the updates: armed when the item starts, killed
// when it ends, its ticks passed on by the host with the window's other messages.
#pragma once
#include "core/instance.h"
#include "platform/host_abi.h"  // UpdateTimerId

enum : UINT { UpdateTimerPeriod = 1000 };

void StartUpdateTimer(DockletInstance* instance);
void StopUpdateTimer(DockletInstance* instance);

// A message of the item's window: the timer's tick starts an update, every other
// message is left alone.
void HandleTimerMessage(DockletInstance* instance, UINT message, WPARAM wParam);

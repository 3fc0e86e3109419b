// The item window's timer that drives the updates: armed by OnCreate, killed by
// OnDestroy, its ticks passed on by the dock through OnProcessMessage.
#pragma once
#include <windows.h>

enum : UINT_PTR { UpdateTimerId = 123220 };
enum : UINT { UpdateTimerPeriod = 1000 };

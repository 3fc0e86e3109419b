#include "core/instance.h"

DockletInstance* NewInstanceRecord() {
  // Zero-filled, so every field that creation does not set reads 0, empty or none.
  auto instance = static_cast<DockletInstance*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DockletInstance)));
  if (instance) InitializeCriticalSection(&instance->lock);
  return instance;
}

void FreeInstanceRecord(DockletInstance* instance) {
  if (!instance) return;
  DeleteCriticalSection(&instance->lock);
  HeapFree(GetProcessHeap(), 0, instance);
}

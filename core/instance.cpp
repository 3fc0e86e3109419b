#include "core/instance.h"

DockletInstance* NewInstanceRecord() {
  // Zero-filled, so every field that creation does not set reads 0, empty or none.
  auto instance = static_cast<DockletInstance*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DockletInstance)));
  if (!instance) return nullptr;
  instance->workChanged = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!instance->workChanged) {
    HeapFree(GetProcessHeap(), 0, instance);
    return nullptr;
  }
  InitializeCriticalSection(&instance->lock);
  InitializeCriticalSection(&instance->workerLock);
  return instance;
}

void FreeInstanceRecord(DockletInstance* instance) {
  if (!instance) return;
  DeleteCriticalSection(&instance->workerLock);
  DeleteCriticalSection(&instance->lock);
  CloseHandle(instance->workChanged);
  HeapFree(GetProcessHeap(), 0, instance);
}

bool NarrowedSetName(const DockletInstance* instance, char (&name)[ImagesFolderCapacity]) {
  return WideToLatin1(name, instance->imagesFolder);
}

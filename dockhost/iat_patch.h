// Replaces one imported function of a loaded module by rewriting its import address
// table, so a test (or the dock on Wine) can answer a platform call itself: a crafted
// performance-data block, a failing CreateThread, a chosen menu entry.
#pragma once
#include <windows.h>

class ImportPatch {
 public:
  // `dll` is matched without regard to case ("kernel32.dll"); `function` by its name in
  // the module's import names. The patch is in force until the object goes.
  ImportPatch(HMODULE module, const char* dll, const char* function, const void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  bool active() const { return slot_ != nullptr; }
  // The function the table pointed at before, to call through to it.
  template <typename Fn>
  Fn original() const { return reinterpret_cast<Fn>(original_); }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

// The slot in `module`'s import table for dll!function, or null.
void** FindImportSlot(HMODULE module, const char* dll, const char* function);

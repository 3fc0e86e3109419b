#include "dockhost/iat_patch.h"

namespace {
template <typename T>
T* At(HMODULE module, DWORD rva) {
  return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

void StoreSlot(void** slot, void* value) {
  DWORD old = 0;
  if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) return;
  *slot = value;
  VirtualProtect(slot, sizeof(void*), old, &old);
  FlushInstructionCache(GetCurrentProcess(), slot, sizeof(void*));
}
}  // namespace

void** FindImportSlot(HMODULE module, const char* dll, const char* function) {
  if (!module) return nullptr;
  auto dos = At<IMAGE_DOS_HEADER>(module, 0);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  auto nt = At<IMAGE_NT_HEADERS>(module, dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return nullptr;
  for (auto desc = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); desc->Name; ++desc) {
    if (lstrcmpiA(At<char>(module, desc->Name), dll) != 0) continue;
    // The lookup table keeps the names after the loader has overwritten the address table.
    DWORD names = desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk;
    auto lookup = At<IMAGE_THUNK_DATA>(module, names);
    auto address = At<IMAGE_THUNK_DATA>(module, desc->FirstThunk);
    for (; lookup->u1.AddressOfData; ++lookup, ++address) {
      if (IMAGE_SNAP_BY_ORDINAL(lookup->u1.Ordinal)) continue;
      auto byName = At<IMAGE_IMPORT_BY_NAME>(module, lookup->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<void**>(&address->u1.Function);
    }
  }
  return nullptr;
}

ImportPatch::ImportPatch(HMODULE module, const char* dll, const char* function,
                         const void* replacement) {
  slot_ = FindImportSlot(module, dll, function);
  if (!slot_) return;
  original_ = *slot_;
  StoreSlot(slot_, const_cast<void*>(replacement));
}

ImportPatch::~ImportPatch() {
  if (slot_) StoreSlot(slot_, original_);
}

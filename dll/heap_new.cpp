// The DLL's whole C++ allocation runtime: the non-throwing new and the deletes, on the
// process heap. The DLL is built without exceptions and linked without libstdc++
// (CMakeLists.txt), because that library's exception machinery is what a load of the DLL
// would otherwise leave behind in the host: its emergency exception pool (malloc'd by a
// static initialiser) and, through libgcc's frame registration, winpthreads' record of
// the loading thread (a TLS index, an event and a thread handle). None of it is given
// back at FreeLibrary, so a host that loads and frees docklets would run out of TLS
// indices after about a thousand loads.
//
// Only the forms the docklet uses are here. A throwing `new`, a std::string or anything
// else that needs libstdc++ fails the DLL's link instead of bringing the runtime back.
// The test programs link the same objects with their own libstdc++, which has all of
// these.
#include <windows.h>

#include <new>

namespace std {
// The tag object `new (std::nothrow)` names; libstdc++ is not linked in to define it.
extern const nothrow_t nothrow;
const nothrow_t nothrow{};
}  // namespace std

namespace {
// An oversized array new arrives as (size_t)-1, which HeapAlloc refuses with null, as
// it does for any size it cannot give; never an exception (no HEAP_GENERATE_EXCEPTIONS).
void* Allocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size ? size : 1); }
void Release(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}
}  // namespace

void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

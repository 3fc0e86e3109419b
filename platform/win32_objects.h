// Owners of Win32 handles, for the docklet and our dock alike (GDI+'s: gdiplus_objects.h).
#pragma once
#include <windows.h>

// Move-only. Traits gives Value, None() (held when empty), Held(v), Take(constructor's
// arguments), Get(v) for get() and Close(v).
template <typename Traits>
class Owner {
 public:
  typedef typename Traits::Value Value;

  Owner() : value_(Traits::None()) {}
  template <typename First, typename... Rest>
  explicit Owner(First first, Rest... rest) : value_(Traits::Take(first, rest...)) {}
  ~Owner() { reset(); }
  Owner(Owner&& other) noexcept : value_(other.release()) {}
  Owner& operator=(Owner&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  auto get() const { return Traits::Get(value_); }
  bool valid() const { return Traits::Held(value_); }
  // For a create function's out argument; whatever was held goes first.
  Value* out() {
    reset();
    return &value_;
  }
  // The caller gives it back from then on.
  Value release() {
    const Value value = value_;
    value_ = Traits::None();
    return value;
  }
  void reset(Value value = Traits::None()) {
    const Value old = value_;
    value_ = value;
    if (Traits::Held(old)) Traits::Close(old);
  }

 private:
  Value value_;
};

template <typename Handle, auto Closer>
struct ClosedBy {
  typedef Handle Value;
  static Handle None() { return nullptr; }
  static bool Held(Handle h) { return h != nullptr; }
  static Handle Take(Handle h) { return h; }
  static Handle Get(Handle h) { return h; }
  static void Close(Handle h) { Closer(h); }
};

// The kinds that fail with INVALID_HANDLE_VALUE rather than null: files, searches.
template <auto Closer>
struct ClosedByUnlessInvalid : ClosedBy<HANDLE, Closer> {
  static HANDLE None() { return INVALID_HANDLE_VALUE; }
  static bool Held(HANDLE h) { return h != INVALID_HANDLE_VALUE; }
};

// GetDC's DC, released to its window (null: the screen's); get() is null when GetDC failed.
struct WindowDcTraits {
  struct Value {
    HWND window;
    HDC dc;
  };
  static Value None() { return {nullptr, nullptr}; }
  static bool Held(const Value& v) { return v.dc != nullptr; }
  static Value Take(HWND window) { return {window, GetDC(window)}; }
  static HDC Get(const Value& v) { return v.dc; }
  static void Close(const Value& v) { ReleaseDC(v.window, v.dc); }
};

struct PaintDcTraits {
  struct Value {
    HWND window;
    PAINTSTRUCT paint;
    HDC dc;
  };
  static Value None() { return {}; }
  static bool Held(const Value& v) { return v.window != nullptr; }
  static Value Take(HWND window) {
    Value v = {window, {}, nullptr};
    v.dc = BeginPaint(window, &v.paint);
    return v;
  }
  static HDC Get(const Value& v) { return v.dc; }
  static void Close(const Value& v) { EndPaint(v.window, &v.paint); }
};

// An object selected into a DC; the object it replaced goes back in.
struct SelectionTraits {
  struct Value {
    HDC dc;
    HGDIOBJ replaced;
  };
  static Value None() { return {nullptr, nullptr}; }
  static bool Held(const Value& v) { return v.replaced != nullptr; }
  static Value Take(HDC dc, HGDIOBJ object) { return {dc, SelectObject(dc, object)}; }
  static HGDIOBJ Get(const Value& v) { return v.replaced; }
  static void Close(const Value& v) { SelectObject(v.dc, v.replaced); }
};

typedef Owner<ClosedBy<HANDLE, CloseHandle>> OwnedHandle;     // a thread, event, process, pipe
typedef Owner<ClosedByUnlessInvalid<CloseHandle>> OwnedFile;  // from CreateFile
typedef Owner<ClosedByUnlessInvalid<FindClose>> FindHandle;   // from FindFirstFile(Ex)W
typedef Owner<ClosedBy<HMENU, DestroyMenu>> OwnedMenu;
typedef Owner<ClosedBy<HHOOK, UnhookWindowsHookEx>> OwnedHook;
typedef Owner<ClosedBy<HMODULE, FreeLibrary>> OwnedModule;
typedef Owner<ClosedBy<HWND, DestroyWindow>> OwnedWindow;
typedef Owner<ClosedBy<HBITMAP, DeleteObject>> OwnedGdiBitmap;
typedef Owner<ClosedBy<HGDIOBJ, DeleteObject>> OwnedGdiObject;
typedef Owner<ClosedBy<HDC, DeleteDC>> OwnedMemoryDc;  // from CreateCompatibleDC
typedef Owner<WindowDcTraits> WindowDc;                // WindowDc dc(window)
typedef Owner<PaintDcTraits> PaintDc;                  // PaintDc dc(window)
typedef Owner<SelectionTraits> Selection;              // Selection font(dc, font)

// A w x h bitmap compatible with `like`, selected into a memory DC of its own: draw on
// dc(), then read bitmap() once the canvas is gone or deselect() has run.
class MemoryCanvas {
 public:
  MemoryCanvas(HDC like, int w, int h)
      : dc_(CreateCompatibleDC(like)), bitmap_(CreateCompatibleBitmap(like, w, h)) {
    if (dc_.valid() && bitmap_.valid()) selected_ = Selection(dc_.get(), bitmap_.get());
  }

  bool ok() const { return selected_.valid(); }
  HDC dc() const { return dc_.get(); }
  HBITMAP bitmap() const { return bitmap_.get(); }
  // Takes the bitmap out of the DC, as GDI+ wants before it reads one.
  void deselect() { selected_.reset(); }

 private:
  // In this order, so that the bitmap leaves the DC, then goes, then the DC.
  OwnedMemoryDc dc_;
  OwnedGdiBitmap bitmap_;
  Selection selected_;
};

// Owners of Win32 handles, for the docklet and our dock alike (GDI+'s: gdiplus_objects.h).
//
// An owner's constructor only takes over what it is given, so `OwnedWindow w(hwnd)` is
// always "destroy this window when w goes". What acquires a handle as it is made (GetDC,
// BeginPaint, SelectObject, a canvas's memory DC) is a function returning the owner:
// GetDcOf, BeginPaintOf, SelectInto, CompatibleCanvas.
#pragma once
#include <windows.h>

#include <utility>

// Move-only. Traits gives Value, None() (held when empty), Held(v), Get(v) for get() and
// Close(v).
template <typename Traits>
class Owner {
 public:
  typedef typename Traits::Value Value;

  Owner() : value_(Traits::None()) {}
  explicit Owner(Value value) : value_(value) {}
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
typedef Owner<WindowDcTraits> WindowDc;                // from GetDcOf
typedef Owner<PaintDcTraits> PaintDc;                  // from BeginPaintOf
typedef Owner<SelectionTraits> Selection;              // from SelectInto

// GetDC(window): its client area's DC, or the screen's for null.
inline WindowDc GetDcOf(HWND window) { return WindowDc({window, GetDC(window)}); }

// BeginPaint(window), for WM_PAINT; EndPaint when the owner goes.
inline PaintDc BeginPaintOf(HWND window) {
  PaintDc::Value v = {window, {}, nullptr};
  v.dc = BeginPaint(window, &v.paint);
  return PaintDc(v);
}

// SelectObject(dc, object); get() is the object it replaced, which goes back in.
inline Selection SelectInto(HDC dc, HGDIOBJ object) {
  return Selection({dc, SelectObject(dc, object)});
}

// A bitmap selected into a memory DC of its own: draw on dc, then read bitmap once the
// canvas is gone or deselect() has run. Made by CompatibleCanvas or CanvasOf.
struct MemoryCanvas {
  // In this order, so that the bitmap leaves the DC, then goes, then the DC.
  OwnedMemoryDc dc;
  OwnedGdiBitmap bitmap;
  Selection selected;

  bool ok() const { return selected.valid(); }
  // Takes the bitmap out of the DC, as GDI+ wants before it reads one.
  void deselect() { selected.reset(); }
};

// `bitmap` selected into a new memory DC compatible with `like` (null: the screen).
inline MemoryCanvas CanvasOf(OwnedGdiBitmap bitmap, HDC like = nullptr) {
  MemoryCanvas canvas;
  canvas.dc.reset(CreateCompatibleDC(like));
  canvas.bitmap = std::move(bitmap);
  if (canvas.dc.valid() && canvas.bitmap.valid())
    canvas.selected = SelectInto(canvas.dc.get(), canvas.bitmap.get());
  return canvas;
}

// A w x h bitmap compatible with `like`, on a memory DC compatible with it.
inline MemoryCanvas CompatibleCanvas(HDC like, int w, int h) {
  return CanvasOf(OwnedGdiBitmap(CreateCompatibleBitmap(like, w, h)), like);
}

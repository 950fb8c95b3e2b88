// Non-copyable owners of Win32 handles that close them in their destructor.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace base {

template <class Traits>
class ScopedHandle {
public:
    using Type = typename Traits::Type;

    ScopedHandle() = default;
    explicit ScopedHandle(Type h) : h_(h) {}
    ~ScopedHandle() { Close(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : h_(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    bool IsValid() const { return Traits::IsValid(h_); }
    explicit operator bool() const { return IsValid(); }
    Type Get() const { return h_; }
    Type Release() { return std::exchange(h_, Traits::Invalid()); }
    void Reset(Type h = Traits::Invalid()) {
        Close();
        h_ = h;
    }
    void Close() {
        if (Traits::IsValid(h_)) Traits::Close(h_);
        h_ = Traits::Invalid();
    }

private:
    Type h_ = Traits::Invalid();
};

// Kernel handles: CreateFile returns INVALID_HANDLE_VALUE, most others null; both mean none.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) { ::CloseHandle(h); }
};
using UniqueHandle = ScopedHandle<KernelHandleTraits>;

// Handles whose "none" is null, closed by one function. The closers are our own
// inline functions: the address of a function imported from a DLL is no constant a
// template may take on every compiler.
template <class T, auto CloseFunction>
struct NullHandleTraits {
    using Type = T;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type h) { return h != nullptr; }
    static void Close(Type h) { CloseFunction(h); }
};

inline void CloseRegKey(HKEY h) { ::RegCloseKey(h); }
inline void CloseModule(HMODULE h) { ::FreeLibrary(h); }
inline void CloseGdiObject(HGDIOBJ h) { ::DeleteObject(h); }
inline void CloseDc(HDC h) { ::DeleteDC(h); }
inline void CloseMenu(HMENU h) { ::DestroyMenu(h); }
inline void CloseIcon(HICON h) { ::DestroyIcon(h); }
inline void CloseImageList(HIMAGELIST h) { ::ImageList_Destroy(h); }

using UniqueRegKey = ScopedHandle<NullHandleTraits<HKEY, &CloseRegKey>>;
using UniqueModule = ScopedHandle<NullHandleTraits<HMODULE, &CloseModule>>;

// Pens, brushes, fonts, bitmaps and regions, each kept under its own type so that it
// can be handed to the calls that take that type.
using UniqueGdiObject = ScopedHandle<NullHandleTraits<HGDIOBJ, &CloseGdiObject>>;
using UniqueFont = ScopedHandle<NullHandleTraits<HFONT, &CloseGdiObject>>;
using UniqueBitmap = ScopedHandle<NullHandleTraits<HBITMAP, &CloseGdiObject>>;
using UniqueBrush = ScopedHandle<NullHandleTraits<HBRUSH, &CloseGdiObject>>;

// A device context made by CreateCompatibleDC or CreateDC.
using UniqueDc = ScopedHandle<NullHandleTraits<HDC, &CloseDc>>;
using UniqueMenu = ScopedHandle<NullHandleTraits<HMENU, &CloseMenu>>;
// An icon made by LoadImage without LR_SHARED, CreateIcon or the like.
using UniqueIcon = ScopedHandle<NullHandleTraits<HICON, &CloseIcon>>;
using UniqueImageList = ScopedHandle<NullHandleTraits<HIMAGELIST, &CloseImageList>>;

// A window's device context from GetDC (null window: the screen's), given back with
// ReleaseDC to the same window.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ::ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a device context and selects the one it replaced back when it
// goes, so that the object can be deleted afterwards.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? ::SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (previous_) ::SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace base

// A block of memory inside another process, for the control messages whose
// arguments are pointers (a list view's LVITEMW, a toolbar's TBBUTTON, a tool tip's
// TTTOOLINFOW): the target's window procedure reads and writes them in its own
// address space.
#pragma once

#include "base/Handle.h"

#include <windows.h>

#include <cstddef>
#include <optional>

namespace e2e {

class RemoteMemory {
public:
    // Opens the process that owns `window` and reserves `size` bytes there.
    RemoteMemory(HWND window, size_t size);
    ~RemoteMemory();
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    bool valid() const { return address_ != nullptr; }
    // The address as the target sees it, at `offset` bytes into the block.
    LPARAM At(size_t offset = 0) const { return reinterpret_cast<LPARAM>(static_cast<char*>(address_) + offset); }
    bool Write(const void* data, size_t size, size_t offset = 0);
    bool Read(void* data, size_t size, size_t offset = 0) const;

private:
    base::UniqueHandle process_;
    void* address_ = nullptr;
    size_t size_ = 0;
};

// SendMessage with a bound, so a hung target fails the test instead of hanging it;
// nullopt when the target did not answer in time.
std::optional<LRESULT> SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs = 5000);

}  // namespace e2e

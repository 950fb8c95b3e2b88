#include "tests/e2e/support/RemoteMemory.h"

namespace e2e {

RemoteMemory::RemoteMemory(HWND window, size_t size) : size_(size) {
    DWORD process = 0;
    if (!::GetWindowThreadProcessId(window, &process)) return;
    process_.Reset(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process));
    if (!process_) return;
    address_ = ::VirtualAllocEx(process_.Get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

RemoteMemory::~RemoteMemory() {
    if (address_) ::VirtualFreeEx(process_.Get(), address_, 0, MEM_RELEASE);
}

bool RemoteMemory::Write(const void* data, size_t size, size_t offset) {
    SIZE_T done = 0;
    return address_ && offset + size <= size_ &&
           ::WriteProcessMemory(process_.Get(), static_cast<char*>(address_) + offset, data, size, &done) &&
           done == size;
}

bool RemoteMemory::Read(void* data, size_t size, size_t offset) const {
    SIZE_T done = 0;
    return address_ && offset + size <= size_ &&
           ::ReadProcessMemory(process_.Get(), static_cast<char*>(address_) + offset, data, size, &done) &&
           done == size;
}

std::optional<LRESULT> SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs) {
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, timeoutMs, &result)) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(result);
}

}  // namespace e2e

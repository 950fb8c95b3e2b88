// System functions that older Windows versions lack are found by name at run time, so
// that the program still starts on those versions and takes its fallback there.
#pragma once

#include <windows.h>

// The exported function `name` of `module` as a `Function` pointer; null when the module
// is missing or does not export it.
template <class Function>
Function FindSystemFunction(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

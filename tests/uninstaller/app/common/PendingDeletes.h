// The deletions that Windows carries out at the next start (PendingFileRenameOperations).
// A test that leaves one behind takes it out again, so the prefix stays as it was.
#pragma once

#include <string>
#include <vector>

// The paths waiting to be deleted, without their "\??\" prefix.
std::vector<std::wstring> PendingDeletes();
bool IsPendingDelete(const std::wstring& path);
void ForgetPendingDelete(const std::wstring& path);

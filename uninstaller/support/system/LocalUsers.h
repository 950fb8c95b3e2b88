// The local user accounts with their SID texts, for cleaning every user's hive.
// netapi32 and ntdll are loaded by name, since older Windows versions lack the calls.
#pragma once

#include <windows.h>

#include <cstddef>

struct LocalUserEntry {
    wchar_t userName[260];
    wchar_t sidString[260];  // empty when the account's SID cannot be found
};

// The signatures of NetUserEnum and NetApiBufferFree.
using NetUserEnumFunction = DWORD(WINAPI*)(const wchar_t* server, DWORD level, DWORD filter, BYTE** buffer,
                                           DWORD preferredLength, DWORD* entriesRead, DWORD* totalEntries,
                                           DWORD* resumeHandle);
using NetApiBufferFreeFunction = DWORD(WINAPI*)(void* buffer);
struct NetUserApi {
    NetUserEnumFunction enumerate;
    NetApiBufferFreeFunction free;
};
// Wine lists only the current user, so tests supply the account list. Null: netapi32.dll.
void SetNetUserApi(const NetUserApi* api);

// Every local account, in an array allocated zero-filled from the process heap, to be
// freed with HeapFree(GetProcessHeap(), 0, array). Null and a count of 0 when the
// list cannot be obtained.
LocalUserEntry* EnumerateLocalUsers(DWORD* count);

// The SID as text ("S-1-5-21-..."), cut to capacity - 1 characters; 1 when converted,
// else 0 with an empty text.
int GetSidText(PSID sid, wchar_t* text, size_t capacity);

// The profiles of the users who have logged on to this PC, as Windows keeps them under
// HKLM\Software\Microsoft\Windows NT\CurrentVersion\ProfileList: local, domain and cloud
// accounts alike, beside the system's and the services' own, each with its folder
// (which may lie on any drive).
#pragma once

#include <string>
#include <vector>

struct UserProfile {
    std::wstring sid;     // the subkey's name, "S-1-5-21-..."
    std::wstring folder;  // ProfileImagePath expanded; empty when it cannot be read
};

// Every subkey of ProfileList; empty when the key cannot be read.
std::vector<UserProfile> ListUserProfiles();

// A person's account, whose hive holds that user's own settings and classes: a local or
// domain account (S-1-5-21-...) or a cloud account (S-1-12-1-...). Not the system's and
// the services' profiles (S-1-5-18, -19, -20, S-1-5-80-...), nor the copy Windows keeps
// of a damaged profile ("<SID>.bak").
bool IsPersonalAccountSid(const std::wstring& sid);

// A folder of its own below %TEMP% for each test, removed with everything in it.
#pragma once

#include <string>

// Deletes the folder and everything below it, hidden and read-only entries included.
void RemoveTree(const std::wstring& folder);

class TestFolder {
public:
    explicit TestFolder(const wchar_t* name);
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::wstring& Path() const { return path_; }
    std::wstring Path(const std::wstring& tail) const { return path_ + L"\\" + tail; }
    void WriteFile(const std::wstring& tail, const std::string& content) const;

private:
    std::wstring path_;
};

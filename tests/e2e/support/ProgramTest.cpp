#include "tests/e2e/support/ProgramTest.h"

#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "tools/screencap/ScreenCapture.h"

#include <iostream>

namespace e2e {
namespace {

void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            ::DeleteFileW((folder + L"\\" + data.cFileName).c_str());
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

void ProgramTest::SetUp() {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
    // Process ids repeat across runs; a folder a crashed run left behind is passed over.
    static unsigned count = 0;
    for (;;) {
        folder_ = base::Format(std::wstring_view(L"%se2e_%u_%u"), temp, ::GetCurrentProcessId(), ++count);
        if (::CreateDirectoryW(folder_.c_str(), nullptr)) break;
        ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
}

void ProgramTest::TearDown() {
    if (HasFailure()) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::wstring name = base::Utf8ToWide(std::string(test->test_suite_name()) + "." + test->name());
        const std::wstring path = SaveScreenshot(name);
        std::cout << "screenshot of the failure: " << (path.empty() ? "(none)" : base::WideToUtf8(path)) << "\n";
    }
    children_.clear();
    if (!folder_.empty()) RemoveFolder(folder_);
}

ChildProcess& ProgramTest::Start(const std::wstring& program, const EnvironmentChanges& environment,
                                 const std::wstring& arguments) {
    auto child = std::make_unique<ChildProcess>();
    const std::wstring path = ProgramFolder() + program;
    EXPECT_TRUE(child->Start(path, arguments, environment, folder_))
        << base::WideToUtf8(path) << " did not start: " << ::GetLastError();
    children_.push_back(std::move(child));
    return *children_.back();
}

std::wstring ProgramTest::WriteFile(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = folder_ + L"\\" + name;
    base::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    EXPECT_TRUE(file && ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        << "cannot write " << base::WideToUtf8(path);
    return path;
}

std::wstring ProgramTest::SaveScreenshot(const std::wstring& name) {
    // The test programs are built into <build>\bin.
    std::wstring folder = ProgramFolder();
    folder = folder.substr(0, folder.find_last_of(L'\\', folder.size() - 2) + 1) + L"e2e-failures";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    screencap::Image image;
    const std::wstring path = folder + L"\\" + name + L".png";
    if (!screencap::CaptureScreen(image) || !screencap::WritePng(path, image)) return {};
    return path;
}

}  // namespace e2e

// One listed file: deleted through one open, unless it is one of the program's own files
// under any of its names.
#include "uninstaller/app/files/ListedFile.h"

#include "AppTestSupport.h"
#include "TestFolder.h"
#include "base/Text.h"
#include "uninstaller/app/files/FinalPath.h"
#include "uninstaller/app/files/VerifiedPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ListedFiles : public testing::Test {
protected:
    ListedFiles() : folder_(L"unapp_listed") {
        folder_.WriteFile(L"Unflist.ini", "[FILE]\r\nFILE_000=x\r\n");
        folder_.WriteFile(L"Uninst.ini", "[INFO]\r\n");
        // The same size as the UiIni, so only its identity tells it apart.
        folder_.WriteFile(L"Twin.ini", "[INF0]\r\n");
        folder_.WriteFile(L"product.dll", "product");
        folder_.WriteFile(L"readonly.dat", "product");
        ::SetFileAttributesW(folder_.Path(L"readonly.dat").c_str(), FILE_ATTRIBUTE_READONLY);
        ::CreateDirectoryW(folder_.Path(L"folder.dat").c_str(), nullptr);
        ::CreateHardLinkW(folder_.Path(L"Second.ini").c_str(), folder_.Path(L"Uninst.ini").c_str(), nullptr);
    }

    ListedFileResult Delete(const std::wstring& name, DWORD* error) const {
        const KeptFiles kept({folder_.Path(L"Uninst.exe"), folder_.Path(L"Unflist.ini"), folder_.Path(L"Uninst.ini")});
        return DeleteListedFile(folder_.Path(name).c_str(), &kept, error);
    }

    TestFolder folder_;
};

TEST_F(ListedFiles, KeepsTheProgramsOwnFilesUnderAnyNameAndDeletesTheRest) {
    struct Case {
        const wchar_t* name;
        ListedFileResult result;
        DWORD error;
        bool remains;
    } cases[] = {
        {L"UNFLIST.INI", ListedFileResult::Kept, 0, true},
        {L"Unflist.ini.", ListedFileResult::Kept, 0, true},
        {L"Second.ini", ListedFileResult::Kept, 0, true},
        {L"Twin.ini", ListedFileResult::Deleted, 0, false},
        {L"product.dll", ListedFileResult::Deleted, 0, false},
        {L"readonly.dat", ListedFileResult::Deleted, 0, false},
        {L"folder.dat", ListedFileResult::Failed, ERROR_ACCESS_DENIED, true},
        {L"missing.dll", ListedFileResult::Failed, ERROR_FILE_NOT_FOUND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(base::WideToUtf8(c.name));
        DWORD error = 12345;
        EXPECT_EQ(c.result, Delete(c.name, &error));
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.remains, ::GetFileAttributesW(folder_.Path(c.name).c_str()) != INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_TRUE(FileExistsAt(folder_.Path(L"Uninst.ini")));
}

// Answers as Windows does for a file that a running program maps, one held open without
// delete sharing, or one whose ACL refuses us; the file stays on disk, as it would there.
struct FakeFileSystem {
    DWORD openResult = ERROR_SUCCESS;  // to an open that asks for deletion
    DWORD deleteResult = ERROR_SUCCESS;
    DWORD renameResult = ERROR_SUCCESS;
    DWORD scheduleResult = ERROR_SUCCESS;
    std::vector<std::wstring> renames;    // the new names asked for
    std::vector<std::wstring> scheduled;  // deleted at the next start
};
FakeFileSystem* fake = nullptr;

DWORD FakeOpen(const wchar_t* path, DWORD access, DWORD flags, HANDLE* file) {
    if ((access & DELETE) && fake->openResult != ERROR_SUCCESS) return fake->openResult;
    *file = ::CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          flags, nullptr);
    return *file != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : ::GetLastError();
}
DWORD FakeSetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* info, DWORD size) {
    if (type == FileDispositionInfo) return fake->deleteResult;
    if (type == FileRenameInfo) {
        const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
        fake->renames.push_back(WithoutLongPathPrefix(
            std::wstring(rename->FileName, rename->FileNameLength / sizeof(wchar_t))));
        return fake->renameResult;
    }
    return ::SetFileInformationByHandle(file, type, info, size) ? ERROR_SUCCESS : ::GetLastError();
}
DWORD FakeDeleteAtRestart(const wchar_t* path) {
    if (fake->scheduleResult == ERROR_SUCCESS) fake->scheduled.push_back(WithoutLongPathPrefix(path));
    return fake->scheduleResult;
}
const VerifiedPathApi kFakeApi = {FakeOpen, nullptr, FakeSetInformation, FakeDeleteAtRestart};

class ListedFilesInUse : public ListedFiles {
protected:
    ListedFilesInUse() {
        fake = &fake_;
        SetVerifiedPathApi(&kFakeApi);
    }
    ~ListedFilesInUse() override {
        SetVerifiedPathApi(nullptr);
        fake = nullptr;
    }
    void Answer(DWORD openResult, DWORD deleteResult, DWORD renameResult) {
        fake_ = FakeFileSystem();
        fake_.openResult = openResult;
        fake_.deleteResult = deleteResult;
        fake_.renameResult = renameResult;
    }
    FakeFileSystem fake_;
};

TEST_F(ListedFilesInUse, OnlyAFileInUseWaitsForTheRestartUnderANameOfItsOwn) {
    const std::wstring path = folder_.Path(L"product.dll");
    const struct {
        const char* what;
        DWORD openResult;
        DWORD deleteResult;
        DWORD renameResult;
        ListedFileResult result;
        DWORD error;
        bool renamed;
    } cases[] = {
        // A running program's image: it opens for deletion, refuses it, and renames.
        {"mapped image", ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ListedFileResult::DeleteAtRestart,
         ERROR_ACCESS_DENIED, true},
        {"image that will not rename", ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED,
         ListedFileResult::DeleteAtRestart, ERROR_ACCESS_DENIED, false},
        {"held open", ERROR_SHARING_VIOLATION, ERROR_SUCCESS, ERROR_SUCCESS, ListedFileResult::DeleteAtRestart,
         ERROR_SHARING_VIOLATION, false},
        // The ACL refuses us: a failure to report, not a restart.
        {"refused by its ACL", ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_SUCCESS, ListedFileResult::Failed,
         ERROR_ACCESS_DENIED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(c.openResult, c.deleteResult, c.renameResult);
        DWORD error = 0;
        std::wstring scheduledAs = L"x";
        EXPECT_EQ(c.result, DeleteListedFile(path.c_str(), nullptr, &error, &scheduledAs));
        EXPECT_EQ(c.error, error);
        if (c.result == ListedFileResult::Failed) {
            EXPECT_TRUE(fake_.scheduled.empty());
            continue;
        }
        ASSERT_EQ(1u, fake_.scheduled.size());
        if (c.renamed) {
            // Same folder, a name no product uses: the product's file may come back before the restart.
            EXPECT_EQ(0u, scheduledAs.rfind(path + L".", 0)) << base::WideToUtf8(scheduledAs);
            EXPECT_EQ(scheduledAs, fake_.renames.front());
            EXPECT_EQ(scheduledAs, fake_.scheduled.front());
        } else {
            EXPECT_TRUE(scheduledAs.empty());
            EXPECT_EQ(path, fake_.scheduled.front());
        }
    }
}

TEST_F(ListedFilesInUse, AReadOnlyFileThatStaysIsReadOnlyStill) {
    // In use, and not to be left to the restart either: it stays as it was.
    const std::wstring path = folder_.Path(L"readonly.dat");
    Answer(ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED);
    fake_.scheduleResult = ERROR_ACCESS_DENIED;
    DWORD error = 0;
    EXPECT_EQ(ListedFileResult::Failed, DeleteListedFile(path.c_str(), nullptr, &error));
    EXPECT_NE(0u, ::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
}

}  // namespace

// One listed file: deleted through one open, unless it is one of the program's own files
// under any of its names.
#include "uninstaller/app/ListedFile.h"

#include "AppTestSupport.h"
#include "TestFolder.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace

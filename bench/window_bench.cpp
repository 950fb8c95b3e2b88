// Tandrel.exe against a bare dialog of ours, side by side in one run: the time from
// process start until the main window's list holds every row (for Tandrel: after its
// first search of the stand-in's demo units), and the private memory a second later.
// The time until the main window exists is shown too, to tell start-up from search.
// Run by hand through bench/window_bench.sh, which also prints Tandrel.exe's size
// once stripped. Rounds alternate between the two programs, so a busy moment of the
// machine falls on both.
#include "base/Format.h"
#include "base/Handle.h"
#include "base/Text.h"
#include "tests/e2e/support/ChildProcess.h"
#include "tests/e2e/support/ProgramSettings.h"
#include "tests/e2e/support/RemoteListView.h"
#include "tests/e2e/support/Wait.h"
#include "tests/e2e/support/WindowQueries.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 7;
constexpr int kListId = 1024;
constexpr UINT kTrayQuit = 32777;
constexpr DWORD kBoundMs = 30000;
// Memory is read once start-up has settled.
constexpr DWORD kSettleMs = 1000;

struct Program {
    const wchar_t* file;
    const wchar_t* property;
    std::wstring arguments;
    // How the program is asked to end.
    UINT quitMessage;
    WPARAM quitParameter;
};

struct Sample {
    double windowMs = 0;  // until the main window exists
    double filledMs = 0;
    double privateKb = 0;
};

void Report(FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

long long Whole(double value) { return std::llround(value); }

// "1.23": the project's formatter has no floating-point conversion.
std::string Ratio(double a, double b) {
    if (b <= 0) return "-";
    const long long hundredths = std::llround(100.0 * a / b);
    return base::Format(std::string_view("%lld.%02lld"), hundredths / 100, hundredths % 100);
}

double MsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The process's committed private memory, region by region: what Windows reports as
// its private bytes. Wine answers the process counters of another process with 0.
SIZE_T PrivateCommittedBytes(DWORD process) {
    base::UniqueHandle handle(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, process));
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr;
         handle && ::VirtualQueryEx(handle.Get(), at, &region, sizeof(region)) == sizeof(region);
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    }
    return total;
}

HWND ListOf(const Program& program, DWORD process) {
    HWND window = e2e::FindWindowWithProperty(program.property, process);
    return window ? ::GetDlgItem(window, kListId) : nullptr;
}

// Starts the program, waits until its list holds `rows` rows (any number above 0 when
// `rows` is 0, then the count it settles on is reported through `rows`), and ends it.
bool Measure(const Program& program, int& rows, Sample& sample) {
    e2e::ChildProcess child;
    LARGE_INTEGER start;
    ::QueryPerformanceCounter(&start);
    wchar_t current[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, current);
    if (!child.Start(e2e::ProgramFolder() + program.file, program.arguments, {}, current)) {
        Report(stderr, base::Format(std::string_view("%s did not start\n"), base::WideToUtf8(program.file)));
        return false;
    }
    HWND list = nullptr;
    const bool filled = e2e::WaitUntil(
        [&] {
            if (!list && (list = ListOf(program, child.id()))) sample.windowMs = MsSince(start);
            const int count = list ? e2e::ListItemCount(list) : 0;
            return rows > 0 ? count >= rows : count > 0;
        },
        kBoundMs, 2);
    sample.filledMs = MsSince(start);
    if (!filled) {
        Report(stderr, base::Format(std::string_view("%s: the list was not filled within %u ms\n"),
                                    base::WideToUtf8(program.file), kBoundMs));
        return false;
    }
    ::Sleep(kSettleMs);
    if (rows == 0) rows = e2e::ListItemCount(list);
    sample.privateKb = static_cast<double>(PrivateCommittedBytes(child.id())) / 1024.0;
    ::PostMessageW(::GetParent(list), program.quitMessage, program.quitParameter, 0);
    if (!child.WaitForExit(kBoundMs)) {
        Report(stderr, base::Format(std::string_view("%s did not end; ended by force\n"), base::WideToUtf8(program.file)));
    }
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    // Tandrel shows its window at start, connects nothing by itself, and runs on the
    // stand-in's built-in demo world.
    const e2e::ProgramSettings settings(L"Tandrel");
    settings.Clear();
    settings.WriteDword(L"Config", L"isMinimizeOnBoot", 0);
    settings.WriteDword(L"Config", L"isAutoConnectSetting", 0);
    ::SetEnvironmentVariableW(L"KOVREL_SCENARIO", nullptr);

    Program tandrel{L"Tandrel.exe", L"Tandrel", L"", WM_COMMAND, kTrayQuit};
    int rows = 0;
    Sample warmUp;
    if (!Measure(tandrel, rows, warmUp)) return 1;
    Program bare{L"bare_dialog.exe", L"BareDialog", std::to_wstring(rows), WM_CLOSE, 0};
    Report(stdout, base::Format(std::string_view("rows in the list: %d (Tandrel.exe: first search of the demo units)\n"),
                                rows));

    std::vector<double> tandrelWindowMs, tandrelMs, tandrelKb, bareWindowMs, bareMs, bareKb;
    for (int round = 0; round < kRounds; ++round) {
        Sample a, b;
        if (!Measure(tandrel, rows, a) || !Measure(bare, rows, b)) return 1;
        tandrelWindowMs.push_back(a.windowMs);
        bareWindowMs.push_back(b.windowMs);
        tandrelMs.push_back(a.filledMs);
        tandrelKb.push_back(a.privateKb);
        bareMs.push_back(b.filledMs);
        bareKb.push_back(b.privateKb);
    }
    settings.Clear();

    const double tWindowMs = Median(tandrelWindowMs), bWindowMs = Median(bareWindowMs);
    const double tMs = Median(tandrelMs), bMs = Median(bareMs), tKb = Median(tandrelKb), bKb = Median(bareKb);
    Report(stdout, base::Format(std::string_view("median of %d rounds     Tandrel.exe   bare dialog   ratio   aim\n"),
                                kRounds));
    Report(stdout, base::Format(std::string_view("start to main window   %8d ms   %8d ms   %s\n"), Whole(tWindowMs),
                                Whole(bWindowMs), Ratio(tWindowMs, bWindowMs)));
    Report(stdout, base::Format(std::string_view("start to filled list   %8d ms   %8d ms   %s   1.5\n"), Whole(tMs),
                                Whole(bMs), Ratio(tMs, bMs)));
    Report(stdout, base::Format(std::string_view("private memory         %8d KB   %8d KB   %s   1.3\n"), Whole(tKb),
                                Whole(bKb), Ratio(tKb, bKb)));
    return 0;
}

// The uninstaller's own window messages. Both parameters are 0 unless said.
#pragma once

#include <windows.h>

// Initialise: posted by the main window to itself on creation and by the frame to
// itself on WM_INITDIALOG, sent by the page activation to every page.
constexpr UINT WM_DEFERRED_INIT = WM_USER + 100;
// Sent to a page when it becomes current; wParam is the index of the page shown
// before (the current index on the first activation).
constexpr UINT WM_PAGE_SHOW = WM_USER + 102;
// Next and Back pressed: the current page answers through its dialog result, non-zero
// to let the frame move to the pageIndex the page has set.
constexpr UINT WM_PAGE_NEXT = WM_USER + 103;
constexpr UINT WM_PAGE_BACK = WM_USER + 104;
// To the frame: destroy the pages and the frame. To the main window: destroy it.
constexpr UINT WM_CLOSE_ALL = WM_USER + 105;
// The progress page starts the removal worker.
constexpr UINT WM_START_WORKER = WM_USER + 106;
// Posted by the removal worker to the progress page when it ends.
constexpr UINT WM_WORKER_DONE = WM_USER + 107;
constexpr UINT WM_WORKER_FAILED = WM_USER + 108;

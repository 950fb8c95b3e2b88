// The wizard's pages and how the frame moves between them. Each page is a child dialog
// of the frame; the progress page comes first and the run then shows one of the two
// finish pages, the one with the restart choice when a restart is due. A silent run
// goes through the same pages without showing any of them.
//
// Every window of the wizard keeps the run's UninstallState in DWLP_USER, handed over
// as the creation parameter.
#pragma once

#include "uninstaller/support/UninstallRecords.h"

#include <windows.h>

#include <cstdint>

enum PageStyle : uint16_t {
    PAGE_STYLE_INNER = 0,   // top banner with the page's texts, line 1022 shown, Back enabled
    PAGE_STYLE_FINISH = 1,  // left banner, line 1022 hidden, Back disabled
};

enum PageIndex : int {
    PAGE_PROGRESS = 0,
    PAGE_FINISH = 1,
    PAGE_FINISH_RESTART = 2,
};

// One row of the page table; the table ends with a row whose dialog id is 0.
struct PageEntry {
    int dialogId;
    DLGPROC procedure;
    int focusId;  // 2, 1020 or 1021: a control of the frame; else one of the page
    uint16_t style;
};
extern const PageEntry WIZARD_PAGES[];

// The style of the page at `index`; the inner style for an index outside the table.
uint16_t PageStyleOf(int index);

// The state a wizard window was created with.
void AttachWizardState(HWND dialog, LPARAM state);
UninstallState* WizardState(HWND dialog);

// Answers a message through the dialog result; returns TRUE for the dialog procedure.
INT_PTR SetDialogResult(HWND dialog, LONG_PTR result);

// Sets pageCount, allocates pageWindows and creates every page in table order. 0 when
// the array cannot be allocated or a page cannot be created (the pages made are
// destroyed again).
int CreatePages(HWND frame, UninstallState* state);

// The first activation: fonts made again from [FONT] STANDARD and TITLE, every page
// initialised, the page at `index` shown and told so, the frame's layout applied.
void ActivatePage(HWND frame, UninstallState* state, int index);

// Sets the frame's controls for the page's style, shows the page and gives the focus.
void ShowPage(UninstallState* state, HWND page, int index);
void SetPageFocus(HWND frame, HWND page, int index);

// Next and Back of the frame: the current page decides (WM_PAGE_NEXT / WM_PAGE_BACK)
// and names the page to move to. 1 moved, 0 refused.
int GoNext(HWND frame, UninstallState* state);
int GoBack(HWND frame, UninstallState* state);

// After the removal: the finish page with the restart choice when a restart is due,
// else the plain one. Answers the progress page's WM_PAGE_NEXT with 1.
void SelectNextPage(HWND progressPage, UninstallState* state);

// Greys Close in the frame's system menu: the wizard is left by its own buttons.
void DisableFrameClose(HWND frame);

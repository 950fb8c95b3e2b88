// The demo product "Gadget Link", as its installer would leave it: files in Program Files,
// shortcuts in the Start menu and on the desktop, registry keys of the machine and the
// user, its entry among the installed programs, a running service, and the uninstaller
// with its INI files and pictures beside the product. Also a few things of the user's and
// of the company's that are not the product's, which the removal must leave alone.
#pragma once

#include <string>

// The folder the product is installed in, with Uninst.exe.
extern const std::wstring kInstallFolder;
// The demo's own folder on drive C: the uninstaller's log.
extern const std::wstring kDemoFolder;

// Installs the product from `source` (the product's INI files and pictures, Uninst.exe,
// _Setup64.dll and the service program), replacing what an earlier run left. False with
// a message on the standard error when a step failed.
bool InstallDemoProduct(const std::wstring& source, const std::wstring& serviceProgram);

// Prints every item of the product with "gone" or "LEFT", then the things that are not
// the product's with "kept" or "MISSING". Returns the number of items in the wrong state.
int ListDemoProduct();

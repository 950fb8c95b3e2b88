// The running program's own file. Its base name names the settings key and captions
// the program's message boxes; its full path is the Startup shortcut's target.
#pragma once

#include <string>

// Full path of the program file, read whole however long it is (so that a caller can
// tell a path too long for its purpose); empty when it cannot be read.
std::wstring GetProgramPath();
// The file name without its folder and extension, for example "Tandrel"; empty when
// the path cannot be read.
std::wstring GetProgramBaseName();
// The caption of the program's message boxes (the main window's and the worker's): the
// base name, or "Tandrel" when it cannot be read.
std::wstring GetApplicationTitle();

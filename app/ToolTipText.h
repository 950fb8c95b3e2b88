// The toolbar's tool tips: the text of a tool is the string whose id is the tool's
// command (or, for a tool named by its window, that window's control id).
#pragma once

#include <windows.h>

// Answers a TTN_NEEDTEXTW or TTN_NEEDTEXTA request: the string (up to 256 characters,
// empty when missing) cut to the request's 80-character field, in the thread's ANSI
// code page for the ANSI request. False for tool id 0 and for other notifications.
bool FillToolTipText(NMHDR& header);

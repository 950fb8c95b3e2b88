// Named mutexes: the single-instance marker and the test whether another program runs.
#pragma once

// 1 when a mutex of that name exists already (or exists but may not be opened, as when
// another user's session holds it), 0 when this call created it. `global` puts "Global\"
// in front from Windows 2000 on. With `own` the created mutex stays held until the
// process ends, and a mutex that cannot be created for any reason gives 1; without it
// the handle is closed at once, and a name the system rejects gives 0.
int CheckNamedMutex(const wchar_t* name, int global, int own);

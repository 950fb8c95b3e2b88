// Only the version resource of this DLL matters; it needs one function to be a DLL at all.
extern "C" __declspec(dllexport) int VersionTwoMarker() { return 2; }

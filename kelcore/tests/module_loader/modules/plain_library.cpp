// A library that is not a component module: it has no "KEL_Module" export.
extern "C" __declspec(dllexport) int __cdecl PlainLibraryValue() { return 5; }

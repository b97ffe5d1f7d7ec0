// The engine's libraries keep allocations of their own until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjavascriptcoregtk\n"
           "leak:libwebkit2gtk\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libfontconfig\n"
           "leak:libdbus-1\n";
}

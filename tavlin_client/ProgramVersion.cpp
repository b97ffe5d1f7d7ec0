// The program's version resource, read by the launcher library: zero-terminated "path=value" entries.
__attribute__((section("tavlin_version"), used)) static const char kVersionResource[] =
    "\\VarFileInfo\\Translation=080404b0\0"
    "\\StringFileInfo\\080404b0\\FileVersion=" TAVLIN_CLIENT_VERSION;

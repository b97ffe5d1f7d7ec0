/*
 * Exports the C entry points that create the launcher object for a page and write or erase the
 * library's registration records. Each works from the path of the library file itself: creation
 * takes its folder, registration derives the records from it.
 */
#include "webadapter/TavlinLib.h"

#include <new>

#include "webadapter/LauncherSettings.h"
#include "webadapter/ModuleFolder.h"
#include "webadapter/ServerRegistration.h"
#include "webadapter/WebAdapter.h"

#define TAVLIN_EXPORT __attribute__((visibility("default")))

// The library's version resource.
__attribute__((section("tavlin_version"), used)) static const char kVersionResource[] =
    "\\VarFileInfo\\Translation=080404b0\0"
    "\\StringFileInfo\\080404b0\\FileVersion=" TAVLIN_LIB_VERSION;

namespace {

std::string LibraryFile() {
    // The address of a function in this library makes the lookup concern this module, not the
    // program that loaded it.
    return tavlin::ModuleFileOf(reinterpret_cast<const void*>(&DllRegisterServer));
}

}  // namespace

extern "C" {

TAVLIN_EXPORT com::Dispatch* TavlinLib_CreateWebAdapter(const char* pageUrl) {
    if (!pageUrl) return nullptr;
    tavlin::WebAdapterSetup setup{tavlin::FolderOf(LibraryFile()), pageUrl, tavlin::ConfiguredWebHost(), {}};
    // When memory for the object runs out, the caller gets null, as for a null pageUrl.
    return new (std::nothrow) tavlin::WebAdapter(std::move(setup));
}

TAVLIN_EXPORT int32_t DllRegisterServer() {
    std::string library = LibraryFile();
    if (library.empty()) return com::E_FAIL;
    return com::WriteRecords(tavlin::WebAdapterRecords(library)) ? com::S_OK : com::E_FAIL;
}

TAVLIN_EXPORT int32_t DllUnregisterServer() {
    std::string library = LibraryFile();
    // With no path the records cannot be rebuilt, so nothing is erased.
    if (library.empty()) return com::E_FAIL;
    return com::EraseRecords(tavlin::WebAdapterRecords(library)) ? com::S_OK : com::E_FAIL;
}
}

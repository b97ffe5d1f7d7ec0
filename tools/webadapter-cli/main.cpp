// webadapter-cli: calls the operations of the launcher control by name, for trying it by hand.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "webadapter/TavlinLib.h"

namespace {

constexpr const char* kDefaultPage = "http://127.0.0.1/";

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: webadapter-cli [--page URL] OPERATION [ARGUMENT ...]\n"
                 "       webadapter-cli --register | --unregister\n"
                 "The page address stands for the page that creates the control (default %s).\n"
                 "Operations (names in any case):\n"
                 "  AttendSalon host port salonId salonToken\n"
                 "  IsClientRunning\n"
                 "  ClientAct host port accountId sessionId action reserved params\n"
                 "  IsClientSignedIn\n"
                 "  GetClientVersion\n"
                 "  GetLibVersion\n",
                 kDefaultPage);
}

// The result serves as test and exit code at once: 0 lets the caller go on, 1 makes it return.
int Report(const char* what, com::HRESULT hr) {
    if (com::Succeeded(hr)) return 0;
    std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
    return 1;
}

int CallOperation(const char* page, const char* name, std::vector<com::Variant> args) {
    com::Ref<com::Dispatch> adapter(TavlinLib_CreateWebAdapter(page));
    if (!adapter) return Report("creating the control", com::E_FAIL);
    // Calls are bound by name at run time: the name is turned into an id, then Invoke runs that
    // id. An unknown name already fails at the lookup, before anything is called.
    com::DISPID id = com::DISPID_UNKNOWN;
    if (int rc = Report(name, adapter->GetIDsOfNames(name, &id))) return rc;
    com::Variant result;
    if (int rc = Report(name, adapter->Invoke(id, args, &result))) return rc;
    // An operation that gives no value prints nothing, and success shows only in the exit code.
    if (!result.IsEmpty()) std::printf("%s\n", result.ToText().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* page = kDefaultPage;
    int next = 1;
    // Taken only when a URL follows; a lone "--page" is left in place and treated as an operation
    // name.
    if (next + 1 < argc && std::strcmp(argv[next], "--page") == 0) {
        page = argv[next + 1];
        next += 2;
    }
    if (next >= argc || std::strcmp(argv[next], "--help") == 0) {
        PrintUsage();
        // 2 tells a usage error from a failed operation, which exits with 1.
        return 2;
    }
    if (std::strcmp(argv[next], "--register") == 0) return Report("registration", DllRegisterServer());
    if (std::strcmp(argv[next], "--unregister") == 0) return Report("unregistration", DllUnregisterServer());
    // The arguments are passed on in order as the text typed. With none after the name both
    // pointers are equal and the list is empty.
    std::vector<com::Variant> args(argv + next + 1, argv + argc);
    return CallOperation(page, argv[next], std::move(args));
}

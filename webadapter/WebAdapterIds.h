#pragma once

#include <cstdint>

#include "platform/com/Dispatch.h"
#include "platform/com/Guid.h"

// The identity of the launcher control and what it shares with the client.
namespace tavlin {

// {828CD05A-27BE-4F14-929E-6F19C5104E66}
constexpr com::Guid CLSID_WebAdapter{
    0x828CD05A, 0x27BE, 0x4F14, {0x92, 0x9E, 0x6F, 0x19, 0xC5, 0x10, 0x4E, 0x66}};
// {193EAE8C-12BF-4BFC-9184-E388E7B6F94D}
constexpr com::Guid IID_IWebAdapter{
    0x193EAE8C, 0x12BF, 0x4BFC, {0x91, 0x84, 0xE3, 0x88, 0xE7, 0xB6, 0xF9, 0x4D}};
// {EBC7DB90-AFA6-4E8F-BF66-AEFFA8CE2EFE}: the type library and the application.
constexpr com::Guid LIBID_TavlinLib{
    0xEBC7DB90, 0xAFA6, 0x4E8F, {0xBF, 0x66, 0xAE, 0xFF, 0xA8, 0xCE, 0x2E, 0xFE}};

constexpr const char* kLibraryName = "TavlinLib";
constexpr const char* kTypeLibVersion = "1.0";
constexpr const char* kProgId = "TavlinLib.WebAdapter.1";
constexpr const char* kVersionIndependentProgId = "TavlinLib.WebAdapter";
constexpr const char* kFriendlyName = "WebAdapter Object";
constexpr const char* kThreadingModel = "apartment";

namespace WebAdapterDispid {
constexpr com::DISPID AttendSalon = 1;
constexpr com::DISPID IsClientRunning = 2;
constexpr com::DISPID ClientAct = 3;
constexpr com::DISPID IsClientSignedIn = 4;
constexpr com::DISPID GetClientVersion = 5;
constexpr com::DISPID GetLibVersion = 6;
}  // namespace WebAdapterDispid

// Files expected in the control's folder.
constexpr const char* kClientProgram = "tavlin";
constexpr const char* kLibraryFile = "libTavlinLib.so";

// What the client offers: its single-instance marker and its main window's signed-in query.
constexpr const char* kClientMarker = "single.tavlin";
constexpr const char* kClientWindowTitle = "tavlin client";
constexpr uint32_t kSignedInQuery = 1123;  // WM_USER + 99

}  // namespace tavlin

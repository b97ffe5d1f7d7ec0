/*
 * Maps result codes to fixed English texts with a switch; the system is not asked, so the wording
 * does not vary with its language.
 */
#include "platform/com/ErrorText.h"

namespace com {

std::string ErrorText(HRESULT code) {
    switch (code) {
        case S_OK:
            return "The operation completed successfully.";
        case E_FAIL:
            return "Unspecified error";
        case E_NOINTERFACE:
            return "No such interface supported";
        case E_ACCESSDENIED:
            return "Access is denied.";
        case E_INVALIDARG:
            return "The parameter is incorrect.";
        case DISP_E_MEMBERNOTFOUND:
            return "Member not found.";
        case DISP_E_TYPEMISMATCH:
            return "Type mismatch.";
        case DISP_E_UNKNOWNNAME:
            return "Unknown name.";
        case DISP_E_BADPARAMCOUNT:
            return "Invalid number of parameters.";
        // Every code without a case ends here, success codes other than S_OK included.
        default:
            return "FormatMessage Netive Error";
    }
}

}  // namespace com

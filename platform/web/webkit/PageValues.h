#pragma once

#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "platform/com/Variant.h"

// Values crossing between a page's script and the client: booleans, whole numbers and strings.
namespace web::webkit {

// The name of the script message handler behind `window.external`.
inline constexpr char kExternalHandler[] = "tavlinExternal";

// The user script that gives a page `window.external`: every method name posts {name, args} to
// the handler and returns the Promise of its reply.
extern const char kExternalScript[];

// A page value as a VARIANT; false for anything but a boolean, a whole number in int32 range or a
// string of at most 1 MiB.
bool ToVariant(JSCValue* value, com::Variant* out);

// A VARIANT as a page value of `context` (Empty is undefined); the caller owns the reference.
JSCValue* ToPageValue(JSCContext* context, const com::Variant& value);

// Reads the message of an external call; false when its shape or any argument is refused.
bool ReadExternalCall(JSCValue* message, std::string* name, std::vector<com::Variant>* args);

}  // namespace web::webkit

#pragma once

#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "platform/com/Variant.h"

// Values crossing between a page's script and the client: booleans, whole numbers and strings.
namespace web::webkit {

// The name of the script message handler behind `window.external`, and of the isolated script
// world it lives in: page scripts cannot reach it.
inline constexpr char kExternalHandler[] = "tavlinExternal";
inline constexpr char kExternalWorld[] = "tavlin";

// The user script of the page's own world that gives it `window.external`: every method name hands
// {id, name, args} to the bridge as a document event and returns the Promise of its reply.
extern const char kExternalScript[];
// The user script of the isolated world that posts those calls, with the frame's own address, to
// the handler and hands the reply back; a call the client would refuse is refused there, unposted.
std::string ExternalBridge();
// The user script of the isolated world that draws the old engine's glow filter of inline styles
// ("filter: glow(color=#FFFF00, strength=2)", which CSS does not know) as a ring of text shadows.
extern const char kGlowScript[];

// A page value as a VARIANT; false for anything but a boolean, a whole number in int32 range or a
// string of at most 1 MiB.
bool ToVariant(JSCValue* value, com::Variant* out);

// A VARIANT as a page value of `context` (Empty is undefined); the caller owns the reference.
JSCValue* ToPageValue(JSCContext* context, const com::Variant& value);

// Reads the address of the document that made an external call; false when the message has none.
bool ReadCallFrame(JSCValue* message, std::string* frame);
// Reads the name and arguments of an external call; false when its shape or any argument is
// refused. Each string's length is checked before it is copied.
bool ReadExternalCall(JSCValue* message, std::string* name, std::vector<com::Variant>* args);

}  // namespace web::webkit

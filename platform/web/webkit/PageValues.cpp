/*
 * Carries calls and results between page scripts and com::Variant values. One script gives the
 * page a window.external whose methods return promises; it sends each call as JSON text in a
 * document event. The bridge script checks the call, posts it to the client's message handler and
 * sends the answer back in a second event with the same id. The C++ functions read the posted
 * message under the same limits and convert values in both directions. The two scripts depend on
 * sharing a document and the event names.
 */
#include "platform/web/webkit/PageValues.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace web::webkit {
namespace {

// These limits are used by the readers below and also written into the bridge script, so a change
// here reaches both sides.
constexpr size_t kMaxStringBytes = 1024 * 1024;
constexpr size_t kMaxNameBytes = 256;
constexpr int32_t kMaxArgs = 32;

// The property getters return references the caller owns. Holding them in ValueRef releases them
// on the early returns too.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ValueRef = std::unique_ptr<JSCValue, Unref>;

// A string of at most `limit` bytes of UTF-8. Its length is read first, without a copy: a string
// of more UTF-16 units than `limit` has more bytes too, and is refused before it is converted.
bool ReadString(JSCValue* value, size_t limit, std::string* out) {
    if (!jsc_value_is_string(value)) return false;
    ValueRef length(jsc_value_object_get_property(value, "length"));
    if (!length || !jsc_value_is_number(length.get()) || jsc_value_to_double(length.get()) > static_cast<double>(limit))
        return false;
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    if (!bytes) return false;
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The byte size needs its own test, because one UTF-16 unit can take three bytes: 200 such
    // characters pass a limit of 256 units but make 600 bytes. On failure out is left as it was.
    bool fits = size <= limit;
    if (fits) out->assign(data ? data : "", size);
    g_bytes_unref(bytes);
    return fits;
}

}  // namespace

// The dispatch, event and JSON functions are captured at the start, so replacing those globals
// later does not change what this script calls. Each call takes the next id, starting at 1, and
// waits in pending; its answer removes the entry, so a second answer with that id is ignored. The
// proxy returns a function for any string name, known to the client or not, so an unknown method
// shows only as a rejected promise.
const char kExternalScript[] = R"((function () {
  const pending = new Map();
  let next = 0;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const target = document;
  target.addEventListener('tavlin-external-reply', (event) => {
    if (typeof event.detail !== 'string') return;
    const reply = parse(event.detail);
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) call.resolve(reply.value); else call.reject(new Error('refused'));
  });
  const methods = new Proxy({}, {
    get: (unused, name) => typeof name === 'string' ? (...args) => new Promise((resolve, reject) => {
      const id = ++next;
      pending.set(id, { resolve: resolve, reject: reject });
      dispatch.call(target, new Custom('tavlin-external-call', { detail: stringify({ id: id, name: name, args: args }) }));
    }) : undefined
  });
  Object.defineProperty(window, 'external', { value: methods, configurable: false, writable: false });
})();)";

// Replaces the glow filter in inline styles with hard-edged text shadows, eight for each pixel of
// strength. Strength is held between 1 and 5 and defaults to 2, so 12 becomes 5 and gives 40
// shadows; the default colour is yellow. It runs once, when the document has been parsed, so
// elements added later get no ring.
const char kGlowScript[] = R"((function () {
  const ring = (color, strength) => {
    const shadows = [];
    for (let d = 1; d <= strength; ++d) {
      shadows.push(`${-d}px 0 0 ${color}`, `${d}px 0 0 ${color}`, `0 ${-d}px 0 ${color}`, `0 ${d}px 0 ${color}`,
                   `${-d}px ${-d}px 0 ${color}`, `${d}px ${-d}px 0 ${color}`, `${-d}px ${d}px 0 ${color}`,
                   `${d}px ${d}px 0 ${color}`);
    }
    return shadows.join(',');
  };
  const glow = () => {
    for (const element of document.querySelectorAll('[style*="glow" i]')) {
      const filter = /glow\s*\(([^)]*)\)/i.exec(element.getAttribute('style') || '');
      if (!filter) continue;
      const color = /color\s*=\s*#?([0-9a-f]{6,8})/i.exec(filter[1]);
      const strength = /strength\s*=\s*(\d+)/i.exec(filter[1]);
      // Eight digits are AARRGGBB there; the ring is opaque.
      const rgb = color ? color[1].slice(-6) : 'ffff00';
      element.style.textShadow = ring('#' + rgb, Math.min(Math.max(strength ? +strength[1] : 2, 1), 5));
    }
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', glow); else glow();
})();)";

// Assembled at run time so that the script opens with the C++ limits: 256, 1048576 and 32. Text
// that does not parse, or has no numeric id, gets no answer, as there is no call to match it to. A
// call that breaks a limit is answered with ok false, which rejects its promise. Otherwise the
// outcome of postMessage decides, and the frame's own address travels with the call.
std::string ExternalBridge() {
    return "(function () {\n  const MAX_NAME = " + std::to_string(kMaxNameBytes) + ", MAX_STRING = " +
           std::to_string(kMaxStringBytes) + ", MAX_ARGS = " + std::to_string(kMaxArgs) + ";\n" + R"(
  const handler = window.webkit.messageHandlers.tavlinExternal;
  const reply = (answer) => document.dispatchEvent(
      new CustomEvent('tavlin-external-reply', { detail: JSON.stringify(answer) }));
  document.addEventListener('tavlin-external-call', (event) => {
    if (typeof event.detail !== 'string') return;
    let call;
    try { call = JSON.parse(event.detail); } catch (error) { return; }
    if (!call || typeof call.id !== 'number') return;
    // What the client would refuse is refused here, before it crosses to the client. A text's
    // length in units is checked before its bytes are counted.
    const encoder = new TextEncoder();
    const fits = (text, limit) => typeof text === 'string' && text.length <= limit && encoder.encode(text).length <= limit;
    if (!fits(call.name, MAX_NAME) || !Array.isArray(call.args) || call.args.length > MAX_ARGS ||
        call.args.some((arg) => typeof arg === 'string' ? !fits(arg, MAX_STRING) :
                                typeof arg !== 'number' && typeof arg !== 'boolean')) {
      reply({ id: call.id, ok: false });
      return;
    }
    handler.postMessage({ name: call.name, args: call.args, frame: location.href }).then(
        (value) => reply({ id: call.id, ok: true, value: value }),
        () => reply({ id: call.id, ok: false }));
  });
})();)";
}

// Only booleans, whole numbers and strings can cross. Null, undefined, arrays and objects end at
// the string test and return false.
bool ToVariant(JSCValue* value, com::Variant* out) {
    if (jsc_value_is_boolean(value)) {
        *out = com::Variant(jsc_value_to_boolean(value) != FALSE);
        return true;
    }
    if (jsc_value_is_number(value)) {
        double number = jsc_value_to_double(value);
        // The range is tested before the cast, because converting a double that does not fit is
        // undefined. 3.0 passes as 3, while 3.5 and 2147483648 are refused. The bridge lets any
        // number through, so fractions are stopped here.
        if (!std::isfinite(number) || number != std::trunc(number) ||
            number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
            return false;
        }
        *out = com::Variant(static_cast<int32_t>(number));
        return true;
    }
    std::string text;
    if (!ReadString(value, kMaxStringBytes, &text)) return false;
    *out = com::Variant(std::move(text));
    return true;
}

// The caller owns the returned reference. An empty variant leaves the switch and becomes
// undefined.
JSCValue* ToPageValue(JSCContext* context, const com::Variant& value) {
    switch (value.Type()) {
        case com::VarType::Bool: return jsc_value_new_boolean(context, value.Bool());
        case com::VarType::Int: return jsc_value_new_number(context, value.Int());
        case com::VarType::String: return jsc_value_new_string(context, value.String().c_str());
        case com::VarType::Empty: break;
    }
    return jsc_value_new_undefined(context);
}

// Reads the address the bridge stored with the call. A missing property comes back as undefined
// and fails the string test.
bool ReadCallFrame(JSCValue* message, std::string* frame) {
    if (!jsc_value_is_object(message)) return false;
    ValueRef frameValue(jsc_value_object_get_property(message, "frame"));
    return frameValue && ReadString(frameValue.get(), kMaxStringBytes, frame);
}

// On false, name and args may already hold part of the call, so use them only when this returns
// true.
bool ReadExternalCall(JSCValue* message, std::string* name, std::vector<com::Variant>* args) {
    if (!jsc_value_is_object(message)) return false;
    ValueRef nameValue(jsc_value_object_get_property(message, "name"));
    if (!nameValue || !ReadString(nameValue.get(), kMaxNameBytes, name) || name->empty()) return false;
    ValueRef list(jsc_value_object_get_property(message, "args"));
    if (!list || !jsc_value_is_array(list.get())) return false;
    ValueRef length(jsc_value_object_get_property(list.get(), "length"));
    // A length that cannot be read counts as -1, so the range test below refuses it as well.
    int32_t count = length ? jsc_value_to_int32(length.get()) : -1;
    if (count < 0 || count > kMaxArgs) return false;
    args->clear();
    for (int32_t i = 0; i < count; ++i) {
        ValueRef item(jsc_value_object_get_property_at_index(list.get(), static_cast<guint>(i)));
        com::Variant arg;
        // One unsupported argument fails the whole call. Skipping it would shift the later
        // arguments to wrong positions.
        if (!item || !ToVariant(item.get(), &arg)) return false;
        args->push_back(std::move(arg));
    }
    return true;
}

}  // namespace web::webkit

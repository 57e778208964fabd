// Text between UTF-16 and Duktape's strings: one CESU-8 sequence per UTF-16 unit, so lengths and positions agree
// and a zero survives.
#pragma once

#include <string>

#include "duktape.h"
#include "oleauto.h"

namespace tarvel::script {

void PushText(duk_context* ctx, const WCHAR* text, size_t length);
std::u16string GetText(duk_context* ctx, duk_idx_t index);  // the value at index as a string (ToString)

// VARIANT <-> value. PushVariant pushes undefined for what has no script form.
void PushVariant(duk_context* ctx, const VARIANT& value);
// Throws a TypeError for an object or function argument.
void GetVariant(duk_context* ctx, duk_idx_t index, VARIANT* out);

}  // namespace tarvel::script

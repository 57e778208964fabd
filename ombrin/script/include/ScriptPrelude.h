// The fixed script text around a template's script: the library in front, which opens the function ScriptEntry,
// and the closing piece behind, which writes article.body and closes it.
#pragma once

extern const char ScriptPrelude[];
extern const char ScriptEpilogue[];

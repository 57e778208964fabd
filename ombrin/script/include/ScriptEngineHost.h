// The script host of a scripted extraction: the Code object, the site and the engine, built by InitEngine and
// taken down by CloseEngine.
#pragma once

#include <activscp.h>

#include "CCodeObject.h"
#include "CScriptSite.h"

struct ScriptEngineHost {
  CCodeObject* code = nullptr;
  CScriptSite* site = nullptr;
  IActiveScript* engine = nullptr;
  IActiveScriptParse* parser = nullptr;
  DWORD runStart = 0;  // tick count when RunScript began
};

// 1 when the engine is set up; 0 when a step failed, and then nothing runs.
int InitEngine(ScriptEngineHost* host);
// Parses the text and starts the engine; 1.
int RunScript(ScriptEngineHost* host, const CString& text);
// Calls the script's function "ScriptEntry", when it has one.
void InvokeScriptEntry(CCodeObject* code);
void CloseEngine(ScriptEngineHost* host);

// The scripted extraction of one article: prelude, the template's script file and epilogue run over the page at
// url, the extracted body written into outputFile. A missing script file runs nothing.
void RunTemplateScript(const CString& url, const CString& outputFile, const CString& scriptFile);

/*
 * Runs one template script in a JScript engine created for it. RunTemplateScript joins the script
 * text, sets up the engine with InitEngine, lets RunScript load the text and InvokeScriptEntry
 * call its function, and takes everything down with CloseEngine. The order matters: the engine
 * uses the Code object and the site by pointer, so both must outlive it.
 */
#include "ScriptEngineHost.h"

#include "AppFolder.h"
#include "ScriptPrelude.h"
#include "TextUtilities.h"

namespace {

// SCRIPTITEM_GLOBALMEMBERS lets a script call the Code methods without writing "Code." in front.
constexpr DWORD kCodeItemFlags = SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE | SCRIPTITEM_GLOBALMEMBERS;

void ReleaseEngine(ScriptEngineHost* host) {
  if (host->engine) {
    // Close makes the engine let go of the site and the Code object while both still exist.
    host->engine->Close();
  }
  if (host->parser) {
    host->parser->Release();
    host->parser = nullptr;
  }
  if (host->engine) {
    host->engine->Release();
    host->engine = nullptr;
  }
}

}  // namespace

int InitEngine(ScriptEngineHost* host) {
  // Both objects are made before the engine steps that can fail, so the caller must run
  // CloseEngine even after a 0.
  host->code = new CCodeObject(host);
  host->site = new CScriptSite(host);
  CLSID clsid;
  void* engine = nullptr;
  void* parser = nullptr;
  if (FAILED(CLSIDFromProgID(u"JScript", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript, &engine))) {
    return 0;
  }
  host->engine = static_cast<IActiveScript*>(engine);
  if (FAILED(host->engine->QueryInterface(IID_IActiveScriptParse, &parser))) {
    ReleaseEngine(host);
    return 0;
  }
  host->parser = static_cast<IActiveScriptParse*>(parser);
  if (FAILED(host->engine->SetScriptSite(host->site)) || FAILED(host->engine->AddNamedItem(u"Code", kCodeItemFlags)) ||
      FAILED(host->parser->InitNew())) {
    ReleaseEngine(host);
    return 0;
  }
  return 1;
}

int RunScript(ScriptEngineHost* host, const CString& text) {
  if (!host->engine || !host->parser) {
    return 1;
  }
  host->runStart = GetTickCount();
  EXCEPINFO exception{};
  host->parser->ParseScriptText(text, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &exception);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  // The parsed text runs when the engine reaches this state; that defines ScriptEntry for
  // InvokeScriptEntry to find.
  host->engine->SetScriptState(SCRIPTSTATE_CONNECTED);
  return 1;
}

void InvokeScriptEntry(CCodeObject* code) {
  ScriptEngineHost* host = code ? code->GetHost() : nullptr;
  if (!host || !host->engine) {
    return;
  }
  IDispatch* script = nullptr;
  if (FAILED(host->engine->GetScriptDispatch(nullptr, &script)) || !script) {
    return;
  }
  LPOLESTR name = const_cast<LPOLESTR>(u"ScriptEntry");
  DISPID id = DISPID_UNKNOWN;
  if (SUCCEEDED(script->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id))) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    script->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, &result, &exception, nullptr);
    VariantClear(&result);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  script->Release();
}

void CloseEngine(ScriptEngineHost* host) {
  ReleaseEngine(host);
  delete host->code;
  host->code = nullptr;
  delete host->site;
  host->site = nullptr;
}

void RunTemplateScript(const CString& url, const CString& outputFile, const CString& scriptFile) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FileExists(scriptFile)) {
    CString text(ScriptPrelude);
    WCHAR* buffer = nullptr;
    int count = 0;
    // If the read fails, prelude and epilogue are still joined and run without the template's
    // part.
    if (ReadTextFileW(scriptFile, &buffer, &count, CP_ACP) && buffer) {
      text += CString(buffer, count);
    }
    free(buffer);
    text += CString(ScriptEpilogue);
    ScriptEngineHost host;
    if (InitEngine(&host)) {
      // Set before the run, because the script's call to SetArticleBody writes to this path.
      host.code->SetOutputPath(outputFile);
      host.code->SetArticleUrl(url);
      RunScript(&host, text);
      InvokeScriptEntry(host.code);
    }
    CloseEngine(&host);
  }
  // Only a successful CoInitializeEx is balanced; S_FALSE, for a thread already set up, counts as
  // success too.
  if (SUCCEEDED(com)) {
    CoUninitialize();
  }
}

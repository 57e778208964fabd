/*
 * Runs dialogs, modal and modeless, from a resource template or one in memory, and moves data
 * between controls and variables. Creation announces the object through BeginCreate, so that it is
 * attached to the window before WM_INITDIALOG arrives and AfxDlgProc can find it. DoModal disables
 * the owner, pumps messages until EndDialog clears WF_CONTINUEMODAL, then enables the owner and
 * destroys the window. UpdateData drives the DDX functions, whose direction depends on
 * m_bSaveAndValidate.
 */
#include "CDialog.h"

#include "CMenu.h"
#include "Resource.h"

namespace {
thread_local CWnd* t_dialogCreating = nullptr;
}

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_WM_ACTIVATE()
  ON_WM_SETTINGCHANGE()
  ON_WM_INITMENUPOPUP()
  ON_COMMAND(IDOK, &CDialog::OnOKCommand)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancelCommand)
END_MESSAGE_MAP()

CDialog::CDialog() { m_sai.cbSize = sizeof(m_sai); }

CDialog::CDialog(UINT templateId, CWnd* parent) : CDialog() {
  m_lpszTemplateName = MAKEINTRESOURCE(templateId);
  m_nIDHelp = templateId;
  m_pParentWnd = parent;
}

CDialog::CDialog(LPCTSTR templateName, CWnd* parent) : CDialog() {
  m_lpszTemplateName = templateName;
  m_pParentWnd = parent;
}

// Destroyed here, the window can still send its last messages to a CDialog; OnNcDestroy then
// detaches it, and the base destructor finds no handle left.
CDialog::~CDialog() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

LPCDLGTEMPLATE CDialog::LoadTemplate() const {
  // A template in memory wins over the resource name; CPropertySheet relies on this for the
  // template it builds.
  if (m_lpDialogTemplate) return m_lpDialogTemplate;
  if (!m_lpszTemplateName) return nullptr;
  HINSTANCE instance = AfxGetResourceHandle();
  HRSRC found = FindResource(instance, m_lpszTemplateName, RT_DIALOG);
  if (!found) return nullptr;
  return static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(instance, found)));
}

// Picks the window to disable during DoModal. It must be a top-level one, since disabling only a
// child would leave the rest of its window usable.
HWND CDialog::OwnerForModal() const {
  HWND owner = tarvel::mfc::Hwnd(m_pParentWnd);
  const bool main = !owner;
  if (main) owner = tarvel::mfc::Hwnd(AfxGetMainWnd());
  // The top-level window above the owner.
  while (owner && (static_cast<DWORD>(GetWindowLong(owner, GWL_STYLE)) & WS_CHILD)) owner = ::GetParent(owner);
  // Without a parent: the main window's last active pop-up (a modal dialog open over it), so that the dialog
  // returns the activation there when it ends.
  if (main && owner) {
    HWND active = ::GetActiveWindow();
    if (active && active != owner && ::IsWindowVisible(active)) {
      // The active window counts only if its chain of owners leads to the main window; an
      // unrelated window must not become the owner.
      for (HWND w = ::GetWindow(active, GW_OWNER); w; w = ::GetWindow(w, GW_OWNER)) {
        if (w != owner) continue;
        owner = active;
        break;
      }
    }
  }
  return owner;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCE(templateId), parent); }

BOOL CDialog::Create(LPCTSTR templateName, CWnd* parent) {
  m_lpszTemplateName = templateName;
  LPCDLGTEMPLATE t = LoadTemplate();
  return t && CreateIndirect(t, parent);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent) {
  if (m_hWnd || !dialogTemplate) return FALSE;
  if (parent) m_pParentWnd = parent;
  HWND parentWindow = tarvel::mfc::Hwnd(m_pParentWnd);
  // A child template without a parent gets no substitute; only a top-level dialog falls back to
  // the main window.
  if (!parentWindow && !(dialogTemplate->style & WS_CHILD)) parentWindow = tarvel::mfc::Hwnd(AfxGetMainWnd());
  // The create hook attaches this object to the first window made, which is the dialog itself, and
  // not to the controls that follow.
  tarvel::mfc::BeginCreate(this);
  HWND dialog = CreateDialogIndirectParam(AfxGetResourceHandle(), dialogTemplate, parentWindow, &CDialog::AfxDlgProc, 0);
  tarvel::mfc::EndCreate();
  if (!dialog) {
    if (m_hWnd) Detach();
    return FALSE;
  }
  return TRUE;
}

// Only the pointer is kept, so the template's memory must last until DoModal has created the
// dialog.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent) {
  m_lpDialogTemplate = dialogTemplate;
  if (parent) m_pParentWnd = parent;
  return dialogTemplate != nullptr;
}

INT_PTR CDialog::DoModal() {
  LPCDLGTEMPLATE t = LoadTemplate();
  if (!t || m_hWnd) return -1;
  HWND owner = OwnerForModal();
  bool ownerEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerEnabled) ::EnableWindow(owner, FALSE);
  // This stays the result when the window goes away without EndDialog.
  m_nModalResult = -1;
  // Set before the creation, so that an EndDialog called from OnInitDialog can clear it and the
  // loop below is never entered.
  m_nFlags |= WF_CONTINUEMODAL;
  bool deleted = false;
  // The flag lives on this stack frame, as the object may be deleted while messages run. The
  // earlier pointer is kept, so that an outer frame can be told too.
  bool* outer = tarvel::mfc::DeletedFlag(this);
  tarvel::mfc::DeletedFlag(this) = &deleted;
  tarvel::mfc::BeginCreate(this);
  HWND dialog = CreateDialogIndirectParam(AfxGetResourceHandle(), t, owner, &CDialog::AfxDlgProc, 0);
  tarvel::mfc::EndCreate();
  if (!deleted && dialog && (m_nFlags & WF_CONTINUEMODAL)) {
    if (!::IsWindowVisible(dialog)) ::ShowWindow(dialog, SW_SHOWNORMAL);
    RunModalLoop(0);  // a deletion inside reaches this frame's flag
  }
  // The owner is enabled before the dialog is hidden and destroyed, since a disabled window could
  // not take the activation back.
  if (ownerEnabled && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (deleted) {
    if (outer) *outer = true;
    return -1;
  }
  tarvel::mfc::DeletedFlag(this) = outer;
  m_nFlags &= ~WF_CONTINUEMODAL;
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    if (owner && ::IsWindow(owner) && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
    DestroyWindow();
  }
  return m_nModalResult;
}

// Ends the loop and hides the window but does not destroy it; DoModal does that once the loop has
// returned. A modeless dialog therefore still exists after this call.
void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  if (m_nFlags & (WF_CONTINUEMODAL | WF_MODALLOOP)) EndModalLoop(result);
  if (m_hWnd) ::EndDialog(m_hWnd, result);  // hides
}

INT_PTR CALLBACK CDialog::AfxDlgProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  // Other messages reach the object through AfxWndProc and its message map; FALSE leaves them to
  // the dialog's default handling.
  if (message != WM_INITDIALOG) return FALSE;
  auto* object = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog));
  return object ? object->OnInitDialog() : TRUE;
}

BOOL CDialog::OnInitDialog() {
  // Variables go to the controls first; a DDX_Control in DoDataExchange also attaches its control
  // objects here.
  UpdateData(FALSE);
  if (m_bFullScreen && !(GetStyle() & WS_CHILD)) {
    SHINITDLGINFO info{SHIDIM_FLAGS, m_hWnd, SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_DONEBUTTON};
    SHInitDialog(&info);
  }
  return TRUE;
}

void CDialog::OnOK() {
  // The controls are read while they still exist; EndDialog comes after.
  UpdateData(TRUE);
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* message) {
  // TRUE means that IsDialogMessage has already processed the key, so the pump must not dispatch
  // it again.
  if (message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST) return ::IsDialogMessage(m_hWnd, message);
  return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* handlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo)) return TRUE;
  UINT code = static_cast<UINT>(nCode);
  // Control notifications stop here; only commands and their state queries climb to the parent.
  if (code != CN_COMMAND && code != CN_UPDATE_COMMAND_UI) return FALSE;
  // An unhandled command goes on to the parent.
  CWnd* parent = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
  return parent && parent != this && parent->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

void CDialog::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  Default();
  // Fetched after Default(), because messages handled meanwhile can move the storage this pointer
  // leads into.
  const MSG* m = GetCurrentMessage();
  if (m) SHHandleWMActivate(m_hWnd, m->wParam, m->lParam, &m_sai, 0);
}

void CDialog::OnSettingChange(UINT flags, LPCTSTR section) {
  const MSG* m = GetCurrentMessage();
  if (m) SHHandleWMSettingChange(m_hWnd, m->wParam, m->lParam, &m_sai);
  Default();
}

void CDialog::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) { CWnd::OnInitMenuPopup(popup, index, sysMenu); }

// Dialog data exchange -----------------------------------------------------------------------------------------

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // UpdateData runs many times, but a control is subclassed only once.
  if (control.m_hWnd) return;
  control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  if (dx->m_bSaveAndValidate) dx->m_pDlgWnd->GetDlgItemText(id, value);
  else dx->m_pDlgWnd->SetDlgItemText(id, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  // A text that is no number reads as 0, and with no translation flag asked for, nothing reports
  // it.
  if (dx->m_bSaveAndValidate) value = static_cast<int>(dx->m_pDlgWnd->GetDlgItemInt(id, nullptr, TRUE));
  else dx->m_pDlgWnd->SetDlgItemInt(id, static_cast<UINT>(value), TRUE);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  if (dx->m_bSaveAndValidate) value = static_cast<int>(dx->m_pDlgWnd->IsDlgButtonChecked(id));
  else dx->m_pDlgWnd->CheckDlgButton(id, static_cast<UINT>(value));
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND combo = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
  // With nothing selected the index is -1, and writing -1 back clears the selection.
  if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0));
  else ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

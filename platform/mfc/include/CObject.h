// Root of the class library's objects: a virtual destructor, no copies, and the runtime class that names the
// object's class and, for classes declared dynamic-creatable, makes new objects of it.
//
//   class CThing : public CObject { DECLARE_DYNCREATE(CThing) };
//   IMPLEMENT_DYNCREATE(CThing, CObject)
//   CObject* made = RUNTIME_CLASS(CThing)->CreateObject();
#pragma once

class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  CObject* (*m_pfnCreateObject)();  // null: not dynamically creatable
  const CRuntimeClass* (*m_pfnGetBaseClass)();

  // A new object of the class, null when the class cannot be made dynamically.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
  // The class registered under that name by IMPLEMENT_DYNCREATE, null when none.
  static const CRuntimeClass* FromName(const char* className);
};

class CObject {
public:
  CObject() = default;
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  virtual ~CObject() = default;

  static const CRuntimeClass classCObject;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* runtimeClass) const;
};

namespace tarvel::mfc {
// Makes FromName find the class (IMPLEMENT_DYNCREATE runs it at load).
bool RegisterRuntimeClass(const CRuntimeClass* runtimeClass);
}  // namespace tarvel::mfc

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

#define DECLARE_DYNAMIC(theClass)                   \
public:                                             \
  static const CRuntimeClass class##theClass;       \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(theClass) \
  DECLARE_DYNAMIC(theClass)         \
  static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(theClass, baseClass, create)                                              \
  const CRuntimeClass theClass::class##theClass = {                                                      \
      #theClass, static_cast<int>(sizeof(theClass)), create,                                             \
      []() -> const CRuntimeClass* { return RUNTIME_CLASS(baseClass); }};                                \
  const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }

#define IMPLEMENT_DYNAMIC(theClass, baseClass) IMPLEMENT_RUNTIMECLASS_(theClass, baseClass, nullptr)

#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                            \
  CObject* theClass::CreateObject() { return new theClass; }                               \
  IMPLEMENT_RUNTIMECLASS_(theClass, baseClass, &theClass::CreateObject)                    \
  static const bool _registered##theClass = tarvel::mfc::RegisterRuntimeClass(RUNTIME_CLASS(theClass));

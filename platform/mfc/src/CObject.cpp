/*
 * Gives objects run-time class information: a chain of CRuntimeClass records linked by base
 * getters, and a mutex-guarded list for finding a class by name.
 */
#include "CObject.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A local static is built on first use, so registration also works from static initialisers that
// run before this file's own.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::vector<const CRuntimeClass*>& Registered() {
  static std::vector<const CRuntimeClass*> classes;
  return classes;
}

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }

bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// A class counts as derived from itself; a null base gives false.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
    if (c == base) return true;
  return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className) {
  if (!className) return nullptr;
  std::lock_guard<std::mutex> guard(Lock());
  // With duplicate names the class registered first is found.
  for (const CRuntimeClass* c : Registered())
    if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
  return nullptr;
}

namespace tarvel::mfc {

bool RegisterRuntimeClass(const CRuntimeClass* runtimeClass) {
  std::lock_guard<std::mutex> guard(Lock());
  Registered().push_back(runtimeClass);
  return true;
}

}  // namespace tarvel::mfc

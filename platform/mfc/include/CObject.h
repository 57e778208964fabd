// Root of the class library's objects: a virtual destructor, no copies.
#pragma once

class CObject {
public:
  CObject() = default;
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  virtual ~CObject() = default;
};

// A name of a mutex or event shared by all programs of the user: lock files in the runtime folder's "objects".
// "<key>.open" is held shared by every program that has the name open; "<key>.state" holds the state (a mutex's
// owner holds it exclusively; an event keeps one byte, '1' when signalled). Locks are flock, so a program that
// dies lets go of all of them.
#pragma once

#include <string>

class SharedName {
public:
  SharedName() = default;
  SharedName(const SharedName&) = delete;
  SharedName& operator=(const SharedName&) = delete;
  ~SharedName();

  // Opens the name for this program; first tells whether no other program had it open. False without a runtime
  // folder (the name then stays within the process).
  bool Create(const char* kind, const std::u16string& name, bool& first);
  // Opens the name only when another program has it open; keeps nothing open otherwise.
  bool OpenExisting(const char* kind, const std::u16string& name);

  bool IsOpen() const { return m_state >= 0; }
  // Tells the waits of other programs to look again.
  void Touch() const;
  int StateFd() const { return m_state; }
  // The runtime folder the name was opened in: waits use it, so they never read the environment again.
  const std::string& RuntimeFolder() const { return m_runtime; }

private:
  bool Open(const char* kind, const std::u16string& name, bool create, bool& first);

  int m_open = -1;
  int m_state = -1;
  std::string m_runtime;
};

// Wakes every wait when a shared object changes, and now and then, while a wait on a shared object is in
// progress: other programs' changes send no signal.
void CountSharedWaiter(int delta);

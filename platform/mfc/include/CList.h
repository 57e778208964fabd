// The class library's doubly linked list. A POSITION names a node; null ends an iteration.
#pragma once

#include <cstddef>
#include <utility>

#include "CObject.h"
#include "WinTypes.h"

// Keeps values in separately allocated nodes joined both ways, so a POSITION stays good until its
// own node is removed. Nodes enter through Link and leave through Unlink, which keep head, tail
// and count in step. A POSITION is the node's address seen as its empty base, and a walk passes it
// to GetNext or GetPrev until it turns null.
struct __POSITION {};
typedef __POSITION* POSITION;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
public:
  // The block size has no effect, since each node is allocated on its own.
  explicit CList(INT_PTR blockSize = 10) { (void)blockSize; }
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }

  TYPE& GetHead() { return m_head->value; }
  const TYPE& GetHead() const { return m_head->value; }
  TYPE& GetTail() { return m_tail->value; }
  const TYPE& GetTail() const { return m_tail->value; }

  // The list must not be empty. The value is moved out first because Unlink deletes the node.
  TYPE RemoveHead() {
    TYPE value = std::move(m_head->value);
    Unlink(m_head);
    return value;
  }
  TYPE RemoveTail() {
    TYPE value = std::move(m_tail->value);
    Unlink(m_tail);
    return value;
  }
  POSITION AddHead(ARG_TYPE value) { return Link(new Node{value, nullptr, m_head}); }
  POSITION AddTail(ARG_TYPE value) { return Link(new Node{value, m_tail, nullptr}); }
  void AddTail(const CList* other) {
    for (Node* n = other->m_head; n; n = n->next) AddTail(n->value);
  }
  void RemoveAll() {
    while (m_head) Unlink(m_head);
  }

  POSITION GetHeadPosition() const { return Pos(m_head); }
  POSITION GetTailPosition() const { return Pos(m_tail); }
  // Moves pos on before returning, so pos must not be null on entry and is null after the tail.
  TYPE& GetNext(POSITION& pos) {
    Node* n = N(pos);
    pos = Pos(n->next);
    return n->value;
  }
  const TYPE& GetNext(POSITION& pos) const {
    Node* n = N(pos);
    pos = Pos(n->next);
    return n->value;
  }
  TYPE& GetPrev(POSITION& pos) {
    Node* n = N(pos);
    pos = Pos(n->prev);
    return n->value;
  }
  TYPE& GetAt(POSITION pos) { return N(pos)->value; }
  const TYPE& GetAt(POSITION pos) const { return N(pos)->value; }
  void SetAt(POSITION pos, ARG_TYPE value) { N(pos)->value = value; }
  void RemoveAt(POSITION pos) { Unlink(N(pos)); }
  // A null pos adds at the head; InsertAfter adds at the tail instead.
  POSITION InsertBefore(POSITION pos, ARG_TYPE value) {
    Node* at = N(pos);
    return at ? Link(new Node{value, at->prev, at}) : AddHead(value);
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE value) {
    Node* at = N(pos);
    return at ? Link(new Node{value, at, at->next}) : AddTail(value);
  }
  // The first node after startAfter (from the head when null) whose value equals value.
  POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
    for (Node* n = startAfter ? N(startAfter)->next : m_head; n; n = n->next)
      if (n->value == value) return Pos(n);
    return nullptr;
  }
  // Walks from the head: index 2 of 3 nodes takes two steps and gives the tail.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= m_count) return nullptr;
    Node* n = m_head;
    while (index--) n = n->next;
    return Pos(n);
  }

private:
  struct Node : __POSITION {
    Node(ARG_TYPE v, Node* p, Node* n) : value(v), prev(p), next(n) {}
    TYPE value;
    Node* prev;
    Node* next;
  };
  static POSITION Pos(Node* n) { return n; }
  // Unchecked cast: p must be null or come from a list of the same type.
  static Node* N(POSITION p) { return static_cast<Node*>(p); }

  // Expects n's own links to be set already. In an empty list both are null, so n becomes head and
  // tail.
  POSITION Link(Node* n) {
    if (n->prev) n->prev->next = n;
    else m_head = n;
    if (n->next) n->next->prev = n;
    else m_tail = n;
    ++m_count;
    return n;
  }
  // Deletes the node, so any POSITION naming it dangles afterwards.
  void Unlink(Node* n) {
    if (n->prev) n->prev->next = n->next;
    else m_head = n->next;
    if (n->next) n->next->prev = n->prev;
    else m_tail = n->prev;
    --m_count;
    delete n;
  }

  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  INT_PTR m_count = 0;
};

// The circular call queue.
#include "announcer/callqueue.h"

#include <utility>

namespace hall {

// Front starts one slot past rear, so the first Enqueue moves rear onto slot 1, the same slot as
// front. This keeps the rule that front is the oldest element and rear the youngest. Old elements
// are not cleared.
void clsQueue::MakeEmpty()
{
    m_maxSize = kCallQueueSize;
    m_front = 1;
    m_rear = 0;
    m_count = 0;
}

// Wraps the last slot back to 0, so with 1024 slots Succ(1023) gives 0.
int16_t clsQueue::Succ(int16_t slot) const
{
    return slot + 1 == m_maxSize ? int16_t{0} : static_cast<int16_t>(slot + 1);
}

// Logical position 0 is the front slot. The modulo wraps past the end, so with front at 1020,
// position 5 is slot 1.
int16_t clsQueue::SlotOf(int16_t position) const
{
    return static_cast<int16_t>((m_front + position) % m_maxSize);
}

// Count rises first, then rear moves and the element is written there. A full queue leaves
// everything untouched.
bool clsQueue::Enqueue(const clsQElem &element)
{
    if (IsFull())
        return false;
    ++m_count;
    m_rear = Succ(m_rear);
    m_elements[m_rear] = element;
    return true;
}

// The new element is written after rear. Then each of the m_count older elements is copied behind
// it, and front moves past each one. For example, A,B becomes X,A,B after two copies. The cost
// grows with the count.
bool clsQueue::FrontEnqueue(const clsQElem &element)
{
    if (IsFull())
        return false;
    m_rear = Succ(m_rear);
    m_elements[m_rear] = element;
    // Rotate every older element behind the new one, so the new one ends up oldest.
    for (int16_t i = 0; i < m_count; ++i) {
        m_rear = Succ(m_rear);
        m_elements[m_rear] = m_elements[m_front];
        m_front = Succ(m_front);
    }
    ++m_count;
    return true;
}

// An empty queue is left as it is.
void clsQueue::Dequeue()
{
    if (IsEmpty())
        return;
    --m_count;
    m_front = Succ(m_front);
}

std::optional<clsQElem> clsQueue::Front() const
{
    if (IsEmpty())
        return std::nullopt;
    return m_elements[m_front];
}

std::optional<clsQElem> clsQueue::FrontAndDequeue()
{
    if (IsEmpty())
        return std::nullopt;
    --m_count;
    clsQElem element = m_elements[m_front];
    m_front = Succ(m_front);
    return element;
}

// The walk keeps its own slot and remaining count, apart from front and m_count. EnumNext goes on
// from where this left it.
std::optional<clsQElem> clsQueue::EnumFirst()
{
    if (m_count < 1)
        return std::nullopt;
    m_enumSlot = m_front;
    m_enumLeft = static_cast<int16_t>(m_count - 1);
    const clsQElem element = m_elements[m_enumSlot];
    m_enumSlot = Succ(m_enumSlot);
    return element;
}

std::optional<clsQElem> clsQueue::EnumNext()
{
    if (m_enumLeft < 1)
        return std::nullopt;
    --m_enumLeft;
    const clsQElem element = m_elements[m_enumSlot];
    m_enumSlot = Succ(m_enumSlot);
    return element;
}

std::optional<clsQElem> clsQueue::MoveUp(int16_t p)
{
    // Valid p is 1..count-1. For A,B,C, MoveUp(2) gives A,C,B and returns B.
    if (p <= 0 || p >= m_count || m_count <= 1)
        return std::nullopt;
    std::swap(m_elements[SlotOf(p)], m_elements[SlotOf(static_cast<int16_t>(p - 1))]);
    return m_elements[SlotOf(p)];
}

std::optional<clsQElem> clsQueue::MoveDown(int16_t p)
{
    // Valid p is 0..count-2. For A,B,C, MoveDown(0) gives B,A,C and returns B.
    if (p < 0 || p >= m_count - 1 || m_count < 2)
        return std::nullopt;
    std::swap(m_elements[SlotOf(p)], m_elements[SlotOf(static_cast<int16_t>(p + 1))]);
    return m_elements[SlotOf(p)];
}

} // namespace hall

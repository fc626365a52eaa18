// The announcer's queue of calls: a bounded circular queue of 1024 elements, each holding
// one AnnounceCode (8 hex digits: ticket, then counter). Producers append; the scheduler
// takes the oldest. A full queue refuses further calls. Plain values, no I/O.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

namespace hall {

// One queued call. The announcer uses Data2 only.
struct clsQElem
{
    int16_t value = 0;
    int16_t id = 0;
    int16_t Data1 = 0;
    QByteArray Data2; // the AnnounceCode

    friend bool operator==(const clsQElem &, const clsQElem &) = default;
};

inline constexpr int16_t kCallQueueSize = 1024;

class clsQueue
{
public:
    clsQueue() { MakeEmpty(); }

    bool IsEmpty() const { return m_count == 0; }
    bool IsFull() const { return m_count == m_maxSize; }
    void MakeEmpty();
    int16_t Succ(int16_t slot) const;

    // False, and nothing changed, when full.
    bool Enqueue(const clsQElem &element);
    // The element becomes the oldest. False when full.
    bool FrontEnqueue(const clsQElem &element);
    void Dequeue();
    std::optional<clsQElem> Front() const;
    std::optional<clsQElem> FrontAndDequeue();
    int16_t Count() const { return m_count; }

    // Walk from the oldest: EnumFirst, then EnumNext until it gives nothing.
    std::optional<clsQElem> EnumFirst();
    std::optional<clsQElem> EnumNext();

    // Swap the element at logical position p (0 = oldest) with its elder (MoveUp) or its
    // younger neighbour (MoveDown) and give the one now at p; nothing at the ends.
    std::optional<clsQElem> MoveUp(int16_t p);
    std::optional<clsQElem> MoveDown(int16_t p);

private:
    int16_t SlotOf(int16_t position) const;

    int16_t m_maxSize = kCallQueueSize;
    int16_t m_front = 1;
    int16_t m_rear = 0;
    int16_t m_count = 0;
    int16_t m_enumSlot = 0;
    int16_t m_enumLeft = 0;
    std::array<clsQElem, kCallQueueSize> m_elements;
};

} // namespace hall

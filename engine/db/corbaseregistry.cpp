// The list of Corbase.mdb connections that a restore closes and opens again.
#include "engine/db/corbaseregistry.h"

#include <QtGlobal>

#include <algorithm>

namespace hall {

CorbaseRegistry::~CorbaseRegistry()
{
    // Every member must have left before the registry goes.
    Q_ASSERT(m_members.empty());
}

void CorbaseRegistry::Join(CorbaseMember &member)
{
    // Joining twice still lists the member once.
    const auto found = std::find_if(m_members.begin(), m_members.end(),
                                    [&member](const Entry &e) { return e.member == &member; });
    if (found == m_members.end())
        m_members.push_back({&member, false});
}

void CorbaseRegistry::Leave(CorbaseMember &member)
{
    // Leaving when not a member changes nothing.
    std::erase_if(m_members, [&member](const Entry &e) { return e.member == &member; });
}

void CorbaseRegistry::CloseAll()
{
    for (Entry &entry : m_members) {
        // The flag is set afresh for every member, so a member already closed is not reopened
        // later.
        entry.closedByUs = entry.member->IsCorbaseOpen();
        if (entry.closedByUs)
            entry.member->CloseCorbase();
    }
}

bool CorbaseRegistry::ReopenAll()
{
    bool all = true;
    for (Entry &entry : m_members) {
        if (!entry.closedByUs)
            continue;
        // The flag is cleared before the attempt, so a failed member is not retried by a later
        // ReopenAll.
        entry.closedByUs = false;
        // One failure does not stop the others from being reopened.
        if (!entry.member->ReopenCorbase())
            all = false;
    }
    return all;
}

} // namespace hall

// The connections this program holds to the configuration database file Corbase.mdb. A
// restore replaces that file: it closes every connection listed here first and opens the
// same ones again afterwards, so no connection reads a file replaced under it and none
// keeps a journal of the old file. No file or query here.
#pragma once

#include <vector>

namespace hall {

// One holder of a connection to Corbase.mdb (the statistics window's, a tool's).
class CorbaseMember
{
public:
    virtual ~CorbaseMember() = default;
    virtual bool IsCorbaseOpen() const = 0;
    virtual void CloseCorbase() = 0;
    // Opens the connection again on the same file; false, logged by the member, when it
    // cannot.
    virtual bool ReopenCorbase() = 0;
};

// The start routine owns one and hands it to every holder, which joins for as long as it
// holds its connection: a member must leave before it is destroyed.
class CorbaseRegistry
{
public:
    CorbaseRegistry() = default;
    ~CorbaseRegistry();
    CorbaseRegistry(const CorbaseRegistry &) = delete;
    CorbaseRegistry &operator=(const CorbaseRegistry &) = delete;

    void Join(CorbaseMember &member);
    void Leave(CorbaseMember &member);
    int MemberCount() const { return int(m_members.size()); }

    // Closes every member whose connection is open and remembers which.
    void CloseAll();
    // Opens again what CloseAll closed; false when any of them could not be opened.
    bool ReopenAll();

private:
    struct Entry
    {
        CorbaseMember *member = nullptr;
        bool closedByUs = false;
    };
    std::vector<Entry> m_members;
};

} // namespace hall

// What the engine needs of the program around it, as small interfaces: the main window's
// object map and progress bar, the client server's network link, the announcer's dispatch
// the hook for a rebuild of the tables and the daily power-off. A window or adapter implements
// each; the start routine hands them to the engine (EngineSeams); tests pass a fake or nothing
// (nullptr means: nobody is there, nothing is shown or sent).
#pragma once

#include "engine/queue/queueobject.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>

namespace hall {

// The object map of the main window.
class ObjectMapView
{
public:
    virtual ~ObjectMapView() = default;
    // Writes a unit's latest contents on its picture: counters and dispensers pass the
    // ticket number (negative when the unit shows a blank or a message) and no text; main
    // displays pass 0 and their information text.
    virtual void UpdateQObjectView(int16_t index, DeviceType type, int16_t ticket,
                                   const QByteArray &text) = 0;
    // Draws a unit's indicator: online, a status change not yet shown, its status byte.
    virtual void DrawQObjectStatus(int16_t index, DeviceType type, bool alive, bool changed,
                                   uint8_t status) = 0;
};

// The progress bar the main window shows while the units are initialised.
class InitProgressView
{
public:
    virtual ~InitProgressView() = default;
    virtual void presetGauge(int16_t first, int16_t last) = 0;
    virtual void UpdateGauge(int16_t position) = 0;
    virtual void closeGauge() = 0;
};

// The networked clients, reached by workstation number (the d_Number of their object)
// through the client server. Nothing here waits: a send is one written message.
class NetworkLink
{
public:
    virtual ~NetworkLink() = default;
    // `letters` + `data` as one message to the client registered under the number; false
    // when none is.
    virtual bool NetSendCommand(int16_t workstation, const QByteArray &letters,
                                const QByteArray &data) = 0;
    // "l" + text to the main-display PC of object `objectIdx`.
    virtual bool SendInfoMainLCD(int16_t objectIdx, const QByteArray &text) = 0;
    // The queue details to the client registered under the number; nothing when none.
    virtual void SendQueueDetailsStatusByWks(int16_t workstation) = 0;
    // Asks the network hub of object `objectIdx` for its members' status.
    virtual void RequestHUBStatus(int16_t objectIdx) = 0;
    // Tells the kiosks whether issuing is inhibited now.
    virtual void SendTDTXSchedulers() = 0;
};

// Hands the calls waiting in AnnounceRing to the announcers; the engine calls it after
// every unit it serves. It runs outside any wait and must not start one.
class AnnouncementSink
{
public:
    virtual ~AnnouncementSink() = default;
    virtual void DispatchAnnouncements() = 0;
};

// Tells when the tables were rebuilt from the database (the daily renew, a reload of the
// configuration): the client server links its clients to the new objects again, the main
// window rebuilds its grids. Listeners connect to Rebuilt with themselves as the context,
// so a window that closes leaves with its connection; they run in the order they connected.
class TablesRebuiltHook final : public ::QObject
{
    Q_OBJECT

public:
    void Fire() { emit Rebuilt(); }

signals:
    void Rebuilt();
};

// The seams of one engine. The pointed-to objects must outlive the engine.
struct EngineSeams
{
    ObjectMapView *objectMap = nullptr;
    InitProgressView *progress = nullptr;
    NetworkLink *network = nullptr;
    AnnouncementSink *announcer = nullptr;
    TablesRebuiltHook tablesRebuilt;
    // Ends the queue work and powers the PC off (the daily power-off of the schedule
    // check). It sets Terminate; the pass that called it touches nothing afterwards.
    std::function<void()> shutdownPC;
};

} // namespace hall

// The rules and messages of the queue configuration window, callable without a window:
// adding a service-counter link, Build Auto's plan and the Order of a row added by hand,
// and the reload of the running engine after the window reported changes.
#pragma once

#include "engine/db/setupedits.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace hall {

class Database;
struct ProgramProfile;
struct QueueEngine;

// The window's fixed texts.
namespace setuptext {
inline const QString kCaption = QStringLiteral("Setup Queue System");
inline const QString kRestart = QStringLiteral("Please re-start program to update new changes.");
inline const QString kEmptyQuestion =
    QStringLiteral("Are you sure You want to delete all database?");
inline const QString kSelectBoth = QStringLiteral("Must Select Service and Counter in Lists!");
inline const QString kAssigned = QStringLiteral("Counter was assigned. ");
inline const QString kRemoveAllQuestion =
    QStringLiteral("Are you sure to remove all counter from List ?");
inline const QString kClearPlanQuestion =
    QStringLiteral("Are you sure you want to delete all scan list?");
inline const QString kBuildAutoQuestion =
    QStringLiteral("This will delete all scan list. Do you want to continue?");
// Failures the window reports (the routine's log line holds the driver's text).
inline const QString kEmptyFailed =
    QStringLiteral("The database could not be emptied. Nothing was deleted.");
inline const QString kLinkFailed = QStringLiteral("The service-counter link could not be saved.");
inline const QString kRemoveFailed = QStringLiteral("The link could not be removed.");
inline const QString kPriorityFailed = QStringLiteral("The priority could not be saved.");
inline const QString kPlanFailed = QStringLiteral("The scan plan could not be changed.");
inline const QString kDeleteFailed = QStringLiteral("The row could not be deleted.");
inline const QString kDeleteQuestion = QStringLiteral("Delete the selected row?");
inline const QString kLoadFailed =
    QStringLiteral("Some lists could not be read from the database. See the log.");
// The configuration program's window.
inline const QString kNotThisType = QStringLiteral("Could not add this type to service.");
inline const QString kNotRefreshed =
    QStringLiteral("Database not refresh, please restart application");
} // namespace setuptext

// What the window does by the rules of the program that shows it. The defaults are the
// main program's; the configuration program's window (MakeQueueWindowRules of its
// profile) has four tabs and works on the bus devices only.
struct QueueWindowRules
{
    // The "Service Priority" tab, the by-counter view of the links.
    bool priorityTab = true;
    // The configuration program's grid columns: every id shown, "Active" as "Yes"/"No",
    // no ticket limit, forward list or voice columns.
    bool configColumns = false;
    // Only counter units (d_Type 0) can be linked to a service.
    bool linkCountersOnly = false;
    // The plan as the configuration program keeps it: every row shown, also those behind a
    // hub; a device added by hand at its own number; Build Auto takes every device.
    bool planEveryDevice = false;
    // The directions grid: counter units (d_Type 0) and bus main displays (d_Type 2) only.
    bool busDirectionsOnly = false;
    // The HUB tab: bus hubs only, and as available the objects whose d_HubId is 0.
    bool busHubsOnly = false;
};
QueueWindowRules MakeQueueWindowRules(const ProgramProfile &profile);

// "Are you sure to remove counter '<name>' from List ?"
QString RemoveCounterQuestion(const QString &counterName);

enum class AddLinkOutcome { Added, NoSelection, AlreadyAssigned, Failed };

// Links counter `dId` to service `qId` (ids below 1 mean no selection; nothing is
// written then).
AddLinkOutcome AddServiceCounter(Database &db, int32_t qId, int32_t dId);
// The message of an outcome; empty for Added.
QString AddLinkOutcomeText(AddLinkOutcome outcome);

// Build Auto's plan: blocks of the dispensers followed by up to seven other units, the
// last block possibly shorter, Orders counting from 1. No other unit: an empty plan.
std::vector<ScanPlanEntry> BuildAutoScanOrder(const std::vector<int32_t> &dispensers,
                                              const std::vector<int32_t> &others);
// Replaces the scan plan with Build Auto's plan over the Display table; false (logged)
// when reading or writing fails, which leaves the plan as it was.
bool BuildAutoScanPlan(Database &db);

// The configuration program's Build Auto: every device, whatever its type or hub, in the
// order the devices were stored, with Orders 1 to n; one transaction for the plan.
bool BuildScanPlanFromDevices(Database &db);

// The Order of a unit added by hand: the selected plan row's Order when there is one,
// else the unit's own number.
int32_t AddedScanRowOrder(const QVariant &selectedOrder, int32_t deviceNumber);

// After the window closed with ConfigChanged set: the service settings (ReloadServices)
// and the queue objects with their links, hub members and scan plan (ReloadQObjects) into
// the running engine by its program's rules, its tickets staying where they wait; the
// "tables rebuilt" hook fires once the objects are in. `unknownServices`, when given,
// counts the enabled services the engine has not loaded, which only a restart brings in.
// False (logged) when a table could not be read: that table is as it was, so the caller
// should say so and may try again.
bool ReloadEngineConfig(QueueEngine &e, int16_t *unknownServices = nullptr);

} // namespace hall

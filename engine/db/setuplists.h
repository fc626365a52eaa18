// The lists of the queue configuration window, read whole into copies: the links of a
// service, the counters and the services of one counter, the scan plan and the device
// list, the units Build Auto plans, and the hubs with the objects behind them or behind
// none. Each returns false (logged) when its query fails,
// so an empty list always means "no rows".
#pragma once

#include <QSqlRecord>

#include <cstdint>
#include <vector>

namespace hall {

class Database;

// Links of service `qId`: ID, q_Id, q_Name, d_Id, d_Address, d_name, in link order.
bool ReadServiceLinks(Database &db, int32_t qId, std::vector<QSqlRecord> &rows);

// Counter units and software counters (d_Type 0 or 6): d_Id, d_Number, d_Address, d_name,
// d_On, d_Type, in d_Id order.
bool ReadCounterList(Database &db, std::vector<QSqlRecord> &rows);

// The services linked to counter `dId`: ID (the link), d_Id, q_Id, q_priority, q_Number,
// q_Name, in link order.
bool ReadCounterServices(Database &db, int32_t dId, std::vector<QSqlRecord> &rows);

// The polled plan (rows not behind a hub; with `behindHubs` every row) with its units: ID,
// d_Id, d_name, d_Number, d_Address, Order, Notes, in Order (then ID).
bool ReadScanPlanView(Database &db, std::vector<QSqlRecord> &rows, bool behindHubs = false);

// Every device of every type: d_Id, d_Number, d_Address, d_name, d_On, d_Type, in d_Id
// order.
bool ReadDeviceList(Database &db, std::vector<QSqlRecord> &rows);

// The d_Id of every ticket dispenser (d_Type 1 or 5) and of every other unit Build Auto
// plans (counter units, bus main displays and bus hubs: d_Type 0, 2, 3), each in d_Id
// order, so both engines give the same plan.
bool ReadScanUnits(Database &db, std::vector<int32_t> &dispensers, std::vector<int32_t> &others);

// The hubs (d_Type 3 or 10; with `busOnly` 3): d_Id, d_Number, d_Address, d_name, d_On,
// d_Type, in d_Id order.
bool ReadHubList(Database &db, std::vector<QSqlRecord> &rows, bool busOnly = false);
// Every object that is no bus hub and sits behind no hub (d_HubId 0 or NULL; with `busOnly`
// d_HubId 0, as the configuration program tests it), whatever its kind: the same columns,
// in d_Id order.
bool ReadHubFreeObjects(Database &db, std::vector<QSqlRecord> &rows, bool busOnly = false);
// The objects behind hub `hubId`: d_Id, d_Address, d_name, d_Number, in d_Id order.
bool ReadHubMembers(Database &db, int32_t hubId, std::vector<QSqlRecord> &rows);

} // namespace hall

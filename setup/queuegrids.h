// The grids of the configuration windows: the model of each list and the columns it shows
// (captions, kinds, colours, what may be edited). The queue configuration window's, the
// service weights', the counter messages' and the operator list's.
#pragma once

#include "setup/gridproxy.h"

#include <vector>

class QObject;
class QSqlTableModel;

namespace hall {

class Database;
class RecordsModel;
class SetupTableModel;

// A table or column name of dbnames.h as a field name of a model.
inline QString Field(const char *name)
{
    return QString::fromLatin1(name);
}

// The device types as the devices grid names them, and as the priority tab's counter list
// names them.
ValueList DeviceTypeNames();
ValueList CounterTypeNames();
// The bus devices the configuration program's devices grid names.
ValueList BusDeviceTypeNames();

// The source columns a grid shows, in the order shown; it hides every other.
using ShownColumns = std::vector<int>;

// Services (table Queue, in q_Number order) and devices (table Display, in d_Id order).
SetupTableModel *MakeServicesModel(Database &db, ::QObject *parent);
SetupTableModel *MakeDevicesModel(Database &db, ::QObject *parent);
// The lists read whole (engine/db/setuplists.h gives their rows).
RecordsModel *MakeLinksModel(::QObject *parent);
RecordsModel *MakeCounterListModel(::QObject *parent);
RecordsModel *MakeCounterServicesModel(::QObject *parent);
RecordsModel *MakeScanPlanModel(::QObject *parent);
RecordsModel *MakeDeviceListModel(::QObject *parent);
// The hubs, the objects behind no hub, and the objects behind one hub.
RecordsModel *MakeHubListModel(::QObject *parent);
RecordsModel *MakeHubFreeObjectsModel(::QObject *parent);
RecordsModel *MakeHubMembersModel(::QObject *parent);

// Give `proxy` the columns of a grid over `model`. "Series" is shown only with [options]
// MultiTicketSeries on. With `configColumns` the configuration program's columns: the ids
// shown, "Active" as "Yes"/"No", no ticket limit, forward list or voice settings.
ShownColumns DescribeServicesGrid(GridProxy &proxy, const QSqlTableModel &model,
                                  bool multiTicketSeries, bool configColumns = false);
ShownColumns DescribeDevicesGrid(GridProxy &proxy, const QSqlTableModel &model,
                                 bool configColumns = false);
ShownColumns DescribeLinksGrid(GridProxy &proxy, const RecordsModel &model,
                               bool configColumns = false);
ShownColumns DescribeCounterListGrid(GridProxy &proxy, const RecordsModel &model);
ShownColumns DescribeCounterServicesGrid(GridProxy &proxy, const RecordsModel &model);
ShownColumns DescribeScanPlanGrid(GridProxy &proxy, const RecordsModel &model,
                                  bool configColumns = false);
ShownColumns DescribeDeviceListGrid(GridProxy &proxy, const RecordsModel &model);
ShownColumns DescribeHubListGrid(GridProxy &proxy, const RecordsModel &model);
ShownColumns DescribeHubFreeObjectsGrid(GridProxy &proxy, const RecordsModel &model,
                                        bool configColumns = false);
ShownColumns DescribeHubMembersGrid(GridProxy &proxy, const RecordsModel &model);

// The services grid of the weights window: the services grid's columns, only the delay and
// the weight editable.
ShownColumns DescribeWeightsGrid(GridProxy &proxy, const QSqlTableModel &model);

// The counter messages (table Message, in ID order): the number read-only, the text edited
// as Unicode and stored as VNI bytes.
SetupTableModel *MakeMessagesModel(Database &db, ::QObject *parent);
ShownColumns DescribeMessagesGrid(GridProxy &proxy, const QSqlTableModel &model);

// The operators as ReadOperators (engine/db/users.h) gives them, with `descriptions` with
// the description column "User Descripion" (so spelt in the later build).
RecordsModel *MakeOperatorsModel(::QObject *parent, bool descriptions = false);
ShownColumns DescribeOperatorsGrid(GridProxy &proxy, const RecordsModel &model);

} // namespace hall

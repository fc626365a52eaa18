// Models and column columns of the queue configuration window's grids.
#include "setup/queuegrids.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/users.h"
#include "setup/recordsmodel.h"
#include "setup/serviceweights.h"
#include "setup/setuptablemodel.h"

#include <QSqlTableModel>

#include <limits>

namespace hall {

namespace {

using Kind = GridColumn::Kind;

constexpr int kMaxSeries = 9999;                               // four digits
constexpr int kMaxInt16 = std::numeric_limits<int16_t>::max(); // the engine keeps 16 bits
constexpr int kMaxByte = 255;    // button codes and bus addresses are single bytes
constexpr int kMaxPriority = 63; // the engine's highest priority level
// Text colours of the counter list's name column, the counter services' name column and the
// priority column.
const QColor kCounterNameColour(0, 0, 127);
const QColor kServiceNameColour(0, 96, 96);
const QColor kPriorityColour(255, 0, 0);
const QColor kWeightBackground(255, 192, 192); // the weights window's two editable columns

// Each helper below copies a description and changes one part of it, so they nest, e.g.
// Ranged(Shaded(Col(...), true), 0, kMaxByte).
GridColumn Col(const char *caption, Kind kind, bool editable = false)
{
    GridColumn column;
    column.caption = QString::fromLatin1(caption);
    column.kind = kind;
    column.editable = editable;
    return column;
}

// Shaded also sets centred, to false unless told otherwise, so a centred flag set before Shaded is
// cleared; centring is therefore passed here.
GridColumn Shaded(GridColumn column, bool centred = false)
{
    column.shaded = true;
    column.centred = centred;
    return column;
}

// maxBytes limits only Text and VniText columns, and counts stored bytes (GridProxy::Fits).
GridColumn Limited(GridColumn column, int maxBytes)
{
    column.maxBytes = maxBytes;
    return column;
}

// The range is only stored in the description for the editor to use; GridProxy::setData does not
// check it.
GridColumn Ranged(GridColumn column, int lo, int hi)
{
    column.minValue = lo;
    column.maxValue = hi;
    return column;
}

GridColumn Coloured(GridColumn column, QColor colour)
{
    column.textColour = colour;
    return column;
}

GridColumn Backed(GridColumn column, QColor background)
{
    column.background = background;
    return column;
}

GridColumn Choice(const char *caption, ValueList choices, bool editable)
{
    GridColumn column = Col(caption, Kind::Choice, editable);
    column.choices = std::move(choices);
    return column;
}

// A name of dbnames.h double-quoted, for a clause the table model adds to its statement.
QString Quoted(const char *name)
{
    // The double quotes make the database read the name as an identifier exactly as Field gives
    // it, inside the ORDER BY clauses below.
    return QLatin1Char('"') + Field(name) + QLatin1Char('"');
}

RecordsModel *Records(std::initializer_list<const char *> fields, ::QObject *parent)
{
    QStringList names;
    // The field names go to RecordsModel in the order listed.
    for (const char *field : fields)
        names << QString::fromLatin1(field);
    return new RecordsModel(names, parent);
}

// Gives each named field its desc; the shown ones, in the order given, are returned.
template <typename Model> class ColumnList
{
public:
    // Proxy and model are both held by reference, so a ColumnList must not outlive them; each one
    // here is a local of its describing function.
    ColumnList(GridProxy &proxy, const Model &model) : m_proxy(proxy), m_model(model) {}
    ColumnList &Show(const char *field, GridColumn desc)
    {
        // Set returns the model's fieldIndex, so a field the model lacks (a negative index) gets
        // no description and is not listed.
        const int column = Set(field, std::move(desc));
        if (column >= 0)
            m_shown.push_back(column);
        return *this;
    }
    ColumnList &Hide(const char *field, GridColumn desc)
    {
        // Hide still gives the column its description, so any use of that column through the proxy
        // is converted and limited the same way; only the list of shown columns leaves it out.
        Set(field, std::move(desc));
        return *this;
    }
    // Shows a column of the proxy's own (GridProxy::SetExtraColumns).
    ColumnList &ShowExtra(int column)
    {
        // The proxy column is added as given, without checking it against the model.
        m_shown.push_back(column);
        return *this;
    }
    ShownColumns Shown() const { return m_shown; }

private:
    int Set(const char *field, GridColumn desc)
    {
        // Columns are found by field name, so the grid descriptions do not depend on each model's
        // column order.
        const int column = m_model.fieldIndex(Field(field));
        if (column >= 0)
            m_proxy.SetColumn(column, std::move(desc));
        return column;
    }

    GridProxy &m_proxy;
    const Model &m_model;
    ShownColumns m_shown;
};

// The read-only lists of devices: the name (shaded), the number, the address, whether it is
// active, and its d_Id (hidden unless told).
struct DeviceRowsGrid
{
    // Caption of the name column.
    const char *name;
    // Whether the Address column is shown.
    bool address;
    // Whether d_On is shown.
    bool active;
    // Caption of the d_Id column.
    const char *id;
    bool idShown = false;
    // Shows d_On as a Yes/No choice instead of a check box.
    bool activeAsYesNo = false;
};

ValueList YesNoNames()
{
    // Stored codes 0 and 1, the same values a check column writes.
    return {{0, QStringLiteral("No")}, {1, QStringLiteral("Yes")}};
}

GridColumn Active(bool yesNo, bool editable = false)
{
    // The configuration program's grids show the active flag as a Yes/No choice and the others as
    // a check box; both store 0 or 1.
    return yesNo ? Choice("Active", YesNoNames(), editable) : Col("Active", Kind::Check, editable);
}

ShownColumns DescribeDeviceRows(GridProxy &proxy, const RecordsModel &model,
                                const DeviceRowsGrid &grid)
{
    ColumnList columns(proxy, model);
    // Name and number are always shown, then address and active when asked, then the id, always
    // last.
    columns.Show(col::d_name, Shaded(Col(grid.name, Kind::VniText)))
        .Show(col::d_Number, Col("Number", Kind::Number));
    if (grid.address)
        columns.Show(col::d_Address, Col("Address", Kind::Number));
    if (grid.active)
        columns.Show(col::d_On, Active(grid.activeAsYesNo));
    // The id column is described even when hidden, so it keeps its caption and kind.
    const GridColumn id = Col(grid.id, Kind::Number);
    if (grid.idShown)
        columns.Show(col::d_Id, id);
    else
        columns.Hide(col::d_Id, id);
    return columns.Shown();
}

} // namespace

ValueList DeviceTypeNames()
{
    // The codes are the stored d_Type values, which the devices grid shows by name.
    return {{0, QStringLiteral("Counter")},     {1, QStringLiteral("Printer Pavon")},
            {2, QStringLiteral("MainDisplay")}, {3, QStringLiteral("Hub")},
            {4, QStringLiteral("LCD")},         {5, QStringLiteral("Printer Kamsor")},
            {6, QStringLiteral("Terminal")},    {7, QStringLiteral("Touch Kiosk")},
            {8, QStringLiteral("GSM Modem")},   {9, QStringLiteral("Tellvar")},
            {10, QStringLiteral("SoftHUB")}};
}

ValueList BusDeviceTypeNames()
{
    // Only codes 0 to 3 have names here; a d_Type above 3 shows as its number, because GridProxy
    // falls back to the value.
    return {{0, QStringLiteral("Counter")},
            {1, QStringLiteral("Printer")},
            {2, QStringLiteral("Display")},
            {3, QStringLiteral("Hub")}};
}

ValueList CounterTypeNames()
{
    // The same codes as DeviceTypeNames, with the shorter names used by the read-only counter
    // list.
    return {{0, QStringLiteral("Counter")},     {1, QStringLiteral("Printer")},
            {2, QStringLiteral("MainDisplay")}, {3, QStringLiteral("Hub")},
            {4, QStringLiteral("LCD")},         {5, QStringLiteral("Kamsor")},
            {6, QStringLiteral("Terminal")},    {7, QStringLiteral("Kiosk")},
            {8, QStringLiteral("GSm Modem")},   {9, QStringLiteral("Tellvar")},
            {10, QStringLiteral("SoftHUB")}};
}

SetupTableModel *MakeServicesModel(Database &db, ::QObject *parent)
{
    // Services are ordered by q_Number with rows that have no number first, and by q_Id among
    // equal numbers.
    auto *model = new SetupTableModel(
        db, Field(tbl::Queue),
        QStringLiteral("ORDER BY %1 NULLS FIRST, %2").arg(Quoted(col::q_Number), Quoted(col::q_Id)),
        parent);
    // A new service row starts with q_On 1, q_route 0 and q_disablenewticket 0.
    model->SetNewRowValues(
        {{Field(col::q_On), 1}, {Field(col::q_route), 0}, {Field(col::q_disablenewticket), 0}});
    return model;
}

SetupTableModel *MakeDevicesModel(Database &db, ::QObject *parent)
{
    auto *model = new SetupTableModel(db, Field(tbl::Display),
                                      QStringLiteral("ORDER BY %1").arg(Quoted(col::d_Id)), parent);
    // A new device row starts with d_On 1, d_Type 0 (Counter in both type lists), d_VoiceLocal 1
    // and d_HubId 0.
    model->SetNewRowValues({{Field(col::d_On), 1},
                            {Field(col::d_Type), 0},
                            {Field(col::d_VoiceLocal), 1},
                            {Field(col::d_HubId), 0}});
    return model;
}

RecordsModel *MakeLinksModel(::QObject *parent)
{
    return Records({col::ID, col::q_Id, col::q_Name, col::d_Id, col::d_Address, col::d_name},
                   parent);
}

RecordsModel *MakeCounterListModel(::QObject *parent)
{
    return Records({col::d_Id, col::d_Number, col::d_Address, col::d_name, col::d_On, col::d_Type},
                   parent);
}

RecordsModel *MakeCounterServicesModel(::QObject *parent)
{
    return Records({col::ID, col::d_Id, col::q_Id, col::q_priority, col::q_Number, col::q_Name},
                   parent);
}

RecordsModel *MakeScanPlanModel(::QObject *parent)
{
    return Records(
        {col::ID, col::d_Id, col::d_name, col::d_Number, col::d_Address, col::Order, col::Notes},
        parent);
}

RecordsModel *MakeDeviceListModel(::QObject *parent)
{
    // The device list, hub list and hub free objects use the counter list's fields; only their
    // grid descriptions differ.
    return MakeCounterListModel(parent);
}

RecordsModel *MakeHubListModel(::QObject *parent)
{
    return MakeCounterListModel(parent);
}

RecordsModel *MakeHubFreeObjectsModel(::QObject *parent)
{
    return MakeCounterListModel(parent);
}

RecordsModel *MakeHubMembersModel(::QObject *parent)
{
    // This model has no d_On or d_Type, and DescribeHubMembersGrid asks for neither.
    return Records({col::d_Id, col::d_Address, col::d_name, col::d_Number}, parent);
}

ShownColumns DescribeServicesGrid(GridProxy &proxy, const QSqlTableModel &model,
                                  bool multiTicketSeries, bool configColumns)
{
    ColumnList columns(proxy, model);
    const GridColumn id = Col("ID", Kind::Number);
    // q_Id is shown only in the configuration program's grid; otherwise it is described but
    // hidden.
    if (configColumns)
        columns.Show(col::q_Id, id);
    else
        columns.Hide(col::q_Id, id);
    columns
        .Show(col::q_Name,
              Limited(Shaded(Col("Service Name", Kind::VniText, true)), kServiceTextSize))
        .Show(col::q_Number, Ranged(Shaded(Col("Number", Kind::Number, true), true), 0, kMaxInt16))
        .Show(col::q_Description,
              Limited(Col("Description", Kind::VniText, true), kServiceTextSize));
    const GridColumn series =
        Ranged(Shaded(Col("Series", Kind::Number, true), true), 0, kMaxSeries);
    // The Series column is shown only when more than one ticket series is in use.
    if (multiTicketSeries)
        columns.Show(col::q_Series, series);
    else
        columns.Hide(col::q_Series, series);
    const GridColumn limit = Shaded(Col("NumTickets", Kind::Number, true));
    // NumTickets, and Fwd To below, work the other way round: they are shown in the setup grid and
    // hidden in the configuration program's grid.
    if (configColumns)
        columns.Hide(col::q_Limit, limit);
    else
        columns.Show(col::q_Limit, limit);
    columns
        .Show(col::q_Button, Ranged(Shaded(Col("Button", Kind::Number, true), true), 0, kMaxByte))
        .Show(col::q_On, Shaded(Active(configColumns, true)))
        .Show(col::q_route, Ranged(Shaded(Col("Route To", Kind::Number, true)), 0, kMaxInt16));
    const GridColumn next = Limited(Shaded(Col("Fwd To", Kind::Text, true)), kServiceListSize);
    if (configColumns)
        columns.Hide(col::q_Next, next);
    else
        columns.Show(col::q_Next, next);
    // Delay and Weight stay hidden in this grid; DescribeWeightsGrid is where they are edited.
    columns.Hide(col::q_Delay, Shaded(Col("DelayTime(s)", Kind::Number, true)))
        .Hide(col::q_Weight, Shaded(Col("Weight", Kind::Number, true)))
        .Show(col::q_Notes, Limited(Col("Notes", Kind::VniText, true), kServiceTextSize));
    if (configColumns) {
        // The configuration program's grid ends on its key again, under its field name.
        proxy.SetExtraColumns({{Col("q_Id", Kind::Number), model.fieldIndex(Field(col::q_Id))}});
        // ExtraColumnIndex(0) equals the source's column count; for a model with 14 fields, the
        // extra column is proxy column 14.
        columns.ShowExtra(proxy.ExtraColumnIndex(0));
    }
    return columns.Shown();
}

ShownColumns DescribeDevicesGrid(GridProxy &proxy, const QSqlTableModel &model, bool configColumns)
{
    ColumnList columns(proxy, model);
    // The configuration program offers only the four bus type names; the setup grid offers all
    // eleven.
    columns.Show(col::d_name, Shaded(Col("Counter Name", Kind::VniText, true)))
        .Show(col::d_Number, Ranged(Shaded(Col("Number", Kind::Number, true), true), 0, kMaxInt16))
        .Show(col::d_Address, Ranged(Shaded(Col("Address", Kind::Number, true), true), 0, kMaxByte))
        .Show(col::d_Type,
              Shaded(Choice("Type", configColumns ? BusDeviceTypeNames() : DeviceTypeNames(), true),
                     true))
        .Show(col::d_On, Shaded(Active(configColumns, true), true));
    const GridColumn id = Col("d_Id", Kind::Number);
    if (configColumns) {
        // The configuration program keeps no voice settings of its own.
        // Its "Notes" names d_Description, a field the table has never had: it stays empty.
        proxy.SetExtraColumns({{Col("Notes", Kind::Text), -1}});
        // The voice fields are hidden, and d_Id is shown last, after Notes.
        columns.Hide(col::d_VoiceLocal, Col("LocalVoice", Kind::Check))
            .Hide(col::d_VoicerId, Col("VoicerName", Kind::Text))
            .ShowExtra(proxy.ExtraColumnIndex(0))
            .Show(col::d_Id, id);
        return columns.Shown();
    }
    // Outside the configuration program, the voice fields are shown and editable, VoicerName is
    // limited to kVoicerNameSize bytes, and d_Id is hidden.
    columns.Show(col::d_VoiceLocal, Col("LocalVoice", Kind::Check, true))
        .Show(col::d_VoicerId, Limited(Col("VoicerName", Kind::Text, true), kVoicerNameSize))
        .Hide(col::d_Id, id);
    return columns.Shown();
}

ShownColumns DescribeLinksGrid(GridProxy &proxy, const RecordsModel &model, bool configColumns)
{
    // The configuration program shows every column of the links.
    ColumnList columns(proxy, model);
    // Each field is shown in the configuration program and hidden otherwise; the counter name
    // below is always shown.
    const auto put = [&](const char *field, GridColumn desc) {
        if (configColumns)
            columns.Show(field, std::move(desc));
        else
            columns.Hide(field, std::move(desc));
    };
    put(col::ID, Col("ID", Kind::Number));
    put(col::q_Name, Col("Service Name", Kind::VniText));
    columns.Show(col::d_name, Shaded(Col("Counter Name", Kind::VniText)));
    put(col::d_Id, Col("d_Id", Kind::Number));
    put(col::q_Id, Col("q_Id", Kind::Number));
    return columns.Shown();
}

ShownColumns DescribeLinksGrid(GridProxy &proxy, const RecordsModel &model)
{
    // Gives the same result as the three-argument overload with configColumns false: only the
    // counter name is shown.
    ColumnList columns(proxy, model);
    columns.Hide(col::ID, Col("ID", Kind::Number))
        .Hide(col::q_Name, Col("Service Name", Kind::VniText))
        .Show(col::d_name, Shaded(Col("Counter Name", Kind::VniText)))
        .Hide(col::d_Id, Col("d_Id", Kind::Number))
        .Hide(col::q_Id, Col("q_Id", Kind::Number));
    return columns.Shown();
}

ShownColumns DescribeCounterListGrid(GridProxy &proxy, const RecordsModel &model)
{
    ColumnList columns(proxy, model);
    // Every column of the counter list is read-only.
    columns
        .Show(col::d_name, Coloured(Shaded(Col("Counter Name", Kind::VniText)), kCounterNameColour))
        .Show(col::d_Number, Shaded(Col("Number", Kind::Number), true))
        .Show(col::d_Address, Shaded(Col("Address", Kind::Number), true))
        .Show(col::d_Type, Shaded(Choice("Type", CounterTypeNames(), false), true))
        .Show(col::d_On, Shaded(Col("Active", Kind::Check), true))
        .Hide(col::d_Id, Col("d_Id", Kind::Number));
    return columns.Shown();
}

ShownColumns DescribeCounterServicesGrid(GridProxy &proxy, const RecordsModel &model)
{
    ColumnList columns(proxy, model);
    // Only Priority can be edited, within 0 to kMaxPriority.
    columns
        .Show(col::q_Name, Coloured(Shaded(Col("Service Name", Kind::VniText)), kServiceNameColour))
        .Show(col::q_Number, Shaded(Col("Number", Kind::Number)))
        .Show(
            col::q_priority,
            Coloured(Ranged(Col("Priority", Kind::Number, true), 0, kMaxPriority), kPriorityColour))
        .Hide(col::q_Id, Col("q_Id", Kind::Number));
    return columns.Shown();
}

ShownColumns DescribeScanPlanGrid(GridProxy &proxy, const RecordsModel &model, bool configColumns)
{
    ColumnList columns(proxy, model);
    const GridColumn id = Col("ID", Kind::Number);
    if (configColumns)
        columns.Show(col::ID, id);
    else
        columns.Hide(col::ID, id);
    // Only Order can be edited; the counter's id and name are read-only.
    columns.Show(col::d_Id, Shaded(Col("CounterID", Kind::Number), true))
        .Show(col::d_name, Col("CounterName", Kind::VniText))
        .Show(col::Order, Ranged(Shaded(Col("Order", Kind::Number, true), true), 0, kMaxInt16));
    return columns.Shown();
}

ShownColumns DescribeDeviceListGrid(GridProxy &proxy, const RecordsModel &model)
{
    // Positional fields: caption, address, active, id caption; idShown and activeAsYesNo keep
    // their false defaults, giving name, number and address with a hidden id.
    return DescribeDeviceRows(proxy, model, {"CounterName", true, false, "CounterID"});
}

ShownColumns DescribeHubListGrid(GridProxy &proxy, const RecordsModel &model)
{
    return DescribeDeviceRows(proxy, model, {"Name", true, false, "ID"});
}

ShownColumns DescribeHubFreeObjectsGrid(GridProxy &proxy, const RecordsModel &model,
                                        bool configColumns)
{
    // Free objects also show Active; the configuration program adds the visible d_Id and shows
    // Active as Yes/No.
    return DescribeDeviceRows(proxy, model,
                              {"Counter Name", true, true, "d_Id", configColumns, configColumns});
}

ShownColumns DescribeHubMembersGrid(GridProxy &proxy, const RecordsModel &model)
{
    // Only name and number are shown; d_Address is in the model but gets no description and is not
    // listed.
    return DescribeDeviceRows(proxy, model, {"Name", false, false, "ID"});
}

ShownColumns DescribeWeightsGrid(GridProxy &proxy, const QSqlTableModel &model)
{
    ColumnList columns(proxy, model);
    // Only Delay and Weight can be edited here, with lower bounds kLeastDelay and kLeastWeight;
    // every other column of the Queue table is read-only in this grid.
    columns.Hide(col::q_Id, Col("ID", Kind::Number))
        .Show(col::q_Name, Shaded(Col("Service Name", Kind::VniText)))
        .Show(col::q_Number, Shaded(Col("Number", Kind::Number), true))
        .Show(col::q_Description, Col("Description", Kind::VniText))
        .Hide(col::q_Series, Col("Series", Kind::Number))
        .Hide(col::q_Limit, Col("NumTickets", Kind::Number))
        .Show(col::q_Button, Shaded(Col("Button", Kind::Number), true))
        .Show(col::q_On, Shaded(Col("Active", Kind::Check)))
        .Hide(col::q_route, Col("Route To", Kind::Number))
        .Hide(col::q_Next, Col("Fwd To", Kind::Text))
        .Show(col::q_Delay,
              Backed(Ranged(Col("DelayTime(s)", Kind::Number, true), kLeastDelay, kMaxInt16),
                     kWeightBackground))
        .Show(col::q_Weight,
              Backed(Ranged(Col("Weight", Kind::Number, true), kLeastWeight, kMaxInt16),
                     kWeightBackground))
        .Show(col::q_Notes, Col("Notes", Kind::VniText))
        .Hide(col::q_disablenewticket, Col("q_disablenewticket", Kind::Number));
    return columns.Shown();
}

SetupTableModel *MakeMessagesModel(Database &db, ::QObject *parent)
{
    // Messages are ordered by ID, and no new-row values are set.
    return new SetupTableModel(db, Field(tbl::Message),
                               QStringLiteral("ORDER BY %1").arg(Quoted(col::ID)), parent);
}

ShownColumns DescribeMessagesGrid(GridProxy &proxy, const QSqlTableModel &model)
{
    ColumnList columns(proxy, model);
    // The number is read-only; only the message text can be edited, limited to kMessageTextSize
    // stored bytes.
    columns.Show(col::ID, Shaded(Col("Number", Kind::Number), true))
        .Show(col::MsgText, Limited(Col("Message", Kind::VniText, true), kMessageTextSize));
    return columns.Shown();
}

RecordsModel *MakeOperatorsModel(::QObject *parent, bool descriptions)
{
    // UserDesc is a field of the model only when descriptions are asked for.
    if (descriptions)
        return Records(
            {col::DbId, col::UserId, col::UserName, col::UserDesc, kOperatorPasswordField}, parent);
    return Records({col::DbId, col::UserId, col::UserName, kOperatorPasswordField}, parent);
}

ShownColumns DescribeOperatorsGrid(GridProxy &proxy, const RecordsModel &model)
{
    ColumnList columns(proxy, model);
    // Without descriptions the model has no UserDesc, so its Show is skipped and three columns are
    // listed: User ID, User Name and Password.
    columns.Hide(col::DbId, Col("DbId", Kind::Number))
        .Show(col::UserId, Col("User ID", Kind::Number))
        .Show(col::UserName, Col("User Name", Kind::VniText))
        .Show(col::UserDesc, Col("User Descripion", Kind::VniText))
        .Show(kOperatorPasswordField, Col("Password", Kind::Text));
    return columns.Shown();
}

} // namespace hall

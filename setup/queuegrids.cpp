// Models and column specs of the queue configuration window's grids.
#include "setup/queuegrids.h"

#include "engine/db/database.h"
#include "setup/recordsmodel.h"
#include "setup/setuptablemodel.h"

#include <QSqlTableModel>

#include <limits>

namespace hall {

namespace {

using Kind = GridColumn::Kind;

constexpr int kNameBytes = 64;   // service and device names, descriptions, notes
constexpr int kVoicerBytes = 16; // an announcer's name
constexpr int kServiceListBytes = 128;
constexpr int kMaxSeries = 9999;                               // four digits
constexpr int kMaxInt16 = std::numeric_limits<int16_t>::max(); // the engine keeps 16 bits
constexpr int kMaxByte = 255;    // button codes and bus addresses are single bytes
constexpr int kMaxPriority = 63; // the engine's highest priority level
const QColor kCounterNameColour(0, 0, 127);
const QColor kServiceNameColour(0, 96, 96);
const QColor kPriorityColour(255, 0, 0);

GridColumn Col(const char *caption, Kind kind, bool editable = false)
{
    GridColumn column;
    column.caption = QString::fromLatin1(caption);
    column.kind = kind;
    column.editable = editable;
    return column;
}

GridColumn Shaded(GridColumn column, bool centred = false)
{
    column.shaded = true;
    column.centred = centred;
    return column;
}

GridColumn Limited(GridColumn column, int maxBytes)
{
    column.maxBytes = maxBytes;
    return column;
}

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

GridColumn Choice(const char *caption, ValueList choices, bool editable)
{
    GridColumn column = Col(caption, Kind::Choice, editable);
    column.choices = std::move(choices);
    return column;
}

RecordsModel *Records(std::initializer_list<const char *> fields, QObject *parent)
{
    QStringList names;
    for (const char *field : fields)
        names << QString::fromLatin1(field);
    return new RecordsModel(names, parent);
}

// Gives each named field its spec; the shown ones, in the order given, are returned.
template <typename Model> class Specs
{
public:
    Specs(GridProxy &proxy, const Model &model) : m_proxy(proxy), m_model(model) {}
    Specs &Show(const char *field, GridColumn spec)
    {
        const int column = Set(field, std::move(spec));
        if (column >= 0)
            m_shown.push_back(column);
        return *this;
    }
    Specs &Hide(const char *field, GridColumn spec)
    {
        Set(field, std::move(spec));
        return *this;
    }
    ShownColumns Shown() const { return m_shown; }

private:
    int Set(const char *field, GridColumn spec)
    {
        const int column = m_model.fieldIndex(QString::fromLatin1(field));
        if (column >= 0)
            m_proxy.SetColumn(column, std::move(spec));
        return column;
    }

    GridProxy &m_proxy;
    const Model &m_model;
    ShownColumns m_shown;
};

} // namespace

ValueList DeviceTypeNames()
{
    return {{0, QStringLiteral("Counter")},     {1, QStringLiteral("Printer Pavon")},
            {2, QStringLiteral("MainDisplay")}, {3, QStringLiteral("Hub")},
            {4, QStringLiteral("LCD")},         {5, QStringLiteral("Printer Kamsor")},
            {6, QStringLiteral("Terminal")},    {7, QStringLiteral("Touch Kiosk")},
            {8, QStringLiteral("GSM Modem")},   {9, QStringLiteral("Tellvar")},
            {10, QStringLiteral("SoftHUB")}};
}

ValueList CounterTypeNames()
{
    return {{0, QStringLiteral("Counter")},     {1, QStringLiteral("Printer")},
            {2, QStringLiteral("MainDisplay")}, {3, QStringLiteral("Hub")},
            {4, QStringLiteral("LCD")},         {5, QStringLiteral("Kamsor")},
            {6, QStringLiteral("Terminal")},    {7, QStringLiteral("Kiosk")},
            {8, QStringLiteral("GSm Modem")},   {9, QStringLiteral("Tellvar")},
            {10, QStringLiteral("SoftHUB")}};
}

SetupTableModel *MakeServicesModel(Database &db, QObject *parent)
{
    auto *model =
        new SetupTableModel(db.Connection(), QStringLiteral("Queue"),
                            QStringLiteral(R"(ORDER BY "q_Number" NULLS FIRST, "q_Id")"), parent);
    model->SetNewRowValues({{QStringLiteral("q_On"), 1},
                            {QStringLiteral("q_route"), 0},
                            {QStringLiteral("q_disablenewticket"), 0}});
    return model;
}

SetupTableModel *MakeDevicesModel(Database &db, QObject *parent)
{
    auto *model = new SetupTableModel(db.Connection(), QStringLiteral("Display"),
                                      QStringLiteral(R"(ORDER BY "d_Id")"), parent);
    model->SetNewRowValues({{QStringLiteral("d_On"), 1},
                            {QStringLiteral("d_Type"), 0},
                            {QStringLiteral("d_VoiceLocal"), 1},
                            {QStringLiteral("d_HubId"), 0}});
    return model;
}

RecordsModel *MakeLinksModel(QObject *parent)
{
    return Records({"ID", "q_Id", "q_Name", "d_Id", "d_Address", "d_name"}, parent);
}

RecordsModel *MakeCounterListModel(QObject *parent)
{
    return Records({"d_Id", "d_Number", "d_Address", "d_name", "d_On", "d_Type"}, parent);
}

RecordsModel *MakeCounterServicesModel(QObject *parent)
{
    return Records({"ID", "d_Id", "q_Id", "q_priority", "q_Number", "q_Name"}, parent);
}

RecordsModel *MakeScanPlanModel(QObject *parent)
{
    return Records({"ID", "d_Id", "d_name", "d_Number", "d_Address", "Order", "Notes"}, parent);
}

RecordsModel *MakeDeviceListModel(QObject *parent)
{
    return MakeCounterListModel(parent);
}

ShownColumns SpecServicesGrid(GridProxy &proxy, const QSqlTableModel &model, bool multiTicketSeries)
{
    Specs specs(proxy, model);
    specs.Hide("q_Id", Col("ID", Kind::Number))
        .Show("q_Name", Limited(Shaded(Col("Service Name", Kind::VniText, true)), kNameBytes))
        .Show("q_Number", Ranged(Shaded(Col("Number", Kind::Number, true), true), 0, kMaxInt16))
        .Show("q_Description", Limited(Col("Description", Kind::VniText, true), kNameBytes));
    const GridColumn series =
        Ranged(Shaded(Col("Series", Kind::Number, true), true), 0, kMaxSeries);
    if (multiTicketSeries)
        specs.Show("q_Series", series);
    else
        specs.Hide("q_Series", series);
    specs.Show("q_Limit", Shaded(Col("NumTickets", Kind::Number, true)))
        .Show("q_Button", Ranged(Shaded(Col("Button", Kind::Number, true), true), 0, kMaxByte))
        .Show("q_On", Shaded(Col("Active", Kind::Check, true)))
        .Show("q_route", Ranged(Shaded(Col("Route To", Kind::Number, true)), 0, kMaxInt16))
        .Show("q_Next", Limited(Shaded(Col("Fwd To", Kind::Text, true)), kServiceListBytes))
        .Hide("q_Delay", Shaded(Col("DelayTime(s)", Kind::Number, true)))
        .Hide("q_Weight", Shaded(Col("Weight", Kind::Number, true)))
        .Show("q_Notes", Limited(Col("Notes", Kind::VniText, true), kNameBytes));
    return specs.Shown();
}

ShownColumns SpecDevicesGrid(GridProxy &proxy, const QSqlTableModel &model)
{
    Specs specs(proxy, model);
    specs.Show("d_name", Limited(Shaded(Col("Counter Name", Kind::VniText, true)), kNameBytes))
        .Show("d_Number", Ranged(Shaded(Col("Number", Kind::Number, true), true), 0, kMaxInt16))
        .Show("d_Address", Ranged(Shaded(Col("Address", Kind::Number, true), true), 0, kMaxByte))
        .Show("d_Type", Shaded(Choice("Type", DeviceTypeNames(), true), true))
        .Show("d_On", Shaded(Col("Active", Kind::Check, true), true))
        .Show("d_VoiceLocal", Col("LocalVoice", Kind::Check, true))
        .Show("d_VoicerId", Limited(Col("VoicerName", Kind::Text, true), kVoicerBytes))
        .Hide("d_Id", Col("d_Id", Kind::Number));
    return specs.Shown();
}

ShownColumns SpecLinksGrid(GridProxy &proxy, const RecordsModel &model)
{
    Specs specs(proxy, model);
    specs.Hide("ID", Col("ID", Kind::Number))
        .Hide("q_Name", Col("Service Name", Kind::VniText))
        .Show("d_name", Shaded(Col("Counter Name", Kind::VniText)))
        .Hide("d_Id", Col("d_Id", Kind::Number))
        .Hide("q_Id", Col("q_Id", Kind::Number));
    return specs.Shown();
}

ShownColumns SpecCounterListGrid(GridProxy &proxy, const RecordsModel &model)
{
    Specs specs(proxy, model);
    specs.Show("d_name", Coloured(Shaded(Col("Counter Name", Kind::VniText)), kCounterNameColour))
        .Show("d_Number", Shaded(Col("Number", Kind::Number), true))
        .Show("d_Address", Shaded(Col("Address", Kind::Number), true))
        .Show("d_Type", Shaded(Choice("Type", CounterTypeNames(), false), true))
        .Show("d_On", Shaded(Col("Active", Kind::Check), true))
        .Hide("d_Id", Col("d_Id", Kind::Number));
    return specs.Shown();
}

ShownColumns SpecCounterServicesGrid(GridProxy &proxy, const RecordsModel &model)
{
    Specs specs(proxy, model);
    specs.Show("q_Name", Coloured(Shaded(Col("Service Name", Kind::VniText)), kServiceNameColour))
        .Show("q_Number", Shaded(Col("Number", Kind::Number)))
        .Show("q_priority", Coloured(Ranged(Col("Priority", Kind::Number, true), 0, kMaxPriority),
                                     kPriorityColour))
        .Hide("q_Id", Col("q_Id", Kind::Number));
    return specs.Shown();
}

ShownColumns SpecScanPlanGrid(GridProxy &proxy, const RecordsModel &model)
{
    Specs specs(proxy, model);
    specs.Hide("ID", Col("ID", Kind::Number))
        .Show("d_Id", Shaded(Col("CounterID", Kind::Number), true))
        .Show("d_name", Col("CounterName", Kind::VniText))
        .Show("Order", Ranged(Shaded(Col("Order", Kind::Number, true), true), 0, kMaxInt16));
    return specs.Shown();
}

ShownColumns SpecDeviceListGrid(GridProxy &proxy, const RecordsModel &model)
{
    Specs specs(proxy, model);
    specs.Show("d_name", Shaded(Col("CounterName", Kind::VniText)))
        .Show("d_Number", Col("Number", Kind::Number))
        .Show("d_Address", Col("Address", Kind::Number))
        .Hide("d_Id", Col("CounterID", Kind::Number));
    return specs.Shown();
}

} // namespace hall

// The object map's geometry and texts.
#include "mainapp/objectmap.h"

#include "engine/queue/halltables.h"
#include "engine/queue/tablelookups.h"

#include <algorithm>

namespace hall {

namespace {

constexpr int kRows = 6;
// Top edge of each of the six rows of pictures, in map twips.
constexpr int kRowTop[kRows] = {375, 2490, 4635, 6750, 8955, 11145};

// Left edge of each picture, by index. Rows 1 to 3 run left to right; rows 4 to 6 right to
// left (index 24 is the rightmost of row 4); row 6 has seven pictures.
constexpr int kPictureLeft[kMapPictures] = {
    1665,  2835, 4020, 5190, 6360, 7530, 8715, 9885,  // 0-7
    1665,  2835, 4020, 5190, 6360, 7530, 8715, 9885,  // 8-15
    1665,  2835, 4065, 5265, 6495, 7740, 8910, 10035, // 16-23
    10050, 8850, 7650, 6465, 5265, 4065, 2880, 1680,  // 24-31
    10125, 8895, 7695, 6495, 5265, 4065, 2880, 1680,  // 32-39
    10125, 8895, 7695, 6495, 5265, 4065, 2880,        // 40-46
};
// The index where each row starts, closed by kMapPictures, so an upper_bound over it yields the
// row of any picture index.
constexpr int kRowFirst[kRows + 1] = {0, 8, 16, 24, 32, 40, kMapPictures};

constexpr QLine kLines[kMapLines] = {
    {1500, 390, 10995, 405},   {1440, 2505, 10980, 2520}, {1500, 4650, 11055, 4665},
    {1455, 6765, 11100, 6780}, {1455, 8970, 11100, 8985}, {1440, 11160, 10995, 11175},
    {1470, 390, 1470, 2520},   {1470, 2520, 1470, 4650},  {1470, 4635, 1470, 6765},
    {1470, 6825, 1470, 8955},  {1470, 9000, 1470, 11130},
};
// Indexes into kLines of the first and last row lines and the first and last connecting lines.
constexpr int kRowLine1 = 0, kRowLine6 = 5, kConnect1 = 6, kConnect5 = 10;

// The last row line and the last connecting line drawn for `count` objects: row lines 2
// to 5 and connecting lines 2 to 4 appear as rows 2 to 5 are taken.
int LastRowLine(int count)
{
    if (count < 9)
        return 0;
    if (count <= 16)
        return 1;
    if (count <= 24)
        return 2;
    if (count <= 32)
        return 3;
    return 4;
}

bool IsPrinter(DeviceType type)
{
    return IsDispenserType(type) || type == DeviceType::NetPrinterSilent ||
           type == DeviceType::NetPrinter;
}

bool IsHub(DeviceType type)
{
    return type == DeviceType::BusHub || type == DeviceType::NetHub;
}

} // namespace

QSize MapSize(const MapRules &rules)
{
    if (rules.rows >= kRows)
        return kMapSize;
    // The last row's pictures and the margin the full map keeps under its sixth row.
    const int margin = kMapSize.height() - kRowTop[kRows - 1] - kPictureSize.height();
    // For the configuration map's 5 rows: 8955 + 1575 + (12700 - 11145 - 1575) = 10510 twips high.
    return {kMapSize.width(), kRowTop[rules.rows - 1] + kPictureSize.height() + margin};
}

QRect MapPictureRect(int index)
{
    if (index < 0 || index >= kMapPictures)
        return {};
    // upper_bound finds the first row start above `index`, and one step back is its row: index 24
    // gives position 4 (value 32), so row 3, top 6750; index 46 gives row 5.
    const auto row =
        static_cast<int>(std::upper_bound(std::begin(kRowFirst), std::end(kRowFirst), index) -
                         std::begin(kRowFirst)) -
        1;
    return QRect(QPoint(kPictureLeft[index], kRowTop[row]), kPictureSize);
}

QLine MapLine(int line)
{
    return line >= 0 && line < kMapLines ? kLines[line] : QLine();
}

bool MapLineShown(int line, int count, const MapRules &rules)
{
    // Rules outside 1 to 6 rows are clamped, so the two "last" indexes below always fall on real
    // lines.
    const int rows = std::clamp(rules.rows, 1, kRows);
    const int lastRowLine = kRowLine1 + rows - 1;
    const int lastConnect = kConnect1 + rows - 2;
    if (line < kRowLine1 || line > kConnect5 || (line <= kRowLine6 && line > lastRowLine) ||
        (line >= kConnect1 && line > lastConnect))
        return false;
    // The first and last lines of each kind are drawn whatever the count.
    if (line == kRowLine1 || line == lastRowLine || line == kConnect1 || line == lastConnect)
        return true;
    const int last = LastRowLine(count);
    if (line <= kRowLine6)
        return line <= last;
    // Connecting line k (index kConnect1 + k - 1) reaches row k + 1: it comes with that
    // row's line.
    return line - kConnect1 + 1 <= last;
}

UnitPicture UnitPictureOf(DeviceType type, int32_t hubId)
{
    // Counters are tested first, so a counter type gets a counter picture even if another test
    // below would also match it; hubId 0 marks one not behind a hub.
    if (IsCounterType(type))
        return hubId == 0 ? UnitPicture::Counter : UnitPicture::CounterHub;
    if (IsPrinter(type))
        return UnitPicture::Printer;
    if (IsMainDisplayType(type))
        return UnitPicture::Display;
    if (IsHub(type))
        return UnitPicture::Hub;
    return UnitPicture::Fixed;
}

bool MapCounter(DeviceType type, const MapRules &rules)
{
    // With busKindsOnly, only the bus kind counts; otherwise every type the engine calls a counter
    // does.
    return rules.busKindsOnly ? type == DeviceType::BusCounter : IsCounterType(type);
}

bool MapPrinter(DeviceType type, const MapRules &rules)
{
    return rules.busKindsOnly ? type == DeviceType::BusDispenser : IsPrinter(type);
}

bool MapMainDisplay(DeviceType type, const MapRules &rules)
{
    return rules.busKindsOnly ? type == DeviceType::BusMainDisplay : IsMainDisplayType(type);
}

QRect OfflineBox(DeviceType type, const MapRules &rules)
{
    // The display's box also serves every type that is neither counter nor printer when the map
    // knows only bus kinds.
    const QRect displayBox{QPoint(165, 645), QPoint(210, 705)};
    if (MapCounter(type, rules))
        return {QPoint(555, 885), QPoint(615, 915)};
    if (MapPrinter(type, rules))
        return {QPoint(630, 1245), QPoint(660, 1275)};
    // This branch comes before the hub test, so on a bus-kinds map a hub gets the display's box,
    // not the hub box.
    if (rules.busKindsOnly)
        return displayBox;
    if (IsHub(type))
        return {QPoint(150, 780), QPoint(195, 840)};
    if (IsMainDisplayType(type))
        return displayBox;
    // Types with no indicator get an empty rectangle.
    return {};
}

QRect OnlineBox(DeviceType type, const MapRules &rules)
{
    if (MapCounter(type, rules))
        return {QPoint(540, 885), QPoint(630, 930)};
    if (MapPrinter(type, rules))
        return {QPoint(615, 1245), QPoint(660, 1305)};
    // Only counters and printers have a distinct online box; every other type reuses its offline
    // box.
    return OfflineBox(type, rules);
}

QByteArray ObjectViewText(int16_t ticket)
{
    if (ticket < 0)
        return "msg";
    // Padding then taking the right four digits: 42 gives "0042", and 12345 gives "2345".
    return ("0000" + QByteArray::number(ticket)).right(4);
}

QPoint ObjectViewTextPos(DeviceType type, const MapRules &rules)
{
    if (MapCounter(type, rules))
        return {300, 210};
    if (MapPrinter(type, rules))
        return {300, 135};
    return {};
}

std::array<DisplayPictureLine, 3> MainDisplayLines(const QByteArray &text)
{
    constexpr int kItem = 7;
    constexpr int kLineTop[3] = {810, 1065, 1305};
    std::array<DisplayPictureLine, 3> lines;
    for (int k = 0; k < 3; ++k) {
        const QByteArray item = text.right(kItem * (k + 1));
        lines[k] = {item.left(4), item.mid(4, 2), kLineTop[k]};
    }
    return lines;
}

InfoFrameContent InfoFrameFor(const HallTables &tables, int16_t index,
                              const std::function<QString(const QByteArray &)> &toUnicode,
                              const MapRules &rules)
{
    InfoFrameContent content;
    // An object that is not loaded yields no lines and no opened frame.
    if (!IsLoadedObject(tables, index))
        return content;
    const hall::QObject &object = tables.QObjects[index];
    const QString address = QString::number(object.d_Address);
    if (MapCounter(object.d_Type, rules)) {
        content.lines.append(QStringLiteral("Address : ") + address);
        // A negative index means the counter has no service, and the lines are kept with blank
        // values so the frame's layout stays the same.
        const int16_t s = QObjectServiceIndex(tables, index);
        if (s >= 0) {
            const QService &service = tables.QServices[s];
            content.lines.append(QStringLiteral("Service   : ") + toUnicode(service.q_Name));
            content.lines.append(QStringLiteral("Wait        : ") +
                                 QString::number(service.NormalQ.Count));
            content.lines.append(QStringLiteral("Current   : ") +
                                 QString::number(object.CurTicket.TicketNo));
        } else {
            content.lines.append(QStringLiteral("Service   : NA"));
            content.lines.append(QStringLiteral("Wait        : "));
            content.lines.append(QStringLiteral("Current   : "));
        }
        content.opensFrame = true;
    } else if (MapPrinter(object.d_Type, rules)) {
        content.lines.append(QStringLiteral("Address: ") + address);
        // One frame line goes to the address, so at most infoLines - 1 services fit: 23 on the
        // main map, 16 on the configuration map.
        const int shown = std::min<int>(tables.ServiceCount, rules.infoLines - 1);
        for (int s = 0; s < shown; ++s) {
            const QService &service = tables.QServices[s];
            content.lines.append(toUnicode(service.q_Name) + QStringLiteral(": ") +
                                 QString::number(service.NormalQ.Count));
        }
        content.opensFrame = true;
    } else {
        content.lines.append(QStringLiteral("Address: ") + address);
    }
    return content;
}

} // namespace hall

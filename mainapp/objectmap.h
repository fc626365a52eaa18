// The object map of the main windows without their widgets: where each unit picture and
// line stands, which lines a hall of n units hides, the indicator boxes, the texts a unit
// picture shows and the lines of the information frame. Coordinates are twips (15 to a
// pixel), relative to the map or to one picture. Plain logic over the tables. The main
// program's map is the default; the configuration program's (MapRules) is smaller and
// knows only the units of the bus.
#pragma once

#include "engine/queue/queueobject.h"

#include <QByteArray>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

namespace hall {

struct HallTables;

// Unit pictures on the map; objects at and above this index have none.
inline constexpr int kMapPictures = 47;
inline constexpr int kMapTwipsPerPixel = 15;
// The map itself and the fixed parts on it.
inline constexpr QSize kMapSize{14130, 12700};
inline constexpr QSize kPictureSize{1005, 1575};
inline constexpr QRect kPcPicture{-15, 435, 1455, 2475};
inline constexpr QRect kPcIndicator{QPoint(435, 435), QPoint(1065, 855)};
// The information frame's place inside the visible pane, and its lines.
inline constexpr QRect kInfoFrame{11520, 120, 2490, 6600};
inline constexpr int kInfoLines = 24;
// Seconds the information frame stays after a click; -1 pins it.
inline constexpr int16_t kInfoFrameSeconds = 5;
inline constexpr int16_t kInfoFramePinned = -1;

// What sets one program's map apart.
struct MapRules
{
    int pictures = kMapPictures; // objects at and above this index have no picture
    int rows = 6;                // rows of pictures (and their lines) on the map
    int infoLines = kInfoLines;  // lines of the information frame
    bool formButton = true;      // "Form" under the PC
    // Only the bus's own kinds count: a counter is d_Type 0, a dispenser d_Type 1, a main
    // display d_Type 2, and every other kind (hubs too) is drawn with the display's box.
    bool busKindsOnly = false;
};
inline constexpr MapRules kMainMapRules{};
inline constexpr MapRules kCfgMapRules{36, 5, 17, false, true};

// The map's size for the rows of `rules`.
QSize MapSize(const MapRules &rules = kMainMapRules);

// Picture `index` (0 to kMapPictures - 1) on the map: six rows, the first three filled
// left to right, the last three right to left, so the numbering snakes down the map.
QRect MapPictureRect(int index);

// The lines along the top of each row (0 to 5) and those joining row k to row k + 1 at
// the left (6 to 10).
inline constexpr int kMapLines = 11;
QLine MapLine(int line);
// Whether `line` is drawn for a hall of `count` loaded objects; only lines are hidden, the
// first and last row lines and the first and last connecting lines never.
// A map of fewer rows draws no line of a row it lacks, and its own last row line and
// connecting line never hide.
bool MapLineShown(int line, int count, const MapRules &rules = kMainMapRules);

// The picture a unit is drawn with.
enum class UnitPicture { Fixed, Counter, CounterHub, Printer, Display, Hub };
UnitPicture UnitPictureOf(DeviceType type, int32_t hubId);

// The indicator boxes in a picture's own twips: the steady grey one of a unit that is
// offline, the blinking one of a unit that answers. Empty for a type without one.
QRect OfflineBox(DeviceType type, const MapRules &rules = kMainMapRules);
QRect OnlineBox(DeviceType type, const MapRules &rules = kMainMapRules);
// Whether a unit of `type` counts as a counter, a dispenser (a printer of tickets) or a
// main display on this map.
bool MapCounter(DeviceType type, const MapRules &rules = kMainMapRules);
bool MapPrinter(DeviceType type, const MapRules &rules = kMainMapRules);
bool MapMainDisplay(DeviceType type, const MapRules &rules = kMainMapRules);
// Where a dispenser's state picture is painted.
inline constexpr QPoint kStatePicturePos{0, 450};

// The number a counter or dispenser shows: the last 4 digits of "0000" + the ticket, or
// "msg" for a negative one (a blank or a message).
QByteArray ObjectViewText(int16_t ticket);
// Where that number is written in the picture; a null point for other types.
QPoint ObjectViewTextPos(DeviceType type, const MapRules &rules = kMainMapRules);

// One line of a main display's picture: the ticket and the counter of one call.
struct DisplayPictureLine
{
    QByteArray ticket;  // 4 characters
    QByteArray counter; // 2 characters
    int y = 0;          // top of the line in the picture
};
// The three lines of a main display, newest call on top, from its information text of
// 7-character items, oldest first (ticket 1-4, counter 5-6, direction 7). Line k is read
// from the last 7k characters, so a table shorter than three items repeats its oldest.
std::array<DisplayPictureLine, 3> MainDisplayLines(const QByteArray &text);
inline constexpr int kDisplayTicketX = 195;
inline constexpr int kDisplayCounterX = 750;

// What a click on the picture of object `index` shows in the information frame.
struct InfoFrameContent
{
    QStringList lines;       // lblInfo(0), (1), ...; the others are hidden
    bool opensFrame = false; // a counter or dispenser: shown, with the countdown set
};
// `toUnicode` turns stored VNI names into window text.
// The frame has rules.infoLines lines: a hall with more services shows the first ones.
InfoFrameContent InfoFrameFor(const HallTables &tables, int16_t index,
                              const std::function<QString(const QByteArray &)> &toUnicode,
                              const MapRules &rules = kMainMapRules);

} // namespace hall

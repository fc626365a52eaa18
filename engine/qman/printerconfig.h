// The dispensers' tables: which key issues which service ("K"), and each service's series,
// name and counters text ("P", one "M" per service, "N"), written also as text to
// TDSVCfg.log in the data folder. Built from the loaded services at each call.
#pragma once

#include "engine/qman/unitsequences.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace hall {

struct HallTables;
struct QueueEngine;

// Bytes of the name and counters fields of "M": 63 bytes of text and a NUL.
inline constexpr int kServiceFieldSize = 64;

// The "K" data: service count and each service's q_Button as two upper-case hex digits,
// then "1" from the menu (`interactive`) or "!" at start-up.
QByteArray ButtonTableData(const HallTables &tables, bool interactive);
// A text as a 64-byte field: its first 63 bytes, NUL-padded, and a closing NUL.
QByteArray ServiceField(const QByteArray &text);
// The 131-byte "M" data of service `s`: its index as two hex digits, SeriesIdx + 48, the
// name field and the field of `countersText`.
QByteArray ServiceTableData(const HallTables &tables, int16_t s, const QByteArray &countersText);
// Every loaded service's counters text: its q_Description with "$1" standing for the
// counters that serve it.
std::vector<QByteArray> ServiceCountersTexts(QueueEngine &e);
// The text of TDSVCfg.log, lines ended by CR LF; `countersTexts` one per loaded service.
QByteArray PrinterConfigText(const HallTables &tables,
                             const std::vector<QByteArray> &countersTexts);

// Writes TDSVCfg.log into `dataFolder`. False, logged, when it cannot be written; nothing
// reads the file, so the callers go on.
bool LogPrinterConfig(QueueEngine &e, const QString &dataFolder);

// Writes TDSVCfg.log, then sends the tables to dispenser `i` (through its hub when it sits
// behind one), under one Bus::Hold with its pauses. A command without reply is logged
// (as a warning) and the sequence goes on; only the closing "N", sent from the menu alone,
// decides the result. The start-up send (not interactive) is always true. An "M" record
// holding an STX or ETX byte (it goes out unstuffed) is not sent and logged as failed.
// With the profile's hubScanPause the hub in front of the dispenser stops polling for the
// sequence (ScanOff) and starts again after the last pause, or after a failed "N" at once.
bool SendPrinterConfig(QueueEngine &e, int16_t i, bool interactive, const QString &dataFolder,
                       const UnitPauses &pauses = {});

// SendPrinterConfig(i, true) to every dispenser (d_Type 1 or 5) in table order; true when
// every one returned true.
bool SendConfigToPrinters(QueueEngine &e, const QString &dataFolder, const UnitPauses &pauses = {});

} // namespace hall

// Dispenser tables and their log file.
#include "engine/qman/printerconfig.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/qman/counterdisplay.h"
#include "engine/qman/engine.h"
#include "engine/qman/hubcommands.h"
#include "engine/qman/objectsend.h"
#include "engine/queue/halltables.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/filenames.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/savefile.h"

#include <algorithm>

namespace hall {

namespace {

// Builds a dispenser's button and service tables from the loaded services and sends them, keeping
// a text copy in a log file. ServiceCountersTexts computes each service's counters text once.
// SendPrinterConfig passes those same texts both to PrinterConfigText for the log and to
// ServiceTableData for the "M" records, so the two agree. The sequence is "K", a pause, "P", one
// "M" per service, then "N" only from the menu, all under one Bus::Hold; SendConfigToPrinters
// repeats it for each dispenser.
constexpr char kButtonTableLetter = 'K';
constexpr char kServiceTableStartLetter = 'P';
constexpr char kServiceLetter = 'M';
constexpr char kServiceTableEndLetter = 'N';
constexpr char kFromMenuFlag = '1';
constexpr char kAtStartFlag = '!';
constexpr int kHexDigits = 2;
constexpr int kSeriesBase = '0';
constexpr int kServiceAttempts = 2;
const QByteArray kLineEnd = "\r\n";
// The button table's line in the log ends with four zeros the dispenser's own table holds.
const QByteArray kButtonLineEnd = "0,0,0,0";
const QString kConfigLogName = QStringLiteral("TDSVCfg.log");

// Clamped into 0..kServiceSlots, so a negative count yields no services and a large one never
// indexes past QServices. Every loop in this file uses it.
int16_t ServiceCount(const HallTables &tables)
{
    return std::clamp<int16_t>(tables.ServiceCount, 0, kServiceSlots);
}

QByteArray Hex2(int value)
{
    return LastHexDigits(value, kHexDigits);
}

// A field's bytes as decimal numbers separated by ",".
QByteArray DecimalBytes(const QByteArray &field)
{
    QByteArray text;
    for (qsizetype k = 0; k < field.size(); ++k) {
        if (k > 0)
            text += ',';
        // The cast to unsigned char keeps bytes 128..255 positive; for example "AB" followed by a
        // NUL gives "65,66,0".
        text += QByteArray::number(static_cast<unsigned char>(field.at(k)));
    }
    return text;
}

bool WriteConfigLog(const QString &dataFolder, const QByteArray &text)
{
    return SaveFileAtomically(FindFileNoCase(dataFolder, kConfigLogName), text);
}

bool SendToDispenser(QueueEngine &e, int16_t i, char letter, const QByteArray &data, int attempts)
{
    // The reply is read into a local and dropped; only whether the exchange succeeded is returned.
    QByteArray reply;
    // Through a hub the command waits the hub's time-out.
    return SendPrinterCommand(e, i, letter, data, reply, kCommandTimeout, attempts);
}

// The "M" records go out unstuffed, as the dispensers read them: an STX or ETX in a name or
// text would cut the frame on the line.
bool CutsTheFrame(const QByteArray &record)
{
    return record.contains(kStx) || record.contains(kEtx);
}

} // namespace

QByteArray ButtonTableData(const HallTables &tables, bool interactive)
{
    // Example: two services with q_Button 1 and 3, sent from the menu, give "02" + "01" + "03" +
    // "1" = "0201031".
    QByteArray data = Hex2(ServiceCount(tables));
    for (int16_t s = 0; s < ServiceCount(tables); ++s)
        data += Hex2(tables.QServices[s].q_Button);
    data += interactive ? kFromMenuFlag : kAtStartFlag;
    return data;
}

QByteArray ServiceField(const QByteArray &text)
{
    // The result is always 64 bytes: a 10-byte text is followed by 54 NULs, and a 100-byte one is
    // cut to 63 bytes and gets one NUL.
    QByteArray field = text.left(kServiceFieldSize - 1);
    field.append(kServiceFieldSize - field.size(), '\0');
    return field;
}

QByteArray ServiceTableData(const HallTables &tables, int16_t s, const QByteArray &countersText)
{
    const QService &service = tables.QServices[s];
    // The record is 2 + 1 + 64 + 64 = 131 bytes; a SeriesIdx of 2 becomes the character '2'.
    QByteArray data = Hex2(s);
    data += static_cast<char>(service.SeriesIdx + kSeriesBase);
    data += ServiceField(service.q_Name);
    data += ServiceField(countersText);
    return data;
}

std::vector<QByteArray> ServiceCountersTexts(QueueEngine &e)
{
    std::vector<QByteArray> texts;
    for (int16_t s = 0; s < ServiceCount(e.tables); ++s)
        texts.push_back(GetServiceCountersText(e, e.tables.QServices[s].q_Description, s));
    return texts;
}

QByteArray PrinterConfigText(const HallTables &tables, const std::vector<QByteArray> &countersTexts)
{
    const int16_t count = ServiceCount(tables);
    QByteArray text = "Button Table:" + kLineEnd;
    text += "0x" + Hex2(count) + ",";
    for (int16_t s = 0; s < count; ++s)
        text += "0x" + Hex2(tables.QServices[s].q_Button) + ",";
    text += kButtonLineEnd + kLineEnd;
    text += "Service Table:" + kLineEnd;
    for (int16_t s = 0; s < count; ++s) {
        // A service past the end of countersTexts gets an empty counters field instead of an
        // out-of-range read.
        const QByteArray counters =
            s < static_cast<qsizetype>(countersTexts.size()) ? countersTexts[s] : QByteArray();
        text += "{'";
        text += static_cast<char>(tables.QServices[s].SeriesIdx + kSeriesBase);
        text += "',{" + DecimalBytes(ServiceField(tables.QServices[s].q_Name)) + "},{" +
                DecimalBytes(ServiceField(counters)) + "}}";
        // Records are separated by commas, with none after the last.
        if (s + 1 < count)
            text += ",";
        text += kLineEnd;
    }
    return text;
}

bool LogPrinterConfig(QueueEngine &e, const QString &dataFolder)
{
    return WriteConfigLog(dataFolder, PrinterConfigText(e.tables, ServiceCountersTexts(e)));
}

bool SendPrinterConfig(QueueEngine &e, int16_t i, bool interactive, const QString &dataFolder,
                       const UnitPauses &pauses)
{
    if (!IsLoadedObject(e.tables, i))
        return false;
    // There is one counters text per clamped service, so counters[s] in the loop below stays in
    // range.
    const std::vector<QByteArray> counters = ServiceCountersTexts(e);
    // Nothing reads the file: one that cannot be written is logged and the send goes on.
    WriteConfigLog(dataFolder, PrinterConfigText(e.tables, counters));

    Bus::Hold hold(e.bus);
    // The hub in front of the dispenser stops polling while the tables go through it.
    const bool pauseHub = e.profile.hubScanPause;
    if (pauseHub)
        ScanOff(e, i);
    if (!SendToDispenser(e, i, kButtonTableLetter, ButtonTableData(e.tables, interactive), 1))
        AddLog("Error on set btn table", LogStyle::Warning);
    UnitPause(e.bus, pauses, pauses.afterButtonTable);
    // The result of the "P" start is not checked; the records follow whatever it returned.
    SendToDispenser(e, i, kServiceTableStartLetter, {}, 1);
    for (int16_t s = 0; s < ServiceCount(e.tables); ++s) {
        const QByteArray record = ServiceTableData(e.tables, s, counters[s]);
        // A record that would cut the frame is not sent at all and is logged as a failed send.
        if (CutsTheFrame(record) ||
            !SendToDispenser(e, i, kServiceLetter, record, kServiceAttempts))
            AddLog("Error on set service table", LogStyle::Warning);
    }
    // Only the menu's send ends with "N". When it fails, the hub's polling resumes at once and the
    // last pause is skipped.
    if (interactive && !SendToDispenser(e, i, kServiceTableEndLetter, {}, kServiceAttempts)) {
        AddLog("Error on set service table", LogStyle::Warning);
        if (pauseHub)
            ScanOn(e, i);
        return false;
    }
    UnitPause(e.bus, pauses, pauses.afterServiceTable);
    if (pauseHub)
        ScanOn(e, i);
    return true;
}

bool SendConfigToPrinters(QueueEngine &e, const QString &dataFolder, const UnitPauses &pauses)
{
    // Each dispenser in turn, whatever the one before did.
    return UploadToAllDispensers(
        e.tables, "Set config",
        [&](int16_t i, QByteArray &) { return SendPrinterConfig(e, i, true, dataFolder, pauses); },
        nullptr);
}

} // namespace hall

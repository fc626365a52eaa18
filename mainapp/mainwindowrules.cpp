// The small rules of the main window.
#include "mainapp/mainwindowrules.h"

#include "engine/queue/halltables.h"

namespace hall {

namespace {

constexpr char16_t kControlPictures = 0x2400; // U+2400 SYMBOL FOR NULL and the 31 after it
constexpr char16_t kDeletePicture = 0x2421;
constexpr uint8_t kDel = 0x7f;

} // namespace

QString AddLog1Text(const QString &pane, const QByteArray &bytes)
{
    QString text = pane.size() > kRawTrafficLimit ? QString() : pane;
    text.reserve(text.size() + bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20)
            text.append(QChar(static_cast<char16_t>(kControlPictures + byte)));
        else if (byte == kDel)
            text.append(QChar(kDeletePicture));
        else
            text.append(QChar::fromLatin1(c));
    }
    return text;
}

bool InfoCountdownTick(int16_t &countdown, bool frameShown)
{
    if (countdown > 0)
        --countdown;
    return frameShown && countdown == 0;
}

bool HubOnBusLoaded(const HallTables &tables)
{
    for (int16_t i = 0; i < LoadedObjectCount(tables); ++i) {
        if (tables.QObjects[i].d_Type == DeviceType::BusHub)
            return true;
    }
    return false;
}

QString StoreStatusText(int waiting, bool inMemoryOnly)
{
    if (waiting <= 0)
        return {};
    QString text = QStringLiteral("Database not storing: %1 records waiting").arg(waiting);
    if (inMemoryOnly)
        text += QStringLiteral(", journal not writable (in memory only)");
    return text;
}

} // namespace hall

// Ticket form and logo upload.
#include "engine/qman/formupload.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/qman/engine.h"
#include "engine/qman/objectsend.h"
#include "engine/queue/halltables.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/ticketform.h"

#include <algorithm>

namespace hall {

namespace {

constexpr char kFormStartLetter = 'L';
constexpr char kFormDataLetter = 'O';
constexpr char kFormEndLetter = 'V';
constexpr char kLogoStartLetter = 'X';
constexpr char kLogoDataLetter = 'Y';
constexpr char kLogoEndLetter = 'Z';
constexpr char kFromMenuFlag = '1';
constexpr char kAtStartFlag = '!';
constexpr int kLengthDigits = 4;
constexpr int kUploadAttempts = 2;

bool SendUpload(QueueEngine &e, int16_t i, char letter, const QByteArray &data)
{
    if (!IsLoadedObject(e.tables, i))
        return false;
    QByteArray reply;
    return e.bus.SendPrinterCommand(QObjectRoute(e.tables, i), letter, data, reply, kCommandTimeout,
                                    kUploadAttempts);
}

bool SendChunk(QueueEngine &e, int16_t i, char letter, const QByteArray &buffer, int first,
               int count)
{
    const QByteArray data = EscapeMsg(buffer.mid(first, count));
    if (data.size() >= kMaxChunkData)
        return false;
    return SendUpload(e, i, letter, data);
}

QByteArray MemoryErrorLine(const QueueEngine &e, int16_t i)
{
    return "Send Prn Form to MEM error! Addr=" + QByteArray::number(e.tables.QObjects[i].d_Address);
}

// Sends `buffer` in chunks of kUploadChunkBytes; false at the first that is not answered.
template <typename SendData> bool SendChunks(const QByteArray &buffer, SendData sendData)
{
    for (int p = 0; p < buffer.size(); p += kUploadChunkBytes) {
        if (!sendData(p, std::min<int>(kUploadChunkBytes, static_cast<int>(buffer.size()) - p)))
            return false;
    }
    return true;
}

} // namespace

QByteArray FormUploadErrorText(FormUploadError error)
{
    switch (error) {
    case FormUploadError::None:
        break;
    case FormUploadError::FormStart:
        return "Could'n start send ticket form!";
    case FormUploadError::FormData:
        return "Send ticket form data error!";
    case FormUploadError::FormEnd:
        return "Send ticket form Error!";
    case FormUploadError::LogoStart:
        return "Could'n start send Logo !";
    case FormUploadError::LogoData:
        return "Send Logo data error!";
    case FormUploadError::LogoEnd:
        return "Send Logo Error!";
    }
    return {};
}

bool SendFormStart(QueueEngine &e, int16_t i, int length)
{
    return SendUpload(e, i, kFormStartLetter, LastHexDigits(length, kLengthDigits));
}

bool SendFormData(QueueEngine &e, int16_t i, const QByteArray &buffer, int first, int count)
{
    return SendChunk(e, i, kFormDataLetter, buffer, first, count);
}

bool SendFormEnd(QueueEngine &e, int16_t i, bool interactive)
{
    return SendUpload(e, i, kFormEndLetter,
                      QByteArray(1, interactive ? kFromMenuFlag : kAtStartFlag));
}

bool SendLogoStart(QueueEngine &e, int16_t i)
{
    return SendUpload(e, i, kLogoStartLetter, {});
}

bool SendLogoData(QueueEngine &e, int16_t i, const QByteArray &buffer, int first, int count)
{
    return SendChunk(e, i, kLogoDataLetter, buffer, first, count);
}

bool SendLogoEnd(QueueEngine &e, int16_t i)
{
    return SendUpload(e, i, kLogoEndLetter, {});
}

bool SendTicketForm(QueueEngine &e, int16_t i, const TicketForm &form, bool withLogo,
                    bool interactive, const UnitPauses &pauses, FormUploadError *error)
{
    auto fail = [&](FormUploadError what, bool log) {
        if (log && IsLoadedObject(e.tables, i))
            AddLog(MemoryErrorLine(e, i));
        if (error)
            *error = what;
        return false;
    };
    if (error)
        *error = FormUploadError::None;
    const QByteArray &buffer = form.TicketFormBuffer;
    if (buffer.size() > kMaxTicketFormLen) {
        AddLog("Ticket form of " + QByteArray::number(buffer.size()) + " bytes refused: a " +
               "dispenser takes at most " + QByteArray::number(kMaxTicketFormLen) + ".");
        return fail(FormUploadError::FormStart, !interactive);
    }
    // No handler's exchange may land between the steps of the upload or its pauses.
    Bus::Hold hold(e.bus);
    if (!SendFormStart(e, i, static_cast<int>(buffer.size())))
        return fail(FormUploadError::FormStart, !interactive);
    const bool chunksSent = SendChunks(
        buffer, [&](int first, int count) { return SendFormData(e, i, buffer, first, count); });
    // The dispenser leaves upload mode only with "V", so it goes out after a lost chunk too.
    if (!SendFormEnd(e, i, interactive))
        return fail(chunksSent ? FormUploadError::FormEnd : FormUploadError::FormData,
                    !interactive || !chunksSent);
    if (!chunksSent)
        return fail(FormUploadError::FormData, true);
    e.bus.Pause(pauses.afterForm);
    if (!withLogo || !interactive || form.LogoCount <= 0)
        return true;

    const QByteArray &logo = form.LogoDefinitionBlock;
    e.bus.Pause(pauses.beforeLogo);
    if (!SendLogoStart(e, i))
        return fail(FormUploadError::LogoStart, false);
    if (!SendChunks(logo,
                    [&](int first, int count) { return SendLogoData(e, i, logo, first, count); }))
        return fail(FormUploadError::LogoData, false);
    if (!SendLogoEnd(e, i))
        return fail(FormUploadError::LogoEnd, false);
    return true;
}

bool SendTicketFormToAllPrinters(QueueEngine &e, const TicketForm &form, bool withLogo,
                                 const AskToContinue &ask, const UnitPauses &pauses)
{
    return UploadToAllDispensers(
        e.tables, "Set ticket form",
        [&](int16_t i, QByteArray &problem) {
            FormUploadError error = FormUploadError::None;
            const bool ok = SendTicketForm(e, i, form, withLogo, true, pauses, &error);
            problem = FormUploadErrorText(error);
            return ok;
        },
        ask);
}

} // namespace hall

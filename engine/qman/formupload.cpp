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
// The "V" command's flag: '1' for an upload from a menu, '!' for a silent one at start-up.
constexpr char kFromMenuFlag = '1';
constexpr char kAtStartFlag = '!';
// "L" carries the form length as the last kLengthDigits digits that LastHexDigits produces.
constexpr int kLengthDigits = 4;
constexpr int kUploadAttempts = 2;

bool SendUpload(QueueEngine &e, int16_t i, char letter, const QByteArray &data)
{
    QByteArray reply;
    return SendPrinterCommand(e, i, letter, data, reply, kCommandTimeout, kUploadAttempts);
}

bool SendChunk(QueueEngine &e, int16_t i, char letter, const QByteArray &buffer, int first,
               int count)
{
    const QByteArray data = EscapeMsg(buffer.mid(first, count));
    // Escaping can double a chunk, so 64 raw bytes may become 128 characters; a result of
    // kMaxChunkData (240) or more is refused unsent and reported as unanswered.
    if (data.size() >= kMaxChunkData)
        return false;
    return SendUpload(e, i, letter, data);
}

QByteArray MemoryErrorLine(const QueueEngine &e, int16_t i)
{
    return "Send Prn Form to MEM error! Addr=" + QByteArray::number(e.tables.QObjects[i].d_Address);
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

FormUploadSteps::FormUploadSteps(QueueEngine &e, int16_t i, const TicketForm &form, bool withLogo,
                                 bool interactive, const UnitPauses &pauses)
    : m_e(e), m_i(i), m_form(form), m_withLogo(withLogo), m_interactive(interactive),
      m_pauses(pauses)
{
}

std::nullopt_t FormUploadSteps::Fail(FormUploadError error, bool log)
{
    // The memory-error line reads the object's address, so it is only written when `log` is set
    // and `i` names a loaded object.
    if (log && IsLoadedObject(m_e.tables, m_i))
        AddLog(MemoryErrorLine(m_e, m_i));
    m_error = error;
    // With the stage at Ended, every later Step call returns nullopt at once.
    m_stage = Stage::Ended;
    return std::nullopt;
}

std::nullopt_t FormUploadSteps::Succeed()
{
    m_error = FormUploadError::None;
    m_stage = Stage::Ended;
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> FormUploadSteps::Step()
{
    using std::chrono::milliseconds;
    const QByteArray &buffer = m_form.TicketFormBuffer;
    const QByteArray &logo = m_form.LogoDefinitionBlock;
    const int formSize = static_cast<int>(buffer.size());
    const int logoSize = static_cast<int>(logo.size());
    switch (m_stage) {
    case Stage::FormStart:
        // An oversize form is refused before anything is sent; the size line is always logged, the
        // memory-error line only for a silent upload.
        if (formSize > kMaxTicketFormLen) {
            AddLog("Ticket form of " + QByteArray::number(formSize) + " bytes refused: a " +
                   "dispenser takes at most " + QByteArray::number(kMaxTicketFormLen) + ".");
            return Fail(FormUploadError::FormStart, !m_interactive);
        }
        if (!SendFormStart(m_e, m_i, formSize))
            return Fail(FormUploadError::FormStart, !m_interactive);
        m_position = 0;
        // An empty form goes straight from "L" to "V" with no data chunks.
        m_stage = formSize > 0 ? Stage::FormData : Stage::FormEnd;
        return milliseconds{0};
    case Stage::FormData: {
        // Example: a 150-byte form goes as chunks of 64, 64 and 22 bytes, m_position becoming 64,
        // 128 and 150.
        const int count = std::min(kUploadChunkBytes, formSize - m_position);
        // The result is kept rather than failing here, so FormEnd can still send "V" and then
        // report the lost chunk.
        m_chunksSent = SendFormData(m_e, m_i, buffer, m_position, count);
        m_position += count;
        // A lost chunk stops the chunks.
        if (!m_chunksSent || m_position >= formSize)
            m_stage = Stage::FormEnd;
        return milliseconds{0};
    }
    case Stage::FormEnd:
        // The dispenser leaves upload mode only with "V", so it goes out after a lost chunk
        // too.
        if (!SendFormEnd(m_e, m_i, m_interactive))
            return Fail(m_chunksSent ? FormUploadError::FormEnd : FormUploadError::FormData,
                        !m_interactive || !m_chunksSent);
        // "V" was answered, but a chunk had been lost, so the upload still fails as FormData.
        if (!m_chunksSent)
            return Fail(FormUploadError::FormData, true);
        // Logos go only to interactive uploads with `withLogo` set and a positive LogoCount;
        // otherwise the upload settles after the afterForm pause.
        if (!m_withLogo || !m_interactive || m_form.LogoCount <= 0) {
            m_stage = Stage::Settle;
            return m_pauses.afterForm;
        }
        m_stage = Stage::LogoStart;
        // Before "X" the caller waits both pauses added together.
        return m_pauses.afterForm + m_pauses.beforeLogo;
    case Stage::Settle:
        // Settle sends nothing: it lets the caller wait out the last pause before the upload
        // counts as ended and successful.
        return Succeed();
    case Stage::LogoStart:
        if (!SendLogoStart(m_e, m_i))
            return Fail(FormUploadError::LogoStart, false);
        m_position = 0;
        m_stage = logoSize > 0 ? Stage::LogoData : Stage::LogoEnd;
        return milliseconds{0};
    case Stage::LogoData: {
        const int count = std::min(kUploadChunkBytes, logoSize - m_position);
        // Unlike a lost form chunk, a lost logo chunk ends the upload at once, without sending
        // "Z".
        if (!SendLogoData(m_e, m_i, logo, m_position, count))
            return Fail(FormUploadError::LogoData, false);
        m_position += count;
        if (m_position >= logoSize)
            m_stage = Stage::LogoEnd;
        return milliseconds{0};
    }
    case Stage::LogoEnd:
        if (!SendLogoEnd(m_e, m_i))
            return Fail(FormUploadError::LogoEnd, false);
        m_stage = Stage::Settle;
        return m_pauses.afterLogo;
    case Stage::Ended:
        break;
    }
    // Reached only from Ended, so calls after the end keep returning nullopt.
    return std::nullopt;
}

bool SendTicketForm(QueueEngine &e, int16_t i, const TicketForm &form, bool withLogo,
                    bool interactive, const UnitPauses &pauses, FormUploadError *error)
{
    // No handler's exchange may land between the steps of the upload or its pauses.
    Bus::Hold hold(e.bus);
    FormUploadSteps steps(e, i, form, withLogo, interactive, pauses);
    // The loop stops at the first nullopt, when the steps have reached Ended through success or
    // failure.
    while (const std::optional<std::chrono::milliseconds> pause = steps.Step()) {
        // A zero pause skips UnitPause, so back-to-back commands go out without delay.
        if (pause->count() > 0)
            UnitPause(e.bus, pauses, *pause);
    }
    // `error` is written on success too, as None.
    if (error)
        *error = steps.Error();
    return steps.Ok();
}

} // namespace hall

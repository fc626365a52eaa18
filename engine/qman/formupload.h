// The upload of a compiled ticket form, and of its stored-logo block, into a dispenser's
// memory: "L" with the length, the form in escaped chunks "O", "V" to end it; the logos
// with "X", chunks "Y" and "Z". The form is passed as a value: a start-up upload never
// touches what a designer window holds.
#pragma once

#include "engine/qman/unitsequences.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <optional>

namespace hall {

struct QueueEngine;
struct TicketForm;

// Bytes of the form or logo block per chunk; escaped, a chunk is at most twice as long.
inline constexpr int kUploadChunkBytes = 64;
// An escaped chunk this long or longer is not sent.
inline constexpr int kMaxChunkData = 240;
// What the question after a failed dispenser says was being done.
inline constexpr char kSetTicketForm[] = "Set ticket form";

enum class FormUploadError {
    None,
    FormStart, // "L" not answered
    FormData,  // an "O" chunk not answered (the upload still ended with "V")
    FormEnd,   // "V" not answered
    LogoStart,
    LogoData,
    LogoEnd,
};
// The message a window shows for a failed interactive upload.
QByteArray FormUploadErrorText(FormUploadError error);

// One command each, to dispenser `i` through its hub when it sits behind one (0.8 s, two
// attempts); true when the dispenser answered. The data commands refuse, unsent, a chunk
// whose escaped form reaches kMaxChunkData characters.
bool SendFormStart(QueueEngine &e, int16_t i, int length);
bool SendFormData(QueueEngine &e, int16_t i, const QByteArray &buffer, int first, int count);
bool SendFormEnd(QueueEngine &e, int16_t i, bool interactive);
bool SendLogoStart(QueueEngine &e, int16_t i);
bool SendLogoData(QueueEngine &e, int16_t i, const QByteArray &buffer, int first, int count);
bool SendLogoEnd(QueueEngine &e, int16_t i);

// The steps of one upload to dispenser `i`, taken one at a time: "L", each "O" chunk, "V",
// then, when `withLogo`, `interactive` and the form uses logos, "X", each "Y" chunk and
// "Z". SendTicketForm runs them back to back under one hold; FormUploadJob returns to the
// event loop between them. `e` and `form` must outlive the steps.
class FormUploadSteps
{
public:
    FormUploadSteps(QueueEngine &e, int16_t i, const TicketForm &form, bool withLogo,
                    bool interactive, const UnitPauses &pauses);

    // Runs the next exchange and gives the pause the dispenser needs before the step after
    // it (0: none); nullopt once the upload has ended, with Ok() and Error() telling how.
    std::optional<std::chrono::milliseconds> Step();
    bool Ended() const { return m_stage == Stage::Ended; }
    bool Ok() const { return Ended() && m_error == FormUploadError::None; }
    FormUploadError Error() const { return m_error; }

private:
    enum class Stage {
        FormStart,
        FormData,
        FormEnd,
        Settle, // the pause after the last command; the upload has succeeded
        LogoStart,
        LogoData,
        LogoEnd,
        Ended
    };

    std::nullopt_t Fail(FormUploadError error, bool log);
    std::nullopt_t Succeed();

    QueueEngine &m_e;
    int16_t m_i;
    const TicketForm &m_form;
    bool m_withLogo;
    bool m_interactive;
    UnitPauses m_pauses;
    Stage m_stage = Stage::FormStart;
    int m_position = 0;       // the next chunk's first byte
    bool m_chunksSent = true; // every "O" chunk was answered
    FormUploadError m_error = FormUploadError::None;
};

// Uploads `form` to dispenser `i` under one Bus::Hold with its pauses, then its logo block
// when `withLogo`, `interactive` and the form uses logos. A silent upload (start-up) logs
// "Send Prn Form to MEM error! Addr=<address>" on failure; an interactive one leaves the
// message to the window through `error`. A chunk that is not answered stops the chunks, but
// "V" still goes out so the dispenser leaves upload mode; the upload is then a failure
// (FormData) and is logged. A form longer than kMaxTicketFormLen is refused unsent.
bool SendTicketForm(QueueEngine &e, int16_t i, const TicketForm &form, bool withLogo,
                    bool interactive, const UnitPauses &pauses = {},
                    FormUploadError *error = nullptr);

} // namespace hall

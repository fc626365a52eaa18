// The main window's "&Load Printer Button && Service" once its password gate has passed:
// the choice of dispenser, the send of the button and service tables under the hourglass
// pointer, and the message that reports it.
#pragma once

#include "engine/qman/unitsequences.h"

#include <QString>

class QWidget;

namespace hall {

struct QueueEngine;
struct UniVniTable;

// Asks with "Select Printer" when more than one dispenser is loaded (else sends to all);
// Cancel ends it with nothing sent and no message. Every dispenser gets its tables
// (SendConfigToPrinters) or the one chosen (SendPrinterConfig); the result is shown in a
// box. TDSVCfg.log is written into `dataFolder`. Runs bus exchanges: only while the
// queue is stopped (the "&Setup" menu is disabled while it runs).
void SendConfigFromMenu(QWidget *parent, QueueEngine &e, const UniVniTable &uniVni,
                        const QString &dataFolder, const UnitPauses &pauses = {});

} // namespace hall

// One service: a queue of tickets with its own number series, filled from a row of the
// Queue table. Member defaults are what a load gives for null columns.
#pragma once

#include "engine/queue/ticketring.h"

#include <QByteArray>

#include <cstdint>

namespace hall {

struct QService
{
    int32_t q_Id = 0;     // loaded through a 16-bit conversion: ids above 32767 are refused
    uint8_t q_Button = 0; // dispenser key that issues this service
    int16_t q_Number = 0; // keyed for transfers, the hop number in route chains
    QByteArray q_Name;    // VNI text
    QByteArray q_Description;
    QByteArray q_Notes;
    int32_t q_Series = 1;    // the first ticket of the day is q_Series + 1
    int32_t q_Limit = 9999;  // most tickets issued in a day (a null or 0 column loads 9999)
    int32_t IssuedCount = 0; // tickets issued today; issuing stops at q_Limit
    QByteArray q_Next;       // route chain after finishing here: ";NN" per service number
    TicketItem CurTicket;    // called last; its TicketNo is sent to the dispensers
    TicketRing NormalQ;
    TicketRing EmergencyQ;
    int16_t CountTicket = 0;     // today's tickets for the waiting count
    int16_t CountTicketServ = 0; // of those, the ones called; waiting = the difference
    int16_t q_route = 0;         // 0, or the q_Number whose queues this service's tickets join
    int32_t NextTicketNo = 0;    // next number of its own series (MultiTicketSeries)
    int16_t SeriesIdx = 0;       // number series it draws from, sent to the dispensers
    int16_t SeriesNo = 0;        // running number of the series a service without route owns
    bool IssueEnabled = false;   // column q_disablenewticket is 0 (null counts as disabled)
};

} // namespace hall

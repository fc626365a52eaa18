// The one spelling of every table and column of the hall database. Statements write each
// name double-quoted exactly as here ("DateTime", never "Datetime"): SQLite matches quoted
// names without case, PostgreSQL does not, so a spelling that differs would pass on one
// engine and fail on the other. DbWork checks every statement against this list
// (CheckSqlNames), so a wrong spelling fails on both. Code that names a table or column
// outside a statement (a table model's setTable or fieldIndex) uses these constants.
// A later layer that adds a table, column or view adds its names here.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace hall {

namespace tbl {
inline constexpr char Queue[] = "Queue";
inline constexpr char Display[] = "Display";
inline constexpr char QueueDisplay[] = "Queue-Display";
inline constexpr char ScanPlan[] = "ScanPlan";
inline constexpr char InfoDirection[] = "Info-Direction";
inline constexpr char Hub[] = "Hub";
inline constexpr char Message[] = "Message";
inline constexpr char Users[] = "Users";
inline constexpr char Printer[] = "Printer";
inline constexpr char rData[] = "rData";
inline constexpr char qData[] = "qData";
inline constexpr char DisplayStatus[] = "DisplayStatus";
inline constexpr char SchemaVersion[] = "SchemaVersion";
inline constexpr char SystemRenew[] = "SystemRenew";
inline constexpr char AppliedWork[] = "AppliedWork";
inline constexpr char AppliedEvents[] = "AppliedEvents"; // schema script 014
inline constexpr char TicketOffer[] = "TicketOffer";
// The copy of Message the later build's upgrade fills on SQLite (which cannot resize a
// column) before it takes Message's place.
inline constexpr char MessageRebuild[] = "Message_rebuild";
// The new form of Printer that schema script 004 fills before it takes Printer's place,
// and the names that come with it (PostgreSQL's key and numbering).
inline constexpr char PrinterRebuild[] = "Printer_rebuild";
inline constexpr char PrinterRebuildSequence[] = "Printer_rebuild_ID_seq";
inline constexpr char PrinterSequence[] = "Printer_ID_seq";
inline constexpr char PrinterKey[] = "Printer_pkey";
// Views: today's tickets and the archive as one (the statistics read them).
inline constexpr char alldata[] = "alldata";
inline constexpr char Wdata[] = "Wdata";
} // namespace tbl

namespace col {
// Shared by several tables.
inline constexpr char ID[] = "ID";
inline constexpr char q_Id[] = "q_Id";
inline constexpr char d_Id[] = "d_Id";
inline constexpr char d_HubId[] = "d_HubId";
inline constexpr char ServiceId[] = "ServiceId";
// Queue
inline constexpr char q_Number[] = "q_Number";
inline constexpr char q_Series[] = "q_Series";
inline constexpr char q_Limit[] = "q_Limit";
inline constexpr char q_Next[] = "q_Next";
inline constexpr char q_route[] = "q_route";
inline constexpr char q_On[] = "q_On";
inline constexpr char q_Name[] = "q_Name";
inline constexpr char q_Description[] = "q_Description";
inline constexpr char q_Notes[] = "q_Notes";
inline constexpr char q_Button[] = "q_Button";
inline constexpr char q_disablenewticket[] = "q_disablenewticket";
inline constexpr char q_Delay[] = "q_Delay";
inline constexpr char q_Weight[] = "q_Weight";
// Display
inline constexpr char d_On[] = "d_On";
inline constexpr char d_Address[] = "d_Address";
inline constexpr char d_Type[] = "d_Type";
inline constexpr char d_name[] = "d_name";
inline constexpr char d_Number[] = "d_Number";
inline constexpr char d_VoiceLocal[] = "d_VoiceLocal";
inline constexpr char d_VoicerId[] = "d_VoicerId";
inline constexpr char LastInfo[] = "LastInfo";
// Queue-Display
inline constexpr char q_priority[] = "q_priority";
// ScanPlan
inline constexpr char Order[] = "Order";
inline constexpr char Notes[] = "Notes";
// Info-Direction
inline constexpr char inf_Id[] = "inf_Id";
inline constexpr char Dir_Id[] = "Dir_Id";
// Message
inline constexpr char MsgText[] = "MsgText";
// Users
inline constexpr char DbId[] = "DbId";
inline constexpr char UserId[] = "UserId";
inline constexpr char UserName[] = "UserName";
inline constexpr char Psw[] = "Psw";
// The operator's description, which only the later build adds (laterschema.h).
inline constexpr char UserDesc[] = "UserDesc";
// Printer
inline constexpr char PrinterID[] = "PrinterID";
inline constexpr char Type[] = "Type";
inline constexpr char pos_Left[] = "pos_Left";
inline constexpr char pos_Top[] = "pos_Top";
inline constexpr char pos_Width[] = "pos_Width";
inline constexpr char pos_Height[] = "pos_Height";
inline constexpr char content[] = "content";
inline constexpr char font_Name[] = "font_Name";
inline constexpr char font_Size[] = "font_Size";
inline constexpr char font_Bold[] = "font_Bold";
inline constexpr char font_Italic[] = "font_Italic";
inline constexpr char color_Back[] = "color_Back";
inline constexpr char color_Front[] = "color_Front";
inline constexpr char color_Transparent[] = "color_Transparent";
inline constexpr char ticketID[] = "ticketID";
inline constexpr char IddleTime[] = "IddleTime";
// rData and qData
inline constexpr char TicketNo[] = "TicketNo";
inline constexpr char DisplayId[] = "DisplayId";
inline constexpr char DateTime[] = "DateTime";
inline constexpr char DateTimeServ[] = "DateTimeServ";
inline constexpr char DateTimeFinish[] = "DateTimeFinish";
inline constexpr char Announced[] = "Announced";
inline constexpr char Action[] = "Action";
inline constexpr char Call[] = "Call";
inline constexpr char Flags[] = "Flags";
inline constexpr char ticketFlag[] = "ticketFlag";
inline constexpr char ticketChain[] = "ticketChain";
inline constexpr char vote[] = "vote"; // the customer's rating, 1 to 3 or null
// A waiting ticket's place in its queue (schema script 007).
inline constexpr char Passes[] = "Passes";
inline constexpr char QueueOrder[] = "QueueOrder";
inline constexpr char QueueId[] = "QueueId";
inline constexpr char ticketMark[] = "ticketMark";
// SystemRenew
inline constexpr char RenewDate[] = "RenewDate";
inline constexpr char RenewEnd[] = "RenewEnd";                 // schema script 010
inline constexpr char RenewLastId[] = "RenewLastId";           // schema script 010
inline constexpr char WrongClockSeen[] = "WrongClockSeen";     // schema script 012
inline constexpr char WrongClockLastId[] = "WrongClockLastId"; // schema script 013
// AppliedWork (schema script 008) and AppliedEvents (014)
inline constexpr char WorkKey[] = "WorkKey";
inline constexpr char WorkSeq[] = "WorkSeq";
// TicketOffer (schema script 011), beside DisplayId, ServiceId and TicketNo
inline constexpr char OfferedAt[] = "OfferedAt";
// DisplayStatus
inline constexpr char dID[] = "dID";
inline constexpr char Status[] = "Status";
inline constexpr char Value1[] = "Value1";
inline constexpr char Value2[] = "Value2";
inline constexpr char Value3[] = "Value3";
inline constexpr char Value4[] = "Value4";
// SchemaVersion
inline constexpr char Version[] = "Version";
// The statistics queries' own result columns and the derived table of the monthly counts.
// "Vote" is the rating as text ('Rat tot' ...), a column of the results only; the stored
// rating is "vote".
inline constexpr char Vote[] = "Vote";
inline constexpr char mDay[] = "mDay";
inline constexpr char mHour[] = "mHour";
inline constexpr char mDate[] = "mDate";
inline constexpr char Quantity[] = "Quantity";
inline constexpr char Temp[] = "Temp";
// The months of the monthly counts on SQLite and their bounds, and the counts.
inline constexpr char Months[] = "Months";
inline constexpr char mFrom[] = "mFrom";
inline constexpr char mTo[] = "mTo";
inline constexpr char Counts[] = "Counts";
// The day or hour that the counts of a period are grouped by.
inline constexpr char mKey[] = "mKey";
// The counts of a period on SQLite: the period's bounds, its days and hours, and the
// range of each (mFrom, mTo).
inline constexpr char PeriodBounds[] = "PeriodBounds";
inline constexpr char pAfter[] = "pAfter";
inline constexpr char pBefore[] = "pBefore";
inline constexpr char PeriodDays[] = "PeriodDays";
inline constexpr char PeriodHours[] = "PeriodHours";
inline constexpr char PeriodRanges[] = "PeriodRanges";
} // namespace col

namespace idx {
inline constexpr char qData_DateTime[] = "qData_DateTime";
// The served tickets by service or counter and time of issue (the monthly counts).
inline constexpr char rData_ServedService[] = "rData_ServedService";
inline constexpr char rData_ServedCounter[] = "rData_ServedCounter";
inline constexpr char qData_ServedService[] = "qData_ServedService";
inline constexpr char qData_ServedCounter[] = "qData_ServedCounter";
// The finished tickets by time of issue, with service and counter (the counts of a period).
inline constexpr char rData_Finished[] = "rData_Finished";
inline constexpr char qData_Finished[] = "qData_Finished";
// A kiosk's layout rows.
inline constexpr char Printer_PrinterID[] = "Printer_PrinterID";
// The finished tickets by service or counter and time of issue (the counts of a period
// per service or counter, on SQLite).
inline constexpr char rData_FinishedService[] = "rData_FinishedService";
inline constexpr char rData_FinishedCounter[] = "rData_FinishedCounter";
inline constexpr char qData_FinishedService[] = "qData_FinishedService";
inline constexpr char qData_FinishedCounter[] = "qData_FinishedCounter";
// The tickets by time of issue and number: a new ticket's row found again (FindTicketRowsOf).
inline constexpr char rData_Issued[] = "rData_Issued";
} // namespace idx

// The sizes of the sized text columns, in bytes (a stored VNI letter takes one or two):
// the most a window may let the user type, and what a routine may store.
inline constexpr int kServiceTextSize = 64;              // q_Name, q_Description, q_Notes
inline constexpr int kServiceListSize = 128;             // q_Next, ticketChain
inline constexpr int kRenewDateSize = 4 + 1 + 2 + 1 + 2; // RenewDate, "yyyy-MM-dd"
inline constexpr int kVoicerNameSize = 16;               // d_VoicerId
inline constexpr int kMessageTextSize = 64;  // MsgText (the later build widens it to 128)
inline constexpr int kOperatorNameSize = 30; // UserName
// The later build's columns (laterschema.h).
inline constexpr int kLaterMessageTextSize = 128; // MsgText
inline constexpr int kOperatorDescSize = 50;      // UserDesc

// One column as the schema scripts declare it.
struct DbColumn
{
    const char *name;
    int size = 0; // the declared size of a text column (VARCHAR(n)); 0 when it has none
};

// One table: its columns in schema order, and the column the database numbers new rows
// with (nullptr when rows bring their own key).
struct DbTable
{
    const char *name;
    const char *identity;
    std::vector<DbColumn> columns;
};

// Every table of the schema, in script order.
const std::vector<DbTable> &DbSchema();
// The table called exactly `name`; nullptr when there is none.
const DbTable *FindDbTable(const QByteArray &name);

// True when every name `sql` quotes is one of the names above, spelt exactly so, and no
// bare word is one of them under another case (an unquoted Ticketno folds to "ticketno"
// on PostgreSQL). Otherwise false, with `problem` saying which name. Text in single
// quotes and comments is skipped; the words ORDER, ACTION, CALL and TYPE are SQL's own.
bool CheckSqlNames(const QString &sql, QByteArray &problem);
// True when `name` is one of the names above (or another the statements quote), spelt so.
bool IsDbName(const QString &name);

} // namespace hall

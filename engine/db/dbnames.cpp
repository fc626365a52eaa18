// The schema's names as a table, and the check every statement passes.
#include "engine/db/dbnames.h"

#include <QSet>

namespace hall {

namespace {

// rData and qData share their columns.
std::vector<DbColumn> TicketColumns()
{
    return {{col::ID},
            {col::TicketNo},
            {col::ServiceId},
            {col::DisplayId},
            {col::DateTime},
            {col::DateTimeServ},
            {col::DateTimeFinish},
            {col::Announced},
            {col::Action},
            {col::Call},
            {col::Flags},
            {col::ticketFlag},
            {col::ticketChain, kServiceListSize},
            {col::vote},
            {col::Passes},
            {col::QueueOrder},
            {col::QueueId},
            {col::ticketMark}};
}

// Names that are not columns of a table the scripts make: the views, the statistics'
// result columns, and what the later build's upgrade adds.
constexpr const char *kOtherNames[] = {tbl::alldata,
                                       tbl::Wdata,
                                       col::Vote,
                                       col::mDay,
                                       col::mHour,
                                       col::mDate,
                                       col::Quantity,
                                       col::Temp,
                                       col::Months,
                                       col::mFrom,
                                       col::mTo,
                                       col::Counts,
                                       col::UserDesc,
                                       tbl::MessageRebuild,
                                       tbl::PrinterRebuild,
                                       tbl::PrinterRebuildSequence,
                                       tbl::PrinterSequence,
                                       tbl::PrinterKey,
                                       col::mKey,
                                       col::PeriodBounds,
                                       col::pAfter,
                                       col::pBefore,
                                       col::PeriodDays,
                                       col::PeriodHours,
                                       col::PeriodRanges};

std::vector<DbTable> BuildSchema()
{
    return {
        {tbl::Queue,
         col::q_Id,
         {{col::q_Id},
          {col::q_Number},
          {col::q_Series},
          {col::q_Limit},
          {col::q_Next, kServiceListSize},
          {col::q_route},
          {col::q_On},
          {col::q_Name, kServiceTextSize},
          {col::q_Description, kServiceTextSize},
          {col::q_Notes, kServiceTextSize},
          {col::q_Button},
          {col::q_disablenewticket},
          {col::q_Delay},
          {col::q_Weight}}},
        {tbl::Display,
         col::d_Id,
         {{col::d_Id},
          {col::d_On},
          {col::d_Address},
          {col::d_Type},
          {col::d_name},
          {col::d_Number},
          {col::d_VoiceLocal},
          {col::d_VoicerId, kVoicerNameSize},
          {col::d_HubId},
          {col::LastInfo}}},
        {tbl::QueueDisplay, col::ID, {{col::ID}, {col::q_Id}, {col::d_Id}, {col::q_priority}}},
        {tbl::ScanPlan,
         col::ID,
         {{col::ID}, {col::d_Id}, {col::d_HubId}, {col::Order}, {col::Notes}}},
        {tbl::InfoDirection, nullptr, {{col::inf_Id}, {col::d_Id}, {col::Dir_Id}}},
        {tbl::Hub, col::ID, {{col::ID}, {col::d_Id}}},
        {tbl::Message, nullptr, {{col::ID}, {col::MsgText, kMessageTextSize}}},
        {tbl::Users,
         col::DbId,
         {{col::DbId}, {col::UserId}, {col::UserName, kOperatorNameSize}, {col::Psw}}},
        {tbl::Printer,
         col::ID,
         {{col::ID},
          {col::PrinterID},
          {col::Type},
          {col::pos_Left},
          {col::pos_Top},
          {col::pos_Width},
          {col::pos_Height},
          {col::content},
          {col::font_Name},
          {col::font_Size},
          {col::font_Bold},
          {col::font_Italic},
          {col::color_Back},
          {col::color_Front},
          {col::color_Transparent},
          {col::ticketID},
          {col::ServiceId},
          {col::IddleTime}}},
        {tbl::rData, col::ID, TicketColumns()},
        {tbl::qData, nullptr, TicketColumns()},
        {tbl::DisplayStatus,
         nullptr,
         {{col::dID}, {col::Status}, {col::Value1}, {col::Value2}, {col::Value3}, {col::Value4}}},
        {tbl::SchemaVersion, nullptr, {{col::Version}}},
        {tbl::SystemRenew,
         nullptr,
         {{col::ID},
          {col::RenewDate, kRenewDateSize},
          {col::RenewEnd},
          {col::RenewLastId},
          {col::WrongClockSeen},
          {col::WrongClockLastId}}},
        {tbl::AppliedWork, nullptr, {{col::WorkKey}, {col::WorkSeq}}},
        {tbl::AppliedEvents, nullptr, {{col::WorkKey}, {col::WorkSeq}}},
        {tbl::TicketOffer,
         nullptr,
         {{col::DisplayId}, {col::ServiceId}, {col::TicketNo}, {col::OfferedAt}}},
    };
}

// Words SQL itself uses that are also names of columns here; written bare they are SQL's.
constexpr const char *kSqlWords[] = {"order", "action", "call", "type"};

// Two lookups built from the same names: `exact` answers for double-quoted identifiers, which must
// match letter for letter, and `folded` answers for bare words, which are compared without case.
struct NameSets
{
    // Each table, column, index and other name, spelt as declared; SQL's own words stay in this
    // set.
    QSet<QString> exact;
    // SQL's own words are taken out of this set only, so a quoted "Order" still passes through
    // `exact` while a bare ORDER is read as the keyword.
    QSet<QString> folded; // lower case
};

// Both sets are built once, on the first call (a function-local static), from DbSchema, the index
// names and kOtherNames; later calls return the same object.
const NameSets &Names()
{
    static const NameSets sets = [] {
        NameSets s;
        // Each name goes into both sets, converted from Latin-1.
        auto add = [&s](const char *name) {
            const QString text = QString::fromLatin1(name);
            s.exact.insert(text);
            s.folded.insert(text.toLower());
        };
        // Names shared by several tables, such as ID or d_Id, are added more than once and
        // collapse to one entry in each set.
        for (const DbTable &table : DbSchema()) {
            add(table.name);
            for (const DbColumn &column : table.columns)
                add(column.name);
        }
        // Index names are checked like any other name, so a statement that creates or drops an
        // index must quote them.
        for (const char *index :
             {idx::qData_DateTime, idx::rData_ServedService, idx::rData_ServedCounter,
              idx::qData_ServedService, idx::qData_ServedCounter, idx::rData_Finished,
              idx::qData_Finished, idx::Printer_PrinterID, idx::rData_FinishedService,
              idx::rData_FinishedCounter, idx::qData_FinishedService, idx::qData_FinishedCounter,
              idx::rData_Issued})
            add(index);
        for (const char *name : kOtherNames)
            add(name);
        // The removal runs after every insertion, so no earlier add can bring a word back; for
        // example "Order" folds to "order" and is removed, so a bare ORDER BY passes the check.
        for (const char *word : kSqlWords)
            s.folded.remove(QString::fromLatin1(word));
        return s;
    }();
    return sets;
}

// Characters that continue a bare word once it has started; a word can only start with a letter or
// '_' (see CheckSqlNames), so a digit or '$' never begins one.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

// The table list is built on the first call and kept for the program's life, so pointers from
// FindDbTable stay valid.
const std::vector<DbTable> &DbSchema()
{
    static const std::vector<DbTable> schema = BuildSchema();
    return schema;
}

// A linear search over the schema; the comparison is case-sensitive, so "rdata" finds nothing and
// returns nullptr.
const DbTable *FindDbTable(const QByteArray &name)
{
    for (const DbTable &table : DbSchema()) {
        if (name == table.name)
            return &table;
    }
    return nullptr;
}

bool IsDbName(const QString &name)
{
    // Only the exact spelling counts: "DateTime" is true, "Datetime" is false.
    return Names().exact.contains(name);
}

// One left-to-right pass over the text; each branch moves i forward at least one character, so the
// loop always ends, and the first offending name stops the scan.
bool CheckSqlNames(const QString &sql, QByteArray &problem)
{
    const NameSets &names = Names();
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            // A literal; '' inside it is a quote and leaves it open.
            for (++i; i < n; ++i) {
                if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            // When a literal is never closed, this leaves i at n + 1, which also ends the outer
            // loop, and the text is accepted.
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The comment runs to the newline; the newline itself is then passed over by the final
            // branch.
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            // Block comments do not nest, and one that is never closed hides the rest of the text.
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0) {
                problem = "an identifier is not closed";
                return false;
            }
            // The text between the quotes is looked up exactly: "DateTime" passes, while
            // "Datetime" fails as an unknown name.
            const QString name = sql.mid(i + 1, end - i - 1);
            if (!names.exact.contains(name)) {
                // The name in the message is cut to its first 64 bytes of UTF-8.
                problem = "unknown name \"" + name.toUtf8().left(64) + "\"";
                return false;
            }
            i = end + 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = i;
            while (i < n && IsWordChar(sql.at(i)))
                ++i;
            const QString word = sql.mid(start, i - start);
            // A bare word fails in any case, even one spelt exactly, because a bare name folds to
            // lower case on PostgreSQL. Bare Ticketno folds to "ticketno", which is in `folded`,
            // so the check fails; a bare word that names nothing, such as COUNT, passes.
            if (names.folded.contains(word.toLower())) {
                problem = "the name " + word.toUtf8().left(64) + " is not quoted";
                return false;
            }
        } else {
            // Whitespace, digits and punctuation outside any literal, comment or identifier are
            // stepped over one at a time.
            ++i;
        }
    }
    return true;
}

} // namespace hall

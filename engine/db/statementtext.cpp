// Values written into a PostgreSQL statement's text by the driver's own formatting.
#include "engine/db/statementtext.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QTime>

namespace hall {

namespace {

// A value the driver writes as NULL: an invalid or null variant, or a null string, byte
// array, date or time, as the driver's own binding takes them.
bool IsNullValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDateTime:
        return value.toDateTime().isNull();
    case QMetaType::QDate:
        return value.toDate().isNull();
    case QMetaType::QTime:
        return value.toTime().isNull();
    default:
        return false;
    }
}

bool IsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString Literal(const QSqlDriver &driver, const QVariant &value)
{
    QSqlField field;
    field.setMetaType(value.metaType());
    if (IsNullValue(value))
        field.clear();
    else
        field.setValue(value);
    QString text = driver.formatValue(field);
    // A number as a literal of no type yet ('5'), as a parameter is: its place gives it
    // its type, so a number compared with text or written to a smallint works as bound.
    if (IsNumber(value) && !IsNullValue(value) && !text.startsWith(QLatin1Char('\'')))
        text = QLatin1Char('\'') + text + QLatin1Char('\'');
    return text;
}

// False at the start of a part of a statement the scan does not follow: a comment (-- or
// /*), a dollar-quoted text or a positional parameter ($), or a text with backslash escapes
// (E'...', where \' does not end it). A ? there is no placeholder, or a ? taken for one
// would put a value's literal where it could end that part and run as SQL.
bool UsualSyntax(QChar before, QChar c)
{
    if (c == QLatin1Char('$'))
        return false;
    if ((before == QLatin1Char('-') && c == QLatin1Char('-')) ||
        (before == QLatin1Char('/') && c == QLatin1Char('*')))
        return false;
    return !(c == QLatin1Char('\'') && (before == QLatin1Char('E') || before == QLatin1Char('e')));
}

} // namespace

bool WithValues(const QSqlDriver &driver, const QString &sql, const QVariantList &values,
                QString &out)
{
    QString text;
    text.reserve(sql.size() + values.size() * 8);
    qsizetype next = 0;
    QChar quote;  // the quote of the quoted text or name the scan is in; null outside
    QChar before; // the character before this one outside quotes
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote inside closes and opens again: the same as staying inside.
            if (c == quote)
                quote = QChar();
            text += c;
            continue;
        }
        if (!UsualSyntax(before, c))
            return false;
        before = c;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            text += c;
            continue;
        }
        if (c != QLatin1Char('?')) {
            text += c;
            continue;
        }
        if (next >= values.size())
            return false;
        text += Literal(driver, values[next++]);
    }
    if (next != values.size() || !quote.isNull())
        return false;
    out = text;
    return true;
}

} // namespace hall

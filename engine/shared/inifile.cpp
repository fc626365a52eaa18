// Private-profile INI reading and writing on raw bytes.
#include "engine/shared/inifile.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

namespace hall {
namespace {

QByteArray NameKey(const QByteArray &name)
{
    return name.trimmed().toLower();
}

// Section name of a "[name]" line, or a null array when the line is no section line.
QByteArray SectionOf(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    if (t.size() < 2 || t.at(0) != '[')
        return {};
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return {};
    QByteArray name = NameKey(t.mid(1, close - 1));
    if (name.isNull())
        name = QByteArray("");
    return name;
}

// Key and raw value of a "key=value" line; false for other lines.
bool KeyValueOf(const QByteArray &line, QByteArray &key, QByteArray &value)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    key = NameKey(line.left(eq));
    value = line.mid(eq + 1);
    return true;
}

QByteArray Unquote(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const char first = value.front();
        if ((first == '"' || first == '\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

// The file's lines without their ends. `ends` gets each line's own end ("\r\n", "\n"; a
// last line may have "\r" or none), so a write gives back every line it does not change
// byte for byte; `eol` is the end of new lines: CR LF unless the file uses LF only.
bool ReadLines(const QString &path, QList<QByteArray> &lines, QList<QByteArray> &ends,
               QByteArray &eol)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    eol = all.contains("\r\n") || !all.contains('\n') ? QByteArray("\r\n") : QByteArray("\n");
    lines = all.isEmpty() ? QList<QByteArray>() : all.split('\n');
    // The empty piece after a final line end is no line.
    if (all.endsWith('\n'))
        lines.removeLast();
    ends.clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray &l = lines[i];
        // The piece after the final line feed, when the file does not end with one.
        const bool last = i == lines.size() - 1 && !all.endsWith('\n');
        if (l.endsWith('\r')) {
            l.chop(1);
            ends.append(last ? QByteArray("\r") : QByteArray("\r\n"));
        } else {
            ends.append(last ? QByteArray() : QByteArray("\n"));
        }
    }
    return true;
}

bool HasLineBreak(const QByteArray &text)
{
    return text.contains('\n') || text.contains('\r');
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::ReadIni(const QByteArray &section, const QByteArray &key, QByteArray &value) const
{
    QList<QByteArray> lines;
    QList<QByteArray> ends;
    QByteArray eol;
    if (!ReadLines(m_path, lines, ends, eol))
        return false;
    const QByteArray wantSection = NameKey(section);
    const QByteArray wantKey = NameKey(key);
    bool inSection = false;
    for (const QByteArray &line : lines) {
        const QByteArray s = SectionOf(line);
        if (!s.isNull()) {
            if (inSection)
                return false; // the first section of that name holds the keys read
            inSection = (s == wantSection);
            continue;
        }
        if (!inSection)
            continue;
        QByteArray k, v;
        if (!KeyValueOf(line, k, v) || k != wantKey)
            continue;
        v = Unquote(v).left(kIniValueMax);
        if (v.isEmpty())
            return false;
        value = v;
        return true;
    }
    return false;
}

bool IniFile::WriteIni(const QByteArray &section, const QByteArray &key,
                       const QByteArray &value) const
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        key.trimmed().isEmpty() || key.contains('=') || section.contains(']'))
        return false;

    QList<QByteArray> lines;
    QList<QByteArray> ends;
    QByteArray eol = "\r\n";
    const bool existed = QFile::exists(m_path);
    if (existed && !ReadLines(m_path, lines, ends, eol))
        return false;

    const QByteArray wantSection = NameKey(section);
    const QByteArray wantKey = NameKey(key);
    const QByteArray newLine = key.trimmed() + '=' + value;

    qsizetype sectionLine = -1;   // the section's header line
    qsizetype lastInSection = -1; // its last non-blank line
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        const QByteArray s = SectionOf(lines.at(i));
        if (!s.isNull()) {
            if (sectionLine >= 0)
                break;
            if (s == wantSection) {
                sectionLine = i;
                lastInSection = i;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        if (!lines.at(i).trimmed().isEmpty())
            lastInSection = i;
        QByteArray k, v;
        if (KeyValueOf(lines.at(i), k, v) && k == wantKey) {
            // The line keeps its own key text, blanks and case included; only the value
            // changes, as the private-profile writer does.
            lines[i] = lines.at(i).left(lines.at(i).indexOf('=') + 1) + value;
            done = true;
        }
    }
    if (!done) {
        if (sectionLine >= 0) {
            lines.insert(lastInSection + 1, newLine);
            ends.insert(lastInSection + 1, eol);
        } else {
            if (!lines.isEmpty() && !lines.back().trimmed().isEmpty()) {
                lines.append(QByteArray());
                ends.append(eol);
            }
            lines.append('[' + section.trimmed() + ']');
            ends.append(eol);
            lines.append(newLine);
            ends.append(eol);
        }
    }

    QSaveFile file(m_path);
    // A writable file in a folder this program may not create files in is written in
    // place, as the file itself allows.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the last line may go without a whole end.
        const QByteArray &end = ends.at(i);
        const bool whole = end.endsWith('\n') || i == lines.size() - 1;
        file.write(lines.at(i) + (whole ? end : eol));
    }
    return file.commit();
}

} // namespace hall

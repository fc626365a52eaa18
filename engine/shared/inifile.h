// INI files read and written one key at a time, with the private-profile rules every
// program of the hall relies on: section and key names match without regard to case and
// to blanks around them, the first occurrence of a key is the one read, values come back
// without surrounding blanks or one pair of enclosing quotes and cut at 127 bytes, and a
// write replaces the value of the key's line in place (the key keeps its spelling) or adds
// key, section or file as needed.
// Values are bytes: VNI text and scrambled passwords pass through unchanged.
#pragma once

#include <QByteArray>
#include <QString>

namespace hall {

class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &Path() const { return m_path; }

    // True only when the key exists with a non-empty value, which then replaces `value`
    // (at most kIniValueMax bytes). Otherwise `value` is left as the caller set it, so the
    // caller sets its default first.
    bool ReadIni(const QByteArray &section, const QByteArray &key, QByteArray &value) const;

    // Writes `value` as the value of `key`, creating the file (readable by its owner
    // only), the section and the key as needed. False when the file cannot be written,
    // or when a name or the value holds a line break (it would corrupt the file).
    bool WriteIni(const QByteArray &section, const QByteArray &key, const QByteArray &value) const;

private:
    QString m_path;
};

// Longest value a read returns: the 128-byte buffer of the private-profile reader less its
// terminating zero.
inline constexpr qsizetype kIniValueMax = 127;

} // namespace hall

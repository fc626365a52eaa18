// Reading and checking letters.tsv.
#include "gen/vnigen/vniletters.h"

#include "engine/vni/vnitables.h"

#include <QFile>

namespace hall::vnigen {

namespace {

// Every check reports through this helper so it can fail in one statement. The text is "line N:
// what", and callers pass i + 1, so N counts file lines from 1, comment and blank lines included.
bool Fail(QString &error, int line, const QString &what)
{
    error = QStringLiteral("line %1: %2").arg(line).arg(what);
    return false;
}

} // namespace

bool ReadVniLetters(const QString &path, QList<VniLetter> &letters, QString &error)
{
    // Cleared first: on failure `letters` holds only the rows accepted before the bad line, never
    // a caller's earlier contents.
    letters.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // Each line is trimmed after the split on '\n', so CRLF files read the same and an indented
    // "#" still marks a comment.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            return Fail(error, i + 1, QStringLiteral("three fields expected"));
        bool ok = false;
        // The index must equal the number of rows already accepted, so rows run 0, 1, 2 with no
        // gap or repeat; a non-numeric index fails through `ok`.
        if (fields.at(0).toInt(&ok) != letters.size() || !ok)
            return Fail(error, i + 1, QStringLiteral("index out of order"));
        VniLetter letter{QString::fromUtf8(fields.at(1)), QByteArray::fromHex(fields.at(2))};
        // A decomposed letter such as a base letter plus a combining mark is two UTF-16 units and
        // fails the size check.
        if (letter.unicode.size() != 1 ||
            letter.unicode != letter.unicode.normalized(QString::NormalizationForm_C))
            return Fail(error, i + 1, QStringLiteral("one composed letter expected"));
        if (letter.vni.isEmpty() || letter.vni.size() > 2 || letter.vni.contains('\0'))
            return Fail(error, i + 1, QStringLiteral("one or two VNI bytes expected"));
        letters.append(letter);
    }
    if (letters.size() != kVniGlyphCount) {
        error = QStringLiteral("%1 letters, %2 expected").arg(letters.size()).arg(kVniGlyphCount);
        return false;
    }
    // Row k must upper-case to row k + kVniUpperHalf; the error names these 0-based row indices,
    // not file lines.
    for (int k = 0; k < kVniUpperHalf; ++k) {
        if (letters.at(k).unicode.toUpper() != letters.at(k + kVniUpperHalf).unicode) {
            error = QStringLiteral("letter %1 is not the capital of letter %2")
                        .arg(k + kVniUpperHalf)
                        .arg(k);
            return false;
        }
    }
    return true;
}

} // namespace hall::vnigen

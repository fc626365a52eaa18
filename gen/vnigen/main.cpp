// vnigen: writes VNIl.dat, VCODE.dat, VNI-ZR.bin and UniVni.zdb into a folder from the
// letters table. The build runs it; the same input gives the same bytes.
//
//     vnigen <letters.tsv> <output folder> [--show]
//
// --show also prints every glyph as dots, for judging a pattern change.
#include "gen/vnigen/datafiles.h"
#include "gen/vnigen/glyphrender.h"
#include "gen/vnigen/vniletters.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

using hall::vnigen::VniLetter;

namespace {

int Fail(const QString &what)
{
    // The 1 returned here becomes the process's exit status through main.
    std::fprintf(stderr, "vnigen: %s\n", qPrintable(what));
    return 1;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit. A short write skips the commit, and the file
    // is left as it was.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // args.at(0) is the program itself, so fewer than three entries means the letters table or the
    // folder is missing.
    if (args.size() < 3)
        return Fail(QStringLiteral("usage: vnigen <letters.tsv> <folder> [--show]"));
    // The flag is recognised in any position, even in place of the letters table or the folder.
    const bool show = args.contains(QStringLiteral("--show"));

    QString error;
    QList<VniLetter> letters;
    if (!hall::vnigen::ReadVniLetters(args.at(1), letters, error))
        return Fail(args.at(1) + QStringLiteral(": ") + error);
    QList<QString> unicode;
    for (const VniLetter &letter : letters)
        unicode.append(letter.unicode);
    QList<QByteArray> columns;
    QList<QByteArray> marks;
    // Both renders share `error`, and each keeps columns[k] and marks[k] in line with letters[k],
    // as the builders below rely on.
    if (!hall::vnigen::RenderVniGlyphs(unicode, columns, error) ||
        !hall::vnigen::RenderVniMarks(unicode, marks, error))
        return Fail(error);

    const QDir out(args.at(2));
    // mkpath creates any missing parent folders, and it also succeeds when the folder already
    // exists.
    if (!out.mkpath(QStringLiteral(".")))
        return Fail(QStringLiteral("cannot create ") + args.at(2));
    const std::pair<QString, QByteArray> files[] = {
        {QStringLiteral("VNIl.dat"), hall::vnigen::BuildGlyphFile(letters, columns)},
        {QStringLiteral("VCODE.dat"), hall::vnigen::BuildCodeFile(letters)},
        {QStringLiteral("VNI-ZR.bin"),
         hall::vnigen::BuildPrinterCodeTable(letters, columns, marks)},
    };
    // The loop stops at the first failed write, so any file written before it stays in the folder.
    for (const auto &[name, bytes] : files) {
        if (!WriteFile(out.filePath(name), bytes))
            return Fail(QStringLiteral("cannot write ") + out.filePath(name));
    }
    if (!hall::vnigen::WriteUniVniFile(out.filePath(QStringLiteral("UniVni.zdb")), letters, error))
        return Fail(QStringLiteral("UniVni.zdb: ") + error);

    if (show) {
        for (int k = 0; k < letters.size(); ++k) {
            // GlyphPicture ends every dot row with a newline, so the extra newline leaves a blank
            // line between letters.
            std::printf("%d %s\n%s\n", k, qPrintable(letters.at(k).unicode),
                        hall::vnigen::GlyphPicture(columns.at(k)).constData());
        }
    }
    return 0;
}

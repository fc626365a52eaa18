// Loading of the VNI glyph and display-code tables from the program folder.
#include "engine/vni/vnitables.h"

#include "engine/shared/filenames.h"
#include "engine/shared/logwriter.h"

#include <QFile>

namespace hall {

namespace {

// TCVN3 codes of the lower-case half, row by row: a, ă, â, e, ê, i, o, ô, ơ, u, ư, y, đ.
// The plain vowels have no row entry of their own; the others start with the vowel itself.
constexpr std::array<uint8_t, kVniUpperHalf> kTcvnLower = {
    184, 181, 182, 183, 185,      // á à ả ã ạ
    168, 190, 187, 188, 189, 198, // ă ắ ằ ẳ ẵ ặ
    169, 202, 199, 200, 201, 203, // â ấ ầ ẩ ẫ ậ
    208, 204, 206, 207, 209,      // é è ẻ ẽ ẹ
    170, 213, 210, 211, 212, 214, // ê ế ề ể ễ ệ
    221, 215, 216, 220, 222,      // í ì ỉ ĩ ị
    227, 223, 225, 226, 228,      // ó ò ỏ õ ọ
    171, 232, 229, 230, 231, 233, // ô ố ồ ổ ỗ ộ
    172, 237, 234, 235, 236, 238, // ơ ớ ờ ở ỡ ợ
    243, 239, 241, 242, 244,      // ú ù ủ ũ ụ
    173, 248, 245, 246, 247, 249, // ư ứ ừ ử ữ ự
    253, 250, 251, 252, 254,      // ý ỳ ỷ ỹ ỵ
    174,                          // đ
};

// TCVN3 puts capitals in a font of their own under the lower-case codes, except these
// three, which have codes of their own in the lower-case font.
constexpr int kCapitalBreve = 72;      // Ă
constexpr int kCapitalCircumflex = 78; // Â
constexpr int kCapitalDStroke = 133;   // Đ

constexpr TcvnCodeTable MakeTcvnCodes()
{
    TcvnCodeTable t{};
    for (int k = 0; k < kVniUpperHalf; ++k) {
        t[k] = kTcvnLower[k];
        t[k + kVniUpperHalf] = kTcvnLower[k];
    }
    t[kCapitalBreve] = 161;
    t[kCapitalCircumflex] = 162;
    t[kCapitalDStroke] = 167;
    return t;
}

constexpr TcvnCodeTable kTcvnCodes = MakeTcvnCodes();

const QString kGlyphFile = QStringLiteral("VNIl.dat");
const QString kCodeFile = QStringLiteral("VCODE.dat");

} // namespace

QByteArray VniGlyphTable::Key(int k) const
{
    const char *r = records.constData() + k * kVniRecordSize;
    return r[0] != 0 ? QByteArray(r, 2) : QByteArray(r + 1, 1);
}

const TcvnCodeTable &TcvnCodes()
{
    return kTcvnCodes;
}

bool LoadVniGlyphs(const QString &programFolder, VniTables &tables)
{
    tables.tcvn = kTcvnCodes;
    tables.glyphs.records.clear();
    const QString path = FindFileNoCase(programFolder, kGlyphFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AddLog("LoadVniGlyphs: cannot open " + QFile::encodeName(path) + ": " +
               file.errorString().toUtf8());
        return false;
    }
    const QByteArray bytes = file.read(kVniGlyphFileSize);
    if (bytes.size() < kVniGlyphFileSize) {
        AddLog("LoadVniGlyphs: " + QFile::encodeName(path) + " holds " +
               QByteArray::number(bytes.size()) + " bytes, " +
               QByteArray::number(kVniGlyphFileSize) + " needed; no printer glyphs");
        return false;
    }
    tables.glyphs.records = bytes;
    for (int k = 0; k < kVniGlyphCount; ++k) {
        const int width = uint8_t(bytes.at(k * kVniRecordSize + 2));
        if (width > kVniGlyphColumns)
            AddLog("LoadVniGlyphs: glyph " + QByteArray::number(k) + " claims " +
                   QByteArray::number(width) + " columns; 8 are printed");
    }
    return true;
}

bool ParseVniCodes(const QByteArray &file, DeviceCodeTable &codes)
{
    qsizetype start = 0;
    int entry = 0;
    while (start < file.size()) {
        if (entry == kDeviceCodeCount)
            return false;
        qsizetype end = file.indexOf('\n', start);
        const qsizetype next = end < 0 ? file.size() : end + 1;
        if (end < 0)
            end = file.size();
        if (end > start && file.at(end - 1) == '\r')
            --end;
        codes[entry++] = file.mid(start, end - start);
        start = next;
    }
    return true;
}

bool LoadVniCodes(const QString &programFolder, VniTables &tables)
{
    const QString path = FindFileNoCase(programFolder, kCodeFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AddLog("LoadVniCodes: cannot open " + QFile::encodeName(path) + ": " +
               file.errorString().toUtf8());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        AddLog("LoadVniCodes: cannot read " + QFile::encodeName(path) + ": " +
               file.errorString().toUtf8());
        return false;
    }
    if (!ParseVniCodes(bytes, tables.codes)) {
        AddLog("LoadVniCodes: " + QFile::encodeName(path) + " has more than " +
               QByteArray::number(kDeviceCodeCount) + " lines");
        return false;
    }
    return true;
}

bool LoadVniTables(const QString &programFolder, VniTables &tables)
{
    const bool glyphs = LoadVniGlyphs(programFolder, tables);
    const bool codes = LoadVniCodes(programFolder, tables);
    return glyphs && codes;
}

} // namespace hall

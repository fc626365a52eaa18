// The ticket form compiler: a layout (VNI bytes with their formats) into the printer
// commands a dispenser stores and prints every ticket from.
//
// Pass 1 writes the head, the start formats (bold off, normal size, the colour slot, left)
// and each character with the format commands that changed before it; Vietnamese letters
// become glyph commands. Pass 2 replaces each "$BMP(name)" by the print command of a
// stored logo and collects the logos into the definition block; logo 1 prints at the end,
// just before the cut, logos 2.. where their tokens stand. Then come the closing sequence
// (ESC m, two line ends, copies + 48, digits + 48) and the checksum. "$VAR(n)" tokens stay
// as they are: the dispenser fills them in.
#pragma once

#include "engine/shared/ticketform.h"
#include "ticket/forms/formchar.h"
#include "ticket/forms/formprofile.h"
#include "ticket/forms/logoimage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace hall {

struct UniVniTable;
struct VniTables;

inline constexpr char kFormTooLargeText[] = "Printer form too large!";

struct FormOptions
{
    FormProfile profile = PrinterTypeProfile(0);
    int16_t ticketCopies = 0; // the last two bytes of the form, each + 48
    int16_t ticketDigits = 0;
    QString logoFolder;           // where "$BMP(name)" looks: the data folder's Data
    QByteArray previousLogoBlock; // kept when the form places no logo
    // Logo names are VNI bytes in the form; with a table they are turned back into the
    // Unicode of the file name, without one they are read as Latin-1.
    const UniVniTable *names = nullptr;
};

// A logo token that placed nothing.
struct LogoWarning
{
    QString name;
    LogoStatus status = LogoStatus::Missing;
    bool tooMany = false; // the form already holds kMaxLogoCount logos
    LogoLimits limits;    // what the printer takes, for the size message

    QString Text() const;
};

struct FormCompilation
{
    bool ok = false;   // false: the form does not fit; nothing may be sent or written
    TicketForm form;   // the compiled form, when ok
    QString errorText; // kFormTooLargeText
    QList<LogoWarning> logoWarnings;
    QStringList unwrittenFiles; // form files CompileForm could not write (logged)

    // Everything to show the user, in order: the error or the logo warnings, then one
    // line for the files that were not written.
    QStringList Messages() const;
};

// The format commands, 3 bytes each.
enum class FormatKind { Bold = 0, Size = 1, Colour = 2, Alignment = 3 };

// Writes one format command at `position` and moves it 3 on: bold (value 0 / 1), size
// (the GS ! value), the colour slot (writes nothing, the buffer's zeros stay) or the
// alignment (0 left, 1 right, 2 centre). False, with nothing changed, when 3 bytes do not
// fit in `buffer`.
bool SetMode(FormatKind kind, QByteArray &buffer, int32_t &position, int value);

// Pass 1 and pass 2 in memory; no file is touched.
FormCompilation CompileTicketForm(const VniTables &tables, const FormInput &layout,
                                  const FormOptions &options);

// Pass 2 alone over the first `length` bytes of a pass-1 form (checksum room included).
FormCompilation P2CompileNew(QByteArrayView source, qsizetype length, const FormOptions &options);

// The path a "$BMP(name)" token names in the logo folder, found whatever its case; empty
// for a name that is not a bare file name or that leads out of the folder.
QString FindLogoFile(const QString &logoFolder, const QString &name);

// The files a compile leaves: the form file alone, or with the main program's work files.
enum class FormFileSet { FormAndWorkFiles, FormOnly };

// The designer's compile: CompileTicketForm, then Ticket<name>.bin (its length, little
// endian, and the form) in `folder`, with FormAndWorkFiles also p2.bin (the form) and
// logo.bin (the logo block as it now stands), each replaced atomically. A form that does
// not fit writes nothing. A file that cannot be written is logged and listed in
// unwrittenFiles; the form stays good to send.
FormCompilation CompileForm(const QString &name, const QString &folder, const VniTables &tables,
                            const FormInput &layout, const FormOptions &options,
                            FormFileSet files = FormFileSet::FormAndWorkFiles);

// The data folder's Data, where layouts and logo pictures lie.
QString LayoutFolder(const QString &dataPath);

} // namespace hall

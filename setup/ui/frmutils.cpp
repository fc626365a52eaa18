// The data maintenance window.
#include "setup/ui/frmutils.h"

#include "ui_frmutils.h"

#include "engine/db/database.h"
#include "engine/db/lookups.h"
#include "engine/shared/clock.h"
#include "engine/shared/systemoptions.h"
#include "engine/ui/sqlloginprompt.h"
#include "setup/datamaintenance.h"
#include "setup/ui/maintenancebox.h"

#include <QApplication>
#include <QPalette>

namespace hall {

namespace {

// Shown both when DayBounds cannot build the day span and when a delete call returns false, so one
// text covers both failures.
const QString kDeleteFailed = QStringLiteral("Error in Date/Time format.");

} // namespace

// Keeps pointers to the login and the login window so the Change button can reopen it. The
// database line is computed once from the login and the connection and is not refreshed while the
// window is open.
frmUtils::frmUtils(Database &db, const SqlLogin &login, SqlLoginPrompt &loginPrompt,
                   SystemOptions &options, const IniFile &corsys, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmUtils), m_db(db), m_login(&login),
      m_loginPrompt(&loginPrompt), m_options(options), m_corsys(corsys)
{
    Build();
    const QString location = DatabaseLocationText(login, m_db);
    m_ui->lblDatabase->setText(location);
    m_ui->lblDatabase->setToolTip(location);
}

// Leaves m_login and m_loginPrompt null. OnChangeClicked then does nothing, and DeleteDays ends
// the span at today's midnight instead of now. The database caption, label and Change button are
// hidden, and the window shrinks to fit what remains.
frmUtils::frmUtils(Database &db, SystemOptions &options, const IniFile &corsys, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmUtils), m_db(db), m_options(options), m_corsys(corsys)
{
    Build();
    m_ui->Label4->hide();
    m_ui->lblDatabase->hide();
    m_ui->cmdChange->hide();
    adjustSize();
}

void frmUtils::Build()
{
    // setupUi creates every widget that the connections below and LoadAutoDeleteSettings use, so
    // it must run first.
    m_ui->setupUi(this);
    connect(m_ui->optFromYear, &QRadioButton::toggled, this, &frmUtils::SetYearMode);
    // The enable flag is written at once with the options in memory and Corsys.ini. clicked,
    // unlike toggled, is not emitted by the setChecked in LoadAutoDeleteSettings, so loading never
    // writes the flag back.
    connect(m_ui->chkAutoDelete, &QCheckBox::clicked, this,
            [this](bool on) { SetAutoDeleteEnable(m_options, m_corsys, on); });
    // textEdited, not textChanged: filling the box on opening writes nothing.
    connect(m_ui->txtDelYear, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Passed as UTF-8 bytes, the same encoding LoadAutoDeleteSettings reads back with
        // fromUtf8.
        SetAutoDeleteYears(m_options, m_corsys, text.toUtf8());
    });
    connect(m_ui->cmdChange, &QPushButton::clicked, this, &frmUtils::OnChangeClicked);
    connect(m_ui->cmdDel, &QPushButton::clicked, this, &frmUtils::OnDeleteClicked);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::close);

    // Fills the boxes only after the connections exist, so the year-mode radio button drives the
    // box colours.
    LoadAutoDeleteSettings();
}

frmUtils::~frmUtils()
{
    delete m_ui;
}

void frmUtils::LoadAutoDeleteSettings()
{
    m_ui->chkAutoDelete->setChecked(m_options.AutoDeleteEnable);
    m_ui->txtDelYear->setText(QString::fromUtf8(m_options.FromYear));
    m_ui->optFromYear->setChecked(true);
    // Called directly because setChecked(true) emits toggled only when the state changes, and a
    // button that is already checked would leave the box colours unset.
    SetYearMode(true);
}

void frmUtils::SetYearMode(bool yearMode)
{
    // Year mode makes only txtYear editable, and day mode makes only the two date boxes editable,
    // so the unused mode's boxes show grey.
    SetEditable(m_ui->txtYear, yearMode);
    SetEditable(m_ui->txtFromDate, !yearMode);
    SetEditable(m_ui->txtToDate, !yearMode);
}

void frmUtils::SetEditable(QLineEdit *edit, bool editable)
{
    // A box that cannot be edited takes the window's grey, as the other mode's boxes.
    edit->setReadOnly(!editable);
    // Only the Base role of the edit's own palette is replaced, so other roles stay. The colour
    // comes from the application palette for this widget, so a box that was greyed before gets its
    // normal Base back.
    QPalette palette = edit->palette();
    const QPalette standard = QApplication::palette(edit);
    palette.setColor(QPalette::Base, standard.color(editable ? QPalette::Base : QPalette::Window));
    edit->setPalette(palette);
}

// Does nothing in the configuration program's window, where m_loginPrompt is null. The restart
// message appears only when ShowLoginWindow returns true.
void frmUtils::OnChangeClicked()
{
    // lblDatabase keeps the database in use: new settings take effect at the next start.
    if (m_loginPrompt != nullptr && m_loginPrompt->ShowLoginWindow(*m_login))
        ShowInformation(this,
                        QStringLiteral("Please restart program to new settings take effect."));
}

void frmUtils::OnDeleteClicked()
{
    // The checked radio button picks the path: optFromYear deletes whole years, and otherwise the
    // from/to day range is used.
    if (m_ui->optFromYear->isChecked())
        DeleteUpToYear();
    else
        DeleteDays();
}

void frmUtils::DeleteUpToYear()
{
    const QString text = m_ui->txtYear->text();
    int year = 0;
    // On a text that is not a year, focus returns to the box and nothing is asked or deleted.
    if (!ParseDeleteYear(text, year)) {
        ShowExclamation(this, QStringLiteral("Please enter year as 'yyyy' format."));
        m_ui->txtYear->setFocus();
        return;
    }
    // Answering No deletes nothing and shows no message.
    if (!AskYesNo(this, YearQuestion(text)))
        return;
    // The result of DeleteArchiveUpToYear alone decides between Done and the shared failure text.
    if (DeleteArchiveUpToYear(m_db, year))
        ShowInformation(this, QStringLiteral("Done."));
    else
        ShowExclamation(this, kDeleteFailed);
}

void frmUtils::DeleteDays()
{
    const QString from = m_ui->txtFromDate->text();
    const QString to = m_ui->txtToDate->text();
    // When the texts are not in day form, no range is returned and the user is not asked.
    const std::optional<DayRange> range = CheckDayTexts(from, to);
    if (!range) {
        ShowExclamation(this, QStringLiteral("Please enter date as 'dd/mm/yyyy' format."));
        return;
    }
    // The question comes first and the texts are read whatever the answer, so a day
    // that is not one is reported even after No.
    const bool confirmed = AskYesNo(this, DayQuestion(*range, from, to));
    ArchiveSpan span;
    // Without a login (the configuration program) "from" alone ends at today's midnight.
    const QDateTime now = m_db.clock().Now();
    // For example, at 14:35 with no login the end becomes 00:00 of the same day; with a login it
    // stays 14:35.
    const QDateTime end = m_login != nullptr ? now : QDateTime(now.date(), QTime(0, 0));
    // DayBounds fills span from the range, the texts and end. When it fails, the message appears
    // and the earlier answer is never used.
    if (!DayBounds(*range, from, to, end, span)) {
        ShowExclamation(this, kDeleteFailed);
        return;
    }
    // The answer is applied only now, after the bounds were built.
    if (!confirmed)
        return;
    if (DeleteArchiveRange(m_db, span.from, span.to))
        ShowInformation(this, QStringLiteral("Done."));
    else
        ShowExclamation(this, kDeleteFailed);
}

} // namespace hall

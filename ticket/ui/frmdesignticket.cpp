// The ticket designer window.
#include "ticket/ui/frmdesignticket.h"

#include "engine/qman/engine.h"
#include "engine/qman/formuploadjob.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/inifile.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/univni.h"
#include "setup/dispenserchoice.h"
#include "ticket/forms/layoutdocument.h"
#include "ticket/forms/layoutfile.h"
#include "ticket/ui/datafiledialog.h"
#include "ticket/ui/frmeditlogo.h"
#include "ticket/ui/layoutedit.h"
#include "ticket/ui/tokenlist.h"
#include "ui_frmdesignticket.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace hall {

namespace {

constexpr int kSwatchSize = 16;

QString BoxTitle()
{
    return QGuiApplication::applicationDisplayName();
}

bool AskYesNo(QWidget *parent, const QString &text)
{
    return QMessageBox::warning(parent, BoxTitle(), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// Fills the square with the colour and outlines it in dark grey; the rectangle spans 0 to size-1,
// so a 16-pixel swatch keeps its whole border inside the pixmap.
QIcon Swatch(QRgb colour)
{
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(QColor(colour));
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, kSwatchSize - 1, kSwatchSize - 1);
    return QIcon(pixmap);
}

// Numbers the buttons from 0 in the order given, so a button's id is its index into
// kSwatchColours, kSizePoints or LayoutAlignment in the Apply handlers.
QButtonGroup *Group(QWidget *owner, std::initializer_list<QAbstractButton *> buttons)
{
    auto *group = new QButtonGroup(owner);
    int id = 0;
    for (QAbstractButton *button : buttons)
        group->addButton(button, id++);
    return group;
}

// Checks a button only when the selection has one value for the format and a button has that id;
// otherwise the group's last check stays shown.
void Show(QButtonGroup *group, const std::optional<int> &id)
{
    if (id && group->button(*id))
        group->button(*id)->setChecked(true);
}

} // namespace

frmDesignTicket::frmDesignTicket(QueueEngine &engine, SystemOptions &options, const IniFile &corsys,
                                 const VniTables &vni, const UniVniTable &uniVni, QString dataPath,
                                 const UnitPauses &pauses, QWidget *parent,
                                 const DesignProfile &profile)
    : QDialog(parent), m_ui(new Ui::frmDesignTicket), m_engine(engine), m_options(options),
      m_corsys(corsys), m_vni(vni), m_uniVni(uniVni), m_dataPath(std::move(dataPath)),
      m_pauses(pauses), m_profile(profile)
{
    // setupUi must come before BuildMenus, which attaches the menu bar to the form's layout.
    m_ui->setupUi(this);
    BuildMenus();

    m_optColor = Group(this, {m_ui->optColor0, m_ui->optColor1, m_ui->optColor2});
    // Relies on kSwatchColours having no more entries than the group's three buttons, since
    // button(k) is used without a check.
    for (int k = 0; k < int(kSwatchColours.size()); ++k)
        m_optColor->button(k)->setIcon(Swatch(kSwatchColours[k]));
    m_optEffect = Group(this, {m_ui->optEffect0, m_ui->optEffect1});
    m_optSize = Group(this, {m_ui->optSize0, m_ui->optSize1, m_ui->optSize2, m_ui->optSize3});
    m_optAlign = Group(this, {m_ui->optAlign0, m_ui->optAlign1, m_ui->optAlign2});

    // Opening: the settings, the font, the last layout, the lists, the printer kind.
    LoadTicketOptions();
    // The default font is set before LoadLastForm fills the document, so the loaded text takes it.
    m_ui->rtfPrintForm->document()->setDefaultFont(LayoutFont());
    LoadLastForm();
    FillLists();

    // The handlers are connected after the loading above, so filling the document and the spin
    // boxes neither marks the layout modified nor writes the settings back.
    connect(m_optColor, &QButtonGroup::idClicked, this, &frmDesignTicket::ApplyColour);
    connect(m_optEffect, &QButtonGroup::idClicked, this, &frmDesignTicket::ApplyEffect);
    connect(m_optSize, &QButtonGroup::idClicked, this, &frmDesignTicket::ApplySize);
    connect(m_optAlign, &QButtonGroup::idClicked, this, &frmDesignTicket::ApplyAlignment);
    connect(m_ui->rtfPrintForm, &QTextEdit::textChanged, this, [this] { m_layoutModified = true; });
    connect(m_ui->rtfPrintForm, &QTextEdit::selectionChanged, this,
            &frmDesignTicket::GetCurrentFormats);
    // With printer flags, the family comes from the run state (see Printer), so the type list and
    // its label are hidden.
    if (m_profile.printerFlags) {
        // The run's printer flags choose the family: no list here; where the caret stands
        // shows beside the file name.
        m_ui->Label1->hide();
        m_ui->cboPrinterType->hide();
        connect(m_ui->rtfPrintForm, &QTextEdit::cursorPositionChanged, this, [this] {
            m_ui->lblSelStart->setNum(m_ui->rtfPrintForm->textCursor().selectionStart());
        });
    }
    // Connected in both cases; with printer flags the caret position label and the format buttons
    // are both updated on each move.
    connect(m_ui->rtfPrintForm, &QTextEdit::cursorPositionChanged, this,
            &frmDesignTicket::GetCurrentFormats);
    // `activated` fires only on a user's choice, not on the setCurrentIndex in FillLists, so
    // opening writes nothing.
    connect(m_ui->cboPrinterType, &QComboBox::activated, this, [this](int index) {
        if (!SavePrinterType(m_options, m_corsys, index))
            ShowWriteFailure("[options] PrinterType");
    });
    // Each step of the spin box writes the setting at once, besides updating the ticket options
    // used by Compile.
    connect(m_ui->txtNumcopy, &QSpinBox::valueChanged, this, [this](int copies) {
        m_ticket.TicketCopies = static_cast<int16_t>(copies);
        if (!SaveTicketCopies(m_corsys, copies))
            ShowWriteFailure("[options] TicketCopies");
    });
    connect(m_ui->txtTicketdigits, &QSpinBox::valueChanged, this, [this](int digits) {
        m_ticket.TicketDigits = static_cast<int16_t>(digits);
        if (!SaveTicketDigits(m_corsys, digits))
            ShowWriteFailure("[options] m_TicketDigits");
    });
    connect(m_ui->cmdSend, &QPushButton::clicked, this, &frmDesignTicket::Send);
    connect(m_ui->cmdClose, &QPushButton::clicked, this, &frmDesignTicket::CloseDesign);

    // The double-width size is offered only when the current printer profile supports it, as
    // judged when the window opens.
    m_ui->optSize3->setVisible(HasDoubleWidth(Printer()));
    GetCurrentFormats();
    // Cleared last, so the window opens unmodified whatever the setup above did to the document.
    m_layoutModified = false;
}

// The job is a child of the window and goes with it, but the wait cursor set at the send's start
// is restored here, since OnUploadFinished will not run.
frmDesignTicket::~frmDesignTicket()
{
    // Destroyed during an upload (the program ends): the job goes with the window.
    if (m_job != nullptr)
        QApplication::restoreOverrideCursor();
    delete m_ui;
}

LayoutEdit *frmDesignTicket::Layout() const
{
    return m_ui->rtfPrintForm;
}

FormProfile frmDesignTicket::Printer() const
{
    // Without printer flags the profile follows the saved PrinterType; with them it follows the
    // run's ZR, T81 and DB25 flags.
    if (!m_profile.printerFlags)
        return PrinterTypeProfile(m_options.PrinterType, m_profile.logoLimits);
    const RunState &run = m_engine.run;
    return PrinterFlagsProfile({run.PrinterZR, run.PrinterT81, run.PortDB25}, m_profile.logoLimits);
}

bool frmDesignTicket::Sending() const
{
    return m_job != nullptr;
}

// Object names are given to each menu and action; the Close action and the Communication menu are
// kept so that SetSending can disable them.
void frmDesignTicket::BuildMenus()
{
    auto *bar = new QMenuBar(this);
    auto add = [this](QMenu *menu, const QString &text, const char *name, auto slot) {
        QAction *action = menu->addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnFile"));
    add(file, QStringLiteral("&New"), "mnNew", &frmDesignTicket::New);
    add(file, QStringLiteral("&Open"), "mnOpen", &frmDesignTicket::Open);
    add(file, QStringLiteral("&Save"), "mnSave", &frmDesignTicket::Save);
    add(file, QStringLiteral("&Edit Logo"), "mnLogoEdit", &frmDesignTicket::EditLogo);
    m_mnClose = add(file, QStringLiteral("&Close"), "mnClose", &frmDesignTicket::CloseDesign);
    m_mnCommunication = bar->addMenu(QStringLiteral("&Communication"));
    m_mnCommunication->setObjectName(QStringLiteral("mnCommunication"));
    add(m_mnCommunication, QStringLiteral("&Send Printer Form"), "mnSend",
        &frmDesignTicket::SendFormToAll);
    // The doubled ampersand shows one literal '&' in the menu text.
    add(m_mnCommunication, QStringLiteral("&Send Print Form && Logo"), "mnSendFormnLogo",
        &frmDesignTicket::SendFormAndLogoToAll);
    layout()->setMenuBar(bar);
}

void frmDesignTicket::LoadTicketOptions()
{
    // The blockers last until the method returns, so setting the values does not run the handlers
    // that save them.
    m_ticket = hall::LoadTicketOptions(m_corsys);
    const QSignalBlocker copies(m_ui->txtNumcopy);
    const QSignalBlocker digits(m_ui->txtTicketdigits);
    m_ui->txtNumcopy->setValue(m_ticket.TicketCopies);
    m_ui->txtTicketdigits->setValue(m_ticket.TicketDigits);
}

void frmDesignTicket::LoadLastForm()
{
    const QString lastForm = ReadLastForm(m_corsys);
    // Without a recorded last form the document stays empty and the file label unchanged.
    if (lastForm.isEmpty())
        return;
    // A file of another install or one gone since leaves the layout empty; its name still
    // shows.
    hall::Layout layout;
    // When the read fails, m_layoutPath stays empty, and done() records that empty path as the
    // last form unless another layout is opened or saved first.
    if (ReadPrinterFormFile(lastForm, m_uniVni, layout)) {
        LayoutToDocument(layout, m_uniVni, *m_ui->rtfPrintForm->document());
        m_layoutPath = lastForm;
    }
    m_ui->lblFile->setText(QFileInfo(lastForm).fileName());
}

void frmDesignTicket::FillLists()
{
    const QStringList fields = TicketFieldCaptions(m_profile);
    // Each field's token carries its index in the caption list.
    for (int n = 0; n < fields.size(); ++n)
        m_ui->lstFields->AddToken(fields[n], FieldToken(n));
    for (const QString &logo : LogoFiles(LayoutFolder(m_dataPath)))
        m_ui->fileLogos->AddToken(logo, LogoToken(logo));
    const PrinterList list = m_profile.busDispensersOnly ? PrinterList::BusDispensersByName
                                                         : PrinterList::AllWithAddress;
    for (const PrinterChoice &choice : PrinterChoices(m_engine.tables, m_uniVni, list))
        m_ui->cboPrinters->addItem(choice.text, int(choice.number));
    m_ui->cboPrinters->setCurrentIndex(0);
    m_ui->cboPrinterType->addItems(PrinterTypeNames(m_profile));
    // A saved type outside the list's range leaves no entry selected.
    m_ui->cboPrinterType->setCurrentIndex(
        m_options.PrinterType >= 0 && m_options.PrinterType < m_ui->cboPrinterType->count()
            ? m_options.PrinterType
            : -1);
}

void frmDesignTicket::GetCurrentFormats()
{
    const SelectionFormats shown =
        hall::GetCurrentFormats(m_ui->rtfPrintForm->textCursor(), Printer());
    Show(m_optColor, shown.colour);
    Show(m_optEffect, shown.effect);
    Show(m_optSize, shown.size);
    Show(m_optAlign, shown.alignment);
}

void frmDesignTicket::ApplyColour(int index)
{
    QTextCharFormat format;
    // The index is the button id, so colour k is kSwatchColours[k]; the merge applies to the
    // selection, or to what is typed next when nothing is selected.
    format.setForeground(QColor(kSwatchColours[index]));
    m_ui->rtfPrintForm->mergeCurrentCharFormat(format);
}

void frmDesignTicket::ApplyEffect(int index)
{
    QTextCharFormat format;
    // Button 1 sets bold and button 0 normal weight.
    format.setFontWeight(index == 1 ? QFont::Bold : QFont::Normal);
    m_ui->rtfPrintForm->mergeCurrentCharFormat(format);
}

void frmDesignTicket::ApplySize(int index)
{
    QTextCharFormat format;
    format.setFontPointSize(kSizePoints[index]);
    m_ui->rtfPrintForm->mergeCurrentCharFormat(format);
}

void frmDesignTicket::ApplyAlignment(int index)
{
    m_ui->rtfPrintForm->setAlignment(QtAlignmentOf(LayoutAlignment(index)));
}

// The key text names the section and key in the message, with the settings file's path.
void frmDesignTicket::ShowWriteFailure(const char *key)
{
    QMessageBox::critical(
        this, BoxTitle(),
        QStringLiteral("Could not write %1 to %2.").arg(QString::fromLatin1(key), m_corsys.Path()));
}

// Collects the unreachable-logo warnings and the compiler's messages into one box, shown even when
// compiling succeeds; m_form is replaced only on success, and its earlier logo block is handed to
// the compiler.
bool frmDesignTicket::Compile(const QString &name)
{
    QStringList messages;
    const QTextDocument &document = *m_ui->rtfPrintForm->document();
    const FormProfile printer = Printer();
    for (const QString &logo : UnreachableLogoNames(document.toPlainText(), printer))
        messages.append(UnreachableLogoText(logo));
    const FormCompilation result =
        CompileDesign(name, m_dataPath, m_vni, m_uniVni, document, printer, m_profile.files,
                      m_ticket, m_form.LogoDefinitionBlock);
    messages.append(result.Messages());
    if (!messages.isEmpty())
        QMessageBox::warning(this, BoxTitle(), messages.join(QLatin1Char('\n')));
    if (!result.ok)
        return false;
    m_form = result.form;
    return true;
}

void frmDesignTicket::Send()
{
    // Returns without a word while an upload runs or when no printer is listed.
    if (Sending() || m_ui->cboPrinters->currentIndex() < 0)
        return;
    const auto target = static_cast<int16_t>(m_ui->cboPrinters->currentData().toInt());
    // The all-printers entry is sent like the menu's commands, with the logo as the check box
    // says.
    if (target == kAllPrinters) {
        if (m_ui->chkSendLogo->isChecked())
            SendFormAndLogoToAll();
        else
            SendFormToAll();
        return;
    }
    // The tables may have been rebuilt since the list was filled.
    if (!IsSendTarget(m_engine.tables, target)) {
        QMessageBox::warning(this, BoxTitle(), PrinterErrorText(m_ui->cboPrinters->currentText()));
        return;
    }
    // The wait cursor is set before compiling; it is restored here when compiling fails, otherwise
    // in OnUploadFinished.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // A single dispenser's form is compiled under its counter number as the name.
    if (!Compile(QString::number(m_engine.tables.QObjects[target].d_Number))) {
        QApplication::restoreOverrideCursor();
        return;
    }
    StartUpload(target, false, m_ui->chkSendLogo->isChecked());
}

void frmDesignTicket::SendFormAndLogoToAll()
{
    SendToAll(true);
}

void frmDesignTicket::SendFormToAll()
{
    SendToAll(false);
}

void frmDesignTicket::SendToAll(bool withLogo)
{
    if (Sending())
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // A send to all compiles under an empty name.
    if (!Compile(QString())) {
        QApplication::restoreOverrideCursor();
        return;
    }
    StartUpload(-1, true, withLogo);
}

// The job belongs to the window; a target of -1 marks a send to all for OnUploadFinished, and
// controls are disabled before the job starts, since the job's waits run the event loop.
void frmDesignTicket::StartUpload(int16_t target, bool all, bool withLogo)
{
    FormUploadRules rules;
    rules.busDispensersOnly = m_profile.busDispensersOnly;
    rules.pauseHub = m_profile.pauseHubs;
    m_job = new FormUploadJob(m_engine, m_form, withLogo, m_pauses, rules, this);
    connect(m_job, &FormUploadJob::Finished, this, &frmDesignTicket::OnUploadFinished);
    m_sendTarget = all ? int16_t(-1) : target;
    SetSending(true);
    if (!all) {
        m_job->Start(target);
        return;
    }
    // For each question the job raises, a problem text is shown first, then the VNI question
    // converted to Unicode is asked; the answer goes back to the job.
    m_job->StartAll([this](const QByteArray &problem, const QByteArray &question) {
        if (!problem.isEmpty())
            QMessageBox::warning(this, BoxTitle(), QString::fromLatin1(problem));
        return AskYesNo(this, VniToUnicode(m_uniVni, question));
    });
}

void frmDesignTicket::OnUploadFinished(bool ok)
{
    // m_job is cleared first, so Sending() is false from here on; the job itself is deleted only
    // later because it is still emitting Finished.
    FormUploadJob *job = m_job;
    m_job = nullptr;
    if (m_sendTarget < 0) {
        // Each dispenser that took this form drops its own, older one.
        if (m_profile.removeOwnForms)
            RemoveOwnForms(m_dataPath, m_engine.tables, job->Uploaded());
        if (ok)
            QMessageBox::information(this, BoxTitle(), designtext::kSetDone);
        else
            QMessageBox::warning(this, BoxTitle(), designtext::kSendErrors);
    } else if (ok) {
        QMessageBox::information(this, BoxTitle(), designtext::kSetDone);
    } else {
        // The upload's own message first, then the dispenser it failed on.
        QMessageBox::warning(this, BoxTitle(),
                             QString::fromLatin1(FormUploadErrorText(job->LastError())));
        // When the target is no longer a loaded object, the list's text names it instead.
        const QString name =
            IsLoadedObject(m_engine.tables, m_sendTarget)
                ? VniToUnicode(m_uniVni, m_engine.tables.QObjects[m_sendTarget].d_name)
                : m_ui->cboPrinters->currentText();
        QMessageBox::warning(this, BoxTitle(), PrinterErrorText(name));
    }
    // The cursor and the controls are restored before SendEnded is emitted, so its receivers see
    // the window idle.
    QApplication::restoreOverrideCursor();
    SetSending(false);
    job->deleteLater();
    emit SendEnded();
}

void frmDesignTicket::SetSending(bool sending)
{
    // The bus's waits run the event loop: a second send, or a close, could start in one.
    m_ui->cmdSend->setEnabled(!sending);
    m_ui->cmdClose->setEnabled(!sending);
    m_mnClose->setEnabled(!sending);
    m_mnCommunication->setEnabled(!sending);
}

// On a failed read the document, path and modified flag stay as they were; the error text comes
// from the reader.
bool frmDesignTicket::LoadLayoutFile(const QString &path)
{
    hall::Layout layout;
    QString error;
    if (!ReadPrinterFormFile(path, m_uniVni, layout, &error)) {
        QMessageBox::critical(this, BoxTitle(), error);
        return false;
    }
    LayoutToDocument(layout, m_uniVni, *m_ui->rtfPrintForm->document());
    m_layoutPath = path;
    m_ui->lblFile->setText(QFileInfo(path).fileName());
    m_layoutModified = false;
    return true;
}

void frmDesignTicket::New()
{
    // After clearing, the layout counts as modified, so closing with the empty layout asks first;
    // the file name and path keep the earlier layout's.
    if (m_layoutModified && !AskYesNo(this, designtext::kNotSaved))
        return;
    LayoutToDocument(hall::Layout{}, m_uniVni, *m_ui->rtfPrintForm->document());
    m_ui->rtfPrintForm->moveCursor(QTextCursor::Start);
    m_layoutModified = true;
}

void frmDesignTicket::Open()
{
    // Cancelling the dialog, or a refused file, loads nothing and keeps the current layout.
    if (m_layoutModified && !AskYesNo(this, designtext::kNotSaved))
        return;
    const QString path =
        ChooseDataFile(this, m_dataPath, designtext::kFileFilter, QStringLiteral("rtf"), false);
    if (!path.isEmpty())
        LoadLayoutFile(path);
}

// Saving asks no question about overwriting here; the dialog's file choice is taken as it is.
void frmDesignTicket::Save()
{
    const QString path =
        ChooseDataFile(this, m_dataPath, designtext::kFileFilter, QStringLiteral("rtf"), true);
    if (path.isEmpty())
        return;
    // A failed write keeps the previous path and the modified flag.
    if (!WritePrinterFormFile(path, DocumentToLayout(*m_ui->rtfPrintForm->document(), m_uniVni))) {
        QMessageBox::critical(this, BoxTitle(),
                              QStringLiteral("The layout could not be saved to %1.").arg(path));
        return;
    }
    m_layoutPath = path;
    m_layoutModified = false;
}

void frmDesignTicket::EditLogo()
{
    // The logo editor runs modally on the same settings and data folder.
    frmEditLogo editor(m_corsys, m_dataPath, m_profile.logoLimits, this);
    editor.exec();
}

// Refused while an upload runs or when the user keeps unsaved changes; m_closing makes the close
// event that done() raises accept without asking a second time.
bool frmDesignTicket::CloseDesign()
{
    if (Sending())
        return false;
    if (m_layoutModified && !AskYesNo(this, designtext::kNotSaved))
        return false;
    m_closing = true;
    done(QDialog::Rejected);
    m_closing = false;
    return true;
}

void frmDesignTicket::closeEvent(QCloseEvent *event)
{
    // The frame's close box asks as "&Close" does.
    if (m_closing || CloseDesign())
        event->accept();
    else
        event->ignore();
}

// Escape and other rejections go through the same checks as the Close command.
void frmDesignTicket::reject()
{
    CloseDesign();
}

// Records the current layout path on every close; a failed write is reported but the window still
// closes.
void frmDesignTicket::done(int result)
{
    // Unloading.
    if (!SaveLastForm(m_corsys, m_layoutPath))
        ShowWriteFailure("[Ticket] LastForm");
    QDialog::done(result);
}

// Without a password check, or when it refuses, no window opens and false is returned; true comes
// once the modal window has closed.
bool OpenTicketDesigner(const DesignerParts &parts,
                        const std::function<bool(QWidget *)> &passwordAccepted, QWidget *parent)
{
    // The window sends forms to every dispenser: no way in without the password.
    if (!passwordAccepted || !passwordAccepted(parent))
        return false;
    frmDesignTicket window(parts.engine, parts.options, parts.corsys, parts.vni, parts.uniVni,
                           parts.dataPath, parts.pauses, parent, parts.profile);
    window.exec();
    return true;
}

} // namespace hall

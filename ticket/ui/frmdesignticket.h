// The ticket designer "Ticket Design": the ticket layout as formatted text with field and
// logo tokens dragged in from two lists, the format buttons, the layout files, the
// printer kind and the two ticket settings; "Send to Printer" compiles the layout and
// uploads it to one dispenser or to all of them while the hall goes on being served.
// The main window opens it modally behind the administrator password.
#pragma once

#include "engine/qman/unitsequences.h"
#include "engine/shared/ticketform.h"
#include "ticket/design/ticketdesign.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QButtonGroup;
class QMenu;

namespace Ui {
class frmDesignTicket;
}

namespace hall {

class FormUploadJob;
class IniFile;
class LayoutEdit;
struct QueueEngine;
struct SystemOptions;
struct UniVniTable;
struct VniTables;

class frmDesignTicket : public QDialog
{
    Q_OBJECT

public:
    // Everything passed must outlive the window: the hall's engine (its tables list the
    // dispensers, its bus carries the uploads), the run's options (PrinterType changes at
    // once), Corsys.ini, the VNI tables. `dataPath` holds the form files and the Data
    // folder of layouts and logos; `pauses` are the units' pauses of the uploads.
    // `profile` is the program's way of designing (the main program's by default).
    frmDesignTicket(QueueEngine &engine, SystemOptions &options, const IniFile &corsys,
                    const VniTables &vni, const UniVniTable &uniVni, QString dataPath,
                    const UnitPauses &pauses = {}, QWidget *parent = nullptr,
                    const DesignProfile &profile = {});
    ~frmDesignTicket() override;

    // The window's operations.
    void SendFormAndLogoToAll();
    void SendFormToAll();
    void GetCurrentFormats();
    void LoadTicketOptions();

    // The commands of the buttons and menus.
    void Send();
    void New();
    void Open();
    void Save();
    void EditLogo();
    // Close: the question when the layout changed; false when the window stays open.
    bool CloseDesign();

    bool LayoutModified() const { return m_layoutModified; }
    // An upload is under way.
    bool Sending() const;
    FormUploadJob *Upload() const { return m_job; }
    // The last compiled form (its logo block stays for the next compile).
    const TicketForm &CompiledForm() const { return m_form; }
    LayoutEdit *Layout() const;
    // The printer family the next compile uses.
    FormProfile Printer() const;

signals:
    // An upload has ended and its messages have been shown.
    void SendEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int result) override;

private:
    void BuildMenus();
    void FillLists();
    void LoadLastForm();
    // Compiles the layout as form `name` and shows what the compiler said; false when
    // nothing can be sent.
    bool Compile(const QString &name);
    void SendToAll(bool withLogo);
    void StartUpload(int16_t target, bool all, bool withLogo);
    void OnUploadFinished(bool ok);
    void SetSending(bool sending);
    bool LoadLayoutFile(const QString &path);
    void ApplyColour(int index);
    void ApplyEffect(int index);
    void ApplySize(int index);
    void ApplyAlignment(int index);
    void ShowWriteFailure(const char *key);

    Ui::frmDesignTicket *m_ui = nullptr;
    QueueEngine &m_engine;
    SystemOptions &m_options;
    const IniFile &m_corsys;
    const VniTables &m_vni;
    const UniVniTable &m_uniVni;
    QString m_dataPath;
    UnitPauses m_pauses;
    DesignProfile m_profile;

    QMenu *m_mnCommunication = nullptr;
    QAction *m_mnClose = nullptr;
    QButtonGroup *m_optColor = nullptr;
    QButtonGroup *m_optEffect = nullptr;
    QButtonGroup *m_optSize = nullptr;
    QButtonGroup *m_optAlign = nullptr;

    TicketOptions m_ticket;
    TicketForm m_form;
    QString m_layoutPath; // the file last loaded into or saved from the layout
    bool m_layoutModified = false;
    FormUploadJob *m_job = nullptr; // a child of the window while an upload runs
    int16_t m_sendTarget = -1;      // the dispenser of a single send, -1 for all
    bool m_closing = false;
};

// What the designer works on, as the main window holds it; everything must outlive the
// window.
struct DesignerParts
{
    QueueEngine &engine;    // its tables list the dispensers, its bus carries the uploads
    SystemOptions &options; // the run's one set: PrinterType changes at once
    const IniFile &corsys;
    const VniTables &vni; // the run's loaded tables (the engine's `vni`)
    const UniVniTable &uniVni;
    QString dataPath; // the form files and the Data folder of layouts and logos
    UnitPauses pauses;
    DesignProfile profile = MainDesignProfile();
};

// The main window's way in, for "Ticket &Form" and the object map's "Form" alike: asks
// `passwordAccepted` (the administrator password prompt, shown over `parent`) first and
// shows the designer modally only when it says yes. False when the password was refused.
bool OpenTicketDesigner(const DesignerParts &parts,
                        const std::function<bool(QWidget *)> &passwordAccepted, QWidget *parent);

} // namespace hall

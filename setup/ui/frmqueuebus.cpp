// The queue configuration window's parts that reach the bus, installed by the program that
// shows it: the device test with its log box, the menu bar, and their switch while a run of
// sends holds the bus.
#include "setup/ui/frmqueue.h"

#include "ui_frmqueue.h"

#include "engine/db/dbnames.h"
#include "setup/queuegrids.h"
#include "setup/setuptablemodel.h"
#include "setup/ui/gridview.h"

#include <QLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace hall {

void frmQueue::SetDeviceTest(DeviceTest test)
{
    m_deviceTest = std::move(test);
    const bool shown = static_cast<bool>(m_deviceTest);
    m_ui->txtLog1->setVisible(shown);
    m_ui->cmdTestConnect->setVisible(shown);
}

void frmQueue::OnTestConnect()
{
    if (!m_deviceTest)
        return;
    const int row = CurrentRow(m_ui->TDBGridDisplay);
    if (row < 0)
        return;
    const auto cell = [&](const char *field) {
        const QVariant value = m_devices->Value(row, Field(field));
        return value.toString().isEmpty() ? QVariant() : value;
    };
    m_deviceTest(cell(col::d_Number), cell(col::d_Address));
}

void frmQueue::AddLog1(const QString &text)
{
    QPlainTextEdit *box = m_ui->txtLog1;
    if (box->document()->characterCount() - 1 > kLog1Limit)
        box->clear();
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

QMenuBar *frmQueue::MenuBar()
{
    if (m_menuBar == nullptr) {
        m_menuBar = new QMenuBar(this);
        layout()->setMenuBar(m_menuBar);
    }
    return m_menuBar;
}

void frmQueue::SetBusControlsEnabled(bool enabled)
{
    m_ui->cmdTestConnect->setEnabled(enabled);
    if (m_menuBar != nullptr) {
        for (QAction *menu : m_menuBar->actions())
            menu->setEnabled(enabled);
    }
}

} // namespace hall

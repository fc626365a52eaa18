// The dispenser choice of the configuration send.
#include "setup/ui/frmselecttd.h"

#include "ui_frmselecttd.h"

#include "setup/dispenserchoice.h"

#include <QShowEvent>

namespace hall {

// Each choice's text goes into the combo with its number as item data. The first entry starts
// selected.
frmSelectTD::frmSelectTD(const HallTables &tables, const UniVniTable &uniVni, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmSelectTD), m_selected(kNoPrinter)
{
    m_ui->setupUi(this);
    for (const PrinterChoice &choice : PrinterChoices(tables, uniVni))
        m_ui->cboPrinters->addItem(choice.text, int(choice.number));
    m_ui->cboPrinters->setCurrentIndex(0);
    connect(m_ui->OKButton, &QPushButton::clicked, this, &frmSelectTD::OnOk);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

frmSelectTD::~frmSelectTD()
{
    delete m_ui;
}

void frmSelectTD::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show made by the program resets the pick. A dialog shown again and then cancelled
    // therefore gives kNoPrinter, not the earlier choice.
    if (!event->spontaneous())
        m_selected = kNoPrinter;
}

void frmSelectTD::OnOk()
{
    // With no entry current, the dialog stays open.
    if (m_ui->cboPrinters->currentIndex() < 0)
        return;
    // The item data is narrowed to int16_t.
    m_selected = static_cast<int16_t>(m_ui->cboPrinters->currentData().toInt());
    accept();
}

} // namespace hall

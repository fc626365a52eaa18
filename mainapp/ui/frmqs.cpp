// The start-up checker window.
#include "mainapp/ui/frmqs.h"

#include "ui_frmqs.h"

#include <QCloseEvent>

namespace hall {

frmQS::frmQS(QWidget *parent) : QDialog(parent), m_ui(new Ui::frmQS)
{
    m_ui->setupUi(this);
}

frmQS::~frmQS()
{
    delete m_ui;
}

// A non-error text sets an empty style sheet, clearing the red left by an earlier error.
void frmQS::ShowCheckText(const QString &text, bool error)
{
    m_ui->Label1->setText(text);
    m_ui->Label1->setStyleSheet(error ? QStringLiteral("color: rgb(255, 0, 0);") : QString());
}

QString frmQS::CheckText() const
{
    return m_ui->Label1->text();
}

void frmQS::Load()
{
    m_loaded = true;
    show();
}

void frmQS::Unload()
{
    m_loaded = false;
    hide();
}

// A user's close clears the loaded flag just as Unload does, so waits that watch IsLoaded end; the
// event is accepted so the window does close.
void frmQS::closeEvent(QCloseEvent *event)
{
    m_loaded = false;
    event->accept();
}

} // namespace hall
